#include "user/sdl_backend.h"

#include <SDL2/SDL.h>
#include <dlfcn.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <utility>

#include "user/backend.h"
#include "user/x11_errors.h"
#include "win32/msgbox.h"
#include "win32/clocksource.h"
#include "win32/runlog.h"
#include "win32/timeapi.h"

namespace platform {
namespace {

// SDL's scan codes (positions on a US keyboard) to virtual keys.
UINT VirtualKeyOf(SDL_Scancode sc, UINT* scan, bool* extended)
{
    *extended = false;
    UINT vk = 0;
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z)
        vk = 'A' + (sc - SDL_SCANCODE_A);
    else if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9)
        vk = '1' + (sc - SDL_SCANCODE_1);
    else if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12)
        vk = VK_F1 + (sc - SDL_SCANCODE_F1);
    else if (sc >= SDL_SCANCODE_KP_1 && sc <= SDL_SCANCODE_KP_9)
        vk = VK_NUMPAD1 + (sc - SDL_SCANCODE_KP_1);
    else {
        switch (sc) {
        case SDL_SCANCODE_0: vk = '0'; break;
        case SDL_SCANCODE_RETURN: vk = VK_RETURN; break;
        case SDL_SCANCODE_ESCAPE: vk = VK_ESCAPE; break;
        case SDL_SCANCODE_BACKSPACE: vk = VK_BACK; break;
        case SDL_SCANCODE_TAB: vk = VK_TAB; break;
        case SDL_SCANCODE_SPACE: vk = VK_SPACE; break;
        case SDL_SCANCODE_MINUS: vk = VK_OEM_MINUS; break;
        case SDL_SCANCODE_EQUALS: vk = VK_OEM_PLUS; break;
        case SDL_SCANCODE_LEFTBRACKET: vk = VK_OEM_4; break;
        case SDL_SCANCODE_RIGHTBRACKET: vk = VK_OEM_6; break;
        case SDL_SCANCODE_BACKSLASH: vk = VK_OEM_5; break;
        case SDL_SCANCODE_SEMICOLON: vk = VK_OEM_1; break;
        case SDL_SCANCODE_APOSTROPHE: vk = VK_OEM_7; break;
        case SDL_SCANCODE_GRAVE: vk = VK_OEM_3; break;
        case SDL_SCANCODE_COMMA: vk = VK_OEM_COMMA; break;
        case SDL_SCANCODE_PERIOD: vk = VK_OEM_PERIOD; break;
        case SDL_SCANCODE_SLASH: vk = VK_OEM_2; break;
        case SDL_SCANCODE_NONUSBACKSLASH: vk = VK_OEM_102; break;
        case SDL_SCANCODE_CAPSLOCK: vk = VK_CAPITAL; break;
        case SDL_SCANCODE_PRINTSCREEN: vk = VK_SNAPSHOT; break;
        case SDL_SCANCODE_SCROLLLOCK: vk = VK_SCROLL; break;
        case SDL_SCANCODE_PAUSE: vk = VK_PAUSE; break;
        case SDL_SCANCODE_INSERT: vk = VK_INSERT; break;
        case SDL_SCANCODE_HOME: vk = VK_HOME; break;
        case SDL_SCANCODE_PAGEUP: vk = VK_PRIOR; break;
        case SDL_SCANCODE_DELETE: vk = VK_DELETE; break;
        case SDL_SCANCODE_END: vk = VK_END; break;
        case SDL_SCANCODE_PAGEDOWN: vk = VK_NEXT; break;
        case SDL_SCANCODE_RIGHT: vk = VK_RIGHT; break;
        case SDL_SCANCODE_LEFT: vk = VK_LEFT; break;
        case SDL_SCANCODE_DOWN: vk = VK_DOWN; break;
        case SDL_SCANCODE_UP: vk = VK_UP; break;
        case SDL_SCANCODE_NUMLOCKCLEAR: vk = VK_NUMLOCK; break;
        case SDL_SCANCODE_KP_DIVIDE: vk = VK_DIVIDE; break;
        case SDL_SCANCODE_KP_MULTIPLY: vk = VK_MULTIPLY; break;
        case SDL_SCANCODE_KP_MINUS: vk = VK_SUBTRACT; break;
        case SDL_SCANCODE_KP_PLUS: vk = VK_ADD; break;
        case SDL_SCANCODE_KP_0: vk = VK_NUMPAD0; break;
        case SDL_SCANCODE_KP_PERIOD: vk = VK_DECIMAL; break;
        case SDL_SCANCODE_APPLICATION: vk = VK_APPS; break;
        case SDL_SCANCODE_LGUI: vk = VK_LWIN; break;
        case SDL_SCANCODE_RGUI: vk = VK_RWIN; break;
        // The generic modifier keys; the side is in the scan code and extended bit.
        case SDL_SCANCODE_LSHIFT: *scan = 0x2A; return VK_SHIFT;
        case SDL_SCANCODE_RSHIFT: *scan = 0x36; return VK_SHIFT;
        case SDL_SCANCODE_LCTRL: *scan = 0x1D; return VK_CONTROL;
        case SDL_SCANCODE_RCTRL:
            *scan = 0x1D;
            *extended = true;
            return VK_CONTROL;
        case SDL_SCANCODE_LALT: *scan = 0x38; return VK_MENU;
        case SDL_SCANCODE_RALT:
            *scan = 0x38;
            *extended = true;
            return VK_MENU;
        case SDL_SCANCODE_KP_ENTER:
            *scan = 0x1C;
            *extended = true;
            return VK_RETURN;
        case SDL_SCANCODE_LANG1: *scan = 0x72; return VK_HANGUL;
        case SDL_SCANCODE_LANG2: *scan = 0x71; return VK_HANJA;
        default: return 0;
        }
    }
    *scan = ScanCodeOfVirtualKey(vk, extended);
    return vk;
}

