// High-level pixel shaders: glslang's HLSL front end (in its Direct3D 9
// compatible mode) to SPIR-V, and SPIRV-Cross from there to GLSL 4.50 for
// the OpenGL backend. The names of both libraries stay behind this header.
#pragma once

#include <string>
#include <vector>

#include "d3d9/shader_code.h"

namespace d3d9sim::internal {

struct CompiledPixelShader {
    bool ok = false;
    std::string glsl;      // core GLSL reading the backend's varyings
    std::string messages;  // the compiler's errors and warnings
};

// Compiles the pixel shader `entry` of `text` with `macros` defined.
// Constants are the vec4 slots of the "_Global" array in declaration order
// (register c<n> is slot n); samplers take the units of their registers.
CompiledPixelShader CompilePixelShaderText(const std::string& text, const std::vector<ShaderMacro>& macros,
                                           const std::string& entry);

}  // namespace d3d9sim::internal
