/*
 * Fetches pages with HttpClient from servers that each test starts for itself, then checks the
 * HttpResult, the bytes that reached the sink and the requests the server saw. Most tests register
 * routes on a TestServer, call Get(), which joins a new client to a MemorySink, and compare
 * failure kind, error text and body. Tests that need their own sink call the client directly. The
 * timing tests rest on how route delays and limits relate, so a change to one number usually means
 * changing its partner. ConnectTimes is shared beyond a single client, so the test that measures
 * it clears it before and after.
 */
#include "core/net/connect_times.h"
#include "core/net/http_client.h"
#include "support/qt_printers.h"
#include "support/test_server.h"

#include <QElapsedTimer>

#include <atomic>
#include <gtest/gtest.h>
#include <httplib.h>
#include <zlib.h>

using namespace pellucor;
using pellucor::test::TestServer;

namespace {

// Two seconds is long enough for a local answer and short enough that a hang fails quickly. Tests
// about time-outs override these values on their own copy.
HttpOptions Options() {
    HttpOptions options;
    options.connectTimeoutMs = 2000;
    options.readTimeoutMs = 2000;
    options.userAgent = QStringLiteral("PellucorTest/1.0");
    return options;
}

// Holds the body beside the result, because the sink that collected it ends with Get().
struct Fetched {
    HttpResult result;
    QByteArray body;
};

// The body is copied out whether or not the fetch worked, which lets the failure tests assert that
// nothing was kept. Each call builds its own client, so a test that fetches twice shares only what
// lives outside the client.
Fetched Get(const QString &url, const HttpOptions &options = Options()) {
    MemorySink sink;
    Fetched fetched;
    fetched.result = HttpClient(options).get(url, sink);
    fetched.body = sink.data();
    return fetched;
}

// Makes a zlib stream, header and checksum included, which is what HTTP means by the "deflate"
// coding. The size variable works both ways: compressBound() sets it to the worst case for the
// buffer, and compress() replaces it with the length really written.
QByteArray Deflate(const QByteArray &data) {
    uLongf size = compressBound(uLong(data.size()));
    QByteArray out(qsizetype(size), '\0');
    compress(reinterpret_cast<Bytef *>(out.data()), &size,
             reinterpret_cast<const Bytef *>(data.constData()), uLong(data.size()));
    // Without this cut the zero bytes of the unused worst-case space would be sent after the
    // stream.
    out.resize(qsizetype(size));
    return out;
}

} // namespace

TEST(HttpClient, GetsABodyWithTheAgent) {
    TestServer server;
    server.page(QStringLiteral("/index.html"), QStringLiteral("<html>hello</html>"));
    const Fetched fetched = Get(server.url(QStringLiteral("/index.html")));
    ASSERT_TRUE(fetched.result.ok()) << fetched.result.error.toStdString();
    EXPECT_EQ(fetched.result.status, 200);
    EXPECT_EQ(fetched.body, QByteArray("<html>hello</html>"));
    // Asserted rather than expected, since first() on an empty list is not allowed.
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests().first().userAgent, QStringLiteral("PellucorTest/1.0"));
}

TEST(HttpClient, FollowsRedirectsUpToTheMaximumAndAnnouncesEach) {
    TestServer server;
    // /r1 -> /r2 -> ... -> /r9 -> /final: nine redirects, the most allowed.
    for (int i = 1; i <= 9; ++i) {
        // The last hop leaves the numbered chain: i = 8 points to /r9, i = 9 to /final.
        const QString next = i == 9 ? QStringLiteral("/final") : QStringLiteral("/r%1").arg(i + 1);
        // Relative and absolute locations alike reach the callback in absolute form.
        server.redirect(QStringLiteral("/r%1").arg(i), i % 2 ? next : server.url(next),
                        i % 3 ? 302 : 301);
    }
    server.page(QStringLiteral("/final"), QStringLiteral("arrived"));

    QStringList announced;
    HttpOptions options = Options();
    // The same options serve the second fetch below, which can append to this list again, so the
    // list must be checked before that fetch.
    options.onRedirect = [&](const QString &location) {
        announced.append(location);
    };
    const Fetched fetched = Get(server.url(QStringLiteral("/r1")), options);
    ASSERT_TRUE(fetched.result.ok()) << fetched.result.error.toStdString();
    EXPECT_EQ(fetched.body, QByteArray("arrived"));
    EXPECT_EQ(fetched.result.finalUrl, server.url(QStringLiteral("/final")));
    // One entry per redirect followed, naming its target. The address first asked for is therefore
    // absent: the list starts at /r2, not /r1.
    ASSERT_EQ(announced.size(), 9);
    EXPECT_EQ(announced.first(), server.url(QStringLiteral("/r2")));
    EXPECT_EQ(announced.last(), server.url(QStringLiteral("/final")));

    // One more hop than allowed fails, and nothing of any body is kept.
    server.redirect(QStringLiteral("/r0"), QStringLiteral("/r1"));
    // Starting at /r0 makes ten redirects before /final.
    const Fetched tooMany = Get(server.url(QStringLiteral("/r0")), options);
    EXPECT_EQ(tooMany.result.failure, HttpFailure::TooManyRedirects);
    EXPECT_TRUE(tooMany.body.isEmpty());
    // The single hit is from the first fetch, which shows that the tenth redirect was not followed
    // and its target never requested.
    EXPECT_EQ(server.hits(QStringLiteral("/final")), 1);
}

