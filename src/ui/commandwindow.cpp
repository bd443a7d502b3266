/*
 * Supplies what the command windows share: a background, a strip of buttons along the bottom, an
 * error box, a waiting sign and the watch over a server request. CreateCommandButtons records the
 * buttons' distances from the right and bottom edges, and OnSize uses them to move the buttons
 * with the window. While a request is pending, OnTimer adds up the waiting time for
 * CheckRequestTimeout, and OnRequestAnswer ends the request. Timeout and refusal both lead to
 * ShowError, after which confirming the box closes the whole window.
 */
#include "ui/commandwindow.h"

#include <algorithm>
#include <cstring>

#include "data/formatmsg.h"
#include "ui/windowmanager.h"

IMPLEMENT_DYNAMIC(CCommandBaseWindow, CRyBaseWindow)

namespace {

SButtonFaceEx FaceOf(DWORD group, DWORD image) { return SButtonFaceEx::ThreeStates(group, image); }

}  // namespace

CCommandBaseWindow::CCommandBaseWindow() = default;

CCommandBaseWindow::~CCommandBaseWindow()
{
    // Both helper windows have this one as parent, so they are taken down before it.
    if (m_errorBox.HasParentOrChild()) m_errorBox.Destroy();
    if (m_netWait.HasParentOrChild()) m_netWait.Destroy();
    if (HasParentOrChild() && this != CDxWindowManager::GetInstance().GetRootWindow()) Destroy();
}

// The name comes from the runtime class, so a derived window needs its own DECLARE_DYNAMIC to be
// told apart.
const char* CCommandBaseWindow::GetWindowClassName() const { return GetRuntimeClass()->m_lpszClassName; }

BOOL CCommandBaseWindow::IsKindOf(const char* windowClass) const
{
    // Compares the exact class name; the name of a base class does not match.
    return std::strcmp(GetWindowClassName(), windowClass) == 0;
}

void CenterCommandWindowRect(RECT* rect)
{
    RECT screen;
    CDxWindowManager::GetInstance().GetDesktopRect(&screen);
    const LONG w = rect->right - rect->left, h = rect->bottom - rect->top;
    rect->left = (screen.right - screen.left - w) / 2;
    // Leaving out 124 pixels of height puts the window 62 above the true centre: 300 high on a 768
    // screen gives a top of 172 instead of 234.
    rect->top = (screen.bottom - screen.top - h - 124) / 2;
    rect->right = rect->left + w;
    rect->bottom = rect->top + h;
}

RECT CenteredCommandWindowRect(LONG width, LONG height)
{
    RECT r{0, 0, width, height};
    CenterCommandWindowRect(&r);
    return r;
}

RECT CCommandBaseWindow::BackgroundRect() const
{
    return RECT{0, 0, (m_rcWindow.right - m_rcWindow.left) - 4, (m_rcWindow.bottom - m_rcWindow.top) - 30};
}

void CCommandBaseWindow::OnCreate()
{
    CRyBaseWindow::OnCreate();
    EndRequest(FALSE);
}

void CCommandBaseWindow::BuildFrame()
{
    CRyDrawLink* list = GetDrawLink(LIST_WINDOW);
    // A background already registered is kept, so a repeated call adds no second one.
    if (!list || GetListPrimitive(LIST_WINDOW)) return;
    CPatchBrush* back;
    if (m_dwStyle & STYLE_GREY) {
        auto* brush = new CWindowBrush;
        brush->AddRef();
        list->Insert(brush, 0);
        brush->Setup(7, BackgroundRect(), 0xFFFFFFFF);
        back = brush;
    } else {
        auto* brush = new CCommandWindowBrush;
        brush->AddRef();
        list->Insert(brush, 0);
        brush->Setup(BackgroundRect(), 0xFFFFFFFF);
        back = brush;
    }
    // OnSize sets the rectangle itself, with margins of 4 and 30, so the brush must not follow the
    // window.
    back->SetFollowSize(FALSE);
    SetListPrimitive(LIST_WINDOW, back);
}

