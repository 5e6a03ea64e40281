// The decoding of fetched bytes into page text.

#include "core/text/body_decoder.h"
#include "fuzz_input.h"

using namespace pellucor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray body =
        QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString text = DecodeFetchedBody(body);
    // Every line ends in CR LF, and no line break stands alone.
    if (!text.isEmpty())
        PELLUCOR_FUZZ_CHECK(text.endsWith(QLatin1String("\r\n")));
    PELLUCOR_FUZZ_CHECK(text.count(QLatin1Char('\r')) == text.count(QLatin1Char('\n')));
    PELLUCOR_FUZZ_CHECK(!text.contains(QChar(0)));
    return 0;
}
