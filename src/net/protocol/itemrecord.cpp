/*
 * Reads item records whose layout depends on the item id. ReadItemRecord is the common core; the
 * other forms put a price or keys before it, and the keyed ones may add a value and slot after it.
 * No record states its length, so each branch must take exactly its own fields or everything
 * behind it shifts.
 */
#include "net/protocol/itemrecord.h"

#include "data/rulehelpers.h"
#include "net/protocol/msgio.h"

namespace {

constexpr int kShipNameCap = 72;

// The value and slot byte that end the keyed forms of kind groups 0 and 1.
bool ReadValueAndSlot(CMsgReader& in, SItemRecord& r)
{
    const int group = GetItemKindGroup(r.m_nItemID);
    if (in.Ok() && (group == 0 || group == 1)) {
        in.Long(r.m_nValue);
        in.Byte(r.m_bySlot);
    }
    return in.Ok();
}

}  // namespace

bool ReadItemRecord(CMsgReader& in, SItemRecord& r)
{
    in.Byte(r.m_byAvailable);
    // Checked at once, because the id selects the layout of everything that follows.
    if (!in.Long(r.m_nItemID)) return false;
    // Groups 2 and 3 replace this with the quantity they read.
    r.m_nQuantity = 1;
    // The id without its last five digits: 1712345 gives kind 17.
    const LONG kind = r.m_nItemID / 100000;
    const int group = GetItemKindGroup(r.m_nItemID);
    switch (group) {
    case 0:
        in.Word(r.m_wA);
        in.Byte(r.m_byB);
        in.Byte(r.m_byC);
        in.Byte(r.m_byD);
        in.Byte(r.m_byE);
        in.Byte(r.m_byF);
        in.Byte(r.m_bySubValue);
        in.Byte(r.m_byG);
        in.Byte(r.m_byH);
        in.Dword(r.m_dwI);
        in.Byte(r.m_byJ);
        for (int i = 0; i < 3; ++i) {
            in.Word(r.m_wSkillID[i]);
            in.Byte(r.m_bySkillValue[i]);
        }
        break;
    case 1:
        in.Word(r.m_wA);
        in.Byte(r.m_bySubValue);
        // Within group 1 only kind 7 has this extra byte.
        if (kind == 7) in.Byte(r.m_byG);
        break;
    case 2: {
        WORD quantity = 0;
        in.Word(quantity);
        in.Word(r.m_wAverage);
        r.m_nQuantity = quantity;
        break;
    }
    case 3: {
        WORD quantity = 0;
        in.Word(r.m_wA);
        in.Word(quantity);
        r.m_nQuantity = quantity;
        break;
    }
    default:
        if (kind == 12) {
            in.Byte(r.m_byShipValue1);
            in.Byte(r.m_byShipValue2);
            in.Text(r.m_szShipName, kShipNameCap);
            for (WORD& w : r.m_wShipValue) in.Word(w);
            for (BYTE& b : r.m_byShipByte) in.Byte(b);
        } else if (kind == 13 || (kind >= 17 && kind <= 20)) {
            in.Word(r.m_wA);
        }
        break;
    }
    return in.Ok();
}

bool ReadPricedItemRecord(CMsgReader& in, SItemRecord& r)
{
    in.Long(r.m_nPrice);
    return ReadItemRecord(in, r);
}

bool ReadKeyedItemRecord(CMsgReader& in, SItemRecord& r)
{
    for (DWORD& k : r.m_dwKey) in.Dword(k);
    return ReadItemRecord(in, r) && ReadValueAndSlot(in, r);
}

bool ReadKeyedPricedItemRecord(CMsgReader& in, SItemRecord& r)
{
    for (DWORD& k : r.m_dwKey) in.Dword(k);
    in.Long(r.m_nPrice);
    return ReadItemRecord(in, r) && ReadValueAndSlot(in, r);
}

// Records follow each other without a gap. The answer is the reader's position after the last one,
// or its error; records read before a failure stay filled. The array must have room for count
// records.
int ReadItemRecordList(const BYTE* data, int length, SItemRecord* records, int count)
{
    CMsgReader in(data, length);
    for (int i = 0; i < count; ++i)
        if (!ReadKeyedItemRecord(in, records[i])) return in.Error();
    return in.Position();
}
