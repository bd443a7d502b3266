/*
 * Gives HUD parts their shared services and runs the image buttons on their draw lists. A part
 * takes a tip owner key on opening and closes its tips by that key; its draw lists are registered
 * for restoring as long as they live. A button list turns screen points into buttons and remembers
 * the hovered and the pressed one: a press marks a button, the frame update makes its look follow
 * the cursor, and a release over the same button yields its command id. Button state changes end
 * in Refresh, which picks the visible image.
 */
#include "hud/parts/operationparts.h"

#include <cmath>

#include "draw2d/drawmanagers.h"
#include "draw2d/uitables.h"
#include "hud/hudmanagers.h"
#include "hud/tips/texttips.h"
#include "settings/sound/soundsystem.h"
#include "ui/windowmanager.h"
#include "win32/timeapi.h"

namespace {
constexpr double kPi = 3.14159265358979323846;

void CloseTipFor(const DWORD* owner)
{
    if (CDetailInfoManager* tips = CDetailInfoManager::Find()) tips->CloseForOwner(owner);
}

// An empty first rectangle is replaced, not joined: (0, 0, 0, 0) with (10, 5, 30, 25) gives the
// second, where a plain union would stretch it to the origin. Refresh relies on this for its first
// image.
RECT UnionRect(const RECT& a, const RECT& b)
{
    if (a.right <= a.left || a.bottom <= a.top) return b;
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}
}  // namespace

BOOL IsPointFreeOfWindows(POINT client)
{
    CDxWindowManager* windows = CDxWindowManager::Find();
    if (!windows) return TRUE;
    // A modal window blocks every point, also those outside it.
    return windows->GetWindowAtPoint(client) == nullptr && windows->GetModalWindow() == nullptr;
}

BOOL IsWindowAtPoint(POINT client)
{
    CDxWindowManager* windows = CDxWindowManager::Find();
    return windows && windows->GetWindowAtPoint(client) != nullptr;
}

POINT GetHudCursorPosition()
{
    CDxCursorManager* cursor = CDxCursorManager::Find();
    // Without a cursor manager the point is (-1, -1), just outside the client area.
    return cursor ? cursor->GetClientPosition() : POINT{-1, -1};
}

// ---- COperationParts ----------------------------------------------------------------

void COperationParts::OnOpen() { AssignTipOwnerKey(&m_dwOwner); }

void COperationParts::OnClose()
{
    // The tip is found by the key, so it must be closed before the key is cleared.
    CloseTipFor(&m_dwOwner);
    m_dwOwner = 0;
}

void COperationParts::CloseOwnTip() const { CloseTipFor(&m_dwOwner); }

C3DDevice* COperationParts::DrawDevice() { return GetOperationManager().GetDrawDevice(); }

CRyDrawLink* COperationParts::NewDrawLink(const RECT& screen)
{
    auto* link = new CRyDrawLink();
    link->SetScreenRect(screen);
    link->SetOriginXY(0, 0);
    if (CRestoreManager* restore = GetRestoreManager()) restore->Register(link);
    return link;
}

// The restore manager holds the pointer, so the list is unregistered before it is deleted. The
// caller's pointer becomes null, and a second call with it does nothing.
void COperationParts::DeleteDrawLink(CRyDrawLink*& link)
{
    if (!link) return;
    link->RemoveAll(TRUE);
    if (CRestoreManager* restore = GetRestoreManager()) restore->Unregister(link);
    delete link;
    link = nullptr;
}

// ---- COperationButton -----------------------------------------------------------------

COperationButton::~COperationButton() = default;

