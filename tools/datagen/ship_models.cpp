/*
 * Builds the sample ship data of the generator as bytes: models, plain textures, motions, the ship
 * model table and the effect positions, along with field markers, compasses, a mine and sea
 * animals. BoxModel and ShapeModel turn boxes or ship faces into an XkmdModel, callers add frames
 * and bones or replace the box, and MakeXkmd writes the result. Namespace-scope registration
 * objects tie each tree key to the function that makes its bytes, so an entry needs no further
 * call here. The table, the models and the keys agree only through the shared kShip constants, so
 * an id has to change in all of them together. The two seed writers cut and patch the sample files
 * at hand-computed offsets, which rest on the exact layout the Make functions write.
 */
#include "ship_models.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "data/datapath.h"
#include "models.h"
#include "motions.h"
#include "ship_shape.h"
#include "textures.h"

namespace datagen {
namespace {

void PutFloat(Bytes& out, float v)
{
    // The float's bit pattern is copied, not its value converted, so 1.0f goes out as 0x3F800000.
    std::uint32_t bits;
    std::memcpy(&bits, &v, 4);
    AppendU32(out, bits);
}

// A box by its centre (cx, cy, cz) and its half sizes (hx, hy, hz); an hx of 520 makes a box 1040
// wide.
struct SBox {
    float cx, cy, cz, hx, hy, hz;
};

// Six faces of a box, clockwise seen from outside, each cut into n x n
// quads (so that lights near a face light it between its corners too).
void AppendBox(XkmdMesh& mesh, const SBox& b, std::uint16_t base, int n = 1)
{
    // A face's outward normal n and the two axes u and v that span it, all in units of the half
    // sizes.
    struct Face {
        float n[3], u[3], v[3];
    };
    // In each row u x v equals -n. That makes the corner order used below run clockwise from
    // outside; a row that breaks it would turn its face inside out.
    const Face faces[6] = {
        {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}}, {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}},
    };
    // Held as an array so that the loop over k can scale each axis by its own half size.
    const float h[3] = {b.hx, b.hy, b.hz};
    std::uint16_t at = base;
    // A face runs from -1 to 1 on both axes, hence 2 / n: with n = 2 the step is 1 and the quads
    // start at -1 and 0.
    const float step = 2.0f / static_cast<float>(n);
    for (const Face& f : faces) {
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                const float u0 = -1 + step * static_cast<float>(i), v0 = -1 + step * static_cast<float>(j);
                // Lower left, upper left, upper right, lower right in the (u, v) plane, which is
                // the clockwise order the two triangles rely on.
                const float corners[4][2] = {{u0, v0}, {u0, v0 + step}, {u0 + step, v0 + step}, {u0 + step, v0}};
                for (const auto& c : corners) {
                    float p[3];
                    // The normal moves the point out to the face, u and v move it within the face.
                    // On the +x face of a 520, 15, 15 box the corner (-1, 1) gives (1, 1, -1), so
                    // p is (520, 15, -15).
                    for (int k = 0; k < 3; ++k) p[k] = (f.n[k] + f.u[k] * c[0] + f.v[k] * c[1]) * h[k];
                    // Eight floats a vertex: position, normal, texture coordinates. The second
                    // coordinate is turned over, so the face's top edge (c[1] = 1) gets 0 and its
                    // bottom edge 1.
                    for (float value : {b.cx + p[0], b.cy + p[1], b.cz + p[2], f.n[0], f.n[1], f.n[2], (c[0] + 1) / 2,
                                        (1 - c[1]) / 2})
                        PutFloat(mesh.vertices, value);
                }
                // Two triangles share the quad's first and third corner. Indexes count from the
                // start of the mesh, not of the box, so base must equal the number of vertices
                // already in it.
                for (std::uint16_t k : {0, 1, 2, 0, 2, 3}) AppendU16(mesh.indices, static_cast<std::uint16_t>(at + k));
                // Each quad has four vertices of its own, and indexes are 16 bits wide, so a mesh
                // has room for 65536 vertices at most.
                at = static_cast<std::uint16_t>(at + 4);
            }
    }
}

// A model of boxes on frame 0 (named root), each box drawn with the lighting
// record of the same index; translucent boxes go to the translucent groups.
XkmdModel BoxModel(const std::string& root, const std::vector<SBox>& boxes, const std::vector<Bytes>& lightings,
                   const std::vector<bool>& translucent = {}, int firstCuts = 1)
{
    // The root frame has no parent (0xFFFF), and the one default bone serves every group that is
    // not bound to another bone afterwards.
    XkmdModel m;
    m.frames = {XkmdFrame{0xFFFF, root}};
    m.bones = {XkmdBone{}};
    XkmdMesh mesh;
    // The first box is cut firstCuts x firstCuts per face, the others not.
    const std::uint32_t firstVertices = 24u * static_cast<std::uint32_t>(firstCuts * firstCuts);
    // Where box i starts in the shared vertex list. With firstCuts = 2 the first box has 24 * 4 =
    // 96 vertices, so box 1 starts at 96 and box 2 at 120.
    auto vertexBase = [&](std::size_t i) {
        return i == 0 ? 0u : firstVertices + 24u * static_cast<std::uint32_t>(i - 1);
    };
    // The same for indexes, six for every four vertices: with firstCuts = 2 box 1 starts at 96 / 4
    // * 6 = 144 and box 2 at 180.
    auto indexBase = [&](std::size_t i) {
        return i == 0 ? 0u : firstVertices / 4 * 6 + 36u * static_cast<std::uint32_t>(i - 1);
    };
    // The boxes must be appended in list order, since vertexBase and indexBase compute their
    // places from i alone.
    for (std::size_t i = 0; i < boxes.size(); ++i)
        AppendBox(mesh, boxes[i], static_cast<std::uint16_t>(vertexBase(i)), i == 0 ? firstCuts : 1);
    m.meshes = {mesh};
    XkmdLayer untextured;
    untextured.flags = 0x10;
    m.layers = {untextured};
    m.lightings = lightings;
    // The bounds start inside out so that the first box sets them; an empty box list would leave
    // them that way.
    float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const SBox& b = boxes[i];
        XkmdGroup g;
        // Boxes beyond the last record share it: the mine has three boxes and two records, so its
        // second and third box both draw with record 1. The list needs at least one record,
        // because size() - 1 is unsigned and would wrap.
        g.lighting = static_cast<std::uint16_t>(std::min(i, lightings.size() - 1));
        const std::uint32_t vertices = i == 0 ? firstVertices : 24u;
        // The last value is the number of triangles: four vertices make two triangles, so 24
        // vertices give 12.
        g.calls = {XkmdCall{4, vertexBase(i), vertices, indexBase(i), vertices / 2}};
        if (i < translucent.size() && translucent[i]) {
            g.source = 5;
            g.destination = 6;
            m.translucent.push_back(g);
        } else {
            m.opaque.push_back(g);
        }
        // The model's box covers all the boxes, the translucent ones included.
        const float c[3] = {b.cx, b.cy, b.cz}, h[3] = {b.hx, b.hy, b.hz};
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], c[k] - h[k]);
            hi[k] = std::max(hi[k], c[k] + h[k]);
        }
    }
    m.box = {lo[0], lo[1], lo[2], hi[0], hi[1], hi[2]};
    return m;
}

