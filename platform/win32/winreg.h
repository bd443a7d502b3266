// The registry as the game uses it: keys under the predefined roots holding
// typed values. This platform keeps the registry in one settings file (see
// win32/profile.h for its format): a section per key, named by the key's full
// path ("HKEY_CURRENT_USER\Software\VESK\RyOnline"), holding the marker entry
// "k" and one entry "v:<value name>" per value, written as the decimal type, a
// colon and the data in the profile's binary letters. Key paths and value
// names are compared without regard to ASCII case. Every write replaces the
// file atomically, like the profile.
#pragma once

#include <string>

#include "win32/windef.h"

using REGSAM = DWORD;
using PHKEY = HKEY*;

#define HKEY_CLASSES_ROOT (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000000u)))
#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000001u)))
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000002u)))
#define HKEY_USERS (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000003u)))

#define REG_NONE 0
#define REG_SZ 1
#define REG_EXPAND_SZ 2
#define REG_BINARY 3
#define REG_DWORD 4

#define KEY_QUERY_VALUE 0x0001
#define KEY_SET_VALUE 0x0002
#define KEY_CREATE_SUB_KEY 0x0004
#define KEY_ENUMERATE_SUB_KEYS 0x0008
#define KEY_NOTIFY 0x0010
#define KEY_READ 0x20019
#define KEY_WRITE 0x20006
#define KEY_ALL_ACCESS 0xF003F

#define REG_OPTION_NON_VOLATILE 0
#define REG_CREATED_NEW_KEY 1
#define REG_OPENED_EXISTING_KEY 2

// Answers ERROR_SUCCESS, ERROR_FILE_NOT_FOUND (no such key or value),
// ERROR_INVALID_HANDLE, ERROR_INVALID_PARAMETER, ERROR_MORE_DATA (the data
// does not fit; *cbData then holds the size needed) or ERROR_ACCESS_DENIED
// (the file cannot be written). Access rights are recorded, not enforced.
LONG RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, REGSAM desired, PHKEY result);
// Opens the key, creating it and every missing key above it.
LONG RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR keyClass, DWORD options, REGSAM desired,
                     void* security, PHKEY result, LPDWORD disposition);
LONG RegCloseKey(HKEY key);
// type, data and cbData may each be null (data null: only the size and type).
LONG RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD cbData);
LONG RegSetValueExA(HKEY key, LPCSTR valueName, DWORD reserved, DWORD type, const BYTE* data, DWORD cbData);
LONG RegDeleteValueA(HKEY key, LPCSTR valueName);

namespace platform {

// The registry file: "registry.ini" in the program folder until set; an empty
// path restores that.
void SetRegistryFile(std::string path);
std::string GetRegistryFile();
// What SetRegistryFile named ("" for the default).
std::string RegistryFileSetting();

}  // namespace platform
