// A crawl paused at any moment between two of its main-thread steps (by a kill, whose journal
// keeps the last such moment, or by Stop) and then continued gives exactly the lists of a
// crawl that never paused, whatever the number of connections before and after.
#include "core/crawler/collector.h"
#include "core/journal/crawl_recorder.h"
#include "core/journal/journal_store.h"
#include "core/options/defaults.h"
#include "support/qt_printers.h"
#include "support/recording_crawl_host.h"
#include "support/varied_site.h"

#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pellucor;
using pellucor::test::RecordingCrawlHost;
using pellucor::test::VariedSite;

namespace {

// The state between two steps, as a journal would keep it.
struct Moment {
    CrawlOptions options;
    CrawlRun run;
    QStringList urls;
    QList<FileEntry> files;
};

class SnapshotHost : public RecordingCrawlHost {
public:
    SharedRunState *state = nullptr;
    QList<Moment> moments;
    std::function<void()> afterStep;

    // afterStep acts between two steps, as the user does; the moment taken then holds it.
    void onMainThread(const std::function<void()> &step) override {
        step();
        if (afterStep)
            afterStep();
        Moment moment{state->crawlOptions, state->run, state->urlList.entries(), {}};
        for (qsizetype i = 0; i < state->fileList.size(); ++i)
            moment.files.append(state->fileList.at(i));
        moments.append(moment);
    }
};

struct Lists {
    QStringList urls;
    QStringList files;
    QList<bool> checks;
    CrawlEnd end = CrawlEnd::Running;
};

Lists ListsOf(const SharedRunState &state) {
    Lists lists{state.urlList.entries(), state.fileList.urls(), {}, state.run.end};
    for (qsizetype i = 0; i < state.fileList.size(); ++i)
        lists.checks.append(state.fileList.isChecked(i));
    return lists;
}

// The server never sees what follows "#".
QString Document(const QString &url) {
    return url.section(QLatin1Char('#'), 0, 0);
}

void SetOptions(SharedRunState &state, int connections) {
    state.crawlOptions.IgnoreExtensions = defaults::IgnoreExtensions();
    state.crawlOptions.ConnectionTimeout = 3000;
    state.crawlOptions.ResponseTimeout = 5000;
    state.crawlOptions.Agent = QStringLiteral("PellucorTest");
    state.crawlOptions.Connections = connections;
}

Lists Crawl(const VariedSite &site, int connections, SnapshotHost &host, SharedRunState &state,
            qint64 fileLimit = 9999) {
    SetOptions(state, connections);
    host.state = &state;
    host.fileExtensionsValue = QString(VariedSite::kExtensions);
    host.startLines = {site.startUrl(), QStringLiteral("  "), site.bigPage()};
    host.fileLimitValue = fileLimit;
    TCollector collector(state, host);
    collector.start();
    collector.wait();
    EXPECT_EQ(collector.failureMessage(), QString());
    return ListsOf(state);
}

// Continues the crawl a moment describes, after a round trip through a journal file.
Lists Continue(const Moment &moment, int connections, const QString &journal,
               const VariedSite &site) {
    SharedRunState paused;
    paused.crawlOptions = moment.options;
    paused.run = moment.run;
    for (const QString &url : moment.urls)
        paused.urlList.append(url);
    for (const FileEntry &file : moment.files)
        paused.fileList.append(file.url, file.checked);
    {
        CrawlRecorder recorder(JournalStore::Create(journal), paused, false, 0);
        recorder.capture(paused);
    }
    SharedRunState state;
    JournalStore::Open(journal, true)->read().restoreInto(state);
    state.crawlOptions.Connections = connections;

    RecordingCrawlHost host;
    // What the window shows now matters no more: the crawl goes on with what it stored.
    host.fileExtensionsValue = QStringLiteral("exe");
    host.recursiveValue = !state.run.recursive;
    host.scope = state.run.scope;
    host.fileLimitValue = state.run.fileLimit;
    host.startLines = {QStringLiteral("http://elsewhere.test/")};
    const qsizetype before = site.server.requests().size();
    TCollector collector(state, host);
    collector.setContinuing(true);
    collector.start();
    collector.wait();
    EXPECT_EQ(collector.failureMessage(), QString());
    EXPECT_EQ(host.endOfRunCalls, 1);

    // It went on from where it was: no page before its position was asked for again (unless
    // an entry from there on is the same document).
    QSet<QString> ahead;
    for (qsizetype i = qMax(moment.run.cursor, qsizetype(0)); i < state.urlList.size(); ++i)
        ahead.insert(Document(state.urlList.at(i)).mid(site.server.baseUrl().size()));
    ahead.insert(QStringLiteral("/q5.html")); // where /r.html leads
    const QList<pellucor::test::TestServer::LoggedRequest> requests = site.server.requests();
    for (qsizetype i = before; i < requests.size(); ++i)
        EXPECT_TRUE(ahead.contains(requests.at(i).path)) << requests.at(i).path.toStdString();
    return ListsOf(state);
}

// Moments worth continuing from: evenly spread ones, and every one inside the big page.
QList<qsizetype> Chosen(const QList<Moment> &moments, const QString &bigPage, int spread) {
    QList<qsizetype> chosen;
    for (qsizetype i = 0; i < moments.size(); ++i) {
        const Moment &m = moments.at(i);
        const bool insideBig = m.run.begun && m.run.cursor >= 0 && m.run.cursor < m.urls.size() &&
                               m.urls.at(m.run.cursor) == bigPage && m.run.offersDone > 0 &&
                               m.run.offersDone < VariedSite::kBigPageLinks;
        if (insideBig || i % (moments.size() / spread + 1) == 0 || i == moments.size() - 1)
            chosen.append(i);
    }
    return chosen;
}

} // namespace

