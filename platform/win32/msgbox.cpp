/*
 * Routes message boxes and process exit through two replaceable handlers kept under one mutex.
 * MessageBoxA converts its texts and passes them to MessageBoxW, which builds a UTF-8 request and
 * gives it to the installed handler, or logs it and answers at once when none is set. MessageBoxW
 * and ExitProcess copy the handler under the lock and run it after releasing it, so a handler may
 * itself call the setters or show another box.
 */
#include "win32/msgbox.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include <unistd.h>

#include "win32/codepage.h"
#include "win32/runlog.h"

namespace {

std::mutex g_lock;
platform::MessageBoxHandler g_messageBox;
platform::ExitHandler g_exit;

int DefaultMessageBox(const platform::MessageBoxRequest& r)
{
    platform::LogFormat(platform::MessageBoxLogLevel(r.type), "[%s] %s", r.caption.c_str(), r.text.c_str());
    return platform::DefaultMessageBoxAnswer(r.type);
}

// A source length of -1 makes the conversion count the terminator, so "AB" measures 3 bytes;
// pop_back then removes it from the string.
std::string Utf8FromWide(LPCWSTR text)
{
    if (!text || !*text) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(n > 0 ? static_cast<std::size_t>(n) : 0, '\0');
    if (n > 0) WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
    if (!out.empty()) out.pop_back();
    return out;
}

// Unlike Utf8FromWide, this keeps the converted terminator inside the string; MessageBoxA passes
// on only c_str(), so reading stops there.
std::u16string WideFromAcp(LPCSTR text)
{
    if (!text || !*text) return {};
    const int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    std::u16string out(n > 0 ? static_cast<std::size_t>(n) : 0, u'\0');
    if (n > 0) MultiByteToWideChar(CP_ACP, 0, text, -1, out.data(), n);
    return out;
}

}  // namespace

namespace platform {

int DefaultMessageBoxAnswer(UINT type)
{
    switch (type & MB_TYPEMASK) {
    case MB_ABORTRETRYIGNORE: return IDABORT;
    case MB_YESNO:
    case MB_YESNOCANCEL: return IDYES;
    case MB_RETRYCANCEL: return IDRETRY;
    default: return IDOK;
    }
}

LogLevel MessageBoxLogLevel(unsigned int type)
{
    switch (type & MB_ICONMASK) {
    case MB_ICONHAND: return LogLevel::Error;
    case MB_ICONEXCLAMATION: return LogLevel::Warning;
    default: return LogLevel::Notice;
    }
}

MessageBoxHandler GetMessageBoxHandler()
{
    std::lock_guard<std::mutex> g(g_lock);
    return g_messageBox;
}

ExitHandler GetExitHandler()
{
    std::lock_guard<std::mutex> g(g_lock);
    return g_exit;
}

void SetMessageBoxHandler(MessageBoxHandler handler)
{
    std::lock_guard<std::mutex> g(g_lock);
    g_messageBox = std::move(handler);
}

void SetExitHandler(ExitHandler handler)
{
    std::lock_guard<std::mutex> g(g_lock);
    g_exit = std::move(handler);
}

}  // namespace platform

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type)
{
    // Only a null caption becomes "Error"; an empty one stays empty.
    platform::MessageBoxRequest r{owner, Utf8FromWide(text), caption ? Utf8FromWide(caption) : "Error", type};
    platform::MessageBoxHandler handler;
    {
        std::lock_guard<std::mutex> g(g_lock);
        handler = g_messageBox;
    }
    return handler ? handler(r) : DefaultMessageBox(r);
}

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    const std::u16string t = WideFromAcp(text), c = WideFromAcp(caption);
    return MessageBoxW(owner, t.c_str(), caption ? c.c_str() : nullptr, type);
}

void ExitProcess(UINT exitCode)
{
    platform::ExitHandler handler;
    {
        std::lock_guard<std::mutex> g(g_lock);
        handler = g_exit;
    }
    if (handler) handler(exitCode);
    // Reached when no handler is set or the handler returned. _exit does not flush the C streams,
    // so that has to happen first.
    std::fflush(nullptr);
    ::_exit(static_cast<int>(exitCode));
}
