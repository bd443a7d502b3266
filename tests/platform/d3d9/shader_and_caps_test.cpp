// The shader front ends, shader creation against the profile's versions, and
// the Direct3D object's capability and format answers.
#include <cstring>
#include <string>
#include <vector>

#include "d3d9/d3dx9.h"
#include "d3d9_fixture.h"

namespace {

using d3d9test::DeviceTest;

// Sends shader text through the D3DX assembler and compiler, hands the resulting tokens to
// simulated devices, and questions the Direct3D object about formats, modes and multisampling.
// Successful text becomes a code buffer, then a shader object whose source, macros and profile can
// be read back; refused text must leave no code and, where checked, a message naming the trouble.
// What a device accepts depends on its profile, so several fixtures and cases choose another card
// or other creation flags. The profile is global state read when the Direct3D object is made, so
// tests that set it themselves put the default back. The last part runs ValidateDevice over a
// table of stage set-ups on a large and a small card.
std::string Text(ID3DXBuffer* b)
{
    return b ? std::string(static_cast<const char*>(b->GetBufferPointer())) : std::string();
}

// Runs on the device the base fixture makes, with its default profile and flags. The helper below
// is for texts where only success matters.
class ShaderTest : public DeviceTest {
protected:
    // The text compiles for ps_2_0 into code, without messages.
    static void ExpectCompiles(const char* text)
    {
        ID3DXBuffer* code = nullptr;
        ID3DXBuffer* errors = nullptr;
        // The compiler's messages are streamed into the failure, so a text that stops compiling
        // says why.
        EXPECT_EQ(D3DXCompileShader(text, static_cast<UINT>(std::strlen(text)), nullptr, nullptr, "main", "ps_2_0", 0,
                                    &code, &errors, nullptr),
                  D3D_OK)
            << (errors ? Text(errors) : std::string());
        // Not an assertion that stops, so the buffers below are still released after a failure.
        EXPECT_NE(code, nullptr);
        if (code) code->Release();
        if (errors) errors->Release();
    }
};

TEST_F(ShaderTest, AssembledTextBecomesAVertexShaderThatKeepsIt)
{
    // The version comes after a comment, a #define and some leading blanks, so the assembler has
    // to look past all three to find it.
    const std::string src = "; ocean\n#define X 1\n  vs.1.1\ndcl_position v0\nm4x4 oPos, v0, c0\n";
    // A macro list has no count; the pair of null pointers ends it.
    const D3DXMACRO defines[] = {{"SHADOW", "1"}, {nullptr, nullptr}};
    ID3DXBuffer* code = nullptr;
    ID3DXBuffer* errors = nullptr;
    ASSERT_EQ(D3DXAssembleShader(src.c_str(), static_cast<UINT>(src.size()), defines, nullptr,
                                 D3DXSHADER_SKIPVALIDATION, &code, &errors),
              D3D_OK);
    EXPECT_EQ(errors, nullptr);
    const auto* tokens = static_cast<const DWORD*>(code->GetBufferPointer());
    // The first token of the code is its version.
    EXPECT_EQ(D3DXGetShaderVersion(tokens), static_cast<DWORD>(D3DVS_VERSION(1, 1)));
    EXPECT_EQ(tokens[code->GetBufferSize() / 4 - 1], 0x0000FFFFu) << "ends with the end token";
    IDirect3DVertexShader9* vs = nullptr;
    ASSERT_EQ(dev_->CreateVertexShader(tokens, &vs), D3D_OK);
    // The shader was made from the tokens alone and still gives back the text exactly, including
    // the comment and the #define.
    EXPECT_EQ(d3d9sim::ShaderSource(vs), src);
    // Macros passed by the caller are kept apart from the source, one NAME=value line each; the
    // #define in the text is not among them.
    EXPECT_EQ(d3d9sim::DescribeShader(vs).macros, "SHADOW=1\n");
    UINT size = 0;
    // With a null buffer GetFunction only reports the size in bytes.
    vs->GetFunction(nullptr, &size);
    EXPECT_EQ(size, code->GetBufferSize());
    IDirect3DPixelShader9* ps = nullptr;
    EXPECT_EQ(dev_->CreatePixelShader(tokens, &ps), D3DERR_INVALIDCALL) << "vertex code is no pixel shader";
    dev_->SetVertexShader(vs);
    // Unbound before the release, so the device is not left pointing at a shader that is gone.
    dev_->SetVertexShader(nullptr);
    vs->Release();
    code->Release();
}

// Covers the life of a binding: setting and counting, getting with a reference, and recording into
// a state block without touching the device until Apply.
TEST_F(ShaderTest, BoundShadersComeBackCountedAndStateBlocksRecordThem)
{
    // The caller owns the returned buffer. Null comes back on failure, which the assertions below
    // catch before it is used.
    const auto assemble = [](const char* src) {
        ID3DXBuffer* code = nullptr;
        EXPECT_EQ(D3DXAssembleShader(src, static_cast<UINT>(std::strlen(src)), nullptr, nullptr, 0, &code, nullptr),
                  D3D_OK)
            << src;
        return code;
    };
    ID3DXBuffer* vsCode = assemble("vs.1.1\n");
    ID3DXBuffer* psCode = assemble("ps.2.0\n");
    ASSERT_NE(vsCode, nullptr);
    ASSERT_NE(psCode, nullptr);
    IDirect3DVertexShader9* vs = nullptr;
    IDirect3DPixelShader9* ps = nullptr;
    ASSERT_EQ(dev_->CreateVertexShader(static_cast<const DWORD*>(vsCode->GetBufferPointer()), &vs), D3D_OK);
    ASSERT_EQ(dev_->CreatePixelShader(static_cast<const DWORD*>(psCode->GetBufferPointer()), &ps), D3D_OK);
    // The shaders are used long after this, so they cannot depend on the code buffers.
    vsCode->Release();
    psCode->Release();

    EXPECT_EQ(dev_->GetVertexShader(nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(dev_->GetPixelShader(nullptr), D3DERR_INVALIDCALL);
    // Starts the counters from zero, so only the three calls below are counted.
    recorder_->Clear();
    ASSERT_EQ(dev_->SetVertexShader(vs), D3D_OK);
    ASSERT_EQ(dev_->SetVertexShader(vs), D3D_OK);
    ASSERT_EQ(dev_->SetPixelShader(ps), D3D_OK);
    const d3d9sim::FrameStats& stats = recorder_->Current().stats;
    // The first vertex shader and the pixel shader are changes; setting the same vertex shader
    // again is counted as redundant instead.
    EXPECT_EQ(stats.shaderChanges, 2u);
    EXPECT_EQ(stats.redundantStateCalls, 1u);

    IDirect3DVertexShader9* gotVs = nullptr;
    IDirect3DPixelShader9* gotPs = nullptr;
    ASSERT_EQ(dev_->GetVertexShader(&gotVs), D3D_OK);
    ASSERT_EQ(dev_->GetPixelShader(&gotPs), D3D_OK);
    EXPECT_EQ(gotVs, vs);
    EXPECT_EQ(gotPs, ps);
    // Handed out with a reference of its own (binding takes none), so the
    // creator's reference is what remains.
    EXPECT_EQ(gotVs->Release(), 1u);
    EXPECT_EQ(gotPs->Release(), 1u);

    // Set while recording: the block holds the change, the device keeps its
    // shaders until the block is applied.
    ASSERT_EQ(dev_->BeginStateBlock(), D3D_OK);
    // Null is a value to record like any other: applying the block must unbind both shaders.
    ASSERT_EQ(dev_->SetVertexShader(nullptr), D3D_OK);
    ASSERT_EQ(dev_->SetPixelShader(nullptr), D3D_OK);
    IDirect3DStateBlock9* block = nullptr;
    ASSERT_EQ(dev_->EndStateBlock(&block), D3D_OK);
    ASSERT_EQ(dev_->GetVertexShader(&gotVs), D3D_OK);
    EXPECT_EQ(gotVs, vs);
    // This Get added a reference too; without the release the shader would outlive the test.
    gotVs->Release();
    ASSERT_EQ(block->Apply(), D3D_OK);
    ASSERT_EQ(dev_->GetVertexShader(&gotVs), D3D_OK);
    ASSERT_EQ(dev_->GetPixelShader(&gotPs), D3D_OK);
    // Nothing is bound now, so the getters hand out null and there is no reference to release.
    EXPECT_EQ(gotVs, nullptr);
    EXPECT_EQ(gotPs, nullptr);
    block->Release();
    vs->Release();
    ps->Release();
}

// An empty text, an instruction without a version line, a version the assembler does not take and
// an unknown prefix must all fail alike, with a message that speaks of the version.
TEST_F(ShaderTest, AssemblerRefusesTextWithoutAVersion)
{
    const char* bad[] = {"", "mov r0, v0\n", "vs.4.0\n", "xs_1_1\n"};
    for (const char* src : bad) {
        ID3DXBuffer* code = nullptr;
        ID3DXBuffer* errors = nullptr;
        EXPECT_EQ(D3DXAssembleShader(src, static_cast<UINT>(std::strlen(src)), nullptr, nullptr, 0, &code, &errors),
                  D3DXERR_INVALIDDATA)
            << src;
        // A refusal has to leave the code pointer null, so that a caller testing only the pointer
        // is not misled.
        EXPECT_EQ(code, nullptr);
        ASSERT_NE(errors, nullptr);
        EXPECT_NE(Text(errors).find("version"), std::string::npos);
        errors->Release();
    }
}

// Here the version line is good and a later line is wrong, so the message has to lead to that
// line.
TEST_F(ShaderTest, AssemblerErrorsComeBackWithTheirMessages)
{
    const struct {
        const char* text;
        // A piece of text the message must contain: the offending word where there is one,
        // otherwise just "error". The rest of the wording is left free.
        const char* mentions;
    } cases[] = {
        {"vs_1_1\nmov oPos, r99\n", "r99"},
        {"vs_1_1\ndcl_position v0\nfrobnicate oPos, v0\n", "frobnicate"},
        {"ps_2_0\nmov oC0, c0\nmov oC0,\n", "error"},
        // Assembles, but reads an output register: the device could not run it.
        {"vs_1_1\ndcl_position v0\nm4x4 oPos, v0, c0\nmul oD0, v0, oC0\n", "error"},
        // Constant indices no register has, one of them past any number.
        {"vs_1_1\ndcl_position v0\nm4x4 oPos, v0, c[100000000000000000000000000]\n", "c[100000000000000000000000000]"},
        {"vs_1_1\ndcl_position v0\nm4x4 oPos, v0, c[18446744073709551615+1]\n", "c[18446744073709551615+1]"},
    };
    for (const auto& c : cases) {
        ID3DXBuffer* code = nullptr;
        ID3DXBuffer* errors = nullptr;
        EXPECT_EQ(
            D3DXAssembleShader(c.text, static_cast<UINT>(std::strlen(c.text)), nullptr, nullptr, 0, &code, &errors),
            D3DXERR_INVALIDDATA)
            << c.text;
        EXPECT_EQ(code, nullptr);
        ASSERT_NE(errors, nullptr) << c.text;
        EXPECT_NE(Text(errors).find(c.mentions), std::string::npos) << Text(errors);
        errors->Release();
    }
}

// The three texts end inside a single or double quote, one of them in the middle of a line after a
// '#'. The call has to return with an error instead of searching on past the end.
TEST_F(ShaderTest, AssemblerReturnsFromAQuoteLeftOpenAtTheEndOfTheText)
{
    // The text up to its end is all there is: the quote is never closed.
    for (const char* text : {"vs.1.1\n'", "vs_1_1\ndcl_position v0\nm4x4#'Po", "vs.1.1\n\"Po"}) {
        ID3DXBuffer* code = nullptr;
        ID3DXBuffer* errors = nullptr;
        EXPECT_EQ(D3DXAssembleShader(text, static_cast<UINT>(std::strlen(text)), nullptr, nullptr, 0, &code, &errors),
                  D3DXERR_INVALIDDATA)
            << text;
        EXPECT_EQ(code, nullptr);
        // Unlike the other refusals, these need not come with a message, so null is accepted here.
        if (errors) errors->Release();
    }
    // A last line without its line end still assembles.
    const char* text = "vs.1.1\ndcl_position v0\nmov oPos, v0";
    ID3DXBuffer* code = nullptr;
    // The null in place of `errors` is allowed: a caller that does not want messages need not take
    // them.
    ASSERT_EQ(D3DXAssembleShader(text, static_cast<UINT>(std::strlen(text)), nullptr, nullptr, 0, &code, nullptr),
              D3D_OK);
    ASSERT_NE(code, nullptr);
    code->Release();
}

// Besides plain mistakes, the table holds texts that are stopped before they reach the front end,
// and each must still look to the caller like an ordinary compile error.
TEST_F(ShaderTest, CompilerErrorsComeBackWithTheirMessages)
{
    // In the last case the literal is split after \x02 on purpose: a hex escape takes all hex
    // digits that follow, so the next "2e" would otherwise become part of it.
    const struct {
        const char* text;
        const char* profile;
        // E_FAIL is for a text that does not compile. The vs_2_0 case has a valid text and fails
        // for its profile, so it gets D3DERR_INVALIDCALL and a message naming the profile.
        HRESULT result;
        const char* mentions;
    } cases[] = {
        {"float4 main() : COLOR { return undefinedThing; }", "ps_2_0", E_FAIL, "undefinedThing"},
        {"float4 main() : COLOR { return float4(1, 0, 0, 1) }", "ps_2_0", E_FAIL, "error"},
        {"float4 main(float4 p : POSITION) : POSITION { return p; }", "vs_2_0", D3DERR_INVALIDCALL, "vs_2_0"},
        // A sampler and then a value under one name, directly or through a
        // macro: refused as a redefinition, where the front end would crash.
        {"sampler W;float W;float4 main():COLOR{return 0;}", "ps_2_0", E_FAIL, "redefinition of 'W'"},
        {"sampler W;float W;main(", "ps_2_0", E_FAIL, "redefinition of 'W'"},
        {"sampler r;int r main()", "ps_2_0", E_FAIL, "redefinition of 'r'"},
        {"#define D float W;\nsampler2D W; D float4 main():COLOR{return 0;}", "ps_2_0", E_FAIL, "redefinition of 'W'"},
        // A parameter's array size not closed by its ']': refused, where the
        // front end would crash; through a macro too.
        {"float4 main(float2 uv[0COORD0) : COLOR { return 0; }", "ps_2_0", E_FAIL, "closing ']'"},
        {"float4 main(float2 uv[2 TEXCOORD0]) : COLOR { return 0; }", "ps_2_0", E_FAIL, "closing ']'"},
        {"float4 main(float2 uv[2, 3]) : COLOR { return 0; }", "ps_2_0", E_FAIL, "closing ']'"},
        {"#define N 2 TEXCOORD0\nfloat4 main(float2 uv[N]) : COLOR { return 0; }", "ps_2_0", E_FAIL, "closing ']'"},
        {"float4 main(float2 uv[2) : COLOR { return 0; }", "ps_2_0", E_FAIL, "closing ']'"},
        {"float4 k[2; float4 main() : COLOR { return k[0]; }", "ps_2_0", E_FAIL, "closing ']'"},
        // A declaration after a structure left open: refused, where the front
        // end would crash.
        {"float4 P;\nstruct S { float2 uv : TEXCOORD0; float4 P;\nstruct S { float2 uv : TEXCOORD0; };\n"
         "float4 main(float2 t : TEXCOORD0) : COLOR { return P; }",
         "ps_2_0", E_FAIL, "closing '}'"},
        {"float4 main() : COLOR { return 0; }}", "ps_2_0", E_FAIL, "'}'"},
        {"float4 P;\nhalf4 main(float2 t : TEXCOORD0) : COLOR { float2 uv : TEXCOORD0; };\nhalf4 m float4 main(n(f",
         "ps_2_0", E_FAIL, "')'"},
        // Bytes the preprocessor refuses inside the open bracket: its
        // messages, where the front end would crash.
        {"float4 main(float3 uv[sa\x95pl\xfe\x02"
         "2eDr\xffIR",
         "ps_2_0", E_FAIL, "error"},
    };
    for (const auto& c : cases) {
        ID3DXBuffer* code = nullptr;
        ID3DXBuffer* errors = nullptr;
        EXPECT_EQ(D3DXCompileShader(c.text, static_cast<UINT>(std::strlen(c.text)), nullptr, nullptr, "main", c.profile,
                                    0, &code, &errors, nullptr),
                  c.result)
            << c.text;
        EXPECT_EQ(code, nullptr);
        // Needed before Text is searched, and the case's text is printed so the failing row can be
        // found.
        ASSERT_NE(errors, nullptr) << c.text;
        EXPECT_NE(Text(errors).find(c.mentions), std::string::npos) << Text(errors);
        errors->Release();
    }
}

TEST_F(ShaderTest, AFrontEndCrashIsTheCompilersErrorAndTheNextShaderStillCompiles)
{
    // A parameter without a name passes every check before the HLSL front
    // end, which crashes on it.
    const char* text = "float4 main(float2 :uv : TEXCOORD0) : COLOR { return 0; }";
    ID3DXBuffer* code = nullptr;
    ID3DXBuffer* errors = nullptr;
    EXPECT_EQ(D3DXCompileShader(text, static_cast<UINT>(std::strlen(text)), nullptr, nullptr, "main", "ps_2_0", 0,
                                &code, &errors, nullptr),
              E_FAIL);
    EXPECT_EQ(code, nullptr);
    ASSERT_NE(errors, nullptr);
    // The whole message is compared, line end included, so a change in its wording has to be made
    // here as well.
    EXPECT_EQ(Text(errors), "error: the HLSL compiler crashed with signal 11 on this shader\n");
    errors->Release();
    // An ordinary shader straight afterwards shows that the crash stayed contained and left
    // nothing behind that spoils the next compile.
    ExpectCompiles("float4 main(float2 uv : TEXCOORD0) : COLOR { return float4(uv, 0, 1); }");
}

// The counterpart of the redefinition cases: these repeated names are legal, and a check by name
// alone must not refuse them.
TEST_F(ShaderTest, NamesRepeatedInSemanticsInitialisersAndOverloadsAreNoRedefinition)
{
    // `low` and `high` come again after '?' and ':', where a name could look like a semantic.
    // `tint` has both a register and an initialiser, and the two `shade` functions differ only in
    // their parameter type.
    const char* text =
        "static const float low = 0.25;\n"
        "static const float high = 0.75;\n"
        "float flag : register(c0);\n"
        "static const float pick = flag ? low : high;\n"
        "float4 tint : register(c1) = {1, 1, 1, 1};\n"
        "float4 shade(float v) { return tint * v; }\n"
        "float4 shade(float2 v) { return tint * v.x; }\n"
        "float4 main(float2 t : TEXCOORD0) : COLOR { return shade(pick) + shade(t); }\n";
    ExpectCompiles(text);
}

// The counterpart of the closing ']' cases: sizes and indexes that hold more than a single number
// but do close.
TEST_F(ShaderTest, ArraySizesAndIndexesOfEveryShapeStillCompile)
{
    // Sizes come as a macro that expands to (1 + 1), as a hex number times a suffixed one (4
    // elements) and as a parameter's size. Indexes hold casts, calls, a conditional, an exponent
    // and nested parentheses, one followed by a swizzle.
    const char* text =
        "#define COUNT (1 + 1)\n"
        "static const float4 k[COUNT] = {float4(1, 0, 0, 1), float4(0, 1, 0, 1)};\n"
        "float4 c[0x2 * 2u] : register(c0);\n"
        "float4 pick(float4 v[2], int i) { return v[i]; }\n"
        "float4 main(float2 t : TEXCOORD0) : COLOR\n"
        "{\n"
        "    int i = (int)t.x;\n"
        "    return pick(k, i & 1) + c[int(t.y) + 1] + k[t.x > 1.5e-1f ? 0 : 1] + c[(i + 1) % 4].xyzw;\n"
        "}\n";
    ExpectCompiles(text);
}

// Every text here must assemble, so a refusal can only come from the device comparing the code
// with its card.
TEST_F(ShaderTest, CreationRefusesCodeTheCardCannotRun)
{
    // Returns a copy of the tokens, so the buffer can be released here; an empty vector means the
    // text did not assemble.
    const auto assemble = [](const char* src) {
        ID3DXBuffer* code = nullptr;
        EXPECT_EQ(D3DXAssembleShader(src, static_cast<UINT>(std::strlen(src)), nullptr, nullptr, 0, &code, nullptr),
                  D3D_OK)
            << src;
        std::vector<DWORD> out;
        if (code) {
            const auto* p = static_cast<const DWORD*>(code->GetBufferPointer());
            // GetBufferSize counts bytes and a token has four.
            out.assign(p, p + code->GetBufferSize() / 4);
            code->Release();
        }
        return out;
    };
    // The default card runs vs 2.0 / ps 2.0 with 256 vertex constants.
    const struct {
        // The register limits are tried from both sides. m4x4 reads four rows, so c252 reaches
        // c255, the last of 256 constants, while c300 lies beyond. For ps 2.0, c31 is the last
        // constant and c32 the first too many.
        const char* text;
        HRESULT result;
    } cases[] = {
        {"vs_1_1\ndcl_position v0\nm4x4 oPos, v0, c252\n", D3D_OK},
        {"vs_1_1\ndcl_position v0\nmov oPos, c300\n", D3DERR_INVALIDCALL},
        {"vs_3_0\ndcl_position v0\ndcl_position o0\nmov o0, v0\n", D3DERR_INVALIDCALL},
        {"ps_2_0\nmov oC0, c31\n", D3D_OK},
        {"ps_2_0\nmov oC0, c32\n", D3DERR_INVALIDCALL},
        {"ps_3_0\nmov oC0, c0\n", D3DERR_INVALIDCALL},
    };
    for (const auto& c : cases) {
        const std::vector<DWORD> code = assemble(c.text);
        ASSERT_FALSE(code.empty()) << c.text;
        HRESULT hr;
        // The high half of the version token tells the kinds apart: 0xFFFE for vertex code, 0xFFFF
        // for pixel code. The low half holds the version number.
        if ((code[0] & 0xFFFF0000u) == 0xFFFE0000u) {
            IDirect3DVertexShader9* vs = nullptr;
            hr = dev_->CreateVertexShader(code.data(), &vs);
            // Only an accepted shader exists to be released; the pointer starts as null for the
            // refused ones.
            if (vs) vs->Release();
        } else {
            IDirect3DPixelShader9* ps = nullptr;
            hr = dev_->CreatePixelShader(code.data(), &ps);
            if (ps) ps->Release();
        }
        EXPECT_EQ(hr, c.result) << c.text;
    }
    // Byte code with an opcode Direct3D 9 does not have.
    const DWORD unknown[] = {D3DVS_VERSION(1, 1), 0x0000ABCD, 0x800F0000, 0x0000FFFF};
    IDirect3DVertexShader9* vs = nullptr;
    EXPECT_EQ(dev_->CreateVertexShader(unknown, &vs), D3DERR_INVALIDCALL);
}

// Follows a text from compile to shader object, and separates a missing entry point (E_FAIL) from
// an unknown profile (D3DERR_INVALIDCALL).
TEST_F(ShaderTest, CompilerChecksProfileAndEntryPoint)
{
    const std::string src = "sampler2D s;\nfloat4 main(float2 uv : TEXCOORD0) : COLOR { return tex2D(s, uv); }";
    // A macro may have a null value. It is then kept as a name with nothing after the equals sign,
    // "SHADOW_TEX=".
    const D3DXMACRO defines[] = {{"ENV", "2"}, {"SHADOW_TEX", nullptr}, {nullptr, nullptr}};
    struct Case {
        const char* entry;
        const char* profile;
        HRESULT result;
        DWORD version;
    };
    // The ps_2_a profile writes version 2.1 into its code, which is how the device can tell it
    // from plain ps_2_0.
    const Case cases[] = {
        {"main", "ps_2_0", D3D_OK, D3DPS_VERSION(2, 0)},
        {"main", "ps_2_a", D3D_OK, D3DPS_VERSION(2, 1)},
        {"mainx", "ps_2_0", E_FAIL, 0},
        {"main", "ps_9_9", D3DERR_INVALIDCALL, 0},
    };
    for (const auto& c : cases) {
        ID3DXBuffer* code = nullptr;
        ID3DXBuffer* errors = nullptr;
        // A non-null start value that is never followed: finding null afterwards proves the
        // compiler wrote to the pointer, on success and failure alike.
        ID3DXConstantTable* table = reinterpret_cast<ID3DXConstantTable*>(1);
        EXPECT_EQ(D3DXCompileShader(src.c_str(), static_cast<UINT>(src.size()), defines, nullptr, c.entry, c.profile,
                                    D3DXSHADER_PARTIALPRECISION, &code, &errors, &table),
                  c.result)
            << c.entry << " " << c.profile;
        EXPECT_EQ(table, nullptr);
        if (c.result == D3D_OK) {
            ASSERT_NE(code, nullptr);
            const auto* tokens = static_cast<const DWORD*>(code->GetBufferPointer());
            EXPECT_EQ(tokens[0], c.version);
            IDirect3DPixelShader9* ps = nullptr;
            // The default card has ps_2_0: the ps_2_a code is refused.
            EXPECT_EQ(dev_->CreatePixelShader(tokens, &ps),
                      c.version == D3DPS_VERSION(2, 0) ? D3D_OK : D3DERR_INVALIDCALL);
            // Only the ps_2_0 row gets here, which is why the profile below can be a fixed string.
            if (ps) {
                // All of this is read from the shader object, which was given only the tokens;
                // text, macros, entry point, profile and flags must have travelled with the code.
                const auto d = d3d9sim::DescribeShader(ps);
                EXPECT_EQ(d.source, src);
                EXPECT_EQ(d.macros, "ENV=2\nSHADOW_TEX=\n");
                EXPECT_EQ(d.entryPoint, "main");
                EXPECT_EQ(d.profile, "ps_2_0");
                EXPECT_EQ(d.flags, std::to_string(D3DXSHADER_PARTIALPRECISION));
                ps->Release();
            }
            code->Release();
        } else {
            EXPECT_EQ(code, nullptr);
            ASSERT_NE(errors, nullptr);
            errors->Release();
        }
    }
}

// The compiled code of a pixel shader, empty when it does not compile.
struct Compiled {
    // The version token comes first, the comment blocks follow it directly, then the instructions.
    std::vector<DWORD> code;
    // The text of the code's last comment block: the program the compiler
    // made (the blocks before it name the source, macros and entry point).
    std::string Program() const
    {
        std::string last;
        // Starts behind the version token and runs while the low half of a token marks a comment.
        // The first token that is no comment ends the walk.
        for (std::size_t i = 1; i < code.size() && (code[i] & 0xFFFFu) == 0xFFFEu;) {
            const std::size_t words = code[i] >> 16;
            // The high half is the block's length in words, without the marking token. A block
            // with no words or one that would run past the end of the code stops the walk, so
            // nothing outside the vector is read.
            if (words < 1 || i + 1 + words > code.size()) break;
            // The first word of a block is not text and is skipped, hence i + 2 and one word less.
            // Each block replaces the one before, so the last remains.
            last.assign(reinterpret_cast<const char*>(&code[i + 2]), (words - 1) * sizeof(DWORD));
            // Text is padded to whole words; this cuts it at its first zero byte.
            last.resize(std::strlen(last.c_str()));
            // With i = 1 and a length of 3, the next token looked at is number 5.
            i += 1 + words;
        }
        return last;
    }
};
// Messages are not asked for: a text that fails simply gives empty code, which the tests check for
// before comparing.
Compiled CompilePs(const std::string& text, const char* entry, const D3DXMACRO* defines)
{
    ID3DXBuffer* code = nullptr;
    const HRESULT hr = D3DXCompileShader(text.c_str(), static_cast<UINT>(text.size()), defines, nullptr, entry,
                                         "ps_2_0", 0, &code, nullptr, nullptr);
    Compiled out;
    if (SUCCEEDED(hr) && code) {
        const auto* words = static_cast<const DWORD*>(code->GetBufferPointer());
        out.code.assign(words, words + code->GetBufferSize() / sizeof(DWORD));
    }
    if (code) code->Release();
    return out;
}

// The shaders compared return different constants, 0.5 for the first, then 0.75, 0.25 and 1.5, so
// a kept answer handed out for the wrong request cannot look right.
TEST_F(ShaderTest, ARepeatedCompileGivesItsCodeAgainAndMacrosEntryPointsAndTextTellShadersApart)
{
    // A text no other test compiles, so that its first compile is a compile.
    const std::string text =
        "float4 other() : COLOR { return 0.25; }\n"
        "float4 main() : COLOR {\n#if LIT\n return 0.75;\n#else\n return 0.5;\n#endif\n}\n";
    // Under LIT=0 the #else branch is compiled, which returns 0.5; LIT=1 gives 0.75.
    const D3DXMACRO dark[] = {{"LIT", "0"}, {nullptr, nullptr}};
    const D3DXMACRO lit[] = {{"LIT", "1"}, {nullptr, nullptr}};
    const Compiled first = CompilePs(text, "main", dark);
    ASSERT_FALSE(first.code.empty());
    // The same text, macros and entry point: the same code (the kept answer;
    // the field-load benchmark shows what keeping it saves).
    for (int i = 0; i < 3; ++i) EXPECT_EQ(CompilePs(text, "main", dark).code, first.code);
    // Another macro value or entry point is another shader, and so is a text
    // that differs in one byte.
    const Compiled litMain = CompilePs(text, "main", lit);
    const Compiled other = CompilePs(text, "other", dark);
    std::string changed = text;
    // Turns 0.5 into 1.5. The earlier 0.25 and 0.75 do not contain "0.5", so the dark branch is
    // what changes, and the text keeps its length.
    changed[changed.find("0.5")] = '1';
    const Compiled changedMain = CompilePs(changed, "main", dark);
    // Without a program text the comparisons below would say nothing about the compiled result.
    ASSERT_FALSE(first.Program().empty());
    for (const Compiled* c : {&litMain, &other, &changedMain}) {
        ASSERT_FALSE(c->code.empty());
        // Compares the programs and not the whole code: the code also carries source, macros and
        // entry point, so it would differ even if the wrong program had been returned.
        EXPECT_NE(c->Program(), first.Program());
    }
    // After the other compiles, the lit variant must still give its own code.
    EXPECT_EQ(CompilePs(text, "main", lit).code, litMain.code);
}

// A card without hardware transform and lighting, on a device whose flags leave vertex work to
// software.
class NoTnlShaderTest : public DeviceTest {
protected:
    d3d9sim::DeviceProfile Profile() const override { return d3d9sim::DeviceProfile::NoHardwareTnL(); }
    DWORD Flags() const override { return 0x24; }
};

TEST_F(NoTnlShaderTest, SoftwareVertexProcessingRunsShadersTheCardCannot)
{
    const char* src = "vs_2_0\n";
    ID3DXBuffer* code = nullptr;
    // 7 is the length of "vs_2_0\n".
    ASSERT_EQ(D3DXAssembleShader(src, 7, nullptr, nullptr, 0, &code, nullptr), D3D_OK);
    IDirect3DVertexShader9* vs = nullptr;
    // The same version must be accepted although the card has no vertex hardware: in software the
    // card's own limit does not count.
    EXPECT_EQ(dev_->CreateVertexShader(static_cast<const DWORD*>(code->GetBufferPointer()), &vs), D3D_OK);
    EXPECT_TRUE(dev_->GetSoftwareVertexProcessing());
    EXPECT_EQ(dev_->SetSoftwareVertexProcessing(FALSE), D3DERR_INVALIDCALL) << "only a mixed device switches";
    if (vs) vs->Release();
    code->Release();
}

// Differs from the default device only in its creation flags, which let it switch between hardware
// and software vertex processing.
class MixedDeviceTest : public DeviceTest {
protected:
    DWORD Flags() const override { return 0x84; }
};

TEST_F(MixedDeviceTest, SwitchesVertexProcessing)
{
    // A mixed device starts in hardware mode.
    EXPECT_FALSE(dev_->GetSoftwareVertexProcessing());
    ASSERT_EQ(dev_->SetSoftwareVertexProcessing(TRUE), D3D_OK);
    EXPECT_TRUE(dev_->GetSoftwareVertexProcessing());
    float c[4 * 4] = {1, 2, 3, 4};
    // The count is in registers of four floats, so four from 252 end at 255, the last of 256.
    // Starting at 253 the same call would need register 256, and it is refused as a whole.
    EXPECT_EQ(dev_->SetVertexShaderConstantF(252, c, 4), D3D_OK);
    EXPECT_EQ(dev_->SetVertexShaderConstantF(253, c, 4), D3DERR_INVALIDCALL);
    float back[4];
    ASSERT_EQ(dev_->GetVertexShaderConstantF(252, back, 1), D3D_OK);
    // The fourth float of the first register, to see that the constants were stored and not merely
    // accepted.
    EXPECT_EQ(back[3], 4.0f);
    EXPECT_EQ(dev_->SetPixelShaderConstantF(31, c, 1), D3D_OK);
    EXPECT_EQ(dev_->SetPixelShaderConstantF(32, c, 1), D3DERR_INVALIDCALL) << "ps_2_0 has 32 constants";
}

// ---- the Direct3D object

class Direct3DTest : public ::testing::Test {
protected:
    // The profile is global and is taken up by Direct3DCreate9, so it is set just before and put
    // back to the default just after. The object made keeps answering for the profile it was
    // created under.
    void Make(const d3d9sim::DeviceProfile& p)
    {
        d3d9sim::SetDeviceProfile(p);
        d3d_ = Direct3DCreate9(D3D_SDK_VERSION);
        d3d9sim::SetDeviceProfile(d3d9sim::DeviceProfile::Default());
    }
    void TearDown() override
    {
        if (d3d_) {
            // Zero means no other reference is left, so a test that forgets to release its device
            // fails here.
            EXPECT_EQ(d3d_->Release(), 0u);
        }
    }
    IDirect3D9* d3d_ = nullptr;
};

// Makes a fresh Direct3D object for each row, since an object's answers are tied to the profile it
// was created with.
TEST_F(Direct3DTest, FormatQueriesFollowTheProfile)
{
    struct Case {
        const char* profile;
        DWORD usage;
        D3DRESOURCETYPE type;
        D3DFORMAT format;
        HRESULT result;
    };
    // D3DOK_NOAUTOGEN is a success code: the format works as a texture but gets no generated mip
    // levels. It is expected for DXT1 on the default card and for A8R8G8B8 on the card without
    // automatic mipmaps, where plain refusals use D3DERR_NOTAVAILABLE.
    const Case cases[] = {
        {"default", 0, D3DRTYPE_TEXTURE, D3DFMT_A8R8G8B8, D3D_OK},
        {"default", 0, D3DRTYPE_TEXTURE, D3DFMT_DXT3, D3D_OK},
        {"default", 0, D3DRTYPE_TEXTURE, D3DFMT_P8, D3DERR_NOTAVAILABLE},
        {"default", D3DUSAGE_AUTOGENMIPMAP, D3DRTYPE_TEXTURE, D3DFMT_A8R8G8B8, D3D_OK},
        {"default", D3DUSAGE_AUTOGENMIPMAP, D3DRTYPE_TEXTURE, D3DFMT_DXT1, D3DOK_NOAUTOGEN},
        {"default", D3DUSAGE_RENDERTARGET, D3DRTYPE_SURFACE, D3DFMT_R5G6B5, D3D_OK},
        {"default", D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, D3DFMT_A16B16G16R16F, D3D_OK},
        {"default", D3DUSAGE_RENDERTARGET, D3DRTYPE_SURFACE, D3DFMT_DXT1, D3DERR_NOTAVAILABLE},
        {"default", D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D24S8, D3D_OK},
        {"default", D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D32, D3DERR_NOTAVAILABLE},
        {"default", D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_A8R8G8B8, D3DERR_NOTAVAILABLE},
        {"no-automip", D3DUSAGE_AUTOGENMIPMAP, D3DRTYPE_TEXTURE, D3DFMT_A8R8G8B8, D3DOK_NOAUTOGEN},
        {"small", 0, D3DRTYPE_TEXTURE, D3DFMT_DXT1, D3DERR_NOTAVAILABLE},
        {"small", D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, D3DFMT_R16F, D3DERR_NOTAVAILABLE},
    };
    for (const auto& c : cases) {
        const std::string p = c.profile;
        // Any name other than the first two selects the small card, so a new profile name in the
        // table needs a branch here.
        Make(p == "default"      ? d3d9sim::DeviceProfile::Default()
             : p == "no-automip" ? d3d9sim::DeviceProfile::NoAutoMipmaps()
                                 : d3d9sim::DeviceProfile::SmallCaps());
        EXPECT_EQ(d3d_->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, c.usage, c.type, c.format), c.result)
            << c.profile << " usage " << c.usage << " format " << c.format;
        d3d_->Release();
        // Cleared after the release, so TearDown does not release the last object a second time.
        d3d_ = nullptr;
    }
}

TEST_F(Direct3DTest, AdapterModesAndDeviceTypes)
{
    Make(d3d9sim::DeviceProfile::Default());
    EXPECT_EQ(d3d_->GetAdapterCount(), 1u);
    D3DADAPTER_IDENTIFIER9 id;
    ASSERT_EQ(d3d_->GetAdapterIdentifier(0, 0, &id), D3D_OK);
    EXPECT_EQ(id.VendorId, 0x10DEu);
    for (D3DFORMAT f : {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5}) {
        const UINT n = d3d_->GetAdapterModeCount(0, f);
        EXPECT_EQ(n, 8u) << f;
        D3DDISPLAYMODE m;
        // Modes are numbered from 0, so n - 1 is the last and n, tried below, the first to be
        // refused.
        ASSERT_EQ(d3d_->EnumAdapterModes(0, f, n - 1, &m), D3D_OK);
        EXPECT_EQ(m.Format, f);
        EXPECT_EQ(d3d_->EnumAdapterModes(0, f, n, &m), D3DERR_INVALIDCALL);
    }
    // These can be texture or back buffer formats, but the adapter has no display mode in them:
    // the answer is a count of 0, not an error.
    for (D3DFORMAT f : {D3DFMT_A8R8G8B8, D3DFMT_X1R5G5B5, D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4, D3DFMT_A2R10G10B10})
        EXPECT_EQ(d3d_->GetAdapterModeCount(0, f), 0u) << f;
    D3DDISPLAYMODE desktop;
    ASSERT_EQ(d3d_->GetAdapterDisplayMode(0, &desktop), D3D_OK);
    EXPECT_EQ(desktop.Format, D3DFMT_X8R8G8B8);
    // A back buffer may have alpha where the display format has none.
    EXPECT_EQ(d3d_->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, TRUE), D3D_OK);
    EXPECT_EQ(d3d_->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_R5G6B5, D3DFMT_R5G6B5, TRUE), D3DERR_NOTAVAILABLE)
        << "windowed only in the desktop format";
    // The same formats that fail in a window are fine full screen, where the display can change to
    // them.
    EXPECT_EQ(d3d_->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_R5G6B5, D3DFMT_R5G6B5, FALSE), D3D_OK);
    EXPECT_EQ(d3d_->CheckDeviceType(0, D3DDEVTYPE_REF, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, TRUE), D3DERR_NOTAVAILABLE);
    EXPECT_EQ(d3d_->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_D24S8), D3D_OK);
    EXPECT_EQ(d3d_->CheckDeviceFormatConversion(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5), D3D_OK);
    // Copying into a compressed format is not offered as a conversion.
    EXPECT_EQ(d3d_->CheckDeviceFormatConversion(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_DXT1), D3DERR_NOTAVAILABLE);
    D3DCAPS9 caps;
    ASSERT_EQ(d3d_->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
    EXPECT_EQ(caps.MaxTextureBlendStages, 8u);
    EXPECT_TRUE(caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT);
    EXPECT_EQ(caps.VertexShaderVersion, static_cast<DWORD>(D3DVS_VERSION(2, 0)));
}

