#include "core/net/url_encoding.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

using namespace pellucor;

TEST(UrlEncoding, EncodesWhatARequestLineCannotCarry) {
    struct Case {
        QString url;
        QByteArray wire;
    };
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
