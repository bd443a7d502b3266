/*
 * Draws the sky's small textures from formulas, lays out the star list and packs them into the
 * files that the registered writer puts in the data tree. RadialImage calls a colour function for
 * each pixel, Texture wraps the image, and MakeResourcePack joins several entries behind a table
 * of offsets. The fuzz seeds start from the same sun and star packs and then overwrite chosen
 * header fields, so their byte positions depend on the layout that MakeResourcePackRaw and
 * StarList write.
 */
#include "sky_data.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "data/datapath.h"
#include "textures.h"

namespace datagen {

namespace {

// Overwrites four bytes in place. A position too near the end changes nothing, and the buffer
// never grows.
void PutU32(Bytes& b, std::size_t at, std::uint32_t v)
{
    if (b.size() >= at + 4) std::memcpy(b.data() + at, &v, 4);
}

// An A8R8G8B8 image of size x size from a colour function of the distance
// from the centre (0 centre, 1 edge) and the position.
template <typename F>
XftxImage RadialImage(std::uint16_t size, F colour)
{
    XftxImage image;
    image.width = size;
    image.height = size;
    image.format = kFormatA8R8G8B8;
    image.levels = 1;
    Bytes pixels;
    const float half = static_cast<float>(size) * 0.5f;
    for (std::uint16_t y = 0; y < size; ++y) {
        for (std::uint16_t x = 0; x < size; ++x) {
            // Samples at pixel centres: with size 32, x runs from -0.96875 to 0.96875. In the
            // corners the distance goes above 1, so the colour functions must cope with that.
            const float dx = (static_cast<float>(x) + 0.5f - half) / half;
            const float dy = (static_cast<float>(y) + 0.5f - half) / half;
            const std::uint32_t c = colour(std::sqrt(dx * dx + dy * dy), dx, dy);
            // Lowest byte first, so the bytes lie in memory as blue, green, red, alpha.
            pixels.insert(pixels.end(), {static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8),
                                         static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 24)});
        }
    }
    image.levelData.push_back(pixels);
    return image;
}

Bytes Texture(XftxImage image, const char* name)
{
    image.name = name;
    return MakeXftx({image});
}

std::uint32_t Disc(float r, std::uint32_t rgb) { return r <= 0.9f ? 0xFF000000u | rgb : 0u; }

bool WriteFileOf(const std::filesystem::path& folder, unsigned id, const Bytes& bytes, std::string& error)
{
    const char* rel = GetDataFileRelativePath(id);
    if (!WriteFileBytes(ClientPath(folder, rel), bytes)) {
        error = std::string("cannot write ") + rel;
        return false;
    }
    return true;
}

bool WriteSkyFiles(const std::filesystem::path& folder, std::string& error)
{
    // The chain stops at the first failure, with the error naming that file; files written before
    // it stay in place.
    return WriteFileOf(folder, 63, SunMoonFile(), error) && WriteFileOf(folder, 66, SnowFlakeTexture(), error) &&
           WriteFileOf(folder, 67, StarFile(), error) && WriteFileOf(folder, 69, RainRingTexture(), error);
}

// WriteSkyFiles is handed over here by name and not called directly in this source.
const TreeWriterRegistration kSkyWriter("sea sky", WriteSkyFiles);
// The key combines to 0x2010004, so a change of kStormSprayTextureSet moves the entry.
const TreeEntryRegistration kSprayTexture(0x2010000 | kStormSprayTextureSet, StormSprayTextureSet);

}  // namespace

