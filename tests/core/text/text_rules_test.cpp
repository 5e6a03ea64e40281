/*
 * Checks the small text rules that other code builds on: ASCII case and trimming, splitting and
 * joining of lines, extension lists, numbers for display, Windows-1252, and packed lists of texts.
 * Most of them are pure functions compared with literal tables, or with a slower route to the same
 * result. The exceptions are the number tests, which change the default locale of the process and
 * put it back, and the deflate calls at the end, which share one state.
 */
#include "core/text/ascii.h"
#include "core/text/extension_tokens.h"
#include "core/text/format_count.h"
#include "core/text/line_list.h"
#include "core/text/text_pack.h"
#include "core/text/windows1252.h"
#include "support/qt_printers.h"

#include <QLocale>

#include <gtest/gtest.h>

using namespace pellucor;

TEST(AsciiLower, ChangesOnlyAsciiLettersAndKeepsPositions) {
    const QString text = QStringLiteral("HREF=\"ÄÖÜ.PDF\" İ");
    const QString lower = AsciiLower(text);
    EXPECT_EQ(lower, QStringLiteral("href=\"ÄÖÜ.pdf\" İ"));
    EXPECT_EQ(lower.size(), text.size());
}

TEST(TrimControl, RemovesBlanksAndControlsAtBothEndsOnly) {
    EXPECT_EQ(TrimControl(QStringLiteral("\t \r\n a b \x01\r\n")), QStringLiteral("a b"));
    EXPECT_EQ(TrimControl(QStringLiteral(" \t\r\n")), QString());
    // The no-break space is no blank for this function, unlike for QString::trimmed().
    EXPECT_EQ(TrimControl(QStringLiteral("\u00A0x\u00A0")), QStringLiteral("\u00A0x\u00A0"));
}

