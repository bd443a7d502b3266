/*
 * Builds the ship as lists of flat faces, with every measure scaled from a ShipSize. ShipHullFaces
 * and ShipWaterlineFaces run along the same station table from stern to bow and join neighbouring
 * stations with quads. ShipSparFaces and ShipSailFaces both take their positions from ShipMasts,
 * so yards and canvas stay together when a proportion changes. Most faces go through FaceOut,
 * which settles the corner order from a rough outward direction; Box and the pennant write their
 * order out by hand. No state is kept between calls.
 */
#include "ship_shape.h"

#include <algorithm>
#include <cmath>

namespace datagen {

namespace {

ShipPoint Sub(const ShipPoint& a, const ShipPoint& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
ShipPoint Add(const ShipPoint& a, const ShipPoint& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
ShipPoint Scale(const ShipPoint& a, float s) { return {a[0] * s, a[1] * s, a[2] * s}; }
ShipPoint Cross(const ShipPoint& a, const ShipPoint& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
float Dot(const ShipPoint& a, const ShipPoint& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
// A zero vector comes back unchanged, which avoids a division by zero.
ShipPoint Unit(const ShipPoint& a)
{
    const float l = std::sqrt(Dot(a, a));
    return l > 0.0f ? Scale(a, 1.0f / l) : a;
}

// The face, its corners turned so that it faces toward out.
void FaceOut(std::vector<ShipFace>& faces, ShipPart part, std::vector<ShipPoint> corners, const ShipPoint& out)
{
    // The direction only needs the right sign against the face's normal, not the exact angle or a
    // unit length. When the dot product is zero the corners stay in the order given.
    ShipFace f{part, std::move(corners)};
    if (Dot(ShipFaceNormal(f), out) < 0.0f) std::reverse(f.corners.begin(), f.corners.end());
    faces.push_back(std::move(f));
}

// A box without its bottom; the top of the part given.
void Box(std::vector<ShipFace>& faces, ShipPart sides, ShipPart top, const ShipPoint& lo, const ShipPoint& hi)
{
    // These corner lists bypass FaceOut, so their order alone decides the facing. For the top, the
    // first edge runs along +z and the edge to the last corner along +x, and their cross product
    // points to +y.
    const float x0 = lo[0], y0 = lo[1], z0 = lo[2], x1 = hi[0], y1 = hi[1], z1 = hi[2];
    faces.push_back({sides, {{x0, y0, z0}, {x0, y1, z0}, {x1, y1, z0}, {x1, y0, z0}}});  // -z
    faces.push_back({sides, {{x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}, {x0, y0, z1}}});  // +z
    faces.push_back({sides, {{x0, y0, z1}, {x0, y1, z1}, {x0, y1, z0}, {x0, y0, z0}}});  // -x
    faces.push_back({sides, {{x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1}}});  // +x
    faces.push_back({top, {{x0, y1, z0}, {x0, y1, z1}, {x1, y1, z1}, {x1, y1, z0}}});    // top
}

// A pole of eight sides from a (radius r0) to b (radius r1), capped at b.
void Pole(std::vector<ShipFace>& faces, const ShipPoint& a, const ShipPoint& b, float r0, float r1)
{
    constexpr int kSides = 8;
    const ShipPoint axis = Unit(Sub(b, a));
    // The helper must not be parallel to the axis, or the cross product would vanish and leave no
    // ring direction. An upright mast has axis (0, 1, 0) and takes the x axis; a yard along x
    // takes the y axis.
    const ShipPoint helper = std::fabs(axis[1]) < 0.9f ? ShipPoint{0, 1, 0} : ShipPoint{1, 0, 0};
    const ShipPoint u = Unit(Cross(axis, helper)), v = Cross(axis, u);
    const auto dir = [&](int s) {
        const float angle = 6.2831853f * float(s) / kSides;
        return Add(Scale(u, std::cos(angle)), Scale(v, std::sin(angle)));
    };
    for (int s = 0; s < kSides; ++s) {
        // At s = 7 the second direction is a full turn, which closes the ring on the first side.
        const ShipPoint d0 = dir(s), d1 = dir(s + 1);
        // The sum of the two edge directions points out through the middle of this side, so it
        // serves as the outward hint.
        FaceOut(faces, ShipPart::Spar,
                {Add(a, Scale(d0, r0)), Add(b, Scale(d0, r1)), Add(b, Scale(d1, r1)), Add(a, Scale(d1, r0))},
                Add(d0, d1));
        FaceOut(faces, ShipPart::Spar, {b, Add(b, Scale(d1, r1)), Add(b, Scale(d0, r1))}, axis);
    }
}

// A cross-section of the hull at one place along its length; z runs from the stern (negative) to
// the bow (positive).
struct Station {
    float z, half;  // fractions of the half length and the half beam
};
// The order must stay stern to bow: the hull builders join each entry to the next and close the
// stern at entry 0. The last half width is 0, which brings both sides together on the centre line,
// so the bow needs no closing face.
constexpr Station kStations[] = {{-0.963f, 0.786f}, {-0.556f, 0.964f}, {0.0f, 1.0f}, {0.556f, 0.821f}, {1.0f, 0.0f}};

}  // namespace

// Uses only the first corner and its two neighbours, so the face needs at least three corners and
// should be flat. Its length grows with the face's size.
ShipPoint ShipFaceNormal(const ShipFace& face)
{
    const auto& c = face.corners;
    return Cross(Sub(c[1], c[0]), Sub(c.back(), c[0]));
}

std::array<ShipMast, 2> ShipMasts(const ShipSize& s)
{
    const float L = s.halfLength;
    const auto mast = [&](float z, float height, float yard) {
        // With L = 1000 and the deck at 140, the fore mast's top is 140 + 1240 = 1380, its upper
        // yard 1380 - 148 = 1232 and its lower yard 1380 - 780 = 600.
        const float top = s.deck + height * L;
        return ShipMast{z * L, top, 0.025f * L, yard * L, top - 0.148f * L, top - 0.78f * L};
    };
    return {mast(0.333f, 1.24f, 0.315f), mast(-0.37f, 1.39f, 0.37f)};
}

std::vector<ShipFace> ShipHullFaces(const ShipSize& s)
{
    std::vector<ShipFace> faces;
    const float B = s.halfBeam, L = s.halfLength, D = s.deck, K = s.keel, H = s.deck - s.keel;
    // With deck 140 and keel -100, H is 240: the strake ends at 110, the bilge lies at about 0 and
    // the deck at about 130, some 10 below the rail.
    const float strake = D - 0.125f * H, bilge = K + 0.4167f * H, deck = D - 0.042f * H;
    for (std::size_t i = 0; i + 1 < std::size(kStations); ++i) {
        const float az = kStations[i].z * L, bz = kStations[i + 1].z * L;
        const float ah = kStations[i].half * B, bh = kStations[i + 1].half * B;
        for (float side : {-1.0f, 1.0f}) {
            const ShipPoint out = {side, 0, 0};
            // Going down, the half width shrinks to 0.9 at the strake's foot, 0.75 at the bilge
            // and 0 at the keel. Neighbouring faces, and the transom below, repeat the same
            // factors so that their edges meet without gaps.
            FaceOut(faces, ShipPart::Strake,
                    {{side * ah, D, az},
                     {side * bh, D, bz},
                     {side * bh * 0.9f, strake, bz},
                     {side * ah * 0.9f, strake, az}},
                    out);
            FaceOut(faces, ShipPart::Hull,
                    {{side * ah * 0.9f, strake, az},
                     {side * bh * 0.9f, strake, bz},
                     {side * bh * 0.75f, bilge, bz},
                     {side * ah * 0.75f, bilge, az}},
                    out);
            // This face slopes both outward and down to the keel, so its hint has both parts.
            FaceOut(faces, ShipPart::Hull,
                    {{side * ah * 0.75f, bilge, az}, {side * bh * 0.75f, bilge, bz}, {0, K, bz}, {0, K, az}},
                    {side, -1, 0});
        }
        FaceOut(faces, ShipPart::Deck, {{-ah, deck, az}, {ah, deck, az}, {bh, deck, bz}, {-bh, deck, bz}}, {0, 1, 0});
    }
    // The transom.
    const float tz = kStations[0].z * L, th = kStations[0].half * B;
    const ShipPoint aft = {0, 0, -1};
    FaceOut(faces, ShipPart::Strake, {{-th, D, tz}, {th, D, tz}, {th * 0.9f, strake, tz}, {-th * 0.9f, strake, tz}},
            aft);
    FaceOut(faces, ShipPart::Hull,
            {{-th * 0.9f, strake, tz}, {th * 0.9f, strake, tz}, {th * 0.75f, bilge, tz}, {-th * 0.75f, bilge, tz}},
            aft);
    FaceOut(faces, ShipPart::Hull, {{-th * 0.75f, bilge, tz}, {th * 0.75f, bilge, tz}, {0, K, tz}}, aft);
    // The stern castle and the forecastle.
    Box(faces, ShipPart::Hull, ShipPart::Deck, {-0.7f * B, D, tz}, {0.7f * B, D + 0.12f * H, -0.6f * L});
    // At 0.62 L the hull is still about 0.70 B to each side, so a box of 0.6 B stays within the
    // rail. Moved much farther forward, its corners would stick out over the narrowing bow.
    Box(faces, ShipPart::Hull, ShipPart::Deck, {-0.6f * B, D, 0.4f * L}, {0.6f * B, D + 0.1f * H, 0.62f * L});
    return faces;
}

std::vector<ShipFace> ShipWaterlineFaces(const ShipSize& s)
{
    // The hull's bottom from the bilge to the keel, a little inside it,
    // closed at the bilge's height.
    std::vector<ShipFace> faces;
    // The keel is raised by a fixed 10 units, not by a share of the size. It stays below the bilge
    // only while deck - keel is more than about 24.
    const float B = 0.97f * s.halfBeam, L = 0.99f * s.halfLength, K = s.keel + 10.0f;
    // Must match the bilge height in ShipHullFaces; it is taken from the full size, not the
    // shrunken one.
    const float bilge = s.keel + 0.4167f * (s.deck - s.keel);
    for (std::size_t i = 0; i + 1 < std::size(kStations); ++i) {
        const float az = kStations[i].z * L, bz = kStations[i + 1].z * L;
        const float ah = 0.75f * kStations[i].half * B, bh = 0.75f * kStations[i + 1].half * B;
        for (float side : {-1.0f, 1.0f})
            FaceOut(faces, ShipPart::Hull, {{side * ah, bilge, az}, {side * bh, bilge, bz}, {0, K, bz}, {0, K, az}},
                    {side, -1, 0});
        FaceOut(faces, ShipPart::Hull, {{-ah, bilge, az}, {ah, bilge, az}, {bh, bilge, bz}, {-bh, bilge, bz}},
                {0, 1, 0});
    }
    const float tz = kStations[0].z * L, th = 0.75f * kStations[0].half * B;
    // The stern station has width, so the volume needs this triangle to be closed there.
    FaceOut(faces, ShipPart::Hull, {{-th, bilge, tz}, {th, bilge, tz}, {0, K, tz}}, {0, 0, -1});
    return faces;
}

std::vector<ShipFace> ShipSparFaces(const ShipSize& s)
{
    std::vector<ShipFace> faces;
    // The same deck height as in ShipHullFaces, so that the masts stand on the deck and not on the
    // rail.
    const float deck = s.deck - 0.042f * (s.deck - s.keel);
    for (const ShipMast& m : ShipMasts(s)) {
        Pole(faces, {0, deck, m.z}, {0, m.top, m.z}, m.radius, 0.73f * m.radius);
        for (float y : {m.upperYard, m.lowerYard}) {
            // The yards reach 0.9 of a mast radius past the sail's half width on each side, and
            // lie one radius ahead of the mast's centre.
            const float r = 0.55f * m.radius, half = m.yardHalf + 0.9f * m.radius;
            Pole(faces, {-half, y, m.z + m.radius}, {half, y, m.z + m.radius}, r, r);
        }
    }
    // The bowsprit, rising from the forecastle over the bow.
    const float L = s.halfLength, r = 0.012f * L;
    Pole(faces, {0, s.deck, 0.5f * L}, {0, s.deck + 0.3f * L, 1.45f * L}, r, 0.6f * r);
    return faces;
}

std::vector<ShipFace> ShipSailFaces(const ShipSize& s)
{
    std::vector<ShipFace> faces;
    // The gap is wider than a yard's radius (0.55 x 0.025 L = 0.01375 L), so the sails' edges stay
    // clear of the yards.
    const float L = s.halfLength, gap = 0.0185f * L;
    // Each sail is seen from ahead and from astern: a face to each side.
    const auto sail = [&faces](std::vector<ShipPoint> corners) {
        // The corners are copied for both calls; opposite hints give the two faces opposite corner
        // orders.
        FaceOut(faces, ShipPart::Canvas, corners, {0, 0, 1});
        FaceOut(faces, ShipPart::Canvas, corners, {0, 0, -1});
    };
    for (const ShipMast& m : ShipMasts(s)) {
        // The topsail between the yards, bellied forward at its foot, and
        // the course under the lower yard.
        const float w = m.yardHalf, y0 = m.lowerYard + gap, y1 = m.upperYard - gap, z = m.z + 2.0f * m.radius;
        sail({{-w, y0, z + 0.04f * L}, {-w, y1, z}, {w, y1, z}, {w, y0, z + 0.04f * L}});
        sail({{-0.8f * w, y0 - 0.37f * L, z + 0.03f * L},
              {-0.9f * w, m.lowerYard - gap, z + 0.04f * L},
              {0.9f * w, m.lowerYard - gap, z + 0.04f * L},
              {0.8f * w, y0 - 0.37f * L, z + 0.03f * L}});
    }
    const ShipMast main = ShipMasts(s)[1];
    const ShipPoint top = {0, main.top, main.z};
    // The pennant lies in the plane x = 0 and streams toward the bow. The second triangle swaps
    // the last two corners, so one faces -x and the other +x.
    faces.push_back(
        {ShipPart::Pennant, {top, {0, main.top - 0.074f * L, main.z}, {0, main.top - 0.037f * L, main.z + 0.26f * L}}});
    faces.push_back(
        {ShipPart::Pennant, {top, {0, main.top - 0.037f * L, main.z + 0.26f * L}, {0, main.top - 0.074f * L, main.z}}});
    return faces;
}

}  // namespace datagen
