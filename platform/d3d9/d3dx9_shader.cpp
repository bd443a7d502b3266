// Shader front ends of our D3DX. The assembler turns text into real byte
// code (MojoShader's assembler, behind shader_code.h). The HLSL compiler
// compiles pixel shaders to GLSL (hlsl_compiler.h) and carries it in a
// comment block of code that has no instructions: the version token, the
// comment blocks and the end token. Both put comment blocks with the text,
// macros, entry point, profile and flags after the version token, so that
// the device and tests know which shader is which.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "d3d9/d3dx9.h"
#include "d3d9/hlsl_compiler.h"
#include "d3d9/shader_code.h"
#include "d3d9/sim_internal.h"

namespace d3d9sim::internal {

// Converts shader text to token streams and back again. BuildShaderCode writes the version token,
// one comment block for each section, the instructions and the end token; ParseShaderCode walks
// such a stream and recovers the version, the sections it knows and the length. D3DXAssembleShader
// and D3DXCompileShader follow the same path: clear the outputs, find the version token, produce
// the code or the GLSL, then pack it with its sections into a Buffer. When a step fails they
// return at once, with a message in the error buffer for faults in the text or the profile.
std::vector<DWORD> BuildShaderCode(DWORD version, const std::vector<ShaderSection>& sections,
                                   const std::vector<DWORD>& instructions)
{
    std::vector<DWORD> code{version};
    for (const auto& s : sections) {
        // The division rounds up with room for a terminator: three characters give (3 + 4) / 4 = 1
        // word, four characters give 2. The tag adds one more, so the blocks count 2 and 3 words.
        const std::size_t words = 1 + (s.text.size() + 4) / 4;  // tag, text and at least one zero byte
        code.push_back(kCommentOpcode | static_cast<DWORD>(words << 16));
        code.push_back(s.tag);
        const std::size_t start = code.size();
        // The new words are zero, which supplies both the terminator and the padding after the
        // text. The position is kept as an index because resize may move the vector's memory.
        code.resize(start + (s.text.size() + 4) / 4, 0);
        std::copy(s.text.begin(), s.text.end(), reinterpret_cast<char*>(code.data() + start));
    }
    // The caller passes instructions without their version and end tokens, since both are written
    // here.
    code.insert(code.end(), instructions.begin(), instructions.end());
    code.push_back(kEndToken);
    return code;
}

// Reads at most maxTokens tokens and succeeds only when the end token is met within them. On
// failure out may already hold the version and some sections, so callers must look at the result
// first.
bool ParseShaderCode(const DWORD* code, std::size_t maxTokens, ParsedShader& out)
{
    out = ParsedShader{};
    if (!code || maxTokens == 0) return false;
    const DWORD type = code[0] & 0xFFFF0000u;
    // The upper half tells the kind: 0xFFFE is a vertex shader, 0xFFFF a pixel shader.
    if (type != 0xFFFE0000u && type != 0xFFFF0000u) return false;
    out.version = code[0];
    std::size_t i = 1;
    while (i < maxTokens) {
        const DWORD token = code[i];
        if (token == kEndToken) {
            out.tokenCount = i + 1;
            return true;
        }
        // Version 1 instructions carry no length, so their parameters are met one at a time here
        // and recognised by the top bit.
        if (token & 0x80000000u) {  // a parameter token
            ++i;
            continue;
        }
        if ((token & 0xFFFF) == kCommentOpcode) {
            const std::size_t words = (token >> 16) & 0x7FFF;
            // The last word of the block sits at i + words, so it must be below maxTokens before
            // the tag and text are touched.
            if (i + 1 + words > maxTokens) return false;
            if (words >= 1) {
                const DWORD tag = code[i + 1];
                // Comment blocks with other tags are stepped over and leave no trace in out.
                if (tag == kTagSource || tag == kTagMacros || tag == kTagEntry || tag == kTagProfile ||
                    tag == kTagFlags || tag == kTagGlsl) {
                    const char* text = reinterpret_cast<const char*>(code + i + 2);
                    // The tag takes one of the words, the rest is text. strnlen stops at the
                    // padding zeros, or at the block's end when the text has none.
                    const std::size_t bytes = (words - 1) * 4;
                    out.sections.push_back({tag, std::string(text, strnlen(text, bytes))});
                }
            }
            i += 1 + words;
            continue;
        }
        // From version 2 on an instruction carries its length, so literal
        // values of definitions are skipped whole.
        i += D3DSHADER_VERSION_MAJOR(out.version) >= 2 ? 1 + ((token >> 24) & 0xF) : 1;
    }
    return false;
}

}  // namespace d3d9sim::internal

