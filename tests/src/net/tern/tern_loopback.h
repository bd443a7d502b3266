// Loopback fixture of the middleware's connection tests: the middleware set
// up under a manual clock, a listening context on 127.0.0.1 with an
// ephemeral port, and records of every callback.
#pragma once

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstdint>
#include <functional>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "net/tern/tern_tcp.h"
#include "tern_test_util.h"
#include "test_support.h"

namespace terntest {

struct Delivery {
    tern_conn* conn;
    int serial;
    std::string record;
    std::uint32_t heartbeat;
};

struct Events {
    std::vector<Delivery> records;
    std::vector<std::pair<int, int>> closes;  // serial, close code
    std::vector<int> accepts;                 // serials
    std::vector<int> finalized;
    int recv_result = 0;  // what the receive callback answers
    std::function<void(tern_conn*, int)> on_record;
};

// A plain POSIX socket connected to a port on 127.0.0.1; -1 when refused.
inline int RawConnect(int port)
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = inet_addr("127.0.0.1");
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// The connection in use with a serial; null when none has it.
inline tern_conn* ConnBySerial(int serial)
{
    tern_conn* found = nullptr;
    for (void* e = array_first(tern_conn_pool()); e; e = array_next(tern_conn_pool(), e))
        if (static_cast<tern_conn*>(e)->serial == serial) found = static_cast<tern_conn*>(e);
    return found;
}

inline Events& events()
{
    static Events e;
    return e;
}

inline int RecordCallback(tern_conn* conn, int serial, unsigned char* record, int length)
{
    events().records.push_back({conn, serial, std::string(reinterpret_cast<char*>(record), static_cast<size_t>(length)),
                                tern_heartbeat_count()});
    if (events().on_record) events().on_record(conn, serial);
    return events().recv_result;
}

inline int CloseWatcher(tern_conn*, int serial, int code)
{
    events().closes.emplace_back(serial, code);
    return 0;
}

inline int AcceptWatcher(tern_conn*, int serial)
{
    events().accepts.push_back(serial);
    return 0;
}

inline int Finalizer(tern_conn*, int serial)
{
    events().finalized.push_back(serial);
    return 0;
}

class LoopbackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        events() = Events{};
        tern_config cfg;
        tern_init_config(&cfg);
        cfg.max_tcpcontexts = 4;
        cfg.max_tasks = 0;
        cfg.max_connections = 8;
        cfg.max_circuits = 0;
        ASSERT_EQ(tern_initialize(&cfg), 0);
    }

    void TearDown() override { EXPECT_EQ(tern_finalize(), 0); }

    // A listening context with framing type 0 that records everything.
    tern_tcpcontext* Listen(int timeout = 600, int recv_size = 1024, int send_size = 1024)
    {
        tern_tcpcontext* ctx =
            tern_tcpcontext_create(1, "127.0.0.1", 0, 4, recv_size, send_size, timeout, 0, 0, 0, 0, 4);
        if (!ctx) return nullptr;
        tern_tcpcontext_set_conn_parser(ctx, tern_conn_parse_type0, RecordCallback);
        tern_tcpcontext_set_conn_closewatcher(ctx, CloseWatcher);
        tern_tcpcontext_set_conn_acceptwatcher(ctx, AcceptWatcher, nullptr, 0);
        return ctx;
    }

    tern_tcpcontext* Client(int timeout = 600, int async = 1, int recv_size = 1024, int send_size = 1024)
    {
        tern_tcpcontext* ctx =
            tern_tcpcontext_create(0, nullptr, 0, 1, recv_size, send_size, timeout, 0, 0, async, 0, 4);
        if (!ctx) return nullptr;
        tern_tcpcontext_set_conn_parser(ctx, tern_conn_parse_type0, RecordCallback);
        tern_tcpcontext_set_conn_closewatcher(ctx, CloseWatcher);
        return ctx;
    }

    // Runs heartbeats (1 ms apart in real time, the manual clock standing
    // still) until done() or about two seconds have passed.
    bool PumpUntil(const std::function<bool()>& done, int max_rounds = 2000)
    {
        for (int i = 0; i < max_rounds; ++i) {
            if (done()) return true;
            tern_heartbeat();
            ::usleep(1000);
        }
        return done();
    }

    // Connects a client context to the listener and waits until both ends
    // can write.
    tern_conn_handle ConnectPair(tern_tcpcontext* server, tern_tcpcontext* client)
    {
        tern_conn_handle h = tcpcontext_connect(client, "127.0.0.1", tern_tcpcontext_get_local_port(server));
        EXPECT_NE(h.conn, nullptr);
        EXPECT_TRUE(
            PumpUntil([&] { return tern_conn_writable_length(h.conn, h.serial) > 0 && !events().accepts.empty(); }));
        return h;
    }

    testsupport::FakeClock clock_{1000000};
    LogCapture log_;
};

}  // namespace terntest
