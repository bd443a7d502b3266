// Shader byte code through MojoShader: its assembler, its parser (which
// checks the code) and its GLSL profile.
#include "d3d9/shader_code.h"

#include <mojoshader/mojoshader.h>

#include <charconv>
#include <climits>
#include <cstring>
#include <memory>
#include <mutex>
#include <regex>
#include <string>
#include <unordered_map>
#include <vector>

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

// Far past any register a shader model has: the sum of two such indices
// still fits.
constexpr unsigned long kMostConstantIndex = 1UL << 20;

// The register forms of the Direct3D assembler that MojoShader's does not
// take: a constant index written as a sum ("c[9+1]") or in brackets
// ("c[9]") becomes the plain register ("c10", "c9"). False, with the form in
// `bad`, for an index no register has.
bool NormaliseConstantIndices(const std::string& text, std::string& out, std::string& bad)
{
    static const std::regex sum(R"(\bc\[\s*(\d+)\s*(?:\+\s*(\d+)\s*)?\])");
    out.clear();
    auto begin = std::sregex_iterator(text.begin(), text.end(), sum);
    std::size_t last = 0;
    for (auto it = begin; it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        out.append(text, last, static_cast<std::size_t>(m.position(0)) - last);
        unsigned long index = 0, offset = 0;
        if (!ReadDecimal(m[1].str(), kMostConstantIndex, index) ||
            (m[2].matched && !ReadDecimal(m[2].str(), kMostConstantIndex, offset))) {
            bad = m.str(0);
            return false;
        }
        out += "c" + std::to_string(index + offset);
        last = static_cast<std::size_t>(m.position(0) + m.length(0));
    }
    out.append(text, last, std::string::npos);
    return true;
}

// Shader model 1 names the address register of a relative source in the
// source token alone, and MojoShader's assembler cannot write that form. A
// model 1 vertex shader that addresses relatively is assembled as model 2
// ("mova" for "mov a0") and its code turned back into model 1: no length in
// the instruction tokens, no separate address tokens, "mov" again.
bool UsesRelativeAddressing(const std::string& text)
{
    static const std::regex relative(R"(\[\s*a0)");
    return std::regex_search(text, relative);
}

std::string AsModel2Text(const std::string& text)
{
    static const std::regex version(R"(\bvs[._]1[._]1\b)");
    static const std::regex moveAddress(R"(\bmov(\s+a0\b))");
    return std::regex_replace(std::regex_replace(text, version, "vs_2_0", std::regex_constants::format_first_only),
                              moveAddress, "mova$1");
}

std::vector<DWORD> Model2ToModel1(const std::vector<DWORD>& code, DWORD version)
{
    std::vector<DWORD> out{version};
    std::size_t i = 1;
    while (i < code.size()) {
        const DWORD token = code[i++];
        if (token == 0x0000FFFFu) {
            out.push_back(token);
            continue;
        }
        const DWORD opcode = token & 0xFFFF;
        if (opcode == 0xFFFE) {
            out.push_back(token);
            const std::size_t length = (token >> 16) & 0x7FFF;
            for (std::size_t k = 0; k < length && i < code.size(); ++k) out.push_back(code[i++]);
            continue;
        }
        const std::size_t length = (token >> 24) & 0xF;
        out.push_back((opcode == 0x2E ? ((token & ~0xFFFFu) | 0x1u) : token) & ~0x0F000000u);
        const std::size_t end = i + length < code.size() ? i + length : code.size();
        while (i < end) {
            const DWORD param = code[i++];
            out.push_back(param);
            if (opcode == 0x51 || !(param & 0x2000u) || i >= end) continue;
            const DWORD next = code[i];
            if ((((next >> 28) & 7) | ((next >> 8) & 0x18)) == 3) ++i;
        }
    }
    return out;
}

