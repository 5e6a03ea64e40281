/*
 * Checks mask matching through two tables: one pairs a mask and a text with the expected verdict,
 * the other pairs a faulty mask with the exact message it raises. The two tests share no state, so
 * either table can grow alone. Together they pin down stars, question marks, sets, ranges, negated
 * sets and a limit on a mask's size.
 */
#include "core/error.h"
#include "core/text/wildcard_mask.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

using namespace pellucor;

TEST(WildcardMask, MatchesWholeTexts) {
    struct Case {
        const char *mask;
        const char *text;
        bool matches;
    };
    // The mask has to cover the whole text, so "*.pdf" refuses "a.pdf?x=1". A star may stand for
    // nothing, which is why the bare "unwanted/" folder matches, while "?" needs exactly one
    // character.
    const Case cases[] = {
        {"http://site.test/unwanted/*", "http://site.test/unwanted/a/b.html", true},
        {"http://site.test/unwanted/*", "http://site.test/unwanted/", true},
        {"http://site.test/unwanted/*", "http://site.test/wanted/x", false},
        {"*.pdf", "http://x.test/a.pdf", true},
        {"*.pdf", "http://x.test/a.pdf?x=1", false},
        {"*.PDF", "http://x.test/a.pdf", true}, // ASCII letters ignore case
        {"http://x.test/?", "http://x.test/a", true},
        {"http://x.test/?", "http://x.test/", false},
        {"http://x.test/?", "http://x.test/ab", false},
        {"*[0-9].html", "http://x.test/page7.html", true},
        {"*[0-9].html", "http://x.test/pageA.html", false},
        {"*[!0-9].html", "http://x.test/pageA.html", true},
        {"*[!0-9].html", "http://x.test/page7.html", false},
        {"*[a-c]", "B", true},   // sets ignore ASCII case too
        {"*[xyz-]", "a-", true}, // "-" before "]" is a member
        // A reversed range holds nothing, not its first character; the set keeps its others.
        {"[xz-a]", "z", false},
        {"[xz-a]", "x", true},
        {"a*b*c", "aXXbYYc", true},
        {"a*b*c", "aXXbYY", false},
        {"*a*", "bab", true},
        {"**", "", true},
        {"", "", true}, // an empty mask matches only empty text
        {"", "x", false},
        {"http://x.test/*", "HTTP://X.TEST/Y", true},
        {"a?c*", "abcdef", true},
    };
    for (const Case &c : cases) {
        // The text goes first and the mask second, the reverse of the table's order.
        EXPECT_EQ(MatchesMask(QString::fromUtf8(c.text), QString::fromUtf8(c.mask)), c.matches)
            << "mask " << c.mask << " text " << c.text;
    }
}

TEST(WildcardMask, InvalidMasksRaiseWithTheirPosition) {
    struct Case {
        QString mask;
        QString message;
    };
    const QString thirtyOne = QStringLiteral("a*").repeated(31);
    const QString thirty = QStringLiteral("a*").repeated(30);
    // Positions count from 1. An unclosed set is reported one past the end: that mask has 18
    // characters, so 19. In "[a-b-c]" the position is that of the "c" after the second dash, 6.
    const Case cases[] = {
        {QStringLiteral("http://x.test/[abc"),
         QStringLiteral("'http://x.test/[abc' is an invalid mask at (19)")},
        {QStringLiteral("x[]"), QStringLiteral("'x[]' is an invalid mask at (3)")},
        {QStringLiteral("x[!]"), QStringLiteral("'x[!]' is an invalid mask at (4)")},
        {QStringLiteral("x[-a]"), QStringLiteral("'x[-a]' is an invalid mask at (3)")},
        {QStringLiteral("[a-b-c]"), QStringLiteral("'[a-b-c]' is an invalid mask at (6)")},
        {thirtyOne, QStringLiteral("'%1' is an invalid mask at (63)").arg(thirtyOne)},
    };
    for (const Case &c : cases) {
        try {
            WildcardMask mask(c.mask);
            ADD_FAILURE() << "no error for " << c.mask.toStdString();
        } catch (const Error &error) {
            EXPECT_EQ(error.message(), c.message);
        }
    }
    EXPECT_NO_THROW(WildcardMask{thirty});
    // Thirty repeats are the largest accepted count here; every star matches nothing.
    EXPECT_TRUE(MatchesMask(QStringLiteral("a").repeated(30), thirty));
}
