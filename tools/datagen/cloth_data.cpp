/*
 * Serialises cloth, ponytail and collision descriptions into their binary files, and supplies the
 * sample descriptions. A Sample function fills a spec, a Figure function shifts that spec into
 * place on the character, and a Make function lays it out as bytes. The cloth and ponytail writers
 * reserve a fixed header, place each block on a 16-byte boundary and then patch the block's offset
 * into the header. Mesh, skin, collider and parameter blocks come from shared helpers. The results
 * feed both the data tree entries and the seed files.
 */
#include "cloth_data.h"

#include <algorithm>
#include <cstring>

namespace datagen {

namespace {

// Writes at a byte position and grows the buffer with zeros when the write ends past it, so a
// position beyond the end leaves a zeroed gap. Writing inside the buffer overwrites without moving
// anything, which is how header fields are patched late.
void PutBytes(Bytes& b, std::size_t at, const void* data, std::size_t n)
{
    if (b.size() < at + n) b.resize(at + n, 0);
    std::memcpy(b.data() + at, data, n);
}
// This and the two writers below copy the value's bytes in the host's own order.
void PutU32(Bytes& b, std::size_t at, std::uint32_t v) { PutBytes(b, at, &v, 4); }
void PutU16(Bytes& b, std::size_t at, std::uint16_t v) { PutBytes(b, at, &v, 2); }
void PutF(Bytes& b, std::size_t at, float v) { PutBytes(b, at, &v, 4); }
void AppendF(Bytes& b, float v) { PutF(b, b.size(), v); }
void AppendVec(Bytes& b, const Vec4& v)
{
    for (float f : v) AppendF(b, f);
}
void AppendMat(Bytes& b, const Mat4& m)
{
    for (float f : m) AppendF(b, f);
}
// Rounds the size up to a multiple of 16: 17 becomes 32, while 32 stays 32.
void Align16(Bytes& b) { b.resize((b.size() + 15) & ~static_cast<std::size_t>(15), 0); }

// Appends a block at the next 16-byte boundary; its offset in 16-byte units
// from the start of b.
std::uint32_t Place(Bytes& b, const Bytes& block)
{
    // Padding has to come before the offset is taken. After a 96-byte header the first block gets
    // 96 / 16 = 6. An empty block still gets an offset, the one the next block will share.
    Align16(b);
    const auto at = static_cast<std::uint32_t>(b.size() / 16);
    b.insert(b.end(), block.begin(), block.end());
    return at;
}

// Writes each group as a 64-byte bind matrix, the frame, the entry count and 8 bytes per entry,
// padded to 16. The ponytail file takes the wide count and the cloth file the narrow one.
Bytes SkinGroups(const std::vector<ClothSkinGroup>& groups, bool wideCount)
{
    Bytes b;
    for (const ClothSkinGroup& g : groups) {
        const std::size_t start = b.size();
        AppendMat(b, g.bind);
        AppendU32(b, g.frame);
        if (wideCount) {
            AppendU32(b, static_cast<std::uint32_t>(g.entries.size()));
        } else {
            // A 16-bit count and 16 zero bits fill the same four bytes as the wide count, so the
            // entries start 72 bytes into the group either way.
            AppendU16(b, static_cast<std::uint16_t>(g.entries.size()));
            AppendU16(b, 0);
        }
        for (const ClothSkinEntry& e : g.entries) {
            AppendU32(b, e.vertex);
            AppendF(b, e.weight);
        }
        // Pads the 72 + 8n bytes up to a multiple of 16. One entry gives (3 / 2 + 4) x 16 = 80, an
        // exact fit; two entries need 88 bytes and get (4 / 2 + 4) x 16 = 96.
        b.resize(start + ((g.entries.size() + 2) / 2 + 4) * 16, 0);
    }
    return b;
}

Bytes Vertices(const std::vector<ClothVertex>& vertices)
{
    Bytes b;
    for (const ClothVertex& v : vertices) {
        AppendVec(b, v.position);
        AppendVec(b, v.normal);
    }
    return b;
}

// Each definition takes 96 bytes, so a list of them stays aligned to 16. A key of -1 is stored as
// 0xFFFFFFFF, and the fourth radius component is not read: a zero is written in its place.
Bytes ColliderDefs(const std::vector<ColliderDefSpec>& defs)
{
    Bytes b;
    for (const ColliderDefSpec& d : defs) {
        AppendU32(b, d.bone);
        AppendU32(b, d.shape);
        AppendU32(b, static_cast<std::uint32_t>(d.key));
        AppendU32(b, 0);
        for (int i = 0; i < 3; ++i) AppendF(b, d.radius[i]);
        AppendU32(b, 0);
        AppendMat(b, d.local);
    }
    return b;
}

// The block is 64 bytes: four 4-byte head fields, nine floats, four single bytes and two more
// floats. Both strings must have at least four readable characters; just those four are copied,
// with no terminator.
Bytes ParamsBlock(const char* defVersion, const char* tag, const ClothParams& p)
{
    Bytes b;
    AppendU32(b, 3);
    PutBytes(b, 4, tag, 4);
    PutBytes(b, 8, defVersion, 4);
    AppendU32(b, 1);
    for (float f :
         {p.gravity, p.normalDrag, p.drag, p.stiffnessB, p.stiffnessA, p.stiffnessDiag, p.stretch, p.sliding, p.rate})
        AppendF(b, f);
    PutBytes(b, b.size(), p.bytes, 4);
    AppendF(b, p.warmUp);
    AppendF(b, p.warmUpStep);
    return b;
}

// The mesh section with offsets from its own start.
Bytes MeshSection(const ClothMeshSpec& m)
{
    // The 48-byte head holds five counts from byte 6 and seven block offsets from byte 16. It must
    // have its full size before the first Place call, which then returns 3.
    Bytes b(48, 0);
    PutU16(b, 6, static_cast<std::uint16_t>(m.lighting.size()));
    PutU16(b, 8, static_cast<std::uint16_t>(m.firstPass.size()));
    PutU16(b, 10, static_cast<std::uint16_t>(m.secondPass.size()));
    PutU16(b, 12, static_cast<std::uint16_t>(m.parts.size()));
    PutU16(b, 14, static_cast<std::uint16_t>(m.textures.size()));
    // Lighting materials: the table, then the records it addresses.
    Bytes table(4 * m.lighting.size(), 0);
    for (std::size_t i = 0; i < m.lighting.size(); ++i) {
        // These offsets are in bytes from the start of the table, unlike the 16-byte units of the
        // head. The size is read before the record is appended, so it is where the record will
        // begin: with one material, entry 0 holds 4.
        PutU32(table, 4 * i, static_cast<std::uint32_t>(table.size()));
        table.insert(table.end(), m.lighting[i].begin(), m.lighting[i].end());
    }
    PutU32(b, 16, Place(b, table));
    Bytes parts;
    for (const ClothMeshPartSpec& p : m.parts) {
        const std::size_t at = parts.size();
        // A part record is 52 bytes. Fields not written below, such as bytes 16 to 31, stay zero
        // from the resize.
        parts.resize(at + 52, 0);
        PutU32(parts, at, p.fvf);
        PutU32(parts, at + 4, p.staticSize);
        PutU32(parts, at + 8, p.vertexCount);
        PutU32(parts, at + 12, p.staticOffset);
        PutU32(parts, at + 32, p.indexCount);
        PutU32(parts, at + 36, p.indexOffset);
        PutU32(parts, at + 40, p.firstMapEntry);
    }
    PutU32(b, 20, Place(b, parts));
    Bytes textures;
    for (std::uint16_t t : m.textures) {
        const std::size_t at = textures.size();
        textures.resize(at + 32, 0);
        PutU16(textures, at + 4, t);
    }
    PutU32(b, 24, Place(b, textures));
    Bytes subsets;
    // Both passes go into one array, first pass first. A reader finds where the second pass begins
    // from the first-pass count at byte 8 of the head.
    std::vector<ClothSubsetSpec> all = m.firstPass;
    all.insert(all.end(), m.secondPass.begin(), m.secondPass.end());
    for (const ClothSubsetSpec& s : all) {
        const std::size_t at = subsets.size();
        subsets.resize(at + 40, 0);
        PutU32(subsets, at, s.flags);
        PutU16(subsets, at + 4, s.primitiveType);
        PutU16(subsets, at + 8, s.part);
        PutU16(subsets, at + 10, s.lighting);
        PutU16(subsets, at + 16, s.textureRecord);
        PutU16(subsets, at + 32, s.minIndex);
        PutU16(subsets, at + 34, s.vertexCount);
        PutU16(subsets, at + 36, s.startIndex);
        PutU16(subsets, at + 38, s.primitiveCount);
    }
    PutU32(b, 28, Place(b, subsets));
    PutU32(b, 32, Place(b, m.staticData));
    Bytes indices;
    for (std::uint16_t i : m.indices) AppendU16(indices, i);
    PutU32(b, 36, Place(b, indices));
    Bytes map;
    for (std::uint16_t i : m.vertexMap) AppendU16(map, i);
    PutU32(b, 40, Place(b, map));
    Align16(b);
    return b;
}

// A lighting-material record of kind 1 (one colour).
Bytes LightingRecord(float r, float g, float b, float a)
{
    // The record is 20 bytes: a 4-byte head with the kind at byte 2, then four floats.
    Bytes rec(4, 0);
    PutU16(rec, 2, 1);
    for (float f : {r, g, b, a}) AppendF(rec, f);
    return rec;
}

// Static data of count vertices: a white diffuse colour and (u, v).
void AppendStatic(Bytes& data, float u, float v)
{
    // Each vertex takes 12 bytes here, and a part's staticSize must agree with that.
    AppendU32(data, 0xFFFFFFFFu);
    AppendF(data, u);
    AppendF(data, v);
}

// Uniform cubic B-spline weights and their derivatives at 0.5.
constexpr float kSpline[4] = {1.0f / 48, 23.0f / 48, 23.0f / 48, 1.0f / 48};
// The weights add up to 1 and the derivatives to 0, so the blend of equal points is that point and
// its slope is nothing.
constexpr float kSplineD[4] = {-1.0f / 8, -5.0f / 8, 5.0f / 8, 1.0f / 8};

// Inverts by transposing the 3 x 3 part, which holds only when its rows are unit length and at
// right angles; a scaled matrix would give a wrong result. The translation is read from elements
// 12 to 14.
Mat4 InverseRigid(const Mat4& m)
{
    Mat4 out = IdentityMat4();
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) out[4 * i + j] = m[4 * j + i];
    for (int j = 0; j < 3; ++j) {
        // The new translation is minus the old one measured along each old axis. With no rotation,
        // an origin of (20, 0, 0) becomes (-20, 0, 0).
        float t = 0.0f;
        for (int k = 0; k < 3; ++k) t += m[12 + k] * m[4 * j + k];
        out[12 + j] = -t;
    }
    return out;
}

}  // namespace