TEST(HttpClient, ErrorStatusIsAFailureWithoutItsBody) {
    TestServer server;
    // This error carries a body of its own, so an empty result proves the body was dropped and not
    // merely missing.
    server.route(QStringLiteral("/gone"),
                 [](const httplib::Request &, httplib::Response &response) {
                     response.status = 410;
                     response.set_content("<html>this error page is not kept</html>", "text/html");
                 });
    const Fetched missing = Get(server.url(QStringLiteral("/missing")));
    EXPECT_EQ(missing.result.failure, HttpFailure::HttpStatus);
    EXPECT_EQ(missing.result.status, 404);
    // For a refused status the error text is the status line itself.
    EXPECT_EQ(missing.result.error, QStringLiteral("HTTP/1.1 404 Not Found"));
    EXPECT_TRUE(missing.body.isEmpty());

    const Fetched gone = Get(server.url(QStringLiteral("/gone")));
    EXPECT_EQ(gone.result.error, QStringLiteral("HTTP/1.1 410 Gone"));
    EXPECT_TRUE(gone.body.isEmpty());
}

TEST(HttpClient, DecodesGzipAndDeflateOnlyWhenOffered) {
    TestServer server;
    // 13 characters repeated 200 times, plus the tags, give 2613 bytes, so a body left compressed
    // could not pass for the text.
    const QString text =
        QStringLiteral("<html>%1</html>").arg(QStringLiteral("compressible ").repeated(200));
    server.page(QStringLiteral("/gzip.html"), text); // the server gzips text when asked
    // This route sends its deflate coding whatever the request offers. Its type is not text, which
    // keeps the server's own gzip from being laid over it.
    server.bytes(QStringLiteral("/deflate.bin"), Deflate(text.toUtf8()),
                 QStringLiteral("application/octet-stream"),
                 {{QStringLiteral("Content-Encoding"), QStringLiteral("deflate")}});

    const Fetched gzip = Get(server.url(QStringLiteral("/gzip.html")));
    ASSERT_TRUE(gzip.result.ok()) << gzip.result.error.toStdString();
    EXPECT_EQ(gzip.body, text.toUtf8());
    EXPECT_EQ(server.requests().last().acceptEncoding, QStringLiteral("gzip, deflate"));

    const Fetched deflate = Get(server.url(QStringLiteral("/deflate.bin")));
    ASSERT_TRUE(deflate.result.ok()) << deflate.result.error.toStdString();
    EXPECT_EQ(deflate.body, text.toUtf8());

    // An equal body alone would not show the difference, since a decoded gzip answer is equal too.
    // The missing Accept-Encoding header is what proves that no coding was offered.
    HttpOptions plain = Options();
    plain.decodeContent = false;
    const Fetched identity = Get(server.url(QStringLiteral("/gzip.html")), plain);
    EXPECT_EQ(identity.body, text.toUtf8());
    EXPECT_TRUE(server.requests().last().acceptEncoding.isEmpty());
}

TEST(HttpClient, StopHookCutsOffARunningTransfer) {
    TestServer server;
    server.slow(QStringLiteral("/slow.bin"), 100 * 1000, 1000, 100); // ten seconds in all
    std::atomic<bool> stop = false;
    qint64 seen = 0;
    HttpOptions options = Options();
    options.stopHook = [&] {
        return stop.load();
    };
    // Progress raises the flag and the stop hook reports it, so the transfer ends when the client
    // next asks the hook. More data may arrive in between, which is why the checks below are
    // bounds and not exact sizes.
    options.onProgress = [&](qint64 received, qint64) {
        seen = received;
        if (received >= 3000)
            stop = true;
    };
    const Fetched fetched = Get(server.url(QStringLiteral("/slow.bin")), options);
    EXPECT_EQ(fetched.result.failure, HttpFailure::Stopped);
    EXPECT_GE(seen, 3000);
    EXPECT_LT(fetched.body.size(), 100 * 1000);
}

