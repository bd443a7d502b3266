// Event and diary messages: the answers of category 21, the event data of
// category 112 and the category-21 requests.
#include "battle_test_util.h"
#include "net/protocol/notify_event.h"

using battletest::Event;
using battletest::Join;

namespace {

// Feeds raw event and diary messages to the decoder and compares the return code and the
// notifications with tables, then checks the requests going the other way. DescribeEvent flattens
// each delivered object into one line of text, so a table row can hold the whole expected result.
// The request tests take the serial returned by a send and look for it in the bytes of the batch.
std::string Vec(const D3DXVECTOR4& v) { return Join(v.x, v.y, v.z, v.w); }

// Finds the object's class by trying casts in turn, and yields "?" for a class it does not know.
// The pointer must have been a CObject pointer when it became void, because the first cast cannot
// check that.
std::string DescribeEvent(int, int, void* p)
{
    auto* object = static_cast<CObject*>(p);
    if (auto* o = dynamic_cast<CEventNPCNotifyObj*>(object)) {
        D3DXVECTOR4 position, direction;
        o->GetPosition(&position);
        o->GetDirection(&direction);
        // The int casts make byte values print as numbers instead of characters.
        return Join("npc", o->GetID(), o->GetValue(), "[" + battletest::Narrow(o->GetName()) + "]", int(o->GetByte1()),
                    int(o->GetByte2()), int(o->GetByte3()), "|", Vec(position), "|", Vec(direction), "|",
                    int(o->GetLastByte()));
    }
    if (auto* o = dynamic_cast<CEventFlagNotifyObj*>(object)) return Join("flag", o->GetValueA(), o->GetValueB());
    if (auto* o = dynamic_cast<CEventCountNotifyObj*>(object)) return Join("count", o->GetValue());
    if (auto* o = dynamic_cast<CEventDataNotifyObj*>(object)) return Join("data", o->GetValue());
    if (auto* o = dynamic_cast<CEventCacheParameterNotifyObj*>(object))
        return Join("cache", o->GetValueA(), o->GetValueB());
    if (auto* o = dynamic_cast<CEventDiaryNotifyObj*>(object)) {
        const CDiaryData& d = o->GetDiary();
        return Join("diary", o->GetSerial(), o->GetResult(), int(d.m_byValue), "|",
                    testsupport::ToHex(d.m_block14, sizeof d.m_block14), "|",
                    testsupport::ToHex(d.m_block2, sizeof d.m_block2));
    }
    return "?";
}

class EventDecoderTest : public battletest::DecoderTest {
protected:
    EventDecoderTest() : DecoderTest(DescribeEvent) {}
};

// In the messages the coordinates 00 00 01 and 00 00 02 become 10 and 20, the height is 0 and w is
// 1. The direction byte 2D, which is 45, becomes -1 0 0 0, and the closing 09 is the last byte.
const char kNpc[] = "npc 7 8 [ABC] 1 2 3 | 10 0 20 1 | -1 0 0 0 | 9";
// An object whose fields were never read. Its position has w 0, which sets it apart from a decoded
// position at the origin.
const char kEmptyNpc[] = "npc 0 0 [] 0 0 0 | 0 0 0 0 | 0 0 0 0 | 0";

TEST_F(EventDecoderTest, AnswersOfCategory21)
{
    // Each row gives a name, the message, the return code and the expected notifications. A
    // message starts with category, subtype, 16-bit serial and 16-bit result; result 1 is notified
    // as 4 and other results as 5. Return -2 means cut short or malformed and -1 an unknown
    // subtype, both without a notification. Diary blocks carry a length byte: up to 14 and 2 bytes
    // are accepted and zero-filled, while 15 or 3 reject the message.
    Run({
        {"21/1 is consumed silently", "15 01 00 05 00 01", 0, {}},
        {"21/1 without its header", "15 01 00 05", -2, {}},
        {"NPC",
         "15 02 00 05 00 01 00 00 00 07 00 00 00 08 03 41 42 43 01 02 03 00 00 01 00 00 02 2D 09",
         0,
         {{4, 21, 2, 1, kNpc}}},
        {"NPC refused: nothing further read", "15 02 00 05 00 00", 0, {{5, 21, 2, 0, kEmptyNpc}}},
        {"NPC cut short",
         "15 02 00 05 00 01 00 00 00 07 00 00 00 08 03 41 42 43 01 02 03 00 00 01 00 00 02 2D",
         -2,
         {}},
        {"NPC id", "15 03 00 05 00 02 00 00 00 07", 0, {{5, 21, 3, 2, "npc 7 0 [] 0 0 0 | 0 0 0 0 | 0 0 0 0 | 0"}}},
        {"flag", "15 05 00 05 00 01 00 00 00 01 FF FF FF FF", 0, {{4, 21, 5, 1, "flag 1 -1"}}},
        {"flag 9", "15 09 00 05 00 01 00 00 00 01 00 00 00 02", 0, {{4, 21, 9, 1, "flag 1 2"}}},
        {"flag B only", "15 0C 00 05 00 01 00 00 00 03", 0, {{4, 21, 12, 1, "flag 0 3"}}},
        {"flag B only 18", "15 12 00 05 00 03 00 00 00 03", 0, {{5, 21, 18, 3, "flag 0 3"}}},
        {"count", "15 04 00 05 00 01 00 00 00 0A", 0, {{4, 21, 4, 1, "count 10"}}},
        {"count 20", "15 14 00 05 00 01 00 00 00 0B", 0, {{4, 21, 20, 1, "count 11"}}},
        {"count cut short", "15 07 00 05 00 01 00 00", -2, {}},
        {"diary",
         "15 11 00 09 00 01 07 0E 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 02 AA BB",
         0,
         {{4, 21, 17, 1, "diary 9 1 7 | 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E | AA BB"}}},
        {"diary with short blocks is zero-padded",
         "15 11 00 09 00 02 07 03 01 02 03 01 AA",
         0,
         {{5, 21, 17, 2, "diary 9 2 7 | 01 02 03 00 00 00 00 00 00 00 00 00 00 00 | AA 00"}}},
        {"diary block of 15 bytes is malformed",
         "15 11 00 09 00 01 07 0F 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 00",
         -2,
         {}},
        {"diary second block of 3 bytes is malformed", "15 11 00 09 00 01 07 00 03 01 02 03", -2, {}},
        {"subtype 0", "15 00 00 05 00 01", -1, {}},
        {"subtype 21", "15 15 00 05 00 01", -1, {}},
    });
}

TEST_F(EventDecoderTest, EventDataOfCategory112)
{
    // Length 0x40 announces 64 name bytes, and all of them and the remaining fields are present,
    // so the name's length is the only reason left for the rejection.
    std::string longName = "70 03 00 00 00 07 00 00 00 08 40";
    for (int i = 0; i < 64; ++i) longName += " 41";
    longName += " 01 02 03 00 00 01 00 00 02 2D 09";
    // Category 112 has no serial or result, so its fields follow the subtype directly and the
    // notification reports 4 with result 0. Subtype 2 still notifies, with no object, whereas 5, 6
    // and 7 are accepted without any notification.
    Run({
        {"value", "70 01 FF FF FF FE", 0, {{4, 112, 1, 0, "data -2"}}},
        {"no object", "70 02", 0, {{4, 112, 2, 0, ""}}},
        {"NPC",
         "70 03 00 00 00 07 00 00 00 08 03 41 42 43 01 02 03 00 00 01 00 00 02 2D 09",
         0,
         {{4, 112, 3, 0, kNpc}}},
        {"NPC with a 64-byte name is malformed", longName.c_str(), -2, {}},
        {"NPC cut inside its name", "70 03 00 00 00 07 00 00 00 08 40 41", -46, {}},
        {"NPC id", "70 04 00 00 00 07", 0, {{4, 112, 4, 0, "npc 7 0 [] 0 0 0 | 0 0 0 0 | 0 0 0 0 | 0"}}},
        {"5 silent", "70 05", 0, {}},
        {"6 silent", "70 06 01 02", 0, {}},
        {"7 silent", "70 07", 0, {}},
        {"cache", "70 08 00 00 00 01 00 00 00 02", 0, {{4, 112, 8, 0, "cache 1 2"}}},
        {"cache cut short", "70 08 00 00 00 01 00 00", -2, {}},
        {"subtype 0", "70 00", -1, {}},
        {"subtype 9", "70 09", -1, {}},
    });
}

TEST(EventObjects, StartValues)
{
    // The start value is -1, not 0, so an object that was never filled differs from one that
    // received 0.
    EXPECT_EQ(CEventDataNotifyObj().GetValue(), -1);
    CEventDiaryNotifyObj diary;
    EXPECT_EQ(diary.GetSerial(), -1);
    EXPECT_EQ(diary.GetDiary().m_byValue, 0);
    // The 17 bytes split into 1, 14 and 2, so index 14 ends the first block and index 15 starts
    // the second.
    const BYTE record[17] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17};
    const CDiaryData d(record);
    EXPECT_EQ(d.m_byValue, 1);
    EXPECT_EQ(d.m_block14[13], 15);
    EXPECT_EQ(d.m_block2[0], 16);
    EXPECT_EQ(d.m_block2[1], 17);
}

