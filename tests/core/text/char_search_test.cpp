#include "core/text/char_search.h"
#include "support/qt_printers.h"

#include <QList>
#include <QString>

#include <gtest/gtest.h>
#include <random>

using namespace pellucor;

namespace {

// Texts of every length up to a few blocks of eight, made of the searched characters, their
// other letter case, and characters that share one of their bytes (U+2E2E and U+662E hold the
// byte of "."; U+0066 is "f" itself), so that a search that tested bytes, or lost a hit at the
// end of a block, shows.
QString RandomText(std::mt19937 &random, qsizetype size) {
    static const char16_t alphabet[] = {u'.', u'p',      u'P',      u'f',      u'F',     u'=',
                                        u'<', u'l',      u'L',      u'\n',     u'\r',    u'\0',
                                        u'x', u'\u2E2E', u'\u662E', u'\u3D66', u'\u0A0D'};
    std::uniform_int_distribution<int> pick(0, int(std::size(alphabet)) - 1);
    QString text(size, Qt::Uninitialized);
    for (QChar &c : text)
        c = QChar(alphabet[pick(random)]);
    return text;
}

// What each search means, spelled out position by position.
qsizetype FirstPair(QStringView text, qsizetype from, const CharPair &pair) {
    for (qsizetype p = std::max<qsizetype>(from, 0); p + 1 < text.size(); ++p) {
        const char16_t a = text.at(p).unicode();
        const char16_t b = text.at(p + 1).unicode();
        if ((a == pair.first[0] || a == pair.first[1]) &&
            (b == pair.second[0] || b == pair.second[1]))
            return p;
    }
    return -1;
}

QList<qsizetype> AllOf(QStringView text, char16_t a, char16_t b, char16_t c) {
    QList<qsizetype> found;
    for (qsizetype p = 0; p < text.size(); ++p) {
        const char16_t u = text.at(p).unicode();
        if (u == a || u == b || u == c)
            found.append(p);
    }
    return found;
}

} // namespace

TEST(CharSearch, FindPairFindsTheFirstPairFromAnyStart) {
    const CharPair pairs[] = {
        LowerCasePair(u'.', u'p'), // ".p" and ".P"
        LowerCasePair(u'f', u'='), // "f=" and "F="
        LowerCasePair(u'<', u'l'),    {{u'\r', u'\r'}, {u'\n', u'\n'}},
        {{u'.', u'.'}, {u'.', u'.'}}, // a pair that overlaps itself
    };
    std::mt19937 random(7);
    for (qsizetype size = 0; size <= 40; ++size) {
        for (int round = 0; round < 20; ++round) {
            const QString text = RandomText(random, size);
            for (const CharPair &pair : pairs) {
                for (qsizetype from = -1; from <= size + 1; ++from) {
                    const qsizetype expected = FirstPair(text, from, pair);
                    ASSERT_EQ(FindPair(text, from, pair), expected)
                        << "size " << size << " from " << from << " first " << int(pair.first[0]);
                    ASSERT_EQ(FindPairOneByOne(text, from, pair), expected);
                }
            }
        }
    }
}

TEST(CharSearch, LowerCasePairAddsTheUpperCaseOfLowerCaseAsciiLettersOnly) {
    const CharPair letters = LowerCasePair(u'f', u'z');
    EXPECT_EQ(letters.first[1], u'F');
    EXPECT_EQ(letters.second[1], u'Z');
    const CharPair others = LowerCasePair(u'.', u'\u00e9');
    EXPECT_EQ(others.first[1], u'.');
    EXPECT_EQ(others.second[1], u'\u00e9'); // not "É": the scans lower-case A to Z only
}

TEST(CharSearch, ForEachOfVisitsEveryHitInOrder) {
    std::mt19937 random(11);
    for (qsizetype size = 0; size <= 40; ++size) {
        for (int round = 0; round < 20; ++round) {
            const QString text = RandomText(random, size);
            const QList<qsizetype> expected = AllOf(text, u'\n', u'\r', u'\0');
            QList<qsizetype> fast;
            ForEachOf(text, u'\n', u'\r', u'\0', [&](qsizetype p) { fast.append(p); });
            ASSERT_EQ(fast, expected) << "size " << size;
            QList<qsizetype> slow;
            ForEachOfOneByOne(text, u'\n', u'\r', u'\0', [&](qsizetype p) { slow.append(p); });
            ASSERT_EQ(slow, expected) << "size " << size;
        }
    }
}