TEST(HttpClient, ReadTimeoutIsTheLongestSilenceNotTheWholeTransfer) {
    TestServer server;
    server.delayed(QStringLiteral("/silent"), 5000, "late");
    server.slow(QStringLiteral("/steady.bin"), 6000, 1000,
                150); // about a second, never silent long

    HttpOptions options = Options();
    // The limit lies between the two routes' gaps. /silent says nothing for 5000 ms and must fail.
    // /steady.bin sends 6 pieces 150 ms apart, about 900 ms in all: longer than the limit as a
    // whole, yet no single gap comes near it.
    options.readTimeoutMs = 500;
    const Fetched silent = Get(server.url(QStringLiteral("/silent")), options);
    EXPECT_EQ(silent.result.failure, HttpFailure::ReadTimeout);
    EXPECT_EQ(silent.result.error, QStringLiteral("Read timed out."));

    const Fetched steady = Get(server.url(QStringLiteral("/steady.bin")), options);
    ASSERT_TRUE(steady.result.ok()) << steady.result.error.toStdString();
    EXPECT_EQ(steady.body.size(), 6000);
}

TEST(HttpClient, ConnectionTimeoutAndRefusal) {
    pellucor::test::StalledListener stalled;
    HttpOptions options = Options();
    options.connectTimeoutMs = 300;
    // Keeps the two-second read limit of Options() out of this case, so the connect limit is the
    // one under test.
    options.readTimeoutMs = 0;
    const Fetched timedOut = Get(stalled.url(), options);
    EXPECT_EQ(timedOut.result.failure, HttpFailure::Connect) << timedOut.result.error.toStdString();

    int freePort = 0;
    {
        // The inner scope destroys the server before the fetch. With no listener on the port the
        // connect is refused at once, a different path from the time-out above, though both are
        // reported as Connect.
        TestServer closed; // take a port, then let it go
        freePort = closed.port();
    }
    const Fetched refused = Get(QStringLiteral("http://127.0.0.1:%1/").arg(freePort));
    EXPECT_EQ(refused.result.failure, HttpFailure::Connect);
    EXPECT_FALSE(refused.result.error.isEmpty());
}

// Where connecting usually takes a millisecond, a connect still under way after a fraction of a
// second is begun again (a lost first packet would wait a second for the system's retry); the
// time-out asked for still bounds all the attempts together, and is never cut short by them.
TEST(HttpClient, ConnectsBegunAgainStillWaitTheWholeTimeOut) {
    // Times left by earlier tests could make an origin look known, and the zero expected below
    // would fail.
    ConnectTimes::clear();
    TestServer server;
    server.page(QStringLiteral("/"), QStringLiteral("hello"));
    const QString origin = ConnectTimes::originOf(server.url(QStringLiteral("/")));
    // Zero means no restart is planned. The one successful fetch that follows supplies the time
    // that makes it positive.
    EXPECT_EQ(ConnectTimes::restartAfter(origin).count(), 0) << "nothing known yet";
    ASSERT_EQ(Get(server.url(QStringLiteral("/"))).body, QByteArray("hello"));
    EXPECT_GT(ConnectTimes::restartAfter(origin).count(), 0) << "a loopback connect is quick";

    pellucor::test::StalledListener stalled; // its listen queue is full: connects never complete
    // A connect that never completes gives no time to learn from, so a quick one is entered by
    // hand. The assertion after it makes sure that the loop really runs with restarts switched on.
    ConnectTimes::record(ConnectTimes::originOf(stalled.url()), std::chrono::milliseconds(1));
    ASSERT_GT(ConnectTimes::restartAfter(ConnectTimes::originOf(stalled.url())).count(), 0);
    for (const int timeoutMs : {150, 1500}) {
        HttpOptions options = Options();
        options.connectTimeoutMs = timeoutMs;
        options.readTimeoutMs = 0;
        QElapsedTimer clock;
        clock.start();
        const Fetched timedOut = Get(stalled.url(), options);
        EXPECT_EQ(timedOut.result.failure, HttpFailure::Connect)
            << timedOut.result.error.toStdString();
        // Only giving up too early is checked. With 50 ms of slack for timers, the limit of 150
        // must last at least 100 ms and that of 1500 at least 1450 ms.
        EXPECT_GE(clock.elapsed(), timeoutMs - 50)
            << "gave up before the time-out of " << timeoutMs;
    }
    // Removes the invented time so that it cannot shape connects in later tests.
    ConnectTimes::clear();
}

