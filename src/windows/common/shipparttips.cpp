#include "windows/common/shipparttips.h"

#include "data/rulehelpers.h"
#include "hud/tips/shiptips.h"

namespace {

template <class Table>
auto Record(Table CStaticDataTables::*table, LONG id)
{
    return tips::Find(table, id);
}

// The tip data from the record, or with only the part's values when the
// table has none.
template <class Data, class Rec, class... Values>
Data Make(const Rec* record, LONG itemId, Values... values)
{
    if (record) return Data(*record, values...);
    Data data;
    data.itemId = itemId;
    return data;
}

void Open(int kind, const RECT& screen, const CDetailInfoBase::CDetailData& data, const DWORD* ownerKey)
{
    GetDetailInfoManager().OpenDetailInfo(kind, screen, data, ownerKey);
}

int Show(const RECT& screen, const CShipPartsData& part, const DWORD* ownerKey, BOOL withPrice)
{
    const LONG id = part.GetItemId();
    const BYTE tipByte = part.GetSubValue();
    const WORD tipValue = part.GetExtraValue();
    const LONGLONG price = part.GetUnitPrice();
    const int kind = ShipPartTipKind(GetItemKind(id), withPrice);
    if (kind < 0) return 0;
    switch (GetItemKind(id)) {
    case 6: {
        const auto* r = Record(&CStaticDataTables::m_sails, id);
        if (withPrice) {
            auto d = Make<SSailGoldTipData>(r, id, price, tipByte, tipValue);
            d.price = price, d.current = tipByte, d.skillId = tipValue;
            Open(kind, screen, d, ownerKey);
        } else {
            auto d = Make<SSailTipData>(r, id, tipByte, tipValue);
            d.current = tipByte, d.skillId = tipValue;
            Open(kind, screen, d, ownerKey);
        }
        break;
    }
    case 7: {
        const auto* r = Record(&CStaticDataTables::m_cannons, id);
        if (withPrice) {
            auto d = Make<SCannonGoldTipData>(r, id, price, tipByte, tipValue);
            d.price = price, d.current = tipByte, d.skillId = tipValue, d.cannonValue = part.GetCannonValue();
            Open(kind, screen, d, ownerKey);
        } else {
            auto d = Make<SCannonTipData>(r, id, tipByte, tipValue);
            d.current = tipByte, d.skillId = tipValue, d.cannonValue = part.GetCannonValue();
            Open(kind, screen, d, ownerKey);
        }
        break;
    }
    case 8: {
        const auto* r = Record(&CStaticDataTables::m_extraArmor, id);
        if (withPrice) {
            auto d = Make<SArmorGoldTipData>(r, id, price, tipByte, tipValue);
            d.price = price, d.current = tipByte, d.skillId = tipValue;
            Open(kind, screen, d, ownerKey);
        } else {
            auto d = Make<SArmorTipData>(r, id, tipByte, tipValue);
            d.current = tipByte, d.skillId = tipValue;
            Open(kind, screen, d, ownerKey);
        }
        break;
    }
    case 9: {
        const auto* r = Record(&CStaticDataTables::m_specialEquip, id);
        if (withPrice) {
            auto d = Make<SSpEquipGoldTipData>(r, id, price, tipByte, tipValue);
            d.price = price, d.current = tipByte, d.skillId = tipValue;
            Open(kind, screen, d, ownerKey);
        } else {
            auto d = Make<SSpEquipTipData>(r, id, tipByte, tipValue);
            d.current = tipByte, d.skillId = tipValue;
            Open(kind, screen, d, ownerKey);
        }
        break;
    }
    case 10: {
        const auto* r = Record(&CStaticDataTables::m_figureHeads, id);
        if (withPrice) {
            auto d = Make<SFigureHeadGoldTipData>(r, id, price, tipByte, tipValue);
            d.price = price, d.current = tipByte, d.skillId = tipValue;
            Open(kind, screen, d, ownerKey);
        } else {
            auto d = Make<SFigureHeadTipData>(r, id, tipByte, tipValue);
            d.current = tipByte, d.skillId = tipValue;
            Open(kind, screen, d, ownerKey);
        }
        break;
    }
    default: {
        const auto* r = Record(&CStaticDataTables::m_sailEmblems, id);
        if (withPrice) {
            auto d = Make<SEmblemGoldTipData>(r, id, price, tipValue);
            d.price = price, d.skillId = tipValue;
            Open(kind, screen, d, ownerKey);
        } else {
            auto d = Make<SEmblemTipData>(r, id, tipValue);
            d.skillId = tipValue;
            Open(kind, screen, d, ownerKey);
        }
        break;
    }
    }
    return 1;
}

}  // namespace

int ShipPartTipKind(int itemKind, BOOL withPrice)
{
    struct SKinds {
        int plain, priced;
    };
    static constexpr SKinds kKinds[6] = {
        {DETAIL_INFO_SAIL, DETAIL_INFO_SAIL_GOLD},
        {DETAIL_INFO_CANNON, DETAIL_INFO_CANNON_GOLD},
        {DETAIL_INFO_ARMOR, DETAIL_INFO_ARMOR_GOLD},
        {DETAIL_INFO_SP_EQUIP, DETAIL_INFO_SP_EQUIP_GOLD},
        {DETAIL_INFO_FIGURE_HEAD, DETAIL_INFO_FIGURE_HEAD_GOLD},
        {DETAIL_INFO_EMBLEM, DETAIL_INFO_EMBLEM_GOLD},
    };
    if (itemKind < 6 || itemKind > 11) return -1;
    return withPrice ? kKinds[itemKind - 6].priced : kKinds[itemKind - 6].plain;
}

int ShowShipPartsDetailInfo(const RECT& screen, const CShipPartsData& part, const DWORD* ownerKey)
{
    return Show(screen, part, ownerKey, FALSE);
}

int ShowShipPartsPriceDetailInfo(const RECT& screen, const CShipPartsData& part, const DWORD* ownerKey)
{
    return Show(screen, part, ownerKey, TRUE);
}
