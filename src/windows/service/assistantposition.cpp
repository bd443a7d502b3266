/*
 * Lets the user try positions for up to two assistants and sends only the differences. The record
 * copy in m_data stays as it was given, while m_nChosen holds the trial choices, so comparing the
 * two tells whether there is anything to send. Picking a row writes m_nChosen, then DrawSlot
 * redraws the skills and refills the list, and UpdateOk decides whether submitting is possible.
 * Switching tabs goes through RefreshAll, which rebuilds the list before DrawSlot reselects in it.
 * Submit ends the command, after which the window no longer exists.
 */
#include "windows/service/assistantposition.h"

#include <algorithm>
#include <utility>

#include "data/formatmsg.h"
#include "data/gamecore.h"
#include "draw2d/rows.h"
#include "draw2d/uitables.h"
#include "game/commands/commandrun.h"
#include "game/commands/commandsends.h"
#include "game/commands/commandsubmissions.h"
#include "hud/tips/detailinfo.h"
#include "settings/options.h"
#include "ui/dxbutton.h"
#include "windows/common/hoverhelp.h"
#include "windows/common/primitivetags.h"

IMPLEMENT_DYNAMIC(CListAssistantPositionChild, CListBaseChild)
IMPLEMENT_DYNAMIC(CAssistantChangePositionWindow, CCommandBaseWindow)

using assistantcells::kBlack;
using assistantcells::kFirstPositionIcon;
using assistantcells::kWhite;

namespace {

using windraw::PartAt;

constexpr DWORD kStyle = 0x10;
constexpr DWORD kListStyle = 0x10060;
constexpr DWORD kCurrentMark = 207;
constexpr DWORD kTakenMark = 208;
// Row index, position number and index into m_byTail are the same number, 0 to 5, and each skill
// row holds one state per position from row[8] to row[13].
constexpr int kPositions = 6;
// Two lines of five icons per skill group; DrawSlot leaves out the icons beyond that.
constexpr int kGroupRoom = 10;

}  // namespace

// ---- Position list -------------------------------------------------------------------------------

CListAssistantPositionItem::CListAssistantPositionItem(const CAssistantPositionInfo* row) : m_pRow(row)
{
    // Mark, icon, name, aptitude and grade, in this order. The aptitude is anchored by its bottom
    // right corner at 154, so its digits grow leftwards and stay clear of the grade at 156.
    static constexpr SPartDef kParts[] = {{0, 0, 0}, {20, 0, 0}, {40, 0, 0}, {154, 16, 0}, {156, 0, 0}};
    SetPrims(kParts, 5);
}

void CListAssistantPositionItem::BuildParts(const RECT& rect, CRyDrawLink* list)
{
    // When Place returns true the existing parts are kept and the row is not read again, so
    // changed row data shows up only through new items, as Fill makes them.
    if (Place(rect, list)) return;
    ClearPrims();
    const CAssistantPositionInfo& row = *m_pRow;
    // The current mark wins: a row that is both chosen here and held by the other assistant shows
    // only that one.
    if (row.current)
        GetPrim(0).primitive = list->AddSpriteAt(kCurrentMark, PartAt(*this, 0), 10, kWhite);
    else if (!row.allowed)
        GetPrim(0).primitive = list->AddSpriteAt(kTakenMark, PartAt(*this, 0), 10, kWhite);
    GetPrim(1).primitive = list->AddSpriteAt(kFirstPositionIcon + row.position, PartAt(*this, 1), 10, kWhite);
    GetPrim(2).primitive = list->AddTextAt(row.name.GetString(), PartAt(*this, 2), 10, kWhite, -1);
    GetPrim(3).primitive = list->AddTextBottomRightAt(assistantcells::AptitudeText(row.aptitude).GetString(),
                                                      PartAt(*this, 3), 10, kWhite, -1);
    const assistantcells::SGrade grade = assistantcells::GradeOf(row.aptitude);
    GetPrim(4).primitive =
        list->AddShadowTextAt(FormatGameMessage(grade.text), PartAt(*this, 4), 10, grade.colour, kBlack, -1);
}

CListAssistantPositionChild::~CListAssistantPositionChild() { EndFromDestructor(); }

