#pragma once

namespace pellucor {

// libcurl, and the TLS library under it, set up for the whole process. A program makes one in
// main before any thread starts and keeps it to the end, so no worker thread sets the library
// up halfway through a run, and everything is cleaned up at exit (a sanitizer then sees no
// per-thread state left behind).
class NetworkLibrary {
public:
    NetworkLibrary();
    ~NetworkLibrary();
    NetworkLibrary(const NetworkLibrary &) = delete;
    NetworkLibrary &operator=(const NetworkLibrary &) = delete;

    // For code that may run without one (a library user that made none): sets the library up
    // once, for good.
    static void ensure();
};

} // namespace pellucor
