/*
 * Assembles binary ground resource files: scene objects, a box tree over them, a texture section,
 * and vertex and index buffers. MakeGroundResourceFile reserves the header and tables, appends the
 * contents and writes offsets back as they become known. The Sample functions fill the definitions
 * for a town, a building and a harbour, and a writer registered at start-up stores those files and
 * a blob shadow file. WriteGroundResourceSeeds reuses the same makers and then changes chosen
 * fields, so its patches depend on the layout written here.
 */
#include "ground_resources.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "data/datapath.h"
#include "port_town.h"

namespace datagen {

namespace {

// Added to the ground id to give the number in the file name: ids 1 to 3 become 0x20001 to
// 0x20003.
constexpr std::uint32_t kResourceNumberBase = 0x20000;

void AppendF32(Bytes& out, float v)
{
    std::uint8_t b[4];
    std::memcpy(b, &v, 4);
    out.insert(out.end(), b, b + 4);
}

void Put32(Bytes& out, std::size_t at, std::uint32_t v) { std::memcpy(out.data() + at, &v, 4); }
void Put16(Bytes& out, std::size_t at, std::uint16_t v) { std::memcpy(out.data() + at, &v, 2); }
void PutF(Bytes& out, std::size_t at, float v) { std::memcpy(out.data() + at, &v, 4); }
std::uint32_t Get32(const Bytes& b, std::size_t at)
{
    std::uint32_t v = 0;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

void Align4(Bytes& b)
{
    while (b.size() % 4 != 0) b.push_back(0);
}

// The offsets at 72 to 88 count from the start of the block, so a block can be placed anywhere in
// the file unchanged; its absolute offset goes into the table of MakeGroundResourceFile.
Bytes ObjectBlock(const GroundObjectDef& o)
{
    // A kind 2 object has 16 more bytes of head for its wall plane, at 92; in other kinds the
    // lists begin there.
    const std::size_t head = o.kind == 2 ? 108 : 92;
    Bytes b(head, 0);
    b[2] = o.kind;
    b[3] = o.sway;
    b[4] = o.flags;
    b[5] = static_cast<std::uint8_t>(o.frames.size());
    Put16(b, 8, static_cast<std::uint16_t>(o.subsets.size()));
    for (std::size_t i = 0; i < 6; ++i) Put16(b, 10 + 2 * i, o.ends[i]);
    for (std::size_t i = 0; i < 6; ++i) PutF(b, 24 + 4 * i, o.bounds[i]);
    for (std::size_t i = 0; i < 6; ++i) PutF(b, 48 + 4 * i, o.visibility[i]);
    if (o.kind == 2)
        for (std::size_t i = 0; i < 4; ++i) PutF(b, 92 + 4 * i, o.wallPlane[i]);
    // A list's offset is the block size just before the list is appended, so this pairing of Put32
    // and loop must keep its order. An empty list shares its offset with the next one.
    Put32(b, 72, static_cast<std::uint32_t>(b.size()));
    for (const auto& f : o.frames) b.insert(b.end(), f.begin(), f.end());
    // Frames are single bytes and may end off a 4-byte boundary. Matrices, animations and subsets
    // come in multiples of 4, so this one padding serves the rest of the block.
    Align4(b);
    Put32(b, 76, static_cast<std::uint32_t>(b.size()));
    for (const auto& m : o.matrices)
        for (float v : m) AppendF32(b, v);
    Put32(b, 80, static_cast<std::uint32_t>(b.size()));
    for (const GroundAnimationDef& a : o.animations) {
        AppendU16(b, a.columns);
        AppendU16(b, a.rows);
        AppendF32(b, a.framesPerSecond);
    }
    Put32(b, 84, static_cast<std::uint32_t>(b.size()));
    for (const GroundSubsetDef& s : o.subsets) {
        AppendU16(b, s.flags);
        AppendU16(b, s.texture);
        // With the fields around them these eight bytes make a 24-byte record: texture at 2,
        // startIndex at 20, triangleCount at 22. WriteGroundResourceSeeds patches by those
        // positions.
        b.insert(b.end(), {s.address, s.animation, s.vertexBuffer, s.indexBuffer, s.frame, 0, s.blendFrame, s.world1});
        AppendU32(b, s.baseVertex);
        AppendU16(b, s.minIndex);
        AppendU16(b, s.vertexCount);
        AppendU16(b, s.startIndex);
        AppendU16(b, s.triangleCount);
    }
    // Without collision the offset at 88 stays 0, which cannot be a real one since the head lies
    // there.
    if (!o.collision.empty()) {
        Put32(b, 88, static_cast<std::uint32_t>(b.size()));
        const CollisionSection c = MakeCollisionSection(o.collision, false, false);
        AppendU32(b, c.vertexCount);
        AppendU32(b, c.nodeCount);
        b.insert(b.end(), c.bytes.begin(), c.bytes.end());
    }
    return b;
}

}  // namespace

// Writes a 12-byte head, then the stored levels, largest first, row by row without padding.
// t.stored may be smaller than t.full, the length of the whole chain; the head carries both.
Bytes MakeSectionTexture(const SectionTextureDef& t)
{
    Bytes b;
    AppendU32(b, t.pixelFormat);
    AppendU16(b, t.width);
    AppendU16(b, t.height);
    b.insert(b.end(), {0, t.stored, t.full, 0});
    for (int k = 0; k < t.stored; ++k) {
        const int w = std::max(t.width >> k, 1), h = std::max(t.height >> k, 1);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // A pixel has its alpha in the top byte; without a callback it is opaque white.
                // Format 21 stores the whole value, 20 drops the alpha, and any other number
                // stores the alpha alone.
                const std::uint32_t p = t.pixel ? t.pixel(k, x, y) : 0xFFFFFFFFu;
                if (t.pixelFormat == 21)
                    AppendU32(b, p);
                else if (t.pixelFormat == 20)
                    b.insert(b.end(), {std::uint8_t(p), std::uint8_t(p >> 8), std::uint8_t(p >> 16)});
                else
                    b.push_back(std::uint8_t(p >> 24));
            }
    }
    return b;
}

Bytes MakeTextureSection(const std::vector<SectionTextureDef>& textures)
{
    // The table's offsets count from the start of the section, so the same bytes serve in a ground
    // file, in the blob file and alone. With three textures the table takes bytes 12 to 23 and the
    // first texture starts at 24.
    Bytes b(12, 0);
    Put32(b, 8, static_cast<std::uint32_t>(textures.size()));
    const std::size_t table = b.size();
    b.resize(b.size() + 4 * textures.size());
    for (std::size_t i = 0; i < textures.size(); ++i) {
        Put32(b, table + 4 * i, static_cast<std::uint32_t>(b.size()));
        const Bytes t = MakeSectionTexture(textures[i]);
        b.insert(b.end(), t.begin(), t.end());
        Align4(b);
    }
    return b;
}

Bytes MakeGroundResourceFile(const GroundResourceDef& g)
{
    // From byte 12 on the header holds pairs of an absolute offset and a count, or a byte size in
    // the case of the texture section.
    Bytes f(52, 0);
    Put32(f, 4, g.version);
    Put32(f, 8, g.groundId);
    const auto here = [&f] { return static_cast<std::uint32_t>(f.size()); };
    // The object table, then the blocks.
    Put32(f, 12, here());
    Put32(f, 16, static_cast<std::uint32_t>(g.objects.size()));
    const std::size_t table = f.size();
    f.resize(f.size() + 8 * g.objects.size());
    for (std::size_t i = 0; i < g.objects.size(); ++i) {
        // The padding has to come before here() is read for this block, or the table entry would
        // point at filler.
        Align4(f);
        const Bytes block = ObjectBlock(g.objects[i]);
        Put32(f, table + 8 * i, here());
        Put32(f, table + 8 * i + 4, static_cast<std::uint32_t>(block.size()));
        f.insert(f.end(), block.begin(), block.end());
    }
    Align4(f);
    std::vector<std::array<float, 6>> boxes;
    // The tree takes the bounds in object order, so a leaf's first is the object's index in the
    // table, and reordering objects changes the tree.
    for (const GroundObjectDef& o : g.objects) boxes.push_back(o.bounds);
    const auto tree = BuildBoxTree(boxes);
    Put32(f, 20, here());
    Put32(f, 24, static_cast<std::uint32_t>(tree.size()));
    for (const BoxTreeNode& n : tree) {
        for (float v : n.min) AppendF32(f, v);
        for (float v : n.max) AppendF32(f, v);
        AppendU16(f, static_cast<std::uint16_t>(n.first));
        AppendU16(f, static_cast<std::uint16_t>(n.second));
    }
    const Bytes section = MakeTextureSection(g.textures);
    Put32(f, 28, here());
    Put32(f, 32, static_cast<std::uint32_t>(section.size()));
    f.insert(f.end(), section.begin(), section.end());
    // Buffer tables, then their contents.
    Put32(f, 36, here());
    Put32(f, 40, static_cast<std::uint32_t>(g.vertexBuffers.size()));
    const std::size_t vbTable = f.size();
    // Both tables are reserved before any buffer contents go in, which keeps them adjacent; the
    // entries are filled in by the loops below.
    f.resize(f.size() + 16 * g.vertexBuffers.size());
    Put32(f, 44, here());
    Put32(f, 48, static_cast<std::uint32_t>(g.indexBuffers.size()));
    const std::size_t ibTable = f.size();
    f.resize(f.size() + 8 * g.indexBuffers.size());
    for (std::size_t i = 0; i < g.vertexBuffers.size(); ++i) {
        const GroundVertexBufferDef& v = g.vertexBuffers[i];
        Put32(f, vbTable + 16 * i, here());
        Put32(f, vbTable + 16 * i + 4, static_cast<std::uint32_t>(v.data.size()));
        Put32(f, vbTable + 16 * i + 8, v.fvf);
        Put32(f, vbTable + 16 * i + 12, v.stride);
        f.insert(f.end(), v.data.begin(), v.data.end());
    }
    for (std::size_t i = 0; i < g.indexBuffers.size(); ++i) {
        Put32(f, ibTable + 8 * i, here());
        Put32(f, ibTable + 8 * i + 4, static_cast<std::uint32_t>(2 * g.indexBuffers[i].size()));
        for (std::uint16_t v : g.indexBuffers[i]) AppendU16(f, v);
    }
    return f;
}

GroundVertexBufferDef GroundBoxVertices(float half, std::uint32_t colour, float x, float z)
{
    // A face has four corners of its own, 24 in all, because a corner shared by several faces
    // needs different texture coordinates in them. A vertex is three floats, a colour and two
    // floats, the 24 bytes of the stride.
    GroundVertexBufferDef v;
    v.fvf = kGroundBoxFVF;
    v.stride = 24;
    // Six faces, four corners each: (u, v) over the face.
    static constexpr float kFaces[6][4][3] = {
        {{-1, 0, -1}, {-1, 2, -1}, {1, 0, -1}, {1, 2, -1}}, {{1, 0, 1}, {1, 2, 1}, {-1, 0, 1}, {-1, 2, 1}},
        {{-1, 0, 1}, {-1, 2, 1}, {-1, 0, -1}, {-1, 2, -1}}, {{1, 0, -1}, {1, 2, -1}, {1, 0, 1}, {1, 2, 1}},
        {{-1, 2, -1}, {-1, 2, 1}, {1, 2, -1}, {1, 2, 1}},   {{-1, 0, 1}, {-1, 0, -1}, {1, 0, 1}, {1, 0, -1}}};
    static constexpr float kUV[4][2] = {{0, 1}, {0, 0}, {1, 1}, {1, 0}};
    for (const auto& face : kFaces)
        for (int c = 0; c < 4; ++c) {
            // x and z reach half to either side while y runs from 0 to 2 * half, so the box stands
            // on the ground: half 100 gives 200 a side.
            AppendF32(v.data, face[c][0] * half + x);
            AppendF32(v.data, face[c][1] * half);
            AppendF32(v.data, face[c][2] * half + z);
            AppendU32(v.data, colour);
            AppendF32(v.data, kUV[c][0]);
            AppendF32(v.data, kUV[c][1]);
        }
    return v;
}

std::vector<std::uint16_t> GroundBoxIndices()
{
    std::vector<std::uint16_t> out;
    for (std::uint16_t f = 0; f < 6; ++f) {
        const std::uint16_t b = std::uint16_t(4 * f);
        // Both triangles run the same way round, so that (P1 - P0) x (P2 - P0) points out of the
        // box. Face 1 gives 4, 5, 6 and 6, 5, 7.
        out.insert(out.end(), {b, std::uint16_t(b + 1), std::uint16_t(b + 2), std::uint16_t(b + 2),
                               std::uint16_t(b + 1), std::uint16_t(b + 3)});
    }
    return out;
}

std::array<float, 16> GroundTranslation(float x, float y, float z)
{
    // The offset sits in the last row, elements 12 to 14, as the row-vector convention needs it.
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1};
}

