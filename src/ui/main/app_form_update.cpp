// The main window's side of the update check: starting it, acting on its end, and the user's
// "Update Notifications" choice.
#include "core/app/app_identity.h"
#include "core/update/update_check.h"
#include "ui/main/app_form.h"
#include "ui/update/new_ver.h"

#include <QAction>
#include <QTimer>

namespace pellucor {

void TAppForm::TimerCheckerTimer() {
    UpdateCheckState &state = ProgramUpdateCheck();
    if (!m_updateCheckStarted) {
        m_updateCheckStarted = true;
        // One check per process; a further window only waits for its end.
        if (ClaimProgramUpdateCheck()) {
            auto *checker = new TChecker(UpdateCheckInputs::ForProgram(m_configBase), state);
            connect(checker, &QThread::finished, checker, &QObject::deleteLater);
            checker->start();
        }
        return;
    }
    if (!state.done())
        return;
    TimerChecker->stop();
    UpdateNotifications1->setEnabled(true);
    if (state.ShowUpdate == 0)
        UpdateNotifications1->setChecked(false);
    if (state.ShowUpdatePopup && !NewVer) {
        // The popup belongs to no window, so it never sits inside this one, but it goes
        // with it.
        NewVer = new TNewVer(AppProductName(), state.LatestVersion, state.DownloadUrl, this);
        TNewVer *popup = NewVer;
        connect(this, &QObject::destroyed, popup, [popup] { delete popup; });
    }
}

void TAppForm::UpdateNotifications1Click() {
    // The item toggles its own check mark; the store follows it. The item is enabled only once
    // the check has ended, so the check thread is done with the store by now.
    const bool on = UpdateNotifications1->isChecked();
    UpdateCheckState &state = ProgramUpdateCheck();
    if (!state.done() || !state.store)
        return;
    guarded([&] { state.store->writeInteger(QStringLiteral("ShowUpdate"), on ? 1 : 0); });
}

} // namespace pellucor
