#pragma once

#include "core/options/scope_mode.h"

#include <QString>

#include <functional>

namespace pellucor::urlgrabber {

// What a grabber run reads from, and does to, the window that started it and the main window.
//
// The run works on its own thread and hands every such step to onMainThread, waiting for it;
// every other method is called only inside those steps. A window implements them as plain
// widget calls; the command line runs each step on the spot.
class GrabberHost {
public:
    virtual ~GrabberHost() = default;

    // Runs step on the window's thread and returns when it has run.
    virtual void onMainThread(const std::function<void()> &step) = 0;

    // Read while the run proceeds.
    virtual QString urlBoxText() = 0; // the page address, and the scope reference of each test
    virtual ScopeMode scopeMode() = 0;
    virtual bool startUrlsContain(const QString &line) = 0; // a whole line, exact
    virtual bool showErrors() = 0;
    virtual bool zlibCompression() = 0;

    // Told while the run proceeds.
    virtual void setStatus(const QString &text) = 0;      // the grabber's status panel
    virtual void redirected(const QString &location) = 0; // the fetch follows a redirect
    virtual void showError(const QString &message) = 0;   // returns once it has been seen
    virtual void Ekle(const QString &link) = 0;           // an admitted link
    virtual void setLinksStatus(const QString &text) = 0; // "n new links added"
    virtual void endOfRun() = 0; // START again, status emptied; also after a failed run
    virtual void beep() = 0;
};

} // namespace pellucor::urlgrabber
