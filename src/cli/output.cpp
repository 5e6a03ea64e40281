#include "cli/output.h"

#include <cstdio>
#include <unistd.h>

namespace pellucor::cli {
namespace {

void Write(std::FILE *stream, const QString &text) {
    const QByteArray bytes = (isatty(fileno(stream)) == 1 ? ForTerminal(text) : text).toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

} // namespace

QString ForTerminal(const QString &text) {
    QString shown = text;
    for (QChar &c : shown) {
        const char16_t u = c.unicode();
        const bool control = (u < 0x20 && u != u'\n' && u != u'\t') || (u >= 0x7F && u <= 0x9F);
        if (control)
            c = QLatin1Char('?');
    }
    return shown;
}

void PrintText(const QString &text) {
    Write(stdout, text);
}

void PrintLines(const QStringList &lines) {
    QString text;
    for (const QString &line : lines)
        text += line + QLatin1Char('\n');
    Write(stdout, text);
}

void PrintError(const QString &text) {
    Write(stderr, text);
}

} // namespace pellucor::cli
