#pragma once

#include <QHash>
#include <QString>

#include <chrono>
#include <memory>
#include <mutex>

namespace pellucor {

// What the transfers of one run share, whatever their connection: the cookies (those of a
// cookies file and those the sites set during the run, never written back unless asked) and
// the pace asked for each host. Made when a run starts; every transfer of the run holds it, so
// it outlives the last of them. Safe to use from several threads at once.
class RequestSession {
public:
    using Clock = std::chrono::steady_clock;

    RequestSession();
    ~RequestSession();
    RequestSession(const RequestSession &) = delete;
    RequestSession &operator=(const RequestSession &) = delete;

    // Turns the run's cookie store on and fills it from cookiesFile (Netscape cookies.txt, as
    // browsers' export extensions write it; empty: start with none). Raises Error when the file
    // cannot be read.
    void loadCookies(const QString &cookiesFile);
    bool cookiesOn() const { return m_cookies != nullptr; }
    // libcurl's share handle of the cookies; null while cookies are off.
    void *cookieShare() const;
    // Writes every cookie the run holds to path in the same format, replacing the file whole.
    // Raises Error when it cannot be written.
    void saveCookies(const QString &path) const;

    // At least delayMs between the starts of two requests to one host; with spread, each pause
    // is drawn anew between half and one and a half times delayMs. 0: no pause.
    void setDelay(int delayMs, bool spread);
    int delayMs() const { return m_delayMs; }
    // The earliest time, not before earliest, at which a request to host may start; that slot
    // is then taken. Without a delay: earliest itself.
    Clock::time_point reserve(const QString &host, Clock::time_point earliest);

private:
    struct Cookies;
    std::unique_ptr<Cookies> m_cookies;
    int m_delayMs = 0;
    bool m_spread = false;
    std::mutex m_paceMutex;
    QHash<QString, Clock::time_point> m_nextSlot; // per host
};

} // namespace pellucor
