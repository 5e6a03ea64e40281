/*
 * Collects admitted links into blocks for standard output and writes out the pending ones before
 * any error or status text, so that both streams keep the order of events.
 */
#include "cli/console_grabber_host.h"

#include "cli/output.h"
#include "core/grabber/grabbed_link.h"

namespace pellucor::cli {

ConsoleGrabberHost::ConsoleGrabberHost(Inputs inputs, urlgrabber::GrabberState &state)
    : m_inputs(std::move(inputs)), m_state(state) {}

void ConsoleGrabberHost::redirected(const QString &location) {
    m_state.RedirectTarget = location;
    // Outside the pre-check only the target is recorded and the URL box text stays as it was.
    if (m_state.RedirectPreCheck)
        m_inputs.url = location;
}

void ConsoleGrabberHost::flush() {
    if (!m_pending.isEmpty())
        PrintText(m_pending, QStringLiteral("the links"));
    m_pending.clear();
}

void ConsoleGrabberHost::showError(const QString &message) {
    m_fetchFailed = true;
    flush();
    PrintError(message + QLatin1Char('\n'));
}

void ConsoleGrabberHost::Ekle(const QString &link) {
    if (link.isEmpty() || !urlgrabber::PassesContainsFilter(link, m_inputs.contains))
        return;
    ++m_state.GrabbedLinkCount;
    m_printed.insert(link);
    m_pending += link + QLatin1Char('\n');
    // Links below this size stay pending until a message or an outside call to flush() writes
    // them.
    if (m_pending.size() >= 32768)
        flush();
}

void ConsoleGrabberHost::setLinksStatus(const QString &text) {
    flush();
    PrintError(text + QLatin1Char('\n'));
}

} // namespace pellucor::cli
