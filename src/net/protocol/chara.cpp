// Character requests and their answers (category 10) and character
// notifications (category 101).
#include <algorithm>
#include <cstring>

#include "data/mempack.h"
#include "data/rulehelpers.h"
#include "net/protocol/noticereaders.h"
#include "net/protocol/characache.h"
#include "net/protocol/msgio.h"
#include "net/protocol/notify_chara.h"
#include "net/protocol/notify_field.h"
#include "net/protocol/notify_seabattle.h"
#include "net/protocol/rysocket.h"
#include "net/protocol/sendrequest.h"
#include "net/protocol/worldconv.h"

namespace {

constexpr BYTE kCategory = 10;
constexpr BYTE kNotifyCategory = 101;
// Used for requests with a few values; a body that outgrows it needs a larger size, as
// kCreateBuffer gives the creation record.
constexpr int kRequestBuffer = 64;
constexpr int kCreateBuffer = 4096;
constexpr int kSettingsBuffer = 128;

// The server's "no usable outline" result.
constexpr SHORT kNoOutline = -5998;
// An outline answer without a record for a character not in the list.
constexpr SHORT kNoCharacter = -1011;

// Receive areas of the counted lists.
constexpr int kMaxCharaRecords = 32;
// Sizes the part arrays of each record in the character list answer. ReadGameCharacter3 refuses a
// higher count instead of cutting it, since the bytes of the surplus parts would be taken for the
// next fields.
constexpr int kMaxCharaParts = 6;
// Bounds the id list of each side in the battle notification, which is read into local arrays of
// this length before the object's arrays are sized.
constexpr int kMaxOtherBattleSide = 15;

using sendrequest::ResultEvent;

// ---- wire forms shared by the character messages -------------------------

// A signed 16-bit speed, kept x 10.
bool ReadSpeed(CMsgReader& in, float& out)
{
    // On a failed read out keeps its value, which callers accept because they test the reader
    // before they hand the object on. A wire value of 123 gives 1230.0.
    SHORT v = 0;
    if (!in.Short(v)) return false;
    out = float(v) * 10.0f;
    return true;
}

// Signed milliseconds, at least 1, kept as seconds.
bool ReadDuration(CMsgReader& in, float& out)
{
    // 1500 gives 1.5 seconds, while 0 and -20 both give 0.001, so a successful read cannot leave a
    // duration of zero or less.
    SHORT v = 0;
    if (!in.Short(v)) return false;
    out = float(v < 1 ? 1 : v) * 0.001f;
    return true;
}

// Three 10-bit values of a 32-bit word, bits 20..29, 10..19 and 0..9;
// above 1000 a value stands for -1.
void SplitTriple(DWORD word, SHORT out[3])
{
    // The masks drop bits 30 and 31. The word 0x064323FF splits into 100, 200 and 1023, and the
    // last one comes out as -1.
    const DWORD parts[3] = {(word >> 20) & 0x3FF, (word >> 10) & 0x3FF, word & 0x3FF};
    // The limit itself is an ordinary value: 1000 stays 1000, and 1001 to 1023 become -1.
    for (int i = 0; i < 3; ++i) out[i] = parts[i] > 1000 ? SHORT(-1) : SHORT(parts[i]);
}

// The move flags byte: field D bits 0..2, field C bits 3..5, field E bits
// 6..7.
template <class T>
void SplitMoveFlags(BYTE flags, T& o)
{
    // A template, because the ship notifications and the full status answer keep the same three
    // fields in different objects. The byte 0x9D gives 5 for D, 3 for C and 2 for E.
    o.m_dwFieldD = flags & 7;
    o.m_dwFieldC = (flags >> 3) & 7;
    o.m_dwFieldE = (flags >> 6) & 3;
}

void PutPackedPosition(CMsgWriter& out, const D3DXVECTOR4& position)
{
    // Only x and z are sent, not the height. A failed write shows only in the writer's state,
    // which SendSteer tests with Ok.
    LONG x = 0;
    LONG z = 0;
    ToServerPosition(&position, &x, &z);
    out.PackedPosition(x, z);
}

void PutDirection(CMsgWriter& out, const D3DXVECTOR4& direction) { out.Byte(BYTE(DirectionToAngle(&direction))); }

void PutChatColours(CMsgWriter& out, const CRySocket::SClientSettings& s)
{
    for (DWORD colour : s.dwChatColour) out.Dword(colour);
}

// Putting the value together from single bytes needs no aligned pointer and gives the same result
// on a host of either byte order: 0x34, 0x12 reads as 0x1234.
WORD Le16(const BYTE* p) { return WORD(p[0] | (p[1] << 8)); }
DWORD Le32(const BYTE* p) { return DWORD(p[0]) | (DWORD(p[1]) << 8) | (DWORD(p[2]) << 16) | (DWORD(p[3]) << 24); }

// Fills an outline object from a record (multi-byte values little-endian,
// offsets from the first data byte; the record's unused tail is zero).
void FillOutline(CCharaOutlineNotifyObj& o, const SOutlineRecord& r)
{
    const BYTE* d = r.data;
    o.m_byOutlineKind = r.byKind;
    // The kind decides how the data bytes are laid out. Records fresh from the server and records
    // from the cache both come through here, so a changed offset affects both. An unknown kind is
    // stored, and the rest of the object keeps its initial values.
    switch (r.byKind) {
    case 0:
        o.m_appearance.Unpack(d);
        // The six ids stand in bytes 16 to 27 and the six colours in bytes 28 to 39, not in pairs.
        // Part 2 thus takes its id from offset 20 and its colours from offset 32.
        for (int i = 0; i < 6; ++i)
            SetLookEntry(o.m_parts, i, Le16(d + 16 + 2 * static_cast<std::size_t>(i)),
                         Le16(d + 28 + 2 * static_cast<std::size_t>(i)));
        break;
    case 1:
        std::memcpy(o.m_byShip, d, sizeof o.m_byShip);
        // The cast to SHORT keeps the sign of the item number: 0xFFFF reaches MakeItemIdSigned as
        // -1, not as 65535.
        o.m_nItemID1 = MakeItemIdSigned(10, SHORT(Le16(d + 8)));
        o.m_nItemID2 = MakeItemIdSigned(11, SHORT(Le16(d + 10)));
        o.m_wShipValue = Le16(d + 12);
        break;
    case 2:
        o.m_byPlaceKind = d[12];
        // The coordinates are signed 32-bit values at offsets 0, 4 and 8, scaled by 10. The cast
        // to LONG is needed because Le32 gives an unsigned value, and a negative coordinate would
        // otherwise turn into a huge positive one.
        o.m_vPlacePosition = D3DXVECTOR4(float(LONG(Le32(d))) * 10.0f, float(LONG(Le32(d + 4))) * 10.0f,
                                         float(LONG(Le32(d + 8))) * 10.0f, 1.0f);
        AngleToDirection(&o.m_vPlaceDirection, static_cast<signed char>(d[13]));
        // This second pair is only 16 bits wide and goes through SHORT for its sign: 0xFFF6 gives
        // -100.0.
        o.m_fX2 = float(SHORT(Le16(d + 14))) * 10.0f;
        o.m_fZ2 = float(SHORT(Le16(d + 16))) * 10.0f;
        o.m_nPlaceValue = SHORT(Le16(d + 18));
        break;
    default: break;
    }
}

// The status block of notice 101/10, read little-endian through a memory
// pack: one value per set bit 0..18 of the mask. False when the block ends
// before the mask's values do.
bool ReadStatusChanges(CCharaStatusNotifyObj& o, const BYTE* block, int size)
{
    // The block has no field marks: the mask alone says which values are there, and they stand in
    // ascending bit order. Reading one with the wrong width shifts all that follow. Mask 0x821 has
    // bits 0, 5 and 11, so ten bytes are used, for m_dwStatus1, m_wCounter[0] and a double word
    // with two gauges.
    CMemPack pack(block, DWORD(size));
    const DWORD mask = o.m_dwChangeMask;
    // Set bits above 18 are passed over without an error.
    for (int bit = 0; bit <= 18; ++bit) {
        if (!(mask & (1u << bit))) continue;
        if (bit == 0) {
            o.m_dwStatus1 = pack.ReadDWord();
        } else if (bit <= 4) {
            // Bits 1 to 4 fill m_nGauge[0] to m_nGauge[3], and bits 5 to 10 below fill
            // m_wCounter[0] to m_wCounter[5].
            o.m_nGauge[bit - 1] = pack.ReadShort();
        } else if (bit <= 10) {
            o.m_wCounter[bit - 5] = pack.ReadWord();
        } else if (bit == 11) {
            // One bit covers two gauges, the low half first. 0x0064FFFF sets m_nGauge5 to -1 and
            // m_nGauge6 to 100.
            const DWORD v = pack.ReadDWord();
            o.m_nGauge5 = SHORT(v & 0xFFFF);
            o.m_nGauge6 = SHORT(v >> 16);
        } else if (bit == 12) {
            AngleToDirection(&o.m_vDirection1, pack.ReadChar());
        } else if (bit == 13) {
            o.m_byState1 = pack.ReadByte();
        } else if (bit == 14) {
            AngleToDirection(&o.m_vDirection2, pack.ReadChar());
        } else if (bit == 15) {
            o.m_byState2 = pack.ReadByte();
        } else if (bit == 16) {
            o.m_byState3 = pack.ReadByte();
        } else if (bit == 17) {
            o.m_dwPackedState = pack.ReadDWord();
        } else {
            o.m_wCounter7 = pack.ReadWord();
        }
        // Tested after each value, so a short block ends the loop at once. The object is partly
        // filled by then, and the caller drops it.
        if (pack.IsFailed()) return false;
    }
    return true;
}

// Answers 10/45 and 10/46 share their start.
void ReadStatusHead(CMsgReader& in, CCharaStatusNotifyObj& o)
{
    // Six gauges are packed in two words of three. The first word fills m_nGauge[0] to
    // m_nGauge[2], the second m_nGauge[3], m_nGauge5 and m_nGauge6. No read is tested here, so the
    // caller must test the reader before it uses the object.
    DWORD g1 = 0;
    DWORD g2 = 0;
    in.Dword(o.m_dwStatus1);
    in.Dword(o.m_dwStatus2);
    in.Dword(o.m_dwStatus3);
    in.Dword(g1);
    in.Dword(g2);
    SHORT a[3];
    SHORT b[3];
    SplitTriple(g1, a);
    SplitTriple(g2, b);
    o.m_nGauge[0] = a[0];
    o.m_nGauge[1] = a[1];
    o.m_nGauge[2] = a[2];
    o.m_nGauge[3] = b[0];
    o.m_nGauge5 = b[1];
    o.m_nGauge6 = b[2];
}

void ReadStatusFlags(CMsgReader& in, CCharaStatusNotifyObj& o)
{
    // Bits 4 and 5 are ignored. The byte 0xC5 gives 5 for m_byFlagsLow and 1 for both m_dwFlag6
    // and m_dwFlag7.
    BYTE flags = 0;
    in.Byte(flags);
    o.m_byFlagsLow = flags & 0x0F;
    o.m_dwFlag6 = (flags >> 6) & 1;
    o.m_dwFlag7 = (flags >> 7) & 1;
}

// ---- notification readers, one per message ----

// The optional last byte of the server texts: 255 or absent means none.
void ReadServerTextOption(CMsgReader& in, CServerMessageNotifyObj& o)
{
    if (in.Remaining() > 0) {
        // The sign counts: 3 gives 3 and 254 gives -2, while 255, which would be -1, leaves
        // m_nOption at its initial value.
        BYTE b = 0;
        in.Byte(b);
        // The option is a signed byte on the wire.
        if (b != 255) o.m_nOption = static_cast<signed char>(b);  // NOLINT(bugprone-signed-char-misuse)
    }
}

void ReadTrace(CMsgReader& in, LONG& state, CString& name1, CString& name2)
{
    in.ByteS(state);
    // A message may end after the state or after the first name. Testing the remaining length
    // before each string keeps that from being an error, and a name that was not sent stays as it
    // was.
    if (in.Remaining() > 0) in.String(name1, 64);
    if (in.Remaining() > 0) in.String(name2, 64);
}

// Subtypes 1 and 2.
int ReadServerMessage(CMsgReader& in, const SNoticeTarget& target)
{
    CServerMessageNotifyObj o;
    in.String(o.m_strText, 384);
    ReadServerTextOption(in, o);
    if (!in.Ok()) return in.Error();
    return target.Hand(o);
}

// Subtype 3.
int ReadServerMessage3(CMsgReader& in, const SNoticeTarget& target)
{
    CServerMessageNotifyObj o;
    in.Long(o.m_nCharaID);
    in.String(o.m_strName, 63);
    in.String(o.m_strText, 384);
    ReadServerTextOption(in, o);
    if (!in.Ok()) return in.Error();
    return target.Hand(o);
}

// Subtypes 4, 5 and 38.
int ReadCharaAction(CMsgReader& in, const SNoticeTarget& target)
{
    CCharaActionNotifyObj o;
    in.Long(o.m_nCharaID);
    // One form serves three subtypes: 38 sets the sub-action, 4 and 5 the action. The member that
    // is not set keeps its initial value.
    in.ByteS(target.subtype == 38 ? o.m_nSubAction : o.m_nAction);
    if (!in.Ok()) return in.Error();
    return target.Hand(o);
}

// Subtypes 6, 7 and 8.
int ReadCharaAction6(CMsgReader& in, const SNoticeTarget& target)
{
    CCharaActionNotifyObj o;
    in.Long(o.m_nCharaID);
    ReadWorldPosition(in, o.m_vPosition);
    // Subtype 6 has position, direction and speed; 7 leaves out the direction and 8 the speed.
    // Reading a field that is not sent would take the bytes of the next one or run past the end,
    // so these tests must match the wire form.
    if (target.subtype != 7) ReadWorldDirection(in, o.m_vDirection);
    if (target.subtype != 8) ReadSpeed(in, o.m_fSpeed);
    if (!in.Ok()) return in.Error();
    // Its message has no action byte, so the action is set here; 6 and 8 leave m_nAction at its
    // initial value.
    if (target.subtype == 7) o.m_nAction = 1;
    return target.Hand(o);
}

// Subtype 9.
int ReadField(CMsgReader& in, const SNoticeTarget& target)
{
    CFieldNotifyObj o;
    in.Dword(o.m_dwFieldID);
    in.ByteS(o.m_nFieldState);
    if (!in.Ok()) return in.Error();
    return target.Hand(o);
}

// Subtype 10.
int ReadCharaStatus(CMsgReader& in, const SNoticeTarget& target)
{
    CCharaStatusNotifyObj o;
    // The length that arrived comes back in size, and the pack is built over that many bytes, so
    // the uninitialised rest of the array lies outside its range.
    BYTE block[127];
    int size = 0;
    in.Long(o.m_nCharaID);
    // The mask has to be in the object before ReadStatusChanges runs, which takes it from there.
    in.Dword(o.m_dwChangeMask);
    in.Block(block, int(sizeof block), &size);
    if (!in.Ok()) return in.Error();
    // A block shorter than its mask asks for is malformed.
    if (!ReadStatusChanges(o, block, size)) return -1;
    return target.Hand(o);
}

// Subtype 11.
int ReadCharaCommandExec(CMsgReader& in, const SNoticeTarget& target)
{
    CCharaCommandExecNotifyObj o;
    in.Long(o.m_nCharaID);
    in.Byte(o.m_byValue);
    if (!in.Ok()) return in.Error();
    return target.Hand(o);
}

// Subtype 12.
int ReadCharaTrouble(CMsgReader& in, const SNoticeTarget& target)
{
    CCharaTroubleNotifyObj o;
    in.Long(o.m_nCharaID);
    in.Dword(o.m_dwValue);
    if (!in.Ok()) return in.Error();
    return target.Hand(o);
}

// Subtype 13.
int ReadCharaShipTrouble(CMsgReader& in, const SNoticeTarget& target)
{
    CCharaShipTroubleNotifyObj o;
    in.Long(o.m_nCharaID);
    in.Byte(o.m_byValue);
    if (!in.Ok()) return in.Error();
    return target.Hand(o);
}

// Subtypes 14, 15 and 16.
int ReadCharaCondition(CMsgReader& in, const SNoticeTarget& target)
{
    CCharaConditionNotifyObj o;
    in.Long(o.m_nCharaID);
    // Subtype 14 carries only the condition, 15 only the value, and 16 both with the condition
    // first.
    if (target.subtype != 15) in.Word(o.m_wCondition);
    if (target.subtype != 14) {
        LONG v = 0;
        in.ByteU(v);
        o.m_dwValue = DWORD(v);
    }
    if (!in.Ok()) return in.Error();
    return target.Hand(o);
}

// Subtype 17.
int ReadCharaUserState(CMsgReader& in, const SNoticeTarget& target)
{
    CCharaUserStateNotifyObj o;
    in.Long(o.m_nCharaID);
    in.Byte(o.m_byState);
    if (!in.Ok()) return in.Error();
    return target.Hand(o);
}

// Subtype 18.
int ReadCharaAppeal(CMsgReader& in, const SNoticeTarget& target)
{
    CCharaAppealNotifyObj o;
    in.Long(o.m_nCharaID);
    in.Byte(o.m_byAppeal);
    if (!in.Ok()) return in.Error();
    return target.Hand(o);
}

// Subtype 19.
int ReadCharaAppealComment(CMsgReader& in, const SNoticeTarget& target)
{
    CCharaAppealCommentNotifyObj o;
    in.Long(o.m_nCharaID);
    in.String(o.m_strComment, 48);
    if (!in.Ok()) return in.Error();
    return target.Hand(o);
}

// Subtype 20: consumed, nothing to hand on.
int ReadCharaNotify20(CMsgReader& /*in*/, const SNoticeTarget& /*target*/) { return 0; }

// Subtypes 21, 22, 23, 47, 61, 62 and 63.
int ReadCharaNotifyBase(CMsgReader& in, const SNoticeTarget& target)
{
    // These subtypes carry just the character id, so the subtype in target is all that tells the
    // receiver one event from another.
    CCharaNotifyBaseObj o;
    if (!in.Long(o.m_nCharaID)) return in.Error();
    return target.Hand(o);
}

// Subtypes 24, 25 and 81.
int ReadCharaAction24(CMsgReader& in, const SNoticeTarget& target)
{
    // This form names no character, so m_nCharaID keeps its initial value.
    CCharaActionNotifyObj o;
    ReadWorldPosition(in, o.m_vPosition);
    ReadWorldDirection(in, o.m_vDirection);
    if (!in.Ok()) return in.Error();
    return target.Hand(o);
}

// Subtypes 26, 27, 28, 29 and 30.
int ReadShip(CMsgReader& in, const SNoticeTarget& target)
{
    CShipNotifyObj o;
    signed char heading = 0;
    in.Long(o.m_nCharaID);
    ReadWorldPosition(in, o.m_vPosition);
    // The raw heading is fetched beside the vector because both are needed: the vector to work out
    // the path's points, the heading for the path's angles.
    ReadWorldDirection(in, o.m_vDirection, &heading);
    const float h = HeadingToRadians(heading);
    const D3DXVECTOR4& p = o.m_vPosition;
    auto along = [](const D3DXVECTOR4& from, const D3DXVECTOR4& dir, float length) {
        return D3DXVECTOR4(from.x + dir.x * length, from.y + dir.y * length, from.z + dir.z * length, from.w);
    };
    // A straight move, sent as one signed length along the ship's direction.
    if (target.subtype == 26) {
        SHORT v = 0;
        in.Short(v);
        ReadDuration(in, o.m_fDuration);
        o.m_dwMoveKind = 1;
        o.m_vPath[0] = p;
        // The wire length is in tens and the middle point lies halfway: a length of 20 puts the
        // three points 0, 100 and 200 away from the start.
        o.m_vPath[1] = along(p, o.m_vDirection, float(v) * 5.0f);
        o.m_vPath[2] = along(p, o.m_vDirection, float(v) * 10.0f);
        o.m_fPathAngle[0] = o.m_fPathAngle[1] = o.m_fPathAngle[2] = h;
    } else if (target.subtype == 27) {
        // A move of two legs, each sent as a heading, a direction and a length. The second leg
        // starts where the first ends, so m_vPath[1] must be set before m_vPath[2]. Lengths of 30
        // and 10 give legs of 300 and 100.
        signed char t1 = 0;
        signed char t2 = 0;
        D3DXVECTOR4 d1;
        D3DXVECTOR4 d2;
        SHORT l1 = 0;
        SHORT l2 = 0;
        in.Byte(t1);
        ReadWorldDirection(in, d1);
        in.Short(l1);
        in.Byte(t2);
        ReadWorldDirection(in, d2);
        in.Short(l2);
        ReadDuration(in, o.m_fDuration);
        o.m_dwMoveKind = 1;
        o.m_vPath[0] = p;
        o.m_vPath[1] = along(o.m_vPath[0], d1, float(l1) * 10.0f);
        o.m_vPath[2] = along(o.m_vPath[1], d2, float(l2) * 10.0f);
        o.m_fPathAngle[0] = h;
        o.m_fPathAngle[1] = HeadingToRadians(t1);
        o.m_fPathAngle[2] = HeadingToRadians(t2);
    } else {
        ReadDuration(in, o.m_fDuration);
        // Subtype 28 becomes move kind 3, 29 kind 4 and 30 kind 2, while 26 and 27 above share
        // kind 1.
        o.m_dwMoveKind = target.subtype == 28 ? 3 : (target.subtype == 29 ? 4 : 2);
        o.m_vPath[0] = p;
        o.m_fPathAngle[0] = h;
        // For 29 and 30 the three points coincide, which makes a path without length. For 28 only
        // the first point and angle are set, and the others keep their initial values.
        if (target.subtype != 28) {
            o.m_vPath[1] = o.m_vPath[2] = p;
            o.m_fPathAngle[1] = o.m_fPathAngle[2] = h;
        }
    }
    // The flags follow the subtype's own fields in all five forms, so each branch above has to
    // read its part completely or this byte is taken from the wrong place.
    BYTE flags = 0;
    in.Byte(flags);
    SplitMoveFlags(flags, o);
    // The last byte is optional. m_dwExtraPresent lets the receiver tell a 0 that was sent from a
    // byte that was not.
    if (in.Remaining() > 0) {
        BYTE extra = 0;
        in.Byte(extra);
        o.m_dwExtra = extra;
        o.m_dwExtraPresent = 1;
    }
    // One test covers the reads above; a path worked out from failed reads is thrown away here
    // together with o.
    if (!in.Ok()) return in.Error();
    return target.Hand(o);
}

// Subtype 31.
int ReadCharaStatus31(CMsgReader& in, const SNoticeTarget& target)
{
    // Only one value of the status arrives, so the change mask and the character id in o are at
    // their initial values.
    CCharaStatusNotifyObj o;
    if (!in.Dword(o.m_dwValue6)) return in.Error();
    return target.Hand(o);
}

// Subtypes 32 and 33.
int ReadShipSailrate(CMsgReader& in, const SNoticeTarget& target)
{
    CShipSailrateNotifyObj o;
    if (!in.Byte(o.m_bySailRate)) return in.Error();
    return target.Hand(o);
}

// Subtype 34.
int ReadShipFollow(CMsgReader& in, const SNoticeTarget& target)
{
    CShipFollowNotifyObj o;
    ReadTrace(in, o.m_nState, o.m_strName1, o.m_strName2);
    if (!in.Ok()) return in.Error();
    return target.Hand(o);
}

// Subtypes 35 and 67.
int ReadSkillUse(CMsgReader& in, const SNoticeTarget& target)
{
    CSkillUseNotifyObj o;
    in.Long(o.m_nCharaID);
    in.Word(o.m_wSkill);
    // Each word packs two numbers: 0x3005 gives 5 in wLow and 3 in wHigh.
    for (CSkillUseNotifyObj::SEntry& e : o.m_entries) {
        WORD w = 0;
        in.Word(w);
        e.wLow = WORD(w & 0x0FFF);
        e.wHigh = WORD(w >> 12);
    }
    // The target may be left off the end, in which case m_dwTarget keeps its initial value.
    if (in.Remaining() > 0) in.Dword(o.m_dwTarget);
    if (!in.Ok()) return in.Error();
    return target.Hand(o);
}

// Subtype 36.
int ReadSkillAttention(CMsgReader& in, const SNoticeTarget& target)
{
    CSkillAttentionNotifyObj o;
    WORD values[3];
    int count = 0;
    if (!in.WordArray(values, 3, &count)) return in.Error();
    // Only the values that arrived are added; the rest of the local array is uninitialised.
    for (int i = 0; i < count; ++i) o.m_arrValues.Add(values[i]);
    return target.Hand(o);
}

// Subtype 37.
int ReadCharaOutsight(CMsgReader& in, const SNoticeTarget& target)
{
    CCharaOutsightNotifyObj o;
    DWORD ids[64];
    int count = 0;
    if (!in.DwordArray(ids, 64, &count)) return in.Error();
    for (int i = 0; i < count; ++i) o.AddTail(ids[i]);
    return target.Hand(o);
}

// Subtype 39.
int ReadCharaBazaar(CMsgReader& in, const SNoticeTarget& target)
{
    CCharaBazaarNotifyObj o;
    CCharaBazaarNotifyObj::SRecord& r = o.m_record;
    DWORD ignored = 0;
    CString title;
    int count = 0;
    // The value is not kept, but it has to be read, as the following fields stand behind it.
    in.Dword(ignored);
    in.Dword(r.dwValue2);
    in.String(title, 63);
    in.Dword(r.dwValue1);
    // The limit given to Count8 is what keeps the loop below within r.entries.
    in.Count8(count, CCharaBazaarNotifyObj::MAX_ENTRIES);
    for (int i = 0; i < count; ++i) {
        LONG amount = 0;
        in.Dword(r.entries[i].dwItem);
        in.WordU(amount);
        r.entries[i].dwAmount = DWORD(amount);
    }
    if (!in.Ok()) return in.Error();
    r.dwCount = DWORD(count);
    // At most TITLE_LENGTH - 1 characters are copied, which leaves the last place for the end
    // mark. The copy writes no end mark itself, so it relies on szTitle being zero from the start.
    const int units = title.GetLength() < CCharaBazaarNotifyObj::TITLE_LENGTH - 1
                          ? title.GetLength()
                          : CCharaBazaarNotifyObj::TITLE_LENGTH - 1;
    std::memcpy(r.szTitle, title.GetString(), std::size_t(units) * sizeof(WCHAR));
    return target.Hand(o);
}

// Subtype 40.
int ReadCharaBlackout(CMsgReader& in, const SNoticeTarget& target)
{
    CCharaBlackoutNotifyObj o;
    in.Long(o.m_nCharaID);
    // On the wire m_dwValue2 comes before m_dwValue1; putting the lines in number order would
    // exchange the two.
    in.Dword(o.m_dwValue2);
    in.Dword(o.m_dwValue1);
    if (!in.Ok()) return in.Error();
    return target.Hand(o);
}

// Subtype 41.
int ReadObservation(CMsgReader& in, const SNoticeTarget& target)
{
    CObservationNotifyObj o;
    in.Dword(o.m_dwTarget);
    ReadWorldPosition(in, o.m_vPosition);
    if (!in.Ok()) return in.Error();
    return target.Hand(o);
}

// Subtype 42.
int ReadCreature(CMsgReader& in, const SNoticeTarget& target)
{
    CCreatureNotifyObj o;
    if (!in.Dword(o.m_dwCreature)) return in.Error();
    return target.Hand(o);
}

// Subtypes 43 and 44.
int ReadFishingData(CMsgReader& in, const SNoticeTarget& target)
{
    CFishingDataNotifyObj o;
    in.Dword(o.m_dwCharaID);
    // Subtype 43 has a flag after the id, 44 a value and two counts. The members of the other form
    // keep their initial values.
    if (target.subtype == 43) {
        in.Byte(o.m_byFlag);
    } else {
        in.Dword(o.m_dwValue);
        in.Byte(o.m_byCount1);
        in.Byte(o.m_byCount2);
    }
    if (!in.Ok()) return in.Error();
    return target.Hand(o);
}

// Subtype 45.
int ReadCharaCompany(CMsgReader& in, const SNoticeTarget& target)
{
    CCharaCompanyNotifyObj o;
    LONG v = 0;
    if (!in.ShortS(v)) return in.Error();
    o.m_dwValue = DWORD(v);
    return target.Hand(o);
}

// Subtype 46.
int ReadCharaCompany46(CMsgReader& in, const SNoticeTarget& target)
{
    CCharaCompanyNotifyObj o;
    in.String(o.m_strCompanyName, 72);
    in.Dword(o.m_dwValue);
    if (!in.Ok()) return in.Error();
    return target.Hand(o);
}

// Subtype 48.
int ReadCharaNotifyTrace(CMsgReader& in, const SNoticeTarget& target)
{
    CCharaNotifyTraceObj o;
    if (!in.Dword(o.m_dwCharaID)) return in.Error();
    return target.Hand(o);
}

// Subtype 49.
int ReadCharaNotifyTrace49(CMsgReader& in, const SNoticeTarget& target)
{
    CCharaNotifyTraceObj o;
    ReadTrace(in, o.m_nState, o.m_strName1, o.m_strName2);
    if (!in.Ok()) return in.Error();
    return target.Hand(o);
}

// Subtype 50.
int ReadNPCEmotion(CMsgReader& in, const SNoticeTarget& target)
{
    CNPCEmotionNotifyObj o;
    in.Dword(o.m_dwCharaID);
    in.ShortS(o.m_nEmotion);
    if (!in.Ok()) return in.Error();
    return target.Hand(o);
}

// Subtype 51.
int ReadCharaAffair(CMsgReader& in, const SNoticeTarget& target)
{
    CCharaAffairNotifyObj o;
    int n = 0;
    in.Long(o.m_nCharaID);
    in.Word(o.m_wAffairCode);
    // PARAM_SIZE bounds the loop to m_byParams. The number of bytes is not stored in the object
    // here, unlike in ReadCharaStrAffair.
    in.Count8(n, CCharaAffairNotifyObj::PARAM_SIZE);
    for (int i = 0; i < n; ++i) in.Byte(o.m_byParams[i]);
    if (!in.Ok()) return in.Error();
    return target.Hand(o);
}

// Subtype 52.
int ReadField52(CMsgReader& in, const SNoticeTarget& target)
{
    CFieldNotifyObj o;
    in.Dword(o.m_dwAreaValue);
    in.Byte(o.m_byAreaCode);
    if (!in.Ok()) return in.Error();
    return target.Hand(o);
}

// Subtype 53.
int ReadLoad(CMsgReader& in, const SNoticeTarget& target)
{
    CLoadNotifyObj o;
    // The notification brings the extra values alone. The answer 10/2 fills the same object with
    // the full set, so a receiver of both must not take the other members from this one.
    for (DWORD& v : o.m_dwExtra) in.Dword(v);
    if (!in.Ok()) return in.Error();
    return target.Hand(o);
}

// Subtype 54.
int ReadCharaStrAffair(CMsgReader& in, const SNoticeTarget& target)
{
    CCharaStrAffairNotifyObj o;
    int n = 0;
    in.Long(o.m_nCharaID);
    in.Word(o.m_wAffairCode);
    in.Count8(n, CCharaStrAffairNotifyObj::PARAM_SIZE);
    for (int i = 0; i < n; ++i) in.Byte(o.m_byParams[i]);
    in.String(o.m_strText, 384);
    if (!in.Ok()) return in.Error();
    // Kept beside the bytes so that the receiver can tell how many of m_byParams were sent.
    o.m_dwParamLength = DWORD(n);
    return target.Hand(o);
}

// Subtypes 55 and 56.
int ReadBFMagic(CMsgReader& in, const SNoticeTarget& target)
{
    CBFMagicNotifyObj o;
    in.Long(o.m_nID);
    in.Word(o.m_wValue);
    if (target.subtype == 56) {
        signed char n = 0;
        in.Byte(o.m_byValue);
        in.Byte(n);
        // A count of 0 or below means no targets and is not an error. With 10 targets at least 40
        // bytes must be left.
        if (in.Ok() && n > 0) {
            // Four bytes a target: a count the message cannot hold is
            // malformed before the array is sized for it.
            if (int(n) * 4 > in.Remaining()) return -2;
            o.m_arrTarget.SetSize(n);
            for (int i = 0; i < n; ++i) in.Long(o.m_arrTarget[i].m_nID);
        }
    }
    if (!in.Ok()) return in.Error();
    return target.Hand(o);
}

// Subtype 65.
int ReadFortune(CMsgReader& in, const SNoticeTarget& target)
{
    CFortuneNotifyObj o;
    in.ByteS(o.m_nFortune);
    in.ByteS(o.m_nValue);
    if (!in.Ok()) return in.Error();
    return target.Hand(o);
}

// Subtype 69.
int ReadNotifyItemDB(CMsgReader& in, const SNoticeTarget& target)
{
    CNotifyItemDB o;
    in.Dword(o.m_dwValue1);
    in.Dword(o.m_dwValue2);
    in.Dword(o.m_dwValue3);
    if (!in.Ok()) return in.Error();
    return target.Hand(o);
}

// Subtype 71.
int ReadNotifyOtherBattle(CMsgReader& in, const SNoticeTarget& target)
{
    CNotifyOtherBattle o;
    // The ids wait in local arrays until the whole message has been read, so the object's arrays
    // are sized only for a message that proved complete.
    DWORD ids[2][kMaxOtherBattleSide];
    int counts[2] = {0, 0};
    in.Dword(o.m_dwBattleID);
    for (int side = 0; side < 2; ++side) {
        in.Count8(counts[side], kMaxOtherBattleSide);
        for (int i = 0; i < counts[side]; ++i) in.Dword(ids[side][i]);
    }
    in.Dword(o.m_dwValue);
    ReadWorldPosition(in, o.m_vPosition);
    // The second position stays a plain pair of coordinates and not a vector, so the scaling by 10
    // is done below by hand: a wire x of 250 gives 2500.0.
    LONG x2 = 0;
    LONG z2 = 0;
    in.PackedPosition(x2, z2);
    if (!in.Ok()) return in.Error();
    for (int side = 0; side < 2; ++side) {
        o.m_arrSide[side].SetSize(counts[side]);
        for (int i = 0; i < counts[side]; ++i) o.m_arrSide[side][i] = ids[side][i];
    }
    o.m_fX2 = float(x2) * 10.0f;
    o.m_fZ2 = float(z2) * 10.0f;
    return target.Hand(o);
}

// Subtype 99.
int ReadLogout(CMsgReader& in, const SNoticeTarget& target)
{
    CLogoutNotifyObj o;
    if (!in.Dword(o.m_dwCharaID)) return in.Error();
    return target.Hand(o);
}

// The character notifications (101) by subtype.
constexpr SNoticeReaderEntry kCharaNotifyReaders[] = {
    {1, ReadServerMessage},
    {2, ReadServerMessage},
    {3, ReadServerMessage3},
    {4, ReadCharaAction},
    {5, ReadCharaAction},
    {6, ReadCharaAction6},
    {7, ReadCharaAction6},
    {8, ReadCharaAction6},
    {9, ReadField},
    {10, ReadCharaStatus},
    {11, ReadCharaCommandExec},
    {12, ReadCharaTrouble},
    {13, ReadCharaShipTrouble},
    {14, ReadCharaCondition},
    {15, ReadCharaCondition},
    {16, ReadCharaCondition},
    {17, ReadCharaUserState},
    {18, ReadCharaAppeal},
    {19, ReadCharaAppealComment},
    {20, ReadCharaNotify20},
    {21, ReadCharaNotifyBase},
    {22, ReadCharaNotifyBase},
    {23, ReadCharaNotifyBase},
    {24, ReadCharaAction24},
    {25, ReadCharaAction24},
    {26, ReadShip},
    {27, ReadShip},
    {28, ReadShip},
    {29, ReadShip},
    {30, ReadShip},
    {31, ReadCharaStatus31},
    {32, ReadShipSailrate},
    {33, ReadShipSailrate},
    {34, ReadShipFollow},
    {35, ReadSkillUse},
    {36, ReadSkillAttention},
    {37, ReadCharaOutsight},
    {38, ReadCharaAction},
    {39, ReadCharaBazaar},
    {40, ReadCharaBlackout},
    {41, ReadObservation},
    {42, ReadCreature},
    {43, ReadFishingData},
    {44, ReadFishingData},
    {45, ReadCharaCompany},
    {46, ReadCharaCompany46},
    {47, ReadCharaNotifyBase},
    {48, ReadCharaNotifyTrace},
    {49, ReadCharaNotifyTrace49},
    {50, ReadNPCEmotion},
    {51, ReadCharaAffair},
    {52, ReadField52},
    {53, ReadLoad},
    {54, ReadCharaStrAffair},
    {55, ReadBFMagic},
    {56, ReadBFMagic},
    {61, ReadCharaNotifyBase},
    {62, ReadCharaNotifyBase},
    {63, ReadCharaNotifyBase},
    {65, ReadFortune},
    {67, ReadSkillUse},
    {69, ReadNotifyItemDB},
    {71, ReadNotifyOtherBattle},
    {81, ReadCharaAction24},
    {99, ReadLogout},
};

// ---- answer readers, one per message ----

// Subtype 1.
int ReadGameCharacter(CMsgReader& in, const SAnswerTarget& target)
{
    // This answer shares its object with the character list of subtype 3 but sets only m_dwValue
    // and leaves the list alone.
    CGameCharacterNotifyObj o;
    if (!in.Dword(o.m_dwValue)) return in.Error();
    target.HandRecord(&o);
    return 0;
}

// Subtype 2.
int ReadLoad(CMsgReader& in, const SAnswerTarget& target)
{
    CLoadNotifyObj o;
    // Only result 1 is read as having a body. For any other result the object goes on with its
    // initial values, and target carries the result.
    if (target.result == 1) {
        signed char n = 0;
        in.Byte(n);
        // The count is signed, so a negative one reads nothing, and the test of the reader ends
        // the loop at the first failure.
        for (int i = 0; i < n && in.Ok(); ++i) {
            DWORD v = 0;
            if (in.Dword(v)) o.m_arrValues.Add(v);
        }
        in.Dword(o.m_dwOptionFlags);
        for (DWORD& v : o.m_dwSupply) in.Dword(v);
        in.Byte(o.m_byOption);
        for (DWORD& colour : o.m_dwChatColour) {
            // The top byte comes first: FF 10 20 30 gives 0xFF102030. When that byte is 0 the
            // whole colour becomes 0, so 00 10 20 30 gives 0 and not 0x00102030.
            BYTE b[4] = {0, 0, 0, 0};
            for (BYTE& x : b) in.Byte(x);
            colour = b[0] == 0 ? 0 : (DWORD(b[0]) << 24) | (DWORD(b[1]) << 16) | (DWORD(b[2]) << 8) | b[3];
        }
        for (DWORD& v : o.m_dwOptionValue) in.Dword(v);
        in.Block(o.m_byBlock, CLoadNotifyObj::BLOCK_SIZE);
        for (DWORD& v : o.m_dwExtra) in.Dword(v);
        if (!in.Ok()) return in.Error();
    }
    return target.Hand(o);
}

// Subtype 3.
int ReadGameCharacter3(CMsgReader& in, const SAnswerTarget& target)
{
    int count = 0;
    // The limit guards the local records, which are filled only for result 1. For other results no
    // record is read, so the count may be anything up to the largest int.
    if (!in.Count32(count, target.result == 1 ? kMaxCharaRecords : 0x7FFFFFFF)) return in.Error();
    CGameCharacterNotifyObj o;
    if (target.result == 1) {
        // The records are read into local storage first, because the object's array is sized to
        // those with an id, and their number is known only after the last record. The id stands
        // behind the name and the parts, so a record cannot be skipped early.
        struct Record {
            CString name;
            BYTE attr[3] = {0, 0, 0};
            // One longer than the limit passed to Text, as room for an end mark.
            char appearance[SCharaAppearance::BLOCK_SIZE + 1] = {};
            int parts = 0;
            WORD partId[kMaxCharaParts] = {};
            WORD partColours[kMaxCharaParts] = {};
            DWORD id = 0;
            DWORD value1 = 0;
            DWORD value2 = 0;
        } records[kMaxCharaRecords];
        int kept = 0;
        for (int i = 0; i < count; ++i) {
            Record& r = records[i];
            in.String(r.name, 63);
            for (BYTE& a : r.attr) in.Byte(a);
            in.Text(r.appearance, SCharaAppearance::BLOCK_SIZE);
            signed char k = 0;
            if (!in.Byte(k)) return in.Error();
            // More parts than a record holds is malformed.
            if (k > kMaxCharaParts) return -1;
            // A negative count is taken as no parts, so from here on the value lies between 0 and
            // kMaxCharaParts.
            r.parts = k < 0 ? 0 : k;
            for (int p = 0; p < r.parts; ++p) {
                in.Word(r.partId[p]);
                in.Word(r.partColours[p]);
            }
            in.Dword(r.id);
            in.Dword(r.value1);
            in.Dword(r.value2);
            if (!in.Ok()) return in.Error();
            // An id of 0 marks a record to leave out. Ids 7, 0 and 9 give two entries, which the
            // loop below puts in places 0 and 1 without a gap.
            if (r.id != 0) ++kept;
        }
        o.m_arrChara.SetSize(kept);
        int slot = 0;
        for (int i = 0; i < count; ++i) {
            const Record& r = records[i];
            // This must be the same test as the one that counted kept, otherwise slot would run
            // past the array or leave entries unfilled.
            if (r.id == 0) continue;
            CGameCharacterInfo& info = o.m_arrChara[slot++];
            info.dwCharaID = r.id;
            info.dwValue1 = r.value1;
            info.dwValue2 = r.value2;
            info.strName = r.name;
            info.byAttr1 = r.attr[0];
            info.byAttr2 = r.attr[1];
            info.byAttr3 = r.attr[2];
            info.appearance.Unpack(reinterpret_cast<const BYTE*>(r.appearance));
            for (int p = 0; p < r.parts; ++p) SetLookEntry(info.parts, p, r.partId[p], r.partColours[p]);
        }
    }
    target.HandRecord(&o);
    return 0;
}

// Subtype 5.
int ReadGameCharacterMaking(CMsgReader& in, const SAnswerTarget& target)
{
    CGameCharacterMakingNotifyObj o;
    if (target.result == 1) {
        constexpr int kCapacity = 4096;
        // The block is freed at the end of this scope, before o is handed on, so SetData has to
        // take its own copy of the bytes.
        std::unique_ptr<char[]> block(new char[kCapacity + 1]);
        int size = 0;
        if (!in.Text(block.get(), kCapacity, &size)) return in.Error();
        o.SetData(reinterpret_cast<const BYTE*>(block.get()), DWORD(size));
    }
    target.HandRecord(&o);
    return 0;
}

// Subtypes 23 and 24.
int ReadSailShipResult(CMsgReader& in, const SAnswerTarget& target)
{
    CSailShipResultObj o;
    if (!in.ByteS(o.m_nValue)) return in.Error();
    return target.Hand(o);
}

// Subtype 41.
int ReadCharaBaseInfo(CMsgReader& in, const SAnswerTarget& target)
{
    CCharaBaseInfoNotifyObj o;
    // The id is read for any result, so that a refusal can still be matched to its character; the
    // other fields follow only for result 1.
    in.Long(o.m_nCharaID);
    if (target.result == 1) {
        BYTE code = 0;
        BYTE number = 0;
        in.Dword(o.m_dwValue);
        in.String(o.m_strName, 63);
        in.Byte(code);
        in.Byte(number);
        in.Byte(o.m_byKind);
        // One byte holds two codes: 0xC5 gives 3 in m_byCodeHigh and 5 in m_byCodeLow.
        o.m_byCodeHigh = BYTE(code >> 6);
        o.m_byCodeLow = BYTE(code & 0x3F);
        o.m_wNumber = number;
    }
    if (!in.Ok()) return in.Error();
    target.HandRecord(&o);
    return 0;
}

// Subtype 42.
int ReadCharaAction(CMsgReader& in, const SAnswerTarget& target)
{
    CCharaActionNotifyObj o;
    in.Long(o.m_nCharaID);
    if (target.result == 1) {
        BYTE flags = 0;
        in.ByteS(o.m_nAction);
        ReadWorldPosition(in, o.m_vPosition);
        ReadWorldDirection(in, o.m_vDirection);
        in.Byte(o.m_byAttr1);
        in.Byte(o.m_byAttr2);
        in.Dword(o.m_dwValue1);
        in.ByteS(o.m_nSubAction);
        in.Byte(o.m_byAttr3);
        in.Byte(o.m_byAttr4);
        LONG attr5 = 0;
        in.ByteU(attr5);
        o.m_dwAttr5 = DWORD(attr5);
        in.Word(o.m_wValue2);
        for (DWORD& part : o.m_dwParts) {
            WORD w = 0;
            in.Word(w);
            part = CCharaActionNotifyObj::SplitPart(w);
        }
        in.Byte(flags);
        // Bit 0 is flag A, bit 5 flag B, and bit 6 says that a name follows. 0x61 sets both flags
        // and has a name, while 0x20 sets flag B and has none.
        o.m_byFlagA = flags & 1;
        o.m_dwFlagB = (flags >> 5) & 1;
        if (in.Ok() && (flags & 0x40)) {
            CString name;
            in.String(name, 48);
            // An empty name is not stored, so m_strName then stays as if none had been sent.
            if (!name.IsEmpty()) o.m_strName = name;
        }
    }
    if (!in.Ok()) return in.Error();
    target.HandRecord(&o);
    return 0;
}

// Subtypes 43 and 44.
int ReadCharaOutline(CMsgReader& in, const SAnswerTarget& target)
{
    // Passed on to the socket because the outline cache this answer works with belongs to it.
    return target.socket.ReceiveCharaOutline(in, target.subtype, target.result);
}

// Subtypes 45 and 46.
int ReadCharaStatus(CMsgReader& in, const SAnswerTarget& target)
{
    CCharaStatusNotifyObj o;
    in.Long(o.m_nCharaID);
    if (target.result == 1) {
        ReadStatusHead(in, o);
        LONG value = 0;
        // Subtype 45 is the short form with the counters 0, 1, 4 and 5; counters 2 and 3 keep
        // their initial values. Subtype 46 has all the counters and goes on with directions,
        // states and movement.
        if (target.subtype == 45) {
            in.Word(o.m_wCounter[0]);
            in.Word(o.m_wCounter[1]);
            in.Word(o.m_wCounter[4]);
            in.Word(o.m_wCounter[5]);
            in.ShortS(o.m_nValue5);
            ReadStatusFlags(in, o);
            in.ByteU(value);
            o.m_dwValue8 = DWORD(value);
            in.ByteU(value);
            o.m_dwValue9 = DWORD(value);
            // May be left off the end of the short form, in which case m_dwValue7 keeps its
            // initial value.
            if (in.Remaining() > 0) in.Dword(o.m_dwValue7);
        } else {
            for (WORD& c : o.m_wCounter) in.Word(c);
            in.ShortS(o.m_nValue5);
            ReadStatusFlags(in, o);
            in.ByteU(value);
            o.m_dwValue8 = DWORD(value);
            in.ByteU(value);
            o.m_dwValue9 = DWORD(value);
            ReadWorldDirection(in, o.m_vDirection1);
            in.Byte(o.m_byState1);
            ReadWorldDirection(in, o.m_vDirection2);
            in.Byte(o.m_byState2);
            in.Byte(o.m_byState3);
            in.Dword(o.m_dwPackedState);
            in.Word(o.m_wCounter7);
            in.Dword(o.m_dwValue6);
            BYTE flags = 0;
            in.Byte(flags);
            SplitMoveFlags(flags, o);
            in.ByteU(value);
            o.m_dwExtra = DWORD(value);
        }
    }
    if (!in.Ok()) return in.Error();
    target.HandRecord(&o);
    return 0;
}

// Subtype 47.
int ReadCharaSkill(CMsgReader& in, const SAnswerTarget& target)
{
    CCharaSkillNotifyObj o;
    DWORD word = 0;
    // The list starts with one packed word that holds two values and the number of entries:
    // 0x00A01402 gives 10, 5 and two entries.
    if (!in.Dword(word)) return in.Error();
    SHORT parts[3];
    SplitTriple(word, parts);
    o.m_nValueA = parts[0];
    o.m_nValueB = parts[1];
    // A count beyond the receiving area (or the "none" value) is
    // malformed.
    if (parts[2] < 0 || parts[2] > CCharaSkillNotifyObj::MAX_ENTRIES) return -1;
    // From here the count lies between 0 and MAX_ENTRIES, which keeps the loop within m_entries.
    o.m_nCount = parts[2];
    for (int i = 0; i < o.m_nCount; ++i) {
        CCharaSkillNotifyObj::SEntry& e = o.m_entries[i];
        LONG v = 0;
        in.ShortS(e.nSkill);
        in.ByteU(v);
        e.dwValue1 = DWORD(v);
        in.ByteU(v);
        e.dwValue2 = DWORD(v);
        in.ByteS(e.nLevel);
    }
    if (!in.Ok()) return in.Error();
    return target.Hand(o);
}

// Subtype 48.
int ReadCharaItem(CMsgReader& in, const SAnswerTarget& target)
{
    CCharaItemNotifyObj o;
    BYTE n = 0;
    in.Byte(n);
    // The count is unsigned and reaches 255. It is not compared with the length beforehand; the
    // test of the reader ends the loop when the message runs out.
    for (int i = 0; i < n && in.Ok(); ++i) {
        CCharaItemNotifyObj::SItem item;
        LONG v = 0;
        for (DWORD& x : item.dwValue) in.Dword(x);
        in.WordU(v);
        item.dwValue5 = DWORD(v);
        in.ByteU(v);
        item.dwValue6 = DWORD(v);
        in.ByteU(v);
        item.dwValue7 = DWORD(v);
        in.WordU(v);
        item.dwValue8 = DWORD(v);
        // Only complete items enter the list, and after a failed read the method returns the error
        // below, so a partial list is not handed on.
        if (in.Ok()) o.m_items.AddTail(item);
    }
    if (!in.Ok()) return in.Error();
    return target.Hand(o);
}

// Subtype 49.
int ReadQuickSlot(CMsgReader& in, const SAnswerTarget& target)
{
    CQuickSlotNotifyObj o;
    WORD n = 0;
    in.Word(n);
    // Seven bytes an entry: a count the message cannot hold is malformed
    // before anything is allocated for it.
    if (in.Ok() && int(n) * 7 > in.Remaining()) in.Fail(-2);
    // Shared by the counted list and the fixed slots, whose entries have the same form: an id of
    // four bytes, a value of two and a kind of one. The factor 7 in the length test above depends
    // on this sum.
    auto readItem = [&in](CQuickSlotNotifyObj::CItem& item) {
        LONG v = 0;
        in.Dword(item.dwID);
        in.WordU(v);
        item.dwValue = DWORD(v);
        in.ByteU(v);
        item.dwKind = DWORD(v);
    };
    if (in.Ok()) o.m_list.SetSize(n);
    for (int i = 0; i < n && in.Ok(); ++i) readItem(o.m_list[i]);
    // The fixed slots follow without a count of their own, so SLOTS has to equal the number the
    // server sends.
    for (int i = 0; i < CQuickSlotNotifyObj::SLOTS && in.Ok(); ++i) readItem(o.m_slots[i]);
    if (!in.Ok()) return in.Error();
    return target.Hand(o);
}

// Subtypes 50, 64, 66, 67, 73, 91 and 102.
int ReadResult(CMsgReader& /*in*/, const SAnswerTarget& target)
{
    // The object adds nothing of the message; the result and the subtype are in target, and bytes
    // behind the result are left unread.
    CResultNotifyObj o;
    return target.Hand(o);
}

// Subtype 65.
int ReadResult65(CMsgReader& in, const SAnswerTarget& target)
{
    // The word has to be there, or the answer is refused, but its value is dropped.
    WORD ignored = 0;
    if (!in.Word(ignored)) return in.Error();
    CResultNotifyObj o;
    return target.Hand(o);
}

// Subtype 51.
int ReadQuickSlotUse(CMsgReader& in, const SAnswerTarget& target)
{
    CQuickSlotUseNotifyObj o;
    // The kinds come in one run ahead of the entries, so they are kept until the three words of
    // each entry can be taken apart by its kind.
    BYTE kinds[CQuickSlotUseNotifyObj::SLOTS] = {};
    in.Word(o.m_wValue1);
    in.Word(o.m_wValue2);
    for (BYTE& k : kinds) in.Byte(k);
    for (int i = 0; i < CQuickSlotUseNotifyObj::SLOTS; ++i) {
        DWORD u1 = 0;
        DWORD u2 = 0;
        DWORD u3 = 0;
        // All three words are read for either kind. Kind 0 does not use the third, but skipping
        // the read would misplace the next slot.
        in.Dword(u1);
        in.Dword(u2);
        in.Dword(u3);
        CQuickSlotUseNotifyObj::CItem& e = o.m_uses[i];
        e.kind = kinds[i];
        // For a nonzero kind u1 is taken whole and the other two are split. A u2 of 0x00030010
        // gives 16 in b and 3 in c; a u3 of 0x0205 gives 5 in d and 2 in g.
        if (kinds[i] != 0) {
            e.a = u1;
            e.b = u2 & 0xFFFF;
            e.c = u2 >> 16;
            e.d = u3 & 0xFF;
            e.g = (u3 >> 8) & 0xFF;
        } else {
            // For kind 0 the first word holds three numbers: 0x02010064 gives 100 in both a and b,
            // 1 in e and 2 in f. The low byte of u2 keeps its sign, so 0xFF is stored in g as
            // 0xFFFFFFFF.
            e.a = u1 & 0xFFFF;
            e.b = e.a;
            e.e = (u1 >> 16) & 0xFF;
            e.f = u1 >> 24;
            e.g = DWORD(LONG(static_cast<signed char>(u2 & 0xFF)));
        }
    }
    if (!in.Ok()) return in.Error();
    target.HandRecord(&o);
    return 0;
}

// Subtype 52.
int ReadCharaAppealComment(CMsgReader& in, const SAnswerTarget& target)
{
    CCharaAppealCommentNotifyObj o;
    in.Long(o.m_nCharaID);
    // The limit passed here is 72, against 48 in the notification 101/19, though both fill the
    // same member.
    in.String(o.m_strComment, 72);
    if (!in.Ok()) return in.Error();
    target.HandRecord(&o);
    return 0;
}

// Subtype 62.
int ReadActionResult(CMsgReader& in, const SAnswerTarget& target)
{
    CActionResultNotifyObj o;
    if (!in.Dword(o.m_dwValue)) return in.Error();
    return target.Hand(o);
}

// Subtype 63.
int ReadCharaDoAction(CMsgReader& in, const SAnswerTarget& target)
{
    CCharaDoActionNotifyObj o;
    // Result and serial are stored in the object because the Notify call below passes
    // EVENT_GAME_OK and 1 whatever the server answered. The receiver finds the true result in
    // m_nResult.
    o.m_nResult = target.result;
    o.m_nSerial = target.serial;
    signed char n = 0;
    if (!in.Byte(n)) return in.Error();
    // A count of 0 or below leaves the object without entries. A positive one is at most 127,
    // which bounds the allocation.
    if (n > 0) {
        o.m_dwCount = DWORD(static_cast<unsigned char>(n));
        o.m_pEntries.reset(new CCharaDoActionNotifyObj::SEntry[std::size_t(n)]);
        for (int i = 0; i < n; ++i) {
            LONG v = 0;
            in.WordU(v);
            o.m_pEntries[i].dwValue = DWORD(v);
            in.ByteS(o.m_pEntries[i].nLevel);
        }
        if (!in.Ok()) return in.Error();
    }
    o.m_dwState = 0;
    // The answer names no character, so the own one is filled in from the host, or 0 while there
    // is no host.
    o.m_dwCharaID = target.socket.GetCharaHost() ? DWORD(target.socket.GetCharaHost()->GetOwnCharacterId()) : 0;
    target.socket.Notify(CVESKOnlineGameBaseSocket::EVENT_GAME_OK, kCategory, target.subtype, 1, &o);
    return 0;
}

// Subtypes 81, 82, 83 and 84.
int ReadIgnored(CMsgReader& /*in*/, const SAnswerTarget& /*target*/) { return 0; }

// The character answers (10) by subtype, after the serial and result.
constexpr SAnswerReaderEntry kCharaAnswerReaders[] = {
    {1, ReadGameCharacter},   {2, ReadLoad},
    {3, ReadGameCharacter3},  {5, ReadGameCharacterMaking},
    {23, ReadSailShipResult}, {24, ReadSailShipResult},
    {41, ReadCharaBaseInfo},  {42, ReadCharaAction},
    {43, ReadCharaOutline},   {44, ReadCharaOutline},
    {45, ReadCharaStatus},    {46, ReadCharaStatus},
    {47, ReadCharaSkill},     {48, ReadCharaItem},
    {49, ReadQuickSlot},      {50, ReadResult},
    {51, ReadQuickSlotUse},   {52, ReadCharaAppealComment},
    {62, ReadActionResult},   {63, ReadCharaDoAction},
    {64, ReadResult},         {65, ReadResult65},
    {66, ReadResult},         {67, ReadResult},
    {73, ReadResult},         {81, ReadIgnored},
    {82, ReadIgnored},        {83, ReadIgnored},
    {84, ReadIgnored},        {91, ReadResult},
    {102, ReadResult},
};

}  // namespace

