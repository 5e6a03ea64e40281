#pragma once

#include "core/net/http_client.h"

#include <QString>

#include <atomic>

namespace pellucor::urlgrabber {

// The request settings of every grabber fetch, taken from the main window by START.
struct GrabberOptions {
    QString Agent;
    int ConnectionTimeout = 5000; // milliseconds
    int ResponseTimeout = 5000;   // milliseconds
    // What the user set for every request beyond these: the session (cookies) and the request
    // options, as UserRequestOptions makes them.
    HttpOptions Request;
};

// What START, the run and the fetch's redirect handler share. One per grabber window (and one
// per command-line run), so two windows running at once never mix their counts or redirects.
struct GrabberState {
    GrabberOptions grabberOptions;
    QString RedirectTarget;        // the location of the latest redirect followed
    bool RedirectPreCheck = false; // true only while START's own fetch runs on the main thread
    // Links added by the current run: reset by the run on its thread, raised by Ekle on the
    // main thread while the run waits.
    std::atomic<qint64> GrabbedLinkCount{0};
};

} // namespace pellucor::urlgrabber
