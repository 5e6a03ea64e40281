#pragma once

#include <QByteArray>
#include <QString>

namespace pellucor {

// The Start URLs box is saved as a Rich Text Format document. Qt reads and writes no RTF, and
// the box only ever holds plain text, so this is a small writer of plain text (\par between
// paragraphs, \uN for what is not ASCII) and a reader that keeps the text of any document,
// skipping font and colour tables, pictures and the other destinations.

// Every line of text (CR LF, CR or LF between lines) becomes a paragraph.
QByteArray WriteRtfDocument(const QString &text);

// True when bytes hold an RTF document ("{\rtf" at the start).
bool IsRtfDocument(const QByteArray &bytes);

// The text of an RTF document, paragraphs joined by CR LF; the document's final paragraph
// mark ends the text and adds no empty line of its own.
QString ReadRtfDocument(const QByteArray &bytes);

} // namespace pellucor
