// The one font of the user interface, chosen so that every character fits a
// 16 x 16 cell: character sizes, rasterising a character into a cell of a
// locked texture (opaque white on transparent, no smoothing), measuring a
// text and breaking it into lines. CReviseLineList does the breaking.
#pragma once

#include <array>
#include <memory>

#include "common/currentcontext.h"
#include "d3d9/d3d9.h"
#include "gdi/afxgdi.h"
#include "mfc/collections.h"
#include "mfc/string.h"
#include "win32/windef.h"

// One character of a broken line.
struct SReviseWord {
    WCHAR ch = 0;
    SHORT x = 0;      // within its line
    SHORT width = 0;  // advance
};

class CReviseLines : public CList<SReviseWord, const SReviseWord&> {
public:
    CReviseLines() : CList(10) {}
};

class CReviseLineList {
public:
    CReviseLineList() = default;
    CReviseLineList(int maxWidth, int lineGap) : m_nMaxWidth(maxWidth), m_nLineGap(lineGap) {}
    CReviseLineList(int maxWidth, int lineGap, int maxLines)
        : m_nMaxWidth(maxWidth), m_nLineGap(lineGap), m_nMaxLines(maxLines)
    {}
    CReviseLineList(int maxWidth, int lineGap, int maxLines, int pageLines)
        : m_nMaxWidth(maxWidth), m_nLineGap(lineGap), m_nMaxLines(maxLines), m_nPageLines(pageLines)
    {}
    ~CReviseLineList();
    // Keeps only what Measure needs (the lines' count and widths), no
    // characters: measuring asks nothing from the heap. Before any text.
    void KeepWidthsOnly() { m_bWidthsOnly = TRUE; }
    CReviseLineList(const CReviseLineList&) = delete;
    CReviseLineList& operator=(const CReviseLineList&) = delete;

    // Consumes the character at the cursor (CR LF as one) and moves it on.
    void ReviseChar(const WCHAR** cursor);
    // Every character of a zero-terminated text.
    void ReviseText(const WCHAR* text);
    void AddLine();
    void AddWord(WCHAR ch, int width);
    int GetLineWidth() const;
    int GetLineCount() const { return m_bWidthsOnly ? m_nLines : static_cast<int>(m_lines.GetCount()); }
    // The characters placed so far (AddWord calls).
    int GetWordCount() const { return m_nWords; }
    SIZE Measure() const;
    void ToString(CStringW& out) const;
    BOOL IsFull() const { return m_bFull; }
    const CReviseLines* GetLine(int index) const;

private:
    CList<CReviseLines*, CReviseLines*> m_lines{10};
    BOOL m_bFull = FALSE;
    int m_nMaxWidth = 0;
    int m_nLineGap = 0;
    int m_nMaxLines = 0;
    int m_nPageLines = 0;
    // Widths only: the line count, the last word of the last line and the
    // widest of the lines before it.
    BOOL m_bWidthsOnly = FALSE;
    int m_nLines = 0;
    BOOL m_bLastLineEmpty = TRUE;
    SReviseWord m_last;
    LONG m_nWidest = 0;
    int m_nWords = 0;
};

class CFontManager : public CCurrentContext<CFontManager> {
public:
    static constexpr WCHAR kCurrencySign = 0x3326;  // drawn from a built-in image
    static constexpr UINT kFaceNameString = 150;

    CFontManager() = default;
    CFontManager(const CFontManager&) = delete;
    CFontManager& operator=(const CFontManager&) = delete;

    // Makes the font named by resource string 150; false when the string is
    // missing or no font can be made (every character then measures 0 x 0).
    BOOL Create();
    // Why the last Create failed, naming the font: "the font face name
    // (resource string 150) is missing" or "the font \"<face>\" cannot be
    // made"; empty after a Create that succeeded.
    const CStringA& GetFailure() const { return m_strFailure; }
    // Deletes the font (at exit).
    void Destroy();
    SIZE GetCharSize(WCHAR ch) const;
    // Into a rectangle of a locked texture of 4 (A8R8G8B8) or 2 (A4R4G4B4)
    // bytes per pixel.
    void RenderGlyph(WCHAR ch, const D3DLOCKED_RECT& locked, const RECT& target, int bytesPerPixel) const;
    // The glyph cache's entry: the cell shortened to the character's size and
    // clipped to the texture; 0 when that is empty. Formats other than 21 and
    // 26 draw nothing.
    int DrawGlyphInCell(WCHAR ch, const D3DLOCKED_RECT& locked, const RECT& texture, const RECT& cell,
                        D3DFORMAT format) const;
    void MeasureText(const WCHAR* text, RECT* out, int ignored, int maxWidth, int lineGap) const;
    void WrapText(CStringW& out, const WCHAR* text, int maxWidth) const;
    void WrapTextLines(CStringW& out, const WCHAR* text, int maxWidth, int maxLines) const;
    void WrapTextPaged(CStringW& out, const WCHAR* text, int maxWidth, int pageLines) const;

    BOOL IsCreated() const { return m_bCreated; }
    BOOL IsWide() const { return m_bWide; }
    UINT GetCodePage() const { return m_nCodePage; }
    HFONT GetFont() const { return m_font; }
    // The LOGFONT height that fits the 16-pixel cell at the given vertical dpi.
    static LONG CellFontHeight(int logPixelsY);

private:
    BOOL CreateWideFont(const WCHAR* faceName);
    // The font's measured characters, in pages of 256 made on first use:
    // texts measured every frame ask the font once per character. Emptied
    // when the font changes.
    bool MeasureChar(WCHAR ch, SIZE& out) const;
    void ForgetCharSizes();

    BOOL m_bCreated = FALSE;
    BOOL m_bWide = FALSE;
    UINT m_nCodePage = 0;
    CStringA m_strFailure;
    CFont m_font;
    mutable std::array<std::unique_ptr<SIZE[]>, 256> m_charSizes;
};
CFontManager& GetFontManager();
