#pragma once

#include "core/crawler/crawl_host.h"
#include "core/crawler/shared_run_state.h"

namespace pellucor {

class CrawlRecorder;

// A crawl host that keeps the crawl's journal: it hands every call on to the real host and,
// on the thread that runs the crawl's main-thread steps, captures the state after a step once
// the recorder's interval has passed, and always at the end of the run. The state is then
// between two steps, so every capture is one consistent moment of the crawl.
class JournalingCrawlHost : public CrawlHost {
public:
    JournalingCrawlHost(CrawlHost &host, const SharedRunState &state, CrawlRecorder &recorder)
        : m_host(host), m_state(state), m_recorder(recorder) {}

    void onMainThread(const std::function<void()> &step) override;
    bool recursive() override { return m_host.recursive(); }
    QString fileExtensions() override { return m_host.fileExtensions(); }
    QString ignoreUrlsText() override { return m_host.ignoreUrlsText(); }
    int startLineCount() override { return m_host.startLineCount(); }
    QString startLine(int index) override { return m_host.startLine(index); }
    ScopeMode scopeMode() override { return m_host.scopeMode(); }
    qint64 fileLimit() override { return m_host.fileLimit(); }
    void urlListGrew(qsizetype count) override { m_host.urlListGrew(count); }
    void fileListGrew(qsizetype count) override { m_host.fileListGrew(count); }
    void setFilesStatus(const QString &text) override { m_host.setFilesStatus(text); }
    void setActivity(const QString &text) override { m_host.setActivity(text); }
    void pageFetched(const QString &url, const QString &error, bool gotText) override {
        m_host.pageFetched(url, error, gotText);
    }
    void decided(const QList<CrawlDecision> &decisions) override { m_host.decided(decisions); }
    void pageCut(const QString &url, qint64 limit) override { m_host.pageCut(url, limit); }
    void endOfRun() override;
    void beep() override { m_host.beep(); }
    std::optional<HttpCredentials> askSignIn(const QString &host) override {
        return m_host.askSignIn(host);
    }

private:
    CrawlHost &m_host;
    const SharedRunState &m_state;
    CrawlRecorder &m_recorder;
};

} // namespace pellucor
