// The game socket's core without a connection: request serials, the receive
// switch and its containers, the generic reply, pending requests, unit codes
// and the notification bases.
#include <gtest/gtest.h>

#include "net/protocol/notify_base.h"
#include "net/tern/tern_log.h"
#include "net/tern/tern_marshal.h"
#include "protocol_fixture.h"
#include "win32/crt_rand.h"

using prototest::Event;
using testsupport::Bytes;
using testsupport::Hex;

namespace {

// Drives an unconnected socket by handing it raw messages and checks both the returned code and
// the events its sink recorded. Containers are built by the Container helper in the form the
// receive switch unpacks, so nesting, size limits and broken prefixes can be tried without a
// server. The rest calls the socket directly for serials, the generic reply, pending requests and
// unit codes, or creates notification objects on their own. Each test gets a fresh socket and sink
// from the fixture, so serials and pending requests do not carry over.
class SocketCoreTest : public prototest::DecoderFixture<prototest::RecordingSink> {};

// A container holding the given messages as entries.
Bytes Container(const std::vector<Bytes>& entries)
{
    // Category 99 (0x63) marks a container; its entries follow without a count, up to the end of
    // the message.
    Bytes out{99};
    for (const Bytes& e : entries) {
        std::uint8_t prefix[9];
        const int n = tern_push_varint(prefix, sizeof prefix, 0, std::uint32_t(e.size()));
        // Only the n bytes the length prefix really used are copied. An empty entry still gets its
        // prefix, which is what the skipping case relies on.
        out.insert(out.end(), prefix, prefix + n);
        out.insert(out.end(), e.begin(), e.end());
    }
    return out;
}

TEST_F(SocketCoreTest, SerialRunsFromOneToMaxAndWrapsToOne)
{
    // Serials stay within 1 to 32767. The step after the largest SHORT goes back to 1, and a
    // stored 0 or negative value also leads to 1, so 0 and -1 remain free as refusal codes of the
    // send methods.
    struct Case {
        SHORT stored;
        SHORT next;
    } cases[] = {{0, 1}, {1, 2}, {32766, 32767}, {32767, 1}, {-5, 1}};
    for (const Case& c : cases) {
        sock.SetRequestSerial(c.stored);
        EXPECT_EQ(sock.NextRequestSerial(), c.next) << c.stored;
        // The new serial is stored as well as returned.
        EXPECT_EQ(sock.GetRequestSerial(), c.next);
    }
}

TEST_F(SocketCoreTest, InitSeedsTheSerialFromTheRunTimeGenerator)
{
    crt_srand(77);
    const int expected = crt_rand();
    // Seeding again with the same number makes Init draw the value just read. The test therefore
    // also fails if Init takes another number from the generator first.
    crt_srand(77);
    ASSERT_TRUE(sock.Init());
    EXPECT_EQ(sock.GetRequestSerial(), expected);
    // The drawn value can itself be 32767, in which case the next serial wraps.
    EXPECT_EQ(sock.NextRequestSerial(), expected == 32767 ? 1 : expected + 1);
    sock.Shutdown();
}

TEST_F(SocketCoreTest, ConnectionSettings)
{
    EXPECT_EQ(sock.GetTimeout(), 600);
    EXPECT_EQ(sock.GetBatchSize(), 1024);
    EXPECT_EQ(sock.GetLastRequestTime(), 0);
}

TEST_F(SocketCoreTest, UnknownCategoriesAndEmptyMessagesAreRejected)
{
    for (int category : {0, 5, 23, 59, 81, 100, 102, 110, 118, 200, 254}) {
        EXPECT_EQ(Receive({std::uint8_t(category), 1, 0, 1, 0, 1}), -1) << category;
    }
    EXPECT_EQ(sock.OnGameMessage(nullptr, 0), -1);
    const BYTE one = 2;
    // The pointer is valid here and category 2 is a known one, so the refusal must come from the
    // length of 0 and not from the byte.
    EXPECT_EQ(sock.OnGameMessage(&one, 0), -1);
    EXPECT_TRUE(sink.events.empty());
}

TEST_F(SocketCoreTest, ContainerEntriesAreDispatchedInOrder)
{
    using Case = prototest::MessageCase;
    const Bytes logoutOk = Hex("02 00 07 00 01");
    const Bytes logoutNo = Hex("02 00 08 00 00");
    // An entry may hold up to 8192 bytes. One byte more is refused with -2 even though its
    // category is known.
    Bytes big(8193, 0);
    big[0] = 2;
    Bytes exact(8192, 0);
    exact[0] = 80;
    exact[1] = 1;
    // Entries are dispatched while the container is being read, so events of good entries stay
    // recorded when a later one fails. In the last case the first entry of five bytes raises its
    // event, then prefix 09 is followed by a single byte and the call returns -46. An unknown
    // category inside gives -1 and ends the container before the third entry.
    const Case cases[] = {
        {"only the category byte", {99}, 1, {}},
        {"two entries", Container({logoutOk, logoutNo}), 1, {{4, 2, 0, 1, ""}, {5, 2, 0, 0, ""}}},
        {"empty entry skipped", Container({{}, logoutOk}), 1, {{4, 2, 0, 1, ""}}},
        {"unknown second entry stops the rest", Container({logoutOk, {5, 1}, logoutNo}), -1, {{4, 2, 0, 1, ""}}},
        {"entry of 8193 bytes", Container({big}), -2, {}},
        {"entry of 8192 bytes", Container({exact}), 1, {}},
        {"entry cut short", Hex("63 05 02 00 07"), -46, {}},
        {"malformed prefix", Hex("63 FF 00"), -26, {}},
        {"prefix cut short", Hex("63 FD 00 00"), -46, {}},
        {"bad entry after a good one", Hex("63 05 02 00 07 00 01 09 02"), -46, {{4, 2, 0, 1, ""}}},
    };
    for (const Case& c : cases) Check(c.name, c.message, c.result, c.events);
}

TEST_F(SocketCoreTest, ContainersNestFourLevelsAtMost)
{
    const Bytes logout = Hex("02 00 07 00 01");
    Bytes nested = Container({logout});  // level 1
    // Three more wraps around level 1 give exactly four levels, the deepest that is still opened.
    for (int level = 2; level <= 4; ++level) nested = Container({nested});
    EXPECT_EQ(Receive(nested), 1);
    EXPECT_EQ(sink.events, std::vector<Event>({{4, 2, 0, 1, ""}}));

    sink.events.clear();
    EXPECT_EQ(Receive(Container({nested})), -1);
    EXPECT_TRUE(sink.events.empty());

    // Deeper nesting is refused at the fifth level, however deep it goes.
    Bytes deep = logout;
    // Each level adds a category byte and at most nine prefix bytes, so 200 levels stay near 2000
    // bytes at most. The entry limit of 8192 therefore plays no part, and -1 comes from the depth.
    for (int level = 0; level < 200; ++level) deep = Container({deep});
    EXPECT_EQ(Receive(deep), -1);
}

TEST_F(SocketCoreTest, GenericReplyRaisesSuccessOrFailure)
{
    // ReceiveReply is called directly, without the switch, so any category byte will do. Category
    // and subtype are reported as signed bytes, C8 F0 becoming -56 and -16. Only result 1 counts
    // as success, and the serial does not show up in the event.
    struct Case {
        Bytes message;
        int result;
        std::vector<Event> events;
    } cases[] = {
        {Hex("12 03 00 09 00 01"), 0, {{4, 18, 3, 1, ""}}},
        {Hex("12 03 00 09 00 00"), 0, {{5, 18, 3, 0, ""}}},
        {Hex("12 03 00 09 00 02"), 0, {{5, 18, 3, 2, ""}}},
        {Hex("C8 F0 00 09 FF FF"), 0, {{5, -56, -16, -1, ""}}},
        {Hex("12 03 00 09 00"), -2, {}},
        {Hex("12"), -2, {}},
    };
    for (const Case& c : cases) {
        sink.events.clear();
        EXPECT_EQ(sock.ReceiveReply(c.message.data(), int(c.message.size())), c.result);
        EXPECT_EQ(sink.events, c.events);
    }
}

TEST_F(SocketCoreTest, ResultMessageRaisesEventSeven)
{
    EXPECT_EQ(Receive(Hex("FF 05")), 0);
    EXPECT_EQ(Receive(Hex("FF 00")), 0);
    EXPECT_EQ(Receive(Hex("FF")), -2);
    // Event 7 carries a number in place of an object pointer, which RecordingSink prints as an
    // integer. The byte 05 is reduced to 1, and the message without a value adds no event.
    EXPECT_EQ(sink.events, std::vector<Event>({{7, -1, 0, 0, "1"}, {7, -1, 0, 0, "0"}}));
}

TEST_F(SocketCoreTest, PendingRequestsMatchSerialCategoryAndSubtype)
{
    CRySocket::CCmdParams params;
    params.m_nParam[0] = 11;
    params.m_nParam[2] = -3;
    params.m_strParam[1] = u"name";
    EXPECT_EQ(sock.AddPendingRequest(5, 19, 9, params), 1);
    EXPECT_EQ(sock.AddPendingRequest(5, 19, 10, CRySocket::CCmdParams{}), 1);

    CRySocket::CCmdParams out;
    // A marker value that shows whether a failed lookup wrote to the output.
    out.m_nParam[1] = 99;
    // Same serial, other subtype or category: no match, output untouched.
    EXPECT_EQ(sock.TakePendingRequest(5, 19, 11, out), 0);
    EXPECT_EQ(sock.TakePendingRequest(5, 20, 9, out), 0);
    EXPECT_EQ(sock.TakePendingRequest(6, 19, 9, out), 0);
    EXPECT_EQ(out.m_nParam[1], 99);
    EXPECT_EQ(sock.GetPendingRequestCount(), 2);

    EXPECT_EQ(sock.TakePendingRequest(5, 19, 9, out), 1);
    EXPECT_EQ(out.m_nParam[0], 11);
    // A match replaces the whole parameter set, so the marker gives way to the stored 0.
    EXPECT_EQ(out.m_nParam[1], 0);
    EXPECT_EQ(out.m_nParam[2], -3);
    EXPECT_EQ(out.m_strParam[1], CString(u"name"));
    EXPECT_EQ(sock.GetPendingRequestCount(), 1);
    EXPECT_EQ(sock.TakePendingRequest(5, 19, 9, out), 0);
}

TEST_F(SocketCoreTest, PendingRequestsAreBoundedDroppingTheOldest)
{
    std::string logged;
    // The log callback is a plain function pointer, so the lambda captures nothing and reaches the
    // string through the user pointer.
    tern_set_log_sink([](void* user, const char* text, int) { *static_cast<std::string*>(user) += text; }, &logged);
    const int bound = CRySocket::MAX_PENDING_REQUESTS;
    // Two requests beyond the bound push out serials 1 and 2, while 3 and the newest remain.
    for (int i = 1; i <= bound + 2; ++i) sock.AddPendingRequest(SHORT(i), 10, 1, CRySocket::CCmdParams{});
    EXPECT_EQ(sock.GetPendingRequestCount(), bound);
    CRySocket::CCmdParams out;
    EXPECT_EQ(sock.TakePendingRequest(1, 10, 1, out), 0);
    EXPECT_EQ(sock.TakePendingRequest(2, 10, 1, out), 0);
    EXPECT_EQ(sock.TakePendingRequest(3, 10, 1, out), 1);
    EXPECT_EQ(sock.TakePendingRequest(SHORT(bound + 2), 10, 1, out), 1);
    // The space after the number keeps "request 1 " from matching "request 10 ".
    EXPECT_NE(logged.find("request 1 "), std::string::npos) << logged;
    EXPECT_NE(logged.find("request 2 "), std::string::npos) << logged;
}

TEST(DecodeUnitCode, SplitsGroupModeNumberAndNibbles)
{
    // The group is the top three bits, the mode bits 11 and 12, and the number the low ten bits;
    // bit 10 belongs to none of them. For 0x3234 that gives group 1, mode 2 and number 0x234, with
    // low nibble 4 and next nibble 3.
    struct Case {
        WORD code;
        LONG group, mode, number, first, second;
    } cases[] = {
        {0x0000, 0, 0, 0, 0, -1},        {0x0A5B, 0, 1, 0x25B, 0xB, 0x5},  // mode 1: both nibbles
        {0x3234, 1, 2, 0x234, 0x4, 0x3},                                   // group 1, mode 2
        {0x3A34, 1, 3, 0x234, 0x4, -1},                                    // mode 3: no second nibble
        {0x4A34, 2, 1, 0x234, -1, -1},                                     // group 2: no nibbles
        {0xFFFF, 7, 3, 0x3FF, -1, -1},
    };
    for (const Case& c : cases) {
        // None of the expected values is 9, so an output left unwritten shows up as a failure.
        LONG g = 9, m = 9, n = 9, f = 9, s = 9;
        CRySocket::DecodeUnitCode(c.code, g, m, n, f, s);
        EXPECT_EQ(g, c.group) << std::hex << c.code;
        EXPECT_EQ(m, c.mode) << std::hex << c.code;
        EXPECT_EQ(n, c.number) << std::hex << c.code;
        EXPECT_EQ(f, c.first) << std::hex << c.code;
        EXPECT_EQ(s, c.second) << std::hex << c.code;
    }
}

TEST(NotificationBases, StartValuesMatchNoRequestAndCopy)
{
    CResultNotifyObj result;
    // Request serials start at 1, so -1 can match none of them.
    EXPECT_EQ(result.GetSerial(), -1);
    EXPECT_EQ(result.GetResult(), 0);
    EXPECT_FALSE(result.IsSuccess());
    result.SetSerial(12);
    result.SetResult(1);
    const CResultNotifyObj copy(result);
    EXPECT_EQ(copy.GetSerial(), 12);
    EXPECT_TRUE(copy.IsSuccess());

    CReplyNotifyObj reply;
    EXPECT_EQ(reply.GetKind(), 6);
    EXPECT_EQ(reply.GetID(), 0);
    EXPECT_TRUE(reply.GetName().IsEmpty());

    // Each class answers its own run-time class.
    EXPECT_TRUE(result.IsKindOf(RUNTIME_CLASS(CResultNotifyObj)));
    EXPECT_FALSE(reply.IsKindOf(RUNTIME_CLASS(CResultNotifyObj)));
    CUINotifyObj ui;
    CUIRecvObj recv;
    CUserNotifyObj user;
    EXPECT_TRUE(ui.IsKindOf(RUNTIME_CLASS(CUINotifyObj)));
    EXPECT_EQ(ui.GetRecord(), nullptr);
    EXPECT_EQ(recv.GetData(), nullptr);
    EXPECT_EQ(user.GetValue(), 0);
}

}  // namespace
