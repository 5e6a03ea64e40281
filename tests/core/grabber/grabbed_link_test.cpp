#include "core/grabber/grabbed_link.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

using namespace pellucor::urlgrabber;

namespace {

const char *const kPage = "http://site.test/dir/page.html";
const char *const kCdnBase = "http://cdn.site.test/x/";
const char *const kRefused = nullptr;

struct Case {
    const char *link;
    const char *page;
    const char *base;
    const char *address; // kRefused: no address at all
};

} // namespace

TEST(GrabbedLinkAddress, ResolvesAgainstTheBaseAddressAndThePage) {
    const Case cases[] = {
        // An absolute path takes the host of the base, or of the page without one.
        {"/a.html", kPage, kCdnBase, "http://cdn.site.test/a.html"},
        {"/a.html", kPage, "", "http://site.test/a.html"},
        // A base is cut back to its folder; without any "/" it is no base at all.
        {"c.html", kPage, "http://cdn.site.test/x/y.html", "http://cdn.site.test/x/c.html"},
        {"c.html", kPage, "nofolder", "http://site.test/dir/c.html"},
        {"?q=1", kPage, kCdnBase, "http://cdn.site.test/x/?q=1"},
        {"", kPage, kCdnBase, "http://cdn.site.test/x/"},
        {"", kPage, "", "http://site.test/dir/"},
        // A relative base is taken relative to the page's folder.
        {"c.html", kPage, "sub/", "http://site.test/dir/sub/c.html"},
        {"c.html", kPage, "sub/index.html", "http://site.test/dir/sub/c.html"},
        // A base that is an absolute path stays a path; the page's host completes it.
        {"c.html", kPage, "/root/", "http://site.test/root/c.html"},
        {"/a.html", kPage, "/root/", "http://site.test/a.html"},
        // "../" climbs from the base, never above its host.
        {"../c.html", kPage, kCdnBase, "http://cdn.site.test/c.html"},
        {"../../../c.html", kPage, kCdnBase, "http://cdn.site.test/c.html"},
        {"../c.html", kPage, "http://cdn.site.test/x/y/", "http://cdn.site.test/x/c.html"},
        {"../c.html", kPage, "http://cdn.site.test/", "http://cdn.site.test/c.html"},
        {"../c.html", kPage, "/root/", "http://site.test/c.html"},
        {"../c.html", kPage, "", "http://site.test/c.html"},
        // Leading "/.." steps go, with or without a base.
        {"/../../x.html", kPage, kCdnBase, "http://cdn.site.test/x.html"},
        {"/../x.html", kPage, "", "http://site.test/x.html"},
        // Absolute links ignore the base; the fragment goes after resolution.
        {"http://other.test/a#b", kPage, kCdnBase, "http://other.test/a"},
        {"page.html#top", "http://site.test/dir/", "", "http://site.test/dir/page.html"},
        {"#top", kPage, "", "http://site.test/dir/"},
        // A protocol-relative link takes the page's scheme, base or not.
        {"//cdn.site.test/x.js", "https://site.test/", "", "https://cdn.site.test/x.js"},
        {"//cdn.site.test/x.js", kPage, "http://base.test/", "http://cdn.site.test/x.js"},
        // Pseudo-schemes: only an exact "javascript:" is refused.
        {"javascript:void(0)", kPage, "", kRefused},
        {"javascript:void(0)", kPage, kCdnBase, kRefused},
        {"//javascript:x", kPage, "", "http://javascript:x"},
        {"JavaScript:go()", kPage, "", "http://site.test/dir/JavaScript:go()"},
        {"data:image/png;base64,AA==", kPage, "",
         "http://site.test/dir/data:image/png;base64,AA=="},
        // mailto: values come with no page and no base and stay as written, less a fragment.
        {"mailto:x@site.test#note", "", "", "mailto:x@site.test"},
        {"MailTo:X@Site.Test", "", "", "MailTo:X@Site.Test"},
    };
    for (const Case &c : cases) {
        const std::optional<QString> address = GrabbedLinkAddress(
            QString::fromLatin1(c.link), QString::fromLatin1(c.page), QString::fromLatin1(c.base));
        const std::string label = std::string(c.link) + " on " + c.page + " base " + c.base;
        if (c.address == kRefused) {
            EXPECT_FALSE(address.has_value()) << label;
        } else {
            ASSERT_TRUE(address.has_value()) << label;
            EXPECT_EQ(*address, QString::fromLatin1(c.address)) << label;
        }
    }
}

TEST(GrabbedLinkAddress, ContainsFilterIgnoresOnlyAsciiCase) {
    EXPECT_TRUE(
        PassesContainsFilter(QStringLiteral("http://a.test/Report.PDF"), QStringLiteral("pdf")));
    EXPECT_TRUE(PassesContainsFilter(QStringLiteral("http://a.test/x.pdf"), QStringLiteral("PDF")));
    EXPECT_TRUE(PassesContainsFilter(QStringLiteral("http://a.test/"), QString()));
    EXPECT_FALSE(PassesContainsFilter(QStringLiteral("http://a.test/x.pdf"),
                                      QStringLiteral(" pdf"))); // not trimmed
    EXPECT_FALSE(
        PassesContainsFilter(QStringLiteral("http://a.test/x.zip"), QStringLiteral("pdf")));
    EXPECT_FALSE(PassesContainsFilter(QStringLiteral("http://a.test/\u00C4rger"),
                                      QStringLiteral("\u00E4rger"))); // not an ASCII letter
}
