/*
 * Copies decoded network records into the containers that the game windows read. The list builders
 * get whole item records and turn them into wrappers or filled entries, while the window record
 * builders mostly get three-part keys and loose values. Both take their keys through KeyOf, so the
 * order of the key words is fixed in one place. Nothing is kept between calls: results go into the
 * references the caller passes. Those containers are added to and not cleared here, so one that is
 * meant to hold a single answer has to arrive empty.
 */
#include "game/lists/shoplists.h"

#include <cstring>
#include <vector>

#include "common/utf8.h"
#include "data/rulehelpers.h"
#include "game/model/itemrecords.h"

namespace {

// The upper limit of the claim list built by BuildHaveItemLists. Places run from 0 to 5, and
// records past the sixth are not read.
constexpr int kClaimPlaces = 6;

// Both overloads pass the three key words in the same order, so a whole item record and a bare
// triple with the same words give the same key.
CItemID KeyOf(const SItemRecord& record) { return CItemID(record.m_dwKey[0], record.m_dwKey[1], record.m_dwKey[2]); }
CItemID KeyOf(const SDataListTriple& triple) { return CItemID(triple.m_dw[0], triple.m_dw[1], triple.m_dw[2]); }

// The keys of count triples, the first listed of them with state 1.
void AppendTriples(CIndexPackArray& list, const SDataListTriple* triples, int count, int listed)
{
    // The triples are converted into one contiguous run because AppendKeyList takes a pointer and
    // a count of CItemID.
    std::vector<CItemID> keys;
    keys.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) keys.push_back(KeyOf(triples[i]));
    // With five triples and listed 2, the keys at 0 and 1 get state 1 and the other three do not.
    AppendKeyList(list, keys.data(), count, listed);
}

// A template because the lists have different element types; an element only needs an m_item that
// CreateItemFromRecord accepts. The new wrapper is passed on as a temporary, so nothing here holds
// on to it.
template <class Item>
void AppendWrappers(CItemPtrList& list, const Item* items, int count)
{
    for (int i = 0; i < count; ++i) list.AppendItem(CreateItemFromRecord(items[i].m_item));
}

// The equipment or ship part record of an item of those groups.
void FillGroupRecord(const SItemRecord& record, CEquipData& equip, CShipPartsData& part)
{
    // Group 0 writes only equip and group 1 only part. For other groups both stay as the caller
    // made them, so pass freshly built entries or old values will show through.
    switch (GetItemKindGroup(record.m_nItemID)) {
    case 0:
        // The id and slot are set here by hand, next to the values that FillEquipValues takes from
        // the same record.
        equip.m_nItemId = record.m_nItemID;
        equip.m_bySlot = record.m_bySlot;
        FillEquipValues(equip, record);
        break;
    case 1: FillShipPartValues(part, record); break;
    default: break;
    }
}

// The offer layout of types 53 and 76: values, pairs, ids and keys.
template <class Pairs, class Ids>
void FillOffer(CShopOfferData& data, const Pairs& pairs, const Ids& ids, const SDataListTriple* keys, int keyCount,
               int listed)
{
    // The pair count is stored as a value of its own, besides the pairs added below.
    data.SetPairCount(pairs.m_byCount);
    for (int i = 0; i < pairs.m_byCount; ++i) {
        SIDNumPack pack = {static_cast<LONG>(pairs.m_items[i].m_dw1), pairs.m_items[i].m_w2};
        data.GetItemCounts().Add(pack);
    }
    for (int i = 0; i < ids.m_byCount; ++i) {
        int id = static_cast<int>(ids.m_items[i]);
        data.GetIdList().Add(id);
    }
    // Only the keys have a listed part; the pairs and ids above are taken over without a state.
    AppendTriples(data.GetPackList(), keys, keyCount, listed);
}

}  // namespace

