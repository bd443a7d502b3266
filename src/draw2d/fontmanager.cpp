/*
 * Breaks text into lines, measures it and paints single characters of one GDI font into locked
 * textures. MeasureText and the Wrap methods feed a temporary CReviseLineList character by
 * character, then read back a size or a string with line feeds. The list takes character sizes
 * from GetFontManager(), whose cache fills on first use and is emptied when the font is made or
 * deleted. DrawGlyphInCell shortens and clips a cell before RenderGlyph writes its pixels. Until
 * Create has run, characters measure 0 x 0.
 */
#include "draw2d/fontmanager.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "common/utf8.h"
#include "draw2d/textureelement.h"
#include "mfc/resource.h"
#include "win32/module.h"

namespace {

// The currency sign, one digit per pixel (four levels of white).
constexpr const char* kCurrencyImage[16] = {
    "0000000000000000", "0000000000000000", "0000000000000000", "0001333233200000",
    "0000131000330000", "0000131000131000", "0000131000023000", "0013333310023100",
    "0000131000023100", "0000131000023100", "0013333310023000", "0000131000131000",
    "0000131000321000", "0001333233200000", "0000000000000000", "0000000000000000",
};
// Levels 1 to 3 stay white and only the alpha rises: 0x55, 0xAA and 0xFF here, 6, 11 and 15 out of
// 15 in the 16-bit table.
constexpr DWORD kLevels32[4] = {0x00000000u, 0x55FFFFFFu, 0xAAFFFFFFu, 0xFFFFFFFFu};
constexpr WORD kLevels16[4] = {0x0000, 0x6FFF, 0xBFFF, 0xFFFF};

// Pitch is the distance between rows in bytes and can exceed the width times the pixel size, so
// rows must be stepped by it.
void StorePixel(const D3DLOCKED_RECT& locked, int x, int y, int bytes, DWORD value)
{
    WriteTexel(static_cast<BYTE*>(locked.pBits) + static_cast<long>(y) * locked.Pitch + static_cast<long>(x) * bytes,
               bytes, value);
}

}  // namespace

// ---------------------------------------------------------------------------
// Line breaking

CReviseLineList::~CReviseLineList()
{
    // The list owns its lines: AddLine makes them with new, and CList does not delete what its
    // pointers refer to.
    for (POSITION pos = m_lines.GetHeadPosition(); pos;) delete m_lines.GetNext(pos);
}

void CReviseLineList::AddLine()
{
    if (!m_bWidthsOnly) {
        m_lines.AddTail(new CReviseLines);
        return;
    }
    // The finished line is folded into m_nWidest now, because the next word overwrites m_last. The
    // line still being filled is not in m_nWidest, so Measure adds it separately.
    if (m_nLines > 0 && !m_bLastLineEmpty) m_nWidest = std::max<LONG>(m_nWidest, m_last.x + m_last.width);
    ++m_nLines;
    m_bLastLineEmpty = TRUE;
}

void CReviseLineList::AddWord(WCHAR ch, int width)
{
    // Text without a leading break gets its first line here, so an empty text keeps no lines and
    // measures 0 high.
    if (GetLineCount() == 0) AddLine();
    ++m_nWords;
    SReviseWord word;
    word.ch = ch;
    word.width = static_cast<SHORT>(width);
    if (m_bWidthsOnly) {
        // A word starts where the one before it ends: after widths 8 and 16 the third has x = 24.
        // On an empty line m_last still describes the previous line, so the flag must be tested
        // first.
        if (!m_bLastLineEmpty) word.x = static_cast<SHORT>(m_last.x + m_last.width);
        m_last = word;
        m_bLastLineEmpty = FALSE;
        return;
    }
    CReviseLines* line = m_lines.GetTail();
    if (!line->IsEmpty()) {
        const SReviseWord& last = line->GetTail();
        word.x = static_cast<SHORT>(last.x + last.width);
    }
    line->AddTail(word);
}

int CReviseLineList::GetLineWidth() const
{
    if (m_bWidthsOnly) return m_nLines == 0 || m_bLastLineEmpty ? 0 : m_last.x + m_last.width;
    if (m_lines.IsEmpty()) return 0;
    const CReviseLines* line = m_lines.GetTail();
    if (line->IsEmpty()) return 0;
    const SReviseWord& last = line->GetTail();
    return last.x + last.width;
}

