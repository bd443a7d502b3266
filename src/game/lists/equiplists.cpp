// The builders of the equipment windows: the equipment shop's offer and
// lists, the sell list, the equipment change list, the tailor's lists and
// the assistant's equipment.
#include <utility>

#include "data/gamecore.h"
#include "game/lists/datalistdispatch.h"
#include "game/commands/commanddeliveries.h"
#include "game/commands/commandopeners.h"
#include "game/model/equipshopdata.h"
#include "game/model/itemrecords.h"
#include "game/model/tavern.h"
#include "net/protocol/notify_base.h"
#include "net/protocol/notify_datalist.h"
#include "net/protocol/notify_ui.h"

namespace {

// The order of the three words is part of the key; the list builders below pass m_dwKey in the
// same order, so keys from records and from lists can be compared.
CItemID KeyOf(const SDataListTriple& key) { return CItemID(key.m_dw[0], key.m_dw[1], key.m_dw[2]); }

// For records that name a piece by key alone: the other fields stay as the CEquipData constructor
// leaves them.
CEquipData KeyOnly(const SDataListTriple& key)
{
    CEquipData data;
    data.m_key = KeyOf(key);
    return data;
}

// Shortens the dispatch's typed access to an answer's entries. Callers test the pointer in the
// loop condition, so a null result leads to an empty list.
template <class E>
const E* Entries(const CUIRecvObj& answer)
{
    return CDataListDispatch::ListEntries<E>(answer);
}

// ---- Window records ------------------------------------------------------------------------

int BuildEquipBuyRecord(CDataListDispatch& d, const CUINotifyObj& n)
{
    const auto* record = static_cast<const SDataList19*>(n.GetRecord());
    if (!record) return 0;
    // The money goes to the dispatch rather than into the window's data, and it is set before the
    // window opens.
    d.SetOwnMoney(LONG(record->m_dw1));
    CSelectEquipItemBuyData data;
    FillSixEquip(record->m_block4, data.m_equip);
    data.m_nFirstValue = record->m_by5;
    // Keeps the count as sent, while the loop below stops at ROOM; for a count above ROOM this
    // figure is larger than the length of m_list1.
    data.m_nEntryCount = LONG(record->m_array6.m_dwCount);
    for (DWORD i = 0; i < record->m_array6.m_dwCount && i < DWORD(SDataListDwords<50>::ROOM); ++i) {
        CEquipData item;
        // The two lists identify their pieces differently: m_list1 by item id only, m_list2 by key
        // only.
        item.m_nItemId = LONG(record->m_array6.m_dwValue[i]);
        data.m_list1.Add(item);
    }
    for (int i = 0; i < record->m_list7.m_byCount; ++i) {
        CEquipData item = KeyOnly(record->m_list7.m_items[i]);
        data.m_list2.Add(item);
    }
    // Either byte is enough to raise the flag, and the window gets only 0 or 1.
    const LONG flag = (record->m_by8 || record->m_by9) ? 1 : 0;
    return d.Openers().OpenSelectEquipItemBuyWindow(CDataListDispatch::TargetOf(n), n.GetRecordType(), std::move(data),
                                                    {flag});
}

int BuildEquipSellRecord(CDataListDispatch& d, const CUINotifyObj& n)
{
    const auto* record = static_cast<const SDataList20*>(n.GetRecord());
    if (!record) return 0;
    CSelectEquipItemSellData data;
    // Equals the length of m_list, since the loop below adds one piece for each counted key.
    data.m_nEntryCount = record->m_list3.m_byCount;
    for (int i = 0; i < record->m_list3.m_byCount; ++i) {
        CEquipData item = KeyOnly(record->m_list3.m_items[i]);
        data.m_list.Add(item);
    }
    data.m_nValue = record->m_by2;
    const LONG flag = record->m_by4 ? 1 : 0;
    return d.Openers().OpenSelectEquipItemSellWindow(CDataListDispatch::TargetOf(n), n.GetRecordType(), std::move(data),
                                                     {flag});
}

int BuildChangeEquipRecord(CDataListDispatch& d, const CUINotifyObj& n)
{
    const auto* record = static_cast<const SDataList67*>(n.GetRecord());
    // May be null, so it is tested together with the character lookup, after the record itself has
    // been checked.
    CGameCore* core = d.GameCore();
    if (!record) return 0;
    // The own character counts before the character list holds it.
    if (!core || !core->FindCharacterOrOwn(int(record->m_dw1)))
        return CDataListDispatch::DropRecord("no such character", n.GetRecordType());
    CEquipChangeSet set;
    const int count = record->m_list3.m_byCount;
    set.m_nCount = count;
    for (int i = 0; i < count; ++i) {
        CEquipChangeItem item;
        item.m_key = KeyOf(record->m_list3.m_items[i]);
        // The record lists the marked pieces first and m_by4 says how many there are: with 5
        // pieces and m_by4 at 2, items 0 and 1 get 1 and items 2 to 4 get 0. A value of at least
        // the count marks them all, so the order of the keys must be kept.
        item.SetValue3(i < record->m_by4 ? 1 : 0);
        set.m_items.AddTail(item);
    }
    // The character's id travels beside the set, because the set itself does not hold it.
    return d.Openers().OpenChangeEquipWindow(std::move(set), {LONG(record->m_dw1)});
}

int BuildTailorRecord(CDataListDispatch& d, const CUINotifyObj& n)
{
    const auto* record = static_cast<const SDataList78*>(n.GetRecord());
    if (!record) return 0;
    CEquipDataArray list;
    list.SetHeaderValue1(record->m_w2[0]);
    list.SetHeaderValue2(record->m_w2[1]);
    list.SetHeaderValue3(record->m_w2[2]);
    list.SetHeaderValue4(record->m_w2[3]);
    // The limit of 50 holds even if the record's count is higher, so later keys are left out.
    for (int i = 0; i < record->m_byCount && i < 50; ++i) {
        CEquipData item = KeyOnly(record->m_key[i]);
        list.Add(item);
    }
    // The two values are told apart by position: m_by4 first, then m_dw1. No target is passed,
    // unlike for the shop windows.
    return d.Openers().OpenTailorWindow(n.GetRecordType(), std::move(list), {LONG(record->m_by4), LONG(record->m_dw1)});
}

// ---- List answers --------------------------------------------------------------------------

int BuildEquipBuyList(CDataListDispatch& d, const CUIRecvObj& a)
{
    // One answer carries two lists, each with its own count, so the answer's general count is not
    // used here.
    const auto* lists = reinterpret_cast<const SUIList8*>(a.GetData());
    if (!lists) return 0;
    CEquipDataArray shop;
    CEquipDataArray player;
    for (int i = 0; i < lists->m_byCount1; ++i) {
        // The shop's pieces are filled by hand with id, price and the full available number, and
        // no key is set. The player's own pieces go through FillStandardEquip instead.
        const SItemRecord& r = lists->m_list1[i].m_item;
        CEquipData item;
        item.m_nItemId = r.m_nItemID;
        item.m_llUnitPrice = r.m_nPrice;
        item.m_bySubValue = r.m_bySubValue;
        item.m_nAvailable = r.m_byAvailable;
        FillEquipValues(item, r);
        shop.Add(item);
    }
    for (int i = 0; i < lists->m_byCount2; ++i) {
        CEquipData item;
        FillStandardEquip(item, lists->m_list2[i].m_item);
        player.Add(item);
    }
    // The order matters to the receiver: shop pieces first, the player's second.
    return d.DeliverRecords(&ICommandDeliveries::DeliverEquipBuy, a, shop, player);
}

int BuildEquipSellList(CDataListDispatch& d, const CUIRecvObj& a)
{
    CEquipDataArray list;
    const auto* entries = Entries<SKeyedPricedItem>(a);
    // With no entries the loop is skipped, and an empty list is still delivered.
    for (LONG i = 0; entries && i < a.GetCount(); ++i) {
        CEquipData item;
        FillStandardEquip(item, entries[i].m_item);
        list.Add(item);
    }
    return d.DeliverRecords(&ICommandDeliveries::DeliverEquipSell, a, list);
}

// Kinds 78 and 88: keyed pieces with their worn flag and slot, no price.
CEquipDataArray WornList(const CUIRecvObj& a)
{
    CEquipDataArray list;
    const auto* entries = Entries<SKeyedItem>(a);
    for (LONG i = 0; entries && i < a.GetCount(); ++i) {
        const SItemRecord& r = entries[i].m_item;
        CEquipData item;
        item.m_key = CItemID(r.m_dwKey[0], r.m_dwKey[1], r.m_dwKey[2]);
        item.m_nItemId = r.m_nItemID;
        // For these kinds the item's general value field holds the worn flag, so it must not be
        // read as a price.
        item.m_dwWorn = DWORD(r.m_nValue);
        item.m_bySlot = r.m_bySlot;
        // Reduced to 0 or 1, while the shop list keeps the number itself: a byte of 3 becomes 1
        // here.
        item.m_nAvailable = r.m_byAvailable ? 1 : 0;
        FillEquipValues(item, r);
        list.Add(item);
    }
    return list;
}

// Kind 78 goes to the tailor, kind 88 to the assistant.
template <int (ICommandDeliveries::*Deliver)(SCommandWindowAnswer)>
int BuildWornList(CDataListDispatch& d, const CUIRecvObj& a)
{
    // Both kinds share the conversion and differ only in the delivery method, which is fixed as a
    // template argument at registration.
    CEquipDataArray list = WornList(a);
    return d.DeliverRecords(Deliver, a, list);
}

int BuildChangeEquipList(CDataListDispatch& d, const CUIRecvObj& a)
{
    // A plain vector of change items, not a CEquipDataArray, so DeliverChangeEquip must expect
    // this type.
    std::vector<CEquipChangeItem> items;
    const auto* entries = Entries<SKeyedItem>(a);
    for (LONG i = 0; entries && i < a.GetCount(); ++i) {
        const SItemRecord& r = entries[i].m_item;
        CEquipChangeItem item;
        item.m_key = CItemID(r.m_dwKey[0], r.m_dwKey[1], r.m_dwKey[2]);
        item.m_nItemId = r.m_nItemID;
        item.m_bySubValue = r.m_bySubValue;
        item.m_bySlot = r.m_bySlot;
        FillEquipValues(item, r);
        // The slot is stored twice, as m_bySlot and as value 1, and value 2 takes the available
        // byte unreduced. Value 3 is not set here; BuildChangeEquipRecord sets it for the window's
        // own items.
        item.SetValue1(r.m_bySlot);
        item.SetValue2(r.m_byAvailable);
        items.push_back(item);
    }
    return d.DeliverRecords(&ICommandDeliveries::DeliverChangeEquip, a, items);
}

// ---- Record answers ------------------------------------------------------------------------

// The tailoring list: the header and the bare item records, sorted; a
// failure delivers an empty list and a zero header.
int BuildTailorAnswer(CDataListDispatch& d, const CUIRecvObj& a)
{
    CEquipDataArray list;
    LONG header[3] = {0, 0, 0};
    // Both conditions guard the whole block: without a record, or with a result other than 1, the
    // list stays empty and the header stays at zeros.
    if (const auto* record = reinterpret_cast<const SUIQuery78*>(a.GetData()); record && a.GetResult() == 1) {
        for (int i = 0; i < 3; ++i) header[i] = LONG(record->m_dw1[i]);
        for (int i = 0; i < record->m_list2.m_byCount; ++i) {
            const SItemRecord& r = record->m_list2.m_items[i].m_item;
            CEquipData item;
            item.m_nItemId = r.m_nItemID;
            // These pieces have no slot of their own, so the field is set explicitly. They get no
            // key either.
            item.m_bySlot = EQUIP_NO_SLOT;
            item.m_nAvailable = r.m_byAvailable ? 1 : 0;
            FillEquipValues(item, r);
            list.Add(item);
        }
        // Sorted before delivery, so positions in the delivered list need not match those in the
        // record.
        list.Sort();
    }
    // Built outside the block above so that a failure reaches the tailor too, with its serial and
    // result.
    SCommandWindowAnswer delivery = CDataListDispatch::ReplyOf(a);
    delivery.values = {header[0], header[1], header[2]};
    delivery.records = {&list};
    d.Deliveries().DeliverTailor(std::move(delivery));
    return 1;
}

// The assistant's equipment: the assistant (id, nation, name, look from the
// look bytes and the five worn item ids), its sex byte and the pieces it
// could wear (keys only); the value is the flag of the second closing byte.
int BuildAssistantEquipAnswer(CDataListDispatch& d, const CUIRecvObj& a)
{
    const auto* record = reinterpret_cast<const SUIQuery88*>(a.GetData());
    // Unlike the tailor's answer, a failed one is not delivered, yet the return value is the same
    // 1.
    if (!record || a.GetResult() != 1) return 1;
    CChangeAssistantEquipData data;
    DWORD look[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
    // Packs the look bytes and the worn ids into one array of nine words. The next call splits it
    // again: the first four words are the look, the five from look + 4 are the worn items.
    // Changing the array's layout means changing both calls.
    PackLookBytes(record->m_by4, record->m_by4Size, record->m_array5.m_dwValue, record->m_array5.m_dwCount, look);
    FillAssistant(data.m_entry, LONG(record->m_dw1), record->m_text3.m_szText, look, look + 4, record->m_by2, 0);
    // The closing bytes have separate uses: element 0 is stored with the assistant, element 1
    // becomes the delivery's value as 0 or 1.
    data.m_bySex = record->m_by6[0];
    for (int i = 0; i < record->m_list7.m_byCount; ++i) {
        CEquipData item = KeyOnly(record->m_list7.m_items[i]);
        data.m_equip.Add(item);
    }
    SCommandWindowAnswer delivery = CDataListDispatch::ReplyOf(a);
    delivery.values = {record->m_by6[1] ? 1 : 0};
    // The delivery holds the address of a local object, valid only until this function returns.
    delivery.records = {&data};
    d.Deliveries().DeliverAssistantEquipData(std::move(delivery));
    return 1;
}

}  // namespace

// A kind may need up to three entries: the record opens the window, the list fills it, the record
// answer brings a single record. Kind 78 has all three, kind 88 has no window record, and 19, 20
// and 67 have no record answer.
void RegisterEquipmentBuilders(CDataListDispatch& dispatch)
{
    dispatch.SetRecordBuilder(19, BuildEquipBuyRecord);
    dispatch.SetRecordBuilder(20, BuildEquipSellRecord);
    dispatch.SetRecordBuilder(67, BuildChangeEquipRecord);
    dispatch.SetRecordBuilder(78, BuildTailorRecord);
    dispatch.SetListBuilder(19, BuildEquipBuyList);
    dispatch.SetListBuilder(20, BuildEquipSellList);
    dispatch.SetListBuilder(67, BuildChangeEquipList);
    dispatch.SetListBuilder(78, BuildWornList<&ICommandDeliveries::DeliverTailorEquip>);
    dispatch.SetListBuilder(88, BuildWornList<&ICommandDeliveries::DeliverAssistantCheck>);
    dispatch.SetRecordAnswerBuilder(78, BuildTailorAnswer);
    dispatch.SetRecordAnswerBuilder(88, BuildAssistantEquipAnswer);
}
