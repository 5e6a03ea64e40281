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
#include <QRegularExpression>

#include <climits>
#include <tuple>

namespace pellucor::cli {
namespace {

// Every start address failed: an empty crawl must not pass for a successful one.
constexpr int kNothingLoadedExitCode = 4;

struct CrawlArguments {
    ConsoleCrawlHost::Inputs inputs;
    CrawlOptions options;
    QString urlListPath;
    QString fileListPath;
    QString decisionsPath;    // --decisions, one line per distinct decision: "-" for stdout
    QString allDecisionsPath; // --decisions-all, one line per offer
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
            else if (name == QLatin1String("--connections"))
                parsed.options.Connections = int(ReadInteger(
                    name, value(), defaults::kConnectionsMin, defaults::kConnectionsMax));
            else if (name == QLatin1String("--max-page-size"))
                parsed.options.MaxPageSize = ReadInteger(name, value(), 1, LLONG_MAX);
            else if (name == QLatin1String("--decisions"))
                parsed.decisionsPath = value();
            else if (name == QLatin1String("--decisions-all"))
                parsed.allDecisionsPath = value();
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

    if (parsed.download && !parsed.downloadSettings.location.isEmpty())
        CheckTargetFolder(parsed.downloadSettings.location);
    if (minimumGiven && !parsed.download)
        throw UsageError(QStringLiteral("--min-size needs --download."));
    parsed.downloadSettings.quiet = parsed.quiet;

    // The window takes any text and lets the fetch fail; on the command line another scheme
    // is a mistake worth saying at once.
    static const QRegularExpression scheme(QStringLiteral("^\\s*([A-Za-z][A-Za-z0-9+.-]*):"));
    for (const QString &line : std::as_const(startLines)) {
        const QRegularExpressionMatch match = scheme.match(line);
        if (!match.hasMatch())
            continue;
        const QString name = match.captured(1).toLower();
        const bool hasSlashes = line.mid(match.capturedEnd()).startsWith(QLatin1String("//"));
        if (name != QLatin1String("http") && name != QLatin1String("https") &&
            (hasSlashes || name == QLatin1String("file") || name == QLatin1String("mailto")))
            throw UsageError(
                QStringLiteral("Unsupported start address '%1': use http or https.").arg(line));
    }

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
        "  --connections N              pages fetched at once, 1 to 16 (default: 4); the lists\n"
        "                               are the same for every N\n"
        "  --max-page-size BYTES        a larger page is cut there and scanned as far as it\n"
        "                               got (default: 67108864, 64 MiB)\n"
        "  --min-speed BYTES[/SECONDS]  a transfer slower than that fails as timed out\n"
        "                               (default: 100/60; 0 turns it off)\n"
        "  --url-list FILE              write the URL List (UTF-8 with BOM, CR LF after every "
        "line)\n"
        "  --file-list FILE             write the File List in the same format\n"
        "                               (default: standard output, one URL per line)\n"
        "  --decisions FILE             write why every link and file was taken or left, one\n"
        "                               tab-separated line per distinct decision (decision,\n"
        "                               detail, link as found, resolved link, first page,\n"
        "                               offers); \"-\": standard output\n"
        "  --decisions-all FILE         the same with one line per offer (decision, detail,\n"
        "                               link as found, resolved link, page)\n"
        "  --download DIR               then download every file found into DIR\n"
        "  --min-size BYTES             with --download: Minimum Filesize (default: 1024)\n"
        "  --ca-file FILE               trust this CA besides the system's roots\n"
        "  -q, --quiet                  no progress on standard error\n"
        "  --help                       show this help\n"
        "\n"
        "Exit status: 0 done; 1 the run ended through an error (an invalid ignore mask) or a\n"
        "list could not be written; 2 a bad command line; 3 some downloads failed; 4 no page\n"
        "at all could be loaded; 130 interrupted (Ctrl-C), after writing what was found.\n");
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
    ConsoleCrawlHost host(parsed.inputs, progress, parsed.quiet);
    StopOnInterrupt(state.stopRequested);

    QFile decisions;
    QFile allDecisions;
    for (auto [file, path, everyOffer] :
         {std::tuple{&decisions, parsed.decisionsPath, false},
          std::tuple{&allDecisions, parsed.allDecisionsPath, true}}) {
        if (path.isEmpty())
            continue;
        const bool opened =
            path == QLatin1String("-")
                ? file->open(stdout, QIODevice::WriteOnly)
                : (file->setFileName(path), file->open(QIODevice::WriteOnly | QIODevice::Truncate));
        if (!opened) {
            PrintError(
                QStringLiteral("Cannot write file \"%1\". %2\n").arg(path, file->errorString()));
            return 2;
        }
        host.setDecisionOutput(file, everyOffer);
    }

    TCollector collector(state, host);
    collector.setRecordDecisions(decisions.isOpen() || allDecisions.isOpen());
    collector.start();
    collector.wait();

    host.writeDecisions();
    decisions.close();
    allDecisions.close();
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

    // The file limit stops the crawl too, and then the download goes ahead like Download would;
    // after Ctrl-C the user wants out.
    if (InterruptReceived()) {
        PrintError(QStringLiteral("Stopped.\n"));
        return kInterruptedExitCode;
    }
    if (exitCode == 0 && host.pagesLoaded() == 0) {
        PrintError(QStringLiteral("No page could be loaded.\n"));
        return kNothingLoadedExitCode;
    }
    if (parsed.download && collector.failureMessage().isEmpty()) {
        state.stopRequested.clear();
        const int downloadCode = RunConsoleDownload(state, parsed.downloadSettings);
        if (exitCode == 0)
            exitCode = downloadCode;
    }
    return exitCode;
}

} // namespace pellucor::cli