TEST(HttpClient, ServerClosingWithoutAnswerIsAGracefulClose) {
    pellucor::test::ClosingServer closing;
    const Fetched fetched = Get(closing.url());
    // The connection itself succeeded, so this is kept apart from a Connect failure.
    EXPECT_EQ(fetched.result.failure, HttpFailure::ClosedGracefully);
    EXPECT_EQ(fetched.result.error, QStringLiteral("Connection Closed Gracefully."));
}

TEST(HttpClient, VerifiesCertificatesAgainstTheTrustedRoots) {
    TestServer server(TestServer::Scheme::Https);
    server.page(QStringLiteral("/secure.html"), QStringLiteral("secret"));

    HttpOptions trusting = Options();
    trusting.extraCaFile = pellucor::test::TestCertificates::get().caFile;
    const Fetched trusted = Get(server.url(QStringLiteral("/secure.html")), trusting);
    ASSERT_TRUE(trusted.result.ok()) << trusted.result.error.toStdString();
    EXPECT_EQ(trusted.body, QByteArray("secret"));
    // The same certificate has to hold for the numeric address and for the name localhost.
    const Fetched byName = Get(server.localhostUrl(QStringLiteral("/secure.html")), trusting);
    EXPECT_TRUE(byName.result.ok()) << byName.result.error.toStdString();

    // The system's roots alone do not know the test CA.
    const Fetched untrusted = Get(server.url(QStringLiteral("/secure.html")));
    EXPECT_EQ(untrusted.result.failure, HttpFailure::Tls);
    EXPECT_TRUE(untrusted.body.isEmpty());
    // Two requests are the two trusted fetches. The third fails in the handshake, before any
    // request is sent.
    EXPECT_TRUE(server.requests().size() == 2) << "the untrusted request must not reach the server";
}

TEST(HttpClient, RefusesAddressesThatAreNotHttp) {
    TestServer server;
    // The first address points at the running server, so it fails for its missing scheme and not
    // because nobody answers.
    for (const QString &url :
         {QStringLiteral("127.0.0.1:%1/").arg(server.port()),
          QStringLiteral("file:///etc/hostname"), QStringLiteral("ftp://127.0.0.1/")}) {
        const Fetched fetched = Get(url);
        EXPECT_EQ(fetched.result.failure, HttpFailure::InvalidUrl) << url.toStdString();
    }
    // The scheme rule holds for redirect targets as well, or a server could steer the client to a
    // local file. The one logged request is /to-file itself, so none of the addresses in the loop
    // reached the server.
    server.redirect(QStringLiteral("/to-file"), QStringLiteral("file:///etc/hostname"));
    const Fetched redirected = Get(server.url(QStringLiteral("/to-file")));
    EXPECT_EQ(redirected.result.failure, HttpFailure::InvalidUrl);
    EXPECT_TRUE(redirected.body.isEmpty());
    EXPECT_EQ(server.requests().size(), 1);
}

TEST(HttpClient, SendsLinksWithBlanksAndLettersEncoded) {
    TestServer server;
    server.page(QStringLiteral("/my file \u00E9.html"), QStringLiteral("found"));
    const Fetched fetched = Get(server.url(QStringLiteral("/my file \u00E9.html")));
    ASSERT_TRUE(fetched.result.ok()) << fetched.result.error.toStdString();
    EXPECT_EQ(fetched.body, QByteArray("found"));
    // The blank becomes %20, and U+00E9 is encoded by its two UTF-8 bytes, C3 A9.
    EXPECT_EQ(server.requestedPaths().first(), QStringLiteral("/my%20file%20%C3%A9.html"));
}

TEST(HttpClient, AWriteFailureOfTheSinkEndsTheTransfer) {
    // Refuses the first bytes it is given. The sink's own errorText() must come back as the error
    // of the result.
    struct FullDisk : BodySink {
        bool write(const char *, qsizetype) override { return false; }
        QString errorText() const override { return QStringLiteral("No space left on device"); }
    } sink;
    TestServer server;
    server.page(QStringLiteral("/a.html"), QStringLiteral("data"));
    const HttpResult result =
        HttpClient(Options()).get(server.url(QStringLiteral("/a.html")), sink);
    EXPECT_EQ(result.failure, HttpFailure::Write);
    EXPECT_EQ(result.error, QStringLiteral("No space left on device"));
}

