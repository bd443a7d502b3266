// Sea battle requests and their answers (13) and sea battle notifications (106).
#include "data/rulehelpers.h"
#include "net/protocol/noticereaders.h"
#include "net/protocol/notify_seabattle.h"
#include "net/protocol/rysocket.h"
#include "net/protocol/sendrequest.h"
#include "net/protocol/worldconv.h"

namespace {

// Packs the outgoing sea battle requests and decodes what the server sends back. Requests go
// through the sendrequest helpers, which put category, subtype and serial ahead of the fields.
// Answers become an SSeaBattleReply that goes to Notify with an event chosen by the result.
// Notices are matched by subtype in kSeaBattleReaders, whose readers fill a local object and pass
// its address to target.Hand once the reads have succeeded, so that address is good only until
// Hand returns. The readers check the last read of a run and rely on the reader staying failed
// after an earlier short read.
constexpr BYTE kSeaBattle = 13;
constexpr BYTE kSeaBattleNotice = 106;
constexpr int kRequestBuffer = 32;
constexpr int kFireBuffer = 128;
constexpr int kNameCap = 63;

// Fills BF_EQUIP_SLOTS slots from four bytes apiece: e, f and the 16-bit g. A short message can
// leave the array partly filled, so callers must drop the object when this answers false.
bool ReadSlots(CMsgReader& in, SBFEquipSlot* slots)
{
    for (int i = 0; i < BF_EQUIP_SLOTS; ++i) {
        BYTE e = 0;
        BYTE f = 0;
        WORD g = 0;
        in.Byte(e);
        in.Byte(f);
        if (!in.Word(g)) return false;
        slots[i].m_nValue = e;
        // With g at 0 the slot keeps the item id and m_byValue it was constructed with. The byte f
        // has been consumed by then, which keeps the next slot aligned, but its value is dropped.
        if (g != 0) {
            slots[i].m_nItemID = MakeItemId(7, g);
            slots[i].m_byValue = f;
        }
    }
    return true;
}

// One of the three 10-bit fields of a packed value (shift 20, 10 or 0); a
// field above 1000 means none.
SHORT TenBits(DWORD packed, int shift)
{
    // The mask drops whatever lies above the field, so bits 30 and 31 never reach the result. For
    // packed = (250 << 20) | (1000 << 10) | 1023, shift 20 gives 250, shift 10 gives 1000, which
    // still counts as a value, and shift 0 gives -1.
    const DWORD v = (packed >> shift) & 0x3FF;
    return v > 1000 ? SHORT(-1) : SHORT(v);
}

// byte flags; byte b; 16-bit v; 32-bit id; coordinate pair.
bool ReadMine(CMsgReader& in, CBFMineNotifyObj& mine)
{
    BYTE flags = 0;
    BYTE b = 0;
    LONG v = 0;
    LONG id = 0;
    in.Byte(flags);
    in.Byte(b);
    in.ShortS(v);
    in.Long(id);
    D3DXVECTOR4 position;
    // The position is the last part of the record, so this test covers the four reads before it as
    // well. The mine is written only after it passes and stays untouched on failure.
    if (!ReadWorldPosition(in, position)) return false;
    mine.m_nID = id;
    mine.m_nValue = v;
    mine.m_nByteValue = b;
    // Each half of the byte is tested as a whole, so any bit in it sets the flag: 0x20 gives high
    // true and low false, 0x21 gives both.
    mine.m_bHighFlag = (flags & 0xF0) != 0;
    mine.m_bLowFlag = (flags & 0x0F) != 0;
    mine.m_vPosition = position;
    return true;
}

// Group of the long form of 106/8: three bytes, two 16-bit values, a flag
// byte, and a 32-bit value when bit 7 or 6 of the flag byte is set.
bool ReadDetailGroup(CMsgReader& in, CBFCharaDetailNotifyObj::SGroup& g)
{
    BYTE flags = 0;
    in.Byte(g.m_byValue1);
    in.Byte(g.m_byValue2);
    in.Byte(g.m_byValue3);
    in.Word(g.m_wValue1);
    in.Word(g.m_wValue2);
    if (!in.Byte(flags)) return false;
    // The 32-bit value is on the wire once even when both bits are set, and then both fields take
    // it. Flags 0xC5 store the same number in m_nValue1 and m_nValue2 and leave 5 in m_byFlags;
    // flags 0x05 have no value behind them, and reading one would eat into the next group.
    if (flags & 0xC0) {
        LONG value = 0;
        if (!in.Long(value)) return false;
        if (flags & 0x80) g.m_nValue1 = value;
        if (flags & 0x40) g.m_nValue2 = value;
    }
    g.m_byFlags = BYTE(flags & 0x3F);
    return true;
}

// ---- notification readers, one per message ----

// Subtype 1.
int ReadBFInfo(CMsgReader& in, const SNoticeTarget& target)
{
    CBFInfoNotifyObj o;
    LONG v1 = 0, v2 = 0;
    BYTE k = 0;
    int n = 0;
    in.Long(o.m_nID);
    ReadWorldPosition(in, o.m_vPosition);
    in.Long(v1);
    in.Long(v2);
    in.Long(o.m_nValue[0]);
    in.Long(o.m_nValue[1]);
    in.Byte(k);
    // The bound keeps the loop below inside m_entries; a larger count fails the message with -2.
    if (!in.Count8(n, BF_MAX_ENTRIES, -2)) return in.Error();
    for (int i = 0; i < n; ++i) {
        BYTE g = 0;
        in.Long(o.m_entries[i].m_nID);
        in.Byte(g);
        // The group is the upper half of the byte and the lower half is dropped: 0x35 gives group
        // 3.
        o.m_entries[i].m_nGroup = g >> 4;
    }
    if (!in.Ok()) return in.Error();
    // v1 and v2 are held raw while reading and converted from server distances once the whole
    // message is known to be complete.
    o.m_fScaled1 = FromServerDistance(v1);
    o.m_fScaled2 = FromServerDistance(v2);
    o.m_nByteValue = k;
    o.m_nCount = n;
    return target.Hand(&o);
}

// Subtype 2.
int ReadBFCharaDetail(CMsgReader& in, const SNoticeTarget& target)
{
    CBFCharaDetailNotifyObj o;
    BYTE c = 0;
    in.Long(o.m_nValueA);
    in.Long(o.m_nValueB);
    in.Byte(c);
    in.Word(o.m_wValueF);
    // The slots end the message, so a failure in any earlier field also surfaces here.
    if (!ReadSlots(in, o.m_slots)) return in.Error();
    o.m_nValueC = c;
    return target.Hand(&o);
}

// Subtype 3.
int ReadBFDerection(CMsgReader& in, const SNoticeTarget& target)
{
    CBFDerectionNotifyObj o;
    BYTE k = 0;
    BYTE n = 0;
    in.Byte(k);
    ReadWorldPosition(in, o.m_vPosition);
    in.String(o.m_strName, kNameCap);
    in.Byte(n);
    // n can be as high as 255 and needs no room check because the pairs go into a growing list.
    // The test inside the loop stops at the first pair that is cut short.
    for (int i = 0; i < n; ++i) {
        BYTE a = 0;
        BYTE b = 0;
        in.Byte(a);
        if (!in.Byte(b)) return in.Error();
        // A pair with a zero in either byte has been read but is not kept, so the list can end up
        // shorter than n.
        if (a != 0 && b != 0) o.m_list.AddTail({a, b});
    }
    if (!in.Ok()) return in.Error();
    o.m_nByteValue = k;
    return target.Hand(&o);
}

// Subtype 4.
int ReadBFChara(CMsgReader& in, const SNoticeTarget& target)
{
    CBFCharaNotifyObj o;
    in.Long(o.m_nValue[0]);
    in.Long(o.m_nValue[1]);
    if (!in.Ok()) return in.Error();
    return target.Hand(&o);
}

// Subtype 5.
int ReadBFAttackData(CMsgReader& in, const SNoticeTarget& target)
{
    CBFAttackDataNotifyObj o;
    BYTE f = 0;
    WORD g = 0;
    in.Long(o.m_nA);
    in.Long(o.m_nB);
    in.Byte(o.m_byC);
    in.Byte(o.m_byD);
    in.Byte(o.m_byE);
    in.Byte(f);
    if (!in.Word(g)) return in.Error();
    // f splits into two 4-bit halves and g into bit fields, with bit 15 of g ignored. For g =
    // 0x5A3C, bits 0 to 3 give 12, bits 4 to 7 give 3, bits 8 to 11 give 10, bit 12 is 1, bit 13
    // is 0 and bit 14 is 1.
    o.m_nFHigh = f >> 4;
    o.m_nFLow = f & 0x0F;
    o.m_nGBit14 = (g >> 14) & 1;
    o.m_byGBits0to3 = BYTE(g & 0x0F);
    o.m_nGBits4to7 = (g >> 4) & 0x0F;
    o.m_nGBits8to11 = (g >> 8) & 0x0F;
    o.m_nGBit12 = (g >> 12) & 1;
    o.m_nGBit13 = (g >> 13) & 1;
    return target.Hand(&o);
}

// Subtype 6.
int ReadBFDamageData(CMsgReader& in, const SNoticeTarget& target)
{
    CBFDamageDataNotifyObj o;
    in.Long(o.m_nID);
    in.Word(o.m_wValue1);
    in.Word(o.m_wValue2);
    if (!in.Byte(o.m_byValue)) return in.Error();
    return target.Hand(&o);
}

// Subtype 8.
int ReadBFCharaDetail8(CMsgReader& in, const SNoticeTarget& target)
{
    CBFCharaDetailNotifyObj o;
    BYTE k = 0;
    in.Long(o.m_nValueB);
    if (!in.Byte(k)) return in.Error();
    // Any nonzero k selects the long form with its two detail groups, and zero selects the short
    // form. The class is shared with subtype 2, and fields the chosen form does not carry keep
    // their defaults.
    if (k != 0) {
        in.Long(o.m_nValueD);
        if (!ReadDetailGroup(in, o.m_groups[0]) || !ReadDetailGroup(in, o.m_groups[1])) return in.Error();
        // Bit 7 takes part in choosing the form but is not stored: 0x83 gives 3, and 0x80 is still
        // the long form with a value of 0.
        o.m_nValueE = k & 0x7F;
    } else {
        in.Word(o.m_wValueF);
        // Slots here are two bytes long, without the 16-bit item number that ReadSlots expects, so
        // that helper cannot be used for this form.
        for (SBFEquipSlot& slot : o.m_slots) {
            BYTE e = 0;
            in.Byte(e);
            in.Byte(slot.m_byValue);
            slot.m_nValue = e;
        }
        if (!in.Ok()) return in.Error();
    }
    return target.Hand(&o);
}

// Subtype 9.
int ReadBFCrash(CMsgReader& in, const SNoticeTarget& target)
{
    CBFCrashNotifyObj o;
    for (auto& ship : o.m_ship) {
        in.Long(ship.m_nID);
        in.Word(ship.m_wValue);
    }
    if (!in.Ok()) return in.Error();
    return target.Hand(&o);
}

// Subtype 10.
int ReadBFChangeParam(CMsgReader& in, const SNoticeTarget& target)
{
    CBFChangeParamNotify o;
    BYTE n = 0;
    in.Byte(n);
    for (int i = 0; i < n; ++i) {
        CBFChangeParam p;
        DWORD t1 = 0;
        DWORD t2 = 0;
        in.Long(p.m_nID);
        in.Dword(t1);
        if (!in.Dword(t2)) return in.Error();
        // Five values come out of two packed words. The lowest field of t1 is not used, while t2
        // gives all three of its fields; t2 = (5 << 20) | (1023 << 10) | 7 yields 5, -1 and 7.
        p.m_nValue[0] = TenBits(t1, 20);
        p.m_nValue[1] = TenBits(t1, 10);
        p.m_nValue[2] = TenBits(t2, 20);
        p.m_nValue[3] = TenBits(t2, 10);
        p.m_nValue[4] = TenBits(t2, 0);
        o.m_list.AddTail(p);
    }
    if (!in.Ok()) return in.Error();
    return target.Hand(&o);
}

// Subtype 11.
int ReadSeaBattle11(CMsgReader& in, const SNoticeTarget& target)
{
    LONG value = 0;
    if (!in.Long(value)) return in.Error();
    // The object handed on is a bare LONG, so whoever receives this subtype must treat the pointer
    // as one.
    return target.Hand(&value);
}

// Subtype 12.
int ReadBFShootResult(CMsgReader& in, const SNoticeTarget& target)
{
    CBFShootResultNotifyObj o;
    in.Long(o.m_nID1);
    in.Long(o.m_nID2);
    in.Word(o.m_wValue1);
    if (!in.Word(o.m_wValue2)) return in.Error();
    return target.Hand(&o);
}

// Subtype 13.
int ReadBFCombatStart(CMsgReader& in, const SNoticeTarget& target)
{
    CBFCombatStartNotifyObj o;
    in.ByteS(o.m_nValue);
    in.Long(o.m_nID1);
    if (!in.Long(o.m_nID2)) return in.Error();
    return target.Hand(&o);
}

// Subtype 14.
int ReadBFCombat(CMsgReader& in, const SNoticeTarget& target)
{
    CBFCombatNotifyObj o;
    in.Long(o.m_nID);
    in.Word(o.m_wValue1);
    in.Byte(o.m_byValue1);
    in.Byte(o.m_byValue2);
    in.Long(o.m_nValue);
    in.Word(o.m_wValue2);
    in.Byte(o.m_byValue3);
    if (!in.Byte(o.m_byValue4)) return in.Error();
    return target.Hand(&o);
}

// Subtypes 15, 16, 17 and 18.
int ReadBFMagic(CMsgReader& in, const SNoticeTarget& target)
{
    CBFMagicNotifyObj o;
    in.Long(o.m_nID);
    in.Word(o.m_wValue);
    if (!in.Byte(o.m_byValue)) return in.Error();
    // Subtypes 15 and 16 end after the byte above. 17 and 18 go on with a target list, in which 17
    // has two 16-bit values after each id and 18 has the id alone.
    if (target.subtype >= 17) {
        // The count is signed, so bytes from 0x80 up turn negative and are handled like 0: no
        // targets are read and the notice is still handed on.
        signed char n = 0;
        if (!in.Byte(n)) return in.Error();
        if (n > 0) {
            o.m_arrTarget.SetSize(n);
            for (int i = 0; i < n; ++i) {
                CBFMagicNotifyObj::STarget& t = o.m_arrTarget[i];
                in.Long(t.m_nID);
                if (target.subtype == 17) {
                    in.Word(t.m_wValue1);
                    in.Word(t.m_wValue2);
                }
            }
            if (!in.Ok()) return in.Error();
        }
    }
    return target.Hand(&o);
}

// Subtype 19.
int ReadBFMine(CMsgReader& in, const SNoticeTarget& target)
{
    CBFMineNotifyObj o;
    if (!ReadMine(in, o)) return in.Error();
    return target.Hand(&o);
}

// Subtype 20.
int ReadBFMine20(CMsgReader& in, const SNoticeTarget& target)
{
    CBFMineNotifyObj o;
    LONG v = 0;
    in.ShortS(v);
    in.ByteU(o.m_nByteValue2);
    if (!in.Long(o.m_nID)) return in.Error();
    // This form shares its class with subtype 19 but carries no position or flag byte, so those
    // fields stay at their defaults.
    o.m_nValue = v;
    return target.Hand(&o);
}

// Subtype 21.
int ReadBFMineExplode(CMsgReader& in, const SNoticeTarget& target)
{
    CBFMineExplodeNotifyObj o;
    in.Long(o.m_nID);
    in.ShortS(o.m_nValue);
    if (!ReadWorldPosition(in, o.m_vPosition)) return in.Error();
    return target.Hand(&o);
}

// Subtype 22.
int ReadBFMineDamage(CMsgReader& in, const SNoticeTarget& target)
{
    CBFMineDamageNotifyObj o;
    WORD p = 0;
    in.Long(o.m_nID);
    in.Word(p);
    in.ShortS(o.m_nValue2);
    if (!in.ShortS(o.m_nValue3)) return in.Error();
    // Bit 15 is a flag packed on top of a 15-bit value: 0x8064 gives value 100 with the flag set.
    o.m_nValue = p & 0x7FFF;
    o.m_bFlag = (p >> 15) & 1;
    return target.Hand(&o);
}

// Subtype 23.
int ReadBFDefeatShip(CMsgReader& in, const SNoticeTarget& target)
{
    CBFDefeatShipNotifyObj o;
    BYTE flags = 0;
    in.Byte(flags);
    in.Long(o.m_nID1);
    if (!in.Long(o.m_nID2)) return in.Error();
    // The two lowest bits are separate flags: a byte of 2 clears the first and sets the second.
    o.m_bFlag1 = flags & 1;
    o.m_bFlag2 = (flags >> 1) & 1;
    return target.Hand(&o);
}

// Subtype 24.
int ReadBFNewShip(CMsgReader& in, const SNoticeTarget& target)
{
    CBFNewShipNotifyObj o;
    in.Long(o.m_nID);
    in.Long(o.m_nValue);
    for (LONG& w : o.m_nWord) in.WordU(w);
    if (!in.ByteU(o.m_nByteValue)) return in.Error();
    return target.Hand(&o);
}

// Subtype 25.
int ReadBFReconnection(CMsgReader& in, const SNoticeTarget& target)
{
    CBFReconnectionNotifyObj o;
    // Holds the seven leading 32-bit values in wire order until the message has been read to its
    // end: id, position pair, two distances, two plain values. The assignments at the bottom
    // depend on these indexes.
    LONG w[7] = {};
    int n = 0;
    for (LONG& v : w) in.Long(v);
    if (!in.Count8(n, BF_MAX_ENTRIES, -2)) return in.Error();
    for (int i = 0; i < n; ++i) {
        CBFReconnectionNotifyObj::SEntry& e = o.m_entries[i];
        BYTE g = 0;
        in.Long(e.m_nID);
        for (WORD& v : e.m_wValue) in.Word(v);
        in.Byte(g);
        in.Long(e.m_nValue);
        e.m_nGroup = g >> 4;
    }
    in.ByteU(o.m_nByteValue);
    in.Word(o.m_wValue);
    if (!ReadSlots(in, o.m_slots)) return in.Error();
    // As a signed count, a byte from 0x80 up makes the loop below run zero times, leaving the mine
    // list empty.
    signed char m = 0;
    if (!in.Byte(m)) return in.Error();
    o.m_listMine.RemoveAll();
    for (int i = 0; i < m; ++i) {
        CBFMineNotifyObj mine;
        // One incomplete mine rejects the whole notice, including the entries and slots already
        // read.
        if (!ReadMine(in, mine)) return in.Error();
        o.m_listMine.AddTail(mine);
    }
    o.m_nID = w[0];
    // The position pair came in with the plain values, so it is converted here and not through
    // ReadWorldPosition.
    FromServerPosition(&o.m_vPosition, w[1], w[2]);
    o.m_fScaled1 = FromServerDistance(w[3]);
    o.m_fScaled2 = FromServerDistance(w[4]);
    o.m_nValue[0] = w[5];
    o.m_nValue[1] = w[6];
    o.m_nCount = n;
    return target.Hand(&o);
}

// Subtype 26.
int ReadBFReinforce(CMsgReader& in, const SNoticeTarget& target)
{
    CBFReinforceNotifyObj o;
    if (!in.String(o.m_strText, kNameCap)) return in.Error();
    return target.Hand(&o);
}

// The sea battle notifications by subtype.
constexpr SNoticeReaderEntry kSeaBattleReaders[] = {
    {1, ReadBFInfo},         {2, ReadBFCharaDetail}, {3, ReadBFDerection},    {4, ReadBFChara},
    {5, ReadBFAttackData},   {6, ReadBFDamageData},  {8, ReadBFCharaDetail8}, {9, ReadBFCrash},
    {10, ReadBFChangeParam}, {11, ReadSeaBattle11},  {12, ReadBFShootResult}, {13, ReadBFCombatStart},
    {14, ReadBFCombat},      {15, ReadBFMagic},      {16, ReadBFMagic},       {17, ReadBFMagic},
    {18, ReadBFMagic},       {19, ReadBFMine},       {20, ReadBFMine20},      {21, ReadBFMineExplode},
    {22, ReadBFMineDamage},  {23, ReadBFDefeatShip}, {24, ReadBFNewShip},     {25, ReadBFReconnection},
    {26, ReadBFReinforce},
};

}  // namespace

