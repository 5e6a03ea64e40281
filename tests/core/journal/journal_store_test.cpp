/*
 * Checks that a crawl's state written to an SQLite journal comes back unchanged, and that bad
 * files are refused without being altered. A state from FillSample goes into a JournalStore
 * through a CrawlRecorder or through hand-made JournalBatch objects; ReadBack then opens the file
 * anew, so ExpectRecordIs compares what is on disk and not what a recorder still holds in memory.
 * A recorder therefore has to be flushed or destroyed before the file is read. The later tests
 * work on the store itself: unreadable and empty files, copies taken while a JournalWriter is
 * busy, and a copy adopted as the journal of another place.
 */
#include "core/journal/crawl_recorder.h"
#include "core/journal/journal_store.h"
#include "core/journal/journal_writer.h"
#include "core/journal/sqlite_database.h"
#include "support/qt_printers.h"
#include "support/test_files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using namespace pellucor;
using pellucor::test::Entries;
using pellucor::test::ReadFile;
using pellucor::test::WriteFile;

namespace {

// A text no UTF-8 can carry: a high surrogate with nothing after it.
const QString kLoneSurrogate =
    QStringLiteral("http://site.test/") + QChar(0xD83D) + QStringLiteral(".html");

// A crawl state with something in every field a journal keeps.
void FillSample(SharedRunState &state) {
    CrawlOptions &options = state.crawlOptions;
    options.FileExtensions = QStringLiteral("pdf zip");
    options.IgnoreExtensions = QStringLiteral("css js");
    options.ConnectionTimeout = 1234;
    options.ResponseTimeout = 5678;
    // The quotes and the non-ASCII letters show a text pasted into an SQL statement or stored in a
    // narrow encoding.
    options.Agent = QStringLiteral("Agent \"quoted\" Ünïcode");
    options.Connections = 7;
    // More than 32 bits hold: cut to 32 bits it would come back as 705,032,704.
    options.MaxPageSize = 5'000'000'000;
    options.MinimumSpeed = 0;
    options.MinimumSpeedSeconds = 9;
    CrawlRun &run = state.run;
    run.begun = true;
    run.recursive = false;
    // The CR LF pairs and the blank line between them have to survive, as the text is compared as
    // a whole and not line by line.
    run.ignoreUrlsText = QStringLiteral("*unwanted*\r\n\r\n*[x]*");
    // The empty middle line and the outer spaces must be kept, so that the list still has three
    // entries and none of them is trimmed.
    run.startLines = {QStringLiteral("http://site.test/"), QString(),
                      QStringLiteral("  http://other.test/ümlaut  ")};
    run.scope = ScopeMode::AllDomainNames;
    run.fileLimit = 77;
    // An index into the URL List filled below, which gets four entries; it has to lie within what
    // that list allows, because read() refuses a journal whose cursor is beyond it.
    run.cursor = 2;
    run.filesDone = 3;
    run.offersDone = 4001;
    run.pageCounted = true;
    run.startEntries = 2;
    run.pagesLoaded = 2;
    run.pagesFailed = 1;
    run.startPagesFailed = 1;
    run.end = CrawlEnd::Stopped;
    for (const QString &url :
         {QStringLiteral("http://site.test/"), QStringLiteral("http://other.test/ümlaut"),
          kLoneSurrogate, QStringLiteral("http://site.test/a b#frag")})
        state.urlList.append(url);
    // Three rows with the marks on, off, on. The edits in the first recorder test rely on these
    // positions: row 0 starts checked, and row 1 is the one removed.
    state.fileList.append(QStringLiteral("http://site.test/one.pdf"), true);
    state.fileList.append(QStringLiteral("http://site.test/two.zip"), false);
    state.fileList.append(kLoneSurrogate + QStringLiteral(".pdf"), true);
}

// Compares field by field, so a failure names the field; a field added to the journal needs a line
// here to be covered. Facts about files are not compared, because SharedRunState is not where
// these tests put them: they go straight to the recorder.
void ExpectRecordIs(const CrawlRecord &record, const SharedRunState &state) {
    const CrawlOptions &a = record.options, &b = state.crawlOptions;
    EXPECT_EQ(a.FileExtensions, b.FileExtensions);
    EXPECT_EQ(a.IgnoreExtensions, b.IgnoreExtensions);
    EXPECT_EQ(a.ConnectionTimeout, b.ConnectionTimeout);
    EXPECT_EQ(a.ResponseTimeout, b.ResponseTimeout);
    EXPECT_EQ(a.Agent, b.Agent);
    EXPECT_EQ(a.Connections, b.Connections);
    EXPECT_EQ(a.MaxPageSize, b.MaxPageSize);
    EXPECT_EQ(a.MinimumSpeed, b.MinimumSpeed);
    EXPECT_EQ(a.MinimumSpeedSeconds, b.MinimumSpeedSeconds);
    const CrawlRun &r = record.run, &s = state.run;
    EXPECT_EQ(r.begun, s.begun);
    EXPECT_EQ(r.recursive, s.recursive);
    EXPECT_EQ(r.ignoreUrlsText, s.ignoreUrlsText);
    EXPECT_EQ(r.startLines, s.startLines);
    EXPECT_EQ(r.scope, s.scope);
    EXPECT_EQ(r.fileLimit, s.fileLimit);
    EXPECT_EQ(r.cursor, s.cursor);
    EXPECT_EQ(r.filesDone, s.filesDone);
    EXPECT_EQ(r.offersDone, s.offersDone);
    EXPECT_EQ(r.pageCounted, s.pageCounted);
    EXPECT_EQ(r.startEntries, s.startEntries);
    EXPECT_EQ(r.pagesLoaded, s.pagesLoaded);
    EXPECT_EQ(r.pagesFailed, s.pagesFailed);
    EXPECT_EQ(r.startPagesFailed, s.startPagesFailed);
    EXPECT_EQ(r.limitReached, s.limitReached);
    EXPECT_EQ(r.end, s.end);
    EXPECT_EQ(record.urls, state.urlList.entries());
    // Stops before the loop when the sizes differ, since the loop would otherwise index past the
    // shorter list. An ASSERT leaves only this helper, and the calling test runs on.
    ASSERT_EQ(record.files.size(), state.fileList.size());
    for (qsizetype i = 0; i < record.files.size(); ++i) {
        EXPECT_EQ(record.files.at(i).url, state.fileList.url(i)) << i;
        EXPECT_EQ(record.files.at(i).checked, state.fileList.isChecked(i)) << i;
    }
}

// Opens for reading only, and may be called while a recorder still has the same journal open, as
// the first test does after flush().
CrawlRecord ReadBack(const QString &path) {
    return JournalStore::Open(path, false)->read();
}

} // namespace