// ---- Requests of category 10 ----------------------------------------------

int CRySocket::SendCharaSimple(BYTE subtype, bool sendResult, const DWORD* value, int urgent)
{
    // A null pointer means a request without a body. That keeps it apart from a value of 0, which
    // is sent like any other.
    const auto fields = [&](CMsgWriter& out, SHORT) { return !value || out.Dword(*value); };
    if (sendResult) return sendrequest::SendResult<kRequestBuffer>(*this, kCategory, subtype, urgent, fields);
    return sendrequest::SendSerial<kRequestBuffer>(*this, kCategory, subtype, urgent, fields);
}

int CRySocket::SendCharaCreate(const SCharaCreateRecord& record)
{
    return sendrequest::SendResult<kCreateBuffer>(*this, kCategory, 1, 0, [&](CMsgWriter& out, SHORT) {
        out.String(record.strName);
        out.Byte(record.byAttr1);
        out.Byte(record.byAttr2);
        out.Word(record.wValue);
        // The appearance goes out as one block of its full size, which is why this request uses
        // the large buffer.
        out.Block(record.byAppearance, int(sizeof record.byAppearance));
        for (DWORD v : record.dwValues) out.Dword(v);
        return true;
    });
}

int CRySocket::SendCharaLoad(DWORD charaId) { return SendCharaSimple(2, true, &charaId); }
int CRySocket::SendCharaListRequest() { return SendCharaSimple(3, true, nullptr); }
int CRySocket::SendChara4(DWORD charaId) { return SendCharaSimple(4, true, &charaId); }
int CRySocket::SendCharaMakingRequest() { return SendCharaSimple(5, true, nullptr); }

