/*
 * Runs the link collector against pages from a test server and checks what reaches a recording
 * host: added addresses, status texts, errors, beeps and end-of-run calls. Most tests register a
 * page, build a Grab on its address, call run(), and only then read the host and the state. The
 * host writes its link count and redirect target into the GrabberState it shares with the
 * collector, so that state must outlive both. One test replaces the host with one that throws, one
 * also calls AdmitGrabbedLink without a run, and the GrabberFetch tests call FetchGrabberPage with
 * no collector at all.
 */
#include "core/error.h"
#include "core/grabber/grabber_collector.h"
#include "core/grabber/grabber_fetcher.h"
#include "recording_grabber_host.h"
#include "support/fixture_site.h"
#include "support/qt_printers.h"
#include "support/test_server.h"

#include <gtest/gtest.h>
#include <httplib.h>

using namespace pellucor;
using namespace pellucor::urlgrabber;
using pellucor::test::FixtureSite;
using pellucor::test::RecordingGrabberHost;
using pellucor::test::TestServer;

namespace {

// Everything one run needs. The state stands before the host because members are built in
// declaration order and the host keeps a reference to it. Use a fresh Grab for each run: start
// URLs and recorded statuses pile up in the host and would make the next run's links look like
// duplicates.
struct Grab {
    GrabberState state;
    RecordingGrabberHost host{state};
    QString failure;

    // The run takes its address from the host's URL box, so setting the box here is what chooses
    // the page. A test that needs another scope or start URLs already in the box sets them on the
    // host between this and run().
    explicit Grab(const QString &url) {
        host.urlBox = url;
        state.grabberOptions = {QStringLiteral("PellucorTest"), 2000, 2000};
    }
    // The collector lives only for this call, so its failure message is copied out before it goes.
    // When the wait times out, ASSERT_TRUE leaves run() but not the calling test, which goes on to
    // its own checks with failure still empty.
    void run() {
        TCollector collector(state, host);
        collector.start();
        ASSERT_TRUE(collector.wait(30000));
        failure = collector.failureMessage();
    }
    // Returns the whole Start URLs box, so lines a test put there before the run come first in the
    // result.
    QStringList added() const { return host.startUrls; }
};

} // namespace

