#include "cli/commands.h"
#include "cli/exit_status.h"
#include "cli/output.h"
#include "core/net/network_library.h"

#include <QCoreApplication>

int main(int argc, char *argv[]) {
    using pellucor::cli::ExitStatus;
    QCoreApplication app(argc, argv);
    pellucor::NetworkLibrary network; // before any thread starts
    const ExitStatus status = pellucor::cli::RunPellucorCli(QCoreApplication::arguments().mid(1));
    // Output that did not arrive turns a run that would have passed into a failed one.
    const bool outputWritten = pellucor::cli::CloseStandardOutput();
    if (!outputWritten && (status == ExitStatus::Done || status == ExitStatus::SomeFailed ||
                           status == ExitStatus::NothingLoaded))
        return pellucor::cli::ExitCode(ExitStatus::RunFailed);
    return pellucor::cli::ExitCode(status);
}
