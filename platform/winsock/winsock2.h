// WinSock names over the POSIX socket interface. The calls that POSIX
// already has under the same name (socket, connect, bind, listen, accept,
// send, recv, select, setsockopt, getsockopt, getsockname, shutdown,
// gethostbyname, inet_addr, inet_ntoa, htons, ntohl, ...) are the system's
// own; this header adds the WinSock-only names, types and error codes.
//
// Sockets are file descriptors; fd_set is the system's, so select takes the
// highest descriptor + 1 and FD_SET must only be given descriptors below
// FD_SETSIZE.
#pragma once

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <sys/types.h>

#include "win32/windef.h"

using SOCKET = int;
inline constexpr SOCKET INVALID_SOCKET = -1;
#define SOCKET_ERROR (-1)

using SOCKADDR = sockaddr;
using PSOCKADDR = sockaddr*;
using LPSOCKADDR = sockaddr*;
using SOCKADDR_IN = sockaddr_in;
using PSOCKADDR_IN = sockaddr_in*;
using LPSOCKADDR_IN = sockaddr_in*;
using IN_ADDR = in_addr;
using HOSTENT = hostent;
using LPHOSTENT = hostent*;
using TIMEVAL = timeval;

#define SD_RECEIVE 0
#define SD_SEND 1
#define SD_BOTH 2

#define WSADESCRIPTION_LEN 256
#define WSASYS_STATUS_LEN 128

struct WSADATA {
    WORD wVersion;
    WORD wHighVersion;
    char szDescription[WSADESCRIPTION_LEN + 1];
    char szSystemStatus[WSASYS_STATUS_LEN + 1];
    unsigned short iMaxSockets;
    unsigned short iMaxUdpDg;
    char* lpVendorInfo;
};
using LPWSADATA = WSADATA*;

// WinSock error codes.
#define WSABASEERR 10000
#define WSAEINTR 10004
#define WSAEBADF 10009
#define WSAEACCES 10013
#define WSAEFAULT 10014
#define WSAEINVAL 10022
#define WSAEMFILE 10024
#define WSAEWOULDBLOCK 10035
#define WSAEINPROGRESS 10036
#define WSAEALREADY 10037
#define WSAENOTSOCK 10038
#define WSAEDESTADDRREQ 10039
#define WSAEMSGSIZE 10040
#define WSAEPROTOTYPE 10041
#define WSAENOPROTOOPT 10042
#define WSAEPROTONOSUPPORT 10043
#define WSAESOCKTNOSUPPORT 10044
#define WSAEOPNOTSUPP 10045
#define WSAEPFNOSUPPORT 10046
#define WSAEAFNOSUPPORT 10047
#define WSAEADDRINUSE 10048
#define WSAEADDRNOTAVAIL 10049
#define WSAENETDOWN 10050
#define WSAENETUNREACH 10051
#define WSAENETRESET 10052
#define WSAECONNABORTED 10053
#define WSAECONNRESET 10054
#define WSAENOBUFS 10055
#define WSAEISCONN 10056
#define WSAENOTCONN 10057
#define WSAESHUTDOWN 10058
#define WSAETIMEDOUT 10060
#define WSAECONNREFUSED 10061
#define WSAEHOSTDOWN 10064
#define WSAEHOSTUNREACH 10065
#define WSASYSNOTREADY 10091
#define WSAVERNOTSUPPORTED 10092
#define WSANOTINITIALISED 10093
#define WSAHOST_NOT_FOUND 11001
#define WSATRY_AGAIN 11002
#define WSANO_RECOVERY 11003
#define WSANO_DATA 11004

// Grants the requested version up to 2.2; 0, or WSAVERNOTSUPPORTED for a
// request below 1.0 (the data then names the highest version). A write to a
// connection the peer has closed raises no signal under WinSock: the first
// start sets SIGPIPE to be ignored (unless the program handles it itself), so
// send answers the error instead.
int WSAStartup(WORD version_requested, WSADATA* data);
int WSACleanup();
// The calling thread's last socket error as a WinSock code. A non-blocking
// connect still in progress reads as WSAEWOULDBLOCK, as WinSock reports it.
int WSAGetLastError();
void WSASetLastError(int code);
// The WinSock code for a system error number (0 for 0).
int WSAErrorFromErrno(int error);
// The system error number for a WinSock code (the reverse of the above).
int ErrnoFromWSAError(int code);

int closesocket(SOCKET s);
// FIONBIO (non-zero *argp: non-blocking) and FIONREAD.
int ioctlsocket(SOCKET s, long command, u_long* argp);
