/*
 * Draws small cloud and lens-flare textures from formulas and packs them into the byte layouts the
 * data tree holds. A colour function is sampled per texel, the pixels go through MakeXftx, and the
 * piece and far cloud textures then get a CloudEntry header inside a resource pack, while the
 * plane texture is written bare. Two registration objects hand the tree writer and the flare set
 * to the generator. The same builders feed CloudSeeds, which adds malformed variants by patching
 * fixed byte offsets, so a layout change here must be carried over there.
 */
#include "cloud_data.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "data/datapath.h"
#include "sky_data.h"
#include "textures.h"

namespace datagen {

namespace {

// An A8R8G8B8 image from a colour function of the texel's (x, y) in [0, 1).
template <typename F>
Bytes ImageFile(std::uint16_t width, std::uint16_t height, const char* name, F colour)
{
    XftxImage image;
    image.width = width;
    image.height = height;
    image.format = kFormatA8R8G8B8;
    image.levels = 1;
    Bytes pixels;
    for (std::uint16_t y = 0; y < height; ++y) {
        for (std::uint16_t x = 0; x < width; ++x) {
            // Sampling at texel centres keeps both coordinates strictly between 0 and 1: at width
            // 64 they run from 0.0078 to 0.9922. The tile arithmetic in the colour functions
            // therefore cannot step into a tile past the last.
            const std::uint32_t c = colour((static_cast<float>(x) + 0.5f) / static_cast<float>(width),
                                           (static_cast<float>(y) + 0.5f) / static_cast<float>(height));
            // The lowest byte goes first, so the order is blue, green, red, alpha whatever the
            // host's byte order.
            pixels.insert(pixels.end(), {static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8),
                                         static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 24)});
        }
    }
    image.levelData.push_back(pixels);
    image.name = name;
    return MakeXftx({image});
}

std::uint32_t Alpha(float a, std::uint32_t rgb)
{
    // Clamped before the conversion, because turning a negative float into an unsigned integer is
    // undefined. The product is truncated, so 0.5 becomes 127.
    const float c = std::min(std::max(a, 0.0f), 1.0f);
    return (static_cast<std::uint32_t>(c * 255.0f) << 24) | (rgb & 0xFFFFFFu);
}

// A soft blob: 1 inside half the radius, falling to 0 at the edge.
float Blob(float dx, float dy)
{
    // A distance of 0.75 gives 0.5. Tile corners lie beyond 1 and take the zero branch, which
    // keeps the result from going negative.
    const float r = std::sqrt(dx * dx + dy * dy);
    return r >= 1.0f ? 0.0f : std::min((1.0f - r) * 2.0f, 1.0f);
}

bool WriteFileOf(const std::filesystem::path& folder, unsigned id, const Bytes& bytes, std::string& error)
{
    const char* rel = GetDataFileRelativePath(id);
    if (!WriteFileBytes(ClientPath(folder, rel), bytes)) {
        error = std::string("cannot write ") + rel;
        return false;
    }
    return true;
}

bool WriteCloudFiles(const std::filesystem::path& folder, std::string& error)
{
    // The first failure stops the chain with its path in error; files written before it stay on
    // disk.
    return WriteFileOf(folder, 64, CloudPieceFile(), error) && WriteFileOf(folder, 65, CloudPlaneTexture(), error) &&
           WriteFileOf(folder, 68, FarCloudFile(), error);
}

// Nothing reads these two constants. Constructing them during static initialisation is what passes
// the functions on, so they must not be removed as unused.
const TreeWriterRegistration kCloudWriter("clouds", WriteCloudFiles);
const TreeEntryRegistration kFlareTexture(kFlareTextureSet, FlareTextureSet);

}  // namespace

Bytes CloudEntry(const Bytes& texture, std::uint32_t columns, std::uint32_t rows)
{
    // The magic and five 32-bit fields make 24 bytes, which is also the value of the first field:
    // the texture starts right behind the header.
    Bytes out = {'C', 'D', 'P', 'T'};
    AppendU32(out, 24);
    AppendU32(out, static_cast<std::uint32_t>(texture.size()));
    AppendU32(out, columns);
    AppendU32(out, rows);
    AppendU32(out, 0);
    out.insert(out.end(), texture.begin(), texture.end());
    return out;
}

