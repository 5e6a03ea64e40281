/*
 * Builds version data in memory, wraps it in ELF files in a temporary directory and checks what
 * ReadVersionData and ReadFixedFileVersion make of it. The string tables and translations go
 * through Encode and ElfWithVersionData, and the fixture writes the result to disk because both
 * readers take a path. The two report trouble differently: ReadVersionData throws OsError and
 * leaves the caller's record as it was, while ReadFixedFileVersion returns an empty optional. One
 * test reads the running program itself, so it depends on version data built into that executable.
 */
#include "core/app/os_error.h"
#include "core/app/version_data.h"
#include "core/app/version_data_layout.h"
#include "elf_fixture.h"
#include "support/qt_printers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>

using namespace pellucor;
namespace vd = pellucor::version_data;

namespace {

// vd::Encode receives a bare pointer and no length, so the buffer must already have the full size
// that vd::EncodedSize gives for the same source.
QByteArray Encode(const vd::Source &source) {
    QByteArray bytes(qsizetype(vd::EncodedSize(source)), '\0');
    vd::Encode(source, reinterpret_cast<unsigned char *>(bytes.data()));
    return bytes;
}

// An ELF file with some ordinary sections around the version data.
QByteArray ElfWithVersionData(const QByteArray &versionData, ElfClass elfClass = ElfClass::Elf64,
                              ElfByteOrder byteOrder = ElfByteOrder::Little) {
    return MakeElf({{".text", QByteArray(40, '\x90')},
                    {vd::kSectionName, versionData},
                    {".data", QByteArray("payload")}},
                   elfClass, byteOrder);
}

const vd::StringEntry kEnglish[] = {
    {"CompanyName", "Example Co"},
    {"FileDescription", "Example tool"},
    {"FileVersion", "2.7.3.4"},
    {"InternalName", "example"},
    {"LegalCopyright", "(C) Example Co"},
    {"LegalTrademarks", "Example(TM)"},
    {"OriginalFileName", "example.bin"},
    {"ProductName", "Example"},
    {"ProductVersion", "2.7"},
    {"Comments", "English comments"},
    {"PrivateBuild", "private"},
    {"SpecialBuild", "special"},
};

// Ten strings: no PrivateBuild and no SpecialBuild.
const vd::StringEntry kSpanish[] = {
    {"CompanyName", "Ejemplo SA"},
    {"FileDescription", "Herramienta"},
    {"FileVersion", "2.7.3.4"},
    {"InternalName", "ejemplo"},
    {"LegalCopyright", "(C) Ejemplo SA"},
    {"LegalTrademarks", "Ejemplo(MR)"},
    {"OriginalFileName", "ejemplo.bin"},
    {"ProductName", "Ejemplo"},
    {"ProductVersion", "2.7"},
    {"Comments", "Comentarios \xC3\xB1"},
};

// Two translations, the first (0C0A, 04B0) with the ten strings above. Its table is not the
// first one stored, so the tables must be found by their key.
QByteArray TwoTranslations() {
    static const vd::Translation translations[] = {{0x0C0A, 0x04B0}, {0x0409, 0x04E4}};
    // A key is the translation's two numbers as four hex digits each, so 0x0C0A and 0x04B0 give
    // 0C0A04B0. Taking the first stored table instead would yield "Example Co" where the test
    // expects "Ejemplo SA".
    static const vd::StringTable tables[] = {{"040904E4", kEnglish}, {"0C0A04B0", kSpanish}};
    return Encode({{2, 7, 3, 4}, translations, tables});
}

QByteArray OneTranslation() {
    static const vd::Translation translations[] = {{0x0409, 0x04E4}};
    static const vd::StringTable tables[] = {{"040904E4", kEnglish}};
    return Encode({{2, 7, 3, 4}, translations, tables});
}

// Each test gets its own fixture object and so its own directory, which QTemporaryDir removes when
// the object is destroyed. File names need to be unique within one test only.
class VersionDataFile : public ::testing::Test {
protected:
    QString write(const QString &name, const QByteArray &bytes) {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        // The QFile destructor closes the file and flushes its buffer on return, so a reader that
        // opens the path afterwards sees the content.
        return path;
    }

    QTemporaryDir m_dir;
};

} // namespace

