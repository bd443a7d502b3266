#include "port_town.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "ship_shape.h"

namespace datagen {

namespace {

// ---- textures ---------------------------------------------------------------------

enum Tex { WHITE, PLASTER, ROOF, WOOD, STONE, DOOR, SIGNS, LEAVES, kTexCount };

std::uint32_t Rgb(int r, int g, int b)
{
    return 0xFF000000u | std::uint32_t(std::clamp(r, 0, 255)) << 16 | std::uint32_t(std::clamp(g, 0, 255)) << 8 |
           std::uint32_t(std::clamp(b, 0, 255));
}

// A small repeatable noise of a texel, 0 to 255.
int Grain(int x, int y, int salt)
{
    std::uint32_t h = std::uint32_t(x) * 73856093u ^ std::uint32_t(y) * 19349663u ^ std::uint32_t(salt) * 83492791u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return int(h & 0xFF);
}

// The letters the signs use, 5 x 7, one row of five bits a byte (bit 4 the
// left column).
const std::map<char, std::array<std::uint8_t, 7>>& Font()
{
    static const std::map<char, std::array<std::uint8_t, 7>> font = {
        {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}}, {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}},
        {'D', {0x1E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1E}}, {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}},
        {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}}, {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
        {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}}, {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}},
        {'N', {0x11, 0x19, 0x15, 0x13, 0x11, 0x11, 0x11}}, {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
        {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}}, {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
        {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}}, {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
        {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}},
        {'Y', {0x11, 0x11, 0x0A, 0x04, 0x04, 0x04, 0x04}}, {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}},
        {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}}, {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}},
        {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}}, {'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x1B, 0x11}},
    };
    return font;
}

// The sign atlas: 128 x 128, five rows of 25 texels, one sign a row: the
// words centred in light letters of two texels a dot on dark wood.
constexpr int kSignSide = 128, kSignRow = 25;
const char* const kSignWords[5] = {"HARBOUR", "SHOP", "SHIPYARD", "BANK", "TAVERN"};

std::uint32_t SignPixel(int x, int y)
{
    const int row = y / kSignRow, inRow = y % kSignRow;
    const std::uint32_t wood = Rgb(70 + Grain(x / 6, y, 3) % 20, 45, 25);
    if (row >= 5 || inRow < 2 || inRow >= kSignRow - 2 || x < 2 || x >= kSignSide - 2) return Rgb(40, 25, 15);
    const std::string word = kSignWords[row];
    const int width = int(word.size()) * 12 - 2;
    const int left = (kSignSide - width) / 2, top = (kSignRow - 14) / 2;
    const int gx = x - left, gy = inRow - top;
    if (gx < 0 || gy < 0 || gy >= 14 || gx >= width) return wood;
    const int letter = gx / 12, dx = (gx % 12) / 2, dy = gy / 2;
    if (dx >= 5) return wood;
    const auto it = Font().find(word[std::size_t(letter)]);
    if (it == Font().end()) return wood;
    return (it->second[std::size_t(dy)] >> (4 - dx)) & 1 ? Rgb(250, 230, 160) : wood;
}

