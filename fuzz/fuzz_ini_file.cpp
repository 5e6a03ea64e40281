// The settings.ini reader, and a write of one key into whatever file is there.
// Input: the bytes of settings.ini.

#include "core/app/ini_file.h"
#include "core/app/settings.h"
#include "core/error.h"
#include "fuzz_input.h"

using namespace pellucor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const QString path = fuzz::ScratchPath("settings.ini");
    fuzz::WriteScratch(path,
                       QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));

    const Settings settings(path, [] { return QStringLiteral("/downloads"); });
    const AppOptions before = settings.load();
    IniFile(path).readSection(QStringLiteral("sEtTiNgS"));

    // Writing one option changes that option and nothing else the program reads back.
    const QString agent = QStringLiteral("PellucorFuzz/1.0");
    try {
        settings.writeAgent(agent);
    } catch (const Error &) {
        std::abort(); // the scratch file is always writable
    }
    AppOptions expected = before;
    expected.agent = agent;
    PELLUCOR_FUZZ_CHECK(settings.load() == expected);
    return 0;
}