// Half the colour goes first, then the full colour and a 1, so one colour sets both parts of the
// record.
Bytes Lit(float r, float g, float b) { return XkmdLighting(2, {r * 0.5f, g * 0.5f, b * 0.5f, r, g, b, 1.0f}); }

// The ship's size at sea.
constexpr ShipSize kSeaShip{kShipHalfBeam, kShipHalfLength, kShipDeck, kShipKeel};

// A model of the ship shape's faces on frame 0 (named root): one group for
// each lighting record that a face's part draws with (lightingOf, -1 for a
// part left out); each quad cut into cuts x cuts, so that lights near a
// face light it between its corners too.
XkmdModel ShapeModel(const std::string& root, const std::vector<ShipFace>& faces, const std::vector<Bytes>& lightings,
                     int (*lightingOf)(ShipPart), int cuts)
{
    XkmdModel m;
    m.frames = {XkmdFrame{0xFFFF, root}};
    m.bones = {XkmdBone{}};
    XkmdMesh mesh;
    float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
    std::uint32_t vertices = 0, indices = 0;
    // Adds a vertex, grows the bounds by its position and returns its index, which is the count
    // before the increment. Every vertex has to go through here, or the counter and the written
    // data drift apart.
    const auto put = [&](const ShipPoint& p, const ShipPoint& n, float u, float v) {
        for (float value : {p[0], p[1], p[2], n[0], n[1], n[2], u, v}) PutFloat(mesh.vertices, value);
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], p[std::size_t(k)]);
            hi[k] = std::max(hi[k], p[std::size_t(k)]);
        }
        return static_cast<std::uint16_t>(vertices++);
    };
    // The faces are walked once for each record, so that all faces of a record lie next to each
    // other in the buffers and one call can draw them.
    for (std::size_t lighting = 0; lighting < lightings.size(); ++lighting) {
        const std::uint32_t firstVertex = vertices, firstIndex = indices;
        for (const ShipFace& f : faces) {
            // A part mapped to -1 matches no record and so is left out of the mesh and of the
            // bounds.
            if (lightingOf(f.part) != int(lighting)) continue;
            ShipPoint n = ShipFaceNormal(f);
            const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            // A face without area has a zero normal; it is kept as it is instead of dividing by
            // zero.
            if (len > 0.0f)
                for (float& c : n) c /= len;
            const auto& c = f.corners;
            // A triangle is never cut, whatever cuts is. Its corners get the texture coordinates
            // (0, 1), (0, 0) and (1, 1). A face with any other number of corners is read as a
            // quad, so it must have at least four.
            if (c.size() == 3) {
                for (std::size_t k = 0; k < 3; ++k)
                    AppendU16(mesh.indices, put(c[k], n, k == 2 ? 1.0f : 0.0f, k == 1 ? 0.0f : 1.0f));
                indices += 3;
                continue;
            }
            // Corner a at (0, 0), b at (0, 1), c at (1, 1), d at (1, 0).
            const auto at = [&c](float s, float t) {
                // Blends the four corners by s and t: at(0.5, 0.5) is their average. Points stay
                // within the span of the corners, so cutting a face does not widen the bounds.
                ShipPoint p{};
                for (std::size_t k = 0; k < 3; ++k)
                    p[k] =
                        c[0][k] * (1 - s) * (1 - t) + c[1][k] * (1 - s) * t + c[2][k] * s * t + c[3][k] * s * (1 - t);
                return p;
            };
            // With cuts = 6 a quad face becomes 36 small quads, which is 144 vertices and 216
            // indexes.
            const float step = 1.0f / float(cuts);
            for (int i = 0; i < cuts; ++i)
                for (int j = 0; j < cuts; ++j) {
                    const float s0 = step * float(i), s1 = s0 + step, t0 = step * float(j), t1 = t0 + step;
                    // Only the first vertex's index is kept; the next three must follow directly,
                    // because the triangles use base + 1 to base + 3.
                    const std::uint16_t base = put(at(s0, t0), n, s0, 1 - t0);
                    put(at(s0, t1), n, s0, 1 - t1);
                    put(at(s1, t1), n, s1, 1 - t1);
                    put(at(s1, t0), n, s1, 1 - t0);
                    for (std::uint16_t k : {0, 1, 2, 0, 2, 3})
                        AppendU16(mesh.indices, static_cast<std::uint16_t>(base + k));
                    indices += 6;
                }
        }
        // A record that no face uses gets no group but stays in the lighting list, so later
        // records keep their numbers. The hull relies on this for its records 1 and 2.
        if (indices == firstIndex) continue;
        XkmdGroup g;
        g.lighting = static_cast<std::uint16_t>(lighting);
        // The call spans what this pass added: the counts are differences to the values taken at
        // its start, and three indexes make a triangle.
        g.calls = {XkmdCall{4, firstVertex, vertices - firstVertex, firstIndex, (indices - firstIndex) / 3}};
        m.opaque.push_back(g);
    }
    m.meshes = {mesh};
    XkmdLayer untextured;
    untextured.flags = 0x10;
    m.layers = {untextured};
    m.lightings = lightings;
    m.box = {lo[0], lo[1], lo[2], hi[0], hi[1], hi[2]};
    return m;
}

std::array<std::uint16_t, 32> ShipRecord()
{
    std::array<std::uint16_t, 32> w{};
    // Words not set below stay at 0xFFFF: 5, 8, 13 to 18 and 31.
    w.fill(0xFFFF);
    w[0] = kShipHullModel;
    w[1] = 0xFFFF;  // no effect positions
    w[2] = kShipWaterLineModel;
    w[3] = 0;
    w[4] = 1;
    const float scale = 1.0f;
    std::uint32_t bits;
    std::memcpy(&bits, &scale, 4);
    // The scale takes two words, the low half first: 1.0f is 0x3F800000, so w[6] is 0 and w[7] is
    // 0x3F80.
    w[6] = static_cast<std::uint16_t>(bits & 0xFFFF);
    w[7] = static_cast<std::uint16_t>(bits >> 16);
    // Words 9 to 11 name the three hull textures, which are registered under consecutive ids.
    for (int v = 0; v < 3; ++v) w[9 + v] = static_cast<std::uint16_t>(kShipHullTextureFirst + v);
    w[12] = kShipSecondHullTexture;
    // Five slots for the full rig (words 19 to 23) and five for the simple one (24 to 28), filled
    // with the same model in each.
    for (int r = 0; r < 5; ++r) {
        w[19 + r] = kShipRigModel;
        w[24 + r] = kShipSimpleRigModel;
    }
    w[29] = kShipMotionStopped;
    w[30] = kShipMotionSailing;
    return w;
}

