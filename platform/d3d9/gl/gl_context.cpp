#include "d3d9/gl/gl_context.h"

#include <SDL.h>
#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <cstdlib>
#include <mutex>

#include "user/sdl_backend.h"

namespace d3d9sim::gl {
namespace {

#ifndef EGL_PLATFORM_SURFACELESS_MESA
#define EGL_PLATFORM_SURFACELESS_MESA 0x31DD
#endif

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
        if (eglGetCurrentContext() == context_)
            eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(display_, context_);
    }
    void Release() override
    {
        if (eglGetCurrentContext() == context_)
            eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
    void MakeCurrent() override
    {
        if (eglGetCurrentContext() != context_) eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_);
    }
    bool HasWindowSurface() const override { return false; }
    void Swap(int) override {}
    std::string Kind() const override { return "EGL surfaceless"; }

private:
    EGLDisplay display_;
    EGLContext context_;
};

std::unique_ptr<Context> CreateEgl(std::string* why)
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

class SdlContext final : public Context {
public:
    SdlContext(SDL_Window* w, SDL_GLContext c) : context_(c) { window = w; }
    ~SdlContext() override { SDL_GL_DeleteContext(context_); }
    void Release() override
    {
        if (SDL_GL_GetCurrentContext() == context_) SDL_GL_MakeCurrent(window, nullptr);
    }
    void MakeCurrent() override
    {
        if (SDL_GL_GetCurrentContext() != context_) SDL_GL_MakeCurrent(window, context_);
    }
    bool HasWindowSurface() const override { return true; }
    void Swap(int interval) override
    {
        if (interval != interval_) {
            SDL_GL_SetSwapInterval(interval);
            interval_ = interval;
        }
        SDL_GL_SwapWindow(window);
    }
    std::string Kind() const override { return "SDL window"; }

private:
    SDL_GLContext context_;
    int interval_ = -1;
};

}  // namespace

std::unique_ptr<Context> CreateContext(HWND hwnd, std::string* why)
{
    SDL_Window* window =
        platform::IsSdlBackendRunning() && platform::SdlHasDisplay() ? platform::SdlWindowOf(hwnd) : nullptr;
    if (window && (SDL_GetWindowFlags(window) & SDL_WINDOW_OPENGL)) {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 5);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        if (SDL_GLContext c = SDL_GL_CreateContext(window)) {
            auto context = std::make_unique<SdlContext>(window, c);
            context->MakeCurrent();
            return context;
        }
    }
    auto context = CreateEgl(why);
    // A window that was not made for OpenGL still shows the frames: they are
    // copied into its surface.
    if (context) context->window = window;
    return context;
}

}  // namespace d3d9sim::gl
