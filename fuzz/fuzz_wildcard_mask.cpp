// The wildcard mask of the Ignore URLs box. Input: mask LF text.

#include "core/error.h"
#include "core/text/wildcard_mask.h"
#include "fuzz_input.h"

using namespace pellucor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::FuzzInput input(data, size);
    const QString mask = input.line();
    const QString text = input.rest();
    try {
        const WildcardMask built(mask);
        const bool match = built.matches(text);
        PELLUCOR_FUZZ_CHECK(match == MatchesMask(text, mask));
        // A mask without wildcards or sets matches its own text.
        if (!mask.contains(QLatin1Char('*')) && !mask.contains(QLatin1Char('?')) &&
            !mask.contains(QLatin1Char('[')))
            PELLUCOR_FUZZ_CHECK(built.matches(mask));
    } catch (const Error &) {
        // The error a user sees for a mask that cannot be built.
    }
    return 0;
}
