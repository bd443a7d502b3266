// User-interface notifications (category 109) and user notifications (111).
//
// Each raises one notification with event 4 and result 0 and frees what it
// decoded when the notification returns. A count above the room of its
// list, a list cut short or a record that fails to read makes the whole
// message malformed: its read error is answered and nothing is raised.
#include <cstring>
#include <memory>

#include "net/protocol/fieldreader.h"
#include "net/protocol/msgio.h"
#include "net/protocol/noticereaders.h"
#include "net/protocol/notify_base.h"
#include "net/protocol/notify_chara.h"
#include "net/protocol/notify_ui.h"
#include "net/protocol/rysocket.h"

namespace {

constexpr BYTE kUINotify = 109;
constexpr BYTE kUserNotify = 111;
constexpr WORD kRecordTypeHeaderOnly = 44;

// Subtypes 1 and 2: the command list. On subtype 2 the action and value
// are kept only when the list has entries.
int ReadCommandList(CMsgReader& in, const SNoticeTarget& target)
{
    CCharaDoActionNotifyObj list;
    BYTE action = 0;
    DWORD value = 0;
    BYTE count = 0;
    in.Byte(action);
    in.Dword(value);
    in.Byte(count);
    if (!in.Ok()) return in.Error();
    if (target.subtype == 1 || count > 0) {
        list.m_dwState = action;
        list.m_dwCharaID = value;
    }
    list.m_dwCount = count;
    if (count > 0) list.m_pEntries = std::make_unique<CCharaDoActionNotifyObj::SEntry[]>(count);
    for (int i = 0; i < count; ++i) {
        WORD number = 0;
        BYTE level = 0;
        in.Word(number);
        in.Byte(level);
        list.m_pEntries[i].dwValue = number;
        list.m_pEntries[i].nLevel = level;
    }
    if (!in.Ok()) return in.Error();
    CUINotifyObj obj;
    obj.m_pRecord = &list;
    return target.Hand(obj);
}

// Subtype 3: a window record after its header.
int ReadWindowRecordNotice(CMsgReader& in, const SNoticeTarget& target)
{
    CUINotifyObj obj;
    BYTE valueA = 0;
    DWORD valueB = 0;
    in.Short(obj.m_nSerial);
    in.Byte(valueA);
    in.Dword(valueB);
    in.Word(obj.m_wListKind);
    if (!in.Ok()) return in.Error();
    obj.m_nValueA = valueA;
    obj.m_nValueB = LONG(valueB);
    const int type = obj.m_wListKind;
    if (type == kRecordTypeHeaderOnly) return target.Hand(obj);
    const int size = GetDataListRecordSize(type);
    if (size <= 0) return 0;
    // Aligned for any record and cleared byte by byte: value-initialised
    // max_align_t elements may leave the padding of their long double
    // uncleared.
    const std::size_t units = (std::size_t(size) + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t);
    std::unique_ptr<std::max_align_t[]> record(new std::max_align_t[units]);
    std::memset(record.get(), 0, units * sizeof(std::max_align_t));
    const int read = ReadDataListRecord(type, in.Data() + in.Position(), in.Remaining(), record.get());
    if (read < 0) return read;
    obj.m_pRecord = record.get();
    return target.Hand(obj);
}

// Subtype 4: a byte value and a 32-bit value.
int ReadValueNotice(CMsgReader& in, const SNoticeTarget& target)
{
    CUINotifyObj obj;
    DWORD valueB = 0;
    BYTE value = 0;
    in.Skip(4);
    in.Dword(valueB);
    in.Byte(value);
    if (!in.Ok()) return in.Error();
    obj.m_wListKind = value;
    obj.m_nValueB = LONG(valueB);
    return target.Hand(obj);
}

// Subtypes 31 and 32: the flag record.
int ReadFlagNotice(CMsgReader& in, const SNoticeTarget& target)
{
    SUIFlagRecord record{};
    FieldReader r{in};
    r.Read(record.m_w1);
    in.Skip(8);
    r.Fields(record.m_by2, record.m_w3, record.m_by4, record.m_dw5, record.m_w6);
    if (!in.Ok()) return in.Error();
    CUINotifyObj obj;
    obj.m_pRecord = &record;
    return target.Hand(obj);
}

// Subtype 50: the slot record.
int ReadSlotNotice(CMsgReader& in, const SNoticeTarget& target)
{
    auto record = std::make_unique<SUISlotRecord>();
    record->ReadFrom(in);
    if (!in.Ok()) return in.Error();
    CUINotifyObj obj;
    obj.m_pRecord = record.get();
    return target.Hand(obj);
}

// Subtype 5: a data list, handed on as an answer with serial 0 and result 1.
int ReadDataListNotice(CMsgReader& in, const SNoticeTarget& target)
{
    return target.socket.DecodeUIList(in.Data() + in.Position(), in.Remaining(), target.category, target.subtype, 0, 1);
}

constexpr SNoticeReaderEntry kUINotifyReaders[] = {
    {1, ReadCommandList},    {2, ReadCommandList}, {3, ReadWindowRecordNotice}, {4, ReadValueNotice},
    {5, ReadDataListNotice}, {31, ReadFlagNotice}, {32, ReadFlagNotice},        {50, ReadSlotNotice},
};

// Category 111: a value or a text.
int ReadUserValue(CMsgReader& in, const SNoticeTarget& target)
{
    CUserNotifyObj obj;
    if (!in.Long(obj.m_nValue)) return in.Error();
    return target.Hand(obj);
}

template <int Capacity>
int ReadUserText(CMsgReader& in, const SNoticeTarget& target)
{
    CUserNotifyObj obj;
    if (!in.String(obj.m_strText, Capacity)) return in.Error();
    return target.Hand(obj);
}

constexpr SNoticeReaderEntry kUserNotifyReaders[] = {
    {1, ReadUserValue},    {2, ReadUserText<384>}, {3, ReadUserValue}, {4, ReadUserValue},
    {5, ReadUserText<63>}, {6, ReadUserValue},     {7, ReadUserValue},
};

}  // namespace

