/*
 * Runs TDownloader from start to finish against test HTTP servers and checks what lands on disk,
 * what was requested and what the host was told. The Download fixture ties together the shared
 * state, a recording host and a temporary folder: a test fills the list with add(), adjusts
 * settings or callbacks, calls run(), and then reads the counters and the folder. run() returns
 * after the downloader has finished, so the checks that follow need no waiting. Callbacks on the
 * host let a test change something in the middle of a run. The PartialRecord test stands apart and
 * checks the text form of a record without any download.
 */
#include "core/downloader/download_folder.h"
#include "core/downloader/downloader.h"
#include "core/downloader/partial_folder.h"
#include "recording_download_host.h"
#include "support/qt_printers.h"
#include "support/test_files.h"
#include "support/test_server.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace pellucor;
using pellucor::test::ClosingServer;
using pellucor::test::RecordingDownloadHost;
using pellucor::test::TestServer;

using pellucor::test::Entries;
using pellucor::test::ReadFile;
using pellucor::test::WriteFile;

namespace {

// Equal arguments must give equal bytes: tests serve Body(2000) and later compare the saved file
// with a freshly made Body(2000) instead of keeping the first one.
QByteArray Body(int size, char seed = 'a') {
    return pellucor::test::PatternBytes(size, seed);
}

// Each instance has its own temporary folder, so a test that creates one per case starts every
// case with an empty list and no saved files. The counters stay zero until run() fills them in.
struct Download {
    SharedRunState state;
    RecordingDownloadHost host;
    QTemporaryDir dir;
    // With several files under way at once, the order in which the server sees requests is not
    // fixed. Tests that compare the order of requests set this to 1.
    int connections = 4; // files fetched at once
    qint64 requests = 0, failed = 0, saved = 0, tooSmall = 0;

    // The "out" folder is only named here, not created, so a run normally has to make it itself;
    // tests that need files in it beforehand create it first. The default folder also lies inside
    // the temporary folder, which keeps the fallback tests away from the real desktop.
    Download() {
        state.crawlOptions.FileExtensions = QStringLiteral("pdf");
        state.crawlOptions.ConnectionTimeout = 2000;
        state.crawlOptions.ResponseTimeout = 2000;
        state.crawlOptions.Agent = QStringLiteral("PellucorTest");
        host.location = dir.filePath(QStringLiteral("out"));
        host.defaultFolder = dir.filePath(QStringLiteral("Desktop/WebsiteDownloads"));
    }

    void add(const QString &url, bool checked = true) { state.fileList.append(url, checked); }

    // The counters are copied out because the downloader exists only within this call, and they
    // are read after wait() so that they are final. The expectations here hold for every run,
    // including stopped ones and those with failed files: no failure message, one islemTamam call
    // and no host call outside the steps.
    void run() {
        TDownloader downloader(state, host);
        downloader.setConnections(connections);
        downloader.start();
        downloader.wait();
        EXPECT_EQ(downloader.failureMessage(), QString());
        EXPECT_EQ(host.islemTamamCalls, 1);
        EXPECT_EQ(host.callsOutsideSteps, 0);
        requests = downloader.requestCount();
        failed = downloader.failedCount();
        saved = downloader.savedCount();
        tooSmall = downloader.tooSmallCount();
    }
    QString out(const QString &name) const { return dir.filePath(QStringLiteral("out/") + name); }
    QStringList outEntries() const { return Entries(dir.filePath(QStringLiteral("out"))); }
};

// Sets the time an entry (not what a link points at) was last changed, seconds from now.
void SetAge(const QString &path, int secondsFromNow) {
    // Access and modification time get the same value, and a negative number of seconds lies in
    // the past: -3600 is an hour ago. As the ASSERT sits in a helper, a failure leaves this
    // function but not the test that called it.
    timespec times[2];
    clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec += secondsFromNow;
    times[1] = times[0];
    ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW),
              0)
        << path.toStdString();
}

// Builds the expected activity text, in which k is the position counted from 1 and n the length of
// the list at that moment, for example "(2 / 3)" for the second of three entries.
QString Activity(const QString &url, int k, int n) {
    return QStringLiteral("Downloading %1... (%2 / %3)").arg(url).arg(k).arg(n);
}

} // namespace

