/*
 * Gives a window its two draw lists, the child windows it owns and the arithmetic for placing
 * rectangles. OnCreate makes the lists and then calls the virtual BuildFrame; OnSize and OnMove
 * keep the lists' screen rectangles in step with the window, and OnDraw draws them. OnDestroy
 * closes the window's tips, releases the lists and ends the owned windows. CScreenMessageWindow
 * builds on this with a tile embedded in the object, which makes its order of destruction matter.
 */
#include "ui/rybasewindow.h"

#include "draw2d/fontmanager.h"
#include "ui/rybutton.h"
#include "ui/windowmanager.h"

IMPLEMENT_DYNAMIC(CRyBaseWindow, CDxWindow)

void AssignTipOwnerKey(DWORD* slot) { *slot = CDxWindowManager::GetInstance().NextTipOwnerKey(); }

CRyBaseWindow::~CRyBaseWindow() { EndFromDestructor(); }

// After Destroy has released the lists, the second release finds null pointers and does nothing,
// so the base destructor can run this again after a derived one.
void CRyBaseWindow::EndFromDestructor()
{
    if (HasParentOrChild() && this != CDxWindowManager::GetInstance().GetRootWindow()) Destroy();
    ReleaseDrawLinks();
}

// The lists must exist before BuildFrame, because SetFrameBrush does nothing without the window
// list. A derived OnCreate calls this first if it draws into a list. The pointers are overwritten
// here, so lists from an earlier creation must already be released.
void CRyBaseWindow::OnCreate()
{
    AssignTipOwnerKey(&m_dwTipKey);
    RECT rects[2];
    GetClientScreenRect(&rects[LIST_CLIENT]);
    GetWindowRect(&rects[LIST_WINDOW]);
    for (int which : {LIST_CLIENT, LIST_WINDOW}) m_pLinks[which] = NewWindowList(rects[which]);
    BuildFrame();
}

void CRyBaseWindow::BuildFrame() { SetFrameBrush(5, 0xFFFFFFFF); }

void CRyBaseWindow::SetFrameBrush(int style, D3DCOLOR colour)
{
    // One brush per window list: later calls change nothing until ReleaseDrawLinks clears the
    // slot.
    if (m_pListPrimitives[LIST_WINDOW] || !m_pLinks[LIST_WINDOW]) return;
    RECT r = m_rcWindow;
    // The list's origin is the window's corner, so (100, 50, 300, 150) becomes (0, 0, 200, 100).
    OffsetRect(&r, -r.left, -r.top);
    auto* brush = m_pLinks[LIST_WINDOW]->AddWindowBrushInRect(style, r, 0, colour);
    m_pListPrimitives[LIST_WINDOW] = brush;
}

void CRyBaseWindow::OnSize(int, int)
{
    if (m_pLinks[LIST_WINDOW]) {
        RECT r;
        GetWindowRect(&r);
        m_pLinks[LIST_WINDOW]->SetScreenRect(r);
        // Only the window list is set back to (0, 0); the client list keeps its origin, which
        // carries the scrolling.
        m_pLinks[LIST_WINDOW]->SetOrigin(nullptr);
    }
    if (m_pLinks[LIST_CLIENT]) {
        RECT r;
        GetClientScreenRect(&r);
        m_pLinks[LIST_CLIENT]->SetScreenRect(r);
    }
}

// The clip is a screen rectangle taken from the parent, so it is renewed along with the lists' own
// rectangles.
void CRyBaseWindow::OnMove(int, int)
{
    UpdateDrawClip();
    RECT r;
    if (m_pLinks[LIST_WINDOW]) {
        GetWindowRect(&r);
        m_pLinks[LIST_WINDOW]->SetScreenRect(r);
    }
    if (m_pLinks[LIST_CLIENT]) {
        GetClientScreenRect(&r);
        m_pLinks[LIST_CLIENT]->SetScreenRect(r);
    }
}

void CRyBaseWindow::UpdateDrawClip()
{
    if (!(m_dwStyle & STYLE_HIT_OUTSIDE_PARENT) || !m_pParent) return;
    RECT clip;
    m_pParent->GetClientScreenRect(&clip);
    for (CRyDrawLink* list : m_pLinks)
        if (list) list->SetClipRect(clip);
}

void CRyBaseWindow::OnDraw()
{
    C3DDevice* device = CDxWindowManager::GetInstance().GetDrawDevice();
    if (!device) return;
    // The frame and background under the contents.
    if (m_pLinks[LIST_WINDOW]) m_pLinks[LIST_WINDOW]->Draw(device);
    if (m_pLinks[LIST_CLIENT]) m_pLinks[LIST_CLIENT]->Draw(device);
}

void CRyBaseWindow::OnDestroy()
{
    // The closer is given the address of the key, so this comes before the key is zeroed.
    if (IDetailTipCloser* tips = CDxWindowManager::GetInstance().GetDetailTipCloser()) tips->CloseForOwner(&m_dwTipKey);
    m_dwTipKey = 0;
    CDxWindow::OnDestroy();
    ReleaseDrawLinks();
    DestroyOwnedWindows();
}

