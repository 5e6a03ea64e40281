#include "core/net/sign_in_book.h"

#include <QUrl>

namespace pellucor {

std::optional<HttpCredentials> SignInBook::find(const QString &host) const {
    std::lock_guard lock(m_mutex);
    const auto found = m_given.constFind(host);
    if (found == m_given.cend())
        return std::nullopt;
    return found.value();
}

bool SignInBook::retryAfter401(const QString &url, const HttpResult &result, const Ask &ask) {
    if (result.status != 401 || result.credentialsOffered)
        return false;
    const QString host = QUrl(url).host().toLower();
    // Credentials never follow a redirect to another host, so giving some for where it led
    // would change nothing.
    if (host.isEmpty() || QUrl(result.finalUrl).host().toLower() != host)
        return false;
    {
        std::lock_guard lock(m_mutex);
        if (m_given.contains(host))
            return true;
        if (m_asked.contains(host))
            return false;
        m_asked.insert(host);
    }
    // Not under the lock: the user takes their time, and other requests go on meanwhile.
    std::optional<HttpCredentials> given = ask ? ask(host) : std::nullopt;
    if (!given || given->user.isEmpty())
        return false;
    given->hosts = QStringList{host};
    std::lock_guard lock(m_mutex);
    m_given.insert(host, *given);
    return true;
}

} // namespace pellucor
