// The decisions of a crawl folded into one row per distinct decision: what makes two offers one
// row, the order of the rows, the first page kept and the offers counted.
#include "core/crawler/decision_tally.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

using namespace pellucor;

namespace {

// Builds a decision from C strings. The parameter order is not the order of the fields: the two
// that most cases leave out, detail and file, come last here, while the braces below fill the file
// flag first and the page last.
CrawlDecision Decision(DecisionKind kind, const char *found, const char *resolved, const char *page,
                       const char *detail = "", bool file = false) {
    return {file,
            kind,
            QString::fromUtf8(detail),
            QString::fromUtf8(found),
            QString::fromUtf8(resolved),
            QString::fromUtf8(page)};
}

} // namespace

TEST(DecisionTally, OffersDifferingInAnyKeptFieldAreRowsOfTheirOwn) {
    // Added first in each case, so it always owns row 0 and its page is the one a merged row must
    // keep.
    const CrawlDecision base =
        Decision(DecisionKind::Duplicate, "a.html", "http://x.test/a.html", "http://x.test/");
    struct Case {
        const char *what;
        CrawlDecision other;
        bool sameRow;
    };
    // Each case changes exactly one field of base, so a failure names the field that was wrongly
    // merged or wrongly kept apart. Only the page may differ within a row.
    const Case cases[] = {
        {"another page only",
         Decision(DecisionKind::Duplicate, "a.html", "http://x.test/a.html", "http://x.test/b"),
         true},
        {"another decision",
         Decision(DecisionKind::Admitted, "a.html", "http://x.test/a.html", "http://x.test/"),
         false},
        {"a file's decision",
         Decision(DecisionKind::Duplicate, "a.html", "http://x.test/a.html", "http://x.test/", "",
                  true),
         false},
        {"another link as found",
         Decision(DecisionKind::Duplicate, "./a.html", "http://x.test/a.html", "http://x.test/"),
         false},
        {"another resolved link",
         Decision(DecisionKind::Duplicate, "a.html", "http://x.test/d/a.html", "http://x.test/"),
         false},
        {"another detail",
         Decision(DecisionKind::Duplicate, "a.html", "http://x.test/a.html", "http://x.test/", "x"),
         false},
    };
    // A fresh tally for each case keeps the counts of one case out of the next.
    for (const Case &c : cases) {
        DecisionTally tally;
        tally.add(base);
        tally.add(c.other);
        // The total counts offers, not rows, so it is 2 whether or not the two were merged.
        EXPECT_EQ(tally.totalOffers(), 2) << c.what;
        if (c.sameRow) {
            ASSERT_EQ(tally.size(), 1) << c.what;
            EXPECT_EQ(tally.offers(0), 2) << c.what;
            EXPECT_EQ(tally.at(0).page, base.page) << c.what; // the first page stays
        } else {
            // ASSERT rather than EXPECT, because the lines after it read rows 0 and 1, which need
            // not exist if the size is wrong.
            ASSERT_EQ(tally.size(), 2) << c.what;
            EXPECT_EQ(tally.offers(0), 1) << c.what;
            EXPECT_EQ(tally.offers(1), 1) << c.what;
            EXPECT_EQ(DecisionLine(tally.at(1)), DecisionLine(c.other)) << c.what;
        }
    }
}

TEST(DecisionTally, RowsComeInTheOrderTheyFirstOccurredWithTheirCounts) {
    const CrawlDecision a =
        Decision(DecisionKind::Admitted, "a.html", "http://x.test/a.html", "http://x.test/");
    const CrawlDecision css =
        Decision(DecisionKind::IgnoredExtension, "s.css", "s.css", "http://x.test/", "css");
    // Differs from a only in its kind, which is enough to open a third row.
    const CrawlDecision again =
        Decision(DecisionKind::Duplicate, "a.html", "http://x.test/a.html", "http://x.test/");
    DecisionTally tally;
    tally.add({a, css, again});
    // Every round brings a page not seen before, yet no new row: 3 offers at the start plus 1000
    // times 2 make 2003, and the rows of css and again each reach 1 + 1000.
    for (int page = 0; page < 1000; ++page) {
        CrawlDecision offer = again;
        offer.page = QStringLiteral("http://x.test/p%1.html").arg(page);
        CrawlDecision style = css;
        style.page = offer.page;
        tally.add({offer, style});
    }
    ASSERT_EQ(tally.size(), 3);
    EXPECT_EQ(tally.totalOffers(), 2003);
    EXPECT_EQ(DecisionLine(tally.at(0)), DecisionLine(a));
    EXPECT_EQ(DecisionLine(tally.at(1)), DecisionLine(css));
    EXPECT_EQ(DecisionLine(tally.at(2)), DecisionLine(again));
    EXPECT_EQ(QList<qint64>({tally.offers(0), tally.offers(1), tally.offers(2)}),
              QList<qint64>({1, 1001, 1001}));

    // Clearing must also forget which rows were known: css, counted 1001 times before, starts
    // again as row 0 with a single offer.
    tally.clear();
    EXPECT_TRUE(tally.isEmpty());
    EXPECT_EQ(tally.totalOffers(), 0);
    tally.add(css);
    EXPECT_EQ(tally.offers(0), 1);
}

TEST(DecisionTally, ALineIsTheOfferLineWithTheNumberOfOffersAfterIt) {
    // The link holds real tabs, the detail a backslash followed by a t. In the line a tab becomes
    // \t and a backslash is doubled, so the two stay distinguishable and real tabs only separate
    // the columns.
    const CrawlDecision mask =
        Decision(DecisionKind::IgnoreMask, "a\tb", "http://x.test/a\tb", "http://x.test/", "*\\t*");
    EXPECT_EQ(
        DecisionTallyLine(mask, 12),
        QStringLiteral("ignore mask\t*\\\\t*\ta\\tb\thttp://x.test/a\\tb\thttp://x.test/\t12"));
}
