/*
 * Runs a crawl from the command line, from reading the arguments to the exit status. Parse() fills
 * one CrawlArguments through the setters of the option table and checks what can be checked before
 * any request. Crawl() then opens the journal if one is named, restores an unfinished crawl from
 * it, connects the hosts and decision files, and runs the collector to its end. Only after that
 * are the lists written and the optional download started, both from the same run state. Problems
 * found along the way are turned into an exit status, where an interrupt outranks failures of the
 * crawl and its lists.
 */
#include "cli/crawl_command.h"

#include "cli/argument_reader.h"
#include "cli/command.h"
#include "cli/console_crawl_host.h"
#include "cli/crawl_journal_file.h"
#include "cli/download_command.h"
#include "cli/exit_status.h"
#include "cli/interrupt.h"
#include "cli/output.h"
#include "cli/usage_error.h"
#include "core/crawler/collector.h"
#include "core/crawler/shared_run_state.h"
#include "core/crawler/start_text.h"
#include "core/error.h"
#include "core/journal/crawl_recorder.h"
#include "core/journal/journal_store.h"
#include "core/journal/journaling_crawl_host.h"
#include "core/net/http_client.h"
#include "core/options/defaults.h"
#include "core/text/ascii.h"
#include "core/text/line_list.h"
#include "core/text/list_file.h"

#include <QFile>

#include <climits>
#include <optional>

namespace pellucor::cli {
namespace {

// Everything the command line can set. The option table holds references into this object, so it
// must stay in place for as long as the arguments are being read; it is returned or moved only
// once the table is gone.
struct CrawlArguments {
    ConsoleCrawlHost::Inputs inputs;
    CrawlOptions options;
    // For the list paths an empty string means that the list was not asked for, which is why
    // FileName() refuses an empty value.
    QString urlListPath;                        // none: not written
    QString fileListPath = QStringLiteral("-"); // "-": standard output
    QString decisionsPath;    // one line per distinct decision; none: not written; "-": stdout
    QString allDecisionsPath; // one line per offer, likewise
    // Tells a default "-" from one the user typed. Only the wording of the clash message in
    // CheckOutputs() depends on it.
    bool fileListGiven = false;
    bool quiet = false;
    bool download = false; // --download: fetch every file found once the crawl is over
    DownloadSettings downloadSettings;
    // --min-size and --sync given: both need --download.
    bool minimumGiven = false;
    bool syncGiven = false;
    QString journalPath; // --journal: none when not kept
    // The crawl options given, in order ("the start URLs" among them): a continued crawl
    // ignores them in favour of its stored ones.
    QStringList crawlOptionsGiven;

    // The defaults are in place before any option is read, and a setter replaces the whole value:
    // --ext "png" leaves only png, not the default extensions plus png.
    CrawlArguments() {
        inputs.fileExtensions = defaults::FileExtensions();
        inputs.ignoreUrlsText = defaults::IgnoreUrls();
        inputs.fileLimit = defaults::kFileLimit;
        options.IgnoreExtensions = defaults::IgnoreExtensions();
        options.Agent = defaults::AgentPresets().constFirst();
        downloadSettings.minimumFilesize = defaults::kMinimumFilesize;
    }
};

QString ReadTextFile(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw UsageError(
            QStringLiteral("Cannot open file \"%1\". %2").arg(path, file.errorString()));
    QByteArray bytes = file.readAll();
    // A byte order mark would otherwise survive the decoding and become part of the first line, so
    // that a first mask could not match as written.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    return QString::fromUtf8(bytes);
}

// Returns the name unchanged, "-" included; a caller that cannot use standard output has to refuse
// that itself, as --journal does.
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
    // Holds the names for the message, not the paths. With "--decisions -" and no --file-list it
    // ends up as "the File List" and "--decisions -", because the File List goes to standard
    // output by default.
    QStringList onStandardOutput;
    for (const auto &[option, path] : lists) {
        // A standard stream has no file to try, so it is only counted for the clash check after
        // the loop.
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
            // Rethrown as a usage error so that an unwritable list file counts as a bad command
            // line, like the other problems Parse() finds.
            throw UsageError(error.message());
        }
    }
    if (onStandardOutput.size() > 1)
        throw UsageError(QStringLiteral("%1 cannot both go to standard output: name a file for "
                                        "one of them.")
                             .arg(onStandardOutput.join(QLatin1String(" and "))));
}

