/*
 * Draws GDI text and DIB images in software: fontconfig finds a font file, FreeType renders its
 * characters, and the pixels go into bitmaps in memory. A handle is a pointer to an Object, whose
 * kind is checked before use as a DC, font or bitmap. A DC refers to the selected font and bitmap,
 * and a count in each keeps DeleteObject from freeing one still selected. Text and images meet in
 * StorePixel, which packs 0x00RRGGBB into the target's format. One mutex covers FreeType, as
 * rendering goes through the face's single glyph slot.
 */
#include "gdi/wingdi.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <strings.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

enum class Kind { Dc, Font, Bitmap };

// Kept by Object's constructor and destructor, so it also counts a bitmap that a DC owns.
std::atomic<long> g_live{0};

struct Object {
    explicit Object(Kind k) : kind(k) { ++g_live; }
    virtual ~Object() { --g_live; }
    Kind kind;
};

struct Font : Object {
    Font() : Object(Kind::Font) {}
    // Runs with g_ft held, both from DeleteObject and from a failed CreateFontIndirectW, since
    // closing a face changes FreeType's shared library state.
    ~Font() override
    {
        if (face) FT_Done_Face(face);
    }
    FT_Face face = nullptr;
    std::string file;
    int pixelSize = 16;
    int ascent = 0;  // pixels
    int cellHeight = 0;
    int selections = 0;
};

struct Bitmap : Object {
    Bitmap() : Object(Kind::Bitmap) {}
    int width = 0, height = 0, bits = 0;
    bool topDown = false;
    bool green6 = false;  // 16 bits as R5G6B5
    std::vector<std::uint8_t> memory;
    std::uint8_t* pixels = nullptr;  // memory, or the caller's
    std::size_t pitch = 0;
    int selections = 0;
    // Bytes per row, rounded up to a multiple of 4 as in a DIB: 3 pixels of 16 bits take 6 bytes
    // and get 8.
    std::size_t DibPitch() const { return (static_cast<std::size_t>(width) * (bits / 8) + 3) & ~std::size_t{3}; }
    // The row shown at y (0 is the top).
    std::uint8_t* Row(int y) const { return pixels + static_cast<std::size_t>(topDown ? y : height - 1 - y) * pitch; }
};

struct Dc : Object {
    Dc() : Object(Kind::Dc) {}
    ~Dc() override { delete own; }
    Font* font = nullptr;
    Bitmap* bitmap = nullptr;
    Bitmap* own = nullptr;  // the caller's pixels this DC draws into
    int mapMode = MM_TEXT;
    int bkMode = OPAQUE;
    COLORREF text = 0;
    COLORREF back = 0xFFFFFF;
    UINT align = 0;
    bool display = false;  // an information context of the display
};

// FreeType is used from the main thread; the lock keeps a stray caller safe.
std::mutex g_ft;
FT_Library Library()
{
    static FT_Library library = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0) l = nullptr;
        return l;
    }();
    return library;
}

// Handles are made from an Object pointer, so they must be cast back to Object before kind can
// pick the real type. A handle must be null or an object not yet deleted, as kind is read through
// it.
Object* AsObject(void* handle) { return static_cast<Object*>(handle); }
Dc* AsDc(HDC dc)
{
    Object* o = AsObject(dc);
    return o && o->kind == Kind::Dc ? static_cast<Dc*>(o) : nullptr;
}

// Sets one DC attribute and answers the old value (fail for a bad DC).
template <class T>
T Exchange(HDC handle, T Dc::*field, T value, T fail)
{
    Dc* dc = AsDc(handle);
    if (!dc) return fail;
    const T old = dc->*field;
    dc->*field = value;
    return old;
}

