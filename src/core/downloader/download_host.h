#pragma once

#include "core/downloader/download_figures.h"
#include "core/net/http_client.h"

#include <QString>

#include <functional>
#include <optional>

namespace pellucor {

// What a download run reads from, and does to, the window that started it.
//
// The run has its own thread and never touches the window: it hands every such step to
// onMainThread and waits for it. All other methods except transferProgress are called only
// inside those steps, so a window implements them as plain widget calls on its own thread, and
// a headless host simply runs each step on the spot.
class DownloadHost {
public:
    // How one attempted file ended.
    enum class FileOutcome { Saved, TooSmall, Failed };

    virtual ~DownloadHost() = default;

    // Runs step on the window's thread and returns when it has run.
    virtual void onMainThread(const std::function<void()> &step) = 0;

    // Read for every file, so a change made during the run applies to the next file.
    virtual QString downloadLocation() = 0; // the Download Location box, as typed
    virtual qint64 minimumFilesize() = 0;   // bytes; text that is no number counts as 0
    virtual bool zlibCompression() = 0;     // offer and decode the deflate and gzip codings

    // The Download Location could not be created: the run falls back to the default folder,
    // which the window keeps as the new setting.
    virtual void setDownloadLocation(const QString &folder) = 0;
    virtual QString defaultDownloadFolder() = 0;

    virtual bool showErrors() = 0;                      // read at every failure
    virtual void showError(const QString &message) = 0; // modal "ERROR" box; returns when closed
    virtual void setActivity(const QString &text) = 0;  // status panel 2
    virtual void setProgress(qsizetype position) = 0;   // progress bar position

    // Once for every file the run requested, inside a step: error holds the failure's text
    // when outcome is Failed. Entries stepped over (unchecked, or after a stop) are not told.
    virtual void fileDone(const QString &url, FileOutcome outcome, const QString &error) {
        (void)url;
        (void)outcome;
        (void)error;
    }

    // A file's own host answered 401 (at most once per host and run): the user name and
    // password to sign in with, or none. Called on the run's thread outside any step, and waits
    // for the answer; the window asks the user when Show Errors is on.
    virtual std::optional<HttpCredentials> askSignIn(const QString &host) {
        (void)host;
        return std::nullopt;
    }
    // The end of the run (also after an error that ended it): beep, default cursor, status
    // panel 2 cleared, Start and Download enabled again.
    virtual void islemTamam() = 0;

    // How the run stands: called on the download thread itself, outside any step, a few times
    // a second while the run waits for a file, and once more when each file has arrived. Must
    // be cheap and must not wait for the window.
    virtual void transferProgress(const DownloadFigures &figures) { (void)figures; }
};

} // namespace pellucor
