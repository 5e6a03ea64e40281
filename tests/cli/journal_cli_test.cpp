// crawl --journal as scripts use it: killed at any moment and run again with the same command,
// the crawl goes on and its lists come out byte for byte as an uninterrupted crawl's.
#include "cli_process.h"
#include "core/journal/journal_store.h"
#include "core/journal/sqlite_database.h"
#include "support/qt_printers.h"
#include "support/test_files.h"
#include "support/test_server.h"
#include "support/varied_site.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <csignal>
#include <gtest/gtest.h>
#include <httplib.h>
#include <mutex>

using namespace pellucor;
using namespace pellucor::test;

namespace {

struct Reference {
    QByteArray urls;
    QByteArray files;
};

// The lists of a crawl that nobody interrupted, one page at a time.
Reference Uninterrupted(const VariedSite &site, const QTemporaryDir &dir) {
    const QString urls = dir.filePath(QStringLiteral("reference-urls.txt"));
    const QString files = dir.filePath(QStringLiteral("reference-files.txt"));
    const CliRun run =
        RunCli({QStringLiteral("crawl"), QStringLiteral("-q"), QStringLiteral("--ext"),
                QString(VariedSite::kExtensions), QStringLiteral("--connections"),
                QStringLiteral("1"), QStringLiteral("--url-list"), urls,
                QStringLiteral("--file-list"), files, site.startUrl(), site.bigPage()});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    return {ReadFile(urls), ReadFile(files)};
}

QStringList CrawlArguments(const VariedSite &site, const QTemporaryDir &dir,
                           const QString &connections = QStringLiteral("3")) {
    return {QStringLiteral("crawl"),
            QStringLiteral("-q"),
            QStringLiteral("--ext"),
            QString(VariedSite::kExtensions),
            QStringLiteral("--journal"),
            dir.filePath(QStringLiteral("crawl.journal")),
            QStringLiteral("--connections"),
            connections,
            QStringLiteral("--url-list"),
            dir.filePath(QStringLiteral("urls.txt")),
            QStringLiteral("--file-list"),
            dir.filePath(QStringLiteral("files.txt")),
            site.startUrl(),
            site.bigPage()};
}

// What the journal holds at this moment, read beside the run that writes it; none while it
// holds no crawl yet.
std::optional<CrawlRecord> Peek(const QString &journal) {
    if (!QFileInfo::exists(journal))
        return std::nullopt;
    try {
        auto store = JournalStore::Open(journal, false);
        if (!store->holdsCrawl())
            return std::nullopt;
        return store->read();
    } catch (const JournalError &) {
        return std::nullopt; // being created
    }
}

// Sets an environment variable for the runs of one test.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char *name, const QByteArray &value) : m_name(name) {
        qputenv(name, value);
    }
    ~ScopedEnvironment() { qunsetenv(m_name); }

private:
    const char *m_name;
};

struct KillPoint {
    const char *name;
    int intervalMs; // how often the run writes its journal
    // True once the run should die, given the journal's path and what it holds.
    std::function<bool(const QString &journal, const std::optional<CrawlRecord> &,
                       const VariedSite &)>
        reached;
    // How long the page with thousands of links takes to answer; -1: as long as the others.
    int bigPageMs = -1;
};

const KillPoint kKillPoints[] = {
    {"as soon as the journal exists", 500,
     [](const QString &journal, const std::optional<CrawlRecord> &, const VariedSite &) {
         return QFileInfo::exists(journal);
     }},
    {"a few pages in", 500,
     [](const QString &, const std::optional<CrawlRecord> &record, const VariedSite &) {
         return record && record->run.cursor >= 3;
     }},
    {"during the page with thousands of links", 0,
     [](const QString &, const std::optional<CrawlRecord> &record, const VariedSite &site) {
         return record && record->run.cursor >= 0 && record->run.cursor < record->urls.size() &&
                record->urls.at(record->run.cursor) == site.bigPage();
     },
     // The crawl stays at that page while it is awaited: long enough for the journal to show it
     // there on a busy machine too.
     1500},
    {"half-way", 200,
     [](const QString &, const std::optional<CrawlRecord> &record, const VariedSite &) {
         return record && record->urls.size() >= 80;
     }},
    {"while a batch is being written", 0,
     [last = qint64(-1)](const QString &journal, const std::optional<CrawlRecord> &record,
                         const VariedSite &) mutable {
         const qint64 wal = QFileInfo(journal + QStringLiteral("-wal")).size();
         const bool growing = record && record->run.cursor > 10 && last >= 0 && wal != last;
         last = wal;
         return growing;
     }},
};

