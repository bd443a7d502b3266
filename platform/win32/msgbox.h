// Message boxes and process exit, both through handlers that can be replaced:
// the window layer installs a real message box, tests record what was shown
// and stop an exit from ending the test program.
#pragma once

#include <functional>
#include <string>

#include "win32/windef.h"

#define MB_OK 0x00000000u
#define MB_OKCANCEL 0x00000001u
#define MB_ABORTRETRYIGNORE 0x00000002u
#define MB_YESNOCANCEL 0x00000003u
#define MB_YESNO 0x00000004u
#define MB_RETRYCANCEL 0x00000005u
#define MB_ICONHAND 0x00000010u
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONSTOP MB_ICONHAND
#define MB_ICONQUESTION 0x00000020u
#define MB_ICONEXCLAMATION 0x00000030u
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONASTERISK 0x00000040u
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_DEFBUTTON1 0x00000000u
#define MB_DEFBUTTON2 0x00000100u
#define MB_APPLMODAL 0x00000000u
#define MB_SYSTEMMODAL 0x00001000u
#define MB_TASKMODAL 0x00002000u
#define MB_SETFOREGROUND 0x00010000u
#define MB_TOPMOST 0x00040000u
#define MB_TYPEMASK 0x0000000Fu
#define MB_ICONMASK 0x000000F0u

#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7

// Texts are UTF-8 for the handler. MessageBoxA takes its texts in the active
// code page (GetACP) and converts them.
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);

// Ends the process through the exit handler. The default handler flushes the
// C streams and ends at once without running static destructors (the
// original's ExitProcess runs no C++ clean-up either).
[[noreturn]] void ExitProcess(UINT exitCode);

namespace platform {

struct MessageBoxRequest {
    HWND owner = nullptr;
    std::string text;     // UTF-8
    std::string caption;  // UTF-8
    UINT type = MB_OK;
};

// Answers the button pressed (IDOK, IDYES, ...). The default handler prints
// caption and text to stderr and answers the first button of the type (IDOK,
// IDABORT, IDYES or IDRETRY) without waiting. An empty function restores it.
using MessageBoxHandler = std::function<int(const MessageBoxRequest&)>;
void SetMessageBoxHandler(MessageBoxHandler handler);
MessageBoxHandler GetMessageBoxHandler();
// The default handler's answer: the first button of the type.
int DefaultMessageBoxAnswer(UINT type);

// Called by ExitProcess. A handler used by tests typically throws to unwind
// back into the test; if it returns, the process ends as by default.
using ExitHandler = std::function<void(UINT exitCode)>;
void SetExitHandler(ExitHandler handler);
ExitHandler GetExitHandler();

}  // namespace platform
