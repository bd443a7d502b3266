/*
 * Keeps an in-process table of modules and answers the library, export, resource and string-table
 * calls from it. A single Registry, built on first use, holds the modules by upper-cased file name
 * and by handle; its mutex is taken by the public functions that look a module up. Definitions go
 * in through RegisterModule, AddModuleResource and AddModuleString; LoadLibraryA then finds a
 * module by name and counts the load. Resource handles and string pointers are used after the lock
 * is released, so replaced contents move to retired lists instead of being freed.
 */
#include "win32/module.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include <unistd.h>

#include "win32/codepage.h"

namespace platform {

// A value below 0x10000 is a number and must not be read as a text pointer: MAKEINTRESOURCEA(10)
// gives id 10 and an empty text.
ResourceKey ResourceKey::From(LPCSTR r)
{
    ResourceKey k;
    if (IS_INTRESOURCE(r))
        k.id = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(r));
    else
        k.text = r;
    return k;
}

// A nonzero id on either side decides alone, so a number never equals a text: id 10 against the
// text "10" compares 10 with 0. Only two keys with id 0 go on to the text comparison, which folds
// ASCII letters and leaves other bytes as they are.
bool ResourceKey::operator==(const ResourceKey& o) const
{
    if (id != 0 || o.id != 0) return id == o.id;
    if (text.size() != o.text.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        unsigned char a = static_cast<unsigned char>(text[i]), b = static_cast<unsigned char>(o.text[i]);
        if (a >= 'a' && a <= 'z') a = static_cast<unsigned char>(a - 32);
        if (b >= 'a' && b <= 'z') b = static_cast<unsigned char>(b - 32);
        if (a != b) return false;
    }
    return true;
}

}  // namespace platform