TEST(Downloader, NamesFilesFromTheirUrlsAndNeverOverwrites) {
    TestServer server;
    struct Case {
        QString path; // as served
        QString url;  // as listed
        QString savedAs;
    };
    // The name comes from the last part of the listed address with its query, and characters such
    // as ? < > | " : * and the backslash each turn into an underscore. A path without an extension
    // gets .jpg, so "/dir/", whose last part is empty, is saved as ".jpg". An extension in the
    // path is repeated after a query: a.pdf?x=1 becomes a.pdf_x=1.pdf.
    const Case cases[] = {
        {QStringLiteral("/files/report.pdf"), server.url(QStringLiteral("/files/report.pdf")),
         QStringLiteral("report (2).pdf")},
        {QStringLiteral("/other/report.pdf"), server.url(QStringLiteral("/other/report.pdf")),
         QStringLiteral("report (3).pdf")},
        {QStringLiteral("/get"), server.url(QStringLiteral("/get?id=7")),
         QStringLiteral("get_id=7.jpg")},
        {QStringLiteral("/a.pdf"), server.url(QStringLiteral("/a.pdf?x=1")),
         QStringLiteral("a.pdf_x=1.pdf")},
        {QStringLiteral("/dir/"), server.url(QStringLiteral("/dir/")), QStringLiteral(".jpg")},
        {QStringLiteral("/q<a>|b\"c:d*e.pdf"), server.url(QStringLiteral("/q<a>|b\"c:d*e.pdf")),
         QStringLiteral("q_a__b_c_d_e.pdf")},
        {QStringLiteral("/back\\slash.pdf"), server.url(QStringLiteral("/back\\slash.pdf")),
         QStringLiteral("back_slash.pdf")},
        {QStringLiteral("/latest"), server.url(QStringLiteral("/latest")),
         QStringLiteral("latest.jpg")}, // named as listed, not as redirected
    };
    Download download;
    // The two files saved next take up report.pdf and report (1).pdf, so the first report
    // downloaded has to move on to (2) and the second to (3). Those numbers follow the order of
    // the list even though several files are fetched at once.
    QDir().mkpath(download.out(QString()));
    WriteFile(download.out(QStringLiteral("report.pdf")), "mine");
    WriteFile(download.out(QStringLiteral("report (1).pdf")), "mine too");
    char seed = 'a';
    QMap<QString, QByteArray> bodies;
    for (const Case &c : cases) {
        // Every row gets a different seed, so a body saved under another row's name is noticed
        // although all bodies have the same size.
        const QByteArray body = Body(1500, seed++);
        if (c.path == QLatin1String("/latest")) {
            server.redirect(c.path, QStringLiteral("/files/v2.bin"), 302);
            server.bytes(QStringLiteral("/files/v2.bin"), body,
                         QStringLiteral("application/octet-stream"));
        } else {
            server.bytes(c.path, body, QStringLiteral("application/octet-stream"));
        }
        bodies[c.savedAs] = body;
        download.add(c.url);
    }
    download.run();

    for (const Case &c : cases)
        EXPECT_EQ(ReadFile(download.out(c.savedAs)), bodies[c.savedAs]) << c.savedAs.toStdString();
    EXPECT_EQ(ReadFile(download.out(QStringLiteral("report.pdf"))), "mine");
    EXPECT_EQ(ReadFile(download.out(QStringLiteral("report (1).pdf"))), "mine too");
    // The two extra entries are the files put there before the run. Entries also lists names that
    // begin with a dot, so a partial folder left behind would make this count too large.
    EXPECT_EQ(download.outEntries().size(), std::size(cases) + 2); // and nothing else
    EXPECT_TRUE(download.host.errors.isEmpty())
        << download.host.errors.join(QStringLiteral("; ")).toStdString();
    EXPECT_EQ(download.saved, qint64(std::size(cases)));
}

TEST(Downloader, MinimumFilesizeKeepsFilesExactlyAsLarge) {
    TestServer server;
    server.bytes(QStringLiteral("/f1023.pdf"), Body(1023),
                 QStringLiteral("application/octet-stream"));
    server.bytes(QStringLiteral("/f1024.pdf"), Body(1024),
                 QStringLiteral("application/octet-stream"));
    server.bytes(QStringLiteral("/empty.pdf"), QByteArray(),
                 QStringLiteral("application/octet-stream"));
    struct Case {
        qint64 minimum;
        QStringList kept;
    };
    // The limit itself is still large enough: with 1024 the file of 1024 bytes stays and the one
    // of 1023 goes. A minimum of 1 drops just the empty file, and zero or a negative minimum drops
    // nothing.
    const Case cases[] = {
        {1024, {QStringLiteral("f1024.pdf")}},
        {1, {QStringLiteral("f1023.pdf"), QStringLiteral("f1024.pdf")}},
        {0,
         {QStringLiteral("empty.pdf"), QStringLiteral("f1023.pdf"), QStringLiteral("f1024.pdf")}},
        {-5,
         {QStringLiteral("empty.pdf"), QStringLiteral("f1023.pdf"), QStringLiteral("f1024.pdf")}},
    };
    for (const Case &c : cases) {
        Download download;
        download.host.minimum = c.minimum;
        for (const char *path : {"/f1023.pdf", "/f1024.pdf", "/empty.pdf"})
            download.add(server.url(QString::fromLatin1(path)));
        download.run();
        EXPECT_EQ(download.outEntries(), c.kept) << c.minimum;
        // A file below the minimum is counted as too small and not as failed, so the dropped files
        // must account exactly for the difference from the three listed.
        EXPECT_EQ(download.tooSmall, 3 - c.kept.size()) << c.minimum;
        EXPECT_EQ(download.failed, 0) << c.minimum;
        EXPECT_EQ(FileSizeOf(download.out(QStringLiteral("f1024.pdf"))), 1024);
    }
}

