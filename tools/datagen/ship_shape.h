// The shape of the town's sailing ship, one for the ship moored in the
// harbour (a ground object) and the ships at sea (the hull and rig models):
// a hull of five stations from the stern to the pointed bow, with its
// upper strake, deck, stern castle and forecastle, two round masts with
// their yards, the sails between the yards and a pennant. Every size
// follows the ship's half beam, half length, deck height and keel depth.
// Faces keep their corners clockwise seen from the side they face.
#pragma once

#include <array>
#include <vector>

namespace datagen {

using ShipPoint = std::array<float, 3>;

enum class ShipPart {
    Hull,     // the planking below the strake, the castles' walls
    Strake,   // the painted band under the rail
    Deck,     // the deck and the castles' tops
    Spar,     // masts, yards and the bowsprit
    Canvas,   // the sails
    Pennant,  // the pennant at the main top
};

struct ShipFace {
    ShipPart part;
    std::vector<ShipPoint> corners;  // three or four
};

struct ShipSize {
    float halfBeam, halfLength, deck, keel;
};

// One mast: its place along the ship, its top (above the waterline), its
// radius and the half width of its yards, and the heights of the upper
// and lower yard.
struct ShipMast {
    float z, top, radius, yardHalf, upperYard, lowerYard;
};
// The fore mast, then the main mast.
std::array<ShipMast, 2> ShipMasts(const ShipSize& size);

// The hull with its castles: at most halfBeam to each side, from the keel
// to the stern castle's top (deck + 0.12 x (deck - keel)).
std::vector<ShipFace> ShipHullFaces(const ShipSize& size);
// The part of the hull under the water line (to the bilge, just above
// it), a little inside the hull: the volume the sea is kept out of.
std::vector<ShipFace> ShipWaterlineFaces(const ShipSize& size);
// The masts, their yards and the bowsprit.
std::vector<ShipFace> ShipSparFaces(const ShipSize& size);
// The sails of both masts, set between their yards, and the pennant.
std::vector<ShipFace> ShipSailFaces(const ShipSize& size);

// The face's outward normal (not normalised).
ShipPoint ShipFaceNormal(const ShipFace& face);

}  // namespace datagen
