/*
 * Checks where the program keeps its settings and which folder it proposes for downloads, using
 * real folders built in temporary directories. IsFolderWritable is the probe; ChooseAppDataFolder
 * either takes the program's own folder or falls back to company/product below the configuration
 * base, in some cases with a notice saying why. DefaultDownloadFolder picks a free name on the
 * desktop. The table-driven tests build a new directory tree for each case, and two of them
 * compare listings from before and after the call, so a stray file fails them as well.
 */
#include "core/app/app_folders.h"
#include "support/qt_printers.h"
#include "support/test_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace pellucor;

using pellucor::test::Entries;
using pellucor::test::ReadFile;
using pellucor::test::WriteFile;

TEST(IsFolderWritable, ProbesWithANewChkTmpAndLeavesNothingBehind) {
    QTemporaryDir dir;
    const QString path = dir.path();
    EXPECT_TRUE(IsFolderWritable(path));
    // A trailing slash must not change the answer, as callers may pass a folder in either form.
    EXPECT_TRUE(IsFolderWritable(path + QLatin1Char('/')));
    // The probe has to create a file to learn the answer, so an empty listing after two successful
    // calls shows that it removed it again.
    EXPECT_EQ(Entries(path), QStringList());

    // A folder that does not exist gives false and is not an error; the same goes for a path that
    // names a plain file.
    EXPECT_FALSE(IsFolderWritable(dir.filePath(QStringLiteral("missing"))));
    WriteFile(dir.filePath(QStringLiteral("plain")), "x");
    EXPECT_FALSE(IsFolderWritable(dir.filePath(QStringLiteral("plain"))));
}

// The probe must create chk.tmp as a new file. If it opened an existing one, it would truncate the
// contents checked below, and its cleanup would delete a file that belongs to someone else. The
// price is that a leftover chk.tmp makes a writable folder count as not writable.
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
    // Mode 0755 has no write bit for group or others. With a umask such as 002 the new folder
    // would be group-writable, and the choice would fall back to the per-user folder as in the
    // next test.
    ASSERT_EQ(::chmod(QFile::encodeName(program).constData(), 0755), 0); // whatever the umask
    const AppDataFolderChoice choice =
        ChooseAppDataFolder(program, config, QStringLiteral("KESTRIX"), QStringLiteral("Pellucor"));
    EXPECT_EQ(choice.folder, program + QLatin1Char('/'));
    EXPECT_EQ(choice.notice, QString());
    // The per-user path is created on fallback alone; choosing the program folder must not leave
    // an empty configuration tree behind.
    EXPECT_FALSE(QFileInfo::exists(config));
    // Neither chk.tmp nor an empty settings.ini remains: choosing the folder does not create the
    // settings file.
    EXPECT_EQ(Entries(program), QStringList());

    // An existing settings.ini, a regular file, is used and left as it is.
    WriteFile(program + QStringLiteral("/settings.ini"), "[Settings]\r\nRecursive=0\r\n");
    EXPECT_EQ(
        ChooseAppDataFolder(program, config, QStringLiteral("KESTRIX"), QStringLiteral("Pellucor"))
            .folder,
        program + QLatin1Char('/'));
    EXPECT_EQ(ReadFile(program + QStringLiteral("/settings.ini")),
              QByteArray("[Settings]\r\nRecursive=0\r\n"));
    EXPECT_FALSE(QFileInfo::exists(config));
}

