// Servers that misbehave on purpose: every request ends, in bounded time and memory, with the
// failure kind its caller decides by.

#include "core/crawler/page_fetcher.h"
#include "core/net/http_client.h"
#include "core/options/crawl_options.h"
#include "support/qt_printers.h"
#include "support/test_server.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <atomic>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <zlib.h>

using namespace pellucor;
using pellucor::test::TestCertificates;
using pellucor::test::TestServer;

namespace {

// The read time-out is a parameter because the tests that wait for it to expire shorten it; 400
// ms, for instance, ends a one-second drip early.
HttpOptions Options(int readTimeoutMs = 2000) {
    HttpOptions options;
    options.connectTimeoutMs = 2000;
    options.readTimeoutMs = readTimeoutMs;
    options.userAgent = QStringLiteral("PellucorTest/1.0");
    return options;
}

struct Fetched {
    HttpResult result;
    QByteArray body;
    qint64 ms = 0;
};

// The cap goes to the sink rather than to the client, so a sink that is full is what ends an
// oversized download. The clock covers the whole call, including connecting and redirects, and the
// body is copied out even on failure so tests can check what was kept.
Fetched Get(const QString &url, const HttpOptions &options = Options(), qint64 cap = -1) {
    MemorySink sink(cap);
    QElapsedTimer clock;
    clock.start();
    Fetched fetched;
    fetched.result = HttpClient(options).get(url, sink);
    fetched.ms = clock.elapsed();
    fetched.body = sink.data();
    return fetched;
}

// Loops because send may take just part of the data. Returns false once the peer is gone, which
// scripts use as their signal to stop; empty data counts as sent.
bool SendAll(int fd, const QByteArray &data) {
    qsizetype sent = 0;
    while (sent < data.size()) {
        // Without MSG_NOSIGNAL, writing to a connection the client has already dropped would raise
        // SIGPIPE and end the whole test process.
        const ssize_t n =
            ::send(fd, data.constData() + sent, size_t(data.size() - sent), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += n;
    }
    return true;
}

// A TCP server on 127.0.0.1 that hands each accepted connection, after reading the request
// head, to a script of its own: for what a well-behaved HTTP library cannot be made to send.
class RawServer {
public:
    using Script = std::function<void(int fd, const std::atomic<bool> &stopping)>;

    // The port is left at zero, so the system picks a free one and tests do not collide. The
    // thread starts last, when the listener and port it relies on are in place.
    explicit RawServer(Script script) : m_script(std::move(script)) {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (m_listener < 0 ||
            ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
            ::listen(m_listener, 16) != 0)
            throw std::runtime_error("cannot listen on 127.0.0.1");
        // Reads back the port the system chose, which url() needs.
        socklen_t length = sizeof address;
        ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] {
            // Connections are served one after another on this thread, so a script that does not
            // return keeps later clients waiting.
            while (true) {
                const int client = ::accept(m_listener, nullptr, nullptr);
                if (client < 0)
                    return; // the listener was shut down
                // The request is drained before the script runs because closing a socket with
                // unread data makes TCP send a reset, which would turn an intended orderly close
                // into a different failure.
                readHead(client);
                m_script(client, m_stopping);
                ::close(client);
            }
        });
    }
    ~RawServer() {
        // The flag is raised first so that a running script can return, and shutdown then wakes a
        // blocked accept. The join is needed before the members go away, because the thread still
        // uses them. A script that ignores the flag must end by itself or this blocks.
        m_stopping = true;
        ::shutdown(m_listener, SHUT_RDWR);
        ::close(m_listener);
        m_thread.join();
    }
    QString url(const QString &path = QStringLiteral("/")) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path);
    }

private:
    static void readHead(int fd) {
        // A client that connects and sends nothing would otherwise hold the single server thread;
        // after two seconds without data the script runs anyway.
        timeval wait{2, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        QByteArray head;
        char buffer[4096];
        // The bytes are collected across reads because the blank line that ends the head may be
        // split between two of them.
        while (!head.contains("\r\n\r\n")) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                return;
            head.append(buffer, n);
        }
    }

    Script m_script;
    int m_listener = -1;
    int m_port = 0;
    // Written by the destroying thread while the server thread reads it, hence atomic.
    std::atomic<bool> m_stopping{false};
    std::thread m_thread;
};

// Sleeps up to ms in short steps, returning false as soon as the server is stopping.
bool Pause(int ms, const std::atomic<bool> &stopping) {
    // A pause of 1000 ms is 50 steps of 20 ms, so a stopping server is noticed after about one
    // step instead of after the full second.
    for (int waited = 0; waited < ms; waited += 20) {
        if (stopping)
            return false;
        ::usleep(20 * 1000);
    }
    return !stopping;
}

