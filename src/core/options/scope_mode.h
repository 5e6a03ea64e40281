#pragma once

namespace pellucor {

// Which links a crawl follows, compared with the page they were found on.
enum class ScopeMode {
    DomainNameOnly,    // the same registrable domain ("site.test" for "sub.site.test")
    SubdomainNameOnly, // the same host
    AllDomainNames,    // every link
};

} // namespace pellucor