// The format matters as well as the sample count: 2 samples are refused for DXT1 although it is
// the format, not the count, that is unsuitable.
TEST_F(Direct3DTest, MultiSampleTypesReportQualityLevels)
{
    Make(d3d9sim::DeviceProfile::Default());
    struct Case {
        D3DMULTISAMPLE_TYPE type;
        D3DFORMAT format;
        HRESULT result;
        DWORD quality;
    };
    // 3 and 8 samples are valid types the card lacks, so they are not available; 17 lies beyond
    // the last type, 16 samples, and is an invalid call.
    const Case cases[] = {
        {D3DMULTISAMPLE_NONE, D3DFMT_X8R8G8B8, D3D_OK, 1},
        {D3DMULTISAMPLE_NONMASKABLE, D3DFMT_X8R8G8B8, D3D_OK, 4},
        {D3DMULTISAMPLE_4_SAMPLES, D3DFMT_D24S8, D3D_OK, 1},
        {D3DMULTISAMPLE_3_SAMPLES, D3DFMT_X8R8G8B8, D3DERR_NOTAVAILABLE, 0},
        {D3DMULTISAMPLE_8_SAMPLES, D3DFMT_X8R8G8B8, D3DERR_NOTAVAILABLE, 0},
        {D3DMULTISAMPLE_2_SAMPLES, D3DFMT_DXT1, D3DERR_NOTAVAILABLE, 0},
        {static_cast<D3DMULTISAMPLE_TYPE>(17), D3DFMT_X8R8G8B8, D3DERR_INVALIDCALL, 0},
    };
    for (const auto& c : cases) {
        // A value no case expects, so a query that leaves the output untouched is noticed, also
        // when it fails and must write 0.
        DWORD q = 99;
        EXPECT_EQ(d3d_->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, c.format, TRUE, c.type, &q), c.result) << c.type;
        EXPECT_EQ(q, c.quality) << c.type;
    }
}

