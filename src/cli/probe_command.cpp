/*
 * Implements the probe command: it reads a list of URLs, asks about each distinct one and prints a
 * line per answer and a total. RunProbeCommand hands parsing and probing to RunCommandLine as
 * callbacks that share one ProbeArguments, so Parse has to fill it before Probe reads it. The exit
 * status tells an interrupted run from one where some files failed and one where none did.
 */
#include "cli/probe_command.h"

#include "cli/argument_reader.h"
#include "cli/command.h"
#include "cli/download_command.h"
#include "cli/interrupt.h"
#include "cli/output.h"
#include "cli/usage_error.h"
#include "core/net/request_options.h"
#include "core/options/defaults.h"
#include "core/probe/file_probe.h"
#include "core/text/format_count.h"

#include <QSet>

namespace pellucor::cli {

namespace {

struct ProbeArguments {
    CrawlOptions options;
    QStringList operands;
    QStringList urls;

    // The agent starts as the first preset, so a command line that does not set one still has it.
    ProbeArguments() { options.Agent = defaults::AgentPresets().constFirst(); }
};

// The option groups are built around parsed.options, the same record Probe later takes its
// settings from. The order here is connections, transfer, session, help.
OptionTable Table(ProbeArguments &parsed) {
    OptionTable table = {ConnectionsOption(QStringLiteral("files asked at once"), parsed.options)};
    const OptionTable transfer = TransferOptionTable(parsed.options);
    table.insert(table.end(), transfer.begin(), transfer.end());
    const OptionTable session = SessionOptionTable(parsed.options);
    table.insert(table.end(), session.begin(), session.end());
    table.push_back(HelpOption());
    return table;
}

void Parse(const QStringList &arguments, ProbeArguments &parsed) {
    // The operands are complete only when ReadArguments returns, so the list is looked up after
    // it. The session starts last, once both the options and the list have been read.
    ReadArguments(Table(parsed), arguments,
                  [&parsed](const QString &operand) { parsed.operands.append(operand); });
    parsed.urls = ReadUrlList(OneListPath(parsed.operands));
    StartSession(parsed.options);
}

ExitStatus Probe(const ProbeArguments &parsed) {
    const CrawlOptions &options = parsed.options;
    const QStringList &urls = parsed.urls;
    // Each file once, as in the File List.
    QStringList unique;
    // The set only answers whether a URL was seen; the list keeps the order of first appearance.
    // A, B, A becomes A, B, and the totals count two files.
    QSet<QString> seen;
    for (const QString &url : std::as_const(urls)) {
        if (!seen.contains(url)) {
            seen.insert(url);
            unique.append(url);
        }
    }

    const CookieJarAtEnd cookieJar(options);
    // Starts from the user's request options, then sets the timeouts, agent and speed limits from
    // the same CrawlOptions.
    HttpOptions http = UserRequestOptions(options);
    http.connectTimeoutMs = options.ConnectionTimeout;
    http.readTimeoutMs = options.ResponseTimeout;
    http.userAgent = options.Agent;
    http.minSpeedBytes = options.MinimumSpeed;
    http.minSpeedSeconds = options.MinimumSpeedSeconds;
    StopRequested stop;
    StopOnInterrupt(stop);

    qint64 total = 0;
    qsizetype sized = 0;
    qsizetype failed = 0;
    ProbeFiles(
        unique, http, options.Connections, stop, [&](qsizetype index, const FileFacts &facts) {
            QString type = facts.type;
            // An error outranks a size: such a file counts as failed and adds nothing to the
            // total, though a size that came with it is still printed.
            if (!facts.error.isEmpty()) {
                type = QStringLiteral("error: ") + facts.error;
                ++failed;
            } else if (facts.size >= 0) {
                total += facts.size;
                ++sized;
            }
            // index is a position in unique, the list given to ProbeFiles, and not in parsed.urls,
            // where duplicates would shift it.
            PrintLines(
                {QStringLiteral("%1\t%2\t%3")
                     .arg(facts.size >= 0 ? QString::number(facts.size) : QStringLiteral("?"), type,
                          unique.at(index))},
                QStringLiteral("the answers"));
        });
    // Tested before the total, which would otherwise count the files not yet reported as being of
    // unknown size.
    if (InterruptReceived()) {
        PrintError(QStringLiteral("Stopped.\n"));
        return InterruptedExitStatus();
    }
    // The unknown sizes are what is left over: of 10 files with 7 sized and 1 failed, 2 are of
    // unknown size.
    PrintLines({QStringLiteral("Total: %1 bytes (%2) in %3 of %4 files; %5 of unknown size, %6 "
                               "could not be asked")
                    .arg(QString::number(total), HumanSize(total), QString::number(sized),
                         QString::number(unique.size()),
                         QString::number(unique.size() - sized - failed), QString::number(failed))},
               QStringLiteral("the answers"));
    // An unknown size is still an answer, so only files with an error change the status.
    return failed > 0 ? ExitStatus::SomeFailed : ExitStatus::Done;
}

} // namespace

// DetachedTable is given the function Table and not a finished table, because building one needs a
// ProbeArguments and there is none when only the help is wanted.
CommandInfo ProbeCommandInfo() {
    return {
        QStringLiteral("probe"),
        QStringLiteral("ask the size and type of the files of a list"),
        QStringLiteral(
            "Usage: pellucor-cli probe [options] [LIST_FILE|-]\n"
            "Asks the server about every file of a list (HEAD, or a GET cut off after the "
            "headers\n"
            "where HEAD is refused) and prints one line per file, in list order:\n"
            "SIZE<TAB>TYPE<TAB>URL, with \"?\" for a size the server does not say and \"error: "
            "...\"\n"
            "as the type of a file that could not be asked; then the total.\n"),
        DetachedTable(&Table),
        {
            {ExitStatus::Done, QStringLiteral("every file answered")},
            {ExitStatus::RunFailed, QStringLiteral("the answers could not be written")},
            {ExitStatus::BadCommandLine, QStringLiteral("a bad command line, an unreadable list")},
            {ExitStatus::SomeFailed, QStringLiteral("some files could not be asked")},
            {ExitStatus::Interrupted, QStringLiteral("interrupted with Ctrl-C")},
            {ExitStatus::Terminated, QStringLiteral("as 130, for SIGTERM")},
        },
    };
}

ExitStatus RunProbeCommand(const QStringList &arguments) {
    ProbeArguments parsed;
    return RunCommandLine(
        arguments, [] { return HelpText(ProbeCommandInfo()); }, [&] { Parse(arguments, parsed); },
        [&] { return Probe(parsed); });
}

} // namespace pellucor::cli
