/*
 * Carries one HTTP request through a chain of hops on a single libcurl easy handle that an outside
 * driver runs. prepare() sets the options that hold for the whole request, then startHop() sets
 * address, credentials and connect time-out for one hop. While the hop runs, the C callbacks feed
 * headers, body and progress into the object and leave flags behind, and the driver polls
 * mustAbort(). When libcurl ends the hop, hopFinished() reads those flags to tell a deliberate cut
 * from a real error, and either settles m_result or readies the next hop: a renewed connect, a
 * Retry-After pause or a redirect.
 */
#include "core/net/http_transfer.h"

#include "core/net/connect_times.h"
#include "core/net/network_library.h"
#include "core/net/sign_in_book.h"
#include "core/net/url_encoding.h"
#include "core/text/ascii.h"

#include <QDateTime>
#include <QUrl>

#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>
#include <stdexcept>

namespace pellucor {
namespace {

// A curl_easy_setopt that libcurl refused; the request cannot be made as asked.
struct OptionRefused {
    // Only the pointer is kept, so it has to be a string literal, as PELLUCOR_SETOPT makes from
    // the option's own name.
    const char *name;
    CURLcode code;
};

// curl_easy_setopt is variadic and converts nothing, so Value must already be the exact type the
// option expects: 1L and not 1, curl_off_t for the _LARGE options. A refusal becomes an exception
// so that a long run of settings needs one handler; the callers catch it and turn it into a
// failure.
template <typename Value> void SetOption(CURL *easy, CURLoption option, Value value, const char *name) {
    const CURLcode code = curl_easy_setopt(easy, option, value);
    if (code != CURLE_OK)
        throw OptionRefused{name, code};
}
#define PELLUCOR_SETOPT(easy, option, value) SetOption(easy, option, value, #option)

// libcurl takes a returned count other than size * count as an order to end the transfer, which is
// how onHeader() reports a caught exception.
size_t HeaderCallback(char *buffer, size_t size, size_t count, void *userdata) noexcept {
    return static_cast<HttpTransfer *>(userdata)->onHeader(buffer, size * count);
}

size_t WriteCallback(char *data, size_t size, size_t count, void *userdata) noexcept {
    return static_cast<HttpTransfer *>(userdata)->onBody(data, size * count);
}

// The last two counters are for the upload and are dropped. A non-zero return makes libcurl abort
// the transfer.
int ProgressCallback(void *userdata, curl_off_t total, curl_off_t now, curl_off_t,
                     curl_off_t) noexcept {
    return static_cast<HttpTransfer *>(userdata)->onProgress(qint64(total), qint64(now));
}

// libcurl calls this once the connection is ready and before the request is sent, on a reused
// connection as well, so m_connected gets set on hops that open no new connection.
int PrereqCallback(void *userdata, char *, char *, int, int) noexcept {
    static_cast<HttpTransfer *>(userdata)->onConnected();
    return CURL_PREREQFUNC_OK;
}

CURLcode SslContextCallback(CURL *, void *sslContext, void *userdata) noexcept {
    return static_cast<HttpTransfer *>(userdata)->onSslContext(sslContext)
               ? CURLE_OK
               : CURLE_SSL_CACERT_BADFILE;
}

// Null for a status not listed; StatusMessage() then leaves the line without a phrase.
const char *ReasonPhrase(long status) {
    switch (status) {
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 402: return "Payment Required";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 406: return "Not Acceptable";
    case 407: return "Proxy Authentication Required";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 410: return "Gone";
    case 411: return "Length Required";
    case 412: return "Precondition Failed";
    case 413: return "Payload Too Large";
    case 414: return "URI Too Long";
    case 415: return "Unsupported Media Type";
    case 416: return "Range Not Satisfiable";
    case 429: return "Too Many Requests";
    case 451: return "Unavailable For Legal Reasons";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    case 505: return "HTTP Version Not Supported";
    default: return nullptr;
    }
}

// "HTTP/1.1 404 Not Found"; HTTP/2 carries no reason phrase, so a known one is added.
QString StatusMessage(const QByteArray &statusLine, long status) {
    QString line = QString::fromLatin1(statusLine);
    if (line.isEmpty())
        line = QStringLiteral("HTTP %1").arg(status);
    // A full status line has at least two spaces. "HTTP/2 404" has one, so it becomes "HTTP/2 404
    // Not Found", while "HTTP/2 418" stays as it is because ReasonPhrase() has no entry for it.
    // This count relies on onHeader() having trimmed the line, since a trailing space would be
    // counted too.
    if (line.count(QLatin1Char(' ')) < 2) {
        if (const char *reason = ReasonPhrase(status))
            line += QLatin1Char(' ') + QLatin1String(reason);
    }
    return line;
}

// Sorts libcurl's codes into the kinds of failure callers tell apart. hopFinished() asks only
// after it has ruled out the cuts made on purpose, whose codes would all land in Other here.
HttpFailure FailureOf(CURLcode code) {
    switch (code) {
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
        return HttpFailure::InvalidUrl;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
    // The handle is given a connect time-out and no limit on the whole transfer, so this code
    // means connecting took too long. Silence after that is found by mustAbort(), which reports
    // ReadTimeout itself.
    case CURLE_OPERATION_TIMEDOUT:
        return HttpFailure::Connect;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
        return HttpFailure::Tls;
    case CURLE_GOT_NOTHING:
        return HttpFailure::ClosedGracefully;
    default:
        return HttpFailure::Other;
    }
}

// Retry-After as seconds from now: a number of seconds or an HTTP date; -1 when absent or
// unreadable.
qint64 RetryAfterSeconds(const QByteArray &value) {
    const QByteArray text = value.trimmed();
    if (text.isEmpty())
        return -1;
    bool number = false;
    const qint64 seconds = text.toLongLong(&number);
    // "120" gives 120 and "-5" gives -1, the same as no header at all. Below, a date already past
    // gives 0, which means a retry at once and not a refusal.
    if (number)
        return seconds >= 0 ? seconds : -1;
    const QDateTime when = QDateTime::fromString(QString::fromLatin1(text), Qt::RFC2822Date);
    if (!when.isValid())
        return -1;
    return std::max<qint64>(0, QDateTime::currentDateTimeUtc().secsTo(when));
}

bool IsRedirectStatus(long status) {
    return status >= 300 && status < 400;
}

// A redirect of these turns a POST into a GET of the new address, as browsers do.
bool RedirectAsksForGet(long status) {
    // 307 and 308 are left out on purpose: they keep the method, so the POST and its body are sent
    // again to the new address.
    return status == 301 || status == 302 || status == 303;
}

// Lower case matters because the result is compared exactly, with m_firstHost and with the host
// list of the credentials.
QString HostOf(const QString &url) {
    return QUrl(url).host().toLower();
}

bool IsHttps(const QString &url) {
    return StartsWithAsciiNoCase(url, QStringLiteral("https://"));
}

QString OptionRefusedMessage(const OptionRefused &refused) {
    return QStringLiteral("The HTTP library refused the option %1: %2")
        .arg(QLatin1String(refused.name), QString::fromUtf8(curl_easy_strerror(refused.code)));
}

} // namespace

struct HttpTransfer::Easy {
    CURL *handle = nullptr;
    curl_slist *headers = nullptr;
    curl_slist *publicHeaders = nullptr; // the same without the private ones
    // The handle goes first because it still points at the header lists; libcurl does not copy
    // them. curl_slist_free_all accepts null, so lists never filled need no check.
    ~Easy() {
        if (handle)
            curl_easy_cleanup(handle);
        curl_slist_free_all(headers);
        curl_slist_free_all(publicHeaders);
    }
};

// Owns the header lines of a POST. The transfer declares its holder before m_easy, so the list is
// freed only after the handle that points at it.
struct HttpTransfer::HeaderList {
    curl_slist *list = nullptr;
    ~HeaderList() { curl_slist_free_all(list); }
};

// Options and sink are held by reference and must outlive the transfer. The address is copied, and
// finalUrl is filled at once so that a request failing in prepare() still reports one.
HttpTransfer::HttpTransfer(const HttpOptions &options, const QString &url, BodySink &sink)
    : m_session(options.session), m_options(options), m_sink(sink), m_current(url) {
    // Set up here, not lazily on some worker thread halfway through a run.
    NetworkLibrary::ensure();
    m_result.finalUrl = url;
}

// Defined here and not in the header because the unique_ptr members need the complete types Easy
// and HeaderList to destroy them.
HttpTransfer::~HttpTransfer() = default;

// Null before prepare() has run, and also when prepare() gave up before it had a handle.
CURL *HttpTransfer::handle() const {
    return m_easy ? m_easy->handle : nullptr;
}

// Only stores the request; prepare() hands it to libcurl through setPostOptions() once there is a
// handle, so a call made later has no effect on it.
void HttpTransfer::setPost(const HttpPost &post) {
    m_posting = true;
    m_postBody = post.body;
    m_postHeaderLines = post.headers;
}

bool HttpTransfer::setPostOptions() {
    m_postHeaders = std::make_unique<HeaderList>();
    for (const QByteArray &line : std::as_const(m_postHeaderLines)) {
        // On failure curl_slist_append returns null and leaves the old list untouched. Assigning
        // the result straight to the member would lose the lines already added.
        curl_slist *longer = curl_slist_append(m_postHeaders->list, line.constData());
        if (!longer) {
            fail(HttpFailure::Other, QStringLiteral("Unable to start an HTTP request"));
            return false;
        }
        m_postHeaders->list = longer;
    }
    CURL *e = m_easy->handle;
    try {
        PELLUCOR_SETOPT(e, CURLOPT_POST, 1L);
        // libcurl keeps this pointer and does not copy the body, so m_postBody must stay unchanged
        // while the handle lives. The size below is given explicitly, since without it libcurl
        // would measure the body with strlen and stop at the first zero byte.
        PELLUCOR_SETOPT(e, CURLOPT_POSTFIELDS, m_postBody.constData());
        PELLUCOR_SETOPT(e, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(m_postBody.size()));
        if (m_postHeaders->list)
            PELLUCOR_SETOPT(e, CURLOPT_HTTPHEADER, m_postHeaders->list);
    } catch (const OptionRefused &refused) {
        fail(HttpFailure::Other, OptionRefusedMessage(refused));
        return false;
    }
    return true;
}

// Records the outcome without stopping anything: callers still have to return. A later call
// replaces the earlier one, so the last failure recorded is what result() shows.
void HttpTransfer::fail(HttpFailure failure, const QString &message) {
    m_result.failure = failure;
    m_result.error = message;
}

bool HttpTransfer::prepare() {
    // Without a granted use no handle is created, and the request ends as stopped and not as a
    // network error.
    if (!m_use.granted()) {
        fail(HttpFailure::Stopped, QStringLiteral("Transfer stopped."));
        return false;
    }
    if (!IsHttpUrl(m_current)) {
        fail(HttpFailure::InvalidUrl, QStringLiteral("Unsupported address: %1").arg(m_current));
        return false;
    }
    m_easy = std::make_unique<Easy>();
    m_easy->handle = curl_easy_init();
    if (!m_easy->handle) {
        fail(HttpFailure::Other, QStringLiteral("Unable to start an HTTP request"));
        return false;
    }
    m_caFileName =
        m_options.extraCaFile.isEmpty() ? NetSettings::extraCaFile() : m_options.extraCaFile;
    m_caFile = m_caFileName.toLocal8Bit();
    m_agent = m_options.userAgent.toUtf8();

    CURL *e = m_easy->handle;
    try {
        PELLUCOR_SETOPT(e, CURLOPT_NOSIGNAL, 1L);
        // libcurl writes its detailed message here and needs at least 256 bytes, the size of the
        // member.
        PELLUCOR_SETOPT(e, CURLOPT_ERRORBUFFER, m_errorBuffer);
        PELLUCOR_SETOPT(e, CURLOPT_PROTOCOLS_STR, "http,https");
        // Redirects come back as finished hops, which lets followRedirect() check the target,
        // count it and decide about credentials before anything is sent there.
        PELLUCOR_SETOPT(e, CURLOPT_FOLLOWLOCATION, 0L);
        PELLUCOR_SETOPT(e, CURLOPT_SSLVERSION,
                        long(CURL_SSLVERSION_TLSv1_2) | long(CURL_SSLVERSION_MAX_DEFAULT));
        PELLUCOR_SETOPT(e, CURLOPT_SSL_VERIFYPEER, 1L);
        PELLUCOR_SETOPT(e, CURLOPT_SSL_VERIFYHOST, 2L);
        // The callback is installed only when there is a file to load; otherwise libcurl's own set
        // of roots is used alone.
        if (!m_caFile.isEmpty()) {
            PELLUCOR_SETOPT(e, CURLOPT_SSL_CTX_FUNCTION, SslContextCallback);
            PELLUCOR_SETOPT(e, CURLOPT_SSL_CTX_DATA, this);
        }
        if (m_options.receiveBufferBytes > 0)
            PELLUCOR_SETOPT(e, CURLOPT_BUFFERSIZE, long(m_options.receiveBufferBytes));
        if (!m_agent.isEmpty())
            PELLUCOR_SETOPT(e, CURLOPT_USERAGENT, m_agent.constData());
        if (m_options.method == HttpOptions::Method::Head)
            PELLUCOR_SETOPT(e, CURLOPT_NOBODY, 1L);
        // libcurl also decodes what it receives, so the sink and bodyBytes see decoded bytes while
        // contentLength is still the length the server declared. The two can differ for a complete
        // answer.
        if (m_options.decodeContent)
            PELLUCOR_SETOPT(e, CURLOPT_ACCEPT_ENCODING, "gzip, deflate");
        if (m_session && m_session->cookiesOn()) {
            PELLUCOR_SETOPT(e, CURLOPT_SHARE, static_cast<CURLSH *>(m_session->cookieShare()));
            PELLUCOR_SETOPT(e, CURLOPT_COOKIEFILE, ""); // the engine on, the cookies shared
        }
        if (!m_options.proxy.isEmpty()) {
            // libcurl reads "" as no proxy at all, the environment's included.
            m_proxy = m_options.proxy == QLatin1String("none") ? QByteArray("")
                                                              : m_options.proxy.toUtf8();
            PELLUCOR_SETOPT(e, CURLOPT_PROXY, m_proxy.constData());
        }
        // Credentials set in the options win over those the sign-in book holds for the first host.
        // credentialsOffered says only that some were found; setHopCredentials() decides for each
        // hop whether they are sent.
        m_credentials = m_options.credentials;
        if (!m_credentials && m_options.signIns) {
            if (std::optional<HttpCredentials> given = m_options.signIns->find(HostOf(m_current)))
                m_credentials = std::make_shared<const HttpCredentials>(std::move(*given));
        }
        m_result.credentialsOffered = m_credentials != nullptr;
        if (m_credentials || m_options.useNetrc)
            PELLUCOR_SETOPT(e, CURLOPT_HTTPAUTH, long(CURLAUTH_BASIC | CURLAUTH_DIGEST));
        if (m_credentials) {
            m_user = m_credentials->user.toUtf8();
            m_password = m_credentials->password.toUtf8();
        }
        // Moves the list pointer only after a successful append, so that on failure ~Easy() still
        // frees the lines added so far. Throwing OptionRefused sends a lack of memory through the
        // same handler as a refused option.
        const auto append = [](curl_slist *&list, const QByteArray &line) {
            curl_slist *extended = curl_slist_append(list, line.constData());
            if (!extended)
                throw OptionRefused{"CURLOPT_HTTPHEADER", CURLE_OUT_OF_MEMORY};
            list = extended;
        };
        for (const QByteArray &line : m_options.requestHeaders) {
            append(m_easy->headers, line);
            // The second list is needed only when there are private headers to leave out; with
            // none, setHopCredentials() never switches lists.
            if (!m_options.privateHeaders.isEmpty())
                append(m_easy->publicHeaders, line);
        }
        for (const QByteArray &line : m_options.privateHeaders)
            append(m_easy->headers, line);
        if (m_easy->headers)
            PELLUCOR_SETOPT(e, CURLOPT_HTTPHEADER, m_easy->headers);
        PELLUCOR_SETOPT(e, CURLOPT_HEADERFUNCTION, HeaderCallback);
        PELLUCOR_SETOPT(e, CURLOPT_HEADERDATA, this);
        PELLUCOR_SETOPT(e, CURLOPT_WRITEFUNCTION, WriteCallback);
        PELLUCOR_SETOPT(e, CURLOPT_WRITEDATA, this);
        // libcurl has its progress meter off by default and would then never call the progress
        // callback, which also carries the stop check and the caller's onProgress.
        PELLUCOR_SETOPT(e, CURLOPT_NOPROGRESS, 0L);
        PELLUCOR_SETOPT(e, CURLOPT_XFERINFOFUNCTION, ProgressCallback);
        PELLUCOR_SETOPT(e, CURLOPT_XFERINFODATA, this);
        PELLUCOR_SETOPT(e, CURLOPT_PREREQFUNCTION, PrereqCallback);
        PELLUCOR_SETOPT(e, CURLOPT_PREREQDATA, this);
    } catch (const OptionRefused &refused) {
        fail(HttpFailure::Other, OptionRefusedMessage(refused));
        return false;
    }
    if (m_posting && !setPostOptions())
        return false;
    // Must come before startHop(), because setHopCredentials() compares the current host with it
    // and would otherwise withhold everything on the first hop.
    m_firstHost = HostOf(m_current);
    return startHop();
}

// Decided anew for every hop, since each redirect is followed here on the same handle: libcurl
// would send what it was given to wherever the address now points.
bool HttpTransfer::setHopCredentials() {
    const QString host = HostOf(m_current);
    // m_authAllowed never returns to true. With a first address on a.example, a redirect to
    // b.example and another back to a.example, the last hop still goes without credentials
    // although the host matches again.
    const bool allowed = m_authAllowed && host == m_firstHost;
    CURL *e = m_easy->handle;
    try {
        if (m_credentials) {
            const QStringList &hosts = m_credentials->hosts;
            // An empty host list means the credentials go to the first host. Entries are compared
            // exactly with a lower-cased host, so they must be in lower case to match.
            const bool send = allowed && (hosts.isEmpty() || hosts.contains(host));
            // The handle remembers the previous hop's values, so withholding means setting null
            // and not merely skipping the call. The netrc mode and the header list below are set
            // both ways for the same reason.
            PELLUCOR_SETOPT(e, CURLOPT_USERNAME, send ? m_user.constData() : nullptr);
            PELLUCOR_SETOPT(e, CURLOPT_PASSWORD, send ? m_password.constData() : nullptr);
        }
        if (m_options.useNetrc)
            PELLUCOR_SETOPT(e, CURLOPT_NETRC,
                            long(allowed ? CURL_NETRC_OPTIONAL : CURL_NETRC_IGNORED));
        if (!m_options.privateHeaders.isEmpty())
            PELLUCOR_SETOPT(e, CURLOPT_HTTPHEADER,
                            allowed ? m_easy->headers : m_easy->publicHeaders);
    } catch (const OptionRefused &refused) {
        fail(HttpFailure::Other, OptionRefusedMessage(refused));
        return false;
    }
    return true;
}

// Readies the handle for m_current, for the first request, a redirect or a retry alike. False
// means the failure is already recorded and the transfer is over, which is why callers in
// hopFinished() and followRedirect() return !startHop().
bool HttpTransfer::startHop() {
    m_wireUrl = EncodeUrlForRequest(m_current);
    const CURLcode code = curl_easy_setopt(m_easy->handle, CURLOPT_URL, m_wireUrl.constData());
    if (code != CURLE_OK) {
        fail(HttpFailure::InvalidUrl,
             QStringLiteral("Unusable address %1: %2")
                 .arg(m_current, QString::fromUtf8(curl_easy_strerror(code))));
        return false;
    }
    if ((m_credentials || m_options.useNetrc || !m_options.privateHeaders.isEmpty()) &&
        !setHopCredentials())
        return false;
    // The slot is asked for from the later of now and m_notBefore, so that a Retry-After pause set
    // just before is taken into account along with the session's delay between requests.
    if (m_session && m_session->delayMs() > 0)
        m_notBefore = m_session->reserve(HostOf(m_current), std::max(m_notBefore, Clock::now()));
    // setConnectTimeout() reads the origin and both counters, so they must be renewed first. They
    // are left alone by resetHopState(), since a connect begun again belongs to the same hop and
    // has to keep its tally.
    m_origin = ConnectTimes::originOf(m_current);
    m_quickConnects = 0;
    m_connectSpent = {};
    if (!setConnectTimeout())
        return false;
    resetHopState();
    return true;
}

// The connect time-out of the next attempt. Where this origin usually connects within a few
// milliseconds, a connect is first given only a fraction of a second (twice at most) and then
// begun again: a lost first packet would otherwise wait a second for the system to send it
// again. Whatever the attempts, connecting gives up after the time-out asked for, as before.
bool HttpTransfer::setConnectTimeout() {
    using std::chrono::milliseconds;
    constexpr int kQuickConnects = 2;
    const milliseconds asked(std::max(0, m_options.connectTimeoutMs));
    const milliseconds left = asked - std::chrono::duration_cast<milliseconds>(m_connectSpent);
    const milliseconds quick =
        m_quickConnects < kQuickConnects ? ConnectTimes::restartAfter(m_origin) : milliseconds{};
    // With 10000 ms asked and restartAfter() giving 300, the first two attempts get 300 ms each;
    // if both run out, the third has no quick bound and gets the 9400 ms left. A quick bound not
    // below what is left is not used, and with 0 asked there is no total to compare with.
    m_quickConnect = quick > milliseconds::zero() && (asked.count() == 0 || quick < left);
    long timeout = 0; // libcurl's own default
    if (m_quickConnect)
        timeout = long(quick.count());
    else if (asked.count() > 0)
        timeout = std::max(1L, long(left.count()));
    const CURLcode code = curl_easy_setopt(m_easy->handle, CURLOPT_CONNECTTIMEOUT_MS, timeout);
    if (code != CURLE_OK) {
        fail(HttpFailure::Other, OptionRefusedMessage({"CURLOPT_CONNECTTIMEOUT_MS", code}));
        return false;
    }
    return true;
}

// A connect cut short by setConnectTimeout() is begun again on the same hop, at once.
bool HttpTransfer::connectBegunAgain(int curlCode) {
    // Only a time-out of a quick attempt counts. Other errors, and attempts with the full
    // time-out, go on to be reported by hopFinished(), and a stopped transfer is not started
    // again.
    if (!m_quickConnect || CURLcode(curlCode) != CURLE_OPERATION_TIMEDOUT || m_stopped || m_caught)
        return false;
    curl_off_t spent = 0;
    curl_easy_getinfo(m_easy->handle, CURLINFO_TOTAL_TIME_T, &spent);
    // Must be added before setConnectTimeout(), which subtracts it from the time-out asked for;
    // otherwise each new attempt would extend the total wait.
    m_connectSpent += std::chrono::microseconds(spent);
    ++m_quickConnects;
    if (!setConnectTimeout())
        return false;
    resetHopState();
    m_notBefore = Clock::now();
    return true;
}

// Feeds the times that restartAfter() draws on. For https the time runs to the end of the TLS
// handshake. A reused connection reports no new connects and is left out, as is a connect that
// never finished and so has a time of 0.
void HttpTransfer::recordConnectTime() {
    long connects = 0;
    curl_easy_getinfo(m_easy->handle, CURLINFO_NUM_CONNECTS, &connects);
    curl_off_t took = 0;
    curl_easy_getinfo(m_easy->handle,
                      IsHttps(m_current) ? CURLINFO_APPCONNECT_TIME_T : CURLINFO_CONNECT_TIME_T,
                      &took);
    if (connects > 0 && took > 0)
        ConnectTimes::record(m_origin, std::chrono::microseconds(took));
}

// Clears what belongs to one response, so that a redirect's headers or error text cannot be taken
// for those of the next hop. m_stopped, m_caught and m_sinkFailed are kept, because they end the
// whole transfer.
void HttpTransfer::resetHopState() {
    m_connected = false;
    m_httpError = false;
    m_readTimedOut = false;
    m_headersOnlyDone = false;
    m_begun = false;
    m_head = ResponseHead();
    m_statusLine.clear();
    m_location.clear();
    m_retryAfter.clear();
    m_errorBuffer[0] = '\0';
    m_lastActivity = Clock::now();
    m_speedWindowStart = m_lastActivity;
    m_speedWindowBytes = 0;
}

void HttpTransfer::restartReadClock() {
    m_lastActivity = Clock::now();
    m_speedWindowStart = m_lastActivity;
    m_speedWindowBytes = 0;
}

// Once true it stays true and the hook is not called again. It is reached from libcurl's callbacks
// as well as from the driver, so an exception from the hook is stored and treated as a stop
// instead of passing through C code.
bool HttpTransfer::stopWanted() {
    if (m_stopped)
        return true;
    if (NetworkLibrary::closing()) {
        m_stopped = true;
        return true;
    }
    try {
        if (m_options.stopHook && m_options.stopHook())
            m_stopped = true;
    } catch (...) {
        m_caught = std::current_exception();
        m_stopped = true;
    }
    return m_stopped;
}

bool HttpTransfer::mustAbort() {
    if (stopWanted()) {
        fail(HttpFailure::Stopped, QStringLiteral("Transfer stopped."));
        return true;
    }
    const Clock::time_point now = Clock::now();
    if (!m_connected) {
        // Connecting is bounded by the connection time-out alone.
        m_lastActivity = now;
        m_speedWindowStart = now;
        m_speedWindowBytes = 0;
        return false;
    }
    if (m_options.readTimeoutMs > 0 &&
        now - m_lastActivity >= std::chrono::milliseconds(m_options.readTimeoutMs)) {
        fail(HttpFailure::ReadTimeout, QStringLiteral("Read timed out."));
        return true;
    }
    if (m_options.minSpeedBytes > 0 && m_options.minSpeedSeconds > 0 &&
        now - m_speedWindowStart >= std::chrono::seconds(m_options.minSpeedSeconds)) {
        // With a minimum of 1000 bytes over 10 seconds, a window must bring 10000 bytes. Windows
        // follow one another without overlap, each starting when the last one passed. The cast
        // makes the product 64-bit, so large settings do not overflow int.
        if (m_speedWindowBytes < qint64(m_options.minSpeedBytes) * m_options.minSpeedSeconds) {
            fail(HttpFailure::ReadTimeout,
                 QStringLiteral("Read timed out: slower than %1 bytes a second for %2 seconds.")
                     .arg(m_options.minSpeedBytes)
                     .arg(m_options.minSpeedSeconds));
            return true;
        }
        m_speedWindowStart = now;
        m_speedWindowBytes = 0;
    }
    return false;
}

bool HttpTransfer::stopWhileWaiting() {
    if (!stopWanted())
        return false;
    fail(HttpFailure::Stopped, QStringLiteral("Transfer stopped."));
    return true;
}

// The order of the checks is the logic here: a cut made in a callback reaches libcurl as a plain
// write or abort error, so the flags are examined before the code. False means another hop is
// ready, and the driver must add the handle again.
bool HttpTransfer::hopFinished(int curlCode) {
    const auto code = CURLcode(curlCode);
    CURL *e = m_easy->handle;
    // Comes before connectBegunAgain(), while the figures on the handle are still those of the
    // attempt just ended.
    recordConnectTime();
    if (connectBegunAgain(curlCode))
        return false;
    long status = 0;
    curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
    m_result.status = int(status);
    m_result.finalUrl = m_current;
    curl_off_t length = -1;
    curl_easy_getinfo(e, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    // libcurl reports -1 when the length is unknown, and that is kept distinct from a real length
    // of 0.
    m_result.contentLength = length >= 0 ? qint64(length) : -1;
    char *type = nullptr;
    curl_easy_getinfo(e, CURLINFO_CONTENT_TYPE, &type);
    m_result.contentType = type ? QString::fromLatin1(type) : QString();
    if (m_headersOnlyDone) {
        // The headers of the answer are all a GetHeaders asks for.
        return true;
    }

    // Checked before m_stopped because a stop hook that throws sets both, and the exception is the
    // real cause. The caller gets it from rethrowCaught().
    if (m_caught) {
        fail(HttpFailure::Other, QStringLiteral("The transfer failed inside a callback."));
        return true;
    }
    if (m_stopped) {
        fail(HttpFailure::Stopped, QStringLiteral("Transfer stopped."));
        return true;
    }
    // An error response with a body was cut off by onBody() and arrives with a write error and
    // m_httpError set; one without a body ends with CURLE_OK and is known by its status alone.
    if (m_httpError || (code == CURLE_OK && status >= 400 && !m_options.anyStatusAnswers)) {
        // A server that asks for a short pause is given it, once, when the caller allows it.
        const qint64 wait = RetryAfterSeconds(m_retryAfter);
        // With retryAfterMaxSeconds at 10, a Retry-After of 5 schedules the same address again in
        // 5 seconds and one of 20 fails at once. m_retried is never cleared, so a transfer gets
        // one such pause even across redirects.
        if ((status == 429 || status == 503) && !m_retried && wait >= 0 &&
            wait <= m_options.retryAfterMaxSeconds) {
            m_retried = true;
            m_notBefore = Clock::now() + std::chrono::seconds(wait);
            return !startHop();
        }
        fail(HttpFailure::HttpStatus, StatusMessage(m_statusLine, status));
        return true;
    }
    // libcurl knows only that writing failed; the sink can say why, so its text is used in place
    // of the code's.
    if (m_sinkFailed) {
        fail(HttpFailure::Write, m_sink.errorText());
        return true;
    }
    if (code != CURLE_OK) {
        const HttpFailure failure = m_caFileFailed ? HttpFailure::Tls : FailureOf(code);
        QString message;
        if (failure == HttpFailure::ClosedGracefully)
            message = QStringLiteral("Connection Closed Gracefully.");
        else if (m_caFileFailed)
            message = QStringLiteral("Unable to read the trusted CA file %1").arg(m_caFileName);
        else
            message = QString::fromUtf8(m_errorBuffer[0] ? m_errorBuffer : curl_easy_strerror(code));
        fail(failure, message);
        return true;
    }

    if (!IsRedirectStatus(status)) {
        // An empty body never reached onBody: the sink still learns what it answered.
        if (!m_begun && m_options.method == HttpOptions::Method::Get && !beginBody())
            fail(HttpFailure::Write, m_sink.errorText());
        return true;
    }
    return followRedirect(status);
}

// Used by onBody() while data arrives and by followRedirect() afterwards, so both treat a response
// alike. When any status is accepted, a 304 without Location is the answer, while a 302 with one
// is followed unless redirects are set to Never.
bool HttpTransfer::redirectIsAnswer() const {
    return m_options.anyStatusAnswers &&
           (m_options.redirects == HttpOptions::Redirects::Never || m_location.isEmpty());
}

bool HttpTransfer::followRedirect(long status) {
    if (redirectIsAnswer())
        return true;
    if (m_options.redirects == HttpOptions::Redirects::Never) {
        fail(HttpFailure::HttpStatus, StatusMessage(m_statusLine, status));
        return true;
    }
    if (m_location.isEmpty()) {
        // Nothing to follow: taking the body as the answer would save a "Moved" page as the
        // file asked for.
        fail(HttpFailure::BadRedirect, QStringLiteral("Redirect without a location"));
        return true;
    }
    char *location = nullptr;
    // libcurl gives the Location already resolved against the current address, so "/new" arrives
    // as a full URL. The raw header is the fallback, and a relative one would then be rejected by
    // IsHttpUrl() below.
    curl_easy_getinfo(m_easy->handle, CURLINFO_REDIRECT_URL, &location);
    const QString target = location ? QString::fromUtf8(location) : QString::fromUtf8(m_location);
    // The count goes up before the comparison: a limit of 5 allows five redirects and fails on the
    // sixth, and a limit of 0 fails on the first. Retries and renewed connects are not counted.
    if (++m_redirects > m_options.maxRedirects) {
        fail(HttpFailure::TooManyRedirects,
             QStringLiteral("Maximum number of redirects exceeded (%1).")
                 .arg(m_options.maxRedirects));
        return true;
    }
    const bool secureOnly = m_options.redirects == HttpOptions::Redirects::SecureOnly;
    if (!IsHttpUrl(target) ||
        (secureOnly && !StartsWithAsciiNoCase(target, QStringLiteral("https://")))) {
        fail(HttpFailure::InvalidUrl,
             QStringLiteral("Redirect to an unsupported address: %1").arg(target));
        return true;
    }
    // The callback runs after the checks, so it hears only of addresses that passed them. The stop
    // check that follows is the last one before the next request is set up.
    try {
        if (m_options.onRedirect)
            m_options.onRedirect(target);
    } catch (...) {
        m_caught = std::current_exception();
        fail(HttpFailure::Other, QStringLiteral("The transfer failed inside a callback."));
        return true;
    }
    if (stopWanted()) {
        fail(HttpFailure::Stopped, QStringLiteral("Transfer stopped."));
        return true;
    }
    if (m_posting && RedirectAsksForGet(status)) {
        const CURLcode code = curl_easy_setopt(m_easy->handle, CURLOPT_HTTPGET, 1L);
        if (code != CURLE_OK) {
            fail(HttpFailure::Other, OptionRefusedMessage({"CURLOPT_HTTPGET", code}));
            return true;
        }
        // From here on the transfer is a GET, so a later 302 does not switch it again.
        m_posting = false;
    }
    // Leaving the host, or https for plain http, ends the credentials for good.
    if (HostOf(target) != HostOf(m_current) || (IsHttps(m_current) && !IsHttps(target)))
        m_authAllowed = false;
    m_current = target;
    // Drops a wait left over from an earlier hop, since a redirect is followed at once unless
    // startHop() has to keep the session's delay.
    m_notBefore = Clock::now();
    return !startHop();
}

// Exceptions cannot cross libcurl's C code, so callbacks store them and the driver raises them
// here, outside of it. Without a stored one this does nothing.
void HttpTransfer::rethrowCaught() const {
    if (m_caught)
        std::rethrow_exception(m_caught);
}

size_t HttpTransfer::onHeader(const char *buffer, size_t length) noexcept {
    try {
        m_lastActivity = Clock::now();
        const QByteArray line(buffer, qsizetype(length));
        if (line.startsWith("HTTP/")) {
            // Each response (a 100 Continue, a redirect, the final one) starts afresh.
            m_statusLine = line.trimmed();
            m_location.clear();
            m_retryAfter.clear();
            m_head = ResponseHead();
            return length;
        }
        const qsizetype colon = line.indexOf(':');
        if (colon > 0) {
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            if (name == "location")
                m_location = value;
            else if (name == "retry-after")
                m_retryAfter = value;
            else if (name == "etag")
                m_head.etag = value;
            else if (name == "last-modified")
                m_head.lastModified = value;
            else if (name == "content-range")
                m_head.contentRange = value;
            else if (name == "content-encoding")
                m_head.contentEncoding = value;
            else if (name == "accept-ranges")
                m_head.acceptRanges = value;
        }
        return length;
    } catch (...) {
        m_caught = std::current_exception();
        return 0;
    }
}

size_t HttpTransfer::onBody(const char *data, size_t length) noexcept {
    try {
        m_lastActivity = Clock::now();
        long status = 0;
        curl_easy_getinfo(m_easy->handle, CURLINFO_RESPONSE_CODE, &status);
        if (status >= 400 && !m_options.anyStatusAnswers) {
            // The body of an error response is of no use to this caller: end the transfer now.
            m_httpError = true;
            return CURL_WRITEFUNC_ERROR;
        }
        // The body of a redirect is never part of what the caller gets: the one it leads to
        // is, or none when it leads nowhere. Decided from the status and the Location header
        // (all headers come before the body): libcurl fills in its redirect address only once
        // the response is complete.
        if (IsRedirectStatus(status) && !redirectIsAnswer()) {
            // The bytes count for the speed measure, so a long redirect page is not taken for a
            // stalled server, but not for bodyBytes.
            m_speedWindowBytes += qint64(length);
            return length;
        }
        if (m_options.method == HttpOptions::Method::GetHeaders) {
            m_headersOnlyDone = true;
            return CURL_WRITEFUNC_ERROR;
        }
        // Asked before anything is written or counted, because libcurl keeps a paused block and
        // delivers the same bytes again once the handle is unpaused. Counting them here would
        // count them twice.
        if (m_sink.holdBack())
            return CURL_WRITEFUNC_PAUSE;
        if (!m_begun && !beginBody()) {
            m_sinkFailed = true;
            return CURL_WRITEFUNC_ERROR;
        }
        if (!m_sink.write(data, qsizetype(length))) {
            m_sinkFailed = true;
            return CURL_WRITEFUNC_ERROR;
        }
        m_result.bodyBytes += qint64(length);
        m_speedWindowBytes += qint64(length);
        return length;
    } catch (...) {
        m_caught = std::current_exception();
        return CURL_WRITEFUNC_ERROR;
    }
}

// Gives the sink the response's head before its first byte. onBody() calls it for the first block
// and hopFinished() for a GET whose body was empty.
bool HttpTransfer::beginBody() noexcept {
    try {
        // Set before the sink is called, so a begin() that fails or throws is not tried a second
        // time on this hop.
        m_begun = true;
        long status = 0;
        curl_easy_getinfo(m_easy->handle, CURLINFO_RESPONSE_CODE, &status);
        curl_off_t length = -1;
        curl_easy_getinfo(m_easy->handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        m_head.status = int(status);
        m_head.contentLength = length >= 0 ? qint64(length) : -1;
        return m_sink.begin(m_head);
    } catch (...) {
        m_caught = std::current_exception();
        return false;
    }
}

int HttpTransfer::onProgress(qint64 total, qint64 now) noexcept {
    try {
        if (stopWanted())
            return 1;
        // libcurl gives a total of 0 when it does not know the size; the caller gets -1 instead.
        // The hook receives the bytes so far first and the total second, the reverse of this
        // method's parameters.
        if (m_options.onProgress)
            m_options.onProgress(now, total > 0 ? total : -1);
        return 0;
    } catch (...) {
        m_caught = std::current_exception();
        return 1;
    }
}

void HttpTransfer::onConnected() noexcept {
    // The connection stands (TLS included): from here on silence counts as a read time-out.
    m_connected = true;
    m_lastActivity = Clock::now();
}

// The result goes back through SslContextCallback(), where false ends the connection attempt.
// m_caFileFailed then lets hopFinished() report a TLS failure that names the file. The store
// belongs to the SSL context and is not freed here.
bool HttpTransfer::onSslContext(void *sslContext) noexcept {
    // Adds the extra CA to the store libcurl has already filled with the system's roots, so
    // both are trusted; verification itself stays on.
    X509_STORE *store = SSL_CTX_get_cert_store(static_cast<SSL_CTX *>(sslContext));
    if (X509_STORE_load_file(store, m_caFile.constData()) != 1) {
        m_caFileFailed = true;
        return false;
    }
    return true;
}

} // namespace pellucor