void CListAssistantPositionChild::Fill(const std::vector<CAssistantPositionInfo>& rows)
{
    RefillItems(*this, ERefillSelection::Keep, [&] {
        // The copy comes before the items because each item keeps a pointer into m_rows. Changing
        // that vector while items exist would leave them pointing at freed or wrong rows.
        m_rows = rows;
        for (const CAssistantPositionInfo& row : m_rows)
            AddItem(new CListAssistantPositionItem(&row), std::max(172, MeasureTextWidth(row.name.GetString()) + 40));
    });
}

// ---- Window --------------------------------------------------------------------------------------

CAssistantChangePositionWindow::CAssistantChangePositionWindow(const CGameCore* core,
                                                               const CAssistantPositionData& data)
    : m_pCore(core), m_data(data)
{
    // Read through the same SignedByte conversion that UpdateOk compares with, so an untouched
    // window counts as unchanged.
    for (int slot = 0; slot < 2; ++slot)
        m_nChosen[slot] = assistantcells::SignedByte(m_data.m_assistants[slot].m_dwValue2);
}

CAssistantChangePositionWindow::~CAssistantChangePositionWindow()
{
    GetDetailInfoManager().CloseForOwner(GetTipOwnerSlot());
    EndFromDestructor();
}

BOOL CAssistantChangePositionWindow::Create(CDxWindow* parent)
{
    // Cleared before the creation, since OnCreate sets it once the first refresh is done.
    m_bRefreshed = FALSE;
    return CDxWindow::Create(CenteredCommandWindowRect(404, 302), MODE_TOP, kStyle, WINDOW_ID, parent);
}

const CAssistantSkills* CAssistantChangePositionWindow::Record(int slot) const
{
    // Null stands for "no assistant here": a slot out of range (m_nSelected starts at -1), a
    // negative m_nSlot or an id of -1. Callers then draw and send nothing for it.
    if (slot < 0 || slot >= CAssistantPositionData::ROOM) return nullptr;
    const CAssistantSkills& record = m_data.m_assistants[slot];
    return record.m_nSlot >= 0 && record.m_nId != -1 ? &record : nullptr;
}

BOOL CAssistantChangePositionWindow::Allowed(int slot, int position) const
{
    if (position < 0 || position >= kPositions) return FALSE;
    // Works only for slots 0 and 1. The result merely marks rows; a taken position can still be
    // picked, which is how two assistants swap, and UpdateOk holds back the submission while both
    // choices agree.
    const int other = 1 - slot;
    return !(m_data.m_assistants[other].m_nSlot >= 0 && m_nChosen[other] == position);
}

void CAssistantChangePositionWindow::OnCreate()
{
    CCommandBaseWindow::OnCreate();
    static const SCommandButtonPair kButtons[] = {{1, ID_OK}, {4, ID_CANCEL}};
    CreateCommandButtons(kButtons, 2);
    UpdateOk();
    if (CRyDrawLink* list = GetDrawLink(LIST_CLIENT)) {
        if (CDrawPrimitive* line = list->AddBlueLine(0, 20, 400, 4, 1, kWhite)) line->SetId(ID_BLUE_LINE);
        if (CDrawPrimitive* line = list->AddVerticalLine(220, 72, 4, 184, 1, kWhite)) line->SetId(ID_LINE);
    }
    static const SCommandButtonPair kTabs[] = {{318, ID_TAB}, {320, ID_TAB + 1}};
    AddButtonRow(kTabs, 2, POINT{0, 0}, 0x120000);
    for (int slot = 0; slot < 2; ++slot) {
        m_pTabs[slot] = GetDlgItem(ID_TAB + slot);
        if (m_pTabs[slot]) m_pTabs[slot]->ShowWindow(SHOW_NOACTIVATE);
    }
    if (m_pTabs[1] && m_data.m_assistants[1].m_nId == -1) m_pTabs[1]->EnableWindow(0);
    // Must be set before RefreshAll, because Record gives null for -1 and nothing would be drawn.
    m_nSelected = 0;
    RefreshAll();
    m_bRefreshed = TRUE;
}

void CAssistantChangePositionWindow::OnEnable(int enabled)
{
    CCommandBaseWindow::OnEnable(enabled);
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (!list) return;
    // The line's colour is fixed when it is added, so it is removed by its id and added again,
    // grey while the window is disabled.
    list->RemoveById(ID_BLUE_LINE, TRUE);
    if (CDrawPrimitive* line = list->AddBlueLine(0, 20, 400, 4, 1, enabled ? kWhite : 0xFFA6A6A6))
        line->SetId(ID_BLUE_LINE);
}

