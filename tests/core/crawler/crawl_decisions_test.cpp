// Why every offered link and file candidate was taken or left: one fixture site where each rule
// fires, the decisions recorded in offer order, and lists that are the same with recording on.
#include "core/crawler/collector.h"
#include "core/options/defaults.h"
#include "support/qt_printers.h"
#include "support/recording_crawl_host.h"
#include "support/test_server.h"

#include <gtest/gtest.h>
#include <memory>

using namespace pellucor;
using pellucor::test::RecordingCrawlHost;
using pellucor::test::TestServer;

namespace {

struct DecisionSite {
    TestServer server;
    DecisionSite() {
        server.page(QStringLiteral("/"),
                    QStringLiteral("<a href=\"a.html\">1</a> <a href=\"a.html\">2</a>"
                                   " <a href=\"style.css\">3</a> <a href=\"mailto:me@x.test\">4</a>"
                                   " <a href=\"masked/m.html\">5</a>"
                                   " <a href=\"http://other.test/o.html\">6</a>"
                                   " <a href=\"http://other.test/o.html\">6</a>"
                                   " <a href=\"f.pdf\">7</a> <a href=\"f.pdf\">8</a>"
                                   " <a href=\"masked/g.pdf\">9</a>"));
        server.page(QStringLiteral("/a.html"),
                    QStringLiteral("<a href=\"f.pdf\">again</a> <a href=\"/\">home</a>"));
    }
    QString url(const char *path) const { return server.url(QString::fromLatin1(path)); }
};

struct DecidingCrawl {
    SharedRunState state;
    RecordingCrawlHost host;
    explicit DecidingCrawl(const DecisionSite &site) : DecidingCrawl(QStringList{site.url("/")}) {}
    explicit DecidingCrawl(const QStringList &startLines) {
        state.crawlOptions.IgnoreExtensions = QStringLiteral("css");
        state.crawlOptions.ConnectionTimeout = 2000;
        state.crawlOptions.ResponseTimeout = 2000;
        host.fileExtensionsValue = QStringLiteral("pdf");
        host.ignoreUrlsValue = QStringLiteral("*/masked/*");
        host.startLines = startLines;
    }
    void run(bool record) {
        TCollector collector(state, host);
        collector.setRecordDecisions(record);
        collector.start();
        collector.wait();
    }
};

} // namespace

TEST(CrawlDecisions, EveryOfferIsRecordedWithTheRuleThatDecidedIt) {
    DecisionSite site;
    DecidingCrawl run(site);
    run.run(true);

    const QString home = site.url("/");
    struct Expected {
        QString decision;
        QString detail; // a prefix of the recorded detail
        QString found;
        QString resolved;
        QString page;
    };
    const Expected expected[] = {
        {QStringLiteral("admitted"), QStringLiteral(""), home, home, QStringLiteral("")},
        // The file scan of "/" comes before its links, sorted and without its duplicate.
        {QStringLiteral("file admitted"), QStringLiteral(""), site.url("/f.pdf"),
         site.url("/f.pdf"), home},
        {QStringLiteral("file ignore mask"), QStringLiteral("*/masked/*"),
         site.url("/masked/g.pdf"), site.url("/masked/g.pdf"), home},
        {QStringLiteral("admitted"), QStringLiteral(""), QStringLiteral("a.html"),
         site.url("/a.html"), home},
        {QStringLiteral("duplicate"), QStringLiteral(""), QStringLiteral("a.html"),
         site.url("/a.html"), home},
        // Refused before resolution, but shown with the address it would have had.
        {QStringLiteral("ignored extension"), QStringLiteral("css"), QStringLiteral("style.css"),
         site.url("/style.css"), home},
        {QStringLiteral("pseudo-scheme"), QStringLiteral("mailto:"),
         QStringLiteral("mailto:me@x.test"), QStringLiteral("mailto:me@x.test"), home},
        {QStringLiteral("ignore mask"), QStringLiteral("*/masked/*"),
         QStringLiteral("masked/m.html"), site.url("/masked/m.html"), home},
        {QStringLiteral("out of scope"), QStringLiteral("domain name only: other.test is not "),
         QStringLiteral("http://other.test/o.html"), QStringLiteral("http://other.test/o.html"),
         home},
        // A copy of a link waiting to be judged is judged alike, not called a duplicate.
        {QStringLiteral("out of scope"), QStringLiteral("domain name only: other.test is not "),
         QStringLiteral("http://other.test/o.html"), QStringLiteral("http://other.test/o.html"),
         home},
        // A file's address is a link like any other, unless its extension is ignored.
        {QStringLiteral("admitted"), QStringLiteral(""), QStringLiteral("f.pdf"),
         site.url("/f.pdf"), home},
        {QStringLiteral("duplicate"), QStringLiteral(""), QStringLiteral("f.pdf"),
         site.url("/f.pdf"), home},
        {QStringLiteral("ignore mask"), QStringLiteral("*/masked/*"),
         QStringLiteral("masked/g.pdf"), site.url("/masked/g.pdf"), home},
        {QStringLiteral("file already listed"), QStringLiteral(""), site.url("/f.pdf"),
         site.url("/f.pdf"), site.url("/a.html")},
        {QStringLiteral("duplicate"), QStringLiteral(""), QStringLiteral("f.pdf"),
         site.url("/f.pdf"), site.url("/a.html")},
        {QStringLiteral("duplicate"), QStringLiteral(""), QStringLiteral("/"), home,
         site.url("/a.html")},
    };
    ASSERT_EQ(run.host.decisions.size(), qsizetype(std::size(expected)));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const CrawlDecision &got = run.host.decisions.at(qsizetype(i));
        const Expected &want = expected[i];
        EXPECT_EQ(DecisionName(got), want.decision) << i;
        EXPECT_EQ(got.detail.left(want.detail.size()), want.detail) << i;
        EXPECT_EQ(got.found, want.found) << i;
        EXPECT_EQ(got.resolved, want.resolved) << i;
        EXPECT_EQ(got.page, want.page) << i;
    }

    // Recording changes nothing in the lists.
    DecidingCrawl plain(site);
    plain.run(false);
    EXPECT_TRUE(plain.host.decisions.isEmpty());
    EXPECT_EQ(plain.state.urlList.entries(), run.state.urlList.entries());
    EXPECT_EQ(plain.state.fileList.urls(), run.state.fileList.urls());
}

