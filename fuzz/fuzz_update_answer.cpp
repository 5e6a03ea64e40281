// The update service's answer as the check reads it, and the scrambler of the stored address.
// Input: the answer's bytes.

#include "core/text/line_list.h"
#include "core/update/scrambler.h"
#include "core/update/tag_value.h"
#include "fuzz_input.h"

using namespace pellucor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString answer =
        QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QStringList lines = SplitLines(answer);
    for (const QString &line : lines) {
        for (const char *tag : {"version", "url", "result", ""})
            ExtractTagValue(line, QString::fromLatin1(tag));
    }

    const ScramblerKey key = ScramblerKey::Program();
    UnscrambleText(answer, key); // a stored address someone edited by hand
    // What is stored reads back as it was.
    PELLUCOR_FUZZ_CHECK(UnscrambleText(ScrambleText(answer, key), key) == answer);
    return 0;
}
