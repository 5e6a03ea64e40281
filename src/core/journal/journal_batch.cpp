/*
 * Folds two pending batches into one that leaves the rows a write of both in turn would, and puts
 * a record read back into live crawl state. Both lists of a batch go through one helper, since
 * they follow the same rule: a later replacement wins outright, otherwise later rows carry on by
 * position.
 */
#include "core/journal/journal_batch.h"

#include "core/text/ascii.h"

namespace pellucor {
namespace {

// Rows from position laterFrom on follow, or overwrite the tail of, the rows held from from.
template <typename List>
void MergeRows(bool &replaced, qsizetype &from, List &rows, bool laterReplaced, qsizetype laterFrom,
               List &&laterRows) {
    if (laterReplaced) {
        replaced = true;
        from = 0;
        rows = std::move(laterRows);
    } else if (!laterRows.isEmpty()) {
        // With nothing held and no replacement pending, the batch has no position of its own yet,
        // so it takes the later one's.
        if (rows.isEmpty() && !replaced) {
            from = laterFrom;
            rows = std::move(laterRows);
        } else {
            // Five rows held from 10 and later rows from 13 keep 13 - 10 = 3 rows, so the later
            // ones take over at position 13.
            rows.resize(qBound(qsizetype(0), laterFrom - from, rows.size()));
            rows.append(std::move(laterRows));
        }
    }
}

} // namespace

void JournalBatch::merge(JournalBatch &&later) {
    if (later.setup) {
        setup = true;
        options = std::move(later.options);
    }
    run = std::move(later.run);
    MergeRows(urlsReplaced, urlsFrom, urls, later.urlsReplaced, later.urlsFrom,
              std::move(later.urls));
    MergeRows(filesReplaced, filesFrom, files, later.filesReplaced, later.filesFrom,
              std::move(later.files));
    if (later.factsReplaced) {
        factsReplaced = true;
        facts = std::move(later.facts);
    } else {
        // For an address in both batches, the later fact overwrites the earlier.
        facts.insert(later.facts);
    }
}

QString FirstStartLine(const QStringList &startLines) {
    for (const QString &line : startLines) {
        const QString trimmed = TrimControl(line);
        if (!trimmed.isEmpty())
            return trimmed;
    }
    return {};
}

void CrawlRecord::restoreInto(SharedRunState &state) const {
    state.crawlOptions = options;
    state.run = run;
    state.urlList.clear();
    for (const QString &url : urls)
        state.urlList.append(url);
    state.fileList.clear();
    for (const FileEntry &file : files)
        state.fileList.append(file.url, file.checked);
}

} // namespace pellucor
