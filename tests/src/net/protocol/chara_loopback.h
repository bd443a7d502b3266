// A game socket connected on loopback to the test game server, for the
// request tests of the character, field and party messages: the builders
// queue into the send batch, whose newest message a test reads, and a flush
// carries the batch to the server.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "protocol_fixture.h"

namespace charatest {

class LoopbackTest : public prototest::LoopbackFixture {
protected:
    // Events before the connection's own are counted out by Connect.
    int connectEvents = 0;

    // The newest message of the send batch, "none" when it is empty.
    std::string LastQueued()
    {
        const auto messages = Batch();
        return messages.empty() ? "none" : testsupport::ToHex(messages.back());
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
