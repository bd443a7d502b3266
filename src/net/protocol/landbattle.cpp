// Land battle notices (114).
#include "net/protocol/notify_landbattle.h"
#include "net/protocol/rysocket.h"
#include "net/protocol/sendrequest.h"
#include "net/protocol/worldconv.h"

namespace {

constexpr BYTE kLandBattle = 114;

// Three bytes, least significant first: the low 12 bits are the first
// coordinate, bits 12..23 the second.
bool ReadCell(CMsgReader& in, LONG& first, LONG& second)
{
    BYTE b[3] = {0, 0, 0};
    in.Byte(b[0]);
    in.Byte(b[1]);
    if (!in.Byte(b[2])) return false;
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
    number = v & 0x0FFF;
    flags = v & 0xC000;
    return true;
}

// A signed count byte of entries for capacity places: negative is none,
// more than the places is a malformed message.
bool ReadCount(CMsgReader& in, int& count, int capacity)
{
    signed char n = 0;
    if (!in.Byte(n)) return false;
    if (n > capacity) {
        in.Fail(-2);
        return false;
    }
    count = n < 0 ? 0 : n;
    return true;
}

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
        if (!ReadFlagged(in, f.m_nNumber2, f.m_nFlags2)) return false;
    }
    return in.Ok();
}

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

bool ReadValues(CMsgReader& in, LONG* values, int capacity, LONG* count)
{
    int n = 0;
    if (!ReadCount(in, n, capacity)) return false;
    for (int i = 0; i < n; ++i) in.Long(values[i]);
    if (count) *count = n;
    return in.Ok();
}

}  // namespace

