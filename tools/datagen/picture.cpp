/*
 * Draws shapes and text into a buffer of ARGB pixels. Rectangles, polygons, discs and text all end
 * in Blend, which clips and mixes by alpha, while VerticalGradient and CopyTo replace pixels
 * directly. For text, Decode turns UTF-8 into code points, InterfaceFont renders or recalls a
 * glyph for each, and each set font pixel becomes a filled block. The font and its glyph cache are
 * shared by all canvases in the process.
 */
#include "picture.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <mutex>

namespace datagen {
namespace {

// The place of (x, y) in rows of `width` values.
std::size_t Index(int x, int y, int width)
{
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x);
}

// One glyph in monochrome: its rows of 0 or 1 from the line's top.
struct Glyph {
    int advance = 0;
    int left = 0, top = 0, width = 0, height = 0;  // top: rows below the line's top
    std::vector<std::uint8_t> bits;
};

// The process's one font, loaded by the first Get. Fontconfig picks the file and FreeType opens
// it; a failure at any step leaves face_ null, and then glyphs come out empty with no advance.
class InterfaceFont {
public:
    static InterfaceFont& Get()
    {
        static InterfaceFont font;
        return font;
    }
    bool Ready() const { return face_ != nullptr; }
    // The glyph of a character (an empty one without the font).
    Glyph GlyphOf(char32_t code)
    {
        // FreeType renders into the face's single glyph slot, which the next load overwrites. The
        // lock therefore covers both the rendering and the copying of the bits, as well as the
        // cache.
        const std::lock_guard<std::mutex> lock(mutex_);
        const auto found = glyphs_.find(code);
        if (found != glyphs_.end()) return found->second;
        Glyph g;
        if (face_ && FT_Load_Char(face_, code, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) == 0) {
            const FT_GlyphSlot slot = face_->glyph;
            const FT_Bitmap& b = slot->bitmap;
            // FreeType gives the advance in 64ths of a pixel: 512 is 8 pixels.
            g.advance = static_cast<int>(slot->advance.x >> 6);
            g.left = slot->bitmap_left;
            // bitmap_top counts upward from the baseline, so it is turned into rows below the
            // line's top: with an ascender of 14, a bitmap_top of 10 gives row 4.
            g.top = ascender_ - slot->bitmap_top;
            g.width = static_cast<int>(b.width);
            g.height = static_cast<int>(b.rows);
            g.bits.resize(Index(0, g.height, g.width));
            for (int y = 0; y < g.height; ++y)
                for (int x = 0; x < g.width; ++x) {
                    // Eight pixels a byte, the leftmost in the highest bit, and rows pitch bytes
                    // apart. Pixel x = 10 is bit 5 of the row's second byte.
                    const std::uint8_t byte = b.buffer[y * b.pitch + x / 8];
                    g.bits[Index(x, y, g.width)] = (byte >> (7 - x % 8)) & 1;
                }
        }
        // A character that failed to load is stored as an empty glyph, so it is not tried again.
        glyphs_.emplace(code, g);
        return g;
    }

private:
    InterfaceFont()
    {
        std::string file;
        int index = 0;
        // Fontconfig's configuration lives for the process; it is finished at exit.
        if (FcInit()) {
            std::atexit(FcFini);
            FcPattern* pattern = FcPatternCreate();
            FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("Unifont"));
            FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
            FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
            FcDefaultSubstitute(pattern);
            FcResult result = FcResultNoMatch;
            if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
                // The string belongs to the match, so it is copied into file before the match is
                // destroyed.
                FcChar8* path = nullptr;
                if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path)
                    file = reinterpret_cast<const char*>(path);
                if (FcPatternGetInteger(match, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
                FcPatternDestroy(match);
            }
            FcPatternDestroy(pattern);
        }
        if (file.empty() || FT_Init_FreeType(&library_) != 0) return;
        // A face that opens but refuses the size is closed again, so that Ready() is true only for
        // a usable font. The ascender below depends on the size set here.
        if (FT_New_Face(library_, file.c_str(), index, &face_) != 0 || FT_Set_Pixel_Sizes(face_, 0, kFontPixels) != 0) {
            if (face_) FT_Done_Face(face_);
            face_ = nullptr;
            return;
        }
        ascender_ = static_cast<int>(face_->size->metrics.ascender >> 6);
    }
    ~InterfaceFont()
    {
        // The face goes first, because closing the library also frees the faces opened from it.
        if (face_) FT_Done_Face(face_);
        if (library_) FT_Done_FreeType(library_);
    }