// A sail: its yard (material 0, the cloth colour of the paint) on the root
// frame and a thin upright sheet across the ship (material 1) hanging below
// it, on the frame "SAILmove" that bends it when the sail can fill (a
// broken sail hangs limp on the root frame).
Bytes SailModel(float r, float g, float b, float height, bool translucent, bool bends = true)
{
    // The sheet hangs from the origin down: for a height of 1600 its centre is at -800 and its
    // half height 800, so it reaches from 0 to -1600. The order of the boxes matters, since the
    // sheet's group is looked up as the last one below.
    XkmdModel m = BoxModel("SAIL", {{0, 0, 0, 520, 15, 15}, {0, -height / 2, 0, 500, height / 2, 10}},
                           {Lit(0.5f, 0.35f, 0.2f), Lit(r, g, b)}, {false, translucent});
    if (!bends) return MakeXkmd(m);
    // The new frame is number 1, a child of the root, and the bone added next is number 1 as well
    // and names that frame.
    m.frames.push_back(XkmdFrame{0, "SAILmove"});
    XkmdBone bone;
    bone.rigid = 1;
    m.bones.push_back(bone);
    // The sheet's group draws with the bending frame.
    XkmdGroup& sheet = translucent ? m.translucent.back() : m.opaque.back();
    // Bone 1 moves with SAILmove. The yard's group is left on bone 0, so it stays still while the
    // sheet bends.
    sheet.bones[0] = 1;
    return MakeXkmd(m);
}

Bytes Texture(std::uint32_t argb)
{
    XftxImage image;
    image.width = 8;
    image.height = 8;
    image.levels = 1;
    Bytes pixels;
    // One level of 8 x 8 pixels in a single colour, hence 64 equal values; the loop must match
    // width and height.
    for (int i = 0; i < 64; ++i) AppendU32(pixels, argb);
    image.levelData = {pixels};
    return MakeMftf({{kFormatA8R8G8B8, MakeXftx({image})}});
}

// The base sail set: two entries.
Bytes BaseSailSet()
{
    // Both images go into one container, so the set is a single tree entry holding two pictures, a
    // light one first and a brown one second.
    XftxImage a, b;
    a.width = b.width = 8;
    a.height = b.height = 8;
    a.levels = b.levels = 1;
    Bytes pa, pb;
    for (int i = 0; i < 64; ++i) {
        AppendU32(pa, 0xFFF0F0E0u);
        AppendU32(pb, 0xFF806040u);
    }
    a.levelData = {pa};
    b.levelData = {pb};
    return MakeMftf({{kFormatA8R8G8B8, MakeXftx({a, b})}});
}

// A motion of the hull's root frame rocking about z by the given degrees.
Bytes RockMotion(std::uint16_t target, float degrees)
{
    std::vector<Tod2Block> blocks;
    // One full swing in 30 frames. Frame 30 would equal frame 0 and is not stored, so the motion
    // can repeat without a double frame.
    for (int f = 0; f < 30; ++f) {
        const float phase = std::sin(2.0f * 3.14159265f * static_cast<float>(f) / 30.0f);
        // A quaternion takes half the angle, and degrees * pi / 360 is that half in radians: 3
        // degrees at the top of the swing give about 0.026, or 1.5 degrees.
        const float half = phase * degrees * 3.14159265f / 360.0f;
        // Stored as x, y, z, w; only z and w are filled, which turns about the z axis and keeps
        // the length at 1.
        const float q[4] = {0.0f, 0.0f, std::sin(half), std::cos(half)};
        blocks.push_back({QuaternionOnly(target, q)});
    }
    return MakeTod2(blocks);
}

}  // namespace

Bytes MakeShipModelTable(const ShipModelTableSpec& spec)
{
    // Each array is written as a 32-bit count and its entries, with no padding between arrays.
    // WriteShipModelSeeds repeats the entry sizes (ranges 4 bytes, records 64, paints 36, sails
    // 24, flags 8, colours 8), so a change of order or size here needs the same change there.
    Bytes out;
    auto pairs16 = [&](const std::vector<std::pair<std::uint16_t, std::uint16_t>>& list) {
        AppendU32(out, static_cast<std::uint32_t>(list.size()));
        for (const auto& [a, b] : list) {
            AppendU16(out, a);
            AppendU16(out, b);
        }
    };
    auto words = [&](const std::vector<std::uint16_t>& list) {
        AppendU32(out, static_cast<std::uint32_t>(list.size()));
        for (std::uint16_t w : list) AppendU16(out, w);
    };
    pairs16(spec.modelRanges);
    pairs16(spec.typeRanges);
    AppendU32(out, static_cast<std::uint32_t>(spec.records.size()));
    for (const auto& record : spec.records)
        for (std::uint16_t w : record) AppendU16(out, w);
    AppendU32(out, static_cast<std::uint32_t>(spec.paints.size()));
    for (const ShipPaint& p : spec.paints) {
        AppendU32(out, static_cast<std::uint32_t>(p.variant));
        for (std::uint32_t c : p.colours) AppendU32(out, c);
        PutFloat(out, p.power);
    }
    words(spec.sailA);
    words(spec.emblems);
    words(spec.sailB);
    // A lone 16-bit word without a count, so what follows it is not placed by counts alone.
    AppendU16(out, spec.baseSailSet);
    AppendU32(out, static_cast<std::uint32_t>(spec.sails.size()));
    for (const ShipSailData& s : spec.sails) {
        AppendU32(out, s.key);
        AppendU16(out, s.animation);
        for (std::uint16_t m : s.models) AppendU16(out, m);
        // A filler word: key, animation and six models take 18 bytes, so this puts the billow
        // value at byte 20 and makes the entry 24 bytes long.
        AppendU16(out, 0);
        PutFloat(out, s.billow);
    }
    AppendU32(out, static_cast<std::uint32_t>(spec.flags.size()));
    for (const auto& f : spec.flags)
        for (std::uint16_t w : f) AppendU16(out, w);
    pairs16(spec.types);
    AppendU32(out, static_cast<std::uint32_t>(spec.sailColours.size()));
    for (const auto& [a, b] : spec.sailColours) {
        AppendU32(out, a);
        AppendU32(out, b);
    }
    AppendU32(out, static_cast<std::uint32_t>(spec.spare.size()));
    for (std::uint32_t w : spec.spare) AppendU32(out, w);
    return out;
}

