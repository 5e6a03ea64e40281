#pragma once

#include "core/downloader/partial_file.h"
#include "core/downloader/partial_folder.h"
#include "core/net/download_pool.h"

#include <QHash>
#include <QStringList>

#include <atomic>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace pellucor {

// One file's transfer in a download run, into its own partial file.
class FileFetch {
public:
    FileFetch(DownloadPool &pool, QString url, QString folder, bool zlib);
    ~FileFetch(); // cuts the transfer off first, so the file outlives it
    FileFetch(const FileFetch &) = delete;
    FileFetch &operator=(const FileFetch &) = delete;

    const QString &url() const { return m_url; }
    const QString &folder() const { return m_folder; }
    bool zlib() const { return m_zlib; }
    PartialFile &file() { return *m_file; }
    const HttpResult &result() const { return m_result; } // once waited for

private:
    friend class FetchQueue;
    DownloadPool &m_pool;
    QString m_url;
    QString m_folder; // the download folder it is fetched for
    bool m_zlib;
    std::unique_ptr<PartialFile> m_file;
    std::optional<DownloadPool::Id> m_id; // while the pool has its transfer
    HttpResult m_result;
};

// The transfers of one download run: the file whose turn it is, and later ones fetched ahead of
// their turn, each into a partial file of its own (never into memory), over at most
// `connections` transfers at once. Which files are wanted ahead is the caller's choice at each
// step (plan); the queue keeps the fetches that still match, drops the others, and starts the
// missing ones in order as transfers come free, also while the caller waits for a file. Files
// that arrived early wait on disk for their turn. Runs on the download thread.
class FetchQueue {
public:
    // request: time-outs, agent and stop hook for every transfer; nameOf: the local name of an
    // address, for messages; runStart: partial files older than this are no transfer of this
    // run's; durable: each file is on disk before it gets its name (PartialFile).
    FetchQueue(int connections, HttpOptions request, std::function<QString(const QString &)> nameOf,
               const timespec &runStart, bool durable = false);
    // Ends the run: see finishRun().
    ~FetchQueue();
    FetchQueue(const FetchQueue &) = delete;
    FetchQueue &operator=(const FetchQueue &) = delete;

    int connections() const { return m_pool.connections(); }
    // How many files a step may want fetched ahead, its own included: more than the
    // transfers, so that a file that arrived before its turn does not keep a transfer idle.
    int lookAhead() const { return 4 * connections(); }
    qint64 bytesReceived() const { return m_bytes.load(std::memory_order_relaxed); }

    // Makes the files fetched ahead exactly urls (File List order, duplicates meaning as many
    // fetches), each for folder with zlib: fetches no longer wanted are dropped.
    void plan(const QStringList &urls, const QString &folder, bool zlib);
    // The fetch of url for folder with zlib: the one fetched ahead when there is one, else one
    // started now. Fetches of url for another folder or coding are dropped.
    std::unique_ptr<FileFetch> take(const QString &url, const QString &folder, bool zlib);
    // Waits for fetch to end, starting wanted fetches as transfers come free and calling tick
    // every 100 ms or so meanwhile.
    void wait(FileFetch &fetch, const std::function<void()> &tick);
    // Fetches the whole file again, from its first byte.
    void restart(FileFetch &fetch);
    // Asks again for what is not here yet, as the first time (a sign-in given since).
    void again(FileFetch &fetch);
    // Drops every fetch ahead. Data an earlier run left is kept unless evenEarlierData.
    void dropAhead(bool evenEarlierData = false);
    // Drops every fetch ahead and removes the partial folders the run leaves empty.
    void finishRun();
    // Header lines sent with every later fetch of url (its Referer).
    void setExtraHeaders(const QString &url, const QList<QByteArray> &lines);

private:
    struct Wanted {
        QString url;
        QString folder;
        bool zlib = false;
    };
    std::unique_ptr<FileFetch> start(const QString &url, const QString &folder, bool zlib);
    // Starts wanted fetches while fewer than `connections` transfers run; current, when given,
    // is the file whose turn it is.
    void topUp(const FileFetch *current = nullptr);
    void launch(FileFetch &fetch);
    void drop(FileFetch &fetch, bool keepEarlierData);
    std::shared_ptr<PartialFolder> partialFolder(const QString &downloadFolder);

    DownloadPool m_pool;
    HttpOptions m_request;
    std::function<QString(const QString &)> m_nameOf;
    timespec m_runStart;
    bool m_durable;
    std::atomic<qint64> m_bytes{0};
    QHash<QString, std::shared_ptr<PartialFolder>> m_folders;
    QHash<QString, QList<QByteArray>> m_extraHeaders;
    std::vector<std::unique_ptr<FileFetch>> m_ahead; // started, in File List order
    std::vector<Wanted> m_waiting;                   // wanted, not started yet, in order
};

} // namespace pellucor
