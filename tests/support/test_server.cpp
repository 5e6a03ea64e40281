/*
 * Provides loopback servers for network tests: a scriptable HTTP or HTTPS server, a listener that
 * never answers and one that closes each connection. In the scriptable server httplib passes
 * requests to dispatch(), which logs them and runs the handler registered for the path, or answers
 * 404. The convenience methods build such handlers and store them through route(). Routes, log and
 * stop flag share one mutex, which handlers must not find held, because those that wait do so in
 * pause() and take it there. Destruction wakes these waits before it joins the server thread.
 */
#include "support/test_server.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <chrono>
#include <httplib.h>
#include <initializer_list>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace pellucor::test {

TestServer::TestServer(Scheme scheme) : m_scheme(scheme) {
    if (scheme == Scheme::Https) {
        // The first HTTPS server in the process pays for making the certificates; later ones reuse
        // the files.
        const TestCertificates &certificates = TestCertificates::get();
        m_server =
            std::make_unique<httplib::SSLServer>(certificates.certFile.toLocal8Bit().constData(),
                                                 certificates.keyFile.toLocal8Bit().constData());
    } else {
        m_server = std::make_unique<httplib::Server>();
    }
    // An SSLServer is invalid when, for one, its certificate or key cannot be loaded.
    if (!m_server->is_valid())
        throw std::runtime_error("the test server could not be set up");
    auto handler = [this](const httplib::Request &request, httplib::Response &response) {
        dispatch(request, response);
    };
    // httplib gets one catch-all pattern before its thread starts; the real routes live in
    // m_routes, which can change under the mutex while requests run.
    m_server->Get(".*", handler);
    m_server->Post(".*", handler);
    // Connections are kept for as long as a client keeps them, as common servers do, so a
    // test sees how many a client opens.
    m_server->set_keep_alive_max_count(1000);
    // Binding comes before the thread starts, so port() is right as soon as the constructor
    // returns, and a failure can throw with no thread to join.
    m_port = m_server->bind_to_any_port("127.0.0.1");
    if (m_port <= 0)
        throw std::runtime_error("the test server could not bind to 127.0.0.1");
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    // stop() is ignored until the server runs, so a server stopped right away would never end.
    for (int i = 0; i < 5000 && !m_server->is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// The flag is set under the mutex so that a handler about to wait in pause() cannot miss the
// wake-up. Were the handlers not woken before the join, it would last as long as their remaining
// delays.
TestServer::~TestServer() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_stopped.notify_all();
    m_server->stop();
    if (m_thread.joinable())
        m_thread.join();
}

QString TestServer::baseUrl() const {
    return QStringLiteral("%1://127.0.0.1:%2")
        .arg(m_scheme == Scheme::Https ? QStringLiteral("https") : QStringLiteral("http"))
        .arg(m_port);
}

QString TestServer::url(const QString &path) const {
    return baseUrl() + path;
}

// The path goes in last: an escape such as %20 in it would be taken for a place marker by a later
// arg().
QString TestServer::localhostUrl(const QString &path) const {
    return QStringLiteral("%1://localhost:%2%3")
        .arg(m_scheme == Scheme::Https ? QStringLiteral("https") : QStringLiteral("http"))
        .arg(m_port)
        .arg(path);
}

// A second call for the same path replaces the handler. A request already dispatched keeps the
// copy it took.
void TestServer::route(const QString &path, Handler handler) {
    std::lock_guard lock(m_mutex);
    m_routes[path] = std::move(handler);
}

// The texts are converted here and captured by value, since the handler runs later on a server
// thread, after the arguments are gone.
void TestServer::page(const QString &path, const QString &html, const QString &contentType) {
    const std::string body = html.toStdString();
    const std::string type = contentType.toStdString();
    route(path, [body, type](const httplib::Request &, httplib::Response &response) {
        response.set_content(body, type.c_str());
    });
}

void TestServer::bytes(const QString &path, const QByteArray &body, const QString &contentType,
                       const QMap<QString, QString> &headers) {
    const std::string data = body.toStdString();
    const std::string type = contentType.toStdString();
    std::vector<std::pair<std::string, std::string>> extra;
    for (auto it = headers.begin(); it != headers.end(); ++it)
        extra.emplace_back(it.key().toStdString(), it.value().toStdString());
    route(path, [data, type, extra](const httplib::Request &, httplib::Response &response) {
        for (const auto &[name, value] : extra)
            response.set_header(name.c_str(), value);
        response.set_content(data, type.c_str());
    });
}

void TestServer::redirect(const QString &path, const QString &location, int status) {
    const std::string target = location.toStdString();
    route(path, [target, status](const httplib::Request &, httplib::Response &response) {
        response.set_redirect(target, status);
    });
}

// httplib calls the provider again with a growing offset until size bytes are out; length is what
// remains. With size 10 and chunk 4 the writes are 4, 4 and 2 bytes, with a pause before the
// second and the third. Returning false breaks the answer off, so a stopping server need not
// finish the body.
void TestServer::slow(const QString &path, qint64 size, qint64 chunk, int delayMs) {
    route(path,
          [this, size, chunk, delayMs](const httplib::Request &, httplib::Response &response) {
              response.set_content_provider(
                  size_t(size), "application/octet-stream",
                  [this, chunk, delayMs](size_t offset, size_t length, httplib::DataSink &sink) {
                      if (offset > 0 && !pause(delayMs))
                          return false;
                      const std::string data(size_t(qMin<qint64>(chunk, qint64(length))), 'x');
                      return sink.write(data.data(), data.size());
                  });
          });
}

void TestServer::delayed(const QString &path, int delayMs, const QByteArray &body) {
    const std::string data = body.toStdString();
    route(path, [this, delayMs, data](const httplib::Request &, httplib::Response &response) {
        // The result is ignored: a server being stopped sends the body at once instead of dropping
        // it.
        pause(delayMs);
        response.set_content(data, "application/octet-stream");
    });
}

void TestServer::resumable(const QString &path, std::shared_ptr<ServedFile> file) {
    route(path, [this, file](const httplib::Request &request, httplib::Response &response) {
        // This route answers ranges itself; httplib would cut the body once more.
        const std::string range = request.get_header_value("Range");
        const std::string ifRange = request.get_header_value("If-Range");
        const_cast<httplib::Request &>(request).ranges.clear();
        // Held until the handler returns, so headers and body describe one state of the file. The
        // provider runs after that, which is why it can lock the same mutex again.
        std::lock_guard lock(file->mutex);
        const qint64 size = file->body.size();
        qint64 from = 0;
        bool partial = false;
        // Only the open-ended form "bytes=N-" counts as a range; "bytes=0-99" gets the whole file.
        // The prefix test comes first, so back() is not called on an empty header.
        if (file->honoursRange && range.rfind("bytes=", 0) == 0 && range.back() == '-') {
            from = std::stoll(range.substr(6));
            partial = !file->checksIfRange || ifRange.empty() ||
                      ifRange == file->etag.toStdString() ||
                      ifRange == file->lastModified.toStdString();
            // A 416 returns before the bookkeeping below: it adds no entry to answers and leaves
            // dropAfter set for the next answer.
            if (partial && from >= size) {
                response.status = 416;
                response.set_header("Content-Range", "bytes */" + std::to_string(size));
                return;
            }
            if (!partial)
                from = 0;
        }
        if (!file->etag.isEmpty())
            response.set_header("ETag", file->etag.toStdString());
        if (!file->lastModified.isEmpty())
            response.set_header("Last-Modified", file->lastModified.toStdString());
        if (file->honoursRange)
            response.set_header("Accept-Ranges", "bytes");
        response.status = partial ? 206 : 200;
        if (partial)
            response.set_header("Content-Range", "bytes " + std::to_string(from) + "-" +
                                                     std::to_string(size - 1) + "/" +
                                                     std::to_string(size));
        // A copy for this answer alone, so a test may change the file while the answer is still
        // being sent.
        const std::string body = file->body.mid(from).toStdString();
        // An index rather than a pointer, because later answers append to the list and may move
        // its elements.
        const qsizetype answer = file->answers.size();
        file->answers.append(0);
        // Taken and reset in one step, so a client's retry is not cut off too.
        const qint64 drop = std::exchange(file->dropAfter, -1);
        const qint64 chunk = file->chunk;
        const int delayMs = file->chunkDelayMs;
        const auto provide = [this, file, body, answer, drop, chunk,
                              delayMs](size_t offset, size_t length, httplib::DataSink &sink) {
            // Offsets count from the start of this answer's body, not of the file. With drop 100
            // and chunk 64 the writes are 64 and 36 bytes, then the answer breaks off at offset
            // 100.
            if (drop >= 0 && qint64(offset) >= drop)
                return false;
            if (offset > 0 && delayMs > 0 && !pause(delayMs))
                return false;
            qint64 n = qMin<qint64>(chunk, qint64(length));
            if (drop >= 0)
                n = qMin<qint64>(n, drop - qint64(offset));
            if (!sink.write(body.data() + offset, size_t(n)))
                return false;
            // Locked only after the write, so a slow client does not hold up other answers. The
            // counts are bytes handed to the connection, which may be more than the client has
            // read.
            std::lock_guard sentLock(file->mutex);
            file->sent += n;
            file->answers[answer] += n;
            return true;
        };
        // The full size is announced even when a drop is due, so the client can tell that the body
        // was cut short.
        response.set_content_provider(body.size(), "application/octet-stream", provide);
    });
}

void TestServer::endlessPages(const QString &path, int delayMs) {
    route(path,
          [this, path, delayMs](const httplib::Request &request, httplib::Response &response) {
              // One route serves the whole chain, since lookup ignores the query. The address a
              // crawl starts from must carry a numeric n, as std::stoi throws without one.
              const int n = std::stoi(request.get_param_value("n"));
              pause(delayMs);
              response.set_content(
                  QStringLiteral("<a href=\"%1?n=%2\">next</a> <a href=\"/f%3.pdf\">f</a>")
                      .arg(path)
                      .arg(n + 1)
                      .arg(n)
                      .toStdString(),
                  "text/html");
          });
}

// The wait releases the mutex, so other requests are logged and dispatched meanwhile. True means
// the full time passed; a server already stopping gives false at once.
bool TestServer::pause(int ms) const {
    std::unique_lock lock(m_mutex);
    return !m_stopped.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_stopping; });
}