int CRySocket::SendSeaBattleCommand(int subtype, DWORD targetID)
{
    // An unknown subtype is turned away before SendSerial runs, so no serial is used up. Otherwise
    // the answer is the serial, -1 when the socket refuses, or 0 when packing fails.
    if (subtype < 1 || subtype > 4) return 0;
    return sendrequest::SendSerial<kRequestBuffer>(*this, kSeaBattle, BYTE(subtype), 0,
                                                   [&](CMsgWriter& out, SHORT) { return out.Dword(targetID); });
}

int CRySocket::SendSeaBattleFire(DWORD targetID, const BYTE* weapons, int count)
{
    return sendrequest::SendSerial<kFireBuffer>(*this, kSeaBattle, 5, 0, [&](CMsgWriter& out, SHORT) {
        // This test runs inside the packing step, after the serial was taken, so a bad count or a
        // missing list answers 0 and still uses up a serial. Of the 128 bytes, 4 go to the head, 4
        // to the target and 1 to the count, which leaves 119 for weapons.
        if (count < 0 || count > 255 || (count > 0 && !weapons)) return false;
        out.Dword(targetID);
        out.Byte(count);
        for (int i = 0; i < count; ++i) out.Byte(weapons[i]);
        return out.Ok();
    });
}

int CRySocket::SendSeaBattlePanelRequest()
{
    // The request is just the four-byte head. SendResult reduces the outcome to 1 or 0, so the
    // caller does not learn the serial.
    return sendrequest::SendResult<kRequestBuffer>(*this, kSeaBattle, 6, 0, [](CMsgWriter&, SHORT) { return true; });
}