    std::mutex mutex_;
    FT_Library library_ = nullptr;
    FT_Face face_ = nullptr;
    int ascender_ = 14;
    std::map<char32_t, Glyph> glyphs_;
};

// Splits UTF-8 into code points; the text must be valid UTF-8, as the bytes are not checked. The
// lead byte tells how many bytes follow and each adds six bits: C3 A9 gives 3 << 6 | 0x29 = 0xE9.
// A character cut off by the end of the text gives the bits read so far.
std::vector<char32_t> Decode(const std::string& text)
{
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        const int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
        char32_t code = extra == 0 ? c : c & (0x3F >> extra);
        for (int k = 1; k <= extra && i + static_cast<std::size_t>(k) < text.size(); ++k)
            code = code << 6 | (static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]) & 0x3F);
        out.push_back(code);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

std::uint32_t Channel(std::uint32_t colour, int shift) { return colour >> shift & 0xFF; }

}  // namespace

// Mixes all four channels, alpha included, and rounds each one. Black to white at 0.45 gives
// 114.75, so 115. A t outside 0 to 1 is clamped, which VerticalGradient relies on for rows beyond
// its ends.
std::uint32_t Mix(std::uint32_t a, std::uint32_t b, float t)
{
    t = std::clamp(t, 0.0f, 1.0f);
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const float v = static_cast<float>(Channel(a, shift)) * (1.0f - t) + static_cast<float>(Channel(b, shift)) * t;
        out |= static_cast<std::uint32_t>(std::lround(v)) << shift;
    }
    return out;
}

bool HasInterfaceFont() { return InterfaceFont::Get().Ready(); }

int TextWidth(const std::string& text)
{
    int width = 0;
    for (char32_t code : Decode(text)) width += InterfaceFont::Get().GlyphOf(code).advance;
    return width;
}

// Negative sizes become 0. The pixel count uses the clamped members, so width_ and height_ must
// stay declared before pixels_.
Canvas::Canvas(int width, int height, std::uint32_t fill)
    : width_(std::max(width, 0)), height_(std::max(height, 0)),
      pixels_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), fill)
{}

std::uint32_t Canvas::At(int x, int y) const
{
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    return pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)];
}

void Canvas::Blend(int x, int y, std::uint32_t colour)
{
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    std::uint32_t& p =
        pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)];
    const std::uint32_t alpha = colour >> 24;
    if (alpha == 0) return;
    // A fully transparent pixel takes the new colour whole, alpha included, so its unseen RGB does
    // not tint the result.
    if (alpha == 0xFF || p >> 24 == 0) {
        p = colour;
        return;
    }
    // The result keeps the larger alpha of the two. Black at alpha 0x80 over opaque white gives
    // 0xFF7F7F7F.
    const std::uint32_t rgb = Mix(p, colour, static_cast<float>(alpha) / 255.0f) & 0xFFFFFFu;
    p = std::max(p >> 24, alpha) << 24 | rgb;
}

// The right and bottom edges are exclusive, and a rectangle with its edges swapped or equal draws
// nothing.
void Canvas::FillRect(int left, int top, int right, int bottom, std::uint32_t colour)
{
    for (int y = std::max(top, 0); y < std::min(bottom, height_); ++y)
        for (int x = std::max(left, 0); x < std::min(right, width_); ++x) Blend(x, y, colour);
}

void Canvas::VerticalGradient(int y0, int y1, std::uint32_t top, std::uint32_t bottom)
{
    for (int y = 0; y < height_; ++y) {
        const float t = y1 > y0 ? static_cast<float>(y - y0) / static_cast<float>(y1 - y0) : 0.0f;
        const std::uint32_t c = Mix(top, bottom, t);
        for (int x = 0; x < width_; ++x) pixels_[Index(x, y, width_)] = c;
    }
}

void Canvas::Panel(int left, int top, int right, int bottom, std::uint32_t fill, std::uint32_t border)
{
    // Each rectangle covers all but a one-pixel strip of the one before, so the order makes the
    // bevel: the light one stays visible at the top and left, the shade at the bottom and right.
    FillRect(left, top, right, bottom, border);
    FillRect(left + 1, top + 1, right - 1, bottom - 1, Mix(fill, 0xFFFFFFFFu, 0.45f));
    FillRect(left + 2, top + 2, right - 1, bottom - 1, Mix(fill, 0xFF000000u, 0.4f));
    FillRect(left + 2, top + 2, right - 2, bottom - 2, fill);
}

