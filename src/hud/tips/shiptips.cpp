/*
 * Fills tip data from the static records of ship parts and draws the tips from it. The
 * constructors copy and narrow the record's values, while current value, skill and price come from
 * the caller. On drawing, a row builder finds the record again by itemId, draws the header and
 * collects the rows; the tip then draws them alone or together with a price. The builders are
 * templates over the plain and the Gold data, so both structs of a pair must keep the same field
 * names. Without the record nothing is drawn.
 */
#include "hud/tips/shiptips.h"

#include "draw2d/uitables.h"

using namespace tips;

// ---------------------------------------------------------------------------
// Records from the static records

SArmorTipData::SArmorTipData(const CDataExtraArmor& record, BYTE current, WORD skillId)
    : itemId(static_cast<LONG>(record.GetId())), valueA(static_cast<BYTE>(record.m_a)),
      valueB(static_cast<BYTE>(record.m_b)), current(current), skillId(skillId)
{}

// The values are cut to the width of their fields: anything above 255 in m_a or m_b would keep
// only its low byte, 300 becoming 44.
SArmorGoldTipData::SArmorGoldTipData(const CDataExtraArmor& record, LONGLONG price, BYTE current, WORD skillId)
    : itemId(static_cast<LONG>(record.GetId())), valueA(static_cast<BYTE>(record.m_a)),
      valueB(static_cast<BYTE>(record.m_b)), price(price), current(current), skillId(skillId)
{}

// Entry 5 of the record goes to value9571 and entry 6 to value9572. They are listed in reverse
// here because the initialisers follow the order in which the struct declares its members.
// cannonValue is not taken from the record and stays 0 until someone sets it.
SCannonTipData::SCannonTipData(const CDataCannon& record, BYTE current, WORD skillId)
    : itemId(static_cast<LONG>(record.GetId())), current(current), ammoId(record.m_values[0]),
      gunValue(static_cast<WORD>(record.m_values[1])), gunFactor(static_cast<BYTE>(record.m_values[2])),
      value9569(static_cast<WORD>(record.m_values[3])), value9570(static_cast<BYTE>(record.m_values[4])),
      value9572(static_cast<BYTE>(record.m_values[6])), value9571(static_cast<BYTE>(record.m_values[5])),
      skillId(skillId)
{}

// Must read the same entries as SCannonTipData, since CannonRows shows both structs. Here
// value9571 is declared before value9572, so the list runs in the order of the entries.
SCannonGoldTipData::SCannonGoldTipData(const CDataCannon& record, LONGLONG price, BYTE current, WORD skillId)
    : itemId(static_cast<LONG>(record.GetId())), price(price), current(current), ammoId(record.m_values[0]),
      gunValue(static_cast<WORD>(record.m_values[1])), gunFactor(static_cast<BYTE>(record.m_values[2])),
      value9569(static_cast<WORD>(record.m_values[3])), value9570(static_cast<BYTE>(record.m_values[4])),
      value9571(static_cast<BYTE>(record.m_values[5])), value9572(static_cast<BYTE>(record.m_values[6])),
      skillId(skillId)
{}

// An emblem brings only its id from the record; there is no current value, as its tips show no
// gauge.
SEmblemTipData::SEmblemTipData(const CDataSailEmblem& record, WORD skillId)
    : itemId(static_cast<LONG>(record.GetId())), skillId(skillId)
{}

SEmblemGoldTipData::SEmblemGoldTipData(const CDataSailEmblem& record, LONGLONG price, WORD skillId)
    : itemId(static_cast<LONG>(record.GetId())), price(price), skillId(skillId)
{}

SFigureHeadTipData::SFigureHeadTipData(const CDataFigureHead& record, BYTE current, WORD skillId)
    : itemId(static_cast<LONG>(record.GetId())), current(current), skillId(skillId)
{
    // Only the first four entries are shown as rows, so only these are copied.
    for (int i = 0; i < 4; ++i) values[i] = static_cast<BYTE>(record.m_values[i]);
}

SFigureHeadGoldTipData::SFigureHeadGoldTipData(const CDataFigureHead& record, LONGLONG price, BYTE current,
                                               WORD skillId)
    : itemId(static_cast<LONG>(record.GetId())), price(price), current(current), skillId(skillId)
{
    for (int i = 0; i < 4; ++i) values[i] = static_cast<BYTE>(record.m_values[i]);
}

