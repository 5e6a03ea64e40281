/*
 * Checks the repair of text that was read as Windows-1252 although its bytes were UTF-8: the
 * characters are turned back into bytes and these are decoded again. The second test takes its
 * input from DecodeFetchedBody, so both functions have to agree on the code page.
 */
#include "core/text/ansi_as_utf8.h"
#include "core/text/body_decoder.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

using namespace pellucor;

TEST(RedecodeAnsiAsUtf8, UndoesAWrongGuessOfTheDecoder) {
    struct Case {
        const char *name;
        QString text;
        QString expected;
    };
    // The sharp s is C3 9F in UTF-8, and 9F reads as U+0178 in 1252, so the way back needs the
    // code page and not just the low byte of each character.
    const Case cases[] = {
        {"ascii is unchanged", QStringLiteral("<p>plain</p>\r\n"),
         QStringLiteral("<p>plain</p>\r\n")},
        {"utf-8 read as 1252", QStringLiteral("Gr\u00C3\u00BC\u00C3\u0178e"),
         QStringLiteral("Gr\u00FC\u00DFe")},
        {"a lone latin-1 byte becomes U+FFFD", QStringLiteral("caf\u00E9"),
         QStringLiteral("caf\uFFFD")},
        {"a character outside the code page becomes ?", QStringLiteral("a\u4E2Db"),
         QStringLiteral("a?b")},
        {"empty", QString(), QString()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RedecodeAnsiAsUtf8(c.text), c.expected) << c.name;
}

TEST(RedecodeAnsiAsUtf8, RecoversAUtf8PageWithOneBadByte) {
    // The decoder falls back to 1252 for the whole page; re-reading it gives the multi-byte
    // characters back and the bad byte as U+FFFD.
    const QByteArray body("\xE2\x82\xAC 5, na\xC3\xAFve \xFF end");
    const QString shown = DecodeFetchedBody(body);
    EXPECT_EQ(shown, QStringLiteral("\u00E2\u201A\u00AC 5, na\u00C3\u00AFve \u00FF end\r\n"));
    EXPECT_EQ(RedecodeAnsiAsUtf8(shown), QStringLiteral("\u20AC 5, na\u00EFve \uFFFD end\r\n"));
}
