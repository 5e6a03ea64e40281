#pragma once

#include "core/options/defaults.h"
#include "core/options/scope_mode.h"

#include <QString>
#include <QStringList>

namespace pellucor {

// How a crawl ended, or that it has not.
enum class CrawlEnd {
    Running,  // under way, or its process died while it was
    Stopped,  // by the user (Stop, Ctrl-C, closing the window): it can be continued
    Finished, // every entry visited, or the file limit reached
    Failed,   // ended through an error (an invalid ignore mask)
};

// Where a crawl stands, kept by the crawl in step with its lists: written only inside its
// main-thread steps, together with the changes to UrlList and FileList that the same step
// makes. Taken between two steps, the lists and this record are therefore one consistent
// moment of the crawl, and a crawl continued from them yields exactly the lists the crawl
// would have reached had it never paused.
struct CrawlRun {
    // The start lines are admitted: from here on the crawl is worth keeping and continuing.
    bool begun = false;
    // Read from the window when the crawl began; a continued crawl takes these instead of
    // the window's.
    bool recursive = true;
    QString ignoreUrlsText;
    QStringList startLines;
    // Read while it runs: the values last read, which a continued crawl goes on with.
    ScopeMode scope = ScopeMode::DomainNameOnly;
    qint64 fileLimit = defaults::kFileLimit;

    // The URL List entry being visited; -1 until the start lines are admitted, the length of
    // the URL List once every entry was visited.
    qsizetype cursor = -1;
    // Of that page's file candidates (sorted and resolved), how many have been decided.
    qsizetype filesDone = 0;
    // Of its links in offer order (or of the start lines), how many have been decided.
    qsizetype offersDone = 0;
    // The entry at the cursor was fetched and counted below.
    bool pageCounted = false;
    // How many URL List entries came from the start lines; -1 until they are admitted.
    qsizetype startEntries = -1;
    qsizetype pagesLoaded = 0;      // pages that yielded text, in full or in part
    qsizetype pagesFailed = 0;      // pages that could not be had in full
    qsizetype startPagesFailed = 0; // of those, start entries
    bool limitReached = false;      // the file limit ended the crawl
    CrawlEnd end = CrawlEnd::Running;

    // A crawl that was stopped by the user or whose process died, and so has work left.
    bool canContinue() const {
        return begun && !limitReached && (end == CrawlEnd::Running || end == CrawlEnd::Stopped);
    }
};

} // namespace pellucor
