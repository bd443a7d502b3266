// An X server of the test's own (Debian's Xvfb) and what a test asks of it
// through Xlib: a program's top-level window, its pixels as the server holds
// them, and the moves a window manager makes (resize, iconify, restore).
#pragma once

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct _XDisplay;

namespace testsupport {

// Xvfb on a display number it picks free itself (-displayfd); stopped by its
// process id when the object goes away.
class XvfbServer {
public:
    XvfbServer(int width = 1280, int height = 1024);
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;
    bool Running() const { return !display_.empty(); }
    // ":N" while running; why it did not start otherwise.
    const std::string& Display() const { return display_; }
    const std::string& Error() const { return error_; }
    // Kills the server at once, as a crash would: its clients lose their
    // connection.
    void Kill();

private:
    pid_t pid_ = -1;
    std::string display_;
    std::string error_;
};

// The pixels of a window, 8-bit red, green, blue.
struct XCapture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;
    std::array<int, 3> At(int x, int y) const;
    // Every channel within `tolerance` of the colour (0xRRGGBB).
    bool Near(int x, int y, std::uint32_t colour, int tolerance = 1) const;
    // Writes a binary PPM (for looking at a frame).
    bool WritePpm(const std::string& file) const;
};

// A connection to the server, as the tests' window manager.
class XSession {
public:
    explicit XSession(const std::string& display);
    ~XSession();
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;
    bool Open() const { return display_ != nullptr; }
    // Ends the connection (before the server goes).
    void Close();
    // Fills the root window with a colour (0xRRGGBB): what a window shows
    // where its program has not drawn.
    void PaintRoot(std::uint32_t colour);
    // The mapped top-level window of the process (its _NET_WM_PID); 0 when
    // there is none.
    unsigned long WindowOfProcess(pid_t pid);
    // The mapped top-level window with that title; 0 when there is none.
    unsigned long WindowNamed(const std::string& name);
    bool Viewable(unsigned long window);
    std::array<int, 2> Size(unsigned long window);
    XCapture Capture(unsigned long window);
    void Resize(unsigned long window, int width, int height);
    // Iconify and restore as a window manager does: the window is unmapped
    // and its state says hidden, then mapped again without the state.
    void Iconify(unsigned long window);
    void Restore(unsigned long window);
    // Asks the window's program to close it, as a window manager's close
    // button does (a WM_DELETE_WINDOW client message).
    void RequestClose(unsigned long window);
    // The mapped top-level windows, whoever made them.
    std::vector<unsigned long> ViewableWindows();
    // A request that fails: X_DestroyWindow of a window that does not exist
    // (BadWindow), reported to the process's error handler.
    void DestroyMissingWindow();

private:
    _XDisplay* display_ = nullptr;
};

}  // namespace testsupport