namespace {

constexpr float kHalf = 100.0f;

// The box of buffer 0 at (x, z): three subsets (normal opaque, refraction
// opaque, shadow receiver) drawn from frame 2 when the object has frames.
GroundObjectDef BoxObject(std::uint8_t kind, std::uint8_t sway, float x, float z, std::uint16_t subsetFlags,
                          std::uint16_t texture)
{
    GroundObjectDef o;
    o.kind = kind;
    o.sway = sway;
    o.bounds = o.visibility = {x - kHalf, 0, z - kHalf, x + kHalf, 2 * kHalf, z + kHalf};
    // Running ends over the subsets: the first range takes subset 0, the fourth takes subset 1 and
    // the others are empty. The shadow receiver, subset 2, lies past the last end.
    o.ends = {1, 1, 1, 2, 2, 2};
    GroundSubsetDef s;
    s.flags = subsetFlags;
    s.texture = texture;
    s.vertexCount = 24;
    s.triangleCount = 12;
    // SampleResources builds buffer 1 at one fixed place, x0 - 400 and z0, so an object with sway
    // 255 has to be given that position or its bounds and its vertices part.
    if (sway == 255) {
        // No frames: drawn with the identity world, so buffer 1 holds the
        // box at its place.
        s.vertexBuffer = 1;
    } else {
        o.matrices = {GroundTranslation(x, 0, z), GroundTranslation(0, 0, 0)};
        o.frames = {{0, 1}, {0, 1}, {1, 1}};
        s.frame = 2;
    }
    // Copied after the buffer and frame are set, so the three subsets draw the same geometry. The
    // OR leaves flags that already hold 0x20, as the tent's do, unchanged.
    GroundSubsetDef refraction = s;
    refraction.flags = std::uint16_t(subsetFlags | 0x20);
    GroundSubsetDef receiver = s;
    o.subsets = {s, refraction, receiver};
    return o;
}

namespace {

// A 24-bit crate face with one stored level of all, a 32-bit leaf texture
// with its whole chain (stored 0: every level), an 8-bit alpha disc with two
// of all, at the given sides. The crate's frame has the paving's colour,
// which the paving takes from its top edge.
std::uint32_t Hash(int x, int y, int salt)
{
    // Unsigned arithmetic wraps around by definition, so the pattern looks irregular yet comes out
    // the same on each run.
    std::uint32_t h = std::uint32_t(x) * 73856093u ^ std::uint32_t(y) * 19349663u ^ std::uint32_t(salt) * 83492791u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    return h ^ (h >> 15);
}

std::vector<SectionTextureDef> Textures(int chequerSide, int gradientSide, int discSide)
{
    // Counts the levels down to side 1, the length of a full chain: 64 gives 7, 16 gives 5.
    auto levels = [](int side) {
        std::uint8_t n = 0;
        for (; side != 0; side >>= 1) ++n;
        return n;
    };
    const int frame = chequerSide / 8;
    auto texture = [&levels](std::uint32_t format, int side, int stored, auto pixel) {
        SectionTextureDef t;
        t.pixelFormat = format;
        t.width = t.height = static_cast<std::uint16_t>(side);
        t.full = levels(side);
        t.stored = stored > 0 ? static_cast<std::uint8_t>(stored) : t.full;
        t.pixel = pixel;
        return t;
    };
    const SectionTextureDef chequer = texture(20, chequerSide, 1, [frame, chequerSide](int, int x, int y) {
        // Light boards round the face and across it, dark planks between.
        const int edge = std::min({x, y, chequerSide - 1 - x, chequerSide - 1 - y});
        // edge is the distance to the nearest side, 0 on the rim. At side 64 the frame is 8 wide
        // and the diagonal board covers |x - y| up to 4.
        if (edge < frame || std::abs(x - y) < frame / 2 + 1) return 0xFFC08040u;
        const std::uint32_t grain = Hash(x / 2, y / (frame * 2), 7) % 24;
        const bool seam = y % (frame * 2) == 0;
        return seam ? 0xFF503018u : 0xFF000000u | (0x78u + grain) << 16 | (0x4Cu + grain / 2) << 8 | 0x28u;
    });
    const SectionTextureDef gradient = texture(21, gradientSide, 0, [gradientSide](int k, int x, int y) {
        // Leaves in dappled greens, the same leaves at every level.
        const int side = std::max(1, gradientSide >> k);
        const std::uint32_t h = Hash((x << k) / 3, (y << k) / 3, 11 + side) % 64;
        return 0xFF000000u | (0x20u + h / 3) << 16 | (0x70u + h) << 8 | (0x20u + h / 4);
    });
    const SectionTextureDef disc = texture(0, discSide, 2, [discSide](int k, int x, int y) {
        // c is both the centre and the radius at this level, and the strict comparison leaves the
        // column x = 0 clear. The other bytes stay 0, since this format stores the alpha alone.
        const int c = (discSide >> k) / 2, dx = x - c, dy = y - c;
        return (dx * dx + dy * dy < c * c ? 0xFFu : 0x00u) << 24;
    });
    return {chequer, gradient, disc};
}

// The textures of the generated resources; the seeds of the fuzz target take
// the same kinds at a quarter or half of the side, which every reader step
// treats alike.
std::vector<SectionTextureDef> SampleTextures() { return Textures(64, 32, 16); }

std::vector<SectionTextureDef> SeedTextures() { return Textures(16, 8, 8); }

}  // namespace

GroundResourceDef SampleResources(std::uint32_t id, float x0, float z0, bool ships)
{
    GroundResourceDef g;
    g.groundId = id;
    g.textures = SampleTextures();
    g.vertexBuffers = {GroundBoxVertices(kHalf, 0xFFFFFFFFu), GroundBoxVertices(kHalf, 0xFFA0A0A0u, x0 - 400.0f, z0)};
    g.indexBuffers = {GroundBoxIndices()};
    // A house without frames, a tree to fade (with collision), a wall with
    // its plane facing -z, plants, laundry, a tent, two flags and a stall.
    GroundObjectDef house = BoxObject(0, 255, x0 - 400, z0, 0x01 | 0x10, 0);
    GroundObjectDef tree = BoxObject(1, 0, x0 + 400, z0, 0x04 | 0x08, 1);
    tree.collision = {{{{{x0 + 300, 0, z0 - 100}, {x0 + 500, 0, z0 - 100}, {x0 + 400, 200, z0 - 100}}}}};
    GroundObjectDef wall = BoxObject(2, 9, x0, z0 + 800, 0x02 | 0x40, 2);
    // The plane is -z + d = 0 with d = z0 + 700, the wall's near face. In the town, where z0 is
    // 2000, it lies at z 2700, and points with a smaller z give a positive value.
    wall.wallPlane = {0, 0, -1, z0 + 800 - kHalf};
    GroundObjectDef plant = BoxObject(0, 0, x0 + 800, z0 + 400, 0x04, 1);
    plant.animations = {{4, 2, 8.0f}};
    // BoxObject has made its copies by now, so this reaches the first subset alone.
    plant.subsets[0].animation = 0;
    GroundObjectDef laundry = BoxObject(0, 4, x0 + 1200, z0 + 400, 0, 0);
    GroundObjectDef tent = BoxObject(0, 5, x0 + 1600, z0 + 400, 0x20, 0);
    GroundObjectDef flagOn = BoxObject(0, 6, x0 + 2000, z0 + 400, 0, 1);
    GroundObjectDef flagOff = BoxObject(0, 7, x0 + 2400, z0 + 400, 0, 1);
    GroundObjectDef stall = BoxObject(0, 8, x0 + 2800, z0 + 400, 0x01, 0);
    stall.flags = 3;
    g.objects = {house, tree, wall, plant, laundry, tent, flagOn, flagOff, stall};
    if (ships)
        for (std::uint8_t type = 1; type <= 3; ++type)
            g.objects.push_back(BoxObject(0, type, x0 + 600.0f * type, z0 + 1500, 0, 0));
    // A shed far behind the others (behind the town's two walls).
    g.objects.push_back(BoxObject(0, 8, x0 + 1500, z0 + 6000, 0x01, 0));
    return g;
}

// The paving the town's characters stand on: a plate at height 0 over x and
// z from 0 to 5000, kPavingCells x kPavingCells tiles of buffer 2 drawn by
// index buffer 1, first of its pass with the identity world and with depth
// bias over the sea at the same height; its one colour is a light square of
// the chequer. Its second subset receives the characters' projected shadow.
constexpr int kPavingCells = 10;
constexpr float kPavingSide = 5000.0f;

GroundObjectDef PavingObject(std::uint32_t vertexBuffer, std::uint32_t indexBuffer)
{
    GroundObjectDef o;
    o.flags = 1;
    o.bounds = o.visibility = {0, 0, 0, kPavingSide, 0, kPavingSide};
    o.ends = {1, 1, 1, 1, 1, 1};
    GroundSubsetDef s;
    s.flags = 0x40;
    s.vertexBuffer = static_cast<std::uint8_t>(vertexBuffer);
    s.indexBuffer = static_cast<std::uint8_t>(indexBuffer);
    // 11 x 11 = 121 grid points and 2 * 10 * 10 = 200 triangles, which is what PavingVertices and
    // PavingIndices produce.
    s.vertexCount = (kPavingCells + 1) * (kPavingCells + 1);
    s.triangleCount = 2 * kPavingCells * kPavingCells;
    GroundSubsetDef receiver = s;
    receiver.flags = 0;
    o.subsets = {s, receiver};
    return o;
}

GroundVertexBufferDef PavingVertices()
{
    GroundVertexBufferDef v;
    v.fvf = kGroundBoxFVF;
    v.stride = 24;
    // Texture coordinates inside columns 9 to 14 and rows 2 to 6 of the
    // chequer, one light square.
    constexpr float kStep = kPavingSide / kPavingCells;
    for (int j = 0; j <= kPavingCells; ++j)
        for (int i = 0; i <= kPavingCells; ++i) {
            AppendF32(v.data, float(i) * kStep);
            AppendF32(v.data, 0.0f);
            AppendF32(v.data, float(j) * kStep);
            AppendU32(v.data, 0xFFFFFFFFu);
            AppendF32(v.data, 0.15f + 0.07f * float(i) / kPavingCells);
            // At side 64, v runs from row 1.9 to 6.4, inside the crate's 8-pixel frame, so the
            // paving shows one colour.
            AppendF32(v.data, 0.03f + 0.07f * float(j) / kPavingCells);
        }
    return v;
}

std::vector<std::uint16_t> PavingIndices()
{
    std::vector<std::uint16_t> out;
    // Row j starts at j * 11, the order in which PavingVertices writes; the largest index is 120.
    const auto at = [](int i, int j) { return std::uint16_t(j * (kPavingCells + 1) + i); };
    for (int j = 0; j < kPavingCells; ++j)
        for (int i = 0; i < kPavingCells; ++i)
            out.insert(out.end(), {at(i, j), at(i, j + 1), at(i + 1, j), at(i + 1, j), at(i, j + 1), at(i + 1, j + 1)});
    return out;
}

}  // namespace