// Sends signal to the run pid once the journal shows what reached asks for. False when it did
// not within a minute (the run ended first, or never got there).
bool SignalWhen(qint64 pid, int signal, const QString &journal,
                const std::function<bool(const std::optional<CrawlRecord> &)> &reached) {
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 60000) {
        if (reached(Peek(journal)))
            return ::kill(pid_t(pid), signal) == 0;
        QThread::msleep(2);
    }
    return false;
}

void PrintTo(const KillPoint &point, std::ostream *out) {
    *out << point.name;
}

class CliJournalKill : public testing::TestWithParam<KillPoint> {};

} // namespace

TEST_P(CliJournalKill, KilledAndRunAgainTheListsAreTheUninterruptedOnes) {
    const KillPoint &point = GetParam();
    VariedSite site(60, point.bigPageMs);
    QTemporaryDir dir;
    const Reference reference = Uninterrupted(site, dir);
    ASSERT_GT(reference.urls.size(), 2000);

    const QString journal = dir.filePath(QStringLiteral("crawl.journal"));
    bool killed = false;
    {
        ScopedEnvironment interval("PELLUCOR_JOURNAL_INTERVAL_MS",
                                   QByteArray::number(point.intervalMs));
        auto reached = point.reached;
        const CliRun run = RunCli(CrawlArguments(site, dir), {}, [&](qint64 pid, auto &&) {
            killed = SignalWhen(pid, SIGKILL, journal,
                                [&](const auto &record) { return reached(journal, record, site); });
        });
        ASSERT_TRUE(killed) << "the run ended before " << point.name << ": "
                            << run.err.toStdString();
        EXPECT_EQ(run.exitCode, -1); // died by the signal
    }
    const std::optional<CrawlRecord> left = Peek(journal);

    const CliRun again = RunCli(CrawlArguments(site, dir, QStringLiteral("4")));
    EXPECT_EQ(again.exitCode, 0) << again.err.toStdString();
    if (left) {
        EXPECT_TRUE(again.err.startsWith(
            QStringLiteral(
                "Continuing the interrupted crawl of %1 from \"%2\" (%3 URLs, %4 files).\n")
                .arg(site.startUrl(), journal)
                .arg(left->urls.size())
                .arg(left->files.size())
                .toUtf8()))
            << again.err.toStdString();
        // Its own options were given again: they make no difference.
        EXPECT_TRUE(again.err.contains(
            "Ignored in favour of the journal's own: --ext, --connections, the start URLs.\n"))
            << again.err.toStdString();
    }
    EXPECT_EQ(ReadFile(dir.filePath(QStringLiteral("urls.txt"))), reference.urls);
    EXPECT_EQ(ReadFile(dir.filePath(QStringLiteral("files.txt"))), reference.files);
    const std::optional<CrawlRecord> finished = Peek(journal);
    ASSERT_TRUE(finished.has_value());
    EXPECT_EQ(finished->run.end, CrawlEnd::Finished);
    // Once the run is over, the journal is one file again (with its lock gone).
    EXPECT_FALSE(QFileInfo::exists(journal + QStringLiteral(".lock")));
}

INSTANTIATE_TEST_SUITE_P(FivePoints, CliJournalKill, testing::ValuesIn(kKillPoints),
                         [](const testing::TestParamInfo<KillPoint> &point) {
                             QString name = QString::fromLatin1(point.param.name);
                             name.replace(QRegularExpression(QStringLiteral("[^A-Za-z]+")),
                                          QStringLiteral("_"));
                             return name.toStdString();
                         });

