#include "windows/info/questinfowindow.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "data/formatmsg.h"
#include "data/gamecore.h"
#include "draw2d/rows.h"
#include "draw2d/sprite.h"
#include "draw2d/uitables.h"
#include "game/commands/commandcontroller.h"
#include "game/model/questitems.h"
#include "game/model/party.h"
#include "net/tern/tern_log.h"
#include "settings/options.h"
#include "ui/itemparts.h"
#include "ui/screenoverlays.h"
#include "windows/common/primitivetags.h"

IMPLEMENT_DYNAMIC(CQuestInfoPartyChild, CSelectGridChild)
IMPLEMENT_DYNAMIC(CQuestInfoWindow, CCommandBaseWindow)

namespace {

using windraw::FormatNumber;
using windraw::PartAt;
using windraw::Tag;

constexpr D3DCOLOR kWhite = 0xFFFFFFFF;
constexpr D3DCOLOR kGrey = 0xFF909090;
constexpr DWORD kStyle = 0x10;
constexpr DWORD kGridStyle = 0x40060;
constexpr DWORD kCellFrame = 593;
constexpr DWORD kFinishedGraphic = 131207;
constexpr DWORD kFilledStar = 233;
constexpr DWORD kEmptyStar = 234;
constexpr int kLevelStars = 10;
constexpr int kPartyCellStill = 500;
constexpr int kPaneWidth = 612;
// The record's mode of an item collection and of a war.
constexpr DWORD kItemsMode = 5;
constexpr DWORD kWarMode = 7;

}  // namespace

// ---- View grid -----------------------------------------------------------------------------------

CQuestInfoPartyItem::CQuestInfoPartyItem(int cell, int still) : m_nCell(cell), m_nStill(still)
{
    static constexpr SPartDef kParts[] = {{0, 0, CItemParts::PART_HITTEST | CItemParts::PART_MOVES}, {0, 0, 0}};
    SetPrims(kParts, 2);
    SetUserData(DWORD(cell));
}

void CQuestInfoPartyItem::BuildParts(const RECT& cell, CRyDrawLink* list)
{
    if (Place(cell, list)) return;
    ClearPrims();
    GetPrim(0).primitive = list->AddSpriteAt(kCellFrame, PartAt(*this, 0), 6, kWhite);
    GetPrim(1).primitive = list->AddStillAt(2, 99, DWORD(m_nStill), PartAt(*this, 1), 7, kWhite);
}

CQuestInfoPartyChild::~CQuestInfoPartyChild() { EndFromDestructor(); }

void CQuestInfoPartyChild::Fill(int entries, int ownStill)
{
    RemoveAllItems();
    AddItem(new CQuestInfoPartyItem(0, ownStill));
    if (entries > 1) AddItem(new CQuestInfoPartyItem(1, kPartyCellStill));
}

// ---- Window --------------------------------------------------------------------------------------

CQuestInfoWindow::CQuestInfoWindow(const CGameCore* core, CQuestRecord* quest, const CRyParty* party)
    : m_pCore(core), m_pQuest(quest), m_pParty(party)
{}

CQuestInfoWindow::~CQuestInfoWindow()
{
    EndFromDestructor();
    if (m_pQuest) ResetQuest(*m_pQuest);
}

BOOL CQuestInfoWindow::Create(CDxWindow* parent)
{
    RECT rect{0, 0, 712, 374};
    CenterCommandWindowRect(&rect);
    return CDxWindow::Create(rect, MODE_TOP, kStyle, WINDOW_ID, parent);
}

void CQuestInfoWindow::OnCreate()
{
    CCommandBaseWindow::OnCreate();
    static const SCommandButtonPair kButtons[] = {{64, ID_GIVE_UP}, {4, ID_CLOSE}};
    CreateCommandButtons(kButtons, 2);
    if (CRyDrawLink* list = GetDrawLink(LIST_CLIENT)) list->AddVerticalLine(kPaneX, 16, 4, 312, 1, kWhite);
}