std::uint32_t TexturePixel(Tex t, int x, int y)
{
    const int n = Grain(x, y, int(t)) % 24 - 12;
    switch (t) {
    case WHITE: return 0xFFFFFFFFu;
    case PLASTER: {
        // One window in the middle of a 64 x 64 tile of wall: frame, panes.
        const bool window = x >= 20 && x < 44 && y >= 14 && y < 46;
        const bool frame = window && (x < 23 || x >= 41 || y < 17 || y >= 43 || x == 31 || x == 32 || y == 29);
        if (frame) return Rgb(90, 60, 35);
        if (window) return Rgb(60 + y, 85 + y, 120 + y);
        if (y >= 46 && y < 49 && x >= 18 && x < 46) return Rgb(150, 140, 130);  // the sill
        return Rgb(235 + n / 2, 228 + n / 2, 215 + n / 2);
    }
    case ROOF: {
        // Rows of tiles, each row shifted by half a tile.
        const int row = y / 8, shift = row % 2 ? 4 : 0;
        const bool gap = y % 8 == 7 || (x + shift) % 8 == 0;
        const int shade = 220 - (y % 8) * 6;
        return gap ? Rgb(120, 60, 50) : Rgb(shade + n, shade / 3 + n, shade / 4);
    }
    case WOOD: {
        const int plank = x / 16;
        const bool gap = x % 16 == 0;
        const int base = 150 + (Grain(plank, 0, 9) % 40) - 20;
        const int line = (Grain(x / 2, y / 16, 11) % 12);
        return gap ? Rgb(60, 40, 25) : Rgb(base + line + n / 2, base * 2 / 3 + n / 2, base / 3);
    }
    case STONE: {
        const int row = y / 16, shift = row % 2 ? 16 : 0;
        const bool mortar = y % 16 == 0 || (x + shift) % 32 == 0;
        const int block = Grain((x + shift) / 32, row, 5) % 40;
        return mortar ? Rgb(110, 105, 95) : Rgb(165 + block + n, 160 + block + n, 150 + block + n);
    }
    case DOOR: {
        // 32 x 64: planks in a frame, a ring for a handle.
        if (x < 2 || x >= 30 || y < 2) return Rgb(50, 30, 15);
        if ((x - 23) * (x - 23) + (y - 36) * (y - 36) <= 4) return Rgb(200, 170, 60);
        return x % 7 == 0 ? Rgb(60, 35, 20) : Rgb(115 + n, 70 + n / 2, 35);
    }
    case SIGNS: return SignPixel(x, y);
    case LEAVES: {
        const int g = Grain(x, y, 17);
        return Rgb(40 + g / 6, 110 + g / 3, 35 + g / 8);
    }
    case kTexCount: break;
    }
    return 0xFFFFFFFFu;
}

SectionTextureDef TownTexture(Tex t)
{
    const int side = t == WHITE ? 8 : t == SIGNS ? kSignSide : t == LEAVES ? 32 : 64;
    SectionTextureDef d;
    d.pixelFormat = 20;
    d.width = static_cast<std::uint16_t>(t == DOOR ? 32 : side);
    d.height = static_cast<std::uint16_t>(side);
    std::uint8_t levels = 0;
    for (int s = side; s != 0; s >>= 1) ++levels;
    d.full = levels;
    d.stored = 1;
    d.pixel = [t](int, int x, int y) { return TexturePixel(t, x, y); };
    return d;
}

// ---- meshes -----------------------------------------------------------------------

