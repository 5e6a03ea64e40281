#pragma once

#include "core/grabber/grabber_host.h"
#include "core/grabber/grabber_state.h"

#include <QSet>

namespace pellucor::cli {

// The grabber run's host on the command line: the window's controls come from the arguments,
// each admitted link is printed at once, and errors and the count go to standard error. The
// lines already printed stand in for the Start URLs box, which starts empty.
class ConsoleGrabberHost : public urlgrabber::GrabberHost {
public:
    struct Inputs {
        QString url; // the URL box, as rewritten by the pre-check
        QString contains;
        ScopeMode scope = ScopeMode::AllDomainNames;
        bool zlibCompression = true;
    };

    ConsoleGrabberHost(Inputs inputs, urlgrabber::GrabberState &state);

    // Writes the links not printed yet.
    void flush();

    // True when the page could not be fetched.
    bool fetchFailed() const { return m_fetchFailed; }

    void onMainThread(const std::function<void()> &step) override { step(); }
    QString urlBoxText() override { return m_inputs.url; }
    ScopeMode scopeMode() override { return m_inputs.scope; }
    bool startUrlsContain(const QString &line) override { return m_printed.contains(line); }
    bool showErrors() override { return true; }
    bool zlibCompression() override { return m_inputs.zlibCompression; }
    void setStatus(const QString &) override {}
    void redirected(const QString &location) override;
    void showError(const QString &message) override;
    void Ekle(const QString &link) override;
    void setLinksStatus(const QString &text) override;
    void endOfRun() override {}
    void beep() override {}

private:
    Inputs m_inputs;
    urlgrabber::GrabberState &m_state;
    QSet<QString> m_printed;
    QString m_pending; // printed in blocks: one write per link would cost more than the scan
    bool m_fetchFailed = false;
};

} // namespace pellucor::cli
