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

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryFile>

#include <climits>
#include <cstdio>

namespace pellucor::cli {
namespace {

struct DownloadArguments {
    DownloadSettings settings;
    CrawlOptions options;
    QString listPath; // "-": standard input
    bool extensionsGiven = false;
};

// The extensions the list's own addresses end in, so that without --ext every file keeps its
// own name ("style.css" stays "style.css").
QString ExtensionsOfList(const QStringList &urls) {
    QStringList extensions;
    QSet<QString> seen;
    for (const QString &url : urls) {
        QString name = url.mid(url.lastIndexOf(QLatin1Char('/')) + 1);
        const qsizetype cut = name.indexOf(QRegularExpression(QStringLiteral("[?#]")));
        if (cut >= 0)
            name.truncate(cut);
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        if (dot < 0)
            continue;
        const QString extension = AsciiLower(name.mid(dot + 1));
        static const QRegularExpression plain(QStringLiteral("^[a-z0-9_-]+$"));
        if (plain.match(extension).hasMatch() && !seen.contains(extension)) {
            seen.insert(extension);
            extensions.append(extension);
        }
    }
    return extensions.isEmpty() ? defaults::FileExtensions() : extensions.join(QLatin1Char(' '));
}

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
            else if (name == QLatin1String("--ext")) {
                parsed.options.FileExtensions = value().toLower(); // as the window's box forces
                parsed.extensionsGiven = true;
            } else if (name == QLatin1String("--connections"))
                parsed.options.Connections = int(ReadInteger(
                    name, value(), defaults::kConnectionsMin, defaults::kConnectionsMax));
            else if (name == QLatin1String("--no-zlib"))
                parsed.settings.zlibCompression = false;
            else if (name == QLatin1String("--sync"))
                parsed.settings.syncFiles = true;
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

} // namespace

QStringList ReadUrlList(const QString &path) {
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

// An explicit target must be usable before anything is fetched; the quiet fallback to a folder
// on the desktop is only for the window's saved Download Location.
void CheckTargetFolder(const QString &folder) {
    if (!QDir().mkpath(folder) || !QFileInfo(folder).isDir())
        throw UsageError(QStringLiteral("Cannot create the folder \"%1\".").arg(folder));
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".pellucor-probe-XXXXXX")));
    if (!probe.open())
        throw UsageError(QStringLiteral("Cannot write into the folder \"%1\". %2")
                             .arg(folder, probe.errorString()));
}

QString DownloadUsage() {
    return QStringLiteral(
        "Usage: pellucor-cli download [options] [LIST_FILE|-]\n"
        "Downloads the files of a list of URLs into a folder. Later files arrive while earlier\n"
        "ones are saved, but names, numbering, deletions and messages follow the list's order,\n"
        "the same for any number of connections. A file cut off (a stop, a kill, a dropped\n"
        "connection) is resumed by the next download of it into the same folder when the server\n"
        "allows; until then what arrived waits in the hidden folder .pellucor-partial.\n"
        "LIST_FILE holds one URL per line (an exported File List or plain text, UTF-8);\n"
        "\"-\" or none reads the list from standard input.\n"
        "\n"
        "  --to DIR                   Download Location, created when missing; a folder that\n"
        "                             cannot be made or written is an error (default:\n"
        "                             WebsiteDownloads on the desktop)\n"
        "  --min-size BYTES           Minimum Filesize: smaller files are deleted (default: "
        "1024)\n"
        "  --ext \"EXTS\"               File Extensions used for the file names (default: the\n"
        "                             extensions of the list's own URLs, so names are kept)\n"
        "  --connections N            files fetched at once, 1 to 16 (default: 4)\n"
        "  --no-zlib                  do not offer the deflate and gzip codings\n"
        "  --sync                     each file on disk (fsync) before it gets its name, so a\n"
        "                             power cut leaves it whole or not there; as slow as the\n"
        "                             disk on fast links\n"
        "  --connect-timeout MS       (default: 5000)\n"
        "  --response-timeout MS      (default: 5000)\n"
        "  --agent TEXT               (default: the first preset)\n"
        "  --min-speed BYTES[/SECONDS] a transfer slower than that fails as timed out\n"
        "                             (default: 100/60; 0 turns it off)\n"
        "  --ca-file FILE             trust this CA besides the system's roots\n"
        "%1"
        "  -q, --quiet                no progress on standard error\n"
        "  -h, --help                 show this help\n"
        "\n"
        "Exit status: 0 when every file was had; 1 the run ended through an error; 2 a bad\n"
        "command line, an unreadable list or an unusable --to folder; 3 some files failed;\n"
        "130 interrupted (Ctrl-C), 143 terminated (SIGTERM); the files saved stay.\n")
        .arg(RequestOptionsUsage());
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
    downloader.setSyncFiles(settings.syncFiles);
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
        if (downloader.stopped() && !InterruptReceived())
            summary.prepend(QStringLiteral("Stopped. "));
        PrintError(summary + QLatin1Char('\n'));
    }
    if (InterruptReceived()) {
        PrintError(QStringLiteral("Stopped.\n"));
        return InterruptedExitCode();
    }
    return failed > 0 ? 3 : 0;
}

int RunDownloadCommand(const QStringList &arguments) {
    if (WantsHelp(arguments)) {
        PrintText(DownloadUsage());
        return 0;
    }
    DownloadArguments parsed;
    QStringList urls;
    try {
        parsed = Parse(arguments);
        urls = ReadUrlList(parsed.listPath);
        if (!parsed.extensionsGiven)
            parsed.options.FileExtensions = ExtensionsOfList(urls);
        if (!parsed.settings.location.isEmpty())
            CheckTargetFolder(parsed.settings.location);
        StartSession(parsed.options);
    } catch (const UsageError &error) {
        PrintError(error.message() + QLatin1Char('\n'));
        PrintError(DownloadUsage());
        return 2;
    }

    CrawlState state;
    state.crawlOptions = parsed.options;
    const CookieJarAtEnd cookieJar(state.crawlOptions);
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