struct V3 {
    float x, y, z;
};
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 operator*(V3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
V3 Cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

// The light a face gets from its normal: the sun high in the south-west,
// so the tops are brightest and the north faces darkest.
float Shade(V3 n)
{
    const float len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    if (len <= 0.0f) return 1.0f;
    const V3 u = n * (1.0f / len);
    const V3 sun = {-0.35f, 0.8f, -0.5f};
    const float d = u.x * sun.x + u.y * sun.y + u.z * sun.z;
    return std::clamp(0.62f + 0.42f * d, 0.35f, 1.0f);
}

std::uint32_t Tint(std::uint32_t colour, float shade)
{
    const auto c = [&](int s) { return int(float((colour >> s) & 0xFF) * shade); };
    return Rgb(c(16), c(8), c(0));
}

struct Vertex {
    V3 p;
    std::uint32_t colour;
    float u, v;
};

// The parts of one object by texture.
struct ObjectMesh {
    std::map<int, std::pair<std::vector<Vertex>, std::vector<std::uint16_t>>> parts;
    float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};

    void Grow(V3 p)
    {
        const float c[3] = {p.x, p.y, p.z};
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], c[k]);
            hi[k] = std::max(hi[k], c[k]);
        }
    }
    // A quad a, b, c, d (in order round its edge, clockwise seen from the
    // side it faces), its texture spanning (u0, v0) to (u1, v1).
    void Quad(int tex, V3 a, V3 b, V3 c, V3 d, std::uint32_t colour, float u0 = 0, float v0 = 0, float u1 = 1,
              float v1 = 1)
    {
        auto& [vs, is] = parts[tex];
        const std::uint32_t shaded = Tint(colour, Shade(Cross(b - a, d - a)));
        const auto base = static_cast<std::uint16_t>(vs.size());
        vs.push_back({a, shaded, u0, v1});
        vs.push_back({b, shaded, u0, v0});
        vs.push_back({c, shaded, u1, v0});
        vs.push_back({d, shaded, u1, v1});
        for (int k : {0, 1, 2, 0, 2, 3}) is.push_back(static_cast<std::uint16_t>(base + k));
        for (V3 p : {a, b, c, d}) Grow(p);
    }
    // The same, its corners put in the order that faces out (toward the
    // side of out).
    void QuadOut(int tex, V3 a, V3 b, V3 c, V3 d, V3 out, std::uint32_t colour)
    {
        const V3 n = Cross(b - a, d - a);
        if (n.x * out.x + n.y * out.y + n.z * out.z < 0.0f)
            Quad(tex, d, c, b, a, colour);
        else
            Quad(tex, a, b, c, d, colour);
    }
    void Triangle(int tex, V3 a, V3 b, V3 c, std::uint32_t colour, std::array<float, 6> uv = {0, 1, 0.5f, 0, 1, 1})
    {
        auto& [vs, is] = parts[tex];
        const std::uint32_t shaded = Tint(colour, Shade(Cross(b - a, c - a)));
        const auto base = static_cast<std::uint16_t>(vs.size());
        vs.push_back({a, shaded, uv[0], uv[1]});
        vs.push_back({b, shaded, uv[2], uv[3]});
        vs.push_back({c, shaded, uv[4], uv[5]});
        for (int k : {0, 1, 2}) is.push_back(static_cast<std::uint16_t>(base + k));
        for (V3 p : {a, b, c}) Grow(p);
    }
    // A box; the texture repeats every tile units along each face (a tile
    // of 0 spans each face once).
    void Box(int tex, V3 lo3, V3 hi3, std::uint32_t colour, float tile = 0.0f, bool bottom = false)
    {
        const float x0 = lo3.x, y0 = lo3.y, z0 = lo3.z, x1 = hi3.x, y1 = hi3.y, z1 = hi3.z;
        const auto rep = [tile](float len) { return tile > 0.0f ? len / tile : 1.0f; };
        const float w = rep(x1 - x0), d = rep(z1 - z0), h = rep(y1 - y0);
        Quad(tex, {x0, y0, z0}, {x0, y1, z0}, {x1, y1, z0}, {x1, y0, z0}, colour, 0, 0, w, h);  // -z
        Quad(tex, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}, {x0, y0, z1}, colour, 0, 0, w, h);  // +z
        Quad(tex, {x0, y0, z1}, {x0, y1, z1}, {x0, y1, z0}, {x0, y0, z0}, colour, 0, 0, d, h);  // -x
        Quad(tex, {x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1}, colour, 0, 0, d, h);  // +x
        Quad(tex, {x0, y1, z0}, {x0, y1, z1}, {x1, y1, z1}, {x1, y1, z0}, colour, 0, 0, w, d);  // top
        if (bottom) Quad(tex, {x0, y0, z1}, {x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, colour, 0, 0, w, d);
    }
    // An upright prism of eight sides round (x, z) from y0 to y1, radius r
    // at the bottom and rTop at the top (0: a cone).
    void Round(int tex, float x, float z, float y0, float y1, float r, float rTop, std::uint32_t colour,
               bool cap = true)
    {
        constexpr int kSides = 8;
        for (int s = 0; s < kSides; ++s) {
            const float a0 = 6.2831853f * float(s) / kSides, a1 = 6.2831853f * float(s + 1) / kSides;
            const V3 b0 = {x + r * std::cos(a0), y0, z + r * std::sin(a0)};
            const V3 b1 = {x + r * std::cos(a1), y0, z + r * std::sin(a1)};
            const V3 t0 = {x + rTop * std::cos(a0), y1, z + rTop * std::sin(a0)};
            const V3 t1 = {x + rTop * std::cos(a1), y1, z + rTop * std::sin(a1)};
            const float u0 = float(s) / kSides, u1 = float(s + 1) / kSides;
            if (rTop > 0.0f) {
                Quad(tex, b0, t0, t1, b1, colour, u0, 0, u1, 1);
                if (cap) Triangle(tex, {x, y1, z}, t1, t0, colour, {0.5f, 0.5f, u1, 0, u0, 0});
            } else {
                Triangle(tex, b0, {x, y1, z}, b1, colour, {u0, 1, 0.5f * (u0 + u1), 0, u1, 1});
            }
        }
    }
};

