#pragma once

#include "core/grabber/grabber_host.h"
#include "core/grabber/grabber_state.h"

#include <QThread>

namespace pellucor::urlgrabber {

// The grabber run: fetches the one page named in the grabber's URL box, scans it for href, src,
// data-src and sitemap links and hands every link that passes admission to the host's Ekle.
// No recursion and no stop: the run ends once the page has been fetched (or has failed) and
// scanned. Not the crawler's collector (CrawlCollector); both are TCollector to the windows.
class GrabberCollector : public QThread {
public:
    GrabberCollector(GrabberState &state, GrabberHost &host, QObject *parent = nullptr);

    // The run itself; run() calls it on the thread.
    void Execute();

    // Steps 4 and 5 of the run: scans the text of the page at pageUrl and offers every link
    // found, with the page's base address, to AdmitGrabbedLink.
    void GrabLinks(const QString &pageText, const QString &pageUrl);

    // Offers one link found on pageUrl with the page's base address baseHref.
    void AdmitGrabbedLink(const QString &link, const QString &pageUrl, const QString &baseHref);

    // The message of the error that ended the run, empty when it ended normally.
    QString failureMessage() const { return m_failure; }

protected:
    void run() override;

private:
    template <typename T, typename Read> T readFromHost(Read read);

    GrabberState &m_state;
    GrabberHost &m_host;
    QString m_failure;
};

// The run's name in the grabber window; the class has a name of its own so a debugger tells it
// from the crawl's run.
using TCollector = GrabberCollector;

} // namespace pellucor::urlgrabber
