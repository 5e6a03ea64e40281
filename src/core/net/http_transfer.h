#pragma once

#include "core/net/http_client.h"
#include "core/net/network_library.h"
#include "core/net/request_session.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <exception>
#include <memory>

typedef void CURL;
typedef void CURLM;

namespace pellucor {

// One request (a GET, or a POST after setPost) with all its hops (redirects, one polite retry),
// on an easy handle that a multi handle drives. HttpClient drives one at a time; FetchPool
// drives several on one connection cache. The transfer owns everything its easy handle points at,
// so nothing libcurl holds on to dies before the handle.
class HttpTransfer {
public:
    using Clock = std::chrono::steady_clock;

    HttpTransfer(const HttpOptions &options, const QString &url, BodySink &sink);
    ~HttpTransfer();
    HttpTransfer(const HttpTransfer &) = delete;
    HttpTransfer &operator=(const HttpTransfer &) = delete;

    // Makes the transfer a POST of post; before prepare().
    void setPost(const HttpPost &post);
    // Prepares the first hop. False when the request cannot be made at all; result() says why.
    bool prepare();
    CURL *handle() const;

    // Called by the driver while the current hop is running, at least every 50 ms: true when
    // the transfer must be cut off now (stop wanted, read time-out); result() is then final.
    bool mustAbort();
    // libcurl has finished the current hop with code. True when the whole GET is over
    // (result() is final); false when another hop is ready, to be added again no earlier than
    // notBefore().
    bool hopFinished(int code);
    Clock::time_point notBefore() const { return m_notBefore; }
    // While the transfer waits for notBefore(): true when a stop cuts the wait short.
    bool stopWhileWaiting();
    // Silence while nobody drove the transfer is not the server's: restart the read clock.
    void restartReadClock();

    const HttpResult &result() const { return m_result; }
    // Raises again what a callback of this transfer caught, if anything.
    void rethrowCaught() const;

    // Called from libcurl's C callbacks; never raise.
    size_t onHeader(const char *buffer, size_t length) noexcept;
    size_t onBody(const char *data, size_t length) noexcept;
    int onProgress(qint64 total, qint64 now) noexcept;
    void onConnected() noexcept;
    bool onSslContext(void *sslContext) noexcept; // false: the extra CA could not be read

private:
    struct Easy;
    struct HeaderList;
    bool setPostOptions();
    bool followRedirect(long status);
    bool redirectIsAnswer() const;
    bool startHop();
    bool setConnectTimeout();
    bool connectBegunAgain(int code);
    void recordConnectTime();
    void resetHopState();
    bool setHopCredentials();
    bool beginBody() noexcept;
    bool stopWanted();
    void fail(HttpFailure failure, const QString &message);

    NetworkLibrary::Use m_use; // first in, last out: the library outlives the handle
    std::shared_ptr<RequestSession> m_session; // outlives the handle that shares its cookies
    const HttpOptions &m_options;
    BodySink &m_sink;
    QString m_current;
    QByteArray m_wireUrl;
    QByteArray m_agent;
    QByteArray m_caFile;
    QString m_caFileName;
    bool m_posting = false;
    QByteArray m_postBody;
    QByteArrayList m_postHeaderLines;
    std::unique_ptr<HeaderList> m_postHeaders;
    char m_errorBuffer[256] = {};
    HttpResult m_result;
    std::exception_ptr m_caught;
    int m_redirects = 0;
    QString m_firstHost;       // of the address first asked for
    bool m_authAllowed = true; // false once a redirect left that host or https
    std::shared_ptr<const HttpCredentials> m_credentials; // the set ones, or those given for the host
    QByteArray m_user;
    QByteArray m_password;
    QByteArray m_proxy;
    bool m_retried = false;
    Clock::time_point m_notBefore{};

    // State of the hop in flight.
    QString m_origin;                           // where it connects: scheme, host and port
    int m_quickConnects = 0;                    // connects cut short to be begun again
    std::chrono::microseconds m_connectSpent{}; // by those connects
    bool m_quickConnect = false;                // this connect is bounded to be begun again
    Clock::time_point m_lastActivity = Clock::now();
    bool m_connected = false;
    bool m_httpError = false;
    bool m_sinkFailed = false;
    bool m_stopped = false;
    bool m_readTimedOut = false;
    Clock::time_point m_speedWindowStart{};
    qint64 m_speedWindowBytes = 0; // body bytes counted since m_speedWindowStart
    bool m_caFileFailed = false;
    bool m_headersOnlyDone = false; // GetHeaders: the body was cut off on purpose
    bool m_begun = false;           // the sink has been given the head of its response
    ResponseHead m_head;            // of the response being received
    QByteArray m_statusLine;
    QByteArray m_location;
    QByteArray m_retryAfter;

    // Declared last so it is cleaned up first, while everything it points at still lives.
    std::unique_ptr<Easy> m_easy;
};

} // namespace pellucor
