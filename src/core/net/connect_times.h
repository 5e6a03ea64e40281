#pragma once

#include <QString>

#include <chrono>

namespace pellucor {

// How long connecting to each origin (scheme, host and port) has taken lately, for the whole
// process. A connect whose first packet is lost waits for the system to send it again, a whole
// second on Linux. Where connecting usually takes a few milliseconds, starting it over after a
// fraction of that second costs far less: a local server with a short listen queue drops the
// connects that overflow it as soon as several connections are opened at once, and a page
// waiting for that second holds up every page behind it in a crawl. Safe from any thread.
class ConnectTimes {
public:
    // The origin of an http or https address: "scheme://host:port", lower case, port filled in.
    static QString originOf(const QString &url);
    // A connection to origin was made (TLS included) in took, name lookup included.
    static void record(const QString &origin, std::chrono::microseconds took);
    // How long a connect to origin may go on before it is better begun again; zero when it
    // is worth waiting for the system's own retry (nothing known yet, or connecting there is
    // slow anyway).
    static std::chrono::milliseconds restartAfter(const QString &origin);
    // Forgets everything recorded.
    static void clear();
};

} // namespace pellucor
