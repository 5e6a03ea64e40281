#include "core/net/form_post.h"

#include "core/net/network_library.h"

#include "core/error.h"
#include "core/net/http_client.h"
#include "core/net/url_encoding.h"

#include <QUrl>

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
// The services answer with a few short lines; anything far larger is not an answer of theirs
// and is not worth holding in memory.
constexpr qsizetype kMaxResponseBytes = 4 * 1024 * 1024;
// A secure post follows redirects the way the system's own HTTPS client does: a few hops, and
// never down to plain HTTP.
constexpr long kMaxSecureRedirects = 10;

struct EasyDeleter {
    void operator()(CURL *easy) const { curl_easy_cleanup(easy); }
};
struct MultiDeleter {
    void operator()(CURLM *multi) const { curl_multi_cleanup(multi); }
};
struct SlistDeleter {
    void operator()(curl_slist *list) const { curl_slist_free_all(list); }
};

// State of one post shared with libcurl's callbacks.
struct Post {
    QByteArray body;
    bool tooLarge = false;
    bool connected = false;
    Clock::time_point lastActivity = Clock::now();
    QByteArray statusLine;
    QByteArray caFile;
    bool caFileFailed = false;

    void touch() { lastActivity = Clock::now(); }
};

size_t HeaderCallback(char *buffer, size_t size, size_t count, void *userdata) {
    auto *post = static_cast<Post *>(userdata);
    post->touch();
    const size_t length = size * count;
    const QByteArray line(buffer, qsizetype(length));
    if (line.startsWith("HTTP/"))
        post->statusLine = line.trimmed();
    return length;
}

size_t WriteCallback(char *data, size_t size, size_t count, void *userdata) {
    auto *post = static_cast<Post *>(userdata);
    post->touch();
    const size_t length = size * count;
    if (post->body.size() + qsizetype(length) > kMaxResponseBytes) {
        post->tooLarge = true;
        return CURL_WRITEFUNC_ERROR;
    }
    post->body.append(data, qsizetype(length));
    return length;
}

int PrereqCallback(void *userdata, char *, char *, int, int) {
    // The connection stands (TLS included): from here on silence counts as a read time-out.
    auto *post = static_cast<Post *>(userdata);
    post->connected = true;
    post->touch();
    return CURL_PREREQFUNC_OK;
}

CURLcode SslContextCallback(CURL *, void *sslContext, void *userdata) {
    // Adds the extra CA to the store libcurl has already filled with the system's roots, so
    // both are trusted; verification itself stays on.
    auto *post = static_cast<Post *>(userdata);
    X509_STORE *store = SSL_CTX_get_cert_store(static_cast<SSL_CTX *>(sslContext));
    if (X509_STORE_load_file(store, post->caFile.constData()) != 1) {
        post->caFileFailed = true;
        return CURLE_SSL_CACERT_BADFILE;
    }
    return CURLE_OK;
}

QByteArray EncodeFormPart(const QString &text) {
    // Unreserved characters of a form stay as they are; a space becomes "+".
    QByteArray encoded =
        QUrl::toPercentEncoding(text, QByteArrayLiteral(" "), QByteArrayLiteral("~"));
    encoded.replace(' ', '+');
    return encoded;
}

} // namespace

QByteArray EncodeFormFields(const QStringList &fields) {
    QByteArray body;
    for (const QString &field : fields) {
        if (!body.isEmpty())
            body += '&';
        const qsizetype equals = field.indexOf(QLatin1Char('='));
        if (equals < 0) {
            body += EncodeFormPart(field);
            continue;
        }
        body += EncodeFormPart(field.left(equals));
        body += '=';
        body += EncodeFormPart(field.mid(equals + 1));
    }
    return body;
}