int CQuestInfoWindow::OwnStill() const
{
    const CCoreCharacter* own = m_pCore ? m_pCore->GetMyCharacter() : nullptr;
    return GetStillNumberOf(own ? int(own->GetNation()) : 0);
}

void CQuestInfoWindow::SetPartyInfo(const CQuestPartyInfoList& list)
{
    if (!m_grid.HasParentOrChild() && m_grid.Create(RECT{16, 16, 80, 136}, kGridStyle, ID_GRID, this))
        m_grid.ShowWindow(SHOW_NOACTIVATE);
    m_list.CopyFrom(list);
    m_grid.Fill(int(m_list.GetCount()), OwnStill());
    m_grid.SetCurSel(0);
    m_bOwnView = TRUE;
    BuildPane();
}

const CQuestPartyInfo* CQuestInfoWindow::FindPartyInfo(DWORD id) const
{
    for (int i = 0; i < m_list.GetCount(); ++i) {
        const CQuestPartyInfo* info = m_list.GetAt(i);
        if (info && info->m_dwId == id) return info;
    }
    return nullptr;
}

int CQuestInfoWindow::GetProgressKind() const
{
    if (!m_pQuest) return KIND_STEPS;
    const DWORD mode = m_pQuest->GetProgress().m_dwState;
    return mode == kWarMode ? KIND_WAR : mode == kItemsMode ? KIND_ITEMS : KIND_STEPS;
}

DWORD CQuestInfoWindow::GetItemsHeld() const
{
    if (GetProgressKind() != KIND_ITEMS) return 0;
    // The item, the needed count, the held count.
    const CArray<DWORD, DWORD&>& values = m_pQuest->GetProgress().m_counters.m_values;
    return values.GetSize() > 2 ? values.GetAt(2) : 0;
}

void CQuestInfoWindow::BuildPane()
{
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (list) list->RemoveByMask(ID_PANE, TRUE);
    m_pGlow = nullptr;
    m_nPlaces = 0;
    m_nStep = 0;
    BOOL canGiveUp = FALSE;
    if (m_bOwnView) {
        const CQuestPartyInfo* entry = FindPartyInfo(GetCommandController()->GetOwnId());
        // Without the own entry the view has nothing to give up.
        canGiveUp = entry && !entry->m_dwFlag && !entry->m_strName.IsEmpty();
        DrawOwnView(entry);
    } else {
        DrawMembers();
    }
    if (CDxWindow* giveUp = GetDlgItem(ID_GIVE_UP)) giveUp->EnableWindow(canGiveUp);
}

void CQuestInfoWindow::DrawOwnView(const CQuestPartyInfo* entry)
{
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (!list) return;
    const BOOL named = entry && !entry->m_strName.IsEmpty();
    Tag(list->AddHorizontalLine(kPaneX, 60, kPaneWidth, 4, 1, named ? kWhite : kGrey), ID_PANE);
    if (!named) {
        Tag(list->AddMessageText(3112, kPaneX + 20, 16, 3, kWhite, -1), ID_PANE);
        return;
    }
    Tag(list->AddText(entry->m_strName.GetString(), kPaneX + 16, 16, 3, kWhite, -1), ID_PANE);
    const int right = kPaneX + kPaneWidth - 16;
    if (entry->m_dwFlag) {
        Tag(list->AddSprite(kFinishedGraphic, right - 32, 16, 3, kFinishedMark), ID_PANE);
        m_pGlow = Tag(list->AddSprite(kFinishedGraphic, right - 32, 16, 4, kWhite), ID_PANE);
        if (m_pGlow) {
            m_pGlow->SetBlend(D3DBLEND_SRCALPHA, D3DBLEND_ONE);
            m_pGlow->SetHitTestable(FALSE);
        }
    } else {
        CParamDigit grade(4 - LONG(m_pQuest ? m_pQuest->GetOutline().m_wValue4 : 0));
        const CString gradeText = FormatGameMessage(841, &grade);
        const BOOL first =
            !m_pParty || m_pParty->IsEmpty() || m_pParty->GetLeaderId() == GetCommandController()->GetOwnId();
        Tag(list->AddTextBottomRight(gradeText.GetString(), right, 32, 3, first ? kWhite : 0xFFA6A6A6, -1), ID_PANE);
        const LONG value = LONG(entry->m_dwValue);
        CParamDigit days(value);
        const CString term = value >= 0 ? CString(FormatGameMessage(620, &days)) : CString(FormatGameMessage(625));
        Tag(list->AddTextBottomRight(term.GetString(), right - MeasureTextWidth(gradeText.GetString()) - 16, 32, 3,
                                     kWhite, -1),
            ID_PANE);
    }
    DrawOutline();
    if (GetProgressKind() == KIND_STEPS) DrawSteps(entry->m_dwFlag != 0);
}

