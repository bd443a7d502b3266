// Land battle notices (category 114): cells, flagged values, action codes,
// server points and directions, the fighter slots and their bounds.
#include "battle_test_util.h"
#include "net/protocol/notify_landbattle.h"

using battletest::Event;
using battletest::Join;

namespace {

// Joins the four components as plain numbers. A server point shows w as 1 and a direction shows w
// as 0, so "10 0 20 1" and "0 0 1 0" can be told apart in the expected texts.
std::string Vec(const D3DXVECTOR4& v) { return Join(v.x, v.y, v.z, v.w); }

// The printed order is not the wire order. On the wire the byte value sits between the cell and
// the two words, but here it comes last, and the flags split off the words follow both numbers.
// The 12 bytes 00 00 00 0A 34 12 AB 07 C1 23 00 05 therefore print as "10 564 2737 291 5 49152 0
// 7".
std::string Fighter(const SLandBattleFighter& f)
{
    return Join(f.m_nCharaID, f.m_nCellX, f.m_nCellY, f.m_nNumber1, f.m_nNumber2, f.m_nFlags1, f.m_nFlags2,
                f.m_nByteValue);
}

// A state entry is one byte longer than a start fighter: a signed byte and an unsigned byte follow
// the cell. With FE sent for both they print as -2 and 254, which pins down the signedness of
// each.
std::string State(const SLandBattleFighterState& f)
{
    return Join(f.m_nCharaID, f.m_nCellX, f.m_nCellY, f.m_nSignedValue, f.m_nByteValue, f.m_nNumber1, f.m_nNumber2,
                f.m_nFlags1, f.m_nFlags2);
}

// Turns the object of an event into the text that the tables compare. The first cast that succeeds
// decides the format, so a class derived from another one in this chain must be tested before its
// base. The static_cast holds only if the pointer was a CObject* when it became void*.
std::string DescribeLandBattle(int, int, void* p)
{
    auto* object = static_cast<CObject*>(p);
    if (auto* o = dynamic_cast<CLandBattleStart*>(object)) {
        // Prints the slots the messages fill, and just the ID of the slot after them. That ID is
        // expected to be 0, which shows that a slot without data on the wire stays cleared.
        return Join(o->m_nBattleValue, o->m_nSecondValue, Vec(o->m_vPosition), "| opp", Fighter(o->m_opponent[0]), "|",
                    o->m_opponent[1].m_nCharaID, "| ally", Fighter(o->m_ally[0]), "|", Fighter(o->m_ally[1]), "|",
                    o->m_ally[2].m_nCharaID);
    }
    if (auto* o = dynamic_cast<CLandBattleDataNotifyObj*>(object)) {
        return Join(o->m_nBattleValue, "| opp", State(o->m_opponent[0]), "| ally", State(o->m_ally[0]), "|",
                    o->m_ally[1].m_nCharaID);
    }
    // The bar separates the decoded action code from the fields that depend on the subtype. The
    // last two members are shared: 114/8 stores the two halves of a cell there, while 114/10 and
    // 114/12 leave m_nValue3 at 0 and put a signed word in m_nValue4.
    if (auto* o = dynamic_cast<CLandBattleAttackNotifyObj*>(object)) {
        return Join(o->m_nAttackerID, o->m_nTargetID, o->m_nKind, o->m_nMode, o->m_nNumber, o->m_nFirstDetail,
                    o->m_nSecondDetail, "|", o->m_nValue, o->m_nByteValue, o->m_nValue3, o->m_nValue4);
    }
    // The leading words "pair", "param", "escape", "chara" and "lost" name the class in the text.
    // Without them, objects with the same number of fields would print alike, such as "pair 1 2"
    // and "param 1 2".
    if (auto* o = dynamic_cast<CLandBattleCharaCharaObj*>(object)) return Join("pair", o->m_nCharaID1, o->m_nCharaID2);
    if (auto* o = dynamic_cast<CLandBattleProvocationObj*>(object))
        return Join(o->m_nCharaID1, o->m_nCharaID2, o->m_wValue);
    if (auto* o = dynamic_cast<CLandBattleEscapeNotifyObj*>(object)) return Join("escape", o->m_nCharaID);
    if (auto* o = dynamic_cast<CLandBattleCharacter*>(object)) return Join("chara", o->m_nCharaID);
    // Prints the whole array, so that entries beyond the received count are seen to be zero: two
    // items and the word 9 give "1 2 0 0 0 9".
    if (auto* o = dynamic_cast<CLandBattleEscapeItemObj*>(object)) {
        return Join(o->m_nValue[0], o->m_nValue[1], o->m_nValue[2], o->m_nValue[3], o->m_nValue[4], o->m_wValue);
    }
    if (auto* o = dynamic_cast<CLandBattleWinResultNotifyObj*>(object)) {
        return Join(o->m_nValue, o->m_nCount, o->m_nResult[0], o->m_nResult[1], o->m_nResult[2], o->m_nResult[3],
                    o->m_nResult[4]);
    }
    if (auto* o = dynamic_cast<CLandBattleLostResultNotifyObj*>(object))
        return Join(o->m_nValue, o->m_nCount, o->m_nResult[0], o->m_nResult[1], o->m_nResult[2]);
    if (auto* o = dynamic_cast<CLandBattleParam*>(object)) return Join("param", o->m_nCharaID, o->m_nValue);
    if (auto* o = dynamic_cast<CLandBattlePower*>(object)) return Join(o->m_nCharaID, o->m_nNumber, o->m_nFlags);
    if (auto* o = dynamic_cast<CLandBattleCharacterHP*>(object))
        return Join(o->m_nCharaID, o->m_nHP, o->m_nCellX, o->m_nCellY);
    if (auto* o = dynamic_cast<CLandBattleCharacterStatus*>(object)) {
        return Join(o->m_bFlag, o->m_nCharaID, o->m_nStatus, o->m_nNumber1, o->m_nNumber2, o->m_nFlags1, o->m_nFlags2);
    }
    if (auto* o = dynamic_cast<CLandBattleWinResultItems*>(object)) {
        return Join(o->m_nValue[0], o->m_nValue[1], o->m_nValue[2], o->m_nByteValue1, o->m_nByteValue2);
    }
    if (auto* o = dynamic_cast<CLandBattleLostResultItems*>(object))
        return Join("lost", o->m_nValue[0], o->m_nValue[1], o->m_nValue[2]);
    if (auto* o = dynamic_cast<CLandBattleCharacterWarp*>(object))
        return Join(o->m_nCharaID, "|", Vec(o->m_vPosition), "|", Vec(o->m_vDirection), "|", o->m_bFlag);
    if (auto* o = dynamic_cast<CLandBattleCharacterMovePos*>(object))
        return Join(o->m_nCharaID, "|", Vec(o->m_vPosition), "|", Vec(o->m_vDirection), "|", o->m_fValue);
    // An object of a class the chain does not know prints as a question mark and so fails the
    // comparison with the expected text. A new notice class needs its own branch above.
    return "?";
}

// Hands the describer to the base fixture, so the last string of each expected event is written in
// the format of DescribeLandBattle.
class LandBattleDecoderTest : public battletest::DecoderTest {
protected:
    LandBattleDecoderTest() : DecoderTest(DescribeLandBattle) {}
};

// A row holds a name, the message in hex, the expected return value and the expected events. An
// event lists 4, the category 114, the subtype, 0 and the object text. Malformed or cut messages
// return -2 and expect no event, so a partly filled object is not delivered.
TEST_F(LandBattleDecoderTest, StartAndStateFillOpponentThenAllySlots)
{
    // The first line is category, subtype, two 32-bit values and a point of two 24-bit
    // coordinates. The second is an opponent count of 1 and one 12-byte fighter, the third an ally
    // count of 2 and two fighters. Coordinates are multiplied by 10: 0x000102 is 258 and becomes
    // 2580, and FF FF FF is -1 and becomes -10.
    const char* start =
        "72 01 00 00 00 01 00 00 00 02 00 01 02 FF FF FF "
        "01 00 00 00 0A 34 12 AB 07 C1 23 00 05 "
        "02 00 00 00 0B 01 00 00 08 40 01 00 02 00 00 00 0C 00 10 00 09 00 00 00 00";
    // A cell packs two 12-bit numbers into three bytes, lowest byte first: 34 12 AB is 0xAB1234,
    // whose low half is 0x234 (564) and high half 0xAB1 (2737). A flagged word keeps its top four
    // bits in place as flags, so C123 gives 291 and 49152. Counts are signed bytes, which is why
    // FF and 80 mean empty lists.
    Run({
        {"start: cell 34 12 AB is 0x234 / 0xAB1, flagged C123 is 0x123 / 0xC000, point 00 01 02 FF FF FF",
         start,
         0,
         {{4, 114, 1, 0,
           "1 2 2580 0 -10 1 | opp 10 564 2737 291 5 49152 0 7 | 0 | ally 11 1 0 1 2 16384 0 8 | "
           "12 0 1 0 0 0 0 9 | 0"}}},
        {"start: negative counts are empty lists",
         "72 01 00 00 00 01 00 00 00 02 00 00 01 00 00 02 FF 80",
         0,
         {{4, 114, 1, 0, "1 2 10 0 20 1 | opp 0 0 0 0 0 0 0 0 | 0 | ally 0 0 0 0 0 0 0 0 | 0 0 0 0 0 0 0 0 | 0"}}},
        {"start: four opponents are malformed", "72 01 00 00 00 01 00 00 00 02 00 01 02 FF FF FF 04", -2, {}},
        {"start: six allies are malformed", "72 01 00 00 00 01 00 00 00 02 00 01 02 FF FF FF 00 06", -2, {}},
        {"start cut inside a fighter", "72 01 00 00 00 01 00 00 00 02 00 01 02 FF FF FF 01 00 00 00 0A 34 12", -2, {}},
        {"state",
         "72 03 00 00 00 01 00 01 00 00 00 0B 34 12 AB FE FE C1 23 00 05",
         0,
         {{4, 114, 3, 0, "1 | opp 0 0 0 0 0 0 0 0 0 | ally 11 564 2737 -2 254 291 5 49152 0 | 0"}}},
        {"state 61",
         "72 3D 00 00 00 01 01 00 00 00 0C 00 00 00 01 02 00 00 00 00 00",
         0,
         {{4, 114, 61, 0, "1 | opp 12 0 0 1 2 0 0 0 0 | ally 0 0 0 0 0 0 0 0 0 | 0"}}},
        {"state: six allies are malformed", "72 03 00 00 00 01 00 06", -2, {}},
    });
}

// The action word splits into three bits of kind, two of mode and eleven of number. 2A35 is 001 01
// 01000110101, hence kind 1, mode 1 and number 565. Its last hex digits, 5 and 3, appear as the
// two details. Kind 0 sets just the first detail here, and kinds 2 and 7 leave both at -1.
TEST_F(LandBattleDecoderTest, AttacksAndActionCodes)
{
    Run({
        {"114/8: action 2A35 and three more fields",
         "72 08 00 00 00 01 00 00 00 02 2A 35 FF FE FF 34 12 AB",
         0,
         {{4, 114, 8, 0, "1 2 1 1 565 5 3 | -2 -1 564 2737"}}},
        {"114/9 stops after the action code, 4A35 has no details",
         "72 09 00 00 00 01 00 00 00 02 4A 35",
         0,
         {{4, 114, 9, 0, "1 2 2 1 565 -1 -1 | 0 0 0 0"}}},
        {"114/10: signed value in the last member",
         "72 0A 00 00 00 01 00 00 00 02 00 12 00 05 05 FF 00",
         0,
         {{4, 114, 10, 0, "1 2 0 0 18 2 -1 | 5 5 0 -256"}}},
        {"114/11", "72 0B 00 00 00 01 00 00 00 02 00 12", 0, {{4, 114, 11, 0, "1 2 0 0 18 2 -1 | 0 0 0 0"}}},
        {"114/12",
         "72 0C 00 00 00 01 00 00 00 02 30 12 80 00 80 00 01",
         0,
         {{4, 114, 12, 0, "1 2 1 2 18 2 1 | -32768 -128 0 1"}}},
        {"114/13", "72 0D 00 00 00 01 00 00 00 02 E0 00", 0, {{4, 114, 13, 0, "1 2 7 0 0 -1 -1 | 0 0 0 0"}}},
        {"114/8 cut inside the cell", "72 08 00 00 00 01 00 00 00 02 2A 35 FF FE FF 34 12", -2, {}},
        {"114/12 without its last value", "72 0C 00 00 00 01 00 00 00 02 30 12 80 00 80", -2, {}},
    });
}

// Several subtypes share a class but differ in field width and sign. For the param object, subtype
// 24 reads an unsigned byte (FF is 255), 28 a signed word (FF FF is -1), and 27 and 60 a 32-bit
// value. Merging these cases in the decoder would change the results.
TEST_F(LandBattleDecoderTest, CharacterNoticesAndResults)
{
    // The result lists also take a signed count: FF is stored as 0 and leaves the values cleared.
    // In the move row the final word 00 0A is 10 and is expected as 100, scaled like the
    // coordinates.
    Run({
        {"pair", "72 02 00 00 00 01 00 00 00 02", 0, {{4, 114, 2, 0, "pair 1 2"}}},
        {"pair 18", "72 12 00 00 00 01 00 00 00 02", 0, {{4, 114, 18, 0, "pair 1 2"}}},
        {"param 27", "72 1B 00 00 00 01 FF FF FF FF", 0, {{4, 114, 27, 0, "param 1 -1"}}},
        {"param 60", "72 3C 00 00 00 01 00 00 00 02", 0, {{4, 114, 60, 0, "param 1 2"}}},
        {"power", "72 05 00 00 00 01 C1 23", 0, {{4, 114, 5, 0, "1 291 49152"}}},
        {"power 6", "72 06 00 00 00 01 0F FF", 0, {{4, 114, 6, 0, "1 4095 0"}}},
        {"escape", "72 0E 00 00 00 03", 0, {{4, 114, 14, 0, "escape 3"}}},
        {"chara 15", "72 0F 00 00 00 03", 0, {{4, 114, 15, 0, "chara 3"}}},
        {"chara 21", "72 15 00 00 00 03", 0, {{4, 114, 21, 0, "chara 3"}}},
        {"chara 23", "72 17 00 00 00 03", 0, {{4, 114, 23, 0, "chara 3"}}},
        {"chara 31", "72 1F 00 00 00 03", 0, {{4, 114, 31, 0, "chara 3"}}},
        {"provocation", "72 10 00 00 00 01 00 00 00 02 FF FF", 0, {{4, 114, 16, 0, "1 2 65535"}}},
        {"escape items", "72 11 02 00 00 00 01 00 00 00 02 00 09", 0, {{4, 114, 17, 0, "1 2 0 0 0 9"}}},
        {"six escape items are malformed", "72 11 06", -2, {}},
        {"win",
         "72 13 00 00 00 07 05 00 00 00 01 00 00 00 02 00 00 00 03 00 00 00 04 00 00 00 05",
         0,
         {{4, 114, 19, 0, "7 5 1 2 3 4 5"}}},
        {"win, negative count", "72 13 00 00 00 07 FF", 0, {{4, 114, 19, 0, "7 0 0 0 0 0 0"}}},
        {"six win values are malformed", "72 13 00 00 00 07 06", -2, {}},
        {"lost", "72 14 00 00 00 07 01 00 00 00 01", 0, {{4, 114, 20, 0, "7 1 1 0 0"}}},
        {"four lost values are malformed", "72 14 00 00 00 07 04", -2, {}},
        {"warp: direction 0 is (0, 0, 1), flag 5 is 1",
         "72 16 00 00 00 01 00 00 01 00 00 02 00 05",
         0,
         {{4, 114, 22, 0, "1 | 10 0 20 1 | 0 0 1 0 | 1"}}},
        {"param byte", "72 18 00 00 00 01 FF", 0, {{4, 114, 24, 0, "param 1 255"}}},
        {"hit points", "72 19 00 00 00 01 FF 9C 34 12 AB", 0, {{4, 114, 25, 0, "1 -100 564 2737"}}},
        {"status byte 85 is flag 1 and status 5",
         "72 1A 00 00 00 01 85 C1 23 40 02",
         0,
         {{4, 114, 26, 0, "1 1 5 291 2 49152 16384"}}},
        {"param 28 signed", "72 1C 00 00 00 01 FF FF", 0, {{4, 114, 28, 0, "param 1 -1"}}},
        {"param 30", "72 1E 00 00 00 01 00 10", 0, {{4, 114, 30, 0, "param 1 16"}}},
        {"win items", "72 32 00 00 00 01 00 00 00 02 00 00 00 03 FE 02", 0, {{4, 114, 50, 0, "1 2 3 -2 2"}}},
        {"lost items", "72 33 00 00 00 01 00 00 00 02 00 00 00 03", 0, {{4, 114, 51, 0, "lost 1 2 3"}}},
        {"move: direction 45 is (-1, 0, 0)",
         "72 46 00 00 00 01 00 00 01 00 00 02 2D 00 0A",
         0,
         {{4, 114, 70, 0, "1 | 10 0 20 1 | -1 0 0 0 | 100"}}},
        {"move cut short", "72 46 00 00 00 01 00 00 01 00 00 02 2D 00", -2, {}},
    });
}

TEST_F(LandBattleDecoderTest, UndefinedSubtypes)
{
    // Most of these values border on defined subtypes, such as 32 after 31, 49 and 52 around 50
    // and 51, or 69 and 71 around 70. A range check that is off by one would show up here.
    for (int subtype : {0, 4, 7, 32, 49, 52, 59, 62, 69, 71, 255}) {
        // Eight payload bytes follow the subtype, so the expected -1 can be told apart from the -2
        // of a message that is too short.
        const BYTE m[] = {114, BYTE(subtype), 0, 0, 0, 1, 0, 0, 0, 2};
        EXPECT_EQ(sock.OnGameMessage(m, sizeof m), -1) << subtype;
    }
    // The sink collects over the whole loop, so one check after it covers every subtype tried.
    EXPECT_TRUE(sink.events.empty());
    // The category byte alone has no subtype to judge, so this counts as cut short rather than
    // undefined.
    EXPECT_EQ(Receive(testsupport::Hex("72")), -2);
}

}  // namespace
