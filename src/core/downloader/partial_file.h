#pragma once

#include "core/downloader/partial_folder.h"
#include "core/net/http_client.h"

#include <QList>
#include <QString>

#include <atomic>
#include <memory>
#include <vector>

namespace pellucor {

// One file on its way into a download folder: its body is streamed into the folder's partial
// folder (so memory use does not grow with the file, and nothing shows under the file's name
// before the whole body is there), and commit() gives it its name. A transfer that is cut off
// leaves what it got for the next download of the same address into the same folder, as long as
// the server named the content (ETag or Last-Modified) and sent it as it is (no content coding);
// that download asks only for the rest, and appends it only when the server answers with the
// rest of the same content. Anything else is removed when the file is released.
//
// The sink side (begin, write) runs on the transfer's thread; everything else on its owner's,
// never at the same time as a transfer.
class PartialFile : public BodySink {
public:
    // target: the path the file is meant to have, for messages. runBytes, when given, counts
    // every byte received. durable: the file is flushed to disk before it gets its name, and
    // the name after it (see finish() and commit()).
    PartialFile(std::shared_ptr<PartialFolder> folder, QString url, QString target,
                std::atomic<qint64> *runBytes = nullptr, bool durable = false);
    ~PartialFile() override; // releases the file
    PartialFile(const PartialFile &) = delete;
    PartialFile &operator=(const PartialFile &) = delete;

    // Takes the address's slot in the partial folder (a name of its own when another download
    // holds it) with whatever an earlier transfer left there. False, with errorText(), when no
    // file can be made.
    bool open();
    // Bytes already there, of which only the rest is asked for; 0: the whole file.
    qint64 resumeFrom() const { return m_resumeFrom; }
    // The headers that ask for the rest (Range and If-Range), none for a whole file.
    QList<QByteArray> requestHeaders() const;
    // True when the data an earlier run left was there when opened and still is.
    bool keepsEarlierData() const { return m_earlierData && m_resumeFrom > 0; }
    // The server's answer could not continue what is here: ask again for the whole file.
    bool restartWanted() const { return m_restartWanted; }
    // Forgets what is here, so the next request asks for the whole file.
    bool startOver();

    bool begin(const ResponseHead &head) override;
    bool write(const char *data, qsizetype size) override;
    QString errorText() const override { return m_error; }

    // Completes the file after the transfer succeeded; a durable file is flushed to disk too.
    // False, with errorText(), when it could not be written.
    bool finish();
    // The bytes in the file.
    qint64 size() const;

    // Moves the completed file to name in the download folder, or to the first free
    // "name (k)" (a durable file's folder is flushed so the name lasts); returns its path.
    // Raises Error when it cannot.
    QString commit(const QString &name);
    // The transfer did not succeed: what arrived is kept when it can be resumed, else removed.
    void release();
    // Removes the file and its record now.
    void discard();

    // The file's progress, read from any thread: bytes there (a resumed part included) and the
    // whole length, -1 when not known.
    qint64 received() const { return m_received.load(std::memory_order_relaxed); }
    qint64 expected() const { return m_expected.load(std::memory_order_relaxed); }

private:
    bool openSlot();
    bool openExtra();
    bool continues(const ResponseHead &head) const;
    bool flush();
    bool writeOut(const char *data, qsizetype size);
    bool fail(const QString &what, int error);
    void close(bool remove);

    std::shared_ptr<PartialFolder> m_folder;
    QString m_url;
    QString m_target;
    std::atomic<qint64> *m_runBytes;
    bool m_durable;
    QString m_key;
    QString m_name;      // of the data file in the partial folder; empty once it is gone
    bool m_slot = false; // the name is the address's slot, with its record
    bool m_recordValid = false;
    PartialRecord m_record; // of the data here
    qint64 m_resumeFrom = 0;
    bool m_earlierData = false;
    bool m_restartWanted = false;
    QString m_error;
    std::vector<char> m_buffer; // chunks arrive small; the disk gets fewer, larger writes
    qint64 m_sinceWriteBack = 0;
    int m_fd = -1;
    std::atomic<qint64> m_received{0};
    std::atomic<qint64> m_expected{-1};
};

} // namespace pellucor
