/*
 * Shows a ship's part slots as section sprites with one button per slot, inside a popup that waits
 * until the part data is there. The popup works on its creator's ship and look records: while the
 * sail slot count is 0 its timer asks for the parts once, SetPartsInfo writes the answer into
 * those records, and a later tick builds the children. In the diagram, SlotAt decides which slots
 * exist and where, and Refresh turns the ship and the slots into sprites and buttons. Slots must
 * be set after CreateAt, which empties them, and before Refresh.
 */
#include "windows/harbour/shippartsview.h"

#include "data/formatmsg.h"
#include "data/rulehelpers.h"
#include "draw2d/stillcache.h"
#include "game/commands/commandsends.h"
#include "hud/tips/detailinfo.h"
#include "settings/options.h"
#include "ui/screenoverlays.h"
#include "user/mfc_winapp.h"
#include "user/mfc_wnd.h"
#include "user/winuser.h"
#include "windows/common/hoverhelp.h"
#include "windows/common/shipparttips.h"
#include "windows/harbour/shiprows.h"

IMPLEMENT_DYNAMIC(CShipPartsButton, CStillShadowLampButton)
IMPLEMENT_DYNAMIC(CShipPartsInfoChild, CRyBaseWindow)
IMPLEMENT_DYNAMIC(CShipPartsInfoDrawChild, CRyBaseWindow)
IMPLEMENT_DYNAMIC(CShipPartsPopupWindow, CCommandBaseWindow)

namespace {

using hoverhelp::CursorInFrame;

constexpr D3DCOLOR kWhite = 0xFFFFFFFF;
// Section sprites are numbered from here: the offsets 6 to 11 used in Refresh give sprites 516 to
// 521.
constexpr DWORD kSectionBase = 510;

// The topmost primitive of the client list under the cursor whose id has
// the bit, null when none.
const CDrawPrimitive* HitUnderCursor(const CRyBaseWindow& window, DWORD bit)
{
    const CRyDrawLink* list = window.GetDrawLink(CRyBaseWindow::LIST_CLIENT);
    if (!list) return nullptr;
    // The bit is tested only on the primitive the hit test returns, so an untagged primitive on
    // top hides a tagged one below it.
    const CDrawPrimitive* hit = list->HitTest(list->ScreenToClientPoint(CursorInFrame()));
    return hit && (hit->GetId() & bit) ? hit : nullptr;
}

}  // namespace

// ---- Slot view ------------------------------------------------------------------------------

CShipPartsInfoChild::~CShipPartsInfoChild() { EndFromDestructor(); }

BOOL CShipPartsInfoChild::CreateAt(POINT at, DWORD style, int id, CDxWindow* parent)
{
    // A view that is created again starts with empty slots, so parts set before this call are
    // lost.
    for (CShipPartsData& slot : m_slots) slot = CShipPartsData();
    return CDxWindow::Create(RECT{at.x, at.y, at.x + WIDTH, at.y + HEIGHT}, MODE_CHILD, style, id, parent);
}

void CShipPartsInfoChild::SetSlot(int index, const CShipPartsData& part)
{
    if (index < 0 || index >= SLOTS) return;
    m_slots[index] = part;
}

// The position is written even when the slot is absent; an index outside 0 to 19 gives FALSE and
// (0, 0). The counts fill each range from its start: with three broadside cannons, slots 6, 7 and
// 8 exist and 9 and 10 don't.
BOOL CShipPartsInfoChild::SlotAt(int slot, POINT* at) const
{
    static constexpr int kSailX[6] = {16, 72, 128, 184, 240, 296};
    const BOOL single1 = m_ship.GetCannonSlot11() != 0;
    BOOL present = FALSE;
    POINT p{0, 0};
    if (slot >= 0 && slot <= 5) {
        present = slot < m_ship.GetSailSlots();
        p = {kSailX[slot], 0};
    } else if (slot >= 6 && slot <= 10) {
        present = slot - 6 < m_ship.GetCannonSlots();
        p = {kSailX[slot - 6], 168};
    } else if (slot == 11) {
        present = single1;
        p = {16, 112};
    } else if (slot == 12) {
        present = m_ship.GetCannonSlot12() != 0;
        p = {16, 224};
    } else if (slot >= 13 && slot <= 15) {
        present = slot - 13 < m_ship.GetArmorSlots();
        // The single cannon of slot 11 shares this row and pushes the armour 112 to the right:
        // slot 14 is at x 16 + 56 = 72 without it and at 184 with it. Refresh shifts the armour
        // section sprite by the same 112.
        p = {LONG(16 + 56 * (slot - 13) + (single1 ? 112 : 0)), 112};
    } else if (slot == 16 || slot == 17) {
        present = slot - 16 < m_ship.GetSpecialSlots();
        p = {slot == 16 ? 240 : 296, 56};
    } else if (slot == 18) {
        present = TRUE;
        p = {16, 56};
    } else if (slot == 19) {
        present = TRUE;
        p = {128, 56};
    }
    if (at) *at = p;
    return present;
}

