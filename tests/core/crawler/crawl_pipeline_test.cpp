// The crawl's fetching: what reaches the scans (never a redirect's body), and that fetching
// ahead, sharing one document between "#" entries and waiting out a busy server leave both
// lists exactly as fetching one page at a time does.
#include "core/crawler/collector.h"
#include "core/options/defaults.h"
#include "support/qt_printers.h"
#include "support/recording_crawl_host.h"
#include "support/test_server.h"

#include <QThread>

#include <atomic>
#include <gtest/gtest.h>
#include <httplib.h>

using namespace pellucor;
using pellucor::test::RecordingCrawlHost;
using pellucor::test::TestServer;

namespace {

struct CrawlResult {
    QStringList urls;
    QStringList files;
    QStringList activities;
    QString failure;
};

CrawlResult RunCrawl(const QStringList &startLines, int connections,
                     const QString &extensions = QStringLiteral("pdf"),
                     qint64 maxPageSize = defaults::kMaxPageSize, QStringList *cutPages = nullptr,
                     bool record = false) {
    SharedRunState state;
    state.crawlOptions.MaxPageSize = maxPageSize;
    state.crawlOptions.IgnoreExtensions = defaults::IgnoreExtensions();
    state.crawlOptions.ConnectionTimeout = 2000;
    state.crawlOptions.ResponseTimeout = 5000;
    state.crawlOptions.Connections = connections;
    RecordingCrawlHost host;
    host.fileExtensionsValue = extensions;
    host.scope = ScopeMode::AllDomainNames;
    host.startLines = startLines;
    TCollector collector(state, host);
    collector.setRecordDecisions(record);
    collector.start();
    collector.wait();
    if (cutPages)
        *cutPages = host.cutPages;
    return {state.urlList.entries(), state.fileList.urls(), host.activities,
            collector.failureMessage()};
}

// A redirect whose body carries links and file names of its own, as many servers send.
void RedirectWithBody(TestServer &server, const QString &path, const QString &location,
                      int status) {
    server.route(path, [location, status](const httplib::Request &, httplib::Response &response) {
        response.status = status;
        response.set_header("Location", location.toStdString());
        response.set_content("<a href=\"/trap.html\">Moved</a> <a href=\"trap.pdf\">x</a>",
                             "text/html");
    });
}

void Chain(TestServer &server, const QString &name, int redirects) {
    for (int i = 0; i < redirects; ++i)
        RedirectWithBody(server, QStringLiteral("/%1/%2").arg(name).arg(i),
                         QStringLiteral("/%1/%2").arg(name).arg(i + 1), i % 2 ? 302 : 301);
    server.page(
        QStringLiteral("/%1/%2").arg(name).arg(redirects),
        QStringLiteral("<a href=\"/%1-target.html\">t</a> <a href=\"%1.pdf\">f</a>").arg(name));
}

} // namespace

TEST(CrawlFetching, ARedirectsBodyNeverReachesTheLists) {
    TestServer server;
    RedirectWithBody(server, QStringLiteral("/moved"), QStringLiteral("/t1.html"), 301);
    RedirectWithBody(server, QStringLiteral("/found"), QStringLiteral("/t2.html"), 302);
    server.page(QStringLiteral("/t1.html"), QStringLiteral("<a href=\"ok1.pdf\">1</a>"));
    server.page(QStringLiteral("/t2.html"), QStringLiteral("<a href=\"ok2.pdf\">2</a>"));
    Chain(server, QStringLiteral("nine"), 9);
    Chain(server, QStringLiteral("ten"), 10);

    for (int connections : {1, 4}) {
        const CrawlResult crawl =
            RunCrawl({server.url(QStringLiteral("/moved")), server.url(QStringLiteral("/found")),
                      server.url(QStringLiteral("/nine/0")), server.url(QStringLiteral("/ten/0"))},
                     connections);
        // Links resolve against the address asked for; the target's links appear, the
        // redirects' never, and ten redirects are one too many.
        EXPECT_EQ(crawl.files, QStringList({server.url(QStringLiteral("/ok1.pdf")),
                                            server.url(QStringLiteral("/ok2.pdf")),
                                            server.url(QStringLiteral("/nine/nine.pdf"))}))
            << connections;
        EXPECT_EQ(crawl.urls,
                  QStringList(
                      {server.url(QStringLiteral("/moved")), server.url(QStringLiteral("/found")),
                       server.url(QStringLiteral("/nine/0")), server.url(QStringLiteral("/ten/0")),
                       server.url(QStringLiteral("/nine-target.html"))}))
            << connections;
        EXPECT_TRUE(crawl.activities.contains(
            QStringLiteral("Redirecting %1...").arg(server.url(QStringLiteral("/t1.html")))));
    }
    EXPECT_EQ(server.hits(QStringLiteral("/trap.html")), 0);
}

