// Readers of the data-list records carried by the user-interface messages.
#include <cstddef>

#include "net/protocol/fieldreader.h"
#include "net/protocol/msgio.h"
#include "net/protocol/notify_datalist.h"

namespace {

template <class R>
void ReadRecord(FieldReader& r, R& record)
{
    record.Visit(r);
}

// Kind 8: two 16-bit values follow only when the array's first value is an
// item of kind 7 (id / 100000).
void ReadRecord(FieldReader& r, SDataList8& record)
{
    r.Fields(record.m_dw1, record.m_by2, record.m_array3, record.m_dw4, record.m_by5);
    if (r.in.Ok() && record.m_array3.m_dwCount > 0 && LONG(record.m_array3.m_dwValue[0]) / 100000 == 7)
        r.Fields(record.m_w6);
    r.Fields(record.m_list7, record.m_by8, record.m_by9);
}

// Kind 12: the ten trailing values go to the members 1, 4, 2, 3, 5, 7, 8, 6,
// 9, 10 in wire order.
void ReadRecord(FieldReader& r, SDataList12& record)
{
    static const int kMember[10] = {1, 4, 2, 3, 5, 7, 8, 6, 9, 10};
    r.Fields(record.m_dw1, record.m_by2, record.m_w3, record.m_dw4, record.m_by5, record.m_entry6);
    for (int i = 0; i < 10; ++i) r.Read(record.m_w8[kMember[i] - 1]);
}

// Type 78: the count comes before the byte that precedes the keys.
void ReadRecord(FieldReader& r, SDataList78& record)
{
    int count = 0;
    r.Fields(record.m_dw1, record.m_w2);
    if (!r.in.Count8(count, 50, -2)) return;
    record.m_byCount = BYTE(count);
    r.Read(record.m_by4);
    for (int i = 0; i < count; ++i) r.Read(record.m_key[i]);
}

template <class R>
int Read(const BYTE* data, int length, void* record)
{
    CMsgReader in(data, length);
    FieldReader reader{in};
    ReadRecord(reader, *static_cast<R*>(record));
    return in.Ok() ? 1 : in.Error();
}

}  // namespace

#define RYO_DATALIST_KINDS(X)                                                                                       \
    X(1) X(2) X(3) X(5) X(6) X(7) X(8) X(9) X(10) X(11) X(12) X(13) X(14) X(15) X(16) X(17) X(18) X(19) X(20) X(21) \
        X(22) X(23) X(24) X(25) X(26) X(27) X(28) X(29) X(30) X(31) X(33) X(34) X(36) X(37) X(38) X(39) X(40) X(41) \
        X(4) X(32) X(62) X(43) X(51) X(57) X(58) X(60) X(66) X(67) X(71) X(72) X(77) X(78) X(79) X(80) X(81) X(83)

int GetDataListRecordSize(int kind)
{
    switch (kind) {
#define RYO_DATALIST_SIZE(k) \
    case k:                  \
        return int(sizeof(SDataList##k));
        RYO_DATALIST_KINDS(RYO_DATALIST_SIZE)
#undef RYO_DATALIST_SIZE
    default:
        return 0;
    }
}

int ReadDataListRecord(int kind, const BYTE* data, int length, void* record)
{
    if (!record) return -1;
    switch (kind) {
#define RYO_DATALIST_READ(k) \
    case k:                  \
        return Read<SDataList##k>(data, length, record);
        RYO_DATALIST_KINDS(RYO_DATALIST_READ)
#undef RYO_DATALIST_READ
    default:
        return -1;
    }
}

int ReadSixSlotBlock(const BYTE* data, int length, int position, SSixSlotBlock* block)
{
    CMsgReader in(data, length, position);
    FieldReader reader{in};
    reader.Read(*block);
    return in.Ok() ? in.Position() : in.Error();
}
