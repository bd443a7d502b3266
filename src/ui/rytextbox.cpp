/*
 * Shows wrapped text in a child window, with an optional scroll bar and web addresses that can be
 * clicked. New text, a requested line, a resize or a scroll bar move sets m_bRebuild, and the next
 * OnTimer runs Layout, which replaces the text primitive and updates the scroll range. The same
 * tick then finds the link under the mouse and recolours the links. ParseLinks fills two tables
 * that work together: m_glyphs leads from a glyph to a link number, m_addresses from that number
 * to the address. The drawing list lives from OnCreate to ReleaseDrawLinks, and code that needs it
 * returns early without it.
 */
#include "ui/rytextbox.h"

#include <string>
#include <string_view>

#include "draw2d/drawmanagers.h"
#include "draw2d/fontmanager.h"
#include "framework/gameframe.h"
#include "ui/windowmanager.h"
#include "user/mfc_winapp.h"
#include "user/winuser.h"
#include "win32/codepage.h"

IMPLEMENT_DYNAMIC(CRyTextBox, CRyBaseWindow)

namespace {

bool IsLineBreak(WCHAR c) { return c == u'\n' || c == u'\r' || c == u'\f'; }

}  // namespace

CRyTextBox::~CRyTextBox()
{
    // Destroyed here so that this class's own steps still run.
    if (HasParentOrChild() && this != CDxWindowManager::GetInstance().GetRootWindow()) Destroy();
    ReleaseDrawLinks();
}

BOOL CRyTextBox::Create(const RECT& rect, DWORD style, int id, CDxWindow* parent)
{
    // The loop covers the LINE_GAP entry as well as the sides, and it overwrites margins set
    // before Create.
    for (int& margin : m_margins) margin = 4;
    m_nPendingLine = -1;
    m_nHovered = -1;
    m_addresses.InitHashTable(17);
    return CDxWindow::Create(rect, MODE_CHILD, style, id, parent);
}

const SFrameMetrics& CRyTextBox::GetFrameMetrics()
{
    static const SFrameMetrics metrics{0, 0, 0, 0, 0};
    return metrics;
}

void CRyTextBox::SetText(const WCHAR* text)
{
    // The filtered copy is finished before m_text is assigned, so the argument may point into
    // m_text itself. Tabs are dropped, and null gives an empty text.
    std::u16string copy;
    for (const WCHAR* p = text; p && *p; ++p)
        if (*p != u'\t') copy += *p;
    m_text = copy.c_str();
    m_bRebuild = 1;
}

void CRyTextBox::ClearText()
{
    m_text = u"";
    m_bRebuild = 1;
}

void CRyTextBox::ScrollToLine(int line)
{
    // The line waits for Layout because the scroll range of a new text is not known before then.
    // ScrollToLine may thus be called before or after SetText within the same tick. A negative
    // line only causes a new layout.
    m_nPendingLine = line;
    m_bRebuild = 1;
}

RECT CRyTextBox::TextRect() const
{
    RECT r{0, 0, m_rcClient.right - m_rcClient.left, m_rcClient.bottom - m_rcClient.top};
    if (HasScrollBar()) r.right -= SCROLL_WIDTH;
    if (r.right < r.left) r.right = r.left;
    return r;
}

// ---------------------------------------------------------------------------
// Links

