#pragma once

#include <QString>
#include <QStringList>

namespace pellucor::cli {

// On a terminal, control characters (which pages may hide in their addresses) are shown as
// "?" so they cannot drive the terminal; into a pipe or a file the text goes unchanged.
QString ForTerminal(const QString &text);

// To standard output, as UTF-8. Every write is checked: the first that fails is said at once
// on standard error, naming what (the File List, say) could not be written and why, and
// nothing more goes to standard output after it, so what did arrive has no hole.
void PrintText(const QString &text, const QString &what = {});
void PrintLines(const QStringList &lines, const QString &what = {}); // one per line
void PrintError(const QString &text);                                // to standard error

// Flushes and closes standard output at the end of the run. False when that failed, or any
// write before it did (said on standard error as it happened).
bool CloseStandardOutput();

} // namespace pellucor::cli
