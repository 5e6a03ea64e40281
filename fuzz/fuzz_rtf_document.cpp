// The reader of saved Start URLs documents, and the writer it reads back.
// Input: the bytes of a document.

#include "core/text/rtf_document.h"
#include "fuzz_input.h"

using namespace pellucor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    IsRtfDocument(bytes);
    const QString text = ReadRtfDocument(bytes);

    // What the program writes it reads back, for any one line of text.
    const QString line = QString::fromUtf8(bytes).remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    if (!line.contains(QChar(0)))
        PELLUCOR_FUZZ_CHECK(ReadRtfDocument(WriteRtfDocument(line)) == line);
    ReadRtfDocument(WriteRtfDocument(text));
    return 0;
}
