#pragma once

#include "core/error.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <utility>

namespace pellucor {

class RequestSession;
class SignInBook;

// A user name and password for HTTP Basic or Digest authentication. Held in memory only, never
// written anywhere.
struct HttpCredentials {
    QString user;
    QString password;
    // The hosts (lower case) they belong to; empty: the host a request is first sent to.
    QStringList hosts;
};

// The head of the response whose body a sink receives, as the server sent it.
struct ResponseHead {
    int status = 0;
    qint64 contentLength = -1;  // of the body as sent; -1 when not given
    QByteArray etag;            // the ETag value, quotes and weakness mark included
    QByteArray lastModified;    // the Last-Modified value
    QByteArray contentRange;    // the Content-Range value of a partial answer
    QByteArray contentEncoding; // the Content-Encoding value, decoded or not
    QByteArray acceptRanges;    // the Accept-Ranges value
};

// Receives the body of a response as it arrives. Returning false ends the transfer with a
// write failure whose message is errorText().
class BodySink {
public:
    virtual ~BodySink() = default;
    // Called once for the response whose body follows, before its first byte (for an empty
    // body, once the response has ended). Returning false ends the transfer as write() does.
    virtual bool begin(const ResponseHead &head) {
        (void)head;
        return true;
    }
    virtual bool write(const char *data, qsizetype size) = 0;
    virtual QString errorText() const {
        return QStringLiteral("Unable to store the received data");
    }
    // Asked before each write: true makes the transfer wait, keeping its connection, until
    // whoever drives it lets it go on (a transfer driven alone is never held back).
    virtual bool holdBack() { return false; }
};

// Keeps the body in memory, up to a cap: what passes it is cut off, the transfer ends with a
// write failure and cut() tells, so one huge page can never take all the memory there is.
class MemorySink : public BodySink {
public:
    explicit MemorySink(qint64 cap = -1) : m_cap(cap) {}
    bool write(const char *data, qsizetype size) override {
        if (m_cap >= 0 && m_data.size() + size > m_cap) {
            m_data.append(data, qsizetype(m_cap - m_data.size()));
            m_cut = true;
            return false;
        }
        m_data.append(data, size);
        return true;
    }
    QString errorText() const override {
        return m_cut ? QStringLiteral("The page is larger than %1 bytes and was cut there.")
                           .arg(m_cap)
                     : BodySink::errorText();
    }
    const QByteArray &data() const { return m_data; }
    bool cut() const { return m_cut; }

private:
    QByteArray m_data;
    qint64 m_cap;
    bool m_cut = false;
};

struct HttpOptions {
    int connectTimeoutMs = 5000; // time to establish the connection (TLS included); <= 0: none
    int readTimeoutMs = 5000;    // longest wait with no bytes arriving; <= 0: none
    QString userAgent;
    int maxRedirects = 9;
    // A transfer slower than minSpeedBytes a second, measured over minSpeedSeconds, fails as
    // timed out: a server dripping a byte now and then never counts as silent. 0: no floor.
    int minSpeedBytes = 0;
    int minSpeedSeconds = 60;
    bool decodeContent = true;      // offer gzip and deflate and decode them
    // libcurl's receive buffer, the most a body callback is handed at once; 0: its default
    // (16 KiB). Larger means fewer callbacks and writes on a fast link, at that much memory
    // per transfer.
    int receiveBufferBytes = 0;
    QString extraCaFile;            // trusted in addition to the system's roots; empty: the default
                                    // of NetSettings
    // What to ask: the body (GET), the headers alone (HEAD), or a GET ended as soon as the
    // headers are in, for servers that refuse HEAD. The last two succeed without any body.
    enum class Method { Get, Head, GetHeaders };
    Method method = Method::Get;
    // Which redirects are followed; each hop is followed here, announced and counted against
    // maxRedirects. Never: a redirect is a status that fails like one of 400 and above.
    enum class Redirects { Follow, SecureOnly, Never };
    Redirects redirects = Redirects::Follow;
    // True: the final response is the answer whatever its status, its body included (also a
    // redirect that is not followed). False: a status of 400 and above fails, body withheld.
    bool anyStatusAnswers = false;
    int retryAfterMaxSeconds = 0;   // a 429 or 503 asking for at most this pause is asked again,
                                    // once, after it; 0: never
    QList<QByteArray> requestHeaders; // whole header lines sent with every hop ("Range: bytes=9-")
    // Header lines that carry secrets (Authorization, Cookie): sent by the rules of the
    // credentials below, never to another host or over plain http after https.
    QList<QByteArray> privateHeaders;
    // Empty: the environment's http_proxy, https_proxy and no_proxy, as libcurl reads them;
    // "none": no proxy at all; else the proxy's address (https goes through it with CONNECT).
    QString proxy;
    // Cookies and pace shared by the transfers of a run; null: neither.
    std::shared_ptr<RequestSession> session;
    // Sent to the host they belong to, on the first hop and on redirects that stay on that
    // host without leaving https; never elsewhere.
    std::shared_ptr<const HttpCredentials> credentials;
    // Where credentials given during the run are found when none are set above; null: none.
    std::shared_ptr<SignInBook> signIns;
    bool useNetrc = false; // credentials from ~/.netrc, by the same rules
    std::function<bool()> stopHook; // polled during the transfer; true cuts it off
    std::function<void(const QString &location)> onRedirect; // before each redirect is followed
    std::function<void(qint64 received, qint64 expected)> onProgress; // expected -1: unknown
};

enum class HttpFailure {
    None,
    InvalidUrl,  // not an http or https address
    Connect,     // name resolution, refused or unreachable, connection time-out
    Tls,         // handshake or certificate check
    ReadTimeout, // no bytes for readTimeoutMs
    HttpStatus,  // status 400 and above
    TooManyRedirects,
    BadRedirect,      // a redirect status without a Location to follow
    ClosedGracefully, // the server closed the connection without answering
    Stopped,          // cut off by stopHook
    Write,            // the body sink refused data
    Other,
};

struct HttpResult {
    HttpFailure failure = HttpFailure::None;
    QString error;        // a message fit for the user when failure != None
    int status = 0;       // status of the last response, 0 when none arrived
    QString finalUrl;     // the address after redirects
    qint64 bodyBytes = 0; // bytes handed to the sink
    qint64 contentLength = -1; // the final response's Content-Length, -1 when it gave none
    QString contentType;       // the final response's Content-Type, empty when it gave none
    bool credentialsOffered = false; // a user name and password went with the first request