QList<TestServer::LoggedRequest> TestServer::requests() const {
    std::lock_guard lock(m_mutex);
    return m_log;
}

QStringList TestServer::requestedPaths() const {
    QStringList paths;
    // requests() locks and returns a copy; taking the mutex here as well would deadlock, as it is
    // not recursive.
    for (const LoggedRequest &request : requests())
        paths.append(request.path);
    return paths;
}

// Compares the whole logged target, so a request for "/a?n=1" is no hit for "/a".
int TestServer::hits(const QString &path) const {
    return int(requestedPaths().count(path));
}

// The handler is copied under the lock and run after it is released. Run inside, it would deadlock
// in pause(), and one slow answer would block the rest.
void TestServer::dispatch(const httplib::Request &request, httplib::Response &response) {
    Handler handler;
    {
        std::lock_guard lock(m_mutex);
        // Logged before the lookup, so requests that end in 404 are counted too. The log keeps the
        // target with its query, while routes are found by the path without it.
        m_log.append({QString::fromStdString(request.target),
                      QString::fromStdString(request.get_header_value("User-Agent")),
                      QString::fromStdString(request.get_header_value("Accept-Encoding")),
                      QString::fromStdString(request.get_header_value("Range")),
                      QString::fromStdString(request.get_header_value("If-Range")),
                      request.remote_port});
        auto it = m_routes.find(QString::fromStdString(request.path));
        if (it != m_routes.end())
            handler = it->second;
    }
    if (handler) {
        handler(request, response);
    } else {
        response.status = 404;
        response.set_content("<html><body>Not here</body></html>", "text/html");
    }
}

