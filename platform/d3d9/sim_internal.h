// Internals shared by the device and our D3DX: object counting, direct
// access to surface memory and the layout of the shader code we produce.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "d3d9/d3d9.h"

namespace d3d9sim::internal {

extern std::atomic<long> g_liveObjects;

using com::QueryAs;
using com::SelfCounted;

// The memory of one of our surfaces, without locking it.
struct SurfaceAccess {
    D3DFORMAT format = D3DFMT_UNKNOWN;
    UINT width = 0, height = 0;
    std::uint8_t* bits = nullptr;
    UINT pitch = 0;
    D3DPOOL pool = D3DPOOL_DEFAULT;
};
bool AccessSurface(IDirect3DSurface9* surface, SurfaceAccess& out);

// Shader code: a version token, comment blocks, instructions and the end
// token. Our comment blocks start with a four-character tag.
constexpr DWORD kEndToken = 0x0000FFFF;
constexpr DWORD kCommentOpcode = 0xFFFE;
constexpr DWORD kTagSource = 0x52535952;   // "RYSR": the text
constexpr DWORD kTagMacros = 0x434D5952;   // "RYMC": "NAME=VALUE\n" lines
constexpr DWORD kTagEntry = 0x50455952;    // "RYEP": entry point
constexpr DWORD kTagProfile = 0x46505952;  // "RYPF": profile
constexpr DWORD kTagFlags = 0x4C465952;    // "RYFL": flags as decimal text
constexpr DWORD kTagGlsl = 0x4C475952;     // "RYGL": a compiled pixel shader as core GLSL

struct ShaderSection {
    DWORD tag;
    std::string text;
};
std::vector<DWORD> BuildShaderCode(DWORD version, const std::vector<ShaderSection>& sections,
                                   const std::vector<DWORD>& instructions = {});

struct ParsedShader {
    DWORD version = 0;
    std::size_t tokenCount = 0;  // including the end token
    std::vector<ShaderSection> sections;
};
// Walks the code up to its end token (at most `maxTokens`); false when the
// version token is not a vertex or pixel shader version or no end is found.
bool ParseShaderCode(const DWORD* code, std::size_t maxTokens, ParsedShader& out);

// The renderer a drawing backend of this process runs on (its driver's own
// name, as the adapter identifier reports it); empty before any.
void NoteDrawingRenderer(const std::string& renderer);
std::string DrawingRenderer();

}  // namespace d3d9sim::internal