// Holds the connection open without a word until the client leaves or the server stops.
void HoldOpen(int fd, const std::atomic<bool> &stopping) {
    // The short receive time-out is what brings the loop back to look at the stopping flag about
    // every 50 ms.
    timeval wait{0, 50 * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    char buffer[256];
    while (!stopping) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        // Zero means the client closed. EAGAIN and EWOULDBLOCK mean just that the 50 ms passed, so
        // the loop goes on; other errors end it. Bytes that do arrive are thrown away.
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK))
            return;
    }
}

// A gzip stream of `total` zero bytes, compressed as it is asked for: a few kilobytes on the
// wire for every megabyte it expands to, so a bomb of any size costs the server nothing.
class GzipZeros {
public:
    explicit GzipZeros(qint64 total) : m_left(total) {
        // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its
        // own format, to match the Content-Encoding the test announces. The stream must start
        // zeroed, as m_stream does, so that zlib uses its default allocators.
        deflateInit2(&m_stream, 9, Z_DEFLATED, 16 + MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
    }
    ~GzipZeros() { deflateEnd(&m_stream); }

    // The next piece of the compressed stream; empty once it is complete. Zeros compress so
    // well that deflate may hold back its output for many megabytes of input.
    QByteArray next() {
        QByteArray out;
        // An empty result tells the caller that the stream has ended, so a round in which deflate
        // merely held back its output must not be returned; it feeds more input instead.
        while (out.isEmpty() && !m_finished)
            out = feed();
        return out;
    }

private:
    QByteArray feed() {
        // One block of 1 MiB is shared by all calls, so 10 GiB of input is 10240 rounds over the
        // same memory.
        static const QByteArray zeros(1 << 20, '\0');
        const qint64 now = std::min<qint64>(m_left, zeros.size());
        m_left -= now;
        // The cast is there because zlib's input pointer is not const by default; deflate reads
        // the block and does not write to it.
        m_stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(zeros.constData()));
        m_stream.avail_in = uInt(now);
        // The last block is passed with Z_FINISH so that zlib flushes what it holds and writes the
        // trailer. A total of zero goes straight to this case and yields a valid empty stream.
        const int flush = m_left == 0 ? Z_FINISH : Z_NO_FLUSH;
        QByteArray out;
        char buffer[16384];
        // A completely filled buffer may mean that more output is waiting, so deflate is called
        // again. While finishing, the loop also continues until Z_STREAM_END, otherwise the
        // trailer could be lost.
        do {
            m_stream.next_out = reinterpret_cast<Bytef *>(buffer);
            m_stream.avail_out = sizeof buffer;
            const int status = deflate(&m_stream, flush);
            out.append(buffer, qsizetype(sizeof buffer - m_stream.avail_out));
            if (status == Z_STREAM_END)
                m_finished = true;
        } while (m_stream.avail_out == 0 || (flush == Z_FINISH && !m_finished));
        return out;
    }

    z_stream m_stream{};
    qint64 m_left;
    bool m_finished = false;
};

// Streams what next() gives as the chunked body of path; wireBytes counts what went out.
void Streamed(TestServer &server, const QString &path, const QMap<QString, QString> &headers,
              std::function<std::function<QByteArray()>()> makeSource,
              std::shared_ptr<std::atomic<qint64>> wireBytes) {
    // The handler captures by copy, as it runs after this function has returned. The byte counter
    // is shared, so the test can read it while or after the server writes.
    server.route(path, [headers, makeSource, wireBytes](const httplib::Request &,
                                                        httplib::Response &response) {
        for (auto it = headers.begin(); it != headers.end(); ++it)
            response.set_header(it.key().toStdString(), it.value().toStdString());
        // A new source is made for each request, so a second fetch of the same path starts from
        // the beginning; the bomb test relies on this. It is held by shared pointer because the
        // provider is called repeatedly and must carry on where it stopped.
        auto source = std::make_shared<std::function<QByteArray()>>(makeSource());
        response.set_chunked_content_provider(
            "application/octet-stream", [source, wireBytes](size_t, httplib::DataSink &sink) {
                const QByteArray piece = (*source)();
                // An empty piece is the end mark: done() closes the chunked body properly, so a
                // source must not return one while it still has data.
                if (piece.isEmpty()) {
                    sink.done();
                    return true;
                }
                *wireBytes += piece.size();
                // A false result, when the client has gone, makes httplib stop asking for pieces.
                // The piece has been counted by then, so the counter may run slightly ahead of
                // what was delivered.
                return sink.write(piece.constData(), size_t(piece.size()));
            });
    });
}

} // namespace

