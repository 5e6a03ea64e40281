#pragma once

#include "core/crawler/crawl_host.h"

#include <QStringList>

#include <atomic>

namespace pellucor {

class TAppForm;

// The crawl's view of the main window.
//
// The run's steps do not wait for the window's thread: each runs on the crawl thread while it
// holds the window's lists lock, which the window takes wherever it reads or edits the lists.
// So a step still sees and changes the lists as if the window stood still, but it never waits
// for a repaint or for the window's events, and the window shows what changed from a timer a
// few times a second (TAppForm::refreshFromRun). The controls the run reads at every admission
// (Domain Scope, File Limit) are kept current here by the window as they change; those read as
// the run begins are taken when Start is pressed.
class WindowCrawlHost : public CrawlHost {
public:
    // What the run reads as it begins, taken from the window's controls at Start.
    struct Inputs {
        bool recursive = true;
        QString fileExtensions;
        QString ignoreUrlsText;
        QStringList startLines;
    };

    explicit WindowCrawlHost(TAppForm &form);

    // On the window's thread: a run is about to start with these inputs.
    void beginRun(Inputs inputs);
    // On the window's thread, whenever the control changes.
    void setScope(ScopeMode scope) { m_scope.store(scope, std::memory_order_relaxed); }
    void setFileLimit(qint64 limit) { m_fileLimit.store(limit, std::memory_order_relaxed); }

    // Read by the window under the lists lock: the run's texts for the status panels.
    QString activity() const { return m_activity; }
    QString filesStatus() const { return m_filesStatus; }
    QStringList cutPages() const { return m_cutPages; }

    void onMainThread(const std::function<void()> &step) override;
    bool recursive() override { return m_inputs.recursive; }
    QString fileExtensions() override { return m_inputs.fileExtensions; }
    QString ignoreUrlsText() override { return m_inputs.ignoreUrlsText; }
    int startLineCount() override { return int(m_inputs.startLines.size()); }
    QString startLine(int index) override { return m_inputs.startLines.value(index); }
    ScopeMode scopeMode() override { return m_scope.load(std::memory_order_relaxed); }
    qint64 fileLimit() override { return m_fileLimit.load(std::memory_order_relaxed); }
    void urlListGrew(qsizetype) override {}
    void fileListGrew(qsizetype) override {}
    void setFilesStatus(const QString &text) override { m_filesStatus = text; }
    void setActivity(const QString &text) override { m_activity = text; }
    void pageCut(const QString &url, qint64 limit) override;
    DecisionTally *decisionTally() override;
    void endOfRun() override;
    void beep() override;
    std::optional<HttpCredentials> askSignIn(const QString &host) override;

private:
    TAppForm &m_form;
    Inputs m_inputs;
    std::atomic<ScopeMode> m_scope{ScopeMode::DomainNameOnly};
    std::atomic<qint64> m_fileLimit{0};
    // Written by the run's steps, read by the window, both under the lists lock.
    QString m_activity;
    QString m_filesStatus;
    QStringList m_cutPages;
};

} // namespace pellucor
