#include "cli/output.h"

#include <cstdio>

namespace pellucor::cli {
namespace {

void Write(std::FILE *stream, const QString &text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

} // namespace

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
