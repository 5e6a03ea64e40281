/*
 * Keeps what the transfers of a run have in common: a libcurl share handle holding the cookies,
 * and a table of the next free start time of each host. Cookies get in and out of the share
 * through short-lived easy handles attached to it, so loading and saving need no running transfer.
 * The two halves are independent: libcurl guards the cookies through the lock callbacks, while
 * m_paceMutex guards the delay settings and the table.
 */
#include "core/net/request_session.h"

#include "core/error.h"
#include "core/net/network_library.h"
#include "core/text/list_file.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <array>
#include <curl/curl.h>

namespace pellucor {

// The share handle and its locks: libcurl asks for a lock around every use of the shared
// cookies, from whichever thread drives a transfer.
struct RequestSession::Cookies {
    CURLSH *share = nullptr;
    // One mutex for each kind of data libcurl can name, indexed by that kind, so locks on
    // different kinds don't block each other.
    std::array<std::mutex, CURL_LOCK_DATA_LAST> locks;

    Cookies() {
        NetworkLibrary::ensure();
        share = curl_share_init();
        if (!share)
            throw Error(QStringLiteral("Unable to set up the cookies of the run"));
        curl_share_setopt(share, CURLSHOPT_LOCKFUNC, &Cookies::lock);
        curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, &Cookies::unlock);
        // The callbacks get this address back as user, so the object must stay where it is; the
        // session holds it by pointer.
        curl_share_setopt(share, CURLSHOPT_USERDATA, this);
        curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
    }
    // libcurl refuses to free a share that an easy handle still uses, so the handles have to go
    // first. Cleaning up also calls the lock callbacks, which works because the mutexes are
    // destroyed only after this body.
    ~Cookies() { curl_share_cleanup(share); }

    static void lock(CURL *, curl_lock_data data, curl_lock_access, void *user) {
        static_cast<Cookies *>(user)->locks.at(size_t(data)).lock();
    }
    static void unlock(CURL *, curl_lock_data data, void *user) {
        static_cast<Cookies *>(user)->locks.at(size_t(data)).unlock();
    }
};

namespace {

struct EasyDeleter {
    void operator()(CURL *easy) const { curl_easy_cleanup(easy); }
};

// An easy handle on the share, for loading and saving the cookies outside any transfer.
std::unique_ptr<CURL, EasyDeleter> ShareHandle(CURLSH *share) {
    std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    if (!easy || curl_easy_setopt(easy.get(), CURLOPT_SHARE, share) != CURLE_OK)
        throw Error(QStringLiteral("Unable to set up the cookies of the run"));
    return easy;
}

} // namespace

// Defined here, where Cookies is a complete type, as its unique_ptr needs that to delete it.
RequestSession::RequestSession() = default;
RequestSession::~RequestSession() = default;

void RequestSession::loadCookies(const QString &cookiesFile) {
    if (!m_cookies)
        m_cookies = std::make_unique<Cookies>();
    if (cookiesFile.isEmpty())
        return;
    // libcurl passes over a file it cannot read without a word: say so before the run.
    QFile file(cookiesFile);
    if (QFileInfo(cookiesFile).isDir() || !file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Cannot read the cookies file \"%1\". %2")
                        .arg(cookiesFile, QFileInfo(cookiesFile).isDir()
                                              ? QStringLiteral("It is a folder.")
                                              : file.errorString()));
    file.close();
    const QByteArray path = QFile::encodeName(cookiesFile);
    auto easy = ShareHandle(m_cookies->share);
    // The first option only names the file; "RELOAD" makes libcurl read it now. The cookies land
    // in the share and stay there when this handle is gone.
    if (curl_easy_setopt(easy.get(), CURLOPT_COOKIEFILE, path.constData()) != CURLE_OK ||
        curl_easy_setopt(easy.get(), CURLOPT_COOKIELIST, "RELOAD") != CURLE_OK)
        throw Error(QStringLiteral("Cannot read the cookies file \"%1\".").arg(cookiesFile));
}

void *RequestSession::cookieShare() const {
    return m_cookies ? m_cookies->share : nullptr;
}

void RequestSession::saveCookies(const QString &path) const {
    if (!m_cookies)
        return;
    auto easy = ShareHandle(m_cookies->share);
    curl_slist *cookies = nullptr;
    if (curl_easy_getinfo(easy.get(), CURLINFO_COOKIELIST, &cookies) != CURLE_OK)
        throw Error(QStringLiteral("Cannot write the cookies to \"%1\".").arg(path));
    QByteArray text("# Netscape HTTP Cookie File\n");
    for (curl_slist *line = cookies; line; line = line->next)
        text.append(line->data).append('\n');
    // The lines have been copied into text by now. With no cookies the list is null, the loop does
    // nothing and the file gets its heading alone.
    curl_slist_free_all(cookies);
    // Replaced whole, never through a link, like the lists; a new jar is the user's alone, as
    // the cookies are sign-ins.
    const bool existed = QFileInfo::exists(path);
    // existed had to be read before this call, as afterwards the path is there either way.
    ReplaceFile(path, text);
    if (!existed)
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

void RequestSession::setDelay(int delayMs, bool spread) {
    std::lock_guard lock(m_paceMutex);
    m_delayMs = std::max(0, delayMs);
    m_spread = spread;
}

// Books a start time without sleeping; the caller does the waiting. With a delay of 1000 ms and no
// spread, two calls at time 0 get 0 and 1000, and the next free slot is 2000. A call at 5000 then
// gets 5000, since unused slots are not saved up.
RequestSession::Clock::time_point RequestSession::reserve(const QString &host,
                                                          Clock::time_point earliest) {
    std::lock_guard lock(m_paceMutex);
    if (m_delayMs <= 0)
        return earliest;
    const auto next = m_nextSlot.constFind(host);
    const Clock::time_point slot =
        next == m_nextSlot.constEnd() ? earliest : std::max(earliest, *next);
    int pause = m_delayMs;
    // The upper bound is exclusive, hence the + 1: a delay of 1000 draws from 500 to 1500.
    if (m_spread)
        pause =
            int(QRandomGenerator::global()->bounded(m_delayMs / 2, m_delayMs + m_delayMs / 2 + 1));
    m_nextSlot.insert(host, slot + std::chrono::milliseconds(pause));
    return slot;
}

} // namespace pellucor
