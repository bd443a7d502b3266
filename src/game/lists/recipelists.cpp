// The builders of the production windows: the recipe list the server sends
// for a list key (kept in the recipe manager, then the recipe selection
// window opens for the key), the recipe book's values and the held items
// that may serve as materials.
#include "game/lists/recipelists.h"

#include <utility>

#include "data/gamecore.h"
#include "data/rulehelpers.h"
#include "game/lists/marketbuilders.h"
#include "game/commands/commanddeliveries.h"
#include "game/commands/commandopeners.h"
#include "game/model/itemrecords.h"
#include "net/protocol/notify_base.h"
#include "net/protocol/notify_datalist.h"
#include "net/protocol/notify_ui.h"

using namespace marketbuild;

namespace {

// A held item that may serve as a material: key, id and count (0 and 1
// give 1); equipment and ship parts with their records.
CRecipeItem MaterialOf(const SItemRecord& record, BOOL full)
{
    // Key, id and count are set for every item. With full set, the item kind group then decides
    // whether the equipment or the ship part record is filled; other groups get neither.
    CRecipeItem item;
    item.SetKey(KeyOf(record.m_dwKey));
    item.SetItemId(record.m_nItemID);
    item.SetCount(WORD(record.m_nQuantity > 1 ? record.m_nQuantity : 1));
    if (!full) return item;
    switch (GetItemKindGroup(record.m_nItemID)) {
    case 0:
        item.GetEquip().m_nItemId = record.m_nItemID;
        FillEquipValues(item.GetEquip(), record);
        break;
    case 1: {
        CShipPartsData& part = item.GetShipParts();
        part.SetItemId(record.m_nItemID);
        part.SetSubValue(record.m_bySubValue);
        part.SetExtraValue(record.m_wA);
        // Within the ship part group just kind 7 takes m_byG as its cannon value; for other parts
        // the field keeps its default.
        if (GetItemKind(record.m_nItemID) == 7) part.SetCannonValue(record.m_byG);
        break;
    }
    default: break;
    }
    return item;
}

}  // namespace

// Builds a new array for each record and hands its ownership to the caller, here
// CRecipeManager::Store. An empty list gives an empty array, not null.
std::unique_ptr<CRecipeArray> BuildRecipeArray(const SDataList77& record)
{
    auto recipes = std::make_unique<CRecipeArray>();
    const int count = record.m_list2.m_byCount;
    for (int i = 0; i < count && i < record.m_list2.ROOM; ++i) {
        const SDataList77::SEntry& entry = record.m_list2.m_items[i];
        CRecipeElement recipe;
        recipe.SetRecipeId(entry.m_w1[0]);
        recipe.SetFirstOrder(entry.m_w1[1]);
        recipe.SetSecondOrder(entry.m_by2[0]);
        recipe.SetRecipeByte(entry.m_by2[1]);
        // The inner list has its own count and its own ROOM, limited in the same way as the recipe
        // list.
        for (int m = 0; m < entry.m_list3.m_byCount && m < entry.m_list3.ROOM; ++m) {
            CItemStuck material;
            material.SetItemId(LONG(entry.m_list3.m_items[m].m_dw1));
            material.SetCount(entry.m_list3.m_items[m].m_by2);
            recipe.GetItemStucks().Add(material);
        }
        // The materials are sorted while the recipe is still the local object, before it goes into
        // the array.
        recipe.GetItemStucks().Sort();
        recipes->Add(recipe);
    }
    // Sorted once, after the last recipe is in, so positions in the result need not match those in
    // the record.
    recipes->Sort();
    return recipes;
}

// Spreads the record over seven numbered values: the bytes of m_by2 are 0 and 1, the first three
// words of m_w3 are 2 to 4, and the bytes of m_by4 are 5 and 6. The last two words of m_w3 belong
// to the own character instead, and are skipped when own is null.
void BuildRecipeData(const SUIQuery77& record, CRecipeData& data, CCoreCharacter* own)
{
    data.SetBookId(record.m_w1);
    data.SetValue(0, record.m_by2[0]);
    data.SetValue(1, record.m_by2[1]);
    for (int i = 0; i < 3; ++i) data.SetValue(2 + i, record.m_w3[i]);
    data.SetValue(5, record.m_by4[0]);
    data.SetValue(6, record.m_by4[1]);
    for (int i = 0; i < record.m_list5.m_byCount && i < record.m_list5.ROOM; ++i) {
        CRecipeItem item;
        // These items get a key alone; id and count keep their defaults. BuildRecipeMaterials is
        // the builder that supplies both.
        item.SetKey(KeyOf(record.m_list5.m_items[i].m_dw));
        data.GetMaterials().Add(item);
    }
    for (int i = 0; i < record.m_list6.m_byCount && i < record.m_list6.ROOM; ++i) {
        CRecipeItem item;
        item.SetKey(KeyOf(record.m_list6.m_items[i].m_dw));
        // The second list is kept apart from the first, in its own array, although its entries are
        // read the same way.
        data.GetKind16Materials().Add(item);
    }
    data.SetSkillRank(record.m_by7[0], record.m_by7[1]);
    if (own) {
        own->m_values.nFacilityStatus[0] = SHORT(record.m_w3[3]);
        own->m_values.nFacilityStatus[1] = SHORT(record.m_w3[4]);
    }
}

