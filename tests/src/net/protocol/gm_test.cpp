// GM calls, reports with their upload chain (category 60) and game master
// notices (107).
#include "community_test_util.h"
#include "net/protocol/msgio.h"
#include "net/protocol/notify_gm.h"

using namespace communitytest;

namespace {

// Flattens an object into one string so that whole events can be compared at once. It returns
// either a GM line or a question mark, so a case that expects an empty text, such as 60/6, also
// checks that no object was described here.
std::string DescribeGM(int, int, void* p)
{
    auto* o = static_cast<CObject*>(p);
    if (auto* x = dynamic_cast<CGameMasterNotifyObj*>(o))
        return "GM id" + std::to_string(x->GetID()) + " A" + std::to_string(x->GetValueA()) + " B" +
               std::to_string(x->GetValueB()) + " k" + std::to_string(x->GetKind()) + " " + Narrow(x->GetName()) + "|" +
               Narrow(x->GetText());
    return "?";
}

// The report of an empty player text: [60][1][serial][kind][""] takes 9
// bytes, so the first part holds 8187 - 9 bytes of the attachment.
constexpr int kFirstPartLimit = 8187 - 9;
// A continuation holds 8187 - 8 bytes.
constexpr int kContinuation = 8187 - 8;

class GMTest : public SocketFixture {
protected:
    GMTest() : SocketFixture(DescribeGM) {}
    // Answers of 60/1 and 60/3 as the server would send them.
    int Answer(int subtype, int result)
    {
        // The serial is fixed at 1 and the result goes high byte first, so Answer(3, 1) is 3C 03
        // 00 01 00 01. The upload tests therefore depend on the result alone, not on a matching
        // serial.
        Bytes m = {60, BYTE(subtype), 0, 1, BYTE(WORD(result) >> 8), BYTE(result)};
        // An answer to 60/1 is read further than the header: two four-byte values and an empty
        // text, nine bytes in all. Without them it would count as cut short.
        if (subtype == 1) m.insert(m.end(), {0, 0, 0, 0, 0, 0, 0, 0, 0});
        return Receive(m);
    }
    // Flushes the batch as the network tick does and waits until the
    // server holds count messages.
    bool ServerGets(std::size_t count)
    {
        // The poll ends at count or more, and the second comparison then rejects a surplus.
        // Flushing inside the loop matters because sent messages wait in a batch.
        return PollUntil([&] {
                   sock.Flush();
                   return server.Messages().size() >= count;
               }) &&
               server.Messages().size() == count;
    }
    // Nothing else went out since the server held count messages: a poll
    // request sent now arrives as the next message.
    bool NothingElseSent(std::size_t count)
    {
        // A stray message sent earlier would arrive first, leaving either a subtype other than 5
        // at the end or one message too many. The poll request stays in the server's list, so
        // later counts and indexes must include it.
        if (!sock.SendGMCallPoll()) return false;
        return ServerGets(count + 1) && server.Messages().back()[1] == 5;
    }
    // The attachment block of a report or continuation the server received.
    static std::string Attachment(const Bytes& m)
    {
        // Reading starts at offset 4, behind category, subtype and the two-byte serial. A report
        // has kind and player before the attachment, a continuation only a four-byte id.
        CMsgReader in(m.data(), int(m.size()), 4);
        std::vector<char> text(m.size() + 1);
        int read = 0;
        if (m[1] == 1) {
            LONG kind = 0;
            CString player;
            in.Long(kind);
            in.String(player, 8192);
        } else {
            DWORD id = 0;
            in.Dword(id);
        }
        in.Text(text.data(), int(m.size()), &read);
        // Leftover bytes count as malformed too, so a wrong length cannot pass as a shorter
        // attachment.
        if (!in.Ok() || in.Remaining() != 0) return "malformed";
        return std::string(text.data(), std::size_t(read));
    }
};

TEST_F(GMTest, AnswersAndNoticesDecode)
{
    // Each case gives the bytes, the expected return value and the events as event, category,
    // subtype, value and text. Event 4 goes with an accepted answer and 5 with a refused one; an
    // undefined subtype returns -1 and a message that cannot be read in full -2, both without an
    // event.
    const prototest::HexCase cases[] = {
        {"60/1 answer",
         "3C 01 00 07 00 01 00 00 00 01 00 00 00 02 02 6F 6B",
         0,
         {{4, 60, 1, 1, "GM id0 A1 B2 k0 |ok"}}},
        {"60/1 refused", "3C 01 00 07 00 03 00 00 00 01 00 00 00 02 00", 0, {{5, 60, 1, 3, "GM id0 A1 B2 k0 |"}}},
        {"60/2 unmatched serial: empty text", "3C 02 00 07 00 01", 0, {{4, 60, 2, 1, "GM id0 A0 B0 k0 |"}}},
        {"60/3 hands nothing on", "3C 03 00 07 00 01", 0, {}},
        {"60/4 empty object", "3C 04 00 07 00 00", 0, {{5, 60, 4, 0, "GM id0 A0 B0 k0 |"}}},
        {"60/5 value", "3C 05 00 07 00 01 00 00 00 03", 0, {{4, 60, 5, 1, "GM id0 A3 B0 k0 |"}}},
        {"60/6 generic reply", "3C 06 00 07 00 01", 0, {{4, 60, 6, 1, ""}}},
        {"107/1 notice", "6B 01 00 00 00 09 02 47 4D 02 68 69", 0, {{4, 107, 1, 0, "GM id9 A0 B0 k1 GM|hi"}}},
        {"107/2 notice", "6B 02 03 61 62 63", 0, {{4, 107, 2, 0, "GM id0 A0 B0 k0 |abc"}}},
        // Malformed.
        {"60/7 undefined", "3C 07 00 07 00 01", -1, {}},
        {"60/1 cut short", "3C 01 00 07 00 01 00 00 00 01", -2, {}},
        {"60/5 cut short", "3C 05 00 07 00 01", -2, {}},
        {"107/3 undefined", "6B 03", -1, {}},
        {"107/1 name of 64 bytes",
         "6B 01 00 00 00 09 40 "
         "41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 "
         "41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 00",
         -2,
         {}},
    };
    for (const auto& c : cases) Check(c.name, c.message, c.result, c.events);
}

TEST_F(GMTest, ChatTextComesBackWithItsAnswer)
{
    Connect();
    sink.events.clear();
    const int sent = sock.SendGMChat(5, u"help me");
    EXPECT_EQ(sent, 1);
    EXPECT_EQ(Last(), WithSerial("3C 02 {s} 00 00 00 05 07 68 65 6C 70 20 6D 65"));
    // The chat text is kept under the serial of its request, so the answer has to carry this one,
    // high byte first, to get the text back.
    const SHORT serial = sock.GetRequestSerial();
    Bytes answer = {60, 2, BYTE(WORD(serial) >> 8), BYTE(serial & 0xFF), 0, 1};
    EXPECT_EQ(Receive(answer), 0);
    EXPECT_EQ(sink.events, std::vector<Event>({{4, 60, 2, 1, "GM id0 A0 B0 k0 |help me"}}));
    EXPECT_EQ(sock.GetPendingRequestCount(), 0);
    // The entry was taken: the same answer again has no text.
    sink.events.clear();
    EXPECT_EQ(Receive(answer), 0);
    EXPECT_EQ(sink.events, std::vector<Event>({{4, 60, 2, 1, "GM id0 A0 B0 k0 |"}}));

    EXPECT_EQ(sock.SendGMCallCommand(), 1);
    EXPECT_EQ(Last(), WithSerial("3C 04 {s}"));
    EXPECT_EQ(sock.SendGMCallPoll(), 1);
    EXPECT_EQ(Last(), WithSerial("3C 05 {s}"));
}

TEST_F(GMTest, RefusedSendsAnswerZeroAndKeepTheChatEntry)
{
    // There is no Connect here, so both sends are refused. The pending count of 1 afterwards
    // belongs to the chat, whose text is stored even though nothing went out.
    EXPECT_EQ(sock.SendGMCallCommand(), 0);
    EXPECT_EQ(sock.SendGMChat(1, u"x"), 0);
    EXPECT_EQ(sock.GetPendingRequestCount(), 1);
}

TEST_F(GMTest, SmallAttachmentGoesInTheFirstMessage)
{
    Connect();
    EXPECT_EQ(sock.SendGMReport(3, u"pc", u"env"), 1);
    EXPECT_EQ(Last(), WithSerial("3C 01 {s} 00 00 00 03 02 70 63 03 65 6E 76"));
    // The whole attachment fitted, so the successful answer below finds nothing to continue with.
    EXPECT_EQ(sock.GetGMUploadRemaining(), 0);
    ASSERT_TRUE(ServerGets(1));
    EXPECT_EQ(Answer(1, 1), 0);
    EXPECT_TRUE(NothingElseSent(1));
}

TEST_F(GMTest, AttachmentOneByteOverTheLimitSendsOneContinuation)
{
    Connect();
    // One character more than the 8178 that fit. The different last letter shows that the
    // continuation starts exactly where the first part stopped.
    std::u16string attached(std::size_t(kFirstPartLimit + 1), u'a');
    attached.back() = u'z';
    EXPECT_EQ(sock.SendGMReport(2, u"", attached.c_str()), 1);
    EXPECT_EQ(sock.GetGMUploadRemaining(), 1);
    ASSERT_TRUE(ServerGets(1));
    // The 9 bytes before the attachment and its 8178 characters leave 5 bytes of the 8192 for the
    // attachment's length.
    EXPECT_EQ(server.Messages()[0].size(), 8192u);
    EXPECT_EQ(Attachment(server.Messages()[0]), std::string(std::size_t(kFirstPartLimit), 'a'));

    sink.events.clear();
    EXPECT_EQ(Answer(1, 1), 0);
    EXPECT_EQ(sink.events.size(), 1u);
    EXPECT_EQ(sock.GetGMUploadRemaining(), 0);
    ASSERT_TRUE(ServerGets(2));
    // After the serial come a four-byte id of 0, the length 1 and 7A, the letter z.
    EXPECT_EQ(ToHex(server.Messages()[1]), WithSerial("3C 03 {s} 00 00 00 00 01 7A"));
    // The chain ends: a further answer sends nothing.
    EXPECT_EQ(Answer(3, 1), 0);
    EXPECT_TRUE(NothingElseSent(2));
}

TEST_F(GMTest, UploadChainRunsOnSuccessAndStopsOnFailure)
{
    Connect();
    // The first part and two whole continuations and a third of 5 bytes.
    const int total = kFirstPartLimit + 2 * kContinuation + 5;
    // That is 8178 + 2 * 8179 + 5 = 24541 characters, so the chain needs three continuations after
    // the report.
    std::u16string attached(std::size_t(total), u'q');
    EXPECT_EQ(sock.SendGMReport(4, u"", attached.c_str()), 1);
    ASSERT_TRUE(ServerGets(1));
    EXPECT_EQ(Answer(1, 1), 0);
    ASSERT_TRUE(ServerGets(2));
    EXPECT_EQ(Attachment(server.Messages()[1]).size(), std::size_t(kContinuation));
    // A failed answer stops the chain; the rest stays stored.
    EXPECT_EQ(Answer(3, 0), 0);
    EXPECT_TRUE(NothingElseSent(2));
    // The first continuation has gone out, which leaves 8179 + 5 = 8184. A later successful answer
    // resumes from there.
    EXPECT_EQ(sock.GetGMUploadRemaining(), kContinuation + 5);
    EXPECT_EQ(Answer(3, 1), 0);
    EXPECT_EQ(Answer(3, 1), 0);
    // The five are the report, the first continuation, the poll request from NothingElseSent and
    // the last two continuations, so index 4 is the final part.
    ASSERT_TRUE(ServerGets(5));
    EXPECT_EQ(Attachment(server.Messages()[4]), "qqqqq");
    EXPECT_EQ(sock.GetGMUploadRemaining(), 0);
}

TEST_F(GMTest, NewReportDiscardsWhatAnEarlierUploadLeft)
{
    Connect();
    std::u16string attached(std::size_t(kFirstPartLimit + 10), u'a');
    EXPECT_EQ(sock.SendGMReport(2, u"", attached.c_str()), 1);
    EXPECT_EQ(Answer(1, 0), 0);  // failed: the rest stays
    EXPECT_EQ(sock.GetGMUploadRemaining(), 10);
    // This report fits in one message, so any remainder now could only be the ten characters of
    // the earlier one. Had they survived, the successful answer below would send them and
    // NothingElseSent would fail.
    EXPECT_EQ(sock.SendGMReport(5, u"", u"small"), 1);
    EXPECT_EQ(sock.GetGMUploadRemaining(), 0);
    ASSERT_TRUE(ServerGets(2));
    EXPECT_EQ(Answer(1, 1), 0);
    EXPECT_TRUE(NothingElseSent(2));
}

TEST_F(GMTest, AttachmentBeyondTheUploadBufferIsRefused)
{
    Connect();
    // The first part takes 8178 characters and the upload buffer 65537, together 73715. The larger
    // size runs first, so that its refusal is seen to leave nothing stored and, with
    // ServerGets(1), nothing sent.
    const int fits = kFirstPartLimit + 65537;
    for (int total : {fits + 1, fits}) {
        SCOPED_TRACE(total);
        std::u16string attached(std::size_t(total), u'b');
        const int sent = sock.SendGMReport(2, u"", attached.c_str());
        EXPECT_EQ(sent, total == fits ? 1 : 0);
        EXPECT_EQ(sock.GetGMUploadRemaining(), total == fits ? 65537 : 0);
    }
    // The whole buffer goes out in continuations of 8179 bytes: 9 of them.
    ASSERT_TRUE(ServerGets(1));
    // Eight continuations carry 65432 characters and the ninth the last 105. After round i the
    // server holds the report and i + 1 continuations, hence i + 2.
    for (std::size_t i = 0; i < 9; ++i) {
        EXPECT_EQ(Answer(3, 1), 0);
        ASSERT_TRUE(ServerGets(i + 2));
    }
    EXPECT_EQ(Answer(3, 1), 0);
    EXPECT_TRUE(NothingElseSent(10));
    std::size_t sum = 0;
    // Index 0 is the report and index 10 the poll request, so only the nine continuations are
    // summed.
    for (std::size_t i = 1; i < 10; ++i) sum += Attachment(server.Messages()[i]).size();
    EXPECT_EQ(sum, 65537u);
}

}  // namespace

