// Generator writers for the drawn ground: texture sections (the engine's
// own list of images with part of their mipmap chains), the ground
// resource files (data file 47 numbered ground set + 0x20000: objects with
// frames, subsets, texture animations and collision under a box tree, the
// textures and the vertex and index buffers) and the character shadow's
// blob file (data file 48).
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "datagen.h"
#include "ground_data.h"

namespace datagen {

// Pixel formats of a texture section: 20 24-bit, 21 32-bit, else 8-bit alpha.
struct SectionTextureDef {
    std::uint32_t pixelFormat = 21;
    std::uint16_t width = 1, height = 1;
    std::uint8_t stored = 1, full = 1;
    // ARGB of pixel (x, y) of stored level k.
    std::function<std::uint32_t(int level, int x, int y)> pixel;
};
// Header (8 bytes not read, count, offsets), then each texture.
Bytes MakeTextureSection(const std::vector<SectionTextureDef>& textures);
// The bytes of one texture record (header and stored levels).
Bytes MakeSectionTexture(const SectionTextureDef& texture);

struct GroundSubsetDef {
    std::uint16_t flags = 0;
    std::uint16_t texture = 0;
    std::uint8_t address = 0x11;  // U low, V high (WRAP)
    std::uint8_t animation = 255;
    std::uint8_t vertexBuffer = 0, indexBuffer = 0;
    std::uint8_t frame = 0;
    std::uint8_t blendFrame = 255;
    std::uint8_t world1 = 255;
    std::uint32_t baseVertex = 0;
    std::uint16_t minIndex = 0, vertexCount = 0, startIndex = 0, triangleCount = 0;
};
struct GroundAnimationDef {
    std::uint16_t columns = 1, rows = 1;
    float framesPerSecond = 0.0f;
};
struct GroundObjectDef {
    std::uint8_t kind = 0;    // 0 plain, 1 ignore, 2 wall
    std::uint8_t sway = 255;  // controller type; 255 also no frames
    std::uint8_t flags = 0;
    // Ends of the subset ranges B1 .. B6.
    std::array<std::uint16_t, 6> ends{};
    std::array<float, 6> bounds{}, visibility{};
    std::vector<std::array<std::uint8_t, 2>> frames;  // parent, matrix
    std::vector<std::array<float, 16>> matrices;      // rows
    std::vector<GroundAnimationDef> animations;
    std::vector<GroundSubsetDef> subsets;
    std::array<float, 4> wallPlane{};
    std::vector<CollisionPrimitive> collision;
};
struct GroundVertexBufferDef {
    std::uint32_t fvf = 0, stride = 0;
    Bytes data;
};
struct GroundResourceDef {
    std::uint32_t version = 1;
    std::uint32_t groundId = 0;
    std::vector<GroundObjectDef> objects;
    std::vector<SectionTextureDef> textures;
    std::vector<GroundVertexBufferDef> vertexBuffers;
    std::vector<std::vector<std::uint16_t>> indexBuffers;
};
// Header (52 bytes), the object table, the object blocks, the object tree
// (by halving the objects in order over their bounds boxes), the texture
// section, the vertex buffer table and contents, the index buffer table
// and contents. The header's offsets: 12 table, 20 tree, 28 and 32 texture
// section, 36 vertex buffers, 44 index buffers.
Bytes MakeGroundResourceFile(const GroundResourceDef& ground);

// A box of side 2 x half around (x, half, z) standing on y = 0: 24
// vertices (position, colour, one texture pair; stride 24) and 36 indices.
inline constexpr std::uint32_t kGroundBoxFVF = 0x002 | 0x040 | 0x100;  // XYZ | DIFFUSE | TEX1
GroundVertexBufferDef GroundBoxVertices(float half, std::uint32_t colour, float x = 0.0f, float z = 0.0f);
std::vector<std::uint16_t> GroundBoxIndices();
// A placement row matrix: identity with the translation.
std::array<float, 16> GroundTranslation(float x, float y, float z);

// The samples by ground set: the town (1), the building (2), the harbour
// (3), with objects around (x0, z0) = (2000, 2000), (200, 200) and (5000,
// 5000): a house without frames at (x0 - 400, z0) drawn from buffer 1, a
// tree to fade at (x0 + 400, z0) with a collision triangle, a wall at (x0,
// z0 + 800) facing -z, a plant (animated texture 4 x 2 at 8 a second),
// laundry, a tent, two flags and a stall along z0 + 400 from x0 + 800 in
// steps of 400, ships of types 1 to 3 (not in the building) along z0 + 1500,
// and a shed at (x0 + 1500, z0 + 6000). Every other object is the box of
// buffer 0 placed by its matrix 0 and drawn from frame 2. The town adds, last,
// the paving its characters stand on: a plate of tiles at height 0 over x
// and z from 0 to 5000 (vertex buffer 2, index buffer 1) that receives
// their projected shadow.
GroundResourceDef SampleTownResources();
GroundResourceDef SampleBuildingResources();
GroundResourceDef SampleHarbourResources();

// Data file 48: header (0, 0, texture section size, vertex offset, vertex
// bytes), the blob texture section, then 36 vertices (x, y, z, u, v): nine
// quads of four strip vertices, sizes given by half side.
inline constexpr std::array<float, 9> kBlobHalfSides = {25, 40, 15, 30, 40, 50, 60, 70, 80};
Bytes MakeBlobShadowFile();

// Seed inputs of the resource file and texture section targets.
bool WriteGroundResourceSeeds(const std::filesystem::path& folder, std::string& error);

}  // namespace datagen