// Writes the total and offsets just as given, without checking them against the data; only the
// count follows from the offset list.
Bytes MakeResourcePackRaw(std::uint32_t total, const std::vector<std::uint32_t>& offsets, const Bytes& data)
{
    Bytes out = {'P', 'R', 'E', 'S'};
    AppendU32(out, total);
    AppendU32(out, static_cast<std::uint32_t>(offsets.size()));
    for (std::uint32_t o : offsets) AppendU32(out, o);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

Bytes MakeResourcePack(const std::vector<Bytes>& entries)
{
    std::vector<std::uint32_t> offsets;
    Bytes data;
    // Offsets count from the start of the pack, past the 12-byte header and the table. Entries of
    // 10 and 6 bytes give offsets 20 and 30 and a total of 36. No lengths are written.
    auto at = static_cast<std::uint32_t>(12 + 4 * entries.size());
    for (const Bytes& e : entries) {
        offsets.push_back(at + static_cast<std::uint32_t>(data.size()));
        data.insert(data.end(), e.begin(), e.end());
    }
    return MakeResourcePackRaw(at + static_cast<std::uint32_t>(data.size()), offsets, data);
}

std::vector<Bytes> SunMoonTextures()
{
    return {
        Texture(RadialImage(32, [](float r, float, float) { return Disc(r, 0xFFFFFF); }), "sun"),
        Texture(RadialImage(32, [](float r, float, float) { return Disc(r, 0xFFE080); }), "sun2"),
        Texture(RadialImage(32, [](float r, float, float) { return Disc(r, 0xC8C8C8); }), "moon"),
        // Normals facing the viewer: (0, 0, 1) packed as (128, 128, 255).
        Texture(RadialImage(32, [](float r, float, float) { return r <= 0.9f ? 0xFF8080FFu : 0x008080FFu; }), "phase"),
        Texture(RadialImage(32,
                            [](float r, float, float) {
                                // The halo is at most half opaque: at r = 0.5 the alpha is 0.25 x
                                // 255, cut to 63. The test for r >= 1 matters in the corners,
                                // where a negative value would otherwise be converted to an
                                // unsigned number.
                                const float a = r >= 1.0f ? 0.0f : (1.0f - r) * 0.5f;
                                return (static_cast<std::uint32_t>(a * 255.0f) << 24) | 0xFFFFFFu;
                            }),
                "halo"),
    };
}

Bytes SunMoonFile() { return MakeResourcePack(SunMoonTextures()); }

// Twelve bytes of header, then 20 bytes a star: four floats and a colour. A count of 0 gives the
// header alone.
Bytes StarList(std::uint32_t count)
{
    Bytes out = {'S', 'V', 'D', ' '};
    AppendU32(out, 0);
    AppendU32(out, count);
    // A golden-angle spiral over the sphere.
    for (std::uint32_t i = 0; i < count; ++i) {
        const float t = (static_cast<float>(i) + 0.5f) / static_cast<float>(count);
        // Equal steps in height cut the sphere into bands of equal area, so the stars do not crowd
        // at the poles. Four stars lie at y = 0.75, 0.25, -0.25 and -0.75.
        const float y = 1.0f - 2.0f * t;
        // The clamp keeps rounding near the poles from giving the root a negative number.
        const float r = std::sqrt(std::max(0.0f, 1.0f - y * y));
        const float a = static_cast<float>(i) * 2.3999632f;
        const float v[4] = {r * std::cos(a), y, r * std::sin(a), 1.0f + static_cast<float>(i % 3)};
        for (float f : v) {
            std::uint32_t bits = 0;
            // Copies the float's bit pattern; a cast would store the value rounded to an integer.
            std::memcpy(&bits, &f, 4);
            AppendU32(out, bits);
        }
        AppendU32(out, 0xFFFFFFFFu);
    }
    return out;
}

Bytes StarFile()
{
    const Bytes texture = Texture(RadialImage(8,
                                              [](float r, float, float) {
                                                  const float a = r >= 1.0f ? 0.0f : 1.0f - r;
                                                  return (static_cast<std::uint32_t>(a * 255.0f) << 24) | 0xFFFFFFu;
                                              }),
                                  "star");
    // The list must stay the first entry: the star seeds below patch it at fixed positions.
    return MakeResourcePack({StarList(kSampleStarCount), texture});
}

Bytes SnowFlakeTexture()
{
    return Texture(RadialImage(16,
                               [](float r, float, float) {
                                   const float a = r >= 1.0f ? 0.0f : 1.0f - r;
                                   return (static_cast<std::uint32_t>(a * 255.0f) << 24) | 0xFFFFFFu;
                               }),
                   "flake");
}

Bytes RainRingTexture()
{
    return Texture(RadialImage(32,
                               [](float r, float, float) {
                                   // A hard-edged band from r = 0.58 to 0.82, about 9 to 13 pixels
                                   // from the centre.
                                   const float a = std::fabs(r - 0.7f) < 0.12f ? 1.0f : 0.0f;
                                   return (static_cast<std::uint32_t>(a * 255.0f) << 24) | 0xFFFFFFu;
                               }),
                   "ring");
}

Bytes StormSprayTextureSet()
{
    // The 2 x 2 atlas of spray frames: each quarter a soft blob.
    return Texture(RadialImage(32,
                               [](float, float dx, float dy) {
                                   // Folds the four quarters onto one another and measures from
                                   // each quarter's centre: |dx| = 0.5 gives 0, while 0 and 1 give
                                   // -1 and 1. The blobs thus fade out before they reach the next
                                   // frame.
                                   const float qx = std::fabs(dx) * 2.0f - 1.0f, qy = std::fabs(dy) * 2.0f - 1.0f;
                                   const float r = std::sqrt(qx * qx + qy * qy);
                                   const float a = r >= 1.0f ? 0.0f : 1.0f - r;
                                   return (static_cast<std::uint32_t>(a * 255.0f) << 24) | 0xF0F8FFu;
                               }),
                   "spray");
}

std::vector<std::pair<std::string, Bytes>> SkyPackSeeds()
{
    const Bytes sun = SunMoonFile();
    const Bytes stars = StarFile();
    std::vector<std::pair<std::string, Bytes>> seeds = {{"sunmoon", sun}, {"stars", stars}};
    seeds.push_back({"sunmoon_truncated", Bytes(sun.begin(), sun.begin() + static_cast<long>(sun.size() / 2))});
    // Forty bytes hold the pack's header and table (20), the list's header (12) and 8 bytes of the
    // first star.
    seeds.push_back({"stars_truncated", Bytes(stars.begin(), stars.begin() + 40)});
    Bytes past = sun;
    // The third offset in the table.
    PutU32(past, 12 + 4 * 2, static_cast<std::uint32_t>(sun.size() + 100));
    seeds.push_back({"sunmoon_offset_past_end", past});
    Bytes descending = sun;
    // The fourth offset gets 32, which is where the first of five entries starts (12 + 4 x 5), so
    // it falls below the third.
    PutU32(descending, 12 + 4 * 3, 32);
    seeds.push_back({"sunmoon_descending", descending});
    Bytes total = sun;
    // A total of 5 is less than the header itself.
    PutU32(total, 4, 5);
    seeds.push_back({"sunmoon_total_short", total});
    Bytes count = sun;
    // Four bytes for each of 0x40000000 offsets come to 2^32, which is 0 in 32-bit arithmetic.
    PutU32(count, 8, 0x40000000u);
    seeds.push_back({"sunmoon_huge_count", count});
    // The star list's count far beyond its entry.
    Bytes stars2 = stars;
    // Byte 28: the list starts at 12 + 8 with two entries, and its count follows the magic and one
    // more word.
    PutU32(stars2, 12 + 8 + 8, 0x10000000u);
    seeds.push_back({"stars_huge_count", stars2});
    Bytes magic = stars;
    // Byte 20 is the first letter of the list's magic.
    if (magic.size() > 20) magic[20] = 'X';
    seeds.push_back({"stars_bad_magic", magic});
    // The pack's own header is consistent here; what differs is three entries in place of two.
    seeds.push_back({"stars_three_entries", MakeResourcePack({StarList(4), Bytes(16, 0), Bytes(8, 0)})});
    return seeds;
}

bool WriteSkyPackSeeds(const std::filesystem::path& folder, std::string& error)
{
    return WriteSeedFiles(folder, SkyPackSeeds(), error);
}

}  // namespace datagen