TEST(CrawlContinue, FromAnyMomentTheListsComeOutAsIfItNeverPaused) {
    VariedSite site;
    QTemporaryDir dir;
    SnapshotHost host;
    SharedRunState state;
    const Lists whole = Crawl(site, 4, host, state);
    ASSERT_GT(whole.urls.size(), 100);
    ASSERT_GT(whole.files.size(), 150);
    EXPECT_EQ(whole.end, CrawlEnd::Finished);

    const QList<qsizetype> chosen = Chosen(host.moments, site.bigPage(), 10);
    int insideBig = 0;
    for (const qsizetype i : chosen) {
        const Moment &moment = host.moments.at(i);
        if (!moment.run.begun)
            continue; // before its start lines were in, a crawl is started anew
        insideBig +=
            moment.run.offersDone > 0 && moment.urls.at(moment.run.cursor) == site.bigPage();
        const int connections = i % 3 == 0 ? 1 : 3;
        SCOPED_TRACE(
            QStringLiteral("moment %1 of %2 (entry %3, files %4, offers %5), %6 connections")
                .arg(i)
                .arg(host.moments.size())
                .arg(moment.run.cursor)
                .arg(moment.run.filesDone)
                .arg(moment.run.offersDone)
                .arg(connections)
                .toStdString());
        const Lists continued =
            Continue(moment, connections, dir.filePath(QStringLiteral("journal.db")), site);
        EXPECT_EQ(continued.urls, whole.urls);
        EXPECT_EQ(continued.files, whole.files);
        EXPECT_EQ(continued.end, CrawlEnd::Finished);
    }
    // The big page's links reach the window in several steps, and crawls went on from
    // between them.
    EXPECT_GE(insideBig, 2);
}

// Stop at different moments, even inside a page's file step or between its admission steps,
// then Continue: the stopped crawl says it can go on, and goes on to the same lists.
TEST(CrawlContinue, StoppedCrawlsGoOnToTheSameLists) {
    VariedSite site(10);
    QTemporaryDir dir;
    SnapshotHost plain;
    SharedRunState plainState;
    const Lists whole = Crawl(site, 2, plain, plainState);
    const qsizetype steps = plain.moments.size();

    for (const qsizetype stopAt : {qsizetype(3), steps / 5, steps / 2, steps - 20}) {
        SCOPED_TRACE(stopAt);
        SnapshotHost host;
        SharedRunState state;
        host.afterStep = [&] {
            if (host.moments.size() == stopAt)
                state.stopRequested.set();
        };
        const Lists stopped = Crawl(site, 4, host, state);
        EXPECT_EQ(stopped.end, CrawlEnd::Stopped);
        EXPECT_TRUE(state.run.canContinue());
        EXPECT_LT(stopped.urls.size() + stopped.files.size(),
                  whole.urls.size() + whole.files.size());
        const Lists continued =
            Continue(host.moments.last(), 2, dir.filePath(QStringLiteral("journal.db")), site);
        EXPECT_EQ(continued.urls, whole.urls);
        EXPECT_EQ(continued.files, whole.files);
    }
}

