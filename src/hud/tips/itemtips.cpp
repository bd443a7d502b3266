/*
 * Draws the contents of item tips: each AddContent reads the tip's m_data and appends graphics,
 * texts and rows to the draw list it is given. The base item kinds take their name from the base
 * item table, while the item and treasure map families look up a record first and draw nothing
 * when it is missing. All layouts put the header on top, rows from y 26 and the description below
 * them, so a skill row decides how far down the description goes. The Gold variants show prices in
 * place of the description.
 */
#include "hud/tips/itemtips.h"

#include <algorithm>
#include <limits>

#include "data/gamecore.h"
#include "data/rulehelpers.h"
#include "draw2d/uitables.h"

using namespace tips;

// The skill use tip shares this lookup, so one code gives one message in both places. Callers test
// for -1 before they fetch the text.
int GetUseRefusalMessageId(int code) { return GetItemUseMessageId(code); }

int GetSupplyGraphicId(LONG itemId)
{
    // The supplies are the items of kind 14; any other item has no supply graphic.
    return GetItemKind(itemId) == 14 ? GetItemKindGraphicId(static_cast<DWORD>(itemId)) : -1;
}

CString GetBookSkillText(LONG skillId) { return CString(GetBookTypeText(int(skillId))); }

namespace {

// ---- Base item families ------------------------------------------------------------
// The header of the base item kinds: shown even without a base item record.
void BaseItemHeader(CRyDrawLink& list, LONG itemId)
{
    Header(list, GetItemKindGraphicId(static_cast<DWORD>(itemId)), BaseItemName(itemId));
}

// The skill row alone at (16, 26); whether there was one.
bool SingleSkillRow(CRyDrawLink& list, LONG skillId)
{
    // SkillRow fills the row and reports whether the skill has one, so the result is tested before
    // the row is drawn. The answer is passed on for callers that place text below it.
    CIconTitleString row;
    if (!SkillRow(skillId, &row)) return false;
    DrawIconTitleString(list, row, 16, 26, kLayer);
    return true;
}

// The description starts at y 50 when a skill row takes the line at 26, and moves up to y 28 when
// there is none.
void SkillAndDescription(CRyDrawLink& list, LONG skillId, const CString& description)
{
    const bool skill = SingleSkillRow(list, skillId);
    Text(list, description, 16, skill ? 50 : 28);
}

// The price rows and the optional skill row get one common width, so their rectangles end at the
// same x: with widths 90 and 110 and a skill row of 100, all run from 16 to 126. Rows are 20
// pixels apart.
void TwoPrices(CRyDrawLink& list, const SItemTwoPriceTipData& d)
{
    BaseItemHeader(list, d.itemId);
    // A non-zero flag pairs 519 with 516 and zero pairs 518 with 517, so the two choices must be
    // changed together.
    const CIconTitleGold a = GoldRow(d.priceA, d.flag ? 519 : 518);
    const CIconTitleGold b = GoldRow(d.priceB, d.flag ? 516 : 517);
    CIconTitleString skill;
    const bool hasSkill = SkillRow(d.skillId, &skill);
    int width = std::max(a.GetWidth(), b.GetWidth());
    // The skill row counts towards the width only when it was filled, and this has to be settled
    // before the first rectangle is drawn.
    if (hasSkill) width = std::max(width, skill.GetWidth());
    DrawIconTitleGoldInRect(list, a, RECT{16, 26, 16 + width, 46}, kLayer);
    DrawIconTitleGoldInRect(list, b, RECT{16, 46, 16 + width, 66}, kLayer);
    if (hasSkill) DrawIconTitleStringInRect(list, skill, RECT{16, 66, 16 + width, 86}, kLayer);
}

// ---- Item and treasure map table families ------------------------------------------
enum class EForm { Plain, Exp };

// The member pointer selects the table, so one template serves items and treasure maps; the
// table's records must convert to CDataBaseObject. A null result means no header was drawn, and
// callers then stop.
template <class Table>
const CDataBaseObject* FamilyHeader(CRyDrawLink& list, Table CStaticDataTables::*table, LONG itemId, int graphic)
{
    const CDataBaseObject* record = Find(table, itemId);
    if (record) Header(list, graphic, record->GetName());
    return record;
}

// The description comes from the same record that named the header, not from the base item table.
template <class Table>
void Family(CRyDrawLink& list, Table CStaticDataTables::*table, int graphic, const SItemSkillTipData& d, EForm form)
{
    const CDataBaseObject* record = FamilyHeader(list, table, d.itemId, graphic);
    if (!record) return;
    if (form == EForm::Plain)
        SingleSkillRow(list, d.skillId);
    else
        SkillAndDescription(list, d.skillId, record->GetText());
}

template <class Table>
void FamilyGold(CRyDrawLink& list, Table CStaticDataTables::*table, int graphic, const SItemPriceTipData& d)
{
    if (FamilyHeader(list, table, d.itemId, graphic)) DrawIconTitleGold(list, GoldRow(d.price), 16, 26, kLayer);
}

// The extra value of a supply, shown up to 999 (compared unsigned, so a
// negative value shows 999 too).
LONG SupplyExtra(LONG extra) { return static_cast<DWORD>(extra) > 999 ? 999 : extra; }

// Both supply tips ask this, so the extra value appears for the same two supplies in each.
bool HasSupplyExtra(LONG itemId) { return itemId == 1400100 || itemId == 1400200; }

// Unit price times count in 64 bits; a product past the 64-bit range holds
// at its end (the money row shows at most 100000000 anyway).
LONGLONG SupplyTotal(LONGLONG unitPrice, LONG count)
{
    LONGLONG total = 0;
    // The builtin returns true on overflow, and total is then not the real product, so it is
    // returned only on false.
    if (!__builtin_mul_overflow(unitPrice, static_cast<LONGLONG>(count), &total)) return total;
    // An overflow means neither factor is zero, so the signs alone decide the end:
    // 5000000000000000000 times 2 gives the maximum, times -2 the minimum.
    return (unitPrice < 0) != (count < 0) ? std::numeric_limits<LONGLONG>::min() : std::numeric_limits<LONGLONG>::max();
}

}  // namespace

