#include "core/error.h"
#include "core/text/list_file.h"
#include "support/qt_printers.h"

#include <QFile>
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
