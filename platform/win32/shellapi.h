// The shell's file associations: which program opens a file or an address,
// and opening it. On this platform one program opens everything: the
// desktop's opener, "xdg-open", found on the PATH. Without it nothing is
// associated.
#pragma once

#include "win32/windef.h"

// Answers of FindExecutableA and ShellExecuteA at or below 32 are errors.
inline constexpr INT_PTR SE_ERR_FNF = 2;
inline constexpr INT_PTR SE_ERR_NOASSOC = 31;

// The program that opens the file (copied into result, MAX_PATH bytes):
// a value above 32, or SE_ERR_NOASSOC when no program is associated and
// SE_ERR_FNF for no file.
HINSTANCE FindExecutableA(LPCSTR file, LPCSTR directory, LPSTR result);

// Opens the file or address with its program ("open" or no operation):
// a value above 32 once the program started; SE_ERR_NOASSOC when no program
// is associated or the operation is another, SE_ERR_FNF when no file is
// given or the program did not start. The window, parameters, folder and
// show command are not used: the opener shows the file as it does.
HINSTANCE ShellExecuteA(HWND window, LPCSTR operation, LPCSTR file, LPCSTR parameters, LPCSTR directory,
                        INT showCommand);
