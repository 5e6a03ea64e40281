#pragma once

#include "core/net/http_client.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <functional>
#include <mutex>
#include <optional>

namespace pellucor {

// The user names and passwords a user gives during a run when a site answers 401, one per
// host: held in memory only, sent by the run's later requests to that host by the rules of any
// credentials (to that host only, never over http after https), and asked for at most once per
// host. Safe to use from several threads at once.
class SignInBook {
public:
    // Asks the user for host's user name and password; none: the user declined.
    using Ask = std::function<std::optional<HttpCredentials>(const QString &host)>;

    // What was given for host (its hosts list holds host alone), if anything.
    std::optional<HttpCredentials> find(const QString &host) const;

    // A request to url ended with result. True when it is worth making again: it was answered
    // 401 by url's own host and went without credentials, and either some were given for that
    // host since it was made (a request made ahead of the answer), or ask, called at the host's
    // first such answer of the run only, gives some now. A request that carried them and was
    // still refused is not made again: the user name or password is wrong.
    bool retryAfter401(const QString &url, const HttpResult &result, const Ask &ask);

private:
    mutable std::mutex m_mutex;
    QHash<QString, HttpCredentials> m_given; // by host
    QSet<QString> m_asked;                   // hosts asked during the run
};

} // namespace pellucor
