// Field answers (category 14), field object notices (103) and base
// information (113), and the field object request.
#include <gtest/gtest.h>

#include <cstdio>

#include "chara_loopback.h"
#include "net/protocol/notify_chara.h"
#include "net/protocol/notify_field.h"
#include "protocol_test_util.h"

using prototest::Event;
using prototest::Narrow;
using testsupport::Bytes;
using testsupport::Hex;

namespace {

// Feeds raw byte messages to the socket's decoder and checks the returned code and the
// notifications that come out. DescribeField flattens a decoded object into one line of text, so a
// test compares all the printed members at once; the sinks of both fixtures call it. The table
// test covers decoding alone, the next one start values and copying, and the last sends a request
// over a loopback connection and waits for the scripted answer.
std::string V(const D3DXVECTOR4& v)
{
    char text[96];
    std::snprintf(text, sizeof text, "(%g,%g,%g,%g)", v.x, v.y, v.z, v.w);
    return text;
}

std::string DescribeField(void* object)
{
    // The sink passes an untyped pointer. The dynamic_casts below need a CObject behind it, so
    // plain records cannot be described here.
    auto* o = static_cast<CObject*>(object);
    if (!o) return "";
    // snprintf stops at 255 characters, so a long id list would be cut in the text without an
    // error.
    char text[256];
    if (auto* f = dynamic_cast<CFieldNotifyObj*>(o)) {
        std::string ids;
        for (INT_PTR i = 0; i < f->m_arrIDs.GetSize(); ++i) ids += (i ? "," : "") + std::to_string(f->m_arrIDs[i]);
        std::snprintf(text, sizeof text,
                      "Field %u area %u.%u.%u flags %u.%u code %u value %u ids %s serial %d result %d", f->m_dwFieldID,
                      f->m_byArea1, f->m_byArea2, f->m_byArea3, f->m_dwFlag1, f->m_dwFlag2, f->m_byAreaCode,
                      f->m_dwAreaValue, ids.c_str(), f->m_nSerial, f->m_nResult);
        return text;
    }
    if (auto* f = dynamic_cast<CFieldObjectNotifyObj*>(o)) {
        D3DXVECTOR4 p;
        D3DXVECTOR4 d;
        f->GetPosition(&p);
        f->GetDirection(&d);
        // The strings made by V are temporaries that live until the end of this statement, long
        // enough for snprintf to read their c_str pointers.
        std::snprintf(text, sizeof text, "Object %u kind %d pos %s dir %s x2 %g z2 %g value %u", f->GetObjectID(),
                      f->GetKind(), V(p).c_str(), V(d).c_str(), f->GetX2(), f->GetZ2(), f->GetValue());
        return text;
    }
    if (auto* r = dynamic_cast<CReplyNotifyObj*>(o))
        return "Reply " + std::to_string(r->GetKind()) + " " + std::to_string(r->GetID()) + " " +
               std::to_string(*r->GetID2()) + " " + Narrow(r->GetName());
    if (auto* b = dynamic_cast<CCharaBaseInfoNotifyObj*>(o))
        return "BaseInfo " + std::to_string(b->m_nCharaID) + " " + Narrow(b->m_strName);
    // An unexpected type gives a text that matches no expected event, so the comparison fails
    // visibly.
    return "?";
}

class FieldTest : public prototest::DecoderFixture<prototest::DescribingSink> {
protected:
    FieldTest() : DecoderFixture([](int, int, void* o) { return DescribeField(o); }) {}
};

TEST_F(FieldTest, FieldObjectAndBaseInformationMessages)
{
    // The count is written as FD followed by four bytes, 00 00 10 01, which is 4097. All 4097 * 4
    // id bytes are then supplied, so the expected -2 comes from the count and not from a short
    // message.
    Bytes manyIds = Hex("0E 01 12 34 00 01 00 00 00 05 03 07 00 00 00 09 FD 00 00 10 01");
    manyIds.resize(manyIds.size() + 4097 * 4, 0);
    // The length byte 40 is 64 and all 64 characters follow, so this name too is refused for its
    // length alone.
    Bytes longName = Hex("71 02 00 00 00 07 40");
    longName.resize(longName.size() + 64, 'n');
    // A category 103 notice carries only the object id; everything else in this text is a start
    // value, including the w of 1 in the position.
    const char* emptyObject = "Object 7 kind 0 pos (0,0,0,1) dir (0,0,0,0) x2 0 z2 0 value 0";
    // Each event lists a code, category, subtype, result and text. In category 14 the code is 4
    // for result 1 and 5 otherwise; notices show 4 with result 0. Object coordinates are signed
    // three-byte numbers times 10 (FF FF FF gives -10, 00 00 02 gives 20), while the height has
    // four bytes. The direction byte is signed: 00 gives (0,0,1) and D3, which is -45, gives
    // (1,0,0). A refused field ends after its result, but a refused object is still read whole.
    const prototest::MessageCase cases[] = {
        {"field at sea with its flags and ids",
         Hex("0E 01 12 34 00 01 00 00 00 05 00 03 07 00 00 00 09 02 00 00 00 0A 00 00 00 0B"),
         0,
         {{4, 14, 1, 1, "Field 5 area 0.3.0 flags 1.1 code 7 value 9 ids 10,11 serial 4660 result 1"}}},
        {"field with area bytes",
         Hex("0E 01 12 34 00 01 00 00 00 05 01 0A 0B 0C 07 00 00 00 09 00"),
         0,
         {{4, 14, 1, 1, "Field 5 area 10.11.12 flags 0.0 code 7 value 9 ids  serial 4660 result 1"}}},
        {"area kind 6 reads area bytes",
         Hex("0E 01 12 34 00 01 00 00 00 05 06 0A 0B 0C 07 00 00 00 09 00"),
         0,
         {{4, 14, 1, 1, "Field 5 area 10.11.12 flags 0.0 code 7 value 9 ids  serial 4660 result 1"}}},
        {"area kind 3 reads neither",
         Hex("0E 01 12 34 00 01 00 00 00 05 03 07 00 00 00 09 00"),
         0,
         {{4, 14, 1, 1, "Field 5 area 0.3.0 flags 0.0 code 7 value 9 ids  serial 4660 result 1"}}},
        {"refused field reads nothing more",
         Hex("0E 01 12 34 00 02"),
         0,
         {{5, 14, 1, 2, "Field 0 area 0.3.0 flags 0.0 code 0 value 0 ids  serial 4660 result 2"}}},
        {"4097 ids", manyIds, -2, {}},
        {"field cut inside its ids", Hex("0E 01 12 34 00 01 00 00 00 05 03 07 00 00 00 09 02 00 00 00 0A"), -46, {}},
        {"object with both positions none",
         Hex("0E 02 12 34 00 01 00 00 00 07 FF FF FF FF FF FF FF FF FF FF FF FF 00 00 00 01 D3 FE 00 00 00 09"),
         0,
         {{4, 14, 2, 1, "Object 7 kind -2 pos (-10,10,-10,1) dir (1,0,0,0) x2 -10 z2 -10 value 9"}}},
        {"refused object still read whole",
         Hex("0E 02 12 34 00 00 00 00 00 07 00 00 01 00 00 02 00 00 03 00 00 04 00 00 00 05 00 01 00 00 00 00"),
         0,
         {{5, 14, 2, 0, "Object 7 kind 1 pos (10,50,20,1) dir (0,0,1,0) x2 30 z2 40 value 0"}}},
        {"object cut short", Hex("0E 02 12 34 00 01 00 00 00 07 FF FF FF"), -2, {}},
        {"field subtype 3", Hex("0E 03 12 34 00 01"), -1, {}},
        {"object notice", Hex("67 01 00 00 00 07"), 0, {{4, 103, 1, 0, emptyObject}}},
        {"object notice subtype 2", Hex("67 02 00 00 00 07"), -1, {}},
        {"object notice cut", Hex("67 01 00 00"), -2, {}},
        {"named reply", Hex("71 01 00 00 00 07 02 4E 4D"), 0, {{4, 113, 1, 0, "Reply 5 7 7 NM"}}},
        {"base info with name", Hex("71 02 00 00 00 07 01 41"), 0, {{4, 113, 2, 0, "BaseInfo 7 A"}}},
        {"base info", Hex("71 03 00 00 00 07"), 0, {{4, 113, 3, 0, "BaseInfo 7 "}}},
        {"base info 5", Hex("71 05 00 00 00 08"), 0, {{4, 113, 5, 0, "BaseInfo 8 "}}},
        {"base info 6", Hex("71 06 00 00 00 08"), -1, {}},
        {"base info 0", Hex("71 00"), -1, {}},
        {"name of 64 bytes", longName, -2, {}},
    };
    for (const auto& c : cases) Check(c.name, c.message, c.result, c.events);
}

TEST(FieldObjects, StartValuesAndCopies)
{
    CFieldNotifyObj f;
    // This start value is why fields without area bytes print as area 0.3.0 in the table above.
    EXPECT_EQ(f.m_byArea2, 3);
    EXPECT_EQ(f.m_nSerial, -1);
    CFieldObjectNotifyObj a;
    a.m_dwObjectID = 4;
    a.m_nKind = -3;
    a.m_vPosition = D3DXVECTOR4(1, 2, 3, 1);
    a.m_fZ2 = 5;
    CFieldObjectNotifyObj b(a);
    EXPECT_EQ(DescribeField(&b), DescribeField(&a));
    // The literal text also pins the members that were never set, which comparing the two objects
    // with each other would not.
    EXPECT_EQ(DescribeField(&b), "Object 4 kind -3 pos (1,2,3,1) dir (0,0,0,0) x2 0 z2 5 value 0");
}

class FieldRequestTest : public charatest::LoopbackTest {
protected:
    prototest::DescribingSink sink{[](int, int, void* o) { return DescribeField(o); }};
    void SetUp() override
    {
        // The base set-up has to run before the sink is attached to its socket.
        LoopbackTest::SetUp();
        sock.SetNotifySink(&sink);
    }
};

TEST_F(FieldRequestTest, ObjectRequestAndItsAnswer)
{
    // Not connected: refused.
    EXPECT_EQ(sock.SendFieldObjectRequest(7), 0);
    Connect(
        "on 14/2 : 0E 02 {serial} 00 01 00 00 00 07 00 00 01 00 00 02 00 00 03 00 00 04 00 00 00 05 2D 01 00 00 "
        "00 06\n",
        [&] { return !sink.events.empty(); });
    // Events from connecting must go, or the wait below would end at once and the final comparison
    // would see them too.
    sink.events.clear();
    // The request advances the serial before using it, so 0x1233 goes out as 12 34.
    sock.SetRequestSerial(0x1233);
    EXPECT_EQ(sock.SendFieldObjectRequest(7), 1);
    EXPECT_EQ(LastQueued(), "0E 02 12 34 00 00 00 07");
    EXPECT_EQ(Delivered(1), std::vector<std::string>({"0E 02 12 34 00 00 00 07"}));
    ASSERT_TRUE(PollUntil([&] { return !sink.events.empty(); }));
    // Height 5 becomes 50, and direction byte 2D, which is 45, gives (-1,0,0), the opposite of D3
    // in the table.
    EXPECT_EQ(sink.events, std::vector<Event>(
                               {{4, 14, 2, 1, "Object 7 kind 1 pos (10,50,20,1) dir (-1,0,0,0) x2 30 z2 40 value 6"}}));
}

}  // namespace
