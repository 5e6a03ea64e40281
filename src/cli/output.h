#pragma once

#include <QString>
#include <QStringList>

namespace pellucor::cli {

void PrintText(const QString &text);       // to standard output, as UTF-8
void PrintLines(const QStringList &lines); // one per line, to standard output
void PrintError(const QString &text);      // to standard error

} // namespace pellucor::cli
