/*
 * Converts item records from the server into the client's item wrappers, trade entries and
 * equipment data. CreateItemFromRecord and CreateTradeItem choose a class by the item's kind
 * group, fill it through the shared helpers, and set quantity and available byte once after the
 * switch. FillStandardEquip fills an existing equipment element and ends in the same
 * FillEquipValues. FillSixEquip stands apart, as it reads the six-slot block with its own field
 * layout.
 */
#include "game/model/itemrecords.h"

#include <cstring>

#include "common/utf8.h"
#include "data/rulehelpers.h"
#include "net/protocol/itemrecord.h"
#include "net/protocol/notify_datalist.h"

namespace {

constexpr int kKindShipClaim = 12;
constexpr int kKindCannon = 7;

CItemID KeyOf(const SItemRecord& record) { return CItemID(record.m_dwKey[0], record.m_dwKey[1], record.m_dwKey[2]); }

CString ShipName(const SItemRecord& record)
{
    CString name;
    // The name may fill its whole array without a terminating zero, so strnlen keeps the length
    // within the array.
    DecodeUtf8(record.m_szShipName, name, int(strnlen(record.m_szShipName, sizeof(record.m_szShipName))));
    return name;
}

}  // namespace

void FillShipPartValues(CShipPartsData& data, const SItemRecord& record)
{
    data.SetItemId(record.m_nItemID);
    data.SetItemKey(KeyOf(record));
    data.SetSubValue(record.m_bySubValue);
    data.SetExtraValue(record.m_wA);
    data.SetFittedShipId(record.m_nValue);
    data.SetSlot(record.m_bySlot);
    // For other kinds the record's byte is not read and data keeps the cannon value it had.
    if (GetItemKind(record.m_nItemID) == kKindCannon) data.SetCannonValue(record.m_byG);
}

void FillSixEquip(const SSixSlotBlock& block, CEquipData equip[6])
{
    for (int i = 0; i < 6; ++i) {
        const SSixSlotBlock::SSlot& slot = block.m_slot[i];
        if (slot.m_dw1 == 0) continue;
        CEquipData& e = equip[i];
        e.m_nItemId = static_cast<LONG>(slot.m_dw1);
        e.m_byAttr1 = 128;
        e.m_llUnitPrice = -1;
        e.m_nAvailable = 1;
        e.m_byAttr2 = slot.m_by2[0];
        e.m_dwAttr3 = slot.m_by2[1];
        e.m_byAttr4 = slot.m_by2[2];
        e.m_dwAttr5 = slot.m_by2[3];
        e.m_dwAttr6 = slot.m_by2[4];
        e.m_bySubValue = slot.m_by2[5];
        e.m_wAttr7 = slot.m_w3;
        e.m_byAttr8 = slot.m_by4;
        e.m_dwAttr9 = slot.m_dw5;
        e.m_byAttr10 = slot.m_by6;
        // Pairs with skill id 0 are skipped, so a skill's index in the list can differ from its
        // index in the slot. The casts extend the sign: byte 0xFE becomes -2 and is stored as
        // 0xFFFFFFFE, while 5 stays 5. Skills are appended to those the record already holds.
        for (const auto& pair : slot.m_pair7) {
            if (pair.m_w1 == 0) continue;
            // The skill value is a signed byte.
            SSkillPack skill = {pair.m_w1, static_cast<DWORD>(static_cast<LONG>(static_cast<signed char>(pair.m_by2)))};
            e.m_skills.Add(skill);
        }
    }
}

int FillEquipValues(CEquipData& equip, const SItemRecord& record)
{
    // Item id, key, slot, price and quantity are not touched here; the callers set what they need
    // of them.
    equip.m_wAttr7 = record.m_wA;
    equip.m_byAttr1 = record.m_byB;
    equip.m_dwAttr3 = record.m_byC;
    equip.m_byAttr4 = record.m_byD;
    equip.m_dwAttr5 = record.m_byE;
    equip.m_dwAttr6 = record.m_byF;
    equip.m_bySubValue = record.m_bySubValue;
    equip.m_byAttr2 = record.m_byG;
    equip.m_byAttr8 = record.m_byH;
    equip.m_dwAttr9 = record.m_dwI;
    equip.m_byAttr10 = record.m_byJ;
    // Clearing first makes a refill replace the old skills. With all three entries added, empty
    // ones too, list index i always matches record index i.
    equip.m_skills.RemoveAll();
    for (int i = 0; i < 3; ++i) {
        SSkillPack skill = {record.m_wSkillID[i], record.m_bySkillValue[i]};
        equip.m_skills.Add(skill);
    }
    return 1;
}

