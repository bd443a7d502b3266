#include "d3d9/hlsl_compiler.h"

// Debian's glslang is built with its HLSL front end; its header shows the
// HLSL calls only with this defined.
#define ENABLE_HLSL 1
#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/SPIRV/GlslangToSpv.h>
#include <spirv_cross/spirv_cross_c.h>

#include "d3d9/shader_code.h"
#include "win32/process.h"

#include <cctype>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <mutex>
#include <regex>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace d3d9sim::internal {
namespace {

void InitialiseOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { glslang::InitializeProcess(); });
}

// "TEXCOORD3" -> "vTexCoord3", "COLOR0" -> "vDiffuse", ... ; empty when the
// backend has no varying for the semantic.
std::string VaryingFor(std::string semantic)
{
    for (char& c : semantic) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::size_t digits = semantic.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(semantic[digits - 1]))) --digits;
    const std::string base = semantic.substr(0, digits);
    unsigned long index = 0;
    if (digits < semantic.size() && !ReadDecimal(std::string_view(semantic).substr(digits), ULONG_MAX, index))
        return {};
    if (base == "TEXCOORD" && index < 8) return "vTexCoord" + std::to_string(index);
    if (base == "COLOR" && index == 0) return "vDiffuse";
    if (base == "COLOR" && index == 1) return "vSpecular";
    if (base == "FOG") return "vFog";
    return {};
}

}  // namespace

// The first name that the text's global scope declares twice (after the
// preprocessor), empty when none is. HLSL refuses such a redefinition, and
// glslang's front end, given an object (a sampler, a texture) and then a
// value under one name, crashes instead of reporting it. Only the names of
// variables count: an identifier outside braces and brackets followed by
// ';', '=', ':', '[' or ','; functions may overload. A declared variable's
// name read again as the type or a modifier of a later declaration ("int r
// main(") counts too: it cannot be one, and the front end crashes on it.
std::string FirstGlobalRedeclaration(const std::string& text)
{
    // Views into the text: a shader of thousands of names is read once.
    const std::string_view all(text);
    std::unordered_set<std::string_view> declared;
    int depth = 0;
    bool declarator = true;             // false past a declarator's name (its semantic, its initialiser)
    std::string_view last;              // the identifier just read, empty after anything else
    std::vector<std::string_view> run;  // the identifiers read side by side, last among them
    const auto declare = [&declared](std::string_view name) { return declared.insert(name).second; };
    // The name of a declared variable read before the declarator's own name.
    const auto usedAsType = [&run, &declared]() -> std::string_view {
        for (std::size_t k = 0; k + 1 < run.size(); ++k)
            if (declared.count(run[k]) != 0) return run[k];
        return {};
    };
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (std::isalpha(c) || c == '_') {
            std::size_t end = i;
            while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '_'))
                ++end;
            last = all.substr(i, end - i);
            run.push_back(last);
            i = end;
            continue;
        }
        if (std::isspace(c)) {
            ++i;
            continue;
        }
        if (c == '#') {  // the preprocessor's line markers
            while (i < text.size() && text[i] != '\n') ++i;
            last = {};
            run.clear();
            continue;
        }
        const bool named = depth == 0 && declarator && !last.empty();
        if (named) {
            const std::string_view type = usedAsType();
            if (!type.empty()) return std::string(type);
        }
        if (c == '{' || c == '(' || c == '[') {
            if (c == '[' && named && !declare(last)) return std::string(last);
            ++depth;
        } else if (c == '}' || c == ')' || c == ']') {
            if (depth > 0) --depth;
        } else if (depth == 0 && (c == ';' || c == ',')) {
            if (named && !declare(last)) return std::string(last);
            declarator = true;
        } else if (depth == 0 && (c == '=' || c == ':')) {
            if (named && !declare(last)) return std::string(last);
            declarator = false;
        }
        last = {};
        run.clear();
        ++i;
    }
    return {};
}