TEST(CrawlFetching, ListsAreTheSameForAnyNumberOfConnections) {
    // Thirty pages linking to each other and to "#" forms of each other, answering at
    // different speeds, so fetches ahead finish out of order.
    TestServer server;
    constexpr int kPages = 30;
    for (int i = 0; i < kPages; ++i) {
        const QString body =
            QStringLiteral("<a href=\"p%1.html\">a</a> <a href=\"p%2.html#part\">b</a>"
                           " <a href='/p%3.html'>c</a> <a href=\"files/f%4.pdf\">f</a>"
                           " <a href=\"F%5.PDF\">g</a>")
                .arg((i * 7 + 1) % kPages)
                .arg((i * 11 + 3) % kPages)
                .arg((i * 13 + 5) % kPages)
                .arg(i)
                .arg((i * 3) % kPages);
        const int delayMs = (i % 4) * 15;
        server.route(
            QStringLiteral("/p%1.html").arg(i),
            [&server, body, delayMs](const httplib::Request &, httplib::Response &response) {
                server.pause(delayMs);
                response.set_content(body.toStdString(), "text/html");
            });
    }

    const CrawlResult one = RunCrawl({server.url(QStringLiteral("/p0.html"))}, 1);
    ASSERT_EQ(one.failure, QString());
    EXPECT_TRUE(one.urls.contains(server.url(QStringLiteral("/p3.html#part"))));
    EXPECT_GE(one.files.size(), kPages);
    // Every document was asked for once, though some are listed with and without "#part".
    for (int i = 0; i < kPages; ++i)
        EXPECT_LE(server.hits(QStringLiteral("/p%1.html").arg(i)), 1) << i;

    // Recording decisions offers every entry's links in full, where a plain run skips the
    // offers of a "#" entry that can add nothing: both give the same lists.
    const CrawlResult offered =
        RunCrawl({server.url(QStringLiteral("/p0.html"))}, 4, QStringLiteral("pdf"),
                 defaults::kMaxPageSize, nullptr, true);
    EXPECT_EQ(offered.urls, one.urls);
    EXPECT_EQ(offered.files, one.files);

    for (int connections : {4, 8}) {
        const CrawlResult many = RunCrawl({server.url(QStringLiteral("/p0.html"))}, connections);
        EXPECT_EQ(many.urls, one.urls) << connections;
        EXPECT_EQ(many.files, one.files) << connections;
        // Status texts name the pages in list order, as one at a time does.
        QStringList loading;
        for (const QString &text : many.activities) {
            if (text.startsWith(QStringLiteral("Loading ")))
                loading.append(text);
        }
        QStringList expected;
        for (const QString &text : one.activities) {
            if (text.startsWith(QStringLiteral("Loading ")))
                expected.append(text);
        }
        EXPECT_EQ(loading, expected) << connections;
    }
}