namespace {

// The whole chain against the test server, which answers every part with
// success: the attachment arrives whole and in order.
TEST_F(GMTest, ServerReceivesTheWholeAttachment)
{
    // The server script echoes each request's serial with result 1, so every part triggers the
    // next without a call to Answer.
    Connect(
        "on 60/1 : 3C 01 {serial} 00 01 00 00 00 00 00 00 00 00 00\n"
        "on 60/3 : 3C 03 {serial} 00 01\n");
    std::u16string attached;
    // Neither part size is a multiple of 26, so the letters do not restart at a part's border and
    // a swapped or shifted part changes the joined text. The 16457 characters make three messages.
    for (int i = 0; i < kFirstPartLimit + kContinuation + 100; ++i) attached += char16_t(u'a' + i % 26);
    sink.events.clear();
    EXPECT_EQ(sock.SendGMReport(2, u"crash", attached.c_str()), 1);
    ASSERT_TRUE(ServerGets(3));
    std::string joined;
    for (const Bytes& m : server.Messages()) joined += Attachment(m);
    EXPECT_EQ(joined, CStringA(CString(attached.c_str())).GetString());
    EXPECT_EQ(sock.GetGMUploadRemaining(), 0);
    // The answers arrive on their own time, so the event is waited for. It is the one from 60/1,
    // since answers to 60/3 raise none.
    ASSERT_TRUE(PollUntil([&] { return !sink.events.empty(); }));
    EXPECT_EQ(sink.events.at(0), Event({4, 60, 1, 1, "GM id0 A0 B0 k0 |"}));
}

}  // namespace