// Ctrl-C stops the crawl and keeps it; the same command later continues the stopped crawl
// with its own options, whatever the command line says now.
TEST(CliJournal, AStoppedCrawlGoesOnWithItsOwnOptions) {
    VariedSite site(40);
    QTemporaryDir dir;
    const Reference reference = Uninterrupted(site, dir);
    const QString journal = dir.filePath(QStringLiteral("crawl.journal"));
    const CliRun stopped = RunCli(CrawlArguments(site, dir), {}, [&](qint64 pid, auto &&) {
        SignalWhen(pid, SIGINT, journal,
                   [](const auto &record) { return record && record->urls.size() > 40; });
    });
    EXPECT_EQ(stopped.exitCode, 130) << stopped.err.toStdString();
    const std::optional<CrawlRecord> kept = Peek(journal);
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(kept->run.end, CrawlEnd::Stopped);
    EXPECT_EQ(ReadFile(dir.filePath(QStringLiteral("urls.txt"))).count("\r\n"), kept->urls.size());

    // Other extensions, another scope, one page only and another start: all ignored.
    const CliRun again = RunCli(
        {QStringLiteral("crawl"), QStringLiteral("-q"), QStringLiteral("--journal"), journal,
         QStringLiteral("--ext"), QStringLiteral("exe"), QStringLiteral("--scope"),
         QStringLiteral("all"), QStringLiteral("--no-recursive"), QStringLiteral("--file-limit"),
         QStringLiteral("3"), QStringLiteral("--url-list"),
         dir.filePath(QStringLiteral("urls.txt")), QStringLiteral("--file-list"),
         dir.filePath(QStringLiteral("files.txt")), QStringLiteral("http://elsewhere.test/")});
    EXPECT_EQ(again.exitCode, 0) << again.err.toStdString();
    EXPECT_EQ(again.err,
              QStringLiteral("Continuing the stopped crawl of %1 from \"%2\" (%3 URLs, %4 files).\n"
                             "Ignored in favour of the journal's own: --ext, --scope, "
                             "--no-recursive, --file-limit, the start URLs.\n")
                  .arg(site.startUrl(), journal)
                  .arg(kept->urls.size())
                  .arg(kept->files.size())
                  .toUtf8());
    EXPECT_EQ(ReadFile(dir.filePath(QStringLiteral("urls.txt"))), reference.urls);
    EXPECT_EQ(ReadFile(dir.filePath(QStringLiteral("files.txt"))), reference.files);

    // Finished: the journal gives way to a new crawl, which needs its start URLs.
    const CliRun bare = RunCli(
        {QStringLiteral("crawl"), QStringLiteral("-q"), QStringLiteral("--journal"), journal});
    EXPECT_EQ(bare.exitCode, 2);
    EXPECT_TRUE(bare.err.startsWith(
        QStringLiteral(
            "The journal \"%1\" holds a crawl that has ended: give start URLs for a new one.\n")
            .arg(journal)
            .toUtf8()))
        << bare.err.toStdString();
    const CliRun fresh =
        RunCli({QStringLiteral("crawl"), QStringLiteral("-q"), QStringLiteral("--no-recursive"),
                QStringLiteral("--ext"), QStringLiteral("pdf"), QStringLiteral("--journal"),
                journal, site.startUrl()});
    EXPECT_EQ(fresh.exitCode, 0) << fresh.err.toStdString();
    EXPECT_EQ(fresh.err, QStringLiteral("The journal \"%1\" holds a crawl that has ended; a new "
                                        "crawl replaces it.\n")
                             .arg(journal)
                             .toUtf8());
    EXPECT_EQ(Peek(journal)->urls, QStringList{site.startUrl()});
}

// A journal keeps none of the request options: a continued crawl sends what the run that
// continues it is given (a header here, which the site's pages ask for) on every request.
TEST(CliJournal, AContinuedCrawlSendsTheRequestOptionsItIsGiven) {
    constexpr int kPages = 30;
    TestServer server;
    std::mutex mutex;
    QStringList sent; // the X-Key of each request the continued crawl made
    std::atomic<bool> continuing{false};
    QByteArray start;
    for (int i = 0; i < kPages; ++i)
        start += "<a href=\"/p" + QByteArray::number(i) + "\">p</a>\n";
    server.page(QStringLiteral("/"), QString::fromLatin1(start));
    for (int i = 0; i < kPages; ++i) {
        const std::string file = "<a href=\"/f" + std::to_string(i) + ".pdf\">f</a>";
        server.route(QStringLiteral("/p%1").arg(i),
                     [&, file](const httplib::Request &request, httplib::Response &response) {
                         const std::string key = request.get_header_value("X-Key");
                         if (continuing) {
                             std::lock_guard lock(mutex);
                             sent.append(QString::fromStdString(key));
                         }
                         if (key != "1") {
                             response.status = 403;
                             return;
                         }
                         response.set_content(file, "text/html");
                     });
    }
    QTemporaryDir dir;
    const QString journal = dir.filePath(QStringLiteral("crawl.journal"));
    const QString files = dir.filePath(QStringLiteral("files.txt"));
    // Slowly, so the stop comes with most pages still to visit.
    const CliRun stopped = RunCli(
        {QStringLiteral("crawl"), QStringLiteral("-q"), QStringLiteral("--ext"),
         QStringLiteral("pdf"), QStringLiteral("--journal"), journal, QStringLiteral("--delay"),
         QStringLiteral("300"), QStringLiteral("--connections"), QStringLiteral("1"),
         QStringLiteral("--file-list"), files, server.url(QStringLiteral("/"))},
        {}, [&](qint64 pid, auto &&) {
            SignalWhen(pid, SIGINT, journal,
                       [](const auto &record) { return record && record->run.cursor >= 2; });
        });
    ASSERT_EQ(stopped.exitCode, 130) << stopped.err.toStdString();
    const std::optional<CrawlRecord> kept = Peek(journal);
    ASSERT_TRUE(kept.has_value());
    ASSERT_LT(kept->run.cursor, kPages - 5);

    continuing = true;
    const CliRun again = RunCli({QStringLiteral("crawl"), QStringLiteral("-q"),
                                 QStringLiteral("--journal"), journal, QStringLiteral("--header"),
                                 QStringLiteral("X-Key: 1"), QStringLiteral("--file-list"), files});
    EXPECT_EQ(again.exitCode, 0) << again.err.toStdString();
    std::lock_guard lock(mutex);
    EXPECT_GE(sent.size(), 5);
    EXPECT_EQ(sent.count(QStringLiteral("1")), sent.size())
        << sent.join(QLatin1Char(',')).toStdString();
    // The pages it visited gave their files.
    EXPECT_GE(ReadFile(files).count(".pdf"), qsizetype(sent.size()));
}