TEST(Downloader, UncheckedEntriesAreSteppedOver) {
    TestServer server;
    for (const char *path : {"/a.pdf", "/b.pdf", "/c.pdf"})
        server.bytes(QString::fromLatin1(path), Body(2000),
                     QStringLiteral("application/octet-stream"));
    Download download;
    download.connections = 1;
    download.add(server.url(QStringLiteral("/a.pdf")));
    download.add(server.url(QStringLiteral("/b.pdf")), false);
    download.add(server.url(QStringLiteral("/c.pdf")));
    download.run();

    EXPECT_EQ(server.requestedPaths(),
              QStringList({QStringLiteral("/a.pdf"), QStringLiteral("/c.pdf")}));
    EXPECT_EQ(download.outEntries(),
              QStringList({QStringLiteral("a.pdf"), QStringLiteral("c.pdf")}));
    // An unchecked entry is still announced and still moves the position, and it counts in the
    // total of 3. What it does not cause is a request, which is why just two are counted below.
    EXPECT_EQ(download.host.activities,
              QStringList({Activity(server.url(QStringLiteral("/a.pdf")), 1, 3),
                           Activity(server.url(QStringLiteral("/b.pdf")), 2, 3),
                           Activity(server.url(QStringLiteral("/c.pdf")), 3, 3)}));
    EXPECT_EQ(download.host.positions, QList<qsizetype>({1, 2, 3}));
    EXPECT_EQ(download.requests, 2);
}

TEST(Downloader, EntriesAreReadByPositionAtEveryStep) {
    TestServer server;
    for (const char *path : {"/a.pdf", "/b.pdf", "/c.pdf"})
        server.bytes(QString::fromLatin1(path), Body(2000),
                     QStringLiteral("application/octet-stream"));
    Download download;
    download.connections = 1; // one at a time, so the deleted entry is never asked for
    for (const char *path : {"/a.pdf", "/b.pdf", "/c.pdf"})
        download.add(server.url(QString::fromLatin1(path)));
    // The user deletes the second entry while the first one downloads.
    download.host.onActivity = [&](const QString &text) {
        if (text.endsWith(QStringLiteral("(1 / 3)")))
            download.state.fileList.removeAt(1);
    };
    download.run();

    EXPECT_EQ(server.requestedPaths(),
              QStringList({QStringLiteral("/a.pdf"), QStringLiteral("/c.pdf")}));
    // After the deletion the old third entry stands at position 2 of a list of 2, so the next text
    // ends in "(2 / 2)". A run that had copied the list at its start would announce b.pdf here and
    // ask for it.
    EXPECT_EQ(download.host.activities,
              QStringList({Activity(server.url(QStringLiteral("/a.pdf")), 1, 3),
                           Activity(server.url(QStringLiteral("/c.pdf")), 2, 2)}));
    EXPECT_EQ(download.host.positions, QList<qsizetype>({1, 2}));
}

TEST(Downloader, StopCutsTheTransferOffAndStepsOverTheRest) {
    TestServer server;
    for (int k = 1; k <= 10; ++k)
        server.bytes(QStringLiteral("/f%1.pdf").arg(k), Body(2000),
                     QStringLiteral("application/octet-stream"));
    server.slow(QStringLiteral("/f3.pdf"), 4 << 20, 16 << 10, 20); // minutes if it were not cut off
    Download download;
    download.connections = 1; // so that nothing after the third file is asked for
    for (int k = 1; k <= 10; ++k)
        download.add(server.url(QStringLiteral("/f%1.pdf").arg(k)));
    // The stop waits until bytes of the third file have arrived, so it hits a transfer in progress
    // and not the gap between two files. That is what makes the count of three requests and the
    // single stop message predictable.
    download.host.onTransfer = [&](const DownloadFigures &figures) {
        if (figures.kacinci == 3 && figures.fileReceived > 0)
            download.state.stopRequested.set();
    };
    download.run();

    EXPECT_EQ(server.requestedPaths(),
              QStringList({QStringLiteral("/f1.pdf"), QStringLiteral("/f2.pdf"),
                           QStringLiteral("/f3.pdf")}));
    EXPECT_EQ(download.outEntries(),
              QStringList({QStringLiteral("f1.pdf"), QStringLiteral("f2.pdf")})); // no part of f3
    EXPECT_EQ(download.host.errors, QStringList({QStringLiteral("Transfer stopped.")}));
    // The entries after the stop are still announced up to "(10 / 10)" without being requested.
    // The transfer that was cut off counts as the one failure.
    EXPECT_EQ(download.host.activities.size(), 10);
    EXPECT_EQ(download.host.activities.last(),
              Activity(server.url(QStringLiteral("/f10.pdf")), 10, 10));
    EXPECT_EQ(download.host.positions.last(), 10);
    EXPECT_EQ(download.requests, 3);
    EXPECT_EQ(download.failed, 1);
}