int CRySocket::SendCharaMode(int mode, BOOL apply)
{
    // The mode given and the mode sent can differ: for the own character a 3 may go out as 5. The
    // host is still asked to accept the mode as it was given.
    int wire = mode;
    if (apply && m_pCharaHost && m_pCharaHost->GetOwnCharacterId() != 0) {
        if (mode == 3 && m_pCharaHost->OwnModeThreeIsFive()) wire = 5;
        // When the host refuses the mode, 0 is returned and nothing is sent. With apply off, or
        // without an own character, the host is not asked and the mode goes out as it is.
        if (!m_pCharaHost->AcceptOwnMode(mode)) return 0;
    }
    return sendrequest::SendPlain<16>(*this, kCategory, 11, 1, [&](CMsgWriter& out) { return out.Byte(wire); });
}

int CRySocket::SendMoveStart(const D3DXVECTOR4& position, const D3DXVECTOR4& direction, float speed)
{
    // Start and stop share subtype 12 and differ in the first byte, 1 or 2. A start ends with the
    // speed, which a stop leaves out.
    return sendrequest::SendPlain<32>(*this, kCategory, 12, 1, [&](CMsgWriter& out) {
        out.Byte(1);
        PutPackedPosition(out, position);
        PutDirection(out, direction);
        return out.Word(ToServerLength(speed));
    });
}