// valueC is a byte while the other two are words, and a valueC of 0 later leaves its row out.
SSailTipData::SSailTipData(const CDataSail& record, BYTE current, WORD skillId)
    : itemId(static_cast<LONG>(record.GetId())), current(current), valueA(static_cast<WORD>(record.m_values[0])),
      valueB(static_cast<WORD>(record.m_values[1])), valueC(static_cast<BYTE>(record.m_values[2])), skillId(skillId)
{}

SSailGoldTipData::SSailGoldTipData(const CDataSail& record, LONGLONG price, BYTE current, WORD skillId)
    : itemId(static_cast<LONG>(record.GetId())), price(price), current(current),
      valueA(static_cast<WORD>(record.m_values[0])), valueB(static_cast<WORD>(record.m_values[1])),
      valueC(static_cast<BYTE>(record.m_values[2])), skillId(skillId)
{}

// Entry 0 is the kind, which later picks the icon, title and number format. Data built without a
// record keeps kind 255, which has no title.
SSpEquipTipData::SSpEquipTipData(const CDataSpecialEquip& record, BYTE current, WORD skillId)
    : itemId(static_cast<LONG>(record.GetId())), kind(static_cast<BYTE>(record.m_values[0])),
      value(static_cast<WORD>(record.m_values[1])), current(current), skillId(skillId)
{}

SSpEquipGoldTipData::SSpEquipGoldTipData(const CDataSpecialEquip& record, LONGLONG price, BYTE current, WORD skillId)
    : itemId(static_cast<LONG>(record.GetId())), kind(static_cast<BYTE>(record.m_values[0])),
      value(static_cast<WORD>(record.m_values[1])), price(price), current(current), skillId(skillId)
{}

// ---------------------------------------------------------------------------
// Rows

CString GetSpEquipKindText(int kind) { return kind >= 0 && kind <= 4 ? Msg(30025 + kind) : CString(); }

