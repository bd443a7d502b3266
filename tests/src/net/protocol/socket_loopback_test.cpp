// The game socket against the test game server on loopback: batches as
// category-99 containers, the urgent and stamp flags, the ping, the login
// road with a scripted notification, and malformed server messages closing
// the connection.
#include <gtest/gtest.h>

#include <unistd.h>

#include <ctime>

#include "net/protocol/msgio.h"
#include "net/tern/latency.h"
#include "net/tern/tern_log.h"
#include "net/tern/tern_tcp.h"
#include "protocol_fixture.h"
#include "testserver.h"
#include "common/makerlib.h"

using prototest::Event;
using testsupport::Bytes;
using testsupport::Hex;
using testsupport::ToHex;

namespace {

// Drives the socket against a scripted loopback server and compares three views: the batch it
// builds, the containers and messages the server records, and the events and latency slots on the
// client side. A test that needs a live link calls Connect first, then queues messages, flushes
// them and polls until the server or the sink shows the outcome. The sink and the monitor are
// shared by a test's steps, so events are cleared wherever a later wait counts them from zero.
class SocketLoopbackTest : public prototest::LoopbackFixture {
protected:
    // This value returns as the last four bytes of the ping the server records, 03 01 02 03 04, so
    // changing it means changing that expectation too.
    SocketLoopbackTest() : LoopbackFixture(0x01020304) {}
    prototest::RecordingSink sink;
    CLatencyMonitor monitor;

    void SetUp() override
    {
        LoopbackFixture::SetUp();
        // Attached before any Connect, because Connect waits for the first event to reach this
        // sink.
        sock.SetNotifySink(&sink);
        sock.SetLatencyMonitor(&monitor);
    }

