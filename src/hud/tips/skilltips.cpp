/*
 * Draws the tips of skills, jobs, recipes, ship kinds, ship materials and drinks. Each one looks
 * up its record in the static tables first and draws nothing when there is none. The skill tips
 * share a heading whose primitive lets later parts line up with it, and the skill use tip takes
 * its refusal messages from the item tips.
 */
#include "hud/tips/skilltips.h"

#include "draw2d/uitables.h"
#include "hud/tips/itemtips.h"

using namespace tips;

namespace {

// Replaces white for a skill that is refused and for assistant states 1 to 3.
constexpr D3DCOLOR kGrey = 0xFFA6A6A6;

// The skill's graphic at (8, 8) and its name 8 pixels right of it (at x 8
// without a graphic); the name's primitive.
CDrawPrimitive* SkillHeading(CRyDrawLink& list, const CDataSkill& skill, D3DCOLOR nameColour)
{
    const CDrawPrimitive* graphic = Sprite(list, SkillGraphicId(static_cast<LONG>(skill.GetId())), 8, 8);
    // The 16 is the left margin of 8 plus the gap of 8: a graphic 24 pixels wide puts the name at
    // x 40.
    return Text(list, skill.GetName(), graphic ? WidthOf(graphic) + 16 : 8, 8, nameColour);
}

const CDataSkill* FindSkill(LONG id) { return Find(&CStaticDataTables::m_skills, id); }

}  // namespace

void CDetailInfoSkillExp::AddContent(CRyDrawLink& list)
{
    const CDataSkill* skill = FindSkill(m_data.skillId);
    if (!skill) return;
    SkillHeading(list, *skill, kWhite);
    Text(list, skill->GetText(), 8, 28);
}

void CDetailInfoSkillName::AddContent(CRyDrawLink& list)
{
    if (const CDataSkill* skill = FindSkill(m_data.skillId)) SkillHeading(list, *skill, kWhite);
}

void CDetailInfoSkillUse::AddContent(CRyDrawLink& list)
{
    const SSkillUseTipData& d = m_data;
    const CDataSkill* skill = FindSkill(d.skillId);
    if (!skill) return;
    const D3DCOLOR c = d.refusal != 0 ? kGrey : kWhite;
    // Name, mark and level form a chain, each placed from the right edge of the one before, so
    // they must be drawn in this order.
    const CDrawPrimitive* name = SkillHeading(list, *skill, c);
    const CDrawPrimitive* mark = Sprite(list, 118, RightOf(name, 8) + 8, 8, c);
    Text(list, Printf(u"%d", d.level), RightOf(mark, 8) + 4, 8, c);
    // Lines the second row up with the name and not with the graphic; without a name primitive it
    // starts at x 8.
    const int nameX = name ? name->GetRect().left : 8;
    // The row turns red when valueB is below valueA, 20 against 30 for example, even if the rest
    // of the tip is grey.
    Text(list, MsgNumbers(9021, d.valueA, d.valueB), nameX, 28, d.valueB < d.valueA ? 0xFFFF8080 : c);
    if (d.refusal != 0) {
        const int message = GetUseRefusalMessageId(d.refusal);
        if (message != -1) Text(list, Msg(message), 8, 48);
    }
}

