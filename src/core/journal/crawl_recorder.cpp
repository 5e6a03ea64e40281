/*
 * Compares a crawl's shared state with what was last handed to the journal writer and posts only
 * the difference. The constructor sets the starting marks, the note methods collect facts between
 * captures, and capture builds a batch, moves the marks and posts it. The marks must match what
 * has been posted, or later batches would miss or repeat entries. Writer failures surface when
 * checkFailure runs, which capture and flush both do.
 */
#include "core/journal/crawl_recorder.h"

#include "core/journal/journal_store.h"
#include "core/journal/journal_writer.h"

namespace pellucor {
namespace {

// A field left out of this comparison does not cause a batch by its own change; it travels only
// when something else does.
bool SamePosition(const CrawlRun &a, const CrawlRun &b) {
    return a.begun == b.begun && a.scope == b.scope && a.fileLimit == b.fileLimit &&
           a.cursor == b.cursor && a.filesDone == b.filesDone && a.offersDone == b.offersDone &&
           a.pageCounted == b.pageCounted && a.startEntries == b.startEntries &&
           a.pagesLoaded == b.pagesLoaded && a.pagesFailed == b.pagesFailed &&
           a.startPagesFailed == b.startPagesFailed && a.limitReached == b.limitReached &&
           a.end == b.end;
}

} // namespace

int CrawlRecorder::DefaultIntervalMs() {
    bool ok = false;
    const int fromEnvironment = qEnvironmentVariableIntValue("PELLUCOR_JOURNAL_INTERVAL_MS", &ok);
    // An unset or non-numeric variable gives 500; 5000 is cut to 1000 and -1 becomes 0.
    return ok ? qBound(0, fromEnvironment, 1000) : 500;
}

// The path is read before store is moved into the writer, so m_path has to be declared ahead of
// m_writer in the class.
CrawlRecorder::CrawlRecorder(std::unique_ptr<JournalStore> store, const SharedRunState &state,
                             bool stateWritten, int intervalMs)
    : m_path(store->path()), m_writer(std::make_unique<JournalWriter>(std::move(store))),
      m_intervalMs(intervalMs) {
    m_sinceCapture.start();
    // A state the journal already holds becomes the starting mark, so the first capture posts only
    // what has changed since.
    if (stateWritten) {
        m_setupWritten = state.run.begun;
        m_urlsWritten = state.urlList.size();
        m_filesWritten = state.fileList.size();
        m_fileEdits = state.fileList.edits();
        m_runWritten = state.run;
        m_anyWritten = true;
    }
}

CrawlRecorder::~CrawlRecorder() = default;

QString CrawlRecorder::failure() const {
    return m_writer->failure();
}

bool CrawlRecorder::checkFailure() {
    if (m_failed)
        return true;
    const QString failure = m_writer->failure();
    if (failure.isEmpty())
        return false;
    // Set before the handler is called, so the failure is reported once even if the handler comes
    // back here.
    m_failed = true;
    if (m_onFailure)
        m_onFailure(failure);
    return true;
}

void CrawlRecorder::noteFacts(const QString &url, const FileFacts &facts) {
    m_facts.insert(url, facts);
}

void CrawlRecorder::noteFactsCleared() {
    // Facts noted before the clearing are dropped; those noted after it travel in the same batch
    // as the replacement mark.
    m_facts.clear();
    m_factsReplaced = true;
}

void CrawlRecorder::capture(const SharedRunState &state) {
    m_sinceCapture.restart();
    if (checkFailure() || !state.run.begun)
        return; // a journal holds crawls only from their first step on

    JournalBatch batch;
    bool changed = !m_anyWritten || !SamePosition(state.run, m_runWritten);
    batch.run = state.run;
    if (!m_setupWritten) {
        batch.setup = true;
        batch.options = state.crawlOptions;
        m_setupWritten = true;
        changed = true;
    }

    const QStringList &urls = state.urlList.entries();
    // Only lengths are compared. A shorter list is sent whole, a longer one from the old length
    // on: 10 written and 13 now gives urlsFrom 10 and three entries.
    if (urls.size() < m_urlsWritten) {
        batch.urlsReplaced = true;
        batch.urls = urls;
    } else if (urls.size() > m_urlsWritten) {
        batch.urlsFrom = m_urlsWritten;
        batch.urls = urls.mid(m_urlsWritten);
    }
    m_urlsWritten = urls.size();

    const FileList &files = state.fileList;
    // A changed edit count means entries already posted may differ, so the whole list goes out
    // instead of the new tail.
    if (files.edits() != m_fileEdits) {
        batch.filesReplaced = true;
        batch.files.reserve(files.size());
        for (qsizetype i = 0; i < files.size(); ++i)
            batch.files.append(files.at(i));
    } else {
        batch.filesFrom = m_filesWritten;
        for (qsizetype i = m_filesWritten; i < files.size(); ++i)
            batch.files.append(files.at(i));
    }
    m_filesWritten = files.size();
    m_fileEdits = files.edits();

    batch.factsReplaced = m_factsReplaced;
    batch.facts = std::move(m_facts);
    // A moved-from container has no guaranteed content, so it is emptied explicitly before new
    // facts are noted.
    m_facts.clear();
    m_factsReplaced = false;

    changed = changed || batch.urlsReplaced || !batch.urls.isEmpty() || batch.filesReplaced ||
              !batch.files.isEmpty() || batch.factsReplaced || !batch.facts.isEmpty();
    if (!changed)
        return;
    m_runWritten = state.run;
    m_anyWritten = true;
    m_writer->post(std::move(batch));
}

void CrawlRecorder::flush() {
    m_writer->flush();
    // Asked after the writer's flush, so a failure it has recorded by then still reaches the
    // handler.
    checkFailure();
}

} // namespace pellucor
