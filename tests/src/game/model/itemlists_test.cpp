// The company shop, bazaar and present lists: merging, order, sums and
// comparison, and who frees a wrapper on every path.
#include <gtest/gtest.h>

#include <memory>

#include "game/model/itemlists.h"

namespace {

// Builds a countable item. The key fills only the first of the three key parts, so the tests below
// tell wrappers apart by m_dwKey[0] alone.
std::unique_ptr<CItemBaseData> Other(LONG id, LONG count, DWORD key = 0, LONGLONG price = 0)
{
    auto item = std::make_unique<COtherItem>(id);
    item->SetCount(count);
    item->SetItemKey(CItemID(key, 0, 0));
    item->SetUnitPrice(price);
    return item;
}

// The count sits on the wrapper, while id, key, slot and sub value go into the equipment record
// inside it. The list tests read id and key back through the wrapper's own getters, so they also
// depend on those getters reaching into the record.
std::unique_ptr<CItemBaseData> Equip(LONG id, DWORD key, BYTE slot = 255, BYTE sub = 0)
{
    auto item = std::make_unique<CEquipItem>();
    item->SetCount(1);
    item->GetEquipData().m_nItemId = id;
    item->GetEquipData().m_key = CItemID(key, 0, 0);
    item->GetEquipData().m_bySlot = slot;
    item->GetEquipData().m_bySubValue = sub;
    return item;
}

// A part counts as fitted on the shown ship when fitted equals reference, as with 9 and 9; fitted
// 4 with reference 9 is fitted elsewhere. The tie test relies on this pair.
std::unique_ptr<CItemBaseData> Part(LONG id, DWORD key, LONG fitted = 0, LONG reference = 0, BYTE sub = 0)
{
    auto item = std::make_unique<CShipPartsItem>();
    item->SetCount(1);
    CShipPartsData& part = item->GetPartsData();
    part.SetItemId(id);
    part.SetItemKey(CItemID(key, 0, 0));
    part.SetFittedShipId(fitted);
    part.SetReferenceShipId(reference);
    part.SetSubValue(sub);
    return item;
}

// Answers 1 when the wrapper became an entry of its own and 0 when its quantity went into an entry
// already held. The parameter is taken by value so that callers can pass a temporary, although
// AddItem needs a named pointer it can empty.
int Add(CItemPtrList& list, std::unique_ptr<CItemBaseData> item)
{
    // A merged wrapper stays with the caller and is freed here.
    return list.AddItem(item);
}

// Each case puts two wrappers of one id into fresh lists and reads the rule from the second
// answer. For countable items the plain shop list ignores the key, while the strict shop list and
// the bazaar compare it. Equipment with equal keys merges except in the strict list, which keeps
// even equal pieces apart.
TEST(ItemLists, MatchingRuleByList)
{
    struct Case {
        const char* name;
        int list;  // 0 company shop, 1 company shop strict, 2 bazaar
        bool equipment;
        DWORD secondKey;
        // Expected answer of the second Add: 0 for merged, 1 for a new entry. The entries field
        // follows from it as 1 or 2.
        int answer;
        int entries;
    };
    const Case cases[] = {
        {"countable, other key, shop", 0, false, 2, 0, 1},   {"countable, other key, strict shop", 1, false, 2, 1, 2},
        {"countable, other key, bazaar", 2, false, 2, 1, 2}, {"countable, same key, strict shop", 1, false, 1, 0, 1},
        {"countable, same key, bazaar", 2, false, 1, 0, 1},  {"equipment, same key, shop", 0, true, 1, 0, 1},
        {"equipment, same key, bazaar", 2, true, 1, 0, 1},   {"equipment, other key, shop", 0, true, 2, 1, 2},
        {"equipment, other key, bazaar", 2, true, 2, 1, 2},  {"equipment, same key, strict shop", 1, true, 1, 1, 2},
    };
    for (const Case& c : cases) {
        CHongShopItemList shop;
        CBazaarItemList bazaar;
        shop.SetStrictFlag(c.list == 1);
        // The cast gives both arms the base type, so list refers to the object itself and not to a
        // copy; the strict flag set above therefore applies to the calls below.
        CItemPtrList& list = c.list == 2 ? static_cast<CItemPtrList&>(bazaar) : shop;
        auto make = [&](DWORD key) { return c.equipment ? Equip(100, key) : Other(1400001, 2, key); };
        ASSERT_EQ(Add(list, make(1)), 1) << c.name;
        EXPECT_EQ(Add(list, make(c.secondKey)), c.answer) << c.name;
        EXPECT_EQ(list.GetCount(), c.entries) << c.name;
        if (c.answer == 0) {
            // A merge adds the second quantity to the first: 1 + 1 for equipment, 2 + 2 for the
            // countable item.
            EXPECT_EQ(list.GetAt(0)->GetCount(), c.equipment ? 2 : 4) << c.name;
        }
    }
}

// Ownership on both outcomes of AddItem: a wrapper that becomes an entry is moved out and leaves
// the caller's pointer null, a merged one remains the caller's to free.
TEST(ItemLists, MergedWrapperStaysWithTheCaller)
{
    CHongShopItemList list;
    auto first = Other(1600001, 3, 1, 10);
    EXPECT_EQ(list.AddItem(first), 1);
    EXPECT_EQ(first, nullptr);
    auto second = Other(1600001, 4, 9, 99);
    // Average and badge are set on the second wrapper only. If merging copied more than the
    // quantity, 5.0 or 2 would show up in the held entry, as would the price 99.
    static_cast<COtherItem*>(second.get())->SetAverageValue(5.0f);
    second->SetBadge(2);
    EXPECT_EQ(list.AddItem(second), 0);
    ASSERT_NE(second, nullptr);
    const auto* held = static_cast<const COtherItem*>(list.GetAt(0));
    // 3 held plus 4 merged. The keys 1 and 9 differ, which this non-strict shop list ignores for a
    // countable item.
    EXPECT_EQ(held->GetCount(), 7);
    EXPECT_EQ(held->GetUnitPrice(), 10);  // merging adds quantities only
    EXPECT_EQ(held->GetAverageValue(), 0.0f);
    EXPECT_EQ(held->GetBadge(), 0);
}

// The entries go in out of order, and without a Sort call the list already reads kind 14, kind 16,
// equipment, ship part, kind 12.
TEST(ItemLists, DisplayOrder)
{
    CBazaarItemList list;
    Add(list, Part(700001, 1));
    Add(list, Equip(100, 2));
    Add(list, Other(1600001, 1, 3));
    Add(list, Other(1200001 + 1, 1, 4));  // kind 12 after everything ranked before it
    Add(list, Other(1400001, 1, 5));
    const LONG expected[] = {1400001, 1600001, 100, 700001, 1200002};
    ASSERT_EQ(list.GetCount(), 5);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(list.GetAt(i)->GetItemId(), expected[i]) << i;

    list.SetSortFlag(FALSE);
    Add(list, Other(1400002, 1, 6));
    // With the flag off a new entry is appended: it stands at index 5, behind kind 12, although
    // kind 14 ranks first.
    EXPECT_EQ(list.GetAt(5)->GetItemId(), 1400002);
    // An explicit Sort works even while the flag is off. 1400002 moves from index 5 to 1, right
    // behind 1400001, the lower id of the same kind.
    list.Sort();
    EXPECT_EQ(list.GetAt(1)->GetItemId(), 1400002);
}

TEST(ItemLists, TiesOfEquipmentAndShipParts)
{
    CBazaarItemList equipment;
    Add(equipment, Equip(100, 1, 255, 3));
    Add(equipment, Equip(100, 2, 255, 5));
    // Slot 0 comes before the default 255 although this piece has the lowest sub value, so the
    // slot is compared first. Between the other two the higher sub value, 5, goes ahead of 3.
    Add(equipment, Equip(100, 3, 0, 0));
    const DWORD equipKeys[] = {3, 2, 1};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(equipment.GetAt(i)->GetItemKey().m_dwKey[0], equipKeys[i]) << i;

    CBazaarItemList parts;
    // This part has the highest sub value, 9, and still ends last: where a part is fitted is
    // compared before the sub value, which decides only between keys 4 and 3.
    Add(parts, Part(600001, 1, 0, 9, 9));
    Add(parts, Part(600001, 2, 4, 9, 0));  // fitted elsewhere
    Add(parts, Part(600001, 3, 9, 9, 0));  // fitted on the shown ship
    Add(parts, Part(600001, 4, 9, 9, 5));
    const DWORD partKeys[] = {4, 3, 2, 1};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(parts.GetAt(i)->GetItemKey().m_dwKey[0], partKeys[i]) << i;
}

TEST(ItemLists, SumsAndCounts)
{
    CHongShopItemList list;
    Add(list, Other(1400001, 3, 1, 1000000000));
    Add(list, Other(1600001, 2, 2, 5));
    // 3 * 1000000000 + 2 * 5. The result is beyond a signed 32-bit number, so the products must be
    // formed in 64 bits.
    EXPECT_EQ(list.SumListedPrice(), 3000000010LL);

    Add(list, Equip(100, 3));
    Add(list, Equip(100, 4));
    Add(list, Other(1600002, 4, 5));
    Add(list, Other(1300001, 1, 6));
    Add(list, Other(1200001, 1, 7));
    EXPECT_EQ(list.SumListedQuantity(100), 0);  // equipment is not counted
    EXPECT_EQ(list.SumListedQuantity(1600001), 2);
    // 2 pieces of 1600001 plus 4 of 1600002. CountKind16 below counts the entries instead, hence 2
    // and not 6.
    EXPECT_EQ(list.SumKind16Quantity(), 6);
    EXPECT_EQ(list.SumKind14Quantity(), 3);
    EXPECT_EQ(list.CountKind16(), 2);
    EXPECT_EQ(list.CountPlainEntries(), 2);  // the two pieces of equipment
}

TEST(ItemLists, RemoveQuantityAndFind)
{
    CBazaarItemList list;
    auto owned = Other(1500001, 5, 1, 20);
    // The raw pointer must be taken here, because AddItem leaves owned null. It stays valid as
    // long as the list, and later removed, owns the wrapper.
    CItemBaseData* held = owned.get();
    list.AddItem(owned);

    // Equal in contents to the held wrapper but a separate object: the Find calls compare
    // contents, while RemoveQuantity goes by the pointer.
    const auto probe = Other(1500001, 5, 1, 20);
    EXPECT_EQ(list.FindItem(*probe), held);
    EXPECT_EQ(list.FindNode(*probe), 0);
    EXPECT_EQ(list.FindExact(*probe), held);
    // FindExact also compares the quantity, so 4 against the held 5 finds nothing.
    EXPECT_EQ(list.FindExact(*Other(1500001, 4, 1, 20)), nullptr);
    EXPECT_EQ(list.FindItem(*Other(1500001, 5, 2, 20)), nullptr);

    std::unique_ptr<CItemBaseData> none;
    EXPECT_EQ(list.AddItem(none), 0);  // refused: the list holds no empty entries
    EXPECT_EQ(list.GetCount(), 1);

    std::unique_ptr<CItemBaseData> removed;
    EXPECT_EQ(list.RemoveQuantity(probe.get(), 5, removed), 0);  // not a held wrapper
    // 5 - 2 leaves 3 and the entry stays. The answer is 0 here just as for the refused call above,
    // so only the count shows that something was taken.
    EXPECT_EQ(list.RemoveQuantity(held, 2, removed), 0);
    EXPECT_EQ(held->GetCount(), 3);
    // Taking the last 3 uses the entry up: it leaves the list and its ownership passes to removed,
    // which keeps held valid for the next check.
    EXPECT_EQ(list.RemoveQuantity(held, 3, removed), 1);
    EXPECT_EQ(removed.get(), held);
    EXPECT_TRUE(list.IsEmpty());
}

TEST(ItemLists, SameContents)
{
    CHongShopItemList a;
    CHongShopItemList b;
    // Sorting is off so that a and b keep the same two items in opposite order; the comparison
    // must not depend on position.
    a.SetSortFlag(FALSE);
    b.SetSortFlag(FALSE);
    Add(a, Equip(100, 1));
    Add(a, Other(1600001, 2, 2, 7));
    Add(b, Other(1600001, 2, 2, 7));
    Add(b, Equip(100, 1));
    EXPECT_TRUE(a.SameContents(b));
    EXPECT_TRUE(b.SameContents(a));

    // Counts differ.
    Add(b, Equip(200, 9));
    EXPECT_FALSE(a.SameContents(b));

    // Two entries of one list against a single matching entry of the other
    // (strict lists keep equal pieces of equipment apart).
    CHongShopItemList c;
    CHongShopItemList d;
    c.SetStrictFlag(TRUE);
    d.SetStrictFlag(TRUE);
    Add(c, Equip(100, 1));
    Add(c, Equip(100, 1));
    ASSERT_EQ(c.GetCount(), 2);
    Add(d, Equip(100, 1));
    Add(d, Equip(100, 5));
    // Both entries of c find key 1 in d, so a one-way look-up would call the lists equal, while
    // key 5 of d has no partner. That is why both directions are asked.
    EXPECT_FALSE(c.SameContents(d));
    EXPECT_FALSE(d.SameContents(c));

    // A countable entry of a company shop list matches another key unless strict.
    CHongShopItemList e;
    CHongShopItemList f;
    Add(e, Other(1400001, 2, 1));
    Add(f, Other(1400001, 2, 2));
    EXPECT_TRUE(e.SameContents(f));
    e.SetStrictFlag(TRUE);
    // The strict flag of the left-hand list is enough: f is still not strict.
    EXPECT_FALSE(e.SameContents(f));
    CBazaarItemList g;
    CBazaarItemList h;
    Add(g, Other(1400001, 2, 1));
    Add(h, Other(1400001, 2, 2));
    EXPECT_FALSE(g.SameContents(h));
}

TEST(ItemLists, AssignCopyAndPresentOrder)
{
    CHongShopItemList source;
    source.SetStrictFlag(TRUE);
    Add(source, Equip(100, 1));
    Add(source, Other(1600001, 3, 2));
    CHongShopItemList copy;
    // An entry held beforehand. The count of 2 after AssignCopy shows that it is replaced and not
    // joined by the copies.
    Add(copy, Other(1400001, 1));
    copy.AssignCopy(source);
    EXPECT_TRUE(copy.GetStrictFlag());
    ASSERT_EQ(copy.GetCount(), 2);
    // The copies are separate wrappers, so each list can free its own.
    EXPECT_NE(copy.GetAt(0), source.GetAt(0));
    EXPECT_TRUE(copy.SameContents(source));

    CPresentList presents;
    presents.Add(Other(1600001, 1));
    presents.Add(Equip(100, 1, 255, 1));
    presents.Add(Equip(100, 2, 255, 8));
    presents.Add(nullptr);
    presents.Sort();
    ASSERT_EQ(presents.GetCount(), 3);
    EXPECT_EQ(presents.GetAt(0)->GetItemKey().m_dwKey[0], 2u);
    // The present order puts equipment before kind 16, the reverse of the bazaar order. Within one
    // equipment id the higher sub value, 8, leads.
    EXPECT_EQ(presents.GetAt(2)->GetItemId(), 1600001);
    presents.DeleteAll();
    EXPECT_TRUE(presents.IsEmpty());
}

}  // namespace