// The vector is moved out first, so m_owned is already empty if a window's destruction leads back
// here, and the loop's iterators stay valid. Windows no longer linked are only deleted.
void CRyBaseWindow::DestroyOwnedWindows()
{
    // Destroyed, then deleted.
    std::vector<std::unique_ptr<CDxWindow>> owned = std::move(m_owned);
    for (auto& window : owned)
        if (window->HasParentOrChild()) window->Destroy();
    owned.clear();
}

// Deleting the window list also releases its frame brush, so the slot is cleared with it; a later
// OnCreate can then set a new one.
void CRyBaseWindow::ReleaseDrawLinks()
{
    for (int which : {LIST_CLIENT, LIST_WINDOW}) {
        DeleteWindowList(m_pLinks[which]);
        m_pListPrimitives[which] = nullptr;
    }
}

// The caller owns the list and ends it with DeleteWindowList. Without a restore manager the list
// is simply not registered.
CRyDrawLink* NewWindowList(const RECT& screen)
{
    auto* list = new CRyDrawLink;
    list->SetScreenRect(screen);
    list->SetOrigin(nullptr);
    if (CRestoreManager* restore = GetRestoreManager()) restore->Register(list);
    return list;
}

void DeleteWindowList(CRyDrawLink*& list)
{
    if (!list) return;
    list->RemoveAll(TRUE);
    // Unregistered before the delete, or the manager would keep a pointer to freed memory.
    if (CRestoreManager* restore = GetRestoreManager()) restore->Unregister(list);
    delete list;
    list = nullptr;
}

void CRyBaseWindow::AddButtons(const SButtonRow* rows, int count)
{
    for (int i = 0; i < count; ++i) {
        auto* button = new CRyButton;
        // Adopted before Create, so the button is deleted with this window however Create ends.
        AdoptWindow(button);
        button->Create(rows[i].caption, rows[i].rect, rows[i].style, rows[i].id, this);
        button->ShowWindow(SHOW_ACTIVATE);
    }
}

CTextureButton* CRyBaseWindow::AddTextureButton(POINT at, DWORD style, int id, CDxWindow* parent,
                                                const STextureButtonFace& images)
{
    // The first image sets the button's size: at (10, 20), a 16 by 16 image gives (10, 20, 26,
    // 36).
    const SIZE size = GetGraphicSize(images[0]);
    auto* button = new CTextureButton;
    AdoptWindow(button);
    button->Create(RECT{at.x, at.y, at.x + size.cx, at.y + size.cy}, style, id, parent, images);
    button->ShowWindow(SHOW_ACTIVATE);
    return button;
}

CTextureCacheButton* CRyBaseWindow::AddFaceButton(POINT at, DWORD style, int id, CDxWindow* parent,
                                                  const SButtonFace& face)
{
    const SIZE size = face.GetSize();
    auto* button = new CTextureCacheButton;
    AdoptWindow(button);
    button->Create(RECT{at.x, at.y, at.x + size.cx, at.y + size.cy}, style, id, parent, face);
    button->ShowWindow(SHOW_ACTIVATE);
    return button;
}

CTextureButton* CRyBaseWindow::AddRadioButton(POINT at, DWORD style, int id, CDxWindow* parent)
{
    return AddTextureButton(at, style, id, parent, STextureButtonFace(357, 356, 357, 358, 357));
}

CTextureButton* CRyBaseWindow::AddCheckBox(POINT at, DWORD style, int id, CDxWindow* parent)
{
    return AddTextureButton(at, style, id, parent, STextureButtonFace(353, 354, 353, 355, 353));
}

// The window must come from new and be adopted once, since the unique_ptr deletes it. Null is
// ignored. The order of adoption is the index GetOwnedWindow uses.
void CRyBaseWindow::AdoptWindow(CDxWindow* window)
{
    if (window) m_owned.emplace_back(window);
}

RECT* CRyBaseWindow::GetLocalRect(RECT* out) const
{
    *out = RECT{0, 0, m_rcClient.right - m_rcClient.left, m_rcClient.bottom - m_rcClient.top};
    return out;
}

// Only right and bottom grow; left and top stay as given. With borders of 4 and a caption of 20, a
// client of (0, 0, 200, 100) becomes (0, 0, 208, 128). Either style bit of a pair is enough, and
// both together add the amount once.
void CRyBaseWindow::CalcWindowRect(RECT* out, const RECT& client, DWORD style)
{
    const SFrameMetrics& m = GetFrameMetrics();
    *out = client;
    if (style & (STYLE_RESIZABLE | STYLE_BORDER)) {
        out->right += 2 * m.borderWidth;
        out->bottom += 2 * m.borderHeight;
    }
    if (style & (STYLE_MOVABLE | STYLE_CAPTION)) out->bottom += m.captionHeight;
}

// ---------------------------------------------------------------------------
// Placement

