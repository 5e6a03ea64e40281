// Files fetched ahead, kept-alive connections and resumed transfers: whatever the number of
// connections, a run leaves the same folder and tells the same messages as one file at a time.

#include "core/downloader/downloader.h"
#include "core/downloader/partial_folder.h"
#include "recording_download_host.h"
#include "support/qt_printers.h"
#include "support/test_files.h"
#include "support/test_server.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <atomic>
#include <gtest/gtest.h>
#include <httplib.h>
#include <memory>

using namespace pellucor;
using pellucor::test::ClosingServer;
using pellucor::test::Entries;
using pellucor::test::ReadFile;
using pellucor::test::RecordingDownloadHost;
using pellucor::test::ServedFile;
using pellucor::test::TestServer;
using pellucor::test::WriteFile;

namespace {

QByteArray Body(int size, char seed = 'a') {
    return pellucor::test::PatternBytes(size, seed);
}

// Every entry of a folder and below, with the bytes of each file.
QMap<QString, QByteArray> Contents(const QString &folder) {
    // QMap keeps its keys sorted, so two folders with the same entries give the same keys() in the
    // same order, however the file system lists them.
    QMap<QString, QByteArray> contents;
    for (const QString &name : Entries(folder)) {
        const QString path = folder + QStringLiteral("/") + name;
        if (QFileInfo(path).isDir()) {
            // A folder gets a key of its own, with a slash and no bytes, so that even an empty one
            // left behind makes two outcomes differ.
            contents.insert(name + QStringLiteral("/"), QByteArray());
            // Inner keys are relative to the inner folder. The prefix makes them relative to the
            // outermost one, so outcomes of runs into different folders can be compared.
            const QMap<QString, QByteArray> inner = Contents(path);
            for (auto it = inner.begin(); it != inner.end(); ++it)
                contents.insert(name + QStringLiteral("/") + it.key(), it.value());
        } else {
            contents.insert(name, ReadFile(path));
        }
    }
    return contents;
}

// What one run left and said.
struct Outcome {
    QMap<QString, QByteArray> folder;
    QStringList log;
    qint64 requests = 0, failed = 0, saved = 0, tooSmall = 0;
};

// One run with its own settings and host. The test fills state.fileList and sets the host's
// callbacks after construction and before go(), which blocks until the run has ended.
struct DownloadRun {
    SharedRunState state;
    RecordingDownloadHost host;
    QString out;

    // The timeouts are in milliseconds. The tests rely on the response timeout of 3000 being well
    // above the slowest good answer (300) and well below the stalled one (8000).
    DownloadRun(const QString &folder, int responseTimeoutMs = 3000) : out(folder) {
        state.crawlOptions.FileExtensions = QStringLiteral("pdf");
        state.crawlOptions.ConnectionTimeout = 3000;
        state.crawlOptions.ResponseTimeout = responseTimeoutMs;
        state.crawlOptions.Agent = QStringLiteral("PellucorTest");
        host.location = folder;
        host.defaultFolder = folder + QStringLiteral("-default");
    }
    // Runs the whole list with the given number of connections. The folder is read only after
    // wait() returns, when the run has written its last file. The checks here are EXPECT, since
    // gtest's ASSERT macros can't be used in a function that returns a value.
    Outcome go(int connections) {
        TDownloader downloader(state, host);
        downloader.setConnections(connections);
        downloader.start();
        EXPECT_TRUE(downloader.wait(100000));
        EXPECT_EQ(downloader.failureMessage(), QString());
        // Holds for the parallel runs too: however many files are in flight, the recorded host
        // calls must come from inside onMainThread.
        EXPECT_EQ(host.callsOutsideSteps, 0);
        return {Contents(out),
                host.log,
                downloader.requestCount(),
                downloader.failedCount(),
                downloader.savedCount(),
                downloader.tooSmallCount()};
    }
};

// The names are compared first, so a missing or extra file is printed by name. The bytes are
// compared inside EXPECT_TRUE, which keeps thousands of them out of a failure message. The log
// comparison covers order as well as text.
void ExpectSame(const Outcome &parallel, const Outcome &single, int connections) {
    EXPECT_EQ(parallel.folder.keys(), single.folder.keys()) << connections;
    EXPECT_TRUE(parallel.folder == single.folder) << connections;
    EXPECT_EQ(parallel.log, single.log) << connections;
    EXPECT_EQ(parallel.requests, single.requests) << connections;
    EXPECT_EQ(parallel.failed, single.failed) << connections;
    EXPECT_EQ(parallel.saved, single.saved) << connections;
    EXPECT_EQ(parallel.tooSmall, single.tooSmall) << connections;
}

} // namespace

