// Helpers of the chat, company, friend, mail and GM message tests: a sink
// that records every event with a text made from the object while it lives,
// and a fixture whose socket is connected to the test game server so that
// builders' messages can be read back from the send batch.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "net/protocol/rysocket.h"
#include "net/tern/tern_log.h"
#include "net/tern/tern_tcp.h"
#include "protocol_test_util.h"
#include "test_support.h"
#include "testserver.h"

namespace communitytest {

using prototest::Event;
using prototest::Narrow;
using testsupport::Bytes;
using testsupport::Hex;
using testsupport::ToHex;

// Describes a notified object; "" for none.
using Describer = std::function<std::string(int category, int subtype, void* object)>;

class DescribingSink : public ISocketNotifySink {
public:
    explicit DescribingSink(Describer describe) : m_describe(std::move(describe)) {}
    std::vector<Event> events;
    void OnSocketNotify(int nEvent, int nCategory, int nSubtype, int nValue, void* pObject) override
    {
        events.push_back({nEvent, nCategory, nSubtype, nValue,
                          pObject ? m_describe(nCategory, nSubtype, pObject) : std::string()});
    }

private:
    Describer m_describe;
};

// Text of a list of ids: "5,7".
template <class List>
std::string JoinIds(const List& list)
{
    std::string s;
    for (POSITION pos = list.GetHeadPosition(); pos;) {
        if (!s.empty()) s += ",";
        s += std::to_string(list.GetNext(pos));
    }
    return s;
}

// The socket connected to the test game server. Decode tests feed messages
// straight to OnGameMessage; request tests read what the builder appended to
// the batch.
class SocketFixture : public testing::Test {
protected:
    // Installed before any connection: the middleware's idle timer reads it.
    testsupport::FakeClock clock{100000};
    CRySocket sock;
    testserver::CTestGameServer server;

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

    // Connects; events of the connection itself are not kept.
    void Connect(std::string_view script = {})
    {
        std::string error;
        ASSERT_TRUE(server.LoadScript(script, &error)) << error;
        ASSERT_TRUE(server.Start());
        ASSERT_EQ(sock.Connect("127.0.0.1", server.Port(), CVESKOnlineGameBaseSocket::MODE_GAME), 0);
        ASSERT_TRUE(PollUntil([&] { return sock.IsConnectedNotified() && server.HasClient(); }));
    }

    template <class F>
    bool PollUntil(F done)
    {
        for (int i = 0; i < 3000; ++i) {
            if (done()) return true;
            sock.Poll(1);
            usleep(1000);
        }
        return done();
    }

    // The messages in the send batch, in order.
    std::vector<Bytes> Batch() const
    {
        std::vector<Bytes> messages;
        const BYTE* b = sock.GetBatch();
        const int used = sock.GetBatchUsed();
        int pos = 1;
        while (b && pos < used) {
            int size = b[pos++];
            if (size == 253) {
                size = (b[pos] << 24) | (b[pos + 1] << 16) | (b[pos + 2] << 8) | b[pos + 3];
                pos += 4;
            }
            messages.emplace_back(b + pos, b + pos + size);
            pos += size;
        }
        return messages;
    }
    // The last message of the batch as hex, "" when the batch is empty.
    std::string Last() const
    {
        const auto messages = Batch();
        return messages.empty() ? std::string() : ToHex(messages.back());
    }
    // The current request serial as two hex bytes.
    std::string SerialHex() const
    {
        const SHORT s = sock.GetRequestSerial();
        return ToHex(Bytes{BYTE(WORD(s) >> 8), BYTE(s & 0xFF)});
    }
    // pattern with "{s}" replaced by the current serial.
    std::string WithSerial(std::string pattern) const
    {
        const std::size_t at = pattern.find("{s}");
        if (at != std::string::npos) pattern.replace(at, 3, SerialHex());
        return pattern;
    }
    int Receive(const Bytes& m) { return sock.OnGameMessage(m.data(), int(m.size())); }
};

// "n" counted bytes of text as hex with its one-byte count prefix.
inline std::string CountedHex(const std::string& text)
{
    Bytes b{BYTE(text.size())};
    b.insert(b.end(), text.begin(), text.end());
    return ToHex(b);
}

}  // namespace communitytest
