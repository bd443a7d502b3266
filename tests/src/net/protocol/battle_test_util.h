// Helpers of the battle, trade, event, data-list and card poker message
// tests: a sink that keeps every event with a text a test's describer makes
// of the object during the call, and a socket connected to the test game
// server whose send batch the request tests read back.
#pragma once

#include <unistd.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "net/protocol/rysocket.h"
#include "net/tern/tern_log.h"
#include "net/tern/tern_marshal.h"
#include "net/tern/tern_tcp.h"
#include "test_support.h"
#include "testserver.h"

namespace battletest {

using testsupport::Bytes;

struct Event {
    int event = 0;
    int category = 0;
    int subtype = 0;
    int value = 0;
    std::string object;
    bool operator==(const Event&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Event& e)
{
    return os << "{" << e.event << "," << e.category << "," << e.subtype << "," << e.value << ",\"" << e.object
              << "\"}";
}

// Space-separated values: Join(1, 2, "x") is "1 2 x".
template <class... T>
std::string Join(const T&... values)
{
    std::ostringstream os;
    bool first = true;
    ((os << (first ? "" : " ") << values, first = false), ...);
    return os.str();
}

inline std::string Narrow(const CString& s)
{
    CStringA a(s);
    return std::string(a.GetString(), std::size_t(a.GetLength()));
}

class Sink : public ISocketNotifySink {
public:
    using Describer = std::function<std::string(int category, int subtype, void* object)>;
    explicit Sink(Describer describe) : m_describe(std::move(describe)) {}
    std::vector<Event> events;
    void OnSocketNotify(int nEvent, int nCategory, int nSubtype, int nValue, void* pObject) override
    {
        events.push_back({nEvent, nCategory, nSubtype, nValue, pObject ? m_describe(nCategory, nSubtype, pObject) : ""});
    }

private:
    Describer m_describe;
};

// A decoder fixture: messages go straight into the receive switch.
class DecoderTest : public testing::Test {
protected:
    explicit DecoderTest(Sink::Describer describe) : sink(std::move(describe)) {}
    CRySocket sock;
    Sink sink;

    void SetUp() override
    {
        tern_set_log_sink([](void*, const char*, int) {}, nullptr);
        sock.SetNotifySink(&sink);
    }
    void TearDown() override { tern_set_log_sink(nullptr, nullptr); }
    int Receive(const Bytes& m) { return sock.OnGameMessage(m.data(), int(m.size())); }

    struct Case {
        const char* name;
        const char* hex;
        int result;
        std::vector<Event> events;
    };
    void Run(const std::vector<Case>& cases)
    {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            sink.events.clear();
            EXPECT_EQ(Receive(testsupport::Hex(c.hex)), c.result);
            EXPECT_EQ(sink.events, c.events);
        }
    }
};

// A request fixture: the socket is connected to the test game server, so
// builders' messages are accepted into the send batch.
class RequestTest : public testing::Test {
protected:
    // Installed before any connection: the middleware's idle timer reads it.
    testsupport::FakeClock clock{1000};
    CRySocket sock;
    testserver::CTestGameServer server;

    void SetUp() override
    {
        tern_set_log_sink([](void*, const char*, int) {}, nullptr);
        ASSERT_EQ(tern_initialize(nullptr), 0);
        ASSERT_TRUE(sock.Init());
        ASSERT_TRUE(server.Start());
        ASSERT_EQ(sock.Connect("127.0.0.1", server.Port(), CVESKOnlineGameBaseSocket::MODE_GAME), 0);
        for (int i = 0; i < 3000 && !(sock.IsConnectedNotified() && server.HasClient()); ++i) {
            sock.Poll(1);
            usleep(1000);
        }
        ASSERT_TRUE(sock.IsConnectedNotified());
    }
    void TearDown() override
    {
        server.Stop();
        sock.Shutdown();
        tern_set_log_sink(nullptr, nullptr);
    }

    // The messages in the send batch, as hex, and the batch emptied.
    std::vector<std::string> TakeBatch()
    {
        std::vector<std::string> out;
        const BYTE* batch = sock.GetBatch();
        const int used = sock.GetBatchUsed();
        int position = 1;
        while (batch && position < used) {
            BYTE entry[2048];
            int size = sizeof entry;
            position = tern_pop_bytes(batch, used, position, entry, &size);
            if (position < 0) break;
            out.push_back(testsupport::ToHex(entry, std::size_t(size)));
        }
        sock.Flush();
        return out;
    }
    // "SS SS" of a serial.
    static std::string SerialHex(int serial)
    {
        const BYTE b[2] = {BYTE(serial >> 8), BYTE(serial)};
        return testsupport::ToHex(b, 2);
    }
};

}  // namespace battletest
