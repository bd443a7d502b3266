// Sea battle messages: the answers of category 13, every notice of
// category 106 and the category-13 requests.
#include "battle_test_util.h"
#include "net/protocol/notify_seabattle.h"

using battletest::Event;
using battletest::Join;

namespace {

// Turns the notified objects of sea battle messages into lines of plain values and compares them
// with the values expected from hex messages. DescribeSeaBattle picks the class of an object, and
// the small helpers before it print parts that several classes share, such as a position as x, z
// and w. The decoder tests hand it to their fixture, whose Run feeds each message and compares
// result and events. The request tests use a connected socket and read the send batch back, and
// the last test lets the server push notices over that connection.
std::string Pos(const D3DXVECTOR4& v) { return Join(v.x, v.z, v.w); }

std::string Slot(const SBFEquipSlot& s) { return Join(s.m_nValue, s.m_nItemID, int(s.m_byValue)); }

std::string Group(const CBFCharaDetailNotifyObj::SGroup& g)
{
    return Join(g.m_nValue1, g.m_nValue2, g.m_wValue1, g.m_wValue2, int(g.m_byValue1), int(g.m_byValue2),
                int(g.m_byValue3), int(g.m_byFlags));
}

// The order is that of the text, not of the message: a mine arrives with its flag byte first and
// its id further back.
std::string Mine(const CBFMineNotifyObj& m)
{
    return Join(m.m_nID, m.m_nValue, m.m_nByteValue, m.m_bHighFlag, m.m_bLowFlag, m.m_nByteValue2, Pos(m.m_vPosition));
}

std::string DescribeSeaBattle(int category, int subtype, void* p)
{
    // Answers of category 13 pass a plain struct and notice 11 a bare LONG. Both have to be
    // handled before the cast to CObject, which is right only for the class-based notices.
    if (category == 13) {
        auto* r = static_cast<SSeaBattleReply*>(p);
        return Join(r->m_nSerial, r->m_nResult);
    }
    if (subtype == 11) return "value " + std::to_string(*static_cast<LONG*>(p));
    auto* object = static_cast<CObject*>(p);
    if (auto* o = dynamic_cast<CBFInfoNotifyObj*>(object)) {
        std::string s = Join(o->GetID(), o->GetByteValue(), o->GetScaledValue1(), o->GetScaledValue2(), o->GetCount(),
                             Pos(o->m_vPosition), o->GetValue(0), o->GetValue(1));
        for (int i = 0; i < o->GetCount(); ++i) s += " [" + Join(o->GetEntry(i).m_nID, o->GetEntry(i).m_nGroup) + "]";
        // Groups are looked up by entry id. The ids 11 and 12 exist in the test message, while 0
        // does not and shows the -1 for an unknown id.
        return s + " " + Join(o->GetGroup(11), o->GetGroup(12), o->GetGroup(0));
    }
    if (auto* o = dynamic_cast<CBFCharaDetailNotifyObj*>(object)) {
        // Slots 0, 1 and 6 stand for the whole set: the first, the one with index 0 and the last
        // of seven.
        return Join(o->GetValueA(), o->GetValueB(), o->GetValueC(), o->GetValueD(), o->GetValueE(), o->GetValueF()) +
               " | " + Slot(o->GetSlot(0)) + " | " + Slot(o->GetSlot(1)) + " | " + Slot(o->GetSlot(6)) + " | " +
               Group(o->GetGroup(0)) + " | " + Group(o->GetGroup(1));
    }
    if (auto* o = dynamic_cast<CBFDerectionNotifyObj*>(object)) {
        std::string s = Join(o->m_nByteValue, Pos(o->m_vPosition), battletest::Narrow(o->GetName()));
        for (POSITION pos = o->m_list.GetHeadPosition(); pos;) {
            // GetNext returns the current element and moves pos on, so the loop ends when pos
            // becomes null.
            const auto& t = o->m_list.GetNext(pos);
            s += " [" + Join(t.m_nA, t.m_nB) + "]";
        }
        return s;
    }
    if (auto* o = dynamic_cast<CBFCharaNotifyObj*>(object)) return Join(o->m_nValue[0], o->m_nValue[1], o->m_nValue[2]);
    if (auto* o = dynamic_cast<CBFAttackDataNotifyObj*>(object)) {
        // The two packed fields are printed piece by piece. F = A5 splits into 10 and 5. G = 5ABC
        // has bit 14 set, nibbles 12, 11 and 10 from the lowest up, bit 12 set and bit 13 clear.
        return Join(o->GetA(), o->GetB(), int(o->GetC()), int(o->GetD()), int(o->GetE()), o->GetFHigh(), o->GetFLow(),
                    o->GetGBit14(), int(o->GetGBits0to3()), o->GetGBits4to7(), o->GetGBits8to11(), o->GetGBit12(),
                    o->GetGBit13(), "rest", o->GetRemaining());
    }
    if (auto* o = dynamic_cast<CBFDamageDataNotifyObj*>(object))
        return Join(o->m_nID, o->m_wValue1, o->m_wValue2, int(o->m_byValue));
    if (auto* o = dynamic_cast<CBFCrashNotifyObj*>(object))
        return Join(o->m_ship[0].m_nID, o->m_ship[0].m_wValue, o->m_ship[1].m_nID, o->m_ship[1].m_wValue);
    if (auto* o = dynamic_cast<CBFChangeParamNotify*>(object)) {
        std::string s;
        for (POSITION pos = o->m_list.GetHeadPosition(); pos;) {
            const CBFChangeParam& c = o->m_list.GetNext(pos);
            s += "[" + Join(c.m_nID, c.m_nValue[0], c.m_nValue[1], c.m_nValue[2], c.m_nValue[3], c.m_nValue[4]) + "]";
        }
        return s;
    }
    if (auto* o = dynamic_cast<CBFShootResultNotifyObj*>(object))
        return Join(o->m_nID1, o->m_nID2, o->m_wValue1, o->m_wValue2);
    if (auto* o = dynamic_cast<CBFCombatStartNotifyObj*>(object)) return Join(o->m_nValue, o->m_nID1, o->m_nID2);
    if (auto* o = dynamic_cast<CBFCombatNotifyObj*>(object)) {
        return Join(o->m_nID, o->m_wValue1, int(o->m_byValue1), int(o->m_byValue2), o->m_nValue, o->m_wValue2,
                    int(o->m_byValue3), int(o->m_byValue4));
    }
    if (auto* o = dynamic_cast<CBFMagicNotifyObj*>(object)) {
        std::string s = Join(o->m_nID, o->m_wValue, int(o->m_byValue), "targets", o->m_arrTarget.GetSize());
        for (INT_PTR i = 0; i < o->m_arrTarget.GetSize(); ++i)
            s += " [" + Join(o->m_arrTarget[i].m_nID, o->m_arrTarget[i].m_wValue1, o->m_arrTarget[i].m_wValue2) + "]";
        return s;
    }
    if (auto* o = dynamic_cast<CBFMineNotifyObj*>(object)) return Mine(*o);
    if (auto* o = dynamic_cast<CBFMineExplodeNotifyObj*>(object))
        return Join(o->m_nID, o->m_nValue, Pos(o->m_vPosition));
    if (auto* o = dynamic_cast<CBFMineDamageNotifyObj*>(object))
        return Join(o->m_nID, o->m_nValue, o->m_bFlag, o->m_nValue2, o->m_nValue3);
    if (auto* o = dynamic_cast<CBFDefeatShipNotifyObj*>(object))
        return Join(o->m_bFlag1, o->m_bFlag2, o->m_nID1, o->m_nID2);
    if (auto* o = dynamic_cast<CBFNewShipNotifyObj*>(object)) {
        return Join(o->m_nID, o->m_nValue, o->m_nWord[0], o->m_nWord[1], o->m_nWord[2], o->m_nWord[3], o->m_nWord[4],
                    o->m_nWord[5], o->m_nByteValue);
    }
    if (auto* o = dynamic_cast<CBFReconnectionNotifyObj*>(object)) {
        const auto& e = o->m_entries[0];
        // The first entry is printed with only the first and last of its five 16-bit values, which
        // is enough to show that the whole row was read in step.
        std::string s = Join(o->m_nID, Pos(o->m_vPosition), o->m_fScaled1, o->m_fScaled2, o->m_nCount, o->GetValue(0),
                             o->GetValue(1), "|", e.m_nID, e.m_wValue[0], e.m_wValue[4], e.m_nGroup, e.m_nValue,
                             o->GetGroup(10), o->GetGroup(0), "|", o->m_nByteValue, o->m_wValue, "|",
                             Slot(o->m_slots[0]), "| mines", o->m_listMine.GetCount());
        for (POSITION pos = o->m_listMine.GetHeadPosition(); pos;) s += " [" + Mine(o->m_listMine.GetNext(pos)) + "]";
        return s;
    }
    if (auto* o = dynamic_cast<CBFReinforceNotifyObj*>(object)) return battletest::Narrow(o->GetText());
    return "?";
}

// Hands the describer to the fixture, whose sink then uses it for the notified objects.
class SeaBattleDecoderTest : public battletest::DecoderTest {
protected:
    SeaBattleDecoderTest() : DecoderTest(DescribeSeaBattle) {}
};

// Sixteen zero bytes make four slots of four bytes. They fill slots 2 to 5, so the bytes after
// them land in slot 6, the last one.
const char kFourEmptySlots[] = "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00";

std::string Repeat(const char* hex, int n)
{
    std::string s;
    // A space goes in front of each copy, so the result can be appended directly to a hex text.
    for (int i = 0; i < n; ++i) s += std::string(" ") + hex;
    return s;
}

TEST_F(SeaBattleDecoderTest, AnswersOfCategory13)
{
    // Subtypes 1 to 6 are answers; 0 and 7 lie just outside and give -1, whereas a known subtype
    // with too few bytes gives -2. Serial 7F FF is the largest one a request can have.
    Run({
        {"success", "0D 01 00 05 00 01", 0, {{4, 13, 1, 1, "5 1"}}},
        {"failure", "0D 06 7F FF 00 02", 0, {{5, 13, 6, 2, "32767 2"}}},
        {"subtype 0", "0D 00 00 05 00 01", -1, {}},
        {"subtype 7", "0D 07 00 05 00 01", -1, {}},
        {"cut short", "0D 02 00 05 00", -2, {}},
    });
}

TEST_F(SeaBattleDecoderTest, BattleFieldDetailAndMarks)
{
    // A slot is sent as value, byte value and a 16-bit index, and the item id is 700000 plus that
    // index: 05 06 00 0A becomes 5, 700010 and 6. Index 0 means no item, so 07 08 00 00 keeps only
    // the 7 and drops the 8.
    const std::string slots = std::string("05 06 00 0A 07 08 00 00 ") + kFourEmptySlots + " 03 04 00 04";
    // The length byte 40 is followed by 64 characters and a pair count of 0. The message is
    // complete, so only the length of the name can be the reason for -2.
    const std::string longName = "6A 03 05 00 00 01 00 00 02 40" + Repeat("41", 64) + " 00";
    // Coordinates are three signed bytes times 10: FF FF FF is -1 and gives -10. In detail message
    // 8 a nonzero byte after the id selects the long form and its top bit is dropped, 85 giving 5.
    // A group's flag byte then tells which 32-bit values get the number behind it. C3 has bits 7
    // and 6 set, so the single 00 00 00 63 fills both with 99; 41 has bit 6 only and fills the
    // second. The low six bits stay as flags.
    Run({
        {"field: none coordinate is -10, 00 00 01 is 10, groups are the high nibble",
         "6A 01 00 00 00 07 FF FF FF 00 00 01 00 00 00 02 FF FF FF FF 00 00 00 03 00 00 00 04 09 02 "
         "00 00 00 0B 30 00 00 00 0C F1",
         0,
         {{4, 106, 1, 0, "7 9 20 -10 2 -10 10 1 3 4 [11 3] [12 15] 3 15 -1"}}},
        {"field with 31 entries is malformed",
         "6A 01 00 00 00 07 FF FF FF 00 00 01 00 00 00 02 FF FF FF FF 00 00 00 03 00 00 00 04 09 1F",
         -2,
         {}},
        {"field cut inside the entries",
         "6A 01 00 00 00 07 FF FF FF 00 00 01 00 00 00 02 FF FF FF FF 00 00 00 03 00 00 00 04 09 02 00 00 00 0B 30",
         -2,
         {}},
        {"detail: slot with index 0 keeps item id and byte 0",
         ("6A 02 00 00 00 01 00 00 00 02 03 00 04 " + slots).c_str(),
         0,
         {{4, 106, 2, 0, "1 2 3 0 0 4 | 5 700010 6 | 7 0 0 | 3 700004 4 | 0 0 0 0 0 0 0 0 | 0 0 0 0 0 0 0 0"}}},
        {"detail long form: 32-bit value present by bits 7 and 6",
         "6A 08 00 00 00 02 85 00 00 00 09 01 02 03 00 04 00 05 C3 00 00 00 63 0A 0B 0C 00 0D 00 0E 41 00 00 00 64",
         0,
         {{4, 106, 8, 0, "0 2 0 9 5 0 | 0 0 0 | 0 0 0 | 0 0 0 | 99 99 4 5 1 2 3 3 | 0 100 13 14 10 11 12 1"}}},
        {"detail long form without the 32-bit values",
         "6A 08 00 00 00 02 01 00 00 00 09 01 02 03 00 04 00 05 3F 0A 0B 0C 00 0D 00 0E 00",
         0,
         {{4, 106, 8, 0, "0 2 0 9 1 0 | 0 0 0 | 0 0 0 | 0 0 0 | 0 0 4 5 1 2 3 63 | 0 0 13 14 10 11 12 0"}}},
        {"detail long form cut where the flagged value should be",
         "6A 08 00 00 00 02 01 00 00 00 09 01 02 03 00 04 00 05 80 00 00",
         -2,
         {}},
        {"detail short form: seven value pairs",
         "6A 08 00 00 00 02 00 00 07 01 02 03 04 00 00 00 00 00 00 00 00 05 06",
         0,
         {{4, 106, 8, 0, "0 2 0 0 0 7 | 1 0 2 | 3 0 4 | 5 0 6 | 0 0 0 0 0 0 0 0 | 0 0 0 0 0 0 0 0"}}},
        {"marks: pairs holding a 0 are left out",
         "6A 03 05 00 00 01 00 00 02 02 41 42 03 00 05 02 00 03 04",
         0,
         {{4, 106, 3, 0, "5 10 20 1 AB [3 4]"}}},
        {"marks: a name of 64 bytes is malformed", longName.c_str(), -2, {}},
        {"chara", "6A 04 00 00 00 01 FF FF FF FF", 0, {{4, 106, 4, 0, "1 -1 0"}}},
    });
}

TEST_F(SeaBattleDecoderTest, AttacksDamageAndCombat)
{
    // The remaining amount of an attack is its first byte value less the two after it, with 0 as
    // the floor: 10 - 3 - 4 leaves 3, and 10 - 8 - 8 gives 0. A target count is a signed byte, so
    // FF is -1 and reads no targets. Form 17 sends two values with each target; form 18 sends ids
    // alone and the values stay 0.
    Run({
        {"attack: bit fields of F and G",
         "6A 05 00 00 00 01 00 00 00 02 0A 03 04 A5 5A BC",
         0,
         {{4, 106, 5, 0, "1 2 10 3 4 10 5 1 12 11 10 1 0 rest 3"}}},
        {"attack: remaining never below 0",
         "6A 05 00 00 00 01 00 00 00 02 0A 08 08 00 7F FF",
         0,
         {{4, 106, 5, 0, "1 2 10 8 8 0 0 1 15 15 15 1 1 rest 0"}}},
        {"damage", "6A 06 00 00 00 05 00 01 FF FF 07", 0, {{4, 106, 6, 0, "5 1 65535 7"}}},
        {"crash", "6A 09 00 00 00 01 00 02 00 00 00 03 00 04", 0, {{4, 106, 9, 0, "1 2 3 4"}}},
        {"value only", "6A 0B 00 00 01 00", 0, {{4, 106, 11, 0, "value 256"}}},
        {"shot", "6A 0C 00 00 00 01 00 00 00 02 00 03 00 04", 0, {{4, 106, 12, 0, "1 2 3 4"}}},
        {"combat start, value sign-extended", "6A 0D FE 00 00 00 01 00 00 00 02", 0, {{4, 106, 13, 0, "-2 1 2"}}},
        {"combat", "6A 0E 00 00 00 01 00 02 03 04 00 00 00 05 00 06 07 08", 0, {{4, 106, 14, 0, "1 2 3 4 5 6 7 8"}}},
        {"special attack", "6A 0F 00 00 00 01 00 02 03", 0, {{4, 106, 15, 0, "1 2 3 targets 0"}}},
        {"special attack 16", "6A 10 00 00 00 01 00 02 03", 0, {{4, 106, 16, 0, "1 2 3 targets 0"}}},
        {"targets with values",
         "6A 11 00 00 00 01 00 02 03 02 00 00 00 0A 00 01 00 02 00 00 00 0B 00 03 00 04",
         0,
         {{4, 106, 17, 0, "1 2 3 targets 2 [10 1 2] [11 3 4]"}}},
        {"no targets", "6A 11 00 00 00 01 00 02 03 00", 0, {{4, 106, 17, 0, "1 2 3 targets 0"}}},
        {"negative target count", "6A 11 00 00 00 01 00 02 03 FF", 0, {{4, 106, 17, 0, "1 2 3 targets 0"}}},
        {"targets by id only",
         "6A 12 00 00 00 01 00 02 03 02 00 00 00 0A 00 00 00 0B",
         0,
         {{4, 106, 18, 0, "1 2 3 targets 2 [10 0 0] [11 0 0]"}}},
        {"targets cut short", "6A 12 00 00 00 01 00 02 03 02 00 00 00 0A", -2, {}},
    });
}

// Three 10-bit fields share one 32-bit word below two unused top bits: 3E 9F A0 05 gives 1001,
// 1000 and 5. In the mine messages flag byte 10 sets the high flag and 01 the low one; mine 2 has
// no position, so its last three values stay 0. Mine damage takes its flag from the top bit of 80
// 05 and its value 5 from the rest. The reconnection message ends with a mine count and whole
// mines, so a cut inside one makes the message fail with -2.
TEST_F(SeaBattleDecoderTest, ParametersMinesShipsAndReconnection)
{
    // Triple 1: fields 1001, 1000 and 5 (unused); triple 2: 0, 1, 1023.
    Run({
        {"10-bit fields above 1000 become -1",
         "6A 0A 01 00 00 00 07 3E 9F A0 05 00 00 07 FF",
         0,
         {{4, 106, 10, 0, "[7 -1 1000 0 1 -1]"}}},
        {"no parameters", "6A 0A 00", 0, {{4, 106, 10, 0, ""}}},
        {"mine", "6A 13 10 07 FF FE 00 00 00 05 00 00 01 FF FF FF", 0, {{4, 106, 19, 0, "5 -2 7 1 0 0 10 -10 1"}}},
        {"mine 2", "6A 14 00 03 09 00 00 00 06", 0, {{4, 106, 20, 0, "6 3 0 0 0 9 0 0 0"}}},
        {"mine explodes", "6A 15 00 00 00 05 80 00 00 00 02 00 00 03", 0, {{4, 106, 21, 0, "5 -32768 20 30 1"}}},
        {"mine damage", "6A 16 00 00 00 01 80 05 FF FF 00 02", 0, {{4, 106, 22, 0, "1 5 1 -1 2"}}},
        {"defeat", "6A 17 03 00 00 00 01 00 00 00 02", 0, {{4, 106, 23, 0, "1 1 1 2"}}},
        {"new ship",
         "6A 18 00 00 00 01 00 00 00 02 00 01 00 02 00 03 00 04 00 05 FF FF FE",
         0,
         {{4, 106, 24, 0, "1 2 1 2 3 4 5 65535 254"}}},
        {"reconnection",
         "6A 19 00 00 00 01 00 00 00 02 00 00 00 03 00 00 00 04 00 00 00 05 00 00 00 06 00 00 00 07 "
         "01 00 00 00 0A 00 01 00 02 00 03 00 04 00 05 20 00 00 00 0B 0C 00 0D "
         "01 02 00 03 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
         "01 01 02 00 03 00 00 00 04 00 00 05 00 00 06",
         0,
         {{4, 106, 25, 0,
           "1 20 30 1 40 50 1 6 7 | 10 1 5 2 11 2 -1 | 12 13 | 1 700003 2 | mines 1 [4 3 2 0 1 0 50 60 1]"}}},
        {"reconnection with 31 entries is malformed",
         "6A 19 00 00 00 01 00 00 00 02 00 00 00 03 00 00 00 04 00 00 00 05 00 00 00 06 00 00 00 07 1F",
         -2,
         {}},
        {"reconnection cut inside a mine",
         "6A 19 00 00 00 01 00 00 00 02 00 00 00 03 00 00 00 04 00 00 00 05 00 00 00 06 00 00 00 07 "
         "00 0C 00 0D 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
         "01 01 02 00 03",
         -2,
         {}},
        {"reinforcement", "6A 1A 03 41 42 43", 0, {{4, 106, 26, 0, "ABC"}}},
        {"subtype 7", "6A 07 00 00 00 00", -1, {}},
        {"subtype 0", "6A 00", -1, {}},
        {"subtype 27", "6A 1B", -1, {}},
        {"without a subtype", "6A", -2, {}},
    });
}

using SeaBattleRequestTest = battletest::RequestTest;

TEST_F(SeaBattleRequestTest, CommandsFireAndPanel)
{
    // The first argument becomes the subtype and the second follows the serial as four big-endian
    // bytes.
    const int a = sock.SendSeaBattleCommand(3, 0x01020304);
    ASSERT_GT(a, 0);
    EXPECT_EQ(TakeBatch(), std::vector<std::string>({"0D 03 " + SerialHex(a) + " 01 02 03 04"}));
    // Subtype 5 is the fire request with a layout of its own, so the general command refuses it
    // with 0.
    EXPECT_EQ(sock.SendSeaBattleCommand(5, 1), 0);

    const BYTE weapons[120] = {1, 2, 3};
    // The count byte follows the 32-bit value, and only that many weapon bytes are copied from the
    // array.
    const int b = sock.SendSeaBattleFire(9, weapons, 3);
    ASSERT_GT(b, 0);
    EXPECT_EQ(TakeBatch(), std::vector<std::string>({"0D 05 " + SerialHex(b) + " 00 00 00 09 03 01 02 03"}));
    // 119 weapon numbers fill the 128-byte message; 120 do not fit.
    const int c = sock.SendSeaBattleFire(9, weapons, 119);
    // Category, subtype, serial, value and count take 9 bytes, and 9 + 119 is exactly 128. The
    // modulo repeats the wrap of the serial, since the starting serial is random and b may be
    // 32767.
    EXPECT_EQ(c, b % 32767 + 1);
    ASSERT_EQ(TakeBatch().size(), 1u);
    EXPECT_EQ(sock.SendSeaBattleFire(9, weapons, 120), 0);
    EXPECT_EQ(sock.GetRequestSerial(), SHORT(c % 32767 + 1));  // used up all the same
    EXPECT_TRUE(TakeBatch().empty());

    // This request answers 1 for success, not its serial, so the serial has to be read from the
    // socket to build the expected bytes.
    EXPECT_EQ(sock.SendSeaBattlePanelRequest(), 1);
    EXPECT_EQ(TakeBatch(), std::vector<std::string>({"0D 06 " + SerialHex(sock.GetRequestSerial())}));
}

TEST(SeaBattleRequest, RefusedWhileNotConnected)
{
    CRySocket sock;
    // The two requests refuse in different ways: the command returns -1, and the panel request,
    // whose success is 1, returns 0.
    EXPECT_EQ(sock.SendSeaBattleCommand(2, 1), -1);
    EXPECT_EQ(sock.SendSeaBattlePanelRequest(), 0);
}

}  // namespace