int CRySocket::SendMoveStop(const D3DXVECTOR4& position, const D3DXVECTOR4& direction)
{
    return sendrequest::SendPlain<32>(*this, kCategory, 12, 1, [&](CMsgWriter& out) {
        out.Byte(2);
        PutPackedPosition(out, position);
        PutDirection(out, direction);
        return true;
    });
}

int CRySocket::SendSteer(const D3DXVECTOR4& position)
{
    // The serial is not written into the message; it serves as the return value when the message
    // was sent. 0 means that it could not be packed and -1 that it could not be sent, and the
    // serial is used up in these cases too.
    const SHORT serial = NextRequestSerial();
    BYTE message[32];
    CMsgWriter out(message, sizeof message);
    out.Byte(kCategory);
    out.Byte(21);
    PutPackedPosition(out, position);
    if (!out.Ok()) return 0;
    return SendGameMessage(message, out.Length(), 0, 1) ? serial : -1;
}

int CRySocket::SendDirection(const D3DXVECTOR4& direction)
{
    // Built by hand like SendSteer and with the same return values, but with the direction as its
    // only field.
    const SHORT serial = NextRequestSerial();
    BYTE message[16];
    CMsgWriter out(message, sizeof message);
    out.Byte(kCategory);
    out.Byte(22);
    PutDirection(out, direction);
    if (!out.Ok()) return 0;
    return SendGameMessage(message, out.Length(), 0, 1) ? serial : -1;
}