TEST(DownloaderInParallel, EveryConnectionCountGivesTheSameFolderAndMessages) {
    TestServer server;
    // A server of its own for the answer that never comes: the main one keeps a thread for
    // each of the eight connections a run may hold.
    TestServer stalling;
    // Its URL stands in the same list as the others, so the error of a reset connection must also
    // wait for its turn in the log.
    ClosingServer resetting(ClosingServer::Close::Reset);
    // The first file arrives last, so that later ones are there long before their turn.
    server.delayed(QStringLiteral("/slow/report.pdf"), 300, Body(3000, 'a'));
    server.bytes(QStringLiteral("/fast/report.pdf"), Body(3000, 'b'),
                 QStringLiteral("application/octet-stream"));
    // 500 bytes is below the host's minimum of 1024, so this file is fetched but not kept. It
    // counts as too small, not as failed.
    server.bytes(QStringLiteral("/tiny.pdf"), Body(500, 'c'),
                 QStringLiteral("application/octet-stream"));
    // The client gives up after its 3000 ms response timeout, long before these 8000 ms are over,
    // and reports a read timeout.
    stalling.delayed(QStringLiteral("/stall.pdf"), 8000,
                     Body(3000, 'd')); // cut short when the server stops
    server.bytes(QStringLiteral("/unchecked.pdf"), Body(3000, 'e'),
                 QStringLiteral("application/octet-stream"));
    server.bytes(QStringLiteral("/late.pdf"), Body(3000, 'f'),
                 QStringLiteral("application/octet-stream"));
    server.bytes(QStringLiteral("/dropped.pdf"), Body(3000, 'g'),
                 QStringLiteral("application/octet-stream"));
    server.bytes(QStringLiteral("/deleted.pdf"), Body(3000, 'h'),
                 QStringLiteral("application/octet-stream"));
    server.delayed(QStringLiteral("/medium/report.pdf"), 150, Body(3000, 'i'));
    // Announces 4000 bytes, sends 2000 and then fails: the provider is called again with offset
    // 2000 and returns false, which ends the connection. The client is left with 2000 bytes
    // outstanding, the number its error message must name.
    server.route(
        QStringLiteral("/cut.pdf"), [](const httplib::Request &, httplib::Response &response) {
            response.set_content_provider(4000, "application/octet-stream",
                                          [](size_t offset, size_t, httplib::DataSink &sink) {
                                              if (offset >= 2000)
                                                  return false;
                                              const std::string half(2000, 'j');
                                              return sink.write(half.data(), half.size());
                                          });
        });
    // Exactly the minimum of 1024 bytes. It is expected in the folder, so only files below the
    // limit are dropped.
    server.bytes(QStringLiteral("/exact.pdf"), Body(1024, 'k'),
                 QStringLiteral("application/octet-stream"));
    server.bytes(QStringLiteral("/last.pdf"), Body(2000, 'l'),
                 QStringLiteral("application/octet-stream"));
    // clang-format off
    const QList<QPair<QString, bool>> entries = {
        {server.url(QStringLiteral("/slow/report.pdf")), true},   // 0
        {server.url(QStringLiteral("/fast/report.pdf")), true},   // 1
        {server.url(QStringLiteral("/tiny.pdf")), true},          // 2
        {server.url(QStringLiteral("/missing.pdf")), true},       // 3
        {resetting.url() + QStringLiteral("reset.pdf"), true},    // 4
        {stalling.url(QStringLiteral("/stall.pdf")), true},       // 5
        {server.url(QStringLiteral("/unchecked.pdf")), false},    // 6
        {server.url(QStringLiteral("/late.pdf")), false},         // 7: checked during the run
        {server.url(QStringLiteral("/dropped.pdf")), true},       // 8: unchecked during the run
        {server.url(QStringLiteral("/deleted.pdf")), true},       // 9: deleted during the run
        {server.url(QStringLiteral("/medium/report.pdf")), true}, // 10
        {server.url(QStringLiteral("/cut.pdf")), true},           // 11
        {server.url(QStringLiteral("/exact.pdf")), true},         // 12
        {server.url(QStringLiteral("/last.pdf")), true},          // 13
    };
    // clang-format on

    QTemporaryDir dir;
    QMap<int, Outcome> outcomes;
    // All three runs use the same servers but a folder each. In a shared folder, the files of one
    // run would push the next one to higher numbers.
    for (const int connections : {1, 4, 8}) {
        const QString out = dir.filePath(QStringLiteral("out%1").arg(connections));
        ASSERT_TRUE(QDir().mkpath(out));
        // Takes the plain name before the run starts, so the three downloads called report.pdf
        // have to become (1), (2) and (3), and this file must keep its bytes.
        WriteFile(out + QStringLiteral("/report.pdf"), "the user's own");
        DownloadRun run(out);
        for (const auto &[url, checked] : entries)
            run.state.fileList.append(url, checked);
        // While the third file is committed the user checks one entry, unchecks another and
        // deletes a third, all of them further down.
        run.host.onActivity = [&](const QString &text) {
            if (!text.endsWith(QStringLiteral("(3 / 14)")))
                return;
            // Indexes 7 and 8 are used before the removal, which moves entries 10 to 13 down to 9
            // to 12.
            run.state.fileList.setChecked(7, true);
            run.state.fileList.setChecked(8, false);
            run.state.fileList.removeAt(9);
        };
        outcomes.insert(connections, run.go(connections));
    }

    // The run with one connection is checked in detail against fixed values. The other two are
    // then only compared with it.
    const Outcome &single = outcomes[1];
    // Six saved files and the user's own. A partial folder left by the cut or stalled transfer
    // would show up here as a key ending in a slash.
    EXPECT_EQ(single.folder.keys(),
              QStringList({QStringLiteral("exact.pdf"), QStringLiteral("last.pdf"),
                           QStringLiteral("late.pdf"), QStringLiteral("report (1).pdf"),
                           QStringLiteral("report (2).pdf"), QStringLiteral("report (3).pdf"),
                           QStringLiteral("report.pdf")}));
    // The numbers follow the list and not the order of arrival: the answer delayed by 300 ms gets
    // (1), the immediate one (2) and the one delayed by 150 ms (3).
    EXPECT_EQ(single.folder[QStringLiteral("report (1).pdf")],
              Body(3000, 'a')); // the slowest, first in the list
    EXPECT_EQ(single.folder[QStringLiteral("report (2).pdf")], Body(3000, 'b'));
    EXPECT_EQ(single.folder[QStringLiteral("report (3).pdf")], Body(3000, 'i'));
    EXPECT_EQ(single.folder[QStringLiteral("report.pdf")], "the user's own");
    // The anchor picks the lines written by showError and leaves out those of fileDone, which
    // start with the outcome and may carry the same text further on. The four errors belong to
    // entries 3, 4, 5 and 11, in that order.
    const QStringList errors = single.log.filter(QRegularExpression(QStringLiteral("^error ")));
    ASSERT_EQ(errors.size(), 4) << single.log.join(QStringLiteral("\n")).toStdString();
    EXPECT_EQ(errors[0], QStringLiteral("error HTTP/1.1 404 Not Found"));
    EXPECT_TRUE(errors[1].contains(QStringLiteral("reset by peer"))) << errors[1].toStdString();
    EXPECT_EQ(errors[2], QStringLiteral("error Read timed out."));
    EXPECT_TRUE(errors[3].contains(QStringLiteral("2000 bytes remaining")))
        << errors[3].toStdString();
    // Fourteen entries less the deleted one. Entries 6 and 8 are included although they are
    // unchecked and not requested.
    EXPECT_EQ(single.log.filter(QRegularExpression(QStringLiteral("^activity "))).size(), 13);
    // Entries 0 to 5, entry 7 and entries 10 to 13: 6 + 1 + 4 = 11. They split into six saved, one
    // too small and four failed.
    EXPECT_EQ(single.requests, 11);
    EXPECT_EQ(single.tooSmall, 1);
    for (const int connections : {4, 8})
        ExpectSame(outcomes[connections], single, connections);
}

