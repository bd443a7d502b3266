#include "d3d9/gl/gl_context.h"

#include <SDL.h>
#include <dlfcn.h>
#include <link.h>
#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <cstdlib>
#include <mutex>
#include <string>

#include "user/sdl_backend.h"

namespace d3d9sim::gl {
namespace {

#ifndef EGL_PLATFORM_SURFACELESS_MESA
#define EGL_PLATFORM_SURFACELESS_MESA 0x31DD
#endif

// The window-system context this thread last made current through us, if
// any. Kept here rather than asked of SDL: SDL's per-thread storage, once a
// thread that SDL did not start touches it, is never freed (the movie's
// streaming thread draws with the EGL context and would leak it).
thread_local SDL_GLContext tlsWindowContext = nullptr;
thread_local SDL_Window* tlsWindow = nullptr;
// The EGL context this thread last made current through us. Every context
// change of the process goes through this file, so a draw need not ask EGL
// (whose dispatch checks the process id with a system call on each query).
thread_local EGLContext tlsEglContext = EGL_NO_CONTEXT;

// The EGL display is opened once per process and kept.
EGLDisplay SharedDisplay(std::string* why)
{
    static std::once_flag once;
    static EGLDisplay display = EGL_NO_DISPLAY;
    static std::string failure;
    std::call_once(once, [] {
        EGLDisplay d = EGL_NO_DISPLAY;
        if (epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_MESA_platform_surfaceless") &&
            epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_EXT_platform_base"))
            d = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (d == EGL_NO_DISPLAY) {
            failure = "no EGL surfaceless platform";
            return;
        }
        EGLint major = 0, minor = 0;
        if (!eglInitialize(d, &major, &minor)) {
            failure = "eglInitialize failed";
            return;
        }
        if (!epoxy_has_egl_extension(d, "EGL_KHR_surfaceless_context") ||
            !epoxy_has_egl_extension(d, "EGL_KHR_no_config_context")) {
            failure = "EGL without surfaceless contexts";
            return;
        }
        display = d;
    });
    if (display == EGL_NO_DISPLAY && why) *why = failure;
    return display;
}

class EglContext final : public Context {
public:
    EglContext(EGLDisplay d, EGLContext c) : display_(d), context_(c) {}
    ~EglContext() override
    {
        Release();
        eglDestroyContext(display_, context_);
    }
    void Release() override
    {
        if (eglGetCurrentContext() == context_)
            eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (tlsEglContext == context_) tlsEglContext = EGL_NO_CONTEXT;
    }
    void MakeCurrent() override
    {
        if (tlsEglContext == context_) return;
        // A thread has one current context, whichever window system made
        // it: a window's context gives way first (the window system would
        // refuse ours and the draws would land in that one).
        if (tlsWindowContext) {
            SDL_GL_MakeCurrent(tlsWindow, nullptr);
            tlsWindowContext = nullptr;
            tlsWindow = nullptr;
        }
        if (eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_)) tlsEglContext = context_;
    }
    bool HasWindowSurface() const override { return false; }
    void Swap(int) override {}
    std::string Kind() const override
    {
        if (!windowId) return "EGL surfaceless";
        return "EGL surfaceless, frames copied into the window through SDL's software framebuffer" +
               (whyNoWindowContext.empty() ? std::string() : ": " + whyNoWindowContext);
    }
    std::string whyNoWindowContext;  // why the window's own context was not used

private:
    EGLDisplay display_;
    EGLContext context_;
};

std::unique_ptr<EglContext> CreateEgl(std::string* why)
{
    EGLDisplay d = SharedDisplay(why);
    if (d == EGL_NO_DISPLAY) return nullptr;
    if (!eglBindAPI(EGL_OPENGL_API)) {
        if (why) *why = "EGL has no desktop OpenGL";
        return nullptr;
    }
    const EGLint debug = std::getenv("RYO_GL_DEBUG") ? EGL_TRUE : EGL_FALSE;
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                                 4,
                                 EGL_CONTEXT_MINOR_VERSION,
                                 5,
                                 EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                 EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                 EGL_CONTEXT_OPENGL_DEBUG,
                                 debug,
                                 EGL_NONE};
    EGLContext c = eglCreateContext(d, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
    if (c == EGL_NO_CONTEXT) {
        if (why) *why = "no OpenGL 4.5 core context from EGL";
        return nullptr;
    }
    auto context = std::make_unique<EglContext>(d, c);
    context->MakeCurrent();
    return context;
}

// The window stays while its context does: the display backend only hides
// a window made for OpenGL when its window goes, and destroys it at its end.
class SdlContext final : public Context {
public:
    SdlContext(SDL_Window* w, SDL_GLContext c) : window_(w), context_(c) { windowId = SDL_GetWindowID(w); }
    ~SdlContext() override
    {
        Release();
        SDL_GL_DeleteContext(context_);
    }
    void Release() override
    {
        if (tlsWindowContext != context_) return;
        SDL_GL_MakeCurrent(window_, nullptr);
        tlsWindowContext = nullptr;
        tlsWindow = nullptr;
    }
    void MakeCurrent() override
    {
        if (tlsWindowContext == context_) return;
        // An EGL context current on this thread gives way first.
        if (eglGetCurrentContext() != EGL_NO_CONTEXT)
            eglMakeCurrent(eglGetCurrentDisplay(), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        tlsEglContext = EGL_NO_CONTEXT;
        if (SDL_GL_MakeCurrent(window_, context_) == 0) {
            tlsWindowContext = context_;
            tlsWindow = window_;
        }
    }
    bool HasWindowSurface() const override { return true; }
    void Swap(int interval) override
    {
        if (interval != interval_) {
            SDL_GL_SetSwapInterval(interval);
            interval_ = interval;
        }
        SDL_GL_SwapWindow(window_);
    }
    std::string Kind() const override { return "SDL window"; }

private:
    SDL_Window* window_;
    SDL_GLContext context_;
    int interval_ = -1;
};

// Keeps the GL drivers loaded now (Mesa's "*_dri.so") to the end of the
// process, as the EGL display keeps its own: the window system would unload
// them with its display, and what they still hold would look leaked.
void KeepDriversLoaded()
{
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void*) {
            const std::string name = info->dlpi_name ? info->dlpi_name : "";
            if (name.size() > 7 && name.compare(name.size() - 7, 7, "_dri.so") == 0)
                if (void* loaded = dlopen(name.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE)) dlclose(loaded);
            return 0;
        },
        nullptr);
}

// The window's own 4.5 core context, current; null with the reason when the
// display has none.
std::unique_ptr<Context> CreateForWindow(SDL_Window* window, std::string* why)
{
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 5);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, std::getenv("RYO_GL_DEBUG") ? SDL_GL_CONTEXT_DEBUG_FLAG : 0);
    SDL_GLContext c = SDL_GL_CreateContext(window);
    // The new context is current now, whatever was before.
    tlsEglContext = EGL_NO_CONTEXT;
    if (!c) {
        *why = std::string("the window has no OpenGL 4.5 core context (") + SDL_GetError() + ")";
        return nullptr;
    }
    KeepDriversLoaded();
    auto context = std::make_unique<SdlContext>(window, c);
    context->MakeCurrent();
    if (epoxy_gl_version() < 45) {
        *why = "the window's OpenGL context offers only " + std::to_string(epoxy_gl_version());
        SDL_GL_MakeCurrent(window, nullptr);
        return nullptr;
    }
    return context;
}

}  // namespace

SDL_Window* Context::Window() const { return windowId ? SDL_GetWindowFromID(windowId) : nullptr; }

std::unique_ptr<Context> CreateContext(HWND hwnd, bool surfaceless, std::string* why)
{
    SDL_Window* window =
        platform::IsSdlBackendRunning() && platform::SdlHasDisplay() ? platform::SdlWindowOf(hwnd) : nullptr;
    std::string whyNot;
    if (window && surfaceless) {
        whyNot = "the surfaceless context was asked for";
    } else if (window && !(SDL_GetWindowFlags(window) & SDL_WINDOW_OPENGL)) {
        whyNot = "the window was not made for OpenGL";
    } else if (window) {
        if (auto context = CreateForWindow(window, &whyNot)) return context;
    }
    auto context = CreateEgl(why);
    // A window without a context of its own still shows the frames: they are
    // copied into its surface.
    if (context) {
        context->windowId = window ? SDL_GetWindowID(window) : 0;
        context->whyNoWindowContext = whyNot;
    }
    return context;
}

}  // namespace d3d9sim::gl
