#include "ui/main/start_urls_load.h"

#include <QIODevice>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

namespace pellucor {
namespace {

// The pieces read by the second thread, in order, for the main thread to take.
struct ReadPieces {
    std::mutex lock;
    std::condition_variable ready;
    std::deque<QString> texts;  // read and not taken yet
    bool done = false;          // no piece comes after those in texts
    std::exception_ptr failure; // what read raised

    void put(QString text) {
        {
            const std::lock_guard<std::mutex> guard(lock);
            texts.push_back(std::move(text));
        }
        ready.notify_one();
    }
    void end(std::exception_ptr raised) {
        {
            const std::lock_guard<std::mutex> guard(lock);
            done = true;
            failure = std::move(raised);
        }
        ready.notify_one();
    }
    // Waits for the next piece and takes it; none once read is done. Raises what read raised
    // once the pieces before it are taken.
    std::optional<QString> take() {
        std::unique_lock<std::mutex> guard(lock);
        ready.wait(guard, [&] { return !texts.empty() || done; });
        if (!texts.empty()) {
            QString text = std::move(texts.front());
            texts.pop_front();
            return text;
        }
        if (failure)
            std::rethrow_exception(failure);
        return std::nullopt;
    }
};

} // namespace

LineBreakPieces::LineBreakPieces(QIODevice &device, qsizetype pieceSize)
    : m_device(device), m_pieceSize(std::max<qsizetype>(pieceSize, 1)) {}

QByteArrayView LineBreakPieces::next() {
    // What followed the last piece moves to the front: less than a line.
    m_buffer.remove(0, m_handedOut);
    m_handedOut = 0;
    auto readMore = [this] {
        const qsizetype old = m_buffer.size();
        m_buffer.resize(old + m_pieceSize);
        const qint64 got = m_device.read(m_buffer.data() + old, m_pieceSize);
        m_buffer.resize(old + std::max<qint64>(got, 0));
        m_atEnd = got <= 0;
    };
    qsizetype searched = 0; // no line break before this may end the piece
    for (;;) {
        if (!m_atEnd && m_buffer.size() < m_pieceSize) {
            readMore();
            continue;
        }
        if (m_atEnd) {
            m_handedOut = m_buffer.size();
            return m_buffer;
        }
        // The last line break, so that the piece holds whole lines. A CR at the very end may
        // be the first half of a CR LF: it is looked at again once more is read.
        for (qsizetype at = m_buffer.size() - 1; at >= searched; --at) {
            const char c = m_buffer.at(at);
            if (c == '\n' ||
                (c == '\r' && at + 1 < m_buffer.size() && m_buffer.at(at + 1) != '\n')) {
                m_handedOut = at + 1;
                return QByteArrayView(m_buffer).first(m_handedOut);
            }
        }
        searched = m_buffer.size() - 1;
        readMore(); // a line longer than a piece
    }
}

std::exception_ptr LoadIntoBox(LineTextEdit &box,
                               const std::function<void(const PieceSink &)> &read,
                               const std::function<void(const QString &)> &store) {
    ReadPieces pieces;
    std::exception_ptr storeFailure;
    std::jthread reader([&] {
        QString boxText;
        bool afterCr = false; // a CR LF cut between two pieces is still one line break
        try {
            read([&](QString text) {
                if (store) {
                    const bool skip = afterCr && text.startsWith(QLatin1Char('\n'));
                    AppendPlainTextOfBox(boxText, QStringView(text).sliced(skip ? 1 : 0));
                    afterCr = text.endsWith(QLatin1Char('\r'));
                }
                pieces.put(std::move(text));
            });
        } catch (...) {
            pieces.end(std::current_exception());
            return;
        }
        pieces.end(nullptr);
        if (!store)
            return;
        try {
            store(boxText);
        } catch (...) {
            storeFailure = std::current_exception();
        }
    });

    // The lines are cut while the file is still being read; the box changes only once the
    // whole file has been read, so a file that cannot be read leaves it as it was.
    BoxLineSplitter splitter;
    std::exception_ptr readFailure;
    try {
        for (std::optional<QString> piece = pieces.take(); piece; piece = pieces.take())
            splitter.add(*piece);
    } catch (...) {
        readFailure = std::current_exception();
    }
    if (!readFailure)
        box.setLines(splitter.finish());
    reader.join();
    if (readFailure)
        std::rethrow_exception(readFailure);
    return storeFailure;
}

} // namespace pellucor
