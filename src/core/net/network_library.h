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

    // Held by every transfer while it runs. When the program ends with a worker still inside a
    // request (an update check waiting on its service, say), the library is not torn down
    // under it: the end of the program asks every transfer to stop, waits for them to let go,
    // and only then cleans up.
    class Use {
    public:
        Use();
        ~Use();
        Use(const Use &) = delete;
        Use &operator=(const Use &) = delete;
        bool granted() const { return m_granted; } // false once the program is ending
    private:
        bool m_granted = false;
    };
    // True once the program is ending: transfers stop at their next check.
    static bool closing();
};

} // namespace pellucor
