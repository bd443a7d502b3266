/*
 * Copies the values of one equipment piece into a tip record and turns that record into a header
 * and labelled rows. The piece is read when the record is constructed; names, maxima and skill
 * texts come from the static tables when the tip is built. The full tip and the priced tip share
 * one row builder and differ in how they draw the collected rows, while the name tip draws the
 * header alone.
 */
#include "hud/tips/equiptips.h"

#include "data/rulehelpers.h"
#include "draw2d/uitables.h"
#include "game/model/equipment.h"

using namespace tips;

SEquipTipData::SEquipTipData(const CEquipData& equip)
    : itemId(equip.m_nItemId), grade(equip.m_byAttr1), current(equip.m_byAttr2),
      value9069(static_cast<LONG>(equip.m_dwAttr3)), value9071(equip.m_byAttr4),
      value9072(static_cast<BYTE>(equip.m_dwAttr5)), value9073(static_cast<BYTE>(equip.m_dwAttr6)),
      skillId(equip.m_wAttr7), type(equip.m_byAttr8), value605(static_cast<LONG>(equip.m_dwAttr9)),
      classId(equip.m_byAttr10)
{
    for (INT_PTR i = 0; i < equip.m_skills.GetSize(); ++i) {
        const SSkillPack& pack = equip.m_skills.GetAt(i);
        // Empty slots are skipped for both lists, so equal indexes stay paired: skill ids 0, 12,
        // 0, 7 become 12, 7 with their own two levels.
        if (pack.m_dwSkillId == 0) continue;
        skillIds.push_back(static_cast<LONG>(pack.m_dwSkillId));
        skillLevels.push_back(static_cast<LONG>(pack.m_dwLevel));
    }
}

SEquipGoldTipData::SEquipGoldTipData(const CEquipData& equip) : SEquipTipData(equip), price(equip.m_llUnitPrice) {}

int GetEquipKindGraphicId(int kind) { return GetEquipTypeGraphicId(kind); }

CString GetEquipSuffixText(int grade) { return grade <= 0 ? CString() : Msg(grade == 1 ? 9005 : 9006); }

CString GetTypeText(int type) { return CString(GetEquipStateText(type)); }

namespace {

// The header and the rows of an equipment record; false without it.
bool EquipRows(CRyDrawLink& list, const SEquipTipData& d, CTipRowList& rows)
{
    const CDataEquipment* record = Find(&CStaticDataTables::m_equipment, d.itemId);
    // Leaving before the header is drawn keeps the content empty, so the tip shrinks to a bare
    // frame.
    if (!record) return false;
    const CDrawPrimitive* name = Header(list, GetEquipKindGraphicId(GetItemKind(d.itemId)), record->GetName());
    // The suffix follows the name's measured right edge: a name ending at 90 puts it at 94.
    if (d.grade != 0) Text(list, GetEquipSuffixText(d.grade), RightOf(name, 28) + 4, 8);
    rows.push_back(GaugeRow(d.itemId, d.current));
    if (d.value9069 != 0) rows.emplace_back(130, Msg(9069), Printf(u"%3d", d.value9069));
    if (d.value9071 != 0) rows.emplace_back(131, Msg(9071), Printf(u"%3d", d.value9071));
    if (d.value9072 != 0)
        rows.emplace_back(132, Msg(9072), Printf(u"%3d", d.value9072),
                          GetGaugeColour(d.value9072, record->m_values[2], FALSE));
    if (d.value9073 != 0)
        rows.emplace_back(133, Msg(9073), Printf(u"%3d", d.value9073),
                          GetGaugeColour(d.value9073, record->m_values[3], FALSE));
    CIconTitleString skill;
    if (SkillRow(d.skillId, &skill)) rows.push_back(skill);
    for (std::size_t i = 0; i < d.skillIds.size(); ++i) {
        const LONG id = d.skillIds[i];
        if (id == 0) continue;
        // The lists are public and can be filled separately, so a missing level reads as 0 instead
        // of running past the end.
        const LONG level = i < d.skillLevels.size() ? d.skillLevels[i] : 0;
        rows.emplace_back(SkillGraphicId(id), SkillName(id), MsgNumber(853, level));
    }
    // 255 is the record's default and means no type row.
    if (d.type != 255) rows.emplace_back(GetTypeGraphicId(d.type), Msg(614), GetTypeText(d.type));
    if (d.value605 != 0) rows.emplace_back(233, Msg(605), Printf(u"%6d", d.value605));
    if (d.classId >= 1 && d.classId <= 28) {
        const CDataClass* cls = Find(&CStaticDataTables::m_classes, d.classId);
        // A class id in range without a record keeps its row, with an empty value.
        rows.emplace_back(123, Msg(609), cls ? MsgText(827, cls->GetName()) : CString());
    }
    return true;
}

}  // namespace

void CDetailInfoEquip::AddContent(CRyDrawLink& list)
{
    CTipRowList rows;
    // Rows are collected before drawing because their common width depends on the widest one.
    if (EquipRows(list, m_data, rows)) DrawRowList(list, rows, GetRowListWidth(rows, 0), POINT{16, 26}, kLayer);
}

void CDetailInfoEquipGold::AddContent(CRyDrawLink& list)
{
    CTipRowList rows;
    if (EquipRows(list, m_data, rows)) DrawGoldAndRows(list, GoldRow(m_data.price), rows);
}

void CDetailInfoEquipName::AddContent(CRyDrawLink& list)
{
    if (const CDataEquipment* record = Find(&CStaticDataTables::m_equipment, m_data.itemId))
        Header(list, GetEquipKindGraphicId(GetItemKind(m_data.itemId)), record->GetName());
}
