// Direct3D 9's fixed-function pipeline as GLSL: the key that says which
// program a draw needs, the program text for a key, and the uniform block
// the programs read.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace d3d9sim::gl {

constexpr int kMaxLights = 8;
constexpr int kMaxClipPlanes = 6;
constexpr int kFfStages = 8;

// Attribute locations of the generated vertex programs.
enum Attribute : int {
    kAttrPosition = 0,
    kAttrBlendWeight = 1,
    kAttrBlendIndices = 2,
    kAttrNormal = 3,
    kAttrPointSize = 4,
    kAttrColor0 = 5,
    kAttrColor1 = 6,
    kAttrTexCoord0 = 7,  // .. 14
    kAttrCount = 15,
};

struct FfStage {
    std::uint8_t colorOp, colorArg0, colorArg1, colorArg2;
    std::uint8_t alphaOp, alphaArg0, alphaArg1, alphaArg2;
    std::uint8_t resultArg;
    std::uint8_t texture;         // a texture is bound
    std::uint8_t coordIndex;      // vertex texture coordinate set
    std::uint8_t coordGen;        // D3DTSS_TCI_* >> 16
    std::uint8_t transformCount;  // D3DTTFF count, 0: no transform
    std::uint8_t projected;
};

// Everything the generated text depends on. Plain bytes, compared and
// hashed as such.
struct FfKey {
    std::uint8_t rhw, hasNormal, hasColor0, hasColor1, hasPointSize;
    std::uint8_t vertexWeights;  // blend weights the vertex carries
    std::uint8_t blendMatrices;  // 0: no blending, else 2..4 world matrices
    std::uint8_t lighting, localViewer, normalizeNormals, specularEnable;
    std::uint8_t diffuseSource, ambientSource, specularSource, emissiveSource;
    std::uint8_t lightCount;
    std::uint8_t lightTypes[kMaxLights];
    std::uint8_t fog, fogVertexMode, fogTableMode, rangeFog;
    std::uint8_t texCoordSize[8];  // components per vertex texture coordinate set, 0: absent
    std::uint8_t clipPlanes;       // bit mask
    std::uint8_t flat;
    std::uint8_t alphaTest, alphaFunc;
    std::uint8_t pointSprite;  // a point list drawn as textured squares
    std::uint8_t pointScale;   // point sizes scaled by the eye distance
    FfStage stages[kFfStages];

    bool operator==(const FfKey& o) const { return std::memcmp(this, &o, sizeof *this) == 0; }
};
static_assert(std::is_trivially_copyable_v<FfKey>);

struct FfKeyHash {
    std::size_t operator()(const FfKey& k) const
    {
        const auto* p = reinterpret_cast<const std::uint8_t*>(&k);
        std::uint64_t h = 1469598103934665603ull;
        for (std::size_t i = 0; i < sizeof k; ++i) h = (h ^ p[i]) * 1099511628211ull;
        return static_cast<std::size_t>(h);
    }
};

// The vertex program's world matrices (world x view, and for normals its
// inverse transposed), one per blend matrix: plain uniforms of these names
// (arrays of mat4), since they change from draw to draw, while the block
// below mostly stays as it was.
constexpr const char* kWorldViewUniform = "uWorldView";
constexpr const char* kNormalMatrixUniform = "uNormalMatrix";
constexpr int kMaxWorldMatrices = 4;

// The uniform block (std140), filled per draw and sent when it changed.
struct FfUniforms {
    float projection[16];
    float textureMatrix[8][16];
    float viewport[4];  // x, y, width, height of the viewport
    float fog[4];       // start, end, density, alpha reference (0..255)
    float materialDiffuse[4], materialAmbient[4], materialSpecular[4], materialEmissive[4];
    float globalAmbient[4];  // w: specular power
    float lightDiffuse[kMaxLights][4];
    float lightSpecular[kMaxLights][4];
    float lightAmbient[kMaxLights][4];
    float lightPosition[kMaxLights][4];     // eye space
    float lightDirection[kMaxLights][4];    // eye space, towards the light, normalised
    float lightAttenuation[kMaxLights][4];  // range, a0, a1, a2
    float lightSpot[kMaxLights][4];         // cos(theta/2), cos(phi/2), falloff
    float clipPlane[kMaxClipPlanes][4];     // eye space
    float misc[4];                          // point size, minimum point size
    float pointScale[4];                    // scale factors A, B, C, maximum point size
};

// The pixel stages' uniform block (std140), filled per draw and sent when
// it changed.
struct FfPixelUniforms {
    float fog[4];  // start, end, density, alpha reference (0..255)
    float fogColor[4];
    float textureFactor[4];
    float stageConstant[8][4];
};

std::string VertexProgramText(const FfKey& key);
std::string PixelProgramText(const FfKey& key);

}  // namespace d3d9sim::gl