TEST(HostileServer, ADroppedConnectionMidBodyIsAFailureWithWhatArrived) {
    struct Case {
        const char *name;
        QByteArray head;
        QByteArray body;
        bool reset;
    };
    // Chunk sizes are hexadecimal: 3e8 is 1000. The second case completes one chunk of 1000 bytes,
    // then promises another and sends 10 of it, so up to 1010 bytes can arrive.
    const Case cases[] = {
        {"length promised, then closed",
         "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 100000\r\n\r\n",
         QByteArray(1000, 'a'), false},
        {"chunked, then closed",
         "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nTransfer-Encoding: chunked\r\n\r\n",
         "3e8\r\n" + QByteArray(1000, 'a') + "\r\n3e8\r\n" + QByteArray(10, 'b'), false},
        {"length promised, then reset",
         "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 100000\r\n\r\n",
         QByteArray(1000, 'a'), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RawServer server([&](int fd, const std::atomic<bool> &) {
            // The pause after sending gives the client time to read, because a reset may discard
            // data that is still waiting in its socket.
            SendAll(fd, c.head + c.body);
            ::usleep(100 * 1000);
            if (c.reset) {
                // Lingering switched on with a time of zero makes the close that follows send a
                // reset instead of the normal end of stream.
                linger hard{1, 0};
                ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
            }
        });
        const Fetched fetched = Get(server.url());
        EXPECT_EQ(fetched.result.failure, HttpFailure::Other);
        EXPECT_FALSE(fetched.result.error.isEmpty());
        EXPECT_EQ(fetched.result.status, 200);
        // What did arrive is kept: the crawl scans a cut page as far as it got.
        EXPECT_TRUE(fetched.body.startsWith(QByteArray(1000, 'a')));
        // The upper bound is the chunked case, 1000 + 10 bytes: chunk size lines must not leak
        // into the body.
        EXPECT_LE(fetched.body.size(), 1010);
    }
}

TEST(HostileServer, ADripOfOneByteASecondEndsAtTheReadTimeout) {
    RawServer server([](int fd, const std::atomic<bool> &stopping) {
        SendAll(fd, "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 100\r\n\r\n");
        // Each gap of 1000 ms is longer than the 400 ms the client waits. The loop ends when the
        // client has gone or the server is being destroyed.
        while (SendAll(fd, "x") && Pause(1000, stopping)) {
        }
    });
    const Fetched fetched = Get(server.url(), Options(400));
    EXPECT_EQ(fetched.result.failure, HttpFailure::ReadTimeout);
    EXPECT_EQ(fetched.result.error, QStringLiteral("Read timed out."));
    // One byte follows the head at once and the next comes a second later, so more than two would
    // mean the client waited past its limit.
    EXPECT_LE(fetched.body.size(), 2);
    EXPECT_LT(fetched.ms, 5000);
}

TEST(HostileServer, AServerThatAcceptsAndNeverAnswersEndsAtTheReadTimeout) {
    struct Case {
        const char *name;
        QByteArray first; // sent before the silence
    };
    const Case cases[] = {
        {"not a word", {}},
        {"half a status line", "HTTP/1.1 2"},
        {"headers, then no body", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The script holds the connection after its first bytes, since returning would close it
        // and the client would see a dropped connection instead of silence.
        RawServer server([&](int fd, const std::atomic<bool> &stopping) {
            SendAll(fd, c.first);
            HoldOpen(fd, stopping);
        });
        const Fetched fetched = Get(server.url(), Options(500));
        EXPECT_EQ(fetched.result.failure, HttpFailure::ReadTimeout);
        // Applies to the third case too: complete headers that promise 10 bytes must not produce
        // any body.
        EXPECT_TRUE(fetched.body.isEmpty());
        EXPECT_LT(fetched.ms, 5000);
    }
}

TEST(HostileServer, RedirectLoopsEndAtTheLimit) {
    TestServer server;
    // The first loop is a page pointing at itself; the second goes through two pages and mixes a
    // relative with an absolute target and 302 with 307, so the limit has to count hops and not
    // repeats of one address.
    server.redirect(QStringLiteral("/self"), QStringLiteral("/self"));
    server.redirect(QStringLiteral("/a"), QStringLiteral("/b"), 302);
    server.redirect(QStringLiteral("/b"), server.url(QStringLiteral("/a")), 307);
    for (const char *path : {"/self", "/a"}) {
        SCOPED_TRACE(path);
        const Fetched fetched = Get(server.url(QString::fromLatin1(path)));
        EXPECT_EQ(fetched.result.failure, HttpFailure::TooManyRedirects);
        EXPECT_EQ(fetched.result.error,
                  QStringLiteral("Maximum number of redirects exceeded (9)."));
        // The text of the redirecting pages must not end up in the caller's body.
        EXPECT_TRUE(fetched.body.isEmpty());
    }
    // One first request and nine redirects followed, not one more.
    EXPECT_EQ(server.hits(QStringLiteral("/self")), 10);
}

TEST(HostileServer, RedirectsToOtherSchemesAreRefusedWithoutAFetch) {
    TestServer server;
    // Three targets carry this server's own port, so an attempt to contact them as if they were
    // HTTP could show up in its request list.
    const QString targets[] = {
        QStringLiteral("file:///etc/passwd"),
        QStringLiteral("ftp://127.0.0.1:%1/x").arg(server.port()),
        QStringLiteral("gopher://127.0.0.1:%1/x").arg(server.port()),
        QStringLiteral("dict://127.0.0.1:%1/x").arg(server.port()),
        QStringLiteral("javascript:alert(1)"),
        QStringLiteral("data:text/html,<a href=x>"),
    };
    int n = 0;
    for (const QString &target : targets) {
        SCOPED_TRACE(target.toStdString());
        // Each target gets a path of its own, /to1 to /to6, and n ends as the number of requests
        // the server should have seen.
        const QString path = QStringLiteral("/to%1").arg(++n);
        server.redirect(path, target);
        const Fetched fetched = Get(server.url(path));
        EXPECT_EQ(fetched.result.failure, HttpFailure::InvalidUrl);
        EXPECT_TRUE(
            fetched.result.error.startsWith(QStringLiteral("Redirect to an unsupported address: ")))
            << fetched.result.error.toStdString();
        EXPECT_TRUE(fetched.body.isEmpty());
    }
    // Nothing but the redirecting pages was ever asked for.
    EXPECT_EQ(server.requests().size(), n);
}

TEST(HostileServer, AGzipBombIsCutAtTheCapWhileItExpands) {
    TestServer server;
    const qint64 tenGigabytes = qint64(10) << 30;
    auto wireBytes = std::make_shared<std::atomic<qint64>>(0);
    Streamed(
        server, QStringLiteral("/bomb"),
        {{QStringLiteral("Content-Encoding"), QStringLiteral("gzip")}},
        [tenGigabytes] {
            // The compressor is shared by pointer because std::function needs a copyable callable,
            // and copying a live zlib stream would break it.
            auto zeros = std::make_shared<GzipZeros>(tenGigabytes);
            return [zeros] {
                return zeros->next();
            };
        },
        wireBytes);

    // 4 << 20 is 4194304, the number the error text below must contain. It limits the expanded
    // bytes, not the compressed ones.
    const qint64 cap = 4 << 20;
    const Fetched fetched = Get(server.url(QStringLiteral("/bomb")), Options(), cap);
    EXPECT_EQ(fetched.result.failure, HttpFailure::Write);
    EXPECT_EQ(fetched.result.error,
              QStringLiteral("The page is larger than 4194304 bytes and was cut there."));
    // Exactly the cap: the block that crosses the limit is kept up to it and the remainder
    // dropped.
    EXPECT_EQ(fetched.body.size(), cap);
    EXPECT_EQ(fetched.body.count('\0'), cap); // never compare 4 MB in a failure message
    // Cut off as the stream expanded, not after all of it had arrived.
    EXPECT_LT(wireBytes->load(), qint64(64) << 20);

    // The crawl's page fetch keeps its cap on the decoded bytes as well and scans what it got.
    CrawlOptions crawl;
    crawl.ConnectionTimeout = 2000;
    crawl.ResponseTimeout = 2000;
    // A smaller cap than above, 1 MiB, set through the crawl's own options to go through FetchPage
    // instead of the bare client.
    crawl.MaxPageSize = 1 << 20;
    StopRequested stop;
    const QString page = FetchPage(server.url(QStringLiteral("/bomb")), crawl, stop);
    // A NUL ends the decoded text, so the page comes out empty, but bounded and on time.
    EXPECT_TRUE(page.isEmpty());
}

TEST(HostileServer, AHugePageIsCutAtThePageCap) {
    TestServer server;
    const qint64 total = qint64(200) << 20;
    auto wireBytes = std::make_shared<std::atomic<qint64>>(0);
    Streamed(
        server, QStringLiteral("/huge.html"), {},
        [total] {
            // The remaining count sits behind a shared pointer so that copies of the returned
            // function continue the same stream.
            auto left = std::make_shared<qint64>(total);
            return [left] {
                // One line is 23 bytes, so a piece is 23 × 2048 = 47104 bytes. Building it once
                // keeps the server's cost low for a 200 MiB page.
                static const QByteArray line =
                    QByteArray("<a href=\"/f.pdf\">f</a>\n").repeated(2048);
                if (*left <= 0)
                    return QByteArray();
                // The last piece is shortened so that the total comes to exactly 200 MiB.
                const QByteArray piece = line.left(qsizetype(std::min<qint64>(*left, line.size())));
                *left -= piece.size();
                return piece;
            };
        },
        wireBytes);

    CrawlOptions crawl;
    crawl.ConnectionTimeout = 2000;
    crawl.ResponseTimeout = 2000;
    crawl.MaxPageSize = 2 << 20;
    StopRequested stop;
    const QString page = FetchPage(server.url(QStringLiteral("/huge.html")), crawl, stop);
    // Cut at the cap and given its line breaks: never more than the cap plus a CR per line.
    EXPECT_GT(page.size(), crawl.MaxPageSize / 2);
    // Each 23-byte line gains one CR, about 4.3 percent, which stays under the 5 percent allowed
    // here. For a cap of 2097152 that is roughly 91180 extra characters against an allowance of
    // 104857.
    EXPECT_LE(page.size(), crawl.MaxPageSize + crawl.MaxPageSize / 20);
    EXPECT_TRUE(page.startsWith(QStringLiteral("<a href=\"/f.pdf\">f</a>\r\n")));
    // Of the 200 MiB on offer less than 64 may have been written, which shows that the transfer
    // was broken off and not read to the end and trimmed. The margin leaves room for data buffered
    // in the sockets.
    EXPECT_LT(wireBytes->load(), qint64(64) << 20);
}

TEST(HostileServer, ALyingContentLengthGivesWhatWasPromisedOrFails) {
    struct Case {
        const char *name;
        int promised;
        // Rows that do not set this send 100 bytes, so a promise of 10 is too short and one of
        // 1000 too long.
        int sent = 100;
        bool holdOpen = false; // the server keeps the connection open after what it sent
        HttpFailure failure = HttpFailure::None;
        int kept; // body bytes the caller gets
    };
    const Case cases[] = {
        // The length decides where the body ends; the rest is never taken as page text.
        {.name = "shorter than the body", .promised = 10, .kept = 10},
        {.name = "shorter, connection left open", .promised = 10, .holdOpen = true, .kept = 10},
        {.name = "longer, then closed",
         .promised = 1000,
         .failure = HttpFailure::Other,
         .kept = 100},
        {.name = "longer, then silent",
         .promised = 1000,
         .holdOpen = true,
         .failure = HttpFailure::ReadTimeout,
         .kept = 100},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RawServer server([&](int fd, const std::atomic<bool> &stopping) {
            SendAll(fd,
                    QByteArray("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: ") +
                        QByteArray::number(c.promised) + "\r\n\r\n" + QByteArray(c.sent, 'z'));
            // Without the hold the script returns and the connection closes, which is what
            // separates the Other failure from the ReadTimeout one for the same promise of 1000.
            if (c.holdOpen)
                HoldOpen(fd, stopping);
        });
        const Fetched fetched = Get(server.url(), Options(500));
        EXPECT_EQ(fetched.result.failure, c.failure) << fetched.result.error.toStdString();
        // Compares the full content, so with 10 promised and 100 sent the other 90 bytes must be
        // gone, and with 1000 promised the 100 that came must be kept.
        EXPECT_EQ(fetched.body, QByteArray(c.kept, 'z'));
        EXPECT_LT(fetched.ms, 5000);
    }
}

TEST(HostileServer, HugeHeadersAreRefusedBeforeTheyGrowWithoutBound) {
    struct Case {
        const char *name;
        QByteArray headers;
    };
    // Each of these lines is 21 to 25 bytes long, far below a limit per line, but together they
    // come to about 1.49 MB, so this case exercises the limit on the total.
    QByteArray flood;
    for (int i = 0; i < 60000; ++i)
        flood += "X-Flood-" + QByteArray::number(i) + ": " + QByteArray(8, 'v') + "\r\n";
    const Case cases[] = {
        {"a 1 MB header line", "X-Long: " + QByteArray(1 << 20, 'h') + "\r\n"},
        {"a 1 MB location", "Location: /" + QByteArray(1 << 20, 'l') + "\r\n"},
        {"a flood of 60,000 headers", flood},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RawServer server([&](int fd, const std::atomic<bool> &) {
            // The result of SendAll is ignored on purpose of the case: the client is expected to
            // hang up while the headers are still being sent.
            SendAll(fd, "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n" + c.headers +
                            "Content-Length: 4\r\n\r\nbody");
        });
        const Fetched fetched = Get(server.url());
        // libcurl takes at most 100 KB per header line and 300 KB of headers in all.
        EXPECT_EQ(fetched.result.failure, HttpFailure::Other) << fetched.result.error.toStdString();
        EXPECT_FALSE(fetched.result.error.isEmpty());
        // The word "body" follows the oversized headers, so an empty result shows that the client
        // gave up before reaching it.
        EXPECT_TRUE(fetched.body.isEmpty());
        EXPECT_LT(fetched.ms, 5000);
    }
}

namespace {

// Server certificates the trusted test CA, or a stranger, signs with chosen names and dates:
// made with the openssl tool, the way the trusted ones are.
class CertificateMaker {
public:
    CertificateMaker() {
        if (!m_dir.isValid())
            throw std::runtime_error("no temporary folder for certificates");
    }

    // Both are full paths into the maker's temporary folder, so they are valid only while the
    // maker exists.
    struct Made {
        QString cert;
        QString key;
    };

    // Signed by the trusted test CA with openssl ca, which can date a certificate in the past.
    Made signedByTestCa(const QString &name, const QString &startDate, const QString &endDate,
                        const QString &subjectAltName) {
        const TestCertificates &trusted = TestCertificates::get();
        // The CA's private key is expected under this name in the folder that holds the CA
        // certificate.
        const QString caKey = QFileInfo(trusted.caFile).absolutePath() + QStringLiteral("/ca.key");
        writeFile(name + QStringLiteral(".ext"),
                  QStringLiteral("subjectAltName=%1\nbasicConstraints=CA:FALSE\n"
                                 "extendedKeyUsage=serverAuth\n")
                      .arg(subjectAltName)
                      .toUtf8());
        // The database is emptied on each call, so openssl ca sees no earlier certificates; the
        // serial number still moves on through m_serial.
        writeFile(QStringLiteral("index.txt"), {});
        // The relative names in this configuration work because run() starts openssl inside the
        // temporary folder.
        writeFile(QStringLiteral("ca.cnf"), "[ca]\ndefault_ca = test\n"
                                            "[test]\ndatabase = index.txt\nnew_certs_dir = .\n"
                                            "serial = serial\ndefault_md = sha256\n"
                                            "policy = anything\nunique_subject = no\n"
                                            "[anything]\ncommonName = supplied\n");
        // openssl reads the serial as hexadecimal with an even number of digits, hence the
        // padding: 1 is written as 01, and 16 as 10.
        writeFile(QStringLiteral("serial"),
                  QByteArray::number(++m_serial, 16).rightJustified(2, '0') + "\n");
        // Two steps are needed: this one makes a new key and a signing request, and the next has
        // the CA sign it with the given dates and the extensions from the .ext file.
        run({QStringLiteral("req"), QStringLiteral("-newkey"), QStringLiteral("ec"),
             QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"),
             QStringLiteral("-nodes"), QStringLiteral("-keyout"), name + QStringLiteral(".key"),
             QStringLiteral("-out"), name + QStringLiteral(".csr"), QStringLiteral("-subj"),
             QStringLiteral("/CN=") + name});
        run({QStringLiteral("ca"), QStringLiteral("-batch"), QStringLiteral("-notext"),
             QStringLiteral("-config"), QStringLiteral("ca.cnf"), QStringLiteral("-cert"),
             trusted.caFile, QStringLiteral("-keyfile"), caKey, QStringLiteral("-in"),
             name + QStringLiteral(".csr"), QStringLiteral("-out"), name + QStringLiteral(".pem"),
             QStringLiteral("-startdate"), startDate, QStringLiteral("-enddate"), endDate,
             QStringLiteral("-extfile"), name + QStringLiteral(".ext")});
        return {m_dir.filePath(name + QStringLiteral(".pem")),
                m_dir.filePath(name + QStringLiteral(".key"))};
    }

    // Its own issuer: trusted by nobody.
    Made selfSigned(const QString &name) {
        run({QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
             QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
             QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
             QStringLiteral("-keyout"), name + QStringLiteral(".key"), QStringLiteral("-out"),
             name + QStringLiteral(".pem"), QStringLiteral("-days"), QStringLiteral("2"),
             QStringLiteral("-subj"), QStringLiteral("/CN=localhost"), QStringLiteral("-addext"),
             QStringLiteral("subjectAltName=DNS:localhost,IP:127.0.0.1")});
        return {m_dir.filePath(name + QStringLiteral(".pem")),
                m_dir.filePath(name + QStringLiteral(".key"))};
    }

private:
    void writeFile(const QString &name, const QByteArray &bytes) {
        QFile file(m_dir.filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            throw std::runtime_error("cannot write " + name.toStdString());
    }
    void run(const QStringList &arguments) {
        QProcess process;
        process.setWorkingDirectory(m_dir.path());
        process.start(QStringLiteral("openssl"), arguments);
        // waitForFinished also returns false when openssl could not be started. Throwing stops the
        // test at the failed step instead of later, at a certificate that does not exist.
        if (!process.waitForFinished(60000) || process.exitCode() != 0)
            throw std::runtime_error("openssl failed: " +
                                     process.readAllStandardError().toStdString());
    }

    // Removes the folder and all keys and certificates in it when the maker is destroyed.
    QTemporaryDir m_dir;
    int m_serial = 0;
};

// An HTTPS server with a certificate of the test's choosing and, when setUp says so, other TLS
// settings; it answers every path with "secret".
class HttpsServer {
public:
    HttpsServer(const CertificateMaker::Made &certificate,
                const std::function<void(SSL_CTX *)> &setUp = {}) {
        const std::string cert = certificate.cert.toStdString();
        const std::string key = certificate.key.toStdString();
        // The callback runs inside the SSLServer constructor, so capturing these locals by
        // reference is enough.
        m_server = std::make_unique<httplib::SSLServer>([&](SSL_CTX &context) {
            // Runs before the certificate is loaded because the security level it may set also
            // decides which keys and signatures OpenSSL accepts.
            if (setUp)
                setUp(&context);
            return SSL_CTX_use_certificate_chain_file(&context, cert.c_str()) == 1 &&
                   SSL_CTX_use_PrivateKey_file(&context, key.c_str(), SSL_FILETYPE_PEM) == 1;
        });
        // A callback that returns false leaves the server invalid. The exception lets a test tell
        // settings OpenSSL rejects from a client that refuses to connect.
        if (!m_server->is_valid())
            throw std::runtime_error("the TLS settings were refused");
        m_server->Get(".*", [](const httplib::Request &, httplib::Response &response) {
            response.set_content("secret", "application/octet-stream");
        });
        // Binding happens before the thread starts, so url() and port() are correct as soon as the
        // constructor returns.
        m_port = m_server->bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server->listen_after_bind(); });
    }
    ~HttpsServer() {
        // stop() makes listen_after_bind return; without it the join would wait without end.
        m_server->stop();
        m_thread.join();
    }
    QString url(const QString &host = QStringLiteral("127.0.0.1")) const {
        return QStringLiteral("https://%1:%2/").arg(host).arg(m_port);
    }
    int port() const { return m_port; }

private:
    std::unique_ptr<httplib::SSLServer> m_server;
    std::thread m_thread;
    int m_port = 0;
};

// Whether this system's OpenSSL will complete a TLS 1.0 handshake with the server at port.
bool SpeaksTls10(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(quint16(port));
    // Limits the wait for handshake data, so a server that stays silent leads to false instead of
    // a hang.
    timeval wait{2, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    bool spoke = false;
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0) {
        SSL_CTX *context = SSL_CTX_new(TLS_client_method());
        // The probe lowers its own security level as the server does, since at a higher one this
        // client could be the side that refuses TLS 1.0.
        SSL_CTX_set_security_level(context, 0);
        SSL_CTX_set_min_proto_version(context, TLS1_VERSION);
        SSL_CTX_set_max_proto_version(context, TLS1_VERSION);
        SSL_CTX_set_cipher_list(context, "DEFAULT:@SECLEVEL=0");
        SSL *ssl = SSL_new(context);
        SSL_set_fd(ssl, fd);
        // The version is checked as well as the handshake, so true means that TLS 1.0 itself was
        // agreed. A failed connection also gives false, and the caller then skips its test.
        spoke = SSL_connect(ssl) == 1 && SSL_version(ssl) == TLS1_VERSION;
        if (spoke)
            SSL_shutdown(ssl);
        SSL_free(ssl);
        SSL_CTX_free(context);
    }
    ::close(fd);
    return spoke;
}

// Passes the CA with the request options, so these tests leave the shared network settings
// untouched.
HttpOptions TrustingTestCa() {
    HttpOptions options = Options();
    options.extraCaFile = TestCertificates::get().caFile;
    return options;
}

} // namespace

TEST(HostileServer, CertificatesThatDoNotHoldAreTlsFailures) {
    CertificateMaker maker;
    // The validity span is wide so that this certificate serves both as the control at the end and
    // in the wrong-name case.
    const CertificateMaker::Made good = maker.signedByTestCa(
        QStringLiteral("good"), QStringLiteral("20200101000000Z"),
        QStringLiteral("20991231000000Z"), QStringLiteral("DNS:localhost,IP:127.0.0.1"));
    struct Case {
        const char *name;
        CertificateMaker::Made certificate;
        QString host;
        const char *reason; // in libcurl's words, as the user sees them
    };
    // Each row is meant to have a single defect: the dated ones carry the right names and issuer,
    // and the misnamed ones are in date and signed by the trusted CA. The reason text then
    // confirms that the intended check was the one that failed.
    const Case cases[] = {
        {"expired",
         maker.signedByTestCa(QStringLiteral("expired"), QStringLiteral("20200101000000Z"),
                              QStringLiteral("20200201000000Z"),
                              QStringLiteral("DNS:localhost,IP:127.0.0.1")),
         QStringLiteral("127.0.0.1"), "expired"},
        {"not yet valid",
         maker.signedByTestCa(QStringLiteral("future"), QStringLiteral("20900101000000Z"),
                              QStringLiteral("20910101000000Z"),
                              QStringLiteral("DNS:localhost,IP:127.0.0.1")),
         QStringLiteral("127.0.0.1"), "not yet valid"},
        {"signed by nobody we trust", maker.selfSigned(QStringLiteral("stranger")),
         QStringLiteral("127.0.0.1"), "self-signed"},
        {"for another host name",
         maker.signedByTestCa(QStringLiteral("elsewhere"), QStringLiteral("20200101000000Z"),
                              QStringLiteral("20991231000000Z"),
                              QStringLiteral("DNS:elsewhere.test")),
         QStringLiteral("localhost"), "no alternative certificate subject name matches"},
        // The right certificate under a name it does not cover (*.localhost is the loopback).
        {"asked for under a wrong name", good, QStringLiteral("wrong.localhost"),
         "target host name 'wrong.localhost'"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        HttpsServer server(c.certificate);
        const Fetched fetched = Get(server.url(c.host), TrustingTestCa());
        EXPECT_EQ(fetched.result.failure, HttpFailure::Tls) << fetched.result.error.toStdString();
        EXPECT_TRUE(fetched.result.error.contains(QLatin1String(c.reason)))
            << fetched.result.error.toStdString();
        // The server answers every path with "secret", so an empty body shows that nothing was
        // read over a connection that failed verification.
        EXPECT_TRUE(fetched.body.isEmpty());
    }
    // The same certificate authority and server do work under a name the certificate holds.
    HttpsServer server(good);
    const Fetched fetched = Get(server.url(QStringLiteral("localhost")), TrustingTestCa());
    ASSERT_TRUE(fetched.result.ok()) << fetched.result.error.toStdString();
    EXPECT_EQ(fetched.body, QByteArray("secret"));
}

TEST(HostileServer, ATls10OnlyServerIsRefused) {
    const TestCertificates &trusted = TestCertificates::get();
    // Held by pointer because construction must happen inside the try block while the server is
    // used after it.
    std::unique_ptr<HttpsServer> server;
    try {
        server = std::make_unique<HttpsServer>(
            CertificateMaker::Made{trusted.certFile, trusted.keyFile}, [](SSL_CTX *context) {
                // TLS 1.0 needs SHA-1 signatures, which only security level 0 still allows.
                SSL_CTX_set_security_level(context, 0);
                // Setting the lowest and highest version to the same value leaves TLS 1.0 as the
                // one protocol on offer.
                SSL_CTX_set_min_proto_version(context, TLS1_VERSION);
                SSL_CTX_set_max_proto_version(context, TLS1_VERSION);
                SSL_CTX_set_cipher_list(context, "DEFAULT:@SECLEVEL=0");
            });
    } catch (const std::exception &error) {
        GTEST_SKIP() << "this OpenSSL cannot serve TLS 1.0: " << error.what();
    }
    // Otherwise the refusal below could be the server's fault rather than the client's rule.
    if (!SpeaksTls10(server->port()))
        GTEST_SKIP() << "this OpenSSL will not complete a TLS 1.0 handshake";
    // The certificate is one the client trusts and the probe has shown that the server can talk
    // TLS 1.0, so the protocol version is what remains to be refused.
    const Fetched fetched = Get(server->url(QStringLiteral("localhost")), TrustingTestCa());
    EXPECT_EQ(fetched.result.failure, HttpFailure::Tls) << fetched.result.error.toStdString();
    EXPECT_FALSE(fetched.result.error.isEmpty());
    EXPECT_TRUE(fetched.body.isEmpty());
}