void SUISlotRecord::ReadFrom(CMsgReader& in)
{
    FieldReader r{in};
    int count1 = 0, count2 = 0;
    r.Fields(m_wNumber, m_byKind);
    if (in.Count8(count1, 4, -2)) m_byCount1 = BYTE(count1);
    for (int i = 0; i < count1; ++i) r.Read(m_byList1[i]);
    r.Read(m_byKind2);
    if (in.Count8(count2, 4, -2)) m_byCount2 = BYTE(count2);
    for (int i = 0; i < count2; ++i) r.Read(m_byList2[i]);
    r.Fields(m_wWord, m_byA, m_byB, m_bySlotCount, m_byExtraFlag, m_byC, m_byD);
    for (int i = 0; i < 3 && in.Ok(); ++i) {
        if (!IsSlotPresent(i, m_bySlotCount, m_byExtraFlag)) continue;
        SSlot& s = m_slot[i];
        for (int k = 0; k < 3; ++k) r.Fields(s.m_dwX[k], s.m_dwY[k]);
        r.Fields(s.m_dwID, s.m_dwValue, s.m_byValue);
        in.Text(s.m_szText, 63);
    }
    r.Fields(m_byE, m_wValue);
    for (int i = 0; i < count1; ++i) r.Fields(m_wPair1A[i], m_wPair1B[i]);
    for (int i = 0; i < count2; ++i) r.Fields(m_wPair2A[i], m_wPair2B[i]);
}

int CRySocket::DecodeUINotify(const BYTE* data, int length)
{
    CMsgReader in(data, length, 1);
    BYTE subtype = 0;
    if (!in.Byte(subtype)) return in.Error();
    return RunReader(kUINotifyReaders, in, SNoticeTarget{*this, kUINotify, subtype});
}

int CRySocket::DecodeUserNotify(const BYTE* data, int length)
{
    CMsgReader in(data, length, 1);
    signed char subtype = 0;
    if (!in.Byte(subtype)) return in.Error();
    if (subtype < 0) return -1;
    return RunReader(kUserNotifyReaders, in, SNoticeTarget{*this, kUserNotify, BYTE(subtype)});
}
