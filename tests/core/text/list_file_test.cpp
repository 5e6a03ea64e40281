#include "core/error.h"
#include "core/text/list_file.h"
#include "support/qt_printers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pellucor;

TEST(ListFile, WritesBomAndCrLfAfterEveryLine) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.txt"));
    WriteListFile(path, {QStringLiteral("http://a.test/ä"), QStringLiteral("http://b.test/")});
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(),
              QByteArray("\xEF\xBB\xBFhttp://a.test/\xC3\xA4\r\nhttp://b.test/\r\n"));

    WriteListFile(path, {});
    file.close();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("\xEF\xBB\xBF"));
}

TEST(ListFile, ReadsExportedAndPlainLists) {
    EXPECT_EQ(ParseListText(QByteArray(
                  "\xEF\xBB\xBFhttp://a.test/\r\n\r\n  http://b.test/ \nhttp://c.test/")),
              QStringList({"http://a.test/", "http://b.test/", "http://c.test/"}));
    EXPECT_TRUE(ParseListText(QByteArray("\r\n \n")).isEmpty());
}

TEST(ListFile, ReportsAFileThatCannotBeWritten) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("missing/folder/list.txt"));
    try {
        WriteListFile(path, {QStringLiteral("x")});
        ADD_FAILURE() << "no error";
    } catch (const Error &error) {
        EXPECT_TRUE(error.message().contains(path)) << error.message().toStdString();
    }
}

TEST(ListFile, ReplacesTheFileThroughALinkKeepingItsPermissions) {
    QTemporaryDir dir;
    const QString real = dir.filePath(QStringLiteral("real.txt"));
    const QString link = dir.filePath(QStringLiteral("link.txt"));
    {
        QFile file(real);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("old");
    }
    ASSERT_TRUE(
        QFile::setPermissions(real, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    ASSERT_TRUE(QFile::link(QStringLiteral("real.txt"), link));

    WriteListFile(link, {QStringLiteral("http://a.test/")});

    EXPECT_TRUE(QFileInfo(link).isSymLink());
    QFile file(real);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("\xEF\xBB\xBFhttp://a.test/\r\n"));
    const QFile::Permissions owners = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                      QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                      QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    EXPECT_EQ(QFile::permissions(real) & owners,
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({"link.txt", "real.txt"})); // no temporary file left
}
