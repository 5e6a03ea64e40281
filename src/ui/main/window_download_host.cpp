#include "ui/main/window_download_host.h"

#include "core/app/app_identity.h"
#include "ui/main/app_form.h"
#include "ui/main/main_thread_step.h"
#include "ui/main/message_box.h"
#include "ui/main/spin_edit.h"

#include <QAction>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>

namespace pellucor {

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
    return m_form.ShowErrors1->isChecked();
}

void WindowDownloadHost::setActivity(const QString &text) {
    m_form.setActivity(text);
}

void WindowDownloadHost::setProgress(qsizetype position) {
    m_form.ProgressBar1->setValue(int(position));
}

void WindowDownloadHost::showError(const QString &message) {
    ShowMessage(&m_form, QMessageBox::Critical, QStringLiteral("ERROR"), message);
}

void WindowDownloadHost::islemTamam() {
    m_form.IslemTamam();
}

} // namespace pellucor
