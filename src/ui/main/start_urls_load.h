#pragma once

#include "ui/main/line_text_edit.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <exception>
#include <functional>

class QIODevice;

namespace pellucor {

// Loading a file into the Start URLs box. A second thread reads and decodes the file and stores
// the new text in the settings, while the main thread cuts the text into the box's lines.

// Reads a file in pieces of whole lines: each piece is what a read of pieceSize bytes or more
// holds up to its last line break (a LF, or a CR not followed by a LF); the last piece ends
// where the file ends. No line break of UTF-8 or Windows-1252 text is cut, and no character of
// UTF-8 text: every piece decodes on its own to what it is within the whole. One buffer serves
// every piece.
class LineBreakPieces {
public:
    LineBreakPieces(QIODevice &device, qsizetype pieceSize);

    // The next piece, valid until the next call; empty once the file is read or a read failed.
    QByteArrayView next();

private:
    QIODevice &m_device;
    qsizetype m_pieceSize;
    QByteArray m_buffer;
    qsizetype m_handedOut = 0; // the start of m_buffer given out by the last call
    bool m_atEnd = false;
};

// Replaces the whole text of box, as one change that cannot be undone (one textChanged signal),
// with the pieces that read hands to its argument, in order. read runs on a second thread while
// the main thread cuts the pieces already read into lines. When read is done, that thread hands
// the text the box will hold (PlainTextOfBox) to store, unless store is empty. Returns what
// store raised, or null. What read raises is raised here, and leaves the box as it was.
using PieceSink = std::function<void(QString)>;
std::exception_ptr LoadIntoBox(LineTextEdit &box,
                               const std::function<void(const PieceSink &)> &read,
                               const std::function<void(const QString &)> &store);

} // namespace pellucor
