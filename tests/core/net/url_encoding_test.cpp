/*
 * Pins down three questions about an address: how it is percent-encoded for a request, whether it
 * is an HTTP address, and which URL, if any, it gives for opening. The tables hold literal input
 * and output, so a new rule is a new row. Nothing is fetched and no state passes between the
 * tests.
 */
#include "core/net/url_encoding.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

using namespace pellucor;

TEST(UrlEncoding, EncodesWhatARequestLineCannotCarry) {
    struct Case {
        QString url;
        QByteArray wire;
    };
    // Non-ASCII characters are encoded through their UTF-8 bytes: U+00E9 is C3 A9 and so becomes
    // %C3%A9. An escape that is already there must stay as %20; encoding its percent sign again
    // would give %2520 and ask for another resource.
    const Case cases[] = {
        {QStringLiteral("http://a.test/x y.pdf"), "http://a.test/x%20y.pdf"},
        {QStringLiteral("http://a.test/caf\u00E9?q=\"1\""), "http://a.test/caf%C3%A9?q=%221%22"},
        {QStringLiteral("http://a.test/already%20encoded/a|b"),
         "http://a.test/already%20encoded/a%7Cb"},
        {QStringLiteral("https://a.test:8443"), "https://a.test:8443"},
        {QStringLiteral("http://a.test/p#frag"), "http://a.test/p#frag"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(EncodeUrlForRequest(c.url), c.wire) << c.url.toStdString();
}

TEST(UrlEncoding, KnowsHttpAddressesInAnyCase) {
    EXPECT_TRUE(IsHttpUrl(QStringLiteral("http://a.test/")));
    EXPECT_TRUE(IsHttpUrl(QStringLiteral("HTTPS://a.test/")));
    EXPECT_FALSE(IsHttpUrl(QStringLiteral("a.test/")));
    EXPECT_FALSE(IsHttpUrl(QStringLiteral("ftp://a.test/")));
    EXPECT_FALSE(IsHttpUrl(QStringLiteral("file:///etc/passwd")));
}

TEST(UrlEncoding, OpensOnlyWebAddressesWithAHost) {
    struct Case {
        QString address;
        QByteArray opened; // empty: not to be opened
    };
    const Case cases[] = {
        {.address = QStringLiteral("http://a.test/x"), .opened = "http://a.test/x"},
        {.address = QStringLiteral("HTTPS://a.test:8443/"), .opened = "https://a.test:8443/"},
        // As pages write them: what a URL cannot carry is encoded.
        {.address = QStringLiteral("http://a.test/my file.html"),
         .opened = "http://a.test/my%20file.html"},
        {.address = QStringLiteral("http://a.test/caf\u00E9"), .opened = "http://a.test/caf%C3%A9"},
        {.address = QStringLiteral("file:///etc/passwd")},
        {.address = QStringLiteral("javascript:alert(1)")},
        {.address = QStringLiteral("ftp://a.test/f.zip")},
        {.address = QStringLiteral("mailto:someone@a.test")},
        {.address = QStringLiteral("a.test/x")},
        {.address = QStringLiteral("/x.html")},
        {.address = QStringLiteral(" http://a.test/")},
        {.address = QStringLiteral("https://")},
        {.address = QStringLiteral("http:///x.html")},
        {.address = QString()},
    };
    for (const Case &c : cases) {
        const QUrl url = WebAddressToOpen(c.address);
        EXPECT_EQ(url.toEncoded(), c.opened) << c.address.toStdString();
        // An invalid QUrl encodes to nothing, which matches the empty expectation above; this line
        // also demands that a refusal can be told by isValid().
        EXPECT_EQ(url.isValid(), !c.opened.isEmpty()) << c.address.toStdString();
    }
}