using EventRequestTest = battletest::RequestTest;

TEST_F(EventRequestTest, CommandsCarryTheirValues)
{
    struct Case {
        int subtype;
        std::string fields;
    } cases[] = {
        {1, " 00 00 00 11"},
        {2, " 00 00 00 11"},
        {4, " 00 00 00 11"},
        {11, " 00 00 00 11"},
        {20, " 00 00 00 11"},
        {7, ""},
        {14, ""},
        {8, " 00 00 00 11 00 00 00 22"},
        {9, " 00 00 00 11 00 00 00 22"},
    };
    // Both values are passed every time, and the subtype alone decides whether none, one or two of
    // them are written.
    for (const Case& c : cases) {
        const int serial = sock.SendEventCommand(c.subtype, 0x11, 0x22);
        ASSERT_GT(serial, 0) << c.subtype;
        char head[8];
        // Subtypes are listed in decimal but sent in hex, so 20 gives "15 14 ". With its
        // terminator that is 7 characters, within the 8 of head.
        std::snprintf(head, sizeof head, "15 %02X ", c.subtype);
        EXPECT_EQ(TakeBatch(), std::vector<std::string>({head + SerialHex(serial) + c.fields})) << c.subtype;
    }
    // Unsupported subtypes return 0 and must leave the batch empty. 17 is among them because the
    // diary request, 0x11 on the wire, has its own method.
    for (int subtype : {0, 3, 17, 21}) EXPECT_EQ(sock.SendEventCommand(subtype, 1, 2), 0) << subtype;
    EXPECT_TRUE(TakeBatch().empty());

    const int diary = sock.SendDiaryRequest();
    ASSERT_GT(diary, 0);
    EXPECT_EQ(TakeBatch(), std::vector<std::string>({"15 11 " + SerialHex(diary)}));
}

TEST(EventRequest, RefusedWhileNotConnected)
{
    CRySocket sock;
    // Without a connection the result is -1, distinct from the 0 for an unsupported subtype, so
    // callers have to test for a serial above 0.
    EXPECT_EQ(sock.SendEventCommand(1, 5), -1);
    EXPECT_EQ(sock.SendDiaryRequest(), -1);
}

}  // namespace
