#include "user/x11_errors.h"

#include <X11/Xlibint.h>
#include <dlfcn.h>

#include <cstdio>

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
    std::fprintf(stderr,
                 "X protocol error %d (%s) of request %d.%d (%s%s%s), resource 0x%lx, serial %lu; the client goes on\n",
                 e->error_code, error, e->request_code, e->minor_code, extension ? extension : "",
                 extension && request[0] ? " " : "", request[0] ? request : (extension ? "" : "unknown"), e->resourceid,
                 e->serial);
    std::fflush(stderr);
    return 0;
}

}  // namespace

XErrorReport::XErrorReport()
{
    if (auto set = Xlib<decltype(&XSetErrorHandler)>("XSetErrorHandler")) {
        previous_ = reinterpret_cast<void*>(set(ReportXError));
        installed_ = true;
    }
}

XErrorReport::~XErrorReport()
{
    if (!installed_) return;
    if (auto set = Xlib<decltype(&XSetErrorHandler)>("XSetErrorHandler")) set(reinterpret_cast<Handler>(previous_));
}

}  // namespace platform
