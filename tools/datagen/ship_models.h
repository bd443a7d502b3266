// Generator of the ship model table (data file 52) and of the models,
// textures and motions it names: one sailing ship built of boxes (a hull
// with four materials, its water-line block, a rig of masts whose nodes
// carry two sails and a flag, a simple rig for distant ships), the sail
// models of the three states with and without the emblem, a flag model,
// the hull, sail and emblem textures, the base sail texture set and the
// ship and flag motions.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "datagen.h"

namespace datagen {

struct ShipSailData {
    std::uint32_t key = 0;
    std::uint16_t animation = 0;
    std::array<std::uint16_t, 6> models{};
    float billow = 0.0f;
};

struct ShipPaint {
    std::int32_t variant = 0;
    std::array<std::uint32_t, 7> colours{};  // body 1, 2, fitting 1, 2, 3, cloth 1, 2
    float power = 1.0f;
};

// The table's contents in file order.
struct ShipModelTableSpec {
    std::vector<std::pair<std::uint16_t, std::uint16_t>> modelRanges, typeRanges;
    std::vector<std::array<std::uint16_t, 32>> records;
    std::vector<ShipPaint> paints;
    std::vector<std::uint16_t> sailA, emblems, sailB;
    std::uint16_t baseSailSet = 0xFFFF;
    std::vector<ShipSailData> sails;
    std::vector<std::array<std::uint16_t, 4>> flags;
    std::vector<std::pair<std::uint16_t, std::uint16_t>> types;  // model record id, kind
    std::vector<std::pair<std::uint32_t, std::uint32_t>> sailColours;
    std::vector<std::uint32_t> spare;
};

Bytes MakeShipModelTable(const ShipModelTableSpec& spec);

// The sample: ship types 1 (the ship), 2 (kind 1, a record without hull),
// 3 (kind 3), 70, 71 (kind 2) and 72 (the ship, every sail broken); model
// records 1 (the ship) and 2 (no hull); two paints; sail lists A [10, 11],
// emblems [none, 12], B [13]; base sail set 14; sails 01 (square) and 02
// (lateen) on the rig, 03 to 06 of the kinds 2 to 5; flag 1 with three
// motions;
// two sail colour pairs; two spare words.
ShipModelTableSpec SampleShipModelTable();

// Ids of the sample's resources (keys 0x3000000, 0x3010000, 0x3020000 + id).
inline constexpr std::uint16_t kShipHullModel = 1;
inline constexpr std::uint16_t kShipWaterLineModel = 2;
inline constexpr std::uint16_t kShipRigModel = 3;
inline constexpr std::uint16_t kShipSimpleRigModel = 4;
inline constexpr std::uint16_t kShipSailModelFirst = 10;  // 10 to 15
inline constexpr std::uint16_t kShipFlagModel = 20;
inline constexpr std::uint16_t kShipHullTextureFirst = 1;  // 1 to 3 by variant
inline constexpr std::uint16_t kShipSecondHullTexture = 4;
inline constexpr std::uint16_t kShipSailTextureA = 10;
inline constexpr std::uint16_t kShipEmblemTexture = 12;
inline constexpr std::uint16_t kShipSailTextureB = 13;
inline constexpr std::uint16_t kShipBaseSailSet = 14;
// The sea battle's mine: the model and texture of the application's mine
// value 0 (model 0x3000000, texture 0x3010000), a rust-red ball with pale
// horns (bright, so that it stands out on the dark sea), kMineHalfWidth
// across and kMineHalfHeight up from its centre.
inline constexpr std::uint16_t kMineModel = 0;
inline constexpr std::uint16_t kMineTexture = 0;
inline constexpr float kMineHalfWidth = 90.0f;
inline constexpr float kMineHalfHeight = 60.0f;
inline constexpr std::uint16_t kShipMotionStopped = 1;
inline constexpr std::uint16_t kShipMotionSailing = 2;
// The flag's motions in light, medium and strong wind.
inline constexpr std::uint16_t kShipFlagMotion = 3;
inline constexpr std::uint16_t kShipFlagMotionMedium = 5;
inline constexpr std::uint16_t kShipFlagMotionStrong = 6;
// The ship with effect positions: model record 3 (the sample ship with
// positions block kShipEffectPositions), ship type kShipTypeWithPositions.
inline constexpr std::uint16_t kShipEffectPositions = 1;
inline constexpr std::uint8_t kShipTypeWithPositions = 10;
// The hull box: half beam, half length, keel depth and deck height.
inline constexpr float kShipHalfBeam = 600.0f;
inline constexpr float kShipHalfLength = 2000.0f;
inline constexpr float kShipKeel = -400.0f;
inline constexpr float kShipDeck = 600.0f;

// The models of the sample ship, for tests that build them directly.
Bytes ShipHullModel();
Bytes ShipWaterLineModel();
// A rig whose "SAIL" nodes are named as given under the mast "MASP0001",
// with "FLAG01" on the mast and "SAIL02x" under the root.
Bytes ShipRigModel(int extraSails = 0);

// Seed inputs of the ship model table target: the sample, cuts inside every
// array, huge counts and duplicate sail keys.
bool WriteShipModelSeeds(const std::filesystem::path& folder, std::string& error);

// The animals' models and textures (model key 0x10000 + n, texture
// 0x650000 + n) named by the part tables 206 (seagull), 208 (octopus) and
// 209 (shark); their motions are 0xC90000 + 20600 and 20601 (glide, flap),
// 20800 and 20808, 20900 and 20908 (swim, strike).
inline constexpr std::uint16_t kSeagullBodyModel = 60;
inline constexpr std::uint16_t kSeagullPartModel = 61;
inline constexpr std::uint16_t kOctopusBodyModel = 62;
inline constexpr std::uint16_t kOctopusPartModel = 63;
inline constexpr std::uint16_t kSharkBodyModel = 64;
inline constexpr std::uint16_t kSharkPartModel = 65;
inline constexpr std::uint16_t kSeagullTexture = 60;
inline constexpr std::uint16_t kOctopusTexture = 61;
inline constexpr std::uint16_t kSharkTexture = 62;

// An effect-position block (resource key 0x3030000 + id): for each kind 1 to
// 14 its records (4 x 4 matrices, row 3 the position); the header gives
// each kind's count and first record number.
struct ShipEffectPositionSpec {
    std::vector<std::vector<std::array<float, 16>>> kinds = std::vector<std::vector<std::array<float, 16>>>(14);
};
Bytes MakeShipEffectPositions(const ShipEffectPositionSpec& spec);
// The sample's: four records on each side (kinds 1 to 4), the height point
// (kind 11) at y kShipEffectHullHeight, six cannons (kind 12), the bow (13)
// and the stern (14) points.
inline constexpr float kShipEffectHullHeight = 450.0f;
ShipEffectPositionSpec SampleShipEffectPositions();
// The seeds of the effect-position target: the sample, a block cut inside
// its header, one cut inside its records, counts and first records past
// the end, and a header alone.
bool WriteShipEffectPositionSeeds(const std::filesystem::path& folder, std::string& error);

// The colours of the HUD compasses' texture sets (the card, a needle along
// z, and the body, a rim of four bars, are drawn white without textures).
inline constexpr std::uint32_t kCompassCardColour = 0xFFE02020u;
inline constexpr std::uint32_t kCompassBodyColour = 0xFF806040u;

}  // namespace datagen
