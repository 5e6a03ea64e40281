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

QByteArray Body(int size, char seed = 'a') {
    return pellucor::test::PatternBytes(size, seed);
}

struct Download {
    CrawlState state;
    RecordingDownloadHost host;
    QTemporaryDir dir;
    int connections = 4; // files fetched at once
    qint64 requests = 0, failed = 0, saved = 0, tooSmall = 0;

    Download() {
        state.crawlOptions.FileExtensions = QStringLiteral("pdf");
        state.crawlOptions.ConnectionTimeout = 2000;
        state.crawlOptions.ResponseTimeout = 2000;
        state.crawlOptions.Agent = QStringLiteral("PellucorTest");
        host.location = dir.filePath(QStringLiteral("out"));
        host.defaultFolder = dir.filePath(QStringLiteral("Desktop/WebsiteDownloads"));
    }

    void add(const QString &url, bool checked = true) { state.fileList.append(url, checked); }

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
    timespec times[2];
    clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec += secondsFromNow;
    times[1] = times[0];
    ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW),
              0)
        << path.toStdString();
}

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
    const Case cases[] = {
        {"/files/report.pdf", server.url("/files/report.pdf"), "report (2).pdf"},
        {"/other/report.pdf", server.url("/other/report.pdf"), "report (3).pdf"},
        {"/get", server.url("/get?id=7"), "get_id=7.jpg"},
        {"/a.pdf", server.url("/a.pdf?x=1"), "a.pdf_x=1.pdf"},
        {"/dir/", server.url("/dir/"), ".jpg"},
        {"/q<a>|b\"c:d*e.pdf", server.url("/q<a>|b\"c:d*e.pdf"), "q_a__b_c_d_e.pdf"},
        {"/back\\slash.pdf", server.url("/back\\slash.pdf"), "back_slash.pdf"},
        {"/latest", server.url("/latest"), "latest.jpg"}, // named as listed, not as redirected
    };
    Download download;
    QDir().mkpath(download.out(QString()));
    WriteFile(download.out("report.pdf"), "mine");
    WriteFile(download.out("report (1).pdf"), "mine too");
    char seed = 'a';
    QMap<QString, QByteArray> bodies;
    for (const Case &c : cases) {
        const QByteArray body = Body(1500, seed++);
        if (c.path == QLatin1String("/latest")) {
            server.redirect(c.path, QStringLiteral("/files/v2.bin"), 302);
            server.bytes("/files/v2.bin", body, "application/octet-stream");
        } else {
            server.bytes(c.path, body, "application/octet-stream");
        }
        bodies[c.savedAs] = body;
        download.add(c.url);
    }
    download.run();

    for (const Case &c : cases)
        EXPECT_EQ(ReadFile(download.out(c.savedAs)), bodies[c.savedAs]) << c.savedAs.toStdString();
    EXPECT_EQ(ReadFile(download.out("report.pdf")), "mine");
    EXPECT_EQ(ReadFile(download.out("report (1).pdf")), "mine too");
    EXPECT_EQ(download.outEntries().size(), std::size(cases) + 2); // and nothing else
    EXPECT_TRUE(download.host.errors.isEmpty()) << download.host.errors.join("; ").toStdString();
    EXPECT_EQ(download.saved, qint64(std::size(cases)));
}

TEST(Downloader, MinimumFilesizeKeepsFilesExactlyAsLarge) {
    TestServer server;
    server.bytes("/f1023.pdf", Body(1023), "application/octet-stream");
    server.bytes("/f1024.pdf", Body(1024), "application/octet-stream");
    server.bytes("/empty.pdf", QByteArray(), "application/octet-stream");
    struct Case {
        qint64 minimum;
        QStringList kept;
    };
    const Case cases[] = {
        {1024, {"f1024.pdf"}},
        {1, {"f1023.pdf", "f1024.pdf"}},
        {0, {"empty.pdf", "f1023.pdf", "f1024.pdf"}},
        {-5, {"empty.pdf", "f1023.pdf", "f1024.pdf"}},
    };
    for (const Case &c : cases) {
        Download download;
        download.host.minimum = c.minimum;
        for (const char *path : {"/f1023.pdf", "/f1024.pdf", "/empty.pdf"})
            download.add(server.url(path));
        download.run();
        EXPECT_EQ(download.outEntries(), c.kept) << c.minimum;
        EXPECT_EQ(download.tooSmall, 3 - c.kept.size()) << c.minimum;
        EXPECT_EQ(download.failed, 0) << c.minimum;
        EXPECT_EQ(FileSizeOf(download.out("f1024.pdf")), 1024);
    }
}