void Canvas::Polygon(const std::vector<std::pair<float, float>>& points, std::uint32_t colour)
{
    if (points.size() < 3) return;
    for (int y = 0; y < height_; ++y) {
        const float cy = static_cast<float>(y) + 0.5f;
        std::vector<float> crossings;
        for (std::size_t i = 0; i < points.size(); ++i) {
            const auto& [x0, y0] = points[i];
            const auto& [x1, y1] = points[(i + 1) % points.size()];
            // One end counts and the other does not, so a corner exactly on the row's centre is
            // not counted twice where the outline passes through, and the crossings come in pairs.
            // Level edges never match, which keeps y1 - y0 from being zero in the division.
            if ((y0 <= cy && y1 > cy) || (y1 <= cy && y0 > cy))
                crossings.push_back(x0 + (cy - y0) * (x1 - x0) / (y1 - y0));
        }
        std::sort(crossings.begin(), crossings.end());
        // Fills pixels whose centre lies from the first crossing up to, but not including, the
        // second. Crossings at 2.3 and 5.5 fill pixels 2 to 4, so polygons sharing an edge do not
        // blend a pixel twice.
        for (std::size_t i = 0; i + 1 < crossings.size(); i += 2)
            for (int x = std::max(0, static_cast<int>(std::ceil(crossings[i] - 0.5f)));
                 x < std::min(width_, static_cast<int>(std::ceil(crossings[i + 1] - 0.5f))); ++x)
                Blend(x, y, colour);
    }
}

void Canvas::Disc(float cx, float cy, float radius, std::uint32_t colour)
{
    for (int y = std::max(0, static_cast<int>(cy - radius)); y < std::min(height_, static_cast<int>(cy + radius) + 1);
         ++y)
        for (int x = std::max(0, static_cast<int>(cx - radius));
             x < std::min(width_, static_cast<int>(cx + radius) + 1); ++x) {
            // The loops cover only the bounding box; the distance from the pixel's centre decides.
            const float dx = static_cast<float>(x) + 0.5f - cx, dy = static_cast<float>(y) + 0.5f - cy;
            if (dx * dx + dy * dy <= radius * radius) Blend(x, y, colour);
        }
}

void Canvas::Text(int x, int y, const std::string& text, std::uint32_t colour, int scale, std::uint32_t shadow)
{
    // The shadow goes down first so that the text lies over it. Passing 0 as its own shadow ends
    // the recursion after one step.
    if (shadow != 0) Text(x + scale, y + scale, text, shadow, scale, 0);
    int pen = x;
    for (char32_t code : Decode(text)) {
        const Glyph g = InterfaceFont::Get().GlyphOf(code);
        for (int gy = 0; gy < g.height; ++gy)
            for (int gx = 0; gx < g.width; ++gx) {
                if (!g.bits[Index(gx, gy, g.width)]) continue;
                const int px = pen + (g.left + gx) * scale, py = y + (g.top + gy) * scale;
                FillRect(px, py, px + scale, py + scale, colour);
            }
        pen += g.advance * scale;
    }
}

void Canvas::CentredText(int left, int top, int right, int bottom, const std::string& text, std::uint32_t colour,
                         int scale, std::uint32_t shadow)
{
    // Treats the text as one line. At scale 1, a width of 40 in a rectangle 100 wide starts 30
    // from the left; a text wider than the rectangle sticks out on both sides.
    const int w = TextWidth(text) * scale, h = kFontPixels * scale;
    Text(left + (right - left - w) / 2, top + (bottom - top - h) / 2, text, colour, scale, shadow);
}

void Canvas::CopyTo(Canvas& target, int x, int y, int left, int top, int right, int bottom) const
{
    for (int sy = std::max(top, 0); sy < std::min(bottom, height_); ++sy)
        for (int sx = std::max(left, 0); sx < std::min(right, width_); ++sx) {
            // Offsets count from the requested corner, even when it lies outside the source, so
            // clipping does not shift the picture. Pixels are replaced with their alpha, not
            // blended.
            const int tx = x + sx - left, ty = y + sy - top;
            if (tx < 0 || ty < 0 || tx >= target.width_ || ty >= target.height_) continue;
            target.pixels_[Index(tx, ty, target.width_)] = pixels_[Index(sx, sy, width_)];
        }
}

}  // namespace datagen