// The journal follows the state through every kind of change the window and the crawl make,
// captured at arbitrary moments, and gives back exactly the state of the last capture.
TEST(CrawlRecorder, TheJournalFollowsAppendsEditsAndFacts) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("journal.db"));
    SharedRunState state;
    FillSample(state);
    FileFacts big{123456, QStringLiteral("application/pdf"), QString()};
    FileFacts failed{-1, QString(), QStringLiteral("Timed out")};
    {
        CrawlRecorder recorder(JournalStore::Create(path), state, false, 0);
        recorder.capture(state);
        // ReadBack uses a connection of its own and sees only what has been committed, so the
        // capture must be written out before the next line.
        recorder.flush();
        ExpectRecordIs(ReadBack(path), state);

        // Appends only: the rows after the last capture.
        state.urlList.append(QStringLiteral("http://site.test/later.html"));
        state.fileList.append(QStringLiteral("http://site.test/three.pdf"));
        state.run.cursor = 3;
        state.run.end = CrawlEnd::Running;
        // Facts are kept by URL and not by row, so these must still be found after the removal and
        // the reordering further down.
        recorder.noteFacts(QStringLiteral("http://site.test/one.pdf"), big);
        recorder.capture(state);
        // The user's edits, then more appends before the next capture.
        state.fileList.setChecked(0, false);
        // The last capture held four files. This removal leaves three and the append below makes
        // four again, so the length of the list alone would not reveal that its rows have changed.
        state.fileList.removeAt(1);
        state.fileList.reorder({2, 0, 1});
        state.fileList.append(QStringLiteral("http://site.test/four.pdf"), false);
        recorder.noteFacts(QStringLiteral("http://site.test/three.pdf"), failed);
        recorder.capture(state);
        recorder.flush();
        const CrawlRecord record = ReadBack(path);
        ExpectRecordIs(record, state);
        // Both facts are expected although they were noted before different captures with no flush
        // between them: the second capture must not push out what the first one brought.
        ASSERT_EQ(record.facts.size(), 2);
        EXPECT_EQ(record.facts.value(QStringLiteral("http://site.test/one.pdf")).size, 123456);
        EXPECT_EQ(record.facts.value(QStringLiteral("http://site.test/one.pdf")).type,
                  QStringLiteral("application/pdf"));
        EXPECT_EQ(record.facts.value(QStringLiteral("http://site.test/three.pdf")).error,
                  QStringLiteral("Timed out"));

        // A File List emptied and refilled, with the facts let go.
        state.fileList.clear();
        state.fileList.append(QStringLiteral("http://site.test/new.pdf"));
        // Emptying the File List does not by itself tell the recorder to drop its facts, which are
        // keyed by URL, so that is asked for separately.
        recorder.noteFactsCleared();
        state.run.end = CrawlEnd::Finished;
        recorder.capture(state);
    } // closing writes what was captured
    // The journal is one file again once closed: its WAL went into it.
    EXPECT_EQ(Entries(dir.path()), QStringList{QStringLiteral("journal.db")});
    // Read only after the folder has been listed, because opening a WAL database can create its
    // side files again.
    const CrawlRecord record = ReadBack(path);
    ExpectRecordIs(record, state);
    EXPECT_TRUE(record.facts.isEmpty());
}