std::string Utf8(const WCHAR* text, std::size_t max)
{
    // Stops at the terminator or after max units, since a full lfFaceName may have no terminator.
    // 0xE9 becomes C3 A9.
    std::string out;
    for (std::size_t i = 0; i < max && text[i]; ++i) {
        const unsigned c = text[i];
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | c >> 12);
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// The file fontconfig chooses for a family name (its nearest substitute when
// the family is not installed).
std::string MatchFile(const std::string& family, int weight, bool italic, int& index)
{
    std::string file;
    // Fontconfig's configuration lives for the process; it is finished at exit.
    static const bool ready = [] {
        if (!FcInit()) return false;
        std::atexit(FcFini);
        return true;
    }();
    if (!ready) return file;
    FcPattern* pattern = FcPatternCreate();
    if (!family.empty()) FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    // Only two weights are asked for: 700 (FW_BOLD) and up is bold, 600 still regular.
    FcPatternAddInteger(pattern, FC_WEIGHT, weight >= FW_BOLD ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // Both substitutions must run before FcFontMatch: they apply the configured rules and fill in
    // what the pattern leaves open.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    if (match) {
        FcChar8* path = nullptr;
        // path points into match, so it is copied before match is destroyed.
        if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path)
            file = reinterpret_cast<const char*>(path);
        int i = 0;
        index = FcPatternGetInteger(match, FC_INDEX, 0, &i) == FcResultMatch ? i : 0;
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return file;
}

// Whether the face's outlines lie on a grid of 16 units per em.
bool IsPixelGridFace(FT_Face face)
{
    // Judged from the em and the vertical metrics; the outlines are not read. With 1024 units per
    // em the step is 64, which divides an ascender of 896 and a descender of -128. 1000 units
    // fail, as 16 does not divide them.
    if (!FT_IS_SCALABLE(face) || face->units_per_EM % 16 != 0) return false;
    const int unit = face->units_per_EM / 16;
    return face->ascender % unit == 0 && face->descender % unit == 0;
}

int EmPixels(FT_Face face, LONG height)
{
    // 0 takes a default of 16, a negative height is the em itself (-12 gives 12), and a positive
    // one is the whole cell.
    if (height == 0) return 16;
    if (height < 0) return static_cast<int>(-height);
    // A cell height: the em is the part of it that the face's em takes.
    const int cell = face->ascender - face->descender;
    if (cell <= 0) return static_cast<int>(height);
    // With 2000 units per em, ascender 1900 and descender -500, a cell of 20 gives 20 * 2000 /
    // 2400 = 16. The minimum of 1 keeps small heights from becoming size 0.
    return std::max(1, static_cast<int>(static_cast<long>(height) * face->units_per_EM / cell));
}

// Loads and renders one character in monochrome; false when the face has
// no glyph slot for it (the face's missing-glyph box is drawn then).
bool LoadMono(Font& font, UINT code)
{
    // An unmapped character has index 0, the missing glyph, so false comes from a failed load
    // alone. The result stays in the face's slot until the next load, so callers hold g_ft while
    // they read it.
    const FT_UInt index = FT_Get_Char_Index(font.face, code);
    return FT_Load_Glyph(font.face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) == 0;
}

// One pixel of 0x00RRGGBB into a row.
void StorePixel(const Bitmap& b, std::uint8_t* row, int x, std::uint32_t rgb)
{
    const unsigned r = rgb >> 16 & 0xFF, g = rgb >> 8 & 0xFF, bl = rgb & 0xFF;
    if (b.bits == 16) {
        // The low bits are dropped: 0xFF8040 becomes 0xFC08 as R5G6B5 and 0x7E08 as X1R5G5B5.
        // memcpy is used because a caller's rows need not be aligned.
        const auto v = static_cast<std::uint16_t>(b.green6 ? (r >> 3) << 11 | (g >> 2) << 5 | bl >> 3
                                                           : (r >> 3) << 10 | (g >> 3) << 5 | bl >> 3);
        std::memcpy(row + static_cast<std::size_t>(x) * 2, &v, 2);
    } else if (b.bits == 24) {
        std::uint8_t* p = row + static_cast<std::size_t>(x) * 3;
        p[0] = static_cast<std::uint8_t>(bl);
        p[1] = static_cast<std::uint8_t>(g);
        p[2] = static_cast<std::uint8_t>(r);
    } else {
        const std::uint32_t v = r << 16 | g << 8 | bl;
        std::memcpy(row + static_cast<std::size_t>(x) * 4, &v, 4);
    }
}

// One pixel of a DIB row as 0x00RRGGBB (16 bits are X1R5G5B5).
std::uint32_t LoadPixel(const std::uint8_t* row, int x, int bits)
{
    if (bits == 16) {
        std::uint16_t v;
        std::memcpy(&v, row + static_cast<std::size_t>(x) * 2, 2);
        const unsigned r = v >> 10 & 31, g = v >> 5 & 31, b = v & 31;
        // Repeating the top bits below reaches the full range: 31 becomes 255, not 248, and 16
        // becomes 132.
        return (r << 3 | r >> 2) << 16 | (g << 3 | g >> 2) << 8 | (b << 3 | b >> 2);
    }
    if (bits == 24) {
        const std::uint8_t* p = row + static_cast<std::size_t>(x) * 3;
        return static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[1]) << 8 | p[0];
    }
    std::uint32_t v;
    std::memcpy(&v, row + static_cast<std::size_t>(x) * 4, 4);
    return v & 0xFFFFFF;
}