TEST_F(Direct3DTest, FullScreenNeedsAModeTheAdapterHas)
{
    Make(d3d9sim::DeviceProfile::Default());
    D3DPRESENT_PARAMETERS pp = d3d9test::WindowedParameters(1024, 768);
    // In a window any size would do; full screen the back buffer must match one of the adapter's
    // modes.
    pp.Windowed = FALSE;
    IDirect3DDevice9* dev = nullptr;
    ASSERT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, d3d9test::FakeWindow(), 0x44, &pp, &dev), D3D_OK);
    D3DDISPLAYMODE mode;
    dev->GetDisplayMode(0, &mode);
    EXPECT_EQ(mode.Width, 1024u);
    // 1000 x 768 is no mode. Only the width changes, so both refusals below are due to it.
    pp.BackBufferWidth = 1000;
    EXPECT_EQ(dev->Reset(&pp), D3DERR_INVALIDCALL);
    // The refused Reset must not have left extra references on the device.
    EXPECT_EQ(dev->Release(), 0u);
    IDirect3DDevice9* none = nullptr;
    EXPECT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, d3d9test::FakeWindow(), 0x44, &pp, &none), D3DERR_INVALIDCALL);
    EXPECT_EQ(none, nullptr);
}

}  // namespace

namespace {

// The default card with its ps 2.0 extension caps raised. The pixel shader version itself stays as
// it was, which is what the second half of the test relies on.
class ExtendedPixelShaderTest : public DeviceTest {
protected:
    d3d9sim::DeviceProfile Profile() const override
    {
        auto p = d3d9sim::DeviceProfile::Default();
        // In order: capability flags, dynamic flow control depth, temporary registers, static flow
        // control depth and instruction slots.
        p.caps.PS20Caps = {D3DPS20CAPS_ARBITRARYSWIZZLE, 0, 22, 0, 512};
        return p;
    }
};

TEST_F(ExtendedPixelShaderTest, TwoXCodeRunsWhenTheCardOffersTheExtensions)
{
    const char* src = "float4 main() : COLOR { return 1; }";
    ID3DXBuffer* code = nullptr;
    // 35 is the length of `src`, so it has to change together with the text.
    ASSERT_EQ(D3DXCompileShader(src, 35, nullptr, nullptr, "main", "ps_2_a", 0, &code, nullptr, nullptr), D3D_OK);
    IDirect3DPixelShader9* ps = nullptr;
    EXPECT_EQ(dev_->CreatePixelShader(static_cast<const DWORD*>(code->GetBufferPointer()), &ps), D3D_OK);
    if (ps) ps->Release();
    code->Release();
    ASSERT_EQ(D3DXCompileShader(src, 35, nullptr, nullptr, "main", "ps_3_0", 0, &code, nullptr, nullptr), D3D_OK);
    // The extensions widen version 2 only: ps_3_0 compiles, yet the device still refuses it.
    EXPECT_EQ(dev_->CreatePixelShader(static_cast<const DWORD*>(code->GetBufferPointer()), &ps), D3DERR_INVALIDCALL);
    code->Release();
}

TEST_F(ShaderTest, ByteCodeWithLiteralsReadsToItsEndToken)
{
    // ps_2_0: def c0, with a literal that looks like the end token, then end.
    const DWORD code[] = {D3DPS_VERSION(2, 0), 0x05000051, 0xA00F0000, 0x0000FFFF, 0x3F800000, 0, 0, 0x0000FFFF};
    IDirect3DPixelShader9* ps = nullptr;
    ASSERT_EQ(dev_->CreatePixelShader(code, &ps), D3D_OK);
    UINT size = 0;
    ps->GetFunction(nullptr, &size);
    // All eight tokens, 32 bytes. A reader that took the first literal for the end token would
    // stop after four and report 16.
    EXPECT_EQ(size, sizeof code);
    // This code was written by hand and has no comment blocks, so there is no source to give back.
    EXPECT_EQ(d3d9sim::ShaderSource(ps), "");
    ps->Release();
    // The first token is neither a vertex nor a pixel shader version, so the code is refused even
    // though it ends properly.
    const DWORD notShader[] = {0x12345678, 0x0000FFFF};
    EXPECT_EQ(dev_->CreatePixelShader(notShader, &ps), D3DERR_INVALIDCALL);
}

// One row of the ValidateDevice table: which card, what to set on the device, and the answer
// expected.
struct ValidateCase {
    const char* name;
    bool smallCard;
    // The texture is null on the small card, which refuses to create it, so a set-up used there
    // must not touch it.
    void (*setup)(IDirect3DDevice9*, IDirect3DTexture9* npot);
    HRESULT result;
};

// Does not build on DeviceTest, because each row picks its own profile; the test therefore creates
// and releases everything itself.
class ValidateDeviceTest : public ::testing::TestWithParam<ValidateCase> {};

TEST_P(ValidateDeviceTest, ChecksStagesAgainstTheCaps)
{
    const ValidateCase& c = GetParam();
    // Taken before anything is created, so the check at the end finds any object left alive.
    const long baseline = d3d9sim::LiveObjectCount();
    d3d9sim::SetDeviceProfile(c.smallCard ? d3d9sim::DeviceProfile::SmallCaps() : d3d9sim::DeviceProfile::Default());
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    D3DPRESENT_PARAMETERS pp = d3d9test::WindowedParameters();
    IDirect3DDevice9* dev = nullptr;
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, d3d9test::FakeWindow(), 0x44, &pp, &dev), D3D_OK);
    IDirect3DTexture9* npot = nullptr;
    // 100 x 60 is not a power of two in either direction. The small card refuses it even with a
    // single level; on the default card 0 levels asks for the full mip chain, which the mip-mapped
    // case needs.
    ASSERT_EQ(dev->CreateTexture(100, 60, c.smallCard ? 1 : 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &npot, nullptr),
              c.smallCard ? D3DERR_INVALIDCALL : D3D_OK);
    c.setup(dev, npot);
    // Neither 0 nor 1, so the check below proves ValidateDevice wrote the count: one pass when the
    // set-up is valid, 0 when it is refused.
    DWORD passes = 7;
    EXPECT_EQ(dev->ValidateDevice(&passes), c.result) << c.name;
    EXPECT_EQ(passes, c.result == D3D_OK ? 1u : 0u);
    if (npot) npot->Release();
    // The texture may still be bound at this point; the device has to let go of it, or the object
    // count below will not match.
    EXPECT_EQ(dev->Release(), 0u);
    d3d->Release();
    d3d9sim::SetDeviceProfile(d3d9sim::DeviceProfile::Default());
    EXPECT_EQ(d3d9sim::LiveObjectCount(), baseline);
}