void COperationButton::Refresh()
{
    // Pressed comes before disabled: a button with both flags shows its down image if it has one.
    int shown = IMAGE_NORMAL;
    if (IsPressed())
        shown = IMAGE_DOWN;
    else if (IsDisabled())
        shown = IMAGE_DISABLED;
    // A state without its image shows the normal one.
    if (!m_pImages[shown]) shown = IMAGE_NORMAL;
    RECT bounds{};
    for (int i = 0; i < IMAGE_COUNT; ++i) {
        if (!m_pImages[i]) continue;
        m_pImages[i]->SetVisible(i == shown);
        // Hidden images count too, so the bounds, and the tip placed by them, don't jump when the
        // state changes.
        bounds = UnionRect(bounds, m_pImages[i]->GetRect());
    }
    m_rcBounds = bounds;
    // A pressed button without a down image falls back to the normal one and gets no down overlay.
    if (m_pDownOverlay) m_pDownOverlay->SetVisible(shown == IMAGE_DOWN && m_pImages[IMAGE_DOWN] != nullptr);
    if (m_pGlowOverlay) m_pGlowOverlay->SetVisible(!IsDisabled());
}

// The hover image replaces the others only on an enabled button that isn't pressed. The tip
// doesn't depend on that: a disabled button, or one without a hover image, still explains itself.
void COperationButton::OnHoverEnter(CDrawPrimitiveLink* link, const DWORD* owner)
{
    if (m_pImages[IMAGE_HOVER] && !IsDisabled() && !IsPressed()) {
        for (int i = 0; i < IMAGE_COUNT; ++i)
            if (m_pImages[i]) m_pImages[i]->SetVisible(i == IMAGE_HOVER);
        if (m_pDownOverlay) m_pDownOverlay->SetVisible(FALSE);
    }
    if (m_nTipKind < DETAIL_INFO_NONE && link && m_pTipData) {
        if (CDetailInfoManager* tips = CDetailInfoManager::Find())
            tips->OpenDetailInfo(m_nTipKind, link->LocalToScreenRect(m_rcBounds), *m_pTipData, owner);
    }
}

void COperationButton::OnHoverLeave(CDrawPrimitiveLink*, const DWORD* owner)
{
    // Without a hover image OnHoverEnter changed no image, so there is nothing to put back.
    if (m_pImages[IMAGE_HOVER]) Refresh();
    CloseTipFor(owner);
}

int COperationButton::OnPress()
{
    if (!IsPressed()) {
        PlaySoundEffect(SOUND_PRESS, 0);
        SetPressed(TRUE);
    }
    return -1;
}

// A return of 0 also stands for "not pressed", so a button needs a command id other than 0 for its
// click to be noticed.
DWORD COperationButton::OnRelease()
{
    if (!IsPressed()) return 0;
    SetPressed(FALSE);
    return m_dwCommand;
}

void COperationButton::SetDisabled(BOOL disabled)
{
    m_dwState = disabled ? (m_dwState | STATE_DISABLED) : (m_dwState & ~STATE_DISABLED);
    Refresh();
}

void COperationButton::SetPressed(BOOL pressed)
{
    m_dwState = pressed ? (m_dwState | STATE_PRESSED) : (m_dwState & ~STATE_PRESSED);
    Refresh();
}

void COperationButton::SetTipText(const WCHAR* text)
{
    m_nTipKind = DETAIL_INFO_TIP;
    m_pTipData = std::make_unique<STipTextData>(CString(text ? text : u""));
}

// The old data is dropped in any case. Until new data is put in through GetTipData the button
// opens no tip, as OnHoverEnter needs both kind and data.
int COperationButton::SetTipKind(int kind)
{
    m_pTipData.reset();
    m_nTipKind = DETAIL_INFO_NONE;
    if (kind < 0 || kind >= DETAIL_INFO_NONE) return 0;
    m_nTipKind = kind;
    return 1;
}

CDrawPrimitive* COperationButton::GetFirstVisibleImage() const
{
    for (CDrawPrimitive* image : m_pImages)
        if (image && image->IsVisible()) return image;
    return nullptr;
}

// ---- COperationButtonList ------------------------------------------------------------

COperationButtonList::COperationButtonList() { AssignTipOwnerKey(&m_dwOwner); }