void FillSDBoxItem(const SItemRecord& record, CSDBoxItem& item)
{
    item.SetKey(KeyOf(record));
    item.SetItemId(record.m_nItemID);
    item.SetValue(record.m_wA);
    // A quantity of 0 or below becomes 1, while 12 stays 12, so a single item need not carry a
    // quantity.
    item.SetCount(static_cast<WORD>(record.m_nQuantity > 1 ? record.m_nQuantity : 1));
    item.SetPrice(static_cast<DWORD>(record.m_nPrice));
    FillGroupRecord(record, item.GetEquipData(), item.GetPartsData());
}

// ---- Data lists -------------------------------------------------------------------

void BuildPresentList(const SKeyedItem* items, int count, CPresentList& list)
{
    for (int i = 0; i < count; ++i) list.Add(CreateItemFromRecord(items[i].m_item));
}

void BuildQuestGiveItems(const SKeyedItem* items, int count, CQuestGiveItemArray& array)
{
    for (int i = 0; i < count; ++i) {
        const SItemRecord& record = items[i].m_item;
        // Built anew on each pass, so an item outside the two groups cannot show the equipment or
        // part values of the one before it.
        CQuestGiveItem item;
        item.SetKey(KeyOf(record));
        item.SetItemId(record.m_nItemID);
        item.SetValue(record.m_wA);
        item.SetAvailable(record.m_byAvailable);
        FillGroupRecord(record, item.GetEquipData(), item.GetPartsData());
        array.Add(item);
    }
}

void BuildSDBoxLists(const SUIList39& list, CSDBoxItemArray& box, CSDBoxItemArray& held)
{
    // One routine serves both lists, so the box's items and the player's items are filled by the
    // same rules.
    auto fill = [](CSDBoxItemArray& array, const SKeyedPricedItem* items, int count) {
        for (int i = 0; i < count; ++i) {
            CSDBoxItem item;
            FillSDBoxItem(items[i].m_item, item);
            array.Add(item);
        }
    };
    fill(box, list.m_list1, list.m_byCount1);
    fill(held, list.m_list2, list.m_byCount2);
}

void BuildHongShopList(const SUIList53& list, CHongShopItemList& items)
{
    AppendWrappers(items, list.m_list1.m_items, list.m_list1.m_byCount);
}

void BuildHongShopLists(const SUIList54& list, CHongShopItemList& first, CHongShopItemList& second)
{
    AppendWrappers(first, list.m_list1, list.m_byCount1);
    AppendWrappers(second, list.m_list2, list.m_byCount2);
}

void BuildHaveItemLists(const SUIList68& list, CHaveItemList& items, CHaveItemList& claims)
{
    AppendWrappers(items, list.m_list1, list.m_byCount1);
    // A count of 8 is cut to 6, and a count of 3 stays 3.
    const int count = list.m_byCount2 < kClaimPlaces ? list.m_byCount2 : kClaimPlaces;
    for (int i = 0; i < count; ++i) {
        // The wrapper stays in a local because the flag has to be set before ownership moves to
        // the list. If no wrapper was made, the cast gives null as well and no flag is set, yet
        // the place is used up: when record 2 makes none, record 3 still gets flag 3.
        auto item = CreateItemFromRecord(list.m_list2[i].m_item);
        // Another kind of item here is kept as it came.
        if (auto* claim = dynamic_cast<CShipClaim*>(item.get())) claim->SetClaimFlag(static_cast<BYTE>(i));
        claims.AppendItem(std::move(item));
    }
}

// The 3 in the parameter is not enforced by the language, which sees only a pointer. The caller
// must pass an array of at least three lists.
void BuildBazaarLists(const SUIList75& list, CBazaarItemList lists[3])
{
    AppendWrappers(lists[0], list.m_list1, list.m_byCount1);
    AppendWrappers(lists[1], list.m_list2, list.m_byCount2);
    AppendWrappers(lists[2], list.m_list3, list.m_byCount3);
}

BOOL BuildBazaarList(const SUIList76& list, CBazaarItemList& items)
{
    // Tested before items is touched, so on FALSE the caller's list is unchanged. The test looks
    // at the record count, not at how many wrappers came out.
    if (list.m_list2.m_byCount == 0) return FALSE;
    AppendWrappers(items, list.m_list2.m_items, list.m_list2.m_byCount);
    return TRUE;
}