// Rebuilds everything from m_ship and m_slots, so it can be called again after either changes;
// SetShip and SetSlot alone change nothing on screen.
void CShipPartsInfoChild::Refresh()
{
    for (CShipPartsButton& button : m_buttons)
        if (button.HasParentOrChild()) button.Destroy();
    // The buttons are gone, so the remembered slot is dropped too; otherwise ShowSlotTip would
    // refuse to open a tip for that slot again.
    m_nTipSlot = -1;
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (list) {
        // Removes the sections of an earlier call by their shared id, or they would pile up with
        // each refresh.
        list->RemoveById(SECTION_ID, TRUE);
        const BOOL single1 = m_ship.GetCannonSlot11() != 0;
        struct SSection {
            DWORD graphic;
            int x, y;
            DWORD user;
            BOOL shown;
        };
        // The fourth value is the section's tooltip number, which OnTimer adds to message 9557; it
        // follows the messages, not the order of the rows here.
        const SSection sections[] = {
            {kSectionBase + 6, 0, 0, 0, TRUE},
            {kSectionBase + 10, 0, 56, 6, TRUE},
            {kSectionBase + 7, 0, 168, 1, TRUE},
            {SINGLE_CANNON_SPRITE1, 0, 112, 2, single1},
            {SINGLE_CANNON_SPRITE2, 0, 224, 3, m_ship.GetCannonSlot12() != 0},
            {kSectionBase + 8, single1 ? 112 : 0, 112, 4, TRUE},
            {kSectionBase + 11, 112, 56, 7, TRUE},
            {kSectionBase + 9, 224, 56, 5, TRUE},
        };
        for (const SSection& s : sections) {
            if (!s.shown) continue;
            if (CSprite* sprite = list->AddSprite(s.graphic, s.x, s.y, 1, kWhite)) {
                sprite->SetId(SECTION_ID);
                sprite->SetUserValue(s.user);
            }
        }
    }
    // Read once for the whole pass: filled slots get their frame sprite and their enabled state
    // from what the window is now.
    const BOOL enabled = HasParentOrChild() && IsWindowEnabled();
    for (int slot = 0; slot < SLOTS; ++slot) {
        POINT at;
        if (!SlotAt(slot, &at)) continue;
        CShipPartsButton& button = m_buttons[slot];
        const CShipPartsData& part = m_slots[slot];
        if (part.GetItemId() == 0) {
            // The button starts 4 left of and 4 above the image position, so slot 0 at (16, 0)
            // gets its button at (12, -4). An empty slot has a button without picture or frame,
            // and it is disabled.
            if (!button.CreateAt(at.x - 4, at.y - 4, STYLE_EMPTY, FIRST_BUTTON + slot, this, SStillKey{}, 0xFFFFFFFF))
                continue;
            button.EnableWindow(0);
        } else {
            SStillKey key;
            // A part for which no picture key can be made gets no button at all; the remaining
            // slots are still built.
            if (!MakeItemStillKey(DWORD(part.GetItemId()), &key)) continue;
            if (!button.CreateAt(at.x - 4, at.y - 4, STYLE_PART, FIRST_BUTTON + slot, this, key,
                                 enabled ? FRAME_SPRITE : 0xFFFFFFFF))
                continue;
            button.EnableWindow(enabled);
        }
        button.ShowWindow(SHOW_NOACTIVATE);
    }
}

// Expects a slot from 0 to 19, which OnCommand has checked. A slot whose tip is already recorded
// is skipped, so repeated hover commands don't reopen it.
void CShipPartsInfoChild::ShowSlotTip(int slot)
{
    CDxWindow* parent = GetParent();
    // The parent's state counts here, not this view's own: the popup disables the slot view
    // itself, and that must not suppress the tips.
    if (parent && !parent->IsWindowEnabled()) return;
    if (m_slots[slot].GetItemId() == 0 || slot == m_nTipSlot) return;
    RECT screen;
    m_buttons[slot].GetWindowRect(&screen);
    ShowShipPartsDetailInfo(screen, m_slots[slot], GetTipOwnerSlot());
    m_nTipSlot = slot;
}