QString PostFormFields(const QString &url, const QStringList &fields, int timeoutMs) {
    NetworkLibrary::ensure();
    const NetworkLibrary::Use use;
    if (!use.granted())
        throw Error(QStringLiteral("Transfer stopped."));

    const bool secure = url.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
    if (!secure && !url.startsWith(QLatin1String("http://"), Qt::CaseInsensitive))
        throw Error(QStringLiteral("Unsupported address: %1").arg(url));

    std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
    if (!easy || !multi)
        throw Error(QStringLiteral("Unable to start an HTTP request"));

    Post post;
    post.caFile = NetSettings::extraCaFile().toLocal8Bit();
    char errorBuffer[CURL_ERROR_SIZE] = {};
    const QByteArray wireUrl = EncodeUrlForRequest(url);
    const QByteArray form = EncodeFormFields(fields);

    // No "Expect: 100-continue" round trip for longer forms; the secure post asks the server to
    // close the connection after answering.
    curl_slist *rawHeaders = curl_slist_append(nullptr, "Expect:");
    rawHeaders = curl_slist_append(
        rawHeaders, "Content-Type: application/x-www-form-urlencoded; charset=UTF-8");
    if (secure)
        rawHeaders = curl_slist_append(rawHeaders, "Connection: close");
    std::unique_ptr<curl_slist, SlistDeleter> headers(rawHeaders);

    CURL *e = easy.get();
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(e, CURLOPT_URL, wireUrl.constData());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_POST, 1L);
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, form.constData());
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(form.size()));
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers.get());
    if (secure) {
        curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(e, CURLOPT_MAXREDIRS, kMaxSecureRedirects);
        curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    } else {
        curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    }
    curl_easy_setopt(e, CURLOPT_SSLVERSION,
                     long(CURL_SSLVERSION_TLSv1_2) | long(CURL_SSLVERSION_MAX_DEFAULT));
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!post.caFile.isEmpty()) {
        curl_easy_setopt(e, CURLOPT_SSL_CTX_FUNCTION, SslContextCallback);
        curl_easy_setopt(e, CURLOPT_SSL_CTX_DATA, &post);
    }
    if (timeoutMs > 0)
        curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, long(timeoutMs));
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, HeaderCallback);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &post);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, WriteCallback);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &post);
    curl_easy_setopt(e, CURLOPT_PREREQFUNCTION, PrereqCallback);
    curl_easy_setopt(e, CURLOPT_PREREQDATA, &post);

    // Driven by the multi interface so that the read time-out acts within a poll step rather
    // than the second libcurl's own idle checks would take.
    bool readTimedOut = false;
    CURLcode code = CURLE_OK;
    curl_multi_add_handle(multi.get(), e);
    while (true) {
        int running = 0;
        if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
            code = CURLE_FAILED_INIT;
            break;
        }
        if (running == 0) {
            int left = 0;
            CURLMsg *message = curl_multi_info_read(multi.get(), &left);
            code = (message && message->msg == CURLMSG_DONE) ? message->data.result : CURLE_OK;
            break;
        }
        if (NetworkLibrary::closing()) {
            curl_multi_remove_handle(multi.get(), e);
            throw Error(QStringLiteral("Transfer stopped."));
        }
        if (!post.connected) {
            // Connecting is bounded by the connection time-out alone.
            post.touch();
        } else if (timeoutMs > 0 &&
                   Clock::now() - post.lastActivity >= std::chrono::milliseconds(timeoutMs)) {
            readTimedOut = true;
            break;
        }
        curl_multi_poll(multi.get(), nullptr, 0, kPollStepMs, nullptr);
    }
    curl_multi_remove_handle(multi.get(), e);

    if (readTimedOut)
        throw Error(QStringLiteral("Read timed out."));
    if (post.tooLarge)
        throw Error(QStringLiteral("The response is too large."));
    if (code != CURLE_OK) {
        if (post.caFileFailed)
            throw Error(QStringLiteral("Unable to read the trusted CA file %1")
                            .arg(QString::fromLocal8Bit(post.caFile)));
        if (code == CURLE_GOT_NOTHING)
            throw Error(QStringLiteral("Connection Closed Gracefully."));
        throw Error(QString::fromUtf8(errorBuffer[0] ? errorBuffer : curl_easy_strerror(code)));
    }

    long status = 0;
    curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
    if (!secure && (status < 200 || status > 299)) {
        const QString line = QString::fromLatin1(post.statusLine);
        throw Error(line.isEmpty() ? QStringLiteral("HTTP %1").arg(status) : line);
    }
    return QString::fromUtf8(post.body);
}

} // namespace pellucor