const TestCertificates &TestCertificates::get() {
    // Initialised once even when threads race for it; if making the files throws, the next call
    // tries again. The folder is static as well, because the returned paths must stay valid until
    // the process ends.
    static const TestCertificates certificates = [] {
        static QTemporaryDir folder;
        if (!folder.isValid())
            throw std::runtime_error("no temporary folder for the test certificates");
        const QString dir = folder.path();
        auto run = [&](std::initializer_list<const char *> words) {
            QStringList arguments;
            for (const char *word : words)
                arguments.append(QString::fromLatin1(word));
            QProcess process;
            process.setWorkingDirectory(dir);
            process.start(QStringLiteral("openssl"), arguments);
            // waitForFinished() is also false when openssl cannot be started, so a missing tool
            // ends up here with an empty error text.
            if (!process.waitForFinished(60000) || process.exitCode() != 0)
                throw std::runtime_error("openssl failed: " +
                                         process.readAllStandardError().toStdString());
        };
        // The CA signs the server certificate below; -nodes leaves the keys without a passphrase,
        // which nobody could type in a test run.
        run({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
             "-keyout", "ca.key", "-out", "ca.pem", "-days", "2", "-subj", "/CN=Pellucor Test CA",
             "-addext", "basicConstraints=critical,CA:TRUE", "-addext",
             "keyUsage=critical,keyCertSign,cRLSign"});
        run({"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
             "-keyout", "server.key", "-out", "server.csr", "-subj", "/CN=localhost"});
        QFile extensions(dir + QStringLiteral("/server.ext"));
        if (!extensions.open(QIODevice::WriteOnly))
            throw std::runtime_error("cannot write the certificate extensions");
        // Clients match the host against subjectAltName, so it lists both the address used by
        // baseUrl() and the name used by localhostUrl().
        extensions.write("subjectAltName=DNS:localhost,IP:127.0.0.1\n"
                         "basicConstraints=CA:FALSE\n"
                         "extendedKeyUsage=serverAuth\n");
        // Closing flushes the buffered text; openssl reads the file in the next step.
        extensions.close();
        run({"x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
             "-CAcreateserial", "-out", "server.pem", "-days", "2", "-extfile", "server.ext"});
        TestCertificates made;
        made.caFile = dir + QStringLiteral("/ca.pem");
        made.certFile = dir + QStringLiteral("/server.pem");
        made.keyFile = dir + QStringLiteral("/server.key");
        return made;
    }();
    return certificates;
}

