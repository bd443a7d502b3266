/*
 * Checks the WinSock names laid over the system's own sockets: error codes translated to and from
 * errno, version negotiation, and a loopback connection driven without blocking. The socket test
 * needs its steps in order, since the listener's port is known only after bind and accept waits
 * for the client's connect.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "winsock/winsock2.h"

TEST(WinSockErrors, MapBothWays)
{
    struct Case {
        int error;
        int code;
    };
    const Case cases[] = {
        {0, 0},
        {EWOULDBLOCK, WSAEWOULDBLOCK},
        {ECONNREFUSED, WSAECONNREFUSED},
        {ECONNRESET, WSAECONNRESET},
        {EINTR, WSAEINTR},
        {ENOPROTOOPT, WSAENOPROTOOPT},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WSAErrorFromErrno(c.error), c.code) << c.error;
        EXPECT_EQ(ErrnoFromWSAError(c.code), c.error) << c.code;
        // The last WinSock error is errno itself, translated on reading and on writing, so setting
        // either one shows in the other.
        errno = c.error;
        EXPECT_EQ(WSAGetLastError(), c.code);
        WSASetLastError(c.code);
        EXPECT_EQ(errno, c.error);
    }
    EXPECT_EQ(WSAEWOULDBLOCK, 10035);
    // A connect in progress reads as would-block, as WinSock reports it.
    EXPECT_EQ(WSAErrorFromErrno(EINPROGRESS), WSAEWOULDBLOCK);
}

TEST(WinSockStartup, GrantsRequestedVersionUpToTwoTwo)
{
    struct Case {
        WORD requested;
        int result;
        WORD granted;
    };
    // The low byte is the major version. A request for 3.0 is granted 2.2, while 0.9 is refused,
    // yet the record is still filled in.
    const Case cases[] = {
        {MAKEWORD(1, 1), 0, MAKEWORD(1, 1)},
        {MAKEWORD(2, 2), 0, MAKEWORD(2, 2)},
        {MAKEWORD(3, 0), 0, MAKEWORD(2, 2)},
        {MAKEWORD(0, 9), WSAVERNOTSUPPORTED, MAKEWORD(2, 2)},
    };
    for (const auto& c : cases) {
        WSADATA data;
        EXPECT_EQ(WSAStartup(c.requested, &data), c.result);
        EXPECT_EQ(data.wVersion, c.granted);
        EXPECT_EQ(data.wHighVersion, MAKEWORD(2, 2));
    }
    EXPECT_EQ(WSACleanup(), 0);
}

TEST(WinSockSockets, NonBlockingRecvAndConnectOverLoopback)
{
    SOCKET listener = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_NE(listener, INVALID_SOCKET);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = inet_addr("127.0.0.1");
    // Port 0 lets the system pick a free one; getsockname then writes it into addr, which connect
    // uses below.
    addr.sin_port = 0;
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(listen(listener, 5), 0);
    socklen_t len = sizeof addr;
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len), 0);

    SOCKET client = socket(AF_INET, SOCK_STREAM, 0);
    u_long on = 1;
    // Set before connect, so that neither connect nor the later recv can block the test.
    ASSERT_EQ(ioctlsocket(client, FIONBIO, &on), 0);
    int r = connect(client, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    // A loopback connect may finish at once, so both outcomes are accepted.
    if (r == SOCKET_ERROR) {
        EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
    }

    // Wait (bounded) until the connect completes.
    bool writable = false;
    // At most 200 waits of 10 ms, 2 seconds in all. The set and the timeout are rebuilt each round
    // because select may change both.
    for (int i = 0; i < 200 && !writable; ++i) {
        fd_set wset;
        FD_ZERO(&wset);
        FD_SET(client, &wset);
        timeval tv{0, 10000};
        writable = select(client + 1, nullptr, &wset, nullptr, &tv) == 1 && FD_ISSET(client, &wset);
    }
    ASSERT_TRUE(writable);
    SOCKET server = accept(listener, nullptr, nullptr);
    ASSERT_NE(server, INVALID_SOCKET);

    char buf[4];
    // The server has sent nothing, so an empty connection must report would-block, not 0, which
    // would mean closed.
    EXPECT_EQ(recv(client, buf, sizeof buf, 0), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
    // Starting from 99 shows that the call really writes the 0.
    u_long pending = 99;
    EXPECT_EQ(ioctlsocket(client, FIONREAD, &pending), 0);
    EXPECT_EQ(pending, 0u);
    EXPECT_EQ(ioctlsocket(client, 12345, &pending), SOCKET_ERROR);

    EXPECT_EQ(closesocket(server), 0);
    EXPECT_EQ(closesocket(client), 0);
    EXPECT_EQ(closesocket(listener), 0);
    // Nothing may open a descriptor between the two closes, or its number could be reused and this
    // close would succeed.
    EXPECT_EQ(closesocket(listener), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEBADF);
}