TEST(Downloader, ALocationThatCannotBeCreatedFallsBackToTheDefaultFolder) {
    TestServer server;
    server.bytes(QStringLiteral("/a.pdf"), Body(2000), QStringLiteral("application/octet-stream"));
    QTemporaryDir scratch;
    WriteFile(scratch.filePath(QStringLiteral("plain-file")), "x");
    struct Case {
        QString location;
        bool fallsBack;
    };
    // In the rows that fall back no usable folder can be made from the location, and the empty
    // location is treated the same way. The rows that do not fall back must be used as given, with
    // or without a slash at the end.
    const Case cases[] = {
        {scratch.filePath(QStringLiteral("plain-file/sub")), true}, // a file stands in the way
        {scratch.filePath(QStringLiteral("plain-file")), true},
        {QStringLiteral("/proc/pellucor-no-such-folder"), true}, // not even root may create it
        {QStringLiteral(""), true},
        {scratch.filePath(QStringLiteral("new/nested/folder")), false}, // created with its parents
        {scratch.filePath(QStringLiteral("new/nested/folder/")), false},
    };
    for (const Case &c : cases) {
        Download download;
        download.host.location = c.location;
        download.add(server.url(QStringLiteral("/a.pdf")));
        download.run();
        const QString folder = c.fallsBack ? download.host.defaultFolder : c.location;
        EXPECT_EQ(ReadFile(folder + QStringLiteral("/a.pdf")), Body(2000))
            << c.location.toStdString();
        // Falling back is reported to the host as a change of location, once and with the default
        // folder, and not as an error. A location that works must cause no such report.
        EXPECT_EQ(download.host.locationChanges,
                  c.fallsBack ? QStringList{download.host.defaultFolder} : QStringList())
            << c.location.toStdString();
        EXPECT_TRUE(download.host.errors.isEmpty()) << c.location.toStdString();
    }
}

TEST(Downloader, SettingsAreReadForEveryFile) {
    TestServer server;
    server.bytes(QStringLiteral("/a.pdf"), Body(2000), QStringLiteral("application/octet-stream"));
    server.bytes(QStringLiteral("/b.pdf"), Body(2000), QStringLiteral("application/octet-stream"));
    server.bytes(QStringLiteral("/c.pdf"), Body(2000), QStringLiteral("application/octet-stream"));
    Download download;
    download.connections = 1; // one request per file, in order
    for (const char *path : {"/a.pdf", "/b.pdf", "/c.pdf"})
        download.add(server.url(QString::fromLatin1(path)));
    const QString second = download.dir.filePath(QStringLiteral("second"));
    // Each change is made while an entry is being announced and must already apply to that same
    // entry. So b.pdf goes to the second folder and is requested without compression, and c.pdf,
    // with 2000 bytes against a minimum of 5000, is dropped.
    download.host.onActivity = [&](const QString &text) {
        if (text.endsWith(QStringLiteral("(2 / 3)"))) {
            download.host.location = second;
            download.host.zlib = false;
        } else if (text.endsWith(QStringLiteral("(3 / 3)"))) {
            download.host.minimum = 5000;
        }
    };
    download.run();

    EXPECT_EQ(download.outEntries(), QStringList{QStringLiteral("a.pdf")});
    EXPECT_EQ(Entries(second), QStringList{QStringLiteral("b.pdf")}); // c.pdf was too small by then
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 3);
    EXPECT_EQ(requests[0].acceptEncoding, QStringLiteral("gzip, deflate"));
    // With zlib switched off the request offers no encoding at all, while the first request, sent
    // before the switch, still offered gzip and deflate.
    EXPECT_EQ(requests[1].acceptEncoding, QStringLiteral(""));
    EXPECT_EQ(requests[0].userAgent, QStringLiteral("PellucorTest"));
}