ShipModelTableSpec SampleShipModelTable()
{
    ShipModelTableSpec s;
    s.modelRanges = {{1, 0}};
    s.typeRanges = {{1, 0}, {kShipTypeWithPositions, 6}, {70, 3}};
    // The two variants start as copies of the plain record and change one word each: word 0 takes
    // the hull model away, word 1 names the effect positions registered further down.
    std::array<std::uint16_t, 32> noHull = ShipRecord();
    noHull[0] = 0xFFFF;
    std::array<std::uint16_t, 32> withPositions = ShipRecord();
    withPositions[1] = kShipEffectPositions;
    s.records = {ShipRecord(), noHull, withPositions};
    // Colours with red in the low byte. Paint 1: a brown hull with a yellow
    // strake, white cloth; paint 2: the second hull texture variant, a dark
    // hull with an amber strake, red cloth.
    s.paints = {ShipPaint{0, {0x204060, 0x102030, 0x50C8E6, 0x30788C, 0xFFFFFF, 0xE0F0F0, 0xC0D0D0}, 10.0f},
                ShipPaint{1, {0x101010, 0x080808, 0x00C0FF, 0x006080, 0xFFFFFF, 0x2020E0, 0x1010A0}, 20.0f}};
    s.sailA = {kShipSailTextureA, static_cast<std::uint16_t>(kShipSailTextureA + 1)};
    s.emblems = {0xFFFF, kShipEmblemTexture};
    s.sailB = {kShipSailTextureB};
    s.baseSailSet = kShipBaseSailSet;
    // The six sail models follow each other from here: emblem sail set, furled and broken, then
    // the plain sail set, furled and broken. kSail0 to kSail5 register them in this order.
    const std::uint16_t f = kShipSailModelFirst;
    // The first sail lists the emblem models and then the plain ones, the second lists the plain
    // ones twice. Their keys are 1 and 2, and the loop below adds keys 3 to 6 for kinds 2 to 5, so
    // no key repeats in the sample.
    s.sails = {
        {1,
         0,
         {f, static_cast<std::uint16_t>(f + 1), static_cast<std::uint16_t>(f + 2), static_cast<std::uint16_t>(f + 3),
          static_cast<std::uint16_t>(f + 4), static_cast<std::uint16_t>(f + 5)},
         60.0f},
        {2,
         1,
         {static_cast<std::uint16_t>(f + 3), static_cast<std::uint16_t>(f + 4), static_cast<std::uint16_t>(f + 5),
          static_cast<std::uint16_t>(f + 3), static_cast<std::uint16_t>(f + 4), static_cast<std::uint16_t>(f + 5)},
         40.0f},
    };
    // The other animation kinds, on no node of the sample rig.
    for (std::uint16_t kind = 2; kind <= 5; ++kind)
        s.sails.push_back(
            {static_cast<std::uint32_t>(kind + 1u),
             kind,
             {static_cast<std::uint16_t>(f + 3), static_cast<std::uint16_t>(f + 4), static_cast<std::uint16_t>(f + 5),
              static_cast<std::uint16_t>(f + 3), static_cast<std::uint16_t>(f + 4), static_cast<std::uint16_t>(f + 5)},
             50.0f});
    // The flag model with its three motions, which swing by 15, 25 and 40 degrees.
    s.flags = {{kShipFlagModel, kShipFlagMotion, kShipFlagMotionMedium, kShipFlagMotionStrong}};
    s.types = {{1, 0}, {2, 1}, {1, 3}, {1, 0}, {1, 2}, {1, 0}, {3, 0}};
    s.sailColours = {{0x3030F0, 0x2020A0}, {0x30F030, 0x20A020}};
    s.spare = {0, 0};
    return s;
}

Bytes ShipHullModel()
{
    // The shared ship shape's hull and castles: the planking in the body's
    // colours (material 0), the strake under the rail in the fittings' (3,
    // with a specular colour), the deck and the castles' tops in light wood
    // (4); materials 1 and 2 are the cloth colours the paint and the sail
    // choice set. The masts, yards and bowsprit (5, in wood) stand on it,
    // since the rig model only carries the sails and flags; the model's box
    // is the hull's, which floats.
    std::vector<ShipFace> faces = ShipHullFaces(kSeaShip);
    // Built only for its box, so one lighting record and uncut faces are enough. It has to be made
    // before the spars join the list.
    XkmdModel hull = ShapeModel(
        "HULL", faces, {Lit(1, 1, 1)}, [](ShipPart) { return 0; }, 1);
    const std::vector<ShipFace> spars = ShipSparFaces(kSeaShip);
    faces.insert(faces.end(), spars.begin(), spars.end());
    // Six records, of which 1 and 2 are drawn by no face, with every quad cut 6 x 6. The numbers
    // returned by the lambda are positions in this list, so reordering it means changing the
    // switch too.
    XkmdModel m = ShapeModel(
        "HULL", faces,
        {Lit(0.6f, 0.4f, 0.2f), Lit(0.9f, 0.9f, 0.9f), Lit(0.9f, 0.9f, 0.9f),
         XkmdLighting(3, {0.3f, 0.3f, 0.3f, 0.6f, 0.6f, 0.6f, 1, 1, 1, 1, 10}), Lit(0.8f, 0.66f, 0.48f),
         Lit(0.75f, 0.55f, 0.35f)},
        [](ShipPart part) {
            switch (part) {
            case ShipPart::Hull: return 0;
            case ShipPart::Strake: return 3;
            case ShipPart::Deck: return 4;
            case ShipPart::Spar: return 5;
            default: return -1;
            }
        },
        6);
    // The bounds found by ShapeModel include the masts and yards, so they are replaced by those of
    // the hull alone.
    m.box = hull.box;
    return MakeXkmd(m);
}

Bytes ShipWaterLineModel()
{
    // The hull's inside from the keel to just above the water line.
    return MakeXkmd(ShapeModel(
        "WATERLINE", ShipWaterlineFaces(kSeaShip), {Lit(1, 1, 1)}, [](ShipPart) { return 0; }, 1));
}