// Whoever else can write to the program's folder could plant settings.ini there as a link and
// have this user's settings written into any file this user can write.
TEST(ChooseAppDataFolder, AProgramFolderOthersCouldTamperWithIsPassedOverAndSaidSo) {
    // prepare changes the program folder, or plants something in it, before the choice is made;
    // elsewhere is a second folder that a link can point into. notice is the exact text expected
    // back, so rewording a message means changing it here too.
    struct Case {
        const char *name;
        std::function<void(const QString &program, const QString &elsewhere)> prepare;
        const char *notice;
    };
    std::vector<Case> cases = {
        {"settings.ini a link to another file",
         [](const QString &program, const QString &elsewhere) {
             WriteFile(elsewhere + QStringLiteral("/passwd"), "root:x:0:0::/root:/bin/sh\n");
             QFile::link(elsewhere + QStringLiteral("/passwd"),
                         program + QStringLiteral("/settings.ini"));
         },
         "Settings kept per user: settings.ini is a link"},
        {"settings.ini a link to nothing yet",
         [](const QString &program, const QString &elsewhere) {
             // The target does not exist, so a check that follows links would report that there is
             // no settings.ini at all. The link itself has to be examined, or the first write
             // would create elsewhere/later.
             QFile::link(elsewhere + QStringLiteral("/later"),
                         program + QStringLiteral("/settings.ini"));
         },
         "Settings kept per user: settings.ini is a link"},
        {"settings.ini a named pipe",
         [](const QString &program, const QString &) {
             ::mkfifo(QFile::encodeName(program + QStringLiteral("/settings.ini")).constData(),
                      0600);
         },
         "Settings kept per user: settings.ini is not a regular file"},
        {"settings.ini a folder",
         [](const QString &program, const QString &) {
             QDir().mkpath(program + QStringLiteral("/settings.ini"));
         },
         "Settings kept per user: settings.ini is not a regular file"},
        {"folder writable by everyone",
         [](const QString &program, const QString &) {
             ::chmod(QFile::encodeName(program).constData(), 0777);
         },
         "Settings kept per user: program folder writable by others"},
        {"folder writable by everyone, sticky like /tmp",
         [](const QString &program, const QString &) {
             ::chmod(QFile::encodeName(program).constData(), 01777);
         },
         "Settings kept per user: program folder writable by others"},
        {"folder writable by its group",
         [](const QString &program, const QString &) {
             ::chmod(QFile::encodeName(program).constData(), 0770);
         },
         "Settings kept per user: program folder writable by others"},
    };
    // Only the superuser can give a folder to someone else; permissions do not keep it out.
    if (::geteuid() == 0) {
        // The mode stays 0750 from the common setup, so ownership is the one thing that can rule
        // this folder out. It has to be refused even though the superuser could write to it.
        cases.push_back({"folder of another user",
                         [](const QString &program, const QString &) {
                             ::chown(QFile::encodeName(program).constData(), 65534, 65534);
                         },
                         "Settings kept per user: program folder not yours"});
    }
    // Every case must end the same way: per-user folder chosen and created, the matching notice
    // given, and nothing added to or removed from the two other folders.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString program = dir.filePath(QStringLiteral("program"));
        const QString elsewhere = dir.filePath(QStringLiteral("elsewhere"));
        const QString config = dir.filePath(QStringLiteral("config"));
        ASSERT_TRUE(QDir().mkpath(program));
        // Starts from a folder that would be accepted, with no write bit for group or others, so
        // each case is refused for the reason it sets up itself. The cases about permissions then
        // override this mode.
        ASSERT_EQ(::chmod(QFile::encodeName(program).constData(), 0750), 0);
        ASSERT_TRUE(QDir().mkpath(elsewhere));
        c.prepare(program, elsewhere);
        // Both listings are taken after prepare, so whatever the case planted counts as already
        // there and later differences come from ChooseAppDataFolder.
        const QStringList before = Entries(program);
        const QStringList elsewhereBefore = Entries(elsewhere);

        const AppDataFolderChoice choice = ChooseAppDataFolder(
            program, config, QStringLiteral("KESTRIX"), QStringLiteral("Pellucor"));
        EXPECT_EQ(choice.folder, config + QStringLiteral("/KESTRIX/Pellucor/"));
        // config was not created beforehand, so this shows that the whole chain down to the
        // product folder was made by the call.
        EXPECT_TRUE(QFileInfo(choice.folder).isDir());
        EXPECT_EQ(choice.notice, QString::fromUtf8(c.notice));
        EXPECT_EQ(Entries(program), before);
        // For the link to nothing, elsewhere is empty before the call; a file created through the
        // link would show up here as "later".
        EXPECT_EQ(Entries(elsewhere), elsewhereBefore);
    }
}