void CRyTextBox::ParseLinks(const CStringW& text)
{
    m_addresses.RemoveAll();
    m_glyphs.RemoveAll();
    const std::u16string_view all(text.GetString(), static_cast<std::size_t>(text.GetLength()));
    // Numbers start at 1 and run on through both prefixes, so the -1 of "nothing hovered" matches
    // no link. All http addresses are numbered before the https ones, whatever their order in the
    // text.
    int link = 1;
    for (const std::u16string_view prefix : {std::u16string_view(u"http://"), std::u16string_view(u"https://")}) {
        std::size_t from = 0;
        for (std::size_t start; (start = all.find(prefix, from)) != std::u16string_view::npos; ++link) {
            // An address runs to the next line break or the end of the text, so spaces do not end
            // it. The search for the same prefix resumes there.
            std::size_t end = start;
            while (end < all.size() && !IsLineBreak(all[end])) ++end;
            const std::u16string_view chars = all.substr(start, end - start);
            // The address is kept to its first MAX_ADDRESS bytes.
            const int size = static_cast<int>(chars.size());
            // The first call, without a buffer, only returns the number of bytes needed; the
            // second one converts.
            const int needed = WideCharToMultiByte(CP_ACP, 0, chars.data(), size, nullptr, 0, nullptr, nullptr);
            std::string bytes(static_cast<std::size_t>(needed > 0 ? needed : 0), '\0');
            if (needed > 0) WideCharToMultiByte(CP_ACP, 0, chars.data(), size, bytes.data(), needed, nullptr, nullptr);
            if (bytes.size() > MAX_ADDRESS) bytes.resize(MAX_ADDRESS);
            SAddress entry;
            entry.link = link;
            entry.address = CStringA(bytes.c_str(), static_cast<int>(bytes.size()));
            m_addresses.SetAt(link, entry);
            // Line breaks have no glyph.
            int glyph = static_cast<int>(start);
            for (std::size_t i = 0; i < start; ++i)
                if (IsLineBreak(all[i])) --glyph;
            for (std::size_t i = start; i < end; ++i) m_glyphs.AddTail(SHttpInfo{link, glyph++});
            from = end;
        }
    }
}

BOOL CRyTextBox::LookupAddress(int link, CStringA* address) const
{
    SAddress entry;
    if (!m_addresses.Lookup(link, entry)) return FALSE;
    if (address) *address = entry.address;
    return TRUE;
}

int CRyTextBox::LinkUnderMouse()
{
    // Works from the current cursor position rather than a message's point, so the timer and the
    // click handler get their answer the same way.
    if (!(m_dwStyle & STYLE_LINKS) || !m_pTextList || !m_pText) return -1;
    POINT p = GetCursorManager().GetClientPosition();
    ScreenToClient(&p);
    const RECT window{0, 0, m_rcWindow.right - m_rcWindow.left, m_rcWindow.bottom - m_rcWindow.top};
    // Tested before the scroll origin is added; otherwise glyphs scrolled out of view could be
    // hit.
    if (!PtInRect(&window, p)) return -1;
    const POINT origin = m_pTextList->GetOrigin();
    // Moves the point into the list's scrolled coordinates: y 30 in the window with an origin of
    // 200 is compared with glyphs around y 230.
    p.x += origin.x;
    p.y += origin.y;
    const RECT at = m_pText->GetRect();
    const int count = m_pText->GetGlyphCount();
    for (POSITION pos = m_glyphs.GetHeadPosition(); pos;) {
        const SHttpInfo& info = m_glyphs.GetNext(pos);
        // The index was counted from characters, so it is checked against the primitive's real
        // glyph count before use.
        if (info.glyph < 0 || info.glyph >= count) continue;
        const SImageFontGlyph* g = m_pText->GetGlyph(info.glyph);
        RECT r{g->left, g->top, g->right, g->bottom};
        OffsetRect(&r, at.left, at.top);
        // The first glyph under the point decides.
        if (PtInRect(&r, p)) return LookupAddress(info.link, nullptr) ? info.link : -1;
    }
    return -1;
}

BOOL CRyTextBox::HitLink(CStringA* address)
{
    const int link = LinkUnderMouse();
    return link >= 0 && LookupAddress(link, address);
}

void CRyTextBox::ColourLinks()
{
    if (!m_pText) return;
    const int count = m_pText->GetGlyphCount();
    for (POSITION pos = m_glyphs.GetHeadPosition(); pos;) {
        const SHttpInfo& info = m_glyphs.GetNext(pos);
        if (info.glyph < 0 || info.glyph >= count) continue;
        // Every link is coloured again on each call, which also returns the link hovered before to
        // its normal colour. Only the lower two corners change on hover.
        const D3DCOLOR lower = info.link == m_nHovered ? kHoveredBottom : kLinkBottom;
        const D3DCOLOR corners[4] = {kLinkTop, kLinkTop, lower, lower};
        m_pText->SetGlyphColours(info.glyph, corners);
    }
    m_pText->SetDirty(TRUE);
}