GroundResourceDef SampleTownResources()
{
    GroundResourceDef g = SampleResources(1, 2000, 2000, true);
    // The sizes are read before the paving's buffers are pushed, so they are the numbers those
    // buffers are about to get: 2 and 1.
    g.objects.push_back(PavingObject(static_cast<std::uint32_t>(g.vertexBuffers.size()),
                                     static_cast<std::uint32_t>(g.indexBuffers.size())));
    g.vertexBuffers.push_back(PavingVertices());
    g.indexBuffers.push_back(PavingIndices());
    AddPortTown(g);
    return g;
}
GroundResourceDef SampleBuildingResources() { return SampleResources(2, 200, 200, false); }
GroundResourceDef SampleHarbourResources() { return SampleResources(3, 5000, 5000, true); }

Bytes MakeBlobShadowFile()
{
    // A soft disc of alpha, full chain.
    const SectionTextureDef blob{0, 32, 32, 6, 6, [](int k, int x, int y) {
                                     const int size = std::max(32 >> k, 1);
                                     // Measuring from pixel centres keeps the disc symmetric.
                                     // Alpha falls with the squared distance, from 254 beside the
                                     // middle of level 0 to 0 at the rim; the 1 x 1 level has r =
                                     // 0 and alpha 255.
                                     const float c = float(size) / 2.0f, dx = float(x) + 0.5f - c,
                                                 dy = float(y) + 0.5f - c;
                                     const float r = (dx * dx + dy * dy) / (c * c);
                                     return std::uint32_t(r < 1.0f ? (1.0f - r) * 255.0f : 0.0f) << 24;
                                 }};
    const Bytes section = MakeTextureSection({blob});
    Bytes f(20, 0);
    f.insert(f.end(), section.begin(), section.end());
    Put32(f, 8, static_cast<std::uint32_t>(section.size()));
    // The quads start where the file ends now: 20 + 1396 = 1416. Their total size, 80 bytes a
    // quad, is worked out after the loop from this stored offset.
    Put32(f, 12, static_cast<std::uint32_t>(f.size()));
    for (float h : kBlobHalfSides) {
        const float corners[4][5] = {{-h, 0, -h, 0, 1}, {-h, 0, h, 0, 0}, {h, 0, -h, 1, 1}, {h, 0, h, 1, 0}};
        for (const auto& c : corners)
            for (float v : c) AppendF32(f, v);
    }
    Put32(f, 16, static_cast<std::uint32_t>(f.size()) - Get32(f, 12));
    return f;
}