void PutPixel(Bitmap& b, int x, int y, COLORREF colour)
{
    // Clipping here lets text run over any edge. COLORREF keeps red in the low byte, so red and
    // blue change places: 0x0000FF is stored as 0xFF0000.
    if (x < 0 || y < 0 || x >= b.width || y >= b.height) return;
    StorePixel(b, b.Row(y), x, (colour & 0xFF) << 16 | (colour & 0xFF00) | (colour >> 16 & 0xFF));
}

}  // namespace

// The window is not used; a new DC is made on each call, so it must be paired with ReleaseDC,
// which deletes it.
HDC GetDC(HWND) { return reinterpret_cast<HDC>(static_cast<Object*>(new Dc)); }

int ReleaseDC(HWND, HDC dc) { return DeleteDC(dc) ? 1 : 0; }

HDC CreateCompatibleDC(HDC) { return reinterpret_cast<HDC>(static_cast<Object*>(new Dc)); }

BOOL DeleteDC(HDC handle)
{
    Dc* dc = AsDc(handle);
    if (!dc) return FALSE;
    // The counts go down before the delete, because bitmap may be own, which the DC's destructor
    // frees.
    if (dc->font) --dc->font->selections;
    if (dc->bitmap) --dc->bitmap->selections;
    delete dc;
    return TRUE;
}

HGDIOBJ SelectObject(HDC handle, HGDIOBJ object)
{
    Dc* dc = AsDc(handle);
    Object* o = AsObject(object);
    // Null is also the answer to a first selection, as a DC from GetDC or CreateCompatibleDC
    // starts with nothing selected.
    if (!dc || !o) return nullptr;
    if (o->kind == Kind::Font) {
        Font* old = dc->font;
        dc->font = static_cast<Font*>(o);
        ++dc->font->selections;
        if (old) --old->selections;
        return old;
    }
    if (o->kind == Kind::Bitmap) {
        Bitmap* old = dc->bitmap;
        dc->bitmap = static_cast<Bitmap*>(o);
        ++dc->bitmap->selections;
        if (old) --old->selections;
        return old;
    }
    return nullptr;
}

BOOL DeleteObject(HGDIOBJ object)
{
    Object* o = AsObject(object);
    if (!o) return FALSE;
    if (o->kind == Kind::Font) {
        if (static_cast<Font*>(o)->selections > 0) return FALSE;
        // Deleting a font closes its FreeType face, hence the lock; bitmaps need none.
        std::lock_guard lock(g_ft);
        delete o;
        return TRUE;
    }
    if (o->kind == Kind::Bitmap) {
        if (static_cast<Bitmap*>(o)->selections > 0) return FALSE;
        delete o;
        return TRUE;
    }
    return FALSE;
}

int SetMapMode(HDC handle, int mode) { return Exchange(handle, &Dc::mapMode, mode, 0); }

namespace {

struct DisplayMode {
    std::atomic<int> width{1280}, height{1024}, bits{32};
};
DisplayMode& TheDisplayMode()
{
    static DisplayMode mode;
    return mode;
}

}  // namespace

void platform::SetDisplayDeviceMode(int width, int height, int bitsPerPixel)
{
    DisplayMode& mode = TheDisplayMode();
    mode.width = width;
    mode.height = height;
    mode.bits = bitsPerPixel;
}

HDC CreateICA(LPCSTR driver, LPCSTR, LPCSTR, const void*)
{
    if (!driver || strcasecmp(driver, "DISPLAY") != 0) return nullptr;
    auto* dc = new Dc;
    dc->display = true;
    return reinterpret_cast<HDC>(static_cast<Object*>(dc));
}

