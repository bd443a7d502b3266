// Process-wide start-up of the socket library, once at application start.
// The client loads the socket library by name, resolves the functions it
// needs and starts it asking for version 1.1 under a use count. On Linux the
// sockets are always there; a built-in library stands in for the loaded one
// and keeps the same contract (success, version 1.1). Tests can install their
// own library to exercise the failure paths.
#pragma once

#include "win32/windef.h"
#include "winsock/winsock2.h"

// Error codes: WSAEOPNOTSUPP (library or function missing), WSAVERNOTSUPPORTED
// (version 1.1 not granted), or WSAStartup's own.
constexpr int WINSOCK_HELPER_EOPNOTSUPP = WSAEOPNOTSUPP;
constexpr int WINSOCK_HELPER_VERNOTSUPPORTED = WSAVERNOTSUPPORTED;

// Signatures of the two resolved functions the helper calls itself.
using WinSockStartupFn = int (*)(WORD requested, WSADATA* data);
using WinSockCleanupFn = int (*)();

// The functions resolved by name, in the order they are looked up.
constexpr int WINSOCK_HELPER_FUNCTION_COUNT = 24;
extern const char* const kWinSockHelperFunctionNames[WINSOCK_HELPER_FUNCTION_COUNT];

// A loadable socket library. The built-in one resolves the names to the
// platform's socket functions.
class IWinSockLibrary {
public:
    virtual ~IWinSockLibrary() = default;
    virtual bool Load(const char* fileName) = 0;
    // The function's address, or null when the library lacks it.
    virtual void* Resolve(const char* name) = 0;
    virtual void Free() = 0;
};

// 0 when the socket library is ready, else its error code. With no data the
// helper uses a local record.
int WinSockStartup(WSADATA* data = nullptr);

// The address resolved for a function name, or null when not loaded.
void* WinSockHelperFunction(const char* name);

// Test hooks: the library to load (null restores the built-in one), the use
// count, whether the library is loaded, and a reset of the process-wide state.
void WinSockHelperSetLibrary(IWinSockLibrary* library);
long WinSockHelperUseCount();
bool WinSockHelperLoaded();
void WinSockHelperReset();