// Walks from the head, so the cost grows with the index. Returns null for an index out of range,
// and for every index in widths-only mode, where m_lines stays empty. The list keeps ownership.
const CReviseLines* CReviseLineList::GetLine(int index) const
{
    int i = 0;
    for (POSITION pos = m_lines.GetHeadPosition(); pos; ++i) {
        const CReviseLines* line = m_lines.GetNext(pos);
        if (i == index) return line;
    }
    return nullptr;
}

void CReviseLineList::ReviseChar(const WCHAR** cursor)
{
    const WCHAR* p = *cursor;
    const WCHAR c = *p;
    *cursor = p + 1;
    // Once full, the remaining characters are consumed without being placed, so the loop in
    // ReviseText still reaches the terminator.
    if (m_bFull) return;
    if (m_nMaxLines >= 1 && GetLineCount() >= m_nMaxLines && GetLineWidth() >= m_nMaxWidth - 16) {
        m_bFull = TRUE;
        AddWord(0x2026, 16);
        return;
    }
    switch (c) {
    case 0x000A: AddLine(); return;
    case 0x000C:
        if (p[1] != 0 && m_nPageLines > 0) {
            // Fills up the page and opens the first line of the next. With 10 lines a page, 3
            // lines give 7 + 1 = 8 and so 11 in all; at exactly 10 lines the outer remainder turns
            // 10 into 0 and one line is added.
            const int add = (m_nPageLines - GetLineCount() % m_nPageLines) % m_nPageLines + 1;
            for (int i = 0; i < add; ++i) AddLine();
        }
        return;
    case 0x000D:
        AddLine();
        if (p[1] == 0x000A) *cursor = p + 2;
        return;
    default: break;
    }
    // Both the plain and the ideographic space are dropped at the start of a line. Before the
    // first line exists they are kept, so an indent that opens the text survives.
    if (GetLineWidth() == 0 && GetLineCount() > 0 && (c == 0x0020 || c == 0x3000)) return;
    const int w = GetFontManager().GetCharSize(c).cx;
    // A character ending exactly at the limit still fits: at width 100, a line of 84 takes one of
    // 16. A limit of 0 or less turns wrapping off, leaving only the break characters.
    if (m_nMaxWidth > 0 && GetLineWidth() + w > m_nMaxWidth) AddLine();
    AddWord(c, w);
}

void CReviseLineList::ReviseText(const WCHAR* text)
{
    if (!text) return;
    while (*text) ReviseChar(&text);
}

SIZE CReviseLineList::Measure() const
{
    SIZE size{0, 0};
    if (m_bWidthsOnly) size.cx = std::max<LONG>(m_nWidest, GetLineWidth());
    for (POSITION pos = m_lines.GetHeadPosition(); pos;) {
        const CReviseLines* line = m_lines.GetNext(pos);
        if (line->IsEmpty()) continue;
        const SReviseWord& last = line->GetTail();
        size.cx = std::max<LONG>(size.cx, last.x + last.width);
    }
    // Each line 16 high plus the gap, none for a gap that takes it all; in 64
    // bits, a height past the largest number held at it.
    const long long lineHeight = std::max(16LL + m_nLineGap, 0LL);
    // The gap counts after the last line too: 3 lines with a gap of 4 give 3 * 20 = 60.
    size.cy = static_cast<LONG>(std::min<long long>(GetLineCount() * lineHeight, std::numeric_limits<LONG>::max()));
    return size;
}

// Wrapped lines and breaks from the text both come out as one line feed, so CR LF shrinks to LF
// and page padding becomes empty lines.
void CReviseLineList::ToString(CStringW& out) const
{
    out.Empty();
    bool first = true;
    for (POSITION pos = m_lines.GetHeadPosition(); pos;) {
        const CReviseLines* line = m_lines.GetNext(pos);
        if (!first) out.AppendChar(0x000A);
        first = false;
        for (POSITION w = line->GetHeadPosition(); w;) out.AppendChar(line->GetNext(w).ch);
    }
}

// ---------------------------------------------------------------------------
// CFontManager

CFontManager& GetFontManager() { return CFontManager::Current(); }

// Tries point sizes downwards until the rounded pixel height is below 16. At 96 dpi, 12 points
// give 16 and are refused, 11 give 14.67, rounded to 15, so the result is -15. The negative sign
// asks GDI for character height rather than cell height.
LONG CFontManager::CellFontHeight(int logPixelsY)
{
    for (int n = 16; n > 0; --n) {
        const int h = -MulDiv(n, logPixelsY, 72);
        if (std::abs(h) < 16) return h;
    }
    return -1;
}

