/*
 * Tests the reading and in-place editing of INI files at the byte level. Each test stores exact
 * bytes, goes through IniFile, and compares either the parsed section or the whole file. Together
 * they fix two rules: lookups are forgiving about case and blanks, while a write changes the lines
 * it has to and leaves the rest alone.
 */
#include "core/app/ini_file.h"
#include "support/qt_printers.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pellucor;

namespace {

class IniFileTest : public ::testing::Test {
protected:
    // The QFile closes when the helper returns, so the bytes are on disk before IniFile opens the
    // same path.
    void store(const QByteArray &contents) {
        QFile file(m_path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
    }
    QByteArray contents() const {
        QFile file(m_path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Members are initialised in this order: the path needs the directory, and the IniFile needs
    // the path.
    QTemporaryDir m_dir;
    QString m_path = m_dir.filePath(QStringLiteral("test.ini"));
    IniFile m_file{m_path};
};

} // namespace

// Names are trimmed and matched without regard to case, and the result is keyed in lower case. The
// first of two equal keys wins, the value starts after the first equals sign and keeps its
// trailing blank, and a line without one is skipped.
TEST_F(IniFileTest, HandEditedFilesReadByCaseInsensitiveSectionAndKey) {
    store("\xEF\xBB\xBF[Other]\r\n"
          "Key=other section\r\n"
          "[ SETTINGS ]\r\n"
          "  key  =first=with equals \r\n"
          "KEY=second\r\n"
          "no equals sign\r\n"
          "Empty=\r\n");
    const QHash<QString, QString> values = m_file.readSection(QStringLiteral("Settings"));
    EXPECT_EQ(values.value(QStringLiteral("key")), QStringLiteral("first=with equals "));
    // The fallback "absent" is not returned, so a key with an empty value counts as present.
    EXPECT_EQ(values.value(QStringLiteral("empty"), QStringLiteral("absent")), QString());
    EXPECT_EQ(values.size(), 2);
    EXPECT_TRUE(m_file.readSection(QStringLiteral("Missing")).isEmpty());
}

// The matched line is rewritten in the caller's spelling without its old blanks; the duplicate KEY
// stays, and a new key goes to the end of the section.
TEST_F(IniFileTest, WriteChangesTheFirstKeyOfItsSectionOnly) {
    store("[Other]\r\n"
          "Key=other section\r\n"
          "[settings]\r\n"
          "  key  =old\r\n"
          "KEY=second\r\n");
    m_file.write(QStringLiteral("Settings"), {{QStringLiteral("Key"), QStringLiteral("new")},
                                              {QStringLiteral("Added"), QStringLiteral("a")}});
    // The file's own line ends are kept, for the lines written too.
    EXPECT_EQ(contents(), "[Other]\r\n"
                          "Key=other section\r\n"
                          "[settings]\r\n"
                          "Key=new\r\n"
                          "KEY=second\r\n"
                          "Added=a\r\n");
}

TEST_F(IniFileTest, LinesItDoesNotOwnStayByteForByte) {
    // Latin-1 bytes, a lone CR, a byte order mark: none of it is the program's to change.
    const QByteArray foreign = "\xEF\xBB\xBF[Caf\xE9]\n"
                               "Name=M\xFCller\n"
                               "odd\rline\n"
                               "[Settings]\n"
                               "Note=\xFF\xFE raw\n"
                               "Key=old\n";
    store(foreign);
    m_file.write(QStringLiteral("Settings"), {{QStringLiteral("Key"), QStringLiteral("n\u00E9w")}});
    QByteArray expected = foreign;
    expected.replace("Key=old", "Key=n\xC3\xA9w");
    EXPECT_EQ(contents(), expected);
}

// A blank line is put before the new section header.
TEST_F(IniFileTest, MissingSectionIsAddedAtTheEnd) {
    store("[Other]\nA=1\n");
    m_file.write(QStringLiteral("Settings"), {{QStringLiteral("B"), QStringLiteral("2")}});
    EXPECT_EQ(contents(), "[Other]\nA=1\n\n[Settings]\nB=2\n");
}

TEST_F(IniFileTest, ValueOfMegabytesIsReplacedAndTheRestKeptByteForByte) {
    const QByteArray old(3 << 20, 'o');
    store("[Settings]\r\n"
          "Big=" +
          old +
          "\r\n"
          "[odd line=kept\r\n"
          "After=1\r\n");
    QString bigger;
    // Each round adds two and four UTF-8 bytes, so 3 MiB is replaced by 6 MiB.
    for (int i = 0; i < (1 << 20); ++i)
        bigger += QStringLiteral("\u00E9\U0001F600");
    m_file.write(QStringLiteral("Settings"), {{QStringLiteral("Big"), bigger}});
    // Already encoded values get the same protection: CR and CR LF each become one space, keeping
    // the value on one line.
    m_file.write(QStringLiteral("Settings"),
                 IniFile::EncodedValues{{QStringLiteral("Added"), "x\ry\r\nz"}});
    EXPECT_EQ(contents(), "[Settings]\r\n"
                          "Big=" +
                              bigger.toUtf8() +
                              "\r\n"
                              "[odd line=kept\r\n"
                              "After=1\r\n"
                              "Added=x y z\r\n");
    const QHash<QString, QString> values = m_file.readSection(QStringLiteral("Settings"));
    EXPECT_EQ(values.value(QStringLiteral("big")), bigger);
    // Without a closing bracket the line is no header but an ordinary key, so After still belongs
    // to Settings.
    EXPECT_EQ(values.value(QStringLiteral("[odd line")), QStringLiteral("kept"));
    EXPECT_EQ(values.value(QStringLiteral("after")), QStringLiteral("1"));
}
