// The controller's button rows, the popup command menus and the command
// shortcuts.
#include <algorithm>

#include "data/clientflags.h"
#include "data/gamecore.h"
#include "game/commands/commandcontroller.h"
#include "net/tern/tern_log.h"
#include "user/winuser.h"

namespace {

// The mail command and the reply button use the animated brush.
constexpr int kCommandMail = 8;
// Lays out the controller's three button lists, sends mouse input to them and builds the popup
// menus their buttons open. The menu row is built from the right edge leftwards and leaves
// m_replyPos behind, which is where the reply button is placed. A press runs through RouteButton
// to OnCommandButton, while ShowOwnMenu collects items by menu id and ShowMenu places and shows
// them. Shortcuts use the same item lists, so they depend on the menu row being present and its
// buttons enabled.
constexpr int kCommandWar = 42;
// The own-menu row: its right edge from the screen's, its top, and where
// the reply button goes from the row's last left edge.
constexpr LONG kMenuRight = 4;
constexpr LONG kMenuTop = 8;
constexpr LONG kReplyOffset = 40;
// The request row from the screen's lower right corner.
constexpr LONG kRequestLeft = 172;
constexpr LONG kRequestTop = 252;
constexpr LONG kRequestStep = 40;
constexpr LONG kRequestLine = 24;
constexpr LONG kRequestLastColumn = 120;
constexpr LONG kRequestWidth = 160;
constexpr int kCategoryLastColumn = 5;
// The client flag that makes command 42 depend on the sides.
constexpr DWORD kClientFlagSides = 1024;

}  // namespace

// ---- Building the rows ----------------------------------------------------------

void CCommandController::AddRowButton(CCommandButtonList& row, const CCommandButtonInfo& info, LONG x, LONG y)
{
    const int image = GetCommandButtonImage(CommandTable(), info.nCommandId);
    const SIZE size = Hud().GetButtonImageSize(image);
    const RECT rect = {x, y, x + size.cx, y + size.cy};
    // Ids from COMMAND_REPLY upwards get an empty tip here instead of a name from the command
    // table.
    const CString tip = info.nCommandId < COMMAND_REPLY ? GetCommandName(CommandTable(), info.nCommandId) : CString();
    row.Add(info, rect, image, info.nCommandId == kCommandMail, tip);
}

void CCommandController::BuildButtonRow(const std::vector<CCommandButtonInfo>& infos)
{
    // An existing row is left as it is, so it has to be cleared before it can be built anew.
    if (!m_pScene || !m_menuButtons.IsEmpty()) return;
    const RECT screen = Host().GetScreenRect();
    LONG right = screen.right - kMenuRight;
    for (const CCommandButtonInfo& info : infos) {
        const SIZE size = Hud().GetButtonImageSize(GetCommandButtonImage(CommandTable(), info.nCommandId));
        AddRowButton(m_menuButtons, info, right - size.cx, kMenuTop);
        // The first info ends up rightmost. With a screen edge of 1024, buttons 32 wide and a gap
        // of 8, the first starts at 988 and the second at 948.
        right -= size.cx + info.nGap;
    }
    m_replyPos = {right - kReplyOffset, kMenuTop};
}

int CCommandController::BuildMenuButtons()
{
    if (!m_pScene) return 0;
    const CDataCommandTable* table = CommandTable();
    if (!m_menuButtons.IsEmpty()) return 0;
    const int push = CCommandButtonInfo::MODE_PUSH;
    std::vector<CCommandButtonInfo> infos;
    infos.reserve(8);
    // The order of these entries is the order from right to left, so the optional commands 7 and 8
    // push the six fixed buttons further left when they appear.
    if ((m_dwStateFlags & STATE_FIELD_FLAG) && !(m_dwStateFlags & STATE_BATTLE))
        infos.emplace_back(table, 7, CCommandButtonInfo::MODE_RELEASE, 8);
    if (m_dwStateFlags & STATE_NEW_MAIL) infos.emplace_back(table, kCommandMail, CCommandButtonInfo::MODE_RELEASE, 8);
    infos.emplace_back(table, 1, push, 8);
    infos.emplace_back(table, 2, push, 8);
    infos.emplace_back(table, 3, push, 0);
    infos.emplace_back(table, 4, push, 0);
    infos.emplace_back(table, 5, push, 0);
    infos.emplace_back(table, 6, push, 8);
    BuildButtonRow(infos);
    // Has to follow the row's construction, since it disables buttons that must already be in the
    // list.
    ApplyStateToButtons();
    tern_log((m_dwStateFlags & STATE_NEW_MAIL) ? "Note: menu buttons with the mail shown\n"
                                               : "Note: menu buttons shown\n");
    return 1;
}