// The file limit ends a crawl for good: continued from before the limit it stops at the same
// file; once reached, there is nothing to continue.
TEST(CrawlContinue, TheFileLimitStopsAContinuedCrawlWhereItStoppedTheWhole) {
    VariedSite site(5);
    QTemporaryDir dir;
    SnapshotHost host;
    SharedRunState state;
    const Lists whole = Crawl(site, 3, host, state, 60);
    ASSERT_EQ(whole.files.size(), 60);
    EXPECT_EQ(whole.end, CrawlEnd::Finished);
    EXPECT_TRUE(state.run.limitReached);
    EXPECT_FALSE(state.run.canContinue());
    for (const qsizetype i : Chosen(host.moments, site.bigPage(), 6)) {
        const Moment &moment = host.moments.at(i);
        if (!moment.run.begun)
            continue;
        SCOPED_TRACE(i);
        const Lists continued =
            Continue(moment, 2, dir.filePath(QStringLiteral("journal.db")), site);
        EXPECT_EQ(continued.urls, whole.urls);
        EXPECT_EQ(continued.files, whole.files);
    }
}

// What the user did to the File List while the crawl ran stays done: a file deleted right
// after the page that found it, and a check mark taken off, as the uninterrupted crawl with
// the same edits at the same moment has them, continued from any moment after the edits.
TEST(CrawlContinue, TheUsersEditsOfTheFileListSurviveThePause) {
    VariedSite site(5);
    QTemporaryDir dir;
    const QString deleted = site.server.url(QStringLiteral("/files/big0.pdf"));
    const QString unchecked = site.server.url(QStringLiteral("/files/big40.pdf"));
    auto editAfterBigFiles = [&](SnapshotHost &host, SharedRunState &state) {
        host.afterStep = [&, edited = false]() mutable {
            const CrawlRun &run = state.run;
            if (edited || !run.begun || run.cursor >= state.urlList.size() ||
                state.urlList.at(run.cursor) != site.bigPage() || run.filesDone == 0)
                return;
            for (qsizetype i = 0; i < state.fileList.size(); ++i) {
                if (state.fileList.url(i) == unchecked)
                    state.fileList.setChecked(i, false);
            }
            for (qsizetype i = 0; i < state.fileList.size(); ++i) {
                if (state.fileList.url(i) == deleted) {
                    state.fileList.removeAt(i);
                    break;
                }
            }
            edited = true;
        };
    };
    SnapshotHost host;
    SharedRunState state;
    editAfterBigFiles(host, state);
    const Lists whole = Crawl(site, 3, host, state);
    ASSERT_FALSE(whole.files.contains(deleted));
    ASSERT_FALSE(whole.checks.at(whole.files.indexOf(unchecked)));

    int after = 0;
    for (const qsizetype i : Chosen(host.moments, site.bigPage(), 6)) {
        const Moment &moment = host.moments.at(i);
        bool edited = true;
        for (const FileEntry &file : moment.files)
            edited = edited && file.url != deleted;
        if (!moment.run.begun || !edited || moment.files.size() < 100)
            continue;
        ++after;
        SCOPED_TRACE(i);
        const Lists continued =
            Continue(moment, 2, dir.filePath(QStringLiteral("journal.db")), site);
        EXPECT_EQ(continued.urls, whole.urls);
        EXPECT_EQ(continued.files, whole.files);
        EXPECT_EQ(continued.checks, whole.checks);
    }
    EXPECT_GE(after, 3);
}
