#include "cli/version_command.h"

#include "cli/output.h"
#include "core/app/app_identity.h"
#include "core/error.h"

namespace pellucor::cli {

int RunVersionCommand(const QString &programFilePath) {
    try {
        InitAppIdentity(programFilePath);
    } catch (const Error &error) {
        PrintError(error.message() + QLatin1Char('\n'));
        return 1;
    }
    PrintText(AppCaption() + QLatin1Char(' ') + AppVersion() + QLatin1Char('\n'),
              QStringLiteral("the version"));
    return 0;
}

} // namespace pellucor::cli
