/*
 * Serves the registry calls from the settings file, with handles kept as numbers in a process-wide
 * table that maps each one to its full key path. A call turns its handle into a path under g_lock,
 * builds a ProfileStore on the current file, and reads or writes entries in the section of that
 * name. Handles exist only in memory and stand for a path, not for a file: after SetRegistryFile
 * an open handle refers to the same path in the new file.
 */
#include "win32/winreg.h"

#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "win32/fileapi.h"
#include "win32/profile.h"
#include "win32/winbase.h"

namespace {

// Guards g_file, g_open and g_next. It is not recursive, so FileLocked, PathOf and NewHandle
// expect the caller to hold it and must not lock it themselves.
std::mutex g_lock;
std::string g_file;
std::map<ULONG_PTR, std::string> g_open;  // handle -> key path
// Only grows, so a closed handle's number is not given out again. It starts above zero because
// null is what a failed open leaves in the result.
ULONG_PTR g_next = 0x4000;

// The roots are known by number and have no entry in g_open.
std::optional<std::string> RootName(HKEY key)
{
    switch (reinterpret_cast<ULONG_PTR>(key)) {
    case 0x80000000u: return std::string("HKEY_CLASSES_ROOT");
    case 0x80000001u: return std::string("HKEY_CURRENT_USER");
    case 0x80000002u: return std::string("HKEY_LOCAL_MACHINE");
    case 0x80000003u: return std::string("HKEY_USERS");
    default: return std::nullopt;
    }
}

std::string FileLocked() { return g_file.empty() ? platform::ProgramFolder() + "/registry.ini" : g_file; }

// The path of an open or predefined key.
std::optional<std::string> PathOf(HKEY key)
{
    if (auto root = RootName(key)) return root;
    const auto it = g_open.find(reinterpret_cast<ULONG_PTR>(key));
    if (it == g_open.end()) return std::nullopt;
    return it->second;
}

// The sub key's elements appended to a path; empty elements are dropped.
std::vector<std::string> Elements(LPCSTR subKey)
{
    // "\Software\\VESK\" gives "Software" and "VESK". A null or empty sub key gives no elements,
    // so opening it returns another handle to the same key.
    std::vector<std::string> out;
    std::string part;
    for (const char* p = subKey ? subKey : "";; ++p) {
        if (*p == '\\' || *p == '\0') {
            if (!part.empty()) out.push_back(part);
            part.clear();
            if (*p == '\0') break;
        } else {
            part.push_back(*p);
        }
    }
    return out;
}

// The marker entry alone decides, so a key without values still exists.
bool KeyExists(const platform::ProfileStore& store, const std::string& path)
{
    return store.Get(path, "k").has_value();
}

HKEY NewHandle(const std::string& path)
{
    const ULONG_PTR h = g_next;
    g_next += 4;
    g_open[h] = path;
    return reinterpret_cast<HKEY>(h);
}

// The prefix keeps a value named "k" apart from the key's marker. A null name and an empty one
// both give "v:".
std::string ValueEntry(LPCSTR valueName) { return std::string("v:") + (valueName ? valueName : ""); }

}  // namespace

namespace platform {

void SetRegistryFile(std::string path)
{
    std::lock_guard<std::mutex> g(g_lock);
    g_file = std::move(path);
}

std::string RegistryFileSetting()
{
    std::lock_guard<std::mutex> g(g_lock);
    return g_file;
}

std::string GetRegistryFile()
{
    std::lock_guard<std::mutex> g(g_lock);
    return FileLocked();
}

}  // namespace platform

LONG RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD, REGSAM, PHKEY result)
{
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    std::lock_guard<std::mutex> g(g_lock);
    auto path = PathOf(key);
    if (!path) return ERROR_INVALID_HANDLE;
    const platform::ProfileStore store(FileLocked());
    // Each level is tested in turn: "A\B" needs the marker of A and then of A\B. The starting key
    // itself is not tested, so a root opens even with an empty file.
    for (const std::string& e : Elements(subKey)) {
        *path += "\\" + e;
        if (!KeyExists(store, *path)) return ERROR_FILE_NOT_FOUND;
    }
    *result = NewHandle(*path);
    return ERROR_SUCCESS;
}

