/*
 * Fills a select list with one row object per skill record and turns each row into primitives in a
 * draw list. SetSkills copies the records into the box, and Rebuild creates the rows that suit the
 * current mode. A row holds a reference to that copy and an index, so the rows have to go before
 * the copy changes. BuildParts adds the icon, a badge and the name, then hands over to
 * BuildExtraParts, where the rank and price rows add their own slots.
 */
#include "ui/ryskilllistbox.h"

#include <algorithm>
#include <cstdio>

#include "data/datacontext.h"
#include "data/gamecore.h"
#include "data/rulehelpers.h"

IMPLEMENT_DYNAMIC(CRySkillListBox, CListBaseChild)

namespace {

constexpr UINT kIconLayer = 12;
constexpr UINT kTextLayer = 10;

// The position in a table is the slot number used by GetPrim: 0 icon, 1 and 2 badges, 3 name, 4
// rank. Both badges share one place because a row shows one of them at most.
constexpr SPartDef kSkillParts[] = {{0, 0, 0}, {14, -6, 0}, {14, -6, 0}, {28, 6, 0}};
constexpr SPartDef kRankParts[] = {{0, 0, 0}, {14, -6, 0}, {14, -6, 0}, {28, 6, 0}, {180, 6, 0}};
// The order differs here: 0 icon, 1 name, 2 price, 3 coin, 4 and 5 badges. It has to agree with
// NamePart and BadgePart of the price row.
constexpr SPartDef kPriceParts[] = {{0, 4, 0},    {28, 0, 0},  {152, 36, CItemParts::PART_BOTTOM_RIGHT},
                                    {156, 20, 0}, {14, -2, 0}, {14, -2, 0}};

CStringW RankText(const CSkillData& record)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%d", static_cast<int>(record.m_dwValueA));
    return CStringW(text);
}

}  // namespace

CStringW GetSkillTableName(DWORD skillId)
{
    const CGameCore* core = CDataContext::Current().GetGameCore();
    return core ? CStringW(core->GetSkillName(static_cast<LONG>(skillId))) : CStringW();
}

// ---- Rows ------------------------------------------------------------------------------------------

CRySkillRowBase::CRySkillRowBase(const CSkillDataArray& skills, int index, const SPartDef* parts, int count)
    : m_skills(skills), m_nIndex(index)
{
    m_dwUser = static_cast<DWORD>(index);
    SetPrims(parts, count);
}

void CRySkillRowBase::BuildParts(const RECT& rect, CRyDrawLink* list)
{
    if (Place(rect, list)) return;
    ClearPrims();
    const CSkillData& record = GetRecord();
    // Colour and disabling come from separate flags, so a grey row can still be enabled.
    const D3DCOLOR colour = record.m_dwLearnable ? kFullColour : kGreyColour;
    POINT at;
    GetPrimPos(&at, 0);
    GetPrim(0).primitive = list->AddStillAt(0, 0, record.m_dwSkillId, at, kIconLayer, colour);
    // One badge at most; the first wins.
    if (record.m_dwMark1) {
        GetPrimPos(&at, BadgePart());
        GetPrim(BadgePart()).primitive = list->AddSpriteAt(BADGE_1, at, kIconLayer, colour);
    } else if (record.m_dwMark2) {
        GetPrimPos(&at, BadgePart() + 1);
        GetPrim(BadgePart() + 1).primitive = list->AddSpriteAt(BADGE_2, at, kIconLayer, colour);
    }
    // The text comes from the skill table by id, not from the record's m_strName.
    GetPrimPos(&at, NamePart());
    GetPrim(NamePart()).primitive =
        list->AddTextAt(GetSkillTableName(record.m_dwSkillId).GetString(), at, kTextLayer, colour, -1);
    BuildExtraParts(list, colour);
    SetDisabled(record.m_dwEnabled == 0);
}

CRySkillListItem::CRySkillListItem(const CSkillDataArray& skills, int index)
    : CRySkillRowBase(skills, index, kSkillParts, 4)
{}

CRySkillRankListItem::CRySkillRankListItem(const CSkillDataArray& skills, int index)
    : CRySkillRowBase(skills, index, kRankParts, 5)
{}