int CRySocket::SendChara23(int level)
{
    // Out of range levels are moved to the nearest end: 9 goes out as 4 and -3 as 0.
    const int wire = std::clamp(level, 0, 4);
    return sendrequest::SendSerial<16>(*this, kCategory, 23, 0, [&](CMsgWriter& out, SHORT) { return out.Byte(wire); });
}

int CRySocket::SendChara24(int value)
{
    const signed char low = static_cast<signed char>(value & 0xFF);
    // The largest value sent for a high input is 7: 12 goes out as 7, 5 as 5 and -1 as 0.
    const int wire = value >= 7 ? 7 : (low < 0 ? 0 : low);
    return sendrequest::SendSerial<16>(*this, kCategory, 24, 0, [&](CMsgWriter& out, SHORT) { return out.Byte(wire); });
}

int CRySocket::SendPositionReport(const D3DXVECTOR4& position, float speed)
{
    // Has the position and the speed like SendMoveStart, but no direction and no leading byte.
    return sendrequest::SendPlain<32>(*this, kCategory, 31, 0, [&](CMsgWriter& out) {
        PutPackedPosition(out, position);
        return out.Word(ToServerLength(speed));
    });
}

int CRySocket::SendCharaSetting(int value)
{
    return sendrequest::SendPlain<16>(*this, kCategory, 32, 1, [&](CMsgWriter& out) { return out.Byte(value); });
}