// Covers the quiet fallbacks: the program folder cannot be used, but nobody has tampered with it,
// so the per-user folder is taken and the notice stays empty.
TEST(ChooseAppDataFolder, OtherwiseThePerUserFolderIsCreatedAndUsed) {
    struct Case {
        const char *name;
        std::function<void(const QString &program)> prepare;
        const char *configBase; // below the temporary folder
    };
    // The second and third cases both leave the program folder missing and differ in configBase
    // alone.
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
                             // Read and enter without write, which makes the probe's attempt to
                             // create chk.tmp fail.
                             QFile::setPermissions(program, QFile::ReadOwner | QFile::ExeOwner);
                         },
                         "config"});
    }
    for (const Case &c : cases) {
        QTemporaryDir dir;
        const QString program = dir.filePath(QStringLiteral("program"));
        const QString config = dir.filePath(QString::fromLatin1(c.configBase));
        // The base named "config" is made in advance, while "home/.config" stays absent, so in
        // that case the choice must create the missing parents as well as the two folders below
        // them.
        if (std::string_view(c.configBase) == "config")
            QDir().mkpath(config);
        c.prepare(program);
        const AppDataFolderChoice choice = ChooseAppDataFolder(
            program, config, QStringLiteral("KESTRIX"), QStringLiteral("Pellucor"));
        EXPECT_EQ(choice.folder, config + QStringLiteral("/KESTRIX/Pellucor/")) << c.name;
        EXPECT_TRUE(QFileInfo(choice.folder).isDir()) << c.name;
        // A folder this user cannot write is the usual installed case: nothing to say.
        EXPECT_EQ(choice.notice, QString()) << c.name;
        // Gives the owner write access back before the temporary directory is removed at the end
        // of the pass. Where the program folder is missing the call fails, and that result is
        // ignored.
        QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
}

// Candidates are tried in order: the bare name, then the name with 2, 3 and so on; there is no
// "1". The first gap wins, so with WebsiteDownloads and WebsiteDownloads3 taken the answer is
// WebsiteDownloads2, not WebsiteDownloads4.
TEST(DefaultDownloadFolder, TakesTheFirstFreeNameAndCreatesNothing) {
    const struct {
        QStringList folders;
        QStringList files;
        const char *expected;
    } cases[] = {
        {{}, {}, "WebsiteDownloads"},
        {{QStringLiteral("WebsiteDownloads")}, {}, "WebsiteDownloads2"},
        {{QStringLiteral("WebsiteDownloads"), QStringLiteral("WebsiteDownloads2")},
         {},
         "WebsiteDownloads3"},
        {{QStringLiteral("WebsiteDownloads"), QStringLiteral("WebsiteDownloads3")},
         {},
         "WebsiteDownloads2"},
        {{QStringLiteral("WebsiteDownloads2")}, {}, "WebsiteDownloads"},
        // A plain file takes the name too: no folder could be made there.
        {{}, {QStringLiteral("WebsiteDownloads")}, "WebsiteDownloads2"},
    };
    for (const auto &c : cases) {
        QTemporaryDir dir;
        const QString desktop = dir.filePath(QStringLiteral("Desktop"));
        QDir().mkpath(desktop);
        for (const QString &folder : c.folders)
            QDir(desktop).mkdir(folder);
        for (const QString &file : c.files)
            WriteFile(desktop + QLatin1Char('/') + file, "");
        // The function returns a path and leaves making the folder to its caller; the listing must
        // be the same after the call.
        const QStringList before = Entries(desktop);
        EXPECT_EQ(DefaultDownloadFolder(desktop),
                  desktop + QLatin1Char('/') + QLatin1String(c.expected))
            << c.folders.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(Entries(desktop), before);
    }
}
