#pragma once

#include "core/net/http_client.h"

#include <QString>

#include <vector>

namespace pellucor {

// Streams a download into a hidden temporary file in the target folder, so memory use does not
// grow with the file and nothing appears under the file's own name before the whole body has
// arrived. The temporary file is made at the first byte (or by finish() for an empty body) and
// removed again unless commit() gave it its name: after a failed write, a stopped transfer or a
// file that is too small, nothing of the download stays on disk. The file stays open and locked
// until then, so a later run in the same folder can tell a live download from a dead one's
// leftovers (RemoveStaleTemporaryFiles).
class DownloadSink : public BodySink {
public:
    // folder: where the file goes; target: the path it is meant to have, for messages.
    DownloadSink(QString folder, QString target);
    ~DownloadSink() override;
    DownloadSink(const DownloadSink &) = delete;
    DownloadSink &operator=(const DownloadSink &) = delete;

    bool write(const char *data, qsizetype size) override;
    QString errorText() const override { return m_error; }

    // Completes the file after the transfer succeeded and flushes it to disk. False, with
    // errorText(), when it could not be made or written.
    bool finish();

    // The completed file before it has its name (empty before the first byte).
    QString temporaryPath() const { return m_temporaryPath; }

    // Moves the completed file to name in the folder, or to the first free "name (k)", and
    // flushes the folder so the name lasts; returns its path. Raises Error when it cannot.
    QString commit(const QString &name);

    // Removes the file now instead of at destruction.
    void discard();

private:
    bool open();
    bool flush();
    bool writeOut(const char *data, qsizetype size);
    bool fail(const QString &what, int error);

    QString m_folder;
    QString m_target;
    QString m_temporaryPath;
    QString m_error;
    std::vector<char> m_buffer; // chunks arrive small; the disk gets fewer, larger writes
    int m_fd = -1;
};

} // namespace pellucor
