#include "core/grabber/base_href.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

using namespace pellucor::urlgrabber;

TEST(BaseHref, TakesTheQuotedHrefOfTheFirstBaseTag) {
    const std::pair<const char *, const char *> cases[] = {
        {R"(<head><base href="http://cdn.site.test/x/"></head>)", "http://cdn.site.test/x/"},
        {R"(<BASE HREF='sub/'>)", "sub/"},
        {R"(<base target="_top" href="/root/">)", "/root/"},
        {R"(<base href="">)", ""},
        {R"(<base href=http://a.test/>)", ""},         // unquoted
        {R"(<base href="http://a.test/)", ""},         // tag never closed
        {R"(<base href="http://a.test/>)", ""},        // value not closed inside the tag
        {R"(<base target="x"><base href="/b/">)", ""}, // only the first tag counts
        {R"(<base href="/a/"><base href="/b/">)", "/a/"},
        {R"(<basefont href="/x/">)", ""}, // needs the blank after "base"
        {R"(<p>no base here <a href="/x">)", ""},
        {R"(<base href= "/x/">)", ""}, // blank before the quote
        {R"(<base href="/x/'>)", ""},
    };
    for (const auto &[page, base] : cases)
        EXPECT_EQ(BaseHref(QString::fromLatin1(page)), QString::fromLatin1(base)) << page;
}
