// The read-only text panel of dialogs and facility windows: the text is
// broken into lines at the panel's width and drawn in a third draw list of
// the box's own, which scrolls under a fixed background with the vertical
// bar at the right edge. With the link style it finds web addresses in the
// text, draws them in a white-to-cyan gradient, turns the one under the
// mouse yellow and opens it through the main frame when it is clicked.
#pragma once

#include "mfc/collections.h"
#include "mfc/string.h"
#include "ui/ryscroll.h"

class CImageFont;

class CRyTextBox : public CRyBaseWindow {
    DECLARE_DYNAMIC(CRyTextBox)
public:
    enum : DWORD {
        STYLE_NO_SCROLL = 0x10000,  // full width, keys do not scroll, no bar
        STYLE_LINKS = 0x20000,      // web addresses are found and open on a click
    };
    enum { SCROLL_ID = 13000, SCROLL_WIDTH = 16, LINE_HEIGHT = 16, MAX_ADDRESS = 1024 };
    static constexpr D3DCOLOR kLinkTop = 0xFFFFFFFF;
    static constexpr D3DCOLOR kLinkBottom = 0xFF40FFFF;
    static constexpr D3DCOLOR kHoveredBottom = 0xFFFFFF40;

    struct SAddress {
        int link = 0;
        CStringA address;  // in the ANSI code page
    };
    struct SHttpInfo {
        int link;
        int glyph;  // index of the character's glyph in the text primitive
    };
    enum { MARGIN_TOP = 0, MARGIN_BOTTOM = 1, MARGIN_LEFT = 2, MARGIN_RIGHT = 3, LINE_GAP = 4 };

    CRyTextBox() = default;
    ~CRyTextBox() override;

    using CRyBaseWindow::Create;
    BOOL Create(const RECT& rect, DWORD style, int id, CDxWindow* parent);
    // The text without its TAB characters, laid out on the next timer tick.
    void SetText(const WCHAR* text);
    void ClearText();
    // After the next layout the position becomes line x step.
    void ScrollToLine(int line);
    // The address of the link under the mouse; 0 when none.
    BOOL HitLink(CStringA* address);

    const SFrameMetrics& GetFrameMetrics() override;
    void OnTimer(DWORD ms) override;
    void OnDraw() override;
    void OnMove(int moved, int resized) override;
    int OnLButtonDown(UINT flags, POINT point) override;
    int OnKeyDown(UINT key, UINT repeat, UINT flags) override;
    void OnCreate() override;
    void OnSize(int moved, int resized) override;
    void OnVScroll(int id) override;
    void BuildFrame() override;
    void ReleaseDrawLinks() override;
    virtual CImageFont* CreateTextPrimitive(const WCHAR* text);

    void SetTextColour(D3DCOLOR colour) { m_colour = colour; }
    D3DCOLOR GetTextColour() const { return m_colour; }
    void SetMargin(int which, int value) { m_margins[which] = value; }
    int GetMargin(int which) const { return m_margins[which]; }
    const CStringW& GetText() const { return m_text; }
    CRyDrawLink* GetTextList() const { return m_pTextList; }
    CImageFont* GetTextPrimitive() const { return m_pText; }
    // The bar exists only once created without STYLE_NO_SCROLL.
    CRyScrollV* GetScrollBar() { return m_scroll.HasParentOrChild() ? &m_scroll : nullptr; }
    int GetHoveredLink() const { return m_nHovered; }
    BOOL NeedsLayout() const { return m_bRebuild != 0; }
    int GetStep() const { return LINE_HEIGHT + m_margins[LINE_GAP]; }
    int GetLinkCount() const { return static_cast<int>(m_addresses.GetCount()); }
    BOOL LookupAddress(int link, CStringA* address) const;
    const CList<SHttpInfo, const SHttpInfo&>& GetLinkGlyphs() const { return m_glyphs; }

protected:
    void ParseLinks(const CStringW& text);
    // The number of the link whose glyph is under the mouse; -1 when none.
    int LinkUnderMouse();
    void UpdateScroll();
    void Layout();
    void ColourLinks();
    BOOL HasScrollBar() const { return !(m_dwStyle & STYLE_NO_SCROLL); }
    // The client rectangle at (0, 0), less the bar when it exists.
    RECT TextRect() const;

    CMap<int, int, SAddress, SAddress&> m_addresses;
    CList<SHttpInfo, const SHttpInfo&> m_glyphs{10};
    CRyDrawLink* m_pTextList = nullptr;
    CRyScrollV m_scroll;
    CImageFont* m_pText = nullptr;
    D3DCOLOR m_colour = 0xFFFFFFFF;
    CStringW m_text;
    DWORD m_bRebuild = 1;
    int m_nPendingLine = -1;
    int m_nHovered = -1;
    int m_margins[5] = {4, 4, 4, 4, 4};
};
