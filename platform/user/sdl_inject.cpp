#include "user/sdl_inject.h"

#include <SDL.h>

#include <cstring>

#include "user/sdl_backend.h"

namespace platform {

namespace {

Uint32 WindowIdOf(HWND window)
{
    SDL_Window* sdl = SdlWindowOf(window);
    return sdl ? SDL_GetWindowID(sdl) : 0;
}

}  // namespace

bool InjectSdlKey(HWND window, const char* keyName)
{
    const Uint32 id = WindowIdOf(window);
    const SDL_Scancode scancode = keyName ? SDL_GetScancodeFromName(keyName) : SDL_SCANCODE_UNKNOWN;
    if (!id || scancode == SDL_SCANCODE_UNKNOWN) return false;
    for (Uint32 type : {static_cast<Uint32>(SDL_KEYDOWN), static_cast<Uint32>(SDL_KEYUP)}) {
        SDL_Event e{};
        e.type = type;
        e.key.windowID = id;
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = scancode;
        e.key.keysym.sym = SDL_GetKeyFromScancode(scancode);
        if (SDL_PushEvent(&e) < 0) return false;
    }
    return true;
}

bool InjectSdlKeyState(HWND window, const char* keyName, bool down)
{
    const Uint32 id = WindowIdOf(window);
    const SDL_Scancode scancode = keyName ? SDL_GetScancodeFromName(keyName) : SDL_SCANCODE_UNKNOWN;
    if (!id || scancode == SDL_SCANCODE_UNKNOWN) return false;
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = id;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = scancode;
    e.key.keysym.sym = SDL_GetKeyFromScancode(scancode);
    return SDL_PushEvent(&e) >= 0;
}

bool InjectSdlText(HWND window, const char* utf8)
{
    const Uint32 id = WindowIdOf(window);
    if (!id || !utf8) return false;
    const auto* p = reinterpret_cast<const unsigned char*>(utf8);
    while (*p) {
        std::size_t length = *p >= 0xF0 ? 4 : *p >= 0xE0 ? 3 : *p >= 0xC0 ? 2 : 1;
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        e.text.windowID = id;
        std::size_t i = 0;
        for (; i < length && p[i]; ++i) e.text.text[i] = static_cast<char>(p[i]);
        p += i;
        if (SDL_PushEvent(&e) < 0) return false;
    }
    return true;
}

bool InjectSdlMove(HWND window, int x, int y)
{
    const Uint32 id = WindowIdOf(window);
    if (!id) return false;
    const POINT at = SdlPointOfClientPoint(window, x, y);
    SDL_Event move{};
    move.type = SDL_MOUSEMOTION;
    move.motion.windowID = id;
    move.motion.x = at.x;
    move.motion.y = at.y;
    return SDL_PushEvent(&move) >= 0;
}

bool InjectSdlClick(HWND window, int x, int y)
{
    const Uint32 id = WindowIdOf(window);
    if (!id || !InjectSdlMove(window, x, y)) return false;
    const POINT at = SdlPointOfClientPoint(window, x, y);
    for (Uint32 type : {static_cast<Uint32>(SDL_MOUSEBUTTONDOWN), static_cast<Uint32>(SDL_MOUSEBUTTONUP)}) {
        SDL_Event e{};
        e.type = type;
        e.button.windowID = id;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = 1;
        e.button.x = at.x;
        e.button.y = at.y;
        if (SDL_PushEvent(&e) < 0) return false;
    }
    return true;
}

}  // namespace platform