TEST(CrawlFetching, ABusyServerIsGivenTheShortPauseItAsksFor) {
    TestServer server;
    std::atomic<int> busyCalls{0};
    server.route(QStringLiteral("/busy.html"),
                 [&busyCalls](const httplib::Request &, httplib::Response &response) {
                     if (busyCalls++ == 0) {
                         response.status = 503;
                         response.set_header("Retry-After", "1");
                         response.set_content("later", "text/plain");
                         return;
                     }
                     response.set_content("<a href=\"came.pdf\">x</a>", "text/html");
                 });
    server.route(QStringLiteral("/always.html"),
                 [](const httplib::Request &, httplib::Response &response) {
                     response.status = 429;
                     response.set_header("Retry-After", "1");
                     response.set_content("<a href=\"never.pdf\">x</a>", "text/html");
                 });
    server.route(QStringLiteral("/long.html"),
                 [](const httplib::Request &, httplib::Response &response) {
                     response.status = 503;
                     response.set_header("Retry-After", "3600");
                 });
    server.page(QStringLiteral("/other.html"), QStringLiteral("<a href=\"other.pdf\">x</a>"));

    const CrawlResult crawl = RunCrawl(
        {server.url(QStringLiteral("/busy.html")), server.url(QStringLiteral("/always.html")),
         server.url(QStringLiteral("/long.html")), server.url(QStringLiteral("/other.html"))},
        4);
    EXPECT_EQ(crawl.files, QStringList({server.url(QStringLiteral("/came.pdf")),
                                        server.url(QStringLiteral("/other.pdf"))}));
    EXPECT_EQ(server.hits(QStringLiteral("/busy.html")), 2);
    EXPECT_EQ(server.hits(QStringLiteral("/always.html")), 2); // asked again once, no more
    EXPECT_EQ(server.hits(QStringLiteral("/long.html")), 1);   // too long a pause to wait
}

TEST(CrawlFetching, APageLargerThanTheCapIsCutAndScannedAsFarAsItGot) {
    TestServer server;
    const QString filler = QStringLiteral("x").repeated(300000);
    server.page(QStringLiteral("/big.html"), QStringLiteral("<a href=\"early.pdf\">e</a> ") +
                                                 filler +
                                                 QStringLiteral(" <a href=\"late.pdf\">l</a>"));
    server.page(QStringLiteral("/small.html"), QStringLiteral("<a href=\"small.pdf\">s</a>"));
    QStringList cut;
    const CrawlResult crawl = RunCrawl(
        {server.url(QStringLiteral("/big.html")), server.url(QStringLiteral("/small.html"))}, 2,
        QStringLiteral("pdf"), 100000, &cut);
    EXPECT_EQ(crawl.files, QStringList({server.url(QStringLiteral("/early.pdf")),
                                        server.url(QStringLiteral("/small.pdf"))}));
    EXPECT_EQ(cut, QStringList{server.url(QStringLiteral("/big.html"))});
}

namespace {

// A start page linking to /p1.html ... /p<count>.html, each page linking to its own file; /p1
// answers only once `others` of the rest have been asked for, or after waitMs, and tells how
// many it saw. Every other page carries filler characters.
struct SlowHeadSite {
    SlowHeadSite(TestServer &server, int count, int others, int waitMs, int filler) {
        QString start;
        for (int i = 1; i <= count; ++i)
            start += QStringLiteral("<a href=\"/p%1.html\">%1</a>\n").arg(i);
        server.page(QStringLiteral("/start.html"), start);
        server.route(
            QStringLiteral("/p1.html"),
            [this, &server, others, waitMs](const httplib::Request &, httplib::Response &response) {
                for (int waited = 0; asked.load() < others && waited < waitMs; waited += 20)
                    server.pause(20);
                seenWhileAwaited = asked.load();
                response.set_content("<a href=\"f1.pdf\">f</a>", "text/html");
            });
        const std::string padding(std::size_t(filler), 'x');
        for (int i = 2; i <= count; ++i) {
            const std::string body =
                QStringLiteral("<a href=\"f%1.pdf\">f</a> ").arg(i).toStdString() + padding;
            server.route(QStringLiteral("/p%1.html").arg(i),
                         [this, body](const httplib::Request &, httplib::Response &response) {
                             ++asked;
                             response.set_content(body, "application/octet-stream");
                         });
        }
        for (int i = 1; i <= count; ++i) {
            expectedUrls.append(server.url(QStringLiteral("/p%1.html").arg(i)));
            expectedFiles.append(server.url(QStringLiteral("/f%1.pdf").arg(i)));
        }
        expectedUrls.prepend(server.url(QStringLiteral("/start.html")));
    }
    std::atomic<int> asked{0};
    std::atomic<int> seenWhileAwaited{-1};
    QStringList expectedUrls;
    QStringList expectedFiles;
};

} // namespace