void CDetailInfoItem::AddContent(CRyDrawLink& list) { BaseItemHeader(list, m_data.itemId); }

void CDetailInfoConsu::AddContent(CRyDrawLink& list)
{
    BaseItemHeader(list, m_data.itemId);
    SingleSkillRow(list, m_data.skillId);
}

void CDetailInfoConsuExp::AddContent(CRyDrawLink& list)
{
    BaseItemHeader(list, m_data.itemId);
    SkillAndDescription(list, m_data.skillId, BaseItemText(m_data.itemId));
}

void CDetailInfoConsuGold::AddContent(CRyDrawLink& list) { TwoPrices(list, m_data); }

// There is no skill row here, so the text takes y 28, the place SkillAndDescription uses without a
// skill.
void CDetailInfoConsuExpOnly::AddContent(CRyDrawLink& list)
{
    BaseItemHeader(list, m_data.itemId);
    Text(list, BaseItemText(m_data.itemId), 16, 28);
}

void CDetailInfoLottery::AddContent(CRyDrawLink& list)
{
    BaseItemHeader(list, m_data.itemId);
    SingleSkillRow(list, m_data.skillId);
}

void CDetailInfoLotteryExp::AddContent(CRyDrawLink& list)
{
    BaseItemHeader(list, m_data.itemId);
    SkillAndDescription(list, m_data.skillId, BaseItemText(m_data.itemId));
}

void CDetailInfoLotteryGold::AddContent(CRyDrawLink& list) { TwoPrices(list, m_data); }

// Works from top to bottom: graphic and name, then the gauge and skill rows, then the description,
// then the reason for a refusal. Each lower part is placed from the one above it, so the order of
// the calls matters.
void CDetailInfoItemUse::AddContent(CRyDrawLink& list)
{
    const SItemUseTipData& d = m_data;
    const bool refused = d.refusal != 0;
    // A non-zero refusal greys the tip, with a lighter grey for texts than for icons so that the
    // texts stay readable.
    const D3DCOLOR nameColour = refused ? 0xFFD4D4D4 : kWhite;
    const D3DCOLOR iconColour = refused ? 0xFF909090 : kWhite;
    const CDrawPrimitive* graphic = Sprite(list, GetItemKindGraphicId(static_cast<DWORD>(d.itemId)), 8, 8, iconColour);
    Text(list, BaseItemName(d.itemId), RightOf(graphic, 8) + 4, 8, nameColour);
    CTipRowList rows;
    const CGameCore* core = Core();
    // Without a game core the maximum is 0, which leaves the gauge row out just as a current value
    // of 0 does.
    const LONG maximum = core ? core->GetItemMaxValue(d.itemId) : 0;
    if (d.current > 0 && maximum > 0) rows.push_back(GaugeRow(d.itemId, d.current, refused));
    CIconTitleString skill;
    const bool hasSkill = SkillRow(d.skillId, &skill);
    if (hasSkill) {
        skill.titleColour = skill.valueColour = nameColour;
        // When the item can be used, the icon keeps the colour SkillRow gave it; only the two text
        // colours are set in both cases.
        if (refused) skill.iconColour = 0xFF909090;
        rows.push_back(skill);
    }
    // The rows must be complete by now, since their common width is measured from the list. The
    // result is the y at which the description starts.
    const int y = DrawRowList(list, rows, GetRowListWidth(rows, 0), POINT{16, 26}, kLayer);
    // An item without a skill row ends here, after whatever gauge row it has.
    if (!hasSkill) return;
    const int kind = GetItemKind(d.itemId);
    CString description;
    // Kinds 15 and 18 to 21 show the base item's own text; the others, kind 16 for example, show
    // the text of their skill. If the skill has no record the description stays empty.
    if (kind == 15 || (kind >= 18 && kind <= 21)) {
        description = BaseItemText(d.itemId);
    } else if (const CDataSkill* record = Find(&CStaticDataTables::m_skills, d.skillId)) {
        description = record->GetText();
    }
    const CDrawPrimitive* text = Text(list, description, 16, y, nameColour);
    if (!refused) return;
    const int message = GetUseRefusalMessageId(d.refusal);
    // The message goes 4 pixels below the bottom of the description, so it follows a text of
    // several lines down.
    if (message != -1) Text(list, Msg(message), 16, BottomOf(text, y) + 4);
}