int CRySocket::SendBaseInfoRequest(DWORD charaId) { return SendCharaSimple(41, true, &charaId); }
int CRySocket::SendActionInfoRequest(DWORD charaId) { return SendCharaSimple(42, true, &charaId); }

namespace {

// The character id, and the cached outline's kind and check value unless the
// kind is 255 (nothing cached).
int SendOutlineRequest(CRySocket& sock, BYTE subtype, DWORD charaId, BYTE kind, WORD check)
{
    return sendrequest::SendResult<kRequestBuffer>(sock, kCategory, subtype, 0, [&](CMsgWriter& out, SHORT) {
        out.Dword(charaId);
        // Naming the held copy allows an answer without a record, which ReceiveCharaOutline takes
        // to mean that this copy is still current.
        if (kind != 255) {
            out.Byte(kind);
            out.Word(check);
        }
        return true;
    });
}

}  // namespace

int CRySocket::SendCharaOutlineRequest(DWORD charaId, BYTE cachedKind, WORD checkValue)
{
    // 43 asks for the character's outline and 44 below for the ship's; ReceiveCharaOutline chooses
    // its cache by the same number.
    return SendOutlineRequest(*this, 43, charaId, cachedKind, checkValue);
}

int CRySocket::SendShipOutlineRequest(DWORD charaId, BYTE cachedKind, WORD checkValue)
{
    return SendOutlineRequest(*this, 44, charaId, cachedKind, checkValue);
}

