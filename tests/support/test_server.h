#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace httplib {
class Server;
struct Request;
struct Response;
} // namespace httplib

namespace pellucor::test {

// A file a TestServer serves with ranges, as common servers do: Range with If-Range answered
// by 206 when the validator still names the file, 416 past its end, the whole file otherwise.
// Change it between requests under its mutex.
struct ServedFile {
    std::mutex mutex;
    QByteArray body;
    QByteArray etag;           // sent as ETag unless empty
    QByteArray lastModified;   // sent as Last-Modified unless empty
    bool honoursRange = true;  // false: every answer is the whole file
    bool checksIfRange = true; // false: ranges of the file as it is now, whatever If-Range says
    qint64 dropAfter = -1;     // the next answer breaks off after so many body bytes, once
    qint64 chunk = 64 * 1024;  // body bytes per write ...
    int chunkDelayMs = 0;      // ... and the pause after each
    qint64 sent = 0;           // body bytes sent, over all answers
    QList<qint64> answers;     // body bytes sent by each answer, in the order they began

    // Body bytes sent by the answers from the first-th on.
    qint64 sentSince(qsizetype first) {
        std::lock_guard lock(mutex);
        qint64 total = 0;
        for (qsizetype i = first; i < answers.size(); ++i)
            total += answers.at(i);
        return total;
    }
};

// A real HTTP or HTTPS server on 127.0.0.1 at a random port, run by cpp-httplib on a thread of
// the test process. Routes may be added at any time; every request is logged.
class TestServer {
public:
    enum class Scheme { Http, Https };
    using Handler = std::function<void(const httplib::Request &, httplib::Response &)>;

    struct LoggedRequest {
        QString path; // with the query
        QString userAgent;
        QString acceptEncoding;
        QString range;      // the Range header, empty when none
        QString ifRange;    // the If-Range header
        int remotePort = 0; // the client's port: one per connection
    };

    explicit TestServer(Scheme scheme = Scheme::Http);
    ~TestServer();
    TestServer(const TestServer &) = delete;
    TestServer &operator=(const TestServer &) = delete;

    int port() const { return m_port; }
    QString baseUrl() const;                // "http://127.0.0.1:port"
    QString url(const QString &path) const; // baseUrl() + path
    // The same server under the name "localhost" (its certificate covers both).
    QString localhostUrl(const QString &path) const;

    void route(const QString &path, Handler handler);
    // Conveniences over route().
    void page(const QString &path, const QString &html,
              const QString &contentType = QStringLiteral("text/html"));
    void bytes(const QString &path, const QByteArray &body, const QString &contentType,
               const QMap<QString, QString> &headers = {});
    void redirect(const QString &path, const QString &location, int status = 301);
    // A body of size bytes sent in chunks of chunk bytes with delayMs between them.
    void slow(const QString &path, qint64 size, qint64 chunk, int delayMs);
    // Answers after waiting delayMs (or until the server stops).
    void delayed(const QString &path, int delayMs, const QByteArray &body);
    void resumable(const QString &path, std::shared_ptr<ServedFile> file);
    // An endless chain of slow pages: path?n=K answers after delayMs with a link to path?n=K+1
    // and one to the file /fK.pdf. A crawl started there runs until it is stopped.
    void endlessPages(const QString &path, int delayMs);

    QList<LoggedRequest> requests() const;
    QStringList requestedPaths() const;
    int hits(const QString &path) const;

    // Sleeps up to ms, returning early (false) when the server is being stopped.
    bool pause(int ms) const;

private:
    void dispatch(const httplib::Request &request, httplib::Response &response);

    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    Scheme m_scheme;
    int m_port = 0;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_stopped;
    bool m_stopping = false;
    std::map<QString, Handler> m_routes;
    QList<LoggedRequest> m_log;
};

// A CA and a server certificate for 127.0.0.1 and localhost, made once per test process with
// the openssl tool. Only clients given caFile() trust the HTTPS test servers.
struct TestCertificates {
    QString caFile;
    QString certFile;
    QString keyFile;
    static const TestCertificates &get();
};

// A listener on 127.0.0.1 whose accept queue is full: a connection attempt to it hangs
// until the client's connection time-out.
class StalledListener {
public:
    StalledListener();
    ~StalledListener();
    QString url() const;

private:
    int m_listener = -1;
    QList<int> m_fillers;
    int m_port = 0;
};

// A TCP server that accepts each connection and closes it without a word: the graceful close
// by the server before any answer, or a reset.
class ClosingServer {
public:
    enum class Close { Gracefully, Reset };
    explicit ClosingServer(Close how = Close::Gracefully);
    ~ClosingServer();
    QString url() const;

private:
    int m_listener = -1;
    int m_port = 0;
    std::thread m_thread;
};

} // namespace pellucor::test
