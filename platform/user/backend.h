// What the window manager asks of a display backend, and what a backend calls
// to feed real input and window-state changes into the message queues.
#pragma once

#include <string>

#include "user/winuser.h"

namespace platform {

// Shows the top-level windows and carries input. All calls come on the thread
// that owns the window (the main thread), except SetClipboardText and
// GetClipboardText, which come from whichever thread uses the clipboard.
class IWindowBackend {
public:
    virtual ~IWindowBackend() = default;
    // A top-level window was created, changed (visibility, minimised state,
    // client rectangle, title, style) or is about to be destroyed.
    virtual void WindowCreated(HWND hwnd) = 0;
    virtual void WindowChanged(HWND hwnd) = 0;
    virtual void WindowDestroyed(HWND hwnd) = 0;
    // Called by PeekMessage/GetMessage: turn pending device events into
    // messages. Runs on the calling thread; a backend ignores other threads.
    virtual void PumpEvents() = 0;
    // The cursor image (null hides it) after SetCursor/ShowCursor.
    virtual void CursorChanged(HCURSOR cursor, bool visible) = 0;
    virtual void CaptureChanged(HWND capture) = 0;
    virtual void WarpCursor(POINT screen) = 0;
    virtual void SetClipboardText(const std::string& utf8) = 0;
    virtual bool GetClipboardText(std::string* utf8) = 0;
    // Where the system's input method shows its windows for the window (a
    // rectangle of its client area).
    virtual void TextInputRectChanged(HWND, const RECT&) {}
};

// Installs the backend for the process; nullptr removes it. The caller keeps
// it alive while installed. Programs and tests install it as part of the
// platform backend (backend/backend.h); StartSdlBackend installs its own.
void SetWindowBackend(IWindowBackend* backend);
IWindowBackend* GetWindowBackend();

// What a backend reads of a window.
struct WindowState {
    bool exists = false;
    bool topLevel = false;
    bool visible = false;
    bool iconic = false;
    bool zoomed = false;
    bool fullScreen = false;  // no caption and covering the whole screen
    DWORD style = 0;
    // The class style: a top-level window whose class keeps its own device
    // context (CS_OWNDC) is made for OpenGL where the display offers it.
    UINT classStyle = 0;
    RECT client;  // client area in screen coordinates (the last normal one while minimised)
    std::string title;
};
WindowState GetWindowState(HWND hwnd);

// The graphics device takes a top-level window to full screen (its device
// runs full screen) or back; the backend shows it so. A window without a
// caption that covers the whole screen counts as full screen too.
void SetWindowFullScreen(HWND hwnd, bool fullScreen);

// The desktop: screen size and the work area (the screen less task bars).
void SetDesktop(const RECT& screen, const RECT& workArea);

// ---- input from a device (call on the thread that owns the window) ----------
enum class MouseButton { Left, Right, Middle };
// hwnd is the top-level window under the pointer; capture and child windows
// are resolved here. Positions are screen coordinates.
void InputMouseMove(HWND hwnd, POINT screen);
void InputMouseButton(HWND hwnd, MouseButton button, bool down, POINT screen);
// The same with the time the device gave it (timeGetTime's clock): a double
// click is two presses given soon enough after each other, however long
// apart they are handled. The message carries the time.
void InputMouseButton(HWND hwnd, MouseButton button, bool down, POINT screen, DWORD time);
// notches: positive away from the user; one notch is WHEEL_DELTA.
void InputMouseWheel(HWND hwnd, int notches, POINT screen);
// vk and the set-1 scan code with the extended flag; repeat is a held key's
// auto-repeat. Goes to the focus window (else the active window).
void InputKey(UINT vk, UINT scanCode, bool extended, bool down, bool repeat);
// The same with the time the device gave it, which the message carries.
void InputKey(UINT vk, UINT scanCode, bool extended, bool down, bool repeat, DWORD time);
// Typed text as UTF-16 units, one WM_CHAR each.
void InputText(const std::u16string& text);
// The window gained or lost the input focus of the desktop.
void InputActivate(HWND hwnd, bool active);
// The user resized, minimised, restored, exposed or asked to close the window.
void InputClientRect(HWND hwnd, const RECT& clientScreen);
void InputMinimized(HWND hwnd, bool minimized);
void InputExposed(HWND hwnd);
void InputCloseRequest(HWND hwnd);
// Keyboard state at device level (GetAsyncKeyState), kept by the input calls.
void SetAsyncKeyDown(int vk, bool down);

// The set-1 scan code and extended flag of a virtual key on the US layout
// (0 when the key has none).
UINT ScanCodeOfVirtualKey(UINT vk, bool* extended);

// Where text composition of an input method enters. The input-method layer
// installs a sink; the backend hands it the composition text as the device
// reports it. Without a sink composition events are dropped and only
// committed text arrives (as WM_CHAR).
class IImeSink {
public:
    virtual ~IImeSink() = default;
    // Composition text (UTF-16) with the caret position and selection length.
    virtual void OnComposition(HWND focus, const std::u16string& text, int caret, int selection) = 0;
    // Committed text; answer true when the sink delivered it itself
    // (as WM_IME_CHAR/WM_CHAR), false to have it arrive as plain WM_CHAR.
    virtual bool OnCommit(HWND focus, const std::u16string& text) = 0;
    // The keyboard layout the input method runs (GetKeyboardLayout); null
    // leaves it to the active code page.
    virtual HKL KeyboardLayout() { return nullptr; }
    // A key stroke a program synthesised (keybd_event), before it is queued.
    virtual void OnInjectedKey(BYTE, DWORD) {}
    // What a window's default procedure hands to the input method
    // (WM_IME_CONTROL sent to the default IME window).
    virtual LRESULT OnImeControl(HWND, WPARAM, LPARAM) { return 0; }
};
void SetImeSink(IImeSink* sink);
IImeSink* GetImeSink();
// Where the input method shows its own windows: a rectangle in the
// window's client area, handed to the display backend.
void SetTextInputRect(HWND hwnd, const RECT& client);

// Forgets every window, queue, timer, key state and the clipboard: for tests.
void ResetWindowManagerForTests();

}  // namespace platform
