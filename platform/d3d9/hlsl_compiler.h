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

// The steps of a compile that read the text before the front end parses it,
// in this process. The compile runs them in its child; they are here so that
// the fuzz target can run them with coverage.

// Runs the preprocessor over `text` with `macros` defined into `expanded`;
// false with the preprocessor's messages in `messages` when it refuses the
// text.
bool PreprocessPixelShaderText(const std::string& text, const std::vector<ShaderMacro>& macros,
                               const std::string& entry, std::string& expanded, std::string& messages);

// The error the compile gives preprocessed text that it refuses before the
// front end sees it (a name declared twice, a brace, parenthesis or array
// size left open), empty for text that goes on to the front end.
std::string RefusalOfPreprocessedText(const std::string& expanded);

std::string FirstGlobalRedeclaration(const std::string& text);
bool HasUnfinishedArraySize(const std::string& text);
bool HasUnbalancedBraces(const std::string& text);

}  // namespace d3d9sim::internal
