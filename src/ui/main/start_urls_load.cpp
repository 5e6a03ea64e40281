#include "ui/main/start_urls_load.h"

#include <QScopeGuard>
#include <QTextCursor>
#include <QTextDocument>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace pellucor {
namespace {

// Appends text to out as the box holds it, written in place: a million lines pass here.
void AppendPlainTextOfBox(QString &out, QStringView text) {
    const qsizetype start = out.size();
    out.resize(start + text.size());
    QChar *write = out.data() + start;
    for (qsizetype at = 0; at < text.size(); ++at) {
        char16_t c = text.at(at).unicode();
        switch (c) {
        case u'\r':
            if (at + 1 < text.size() && text.at(at + 1) == u'\n')
                ++at;
            c = u'\n';
            break;
        case QChar::ParagraphSeparator:
        case QChar::LineSeparator:
        case 0xFDD0: // the marks that begin and end a frame, each a line break of a plain text
        case 0xFDD1:
            c = u'\n';
            break;
        case QChar::Nbsp:
            c = u' ';
            break;
        default:
            break;
        }
        *write++ = QChar(c);
    }
    out.truncate(write - out.constData());
}

// The pieces the second thread has decoded, in order, for the main thread to take.
struct DecodedPieces {
    std::mutex lock;
    std::condition_variable ready;
    std::vector<QString> texts;
    qsizetype count = 0;        // pieces decoded so far
    std::exception_ptr failure; // what decode raised; no piece comes after it

    // Waits for piece `index` and takes it; raises what decode raised before it.
    QString take(qsizetype index) {
        std::unique_lock<std::mutex> guard(lock);
        ready.wait(guard, [&] { return count > index || failure; });
        if (count <= index)
            std::rethrow_exception(failure);
        return std::move(texts[size_t(index)]);
    }
};

} // namespace

QString PlainTextOfBox(QStringView text) {
    QString result;
    AppendPlainTextOfBox(result, text);
    return result;
}

QList<QByteArrayView> PiecesAtLineBreaks(QByteArrayView bytes, qsizetype pieceSize) {
    QList<QByteArrayView> pieces;
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = std::min(start + std::max<qsizetype>(pieceSize, 1), bytes.size());
        while (end < bytes.size()) {
            const char last = bytes.at(end - 1);
            if (last == '\n' || (last == '\r' && bytes.at(end) != '\n'))
                break;
            ++end;
        }
        pieces.append(bytes.sliced(start, end - start));
        start = end;
    }
    return pieces;
}

std::exception_ptr LoadIntoDocument(QTextDocument &document, const QList<QByteArrayView> &pieces,
                                    const std::function<QString(QByteArrayView)> &decode,
                                    const std::function<void(const QString &)> &store) {
    DecodedPieces decoded;
    decoded.texts.resize(size_t(pieces.size()));
    std::exception_ptr storeFailure;
    std::jthread decoder([&] {
        QString boxText;
        try {
            if (store) {
                qsizetype bytes = 0;
                for (const QByteArrayView piece : pieces)
                    bytes += piece.size();
                boxText.reserve(bytes); // neither UTF-8 nor Windows-1252 gives more characters
            }
            for (qsizetype index = 0; index < pieces.size(); ++index) {
                QString text = decode(pieces.at(index));
                if (store)
                    AppendPlainTextOfBox(boxText, text);
                {
                    const std::lock_guard<std::mutex> guard(decoded.lock);
                    decoded.texts[size_t(index)] = std::move(text);
                    decoded.count = index + 1;
                }
                decoded.ready.notify_one();
            }
        } catch (...) {
            {
                const std::lock_guard<std::mutex> guard(decoded.lock);
                decoded.failure = std::current_exception();
            }
            decoded.ready.notify_one();
            return;
        }
        if (!store)
            return;
        try {
            store(boxText);
        } catch (...) {
            storeFailure = std::current_exception();
        }
    });

    // The first piece before any change: a file that cannot be read leaves the box as it was.
    QString first = pieces.isEmpty() ? QString() : decoded.take(0);
    // As QTextDocument::setPlainText does it, but piece by piece: the old text's undo steps go,
    // and the new text is one change.
    const bool undo = document.isUndoRedoEnabled();
    document.setUndoRedoEnabled(false);
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    {
        const auto end = qScopeGuard([&] {
            cursor.endEditBlock();
            document.setUndoRedoEnabled(undo);
        });
        document.clear();
        cursor.insertText(first);
        first = QString();
        for (qsizetype index = 1; index < pieces.size(); ++index)
            cursor.insertText(decoded.take(index));
    }
    decoder.join();
    return storeFailure;
}

} // namespace pellucor