// A file that cannot serve as the journal is named in a clear message before anything is
// fetched, and left exactly as it was.
TEST(CliJournal, AFileThatCannotServeIsRefusedUntouched) {
    VariedSite site(0);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("journal"));
    // A journal of a later version: made from a real one.
    QByteArray newer;
    {
        const QString made = dir.filePath(QStringLiteral("made.journal"));
        RunCli({QStringLiteral("crawl"), QStringLiteral("-q"), QStringLiteral("--no-recursive"),
                QStringLiteral("--journal"), made, site.startUrl()});
        SqliteDatabase(made, SqliteDatabase::Mode::ReadWrite).exec("PRAGMA user_version=2");
        newer = ReadFile(made);
    }
    QByteArray otherProgram;
    {
        const QString other = dir.filePath(QStringLiteral("other.db"));
        SqliteDatabase(other, SqliteDatabase::Mode::Create).exec("CREATE TABLE t(x)");
        otherProgram = ReadFile(other);
    }
    struct Case {
        const char *name;
        QByteArray bytes;
        QString message;
    };
    const Case cases[] = {
        {"notes", "http://site.test/\n",
         QStringLiteral("\"%1\" is not a crawl saved by Pellucor.")},
        {"another program's database", otherProgram,
         QStringLiteral("\"%1\" is not a crawl saved by Pellucor.")},
        {"a later version", newer,
         QStringLiteral("The crawl in \"%1\" was saved by a newer version of Pellucor (journal "
                        "format 2); this "
                        "version reads format 1.")},
        {"cut short", newer.left(newer.size() / 2),
         QStringLiteral("The crawl in \"%1\" is damaged")},
    };
    const int before = int(site.server.requests().size());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(path, c.bytes);
        const CliRun run =
            RunCli({QStringLiteral("crawl"), QStringLiteral("--journal"), path, site.startUrl()});
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.err.startsWith(c.message.arg(path).toUtf8())) << run.err.toStdString();
        EXPECT_EQ(ReadFile(path), c.bytes);
        EXPECT_EQ(Entries(dir.path()),
                  QStringList({QStringLiteral("journal"), QStringLiteral("made.journal"),
                               QStringLiteral("other.db")}));
        QFile::remove(path);
    }
    // A folder, and a link (never written through).
    QDir().mkpath(path);
    EXPECT_EQ(RunCli({QStringLiteral("crawl"), QStringLiteral("--journal"), path, site.startUrl()})
                  .exitCode,
              2);
    QDir(path).removeRecursively();
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("made.journal")), path));
    const CliRun linked =
        RunCli({QStringLiteral("crawl"), QStringLiteral("--journal"), path, site.startUrl()});
    EXPECT_EQ(linked.exitCode, 2);
    EXPECT_TRUE(linked.err.startsWith(
        QStringLiteral("The crawl journal \"%1\" cannot be used").arg(path).toUtf8()))
        << linked.err.toStdString();
    EXPECT_EQ(ReadFile(dir.filePath(QStringLiteral("made.journal"))), newer);
    EXPECT_EQ(int(site.server.requests().size()), before); // nothing was fetched
}