std::vector<DWORD> AssembleModelText(const std::string& text, const std::vector<ShaderMacro>& macros,
                                     std::string* errors)
{
    std::vector<MOJOSHADER_preprocessorDefine> defines;
    defines.reserve(macros.size());
    for (const auto& m : macros) defines.push_back({m.name.c_str(), m.value.c_str()});
    // The assembler's lexer never returns from a quote left open at the very
    // end of the text: the text always ends its last line.
    std::string source, bad;
    if (!NormaliseConstantIndices(text, source, bad)) {
        if (errors) *errors = "error: no constant register is " + bad + "\n";
        return {};
    }
    if (source.empty() || source.back() != '\n') source += '\n';
    const ParseData d(MOJOSHADER_assemble(nullptr, source.data(), static_cast<unsigned>(source.size()), nullptr, 0,
                                          nullptr, 0, defines.data(), static_cast<unsigned>(defines.size()), nullptr,
                                          nullptr, nullptr, nullptr, nullptr));
    if (d->error_count > 0 || !d->output || d->output_len < 8 || d->output_len % 4 != 0) {
        if (errors) *errors = d->error_count ? Messages(*d) : "error: the assembler produced no code\n";
        return {};
    }
    std::vector<DWORD> code(static_cast<std::size_t>(d->output_len) / 4);
    std::memcpy(code.data(), d->output, code.size() * 4);
    return code;
}

// Registers a model 1 vertex shader reads relatively: all of them.
constexpr unsigned kModel1VertexConstants = 256;

