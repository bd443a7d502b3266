// Event and diary requests' answers (21) and event data, NPC and cache notifications (112).
#include "net/protocol/notify_event.h"
#include "net/protocol/rysocket.h"
#include "net/protocol/sendrequest.h"
#include "net/protocol/worldconv.h"

namespace {

// Sends the event commands and the diary request of category 21, and decodes their answers and the
// event data of category 112. Both receivers take the subtype at offset 1, fill a notification
// object on the stack and pass it to Notify through a local helper. They return 0 for a handled
// message, -1 for an unknown subtype and the reader's error code when the body cannot be read.
// ReadNPC is shared by both.
constexpr BYTE kEvent = 21;
constexpr BYTE kEventData = 112;
constexpr int kEventBuffer = 32;
constexpr int kNameCap = 63;
constexpr int kDiaryBlock1 = 14;
constexpr int kDiaryBlock2 = 2;

// How many 32-bit values an event command carries; -1 for a subtype that
// is no event command.
int EventCommandValues(int subtype)
{
    // Subtypes 3 and 17 are missing although ReceiveEventReply accepts them: 17 is sent by
    // SendDiaryRequest, and 3 has no sender here.
    switch (subtype) {
    case 1:
    case 2:
    case 4:
    case 5:
    case 6:
    case 10:
    case 11:
    case 12:
    case 13:
    case 15:
    case 16:
    case 18:
    case 19:
    case 20: return 1;
    case 7:
    case 14: return 0;
    case 8:
    case 9: return 2;
    default: return -1;
    }
}

// 32-bit id; 32-bit value; name; three bytes; coordinate pair; direction;
// byte.
bool ReadNPC(CMsgReader& in, CEventNPCNotifyObj& o)
{
    LONG point[2] = {0, 0};
    signed char direction = 0;
    in.Long(o.m_nID);
    in.Long(o.m_nValue);
    in.String(o.m_strName, kNameCap);
    in.Byte(o.m_byValue1);
    in.Byte(o.m_byValue2);
    in.Byte(o.m_byValue3);
    in.PackedPosition(point[0], point[1]);
    in.Direction(direction);
    // Testing just the last read relies on an earlier failure making it fail too. Position and
    // direction are converted after it, so a broken message leaves them unset.
    if (!in.Byte(o.m_byLast)) return false;
    FromServerPoint(&o.m_vPosition, point);
    AngleToDirection(&o.m_vDirection, direction);
    return true;
}

}  // namespace

int CRySocket::SendEventCommand(int subtype, DWORD value1, DWORD value2)
{
    const int values = EventCommandValues(subtype);
    if (values < 0) return 0;
    return sendrequest::SendSerial<kEventBuffer>(*this, kEvent, BYTE(subtype), 0, [&](CMsgWriter& out, SHORT) {
        // The subtype decides what is written, not the arguments: 8 sends both values, 4 sends
        // value1 and ignores value2, 14 sends neither.
        if (values >= 1) out.Dword(value1);
        if (values >= 2) out.Dword(value2);
        return out.Ok();
    });
}

int CRySocket::SendDiaryRequest()
{
    return sendrequest::SendSerial<kEventBuffer>(*this, kEvent, 17, 0, [](CMsgWriter&, SHORT) { return true; });
}

int CRySocket::ReceiveEventReply(const BYTE* data, int length)
{
    CMsgReader in(data, length, 1);
    BYTE subtype = 0;
    if (!in.Byte(subtype)) return in.Error();
    if (subtype < 1 || subtype > 20) return -1;
    SHORT serial = 0;
    SHORT result = 0;
    in.Short(serial);
    if (!in.Short(result)) return in.Error();
    const int event = sendrequest::ResultEvent(result);
    const auto hand = [&](const CNoticeObject& object) {
        Notify(event, kEvent, subtype, result, object);
        return 0;
    };

    switch (subtype) {
    // Accepted without a notification, so a caller cannot wait for one after command 1.
    case 1: return 0;
    case 2: {
        CEventNPCNotifyObj o;
        // The NPC data is present only with result 1. Any other result passes on an object with
        // its initial values, so receivers must look at the result first.
        if (result == 1 && !ReadNPC(in, o)) return in.Error();
        return hand(&o);
    }
    case 3: {
        CEventNPCNotifyObj o;
        if (!in.Long(o.m_nID)) return in.Error();
        return hand(&o);
    }
    case 5:
    case 6:
    case 8:
    case 9: {
        CEventFlagNotifyObj o;
        in.Long(o.m_nValueA);
        if (!in.Long(o.m_nValueB)) return in.Error();
        return hand(&o);
    }
    case 12:
    case 18: {
        CEventFlagNotifyObj o;
        // The single value goes to m_nValueB, the second member of the pair above, and m_nValueA
        // keeps its initial value.
        if (!in.Long(o.m_nValueB)) return in.Error();
        return hand(&o);
    }
    case 17: {
        CEventDiaryNotifyObj o;
        BYTE record[CDiaryData::RECORD_SIZE] = {};
        in.Byte(record[0]);
        // The record is filled in three pieces: byte 0, bytes 1 to 14, then bytes 15 and 16.
        // RECORD_SIZE must therefore be at least 17.
        in.Block(record + 1, kDiaryBlock1);
        if (!in.Block(record + 1 + kDiaryBlock1, kDiaryBlock2)) return in.Error();
        o.SetSerial(serial);
        o.SetResult(result);
        o.m_diary = CDiaryData(record);
        return hand(&o);
    }
    // After the range check this takes 4, 7, 10, 11, 13 to 16, 19 and 20, which carry one 32-bit
    // value.
    default: {
        CEventCountNotifyObj o;
        if (!in.Long(o.m_nValue)) return in.Error();
        return hand(&o);
    }
    }
}

int CRySocket::ReceiveEventData(const BYTE* data, int length)
{
    CMsgReader in(data, length, 1);
    BYTE subtype = 0;
    if (!in.Byte(subtype)) return in.Error();
    const auto hand = [&](const CNoticeObject& object) {
        // These messages have no serial or result field, so success and a result of 0 are passed
        // on.
        Notify(EVENT_GAME_OK, kEventData, subtype, 0, object);
        return 0;
    };

    switch (subtype) {
    case 1: {
        CEventDataNotifyObj o;
        if (!in.Long(o.m_nValue)) return in.Error();
        return hand(&o);
    }
    // This subtype has no body and notifies with a null object, which receivers must allow for.
    case 2: return hand(nullptr);
    case 3: {
        CEventNPCNotifyObj o;
        if (!ReadNPC(in, o)) return in.Error();
        return hand(&o);
    }
    case 4: {
        CEventNPCNotifyObj o;
        if (!in.Long(o.m_nID)) return in.Error();
        return hand(&o);
    }
    // Known but ignored: they return 0, while an unlisted subtype returns -1.
    case 5:
    case 6:
    case 7: return 0;
    case 8: {
        CEventCacheParameterNotifyObj o;
        in.Long(o.m_nValueA);
        if (!in.Long(o.m_nValueB)) return in.Error();
        return hand(&o);
    }
    default: return -1;
    }
}