Bytes CloudPieceTexture()
{
    return ImageFile(64, 64, "cloudpieces", [](float x, float y) {
        // Each half of the image is remapped to -1..1 around its own centre: x = 0.75 gives 1.5,
        // then 0.5, then 0. That draws four blobs, matching the 2 by 2 grid CloudPieceFile
        // declares.
        const float qx = std::fmod(x * 2.0f, 1.0f) * 2.0f - 1.0f, qy = std::fmod(y * 2.0f, 1.0f) * 2.0f - 1.0f;
        return Alpha(Blob(qx, qy), 0x8080FF);
    });
}

Bytes CloudPieceFile() { return MakeResourcePack({CloudEntry(CloudPieceTexture(), 2, 2)}); }

Bytes CloudPlaneTexture()
{
    return ImageFile(64, 64, "cloudplane", [](float x, float y) {
        const float twoPi = 6.2831853f;
        // Every sine runs through whole periods across the image, so opposite edges join without a
        // seam. The amplitudes 0.3 and 0.2 around 0.5 keep the sum within 0 to 1.
        const float a =
            0.5f + 0.3f * std::sin(twoPi * x) * std::sin(twoPi * 2.0f * y) + 0.2f * std::sin(twoPi * 3.0f * (x + y));
        return Alpha(a, 0xFFFFFF);
    });
}

Bytes FarCloudTexture()
{
    // Image x is the bank's height (0 top, 1 bottom), image y runs along the
    // arc through four banks.
    return ImageFile(32, 128, "farclouds", [](float x, float y) {
        // For y = 0.6 the product is 2.4: bank 2, at 0.4 of its length.
        const float along = std::fmod(y * 4.0f, 1.0f);
        const float bank = static_cast<float>(static_cast<int>(y * 4.0f));
        // The upper outline moves between 0.3 and 0.55, and the bank number shifts its phase so
        // the four banks differ.
        const float top = 0.3f + 0.25f * std::fabs(std::sin((along + bank * 0.3f) * 3.14159265f * 2.0f));
        const float a = x < top ? 0.0f : std::min((x - top) * 4.0f, 1.0f);
        // Fades the first and last sixth of each bank, so neighbours meet where both are nearly
        // clear.
        const float ends = std::min(std::min(along, 1.0f - along) * 6.0f, 1.0f);
        return Alpha(a * ends, 0x8080FF);
    });
}

Bytes FarCloudFile() { return MakeResourcePack({CloudEntry(FarCloudTexture(), 4, 1)}); }

Bytes FlareTextureSet()
{
    std::vector<XftxImage> images;
    auto radial = [](const char* name, auto value) {
        XftxImage image;
        image.width = image.height = 32;
        image.format = kFormatA8R8G8B8;
        image.levels = 1;
        Bytes pixels;
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                const float dx = (static_cast<float>(x) + 0.5f - 16.0f) / 16.0f;
                const float dy = (static_cast<float>(y) + 0.5f - 16.0f) / 16.0f;
                const std::uint32_t c = value(std::sqrt(dx * dx + dy * dy), dx, dy);
                pixels.insert(pixels.end(), {static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8),
                                             static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 24)});
            }
        }
        image.levelData.push_back(pixels);
        image.name = name;
        return image;
    };
    // The shape lies in the colour while alpha stays full. The clamp lets the formulas below go
    // negative outside their shape and still come out black.
    auto grey = [](float v) {
        const auto b = static_cast<std::uint32_t>(std::min(std::max(v, 0.0f), 1.0f) * 255.0f);
        return 0xFF000000u | (b << 16) | (b << 8) | b;
    };
    // 0 the sun disc: white inside, black (and clear) outside.
    images.push_back(radial("sun", [](float r, float, float) { return r <= 0.9f ? 0xFFFFFFFFu : 0u; }));
    images.push_back(radial("glow", [&](float r, float, float) { return grey(1.0f - r); }));
    // Brightest at 0.75 and black from a sixth away, so the ring spans about 0.58 to 0.92.
    images.push_back(radial("ring", [&](float r, float, float) { return grey(1.0f - std::fabs(r - 0.75f) * 6.0f); }));
    images.push_back(radial("disc", [&](float r, float, float) { return grey(r <= 0.8f ? 0.6f : 0.0f); }));
    images.push_back(radial("soft", [&](float r, float, float) { return grey((1.0f - r) * (1.0f - r)); }));
    // Only rows with dy inside an eighth are lit, which is the middle four of 32.
    images.push_back(radial("streak", [&](float, float dx, float dy) {
        return grey((1.0f - std::fabs(dy) * 8.0f) * (1.0f - std::fabs(dx)));
    }));
    images.push_back(radial("halo", [&](float r, float, float) { return grey(1.0f - std::fabs(r - 0.9f) * 10.0f); }));
    return MakeXftx(images);
}

