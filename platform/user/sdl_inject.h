// Input put into SDL's event queue as if the person at the window gave it:
// a key pressed and released (or held), a text typed, a left click at a
// client point.
// The input script of the client drives its own window through these. Each
// input carries the time it was given (timeGetTime's clock), not the time it
// is handled: two clicks given together are a double click however long the
// frame between their handling.
#pragma once

#include "user/winuser.h"

namespace platform {

// The key by SDL's key name ("Space", "Escape", "Return", "A"); false for an
// unknown name or a window without an SDL window.
bool InjectSdlKey(HWND window, const char* keyName);
// The key by SDL's key name pressed (down) or released, alone: a key held
// over the steps that follow.
bool InjectSdlKeyState(HWND window, const char* keyName, bool down);
// UTF-8 text as one text input event per character.
bool InjectSdlText(HWND window, const char* utf8);
// A move to the client point, the left button down and up there.
bool InjectSdlClick(HWND window, int x, int y);
// The mouse moved to (x, y) of the window's client area.
bool InjectSdlMove(HWND window, int x, int y);

}  // namespace platform
