#include "cli/crawl_command.h"

#include "cli/argument_reader.h"
#include "cli/console_crawl_host.h"
#include "cli/download_command.h"
#include "cli/interrupt.h"
#include "cli/output.h"
#include "cli/usage_error.h"
#include "core/app/defaults.h"
#include "core/crawler/collector.h"
#include "core/crawler/crawl_state.h"
#include "core/error.h"
#include "core/net/http_client.h"
#include "core/text/ascii.h"
#include "core/text/line_list.h"
#include "core/text/list_file.h"

#include <QFile>

#include <climits>

namespace pellucor::cli {
namespace {

struct CrawlArguments {
    ConsoleCrawlHost::Inputs inputs;
    CrawlOptions options;
    QString urlListPath;
    QString fileListPath;
    bool quiet = false;
    bool download = false; // --download: fetch every file found once the crawl is over
    DownloadSettings downloadSettings;
};

ScopeMode ParseScope(const QString &text) {
    if (text == QLatin1String("domain"))
        return ScopeMode::DomainNameOnly;
    if (text == QLatin1String("subdomain"))
        return ScopeMode::SubdomainNameOnly;
    if (text == QLatin1String("all"))
        return ScopeMode::AllDomainNames;
    throw UsageError(QStringLiteral("Unknown scope '%1': use domain, subdomain or all.").arg(text));
}

QString ReadTextFile(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw UsageError(
            QStringLiteral("Cannot open file \"%1\". %2").arg(path, file.errorString()));
    QByteArray bytes = file.readAll();
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    return QString::fromUtf8(bytes);
}

CrawlArguments Parse(const QStringList &arguments) {
    CrawlArguments parsed;
    parsed.inputs.fileExtensions = defaults::FileExtensions();
    parsed.inputs.ignoreUrlsText = defaults::IgnoreUrls();
    parsed.inputs.fileLimit = defaults::kFileLimit;
    parsed.options.IgnoreExtensions = defaults::IgnoreExtensions();
    parsed.options.Agent = defaults::AgentPresets().constFirst();
    parsed.downloadSettings.minimumFilesize = defaults::kMinimumFilesize;

    QStringList startLines;
    bool minimumGiven = false;
    ReadArguments(
        arguments, [&](const QString &operand) { startLines.append(operand); },
        [&](const QString &name, const OptionValue &value) {
            if (ReadRequestOption(name, value, parsed.options))
                return true;
            if (name == QLatin1String("--ext"))
                parsed.inputs.fileExtensions = value().toLower(); // as the window's box forces
            else if (name == QLatin1String("--ignore-ext"))
                parsed.options.IgnoreExtensions = TrimControl(value().toLower());
            else if (name == QLatin1String("--ignore-urls"))
                parsed.inputs.ignoreUrlsText = ReadTextFile(value());
            else if (name == QLatin1String("--scope"))
                parsed.inputs.scope = ParseScope(value());
            else if (name == QLatin1String("--no-recursive"))
                parsed.inputs.recursive = false;
            else if (name == QLatin1String("--file-limit"))
                parsed.inputs.fileLimit =
                    ReadInteger(name, value(), defaults::kFileLimitMin, defaults::kFileLimitMax);
            else if (name == QLatin1String("--url-list"))
                parsed.urlListPath = value();
            else if (name == QLatin1String("--file-list"))
                parsed.fileListPath = value();
            else if (name == QLatin1String("--download")) {
                parsed.download = true;
                parsed.downloadSettings.location = value();
            } else if (name == QLatin1String("--min-size")) {
                parsed.downloadSettings.minimumFilesize =
                    ReadInteger(name, value(), LLONG_MIN, LLONG_MAX);
                minimumGiven = true;
            } else if (name == QLatin1String("-q") || name == QLatin1String("--quiet"))
                parsed.quiet = true;
            else
                return false;
            return true;
        });

    if (minimumGiven && !parsed.download)
        throw UsageError(QStringLiteral("--min-size needs --download."));
    parsed.downloadSettings.quiet = parsed.quiet;

    // The arguments are the lines of the Start URLs box, with the Start button's rules.
    QString text = startLines.join(QLatin1String("\r\n"));
    if (TrimControl(text).isEmpty())
        throw UsageError(QStringLiteral("Please enter Start URL!"));
    if (!text.startsWith(QLatin1String("http")))
        text.prepend(QLatin1String("http://"));
    parsed.inputs.startLines = SplitLines(text);
    return parsed;
}

// Writes one list to its file. A list that cannot be written goes to standard output
// instead, so a long crawl's results are never lost. False when the file failed.
bool WriteList(const QString &path, const QStringList &lines) {
    if (path.isEmpty()) {
        PrintLines(lines);
        return true;
    }
    try {
        WriteListFile(path, lines);
        return true;
    } catch (const Error &error) {
        PrintError(error.message() + QStringLiteral(" The list follows on standard output.\n"));
        PrintLines(lines);
        return false;
    }
}

} // namespace

QString CrawlUsage() {
    return QStringLiteral(
        "Usage: pellucor-cli crawl [options] START_URL...\n"
        "Crawls the sites of the start URLs breadth-first and lists the files found.\n"
        "\n"
        "  --ext \"EXTS\"                 File Extensions, blank-separated (default: js css)\n"
        "  --ignore-ext \"EXTS\"          Ignore URL Extensions (default: the built-in list)\n"
        "  --ignore-urls FILE           Ignore URLs masks, one per line (default: the built-in "
        "one)\n"
        "  --scope domain|subdomain|all (default: domain)\n"
        "  --no-recursive               visit the start URLs only\n"
        "  --file-limit N               1 to 999999999 (default: 9999)\n"
        "  --connect-timeout MS         (default: 5000)\n"
        "  --response-timeout MS        (default: 5000)\n"
        "  --agent TEXT                 (default: the first preset)\n"
        "  --url-list FILE              write the URL List (UTF-8 with BOM, CR LF after every "
        "line)\n"
        "  --file-list FILE             write the File List in the same format\n"
        "                               (default: standard output, one URL per line)\n"
        "  --download DIR               then download every file found into DIR\n"
        "  --min-size BYTES             with --download: Minimum Filesize (default: 1024)\n"
        "  --ca-file FILE               trust this CA besides the system's roots\n"
        "  -q, --quiet                  no progress on standard error\n"
        "  --help                       show this help\n");
}

int RunCrawlCommand(const QStringList &arguments) {
    if (arguments.contains(QLatin1String("--help"))) {
        PrintText(CrawlUsage());
        return 0;
    }
    CrawlArguments parsed;
    try {
        parsed = Parse(arguments);
    } catch (const UsageError &error) {
        PrintError(error.message() + QLatin1Char('\n'));
        PrintError(CrawlUsage());
        return 2;
    }

    CrawlState state;
    state.crawlOptions = parsed.options;
    ProgressLine progress(parsed.quiet);
    ConsoleCrawlHost host(parsed.inputs, progress);
    StopOnInterrupt(state.stopRequested);

    TCollector collector(state, host);
    collector.start();
    collector.wait();

    int exitCode = 0;
    if (!collector.failureMessage().isEmpty()) {
        PrintError(collector.failureMessage() + QLatin1Char('\n'));
        exitCode = 1;
    }
    bool written = true;
    if (!parsed.urlListPath.isEmpty())
        written = WriteList(parsed.urlListPath, state.urlList.entries());
    written = WriteList(parsed.fileListPath, state.fileList.urls()) && written;
    if (!written)
        exitCode = 1;

    // A stop with fewer files than the limit came from an interrupt: the user wants out. The
    // file limit stops the crawl too, and then the download goes ahead like Download would.
    const bool interrupted =
        state.stopRequested.isSet() && state.fileList.size() < parsed.inputs.fileLimit;
    if (parsed.download && collector.failureMessage().isEmpty() && !interrupted) {
        state.stopRequested.clear();
        const int downloadCode = RunConsoleDownload(state, parsed.downloadSettings);
        if (exitCode == 0)
            exitCode = downloadCode;
    }
    return exitCode;
}

} // namespace pellucor::cli