// True when an array size or index in the text (after the preprocessor) is
// not one expression closed by its ']': a bracket left open by a ')', ';',
// '{', '}' or the end, a ',' directly inside it, two names or numbers side
// by side, or a number that is no literal. HLSL refuses all of these, and
// glslang's front end, given a parameter's array size not followed by its
// ']', crashes instead of reporting it.
bool HasUnfinishedArraySize(const std::string& text)
{
    static const std::regex literal(
        R"(0[xX][0-9a-fA-F]+[uUlL]*|[0-9]+[uUlL]*|([0-9]+\.[0-9]*|[0-9]+)([eE][+-]?[0-9]+)?[fFhHlL]?)");
    std::vector<char> open;  // the brackets and parentheses open, innermost last
    int brackets = 0;        // how many of them are brackets
    bool operand = false;    // a name or number just read (inside a bracket)
    const auto word = [](unsigned char c) { return std::isalnum(c) || c == '_'; };
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (std::isspace(c)) {
            ++i;
            continue;
        }
        if (c == '#') {  // the preprocessor's line markers
            while (i < text.size() && text[i] != '\n') ++i;
            continue;
        }
        if (word(c)) {
            std::size_t end = i + 1;
            const auto at = [&text](std::size_t k) { return static_cast<unsigned char>(text[k]); };
            if (std::isdigit(c)) {  // a number: letters, digits, points and an exponent's sign
                while (end < text.size() &&
                       (word(at(end)) || at(end) == '.' ||
                        ((at(end) == '+' || at(end) == '-') && (at(end - 1) == 'e' || at(end - 1) == 'E'))))
                    ++end;
            } else {
                while (end < text.size() && word(at(end))) ++end;
            }
            if (brackets > 0) {
                if (operand) return true;
                if (std::isdigit(c) && !std::regex_match(text.begin() + static_cast<std::ptrdiff_t>(i),
                                                         text.begin() + static_cast<std::ptrdiff_t>(end), literal))
                    return true;
                operand = true;
            }
            i = end;
            continue;
        }
        operand = false;
        if (c == '[' || c == '(') {
            open.push_back(static_cast<char>(c));
            if (c == '[') ++brackets;
        } else if (c == ']' || c == ')') {
            const char match = c == ']' ? '[' : '(';
            if (!open.empty() && open.back() == match) {
                open.pop_back();
                if (c == ']') --brackets;
            } else if (brackets > 0 || c == ']') {
                return true;  // a stray ')' outside brackets is left to the front end
            }
        } else if (brackets > 0 && (c == ';' || c == '{' || c == '}' || (c == ',' && open.back() == '['))) {
            return true;
        }
        ++i;
    }
    return brackets > 0;
}

// True when a '{' or '(' of the text (after the preprocessor) has no
// closing '}' or ')', or a closing one no opening one. HLSL refuses such
// text, and glslang's front end, given a declaration after a structure or
// a parameter list left open, crashes instead of reporting it.
bool HasUnbalancedBraces(const std::string& text)
{
    std::vector<char> open;
    for (const char c : text) {
        if (c == '{' || c == '(') open.push_back(c);
        if (c == '}' || c == ')') {
            if (open.empty() || open.back() != (c == '}' ? '{' : '(')) return true;
            open.pop_back();
        }
    }
    return !open.empty();
}

namespace {

// What the front end is told to read: HLSL in its Direct3D 9 compatible
// mode, to SPIR-V.
constexpr auto kMessages =
    static_cast<EShMessages>(EShMsgSpvRules | EShMsgReadHlsl | EShMsgHlslDX9Compatible | EShMsgHlslLegalization);

std::string Preamble(const std::vector<ShaderMacro>& macros)
{
    std::string preamble;
    for (const auto& m : macros) preamble += "#define " + m.name + " " + m.value + "\n";
    return preamble;
}

}  // namespace

bool PreprocessPixelShaderText(const std::string& text, const std::vector<ShaderMacro>& macros,
                               const std::string& entry, std::string& expanded, std::string& messages)
{
    InitialiseOnce();
    const std::string preamble = Preamble(macros);
    const char* source = text.c_str();
    const int length = static_cast<int>(text.size());
    glslang::TShader preprocessed(EShLangFragment);
    preprocessed.setStringsWithLengths(&source, &length, 1);
    preprocessed.setPreamble(preamble.c_str());
    preprocessed.setEntryPoint(entry.c_str());
    preprocessed.setEnvInput(glslang::EShSourceHlsl, EShLangFragment, glslang::EShClientOpenGL, 100);
    glslang::TShader::ForbidIncluder includer;
    expanded.clear();
    if (!preprocessed.preprocess(GetDefaultResources(), 100, ENoProfile, false, false, kMessages, &expanded,
                                 includer)) {
        messages = preprocessed.getInfoLog();
        if (messages.empty()) messages = "error: the shader does not compile\n";
        return false;
    }
    return true;
}