BOOL CFontManager::Create()
{
    // Set before anything can fail, so that after a failure the currency sign still has its size
    // and can be drawn without a font.
    m_bCreated = TRUE;
    m_strFailure.Empty();
    const WCHAR* text = nullptr;
    // With a buffer size of 0, LoadStringW stores a pointer to the resource itself. That text is
    // read-only and need not be zero-terminated, hence the bounded copy into a zeroed array below.
    const int length = LoadStringW(AfxGetResourceHandle(), kFaceNameString, reinterpret_cast<LPWSTR>(&text), 0);
    if (length <= 0 || !text) {
        m_strFailure.Format("the font face name (resource string %u) is missing", kFaceNameString);
        return FALSE;
    }
    WCHAR face[LF_FACESIZE] = {};
    std::copy_n(text, std::min(length, LF_FACESIZE - 1), face);
    // Only the wide functions exist on this platform, so the multibyte
    // fallback is never needed.
    if (!CreateWideFont(face)) {
        CStringA name;
        EncodeUtf8(face, name);
        m_strFailure = "the font \"" + name + "\" cannot be made";
        return FALSE;
    }
    m_bWide = TRUE;
    m_nCodePage = 1200;
    return TRUE;
}

BOOL CFontManager::CreateWideFont(const WCHAR* faceName)
{
    // Cached sizes belong to the old font and must go with it.
    ForgetCharSizes();
    m_font.DeleteObject();
    LOGFONTW lf;
    std::memset(&lf, 0, sizeof lf);
    HDC screen = GetDC(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen) ReleaseDC(nullptr, screen);
    lf.lfHeight = CellFontHeight(dpi);
    lf.lfWeight = FW_MEDIUM;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
    // Copies a fixed count without stopping at a terminator, so faceName must point to at least
    // LF_FACESIZE - 1 characters. The zeroed last element ends the name.
    std::copy_n(faceName, LF_FACESIZE - 1, lf.lfFaceName);
    return m_font.CreateFontIndirect(&lf);
}

void CFontManager::Destroy()
{
    ForgetCharSizes();
    m_font.DeleteObject();
    m_bCreated = FALSE;
    m_bWide = FALSE;
}

SIZE CFontManager::GetCharSize(WCHAR ch) const
{
    if (!m_bCreated) return SIZE{0, 0};
    if (ch == kCurrencySign) return SIZE{16, 16};
    if (!m_font.GetSafeHandle()) return SIZE{0, 0};
    // The high byte picks the page and the low byte the entry: 0x3042 is entry 0x42 of page 0x30.
    // A width of -1 marks an entry not measured yet, which keeps a real width of 0 distinct.
    std::unique_ptr<SIZE[]>& page = m_charSizes[ch >> 8];
    if (!page) {
        page = std::make_unique<SIZE[]>(256);
        for (int i = 0; i < 256; ++i) page[i] = SIZE{-1, -1};
    }
    SIZE& size = page[ch & 0xFF];
    // A character that could not be measured is asked again next time.
    if (size.cx < 0 && !MeasureChar(ch, size)) return SIZE{0, 0};
    return size;
}

void CFontManager::ForgetCharSizes()
{
    for (std::unique_ptr<SIZE[]>& page : m_charSizes) page.reset();
}

bool CFontManager::MeasureChar(WCHAR ch, SIZE& out) const
{
    HDC dc = GetDC(nullptr);
    if (!dc) return false;
    const int mode = SetMapMode(dc, MM_TEXT);
    HGDIOBJ old = SelectObject(dc, m_font.GetSafeHandle());
    SIZE size{0, 0};
    GetTextExtentPoint32W(dc, &ch, 1, &size);
    ABC abc{};
    if (GetCharABCWidthsW(dc, ch, ch, &abc)) {
        // Negative A and C widths are ink reaching outside the advance, so the size grows by them:
        // an extent of 8 with A = -1 and C = -2 becomes 11. Where the font has no ABC widths, the
        // plain extent stands.
        if (abc.abcA < 0) size.cx += -abc.abcA;
        if (abc.abcC < 0) size.cx += -abc.abcC;
    }
    SetMapMode(dc, mode);
    if (old) SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    out = size;
    return true;
}