Mat4 IdentityMat4() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }

// The vectors become the rows, with the origin in elements 12 to 15. Fourth components are copied
// as given, so callers pass 0 for the axes and 1 for the origin.
Mat4 RowsMat4(const Vec4& x, const Vec4& y, const Vec4& z, const Vec4& origin)
{
    Mat4 m;
    for (int i = 0; i < 4; ++i) {
        m[i] = x[i];
        m[4 + i] = y[i];
        m[8 + i] = z[i];
        m[12 + i] = origin[i];
    }
    return m;
}

// Describes a flat grid hanging from its fixed top row, with two extra particles, two skin groups,
// four colliders and a mesh in two parts. Particles are numbered row by row, r x columns + c, and
// the neighbours, chains, patch and vertex map all rely on that. Rows and columns must both be at
// least 1, because rows - 1 and columns - 1 are unsigned.
ClothFileSpec SampleClothSpec(std::uint16_t patchForm, std::uint32_t rows, std::uint32_t columns, float spacing)
{
    ClothFileSpec s;
    const std::uint32_t n = rows * columns;
    s.vertexCount = n;
    s.fixedCount = columns;
    s.chainA = columns;
    s.chainB = rows;
    s.extraCount = 2;
    s.fixedExtraCount = 1;
    s.patchForm = patchForm;
    // Columns run along +x and rows down along -y, all at z = 0.
    auto at = [&](std::uint32_t r, std::uint32_t c) { return Vec4{c * spacing, -(r * spacing), 0.0f, 1.0f}; };
    const Vec4 normal = {0, 0, 1, 0};
    for (std::uint32_t c = 0; c < columns; ++c) s.fixed.push_back({at(0, c), normal});
    s.fixed.push_back({Vec4{-spacing, 0.0f, 0.0f, 1.0f}, normal});  // the fixed extra particle
    // Starts at row 1, since the top row is already in the fixed list. The two extras follow the
    // grid, and the fixed extra appears in both lists.
    for (std::uint32_t i = columns; i < n; ++i) s.rest.push_back(at(i / columns, i % columns));
    s.rest.push_back(s.fixed.back().position);
    s.rest.push_back(Vec4{1.5f * spacing, -2.5f * spacing, 0.0f, 1.0f});  // the patch particle
    for (std::uint32_t r = 0; r < rows; ++r)
        for (std::uint32_t c = 0; c < columns; ++c) {
            ClothNeighbour nb;
            // B links run along a row and A links along a column, with -1 where the grid ends. In
            // a 4 x 4 grid, particle 4 (row 1, column 0) gets prevB -1, nextB 5, prevA 0 and nextA
            // 8.
            nb.prevB = c > 0 ? static_cast<std::int32_t>(r * columns + c - 1) : -1;
            nb.nextB = c + 1 < columns ? static_cast<std::int32_t>(r * columns + c + 1) : -1;
            nb.prevA = r > 0 ? static_cast<std::int32_t>((r - 1) * columns + c) : -1;
            nb.nextA = r + 1 < rows ? static_cast<std::int32_t>((r + 1) * columns + c) : -1;
            // A rest length goes with the link to the next particle, so each link's length is
            // stored once, and the last in a chain holds 0.
            nb.restB = nb.nextB >= 0 ? spacing : 0.0f;
            nb.restA = nb.nextA >= 0 ? spacing : 0.0f;
            s.neighbours.push_back(nb);
        }
    // The starts of the column chains come first, then those of the rows. For 4 x 4 the list is 0,
    // 1, 2, 3, 0, 4, 8, 12.
    for (std::uint32_t c = 0; c < columns; ++c) s.chainStarts.push_back(c);
    for (std::uint32_t r = 0; r < rows; ++r) s.chainStarts.push_back(r * columns);
    // The patch particle over the 4 x 4 block of rows 1 to 4.
    Bytes patch;
    // The min calls keep the block inside a small grid by repeating its last row or column. With
    // four rows, j = 2 and j = 3 both give row 3.
    for (std::uint32_t j = 0; j < 4; ++j)
        for (std::uint32_t i = 0; i < 4; ++i)
            AppendU32(patch, std::min(rows - 1, 1 + j) * columns + std::min(columns - 1, i));
    // Form 0 stores the 16 products ready-made: weights, then slopes along i, then slopes along j.
    // Any other form stores the four-value factors and leaves the multiplying to the reader.
    if (patchForm == 0) {
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 4; ++i) AppendF(patch, kSpline[i] * kSpline[j]);
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 4; ++i) AppendF(patch, kSplineD[i] * kSpline[j]);
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 4; ++i) AppendF(patch, kSpline[i] * kSplineD[j]);
        // The indices and three tables fill 64 + 3 x 64 = 256 bytes. Zeros up to 268 put the
        // closing float in the last four bytes of a 272-byte record.
        patch.resize(268, 0);
        AppendF(patch, 0.5f);
    } else {
        for (const float* row : {kSpline, kSpline, kSplineD, kSplineD})
            for (int i = 0; i < 4; ++i) AppendF(patch, row[i]);
        // Here 64 + 4 x 16 = 128 bytes are filled, and the closing float ends the record at 144.
        patch.resize(140, 0);
        AppendF(patch, 0.5f);
    }
    s.patches.push_back(patch);
    // Two skin groups share the fixed row; the fixed extra hangs on one.
    ClothSkinGroup g1, g2;
    // Each vertex of the fixed row gets 0.5 from both groups, which adds up to 1. The extra
    // particle has index columns because it follows that row in the fixed list, and its single
    // entry carries the full weight.
    g1.frame = 1;
    g2.frame = 2;
    for (std::uint32_t c = 0; c < columns; ++c) {
        g1.entries.push_back({c, 0.5f});
        g2.entries.push_back({c, 0.5f});
    }
    g1.entries.push_back({columns, 1.0f});
    s.skin = {g1, g2};
    // One collider of every shape, and keys -1, 0 and 1.
    const float midX = (columns - 1) * spacing / 2.0f;
    // Lies under the grid's middle column, two rows down. Its centre is 10 behind the grid and its
    // radius 8, so it starts 2 units clear of the cloth.
    ColliderDefSpec ellipsoid{
        1, 0, -1, {8, 8, 8, 0}, RowsMat4({1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {midX, -2 * spacing, -10, 1})};
    ColliderDefSpec cylinder{1,
                             1,
                             0,
                             {20, 3, 3, 0},
                             RowsMat4({1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {midX, -(rows + 1) * spacing, -5, 1})};
    ColliderDefSpec none{0, 2, 1, {1, 1, 1, 0}, IdentityMat4()};
    ColliderDefSpec plane{0, 3, -1, {1, 1, 1, 0}, RowsMat4({1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, -30, 1})};
    s.colliders = {ellipsoid, cylinder, none, plane};
    // Two parts: rows 0 to 2 and rows 2 to the last.
    ClothMeshSpec& m = s.mesh;
    m.lighting = {LightingRecord(1, 1, 1, 1)};
    m.textures = {0};
    // Row 2 belongs to both bands, so its vertices are written twice and each part can number its
    // own from 0. With four rows the bands are 0 to 2 and 2 to 3.
    const std::uint32_t split = std::min<std::uint32_t>(2, rows - 1);
    const std::uint32_t bands[2][2] = {{0, split}, {split, rows - 1}};
    std::uint32_t staticOffset = 0, indexOffset = 0, mapEntry = 0;
    for (int p = 0; p < 2; ++p) {
        ClothMeshPartSpec part;
        const std::uint32_t r0 = bands[p][0], r1 = bands[p][1];
        part.vertexCount = (r1 - r0 + 1) * columns;
        part.staticOffset = staticOffset;
        part.indexOffset = indexOffset;
        part.firstMapEntry = mapEntry;
        for (std::uint32_t r = r0; r <= r1; ++r)
            for (std::uint32_t c = 0; c < columns; ++c) {
                // Ties this mesh vertex to its grid particle. It must be pushed in step with the
                // static data, as both are read by the same vertex number.
                m.vertexMap.push_back(static_cast<std::uint16_t>(r * columns + c));
                AppendStatic(m.staticData, static_cast<float>(c) / columns, static_cast<float>(r) / rows);
            }
        std::uint32_t count = 0;
        for (std::uint32_t r = 0; r < r1 - r0; ++r)
            for (std::uint32_t c = 0; c + 1 < columns; ++c) {
                // Indices count from the part's own first vertex, not from the grid's. With four
                // columns the first square gives 0, 4, 1 and 1, 4, 5.
                const auto v = static_cast<std::uint16_t>(r * columns + c);
                const auto below = static_cast<std::uint16_t>(v + columns);
                for (std::uint16_t i : {v, below, static_cast<std::uint16_t>(v + 1), static_cast<std::uint16_t>(v + 1),
                                        below, static_cast<std::uint16_t>(below + 1)})
                    m.indices.push_back(i);
                count += 6;
            }
        if (count == 0) {  // a single row: one degenerate triangle
            // A grid of three rows gets here too: its second band is row 2 alone.
            for (int i = 0; i < 3; ++i) m.indices.push_back(0);
            count = 3;
        }
        part.indexCount = count;
        // Static and index offsets advance in bytes, two per index, while the map position
        // advances in entries.
        staticOffset += part.vertexCount * part.staticSize;
        indexOffset += count * 2;
        mapEntry += part.vertexCount;
        m.parts.push_back(part);
        ClothSubsetSpec set;
        set.flags = p == 0 ? 0x8 : 0x0;
        set.part = static_cast<std::uint16_t>(p);
        set.vertexCount = static_cast<std::uint16_t>(part.vertexCount);
        set.primitiveCount = static_cast<std::uint16_t>(count / 3);
        m.firstPass.push_back(set);
        // The second part is drawn again in the second pass with the same ranges; only the flags
        // differ.
        if (p == 1) {
            set.flags = 0x4000;
            m.secondPass.push_back(set);
        }
    }
    return s;
}

// Describes two chains of three and two segments, ten vertices that follow them, two vertices
// skinned to a frame, and two colliders. The version must have at least four characters; "0100"
// also changes one parameter byte.
PonytailFileSpec SamplePonytailSpec(const char* defVersion)
{
    PonytailFileSpec s;
    std::memcpy(s.defVersion, defVersion, 4);
    s.chains = {{0, 3, 0, 0, 0}, {3, 2, 1, 0, 2}};
    const Vec4 down = {0, -1, 0, 0}, across = {1, 0, 0, 0}, depth = {0, 0, 1, 0}, normal = {0, 0, 1, 0};
    // Chain 0 hangs straight down from (0, 0); chain 1 bends from (20, 0)
    // down-right and back, so that its pinned tip is not at full reach.
    const float bendX = 0.5f, bendY = -0.8660254f;
    for (std::uint32_t i = 0; i < 5; ++i) {
        PonytailSegmentSpec seg;
        float x = 0.0f, y = -10.0f * static_cast<float>(i);
        Vec4 axis = down, side = across;
        if (i >= 3) {
            // Segment 3 starts at (20, 0) and leans right; segment 4 starts at (25, -8.66) and
            // leans back left. The side vector turns with the axis to stay at right angles, which
            // InverseRigid needs.
            const float sign = i == 3 ? 1.0f : -1.0f;
            x = i == 3 ? 20.0f : 20.0f + 10.0f * bendX;
            y = i == 3 ? 0.0f : 10.0f * bendY;
            axis = {sign * bendX, bendY, 0, 0};
            side = {-bendY, sign * bendX, 0, 0};
        }
        seg.rest = RowsMat4(axis, side, depth, {x, y, 0, 1});
        seg.bind = InverseRigid(seg.rest);
        if (i == 1) seg.halfWidth = 0.0f;
        // Segment i fully owns vertices 2i and 2i + 1, the pair pushed just below. The two pushes
        // must stay one pair per segment or these numbers go wrong.
        seg.entries = {{2 * i, 1.0f}, {2 * i + 1, 1.0f}};
        s.segments.push_back(seg);
        s.vertices.push_back({Vec4{x - 2, y, 0, 1}, normal});
        s.vertices.push_back({Vec4{x + 2, y, 0, 1}, normal});
    }
    ClothSkinGroup group;
    group.frame = 1;
    // Vertices 10 and 11 are the two pushed after the ten of the segments, so they have to stay
    // behind the loop.
    group.entries = {{10, 1.0f}, {11, 1.0f}};
    s.skin = {group};
    s.vertices.push_back({Vec4{-10, 0, 0, 1}, normal});
    s.vertices.push_back({Vec4{-10, -5, 0, 1}, normal});
    ColliderDefSpec ellipsoid{
        1, 0, -1, {5, 5, 5, 0}, RowsMat4({1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, -15, -8, 1})};
    ColliderDefSpec plane{0, 3, 3, {1, 1, 1, 0}, RowsMat4({1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, -40, 1})};
    s.colliders = {ellipsoid, plane};
    ClothParams& p = s.params;
    p.normalDrag = 0.01f;
    p.drag = 0.5f;
    p.stiffnessB = 0.1f;
    p.stiffnessA = 0.5f;
    p.stiffnessDiag = 0.5f;
    p.stretch = 1.2f;
    const bool old = std::memcmp(defVersion, "0100", 4) == 0;
    p.bytes[0] = 2;
    p.bytes[1] = old ? 0 : 1;
    p.bytes[2] = 1;
    p.bytes[3] = 0xF;
    p.warmUpStep = 1.0f / 60.0f;
    ClothMeshSpec& m = s.mesh;
    m.lighting = {LightingRecord(1, 1, 1, 1)};
    m.textures = {0};
    ClothMeshPartSpec part;
    part.vertexCount = 12;
    for (std::uint16_t v = 0; v < 12; ++v) {
        m.vertexMap.push_back(v);
        AppendStatic(m.staticData, static_cast<float>(v) / 12, 0.0f);
    }
    // Seven triangles: four along chain 0, two along chain 1, and one joining the two skinned
    // vertices to vertex 0. The chains themselves are not joined.
    m.indices = {0, 1, 2, 1, 3, 2, 2, 3, 4, 3, 5, 4, 6, 7, 8, 7, 9, 8, 10, 11, 0};
    part.indexCount = static_cast<std::uint32_t>(m.indices.size());
    m.parts = {part};
    ClothSubsetSpec set;
    set.vertexCount = 12;
    set.primitiveCount = static_cast<std::uint16_t>(part.indexCount / 3);
    m.firstPass = {set};
    return s;
}

// Writes the 96-byte header with its counts, then the blocks in header order, and patches each
// block's offset in at bytes 60 to 92.
Bytes MakeClothFile(const ClothFileSpec& s)
{
    Bytes b(96, 0);
    PutBytes(b, 0, "NUNO", 4);
    PutBytes(b, 4, s.version, 4);
    PutU32(b, 12, s.anchor);
    PutU32(b, 16, static_cast<std::uint32_t>(s.skin.size()));
    PutU32(b, 20, s.vertexCount);
    PutU32(b, 24, s.fixedCount);
    PutU32(b, 28, s.chainA);
    PutU32(b, 32, s.chainB);
    PutU32(b, 36, s.extraCount);
    PutU32(b, 40, s.fixedExtraCount);
    PutU16(b, 44, s.patchForm);
    PutU16(b, 46, s.format);
    PutU32(b, 48, static_cast<std::uint32_t>(s.colliders.size()));
    // Place runs before PutU32 writes, and it may move the buffer's storage. PutU32 takes the
    // buffer by reference and a position, so it still lands in the header.
    PutU32(b, 60, Place(b, SkinGroups(s.skin, false)));
    PutU32(b, 64, Place(b, Vertices(s.fixed)));
    Bytes rest;
    for (const Vec4& v : s.rest) AppendVec(rest, v);
    PutU32(b, 68, Place(b, rest));
    Bytes neighbours;
    for (const ClothNeighbour& n : s.neighbours) {
        for (std::int32_t i : {n.prevB, n.nextB, n.prevA, n.nextA})
            AppendU32(neighbours, static_cast<std::uint32_t>(i));
        AppendF(neighbours, n.restB);
        AppendF(neighbours, n.restA);
    }
    PutU32(b, 72, Place(b, neighbours));
    Bytes starts;
    for (std::uint32_t v : s.chainStarts) AppendU32(starts, v);
    PutU32(b, 76, Place(b, starts));
    Bytes patches;
    for (const Bytes& p : s.patches) patches.insert(patches.end(), p.begin(), p.end());
    // Patch records are joined without padding, so their own lengths, 272 or 144 bytes, keep them
    // aligned.
    PutU32(b, 80, Place(b, patches));
    PutU32(b, 84, Place(b, MeshSection(s.mesh)));
    PutU32(b, 88, Place(b, ColliderDefs(s.colliders)));
    // Without parameters the offset at byte 92 stays 0 from the header's initial fill.
    if (s.hasParams) PutU32(b, 92, Place(b, ParamsBlock(s.defVersion, "CDEF", s.params)));
    Align16(b);
    return b;
}

Bytes MakePonytailFile(const PonytailFileSpec& s)
{
    Bytes b(64, 0);
    PutBytes(b, 0, "HIMO", 4);
    PutBytes(b, 4, s.version, 4);
    PutU16(b, 12, s.anchor);
    PutU16(b, 16, static_cast<std::uint16_t>(s.chains.size()));
    PutU16(b, 18, s.format);
    PutU32(b, 20, static_cast<std::uint32_t>(s.vertices.size()));
    PutU32(b, 24, static_cast<std::uint32_t>(s.segments.size()));
    PutU32(b, 28, static_cast<std::uint32_t>(s.skin.size()));
    PutU32(b, 32, static_cast<std::uint32_t>(s.colliders.size()));
    const Bytes params = ParamsBlock(s.defVersion, "PDEF", s.params);
    // The parameters have no offset in the header: they sit right behind it at byte 64 and must go
    // in before any Place call. They end at 128, so the chains get offset 8.
    b.insert(b.end(), params.begin(), params.end());
    Bytes chains;
    for (const PonytailChainSpec& c : s.chains) {
        AppendU32(chains, c.first);
        AppendU32(chains, c.count);
        AppendU32(chains, c.pinned);
        AppendU16(chains, c.frameA);
        AppendU16(chains, c.frameB);
    }
    PutU32(b, 36, Place(b, chains));
    PutU32(b, 40, Place(b, Vertices(s.vertices)));
    Bytes segments;
    for (const PonytailSegmentSpec& seg : s.segments) {
        const std::size_t start = segments.size();
        AppendMat(segments, seg.rest);
        AppendMat(segments, seg.bind);
        for (float f : {seg.length, seg.halfWidth, seg.halfHeight, seg.fourth}) AppendF(segments, f);
        AppendU32(segments, 0);
        AppendU32(segments, static_cast<std::uint32_t>(seg.entries.size()));
        for (const ClothSkinEntry& e : seg.entries) {
            AppendU32(segments, e.vertex);
            AppendF(segments, e.weight);
        }
        // A segment takes 152 + 8n bytes before padding. Two entries need 168 and get (4 / 2 + 9)
        // x 16 = 176.
        segments.resize(start + ((seg.entries.size() + 2) / 2 + 9) * 16, 0);
    }
    PutU32(b, 44, Place(b, segments));
    PutU32(b, 48, Place(b, SkinGroups(s.skin, true)));
    PutU32(b, 52, Place(b, MeshSection(s.mesh)));
    PutU32(b, 56, Place(b, ColliderDefs(s.colliders)));
    Align16(b);
    return b;
}

// Has no offset table: a 16-byte head with the count at byte 4, then 96 bytes per definition. Two
// definitions make 208 bytes.
Bytes MakeCollisionFile(const std::vector<ColliderDefSpec>& defs)
{
    Bytes b;
    PutBytes(b, 0, "COLL", 4);
    AppendU32(b, static_cast<std::uint32_t>(defs.size()));
    AppendU32(b, 0);
    AppendU32(b, 1);
    const Bytes body = ColliderDefs(defs);
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

std::vector<ColliderDefSpec> SampleCollisionDefs()
{
    return {
        ColliderDefSpec{1, 0, 5, {6, 4, 4, 0}, RowsMat4({1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, -20, -10, 1})},
        ColliderDefSpec{0, 3, 5, {1, 1, 1, 0}, RowsMat4({1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, -50, 1})}};
}

ClothFileSpec FigureClothSpec()
{
    // The grid hangs from the waist (between the two frames its fixed row
    // is skinned to) down over the hips: centred across the back and just
    // behind it, in a coat's dark brown.
    ClothFileSpec s = SampleClothSpec(0);
    const Vec4 shift = {-15.0f, 0.0f, -11.0f, 0.0f};
    // Moves x, y and z only. Fixed points, rest points and colliders must all take the same shift
    // to keep their distances; neighbours and patches hold indices, lengths and weights, which a
    // shift leaves valid.
    const auto move = [&shift](float* p) {
        for (int k = 0; k < 3; ++k) p[k] += shift[std::size_t(k)];
    };
    for (ClothVertex& v : s.fixed) move(v.position.data());
    for (Vec4& p : s.rest) move(p.data());
    for (ColliderDefSpec& c : s.colliders) move(c.local.data() + 12);
    s.mesh.lighting = {LightingRecord(0.35f, 0.24f, 0.16f, 1)};
    // Both parts of the mesh in that colour.
    for (ClothSubsetSpec& set : s.mesh.firstPass) set.flags = 0x8;
    // Adds the bit so that 0x4000 survives, giving 0x4008. The first pass above is simply
    // overwritten.
    for (ClothSubsetSpec& set : s.mesh.secondPass) set.flags |= 0x8;
    return s;
}

PonytailFileSpec FigurePonytailSpec()
{
    // The chains hang from the back of the head, a little apart.
    PonytailFileSpec s = SamplePonytailSpec("0120");
    for (PonytailSegmentSpec& seg : s.segments) {
        seg.rest[12] -= 10.0f;
        seg.rest[14] -= 10.0f;
        // The bind matrix is the inverse of the rest placement, so it must be rebuilt after the
        // move, or skinned vertices would be displaced by the shift.
        seg.bind = InverseRigid(seg.rest);
    }
    for (ClothVertex& v : s.vertices) {
        v.position[0] -= 10.0f;
        v.position[2] -= 10.0f;
    }
    // The colliders move back in z but keep their x: the ellipsoid goes from z = -8 to -18.
    for (ColliderDefSpec& c : s.colliders) c.local[14] -= 10.0f;
    return s;
}

namespace {

const TreeEntryRegistration kGridEntry(kClothIdGrid, [] { return MakeClothFile(FigureClothSpec()); });
// Unlike the grid above, this entry and the old ponytail keep the sample's own coordinates.
const TreeEntryRegistration kGridSeparableEntry(kClothIdGridSeparable,
                                                [] { return MakeClothFile(SampleClothSpec(1)); });
const TreeEntryRegistration kPonytailEntry(kClothIdPonytail, [] { return MakePonytailFile(FigurePonytailSpec()); });
const TreeEntryRegistration kPonytailOldEntry(kClothIdPonytailOld,
                                              [] { return MakePonytailFile(SamplePonytailSpec("0100")); });
const TreeEntryRegistration kCollisionEntry(kClothIdCollision, [] { return MakeCollisionFile(SampleCollisionDefs()); });

}  // namespace

bool WriteClothSeeds(const std::filesystem::path& folder, std::string& error)
{
    ClothFileSpec cyclic = SampleClothSpec(0);
    // The last particle's next link along its column points to particle 0 instead of -1, so
    // following the links never reaches an end.
    cyclic.neighbours.back().nextA = 0;
    ClothFileSpec noParams = SampleClothSpec(1);
    noParams.hasParams = false;
    const std::vector<std::pair<std::string, Bytes>> seeds = {
        {"cloth_grid", MakeClothFile(SampleClothSpec(0))},
        {"cloth_grid_separable", MakeClothFile(SampleClothSpec(1))},
        {"cloth_small", MakeClothFile(SampleClothSpec(0, 4, 4, 5.0f))},
        {"cloth_no_params", MakeClothFile(noParams)},
        {"cloth_cyclic", MakeClothFile(cyclic)},
        {"ponytail_0120", MakePonytailFile(SamplePonytailSpec("0120"))},
        {"ponytail_0100", MakePonytailFile(SamplePonytailSpec("0100"))},
        {"collision", MakeCollisionFile(SampleCollisionDefs())},
    };
    return WriteSeedFiles(folder, seeds, error);
}

}  // namespace datagen
