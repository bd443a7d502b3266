/*
 * Looks commands up in the data table and runs the mouse handling of button rows. Press() marks
 * the button under the point and fires push buttons at once; Release() fires the other modes, but
 * only on a button that is still pressed. Tick() moves the single hover of a row and its tip. A
 * row owns its buttons, so the hover has to be dropped before they are destroyed. The popup menu
 * keeps no command logic and hands choices and closing to the controller.
 */
#include "game/commands/commandbuttons.h"

#include <algorithm>

#include "data/datatable.h"
#include "game/commands/commandcontroller.h"
#include "game/commands/commandhost.h"

namespace {

// A null table and an unknown id both come back as null, so the lookups below need one test for
// the two cases.
const CDataCommand* FindCommand(const CDataCommandTable* table, int id)
{
    return table ? table->Find(DWORD(id)) : nullptr;
}

}  // namespace

int GetCommandGroup(int category)
{
    static constexpr int groups[6] = {1, 2, 3, 1, 2, 4};
    // The remainder takes the sign of the category in C++, so a negative one is shifted up by 6:
    // -1 gives index 5 and group 4, while 8 gives index 2 and group 3.
    const int index = category % 6;
    return groups[index < 0 ? index + 6 : index];
}

CString GetCommandName(const CDataCommandTable* table, int id)
{
    const CDataCommand* command = FindCommand(table, id);
    return command ? command->GetName() : CString();
}

int GetCommandCategory(const CDataCommandTable* table, int id)
{
    const CDataCommand* command = FindCommand(table, id);
    return command ? command->GetCategory() : 0;
}

int GetCommandImageNumber(const CDataCommandTable* table, int id)
{
    const CDataCommand* command = FindCommand(table, id);
    return command ? command->GetImageNumber() : -1;
}

int GetCommandButtonImage(const CDataCommandTable* table, int id)
{
    const int n = GetCommandImageNumber(table, id);
    // Images come in blocks of three starting at 1: number 0 gives 1 and number 4 gives 13. The
    // missing number -1 would give -2, so it is replaced by image 1.
    return n == -1 ? 1 : 3 * n + 1;
}

CCommandButtonInfo::CCommandButtonInfo(const CDataCommandTable* table, int id, int mode, int gap)
    : nCommandId(id), nMode(mode), nGap(gap)
{
    // When the lookup fails the group stays 0, which differs from all groups of GetCommandGroup(),
    // as those run from 1 to 4.
    if (const CDataCommand* command = FindCommand(table, id)) {
        nCategory = command->GetCategory();
        nGroup = GetCommandGroup(nCategory);
    }
}

// ---- CCommandButton ------------------------------------------------------------

void CCommandButton::SetDisabled(BOOL disabled)
{
    m_dwState = disabled ? (m_dwState | STATE_DISABLED) : (m_dwState & ~DWORD(STATE_DISABLED));
}

void CCommandButton::SetPressed(BOOL pressed)
{
    m_dwState = pressed ? (m_dwState | STATE_PRESSED) : (m_dwState & ~DWORD(STATE_PRESSED));
}

void CCommandButton::SetSet(BOOL set) { m_dwState = set ? (m_dwState | STATE_SET) : (m_dwState & ~DWORD(STATE_SET)); }

// The look bits have their own values, so the state cannot be passed on as it is: STATE_SET is
// 0x1, which as a look would mean pressed. Hover is kept outside the state and joined here.
DWORD CCommandButton::GetLook() const
{
    DWORD look = 0;
    if (IsDisabled()) look |= LOOK_DISABLED;
    if (IsSet()) look |= LOOK_SET;
    if (m_bHover) look |= LOOK_HOVER;
    if (IsPressed()) look |= LOOK_PRESSED;
    return look;
}

BOOL CCommandButton::HitTest(POINT point) const
{
    // The right and bottom edges are exclusive, so two buttons that share an edge never both
    // match. With left 10 and right 20, x 19 hits and x 20 does not.
    return point.x >= m_rect.left && point.x < m_rect.right && point.y >= m_rect.top && point.y < m_rect.bottom;
}

// ---- CCommandButtonList ------------------------------------------------------------

CCommandButtonList::~CCommandButtonList() { DropHover(); }

CCommandButton* CCommandButtonList::Add(const CCommandButtonInfo& info, const RECT& rect, int image, BOOL animated,
                                        const CString& tip)
{
    // Each button is allocated separately, so the returned pointer and m_pHovered stay valid while
    // the vector grows, until Clear() or the destructor frees the buttons.
    m_buttons.push_back(std::make_unique<CCommandButton>(info, rect, image, animated, tip));
    return m_buttons.back().get();
}

void CCommandButtonList::Clear()
{
    // The hover goes first because DropHover() writes to the hovered button, which must still
    // exist.
    DropHover();
    m_buttons.clear();
}

CCommandButton* CCommandButtonList::FindCommand(int commandId) const
{
    for (const auto& button : m_buttons)
        if (button->GetCommandId() == commandId) return button.get();
    return nullptr;
}

CCommandButton* CCommandButtonList::HitTest(POINT point) const
{
    // The later button lies on top.
    for (auto it = m_buttons.rbegin(); it != m_buttons.rend(); ++it)
        if ((*it)->HitTest(point)) return it->get();
    return nullptr;
}