Bytes ShipRigModel(int extraSails)
{
    // The frames the sails hang from, under the upper yards of the hull's
    // masts, and the flag's at the main top; the masts, yards and bowsprit
    // themselves are the hull's, drawn with it.
    XkmdModel m = ShapeModel(
        "RIG", ShipSparFaces(kSeaShip), {Lit(0.75f, 0.55f, 0.35f)},
        [](ShipPart part) { return part == ShipPart::Spar ? 0 : -1; }, 1);
    // Adds a frame and the bone that follows it. Both lists start with one entry and grow
    // together, so a bone has the number of its frame. x, y and z are relative to the parent and
    // also go into elements 12 to 14 of the bone's offset matrix.
    auto frame = [&](std::uint16_t parent, const std::string& name, float x, float y, float z) {
        XkmdFrame f{parent, name};
        f.translation = {x, y, z};
        m.frames.push_back(f);
        XkmdBone bone;
        bone.rigid = static_cast<std::uint16_t>(m.frames.size() - 1);
        bone.offset[12] = x;
        bone.offset[13] = y;
        bone.offset[14] = z;
        m.bones.push_back(bone);
    };
    const auto masts = ShipMasts(kSeaShip);
    // The masts are taken by position: the fore mast is entry 0 and the main mast entry 1.
    const ShipMast &fore = masts[0], &main = masts[1];
    // Must be the first frame added: the main sail, the flag and the extra sails name it by number
    // 1 as their parent.
    frame(0, "MASP0001", 0, kShipDeck, main.z);                            // 1: the main mast
    // The mast frame already stands at kShipDeck, so the deck height is taken off to bring the
    // sail to main.upperYard. The fore sail hangs from the root and uses its yard's height
    // unchanged.
    frame(1, "SAIL01s1", 0, main.upperYard - kShipDeck, 2 * main.radius);  // 2: its sail, with the emblem
    frame(1, "FLAG01", 0, main.top - kShipDeck, 0);                        // 3: the flag at its top
    frame(0, "SAIL02x", 0, fore.upperYard, fore.z + 2 * fore.radius);      // 4: the fore sail, on no mast frame
    // The names end in one digit and repeat after ten: i = 12 gives "SAIL01 2" again. All of them
    // sit at one spot, 1000 above the main mast's frame.
    for (int i = 0; i < extraSails; ++i) frame(1, "SAIL01 " + std::to_string(i % 10), 0, 1000, 0);
    return MakeXkmd(m);
}

