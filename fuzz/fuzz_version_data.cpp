// The reader of the version data an executable carries: the ELF section table, then the
// record in the section. Input: the bytes of the file.

#include "core/app/elf_section.h"
#include "core/app/os_error.h"
#include "core/app/version_data.h"
#include "fuzz_input.h"

using namespace pellucor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const QString path = fuzz::ScratchPath("program");
    fuzz::WriteScratch(path,
                       QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));

    ReadElfSection(path, QByteArrayLiteral(".pellucor_version"));
    ReadFixedFileVersion(path);
    TEXEVersionData version;
    try {
        ReadVersionData(path, version);
    } catch (const OsError &) {
        // No usable version data: the caller reports it.
    }
    return 0;
}