TEST(CrawlFetching, PagesAfterASlowOneAreFetchedWhileItIsAwaited) {
    // Far more pages than connections are asked for while the page in turn keeps the crawl
    // waiting; the lists keep their order all the same.
    TestServer server;
    SlowHeadSite site(server, 24, 20, 4000, 100);
    const CrawlResult crawl = RunCrawl({server.url(QStringLiteral("/start.html"))}, 4);
    EXPECT_GE(site.seenWhileAwaited.load(), 20);
    EXPECT_EQ(crawl.urls, site.expectedUrls);
    EXPECT_EQ(crawl.files, site.expectedFiles);
}

TEST(CrawlFetching, PagesFetchedAheadStayWithinTheMemoryBudget) {
    // Pages of 90,000 bytes against a cap of 100,000: the pages waiting for their turn may
    // hold about two capped pages together, so only a few are asked for while the first is
    // awaited (finished ones plus those in flight), never all of them.
    TestServer server;
    SlowHeadSite site(server, 16, 15, 2000, 90000);
    const CrawlResult crawl =
        RunCrawl({server.url(QStringLiteral("/start.html"))}, 4, QStringLiteral("pdf"), 100000);
    EXPECT_GE(site.seenWhileAwaited.load(), 2);
    EXPECT_LE(site.seenWhileAwaited.load(), 8);
    EXPECT_EQ(crawl.urls, site.expectedUrls);
    EXPECT_EQ(crawl.files, site.expectedFiles);
}

TEST(CrawlFetching, AnEntryThatResolvesDifferentlyOffersTheDocumentsKeptLinks) {
    // "b.html#x/y" is the document of "b.html", visited two pages earlier, but its links resolve
    // under "b.html#x/": they are offered again from the lists kept since, with no new request.
    TestServer server;
    server.page(QStringLiteral("/a.html"),
                QStringLiteral("<a href=\"b.html\">b</a> <a href=\"c.html\">c</a>"));
    server.page(QStringLiteral("/b.html"),
                QStringLiteral("<a href=\"d.html\">d</a> <a href=\"f.pdf\">f</a>"));
    server.page(QStringLiteral("/c.html"), QStringLiteral("<a href=\"b.html#x/y\">b</a>"));
    server.page(QStringLiteral("/d.html"), QStringLiteral("nothing"));
    const QStringList urls = {
        server.url(QStringLiteral("/a.html")),     server.url(QStringLiteral("/b.html")),
        server.url(QStringLiteral("/c.html")),     server.url(QStringLiteral("/d.html")),
        server.url(QStringLiteral("/b.html#x/y")), server.url(QStringLiteral("/b.html#x/d.html"))};
    const QStringList files = {server.url(QStringLiteral("/f.pdf")),
                               server.url(QStringLiteral("/b.html#x/f.pdf"))};
    int runs = 0;
    for (const int connections : {1, 4}) {
        for (const bool record : {false, true}) {
            ++runs;
            const CrawlResult result =
                RunCrawl({server.url(QStringLiteral("/a.html"))}, connections,
                         QStringLiteral("pdf"), defaults::kMaxPageSize, nullptr, record);
            EXPECT_EQ(result.urls, urls) << connections << record;
            EXPECT_EQ(result.files, files) << connections << record;
            EXPECT_EQ(server.hits(QStringLiteral("/b.html")), runs) << connections << record;
        }
    }
}