int GetDeviceCaps(HDC handle, int index)
{
    // The resolution does not depend on the DC, so even a null handle gets 96. The other values
    // need a DC from CreateICA.
    if (index == LOGPIXELSX || index == LOGPIXELSY) return 96;
    const Dc* dc = AsDc(handle);
    if (!dc || !dc->display) return 0;
    const DisplayMode& mode = TheDisplayMode();
    switch (index) {
    case HORZRES: return mode.width;
    case VERTRES: return mode.height;
    case BITSPIXEL: return mode.bits;
    case PLANES: return 1;
    default: return 0;
    }
}

HFONT CreateFontIndirectW(const LOGFONTW* lf)
{
    if (!lf) return nullptr;
    int index = 0;
    const std::string file = MatchFile(Utf8(lf->lfFaceName, LF_FACESIZE), lf->lfWeight, lf->lfItalic != 0, index);
    if (file.empty()) return nullptr;
    std::lock_guard lock(g_ft);
    FT_Library library = Library();
    if (!library) return nullptr;
    auto font = new Font;
    if (FT_New_Face(library, file.c_str(), index, &font->face) != 0) {
        // Keeps the destructor from closing a face that was not opened.
        font->face = nullptr;
        delete font;
        return nullptr;
    }
    FT_Face face = font->face;
    int em = EmPixels(face, lf->lfHeight);
    // Rounds up to a multiple of 16 so that a grid unit covers whole pixels: 17 becomes 32, 16
    // stays.
    if (IsPixelGridFace(face)) em = (em + 15) / 16 * 16;
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(em)) != 0) {
        delete font;
        return nullptr;
    }
    font->file = file;
    font->pixelSize = em;
    // FreeType's metrics are in 1/64 pixel, and adding 32 before the shift rounds them: 864 (13.5
    // pixels) gives 14. The descender is negative below the baseline, so its sign is turned before
    // the two are added.
    font->ascent = static_cast<int>((face->size->metrics.ascender + 32) >> 6);
    const int descent = static_cast<int>((-face->size->metrics.descender + 32) >> 6);
    font->cellHeight = font->ascent + descent;
    return reinterpret_cast<HFONT>(static_cast<Object*>(font));
}

BOOL GetTextExtentPoint32W(HDC handle, LPCWSTR text, int count, SIZE* size)
{
    Dc* dc = AsDc(handle);
    if (!dc || !dc->font || !size || count < 0 || (count > 0 && !text)) return FALSE;
    std::lock_guard lock(g_ft);
    LONG width = 0;
    for (int i = 0; i < count; ++i) {
        // Uses the same monochrome target as LoadMono, without rendering, so that widths match the
        // advances in TextOutW. A character that fails to load adds nothing, and TextOutW skips it
        // too.
        if (FT_Load_Char(dc->font->face, text[i], FT_LOAD_DEFAULT | FT_LOAD_TARGET_MONO) == 0)
            width += static_cast<LONG>((dc->font->face->glyph->advance.x + 32) >> 6);
    }
    size->cx = width;
    size->cy = dc->font->cellHeight;
    return TRUE;
}

