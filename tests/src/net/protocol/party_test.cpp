// Party requests and answers (category 12), party and recruitment notices
// (category 105) and the recruitment record's flag helpers.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include "chara_loopback.h"
#include "net/protocol/notify_chara.h"
#include "net/protocol/notify_party.h"
#include "protocol_test_util.h"

using prototest::Event;
using prototest::Narrow;
using testsupport::Bytes;
using testsupport::Hex;

namespace {

// Decodes hand-written party messages and compares a one-line text of each notified object with
// the expected one, then checks the bytes that party requests put in the send batch.
// DescribingSink calls DescribeParty while the notification is running, so the text is taken from
// the live object and stored in the event. The decoder test feeds bytes straight to the socket,
// while the request test needs a loopback connection first, because an unconnected socket refuses
// to send. The tests of the recruitment flag helpers work on plain bytes and need no socket.
std::string DescribeParty(int category, int subtype, void* object)
{
    if (!object) return "";
    char text[256];
    // Subtypes 1 to 15 of category 12 pass a plain struct, not a CObject. The pointer arrives as
    // void*, so it has to be cast to the exact type here, before the CObject cast below could
    // treat it as a polymorphic object. Subtype 16 falls through on purpose, as its answer is a
    // CPartyNotifyObj with a recruitment record.
    if (category == 12 && subtype >= 1 && subtype <= 15) {
        auto* pair = static_cast<SPartyReplyPair*>(object);
        return "Pair " + std::to_string(pair->nSerial) + " " + std::to_string(pair->nResult);
    }
    // The same holds for this notice: its object is a bare DWORD.
    if (category == 105 && subtype == 10) return "Value " + std::to_string(*static_cast<DWORD*>(object));
    auto* o = static_cast<CObject*>(object);
    if (auto* p = dynamic_cast<CPartyNotifyObj*>(o)) {
        // A party object that holds a recruitment record is described by that record alone; the
        // member list is printed only when the pointer is null.
        if (const SPartyRecruitData* r = p->m_pRecruit) {
            // The option flags print in decimal but the two condition bytes in hex, so option
            // flags 5 with condition bytes 21 00 read as "5 21.0".
            std::snprintf(text, sizeof text, "Recruit %d %s|%s %u %x.%x %u %u", p->m_nSerial, r->szName, r->szComment,
                          r->byOptionFlags, r->byConditionBits[0], r->byConditionBits[1], r->wValue1, r->wValue2);
            return text;
        }
        std::string v = "Party " + std::to_string(p->m_dwPartyValue);
        for (INT_PTR i = 0; i < p->GetMemberCount(); ++i) {
            const CRyPartyMember& m = p->m_arrMembers[i];
            // The string Narrow returns is a temporary that lives to the end of this full
            // expression, so its c_str() stays valid during the call.
            std::snprintf(text, sizeof text, " [%u %s %u %u.%u.%u.%u %u]", m.m_dwID, Narrow(m.m_strName).c_str(),
                          m.m_byFlag, m.m_wValue[0], m.m_wValue[1], m.m_wValue[2], m.m_wValue[3], m.m_dwValue);
            v += text;
        }
        return v;
    }
    if (auto* r = dynamic_cast<CPartyRecruitNotifyObj*>(o)) {
        std::snprintf(text, sizeof text, "Recruiting %u %u %u", r->m_dwValue1, r->m_dwValue2, r->m_dwFlag);
        return text;
    }
    // GetID2 returns a pointer, so the second id is read through it. Both ids are printed to show
    // that a question fills them from the same four bytes: 00 00 00 07 gives "7 7".
    if (auto* r = dynamic_cast<CReplyNotifyObj*>(o))
        return "Reply " + std::to_string(r->GetKind()) + " " + std::to_string(r->GetID()) + " " +
               std::to_string(*r->GetID2()) + " " + Narrow(r->GetName());
    if (auto* s = dynamic_cast<CCharaStatusNotifyObj*>(o)) {
        // Only counters 4 and 5 are printed, since those are the ones the tested messages fill.
        // The change mask prints in hex and stays 0 for a full status, which carries no mask.
        std::snprintf(text, sizeof text, "Status %d %s code %u g %d.%d c %u.%u v4 %u st4 %u mask %x", s->m_nCharaID,
                      Narrow(s->m_strName).c_str(), s->m_byCodeLow, s->m_nGauge[0], s->m_nGauge[1], s->m_wCounter[4],
                      s->m_wCounter[5], s->m_dwValue4, s->m_byState4, s->m_dwChangeMask);
        return text;
    }
    if (auto* b = dynamic_cast<CCharaBaseInfoNotifyObj*>(o)) return "BaseInfo " + std::to_string(b->m_nCharaID);
    return "?";
}

// The two lookups are inverses: index 5 gives condition 6, and condition 6 is found at index 5.
// Input outside the table gives -1 in both directions, and 0 is not a condition.
TEST(PartyRecruitRecord, ConditionsAndOptionFlags)
{
    EXPECT_EQ(GetRecruitCondition(0), 1);
    EXPECT_EQ(GetRecruitCondition(5), 6);
    EXPECT_EQ(GetRecruitCondition(6), -1);
    EXPECT_EQ(GetRecruitCondition(-1), -1);
    EXPECT_EQ(FindRecruitCondition(6), 5);
    EXPECT_EQ(FindRecruitCondition(7), -1);
    EXPECT_EQ(FindRecruitCondition(0), -1);

    BYTE bits[2] = {0, 0};
    // Bit numbers run on across the two bytes: 5 is 0x20 in the first, and 9 is bit 1 of the
    // second, 0x02.
    SetRecruitConditionBit(bits, 5, TRUE);
    SetRecruitConditionBit(bits, 9, TRUE);
    EXPECT_EQ(bits[0], 0x20);
    EXPECT_EQ(bits[1], 0x02);
    EXPECT_TRUE(TestRecruitConditionBit(bits, 9));
    EXPECT_FALSE(TestRecruitConditionBit(bits, 4));
    SetRecruitConditionBit(bits, 5, FALSE);
    EXPECT_EQ(bits[0], 0x00);

    // Bit 0 is the open flag, bits 1 to 3 hold the choices and bit 4 is "any". Setting a choice
    // clears the other choices and "any" but keeps open: 0x1F with choice 1 becomes 0x01 + 0x04 =
    // 0x05. Setting "any" clears the choices, so 0x0E becomes 0x10, whereas clearing it touches
    // bit 4 alone. A choice of 3 is out of range and leaves the byte as it was.
    struct Case {
        const char* name;
        BYTE flags;
        std::function<void(BYTE&)> change;
        BYTE after;
    } cases[] = {
        {"choice 1 on", 0x1F, [](BYTE& f) { SetRecruitChoice(f, 1, TRUE); }, 0x05},
        {"choice 2 off", 0x09, [](BYTE& f) { SetRecruitChoice(f, 2, FALSE); }, 0x01},
        {"choice out of range", 0x09, [](BYTE& f) { SetRecruitChoice(f, 3, TRUE); }, 0x09},
        {"any on", 0x0E, [](BYTE& f) { SetRecruitAny(f, TRUE); }, 0x10},
        {"any off", 0x13, [](BYTE& f) { SetRecruitAny(f, FALSE); }, 0x03},
        {"open on", 0x10, [](BYTE& f) { SetRecruitOpen(f, TRUE); }, 0x11},
        {"open off", 0x11, [](BYTE& f) { SetRecruitOpen(f, FALSE); }, 0x10},
    };
    for (const Case& c : cases) {
        BYTE f = c.flags;
        c.change(f);
        EXPECT_EQ(f, c.after) << c.name;
    }
    // With neither a choice nor "any" set the answer is 4, and "any" answers 3. When two choice
    // bits are set, as in 0x0C, the lower one wins.
    EXPECT_EQ(GetRecruitChoice(0x01), 4);
    EXPECT_EQ(GetRecruitChoice(0x0C), 1);
    EXPECT_EQ(GetRecruitChoice(0x10), 3);
    EXPECT_TRUE(IsRecruitChoice(0x08, 2));
    EXPECT_FALSE(IsRecruitChoice(0x08, 1));
    EXPECT_TRUE(IsRecruitAny(0x10));
    EXPECT_TRUE(IsRecruitOpen(0x01));
}

class PartyTest : public prototest::DecoderFixture<prototest::DescribingSink> {
protected:
    PartyTest() : DecoderFixture(DescribeParty) {}
};

TEST_F(PartyTest, AnswersAndNotices)
{
    // The length byte 3D announces 61 bytes and resize appends exactly that many, so the name
    // itself is complete in the message.
    Bytes longName = Hex("0C 10 12 34 00 01 3D");
    longName.resize(longName.size() + 61, 'n');
    // One member takes an id of four bytes, a length-prefixed name, a flag byte, four 16-bit
    // values and a 32-bit value, all big-endian.
    const std::string members =
        "69 01 02 00 00 00 01 01 41 05 00 01 00 02 00 03 00 04 00 00 00 09 00 00 00 02 01 42 06 00 00 00 00 00 00 "
        "00 00 00 00 00 00";
    // Serial 12 34 prints as 4660. Result 1 raises event 4 and other results raise event 5, while
    // notices of category 105 raise event 4 with value 0. Cutting six characters from the member
    // text removes two bytes, which ends the message inside the last 32-bit value. The block of a
    // status change is little-endian, unlike the fields around it: 01 02 03 04 gives 0x04030201,
    // or 67305985. The recruiting flag is reduced to 0 or 1, so a byte of 05 reads as 1.
    const prototest::MessageCase cases[] = {
        {"plain answer", Hex("0C 03 12 34 00 01"), 0, {{4, 12, 3, 1, "Pair 4660 1"}}},
        {"plain answer failed", Hex("0C 0F 12 34 00 04"), 0, {{5, 12, 15, 4, "Pair 4660 4"}}},
        {"recruitment",
         Hex("0C 10 12 34 00 01 02 4E 4D 01 43 05 21 00 00 07 00 08"),
         0,
         {{4, 12, 16, 1, "Recruit 4660 NM|C 5 21.0 7 8"}}},
        {"recruitment refused is all zero", Hex("0C 10 12 34 00 03"), 0, {{5, 12, 16, 3, "Recruit 4660 | 0 0.0 0 0"}}},
        {"recruitment name of 61 bytes", longName, -2, {}},
        {"answer 0", Hex("0C 00 12 34 00 01"), -1, {}},
        {"answer 17", Hex("0C 11 12 34 00 01"), -1, {}},
        {"answer without result", Hex("0C 03 12 34"), -2, {}},
        {"members", Hex(members), 0, {{4, 105, 1, 0, "Party 0 [1 A 5 1.2.3.4 9] [2 B 6 0.0.0.0 0]"}}},
        {"seven members", Hex("69 01 07"), -1, {}},
        {"members cut inside the second", Hex(members.substr(0, members.size() - 6)), -2, {}},
        {"party value", Hex("69 02 00 00 00 05"), 0, {{4, 105, 2, 0, "Party 5"}}},
        {"question", Hex("69 03 00 00 00 07 01 41"), 0, {{4, 105, 3, 0, "Reply 3 7 7 A"}}},
        {"other question", Hex("69 06 00 00 00 07 01 41"), 0, {{4, 105, 6, 0, "Reply 2 7 7 A"}}},
        {"member id", Hex("69 04 00 00 00 07"), 0, {{4, 105, 4, 0, "BaseInfo 7"}}},
        {"member id 20", Hex("69 14 00 00 00 07"), 0, {{4, 105, 20, 0, "BaseInfo 7"}}},
        {"member status",
         Hex("69 09 00 00 00 07 01 41 05 00 01 00 02 00 03 00 04 00 00 00 09 06"),
         0,
         {{4, 105, 9, 0, "Status 7 A code 5 g 1.2 c 3.4 v4 9 st4 6 mask 0"}}},
        {"a plain value", Hex("69 0A 00 00 00 09"), 0, {{4, 105, 10, 0, "Value 9"}}},
        {"member ids",
         Hex("69 0D 02 00 00 00 01 00 00 00 02"),
         0,
         {{4, 105, 13, 0, "Party 0 [1  0 0.0.0.0 0] [2  0 0.0.0.0 0]"}}},
        {"six member ids",
         Hex("69 0D 06 00 00 00 01 00 00 00 02 00 00 00 03 00 00 00 04 00 00 00 05 00 00 00 06"),
         -2,
         {}},
        {"recruiting", Hex("69 0E 00 00 00 01 00 00 00 02 05"), 0, {{4, 105, 14, 0, "Recruiting 1 2 1"}}},
        {"not recruiting", Hex("69 0E 00 00 00 01 00 00 00 02 00"), 0, {{4, 105, 14, 0, "Recruiting 1 2 0"}}},
        {"member code",
         Hex("69 0F 00 00 00 07 05"),
         0,
         {{4, 105, 15, 0, "Status 7  code 5 g 0.0 c 0.0 v4 0 st4 0 mask 0"}}},
        {"status change of one 32-bit value",
         Hex("69 15 00 00 00 07 10 04 01 02 03 04"),
         0,
         {{4, 105, 21, 0, "Status 7  code 0 g 0.0 c 0.0 v4 67305985 st4 0 mask 10"}}},
        {"status change of every field",
         Hex("69 15 00 00 00 07 FF 0C 01 00 02 00 03 00 04 00 05 00 00 00"),
         0,
         {{4, 105, 21, 0, "Status 7  code 0 g 1.2 c 3.4 v4 5 st4 0 mask ff"}}},
        {"status block shorter than its mask", Hex("69 15 00 00 00 07 1F 03 01 00 02"), -1, {}},
        {"notice 16", Hex("69 10 00 00 00 07"), -1, {}},
        {"notice 22", Hex("69 16"), -1, {}},
        {"notice 0", Hex("69 00"), -1, {}},
    };
    for (const auto& c : cases) Check(c.name, c.message, c.result, c.events);
}

class PartyRequestTest : public charatest::LoopbackTest {
protected:
    prototest::DescribingSink sink{DescribeParty};
    void SetUp() override
    {
        // This override replaces the inherited SetUp, so the base version has to be called here or
        // its preparation would not run.
        LoopbackTest::SetUp();
        sock.SetNotifySink(&sink);
    }
};

TEST_F(PartyRequestTest, RequestsCarryTheSerialAndTheirFields)
{
    SPartyRecruitRecord record;
    record.strName = CString(u"N");
    record.strComment = CString(u"C");
    record.byOptionFlags = 5;
    record.byConditionBits[0] = 0x21;
    record.wValue1 = 7;
    record.wValue2 = 8;
    // Not connected: refused, -1.
    EXPECT_EQ(sock.SendParty11(), -1);

    // The script makes the server answer request 12/3 with the serial it received and result 1.
    // Events from connecting are cleared afterwards, so that the later wait ends on this answer
    // and not on an old event.
    Connect("on 12/3 : 0C 03 {serial} 00 01\n", [&] { return !sink.events.empty(); });
    sink.events.clear();
    struct Request {
        std::function<int()> send;
        const char* message;
    } requests[] = {
        {[&] { return sock.SendPartyRecruit(record); }, "0C 01 12 34 01 4E 01 43 05 21 00 00 07 00 08"},
        {[&] { return sock.SendPartyRecruitCancel(); }, "0C 02 12 34"},
        {[&] { return sock.SendParty3(7); }, "0C 03 12 34 00 00 00 07"},
        {[&] { return sock.SendParty4(7); }, "0C 04 12 34 00 00 00 07"},
        {[&] { return sock.SendParty5(7); }, "0C 05 12 34 00 00 00 07"},
        {[&] { return sock.SendParty6(7); }, "0C 06 12 34 00 00 00 07"},
        {[&] { return sock.SendParty7(7); }, "0C 07 12 34 00 00 00 07"},
        {[&] { return sock.SendParty8(7); }, "0C 08 12 34 00 00 00 07"},
        {[&] { return sock.SendParty9(7); }, "0C 09 12 34 00 00 00 07"},
        {[&] { return sock.SendParty10(7); }, "0C 0A 12 34 00 00 00 07"},
        {[&] { return sock.SendParty11(); }, "0C 0B 12 34"},
        {[&] { return sock.SendParty12(7); }, "0C 0C 12 34 00 00 00 07"},
        {[&] { return sock.SendParty13(); }, "0C 0D 12 34"},
        {[&] { return sock.SendParty14(7); }, "0C 0E 12 34 00 00 00 07"},
        {[&] { return sock.SendParty15(7, 9); }, "0C 0F 12 34 00 00 00 07 09"},
        {[&] { return sock.SendPartyRecruitRequest(); }, "0C 10 12 34"},
    };
    std::vector<std::string> sent;
    for (const Request& r : requests) {
        SCOPED_TRACE(r.message);
        // A request takes the next serial, so storing 0x1233 gives each one 0x1234 and the
        // expected bytes can be written as constants.
        sock.SetRequestSerial(0x1233);
        EXPECT_EQ(r.send(), 0x1234);
        EXPECT_EQ(LastQueued(), r.message);
        sent.push_back(r.message);
    }
    EXPECT_EQ(Delivered(sent.size()), sent);
    ASSERT_TRUE(PollUntil([&] { return !sink.events.empty(); }));
    // Only request 3 is scripted, so sixteen requests lead to a single answer.
    EXPECT_EQ(sink.events, std::vector<Event>({{4, 12, 3, 1, "Pair 4660 1"}}));

    // A recruitment record whose texts do not fit 401 bytes is not sent and
    // uses its serial.
    record.strComment = CString(std::u16string(200, u'c').c_str());
    // Two texts of 200 characters with a length byte each need 402 bytes, one more than the limit.
    record.strName = CString(std::u16string(200, u'n').c_str());
    const SHORT before = sock.GetRequestSerial();
    EXPECT_EQ(sock.SendPartyRecruit(record), 0);
    EXPECT_EQ(sock.GetRequestSerial(), SHORT(before + 1));
    // Nothing of the refused message may stay behind in the batch.
    EXPECT_EQ(sock.GetBatchUsed(), 0);
}

}  // namespace
