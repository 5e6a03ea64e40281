#pragma once

#include "support/test_server.h"

namespace pellucor::test {

// A small site under *.localhost names, which resolve to the loopback server:
// site.localhost and www.site.localhost share a registrable domain, other.localhost does not.
class FixtureSite {
public:
    FixtureSite();

    QString host(const QString &name) const {
        return QStringLiteral("http://%1.localhost:%2").arg(name).arg(server.port());
    }
    QString site(const QString &path) const { return host(QStringLiteral("site")) + path; }
    QString www(const QString &path) const { return host(QStringLiteral("www.site")) + path; }
    QString other(const QString &path) const { return host(QStringLiteral("other")) + path; }

    // The body the site serves for a file of the given size.
    static QByteArray FileBody(int size);

    TestServer server;
};

} // namespace pellucor::test
