#pragma once

#include "core/crawler/crawl_decision.h"
#include "core/crawler/decision_tally.h"
#include "core/net/http_client.h"
#include "core/options/scope_mode.h"

#include <QString>

#include <functional>
#include <optional>

namespace pellucor {

// What a crawl reads from, and does to, the window that started it.
//
// A crawl runs on its own thread and never touches the window: it hands every such step to
// onMainThread and waits for it. All other methods are called only inside those steps. A
// headless host simply runs each step on the spot; the window runs it on the crawl's thread
// while it keeps its own thread away from the lists (and keeps the controls a step reads
// current), so a step never waits for the window's events or repaints.
class CrawlHost {
public:
    virtual ~CrawlHost() = default;

    // Runs step where the window's state may be read and changed, and returns when it has run:
    // no other step and no reader of the lists runs meanwhile.
    virtual void onMainThread(const std::function<void()> &step) = 0;

    // Read when the run begins.
    virtual bool recursive() = 0;         // Recursive URL Scan
    virtual QString fileExtensions() = 0; // File Extensions, as typed
    virtual QString ignoreUrlsText() = 0; // Ignore URLs, the whole text
    virtual int startLineCount() = 0;     // lines of the Start URLs box
    virtual QString startLine(int index) = 0;

    // Read while the run proceeds, so a change applies at once.
    virtual ScopeMode scopeMode() = 0; // at every admission
    virtual qint64 fileLimit() = 0;    // at every added file

    // Told while the run proceeds.
    virtual void urlListGrew(qsizetype count) = 0;        // after each append to UrlList
    virtual void fileListGrew(qsizetype count) = 0;       // after each append to FileList
    virtual void setFilesStatus(const QString &text) = 0; // "Total Files: n"
    virtual void setActivity(const QString &text) = 0;    // "Loading ...", "Redirecting ..."
    // After each visited entry was fetched: error is empty when the page came, else why not;
    // gotText tells whether any of its text arrived (a page cut off part-way is scanned as far
    // as it got). A page that cannot be had is still an empty page to the crawl; hosts may
    // count or report.
    virtual void pageFetched(const QString &url, const QString &error, bool gotText) {
        Q_UNUSED(url);
        Q_UNUSED(error);
        Q_UNUSED(gotText);
    }
    // When the run records its decisions: every offer's, in offer order, a batch at a time.
    virtual void decided(const QList<CrawlDecision> &decisions) { Q_UNUSED(decisions); }
    // Where a recording run folds its decisions, one row per distinct decision, instead of
    // telling decided() each offer; none: decided(). Touched only inside the run's steps.
    virtual DecisionTally *decisionTally() { return nullptr; }
    // The page was larger than CrawlOptions::MaxPageSize: it was cut there and scanned as far
    // as it got.
    virtual void pageCut(const QString &url, qint64 limit) {
        Q_UNUSED(url);
        Q_UNUSED(limit);
    }

    // A page's own host answered 401 (at most once per host and run): the user name and
    // password to sign in with, or none. Called on the run's thread outside any step, and waits
    // for the answer; the window asks the user when Show Errors is on.
    virtual std::optional<HttpCredentials> askSignIn(const QString &host) {
        Q_UNUSED(host);
        return std::nullopt;
    }
    // The end of the run: restore the window to idle. Also called when the run ended through
    // an error, so nothing stays in its running state.
    virtual void endOfRun() = 0;
    virtual void beep() = 0;
};

} // namespace pellucor