int CCommandController::BuildRequestButtons()
{
    if (!m_pScene) return 0;
    // The extra request is shown only while the main one is empty.
    const CCommandRequest& source = !m_request.IsEmpty() ? m_request : m_extraRequest;
    if (source.IsEmpty()) return 0;
    // A copy, so that sorting for display does not reorder the buttons stored in the request.
    std::vector<CCommandButtonInfo> infos = source.buttons;
    if (infos.size() >= 2) {
        const auto key = [](const CCommandButtonInfo& info) {
            // The group fills the high word and the command the low one, so groups stay together
            // and commands ascend within them: group 1 with command 42 gives 0x1002A.
            return (DWORD(info.nGroup) << 16) | (DWORD(info.nCommandId) & 0xFFFF);
        };
        std::sort(infos.begin(), infos.end(), [&](const auto& a, const auto& b) { return key(a) < key(b); });
    }
    const RECT screen = Host().GetScreenRect();
    const LONG x0 = screen.right - kRequestLeft;
    LONG x = x0;
    LONG y = screen.bottom - kRequestTop;
    for (std::size_t i = 0; i < infos.size(); ++i) {
        const CCommandButtonInfo& info = infos[i];
        // Category 5 is pinned to the fourth column, but x still advances from where it was, so
        // the following button keeps its ordinary column.
        const LONG bx = info.nCategory == kCategoryLastColumn ? x0 + kRequestLastColumn : x;
        AddRowButton(m_requestButtons, info, bx, y);
        // A change of group starts a new line even if the current one has room. This relies on the
        // sort above having put equal groups next to each other.
        if (i + 1 < infos.size() && infos[i + 1].nGroup != info.nGroup) {
            y += kRequestLine;
            x = x0;
        } else {
            x += kRequestStep;
            if (x >= x0 + kRequestWidth) {
                y += kRequestLine;
                x = x0;
            }
        }
    }
    // Set before the check and the panel update below, which concern the target of the request now
    // on display.
    m_target = source.target;
    // Command 42 against a character needs opposite sides.
    if (m_pCore && GetClientFlags().IsSet(kClientFlagSides)) {
        if (CCommandButton* war = m_requestButtons.FindCommand(kCommandWar)) {
            const CCoreCharacter* target = GetTargetCharacter();
            // The button is disabled only for a target that was found, has kind byte 0 and cannot
            // be declared war on; without a target character it stays as built.
            if (target && target->GetKindByte() == 0 && !World().CanDeclareWarOn(m_target.id)) war->SetDisabled(TRUE);
        }
    }
    UpdateTargetPanel();
    tern_log("Note: %zu commands of %lu shown\n", infos.size(), static_cast<unsigned long>(m_target.id));
    return 1;
}

void CCommandController::ClearButtons()
{
    m_menuButtons.Clear();
    m_requestButtons.Clear();
    m_replyButtons.Clear();
}

void CCommandController::ClearRequestButtons() { m_requestButtons.Clear(); }

void CCommandController::ClearReplyButton() { m_replyButtons.Clear(); }

// Only the first matching state applies: a sub list or event outranks battle, and battle outranks
// the field kind. Battle disables 1 to 5 and leaves 6 usable. Nothing is enabled again here, so a
// state that has ended needs a rebuilt row or an enable elsewhere.
void CCommandController::ApplyStateToButtons()
{
    if (m_dwStateFlags & STATE_SUB_LIST_OR_EVENT) {
        m_menuButtons.Enable(-1, FALSE);
    } else if (m_dwStateFlags & STATE_BATTLE) {
        for (int id = 1; id <= 5; ++id) m_menuButtons.Enable(id, FALSE);
    } else if (m_pCore && m_pCore->IsFieldKind6To8()) {
        m_menuButtons.Enable(1, FALSE);
    }
}

// The order is a priority: where buttons overlap, or an id occurs twice, requests win over replies
// and replies over the menu row.
void CCommandController::GetButtonLists(CCommandButtonList* (&lists)[3])
{
    lists[0] = &m_requestButtons;
    lists[1] = &m_replyButtons;
    lists[2] = &m_menuButtons;
}

RECT CCommandController::GetButtonRect(int commandId)
{
    CCommandButtonList* lists[3];
    GetButtonLists(lists);
    for (CCommandButtonList* list : lists)
        if (const CCommandButton* button = list->FindCommand(commandId)) return button->GetRect();
    // An absent button gives an empty rectangle at the origin, so a menu placed by it starts from
    // the upper left corner.
    return {0, 0, 0, 0};
}