// ---------------------------------------------------------------------------
// Layout and scrolling

CImageFont* CRyTextBox::CreateTextPrimitive(const WCHAR* text)
{
    if (!m_pTextList) return nullptr;
    // Links are read from the unwrapped text, because a line break put in by wrapping would cut a
    // long address short. Without STYLE_LINKS the tables are left alone.
    if (m_dwStyle & STYLE_LINKS) ParseLinks(CStringW(text));
    const int width = TextRect().right - m_margins[MARGIN_LEFT] - m_margins[MARGIN_RIGHT];
    CStringW lines;
    GetFontManager().WrapText(lines, text, width);
    return m_pTextList->AddText(lines.GetString(), m_margins[MARGIN_LEFT], m_margins[MARGIN_TOP], 0, m_colour,
                                m_margins[LINE_GAP]);
}

void CRyTextBox::UpdateScroll()
{
    if (!m_pTextList) return;
    RECT r;
    GetClientScreenRect(&r);
    const RECT text = m_pText ? m_pText->GetRect() : RECT{0, 0, 0, 0};
    // With margins and line gap at 4 and a text 100 high, the content is 4 + 4 + 100 - 4 = 104.
    const int content =
        m_margins[MARGIN_TOP] + m_margins[MARGIN_BOTTOM] + (text.bottom - text.top) - m_margins[LINE_GAP];
    if (HasScrollBar() && m_scroll.HasParentOrChild()) {
        const LONG width = r.right - r.left, height = r.bottom - r.top;
        // The bar is placed relative to this window, so only the width and height of the screen
        // rectangle are used, taken before it is narrowed for the text.
        m_scroll.SetWindowRect(RECT{width - SCROLL_WIDTH, 0, width, height});
        r.right -= SCROLL_WIDTH;
        if (r.right < r.left) r.right = r.left;
        m_scroll.SetRange(content, height);
        // Read after SetRange, so the origin follows the position the bar holds under the new
        // range.
        POINT origin{0, m_scroll.GetPos()};
        m_pTextList->SetOrigin(&origin);
    }
    m_pTextList->SetScreenRect(r);
}

void CRyTextBox::Layout()
{
    if (m_pText && m_pTextList) m_pTextList->Remove(m_pText, TRUE);
    m_pText = nullptr;
    m_pText = CreateTextPrimitive(m_text.GetString());
    UpdateScroll();
    if (m_nPendingLine >= 0) {
        if (m_scroll.HasParentOrChild()) m_scroll.SetScrollPos(m_nPendingLine * GetStep());
        if (m_pTextList) {
            POINT origin{0, m_scroll.GetPos()};
            m_pTextList->SetOrigin(&origin);
        }
        m_nPendingLine = -1;
    }
    // Cleared last, so a flag raised by OnVScroll while the layout moves the bar does not cause
    // another one.
    m_bRebuild = 0;
}

void CRyTextBox::OnTimer(DWORD ms)
{
    CRyBaseWindow::OnTimer(ms);
    // Layout comes first so that the hit test and the colouring see the new glyphs, which start
    // out in the plain text colour.
    if (m_bRebuild) Layout();
    const int hovered = LinkUnderMouse();
    m_nHovered = hovered;
    ColourLinks();
}

void CRyTextBox::OnDraw()
{
    CRyBaseWindow::OnDraw();
    C3DDevice* device = CDxWindowManager::GetInstance().GetDrawDevice();
    if (device && m_pTextList) m_pTextList->Draw(device);
}

