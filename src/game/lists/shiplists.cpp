// The builders of the ship windows: the shipyard's ship lists and records
// (build, buy, sell, repair, remodel, sail design, paint), the part shop,
// the harbour's departure, supply and current-ship records, the ship race
// information, and the ship information, equipment and cargo of a
// character's ship.
#include "game/lists/shiplists.h"

#include <cstring>
#include <type_traits>
#include <utility>

#include "common/utf8.h"
#include "data/shipinfo.h"
#include "data/gamecore.h"
#include "data/rulehelpers.h"
#include "game/lists/datalistdispatch.h"
#include "game/commands/commandopeners.h"
#include "game/commands/commanddeliveries.h"
#include "game/model/itemrecords.h"
#include "game/model/newship.h"
#include "game/model/saildesign.h"
#include "game/model/shipcargo.h"
#include "game/model/supplydata.h"
#include "net/protocol/notify_base.h"
#include "net/protocol/notify_datalist.h"

namespace {

// Both overloads build the key from three 32-bit words in their given order, so keys from a key
// list and from a full item record can be compared.
CItemID KeyOf(const SDataListTriple& key) { return CItemID(key.m_dw[0], key.m_dw[1], key.m_dw[2]); }
CItemID KeyOf(const SItemRecord& record) { return CItemID(record.m_dwKey[0], record.m_dwKey[1], record.m_dwKey[2]); }

// The length is limited by the array size, so a text that fills its array without a closing zero
// is read to the end and no further. "abc" in an array of 16 gives 3; 16 bytes without a zero give
// 16.
CString TextOf(const char* bytes, std::size_t room)
{
    CString text;
    DecodeUtf8(bytes, text, static_cast<int>(strnlen(bytes, room)));
    return text;
}

// Takes the room from the array's own size, so callers cannot pass a length that does not fit.
template <int N>
CString TextOf(const SDataListText<N>& text)
{
    return TextOf(text.m_szText, sizeof text.m_szText);
}

// An empty name when there is no core, so the builders can still list a ship by its type.
CString KindName(const CGameCore* core, LONG kind) { return core ? core->GetShipKindName(kind) : CString(); }

// The supply item id of a supply index; 0 above 3.
LONG SupplyId(int index) { return index >= 0 && index < 4 ? SHIP_SUPPLY_IDS[index] : 0; }

template <class E>
const E* Entries(const CUIRecvObj& answer)
{
    return CDataListDispatch::ListEntries<E>(answer);
}

// The own character's money, when there is one.
void StoreMoney(CDataListDispatch& d, DWORD money) { d.SetOwnMoney(LONG(money)); }

// Expects three bytes in a row. Callers may point into a longer array: BuildNewShipRecord passes
// bytes 2 to 4 and BuildBuyShipRecord bytes 1 to 3. Without an own character the levels are
// dropped.
void StoreLevels(CDataListDispatch& d, const BYTE levels[3])
{
    if (CCoreCharacter* own = d.OwnCharacter())
        for (int i = 0; i < 3; ++i) own->m_values.nLevel[i] = LONG(levels[i]);
}

// The parts' slot counts of a ship: sail, cannon, cannon slots 11 and 12,
// armour and special.
void SetSlotCounts(CRyShipData& ship, const BYTE slots[6])
{
    // The order of the six bytes is fixed, and the callers pass a pointer to the first. A record
    // with other bytes in front, such as SDataList71, must point past them.
    ship.SetSailSlots(slots[0]);
    ship.SetCannonSlots(slots[1]);
    ship.SetCannonSlot11(slots[2]);
    ship.SetCannonSlot12(slots[3]);
    ship.SetArmorSlots(slots[4]);
    ship.SetSpecialSlots(slots[5]);
}

// A part with only its item key.
CShipPartsData KeyedPart(const SDataListTriple& key)
{
    CShipPartsData part;
    // Id, slot and price stay at their defaults; such a part can be told from others by its key
    // alone.
    part.SetItemKey(KeyOf(key));
    return part;
}

// The item id first: the cannon value is kept for cannons only.
void SetIdAndCannon(CShipPartsData& part, const SItemRecord& r)
{
    part.SetItemId(r.m_nItemID);
    part.SetSubValue(r.m_bySubValue);
    part.SetCannonValue(r.m_byG);
}

// ---- Ship list answers ----------------------------------------------------------------------

template <int (ICommandDeliveries::*Deliver)(SCommandWindowAnswer)>
int BuildShipListAnswer(CDataListDispatch& d, const CUIRecvObj& a)
{
    // The answer's own value, not the template argument, tells BuildShipList which fields the
    // entries use. The template argument merely chooses the window that receives the ships. With
    // no entries an empty array is delivered.
    CRyShipDataArray ships;
    const auto* entries = Entries<SUIListShip>(a);
    BuildShipList(int(a.GetValue()), entries, entries ? int(a.GetCount()) : 0, d.GameCore(), ships);
    return d.DeliverRecords(Deliver, a, ships);
}

// ---- Part, cargo and supply answers ---------------------------------------------------------

int BuildPartBuyLists(CDataListDispatch& d, const CUIRecvObj& a)
{
    // Both arrays stand outside the check of the payload, so an answer without lists still reaches
    // the window, with two empty arrays.
    CShipPartsArray shop;
    CShipPartsArray player;
    if (const auto* lists = reinterpret_cast<const SUIList8*>(a.GetData())) {
        for (int i = 0; i < lists->m_byCount1; ++i) {
            const SItemRecord& r = lists->m_list1[i].m_item;
            CShipPartsData part;
            // Shop parts are goods on offer: they get a price but no item key, fitted ship or
            // slot. The player's parts in the second loop get those three and no price.
            part.SetUnitPrice(r.m_nPrice);
            SetIdAndCannon(part, r);
            shop.Add(part);
        }
        for (int i = 0; i < lists->m_byCount2; ++i) {
            const SItemRecord& r = lists->m_list2[i].m_item;
            CShipPartsData part;
            part.SetItemKey(KeyOf(r));
            SetIdAndCannon(part, r);
            // For a part the record's general value field holds the id of the ship it is fitted
            // to.
            part.SetFittedShipId(r.m_nValue);
            part.SetSlot(r.m_bySlot);
            player.Add(part);
        }
    }
    // The shop array goes first and the player's second; the receiver tells them apart by
    // position.
    return d.DeliverRecords(&ICommandDeliveries::DeliverShipPartBuy, a, shop, player);
}

// The player's parts of a list answer: key, fitted ship id (the value),
// slot, amount (the flag byte), item id, sub value and cannon value; the
// price of a priced entry; the fitted ship as the received one where the
// window compares them.
template <class E>
CShipPartsArray PlayersParts(const CUIRecvObj& a, BOOL keepReceived)
{
    // Shared by the sell and the equipment answer. The entry type decides whether a price is read,
    // and keepReceived whether the fitted ship is stored a second time.
    CShipPartsArray parts;
    const auto* entries = Entries<E>(a);
    for (LONG i = 0; entries && i < a.GetCount(); ++i) {
        const SItemRecord& r = entries[i].m_item;
        CShipPartsData part;
        part.SetItemKey(KeyOf(r));
        part.SetFittedShipId(r.m_nValue);
        part.SetSlot(r.m_bySlot);
        // An ordinary condition on a constant: both entry types contain an SItemRecord, so the
        // line compiles for either, and for SKeyedItem the price is left at its default.
        if (std::is_same_v<E, SKeyedPricedItem>) part.SetUnitPrice(r.m_nPrice);
        if (keepReceived) part.SetReceivedShipId(r.m_nValue);
        part.SetAmount(r.m_byAvailable);
        SetIdAndCannon(part, r);
        parts.Add(part);
    }
    return parts;
}

int BuildPartSellList(CDataListDispatch& d, const CUIRecvObj& a)
{
    // FALSE because the sell answer sets no received ship id. The priced entry type is what makes
    // PlayersParts fill the unit price.
    CShipPartsArray parts = PlayersParts<SKeyedPricedItem>(a, FALSE);
    return d.DeliverRecords(&ICommandDeliveries::DeliverShipPartSell, a, parts);
}

int BuildShipEquipList(CDataListDispatch& d, const CUIRecvObj& a)
{
    // TRUE stores the received ship id beside the fitted one, so a later change of the fitted ship
    // can be recognised.
    CShipPartsArray parts = PlayersParts<SKeyedItem>(a, TRUE);
    return d.DeliverRecords(&ICommandDeliveries::DeliverShipEquip, a, parts);
}

int BuildCargoList(CDataListDispatch& d, const CUIRecvObj& a)
{
    CShipCargoArray cargo;
    const auto* entries = Entries<SKeyedItem>(a);
    // A null pointer ends the loop at once, and the empty cargo is still delivered.
    for (LONG i = 0; entries && i < a.GetCount(); ++i) {
        const SItemRecord& r = entries[i].m_item;
        CShipCargo entry;
        entry.SetItemKey(KeyOf(r));
        entry.SetItemId(r.m_nItemID);
        entry.SetQuantity(r.m_nQuantity);
        cargo.Add(entry);
    }
    return d.DeliverRecords(&ICommandDeliveries::DeliverShipCargo, a, cargo);
}

// The cargo after a change: the goods by item id and the four supplies.
int BuildCargoValues(CDataListDispatch& d, const CUIRecvObj& a)
{
    // Goods and supplies are kept in separate arrays and delivered supplies first. Both stay empty
    // when the answer has no record.
    CShipCargoArray supplies;
    CShipCargoArray goods;
    if (const auto* record = reinterpret_cast<const SUISubmit72*>(a.GetData())) {
        for (int i = 0; i < record->m_nCount; ++i) {
            CShipCargo entry;
            entry.SetItemId(LONG(record->m_entry[i].m_dw1));
            entry.SetQuantity(record->m_entry[i].m_w2);
            goods.Add(entry);
        }
        // All four supplies are added, also with a quantity of 0, so a position in the array
        // equals the supply index.
        for (int i = 0; i < 4; ++i) {
            CShipCargo entry;
            entry.SetItemId(SupplyId(i));
            entry.SetQuantity(record->m_w3[i]);
            supplies.Add(entry);
        }
    }
    return d.DeliverRecords(&ICommandDeliveries::DeliverShipCargoValues, a, supplies, goods);
}

// The name the server keeps for the ship (the decoder hands it on as text).
int BuildShipNameAnswer(CDataListDispatch& d, const CUIRecvObj& a)
{
    CString name;
    // The payload is a CString object, not raw bytes, so it is copied without decoding. With no
    // payload an empty name is delivered.
    if (const auto* text = reinterpret_cast<const CString*>(a.GetData())) name = *text;
    return d.DeliverRecords(&ICommandDeliveries::DeliverShipInfo, a, name);
}

// ---- Shipyard records -------------------------------------------------------------------------

int BuildNewShipRecord(CDataListDispatch& d, const CUINotifyObj& n)
{
    // Checks the record, stores the money and levels, then turns the lists into candidates and
    // materials. Bytes 0 and 1 of m_by2 are the build count and capacity percentage; bytes 2 to 4
    // are the levels.
    const auto* record = static_cast<const SDataList5*>(n.GetRecord());
    if (!record) return 0;
    // Stored ahead of the checks below, so the own character is brought up to date even when the
    // record is then dropped and no window opens.
    StoreMoney(d, record->m_dw1);
    StoreLevels(d, &record->m_by2[2]);
    const DWORD kinds = record->m_array3.m_dwCount;
    if (kinds == 0) return CDataListDispatch::DropRecord("no ship kind", n.GetRecordType());
    // The material and capacity steps read an offer: without one the yard
    // cannot build.
    if (record->m_list5.m_byCount == 0) return CDataListDispatch::DropRecord("no material", n.GetRecordType());
    CNewShipData data;
    data.SetBuildCount(record->m_by2[0]);
    data.SetCapacityPercent(record->m_by2[1]);
    // The count is a 32-bit number from the record, so ROOM limits it to the 91 values the array
    // can hold.
    for (DWORD i = 0; i < kinds && i < DWORD(SDataListDwords<91>::ROOM); ++i) {
        CRyShipData ship;
        ship.SetShipType(record->m_array3.m_dwValue[i]);
        // The name is looked up by the type read back from the ship, so the type has to be set
        // first.
        ship.SetName(KindName(d.GameCore(), ship.GetShipType()).GetString());
        data.GetCandidates().Add(ship);
    }
    // Each material has its own rates. They are copied as received, with no calculation here.
    for (int i = 0; i < record->m_list5.m_byCount; ++i) {
        const SDataList5::SEntry& e = record->m_list5.m_items[i];
        CCommandNewShip::CMaterial material;
        material.SetMaterialId(e.m_by1);
        material.SetDurabilityRate(e.m_by2);
        material.SetPerformanceRate(e.m_by3);
        material.SetPriceRate(e.m_w4);
        data.GetMaterials().Add(material);
    }
    return d.Openers().OpenNewShipWindow(CDataListDispatch::TargetOf(n), n.GetRecordType(), std::move(data));
}

int BuildBuyShipRecord(CDataListDispatch& d, const CUINotifyObj& n)
{
    const auto* record = static_cast<const SDataList6*>(n.GetRecord());
    if (!record) return 0;
    StoreMoney(d, record->m_dw1);
    // The levels start at byte 1 in this record; byte 0 goes to the window as its first value.
    StoreLevels(d, &record->m_by2[1]);
    // An empty list drops the record after the money and levels are stored, as in
    // BuildNewShipRecord.
    if (record->m_array3.m_dwCount == 0) return CDataListDispatch::DropRecord("no ship", n.GetRecordType());
    CRyShipDataArray ships;
    for (DWORD i = 0; i < record->m_array3.m_dwCount && i < DWORD(SDataListDwords<91>::ROOM); ++i) {
        CRyShipData ship;
        ship.SetShipType(record->m_array3.m_dwValue[i]);
        ship.SetName(KindName(d.GameCore(), ship.GetShipType()).GetString());
        ships.Add(ship);
    }
    // The values are byte 0 of m_by2 and m_by4 reduced to 0 or 1.
    return d.Openers().OpenBuyShipWindow(CDataListDispatch::TargetOf(n), n.GetRecordType(), std::move(ships),
                                         {LONG(record->m_by2[0]), record->m_by4 ? 1 : 0});
}

// Ships with only their ids.
CRyShipDataArray ShipsById(const SDataListOf<BYTE, 3>& ids)
{
    // The ids are enough to open a window with; everything else about the ships keeps its
    // defaults. BuildShipList builds ships with the same kind of id and their details.
    CRyShipDataArray ships;
    for (int i = 0; i < ids.m_byCount; ++i) {
        CRyShipData ship;
        ship.SetShipId(ids.m_items[i]);
        ships.Add(ship);
    }
    return ships;
}

int BuildSellShipRecord(CDataListDispatch& d, const CUINotifyObj& n)
{
    const auto* record = static_cast<const SDataList7*>(n.GetRecord());
    if (!record) return 0;
    StoreMoney(d, record->m_dw1);
    // The three levels fill the whole of m_by2 here, so no offset is needed.
    StoreLevels(d, record->m_by2);
    if (record->m_list3.m_byCount == 0) return CDataListDispatch::DropRecord("no ship", n.GetRecordType());
    return d.Openers().OpenSellShipWindow(CDataListDispatch::TargetOf(n), n.GetRecordType(), ShipsById(record->m_list3),
                                          {record->m_by4 ? 1 : 0});
}

int BuildCurrentShipRecord(CDataListDispatch& d, const CUINotifyObj& n)
{
    const auto* record = static_cast<const SDataList15*>(n.GetRecord());
    if (!record) return 0;
    // This record has no money. The levels and m_w2 are stored before the empty list is tested, so
    // they survive a dropped record.
    StoreLevels(d, record->m_by1);
    if (CCoreCharacter* own = d.OwnCharacter()) own->m_values.wShipRecord[1] = record->m_w2;
    if (record->m_list3.m_byCount == 0) return CDataListDispatch::DropRecord("no ship", n.GetRecordType());
    return d.Openers().OpenSelectCurrentShipWindow(CDataListDispatch::TargetOf(n), n.GetRecordType(),
                                                   ShipsById(record->m_list3), {LONG(record->m_by4)});
}

int BuildRepairRecord(CDataListDispatch& d, const CUINotifyObj& n)
{
    const auto* record = static_cast<const SDataList11*>(n.GetRecord());
    if (!record) return 0;
    // m_dw1 holds four values: index 0 is the money and indexes 1 to 3 are the costs.
    StoreMoney(d, record->m_dw1[0]);
    if (CCoreCharacter* own = d.OwnCharacter()) {
        own->m_values.wShipDurability = record->m_w2[0];
        own->m_values.wShipRecord[0] = record->m_w2[1];
    }
    CShipRepairCost costs;
    // Shifted by one past the money: cost 0 is m_dw1[1] and cost 2 is m_dw1[3].
    for (unsigned i = 0; i < 3; ++i) costs.SetCost(i, LONG(record->m_dw1[i + 1]));
    return d.Openers().OpenShipRepairWindow(CDataListDispatch::TargetOf(n), n.GetRecordType(), costs);
}

// The record's ten trailing values in member order: sailors, load, hold
// load 1 and 2, required sailors, sailor capacity, load capacity, hold
// capacity, then the kind's sailor and load capacity. The 32-bit value
// after the costs is the capacity level, the two bytes the kind and the
// rig option index.
int BuildRemodelRecord(CDataListDispatch& d, const CUINotifyObj& n)
{
    const auto* record = static_cast<const SDataList12*>(n.GetRecord());
    if (!record) return 0;
    const WORD* w = record->m_w8;
    StoreMoney(d, record->m_dw1);
    // The sailors are stored twice, with the own character and below in the ship that goes to the
    // window.
    if (CCoreCharacter* own = d.OwnCharacter()) own->m_values.wShipSailors = w[0];
    SShipRemodelRecord data;
    // A reference into data, so the setters below fill the record that is moved to the opener at
    // the end.
    CRyShipData& ship = data.ship;
    ship.SetShipId(record->m_by2);
    ship.SetShipType(record->m_by5[0]);
    ship.SetRigIndex(record->m_by5[1]);
    ship.SetSailors(w[0]);
    ship.SetLoad(w[1]);
    ship.SetHoldLoad1(w[2]);
    ship.SetHoldLoad2(w[3]);
    ship.SetRequiredSailors(w[4]);
    ship.SetMaxSailors(w[5]);
    ship.SetLoadCapacity(w[6]);
    ship.SetHoldCapacity(w[7]);
    // The sum of sailors, load and hold capacity, passed on as 32 bits: 200, 300 and 500 give
    // 1000. FillShipFromEntry cuts the same sum to 16 bits.
    ship.SetTotalCapacity(DWORD(w[5]) + w[6] + w[7]);
    CShipRemodelData& remodel = data.remodel;
    remodel.SetCosts(record->m_w3[0], record->m_w3[1], record->m_w3[2]);
    for (int i = 0; i < SHIP_RIG_OPTIONS; ++i) {
        const SDataList12::SEntry& e = record->m_entry6[i];
        // Each option is a rig id byte with four performance values. They are all stored first,
        // because the current rig is picked from them below.
        remodel.GetOption(i) = CShipRigOption(e.m_by1, e.m_w2[0], e.m_w2[1], e.m_w2[2], e.m_w2[3]);
    }
    // A second copy of three values already in the ship. It keeps what was received, also after
    // the ship itself is changed.
    remodel.SetReceivedMaxSailors(w[5]);
    remodel.SetReceivedLoadCapacity(w[6]);
    remodel.SetReceivedRigIndex(record->m_by5[1]);
    // Just the low byte of the 32-bit value is kept: 0x102 would give 2.
    remodel.SetCapacityLevel(BYTE(record->m_dw4));
    remodel.SetBaseMaxSailors(w[8]);
    remodel.SetBaseLoadCapacity(w[9]);
    const int index = record->m_by5[1];
    // The index is a byte and could lie past the last option. In that case the ship keeps its
    // default rig id and performance values, and the window opens all the same.
    if (index < SHIP_RIG_OPTIONS) {
        const CShipRigOption& option = remodel.GetOption(index);
        ship.SetRigId(option.GetRigId());
        // The record has no performance values of the ship itself, so they are taken from the
        // option of its current rig.
        ship.SetPerformance1Base(option.GetPerformance1Base());
        ship.SetPerformance1Extra(option.GetPerformance1Extra());
        ship.SetPerformance2Base(option.GetPerformance2Base());
        ship.SetPerformance2Extra(option.GetPerformance2Extra());
    }
    return d.Openers().OpenShipRemodelWindow(CDataListDispatch::TargetOf(n), n.GetRecordType(), std::move(data));
}

int BuildDepartureRecord(CDataListDispatch& d, const CUINotifyObj& n)
{
    const auto* record = static_cast<const SDataList13*>(n.GetRecord());
    if (!record) return 0;
    // The numbers count through both arrays: value n is v[n - 1] up to 11 and u[n - 12] from
    // there. Value 13, for example, is u[1].
    const WORD* v = record->m_w1;  // #1 to #11
    const WORD* u = record->m_w4;  // #12 to #16
    SDepartureRecord data;
    CRyShipData& ship = data.ship;
    ship.SetDurability(v[0]);
    ship.SetMaxDurability(v[1]);
    ship.SetRequiredSailors(v[2]);
    ship.SetHoldLoad1(v[3]);
    ship.SetHoldLoad2(v[4]);
    ship.SetLoad(v[5]);
    ship.SetHoldCapacity(v[6]);
    ship.SetMaxSailors(v[7]);
    ship.SetLoadCapacity(v[8]);
    ship.SetSailors(v[9]);
    // The look value is a byte of its own between the two word arrays and is not one of the
    // numbered values.
    ship.SetLookValue(record->m_by2);
    // Durability and sailors are stored here as well as in the ship. v[10], u[0] and m_w3 go to
    // the own character and nowhere else, so they are lost without one.
    if (CCoreCharacter* own = d.OwnCharacter()) {
        SCharaValues& values = own->m_values;
        values.wShipDurability = v[0];
        values.wShipSailors = v[9];
        values.wShipRecord[2] = v[10];
        values.wShipRecord[3] = u[1];
        values.wShipRecord[4] = u[2];
        values.dwShipRecord[0] = record->m_w3;
        values.dwShipRecord[1] = u[0];
    }
    // Starts at 1 because u[0] belongs to the own character's record above. The window gets u[1]
    // to u[4] at positions 0 to 3; u[1] and u[2] are in both places.
    for (int i = 1; i < 5; ++i) data.values.Add(u[i]);
    return d.Openers().OpenDepartureWindow(CDataListDispatch::TargetOf(n), n.GetRecordType(), std::move(data),
                                           {LONG(record->m_by5)});
}

int BuildSupplyRecord(CDataListDispatch& d, const CUINotifyObj& n)
{
    const auto* record = static_cast<const SDataList14*>(n.GetRecord());
    if (!record) return 0;
    StoreMoney(d, record->m_dw1);
    CSupplyData data;
    // The five words lie in two separate arrays of the record, so they are put in a row first. The
    // copy then needs m_wValues to have room for at least five.
    const WORD values[5] = {record->m_w2[0], record->m_w2[1], record->m_w4[0], record->m_w4[1], record->m_w4[2]};
    std::memcpy(data.m_wValues, values, sizeof values);
    data.m_byValues[0] = record->m_by3;
    data.m_byValues[1] = record->m_by5;
    for (int i = 0; i < 4; ++i) {
        CSupplyData::CGoods goods;
        // One index ties the parts together: id, name, amount and price of entry i all belong to
        // supply i. Without a core the name is left at its default, while the rest is set.
        goods.m_nGoodsId = SupplyId(i);
        if (const CGameCore* core = d.GameCore()) goods.m_strName = core->GetSupplyItemName(i);
        goods.m_wAmount = record->m_pair6[i].m_w1;
        // The price is read as a signed 16-bit value, so 0xFFFF gives -1 and not 65535.
        goods.m_llUnitPrice = SHORT(record->m_pair6[i].m_w2);
        data.m_goods.Add(goods);
    }
    return d.Openers().OpenSelectSupplyWindow(CDataListDispatch::TargetOf(n), n.GetRecordType(), std::move(data));
}

int BuildPartBuyRecord(CDataListDispatch& d, const CUINotifyObj& n)
{
    const auto* record = static_cast<const SDataList8*>(n.GetRecord());
    if (!record) return 0;
    StoreMoney(d, record->m_dw1);
    const DWORD ids = record->m_array3.m_dwCount;
    // The opener below is given the first id as an argument of its own, so at least one id must
    // exist before that point. The player's own parts may be an empty list.
    if (ids == 0) return CDataListDispatch::DropRecord("no ship part", n.GetRecordType());
    CSelectShipPartBuyData data;
    data.m_nFirstValue = record->m_by2;
    data.m_nThirdValue = LONG(record->m_dw4);
    data.m_byValue = record->m_by5;
    data.m_wValues[0] = record->m_w6[0];
    data.m_wValues[1] = record->m_w6[1];
    for (DWORD i = 0; i < ids && i < DWORD(SDataListDwords<200>::ROOM); ++i) {
        CShipPartsData part;
        // Shop parts are known by item id and the player's by item key; neither has the other at
        // this stage. BuildPartBuyLists builds the fuller versions of both.
        part.SetItemId(LONG(record->m_array3.m_dwValue[i]));
        data.m_shopParts.Add(part);
    }
    for (int i = 0; i < record->m_list7.m_byCount; ++i) {
        CShipPartsData part = KeyedPart(record->m_list7.m_items[i]);
        data.m_playerParts.Add(part);
    }
    // Either byte alone is enough to set the flag.
    const LONG flag = (record->m_by8 || record->m_by9) ? 1 : 0;
    return d.Openers().OpenSelectShipPartBuyWindow(CDataListDispatch::TargetOf(n), n.GetRecordType(),
                                                   LONG(record->m_array3.m_dwValue[0]), std::move(data), {flag});
}

int BuildPartSellRecord(CDataListDispatch& d, const CUINotifyObj& n)
{
    const auto* record = static_cast<const SDataList9*>(n.GetRecord());
    if (!record) return 0;
    StoreMoney(d, record->m_dw1);
    // Here the player's parts are what the window is about, so their absence drops the record. In
    // the buy record the shop's parts have that role.
    if (record->m_list4.m_byCount == 0) return CDataListDispatch::DropRecord("no ship part", n.GetRecordType());
    CSelectShipPartSellData data;
    data.m_nFirstValue = record->m_by2;
    data.m_nThirdValue = LONG(record->m_dw3);
    // The count is stored beside the list and equals its length, as the loop adds one part for
    // each entry.
    data.m_nPartCount = record->m_list4.m_byCount;
    for (int i = 0; i < record->m_list4.m_byCount; ++i) {
        CShipPartsData part = KeyedPart(record->m_list4.m_items[i]);
        data.m_playerParts.Add(part);
    }
    return d.Openers().OpenSelectShipPartSellWindow(CDataListDispatch::TargetOf(n), n.GetRecordType(), std::move(data),
                                                    {record->m_by5 ? 1 : 0});
}

int BuildRaceInfoRecord(CDataListDispatch& d, const CUINotifyObj& n)
{
    const auto* record = static_cast<const SDataList60*>(n.GetRecord());
    if (!record) return 0;
    CShipRaceInfoData data;
    // The four 32-bit values keep their order. The bytes and values after them have setters of
    // their own.
    for (int i = 0; i < 4; ++i) data.SetValue(i, LONG(record->m_dw1[i]));
    data.SetByte1(record->m_by2[0]);
    data.SetByte2(record->m_by2[1]);
    data.SetValue5(LONG(record->m_dw3));
    for (int i = 0; i < 10; ++i) {
        const SDataList60::SEntry& e = record->m_entry4[i];
        // An empty name marks an unused place. It is skipped without moving the others up: with
        // places 0 and 2 filled, the records carry 0 and 2, not 0 and 1.
        if (e.m_text1.m_szText[0] == '\0') continue;
        CShipRaceRecord race;
        race.SetName(TextOf(e.m_text1));
        // The place in the ranking and the race time in seconds.
        race.SetValue(i);
        race.SetTime(LONG(e.m_dw2));
        data.GetRecords().Add(race);
    }
    data.SetValue6(record->m_by5[0]);
    // Shifted by one, since byte 0 is the sixth value: later value 0 is byte 1 and later value 3
    // is byte 4.
    for (int i = 0; i < 4; ++i) data.SetLaterValue(i, record->m_by5[i + 1]);
    return d.Openers().OpenShipRaceInfoWindow(CDataListDispatch::TargetOf(n), n.GetRecordType(), std::move(data));
}

// ---- A character's ship ------------------------------------------------------------------------

int BuildShipInfoRecord(CDataListDispatch& d, const CUINotifyObj& n)
{
    const auto* record = static_cast<const SDataList70*>(n.GetRecord());
    if (!record) return 0;
    // The ship may belong to someone other than the own character, so its owner is looked up by
    // the id in the record. A missing core counts as not found.
    CCoreCharacter* character = d.GameCore() ? d.GameCore()->FindCharacter(int(record->m_dw1)) : nullptr;
    // Tested before anything is stored, so a dropped record leaves no trace, unlike in the
    // shipyard builders.
    if (!character) return CDataListDispatch::DropRecord("no such character", n.GetRecordType());
    CShipInfoWindowData data;
    // A reference to the ship inside data; the setters fill the object that is moved to the
    // window.
    CRyShipData& ship = data.GetShip();
    ship.SetShipId(record->m_by2[0]);
    ship.SetShipType(record->m_by2[1]);
    ship.SetName(TextOf(record->m_text3).GetString());
    ship.SetPerformance1Base(record->m_w4[0]);
    ship.SetPerformance1Extra(record->m_w4[1]);
    ship.SetPerformance2Base(record->m_w4[2]);
    ship.SetPerformance2Extra(record->m_w4[3]);
    ship.SetPerformance3(record->m_by5[0]);
    ship.SetPerformance4(record->m_by5[1]);
    ship.SetPerformance5(record->m_by5[2]);
    ship.SetPerformance6(record->m_by5[3]);
    ship.SetLookValue(record->m_by5[4]);
    // Thirteen words in all: 0 to 9 describe the ship, 10 is kept with the character alone, and 11
    // and 12 are window values.
    const WORD* w = record->m_w6;
    ship.SetDurability(w[0]);
    ship.SetMaxDurability(w[1]);
    ship.SetSailors(w[2]);
    ship.SetRequiredSailors(w[3]);
    ship.SetMaxSailors(w[4]);
    ship.SetLoad(w[5]);
    ship.SetLoadCapacity(w[6]);
    ship.SetHoldLoad1(w[7]);
    ship.SetHoldLoad2(w[8]);
    ship.SetHoldCapacity(w[9]);
    data.SetInfoValue1(w[11]);
    data.SetInfoValue2(w[12]);
    ship.SetTroubleFlags(record->m_dw7);
    // Written to the character found above, which need not be the own one. Sailors and durability
    // are therefore held both there and in the ship.
    character->m_values.wShipSailors = w[2];
    character->m_values.wShipDurability = w[0];
    character->m_values.wShipMirror = w[10];
    return d.Openers().OpenShipInfoWindow(record->m_dw1, std::move(data));
}

int BuildShipEquipRecord(CDataListDispatch& d, const CUINotifyObj& n)
{
    const auto* record = static_cast<const SDataList71*>(n.GetRecord());
    if (!record) return 0;
    // The character is needed just as a condition here: nothing is stored in it, and the window
    // receives its id.
    if (!d.GameCore() || !d.GameCore()->FindCharacter(int(record->m_dw1[0])))
        return CDataListDispatch::DropRecord("no such character", n.GetRecordType());
    SShipEquipRecord data;
    CRyShipData& ship = data.ship;
    ship.SetShipId(record->m_by3[0]);
    ship.SetShipType(record->m_by3[1]);
    // Bytes 0 and 1 are the ship id and type, so the six slot counts start at byte 2 and end at
    // byte 7.
    SetSlotCounts(ship, &record->m_by3[2]);
    ship.SetLoadCapacity(record->m_w4[0]);
    ship.SetLoad(record->m_w4[1]);
    // The position in m_w2 is the part kind, so the order of the fees must stay that of the kinds.
    for (int i = 0; i < SHIP_PART_KINDS; ++i) data.equip.SetFee(i, record->m_w2[i]);
    for (int i = 0; i < record->m_list6.m_byCount; ++i) {
        // The fitted parts come by key alone and are added in the record's order; an empty list is
        // allowed and opens a window without parts.
        CShipPartsData part = KeyedPart(record->m_list6.m_items[i]);
        data.equip.GetStore().Add(part);
    }
    data.equip.SetValue(record->m_by5);
    return d.Openers().OpenShipEquipWindow(std::move(data), {LONG(record->m_dw1[0]), record->m_by7 ? 1 : 0});
}

int BuildShipCargoRecord(CDataListDispatch& d, const CUINotifyObj& n)
{
    const auto* record = static_cast<const SDataList72*>(n.GetRecord());
    if (!record) return 0;
    CShipCargoData data;
    data.SetHoldCapacity(record->m_w2[0]);
    // Word 0 is the hold capacity, so the four supplies are words 1 to 4. They are widened to LONG
    // and handed over as one array.
    const LONG quantities[4] = {record->m_w2[1], record->m_w2[2], record->m_w2[3], record->m_w2[4]};
    data.SetSupplies(quantities);
    for (int i = 0; i < record->m_list3.m_byCount; ++i) {
        CShipCargo goods;
        // The goods have a key and no quantity yet; BuildCargoList makes entries with key, id and
        // quantity.
        goods.SetItemKey(KeyOf(record->m_list3.m_items[i]));
        data.GetGoods().Add(goods);
    }
    for (int i = 0; i < record->m_list5.m_byCount; ++i) {
        const SDataList72::SEntry& e = record->m_list5.m_items[i];
        // Stored under m_dw1, so a later entry with the same number replaces the earlier one. The
        // first byte is a supply index and is turned into an item id: 0 to 3 give one from the
        // table, 4 and above give 0.
        data.GetDivertMap()[int(e.m_dw1)] = CDivertData{SupplyId(e.m_by2[0]), e.m_by2[1]};
    }
    return d.Openers().OpenShipCargoWindow(std::move(data), {LONG(record->m_dw1), record->m_by4 ? 1 : 0});
}

// The ship selected in the sell or current-ship window: its slots, rig,
// load and fitted parts, and its look.
struct SShipSelection {
    CRyShipData ship;
    CShipInfo look;
};

// Registered as a record builder like the others, but it opens no window. It delivers the ship and
// its look to a window that is already there.
int BuildShipSelection(CDataListDispatch& d, const CUINotifyObj& n)
{
    const auto* record = static_cast<const SDataList74*>(n.GetRecord());
    if (!record) return 0;
    const BYTE* b = record->m_by1;
    SShipSelection data;
    // Ten bytes are read in two groups: 0 to 5 are the slot counts and 6 to 9 belong to the look.
    SetSlotCounts(data.ship, b);
    data.ship.SetRigIndex(b[7]);
    data.ship.SetLoad(record->m_w4[0]);
    data.ship.SetLoadCapacity(record->m_w4[1]);
    for (int i = 0; i < record->m_list5.m_byCount; ++i) {
        const SItemRecord& r = record->m_list5.m_items[i].m_item;
        CShipPartsData part;
        // The fitted parts are described by ship, slot, id and cannon value. The item key is not
        // set for them.
        part.SetFittedShipId(r.m_nValue);
        part.SetSlot(r.m_bySlot);
        SetIdAndCannon(part, r);
        data.ship.GetPartsArray().Add(part);
    }
    // Material, rig index, sail design and variant, then the three bytes
    // that follow them in the look.
    data.look.m_byBytes[0] = b[6];
    // The rig index goes to both objects: it was set in the ship above and is part of the look as
    // well.
    data.look.m_byBytes[1] = b[7];
    data.look.m_byBytes[2] = b[8];
    data.look.m_byBytes[3] = b[9];
    data.look.m_byBytes[4] = record->m_by3[0];
    // The last three look bytes come from m_by3 and are split: the first joins the byte row and
    // the other two go to m_values.
    data.look.m_values[0] = record->m_by3[1];
    data.look.m_values[1] = record->m_by3[2];
    data.look.m_dwValues[0] = record->m_dw2;
    SCommandWindowAnswer delivery;
    // Addresses of two members of a local object, ship first. They are valid while the delivery
    // runs. The record is not an answer to a request, so serial and result keep their defaults.
    delivery.records = {&data.ship, &data.look};
    return d.Deliveries().DeliverShipListValues(std::move(delivery));
}

int BuildSailDesignRecord(CDataListDispatch& d, const CUINotifyObj& n)
{
    const auto* record = static_cast<const SDataList79*>(n.GetRecord());
    if (!record) return 0;
    CSailDesignData data;
    data.SetStyleCount(record->m_by2[2]);
    // A plain array of byte pairs, in the form SetDesigns takes. It has as many rows as the
    // record's list has room for, and rows past the count stay zero.
    BYTE pairs[SDataListOf<SDataList79::SEntry, 101>::ROOM][2] = {};
    const int count = record->m_list3.m_byCount;
    for (int i = 0; i < count; ++i) {
        pairs[i][0] = record->m_list3.m_items[i].m_by1[0];
        pairs[i][1] = record->m_list3.m_items[i].m_by1[1];
    }
    data.SetDesigns(pairs, count);
    // The designs go in the data, while the first 32-bit value of the record goes along as a
    // window value.
    return d.Openers().OpenSailDesignWindow(n.GetRecordType(), std::move(data), {LONG(record->m_dw1[0])});
}

int BuildShipPaintRecord(CDataListDispatch& d, const CUINotifyObj& n)
{
    const auto* record = static_cast<const SDataList80*>(n.GetRecord());
    if (!record) return 0;
    // The paint window needs no prepared data, so an empty object is passed with the record's
    // first 32-bit value.
    return d.Openers().OpenShipPaintWindow(n.GetRecordType(), {}, {LONG(record->m_dw1[0])});
}

}  // namespace