std::string RefusalOfPreprocessedText(const std::string& expanded)
{
    const std::string twice = FirstGlobalRedeclaration(expanded);
    if (!twice.empty()) return "error: redefinition of '" + twice + "'\n";
    if (HasUnbalancedBraces(expanded)) return "error: a '{' or '(' without its closing '}' or ')'\n";
    if (HasUnfinishedArraySize(expanded)) return "error: an array size or index without its closing ']'\n";
    return {};
}

namespace {

// How long one shader may take to compile.
constexpr std::chrono::milliseconds kCompileTimeLimit{10000};

struct SpvcContext {
    spvc_context ctx = nullptr;
    SpvcContext() { spvc_context_create(&ctx); }
    ~SpvcContext() { spvc_context_destroy(ctx); }
};

// The compile itself, in this process.
CompiledPixelShader CompileHere(const std::string& text, const std::vector<ShaderMacro>& macros,
                                const std::string& entry)
{
    InitialiseOnce();
    CompiledPixelShader out;
    {
        // Text the preprocessor refuses would not parse either: its messages
        // come back without the parse, and without the front end's set-up.
        std::string expanded;
        if (!PreprocessPixelShaderText(text, macros, entry, expanded, out.messages)) return out;
        out.messages = RefusalOfPreprocessedText(expanded);
        if (!out.messages.empty()) return out;
    }
    const std::string preamble = Preamble(macros);

    glslang::TShader shader(EShLangFragment);
    const char* source = text.c_str();
    const int length = static_cast<int>(text.size());
    shader.setStringsWithLengths(&source, &length, 1);
    shader.setPreamble(preamble.c_str());
    shader.setEntryPoint(entry.c_str());
    shader.setSourceEntryPoint(entry.c_str());
    shader.setEnvInput(glslang::EShSourceHlsl, EShLangFragment, glslang::EShClientOpenGL, 100);
    shader.setEnvClient(glslang::EShClientOpenGL, glslang::EShTargetOpenGL_450);
    shader.setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetSpv_1_0);
    shader.setEnvTargetHlslFunctionality1();
    shader.setHlslIoMapping(true);
    shader.setAutoMapBindings(true);
    shader.setAutoMapLocations(true);
    const auto messages = kMessages;
    if (!shader.parse(GetDefaultResources(), 100, false, messages)) {
        out.messages = shader.getInfoLog();
        if (out.messages.empty()) out.messages = "error: the shader does not compile\n";
        return out;
    }
    glslang::TProgram program;
    program.addShader(&shader);
    if (!program.link(messages) || !program.mapIO()) {
        out.messages = std::string(program.getInfoLog()) + shader.getInfoLog();
        if (out.messages.empty()) out.messages = "error: the shader does not link\n";
        return out;
    }
    std::vector<unsigned int> spirv;
    glslang::SpvOptions options;
    options.validate = false;
    glslang::GlslangToSpv(*program.getIntermediate(EShLangFragment), spirv, &options);
    out.messages = shader.getInfoLog();

    SpvcContext c;
    spvc_parsed_ir ir = nullptr;
    spvc_compiler compiler = nullptr;
    if (!c.ctx || spvc_context_parse_spirv(c.ctx, spirv.data(), spirv.size(), &ir) != SPVC_SUCCESS ||
        spvc_context_create_compiler(c.ctx, SPVC_BACKEND_GLSL, ir, SPVC_CAPTURE_MODE_TAKE_OWNERSHIP, &compiler) !=
            SPVC_SUCCESS) {
        out.messages += std::string("error: ") + (c.ctx ? spvc_context_get_last_error_string(c.ctx) : "") + "\n";
        return out;
    }
    spvc_compiler_options opts = nullptr;
    spvc_compiler_create_compiler_options(compiler, &opts);
    spvc_compiler_options_set_uint(opts, SPVC_COMPILER_OPTION_GLSL_VERSION, 450);
    spvc_compiler_options_set_bool(opts, SPVC_COMPILER_OPTION_GLSL_ES, SPVC_FALSE);
    spvc_compiler_install_compiler_options(compiler, opts);

