#pragma once

#include <QString>
#include <QStringList>

namespace pellucor {

// Splits text into lines: a CR, an LF or a CR LF pair ends a line, a NUL character ends the
// text, and text after the last line break forms a last line only when it is not empty.
QStringList SplitLines(const QString &text);

// Joins lines, putting CR LF after every line, the last one included.
QString JoinLines(const QStringList &lines);

// SplitLines then JoinLines: every line break becomes CR LF and the text ends with one
// (unless it is empty).
QString NormalizeLineBreaks(const QString &text);
// The same, changing text itself: no second copy of a large text is made.
void NormalizeLineBreaksInPlace(QString &text);

// Every occurrence of from replaced by to, in time linear in the text whatever their lengths.
QString ReplaceEach(const QString &text, QStringView from, QStringView to);

// Every LF (how a text box ends its lines) followed by CR LF instead: LF becomes CR LF.
QString CrLfLineBreaks(const QString &text);

// Replaces every CR LF with the six characters "#13#10", and back. Multi-line values travel
// through settings and one-line fields this way.
QString EncodeLineBreaks(const QString &text);
QString DecodeLineBreaks(const QString &text);

} // namespace pellucor