// ---- Window records -----------------------------------------------------------------

void BuildPresentKeyList(const SDataList3& record, CIndexPackArray& keys)
{
    AppendTriples(keys, record.m_list1.m_items, record.m_list1.m_byCount, record.m_by2);
}

BOOL BuildQuestGiveItemData(const SDataList27& record, CQuestGiveItemData& data)
{
    data.SetValue1(record.m_w1);
    data.SetValue2(record.m_by2);
    // The record holds keys only, so the other fields of these entries keep their initial values,
    // unlike those from BuildQuestGiveItems.
    for (int i = 0; i < record.m_list3.m_byCount; ++i) {
        CQuestGiveItem item;
        item.SetKey(KeyOf(record.m_list3.m_items[i]));
        data.GetItems().Add(item);
    }
    // A flag byte of any non-zero value becomes plain TRUE.
    return record.m_by4 != 0 ? TRUE : FALSE;
}

int BuildSDBoxData(const SDataList39& record, CSDBoxData& data, LONG& ownMoney)
{
    ownMoney = static_cast<LONG>(record.m_dw1[1]);
    // The two bytes are crossed on purpose of the layout: the second on the wire is value 1, the
    // first is value 2.
    data.SetValue1(record.m_by2[1]);
    data.SetValue2(record.m_by2[0]);
    data.SetValue3(static_cast<BYTE>(record.m_dw1[0]));
    // Generic, so it takes either key list as long as it has m_byCount and m_items. The entries
    // get a key and nothing else.
    auto fill = [](CSDBoxItemArray& array, const auto& keys) {
        for (int i = 0; i < keys.m_byCount; ++i) {
            CSDBoxItem item;
            item.SetKey(KeyOf(keys.m_items[i]));
            array.Add(item);
        }
    };
    fill(data.GetBoxItems(), record.m_list3);
    fill(data.GetHaveItems(), record.m_list4);
    // The bytes are added as int, so the sum does not wrap at 255: 200 and 100 give 300.
    return record.m_by5[0] + record.m_by5[1];
}

void BuildHongShopBuyData(const SDataList53& record, CHongShopBuyData& data, LONG& ownMoney)
{
    ownMoney = static_cast<LONG>(record.m_dw1);
    data.SetValue2(record.m_w2[0]);
    data.SetValue3(record.m_w2[1]);
    data.SetValue4(record.m_w2[2]);
    // The keys go in as pointer and count, while the pairs and ids go in as whole lists whose
    // types the template works out.
    FillOffer(data, record.m_list3, record.m_list4, record.m_list5.m_items, record.m_list5.m_byCount, record.m_by6);
    data.SetValue1(record.m_w7);
    FillSixEquip(record.m_block8, data.GetEquipData());
}

void BuildHongShopExhibitData(const SDataList54& record, CHongShopExhibitData& data, LONG& ownMoney)
{
    data.SetValue1(static_cast<LONG>(record.m_dw1[0]));
    ownMoney = static_cast<LONG>(record.m_dw1[1]);
    data.SetLastValue(record.m_dw1[2]);
    data.SetValue2(record.m_w2[0]);
    data.SetValue3(record.m_w2[1]);
    data.SetValue4(record.m_w2[2]);
    // The three counts sit together in m_byCount3: place 0 counts the items here, places 1 and 2
    // the two key lists below. The listed numbers of those key lists are in m_by7, one place
    // lower.
    for (int i = 0; i < record.m_byCount3[0]; ++i) {
        auto item = CreateItemFromRecord(record.m_list4[i].m_item);
        // AddItem is the merging call, in contrast to the AppendItem used by AppendWrappers, so
        // the list can end up shorter than the record.
        data.GetItemList().AddItem(item);
    }
    AppendTriples(data.GetFirstKeyList(), record.m_list5, record.m_byCount3[1], record.m_by7[0]);
    AppendTriples(data.GetSecondKeyList(), record.m_list6, record.m_byCount3[2], record.m_by7[1]);
}