// Sets the fields that ships on offer and ships already owned have in common: type, performance,
// durability, capacities and requirements. Name, price, id and current load depend on the list
// kind and are left to BuildShipList.
void FillShipFromEntry(const SUIListShip& entry, CRyShipData& ship)
{
    ship.SetShipType(entry.m_by1);
    ship.SetPerformance1Base(entry.m_w9[0]);
    ship.SetPerformance1Extra(entry.m_w9[1]);
    ship.SetPerformance2Base(entry.m_w9[2]);
    ship.SetPerformance2Extra(entry.m_w9[3]);
    ship.SetPerformance3(entry.m_by10[0]);
    ship.SetPerformance4(entry.m_by10[1]);
    ship.SetPerformance5(entry.m_by10[2]);
    ship.SetPerformance6(entry.m_by10[3]);
    ship.SetDurability(entry.m_w11[0]);
    ship.SetMaxDurability(entry.m_w11[1]);
    ship.SetRequiredSailors(entry.m_w11[2]);
    ship.SetMaxSailors(entry.m_w11[3]);
    ship.SetLoadCapacity(entry.m_w11[4]);
    ship.SetHoldCapacity(entry.m_w11[5]);
    // Kept in 16 bits as the record holds it.
    ship.SetTotalCapacity(WORD(entry.m_w11[3] + entry.m_w11[4] + entry.m_w11[5]));
    // Byte 0 is the availability, so the three required levels are bytes 1 to 3.
    ship.SetAvailable(entry.m_by12[0]);
    for (int i = 0; i < 3; ++i) ship.SetRequiredLevel(i, entry.m_by12[i + 1]);
}

