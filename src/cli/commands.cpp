/*
 * Picks the command named by the first argument and hands it the remaining ones. The table in
 * Commands() feeds both the usage text and the dispatch, so a command added there is listed and
 * can be run without further changes.
 */
#include "cli/commands.h"

#include "cli/crawl_command.h"
#include "cli/download_command.h"
#include "cli/grab_command.h"
#include "cli/output.h"
#include "cli/probe_command.h"
#include "cli/version_command.h"

namespace pellucor::cli {

const std::vector<Command> &Commands() {
    static const std::vector<Command> commands = {
        {&CrawlCommandInfo, &RunCrawlCommand},     {&DownloadCommandInfo, &RunDownloadCommand},
        {&GrabCommandInfo, &RunGrabCommand},       {&ProbeCommandInfo, &RunProbeCommand},
        {&VersionCommandInfo, &RunVersionCommand},
    };
    return commands;
}

QString ProgramUsage() {
    QString lines;
    for (const Command &command : Commands()) {
        const CommandInfo info = command.info();
        // Names are padded to 9 columns so the summaries line up; a longer name is kept whole and
        // pushes its summary right.
        lines += QStringLiteral("  ") + info.name.leftJustified(9) + QStringLiteral("  ") +
                 info.summary + QLatin1Char('\n');
    }
    return QStringLiteral("Usage: pellucor-cli COMMAND [options]\n"
                          "Finds the files a website publishes and downloads them.\n"
                          "\n"
                          "Commands:\n") +
           lines +
           QStringLiteral("\n"
                          "Run \"pellucor-cli COMMAND --help\" for the options of a command.\n");
}

ExitStatus RunPellucorCli(QStringList arguments) {
    // Just the first argument is looked at, so "crawl --help" goes on to the crawl command. With
    // no arguments the same usage is printed, but the status is that of a bad command line.
    if (arguments.isEmpty() || WantsHelp(arguments.mid(0, 1))) {
        PrintText(ProgramUsage());
        return arguments.isEmpty() ? ExitStatus::BadCommandLine : ExitStatus::Done;
    }
    const QString name = arguments.takeFirst();
    for (const Command &command : Commands()) {
        if (command.info().name == name)
            return command.run(arguments);
    }
    PrintError(QStringLiteral("Unknown command '%1'.\n\n").arg(name) + ProgramUsage());
    return ExitStatus::BadCommandLine;
}

} // namespace pellucor::cli
