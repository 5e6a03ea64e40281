/*
 * Checks how the bytes of a fetched page become text: a byte order mark decides the encoding,
 * unmarked bytes are taken as UTF-8 if they are valid and as Windows-1252 if not. The text then
 * ends at the first NUL, and its lines end with CR LF.
 */
#include "core/text/body_decoder.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

using namespace pellucor;

TEST(DecodeFetchedBody, ChoosesTheEncodingAsPagesNeedIt) {
    struct Case {
        const char *name;
        QByteArray body;
        QString text;
    };
    // The lengths are given because these literals hold NUL bytes, at which the one-argument
    // constructor would stop.
    const QByteArray utf16le = QByteArray("\xFF\xFE", 2) + QByteArray("h\0\xE9\0\n\0", 6);
    const QByteArray utf16be = QByteArray("\xFE\xFF", 2) + QByteArray("\0h\0\xE9\0\n", 6);
    const Case cases[] = {
        {"empty", QByteArray(), QString()},
        {"utf-8", QByteArray("caf\xC3\xA9"), QStringLiteral("caf\u00E9\r\n")},
        {"utf-8 with bom",
         QByteArray("\xEF\xBB\xBF"
                    "a\xC3\xA9"),
         QStringLiteral("a\u00E9\r\n")},
        {"latin-1 falls back to 1252", QByteArray("caf\xE9 \x80"),
         QStringLiteral("caf\u00E9 \u20AC\r\n")},
        {"latin-1 at the very end", QByteArray("caf\xE9"), QStringLiteral("caf\u00E9\r\n")},
        {"utf-8 cut short at the end", QByteArray("abc\xC3"), QStringLiteral("abc\u00C3\r\n")},
        {"utf-16 le", utf16le, QStringLiteral("h\u00E9\r\n")},
        {"utf-16 be", utf16be, QStringLiteral("h\u00E9\r\n")},
        {"lone lf", QByteArray("one\ntwo"), QStringLiteral("one\r\ntwo\r\n")},
        {"nul ends the text", QByteArray("one\ntwo\0three", 13), QStringLiteral("one\r\ntwo\r\n")},
        {"bom only", QByteArray("\xEF\xBB\xBF"), QString()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DecodeFetchedBody(c.body), c.text) << c.name;
}

TEST(DecodeFetchedBody, KeepsAMarkedUtf8PageWithABadByte) {
    // The mark outweighs the bad byte, so there is no fallback to 1252. Only the text around that
    // byte is compared; what stands in its place is left open.
    const QString text = DecodeFetchedBody(QByteArray("\xEF\xBB\xBF"
                                                      "ok \xFF end"));
    EXPECT_TRUE(text.startsWith(QStringLiteral("ok "))) << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral(" end\r\n"))) << text.toStdString();
}
