// Modules and resources. The program runs as one Linux executable, so the
// libraries that the game loads by name ("RyONetRs.dll", "VUREvoro.dll",
// "VESKhokm.dll", ...) are modules registered in this process: each has a
// case-insensitive file name, named exports and resources (string-table
// entries among them). LoadLibraryA finds a registered module by its file
// name (any folder part is ignored) and counts its loads.
//
// The program module (GetModuleHandleA(NULL)) exists from the start, empty.
// The program adds its own resources and registers the libraries it carries
// (the game's in app/gameresources.h); other platform families register
// theirs ("wsock32.dll", ...) with platform::RegisterModule.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "win32/windef.h"
#include "win32/winbase.h"

// Resource names and types are either a 16-bit number passed as a fake
// pointer or a text.
#define MAKEINTRESOURCEA(i) (reinterpret_cast<LPSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i))))
#define MAKEINTRESOURCE(i) MAKEINTRESOURCEA(i)
#define IS_INTRESOURCE(r) ((reinterpret_cast<ULONG_PTR>(r) >> 16) == 0)

#define RT_CURSOR MAKEINTRESOURCEA(1)
#define RT_BITMAP MAKEINTRESOURCEA(2)
#define RT_ICON MAKEINTRESOURCEA(3)
#define RT_MENU MAKEINTRESOURCEA(4)
#define RT_DIALOG MAKEINTRESOURCEA(5)
#define RT_STRING MAKEINTRESOURCEA(6)
#define RT_RCDATA MAKEINTRESOURCEA(10)
#define RT_GROUP_CURSOR MAKEINTRESOURCEA(12)
#define RT_GROUP_ICON MAKEINTRESOURCEA(14)

// NULL with ERROR_MOD_NOT_FOUND when no module of that file name is registered.
HMODULE LoadLibraryA(LPCSTR fileName);
// FALSE when the handle is not a loaded module. When the last load is freed the
// module is no longer found by GetModuleHandleA (its registration stays).
BOOL FreeLibrary(HMODULE module);
// NULL: the program module. Else a loaded module of that file name.
HMODULE GetModuleHandleA(LPCSTR moduleName);
// A name, or an ordinal passed as MAKEINTRESOURCEA(n); NULL with
// ERROR_PROC_NOT_FOUND for an unknown one.
FARPROC GetProcAddress(HMODULE module, LPCSTR procName);

// module NULL: the program module. NULL with ERROR_RESOURCE_*_NOT_FOUND.
HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type);
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
LPVOID LockResource(HGLOBAL data);
DWORD SizeofResource(HMODULE module, HRSRC resource);
BOOL FreeResource(HGLOBAL data);

// String-table entries. With a buffer: copies at most size - 1 units and a
// terminating zero, answers the units copied (0 when the entry is missing).
// LoadStringW with size 0 stores a read-only pointer to the text (not
// terminated) in *buffer and answers its length. LoadStringA converts with
// the active code page (GetACP).
int LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int size);
int LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int size);

namespace platform {

using FunctionPointer = FARPROC;

// An export has a name, an ordinal (1 and above; 0 for none) or both.
struct ModuleExport {
    std::string name;
    FARPROC proc = nullptr;
    WORD ordinal = 0;
};

// A resource's type and name: a number (MAKEINTRESOURCE) or a text (compared
// without regard to ASCII case).
struct ResourceKey {
    WORD id = 0;
    std::string text;  // used when id is 0
    static ResourceKey From(LPCSTR r);
    bool operator==(const ResourceKey& o) const;
};

struct ModuleResource {
    ResourceKey type;
    ResourceKey name;
    std::vector<std::uint8_t> bytes;
};

struct ModuleDefinition {
    std::string fileName;  // "RyONetRs.dll"
    std::vector<ModuleExport> exports;
    std::vector<ModuleResource> resources;
    std::vector<std::pair<UINT, std::u16string>> strings;  // string-table entries
};

// Registers (or replaces the contents of) a module; answers its handle, which
// stays the same for the life of the process. The module counts as loaded only
// after LoadLibraryA.
HMODULE RegisterModule(ModuleDefinition definition);
// Adds a resource or a string-table entry to a registered module (the program
// module is GetModuleHandleA(NULL)); a later one of the same type and name, or
// the same entry number, replaces the earlier. FALSE for an unknown module.
BOOL AddModuleResource(HMODULE module, ModuleResource resource);
BOOL AddModuleString(HMODULE module, UINT id, std::u16string text);
// The file name a module was registered under; empty for an unknown handle.
std::string ModuleName(HMODULE module);

}  // namespace platform
