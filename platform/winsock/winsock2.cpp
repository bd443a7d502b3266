/*
 * Puts WinSock's start-up, error and socket calls on top of POSIX descriptors. The thread's errno
 * is the one store for the last error: failing calls leave a system number there, WSAGetLastError
 * translates it on reading and WSASetLastError translates the other way on writing. A caller must
 * therefore read the error before another system call overwrites errno. WSAStartup negotiates the
 * version and adjusts SIGPIPE; no other function here checks that it ran.
 */
#include "winsock/winsock2.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>
#include <fcntl.h>
#include <unistd.h>

namespace {

// One row of the translation table. Both directions scan from the top and take the first match, so
// row order settles duplicates: WSAEWOULDBLOCK goes back to EWOULDBLOCK, not EINPROGRESS, and
// WSAECONNRESET to ECONNRESET, not EPIPE.
struct ErrorPair {
    int error;
    int code;
};

// EINPROGRESS maps to WSAEWOULDBLOCK: a non-blocking connect that has not
// finished yet is reported that way by WinSock.
constexpr ErrorPair kErrors[] = {
    {EWOULDBLOCK, WSAEWOULDBLOCK},
    {EINPROGRESS, WSAEWOULDBLOCK},
    {EINTR, WSAEINTR},
    {EBADF, WSAEBADF},
    {EACCES, WSAEACCES},
    {EFAULT, WSAEFAULT},
    {EINVAL, WSAEINVAL},
    {EMFILE, WSAEMFILE},
    {EALREADY, WSAEALREADY},
    {ENOTSOCK, WSAENOTSOCK},
    {EDESTADDRREQ, WSAEDESTADDRREQ},
    {EMSGSIZE, WSAEMSGSIZE},
    {EPROTOTYPE, WSAEPROTOTYPE},
    {ENOPROTOOPT, WSAENOPROTOOPT},
    {EPROTONOSUPPORT, WSAEPROTONOSUPPORT},
    {ESOCKTNOSUPPORT, WSAESOCKTNOSUPPORT},
    {EOPNOTSUPP, WSAEOPNOTSUPP},
    {EPFNOSUPPORT, WSAEPFNOSUPPORT},
    {EAFNOSUPPORT, WSAEAFNOSUPPORT},
    {EADDRINUSE, WSAEADDRINUSE},
    {EADDRNOTAVAIL, WSAEADDRNOTAVAIL},
    {ENETDOWN, WSAENETDOWN},
    {ENETUNREACH, WSAENETUNREACH},
    {ENETRESET, WSAENETRESET},
    {ECONNABORTED, WSAECONNABORTED},
    {ECONNRESET, WSAECONNRESET},
    {EPIPE, WSAECONNRESET},
    {ENOBUFS, WSAENOBUFS},
    {EISCONN, WSAEISCONN},
    {ENOTCONN, WSAENOTCONN},
    {ESHUTDOWN, WSAESHUTDOWN},
    {ETIMEDOUT, WSAETIMEDOUT},
    {ECONNREFUSED, WSAECONNREFUSED},
    {EHOSTDOWN, WSAEHOSTDOWN},
    {EHOSTUNREACH, WSAEHOSTUNREACH},
};

}  // namespace

int WSAErrorFromErrno(int error)
{
    if (error == 0) return 0;
    for (const auto& e : kErrors)
        if (e.error == error) return e.code;
    // A number without a row is shifted by the base, so 2 becomes 10002 and ErrnoFromWSAError can
    // turn it back into 2.
    return WSABASEERR + error;
}

int ErrnoFromWSAError(int code)
{
    if (code == 0) return 0;
    for (const auto& e : kErrors)
        if (e.code == code) return e.error;
    // Codes at or below the base cannot be shifted back to a positive error number and become
    // EINVAL.
    return code > WSABASEERR ? code - WSABASEERR : EINVAL;
}

int WSAStartup(WORD version_requested, WSADATA* data)
{
    static std::once_flag signals;
    std::call_once(signals, [] {
        struct sigaction current {};
        // A null new action makes sigaction a pure query, so a handler the program has installed
        // stays in place.
        if (::sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
            std::signal(SIGPIPE, SIG_IGN);
    });
    // The major version is in the low byte: MAKEWORD(2, 1) is 0x0102 and is granted as it stands,
    // while 3.0 is cut to 2.2.
    const BYTE major = LOBYTE(version_requested);
    const BYTE minor = HIBYTE(version_requested);
    const WORD highest = MAKEWORD(2, 2);
    WORD granted = version_requested;
    if (major > 2 || (major == 2 && minor > 2)) granted = highest;
    if (data) {
        // Clearing first also terminates both texts, since strncpy is given one byte less than
        // each array holds.
        std::memset(data, 0, sizeof *data);
        data->wVersion = granted;
        data->wHighVersion = highest;
        std::strncpy(data->szDescription, "POSIX sockets", WSADESCRIPTION_LEN);
        std::strncpy(data->szSystemStatus, "Running", WSASYS_STATUS_LEN);
        data->iMaxSockets = 0xFFFF;
        data->iMaxUdpDg = 0xFFFF;
    }
    if (major < 1) {
        if (data) data->wVersion = highest;
        return WSAVERNOTSUPPORTED;
    }
    return 0;
}

int WSACleanup() { return 0; }

int WSAGetLastError() { return WSAErrorFromErrno(errno); }

void WSASetLastError(int code) { errno = ErrnoFromWSAError(code); }

int closesocket(SOCKET s) { return ::close(s) == 0 ? 0 : SOCKET_ERROR; }

int ioctlsocket(SOCKET s, long command, u_long* argp)
{
    if (!argp) {
        errno = EFAULT;
        return SOCKET_ERROR;
    }
    if (command == static_cast<long>(FIONBIO)) {
        // F_SETFL replaces the whole set of status flags, so the current ones are read first and
        // just O_NONBLOCK is changed.
        const int flags = ::fcntl(s, F_GETFL, 0);
        if (flags < 0) return SOCKET_ERROR;
        const int wanted = *argp ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
        return ::fcntl(s, F_SETFL, wanted) == 0 ? 0 : SOCKET_ERROR;
    }
    if (command == static_cast<long>(FIONREAD)) {
        // The system writes an int here, while u_long may be wider; the local takes the count
        // before it is widened into *argp.
        int available = 0;
        if (::ioctl(s, FIONREAD, &available) != 0) return SOCKET_ERROR;
        *argp = static_cast<u_long>(available);
        return 0;
    }
    errno = EINVAL;
    return SOCKET_ERROR;
}