// Stage 0 is active by default and stage 1 is not, so giving stage 1 an operation makes two.
void TwoStages(IDirect3DDevice9* d, IDirect3DTexture9*)
{
    d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE2X);
}
void ThreeStages(IDirect3DDevice9* d, IDirect3DTexture9* t)
{
    // Stage 1 has to be on first: the chain ends at the first disabled stage, and stage 2 alone
    // would not count.
    TwoStages(d, t);
    d->SetTextureStageState(2, D3DTSS_COLOROP, D3DTOP_ADD);
}
void DotProduct(IDirect3DDevice9* d, IDirect3DTexture9*)
{
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_DOTPRODUCT3);
}
// The argument alone is enough for a refusal on the small card, though stage 0 keeps its default
// operation.
void TempArgument(IDirect3DDevice9* d, IDirect3DTexture9*) { d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEMP); }
// Makes its own 8 x 8 texture because the case also runs on the small card, where the one passed
// in is null. Its reference is dropped once the texture is bound.
void Anisotropic(IDirect3DDevice9* d, IDirect3DTexture9*)
{
    IDirect3DTexture9* t = nullptr;
    d->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr);
    d->SetTexture(0, t);
    t->Release();
    d->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_ANISOTROPIC);
}
// Sets no address mode: wrapping is the default, and it is what conflicts with this texture's
// size.
void WrappedNpot(IDirect3DDevice9* d, IDirect3DTexture9* t) { d->SetTexture(0, t); }
// Clamping both directions is what makes the same texture acceptable.
void ClampedNpot(IDirect3DDevice9* d, IDirect3DTexture9* t)
{
    d->SetTexture(0, t);
    d->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    d->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
}
void MipMappedNpot(IDirect3DDevice9* d, IDirect3DTexture9* t)
{
    // Starts from the accepted set-up, so the mip filter is the only thing left that can cause the
    // conflict.
    ClampedNpot(d, t);
    d->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
}
void Nothing(IDirect3DDevice9*, IDirect3DTexture9*) {}

