/*
 * Checks the order and the values in which ScanGrabberLinks offers links, by comparing it with
 * LiteralScan, a slow restatement of the same rule. A table of small pages pins both scans to
 * values written by hand, so the reference is itself tested. Generated pages then compare the two
 * with each other, and a large page checks that no value is lost at size. Scan and LiteralScan
 * both return a list of kind and value pairs in the order offered, so a plain comparison covers
 * kind, text and order.
 */
#include "core/grabber/grabber_link_scan.h"
#include "core/text/ascii.h"
#include "support/qt_printers.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

using namespace pellucor;
using namespace pellucor::urlgrabber;

namespace {

using Offers = QList<std::pair<GrabbedLinkKind, QString>>;

// Collects the callback's calls into a list, keeping their order and any repeats.
Offers Scan(const QString &page) {
    Offers offers;
    ScanGrabberLinks(page, [&](GrabbedLinkKind kind, const QString &value) {
        offers.append({kind, value});
    });
    return offers;
}

// The scan written out literally: cut the remaining text down after every value and search a
// fresh lower-cased copy of it each time. Slow, but plainly the rule; the scan under test must
// give the same values in the same order.
Offers LiteralScan(const QString &page) {
    Offers offers;
    // Two full passes over the page, double quotes first. The loc loop does not depend on the
    // quote, so sitemap entries are offered once in each pass.
    for (const QChar quote : {QLatin1Char('"'), QLatin1Char('\'')}) {
        const std::tuple<GrabbedLinkKind, QString, QChar> loops[] = {
            {GrabbedLinkKind::Href, QStringLiteral(" href=") + quote, quote},
            {GrabbedLinkKind::Src, QStringLiteral(" src=") + quote, quote},
            {GrabbedLinkKind::DataSrc, QStringLiteral(" data-src=") + quote, quote},
            {GrabbedLinkKind::Loc, QStringLiteral("<loc>"), QLatin1Char('<')},
        };
        // Reset for each quote but not for each loop: the four loops share t, so each starts where
        // the one before stopped. That is why a src before the last href of the same quote is
        // lost.
        QString t = page;
        for (const auto &[kind, marker, end] : loops) {
            while (AsciiLower(t).contains(marker)) {
                // The position comes from the lower-cased copy but is used on t itself, so
                // lower-casing must not change the length. Non-ASCII letters stay as they are.
                const qsizetype p = AsciiLower(t).indexOf(marker) + 1; // 1-based
                const QString s = t.mid(p - 1 + marker.size());
                // With s reading a.html"> and more, the quote is at index 6 and k is 7: left(6)
                // gives a.html and mid(7) goes on after the quote.
                const qsizetype k = s.indexOf(end) + 1; // 0: none
                offers.append({kind, k == 0 ? QString() : s.left(k - 1)});
                // Without an end character only the marker is cut off, so later loops can still
                // search the rest. The loop still stops, because every marker contains its own end
                // character and s has none left.
                t = k == 0 ? s : s.mid(k);
            }
        }
    }
    return offers;
}

const GrabbedLinkKind Href = GrabbedLinkKind::Href;
const GrabbedLinkKind Src = GrabbedLinkKind::Src;
const GrabbedLinkKind DataSrc = GrabbedLinkKind::DataSrc;
const GrabbedLinkKind Loc = GrabbedLinkKind::Loc;

} // namespace