// The crawl's options. A journal keeps the crawl's own options: the rows of those a continued
// crawl ignores note that they were given.
OptionTable Table(CrawlArguments &parsed) {
    // Wraps a row's setter so that using the option is also recorded by name. The old setter is
    // moved into the new one before row.set is overwritten, so it still runs, after the recording.
    // Rows that are not wrapped never appear in the message about options ignored in favour of a
    // journal.
    const auto stored = [&parsed](Option row) {
        row.set = [&parsed, name = row.longName, set = std::move(row.set)](const QString &value) {
            // A repeated option is named once, at its first place: --ext, --scope, --ext gives
            // "--ext, --scope". The setter still runs each time, so the last value counts.
            if (!parsed.crawlOptionsGiven.contains(name))
                parsed.crawlOptionsGiven.append(name);
            set(value);
        };
        return row;
    };
    // A list's file: a name, or "-" for standard output.
    const auto listFile = [](const QString &longName, const QString &help, QString &path) {
        // The setter keeps a reference to the path field itself, not to a copy, so each caller
        // must pass a field of the arguments being filled.
        return Valued(
            longName, QStringLiteral("FILE"), help,
            [longName, &path](const QString &value) { path = FileName(longName, value); });
    };
    // The shared transfer rows write to the same options. They are picked out by name below, so
    // that each can be placed among the crawl's own rows and wrapped with stored() or left bare.
    const OptionTable transfer = TransferOptionTable(parsed.options);
    OptionTable table = {
        stored(Valued(QStringLiteral("--ext"), QStringLiteral("\"EXTS\""),
                      QStringLiteral("File Extensions, blank-separated (default: js css)"),
                      [&parsed](const QString &value) {
                          // as the window's box forces
                          parsed.inputs.fileExtensions = value.toLower();
                      })),
        stored(Valued(QStringLiteral("--ignore-ext"), QStringLiteral("\"EXTS\""),
                      QStringLiteral("Ignore URL Extensions (default: the built-in list)"),
                      [&parsed](const QString &value) {
                          parsed.options.IgnoreExtensions = TrimControl(value.toLower());
                      })),
        stored(Valued(
            QStringLiteral("--ignore-urls"), QStringLiteral("FILE"),
            QStringLiteral("Ignore URLs masks, one per line (default: the built-in one)"),
            [&parsed](const QString &file) { parsed.inputs.ignoreUrlsText = ReadTextFile(file); })),
        stored(Valued(QStringLiteral("--scope"), QStringLiteral("domain|subdomain|all"),
                      QStringLiteral("(default: domain)"),
                      [&parsed](const QString &scope) { parsed.inputs.scope = ReadScope(scope); })),
        stored(Flag(QStringLiteral("--no-recursive"), QStringLiteral("visit the start URLs only"),
                    [&parsed] { parsed.inputs.recursive = false; })),
        Flag(QStringLiteral("--robots"),
             QStringLiteral("leave out the links a site's robots.txt disallows for\n"
                            "the agent (decision \"robots\")"),
             [&parsed] { parsed.options.RespectRobots = true; }),
        stored(IntegerOption(QStringLiteral("--file-limit"), QStringLiteral("N"),
                             QStringLiteral("1 to 999999999 (default: 9999)"),
                             defaults::kFileLimitMin, defaults::kFileLimitMax,
                             [&parsed](qint64 limit) { parsed.inputs.fileLimit = limit; })),
    };
    // Appended one by one because each row needs its own stored() wrapper; that also keeps them
    // between the two fixed parts of the table.
    for (const Option &row :
         Rows(transfer, {QStringLiteral("--connect-timeout"), QStringLiteral("--response-timeout"),
                         QStringLiteral("--agent")}))
        table.push_back(stored(row));
    const OptionTable rest = {
        stored(ConnectionsOption(QStringLiteral("pages fetched at once"), parsed.options,
                                 QStringLiteral("; the lists\n"
                                                "are the same for every N; --download fetches "
                                                "as many\n"
                                                "files at once"))),
        stored(IntegerOption(QStringLiteral("--max-page-size"), QStringLiteral("BYTES"),
                             QStringLiteral("a larger page is cut there and scanned as far as it\n"
                                            "got (default: 67108864, 64 MiB)"),
                             1, LLONG_MAX,
                             [&parsed](qint64 bytes) { parsed.options.MaxPageSize = bytes; })),
        stored(Rows(transfer, {QStringLiteral("--min-speed")}).front()),
        listFile(QStringLiteral("--url-list"),
                 QStringLiteral("write the URL List (UTF-8 with BOM, CR LF after every line)"),
                 parsed.urlListPath),
        Valued(QStringLiteral("--file-list"), QStringLiteral("FILE"),
               QStringLiteral("write the File List in the same format\n"
                              "(default: standard output, one URL per line)"),
               [&parsed](const QString &value) {
                   parsed.fileListPath = FileName(QStringLiteral("--file-list"), value);
                   // Set even when the value is "-", so that the clash message then names the
                   // option as it was typed.
                   parsed.fileListGiven = true;
               }),
        listFile(QStringLiteral("--decisions"),
                 QStringLiteral("write why every link and file was taken or left, one\n"
                                "tab-separated line per distinct decision (decision,\n"
                                "detail, link as found, resolved link, first page,\n"
                                "offers)"),
                 parsed.decisionsPath),
        listFile(QStringLiteral("--decisions-all"),
                 QStringLiteral("the same with one line per offer (decision, detail,\n"
                                "link as found, resolved link, page)\n"
                                "For each list FILE, \"-\" is standard output (for one\n"
                                "of them at most); a named pipe or a device is written\n"
                                "in place, a file replaced once complete."),
                 parsed.allDecisionsPath),
        Valued(QStringLiteral("--journal"), QStringLiteral("FILE"),
               QStringLiteral("keep the crawl in FILE as it goes; when FILE holds an\n"
                              "unfinished crawl (stopped, or its process killed),\n"
                              "continue that one with its own options and start\n"
                              "URLs instead of those given"),
               [&parsed](const QString &value) {
                   parsed.journalPath = FileName(QStringLiteral("--journal"), value);
                   // Checked in the setter, so it is reported while the arguments are being read.
                   // FileName() alone would let "-" through.
                   if (IsStandardStream(parsed.journalPath))
                       throw UsageError(QStringLiteral("--journal needs a file, not \"-\"."));
               }),
        Valued(QStringLiteral("--download"), QStringLiteral("DIR"),
               QStringLiteral("then download every file found into DIR"),
               [&parsed](const QString &folder) {
                   // The flag is separate from the folder because an empty DIR still asks for a
                   // download; Parse() then skips the folder check.
                   parsed.download = true;
                   parsed.downloadSettings.location = folder;
               }),
        IntegerOption(QStringLiteral("--min-size"), QStringLiteral("BYTES"),
                      QStringLiteral("with --download: Minimum Filesize (default: 1024)"),
                      LLONG_MIN, LLONG_MAX,
                      [&parsed](qint64 bytes) {
                          parsed.downloadSettings.minimumFilesize = bytes;
                          // The value cannot show whether the option was given: the whole 64-bit
                          // range is accepted, and typing the default is possible too.
                          parsed.minimumGiven = true;
                      }),
        Flag(QStringLiteral("--send-referer"),
             QStringLiteral("with --download: send the page each file was found\n"
                            "on as its Referer"),
             [&parsed] { parsed.options.SendReferer = true; }),
        Flag(QStringLiteral("--sync"),
             QStringLiteral("with --download: each file on disk (fsync) before it\n"
                            "gets its name"),
             [&parsed] {
                 parsed.downloadSettings.syncFiles = true;
                 parsed.syncGiven = true;
             }),
        Rows(transfer, {QStringLiteral("--ca-file")}).front(),
    };
    table.insert(table.end(), rest.begin(), rest.end());
    const OptionTable session = SessionOptionTable(parsed.options);
    table.insert(table.end(), session.begin(), session.end());
    table.push_back(QuietOption(parsed.quiet));
    table.push_back(HelpOption());
    return table;
}