// A recorder picking up a journal it was read from writes only what changes afterwards.
TEST(CrawlRecorder, AContinuedJournalGetsOnlyTheNewRows) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("journal.db"));
    SharedRunState state;
    FillSample(state);
    {
        CrawlRecorder recorder(JournalStore::Create(path), state, false, 0);
        recorder.capture(state);
    }
    SharedRunState again;
    ReadBack(path).restoreInto(again);
    {
        // The recorder is built before the state changes, since it takes what the state holds at
        // this point as already stored. The sample has URLs 0 to 3, so the one appended next
        // becomes number 4, where the cursor is then set.
        CrawlRecorder recorder(JournalStore::Open(path, true), again, true, 0);
        again.urlList.append(QStringLiteral("http://site.test/next.html"));
        again.run.cursor = 4;
        recorder.capture(again);
    }
    ExpectRecordIs(ReadBack(path), again);
}

// Batches that wait while the disk is busy merge into one that writes what the sequence would.
TEST(JournalBatch, MergedBatchesWriteWhatTheSequenceWrites) {
    QTemporaryDir dir;
    // The number in each URL equals its position in the list, so a row written to the wrong place
    // shows up in the comparison.
    auto urls = [](int from, int count) {
        QStringList list;
        for (int i = from; i < from + count; ++i)
            list.append(QStringLiteral("http://site.test/%1").arg(i));
        return list;
    };
    SharedRunState sample;
    FillSample(sample);
    // Builds one batch. File URLs are numbered from 1000 up to keep them apart from the page URLs,
    // and the rows of a batch share one mark: checked when the batch has an even number of files,
    // unchecked when odd. In the second sequence files 1000 and 1001 thus come first unchecked, in
    // a batch of three, and then checked, in the replacing batch of two.
    auto batch = [&](bool setup, bool urlsReplaced, int urlsFrom, int urlCount, bool filesReplaced,
                     int filesFrom, int fileCount, int cursor) {
        JournalBatch b;
        b.setup = setup;
        b.options = sample.crawlOptions;
        b.run = sample.run;
        b.run.cursor = cursor;
        b.urlsReplaced = urlsReplaced;
        b.urlsFrom = urlsFrom;
        b.urls = urls(urlsFrom, urlCount);
        b.filesReplaced = filesReplaced;
        b.filesFrom = filesFrom;
        for (const QString &url : urls(filesFrom + 1000, fileCount))
            b.files.append({url, fileCount % 2 == 0});
        return b;
    };
    // In the last sequence the first batch writes URLs 0 to 4 and the second starts at 3 with four
    // more, which makes 7 rows, 0 to 6; a merge that merely joined the two would give 9. The files
    // overlap by one row in the same way: 5 and 3 make 7.
    const QList<QList<JournalBatch>> sequences = {
        {batch(true, false, 0, 3, false, 0, 2, 0), batch(false, false, 3, 4, false, 2, 1, 1),
         batch(false, false, 7, 0, false, 3, 0, 2)},
        // A replaced File List between appends, and empty batches before rows come.
        {batch(true, false, 0, 0, false, 0, 0, 0), batch(false, false, 0, 2, false, 0, 3, 0),
         batch(false, false, 2, 1, true, 0, 2, 1), batch(false, false, 3, 2, false, 2, 2, 2)},
        // Rows overwritten where a later batch starts inside an earlier one.
        {batch(true, true, 0, 5, true, 0, 5, 0), batch(false, false, 3, 4, false, 4, 3, 3)},
    };
    int n = 0;
    for (const QList<JournalBatch> &sequence : sequences) {
        const QString one = dir.filePath(QStringLiteral("one%1.db").arg(n));
        // The increment happens here, so the file names count from 0 while the failure messages
        // below count from 1.
        const QString merged = dir.filePath(QStringLiteral("merged%1.db").arg(n++));
        auto each = JournalStore::Create(one);
        auto all = JournalStore::Create(merged);
        JournalBatch sum;
        for (const JournalBatch &b : sequence) {
            each->write(b);
            // merge() is handed its batch by move and the sequence is const, so it gets a copy.
            JournalBatch copy = b;
            // The sum starts as the first batch itself, which carries the setup; the batch is
            // recognised by its address because batches are not compared by value here.
            if (&b == &sequence.constFirst())
                sum = std::move(copy);
            else
                sum.merge(std::move(copy));
        }
        all->write(sum);
        const CrawlRecord a = each->read(), b = all->read();
        EXPECT_EQ(a.urls, b.urls) << n;
        ASSERT_EQ(a.files.size(), b.files.size()) << n;
        for (qsizetype i = 0; i < a.files.size(); ++i) {
            EXPECT_EQ(a.files.at(i).url, b.files.at(i).url) << n;
            EXPECT_EQ(a.files.at(i).checked, b.files.at(i).checked) << n;
        }
        EXPECT_EQ(a.run.cursor, b.run.cursor) << n;
    }
}

