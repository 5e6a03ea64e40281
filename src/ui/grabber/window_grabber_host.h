#pragma once

#include "core/grabber/grabber_host.h"

namespace pellucor {

class TFormURLGrabber;

// A grabber run's view of its window and of the main window: each call runs on the window's
// thread while the run waits. It always reaches the window that started the run, never a
// newer one.
class WindowGrabberHost : public urlgrabber::GrabberHost {
public:
    explicit WindowGrabberHost(TFormURLGrabber &window) : m_window(window) {}

    void onMainThread(const std::function<void()> &step) override;
    QString urlBoxText() override;
    ScopeMode scopeMode() override;
    bool startUrlsContain(const QString &line) override;
    bool showErrors() override;
    bool zlibCompression() override;
    void setStatus(const QString &text) override;
    void redirected(const QString &location) override;
    void showError(const QString &message) override;
    void Ekle(const QString &link) override;
    void setLinksStatus(const QString &text) override;
    void endOfRun() override;
    void beep() override;

private:
    TFormURLGrabber &m_window;
};

} // namespace pellucor