TEST(Downloader, FailuresAreReportedAndTheRunGoesOn) {
    TestServer server;
    ClosingServer closing;
    server.bytes(QStringLiteral("/good.pdf"), Body(2000),
                 QStringLiteral("application/octet-stream"));
    server.route(QStringLiteral("/error.pdf"),
                 [](const httplib::Request &, httplib::Response &response) {
                     response.status = 500;
                     response.set_content("broken", "text/plain");
                 });
    // The connection drops after half of the announced body.
    server.route(
        QStringLiteral("/dropped.pdf"), [](const httplib::Request &, httplib::Response &response) {
            // The provider is first called at offset 0 and sends 2000 of the 4000 announced bytes.
            // At offset 2000 it returns false, which makes httplib give up the response and close
            // the connection, so the client sees a body that ends too early.
            response.set_content_provider(4000, "application/octet-stream",
                                          [](size_t offset, size_t, httplib::DataSink &sink) {
                                              if (offset >= 2000)
                                                  return false;
                                              const std::string half(2000, 'h');
                                              return sink.write(half.data(), half.size());
                                          });
        });
    // Hiding errors must change just what the host is shown. The same five requests and four
    // failures are expected in both rounds, and the good file at the end of the list is saved each
    // time.
    for (const bool showErrors : {true, false}) {
        Download download;
        download.host.showErrorsValue = showErrors;
        download.add(server.url(QStringLiteral("/missing.pdf")));
        download.add(server.url(QStringLiteral("/error.pdf")));
        download.add(server.url(QStringLiteral("/dropped.pdf")));
        download.add(closing.url() + QStringLiteral("closed.pdf"));
        download.add(server.url(QStringLiteral("/good.pdf")));
        download.run();

        EXPECT_EQ(download.outEntries(), QStringList{QStringLiteral("good.pdf")}) << showErrors;
        EXPECT_EQ(download.requests, 5);
        EXPECT_EQ(download.failed, 4);
        if (!showErrors) {
            EXPECT_TRUE(download.host.errors.isEmpty());
            continue;
        }
        // The server's silent hang-up is the one failure never shown.
        ASSERT_EQ(download.host.errors.size(), 3)
            << download.host.errors.join(QStringLiteral("; ")).toStdString();
        // The messages are compared by index, so they must arrive in the order of the list
        // although the files are fetched side by side. The wording for the dropped connection is
        // left open; there just has to be some text.
        EXPECT_EQ(download.host.errors[0], QStringLiteral("HTTP/1.1 404 Not Found"));
        EXPECT_EQ(download.host.errors[1], QStringLiteral("HTTP/1.1 500 Internal Server Error"));
        EXPECT_FALSE(download.host.errors[2].isEmpty());
        EXPECT_FALSE(
            download.host.errors.contains(QStringLiteral("Connection Closed Gracefully.")));
    }
}

TEST(Downloader, AWriteThatFailsMidwayLeavesNothingBehind) {
    // A file-size limit makes the system refuse writes past 256 KiB, as a full disk would;
    // unlike a full disk it needs no privileges and affects only this process.
    TestServer server;
    server.bytes(QStringLiteral("/big.pdf"), Body(1 << 20),
                 QStringLiteral("application/octet-stream"));
    server.bytes(QStringLiteral("/small.pdf"), Body(2000),
                 QStringLiteral("application/octet-stream"));
    Download download;
    download.add(server.url(QStringLiteral("/big.pdf")));
    download.add(server.url(QStringLiteral("/small.pdf")));

    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default SIGXFSZ ends the process when a write passes the limit. While it is ignored, the
    // write returns an error instead, and that error is what the downloader has to handle.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    // Only the soft limit is lowered, because a process may raise that again up to its hard limit
    // without privileges. The body of big.pdf, 1048576 bytes, passes the 262144 allowed, while the
    // 2000 bytes of small.pdf stay well below.
    limited.rlim_cur = 256 << 10;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    download.run();
    // The limit and the signal handler apply to the whole process, so both are put back before the
    // checks; otherwise later tests would run under them.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_EQ(download.outEntries(), QStringList{QStringLiteral("small.pdf")});
    ASSERT_EQ(download.host.errors.size(), 1);
    EXPECT_TRUE(download.host.errors[0].startsWith(
        QStringLiteral("Cannot write file \"%1\". ").arg(download.out(QStringLiteral("big.pdf")))))
        << download.host.errors[0].toStdString();
    EXPECT_EQ(download.failed, 1);
}

TEST(Downloader, AFileThatAppearsMeanwhileIsNeverOverwritten) {
    TestServer server;
    Download download;
    const QString theirs = download.out(QStringLiteral("report.pdf"));
    // The handler runs once the request has been sent, so a check for a free name made before that
    // still finds report.pdf unused. The clash can be noticed only when the finished file is given
    // its name.
    server.route(QStringLiteral("/report.pdf"),
                 [&](const httplib::Request &, httplib::Response &response) {
                     // Someone saves a file of the same name while ours is on its way.
                     QFile file(theirs);
                     // This relies on the download having created the folder before it sends the
                     // request. If the folder were not there yet, nothing would be written and the
                     // checks below would fail.
                     if (file.open(QIODevice::WriteOnly))
                         file.write("theirs");
                     response.set_content(Body(3000).toStdString(), "application/octet-stream");
                 });
    download.add(server.url(QStringLiteral("/report.pdf")));
    download.run();

    EXPECT_EQ(ReadFile(theirs), "theirs");
    EXPECT_EQ(ReadFile(download.out(QStringLiteral("report (1).pdf"))), Body(3000));
    EXPECT_EQ(download.outEntries(),
              QStringList({QStringLiteral("report (1).pdf"), QStringLiteral("report.pdf")}));
}