// Whatever a file at the journal's place holds, reading it ends in a message that says what is
// wrong, and the file is left exactly as it was.
TEST(JournalStore, FilesItCannotReadAreRefusedAndLeftAlone) {
    QTemporaryDir dir;
    // A good journal large enough to span many pages, to be spoiled in the cases below.
    const QString good = dir.filePath(QStringLiteral("good.db"));
    {
        // With the 3000 pages below the URL List has 3004 entries, so the cursor of 99999 used in
        // a case lies well beyond it.
        SharedRunState state;
        FillSample(state);
        for (int i = 0; i < 3000; ++i)
            state.urlList.append(QStringLiteral("http://site.test/page/%1.html").arg(i));
        CrawlRecorder recorder(JournalStore::Create(good), state, false, 0);
        recorder.capture(state);
    }
    // Read after the recorder's block has ended: closing has moved the WAL into the file, so these
    // bytes alone are the whole journal.
    const QByteArray goodBytes = ReadFile(good);
    // The case that overwrites the inside replaces bytes 40000 to 48191, which have to exist for
    // the file to keep its length.
    ASSERT_GT(goodBytes.size(), 64 * 1024);

    // Each statement gets a file of its own, named after its hash, so an edit starts from the good
    // bytes and not from an earlier edit.
    auto withSql = [&](const char *sql) {
        const QString path =
            dir.filePath(QStringLiteral("edited%1.db").arg(qHash(QByteArray(sql))));
        WriteFile(path, goodBytes);
        // The database is a temporary that is closed at the end of this statement, before the file
        // is read back with the edit in it.
        SqliteDatabase(path, SqliteDatabase::Mode::ReadWrite).exec(sql);
        return ReadFile(path);
    };
    QByteArray otherProgram;
    {
        const QString path = dir.filePath(QStringLiteral("other.db"));
        SqliteDatabase db(path, SqliteDatabase::Mode::Create);
        db.exec("CREATE TABLE notes(text); INSERT INTO notes VALUES('mine')");
        otherProgram = ReadFile(path);
    }
    struct Case {
        const char *name;
        QByteArray bytes;
        JournalError::Kind kind;
        // Left empty where the details come from damage to the database file; then only the
        // opening words of the message are checked.
        QString message; // with %1 for the path
    };
    // The kind matters as much as the text. A header cut at 60 of SQLite's 100 bytes still begins
    // like a database and counts as damaged, while plain text and a sound database of another
    // program are no journal at all.
    const Case cases[] = {
        {"text", QByteArray("http://site.test/\r\n").repeated(300), JournalError::Kind::NotAJournal,
         QStringLiteral("\"%1\" is not a crawl saved by Pellucor.")},
        {"another program's database", otherProgram, JournalError::Kind::NotAJournal,
         QStringLiteral("\"%1\" is not a crawl saved by Pellucor.")},
        {"a later format", withSql("PRAGMA user_version=2"), JournalError::Kind::Newer,
         QStringLiteral("The crawl in \"%1\" was saved by a newer version of Pellucor (journal "
                        "format 2); this "
                        "version reads format 1.")},
        {"cut short", goodBytes.left(goodBytes.size() / 2), JournalError::Kind::Damaged, {}},
        {"a header cut short", goodBytes.left(60), JournalError::Kind::Damaged, {}},
        {"overwritten inside",
         goodBytes.left(40000) + QByteArray(8192, '\xA5') + goodBytes.mid(40000 + 8192),
         JournalError::Kind::Damaged,
         {}},
        {"a gap in a list", withSql("DELETE FROM url WHERE position = 5"),
         JournalError::Kind::Damaged,
         QStringLiteral("The crawl in \"%1\" is damaged: a list has a gap.")},
        {"an unknown state", withSql("UPDATE setting SET value = 'paused' WHERE key = 'status'"),
         JournalError::Kind::Damaged,
         QStringLiteral("The crawl in \"%1\" is damaged: the state \"paused\" is unknown.")},
        {"a position beyond its list",
         withSql("UPDATE setting SET value = 99999 WHERE key = 'cursor'"),
         JournalError::Kind::Damaged,
         QStringLiteral("The crawl in \"%1\" is damaged: its position lies beyond the URL List.")},
        {"a missing setting", withSql("DELETE FROM setting WHERE key = 'scope'"),
         JournalError::Kind::Damaged,
         QStringLiteral("The crawl in \"%1\" is damaged: \"scope\" is missing.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QStringLiteral("case.db"));
        JournalStore::Remove(path);
        WriteFile(path, c.bytes);
        // The bytes are written once for both passes, so the writable one gets the file as the
        // read-only one left it.
        for (const bool writable : {false, true}) {
            try {
                // The error may come from opening or from reading; both calls are in the try block
                // because the test does not depend on which one notices.
                JournalStore::Open(path, writable)->read();
                ADD_FAILURE() << "read without an error";
            } catch (const JournalError &error) {
                EXPECT_EQ(error.kind(), c.kind);
                if (!c.message.isEmpty())
                    EXPECT_EQ(error.message(), c.message.arg(path));
                else
                    EXPECT_TRUE(error.message().startsWith(
                        QStringLiteral("The crawl in \"%1\" is damaged").arg(path)))
                        << error.message().toStdString();
            }
            // Opening for writing must not repair or convert a refused file either, so the bytes
            // are compared after both kinds of attempt.
            EXPECT_EQ(ReadFile(path), c.bytes);
        }
        JournalStore::Remove(path);
    }
}

// A journal whose creation was cut short before its first commit holds no crawl: read as
// such, and made a journal anew where it may be written.
TEST(JournalStore, AnEmptyFileHoldsNoCrawl) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("journal.db"));
    WriteFile(path, {});
    try {
        // Here opening alone has to throw; for a writable store the same empty file is accepted,
        // and holdsCrawl() stays false until a batch with the setup is written.
        JournalStore::Open(path, false);
        ADD_FAILURE() << "opened";
    } catch (const JournalError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("\"%1\" holds no crawl.").arg(path));
    }
    auto store = JournalStore::Open(path, true);
    EXPECT_FALSE(store->holdsCrawl());
    SharedRunState state;
    FillSample(state);
    JournalBatch batch;
    batch.setup = true;
    batch.options = state.crawlOptions;
    batch.run = state.run;
    batch.urls = state.urlList.entries();
    store->write(batch);
    EXPECT_TRUE(store->holdsCrawl());
}

