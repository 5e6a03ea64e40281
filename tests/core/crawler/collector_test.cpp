/*
 * Runs the collector against small local web servers and compares the pages and files it lists,
 * the requests the server saw and the calls made on the host. A test sets host values and crawl
 * options on a Crawl, calls run, which returns when the collector has finished, and then reads the
 * results from the shared state and the host. The page list holds admitted addresses in the order
 * they were found, including ones never loaded, so what was fetched is checked through server hits
 * and the numbered Loading messages.
 */
#include "core/crawler/collector.h"
#include "core/options/defaults.h"
#include "support/fixture_site.h"
#include "support/qt_printers.h"
#include "support/recording_crawl_host.h"
#include "support/test_server.h"

#include <gtest/gtest.h>

using namespace pellucor;
using pellucor::test::FixtureSite;
using pellucor::test::RecordingCrawlHost;
using pellucor::test::TestServer;

namespace {

// One run with its inputs and results. The lists in state and the calls recorded in host remain
// after run, so the tests use a fresh object for each run; a second run would start from lists
// already filled.
struct Crawl {
    SharedRunState state;
    RecordingCrawlHost host;
    QString failure;

    Crawl() {
        state.crawlOptions.IgnoreExtensions = defaults::IgnoreExtensions();
        state.crawlOptions.ConnectionTimeout = 2000;
        state.crawlOptions.ResponseTimeout = 2000;
        state.crawlOptions.Agent = QStringLiteral("PellucorTest");
        host.fileExtensionsValue = QStringLiteral("pdf zip");
    }

    void run() {
        TCollector collector(state, host);
        collector.start();
        // The collector works between start and wait, so the failure text and the lists are read
        // after wait has returned. A run broken off by an error shows it as text in failure, which
        // is otherwise empty.
        collector.wait();
        failure = collector.failureMessage();
    }
    QStringList urls() const { return state.urlList.entries(); }
    QStringList files() const { return state.fileList.urls(); }
};

} // namespace

TEST(Crawl, WalksTheSiteBreadthFirstWithinTheDomain) {
    FixtureSite site;
    Crawl crawl;
    crawl.host.startLines = {site.site(QStringLiteral("/"))};
    // Without this mask /unwanted/u.html would be listed between /w.html and /b.html, as the file
    // limit test shows.
    crawl.host.ignoreUrlsValue = site.site(QStringLiteral("/unwanted/*"));
    crawl.run();

    EXPECT_EQ(crawl.failure, QString());
    // /a.html links to /c.html, yet /c.html comes after /b.html: the start page's own links are
    // listed before those found one level further down.
    EXPECT_EQ(crawl.urls(),
              QStringList(
                  {site.site(QStringLiteral("/")), site.site(QStringLiteral("/a.html")),
                   site.www(QStringLiteral("/w.html")), site.site(QStringLiteral("/b.html")),
                   site.site(QStringLiteral("/c.html")), site.site(QStringLiteral("/sitemap.xml")),
                   site.site(QStringLiteral("/d.html"))}));
    EXPECT_EQ(crawl.files(), QStringList({site.site(QStringLiteral("/files/one.pdf")),
                                          site.site(QStringLiteral("/files/two.zip")),
                                          site.www(QStringLiteral("/files/w.pdf")),
                                          site.site(QStringLiteral("/B.pdf")),
                                          site.site(QStringLiteral("/files/three.pdf"))}));
    EXPECT_EQ(crawl.host.urlCount, 7);
    EXPECT_EQ(crawl.host.fileCount, 5);
    EXPECT_EQ(crawl.host.filesStatus, QStringLiteral("Total Files: 5"));
    // The number in brackets counts the pages taken up, so the last message carries the same 7 as
    // the page count.
    EXPECT_EQ(crawl.host.activities.first(),
              QStringLiteral("Loading %1... (1)").arg(site.site(QStringLiteral("/"))));
    EXPECT_EQ(crawl.host.activities.last(),
              QStringLiteral("Loading %1... (7)").arg(site.site(QStringLiteral("/d.html"))));
    EXPECT_EQ(crawl.host.endOfRunCalls, 1);
    EXPECT_EQ(crawl.host.beeps, 1);
    EXPECT_EQ(site.server.hits(QStringLiteral("/d.html")),
              1); // the sitemap entry offered twice, visited once
}