void CRyTextBox::OnCreate()
{
    const LONG cw = m_rcClient.right - m_rcClient.left, ch = m_rcClient.bottom - m_rcClient.top;
    RECT screen;
    GetClientScreenRect(&screen);
    m_pTextList = NewWindowList(screen);
    if (HasScrollBar()) {
        // Range and page stay zero here; UpdateScroll supplies the range once there is a size and
        // a text to measure.
        const SScrollInfo info{0, 0, 0, GetStep()};
        m_scroll.Create(RECT{cw - SCROLL_WIDTH, 0, cw, ch}, SCROLL_ID, &info, this);
        m_scroll.SetRepeatDividers(4, 4);
        m_scroll.ShowWindow(SHOW_NOACTIVATE);
    }
    CRyBaseWindow::OnCreate();
}

void CRyTextBox::BuildFrame()
{
    if (!m_pTextList) return;
    RECT r = m_pTextList->GetScreenRect();
    OffsetRect(&r, -r.left, -r.top);
    m_pTextList->AddWindowBrushInRect(0, r, 0, 0xFFFFFFFF);
}

void CRyTextBox::ReleaseDrawLinks()
{
    CRyBaseWindow::ReleaseDrawLinks();
    DeleteWindowList(m_pTextList);
    // The text primitive lives in the list, so its pointer must not outlast it.
    m_pText = nullptr;
}

void CRyTextBox::OnSize(int moved, int resized)
{
    CRyBaseWindow::OnSize(moved, resized);
    // The bar and the list's rectangle are adjusted at once, while wrapping to the new width waits
    // for the timer.
    UpdateScroll();
    m_bRebuild = 1;
}

void CRyTextBox::OnMove(int moved, int resized)
{
    CRyBaseWindow::OnMove(moved, resized);
    if (!m_pTextList) return;
    if (m_pParent) {
        // Climbs to the nearest window that is not a child, or has no parent, and clips the text
        // to its client area.
        CDxWindow* top = this;
        while (top->IsChild() && top->GetParent()) top = top->GetParent();
        RECT clip;
        top->GetClientScreenRect(&clip);
        m_pTextList->SetClipRect(clip);
    }
    if (moved) {
        RECT r;
        GetClientScreenRect(&r);
        if (HasScrollBar()) r.right -= SCROLL_WIDTH;
        if (r.right < r.left) r.right = r.left;
        m_pTextList->SetScreenRect(r);
    }
}

void CRyTextBox::OnVScroll(int id)
{
    if (id != SCROLL_ID || !m_pTextList) return;
    POINT origin{0, m_scroll.GetPos()};
    m_pTextList->SetOrigin(&origin);
    m_bRebuild = 1;
}

int CRyTextBox::OnKeyDown(UINT key, UINT repeat, UINT flags)
{
    if (HasScrollBar() && m_scroll.HasParentOrChild() && m_pTextList) {
        int position = m_scroll.GetPos();
        bool scrolls = true;
        switch (key) {
        case VK_PRIOR: position -= m_scroll.GetPage(); break;
        case VK_NEXT: position += m_scroll.GetPage(); break;
        case VK_UP: position -= m_scroll.GetStep(); break;
        case VK_DOWN: position += m_scroll.GetStep(); break;
        default: scrolls = false; break;
        }
        if (scrolls) {
            // The position is held between 0 and the range: page up from 30 with a page of 100
            // gives -70, which becomes 0. The origin is then taken from the bar, not from this
            // value.
            if (position > m_scroll.GetRange()) position = m_scroll.GetRange();
            if (position < 0) position = 0;
            m_scroll.SetScrollPos(position);
            POINT origin{0, m_scroll.GetPos()};
            m_pTextList->SetOrigin(&origin);
        }
    }
    // The key goes on to the base class even after it has scrolled the text.
    return CRyBaseWindow::OnKeyDown(key, repeat, flags);
}

int CRyTextBox::OnLButtonDown(UINT flags, POINT point)
{
    CStringA address;
    if (HitLink(&address)) {
        // The click is used up only when the main window is a CGameMainFrame; otherwise it is
        // handled like a click on plain text.
        if (auto* frame = dynamic_cast<CGameMainFrame*>(AfxGetMainWnd())) {
            frame->OpenURL(address.GetString());
            return 1;
        }
    }
    return CRyBaseWindow::OnLButtonDown(flags, point);
}