void CShipPartsInfoChild::OnCommand(int id, int code, int value)
{
    // Button ids run from 12000 to 12019, so id 12007 means slot 7; other ids go to the base
    // class.
    const int slot = id - FIRST_BUTTON;
    if (slot < 0 || slot >= SLOTS) {
        CRyBaseWindow::OnCommand(id, code, value);
        return;
    }
    CDxWindow* parent = GetParent();
    if (!parent) return;
    if (code == CDxButton::CODE_HOVER && value != 0) {
        ShowSlotTip(slot);
    } else if (code == CDxButton::CODE_MOUSE_LEAVE) {
        GetDetailInfoManager().CloseForOwner(GetTipOwnerSlot());
        m_nTipSlot = -1;
    } else if (code == CDxButton::CODE_CLICKED && m_slots[slot].GetItemId() != 0) {
        GetDetailInfoManager().CloseForOwner(GetTipOwnerSlot());
        m_nTipSlot = -1;
        // The parent receives this view's own id with the slot as the value, and decides what a
        // click means. The tip is closed before that.
        parent->PostCommand(GetId(), 0, slot);
    }
}

void CShipPartsInfoChild::OnTimer(DWORD ms)
{
    CRyBaseWindow::OnTimer(ms);
    if (!IsActive()) return;
    // The user value picks the text: the broadside section carries 1 and shows message 9558, and
    // the last value, 7, shows 9564.
    if (const CDrawPrimitive* hit = HitUnderCursor(*this, SECTION_ID); hit && hit->GetUserValue() <= 7)
        ShowTooltip(hit->GetScreenRect(), FormatGameMessage(9557 + hit->GetUserValue()));
}

// ---- Popup ----------------------------------------------------------------------------------

CShipPartsInfoDrawChild::~CShipPartsInfoDrawChild() { EndFromDestructor(); }

void CShipPartsInfoDrawChild::OnTimer(DWORD ms)
{
    CRyBaseWindow::OnTimer(ms);
    // This bit is the id Build gives to the load row.
    if (const CDrawPrimitive* hit = HitUnderCursor(*this, 0x80000000u))
        ShowTooltip(hit->GetScreenRect(), FormatGameMessage(9549));
}

CShipPartsPopupWindow::~CShipPartsPopupWindow() { EndFromDestructor(); }

// Both pointers are kept, so the records must outlive the window or its last use of them. A null
// ship leaves the slots empty and the timer idle; a null look gives the 3D view a default one.
BOOL CShipPartsPopupWindow::CreateFor(CRyShipData* ship, CShipInfo* look, CDxWindow* parent)
{
    m_pShip = ship;
    m_pLook = look;
    FillSlots();
    m_bRequested = FALSE;
    m_bBuilt = FALSE;
    RECT rect{0, 0, 756, 336};
    CenterCommandWindowRect(&rect);
    return CDxWindow::Create(rect, MODE_TOP, 0x10, WINDOW_ID, parent);
}

// Sorts the fitted parts by their own slot index, whatever their order in the ship's array. A part
// with an index outside 0 to 19 is left out, and of two parts with the same index the later one
// stays.
void CShipPartsPopupWindow::FillSlots()
{
    m_slots.RemoveAll();
    m_slots.SetSize(CShipPartsInfoChild::SLOTS);
    if (!m_pShip) return;
    const CShipPartsArray& fitted = m_pShip->GetPartsArray();
    for (INT_PTR i = 0; i < fitted.GetSize(); ++i) {
        CShipPartsData part = fitted.GetAt(i);
        const int slot = part.GetSlotIndex();
        if (slot >= 0 && slot < CShipPartsInfoChild::SLOTS) m_slots[slot] = part;
    }
}

void CShipPartsPopupWindow::OnCreate()
{
    CCommandBaseWindow::OnCreate();
    // The wait sign stays until Build hides it, once the parts are known.
    ShowNetWait(16, 16);
    static const SCommandButtonPair kButtons[] = {{4, ID_OK}};
    CreateCommandButtons(kButtons, 1);
    if (CDxWindow* ok = GetDlgItem(ID_OK)) ok->SetFocus();
}

void CShipPartsPopupWindow::OnCommand(int id, int code, int value)
{
    if (id == ID_OK) {
        if (code == 0) Close(0);
        return;
    }
    CCommandBaseWindow::OnCommand(id, code, value);
}

