#include "core/downloader/fetch_queue.h"

#include "core/downloader/download_folder.h"

#include <algorithm>

namespace pellucor {

FileFetch::FileFetch(DownloadPool &pool, QString url, QString folder, bool zlib)
    : m_pool(pool), m_url(std::move(url)), m_folder(std::move(folder)), m_zlib(zlib) {}

FileFetch::~FileFetch() {
    if (m_id)
        m_pool.cancel(*m_id);
}

FetchQueue::FetchQueue(int connections, HttpOptions request,
                       std::function<QString(const QString &)> nameOf, const timespec &runStart,
                       bool durable)
    : m_pool(connections), m_request(std::move(request)), m_nameOf(std::move(nameOf)),
      m_runStart(runStart), m_durable(durable) {
    // Files are large and go straight to disk: a body handed over in large pieces costs fewer
    // callbacks and writes (the transfers of a run are few, so the memory is small).
    m_request.receiveBufferBytes = 256 * 1024;
}

FetchQueue::~FetchQueue() {
    finishRun();
}

std::shared_ptr<PartialFolder> FetchQueue::partialFolder(const QString &downloadFolder) {
    if (const auto found = m_folders.constFind(downloadFolder); found != m_folders.cend())
        return found.value();
    // A run that was killed could not clear up after itself; the first use of the folder in
    // a run does.
    auto folder = std::make_shared<PartialFolder>(downloadFolder);
    if (folder->fd() < 0)
        return folder; // asked again next time: the folder may be there by then
    folder->removeStale(m_runStart);
    m_folders.insert(downloadFolder, folder);
    return folder;
}

std::unique_ptr<FileFetch> FetchQueue::start(const QString &url, const QString &folder, bool zlib) {
    auto fetch = std::make_unique<FileFetch>(m_pool, url, folder, zlib);
    fetch->m_file = std::make_unique<PartialFile>(
        partialFolder(folder), url, PathInFolder(folder, m_nameOf(url)), &m_bytes, m_durable);
    if (!fetch->m_file->open()) {
        fetch->m_result.failure = HttpFailure::Write;
        fetch->m_result.error = fetch->m_file->errorText();
        return fetch;
    }
    launch(*fetch);
    return fetch;
}

void FetchQueue::setExtraHeaders(const QString &url, const QList<QByteArray> &lines) {
    if (lines.isEmpty())
        m_extraHeaders.remove(url);
    else
        m_extraHeaders.insert(url, lines);
}

void FetchQueue::launch(FileFetch &fetch) {
    HttpOptions options = m_request;
    options.decodeContent = fetch.m_zlib;
    options.requestHeaders += m_extraHeaders.value(fetch.m_url);
    options.requestHeaders += fetch.m_file->requestHeaders();
    fetch.m_result = HttpResult();
    fetch.m_id = m_pool.start(options, fetch.m_url, *fetch.m_file);
}

void FetchQueue::plan(const QStringList &urls, const QString &folder, bool zlib) {
    std::vector<bool> kept(m_ahead.size(), false);
    QStringList missing;
    for (const QString &url : urls) {
        bool found = false;
        for (size_t k = 0; k < m_ahead.size() && !found; ++k) {
            const FileFetch &fetch = *m_ahead[k];
            if (!kept[k] && fetch.url() == url && fetch.folder() == folder && fetch.zlib() == zlib)
                kept[k] = found = true;
        }
        if (!found)
            missing.append(url);
    }
    // Unchecked, deleted, or wanted for another folder or coding since it began.
    std::vector<std::unique_ptr<FileFetch>> ahead;
    for (size_t k = 0; k < m_ahead.size(); ++k) {
        if (kept[k])
            ahead.push_back(std::move(m_ahead[k]));
        else
            drop(*m_ahead[k], true);
    }
    m_ahead = std::move(ahead);
    m_waiting.clear();
    for (const QString &url : std::as_const(missing))
        m_waiting.push_back({url, folder, zlib});
    topUp();
}

void FetchQueue::topUp(const FileFetch *current) {
    if (m_request.stopHook && m_request.stopHook())
        return; // whatever starts now would be cut off at once
    const auto running = [this](const FileFetch &fetch) {
        return fetch.m_id && !m_pool.finished(*fetch.m_id);
    };
    int busy = current && running(*current) ? 1 : 0;
    for (const std::unique_ptr<FileFetch> &fetch : m_ahead)
        busy += running(*fetch) ? 1 : 0;
    while (busy < connections() && !m_waiting.empty()) {
        const Wanted next = m_waiting.front();
        m_waiting.erase(m_waiting.begin());
        m_ahead.push_back(start(next.url, next.folder, next.zlib));
        ++busy;
    }
}

std::unique_ptr<FileFetch> FetchQueue::take(const QString &url, const QString &folder, bool zlib) {
    std::unique_ptr<FileFetch> taken;
    std::vector<std::unique_ptr<FileFetch>> ahead;
    for (std::unique_ptr<FileFetch> &fetch : m_ahead) {
        if (fetch->url() != url) {
            ahead.push_back(std::move(fetch));
        } else if (!taken && fetch->folder() == folder && fetch->zlib() == zlib) {
            taken = std::move(fetch);
        } else if (fetch->folder() != folder || fetch->zlib() != zlib) {
            drop(*fetch, true);
        } else {
            ahead.push_back(std::move(fetch)); // the same address again, further down the list
        }
    }
    m_ahead = std::move(ahead);
    if (taken)
        return taken;
    // Not started yet: it is started now, out of its place among the wanted ones.
    const auto waiting = std::find_if(m_waiting.begin(), m_waiting.end(), [&](const Wanted &w) {
        return w.url == url && w.folder == folder && w.zlib == zlib;
    });
    if (waiting != m_waiting.end())
        m_waiting.erase(waiting);
    return start(url, folder, zlib);
}

void FetchQueue::wait(FileFetch &fetch, const std::function<void()> &tick) {
    if (!fetch.m_id)
        return;
    while (!m_pool.waitFor(*fetch.m_id, std::chrono::milliseconds(100))) {
        topUp(&fetch);
        tick();
    }
    const DownloadPool::Id id = *fetch.m_id;
    fetch.m_id.reset();
    fetch.m_result = m_pool.take(id);
    topUp();
}

void FetchQueue::restart(FileFetch &fetch) {
    if (fetch.m_id) {
        m_pool.cancel(*fetch.m_id);
        fetch.m_id.reset();
    }
    if (!fetch.m_file->startOver()) {
        fetch.m_result.failure = HttpFailure::Write;
        fetch.m_result.error = fetch.m_file->errorText();
        return;
    }
    launch(fetch);
}

void FetchQueue::again(FileFetch &fetch) {
    if (fetch.m_id) {
        m_pool.cancel(*fetch.m_id);
        fetch.m_id.reset();
    }
    launch(fetch);
}

void FetchQueue::drop(FileFetch &fetch, bool keepEarlierData) {
    if (fetch.m_id) {
        m_pool.cancel(*fetch.m_id);
        fetch.m_id.reset();
    }
    // A file this run began would never have been fetched one at a time; what an earlier run
    // left stays for the download that will want it.
    if (keepEarlierData && fetch.m_file->keepsEarlierData())
        fetch.m_file->release();
    else
        fetch.m_file->discard();
}

void FetchQueue::dropAhead(bool evenEarlierData) {
    for (const std::unique_ptr<FileFetch> &fetch : m_ahead)
        drop(*fetch, !evenEarlierData);
    m_ahead.clear();
    m_waiting.clear();
}

void FetchQueue::finishRun() {
    dropAhead();
    for (const std::shared_ptr<PartialFolder> &folder : std::as_const(m_folders))
        folder->removeIfEmpty();
    m_folders.clear();
}

} // namespace pellucor