// The kind decides how an entry is read. Kinds 5 and 6 list ship types on offer, with slot counts
// and a name from the core's table; other kinds list existing ships with an id, their own name and
// their present load. Entries are appended in order, and a null pointer adds none.
void BuildShipList(int kind, const SUIListShip* entries, int count, const CGameCore* core, CRyShipDataArray& ships)
{
    for (int i = 0; entries && i < count; ++i) {
        const SUIListShip& e = entries[i];
        CRyShipData ship;
        if (kind == 5 || kind == 6) {
            // One byte with two meanings: a price count in kind 5, a material in kind 6.
            if (kind == 5)
                ship.SetPriceCount(e.m_by5);
            else
                ship.SetMaterial(e.m_by5);
            ship.SetPrice(LONG(e.m_dw6));
            SetSlotCounts(ship, e.m_by7);
            FillShipFromEntry(e, ship);
            // A ship type on offer has no name of its own, so it is named after its kind. The name
            // is empty without a core.
            ship.SetName(KindName(core, e.m_by1).GetString());
        } else {
            ship.SetShipId(e.m_by2);
            ship.SetName(TextOf(e.m_text3).GetString());
            ship.SetLookValue(e.m_by4);
            // Kind 7 is the sell list and has a price. The current-ship list, kind 15, passes
            // through the same branch and gets none.
            if (kind == 7) ship.SetPrice(LONG(e.m_dw6));
            ship.SetSailors(e.m_w8[0]);
            ship.SetLoad(e.m_w8[1]);
            ship.SetHoldLoad1(e.m_w8[2]);
            ship.SetHoldLoad2(e.m_w8[3]);
            // The first entry of the list gets the mark, so the order of the entries must be kept
            // up to this point.
            ship.SetLeadMark(i == 0 ? 1 : 0);
            FillShipFromEntry(e, ship);
        }
        ships.Add(ship);
    }
}