TEST(ReadVersionData, OwnExecutableCarriesTheProgramsVersionData) {
    const QString self = QCoreApplication::applicationFilePath();
    TEXEVersionData data;
    ReadVersionData(self, data);
    EXPECT_EQ(data.CompanyName, QStringLiteral("KESTRIX"));
    EXPECT_EQ(data.ProductName, QStringLiteral("Pellucor"));
    EXPECT_EQ(data.FileVersion, QStringLiteral(PELLUCOR_TEST_PROJECT_VERSION));
    EXPECT_EQ(data.ProductVersion, QStringLiteral(PELLUCOR_TEST_PROJECT_VERSION));
    EXPECT_EQ(data.InternalName, QStringLiteral("app_test"));
    EXPECT_EQ(data.OriginalFileName, QFileInfo(self).fileName());
    for (const QString *field : {&data.FileDescription, &data.LegalCopyright, &data.LegalTrademarks,
                                 &data.Comments, &data.PrivateBuild, &data.SpecialBuild})
        EXPECT_FALSE(field->isEmpty());

    const std::optional<FixedFileVersion> version = ReadFixedFileVersion(self);
    ASSERT_TRUE(version.has_value());
    EXPECT_EQ(QStringLiteral("%1.%2.%3.%4")
                  .arg((*version)[0])
                  .arg((*version)[1])
                  .arg((*version)[2])
                  .arg((*version)[3]),
              QStringLiteral(PELLUCOR_TEST_PROJECT_VERSION));
}

TEST_F(VersionDataFile, OnlyTheFirstTranslationCountsAndMissingStringsKeepTheirFields) {
    const QString path = write(QStringLiteral("two.elf"), ElfWithVersionData(TwoTranslations()));
    TEXEVersionData data;
    // Set beforehand to show that a string absent from the table leaves its field alone, neither
    // clearing it nor taking "private" from the second translation. SpecialBuild starts empty and
    // must stay so.
    data.PrivateBuild = QStringLiteral("kept");
    ReadVersionData(path, data);
    EXPECT_EQ(data.CompanyName, QStringLiteral("Ejemplo SA"));
    EXPECT_EQ(data.FileDescription, QStringLiteral("Herramienta"));
    EXPECT_EQ(data.FileVersion, QStringLiteral("2.7.3.4"));
    EXPECT_EQ(data.InternalName, QStringLiteral("ejemplo"));
    EXPECT_EQ(data.LegalCopyright, QStringLiteral("(C) Ejemplo SA"));
    EXPECT_EQ(data.LegalTrademarks, QStringLiteral("Ejemplo(MR)"));
    EXPECT_EQ(data.OriginalFileName, QStringLiteral("ejemplo.bin"));
    EXPECT_EQ(data.ProductName, QStringLiteral("Ejemplo"));
    EXPECT_EQ(data.ProductVersion, QStringLiteral("2.7"));
    // The table holds ñ as the UTF-8 bytes C3 B1; read as Latin-1 they would become two characters
    // and the comparison would fail.
    EXPECT_EQ(data.Comments, QStringLiteral("Comentarios ñ"));
    EXPECT_EQ(data.PrivateBuild, QStringLiteral("kept"));
    EXPECT_EQ(data.SpecialBuild, QString());
}

// Encode is given neither class nor byte order, so the version data is the same bytes in all four
// cases and just the ELF structure around it changes.
TEST_F(VersionDataFile, ReadsElfFilesOfEitherClassAndByteOrder) {
    const struct {
        ElfClass elfClass;
        ElfByteOrder byteOrder;
    } cases[] = {{ElfClass::Elf64, ElfByteOrder::Little},
                 {ElfClass::Elf32, ElfByteOrder::Little},
                 {ElfClass::Elf64, ElfByteOrder::Big},
                 {ElfClass::Elf32, ElfByteOrder::Big}};
    int n = 0;
    for (const auto &c : cases) {
        const QString path = write(QStringLiteral("f%1.elf").arg(++n),
                                   ElfWithVersionData(OneTranslation(), c.elfClass, c.byteOrder));
        TEXEVersionData data;
        ReadVersionData(path, data);
        EXPECT_EQ(data.CompanyName, QStringLiteral("Example Co")) << "case " << n;
        EXPECT_EQ(data.SpecialBuild, QStringLiteral("special")) << "case " << n;
        // The extra parentheses keep the commas inside the braces from separating macro arguments.
        // An empty optional compares unequal to a value, so no has_value check is needed first.
        EXPECT_EQ(ReadFixedFileVersion(path), (FixedFileVersion{2, 7, 3, 4})) << "case " << n;
    }
}

