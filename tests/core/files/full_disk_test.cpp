#include "support/qt_printers.h"
#include "support/test_files.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using pellucor::test::CanMountPrivately;
using pellucor::test::Entries;

// An exported list and the settings file written on a real full disk: a tiny tmpfs mounted in
// a mount namespace of the writing process alone, so nothing leaks into the machine's mounts.
TEST(FullDisk, AFailedListOrSettingsWriteKeepsTheOldFileAndLeavesNothingElse) {
    if (!CanMountPrivately())
        GTEST_SKIP() << "cannot mount a file system in a private mount namespace here";
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("target"));
    ASSERT_TRUE(QDir().mkpath(target));
    const QString list = target + QStringLiteral("/list.txt"),
                  ini = target + QStringLiteral("/settings.ini");
    const QByteArray oldList = "http://old.test/\r\n"; // plain ASCII: it passes through sh
    const QByteArray oldIni = "[Settings]\nDownloadFolder=/old\n";
    const QString noSpace = qt_error_string(ENOSPC);
    struct Case {
        const char *kind;         // what write_probe writes
        const char *mountOptions; // size: a full disk; nr_inodes: no room for one more file
        QByteArray previous;      // the file before the write; empty: none
        int bytes;                // how much the write holds
        int exitCode;
        QString error;
        QByteArray content; // the file afterwards, when not the previous one
    };
    const Case cases[] = {
        {"list", "size=64k", oldList, 200000, 1,
         QStringLiteral("Cannot write file \"%1\". %2").arg(list, noSpace)},
        {"list",
         "size=64k",
         {},
         200000,
         1,
         QStringLiteral("Cannot write file \"%1\". %2").arg(list, noSpace)},
        {"list", "nr_inodes=2", oldList, 10, 1,
         QStringLiteral("Cannot create file \"%1\". %2").arg(list, noSpace)},
        // The same writes with room succeed, so the failures above are the disk's.
        {"list", "size=64k", oldList, 10, 0, QString(),
         "\xEF\xBB\xBFhttp://site.test/00000000.pdf\r\n"},
        {"ini", "size=64k", oldIni, 200000, 1, QStringLiteral("Unable to write to %1").arg(ini)},
        {"ini", "size=64k", {}, 200000, 1, QStringLiteral("Unable to write to %1").arg(ini)},
        {"ini", "nr_inodes=2", oldIni, 10, 1, QStringLiteral("Unable to write to %1").arg(ini)},
        {"ini", "size=64k", oldIni, 10, 0, QString(),
         "[Settings]\nDownloadFolder=/old\nStartURLs=uuuuuuuuuu\n"},
    };
    for (const Case &c : cases) {
        const QString kind = QString::fromLatin1(c.kind);
        const QString path = kind == QStringLiteral("list") ? list : ini;
        const std::string label =
            (kind + QStringLiteral(" ") + QString::fromLatin1(c.mountOptions) +
             QStringLiteral(" ") + QString::number(c.previous.size()) + QStringLiteral(" ") +
             QString::number(c.bytes))
                .toStdString();
        QProcess process;
        process.start(
            QStringLiteral("unshare"),
            {QStringLiteral("-m"), QStringLiteral("sh"), QStringLiteral("-c"),
             QStringLiteral("mount -t tmpfs -o \"$1\" tmpfs \"$2\" || exit 99; "
                            "if [ -n \"$6\" ]; then printf '%s' \"$6\" > \"$4\" || exit 98; fi; "
                            "\"$3\" \"$5\" \"$4\" \"$7\"; code=$?; echo left:; ls -A \"$2\"; "
                            "echo content:; cat \"$4\" 2>/dev/null; exit $code"),
             QStringLiteral("sh"), QString::fromLatin1(c.mountOptions), target,
             QStringLiteral(PELLUCOR_WRITE_PROBE_PATH), path, kind, QString::fromUtf8(c.previous),
             QString::number(c.bytes)});
        ASSERT_TRUE(process.waitForFinished(60000)) << label;
        const QByteArray out = process.readAllStandardOutput();
        const QByteArray err = process.readAllStandardError();

        EXPECT_EQ(process.exitCode(), c.exitCode) << label << ": " << err.toStdString();
        const bool kept = c.exitCode != 0;
        const QByteArray left = kept && c.previous.isEmpty()
                                    ? QByteArray()
                                    : path.section(QLatin1Char('/'), -1).toUtf8() + "\n";
        EXPECT_EQ(out, "left:\n" + left + "content:\n" + (kept ? c.previous : c.content)) << label;
        EXPECT_EQ(err, c.error.isEmpty() ? QByteArray() : c.error.toUtf8() + "\n") << label;
    }
    EXPECT_TRUE(Entries(target).isEmpty()); // the mounts never reached this namespace
}
