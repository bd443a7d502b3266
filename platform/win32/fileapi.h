// Paths and the file-system calls of the Win32 API that the game makes.
//
// Game code writes paths the Windows way: backslashes, and data files named
// relative to the program ("0000\\local\\dt000001.bin"). Paths that these calls
// hand out (GetModuleFileNameA, GetCurrentDirectoryA, the documents folder) are
// the Linux paths with every '/' written as '\\', so code that cuts a path at
// its last backslash or appends "\\name" works unchanged; every call that
// takes a path turns it back with platform::ResolvePath.
#pragma once

#include <string>
#include <string_view>

#include "win32/windef.h"
#include "win32/winbase.h"

namespace platform {

// The folder of the program, as a Linux path without a trailing '/'. It is the
// folder of the running executable unless SetProgramFolder has named another
// (tests do; an empty path restores the executable's folder).
std::string ProgramFolder();
void SetProgramFolder(std::string_view linuxPath);
// What SetProgramFolder named ("" for the executable's folder).
std::string ProgramFolderSetting();

// Turns a game path into a Linux path:
// - '\\' and '/' both separate elements; empty and "." elements are dropped and
//   ".." removes the element before it (never above the root);
// - a path that starts with a separator is absolute; any other is relative to
//   the program folder;
// - each element is taken as written when it exists, else the first entry of
//   its folder (in byte order) that matches it ignoring ASCII case; an element
//   that matches nothing is kept as written, so new files can be created.
// A path with a drive letter ("C:\\...") or a UNC path names nothing on this
// system: the answer is empty, and the calls below fail with
// ERROR_PATH_NOT_FOUND.
std::string ResolvePath(std::string_view gamePath);

// "/home/a/b" -> "\\home\\a\\b": the form in which paths are handed to game code.
std::string ToGamePath(std::string_view linuxPath);

// The user's documents folder as a Linux path: $XDG_DOCUMENTS_DIR when set,
// else $HOME/Documents; made when it does not exist. Empty when neither
// variable leads anywhere.
std::string DocumentsFolder();

}  // namespace platform

#define INVALID_FILE_ATTRIBUTES 0xFFFFFFFFu
#define FILE_ATTRIBUTE_READONLY 0x00000001u
#define FILE_ATTRIBUTE_HIDDEN 0x00000002u
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010u
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020u
#define FILE_ATTRIBUTE_NORMAL 0x00000080u

// The running executable (hModule NULL, or any module handle: all of the
// program is one file here) in game form. Answers the length copied without
// the terminating zero; when the buffer is too small the text is cut and
// terminated, the answer is `size` and the last error ERROR_INSUFFICIENT_BUFFER.
DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size);

// Answers the length without the zero when it fits, else the size needed
// including the zero (and copies nothing).
DWORD GetCurrentDirectoryA(DWORD size, LPSTR buffer);
BOOL SetCurrentDirectoryA(LPCSTR path);

// FALSE with ERROR_ALREADY_EXISTS when the folder (or a file of that name)
// exists, ERROR_PATH_NOT_FOUND when its parent does not.
BOOL CreateDirectoryA(LPCSTR path, LPSECURITY_ATTRIBUTES attributes);
BOOL RemoveDirectoryA(LPCSTR path);
BOOL DeleteFileA(LPCSTR path);
// Replaces nothing: FALSE with ERROR_ALREADY_EXISTS when the target exists.
BOOL MoveFileA(LPCSTR from, LPCSTR to);
DWORD GetFileAttributesA(LPCSTR path);

// Files by handle. The access rights and the creation disposition are
// Windows'; the share mode is taken but not enforced (no other process of
// this platform opens the game's files by handle). A folder does not open
// (ERROR_ACCESS_DENIED). Handles are closed with CloseHandle.
#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
#define FILE_SHARE_READ 0x00000001u
#define FILE_SHARE_WRITE 0x00000002u
#define CREATE_NEW 1
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3
#define OPEN_ALWAYS 4
#define TRUNCATE_EXISTING 5
#ifndef FILE_BEGIN
#define FILE_BEGIN 0
#define FILE_CURRENT 1
#define FILE_END 2
#endif
#define INVALID_SET_FILE_POINTER 0xFFFFFFFFu
#define INVALID_FILE_SIZE 0xFFFFFFFFu
#define ERROR_NEGATIVE_SEEK 131L

struct OVERLAPPED;
using LPOVERLAPPED = OVERLAPPED*;

// INVALID_HANDLE_VALUE on failure (ERROR_FILE_NOT_FOUND, ERROR_FILE_EXISTS
// for CREATE_NEW on an existing file, ...). CREATE_ALWAYS and OPEN_ALWAYS on
// an existing file set ERROR_ALREADY_EXISTS and succeed.
HANDLE CreateFileA(LPCSTR path, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES attributes, DWORD disposition,
                   DWORD flagsAndAttributes, HANDLE templateFile);
// Reads up to count bytes from the file pointer on; fewer (even 0) only at
// the end of the file. The overlapped record must be null.
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD count, LPDWORD read, LPOVERLAPPED overlapped);
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD count, LPDWORD written, LPOVERLAPPED overlapped);
// Moves the file pointer (distanceHigh, when given, holds the high 32 bits of
// the distance and receives those of the new position); answers the low 32
// bits of the new position, or INVALID_SET_FILE_POINTER with the last error
// (ERROR_NEGATIVE_SEEK before the start).
DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh, DWORD method);
// The low 32 bits of the size (the high ones in *sizeHigh when given), or
// INVALID_FILE_SIZE with the last error.
DWORD GetFileSize(HANDLE file, LPDWORD sizeHigh);

// Special folders.
#define CSIDL_PERSONAL 0x0005
#define CSIDL_APPDATA 0x001a
#define CSIDL_LOCAL_APPDATA 0x001c
#define CSIDL_FLAG_CREATE 0x8000
#define SHGFP_TYPE_CURRENT 0

// CSIDL_PERSONAL gives the documents folder and CSIDL_APPDATA /
// CSIDL_LOCAL_APPDATA the user's configuration folder ($XDG_CONFIG_HOME, else
// $HOME/.config), in game form, into a buffer of MAX_PATH characters. E_FAIL for
// any other folder or when the path does not fit.
HRESULT SHGetFolderPathA(HWND owner, int folder, HANDLE token, DWORD flags, LPSTR path);
BOOL SHGetSpecialFolderPathA(HWND owner, LPSTR path, int folder, BOOL create);