BOOL CCommandController::IsRequestCommandEnabled(int commandId) const
{
    const CCommandButton* button = m_requestButtons.FindCommand(commandId);
    return button && !button->IsDisabled();
}

// The result points into the button itself, so it must not be kept beyond the next clearing of the
// request row.
const CCommandButtonInfo* CCommandController::FindRequestButtonInfo(int commandId) const
{
    const CCommandButton* button = m_requestButtons.FindCommand(commandId);
    return button ? &button->GetInfo() : nullptr;
}

// ---- Press, release and hover -----------------------------------------------------

int CCommandController::OnButtonDown(POINT point) { return RouteButton(point, &CCommandButtonList::Press); }

int CCommandController::OnButtonUp(POINT point) { return RouteButton(point, &CCommandButtonList::Release); }

int CCommandController::OnLButtonDown(UINT, int x, int y)
{
    const POINT point{x, y};
    // The target panel gets the click only if no button took it.
    return OnButtonDown(point) || OnClickTargetPanel(point) ? 1 : 0;
}

int CCommandController::OnLButtonUp(UINT, int x, int y) { return OnButtonUp(POINT{x, y}); }

int CCommandController::OnLButtonDblClk(UINT, int, int) { return IsWaiting() ? 1 : 0; }

int CCommandController::OnMButtonDown(UINT, int, int) { return IsWaiting() ? 1 : 0; }

int CCommandController::OnRButtonUp(UINT, int, int) { return IsWaiting() ? 1 : 0; }

void CCommandController::OnActivateApp(BOOL active)
{
    // The release may never arrive once the application has lost focus, so open presses are
    // cancelled and the hover is dropped too.
    if (!active) CancelButtonPress(FALSE);
}

int CCommandController::RouteButton(POINT point, int (CCommandButtonList::*action)(POINT, int&))
{
    if (!m_pScene) return 0;
    // While a reply is awaited the click counts as handled, which keeps it from starting another
    // command.
    if (m_bWaiting) return 1;
    CCommandButtonList* lists[3];
    GetButtonLists(lists);
    for (CCommandButtonList* list : lists) {
        int command = 0;
        if (!(list->*action)(point, command)) continue;
        // A button can take the event without yielding a command, which still ends the search. The
        // loop returns straight after the command because running one may rebuild the lists.
        if (command) OnCommandButton(command);
        return 1;
    }
    return 0;
}

void CCommandController::CancelButtonPress(BOOL keepHover)
{
    CCommandButtonList* lists[3];
    GetButtonLists(lists);
    for (CCommandButtonList* list : lists) {
        list->CancelPresses();
        if (!keepHover) list->DropHover();
    }
}

void CCommandController::TickButtons()
{
    if (!m_pScene) return;
    const BOOL allowed = Host().CanShowButtonTips();
    const POINT cursor = Host().GetCursorPosition();
    m_menuButtons.Tick(cursor, allowed);
    m_requestButtons.Tick(cursor, allowed);
    m_replyButtons.Tick(cursor, allowed);
}

void CCommandController::Draw(BOOL interfaceHidden)
{
    if (!m_pScene || interfaceHidden) return;
    for (const CCommandButtonList* list : {&m_menuButtons, &m_requestButtons, &m_replyButtons})
        for (int i = 0; i < list->GetCount(); ++i) Hud().DrawCommandButton(*list->GetAt(i));
    for (const auto& layer : m_panel)
        for (const STargetPanelItem& item : layer) Hud().DrawPanelItem(item);
    Hud().FinishCommandDraw();
}

// ---- Command menus --------------------------------------------------------------------

RECT CCommandController::PlaceMenu(const RECT& button, SIZE size, const RECT& area)
{
    LONG left = button.left;
    LONG top = button.bottom;
    // Right and bottom are corrected first, left and top last, so a menu larger than the area
    // keeps its upper left corner visible. A menu 100 wide under a button at 980 moves to 924 in
    // an area ending at 1024.
    if (left + size.cx > area.right) left = area.right - size.cx;
    if (top + size.cy > area.bottom) top = area.bottom - size.cy;
    if (left < area.left) left = area.left;
    if (top < area.top) top = area.top;
    return {left, top, left + size.cx, top + size.cy};
}

int CCommandController::ShowMenu(int menuId, const CMenuItemExList& items)
{
    if (m_menu.IsShown()) return 0;
    const RECT rect = PlaceMenu(GetButtonRect(menuId), Host().CalcMenuSize(items), Host().GetScreenRect());
    // The menu id is recorded only once the host has created the menu, so a failure leaves the
    // state unchanged.
    if (!Host().CreateCommandMenu(rect, items)) return 0;
    m_nShownMenuId = menuId;
    m_menu.Show(rect, items);
    tern_log("Note: menu %d shown (%zu items)\n", menuId, items.size());
    return 1;
}