namespace {

// The port is left at 0, so the system picks a free one and getsockname() reads it back. The
// caller owns the returned descriptor.
int ListenOnLoopback(int backlog, int *port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        ::listen(fd, backlog) != 0)
        throw std::runtime_error("cannot listen on 127.0.0.1");
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
    *port = ntohs(address.sin_port);
    return fd;
}

} // namespace

// With backlog 0 the queue has room for hardly any connection, so four attempts overfill it. The
// fillers stay open until destruction, since they are what keeps it full.
StalledListener::StalledListener() {
    m_listener = ListenOnLoopback(0, &m_port);
    // Fill the accept queue; nobody accepts, so later SYNs go unanswered.
    for (int i = 0; i < 4; ++i) {
        // Non-blocking, or the constructor would itself hang on the first attempt that finds the
        // queue full.
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(quint16(m_port));
        ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
        m_fillers.append(fd);
    }
    ::usleep(100 * 1000);
}

StalledListener::~StalledListener() {
    for (int fd : m_fillers)
        ::close(fd);
    ::close(m_listener);
}

QString StalledListener::url() const {
    return QStringLiteral("http://127.0.0.1:%1/").arg(m_port);
}

ClosingServer::ClosingServer(Close how) {
    m_listener = ListenOnLoopback(16, &m_port);
    // Clients are served one after another on this thread, so one that lingers delays those behind
    // it.
    m_thread = std::thread([this, how] {
        while (true) {
            const int client = ::accept(m_listener, nullptr, nullptr);
            if (client < 0)
                return; // the listener was shut down
            // Read the request, then close in order (FIN, not a reset).
            char buffer[4096];
            // Each recv() gives up after a second, so a client that sends nothing cannot hold the
            // loop for ever.
            timeval wait{1, 0};
            ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
            (void)::recv(client, buffer, sizeof buffer, 0);
            if (how == Close::Reset) {
                // Lingering switched on with a time of 0 makes close() send a reset instead of a
                // FIN.
                const linger hard{1, 0};
                ::setsockopt(client, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
                ::close(client);
                continue;
            }
            ::shutdown(client, SHUT_WR);
            // Reads until the client closes or a second passes in silence. Closing with unread
            // data would turn the orderly end into a reset.
            while (::recv(client, buffer, sizeof buffer, 0) > 0) {
            }
            ::close(client);
        }
    });
}

// Shutting the listener down makes the blocked accept() fail, which ends the loop; without that
// the join would not return. A client still being served is finished first.
ClosingServer::~ClosingServer() {
    ::shutdown(m_listener, SHUT_RDWR);
    ::close(m_listener);
    m_thread.join();
}

QString ClosingServer::url() const {
    return QStringLiteral("http://127.0.0.1:%1/").arg(m_port);
}

} // namespace pellucor::test