// Appends the object's parts to the shared buffers as its subsets (depth
// bias off, backs culled); with receivers, each part again as a shadow
// receiver.
struct TownBuffers {
    GroundVertexBufferDef vertices;
    std::vector<std::uint16_t> indices;
    std::uint8_t vertexBuffer = 0, indexBuffer = 0;
    std::uint16_t textureBase = 0;
    std::uint32_t vertexCount = 0;
};

void PutF(Bytes& out, float v)
{
    std::uint8_t b[4];
    std::memcpy(b, &v, 4);
    out.insert(out.end(), b, b + 4);
}

GroundObjectDef MakeObject(TownBuffers& buffers, const ObjectMesh& mesh, bool receiver, std::uint8_t flags = 0)
{
    GroundObjectDef o;
    o.flags = flags;
    o.bounds = {mesh.lo[0], mesh.lo[1], mesh.lo[2], mesh.hi[0], mesh.hi[1], mesh.hi[2]};
    o.visibility = o.bounds;
    for (const auto& [tex, part] : mesh.parts) {
        const auto& [vs, is] = part;
        GroundSubsetDef s;
        s.flags = 0;
        s.texture = static_cast<std::uint16_t>(buffers.textureBase + tex);
        s.vertexBuffer = buffers.vertexBuffer;
        s.indexBuffer = buffers.indexBuffer;
        s.baseVertex = buffers.vertexCount;
        s.vertexCount = static_cast<std::uint16_t>(vs.size());
        s.startIndex = static_cast<std::uint16_t>(buffers.indices.size());
        s.triangleCount = static_cast<std::uint16_t>(is.size() / 3);
        for (const Vertex& v : vs) {
            PutF(buffers.vertices.data, v.p.x);
            PutF(buffers.vertices.data, v.p.y);
            PutF(buffers.vertices.data, v.p.z);
            AppendU32(buffers.vertices.data, v.colour);
            PutF(buffers.vertices.data, v.u);
            PutF(buffers.vertices.data, v.v);
        }
        buffers.vertexCount += static_cast<std::uint32_t>(vs.size());
        buffers.indices.insert(buffers.indices.end(), is.begin(), is.end());
        o.subsets.push_back(s);
    }
    const auto n = static_cast<std::uint16_t>(o.subsets.size());
    o.ends = {n, n, n, n, n, n};
    if (receiver) {
        const std::vector<GroundSubsetDef> drawn = o.subsets;
        for (GroundSubsetDef s : drawn) {
            s.flags = 0;
            o.subsets.push_back(s);
        }
    }
    return o;
}

// ---- the town ---------------------------------------------------------------------

