/*
 * Carries out a grabber run's steps on the window that started it. onMainThread passes a step to
 * that window's thread; the other methods touch widgets directly, so they belong inside such a
 * step or on that thread already, as when preCheck calls redirected(). The main window's parts are
 * tested for null because they can go first.
 */
#include "ui/grabber/window_grabber_host.h"

#include "ui/grabber/start_urls_appender.h"
#include "ui/grabber/url_grabber_form.h"
#include "ui/main/main_thread_step.h"
#include "ui/main/message_box.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

namespace pellucor {

void WindowGrabberHost::onMainThread(const std::function<void()> &step) {
    RunOnThreadOf(&m_window, step);
}

QString WindowGrabberHost::urlBoxText() {
    return m_window.Edit1->text();
}

// With neither of the two narrower buttons checked, the scope is all domains.
ScopeMode WindowGrabberHost::scopeMode() {
    if (m_window.RadioButton1->isChecked())
        return ScopeMode::DomainNameOnly;
    if (m_window.RadioButton2->isChecked())
        return ScopeMode::SubdomainNameOnly;
    return ScopeMode::AllDomainNames;
}

bool WindowGrabberHost::startUrlsContain(const QString &line) {
    return m_window.m_appender && m_window.m_appender->contains(line);
}

bool WindowGrabberHost::showErrors() {
    return m_window.m_showErrors && m_window.m_showErrors->isChecked();
}

bool WindowGrabberHost::zlibCompression() {
    return m_window.zlibCompression();
}

void WindowGrabberHost::setStatus(const QString &text) {
    m_window.StatusPanel->setText(text);
}

// The target is recorded at each redirect, but the box follows only during the pre-check.
void WindowGrabberHost::redirected(const QString &location) {
    m_window.m_state.RedirectTarget = location;
    if (m_window.m_state.RedirectPreCheck)
        m_window.Edit1->setText(location);
}

void WindowGrabberHost::showError(const QString &message) {
    // A window the user has closed shows nothing more.
    if (m_window.m_closed || m_window.m_destroying)
        return;
    ShowMessage(&m_window, QMessageBox::Critical, QStringLiteral("ERROR"), message);
}

void WindowGrabberHost::Ekle(const QString &link) {
    m_window.Ekle(link);
}

void WindowGrabberHost::setLinksStatus(const QString &text) {
    if (m_window.m_mainStatus)
        m_window.m_mainStatus->setText(text);
}

void WindowGrabberHost::endOfRun() {
    m_window.EndOfRun();
}

// Silent while the destructor waits for the run.
void WindowGrabberHost::beep() {
    if (!m_window.m_destroying)
        QApplication::beep();
}

} // namespace pellucor
