/*
 * Turns scripted input into SDL events for the SDL window that belongs to an HWND. Each injector
 * looks up the SDL window id first and answers false when there is none, then builds its events.
 * Key and mouse input goes through PushGiven, which queues a time stamp event ahead of it, while
 * text goes straight to SDL_PushEvent. Mouse points are converted from client coordinates to
 * points of the SDL window before use.
 */
#include "user/sdl_inject.h"

#include <SDL.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "user/sdl_backend.h"
#include "win32/timeapi.h"

namespace platform {

namespace {

Uint32 WindowIdOf(HWND window)
{
    SDL_Window* sdl = SdlWindowOf(window);
    // SDL window ids start at 1, so 0 can stand for no window.
    return sdl ? SDL_GetWindowID(sdl) : 0;
}

// The events into SDL's queue together, behind a stamp of the time they are
// given on timeGetTime's clock: their messages carry it, however late they
// are handled.
bool PushGiven(std::vector<SDL_Event> events)
{
    SDL_Event stamp{};
    stamp.type = SdlTimeStampEventType();
    stamp.user.code = static_cast<Sint32>(timeGetTime());
    // The count is taken before the stamp is inserted, so it covers just the events behind it: a
    // click gives 3 (move, down, up) and queues 4.
    stamp.user.data1 = reinterpret_cast<void*>(static_cast<std::intptr_t>(events.size()));
    events.insert(events.begin(), stamp);
    const Uint32 ticks = SDL_GetTicks();
    for (SDL_Event& e : events) e.common.timestamp = ticks;
    const int count = static_cast<int>(events.size());
    // SDL_PeepEvents answers how many events it stored; a full queue makes that fall short of
    // count and the answer false.
    return SDL_PeepEvents(events.data(), count, SDL_ADDEVENT, 0, 0) == count;
}

}  // namespace

bool InjectSdlKey(HWND window, const char* keyName)
{
    const Uint32 id = WindowIdOf(window);
    const SDL_Scancode scancode = keyName ? SDL_GetScancodeFromName(keyName) : SDL_SCANCODE_UNKNOWN;
    if (!id || scancode == SDL_SCANCODE_UNKNOWN) return false;
    std::vector<SDL_Event> events;
    for (Uint32 type : {static_cast<Uint32>(SDL_KEYDOWN), static_cast<Uint32>(SDL_KEYUP)}) {
        SDL_Event e{};
        e.type = type;
        e.key.windowID = id;
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = scancode;
        e.key.keysym.sym = SDL_GetKeyFromScancode(scancode);
        events.push_back(e);
    }
    return PushGiven(std::move(events));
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
    return PushGiven({e});
}

bool InjectSdlText(HWND window, const char* utf8)
{
    const Uint32 id = WindowIdOf(window);
    if (!id || !utf8) return false;
    const auto* p = reinterpret_cast<const unsigned char*>(utf8);
    while (*p) {
        // The lead byte gives the length of the character: 0xC3 means 2 bytes, 0xE2 means 3, 0xF0
        // means 4.
        std::size_t length = *p >= 0xF0 ? 4 : *p >= 0xE0 ? 3 : *p >= 0xC0 ? 2 : 1;
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        e.text.windowID = id;
        std::size_t i = 0;
        // Stopping at a zero byte keeps a character cut short from reading past the end of the
        // string; the zeroed event leaves the copied text terminated.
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
    return PushGiven({move});
}

bool InjectSdlClick(HWND window, int x, int y)
{
    const Uint32 id = WindowIdOf(window);
    if (!id) return false;
    const POINT at = SdlPointOfClientPoint(window, x, y);
    std::vector<SDL_Event> events(1);
    events[0].type = SDL_MOUSEMOTION;
    events[0].motion.windowID = id;
    events[0].motion.x = at.x;
    events[0].motion.y = at.y;
    // The press must come before the release, and both use the point of the move queued ahead of
    // them.
    for (Uint32 type : {static_cast<Uint32>(SDL_MOUSEBUTTONDOWN), static_cast<Uint32>(SDL_MOUSEBUTTONUP)}) {
        SDL_Event e{};
        e.type = type;
        e.button.windowID = id;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = 1;
        e.button.x = at.x;
        e.button.y = at.y;
        events.push_back(e);
    }
    return PushGiven(std::move(events));
}

}  // namespace platform
