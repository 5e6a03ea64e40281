// The crawl's file-link scan of a fetched page: candidates, their resolution and the
// ignore-URL masks. Input: page URL LF file extensions LF ignore-URL mask LF page bytes.

#include "core/crawler/file_link_scan.h"
#include "core/crawler/ignore_masks.h"
#include "core/error.h"
#include "core/text/body_decoder.h"
#include "fuzz_input.h"

using namespace pellucor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::FuzzInput input(data, size);
    const QString pageUrl = input.line();
    const QString extensions = input.line();
    IgnoreMasks masks(QStringList{input.line()});
    const QString page = DecodeFetchedBody(input.restBytes());

    const StopRequested stop;
    const QStringList raw = RawFileCandidates(page, extensions, stop);
    const QStringList files = ResolveFileCandidates(raw, pageUrl);
    PELLUCOR_FUZZ_CHECK(files == FileLinkCandidates(page, pageUrl, extensions, stop));
    for (const QString &file : files) {
        try {
            masks.matches(file);
        } catch (const Error &) {
            break; // an invalid mask: reported by the crawl
        }
    }
    return 0;
}