TEST(Downloader, ALargeBodyArrivesIntactWithProgress) {
    TestServer server;
    const QByteArray body = Body(24 << 20, 'A');
    server.bytes(QStringLiteral("/large.pdf"), body, QStringLiteral("application/octet-stream"));
    Download download;
    // The server copies the whole body before its first byte: slow on a loaded machine.
    download.state.crawlOptions.ResponseTimeout = 20000;
    // These are atomic because the callback may run on the downloader's thread while they belong
    // to the test. Each call overwrites the last, so the final report is what remains.
    std::atomic<qint64> lastReceived{0}, lastExpected{0}, bytes{0};
    download.host.onTransfer = [&](const DownloadFigures &figures) {
        lastReceived = figures.fileReceived;
        lastExpected = figures.fileExpected;
        bytes = figures.bytesReceived;
    };
    download.add(server.url(QStringLiteral("/large.pdf")));
    download.run();

    // The arrays are compared inside EXPECT_TRUE so that a mismatch does not print two bodies of
    // 24 MiB each.
    EXPECT_TRUE(ReadFile(download.out(QStringLiteral("large.pdf"))) == body);
    EXPECT_EQ(download.outEntries(), QStringList{QStringLiteral("large.pdf")});
    // The last report has to come after the last byte, with the received and the expected size
    // both equal to the whole body. With a single file in the list the total of the run is the
    // same number.
    EXPECT_EQ(lastReceived.load(), body.size());
    EXPECT_EQ(lastExpected.load(), body.size());
    EXPECT_EQ(bytes.load(), body.size());
    EXPECT_TRUE(download.host.errors.isEmpty())
        << download.host.errors.join(QStringLiteral("; ")).toStdString();
}

TEST(PartialRecord, ReadsBackWhatItWritesAndNothingElse) {
    PartialRecord record;
    // The space, the question mark and the accented letter show that the address survives the text
    // form unchanged.
    record.url = QStringLiteral("http://h.test/a b.pdf?x=\u00e9");
    record.etag = "\"abc\"";
    record.lastModified = "Wed, 21 Oct 2015 07:28:00 GMT";
    record.length = 12345;
    const QByteArray text = record.encode();
    const std::optional<PartialRecord> back = PartialRecord::decode(text);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->url, record.url);
    EXPECT_EQ(back->etag, record.etag);
    EXPECT_EQ(back->lastModified, record.lastModified);
    EXPECT_EQ(back->length, record.length);

    PartialRecord unnamed = record; // nothing to ask the rest by
    unnamed.etag.clear();
    unnamed.lastModified.clear();
    // Each entry spoils one thing: a byte missing at either end, an unknown line added, a length
    // that is not a number or is negative, a key that was renamed, or neither an etag nor a date.
    // The replacements work on copies, so text itself stays valid for the entries after them.
    const QByteArray broken[] = {
        QByteArray(),
        text.chopped(1),
        text.mid(1),
        text + "extra=1\n",
        QByteArray(text).replace("length=12345", "length=12x"),
        QByteArray(text).replace("length=12345", "length=-2"),
        QByteArray(text).replace("url=", "address="),
        unnamed.encode(),
    };
    for (const QByteArray &bad : broken)
        EXPECT_FALSE(PartialRecord::decode(bad).has_value()) << bad.toStdString();
}