int CRySocket::SendStatusRequest(DWORD charaId) { return SendCharaSimple(45, true, &charaId); }
int CRySocket::SendFullStatusRequest(DWORD charaId) { return SendCharaSimple(46, true, &charaId); }
int CRySocket::SendSkillListRequest() { return SendCharaSimple(47, true, nullptr); }
int CRySocket::SendItemListRequest() { return SendCharaSimple(48, false, nullptr); }
int CRySocket::SendQuickSlotRequest() { return SendCharaSimple(49, false, nullptr); }
int CRySocket::SendQuickSlotUseRequest() { return SendCharaSimple(51, true, nullptr); }
int CRySocket::SendAppealCommentRequest(DWORD charaId) { return SendCharaSimple(52, true, &charaId); }
int CRySocket::SendTalkTo(DWORD targetId) { return SendCharaSimple(62, false, &targetId); }
int CRySocket::SendDoActionRequest() { return SendCharaSimple(63, false, nullptr); }

int CRySocket::SendChara64(WORD value)
{
    return sendrequest::SendSerial<16>(*this, kCategory, 64, 0,
                                       [&](CMsgWriter& out, SHORT) { return out.Word(value); });
}

int CRySocket::SendChara65(WORD value)
{
    return sendrequest::SendSerial<16>(*this, kCategory, 65, 0,
                                       [&](CMsgWriter& out, SHORT) { return out.Word(value); });
}

