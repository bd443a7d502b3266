/*
 * Turns a ship part into a filled detail tip and opens it through the detail info manager. Both
 * public entry points end in Show, which gathers the part's values, picks the tip kind and then
 * the static table and pair of data types that belong to it. OpenTip looks the record up and
 * MakeTip merges it with the part's values.
 */
#include "windows/common/shipparttips.h"

#include "data/rulehelpers.h"
#include "hud/tips/shiptips.h"

namespace {

// The values a ship part's tip shows beside its record.
struct SPartValues {
    LONG id;
    BYTE current;
    WORD skillId;
    LONGLONG price;
    BYTE cannonValue;
};

// The tip data from the record, or with only the part's values when the
// table has none; the part's own values then stand over the record's.
template <class Data, class Rec>
Data MakeTip(const Rec* record, const SPartValues& v)
{
    // Asks at compile time which members this tip type has, so one template can serve tips with
    // and without a price or current value and pick the matching constructor.
    constexpr bool kPriced = requires(Data & d) { d.price; };
    constexpr bool kCurrent = requires(Data & d) { d.current; };
    Data data = [&] {
        // With no record only the id is set here; the assignments after the lambda supply the
        // price, current value and skill, so they must run on this path too.
        if (!record) {
            Data plain;
            plain.itemId = v.id;
            return plain;
        }
        if constexpr (kPriced && kCurrent)
            return Data(*record, v.price, v.current, v.skillId);
        else if constexpr (kPriced)
            return Data(*record, v.price, v.skillId);
        else if constexpr (kCurrent)
            return Data(*record, v.current, v.skillId);
        else
            return Data(*record, v.skillId);
    }();
    if constexpr (kPriced) data.price = v.price;
    if constexpr (kCurrent) data.current = v.current;
    if constexpr (requires(Data & d) { d.cannonValue; }) data.cannonValue = v.cannonValue;
    data.skillId = v.skillId;
    return data;
}

// Opens the plain or the priced tip of a part of that table.
template <class Plain, class Priced, class Table>
void OpenTip(int kind, Table CStaticDataTables::*table, const SPartValues& v, BOOL withPrice, const RECT& screen,
             const DWORD* ownerKey)
{
    // May be null when the table lacks the id; MakeTip handles that, so the tip still opens.
    const auto* record = tips::Find(table, v.id);
    if (withPrice)
        GetDetailInfoManager().OpenDetailInfo(kind, screen, MakeTip<Priced>(record, v), ownerKey);
    else
        GetDetailInfoManager().OpenDetailInfo(kind, screen, MakeTip<Plain>(record, v), ownerKey);
}

int Show(const RECT& screen, const CShipPartsData& part, const DWORD* ownerKey, BOOL withPrice)
{
    // Filled by position, so the order must match the fields of SPartValues: the sub value becomes
    // current and the extra value becomes skillId.
    const SPartValues v{part.GetItemId(), part.GetSubValue(), part.GetExtraValue(), part.GetUnitPrice(),
                        part.GetCannonValue()};
    const int kind = ShipPartTipKind(GetItemKind(v.id), withPrice);
    // Leaves before the switch, so its default case is reached by item kind 11 only.
    if (kind < 0) return 0;
    using T = CStaticDataTables;
    switch (GetItemKind(v.id)) {
    case 6: OpenTip<SSailTipData, SSailGoldTipData>(kind, &T::m_sails, v, withPrice, screen, ownerKey); break;
    case 7: OpenTip<SCannonTipData, SCannonGoldTipData>(kind, &T::m_cannons, v, withPrice, screen, ownerKey); break;
    case 8: OpenTip<SArmorTipData, SArmorGoldTipData>(kind, &T::m_extraArmor, v, withPrice, screen, ownerKey); break;
    case 9:
        OpenTip<SSpEquipTipData, SSpEquipGoldTipData>(kind, &T::m_specialEquip, v, withPrice, screen, ownerKey);
        break;
    case 10:
        OpenTip<SFigureHeadTipData, SFigureHeadGoldTipData>(kind, &T::m_figureHeads, v, withPrice, screen, ownerKey);
        break;
    default:
        OpenTip<SEmblemTipData, SEmblemGoldTipData>(kind, &T::m_sailEmblems, v, withPrice, screen, ownerKey);
        break;
    }
    return 1;
}

}  // namespace

int ShipPartTipKind(int itemKind, BOOL withPrice)
{
    struct SKinds {
        int plain, priced;
    };
    // Rows run in item kind order from 6 and must agree with the switch in Show, which pairs each
    // kind with its data type. Item kind 8 with a price reads row 2 and gives
    // DETAIL_INFO_ARMOR_GOLD.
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