TEST(Downloader, UncheckedEntriesAreSteppedOver) {
    TestServer server;
    for (const char *path : {"/a.pdf", "/b.pdf", "/c.pdf"})
        server.bytes(path, Body(2000), "application/octet-stream");
    Download download;
    download.connections = 1;
    download.add(server.url("/a.pdf"));
    download.add(server.url("/b.pdf"), false);
    download.add(server.url("/c.pdf"));
    download.run();

    EXPECT_EQ(server.requestedPaths(), QStringList({"/a.pdf", "/c.pdf"}));
    EXPECT_EQ(download.outEntries(), QStringList({"a.pdf", "c.pdf"}));
    EXPECT_EQ(download.host.activities, QStringList({Activity(server.url("/a.pdf"), 1, 3),
                                                     Activity(server.url("/b.pdf"), 2, 3),
                                                     Activity(server.url("/c.pdf"), 3, 3)}));
    EXPECT_EQ(download.host.positions, QList<qsizetype>({1, 2, 3}));
    EXPECT_EQ(download.requests, 2);
}

TEST(Downloader, EntriesAreReadByPositionAtEveryStep) {
    TestServer server;
    for (const char *path : {"/a.pdf", "/b.pdf", "/c.pdf"})
        server.bytes(path, Body(2000), "application/octet-stream");
    Download download;
    download.connections = 1; // one at a time, so the deleted entry is never asked for
    for (const char *path : {"/a.pdf", "/b.pdf", "/c.pdf"})
        download.add(server.url(path));
    // The user deletes the second entry while the first one downloads.
    download.host.onActivity = [&](const QString &text) {
        if (text.endsWith(QStringLiteral("(1 / 3)")))
            download.state.fileList.removeAt(1);
    };
    download.run();

    EXPECT_EQ(server.requestedPaths(), QStringList({"/a.pdf", "/c.pdf"}));
    EXPECT_EQ(download.host.activities, QStringList({Activity(server.url("/a.pdf"), 1, 3),
                                                     Activity(server.url("/c.pdf"), 2, 2)}));
    EXPECT_EQ(download.host.positions, QList<qsizetype>({1, 2}));
}

TEST(Downloader, StopCutsTheTransferOffAndStepsOverTheRest) {
    TestServer server;
    for (int k = 1; k <= 10; ++k)
        server.bytes(QStringLiteral("/f%1.pdf").arg(k), Body(2000), "application/octet-stream");
    server.slow("/f3.pdf", 4 << 20, 16 << 10, 20); // minutes if it were not cut off
    Download download;
    download.connections = 1; // so that nothing after the third file is asked for
    for (int k = 1; k <= 10; ++k)
        download.add(server.url(QStringLiteral("/f%1.pdf").arg(k)));
    download.host.onTransfer = [&](const DownloadFigures &figures) {
        if (figures.kacinci == 3 && figures.fileReceived > 0)
            download.state.stopRequested.set();
    };
    download.run();

    EXPECT_EQ(server.requestedPaths(), QStringList({"/f1.pdf", "/f2.pdf", "/f3.pdf"}));
    EXPECT_EQ(download.outEntries(), QStringList({"f1.pdf", "f2.pdf"})); // no part of f3
    EXPECT_EQ(download.host.errors, QStringList({"Transfer stopped."}));
    EXPECT_EQ(download.host.activities.size(), 10);
    EXPECT_EQ(download.host.activities.last(), Activity(server.url("/f10.pdf"), 10, 10));
    EXPECT_EQ(download.host.positions.last(), 10);
    EXPECT_EQ(download.requests, 3);
    EXPECT_EQ(download.failed, 1);
}

TEST(Downloader, ALocationThatCannotBeCreatedFallsBackToTheDefaultFolder) {
    TestServer server;
    server.bytes("/a.pdf", Body(2000), "application/octet-stream");
    QTemporaryDir scratch;
    WriteFile(scratch.filePath("plain-file"), "x");
    struct Case {
        QString location;
        bool fallsBack;
    };
    const Case cases[] = {
        {scratch.filePath("plain-file/sub"), true}, // a file stands in the way
        {scratch.filePath("plain-file"), true},
        {"/proc/pellucor-no-such-folder", true}, // not even root may create it
        {"", true},
        {scratch.filePath("new/nested/folder"), false}, // created with its parents
        {scratch.filePath("new/nested/folder/"), false},
    };
    for (const Case &c : cases) {
        Download download;
        download.host.location = c.location;
        download.add(server.url("/a.pdf"));
        download.run();
        const QString folder = c.fallsBack ? download.host.defaultFolder : c.location;
        EXPECT_EQ(ReadFile(folder + "/a.pdf"), Body(2000)) << c.location.toStdString();
        EXPECT_EQ(download.host.locationChanges,
                  c.fallsBack ? QStringList{download.host.defaultFolder} : QStringList())
            << c.location.toStdString();
        EXPECT_TRUE(download.host.errors.isEmpty()) << c.location.toStdString();
    }
}

