// Pictures the generator draws into its image files: a canvas of ARGB
// pixels with rectangles, gradients, frames, polygons and text. Text is
// drawn with the interface font the client uses (GNU Unifont, found by
// fontconfig and rendered by FreeType in monochrome at 16 pixels), scaled up
// by whole pixels, so every run draws the same pixels.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace datagen {

class Canvas {
public:
    Canvas(int width, int height, std::uint32_t fill = 0);
    int Width() const { return width_; }
    int Height() const { return height_; }
    const std::vector<std::uint32_t>& Pixels() const { return pixels_; }
    std::uint32_t At(int x, int y) const;

    // A pixel laid over what is there by its alpha (an opaque one replaces it).
    void Blend(int x, int y, std::uint32_t colour);
    void FillRect(int left, int top, int right, int bottom, std::uint32_t colour);
    // From `top` colour at row `y0` to `bottom` colour at row `y1`, over the
    // whole width (rows outside keep the colour of the nearer end).
    void VerticalGradient(int y0, int y1, std::uint32_t top, std::uint32_t bottom);
    // A bevelled panel: a dark outer border, a light inner edge at the top
    // and left, a shade at the bottom and right, and the fill.
    void Panel(int left, int top, int right, int bottom, std::uint32_t fill, std::uint32_t border);
    // A filled polygon (even-odd rule, pixel centres).
    void Polygon(const std::vector<std::pair<float, float>>& points, std::uint32_t colour);
    void Disc(float cx, float cy, float radius, std::uint32_t colour);
    // Text with its top left corner at (x, y), each font pixel a scale x
    // scale block; with a shadow colour (non-zero) it is drawn one block
    // down and right first.
    void Text(int x, int y, const std::string& text, std::uint32_t colour, int scale = 1, std::uint32_t shadow = 0);
    // Text centred in the rectangle.
    void CentredText(int left, int top, int right, int bottom, const std::string& text, std::uint32_t colour,
                     int scale = 1, std::uint32_t shadow = 0);
    // Copies a part of the canvas (clipped) into another at (x, y).
    void CopyTo(Canvas& target, int x, int y, int left, int top, int right, int bottom) const;

private:
    int width_, height_;
    std::vector<std::uint32_t> pixels_;
};

// The interface font's pixel height, and a text's width at scale 1 (0
// without the font).
constexpr int kFontPixels = 16;
int TextWidth(const std::string& text);
// Whether the interface font could be loaded (without it text draws nothing).
bool HasInterfaceFont();

// Colour helpers (ARGB).
std::uint32_t Mix(std::uint32_t a, std::uint32_t b, float t);

}  // namespace datagen
