#pragma once

#include "cli/progress_line.h"
#include "core/crawler/crawl_host.h"
#include "core/crawler/decision_tally.h"

#include <QIODevice>
#include <QStringList>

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
    void pageFetched(const QString &url, const QString &error) override;
    void pageCut(const QString &url, qint64 limit) override;
    void decided(const QList<CrawlDecision> &decisions) override;
    // The run folds its decisions here itself unless every offer is to be written.
    DecisionTally *decisionTally() override {
        return m_distinctOutput && !m_offerOutput ? &m_tally : nullptr;
    }
    // Where the decisions go; none: nowhere. everyOffer writes one line per offer as the run
    // decides; otherwise one line per distinct decision is written by writeDecisions().
    void setDecisionOutput(QIODevice *output, bool everyOffer);
    // Writes the distinct decisions gathered so far (for an output that is not every offer's).
    void writeDecisions();
    void endOfRun() override;

    qsizetype pagesLoaded() const { return m_loaded; }
    qsizetype pagesFailed() const { return m_failed; }
    void beep() override {}

private:
    void refresh();

    Inputs m_inputs;
    ProgressLine &m_progress;
    qsizetype m_urls = 0;
    qsizetype m_files = 0;
    qsizetype m_loaded = 0;
    qsizetype m_failed = 0;
    QStringList m_cut;
    QIODevice *m_offerOutput = nullptr;    // one line per offer
    QIODevice *m_distinctOutput = nullptr; // one line per distinct decision, at the end
    DecisionTally m_tally;
    bool m_quiet = false;
    QString m_activity;
};

} // namespace pellucor::cli
