/*
 * Tests the small parts an update check is built from: scrambling of the stored address, reading a
 * tagged line, the hashed machine id, and the texts for system, locale and day. The functions are
 * called directly, without a server or a store. The tests do not depend on each other, but one of
 * them changes an environment variable that the scrambler reads and has to clear it before it
 * ends.
 */
#include "core/error.h"
#include "core/update/machine_guid.h"
#include "core/update/scrambler.h"
#include "core/update/system_description.h"
#include "core/update/tag_value.h"
#include "support/qt_printers.h"
#include "support/test_files.h"

#include <QDate>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pellucor;

TEST(Scrambler, RoundTripsAnyTextAsUpperCaseHex) {
    const QString texts[] = {
        QString(),
        QStringLiteral("https://downloads.kestrix.example/pellucor-1.6.tar.gz?from=update&x=%20"),
        QStringLiteral("\u00e7al\u0131\u015fma \u00fc \u20ac \U0001F600"),
        QString(1000, QLatin1Char('a')), // a long run of one byte still varies
    };
    for (const QString &text : texts) {
        const QString scrambled = ScrambleText(text);
        // Two hex digits stand for one UTF-8 byte, not for one character: the euro sign takes
        // three bytes and so six digits.
        EXPECT_EQ(scrambled.size(), 2 * text.toUtf8().size());
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]*$")).match(scrambled).hasMatch());
        EXPECT_EQ(UnscrambleText(scrambled), text);
        EXPECT_EQ(UnscrambleText(scrambled.toLower()), text);
    }
    // Every byte feeds the state: repeated input does not give repeated output.
    const QString run = ScrambleText(QString(64, QLatin1Char('a')));
    // Compares the first six output bytes and asks for at least four different ones. A fixed
    // byte-for-byte substitution would give a single value here.
    EXPECT_GT(QSet<QString>({run.mid(0, 2), run.mid(2, 2), run.mid(4, 2), run.mid(6, 2),
                             run.mid(8, 2), run.mid(10, 2)})
                  .size(),
              3);
}

TEST(Scrambler, KeepsItsStoredFormAcrossVersions) {
    // Stores written by earlier runs must stay readable: the key, multiplier and addend are
    // fixed, and this is what they make of a short text.
    EXPECT_EQ(ScrambleText(QStringLiteral("https")), QStringLiteral("325270FDA9"));
    // Differs from the program's key in its start value alone, so the different result below comes
    // from that value.
    const ScramblerKey other{0x1234, ScramblerKey::Program().multiplier,
                             ScramblerKey::Program().addend};
    EXPECT_NE(ScrambleText(QStringLiteral("https"), other), QStringLiteral("325270FDA9"));
    EXPECT_EQ(UnscrambleText(ScrambleText(QStringLiteral("https"), other), other),
              QStringLiteral("https"));

    // The start key is a setting; a value that is not a 16-bit number leaves the built-in one.
    const quint16 builtIn = ScramblerKey::Program().key;
    // Program() reads the variable at the time of the call, so the change shows at once, also in
    // ScrambleText when it is called without a key.
    qputenv("PELLUCOR_SCRAMBLER_KEY", "0x1234");
    EXPECT_EQ(ScramblerKey::Program().key, 0x1234);
    EXPECT_EQ(ScrambleText(QStringLiteral("https")), ScrambleText(QStringLiteral("https"), other));
    // One step outside the range in kind: 16 bits end at 65535, so 70000 is ignored rather than
    // cut down to fit.
    qputenv("PELLUCOR_SCRAMBLER_KEY", "70000");
    EXPECT_EQ(ScramblerKey::Program().key, builtIn);
    // Without this, later scrambling in the same process would use another key.
    qunsetenv("PELLUCOR_SCRAMBLER_KEY");
}

TEST(Scrambler, UnscrambleRefusesBadHexAndIgnoresAnOddLastDigit) {
    const QString good = ScrambleText(QStringLiteral("https"));
    // With 11 digits the last has no partner and is dropped before it is looked at, which is why
    // even "G" passes below.
    EXPECT_EQ(UnscrambleText(good + QLatin1Char('7')), QStringLiteral("https"));
    EXPECT_EQ(UnscrambleText(good + QLatin1Char('G')), QStringLiteral("https")); // odd digit
    // All of these have an even length, so the odd-digit rule cannot rescue them. One wrong pair
    // empties the whole result, even after a good beginning. The sign and the "0x" prefix are
    // forms a general number parser might let through.
    const QString bad[] = {
        QStringLiteral("1G"),         good + QStringLiteral("ZZ"),
        QStringLiteral("32 270FDA9"), good.left(4) + QStringLiteral("-1") + good.mid(6),
        QStringLiteral("0x3252"),
    };
    for (const QString &text : bad)
        EXPECT_EQ(UnscrambleText(text), QString()) << text.toStdString();
}