TEST(DownloaderInParallel, AStopGivesTheSameFolderAndMessagesForEveryConnectionCount) {
    TestServer server;
    for (int k = 1; k <= 8; ++k)
        server.bytes(QStringLiteral("/f%1.pdf").arg(k), Body(2000, char('a' + k)),
                     QStringLiteral("application/octet-stream"));
    // 2 MiB in pieces of 16 KiB makes 128 pieces; with 20 ms for each that is about 2.6 seconds,
    // ample time for the stop to arrive in the middle of the file.
    server.slow(QStringLiteral("/f4.pdf"), 2 << 20, 16 << 10, 20); // seconds, unless it is cut off
    QTemporaryDir dir;
    QMap<int, Outcome> outcomes;
    for (const int connections : {1, 4, 8}) {
        const QString out = dir.filePath(QStringLiteral("out%1").arg(connections));
        DownloadRun run(out);
        for (int k = 1; k <= 8; ++k)
            run.state.fileList.append(server.url(QStringLiteral("/f%1.pdf").arg(k)), true);
        // Stops once the fourth file has its first bytes. By then a run with 4 or 8 connections
        // may hold later files completely, while a run with one connection hasn't asked for them.
        run.host.onTransfer = [&](const DownloadFigures &figures) {
            if (figures.kacinci == 4 && figures.fileReceived > 0)
                run.state.stopRequested.set();
        };
        outcomes.insert(connections, run.go(connections));
    }
    const Outcome &single = outcomes[1];
    // The files f5 to f8 must be missing even where they had been fetched ahead, and f4 must leave
    // neither a file nor a partial folder.
    EXPECT_EQ(single.folder.keys(), QStringList({QStringLiteral("f1.pdf"), QStringLiteral("f2.pdf"),
                                                 QStringLiteral("f3.pdf")}));
    EXPECT_EQ(single.log.filter(QRegularExpression(QStringLiteral("^error "))),
              QStringList{QStringLiteral("error Transfer stopped.")});
    // One line for each of the eight entries, so those after the stop are told as well, while only
    // the interrupted file gives an error.
    EXPECT_EQ(single.log.filter(QRegularExpression(QStringLiteral("^activity "))).size(), 8);
    for (const int connections : {4, 8})
        ExpectSame(outcomes[connections], single, connections);
}