RECT CCommandButtonList::GetBoundingRect() const
{
    RECT bounds = {0, 0, 0, 0};
    // The first rectangle is taken whole. Merging it with the zero rectangle would stretch the
    // union to the screen origin.
    bool first = true;
    for (const auto& button : m_buttons) {
        const RECT& r = button->GetRect();
        if (first) {
            bounds = r;
            first = false;
            continue;
        }
        bounds.left = std::min(bounds.left, r.left);
        bounds.top = std::min(bounds.top, r.top);
        bounds.right = std::max(bounds.right, r.right);
        bounds.bottom = std::max(bounds.bottom, r.bottom);
    }
    return bounds;
}

void CCommandButtonList::Enable(int commandId, BOOL enable)
{
    for (const auto& button : m_buttons)
        if (commandId == -1 || button->GetCommandId() == commandId) button->SetDisabled(!enable);
}

int CCommandButtonList::Press(POINT point, int& commandId)
{
    commandId = 0;
    CCommandButton* button = HitTest(point);
    // A press away from the hovered button, including one outside the row, closes that button's
    // tip at once instead of waiting for the next Tick().
    if (m_pHovered && m_pHovered != button) DropHover();
    if (!button) return 0;
    // A disabled button still returns 1, so the click counts as handled and does not pass through
    // to whatever lies beneath.
    if (button->IsDisabled()) return 1;
    const int mode = button->GetInfo().nMode;
    // A radio button that is already set takes the press without effect, and a button still held
    // down does not play the sound again.
    if ((mode == CCommandButtonInfo::MODE_RADIO && button->IsSet()) || button->IsPressed()) return 1;
    button->SetPressed(TRUE);
    if (m_pHost) m_pHost->PlaySoundEffect(CCommandController::SOUND_TALK);
    // MODE_PUSH is the only negative mode. The other modes leave the command id at 0 here and
    // report it from Release().
    if (mode < 0) commandId = button->GetCommandId();
    return 1;
}

int CCommandButtonList::Release(POINT point, int& commandId)
{
    commandId = 0;
    CCommandButton* button = HitTest(point);
    if (!button) return 0;
    bool fired = false;
    // The release counts only on the button that took the press. Pressing A and letting go over B
    // finds B unpressed, so nothing fires and CancelPresses() frees A.
    if (button->IsPressed() && !button->IsDisabled()) {
        button->SetPressed(FALSE);
        const int mode = button->GetInfo().nMode;
        if (mode == CCommandButtonInfo::MODE_TOGGLE) {
            button->SetSet(!button->IsSet());
            fired = true;
        } else if (mode == CCommandButtonInfo::MODE_RADIO) {
            // A set radio button does not fire again, and nothing in this method clears it.
            if (!button->IsSet()) {
                button->SetSet(TRUE);
                fired = true;
            }
        } else if (mode >= 0) {
            fired = true;
        }
    }
    // A push button also ends up in the cancelling branch, since it already fired on the press. So
    // does a button that was disabled while held down.
    if (fired)
        commandId = button->GetCommandId();
    else
        CancelPresses();
    return 1;
}

void CCommandButtonList::CancelPresses()
{
    for (const auto& button : m_buttons) button->SetPressed(FALSE);
}

void CCommandButtonList::DropHover()
{
    if (!m_pHovered) return;
    m_pHovered->SetHover(FALSE);
    // The pointer is cleared before the HUD is called, so the row already counts as not hovered
    // while the tip closes.
    m_pHovered = nullptr;
    if (m_pHud) m_pHud->CloseButtonTip(this);
}

void CCommandButtonList::Tick(POINT cursor, BOOL tipsAllowed)
{
    // While tips are not allowed the present hover is left as it is, neither moved nor dropped.
    if (!tipsAllowed) return;
    CCommandButton* button = HitTest(cursor);
    // A disabled button counts as no button, so one that becomes disabled under the cursor loses
    // its hover and tip.
    if (button && button->IsDisabled()) button = nullptr;
    // Leaving here while the cursor rests on the same button keeps the tip from being shown anew
    // on each tick.
    if (button == m_pHovered) return;
    DropHover();
    if (!button) return;
    m_pHovered = button;
    button->SetHover(TRUE);
    if (m_pHud && !button->GetTip().IsEmpty()) m_pHud->ShowButtonTip(this, button->GetRect(), button->GetTip());
}

// ---- CCommandMenu ----------------------------------------------------------------------

int CCommandMenu::OnItemNotify(int code, int commandId)
{
    CCommandController& controller = m_owner;
    // Both choosing codes have the same effect. A code not listed here returns 0 as unhandled.
    if (code == NOTIFY_CHOOSE || code == NOTIFY_CHOOSE2) {
        controller.OnCommandButton(commandId);
        return 1;
    }
    if (code == NOTIFY_CLOSE) {
        controller.CloseMenu(nullptr);
        return 1;
    }
    return 0;
}

int CCommandMenu::OnLButtonDown(POINT client, SIZE border)
{
    const LONG width = m_rect.right - m_rect.left;
    const LONG height = m_rect.bottom - m_rect.top;
    // Client coordinates start inside the frame, so the borders reach below zero: with width 100
    // and a border of 3, x from -3 to 102 is inside.
    if (client.x >= -border.cx && client.x < width + border.cx && client.y >= -border.cy &&
        client.y < height + border.cy)
        return 1;
    // The menu's corner is added to get screen coordinates: with the menu at left 800, a click at
    // client x -20 becomes 780.
    const POINT screen = {client.x + m_rect.left, client.y + m_rect.top};
    m_owner.CloseMenu(&screen);
    return 1;
}
