#include "core/net/network_library.h"
#include "cli/crawl_command.h"
#include "cli/download_command.h"
#include "cli/exit_status.h"
#include "cli/grab_command.h"
#include "cli/probe_command.h"
#include "cli/output.h"
#include "cli/version_command.h"

#include <QCoreApplication>

namespace {

QString Usage() {
    return QStringLiteral("Usage: pellucor-cli COMMAND [options]\n"
                          "Finds the files a website publishes and downloads them.\n"
                          "\n"
                          "Commands:\n"
                          "  crawl      crawl sites and list the files found\n"
                          "  download   download the files of a list of URLs\n"
                          "  grab       list the links of one page\n"
                          "  probe      ask the size and type of the files of a list\n"
                          "  --version  show the program name and version\n"
                          "\n"
                          "Run \"pellucor-cli COMMAND --help\" for the options of a command.\n");
}

int RunCommand(QStringList arguments) {
    if (arguments.isEmpty() || arguments.constFirst() == QLatin1String("--help") ||
        arguments.constFirst() == QLatin1String("-h")) {
        pellucor::cli::PrintText(Usage());
        return arguments.isEmpty() ? 2 : 0;
    }
    const QString command = arguments.takeFirst();
    if (command == QLatin1String("--version"))
        return pellucor::cli::RunVersionCommand(QCoreApplication::applicationFilePath());
    if (command == QLatin1String("crawl"))
        return pellucor::cli::RunCrawlCommand(arguments);
    if (command == QLatin1String("download"))
        return pellucor::cli::RunDownloadCommand(arguments);
    if (command == QLatin1String("grab"))
        return pellucor::cli::RunGrabCommand(arguments);
    if (command == QLatin1String("probe"))
        return pellucor::cli::RunProbeCommand(arguments);
    pellucor::cli::PrintError(QStringLiteral("Unknown command '%1'.\n\n").arg(command) + Usage());
    return 2;
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    pellucor::NetworkLibrary network; // before any thread starts
    const int code = RunCommand(QCoreApplication::arguments().mid(1));
    // Output that did not arrive turns a run that would have passed into a failed one.
    const bool outputWritten = pellucor::cli::CloseStandardOutput();
    if (!outputWritten && (code == 0 || code == pellucor::cli::kSomeFailedExitCode ||
                           code == pellucor::cli::kNothingLoadedExitCode))
        return pellucor::cli::kRunFailedExitCode;
    return code;
}
