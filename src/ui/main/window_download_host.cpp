#include "ui/main/window_download_host.h"

#include "core/app/app_identity.h"
#include "ui/main/app_form.h"
#include "ui/main/file_list_model.h"
#include "ui/main/main_thread_step.h"
#include "ui/main/spin_edit.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>

namespace pellucor {

WindowDownloadHost::WindowDownloadHost(TAppForm &form) : m_form(form) {
    // The bar and the status follow the run at this pace, not at each file's step; the transfer
    // figures a few times a second: often enough to look alive, rarely enough to cost nothing.
    m_progressTimer.setInterval(50);
    QObject::connect(&m_progressTimer, &QTimer::timeout, [this] {
        showStep();
        if (++m_ticks % 5 == 0)
            showTransfer();
    });
}

void WindowDownloadHost::beginRun() {
    m_errorsSilenced = false;
    m_saved = m_tooSmall = m_failed = 0;
    m_position = -1;
    m_activityShown = true;
    m_activity.clear();
    {
        std::lock_guard lock(m_figuresMutex);
        m_figures.reset();
    }
    m_progressTimer.start();
}

void WindowDownloadHost::onMainThread(const std::function<void()> &step) {
    RunOnThreadOf(&m_form, step);
}

QString WindowDownloadHost::downloadLocation() {
    return m_form.Edit5->text();
}

void WindowDownloadHost::setDownloadLocation(const QString &folder) {
    m_form.Edit5->setText(folder);
}

QString WindowDownloadHost::defaultDownloadFolder() {
    return DefaultDownloadFolder();
}

qint64 WindowDownloadHost::minimumFilesize() {
    return m_form.SpinEdit1->limitedValue();
}

bool WindowDownloadHost::zlibCompression() {
    return m_form.ZlibCompression1->isChecked();
}

bool WindowDownloadHost::showErrors() {
    return m_form.ShowErrors1->isChecked() && !m_errorsSilenced;
}

void WindowDownloadHost::setActivity(const QString &text) {
    // Each entry's step: the figures that follow belong to this entry.
    m_activity = text;
    m_activityShown = false;
    {
        std::lock_guard lock(m_figuresMutex);
        m_figures.reset();
    }
}

void WindowDownloadHost::setProgress(qsizetype position) {
    m_position = position;
}

void WindowDownloadHost::showStep() {
    if (m_position >= 0)
        m_form.ProgressBar1->setValue(int(m_position));
    if (!m_activityShown) {
        m_activityShown = true;
        m_form.setActivity(m_activity);
    }
}

void WindowDownloadHost::showError(const QString &message) {
    showStep(); // the box names a file: the panel names the same
    QMessageBox box(QMessageBox::Critical, QStringLiteral("ERROR"), message, QMessageBox::Ok,
                    &m_form);
    box.setTextFormat(Qt::PlainText);
    // Fifty dead links should not take fifty clicks.
    auto *silence = new QCheckBox(QStringLiteral("Don't show again during this run"), &box);
    box.setCheckBox(silence);
    box.exec();
    if (silence->isChecked())
        m_errorsSilenced = true;
}

void WindowDownloadHost::fileDone(const QString &url, FileOutcome outcome, const QString &error) {
    switch (outcome) {
    case FileOutcome::Saved:
        ++m_saved;
        break;
    case FileOutcome::TooSmall:
        ++m_tooSmall;
        break;
    case FileOutcome::Failed:
        ++m_failed;
        break;
    }
    m_form.fileListModel()->setError(url, outcome == FileOutcome::Failed ? error : QString());
}

std::optional<HttpCredentials> WindowDownloadHost::askSignIn(const QString &host) {
    std::optional<HttpCredentials> given;
    onMainThread([&] {
        showStep(); // the panel names the file whose site asks
        given = m_form.askSignIn(host);
    });
    return given;
}

void WindowDownloadHost::islemTamam() {
    m_progressTimer.stop();
    showStep();
    m_form.StatusPanels[2]->setToolTip(QString());
    m_form.IslemTamam();
    // The outcome stays said until the next run instead of an empty panel.
    m_form.setActivity(
        DownloadSummaryText(m_saved, m_tooSmall, m_failed, m_form.state().stopRequested.isSet()));
}

void WindowDownloadHost::transferProgress(const DownloadFigures &figures) {
    std::lock_guard lock(m_figuresMutex);
    m_figures = figures;
}

void WindowDownloadHost::showTransfer() {
    std::optional<DownloadFigures> figures;
    {
        std::lock_guard lock(m_figuresMutex);
        figures = m_figures;
    }
    if (m_activity.isEmpty() || !figures)
        return;
    m_form.setActivity(TransferActivityText(m_activity, DownloadProgressText(*figures)));
    m_form.StatusPanels[2]->setToolTip(m_activity); // the whole address
}

} // namespace pellucor
