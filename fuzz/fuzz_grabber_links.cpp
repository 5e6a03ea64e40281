// The grabber's scan of a fetched page, its base address and the address of every link.
// Input: page URL LF Contains filter LF page bytes.

#include "core/grabber/base_href.h"
#include "core/grabber/grabbed_link.h"
#include "core/grabber/grabber_link_scan.h"
#include "core/text/body_decoder.h"
#include "fuzz_input.h"

using namespace pellucor;
using namespace pellucor::urlgrabber;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::FuzzInput input(data, size);
    const QString pageUrl = input.line();
    const QString contains = input.line();
    const QString page = DecodeFetchedBody(input.restBytes());

    const QString base = BaseHref(page);
    ScanGrabberLinks(page, [&](GrabbedLinkKind kind, const QString &value) {
        const QString linkBase = kind == GrabbedLinkKind::Loc ? QString() : base;
        const std::optional<QString> address = GrabbedLinkAddress(value, pageUrl, linkBase);
        if (address)
            PassesContainsFilter(*address, contains);
        GrabbedLinkAddress(value, QString(), QString());
    });
    return 0;
}