namespace {

using d3d9sim::internal::ShaderSection;

// The byte block handed to callers for shader code and messages. Its vector starts zeroed, and the
// constructor and destructor keep the count of live objects in balance.
class Buffer final : public d3d9sim::internal::SelfCounted<Buffer, ID3DXBuffer> {
public:
    explicit Buffer(std::size_t size) : data_(size) { ++d3d9sim::internal::g_liveObjects; }
    ~Buffer() { --d3d9sim::internal::g_liveObjects; }
    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        return d3d9sim::internal::QueryAs(static_cast<IUnknown*>(this), riid, object, {&IID_IUnknown});
    }
    void* GetBufferPointer() override { return data_.data(); }
    DWORD GetBufferSize() override { return static_cast<DWORD>(data_.size()); }

private:
    std::vector<std::uint8_t> data_;
};

ID3DXBuffer* MakeBuffer(const void* data, std::size_t size)
{
    auto* b = new Buffer(size);
    // With size zero nothing is copied, so data may be null then.
    if (size) std::memcpy(b->GetBufferPointer(), data, size);
    return b;
}

void SetError(LPD3DXBUFFER* errors, const std::string& text)
{
    // The terminating zero is part of the buffer, so the message can be read as a C string. A
    // caller that passed no error pointer gets none.
    if (errors) *errors = MakeBuffer(text.c_str(), text.size() + 1);
}

// Writes one line per macro: A defined as 1 and B without a definition give "A=1" and "B=", each
// ended by a newline. The array ends at the entry whose Name is null, and a null array gives an
// empty text.
std::string MacroText(const D3DXMACRO* defines)
{
    std::string text;
    for (; defines && defines->Name; ++defines) {
        text += defines->Name;
        text += '=';
        text += defines->Definition ? defines->Definition : "";
        text += '\n';
    }
    return text;
}