int CRySocket::ReceiveLandBattle(const BYTE* data, int length)
{
    CMsgReader in(data, length, 1);
    BYTE subtype = 0;
    if (!in.Byte(subtype)) return in.Error();
    const auto hand = [&](CObject* object) {
        Notify(EVENT_GAME_OK, kLandBattle, subtype, 0, object);
        return 0;
    };

    switch (subtype) {
    case 1: {
        CLandBattleStart o;
        in.Long(o.m_nBattleValue);
        in.Long(o.m_nSecondValue);
        ReadWorldPosition(in, o.m_vPosition);
        if (!ReadFighters(in, o.m_opponent, LB_OPPONENT_SLOTS) || !ReadFighters(in, o.m_ally, LB_ALLY_SLOTS))
            return in.Error();
        return hand(&o);
    }
    case 3:
    case 61: {
        CLandBattleDataNotifyObj o;
        in.Long(o.m_nBattleValue);
        if (!ReadFighterStates(in, o.m_opponent, LB_OPPONENT_SLOTS) ||
            !ReadFighterStates(in, o.m_ally, LB_ALLY_SLOTS))
            return in.Error();
        return hand(&o);
    }
    case 2:
    case 18: {
        CLandBattleCharaCharaObj o;
        in.Long(o.m_nCharaID1);
        if (!in.Long(o.m_nCharaID2)) return in.Error();
        return hand(&o);
    }
    case 27:
    case 60: {
        CLandBattleParam o;
        in.Long(o.m_nCharaID);
        if (!in.Long(o.m_nValue)) return in.Error();
        return hand(&o);
    }
    case 5:
    case 6: {
        CLandBattlePower o;
        in.Long(o.m_nCharaID);
        if (!ReadFlagged(in, o.m_nNumber, o.m_nFlags)) return in.Error();
        return hand(&o);
    }
    case 8:
    case 9:
    case 10:
    case 11:
    case 12:
    case 13: {
        CLandBattleAttackNotifyObj o;
        WORD code = 0;
        in.Long(o.m_nAttackerID);
        in.Long(o.m_nTargetID);
        if (!in.Word(code)) return in.Error();
        DecodeUnitCode(code, o.m_nKind, o.m_nMode, o.m_nNumber, o.m_nFirstDetail, o.m_nSecondDetail);
        if (subtype == 8) {
            in.ShortS(o.m_nValue);
            in.ByteS(o.m_nByteValue);
            if (!ReadCell(in, o.m_nValue3, o.m_nValue4)) return in.Error();
        } else if (subtype == 10 || subtype == 12) {
            in.ShortS(o.m_nValue);
            in.ByteS(o.m_nByteValue);
            if (!in.ShortS(o.m_nValue4)) return in.Error();
        }
        return hand(&o);
    }
    case 14: {
        CLandBattleEscapeNotifyObj o;
        if (!in.Long(o.m_nCharaID)) return in.Error();
        return hand(&o);
    }
    case 15:
    case 21:
    case 23:
    case 31: {
        CLandBattleCharacter o;
        if (!in.Long(o.m_nCharaID)) return in.Error();
        return hand(&o);
    }
    case 16: {
        CLandBattleProvocationObj o;
        in.Long(o.m_nCharaID1);
        in.Long(o.m_nCharaID2);
        if (!in.Word(o.m_wValue)) return in.Error();
        return hand(&o);
    }
    case 17: {
        CLandBattleEscapeItemObj o;
        if (!ReadValues(in, o.m_nValue, LB_ESCAPE_ITEMS, nullptr) || !in.Word(o.m_wValue)) return in.Error();
        return hand(&o);
    }
    case 19: {
        CLandBattleWinResultNotifyObj o;
        in.Long(o.m_nValue);
        if (!ReadValues(in, o.m_nResult, LB_WIN_RESULTS, &o.m_nCount)) return in.Error();
        return hand(&o);
    }
    case 20: {
        CLandBattleLostResultNotifyObj o;
        in.Long(o.m_nValue);
        if (!ReadValues(in, o.m_nResult, LB_LOST_RESULTS, &o.m_nCount)) return in.Error();
        return hand(&o);
    }
    case 22: {
        CLandBattleCharacterWarp o;
        BYTE flag = 0;
        in.Long(o.m_nCharaID);
        ReadWorldPosition(in, o.m_vPosition);
        ReadWorldDirection(in, o.m_vDirection);
        if (!in.Byte(flag)) return in.Error();
        o.m_bFlag = flag != 0;
        return hand(&o);
    }
    case 24: {
        CLandBattleParam o;
        in.Long(o.m_nCharaID);
        if (!in.ByteU(o.m_nValue)) return in.Error();
        return hand(&o);
    }
    case 25: {
        CLandBattleCharacterHP o;
        in.Long(o.m_nCharaID);
        in.ShortS(o.m_nHP);
        if (!ReadCell(in, o.m_nCellX, o.m_nCellY)) return in.Error();
        return hand(&o);
    }
    case 26: {
        CLandBattleCharacterStatus o;
        BYTE status = 0;
        in.Long(o.m_nCharaID);
        in.Byte(status);
        ReadFlagged(in, o.m_nNumber1, o.m_nFlags1);
        if (!ReadFlagged(in, o.m_nNumber2, o.m_nFlags2)) return in.Error();
        o.m_bFlag = (status >> 7) & 1;
        o.m_nStatus = status & 0x7F;
        return hand(&o);
    }
    case 28:
    case 29:
    case 30: {
        CLandBattleParam o;
        in.Long(o.m_nCharaID);
        if (!in.ShortS(o.m_nValue)) return in.Error();
        return hand(&o);
    }
    case 50: {
        CLandBattleWinResultItems o;
        for (LONG& v : o.m_nValue) in.Long(v);
        in.ByteS(o.m_nByteValue1);
        if (!in.ByteS(o.m_nByteValue2)) return in.Error();
        return hand(&o);
    }
    case 51: {
        CLandBattleLostResultItems o;
        for (LONG& v : o.m_nValue) in.Long(v);
        if (!in.Ok()) return in.Error();
        return hand(&o);
    }
    case 70: {
        CLandBattleCharacterMovePos o;
        LONG value = 0;
        in.Long(o.m_nCharaID);
        ReadWorldPosition(in, o.m_vPosition);
        ReadWorldDirection(in, o.m_vDirection);
        if (!in.ShortS(value)) return in.Error();
        o.m_fValue = FromServerDistance(value);
        return hand(&o);
    }
    default:
        return -1;
    }
}