// Save Crawl while the crawl writes: each copy is one self-contained file holding one moment
// of the journal (read() refuses gaps), and a copy opened elsewhere continues as it stood.
TEST(JournalStore, SavedCopiesAreWholeWhileTheJournalIsWritten) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("journal.db"));
    SharedRunState state;
    FillSample(state);
    std::atomic<bool> writing{true};
    auto writer = std::make_unique<JournalWriter>(JournalStore::Create(path));
    // The thread only reads the state, and the main thread leaves it alone until the join, so it
    // needs no lock; the flag that both use is atomic.
    std::thread crawl([&] {
        JournalBatch first;
        first.setup = true;
        first.options = state.crawlOptions;
        first.run = state.run;
        writer->post(first);
        for (int i = 0; i < 400 && writing; ++i) {
            JournalBatch batch;
            batch.run = state.run;
            batch.run.cursor = 0;
            // Batches follow each other without a gap: batch 3 holds positions 150 to 199.
            batch.urlsFrom = i * 50;
            for (int j = 0; j < 50; ++j)
                batch.urls.append(QStringLiteral("http://site.test/%1/%2.html").arg(i).arg(j));
            writer->post(batch);
            // 400 batches at 2 ms take at least 800 ms, against 320 ms of waiting in the loop of
            // eight copies, so copies are taken while rows are still coming.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    QList<qsizetype> sizes;
    const QString copies = dir.filePath(QStringLiteral("copies"));
    QDir().mkpath(copies);
    for (int i = 0; i < 8; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
        // The same name each time, so from the second round on a copy has to replace the one
        // before it.
        const QString copy = copies + QStringLiteral("/saved.crawl");
        JournalStore::SaveCopy(path, copy);
        const CrawlRecord record = ReadBack(copy);
        sizes.append(record.urls.size());
        EXPECT_EQ(record.urls.size() % 50, 0); // whole batches only
        EXPECT_EQ(Entries(copies),
                  QStringList{QStringLiteral("saved.crawl")}); // no WAL, no leftovers
    }
    writing = false;
    // The join comes before the reset because the thread posts through this pointer.
    crawl.join();
    writer.reset();
    // A later copy may equal the one before it but must not hold less.
    EXPECT_TRUE(std::is_sorted(sizes.begin(), sizes.end()));
    // Zero is a multiple of 50 too, so without this check copies that stayed empty would pass.
    EXPECT_GT(sizes.last(), 0);

    // Opened on another machine: the copy becomes that machine's journal.
    const QString other = dir.filePath(QStringLiteral("elsewhere/journal.db"));
    QDir().mkpath(dir.filePath(QStringLiteral("elsewhere")));
    const CrawlRecord adopted = JournalStore::Adopt(copies + QStringLiteral("/saved.crawl"), other);
    EXPECT_EQ(adopted.urls, ReadBack(other).urls);
    EXPECT_EQ(adopted.urls.size(), sizes.last());

    // A copy that cannot be made says where, and leaves nothing behind.
    try {
        JournalStore::SaveCopy(path, dir.filePath(QStringLiteral("no/such/folder/saved.crawl")));
        ADD_FAILURE() << "saved";
    } catch (const JournalError &error) {
        EXPECT_TRUE(error.message().startsWith(
            QStringLiteral("Cannot save the crawl as \"%1\"")
                .arg(dir.filePath(QStringLiteral("no/such/folder/saved.crawl")))))
            << error.message().toStdString();
    }
    // Adopting a file that is not a crawl keeps the journal that was there.
    WriteFile(dir.filePath(QStringLiteral("notes.txt")), "not a crawl");
    // There is a good journal at the target by now, so the source has to be found readable before
    // anything there is replaced.
    EXPECT_THROW(JournalStore::Adopt(dir.filePath(QStringLiteral("notes.txt")), other),
                 JournalError);
    EXPECT_EQ(ReadBack(other).urls, adopted.urls);
}