void CRySkillRankListItem::BuildExtraParts(CRyDrawLink* list, D3DCOLOR colour)
{
    POINT at;
    GetPrimPos(&at, 4);
    GetPrim(4).primitive = list->AddTextAt(RankText(GetRecord()).GetString(), at, kTextLayer, colour, -1);
}

CRySkillPriceListItem::CRySkillPriceListItem(const CSkillDataArray& skills, int index)
    : CRySkillRowBase(skills, index, kPriceParts, 6)
{}

void CRySkillPriceListItem::BuildExtraParts(CRyDrawLink* list, D3DCOLOR colour)
{
    // The clamp comes before the narrowing to int, which would otherwise drop high bits:
    // 4294967297 would turn into 1.
    const int price = static_cast<int>(ClampInt64To999999999(GetRecord().m_llPrice));
    POINT at;
    GetPrimPos(&at, 2);
    GetPrim(2).primitive = list->AddGold8RightAt(price, at, kTextLayer, colour);
    GetPrimPos(&at, 3);
    GetPrim(3).primitive = list->AddSpriteAt(COIN, at, kTextLayer, colour);
}

// ---- The list --------------------------------------------------------------------------------------------

CRySkillListBox::SModeMetrics CRySkillListBox::GetModeMetrics(int mode)
{
    // A mode other than MODE_PRICE, even an unknown one, gets the smaller metrics.
    return mode == MODE_PRICE ? SModeMetrics{36, 8, 4} : SModeMetrics{28, 4, 2};
}

BOOL CRySkillListBox::Create(const RECT& rect, DWORD style, int mode, int id, CDxWindow* parent)
{
    const SModeMetrics metrics = GetModeMetrics(mode);
    // Height and mode are stored before CreateEx, so code that runs during creation already sees
    // them.
    m_nRowHeight = metrics.rowHeight;
    m_nMode = mode;
    return CreateEx(rect, style, id, parent, metrics.spacing, metrics.inflation);
}

BOOL CRySkillListBox::CreateAt(POINT at, DWORD style, int mode, int id, CDxWindow* parent)
{
    return Create(RECT{at.x, at.y, at.x + 196, at.y + 100}, style, mode, id, parent);
}

void CRySkillListBox::SetSkills(const CSkillDataArray& skills)
{
    // Rows go first because they refer to m_skills. The argument must not be the array GetSkills
    // returns, as that one is emptied before the copying starts.
    RemoveAllItems();
    m_skills.RemoveAll();
    for (INT_PTR i = 0; i < skills.GetSize(); ++i) m_skills.Add(const_cast<CSkillData&>(skills.GetAt(i)));
    Rebuild();
}

void CRySkillListBox::Rebuild()
{
    // Stays alive until the function returns, on the early return for an unknown mode too.
    const CFill fill(*this);
    for (int i = 0; i < static_cast<int>(m_skills.GetSize()); ++i) {
        const CSkillData& record = m_skills.GetAt(i);
        switch (m_nMode) {
        case MODE_SKILL:
            // 28 is the name's left offset in the part table. A name 100 wide gives 128 and is
            // raised to 172; one 160 wide gives 188.
            AddItem(new CRySkillListItem(m_skills, i),
                    std::max(28 + MeasureTextWidth(record.m_strName.GetString()), int(MIN_ROW_WIDTH)));
            break;
        case MODE_RANK:
            AddItem(new CRySkillRankListItem(m_skills, i),
                    std::max(180 + MeasureTextWidth(RankText(record).GetString()), int(MIN_ROW_WIDTH)));
            break;
        case MODE_PRICE:
            AddItem(
                new CRySkillPriceListItem(m_skills, i),
                std::max(28 + MeasureTextWidth(GetSkillTableName(record.m_dwSkillId).GetString()), int(MIN_ROW_WIDTH)));
            break;
        default: return;
        }
    }
}

const CSkillData* CRySkillListBox::GetSkill(DWORD data) const
{
    // The unsigned comparison also turns away a negative index, which becomes a huge DWORD.
    return data < static_cast<DWORD>(m_skills.GetSize()) ? &m_skills.GetAt(static_cast<INT_PTR>(data)) : nullptr;
}
