/*
 * Checks that file addresses with given extensions are cut out of any kind of text, be it markup,
 * style sheets, JSON or script. The helper runs the scan with a stop that is never set and a fixed
 * page address, against which relative links are resolved. Most expectations are thus full
 * addresses, unique and sorted, not the text as found. The last test calls the scan directly,
 * because it needs a stop that is already set.
 */
#include "core/crawler/file_link_scan.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

using namespace pellucor;

namespace {

QStringList Files(const QString &text, const QString &extensions,
                  const QString &page = QStringLiteral("http://site.test/x/p.html")) {
    StopRequested stop;
    return FileLinkCandidates(text, page, extensions, stop);
}

} // namespace

TEST(FileLinkCandidates, CutsAddressesOutOfAnyText) {
    struct Case {
        const char *name;
        QString text;
        QString extensions;
        QStringList files;
    };
    // The results follow from where a cut begins and ends. It runs back to a quote, an opening
    // parenthesis or an equals sign, but not to a blank, so a bare address in a sentence takes the
    // words before it along. It runs forward past the extension, so js also finds data.json and
    // page.jsp?x=1. A candidate spanning a line break is resolved as one and split afterwards,
    // which is why only its first part, one, carries the page's address and two.pdf stays bare.
    const Case cases[] = {
        {"attribute",
         QStringLiteral("<a href=\"/docs/a.pdf\">"),
         QStringLiteral("pdf"),
         {QStringLiteral("http://site.test/docs/a.pdf")}},
        {"css url",
         QStringLiteral("body { background: url(img/b.png) }"),
         QStringLiteral("png"),
         {QStringLiteral("http://site.test/x/img/b.png")}},
        {"json with escaped slashes",
         QStringLiteral("{\"f\":\"http:\\/\\/site.test\\/f.zip\"}"),
         QStringLiteral("zip"),
         {QStringLiteral("http://site.test/f.zip")}},
        {"not anchored at the end of the extension",
         QStringLiteral(
             "<script src=\"app.js\"></script><a href=\"data.json\"><a href=\"page.jsp?x=1\">"),
         QStringLiteral("js"),
         {QStringLiteral("http://site.test/x/app.js"),
          QStringLiteral("http://site.test/x/data.json"),
          QStringLiteral("http://site.test/x/page.jsp?x=1")}},
        {"capital letters found and kept",
         QStringLiteral("<a href=\"A.PDF\">"),
         QStringLiteral("pdf"),
         {QStringLiteral("http://site.test/x/A.PDF")}},
        {"running across a tag is dropped",
         QStringLiteral("<p>see report.pdf now</p>"),
         QStringLiteral("pdf"),
         {}},
        {"listed once",
         QStringLiteral("<a href=\"a.pdf\"> <a href=\"a.pdf\">"),
         QStringLiteral("pdf"),
         {QStringLiteral("http://site.test/x/a.pdf")}},
        {"sorted without regard to case",
         QStringLiteral("<a href=\"b.pdf\"><a href=\"A.pdf\"><a href=\"c.pdf\">"),
         QStringLiteral("pdf"),
         {QStringLiteral("http://site.test/x/A.pdf"), QStringLiteral("http://site.test/x/b.pdf"),
          QStringLiteral("http://site.test/x/c.pdf")}},
        {"several extensions",
         QStringLiteral("<link href=\"s.css\"><script src='a.js'>"),
         QStringLiteral("js css"),
         {QStringLiteral("http://site.test/x/a.js"), QStringLiteral("http://site.test/x/s.css")}},
        {"split at a line break",
         QStringLiteral("\"one\ntwo.pdf\""),
         QStringLiteral("pdf"),
         {QStringLiteral("http://site.test/x/one"), QStringLiteral("two.pdf")}},
        {"script string",
         QStringLiteral("var u = 'http://cdn.test/f.zip';"),
         QStringLiteral("zip"),
         {QStringLiteral("http://cdn.test/f.zip")}},
        {"a blank does not end the backward scan",
         QStringLiteral("get it at http://cdn.test/f.zip today"),
         QStringLiteral("zip"),
         {QStringLiteral("http://site.test/x/get it at http://cdn.test/f.zip")}},
        {"protocol-relative",
         QStringLiteral("<img src=\"//cdn.test/i.png\">"),
         QStringLiteral("png"),
         {QStringLiteral("http://cdn.test/i.png")}},
        {"empty page", QString(), QStringLiteral("pdf"), {}},
        {"no extensions", QStringLiteral("<a href=\"a.pdf\">"), QString(), {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Files(c.text, c.extensions), c.files) << c.name;
}

TEST(FileLinkCandidates, FindsEveryOccurrenceOnALongPage) {
    QString page;
    // The number is padded to three digits, so that sorting as text gives the same order as
    // counting and the first and last results are known: 000 and 299.
    for (int i = 0; i < 300; ++i)
        page += QStringLiteral("<a href=\"/f/%1.pdf\">%1</a>\n").arg(i, 3, 10, QLatin1Char('0'));
    const QStringList files = Files(page, QStringLiteral("pdf"));
    // The size is asserted first, since first() and last() must not be called on an empty list.
    ASSERT_EQ(files.size(), 300);
    EXPECT_EQ(files.first(), QStringLiteral("http://site.test/f/000.pdf"));
    EXPECT_EQ(files.last(), QStringLiteral("http://site.test/f/299.pdf"));
}

TEST(FileLinkCandidates, StopsWhenAskedTo) {
    StopRequested stop;
    // Set before the call, so the scan has to return nothing although the page holds a match.
    stop.set();
    EXPECT_TRUE(FileLinkCandidates(QStringLiteral("<a href=\"a.pdf\">"),
                                   QStringLiteral("http://s.test/"), QStringLiteral("pdf"), stop)
                    .isEmpty());
}
