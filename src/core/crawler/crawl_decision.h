#pragma once

#include "core/options/scope_mode.h"

#include <QList>
#include <QString>

namespace pellucor {

// Why a link offered for admission, or a file candidate, was taken or left: the first rule that
// decided, in the order the rules apply.
enum class DecisionKind {
    Admitted,          // appended to the URL List (a link) or the File List (a file)
    IgnoredExtension,  // the link ends in one of the extensions of pages not worth fetching
    PseudoScheme,      // javascript:, mailto: or data:
    Duplicate,         // already in the URL List
    IgnoreMask,        // matched an ignore-URL mask
    OutOfScope,        // outside the Domain Scope
    Stopped,           // the run was stopping
    FileAlreadyListed, // the File List holds it already
    NotHttp,           // a file address that does not begin with "http"
    Robots,            // the site's robots.txt disallows it (Respect robots.txt)
};

struct CrawlDecision {
    bool file = false; // a file candidate, not a link
    DecisionKind kind = DecisionKind::Admitted;
    QString detail;   // the rule's particulars: the extension, the mask, scope and reference
    QString found;    // the link as found on the page (for a file: the resolved entry)
    QString resolved; // the address it was judged as
    QString page;     // the page it was found on; empty for a start address
};

// "admitted", "ignored extension", ... ; a file's decisions read "file admitted", ...
QString DecisionName(const CrawlDecision &decision);

// The detail of a refusal by the Domain Scope: "domain name only: a.test is not b.test".
QString ScopeDetail(ScopeMode mode, const QString &link, const QString &reference);

// One tab-separated line (decision, detail, link as found, resolved link, page), without a line
// end. Tabs, line breaks and backslashes inside the fields are written as \t, \r, \n and \\, so
// a link never splits a line.
QString DecisionLine(const CrawlDecision &decision);

} // namespace pellucor
