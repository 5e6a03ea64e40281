/*
 * Implements --version: it loads the program file's identity, then prints caption and version on
 * one line. The argument step only checks the command line, as there is nothing to carry over to
 * the printing step.
 */
#include "cli/version_command.h"

#include "cli/output.h"
#include "cli/usage_error.h"
#include "core/app/app_identity.h"
#include "core/error.h"

#include <QCoreApplication>

namespace pellucor::cli {
namespace {

struct VersionArguments {}; // it takes none

// The record is unused; the parameter gives Table the form of one that fills in options.
OptionTable Table(VersionArguments &) {
    return {HelpOption()};
}

ExitStatus PrintVersion() {
    // This has to succeed before the caption and version are asked for, as both are empty until
    // then. An Error becomes a message and RunFailed here.
    try {
        InitAppIdentity(QCoreApplication::applicationFilePath());
    } catch (const Error &error) {
        PrintError(error.message() + QLatin1Char('\n'));
        return ExitStatus::RunFailed;
    }
    // A failed write does not change the status returned below; PrintText records it for
    // CloseStandardOutput.
    PrintText(AppCaption() + QLatin1Char(' ') + AppVersion() + QLatin1Char('\n'),
              QStringLiteral("the version"));
    return ExitStatus::Done;
}

} // namespace

CommandInfo VersionCommandInfo() {
    return {
        QStringLiteral("--version"),
        QStringLiteral("show the program name and version"),
        QStringLiteral("Usage: pellucor-cli --version [options]\n"
                       "Shows the program name and version, as the program file's version data "
                       "gives them.\n"),
        DetachedTable(&Table),
        {
            {ExitStatus::Done, QStringLiteral("done")},
            {ExitStatus::RunFailed,
             QStringLiteral("the version data could not be read or written")},
            {ExitStatus::BadCommandLine, QStringLiteral("a bad command line")},
        },
    };
}

ExitStatus RunVersionCommand(const QStringList &arguments) {
    return RunCommandLine(
        arguments, [] { return HelpText(VersionCommandInfo()); },
        [&arguments] {
            VersionArguments none;
            // ReadArguments is still needed without operands, to handle the options; the first
            // operand handed to this callback raises UsageError.
            ReadArguments(Table(none), arguments, [](const QString &operand) {
                throw UsageError(QStringLiteral("--version takes no operand: '%1'.").arg(operand));
            });
        },
        [] { return PrintVersion(); });
}

} // namespace pellucor::cli
