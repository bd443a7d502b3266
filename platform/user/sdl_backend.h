// The display backend over SDL2: each top-level window is a real SDL window
// (its client area), and SDL's events become the window manager's input.
// Without a display (no X or Wayland) SDL's offscreen driver is used, else
// its dummy driver, so the client and its tests run on machines without one.
#pragma once

#include <cstdint>
#include <string>

#include "user/winuser.h"

struct SDL_Window;

namespace platform {

// Starts SDL's video on the calling thread, which becomes the thread whose
// PeekMessage pumps SDL's events, and installs the backend. Where a real
// display exists, message boxes become SDL message boxes; headless they keep
// printing to standard error. Answers false with the reason when no video
// driver starts.
bool StartSdlBackend(std::string* error = nullptr);
void StopSdlBackend();
bool IsSdlBackendRunning();
// The video driver in use ("x11", "wayland", "offscreen", "dummy"), or "".
std::string SdlVideoDriverName();
// True when the driver shows windows to a person.
bool SdlHasDisplay();

// Ends the message boxes shown now and answers every later one with its
// default button at once: a request to end the program must not wait for a
// click. A box whose process has yet to appear is ended as it does, for up
// to five seconds.
void EndMessageBoxes();

// The SDL window of a top-level window (null when none), and back.
SDL_Window* SdlWindowOf(HWND hwnd);
HWND WindowOfSdlWindowId(std::uint32_t windowId);
// The point of the SDL window over a point of the client area: the same
// unless a full-screen window covers a screen of another size than its
// client area, whose picture is scaled to the screen.
POINT SdlPointOfClientPoint(HWND hwnd, int x, int y);

// The type of the event that puts its time (user.code, on timeGetTime's
// clock) on the events right behind it (user.data1 of them): input the
// program gives itself carries the time it was given. Other input carries
// SDL's time stamp, taken to the same clock.
std::uint32_t SdlTimeStampEventType();

}  // namespace platform
