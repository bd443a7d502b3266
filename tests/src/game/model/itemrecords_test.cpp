// Item records of the server as item wrappers and equipment values.
#include <gtest/gtest.h>

#include <cstring>

#include "game/model/itemrecords.h"
#include "net/protocol/itemrecord.h"
#include "net/protocol/notify_datalist.h"

namespace {

// The fields not set here keep the record's own initial values, and each test fills in those it is
// about. The price is negative so that a lost sign shows when it is widened to 64 bits.
SItemRecord Record(LONG id)
{
    SItemRecord r;
    r.m_nItemID = id;
    r.m_dwKey[0] = 1;
    r.m_dwKey[1] = 2;
    r.m_dwKey[2] = 3;
    r.m_nPrice = -5;
    r.m_nQuantity = 1;
    r.m_byAvailable = 1;
    return r;
}

// The lettered fields and the sub value each get a different number, so two swapped assignments
// cannot pass unnoticed.
TEST(ItemRecords, EquipmentTakesItsValuesAndThreeSkillEntries)
{
    SItemRecord r = Record(200001);
    r.m_wA = 0x0102;
    r.m_byB = 3;
    r.m_byC = 4;
    r.m_byD = 5;
    r.m_byE = 6;
    r.m_byF = 7;
    r.m_bySubValue = 8;
    r.m_byG = 9;
    r.m_byH = 10;
    r.m_dwI = 0x01020304;
    r.m_byJ = 11;
    // Only the middle entry is filled. All three are taken over in place, so it stays at index 1
    // and entry 0 reads id 0.
    r.m_wSkillID[1] = 44;
    // 200 is above 127, so a signed widening would give -56 instead of the expected level 200.
    r.m_bySkillValue[1] = 200;
    r.m_nValue = 1;
    r.m_bySlot = 4;
    auto item = CreateItemFromRecord(r);
    auto* equip = dynamic_cast<CEquipItem*>(item.get());
    ASSERT_NE(equip, nullptr);
    const CEquipData& d = equip->GetEquipData();
    EXPECT_EQ(d.m_key, CItemID(1, 2, 3));
    EXPECT_EQ(d.m_llUnitPrice, -5);
    // This comes from m_nValue. In a ship part's record the same field is the fitted ship's id, as
    // the next test shows with 55.
    EXPECT_EQ(d.m_dwWorn, 1u);
    EXPECT_EQ(d.m_bySlot, 4);
    EXPECT_EQ(d.m_wAttr7, 0x0102);
    EXPECT_EQ(d.m_byAttr1, 3);
    EXPECT_EQ(d.m_dwAttr3, 4u);
    EXPECT_EQ(d.m_byAttr4, 5);
    EXPECT_EQ(d.m_dwAttr5, 6u);
    EXPECT_EQ(d.m_dwAttr6, 7u);
    EXPECT_EQ(d.m_bySubValue, 8);
    EXPECT_EQ(d.m_byAttr2, 9);
    EXPECT_EQ(d.m_byAttr8, 10);
    EXPECT_EQ(d.m_dwAttr9, 0x01020304u);
    EXPECT_EQ(d.m_byAttr10, 11);
    ASSERT_EQ(d.m_skills.GetSize(), 3);
    EXPECT_EQ(d.m_skills[0].m_dwSkillId, 0u);
    EXPECT_EQ(d.m_skills[1].m_dwSkillId, 44u);
    EXPECT_EQ(d.m_skills[1].m_dwLevel, 200u);
    EXPECT_EQ(item->GetAvailable(), 1);
}

// The id decides the wrapper class: 700001 a ship part, 1600001 and 1400001 a countable item,
// 1200001 a ship claim. A wrong class makes the dynamic_cast null, and the ASSERT stops before it
// is used.
TEST(ItemRecords, EachGroupMakesItsWrapper)
{
    SItemRecord cannon = Record(700001);
    cannon.m_wA = 12;
    cannon.m_byG = 3;
    cannon.m_nValue = 55;
    auto part = CreateItemFromRecord(cannon);
    auto* parts = dynamic_cast<CShipPartsItem*>(part.get());
    ASSERT_NE(parts, nullptr);
    EXPECT_EQ(parts->GetPartsData().GetExtraValue(), 12);
    EXPECT_EQ(parts->GetPartsData().GetCannonValue(), 3);
    EXPECT_EQ(parts->GetPartsData().GetFittedShipId(), 55);

    SItemRecord stack = Record(1600001);
    stack.m_wAverage = 7;
    stack.m_nQuantity = 30;
    auto goods = CreateItemFromRecord(stack);
    auto* other = dynamic_cast<COtherItem*>(goods.get());
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->GetAverageValue(), 7.0f);
    EXPECT_EQ(other->GetCount(), 30);

