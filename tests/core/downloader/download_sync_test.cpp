// A test program of its own: it puts its own fsync in front of the C library's, to see when the
// download syncs what, and to make a sync fail as a failing disk would.

#include "core/downloader/downloader.h"
#include "recording_download_host.h"
#include "support/qt_printers.h"
#include "support/test_files.h"
#include "support/test_server.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

using namespace pellucor;
using pellucor::test::Entries;
using pellucor::test::ReadFile;
using pellucor::test::RecordingDownloadHost;
using pellucor::test::TestServer;

namespace {

struct SyncCall {
    QString path;        // what the descriptor named at the time
    bool folder = false; // a folder rather than a file
    bool targetExisted = false;
};

std::mutex g_mutex;
QString g_watched; // only syncs below this folder are recorded
QString g_target;  // the name the file is meant to get
QList<SyncCall> g_calls;
int g_failFileSyncs = 0; // so many file syncs fail with EIO

} // namespace

extern "C" int fsync(int fd) {
    using Fsync = int (*)(int);
    static const auto real = reinterpret_cast<Fsync>(dlsym(RTLD_NEXT, "fsync"));
    char link[PATH_MAX] = {};
    const ssize_t size = readlink(QByteArray("/proc/self/fd/" + QByteArray::number(fd)).constData(),
                                  link, sizeof link - 1);
    struct stat info {};
    if (size > 0 && fstat(fd, &info) == 0) {
        const QString path = QFile::decodeName(QByteArray(link, int(size)));
        std::lock_guard lock(g_mutex);
        if (!g_watched.isEmpty() && path.startsWith(g_watched)) {
            const bool folder = S_ISDIR(info.st_mode);
            g_calls.append({path, folder, QFileInfo::exists(g_target)});
            if (!folder && g_failFileSyncs > 0) {
                --g_failFileSyncs;
                errno = EIO;
                return -1;
            }
        }
    }
    return real(fd);
}

namespace {

struct SyncedDownload : ::testing::Test {
    TestServer server;
    QTemporaryDir dir;
    SharedRunState state;
    RecordingDownloadHost host;
    QString out;

    void SetUp() override {
        out = QDir(dir.path()).canonicalPath() + QStringLiteral("/out");
        ASSERT_TRUE(QDir().mkpath(out));
        state.crawlOptions.FileExtensions = QStringLiteral("pdf");
        state.crawlOptions.ConnectionTimeout = 2000;
        state.crawlOptions.ResponseTimeout = 2000;
        host.location = out;
        host.minimum = 0;
        std::lock_guard lock(g_mutex);
        g_watched = out;
        g_target = out + QStringLiteral("/a.pdf");
        g_calls.clear();
        g_failFileSyncs = 0;
    }
    void TearDown() override {
        std::lock_guard lock(g_mutex);
        g_watched.clear();
    }
    void run(bool syncFiles = true) {
        TDownloader downloader(state, host);
        downloader.setSyncFiles(syncFiles);
        downloader.start();
        downloader.wait();
        EXPECT_EQ(downloader.failureMessage(), QString());
    }
};

} // namespace

TEST_F(SyncedDownload, TheFileIsOnDiskBeforeItHasItsNameAndTheNameAfter) {
    server.bytes(QStringLiteral("/a.pdf"), QByteArray(5000, 'a'),
                 QStringLiteral("application/octet-stream"));
    state.fileList.append(server.url(QStringLiteral("/a.pdf")), true);
    run();

    EXPECT_EQ(ReadFile(out + QStringLiteral("/a.pdf")), QByteArray(5000, 'a'));
    std::lock_guard lock(g_mutex);
    ASSERT_EQ(g_calls.size(), 2);
    EXPECT_FALSE(g_calls[0].folder);
    EXPECT_EQ(QFileInfo(g_calls[0].path).path(), out + QStringLiteral("/.pellucor-partial"))
        << g_calls[0].path.toStdString();
    EXPECT_FALSE(g_calls[0].targetExisted);
    EXPECT_TRUE(g_calls[1].folder);
    EXPECT_EQ(g_calls[1].path, out);
    EXPECT_TRUE(g_calls[1].targetExisted);
}

// By default a file gets its name as soon as it is written, as with other downloaders: waiting
// for the disk would cap every download at the disk's speed.
TEST_F(SyncedDownload, WithoutSyncNothingWaitsForTheDisk) {
    server.bytes(QStringLiteral("/a.pdf"), QByteArray(5000, 'a'),
                 QStringLiteral("application/octet-stream"));
    state.fileList.append(server.url(QStringLiteral("/a.pdf")), true);
    run(false);

    EXPECT_EQ(ReadFile(out + QStringLiteral("/a.pdf")), QByteArray(5000, 'a'));
    std::lock_guard lock(g_mutex);
    EXPECT_TRUE(g_calls.isEmpty())
        << g_calls.size() << " syncs, the first of " << g_calls.value(0).path.toStdString();
}

TEST_F(SyncedDownload, AFailedSyncIsAFailedFileAndLeavesNothing) {
    server.bytes(QStringLiteral("/a.pdf"), QByteArray(5000, 'a'),
                 QStringLiteral("application/octet-stream"));
    server.bytes(QStringLiteral("/b.pdf"), QByteArray(5000, 'b'),
                 QStringLiteral("application/octet-stream"));
    state.fileList.append(server.url(QStringLiteral("/a.pdf")), true);
    state.fileList.append(server.url(QStringLiteral("/b.pdf")), true);
    {
        std::lock_guard lock(g_mutex);
        g_failFileSyncs = 1;
    }
    run();

    EXPECT_EQ(Entries(out), QStringList{QStringLiteral("b.pdf")});
    EXPECT_EQ(
        host.errors,
        QStringList{
            QStringLiteral("Cannot write file \"%1/a.pdf\". %2").arg(out, qt_error_string(EIO))});
}