TEST(Downloader, SettingsAreReadForEveryFile) {
    TestServer server;
    server.bytes("/a.pdf", Body(2000), "application/octet-stream");
    server.bytes("/b.pdf", Body(2000), "application/octet-stream");
    server.bytes("/c.pdf", Body(2000), "application/octet-stream");
    Download download;
    download.connections = 1; // one request per file, in order
    for (const char *path : {"/a.pdf", "/b.pdf", "/c.pdf"})
        download.add(server.url(path));
    const QString second = download.dir.filePath("second");
    download.host.onActivity = [&](const QString &text) {
        if (text.endsWith("(2 / 3)")) {
            download.host.location = second;
            download.host.zlib = false;
        } else if (text.endsWith("(3 / 3)")) {
            download.host.minimum = 5000;
        }
    };
    download.run();

    EXPECT_EQ(download.outEntries(), QStringList{"a.pdf"});
    EXPECT_EQ(Entries(second), QStringList{"b.pdf"}); // c.pdf was too small by then
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 3);
    EXPECT_EQ(requests[0].acceptEncoding, "gzip, deflate");
    EXPECT_EQ(requests[1].acceptEncoding, "");
    EXPECT_EQ(requests[0].userAgent, "PellucorTest");
}

TEST(Downloader, FailuresAreReportedAndTheRunGoesOn) {
    TestServer server;
    ClosingServer closing;
    server.bytes("/good.pdf", Body(2000), "application/octet-stream");
    server.route("/error.pdf", [](const httplib::Request &, httplib::Response &response) {
        response.status = 500;
        response.set_content("broken", "text/plain");
    });
    // The connection drops after half of the announced body.
    server.route("/dropped.pdf", [](const httplib::Request &, httplib::Response &response) {
        response.set_content_provider(4000, "application/octet-stream",
                                      [](size_t offset, size_t, httplib::DataSink &sink) {
                                          if (offset >= 2000)
                                              return false;
                                          const std::string half(2000, 'h');
                                          return sink.write(half.data(), half.size());
                                      });
    });
    for (const bool showErrors : {true, false}) {
        Download download;
        download.host.showErrorsValue = showErrors;
        download.add(server.url("/missing.pdf"));
        download.add(server.url("/error.pdf"));
        download.add(server.url("/dropped.pdf"));
        download.add(closing.url() + "closed.pdf");
        download.add(server.url("/good.pdf"));
        download.run();

        EXPECT_EQ(download.outEntries(), QStringList{"good.pdf"}) << showErrors;
        EXPECT_EQ(download.requests, 5);
        EXPECT_EQ(download.failed, 4);
        if (!showErrors) {
            EXPECT_TRUE(download.host.errors.isEmpty());
            continue;
        }
        // The server's silent hang-up is the one failure never shown.
        ASSERT_EQ(download.host.errors.size(), 3) << download.host.errors.join("; ").toStdString();
        EXPECT_EQ(download.host.errors[0], "HTTP/1.1 404 Not Found");
        EXPECT_EQ(download.host.errors[1], "HTTP/1.1 500 Internal Server Error");
        EXPECT_FALSE(download.host.errors[2].isEmpty());
        EXPECT_FALSE(download.host.errors.contains("Connection Closed Gracefully."));
    }
}

TEST(Downloader, AWriteThatFailsMidwayLeavesNothingBehind) {
    // A file-size limit makes the system refuse writes past 256 KiB, as a full disk would;
    // unlike a full disk it needs no privileges and affects only this process.
    TestServer server;
    server.bytes("/big.pdf", Body(1 << 20), "application/octet-stream");
    server.bytes("/small.pdf", Body(2000), "application/octet-stream");
    Download download;
    download.add(server.url("/big.pdf"));
    download.add(server.url("/small.pdf"));

    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    limited.rlim_cur = 256 << 10;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    download.run();
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_EQ(download.outEntries(), QStringList{"small.pdf"});
    ASSERT_EQ(download.host.errors.size(), 1);
    EXPECT_TRUE(download.host.errors[0].startsWith(
        QStringLiteral("Cannot write file \"%1\". ").arg(download.out("big.pdf"))))
        << download.host.errors[0].toStdString();
    EXPECT_EQ(download.failed, 1);
}

