#pragma once

#include "core/options/scope_mode.h"

#include <QString>

namespace pellucor {

// The crawl's URL rules are plain string work on the address as written: no parsing, no
// percent-decoding, no case folding of host names, no removal of fragments, queries, "./"
// segments or default ports. Every test of a prefix is exact unless a function says otherwise.

// u without a leading "http://" or "https://", the scheme matched in any letter case.
QString StripScheme(const QString &u);

// Scheme and host (with its port) of an http or https address, without a final "/"; empty for
// anything else.
QString SiteRoot(const QString &u);

// Scheme and registrable domain of an http or https address: "http://sub.site.test/x" gives
// "http://site.test". Taken from the Public Suffix List, so "www.example.co.uk" gives
// "example.co.uk"; an IP address, and a name the list gives no domain for (localhost, or a
// public suffix itself), stand for themselves. A port stays attached. Empty for anything else.
QString RegistrableDomain(const QString &u);

// Climbs one folder for every leading ".." of link, never above the root of pageUrl.
QString ResolveDotDot(const QString &link, const QString &pageUrl);

// "//host/x" becomes "http://host/x", or "https://host/x" when pageUrl is https.
QString ResolveProtocolRelative(const QString &link, const QString &pageUrl);

// The absolute form of a link found on pageUrl (pageUrl is empty for a start address).
QString ResolveLink(const QString &link, const QString &pageUrl);

// The domain-scope test of an admission: does link lie within the scope of reference?
bool ScopeAdmits(ScopeMode mode, const QString &link, const QString &reference);

// What the scope test compares: link lies within the scope of reference exactly when both
// have the same key under mode (every address has the same key under all domain names).
QString ScopeKey(ScopeMode mode, const QString &url);

} // namespace pellucor