// A building: plastered (or planked) walls with a window every 250 units,
// a tiled gable roof along x, the door and the sign over it on the street
// side.
ObjectMesh BuildingMesh(const PortTownBuilding& b, int sign, std::uint32_t wall, std::uint32_t roof, int wallTex)
{
    ObjectMesh m;
    const float x0 = b.floor[0], z0 = b.floor[1], x1 = b.floor[2], z1 = b.floor[3], h = b.height;
    m.Box(STONE, {x0 - 10, 0, z0 - 10}, {x1 + 10, 40, z1 + 10}, Rgb(200, 195, 185), 200.0f);
    m.Box(wallTex, {x0, 40, z0}, {x1, h, z1}, wall, 250.0f);
    constexpr float kOver = 40.0f;
    const float zm = 0.5f * (z0 + z1), ridge = h + 0.45f * (z1 - z0);
    const float rx0 = x0 - kOver, rx1 = x1 + kOver, rz0 = z0 - kOver, rz1 = z1 + kOver;
    const float along = (rx1 - rx0) / 200.0f, up = (zm - rz0) / 200.0f;
    m.Quad(ROOF, {rx0, h - 20, rz0}, {rx0, ridge, zm}, {rx1, ridge, zm}, {rx1, h - 20, rz0}, roof, 0, 0, along, up);
    m.Quad(ROOF, {rx1, h - 20, rz1}, {rx1, ridge, zm}, {rx0, ridge, zm}, {rx0, h - 20, rz1}, roof, 0, 0, along, up);
    m.Triangle(wallTex, {x0, h, z1}, {x0, ridge - 20, zm}, {x0, h, z0}, wall, {0, 1, 0.5f, 0, 1, 1});
    m.Triangle(wallTex, {x1, h, z0}, {x1, ridge - 20, zm}, {x1, h, z1}, wall, {0, 1, 0.5f, 0, 1, 1});
    // The door and the sign, a little in front of the wall.
    const float dx = b.door[0], v0 = float(sign * kSignRow) / kSignSide,
                v1 = float(sign * kSignRow + kSignRow) / kSignSide;
    const float signHalf = std::min(190.0f, 0.5f * (x1 - x0) - 20.0f),
                signTall = signHalf * 2.0f * kSignRow / kSignSide;
    if (b.faceSouth) {
        const float z = z0 - 3;
        m.Quad(DOOR, {dx - 60, 40, z}, {dx - 60, 260, z}, {dx + 60, 260, z}, {dx + 60, 40, z}, 0xFFFFFFFFu);
        m.Quad(SIGNS, {dx - signHalf, 290, z - 2}, {dx - signHalf, 290 + signTall, z - 2},
               {dx + signHalf, 290 + signTall, z - 2}, {dx + signHalf, 290, z - 2}, 0xFFFFFFFFu, 1, v0, 0, v1);
    } else {
        const float z = z1 + 3;
        m.Quad(DOOR, {dx + 60, 40, z}, {dx + 60, 260, z}, {dx - 60, 260, z}, {dx - 60, 40, z}, 0xFFFFFFFFu);
        m.Quad(SIGNS, {dx + signHalf, 290, z + 2}, {dx + signHalf, 290 + signTall, z + 2},
               {dx - signHalf, 290 + signTall, z + 2}, {dx - signHalf, 290, z + 2}, 0xFFFFFFFFu, 1, v0, 0, v1);
    }
    // Steps before the door.
    const float sz = b.faceSouth ? z0 - 60 : z1 + 10;
    m.Box(STONE, {dx - 90, 0, sz}, {dx + 90, 20, sz + 50}, Rgb(190, 185, 175), 100.0f);
    return m;
}

// A moored ship round (0, 0, 0), its bow toward +z: the shared ship shape
// at the harbour's size, in the town's wood, paint and canvas.
ObjectMesh ShipMesh()
{
    ObjectMesh m;
    const ShipSize size{140, 540, 150, -90};
    const auto add = [&m](const std::vector<ShipFace>& faces) {
        for (const ShipFace& f : faces) {
            std::uint32_t colour = Rgb(120, 80, 50);
            int tex = WOOD;
            switch (f.part) {
            case ShipPart::Hull: break;
            case ShipPart::Strake: colour = Rgb(230, 200, 80); break;
            case ShipPart::Deck: colour = Rgb(220, 190, 150); break;
            case ShipPart::Spar: colour = Rgb(150, 110, 80); break;
            case ShipPart::Canvas:
                colour = Rgb(250, 245, 225);
                tex = WHITE;
                break;
            case ShipPart::Pennant:
                colour = Rgb(220, 40, 40);
                tex = WHITE;
                break;
            }
            const auto& c = f.corners;
            const auto at = [&c](std::size_t i) { return V3{c[i][0], c[i][1], c[i][2]}; };
            if (c.size() == 4)
                m.Quad(tex, at(0), at(1), at(2), at(3), colour);
            else
                m.Triangle(tex, at(0), at(1), at(2), colour);
        }
    };
    add(ShipHullFaces(size));
    add(ShipSparFaces(size));
    add(ShipSailFaces(size));
    return m;
}

}  // namespace

