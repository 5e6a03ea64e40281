// The reader of address lists (the CLI's download list, loaded start URLs) and the file names
// the downloader makes of the addresses it reads. Input: the bytes of a list.

#include "core/downloader/file_naming.h"
#include "core/text/list_file.h"
#include "fuzz_input.h"

using namespace pellucor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QStringList lines = ParseListText(bytes);
    for (const QString &line : lines) {
        PELLUCOR_FUZZ_CHECK(!line.isEmpty() && line == line.trimmed());
        PELLUCOR_FUZZ_CHECK(!line.contains(QLatin1Char('\r')) && !line.contains(QLatin1Char('\n')));
        const QString name = FileNameFromUrl(line, QStringLiteral("pdf zip txt"));
        NumberedFileName(name, 2);
        SanitizeFileName(line, QLatin1Char('_'));
    }
    // An exported list reads back as it was written; except that a byte order mark opening the
    // first entry reads as a second mark of the file, which the reader skips on purpose.
    if (lines.isEmpty() || !lines.constFirst().startsWith(QChar(0xFEFF)))
        PELLUCOR_FUZZ_CHECK(ParseListText(EncodeListFile(lines)) == lines);
    return 0;
}