std::string Lower(std::string s)
{
    // The cast keeps characters above 127 from reaching tolower as negative values, which it does
    // not accept.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// "vs_1_1", "vs.2.0", "ps_2_x", "ps_2_a" -> version token; 0 when not a version.
DWORD VersionFromName(std::string name)
{
    name = Lower(name);
    // Both separators must be the same character, so "vs_1.1" is refused.
    if (name.size() != 6 || (name[2] != '_' && name[2] != '.') || name[4] != name[2]) return 0;
    DWORD base;
    if (name.compare(0, 2, "vs") == 0) {
        base = 0xFFFE0000u;
    } else if (name.compare(0, 2, "ps") == 0) {
        base = 0xFFFF0000u;
    } else {
        return 0;
    }
    if (!std::isdigit(static_cast<unsigned char>(name[3]))) return 0;
    const DWORD major = static_cast<DWORD>(name[3] - '0');
    DWORD minor;
    if (std::isdigit(static_cast<unsigned char>(name[5]))) {
        minor = static_cast<DWORD>(name[5] - '0');
    } else if (major == 2 && (name[5] == 'x' || name[5] == 'a' || name[5] == 'b')) {
        // The three letter forms share one token: "ps_2_a" becomes 0xFFFF0201, just like "ps_2_x".
        minor = 1;
    } else {
        return 0;
    }
    const bool vs = base == 0xFFFE0000u;
    const bool known = vs ? ((major == 1 && minor <= 1) || (major == 2 && minor <= 1) || (major == 3 && minor == 0))
                          : ((major == 1 && minor <= 4) || (major == 2 && minor <= 1) || (major == 3 && minor == 0));
    // The major version goes into bits 8 to 15 and the minor into the low byte: "vs_1_1" gives
    // 0xFFFE0101.
    return known ? (base | (major << 8) | minor) : 0;
}

// The first word of the first line that is not empty, a comment or a
// preprocessor line.
std::string FirstStatement(const std::string& text)
{
    std::size_t i = 0;
    bool inBlockComment = false;
    while (i < text.size()) {
        std::size_t end = text.find('\n', i);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(i, end - i);
        i = end + 1;
        std::size_t p = 0;
        // Peels white space and block comments off the front of the line. inBlockComment outlives
        // the line, so a comment that runs over several lines hides them until its close.
        while (true) {
            if (inBlockComment) {
                const std::size_t close = line.find("*/", p);
                if (close == std::string::npos) {
                    p = line.size();
                    break;
                }
                p = close + 2;
                inBlockComment = false;
            }
            while (p < line.size() && std::isspace(static_cast<unsigned char>(line[p]))) ++p;
            if (line.compare(p, 2, "/*") == 0) {
                inBlockComment = true;
                p += 2;
                continue;
            }
            break;
        }
        if (p >= line.size() || line[p] == ';' || line[p] == '#' || line.compare(p, 2, "//") == 0) continue;
        std::size_t q = p;
        // A word also ends at a semicolon or slash, so "vs_1_1//x" yields "vs_1_1".
        while (q < line.size() && !std::isspace(static_cast<unsigned char>(line[q])) && line[q] != ';' &&
               line[q] != '/')
            ++q;
        return line.substr(p, q - p);
    }
    return {};
}

bool DefinesFunction(const std::string& text, const std::string& name)
{
    // An empty name would be found at the same place again and again, and the loop below would not
    // advance.
    if (name.empty()) return false;
    std::size_t pos = 0;
    while ((pos = text.find(name, pos)) != std::string::npos) {
        // The name must not be the tail of a longer identifier and must be followed by an opening
        // parenthesis after optional white space. For "main", the text "main (" passes and
        // "domain(" does not.
        const bool startOk =
            pos == 0 || !(std::isalnum(static_cast<unsigned char>(text[pos - 1])) || text[pos - 1] == '_');
        std::size_t q = pos + name.size();
        while (q < text.size() && std::isspace(static_cast<unsigned char>(text[q]))) ++q;
        if (startOk && q < text.size() && text[q] == '(') return true;
        pos += name.size();
    }
    return false;
}

}  // namespace

HRESULT D3DXCreateBuffer(DWORD numBytes, LPD3DXBUFFER* buffer)
{
    if (!buffer) return D3DERR_INVALIDCALL;
    *buffer = new Buffer(numBytes);
    return D3D_OK;
}

HRESULT D3DXAssembleShader(LPCSTR srcData, UINT srcDataLen, const D3DXMACRO* defines, LPD3DXINCLUDE, DWORD flags,
                           LPD3DXBUFFER* shader, LPD3DXBUFFER* errorMsgs)
{
    // The outputs are cleared before the arguments are checked, so a caller that ignores the
    // result still sees null after a failure.
    if (shader) *shader = nullptr;
    if (errorMsgs) *errorMsgs = nullptr;
    if (!srcData || !shader) return D3DERR_INVALIDCALL;
    // srcDataLen is an upper bound: the text ends earlier at the first zero byte.
    const std::string text(srcData, strnlen(srcData, srcDataLen));
    const std::string first = FirstStatement(text);
    const DWORD version = VersionFromName(first);
    if (!version) {
        SetError(errorMsgs,
                 "(1): error: the shader must start with a version instruction (vs_x_x or ps_x_x), "
                 "found '" +
                     first + "'\n");
        return D3DXERR_INVALIDDATA;
    }
    std::vector<d3d9sim::internal::ShaderMacro> macroList;
    for (const D3DXMACRO* m = defines; m && m->Name; ++m)
        macroList.push_back({m->Name, m->Definition ? m->Definition : ""});
    std::string messages;
    const std::vector<DWORD> assembled = d3d9sim::internal::AssembleShaderText(text, macroList, &messages);
    // The result must hold at least the version and end tokens, and its version must be the one
    // read from the text, because that one is written into the final code.
    if (assembled.size() < 2 || assembled[0] != version || assembled.back() != d3d9sim::internal::kEndToken) {
        SetError(errorMsgs, messages.empty() ? std::string("error: the text does not assemble\n") : messages);
        return D3DXERR_INVALIDDATA;
    }
    // Text that assembles into code the device cannot translate (an output
    // register read as a source, say) is refused here with the translator's
    // words, as the assembler refuses a register its model has not.
    const d3d9sim::internal::GlslShader translated =
        d3d9sim::internal::TranslateShaderCode(assembled.data(), assembled.size());
    if (!translated.ok) {
        // A translator message that already ends in a newline is passed on unchanged; others get
        // the "error: " prefix and a newline.
        std::string words = translated.error;
        if (words.empty() || words.back() != '\n') words = "error: " + words + "\n";
        SetError(errorMsgs, words);
        return D3DXERR_INVALIDDATA;
    }
    std::vector<ShaderSection> sections{{d3d9sim::internal::kTagSource, text}};
    const std::string macros = MacroText(defines);
    if (!macros.empty()) sections.push_back({d3d9sim::internal::kTagMacros, macros});
    sections.push_back({d3d9sim::internal::kTagFlags, std::to_string(flags)});
    // The assembled code loses its first and last token here because BuildShaderCode writes its
    // own around the comment blocks.
    const auto code = d3d9sim::internal::BuildShaderCode(
        version, sections, std::vector<DWORD>(assembled.begin() + 1, assembled.end() - 1));
    *shader = MakeBuffer(code.data(), code.size() * sizeof(DWORD));
    return D3D_OK;
}

