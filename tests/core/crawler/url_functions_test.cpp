/*
 * Checks the functions that turn links into absolute addresses, cut addresses down to a site or
 * domain, and decide whether a link is in scope. The tests are tables of plain strings compared
 * with exact results, so nothing here needs a network or a running crawler. The absolute form
 * comes first in the chain: SiteRoot and RegistrableDomain give an empty result for an address
 * without a lower-case http or https scheme, and the scope rows use absolute addresses on both
 * sides.
 */
#include "core/crawler/url_functions.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

using namespace pellucor;

TEST(ResolveLink, ResolvesAgainstThePage) {
    struct Case {
        QString link;
        QString page;
        QString resolved;
    };
    // The page has both a folder and a file name, so the rows show which part is dropped. Relative
    // links start from /dir/, not from page.html, and so does a bare query: "?q=1" becomes
    // /dir/?q=1.
    const QString page = QStringLiteral("http://sub.site.test/dir/page.html");
    // Climbing stops at the host. From /dir/ the first ".." of "../../x.html" reaches the root and
    // the second has nothing left to remove, which gives /x.html. A link that starts with "//"
    // takes just the scheme of the page, hence the pair of rows with an http and an https page.
    const Case cases[] = {
        {QStringLiteral("/a/b.html"), page, QStringLiteral("http://sub.site.test/a/b.html")},
        {QStringLiteral("c.html"), page, QStringLiteral("http://sub.site.test/dir/c.html")},
        {QStringLiteral("?q=1"), page, QStringLiteral("http://sub.site.test/dir/?q=1")},
        {QStringLiteral("../up.html"), page, QStringLiteral("http://sub.site.test/up.html")},
        {QStringLiteral("../../x.html"), page, QStringLiteral("http://sub.site.test/x.html")},
        {QStringLiteral(".."), page, QStringLiteral("http://sub.site.test/")},
        {QStringLiteral("//cdn.site.test/x.js"), page, QStringLiteral("http://cdn.site.test/x.js")},
        {QStringLiteral("//cdn.site.test/x.js"), QStringLiteral("https://site.test/"),
         QStringLiteral("https://cdn.site.test/x.js")},
        {QStringLiteral("//"), page, QStringLiteral("http://sub.site.test//")},
        {QStringLiteral("."), page, QStringLiteral("http://sub.site.test/dir/")},
        {QString(), page, QStringLiteral("http://sub.site.test/dir/")},
        {QStringLiteral("c.html"), QStringLiteral("http://sub.site.test"),
         QStringLiteral("http://sub.site.test/c.html")},
        {QStringLiteral("https://a.test/x"), page, QStringLiteral("https://a.test/x")},
        // Only exact lower-case schemes count as absolute.
        {QStringLiteral("HTTP://OTHER.TEST/"), page,
         QStringLiteral("http://sub.site.test/dir/HTTP://OTHER.TEST/")},
        {QStringLiteral("JavaScript:void(0)"), page,
         QStringLiteral("http://sub.site.test/dir/JavaScript:void(0)")},
        // Start addresses have no page.
        {QStringLiteral("site.test"), QString(), QStringLiteral("site.test")},
        {QStringLiteral("//site.test/"), QString(), QStringLiteral("http://site.test/")},
        {QStringLiteral("/x"), QString(), QStringLiteral("/x")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ResolveLink(c.link, c.page), c.resolved)
            << c.link.toStdString() << " on " << c.page.toStdString();
}

// The page's folder is /1/2/3/, so three of the four steps up use up its parts and the fourth is
// dropped. The scheme, host and port must come through untouched.
TEST(ResolveDotDot, NeverClimbsAboveTheRoot) {
    EXPECT_EQ(
        ResolveDotDot(QStringLiteral("../../../../a"), QStringLiteral("https://s.test:81/1/2/3/p")),
        QStringLiteral("https://s.test:81/a"));
    // One step up removes just the 3, which shows that the file name p does not count as a level.
    EXPECT_EQ(ResolveDotDot(QStringLiteral("../a"), QStringLiteral("https://s.test:81/1/2/3/p")),
              QStringLiteral("https://s.test:81/1/2/a"));
}

TEST(UrlFunctions, SiteRootAndRegistrableDomain) {
    struct Case {
        QString url;
        QString root;
        QString domain;
    };
    // The root keeps the full host and the domain drops the labels in front of the registrable
    // part, while both keep scheme and port: a.b.site.test:81 becomes site.test:81. Where nothing
    // can be dropped, as with localhost, a bare public suffix or an IP address, the two results
    // are equal.
    const Case cases[] = {
        {QStringLiteral("http://sub.site.test/dir/"), QStringLiteral("http://sub.site.test"),
         QStringLiteral("http://site.test")},
        {QStringLiteral("https://site.test:8080/x"), QStringLiteral("https://site.test:8080"),
         QStringLiteral("https://site.test:8080")},
        {QStringLiteral("http://localhost/"), QStringLiteral("http://localhost"),
         QStringLiteral("http://localhost")},
        {QStringLiteral("http://a.b.site.test:81"), QStringLiteral("http://a.b.site.test:81"),
         QStringLiteral("http://site.test:81")},
        // The public suffix list, not the last two labels.
        {QStringLiteral("http://www.example.co.uk/a"), QStringLiteral("http://www.example.co.uk"),
         QStringLiteral("http://example.co.uk")},
        {QStringLiteral("https://user.github.io/"), QStringLiteral("https://user.github.io"),
         QStringLiteral("https://user.github.io")},
        {QStringLiteral("http://co.uk/"), QStringLiteral("http://co.uk"),
         QStringLiteral("http://co.uk")},
        // IP addresses stand for themselves.
        {QStringLiteral("http://192.168.1.5/x"), QStringLiteral("http://192.168.1.5"),
         QStringLiteral("http://192.168.1.5")},
        {QStringLiteral("http://10.0.1.5:81"), QStringLiteral("http://10.0.1.5:81"),
         QStringLiteral("http://10.0.1.5:81")},
        {QStringLiteral("http://[::1]:8080/x"), QStringLiteral("http://[::1]:8080"),
         QStringLiteral("http://[::1]:8080")},
        // Letter case is kept, so it still tells hosts apart.
        {QStringLiteral("http://WWW.Site.Test/"), QStringLiteral("http://WWW.Site.Test"),
         QStringLiteral("http://Site.Test")},
        // Only exact lower-case schemes.
        {QStringLiteral("HTTP://site.test/"), QString(), QString()},
        {QStringLiteral("site.test/x"), QString(), QString()},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(SiteRoot(c.url), c.root) << c.url.toStdString();
        EXPECT_EQ(RegistrableDomain(c.url), c.domain) << c.url.toStdString();
    }
}

// Unlike ResolveLink and SiteRoot, which want the scheme in lower case, this accepts HTTPS as
// well. A scheme other than http or https stays in the text.
TEST(UrlFunctions, StripSchemeIgnoresTheCaseOfTheScheme) {
    EXPECT_EQ(StripScheme(QStringLiteral("HTTPS://a.test/")), QStringLiteral("a.test/"));
    EXPECT_EQ(StripScheme(QStringLiteral("http://a.test")), QStringLiteral("a.test"));
    EXPECT_EQ(StripScheme(QStringLiteral("ftp://a.test")), QStringLiteral("ftp://a.test"));
}

TEST(ScopeAdmits, ComparesTheScopeKeys) {
    struct Case {
        ScopeMode mode;
        const char *link;
        const char *reference;
        bool admitted;
    };
    using enum ScopeMode;
    // DomainNameOnly reduces both sides to the registrable domain, so sub.site.test matches
    // site.test; SubdomainNameOnly compares the whole host, so the same pair is refused. The
    // other.co.uk row would pass if the last two labels were taken as the domain, since both sides
    // would then be co.uk. The two IP addresses both end in 1.5 for the same reason.
    const Case cases[] = {
        {DomainNameOnly, "http://sub.site.test/x", "http://site.test/", true},
        {SubdomainNameOnly, "http://sub.site.test/x", "http://site.test/", false},
        {SubdomainNameOnly, "https://site.test/x", "http://site.test/",
         true}, // the scheme does not count
        {DomainNameOnly, "http://site.test:8080/", "http://site.test/", false}, // the port does
        {DomainNameOnly, "http://Site.test/", "http://site.test/",
         false}, // and so does letter case
        {DomainNameOnly, "http://other.co.uk/", "http://www.example.co.uk/", false},
        {DomainNameOnly, "http://10.0.1.5/", "http://192.168.1.5/", false},
        {DomainNameOnly, "http://192.168.1.5/a", "http://192.168.1.5/", true},
        {AllDomainNames, "http://anything.test/", "http://site.test/", true},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ScopeAdmits(c.mode, QString::fromUtf8(c.link), QString::fromUtf8(c.reference)),
                  c.admitted)
            << c.link << " against " << c.reference;
    }
}
