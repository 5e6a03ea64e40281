/*
 * Turns the options of a run into the options of its single requests. StartRequestSession has to
 * come first: it checks the header lines and puts the shared session into the options, and
 * UserRequestOptions merely copies that pointer and trusts the lines. RequestOptions builds on
 * UserRequestOptions and adds the time limits, the agent and the stop hook.
 */
#include "core/net/request_options.h"

#include "core/error.h"
#include "core/net/request_session.h"
#include "core/net/sign_in_book.h"
#include "core/net/url_encoding.h"

namespace pellucor {

std::function<bool()> StopHook(const StopRequested &stop) {
    // The hook keeps a reference, not a copy, so stop must outlive every transfer that carries the
    // hook.
    return [&stop] {
        return stop.isSet();
    };
}

HttpOptions UserRequestOptions(const CrawlOptions &options) {
    HttpOptions http;
    http.session = options.Session;
    http.proxy = options.Proxy;
    http.credentials = options.Credentials;
    http.signIns = options.SignIns;
    http.useNetrc = options.UseNetrc;
    for (const QString &line : options.Headers) {
        if (line.trimmed().isEmpty())
            continue;
        const QString name = line.section(QLatin1Char(':'), 0, 0).trimmed();
        // Secrets go only where credentials would.
        const bool secret =
            name.compare(QLatin1String("Authorization"), Qt::CaseInsensitive) == 0 ||
            name.compare(QLatin1String("Cookie"), Qt::CaseInsensitive) == 0;
        (secret ? http.privateHeaders : http.requestHeaders).append(line.trimmed().toUtf8());
    }
    return http;
}

HttpOptions RequestOptions(const CrawlOptions &options, const StopRequested &stop) {
    HttpOptions http = UserRequestOptions(options);
    http.connectTimeoutMs = options.ConnectionTimeout;
    http.readTimeoutMs = options.ResponseTimeout;
    http.userAgent = options.Agent;
    http.maxRedirects = 9;
    http.minSpeedBytes = options.MinimumSpeed;
    http.minSpeedSeconds = options.MinimumSpeedSeconds;
    http.stopHook = StopHook(stop);
    return http;
}

void CheckHeaderLine(const QString &line) {
    const QString text = line.trimmed();
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    // A missing colon (-1) and a leading one (0) both leave the name empty, which fails below.
    const QString name = colon > 0 ? text.left(colon) : QString();
    // A token: no blanks, separators or controls; the value: no controls but the tab.
    static const QString separators = QStringLiteral("\"(),/:;<=>?@[\\]{} \t");
    bool valid = !name.isEmpty();
    for (const QChar c : name)
        valid = valid && c.unicode() > 32 && c.unicode() < 127 && !separators.contains(c);
    // The text is already trimmed, so a line break at its end is harmless, but one inside the
    // value fails; otherwise one option line could become two header lines. "Name:" has nothing to
    // check here and passes.
    for (const QChar c : text.mid(colon + 1))
        valid = valid && (c == QLatin1Char('\t') || (c.unicode() >= 32 && c.unicode() != 127));
    if (!valid)
        throw Error(QStringLiteral("Not a header line (\"Name: value\"): %1").arg(text));
}

bool SignInAgain(const CrawlOptions &options, const QString &url, const HttpResult &result,
                 const std::function<std::optional<HttpCredentials>(const QString &host)> &ask) {
    return options.SignIns && options.SignIns->retryAfter401(url, result, ask);
}

QList<QByteArray> RefererHeader(const CrawlOptions &options, const QString &page) {
    if (!options.SendReferer || page.isEmpty())
        return {};
    return {QByteArrayLiteral("Referer: ") + EncodeUrlForRequest(page)};
}

void StartRequestSession(CrawlOptions &options) {
    // Dropped before anything can throw or return, so a session of an earlier run is never carried
    // into this one.
    options.Session.reset();
    for (const QString &line : std::as_const(options.Headers)) {
        if (!line.trimmed().isEmpty())
            CheckHeaderLine(line);
    }
    // A jar alone turns the cookies on too: loadCookies then gets an empty name and starts an
    // empty store for the sites to fill.
    const bool cookies = !options.CookiesFile.isEmpty() || !options.CookieJarFile.isEmpty();
    if (!cookies && options.DelayMs <= 0)
        return;
    auto session = std::make_shared<RequestSession>();
    if (cookies)
        session->loadCookies(options.CookiesFile);
    session->setDelay(options.DelayMs, options.DelaySpread);
    // Handed over only when complete; if loading the cookies throws, the options are left without
    // a session.
    options.Session = std::move(session);
}

} // namespace pellucor