TEST_F(VersionDataFile, FileWithoutUsableVersionDataRaisesWithoutCodeAndFillsNothing) {
    static const vd::StringTable tables[] = {{"040904E4", kEnglish}};
    const QByteArray noTranslation = Encode({{1, 0, 0, 0}, {}, tables});
    QByteArray badMagic = OneTranslation();
    badMagic[0] = 'X';
    // This data is cut before it is wrapped, so the ELF file around it is intact and just the
    // section's content ends early.
    const QByteArray truncated = OneTranslation().chopped(3);
    QByteArray truncatedElf = ElfWithVersionData(OneTranslation());
    truncatedElf.chop(100); // the section header table is gone
    // A section count of 0 sends the reader to section 0 for the real count, at a table offset
    // no file can reach (found by fuzzing: it raised EINVAL instead of reading as damage).
    QByteArray farTable = ElfWithVersionData(OneTranslation());
    // In a 64-bit ELF header the section table offset is the eight bytes at 0x28 and the section
    // count the two bytes at 0x3C. Each replacement is as long as what it replaces, so nothing
    // else moves.
    farTable.replace(0x28, 8, QByteArray(8, '\xFF'));
    farTable.replace(0x3C, 2, QByteArray(2, '\0'));

    const struct {
        const char *name;
        QByteArray bytes;
        std::optional<FixedFileVersion> fixedVersion;
    } cases[] = {
        {"empty file", QByteArray(), std::nullopt},
        {"text file", QByteArray("just some text\n"), std::nullopt},
        {"ELF without version data", MakeElf({{".text", QByteArray(16, '\0')}}), std::nullopt},
        {"ELF cut short", truncatedElf, std::nullopt},
        {"ELF with its section table past any offset", farTable, std::nullopt},
        {"version data with a damaged start", ElfWithVersionData(badMagic), std::nullopt},
        {"version data cut short", ElfWithVersionData(truncated), std::nullopt},
        // No strings without a translation, but the fixed version is there.
        {"version data without translation", ElfWithVersionData(noTranslation),
         FixedFileVersion{1, 0, 0, 0}},
    };
    for (const auto &c : cases) {
        const QString path = write(QString::fromLatin1(c.name), c.bytes);
        TEXEVersionData data;
        // A marker that must survive the failed call; it would be lost if the record were cleared
        // or partly filled before the error was raised.
        data.CompanyName = QStringLiteral("before");
        try {
            ReadVersionData(path, data);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const OsError &error) {
            EXPECT_EQ(error.code(), 0) << c.name;
            EXPECT_EQ(error.message(), QStringLiteral("A call to an OS function failed")) << c.name;
        }
        EXPECT_EQ(data.CompanyName, QStringLiteral("before")) << c.name;
        // This call is outside the try block, so an exception from it fails the test. With
        // noTranslation the two readers part ways: one throws, the other returns 1.0.0.0.
        EXPECT_EQ(ReadFixedFileVersion(path), c.fixedVersion) << c.name;
    }
}

TEST_F(VersionDataFile, FailedSystemCallsCarryTheirCodeAndText) {
    const struct {
        QString path;
        int code;
    } cases[] = {
        {m_dir.filePath(QStringLiteral("missing.bin")), ENOENT},
        {m_dir.path(), EISDIR},
    };
    for (const auto &c : cases) {
        TEXEVersionData data;
        try {
            ReadVersionData(c.path, data);
            ADD_FAILURE() << c.path.toStdString() << ": no error";
        } catch (const OsError &error) {
            EXPECT_EQ(error.code(), c.code);
            // The expected text takes strerror's wording at run time. For ENOENT, which is 2 on
            // Linux, it begins "System Error.  Code: 2." with two spaces, then a CR LF before the
            // system's text.
            EXPECT_EQ(error.message(), QStringLiteral("System Error.  Code: %1.\r\n%2")
                                           .arg(c.code)
                                           .arg(QString::fromLocal8Bit(std::strerror(c.code))));
        }
    }
}
