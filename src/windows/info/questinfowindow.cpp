/*
 * Runs the quest window: the grid selection picks the own or the party view, and the window keeps
 * a pane object for the chosen one. SetPartyInfo stores the member list, fills the grid and calls
 * BuildPane, which drops the previous pane and creates the next from the quest record, the list
 * and the own id. Giving up goes from the button through AskGiveUp to a yes/no question, whose yes
 * answer submits the command. The quest record is not owned, yet the destructor resets it once the
 * panes reading it are gone.
 */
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
#include "game/commands/commandrun.h"
#include "game/commands/commandsubmissions.h"
#include "game/commands/commandtargets.h"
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

using windraw::PartAt;

constexpr D3DCOLOR kWhite = 0xFFFFFFFF;
constexpr DWORD kStyle = 0x10;
constexpr DWORD kGridStyle = 0x40060;
constexpr DWORD kCellFrame = 593;
constexpr int kPartyCellStill = 500;

}  // namespace

// ---- View grid -----------------------------------------------------------------------------------

CQuestInfoPartyItem::CQuestInfoPartyItem(int cell, int still) : m_nCell(cell), m_nStill(still)
{
    // The all-zero entry is a real second part, the still, and no terminator: SetPrims is told 2
    // and BuildParts fills primitive 1.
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
    // The guard lives until the function returns, so the removal and both additions fall within
    // one fill.
    const CFill fill(*this);
    RemoveAllItems();
    AddItem(new CQuestInfoPartyItem(0, ownStill));
    // One entry gives cell 0 alone; two or more add cell 1, whose index OnCommand reads as the
    // party view.
    if (entries > 1) AddItem(new CQuestInfoPartyItem(1, kPartyCellStill));
}

// ---- Window --------------------------------------------------------------------------------------

CQuestInfoWindow::CQuestInfoWindow(const CGameCore* core, CQuestRecord* quest, const CRyParty* party, CRySocket* socket)
    : m_pCore(core), m_pQuest(quest), m_pParty(party), m_pSocket(socket)
{}

CQuestInfoWindow::~CQuestInfoWindow()
{
    EndFromDestructor();
    // The panes go here and not with the other members, because their sources point at the quest
    // record that ResetQuest clears next.
    m_pPane.reset();
    m_pMembers.reset();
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
    // The grid is created by the first answer; later calls find it in place and just refill it.
    if (!m_grid.HasParentOrChild() && m_grid.Create(RECT{16, 16, 80, 136}, kGridStyle, ID_GRID, this))
        m_grid.ShowWindow(SHOW_NOACTIVATE);
    m_list.CopyFrom(list);
    m_grid.Fill(int(m_list.GetCount()), OwnStill());
    // A new list brings the window back to the own view, even when the party view was open.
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
    return m_pQuest ? GetQuestProgressKind(m_pQuest->GetProgress()) : KIND_STEPS;
}

DWORD CQuestInfoWindow::GetItemsHeld() const { return m_pQuest ? GetQuestItemsHeld(m_pQuest->GetProgress()) : 0; }

void CQuestInfoWindow::BuildPane()
{
    m_pPane.reset();
    m_pMembers.reset();
    BOOL canGiveUp = FALSE;
    if (m_bOwnView) {
        // The entry pointer leads into m_list, so a pane must be rebuilt whenever the list is
        // replaced, as SetPartyInfo does.
        SQuestPaneSources sources;
        sources.core = m_pCore;
        sources.quest = m_pQuest;
        sources.entry = FindPartyInfo(CommandTargets().GetOwnId());
        sources.party = m_pParty;
        sources.socket = m_pSocket;
        sources.ownId = CommandTargets().GetOwnId();
        // Without the own entry the view has nothing to give up.
        canGiveUp = sources.entry && !sources.entry->m_dwFlag && !sources.entry->m_strName.IsEmpty();
        if (GetProgressKind() == KIND_WAR)
            m_pPane = std::make_unique<CGnbQuestInfoChild>(sources);
        else
            m_pPane = std::make_unique<CCommonQuestInfoChild>(sources);
        // A pane that fails to open is dropped, so GetPane gives null and not an object without a
        // window.
        if (m_pPane->CreatePane(POINT{kPaneX, 0}, this))
            m_pPane->ShowWindow(SHOW_NOACTIVATE);
        else
            m_pPane.reset();
    } else {
        // canGiveUp stays FALSE on this path, which disables the give-up button in the party view.
        m_pMembers = std::make_unique<CMemberQuestInfoChild>(m_list, m_pParty, CommandTargets().GetOwnId());
        if (m_pMembers->CreatePane(POINT{kPaneX, 0}, this))
            m_pMembers->ShowWindow(SHOW_NOACTIVATE);
        else
            m_pMembers.reset();
    }
    if (CDxWindow* giveUp = GetDlgItem(ID_GIVE_UP)) giveUp->EnableWindow(canGiveUp);
}

CQuestInfoProgressInfoChild* CQuestInfoWindow::GetStepPane() const
{
    // GetProgress gives a general child window; the cast turns item and war children, or a missing
    // child, into null.
    return m_pPane ? dynamic_cast<CQuestInfoProgressInfoChild*>(m_pPane->GetProgress()) : nullptr;
}

int CQuestInfoWindow::GetStep() const
{
    const CQuestInfoProgressInfoChild* steps = GetStepPane();
    return steps ? std::max(steps->GetStep(), 0) : 0;
}

int CQuestInfoWindow::GetStepPlaces() const
{
    const CQuestInfoProgressInfoChild* steps = GetStepPane();
    return steps ? steps->GetPlaces() : 0;
}

void CQuestInfoWindow::AskGiveUp()
{
    if (m_bOwnView) {
        const CQuestPartyInfo* entry = FindPartyInfo(CommandTargets().GetOwnId());
        if (!entry || entry->m_dwFlag) return;
    }
    // An item quest with 1 or more items held asks with text 3110; with 0 held, or for another
    // kind, it asks with 3108.
    const DWORD text = GetProgressKind() == KIND_ITEMS && GetItemsHeld() > 0 ? 3110 : 3108;
    // The flag is set just when the question opened, so a failed attempt leaves the button usable.
    if (m_question.AskOver(ID_QUESTION, this, FormatGameMessage(text))) m_bQuestion = TRUE;
}

int CQuestInfoWindow::Close(int withSound)
{
    if (withSound) PlaySoundEffect(1537, 0);
    CommandRun().CancelCommand();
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
    case ID_QUESTION:
        if (code == 0) {
            // The question is closed before the submit and m_bQuestion is left set, because no
            // member may be touched once the window may be gone.
            m_question.CloseOver(this);
            // Ending the command closes (and may delete) this window.
            CommandSubmissions().SubmitQuestInfo();
        } else if (code == 1) {
            m_question.CloseOver(this);
            m_bQuestion = FALSE;
        }
        return;
    default: CCommandBaseWindow::OnCommand(id, code, value);
    }
}

void CQuestInfoWindow::OnTimer(DWORD ms) { CCommandBaseWindow::OnTimer(ms); }
