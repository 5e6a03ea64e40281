#include "cli/crawl_command.h"

#include "cli/argument_reader.h"
#include "cli/console_crawl_host.h"
#include "cli/crawl_journal_file.h"
#include "cli/download_command.h"
#include "cli/exit_status.h"
#include "cli/interrupt.h"
#include "cli/output.h"
#include "cli/usage_error.h"
#include "core/app/defaults.h"
#include "core/crawler/collector.h"
#include "core/crawler/crawl_state.h"
#include "core/crawler/start_text.h"
#include "core/error.h"
#include "core/journal/crawl_recorder.h"
#include "core/journal/journal_store.h"
#include "core/journal/journaling_crawl_host.h"
#include "core/net/http_client.h"
#include "core/text/ascii.h"
#include "core/text/line_list.h"
#include "core/text/list_file.h"

#include <QFile>

#include <climits>
#include <optional>

namespace pellucor::cli {
namespace {

struct CrawlArguments {
    ConsoleCrawlHost::Inputs inputs;
    CrawlOptions options;
    QString urlListPath;                        // none: not written
    QString fileListPath = QStringLiteral("-"); // "-": standard output
    QString decisionsPath;    // one line per distinct decision; none: not written; "-": stdout
    QString allDecisionsPath; // one line per offer, likewise
    bool fileListGiven = false;
    bool quiet = false;
    bool download = false; // --download: fetch every file found once the crawl is over
    DownloadSettings downloadSettings;
    QString journalPath; // --journal: none when not kept
    // The crawl options given, in order ("the start URLs" among them): a continued crawl
    // ignores them in favour of its stored ones.
    QStringList crawlOptionsGiven;
};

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

QString FileName(const QString &option, const QString &value) {
    if (value.isEmpty())
        throw UsageError(
            QStringLiteral("Option %1 needs a file name (\"-\": standard output).").arg(option));
    return value;
}

// The list files must be writable before the first request, not found out after a long
// crawl; standard output can carry one list only.
void CheckOutputs(const CrawlArguments &parsed) {
    const std::pair<QString, QString> lists[] = {
        {QStringLiteral("--file-list"), parsed.fileListPath},
        {QStringLiteral("--url-list"), parsed.urlListPath},
        {QStringLiteral("--decisions"), parsed.decisionsPath},
        {QStringLiteral("--decisions-all"), parsed.allDecisionsPath},
    };
    QStringList onStandardOutput;
    for (const auto &[option, path] : lists) {
        if (IsStandardStream(path)) {
            onStandardOutput.append(option == QLatin1String("--file-list") && !parsed.fileListGiven
                                        ? QStringLiteral("the File List")
                                        : option + QStringLiteral(" -"));
            continue;
        }
        if (path.isEmpty())
            continue;
        try {
            CheckListFileWritable(path);
        } catch (const Error &error) {
            throw UsageError(error.message());
        }
    }
    if (onStandardOutput.size() > 1)
        throw UsageError(QStringLiteral("%1 cannot both go to standard output: name a file for "
                                        "one of them.")
                             .arg(onStandardOutput.join(QLatin1String(" and "))));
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
    bool syncGiven = false;
    ReadArguments(
        arguments, [&](const QString &operand) { startLines.append(operand); },
        [&](const QString &name, const OptionValue &value) {
            static const QStringList stored = {QStringLiteral("--ext"),
                                               QStringLiteral("--ignore-ext"),
                                               QStringLiteral("--ignore-urls"),
                                               QStringLiteral("--scope"),
                                               QStringLiteral("--no-recursive"),
                                               QStringLiteral("--file-limit"),
                                               QStringLiteral("--connections"),
                                               QStringLiteral("--max-page-size"),
                                               QStringLiteral("--connect-timeout"),
                                               QStringLiteral("--response-timeout"),
                                               QStringLiteral("--agent"),
                                               QStringLiteral("--min-speed")};
            if (stored.contains(name) && !parsed.crawlOptionsGiven.contains(name))
                parsed.crawlOptionsGiven.append(name);
            if (ReadRequestOption(name, value, parsed.options))
                return true;
            if (name == QLatin1String("--ext"))
                parsed.inputs.fileExtensions = value().toLower(); // as the window's box forces
            else if (name == QLatin1String("--ignore-ext"))
                parsed.options.IgnoreExtensions = TrimControl(value().toLower());
            else if (name == QLatin1String("--ignore-urls"))
                parsed.inputs.ignoreUrlsText = ReadTextFile(value());
            else if (name == QLatin1String("--scope"))
                parsed.inputs.scope = ReadScope(value());
            else if (name == QLatin1String("--no-recursive"))
                parsed.inputs.recursive = false;
            else if (name == QLatin1String("--send-referer"))
                parsed.options.SendReferer = true;
            else if (name == QLatin1String("--robots"))
                parsed.options.RespectRobots = true;
            else if (name == QLatin1String("--file-limit"))
                parsed.inputs.fileLimit =
                    ReadInteger(name, value(), defaults::kFileLimitMin, defaults::kFileLimitMax);
            else if (name == QLatin1String("--connections"))
                parsed.options.Connections = int(ReadInteger(
                    name, value(), defaults::kConnectionsMin, defaults::kConnectionsMax));
            else if (name == QLatin1String("--max-page-size"))
                parsed.options.MaxPageSize = ReadInteger(name, value(), 1, LLONG_MAX);
            else if (name == QLatin1String("--decisions"))
                parsed.decisionsPath = FileName(name, value());
            else if (name == QLatin1String("--decisions-all"))
                parsed.allDecisionsPath = FileName(name, value());
            else if (name == QLatin1String("--url-list"))
                parsed.urlListPath = FileName(name, value());
            else if (name == QLatin1String("--file-list")) {
                parsed.fileListPath = FileName(name, value());
                parsed.fileListGiven = true;
            } else if (name == QLatin1String("--download")) {
                parsed.download = true;
                parsed.downloadSettings.location = value();
            } else if (name == QLatin1String("--min-size")) {
                parsed.downloadSettings.minimumFilesize =
                    ReadInteger(name, value(), LLONG_MIN, LLONG_MAX);
                minimumGiven = true;
            } else if (name == QLatin1String("--sync")) {
                parsed.downloadSettings.syncFiles = true;
                syncGiven = true;
            } else if (name == QLatin1String("--journal")) {
                parsed.journalPath = FileName(name, value());
                if (IsStandardStream(parsed.journalPath))
                    throw UsageError(QStringLiteral("--journal needs a file, not \"-\"."));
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
    if (syncGiven && !parsed.download)
        throw UsageError(QStringLiteral("--sync needs --download."));
    parsed.downloadSettings.quiet = parsed.quiet;
    for (const QString &line : std::as_const(startLines))
        CheckStartAddress(line);

    // The arguments are the lines of the Start URLs box, with the Start button's rules. A
    // journal may hold them instead; whether it does is known once it is opened.
    const QString text = startLines.join(QLatin1String("\r\n"));
    const StartText start = CheckStartText(text);
    if (start.empty()) {
        if (parsed.journalPath.isEmpty())
            throw UsageError(start.warning);
    } else {
        parsed.inputs.startLines = SplitLines(start.prefix + text);
        parsed.crawlOptionsGiven.append(QStringLiteral("the start URLs"));
    }
    CheckOutputs(parsed);
    StartSession(parsed.options, parsed.inputs.startLines);
    return parsed;
}

// Writes one list to its file, or to standard output for "-". A list whose file cannot be
// written goes to standard output instead, so a long crawl's results are never lost. False
// when the file failed.
bool WriteList(const QString &path, const QStringList &lines, const QString &what) {
    if (IsStandardStream(path)) {
        PrintLines(lines, what);
        return true;
    }
    try {
        WriteListFile(path, lines);
        return true;
    } catch (const Error &error) {
        PrintError(error.message() + QStringLiteral(". The list follows on standard output.\n"));
        PrintLines(lines, what);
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
        "  --robots                     leave out the links a site's robots.txt disallows for\n"
        "                               the agent (decision \"robots\")\n"
        "  --file-limit N               1 to 999999999 (default: 9999)\n"
        "  --connect-timeout MS         (default: 5000)\n"
        "  --response-timeout MS        (default: 5000)\n"
        "  --agent TEXT                 (default: the first preset)\n"
        "  --connections N              pages fetched at once, 1 to 16 (default: 4); the lists\n"
        "                               are the same for every N; --download fetches as many\n"
        "                               files at once\n"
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
        "                               offers)\n"
        "  --decisions-all FILE         the same with one line per offer (decision, detail,\n"
        "                               link as found, resolved link, page)\n"
        "                               For each list FILE, \"-\" is standard output (for one\n"
        "                               of them at most); a named pipe or a device is written\n"
        "                               in place, a file replaced once complete.\n"
        "  --journal FILE               keep the crawl in FILE as it goes; when FILE holds an\n"
        "                               unfinished crawl (stopped, or its process killed),\n"
        "                               continue that one with its own options and start\n"
        "                               URLs instead of those given\n"
        "  --download DIR               then download every file found into DIR\n"
        "  --min-size BYTES             with --download: Minimum Filesize (default: 1024)\n"
        "  --send-referer               with --download: send the page each file was found\n"
        "                               on as its Referer\n"
        "  --sync                       with --download: each file on disk (fsync) before it\n"
        "                               gets its name\n"
        "  --ca-file FILE               trust this CA besides the system's roots\n"
        "%1"
        "  -q, --quiet                  no progress on standard error\n"
        "  -h, --help                   show this help\n"
        "\n"
        "Exit status: 0 done; 1 the run ended through an error (an invalid ignore mask) or a\n"
        "list or the journal could not be written; 2 a bad command line (an unusable\n"
        "--download folder, list file or journal included); 3 a start address was not\n"
        "loaded in full, or some downloads failed; 4 no page yielded any text; 130\n"
        "interrupted (Ctrl-C), 143 terminated (SIGTERM), after writing what was found.\n")
        .arg(RequestOptionsUsage());
}

int RunCrawlCommand(const QStringList &arguments) {
    if (WantsHelp(arguments)) {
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
    std::optional<CrawlJournalFile> journalFile;
    std::unique_ptr<JournalStore> journalStore;
    if (!parsed.journalPath.isEmpty()) {
        try {
            journalFile.emplace(parsed.journalPath);
            if (!journalFile->unfinished() && parsed.inputs.startLines.isEmpty())
                throw UsageError(
                    journalFile->replacesFinished()
                        ? QStringLiteral("The journal \"%1\" holds a crawl that has ended: "
                                         "give start URLs for a new one.")
                              .arg(parsed.journalPath)
                        : QStringLiteral("Please enter Start URL!"));
            journalStore = journalFile->takeStore();
        } catch (const UsageError &error) {
            PrintError(error.message() + QLatin1Char('\n'));
            return 2;
        }
        if (const std::optional<CrawlRecord> &record = journalFile->unfinished()) {
            // The journal keeps no request options (cookies, credentials, proxy, pace): this
            // command line's hold for the continued crawl.
            const CrawlOptions given = state.crawlOptions;
            record->restoreInto(state);
            KeepRequestOptions(given, state.crawlOptions);
            // The window's live choices are the stored ones too.
            parsed.inputs.scope = state.run.scope;
            parsed.inputs.fileLimit = state.run.fileLimit;
            parsed.inputs.recursive = state.run.recursive;
            parsed.inputs.fileExtensions = state.crawlOptions.FileExtensions;
            parsed.inputs.ignoreUrlsText = state.run.ignoreUrlsText;
            parsed.inputs.startLines = state.run.startLines;
            PrintError(
                QStringLiteral("Continuing the %1 crawl of %2 from \"%3\" (%4 URLs, %5 files).\n")
                    .arg(state.run.end == CrawlEnd::Stopped ? QStringLiteral("stopped")
                                                            : QStringLiteral("interrupted"),
                         FirstStartLine(state.run.startLines), parsed.journalPath)
                    .arg(state.urlList.size())
                    .arg(state.fileList.size()));
            if (!parsed.crawlOptionsGiven.isEmpty())
                PrintError(QStringLiteral("Ignored in favour of the journal's own: %1.\n")
                               .arg(parsed.crawlOptionsGiven.join(QLatin1String(", "))));
        } else if (journalFile->replacesFinished()) {
            PrintError(QStringLiteral("The journal \"%1\" holds a crawl that has ended; a new "
                                      "crawl replaces it.\n")
                           .arg(parsed.journalPath));
        }
    }

    const CookieJarAtEnd cookieJar(state.crawlOptions);
    ProgressLine progress(parsed.quiet);
    ConsoleCrawlHost consoleHost(parsed.inputs, progress, parsed.quiet);
    StopOnInterrupt(state.stopRequested);

    // The journal is written by a thread of its own; the crawl thread only hands it what
    // changed. Should it fail, the crawl goes on without it.
    std::optional<CrawlRecorder> recorder;
    std::optional<JournalingCrawlHost> journalingHost;
    bool journalFailed = false;
    if (journalFile) {
        recorder.emplace(std::move(journalStore), state, journalFile->unfinished().has_value());
        recorder->setOnFailure([&](const QString &message) {
            journalFailed = true;
            PrintError(message + QStringLiteral(" The crawl goes on without its journal.\n"));
        });
        journalingHost.emplace(consoleHost, state, *recorder);
    }
    CrawlHost &host = journalingHost ? static_cast<CrawlHost &>(*journalingHost) : consoleHost;

    // The distinct decisions and every offer's, each to its own file or standard output.
    std::optional<ListFileWriter> decisionFiles[2];
    const QString decisionPaths[2] = {parsed.decisionsPath, parsed.allDecisionsPath};
    for (int everyOffer = 0; everyOffer < 2; ++everyOffer) {
        std::optional<ListFileWriter> &file = decisionFiles[everyOffer];
        if (IsStandardStream(decisionPaths[everyOffer])) {
            consoleHost.setDecisionOutput(
                [](const QString &lines) { PrintText(lines, QStringLiteral("the decisions")); },
                everyOffer);
        } else if (!decisionPaths[everyOffer].isEmpty()) {
            try {
                file.emplace(decisionPaths[everyOffer]);
            } catch (const Error &error) {
                PrintError(error.message() + QLatin1Char('\n'));
                return 2;
            }
            consoleHost.setDecisionOutput(
                [&file](const QString &lines) { file->write(lines.toUtf8()); }, everyOffer);
        }
    }

    TCollector collector(state, host);
    collector.setRecordDecisions(!parsed.decisionsPath.isEmpty() ||
                                 !parsed.allDecisionsPath.isEmpty());
    collector.setContinuing(journalFile && journalFile->unfinished().has_value());
    collector.start();
    collector.wait();
    if (recorder)
        recorder->flush(); // how the crawl ended is on disk before anything else is done
    consoleHost.writeDecisions();

    int exitCode = 0;
    if (!collector.failureMessage().isEmpty()) {
        PrintError(collector.failureMessage() + QLatin1Char('\n'));
        exitCode = kRunFailedExitCode;
    }
    // Each list is written even when another failed.
    bool written = true;
    for (std::optional<ListFileWriter> &decisions : decisionFiles) {
        if (!decisions)
            continue;
        try {
            decisions->commit();
        } catch (const Error &error) {
            PrintError(error.message() + QLatin1Char('\n'));
            written = false;
        }
        decisions.reset(); // a new file that failed goes now, not after the download
    }
    if (!parsed.urlListPath.isEmpty())
        written = WriteList(parsed.urlListPath, state.urlList.entries(),
                            QStringLiteral("the URL List")) &&
                  written;
    written =
        WriteList(parsed.fileListPath, state.fileList.urls(), QStringLiteral("the File List")) &&
        written;
    if (!written || journalFailed)
        exitCode = kRunFailedExitCode;

    // The file limit stops the crawl too, and then the download goes ahead like Download would;
    // after Ctrl-C the user wants out.
    if (InterruptReceived()) {
        PrintError(QStringLiteral("Stopped.\n"));
        return InterruptedExitCode();
    }
    // Counted over the whole crawl, the part before a pause included.
    if (exitCode == 0 && state.run.pagesLoaded == 0) {
        PrintError(QStringLiteral("No page could be loaded.\n"));
        return kNothingLoadedExitCode;
    }
    if (state.run.startPagesFailed > 0) {
        PrintError(QStringLiteral("Start addresses not loaded in full: %1 of %2.\n")
                       .arg(state.run.startPagesFailed)
                       .arg(qMax(state.run.startEntries, qsizetype(0))));
        if (exitCode == 0)
            exitCode = kSomeFailedExitCode;
    }
    if (parsed.download && collector.failureMessage().isEmpty()) {
        state.stopRequested.clear();
        const int downloadCode = RunConsoleDownload(state, parsed.downloadSettings);
        // A failed run or an interrupt says more than failed requests do.
        if (exitCode == 0 || (downloadCode != 0 && downloadCode != kSomeFailedExitCode))
            exitCode = downloadCode;
    }
    return exitCode;
}

} // namespace pellucor::cli
