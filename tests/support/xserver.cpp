/*
 * Starts a private Xvfb process and questions or drives it over Xlib. The server object reads the
 * display number back through a pipe, and a session opened on that string then finds windows,
 * captures their pixels and sends them requests. Window ids are plain numbers that may go stale at
 * any moment, so the queries run under a scoped error handler and report failure as 0, {0, 0} or
 * an empty result. Requests end with XSync, so the server has processed them on return, though the
 * window's own program may not have reacted yet.
 */
#include "xserver.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

extern char** environ;

// On a desktop SDL talks to the session bus, and the bus library keeps some
// memory of its own to the end of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace testsupport {

namespace {

// While a query runs on windows of another program, which may go away
// between the listing and the question, their errors answer "none" instead
// of ending the test through Xlib's default handler.
int IgnoreError(Display*, XErrorEvent*) { return 0; }

// Xlib's error handler is global to the process, so instances must nest strictly. Viewable called
// from WindowOfProcess saves IgnoreError as its previous handler and puts it back, and the outer
// object then restores the original.
class QuietErrors {
public:
    explicit QuietErrors(Display* display) : display_(display)
    {
        // Errors of requests sent earlier must arrive now, while the old handler is still
        // installed, or they would be swallowed.
        if (display_) XSync(display_, False);
        previous_ = XSetErrorHandler(IgnoreError);
    }
    ~QuietErrors()
    {
        // Errors arrive asynchronously; without this round trip one caused by the query could
        // reach the restored handler and end the process.
        if (display_) XSync(display_, False);
        XSetErrorHandler(previous_);
    }
    QuietErrors(const QuietErrors&) = delete;
    QuietErrors& operator=(const QuietErrors&) = delete;

private:
    Display* display_;
    XErrorHandler previous_ = nullptr;
};

}  // namespace

