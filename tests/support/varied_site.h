#pragma once

#include "support/test_server.h"

#include <QStringList>

namespace pellucor::test {

// A site whose pages answer at different speeds, for crawls that are interrupted and
// continued: about a hundred pages with file links, links back and ahead, "#" entries of one
// document, a redirect, links out of scope (to "localhost", another domain than 127.0.0.1),
// and one page with thousands of links (most out of scope, so they reach the window's thread
// in several steps) among which new pages hide.
class VariedSite {
public:
    // Each page waits up to slowestMs before it answers (0 to slowestMs, varying by page); the
    // big page waits bigPageMs instead when that is given.
    explicit VariedSite(int slowestMs = 40, int bigPageMs = -1);

    QString startUrl() const { return server.url(QStringLiteral("/")); }
    QString bigPage() const { return server.url(QStringLiteral("/big.html")); }
    // The offers the big page makes (its links in order).
    static constexpr int kBigPageLinks = 5200;
    static constexpr QLatin1String kExtensions{"pdf zip"};

    TestServer server;
};

} // namespace pellucor::test