TEST(HttpClient, WhatACallbackRaisesIsRaisedAgainAfterTheTransfer) {
    TestServer server;
    // 256 pieces of 4096 bytes, 20 ms apart, take about five seconds, so the transfer is still
    // running when the second write throws.
    server.slow(QStringLiteral("/slow.bin"), 1 << 20, 4096, 20);
    struct Refusing : BodySink {
        int writes = 0;
        bool write(const char *, qsizetype) override {
            if (++writes == 2)
                throw std::runtime_error("sink broke");
            return true;
        }
    };
    Refusing sink;
    EXPECT_THROW(
        {
            try {
                HttpClient(Options()).get(server.url(QStringLiteral("/slow.bin")), sink);
            } catch (const std::runtime_error &error) {
                EXPECT_STREQ(error.what(), "sink broke");
                // EXPECT_THROW checks only the type. The message is compared here, and the
                // exception is passed on so that the outer check still sees it.
                throw;
            }
        },
        std::runtime_error);
    EXPECT_EQ(sink.writes, 2); // cut off at once: nothing more arrived after the throw

    HttpOptions options = Options();
    // A different exception type from a different callback: both must arrive as they were thrown,
    // not turned into a failure result.
    options.onProgress = [](qint64, qint64) { throw std::logic_error("hook broke"); };
    MemorySink memory;
    EXPECT_THROW(HttpClient(options).get(server.url(QStringLiteral("/slow.bin")), memory),
                 std::logic_error);
}

TEST(HttpClient, ARedirectsOwnBodyIsNeverPartOfTheResult) {
    TestServer server;
    for (int status : {301, 302, 303, 307, 308}) {
        const QString path = QStringLiteral("/r%1").arg(status);
        // The status is captured by value because the handler runs after this loop has ended.
        server.route(path, [status](const httplib::Request &, httplib::Response &response) {
            response.status = status;
            response.set_header("Location", "/target");
            response.set_content(std::string(20000, 'M'), "text/html");
        });
    }
    server.page(QStringLiteral("/target"), QStringLiteral("target"));
    for (int status : {301, 302, 303, 307, 308}) {
        MemorySink sink;
        const HttpResult result =
            HttpClient(Options()).get(server.url(QStringLiteral("/r%1").arg(status)), sink);
        EXPECT_TRUE(result.ok()) << status << " " << result.error.toStdString();
        EXPECT_EQ(sink.data(), QByteArray("target")) << status;
        // The count covers the final body alone: 6 bytes for "target", with none of the 20000 from
        // the redirect.
        EXPECT_EQ(result.bodyBytes, 6) << status;
    }
}

TEST(HttpClient, ARedirectWithoutALocationIsAFailure) {
    TestServer server;
    server.route(QStringLiteral("/nowhere"), [](const httplib::Request &, httplib::Response &response) {
        response.status = 302;
        // The body is there to show that it is dropped even when the redirect leads nowhere.
        response.set_content(std::string(2500, 'M'), "text/html");
    });
    MemorySink sink;
    const HttpResult result = HttpClient(Options()).get(server.url(QStringLiteral("/nowhere")), sink);
    EXPECT_EQ(result.failure, HttpFailure::BadRedirect);
    EXPECT_EQ(result.error, QStringLiteral("Redirect without a location"));
    EXPECT_TRUE(sink.data().isEmpty());
}

TEST(HttpClient, ADripSlowerThanTheFloorTimesOut) {
    TestServer server;
    server.slow(QStringLiteral("/drip"), 4000, 10, 100); // 100 bytes a second, never silent
    HttpOptions options = Options();
    options.readTimeoutMs = 5000;
    // Pieces come every 100 ms, far inside the 5000 ms silence limit, so only the speed floor can
    // end this transfer. At 100 bytes a second against 500 it fails after about a second, where
    // the whole drip would take 40.
    options.minSpeedBytes = 500;
    options.minSpeedSeconds = 1;
    MemorySink sink;
    const HttpResult result = HttpClient(options).get(server.url(QStringLiteral("/drip")), sink);
    EXPECT_EQ(result.failure, HttpFailure::ReadTimeout);
    EXPECT_TRUE(result.error.contains(QStringLiteral("slower than 500 bytes a second for 1 seconds")))
        << result.error.toStdString();
    EXPECT_LT(sink.data().size(), 4000);

    options.minSpeedBytes = 50; // the same drip above a lower floor arrives whole
    // 150 bytes at 100 a second last about 1.5 seconds, longer than the one-second window, so the
    // floor of 50 is really put to the test.
    server.slow(QStringLiteral("/short"), 150, 10, 100);
    MemorySink whole;
    EXPECT_TRUE(HttpClient(options).get(server.url(QStringLiteral("/short")), whole).ok());
    EXPECT_EQ(whole.data().size(), 150);
}
