// The started application connected on loopback to the test game server,
// with the network tick run by the test's clock.
#pragma once

#include <unistd.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app_fixture.h"
#include "net/tern/tern_log.h"
#include "net/tern/tern_tcp.h"
#include "testserver.h"

class GameServerAppTest : public AppTest {
protected:
    void SetUp() override
    {
        tern_set_log_sink([](void*, const char*, int) {}, nullptr);
        // The middleware with room for the client's and the server's
        // contexts; the client's start-up finds it running.
        ASSERT_EQ(tern_initialize(nullptr), 0);
        AppTest::SetUp();
        Start();
        frame = GetMainFrame();
    }
    void TearDown() override
    {
        server.Stop();
        AppTest::TearDown();
        tern_set_log_sink(nullptr, nullptr);
    }

    // Runs the network tick every 200 ms of the clock until done.
    template <class F>
    bool TickUntil(F done)
    {
        for (int i = 0; i < 3000; ++i) {
            if (done()) return true;
            clock.Advance(200);
            app->StepNetwork();
            usleep(1000);
        }
        return done();
    }
    void Connect(std::string_view script = {})
    {
        std::string error;
        ASSERT_TRUE(server.LoadScript(script, &error)) << error;
        ASSERT_TRUE(server.Start());
        app->SetNetworkInterval(200, clock.Now());
        ASSERT_EQ(app->GetSocket()->Connect("127.0.0.1", server.Port(), CVESKOnlineGameBaseSocket::MODE_GAME), 0);
        ASSERT_TRUE(TickUntil([&] { return app->GetConnectionState() == 3 && server.HasClient(); }));
    }
    // Frames of 50 ms with the network and the server's clock between, until
    // done.
    template <class F>
    bool PlayUntil(F done, int frames = 400)
    {
        for (int i = 0; i < frames; ++i) {
            if (done()) return true;
            Frame(50);
            app->StepNetwork();
            server.Tick(clock.Now());
            usleep(1000);
        }
        return done();
    }
    // The category and subtype of every message the server received.
    std::vector<std::pair<int, int>> Received() const
    {
        std::vector<std::pair<int, int>> out;
        for (const auto& m : server.Messages()) out.emplace_back(m[0], m.size() > 1 ? m[1] : -1);
        return out;
    }
    bool ReceivedMessage(int category, int subtype) const
    {
        for (const auto& m : Received())
            if (m.first == category && m.second == subtype) return true;
        return false;
    }

    CMainFrame* frame = nullptr;
    testserver::CTestGameServer server;
};