std::unique_ptr<CItemBaseData> CreateItemFromRecord(const SItemRecord& record)
{
    const LONG id = record.m_nItemID;
    const LONGLONG price = record.m_nPrice;
    std::unique_ptr<CItemBaseData> item;
    switch (GetItemKindGroup(id)) {
    case 0: {
        auto equip = std::make_unique<CEquipItem>();
        CEquipData& data = equip->GetEquipData();
        data.m_nItemId = id;
        data.m_key = KeyOf(record);
        // The record's value field changes meaning with the group: worn state here, fitted ship id
        // in FillShipPartValues.
        data.m_dwWorn = DWORD(record.m_nValue);
        data.m_bySlot = record.m_bySlot;
        data.m_llUnitPrice = price;
        FillEquipValues(data, record);
        item = std::move(equip);
        break;
    }
    case 1: {
        auto part = std::make_unique<CShipPartsItem>();
        FillShipPartValues(part->GetPartsData(), record);
        part->GetPartsData().SetUnitPrice(price);
        item = std::move(part);
        break;
    }
    case 2: {
        auto goods = std::make_unique<COtherItem>(id);
        goods->SetItemKey(KeyOf(record));
        goods->SetUnitPrice(price);
        goods->SetAverageValue(float(record.m_wAverage));
        item = std::move(goods);
        break;
    }
    case 3:
    case 4: {
        // The group alone does not settle the class here, so the kind is asked as well. A claim
        // takes neither the key nor the price of the record; the other goods take both.
        if (GetItemKind(id) == kKindShipClaim) {
            auto claim = std::make_unique<CShipClaim>();
            claim->SetClaimValue1(record.m_byShipValue1);
            claim->SetClaimValue2(record.m_byShipValue2);
            claim->SetShipName(ShipName(record));
            for (int i = 0; i < 5; ++i) claim->SetValue(i, record.m_wShipValue[i]);
            // Continues after the five words at indexes 0 to 4, so the three bytes land at 5, 6
            // and 7.
            for (int i = 0; i < 3; ++i) claim->SetValue(5 + i, record.m_byShipByte[i]);
            // The flag is the inverse of the available byte: 0 gives 1, and any other value gives
            // 0.
            claim->SetThirdFlag(record.m_byAvailable == 0 ? 1 : 0);
            item = std::move(claim);
            break;
        }
        auto goods = std::make_unique<COtherItem>(id);
        goods->SetItemKey(KeyOf(record));
        goods->SetUnitPrice(price);
        // The cast reads the word as signed, so 65535 becomes -1.
        goods->SetValue(SHORT(record.m_wA));
        item = std::move(goods);
        break;
    }
    // Must return here, since item is still null and the setters below dereference it.
    default: return nullptr;
    }
    item->SetCount(record.m_nQuantity);
    item->SetAvailable(record.m_byAvailable);
    return item;
}

std::unique_ptr<CTradeBaseData> CreateTradeItem(const SItemRecord& record)
{
    const LONG id = record.m_nItemID;
    const int kind = GetItemKind(id);
    std::unique_ptr<CTradeBaseData> entry;
    switch (GetItemKindGroup(id)) {
    case 0: {
        auto equip = std::make_unique<CTradeEquipItem>();
        CEquipData& data = equip->GetEquipData();
        data.m_nItemId = id;
        data.m_key = KeyOf(record);
        data.m_nAvailable = record.m_byAvailable;
        data.m_bySlot = record.m_bySlot;
        FillEquipValues(data, record);
        entry = std::move(equip);
        break;
    }
    case 1: {
        auto part = std::make_unique<CTradeShipPartsItem>();
        FillShipPartValues(part->GetPartsData(), record);
        entry = std::move(part);
        break;
    }
    // Both groups become plain goods whatever their kind; the ship claim test is reached only from
    // the default branch.
    case 2:
    case 3: entry = std::make_unique<CTradeItemData>(id, KeyOf(record), record.m_wA); break;
    default:
        if (kind == kKindShipClaim) {
            auto ship = std::make_unique<CTradeShipItem>();
            ship->m_byFirst = record.m_byShipValue1;
            ship->m_strShipName = ShipName(record);
            ship->m_bySecond = record.m_byShipValue2;
            for (int i = 0; i < 5; ++i) ship->m_wValues[i] = record.m_wShipValue[i];
            for (int i = 0; i < 3; ++i) ship->m_wMore[i] = record.m_byShipByte[i];
            entry = std::move(ship);
        } else if (kind == 14 || (kind >= 17 && kind <= 20)) {
            entry = std::make_unique<CTradeItemData>(id, KeyOf(record), record.m_wA);
        } else {
            // An entry is made even for an unknown kind, so the result is never null and the
            // setters after the switch need no check.
            entry = std::make_unique<CTradeItemData>();
        }
        break;
    }
    entry->SetAvailable(record.m_byAvailable);
    entry->SetCount(record.m_nQuantity);
    return entry;
}

void FillStandardEquip(CEquipData& equip, const SItemRecord& record)
{
    equip.m_key = KeyOf(record);
    equip.m_nItemId = record.m_nItemID;
    equip.m_llUnitPrice = record.m_nPrice;
    equip.m_bySubValue = record.m_bySubValue;
    equip.m_bySlot = record.m_bySlot;
    equip.m_nAvailable = record.m_byAvailable;
    // An uncountable piece keeps the quantity it already had; the record's is ignored.
    if (equip.IsCountable()) equip.m_nQuantity = record.m_nQuantity;
    FillEquipValues(equip, record);
}
