// Land battle notices (114).
#include "net/protocol/noticereaders.h"
#include "net/protocol/notify_landbattle.h"
#include "net/protocol/rysocket.h"
#include "net/protocol/sendrequest.h"
#include "net/protocol/worldconv.h"

namespace {

// Goes into the SNoticeTarget together with the subtype. ReceiveLandBattle does not compare the
// category byte at offset 0 with it.
constexpr BYTE kLandBattle = 114;

// Three bytes, least significant first: the low 12 bits are the first
// coordinate, bits 12..23 the second.
bool ReadCell(CMsgReader& in, LONG& first, LONG& second)
{
    BYTE b[3] = {0, 0, 0};
    // A failed read leaves an error in the reader that makes the later reads fail too, so testing
    // the last of the three covers them all.
    in.Byte(b[0]);
    in.Byte(b[1]);
    if (!in.Byte(b[2])) return false;
    // The bytes 34 12 56 (hex) give v = 0x561234, so first is 0x234 = 564 and second is 0x561 =
    // 1377. Both lie in 0..4095.
    const LONG v = LONG(b[0]) | (LONG(b[1]) << 8) | (LONG(b[2]) << 16);
    first = v & 0xFFF;
    second = (v >> 12) & 0xFFF;
    return true;
}

// A 16-bit value: a 12-bit number and the flag bits 14 and 15 in place.
bool ReadFlagged(CMsgReader& in, LONG& number, LONG& flags)
{
    WORD v = 0;
    if (!in.Word(v)) return false;
    // Bits 12 and 13 are dropped. 0xC005 gives number 5 and flags 0xC000.
    number = v & 0x0FFF;
    // Not shifted down, so the result is 0, 0x4000, 0x8000 or 0xC000 and has to be tested against
    // those masks, not against 1 to 3.
    flags = v & 0xC000;
    return true;
}

// A signed count byte of entries for capacity places: negative is none,
// more than the places is a malformed message.
bool ReadCount(CMsgReader& in, int& count, int capacity)
{
    // Signed on purpose of the range test below: the byte 0xFF is -1 here and ends as no entries,
    // where an unsigned 255 would be refused as too many.
    signed char n = 0;
    if (!in.Byte(n)) return false;
    if (n > capacity) {
        // The count itself was read without error, so -2 becomes the reader's error code; a code
        // set earlier would have been kept instead.
        in.Fail(-2);
        return false;
    }
    count = n < 0 ? 0 : n;
    return true;
}

// Fills the first n slots in wire order and leaves the rest as the caller constructed them. An
// entry is a 32-bit id, a three-byte cell, an unsigned byte and two flagged 16-bit values.
bool ReadFighters(CMsgReader& in, SLandBattleFighter* slots, int capacity)
{
    int n = 0;
    if (!ReadCount(in, n, capacity)) return false;
    for (int i = 0; i < n; ++i) {
        SLandBattleFighter& f = slots[i];
        in.Long(f.m_nCharaID);
        ReadCell(in, f.m_nCellX, f.m_nCellY);
        in.ByteU(f.m_nByteValue);
        ReadFlagged(in, f.m_nNumber1, f.m_nFlags1);
        // The last read of the entry stands for the whole entry, and a cut message ends the loop
        // here instead of running on through the remaining slots.
        if (!ReadFlagged(in, f.m_nNumber2, f.m_nFlags2)) return false;
    }
    return in.Ok();
}

// Works like ReadFighters, but an entry has a signed byte between the cell and the unsigned byte.
// The two layouts cannot be swapped: that one extra byte would shift everything after it.
bool ReadFighterStates(CMsgReader& in, SLandBattleFighterState* slots, int capacity)
{
    int n = 0;
    if (!ReadCount(in, n, capacity)) return false;
    for (int i = 0; i < n; ++i) {
        SLandBattleFighterState& f = slots[i];
        in.Long(f.m_nCharaID);
        ReadCell(in, f.m_nCellX, f.m_nCellY);
        in.ByteS(f.m_nSignedValue);
        in.ByteU(f.m_nByteValue);
        ReadFlagged(in, f.m_nNumber1, f.m_nFlags1);
        if (!ReadFlagged(in, f.m_nNumber2, f.m_nFlags2)) return false;
    }
    return in.Ok();
}

// Reads a count byte and that many 32-bit values. Places past the count keep what the caller had
// in them; count may be null when the caller has no use for the number.
bool ReadValues(CMsgReader& in, LONG* values, int capacity, LONG* count)
{
    int n = 0;
    if (!ReadCount(in, n, capacity)) return false;
    // The loop needs no test of its own: n is at most capacity, reads after a failure do nothing,
    // and the Ok() below reports it.
    for (int i = 0; i < n; ++i) in.Long(values[i]);
    // Also written when one of the values failed to read, so it means something only if the
    // function returns true.
    if (count) *count = n;
    return in.Ok();
}

// ---- notification readers, one per message ----

// Subtype 1.
int ReadLandBattleStart(CMsgReader& in, const SNoticeTarget& target)
{
    CLandBattleStart o;
    in.Long(o.m_nBattleValue);
    in.Long(o.m_nSecondValue);
    ReadWorldPosition(in, o.m_vPosition);
    // The opponents come before the allies on the wire, and || keeps that order and skips the
    // allies once the opponents failed.
    if (!ReadFighters(in, o.m_opponent, LB_OPPONENT_SLOTS) || !ReadFighters(in, o.m_ally, LB_ALLY_SLOTS))
        return in.Error();
    // The object is a local of the reader, so the pointer handed on is valid only until this
    // function returns. The other readers here do the same.
    return target.Hand(&o);
}

// Subtypes 3 and 61.
int ReadLandBattleData(CMsgReader& in, const SNoticeTarget& target)
{
    CLandBattleDataNotifyObj o;
    // Unlike subtype 1 there is no second value and no position; the fighter lists follow at once,
    // in the longer state layout.
    in.Long(o.m_nBattleValue);
    if (!ReadFighterStates(in, o.m_opponent, LB_OPPONENT_SLOTS) || !ReadFighterStates(in, o.m_ally, LB_ALLY_SLOTS))
        return in.Error();
    return target.Hand(&o);
}

// Subtypes 2 and 18.
int ReadLandBattleCharaChara(CMsgReader& in, const SNoticeTarget& target)
{
    CLandBattleCharaCharaObj o;
    in.Long(o.m_nCharaID1);
    if (!in.Long(o.m_nCharaID2)) return in.Error();
    return target.Hand(&o);
}

// Subtypes 27 and 60.
int ReadLandBattleParam(CMsgReader& in, const SNoticeTarget& target)
{
    CLandBattleParam o;
    in.Long(o.m_nCharaID);
    // The value takes 32 bits here. Subtype 24 sends a byte and subtypes 28 to 30 send 16 bits for
    // the same object, so a subtype must stay with the reader of its width.
    if (!in.Long(o.m_nValue)) return in.Error();
    return target.Hand(&o);
}

// Subtypes 5 and 6.
int ReadLandBattlePower(CMsgReader& in, const SNoticeTarget& target)
{
    CLandBattlePower o;
    in.Long(o.m_nCharaID);
    // The 16-bit value is split into the 12-bit number and the two flag bits left in place.
    if (!ReadFlagged(in, o.m_nNumber, o.m_nFlags)) return in.Error();
    return target.Hand(&o);
}

// Subtypes 8, 9, 10, 11, 12 and 13.
int ReadLandBattleAttack(CMsgReader& in, const SNoticeTarget& target)
{
    CLandBattleAttackNotifyObj o;
    WORD code = 0;
    in.Long(o.m_nAttackerID);
    in.Long(o.m_nTargetID);
    if (!in.Word(code)) return in.Error();
    // One 16-bit code yields five fields of the object, so it is read into a local first and
    // decoded once the read is known to have worked.
    CRySocket::DecodeUnitCode(code, o.m_nKind, o.m_nMode, o.m_nNumber, o.m_nFirstDetail, o.m_nSecondDetail);
    // The tail depends on the subtype: 8 ends with a cell, 10 and 12 with a signed 16-bit value.
    // For 9, 11 and 13 nothing more is read and these fields keep their initial values.
    if (target.subtype == 8) {
        in.ShortS(o.m_nValue);
        in.ByteS(o.m_nByteValue);
        // The cell's two coordinates land in m_nValue3 and m_nValue4.
        if (!ReadCell(in, o.m_nValue3, o.m_nValue4)) return in.Error();
    } else if (target.subtype == 10 || target.subtype == 12) {
        in.ShortS(o.m_nValue);
        in.ByteS(o.m_nByteValue);
        // Stored in m_nValue4, the field that holds the second coordinate for subtype 8; m_nValue3
        // is left at its initial value.
        if (!in.ShortS(o.m_nValue4)) return in.Error();
    }
    return target.Hand(&o);
}

// Subtype 14.
int ReadLandBattleEscape(CMsgReader& in, const SNoticeTarget& target)
{
    CLandBattleEscapeNotifyObj o;
    if (!in.Long(o.m_nCharaID)) return in.Error();
    return target.Hand(&o);
}

// Subtypes 15, 21, 23 and 31.
int ReadLandBattleCharacter(CMsgReader& in, const SNoticeTarget& target)
{
    CLandBattleCharacter o;
    if (!in.Long(o.m_nCharaID)) return in.Error();
    return target.Hand(&o);
}

// Subtype 16.
int ReadLandBattleProvocation(CMsgReader& in, const SNoticeTarget& target)
{
    CLandBattleProvocationObj o;
    in.Long(o.m_nCharaID1);
    in.Long(o.m_nCharaID2);
    if (!in.Word(o.m_wValue)) return in.Error();
    return target.Hand(&o);
}

// Subtype 17.
int ReadLandBattleEscapeItem(CMsgReader& in, const SNoticeTarget& target)
{
    CLandBattleEscapeItemObj o;
    // The null count means that the number of values sent is not kept; unsent places hold their
    // initial values. The 16-bit value lies behind the list, so its place depends on the count.
    if (!ReadValues(in, o.m_nValue, LB_ESCAPE_ITEMS, nullptr) || !in.Word(o.m_wValue)) return in.Error();
    return target.Hand(&o);
}

// Subtype 19.
int ReadLandBattleWinResult(CMsgReader& in, const SNoticeTarget& target)
{
    CLandBattleWinResultNotifyObj o;
    in.Long(o.m_nValue);
    // m_nCount tells how many leading entries of m_nResult came from the message.
    if (!ReadValues(in, o.m_nResult, LB_WIN_RESULTS, &o.m_nCount)) return in.Error();
    return target.Hand(&o);
}

// Subtype 20.
int ReadLandBattleLostResult(CMsgReader& in, const SNoticeTarget& target)
{
    CLandBattleLostResultNotifyObj o;
    in.Long(o.m_nValue);
    if (!ReadValues(in, o.m_nResult, LB_LOST_RESULTS, &o.m_nCount)) return in.Error();
    return target.Hand(&o);
}

// Subtype 22.
int ReadLandBattleCharacterWarp(CMsgReader& in, const SNoticeTarget& target)
{
    CLandBattleCharacterWarp o;
    BYTE flag = 0;
    in.Long(o.m_nCharaID);
    ReadWorldPosition(in, o.m_vPosition);
    ReadWorldDirection(in, o.m_vDirection);
    if (!in.Byte(flag)) return in.Error();
    // Any byte other than 0 counts as set.
    o.m_bFlag = flag != 0;
    return target.Hand(&o);
}

// Subtype 24.
int ReadLandBattleParam24(CMsgReader& in, const SNoticeTarget& target)
{
    CLandBattleParam o;
    in.Long(o.m_nCharaID);
    // Unsigned: 0xFF arrives as 255, while the 16-bit form of subtypes 28 to 30 is sign extended.
    if (!in.ByteU(o.m_nValue)) return in.Error();
    return target.Hand(&o);
}

// Subtype 25.
int ReadLandBattleCharacterHP(CMsgReader& in, const SNoticeTarget& target)
{
    CLandBattleCharacterHP o;
    in.Long(o.m_nCharaID);
    // Sign extended, so 0xFFFF becomes -1.
    in.ShortS(o.m_nHP);
    if (!ReadCell(in, o.m_nCellX, o.m_nCellY)) return in.Error();
    return target.Hand(&o);
}

// Subtype 26.
int ReadLandBattleCharacterStatus(CMsgReader& in, const SNoticeTarget& target)
{
    CLandBattleCharacterStatus o;
    BYTE status = 0;
    in.Long(o.m_nCharaID);
    in.Byte(status);
    ReadFlagged(in, o.m_nNumber1, o.m_nFlags1);
    if (!ReadFlagged(in, o.m_nNumber2, o.m_nFlags2)) return in.Error();
    // The status byte holds two things: bit 7 is the flag and the low seven bits are the status.
    // 0x85 gives flag 1 and status 5.
    o.m_bFlag = (status >> 7) & 1;
    o.m_nStatus = status & 0x7F;
    return target.Hand(&o);
}

// Subtypes 28, 29 and 30.
int ReadLandBattleParam28(CMsgReader& in, const SNoticeTarget& target)
{
    CLandBattleParam o;
    in.Long(o.m_nCharaID);
    if (!in.ShortS(o.m_nValue)) return in.Error();
    return target.Hand(&o);
}

// Subtype 50.
int ReadLandBattleWinResultItems(CMsgReader& in, const SNoticeTarget& target)
{
    CLandBattleWinResultItems o;
    // No count is sent: the array's own size sets how many values are read, so changing that size
    // changes the expected message.
    for (LONG& v : o.m_nValue) in.Long(v);
    in.ByteS(o.m_nByteValue1);
    if (!in.ByteS(o.m_nByteValue2)) return in.Error();
    return target.Hand(&o);
}

// Subtype 51.
int ReadLandBattleLostResultItems(CMsgReader& in, const SNoticeTarget& target)
{
    CLandBattleLostResultItems o;
    for (LONG& v : o.m_nValue) in.Long(v);
    // The loop does not look at its reads, so this check keeps a half-filled object from being
    // handed on.
    if (!in.Ok()) return in.Error();
    return target.Hand(&o);
}

// Subtype 70.
int ReadLandBattleCharacterMovePos(CMsgReader& in, const SNoticeTarget& target)
{
    CLandBattleCharacterMovePos o;
    LONG value = 0;
    in.Long(o.m_nCharaID);
    ReadWorldPosition(in, o.m_vPosition);
    ReadWorldDirection(in, o.m_vDirection);
    if (!in.ShortS(value)) return in.Error();
    // The 16-bit distance is read as a signed whole number and converted only after the read
    // succeeded.
    o.m_fValue = FromServerDistance(value);
    return target.Hand(&o);
}

// The land battle notifications by subtype.
constexpr SNoticeReaderEntry kLandBattleReaders[] = {
    {1, ReadLandBattleStart},
    {2, ReadLandBattleCharaChara},
    {3, ReadLandBattleData},
    {5, ReadLandBattlePower},
    {6, ReadLandBattlePower},
    {8, ReadLandBattleAttack},
    {9, ReadLandBattleAttack},
    {10, ReadLandBattleAttack},
    {11, ReadLandBattleAttack},
    {12, ReadLandBattleAttack},
    {13, ReadLandBattleAttack},
    {14, ReadLandBattleEscape},
    {15, ReadLandBattleCharacter},
    {16, ReadLandBattleProvocation},
    {17, ReadLandBattleEscapeItem},
    {18, ReadLandBattleCharaChara},
    {19, ReadLandBattleWinResult},
    {20, ReadLandBattleLostResult},
    {21, ReadLandBattleCharacter},
    {22, ReadLandBattleCharacterWarp},
    {23, ReadLandBattleCharacter},
    {24, ReadLandBattleParam24},
    {25, ReadLandBattleCharacterHP},
    {26, ReadLandBattleCharacterStatus},
    {27, ReadLandBattleParam},
    {28, ReadLandBattleParam28},
    {29, ReadLandBattleParam28},
    {30, ReadLandBattleParam28},
    {31, ReadLandBattleCharacter},
    {50, ReadLandBattleWinResultItems},
    {51, ReadLandBattleLostResultItems},
    {60, ReadLandBattleParam},
    {61, ReadLandBattleData},
    {70, ReadLandBattleCharacterMovePos},
};

}  // namespace

// Starts at position 1, behind the category byte, and takes the subtype. The reader chosen from
// the table goes on with the same CMsgReader, so its first field is the byte after the subtype.
int CRySocket::ReceiveLandBattle(const BYTE* data, int length)
{
    CMsgReader in(data, length, 1);
    BYTE subtype = 0;
    if (!in.Byte(subtype)) return in.Error();
    return RunReader(kLandBattleReaders, in, SNoticeTarget{*this, kLandBattle, subtype});
}
