/*
 * Checks which links are offered for a page and in what order, by collecting everything the
 * callback receives. The scan goes over the text twice, first for double quotes and then for
 * apostrophes, and each pass ends with the loc entries. The order and the repetitions in the
 * expected lists follow from that.
 */
#include "core/crawler/page_link_scan.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

using namespace pellucor;

namespace {

// Keeps the links exactly as offered, empty ones and repeats included. With stopped the stop is
// set before the scan begins.
QStringList Offered(const QString &text, bool stopped = false) {
    StopRequested stop;
    if (stopped)
        stop.set();
    QStringList links;
    ScanPageLinks(text, stop, [&](const QString &link) { links.append(link); });
    return links;
}

} // namespace

TEST(ScanPageLinks, FindsQuotedHrefsWrittenExactly) {
    struct Case {
        const char *name;
        QString text;
        QStringList links;
    };
    // A link counts only if a blank, href, the equals sign and the quote follow each other
    // directly; letter case does not matter. In the case with two hrefs the first value ends at
    // the quote that opens the second, giving x <a href=, and the rest, y">, holds no further
    // start. An unclosed value is offered as an empty string.
    const Case cases[] = {
        {"double quotes", QStringLiteral("<a href=\"a.html\">"), {QStringLiteral("a.html")}},
        {"capitals", QStringLiteral("<A HREF=\"A.html\">"), {QStringLiteral("A.html")}},
        {"apostrophes come second",
         QStringLiteral("<a href=\"d1\"><a href='s1'><a href=\"d2\">"),
         {QStringLiteral("d1"), QStringLiteral("d2"), QStringLiteral("s1")}},
        {"blanks around =", QStringLiteral("<a href = \"x\">"), {}},
        {"unquoted", QStringLiteral("<a href=x>"), {}},
        {"tab before href", QStringLiteral("<a\thref=\"x\">"), {}},
        {"line break before href", QStringLiteral("<a\r\nhref=\"x\">"), {}},
        {"untrimmed and undecoded",
         QStringLiteral("<a href=\" a&amp;b \">"),
         {QStringLiteral(" a&amp;b ")}},
        {"never closed", QStringLiteral("<p><a href=\"open"), {QStringLiteral("")}},
        {"a value runs to the next quote, whatever it holds",
         QStringLiteral("<a href=\"x <a href=\"y\">"),
         {QStringLiteral("x <a href=")}},
        {"an unclosed quote does not stop the other pass",
         QStringLiteral("<a href=\"open <a href='s'>"),
         {QStringLiteral(""), QStringLiteral("s")}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Offered(c.text), c.links) << c.name;
}

TEST(ScanPageLinks, OffersSitemapEntriesInBothPasses) {
    EXPECT_EQ(
        Offered(QStringLiteral(
            "<urlset><url><loc>http://a.test/1</loc></url><url><LOC>http://a.test/2</LOC></url>")),
        QStringList({QStringLiteral("http://a.test/1"), QStringLiteral("http://a.test/2"),
                     QStringLiteral("http://a.test/1"), QStringLiteral("http://a.test/2")}));
    // In the first pass the loc loop sees only what follows the last href.
    EXPECT_EQ(Offered(QStringLiteral("<loc>first</loc> <a href=\"h\"> <loc>second</loc>")),
              QStringList({QStringLiteral("h"), QStringLiteral("second"), QStringLiteral("first"),
                           QStringLiteral("second")}));
    // Neither pass finds the end of the entry, so each offers one empty string.
    EXPECT_EQ(Offered(QStringLiteral("<loc>unclosed")),
              QStringList({QStringLiteral(""), QStringLiteral("")}));
}

TEST(ScanPageLinks, OffersNothingOnceStopped) {
    EXPECT_TRUE(Offered(QStringLiteral("<a href=\"a\"><loc>b</loc>"), true).isEmpty());
}
