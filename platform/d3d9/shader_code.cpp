// Shader byte code through MojoShader: its assembler, its parser (which
// checks the code) and its GLSL profile.
#include "d3d9/shader_code.h"

#include <mojoshader/mojoshader.h>

#include <cstring>
#include <memory>
#include <regex>

#include "d3d9/sim_internal.h"

namespace d3d9sim::internal {
namespace {

struct ParseDataFree {
    void operator()(const MOJOSHADER_parseData* d) const { MOJOSHADER_freeParseData(d); }
};
using ParseData = std::unique_ptr<const MOJOSHADER_parseData, ParseDataFree>;

std::string Messages(const MOJOSHADER_parseData& d)
{
    std::string text;
    for (int i = 0; i < d.error_count; ++i) {
        const MOJOSHADER_error& e = d.errors[i];
        text += "(" + std::to_string(e.error_position > 0 ? e.error_position : 0) + "): error: ";
        text += e.error ? e.error : "";
        text += '\n';
    }
    return text;
}

ParseData Parse(const char* profile, const DWORD* code, std::size_t tokens)
{
    return ParseData(MOJOSHADER_parse(profile, "main", reinterpret_cast<const unsigned char*>(code),
                                      static_cast<unsigned>(tokens * sizeof(DWORD)), nullptr, 0, nullptr, 0, nullptr,
                                      nullptr, nullptr));
}

}  // namespace

std::vector<DWORD> AssembleShaderText(const std::string& text, const std::vector<ShaderMacro>& macros,
                                      std::string* errors)
{
    std::vector<MOJOSHADER_preprocessorDefine> defines;
    defines.reserve(macros.size());
    for (const auto& m : macros) defines.push_back({m.name.c_str(), m.value.c_str()});
    const ParseData d(MOJOSHADER_assemble(nullptr, text.data(), static_cast<unsigned>(text.size()), nullptr, 0, nullptr,
                                          0, defines.data(), static_cast<unsigned>(defines.size()), nullptr, nullptr,
                                          nullptr, nullptr, nullptr));
    if (d->error_count > 0 || !d->output || d->output_len < 8 || d->output_len % 4 != 0) {
        if (errors) *errors = d->error_count ? Messages(*d) : "error: the assembler produced no code\n";
        return {};
    }
    std::vector<DWORD> code(static_cast<std::size_t>(d->output_len) / 4);
    std::memcpy(code.data(), d->output, code.size() * 4);
    return code;
}

ShaderLimits LimitsFor(DWORD version, const D3DCAPS9& caps)
{
    const bool vertex = (version & 0xFFFF0000u) == 0xFFFE0000u;
    const DWORD major = D3DSHADER_VERSION_MAJOR(version), minor = D3DSHADER_VERSION_MINOR(version);
    ShaderLimits l;
    if (vertex) {
        l.floatConstants = major >= 3 ? 256u : std::max<unsigned>(96, caps.MaxVertexShaderConst);
        l.instructions = major == 1 ? 128
                         : major == 2
                             ? (minor == 0 ? 256 : std::max<unsigned>(256, caps.MaxVertexShader30InstructionSlots))
                             : std::max<unsigned>(512, caps.MaxVertexShader30InstructionSlots);
    } else {
        l.floatConstants = major >= 3 ? 224 : major == 2 ? 32 : 8;
        // Texture and arithmetic instructions together.
        l.instructions =
            major == 1 ? (minor >= 4 ? 28 : 12)
            : major == 2
                ? (minor == 0 ? 96 : std::max<unsigned>(96, static_cast<unsigned>(caps.PS20Caps.NumInstructionSlots)))
                : std::max<unsigned>(512, caps.MaxPixelShader30InstructionSlots);
    }
    return l;
}

bool ValidateShaderCode(const DWORD* code, std::size_t tokens, const ShaderLimits& limits, std::string* why)
{
    const ParseData d = Parse(MOJOSHADER_PROFILE_BYTECODE, code, tokens);
    if (d->error_count > 0) {
        if (why) *why = Messages(*d);
        return false;
    }
    for (int i = 0; i < d->uniform_count; ++i) {
        const MOJOSHADER_uniform& u = d->uniforms[i];
        const int last = u.index + std::max(u.array_count, 1) - 1;
        if (u.type == MOJOSHADER_UNIFORM_FLOAT && (u.index < 0 || last >= static_cast<int>(limits.floatConstants))) {
            if (why)
                *why = "constant register c" + std::to_string(last) + " is beyond the version's " +
                       std::to_string(limits.floatConstants);
            return false;
        }
    }
    // Declarations, definitions and comments take no slot; MojoShader counts
    // what it parsed, which is an upper bound of the slots.
    if (d->instruction_count > 0 && static_cast<unsigned>(d->instruction_count) > limits.instructions * 2) {
        if (why) *why = "too many instructions: " + std::to_string(d->instruction_count);
        return false;
    }
    return true;
}

GlslShader TranslateShaderCode(const DWORD* code, std::size_t tokens)
{
    GlslShader out;
    out.vertex = tokens > 0 && (code[0] & 0xFFFF0000u) == 0xFFFE0000u;
    ParsedShader parsed;
    if (ParseShaderCode(code, tokens, parsed)) {
        for (const auto& section : parsed.sections) {
            if (section.tag != kTagGlsl) continue;
            // Compiled from high-level text: the GLSL is ready.
            out.core = true;
            out.text = section.text;
            out.constantArray = "_Global";
            std::smatch m;
            if (std::regex_search(out.text, m, std::regex(R"(uniform vec4 _Global\[([0-9]+)\];)")))
                out.floatConstants = std::stoi(m[1]);
            const std::regex sampler(R"(layout\([^)]*binding = ([0-9]+)\) uniform sampler\w+ (\w+);)");
            for (std::sregex_iterator it(out.text.begin(), out.text.end(), sampler), end; it != end; ++it)
                out.samplers.push_back({std::stoi((*it)[1]), (*it)[2]});
            out.ok = true;
            return out;
        }
    }
    out.constantArray = out.vertex ? "vs_uniforms_vec4" : "ps_uniforms_vec4";
    const ParseData d = Parse(MOJOSHADER_PROFILE_GLSL, code, tokens);
    if (d->error_count > 0 || !d->output) {
        out.error = d->error_count ? Messages(*d) : "no GLSL produced";
        return out;
    }
    out.text.assign(d->output, static_cast<std::size_t>(d->output_len));
    for (int i = 0; i < d->attribute_count; ++i) {
        const MOJOSHADER_attribute& a = d->attributes[i];
        out.attributes.push_back({static_cast<int>(a.usage), a.index, a.name ? a.name : ""});
    }
    for (int i = 0; i < d->sampler_count; ++i)
        out.samplers.push_back({d->samplers[i].index, d->samplers[i].name ? d->samplers[i].name : ""});
    for (int i = 0; i < d->uniform_count; ++i)
        if (d->uniforms[i].type == MOJOSHADER_UNIFORM_FLOAT)
            out.floatConstants += std::max(d->uniforms[i].array_count, 1);
    out.ok = true;
    return out;
}

}  // namespace d3d9sim::internal
