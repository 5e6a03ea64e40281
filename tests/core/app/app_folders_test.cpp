#include "core/app/app_folders.h"
#include "support/qt_printers.h"
#include "support/test_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace pellucor;

using pellucor::test::Entries;
using pellucor::test::ReadFile;
using pellucor::test::WriteFile;

namespace {} // namespace

TEST(IsFolderWritable, ProbesWithANewChkTmpAndLeavesNothingBehind) {
    QTemporaryDir dir;
    const QString path = dir.path();
    EXPECT_TRUE(IsFolderWritable(path));
    EXPECT_TRUE(IsFolderWritable(path + QLatin1Char('/')));
    EXPECT_EQ(Entries(path), QStringList());

    EXPECT_FALSE(IsFolderWritable(dir.filePath(QStringLiteral("missing"))));
    WriteFile(dir.filePath(QStringLiteral("plain")), "x");
    EXPECT_FALSE(IsFolderWritable(dir.filePath(QStringLiteral("plain"))));
}

TEST(IsFolderWritable, AnExistingChkTmpFailsTheProbeAndIsKept) {
    QTemporaryDir dir;
    WriteFile(dir.filePath(QStringLiteral("chk.tmp")), "someone else's");
    EXPECT_FALSE(IsFolderWritable(dir.path()));
    EXPECT_EQ(ReadFile(dir.filePath(QStringLiteral("chk.tmp"))), QByteArray("someone else's"));
}

TEST(ChooseAppDataFolder, WritableProgramFolderHoldsTheSettings) {
    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("program"));
    const QString config = dir.filePath(QStringLiteral("config"));
    ASSERT_TRUE(QDir().mkpath(program));
    EXPECT_EQ(
        ChooseAppDataFolder(program, config, QStringLiteral("KESTRIX"), QStringLiteral("Pellucor")),
        program + QLatin1Char('/'));
    EXPECT_FALSE(QFileInfo::exists(config));
    EXPECT_EQ(Entries(program), QStringList());
}

TEST(ChooseAppDataFolder, OtherwiseThePerUserFolderIsCreatedAndUsed) {
    struct Case {
        const char *name;
        std::function<void(const QString &program)> prepare;
        const char *configBase; // below the temporary folder
    };
    std::vector<Case> cases = {
        {"chk.tmp already in the program folder",
         [](const QString &program) {
             QDir().mkpath(program);
             WriteFile(program + QStringLiteral("/chk.tmp"), "");
         },
         "config"},
        {"program folder missing", [](const QString &) {}, "config"},
        {"configuration base missing as well", [](const QString &) {}, "home/.config"},
    };
    // Permissions do not stop the superuser, so a read-only folder only tells something to
    // others.
    if (::geteuid() != 0) {
        cases.push_back({"read-only program folder",
                         [](const QString &program) {
                             QDir().mkpath(program);
                             QFile::setPermissions(program, QFile::ReadOwner | QFile::ExeOwner);
                         },
                         "config"});
    }
    for (const Case &c : cases) {
        QTemporaryDir dir;
        const QString program = dir.filePath(QStringLiteral("program"));
        const QString config = dir.filePath(QString::fromLatin1(c.configBase));
        if (std::string_view(c.configBase) == "config")
            QDir().mkpath(config);
        c.prepare(program);
        const QString folder = ChooseAppDataFolder(program, config, QStringLiteral("KESTRIX"),
                                                   QStringLiteral("Pellucor"));
        EXPECT_EQ(folder, config + QStringLiteral("/KESTRIX/Pellucor/")) << c.name;
        EXPECT_TRUE(QFileInfo(folder).isDir()) << c.name;
        QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
}

TEST(DefaultDownloadFolder, TakesTheFirstFreeNameAndCreatesNothing) {
    const struct {
        QStringList folders;
        QStringList files;
        const char *expected;
    } cases[] = {
        {{}, {}, "WebsiteDownloads"},
        {{"WebsiteDownloads"}, {}, "WebsiteDownloads2"},
        {{"WebsiteDownloads", "WebsiteDownloads2"}, {}, "WebsiteDownloads3"},
        {{"WebsiteDownloads", "WebsiteDownloads3"}, {}, "WebsiteDownloads2"},
        {{"WebsiteDownloads2"}, {}, "WebsiteDownloads"},
        // A plain file takes the name too: no folder could be made there.
        {{}, {"WebsiteDownloads"}, "WebsiteDownloads2"},
    };
    for (const auto &c : cases) {
        QTemporaryDir dir;
        const QString desktop = dir.filePath(QStringLiteral("Desktop"));
        QDir().mkpath(desktop);
        for (const QString &folder : c.folders)
            QDir(desktop).mkdir(folder);
        for (const QString &file : c.files)
            WriteFile(desktop + QLatin1Char('/') + file, "");
        const QStringList before = Entries(desktop);
        EXPECT_EQ(DefaultDownloadFolder(desktop),
                  desktop + QLatin1Char('/') + QLatin1String(c.expected))
            << c.folders.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(Entries(desktop), before);
    }
}