namespace {

using platform::ModuleResource;
using platform::ResourceKey;

// Resources and strings sit behind unique_ptr so that their addresses hold when the vector grows
// or an entry moves to a retired list; FindResourceA and FindString hand out those addresses.
struct Module {
    std::string fileName;
    HMODULE handle = nullptr;
    int loads = 0;
    bool alwaysLoaded = false;
    std::vector<platform::ModuleExport> exports;
    std::vector<std::unique_ptr<ModuleResource>> resources;
    std::map<UINT, std::unique_ptr<std::u16string>> strings;
};

std::string Upper(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return out;
}

// The file part of a path, upper-cased: the key modules are found by.
std::string ModuleKey(std::string_view path)
{
    const auto slash = path.find_last_of("\\/");
    if (slash != std::string_view::npos) path = path.substr(slash + 1);
    return Upper(path);
}

std::string ExecutableName()
{
    char buf[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return "RyOnline";
    std::string path(buf, static_cast<std::size_t>(n));
    return path.substr(path.find_last_of('/') + 1);
}

class Registry {
public:
    Registry() { RegisterBuiltIns(); }

    std::mutex lock;
    std::map<std::string, std::unique_ptr<Module>> byName;
    std::map<HMODULE, Module*> byHandle;
    Module* program = nullptr;
    // Replaced resources and strings stay alive: game code may still hold
    // pointers into them.
    std::vector<std::unique_ptr<ModuleResource>> retiredResources;
    std::vector<std::unique_ptr<std::u16string>> retiredStrings;

    Module* FindLocked(HMODULE h)
    {
        if (!h) return program;
        auto it = byHandle.find(h);
        return it == byHandle.end() ? nullptr : it->second;
    }

    // FindLocked that sets ERROR_INVALID_HANDLE when no module answers.
    Module* FindOrFailLocked(HMODULE h)
    {
        Module* m = FindLocked(h);
        if (!m) SetLastError(ERROR_INVALID_HANDLE);
        return m;
    }

    // Creates the module, or refills the one already under the same key. The handle, load count
    // and alwaysLoaded flag survive a second registration; exports, resources and strings are
    // replaced. The caller holds the lock, except during construction, when no other thread can
    // reach the registry yet.
    HMODULE RegisterLocked(platform::ModuleDefinition def)
    {
        const std::string key = ModuleKey(def.fileName);
        auto& slot = byName[key];
        if (!slot) {
            slot = std::make_unique<Module>();
            // byName already contains the new slot here, so the first module gets 0x10000 * 2 =
            // 0x20000 and the second 0x30000. Entries are never erased, so the size only grows and
            // the handles stay distinct.
            slot->handle = reinterpret_cast<HMODULE>(static_cast<std::uintptr_t>(0x10000 * (byName.size() + 1)));
            byHandle[slot->handle] = slot.get();
        }
        Module& m = *slot;
        m.fileName = def.fileName;
        m.exports = std::move(def.exports);
        for (auto& r : m.resources) retiredResources.push_back(std::move(r));
        m.resources.clear();
        for (auto& [id, s] : m.strings) retiredStrings.push_back(std::move(s));
        m.strings.clear();
        for (auto& r : def.resources) AddResourceLocked(m, std::move(r));
        for (auto& [id, text] : def.strings) AddStringLocked(m, id, std::move(text));
        return m.handle;
    }

    void AddResourceLocked(Module& m, ModuleResource r)
    {
        for (auto& existing : m.resources) {
            if (existing->type == r.type && existing->name == r.name) {
                retiredResources.push_back(std::move(existing));
                existing = std::make_unique<ModuleResource>(std::move(r));
                return;
            }
        }
        m.resources.push_back(std::make_unique<ModuleResource>(std::move(r)));
    }

    void AddStringLocked(Module& m, UINT id, std::u16string text)
    {
        auto& slot = m.strings[id];
        if (slot) retiredStrings.push_back(std::move(slot));
        slot = std::make_unique<std::u16string>(std::move(text));
    }

private:
    void RegisterBuiltIns();
};

Registry& Reg()
{
    static Registry r;
    return r;
}

// Runs inside the constructor, so it works on this object directly; calling Reg() from here would
// re-enter the initialisation of its static.
void Registry::RegisterBuiltIns()
{
    // The program itself; what it carries the program adds at its start.
    platform::ModuleDefinition program;
    program.fileName = ExecutableName();
    HMODULE h = RegisterLocked(std::move(program));
    this->program = byHandle[h];
    this->program->alwaysLoaded = true;
}

// Sets the last error and gives null when the module or the entry is missing. Callers use the
// pointer without the lock; it stays valid because a replaced string moves to retiredStrings.
const std::u16string* FindString(HINSTANCE instance, UINT id)
{
    Registry& r = Reg();
    std::lock_guard<std::mutex> g(r.lock);
    Module* m = r.FindOrFailLocked(instance);
    if (!m) return nullptr;
    auto it = m->strings.find(id);
    if (it == m->strings.end()) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    return it->second.get();
}

}  // namespace

namespace platform {

HMODULE RegisterModule(ModuleDefinition definition)
{
    Registry& r = Reg();
    std::lock_guard<std::mutex> g(r.lock);
    return r.RegisterLocked(std::move(definition));
}

BOOL AddModuleResource(HMODULE module, ModuleResource resource)
{
    Registry& r = Reg();
    std::lock_guard<std::mutex> g(r.lock);
    Module* m = r.FindLocked(module);
    if (!m) return FALSE;
    r.AddResourceLocked(*m, std::move(resource));
    return TRUE;
}

BOOL AddModuleString(HMODULE module, UINT id, std::u16string text)
{
    Registry& r = Reg();
    std::lock_guard<std::mutex> g(r.lock);
    Module* m = r.FindLocked(module);
    if (!m) return FALSE;
    r.AddStringLocked(*m, id, std::move(text));
    return TRUE;
}

// A null handle gives an empty name, not the program's, so it is caught before FindLocked can map
// it to the program module.
std::string ModuleName(HMODULE module)
{
    Registry& r = Reg();
    std::lock_guard<std::mutex> g(r.lock);
    Module* m = module ? r.FindLocked(module) : nullptr;
    return m ? m->fileName : std::string();
}

}  // namespace platform

HMODULE LoadLibraryA(LPCSTR fileName)
{
    if (!fileName || !*fileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    Registry& r = Reg();
    std::lock_guard<std::mutex> g(r.lock);
    auto it = r.byName.find(ModuleKey(fileName));
    if (it == r.byName.end()) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    ++it->second->loads;
    return it->second->handle;
}

// Lowers the count only while it is above 0, so the program module can be freed any number of
// times and still answers TRUE. Null is refused before FindLocked could turn it into the program
// module.
BOOL FreeLibrary(HMODULE module)
{
    Registry& r = Reg();
    std::lock_guard<std::mutex> g(r.lock);
    Module* m = module ? r.FindLocked(module) : nullptr;
    if (!m || (m->loads == 0 && !m->alwaysLoaded)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (m->loads > 0) --m->loads;
    return TRUE;
}

HMODULE GetModuleHandleA(LPCSTR moduleName)
{
    Registry& r = Reg();
    std::lock_guard<std::mutex> g(r.lock);
    if (!moduleName) return r.program->handle;
    auto it = r.byName.find(ModuleKey(moduleName));
    if (it == r.byName.end() || (it->second->loads == 0 && !it->second->alwaysLoaded)) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    return it->second->handle;
}

// A procName below 0x10000 is an ordinal, compared only with exports that have one; otherwise
// names must match exactly, including case. The first matching export wins. A null procName enters
// neither search and ends in ERROR_PROC_NOT_FOUND.
FARPROC GetProcAddress(HMODULE module, LPCSTR procName)
{
    Registry& r = Reg();
    std::lock_guard<std::mutex> g(r.lock);
    Module* m = r.FindOrFailLocked(module);
    if (!m) return nullptr;
    if (procName && !IS_INTRESOURCE(procName)) {
        for (const auto& e : m->exports)
            if (!e.name.empty() && e.name == procName) return e.proc;
    } else if (procName) {
        const auto ordinal = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(procName));
        for (const auto& e : m->exports)
            if (e.ordinal != 0 && e.ordinal == ordinal) return e.proc;
    }
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
}

HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type)
{
    if (!name || !type) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const ResourceKey typeKey = ResourceKey::From(type), nameKey = ResourceKey::From(name);
    Registry& r = Reg();
    std::lock_guard<std::mutex> g(r.lock);
    Module* m = r.FindOrFailLocked(module);
    if (!m) return nullptr;
    // Remembers whether the type occurred at all, which chooses between the name error and the
    // type error after the loop.
    bool typeSeen = false;
    for (const auto& res : m->resources) {
        if (!(res->type == typeKey)) continue;
        typeSeen = true;
        // The handle is the address of the ModuleResource itself, which LoadResource and
        // SizeofResource cast back without consulting the registry.
        if (res->name == nameKey) return reinterpret_cast<HRSRC>(res.get());
    }
    SetLastError(typeSeen ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
    return nullptr;
}

HGLOBAL LoadResource(HMODULE, HRSRC resource)
{
    if (!resource) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    auto* res = reinterpret_cast<ModuleResource*>(resource);
    // An empty resource still gets a non-null block.
    static std::uint8_t empty = 0;
    return res->bytes.empty() ? static_cast<HGLOBAL>(&empty) : static_cast<HGLOBAL>(res->bytes.data());
}

LPVOID LockResource(HGLOBAL data) { return data; }

DWORD SizeofResource(HMODULE, HRSRC resource)
{
    if (!resource) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return static_cast<DWORD>(reinterpret_cast<ModuleResource*>(resource)->bytes.size());
}

BOOL FreeResource(HGLOBAL) { return FALSE; }

int LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int size)
{
    if (!buffer || size < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const std::u16string* s = FindString(instance, id);
    // With size 0 the buffer argument is really the address of a pointer; a missing entry stores
    // null there and answers 0.
    if (size == 0) {
        *reinterpret_cast<LPCWSTR*>(buffer) = s ? s->c_str() : nullptr;
        return s ? static_cast<int>(s->size()) : 0;
    }
    if (!s) {
        buffer[0] = 0;
        return 0;
    }
    // Leaves one unit for the terminator: with size 4 and a text of 5 units, n is 3; with size 1
    // only the terminator is written.
    const std::size_t n = std::min(s->size(), static_cast<std::size_t>(size - 1));
    std::memcpy(buffer, s->data(), n * sizeof(WCHAR));
    buffer[n] = 0;
    return static_cast<int>(n);
}

int LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int size)
{
    if (!buffer || size <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Set first so that each early return below leaves an empty text in the buffer.
    buffer[0] = '\0';
    const std::u16string* s = FindString(instance, id);
    if (!s || s->empty()) return 0;
    // This call only measures. The explicit source length keeps a terminator out of the count.
    const int need =
        WideCharToMultiByte(CP_ACP, 0, s->data(), static_cast<int>(s->size()), nullptr, 0, nullptr, nullptr);
    if (need <= 0) return 0;
    std::string text(static_cast<std::size_t>(need), '\0');
    WideCharToMultiByte(CP_ACP, 0, s->data(), static_cast<int>(s->size()), text.data(), need, nullptr, nullptr);
    // Cut to the buffer without splitting a double-byte character.
    std::size_t n = 0;
    const std::size_t room = static_cast<std::size_t>(size - 1);
    // Advances by whole characters. With size 4, room is 3; for two double-byte characters the
    // first step makes n 2 and the second is refused because 2 + 2 > 3, so 2 bytes are copied.
    while (n < text.size()) {
        const std::size_t step = IsDBCSLeadByte(static_cast<BYTE>(text[n])) && n + 1 < text.size() ? 2 : 1;
        if (n + step > room) break;
        n += step;
    }
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return static_cast<int>(n);
}
