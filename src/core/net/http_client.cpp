#include "core/net/http_client.h"

#include "core/net/url_encoding.h"
#include "core/text/ascii.h"

#include <QMutex>

#include <chrono>
#include <curl/curl.h>
#include <memory>
#include <mutex>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

namespace pellucor {
namespace {

using Clock = std::chrono::steady_clock;
constexpr int kPollStepMs = 50;

void EnsureCurlInitialised() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct EasyDeleter {
    void operator()(CURL *easy) const { curl_easy_cleanup(easy); }
};
struct MultiDeleter {
    void operator()(CURLM *multi) const { curl_multi_cleanup(multi); }
};
struct SlistDeleter {
    void operator()(curl_slist *list) const { curl_slist_free_all(list); }
};

// State of one hop (one request/response) shared with libcurl's callbacks.
struct Hop {
    const HttpOptions *options = nullptr;
    BodySink *sink = nullptr;
    CURL *easy = nullptr;
    Clock::time_point lastActivity = Clock::now();
    bool connected = false;
    bool httpError = false;
    bool sinkFailed = false;
    bool stopped = false;
    QByteArray statusLine;
    qint64 bodyBytes = 0;
    QByteArray caFile;
    bool caFileFailed = false;

    void touch() { lastActivity = Clock::now(); }
};

bool StopWanted(Hop *hop) {
    if (hop->stopped)
        return true;
    if (hop->options->stopHook && hop->options->stopHook())
        hop->stopped = true;
    return hop->stopped;
}

size_t HeaderCallback(char *buffer, size_t size, size_t count, void *userdata) {
    auto *hop = static_cast<Hop *>(userdata);
    hop->touch();
    const size_t length = size * count;
    QByteArray line(buffer, qsizetype(length));
    if (line.startsWith("HTTP/"))
        hop->statusLine = line.trimmed();
    return length;
}

size_t WriteCallback(char *data, size_t size, size_t count, void *userdata) {
    auto *hop = static_cast<Hop *>(userdata);
    hop->touch();
    const size_t length = size * count;
    long status = 0;
    curl_easy_getinfo(hop->easy, CURLINFO_RESPONSE_CODE, &status);
    if (status >= 400) {
        // The body of an error response is of no use to any caller: end the transfer now.
        hop->httpError = true;
        return CURL_WRITEFUNC_ERROR;
    }
    if (status >= 300) {
        char *location = nullptr;
        curl_easy_getinfo(hop->easy, CURLINFO_REDIRECT_URL, &location);
        if (location)
            return length; // the body of a redirect is dropped
    }
    if (!hop->sink->write(data, qsizetype(length))) {
        hop->sinkFailed = true;
        return CURL_WRITEFUNC_ERROR;
    }
    hop->bodyBytes += qint64(length);
    return length;
}

int ProgressCallback(void *userdata, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t, curl_off_t) {
    auto *hop = static_cast<Hop *>(userdata);
    if (StopWanted(hop))
        return 1;
    if (hop->options->onProgress)
        hop->options->onProgress(qint64(dlNow), dlTotal > 0 ? qint64(dlTotal) : -1);
    return 0;
}

int PrereqCallback(void *userdata, char *, char *, int, int) {
    // The connection stands (TLS included): from here on silence counts as a read time-out.
    auto *hop = static_cast<Hop *>(userdata);
    hop->connected = true;
    hop->touch();
    return CURL_PREREQFUNC_OK;
}

CURLcode SslContextCallback(CURL *, void *sslContext, void *userdata) {
    // Adds the extra CA to the store libcurl has already filled with the system's roots, so
    // both are trusted; verification itself stays on.
    auto *hop = static_cast<Hop *>(userdata);
    X509_STORE *store = SSL_CTX_get_cert_store(static_cast<SSL_CTX *>(sslContext));
    if (X509_STORE_load_file(store, hop->caFile.constData()) != 1) {
        hop->caFileFailed = true;
        return CURLE_SSL_CACERT_BADFILE;
    }
    return CURLE_OK;
}

const char *ReasonPhrase(long status) {
    switch (status) {
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 402:
        return "Payment Required";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 406:
        return "Not Acceptable";
    case 407:
        return "Proxy Authentication Required";
    case 408:
        return "Request Timeout";
    case 409:
        return "Conflict";
    case 410:
        return "Gone";
    case 411:
        return "Length Required";
    case 412:
        return "Precondition Failed";
    case 413:
        return "Payload Too Large";
    case 414:
        return "URI Too Long";
    case 415:
        return "Unsupported Media Type";
    case 416:
        return "Range Not Satisfiable";
    case 429:
        return "Too Many Requests";
    case 451:
        return "Unavailable For Legal Reasons";
    case 500:
        return "Internal Server Error";
    case 501:
        return "Not Implemented";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    case 504:
        return "Gateway Timeout";
    case 505:
        return "HTTP Version Not Supported";
    default:
        return nullptr;
    }
}

// "HTTP/1.1 404 Not Found"; HTTP/2 carries no reason phrase, so a known one is added.
QString StatusMessage(const QByteArray &statusLine, long status) {
    QString line = QString::fromLatin1(statusLine);
    if (line.isEmpty())
        line = QStringLiteral("HTTP %1").arg(status);
    if (line.count(QLatin1Char(' ')) < 2) {
        if (const char *reason = ReasonPhrase(status))
            line += QLatin1Char(' ') + QLatin1String(reason);
    }
    return line;
}

HttpFailure FailureOf(CURLcode code) {
    switch (code) {
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
        return HttpFailure::InvalidUrl;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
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

void Fail(HttpResult &result, HttpFailure failure, const QString &message) {
    result.failure = failure;
    result.error = message;
}

} // namespace

HttpClient::HttpClient(HttpOptions options) : m_options(std::move(options)) {}

HttpResult HttpClient::get(const QString &url, BodySink &sink) const {
    EnsureCurlInitialised();
    HttpResult result;
    result.finalUrl = url;
    if (!IsHttpUrl(url)) {
        Fail(result, HttpFailure::InvalidUrl, QStringLiteral("Unsupported address: %1").arg(url));
        return result;
    }

    std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
    if (!easy || !multi) {
        Fail(result, HttpFailure::Other, QStringLiteral("Unable to start an HTTP request"));
        return result;
    }

    Hop hop;
    hop.options = &m_options;
    hop.sink = &sink;
    hop.easy = easy.get();
    const QString caFile =
        m_options.extraCaFile.isEmpty() ? NetSettings::extraCaFile() : m_options.extraCaFile;
    hop.caFile = caFile.toLocal8Bit();
    char errorBuffer[CURL_ERROR_SIZE] = {};
    const QByteArray agent = m_options.userAgent.toUtf8();

    CURL *e = easy.get();
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(e, CURLOPT_SSLVERSION,
                     long(CURL_SSLVERSION_TLSv1_2) | long(CURL_SSLVERSION_MAX_DEFAULT));
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!hop.caFile.isEmpty()) {
        curl_easy_setopt(e, CURLOPT_SSL_CTX_FUNCTION, SslContextCallback);
        curl_easy_setopt(e, CURLOPT_SSL_CTX_DATA, &hop);
    }
    if (m_options.connectTimeoutMs > 0)
        curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, long(m_options.connectTimeoutMs));
    if (!agent.isEmpty())
        curl_easy_setopt(e, CURLOPT_USERAGENT, agent.constData());
    if (m_options.decodeContent)
        curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "gzip, deflate");
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, HeaderCallback);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &hop);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, WriteCallback);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &hop);
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, ProgressCallback);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, &hop);
    curl_easy_setopt(e, CURLOPT_PREREQFUNCTION, PrereqCallback);
    curl_easy_setopt(e, CURLOPT_PREREQDATA, &hop);

    QString current = url;
    int redirects = 0;
    while (true) {
        const QByteArray wireUrl = EncodeUrlForRequest(current);
        curl_easy_setopt(e, CURLOPT_URL, wireUrl.constData());
        hop.connected = false;
        hop.httpError = false;
        hop.statusLine.clear();
        hop.touch();
        errorBuffer[0] = '\0';

        bool readTimedOut = false;
        CURLcode code = CURLE_OK;
        curl_multi_add_handle(multi.get(), e);
        while (true) {
            int running = 0;
            const CURLMcode mcode = curl_multi_perform(multi.get(), &running);
            if (mcode != CURLM_OK) {
                code = CURLE_FAILED_INIT;
                break;
            }
            if (running == 0) {
                int left = 0;
                CURLMsg *message = curl_multi_info_read(multi.get(), &left);
                code = (message && message->msg == CURLMSG_DONE) ? message->data.result : CURLE_OK;
                break;
            }
            if (StopWanted(&hop))
                break;
            if (!hop.connected) {
                // Connecting is bounded by the connection time-out alone.
                hop.touch();
            } else if (m_options.readTimeoutMs > 0 &&
                       Clock::now() - hop.lastActivity >=
                           std::chrono::milliseconds(m_options.readTimeoutMs)) {
                readTimedOut = true;
                break;
            }
            curl_multi_poll(multi.get(), nullptr, 0, kPollStepMs, nullptr);
        }
        curl_multi_remove_handle(multi.get(), e);

        long status = 0;
        curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
        result.status = int(status);
        result.finalUrl = current;
        result.bodyBytes = hop.bodyBytes;

        if (hop.stopped) {
            Fail(result, HttpFailure::Stopped, QStringLiteral("Transfer stopped."));
            return result;
        }
        if (readTimedOut) {
            Fail(result, HttpFailure::ReadTimeout, QStringLiteral("Read timed out."));
            return result;
        }
        if (hop.httpError || (code == CURLE_OK && status >= 400)) {
            Fail(result, HttpFailure::HttpStatus, StatusMessage(hop.statusLine, status));
            return result;
        }
        if (hop.sinkFailed) {
            Fail(result, HttpFailure::Write, sink.errorText());
            return result;
        }
        if (code != CURLE_OK) {
            const HttpFailure failure = hop.caFileFailed ? HttpFailure::Tls : FailureOf(code);
            QString message;
            if (failure == HttpFailure::ClosedGracefully)
                message = QStringLiteral("Connection Closed Gracefully.");
            else if (hop.caFileFailed)
                message = QStringLiteral("Unable to read the trusted CA file %1").arg(caFile);
            else
                message =
                    QString::fromUtf8(errorBuffer[0] ? errorBuffer : curl_easy_strerror(code));
            Fail(result, failure, message);
            return result;
        }

        char *location = nullptr;
        if (status >= 300 && status < 400)
            curl_easy_getinfo(e, CURLINFO_REDIRECT_URL, &location);
        if (!location)
            return result;

        const QString target = QString::fromUtf8(location);
        if (++redirects > m_options.maxRedirects) {
            Fail(result, HttpFailure::TooManyRedirects,
                 QStringLiteral("Maximum number of redirects exceeded (%1).")
                     .arg(m_options.maxRedirects));
            return result;
        }
        if (!IsHttpUrl(target)) {
            Fail(result, HttpFailure::InvalidUrl,
                 QStringLiteral("Redirect to an unsupported address: %1").arg(target));
            return result;
        }
        if (m_options.onRedirect)
            m_options.onRedirect(target);
        if (StopWanted(&hop)) {
            Fail(result, HttpFailure::Stopped, QStringLiteral("Transfer stopped."));
            return result;
        }
        current = target;
    }
}

namespace {
QMutex g_settingsMutex;
QString &ExtraCaFileStorage() {
    static QString path = qEnvironmentVariable("PELLUCOR_CA_FILE");
    return path;
}
} // namespace

QString NetSettings::extraCaFile() {
    QMutexLocker lock(&g_settingsMutex);
    return ExtraCaFileStorage();
}

void NetSettings::setExtraCaFile(const QString &path) {
    QMutexLocker lock(&g_settingsMutex);
    ExtraCaFileStorage() = path;
}

} // namespace pellucor
