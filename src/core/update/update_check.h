#pragma once

#include "core/update/update_store.h"

#include <QString>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>

namespace pellucor {

// Everything one update check takes from its surroundings. The program's come from
// ForProgram(); tests name their own store, service, date and identity.
struct UpdateCheckInputs {
    QString storePath;
    QString endpoint; // host and path of the service, without a scheme
    QString appCaption;
    QString appVersion;
    std::function<QString()> machineGuid; // may raise
    std::function<QString()> today;       // today's date as short date text
    std::function<QString()> localeName;  // may raise
    QString osDescription;
    int timeoutMs = 10000; // connection and read time-out of each attempt

    // The store under configBase, the maker's service, the identity read at start-up, this
    // machine's identifier, and the system's locale as it is now.
    static UpdateCheckInputs ForProgram(const QString &configBase);
};

// What the check leaves behind. The check thread writes every field and sets UpdateCheckDone
// last (release); the main thread reads the others only after it has seen UpdateCheckDone true
// (acquire), and from then on they stay as they are.
struct UpdateCheckState {
    std::atomic<bool> UpdateCheckDone{false};
    bool ShowUpdatePopup = false; // the check wants the update popup shown
    QString LatestVersion;        // the version of the last valid answer
    QString DownloadUrl;          // the stored address, replaced by a valid answer's
    int ShowUpdate = 1;           // "Update Notifications" as the check read it
    // Opened by the check and kept open: the menu command writes through it. Null when the
    // store could not be opened.
    std::unique_ptr<UpdateStore> store;
    // Diagnostics of the last run, never shown to the user: entries separated by two CRs.
    QString CheckErrors;
    bool CheckFailed = false;

    bool done() const { return UpdateCheckDone.load(std::memory_order_acquire); }
};

// The state of the process's one check. It is never destroyed, so a check still running when
// the program ends never writes into freed memory.
UpdateCheckState &ProgramUpdateCheck();
// True exactly once per process: the caller runs the check.
bool ClaimProgramUpdateCheck();

// One run of the check, from reading the store to publishing UpdateCheckDone.
void RunUpdateCheck(const UpdateCheckInputs &inputs, UpdateCheckState &state);

// The thread that runs the check once. Start it and let it delete itself when it finishes.
// The application object, as it is destroyed, waits a few seconds for every checker made and
// not yet through its run, so that the process never ends with a check still inside Qt or the
// network library.
class TChecker : public QThread {
public:
    TChecker(UpdateCheckInputs inputs, UpdateCheckState &state);
    ~TChecker() override;

protected:
    void run() override;

private:
    void uncount();

    UpdateCheckInputs m_inputs;
    UpdateCheckState &m_state;
    bool m_counted = false; // in the count of running checkers (guarded by its mutex)
};

} // namespace pellucor
