/*
 * Starts the socket library once per process and keeps a table of its resolved functions. The
 * first WinSockStartup loads the library, resolves each name, starts it and checks the granted
 * version; later calls only raise the use count and report whether the library is loaded. The name
 * table and the address table share their index, which is how WinSockHelperFunction finds an
 * address. When a step after loading fails, the library is freed, the table emptied and the count
 * lowered again, so the next call starts afresh.
 */
#include "net/tern/winsockhelper.h"

#include <atomic>
#include <cstdint>
#include <cstring>

// The order matters: WinSockStartup calls entries 0 and 1 as the start and clean-up functions, so
// those two must stay in front. Each name also needs an entry in the built-in library, or start-up
// fails.
const char* const kWinSockHelperFunctionNames[WINSOCK_HELPER_FUNCTION_COUNT] = {
    "WSAStartup",     "WSACleanup",      "socket",          "shutdown",      "closesocket",
    "getsockname",    "inet_addr",       "inet_ntoa",       "gethostbyname", "connect",
    "bind",           "listen",          "accept",          "recv",          "send",
    "recvfrom",       "sendto",          "select",          "htons",         "ntohs",
    "WSAAsyncSelect", "WSAGetLastError", "WSASetLastError", "__WSAFDIsSet",
};

namespace {

// --- The built-in library: the platform's sockets under the loaded names ----

int BuiltinAsyncSelect(int, void*, unsigned, long)
{
    // No window messages on Linux: the client polls its sockets instead.
    WSASetLastError(WSAEOPNOTSUPP);
    // Reports failure the way a socket call does, with the reason left for WSAGetLastError.
    return SOCKET_ERROR;
}
// This and the two below are real functions because FD_ISSET, htons and ntohs may be macros, which
// have no address to put in the table.
int BuiltinFdIsSet(int fd, fd_set* set) { return FD_ISSET(fd, set) ? 1 : 0; }
std::uint16_t BuiltinHtons(std::uint16_t v) { return htons(v); }
std::uint16_t BuiltinNtohs(std::uint16_t v) { return ntohs(v); }

struct BuiltinEntry {
    const char* name;
    // The address loses its type here, so whoever fetches it must cast it back to the exact
    // signature before calling.
    void* address;
};

class BuiltinLibrary : public IWinSockLibrary {
public:
    bool Load(const char*) override { return true; }
    void* Resolve(const char* name) override
    {
        static const BuiltinEntry entries[] = {
            {"WSAStartup", reinterpret_cast<void*>(&::WSAStartup)},
            {"WSACleanup", reinterpret_cast<void*>(&::WSACleanup)},
            {"socket", reinterpret_cast<void*>(&::socket)},
            {"shutdown", reinterpret_cast<void*>(&::shutdown)},
            {"closesocket", reinterpret_cast<void*>(&::closesocket)},
            {"getsockname", reinterpret_cast<void*>(&::getsockname)},
            {"inet_addr", reinterpret_cast<void*>(&::inet_addr)},
            {"inet_ntoa", reinterpret_cast<void*>(&::inet_ntoa)},
            {"gethostbyname", reinterpret_cast<void*>(&::gethostbyname)},
            {"connect", reinterpret_cast<void*>(&::connect)},
            {"bind", reinterpret_cast<void*>(&::bind)},
            {"listen", reinterpret_cast<void*>(&::listen)},
            {"accept", reinterpret_cast<void*>(&::accept)},
            {"recv", reinterpret_cast<void*>(&::recv)},
            {"send", reinterpret_cast<void*>(&::send)},
            {"recvfrom", reinterpret_cast<void*>(&::recvfrom)},
            {"sendto", reinterpret_cast<void*>(&::sendto)},
            {"select", reinterpret_cast<void*>(&::select)},
            {"htons", reinterpret_cast<void*>(&BuiltinHtons)},
            {"ntohs", reinterpret_cast<void*>(&BuiltinNtohs)},
            {"WSAAsyncSelect", reinterpret_cast<void*>(&BuiltinAsyncSelect)},
            {"WSAGetLastError", reinterpret_cast<void*>(&::WSAGetLastError)},
            {"WSASetLastError", reinterpret_cast<void*>(&::WSASetLastError)},
            {"__WSAFDIsSet", reinterpret_cast<void*>(&BuiltinFdIsSet)},
        };
        // Names are compared exactly, including case; an unknown one gives null, which
        // WinSockStartup treats as a failed start.
        for (const auto& e : entries)
            if (std::strcmp(e.name, name) == 0) return e.address;
        return nullptr;
    }
    void Free() override {}
};

BuiltinLibrary g_builtin;

// Process-wide state of the helper.
IWinSockLibrary* g_library = &g_builtin;
bool g_loaded = false;
std::atomic<long> g_useCount{0};
void* g_functions[WINSOCK_HELPER_FUNCTION_COUNT] = {};

void Unload()
{
    g_library->Free();
    g_loaded = false;
    // Emptied together with the flag, so no address from a freed library stays behind in the
    // table.
    std::memset(g_functions, 0, sizeof g_functions);
}

}  // namespace