// Doesn't destroy the window here; it posts WINDOW_ID to the parent, which has to react to it. The
// result is 1 even without a parent.
int CShipPartsPopupWindow::Close(int withSound)
{
    if (withSound) PlaySoundEffect(1537, 0);
    if (CDxWindow* parent = GetParent()) parent->PostCommand(WINDOW_ID, 0, 0);
    return 1;
}

// Overwrites the creator's records, not a private copy. The ship passed in must be a different
// object from the stored one, whose parts are cleared before the copying starts. Nothing is built
// here: the next OnTimer sees a sail count above 0 and does that.
void CShipPartsPopupWindow::SetPartsInfo(const CRyShipData& ship, const CShipInfo& look)
{
    if (!m_pShip) return;
    m_pShip->SetSailSlots(ship.GetSailSlots());
    m_pShip->SetCannonSlots(ship.GetCannonSlots());
    m_pShip->SetCannonSlot11(ship.GetCannonSlot11());
    m_pShip->SetCannonSlot12(ship.GetCannonSlot12());
    m_pShip->SetArmorSlots(ship.GetArmorSlots());
    m_pShip->SetSpecialSlots(ship.GetSpecialSlots());
    m_pShip->GetPartsArray().RemoveAll();
    for (INT_PTR i = 0; i < ship.GetPartsArray().GetSize(); ++i) {
        CShipPartsData part = ship.GetPartsArray().GetAt(i);
        m_pShip->GetPartsArray().Add(part);
    }
    if (m_pLook) {
        for (int i = 0; i < 5; ++i) m_pLook->m_byBytes[i] = look.m_byBytes[i];
        m_pLook->m_values[0] = look.m_values[0];
        m_pLook->m_values[1] = look.m_values[1];
        m_pLook->m_dwValues[0] = look.m_dwValues[0];
    }
    FillSlots();
}

void CShipPartsPopupWindow::OnTimer(DWORD ms)
{
    CCommandBaseWindow::OnTimer(ms);
    if (!m_pShip) return;
    if (m_pShip->GetSailSlots() == 0) {
        // The part information is missing: asked for once.
        if (!m_bRequested) {
            if (ICommandSends* controller = &CommandSends()) controller->SendShipPartsValue(m_pShip->GetShipId());
            // Set after the first request so that the following ticks wait for the answer instead
            // of sending again.
            m_bRequested = TRUE;
        }
        return;
    }
    if (m_bBuilt) return;
    Build();
    m_bBuilt = TRUE;
    m_bRequested = FALSE;
}

// Needs a ship, which OnTimer has checked. Each child is created only if it has no window yet.
void CShipPartsPopupWindow::Build()
{
    HideNetWait();
    if (!m_view.HasParentOrChild() && m_view.CreateAt(8, 8, ID_VIEW, this)) {
        m_view.SetShip(m_pLook ? *m_pLook : CShipInfo(), m_pShip->GetLookValue());
        m_view.ShowWindow(SHOW_NOACTIVATE);
    }
    if (!m_slotView.HasParentOrChild() && m_slotView.CreateAt(POINT{390, 16}, 0x20, ID_SLOTS, this)) {
        m_slotView.ShowWindow(SHOW_NOACTIVATE);
        m_slotView.SetShip(*m_pShip);
        // The slots are filled only now because CreateAt has just cleared them, and Refresh then
        // draws the ship and parts together.
        for (int slot = 0; slot < CShipPartsInfoChild::SLOTS && slot < m_slots.GetSize(); ++slot)
            if (m_slots[slot].GetItemId() != 0) m_slotView.SetSlot(slot, m_slots[slot]);
        m_slotView.Refresh();
        // Disabled only after Refresh, which reads the enabled state to choose the frames and
        // enable the part buttons.
        m_slotView.EnableWindow(0);
    }
    if (!m_loadChild.HasParentOrChild() &&
        m_loadChild.CDxWindow::Create(RECT{652, 264, 736, 290}, MODE_CHILD, 0x20, ID_LOAD, this)) {
        m_loadChild.ShowWindow(SHOW_NOACTIVATE);
        // The row's id 0x80000000 is what the load child's timer looks for when it shows the
        // tooltip.
        if (CRyDrawLink* list = m_loadChild.GetDrawLink(LIST_CLIENT))
            AddShipLoadRow(*list, m_pShip->GetLoad(), m_pShip->GetLoadCapacity(), 0, 0, 1, 0x80000000u);
    }
    if (CRyDrawLink* list = GetDrawLink(LIST_CLIENT)) list->AddVerticalLine(370, 16, 4, 274, 3, kWhite);
}
