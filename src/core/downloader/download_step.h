#pragma once

#include <QString>

namespace pellucor {

// The state of one step of a download run, shared between the download thread and the steps
// it has the window run; the thread waits for each step, so the two never touch it together.
struct DownloadStep {
    qsizetype i = 0;             // 0-based position of the current File List entry
    qsizetype kacinci = 0;       // its 1-based number
    qsizetype toplamkactane = 0; // number of File List entries at this step
    QString URL;                 // address of the current entry
    QString str;                 // status text of the current step
    bool IsChecked = false;      // check mark of the current entry
};

} // namespace pellucor