// Reads the arguments first and compares options with each other afterwards, since they may come
// in any order: --min-size may stand before the --download it needs. Problems leave as exceptions,
// so a returned object has passed every check here.
CrawlArguments Parse(const QStringList &arguments) {
    CrawlArguments parsed;
    QStringList startLines;
    // The table is a temporary whose setters write into parsed; operands are collected in their
    // order as the start lines.
    ReadArguments(Table(parsed), arguments,
                  [&](const QString &operand) { startLines.append(operand); });

    if (parsed.download && !parsed.downloadSettings.location.isEmpty())
        CheckTargetFolder(parsed.downloadSettings.location);
    if (parsed.minimumGiven && !parsed.download)
        throw UsageError(QStringLiteral("--min-size needs --download."));
    if (parsed.syncGiven && !parsed.download)
        throw UsageError(QStringLiteral("--sync needs --download."));
    parsed.downloadSettings.quiet = parsed.quiet;
    // Each address is checked by itself before joining, while the check after it judges the lines
    // as one text.
    for (const QString &line : std::as_const(startLines))
        CheckStartAddress(line);

    // The arguments are the lines of the Start URLs box, with the Start button's rules. A
    // journal may hold them instead; whether it does is known once it is opened.
    const QString text = startLines.join(QLatin1String("\r\n"));
    const StartText start = CheckStartText(text);
    // With no start URLs the warning becomes an error only when no journal is named. Otherwise
    // Crawl() decides, once it knows whether the journal holds an unfinished crawl.
    if (start.empty()) {
        if (parsed.journalPath.isEmpty())
            throw UsageError(start.warning);
    } else {
        // The prefix is put in front of the joined text, ahead of the first address, and the
        // result is then split into lines again.
        parsed.inputs.startLines = SplitLines(start.prefix + text);
        // Added after all options have been read, so the start URLs come last in the message even
        // when they were typed first.
        parsed.crawlOptionsGiven.append(QStringLiteral("the start URLs"));
    }
    CheckOutputs(parsed);
    // The start lines are still empty here when a journal is to supply them; the stored ones are
    // filled in later by Crawl().
    StartSession(parsed.options, parsed.inputs.startLines);
    return parsed;
}

