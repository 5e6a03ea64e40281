/*
 * Turns a command line and a list of URLs into a finished download and an exit status. Everything
 * that can be refused is settled first: options, list, file extensions and target folder are read
 * or checked in one step, and only then does the run begin. The run fills a shared state with the
 * distinct URLs, hands it to a downloader on one side and a console host on the other, waits for
 * the end, and derives the summary and the status from the downloader's counts. Bad input travels
 * as UsageError; failures of the run itself come back as a status.
 */
#include "cli/download_command.h"

#include "cli/argument_reader.h"
#include "cli/command.h"
#include "cli/console_download_host.h"
#include "cli/interrupt.h"
#include "cli/output.h"
#include "cli/usage_error.h"
#include "core/crawler/shared_run_state.h"
#include "core/downloader/downloader.h"
#include "core/error.h"
#include "core/net/http_client.h"
#include "core/options/defaults.h"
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
    QStringList operands;
    QString listPath; // "-": standard input
    bool extensionsGiven = false;

    // The values that hold when no option overwrites them. FileExtensions is the exception:
    // without --ext, RunDownloadCommand replaces it once the list has been read.
    DownloadArguments() {
        settings.minimumFilesize = defaults::kMinimumFilesize;
        options.FileExtensions = defaults::FileExtensions();
        options.ConnectionTimeout = defaults::kConnectionTimeoutMs;
        options.ResponseTimeout = defaults::kResponseTimeoutMs;
        options.Agent = defaults::AgentPresets().constFirst();
    }
};

// The extensions the list's own addresses end in, so that without --ext every file keeps its
// own name ("style.css" stays "style.css").
QString ExtensionsOfList(const QStringList &urls) {
    QStringList extensions;
    QSet<QString> seen;
    for (const QString &url : urls) {
        // For "/css/Style.CSS?v=3" this gives "Style.CSS?v=3"; the cut at "?" or "#" leaves
        // "Style.CSS", and the part after the last dot becomes "css".
        QString name = url.mid(url.lastIndexOf(QLatin1Char('/')) + 1);
        const qsizetype cut = name.indexOf(QRegularExpression(QStringLiteral("[?#]")));
        if (cut >= 0)
            name.truncate(cut);
        // A name without a dot adds nothing. One that ends in a dot yields an empty extension,
        // which the pattern below turns away because it wants at least one character.
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        if (dot < 0)
            continue;
        const QString extension = AsciiLower(name.mid(dot + 1));
        // The result is one text with blanks between the extensions, so only plain characters may
        // enter it. Static, so the pattern is built once and not for every URL.
        static const QRegularExpression plain(QStringLiteral("^[a-z0-9_-]+$"));
        if (plain.match(extension).hasMatch() && !seen.contains(extension)) {
            seen.insert(extension);
            extensions.append(extension);
        }
    }
    // The order is that of first appearance in the list. A list without a single usable extension
    // falls back to the defaults, so the result is not left empty for want of a match.
    return extensions.isEmpty() ? defaults::FileExtensions() : extensions.join(QLatin1Char(' '));
}

// The setters hold references into parsed, so parsed has to outlive the table. The order of the
// rows is also their order in --help, which is why the shared rows are inserted before --quiet and
// --help.
OptionTable Table(DownloadArguments &parsed) {
    OptionTable table = {
        Valued(QStringLiteral("--to"), QStringLiteral("DIR"),
               QStringLiteral("Download Location, created when missing; a folder that\n"
                              "cannot be made or written is an error (default:\n"
                              "WebsiteDownloads on the desktop)"),
               [&parsed](const QString &folder) { parsed.settings.location = folder; }),
        IntegerOption(QStringLiteral("--min-size"), QStringLiteral("BYTES"),
                      QStringLiteral("Minimum Filesize: smaller files are deleted (default: 1024)"),
                      LLONG_MIN, LLONG_MAX,
                      [&parsed](qint64 bytes) { parsed.settings.minimumFilesize = bytes; }),
        Valued(QStringLiteral("--ext"), QStringLiteral("\"EXTS\""),
               QStringLiteral("File Extensions used for the file names (default: the\n"
                              "extensions of the list's own URLs, so names are kept)"),
               [&parsed](const QString &value) {
                   parsed.options.FileExtensions = value.toLower(); // as the window's box forces
                   // Recorded apart from the value, so that --ext with an empty text still counts
                   // as given and is not replaced by the list's extensions.
                   parsed.extensionsGiven = true;
               }),
        ConnectionsOption(QStringLiteral("files fetched at once"), parsed.options),
        Flag(QStringLiteral("--no-zlib"),
             QStringLiteral("do not offer the deflate and gzip codings"),
             [&parsed] { parsed.settings.zlibCompression = false; }),
        Flag(QStringLiteral("--sync"),
             QStringLiteral("each file on disk (fsync) before it gets its name, so a\n"
                            "power cut leaves it whole or not there; as slow as the\n"
                            "disk on fast links"),
             [&parsed] { parsed.settings.syncFiles = true; }),
    };
    const OptionTable transfer = TransferOptionTable(parsed.options);
    table.insert(table.end(), transfer.begin(), transfer.end());
    const OptionTable session = SessionOptionTable(parsed.options);
    table.insert(table.end(), session.begin(), session.end());
    table.push_back(QuietOption(parsed.settings.quiet));
    table.push_back(HelpOption());
    return table;
}

