// Generator writer for cloth ("NUNO"), ponytail ("HIMO") and collision
// ("COLL") files: whole files from plain descriptions, the samples the data
// tree holds under cloth data ids of the class-0 pack index, and the seed
// inputs of the cloth data fuzz target.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "datagen.h"

namespace datagen {

using Vec4 = std::array<float, 4>;
using Mat4 = std::array<float, 16>;

Mat4 IdentityMat4();
// A row-major matrix with rows x, y, z and the origin.
Mat4 RowsMat4(const Vec4& x, const Vec4& y, const Vec4& z, const Vec4& origin);

struct ClothSkinEntry {
    std::uint32_t vertex;
    float weight;
};
struct ClothSkinGroup {
    Mat4 bind = IdentityMat4();
    std::uint32_t frame = 0;
    std::vector<ClothSkinEntry> entries;
};
struct ClothVertex {
    Vec4 position;
    Vec4 normal;
};
struct ClothNeighbour {
    std::int32_t prevB = -1, nextB = -1, prevA = -1, nextA = -1;
    float restB = 0.0f, restA = 0.0f;
};
struct ColliderDefSpec {
    std::uint32_t bone = 0;
    std::uint32_t shape = 0;
    std::int32_t key = -1;
    Vec4 radius = {1, 1, 1, 0};
    Mat4 local = IdentityMat4();
};
// The 48-byte parameter block, field by field.
struct ClothParams {
    float gravity = 1.0f, normalDrag = 0.02f, drag = 0.01f;
    float stiffnessB = 1.0f, stiffnessA = 1.0f, stiffnessDiag = 0.5f;
    float stretch = 1.1f, sliding = 0.5f, rate = 60.0f;
    std::uint8_t bytes[4] = {4, 0, 1, 0};  // offsets 36 to 39
    float warmUp = 0.25f, warmUpStep = 1.0f / 30.0f;
};

struct ClothMeshPartSpec {
    std::uint32_t fvf = 0x140;  // diffuse colour and one float2 set
    std::uint32_t staticSize = 12;
    std::uint32_t vertexCount = 0;
    std::uint32_t staticOffset = 0;
    std::uint32_t indexCount = 0;
    std::uint32_t indexOffset = 0;
    std::uint32_t firstMapEntry = 0;
};
struct ClothSubsetSpec {
    std::uint32_t flags = 0x8;
    std::uint16_t primitiveType = 4;  // triangle list
    std::uint16_t part = 0;
    std::uint16_t lighting = 0;
    std::uint16_t textureRecord = 0;
    std::uint16_t minIndex = 0, vertexCount = 0, startIndex = 0, primitiveCount = 0;
};
struct ClothMeshSpec {
    std::vector<Bytes> lighting;          // lighting-material records
    std::vector<std::uint16_t> textures;  // texture index of each record
    std::vector<ClothMeshPartSpec> parts;
    std::vector<ClothSubsetSpec> firstPass, secondPass;
    Bytes staticData;
    std::vector<std::uint16_t> indices;
    std::vector<std::uint16_t> vertexMap;
};

struct ClothFileSpec {
    char version[5] = "0220";
    std::uint16_t format = 1;
    std::uint32_t anchor = 0;
    std::uint32_t vertexCount = 0, fixedCount = 0, chainA = 0, chainB = 0, extraCount = 0, fixedExtraCount = 0;
    std::uint16_t patchForm = 0;
    std::vector<ClothSkinGroup> skin;
    std::vector<ClothVertex> fixed;  // F + FX
    std::vector<Vec4> rest;          // particles F .. N+X-1
    std::vector<ClothNeighbour> neighbours;
    std::vector<std::uint32_t> chainStarts;
    std::vector<Bytes> patches;  // one record per free extra particle
    ClothMeshSpec mesh;
    std::vector<ColliderDefSpec> colliders;
    bool hasParams = true;
    char defVersion[5] = "0120";
    ClothParams params;
};

struct PonytailChainSpec {
    std::uint32_t first = 0, count = 1, pinned = 0;
    std::uint16_t frameA = 0, frameB = 0;
};
struct PonytailSegmentSpec {
    Mat4 rest = IdentityMat4();
    Mat4 bind = IdentityMat4();
    float length = 10.0f, halfWidth = 3.0f, halfHeight = 2.0f, fourth = 0.0f;
    std::vector<ClothSkinEntry> entries;
};
struct PonytailFileSpec {
    char version[5] = "0220";
    std::uint16_t format = 1;
    std::uint16_t anchor = 0;
    std::vector<PonytailChainSpec> chains;
    std::vector<ClothVertex> vertices;
    std::vector<PonytailSegmentSpec> segments;
    std::vector<ClothSkinGroup> skin;  // bone skin groups (u32 entry counts)
    ClothMeshSpec mesh;
    std::vector<ColliderDefSpec> colliders;
    char defVersion[5] = "0120";
    ClothParams params;
};

// A grid cloth of rows x columns vertices, spacing apart, hanging from its
// fixed first row in the x-y plane; with two extra particles (one fixed, one
// a patch particle of the form given), two skin groups, one collider of
// every shape and key, and a two-part mesh.
ClothFileSpec SampleClothSpec(std::uint16_t patchForm = 0, std::uint32_t rows = 5, std::uint32_t columns = 4,
                              float spacing = 10.0f);
// The figure's coat tails, the tree's grid cloth: the sample grid moved to
// hang centred behind the figure's waist, in a dark brown.
ClothFileSpec FigureClothSpec();
// The figure's ponytail, the tree's: the sample's chains moved behind the
// head (whose hair model has the three frames they hang from).
PonytailFileSpec FigurePonytailSpec();
// Two chains (three free segments; two segments pinned from frame 0 to frame
// 2) hanging down, keep-out springs on all four bits, one segment of half
// width 0, and the definition head's version given.
PonytailFileSpec SamplePonytailSpec(const char* defVersion = "0120");

Bytes MakeClothFile(const ClothFileSpec& spec);
Bytes MakePonytailFile(const PonytailFileSpec& spec);
Bytes MakeCollisionFile(const std::vector<ColliderDefSpec>& defs);
// The sample collision file: an ellipsoid and a half-space of key 5.
std::vector<ColliderDefSpec> SampleCollisionDefs();

// Cloth data ids of the samples in the data tree (key 0x960000 | number).
inline constexpr std::uint32_t kClothIdGrid = 0x00960001;
inline constexpr std::uint32_t kClothIdPonytail = 0x00960002;
inline constexpr std::uint32_t kClothIdCollision = 0x00960003;
inline constexpr std::uint32_t kClothIdGridSeparable = 0x00960004;
inline constexpr std::uint32_t kClothIdPonytailOld = 0x00960005;

// Seed inputs of the cloth data fuzz target.
bool WriteClothSeeds(const std::filesystem::path& folder, std::string& error);

}  // namespace datagen