// Writes one list to its file, or to standard output for "-". A list whose file cannot be
// written goes to standard output instead, so a long crawl's results are never lost. False
// when the file failed.
bool WriteList(const QString &path, const QStringList &lines, const QString &what) {
    // This path returns true whatever happens while printing; the result speaks only of a list's
    // file.
    if (IsStandardStream(path)) {
        PrintLines(lines, what);
        return true;
    }
    try {
        WriteListFile(path, lines);
        return true;
    } catch (const Error &error) {
        // The notice goes out before the list, so the reader knows why it appears. The false
        // return still makes the run count as failed, even though the list was printed.
        PrintError(error.message() + QStringLiteral(". The list follows on standard output.\n"));
        PrintLines(lines, what);
        return false;
    }
}

// The order of the steps matters: the journal may replace options and inputs, so it is dealt with
// before the hosts and the collector are built from them. Updates parsed.inputs in place when a
// crawl is continued.
ExitStatus Crawl(CrawlArguments &parsed) {
    // Declared first and so destroyed last: the recorder, the journaling host and the collector
    // below are all given a reference to it.
    SharedRunState state;
    state.crawlOptions = parsed.options;
    std::optional<CrawlJournalFile> journalFile;
    std::unique_ptr<JournalStore> journalStore;
    if (!parsed.journalPath.isEmpty()) {
        try {
            journalFile.emplace(parsed.journalPath);
            // The check that Parse() put off. A journal with an unfinished crawl brings its own
            // start URLs; a new or finished one does not, and the message tells these two apart.
            if (!journalFile->unfinished() && parsed.inputs.startLines.isEmpty())
                throw UsageError(
                    journalFile->replacesFinished()
                        ? QStringLiteral("The journal \"%1\" holds a crawl that has ended: "
                                         "give start URLs for a new one.")
                              .arg(parsed.journalPath)
                        : QStringLiteral("Please enter Start URL!"));
            // Only the store is taken out. The journal file object stays in use, as unfinished()
            // is asked again for the recorder and the collector.
            journalStore = journalFile->takeStore();
        } catch (const UsageError &error) {
            // Parsing is over by now, so the error is printed here and given the same exit status
            // as a bad command line.
            PrintError(error.message() + QLatin1Char('\n'));
            return ExitStatus::BadCommandLine;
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
            // Silent when only options outside stored() were given, since none of those are
            // recorded in this list.
            if (!parsed.crawlOptionsGiven.isEmpty())
                PrintError(QStringLiteral("Ignored in favour of the journal's own: %1.\n")
                               .arg(parsed.crawlOptionsGiven.join(QLatin1String(", "))));
        } else if (journalFile->replacesFinished()) {
            PrintError(QStringLiteral("The journal \"%1\" holds a crawl that has ended; a new "
                                      "crawl replaces it.\n")
                           .arg(parsed.journalPath));
        }
    }

    // Built after a possible restore, so it sees the final options, and it lives until this
    // function returns, the download included.
    const CookieJarAtEnd cookieJar(state.crawlOptions);
    ProgressLine progress(parsed.quiet);
    ConsoleCrawlHost consoleHost(parsed.inputs, progress, parsed.quiet);
    // Given the same flag that the crawl's state carries, and set up before the collector starts,
    // so an interrupt early in the crawl is not missed.
    StopOnInterrupt(state.stopRequested);

    // The journal is written by a thread of its own; the crawl thread only hands it what
    // changed. Should it fail, the crawl goes on without it.
    std::optional<CrawlRecorder> recorder;
    std::optional<JournalingCrawlHost> journalingHost;
    bool journalFailed = false;
    if (journalFile) {
        // The store changes hands here. The last argument tells the recorder whether it carries on
        // an unfinished crawl or begins a new one.
        recorder.emplace(std::move(journalStore), state, journalFile->unfinished().has_value());
        recorder->setOnFailure([&](const QString &message) {
            // Remembered for the exit status: the crawl finishes normally, but the run still ends
            // as failed.
            journalFailed = true;
            PrintError(message + QStringLiteral(" The crawl goes on without its journal.\n"));
        });
        // Wraps the console host rather than replacing it, so both must outlive the collector that
        // calls them.
        journalingHost.emplace(consoleHost, state, *recorder);
    }
    // The two hosts are different types, so one side is cast to the shared base to give the
    // conditional expression a single type. Without a journal the collector talks to the console
    // host directly.
    CrawlHost &host = journalingHost ? static_cast<CrawlHost &>(*journalingHost) : consoleHost;

    // The distinct decisions and every offer's, each to its own file or standard output.
    std::optional<ListFileWriter> decisionFiles[2];
    // Index 0 is the list of distinct decisions and index 1 the one with a line per offer. The
    // loop counter doubles as the flag that tells setDecisionOutput() which of them is meant.
    const QString decisionPaths[2] = {parsed.decisionsPath, parsed.allDecisionsPath};
    for (int everyOffer = 0; everyOffer < 2; ++everyOffer) {
        // Refers to the array element, not to a loop variable, so the output callback that
        // captures it stays valid after the loop has ended.
        std::optional<ListFileWriter> &file = decisionFiles[everyOffer];
        if (IsStandardStream(decisionPaths[everyOffer])) {
            consoleHost.setDecisionOutput(
                [](const QString &lines) { PrintText(lines, QStringLiteral("the decisions")); },
                everyOffer);
        } else if (!decisionPaths[everyOffer].isEmpty()) {
            try {
                // Opened before the collector starts, so a failure ends the command without a
                // crawl and not after one.
                file.emplace(decisionPaths[everyOffer]);
            } catch (const Error &error) {
                PrintError(error.message() + QLatin1Char('\n'));
                return ExitStatus::BadCommandLine;
            }
            consoleHost.setDecisionOutput(
                [&file](const QString &lines) { file->write(lines.toUtf8()); }, everyOffer);
        }
    }

    TCollector collector(state, host);
    // Either decision list is enough to turn recording on; with neither asked for it stays off.
    collector.setRecordDecisions(!parsed.decisionsPath.isEmpty() ||
                                 !parsed.allDecisionsPath.isEmpty());
    collector.setContinuing(journalFile && journalFile->unfinished().has_value());
    collector.start();
    // Everything below reads the run state, so the crawl has to be over first.
    collector.wait();
    if (recorder)
        recorder->flush(); // how the crawl ended is on disk before anything else is done
    // Has to come before the commits below, since the host's decision output writes into those
    // same files.
    consoleHost.writeDecisions();

    ExitStatus exitCode = ExitStatus::Done;
    if (!collector.failureMessage().isEmpty()) {
        PrintError(collector.failureMessage() + QLatin1Char('\n'));
        exitCode = ExitStatus::RunFailed;
    }
    // Each list is written even when another failed.
    bool written = true;
    // An empty slot means that the list was not asked for or went to standard output, so there is
    // nothing to commit.
    for (std::optional<ListFileWriter> &decisions : decisionFiles) {
        if (!decisions)
            continue;
        try {
            decisions->commit();
        } catch (const Error &error) {
            PrintError(error.message() + QLatin1Char('\n'));
            // Only noted, so that the other decision file and both lists still get their turn.
            written = false;
        }
        decisions.reset(); // a new file that failed goes now, not after the download
    }
    // The call stands to the left of the && on purpose: with "written" first, an earlier failure
    // would cut the expression short and this list would never be written. The File List below
    // relies on the same order.
    if (!parsed.urlListPath.isEmpty())
        written = WriteList(parsed.urlListPath, state.urlList.entries(),
                            QStringLiteral("the URL List")) &&
                  written;
    written =
        WriteList(parsed.fileListPath, state.fileList.urls(), QStringLiteral("the File List")) &&
        written;
    // One failure is enough. A crawl that went well but could not write its URL List ends as a
    // failed run, and the download below may still follow.
    if (!written || journalFailed)
        exitCode = ExitStatus::RunFailed;

    // The file limit stops the crawl too, and then the download goes ahead like Download would;
    // after Ctrl-C the user wants out.
    if (InterruptReceived()) {
        PrintError(QStringLiteral("Stopped.\n"));
        // Returned ahead of the codes gathered so far, so an interrupted run reports the interrupt
        // even when a list could not be written. The lists are already out by this point.
        return InterruptedExitStatus();
    }
    // Counted over the whole crawl, the part before a pause included.
    if (exitCode == ExitStatus::Done && state.run.pagesLoaded == 0) {
        PrintError(QStringLiteral("No page could be loaded.\n"));
        return ExitStatus::NothingLoaded;
    }
    // Counts start addresses, not pages: one failure among three gives "1 of 3". A negative number
    // of entries is shown as 0.
    if (state.run.startPagesFailed > 0) {
        PrintError(QStringLiteral("Start addresses not loaded in full: %1 of %2.\n")
                       .arg(state.run.startPagesFailed)
                       .arg(qMax(state.run.startEntries, qsizetype(0))));
        // A failed run already says more, so the milder status replaces only a clean one.
        if (exitCode == ExitStatus::Done)
            exitCode = ExitStatus::SomeFailed;
    }
    // A list that could not be written does not hold the download back, but a crawl that ended
    // through an error does.
    if (parsed.download && collector.failureMessage().isEmpty()) {
        // The download works on the same state, and a crawl that was stopped early may have left
        // this flag set, which would stop the download as well.
        state.stopRequested.clear();
        // The two results are merged below. A crawl with a failed start address keeps SomeFailed
        // when the download is done, but takes on RunFailed when the download fails as a run. A
        // crawl already at RunFailed keeps that when only some downloads failed.
        const ExitStatus downloadCode = RunConsoleDownload(state, parsed.downloadSettings);
        // A failed run or an interrupt says more than failed requests do.
        if (exitCode == ExitStatus::Done ||
            (downloadCode != ExitStatus::Done && downloadCode != ExitStatus::SomeFailed))
            exitCode = downloadCode;
    }
    return exitCode;
}

} // namespace

