#pragma once

#include "cli/progress_line.h"
#include "core/crawler/crawl_host.h"
#include "core/crawler/decision_tally.h"

#include <QStringList>

#include <functional>

namespace pellucor::cli {

// The crawl's host on the command line: the options come from the arguments, the window's
// status texts go to the progress line, and each main-thread step runs on the spot (the
// process's main thread only waits for the crawl).
class ConsoleCrawlHost : public CrawlHost {
public:
    struct Inputs {
        bool recursive = true;
        QString fileExtensions;
        QString ignoreUrlsText;
        QStringList startLines;
        ScopeMode scope = ScopeMode::DomainNameOnly;
        qint64 fileLimit = 9999;
    };

    // Pages that cannot be loaded are reported as they happen unless quiet.
    ConsoleCrawlHost(Inputs inputs, ProgressLine &progress, bool quiet);

    void onMainThread(const std::function<void()> &step) override { step(); }
    bool recursive() override { return m_inputs.recursive; }
    QString fileExtensions() override { return m_inputs.fileExtensions; }
    QString ignoreUrlsText() override { return m_inputs.ignoreUrlsText; }
    int startLineCount() override { return int(m_inputs.startLines.size()); }
    QString startLine(int index) override { return m_inputs.startLines.at(index); }
    ScopeMode scopeMode() override { return m_inputs.scope; }
    qint64 fileLimit() override { return m_inputs.fileLimit; }
    void urlListGrew(qsizetype count) override;
    void fileListGrew(qsizetype count) override;
    void setFilesStatus(const QString &) override {}
    void setActivity(const QString &text) override;
    void pageFetched(const QString &url, const QString &error, bool gotText) override;
    void pageCut(const QString &url, qint64 limit) override;
    void decided(const QList<CrawlDecision> &decisions) override;
    // The run folds its decisions here itself unless every offer is to be written.
    DecisionTally *decisionTally() override {
        return m_distinctOutput && !m_offerOutput ? &m_tally : nullptr;
    }
    // Where the decisions go as tab-separated lines, a batch at a time; none: nowhere.
    // everyOffer: one line per offer as the run decides; otherwise one line per distinct
    // decision, written by writeDecisions().
    void setDecisionOutput(std::function<void(const QString &lines)> output, bool everyOffer) {
        (everyOffer ? m_offerOutput : m_distinctOutput) = std::move(output);
    }
    // Writes the distinct decisions gathered so far.
    void writeDecisions();
    void endOfRun() override;

    // Pages that came, in full or in part (cut off part-way, with some text).
    qsizetype pagesLoaded() const { return m_loaded; }
    qsizetype pagesFailed() const { return m_failed; }
    // Start addresses that failed, in full or part-way: requests the user made by name.
    qsizetype startPagesFailed() const { return m_startFailed; }
    qsizetype startPages() const { return qMax(m_startPages, qsizetype(0)); }
    void beep() override {}

private:
    void refresh();

    Inputs m_inputs;
    ProgressLine &m_progress;
    qsizetype m_urls = 0;
    qsizetype m_files = 0;
    qsizetype m_loaded = 0;
    qsizetype m_failed = 0;
    qsizetype m_fetched = 0;
    qsizetype m_startPages = -1; // the URL List's size before the first visit
    qsizetype m_startFailed = 0;
    QStringList m_cut;
    std::function<void(const QString &)> m_offerOutput;    // one line per offer
    std::function<void(const QString &)> m_distinctOutput; // one per distinct decision
    DecisionTally m_tally;
    bool m_quiet = false;
    QString m_activity;
};

} // namespace pellucor::cli
