/*
 * Runs one grab on a worker thread: the page address is read from the host, the page is fetched
 * and scanned, and each link is resolved, tested and handed over. Host calls are made inside steps
 * given to onMainThread, and the worker waits for each step, which is why the lambdas may capture
 * locals by reference. A failed fetch does not end the run: it goes on with an empty page and
 * reaches the same closing steps.
 */
#include "core/grabber/grabber_collector.h"

#include "core/crawler/url_functions.h"
#include "core/error.h"
#include "core/grabber/base_href.h"
#include "core/grabber/grabbed_link.h"
#include "core/grabber/grabber_fetcher.h"
#include "core/grabber/grabber_link_scan.h"
#include "core/text/ascii.h"

namespace pellucor::urlgrabber {

GrabberCollector::GrabberCollector(GrabberState &state, GrabberHost &host, QObject *parent)
    : QThread(parent), m_state(state), m_host(host) {}

// Carries a value out of a main-thread step through a local variable, which works only because
// onMainThread returns after the step has run. T must have a default value.
template <typename T, typename Read> T GrabberCollector::readFromHost(Read read) {
    T value{};
    m_host.onMainThread([&] { value = read(); });
    return value;
}

void GrabberCollector::run() {
    // m_failure is written on this thread without a lock, so failureMessage is to be read once the
    // thread has finished.
    m_failure = FailureMessageOf([this] { Execute(); });
    // The end steps did not run: the window goes back to idle all the same, and its
    // termination handler reports the failure.
    if (!m_failure.isEmpty())
        m_host.onMainThread([this] { m_host.endOfRun(); });
}

void GrabberCollector::Execute() {
    m_state.GrabbedLinkCount = 0;
    const QString pageUrl = readFromHost<QString>([this] { return m_host.urlBoxText(); });
    QString pageText;
    bool failed = false;
    QString failure;
    try {
        m_host.onMainThread([&] { m_host.setStatus(QStringLiteral("Loading: ") + pageUrl); });
        const bool zlib = readFromHost<bool>([this] { return m_host.zlibCompression(); });
        pageText = FetchGrabberPage(pageUrl, m_state.grabberOptions, zlib,
                                    [this](const QString &location) {
                                        m_host.onMainThread([&] { m_host.redirected(location); });
                                    });
    } catch (const Error &error) {
        failed = true;
        failure = error.message();
    } catch (const std::exception &error) {
        failed = true;
        failure = QString::fromLocal8Bit(error.what());
    }
    if (failed) {
        // An empty text gives the scan nothing to find, so a failed fetch still ends with a count
        // and endOfRun.
        pageText.clear();
        m_host.onMainThread([&] {
            if (m_host.showErrors())
                m_host.showError(failure);
        });
    }

    GrabLinks(pageText, pageUrl);

    // The count is final here, as each add ran in a step this thread waited for.
    const QString count = QString::number(m_state.GrabbedLinkCount.load());
    m_host.onMainThread([&] {
        m_host.setLinksStatus(count + QStringLiteral(" new links added"));
        m_host.endOfRun();
        m_host.beep();
    });
}

void GrabberCollector::GrabLinks(const QString &pageText, const QString &pageUrl) {
    const QString base = BaseHref(pageText);
    ScanGrabberLinks(pageText, [&](GrabbedLinkKind kind, const QString &value) {
        switch (kind) {
        case GrabbedLinkKind::Href:
            // A mailto value goes without page and base address, so it is not resolved as a
            // relative link.
            if (StartsWithAsciiNoCase(value, QStringLiteral("mailto:")))
                AdmitGrabbedLink(value, QString(), QString());
            else
                AdmitGrabbedLink(value, pageUrl, base);
            break;
        case GrabbedLinkKind::Src:
        case GrabbedLinkKind::DataSrc:
            AdmitGrabbedLink(value, pageUrl, base);
            break;
        case GrabbedLinkKind::Loc: // sitemap entries ignore the base address
            AdmitGrabbedLink(value, pageUrl, QString());
            break;
        }
    });
}

void GrabberCollector::AdmitGrabbedLink(const QString &link, const QString &pageUrl,
                                        const QString &baseHref) {
    // Resolving needs no window, so it stays on the worker and refused links cost the main thread
    // nothing.
    const std::optional<QString> address = GrabbedLinkAddress(link, pageUrl, baseHref);
    if (!address)
        return;
    // The duplicate test, the scope test against the URL box as it reads now, and the add
    // form one step, so the window cannot change between them.
    m_host.onMainThread([&] {
        if (m_host.startUrlsContain(*address))
            return;
        if (!ScopeAdmits(m_host.scopeMode(), *address, m_host.urlBoxText()))
            return;
        m_host.Ekle(*address);
    });
}

} // namespace pellucor::urlgrabber