// The 3 in the parameter is not enforced by the language, where it is a plain pointer, so the
// caller has to supply three values.
int CRySocket::SendChara66(const DWORD record[3])
{
    return sendrequest::SendSerial<32>(*this, kCategory, 66, 0, [&](CMsgWriter& out, SHORT) {
        for (int i = 0; i < 3; ++i) out.Dword(record[i]);
        return true;
    });
}

int CRySocket::SendChara67(int skillId)
{
    // The id is written as a single byte, so it has to fit in one.
    return sendrequest::SendSerial<16>(*this, kCategory, 67, 0,
                                       [&](CMsgWriter& out, SHORT) { return out.Byte(skillId); });
}

int CRySocket::SendQuickSlotData(const DWORD* values, const BYTE* bytes, int count)
{
    return sendrequest::SendSerial<64>(*this, kCategory, 50, 0, [&](CMsgWriter& out, SHORT) {
        // Null arrays are allowed only with a count of 0, which sends all slots as zeros. A wrong
        // call makes the lambda return false instead of reading through a null pointer.
        if (count < 0 || (count > 0 && (!values || !bytes))) return false;
        // The message has a fixed length of kQuickSlots pairs. With a count of 2 the remaining
        // pairs go out as zeros, and entries beyond kQuickSlots are not sent.
        for (int i = 0; i < kQuickSlots; ++i) {
            out.Dword(i < count ? values[i] : 0);
            out.Byte(i < count ? bytes[i] : 0);
        }
        return true;
    });
}

int CRySocket::SendChara71() { return SendCharaSimple(71, true, nullptr); }
int CRySocket::SendChara72() { return SendCharaSimple(72, true, nullptr); }
int CRySocket::SendChara73() { return SendCharaSimple(73, false, nullptr); }

int CRySocket::SendClientSettings(const SClientSettings& settings)
{
    return sendrequest::SendResult<kSettingsBuffer>(*this, kCategory, 81, 0, [&](CMsgWriter& out, SHORT) {
        // Flags, supply values, one byte and the chat colours go out in the same order in which
        // ReadLoad takes them from the answer 10/2, so a change on one side has to be matched on
        // the other.
        out.Dword(settings.dwFlags);
        for (DWORD v : settings.dwSupply) out.Dword(v);
        out.Byte(0);
        PutChatColours(out, settings);
        for (DWORD v : settings.dwExtra) out.Dword(v);
        return true;
    });
}

int CRySocket::SendClientSettingValue(DWORD flags) { return SendCharaSimple(82, true, &flags); }

int CRySocket::SendChatColours(const SClientSettings& settings)
{
    // Sends the colour part of the settings alone, through the same helper as subtype 81, so both
    // write the colours in one form.
    return sendrequest::SendResult<kSettingsBuffer>(*this, kCategory, 83, 0, [&](CMsgWriter& out, SHORT) {
        PutChatColours(out, settings);
        return true;
    });
}

int CRySocket::SendFunctionKeySlots(const DWORD slots[kFunctionKeySlots])
{
    return sendrequest::SendResult<kRequestBuffer>(*this, kCategory, 84, 0, [&](CMsgWriter& out, SHORT) {
        // Only the low byte of a slot is sent: 0x1234 goes out as 0x34.
        for (int i = 0; i < kFunctionKeySlots; ++i) out.Byte(static_cast<BYTE>(slots[i] & 0xFF));
        return true;
    });
}

int CRySocket::SendGameObjectCommand(DWORD objectId) { return SendCharaSimple(91, false, &objectId); }
int CRySocket::SendExitRequest() { return SendCharaSimple(98, true, nullptr); }
int CRySocket::SendChara99() { return SendCharaSimple(99, true, nullptr); }
int CRySocket::SendChara102() { return SendCharaSimple(102, false, nullptr); }
int CRySocket::SendCommandCancel() { return SendCharaSimple(103, true, nullptr); }

// ---- Answers of category 10 -----------------------------------------------

int CRySocket::ReceiveCharaOutline(CMsgReader& in, BYTE subtype, SHORT result)
{
    CCharaOutlineNotifyObj o;
    in.Long(o.m_nCharaID);
    // The id is needed whatever the result is, since the notification at the end names the
    // character.
    if (!in.Ok()) return in.Error();
    // Character and ship outlines are cached apart, so one character can have a record in each.
    const int cache = subtype == 43 ? CRyCharaCache::CACHE_CHARA : CRyCharaCache::CACHE_SHIP;
    if (result == 1) {
        // Bytes after the id mean a fresh record. An answer that ends here says that the copy held
        // on this side is still good.
        if (in.Remaining() > 0) {
            SOutlineRecord record;
            int size = 0;
            in.Byte(record.byKind);
            in.Block(record.data, CRyCharaCache::MAX_DATA, &size);
            if (!in.Ok()) return in.Error();
            record.byLength = BYTE(size);
            // Stored under the character's id, where the branch below finds it when a later answer
            // comes without a record. Without a cache the fresh record is still used.
            if (m_pCharaCache) m_pCharaCache->Store(cache, o.m_nCharaID, record);
            FillOutline(o, record);
        } else {
            // The copy held is current: the cached record, else the
            // character's own, of a kind that serves this message.
            SOutlineRecord record;
            if (m_pCharaCache && m_pCharaCache->FindForCharacter(cache, o.m_nCharaID, record)) {
                FillOutline(o, record);
            } else {
                // Asked before Forget changes the cache, because the result below depends on
                // whether the character was known.
                const BOOL known = m_pCharaCache && m_pCharaCache->HasCharacter(o.m_nCharaID);
                if (m_pCharaCache) m_pCharaCache->Forget(cache, o.m_nCharaID);
                // The server reported success, but there is no outline to show, so the result is
                // replaced by an error. ResultEvent then sees the new value, and the receiver is
                // told of a failure.
                result = known ? kNoOutline : kNoCharacter;
            }
        }
    }
    // For a failure o holds only the character id. The method still returns 0, as the message
    // itself was read correctly.
    Notify(ResultEvent(result), kCategory, subtype, result, &o);
    return 0;
}

int CRySocket::ReceiveChara(const BYTE* data, int length)
{
    // Reading starts at 1, behind the category byte.
    CMsgReader in(data, length, 1);
    BYTE subtype = 0;
    if (!in.Byte(subtype)) return in.Error();

    // These subtypes are settled before the serial and the result are read. 4 and 98 go to
    // ReceiveReply with the raw data, so what the reader has consumed does not matter there. Those
    // that return 0 are accepted and dropped, whatever their body holds.
    switch (subtype) {
    case 4:
    case 98: return ReceiveReply(data, length);
    case 12:
    case 21:
    case 22:
    case 31:
    case 32:
    case 71:
    case 72:
    case 99: return 0;
    default: break;
    }

    SHORT serial = 0;
    SHORT result = 0;
    // The readers in the table start right behind the serial and the result, so nothing else may
    // be read here. The readers get both values through the target.
    in.Short(serial);
    in.Short(result);
    if (!in.Ok()) return in.Error();
    return RunReader(kCharaAnswerReaders, in, SAnswerTarget{*this, kCategory, subtype, serial, result});
}

// ---- Notifications of category 101 ----------------------------------------

int CRySocket::ReceiveCharaNotify(const BYTE* data, int length)
{
    CMsgReader in(data, length, 1);
    BYTE subtype = 0;
    if (!in.Byte(subtype)) return in.Error();
    // The subtype is notified as a signed byte.
    const SNoticeTarget target{*this, kNotifyCategory, subtype, static_cast<signed char>(subtype)};
    // Notifications have no serial and no result, so the reader chosen by the subtype starts with
    // the body at once.
    return RunReader(kCharaNotifyReaders, in, target);
}
