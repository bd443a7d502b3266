// Readers of the data-list records carried by the user-interface messages.
#include <cstddef>

#include "net/protocol/fieldreader.h"
#include "net/protocol/msgio.h"
#include "net/protocol/notify_datalist.h"

namespace {

// Turns the body of one data-list message into the record struct selected by a kind number.
// ReadDataListRecord picks the struct, Read sets up a CMsgReader and a FieldReader over the bytes,
// and overload resolution then takes either this plain template or a ReadRecord overload for
// layouts with optional parts, counts or reordered values. Failures stay in the CMsgReader, so a
// reader may run through several fields before testing Ok(), and Read reports the outcome once at
// the end. The ReadFrom members decode nested elements whose layout depends on their own marks,
// counts or flags.
template <class R>
void ReadRecord(FieldReader& r, R& record)
{
    r.Read(record);
}

// The six-slot block that ends types 53 and 76 when bytes remain.
void ReadTrailingBlock(FieldReader& r, SSixSlotBlock& block)
{
    // A message that ends here is complete. Without the Remaining() test the read would run past
    // the end and fail the whole record.
    if (r.in.Ok() && r.in.Remaining() > 0) r.Read(block);
}

void ReadRecord(FieldReader& r, SDataList53& record)
{
    r.Fields(record.m_dw1, record.m_w2, record.m_list3, record.m_list4, record.m_list5, record.m_by6, record.m_w7);
    ReadTrailingBlock(r, record.m_block8);
}

void ReadRecord(FieldReader& r, SDataList76& record)
{
    r.Fields(record.m_dw1, record.m_w2, record.m_list3, record.m_list4, record.m_list5, record.m_by6);
    ReadTrailingBlock(r, record.m_block7);
}

// Type 54: three counts, then the three lists.
void ReadRecord(FieldReader& r, SDataList54& record)
{
    // Room in m_list4, m_list5 and m_list6, in that order. Count8 gets it together with the error
    // code -2.
    static const int kRoom[3] = {3, 50, 15};
    r.Fields(record.m_dw1, record.m_w2);
    int count[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i)
        if (r.in.Count8(count[i], kRoom[i], -2)) record.m_byCount3[i] = BYTE(count[i]);
    // The loops below use the counts as bounds, so they run only once all three were accepted.
    if (!r.in.Ok()) return;
    for (int i = 0; i < count[0]; ++i) r.Read(record.m_list4[i]);
    for (int i = 0; i < count[1]; ++i) r.Read(record.m_list5[i]);
    for (int i = 0; i < count[2]; ++i) r.Read(record.m_list6[i]);
    r.Fields(record.m_by7);
}

// Type 64: the detail and member blocks follow a flag above 0.
void ReadRecord(FieldReader& r, SDataList64& record)
{
    r.Fields(record.m_list1, record.m_nFlag);
    // A flag of 0 or below is a complete record: Read still returns 1 and the later members keep
    // what the caller had in them.
    if (!r.in.Ok() || record.m_nFlag <= 0) return;
    r.Fields(record.m_detail, record.m_members, record.m_dwLeader);
    // With a leader value of 0 neither byte is on the wire and m_dwValue comes next. The text
    // depends in turn on the second byte.
    if (r.in.Ok() && record.m_dwLeader != 0) {
        r.Fields(record.m_byLeader, record.m_byLeaderMark);
        if (record.m_byLeaderMark != 0) r.Read(record.m_leaderText);
    }
    r.Fields(record.m_dwValue, record.m_text, record.m_name);
    // An empty name has no value after it, so the next bytes are already m_nMode.
    if (r.in.Ok() && record.m_name.m_szText[0] != 0) r.Read(record.m_dwNameValue);
    r.Read(record.m_nMode);
    if (!r.in.Ok()) return;
    // Modes 4 and 5 share members: mode 4 reads m_wMode4 as a whole, mode 5 just its first two
    // elements. A mode without a case adds no bytes and is still valid.
    switch (record.m_nMode) {
    case 3: r.Read(record.m_wMode3); break;
    case 4: r.Fields(record.m_dwMode4, record.m_wMode4); break;
    case 5: r.Fields(record.m_dwMode4, record.m_wMode4[0], record.m_wMode4[1]); break;
    case 7: r.Read(record.m_mode7); break;
    default: break;
    }
}

// Type 68 may end after its second byte pair and after its third list.
void ReadRecord(FieldReader& r, SDataList68& record)
{
    r.Fields(record.m_dw1, record.m_list2, record.m_list3, record.m_by4, record.m_by5);
    // Running out of bytes here is a normal end and a failed read is not. Both return, and Read
    // tells them apart through Ok().
    if (!r.in.Ok() || r.in.Remaining() == 0) return;
    r.Read(record.m_list6);
    if (!r.in.Ok() || r.in.Remaining() == 0) return;
    r.Fields(record.m_by7, record.m_list8);
}

// Type 70: the k-th stored value is wire value kWire[k].
void ReadRecord(FieldReader& r, SDataList70& record)
{
    static const int kWire[13] = {1, 2, 4, 8, 9, 6, 10, 5, 7, 3, 11, 12, 13};
    WORD wire[13] = {};
    r.Fields(record.m_dw1, record.m_by2, record.m_text3, record.m_w4, record.m_by5, wire, record.m_dw7);
    if (!r.in.Ok()) return;
    // kWire counts from 1, hence the - 1: m_w6[2] takes wire[3], the fourth value sent, and
    // m_w6[9] takes wire[2], the third.
    for (int k = 0; k < 13; ++k) record.m_w6[k] = wire[kWire[k] - 1];
}

// Type 85: nothing follows a count of 0 or below.
void ReadRecord(FieldReader& r, SDataList85& record)
{
    // Signed on purpose of the tests below: a byte of 200 arrives as -56 and counts as no entries,
    // not as too many.
    signed char count = 0;
    r.Fields(record.m_dw1);
    if (!r.in.Byte(count)) return;
    // Tested before m_nCount is stored, so a count above 10 never reaches the record or the loop
    // over m_entry4.
    if (count > 10) {
        r.in.Fail(-2);
        return;
    }
    record.m_nCount = count;
    if (count <= 0) return;
    r.Read(record.m_by3);
    for (int i = 0; i < count; ++i) r.Read(record.m_entry4[i]);
}

// Kind 8: two 16-bit values follow only when the array's first value is an
// item of kind 7 (id / 100000).
void ReadRecord(FieldReader& r, SDataList8& record)
{
    r.Fields(record.m_dw1, record.m_by2, record.m_array3, record.m_dw4, record.m_by5);
    // The count is tested first because m_dwValue[0] means nothing in an empty array. An id of
    // 712345 gives 7, so ids 700000 to 799999 carry the extra values.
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
    // The table runs the opposite way from type 70's: it is indexed by wire position and names the
    // member. The second value sent goes to m_w8[3], the eighth to m_w8[5].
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

}  // namespace

void SDataListValuedItem::ReadFrom(CMsgReader& in)
{
    ReadItemRecord(in, m_item);
    in.Long(m_item.m_nValue);
    in.Byte(m_item.m_bySlot);
}

void SDataListSlotItem::ReadFrom(CMsgReader& in)
{
    // Four bytes are passed over unstored. Value and slot then precede the item record, the
    // reverse of SDataListValuedItem.
    in.Skip(4);
    in.Long(m_item.m_nValue);
    in.Byte(m_item.m_bySlot);
    ReadItemRecord(in, m_item);
}

void SDataList64::SQuest::ReadFrom(CMsgReader& in)
{
    FieldReader r{in};
    r.Fields(m_dw1, m_byMark);
    // A mark of 2 ends the quest here, so the next element starts right after the mark.
    if (in.Ok() && m_byMark != 2) r.Fields(m_text3, m_dw4);
}

void SDataList64::SMember::ReadFrom(CMsgReader& in)
{
    FieldReader r{in};
    r.Fields(m_dw1, m_by2, m_byMark);
    if (in.Ok() && m_byMark != 0) r.Read(m_text4);
}

void SDataList64::SMode7::ReadFrom(CMsgReader& in)
{
    FieldReader r{in};
    int count1 = 0, count2 = 0;
    r.Fields(m_w1, m_w2, m_w3, m_by4);
    if (in.Count8(count1, 4, -2)) m_byCount1 = BYTE(count1);
    // Both counts stay in locals because each bounds two loops: its byte list here and its word
    // pairs at the end of the block.
    for (int i = 0; i < count1; ++i) r.Read(m_byList1[i]);
    r.Read(m_by6);
    if (in.Count8(count2, 4, -2)) m_byCount2 = BYTE(count2);
    for (int i = 0; i < count2; ++i) r.Read(m_byList2[i]);
    r.Fields(m_bySlotCount, m_byExtraFlag, m_by10);
    // An absent slot takes no bytes, yet i still advances, so a present slot lands at its own
    // index. With slots 0 and 2 present, the second group of pairs goes to m_slot[2].
    for (int i = 0; i < 3 && in.Ok(); ++i)
        if (IsSlotPresent(i, m_bySlotCount, m_byExtraFlag))
            for (int k = 0; k < 3; ++k) r.Fields(m_slot[i].m_dwX[k], m_slot[i].m_dwY[k]);
    r.Fields(m_by12, m_w13);
    for (int i = 0; i < count1; ++i) r.Fields(m_wPair1A[i], m_wPair1B[i]);
    for (int i = 0; i < count2; ++i) r.Fields(m_wPair2A[i], m_wPair2B[i]);
}

void SDataList86::SUpdate::ReadFrom(CMsgReader& in)
{
    FieldReader r{in};
    // The flag byte decides which fields follow. Absent ones take no bytes, so the tests must stay
    // in wire order, and m_byFlags tells the caller which members were filled.
    if (!in.Byte(m_byFlags)) return;
    if (m_byFlags & ENTRY) r.Read(m_entry1);
    if (m_byFlags & BYTE2) r.Read(m_by2);
    if (m_byFlags & WORD3) r.Read(m_w3);
    if (m_byFlags & PARTS4) r.Read(m_part4);
    if (m_byFlags & SKILLS5) r.Read(m_skill5);
    if (m_byFlags & BYTES6) r.Read(m_by6);
    if (m_byFlags & BYTE7) r.Read(m_by7);
    if (m_byFlags & WORD8) r.Read(m_w8);
}

namespace {

// ReadRecord overloads must be declared above this template. One added below would not be found
// from here, and its record would silently go through the plain template.
template <class R>
int Read(const BYTE* data, int length, void* record)
{
    CMsgReader in(data, length);
    FieldReader reader{in};
    ReadRecord(reader, *static_cast<R*>(record));
    return in.Ok() ? 1 : in.Error();
}

}  // namespace

// clang-format off
#define RYO_DATALIST_KINDS(X) \
    X(1) X(2) X(3) X(5) X(6) X(7) X(8) X(9) X(10) X(11) X(12) X(13) X(14) X(15) X(16) X(17) X(18) \
    X(19) X(20) X(21) X(22) X(23) X(24) X(25) X(26) X(27) X(28) X(29) X(30) X(31) X(33) X(34) X(36) \
    X(37) X(38) X(39) X(40) X(41) X(4) X(32) X(62) X(43) X(45) X(46) X(51) X(53) X(54) X(57) X(58) \
    X(59) X(60) X(64) X(65) X(66) X(67) X(68) X(69) X(70) X(71) X(72) X(74) X(75) X(76) X(77) X(78) \
    X(79) X(80) X(81) X(83) X(85) X(86) X(87) X(89) X(98)
// clang-format on

int GetDataListRecordSize(int kind)
{
    // This switch and the one in ReadDataListRecord expand the same kind list, so a kind has both
    // a size and a reader or neither. A kind listed twice would not compile.
    switch (kind) {
#define RYO_DATALIST_SIZE(k) \
    case k: return int(sizeof(SDataList##k));
        RYO_DATALIST_KINDS(RYO_DATALIST_SIZE)
#undef RYO_DATALIST_SIZE
    default: return 0;
    }
}

// The record pointer is cast without a check, so it must point to the SDataList struct of the same
// kind. A null record or an unlisted kind gives -1.
int ReadDataListRecord(int kind, const BYTE* data, int length, void* record)
{
    if (!record) return -1;
    switch (kind) {
#define RYO_DATALIST_READ(k) \
    case k: return Read<SDataList##k>(data, length, record);
        RYO_DATALIST_KINDS(RYO_DATALIST_READ)
#undef RYO_DATALIST_READ
    default: return -1;
    }
}

// Reads from the given offset and returns the offset after the block, so the caller can go on
// parsing there. A failure returns the reader's error code instead.
int ReadSixSlotBlock(const BYTE* data, int length, int position, SSixSlotBlock* block)
{
    CMsgReader in(data, length, position);
    FieldReader reader{in};
    reader.Read(*block);
    return in.Ok() ? in.Position() : in.Error();
}