namespace {

// Adds nothing for a skill without a row. The builders call it last, which keeps the skill below
// the values of the part.
void AddSkill(CTipRowList& rows, LONG skillId)
{
    CIconTitleString row;
    if (SkillRow(skillId, &row)) rows.push_back(row);
}

// Header and rows of an armour record; false without the record.
template <class D>
bool ArmorRows(CRyDrawLink& list, const D& d, CTipRowList& rows)
{
    // The record supplies the name and proves that the part exists. Rows are appended to what the
    // list already holds, so callers hand in an empty one.
    const CDataExtraArmor* record = Find(&CStaticDataTables::m_extraArmor, d.itemId);
    if (!record) return false;
    Header(list, 175, record->GetName());
    rows.push_back(GaugeRow(d.itemId, d.current));
    // The numbers come from the tip data and not from the record, so a part whose values differ
    // from the table shows its own.
    rows.emplace_back(185, Msg(9521), MsgNumber(854, d.valueA));
    rows.emplace_back(196, Msg(9505), MsgNumber(855, d.valueB));
    AddSkill(rows, d.skillId);
    return true;
}

// Shows the gauge, the ammunition, five numbers and the skill, in that order. The record is needed
// for the name and also as the reference for the gun value's colour.
template <class D>
bool CannonRows(CRyDrawLink& list, const D& d, CTipRowList& rows)
{
    const CDataCannon* record = Find(&CStaticDataTables::m_cannons, d.itemId);
    if (!record) return false;
    Header(list, 174, record->GetName());
    rows.push_back(GaugeRow(d.itemId, d.current));
    // Without an ammunition record this row is left out and the others move up. The icon follows
    // the id: ammunition 1 gives graphic 200.
    if (const CDataAmmo* ammo = Find(&CStaticDataTables::m_ammo, d.ammoId))
        rows.emplace_back(d.ammoId + 199, Msg(9574), ammo->GetName());
    // The number shown is factor times gun value, so 10 and 120 give 1200. The largest product,
    // 255 times 65535, is 16711425 and fits a LONG. The colour is chosen from the gun value alone
    // against the table's, without the factor.
    rows.emplace_back(190, Msg(9568), Printf(u"%4d", LONG(d.gunFactor) * LONG(d.gunValue)),
                      GetGaugeColour(d.gunValue, static_cast<WORD>(record->m_values[1]), FALSE));
    rows.emplace_back(191, Msg(9569), Printf(u"%3d", d.value9569));
    rows.emplace_back(192, Msg(9570), Printf(u"%3d", d.value9570));
    // Row 9572 comes before row 9571 on screen, each with its own icon, so the two must not be
    // sorted by number without moving the icons too.
    rows.emplace_back(193, Msg(9572), Printf(u"%3d", d.value9572));
    rows.emplace_back(194, Msg(9571), Printf(u"%3d", d.value9571));
    AddSkill(rows, d.skillId);
    return true;
}

template <class D>
bool FigureHeadRows(CRyDrawLink& list, const D& d, CTipRowList& rows)
{
    const CDataFigureHead* record = Find(&CStaticDataTables::m_figureHeads, d.itemId);
    if (!record) return false;
    Header(list, 177, record->GetName());
    rows.push_back(GaugeRow(d.itemId, d.current));
    // Icons and messages run in parallel with the values: index 2 pairs graphic 255 with message
    // 9578. A new order has to change all three.
    const int icons[4] = {170, 253, 255, 195};
    for (int i = 0; i < 4; ++i) rows.emplace_back(icons[i], Msg(9576 + i), Printf(u"%2d", d.values[i]));
    AddSkill(rows, d.skillId);
    return true;
}

template <class D>
bool SailRows(CRyDrawLink& list, const D& d, CTipRowList& rows)
{
    const CDataSail* record = Find(&CStaticDataTables::m_sails, d.itemId);
    if (!record) return false;
    Header(list, 173, record->GetName());
    rows.push_back(GaugeRow(d.itemId, d.current));
    rows.emplace_back(181, Msg(9513), MsgNumber(854, d.valueA));
    rows.emplace_back(182, Msg(9515), MsgNumber(854, d.valueB));
    // A sail with a valueC of 0 has no such row, instead of showing a zero.
    if (d.valueC != 0) rows.emplace_back(183, Msg(9518), MsgNumber(855, d.valueC));
    AddSkill(rows, d.skillId);
    return true;
}

template <class D>
bool SpEquipRows(CRyDrawLink& list, const D& d, CTipRowList& rows)
{
    const CDataSpecialEquip* record = Find(&CStaticDataTables::m_specialEquip, d.itemId);
    if (!record) return false;
    Header(list, 176, record->GetName());
    rows.push_back(GaugeRow(d.itemId, d.current));
    // Kinds 2 and 3 borrow the icons and the message format of the sail's second and first rows.
    // The remaining kinds show the header's graphic and a bare number; a kind outside 0 to 4 also
    // gets an empty title.
    if (d.kind == 2)
        rows.emplace_back(182, GetSpEquipKindText(d.kind), MsgNumber(854, d.value));
    else if (d.kind == 3)
        rows.emplace_back(181, GetSpEquipKindText(d.kind), MsgNumber(854, d.value));
    else
        rows.emplace_back(176, GetSpEquipKindText(d.kind), Printf(u"%3d", d.value));
    AddSkill(rows, d.skillId);
    return true;
}

// The width is measured over the finished list, so rows added after this call would not be drawn.
void DrawRows(CRyDrawLink& list, const CTipRowList& rows)
{
    DrawRowList(list, rows, GetRowListWidth(rows, 0), POINT{16, 26}, kLayer);
}

}  // namespace

// ---------------------------------------------------------------------------
// Tips

void CDetailInfoArmor::AddContent(CRyDrawLink& list)
{
    CTipRowList rows;
    // The builder has already drawn the header when it returns true; on false the list is
    // untouched and the tip stays empty.
    if (ArmorRows(list, m_data, rows)) DrawRows(list, rows);
}

void CDetailInfoArmorGold::AddContent(CRyDrawLink& list)
{
    CTipRowList rows;
    // Same rows as the tip without a price; only the last step differs, as the price has to be
    // laid out together with the rows.
    if (ArmorRows(list, m_data, rows)) DrawGoldAndRows(list, GoldRow(m_data.price), rows);
}

void CDetailInfoCannon::AddContent(CRyDrawLink& list)
{
    CTipRowList rows;
    if (CannonRows(list, m_data, rows)) DrawRows(list, rows);
}

void CDetailInfoCannonGold::AddContent(CRyDrawLink& list)
{
    CTipRowList rows;
    if (CannonRows(list, m_data, rows)) DrawGoldAndRows(list, GoldRow(m_data.price), rows);
}