void BuildRecipeMaterials(const SUIList54& list, CRecipeItemArray& items)
{
    // The limits 50 and 15 are the two array sizes in the SUITwoLists type that the header
    // declares. They have to change together with it.
    for (int i = 0; i < list.m_byCount1 && i < 50; ++i) {
        CRecipeItem item = MaterialOf(list.m_list1[i].m_item, TRUE);
        items.Add(item);
    }
    for (int i = 0; i < list.m_byCount2 && i < 15; ++i) {
        // FALSE leaves out the equipment and ship part records, so these items have key, id and
        // count.
        CRecipeItem item = MaterialOf(list.m_list2[i].m_item, FALSE);
        items.Add(item);
    }
}

void BuildRecipeResult(const SUISubmit77& record, CRecipeResultItem& result, CCoreCharacter* own)
{
    result.m_item = MaterialOf(record.m_item2.m_item, TRUE);
    // This has to follow the line above: the assignment replaces the whole item and would wipe a
    // value set earlier.
    result.m_item.SetValue(record.m_item2.m_item.m_byAvailable);
    for (int i = 0; i < record.m_list3.m_byCount && i < record.m_list3.ROOM; ++i) {
        CRecipeItem material;
        material.SetKey(KeyOf(record.m_list3.m_items[i].m_dw1));
        material.SetCount(record.m_list3.m_items[i].m_w2);
        result.m_materials.Add(material);
    }
    result.m_byValue1 = record.m_by4[0];
    result.m_byValue2 = record.m_by4[1];
    result.m_wValue3 = record.m_w5[0];
    result.m_wValue4 = record.m_w5[1];
    result.m_wValue5 = record.m_w5[2];
    result.m_byValue6 = record.m_by6;
    result.m_byValue7 = record.m_by8;
    result.m_byValue8 = record.m_by1;
    // Just the first status value comes with a result; the second stays as it was.
    if (own) own->m_values.nFacilityStatus[0] = SHORT(record.m_w7);
}

void RegisterRecipeBuilders(CDataListDispatch& dispatch, CRecipeManager& recipes)
{
    // Record 77: the recipe list of a key, stored (replacing an earlier
    // one), then the selection window opens for the key.
    dispatch.SetRecordBuilder(77, [&recipes](CDataListDispatch& d, const CUINotifyObj& n) {
        const auto* record = static_cast<const SDataList77*>(n.GetRecord());
        if (!record) return 0;
        // Stored before the window opens, because the opener receives the key alone and not the
        // recipes. The lambda holds the manager by reference, so the manager must outlive the
        // registered builders.
        recipes.Store(record->m_dw1, BuildRecipeArray(*record));
        return d.Openers().OpenSelectRecipeWindow({}, {LONG(record->m_dw1)});
    });
    // The recipe book's values (answer code 77, subtype 3).
    dispatch.SetRecordAnswerBuilder(77, [&recipes](CDataListDispatch& d, const CUIRecvObj& a) {
        const auto* record = reinterpret_cast<const SUIQuery77*>(a.GetData());
        if (!record) return 0;
        CRecipeData data;
        // The own character may be null here; BuildRecipeData checks for that before it writes the
        // status values.
        data.SetSources(&recipes, d.OwnCharacter());
        BuildRecipeData(*record, data, d.OwnCharacter());
        SCommandWindowAnswer delivery = Answer(a);
        // The book id and the third byte of m_by7 travel as plain values. BuildRecipeData uses
        // just the first two bytes of m_by7, for the skill rank.
        delivery.values = {LONG(record->m_w1), LONG(record->m_by7[2])};
        // The address of a local object, valid during the delivery call and not after it. The same
        // applies to the result and item deliveries below.
        delivery.records = {&data};
        d.Deliveries().DeliverRecipeValues(std::move(delivery));
        return 1;
    });
    // The result of a production (answer code 77, subtype 4).
    dispatch.SetValueAnswerBuilder(77, [](CDataListDispatch& d, const CUIRecvObj& a) {
        const auto* record = reinterpret_cast<const SUISubmit77*>(a.GetData());
        if (!record) return 0;
        CRecipeResultItem result;
        BuildRecipeResult(*record, result, d.OwnCharacter());
        SCommandWindowAnswer delivery;
        // The serial is taken over by hand, not through Answer, so the delivery's result keeps its
        // default.
        delivery.serial = a.GetSerial();
        delivery.records = {&result};
        d.Deliveries().DeliverRecipeList(std::move(delivery));
        return 1;
    });
    // A production without items was taken (answer code 96): the command
    // ends when the selection window is open.
    dispatch.SetValueAnswerBuilder(96, [](CDataListDispatch& d, const CUIRecvObj&) {
        // The answer's payload is not read; its arrival is the whole message.
        d.Deliveries().EndRecipe();
        return 1;
    });
    // The held items that may serve as materials (list kind 77).
    dispatch.SetListBuilder(77, [](CDataListDispatch& d, const CUIRecvObj& a) {
        // List kind 77 arrives in the SUIList54 layout, so the number in the type name differs
        // from the kind it is registered for.
        const auto* list = reinterpret_cast<const SUIList54*>(a.GetData());
        if (!list) return 0;
        CRecipeItemArray items;
        BuildRecipeMaterials(*list, items);
        SCommandWindowAnswer delivery = Answer(a);
        delivery.records = {&items};
        d.Deliveries().DeliverRecipe(std::move(delivery));
        return 1;
    });
}
