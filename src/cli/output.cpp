/*
 * Sends text to the two standard streams as UTF-8 and keeps one flag that says whether standard
 * output has failed. PrintLines joins its lines and hands them to PrintText, which writes nothing
 * more once the flag is set. A failure sets the flag and is told on standard error;
 * CloseStandardOutput, called last, reports the flag to its caller.
 */
#include "cli/output.h"

#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace pellucor::cli {
namespace {

bool g_outputFailed = false;

bool Write(std::FILE *stream, const QString &text) {
    // Each stream is tested on its own: with standard output piped and standard error on a screen,
    // only the errors are filtered.
    const QByteArray bytes = (isatty(fileno(stream)) == 1 ? ForTerminal(text) : text).toUtf8();
    const bool written =
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream) == size_t(bytes.size());
    // The flush comes first in the expression so that it runs even after a short fwrite.
    return std::fflush(stream) == 0 && written;
}

void OutputFailed(const QString &what, int error) {
    g_outputFailed = true;
    const QString target = what.isEmpty() ? QStringLiteral("to standard output")
                                          : what + QStringLiteral(" to standard output");
    PrintError(QStringLiteral("Cannot write %1. %2\n").arg(target, qt_error_string(error)));
}

} // namespace

QString ForTerminal(const QString &text) {
    QString shown = text;
    for (QChar &c : shown) {
        const char16_t u = c.unicode();
        // Newline and tab lay out the text and stay; ESC (0x1B) and the one-character CSI (0x9B)
        // both become "?".
        const bool control = (u < 0x20 && u != u'\n' && u != u'\t') || (u >= 0x7F && u <= 0x9F);
        if (control)
            c = QLatin1Char('?');
    }
    return shown;
}

void PrintText(const QString &text, const QString &what) {
    if (g_outputFailed || text.isEmpty())
        return;
    // Cleared so that the message cannot quote an error left over from an earlier call.
    errno = 0;
    if (!Write(stdout, text))
        OutputFailed(what, errno);
}

void PrintLines(const QStringList &lines, const QString &what) {
    QString text;
    for (const QString &line : lines)
        text += line + QLatin1Char('\n');
    PrintText(text, what);
}

void PrintError(const QString &text) {
    Write(stderr, text); // nowhere left to say it failed
}

bool CloseStandardOutput() {
    errno = 0;
    if (!g_outputFailed && std::fflush(stdout) != 0)
        OutputFailed(QString(), errno);
    // A standard output the shell closed is no failure while nothing was written to it.
    if (std::fclose(stdout) != 0 && errno != EBADF && !g_outputFailed)
        OutputFailed(QString(), errno);
    return !g_outputFailed;
}

} // namespace pellucor::cli