TEST(Downloader, LeftoversOfAKilledRunAreRemovedAndNothingElse) {
    TestServer server;
    server.bytes(QStringLiteral("/a.pdf"), Body(2000), QStringLiteral("application/octet-stream"));
    Download download;
    const QString partial = download.out(QStringLiteral(".pellucor-partial/"));
    ASSERT_TRUE(QDir().mkpath(partial + QStringLiteral("sub")));
    // Beside the partial folder every name is the user's, ours of old included.
    const QStringList beside = {QStringLiteral(".pellucor-0123456789abcdef.part"),
                                QStringLiteral(".pellucor-probe-a1b2c3"),
                                QStringLiteral("mine.pdf")};
    for (const QString &name : beside) {
        WriteFile(download.out(name), "old");
        // These files are as old as the leftovers that do get removed, so what protects them is
        // their place outside the partial folder and not their age.
        SetAge(download.out(name), -3600);
    }
    const auto key = [](const char *url) {
        return PartialFolder::slotKey(QString::fromLatin1(url));
    };
    PartialRecord record;
    record.etag = "\"v1\"";
    // This is the size of the whole file, against which the data is measured. The four bytes of
    // "data" stored for address 7 fall short of 1000 and can be continued, while the 1000 bytes
    // stored for address 6 leave nothing to ask for.
    record.length = 1000;
    const auto recordOf = [&](const char *url) {
        PartialRecord r = record;
        r.url = QString::fromLatin1(url);
        return r.encode();
    };
    // What a killed run left that can never be resumed: data without its record, a file of a
    // second download of the same address, a record without data, a record that is garbage,
    // a record of another address, and data already as long as the whole file.
    const QMap<QString, QByteArray> gone = {
        {key("http://h.test/1") + QStringLiteral(".part"), "data"},
        {key("http://h.test/2") + QStringLiteral("-0123456789abcdef.part"), "data"},
        {key("http://h.test/3") + QStringLiteral(".meta"), recordOf("http://h.test/3")},
        {key("http://h.test/4") + QStringLiteral(".part"), "data"},
        {key("http://h.test/4") + QStringLiteral(".meta"), "Pellucor partial download 1\nurl="},
        {key("http://h.test/5") + QStringLiteral(".part"), "data"},
        {key("http://h.test/5") + QStringLiteral(".meta"), recordOf("http://h.test/other")},
        {key("http://h.test/6") + QStringLiteral(".part"), QByteArray(1000, 'x')},
        {key("http://h.test/6") + QStringLiteral(".meta"), recordOf("http://h.test/6")},
    };
    // What stays: a remain the next download resumes, and names that are not a dead run's.
    const QMap<QString, QByteArray> kept = {
        {key("http://h.test/7") + QStringLiteral(".part"), "data"},
        {key("http://h.test/7") + QStringLiteral(".meta"), recordOf("http://h.test/7")},
        {key("http://h.test/8") + QStringLiteral(".part.bak"), "data"},
        {QStringLiteral("notes.txt"), "mine"},
    };
    // Both groups get the same age of one hour, so just their names and contents can decide which
    // of them is removed.
    for (const QMap<QString, QByteArray> *files : {&gone, &kept}) {
        for (auto it = files->begin(); it != files->end(); ++it) {
            WriteFile(partial + it.key(), it.value());
            SetAge(partial + it.key(), -3600);
        }
    }
    // Our names, but newer than the run, held by a live download, a folder, a link.
    const QString newer = key("http://h.test/9") + QStringLiteral(".part");
    WriteFile(partial + newer, "newer");
    // A time in the future makes the file newer than the start of the run, as if another download
    // had just begun writing it. It has no record, so at an older age it would be removed.
    SetAge(partial + newer, 3600);
    const QString live = key("http://h.test/10") + QStringLiteral(".part");
    WriteFile(partial + live, "live");
    SetAge(partial + live, -3600);
    // A flock belongs to the opened file, so this lock also blocks an attempt made through another
    // descriptor in the same process. It has to be held until the run is over, which is why the
    // descriptor is closed only after that.
    const int liveFd = ::open(QFile::encodeName(partial + live).constData(), O_RDONLY);
    ASSERT_GE(liveFd, 0);
    ASSERT_EQ(::flock(liveFd, LOCK_EX), 0);
    const QString folder = key("http://h.test/11") + QStringLiteral(".part");
    ASSERT_TRUE(QDir().mkpath(partial + folder));
    SetAge(partial + folder, -3600);
    const QString link = key("http://h.test/12") + QStringLiteral(".part");
    // The link carries a leftover's name but points at the user's file. SetAge changes the link
    // itself, so it looks old enough to be removed; the link must stay, and mine.pdf must keep its
    // contents.
    ASSERT_TRUE(QFile::link(download.out(QStringLiteral("mine.pdf")), partial + link));
    SetAge(partial + link, -3600);

    download.add(server.url(QStringLiteral("/a.pdf")));
    download.run();
    ::close(liveFd);

    QStringList expectedBeside = QStringList(beside)
                                 << QStringLiteral("a.pdf") << QStringLiteral(".pellucor-partial");
    expectedBeside.sort();
    // The partial folder is expected to remain here because it still holds entries. Entries gives
    // a sorted list, so the expected names have to be sorted as well before they are compared.
    EXPECT_EQ(download.outEntries(), expectedBeside);
    QStringList expected = kept.keys() << newer << live << folder << link << QStringLiteral("sub");
    expected.sort();
    EXPECT_EQ(Entries(partial), expected);
    EXPECT_EQ(ReadFile(download.out(QStringLiteral("mine.pdf"))), "old");
    EXPECT_EQ(ReadFile(partial + kept.firstKey()), kept.first());
    EXPECT_EQ(download.saved, 1);
}

TEST(Downloader, LeftoversAreRemovedEvenWhenNoFileIsSaved) {
    // The clearing belongs to the download into the folder, not to a successful one; the
    // partial folder goes with its last file.
    TestServer server;
    Download download;
    const QString partial = download.out(QStringLiteral(".pellucor-partial"));
    ASSERT_TRUE(QDir().mkpath(partial));
    // Data without a record cannot be resumed, so this file counts as dead although its name is in
    // the right form. A minute of age is enough to place it before the run.
    const QString dead = partial + QStringLiteral("/") +
                         PartialFolder::slotKey(QStringLiteral("http://h.test/x")) +
                         QStringLiteral(".part");
    WriteFile(dead, "old");
    SetAge(dead, -60);
    download.add(server.url(QStringLiteral("/missing.pdf")));
    download.run();
    // Both the dead file and the partial folder around it must be gone, although the one address
    // in the list is not served and nothing was saved.
    EXPECT_TRUE(download.outEntries().isEmpty())
        << download.outEntries().join(QStringLiteral(" ")).toStdString();
    EXPECT_EQ(download.failed, 1);
}