    auto plain = CreateItemFromRecord(Record(1400001));
    auto* kind14 = dynamic_cast<COtherItem*>(plain.get());
    ASSERT_NE(kind14, nullptr);
    EXPECT_EQ(kind14->GetValue(), 0);
    EXPECT_EQ(kind14->GetCount(), 1);
    EXPECT_EQ(kind14->GetUnitPrice(), -5);

    SItemRecord ticket = Record(1200001);
    ticket.m_byAvailable = 0;
    ticket.m_byShipValue1 = 1;
    ticket.m_byShipValue2 = 2;
    // C3 A9 is the UTF-8 form of U+00E9, so six bytes in the record become a name of five
    // characters.
    std::strcpy(ticket.m_szShipName, "Gull\xC3\xA9");
    ticket.m_wShipValue[4] = 500;
    ticket.m_byShipByte[2] = 9;
    auto claimItem = CreateItemFromRecord(ticket);
    auto* claim = dynamic_cast<CShipClaim*>(claimItem.get());
    ASSERT_NE(claim, nullptr);
    EXPECT_EQ(claim->GetThirdFlag(), 1u);
    EXPECT_EQ(claim->GetAvailable(), 0);
    EXPECT_TRUE(claim->GetShipName() == CString(u"Gull\u00e9"));
    EXPECT_EQ(claim->GetValue(4), 500);
    // GetValue runs on from the words into the bytes: word 4 is read at index 4 and byte 2 at
    // index 7, so the bytes start at index 5.
    EXPECT_EQ(claim->GetValue(7), 9);
    EXPECT_EQ(claim->GetClaimValue2(), 2u);
    // The record's price of -5 is not carried over to a ship claim.
    EXPECT_EQ(claim->GetUnitPrice(), 0);
}

TEST(ItemRecords, TradeRecordsBecomeTradeEntries)
{
    struct Case {
        LONG id;
        // 0 stands for a kind whose id, key and value are not taken from the record. Quantity and
        // availability still are, so those checks are the same for every row.
        LONG entryId;  // the entry's item id
        WORD value;    // the goods' value
    };
    const Case goods[] = {
        {1400001, 1400001, 6},  // kind 14
        {1700001, 1700001, 6},  // kinds 17 to 20
        {1600001, 1600001, 6},  // group 2
        {1500001, 1500001, 6},  // group 3
        {1300001, 0, 0},        // kind 13: an entry of id 0
    };
    for (const Case& c : goods) {
        SItemRecord r = Record(c.id);
        r.m_wA = 6;
        r.m_nQuantity = 9;
        r.m_byAvailable = 0;
        auto entry = CreateTradeItem(r);
        auto* data = dynamic_cast<CTradeItemData*>(entry.get());
        ASSERT_NE(data, nullptr) << c.id;
        EXPECT_EQ(data->GetItemId(), c.entryId);
        EXPECT_EQ(data->GetValue(), c.value);
        EXPECT_EQ(data->GetItemKey(), c.entryId ? CItemID(1, 2, 3) : CItemID());
        EXPECT_EQ(data->GetCount(), 9);
        EXPECT_EQ(data->GetAvailable(), 0);
    }
    SItemRecord armour = Record(300001);
    armour.m_bySlot = 2;
    armour.m_byF = 40;
    auto equip = CreateTradeItem(armour);
    auto* e = dynamic_cast<CTradeEquipItem*>(equip.get());
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->GetEquipData().m_bySlot, 2);
    EXPECT_EQ(e->GetValueB(), 40);

    SItemRecord cannon = Record(700001);
    cannon.m_byG = 4;
    cannon.m_nValue = 12;
    auto part = CreateTradeItem(cannon);
    auto* p = dynamic_cast<CTradeShipPartsItem*>(part.get());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetPartsData().GetCannonValue(), 4);
    EXPECT_EQ(p->GetPartsData().GetFittedShipId(), 12);

    SItemRecord ticket = Record(1200001);
    ticket.m_byShipValue1 = 5;
    ticket.m_byShipValue2 = 1;
    std::strcpy(ticket.m_szShipName, "Gull");
    ticket.m_byShipByte[0] = 200;
    auto ship = CreateTradeItem(ticket);
    auto* s = dynamic_cast<CTradeShipItem*>(ship.get());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetItemId(), 1200001);
    EXPECT_EQ(s->GetValueA(), 5);
    EXPECT_EQ(s->GetValueB(), 2);
    // 200 must arrive as 200 in the wider field; widened as a signed byte it would be -56.
    EXPECT_EQ(s->m_wMore[0], 200);
    EXPECT_TRUE(CString(s->GetName()) == CString(u"Gull"));
}

