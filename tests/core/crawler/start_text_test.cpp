/*
 * Runs CheckStartText over a table of typed texts and compares the warning, the empty() flag and
 * the scheme prefix that it returns. Fields left out of a row stay null strings, so a row with
 * only a text expects neither a warning nor a prefix.
 */
#include "core/crawler/start_text.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

using namespace pellucor;

TEST(StartText, WarnsOnNothingAndPutsTheSchemeBeforeTheWholeText) {
    const QString kWarning = QStringLiteral("Please enter Start URL!");
    const QString kHttp = QStringLiteral("http://");
    struct Case {
        QString text;
        QString warning;
        QString prefix;
    };
    const Case cases[] = {
        {.text = QString(), .warning = kWarning},
        {.text = QStringLiteral(" \t\r\n\x01 "), .warning = kWarning},
        {.text = QStringLiteral("http://a.test/")},
        {.text = QStringLiteral("https://a.test/")},
        // Only the first four characters count, exactly as written.
        {.text = QStringLiteral("httpa.test/")},
        {.text = QStringLiteral("a.test/\r\nb.test/"), .prefix = kHttp},
        {.text = QStringLiteral("HTTP://a.test/"), .prefix = kHttp},
        {.text = QStringLiteral("  http://a.test/"), .prefix = kHttp},
        {.text = QStringLiteral("\r\nhttp://a.test/"), .prefix = kHttp},
        {.text = QStringLiteral("ftp://a.test/"), .prefix = kHttp},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const StartText start = CheckStartText(c.text);
        EXPECT_EQ(start.warning, c.warning);
        // The flag has no column of its own because it must agree with the warning: a blank text
        // sets both, other text sets neither.
        EXPECT_EQ(start.empty(), !c.warning.isEmpty());
        EXPECT_EQ(start.prefix, c.prefix);
    }
}