// Describes the command for the help text. It passes on Table() itself, so the help lists the very
// rows that Parse() reads. The exit status texts are written by hand and have to be kept in step
// with what Crawl() returns.
CommandInfo CrawlCommandInfo() {
    return {
        QStringLiteral("crawl"),
        QStringLiteral("crawl sites and list the files found"),
        QStringLiteral("Usage: pellucor-cli crawl [options] START_URL...\n"
                       "Crawls the sites of the start URLs breadth-first and lists the files "
                       "found.\n"),
        DetachedTable(&Table),
        {
            {ExitStatus::Done, QStringLiteral("done")},
            {ExitStatus::RunFailed,
             QStringLiteral("the run ended through an error (an invalid ignore mask), or a "
                            "list, standard output or the --journal could not be written (the "
                            "other lists are still written)")},
            {ExitStatus::BadCommandLine,
             QStringLiteral("a bad command line: an unknown option, another scheme than http or "
                            "https, a --download folder or list file that cannot be made or "
                            "written, a --journal that cannot serve, two lists on standard "
                            "output")},
            {ExitStatus::SomeFailed,
             QStringLiteral("a start address was not loaded in full (a page cut off part-way is "
                            "still scanned as far as it got), or with --download some downloads "
                            "failed")},
            {ExitStatus::NothingLoaded,
             QStringLiteral("no page yielded any text (the lists are still written)")},
            {ExitStatus::Interrupted,
             QStringLiteral("interrupted with Ctrl-C, after writing what was gathered (an "
                            "interrupted crawl --download does not start the download)")},
            {ExitStatus::Terminated, QStringLiteral("as 130, for SIGTERM")},
        },
    };
}

ExitStatus RunCrawlCommand(const QStringList &arguments) {
    // Shared by the two steps below: the parsing step fills it and the run step uses it, so it has
    // to live outside both. Parse() has dropped its option table by the time the result is
    // assigned here, so no setter still points at the old object.
    CrawlArguments parsed;
    return RunCommandLine(
        arguments, [] { return HelpText(CrawlCommandInfo()); }, [&] { parsed = Parse(arguments); },
        [&] { return Crawl(parsed); });
}

} // namespace pellucor::cli