    spvc_resources resources = nullptr;
    spvc_compiler_create_shader_resources(compiler, &resources);
    const spvc_reflected_resource* list = nullptr;
    size_t count = 0;
    // The global constants become one vec4 array, slot n being register c<n>.
    spvc_resources_get_resource_list_for_type(resources, SPVC_RESOURCE_TYPE_UNIFORM_BUFFER, &list, &count);
    for (size_t i = 0; i < count; ++i) {
        spvc_compiler_set_name(compiler, list[i].id, "_Global");
        spvc_compiler_flatten_buffer_block(compiler, list[i].id);
    }
    // Inputs are renamed so that they can be pointed at the varyings.
    std::vector<std::pair<std::string, std::string>> inputs;  // our name, varying
    spvc_resources_get_resource_list_for_type(resources, SPVC_RESOURCE_TYPE_STAGE_INPUT, &list, &count);
    for (size_t i = 0; i < count; ++i) {
        const char* semantic = spvc_compiler_get_decoration_string(compiler, list[i].id, SpvDecorationUserSemantic);
        const std::string varying = VaryingFor(semantic ? semantic : "");
        const std::string name = "ryo_input" + std::to_string(i);
        spvc_compiler_set_name(compiler, list[i].id, name.c_str());
        inputs.emplace_back(name, varying);
    }
    const char* glsl = nullptr;
    if (spvc_compiler_compile(compiler, &glsl) != SPVC_SUCCESS || !glsl) {
        out.messages += std::string("error: ") + spvc_context_get_last_error_string(c.ctx) + "\n";
        return out;
    }
    std::string result = glsl;
    // "layout(location = 0) in vec2 ryo_input0;" becomes the varying, read
    // with as many components as the shader declared.
    for (const auto& [name, varying] : inputs) {
        const std::regex decl("layout\\(location = [0-9]+\\) in (float|vec[234]) " + name + ";");
        std::smatch m;
        if (!std::regex_search(result, m, decl)) continue;
        const std::string type = m[1].str();
        std::string replacement;
        if (varying.empty()) {
            replacement = "const " + type + " " + name + " = " + type + "(0.0);";
        } else {
            const bool scalar = varying == "vFog";
            const std::string swizzle = scalar || type == "vec4" ? ""
                                        : type == "float"        ? ".x"
                                        : type == "vec2"         ? ".xy"
                                                                 : ".xyz";
            replacement = std::string("in ") + (scalar ? "float " : "vec4 ") + varying + ";\n#define " + name + " " +
                          (scalar && type != "float" ? type + "(" + varying + ")" : varying + swizzle);
        }
        result.replace(static_cast<std::size_t>(m.position(0)), static_cast<std::size_t>(m.length(0)), replacement);
    }
    out.glsl = std::move(result);
    out.ok = true;
    return out;
}

// A string after its size in eight bytes, lowest first.
void AppendSized(std::string& bytes, const std::string& field)
{
    const std::uint64_t size = field.size();
    for (int shift = 0; shift < 64; shift += 8) bytes += static_cast<char>((size >> shift) & 0xFF);
    bytes += field;
}

bool ReadSized(const std::string& bytes, std::size_t& at, std::string& field)
{
    if (bytes.size() - at < 8) return false;
    std::uint64_t size = 0;
    for (int i = 7; i >= 0; --i) size = size << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    at += 8;
    if (size > bytes.size() - at) return false;
    field = bytes.substr(at, static_cast<std::size_t>(size));
    at += static_cast<std::size_t>(size);
    return true;
}

// A compiled shader as the child sends it back: the success byte, the GLSL
// after its size, and the messages up to the end.
std::string Pack(const CompiledPixelShader& shader)
{
    std::string bytes(1, shader.ok ? '1' : '0');
    AppendSized(bytes, shader.glsl);
    return bytes + shader.messages;
}