std::u16string Utf16FromUtf8(const char* s)
{
    std::u16string out;
    const auto* p = reinterpret_cast<const unsigned char*>(s);
    while (*p) {
        char32_t cp;
        int extra;
        if (*p < 0x80) {
            cp = *p;
            extra = 0;
        } else if ((*p & 0xE0) == 0xC0) {
            cp = *p & 0x1F;
            extra = 1;
        } else if ((*p & 0xF0) == 0xE0) {
            cp = *p & 0x0F;
            extra = 2;
        } else if ((*p & 0xF8) == 0xF0) {
            cp = *p & 0x07;
            extra = 3;
        } else {
            ++p;
            out.push_back(0xFFFD);
            continue;
        }
        ++p;
        bool bad = false;
        for (int i = 0; i < extra; ++i) {
            if ((*p & 0xC0) != 0x80) {
                bad = true;
                break;
            }  // stops at the terminator too
            cp = (cp << 6) | (*p++ & 0x3F);
        }
        if (bad || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out.push_back(0xFFFD);
            continue;
        }
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

// The message boxes shown now. SDL shows a box in a process of its own (a
// child of the thread that asks on X11; a dialog program on Wayland) and
// waits for it: a box is ended by ending the processes its thread started
// after it began.
struct ShownBox {
    pid_t thread = 0;
    std::set<pid_t> before;
};
std::mutex g_boxLock;
std::vector<ShownBox> g_shownBoxes;
bool g_boxesEnding = false;

pid_t CurrentThreadId() { return static_cast<pid_t>(syscall(SYS_gettid)); }

// The processes a thread of this process started that still run.
std::set<pid_t> ChildrenOfThread(pid_t thread)
{
    std::set<pid_t> out;
    std::ifstream in("/proc/" + std::to_string(getpid()) + "/task/" + std::to_string(thread) + "/children");
    for (long pid = 0; in >> pid;) out.insert(static_cast<pid_t>(pid));
    return out;
}

// Ends the box processes of the boxes shown now; answers how many there are.
std::size_t EndBoxProcesses()
{
    std::lock_guard g(g_boxLock);
    for (const ShownBox& box : g_shownBoxes)
        for (pid_t child : ChildrenOfThread(box.thread))
            if (!box.before.count(child)) kill(child, SIGKILL);
    return g_shownBoxes.size();
}

int ShowSdlMessageBox(const MessageBoxRequest& req)
{
    struct Button {
        int id;
        const char* text;
    };
    std::vector<Button> buttons;
    switch (req.type & MB_TYPEMASK) {
    case MB_OKCANCEL: buttons = {{IDOK, "OK"}, {IDCANCEL, "Cancel"}}; break;
    case MB_ABORTRETRYIGNORE: buttons = {{IDABORT, "Abort"}, {IDRETRY, "Retry"}, {IDIGNORE, "Ignore"}}; break;
    case MB_YESNOCANCEL: buttons = {{IDYES, "Yes"}, {IDNO, "No"}, {IDCANCEL, "Cancel"}}; break;
    case MB_YESNO: buttons = {{IDYES, "Yes"}, {IDNO, "No"}}; break;
    case MB_RETRYCANCEL: buttons = {{IDRETRY, "Retry"}, {IDCANCEL, "Cancel"}}; break;
    default: buttons = {{IDOK, "OK"}}; break;
    }
    std::vector<SDL_MessageBoxButtonData> data;
    const UINT defIndex = (req.type >> 8) & 0x0F;
    for (size_t i = 0; i < buttons.size(); ++i) {
        Uint32 flags = 0;
        if (i == defIndex || (defIndex >= buttons.size() && i == 0)) flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        if (buttons[i].id == IDCANCEL || buttons.size() == 1) flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        data.push_back(SDL_MessageBoxButtonData{flags, buttons[i].id, buttons[i].text});
    }
    Uint32 kind = SDL_MESSAGEBOX_INFORMATION;
    switch (req.type & MB_ICONMASK) {
    case MB_ICONHAND: kind = SDL_MESSAGEBOX_ERROR; break;
    case MB_ICONEXCLAMATION: kind = SDL_MESSAGEBOX_WARNING; break;
    default: break;
    }
    SDL_MessageBoxData box{};
    box.flags = kind;
    box.window = SdlWindowOf(req.owner);
    box.title = req.caption.c_str();
    box.message = req.text.c_str();
    box.numbuttons = static_cast<int>(data.size());
    box.buttons = data.data();
    int pressed = -1;
    int shown = -1;
    bool ending = false;
    {
        std::lock_guard g(g_boxLock);
        // Once the client is ending, no box waits for a click.
        ending = g_boxesEnding;
        if (!ending) g_shownBoxes.push_back({CurrentThreadId(), ChildrenOfThread(CurrentThreadId())});
    }
    if (!ending) {
        shown = SDL_ShowMessageBox(&box, &pressed);
        std::lock_guard g(g_boxLock);
        const pid_t self = CurrentThreadId();
        g_shownBoxes.erase(std::find_if(g_shownBoxes.begin(), g_shownBoxes.end(),
                                        [self](const ShownBox& b) { return b.thread == self; }));
    }
    if (shown != 0 || pressed < 0) {
        LogFormat(MessageBoxLogLevel(req.type), "[%s] %s", req.caption.c_str(), req.text.c_str());
        return buttons.front().id;
    }
    return pressed;
}

class SdlBackend final : public IWindowBackend {
public:
    DWORD thread = 0;
    bool display = false;  // the driver shows windows to a person
    std::unique_ptr<XErrorReport> xErrors;
    bool lostQuitPosted = false;
    std::mutex lock;
    std::map<HWND, SDL_Window*> windows;
    std::map<Uint32, HWND> byId;
    std::map<int, SDL_Cursor*> cursors;
    // The client size each full-screen window was shown full screen for, and
    // the sizes whose scaling was said.
    std::map<HWND, std::pair<int, int>> fullScreenSizes;
    std::set<std::pair<int, int>> scaledSizesSaid;
    // Windows made for OpenGL whose window went: hidden, destroyed at the
    // end (a graphics device may still hold a context that needs them).
    std::vector<SDL_Window*> retired;
    // The time of the next stampLeft events, from a time stamp event.
    DWORD stampTime = 0;
    std::intptr_t stampLeft = 0;

    bool OnOwnThread() const { return GetCurrentThreadId() == thread; }
    // True where the display's connection is gone: SDL's X11 driver waits
    // for the server's answer when it shows, hides or destroys a window, and
    // on a lost connection Xlib's wait never ends. The windows went with the
    // server; what SDL keeps of them is left to the end of the process.
    bool DisplayLost() const { return xErrors && xErrors->ConnectionLost(); }
    // Calls into SDL's video are made on the thread that owns it, while
    // the display is there.
    bool Live() const { return OnOwnThread() && !DisplayLost(); }

    SDL_Window* Find(HWND hwnd)
    {
        std::lock_guard g(lock);
        auto it = windows.find(hwnd);
        return it == windows.end() ? nullptr : it->second;
    }

    HWND FindById(Uint32 id)
    {
        std::lock_guard g(lock);
        auto it = byId.find(id);
        return it == byId.end() ? nullptr : it->second;
    }

    void WindowCreated(HWND hwnd) override
    {
        if (!Live()) return;
        WindowState s = GetWindowState(hwnd);
        const int w = std::max<LONG>(1, s.client.right - s.client.left);
        const int h = std::max<LONG>(1, s.client.bottom - s.client.top);
        // Window points are pixels: no high-density scaling, so mouse positions stay in client pixels.
        Uint32 flags = SDL_WINDOW_HIDDEN;
        if (s.style & WS_THICKFRAME) flags |= SDL_WINDOW_RESIZABLE;
        if ((s.style & WS_CAPTION) != WS_CAPTION) flags |= SDL_WINDOW_BORDERLESS;
        // A window with a device context of its own is drawn in through
        // OpenGL; where the display cannot make one for OpenGL it is made
        // plain and frames are copied into it.
        SDL_Window* win = nullptr;
        if (display && (s.classStyle & CS_OWNDC)) {
            win = SDL_CreateWindow(s.title.c_str(), s.client.left, s.client.top, w, h, flags | SDL_WINDOW_OPENGL);
            if (!win)
                LogFormat(LogLevel::Warning, "SDL window for \"%s\" not made for OpenGL: %s", s.title.c_str(),
                          SDL_GetError());
        }
        if (!win) win = SDL_CreateWindow(s.title.c_str(), s.client.left, s.client.top, w, h, flags);
        if (!win) {
            LogFormat(LogLevel::Error, "SDL window for \"%s\" not created: %s", s.title.c_str(), SDL_GetError());
            return;
        }
        {
            std::lock_guard g(lock);
            windows[hwnd] = win;
            byId[SDL_GetWindowID(win)] = hwnd;
        }
        if (xErrors && !xErrors->Watching()) xErrors->WatchConnectionOf(win);
        WindowChanged(hwnd);
    }

    void WindowChanged(HWND hwnd) override
    {
        if (!Live()) return;
        SDL_Window* win = Find(hwnd);
        if (!win) return;
        WindowState s = GetWindowState(hwnd);
        if (!s.exists) return;
        const Uint32 flags = SDL_GetWindowFlags(win);
        if (std::strcmp(SDL_GetWindowTitle(win), s.title.c_str()) != 0) SDL_SetWindowTitle(win, s.title.c_str());
        const int w = s.client.right - s.client.left, h = s.client.bottom - s.client.top;
        const bool wantFull = s.fullScreen && s.visible;
        if (wantFull) {
            ShowFullScreen(hwnd, win, w, h);
        } else if (flags & SDL_WINDOW_FULLSCREEN) {
            SDL_SetWindowFullscreen(win, 0);
            PlaceX11Window(win, s.client.left, s.client.top, w, h);
            std::lock_guard g(lock);
            fullScreenSizes.erase(hwnd);
        }
        SDL_SetWindowBordered(win, (s.style & WS_CAPTION) == WS_CAPTION ? SDL_TRUE : SDL_FALSE);
        SDL_SetWindowResizable(win, (s.style & WS_THICKFRAME) ? SDL_TRUE : SDL_FALSE);
        int cw = 0, ch = 0, cx = 0, cy = 0;
        SDL_GetWindowSize(win, &cw, &ch);
        SDL_GetWindowPosition(win, &cx, &cy);
        if (!wantFull && w > 0 && h > 0 && (w != cw || h != ch)) SDL_SetWindowSize(win, w, h);
        if (!wantFull && (cx != s.client.left || cy != s.client.top))
            SDL_SetWindowPosition(win, s.client.left, s.client.top);
        if (!s.visible) {
            if (flags & SDL_WINDOW_SHOWN) SDL_HideWindow(win);
            return;
        }
        // A window the window manager iconified (unmapped) stays so until it
        // is restored.
        if (!(flags & SDL_WINDOW_SHOWN) && !(s.iconic && (flags & SDL_WINDOW_MINIMIZED))) SDL_ShowWindow(win);
        if (s.iconic && !(flags & SDL_WINDOW_MINIMIZED)) SDL_MinimizeWindow(win);
        if (!s.iconic && (flags & SDL_WINDOW_MINIMIZED)) SDL_RestoreWindow(win);
    }

    // A full-screen window of the client's size: the display switches to a
    // mode of that size where it has one; where it has none (or refuses) the
    // window covers the screen in the desktop's mode and the picture is
    // scaled to it, which is said once per size. Without a window manager
    // the X window is placed over the screen here.
    void ShowFullScreen(HWND hwnd, SDL_Window* win, int w, int h)
    {
        const std::pair<int, int> size{w, h};
        {
            std::lock_guard g(lock);
            auto it = fullScreenSizes.find(hwnd);
            if (it != fullScreenSizes.end() && it->second == size && (SDL_GetWindowFlags(win) & SDL_WINDOW_FULLSCREEN))
                return;
            fullScreenSizes[hwnd] = size;
        }
        const int display = std::max(0, SDL_GetWindowDisplayIndex(win));
        SDL_DisplayMode desktop{};
        if (SDL_GetDesktopDisplayMode(display, &desktop) != 0) desktop = SDL_DisplayMode{};
        SDL_DisplayMode mode{};
        bool switched = false;
        if (desktop.w != w || desktop.h != h) {
            for (int i = 0, n = SDL_GetNumDisplayModes(display); i < n && !switched; ++i)
                switched = SDL_GetDisplayMode(display, i, &mode) == 0 && mode.w == w && mode.h == h;
            switched = switched && SDL_SetWindowDisplayMode(win, &mode) == 0 &&
                       SDL_SetWindowFullscreen(win, SDL_WINDOW_FULLSCREEN) == 0;
        }
        if (!switched) {
            SDL_SetWindowFullscreen(win, SDL_WINDOW_FULLSCREEN_DESKTOP);
            if ((desktop.w != w || desktop.h != h) && scaledSizesSaid.insert(size).second)
                LogFormat(LogLevel::Notice,
                          "full screen %d x %d: the display has no such mode; the window covers the %d x %d "
                          "screen and the picture is scaled",
                          w, h, desktop.w, desktop.h);
        }
        SDL_Rect bounds{};
        if (SDL_GetDisplayBounds(display, &bounds) == 0) PlaceX11Window(win, bounds.x, bounds.y, bounds.w, bounds.h);
    }

    // Where the SDL window's size differs from the client area's (a
    // full-screen window on a screen of another size): SDL window points
    // to client points and back.
    POINT ToClient(HWND hwnd, SDL_Window* win, int x, int y)
    {
        const WindowState s = GetWindowState(hwnd);
        int sw = 0, sh = 0;
        if (win) SDL_GetWindowSize(win, &sw, &sh);
        const long long cw = s.client.right - s.client.left, ch = s.client.bottom - s.client.top;
        if (!s.fullScreen || sw <= 0 || sh <= 0 || (sw == cw && sh == ch)) return POINT{x, y};
        return POINT{static_cast<LONG>(x * cw / sw), static_cast<LONG>(y * ch / sh)};
    }
    POINT ToSdl(HWND hwnd, SDL_Window* win, int x, int y)
    {
        const WindowState s = GetWindowState(hwnd);
        int sw = 0, sh = 0;
        SDL_GetWindowSize(win, &sw, &sh);
        const long long cw = s.client.right - s.client.left, ch = s.client.bottom - s.client.top;
        if (!s.fullScreen || cw <= 0 || ch <= 0 || (sw == cw && sh == ch)) return POINT{x, y};
        // The middle of the SDL pixels that map onto the client pixel.
        return POINT{static_cast<LONG>((2LL * x + 1) * sw / (2 * cw)),
                     static_cast<LONG>((2LL * y + 1) * sh / (2 * ch))};
    }

    void WindowDestroyed(HWND hwnd) override
    {
        if (!Live()) return;
        SDL_Window* win = nullptr;
        {
            std::lock_guard g(lock);
            auto it = windows.find(hwnd);
            if (it == windows.end()) return;
            win = it->second;
            byId.erase(SDL_GetWindowID(win));
            windows.erase(it);
            fullScreenSizes.erase(hwnd);
        }
        if (SDL_GetWindowFlags(win) & SDL_WINDOW_OPENGL) {
            SDL_HideWindow(win);
            retired.push_back(win);
            return;
        }
        SDL_DestroyWindow(win);
    }

    POINT ToScreen(HWND hwnd, int x, int y)
    {
        RECT c = GetWindowState(hwnd).client;
        const POINT p = ToClient(hwnd, Find(hwnd), x, y);
        return POINT{c.left + p.x, c.top + p.y};
    }

    // When the event was given, on timeGetTime's clock: the time its stamp
    // event gave it, else SDL's time stamp, as long ago as SDL's ticks say
    // (SDL's ticks are real time: with a clock of its own installed, a test's,
    // the event is taken as given now).
    DWORD TimeOf(const SDL_Event& e)
    {
        if (stampLeft > 0) {
            --stampLeft;
            return stampTime;
        }
        const DWORD now = timeGetTime();
        if (!IsSystemClockSource()) return now;
        const Uint32 age = SDL_GetTicks() - e.common.timestamp;
        // A stamp from the future or from long ago (an event made by hand) is
        // taken as now.
        return now - (age < 60000 ? age : 0);
    }

    void Translate(const SDL_Event& e)
    {
        if (e.type == SdlTimeStampEventType()) {
            stampTime = static_cast<DWORD>(e.user.code);
            stampLeft = reinterpret_cast<std::intptr_t>(e.user.data1);
            return;
        }
        const DWORD time = TimeOf(e);
        switch (e.type) {
        case SDL_MOUSEMOTION:
            if (HWND h = FindById(e.motion.windowID)) InputMouseMove(h, ToScreen(h, e.motion.x, e.motion.y));
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            HWND h = FindById(e.button.windowID);
            if (!h) break;
            MouseButton b;
            if (e.button.button == SDL_BUTTON_LEFT)
                b = MouseButton::Left;
            else if (e.button.button == SDL_BUTTON_RIGHT)
                b = MouseButton::Right;
            else if (e.button.button == SDL_BUTTON_MIDDLE)
                b = MouseButton::Middle;
            else
                break;
            InputMouseButton(h, b, e.type == SDL_MOUSEBUTTONDOWN, ToScreen(h, e.button.x, e.button.y), time);
            break;
        }
        case SDL_MOUSEWHEEL: {
            HWND h = FindById(e.wheel.windowID);
            if (!h || e.wheel.y == 0) break;
            const int notches = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
            POINT pt;
            GetCursorPos(&pt);
            InputMouseWheel(h, notches, pt);
            break;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            UINT scan = 0;
            bool ext = false;
            const UINT vk = VirtualKeyOf(e.key.keysym.scancode, &scan, &ext);
            if (vk) InputKey(vk, scan, ext, e.type == SDL_KEYDOWN, e.key.repeat != 0, time);
            break;
        }
        case SDL_TEXTINPUT: InputText(Utf16FromUtf8(e.text.text)); break;
        case SDL_TEXTEDITING:
            if (IImeSink* sink = GetImeSink())
                sink->OnComposition(GetFocus(), Utf16FromUtf8(e.edit.text), e.edit.start, e.edit.length);
            break;
        case SDL_TEXTEDITING_EXT:
            // Compositions longer than the short event's buffer.
            if (IImeSink* sink = GetImeSink())
                sink->OnComposition(GetFocus(), Utf16FromUtf8(e.editExt.text ? e.editExt.text : ""), e.editExt.start,
                                    e.editExt.length);
            SDL_free(e.editExt.text);
            break;
        case SDL_WINDOWEVENT: {
            HWND h = FindById(e.window.windowID);
            if (!h) break;
            switch (e.window.event) {
            case SDL_WINDOWEVENT_FOCUS_GAINED: InputActivate(h, true); break;
            case SDL_WINDOWEVENT_FOCUS_LOST: InputActivate(h, false); break;
            // A full-screen window keeps the client area of its mode whatever
            // the size of the screen it covers.
            case SDL_WINDOWEVENT_SIZE_CHANGED:
            case SDL_WINDOWEVENT_RESIZED: {
                if (IsIconic(h) || GetWindowState(h).fullScreen) break;
                RECT c = GetWindowState(h).client;
                InputClientRect(h, RECT{c.left, c.top, c.left + e.window.data1, c.top + e.window.data2});
                break;
            }
            case SDL_WINDOWEVENT_MOVED: {
                if (IsIconic(h) || GetWindowState(h).fullScreen) break;
                RECT c = GetWindowState(h).client;
                InputClientRect(h, RECT{e.window.data1, e.window.data2, e.window.data1 + (c.right - c.left),
                                        e.window.data2 + (c.bottom - c.top)});
                break;
            }
            case SDL_WINDOWEVENT_MINIMIZED: InputMinimized(h, true); break;
            // A window manager that maps an iconified window again restores
            // it; SDL then reports it shown but not restored.
            case SDL_WINDOWEVENT_SHOWN:
                if (GetWindowState(h).iconic) InputMinimized(h, false);
                break;
            case SDL_WINDOWEVENT_RESTORED:
            case SDL_WINDOWEVENT_MAXIMIZED: InputMinimized(h, false); break;
            case SDL_WINDOWEVENT_EXPOSED: InputExposed(h); break;
            case SDL_WINDOWEVENT_CLOSE: InputCloseRequest(h); break;
            default: break;
            }
            break;
        }
        default: break;  // SDL_QUIT: each window's close request arrives on its own
        }
    }

    void PumpEvents() override
    {
        if (!OnOwnThread()) return;
        // A lost display connection ends the program in its own order, as
        // a failure: nothing can be shown any more.
        if (xErrors && xErrors->ConnectionLost()) {
            if (!lostQuitPosted) PostQuitMessage(1);
            lostQuitPosted = true;
            return;
        }
        SDL_PumpEvents();
        SDL_Event e;
        while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) Translate(e);
    }

    void CursorChanged(HCURSOR cursor, bool visible) override
    {
        if (!Live()) return;
        if (!cursor || !visible) {
            SDL_ShowCursor(SDL_DISABLE);
            return;
        }
        const int id = static_cast<int>(reinterpret_cast<ULONG_PTR>(cursor) & 0xFFFF);
        SDL_SystemCursor kind = SDL_SYSTEM_CURSOR_ARROW;
        switch (id) {
        case 32513: kind = SDL_SYSTEM_CURSOR_IBEAM; break;
        case 32514: kind = SDL_SYSTEM_CURSOR_WAIT; break;
        case 32515: kind = SDL_SYSTEM_CURSOR_CROSSHAIR; break;
        case 32646: kind = SDL_SYSTEM_CURSOR_SIZEALL; break;
        case 32648: kind = SDL_SYSTEM_CURSOR_NO; break;
        case 32649: kind = SDL_SYSTEM_CURSOR_HAND; break;
        case 32650: kind = SDL_SYSTEM_CURSOR_WAITARROW; break;
        default: break;
        }
        SDL_Cursor*& c = cursors[kind];
        if (!c) c = SDL_CreateSystemCursor(kind);
        if (c) SDL_SetCursor(c);
        SDL_ShowCursor(SDL_ENABLE);
    }

    void CaptureChanged(HWND capture) override
    {
        if (Live()) SDL_CaptureMouse(capture ? SDL_TRUE : SDL_FALSE);
    }

    void WarpCursor(POINT screen) override
    {
        if (!Live()) return;
        std::lock_guard g(lock);
        for (auto& [h, win] : windows) {
            RECT c = GetWindowState(h).client;
            if (PtInRect(&c, screen)) {
                const POINT p = ToSdl(h, win, screen.x - c.left, screen.y - c.top);
                SDL_WarpMouseInWindow(win, p.x, p.y);
                return;
            }
        }
    }

    void TextInputRectChanged(HWND hwnd, const RECT& client) override
    {
        if (!Live() || !Find(hwnd)) return;
        SDL_Rect r{client.left, client.top, client.right - client.left, client.bottom - client.top};
        SDL_SetTextInputRect(&r);
    }
    void SetClipboardText(const std::string& utf8) override
    {
        if (Live()) SDL_SetClipboardText(utf8.c_str());
    }

    bool GetClipboardText(std::string* utf8) override
    {
        if (!Live() || !SDL_HasClipboardText()) return false;
        char* t = SDL_GetClipboardText();
        if (!t) return false;
        *utf8 = t;
        SDL_free(t);
        return true;
    }

    void Shutdown()
    {
        std::lock_guard g(lock);
        if (DisplayLost()) {
            windows.clear();
            retired.clear();
            byId.clear();
            cursors.clear();
            return;
        }
        for (auto& [h, win] : windows) SDL_DestroyWindow(win);
        windows.clear();
        for (SDL_Window* win : retired) SDL_DestroyWindow(win);
        retired.clear();
        byId.clear();
        for (auto& [k, c] : cursors) SDL_FreeCursor(c);
        cursors.clear();
    }
};