TEST(DownloaderInParallel, KeepsConnectionsOpenAndNeverMoreThanItsCountToAHost) {
    TestServer server;
    // Atomic because the handler runs on several server threads at once, while the test resets and
    // reads the peak from its own.
    std::atomic<int> inFlight{0}, mostInFlight{0};
    server.route(
        QStringLiteral("/file"), [&](const httplib::Request &request, httplib::Response &response) {
            const int now = ++inFlight;
            // Raises the peak to now unless it is already that high. A failed exchange reloads
            // seen: with now at 3 and seen at 2, another thread storing 3 first makes seen 3, and
            // the loop ends without a write.
            for (int seen = mostInFlight;
                 now > seen && !mostInFlight.compare_exchange_weak(seen, now);) {
            }
            // Holds the request long enough for others to overlap with it. Without the pause, a
            // run with three connections could look like one file at a time.
            server.pause(40);
            // Has to come before the answer leaves. Otherwise the client could send its next
            // request on the same connection while the old one was still counted, and the peak
            // would exceed the number of connections.
            --inFlight;
            response.set_content(std::string(2000, char('a' + request.get_param_value("n").size())),
                                 "application/octet-stream");
        });
    QTemporaryDir dir;
    for (const int connections : {1, 3}) {
        // The server keeps the requests of both runs, so the second run must skip those of the
        // first when it counts ports.
        const int before = int(server.requests().size());
        mostInFlight = 0;
        DownloadRun run(dir.filePath(QStringLiteral("out%1").arg(connections)));
        for (int k = 1; k <= 12; ++k)
            run.state.fileList.append(server.url(QStringLiteral("/file?n=%1").arg(k)), true);
        const Outcome outcome = run.go(connections);

        EXPECT_EQ(outcome.saved, 12) << connections;
        // A connection keeps its client port for as long as it is open, so the number of different
        // ports is the number of connections made. Opening a new one for each file would give
        // about twelve.
        QSet<int> ports;
        for (const auto &request : server.requests().mid(before))
            ports.insert(request.remotePort);
        EXPECT_LE(ports.size(), connections) << connections;
        EXPECT_LE(mostInFlight.load(), connections) << connections;
        // Two at once is enough to prove overlap; whether all three meet in the handler depends on
        // timing.
        if (connections > 1) {
            EXPECT_GE(mostInFlight.load(), 2) << "files were fetched one at a time";
        }
    }
}