TEST(TagValue, TakesOnlyAnExactlyTaggedLine) {
    struct Case {
        const char *line;
        const char *tag;
        const char *value;
    };
    // The line must begin with the opening tag and end with the closing one, with nothing outside
    // them, not even a space. What lies between is taken as it is, tags included, as the url row
    // shows.
    const Case cases[] = {
        {"<version>1.6</version>", "version", "1.6"},
        {"<version>1.6</version>", "VERSION", "1.6"}, // the tag name is lower-cased
        {"<VERSION>1.6</VERSION>", "version", ""},    // the line is not
        {" <version>1.6</version>", "version", ""},
        {"<version>1.6</version> ", "version", ""},
        {"<version>1.6</version>\t", "version", ""},
        {"<version></version>", "version", ""},
        {"<version>", "version", ""},
        {"<url>http://a/<b></b></url>", "url", "http://a/<b></b>"},
        {"<result>0</result>", "result", "0"},
        {"<result>1</result>", "version", ""},
        {"", "result", ""},
        {"<>x</>", "", ""},
    };
    for (const Case &c : cases) {
        // An empty value and a line that does not fit both give empty text, so a caller cannot
        // tell them apart.
        EXPECT_EQ(ExtractTagValue(QString::fromUtf8(c.line), QString::fromUtf8(c.tag)),
                  QString::fromUtf8(c.value))
            << c.line << " / " << c.tag;
    }
}

TEST(MachineGuid, IsAKeyedHashOfTheMachineIdInGuidForm) {
    QTemporaryDir folder;
    const QString first = folder.filePath(QStringLiteral("first"));
    const QString second = folder.filePath(QStringLiteral("second"));
    // Written to the file with a newline after it, which is not part of the id.
    const QByteArray rawId = "4c4c4544004e5a108057b4c04f4e3232";
    pellucor::test::WriteFile(first, rawId + "\n");
    pellucor::test::WriteFile(second, "9f86d081884c7d659a2feaa0c55ad015\n");

    const QString guid = ReadMachineGuid(first);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-"
                                                  "[0-9a-f]{4}-[0-9a-f]{12}$"))
                    .match(guid)
                    .hasMatch())
        << guid.toStdString();
    // The same id must give the same result on each run, or the update service would see a new
    // machine every time.
    EXPECT_EQ(ReadMachineGuid(first), guid);
    EXPECT_NE(ReadMachineGuid(second), guid);
    // Not the raw id, nor any stretch of it.
    EXPECT_FALSE(
        QString(guid).remove(QLatin1Char('-')).contains(QString::fromLatin1(rawId.left(8))));

    // A missing or empty file is not an error and gives empty text. A path that exists but cannot
    // be read as a file, here the folder itself, raises instead.
    EXPECT_EQ(ReadMachineGuid(folder.filePath(QStringLiteral("missing"))), QString());
    pellucor::test::WriteFile(folder.filePath(QStringLiteral("empty")), "");
    EXPECT_EQ(ReadMachineGuid(folder.filePath(QStringLiteral("empty"))), QString());
    // There but unreadable: the check records that.
    EXPECT_THROW(ReadMachineGuid(folder.path()), Error);
}

TEST(SystemDescription, WritesTheSystemInTheUsualForm) {
    OsVersion os;
    // The "%1" in the name must come out unchanged; filling the numbers in with arg() after the
    // name would replace it.
    os.name = QStringLiteral("Debian GNU/Linux 12 (bookworm) %1");
    os.major = 6;
    os.minor = 1;
    os.build = 55;
    os.is64Bit = true;
    EXPECT_EQ(OsDescription(os),
              QStringLiteral(
                  "Debian GNU/Linux 12 (bookworm) %1 (Version 6.1, Build 55, 64-bit Edition)"));
    // A service pack goes between the name and the bracket; the text above, where none was set,
    // leaves it out.
    os.servicePack = 2;
    os.is64Bit = false;
    EXPECT_EQ(OsDescription(os), QStringLiteral("Debian GNU/Linux 12 (bookworm) %1 Service Pack 2 "
                                                "(Version 6.1, Build 55, 32-bit Edition)"));

    // This machine's own description has the same shape.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^.+ \\(Version \\d+\\.\\d+, Build \\d+, "
                                                  "(32|64)-bit Edition\\)$"))
                    .match(OsDescription(OsVersion::Current()))
                    .hasMatch())
        << OsDescription(OsVersion::Current()).toStdString();
}

TEST(SystemDescription, NamesTheLocaleOrXx) {
    EXPECT_EQ(CurrentLocaleName(QLocale(QStringLiteral("tr_TR"))), QStringLiteral("tr-TR"));
    EXPECT_EQ(CurrentLocaleName(QLocale(QStringLiteral("en_US"))), QStringLiteral("en-US"));
    EXPECT_EQ(CurrentLocaleName(QLocale(QStringLiteral("pt_BR"))), QStringLiteral("pt-BR"));
    // The C locale names no country or language, so "xx" takes its place.
    EXPECT_EQ(CurrentLocaleName(QLocale::c()), QStringLiteral("xx"));
}

TEST(SystemDescription, ShortDateTextFollowsTheLocale) {
    const QDate date(2026, 12, 14);
    const QString german = ShortDateText(date, QLocale(QStringLiteral("de_DE")));
    const QString american = ShortDateText(date, QLocale(QStringLiteral("en_US")));
    EXPECT_NE(german, american);
    // Checks day and month alone, leaving open whether the locale writes the year with two digits
    // or four.
    EXPECT_TRUE(german.contains(QLatin1String("14.12"))) << german.toStdString();
    // The same date and locale must give the same text, because the update check recognises a day
    // by comparing texts.
    EXPECT_EQ(ShortDateText(date, QLocale(QStringLiteral("de_DE"))), german);
}