namespace {

bool WriteGroundResources(const std::filesystem::path& folder, std::string& error)
{
    const char* format = GetDataFileRelativePath(47);
    for (const GroundResourceDef& g : {SampleTownResources(), SampleBuildingResources(), SampleHarbourResources()}) {
        char rel[64];
        std::snprintf(rel, sizeof(rel), format, static_cast<int>(kResourceNumberBase + g.groundId));
        // The first file that cannot be written ends the run; those written before it stay in the
        // folder.
        if (!WriteFileBytes(ClientPath(folder, rel), MakeGroundResourceFile(g))) {
            error = std::string("cannot write ") + rel;
            return false;
        }
    }
    if (!WriteFileBytes(ClientPath(folder, GetDataFileRelativePath(48)), MakeBlobShadowFile())) {
        error = "cannot write the blob shadow file";
        return false;
    }
    return true;
}

// Nothing here calls WriteGroundResources by name; constructing this constant hands the function
// over with its label, so it is needed although it looks unused.
const TreeWriterRegistration kGroundResourceWriter("ground resources", WriteGroundResources);

// Takes b by value, so the caller's file stays whole and a seed differs from it in one word. A
// position whose four bytes do not fit changes nothing.
Bytes With(Bytes b, std::size_t at, std::uint32_t v)
{
    if (b.size() >= at + 4) Put32(b, at, v);
    return b;
}

}  // namespace