namespace {

// How the first run of a resumable download ends before the whole file is there.
enum class Cut { Dropped, Stopped };

// The cases fill this by position, so the order of the fields matters. The first group sets up the
// server and the interruption, the last three fields say what is expected. Without a kept partial
// file, the other two expectations are false as well.
struct ResumeCase {
    const char *label;
    QByteArray etag, lastModified;
    bool honoursRange = true;
    bool checksIfRange = true;
    bool changes = false; // the file is another between the runs
    Cut cut = Cut::Dropped;
    // What the second run does.
    bool keepsPartial = true; // the first run left what it got
    bool asksTheRest = true;  // the second run asks for the rest of it
    bool getsTheRest = true;  // and gets only the rest
};

} // namespace

TEST(DownloaderResume, AsksForTheRestOnlyOfTheSameContent) {
    // Both versions have the same length, so the size can't reveal the change. Only the validator
    // or the bytes can.
    const QByteArray v1 = Body(4 << 20, 'a'), v2 = Body(4 << 20, 'b');
    // If-Range needs a strong validator. With a weak ETag or none, a later run couldn't tell
    // whether the kept bytes still fit, so these cases expect nothing to be kept. With If-Range
    // ignored, the server sends the tail of v2, which must not be joined to the head of v1.
    const ResumeCase cases[] = {
        {"ETag", "\"v1\"", {}, true, true, false, Cut::Dropped, true, true, true},
        {"Last-Modified",
         {},
         "Wed, 21 Oct 2015 07:28:00 GMT",
         true,
         true,
         false,
         Cut::Dropped,
         true,
         true,
         true},
        {"cut by a stop", "\"v1\"", {}, true, true, false, Cut::Stopped, true, true, true},
        {"weak ETag only", "W/\"v1\"", {}, true, true, false, Cut::Dropped, false, false, false},
        {"no validator", {}, {}, true, true, false, Cut::Dropped, false, false, false},
        {"changed between the runs",
         "\"v1\"",
         {},
         true,
         true,
         true,
         Cut::Dropped,
         true,
         true,
         false},
        {"changed, If-Range ignored",
         "\"v1\"",
         {},
         true,
         false,
         true,
         Cut::Dropped,
         true,
         true,
         false},
        {"ranges ignored", "\"v1\"", {}, false, true, false, Cut::Dropped, true, true, false},
    };
    for (const ResumeCase &c : cases) {
        SCOPED_TRACE(c.label);
        TestServer server;
        // Shared with the server's handler, so the test can change the file between the two runs
        // while the server stays up at the same URL.
        auto served = std::make_shared<ServedFile>();
        served->body = v1;
        served->etag = c.etag;
        served->lastModified = c.lastModified;
        served->honoursRange = c.honoursRange;
        served->checksIfRange = c.checksIfRange;
        // Either the server drops the connection after 1 MiB of the 4, or it sends slowly so that
        // the stop set in onTransfer finds most of the file still missing.
        if (c.cut == Cut::Dropped) {
            served->dropAfter = 1 << 20;
        } else {
            served->chunkDelayMs = 30; // seconds for the whole file
        }
        server.resumable(QStringLiteral("/big.pdf"), served);
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("out"));

        DownloadRun first(out);
        first.state.fileList.append(server.url(QStringLiteral("/big.pdf")), true);
        first.host.onTransfer = [&](const DownloadFigures &figures) {
            if (c.cut == Cut::Stopped && figures.fileReceived > 0)
                first.state.stopRequested.set();
        };
        const Outcome cut = first.go(4);
        // A stopped transfer counts as failed, just like a dropped one.
        EXPECT_EQ(cut.failed, 1);
        // The name of the partial file is derived from the URL, which is how a second run with a
        // fresh state can find it again.
        const QString partial = out + QStringLiteral("/.pellucor-partial/") +
                                PartialFolder::slotKey(server.url(QStringLiteral("/big.pdf"))) +
                                QStringLiteral(".part");
        // QFileInfo gives a size of 0 for a file that doesn't exist, so kept is 0 in the cases
        // that leave nothing. Elsewhere it is measured, as the amount written before the cut
        // varies.
        const qint64 kept = QFileInfo(partial).size();
        EXPECT_EQ(QFileInfo::exists(partial), c.keepsPartial);
        if (c.keepsPartial) {
            EXPECT_GT(kept, 0);
            EXPECT_LT(kept, v1.size());
            EXPECT_EQ(ReadFile(partial), v1.left(kept));
        } else {
            EXPECT_EQ(Entries(out), QStringList()); // nothing left, not even the partial folder
        }

        const QByteArray expected = c.changes ? v2 : v1;
        qsizetype answersBefore = 0;
        {
            // Server threads read the same object. Body and ETag change under one lock, so no
            // answer can pair the new bytes with the old tag.
            std::lock_guard lock(served->mutex);
            if (c.changes) {
                served->body = v2;
                served->etag = "\"v2\"";
            }
            served->chunkDelayMs = 0;
            answersBefore = served->answers.size();
        }
        const int requestsBefore = int(server.requests().size());
        DownloadRun second(out);
        second.state.fileList.append(server.url(QStringLiteral("/big.pdf")), true);
        const Outcome done = second.go(4);

        EXPECT_EQ(done.saved, 1);
        // The partial folder must be gone, and the finished file has its plain name, not a
        // numbered one.
        EXPECT_EQ(Entries(out), QStringList{QStringLiteral("big.pdf")});
        EXPECT_TRUE(ReadFile(out + QStringLiteral("/big.pdf")) == expected);
        const auto requests = server.requests().mid(requestsBefore);
        ASSERT_FALSE(requests.isEmpty());
        // The range is open-ended and starts at the first missing byte: 1048576 kept bytes give
        // "bytes=1048576-". Without a partial file there must be no Range header at all.
        EXPECT_EQ(requests[0].range,
                  c.asksTheRest ? QStringLiteral("bytes=%1-").arg(kept) : QString());
        if (c.asksTheRest) {
            // Compared with the tag of the first run, even where the server now has "v2": the
            // client has to name the version its kept bytes came from. The date serves only when
            // there is no ETag.
            EXPECT_EQ(requests[0].ifRange,
                      QString::fromUtf8(c.etag.isEmpty() ? c.lastModified : c.etag));
        }
        // Counted by answer: the first run's answer may still count a piece the kernel took
        // before it saw the connection go.
        const qint64 sent = served->sentSince(answersBefore);
        // With 1 MiB kept, exactly 3 MiB may be sent, in a single request. An overlap or a second
        // attempt would break one of the two checks.
        if (c.getsTheRest) {
            EXPECT_EQ(sent, v1.size() - kept);
            EXPECT_EQ(requests.size(), 1);
        } else {
            // The whole file, once more than asked when a piece of another version came first.
            EXPECT_GE(sent, expected.size());
        }
    }
}