    bool ok() const { return failure == HttpFailure::None; }
};

// What a POST sends: the body as it stands, and header lines ("Name: value") added to libcurl's
// own; "Name:" with no value leaves out one libcurl would send.
struct HttpPost {
    QByteArray body;
    QByteArrayList headers;
};

// A failed request raised as an exception, with its kind, so a caller can tell a time-out from a
// refusal.
class HttpError : public Error {
public:
    HttpError(HttpFailure failure, const QString &message) : Error(message), m_failure(failure) {}
    HttpFailure failure() const noexcept { return m_failure; }

private:
    HttpFailure m_failure;
};

// The one HTTP client of the program: a GET (or a POST) over libcurl with a fresh handle per request, so no
// connection, cookie or cache outlives it. Redirects are followed here, not by libcurl, so each
// hop can be announced and counted.
class HttpClient {
public:
    explicit HttpClient(HttpOptions options);

    // Sends GET url and streams the body of the final response into sink. The bodies of
    // redirects and of error responses (400 and above) never reach the sink, unless
    // anyStatusAnswers makes them the answer. What a callback
    // (the sink, a hook) raised is raised again here, after the transfer has been cut off.
    HttpResult get(const QString &url, BodySink &sink) const;
    // Sends post to url the same way; which bodies reach sink is up to the options
    // (anyStatusAnswers). A redirect of 301, 302 or 303 is followed with a GET, as browsers do;
    // 307 and 308 send the post again.
    HttpResult post(const QString &url, const HttpPost &post, BodySink &sink) const;

private:
    HttpOptions m_options;
};

// Process-wide network settings.
class NetSettings {
public:
    // A CA file trusted besides the system's roots by every request that names none. Taken
    // from the PELLUCOR_CA_FILE environment variable at start; tests set their own CA here.
    static QString extraCaFile();
    static void setExtraCaFile(const QString &path);
};

} // namespace pellucor
