#pragma once

#include "core/crawler/crawl_host.h"

#include <QStringList>

#include <atomic>

namespace pellucor::test {

// A crawl host without a window: the options are plain fields, every step runs on the spot
// and what the crawl tells the window is recorded for the test to check.
class RecordingCrawlHost : public CrawlHost {
public:
    bool recursiveValue = true;
    QString fileExtensionsValue = QStringLiteral("js css");
    QString ignoreUrlsValue;
    QStringList startLines;
    ScopeMode scope = ScopeMode::DomainNameOnly;
    qint64 fileLimitValue = 9999;

    QStringList activities;
    QString filesStatus;
    qsizetype urlCount = 0;
    qsizetype fileCount = 0;
    int endOfRunCalls = 0;
    int beeps = 0;
    QStringList cutPages;
    QList<CrawlDecision> decisions;
    std::function<void()> onScopeRead;               // lets a test act inside an admission step
    std::function<void(const QString &)> onActivity; // lets a test act during the run

    void onMainThread(const std::function<void()> &step) override { step(); }
    bool recursive() override { return recursiveValue; }
    QString fileExtensions() override { return fileExtensionsValue; }
    QString ignoreUrlsText() override { return ignoreUrlsValue; }
    int startLineCount() override { return int(startLines.size()); }
    QString startLine(int index) override { return startLines.at(index); }
    ScopeMode scopeMode() override {
        if (onScopeRead)
            onScopeRead();
        return scope;
    }
    void decided(const QList<CrawlDecision> &list) override { decisions += list; }
    DecisionTally *tally = nullptr; // when set, the run folds its decisions there
    DecisionTally *decisionTally() override { return tally; }
    qint64 fileLimit() override { return fileLimitValue; }
    void urlListGrew(qsizetype count) override { urlCount = count; }
    void fileListGrew(qsizetype count) override { fileCount = count; }
    void setFilesStatus(const QString &text) override { filesStatus = text; }
    void setActivity(const QString &text) override {
        activities.append(text);
        if (onActivity)
            onActivity(text);
    }
    void pageCut(const QString &url, qint64) override { cutPages.append(url); }
    void endOfRun() override { ++endOfRunCalls; }
    void beep() override { ++beeps; }
};

} // namespace pellucor::test
