/*
 * Tests how the program learns its company, product and version from data embedded in its own
 * executable, and how the folders follow from that. InitAppIdentity and InitAppFolders store
 * process-wide state that the App... functions and the parameterless DefaultDownloadFolder then
 * return, so each test that reads it runs the initialisation first.
 */
#include "core/app/app_identity.h"
#include "core/error.h"
#include "support/qt_printers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pellucor;

TEST(AppIdentity, ComesFromTheProgramFilesOwnVersionData) {
    // The test executable itself is the input, so it has to be built with version data that
    // matches the strings below.
    InitAppIdentity(QCoreApplication::applicationFilePath());
    EXPECT_EQ(AppCompanyName(), QStringLiteral("KESTRIX"));
    EXPECT_EQ(AppProductName(), QStringLiteral("Pellucor"));
    EXPECT_EQ(AppCaption(), QStringLiteral("KESTRIX - Pellucor"));
    EXPECT_EQ(AppVersion(), QStringLiteral(PELLUCOR_TEST_APP_VERSION));
}

TEST(AppIdentity, ProgramFileWithoutVersionDataStopsStartUp) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("program"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\n");
    file.close();
    // A readable file without version data must raise Error, not leave the names empty.
    EXPECT_THROW(InitAppIdentity(path), Error);
}

TEST(AppIdentity, VersionIsMajorDotMinorOr65535WhenUnknown) {
    const struct {
        std::optional<FixedFileVersion> version;
        const char *expected;
    } cases[] = {
        {FixedFileVersion{1, 5, 0, 0}, "1.5"},
        {FixedFileVersion{12, 345, 6, 7}, "12.345"},
        {FixedFileVersion{65535, 0, 9, 9}, "65535.0"},
        {std::nullopt, "65535.65535"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FormatAppVersion(c.version), QLatin1String(c.expected));
}

TEST(AppIdentity, FoldersComeFromTheProgramFileAndTheGivenUserFolders) {
    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("program"));
    const QString config = dir.filePath(QStringLiteral("config"));
    const QString desktop = dir.filePath(QStringLiteral("Desktop"));
    QDir().mkpath(program);
    // The names must be set before the folders, because the per-user path checked last contains
    // both of them.
    InitAppIdentity(QCoreApplication::applicationFilePath());

    InitAppFolders(program + QStringLiteral("/pellucor"), {config, desktop});
    EXPECT_EQ(AppDataFolder(), program + QLatin1Char('/'));
    EXPECT_EQ(DefaultDownloadFolder(), desktop + QStringLiteral("/WebsiteDownloads"));

    // Blocks the write probe, so the second InitAppFolders call must replace the first result with
    // the per-user folder.
    QFile(program + QStringLiteral("/chk.tmp")).open(QIODevice::WriteOnly);
    InitAppFolders(program + QStringLiteral("/pellucor"), {config, desktop});
    EXPECT_EQ(AppDataFolder(), config + QStringLiteral("/KESTRIX/Pellucor/"));
}
