// Field answers (14), field object notifications (103) and base information
// (113).
#include <memory>

#include "net/protocol/msgio.h"
#include "net/protocol/notify_chara.h"
#include "net/protocol/notify_field.h"
#include "net/protocol/rysocket.h"
#include "net/protocol/sendrequest.h"
#include "net/protocol/worldconv.h"

namespace {

// Sends the field entry and field object requests of category 14 and decodes their answers,
// together with the field object notification 103 and the base information 113. Each receiver
// reads the subtype at offset 1, fills a notification object and calls Notify only after the reads
// have succeeded. A subtype it does not know returns -1, and a body that cannot be read returns
// the reader's error code.
constexpr BYTE kCategory = 14;
// The most field object ids answer 14/1 carries.
constexpr int kMaxFieldIDs = 4096;

using sendrequest::ResultEvent;

}  // namespace

int CRySocket::SendFieldEntry()
{
    return sendrequest::SendResult<4>(*this, kCategory, 1, 0, [](CMsgWriter&, SHORT) { return true; });
}

int CRySocket::SendFieldObjectRequest(DWORD objectId)
{
    return sendrequest::SendResult<16>(*this, kCategory, 2, 0,
                                       [&](CMsgWriter& out, SHORT) { return out.Dword(objectId); });
}

int CRySocket::ReceiveField(const BYTE* data, int length)
{
    CMsgReader in(data, length, 1);
    BYTE subtype = 0;
    if (!in.Byte(subtype)) return in.Error();
    if (subtype != 1 && subtype != 2) return -1;
    SHORT serial = 0;
    SHORT result = 0;
    in.Short(serial);
    in.Short(result);
    if (!in.Ok()) return in.Error();

    if (subtype == 1) {
        CFieldNotifyObj o;
        o.m_nSerial = serial;
        o.m_nResult = result;
        // The body is read only for result 1. Other results still notify, with just the serial and
        // result set.
        if (result == 1) {
            BYTE kind = 0;
            in.Dword(o.m_dwFieldID);
            in.Byte(kind);
            // The kind selects what stands before the area code: one flag byte for 0, three area
            // bytes for 1, 2 and 6, nothing for the rest. Flags of 2 give m_dwFlag1 = 0 and
            // m_dwFlag2 = 1.
            if (kind == 0) {
                BYTE flags = 0;
                in.Byte(flags);
                o.m_dwFlag1 = flags & 1;
                o.m_dwFlag2 = (flags >> 1) & 1;
            } else if (kind == 1 || kind == 2 || kind == 6) {
                in.Byte(o.m_byArea1);
                in.Byte(o.m_byArea2);
                in.Byte(o.m_byArea3);
            }
            in.Byte(o.m_byAreaCode);
            in.Dword(o.m_dwAreaValue);
            // The buffer for 4096 ids takes 16 KB, so it lives on the heap, and the unique_ptr
            // frees it on the error return below too.
            std::unique_ptr<DWORD[]> ids(new DWORD[kMaxFieldIDs]);
            int count = 0;
            in.DwordArray(ids.get(), kMaxFieldIDs, &count);
            // Must come before SetSize, so that the array is sized from a count that was read
            // successfully.
            if (!in.Ok()) return in.Error();
            o.m_arrIDs.SetSize(count);
            for (int i = 0; i < count; ++i) o.m_arrIDs[i] = ids[i];
        }
        Notify(ResultEvent(result), kCategory, subtype, result, &o);
        return 0;
    }

    CFieldObjectNotifyObj o;
    LONG x = 0;
    LONG z = 0;
    LONG x2 = 0;
    LONG z2 = 0;
    LONG height = 0;
    LONG kind = 0;
    signed char heading = 0;
    // Unlike 14/1, this body is read whatever the result, so an answer without it returns an error
    // and does not notify.
    in.Dword(o.m_dwObjectID);
    in.PackedPosition(x, z);
    in.PackedPosition(x2, z2);
    in.Long(height);
    in.Direction(heading);
    in.ByteS(kind);
    in.Dword(o.m_dwValue);
    if (!in.Ok()) return in.Error();
    // Wire coordinates are whole numbers in steps of 10 world units: x = 123 becomes 1230.0.
    // Height is the y component, and the second point below has none.
    o.m_vPosition = D3DXVECTOR4(float(x) * 10.0f, float(height) * 10.0f, float(z) * 10.0f, 1.0f);
    AngleToDirection(&o.m_vDirection, heading);
    o.m_fX2 = float(x2) * 10.0f;
    o.m_fZ2 = float(z2) * 10.0f;
    o.m_nKind = SHORT(kind);
    Notify(ResultEvent(result), kCategory, subtype, result, &o);
    return 0;
}

int CRySocket::ReceiveFieldObject(const BYTE* data, int length)
{
    CMsgReader in(data, length, 1);
    BYTE subtype = 0;
    if (!in.Byte(subtype)) return in.Error();
    if (subtype != 1) return -1;
    CFieldObjectNotifyObj o;
    if (!in.Dword(o.m_dwObjectID)) return in.Error();
    Notify(EVENT_GAME_OK, 103, subtype, 0, &o);
    return 0;
}

int CRySocket::ReceiveBaseInfo(const BYTE* data, int length)
{
    CMsgReader in(data, length, 1);
    BYTE subtype = 0;
    if (!in.Byte(subtype)) return in.Error();
    switch (subtype) {
    case 1: {
        CReplyNotifyObj o;
        LONG id = 0;
        in.Long(id);
        in.String(o.m_strName, 63);
        if (!in.Ok()) return in.Error();
        // This message reuses the general reply object, with kind 5 and the one id stored in both
        // id members.
        o.m_nKind = 5;
        o.m_nID = id;
        o.m_nID2 = id;
        Notify(EVENT_GAME_OK, 113, subtype, 0, &o);
        return 0;
    }
    case 2:
    case 3:
    case 4:
    case 5: {
        CCharaBaseInfoNotifyObj o;
        in.Long(o.m_nCharaID);
        // Subtypes 3 to 5 carry the id alone. They share one object type, so receivers tell them
        // apart by the subtype given to Notify.
        if (subtype == 2) in.String(o.m_strName, 63);
        if (!in.Ok()) return in.Error();
        Notify(EVENT_GAME_OK, 113, subtype, 0, &o);
        return 0;
    }
    default: return -1;
    }
}