std::mutex g_startLock;
SdlBackend* g_backend = nullptr;
bool g_display = false;

}  // namespace

bool StartSdlBackend(std::string* error)
{
    std::lock_guard g(g_startLock);
    if (g_backend) return true;
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_IME_SUPPORT_EXTENDED_TEXT, "1");
    // A window surface is the driver's own framebuffer, never one drawn by a
    // renderer of SDL's: that renderer would make a GL context of its own
    // current on the thread that draws the frames in another.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    const char* env = std::getenv("SDL_VIDEODRIVER");
    const bool chosen = env && *env;
    if (!chosen && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    bool ok = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    for (const char* fallback : {"offscreen", "dummy"}) {
        if (ok) break;
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, fallback, SDL_HINT_OVERRIDE);
        ok = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    }
    if (!ok) {
        if (error) *error = SDL_GetError();
        return false;
    }
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    g_display = driver != "offscreen" && driver != "dummy";
    SDL_Rect bounds{0, 0, 0, 0}, usable{0, 0, 0, 0};
    if (SDL_GetDisplayBounds(0, &bounds) == 0 && bounds.w > 0 && bounds.h > 0) {
        if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.w <= 0) usable = bounds;
        SetDesktop(RECT{bounds.x, bounds.y, bounds.x + bounds.w, bounds.y + bounds.h},
                   RECT{usable.x, usable.y, usable.x + usable.w, usable.y + usable.h});
    }
    SDL_StartTextInput();
    g_backend = new SdlBackend;
    g_backend->thread = GetCurrentThreadId();
    g_backend->display = g_display;
    if (driver == "x11") {
        g_backend->xErrors = std::make_unique<XErrorReport>();
        // SDL's session bus library stays to the end of the process: SDL
        // unloads it when video ends, and leak reports could no longer name
        // the memory the library keeps for itself.
        for (const char* library : {"libdbus-1.so.3"})
            if (void* loaded = dlopen(library, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE)) dlclose(loaded);
    }
    SetWindowBackend(g_backend);
    if (g_display) SetMessageBoxHandler(ShowSdlMessageBox);
    return true;
}

