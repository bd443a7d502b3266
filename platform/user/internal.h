// State shared by the window manager's source files. Not for other code.
#pragma once

#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "user/backend.h"

namespace platform {

// The class library's windows (user/mfc_wnd.h) and application
// (user/mfc_winapp.h) hook into the window manager here.

// Installed by CWnd: sees each window right after it is made, before
// WM_NCCREATE, so that it can attach its object and take over the window
// procedure.
using CreateWindowHook = void (*)(HWND hwnd, const CREATESTRUCTA& cs);
void SetCreateWindowHook(CreateWindowHook hook);

// The filter that CallMsgFilterA calls (CWinApp installs it); null removes it.
using MessageFilterHook = BOOL (*)(int code, MSG* msg);
void SetMessageFilterHook(MessageFilterHook hook);

}  // namespace platform

namespace platform::userimpl {

struct Window {
    HWND handle = nullptr;
    std::string className;
    UINT classStyle = 0;
    HCURSOR classCursor = nullptr;
    HBRUSH classBackground = nullptr;
    WNDPROC proc = nullptr;
    std::string text;
    DWORD style = 0;
    DWORD exStyle = 0;
    HWND parent = nullptr;  // WS_CHILD windows
    HWND owner = nullptr;   // owned popups
    HMENU menu = nullptr;
    HINSTANCE instance = nullptr;
    LONG_PTR id = 0;
    LONG_PTR userData = 0;
    RECT rect;    // screen coordinates for top-level windows, parent-client ones for children
    RECT normal;  // the restored rectangle while minimised or maximised
    DWORD thread = 0;
    bool iconic = false;
    bool zoomed = false;
    bool invalid = false;
    bool erase = false;
    bool destroying = false;
    bool fullScreen = false;  // made full screen by the graphics device
    HWND lastActivePopup = nullptr;
    HMENU sysMenu = nullptr;
};

struct Timer {
    HWND hwnd = nullptr;
    UINT_PTR id = 0;
    UINT elapse = 0;
    TIMERPROC proc = nullptr;
    DWORD due = 0;
};

struct SentMessage {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    LRESULT result = 0;
    bool taken = false;
    bool done = false;
};

struct Queue {
    DWORD thread = 0;
    std::deque<MSG> posted;
    std::deque<MSG> input;
    std::deque<SentMessage*> sent;
    std::vector<Timer> timers;
    bool quit = false;
    int quitCode = 0;
    std::condition_variable cv;
    DWORD lastMessageTime = 0;
};

// One lock guards every table below. Window procedures never run under it.
extern std::mutex g_lock;
extern std::map<HWND, std::unique_ptr<Window>> g_windows;
extern std::vector<HWND> g_zorder;  // top-level windows, top first

Window* FindLocked(HWND hwnd);
Queue& QueueLocked(DWORD thread);
Queue* FindQueueLocked(DWORD thread);
// The insets of the frame around the client area for a style.
RECT FrameInsets(DWORD style, DWORD exStyle, bool menu);
// Client area of a window in screen coordinates (empty at the window's
// corner when minimised).
RECT ClientScreenLocked(const Window& w);
HWND TopLevelLocked(HWND hwnd);
void NotifyBackendChanged(HWND hwnd);
void KeyStateOnRetrieve(const MSG& msg);
void ForgetInputState();
void ForgetWindowState(HWND hwnd);
void ResetQueues();
void ResetInput();
void ResetWindows();
DWORD Now();
// A message for a window (or the thread: null), stamped with the time now.
MSG MakeMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace platform::userimpl
