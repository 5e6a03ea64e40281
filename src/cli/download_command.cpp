#include "cli/download_command.h"

#include "cli/argument_reader.h"
#include "cli/console_download_host.h"
#include "cli/interrupt.h"
#include "cli/output.h"
#include "cli/usage_error.h"
#include "core/app/defaults.h"
#include "core/crawler/crawl_state.h"
#include "core/downloader/downloader.h"
#include "core/error.h"
#include "core/net/http_client.h"
#include "core/text/ascii.h"
#include "core/text/list_file.h"

#include <QFile>
#include <QSet>

#include <climits>
#include <cstdio>

namespace pellucor::cli {
namespace {

struct DownloadArguments {
    DownloadSettings settings;
    CrawlOptions options;
    QString listPath; // "-": standard input
};

DownloadArguments Parse(const QStringList &arguments) {
    DownloadArguments parsed;
    parsed.settings.minimumFilesize = defaults::kMinimumFilesize;
    parsed.options.FileExtensions = defaults::FileExtensions();
    parsed.options.ConnectionTimeout = defaults::kConnectionTimeoutMs;
    parsed.options.ResponseTimeout = defaults::kResponseTimeoutMs;
    parsed.options.Agent = defaults::AgentPresets().constFirst();

    QStringList operands;
    ReadArguments(
        arguments, [&](const QString &operand) { operands.append(operand); },
        [&](const QString &name, const OptionValue &value) {
            if (ReadRequestOption(name, value, parsed.options))
                return true;
            if (name == QLatin1String("--to"))
                parsed.settings.location = value();
            else if (name == QLatin1String("--min-size"))
                parsed.settings.minimumFilesize = ReadInteger(name, value(), LLONG_MIN, LLONG_MAX);
            else if (name == QLatin1String("--ext"))
                parsed.options.FileExtensions = value().toLower(); // as the window's box forces
            else if (name == QLatin1String("--no-zlib"))
                parsed.settings.zlibCompression = false;
            else if (name == QLatin1String("-q") || name == QLatin1String("--quiet"))
                parsed.settings.quiet = true;
            else
                return false;
            return true;
        });
    if (operands.size() > 1)
        throw UsageError(QStringLiteral("Give one list of URLs, not %1.").arg(operands.size()));
    parsed.listPath = operands.isEmpty() ? QStringLiteral("-") : operands.constFirst();
    return parsed;
}

QStringList ReadList(const QString &path) {
    if (path != QLatin1String("-")) {
        try {
            return ReadListFile(path);
        } catch (const Error &error) {
            throw UsageError(error.message());
        }
    }
    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly))
        throw UsageError(QStringLiteral("Cannot read standard input. %1").arg(input.errorString()));
    return ParseListText(input.readAll());
}

} // namespace

QString DownloadUsage() {
    return QStringLiteral(
        "Usage: pellucor-cli download [options] [LIST_FILE|-]\n"
        "Downloads the files of a list of URLs, one after another, into a folder.\n"
        "LIST_FILE holds one URL per line (an exported File List or plain text, UTF-8);\n"
        "\"-\" or none reads the list from standard input.\n"
        "\n"
        "  --to DIR                   Download Location (default: WebsiteDownloads on the "
        "desktop)\n"
        "  --min-size BYTES           Minimum Filesize: smaller files are deleted (default: "
        "1024)\n"
        "  --ext \"EXTS\"               File Extensions used for the file names (default: js "
        "css)\n"
        "  --no-zlib                  do not offer the deflate and gzip codings\n"
        "  --connect-timeout MS       (default: 5000)\n"
        "  --response-timeout MS      (default: 5000)\n"
        "  --agent TEXT               (default: the first preset)\n"
        "  --ca-file FILE             trust this CA besides the system's roots\n"
        "  -q, --quiet                no progress on standard error\n"
        "  --help                     show this help\n"
        "\n"
        "Exit status: 0 when every file was had, 3 when some failed, 2 for a bad command line.\n");
}

int RunConsoleDownload(CrawlState &state, const DownloadSettings &settings) {
    ProgressLine progress(settings.quiet);
    ConsoleDownloadHost::Inputs inputs;
    inputs.downloadLocation =
        settings.location.isEmpty() ? ConsoleDownloadHost::DefaultFolder() : settings.location;
    inputs.minimumFilesize = settings.minimumFilesize;
    inputs.zlibCompression = settings.zlibCompression;
    ConsoleDownloadHost host(inputs, progress, settings.quiet);
    StopOnInterrupt(state.stopRequested);

    TDownloader downloader(state, host);
    host.attach(downloader);
    downloader.start();
    downloader.wait();
    progress.finish();

    if (!downloader.failureMessage().isEmpty()) {
        PrintError(downloader.failureMessage() + QLatin1Char('\n'));
        return 1;
    }
    const qint64 failed = downloader.failedCount();
    if (!settings.quiet || failed > 0) {
        QString summary =
            QStringLiteral("%1 saved to \"%2\", %3 smaller than the minimum deleted, %4 of %5 "
                           "requests failed.")
                .arg(QString::number(downloader.savedCount()), host.downloadLocation(),
                     QString::number(downloader.tooSmallCount()), QString::number(failed),
                     QString::number(downloader.requestCount()));
        if (downloader.stopped())
            summary.prepend(QStringLiteral("Stopped. "));
        PrintError(summary + QLatin1Char('\n'));
    }
    return failed > 0 ? 3 : 0;
}

int RunDownloadCommand(const QStringList &arguments) {
    if (arguments.contains(QLatin1String("--help"))) {
        PrintText(DownloadUsage());
        return 0;
    }
    DownloadArguments parsed;
    QStringList urls;
    try {
        parsed = Parse(arguments);
        urls = ReadList(parsed.listPath);
    } catch (const UsageError &error) {
        PrintError(error.message() + QLatin1Char('\n'));
        PrintError(DownloadUsage());
        return 2;
    }

    CrawlState state;
    state.crawlOptions = parsed.options;
    // The File List holds every address once.
    QSet<QString> listed;
    for (const QString &url : urls) {
        if (!listed.contains(url)) {
            listed.insert(url);
            state.fileList.append(url, true);
        }
    }
    return RunConsoleDownload(state, parsed.settings);
}

} // namespace pellucor::cli