TEST(GrabberRun, ResolvesLinksAgainstTheBaseAddress) {
    TestServer server;
    server.page(QStringLiteral("/dir/page.html"),
                QStringLiteral(R"(<html><head><BASE Href="http://cdn.site.test/x/y.html"></head>
<a href="/a.html">a</a> <a href="../c.html">c</a> <a href="rel.html#part">rel</a>
<img src="pic.png"> <div data-src="lazy.png"></div>
<a href='//img.site.test/i.png'>i</a></html>)"));
    Grab grab(server.url(QStringLiteral("/dir/page.html")));
    grab.run();

    EXPECT_EQ(grab.failure, QString());
    // The base tag's own href comes first, like any other href value.
    EXPECT_EQ(grab.added(), QStringList({QStringLiteral("http://cdn.site.test/x/y.html"),
                                         QStringLiteral("http://cdn.site.test/a.html"),
                                         QStringLiteral("http://cdn.site.test/c.html"),
                                         QStringLiteral("http://cdn.site.test/x/rel.html"),
                                         QStringLiteral("http://cdn.site.test/x/pic.png"),
                                         QStringLiteral("http://cdn.site.test/x/lazy.png"),
                                         QStringLiteral("http://img.site.test/i.png")}));
    EXPECT_EQ(grab.host.statuses, QStringList({QStringLiteral("Loading: ") +
                                               server.url(QStringLiteral("/dir/page.html"))}));
    EXPECT_EQ(grab.host.linksStatus, QStringLiteral("7 new links added"));
    // The host's Ekle raises this count, once for each address it accepts, so it has to agree with
    // the number in the links status.
    EXPECT_EQ(grab.state.GrabbedLinkCount, 7);
    EXPECT_EQ(grab.host.endOfRunCalls, 1);
    EXPECT_EQ(grab.host.beeps, 1);
    EXPECT_TRUE(grab.host.errors.isEmpty());
    // The agent name given in the options must arrive at the server as the request header.
    EXPECT_EQ(server.requests().last().userAgent, QStringLiteral("PellucorTest"));
}

TEST(GrabberRun, RelativeBaseAndPageWithoutBase) {
    TestServer server;
    // The base sub/ is completed from the page's folder to /dir/sub/. Its own href value is then
    // resolved against that result like any link, which gives /dir/sub/sub/, while /top.html keeps
    // only the host.
    server.page(QStringLiteral("/dir/relative.html"),
                QStringLiteral(R"(<base href="sub/"><a href="x.html">x</a> <a href="/top.html">)"));
    server.page(
        QStringLiteral("/dir/plain.html"),
        QStringLiteral(R"(<a href="x.html">x</a> <a href="/top.html"> <a href="../up.html">)"
                       R"( <a href="/../root.html"> <a href="unclosed)"));

    Grab relative(server.url(QStringLiteral("/dir/relative.html")));
    relative.run();
    EXPECT_EQ(relative.added(), QStringList({server.url(QStringLiteral("/dir/sub/sub/")),
                                             server.url(QStringLiteral("/dir/sub/x.html")),
                                             server.url(QStringLiteral("/top.html"))}));

    Grab plain(server.url(QStringLiteral("/dir/plain.html")));
    plain.run();
    // The unclosed value at the end is offered empty: the page's folder.
    EXPECT_EQ(plain.added(),
              QStringList(
                  {server.url(QStringLiteral("/dir/x.html")),
                   server.url(QStringLiteral("/top.html")), server.url(QStringLiteral("/up.html")),
                   server.url(QStringLiteral("/root.html")), server.url(QStringLiteral("/dir/"))}));
}

TEST(GrabberRun, RefusesDuplicatesOfStartUrlLinesAndOfItsOwnLinks) {
    TestServer server;
    const QString page = server.url(QStringLiteral("/dir/"));
    // Links are compared after resolution, so page.html#top and page.html are one address, and
    // #self becomes /dir/, which is already in the box. The single-quoted page.html comes up in
    // the second pass and is refused too. A "./" step is not folded away: /dir/./ differs as text
    // from /dir/ and counts as new, which makes two new links.
    server.page(QStringLiteral("/dir/"),
                QStringLiteral(R"(<a href="page.html#top"> <a href="page.html"> <a href="./">)"
                               R"( <a href="known.html"> <a href='page.html'> <a href="#self">)"));
    Grab grab(page);
    grab.host.startUrls = {server.url(QStringLiteral("/dir/known.html")), page};
    grab.run();
    EXPECT_EQ(grab.added(), QStringList({server.url(QStringLiteral("/dir/known.html")), page,
                                         server.url(QStringLiteral("/dir/page.html")),
                                         server.url(QStringLiteral("/dir/./"))}));
    EXPECT_EQ(grab.host.linksStatus, QStringLiteral("2 new links added"));
}

TEST(GrabberRun, ScopeIsJudgedAgainstTheUrlBoxAndKeepsMailtoOnlyForAllDomains) {
    FixtureSite site;
    // One link for each case the scope must tell apart: the page's own host, a www host of the
    // same domain, a foreign host, a mailto: value and a javascript: value. The last is missing
    // from every expected list because it never gets an address, whatever the scope.
    site.server.page(
        QStringLiteral("/links.html"),
        QStringLiteral(
            R"(<a href="/own.html"> <a href="%1/w.html"> <a href="%2/o.html">)"
            R"x( <a href="MAILTO:someone@site.localhost#x"> <a href="javascript:go()">)x")
            .arg(site.host(QStringLiteral("www.site")), site.host(QStringLiteral("other"))));
    struct Case {
        ScopeMode scope;
        QStringList added;
    };
    const Case cases[] = {
        {ScopeMode::AllDomainNames,
         {site.site(QStringLiteral("/own.html")), site.www(QStringLiteral("/w.html")),
          site.other(QStringLiteral("/o.html")), QStringLiteral("MAILTO:someone@site.localhost")}},
        {ScopeMode::DomainNameOnly,
         {site.site(QStringLiteral("/own.html")), site.www(QStringLiteral("/w.html"))}},
        {ScopeMode::SubdomainNameOnly, {site.site(QStringLiteral("/own.html"))}},
    };
    // A new Grab for each scope keeps the links of one case from being refused as duplicates in
    // the next.
    for (const Case &c : cases) {
        Grab grab(site.site(QStringLiteral("/links.html")));
        grab.host.scope = c.scope;
        grab.run();
        EXPECT_EQ(grab.added(), c.added) << int(c.scope);
    }

    // The scope reference is the URL box as it reads at each test: with https://site.test/
    // there, an http link of a subdomain has the same domain but not the same host.
    GrabberState state;
    // No run is started here. AdmitGrabbedLink is called directly, so the scope and the URL box
    // can change between two links.
    RecordingGrabberHost judge(state);
    judge.urlBox = QStringLiteral("https://site.test/");
    TCollector collector(state, judge);
    judge.scope = ScopeMode::DomainNameOnly;
    collector.AdmitGrabbedLink(QStringLiteral("http://sub.site.test/a"), judge.urlBox, QString());
    judge.scope = ScopeMode::SubdomainNameOnly;
    // Refused: under SubdomainNameOnly the host sub.site.test does not equal site.test. The next
    // call passes once the box names the same host, although the schemes differ, so the scheme
    // plays no part in the match.
    collector.AdmitGrabbedLink(QStringLiteral("http://sub.site.test/b"), judge.urlBox, QString());
    judge.urlBox = QStringLiteral("http://sub.site.test/");
    collector.AdmitGrabbedLink(QStringLiteral("https://sub.site.test/c"), judge.urlBox, QString());
    EXPECT_EQ(judge.startUrls, QStringList({QStringLiteral("http://sub.site.test/a"),
                                            QStringLiteral("https://sub.site.test/c")}));
}

TEST(GrabberRun, DataValuesAndHiddenSources) {
    TestServer server;
    // The src search begins in the text left over after the last href value, here just behind
    // a.html, so only the second img tag is within its reach.
    server.page(QStringLiteral("/d/page.html"),
                QStringLiteral(R"(<img src="early.png"><a href="a.html">)"
                               R"(<img src="data:image/gif;base64,R0lGOD==">)"));
    Grab grab(server.url(QStringLiteral("/d/page.html")));
    grab.host.scope = ScopeMode::SubdomainNameOnly;
    grab.run();
    // early.png stands before the last href and is never found; the data: value becomes an
    // address in the page's folder, which passes the page's own scope.
    EXPECT_EQ(grab.added(),
              QStringList({server.url(QStringLiteral("/d/a.html")),
                           server.url(QStringLiteral("/d/data:image/gif;base64,R0lGOD=="))}));
}

TEST(GrabberRun, SitemapEntriesIgnoreTheBaseAndComeOnce) {
    TestServer server;
    // The second loc value is relative to show which address is used: rel.html must give
    // /maps/rel.html on the test server, where an href with the same value would go to the cdn
    // host. The upper-case LOC pair checks that case is ignored.
    server.page(QStringLiteral("/maps/sitemap.xml"),
                QStringLiteral("<base href=\"http://cdn.site.test/\"><urlset>"
                               "<url><loc>%1</loc></url><url><loc>rel.html</loc></url>"
                               "<url><LOC>/abs.html</LOC></url></urlset>")
                    .arg(server.url(QStringLiteral("/one.html"))),
                QStringLiteral("application/xml"));
    Grab grab(server.url(QStringLiteral("/maps/sitemap.xml")));
    grab.run();
    // The base tag's own href is a link like any other; the entries after it are resolved
    // against the sitemap's address.
    EXPECT_EQ(grab.added(), QStringList({QStringLiteral("http://cdn.site.test/"),
                                         server.url(QStringLiteral("/one.html")),
                                         server.url(QStringLiteral("/maps/rel.html")),
                                         server.url(QStringLiteral("/abs.html"))}));
    // The second pass offered every entry again; all were refused as duplicates.
    EXPECT_EQ(grab.host.offered.size(), 4);
    EXPECT_EQ(grab.host.linksStatus, QStringLiteral("4 new links added"));
}

TEST(GrabberRun, UnfetchablePageEndsWithNoLinksAndShowsTheErrorOnlyWhenAsked) {
    TestServer server;
    // The error page carries a link of its own, so a collector that scanned the body of a 404
    // answer would add it and fail the test.
    server.route(QStringLiteral("/missing.html"),
                 [](const httplib::Request &, httplib::Response &response) {
                     response.status = 404;
                     response.set_content("<a href=\"/from-error-page.html\">x</a>", "text/html");
                 });
    // A failed fetch is still a normal end: no failure message, a count of 0, one endOfRun and one
    // beep. The setting decides only whether the host is shown the error.
    for (const bool showErrors : {false, true}) {
        Grab grab(server.url(QStringLiteral("/missing.html")));
        grab.host.showErrorsValue = showErrors;
        grab.run();
        EXPECT_EQ(grab.failure, QString());
        EXPECT_TRUE(grab.added().isEmpty());
        EXPECT_EQ(grab.host.linksStatus, QStringLiteral("0 new links added"));
        EXPECT_EQ(grab.host.endOfRunCalls, 1);
        EXPECT_EQ(grab.host.beeps, 1);
        if (showErrors) {
            ASSERT_EQ(grab.host.errors.size(), 1);
            EXPECT_TRUE(grab.host.errors.first().contains(QStringLiteral("404")))
                << grab.host.errors.first().toStdString();
        } else {
            EXPECT_TRUE(grab.host.errors.isEmpty());
        }
    }

    // Port 1 on the loopback address is expected to have no listener, so this covers a fetch that
    // fails without any HTTP status. It ends the same way as the 404.
    Grab refused(QStringLiteral("http://127.0.0.1:1/"));
    refused.host.showErrorsValue = true;
    refused.run();
    EXPECT_EQ(refused.host.errors.size(), 1);
    EXPECT_EQ(refused.host.linksStatus, QStringLiteral("0 new links added"));
}

TEST(GrabberRun, FailureAfterTheFetchEndsTheRunAndStillFreesTheWindow) {
    // A host whose Ekle raises: the run ends at once, reports the message, skips its count and
    // beep, and the window is brought back to idle.
    class FailingHost : public RecordingGrabberHost {
    public:
        using RecordingGrabberHost::RecordingGrabberHost;
        // Throws from inside a host call, after the page was fetched and a link was found. The
        // error has to end up in failureMessage() instead of escaping from the collector.
        void Ekle(const QString &) override { throw Error(QStringLiteral("Out of room")); }
    };
    TestServer server;
    server.page(QStringLiteral("/"), QStringLiteral(R"(<a href="/a.html">)"));
    GrabberState state;
    FailingHost host(state);
    host.urlBox = server.url(QStringLiteral("/"));
    TCollector collector(state, host);
    collector.start();
    ASSERT_TRUE(collector.wait(30000));
    EXPECT_EQ(collector.failureMessage(), QStringLiteral("Out of room"));
    EXPECT_EQ(host.endOfRunCalls, 1);
    EXPECT_EQ(host.beeps, 0);
    // The links status was never set. A null QString compares equal to an empty one, so this would
    // also accept a status set to empty text.
    EXPECT_EQ(host.linksStatus, QString());
}

TEST(GrabberFetch, FollowsUpToFifteenRedirectsAndRaisesOnMore) {
    TestServer server;
    // Builds the chain /r0 to /r16, in which each page from /r0 to /r15 redirects to the next. The
    // starting page therefore sets the number of hops: 15 from /r1 and 16 from /r0.
    for (int i = 0; i < 16; ++i)
        server.redirect(QStringLiteral("/r%1").arg(i), QStringLiteral("/r%1").arg(i + 1));
    server.page(QStringLiteral("/r16"), QStringLiteral("end"));
    const GrabberOptions options{QStringLiteral("PellucorTest"), 2000, 2000};

    QStringList locations;
    // The callback gets each new location in full, 15 in all and ending with /r16. The page text
    // "end" comes back with a line break added.
    EXPECT_EQ(FetchGrabberPage(server.url(QStringLiteral("/r1")), options, true,
                               [&](const QString &location) { locations.append(location); }),
              QStringLiteral("end\r\n"));
    EXPECT_EQ(locations.size(), 15);
    EXPECT_EQ(locations.last(), server.url(QStringLiteral("/r16")));

    try {
        // One hop more than the limit must raise an error. Reaching the line after this call means
        // the limit did not hold.
        FetchGrabberPage(server.url(QStringLiteral("/r0")), options, true);
        ADD_FAILURE() << "sixteen redirects were followed";
    } catch (const Error &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Maximum number of redirects exceeded (15)."));
    }
}

TEST(GrabberFetch, OffersCompressionOnlyWhenZlibIsOn) {
    TestServer server;
    server.page(QStringLiteral("/p"), QStringLiteral("text"));
    const GrabberOptions options{QStringLiteral("PellucorTest"), 2000, 2000};
    // The third argument is the compression switch. Both calls use the same page and options, so
    // the Accept-Encoding header can differ only because of it.
    FetchGrabberPage(server.url(QStringLiteral("/p")), options, true);
    EXPECT_EQ(server.requests().last().acceptEncoding, QStringLiteral("gzip, deflate"));
    FetchGrabberPage(server.url(QStringLiteral("/p")), options, false);
    EXPECT_TRUE(server.requests().last().acceptEncoding.isEmpty());
}

TEST(GrabberRun, ARedirectIsAnnouncedToTheHost) {
    TestServer server;
    server.redirect(QStringLiteral("/old/"), QStringLiteral("/new/"));
    server.page(QStringLiteral("/new/"), QStringLiteral(R"(<a href="x.html">)"));
    Grab grab(server.url(QStringLiteral("/old/")));
    grab.run();
    EXPECT_EQ(grab.host.redirects, QStringList({server.url(QStringLiteral("/new/"))}));
    // The collector itself only announces the location; this host's redirected() is what stores it
    // in the shared state.
    EXPECT_EQ(grab.state.RedirectTarget, server.url(QStringLiteral("/new/")));
    // The run resolves against the address it read from the box; the window's pre-check is
    // what rewrites that box before the run starts.
    EXPECT_EQ(grab.added(), QStringList({server.url(QStringLiteral("/old/x.html"))}));
}
