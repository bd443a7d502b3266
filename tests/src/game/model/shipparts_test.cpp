// Ship part records, their slot positions, order, array and list.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "game/model/shipparts.h"
#include "item_test_util.h"
#include "mfc/string.h"
#include "data/datacontext.h"

namespace {

// Checks part records on their own, in a sortable array of copies and in a list that owns its
// parts. MakePart sets the fields the ordering looks at: item id, fitted ship, reference ship and
// sub value. A part counts as fitted when it has a fitted ship, and as fitted on the reference
// when both ship ids agree; the array order builds on that state. The list takes parts as unique
// pointers, sorts them while its auto sort is on, and hands ownership back on removal.
CShipPartsData MakePart(LONG id, LONG fittedShip, LONG referenceShip, BYTE sub, DWORD key = 0)
{
    CShipPartsData part;
    part.SetItemId(id);
    part.SetFittedShipId(fittedShip);
    part.SetReferenceShipId(referenceShip);
    part.SetSubValue(sub);
    // The three key values are consecutive, so key 10 gives (10, 11, 12) and a search has to use
    // all three.
    part.SetItemKey(CItemID(key, key + 1, key + 2));
    return part;
}

TEST(ShipParts, NewPartDefaults)
{
    CDataContext context;
    CShipPartsData part;
    EXPECT_EQ(part.GetSlot(), 255);
    EXPECT_EQ(part.GetUnitPrice(), -1);
    EXPECT_EQ(part.GetAmount(), 1);
    EXPECT_FALSE(part.IsFitted());
    EXPECT_FALSE(part.IsFittedOnReference());
    EXPECT_TRUE(part.GetItemKey()->IsNull());
    ASSERT_NE(part.GetName(), nullptr);
    EXPECT_EQ(CString(part.GetName()), CString());  // no game core: the empty text
}

TEST(ShipParts, SlotIndexByKind)
{
    struct Case {
        LONG id;
        BYTE slot;
        int index;
    };
    // The index is the slot byte plus a start value for the kind. Sails start at 0, cannons at 6
    // (6 + 6 = 12), armour at 13 (13 + 2 = 15) and special equipment at 16 (16 + 1 = 17).
    // Figurehead and emblem have the single places 18 and 19.
    const Case cases[] = {
        {600001, 3, 3},    // sail
        {700001, 6, 12},   // cannon
        {800001, 2, 15},   // extra armour
        {900001, 1, 17},   // special equipment
        {1000001, 0, 18},  // figurehead
        {1100001, 0, 19},  // sail emblem
        {1400001, 5, 5},   // not a part: the slot byte itself
    };
    for (const Case& c : cases) {
        CShipPartsData part;
        part.SetItemId(c.id);
        part.SetSlot(c.slot);
        EXPECT_EQ(part.GetSlotIndex(), c.index) << c.id;
    }
}

TEST(ShipParts, CannonValueOnlyForCannons)
{
    CShipPartsData sail;
    sail.SetItemId(600001);
    // The value given to a sail does not come back: the getter reports 0 for it, while the same
    // call on a cannon reads back 9.
    sail.SetCannonValue(9);
    EXPECT_EQ(sail.GetCannonValue(), 0);
    CShipPartsData cannon;
    cannon.SetItemId(700001);
    cannon.SetCannonValue(9);
    EXPECT_EQ(cannon.GetCannonValue(), 9);
}

TEST(ShipParts, FittedOnReference)
{
    EXPECT_TRUE(MakePart(600001, 5, 5, 0).IsFittedOnReference());
    EXPECT_FALSE(MakePart(600001, 5, 6, 0).IsFittedOnReference());
    // Ship 5 is not the reference ship 6, but the part is still fitted somewhere, so the two
    // queries differ.
    EXPECT_TRUE(MakePart(600001, 5, 6, 0).IsFitted());
}

TEST(ShipParts, ArraySortsFittedThenReferenceThenSubValue)
{
    CShipPartsArray parts;
    // The keys 100, 200 and 300 serve only to tell the parts apart after sorting, since two of
    // them share id 3.
    CShipPartsData p = MakePart(5, 0, 9, 0, 100);
    parts.Add(p);
    p = MakePart(3, 0, 9, 0, 200);
    parts.Add(p);
    p = MakePart(3, 9, 9, 0, 300);  // fitted on the shown ship
    parts.Add(p);
    parts.Sort();
    ASSERT_EQ(parts.GetSize(), 3);
    // Key 300 leads because it is fitted on its reference ship 9. The other two are both unfitted,
    // and there id 3 goes before id 5.
    EXPECT_EQ(parts[0].GetItemKey()->m_dwKey[0], 300u);
    EXPECT_EQ(parts[1].GetItemKey()->m_dwKey[0], 200u);
    EXPECT_EQ(parts[2].GetItemKey()->m_dwKey[0], 100u);

    CShipPartsArray subs;
    p = MakePart(3, 9, 9, 2, 1);
    subs.Add(p);
    p = MakePart(3, 9, 9, 7, 2);
    subs.Add(p);
    subs.Sort();
    // With equal id and ship values the higher sub value comes first, the reverse of the ascending
    // id order.
    EXPECT_EQ(subs[0].GetSubValue(), 7);
    EXPECT_EQ(subs[1].GetSubValue(), 2);

    // Fitted on another ship still comes before a part in store.
    CShipPartsArray other;
    // The stored part gets the high sub value 50 against 0, which shows that being fitted
    // outweighs the sub value.
    p = MakePart(3, 0, 9, 50, 1);
    other.Add(p);
    p = MakePart(3, 4, 9, 0, 2);
    other.Add(p);
    other.Sort();
    EXPECT_EQ(other[0].GetFittedShipId(), 4);
}

TEST(ShipParts, ArrayFindsAndCopies)
{
    CShipPartsArray parts;
    EXPECT_EQ(parts.FindByItemKey(CItemID(1, 2, 3)), nullptr);
    CShipPartsData p = MakePart(700002, 0, 0, 4, 10);
    p.SetCannonValue(3);
    p.SetExtraValue(77);
    parts.Add(p);
    ASSERT_NE(parts.FindByItemKey(CItemID(10, 11, 12)), nullptr);
    // Only the last key value differs, 13 against 12, and that is enough for no match.
    EXPECT_EQ(parts.FindByItemKey(CItemID(10, 11, 13)), nullptr);
    EXPECT_EQ(parts.FindByItemId(700002), &parts[0]);
    EXPECT_EQ(parts.FindByItemId(700003), nullptr);

    CShipPartsArray copy;
    copy = parts;
    ASSERT_EQ(copy.GetSize(), 1);
    EXPECT_EQ(copy[0].GetCannonValue(), 3);
    EXPECT_EQ(copy[0].GetExtraValue(), 77);
    // An array must not be appended to itself; the call raises the invalid argument error.
    EXPECT_EQ(RaisesInvalidArg([&] { copy.Append(copy); }), 1);
}

TEST(ShipParts, ListAddsSortedAndRemoveHandsThePartBack)
{
    CShipPartsList list;
    auto owned = std::make_unique<CShipPartsData>(MakePart(5, 0, 0, 0));
    // The raw pointer is taken before the move, as owned is null afterwards. It stays valid
    // because the list keeps the same object, and Remove needs it further down.
    CShipPartsData* five = owned.get();
    EXPECT_EQ(list.Add(std::move(owned)), 1);
    EXPECT_EQ(list.Add(std::make_unique<CShipPartsData>(MakePart(3, 0, 0, 0))), 1);
    // Id 3 was added second but stands first, so the list was sorted during Add.
    EXPECT_EQ(list.GetAt(0)->GetItemId(), 3);

    // With auto sort off a new part goes to the end: id 1 lands at index 2, although sorting would
    // put it in front.
    list.SetAutoSort(FALSE);
    list.Add(std::make_unique<CShipPartsData>(MakePart(1, 0, 0, 0)));
    EXPECT_EQ(list.GetAt(2)->GetItemId(), 1);

    EXPECT_EQ(list.Add(nullptr), 0);  // refused: the list holds no empty entries
    EXPECT_EQ(list.GetCount(), 3);

    CShipPartsData stranger;
    // Removing a part that the list does not hold returns null and leaves the count alone.
    EXPECT_EQ(list.Remove(&stranger), nullptr);
    EXPECT_EQ(list.GetCount(), 3);

    // The same object comes back, not a copy, and the caller now owns it. It therefore outlives
    // the RemoveAll below.
    std::unique_ptr<CShipPartsData> removed = list.Remove(five);
    EXPECT_EQ(removed.get(), five);
    EXPECT_EQ(list.GetCount(), 2);
    list.RemoveAll();
    EXPECT_TRUE(list.IsEmpty());
}

}  // namespace