namespace {

Bytes SimpleRig()
{
    // The mast reaches from the deck to 2200 above it, and the sheet from 500 to 2100 above it.
    return MakeXkmd(BoxModel("SIMPLE", {{0, kShipDeck + 1100, 0, 20, 1100, 20}, {0, kShipDeck + 1300, 0, 500, 800, 10}},
                             {Lit(0.5f, 0.35f, 0.2f), Lit(0.95f, 0.95f, 0.9f)}));
}
// The box lies between 0 and 300 on z, so the flag trails away from its frame's origin instead of
// being centred on it.
Bytes FlagModel() { return MakeXkmd(BoxModel("FLAG", {{0, 0, 150, 5, 100, 150}}, {Lit(0.9f, 0.1f, 0.1f)})); }

Bytes MineModel()
{
    // Three crossing bars, one along each axis; the upright one has a colour of its own and the
    // other two share the second record.
    return MakeXkmd(
        BoxModel("MINE", {{0, 0, 0, 60, kMineHalfHeight, 60}, {0, 0, 0, kMineHalfWidth, 12, 12}, {0, 0, 0, 12, 12, 90}},
                 {Lit(0.85f, 0.3f, 0.1f), Lit(1.0f, 0.95f, 0.7f)}));
}

// The three states differ in height: 1600 set, 300 furled and 800 broken. The broken one is also
// translucent and has no bending frame; the emblem versions below differ from these in colour
// only.
Bytes SailSet() { return SailModel(0.95f, 0.95f, 0.9f, 1600, false); }
Bytes SailFurled() { return SailModel(0.85f, 0.85f, 0.8f, 300, false); }
Bytes SailBroken() { return SailModel(0.3f, 0.3f, 0.3f, 800, true, false); }
Bytes SailEmblemSet() { return SailModel(0.95f, 0.85f, 0.3f, 1600, false); }
Bytes SailEmblemFurled() { return SailModel(0.85f, 0.75f, 0.3f, 300, false); }
Bytes SailEmblemBroken() { return SailModel(0.3f, 0.25f, 0.1f, 800, true, false); }

// The bases lie 0x10000 apart and ids are 16 bits wide, so a model, a texture and a motion with
// the same id still get different keys.
constexpr std::uint32_t Model(std::uint16_t id) { return 0x3000000u + id; }
constexpr std::uint32_t Tex(std::uint16_t id) { return 0x3010000u + id; }
constexpr std::uint32_t Motion(std::uint16_t id) { return 0x3020000u + id; }

const TreeEntryRegistration kHull(Model(kShipHullModel), ShipHullModel);
const TreeEntryRegistration kWaterLine(Model(kShipWaterLineModel), ShipWaterLineModel);
// The registered rig has no extra sails; its lambda is there to supply the argument.
const TreeEntryRegistration kRig(Model(kShipRigModel), [] { return ShipRigModel(0); });
const TreeEntryRegistration kSimpleRig(Model(kShipSimpleRigModel), SimpleRig);
const TreeEntryRegistration kSail0(Model(kShipSailModelFirst), SailEmblemSet);
const TreeEntryRegistration kSail1(Model(kShipSailModelFirst + 1), SailEmblemFurled);
const TreeEntryRegistration kSail2(Model(kShipSailModelFirst + 2), SailEmblemBroken);
const TreeEntryRegistration kSail3(Model(kShipSailModelFirst + 3), SailSet);
const TreeEntryRegistration kSail4(Model(kShipSailModelFirst + 4), SailFurled);
const TreeEntryRegistration kSail5(Model(kShipSailModelFirst + 5), SailBroken);
const TreeEntryRegistration kFlag(Model(kShipFlagModel), FlagModel);
const TreeEntryRegistration kHullTex1(Tex(kShipHullTextureFirst), [] { return Texture(0xFFC08040u); });
const TreeEntryRegistration kHullTex2(Tex(kShipHullTextureFirst + 1), [] { return Texture(0xFF404040u); });
const TreeEntryRegistration kHullTex3(Tex(kShipHullTextureFirst + 2), [] { return Texture(0xFF806040u); });
// The one texture here with an alpha below full, 0x80 or about half.
const TreeEntryRegistration kSecondTex(Tex(kShipSecondHullTexture), [] { return Texture(0x80FFFFFFu); });
const TreeEntryRegistration kSailTexA(Tex(kShipSailTextureA), [] { return Texture(0xFFF0F0F0u); });
const TreeEntryRegistration kSailTexA2(Tex(kShipSailTextureA + 1), [] { return Texture(0xFFE0E0C0u); });
const TreeEntryRegistration kEmblemTex(Tex(kShipEmblemTexture), [] { return Texture(0xFFFF0000u); });
const TreeEntryRegistration kSailTexB(Tex(kShipSailTextureB), [] { return Texture(0xFF0000FFu); });
const TreeEntryRegistration kBaseSet(Tex(kShipBaseSailSet), BaseSailSet);
const TreeEntryRegistration kMine(Model(kMineModel), MineModel);
const TreeEntryRegistration kMineTex(Tex(kMineTexture), [] { return Texture(0xFFFFFFFFu); });
// The hull rocks by 1 degree when stopped and by 3 when sailing; target 0 is the root frame.
const TreeEntryRegistration kStopped(Motion(kShipMotionStopped), [] { return RockMotion(0, 1.0f); });
const TreeEntryRegistration kSailing(Motion(kShipMotionSailing), [] { return RockMotion(0, 3.0f); });
const TreeEntryRegistration kFlagMotion(Motion(kShipFlagMotion), [] { return RockMotion(0, 15.0f); });
const TreeEntryRegistration kFlagMotionMedium(Motion(kShipFlagMotionMedium), [] { return RockMotion(0, 25.0f); });
const TreeEntryRegistration kFlagMotionStrong(Motion(kShipFlagMotionStrong), [] { return RockMotion(0, 40.0f); });

// The markers of the field scenes (keys 0x4000001 on): the walk goal's
// spinning cross, the target scopes on land and at sea, and the heading
// indicator's arrow, spinning marker and four compass markers, each with a
// plain texture; the goal and scope markers with a rocking motion.
Bytes MarkerCross(float half, float r, float g, float b)
{
    // Two flat bars cross at the origin, each a sixth as wide as it is long: half = 120 gives bars
    // 240 by 40. Centre and half height are both 4, so the cross stands on y = 0 and is 8 high.
    return MakeXkmd(
        BoxModel("MARKER", {{0, 4, 0, half, 4, half / 6}, {0, 4, 0, half / 6, 4, half}}, {Lit(r, g, b), Lit(r, g, b)}));
}
Bytes HeadingArrow()
{
    // The shaft runs from z = 0 to 600 and the head from 600 to 720, so the two touch without
    // overlapping; the head is 320 wide against the shaft's 120.
    return MakeXkmd(BoxModel("ARROW", {{0, 0, 300, 60, 20, 300}, {0, 0, 660, 160, 20, 60}},
                             {Lit(1.0f, 0.85f, 0.2f), Lit(1.0f, 0.6f, 0.1f)}));
}
constexpr std::uint32_t Marker(std::uint32_t id) { return 0x4000000u + id; }

const TreeEntryRegistration kMoveMarker(Marker(9), [] { return MarkerCross(40.0f, 1.0f, 0.9f, 0.1f); });
const TreeEntryRegistration kScopeMarker(Marker(10), [] { return MarkerCross(30.0f, 1.0f, 0.3f, 0.3f); });
const TreeEntryRegistration kSeaScopeMarker(Marker(11), [] { return MarkerCross(120.0f, 1.0f, 0.3f, 0.3f); });
const TreeEntryRegistration kHeadingArrow(Marker(1), HeadingArrow);
const TreeEntryRegistration kHeadingSpin(Marker(2), [] { return MarkerCross(150.0f, 0.3f, 0.9f, 1.0f); });
const TreeEntryRegistration kCompassN(Marker(3), [] { return MarkerCross(60.0f, 1.0f, 0.2f, 0.2f); });
const TreeEntryRegistration kCompassE(Marker(4), [] { return MarkerCross(60.0f, 0.9f, 0.9f, 0.9f); });
const TreeEntryRegistration kCompassS(Marker(5), [] { return MarkerCross(60.0f, 0.9f, 0.9f, 0.9f); });
const TreeEntryRegistration kCompassW(Marker(6), [] { return MarkerCross(60.0f, 0.9f, 0.9f, 0.9f); });
const TreeEntryRegistration kMarkerTex1(Marker(21), [] { return Texture(0xFFFFD040u); });
const TreeEntryRegistration kMarkerTex2(Marker(22), [] { return Texture(0xFF40E0FFu); });
const TreeEntryRegistration kMarkerTex3(Marker(23), [] { return Texture(0xFFFF4040u); });
const TreeEntryRegistration kMarkerTex4(Marker(24), [] { return Texture(0xFFE0E0E0u); });
const TreeEntryRegistration kMarkerTex5(Marker(25), [] { return Texture(0xFFE0E0E0u); });
const TreeEntryRegistration kMarkerTex6(Marker(26), [] { return Texture(0xFFE0E0E0u); });
const TreeEntryRegistration kMoveMarkerTex(Marker(29), [] { return Texture(0xFFFFE040u); });
const TreeEntryRegistration kScopeTex(Marker(30), [] { return Texture(0xFFFF6060u); });
const TreeEntryRegistration kSeaScopeTex(Marker(31), [] { return Texture(0xFFFF6060u); });
// The HUD compasses (sea: body 8, card 7; land: body 13, card 12): a rim of
// four bars around the quads under the card and a needle for the card,
// drawn without lights (white, untextured).
Bytes Unlit(XkmdModel m)
{
    // Only the opaque groups get the flag, which covers the compass models, as they have no
    // translucent boxes. The model is taken by value, so the caller's copy keeps its flags.
    for (XkmdGroup& g : m.opaque) g.flags |= 0x2000;
    return MakeXkmd(m);
}
Bytes CompassRim()
{
    // The bars lie 10 from the centre and are 11 long to each side, so they overlap at the corners
    // and leave no gap. Their tops are at y = -0.5, below the needle, which starts at 0.3.
    const Bytes lit = Lit(1, 1, 1);
    return Unlit(BoxModel("BODY",
                          {{0, -1, 10, 11, 0.5f, 0.7f},
                           {0, -1, -10, 11, 0.5f, 0.7f},
                           {10, -1, 0, 0.7f, 0.5f, 11},
                           {-10, -1, 0, 0.7f, 0.5f, 11}},
                          {lit, lit, lit, lit}));
}
Bytes CompassNeedle() { return Unlit(BoxModel("CARD", {{0, 0.5f, 0, 0.4f, 0.2f, 6}}, {Lit(1, 1, 1)})); }
const TreeEntryRegistration kCompassBody(Marker(8), CompassRim);
const TreeEntryRegistration kCompassCard(Marker(7), CompassNeedle);
// The land compass has keys of its own but is made by the same two functions as the sea compass.
const TreeEntryRegistration kLandCompassBody(Marker(13), CompassRim);
const TreeEntryRegistration kLandCompassCard(Marker(12), CompassNeedle);
const TreeEntryRegistration kCompassCardTex(Marker(27), [] { return Texture(kCompassCardColour); });
const TreeEntryRegistration kCompassBodyTex(Marker(28), [] { return Texture(kCompassBodyColour); });
const TreeEntryRegistration kLandCompassCardTex(Marker(32), [] { return Texture(kCompassCardColour); });
const TreeEntryRegistration kLandCompassBodyTex(Marker(33), [] { return Texture(kCompassBodyColour); });
const TreeEntryRegistration kMoveMarkerMotion(Marker(61), [] { return RockMotion(0, 10.0f); });
const TreeEntryRegistration kScopeMotion(Marker(62), [] { return RockMotion(0, 10.0f); });
const TreeEntryRegistration kSeaScopeMotion(Marker(63), [] { return RockMotion(0, 10.0f); });

}  // namespace