BOOL GetCharABCWidthsW(HDC handle, UINT first, UINT last, ABC* widths)
{
    Dc* dc = AsDc(handle);
    if (!dc || !dc->font || !widths || last < first) return FALSE;
    std::lock_guard lock(g_ft);
    for (UINT c = first; c <= last; ++c) {
        ABC& abc = widths[c - first];
        // A character that fails to load keeps zeros. Otherwise the three add up to the advance:
        // advance 8, left bearing 1 and 6 columns give 1, 6, 1. A and C are negative where the
        // glyph reaches beyond its cell.
        abc = ABC{0, 0, 0};
        if (!LoadMono(*dc->font, c)) continue;
        const FT_GlyphSlot slot = dc->font->face->glyph;
        const int advance = static_cast<int>((slot->advance.x + 32) >> 6);
        const int black = static_cast<int>(slot->bitmap.width);
        abc.abcA = slot->bitmap_left;
        abc.abcB = static_cast<UINT>(black);
        abc.abcC = advance - abc.abcA - black;
    }
    return TRUE;
}

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT usage, void** bits, HANDLE, DWORD)
{
    if (bits) *bits = nullptr;
    if (!info || usage != DIB_RGB_COLORS) return nullptr;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    // The height is range-checked before it is negated below, so the most negative LONG never gets
    // there. The limits also bound the memory to 16384 x 16384 pixels of 4 bytes.
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biCompression != BI_RGB || h.biPlanes != 1 ||
        (h.biBitCount != 16 && h.biBitCount != 32) || h.biWidth <= 0 || h.biHeight == 0 || h.biWidth > 16384 ||
        h.biHeight > 16384 || h.biHeight < -16384)
        return nullptr;
    auto bitmap = new Bitmap;
    bitmap->width = static_cast<int>(h.biWidth);
    bitmap->height = static_cast<int>(h.biHeight < 0 ? -h.biHeight : h.biHeight);
    bitmap->topDown = h.biHeight < 0;
    bitmap->bits = h.biBitCount;
    bitmap->pitch = bitmap->DibPitch();
    bitmap->memory.assign(bitmap->pitch * static_cast<std::size_t>(bitmap->height), 0);
    bitmap->pixels = bitmap->memory.data();
    // The caller's pointer goes into the bitmap's own memory and ends with it in DeleteObject.
    if (bits) *bits = bitmap->memory.data();
    return reinterpret_cast<HBITMAP>(static_cast<Object*>(bitmap));
}

int SetBkMode(HDC handle, int mode) { return Exchange(handle, &Dc::bkMode, mode, 0); }

COLORREF SetTextColor(HDC handle, COLORREF colour) { return Exchange(handle, &Dc::text, colour, CLR_INVALID); }

COLORREF SetBkColor(HDC handle, COLORREF colour) { return Exchange(handle, &Dc::back, colour, CLR_INVALID); }

UINT SetTextAlign(HDC handle, UINT align) { return Exchange(handle, &Dc::align, align, GDI_ERROR); }

BOOL TextOutW(HDC handle, int x, int y, LPCWSTR text, int count)
{
    Dc* dc = AsDc(handle);
    if (!dc || !dc->font || count < 0 || (count > 0 && !text)) return FALSE;
    if (!dc->bitmap) return TRUE;  // a screen DC: nothing to draw into
    Font& font = *dc->font;
    Bitmap& target = *dc->bitmap;
    std::lock_guard lock(g_ft);
    int penX = x;
    for (int i = 0; i < count; ++i) {
        if (!LoadMono(font, text[i])) continue;
        const FT_GlyphSlot slot = font.face->glyph;
        const int advance = static_cast<int>((slot->advance.x + 32) >> 6);
        // The background fills the whole cell, advance by cellHeight, before the glyph goes on
        // top.
        if (dc->bkMode == OPAQUE)
            for (int row = 0; row < font.cellHeight; ++row)
                for (int col = 0; col < advance; ++col) PutPixel(target, penX + col, y + row, dc->back);
        const FT_Bitmap& glyph = slot->bitmap;
        const int left = penX + slot->bitmap_left;
        // y is the top of the cell and the baseline lies at y + ascent: y 10, ascent 12 and
        // bitmap_top 9 put the glyph's first row at 13.
        const int top = y + font.ascent - slot->bitmap_top;
        if (glyph.pixel_mode == FT_PIXEL_MODE_MONO) {
            for (unsigned row = 0; row < glyph.rows; ++row) {
                // Eight pixels share a byte with the leftmost in the high bit: column 10 is mask
                // 0x20 of byte 1.
                const unsigned char* line = glyph.buffer + static_cast<long>(row) * glyph.pitch;
                for (unsigned col = 0; col < glyph.width; ++col)
                    if (line[col >> 3] & (0x80 >> (col & 7)))
                        PutPixel(target, left + static_cast<int>(col), top + static_cast<int>(row), dc->text);
            }
        }
        penX += advance;
    }
    return TRUE;
}

