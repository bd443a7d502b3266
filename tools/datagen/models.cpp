/*
 * Builds model files in the XKMD layout from plain descriptions, and holds the sample models for
 * the generated tree and the seed files. The Sample functions fill an XkmdModel, and MakeXkmd
 * turns it into one byte image: a 128-byte header, the tables it points to, then the raw index
 * bytes and vertex bytes. MakeXkmd works in one pass, writing each table's offset into the header
 * as it reaches the table and filling in sizes and counts once they are known. The tree entries
 * registered here and WriteModelSeeds both go through that path.
 */
#include "models.h"

#include <cstring>

namespace datagen {

namespace {

void AppendFloat(Bytes& out, float v)
{
    // The bits are copied rather than the value converted, so 1.0f is stored as 0x3F800000 and not
    // as the integer 1.
    std::uint32_t bits;
    std::memcpy(&bits, &v, 4);
    AppendU32(out, bits);
}

// Overwrites bytes that already exist and never grows the buffer, so the field must lie inside
// what has been appended or reserved so far.
void PutU32(Bytes& out, std::size_t at, std::uint32_t v) { std::memcpy(out.data() + at, &v, 4); }
void PutU16(Bytes& out, std::size_t at, std::uint16_t v) { std::memcpy(out.data() + at, &v, 2); }

// A table of item offsets (from the table's start) followed by the items.
Bytes MakeTable(const std::vector<Bytes>& items)
{
    Bytes out;
    // The first item starts right after the offsets themselves. The three 12-byte animations of
    // the rich sample get the offsets 12, 24 and 36.
    std::size_t at = 4 * items.size();
    for (const Bytes& item : items) {
        AppendU32(out, static_cast<std::uint32_t>(at));
        at += item.size();
    }
    for (const Bytes& item : items) out.insert(out.end(), item.begin(), item.end());
    return out;
}

// One draw group: a fixed part followed by its draw calls at 20 bytes each, so the record's length
// varies and groups are reached through an offset table.
Bytes GroupRecord(const XkmdGroup& g)
{
    Bytes r;
    AppendU32(r, g.flags);
    AppendU16(r, 0);
    AppendU16(r, g.mesh);
    AppendU16(r, g.lighting);
    r.push_back(g.source);
    r.push_back(g.destination);
    AppendU16(r, static_cast<std::uint16_t>(g.layers.size()));
    r.push_back(0);
    r.push_back(0);
    // The record has eight layer slots whatever the group uses, and unused ones hold 0. As 0 is
    // also a valid layer index, only the count written above tells a used slot from padding.
    for (int i = 0; i < 8; ++i) AppendU16(r, i < static_cast<int>(g.layers.size()) ? g.layers[i] : 0);
    for (std::uint16_t b : g.bones) AppendU16(r, b);
    AppendU32(r, static_cast<std::uint32_t>(g.calls.size()));
    for (const XkmdCall& c : g.calls) {
        AppendU32(r, c.type);
        AppendU32(r, c.minIndex);
        AppendU32(r, c.vertexCount);
        AppendU32(r, c.startIndex);
        AppendU32(r, c.primitives);
    }
    return r;
}

}  // namespace

// The kind sits in bytes 2 and 3 and the values follow as floats. The number of values is not
// stored, so a reader has to know it from the kind; the rich sample passes 0, 4, 7 and 11 values
// for kinds 0 to 3.
Bytes XkmdLighting(std::uint16_t kind, const std::vector<float>& values)
{
    Bytes r;
    AppendU16(r, 0);
    AppendU16(r, kind);
    for (float v : values) AppendFloat(r, v);
    return r;
}

// The three animation records share one shape: byte 2 is the kind (0 scroll, 1 sheet, 2 sequence)
// and eight bytes of parameters follow, 12 bytes in all.
Bytes XkmdScroll(float u, float v)
{
    Bytes r = {0, 0, 0, 0};
    AppendFloat(r, u);
    AppendFloat(r, v);
    return r;
}

Bytes XkmdSheet(std::uint16_t columns, std::uint16_t rows, float perSecond)
{
    Bytes r = {0, 0, 1, 0};
    AppendU16(r, columns);
    AppendU16(r, rows);
    AppendFloat(r, perSecond);
    return r;
}

Bytes XkmdSequence(std::uint32_t frames, float perSecond)
{
    Bytes r = {0, 0, 2, 0};
    AppendU32(r, frames);
    AppendFloat(r, perSecond);
    return r;
}

// Lays out the whole file. A negative trailing puts the end of the image into header field 124;
// any other value is stored there as given, which lets a caller write an unusual one. The version
// must have at least four characters, since four bytes are copied from it.
Bytes MakeXkmd(const XkmdModel& model, std::int64_t trailing)
{
    Bytes out(128, 0);
    std::memcpy(out.data(), "XKMD", 4);
    std::memcpy(out.data() + 4, model.version.data(), 4);
    // Stores the current end of the buffer as a table's file offset, so it has to run just before
    // that table's first byte is appended.
    auto mark = [&](std::size_t field) { PutU32(out, field, static_cast<std::uint32_t>(out.size())); };
    for (std::size_t i = 0; i < 6; ++i) {
        std::uint32_t bits;
        std::memcpy(&bits, &model.box[i], 4);
        PutU32(out, 20 + 4 * i, bits);
    }
    // Link table.
    if (!model.links.empty()) {
        mark(72);
        Bytes links(8, 0);
        PutU16(links, 6, static_cast<std::uint16_t>(model.links.size()));
        for (const auto& [own, parent] : model.links) {
            AppendU16(links, own);
            AppendU16(links, parent);
            AppendU32(links, 0);
        }
        out.insert(out.end(), links.begin(), links.end());
    }
    // Mesh buffers: offsets into the data sections.
    const bool old = model.version <= "0200";
    mark(76);
    // Kept so that the records can be found again for the old-version rewrite at the end.
    const std::size_t meshAt = out.size();
    std::uint32_t vertexBytes = 0, indexBytes = 0;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> offsets;
    // Each mesh record is 13 words, 52 bytes, with the vertex offset at byte 12 and the index
    // offset at byte 36. Both count from the start of their data section, so they are running
    // totals of the meshes before.
    for (const XkmdMesh& m : model.meshes) {
        offsets.emplace_back(vertexBytes, indexBytes);
        AppendU32(out, m.fvf);
        AppendU32(out, m.stride);
        // A zero stride divides by 1 instead of by zero.
        AppendU32(out, static_cast<std::uint32_t>(m.vertices.size() / (m.stride ? m.stride : 1)));
        AppendU32(out, vertexBytes);
        AppendU32(out, 0);
        AppendU32(out, 0);
        AppendU32(out, 0);
        AppendU32(out, m.indexFormat);
        // Format 102 has four-byte indices; anything else counts as two-byte. A mesh without
        // indices still comes out right, as 0 / 2 is 0.
        const std::uint32_t size = m.indexFormat == 102 ? 4 : 2;
        AppendU32(out, static_cast<std::uint32_t>(m.indices.size() / size));
        AppendU32(out, indexBytes);
        AppendU32(out, 0);
        AppendU32(out, 0);
        AppendU32(out, 0);
        vertexBytes += static_cast<std::uint32_t>(m.vertices.size());
        indexBytes += static_cast<std::uint32_t>(m.indices.size());
    }
    mark(80);
    for (const XkmdBone& b : model.bones)
        for (float v : b.offset) AppendFloat(out, v);
    mark(84);
    for (const XkmdBone& b : model.bones) {
        AppendU16(out, b.rigid);
        AppendU16(out, b.skin);
        AppendU16(out, 0);
        AppendU16(out, b.flags);
    }
    mark(88);
    for (const XkmdFrame& f : model.frames) {
        AppendU16(out, 0);
        AppendU16(out, f.parent);
        for (float v : f.scale) AppendFloat(out, v);
        for (float v : f.rotation) AppendFloat(out, v);
        for (float v : f.translation) AppendFloat(out, v);
    }
    // An empty list writes nothing and leaves its header field as it was, zero unless marked
    // before.
    auto table = [&](std::size_t field, const std::vector<Bytes>& items) {
        if (items.empty()) return;
        mark(field);
        const Bytes t = MakeTable(items);
        out.insert(out.end(), t.begin(), t.end());
    };
    if (model.withNames) {
        std::vector<Bytes> names;
        for (const XkmdFrame& f : model.frames) {
            Bytes n(f.name.begin(), f.name.end());
            n.push_back(0);
            names.push_back(n);
        }
        table(92, names);
    }
    table(96, model.lightings);
    mark(100);
    // Layers have a fixed size of 32 bytes, so they follow one another without an offset table.
    for (const XkmdLayer& l : model.layers) {
        AppendU32(out, l.flags);
        AppendU16(out, l.texture);
        AppendU16(out, l.animation);
        out.push_back(l.addressU);
        out.push_back(l.addressV);
        AppendU16(out, l.coordinates);
        AppendU16(out, l.colourOp);
        AppendU16(out, l.alphaOp);
        AppendU16(out, l.colourArg1);
        AppendU16(out, l.alphaArg1);
        AppendU16(out, l.colourArg2);
        AppendU16(out, l.alphaArg2);
        AppendU16(out, l.colourArg0);
        AppendU16(out, l.alphaArg0);
        AppendU32(out, l.factor);
    }
    table(104, model.animations);
    std::vector<Bytes> opaque, translucent;
    for (const XkmdGroup& g : model.opaque) opaque.push_back(GroupRecord(g));
    for (const XkmdGroup& g : model.translucent) translucent.push_back(GroupRecord(g));
    // Marked here as well as inside table, so that an empty group list still gets an offset; for a
    // filled one both marks write the same value. The same holds for the translucent groups.
    mark(108);
    table(108, opaque);
    mark(112);
    table(112, translucent);
    // Counts.
    PutU16(out, 44, static_cast<std::uint16_t>(model.meshes.size()));
    PutU16(out, 48, static_cast<std::uint16_t>(model.frames.size()));
    PutU16(out, 50, static_cast<std::uint16_t>(model.lightings.size()));
    PutU16(out, 52, static_cast<std::uint16_t>(model.layers.size()));
    PutU16(out, 54, static_cast<std::uint16_t>(model.animations.size()));
    PutU32(out, 56, static_cast<std::uint32_t>(model.opaque.size()));
    PutU32(out, 60, static_cast<std::uint32_t>(model.translucent.size()));
    PutU32(out, 64, indexBytes);
    PutU32(out, 68, vertexBytes);
    // The image ends here; the data sections follow.
    const std::uint32_t imageEnd = static_cast<std::uint32_t>(out.size());
    // The index section comes first and the vertex section right after it, so the two loops below
    // must keep this order and the mesh order used for the running totals.
    PutU32(out, 116, imageEnd);
    PutU32(out, 120, imageEnd + indexBytes);
    for (const XkmdMesh& m : model.meshes) out.insert(out.end(), m.indices.begin(), m.indices.end());
    for (const XkmdMesh& m : model.meshes) out.insert(out.end(), m.vertices.begin(), m.vertices.end());
    // Old files count mesh-buffer offsets from the record itself.
    if (old)
        for (std::size_t i = 0; i < model.meshes.size(); ++i) {
            // In the rich sample indexBytes is 24 and mesh 1 has vertex offset 128 and index
            // offset 12. Its record lies at meshAt + 52, so the stored values become imageEnd -
            // meshAt + 100 and imageEnd - meshAt - 40.
            const std::uint32_t recordAt = static_cast<std::uint32_t>(meshAt + 52 * i);
            PutU32(out, meshAt + 52 * i + 12, offsets[i].first + (imageEnd + indexBytes) - recordAt);
            PutU32(out, meshAt + 52 * i + 36, offsets[i].second + imageEnd - recordAt);
        }
    PutU32(out, 124, trailing < 0 ? imageEnd : static_cast<std::uint32_t>(trailing));
    // The total size goes in last, after the data sections have been appended.
    PutU32(out, 8, static_cast<std::uint32_t>(out.size()));
    return out;
}

namespace {

// Four vertices of eight floats (32 bytes): position, normal towards -z, and texture coordinates.
// The second coordinate is flipped, so the corner (-1, 1) gets (0, 0) and (1, -1) gets (1, 1).
Bytes QuadVertices()
{
    Bytes v;
    const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
    for (const auto& c : corners) {
        for (float f : {c[0], c[1], 0.0f, 0.0f, 0.0f, -1.0f, (c[0] + 1) / 2, (1 - c[1]) / 2}) AppendFloat(v, f);
    }
    return v;
}

// Two triangles sharing the diagonal from corner 0 to corner 2, matching the draw call of 4
// vertices and 2 primitives in SampleQuadModel.
Bytes QuadIndices()
{
    Bytes i;
    for (std::uint16_t n : {0, 1, 2, 0, 2, 3}) AppendU16(i, n);
    return i;
}

}  // namespace

XkmdModel SampleQuadModel(const std::string& name)
{
    XkmdModel m;
    m.frames = {XkmdFrame{0xFFFF, name}};
    m.bones = {XkmdBone{}};
    m.meshes = {XkmdMesh{0x112, 32, QuadVertices(), 101, QuadIndices()}};
    m.layers = {XkmdLayer{}};
    m.lightings = {XkmdLighting(1, {1, 1, 1, 1})};
    XkmdGroup g;
    g.calls = {XkmdCall{4, 0, 4, 0, 2}};
    m.opaque = {g};
    return m;
}

// Extends the quad to reach the parts of the format it leaves out: a child frame, a second bone,
// 32-bit and missing indices, all lighting and animation kinds, translucent groups and links.
XkmdModel SampleRichModel(const std::string& version)
{
    XkmdModel m = SampleQuadModel("MASP01");
    m.version = version;
    XkmdFrame child{0, "SAIL01"};
    child.translation = {0, 2, 0};
    m.frames.push_back(child);
    XkmdBone skin;
    skin.rigid = 1;
    skin.skin = 1;
    // With the translation in the last row of a row-major matrix, element 13 is y, so -2 cancels
    // the child frame's translation of 2.
    skin.offset[13] = -2;
    m.bones.push_back(skin);
    // Two blend weights: position, 2 floats, normal, one coordinate.
    XkmdMesh blended;
    blended.fvf = 0x8 | 0x10 | 0x100;
    // Ten floats: 3 + 2 + 3 + 2.
    blended.stride = 40;
    for (int v = 0; v < 3; ++v)
        for (int f = 0; f < 10; ++f) AppendFloat(blended.vertices, static_cast<float>(v + f) * 0.1f);
    for (std::uint32_t n : {0u, 1u, 2u}) AppendU32(blended.indices, n);
    blended.indexFormat = 102;
    XkmdMesh unindexed;
    unindexed.vertices = QuadVertices();
    unindexed.indexFormat = 0;
    m.meshes.push_back(blended);
    m.meshes.push_back(unindexed);
    XkmdLayer animated;
    animated.flags = 0x1 | 0x2 | 0x1100;
    animated.animation = 2;
    animated.addressU = 5;  // mirror once
    animated.addressV = 4;  // border
    XkmdLayer untextured;
    untextured.flags = 0x10;
    untextured.factor = 0x80FFFFFF;
    XkmdLayer alpha;
    alpha.alphaOp = 4;
    alpha.texture = 1;
    m.layers = {XkmdLayer{}, animated, untextured, alpha};
    m.lightings = {XkmdLighting(0, {}), XkmdLighting(1, {1, 0.5f, 0.25f, 1}),
                   XkmdLighting(2, {0.2f, 0.2f, 0.2f, 0.8f, 0.8f, 0.8f, 1}),
                   XkmdLighting(3, {0.2f, 0.2f, 0.2f, 0.8f, 0.8f, 0.8f, 1, 1, 1, 1, 20})};
    m.animations = {XkmdScroll(0.5f, -0.25f), XkmdSheet(4, 2, 5), XkmdSequence(4, 10)};
    XkmdGroup skinned;
    skinned.flags = 0x8 | 0x2;
    // Mesh 1 is the blended one, so the call's 3 vertices and 1 primitive have to match its three
    // indices.
    skinned.mesh = 1;
    skinned.lighting = 3;
    skinned.layers = {0, 1};
    skinned.bones = {0, 1, 0, 0xFFFF};
    skinned.calls = {XkmdCall{4, 0, 3, 0, 1}};
    XkmdGroup glass;
    glass.flags = 0x8 | 0x8000 | 0x800;
    glass.lighting = 2;
    glass.layers = {3, 0, 2};
    glass.calls = {XkmdCall{4, 0, 4, 0, 2}};
    m.opaque.push_back(skinned);
    m.translucent = {glass};
    m.links = {{0, 3}, {1, 3}};
    return m;
}

XkmdModel SampleLayeredModel()
{
    XkmdModel m = SampleQuadModel("LAYR");
    XkmdLayer colour;
    XkmdLayer alpha;
    alpha.alphaOp = 4;
    alpha.texture = 1;
    XkmdLayer diffuse;
    diffuse.flags = 0x10;
    diffuse.factor = 0xFF808080;
    m.layers = {colour, alpha, diffuse};
    m.opaque[0].layers = {0, 1, 2};
    // The same layers blended, with alpha test and a depth bias.
    XkmdGroup blended = m.opaque[0];
    blended.flags = 0x8 | 0x8000 | 0x1000 | 0x800 | (2u << 16);
    m.translucent = {blended};
    return m;
}

namespace {

// The registrations take a function without arguments, so each wrapper fixes one sample and
// version.
Bytes TreeQuad() { return MakeXkmd(SampleQuadModel()); }
Bytes TreeRich() { return MakeXkmd(SampleRichModel()); }
Bytes TreeRich0200() { return MakeXkmd(SampleRichModel("0200")); }
Bytes TreeRich0210() { return MakeXkmd(SampleRichModel("0210")); }
Bytes TreeLayered() { return MakeXkmd(SampleLayeredModel()); }

const TreeEntryRegistration kQuadEntry(kModelIdQuad, TreeQuad);
const TreeEntryRegistration kRichEntry(kModelIdRich, TreeRich);
const TreeEntryRegistration kRich0200Entry(kModelIdRich0200, TreeRich0200);
const TreeEntryRegistration kRich0210Entry(kModelIdRich0210, TreeRich0210);
const TreeEntryRegistration kLayeredEntry(kModelIdLayered, TreeLayered);

}  // namespace

bool WriteModelSeeds(const std::filesystem::path& folder, std::string& error)
{
    Bytes cut = MakeXkmd(SampleRichModel());
    // Keeps the first two thirds, while the size in the header still tells the full length.
    cut.resize(cut.size() * 2 / 3);
    XkmdModel noLinks = SampleRichModel();
    // With both gone, header fields 72 and 92 stay zero.
    noLinks.links.clear();
    noLinks.withNames = false;
    const Bytes quad = MakeXkmd(SampleQuadModel());
    // For the trailing-at-end seed the model is built twice: the first build only yields the file
    // size, which the trailing value itself does not change.
    const std::vector<std::pair<std::string, Bytes>> seeds = {
        {"quad_0211.bin", quad},
        {"rich_0211.bin", MakeXkmd(SampleRichModel("0211"))},
        {"rich_0210.bin", MakeXkmd(SampleRichModel("0210"))},
        {"rich_0200.bin", MakeXkmd(SampleRichModel("0200"))},
        {"rich_trailing_at_end.bin",
         MakeXkmd(SampleRichModel(), static_cast<std::int64_t>(MakeXkmd(SampleRichModel()).size()))},
        {"quad_trailing_zero.bin", MakeXkmd(SampleQuadModel(), 0)},
        {"no_links_no_names.bin", MakeXkmd(noLinks)},
        {"cut.bin", cut},
        {"layered_0211.bin", MakeXkmd(SampleLayeredModel())},
    };
    return WriteSeedFiles(folder, seeds, error);
}

}  // namespace datagen