void CQuestInfoWindow::DrawOutline()
{
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (!list || !m_pQuest) return;
    const CQuestOutline& outline = m_pQuest->GetOutline();
    const int top = 64;
    const CString town = m_pCore ? m_pCore->GetTownName(LONG(outline.m_wValue1)) : CString();
    Tag(list->AddText(town.GetString(), kPaneX + 28, top + 32, 3, kWhite, -1), ID_PANE);
    const CString kind = GetQuestKindText(outline.m_byValue2);
    Tag(list->AddText(kind.GetString(), kPaneX + 28 + MeasureTextWidth(town.GetString()) + 36, top + 32, 3, kWhite, -1),
        ID_PANE);
    for (int i = 0; i < kLevelStars; ++i)
        Tag(list->AddSprite(i < int(outline.m_byValue3) ? kFilledStar : kEmptyStar, kPaneX + 352 + 20 * i, top + 112, 3,
                            kWhite),
            ID_PANE);
    // Each required skill: its id, the required level, the own level.
    const DWORD skills[3] = {outline.m_key.m_dwKey[0], outline.m_key.m_dwKey[1], outline.m_key.m_dwKey[2]};
    for (int k = 0; k < 3; ++k) {
        const DWORD id = skills[k] & 0xFFFFu;
        if (id == 0) continue;
        const int required = int(skills[k] >> 16 & 0xFFu), own = int(skills[k] >> 24 & 0xFFu);
        const int x = kPaneX + 352 + 60 * k;
        Tag(list->AddStill(0, 0, id, x, top + 168, 3, kWhite), ID_SKILL, id);
        Tag(list->AddTextBottomRight(FormatNumber("%2d", required).GetString(), x + 48, top + 212, 3,
                                     own < required ? kShort : kWhite, -1),
            ID_SKILL, id);
    }
}

const CQuestInfoStep* CQuestInfoWindow::StepAt(int index) const
{
    if (!m_pQuest || index < 0) return nullptr;
    const auto& steps = m_pQuest->GetProgress().m_steps;
    int i = 0;
    for (POSITION pos = steps.GetHeadPosition(); pos; ++i) {
        const CQuestInfoStep& step = steps.GetNext(pos);
        if (i == index) return &step;
    }
    return nullptr;
}

void CQuestInfoWindow::DrawSteps(BOOL finished)
{
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (!list || !m_pQuest) return;
    const int count = int(m_pQuest->GetProgress().m_steps.GetCount());
    m_nPlaces = std::min(count, kStepPlaces);
    if (count > kStepPlaces)
        tern_log("Note: the quest has %d steps; the step pane shows the first %d\n", count, kStepPlaces);
    for (int i = 0; i < m_nPlaces; ++i) {
        const CQuestInfoStep* step = StepAt(i);
        const int x = kPaneX + 28 + 36 + 56 * (i % 3) - 4, y = 64 + 32 + 40 + 56 * (i / 3) - 4;
        Tag(list->AddStill(2, 99, DWORD(GetStepDisplayIndex(*step)), x, y, 3, kWhite), ID_PANE, DWORD(i));
    }
    // Finished: the last place; else the last reached step (0 for none).
    int chosen = 0;
    if (finished) {
        chosen = m_nPlaces - 1;
    } else {
        for (int i = m_nPlaces - 1; i >= 0; --i)
            if (StepAt(i)->m_byDone) {
                chosen = i;
                break;
            }
    }
    if (m_nPlaces > 0) ShowStep(std::max(chosen, 0));
}