COperationButtonList::~COperationButtonList()
{
    CloseTipFor(&m_dwOwner);
    m_dwOwner = 0;
}

// Touches no button, only the pointers to them, unlike ReleaseAll, which calls the buttons and
// restores their look.
void COperationButtonList::Reset()
{
    CloseTipFor(&m_dwOwner);
    m_pHovered = nullptr;
    m_pPressed = nullptr;
}

// Tests the rectangles of all state images, visible or not, but not the overlays; disabled buttons
// are found too, and callers check for them. If buttons overlap, the first in the list wins.
COperationButton* COperationButtonList::HitTest(POINT screen) const
{
    if (!m_pLink) return nullptr;
    const RECT& list = m_pLink->GetScreenRect();
    // Images lie relative to the list: with its corner at (860, 610) the screen point (870, 740)
    // becomes (10, 130).
    const POINT local{screen.x - list.left, screen.y - list.top};
    for (POSITION pos = GetHeadPosition(); pos;) {
        COperationButton* button = GetNext(pos);
        for (int i = 0; i < COperationButton::IMAGE_COUNT; ++i) {
            CDrawPrimitive* image = button->GetImage(i);
            if (!image) continue;
            const RECT r = image->GetRect();
            if (r.left < r.right && r.top < r.bottom && local.x >= r.left && local.x < r.right && local.y >= r.top &&
                local.y < r.bottom)
                return button;
        }
    }
    return nullptr;
}

int COperationButtonList::OnLButtonDown(UINT, POINT screen)
{
    m_pPressed = nullptr;
    COperationButton* button = HitTest(screen);
    if (!button || button->IsDisabled()) return 0;
    m_pPressed = button;
    button->OnPress();
    // The tip gives way to the press, though the button stays the hovered one.
    CloseTipFor(&m_dwOwner);
    return 1;
}

DWORD COperationButtonList::OnLButtonUp(UINT, POINT screen)
{
    DWORD result = 0;
    COperationButton* button = HitTest(screen);
    // Press and release must meet the same button; dragging onto another one gives no command.
    if (button && button == m_pPressed) result = button->OnRelease();
    m_pPressed = nullptr;
    // Without a command all buttons are let go, also one that was pressed and then left by the
    // cursor.
    if (result == 0) ReleaseAll();
    return result;
}

void COperationButtonList::ReleaseAll()
{
    for (POSITION pos = GetHeadPosition(); pos;) {
        COperationButton* button = GetNext(pos);
        if (button->IsPressed()) button->SetPressed(FALSE);
    }
    // The pressed flags are already cleared, so the Refresh in here shows the image at rest and
    // not the down image.
    if (m_pHovered) m_pHovered->OnHoverLeave(m_pLink, &m_dwOwner);
    CloseTipFor(&m_dwOwner);
    m_pHovered = nullptr;
    m_pPressed = nullptr;
}

void COperationButtonList::OnActivateApp(BOOL active)
{
    if (!active) ReleaseAll();
}

// Half a sine wave every 500 ms, so the level rises and falls but never drops below 127: 0 ms
// gives 127, 125 ms is 45 degrees and gives 217, 250 ms gives 255.
int COperationButtonList::BlinkLevel(DWORD milliseconds)
{
    const int degrees = static_cast<int>((milliseconds % 500) * 180 / 500);
    return 127 + static_cast<int>(128.0 * std::sin(degrees * kPi / 180.0));
}

