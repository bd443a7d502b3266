// X protocol errors on the display's connection go to the log, with the
// request that failed, and the program goes on: Xlib's default handler (and
// SDL's, which ends in it) would end the process with the error on standard
// error only. The loss of the connection itself (the server ended or the
// link broke) is logged once and left to the program, which ends in its own
// order instead of inside Xlib: Xlib's calls on that connection fail from
// then on.
// Beside them, the one window request SDL leaves to a window manager.
#pragma once

#include <atomic>

struct SDL_Window;

namespace platform {

// Installs the report for its lifetime where the process has Xlib loaded
// (SDL's X11 driver loads it); puts the earlier handler back when it ends.
class XErrorReport {
public:
    XErrorReport();
    ~XErrorReport();
    XErrorReport(const XErrorReport&) = delete;
    XErrorReport& operator=(const XErrorReport&) = delete;
    bool Installed() const { return installed_; }

    // Watches the connection of the display (an Xlib Display): once it is
    // lost, ConnectionLost answers true. False where this Xlib cannot leave
    // the end to the program (it then ends the process after the log line).
    bool WatchConnection(void* display);
    // The same for the connection an SDL window of SDL's X11 driver is on.
    bool WatchConnectionOf(SDL_Window* window);
    bool Watching() const { return watched_ != nullptr; }
    bool ConnectionLost() const { return lost_.load(); }

    // From Xlib, when the watched connection is lost.
    void OnLost(void* display);

private:
    bool installed_ = false;
    void* previous_ = nullptr;    // the handler replaced
    void* previousIo_ = nullptr;  // the I/O error handler replaced
    void* watched_ = nullptr;
    std::atomic<bool> lost_{false};
};

// Places the X window of an SDL window of SDL's X11 driver at the rectangle
// of the screen: a full-screen window covers the screen, and is a window
// again after it, even where no window manager does what SDL asks of one.
// False for another driver.
bool PlaceX11Window(SDL_Window* window, int x, int y, int width, int height);

}  // namespace platform