XvfbServer::XvfbServer(int width, int height)
{
    int fds[2];
    // Close-on-exec keeps both original ends out of the server; the copy that dup2 makes on
    // descriptor 3 does not inherit the flag.
    if (pipe2(fds, O_CLOEXEC) != 0) {
        error_ = "no pipe";
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The write end as descriptor 3 of the server, which prints its display
    // number there once it accepts clients.
    posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    const char* argv[] = {"Xvfb", "-displayfd", "3", "-screen", "0", screen.c_str(), "-nolisten", "tcp", nullptr};
    const int spawned = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its write end, otherwise read would never see end of file if the server
    // exits without printing a number.
    close(fds[1]);
    if (spawned != 0) {
        pid_ = -1;
        close(fds[0]);
        error_ = "Xvfb cannot be started (install the Debian package xvfb)";
        return;
    }
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    // Only polls that bring nothing count towards the limit: 150 of them at 200 ms make 30
    // seconds. The number may come in pieces, so reading goes on until the newline; end of file or
    // a read error leaves the loop early.
    for (int waited = 0; waited < 30000 && number.find('\n') == std::string::npos;) {
        if (poll(&p, 1, 200) > 0) {
            char buffer[32];
            const ssize_t n = read(fds[0], buffer, sizeof buffer);
            if (n <= 0) break;
            number.append(buffer, static_cast<std::size_t>(n));
        } else {
            waited += 200;
        }
    }
    close(fds[0]);
    while (!number.empty() && (number.back() == '\n' || number.back() == ' ')) number.pop_back();
    // pid_ stays set here, so the destructor still stops and reaps a server that started but never
    // answered.
    if (number.empty()) {
        error_ = "Xvfb did not start";
        return;
    }
    display_ = ":" + number;
}

XvfbServer::~XvfbServer()
{
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    // Allows up to 5 seconds (100 waits of 50 ms) for an orderly exit before SIGKILL. Every path
    // reaps the child, so no zombie remains.
    for (int i = 0; i < 100; ++i) {
        if (waitpid(pid_, nullptr, WNOHANG) == pid_) return;
        usleep(50000);
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
}

void XvfbServer::Kill()
{
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    // Once reaped, the id may be given to another process; -1 keeps the destructor from signalling
    // it.
    pid_ = -1;
}

std::array<int, 3> XCapture::At(int x, int y) const
{
    // Outside the capture the answer is -1 per channel, a value no pixel has. An empty capture has
    // width 0, so every position falls here.
    if (x < 0 || y < 0 || x >= width || y >= height) return {-1, -1, -1};
    // Rows run from the top without padding, three bytes a pixel: in a capture 4 wide, (1, 2)
    // starts at (2 * 4 + 1) * 3 = 27.
    const std::size_t at =
        (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3;
    return {rgb[at], rgb[at + 1], rgb[at + 2]};
}

bool XCapture::Near(int x, int y, std::uint32_t colour, int tolerance) const
{
    const std::array<int, 3> c = At(x, y);
    const int want[3] = {static_cast<int>(colour >> 16 & 0xFF), static_cast<int>(colour >> 8 & 0xFF),
                         static_cast<int>(colour & 0xFF)};
    // The test for a negative channel makes a point outside the capture fail whatever the
    // tolerance, even against black.
    for (int i = 0; i < 3; ++i)
        if (c[static_cast<std::size_t>(i)] < 0 || std::abs(c[static_cast<std::size_t>(i)] - want[i]) > tolerance)
            return false;
    return true;
}

bool XCapture::WritePpm(const std::string& file) const
{
    if (rgb.empty()) return false;  // nothing was captured
    FILE* f = std::fopen(file.c_str(), "wb");
    if (!f) return false;
    std::fprintf(f, "P6\n%d %d\n255\n", width, height);
    const bool ok = std::fwrite(rgb.data(), 1, rgb.size(), f) == rgb.size();
    // fclose comes first so that the file is closed after a short write too; it also reports a
    // failed flush of buffered data.
    return std::fclose(f) == 0 && ok;
}

XSession::XSession(const std::string& display) { display_ = XOpenDisplay(display.c_str()); }

XSession::~XSession() { Close(); }

void XSession::Close()
{
    if (display_) XCloseDisplay(display_);
    // Cleared so that the destructor does not close the connection again after an explicit Close.
    display_ = nullptr;
}

void XSession::PaintRoot(std::uint32_t colour)
{
    if (!display_) return;
    const Window root = DefaultRootWindow(display_);
    XSetWindowBackground(display_, root, colour);
    // Setting the background does not repaint what is already on screen; clearing the window does.
    XClearWindow(display_, root);
    XSync(display_, False);
}

unsigned long XSession::WindowOfProcess(pid_t pid)
{
    if (!display_) return 0;
    const QuietErrors quiet(display_);
    const Atom pidAtom = XInternAtom(display_, "_NET_WM_PID", False);
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    // Lists direct children of the root only, from the bottom of the stacking order up, so of
    // several matches the lowest wins.
    if (!XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count)) return 0;
    unsigned long found = 0;
    for (unsigned int i = 0; i < count && !found; ++i) {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display_, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                               &data) == Success &&
            data) {
            // Xlib returns format 32 items as an array of long, also where long has 64 bits, hence
            // the cast to unsigned long.
            if (format == 32 && items == 1 && static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == pid &&
                Viewable(children[i]))
                found = children[i];
            XFree(data);
        }
    }
    if (children) XFree(children);
    return found;
}

unsigned long XSession::WindowNamed(const std::string& name)
{
    if (!display_) return 0;
    const QuietErrors quiet(display_);
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count)) return 0;
    unsigned long found = 0;
    for (unsigned int i = 0; i < count && !found; ++i) {
        char* title = nullptr;
        if (XFetchName(display_, children[i], &title) && title) {
            if (name == title && Viewable(children[i])) found = children[i];
            XFree(title);
        }
    }
    if (children) XFree(children);
    return found;
}

