// The fixtures every game socket test builds on: a sink that records each
// event with a text a describer makes of the object during the call, a
// socket whose receive switch decoder tests feed directly, and a socket
// connected on loopback to the test game server whose send batch request
// tests read back.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "net/protocol/rysocket.h"
#include "net/tern/tern_log.h"
#include "net/tern/tern_tcp.h"
#include "protocol_test_util.h"
#include "test_support.h"
#include "testserver.h"

namespace prototest {

using testsupport::Bytes;

// Describes a notified object; called only for a non-null one.
using Describer = std::function<std::string(int category, int subtype, void* object)>;

class DescribingSink : public ISocketNotifySink {
public:
    explicit DescribingSink(Describer describe) : m_describe(std::move(describe)) {}
    std::vector<Event> events;
    void OnSocketNotify(const SGameNotice& notice) override
    {
        events.push_back({notice.event, notice.category, notice.subtype, notice.value,
                          notice.object.GetAddress()
                              ? m_describe(notice.category, notice.subtype, notice.object.GetAddress())
                              : std::string()});
    }

private:
    Describer m_describe;
};

// A decoding case: a message, the result its handler answers and the events
// it raises.
struct MessageCase {
    const char* name;
    Bytes message;
    int result;
    std::vector<Event> events;
};
// The same with the message written as hex.
struct HexCase {
    const char* name;
    const char* message;
    int result;
    std::vector<Event> events;
};

// Feeds one message to the socket: its result and the events the sink
// recorded for it, under the case's name.
template <class Sink>
void CheckMessage(CRySocket& sock, Sink& sink, const char* name, const Bytes& message, int result,
                  const std::vector<Event>& events)
{
    SCOPED_TRACE(name);
    sink.events.clear();
    EXPECT_EQ(sock.OnGameMessage(message.data(), int(message.size())), result);
    EXPECT_EQ(sink.events, events);
}

// Polls the socket once a millisecond, at most 3000 times, until done().
template <class Done>
bool PollSocketUntil(CRySocket& sock, Done done)
{
    for (int i = 0; i < 3000 && !done(); ++i) {
        sock.Poll(1);
        usleep(1000);
    }
    return done();
}

// The middleware's log is silent while a test runs.
inline void SilenceLog()
{
    tern_set_log_sink([](void*, const char*, int) {}, nullptr);
}
inline void RestoreLog() { tern_set_log_sink(nullptr, nullptr); }

// A socket without a connection: messages go straight into the receive
// switch, and Sink records what it notifies.
template <class Sink>
class DecoderFixture : public testing::Test {
protected:
    template <class... Args>
    explicit DecoderFixture(Args&&... args) : sink(std::forward<Args>(args)...)
    {}
    CRySocket sock;
    Sink sink;

    void SetUp() override
    {
        SilenceLog();
        sock.SetNotifySink(&sink);
    }
    void TearDown() override { RestoreLog(); }
    int Receive(const Bytes& m) { return sock.OnGameMessage(m.data(), int(m.size())); }

    // One message's result and the events it raised.
    void Check(const char* name, const Bytes& message, int result, const std::vector<Event>& events)
    {
        CheckMessage(sock, sink, name, message, result, events);
    }
};

// A socket that connects on loopback to the test game server.
class LoopbackFixture : public testing::Test {
protected:
    explicit LoopbackFixture(DWORD start = 1000) : clock(start) {}
    // Installed before any connection: the middleware's idle timer reads it.
    testsupport::FakeClock clock;
    CRySocket sock;
    testserver::CTestGameServer server;

    void SetUp() override
    {
        SilenceLog();
        ASSERT_EQ(tern_initialize(nullptr), 0);
        ASSERT_TRUE(sock.Init());
    }
    void TearDown() override
    {
        server.Stop();
        sock.Shutdown();
        RestoreLog();
    }

    // Starts the server and connects; connected() tells when the socket
    // reported the connection.
    template <class Done>
    void StartAndConnect(Done connected)
    {
        ASSERT_TRUE(server.Start());
        ASSERT_EQ(sock.Connect("127.0.0.1", server.Port(), CVESKOnlineGameBaseSocket::MODE_GAME), 0);
        ASSERT_TRUE(PollUntil([&] { return connected() && server.HasClient(); }));
    }
    // The same with the server's script loaded first.
    template <class Done>
    void Connect(std::string_view script, Done connected)
    {
        std::string error;
        ASSERT_TRUE(server.LoadScript(script, &error)) << error;
        StartAndConnect(connected);
    }
    // Polls the socket once a millisecond, at most 3000 times, until done().
    template <class Done>
    bool PollUntil(Done done)
    {
        return PollSocketUntil(sock, done);
    }
    // The messages of the send batch, in order; none when it is empty.
    std::vector<Bytes> Batch() const
    {
        std::vector<Bytes> messages;
        if (sock.GetBatch() && sock.GetBatchUsed() > 0 &&
            !testserver::UnpackRecord(sock.GetBatch(), sock.GetBatchUsed(), messages))
            messages.clear();
        return messages;
    }
};

}  // namespace prototest