void CFontManager::RenderGlyph(WCHAR ch, const D3DLOCKED_RECT& locked, const RECT& target, int bytes) const
{
    const int width = target.right - target.left, height = target.bottom - target.top;
    if (ch == kCurrencySign) {
        int index = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x, ++index) {
                if (index >= 256) return;
                const int level = kCurrencyImage[index / 16][index % 16] - '0';
                StorePixel(locked, target.left + x, target.top + y, bytes,
                           bytes == 4 ? kLevels32[level] : kLevels16[level]);
            }
        return;
    }
    if (!m_font.GetSafeHandle()) return;
    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc) return;
    BITMAPINFO info;
    std::memset(&info, 0, sizeof info);
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = 16;
    // A negative height makes the bitmap top-down, so row 0 in memory is the top row. Rows of 16
    // two-byte pixels take 32 bytes and need no padding, which allows the i * 16 + j indexing
    // below.
    info.bmiHeader.biHeight = -16;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 16;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!dib || !bits) {
        DeleteDC(dc);
        return;
    }
    HGDIOBJ oldFont = SelectObject(dc, m_font.GetSafeHandle());
    HGDIOBJ oldBitmap = SelectObject(dc, dib);
    const int mode = SetMapMode(dc, MM_TEXT);
    SetBkMode(dc, OPAQUE);
    SetTextColor(dc, 0xFFFFFF);
    SetBkColor(dc, 0);
    SetTextAlign(dc, 0);
    std::memset(bits, 0, 512);
    ABC abc{};
    int x = 0;
    // Moves the character right by its left overhang, which MeasureChar added to the width, so
    // that ink is not cut off at the bitmap's edge.
    if (GetCharABCWidthsW(dc, ch, ch, &abc) && abc.abcA < 0) x = -abc.abcA;
    TextOutW(dc, x, 0, &ch, 1);
    const auto* dibPixels = static_cast<const WORD*>(bits);
    for (int i = 0; i < height && i < 16; ++i)
        for (int j = 0; j < width && j < 16; ++j) {
            // Any nonzero pixel becomes fully opaque. Unset pixels are written as 0 too, which
            // wipes earlier contents inside the target.
            const bool set = dibPixels[i * 16 + j] != 0;
            StorePixel(locked, target.left + j, target.top + i, bytes, set ? (bytes == 4 ? 0xFFFFFFFFu : 0xFFFFu) : 0);
        }
    // The old objects go back first, since GDI does not delete a bitmap that is still selected
    // into a device context.
    SetMapMode(dc, mode);
    SelectObject(dc, oldBitmap ? oldBitmap : nullptr);
    if (oldFont) SelectObject(dc, oldFont);
    DeleteDC(dc);
    DeleteObject(dib);
}

int CFontManager::DrawGlyphInCell(WCHAR ch, const D3DLOCKED_RECT& locked, const RECT& texture, const RECT& cell,
                                  D3DFORMAT format) const
{
    const SIZE size = GetCharSize(ch);
    RECT shortened = cell;
    // A character of 8 x 15 in a 16 x 16 cell at (32, 48) gives the rectangle (32, 48) to (40,
    // 63). A size of 0 x 0 leaves it empty, and the result is 0.
    shortened.right = cell.left + std::min<LONG>(cell.right - cell.left, size.cx);
    shortened.bottom = cell.top + std::min<LONG>(cell.bottom - cell.top, size.cy);
    RECT target;
    if (!IntersectRect(&target, &shortened, &texture)) return 0;
    if (format == D3DFMT_A8R8G8B8)
        RenderGlyph(ch, locked, target, 4);
    else if (format == D3DFMT_A4R4G4B4)
        RenderGlyph(ch, locked, target, 2);
    return 1;
}

void CFontManager::MeasureText(const WCHAR* text, RECT* out, int, int maxWidth, int lineGap) const
{
    CReviseLineList lines(maxWidth, lineGap);
    // Has to precede ReviseText, because the two modes keep their lines in different members.
    lines.KeepWidthsOnly();
    lines.ReviseText(text);
    const SIZE size = lines.Measure();
    out->left = out->top = 0;
    out->right = size.cx;
    out->bottom = size.cy;
}

void CFontManager::WrapText(CStringW& out, const WCHAR* text, int maxWidth) const
{
    CReviseLineList lines(maxWidth, 0);
    // The text is fully copied into the list before ToString empties the output.
    lines.ReviseText(text);
    lines.ToString(out);
}

void CFontManager::WrapTextLines(CStringW& out, const WCHAR* text, int maxWidth, int maxLines) const
{
    // A maxLines of 0 sets no limit, and no ellipsis is placed.
    CReviseLineList lines(maxWidth, 0, maxLines);
    lines.ReviseText(text);
    lines.ToString(out);
}

void CFontManager::WrapTextPaged(CStringW& out, const WCHAR* text, int maxWidth, int pageLines) const
{
    // The line limit is 0 here, so long text runs on over further pages; only form feeds use
    // pageLines.
    CReviseLineList lines(maxWidth, 0, 0, pageLines);
    lines.ReviseText(text);
    lines.ToString(out);
}
