// Helpers of the chat, company, friend, mail and GM message tests: a sink
// that records every event with a text made from the object while it lives,
// and a fixture whose socket is connected to the test game server so that
// builders' messages can be read back from the send batch.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "data/datacontext.h"
#include "protocol_fixture.h"

namespace communitytest {

using prototest::Event;
using prototest::Narrow;
using testsupport::Bytes;
using testsupport::Hex;
using testsupport::ToHex;

using prototest::Describer;
using prototest::DescribingSink;

// A request case: the builder called and the message it must queue, "{s}"
// standing for the serial it took.
struct RequestCase {
    const char* name;
    std::function<int()> send;
    const char* bytes;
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
class SocketFixture : public prototest::LoopbackFixture {
protected:
    explicit SocketFixture(Describer describe) : LoopbackFixture(100000), sink(std::move(describe)) {}
    // The word checks the request builders ask.
    CDataContext dataContext;
    DescribingSink sink;

    void SetUp() override
    {
        LoopbackFixture::SetUp();
        sock.SetNotifySink(&sink);
    }

    // Connects; events of the connection itself are not kept.
    void Connect(std::string_view script = {})
    {
        LoopbackFixture::Connect(script, [&] { return sock.IsConnectedNotified(); });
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
    // Each builder answers the serial it took and queues its message, which
    // a flush then carries.
    template <class Cases>
    void CheckRequests(const Cases& cases)
    {
        for (const RequestCase& c : cases) {
            SCOPED_TRACE(c.name);
            const int serial = c.send();
            EXPECT_EQ(serial, sock.GetRequestSerial());
            EXPECT_EQ(Last(), WithSerial(c.bytes));
            ASSERT_TRUE(sock.Flush());
        }
    }
    // One message given as hex: its result and the events it raised.
    void Check(const char* name, const char* hex, int result, const std::vector<Event>& events)
    {
        prototest::CheckMessage(sock, sink, name, Hex(hex), result, events);
    }
};

// "n" counted bytes of text as hex with its one-byte count prefix.
inline std::string CountedHex(const std::string& text)
{
    Bytes b{BYTE(text.size())};
    b.insert(b.end(), text.begin(), text.end());
    return ToHex(b);
}

}  // namespace communitytest
