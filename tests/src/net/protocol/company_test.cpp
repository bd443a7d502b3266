// Company requests, answers (category 20) and notices (category 117).
#include "community_test_util.h"
#include "net/protocol/notify_company.h"
#include "net/protocol/notify_mail.h"

using namespace communitytest;

namespace {

// Gives the text common to the object descriptions, so serial 9 with result 1 becomes "s9 r1". The
// 117/1 notice has neither on the wire, and its object then reports serial -1 and result 0.
std::string Res(const CResultNotifyObj* o)
{
    return "s" + std::to_string(o->GetSerial()) + " r" + std::to_string(o->GetResult());
}

// Serves the member and the applicant detail objects alike, because their entries use the same
// member names. Each entry begins with a space, so an empty list adds nothing to the caller's
// text.
template <class Obj>
std::string Details(const Obj* o)
{
    std::string s;
    // GetNext returns the entry at pos and moves pos on, so it may be called once per pass; the
    // loop ends when pos becomes null.
    for (POSITION pos = o->GetList().GetHeadPosition(); pos;) {
        const auto& m = o->GetList().GetNext(pos);
        // Fields 6 to 9 and 11 to 13 are printed without separators. The applicant case's bytes 9,
        // 10 and 11 therefore appear as "91011", which has to be read together with the bytes of
        // the case.
        s += " [" + std::to_string(m.m_nCharaID) + " " + Narrow(m.m_strName) + " f3=" + std::to_string(m.m_nField3) +
             " f4=" + std::to_string(m.m_byField4) + " f5=" + std::to_string(m.m_nField5) +
             " f6..9=" + std::to_string(m.m_byField6) + std::to_string(m.m_byField7) + std::to_string(m.m_byField8) +
             std::to_string(m.m_byField9) + " f10=" + std::to_string(m.m_nField10) +
             " f11..13=" + std::to_string(m.m_byField11) + std::to_string(m.m_byField12) +
             std::to_string(m.m_byField13) + "]";
    }
    return s;
}

// Works on any object whose list entries have m_nCharaID and m_strName. It is kept apart from the
// member name branch below, which also prints a third value.
template <class Obj>
std::string Names(const Obj* o)
{
    std::string s;
    for (POSITION pos = o->GetList().GetHeadPosition(); pos;) {
        const auto& m = o->GetList().GetNext(pos);
        s += " " + std::to_string(m.m_nCharaID) + ":" + Narrow(m.m_strName);
    }
    return s;
}

// Turns a received object into one line of text that an expected event can be compared with. The
// object's class picks the branch, not the category and number, so the leading word also proves
// which class the decoder created. The first matching cast wins: a class derived from another one
// listed here would have to be tried before its base.
std::string DescribeCompany(int, int, void* p)
{
    // The cast from void* is unchecked, so p has to point to a CObject; the dynamic_casts below
    // rely on that.
    auto* o = static_cast<CObject*>(p);
    if (auto* x = dynamic_cast<CCompanyIDNotifyObj*>(o)) return "IDs " + Res(x) + " " + JoinIds(x->GetIDList());
    if (auto* x = dynamic_cast<CCompanyDataNotifyObj*>(o)) {
        std::string s = "Data " + Res(x);
        for (POSITION pos = x->GetList().GetHeadPosition(); pos;) {
            const auto& c = x->GetList().GetNext(pos);
            // The text order differs from the wire order: the name is printed right after the id,
            // although it follows the flag byte in the message. The flag shows a single bit, so
            // the byte 05 of the test case prints as 1.
            s += " [" + std::to_string(c.m_nCompanyID) + " " + Narrow(c.m_strName) + " " + std::to_string(c.m_nField2) +
                 "," + std::to_string(c.m_nField3) + "," + std::to_string(c.m_bFlag) + "," +
                 std::to_string(c.m_nField6) + "," + std::to_string(c.m_nField7) + "]";
        }
        return s;
    }
    // Both leader places are printed whatever count the message carried. In the 20/4 case the
    // count is 2 and gives 11 and 12, while the zero in the member list that follows is missing
    // from the joined ids.
    if (auto* x = dynamic_cast<CCompanyMemberIDNotifyObj*>(o))
        return "MemberIDs " + Res(x) + " c" + std::to_string(x->GetCompanyID()) + " lead" +
               std::to_string(x->GetLeaderID(0)) + "," + std::to_string(x->GetLeaderID(1)) + " " +
               JoinIds(x->GetIDList()) + " A" + std::to_string(x->GetValueA()) + " B" + std::to_string(x->GetValueB()) +
               " " + Narrow(x->GetCompanyName());
    if (auto* x = dynamic_cast<CCompanyMemberNameNotifyObj*>(o)) {
        std::string s = "MemberNames " + Res(x);
        for (POSITION pos = x->GetList().GetHeadPosition(); pos;) {
            const auto& m = x->GetList().GetNext(pos);
            s += " " + std::to_string(m.m_nCharaID) + ":" + Narrow(m.m_strName) + ":" + std::to_string(m.m_byValue);
        }
        return s;
    }
    if (auto* x = dynamic_cast<CCompanyMemberDetailNotifyObj*>(o)) return "MemberDetail " + Res(x) + Details(x);
    if (auto* x = dynamic_cast<CCompanyApplyDetailNotifyObj*>(o)) return "ApplyDetail " + Res(x) + Details(x);
    if (auto* x = dynamic_cast<CCompanyApplyIDNotifyObj*>(o))
        return "ApplyIDs " + Res(x) + " " + std::to_string(x->GetValue1()) + "," + std::to_string(x->GetValue2()) +
               " " + JoinIds(x->GetIDList());
    if (auto* x = dynamic_cast<CCompanyApplyNameNotifyObj*>(o)) return "ApplyNames " + Res(x) + Names(x);
    // Answers 20/16 and 20/20 both arrive as this class. The notice fills only the text, so its
    // values print as 0,0 and its three names as nothing between the bars.
    if (auto* x = dynamic_cast<CCompanyDetailNotifyObj*>(o))
        return "Detail " + Res(x) + " " + std::to_string(x->GetValue1()) + "," + std::to_string(x->GetValue2()) + " " +
               Narrow(x->GetName()) + "|" + Narrow(x->GetName2(0)) + "|" + Narrow(x->GetName2(1)) + "|" +
               Narrow(x->GetText());
    if (auto* x = dynamic_cast<CCompanyNotifyObj*>(o)) return "Value " + Res(x) + " " + std::to_string(x->GetValue());
    if (auto* x = dynamic_cast<CCompanyPermitNotifyObj*>(o))
        return "Permit " + Res(x) + " " + std::to_string(x->GetValue()) + " f" + std::to_string(x->GetFlag());
    if (auto* x = dynamic_cast<CCompanyLayoffNotifyObj*>(o))
        return "Layoff " + Res(x) + " " + std::to_string(x->GetValue());
    if (auto* x = dynamic_cast<CCompanyLeaderNotifyObj*>(o))
        return "Leader " + Res(x) + " " + std::to_string(x->GetValue());
    if (auto* x = dynamic_cast<CCompanyChangeNotifyObj*>(o)) return "Change " + Res(x);
    if (auto* x = dynamic_cast<CMailDataNotifyObj*>(o))
        return "MailData " + Res(x) + " " + std::to_string(x->GetValue());
    // An object of an unexpected class becomes a visible mismatch in the event text instead of a
    // crash.
    return "?";
}

// Supplies the fixture with the function that describes each event's pointer, so the tests can
// state expected events as plain strings.
class CompanyTest : public SocketFixture {
protected:
    CompanyTest()
        : SocketFixture([](int c, int s, void* p) {
              // 117/2 hands on the address of the received 16-bit value.
              if (c == 117 && s == 2) return "value " + std::to_string(*static_cast<WORD*>(p));
              // Reached only after 117/2 has been handled, since that event's pointer leads to a
              // bare WORD and a dynamic_cast on it would be undefined.
              return DescribeCompany(c, s, p);
          })
    {}
};

TEST_F(CompanyTest, AnswersDecodeIntoTheirObjects)
{
    // Each case holds a message in hex, the expected return value and the expected events. Answers
    // start with category 14 (20), the number, a 16-bit serial and a 16-bit result; notices of
    // category 75 (117) go straight to their data. The first event number is 4 for result 1 and
    // for the notices, but 5 for the results -3 and 2. Malformed messages expect no event at all,
    // even where a first complete company precedes the cut.
    const prototest::HexCase cases[] = {
        {"20/1 zero ids dropped",
         "14 01 00 09 00 01 03 00 00 00 05 00 00 00 00 00 00 00 07",
         0,
         {{4, 20, 1, 1, "IDs s9 r1 5,7"}}},
        {"20/2 empty", "14 02 00 09 00 01 00", 0, {{4, 20, 2, 1, "Data s9 r1"}}},
        {"20/2 one company, signed id, flag bit 0",
         "14 02 00 09 00 01 01 FF FE 02 03 05 03 41 42 43 01 02 07",
         0,
         {{4, 20, 2, 1, "Data s9 r1 [-2 ABC 2,3,1,258,7]"}}},
        {"20/4 leaders, members, values",
         "14 04 00 09 00 01 00 00 00 2A 02 00 00 00 0B 00 00 00 0C"
         " 03 00 00 00 0B 00 00 00 00 00 00 00 0D 09 FF FF 02 43 4F",
         0,
         {{4, 20, 4, 1, "MemberIDs s9 r1 c42 lead11,12 11,13 A9 B-1 CO"}}},
        {"20/5 names",
         "14 05 00 09 00 01 02 00 00 00 01 01 61 00 00 00 02 02 62 63",
         0,
         {{4, 20, 5, 1, "MemberNames s9 r1 1:a:0 2:bc:0"}}},
        {"20/6 member detail",
         "14 06 00 09 00 01 01 00 00 00 05 01 4E FE 04 00 00 01 00 06 07 08 09 0A 0B 0C 0D",
         0,
         {{4, 20, 6, 1, "MemberDetail s9 r1 [5 N f3=-2 f4=4 f5=256 f6..9=6789 f10=10 f11..13=111213]"}}},
        {"20/7 applicants",
         "14 07 00 09 00 01 02 00 00 00 00 00 00 00 08 03 04",
         0,
         {{4, 20, 7, 1, "ApplyIDs s9 r1 3,4 8"}}},
        {"20/8 applicant names", "14 08 00 09 00 01 01 00 00 00 03 01 5A", 0, {{4, 20, 8, 1, "ApplyNames s9 r1 3:Z"}}},
        {"20/9 applicant detail",
         "14 09 00 09 00 01 01 00 00 00 05 01 4E 01 02 00 00 00 03 04 05 06 07 08 09 0A 0B",
         0,
         {{4, 20, 9, 1, "ApplyDetail s9 r1 [5 N f3=1 f4=2 f5=3 f6..9=4567 f10=8 f11..13=91011]"}}},
        {"20/10 value", "14 0A 00 09 00 01 00 00 01 00", 0, {{4, 20, 10, 1, "Value s9 r1 256"}}},
        {"20/11 permit ok", "14 0B 00 09 00 01 01 00 00 00 05", 0, {{4, 20, 11, 1, "Permit s9 r1 5 f1"}}},
        {"20/11 permit refused", "14 0B 00 09 FF FD 00 00 00 00 05", 0, {{5, 20, 11, -3, "Permit s9 r-3 5 f0"}}},
        {"20/12 layoff", "14 0C 00 09 00 01 00 00 00 04", 0, {{4, 20, 12, 1, "Layoff s9 r1 4"}}},
        {"20/19 leader", "14 13 00 09 00 02 00 00 00 04", 0, {{5, 20, 19, 2, "Leader s9 r2 4"}}},
        {"20/14 change", "14 0E 00 09 00 01 63", 0, {{4, 20, 14, 1, "Change s9 r1"}}},
        {"20/15 mail", "14 0F 00 09 00 01 00 00 00 06", 0, {{4, 20, 15, 1, "MailData s9 r1 6"}}},
        {"20/16 detail, two names",
         "14 10 00 09 00 01 01 02 00 00 00 03 02 01 4C 01 41 01 42 02 68 69",
         0,
         {{4, 20, 16, 1, "Detail s9 r1 258,3 L|A|B|hi"}}},
        {"20/20 notice text", "14 14 00 09 00 01 02 68 69", 0, {{4, 20, 20, 1, "Detail s9 r1 0,0 |||hi"}}},
        {"117/1 member notice", "75 01 00 00 00 07 01 4D 05", 0, {{4, 117, 1, 0, "MemberNames s-1 r0 7:M:5"}}},
        {"117/2 value by address", "75 02 01 02", 0, {{4, 117, 2, 0, "value 258"}}},
        // Malformed.
        {"20/3 undefined", "14 03 00 09 00 01", -1, {}},
        {"20/21 undefined", "14 15 00 09 00 01", -1, {}},
        {"117/3 undefined", "75 03", -1, {}},
        {"20/1 cut short", "14 01 00 09 00 01 02 00 00 00 05", -46, {}},
        {"20/4 three leaders",
         "14 04 00 09 00 01 00 00 00 2A 03 00 00 00 0B 00 00 00 0C 00 00 00 0D 00 00 00 00",
         -1,
         {}},
        {"20/5 51 entries", "14 05 00 09 00 01 33", -1, {}},
        {"20/16 three names", "14 10 00 09 00 01 01 02 00 00 00 03 03", -1, {}},
        {"20/2 201 companies", "14 02 00 09 00 01 C9", -1, {}},
        {"20/2 entry cut short", "14 02 00 09 00 01 02 FF FE 02 03 05 03 41 42 43 01 02 07", -2, {}},
    };
    // The case name goes along with the check so that a failure can be traced to its row.
    for (const auto& c : cases) Check(c.name, c.message, c.result, c.events);
}

// Tests both sides of two limits with otherwise complete messages, so that the count or the length
// alone decides the outcome.
TEST_F(CompanyTest, ReadingAreasAreEnforced)
{
    // 20/1: 200 ids fit, 201 fail the array read.
    for (int n : {200, 201}) {
        Bytes m = Hex("14 01 00 09 00 01");
        // The count is a single byte, which still holds 201; a limit above 255 could not be tested
        // in this way.
        m.push_back(BYTE(n));
        // The ids are 1 rather than 0 because zero ids are dropped while decoding.
        for (int i = 0; i < n; ++i) m.insert(m.end(), {0, 0, 0, 1});
        // The sink keeps events from the previous pass, so without this the size check would count
        // them too.
        sink.events.clear();
        EXPECT_EQ(Receive(m), n == 200 ? 0 : -2) << n;
        EXPECT_EQ(sink.events.size(), n == 200 ? 1u : 0u);
    }
    // A company name of 72 bytes is read, 73 rejects the message.
    for (int len : {72, 73}) {
        Bytes m = Hex("14 02 00 09 00 01 01 00 01 02 03 05");
        m.push_back(BYTE(len));
        m.insert(m.end(), std::size_t(len), 'n');
        // Completes the entry with the 16-bit value 2 and the byte 7, so the 73-byte case cannot
        // fail for want of data after the name.
        m.insert(m.end(), {0, 2, 7});
        sink.events.clear();
        EXPECT_EQ(Receive(m), len == 72 ? 0 : -2) << len;
        EXPECT_EQ(sink.events.size(), len == 72 ? 1u : 0u);
    }
}

// Calls each send function and compares the bytes it produces with a pattern in which {s} stands
// for the request's serial.
TEST_F(CompanyTest, RequestsCarrySerialAndFields)
{
    // Has to come first, because a send without a connection returns -1 and produces no bytes to
    // compare.
    Connect();
    // The second id has four different bytes, so a wrong byte order would show; it must go out as
    // 01 02 03 04.
    const DWORD ids[] = {5, 0x01020304};
    const RequestCase cases[] = {
        {"ids", [&] { return sock.SendCompanyIdRequest(); }, "14 01 {s}"},
        {"data", [&] { return sock.SendCompanyDataRequest(ids, 2); }, "14 02 {s} 02 00 00 00 05 01 02 03 04"},
        {"member ids", [&] { return sock.SendCompanyMemberIdRequest(); }, "14 04 {s}"},
        {"member names", [&] { return sock.SendCompanyMemberNameRequest(ids, 1); }, "14 05 {s} 01 00 00 00 05"},
        {"member detail", [&] { return sock.SendCompanyMemberDetailRequest(ids, 0); }, "14 06 {s} 00"},
        {"apply ids", [&] { return sock.SendCompanyApplyIdRequest(); }, "14 07 {s}"},
        {"apply names", [&] { return sock.SendCompanyApplyNameRequest(ids, 1); }, "14 08 {s} 01 00 00 00 05"},
        {"apply detail", [&] { return sock.SendCompanyApplyDetailRequest(ids, 1); }, "14 09 {s} 01 00 00 00 05"},
        {"apply", [&] { return sock.SendCompanyApply(1, 2, u"hi"); }, "14 0A {s} 00 00 00 01 00 00 00 02 02 68 69"},
        {"permit", [&] { return sock.SendCompanyPermit(1, 2, 1); }, "14 0B {s} 00 00 00 01 00 00 00 02 01"},
        {"layoff", [&] { return sock.SendCompanyLayoff(1, 2); }, "14 0C {s} 00 00 00 01 00 00 00 02"},
        {"leader", [&] { return sock.SendCompanyLeader(1, 3); }, "14 0D {s} 00 00 00 01 00 00 00 03"},
        {"change", [&] { return sock.SendCompanyChange(1, 0, u"\u00e9"); }, "14 0E {s} 00 00 00 01 00 02 C3 A9"},
        {"mail", [&] { return sock.SendCompanyMail(u"a", u""); }, "14 0F {s} 01 61 00"},
        {"detail", [&] { return sock.SendCompanyDetailRequest(0x0102); }, "14 10 {s} 01 02"},
        {"command", [&] { return sock.SendCompanyCommand(1, 0xFFFF); }, "14 11 {s} 00 00 00 01 FF FF"},
        {"order 18", [&] { return sock.SendCompanyMemberOrder18(1, 2); }, "14 12 {s} 00 00 00 01 00 00 00 02"},
        {"order 19", [&] { return sock.SendCompanyMemberOrder19(1, 2); }, "14 13 {s} 00 00 00 01 00 00 00 02"},
        {"notice", [&] { return sock.SendCompanyNotice(9, u"x"); }, "14 14 {s} 00 00 00 09 01 78"},
    };
    CheckRequests(cases);

    // A text that does not fit the 2048-byte buffer is not sent; its serial
    // is used up.
    const std::u16string huge(1100, u'\u00e9');
    // Each of the 1100 letters takes two bytes in UTF-8, so the text needs 2200 bytes and exceeds
    // the buffer although its letter count does not. The serial is noted before the send because
    // the send changes it.
    const int before = sock.GetRequestSerial();
    EXPECT_EQ(sock.SendCompanyNotice(9, huge.c_str()), 0);
    // The refused request must not leave a half-written message in the batch, where it would
    // precede the next request.
    EXPECT_EQ(sock.GetBatchUsed(), 0);
    // Serials run up to 32767 and then restart at 1, never using 0, which is what the send returns
    // for a text that does not fit.
    EXPECT_EQ(sock.GetRequestSerial(), before == 32767 ? 1 : before + 1);
}

// Leaves out Connect on purpose; -1 tells a missing connection from the 0 of a text that does not
// fit.
TEST_F(CompanyTest, RefusedWhenNotConnected) { EXPECT_EQ(sock.SendCompanyIdRequest(), -1); }

TEST_F(CompanyTest, AnswerThroughTheServer)
{
    // The script makes the server answer 20/1 with the request's own serial, result 1 and the two
    // ids 5 and 7.
    Connect("on 20/1 : 14 01 {serial} 00 01 02 00 00 00 05 00 00 00 07\n");
    // Drops whatever connecting may have reported, so that the first event below is the answer.
    sink.events.clear();
    const int serial = sock.SendCompanyIdRequest();
    // Both failure values, 0 and -1, stop the test here instead of letting it wait for an answer
    // that cannot come.
    ASSERT_GT(serial, 0);
    // The request has to leave before polling starts, since the server answers only what it has
    // received.
    ASSERT_TRUE(sock.Flush());
    // An assertion rather than an expectation, because at(0) would throw on an empty list after a
    // timeout.
    ASSERT_TRUE(PollUntil([&] { return !sink.events.empty(); }));
    EXPECT_EQ(sink.events.at(0), Event({4, 20, 1, 1, "IDs s" + std::to_string(serial) + " r1 5,7"}));
}

}  // namespace
