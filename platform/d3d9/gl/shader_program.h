// Shader byte code as programs of the OpenGL 4.5 core backend: MojoShader's
// GLSL 1.10 text rewritten to the core profile, speaking the same varyings
// as the fixed-function programs (vDiffuse, vSpecular, vTexCoordN, vFog,
// vEyeDepth, oColor), so that a shader and fixed-function stages mix.
#pragma once

#include <string>
#include <vector>

#include "d3d9/shader_code.h"

namespace d3d9sim::gl {

// The uniform a vertex program reads to move positions to Direct3D's pixel
// centres: xy are added, times w, before y is negated.
constexpr const char* kPositionFixup = "ryo_posFixup";

// The uniform a pixel program reads for Direct3D's alpha test, which runs
// after the pixel shader: x the D3DCMP function (0: off), y the reference
// (0..255).
constexpr const char* kAlphaTest = "ryo_alphaTest";

// Core-profile text of a translated shader.
std::string CoreProgramText(const internal::GlslShader& shader);

// For each constant register the shader reads, its slot in the shader's
// constant array: pairs of (register, slot).
std::vector<std::pair<int, int>> ConstantSlots(const internal::GlslShader& shader);

// The attribute location of a Direct3D declaration usage, -1 when the
// backend has no location for it.
int AttributeLocation(int usage, int index);

}  // namespace d3d9sim::gl