int StretchDIBits(HDC handle, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc, int srcWidth,
                  int srcHeight, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop)
{
    Dc* dc = AsDc(handle);
    if (!dc || !bits || !info || usage != DIB_RGB_COLORS || rop != SRCCOPY) return 0;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biCompression != BI_RGB || h.biPlanes != 1 ||
        (h.biBitCount != 16 && h.biBitCount != 24 && h.biBitCount != 32) || h.biWidth <= 0 || h.biWidth > 16384 ||
        h.biHeight == 0 || h.biHeight > 16384 || h.biHeight < -16384)
        return 0;
    if (destWidth <= 0 || destHeight <= 0 || srcWidth <= 0 || srcHeight <= 0) return 0;
    const int width = static_cast<int>(h.biWidth);
    const int height = static_cast<int>(h.biHeight < 0 ? -h.biHeight : h.biHeight);
    const bool topDown = h.biHeight < 0;
    // The source rectangle in shown rows (0 at the top).
    const long long top = topDown ? ySrc : static_cast<long long>(height) - ySrc - srcHeight;
    // The source must lie wholly inside the image, else nothing is drawn. In a bottom-up image
    // ySrc counts from the bottom: height 100, ySrc 10 and srcHeight 20 give top 70. Testing for
    // negative values first keeps the subtractions from overflowing.
    if (xSrc < 0 || top < 0 || srcWidth > width - xSrc || srcHeight > height - top) return 0;
    if (!dc->bitmap) return destHeight;
    Bitmap& target = *dc->bitmap;
    const std::size_t pitch = (static_cast<std::size_t>(width) * (h.biBitCount / 8) + 3) & ~std::size_t{3};
    const auto* source = static_cast<const std::uint8_t*>(bits);
    // Skips rows above the target: yDest -5 starts at row 5. The scale still uses the full
    // destination size, so clipping does not shift the image.
    for (int y = std::max(0, -yDest); y < destHeight && yDest + y < target.height; ++y) {
        // Takes the nearest earlier row without blending: 100 source rows drawn over 200 give
        // offset 25 for y 51. The product is formed in 64 bits so that it cannot overflow.
        const int shown = static_cast<int>(top + static_cast<long long>(y) * srcHeight / destHeight);
        const std::uint8_t* from = source + static_cast<std::size_t>(topDown ? shown : height - 1 - shown) * pitch;
        std::uint8_t* to = target.Row(yDest + y);
        for (int x = std::max(0, -xDest); x < destWidth && xDest + x < target.width; ++x)
            StorePixel(target, to, xDest + x,
                       LoadPixel(from, xSrc + static_cast<int>(static_cast<long long>(x) * srcWidth / destWidth),
                                 h.biBitCount));
    }
    return destHeight;
}

namespace platform::gdi {

HDC CreatePixelDC(void* pixels, int width, int height, int pitch, PixelLayout layout)
{
    const int bits = layout == PixelLayout::X8R8G8B8 ? 32 : layout == PixelLayout::R8G8B8 ? 24 : 16;
    // pitch is in bytes and may be longer than a row but not shorter. The DC owns only the Bitmap
    // record; the pixels stay the caller's and must last as long as the DC is drawn into.
    if (!pixels || width <= 0 || height <= 0 || pitch < width * (bits / 8)) return nullptr;
    auto bitmap = new Bitmap;
    bitmap->width = width;
    bitmap->height = height;
    bitmap->bits = bits;
    bitmap->green6 = layout == PixelLayout::R5G6B5;
    bitmap->topDown = true;
    bitmap->pixels = static_cast<std::uint8_t*>(pixels);
    bitmap->pitch = static_cast<std::size_t>(pitch);
    auto dc = new Dc;
    dc->own = bitmap;
    dc->bitmap = bitmap;
    return reinterpret_cast<HDC>(static_cast<Object*>(dc));
}

const char* FontFile(HFONT handle)
{
    Object* o = AsObject(handle);
    // The pointer belongs to the font and must not be used after it is deleted.
    return o && o->kind == Kind::Font ? static_cast<Font*>(o)->file.c_str() : "";
}

int FontPixelSize(HFONT handle)
{
    Object* o = AsObject(handle);
    // This is the em after any rounding to 16, so it can differ from the height asked for.
    return o && o->kind == Kind::Font ? static_cast<Font*>(o)->pixelSize : 0;
}

// A DC from CreatePixelDC counts as two, itself and its Bitmap.
long LiveObjectCount() { return g_live.load(); }

}  // namespace platform::gdi
