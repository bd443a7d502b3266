// Login, logout, ping and check messages: the masking of the login texts and
// the decoders of categories 1, 2, 3, 4 and 80.
#include <gtest/gtest.h>

#include "net/tern/latency.h"
#include "net/tern/tern_log.h"
#include "protocol_fixture.h"

using prototest::Event;
using testsupport::Bytes;
using testsupport::Hex;
using testsupport::ToHex;

namespace {

// Turns a negative return into the word "refused", so that a failure shows up as text in the
// comparison instead of becoming a huge size for ToHex.
std::string Mask(const char* text, BYTE seed)
{
    BYTE out[64];
    const int n = CRySocket::MaskLoginText(text, seed, out, sizeof out);
    if (n < 0) return "refused";
    return ToHex(out, std::size_t(n));
}

// The output is the seed, then each character and the closing zero XORed with seed + 31 i, so it
// is two bytes longer than the text. For "abc" with seed 0 the keys are 00, 1F, 3E and 5D: 62 ^ 1F
// is 7D, and the closing zero shows the bare key 5D.
TEST(LoginMasking, SeedThenRunningXor)
{
    struct Case {
        const char* text;
        BYTE seed;
        const char* masked;
    } cases[] = {
        {"abc", 0x00, "00 61 7D 5D 5D"},
        {"", 0x00, "00 00"},
        {"", 0xA7, "A7 A7"},
        // (0xF0 + 31 i) wraps modulo 256: F0, 0F, 2E.
        {"AB", 0xF0, "F0 B1 4D 2E"},
    };
    for (const Case& c : cases) EXPECT_EQ(Mask(c.text, c.seed), c.masked) << c.text;

    // Three characters need five bytes with the seed and the masked zero, so a buffer of four is
    // refused.
    BYTE small[4];
    EXPECT_EQ(CRySocket::MaskLoginText("abc", 0, small, sizeof small), -1);
}

class LoginDecoderTest : public prototest::DecoderFixture<prototest::RecordingSink> {};

// The events start with 4 when the result word is 1 and with 5 for the other results used here;
// the result is also the fourth number. A check message with the value 1 is accepted without an
// event.
TEST_F(LoginDecoderTest, MessagesAndTheirEvents)
{
    const std::string forty(40, 'x');
    const prototest::MessageCase cases[] = {
        {"login ok, value sign-extended", Hex("01 12 34 00 01 FE"), 0, {{4, 1, 0, 1, "Login -2"}}},
        {"login refused", Hex("01 12 34 00 03 05"), 0, {{5, 1, 0, 3, "Login 5"}}},
        {"login cut short", Hex("01 12 34 00 01"), -2, {}},
        {"logout ok", Hex("02 00 05 00 01"), 0, {{4, 2, 0, 1, ""}}},
        {"logout failed", Hex("02 00 05 00 00"), 0, {{5, 2, 0, 0, ""}}},
        {"logout cut short", Hex("02 00"), -2, {}},
        {"second form",
         Hex("04 00 01 00 01 FF 00 00 01 00 03 41 42 43 02 4A 50 02 46 46 00 00 00 07"),
         0,
         {{4, 4, 0, 1, "LoginNM 256 ABC|JP|FF 7 -1"}}},
        {"second form, short blocks zero-padded, stop at the first zero",
         Hex("04 00 01 00 02 03 00 00 00 09 02 5A 00 00 00 00 00 00 00"),
         0,
         {{5, 4, 0, 2, "LoginNM 9 Z|| 0 3"}}},
        {"second form, 4 bytes in the 3-byte text",
         Hex("04 00 01 00 01 00 00 00 00 00 04 41 42 43 44 00 00 00 00 00 00"),
         -2,
         {}},
        {"check 1", Hex("50 01"), 0, {}},
        {"check 0", Hex("50 00"), -1, {}},
        {"check 2", Hex("50 02"), -1, {}},
        {"check without its byte", Hex("50"), -2, {}},
    };
    for (const auto& c : cases) Check(c.name, c.message, c.result, c.events);

    // Text 2 of exactly 40 bytes is taken whole.
    Bytes nm = Hex("04 00 01 00 01 00 00 00 00 00 00 28");
    nm.insert(nm.end(), forty.begin(), forty.end());
    for (const char* tail : {"00", "00 00 00 00 00"}) {
        const Bytes t = Hex(tail);
        nm.insert(nm.end(), t.begin(), t.end());
    }
    // The table above has left its events in the sink, so it is emptied before the count of one is
    // checked.
    sink.events.clear();
    EXPECT_EQ(Receive(nm), 0);
    ASSERT_EQ(sink.events.size(), 1u);
    EXPECT_EQ(sink.events[0].object, "LoginNM 0 |" + forty + "| 0 0");
    // Byte 11 is the length of text 2. Raising it to 41 and inserting one more character keeps the
    // message consistent, so the -2 comes from the limit of 40 and not from missing bytes.
    nm[11] = 41;
    nm.insert(nm.begin() + 12, 'y');
    EXPECT_EQ(Receive(nm), -2);
}

TEST_F(LoginDecoderTest, PingEchoGoesToTheLatencyMonitor)
{
    // The clock stands at 5000 and the echo carries 0x0FA0, which is 4000, so the latency is 1000.
    testsupport::FakeClock clock(5000);
    CLatencyMonitor monitor;
    // The socket goes on using this address until another one is set, so the monitor must stay
    // alive while echoes are received.
    sock.SetLatencyMonitor(&monitor);
    monitor.OnPingSent(4000);
    EXPECT_EQ(Receive(Hex("03 00 00 0F A0")), 0);
    EXPECT_EQ(monitor.GetLatency(), 1000u);
    EXPECT_EQ(Receive(Hex("03 00 00 0F")), -2);
    EXPECT_TRUE(sink.events.empty());
    // Without a monitor the echo is still consumed.
    sock.SetLatencyMonitor(nullptr);
    EXPECT_EQ(Receive(Hex("03 00 00 0F A0")), 0);
}

}  // namespace