bool Unpack(const std::string& bytes, CompiledPixelShader& shader)
{
    std::size_t at = 1;
    if (bytes.empty() || (bytes[0] != '0' && bytes[0] != '1') || !ReadSized(bytes, at, shader.glsl)) return false;
    shader.ok = bytes[0] == '1';
    shader.messages = bytes.substr(at);
    return true;
}

// A compile request as the child reads it: the entry, the macro count, each
// macro's name and value, and the text.
std::string PackRequest(const std::string& text, const std::vector<ShaderMacro>& macros, const std::string& entry)
{
    std::string bytes;
    AppendSized(bytes, entry);
    AppendSized(bytes, std::to_string(macros.size()));
    for (const auto& m : macros) {
        AppendSized(bytes, m.name);
        AppendSized(bytes, m.value);
    }
    AppendSized(bytes, text);
    return bytes;
}

bool UnpackRequest(const std::string& bytes, std::string& text, std::vector<ShaderMacro>& macros, std::string& entry)
{
    std::size_t at = 0;
    std::string count;
    if (!ReadSized(bytes, at, entry) || !ReadSized(bytes, at, count)) return false;
    const unsigned long macroCount = std::strtoul(count.c_str(), nullptr, 10);
    if (macroCount > bytes.size()) return false;
    macros.resize(macroCount);
    for (auto& m : macros)
        if (!ReadSized(bytes, at, m.name) || !ReadSized(bytes, at, m.value)) return false;
    return ReadSized(bytes, at, text) && at == bytes.size();
}

}  // namespace

namespace {

// The compiler's answers kept for the process: a client compiles the same
// few shaders (the ocean's, with their macros) at every scene that makes
// them, and each compile costs a round trip to the child and the front
// end's work.
// Only answers are kept; a crash or a time-out is tried again.
class CompiledShaders {
public:
    bool Find(const std::string& key, CompiledPixelShader& out)
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        const auto found = m_answers.find(key);
        if (found == m_answers.end()) return false;
        out = found->second;
        return true;
    }
    void Keep(std::string key, const CompiledPixelShader& answer)
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        // Far more than a client compiles; a program that compiles without
        // end starts over rather than grow.
        if (m_answers.size() >= 256) m_answers.clear();
        m_answers.emplace(std::move(key), answer);
    }

private:
    std::mutex m_lock;
    std::map<std::string, CompiledPixelShader> m_answers;
};

}  // namespace

CompiledPixelShader CompilePixelShaderText(const std::string& text, const std::vector<ShaderMacro>& macros,
                                           const std::string& entry)
{
    static CompiledShaders kept;
    // The request to the child is the key: it holds all a compile depends on.
    std::string key = PackRequest(text, macros, entry);
    CompiledPixelShader out;
    if (kept.Find(key, out)) return out;
    // glslang's HLSL front end crashes on some malformed text instead of
    // refusing it; the text is compiled in a child process, so such a crash
    // or a hang costs this shader only. The front end builds its tables of
    // built-in functions on its first compile in a process (a second or so)
    // and keeps them: a first compile of a plain shader here leaves them to
    // the child. The child stays for the next shader, since a fork of a large
    // client costs more than most compiles; one that crashed is replaced.
    static std::once_flag warm;
    std::call_once(warm, [] { CompileHere("float4 main() : COLOR { return 0; }", {}, "main"); });
    static platform::ChildWorker compiler([](const std::string& request) {
        std::string text, entry;
        std::vector<ShaderMacro> macros;
        if (!UnpackRequest(request, text, macros, entry)) return std::string();
        return Pack(CompileHere(text, macros, entry));
    });
    const platform::ChildOutcome child = compiler.Run(key, kCompileTimeLimit);
    if (child.end == platform::ChildOutcome::End::Answered && Unpack(child.answer, out)) {
        kept.Keep(std::move(key), out);
        return out;
    }
    out = {};
    out.messages =
        child.end == platform::ChildOutcome::End::Answered
            ? "error: the HLSL compiler's answer is damaged\n"
            : "error: the HLSL compiler " + platform::DescribeChildEnd(child, kCompileTimeLimit) + " on this shader\n";
    return out;
}

}  // namespace d3d9sim::internal