void CCommandBaseWindow::OnSize(int moved, int resized)
{
    CRyBaseWindow::OnSize(moved, resized);
    if (CDrawPrimitive* back = GetListPrimitive(LIST_WINDOW)) {
        const LONG cw = m_rcClient.right - m_rcClient.left, ch = m_rcClient.bottom - m_rcClient.top;
        back->SetRect(RECT{0, 0, cw - 4, ch - 30});
    }
    // Without CreateCommandButtons there are no recorded distances, and a strip made by
    // CreateButtonBack alone stays where it is.
    if (!m_bLayout || !m_pStrip) return;
    const LONG w = m_rcWindow.right - m_rcWindow.left, h = m_rcWindow.bottom - m_rcWindow.top;
    const LONG sw = m_rcStrip.right - m_rcStrip.left, sh = m_rcStrip.bottom - m_rcStrip.top;
    m_pStrip->SetRect(RECT{w - sw, h - sh, w, h});
    for (const SResize::SButton& anchor : m_anchors) {
        // A button destroyed in the meantime is skipped.
        CDxWindow* button = GetDlgItem(anchor.commandId);
        if (!button) continue;
        // The anchors hold distances to the button's left and top: a button 100 from the right
        // edge moves from x = 200 to x = 300 when the width grows from 300 to 400.
        button->MoveWindow(w - anchor.right, h - anchor.bottom, anchor.width, anchor.height);
    }
}

void CCommandBaseWindow::OnScreenSizeChange() { Close(0); }

void CCommandBaseWindow::ReleaseDrawLinks()
{
    // Dropped before the base releases the draw lists, so that OnSize and CreateButtonBack do not
    // use a strip that is gone.
    m_pStrip = nullptr;
    CRyBaseWindow::ReleaseDrawLinks();
}

void CCommandBaseWindow::OnDestroy()
{
    CRyBaseWindow::OnDestroy();
    // The next creation must not move buttons by the distances of this one.
    m_bLayout = FALSE;
    m_anchors.clear();
}

CTextureCacheButton* CCommandBaseWindow::MakeButton(const RECT& rect, DWORD style, int id, CStillCache* cache,
                                                    const SButtonFaceEx& face)
{
    auto* button = new CTextureCacheButton;
    // The button is handed over before CreateEx, so the failing path returns null without deleting
    // it here.
    AdoptWindow(button);
    if (!button->CreateEx(rect, style, id, this, cache, face)) return nullptr;
    button->ShowWindow(SHOW_NOACTIVATE);
    return button;
}

void CCommandBaseWindow::CreateButtonBack(const RECT& rect, UINT layer)
{
    CRyDrawLink* list = GetDrawLink(LIST_WINDOW);
    if (!list) return;
    // One strip at a time: a second call replaces the first.
    if (m_pStrip) list->Remove(m_pStrip, TRUE);
    auto* strip = new CCommandButtonBackBrush;
    strip->AddRef();
    list->Insert(strip, layer);
    strip->Setup(rect, (m_dwStyle & STYLE_GREY) ? 0xFFB0B0B0 : 0xFFFFFFFF);
    m_pStrip = strip;
}

void CCommandBaseWindow::CreateCommandButtons(const SCommandButtonPair* pairs, int count)
{
    CStillCache* faces = GetStillCache(5);
    LONG sum = 0;
    for (int i = 0; i < count; ++i) sum += GetButtonImageSize(pairs[i].face).cx;
    const LONG w = m_rcClient.right - m_rcClient.left, h = m_rcClient.bottom - m_rcClient.top;
    // The strip is 88 wider than its buttons, of which 16 lie to their right. Two buttons of 60 in
    // a client width of 400 give a strip from 192 and buttons at 264 and 324.
    const RECT strip{w - sum - 88, h - 32, w, h};
    CreateButtonBack(strip, 0);
    m_rcStrip = strip;
    m_bLayout = TRUE;
    m_anchors.clear();
    LONG x = w - 16;
    // Placed from the right edge leftwards, so going backwards through the pairs shows them in
    // their given order.
    for (int i = count - 1; i >= 0; --i) {
        const SIZE size = GetButtonImageSize(pairs[i].face);
        const RECT r{x - size.cx, h - 28, x, h - 28 + size.cy};
        MakeButton(r, 0x100000, pairs[i].commandId, faces, FaceOf(0, pairs[i].face));
        m_anchors.push_back({pairs[i].commandId, w - r.left, h - r.top, size.cx, size.cy});
        x -= size.cx;
    }
}