void CAssistantChangePositionWindow::OnSize(int moved, int resized)
{
    CCommandBaseWindow::OnSize(moved, resized);
    if (CDrawPrimitive* back = GetListPrimitive(LIST_WINDOW)) {
        RECT r = back->GetRect();
        r.top += 24;
        back->SetRect(r);
    }
}

void CAssistantChangePositionWindow::RefreshAll()
{
    BuildList();
    DrawSlot();
    for (int slot = 0; slot < 2; ++slot)
        if (auto* tab = dynamic_cast<CDxButton*>(m_pTabs[slot])) tab->SetCheck(slot == m_nSelected ? 1 : 0);
}

void CAssistantChangePositionWindow::UpdateRows()
{
    const CAssistantSkills* record = Record(m_nSelected);
    m_rows.clear();
    if (!record) return;
    for (int position = 0; position < kPositions; ++position) {
        CAssistantPositionInfo row;
        row.position = DWORD(position);
        // The aptitude for position n is byte n of m_byTail.
        row.aptitude = assistantcells::SignedByte(record->m_byTail[position]);
        row.name = m_pCore ? CGameCore::NameIn(m_pCore->m_tables.m_assistantPositions, position) : CString();
        row.current = position == m_nChosen[m_nSelected];
        row.allowed = Allowed(m_nSelected, position);
        m_rows.push_back(row);
    }
}

void CAssistantChangePositionWindow::BuildList()
{
    if (!Record(m_nSelected)) return;
    if (m_list.HasParentOrChild()) m_list.Destroy();
    UpdateRows();
    if (!m_list.Create(RECT{16, 96, 204, 248}, kListStyle, ID_LIST, this)) return;
    m_list.ShowWindow(SHOW_NOACTIVATE);
    m_list.Fill(m_rows);
    m_list.SetFocus();
    // The position serves directly as the row index, because UpdateRows adds all six rows in
    // order.
    m_list.SetCurSel(m_nChosen[m_nSelected]);
}

void CAssistantChangePositionWindow::DrawSlot()
{
    const CAssistantSkills* record = Record(m_nSelected);
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (!record || !list) return;
    list->RemoveById(ID_SLOT, TRUE);
    list->RemoveById(ID_SKILLS, TRUE);
    // The remembered icon may be among those just removed, so it is forgotten before the hover
    // check can use it.
    m_pHovered = nullptr;
    if (CDrawPrimitive* flag = list->AddSprite(DWORD(GetRankGraphicId(int(record->m_byValue))), 16, 40, 3, kWhite))
        flag->SetId(ID_SLOT);
    if (CDrawPrimitive* name = list->AddText(record->m_strName.GetString(), 44, 40, 3, kWhite, -1))
        name->SetId(ID_SLOT);
    list->AddLabelBoxXYWH(16, 72, 188, 20, 2, 9100, 16, ID_SLOT, kBlack);
    static const SLabelBoxEntry kCaptions[] = {{240, 72, 9047, ID_SLOT}, {240, 172, 9048, ID_SLOT}};
    AddLabelBoxes(*list, kCaptions, 2, 0, 2, 16);

    const int chosen = m_nChosen[m_nSelected];
    m_skills.clear();
    for (const auto& row : record->m_dwTable) {
        // The state for the chosen position is at row[8 + chosen], so position 2 reads row[10].
        // Zero leaves the skill out, and a choice outside 0 to 5 leaves out every skill.
        const DWORD state = chosen >= 0 && chosen < kPositions ? row[8 + chosen] : 0;
        if (state == 0) continue;
        assistantcells::SSkill skill;
        skill.skillId = row[0];
        skill.listFlag = row[1];
        std::copy(row + 2, row + 8, skill.values);
        skill.state = state;
        skill.sortState = row[8];
        assistantcells::InsertSorted(m_skills, skill, m_pCore);
    }
    int counts[2] = {0, 0};
    for (std::size_t i = 0; i < m_skills.size(); ++i) {
        const int group = m_skills[i].listFlag == 0 ? 0 : 1;
        const int j = counts[group]++;
        if (j >= kGroupRoom) continue;
        // Five icons to a line, 28 apart and 32 down. The eighth icon of the first group (j = 7)
        // lands at x = 248 + 56 = 304 and y = 96 + 32 = 128; in the second group y is 228.
        const int x = 248 + 28 * (j % 5);
        const int y = (group == 0 ? 96 : 196) + 32 * (j / 5);
        assistantcells::AddSkillIcon(*list, m_pCore, m_skills[i].skillId, m_skills[i].state, RECT{x, y, x + 24, y + 28},
                                     ID_SKILLS, DWORD(i), 3);
    }
    // The current mark moves with the choice, so the rows are made anew and the selection is put
    // back after the refill.
    UpdateRows();
    if (m_list.HasParentOrChild()) {
        const int selection = m_list.GetCurSel();
        m_list.Fill(m_rows);
        m_list.SetCurSel(selection);
    }
}

