// A game socket connected on loopback to the test game server, for the
// request tests of the character, field and party messages: the builders
// queue into the send batch, whose newest message a test reads, and a flush
// carries the batch to the server.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <string_view>
#include <vector>

#include "net/protocol/rysocket.h"
#include "net/tern/tern_log.h"
#include "net/tern/tern_tcp.h"
#include "test_support.h"
#include "testserver.h"

namespace charatest {

class LoopbackTest : public testing::Test {
protected:
    // Installed before any connection: the middleware's idle timer reads it.
    testsupport::FakeClock clock{1000};
    CRySocket sock;
    testserver::CTestGameServer server;
    // Events before the connection's own are counted out by Connect.
    int connectEvents = 0;

    void SetUp() override
    {
        tern_set_log_sink([](void*, const char*, int) {}, nullptr);
        ASSERT_EQ(tern_initialize(nullptr), 0);
        ASSERT_TRUE(sock.Init());
    }
    void TearDown() override
    {
        server.Stop();
        sock.Shutdown();
        tern_set_log_sink(nullptr, nullptr);
    }
    // Connects; done() tells when the socket reported the connection.
    template <class Done>
    void Connect(std::string_view script, Done connected)
    {
        std::string error;
        ASSERT_TRUE(server.LoadScript(script, &error)) << error;
        ASSERT_TRUE(server.Start());
        ASSERT_EQ(sock.Connect("127.0.0.1", server.Port(), CVESKOnlineGameBaseSocket::MODE_GAME), 0);
        ASSERT_TRUE(PollUntil([&] { return connected() && server.HasClient(); }));
    }
    template <class Done>
    bool PollUntil(Done done)
    {
        for (int i = 0; i < 3000 && !done(); ++i) {
            sock.Poll(1);
            usleep(1000);
        }
        return done();
    }
    // The newest message of the send batch, "none" when it is empty.
    std::string LastQueued()
    {
        std::vector<testserver::Bytes> messages;
        if (sock.GetBatchUsed() == 0 ||
            !testserver::UnpackRecord(sock.GetBatch(), sock.GetBatchUsed(), messages) || messages.empty())
            return "none";
        return testsupport::ToHex(messages.back());
    }
    // Flushes and waits until the server holds count messages; their hex.
    std::vector<std::string> Delivered(std::size_t count)
    {
        std::vector<std::string> out;
        EXPECT_TRUE(sock.Flush());
        EXPECT_TRUE(PollUntil([&] { return server.Messages().size() >= count; }));
        for (const auto& m : server.Messages()) out.push_back(testsupport::ToHex(m));
        return out;
    }
};

}  // namespace charatest