TEST(Crawl, ScopeDecidesWhichHostsAreFollowed) {
    FixtureSite site;
    struct Case {
        ScopeMode scope;
        QStringList urls;
        QStringList files;
    };
    // The host's default scope, used in the test above, lies between these two: it listed seven
    // pages, with www but without the other host. The narrow scope drops /w.html and leaves six;
    // the wide one adds /o.html and makes eight.
    const Case cases[] = {
        {ScopeMode::SubdomainNameOnly,
         {site.site(QStringLiteral("/")), site.site(QStringLiteral("/a.html")),
          site.site(QStringLiteral("/b.html")), site.site(QStringLiteral("/c.html")),
          site.site(QStringLiteral("/sitemap.xml")), site.site(QStringLiteral("/d.html"))},
         {site.site(QStringLiteral("/files/one.pdf")), site.site(QStringLiteral("/files/two.zip")),
          site.site(QStringLiteral("/B.pdf")), site.site(QStringLiteral("/files/three.pdf"))}},
        {ScopeMode::AllDomainNames,
         {site.site(QStringLiteral("/")), site.site(QStringLiteral("/a.html")),
          site.www(QStringLiteral("/w.html")), site.other(QStringLiteral("/o.html")),
          site.site(QStringLiteral("/b.html")), site.site(QStringLiteral("/c.html")),
          site.site(QStringLiteral("/sitemap.xml")), site.site(QStringLiteral("/d.html"))},
         {site.site(QStringLiteral("/files/one.pdf")), site.site(QStringLiteral("/files/two.zip")),
          site.www(QStringLiteral("/files/w.pdf")), site.other(QStringLiteral("/files/o.pdf")),
          site.site(QStringLiteral("/B.pdf")), site.site(QStringLiteral("/files/three.pdf"))}},
    };
    for (const Case &c : cases) {
        // The site serves both cases, but the lists must start empty for each, hence a new Crawl
        // in every pass.
        Crawl crawl;
        crawl.host.scope = c.scope;
        crawl.host.startLines = {site.site(QStringLiteral("/"))};
        crawl.host.ignoreUrlsValue = site.site(QStringLiteral("/unwanted/*"));
        crawl.run();
        EXPECT_EQ(crawl.urls(), c.urls) << int(c.scope);
        EXPECT_EQ(crawl.files(), c.files) << int(c.scope);
    }
}

TEST(Crawl, WithoutRecursionVisitsOnlyTheStartPages) {
    FixtureSite site;
    Crawl crawl;
    // Turning recursion off keeps page links from being followed, but the start pages are still
    // scanned for file links.
    crawl.host.recursiveValue = false;
    crawl.host.startLines = {site.site(QStringLiteral("/")), site.site(QStringLiteral("/d.html"))};
    crawl.run();
    EXPECT_EQ(crawl.urls(),
              QStringList({site.site(QStringLiteral("/")), site.site(QStringLiteral("/d.html"))}));
    EXPECT_EQ(crawl.files(), QStringList({site.site(QStringLiteral("/files/one.pdf")),
                                          site.site(QStringLiteral("/files/three.pdf"))}));
    // Two requests for two start pages: the file links are listed without being downloaded.
    EXPECT_EQ(site.server.requests().size(), 2);
}

TEST(Crawl, FileLimitEndsTheRunBeforeThePageLinksAreFollowed) {
    for (int connections : {1, 4}) {
        FixtureSite site;
        Crawl crawl;
        crawl.state.crawlOptions.Connections = connections;
        // The start page gives one.pdf and /a.html gives two.zip, so the limit of 2 is reached on
        // the second page. The page list still has five entries, because the start page's links
        // were added before that.
        crawl.host.fileLimitValue = 2;
        crawl.host.startLines = {site.site(QStringLiteral("/"))};
        crawl.run();
        EXPECT_EQ(crawl.files(), QStringList({site.site(QStringLiteral("/files/one.pdf")),
                                              site.site(QStringLiteral("/files/two.zip"))}));
        // /a.html reached the limit during its file scan, so its link to c.html was never
        // offered.
        EXPECT_EQ(crawl.urls(),
                  QStringList({site.site(QStringLiteral("/")), site.site(QStringLiteral("/a.html")),
                               site.www(QStringLiteral("/w.html")),
                               site.site(QStringLiteral("/unwanted/u.html")),
                               site.site(QStringLiteral("/b.html"))}));
        // Nothing in the test sets this flag, so the collector itself raised it on reaching the
        // limit.
        EXPECT_TRUE(crawl.state.stopRequested.isSet());
        EXPECT_EQ(crawl.host.endOfRunCalls, 1);
        // One connection fetches nothing ahead; more may have asked for pages that were then
        // never scanned.
        if (connections == 1) {
            EXPECT_EQ(site.server.hits(QStringLiteral("/w.html")), 0);
        }
        EXPECT_FALSE(crawl.host.activities.contains(
            QStringLiteral("Loading %1... (3)").arg(site.www(QStringLiteral("/w.html")))));
    }
}