// Shorter than the other cannon tips: the cannon's name and the loaded ammunition, with no gauge,
// numbers or skill. The ammunition is the one named by the tip data, not the one in the cannon's
// record.
void CDetailInfoCannonBattle::AddContent(CRyDrawLink& list)
{
    const CDataCannon* cannon = Find(&CStaticDataTables::m_cannons, m_data.cannonId);
    if (!cannon) return;
    Header(list, 174, cannon->GetName());
    // Unknown ammunition leaves just the header. The name stands at a fixed x of 36, 20 pixels
    // right of the icon's left edge, and does not depend on the icon's width.
    if (const CDataAmmo* ammo = Find(&CStaticDataTables::m_ammo, m_data.ammoId)) {
        Sprite(list, m_data.ammoId + 199, 16, 26);
        Text(list, ammo->GetName(), 36, 26);
    }
}

void CDetailInfoEmblem::AddContent(CRyDrawLink& list)
{
    const CDataSailEmblem* record = Find(&CStaticDataTables::m_sailEmblems, m_data.itemId);
    if (!record) return;
    Header(list, 178, record->GetName());
    CIconTitleString row;
    // A single row needs no common width, so it is drawn directly and not through a list.
    if (SkillRow(m_data.skillId, &row)) DrawIconTitleString(list, row, 16, 26, kLayer);
}

void CDetailInfoEmblemGold::AddContent(CRyDrawLink& list)
{
    const CDataSailEmblem* record = Find(&CStaticDataTables::m_sailEmblems, m_data.itemId);
    if (!record) return;
    Header(list, 178, record->GetName());
    CTipRowList rows;
    // The list stays empty for an emblem without a skill, and the price is then drawn with no rows
    // to go with it.
    AddSkill(rows, m_data.skillId);
    DrawGoldAndRows(list, GoldRow(m_data.price), rows);
}

void CDetailInfoFigureHead::AddContent(CRyDrawLink& list)
{
    CTipRowList rows;
    if (FigureHeadRows(list, m_data, rows)) DrawRows(list, rows);
}

void CDetailInfoFigureHeadGold::AddContent(CRyDrawLink& list)
{
    CTipRowList rows;
    if (FigureHeadRows(list, m_data, rows)) DrawGoldAndRows(list, GoldRow(m_data.price), rows);
}

void CDetailInfoSail::AddContent(CRyDrawLink& list)
{
    CTipRowList rows;
    if (SailRows(list, m_data, rows)) DrawRows(list, rows);
}

void CDetailInfoSailGold::AddContent(CRyDrawLink& list)
{
    CTipRowList rows;
    if (SailRows(list, m_data, rows)) DrawGoldAndRows(list, GoldRow(m_data.price), rows);
}

void CDetailInfoSpEquip::AddContent(CRyDrawLink& list)
{
    CTipRowList rows;
    if (SpEquipRows(list, m_data, rows)) DrawRows(list, rows);
}

void CDetailInfoSpEquipGold::AddContent(CRyDrawLink& list)
{
    CTipRowList rows;
    if (SpEquipRows(list, m_data, rows)) DrawGoldAndRows(list, GoldRow(m_data.price), rows);
}

// The header carries the ship's own name from the tip data; the name of its kind goes into the
// first row. An unknown kind still stops the whole tip.
void CDetailInfoShipClaim::AddContent(CRyDrawLink& list)
{
    const CDataShipKind* kind = Find(&CStaticDataTables::m_shipKinds, m_data.shipKindId);
    if (!kind) return;
    Header(list, 152, m_data.shipName);
    // The ship kind's class value is the first of its values.
    const LONG shipClass = kind->m_values[0];
    // Class 2 gives message 30020, classes 3 and 4 give 30021, and every other class 30019. The
    // kind's name is then set into that message.
    const int message = shipClass == 2 ? 30020 : shipClass == 3 || shipClass == 4 ? 30021 : 30019;
    // The eight values are read by position: 0 and 1 as a pair, 2 to 4 and 5 to 7 as triples.
    // Whoever fills the data must keep this order.
    const WORD* v = m_data.values;
    CTipRowList rows;
    rows.emplace_back(197, Msg(9502), MsgText(message, kind->GetName()));
    CString value;
    // The padding keeps the columns steady: 80 and 100 give "  80/ 100".
    value.Format(u"%4d/%4d", v[0], v[1]);
    rows.emplace_back(186, Msg(9522), value);
    value.Format(u"%3d/%3d/%3d", v[2], v[3], v[4]);
    rows.emplace_back(188, Msg(9542), value);
    value.Format(u"%3d/%3d/%3d", v[5], v[6], v[7]);
    rows.emplace_back(119, Msg(601), value);
    DrawRows(list, rows);
}
