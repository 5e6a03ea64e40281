#pragma once

#include "core/crawler/crawl_host.h"

namespace pellucor {

class TAppForm;

// The crawl's view of the main window: reads of its controls and its window steps, each run on
// the window's thread while the crawl waits.
class WindowCrawlHost : public CrawlHost {
public:
    explicit WindowCrawlHost(TAppForm &form) : m_form(form) {}

    void onMainThread(const std::function<void()> &step) override;
    bool recursive() override;
    QString fileExtensions() override;
    QString ignoreUrlsText() override;
    int startLineCount() override;
    QString startLine(int index) override;
    ScopeMode scopeMode() override;
    qint64 fileLimit() override;
    void urlListGrew(qsizetype count) override;
    void fileListGrew(qsizetype count) override;
    void setFilesStatus(const QString &text) override;
    void setActivity(const QString &text) override;
    void pageCut(const QString &url, qint64 limit) override;
    void decided(const QList<CrawlDecision> &decisions) override;
    void endOfRun() override;
    void beep() override;

private:
    TAppForm &m_form;
};

} // namespace pellucor