const std::vector<PortTownBuilding>& PortTownBuildings()
{
    // The harbour office and the shipyard stand on the quay's side and face
    // the street; the shop, the bank and the tavern face them across it.
    static const std::vector<PortTownBuilding> buildings = {
        {"Harbour office",
         {1650, 3350, 2400, 3900},
         430,
         true,
         {2025, 3290},
         Rgb(255, 245, 225),
         Rgb(255, 150, 120),
         'H'},
        {"Shop", {20, 3300, 620, 3850}, 380, true, {320, 3240}, Rgb(255, 225, 180), Rgb(150, 200, 140), 'S'},
        {"Shipyard", {2800, 3950, 4100, 4550}, 480, true, {3450, 3890}, Rgb(235, 215, 190), Rgb(190, 170, 150), 'Y'},
        {"Bank", {200, 500, 1000, 1100}, 470, false, {600, 1160}, Rgb(225, 235, 255), Rgb(140, 160, 230), 'B'},
        {"Tavern", {2000, 500, 3000, 1050}, 400, false, {2500, 1110}, Rgb(255, 210, 190), Rgb(230, 120, 90), 'T'},
    };
    return buildings;
}

const std::vector<std::array<float, 2>>& PortTownTrees()
{
    static const std::vector<std::array<float, 2>> trees = {
        {150, 2600}, {2450, 3150}, {4600, 2600}, {4600, 1200}, {150, 1500}, {1300, 650}, {3400, 700}, {4500, 4300},
    };
    return trees;
}

const std::vector<std::array<float, 2>>& PortTownKeeperPosts()
{
    static const std::vector<std::array<float, 2>> posts = {
        {320, 3240}, {380, 3340}, {440, 3400}, {1350, 3500}, {1550, 3500}, {1800, 3320},
    };
    return posts;
}

std::array<int, 2> PortTownMapPoint(float x, float z)
{
    constexpr float d = kPortTownMapUnitsPerPixel;
    return {int(std::floor(float(kPortTownMapWidth) - (z - float(kPortTownMapOriginZ)) / d)),
            int(std::floor((x - float(kPortTownMapOriginX)) / d))};
}

std::uint32_t PortTownMapPixel(int px, int py)
{
    if (px <= 0 || py <= 0 || px >= kPortTownMapWidth - 1 || py >= kPortTownMapHeight - 1) return Rgb(60, 40, 25);
    // The world point at the pixel's centre.
    constexpr float d = kPortTownMapUnitsPerPixel;
    const float x = float(kPortTownMapOriginX) + (float(py) + 0.5f) * d;
    const float z = float(kPortTownMapOriginZ) + (float(kPortTownMapWidth) - float(px) - 0.5f) * d;
    const auto within = [](const std::array<float, 2>& c, float radius, float wx, float wz) {
        return (wx - c[0]) * (wx - c[0]) + (wz - c[1]) * (wz - c[1]) <= radius * radius;
    };
    // The keepers' marks over everything: a light dot ringed in dark.
    for (const auto& post : PortTownKeeperPosts()) {
        const auto [kx, ky] = PortTownMapPoint(post[0], post[1]);
        const int dx = px - kx, dy = py - ky;
        if (dx * dx + dy * dy <= 2) return kPortTownMapKeeper;
    }
    for (const auto& post : PortTownKeeperPosts()) {
        const auto [kx, ky] = PortTownMapPoint(post[0], post[1]);
        const int dx = px - kx, dy = py - ky;
        if (dx * dx + dy * dy <= 8) return Rgb(50, 30, 20);
    }
    for (const PortTownBuilding& b : PortTownBuildings()) {
        // The map's columns run against z: the floor's largest z is its
        // left edge, its smallest x its top.
        const auto [x0, y0] = PortTownMapPoint(b.floor[0], b.floor[3]);
        const auto [x1, y1] = PortTownMapPoint(b.floor[2], b.floor[1]);
        if (px < x0 || px > x1 || py < y0 || py > y1) continue;
        if (px == x0 || px == x1 || py == y0 || py == y1) return Rgb(70, 45, 35);
        // The building's letter (5 x 7) in the middle of its roof.
        const int gx = px - (x0 + x1) / 2 + 2, gy = py - (y0 + y1) / 2 + 3;
        const auto glyph = Font().find(b.letter);
        if (glyph != Font().end() && gx >= 0 && gx < 5 && gy >= 0 && gy < 7 &&
            ((glyph->second[std::size_t(gy)] >> (4 - gx)) & 1))
            return Rgb(255, 250, 235);
        const int n = Grain(px, py, 21) % 12 - 6;
        const auto c = [&](int s) { return int((b.roof >> s) & 0xFF) + n; };
        return Rgb(c(16), c(8), c(0));
    }
    for (const auto& tree : PortTownTrees())
        if (within(tree, 150.0f, x, z)) return within(tree, 70.0f, x, z) ? Rgb(60, 130, 50) : Rgb(40, 100, 40);
    const auto& pier = kPortTownPier;
    if (x >= pier[0] && x <= pier[2] && z >= pier[1] && z <= pier[3])
        return py % 3 == 0 ? Rgb(120, 85, 55) : Rgb(165, 125, 85);
    // The moored ship beside the pier: a hull seen from above.
    const float shipX = pier[2] + 260, shipZ = 0.5f * (pier[1] + pier[3]);
    if (std::abs(x - shipX) <= 140.0f * (1.0f - std::max(0.0f, (z - shipZ) / 560.0f)) && z >= shipZ - 520 &&
        z <= shipZ + 540)
        return Rgb(110, 70, 45);
    if (z > kPortTownQuayEdge) {
        const int wave = Grain(px / 3, py, 23) % 16;
        return Rgb(45 + wave / 2, 95 + wave, 155 + wave);
    }
    if (z > kPortTownQuayEdge - 300 && x >= 0 && x <= 5000)
        return (px + py) % 4 == 0 ? Rgb(150, 145, 135) : Rgb(185, 180, 170);
    // The streets: the paving's sand, a little grain.
    const int n = Grain(px, py, 22) % 14 - 7;
    return Rgb(205 + n, 150 + n, 90 + n);
}