TEST(Downloader, AFileThatAppearsMeanwhileIsNeverOverwritten) {
    TestServer server;
    Download download;
    const QString theirs = download.out("report.pdf");
    server.route("/report.pdf", [&](const httplib::Request &, httplib::Response &response) {
        // Someone saves a file of the same name while ours is on its way.
        QFile file(theirs);
        if (file.open(QIODevice::WriteOnly))
            file.write("theirs");
        response.set_content(Body(3000).toStdString(), "application/octet-stream");
    });
    download.add(server.url("/report.pdf"));
    download.run();

    EXPECT_EQ(ReadFile(theirs), "theirs");
    EXPECT_EQ(ReadFile(download.out("report (1).pdf")), Body(3000));
    EXPECT_EQ(download.outEntries(), QStringList({"report (1).pdf", "report.pdf"}));
}

TEST(Downloader, ALargeBodyArrivesIntactWithProgress) {
    TestServer server;
    const QByteArray body = Body(24 << 20, 'A');
    server.bytes("/large.pdf", body, "application/octet-stream");
    Download download;
    // The server copies the whole body before its first byte: slow on a loaded machine.
    download.state.crawlOptions.ResponseTimeout = 20000;
    std::atomic<qint64> lastReceived{0}, lastExpected{0}, bytes{0};
    download.host.onTransfer = [&](const DownloadFigures &figures) {
        lastReceived = figures.fileReceived;
        lastExpected = figures.fileExpected;
        bytes = figures.bytesReceived;
    };
    download.add(server.url("/large.pdf"));
    download.run();

    EXPECT_TRUE(ReadFile(download.out("large.pdf")) == body);
    EXPECT_EQ(download.outEntries(), QStringList{"large.pdf"});
    EXPECT_EQ(lastReceived.load(), body.size());
    EXPECT_EQ(lastExpected.load(), body.size());
    EXPECT_EQ(bytes.load(), body.size());
    EXPECT_TRUE(download.host.errors.isEmpty()) << download.host.errors.join("; ").toStdString();
}

TEST(PartialRecord, ReadsBackWhatItWritesAndNothingElse) {
    PartialRecord record;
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
    server.bytes("/a.pdf", Body(2000), "application/octet-stream");
    Download download;
    const QString partial = download.out(".pellucor-partial/");
    ASSERT_TRUE(QDir().mkpath(partial + "sub"));
    // Beside the partial folder every name is the user's, ours of old included.
    const QStringList beside = {".pellucor-0123456789abcdef.part", ".pellucor-probe-a1b2c3",
                                "mine.pdf"};
    for (const QString &name : beside) {
        WriteFile(download.out(name), "old");
        SetAge(download.out(name), -3600);
    }
    const auto key = [](const char *url) {
        return PartialFolder::slotKey(QString::fromLatin1(url));
    };
    PartialRecord record;
    record.etag = "\"v1\"";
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
        {key("http://h.test/1") + ".part", "data"},
        {key("http://h.test/2") + "-0123456789abcdef.part", "data"},
        {key("http://h.test/3") + ".meta", recordOf("http://h.test/3")},
        {key("http://h.test/4") + ".part", "data"},
        {key("http://h.test/4") + ".meta", "Pellucor partial download 1\nurl="},
        {key("http://h.test/5") + ".part", "data"},
        {key("http://h.test/5") + ".meta", recordOf("http://h.test/other")},
        {key("http://h.test/6") + ".part", QByteArray(1000, 'x')},
        {key("http://h.test/6") + ".meta", recordOf("http://h.test/6")},
    };
    // What stays: a remain the next download resumes, and names that are not a dead run's.
    const QMap<QString, QByteArray> kept = {
        {key("http://h.test/7") + ".part", "data"},
        {key("http://h.test/7") + ".meta", recordOf("http://h.test/7")},
        {key("http://h.test/8") + ".part.bak", "data"},
        {"notes.txt", "mine"},
    };
    for (const QMap<QString, QByteArray> *files : {&gone, &kept}) {
        for (auto it = files->begin(); it != files->end(); ++it) {
            WriteFile(partial + it.key(), it.value());
            SetAge(partial + it.key(), -3600);
        }
    }
    // Our names, but newer than the run, held by a live download, a folder, a link.
    const QString newer = key("http://h.test/9") + ".part";
    WriteFile(partial + newer, "newer");
    SetAge(partial + newer, 3600);
    const QString live = key("http://h.test/10") + ".part";
    WriteFile(partial + live, "live");
    SetAge(partial + live, -3600);
    const int liveFd = ::open(QFile::encodeName(partial + live).constData(), O_RDONLY);
    ASSERT_GE(liveFd, 0);
    ASSERT_EQ(::flock(liveFd, LOCK_EX), 0);
    const QString folder = key("http://h.test/11") + ".part";
    ASSERT_TRUE(QDir().mkpath(partial + folder));
    SetAge(partial + folder, -3600);
    const QString link = key("http://h.test/12") + ".part";
    ASSERT_TRUE(QFile::link(download.out("mine.pdf"), partial + link));
    SetAge(partial + link, -3600);

    download.add(server.url("/a.pdf"));
    download.run();
    ::close(liveFd);

    QStringList expectedBeside = QStringList(beside) << "a.pdf"
                                                     << ".pellucor-partial";
    expectedBeside.sort();
    EXPECT_EQ(download.outEntries(), expectedBeside);
    QStringList expected = kept.keys() << newer << live << folder << link << "sub";
    expected.sort();
    EXPECT_EQ(Entries(partial), expected);
    EXPECT_EQ(ReadFile(download.out("mine.pdf")), "old");
    EXPECT_EQ(ReadFile(partial + kept.firstKey()), kept.first());
    EXPECT_EQ(download.saved, 1);
}

