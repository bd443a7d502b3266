// Direct3D 9 shader byte code: assembling text into it, checking it against
// what a version allows, and turning it into GLSL for the drawing backend.
// MojoShader does the parsing; its names stay behind this header.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "d3d9/d3d9.h"

namespace d3d9sim::internal {

struct ShaderMacro {
    std::string name, value;
};

// The number a run of decimal digits of shader text writes; false when it
// is none or larger than `most` (text may hold any number of digits).
bool ReadDecimal(std::string_view digits, unsigned long most, unsigned long& value);

// The instructions of `text` as byte code (version token through end token),
// or empty with the assembler's messages in `errors` ("line: message").
std::vector<DWORD> AssembleShaderText(const std::string& text, const std::vector<ShaderMacro>& macros,
                                      std::string* errors);

// What the hardware of a profile allows a shader of one version.
struct ShaderLimits {
    unsigned floatConstants = 0;  // c registers
    unsigned instructions = 0;    // instruction slots
};
ShaderLimits LimitsFor(DWORD version, const D3DCAPS9& caps);

// Checks `tokens` words of byte code (end token included) as Direct3D does
// at creation: well formed, registers and instruction count within `limits`.
bool ValidateShaderCode(const DWORD* code, std::size_t tokens, const ShaderLimits& limits, std::string* why);

// A shader as GLSL with the registers it reads: MojoShader's "glsl" profile
// (version 1.10 text) for byte code, or the core text a compiled shader
// carries (`core`).
struct GlslShader {
    bool ok = false;
    bool vertex = false;
    bool core = false;
    std::string constantArray;  // the vec4 array holding the constant registers
    std::string text;
    std::string error;
    struct Attribute {
        int usage;  // D3DDECLUSAGE_*
        int index;
        std::string name;
    };
    std::vector<Attribute> attributes;
    struct Sampler {
        int index;
        std::string name;
    };
    std::vector<Sampler> samplers;
    int floatConstants = 0;  // size of the constant array
    // Every register at its own index of the array (a relatively addressed
    // model 1 vertex shader, read as one array of all registers).
    bool wholeConstantArray = false;
};
GlslShader TranslateShaderCode(const DWORD* code, std::size_t tokens);

}  // namespace d3d9sim::internal