// A block slot fills the equipment record of the same index. Slot 1 is the one that gets an item
// id here, so equip[1] is written and equip[0] must come out untouched.
TEST(ItemRecords, SixEquipFillsTheOfferedPiecesAndLeavesEmptySlots)
{
    SSixSlotBlock block{};
    SSixSlotBlock::SSlot& slot = block.m_slot[1];
    slot.m_dw1 = 210005;
    // The six bytes become 11 to 16 and land in six different fields: by2[0] in m_byAttr2, by2[1]
    // in m_dwAttr3, and so on to by2[5] in m_bySubValue.
    for (int i = 0; i < 6; ++i) slot.m_by2[i] = BYTE(11 + i);
    slot.m_w3 = 700;
    slot.m_by4 = 21;
    slot.m_dw5 = 90000;
    slot.m_by6 = 22;
    slot.m_pair7[0] = {5, 0xFE};
    // Id 0 marks an unused pair. Its 9 is dropped and the pair behind it moves up to index 1,
    // unlike CreateItemFromRecord, which keeps empty entries in their places.
    slot.m_pair7[1] = {0, 9};
    slot.m_pair7[2] = {7, 3};
    CEquipData equip[6];
    equip[0].m_nItemId = 42;  // a slot without an item keeps its record
    FillSixEquip(block, equip);
    EXPECT_EQ(equip[0].m_nItemId, 42);
    EXPECT_EQ(equip[0].m_llUnitPrice, 0);
    const CEquipData& e = equip[1];
    EXPECT_EQ(e.m_nItemId, 210005);
    EXPECT_EQ(e.m_byAttr1, 128);
    // The fill writes -1 as the price of a piece it fills, while the skipped equip[0] still reads
    // 0.
    EXPECT_EQ(e.m_llUnitPrice, -1);
    EXPECT_EQ(e.m_nAvailable, 1);
    EXPECT_EQ(e.m_byAttr2, 11);
    EXPECT_EQ(e.m_dwAttr3, 12u);
    EXPECT_EQ(e.m_byAttr4, 13);
    EXPECT_EQ(e.m_dwAttr5, 14u);
    EXPECT_EQ(e.m_dwAttr6, 15u);
    EXPECT_EQ(e.m_bySubValue, 16);
    EXPECT_EQ(e.m_wAttr7, 700);
    EXPECT_EQ(e.m_byAttr8, 21);
    EXPECT_EQ(e.m_dwAttr9, 90000u);
    EXPECT_EQ(e.m_byAttr10, 22);
    // Skill ids 5, 0, 7: two entries, the value sign-extended.
    ASSERT_EQ(e.m_skills.GetSize(), 2);
    EXPECT_EQ(e.m_skills[0].m_dwSkillId, 5u);
    // 0xFE is -2 as a signed byte and would be 254 as an unsigned one. The level is a DWORD, so
    // the cast is needed to see the negative number.
    EXPECT_EQ(LONG(e.m_skills[0].m_dwLevel), -2);
    EXPECT_EQ(e.m_skills[1].m_dwSkillId, 7u);
    EXPECT_EQ(e.m_skills[1].m_dwLevel, 3u);
}

}  // namespace
