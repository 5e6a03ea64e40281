/*
 * Turns crawl decisions into text for output. DecisionLine builds the whole line: it takes the
 * first field from DecisionName and passes the four free-text fields through Escaped. ScopeDetail
 * words the detail of a scope refusal. The functions keep no state, so they can be called in any
 * order.
 */
#include "core/crawler/crawl_decision.h"

#include "core/crawler/url_functions.h"

#include <algorithm>

namespace pellucor {
namespace {

// The backslash is escaped too, so the result can be read back unambiguously: a real tab becomes
// \t, while a backslash followed by the letter t becomes \\t.
QString Escaped(const QString &field) {
    const bool plain = std::none_of(field.cbegin(), field.cend(), [](QChar c) {
        return c == QLatin1Char('\\') || c == QLatin1Char('\t') || c == QLatin1Char('\r') ||
               c == QLatin1Char('\n');
    });
    if (plain)
        return field; // nearly every field: shared, not copied
    QString out;
    out.reserve(field.size());
    for (const QChar c : field) {
        switch (c.unicode()) {
        case '\\':
            out += QLatin1String("\\\\");
            break;
        case '\t':
            out += QLatin1String("\\t");
            break;
        case '\r':
            out += QLatin1String("\\r");
            break;
        case '\n':
            out += QLatin1String("\\n");
            break;
        default:
            out += c;
        }
    }
    return out;
}

} // namespace

QString DecisionName(const CrawlDecision &decision) {
    QString name;
    // There is no default case: a kind added to the enum without a case here would give an empty
    // name.
    switch (decision.kind) {
    case DecisionKind::Admitted:
        name = QStringLiteral("admitted");
        break;
    case DecisionKind::IgnoredExtension:
        name = QStringLiteral("ignored extension");
        break;
    case DecisionKind::PseudoScheme:
        name = QStringLiteral("pseudo-scheme");
        break;
    case DecisionKind::Duplicate:
        name = QStringLiteral("duplicate");
        break;
    case DecisionKind::IgnoreMask:
        name = QStringLiteral("ignore mask");
        break;
    case DecisionKind::OutOfScope:
        name = QStringLiteral("out of scope");
        break;
    case DecisionKind::Stopped:
        name = QStringLiteral("stopped");
        break;
    case DecisionKind::FileAlreadyListed:
        name = QStringLiteral("already listed");
        break;
    case DecisionKind::NotHttp:
        name = QStringLiteral("not http");
        break;
    case DecisionKind::Robots:
        name = QStringLiteral("robots");
        break;
    }
    return decision.file ? QStringLiteral("file ") + name : name;
}

QString ScopeDetail(ScopeMode mode, const QString &link, const QString &reference) {
    switch (mode) {
    case ScopeMode::DomainNameOnly:
        // Both values go to one arg() call, which fills the markers in a single pass; with chained
        // calls, a "%2" inside the first value would be taken for a marker.
        return QStringLiteral("domain name only: %1 is not %2")
            .arg(StripScheme(RegistrableDomain(link)), StripScheme(RegistrableDomain(reference)));
    case ScopeMode::SubdomainNameOnly:
        return QStringLiteral("subdomain name only: %1 is not %2")
            .arg(StripScheme(SiteRoot(link)), StripScheme(SiteRoot(reference)));
    case ScopeMode::AllDomainNames:
        break;
    }
    return QString();
}

// An empty detail or page still keeps its tab, so each line has four tabs and a field is known by
// its position.
QString DecisionLine(const CrawlDecision &decision) {
    return DecisionName(decision) + QLatin1Char('\t') + Escaped(decision.detail) +
           QLatin1Char('\t') + Escaped(decision.found) + QLatin1Char('\t') +
           Escaped(decision.resolved) + QLatin1Char('\t') + Escaped(decision.page);
}

} // namespace pellucor
