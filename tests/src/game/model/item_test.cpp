// Item wrappers: count limits, sort ranks, names, icons and copies.
#include <gtest/gtest.h>

#include <memory>

#include "game/model/item.h"
#include "data/datacontext.h"

namespace {

TEST(ItemWrappers, CountLimitAndCountable)
{
    struct Case {
        LONG id;
        LONG limit;
        BOOL countable;
    };
    // Limit and countability are separate answers: kind 14 is countable and still reports -1, so a
    // limit of -1 does not mean that an item cannot be stacked.
    const Case cases[] = {
        {1600001, 1000, TRUE},                  // kind 16
        {1500001, 200, TRUE},                   // kind 15
        {2100001, 200, TRUE},                   // kind 21
        {1400001, -1, TRUE},                    // kind 14
        {300001, -1, FALSE},                    // equipment
        {1700001, -1, FALSE},  {0, -1, FALSE},  // an empty wrapper
    };
    for (const Case& c : cases) {
        COtherItem item(c.id);
        EXPECT_EQ(item.GetCountLimit(), c.limit) << c.id;
        EXPECT_EQ(item.IsCountable(), c.countable) << c.id;
    }
    CEquipItem equip;
    // The equipment wrapper answers from the id inside its equipment record, so the id is set
    // there and not on the wrapper.
    equip.GetEquipData().m_nItemId = 100;
    EXPECT_EQ(equip.GetCountLimit(), -1);
    COtherItem empty;
    EXPECT_EQ(empty.GetCountLimit(), -1);
    EXPECT_FALSE(empty.IsCountable());
}

TEST(ItemWrappers, SortOrderRanks)
{
    // In display order; every id sorts before the next.
    const LONG ordered[] = {0,       1400001, 1600001, 100,     600001,  1500001, 1700001,
                            1800001, 1300001, 1900001, 2000001, 2100001, 1200001, 2200001};
    // Each neighbour must be strictly lower, which rules out ties along the whole row. The bound i
    // + 1 keeps the last comparison inside the array.
    for (std::size_t i = 0; i + 1 < std::size(ordered); ++i)
        EXPECT_LT(GetItemSortOrder(ordered[i]), GetItemSortOrder(ordered[i + 1])) << ordered[i];
    EXPECT_EQ(GetItemSortOrder(0), 0u);
    // Thirteen entries rise strictly from 0 to 12 here, so their ranks are exactly 0 to 12 without
    // a gap.
    EXPECT_EQ(GetItemSortOrder(1200001), 12u);
    EXPECT_EQ(GetItemSortOrder(2200001), 0xFFFFFFFFu);
    // Kinds without a rank share the highest value, and so sort behind all ranked ones.
    EXPECT_EQ(GetItemSortOrder(9900001), 0xFFFFFFFFu);
    // Ids of equipment from 100 to 500001 share one rank, as do 600001 to 1100001, so a sort needs
    // another criterion to order items within such a group.
    EXPECT_EQ(GetItemSortOrder(100), GetItemSortOrder(500001));
    EXPECT_EQ(GetItemSortOrder(600001), GetItemSortOrder(1100001));
}

TEST(ItemWrappers, NameOfAMissingItemIsEmpty)
{
    CDataContext context;
    const COtherItem other(1400123);
    CEquipItem equip;
    equip.GetEquipData().m_nItemId = 100;
    CShipPartsItem part;
    part.GetPartsData().SetItemId(600001);
    for (const CItemBaseData* item :
         {static_cast<const CItemBaseData*>(&other), static_cast<const CItemBaseData*>(&equip),
          static_cast<const CItemBaseData*>(&part)}) {
        // A missing name is an empty text and not null, so callers can build a string from it
        // directly.
        ASSERT_NE(item->GetName(), nullptr);
        EXPECT_EQ(CString(item->GetName()), CString());
    }
}

TEST(ItemWrappers, Icons)
{
    struct Case {
        LONG id;
        BOOL has;
        SStillImageKey key;
    };
    // In the first and third case the middle part is the kind, 300001 / 100000 = 3 and 14 for
    // 1400001. Kind 16 uses a different first part and 0 in the middle.
    const Case cases[] = {
        {300001, TRUE, {1, 3, 300001}},
        {1600005, TRUE, {2, 0, 1600005}},
        {1400001, TRUE, {1, 14, 1400001}},
        {2200001, FALSE, {7, 7, 7}},  // untouched
    };
    for (const Case& c : cases) {
        // The starting value matches no expected icon, so an untouched key can be told from a
        // written one.
        SStillImageKey key{7, 7, 7};
        EXPECT_EQ(COtherItem(c.id).GetIcon(key), c.has) << c.id;
        EXPECT_EQ(key, c.key) << c.id;
    }
}

TEST(ItemWrappers, ShipClaimAnswersItsFixedIdAndZeroKey)
{
    CShipClaim claim;
    claim.SetShipName(CString(u"Esperanza"));
    claim.SetUnitPrice(500);
    // The id is answered without ever being set, and the name comes from the ship name.
    EXPECT_EQ(claim.GetItemId(), 1200001);
    EXPECT_TRUE(claim.GetItemKey().IsNull());
    EXPECT_EQ(CString(claim.GetName()), CString(u"Esperanza"));
    EXPECT_EQ(claim.GetSubValue(), 0);

    claim.SetClaimFlag(0x1FF & 0xFF);
    // The flag reads back as 255 and not as -1, so the full byte range survives.
    EXPECT_EQ(claim.GetClaimFlag(), 0xFF);
    claim.SetValue(8, 5);  // out of range: ignored
    EXPECT_EQ(claim.GetValue(8), 0);
}

TEST(ItemWrappers, CreateItemCopy)
{
    EXPECT_EQ(CreateItemCopy(nullptr), nullptr);

    CEquipItem equip;
    equip.SetCount(2);
    equip.SetBadge(3);
    equip.SetAvailable(0);
    CEquipData& data = equip.GetEquipData();
    // The id has to be set before copying, because CreateItemCopy picks the class to build from
    // it.
    data.m_nItemId = 300001;
    data.m_key = CItemID(4, 5, 6);
    for (DWORD i = 1; i <= 3; ++i) {
        SSkillPack s{i + 20, i};
        data.m_skills.Add(s);
    }
    auto copy = CreateItemCopy(&equip);
    // The cast proves that the copy has the wrapper's real class; a copy made as the base class
    // would give null here.
    auto* equipCopy = dynamic_cast<CEquipItem*>(copy.get());
    ASSERT_NE(equipCopy, nullptr);
    EXPECT_EQ(equipCopy->GetCount(), 2);
    EXPECT_EQ(equipCopy->GetBadge(), 3);
    EXPECT_EQ(equipCopy->GetAvailable(), 0);
    EXPECT_EQ(equipCopy->GetItemKey(), CItemID(4, 5, 6));
    ASSERT_EQ(equipCopy->GetEquipData().m_skills.GetSize(), 3);
    // The third skill was stored with id 3 + 20 = 23, so the skill array came across with its
    // contents.
    EXPECT_EQ(equipCopy->GetEquipData().m_skills[2].m_dwSkillId, 23u);

    CShipClaim claim;
    claim.SetShipName(CString(u"Santa Maria"));
    claim.SetClaimValue2(9);
    // Index 7 is the last one accepted, 8 being out of range, so this covers the end of the value
    // array.
    claim.SetValue(7, 1234);
    claim.SetThirdFlag(1);
    claim.SetUnitPrice(77);
    auto claimCopy = CreateItemCopy(&claim);
    auto* typedClaim = dynamic_cast<CShipClaim*>(claimCopy.get());
    ASSERT_NE(typedClaim, nullptr);
    EXPECT_EQ(typedClaim->GetShipName(), CString(u"Santa Maria"));
    EXPECT_EQ(typedClaim->GetClaimValue2(), 9u);
    EXPECT_EQ(typedClaim->GetValue(7), 1234);
    EXPECT_EQ(typedClaim->GetThirdFlag(), 1u);
    EXPECT_EQ(typedClaim->GetUnitPrice(), 77);

    CShipPartsItem part;
    part.GetPartsData().SetItemId(700001);
    part.GetPartsData().SetCannonValue(6);
    auto partCopy = CreateItemCopy(&part);
    auto* typedPart = dynamic_cast<CShipPartsItem*>(partCopy.get());
    ASSERT_NE(typedPart, nullptr);
    EXPECT_EQ(typedPart->GetPartsData().GetCannonValue(), 6);

    COtherItem other(1600001);
    other.SetAverageValue(2.5f);
    other.SetValue(-3);
    other.SetItemKey(CItemID(1, 1, 1));
    // This price does not fit in 32 bits, so the copy must carry the full 64-bit amount.
    other.SetUnitPrice(5000000000LL);
    auto otherCopy = CreateItemCopy(&other);
    auto* typedOther = dynamic_cast<COtherItem*>(otherCopy.get());
    ASSERT_NE(typedOther, nullptr);
    EXPECT_FLOAT_EQ(typedOther->GetAverageValue(), 2.5f);
    EXPECT_EQ(typedOther->GetValue(), -3);
    EXPECT_EQ(typedOther->GetUnitPrice(), 5000000000LL);
    EXPECT_EQ(typedOther->GetItemKey(), CItemID(1, 1, 1));
}

// A wrapper whose id names another class has no copy rather than a copy
// read through the wrong class.
TEST(ItemWrappers, CopyOfAMismatchedWrapperIsNull)
{
    // The ids stand for equipment, a ship part and a ship claim, yet each wrapper is a COtherItem.
    // The id and the real class must agree, so callers have to expect null even for a wrapper that
    // exists.
    const COtherItem equipmentId(300001);
    EXPECT_EQ(CreateItemCopy(&equipmentId), nullptr);
    const COtherItem partId(700001);
    EXPECT_EQ(CreateItemCopy(&partId), nullptr);
    const COtherItem claimId(1200001);
    EXPECT_EQ(CreateItemCopy(&claimId), nullptr);
}

}  // namespace
