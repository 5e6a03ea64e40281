#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>

#include <exception>
#include <functional>

class QTextDocument;

namespace pellucor {

// Loading a file into the Start URLs box. A list of a million lines spends nearly all its time
// in the box's text document, which only the main thread may build; decoding the file and
// storing the new text in the settings are done meanwhile on a second thread.

// The text a plain text box holds once text is put into it: a CR LF, a lone CR or LF, a
// paragraph or line separator and the frame marks each become one LF, a no-break space a
// space. This is what the box's toPlainText() then gives.
QString PlainTextOfBox(QStringView text);

// The file cut into pieces of about pieceSize bytes, each ending just after a line break (a LF,
// or a CR not followed by a LF), the last one where the file ends. No line break of UTF-8 or
// Windows-1252 text is cut, and no character of UTF-8 text: every piece decodes on its own to
// what it is within the whole.
QList<QByteArrayView> PiecesAtLineBreaks(QByteArrayView bytes, qsizetype pieceSize);

// Replaces the whole text of document with the pieces, each decoded by decode, as one change
// that cannot be undone (one contentsChanged signal). Each piece is decoded on a second thread
// while the main thread puts the pieces before it into the document. Once every piece is
// decoded, that thread hands the text the document will hold (PlainTextOfBox) to store, unless
// store is empty. Returns what store raised, or null. What decode raises is raised here; when
// it comes from the first piece the document is left as it was.
std::exception_ptr LoadIntoDocument(QTextDocument &document, const QList<QByteArrayView> &pieces,
                                    const std::function<QString(QByteArrayView)> &decode,
                                    const std::function<void(const QString &)> &store);

} // namespace pellucor