void COperationButtonList::Update(BOOL appActive)
{
    if (IsEmpty()) return;
    const int level = std::clamp(BlinkLevel(timeGetTime()), 0, 255);
    // The same level in red, green and blue: 217 is 0xD9, which makes 0xFFD9D9D9.
    const D3DCOLOR grey = 0xFF000000u | DWORD(level) << 16 | DWORD(level) << 8 | DWORD(level);
    const DWORD glowAlpha = DWORD(GetBlinkAlpha() / 2);
    for (POSITION pos = GetHeadPosition(); pos;) {
        COperationButton* button = GetNext(pos);
        CDrawPrimitive* normal = button->GetImage(COperationButton::IMAGE_NORMAL);
        if (button->IsBlinking() && normal) normal->SetColour(grey);
        CDrawPrimitive* glow = button->GlowOverlay();
        CDrawPrimitive* visible = button->GetFirstVisibleImage();
        if (glow && visible) {
            // The glow takes the place of the image now visible and is added to what lies below by
            // its alpha. Colour 0 has no alpha, so a blinking button shows no glow.
            glow->SetRect(visible->GetRect());
            glow->SetColour(button->IsBlinking() ? 0 : (glowAlpha << 24 | 0xFFFFFFu));
            glow->SetBlend(D3DBLEND_SRCALPHA, D3DBLEND_ONE);
        }
    }
    // In the background the colours keep moving, but the hover state stays as it is.
    if (!appActive) return;
    const POINT cursor = GetHudCursorPosition();
    COperationButton* under = nullptr;
    if (IsPointFreeOfWindows(cursor)) {
        under = HitTest(cursor);
        if (m_pPressed && !m_pPressed->IsDisabled()) {
            // While a button is held only its look follows the cursor.
            m_pPressed->SetPressed(under == m_pPressed);
            return;
        }
        if (under) {
            // Staying on the same button must not enter it again, or its tip would be reopened
            // every frame.
            if (under == m_pHovered) return;
            // The old button is left first: both use the list's one owner key, so leaving
            // afterwards would close the new tip.
            if (m_pHovered) m_pHovered->OnHoverLeave(m_pLink, &m_dwOwner);
            m_pHovered = under;
            under->OnHoverEnter(m_pLink, &m_dwOwner);
            return;
        }
    }
    // Reached with no button under the cursor, or with a window in the way.
    if (m_pHovered) m_pHovered->OnHoverLeave(m_pLink, &m_dwOwner);
    m_pHovered = nullptr;
}

// The slots are references into the button, so setting them to null keeps it from pointing at
// removed images. The buttons stay in the list, but HitTest no longer finds them.
void COperationButtonList::RemoveImages()
{
    if (!m_pLink) return;
    for (POSITION pos = GetHeadPosition(); pos;) {
        COperationButton* button = GetNext(pos);
        auto drop = [this](CDrawPrimitive*& primitive) {
            if (primitive) m_pLink->Remove(primitive, TRUE);
            primitive = nullptr;
        };
        for (int i = 0; i < COperationButton::IMAGE_COUNT; ++i) drop(button->Image(i));
        drop(button->DownOverlay());
        drop(button->GlowOverlay());
    }
}

void COperationButtonList::SetButtonEnabled(DWORD id, BOOL enable)
{
    for (POSITION pos = GetHeadPosition(); pos;) {
        COperationButton* button = GetNext(pos);
        // True only if the state has to change; !! makes any non-zero BOOL comparable. A needless
        // SetDisabled would call Refresh and wipe out the hover image. All buttons with this id
        // are changed.
        if (button->GetCommandId() == id && button->IsDisabled() == !!enable) button->SetDisabled(!enable);
    }
}

void COperationButtonList::SetAllButtonsEnabled(BOOL enable)
{
    for (POSITION pos = GetHeadPosition(); pos;) {
        COperationButton* button = GetNext(pos);
        if (button->IsDisabled() == !!enable) button->SetDisabled(!enable);
    }
}

// Answers for the first button with the id; an unknown id counts as not enabled.
BOOL COperationButtonList::IsButtonEnabled(DWORD id) const
{
    for (POSITION pos = GetHeadPosition(); pos;) {
        const COperationButton* button = GetNext(pos);
        if (button->GetCommandId() == id) return !button->IsDisabled();
    }
    return FALSE;
}