// Most set-ups are listed for both cards, or beside a close variant that passes, so that a refusal
// is tied to one cap. The three texture size cases run only on the default card, the one that can
// create the texture.
INSTANTIATE_TEST_SUITE_P(
    Cards, ValidateDeviceTest,
    ::testing::Values(ValidateCase{"default stages", false, Nothing, D3D_OK},
                      ValidateCase{"three stages", false, ThreeStages, D3D_OK},
                      ValidateCase{"three stages on two", true, ThreeStages, D3DERR_TOOMANYOPERATIONS},
                      ValidateCase{"two stages on two", true, TwoStages, D3D_OK},
                      ValidateCase{"dot product", false, DotProduct, D3D_OK},
                      ValidateCase{"dot product on small", true, DotProduct, D3DERR_UNSUPPORTEDCOLOROPERATION},
                      ValidateCase{"temp argument on small", true, TempArgument, D3DERR_UNSUPPORTEDCOLORARG},
                      ValidateCase{"anisotropic", false, Anisotropic, D3D_OK},
                      ValidateCase{"anisotropic on small", true, Anisotropic, D3DERR_UNSUPPORTEDTEXTUREFILTER},
                      ValidateCase{"wrapped npot", false, WrappedNpot, D3DERR_CONFLICTINGTEXTUREFILTER},
                      ValidateCase{"clamped npot", false, ClampedNpot, D3D_OK},
                      ValidateCase{"mip-mapped npot", false, MipMappedNpot, D3DERR_CONFLICTINGTEXTUREFILTER}));

}  // namespace