bool WriteGroundResourceSeeds(const std::filesystem::path& folder, std::string& error)
{
    // Resource file inputs: a byte (bit 0 mipmaps, bit 1 level 2), the
    // ground id of the file, then the file.
    auto input = [](std::uint8_t mode, const Bytes& file) {
        Bytes out{mode};
        out.insert(out.end(), file.begin(), file.end());
        return out;
    };
    GroundResourceDef townDef = SampleTownResources(), buildingDef = SampleBuildingResources();
    townDef.textures = buildingDef.textures = SeedTextures();
    const Bytes town = MakeGroundResourceFile(townDef);
    const Bytes building = MakeGroundResourceFile(buildingDef);
    const std::uint32_t table = Get32(town, 12), tree = Get32(town, 20), textures = Get32(town, 28);
    // Table entries are 8 bytes, so table + 8 is the second object, the tree. Its inner offsets
    // count from its own start, hence the sum on the next line.
    const std::uint32_t object1 = Get32(town, table + 8);
    const std::uint32_t subsets1 = object1 + Get32(town, object1 + 84);
    const Bytes section = MakeTextureSection(SeedTextures());
    // A patch is one little-endian 32-bit word and can cover two 16-bit fields: in tree_cycle, 1
    // << 16 sets the root's first to 0 and second to 1, making the root its own child.
    // object_kind_3 replaces byte 2 and keeps the rest. truncated ends 24 + 12 + 4 = 40 bytes into
    // the texture section, four bytes into the first texture's pixels.
    const std::vector<std::pair<std::string, Bytes>> seeds = {
        {"town", input(1, town)},
        {"building_level2", input(2, building)},
        {"truncated", input(1, Bytes(town.begin(), town.begin() + textures + 40))},
        {"version_2", input(0, With(town, 4, 2))},
        {"object_count_huge", input(1, With(town, 16, 0x40000000))},
        {"object_outside", input(1, With(town, table, 0x7FFFFF00))},
        {"object_kind_3", input(1, With(town, object1, 0x00030000 | (Get32(town, object1) & 0xFF00FFFFu)))},
        {"object_frames_offset", input(1, With(town, object1 + 72, 0xFFFFFFF0))},
        {"subset_texture", input(1, With(town, subsets1, 0x00630000))},
        {"subset_range", input(1, With(town, subsets1 + 20, 0x7FFF7FFF))},
        {"tree_cycle", input(1, With(town, tree + 24, 0x00000000 | (1u << 16)))},
        {"tree_leaf_outside", input(1, With(town, tree + 28 + 24, 0x000000FF))},
        {"textures_huge", input(1, With(town, textures + 8, 0x10000000))},
        {"texture_size_zero", input(1, With(town, textures + Get32(town, textures + 12) + 4, 0))},
        {"vertex_buffers_huge", input(1, With(town, 40, 0x01000000))},
        {"index_buffer_outside", input(1, With(town, Get32(town, 44), 0x7FFFFFF0))},
        // The section alone and as file 48 (mode 4).
        {"section", input(8, section)},
        {"section_short", input(8, Bytes(section.begin(), section.begin() + section.size() / 2))},
        {"blob", input(4, MakeBlobShadowFile())},
        {"blob_sizes", input(4, With(MakeBlobShadowFile(), 8, 0x7FFFFFFF))},
    };
    return WriteSeedFiles(folder, seeds, error);
}

}  // namespace datagen