    void Connect(std::string_view script = {})
    {
        LoopbackFixture::Connect(script, [&] { return !sink.events.empty(); });
        // A fatal assertion in the base Connect only leaves that function, so the failure has to
        // be checked here.
        if (HasFatalFailure()) return;
        ASSERT_EQ(sink.events, std::vector<Event>({{0, 0, 0, 0, ""}}));
        sink.events.clear();
    }
    void PollFor(int passes)
    {
        for (int i = 0; i < passes; ++i) {
            sock.Poll(1);
            usleep(1000);
        }
    }
};

TEST_F(SocketLoopbackTest, BatchIsOneContainerWithFlagsHonoured)
{
    Connect("on 10 :");
    const Bytes a = Hex("0A 05 00 11 AA");
    const Bytes b = Hex("0A 06 00 12");
    const std::time_t before = std::time(nullptr);

    EXPECT_EQ(sock.SendGameMessage(a.data(), int(a.size()), 0, 0), 1);
    EXPECT_EQ(sock.GetLastRequestTime(), 0);
    EXPECT_FALSE(sock.IsSendPending());
    EXPECT_EQ(sock.SendGameMessage(b.data(), int(b.size()), 1, 1), 1);
    EXPECT_GE(sock.GetLastRequestTime(), std::int64_t(before));
    EXPECT_TRUE(sock.IsSendPending());
    // 63 is 99, the container's category; each message follows its own length byte: 1 + 1 + 5 + 1
    // + 4 = 12 bytes.
    EXPECT_EQ(ToHex(sock.GetBatch(), std::size_t(sock.GetBatchUsed())), "63 05 0A 05 00 11 AA 04 0A 06 00 12");

    // Polling alone must not send the batch, even with a send pending; only the Flush below does.
    PollFor(10);
    EXPECT_TRUE(server.Records().empty());
    EXPECT_TRUE(sock.Flush());
    EXPECT_EQ(sock.GetBatchUsed(), 0);
    ASSERT_TRUE(PollUntil([&] { return server.Messages().size() == 2; }));
    EXPECT_EQ(ToHex(server.Records().at(0)), "63 05 0A 05 00 11 AA 04 0A 06 00 12");
    EXPECT_EQ(server.Messages()[0], a);
    EXPECT_EQ(server.Messages()[1], b);
    EXPECT_EQ(server.MalformedCount(), 0);
}

TEST_F(SocketLoopbackTest, RefusedSendStillStampsTheRequestTime)
{
    const Bytes a = Hex("0A 05 00 11");
    // There is no Connect in this test, so the send is refused with 0, yet the request time is
    // set.
    EXPECT_EQ(sock.SendGameMessage(a.data(), int(a.size()), 1, 1), 0);
    EXPECT_NE(sock.GetLastRequestTime(), 0);
    EXPECT_FALSE(sock.IsSendPending());
    EXPECT_EQ(sock.SendPing(), 0);
    EXPECT_EQ(monitor.GetSlotState(0), CLatencyMonitor::SLOT_FREE);
}

TEST_F(SocketLoopbackTest, PingCarriesTheTimerAndItsEchoIsMatched)
{
    Connect();
    EXPECT_EQ(sock.SendKeepAlive(), 1);
    EXPECT_EQ(sock.GetLastRequestTime(), 0);  // the ping is not a request
    EXPECT_EQ(monitor.GetSlotState(0), CLatencyMonitor::SLOT_WAITING);
    EXPECT_TRUE(sock.Flush());
    // Moved after the ping was built and before its echo is polled: the message keeps the old
    // timer while the latency comes out as exactly 40.
    clock.Advance(40);
    ASSERT_TRUE(PollUntil([&] { return monitor.GetSlotState(0) == CLatencyMonitor::SLOT_ANSWERED; }));
    EXPECT_EQ(ToHex(server.Messages().at(0)), "03 01 02 03 04");
    EXPECT_EQ(monitor.GetLatency(), 40u);
    EXPECT_TRUE(sink.events.empty());
}

// Undoes the masking of a login text: the seed, then (seed + 31 i) XOR.
std::string Unmask(const std::vector<BYTE>& masked)
{
    std::string text;
    if (masked.size() < 2) return "?";
    for (std::size_t i = 0; i + 1 < masked.size(); ++i) {
        // The BYTE cast wraps the key at 256: with seed 240, the key for i = 1 is 271 - 256 = 15.
        const char c = char(masked[i + 1] ^ BYTE(masked[0] + 31 * i));
        // The decoded zero must be the last byte. For "player" it appears at i = 6 of 8 bytes; an
        // earlier zero, or none, gives "?".
        if (c == 0) return i + 2 == masked.size() ? text : "?";
        text += c;
    }
    return "?";
}

TEST_F(SocketLoopbackTest, LoginPingNotificationAndLogoutThroughTheServer)
{
    Connect(
        "# the login answer carries value 7 and is followed by a notice\n"
        "on 1 : 01 {serial} 00 01 07 ; 04 00 00 00 01 02 00 00 01 00 {str:AB} {str:JP} {str:FF} 00 00 00 05\n");

    const SHORT before = sock.GetRequestSerial();
    EXPECT_EQ(sock.SendGameLogin("player", "secret", 0x01020304), 1);
    // Serials run from 1 to 32767 and then return to 1, skipping 0 and negative values.
    EXPECT_EQ(sock.GetRequestSerial(), SHORT(before == 32767 ? 1 : before + 1));
    EXPECT_TRUE(sock.Flush());
    ASSERT_TRUE(PollUntil([&] { return sink.events.size() == 2; }));
    // In the notice, 00 00 01 00 is read as 256, and the 02 before it is printed last.
    EXPECT_EQ(sink.events, std::vector<Event>({{4, 1, 0, 1, "Login 7"}, {4, 4, 0, 1, "LoginNM 256 AB|JP|FF 5 2"}}));

    // What the server got: serial, two masked and encoded texts, the value.
    const Bytes& login = server.Messages().at(0);
    // Reading starts at offset 1, past the category byte.
    CMsgReader in(login.data(), int(login.size()), 1);
    SHORT serial = 0;
    char first[256];
    char second[256];
    DWORD value = 0;
    in.Short(serial);
    in.Text(first, 255);
    in.Text(second, 255);
    in.Dword(value);
    ASSERT_TRUE(in.Ok());
    EXPECT_EQ(in.Remaining(), 0);
    EXPECT_EQ(serial, sock.GetRequestSerial());
    EXPECT_EQ(value, 0x01020304u);
    std::vector<BYTE> masked;
    ASSERT_TRUE(maker::DecodePrintable(first, masked));
    // One seed byte, six letters and the masked terminator.
    EXPECT_EQ(masked.size(), 8u);
    EXPECT_EQ(Unmask(masked), "player");
    ASSERT_TRUE(maker::DecodePrintable(second, masked));
    EXPECT_EQ(Unmask(masked), "secret");

    // Ping and echo.
    sink.events.clear();
    EXPECT_EQ(sock.SendPing(), 1);
    EXPECT_TRUE(sock.Flush());
    ASSERT_TRUE(PollUntil([&] { return monitor.GetSlotState(0) == CLatencyMonitor::SLOT_ANSWERED; }));

    // Logout.
    EXPECT_EQ(sock.SendLogout(), 1);
    EXPECT_TRUE(sock.Flush());
    ASSERT_TRUE(PollUntil([&] { return !sink.events.empty(); }));
    // The script has no rule for the logout, so this event relies on the server's own answer.
    EXPECT_EQ(sink.events, std::vector<Event>({{4, 2, 0, 1, ""}}));
    EXPECT_EQ(ToHex(server.Messages().back()),
              ToHex(Bytes{2, BYTE(sock.GetRequestSerial() >> 8), BYTE(sock.GetRequestSerial() & 0xFF)}));
}

TEST_F(SocketLoopbackTest, LoginThatCannotBePackedSendsNothingButUsesItsSerial)
{
    Connect();
    const std::string huge(2000, 'x');
    const SHORT before = sock.GetRequestSerial();
    EXPECT_EQ(sock.SendGameLogin(huge.c_str(), "secret", 1), 0);
    EXPECT_EQ(sock.GetBatchUsed(), 0);
    EXPECT_EQ(sock.SendLogout(), 1);
    const SHORT logoutSerial = sock.GetRequestSerial();
    // The failed login and the logout use one serial each. From 32766 they take 32767 and 1, and
    // 32766 - 32765 = 1.
    EXPECT_EQ(logoutSerial, SHORT(before >= 32766 ? before - 32765 : before + 2));
    EXPECT_TRUE(sock.Flush());
    ASSERT_TRUE(PollUntil([&] { return !server.Messages().empty(); }));
    EXPECT_EQ(server.Messages().size(), 1u);
    EXPECT_EQ(server.Messages()[0][0], 2);
}

TEST_F(SocketLoopbackTest, MalformedServerMessagesCloseTheConnection)
{
    struct Case {
        const char* name;
        Bytes message;
    } cases[] = {
        {"unknown category", Hex("05 01 00 01")},
        {"check byte not 1", Hex("50 00")},
        {"login cut short", Hex("01 00 01")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Connect();
        // Both entries travel in one push, the valid one first, to show that a bad entry does not
        // discard what was decoded before it.
        ASSERT_TRUE(server.Push({Hex("02 00 01 00 01"), c.message}));
        ASSERT_TRUE(PollUntil([&] { return sink.events.size() >= 2; }));
        // The entry before the bad one is still delivered.
        EXPECT_EQ(sink.events[0], Event({4, 2, 0, 1, ""}));
        EXPECT_EQ(sink.events[1], Event({2, 0, 0, TernCloseCodeToReason(TERN_CLOSE_PROTOCOL), ""}));
        EXPECT_EQ(sock.GetState(), CTernSocket::STATE_ENDED);
        // The next pass connects again and expects the connect event alone, so this case's events
        // must go first.
        sink.events.clear();
        server.Stop();
    }
}

}  // namespace
