// The crawl's link scan of a fetched page and the admission of every link it offers.
// Input: page URL LF ignore extensions LF ignore-URL mask LF page bytes.

#include "core/crawler/ignore_masks.h"
#include "core/crawler/page_link_scan.h"
#include "core/crawler/url_functions.h"
#include "core/error.h"
#include "core/options/scope_mode.h"
#include "core/text/body_decoder.h"
#include "core/text/extension_tokens.h"
#include "fuzz_input.h"

using namespace pellucor;

namespace {

// The admission steps of a crawl, in the order the crawl takes them.
void Admit(const QString &offered, const QString &pageUrl, const QStringList &ignoreExtensions,
           IgnoreMasks &masks) {
    QString link = ResolveProtocolRelative(offered, pageUrl);
    for (const QString &extension : ignoreExtensions) {
        if (link.endsWith(QLatin1Char('.') + extension))
            return;
    }
    link = ResolveLink(link, pageUrl);
    for (ScopeMode mode :
         {ScopeMode::DomainNameOnly, ScopeMode::SubdomainNameOnly, ScopeMode::AllDomainNames})
        ScopeAdmits(mode, link, pageUrl);
    StripScheme(link);
    SiteRoot(link);
    RegistrableDomain(link);
    ResolveDotDot(offered, pageUrl);
    try {
        masks.matches(link);
    } catch (const Error &) {
        // An invalid mask is the user's error, reported by the crawl.
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::FuzzInput input(data, size);
    const QString pageUrl = input.line();
    const QStringList ignoreExtensions = ExtensionTokens(input.line());
    IgnoreMasks masks(QStringList{input.line()});
    const QString page = DecodeFetchedBody(input.restBytes());

    const StopRequested stop;
    const QStringList links = PageLinks(page, stop);
    qsizetype offered = 0;
    ScanPageLinks(page, stop, [&](const QString &link) {
        PELLUCOR_FUZZ_CHECK(offered < links.size() && links.at(offered) == link);
        ++offered;
        Admit(link, pageUrl, ignoreExtensions, masks);
    });
    PELLUCOR_FUZZ_CHECK(offered == links.size());
    return 0;
}