namespace {

// Battle notices over the connection: decoded as they arrive, and a notice
// whose list is longer than its room ends the connection after the entries
// before it were delivered.
TEST_F(SeaBattleRequestTest, NoticesOverTheConnectionAndAnOverlongListClosesIt)
{
    // Only the bare LONG of notice 11 is read. For other objects it is enough to know that one was
    // passed.
    battletest::Sink sink([](int category, int subtype, void* p) {
        if (category == 106 && subtype == 11) return std::to_string(*static_cast<LONG*>(p));
        return std::string("object");
    });
    sock.SetNotifySink(&sink);
    // The socket outlives the sink: unhook it on every way out.
    struct Unhook {
        CRySocket& sock;
        // Locals are destroyed in reverse order, so this runs before the sink goes away. That
        // includes the early return of a failed ASSERT.
        ~Unhook() { sock.SetNotifySink(nullptr); }
    } unhook{sock};
    const auto poll = [&](std::size_t events) {
        // The wait gives up after 3000 rounds of about a millisecond without reporting anything,
        // so the caller has to check the events itself.
        for (int i = 0; i < 3000 && sink.events.size() < events; ++i) {
            sock.Poll(1);
            usleep(1000);
        }
    };
    // Both messages are pushed together, and the events must come in the order of the push: 2A
    // prints as 42, then the answer with result 1.
    ASSERT_TRUE(server.Push({testsupport::Hex("6A 0B 00 00 00 2A"), testsupport::Hex("0D 02 00 07 00 01")}));
    poll(2);
    EXPECT_EQ(sink.events, std::vector<Event>({{4, 106, 11, 0, "42"}, {4, 13, 2, 1, "object"}}));

    // The events of the first push are dropped, or the wait for two events would end at once.
    sink.events.clear();
    ASSERT_TRUE(server.Push({testsupport::Hex("72 0E 00 00 00 03"),
                             testsupport::Hex("72 01 00 00 00 01 00 00 00 02 00 01 02 FF FF FF 04")}));
    poll(2);
    // The two events are indexed below, so a wrong count has to end the test here.
    ASSERT_EQ(sink.events.size(), 2u);
    EXPECT_EQ(sink.events[0], Event({4, 114, 14, 0, "object"}));
    // The second message raises no notice of its own. What the sink sees is event 2 with the
    // reason that belongs to a protocol error, and no object.
    EXPECT_EQ(sink.events[1], Event({2, 0, 0, TernCloseCodeToReason(TERN_CLOSE_PROTOCOL), ""}));
    // The malformed list ends the connection itself, not just the one message.
    EXPECT_EQ(sock.GetState(), CTernSocket::STATE_ENDED);
}

}  // namespace