TEST(Downloader, APartialFolderThatIsNotOursIsNeverWrittenThrough) {
    TestServer server;
    server.bytes(QStringLiteral("/a.pdf"), Body(2000), QStringLiteral("application/octet-stream"));
    QTemporaryDir elsewhere;
    enum class Kind { File, Link, ForeignFolder };
    // The kinds stand for what may already occupy the name: a plain file, a link to another
    // folder, and a real folder owned by someone else. The last is skipped when chown is refused,
    // so an ordinary user's run covers the first two.
    for (const Kind kind : {Kind::File, Kind::Link, Kind::ForeignFolder}) {
        Download download;
        const QString partial = download.out(QStringLiteral(".pellucor-partial"));
        ASSERT_TRUE(QDir().mkpath(download.out(QString())));
        if (kind == Kind::File) {
            WriteFile(partial, "the user's own");
        } else if (kind == Kind::Link) {
            ASSERT_TRUE(QFile::link(elsewhere.path(), partial));
        } else {
            ASSERT_TRUE(QDir().mkpath(partial));
            if (::chown(QFile::encodeName(partial).constData(), 4242, 4242) != 0)
                continue; // only root can make a folder another user's
        }
        download.add(server.url(QStringLiteral("/a.pdf")));
        download.run();

        EXPECT_EQ(download.failed, 1) << int(kind);
        ASSERT_EQ(download.host.errors.size(), 1) << int(kind);
        // The message names the file the user was meant to get, a.pdf, and not the partial folder
        // that caused the failure.
        EXPECT_TRUE(
            download.host.errors[0].startsWith(QStringLiteral("Cannot create file \"%1\". ")
                                                   .arg(download.out(QStringLiteral("a.pdf")))))
            << download.host.errors[0].toStdString();
        // The entry that was in the way must stay as it was, and a.pdf must not be saved by some
        // other route. Through the link nothing may reach the other folder either.
        EXPECT_EQ(download.outEntries(), QStringList{QStringLiteral(".pellucor-partial")})
            << int(kind);
        EXPECT_TRUE(Entries(elsewhere.path()).isEmpty());
        if (kind == Kind::File) {
            EXPECT_EQ(ReadFile(partial), "the user's own");
        } else {
            EXPECT_TRUE(Entries(partial).isEmpty()) << int(kind);
        }
    }
}

TEST(Downloader, HostileAddressesSaveInsideTheFolderOnly) {
    // Any path gets a body, whatever the client made of the dots in it.
    httplib::Server any;
    any.Get(".*", [](const httplib::Request &, httplib::Response &response) {
        response.set_content(std::string(1500, 'h'), "application/octet-stream");
    });
    // The port is bound before the thread starts, so its number is known when the addresses are
    // built.
    const int port = any.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    // Until join() the test must not return early, because destroying a std::thread that is still
    // joinable ends the process. For that reason the port is asserted before this line and the
    // later checks are EXPECTs after the join.
    std::thread serving([&] { any.listen_after_bind(); });
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(port);
    // Far longer than the 255 bytes that common Linux file systems allow for a name. The stem is
    // cut to 251 so that ".pdf" still fits, and for the second such file to 247, since " (1)"
    // takes four more.
    const QString a300(300, QLatin1Char('a'));
    struct Case {
        QString path;
        QString savedAs;
    };
    // Percent signs are not decoded, so %2F never becomes a separator and stays in the name as it
    // is. Backslashes turn into underscores. For "/a/.." the last part is "..", which with .jpg
    // added gives the harmless name "...jpg".
    const Case cases[] = {
        {QStringLiteral("/../../escaped.pdf"), QStringLiteral("escaped.pdf")},
        {QStringLiteral("/a/.."), QStringLiteral("...jpg")},
        {QStringLiteral("/%2e%2e/"), QStringLiteral(".jpg")},
        {QStringLiteral("/%2e%2e"), QStringLiteral("%2e%2e.jpg")},
        {QStringLiteral("/..%2F..%2Fescaped.pdf"), QStringLiteral("..%2F..%2Fescaped.pdf")},
        {QStringLiteral("/..\\..\\escaped.pdf"), QStringLiteral(".._.._escaped.pdf")},
        {QStringLiteral("/CON"), QStringLiteral("CON.jpg")},
        {QStringLiteral("/") + a300 + QStringLiteral(".pdf"),
         QString(251, QLatin1Char('a')) + QStringLiteral(".pdf")},
        {QStringLiteral("/") + a300 + QStringLiteral(".pdf?again"),
         QString(251, QLatin1Char('a')).chopped(4) + QStringLiteral(" (1).pdf")},
    };
    Download download;
    for (const Case &c : cases)
        download.add(base + c.path);
    download.run();
    // stop() makes listen_after_bind() return; without it join() would wait forever.
    any.stop();
    serving.join();

    QStringList expected;
    for (const Case &c : cases) {
        expected.append(c.savedAs);
        EXPECT_EQ(ReadFile(download.out(c.savedAs)), QByteArray(1500, 'h'))
            << c.path.left(40).toStdString();
    }
    expected.sort();
    EXPECT_EQ(download.outEntries(), expected);
    // The parent folder is checked too, because a path that climbed out of "out" would leave its
    // file there. It also shows that the default folder was not created.
    EXPECT_EQ(Entries(download.dir.path()),
              QStringList{QStringLiteral("out")}); // nothing beside the folder
    EXPECT_TRUE(download.host.errors.isEmpty())
        << download.host.errors.join(QStringLiteral("; ")).toStdString();
}