TEST(GrabberLinkScan, FindsEachKindInItsOrder) {
    struct Case {
        const char *name;
        QString page;
        Offers offers;
    };
    const Case cases[] = {
        {"kinds and passes",
         QStringLiteral(R"(<a href="a.html"> <img src="i.png"> <img data-src="d.png">)"
                        R"( <a href='b.html'> <loc>s.html</loc>)"),
         {{Href, QStringLiteral("a.html")},
          {Src, QStringLiteral("i.png")},
          {DataSrc, QStringLiteral("d.png")},
          {Loc, QStringLiteral("s.html")},
          {Href, QStringLiteral("b.html")},
          {Loc, QStringLiteral("s.html")}}},
        {"any letter case, values as written",
         QStringLiteral(R"(<A HREF="Up.HTML"> <IMG SRC=" sp &amp; ">)"),
         {{Href, QStringLiteral("Up.HTML")}, {Src, QStringLiteral(" sp &amp; ")}}},
        {"src before the last href of its quote is not found",
         QStringLiteral(R"(<img src="early.png"><a href="a.html"><img src="late.png">)"),
         {{Href, QStringLiteral("a.html")}, {Src, QStringLiteral("late.png")}}},
        {"a src quoted the other way is found in the second pass",
         QStringLiteral(R"(<img src='early.png'><a href="a.html">)"),
         {{Href, QStringLiteral("a.html")}, {Src, QStringLiteral("early.png")}}},
        {"needs a blank before the name and nothing around the equals sign",
         QStringLiteral("<a\thref=\"tab\"> <a href = \"spaced\"> <a href=bare> <a\nsrc=\"nl\">"),
         {}},
        {"an unclosed value is offered empty and ends its loop",
         QStringLiteral(R"(<a href="a.html"> <a href="never closed <loc>x</loc>)"),
         {{Href, QStringLiteral("a.html")},
          {Href, QStringLiteral("")},
          {Loc, QStringLiteral("x")},
          {Loc, QStringLiteral("x")}}},
        {"sitemap entries come in both passes",
         QStringLiteral("<urlset><url><LOC>http://a.test/1</LOC></url><url><loc>/2</loc></url>"),
         {{Loc, QStringLiteral("http://a.test/1")},
          {Loc, QStringLiteral("/2")},
          {Loc, QStringLiteral("http://a.test/1")},
          {Loc, QStringLiteral("/2")}}},
        {"a sitemap entry with no end",
         QStringLiteral("<loc>tail"),
         {{Loc, QStringLiteral("")}, {Loc, QStringLiteral("")}}},
        {"empty page", QString(), {}},
    };
    for (const Case &c : cases) {
        // Both scans are held to the same hand-written list, so a failure shows which of them
        // departs from the rule.
        EXPECT_EQ(Scan(c.page), c.offers) << c.name;
        EXPECT_EQ(LiteralScan(c.page), c.offers) << c.name; // the reference agrees
    }
}

TEST(GrabberLinkScan, MatchesTheLiteralScanOnGeneratedPages) {
    // Pages built from the pieces the scan reacts to, in every mix and letter case.
    const QStringList pieces = {
        QStringLiteral(" href=\""),
        QStringLiteral(" HREF='"),
        QStringLiteral(" src=\""),
        QStringLiteral(" Src='"),
        QStringLiteral(" data-src=\""),
        QStringLiteral(" DATA-SRC='"),
        QStringLiteral("<loc>"),
        QStringLiteral("<LoC>"),
        QStringLiteral("</loc>"),
        QStringLiteral("\""),
        QStringLiteral("'"),
        QStringLiteral("<"),
        QStringLiteral(" "),
        QStringLiteral("a"),
        QStringLiteral("/x.html"),
        QStringLiteral("\r\n"),
        QStringLiteral("href="),
        QStringLiteral("\u00E9"),
    };
    // The fixed seed makes every run build the same pages, so a failing round can be repeated.
    QRandomGenerator random(20261214);
    for (int round = 0; round < 3000; ++round) {
        QString page;
        // From 1 to 39 pieces, since the upper bound is excluded. Short random mixes often give
        // unclosed values, markers inside values and mixed quotes.
        const int length = int(random.bounded(1, 40));
        for (int i = 0; i < length; ++i)
            page += pieces.at(int(random.bounded(pieces.size())));
        // Stops at the first difference and prints the page that caused it.
        ASSERT_EQ(Scan(page), LiteralScan(page)) << page.toStdString();
    }
}

TEST(GrabberLinkScan, LargePageGivesEveryValue) {
    // 50,000 links in about 5 MB: the scan walks it once per loop (speed is measured in bench/).
    QString page;
    const QString filler(60, QLatin1Char('x'));
    // Each link has a class attribute in double quotes before its href, which must not be taken
    // for a value. The page has no single quotes and no loc tags, so the second pass adds nothing
    // to the count.
    for (int i = 0; i < 50000; ++i)
        page += QStringLiteral("<p>%1</p><a class=\"c\" href=\"/p/%2.html\">%1</a>\r\n")
                    .arg(filler)
                    .arg(i);
    int count = 0;
    QString last;
    ScanGrabberLinks(page, [&](GrabbedLinkKind kind, const QString &value) {
        EXPECT_EQ(kind, Href);
        ++count;
        last = value;
    });
    EXPECT_EQ(count, 50000);
    // Together with the count, the last value shows that the scan reached the end of the page in
    // order.
    EXPECT_EQ(last, QStringLiteral("/p/49999.html"));
}