namespace {

RECT Reference(BOOL local, const CRyBaseWindow* window)
{
    RECT r;
    if (!window) {
        CDxWindowManager::GetInstance().GetDesktopRect(&r);
    } else if (local) {
        const RECT& w = window->GetRect();
        r = RECT{0, 0, w.right - w.left, w.bottom - w.top};
    } else {
        window->GetWindowRect(&r);
    }
    return r;
}

}  // namespace

// Keeps the size: 200 by 100 in an 800 by 600 reference lands at (300, 250). A local result is not
// in screen coordinates, so it is not clamped to the desktop.
void CenterWindowRect(RECT* rect, BOOL local, const CRyBaseWindow* window)
{
    const RECT ref = Reference(local, window);
    const LONG width = rect->right - rect->left, height = rect->bottom - rect->top;
    rect->left = ref.left + (ref.right - ref.left - width) / 2;
    rect->top = ref.top + (ref.bottom - ref.top - height) / 2;
    rect->right = rect->left + width;
    rect->bottom = rect->top + height;
    if (!local) ClampRectToDesktop(rect);
}

// Keeps the size and sets left to 0: 200 by 50 in a reference 600 high gives (0, 550, 200, 600).
void DockRectBottom(RECT* rect, BOOL local, const CRyBaseWindow* window)
{
    const RECT ref = Reference(local, window);
    const LONG width = rect->right - rect->left, height = rect->bottom - rect->top;
    const LONG refHeight = ref.bottom - ref.top;
    *rect = RECT{0, refHeight - height, width, refHeight};
    if (!local) ClampRectToDesktop(rect);
}

void ClampRectToDesktop(RECT* rect)
{
    RECT desktop;
    CDxWindowManager::GetInstance().GetDesktopRect(&desktop);
    ClampRectInto(rect, desktop);
}

// Each amount moves its own side outwards; a negative one moves it inwards.
void InflateRectBy(RECT* rect, int left, int top, int right, int bottom)
{
    rect->left -= left;
    rect->top -= top;
    rect->right += right;
    rect->bottom += bottom;
}

void ClampRectInto(RECT* rect, const RECT& bounds)
{
    auto axis = [](LONG& low, LONG& high, LONG min, LONG max) {
        // A rectangle as large as the bounds or larger stays where it is on that axis. Past this
        // test at most one edge can stick out, so one shift is enough: 700 to 900 within 0 to 800
        // becomes 600 to 800.
        if (high - low >= max - min) return;
        LONG shift = 0;
        if (high > max) {
            shift = max - high;
        } else if (low < min) {
            shift = min - low;
        }
        low += shift;
        high += shift;
    };
    axis(rect->left, rect->right, bounds.left, bounds.right);
    axis(rect->top, rect->bottom, bounds.top, bounds.bottom);
}

IMPLEMENT_DYNAMIC(CScreenMessageWindow, CRyBaseWindow)

CScreenMessageWindow::~CScreenMessageWindow()
{
    // The member tile is destroyed before the base destructor runs, so leaving this to the base
    // would have it empty a list that still refers to a dead tile.
    if (HasParentOrChild()) Destroy();
    ReleaseDrawLinks();
}

BOOL CScreenMessageWindow::CreateOver(CDxWindow* parent, const WCHAR* text, int id)
{
    RECT area{0, 0, 0, 0};
    if (parent)
        area = RECT{0, 0, parent->GetRect().right - parent->GetRect().left,
                    parent->GetRect().bottom - parent->GetRect().top};
    m_strMessage = text ? text : u"";
    m_nMessageX = m_nMessageY = 0;
    if (text) {
        RECT measured;
        GetFontManager().MeasureText(text, &measured, 0, 0, 0);
        m_nMessageX = (area.right - (measured.right - measured.left)) / 2;
        // Two fifths of the height left over by the text: 20 high in 600 gives 580 * 2 / 5 = 232.
        m_nMessageY = (area.bottom - (measured.bottom - measured.top)) * 2 / 5;
    }
    return Create(area, MODE_TOP, STYLE_MODAL | STYLE_TOPMOST, id, parent);
}

void CScreenMessageWindow::OnCreate()
{
    CRyBaseWindow::OnCreate();
    m_dwElapsed = 0;
}

// Rebuilds the list on each call, so a change of alpha or message needs only another call. Alphas
// run from 0 to 255 and are shifted into the top byte: a tile alpha of 128 gives 0x80000000,
// half-transparent black. Higher bits are lost, so 256 would count as 0.
void CScreenMessageWindow::DrawScreen(int tileAlpha, BOOL withText, int textAlpha)
{
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (!list) return;
    list->RemoveAll(TRUE);
    list->Insert(&m_tile, 0);
    if (withText)
        list->AddText(m_strMessage.GetString(), m_nMessageX, m_nMessageY, 1,
                      (static_cast<D3DCOLOR>(textAlpha) << 24) | 0xFFFFFF, 0);
    m_tile.SetRectColour(list->GetOriginRect(), static_cast<D3DCOLOR>(tileAlpha) << 24);
}