// Two runs on one journal would interleave two crawls: the second is refused.
TEST(CliJournal, ASecondRunOnTheSameJournalIsRefused) {
    VariedSite site(100);
    QTemporaryDir dir;
    const QString journal = dir.filePath(QStringLiteral("crawl.journal"));
    CliRun second;
    const CliRun first = RunCli(CrawlArguments(site, dir), {}, [&](qint64 pid, auto &&) {
        QElapsedTimer waited;
        waited.start();
        while (!QFileInfo::exists(journal + QStringLiteral(".lock")) && waited.elapsed() < 20000)
            QThread::msleep(5);
        second = RunCli(
            {QStringLiteral("crawl"), QStringLiteral("--journal"), journal, site.startUrl()});
        ::kill(pid_t(pid), SIGINT);
    });
    EXPECT_EQ(first.exitCode, 130);
    EXPECT_EQ(second.exitCode, 2);
    EXPECT_TRUE(second.err.startsWith(
        QStringLiteral("The journal \"%1\" is in use by another run.\n").arg(journal).toUtf8()))
        << second.err.toStdString();
}

// A disk that fills up while the crawl runs ends the journal, not the crawl: the lists come out
// complete, the failure is said once, and the status says that something failed; a read-only
// disk is said at once. The disk is a small file system mounted in a mount namespace of the run
// alone.
TEST(CliJournal, AFullDiskEndsTheJournalNotTheCrawl) {
    if (!pellucor::test::CanMountPrivately())
        GTEST_SKIP() << "cannot mount a file system in a private mount namespace here";
    VariedSite site(10);
    QTemporaryDir dir;
    const Reference reference = Uninterrupted(site, dir);
    // Every step written, so the journal outgrows the disk part-way.
    ScopedEnvironment interval("PELLUCOR_JOURNAL_INTERVAL_MS", "0");
    const QString disk = dir.filePath(QStringLiteral("disk"));
    QDir().mkpath(disk);
    QProcess run;
    QStringList arguments = CrawlArguments(site, dir);
    arguments[arguments.indexOf(QStringLiteral("--journal")) + 1] =
        disk + QStringLiteral("/crawl.journal");
    run.setProgram(QStringLiteral("unshare"));
    run.setArguments(
        QStringList{QStringLiteral("-m"), QStringLiteral("sh"), QStringLiteral("-c"),
                    QStringLiteral("mount -t tmpfs -o size=160k tmpfs \"$1\" || exit 99; shift; "
                                   "exec \"$@\""),
                    QStringLiteral("sh"), disk, QStringLiteral(PELLUCOR_CLI_PATH)} +
        arguments);
    run.start();
    ASSERT_TRUE(run.waitForFinished(110000));
    const QString err = QString::fromUtf8(run.readAllStandardError());
    EXPECT_EQ(run.exitCode(), 1) << err.toStdString();
    EXPECT_EQ(err, QStringLiteral("The disk is full: the crawl journal \"%1\" cannot grow. The "
                                  "crawl goes on without its journal.\n")
                       .arg(disk + QStringLiteral("/crawl.journal")));
    EXPECT_EQ(ReadFile(dir.filePath(QStringLiteral("urls.txt"))), reference.urls);
    EXPECT_EQ(ReadFile(dir.filePath(QStringLiteral("files.txt"))), reference.files);
    EXPECT_TRUE(Entries(disk).isEmpty()); // the mount never reached this namespace

    // A read-only disk: said before anything is fetched.
    const qsizetype requests = site.server.requests().size();
    run.setArguments(
        QStringList{
            QStringLiteral("-m"), QStringLiteral("sh"), QStringLiteral("-c"),
            QStringLiteral("mount -t tmpfs -o ro tmpfs \"$1\" || exit 99; shift; exec \"$@\""),
            QStringLiteral("sh"), disk, QStringLiteral(PELLUCOR_CLI_PATH)} +
        arguments);
    run.start();
    ASSERT_TRUE(run.waitForFinished(60000));
    EXPECT_EQ(run.exitCode(), 2);
    EXPECT_TRUE(run.readAllStandardError().startsWith(
        QStringLiteral("The crawl journal \"%1\" cannot be used")
            .arg(disk + QStringLiteral("/crawl.journal"))
            .toUtf8()));
    EXPECT_EQ(site.server.requests().size(), requests);
}
