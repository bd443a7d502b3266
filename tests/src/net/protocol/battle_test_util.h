// Helpers of the battle, trade, event, data-list and card poker message
// tests: a sink that keeps every event with a text a test's describer makes
// of the object during the call, and a socket connected to the test game
// server whose send batch the request tests read back.
#pragma once

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "protocol_fixture.h"

namespace battletest {

using testsupport::Bytes;

using prototest::Event;

// Space-separated values: Join(1, 2, "x") is "1 2 x".
template <class... T>
std::string Join(const T&... values)
{
    std::ostringstream os;
    bool first = true;
    ((os << (first ? "" : " ") << values, first = false), ...);
    return os.str();
}

using prototest::Narrow;
using Sink = prototest::DescribingSink;

// A decoder fixture: messages go straight into the receive switch.
class DecoderTest : public prototest::DecoderFixture<Sink> {
protected:
    explicit DecoderTest(prototest::Describer describe) : DecoderFixture(std::move(describe)) {}

    using Case = prototest::HexCase;
    void Run(const std::vector<Case>& cases)
    {
        for (const Case& c : cases) Check(c.name, testsupport::Hex(c.message), c.result, c.events);
    }
};

// A request fixture: the socket is connected to the test game server, so
// builders' messages are accepted into the send batch.
class RequestTest : public prototest::LoopbackFixture {
protected:
    void SetUp() override
    {
        LoopbackFixture::SetUp();
        if (HasFatalFailure()) return;
        StartAndConnect([&] { return sock.IsConnectedNotified(); });
        ASSERT_TRUE(sock.IsConnectedNotified());
    }

    // The messages in the send batch, as hex, and the batch emptied.
    std::vector<std::string> TakeBatch()
    {
        std::vector<std::string> out;
        for (const Bytes& m : Batch()) out.push_back(testsupport::ToHex(m));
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