HRESULT D3DXCompileShader(LPCSTR srcData, UINT srcDataLen, const D3DXMACRO* defines, LPD3DXINCLUDE, LPCSTR functionName,
                          LPCSTR profile, DWORD flags, LPD3DXBUFFER* shader, LPD3DXBUFFER* errorMsgs,
                          LPD3DXCONSTANTTABLE* constantTable)
{
    if (shader) *shader = nullptr;
    if (errorMsgs) *errorMsgs = nullptr;
    if (constantTable) *constantTable = nullptr;
    // A bad request (missing pointer, unknown or vertex profile) returns D3DERR_INVALIDCALL; a
    // fault in the source itself returns E_FAIL further down.
    if (!srcData || !shader || !profile || !functionName) return D3DERR_INVALIDCALL;
    const DWORD version = VersionFromName(profile);
    // VersionFromName accepts dots for the assembler's first statement, but a profile with dots is
    // refused.
    if (!version || std::strchr(profile, '.')) {
        SetError(errorMsgs, std::string("error: invalid target profile '") + profile + "'\n");
        return D3DERR_INVALIDCALL;
    }
    const std::string text(srcData, strnlen(srcData, srcDataLen));
    if ((version & 0xFFFF0000u) != 0xFFFF0000u) {
        SetError(errorMsgs, std::string("error: only pixel shader profiles are compiled, not '") + profile + "'\n");
        return D3DERR_INVALIDCALL;
    }
    // Checked before the compiler runs, so a missing entry point gets its own message naming it.
    if (!DefinesFunction(text, functionName)) {
        SetError(errorMsgs, std::string("error: entry point '") + functionName + "' not found\n");
        return E_FAIL;
    }
    std::vector<d3d9sim::internal::ShaderMacro> macroList;
    for (const D3DXMACRO* m = defines; m && m->Name; ++m)
        macroList.push_back({m->Name, m->Definition ? m->Definition : ""});
    const auto compiled = d3d9sim::internal::CompilePixelShaderText(text, macroList, functionName);
    if (!compiled.ok) {
        SetError(errorMsgs, compiled.messages);
        return E_FAIL;
    }
    std::vector<ShaderSection> sections{{d3d9sim::internal::kTagSource, text},
                                        {d3d9sim::internal::kTagEntry, functionName},
                                        {d3d9sim::internal::kTagProfile, profile},
                                        {d3d9sim::internal::kTagFlags, std::to_string(flags)}};
    const std::string macros = MacroText(defines);
    if (!macros.empty()) sections.push_back({d3d9sim::internal::kTagMacros, macros});
    sections.push_back({d3d9sim::internal::kTagGlsl, compiled.glsl});
    // No instructions are passed: the GLSL section is what carries the program.
    const auto code = d3d9sim::internal::BuildShaderCode(version, sections);
    *shader = MakeBuffer(code.data(), code.size() * sizeof(DWORD));
    return D3D_OK;
}

// Reads the first token without checking it; a null function gives 0.
DWORD D3DXGetShaderVersion(const DWORD* function) { return function ? function[0] : 0; }