TEST(LineList, SplitsAtEveryKindOfBreakAndStopsAtNul) {
    struct Case {
        QString text;
        QStringList lines;
    };
    // CR LF is one break, but LF CR is two, hence two empty lines. A break ends a line and does
    // not open another, so "a\r\n" is one line and an empty text has none. The last row is seven
    // characters long with a NUL at the fourth, and everything from there on is dropped.
    const Case cases[] = {
        {QString(), {}},
        {QStringLiteral("a"), {QStringLiteral("a")}},
        {QStringLiteral("a\r\n"), {QStringLiteral("a")}},
        {QStringLiteral("a\nb"), {QStringLiteral("a"), QStringLiteral("b")}},
        {QStringLiteral("a\rb\r\nc\n\nd"),
         {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral(""),
          QStringLiteral("d")}},
        {QStringLiteral("\r\n"), {QStringLiteral("")}},
        {QStringLiteral("\n\r"), {QStringLiteral(""), QStringLiteral("")}},
        {QString::fromUtf16(u"a\nb\0c\nd", 7), {QStringLiteral("a"), QStringLiteral("b")}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SplitLines(c.text), c.lines) << c.text.toStdString();
}

TEST(LineList, NormalizedTextEndsEveryLineWithCrLf) {
    EXPECT_EQ(NormalizeLineBreaks(QStringLiteral("one\ntwo")), QStringLiteral("one\r\ntwo\r\n"));
    EXPECT_EQ(NormalizeLineBreaks(QStringLiteral("x\r")), QStringLiteral("x\r\n"));
    EXPECT_EQ(NormalizeLineBreaks(QString()), QString());
}

TEST(LineList, NormalizingInPlaceEqualsSplittingAndJoining) {
    // Every kind of break, at the ends and side by side, a NUL that ends the text, and the
    // texts that need nothing changed.
    const QString cases[] = {
        QStringLiteral("a\nb\rc\r\nd"),
        QStringLiteral("\n\n\r\r\n\r"),
        QStringLiteral("\r\nx"),
        QStringLiteral("x\r\n"),
        QStringLiteral("\rx\n"),
        QStringLiteral("\n"),
        QStringLiteral("x"),
        QString(QLatin1String("ab\0c\nd", 7)),
        QString(QLatin1String("\0x", 2)),
        QString(QLatin1String("a\r\0\n", 4)),
        QStringLiteral("\r\n\r\n"),
        QStringLiteral("line\n\rline"),
        // Lines ended by LF alone, the commonest case.
        QStringLiteral("a\nb"),
        QStringLiteral("\n\nx\n"),
        QStringLiteral("one\ntwo\n"),
    };
    for (const QString &text : cases) {
        // The call changes its argument, so it works on a copy and the original is left for the
        // comparison.
        QString inPlace = text;
        NormalizeLineBreaksInPlace(inPlace);
        // Splitting and joining is the reference. For "a\r\0\n" it gives the single line "a" and
        // so "a\r\n"; the break behind the NUL must not be counted.
        EXPECT_EQ(inPlace, JoinLines(SplitLines(text))) << text.toStdString();
    }
}

TEST(LineList, LineBreakEncodingRoundTrips) {
    const QString text = QStringLiteral("http://a.test/\r\nhttp://b.test/");
    // CR and LF are written out as their decimal codes 13 and 10, which puts several lines into
    // one.
    EXPECT_EQ(EncodeLineBreaks(text), QStringLiteral("http://a.test/#13#10http://b.test/"));
    EXPECT_EQ(DecodeLineBreaks(EncodeLineBreaks(text)), text);
    // Unlike NormalizeLineBreaks, this adds no break after the last line.
    EXPECT_EQ(CrLfLineBreaks(QStringLiteral("a\nb\n\nc")), QStringLiteral("a\r\nb\r\n\r\nc"));
}

TEST(LineList, ReplaceEachReplacesEveryOccurrenceLeftToRight) {
    struct Case {
        QString text, from, to, result;
    };
    // The search goes on behind each replaced piece: in "aaa" the match at 0 becomes b, the search
    // resumes at 2 and the single a is left, giving "ba". Inserted text is not searched again,
    // which matters for LF to CR LF, where the replacement contains the searched text.
    const Case cases[] = {
        {QStringLiteral("a\nb\n"), QStringLiteral("\n"), QStringLiteral("\r\n"),
         QStringLiteral("a\r\nb\r\n")},
        {QStringLiteral("\n\n"), QStringLiteral("\n"), QStringLiteral("#13#10"),
         QStringLiteral("#13#10#13#10")},
        {QStringLiteral("aaa"), QStringLiteral("aa"), QStringLiteral("b"),
         QStringLiteral("ba")}, // no overlaps, from the left
        {QStringLiteral("xyx"), QStringLiteral("x"), QStringLiteral(""),
         QStringLiteral("y")}, // removal
        {QStringLiteral("plain"), QStringLiteral("\n"), QStringLiteral("\r\n"),
         QStringLiteral("plain")},
        {QStringLiteral(""), QStringLiteral("\n"), QStringLiteral("\r\n"), QStringLiteral("")},
        {QStringLiteral("a#13#10b"), QStringLiteral("#13#10"), QStringLiteral("\r\n"),
         QStringLiteral("a\r\nb")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ReplaceEach(c.text, c.from, c.to), c.result) << c.text.toStdString();
}

TEST(ExtensionTokens, SplitsAtBlanksOnly) {
    struct Case {
        QString list;
        QStringList tokens;
    };
    // Only spaces separate: "pdf\tzip" stays one token. A token made of nothing but control
    // characters, such as the tab between two spaces, is dropped.
    const Case cases[] = {
        {QStringLiteral("js css"), {QStringLiteral("js"), QStringLiteral("css")}},
        {QStringLiteral("  pdf   zip  "), {QStringLiteral("pdf"), QStringLiteral("zip")}},
        {QStringLiteral("pdf\tzip doc"), {QStringLiteral("pdf\tzip"), QStringLiteral("doc")}},
        {QStringLiteral("pdf \t zip"), {QStringLiteral("pdf"), QStringLiteral("zip")}},
        {QStringLiteral(""), {}},
        {QStringLiteral(" \r\n "), {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ExtensionTokens(c.list), c.tokens) << c.list.toStdString();
}

TEST(FormatCount, UsesTheLocaleThousandsSeparator) {
    // A default-constructed QLocale is a copy of the current default. It is kept to be restored at
    // the end, since the default holds for the whole process and would change the results of later
    // tests. EXPECT does not leave the function, so a mismatch does not skip the restoring.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(FormatCount(1234567), QStringLiteral("1,234,567"));
    EXPECT_EQ(FormatCount(12), QStringLiteral("12"));
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(FormatCount(1234), QStringLiteral("1.234"));
    QLocale::setDefault(previous);
}

TEST(HumanSize, CountsAKilobyteAsAThousandBytes) {
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // The units step by 1000: 10485760 / 1000000 = 10.48576, shown as 10.5 MB, where steps of 1024
    // would give 10.0. Below 1000 the plain number of bytes is shown without a decimal.
    const std::pair<qint64, const char *> cases[] = {
        {0, "0 bytes"},   {820, "820 bytes"},   {999, "999 bytes"},    {1000, "1.0 kB"},
        {1536, "1.5 kB"}, {100005, "100.0 kB"}, {10485760, "10.5 MB"}, {2500000000, "2.5 GB"},
    };
    for (const auto &[bytes, shown] : cases)
        EXPECT_EQ(HumanSize(bytes), QString::fromLatin1(shown)) << bytes;
    EXPECT_EQ(HumanSize(-1), QString()); // not known
    QLocale::setDefault(previous);
}

TEST(Windows1252, DecodesTheHighTableAndRoundTrips) {
    // Byte 81 has no character in Windows-1252. It is passed through as U+0081 so that encoding
    // gives the same byte again.
    const QByteArray bytes("\x80\x93quoted\x94 caf\xE9 \x81");
    const QString text = DecodeWindows1252(bytes);
    EXPECT_EQ(text, QStringLiteral("\u20AC\u201Cquoted\u201D caf\u00E9 \u0081"));
    EXPECT_EQ(EncodeWindows1252(text), bytes);
    // A character the code page lacks becomes one question mark, so two characters give two bytes.
    EXPECT_EQ(EncodeWindows1252(QStringLiteral("日本")), QByteArray("??"));
}

TEST(TextPack, KeepsEveryTextExactlyThroughPacking) {
    // Small packs stay as they are, large ones are compressed, as Latin-1 where every
    // character allows it and as UTF-16 otherwise (a lone surrogate included).
    QStringList large;
    QStringList wide;
    for (int i = 0; i < 5000; ++i) {
        large.append(QStringLiteral("http://site.test/p/%1.html").arg(i));
        // Every seventh text holds U+2603 and half of a surrogate pair. The first rules out
        // Latin-1 for the whole pack, the second would be lost on a way through UTF-8.
        wide.append(i % 7 ? QStringLiteral("/\u00E9t\u00E9/%1").arg(i)
                          : QStringLiteral("\u2603%1").arg(i) + QChar(0xD800));
    }
    // Lengths of one, two and three bytes each.
    const QStringList longTexts = {QString(127, u'a'), QString(128, u'b'), QString(20000, u'c'),
                                   QStringLiteral("d")};
    // With seven bits to a byte, a length of 127 fits into one, 128 needs two, and 20000 is above
    // 16383 and needs three. The short text behind them comes out right only if each length before
    // it was read correctly.
    const QList<QStringList> cases = {
        {}, {QString()}, {QString(), QStringLiteral("a"), QString()}, large, wide, longTexts};
    for (const QStringList &texts : cases) {
        TextPack pack;
        for (const QString &text : texts)
            pack.append(text);
        ASSERT_EQ(pack.size(), texts.size());
        EXPECT_EQ(pack.toStringList(), texts);
        // The line above reads the pack directly; this one goes through the compressed form and
        // back, which must hold for packs too small to be compressed as well.
        EXPECT_EQ(TextPack::uncompressed(pack.compressed()).toStringList(), texts) << texts.size();
    }
    TextPack big;
    for (const QString &text : std::as_const(large))
        big.append(text);
    // The 5000 addresses have about 139000 characters together, so a limit of 50000 bytes cannot
    // be met by storing them as Latin-1 without compression.
    EXPECT_LT(big.compressed().size(), 5000 * 10); // compressed, not kept as it is

    // The fast deflate reads back through qUncompress, again and again from its one state.
    for (const QByteArray &bytes :
         {QByteArray(), QByteArray(100000, 'x'), large.join(u' ').toUtf8(), QByteArray("a")}) {
        const QByteArray packed = DeflatedFast(bytes, 'z');
        // An assertion that stops the test, because at(0) and sliced(1) below need at least one
        // byte. Empty input must give output too.
        ASSERT_FALSE(packed.isEmpty());
        EXPECT_EQ(packed.at(0), 'z');
        // The first byte is the mark handed in by the caller and not part of the deflated data, so
        // it is cut off before qUncompress sees the rest.
        EXPECT_EQ(qUncompress(packed.sliced(1)), bytes) << bytes.size();
    }
}