DownloadArguments Parse(const QStringList &arguments) {
    DownloadArguments parsed;
    // The table is a temporary that is gone after this statement, so no setter still points at
    // parsed when it is returned.
    ReadArguments(Table(parsed), arguments,
                  [&parsed](const QString &operand) { parsed.operands.append(operand); });
    parsed.listPath = OneListPath(parsed.operands);
    return parsed;
}

ExitStatus Download(DownloadArguments &parsed, const QStringList &urls) {
    SharedRunState state;
    state.crawlOptions = parsed.options;
    // Declared after state and therefore destroyed before it, while the options it was given still
    // exist; its scope spans the whole run.
    const CookieJarAtEnd cookieJar(state.crawlOptions);
    // The File List holds every address once.
    QSet<QString> listed;
    for (const QString &url : urls) {
        // Compared as exact text: of a, b, a the entries a, b remain, in the order of their first
        // appearance, while two spellings of one address both stay. The entries are added as
        // checked, since only those are downloaded.
        if (!listed.contains(url)) {
            listed.insert(url);
            state.fileList.append(url, true);
        }
    }
    return RunConsoleDownload(state, parsed.settings);
}

} // namespace

QStringList ReadUrlList(const QString &path) {
    if (path != QLatin1String("-")) {
        try {
            return ReadListFile(path);
        } catch (const Error &error) {
            // Callers are promised a UsageError for a list that cannot be read, so the reader's
            // own error is translated with its message kept.
            throw UsageError(error.message());
        }
    }
    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly))
        throw UsageError(QStringLiteral("Cannot read standard input. %1").arg(input.errorString()));
    // Reads up to the end of the input before parsing, so nothing is downloaded while a pipe is
    // still delivering the list.
    return ParseListText(input.readAll());
}

// An explicit target must be usable before anything is fetched; the quiet fallback to a folder
// on the desktop is only for the window's saved Download Location.
void CheckTargetFolder(const QString &folder) {
    // mkpath() also makes missing parents and accepts a folder that already exists; isDir() then
    // rules out that something other than a folder stands there.
    if (!QDir().mkpath(folder) || !QFileInfo(folder).isDir())
        throw UsageError(QStringLiteral("Cannot create the folder \"%1\".").arg(folder));
    // Creating a file is the test, as permission bits alone do not tell whether a write succeeds.
    // The X's are replaced to form an unused name, and the probe is deleted when it goes out of
    // scope.
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".pellucor-probe-XXXXXX")));
    if (!probe.open())
        throw UsageError(QStringLiteral("Cannot write into the folder \"%1\". %2")
                             .arg(folder, probe.errorString()));
}