void CQuestInfoWindow::ShowStep(int index)
{
    const CQuestInfoStep* step = index < m_nPlaces ? StepAt(index) : nullptr;
    if (!step) return;
    m_nStep = index;
}

void CQuestInfoWindow::DrawMembers()
{
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (!list) return;
    const DWORD own = GetCommandController()->GetOwnId();
    list->AddLabelBoxXYWH(kPaneX + 20, 16, 0, 20, 2, 9076, 16, ID_PANE, 0xFF000000);
    int y = 54;
    for (int i = 0; i < m_list.GetCount(); ++i) {
        const CQuestPartyInfo* info = m_list.GetAt(i);
        if (!info || info->m_dwId == own) continue;
        const CRyPartyMember* member = m_pParty ? m_pParty->FindMember(info->m_dwId) : nullptr;
        if (!member) continue;
        Tag(list->AddStill(2, 99, DWORD(GetStillNumberOf(member->GetNation())), kPaneX + 36, y - 6, 7, kWhite), ID_PANE,
            info->m_dwId);
        Tag(list->AddText(member->GetName().GetString(), kPaneX + 88, y, 3, kWhite, -1), ID_PANE, info->m_dwId);
        if (info->m_strName.IsEmpty())
            Tag(list->AddMessageText(3112, kPaneX + 88, y + 20, 3, kWhite, -1), ID_PANE, info->m_dwId);
        else
            Tag(list->AddText(info->m_strName.GetString(), kPaneX + 88, y + 20, 3, kWhite, -1), ID_PANE, info->m_dwId);
        if (info->m_dwFlag)
            Tag(list->AddSprite(kFinishedGraphic, kPaneX + 256, y - 4, 3, kWhite), ID_PANE, info->m_dwId);
        y += 72;
    }
}

void CQuestInfoWindow::AskGiveUp()
{
    if (m_bOwnView) {
        const CQuestPartyInfo* entry = FindPartyInfo(GetCommandController()->GetOwnId());
        if (!entry || entry->m_dwFlag) return;
    }
    const DWORD text = GetProgressKind() == KIND_ITEMS && GetItemsHeld() > 0 ? 3110 : 3108;
    if (m_question.AskOver(ID_QUESTION, this, FormatGameMessage(text))) m_bQuestion = TRUE;
}

int CQuestInfoWindow::Close(int withSound)
{
    if (withSound) PlaySoundEffect(1537, 0);
    GetCommandController()->CancelCommand();
    return 1;
}

void CQuestInfoWindow::OnCommand(int id, int code, int value)
{
    switch (id) {
    case ID_GRID:
        if (code == CSelectGridChild::CODE_SELECT) {
            m_bOwnView = value == 0 ? TRUE : FALSE;
            BuildPane();
        }
        return;
    case ID_GIVE_UP:
        if (code == 0 && !m_bQuestion) AskGiveUp();
        return;
    case ID_CLOSE:
        if (code == 0) Close(0);
        return;
    case ID_QUESTION:
        if (code == 0) {
            m_question.CloseOver(this);
            // Ending the command closes (and may delete) this window.
            GetCommandController()->SubmitQuestInfo();
        } else if (code == 1) {
            m_question.CloseOver(this);
            m_bQuestion = FALSE;
        }
        return;
    default: CCommandBaseWindow::OnCommand(id, code, value);
    }
}

void CQuestInfoWindow::OnTimer(DWORD ms)
{
    CCommandBaseWindow::OnTimer(ms);
    if (m_pGlow) m_pGlow->SetColour((D3DCOLOR(GetBlinkAlpha() / 2) << 24) | 0x00FFFFFFu);
}