std::size_t AddPortTown(GroundResourceDef& g)
{
    TownBuffers buffers;
    buffers.textureBase = static_cast<std::uint16_t>(g.textures.size());
    buffers.vertexBuffer = static_cast<std::uint8_t>(g.vertexBuffers.size());
    buffers.indexBuffer = static_cast<std::uint8_t>(g.indexBuffers.size());
    buffers.vertices.fvf = kGroundBoxFVF;
    buffers.vertices.stride = 24;
    for (int t = 0; t < kTexCount; ++t) g.textures.push_back(TownTexture(Tex(t)));
    const std::size_t first = g.objects.size();

    // The quay: a stone edge along the water with its bollards, the pier
    // reaching out from it on posts.
    ObjectMesh quay;
    quay.Box(STONE, {0, -250, kPortTownQuayEdge - 300}, {5000, 3, kPortTownQuayEdge}, Rgb(215, 210, 200), 200.0f);
    for (float x = 300; x < 5000; x += 500)
        quay.Round(WHITE, x, kPortTownQuayEdge - 60, 3, 70, 18, 14, Rgb(60, 60, 65));
    g.objects.push_back(MakeObject(buffers, quay, true, 1));
    ObjectMesh pier;
    const auto& p = kPortTownPier;
    pier.Box(WOOD, {p[0], -14, p[1]}, {p[2], 3, p[3]}, Rgb(230, 200, 170), 150.0f);
    for (float z = p[1] + 30; z < p[3]; z += 400)
        for (float x : {p[0] + 15, p[2] - 15}) pier.Round(WOOD, x, z, -300, 60, 16, 16, Rgb(150, 120, 100));
    g.objects.push_back(MakeObject(buffers, pier, true, 1));
    // A ship moored beside the pier, rocking.
    GroundObjectDef ship = MakeObject(buffers, ShipMesh(), false);
    for (GroundSubsetDef& s : ship.subsets) s.frame = 2;
    const float shipX = kPortTownPier[2] + 260, shipZ = 0.5f * (kPortTownPier[1] + kPortTownPier[3]);
    ship.sway = 1;
    ship.matrices = {GroundTranslation(shipX, 0, shipZ), GroundTranslation(0, 0, 0)};
    ship.frames = {{0, 1}, {0, 1}, {1, 1}};
    ship.bounds = {shipX + ship.bounds[0], ship.bounds[1], shipZ + ship.bounds[2],
                   shipX + ship.bounds[3], ship.bounds[4], shipZ + ship.bounds[5]};
    ship.visibility = ship.bounds;
    g.objects.push_back(ship);

    // The buildings by their signs (sign row i for building i).
    for (std::size_t i = 0; i < PortTownBuildings().size(); ++i) {
        const PortTownBuilding& b = PortTownBuildings()[i];
        const int tex = std::string(b.name) == "Shipyard" ? WOOD : PLASTER;
        g.objects.push_back(MakeObject(buffers, BuildingMesh(b, int(i), b.wall, b.roof, tex), false));
    }

    // Trees: the trunk on the placement's frame, the crown on the frame
    // that sways.
    for (const auto& [x, z] : PortTownTrees()) {
        ObjectMesh trunk, crown;
        trunk.Round(WOOD, 0, 0, 0, 260, 22, 16, Rgb(140, 100, 70));
        crown.Round(LEAVES, 0, 0, 200, 520, 170, 0, Rgb(255, 255, 255));
        crown.Round(LEAVES, 0, 0, 380, 660, 120, 0, Rgb(235, 255, 235));
        GroundObjectDef o = MakeObject(buffers, trunk, false);
        const GroundObjectDef c = MakeObject(buffers, crown, false);
        o.subsets.insert(o.subsets.end(), c.subsets.begin(), c.subsets.end());
        o.subsets.back().frame = 2;
        const auto n = static_cast<std::uint16_t>(o.subsets.size());
        o.ends = {n, n, n, n, n, n};
        o.sway = 0;
        o.matrices = {GroundTranslation(x, 0, z), GroundTranslation(0, 0, 0)};
        o.frames = {{0, 1}, {0, 1}, {1, 1}};
        o.bounds = {x - 170, 0, z - 170, x + 170, 660, z + 170};
        o.visibility = o.bounds;
        g.objects.push_back(o);
    }

    // The harbour's goods: crates and barrels on the quay and before the
    // shipyard.
    ObjectMesh goods;
    for (const auto& [x, z, y] : std::vector<std::array<float, 3>>{
             {1350, 4850, 3}, {1440, 4850, 3}, {1395, 4850, 83}, {1350, 4760, 3}, {3300, 3700, 0}, {3390, 3700, 0}})
        goods.Box(WOOD, {x - 40, y, z - 40}, {x + 40, y + 80, z + 40}, Rgb(230, 190, 140));
    for (const auto& [x, z] :
         std::vector<std::array<float, 2>>{{600, 4850}, {670, 4890}, {640, 4780}, {1700, 4800}, {3600, 3700}})
        goods.Round(WOOD, x, z, 3, 93, 30, 34, Rgb(190, 140, 100));
    g.objects.push_back(MakeObject(buffers, goods, true));

    // The land round the town to the horizon, in the streets' sand, to the
    // south, the east and the west (the sea lies north of the quay); a
    // little under the paving, so that the two never fight, in tiles small
    // enough for the fog to fall over it evenly. It takes no shadows.
    ObjectMesh land;
    constexpr float kTile = 2500.0f, kFar = 30000.0f, kLow = -2.0f;
    const auto tiles = [&land](float x0, float z0, float x1, float z1) {
        for (float z = z0; z < z1; z += kTile)
            for (float x = x0; x < x1; x += kTile) {
                const float xe = std::min(x + kTile, x1), ze = std::min(z + kTile, z1);
                land.Quad(WHITE, {x, kLow, z}, {x, kLow, ze}, {xe, kLow, ze}, {xe, kLow, z}, Rgb(200, 134, 67));
            }
    };
    tiles(-kFar, -kFar, 5000.0f + kFar, 0.0f);
    tiles(-kFar, 0.0f, 0.0f, kPortTownQuayEdge);
    tiles(5000.0f, 0.0f, 5000.0f + kFar, kPortTownQuayEdge);
    g.objects.push_back(MakeObject(buffers, land, false, 1));

    g.vertexBuffers.push_back(std::move(buffers.vertices));
    g.indexBuffers.push_back(std::move(buffers.indices));
    return g.objects.size() - first;
}

}  // namespace datagen