CommandInfo DownloadCommandInfo() {
    // --help has no parsed arguments at hand, so DetachedTable gives the setters a target of their
    // own.
    return {
        QStringLiteral("download"),
        QStringLiteral("download the files of a list of URLs"),
        QStringLiteral(
            "Usage: pellucor-cli download [options] [LIST_FILE|-]\n"
            "Downloads the files of a list of URLs into a folder. Later files arrive while "
            "earlier\n"
            "ones are saved, but names, numbering, deletions and messages follow the list's "
            "order,\n"
            "the same for any number of connections. A file cut off (a stop, a kill, a dropped\n"
            "connection) is resumed by the next download of it into the same folder when the "
            "server\n"
            "allows; until then what arrived waits in the hidden folder .pellucor-partial.\n"
            "LIST_FILE holds one URL per line (an exported File List or plain text, UTF-8);\n"
            "\"-\" or none reads the list from standard input.\n"),
        DetachedTable(&Table),
        {
            {ExitStatus::Done, QStringLiteral("every file was had")},
            {ExitStatus::RunFailed, QStringLiteral("the run ended through an error")},
            {ExitStatus::BadCommandLine,
             QStringLiteral("a bad command line, an unreadable list, a --to folder that cannot "
                            "be made or written")},
            {ExitStatus::SomeFailed, QStringLiteral("some files failed")},
            {ExitStatus::Interrupted,
             QStringLiteral("interrupted with Ctrl-C (the files saved stay, temporary files are "
                            "removed)")},
            {ExitStatus::Terminated, QStringLiteral("as 130, for SIGTERM")},
        },
    };
}

ExitStatus RunConsoleDownload(SharedRunState &state, const DownloadSettings &settings) {
    ProgressLine progress(settings.quiet);
    ConsoleDownloadHost::Inputs inputs;
    inputs.downloadLocation =
        settings.location.isEmpty() ? ConsoleDownloadHost::DefaultFolder() : settings.location;
    inputs.minimumFilesize = settings.minimumFilesize;
    inputs.zlibCompression = settings.zlibCompression;
    ConsoleDownloadHost host(inputs, progress, settings.quiet);
    // Installed before the downloader starts, so a signal during the run sets the flag in state
    // instead of ending the process.
    StopOnInterrupt(state.stopRequested);

    TDownloader downloader(state, host);
    downloader.setSyncFiles(settings.syncFiles);
    // Host and downloader need each other: the downloader is built with the host, then made known
    // to it. This must precede start(), when the run may begin to call the host.
    host.attach(downloader);
    downloader.start();
    // The failure message and the counts below are read only after the run has ended.
    downloader.wait();
    progress.finish();

    // Comes first: a run that broke down returns RunFailed even if files failed or a signal
    // arrived as well, and prints no summary.
    if (!downloader.failureMessage().isEmpty()) {
        PrintError(downloader.failureMessage() + QLatin1Char('\n'));
        return ExitStatus::RunFailed;
    }
    const qint64 failed = downloader.failedCount();
    if (!settings.quiet || failed > 0) {
        // All five values go in through one arg() call, which replaces them in a single pass; a
        // folder name containing "%3" is thus printed as it is.
        QString summary =
            QStringLiteral("%1 saved to \"%2\", %3 smaller than the minimum deleted, %4 of %5 "
                           "requests failed.")
                .arg(QString::number(downloader.savedCount()), host.downloadLocation(),
                     QString::number(downloader.tooSmallCount()), QString::number(failed),
                     QString::number(downloader.requestCount()));
        // A stop without a signal is marked in the summary; one by signal gets its own line below,
        // which appears even with --quiet.
        if (downloader.stopped() && !InterruptReceived())
            summary.prepend(QStringLiteral("Stopped. "));
        PrintError(summary + QLatin1Char('\n'));
    }
    // Asked before the failed count, so a signal outranks failures: with 3 failed files and
    // SIGTERM the status is Terminated (143), not SomeFailed (3).
    if (InterruptReceived()) {
        PrintError(QStringLiteral("Stopped.\n"));
        return InterruptedExitStatus();
    }
    return failed > 0 ? ExitStatus::SomeFailed : ExitStatus::Done;
}

ExitStatus RunDownloadCommand(const QStringList &arguments) {
    // Both steps below capture these by reference: the first fills them, the second runs on them.
    DownloadArguments parsed;
    QStringList urls;
    const auto read = [&] {
        parsed = Parse(arguments);
        urls = ReadUrlList(parsed.listPath);
        // Possible only now that the list is known, as the extensions come from its URLs.
        if (!parsed.extensionsGiven)
            parsed.options.FileExtensions = ExtensionsOfList(urls);
        // An empty location means the default folder, which RunConsoleDownload picks later, so
        // there is no explicit target to check.
        if (!parsed.settings.location.isEmpty())
            CheckTargetFolder(parsed.settings.location);
        // Last of the preparations, so a bad option, list or folder raises its error before a
        // session is started.
        StartSession(parsed.options);
    };
    return RunCommandLine(
        arguments, [] { return HelpText(DownloadCommandInfo()); }, read,
        [&] { return Download(parsed, urls); });
}

} // namespace pellucor::cli
