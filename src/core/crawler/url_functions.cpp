/*
 * Works out which address a link leads to and whether two addresses share a scope, by cutting and
 * joining strings. ResolveLink turns a "//host" link into a full address first, then passes
 * leading ".." folders to ResolveDotDot or joins the link to the page's root or folder.
 * ScopeAdmits compares two ScopeKey values, built from SiteRoot or RegistrableDomain with the
 * scheme removed. The one shared state is the suffix list, loaded on first use.
 */
#include "core/crawler/url_functions.h"

#include "core/text/ascii.h"

#include <arpa/inet.h>
#include <libpsl.h>

namespace pellucor {
namespace {

const QString kHttp = QStringLiteral("http://");
const QString kHttps = QStringLiteral("https://");

// The exact-case scheme prefix of u, or an empty text.
QString SchemePrefix(const QString &u) {
    if (u.startsWith(kHttp))
        return kHttp;
    if (u.startsWith(kHttps))
        return kHttps;
    return {};
}

const psl_ctx_t *PublicSuffixList() {
    // The system's list when it is newer than the one built into libpsl; read once and only
    // read afterwards, which libpsl allows from any thread.
    static const psl_ctx_t *list = [] {
        const psl_ctx_t *latest = psl_latest(nullptr);
        return latest ? latest : psl_builtin();
    }();
    return list;
}

// inet_pton accepts a bare address without a port, so the caller cuts the port off first. Sixteen
// bytes hold the larger of the two results, the IPv6 one.
bool IsIpAddress(const QString &name) {
    const QByteArray bytes = name.toLatin1();
    unsigned char buffer[16];
    return inet_pton(AF_INET, bytes.constData(), buffer) == 1 ||
           inet_pton(AF_INET6, bytes.constData(), buffer) == 1;
}

// The registrable part of host, which may carry a port.
QString RegistrableHost(const QString &host) {
    if (host.startsWith(QLatin1Char('['))) // an IPv6 literal, with or without a port
        return host;
    const qsizetype colon = host.indexOf(QLatin1Char(':'));
    const QString name = colon < 0 ? host : host.left(colon);
    // The colon stays with the port, so appending it restores the host: "a.test:81" splits into
    // "a.test" and ":81".
    const QString port = colon < 0 ? QString() : host.mid(colon);
    if (name.isEmpty() || IsIpAddress(name))
        return host;
    // libpsl wants lower-case UTF-8 and returns a pointer into this buffer, so lookup must live as
    // long as domain is used.
    const QByteArray lookup = name.toLower().toUtf8();
    const char *domain = nullptr;
    if (const psl_ctx_t *list = PublicSuffixList())
        domain = psl_registrable_domain(list, lookup.constData());
    if (!domain)
        return host;
    // Keep the name as written: take as many labels from its end as the domain holds.
    const qsizetype labels = QByteArray(domain).count('.') + 1;
    qsizetype start = name.size();
    for (qsizetype found = 0; found < labels && start > 0;) {
        --start;
        if (name.at(start) == QLatin1Char('.') && ++found == labels) {
            ++start;
            break;
        }
    }
    return name.mid(start) + port;
}

} // namespace

QString StripScheme(const QString &u) {
    if (StartsWithAsciiNoCase(u, kHttp))
        return u.mid(kHttp.size());
    if (StartsWithAsciiNoCase(u, kHttps))
        return u.mid(kHttps.size());
    return u;
}

QString SiteRoot(const QString &u) {
    const QString prefix = SchemePrefix(u);
    if (prefix.isEmpty())
        return {};
    // Searching from the end of the prefix skips the two slashes of "://".
    const qsizetype slash = u.indexOf(QLatin1Char('/'), prefix.size());
    QString root = slash < 0 ? u : u.left(slash);
    if (root.endsWith(QLatin1Char('/')))
        root.chop(1);
    return root;
}

QString RegistrableDomain(const QString &u) {
    const QString prefix = SchemePrefix(u);
    if (prefix.isEmpty())
        return {};
    const qsizetype slash = u.indexOf(QLatin1Char('/'), prefix.size());
    const QString host =
        slash < 0 ? u.mid(prefix.size()) : u.mid(prefix.size(), slash - prefix.size());
    return prefix + RegistrableHost(host);
}

QString ResolveDotDot(const QString &link, const QString &pageUrl) {
    QString s = link;
    QString base = pageUrl;
    const QString root = SiteRoot(pageUrl);
    while (s.startsWith(QLatin1String(".."))) {
        // lastIndexOf gives -1 when there is no slash, and left(-1) would return the whole text;
        // the floor of 0 empties base instead.
        base = base.left(qMax<qsizetype>(base.lastIndexOf(QLatin1Char('/')), 0));
        base = base.left(base.lastIndexOf(QLatin1Char('/')) + 1);
        // root is the beginning of pageUrl, so a shorter base has climbed past the host and is set
        // back to the top folder.
        if (root.size() > base.size())
            base = root + QLatin1Char('/');
        s.remove(0, 2);
        if (s.startsWith(QLatin1Char('/')))
            s.remove(0, 1);
    }
    return base + s;
}

QString ResolveProtocolRelative(const QString &link, const QString &pageUrl) {
    if (link.size() > 2 && link.startsWith(QLatin1String("//"))) {
        const QString scheme = pageUrl.startsWith(QLatin1String("https:")) ? kHttps : kHttp;
        return scheme + link.mid(2);
    }
    return link;
}

QString ResolveLink(const QString &rawLink, const QString &pageUrl) {
    // Must come before the test for a leading "/", which would otherwise append "//host/x" to the
    // page's own root.
    const QString link = ResolveProtocolRelative(rawLink, pageUrl);
    if (link.startsWith(QLatin1Char('/')))
        return SiteRoot(pageUrl) + link;
    if (link == QLatin1String("."))
        return pageUrl.left(pageUrl.lastIndexOf(QLatin1Char('/')) + 1);
    if (link == QLatin1String("..") || link.startsWith(QLatin1String("../")))
        return ResolveDotDot(link, pageUrl);
    if (link.startsWith(kHttp) || link.startsWith(kHttps))
        return link;
    const QString prefix = SchemePrefix(pageUrl);
    if (!prefix.isEmpty()) {
        if (pageUrl.indexOf(QLatin1Char('/'), prefix.size()) >= 0)
            return pageUrl.left(pageUrl.lastIndexOf(QLatin1Char('/')) + 1) + link;
        return SiteRoot(pageUrl) + QLatin1Char('/') + link;
    }
    return link;
}

bool ScopeAdmits(ScopeMode mode, const QString &link, const QString &reference) {
    return mode == ScopeMode::AllDomainNames || ScopeKey(mode, link) == ScopeKey(mode, reference);
}

QString ScopeKey(ScopeMode mode, const QString &url) {
    switch (mode) {
    case ScopeMode::DomainNameOnly:
        // Dropping the scheme puts the http and https forms of one site in the same scope.
        return StripScheme(RegistrableDomain(url));
    case ScopeMode::SubdomainNameOnly:
        return StripScheme(SiteRoot(url));
    case ScopeMode::AllDomainNames:
        return QString();
    }
    return QString();
}

} // namespace pellucor
