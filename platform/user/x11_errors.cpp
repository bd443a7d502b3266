#include "user/x11_errors.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xlibint.h>
#include <dlfcn.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "win32/runlog.h"

namespace platform {
namespace {

using Handler = int (*)(Display*, XErrorEvent*);

// A function of the Xlib the process has loaded (null when none is).
template <class F>
F Xlib(const char* name)
{
    void* library = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (!library) return nullptr;
    auto* f = reinterpret_cast<F>(dlsym(library, name));
    dlclose(library);  // whoever loaded it keeps it loaded
    return f;
}

// The name of the extension whose requests have the major code, as the
// connection initialised it ("GLX"); null when none did.
const char* ExtensionName(Display* display, int major)
{
    for (_XExtension* e = display->ext_procs; e; e = e->next)
        if (e->codes.major_opcode == major) return e->name;
    return nullptr;
}

// Makes no request of its own, as an error handler must not.
int ReportXError(Display* display, XErrorEvent* e)
{
    char error[160] = "";
    char request[160] = "";
    char key[96] = "";
    if (auto text = Xlib<decltype(&XGetErrorText)>("XGetErrorText")) text(display, e->error_code, error, sizeof error);
    const char* extension = e->request_code >= 128 ? ExtensionName(display, e->request_code) : nullptr;
    if (e->request_code < 128)
        std::snprintf(key, sizeof key, "%d", e->request_code);
    else if (extension)
        std::snprintf(key, sizeof key, "%s.%d", extension, e->minor_code);
    if (key[0])
        if (auto database = Xlib<decltype(&XGetErrorDatabaseText)>("XGetErrorDatabaseText"))
            database(display, "XRequest", key, "", request, sizeof request);
    LogFormat(LogLevel::Warning,
              "X protocol error %d (%s) of request %d.%d (%s%s%s), resource 0x%lx, serial %lu; the client goes on",
              e->error_code, error, e->request_code, e->minor_code, extension ? extension : "",
              extension && request[0] ? " " : "", request[0] ? request : (extension ? "" : "unknown"), e->resourceid,
              e->serial);
    return 0;
}

using IoHandler = int (*)(Display*);
using ExitHandler = void (*)(Display*, void*);
using SetExitHandler = void (*)(Display*, ExitHandler, void*);

void LogLoss(Display* display)
{
    const int error = errno;
    LogFormat(LogLevel::Error, "X connection to %s lost (%s); the client ends",
              display && display->display_name ? display->display_name : "the display",
              error ? std::strerror(error) : "the server closed it");
}

// Where the program takes the end itself, the exit handler reports the loss
// once; Xlib's own handler would only print it.
int KeepQuiet(Display*) { return 0; }

// Where Xlib ends the process itself after this handler, the log says why.
int ReportLoss(Display* display)
{
    LogLoss(display);
    return 0;
}

// Xlib takes the display's user lock for the thread that met the loss
// before it calls the exit handler, which it expects never to return: the
// lock is given back, or every other thread's next call on the display
// (the drawing thread's, SDL's at shut-down) would wait for ever.
void ReleaseDisplay(Display* display)
{
    if (auto unlock = Xlib<decltype(&XUnlockDisplay)>("XUnlockDisplay")) unlock(display);
}

void TellReport(Display* display, void* report)
{
    static_cast<XErrorReport*>(report)->OnLost(display);
    ReleaseDisplay(display);
}

// After the report ends, a lost connection's later failures (SDL closing
// the display) end nothing.
void IgnoreLoss(Display* display, void*) { ReleaseDisplay(display); }

}  // namespace

XErrorReport::XErrorReport()
{
    if (auto set = Xlib<decltype(&XSetErrorHandler)>("XSetErrorHandler")) {
        previous_ = reinterpret_cast<void*>(set(ReportXError));
        installed_ = true;
    }
    if (auto set = Xlib<decltype(&XSetIOErrorHandler)>("XSetIOErrorHandler")) {
        const bool programEnds = Xlib<SetExitHandler>("XSetIOErrorExitHandler") != nullptr;
        previousIo_ = reinterpret_cast<void*>(set(programEnds ? KeepQuiet : ReportLoss));
    }
}

XErrorReport::~XErrorReport()
{
    if (!installed_) return;
    if (auto set = Xlib<decltype(&XSetErrorHandler)>("XSetErrorHandler")) set(reinterpret_cast<Handler>(previous_));
    if (watched_)
        if (auto set = Xlib<SetExitHandler>("XSetIOErrorExitHandler"))
            set(static_cast<Display*>(watched_), IgnoreLoss, nullptr);
    // Once lost, the connection's later failures stay quiet.
    if (!lost_)
        if (auto set = Xlib<decltype(&XSetIOErrorHandler)>("XSetIOErrorHandler"))
            set(reinterpret_cast<IoHandler>(previousIo_));
}

bool XErrorReport::WatchConnection(void* display)
{
    if (!display || watched_) return watched_ == display;
    auto set = Xlib<SetExitHandler>("XSetIOErrorExitHandler");
    if (!set) return false;
    set(static_cast<Display*>(display), TellReport, this);
    watched_ = display;
    return true;
}

bool XErrorReport::WatchConnectionOf(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    return WatchConnection(info.info.x11.display);
}

void XErrorReport::OnLost(void* display)
{
    if (!lost_.exchange(true)) LogLoss(static_cast<Display*>(display));
}

bool PlaceX11Window(SDL_Window* window, int x, int y, int width, int height)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || width <= 0 || height <= 0 || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return false;
    auto moveResize = Xlib<decltype(&XMoveResizeWindow)>("XMoveResizeWindow");
    auto flush = Xlib<decltype(&XFlush)>("XFlush");
    if (!moveResize || !flush) return false;
    moveResize(info.info.x11.display, info.info.x11.window, x, y, static_cast<unsigned>(width),
               static_cast<unsigned>(height));
    flush(info.info.x11.display);
    return true;
}

}  // namespace platform