TEST(CrawlDecisions, LinksWaitingWhenTheRunStopsAreRecordedAsStopped) {
    DecisionSite site;
    DecidingCrawl run(site);
    int reads = 0;
    // The scope is read by the start line's admission, by the visit of "/" and by the step
    // that admits the links of "/": that step finds the run stopping.
    run.host.onScopeRead = [&] {
        if (++reads == 3)
            run.state.stopRequested.set();
    };
    run.run(true);
    QStringList names;
    for (const CrawlDecision &decision : run.host.decisions)
        names.append(DecisionName(decision));
    // Every link of "/" that passed the crawl thread's tests was waiting for that step.
    // Copies of waiting links are stopped too, as each would have been on its own.
    EXPECT_EQ(names, QStringList({QStringLiteral("admitted"), QStringLiteral("file admitted"),
                                  QStringLiteral("file ignore mask"), QStringLiteral("stopped"),
                                  QStringLiteral("stopped"), QStringLiteral("ignored extension"),
                                  QStringLiteral("pseudo-scheme"), QStringLiteral("ignore mask"),
                                  QStringLiteral("stopped"), QStringLiteral("stopped"),
                                  QStringLiteral("stopped"), QStringLiteral("stopped"),
                                  QStringLiteral("ignore mask")}));
    EXPECT_EQ(run.state.urlList.entries(), QStringList{site.url("/")});
}

TEST(CrawlDecisions, ATallyCountsEveryOfferAsRecordingEachWouldAlsoWhereVisitsRepeat) {
    // "/a.html#1" and "/a.html#2" are one document, and the second visit decides its offers
    // from the first's: what was taken is listed now, and the link to localhost, out of scope
    // at the first visit, has been taken meanwhile through a page of localhost's own scope.
    TestServer server;
    const QString local = server.localhostUrl(QStringLiteral("/y.html"));
    server.page(QStringLiteral("/"), QStringLiteral("<a href=\"a.html#1\">1</a>"));
    server.page(QStringLiteral("/s2.html"), QStringLiteral("<a href=\"l.html\">l</a>"));
    server.page(QStringLiteral("/l.html"), QStringLiteral("<a href=\"y.html\">y</a>"));
    server.page(QStringLiteral("/a.html"),
                QStringLiteral("<a href=\"a.html#2\">2</a> <a href=\"%1\">y</a>"
                               " <a href=\"s.css\">s</a> <a href=\"masked/m.html\">m</a>"
                               " <a href=\"f.pdf\">f</a> <a href=\"masked/g.pdf\">g</a>"
                               " <a href=\"/\">home</a>")
                    .arg(local));
    auto crawl = [&](DecisionTally *tally) {
        auto run = std::make_unique<DecidingCrawl>(QStringList{
            server.url(QStringLiteral("/")), server.localhostUrl(QStringLiteral("/s2.html"))});
        run->host.tally = tally;
        run->run(true);
        return run;
    };

    DecisionTally folded;
    const auto everyOffer = crawl(nullptr);
    folded.add(everyOffer->host.decisions);
    DecisionTally tally;
    const auto tallied = crawl(&tally);
    EXPECT_TRUE(tallied->host.decisions.isEmpty());

    auto lines = [](const DecisionTally &rows) {
        QStringList out;
        for (qsizetype i = 0; i < rows.size(); ++i)
            out.append(DecisionTallyLine(rows.at(i), rows.offers(i)));
        return out;
    };
    EXPECT_EQ(lines(tally), lines(folded));
    EXPECT_EQ(tally.totalOffers(), everyOffer->host.decisions.size());
    EXPECT_EQ(tallied->state.urlList.entries(), everyOffer->state.urlList.entries());
    // The case the second visit turns: first out of scope, then a duplicate, found on #2.
    const QString again = server.url(QStringLiteral("/a.html#2"));
    const QString first = server.url(QStringLiteral("/a.html#1"));
    EXPECT_TRUE(lines(tally).contains(
        QStringLiteral("out of scope\t%1\t%2\t%2\t%3\t1")
            .arg(ScopeDetail(ScopeMode::DomainNameOnly, local, first), local, first)))
        << lines(tally).join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(
        lines(tally).contains(QStringLiteral("duplicate\t\t%1\t%1\t%2\t1").arg(local, again)));
    EXPECT_TRUE(lines(tally).contains(QStringLiteral("file already listed\t\t%1\t%1\t%2\t1")
                                          .arg(server.url(QStringLiteral("/f.pdf")), again)));
}

TEST(CrawlDecisions, LinesKeepEveryFieldOnOneLine) {
    CrawlDecision decision{false,
                           DecisionKind::IgnoreMask,
                           QStringLiteral("*\\tab*"),
                           QStringLiteral("a\tb\r\nc"),
                           QStringLiteral("http://x.test/a"),
                           QStringLiteral("http://x.test/")};
    EXPECT_EQ(
        DecisionLine(decision),
        QStringLiteral("ignore mask\t*\\\\tab*\ta\\tb\\r\\nc\thttp://x.test/a\thttp://x.test/"));
}