bool WriteShipModelSeeds(const std::filesystem::path& folder, std::string& error)
{
    const ShipModelTableSpec sample = SampleShipModelTable();
    const Bytes whole = MakeShipModelTable(sample);
    std::vector<std::pair<std::string, Bytes>> seeds = {{"sample", whole}};
    // Cut inside every array: each list emptied but one, whose cut the
    // offsets below reach.
    ShipModelTableSpec spec = sample;
    // Runs along the file as the offset at which the next array's count starts; each cut has to
    // come before the step that passes its array.
    std::size_t at = 0;
    // Keeps the first `offset` bytes of the sample, so all arrays before the cut stay whole.
    auto cut = [&](const char* name, std::size_t offset) {
        seeds.push_back({name, Bytes(whole.begin(), whole.begin() + static_cast<long>(offset))});
    };
    // Offsets of the arrays in the sample, each cut two bytes into it.
    at = 4 + 4 * sample.modelRanges.size();
    // Four bytes of count and two of the first entry: the count promises more than is left.
    cut("cut_model_ranges", 6);
    cut("cut_type_ranges", at + 6);
    at += 4 + 4 * sample.typeRanges.size();
    cut("cut_records", at + 6);
    // In the sample the records start at 24 and the paints at 24 + 4 + 64 * 3 = 220.
    at += 4 + 64 * sample.records.size();
    cut("cut_paints", at + 6);
    at += 4 + 36 * sample.paints.size();
    cut("cut_sail_a", at + 6);
    at += 4 + 2 * sample.sailA.size();
    cut("cut_emblems", at + 6);
    at += 4 + 2 * sample.emblems.size();
    // One byte less than the others, since the list has a single 2-byte entry and a cut at 6 would
    // leave it complete.
    cut("cut_sail_b", at + 5);
    at += 4 + 2 * sample.sailB.size();
    // Halves the base sail set's word, which has no count before it.
    cut("cut_base_set", at + 1);
    at += 2;
    cut("cut_sails", at + 6);
    at += 4 + 24 * sample.sails.size();
    cut("cut_flags", at + 6);
    at += 4 + 8 * sample.flags.size();
    cut("cut_types", at + 6);
    at += 4 + 4 * sample.types.size();
    cut("cut_colours", at + 6);
    at += 4 + 8 * sample.sailColours.size();
    cut("cut_spare", at + 6);
    // Huge counts: the model records' and the spare words'.
    Bytes huge = whole;
    // Both range lists with their counts: 8 + 4 * (1 + 3) = 24 in the sample, where the number of
    // records stands.
    const std::size_t records = 8 + 4 * (sample.modelRanges.size() + sample.typeRanges.size());
    huge[records] = huge[records + 1] = huge[records + 2] = 0xFF;
    // With the low byte first the count reads 0x7FFFFFFF, the largest signed 32-bit value, while
    // only three records follow.
    huge[records + 3] = 0x7F;
    seeds.push_back({"huge_records", huge});
    Bytes hugeSpare = whole;
    // Counted back from the end, which works because the spare words are the last array: 544 - 4 -
    // 8 = 532 in the sample.
    const std::size_t spare = whole.size() - 4 - 4 * sample.spare.size();
    hugeSpare[spare] = hugeSpare[spare + 1] = hugeSpare[spare + 2] = hugeSpare[spare + 3] = 0xFF;
    seeds.push_back({"huge_spare", hugeSpare});
    // Duplicate sail keys, ranges out of order, indexes past the lists.
    spec.sails.push_back(ShipSailData{1, 3, {1, 2, 3, 4, 5, 6}, 1.0f});
    // The first values fall from 70 to 1, and 60000 lies far beyond every list of the table.
    spec.typeRanges = {{70, 0}, {1, 60000}};
    spec.types.push_back({0x7FFF, 0});
    seeds.push_back({"duplicate_sails", MakeShipModelTable(spec)});
    return WriteSeedFiles(folder, seeds, error);
}

Bytes MakeShipEffectPositions(const ShipEffectPositionSpec& spec)
{
    // The header is 128 bytes: 14 counts from byte 4, 14 first record numbers from byte 60, and
    // zeros in bytes 0 to 3 and 116 to 127.
    Bytes out(128, 0);
    std::uint32_t next = 0;
    for (std::size_t k = 0; k < 14; ++k) {
        const std::uint32_t count = k < spec.kinds.size() ? static_cast<std::uint32_t>(spec.kinds[k].size()) : 0u;
        std::memcpy(out.data() + 4 + 4 * k, &count, 4);
        // The first record number is the sum of the counts before it. The sample's counts 2, 2, 4,
        // 4 give 0, 2, 4, 8; the empty kinds 4 to 9 all get 12, and so does kind 10, whose record
        // is the next one.
        std::memcpy(out.data() + 60 + 4 * k, &next, 4);
        next += count;
    }
    // The records must follow in the order of the kinds, since the header's running numbers assume
    // it. Each is 16 floats, or 64 bytes.
    for (const auto& kind : spec.kinds)
        for (const auto& record : kind)
            for (float value : record) PutFloat(out, value);
    return out;
}

ShipEffectPositionSpec SampleShipEffectPositions()
{
    ShipEffectPositionSpec spec;
    // A 4 x 4 matrix without any turn, its position in elements 12 to 14, the same places that the
    // rig's bone offsets use.
    auto at = [](float x, float y, float z) {
        return std::array<float, 16>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1};
    };
    // The positions along the sides lie 100 below the deck, at the ship's half beam and half
    // length, so they move with the shared ship size.
    const float h = kShipDeck - 100.0f, b = kShipHalfBeam, l = kShipHalfLength;
    spec.kinds[0] = {at(-200, h, l), at(200, h, l)};
    spec.kinds[1] = {at(-200, h, -l), at(200, h, -l)};
    spec.kinds[2] = {at(-b, h, -900), at(-b, h, -300), at(-b, h, 300), at(-b, h, 900)};
    spec.kinds[3] = {at(b, h, -900), at(b, h, -300), at(b, h, 300), at(b, h, 900)};
    spec.kinds[10] = {at(0, kShipEffectHullHeight, 0)};
    spec.kinds[11] = {at(-b, h, -600), at(-b, h, 0), at(-b, h, 600), at(b, h, -600), at(b, h, 0), at(b, h, 600)};
    spec.kinds[12] = {at(0, 0, l + 100)};
    spec.kinds[13] = {at(0, 0, -l - 100)};
    return spec;
}

