/*
 * Holds what the commands share: the layout of their help and the order in which a run starts.
 * HelpText joins the synopsis, the options and the wrapped exit statuses, and RunCommandLine goes
 * from the help request to reading the arguments to the run itself, stopping at the first that
 * settles the outcome.
 */
#include "cli/command.h"

#include "cli/output.h"
#include "cli/usage_error.h"

namespace pellucor::cli {
namespace {

// The width the help's running text keeps to, as in a terminal of 90 columns.
constexpr qsizetype kHelpWidth = 90;

QString Wrapped(const QString &text) {
    QString wrapped;
    qsizetype lineLength = 0;
    for (const QString &word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // The 1 is the space before the word: after 80 characters a word of 9 still fits at
        // exactly 90, one of 10 starts a new line. The test for a non-empty line lets an overlong
        // word stand alone without a blank line before it.
        if (lineLength > 0 && lineLength + 1 + word.size() > kHelpWidth) {
            wrapped += QLatin1Char('\n');
            lineLength = 0;
        } else if (lineLength > 0) {
            wrapped += QLatin1Char(' ');
            ++lineLength;
        }
        wrapped += word;
        lineLength += word.size();
    }
    return wrapped + QLatin1Char('\n');
}

} // namespace

QString ExitStatusHelp(const QList<ExitMeaning> &exits) {
    QStringList parts;
    for (const ExitMeaning &exit : exits)
        parts.append(QString::number(ExitCode(exit.status)) + QLatin1Char(' ') + exit.meaning);
    return Wrapped(QStringLiteral("Exit status: ") + parts.join(QLatin1String("; ")) +
                   QLatin1Char('.'));
}

QString HelpText(const CommandInfo &info) {
    return info.synopsis + QLatin1Char('\n') + OptionsHelp(info.options) + QLatin1Char('\n') +
           ExitStatusHelp(info.exits);
}

ExitStatus RunCommandLine(const QStringList &arguments, const std::function<QString()> &help,
                          const std::function<void()> &readArguments,
                          const std::function<ExitStatus()> &run) {
    if (WantsHelp(arguments)) {
        PrintText(help());
        return ExitStatus::Done;
    }
    try {
        readArguments();
    } catch (const UsageError &error) {
        PrintError(error.message() + QLatin1Char('\n'));
        PrintError(help());
        return ExitStatus::BadCommandLine;
    }
    // This stays outside the try, so a UsageError raised by the run itself goes on to the caller.
    return run();
}

} // namespace pellucor::cli