void CCommandBaseWindow::AddButtons(const SButtonDef* rows, int count, DWORD style)
{
    AddButtonsFromSet(rows, count, 5, 0, style);
}

void CCommandBaseWindow::AddButtonsFromSet(const SButtonDef* rows, int count, int cache, DWORD group, DWORD style)
{
    CStillCache* set = GetStillCache(cache);
    if (!set) return;
    for (int i = count - 1; i >= 0; --i) {
        const SIZE size = set->GetImageSize(group, rows[i].face);
        // For a right-aligned row x is the right edge: x = 200 with a face 60 wide starts at 140.
        const LONG left = rows[i].rightAligned ? rows[i].x - size.cx : rows[i].x;
        MakeButton(RECT{left, rows[i].y, left + size.cx, rows[i].y + size.cy}, style, rows[i].commandId, set,
                   FaceOf(group, rows[i].face));
    }
}

// The buttons stand edge to edge from the given point. No anchors are recorded, so OnSize does not
// move them.
void CCommandBaseWindow::AddButtonRow(const SCommandButtonPair* pairs, int count, POINT at, DWORD style)
{
    CStillCache* faces = GetStillCache(5);
    LONG x = at.x;
    for (int i = 0; i < count; ++i) {
        const SIZE size = GetButtonImageSize(pairs[i].face);
        MakeButton(RECT{x, at.y, x + size.cx, at.y + size.cy}, style, pairs[i].commandId, faces,
                   FaceOf(0, pairs[i].face));
        x += size.cx;
    }
}

void CCommandBaseWindow::OnTimer(DWORD ms)
{
    // The time stands still once the request is done or the error box is up.
    if (IsRequestPending() && !IsRequestDone() && !IsErrorShown()) AddRequestWaited(ms);
}

int CCommandBaseWindow::CheckRequestTimeout()
{
    // A wait of exactly kTimeout still counts as in time. Later calls may return 1 again, but
    // ShowError ignores them while its box is open.
    if (!IsRequestPending() || GetRequestWaited() <= kTimeout) return 0;
    ShowError(FormatGameMessage(1176));
    return 1;
}

int CCommandBaseWindow::OnRequestAnswer(int result, int serial)
{
    // The serial keeps a late answer to an earlier request from ending the current one.
    if (!IsRequestPending() || serial != GetRequestSerial()) return 1;
    if (result != 1) ShowError(FormatGameMessage(1139));
    EndRequest(result == 1);
    return 1;
}

void CCommandBaseWindow::ShowError(const WCHAR* text)
{
    if (IsErrorShown()) return;
    // The window is disabled only after the box exists; otherwise a failed creation would lock it
    // with nothing to confirm.
    if (!m_errorBox.Create(ID_ERROR_BOX, this, text, 1)) return;
    m_errorBox.ShowWindow(SHOW_ACTIVATE);
    EnableWindow(0);
}

void CCommandBaseWindow::OnCommand(int id, int code, int value)
{
    // Id 0 stands for no close command. Other codes of the close button are swallowed here.
    if (id != 0 && id == GetCloseCommandId()) {
        if (code == 0) Close(0);
        return;
    }
    if (id != ID_ERROR_BOX) {
        CRyBaseWindow::OnCommand(id, code, value);
        return;
    }
    if (code != 0) return;
    m_errorBox.Destroy();
    // Undoes the disabling by ShowError before the window closes.
    EnableWindow(1);
    Close(0);
}

void CCommandBaseWindow::ShowNetWait(int x, int y)
{
    if (m_netWait.HasParentOrChild()) {
        const RECT& r = m_netWait.GetRect();
        // Moves the sign only when its place has changed, so repeated calls with the same point
        // cost little.
        if (r.left != x || r.top != y) m_netWait.MoveWindow(x, y, r.right - r.left, r.bottom - r.top);
        return;
    }
    if (m_netWait.Create(POINT{x, y}, ID_NET_WAIT, this)) m_netWait.ShowWindow(SHOW_NOACTIVATE);
}

void CCommandBaseWindow::HideNetWait()
{
    // Without a sign the method leaves at once and so does not take the activation from another
    // window.
    if (!m_netWait.HasParentOrChild()) return;
    m_netWait.Destroy();
    SetActiveWindow();
}
