// The state of a Direct3D 9 device as one record, the masks that say which
// parts of it a state block holds, and the Direct3D defaults.
#pragma once

#include <array>
#include <bitset>
#include <map>
#include <set>
#include <vector>

#include "d3d9/d3d9.h"

namespace d3d9sim::internal {

constexpr int kRenderStates = 256;
constexpr int kStages = 8;
constexpr int kStageStates = 33;
constexpr int kSamplers = 21;  // 0..15, the displacement map sampler, vertex samplers 0..3
constexpr int kSamplerStates = 14;
constexpr int kTransforms = 512;  // indexed by D3DTRANSFORMSTATETYPE
constexpr int kVertexConstants = 256;
constexpr int kPixelConstants = 224;
constexpr int kStreams = 16;
constexpr int kClipPlanes = 32;

// Sampler or texture stage number as Direct3D numbers them -> our slot, -1
// when invalid.
int SamplerSlot(DWORD sampler);
bool IsValidRenderState(DWORD state);
bool IsValidStageState(DWORD type);
bool IsValidTransform(DWORD state);

DWORD DefaultRenderState(DWORD state, bool hasDepthBuffer);
DWORD DefaultStageState(DWORD stage, DWORD type);
DWORD DefaultSamplerState(DWORD type);
D3DLIGHT9 DefaultLight();

// Which states a state block holds.
struct StateMask {
    std::bitset<kRenderStates> renderStates;
    std::array<std::bitset<kStageStates>, kStages> stageStates;
    std::array<std::bitset<kSamplerStates>, kSamplers> samplerStates;
    std::bitset<kTransforms> transforms;
    std::set<DWORD> lights;        // light parameters
    std::set<DWORD> lightEnables;  // enable flags
    bool material = false, viewport = false, scissor = false;
    std::bitset<kClipPlanes> clipPlanes;
    bool fvf = false, declaration = false, vertexShader = false, pixelShader = false;
    std::bitset<kVertexConstants> vertexConstants;
    std::bitset<kPixelConstants> pixelConstants;
    std::bitset<kStreams> streams, streamFrequencies;
    bool indices = false;
    std::bitset<kSamplers> textures;
    bool palette = false;
};

// The render, stage and sampler states of each state-block type.
const std::vector<DWORD>& PixelRenderStates();
const std::vector<DWORD>& VertexRenderStates();

}  // namespace d3d9sim::internal