// State decides how much is shown: state 1 hides graphic, name and description behind message 860,
// and states 1 to 3 grey the tip and end it with a message.
void CDetailInfoSkillAssistant::AddContent(CRyDrawLink& list)
{
    const SSkillAssistantTipData& d = m_data;
    const CDataSkill* skill = FindSkill(d.skillId);
    if (!skill) return;
    const D3DCOLOR colour = d.state >= 1 && d.state <= 3 ? kGrey : kWhite;
    int x = 8;
    if (d.state != 1) {
        const CDrawPrimitive* graphic = Sprite(list, SkillGraphicId(d.skillId), 8, 8);
        if (graphic) x = WidthOf(graphic) + 16;
    }
    // A nameMode other than 0 or 1 leaves the heading empty unless the state is 1.
    CString heading;
    if (d.state == 1)
        heading = Msg(860);
    else if (d.nameMode == 0)
        heading = skill->GetName();
    else if (d.nameMode == 1)
        heading = MsgText(9049, skill->GetName());
    Text(list, heading, x, 8, colour);

    CTipRowList rows;
    // Follows the rows by hand so that the description lands below them: 28 without rows and 20
    // more for each row. Position 2 with count 3 and a positive valueA gives 88. A new row has to
    // move y as well.
    int y = 28;
    const auto add = [&](int icon, const CString& title, const CString& value) {
        CIconTitleString row(icon, title, value, colour);
        row.iconColour = row.titleColour = colour;
        rows.push_back(row);
    };
    // The count row depends on the position, whose number picks the icon and the text: position 2
    // gives graphic 267 and message 30097.
    if (d.position >= 0 && d.position <= 5) {
        const CDataAssistantPos* pos = Find(&CStaticDataTables::m_assistantPositions, d.position);
        add(265 + d.position, Msg(9101), pos ? pos->GetName() : CString());
        y = 48;
        if (d.count >= 1) {
            add(265 + d.position, Msg(615), MsgTextNumber(616, Msg(30095 + d.position), d.count));
            y = 68;
        }
    }
    // One positive value is enough to show all three, zeros included.
    if (d.valueA > 0 || d.valueB > 0 || d.valueC > 0) {
        CString value;
        value.Format(u"%3d/%3d/%3d", d.valueA, d.valueB, d.valueC);
        add(119, Msg(601), value);
        y += 20;
    }
    DrawRowList(list, rows, GetRowListWidth(rows, 0), POINT{16, 26}, kLayer);
    if (d.state != 1) {
        const CDrawPrimitive* text = Text(list, skill->GetText(), 16, y, colour);
        y = BottomOf(text, y);
    }
    if (d.state >= 1 && d.state <= 3) {
        // The state is the index plus one, and the messages are not in numeric order: state 2
        // gives 5107 and state 3 gives 5106.
        static const int kStateMessages[3] = {5105, 5107, 5106};
        Text(list, Msg(kStateMessages[d.state - 1]), 16, y + 4);
    }
}

// The graphic stands for the job's type, so jobs of one type share it.
void CDetailInfoJobExp::AddContent(CRyDrawLink& list)
{
    const CDataJob* job = Find(&CStaticDataTables::m_jobs, m_data.jobId);
    if (!job) return;
    // The job record's value is its type.
    const CDrawPrimitive* graphic = Sprite(list, GetTypeGraphicId(job->m_wValue), 8, 8);
    Text(list, job->GetName(), WidthOf(graphic) + 16, 8);
    Text(list, job->GetText(), 8, 28);
}

namespace {

// Serves the four tips below, which differ only in table, id and graphic. The table's records must
// convert to CDataBaseObject.
template <class Table>
void NameAndText(CRyDrawLink& list, Table CStaticDataTables::*table, LONG id, int graphic)
{
    const CDataBaseObject* record = Find(table, id);
    if (!record) return;
    Header(list, graphic, record->GetName());
    Text(list, record->GetText(), 16, 28);
}

}  // namespace

void CDetailInfoRecipeExp::AddContent(CRyDrawLink& list)
{
    NameAndText(list, &CStaticDataTables::m_recipes, m_data.recipeId, 163);
}

void CDetailInfoShipExp::AddContent(CRyDrawLink& list)
{
    NameAndText(list, &CStaticDataTables::m_shipKinds, m_data.shipKindId, 197);
}

void CDetailInfoShipMaterialExp::AddContent(CRyDrawLink& list)
{
    NameAndText(list, &CStaticDataTables::m_shipMaterials, m_data.materialId, 149);
}

void CDetailInfoDrinkExp::AddContent(CRyDrawLink& list)
{
    // The drink's graphic depends on its kind, which comes with the tip data and not from the
    // record.
    NameAndText(list, &CStaticDataTables::m_drinks, m_data.drinkId, GetDrinkGraphicId(m_data.drinkKind));
}
