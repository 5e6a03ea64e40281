#pragma once

#include "core/grabber/grabbed_link.h"
#include "core/grabber/grabber_host.h"
#include "core/grabber/grabber_state.h"

#include <QSet>
#include <QStringList>

namespace pellucor::test {

// A grabber host without a window: the controls are plain fields, every step runs on the spot,
// Ekle does what the window's does to a list of lines, and the rest is recorded.
class RecordingGrabberHost : public urlgrabber::GrabberHost {
public:
    explicit RecordingGrabberHost(urlgrabber::GrabberState &state) : m_state(state) {}

    QString urlBox;
    ScopeMode scope = ScopeMode::AllDomainNames;
    QString contains;
    bool showErrorsValue = false;
    bool zlibValue = true;
    QStringList startUrls; // the Start URLs box, one entry a line

    QStringList statuses;
    QStringList redirects;
    QStringList errors;
    QString linksStatus;
    int endOfRunCalls = 0;
    int beeps = 0;
    QStringList offered; // every address that reached Ekle, filtered or not

    void onMainThread(const std::function<void()> &step) override { step(); }
    QString urlBoxText() override { return urlBox; }
    ScopeMode scopeMode() override { return scope; }
    bool startUrlsContain(const QString &line) override { return startUrls.contains(line); }
    bool showErrors() override { return showErrorsValue; }
    bool zlibCompression() override { return zlibValue; }
    void setStatus(const QString &text) override { statuses.append(text); }
    void redirected(const QString &location) override {
        redirects.append(location);
        m_state.RedirectTarget = location;
    }
    void showError(const QString &message) override { errors.append(message); }
    void Ekle(const QString &link) override {
        offered.append(link);
        if (link.isEmpty() || !urlgrabber::PassesContainsFilter(link, contains))
            return;
        ++m_state.GrabbedLinkCount;
        startUrls.append(link);
    }
    void setLinksStatus(const QString &text) override { linksStatus = text; }
    void endOfRun() override { ++endOfRunCalls; }
    void beep() override { ++beeps; }

private:
    urlgrabber::GrabberState &m_state;
};

} // namespace pellucor::test
