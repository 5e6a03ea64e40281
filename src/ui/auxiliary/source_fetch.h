#pragma once

#include "core/options/crawl_options.h"
#include "core/options/stop_requested.h"

#include <QThread>

namespace pellucor {

// Fetches one page for the source viewer on a thread of its own, so the windows keep
// answering while a slow page arrives. It carries its own stop flag: the user asked for this
// page now, and a stop left over from an earlier crawl must not cut it off. Destroying it stops
// the transfer and waits for the thread.
class SourceFetch : public QThread {
    Q_OBJECT
public:
    SourceFetch(const QString &url, const CrawlOptions &options, QObject *parent = nullptr);
    ~SourceFetch() override;

    const QString &url() const { return m_url; }
    // After finished(): the page text, or the message of a failure of the fetcher itself.
    const QString &text() const { return m_text; }
    const QString &failure() const { return m_failure; }

signals:
    // From the fetching thread, before a redirect is followed; delivered queued.
    void redirecting(const QString &location);

protected:
    void run() override;

private:
    const QString m_url;
    const CrawlOptions m_options;
    StopRequested m_stop;
    QString m_text;
    QString m_failure;
};

} // namespace pellucor