bool XSession::Viewable(unsigned long window)
{
    const QuietErrors quiet(display_);
    XWindowAttributes a{};
    return display_ && XGetWindowAttributes(display_, window, &a) && a.map_state == IsViewable;
}

std::array<int, 2> XSession::Size(unsigned long window)
{
    const QuietErrors quiet(display_);
    XWindowAttributes a{};
    if (!display_ || !XGetWindowAttributes(display_, window, &a)) return {0, 0};
    return {a.width, a.height};
}

XCapture XSession::Capture(unsigned long window)
{
    const QuietErrors quiet(display_);
    XCapture c;
    const std::array<int, 2> size = Size(window);
    // XGetImage on an unmapped window is a BadMatch error, so visibility is checked first. The
    // window can still vanish before the call, which then gives a null image and an empty capture.
    if (size[0] <= 0 || !Viewable(window)) return c;
    XImage* image = XGetImage(display_, window, 0, 0, static_cast<unsigned>(size[0]), static_cast<unsigned>(size[1]),
                              AllPlanes, ZPixmap);
    if (!image) return c;
    c.width = size[0];
    c.height = size[1];
    c.rgb.resize(static_cast<std::size_t>(c.width) * static_cast<std::size_t>(c.height) * 3);
    // The channel of a pixel under a mask, scaled to 8 bits.
    auto channel = [](unsigned long pixel, unsigned long mask) {
        if (!mask) return 0;
        int shift = 0;
        while (!(mask & 1)) {
            mask >>= 1;
            ++shift;
        }
        // Both shift and mask are reduced by now. With mask 0x7E0 the shift is 5 and the mask
        // 0x3F, so a field value of 32 gives 32 * 255 / 63 = 129, and a full field of 63 gives
        // 255.
        return static_cast<int>(((pixel >> shift) & mask) * 255 / mask);
    };
    std::size_t at = 0;
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            const unsigned long p = XGetPixel(image, x, y);
            c.rgb[at++] = static_cast<std::uint8_t>(channel(p, image->red_mask));
            c.rgb[at++] = static_cast<std::uint8_t>(channel(p, image->green_mask));
            c.rgb[at++] = static_cast<std::uint8_t>(channel(p, image->blue_mask));
        }
    XDestroyImage(image);
    return c;
}

void XSession::Resize(unsigned long window, int width, int height)
{
    XResizeWindow(display_, window, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XSync(display_, False);
}

void XSession::Iconify(unsigned long window)
{
    const Atom state = XInternAtom(display_, "_NET_WM_STATE", False);
    Atom hidden = XInternAtom(display_, "_NET_WM_STATE_HIDDEN", False);
    // Replaces the whole state list, and does so before the unmap, so a program that reacts to the
    // unmap already finds the hidden state.
    XChangeProperty(display_, window, state, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&hidden),
                    1);
    XUnmapWindow(display_, window);
    XSync(display_, False);
}

void XSession::Restore(unsigned long window)
{
    // Deletes the property entirely, along with any other state it held, before the window is
    // mapped again.
    XDeleteProperty(display_, window, XInternAtom(display_, "_NET_WM_STATE", False));
    XMapWindow(display_, window);
    XSync(display_, False);
}

void XSession::RequestClose(unsigned long window)
{
    if (!display_) return;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window. This only asks: the window may well still exist on return.
    XSendEvent(display_, window, False, NoEventMask, &event);
    XSync(display_, False);
}

std::vector<unsigned long> XSession::ViewableWindows()
{
    std::vector<unsigned long> out;
    if (!display_) return out;
    const QuietErrors quiet(display_);
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count)) return out;
    for (unsigned int i = 0; i < count; ++i)
        if (Viewable(children[i])) out.push_back(children[i]);
    if (children) XFree(children);
    return out;
}

// No QuietErrors here, since the error is meant to reach the installed handler; XSync makes that
// happen before the method returns.
void XSession::DestroyMissingWindow()
{
    XDestroyWindow(display_, 0x3FFFFF);
    XSync(display_, False);
}

}  // namespace testsupport