LONG RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD, LPSTR, DWORD, REGSAM, void*, PHKEY result, LPDWORD disposition)
{
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    std::lock_guard<std::mutex> g(g_lock);
    auto path = PathOf(key);
    if (!path) return ERROR_INVALID_HANDLE;
    platform::ProfileStore store(FileLocked());
    bool created = false;
    for (const std::string& e : Elements(subKey)) {
        *path += "\\" + e;
        if (!KeyExists(store, *path)) {
            // Missing levels are written from the outermost inwards. If one write fails, the
            // levels already written stay.
            if (!store.Set(*path, "k", "1")) return ERROR_ACCESS_DENIED;
            created = true;
        }
    }
    // Reports a new key when at least one level had to be made, not only the last.
    if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    *result = NewHandle(*path);
    return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY key)
{
    std::lock_guard<std::mutex> g(g_lock);
    // Closing a root succeeds and changes nothing; it stays usable.
    if (RootName(key)) return ERROR_SUCCESS;
    return g_open.erase(reinterpret_cast<ULONG_PTR>(key)) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LONG RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD cbData)
{
    if (data && !cbData) return ERROR_INVALID_PARAMETER;
    // Kept outside the locked block, so that decoding works on a private copy after the lock is
    // released.
    std::string stored;
    {
        std::lock_guard<std::mutex> g(g_lock);
        const auto path = PathOf(key);
        if (!path) return ERROR_INVALID_HANDLE;
        auto v = platform::ProfileStore(FileLocked()).Get(*path, ValueEntry(valueName));
        if (!v) return ERROR_FILE_NOT_FOUND;
        stored = std::move(*v);
    }
    // The text before the first colon is the decimal type, the rest is the encoded data; a
    // REG_DWORD entry starts with "4:".
    const std::size_t colon = stored.find(':');
    std::vector<BYTE> bytes;
    if (colon == std::string::npos || !platform::DecodeProfileBinary(std::string_view(stored).substr(colon + 1), bytes))
        return ERROR_FILE_NOT_FOUND;  // not a value this file's writer made
    if (type) *type = static_cast<DWORD>(std::strtoul(stored.substr(0, colon).c_str(), nullptr, 10));
    // Read the caller's capacity before *cbData is overwritten with the real size, or the test for
    // too little room could not fail.
    const DWORD room = cbData ? *cbData : 0;
    if (cbData) *cbData = static_cast<DWORD>(bytes.size());
    if (!data) return ERROR_SUCCESS;
    // With room for 4 bytes and 10 stored, *cbData is now 10 and data is left untouched.
    if (bytes.size() > room) return ERROR_MORE_DATA;
    std::copy(bytes.begin(), bytes.end(), data);
    return ERROR_SUCCESS;
}

LONG RegSetValueExA(HKEY key, LPCSTR valueName, DWORD, DWORD type, const BYTE* data, DWORD cbData)
{
    if (!data && cbData) return ERROR_INVALID_PARAMETER;
    std::lock_guard<std::mutex> g(g_lock);
    const auto path = PathOf(key);
    if (!path) return ERROR_INVALID_HANDLE;
    platform::ProfileStore store(FileLocked());
    const std::string text = std::to_string(type) + ":" + platform::EncodeProfileBinary(data, cbData);
    // The marker is written along with the value, so the key counts as existing even if its
    // section was absent before.
    if (!store.Set(*path, "k", "1") || !store.Set(*path, ValueEntry(valueName), text)) return ERROR_ACCESS_DENIED;
    return ERROR_SUCCESS;
}

LONG RegDeleteValueA(HKEY key, LPCSTR valueName)
{
    std::lock_guard<std::mutex> g(g_lock);
    const auto path = PathOf(key);
    if (!path) return ERROR_INVALID_HANDLE;
    platform::ProfileStore store(FileLocked());
    // Looked up first to tell a missing value from a file that cannot be written.
    if (!store.Get(*path, ValueEntry(valueName))) return ERROR_FILE_NOT_FOUND;
    // The marker is left alone, so a key outlives its last value.
    return store.Set(*path, ValueEntry(valueName), std::nullopt) ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}
