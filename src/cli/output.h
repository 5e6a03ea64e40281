#pragma once

#include <QString>
#include <QStringList>

namespace pellucor::cli {

// On a terminal, control characters (which pages may hide in their addresses) are shown as
// "?" so they cannot drive the terminal; into a pipe or a file the text goes unchanged.
QString ForTerminal(const QString &text);

void PrintText(const QString &text);       // to standard output, as UTF-8
void PrintLines(const QStringList &lines); // one per line, to standard output
void PrintError(const QString &text);      // to standard error

} // namespace pellucor::cli