std::vector<std::pair<std::string, Bytes>> CloudSeeds()
{
    // The leading byte tells which kind of data follows: 0 piece pack, 1 far pack, 2 plane, 3
    // records.
    auto with = [](std::uint8_t kind, const Bytes& bytes) {
        Bytes out = {kind};
        out.insert(out.end(), bytes.begin(), bytes.end());
        return out;
    };
    const Bytes pieces = CloudPieceFile();
    const Bytes far = FarCloudFile();
    std::vector<std::pair<std::string, Bytes>> seeds = {{"pieces", with(0, pieces)}, {"far", with(1, far)}};
    // A plane (follows, origin, extent, cells, repeat; far, scroll step,
    // dt, height) and segments through its centre, an edge and outside.
    Bytes plane = {1};
    auto appendF = [](Bytes& out, std::initializer_list<float> values) {
        for (float v : values) {
            std::uint32_t bits;
            std::memcpy(&bits, &v, 4);
            AppendU32(out, bits);
        }
    };
    appendF(plane, {0.0f, 0.0f, 8000.0f});
    AppendU32(plane, 8);
    appendF(plane, {4.0f, 1000.0f, 0.1f, 0.2f, 0.5f, 0.0f});
    // Three segments of six floats, two end points each.
    appendF(plane, {0, 0, 0, 10, 500, 10, 0, 0, -2500, 0, 500, -2500, 9000, 0, 9000, 9500, 500, 9500});
    seeds.push_back({"plane", with(2, plane)});
    // An empty pack, a data range past its entry, a wrong entry magic and a
    // cut file.
    seeds.push_back({"pieces_empty", with(0, MakeResourcePack({}))});
    Bytes past = pieces;
    const std::uint32_t size = 0x7FFFFFF0u;
    // The pack's first entry starts at byte 16, and its texture size is 8 bytes in.
    std::memcpy(past.data() + 16 + 8, &size, 4);
    seeds.push_back({"pieces_range_past_entry", with(0, past)});
    Bytes magic = far;
    magic[16] = 'X';
    seeds.push_back({"far_wrong_magic", with(1, magic)});
    // Forty bytes are the 16 before the entry plus its 24-byte header, so the cut falls exactly
    // where the texture would begin.
    seeds.push_back({"pieces_cut", with(0, Bytes(pieces.begin(), pieces.begin() + 40))});
    // Cloud records: 112 + 16 bytes, a sky with everything and one with
    // counts far too large.
    Bytes records(128, 0);
    const std::uint32_t pieceCount = 20, planeFlag = 1, farCount = 8;
    std::memcpy(records.data() + 48, &pieceCount, 4);
    std::memcpy(records.data() + 52, &planeFlag, 4);
    const float fog[2] = {2000.0f, 1000.0f}, brightness = 1.0f, light = 0.5f;
    std::memcpy(records.data() + 60, fog, 8);
    for (std::size_t at = 0; at < 32; at += 4) std::memcpy(records.data() + at, &light, 4);
    std::memcpy(records.data() + 108, &brightness, 4);
    // Offsets from 112 belong to the second, 16-byte record.
    std::memcpy(records.data() + 112, &farCount, 4);
    const float alpha = 0.8f;
    std::memcpy(records.data() + 120, &alpha, 4);
    seeds.push_back({"records", with(3, records)});
    // Copied from the valid records so that only the two counts differ.
    Bytes huge = records;
    const std::uint32_t tooMany = 0xFFFFFFFFu;
    std::memcpy(huge.data() + 48, &tooMany, 4);
    std::memcpy(huge.data() + 112, &tooMany, 4);
    seeds.push_back({"records_huge_counts", with(3, huge)});
    return seeds;
}

bool WriteCloudSeeds(const std::filesystem::path& folder, std::string& error)
{
    for (const auto& [name, bytes] : CloudSeeds()) {
        // The seed name becomes the file name, so names must stay unique or a later seed replaces
        // an earlier one.
        if (!WriteFileBytes(folder / name, bytes)) {
            error = "cannot write " + name;
            return false;
        }
    }
    return true;
}

}  // namespace datagen
