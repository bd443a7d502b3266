// A text on screen: laid out once into glyph records when its text is set
// (each character acquired from the text glyph cache), built into one vertex
// batch per cache page when updated, and drawn with the page textures, with
// an optional one-pixel drop shadow or outline in a second colour.
#pragma once

#include <string>

#include "draw2d/drawprimitive.h"

// One laid-out character (relative to the text's own top-left corner).
struct SImageFontGlyph {
    LONG left, top, right, bottom;
    LONG page, cell;
    D3DCOLOR colours[4];  // top-left, top-right, bottom-left, bottom-right
};
static_assert(sizeof(SImageFontGlyph) == 40);

class CImageFont : public CDrawPrimitive {
public:
    enum : DWORD { STYLE_SHADOW = 0x1, STYLE_OUTLINE = 0x2 };
    static constexpr DWORD kFVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;
    static constexpr UINT kStride = 28;
    static constexpr UINT kQuadBytes = 6 * kStride;

    struct SBatch {
        CVertexBufferSlot vertices;
        UINT bytes = 0;
        UINT mainTriangles = 0;
        UINT decorationTriangles = 0;
    };

    CImageFont() = default;
    ~CImageFont() override { ReleaseGlyphs(); }

    int Draw(C3DDevice* device, const RECT& listScreen, const RECT& visibleLocal) override;
    void Release() override;
    void ReleaseDeviceObjects() override;
    void Update(C3DDevice* device, BOOL force) override;
    void SetRect(const RECT& rect) override { MoveTo(rect.left, rect.top); }
    void SetRect(int x, int y, int, int) override { MoveTo(x, y); }
    void SetSize(int, int) override {}
    D3DCOLOR GetColour() const override { return m_colour; }
    void SetColours(const D3DCOLOR* colours) override;
    void SetColour(D3DCOLOR colour) override;
    void SetAlpha(BYTE alpha) override;

    void SetText(const WCHAR* text, int x, int y, D3DCOLOR colour, int lineGap);
    void SetTextKeepPosition(const WCHAR* text, int lineGap);
    void SetScaledText(const WCHAR* text, int x, int y, SIZE glyph, D3DCOLOR colour, int lineGap);
    void SetShadowText(const WCHAR* text, int x, int y, D3DCOLOR colour, D3DCOLOR shadow, int lineGap);
    void SetOutlineText(const WCHAR* text, int x, int y, D3DCOLOR colour, D3DCOLOR outline, int lineGap);
    void SetShadow(BOOL on) { m_dwStyle = on ? (m_dwStyle | STYLE_SHADOW) : (m_dwStyle & ~STYLE_SHADOW); }
    void SetOutline(BOOL on) { m_dwStyle = on ? (m_dwStyle | STYLE_OUTLINE) : (m_dwStyle & ~STYLE_OUTLINE); }

    int GetGlyphCount() const { return m_nGlyphs; }
    const SImageFontGlyph* GetGlyphs() const { return m_pGlyphs; }
    const SImageFontGlyph* GetGlyph(int index) const { return m_pGlyphs + index; }
    // One glyph's four corner colours (upper-left, upper-right, lower-left,
    // lower-right); the text is rebuilt.
    void SetGlyphColours(int index, const D3DCOLOR colours[4])
    {
        if (index < 0 || index >= m_nGlyphs) return;
        for (int corner = 0; corner < 4; ++corner) m_pGlyphs[index].colours[corner] = colours[corner];
        SetDirty(TRUE);
    }
    void SetGlyphColour(int index, D3DCOLOR colour)
    {
        const D3DCOLOR all[4] = {colour, colour, colour, colour};
        SetGlyphColours(index, all);
    }
    void ReleaseGlyphs();
    // False while a batch has bytes to draw but no vertex buffer.
    BOOL IsReady() const;
    DWORD GetStyle() const { return m_dwStyle; }
    // The text last laid out.
    const std::u16string& GetText() const { return m_text; }
    const SBatch& GetBatch(int page) const { return m_batches[page]; }

    // Lays the text out; gives the laid-out size.
    SIZE Layout(const WCHAR* text, SIZE glyph, D3DCOLOR colour, int lineStep);

private:
    void SetLaidOutText(const WCHAR* text, int x, int y, SIZE glyph, D3DCOLOR colour, int lineGap, DWORD style);

    int m_nGlyphs = 0;
    DWORD m_dwStyle = STYLE_OUTLINE;
    std::u16string m_text;
    D3DCOLOR m_colour = 0xFFFFFFFF;
    D3DCOLOR m_decoration = 0xE0000000;
    SImageFontGlyph* m_pGlyphs = nullptr;
    SBatch m_batches[2];
};