int WinSockStartup(WSADATA* data)
{
    WSADATA local;
    if (!data) data = &local;

    // Later calls return here without filling in the caller's data; only the call that does the
    // start passes it to the library.
    if (++g_useCount > 1) return g_loaded ? 0 : WINSOCK_HELPER_EOPNOTSUPP;

    if (!g_loaded) {
        // A failed load keeps the use count raised: later calls answer at once.
        if (!g_library->Load("wsock32.dll")) return WINSOCK_HELPER_EOPNOTSUPP;
        g_loaded = true;
    }
    for (int i = 0; i < WINSOCK_HELPER_FUNCTION_COUNT; ++i) {
        g_functions[i] = g_library->Resolve(kWinSockHelperFunctionNames[i]);
        // One missing function fails the whole start, so after a success no entry in the table is
        // null.
        if (!g_functions[i]) {
            Unload();
            --g_useCount;
            return WINSOCK_HELPER_EOPNOTSUPP;
        }
    }
    auto startup = reinterpret_cast<WinSockStartupFn>(g_functions[0]);
    auto cleanup = reinterpret_cast<WinSockCleanupFn>(g_functions[1]);
    // MAKEWORD(1, 1) is 0x0101, with the major version in the low byte and the minor in the high
    // byte; the check below takes them apart the same way.
    const int rc = startup(MAKEWORD(1, 1), data);
    if (rc != 0) {
        Unload();
        --g_useCount;
        return rc;
    }
    if (LOBYTE(data->wVersion) != 1 || HIBYTE(data->wVersion) != 1) {
        // The library did start, so it is shut down again, and before Unload, while its code is
        // still loaded. The branch above skips this because a failed start has nothing to undo.
        cleanup();
        Unload();
        --g_useCount;
        return WINSOCK_HELPER_VERNOTSUPPORTED;
    }
    return 0;
}

void* WinSockHelperFunction(const char* name)
{
    // After an unload this answers null for every name, so a caller should not keep an address
    // past that point.
    if (!g_loaded || !name) return nullptr;
    for (int i = 0; i < WINSOCK_HELPER_FUNCTION_COUNT; ++i)
        if (std::strcmp(kWinSockHelperFunctionNames[i], name) == 0) return g_functions[i];
    return nullptr;
}

// Only the pointer is kept, so the caller's library must outlive its use. Swap it while nothing is
// loaded, because Unload calls Free on whichever library is installed at that moment.
void WinSockHelperSetLibrary(IWinSockLibrary* library) { g_library = library ? library : &g_builtin; }
long WinSockHelperUseCount() { return g_useCount.load(); }
bool WinSockHelperLoaded() { return g_loaded; }

void WinSockHelperReset()
{
    if (g_loaded) Unload();
    // Back at zero, the next WinSockStartup counts as the first and loads again. An installed
    // library stays installed.
    g_useCount = 0;
}