void CAssistantChangePositionWindow::UpdateOk()
{
    BOOL unchanged =
        Record(0) == nullptr || m_nChosen[0] == assistantcells::SignedByte(m_data.m_assistants[0].m_dwValue2);
    const BOOL second = m_data.m_assistants[1].m_nSlot >= 0;
    if (second) {
        unchanged = unchanged && m_nChosen[1] == assistantcells::SignedByte(m_data.m_assistants[1].m_dwValue2);
        // Equal choices block OK even when something changed. With positions 2 and 3, moving the
        // first assistant to 3 keeps OK disabled until the second one moves, for instance to 2,
        // and then both moves are sent.
        unchanged = unchanged || m_nChosen[0] == m_nChosen[1];
    }
    m_bChanged = !unchanged;
    if (CDxWindow* ok = GetDlgItem(ID_OK)) ok->EnableWindow(m_bChanged);
}

void CAssistantChangePositionWindow::Submit()
{
    std::vector<std::pair<DWORD, BYTE>> moves;
    for (int slot = 0; slot < 2; ++slot) {
        const CAssistantSkills* record = Record(slot);
        // Compared as bytes, the form in which the position is sent, so a choice of -1 equals a
        // stored 0xFF.
        if (record && BYTE(m_nChosen[slot]) != BYTE(record->m_dwValue2))
            moves.emplace_back(DWORD(record->m_nId), BYTE(m_nChosen[slot]));
    }
    if (!moves.empty()) {
        const int serial = CommandSends().SendAssistantPositions(moves);
        if (serial != -1) {
            BeginRequest(serial);
            EnableWindow(0);
        }
    }
    // Ending the command destroys this window.
    CommandSubmissions().CloseAssistantChangePosition();
}

int CAssistantChangePositionWindow::Close(int withSound)
{
    if (withSound) PlaySoundEffect(1537, 0);
    CommandRun().CancelCommand();
    return 1;
}

void CAssistantChangePositionWindow::OnCommand(int id, int code, int value)
{
    switch (id) {
    case ID_OK:
        if (code == 0) Submit();
        return;
    case ID_TAB:
    case ID_TAB + 1:
        if (code == 0 && m_pTabs[id - ID_TAB] && m_pTabs[id - ID_TAB]->IsWindowEnabled()) {
            m_nSelected = id - ID_TAB;
            RefreshAll();
        }
        return;
    case ID_LIST:
        if (code == CListBaseChild::CODE_SELECT && Record(m_nSelected)) {
            m_nChosen[m_nSelected] = m_list.GetCurSel();
            DrawSlot();
            // Runs after the new choice is stored, since it also sets m_bChanged, which the double
            // click and enter branch below relies on.
            UpdateOk();
        } else if ((code == CListBaseChild::CODE_DOUBLE_CLICK || code == CListBaseChild::CODE_ENTER) && m_bChanged) {
            Submit();
        }
        return;
    default: CCommandBaseWindow::OnCommand(id, code, value); return;
    }
}

void CAssistantChangePositionWindow::OnTimer(DWORD ms)
{
    CCommandBaseWindow::OnTimer(ms);
    // Hovering waits for the first refresh and for the window to be active; the icons carry their
    // index in m_skills, so both must come from the same DrawSlot.
    if (m_bRefreshed && IsActive()) assistantcells::HoverSkills(*this, ID_SKILLS, m_skills, m_pHovered);
}
