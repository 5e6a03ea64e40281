/*
 * Fetches pages from a local test server and checks the text that comes back: decoded, with line
 * breaks as CR LF and one at the end. Each test first registers its paths on the server and then
 * fetches them with short timeouts. Failures are expected to show as an empty text, while a stop
 * keeps the part already received.
 */
#include "core/crawler/page_fetcher.h"
#include "core/net/http_client.h"
#include "support/qt_printers.h"
#include "support/test_server.h"

#include <gtest/gtest.h>
#include <httplib.h>

using namespace pellucor;
using pellucor::test::TestServer;

namespace {

// The timeouts are set so that a server that does not answer fails the test soon instead of
// holding up the run.
CrawlOptions Options() {
    CrawlOptions options;
    options.ConnectionTimeout = 2000;
    options.ResponseTimeout = 2000;
    options.Agent = QStringLiteral("PellucorTest");
    return options;
}

} // namespace

TEST(FetchPage, DecodesWhatTheServerSends) {
    TestServer server;
    struct Case {
        const char *name;
        QByteArray body;
        QString text;
    };
    // All bodies are served with a content type that names no charset, so the encoding has to come
    // from the bytes. A lone E9 is not valid UTF-8 and is read as Latin-1. The UTF-16 body needs
    // its length of 8 given, a byte order mark and three characters of two bytes each, because it
    // would otherwise end at the first NUL.
    const Case cases[] = {
        {"utf-8", QByteArray("<p>caf\xC3\xA9</p>"), QStringLiteral("<p>caf\u00E9</p>\r\n")},
        {"latin-1", QByteArray("<p>caf\xE9</p>"), QStringLiteral("<p>caf\u00E9</p>\r\n")},
        {"utf-16 le", QByteArray("\xFF\xFE<\0p\0>\0", 8), QStringLiteral("<p>\r\n")},
        {"lone lf", QByteArray("one\ntwo"), QStringLiteral("one\r\ntwo\r\n")},
    };
    int i = 0;
    for (const Case &c : cases) {
        const QString path = QStringLiteral("/page%1").arg(i++);
        server.bytes(path, c.body, QStringLiteral("application/octet-stream"));
        StopRequested stop;
        EXPECT_EQ(FetchPage(server.url(path), Options(), stop), c.text) << c.name;
    }
}

TEST(FetchPage, AnyFailureGivesAnEmptyPage) {
    TestServer server;
    // A chain of ten redirects, loop0 to loop9, whose end is a real page. It must be given up
    // before that page is requested, which the hit count at the end of the test proves.
    for (int i = 0; i < 10; ++i)
        server.redirect(QStringLiteral("/loop%1").arg(i), QStringLiteral("/loop%1").arg(i + 1));
    server.page(QStringLiteral("/loop10"), QStringLiteral("too far"));
    TestServer secure(TestServer::Scheme::Https);
    secure.page(QStringLiteral("/"), QStringLiteral("untrusted"));

    StopRequested stop;
    EXPECT_EQ(FetchPage(server.url(QStringLiteral("/missing")), Options(), stop), QString());
    EXPECT_EQ(FetchPage(server.url(QStringLiteral("/loop0")), Options(), stop), QString());
    // An address without a scheme fails too, even though host, port and path are right; the hit
    // count of zero covers this request as well.
    EXPECT_EQ(FetchPage(QStringLiteral("127.0.0.1:%1/loop10").arg(server.port()), Options(), stop),
              QString());
    // No extra CA is configured here, so the certificate of the test server must be refused.
    EXPECT_EQ(FetchPage(secure.url(QStringLiteral("/")), Options(), stop), QString());
    EXPECT_EQ(server.hits(QStringLiteral("/loop10")), 0);
}

TEST(FetchPage, FollowsARedirectAndAnnouncesIt) {
    TestServer server;
    server.redirect(QStringLiteral("/old"), QStringLiteral("/new"), 301);
    server.page(QStringLiteral("/new"), QStringLiteral("moved here"));
    StopRequested stop;
    QStringList announced;
    const QString text = FetchPage(server.url(QStringLiteral("/old")), Options(), stop,
                                   [&](const QString &location) { announced.append(location); });
    EXPECT_EQ(text, QStringLiteral("moved here\r\n"));
    // The redirect is announced once, as a full address.
    EXPECT_EQ(announced, QStringList{server.url(QStringLiteral("/new"))});
}

TEST(FetchPage, TrustsTheConfiguredCaForHttps) {
    TestServer secure(TestServer::Scheme::Https);
    secure.page(QStringLiteral("/"), QStringLiteral("trusted"));
    NetSettings::setExtraCaFile(pellucor::test::TestCertificates::get().caFile);
    StopRequested stop;
    const QString text = FetchPage(secure.url(QStringLiteral("/")), Options(), stop);
    // The setting is static and outlives the test, so it is taken back before anything is checked;
    // a test that expects the certificate to be refused would otherwise fail after this one.
    NetSettings::setExtraCaFile(QString());
    EXPECT_EQ(text, QStringLiteral("trusted\r\n"));
}

TEST(FetchPage, KeepsWhatArrivedBeforeAStop) {
    TestServer server;
    server.slow(QStringLiteral("/slow.bin"), 50 * 1000, 1000, 100);
    StopRequested stop;
    // The fetch blocks this thread, so the stop has to come from another one.
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        stop.set();
    });
    const QString text = FetchPage(server.url(QStringLiteral("/slow.bin")), Options(), stop);
    // Must run before the test returns: the thread uses stop by reference, and destroying a thread
    // that was not joined ends the program.
    stopper.join();
    EXPECT_FALSE(text.isEmpty());
    // Being shorter than the whole shows that the stop took effect; the line break at the end
    // shows that a partial text is still finished like a complete one.
    EXPECT_LT(text.size(), 50 * 1000);
    EXPECT_TRUE(text.endsWith(QStringLiteral("\r\n")));
}