void StopSdlBackend()
{
    std::lock_guard g(g_startLock);
    if (!g_backend) return;
    if (g_display) SetMessageBoxHandler({});
    SetWindowBackend(nullptr);
    g_backend->Shutdown();
    const bool lost = g_backend->DisplayLost();
    g_backend->xErrors.reset();
    delete g_backend;
    g_backend = nullptr;
    g_display = false;
    if (lost) return;  // closing video would wait on the lost connection
    SDL_StopTextInput();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void EndMessageBoxes()
{
    {
        std::lock_guard g(g_boxLock);
        g_boxesEnding = true;
    }
    // A box that was about to start its process when the request came is
    // ended as its process appears.
    for (int i = 0; i < 100 && EndBoxProcesses() > 0; ++i) SDL_Delay(50);
}

bool IsSdlBackendRunning()
{
    std::lock_guard g(g_startLock);
    return g_backend != nullptr;
}

std::string SdlVideoDriverName()
{
    const char* d = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetCurrentVideoDriver() : nullptr;
    return d ? d : "";
}

bool SdlHasDisplay() { return g_display; }

SDL_Window* SdlWindowOf(HWND hwnd) { return g_backend && hwnd ? g_backend->Find(hwnd) : nullptr; }

HWND WindowOfSdlWindowId(std::uint32_t windowId) { return g_backend ? g_backend->FindById(windowId) : nullptr; }

POINT SdlPointOfClientPoint(HWND hwnd, int x, int y)
{
    SDL_Window* win = SdlWindowOf(hwnd);
    return win ? g_backend->ToSdl(hwnd, win, x, y) : POINT{x, y};
}

std::uint32_t SdlTimeStampEventType()
{
    static const Uint32 type = SDL_RegisterEvents(1);
    return type;
}

}  // namespace platform