void CCommandController::FillOwnMenuItems(int menuId, CMenuItemExList& items)
{
    const SOwnMenuFacts facts = World().GetOwnMenuFacts();
    std::vector<int> ids;
    switch (menuId) {
    case 1:
        // A leader gets 9 to 12. Others get 9 if the party flag is set and 13 if there are only
        // members; with neither, the list is 9 again.
        if (facts.bPartyFlag || facts.bPartyHasMembers)
            ids = facts.bPartyLeader ? std::vector<int>{9, 10, 11, 12} : std::vector<int>{facts.bPartyFlag ? 9 : 13};
        else
            ids = {9};
        break;
    case 2:
        ids = {15, 16, 17, 18};
        if (facts.bFlagByte) ids.insert(ids.end(), {134, 135});
        break;
    case 3: ids = {19, 20, 21}; break;
    case 4: ids = {22, 23, 24, 25}; break;
    case 5:
        ids = {27, 28};
        if (facts.bCompany) ids.push_back(29);
        ids.insert(ids.end(), {30, 31, 32, 26});
        break;
    case 6:
        ids = {33, 34, 35, 36};
        // Commands 139 and 37 are left out during either kind of battle, and 139 needs two further
        // facts besides.
        if (!SeaBattleRunning() && !LandBattleRunning()) {
            if (facts.bFlagByte && facts.bValue139) ids.push_back(139);
            ids.push_back(37);
        }
        break;
    default: break;
    }
    for (int id : ids) items.push_back({-1, GetCommandName(CommandTable(), id), id, 0});
}

int CCommandController::ShowOwnMenu(int menu)
{
    CMenuItemExList items;
    FillOwnMenuItems(menu, items);
    return items.empty() ? 0 : ShowMenu(menu, items);
}

// Closes quietly: unlike CloseMenu it plays no sound, passes no click on and leaves button presses
// alone.
void CCommandController::CloseCommandMenu()
{
    if (m_menu.IsShown()) {
        m_menu.Hide();
        Host().DestroyCommandMenu();
    }
    m_nShownMenuId = -1;
}

void CCommandController::CloseMenu(const POINT* point)
{
    if (m_menu.IsShown()) {
        // Kept so that a click on the button whose menu was open just closes it instead of opening
        // it again.
        const int shown = m_nShownMenuId;
        m_menu.Hide();
        Host().DestroyCommandMenu();
        const CCommandButton* other = point && !m_bWaiting ? m_menuButtons.HitTest(*point) : nullptr;
        if (other && !other->IsDisabled() && other->GetInfo().nMode == CCommandButtonInfo::MODE_PUSH &&
            other->GetCommandId() != shown) {
            // The click opens the other button's menu.
            Host().PostFrameMessage(WM_LBUTTONDOWN, MK_LBUTTON,
                                    LPARAM((DWORD(point->y) << 16) | (DWORD(point->x) & 0xFFFF)));
        } else if (!m_bWaiting && m_windows.empty() && !m_bYesNoOpen) {
            Host().PlaySoundEffect(SOUND_MENU_CLOSE);
        }
        m_nShownMenuId = -1;
    }
    // Runs even when no menu was shown; the hover is kept because the cursor may still be over a
    // button.
    CancelButtonPress(TRUE);
}

int CCommandController::BuildCommandMenu(CMenuItemExList& items)
{
    items.clear();
    for (int k = 1; k <= 6; ++k) {
        const CCommandButton* button = m_menuButtons.FindCommand(k);
        // Missing and disabled buttons add no items, which is how their state also blocks the
        // shortcuts checked against this list.
        if (!button || button->IsDisabled()) continue;
        FillOwnMenuItems(k, items);
    }
    return int(items.size());
}

int CCommandController::ExecuteShortcut(int commandId, BOOL withSound)
{
    if (!m_pScene || m_bWaiting || m_bCommandActive || Community().IsCardMode() || Host().IsModalWindowOpen() ||
        (GetStateFlags() & STATE_SUB_LIST_OR_EVENT))
        return 0;
    CMenuItemExList items;
    if (BuildCommandMenu(items) == 0) return 0;
    // A shortcut runs only if one of the currently usable own menus would offer the command, so it
    // can't reach commands that the menus withhold.
    const bool offered =
        std::any_of(items.begin(), items.end(), [&](const CMenuItemEx& item) { return item.nCommandId == commandId; });
    if (!offered || !ExecuteCommand(commandId)) return 0;
    // Reached only after the command has started, so a refused shortcut stays silent.
    if (withSound) Host().PlaySoundEffect(SOUND_TALK);
    return 1;
}