// Ties numbers to builders. Records, list answers and value answers are numbered separately, so 72
// can stand for three different builders. Each number must go with the structure its builder casts
// to, because the builders do not check it.
void RegisterShipBuilders(CDataListDispatch& dispatch)
{
    dispatch.SetRecordBuilder(5, BuildNewShipRecord);
    dispatch.SetRecordBuilder(6, BuildBuyShipRecord);
    dispatch.SetRecordBuilder(7, BuildSellShipRecord);
    dispatch.SetRecordBuilder(8, BuildPartBuyRecord);
    dispatch.SetRecordBuilder(9, BuildPartSellRecord);
    dispatch.SetRecordBuilder(11, BuildRepairRecord);
    dispatch.SetRecordBuilder(12, BuildRemodelRecord);
    dispatch.SetRecordBuilder(13, BuildDepartureRecord);
    dispatch.SetRecordBuilder(14, BuildSupplyRecord);
    dispatch.SetRecordBuilder(15, BuildCurrentShipRecord);
    dispatch.SetRecordBuilder(60, BuildRaceInfoRecord);
    dispatch.SetRecordBuilder(70, BuildShipInfoRecord);
    dispatch.SetRecordBuilder(71, BuildShipEquipRecord);
    dispatch.SetRecordBuilder(72, BuildShipCargoRecord);
    dispatch.SetRecordBuilder(74, BuildShipSelection);
    dispatch.SetRecordBuilder(79, BuildSailDesignRecord);
    dispatch.SetRecordBuilder(80, BuildShipPaintRecord);
    // Kinds 5, 6, 7 and 15 share one builder and differ in the window that receives the ships.
    dispatch.SetListBuilder(5, BuildShipListAnswer<&ICommandDeliveries::DeliverNewShip>);
    dispatch.SetListBuilder(6, BuildShipListAnswer<&ICommandDeliveries::DeliverBuyShip>);
    dispatch.SetListBuilder(7, BuildShipListAnswer<&ICommandDeliveries::DeliverSellShip>);
    dispatch.SetListBuilder(15, BuildShipListAnswer<&ICommandDeliveries::DeliverCurrentShip>);
    dispatch.SetListBuilder(8, BuildPartBuyLists);
    dispatch.SetListBuilder(9, BuildPartSellList);
    dispatch.SetListBuilder(71, BuildShipEquipList);
    dispatch.SetListBuilder(72, BuildCargoList);
    // The value answers do not open windows: 61 delivers a ship's name and 72 the cargo after a
    // change.
    dispatch.SetValueAnswerBuilder(61, BuildShipNameAnswer);
    dispatch.SetValueAnswerBuilder(72, BuildCargoValues);
}
