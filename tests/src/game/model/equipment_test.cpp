// Equipment records, the equipment array and the owning equipment list.
#include <gtest/gtest.h>

#include <memory>

#include "game/model/equipment.h"

namespace {

// Fills the members that sorting, finding and merging look at; the others keep their constructor
// defaults. The key goes into the first of three parts, and its default of 1 gives the record a
// key that is not null.
CEquipData MakeEquip(LONG id, BYTE slot, BYTE sub, DWORD worn = 0, DWORD key = 1)
{
    CEquipData e;
    e.m_nItemId = id;
    e.m_bySlot = slot;
    e.m_bySubValue = sub;
    e.m_dwWorn = worn;
    e.m_key = CItemID(key, 0, 0);
    return e;
}

TEST(Equipment, DefaultsCopyAndInit)
{
    CEquipData e;
    EXPECT_EQ(e.m_nQuantity, 1);
    EXPECT_EQ(e.m_bySlot, 255);
    EXPECT_EQ(e.m_nAvailable, 1);
    EXPECT_FALSE(e.HasItemKey());

    e.m_nItemId = 300004;
    // One part other than zero is enough for a key, even the last one.
    e.m_key = CItemID(0, 0, 5);
    e.m_llUnitPrice = -1;
    e.m_wAttr7 = 12;
    e.m_dwAttr9 = 123456;
    for (DWORD i = 1; i <= 3; ++i) {
        SSkillPack s{i, i * 2};
        e.m_skills.Add(s);
    }
    EXPECT_TRUE(e.HasItemKey());

    const CEquipData copy(e);
    ASSERT_EQ(copy.m_skills.GetSize(), 3);
    for (INT_PTR i = 0; i < 3; ++i) EXPECT_EQ(copy.m_skills[i], e.m_skills[i]);
    EXPECT_EQ(copy.m_wAttr7, 12);
    EXPECT_EQ(copy.m_dwAttr9, 123456u);
    EXPECT_EQ(copy.m_llUnitPrice, -1);

    // Init restores the constructor's defaults, which are not all zero: slot 255 and quantity 1.
    // The copy made before keeps its three skills, so the two records do not share the array.
    e.Init();
    EXPECT_EQ(e.m_nItemId, 0);
    EXPECT_EQ(e.m_skills.GetSize(), 0);
    EXPECT_EQ(e.m_bySlot, 255);
    EXPECT_EQ(e.m_nQuantity, 1);
    EXPECT_EQ(e.m_llUnitPrice, 0);
    EXPECT_EQ(copy.m_skills.GetSize(), 3);

    CEquipChangeItem line;
    line.m_nItemId = 7;
    line.SetValue3(1);
    line.Init();
    EXPECT_EQ(line.m_nItemId, 0);
    EXPECT_EQ(line.GetValue3(), 0);
}

TEST(Equipment, CountableKinds)
{
    struct Case {
        LONG id;
        BOOL countable;
    };
    // The id divided by 100000 gives the kind: 14, 15, 16 and 21 are countable, while 17, the low
    // ids and an empty record are not.
    for (const Case& c : {Case{0, FALSE}, Case{100, FALSE}, Case{1400001, TRUE}, Case{1500001, TRUE},
                          Case{1600001, TRUE}, Case{2100001, TRUE}, Case{1700001, FALSE}}) {
        CEquipData e;
        e.m_nItemId = c.id;
        EXPECT_EQ(e.IsCountable(), c.countable) << c.id;
    }
}

TEST(Equipment, ArraySortOrder)
{
    CEquipDataArray one;
    CEquipData e = MakeEquip(200, 255, 0);
    one.Add(e);
    one.Sort();
    EXPECT_EQ(one[0].m_nItemId, 200);

    CEquipDataArray array;
    // The first key part numbers the records in the order they are added, so the result shows
    // where each one moved.
    e = MakeEquip(200, 255, 0, 0, 1);
    array.Add(e);
    e = MakeEquip(100, 255, 3, 0, 2);
    array.Add(e);
    e = MakeEquip(100, 255, 5, 0, 3);
    array.Add(e);
    e = MakeEquip(100, 0, 0, 1, 4);  // worn in slot 0
    array.Add(e);
    array.SetHeaderValue3(42);
    array.Sort();
    ASSERT_EQ(array.GetSize(), 4);
    // The worn piece leads, then the lower item id; within id 100 sub value 5 comes before 3, and
    // id 200 is last. The array's header value must survive the sort.
    const DWORD expected[] = {4, 3, 2, 1};
    for (INT_PTR i = 0; i < 4; ++i) EXPECT_EQ(array[i].m_key.m_dwKey[0], expected[i]) << i;
    EXPECT_EQ(array.GetHeaderValue3(), 42);
}

TEST(Equipment, ArrayFindsAndCopiesHeaderValues)
{
    CEquipDataArray array;
    CEquipData e = MakeEquip(100, 3, 0, 0, 7);  // slot 3 but not worn
    array.Add(e);
    // A matching slot is not enough: the record must also be marked as worn.
    EXPECT_EQ(array.FindBySlot(3), nullptr);
    e = MakeEquip(101, 3, 0, 1, 8);
    array.Add(e);
    ASSERT_NE(array.FindBySlot(3), nullptr);
    EXPECT_EQ(array.FindBySlot(3)->m_nItemId, 101);

    EXPECT_EQ(array.FindByItemKey(7, 0, 0), &array[0]);
    // All three key parts must agree; a difference in the last alone is a miss.
    EXPECT_EQ(array.FindByItemKey(7, 0, 1), nullptr);

    array.SetHeaderValue1(1);
    array.SetHeaderValue4(4);
    CEquipDataArray copy(array);
    EXPECT_EQ(copy.GetSize(), 2);
    EXPECT_EQ(copy.GetHeaderValue1(), 1);
    EXPECT_EQ(copy.GetHeaderValue4(), 4);
    CEquipDataArray assigned;
    assigned.SetHeaderValue2(9);
    // Assignment takes over the header values too, so the 9 set before is replaced by the source's
    // 0.
    assigned = array;
    EXPECT_EQ(assigned.GetHeaderValue2(), 0);
    EXPECT_EQ(assigned.GetHeaderValue4(), 4);
}

TEST(Equipment, ListMergesCountablesOnly)
{
    CEquipDataList list;
    auto first = std::make_unique<CEquipData>(MakeEquip(1400001, 255, 0, 0, 5));
    first->m_nQuantity = 2;
    // The pointer is passed by reference and the result tells who owns the record afterwards: 1
    // means the list took it and the caller's pointer is null, 0 means it was merged and the
    // caller still has it.
    EXPECT_EQ(list.AddMerge(first), 1);
    EXPECT_EQ(first, nullptr);

    auto same = std::make_unique<CEquipData>(MakeEquip(1400001, 255, 0, 0, 5));
    same->m_nQuantity = 3;
    EXPECT_EQ(list.AddMerge(same), 0);
    ASSERT_NE(same, nullptr);  // merged: the caller still owns it
    EXPECT_EQ(list.GetCount(), 1);
    // 2 + 3 = 5 in the record already listed; no second entry appears.
    EXPECT_EQ(list.GetAt(0)->m_nQuantity, 5);

    auto piece = std::make_unique<CEquipData>(MakeEquip(100, 255, 0, 0, 6));
    auto twin = std::make_unique<CEquipData>(MakeEquip(100, 255, 0, 0, 6));
    EXPECT_EQ(list.AddMerge(piece), 1);
    // Same id and same key, but pieces of this kind are not countable, so each stays an entry of
    // its own.
    EXPECT_EQ(list.AddMerge(twin), 1);
    EXPECT_EQ(list.GetCount(), 3);
    EXPECT_EQ(list.GetAt(0)->m_nItemId, 100);  // sorted by id
    EXPECT_EQ(list.SumQuantity(), 7);
    // Key 99 is not in the list, so the match goes by item id and ignores the key. Id 100 is
    // listed too, but fails because it is not countable.
    EXPECT_TRUE(list.ContainsCountable(MakeEquip(1400001, 0, 0, 0, 99)));
    EXPECT_FALSE(list.ContainsCountable(MakeEquip(100, 0, 0)));

    CEquipDataList copy;
    copy.AssignCopy(list);
    ASSERT_EQ(copy.GetCount(), 3);
    // The copy allocates records of its own; two lists owning the same pointers would delete them
    // twice.
    EXPECT_NE(copy.GetAt(0), list.GetAt(0));
    EXPECT_EQ(copy.GetAt(2)->m_nQuantity, 5);
}

TEST(Equipment, ListRemoveQuantity)
{
    CEquipDataList list;
    auto owned = std::make_unique<CEquipData>(MakeEquip(1400001, 255, 0));
    owned->m_nQuantity = 5;
    // Taken before the list becomes the owner. The record itself does not move, so this pointer
    // stays good for the calls below.
    CEquipData* held = owned.get();
    list.AddMerge(owned);

    std::unique_ptr<CEquipData> removed;
    const CEquipData stranger;
    // A record that is not in the list gives 0 and changes nothing.
    EXPECT_EQ(list.RemoveQuantity(&stranger, 5, removed), 0);
    EXPECT_EQ(list.RemoveQuantity(held, 2, removed), 0);
    EXPECT_EQ(held->m_nQuantity, 3);
    EXPECT_EQ(removed, nullptr);
    // 5 - 2 left 3, and taking 3 uses up the record. It leaves the list and its ownership passes
    // to removed, which keeps held valid for the comparison.
    EXPECT_EQ(list.RemoveQuantity(held, 3, removed), 1);
    EXPECT_EQ(removed.get(), held);
    EXPECT_TRUE(list.IsEmpty());
}

TEST(Equipment, ChangeSetCopiesItsLines)
{
    CEquipChangeSet set;
    // The count is a plain member that does not follow the lines: it says 2 with one line added,
    // and the copy keeps both as they are.
    set.m_nCount = 2;
    CEquipChangeItem line;
    line.m_nItemId = 100;
    line.m_key = CItemID(1, 2, 3);
    line.SetValue1(11);
    set.m_items.AddTail(line);
    CEquipChangeSet copy(set);
    EXPECT_EQ(copy.m_nCount, 2);
    ASSERT_NE(copy.m_items.FindByItemKey(1, 2, 3), nullptr);
    EXPECT_EQ(copy.m_items.FindByItemKey(1, 2, 3)->GetValue1(), 11);
    EXPECT_EQ(copy.m_items.FindByItemKey(1, 2, 4), nullptr);
}

}  // namespace