TEST(Crawl, IgnoreMasksApplyToPagesAndFiles) {
    FixtureSite site;
    Crawl crawl;
    crawl.host.startLines = {site.site(QStringLiteral("/"))};
    crawl.host.ignoreUrlsValue = QStringLiteral("\r\n*/unwanted/*\r\n*.ZIP\r\n*/w.*\r\n");
    crawl.run();
    EXPECT_EQ(
        crawl.urls(),
        QStringList({site.site(QStringLiteral("/")), site.site(QStringLiteral("/a.html")),
                     site.site(QStringLiteral("/b.html")), site.site(QStringLiteral("/c.html")),
                     site.site(QStringLiteral("/sitemap.xml")),
                     site.site(QStringLiteral("/d.html"))}));
    EXPECT_EQ(crawl.files(), QStringList({site.site(QStringLiteral("/files/one.pdf")),
                                          site.site(QStringLiteral("/B.pdf")),
                                          site.site(QStringLiteral("/files/three.pdf"))}));
}

TEST(Crawl, AnInvalidMaskEndsTheRunAndStillRestoresTheWindow) {
    FixtureSite site;
    Crawl crawl;
    crawl.host.startLines = {site.site(QStringLiteral("/"))};
    crawl.host.ignoreUrlsValue = QStringLiteral("*/ok/*\n[abc");
    crawl.run();
    // Positions count from 1, and the unclosed bracket is reported one past the end of the mask:
    // [abc has four characters, so the text says 5. The valid mask before it does not match the
    // file link, so the second one is reached.
    EXPECT_EQ(crawl.failure, QStringLiteral("'[abc' is an invalid mask at (5)"));
    // The start address is exempt from the masks; the first file link met one.
    EXPECT_EQ(crawl.urls(), QStringList{site.site(QStringLiteral("/"))});
    EXPECT_TRUE(crawl.files().isEmpty());
    EXPECT_EQ(crawl.host.endOfRunCalls, 1);
    // No beep after a failure, although the end-of-run call is still made; a run that completes or
    // is stopped does beep.
    EXPECT_EQ(crawl.host.beeps, 0);
}

TEST(Crawl, AnInvalidMaskIsMetEvenByADuplicateLink) {
    TestServer server;
    // The page's one link leads back to itself and is already listed. If duplicates were dropped
    // before the masks were tried, the run would end without a failure.
    server.page(QStringLiteral("/self.html"), QStringLiteral("<a href=\"self.html\">again</a>"));
    Crawl crawl;
    crawl.host.startLines = {server.url(QStringLiteral("/self.html"))};
    crawl.host.ignoreUrlsValue = QStringLiteral("[unclosed");
    crawl.run();
    EXPECT_EQ(crawl.failure, QStringLiteral("'[unclosed' is an invalid mask at (10)"));
    EXPECT_EQ(crawl.host.endOfRunCalls, 1);
}