bool WriteShipEffectPositionSeeds(const std::filesystem::path& folder, std::string& error)
{
    const Bytes whole = MakeShipEffectPositions(SampleShipEffectPositions());
    std::vector<std::pair<std::string, Bytes>> seeds = {{"sample", whole}};
    // Byte 100 falls inside the table of first record numbers, after its tenth entry.
    seeds.push_back({"cut_header", Bytes(whole.begin(), whole.begin() + 100)});
    // The header still announces 21 records, but none of them follow.
    seeds.push_back({"header_only", Bytes(whole.begin(), whole.begin() + 128)});
    // Five whole records and 10 bytes of the sixth, which ends in the middle of its third float.
    seeds.push_back({"cut_records", Bytes(whole.begin(), whole.begin() + static_cast<long>(128 + 64 * 5 + 10))});
    Bytes hugeCount = whole;
    // Bytes 4 to 7 are the count of kind 0, which becomes 0xFFFFFFFF.
    hugeCount[4] = hugeCount[5] = hugeCount[6] = hugeCount[7] = 0xFF;
    seeds.push_back({"huge_count", hugeCount});
    Bytes farFirst = whole;
    // The first record number of kind 10 goes from 12 to 0x7F0000F0 with its count left at 1, so
    // the count looks right while the place is far past the end.
    farFirst[60 + 4 * 10] = 0xF0;
    farFirst[60 + 4 * 10 + 3] = 0x7F;
    seeds.push_back({"far_first_record", farFirst});
    seeds.push_back({"empty", Bytes()});
    return WriteSeedFiles(folder, seeds, error);
}

namespace {

// The key's id part is the value that word 1 of the sample table's third ship record holds.
const TreeEntryRegistration kEffectPositions(0x3030000u + kShipEffectPositions,
                                             [] { return MakeShipEffectPositions(SampleShipEffectPositions()); });

// ---- Seagulls and sea creatures -------------------------------------------------------

// An animal: a body of two frames (the root and a wing or tail that the
// motions swing) and its textured part bound to those frames.
Bytes AnimalBody(float length)
{
    XkmdModel m = BoxModel("BODY", {{0, 0, 0, 1, 1, 1}}, {Lit(1, 1, 1)});
    XkmdFrame limb{0, "LIMB"};
    // The limb starts half the length behind the root: a length of 800 puts it at z = -400. It is
    // frame 1, the one FlapMotion turns, so it has to stay the first frame added.
    limb.translation = {0, 0, -length * 0.5f};
    m.frames.push_back(limb);
    XkmdBone bone;
    bone.rigid = 1;
    m.bones.push_back(bone);
    return MakeXkmd(m);
}

Bytes AnimalPart(float halfWidth, float halfHeight, float halfLength, float r, float g, float b)
{
    // Takes half sizes: the gull's 120, 15, 40 make a box 240 wide, 30 high and 80 long.
    return MakeXkmd(BoxModel("PART", {{0, 0, 0, halfWidth, halfHeight, halfLength}}, {Lit(r, g, b)}));
}

Bytes AnimalTexture(std::uint32_t argb)
{
    XftxImage image;
    image.width = 4;
    image.height = 4;
    image.levels = 1;
    // 16 equal values for one 4 x 4 level.
    Bytes pixels;
    for (int i = 0; i < 16; ++i) AppendU32(pixels, argb);
    image.levelData = {pixels};
    return MakeMftf({{kFormatA8R8G8B8, MakeXftx({image})}});
}

Bytes FlapMotion(float degrees, int frames)
{
    std::vector<Tod2Block> blocks;
    // One full swing over `frames` blocks, so with equal degrees fewer frames mean a quicker
    // movement. The gull's glide swings by 5 degrees in 60 frames, its flap by 50 in 20.
    for (int f = 0; f < frames; ++f) {
        const float phase = std::sin(2.0f * 3.14159265f * static_cast<float>(f) / static_cast<float>(frames));
        const float half = phase * degrees * 3.14159265f / 360.0f;
        // The sine is in x here, so the limb turns about the x axis, up and down, unlike
        // RockMotion's turn about z.
        const float q[4] = {std::sin(half), 0.0f, 0.0f, std::cos(half)};
        // Target 1 is the limb frame of AnimalBody; the root is not moved.
        blocks.push_back({QuaternionOnly(1, q)});
    }
    return MakeTod2(blocks);
}

// Animals use key ranges apart from the ships'; as with those, the id is simply added to a base.
constexpr std::uint32_t CharaModel(std::uint16_t n) { return 0x10000u + n; }
constexpr std::uint32_t CharaTexture(std::uint16_t n) { return 0x650000u + n; }
constexpr std::uint32_t AnimalMotion(std::uint32_t id) { return 0xC90000u + id; }

const TreeEntryRegistration kGullBody(CharaModel(kSeagullBodyModel), [] { return AnimalBody(60); });
const TreeEntryRegistration kGullPart(CharaModel(kSeagullPartModel), [] { return AnimalPart(120, 15, 40, 1, 1, 1); });
const TreeEntryRegistration kOctopusBody(CharaModel(kOctopusBodyModel), [] { return AnimalBody(800); });
const TreeEntryRegistration kOctopusPart(CharaModel(kOctopusPartModel),
                                         [] { return AnimalPart(700, 900, 700, 0.6f, 0.2f, 0.3f); });
const TreeEntryRegistration kSharkBody(CharaModel(kSharkBodyModel), [] { return AnimalBody(400); });
const TreeEntryRegistration kSharkPart(CharaModel(kSharkPartModel),
                                       [] { return AnimalPart(80, 100, 300, 0.4f, 0.45f, 0.5f); });
const TreeEntryRegistration kGullTextureEntry(CharaTexture(kSeagullTexture), [] { return AnimalTexture(0xFFF8F8F8u); });
const TreeEntryRegistration kOctopusTextureEntry(CharaTexture(kOctopusTexture),
                                                 [] { return AnimalTexture(0xFF803040u); });
const TreeEntryRegistration kSharkTextureEntry(CharaTexture(kSharkTexture), [] { return AnimalTexture(0xFF707880u); });
const TreeEntryRegistration kGullGlide(AnimalMotion(20600), [] { return FlapMotion(5.0f, 60); });
const TreeEntryRegistration kGullFlap(AnimalMotion(20601), [] { return FlapMotion(50.0f, 20); });
const TreeEntryRegistration kOctopusSwim(AnimalMotion(20800), [] { return FlapMotion(10.0f, 60); });
const TreeEntryRegistration kOctopusStrike(AnimalMotion(20808), [] { return FlapMotion(60.0f, 30); });
const TreeEntryRegistration kSharkSwim(AnimalMotion(20900), [] { return FlapMotion(20.0f, 30); });
const TreeEntryRegistration kSharkStrike(AnimalMotion(20908), [] { return FlapMotion(45.0f, 15); });

}  // namespace

}  // namespace datagen