void CDetailInfoRecommend::AddContent(CRyDrawLink& list)
{
    FamilyHeader(list, &CStaticDataTables::m_items, m_data.itemId, 164);
}

void CDetailInfoRecommendExp::AddContent(CRyDrawLink& list)
{
    if (const CDataBaseObject* record = FamilyHeader(list, &CStaticDataTables::m_items, m_data.itemId, 164))
        Text(list, record->GetText(), 16, 28);
}

// Recipe notes, treasure maps and treasure boxes share the same three forms and differ only in
// table and graphic: items with 163, treasure maps with 166 and items with 263.
void CDetailInfoRecipeNote::AddContent(CRyDrawLink& list)
{
    Family(list, &CStaticDataTables::m_items, 163, m_data, EForm::Plain);
}

void CDetailInfoRecipeNoteExp::AddContent(CRyDrawLink& list)
{
    Family(list, &CStaticDataTables::m_items, 163, m_data, EForm::Exp);
}

void CDetailInfoRecipeNoteGold::AddContent(CRyDrawLink& list)
{
    FamilyGold(list, &CStaticDataTables::m_items, 163, m_data);
}

void CDetailInfoTreasureMap::AddContent(CRyDrawLink& list)
{
    Family(list, &CStaticDataTables::m_treasureMaps, 166, m_data, EForm::Plain);
}

void CDetailInfoTreasureMapExp::AddContent(CRyDrawLink& list)
{
    Family(list, &CStaticDataTables::m_treasureMaps, 166, m_data, EForm::Exp);
}

void CDetailInfoTreasureMapGold::AddContent(CRyDrawLink& list)
{
    FamilyGold(list, &CStaticDataTables::m_treasureMaps, 166, m_data);
}

void CDetailInfoTreasureBox::AddContent(CRyDrawLink& list)
{
    Family(list, &CStaticDataTables::m_items, 263, m_data, EForm::Plain);
}

void CDetailInfoTreasureBoxExp::AddContent(CRyDrawLink& list)
{
    Family(list, &CStaticDataTables::m_items, 263, m_data, EForm::Exp);
}

void CDetailInfoTreasureBoxGold::AddContent(CRyDrawLink& list)
{
    FamilyGold(list, &CStaticDataTables::m_items, 263, m_data);
}

void CDetailInfoSupply::AddContent(CRyDrawLink& list)
{
    const SSupplyTipData& d = m_data;
    const CDataItem* record = Find(&CStaticDataTables::m_items, d.itemId);
    if (!record) return;
    Header(list, GetSupplyGraphicId(d.itemId), record->GetName());
    // The price shown is for the whole stock: 30 units at 120 give 3600.
    const CIconTitleGold gold = GoldRow(SupplyTotal(d.unitPrice, d.count), 503);
    CTipRowList rows;
    rows.emplace_back(188, Msg(410), Printf(u"%3d", d.count));
    if (HasSupplyExtra(d.itemId)) rows.emplace_back(167, Msg(408), MsgNumber(402, SupplyExtra(d.extra)));
    DrawGoldAndRows(list, gold, rows);
}

// The name is the whole tip for supplies without an extra value; the other two get one more row.
void CDetailInfoSupplyItem::AddContent(CRyDrawLink& list)
{
    const CDataItem* record = Find(&CStaticDataTables::m_items, m_data.itemId);
    if (!record) return;
    Header(list, GetSupplyGraphicId(m_data.itemId), record->GetName());
    if (!HasSupplyExtra(m_data.itemId)) return;
    // This row is a title with no value, so it is built field by field, and hasTitle has to be set
    // along with the text.
    CIconTitleString row;
    row.icon = 167;
    row.title = MsgNumber(762, SupplyExtra(m_data.extra));
    row.hasTitle = true;
    DrawIconTitleString(list, row, 16, 26, kLayer);
}

void CDetailInfoBook::AddContent(CRyDrawLink& list)
{
    // Skill 0 draws nothing at all, not even the header.
    if (m_data.skillId == 0) return;
    Header(list, 172, GetBookSkillText(m_data.skillId));
    Text(list, MsgText(612, SkillName(m_data.skillId)), 16, 28);
}