TEST(Crawl, AdmissionRules) {
    TestServer server;
    const QString page = server.url(QStringLiteral("/dir/page.html"));
    server.page(QStringLiteral("/dir/page.html"), QStringLiteral(R"html(
<a href="page.html#top"> <a href="page.html"> <a href="style.css?v=2"> <a href="STYLE.CSS"> <a href="style.css">
<a href="JavaScript:void(0)"> <a href="javascript:void(0)"> <a href="mailto:a@b.test"> <a href="data:text/html,x">
<a href="HTTP://OTHER.TEST/"> <a href="x.html"> <a href="x.html"> <a href="/skip/me.html"> <a href="//cdn.test/">)html"));
    Crawl crawl;
    crawl.host.recursiveValue = true;
    crawl.host.fileExtensionsValue = QString();
    crawl.host.ignoreUrlsValue = QStringLiteral("*/skip/*");
    crawl.host.startLines = {page};
    crawl.run();
    // Links resolve against /dir/. The fragment makes page.html#top a separate entry, while
    // page.html itself and the second x.html are duplicates. style.css is refused, but the forms
    // with a query or in capitals are listed. The script, mail and data schemes are refused in
    // lower case; JavaScript: and HTTP: are not recognised as schemes and are joined to the
    // directory like relative paths.
    EXPECT_EQ(crawl.urls(), QStringList({page, page + QStringLiteral("#top"),
                                         server.url(QStringLiteral("/dir/style.css?v=2")),
                                         server.url(QStringLiteral("/dir/STYLE.CSS")),
                                         server.url(QStringLiteral("/dir/JavaScript:void(0)")),
                                         server.url(QStringLiteral("/dir/HTTP://OTHER.TEST/")),
                                         server.url(QStringLiteral("/dir/x.html"))}));
}

TEST(Crawl, StartLinesFollowTheSeedingRules) {
    TestServer server;
    Crawl crawl;
    // With recursion off, the list holds the start addresses that passed and no links. Six lines
    // leave two; the first and fourth become equal once the blanks are trimmed.
    crawl.host.recursiveValue = false;
    crawl.state.crawlOptions.IgnoreExtensions = QStringLiteral("pdf");
    crawl.host.ignoreUrlsValue = QStringLiteral("*/masked/*");
    crawl.host.startLines = {QStringLiteral("  %1  ").arg(server.url(QStringLiteral("/a.html"))),
                             QString(),
                             QStringLiteral(" \t"),
                             server.url(QStringLiteral("/a.html")),
                             server.url(QStringLiteral("/b.pdf")),
                             server.url(QStringLiteral("/masked/c.html"))};
    crawl.run();
    // Blank lines skipped, blanks trimmed, the duplicate visited once, the ignored extension
    // refused, and the mask not applied to start addresses.
    EXPECT_EQ(crawl.urls(), QStringList({server.url(QStringLiteral("/a.html")),
                                         server.url(QStringLiteral("/masked/c.html"))}));
}

TEST(Crawl, RedirectsAreShownWhileTheyHappen) {
    TestServer server;
    server.redirect(QStringLiteral("/"), QStringLiteral("/home.html"), 301);
    server.page(QStringLiteral("/home.html"), QStringLiteral("<a href=\"f.zip\">"));
    Crawl crawl;
    crawl.host.startLines = {server.url(QStringLiteral("/"))};
    crawl.run();
    // The message carries the target as a full address, though the test gave the server just a
    // path.
    EXPECT_TRUE(crawl.host.activities.contains(
        QStringLiteral("Redirecting %1...").arg(server.url(QStringLiteral("/home.html")))));
    // Links resolve against the address that was asked for, not the redirect target.
    EXPECT_EQ(crawl.files(), QStringList{server.url(QStringLiteral("/f.zip"))});
}

TEST(Crawl, StopEndsTheRunAfterThePageInHand) {
    for (int connections : {1, 4}) {
        FixtureSite site;
        Crawl crawl;
        crawl.state.crawlOptions.Connections = connections;
        crawl.host.startLines = {site.site(QStringLiteral("/"))};
        // The message for the third page, /w.html, sets the flag before that page is requested.
        // With one connection this fixes the exact point of the stop.
        crawl.host.onActivity = [&](const QString &text) {
            if (text.endsWith(QStringLiteral("(3)")))
                crawl.state.stopRequested.set();
        };
        crawl.run();
        if (connections == 1) {
            // Cut off before they were asked for.
            EXPECT_EQ(site.server.hits(QStringLiteral("/w.html")), 0);
            EXPECT_EQ(site.server.hits(QStringLiteral("/b.html")), 0);
        }
        // The first two pages had given their files by then. /files/w.pdf is missing with four
        // connections too, so a page fetched ahead adds no files after the stop.
        EXPECT_EQ(crawl.files(), QStringList({site.site(QStringLiteral("/files/one.pdf")),
                                              site.site(QStringLiteral("/files/two.zip"))}));
        EXPECT_EQ(crawl.host.endOfRunCalls, 1);
        EXPECT_EQ(crawl.host.beeps, 1);
    }
}
