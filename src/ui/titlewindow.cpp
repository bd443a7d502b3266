/*
 * Shows a title banner across the top of the screen: a plate with an optional picture, followed by
 * a text strip that scrolls when its text is too wide. ShowTitleWindow rebuilds the single
 * CRyTitleWindow kept in the holder, and its Layout draws the plate and creates or moves the
 * CNeonWindow strip beside it. The strip lays out its own text on creation, resize or SetText, and
 * OnTimer then moves it. The holder also remembers the last picture and message shown.
 */
#include "ui/titlewindow.h"

#include <algorithm>
#include <memory>

#include "data/formatmsg.h"
#include "draw2d/decoration.h"
#include "draw2d/fontmanager.h"
#include "draw2d/imagefont.h"
#include "draw2d/stillcache.h"
#include "ui/windowmanager.h"

IMPLEMENT_DYNAMIC(CNeonWindow, CRyBaseWindow)
IMPLEMENT_DYNAMIC(CRyTitleWindow, CRyBaseWindow)

namespace {

CTitleWindowHolder& Holder() { return CTitleWindowHolder::Current(); }

constexpr DWORD kBannerStyle = CDxWindow::STYLE_TOPMOST | CDxWindow::STYLE_NO_INPUT;

SIZE Measure(const std::u16string& text)
{
    RECT r{0, 0, 0, 0};
    GetFontManager().MeasureText(text.c_str(), &r, 0, -1, -1);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

}  // namespace

// ---------------------------------------------------------------------------
// Text strip

BOOL CNeonWindow::Create(const RECT& rect, int id, CDxWindow* parent, const WCHAR* text, D3DCOLOR colour,
                         D3DCOLOR shadow)
{
    // Colours and text are stored before the window is created, because OnCreate lays the text out
    // from them.
    m_colour = colour;
    m_shadow = shadow;
    m_text = text ? text : u"";
    return CDxWindow::Create(rect, MODE_CHILD, STYLE_HIT_OUTSIDE_PARENT, id, parent);
}

void CNeonWindow::SetText(const WCHAR* text)
{
    m_text = text ? text : u"";
    Layout();
}

void CNeonWindow::OnCreate()
{
    CRyBaseWindow::OnCreate();
    Layout();
}

void CNeonWindow::OnSize(int moved, int resized)
{
    CRyBaseWindow::OnSize(moved, resized);
    Layout();
}

void CNeonWindow::ReleaseDrawLinks()
{
    CRyBaseWindow::ReleaseDrawLinks();
    // m_pText points to an object in the draw list, so it is cleared with the lists; OnTimer then
    // does nothing until the next Layout.
    m_pText = nullptr;
}

void CNeonWindow::Layout()
{
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (!list) return;
    list->RemoveAll(TRUE);
    m_pText = nullptr;
    // Each new layout restarts the scroll from the left edge.
    m_pos.x = 0;
    m_shown.clear();
    if (m_text.empty()) return;
    const SIZE size = Measure(m_text);
    m_nLoopWidth = size.cx;
    m_nTextHeight = size.cy;
    const LONG width = m_rcClient.right - m_rcClient.left, height = m_rcClient.bottom - m_rcClient.top;
    // Text that does not fit is drawn twice with a wide space between, and the loop width is that
    // of one copy plus the space. For text 300 wide and a space of 16 the loop is 316. Text that
    // fits is drawn once and stays still.
    if (width < size.cx) {
        const std::u16string looped = m_text + u"\u3000";
        m_nLoopWidth = Measure(looped).cx;
        m_shown = looped + m_text;
    } else {
        m_shown = m_text;
    }
    m_pos.y = (height - m_nTextHeight) / 2;
    m_pText = m_shadow ? list->AddShadowText(m_shown.c_str(), m_pos.x, m_pos.y, 0, m_colour, m_shadow, -1)
                       : list->AddText(m_shown.c_str(), m_pos.x, m_pos.y, 0, m_colour, -1);
}

void CNeonWindow::OnTimer(DWORD ms)
{
    const LONG width = m_rcClient.right - m_rcClient.left;
    if (!m_pText || width >= m_nLoopWidth) return;
    // The speed is 16 pixels a second, rounded per tick: 100 ms gives 1.6, so 2 pixels. The
    // minimum of 1 keeps short ticks from stopping the text.
    const int step = std::max(MulDiv(static_cast<int>(ms), 160, 10000), 1);
    m_pos.x -= step;
    // After one full loop the second copy stands where the first began, so jumping forward by the
    // loop width shows no seam: with a loop of 316, x = -317 becomes -1.
    if (m_pos.x <= -m_nLoopWidth) m_pos.x += m_nLoopWidth;
    m_pText->MoveTo(m_pos.x, m_pos.y);
}

// ---------------------------------------------------------------------------
// Banner

CRyTitleWindow::~CRyTitleWindow()
{
    if (HasParentOrChild() && this != CDxWindowManager::GetInstance().GetRootWindow()) Destroy();
}

BOOL CRyTitleWindow::Create(CDxWindow* parent, int picture, int message, BOOL centred)
{
    m_nPicture = picture;
    m_nMessage = message;
    RECT screen;
    CDxWindowManager::GetInstance().GetDesktopRect(&screen);
    const LONG sw = screen.right - screen.left;
    RECT r{screen.left, 4, screen.right, 40};
    if (centred) {
        // The height is rounded up to a multiple of 256, widened to 4:3, rounded up to a multiple
        // of 4 and capped at the screen width. For 1920 x 1080 that is 1280, then 1706, then 1708,
        // so the banner runs from 106 to 1814.
        const LONG rows = (screen.bottom - screen.top + 255) / 256 * 256;
        LONG w = rows * 4 / 3;
        w = (w + 3) / 4 * 4;
        w = std::min(w, sw);
        r.left = (sw - w) / 2;
        r.right = r.left + w;
    }
    return CDxWindow::Create(r, MODE_TOP, kBannerStyle, ID_BANNER, parent);
}

void CRyTitleWindow::OnScreenSizeChange()
{
    RECT screen;
    CDxWindowManager::GetInstance().GetDesktopRect(&screen);
    // Top 4 and height 36 match the 4 to 40 band used by Create.
    MoveWindow(screen.left, 4, screen.right - screen.left, 36);
}

void CRyTitleWindow::OnCreate()
{
    CRyBaseWindow::OnCreate();
    Layout();
}

void CRyTitleWindow::OnSize(int moved, int resized)
{
    CRyBaseWindow::OnSize(moved, resized);
    Layout();
}

void CRyTitleWindow::Layout()
{
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (!list) return;
    list->RemoveAll(TRUE);
    const CStillCache* pictures = GetStillCache(4);
    // A negative picture number means no picture; its width then counts as 0 and the plate takes
    // its minimum of 88.
    const LONG picture = m_nPicture >= 0 && pictures ? pictures->GetImageSize(0, static_cast<DWORD>(m_nPicture)).cx : 0;
    const LONG plate = std::max<LONG>(picture + 48, 88);
    list->AddSprite(590, 16, 0, 1, 0xFFFFFFFF);
    // The middle piece fills the space between the end pieces and is left out when that is empty.
    // A picture 100 wide gives a plate of 148: the middle is 60 wide from x = 60, and the right
    // piece starts at 120.
    if (plate >= 89)
        if (CSprite* middle = list->AddSprite(591, 60, 0, 1, 0xFFFFFFFF))
            middle->SetSize(plate - 88, middle->GetRect().bottom);
    list->AddSprite(592, plate - 28, 0, 1, 0xFFFFFFFF);
    if (m_nPicture >= 0) list->AddStill(4, 0, static_cast<DWORD>(m_nPicture), 40, 6, 2, 0xFFFFFFFF);
    const LONG cw = m_rcClient.right - m_rcClient.left, ch = m_rcClient.bottom - m_rcClient.top;
    auto* back = new CTitleBackLine;
    // This reference belongs to the draw list; no pointer to the line is kept here.
    back->AddRef();
    list->Insert(back, 0);
    back->SetRectColour(RECT{0, 4, cw, 32}, 0xFFFFFFFF);
    const RECT strip{plate + 24, 0, cw, ch};
    // The strip is a member that outlives a single layout, so later calls only move it. Its title
    // is set at creation, and a negative message number gives an empty one.
    if (m_strip.HasParentOrChild()) {
        m_strip.MoveWindow(strip.left, strip.top, strip.right - strip.left, strip.bottom - strip.top);
    } else {
        const WCHAR* title = m_nMessage >= 0 ? FormatGameMessage(static_cast<DWORD>(m_nMessage)) : u"";
        if (m_strip.Create(strip, ID_STRIP, this, title, 0xFF000000, 0x40404040)) m_strip.ShowWindow(SHOW_NOACTIVATE);
    }
}

CTitleWindowHolder::~CTitleWindowHolder()
{
    // The window is taken down before the unique_ptr member deletes its object.
    if (title && title->HasParentOrChild()) title->Destroy();
}

CRyTitleWindow& GetTitleWindow()
{
    std::unique_ptr<CRyTitleWindow>& title = Holder().title;
    // Creates only the object on first use; the window itself comes from ShowTitleWindow.
    if (!title) title = std::make_unique<CRyTitleWindow>();
    return *title;
}

void ShowTitleWindow(int picture, int message, BOOL centred)
{
    CRyTitleWindow& banner = GetTitleWindow();
    // An open banner is destroyed first, so the new picture, message and width go through a full
    // Create.
    if (banner.HasParentOrChild()) banner.Destroy();
    Holder().lastPicture = picture;
    Holder().lastMessage = message;
    if (banner.Create(nullptr, picture, message, centred)) banner.ShowWindow(CDxWindow::SHOW_NOACTIVATE);
}

void HideTitleWindow()
{
    // Reads the holder directly, since GetTitleWindow would create a banner just to hide it. The
    // object and the remembered numbers stay.
    CRyTitleWindow* title = Holder().title.get();
    if (title && title->HasParentOrChild()) title->Destroy();
}

int GetTitleWindowImage() { return Holder().lastPicture; }
int GetTitleWindowText() { return Holder().lastMessage; }

void DestroyTitleWindow()
{
    HideTitleWindow();
    Holder().title.reset();
}