void BuildBelongingsData(const SDataList68& record, CBelongingsData& data)
{
    data.SetValue4(static_cast<LONG>(record.m_dw1[1]));
    data.SetValue3(record.m_by7);
    // The capacity is a constant of the client and does not come from the record.
    data.SetCapacity(BELONGINGS_CAPACITY);
    AppendTriples(data.GetPackList(1), record.m_list2.m_items, record.m_list2.m_byCount, record.m_by4);
    for (int i = 0; i < record.m_list3.m_byCount; ++i) {
        SIndexPack entry;
        entry.m_dwValue = record.m_list3.m_items[i];
        // These entries are single values, not triples, so the state is worked out here: with
        // m_by5 at 2, entries 0 and 1 get state 1 and the rest 0.
        entry.m_dwState = i < record.m_by5 ? 1 : 0;
        data.GetPackList(2).Add(entry);
    }
    for (int i = 0; i < record.m_list6.m_byCount; ++i) {
        const SDataList68::SEntry& e = record.m_list6.m_items[i];
        // The fourth word goes to the constructor; the first three form the key.
        COtherItem item(static_cast<LONG>(e.m_dw1[3]));
        item.SetItemKey(CItemID(e.m_dw1[0], e.m_dw1[1], e.m_dw1[2]));
        item.SetValue(static_cast<SHORT>(e.m_w2));
        data.GetBagItems(0).Add(item);
    }
    for (int i = 0; i < record.m_list8.m_byCount; ++i) {
        // Entries of the second bag have one more word than those of the first, and it becomes the
        // count.
        const SDataList68::SEntry2& e = record.m_list8.m_items[i];
        COtherItem item(static_cast<LONG>(e.m_dw1[3]));
        item.SetItemKey(CItemID(e.m_dw1[0], e.m_dw1[1], e.m_dw1[2]));
        item.SetValue(static_cast<SHORT>(e.m_w2[0]));
        item.SetCount(e.m_w2[1]);
        data.GetBagItems(1).Add(item);
    }
}

void BuildBazaarInfoData(const SDataList75& record, CBazaarInfoData& data, LONG& ownMoney)
{
    data.SetValue1(record.m_by1);
    data.SetValue2(record.m_dw2[0]);
    ownMoney = static_cast<LONG>(record.m_dw2[1]);
    AppendTriples(data.GetKeyList(0), record.m_list3.m_items, record.m_list3.m_byCount, record.m_by6[0]);
    AppendTriples(data.GetKeyList(1), record.m_list4.m_items, record.m_list4.m_byCount, record.m_by6[1]);
    AppendTriples(data.GetKeyList(2), record.m_list5.m_items, record.m_list5.m_byCount, record.m_by6[2]);
    CString name;
    // The text may fill its buffer without a closing zero, so strnlen bounds the length by the
    // buffer size and decoding stops inside the record.
    DecodeUtf8(record.m_text7.m_szText, name,
               static_cast<int>(strnlen(record.m_text7.m_szText, sizeof(record.m_text7.m_szText))));
    data.SetName(name.GetString());
}

void BuildBazaarWatchData(const SDataList76& record, CBazaarWatchData& data, LONG& ownMoney)
{
    data.SetValue1(static_cast<LONG>(record.m_dw1[0]));
    ownMoney = static_cast<LONG>(record.m_dw1[1]);
    data.SetValue2(record.m_w2[0]);
    data.SetValue3(record.m_w2[1]);
    data.SetValue4(record.m_w2[2]);
    // Shares FillOffer with BuildHongShopBuyData, so a change to that layout reaches both windows.
    FillOffer(data, record.m_list3, record.m_list4, record.m_list5.m_items, record.m_list5.m_byCount, record.m_by6);
    FillSixEquip(record.m_block7, data.GetEquipData());
}
