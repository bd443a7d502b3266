// The OpenGL 4.5 core context a backend draws in: the window's own context
// (SDL) when the window was made for OpenGL and its display offers 4.5 core,
// else an EGL context without a surface (Mesa's surfaceless platform;
// llvmpipe where there is no GPU), which renders only into framebuffer
// objects; its frames reach a window through SDL's software framebuffer,
// which makes no GL context of its own current.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "win32/windef.h"

struct SDL_Window;

namespace d3d9sim::gl {

class Context {
public:
    virtual ~Context() = default;
    // Makes the context current on the calling thread (cheap when it is).
    virtual void MakeCurrent() = 0;
    // No context is current on the calling thread afterwards.
    virtual void Release() = 0;
    // The window's default framebuffer can be drawn to and swapped.
    virtual bool HasWindowSurface() const = 0;
    virtual void Swap(int interval) = 0;
    // "SDL window", "EGL surfaceless" (and how frames reach the window).
    virtual std::string Kind() const = 0;
    // The window presents go to while it exists; null for none.
    SDL_Window* Window() const;
    std::uint32_t windowId = 0;  // SDL's id of that window, 0 for none
};

// The context for a device whose window is `hwnd`; null with the reason when
// OpenGL 4.5 cannot be had. `surfaceless` asks for the EGL context even where
// the window was made for OpenGL.
std::unique_ptr<Context> CreateContext(HWND hwnd, bool surfaceless, std::string* why);

}  // namespace d3d9sim::gl
