#include "ui/main/window_crawl_host.h"

#include "ui/main/app_form.h"
#include "ui/main/decisions_panel.h"
#include "ui/main/main_thread_step.h"

#include <QApplication>
#include <QMutexLocker>

namespace pellucor {

WindowCrawlHost::WindowCrawlHost(TAppForm &form) : m_form(form) {}

void WindowCrawlHost::beginRun(Inputs inputs) {
    QMutexLocker lock(&m_form.listsLock());
    m_inputs = std::move(inputs);
    m_activity.clear();
    m_filesStatus.clear();
    m_cutPages.clear();
}

void WindowCrawlHost::onMainThread(const std::function<void()> &step) {
    QMutexLocker lock(&m_form.listsLock());
    step();
    m_form.journalStep(); // under the same lock: the journal sees the lists between steps
}

void WindowCrawlHost::pageCut(const QString &url, qint64 limit) {
    m_cutPages.append(url);
    m_activity =
        QStringLiteral("Cut at %1 bytes and scanned as far as it got: %2").arg(limit).arg(url);
}

DecisionTally *WindowCrawlHost::decisionTally() {
    return &m_form.Decisions->tally();
}

void WindowCrawlHost::endOfRun() {
    // Posted, not waited for: the window restores itself when its thread gets to it.
    QMetaObject::invokeMethod(
        &m_form, [form = &m_form] { form->EndOfRun(); }, Qt::QueuedConnection);
}

std::optional<HttpCredentials> WindowCrawlHost::askSignIn(const QString &host) {
    // On the window's own thread, without the lists lock: the window goes on refreshing while
    // the box is open.
    std::optional<HttpCredentials> given;
    RunOnThreadOf(&m_form, [&] { given = m_form.askSignIn(host); });
    return given;
}

void WindowCrawlHost::beep() {
    QMetaObject::invokeMethod(
        qApp, [] { QApplication::beep(); }, Qt::QueuedConnection);
}

} // namespace pellucor
