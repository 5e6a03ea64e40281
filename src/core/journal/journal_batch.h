#pragma once

#include "core/crawler/crawl_run.h"
#include "core/crawler/file_list.h"
#include "core/crawler/shared_run_state.h"
#include "core/options/crawl_options.h"
#include "core/probe/file_probe.h"

#include <QHash>
#include <QList>
#include <QStringList>

namespace pellucor {

// What changed in a crawl since the journal was last written, applied in one transaction.
// URL List entries and File List entries are rows by position; the lists of a crawl only grow
// at their end unless the user edits the File List, which then is written whole.
struct JournalBatch {
    bool setup = false;   // options and the run's inputs (written once a crawl has begun)
    CrawlOptions options; // with setup
    CrawlRun run;         // always: where the crawl stands

    bool urlsReplaced = false; // the URL List is urls, from position 0
    qsizetype urlsFrom = 0;    // else urls are the entries from this position on
    QStringList urls;

    bool filesReplaced = false;
    qsizetype filesFrom = 0;
    QList<FileEntry> files;

    bool factsReplaced = false;      // facts replace every fact held
    QHash<QString, FileFacts> facts; // what Check Sizes learnt, by address

    // Takes later into this batch, as if both had been written one after the other.
    void merge(JournalBatch &&later);
};

// Everything a journal holds: enough to show the lists again and to continue the crawl.
struct CrawlRecord {
    CrawlOptions options;
    CrawlRun run;
    QStringList urls;
    QList<FileEntry> files;
    QHash<QString, FileFacts> facts;

    // Puts the options, the position and both lists into state, replacing what it held.
    void restoreInto(SharedRunState &state) const;
};

// What a journal holds, short of its lists: enough to offer the crawl.
struct CrawlOutline {
    CrawlOptions options;
    CrawlRun run;
    qsizetype urls = 0;
    qsizetype files = 0;
};

// The first of a crawl's start lines that holds an address, trimmed: what the crawl is named by.
QString FirstStartLine(const QStringList &startLines);

} // namespace pellucor
