/*
 * Checks reading and writing of line lists on a real file system, each test in its own temporary
 * folder. A list is written with a UTF-8 mark and CR LF, and read back with more tolerance.
 * Ordinary files are replaced as a whole, through links and only on commit, while pipes and
 * devices are written where they are. The folder is listed after many of the steps, so that a
 * leftover temporary file or a replaced pipe shows.
 */
#include "core/error.h"
#include "core/text/list_file.h"
#include "support/qt_printers.h"
#include "support/test_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <chrono>
#include <fcntl.h>
#include <future>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace pellucor;
using pellucor::test::Entries;
using pellucor::test::PipeReader;
using pellucor::test::ReadFile;
using pellucor::test::TypeAt;
using pellucor::test::WriteFile;

TEST(ListFile, WritesBomAndCrLfAfterEveryLine) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.txt"));
    WriteListFile(path, {QStringLiteral("http://a.test/ä"), QStringLiteral("http://b.test/")});
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(),
              QByteArray("\xEF\xBB\xBFhttp://a.test/\xC3\xA4\r\nhttp://b.test/\r\n"));

    // An empty list still gives a file with the mark alone. The handle has been read to its end,
    // so the file is opened afresh to see the new content.
    WriteListFile(path, {});
    file.close();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("\xEF\xBB\xBF"));
}

TEST(ListFile, ReadsExportedAndPlainLists) {
    // The mark must not become part of the first address. Blank lines are dropped, blanks around
    // an address are trimmed, and the last line needs no break.
    EXPECT_EQ(ParseListText(QByteArray(
                  "\xEF\xBB\xBFhttp://a.test/\r\n\r\n  http://b.test/ \nhttp://c.test/")),
              QStringList({QStringLiteral("http://a.test/"), QStringLiteral("http://b.test/"),
                           QStringLiteral("http://c.test/")}));
    EXPECT_TRUE(ParseListText(QByteArray("\r\n \n")).isEmpty());
}

TEST(ListFile, ReportsAFileThatCannotBeWritten) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("missing/folder/list.txt"));
    try {
        WriteListFile(path, {QStringLiteral("x")});
        // Reached only if nothing was thrown; without it the test would pass silently when the
        // error is swallowed.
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
    // These are the permissions 0640, which have to be carried over to the new content rather than
    // left to the defaults for a new file.
    ASSERT_TRUE(
        QFile::setPermissions(real, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    // The target is a relative name, so it has to be resolved against the folder of the link, not
    // the working directory.
    ASSERT_TRUE(QFile::link(QStringLiteral("real.txt"), link));

    WriteListFile(link, {QStringLiteral("http://a.test/")});

    EXPECT_TRUE(QFileInfo(link).isSymLink());
    QFile file(real);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("\xEF\xBB\xBFhttp://a.test/\r\n"));
    // Qt also reports the rights of the current user as separate flags. The mask removes them, as
    // they would break the comparison with owner, group and others.
    const QFile::Permissions owners = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                      QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                      QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    EXPECT_EQ(QFile::permissions(real) & owners,
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({QStringLiteral("link.txt"),
                           QStringLiteral("real.txt")})); // no temporary file left
}

TEST(ListFile, PipesAndDevicesAreWrittenInPlaceAndFoldersRefused) {
    QTemporaryDir dir;
    const QString pipe = dir.filePath(QStringLiteral("list.fifo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    // The reader has to come before the write: opening a FIFO for writing waits until somebody has
    // it open for reading.
    PipeReader reader(pipe);
    WriteListFile(pipe, {QStringLiteral("http://a.test/")});
    EXPECT_EQ(reader.finish(), QByteArray("\xEF\xBB\xBFhttp://a.test/\r\n"));
    EXPECT_EQ(TypeAt(pipe), unsigned(S_IFIFO));
    EXPECT_EQ(Entries(dir.path()), QStringList{QStringLiteral("list.fifo")});

    struct Case {
        QString path;
        QString error; // empty: written
    };
    // /dev/full can be opened and fails only when data reaches it, so this row shows that errors
    // of the writing itself are reported, not just those of opening.
    const Case cases[] = {
        {QStringLiteral("/dev/null"), QString()},
        {QStringLiteral("/dev/full"),
         QStringLiteral("Cannot write file \"/dev/full\". No space left on device")},
        {dir.path(), QStringLiteral("Cannot write file \"%1\". Is a directory").arg(dir.path())},
    };
    for (const Case &c : cases) {
        QString error;
        try {
            WriteListFile(c.path, {QStringLiteral("http://a.test/")});
        } catch (const Error &e) {
            error = e.message();
        }
        EXPECT_EQ(error, c.error) << c.path.toStdString();
    }
    // Writing a new file and renaming it over the path would leave a regular file here instead of
    // the character device.
    EXPECT_EQ(TypeAt(QStringLiteral("/dev/null")), unsigned(S_IFCHR));
    EXPECT_EQ(TypeAt(QStringLiteral("/dev/full")), unsigned(S_IFCHR));
    EXPECT_EQ(Entries(dir.path()), QStringList{QStringLiteral("list.fifo")});
}

TEST(ListFile, AStreamedListReplacesTheOldFileOnlyWhenCommitted) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("why.tsv"));
    WriteFile(path, "old\n");
    {
        // The inner scope makes the destructor run without a commit before the folder is looked
        // at.
        ListFileWriter writer(path);
        writer.write("a\n");
        writer.write("b\n");
        EXPECT_EQ(ReadFile(path), QByteArray("old\n"));
        // Given up (a run that failed): the old file stays, the new one goes.
    }
    EXPECT_EQ(ReadFile(path), QByteArray("old\n"));
    EXPECT_EQ(Entries(dir.path()), QStringList{QStringLiteral("why.tsv")});

    ListFileWriter writer(path);
    writer.write("a\n");
    writer.write("b\n");
    writer.commit();
    EXPECT_EQ(ReadFile(path), QByteArray("a\nb\n"));
    // The writer is still alive here, so commit() itself has to leave no temporary file behind,
    // not the destructor.
    EXPECT_EQ(Entries(dir.path()), QStringList{QStringLiteral("why.tsv")});
}

TEST(ListFile, TheCheckBeforehandTouchesNothing) {
    QTemporaryDir dir;
    const QString pipe = dir.filePath(QStringLiteral("list.fifo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    // Opening a pipe nobody reads would wait, and one somebody reads would end its input.
    auto check = std::async(std::launch::async, [&] { CheckListFileWritable(pipe); });
    if (check.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        // Opening the reading end releases a thread that waits in open(); otherwise get() below
        // would hang. O_NONBLOCK keeps this open from waiting in turn.
        ADD_FAILURE() << "the check opened the pipe";
        ::close(::open(QFile::encodeName(pipe).constData(), O_RDONLY | O_NONBLOCK));
    }
    // Also rethrows an error from the check, so a pipe that is refused fails the test.
    check.get();

    // A name that does not exist yet passes as long as its folder does, and the listing below
    // shows that the file was not created.
    CheckListFileWritable(dir.filePath(QStringLiteral("new.txt")));
    CheckListFileWritable(QStringLiteral("/dev/null"));
    EXPECT_EQ(Entries(dir.path()), QStringList{QStringLiteral("list.fifo")});
    for (const QString &bad : {dir.path(), dir.filePath(QStringLiteral("missing/new.txt"))}) {
        EXPECT_THROW(CheckListFileWritable(bad), Error) << bad.toStdString();
    }
}