TEST(Downloader, LeftoversAreRemovedEvenWhenNoFileIsSaved) {
    // The clearing belongs to the download into the folder, not to a successful one; the
    // partial folder goes with its last file.
    TestServer server;
    Download download;
    const QString partial = download.out(".pellucor-partial");
    ASSERT_TRUE(QDir().mkpath(partial));
    const QString dead = partial + "/" + PartialFolder::slotKey("http://h.test/x") + ".part";
    WriteFile(dead, "old");
    SetAge(dead, -60);
    download.add(server.url("/missing.pdf"));
    download.run();
    EXPECT_TRUE(download.outEntries().isEmpty()) << download.outEntries().join(" ").toStdString();
    EXPECT_EQ(download.failed, 1);
}

TEST(Downloader, APartialFolderThatIsNotOursIsNeverWrittenThrough) {
    TestServer server;
    server.bytes("/a.pdf", Body(2000), "application/octet-stream");
    QTemporaryDir elsewhere;
    enum class Kind { File, Link, ForeignFolder };
    for (const Kind kind : {Kind::File, Kind::Link, Kind::ForeignFolder}) {
        Download download;
        const QString partial = download.out(".pellucor-partial");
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
        download.add(server.url("/a.pdf"));
        download.run();

        EXPECT_EQ(download.failed, 1) << int(kind);
        ASSERT_EQ(download.host.errors.size(), 1) << int(kind);
        EXPECT_TRUE(download.host.errors[0].startsWith(
            QStringLiteral("Cannot create file \"%1\". ").arg(download.out("a.pdf"))))
            << download.host.errors[0].toStdString();
        EXPECT_EQ(download.outEntries(), QStringList{".pellucor-partial"}) << int(kind);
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
    const int port = any.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    std::thread serving([&] { any.listen_after_bind(); });
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(port);
    const QString a300(300, QLatin1Char('a'));
    struct Case {
        QString path;
        QString savedAs;
    };
    const Case cases[] = {
        {"/../../escaped.pdf", "escaped.pdf"},
        {"/a/..", "...jpg"},
        {"/%2e%2e/", ".jpg"},
        {"/%2e%2e", "%2e%2e.jpg"},
        {"/..%2F..%2Fescaped.pdf", "..%2F..%2Fescaped.pdf"},
        {"/..\\..\\escaped.pdf", ".._.._escaped.pdf"},
        {"/CON", "CON.jpg"},
        {"/" + a300 + ".pdf", QString(251, QLatin1Char('a')) + ".pdf"},
        {"/" + a300 + ".pdf?again", QString(251, QLatin1Char('a')).chopped(4) + " (1).pdf"},
    };
    Download download;
    for (const Case &c : cases)
        download.add(base + c.path);
    download.run();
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
    EXPECT_EQ(Entries(download.dir.path()), QStringList{"out"}); // nothing beside the folder
    EXPECT_TRUE(download.host.errors.isEmpty()) << download.host.errors.join("; ").toStdString();
}