// The code with a constant table in front that declares the registers
// c0 to c(count - 1) as one float4 array "c": MojoShader reads relative
// addresses only inside arrays that a table declares.
std::vector<DWORD> WithWholeConstantTable(const DWORD* code, std::size_t tokens, unsigned count)
{
    std::vector<std::uint8_t> t;
    auto put16 = [&](unsigned v) {
        t.push_back(static_cast<std::uint8_t>(v));
        t.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    auto put32 = [&](unsigned v) {
        for (int i = 0; i < 4; ++i) t.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    // Table header, one constant, its type, then the strings.
    constexpr unsigned kInfoAt = 28, kTypeAt = 48, kNameAt = 64;
    put32(28);
    put32(0);  // creator, set below
    put32(code[0]);
    put32(1);
    put32(kInfoAt);
    put32(0);
    put32(0);  // target, set below
    put32(kNameAt);
    put16(2);  // float4 registers
    put16(0);
    put16(count);
    put16(0);
    put32(kTypeAt);
    put32(0);
    put16(1);  // vector
    put16(3);  // float
    put16(1);
    put16(4);
    put16(count);
    put16(0);
    put32(0);
    for (const char* text : {"c", "", "vs_1_1"}) t.insert(t.end(), text, text + std::strlen(text) + 1);
    const unsigned creatorAt = kNameAt + 2, targetAt = kNameAt + 3;
    std::memcpy(&t[4], &creatorAt, 4);
    std::memcpy(&t[24], &targetAt, 4);
    while (t.size() % 4) t.push_back(0);
    std::vector<DWORD> out{code[0], 0xFFFEu | (static_cast<DWORD>(t.size() / 4 + 1) << 16), 0x42415443u};
    for (std::size_t i = 0; i < t.size(); i += 4) {
        DWORD w;
        std::memcpy(&w, &t[i], 4);
        out.push_back(w);
    }
    out.insert(out.end(), code + 1, code + tokens);
    return out;
}

// Model 1 loads the address register with "mov", which MojoShader writes as
// a plain float-to-int assignment; GLSL wants the conversion spelt out (the
// address is the value rounded down).
void ConvertAddressLoads(std::string& text)
{
    static const std::regex load(R"(vs_a0\.x = ([^;]+);)");
    text = std::regex_replace(text, load, "vs_a0.x = int(floor($1));");
}

}  // namespace

namespace {

std::vector<DWORD> AssembleNew(const std::string& text, const std::vector<ShaderMacro>& macros, std::string* errors)
{
    // The version may follow comment lines.
    static const std::regex model1Vertex(R"((^|\n)\s*vs[._]1[._]1\b)");
    if (std::regex_search(text, model1Vertex) && UsesRelativeAddressing(text)) {
        const std::vector<DWORD> model2 = AssembleModelText(AsModel2Text(text), macros, errors);
        if (model2.empty()) return {};
        std::vector<DWORD> code = Model2ToModel1(model2, 0xFFFE0101u);
        // What comes out must read back as model 1.
        const ParseData check = Parse(MOJOSHADER_PROFILE_BYTECODE, code.data(), code.size());
        if (check->error_count > 0) {
            if (errors) *errors = Messages(*check);
            return {};
        }
        return code;
    }
    return AssembleModelText(text, macros, errors);
}

// The texts assembled so far and what came of them: a scene made again
// assembles the same texts with the same macros again.
class AssembledTexts {
public:
    static constexpr std::size_t kMaxEntries = 512;

    bool Find(const std::string& key, std::vector<DWORD>& code, std::string* errors)
    {
        const std::lock_guard<std::mutex> lock(lock_);
        const auto found = entries_.find(key);
        if (found == entries_.end()) return false;
        code = found->second.code;
        if (errors) *errors = found->second.errors;
        return true;
    }
    void Keep(std::string key, const std::vector<DWORD>& code, const std::string& errors)
    {
        const std::lock_guard<std::mutex> lock(lock_);
        if (entries_.size() >= kMaxEntries) entries_.clear();
        entries_[std::move(key)] = {code, errors};
    }

private:
    struct Result {
        std::vector<DWORD> code;
        std::string errors;
    };
    std::mutex lock_;
    std::unordered_map<std::string, Result> entries_;
};

}  // namespace

std::vector<DWORD> AssembleShaderText(const std::string& text, const std::vector<ShaderMacro>& macros,
                                      std::string* errors)
{
    static AssembledTexts assembled;
    std::string key = text;
    for (const ShaderMacro& m : macros) {
        key += '\0';
        key += m.name;
        key += '=';
        key += m.value;
    }
    std::vector<DWORD> code;
    if (assembled.Find(key, code, errors)) return code;
    std::string messages;
    code = AssembleNew(text, macros, &messages);
    assembled.Keep(std::move(key), code, messages);
    if (errors) *errors = messages;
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

namespace {

GlslShader Translate(const DWORD* code, std::size_t tokens)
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
            // A count or binding too large for a number is no shader of ours.
            unsigned long number = 0;
            if (std::regex_search(out.text, m, std::regex(R"(uniform vec4 _Global\[([0-9]+)\];)"))) {
                if (!ReadDecimal(m[1].str(), INT_MAX, number)) return out;
                out.floatConstants = static_cast<int>(number);
            }
            const std::regex sampler(R"(layout\([^)]*binding = ([0-9]+)\) uniform sampler\w+ (\w+);)");
            for (std::sregex_iterator it(out.text.begin(), out.text.end(), sampler), end; it != end; ++it) {
                if (!ReadDecimal((*it)[1].str(), INT_MAX, number)) return out;
                out.samplers.push_back({static_cast<int>(number), (*it)[2]});
            }
            out.ok = true;
            return out;
        }
    }
    out.constantArray = out.vertex ? "vs_uniforms_vec4" : "ps_uniforms_vec4";
    ParseData d = Parse(MOJOSHADER_PROFILE_GLSL, code, tokens);
    const bool model1Vertex = out.vertex && tokens > 0 && D3DSHADER_VERSION_MAJOR(code[0]) == 1;
    if (model1Vertex && d->error_count > 0 && d->errors[0].error &&
        std::strstr(d->errors[0].error, "relative addressing")) {
        const std::vector<DWORD> tabled = WithWholeConstantTable(code, tokens, kModel1VertexConstants);
        d = Parse(MOJOSHADER_PROFILE_GLSL, tabled.data(), tabled.size());
        out.wholeConstantArray = d->error_count == 0;
    }
    if (d->error_count > 0 || !d->output) {
        out.error = d->error_count ? Messages(*d) : "no GLSL produced";
        return out;
    }
    out.text.assign(d->output, static_cast<std::size_t>(d->output_len));
    if (model1Vertex) ConvertAddressLoads(out.text);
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

}  // namespace

// The translations kept by their code: a field's shaders are assembled and
// made again at every entry (the ocean's above all), and each translation
// parses the code and writes its GLSL anew.
GlslShader TranslateShaderCode(const DWORD* code, std::size_t tokens)
{
    static std::mutex lock;
    static std::unordered_map<std::string, GlslShader> kept;
    std::string key;
    if (code && tokens) key.assign(reinterpret_cast<const char*>(code), tokens * sizeof(DWORD));
    {
        const std::lock_guard<std::mutex> hold(lock);
        if (const auto found = kept.find(key); found != kept.end()) return found->second;
    }
    GlslShader out = Translate(code, tokens);
    const std::lock_guard<std::mutex> hold(lock);
    // Far more than a client makes; a program that makes shaders without
    // end starts over rather than grow.
    if (kept.size() >= 512) kept.clear();
    kept.emplace(std::move(key), out);
    return out;
}

bool ReadDecimal(std::string_view digits, unsigned long most, unsigned long& value)
{
    const char* const end = digits.data() + digits.size();
    const auto [stop, error] = std::from_chars(digits.data(), end, value);
    return !digits.empty() && error == std::errc{} && stop == end && value <= most;
}

}  // namespace d3d9sim::internal
