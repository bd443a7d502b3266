// Generator of "XKMD" model data files as the engine's model reader takes
// them: frames with their rest pose and names, bones, mesh buffers with
// their vertex and index data, layer and lighting materials, texture
// animations and the opaque and translucent draw groups.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "datagen.h"

namespace datagen {

struct XkmdFrame {
    std::uint16_t parent = 0xFFFF;
    std::string name;
    std::array<float, 3> scale{1, 1, 1};
    std::array<float, 4> rotation{0, 0, 0, 1};
    std::array<float, 3> translation{0, 0, 0};
};

struct XkmdBone {
    std::uint16_t rigid = 0;
    std::uint16_t skin = 0xFFFF;
    std::uint16_t flags = 0;
    std::array<float, 16> offset{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

struct XkmdMesh {
    std::uint32_t fvf = 0x112;  // position, normal, one texture coordinate
    std::uint32_t stride = 32;
    Bytes vertices;                   // stride x count bytes
    std::uint32_t indexFormat = 101;  // 101 16-bit, 102 32-bit, other: none
    Bytes indices;
};

struct XkmdLayer {
    std::uint32_t flags = 0x1 | 0x2200;  // textured, linear filters
    std::uint16_t texture = 0;
    std::uint16_t animation = 0;
    std::uint8_t addressU = 1, addressV = 1;
    std::uint16_t coordinates = 0;
    std::uint16_t colourOp = 4, alphaOp = 2;  // modulate, select argument 1
    std::uint16_t colourArg1 = 2, alphaArg1 = 2, colourArg2 = 0, alphaArg2 = 0, colourArg0 = 0, alphaArg0 = 0;
    std::uint32_t factor = 0;
};

struct XkmdCall {
    std::uint32_t type = 4;  // triangle list
    std::uint32_t minIndex = 0, vertexCount = 0, startIndex = 0, primitives = 0;
};

struct XkmdGroup {
    std::uint32_t flags = 0x8;  // lighting material of the own model
    std::uint16_t mesh = 0;
    std::uint16_t lighting = 0;
    std::uint8_t source = 5, destination = 6;
    std::vector<std::uint16_t> layers{0};
    std::array<std::uint16_t, 4> bones{0, 0xFFFF, 0xFFFF, 0xFFFF};
    std::vector<XkmdCall> calls;
};

struct XkmdModel {
    std::string version = "0211";
    std::vector<XkmdFrame> frames;
    std::vector<XkmdBone> bones;
    std::vector<XkmdMesh> meshes;
    std::vector<XkmdLayer> layers;
    std::vector<Bytes> lightings;   // whole records
    std::vector<Bytes> animations;  // whole records
    std::vector<XkmdGroup> opaque, translucent;
    // (own frame, parent frame) pairs; empty: no link table.
    std::vector<std::pair<std::uint16_t, std::uint16_t>> links;
    bool withNames = true;
    // Bounding box minimum and maximum (x, y, z each).
    std::array<float, 6> box{-1, -1, -1, 1, 1, 1};
};

// Lighting material records by kind, texture animation records by kind.
Bytes XkmdLighting(std::uint16_t kind, const std::vector<float>& values);
Bytes XkmdScroll(float u, float v);
Bytes XkmdSheet(std::uint16_t columns, std::uint16_t rows, float perSecond);
Bytes XkmdSequence(std::uint32_t frames, float perSecond);

// The file; trailing selects the trailing-part offset: -1 the image's end
// (no trailing part), otherwise the value written.
Bytes MakeXkmd(const XkmdModel& model, std::int64_t trailing = -1);

// A textured quad of one frame (named name), one bone, one opaque group.
XkmdModel SampleQuadModel(const std::string& name = "ROOT");
// Two frames with a skin bone, a blend-weight mesh buffer and an
// unindexed one, every lighting kind and animation kind, a link table, and
// opaque and translucent groups.
XkmdModel SampleRichModel(const std::string& version = "0211");

// A quad whose opaque and translucent groups have three layers: one
// modulating colour, one modulating alpha and an untextured last one.
XkmdModel SampleLayeredModel();

// Model ids of the generated tree (class 5): the quad with texture set
// 0x05000065, the rich model as versions 0211, 0200 and 0210, and the
// layered quad.
constexpr std::uint32_t kModelIdQuad = 0x05000001;
constexpr std::uint32_t kModelIdRich = 0x05000002;
constexpr std::uint32_t kModelIdRich0200 = 0x05000003;
constexpr std::uint32_t kModelIdRich0210 = 0x05000004;
constexpr std::uint32_t kModelIdLayered = 0x05000005;

bool WriteModelSeeds(const std::filesystem::path& folder, std::string& error);

}  // namespace datagen