int CRySocket::ReceiveSeaBattleReply(const BYTE* data, int length)
{
    CMsgReader in(data, length, 1);
    BYTE subtype = 0;
    SSeaBattleReply reply;
    in.Byte(subtype);
    if (!in.Ok()) return in.Error();
    // The range matches the requests above: 1 to 4 from SendSeaBattleCommand, 5 from the fire
    // request and 6 from the panel request. Anything else answers -1 before the serial is read.
    if (subtype < 1 || subtype > 6) return -1;
    in.Short(reply.m_nSerial);
    in.Short(reply.m_nResult);
    if (!in.Ok()) return in.Error();
    // A result of 1 raises the OK event and any other the failed event. Either way the handler
    // answers 0, since the message itself was understood.
    Notify(sendrequest::ResultEvent(reply.m_nResult), kSeaBattle, subtype, reply.m_nResult, &reply);
    return 0;
}

int CRySocket::ReceiveSeaBattle(const BYTE* data, int length)
{
    CMsgReader in(data, length, 1);
    BYTE subtype = 0;
    if (!in.Byte(subtype)) return in.Error();
    // The subtype travels in the target too, because ReadBFMagic serves four subtypes and branches
    // on it.
    return RunReader(kSeaBattleReaders, in, SNoticeTarget{*this, kSeaBattleNotice, subtype});
}
