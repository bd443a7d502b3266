// Shader byte code drawn by the OpenGL backend: assembled vertex and pixel
// shaders against the fixed-function pipeline and known colours, constants
// changed inside a frame, and programs made once per shader.
#include <cstring>
#include <iterator>
#include <string>

#include "d3d9/d3dx9.h"
#include "gl_fixture.h"

namespace d3d9test {
namespace {

// Each test turns shader text into a device object, draws with it and compares the pixels read
// back with known colours or with another way of drawing the same thing. The fixture prepares the
// device, keeps a reference to the shaders made through it and releases them before the base class
// tears down. Shaders, constants and render states stay on the device from one draw to the next,
// so the order of setting, drawing and reading back matters within a test. The backend's counters
// add what pixels can't show: draws skipped and programs built.
class GlShaderTest : public GlDeviceTest {
protected:
    void SetUp() override
    {
        GlDeviceTest::SetUp();
        // A skip or fatal failure in the base set-up returns only from that function, so it has to
        // be looked for here before dev_ is used.
        if (IsSkipped() || HasFatalFailure()) return;
        // The vertices carry no normals; with lighting off, the fixed-function pipeline passes
        // their diffuse colour straight through.
        dev_->SetRenderState(D3DRS_LIGHTING, FALSE);
        dev_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        // The clears here reset only the colour target, never depth, so a depth test could reject
        // a quad at z 0.5 against what an earlier draw left.
        dev_->SetRenderState(D3DRS_ZENABLE, FALSE);
        // Opaque black is the background the tests take to mean "nothing drawn". The depth and
        // stencil arguments have no effect without their flags.
        dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    }
    void TearDown() override
    {
        // dev_ can be null here, since TearDown also runs after a set-up that was skipped or
        // failed.
        if (dev_) {
            // A bound shader is also referenced by the device; unbinding first makes the releases
            // below drop the remaining references.
            dev_->SetVertexShader(nullptr);
            dev_->SetPixelShader(nullptr);
        }
        for (auto* s : vertexShaders_) s->Release();
        for (auto* s : pixelShaders_) s->Release();
        GlDeviceTest::TearDown();
    }
    // Returns the shader's tokens, or an empty vector when the assembler gives no code. Failures
    // are reported with EXPECT because ASSERT can't be used in a function that returns a value.
    std::vector<DWORD> Assemble(const std::string& text)
    {
        ID3DXBuffer* code = nullptr;
        ID3DXBuffer* errors = nullptr;
        const HRESULT hr =
            D3DXAssembleShader(text.c_str(), static_cast<UINT>(text.size()), nullptr, nullptr, 0, &code, &errors);
        EXPECT_EQ(hr, D3D_OK) << (errors ? static_cast<const char*>(errors->GetBufferPointer()) : "");
        if (errors) errors->Release();
        if (!code) return {};
        const auto* p = static_cast<const DWORD*>(code->GetBufferPointer());
        // The buffer size is in bytes and a token is a 32-bit word, hence the division by 4. The
        // tokens are copied because the buffer is released before returning.
        std::vector<DWORD> out(p, p + code->GetBufferSize() / 4);
        code->Release();
        return out;
    }
    // The shader of assembled text, released at the end of the test.
    template <class Shader>
    Shader* Create(const std::string& text, HRESULT (IDirect3DDevice9::*create)(const DWORD*, Shader**),
                   std::vector<Shader*>& keep)
    {
        const auto code = Assemble(text);
        Shader* shader = nullptr;
        // The member pointer selects the vertex or the pixel creation call, and its signature
        // settles the Shader type.
        EXPECT_EQ((dev_->*create)(code.data(), &shader), D3D_OK);
        // The vector takes over the one reference. The returned pointer is borrowed: a caller that
        // releases it must first take it out of the vector, or TearDown releases it again.
        if (shader) keep.push_back(shader);
        return shader;
    }
    IDirect3DVertexShader9* VertexShader(const std::string& text)
    {
        return Create(text, &IDirect3DDevice9::CreateVertexShader, vertexShaders_);
    }
    IDirect3DPixelShader9* PixelShader(const std::string& text)
    {
        return Create(text, &IDirect3DDevice9::CreatePixelShader, pixelShaders_);
    }
    // Draws a rectangle given in pixels. Its vertices are already transformed, so matrices and
    // vertex shaders play no part and only the pixel side is tested. Diffuse is white and the
    // texture coordinates run 0..1 over the rectangle. A failed ASSERT in here leaves only this
    // function; the calling test goes on.
    void ScreenQuad(float x0, float y0, float x1, float y1)
    {
        struct V {
            float x, y, z, rhw;
            DWORD c;
            float u, v;
        } v[4] = {{x0, y0, 0.5f, 1, 0xFFFFFFFF, 0, 0},
                  {x1, y0, 0.5f, 1, 0xFFFFFFFF, 1, 0},
                  {x0, y1, 0.5f, 1, 0xFFFFFFFF, 0, 1},
                  {x1, y1, 0.5f, 1, 0xFFFFFFFF, 1, 1}};
        // The fields of V must follow the order the FVF implies: position with rhw, diffuse, one
        // coordinate pair, 28 bytes in all.
        ASSERT_EQ(dev_->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1), D3D_OK);
        ASSERT_EQ(dev_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof v[0]), D3D_OK);
    }

    // Each entry stands for one reference that TearDown releases.
    std::vector<IDirect3DVertexShader9*> vertexShaders_;
    std::vector<IDirect3DPixelShader9*> pixelShaders_;
};

// The layout has to match D3DFVF_XYZ | D3DFVF_DIFFUSE, 16 bytes a vertex. The vertex shaders read
// the same fields as position and colour.
struct ColoredVertex {
    float x, y, z;
    DWORD color;
};
// The first triangle has a different colour and depth at each corner, so interpolation is compared
// as well as outline; the second is flat yellow.
const ColoredVertex kTriangles[] = {
    {-0.6f, -0.5f, 0.2f, 0xFFFF0000}, {0.7f, -0.4f, 0.3f, 0xFF00FF00}, {0.1f, 0.8f, 0.4f, 0xFF0000FF},
    {-0.9f, 0.9f, 0.5f, 0xFFFFFF00},  {-0.5f, 0.9f, 0.5f, 0xFFFFFF00}, {-0.9f, 0.5f, 0.5f, 0xFFFFFF00},
};

TEST_F(GlShaderTest, AssembledVertexShaderDrawsWhatTheFixedFunctionPipelineDraws)
{
    // Rotation, scale, translation and a perspective column.
    D3DMATRIX m{};
    const float c = 0.8f, s = 0.6f;
    m._11 = 0.9f * c;
    m._12 = 0.9f * s;
    m._21 = -0.7f * s;
    m._22 = 0.7f * c;
    m._33 = 1.0f;
    // This makes w depend on depth: w = 1 + 0.25 * z, so the first triangle's corners get 1.05,
    // 1.075 and 1.1, and its colours are interpolated with perspective.
    m._34 = 0.25f;
    m._41 = 0.1f;
    m._42 = -0.05f;
    m._44 = 1.0f;
    D3DMATRIX id{};
    id._11 = id._22 = id._33 = id._44 = 1.0f;
    dev_->SetTransform(D3DTS_WORLD, &m);
    dev_->SetTransform(D3DTS_VIEW, &id);
    dev_->SetTransform(D3DTS_PROJECTION, &id);
    ASSERT_EQ(dev_->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE), D3D_OK);
    ASSERT_EQ(dev_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, kTriangles, sizeof kTriangles[0]), D3D_OK);
    const Pixels fixed = ReadBack("shader_vs_fixed");

    // Without this the first picture would remain under the second, and a shader draw that left
    // pixels out would still compare equal.
    dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    IDirect3DVertexShader9* vs = VertexShader(
        "vs_1_1\n"
        "dcl_position v0\n"
        "dcl_color v1\n"
        "m4x4 oPos, v0, c0   ; row vector times the matrix: c0..c3 are its columns\n"
        "mov oD0, v1\n");
    ASSERT_NE(vs, nullptr);
    // m4x4 takes the dot product of the position with each constant, so each register needs a
    // column of the matrix. Here c0 becomes (_11, _21, _31, _41) = (0.72, -0.42, 0, 0.1), and the
    // 0.1 is added to x because the missing w of the position reads as 1.
    float columns[16];
    const float* rows = &m._11;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) columns[i * 4 + j] = rows[j * 4 + i];
    ASSERT_EQ(dev_->SetVertexShaderConstantF(0, columns, 4), D3D_OK);
    ASSERT_EQ(dev_->SetVertexShader(vs), D3D_OK);
    ASSERT_EQ(dev_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, kTriangles, sizeof kTriangles[0]), D3D_OK);
    const Pixels shaded = ReadBack("shader_vs_assembled");

    // The loop indexes both pictures by the size of the first, so unequal sizes must stop the test
    // here.
    ASSERT_EQ(fixed.argb.size(), shaded.argb.size());
    std::size_t covered = 0, differ = 0;
    for (std::size_t i = 0; i < fixed.argb.size(); ++i) {
        // Counting drawn pixels keeps two blank pictures from passing as equal.
        if (fixed.argb[i] != 0xFF000000u) ++covered;
        const std::uint32_t a = fixed.argb[i], b = shaded.argb[i];
        // The two paths may round differently, so one step per channel is allowed. Alpha is not
        // compared.
        if (std::abs(Red(a) - Red(b)) > 1 || std::abs(Green(a) - Green(b)) > 1 || std::abs(Blue(a) - Blue(b)) > 1)
            ++differ;
    }
    EXPECT_GT(covered, 20000u) << "both triangles are on screen";
    EXPECT_EQ(differ, 0u);
    EXPECT_EQ(d3d9sim::GetBackendStats(dev_).skippedDraws, 0u);
}

TEST_F(GlShaderTest, PixelShaderModulatesTheTextureByAConstant)
{
    // Row by row: red and green on top, blue and white below.
    const std::uint32_t texels[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
    IDirect3DTexture9* t = nullptr;
    ASSERT_EQ(dev_->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr), D3D_OK);
    D3DLOCKED_RECT lr{};
    ASSERT_EQ(t->LockRect(0, &lr, nullptr, 0), D3D_OK);
    // A row holds 8 bytes of texels, but the locked rows lie Pitch bytes apart, which may be more;
    // each row is therefore copied on its own.
    for (int y = 0; y < 2; ++y) std::memcpy(static_cast<std::uint8_t*>(lr.pBits) + y * lr.Pitch, texels + y * 2, 8);
    t->UnlockRect(0);
    dev_->SetTexture(0, t);
    // With point sampling each texel fills a flat 100 by 100 block of the 200 pixel quad, so the
    // centre of a block shows one texel unmixed.
    dev_->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    dev_->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    IDirect3DPixelShader9* ps = PixelShader("ps_1_1\ntex t0\nmul r0, t0, c0\n");
    ASSERT_NE(ps, nullptr);
    // Each channel has its own factor, so swapped channels would show. The white texel becomes 0.5
    // * 255 = 127.5, 255 and 0.25 * 255 = 63.75; the first may round either way, hence the
    // tolerance of 1.
    const float factor[4] = {0.5f, 1.0f, 0.25f, 1.0f};
    ASSERT_EQ(dev_->SetPixelShaderConstantF(0, factor, 1), D3D_OK);
    ASSERT_EQ(dev_->SetPixelShader(ps), D3D_OK);
    ScreenQuad(0, 0, 200, 200);
    const Pixels p = ReadBack("shader_ps_texture");
    const struct {
        UINT x, y;
        int r, g, b;
    } expect[] = {{50, 50, 128, 0, 0}, {150, 50, 0, 255, 0}, {50, 150, 0, 0, 64}, {150, 150, 128, 255, 64}};
    for (const auto& e : expect) {
        const std::uint32_t c = p.at(e.x, e.y);
        EXPECT_NEAR(Red(c), e.r, 1) << e.x << ", " << e.y;
        EXPECT_NEAR(Green(c), e.g, 1) << e.x << ", " << e.y;
        EXPECT_NEAR(Blue(c), e.b, 1) << e.x << ", " << e.y;
    }
    EXPECT_EQ(p.at(250, 50), 0xFF000000u) << "nothing outside the quad";
    dev_->SetTexture(0, nullptr);
    t->Release();
}

TEST_F(GlShaderTest, ConstantsChangedBetweenDrawsOfOneFrameReachEachDraw)
{
    IDirect3DPixelShader9* ps = PixelShader("ps_2_0\nmov oC0, c3\n");
    ASSERT_NE(ps, nullptr);
    ASSERT_EQ(dev_->SetPixelShader(ps), D3D_OK);
    const float colours[3][4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
    // All three draws are issued before anything is read back. A backend that looked up c3 only
    // when the frame is finished would paint every quad blue, the last value set.
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(dev_->SetPixelShaderConstantF(3, colours[i], 1), D3D_OK);
        ScreenQuad(static_cast<float>(i * 100), 0, static_cast<float>(i * 100 + 100), 100);
    }
    // Taken after the first frame's draws, so the program they needed is already counted.
    const d3d9sim::BackendStats afterFirst = d3d9sim::GetBackendStats(dev_);
    Pixels p = ReadBack("shader_constants");
    EXPECT_EQ(p.at(50, 50), 0xFFFF0000u);
    EXPECT_EQ(p.at(150, 50), 0xFF00FF00u);
    EXPECT_EQ(p.at(250, 50), 0xFF0000FFu);
    // A second frame with the same shader builds nothing new.
    dev_->Present(nullptr, nullptr, nullptr, nullptr);
    // Green differs both from the red this area had in the first frame and from the blue last left
    // in c3, so neither a stale picture nor a stale constant can pass.
    ASSERT_EQ(dev_->SetPixelShaderConstantF(3, colours[1], 1), D3D_OK);
    ScreenQuad(0, 0, 100, 100);
    p = ReadBack();
    EXPECT_EQ(p.at(50, 50), 0xFF00FF00u);
    EXPECT_EQ(d3d9sim::GetBackendStats(dev_).programsBuilt, afterFirst.programsBuilt);
}

// A scene made again releases its shaders and makes them again from the
// same code: the program of the first ones serves, with the constants of
// the new draws; other code still gets a program of its own.
TEST_F(GlShaderTest, AShaderMadeAgainFromTheSameCodeDrawsWithoutANewProgram)
{
    const std::string text = "ps_2_0\nmov oC0, c3\n";
    const float red[4] = {1, 0, 0, 1}, green[4] = {0, 1, 0, 1};
    IDirect3DPixelShader9* first = PixelShader(text);
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(dev_->SetPixelShader(first), D3D_OK);
    ASSERT_EQ(dev_->SetPixelShaderConstantF(3, red, 1), D3D_OK);
    ScreenQuad(0, 0, 100, 100);
    // The device lets go of the shader here, so that the Release below gives up the last reference
    // the test knows of.
    ASSERT_EQ(dev_->SetPixelShader(nullptr), D3D_OK);
    ASSERT_EQ(ReadBack().at(50, 50), 0xFFFF0000u);
    // The entry goes before the shader is released, since TearDown would otherwise release it a
    // second time.
    pixelShaders_.clear();
    first->Release();
    const d3d9sim::BackendStats before = d3d9sim::GetBackendStats(dev_);

    IDirect3DPixelShader9* again = PixelShader(text);
    ASSERT_NE(again, nullptr);
    ASSERT_EQ(dev_->SetPixelShader(again), D3D_OK);
    ASSERT_EQ(dev_->SetPixelShaderConstantF(3, green, 1), D3D_OK);
    // Drawn beside the first quad with no clear between, so the check at (50, 50) also shows that
    // the red drawn with the released shader is still there.
    ScreenQuad(100, 0, 200, 100);
    Pixels p = ReadBack();
    EXPECT_EQ(p.at(150, 50), 0xFF00FF00u);
    EXPECT_EQ(p.at(50, 50), 0xFFFF0000u);
    EXPECT_EQ(d3d9sim::GetBackendStats(dev_).programsBuilt, before.programsBuilt);

    // Only the register number differs from the first text. That is enough to make it different
    // code, and the count must rise by exactly one.
    IDirect3DPixelShader9* other = PixelShader("ps_2_0\nmov oC0, c4\n");
    ASSERT_NE(other, nullptr);
    const float blue[4] = {0, 0, 1, 1};
    ASSERT_EQ(dev_->SetPixelShaderConstantF(4, blue, 1), D3D_OK);
    ASSERT_EQ(dev_->SetPixelShader(other), D3D_OK);
    ScreenQuad(200, 0, 300, 100);
    p = ReadBack();
    EXPECT_EQ(p.at(250, 50), 0xFF0000FFu);
    EXPECT_EQ(d3d9sim::GetBackendStats(dev_).programsBuilt, before.programsBuilt + 1);
}

TEST_F(GlShaderTest, AlphaTestRunsOnThePixelShadersColour)
{
    // The same output is reached by two routes, the assembler and the high-level compiler. Colour
    // is the only global of the compiled text and takes c0, so one constant serves both shaders.
    IDirect3DPixelShader9* assembled = PixelShader("ps_2_0\nmov oC0, c0\n");
    ASSERT_NE(assembled, nullptr);
    const char* text = "float4 Colour;\nfloat4 main() : COLOR0 { return Colour; }\n";
    ID3DXBuffer* code = nullptr;
    ASSERT_EQ(D3DXCompileShader(text, static_cast<UINT>(std::strlen(text)), nullptr, nullptr, "main", "ps_2_0", 0,
                                &code, nullptr, nullptr),
              D3D_OK);
    IDirect3DPixelShader9* compiled = nullptr;
    ASSERT_EQ(dev_->CreatePixelShader(static_cast<const DWORD*>(code->GetBufferPointer()), &compiled), D3D_OK);
    code->Release();
    pixelShaders_.push_back(compiled);
    const float colour[4] = {1.0f, 1.0f, 1.0f, 0.4f};  // alpha 102 of 255
    dev_->SetPixelShaderConstantF(0, colour, 1);
    dev_->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    // The references sit on and just beside the alpha of 102, where an error of one step or a
    // wrong comparison shows: 102 > 101 passes, 102 > 102 fails, 102 = 102 passes, 102 < 102
    // fails.
    const struct {
        DWORD func, ref;
        bool drawn;
    } cases[] = {{D3DCMP_GREATER, 101, true},
                 {D3DCMP_GREATER, 102, false},
                 {D3DCMP_EQUAL, 102, true},
                 {D3DCMP_LESS, 102, false}};
    IDirect3DPixelShader9* shaders[2] = {assembled, compiled};
    for (int s = 0; s < 2; ++s) {
        // The second shader uses the same places as the first, so the first one's white quads must
        // go or they would count as drawn.
        dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        dev_->SetPixelShader(shaders[s]);
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            dev_->SetRenderState(D3DRS_ALPHAFUNC, cases[i].func);
            dev_->SetRenderState(D3DRS_ALPHAREF, cases[i].ref);
            ScreenQuad(static_cast<float>(i * 50), 0, static_cast<float>(i * 50 + 50), 50);
        }
        const Pixels p = ReadBack();
        // Quad i covers x from i * 50 to i * 50 + 50 and is read in its middle, so case 2 is read
        // at 125. White means the pixel passed the test; anything else means it was rejected.
        for (std::size_t i = 0; i < std::size(cases); ++i)
            EXPECT_EQ(p.at(static_cast<UINT>(i * 50 + 25), 25) == 0xFFFFFFFFu, cases[i].drawn)
                << (s ? "compiled" : "assembled") << " case " << i;
    }
}

TEST_F(GlShaderTest, VertexAndPixelShaderTogetherPassVaryings)
{
    // The positions are passed through as clip coordinates, so corners at -1 and 1 fill the
    // viewport. Red times c0 travels in oT0 as (0.5, 0, 0) and c1 in oD0 as (0, 0, 0.5).
    IDirect3DVertexShader9* vs =
        VertexShader("vs_1_1\ndcl_position v0\ndcl_color v1\nmov oPos, v0\nmul oT0, v1, c0\nmov oD0, c1\n");
    IDirect3DPixelShader9* ps = PixelShader("ps_2_0\ndcl t0\ndcl v0\nadd r0, t0, v0\nmov oC0, r0\n");
    ASSERT_NE(vs, nullptr);
    ASSERT_NE(ps, nullptr);
    const float half[4] = {0.5f, 0.5f, 0.5f, 1.0f}, blue[4] = {0, 0, 0.5f, 0};
    dev_->SetVertexShaderConstantF(0, half, 1);
    dev_->SetVertexShaderConstantF(1, blue, 1);
    dev_->SetVertexShader(vs);
    dev_->SetPixelShader(ps);
    const ColoredVertex quad[4] = {
        {-1, 1, 0.5f, 0xFFFF0000}, {1, 1, 0.5f, 0xFFFF0000}, {-1, -1, 0.5f, 0xFFFF0000}, {1, -1, 0.5f, 0xFFFF0000}};
    ASSERT_EQ(dev_->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE), D3D_OK);
    ASSERT_EQ(dev_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof quad[0]), D3D_OK);
    const Pixels p = ReadBack("shader_vs_ps");
    const std::uint32_t c = p.at(320, 240);
    // The sum is (0.5, 0, 0.5). Each varying supplies a different channel, so losing one would
    // turn red or blue to 0.
    EXPECT_NEAR(Red(c), 128, 1);
    EXPECT_NEAR(Green(c), 0, 1);
    EXPECT_NEAR(Blue(c), 128, 1);
}

TEST_F(GlShaderTest, AModelOneVertexShaderReadsConstantsThroughTheAddressRegister)
{
    // The address register holds 40; the colour is c[a0.x + 2], the
    // position offset c[a0.x + 1], both written as the assembler's sums.
    // The text may start with comment lines.
    IDirect3DVertexShader9* vs = VertexShader(
        "; a header\n; of two lines\nvs.1.1\ndcl_position v0\nmov a0.x,c[4+0].x\nadd oPos,v0,c[a0.x+1]\n"
        "mov oD0,c[a0.x+2]\n");
    ASSERT_NE(vs, nullptr);
    // c4.x loads 40 into a0.x, so the offset is read from c41 and the colour from c42. If the
    // address register were ignored, the colour would come from c2, which this test never sets.
    // The vertices are red and the shader does not declare their colour, so red at the centre
    // would mean the shader was not used.
    const float base[4] = {40, 0, 0, 0}, offset[4] = {0, 0, 0, 0}, colour[4] = {0.25f, 0.5f, 1.0f, 1.0f};
    dev_->SetVertexShaderConstantF(4, base, 1);
    dev_->SetVertexShaderConstantF(41, offset, 1);
    dev_->SetVertexShaderConstantF(42, colour, 1);
    dev_->SetVertexShader(vs);
    const ColoredVertex quad[4] = {
        {-1, 1, 0.5f, 0xFFFF0000}, {1, 1, 0.5f, 0xFFFF0000}, {-1, -1, 0.5f, 0xFFFF0000}, {1, -1, 0.5f, 0xFFFF0000}};
    ASSERT_EQ(dev_->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE), D3D_OK);
    ASSERT_EQ(dev_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof quad[0]), D3D_OK);
    const Pixels p = ReadBack("shader_vs_relative");
    const std::uint32_t c = p.at(320, 240);
    EXPECT_NEAR(Red(c), 64, 1);
    EXPECT_NEAR(Green(c), 128, 1);
    EXPECT_NEAR(Blue(c), 255, 1);
    EXPECT_EQ(d3d9sim::GetBackendStats(dev_).skippedDraws, 0u);
}

// Compiles the entry point main and makes a shader of it, or returns null if either step fails.
// Unlike the fixture's helpers it keeps nothing: the caller owns the reference and puts it in
// pixelShaders_. defines may be null; otherwise an entry of null pointers must end it.
IDirect3DPixelShader9* CompilePixel(IDirect3DDevice9* dev, const char* text, const D3DXMACRO* defines,
                                    const char* profile = "ps_2_0")
{
    ID3DXBuffer* code = nullptr;
    ID3DXBuffer* errors = nullptr;
    const HRESULT hr = D3DXCompileShader(text, static_cast<UINT>(std::strlen(text)), defines, nullptr, "main", profile,
                                         D3DXSHADER_PARTIALPRECISION, &code, &errors, nullptr);
    EXPECT_EQ(hr, D3D_OK) << (errors ? static_cast<const char*>(errors->GetBufferPointer()) : "");
    if (errors) errors->Release();
    if (!code) return nullptr;
    IDirect3DPixelShader9* ps = nullptr;
    EXPECT_EQ(dev->CreatePixelShader(static_cast<const DWORD*>(code->GetBufferPointer()), &ps), D3D_OK);
    code->Release();
    return ps;
}

TEST_F(GlShaderTest, CompiledPixelShaderTakesItsColourFromAMacro)
{
    const char* text =
        "float4 main() : COLOR0 {\n"
        "#ifdef WARM\n"
        "    return float4(1.0, 0.5, 0.0, 1.0);\n"
        "#else\n"
        "    return float4(0.0, 0.25, 1.0, 1.0);\n"
        "#endif\n"
        "}\n";
    // The text only asks whether WARM is defined, so its value does not matter. The second compile
    // passes no macros and takes the #else branch.
    const D3DXMACRO warm[] = {{"WARM", "1"}, {nullptr, nullptr}};
    IDirect3DPixelShader9* warmPs = CompilePixel(dev_, text, warm);
    IDirect3DPixelShader9* coldPs = CompilePixel(dev_, text, nullptr);
    ASSERT_NE(warmPs, nullptr);
    ASSERT_NE(coldPs, nullptr);
    pixelShaders_.push_back(warmPs);
    pixelShaders_.push_back(coldPs);
    dev_->SetPixelShader(warmPs);
    // Both quads stay in one picture, so each shader must keep the branch it was compiled with:
    // 0.5 gives 128 in green on the left, 0.25 gives 64 on the right.
    ScreenQuad(0, 0, 100, 100);
    dev_->SetPixelShader(coldPs);
    ScreenQuad(100, 0, 200, 100);
    const Pixels p = ReadBack("shader_hlsl_macro");
    EXPECT_NEAR(Red(p.at(50, 50)), 255, 1);
    EXPECT_NEAR(Green(p.at(50, 50)), 128, 1);
    EXPECT_NEAR(Blue(p.at(50, 50)), 0, 1);
    EXPECT_NEAR(Red(p.at(150, 50)), 0, 1);
    EXPECT_NEAR(Green(p.at(150, 50)), 64, 1);
    EXPECT_NEAR(Blue(p.at(150, 50)), 255, 1);
}

// A pixel shader of the kind water and terrain use: two texture reads, one
// offset by the other, constants, vertex colour, partial precision.
TEST_F(GlShaderTest, CompiledWaterShaderReadsTexturesConstantsAndColour)
{
    // The samplers name their registers, while WaterColor and Params get c0 and c1 in the order
    // they are declared; the constants below are set by those numbers, so reordering the globals
    // would break the test.
    const char* text =
        "sampler2D WaveMap : register(s0);\n"
        "sampler2D SkyMap : register(s1);\n"
        "float4 WaterColor;\n"
        "float4 Params;\n"
        "struct PS_IN { float2 uv : TEXCOORD0; float2 uv2 : TEXCOORD1; half4 diffuse : COLOR0; };\n"
        "half4 main(PS_IN i) : COLOR0 {\n"
        "    half4 n = tex2D(WaveMap, i.uv) * 2 - 1;\n"
        "    half4 sky = tex2D(SkyMap, i.uv2 + n.xy * Params.x);\n"
        "    return lerp(i.diffuse, sky * WaterColor, (half)Params.y);\n"
        "}\n";
    IDirect3DPixelShader9* ps = CompilePixel(dev_, text, nullptr, "ps_2_0");
    ASSERT_NE(ps, nullptr);
    pixelShaders_.push_back(ps);
    // Wave map: a flat normal (0.5 -> 0) on the left texel, +x (1.0 -> 1) on
    // the right; sky map: red on the left half, green on the right.
    const std::uint32_t wave[2] = {0xFF808080, 0xFFFF8080};
    const std::uint32_t sky[2] = {0xFFFF0000, 0xFF00FF00};
    IDirect3DTexture9* textures[2] = {};
    const std::uint32_t* texels[2] = {wave, sky};
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(dev_->CreateTexture(2, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &textures[i], nullptr), D3D_OK);
        D3DLOCKED_RECT lr{};
        ASSERT_EQ(textures[i]->LockRect(0, &lr, nullptr, 0), D3D_OK);
        // A texture one row high needs no step by Pitch: 8 bytes are the whole image.
        std::memcpy(lr.pBits, texels[i], 8);
        textures[i]->UnlockRect(0);
        dev_->SetTexture(i, textures[i]);
        dev_->SetSamplerState(i, D3DSAMP_MINFILTER, D3DTEXF_POINT);
        dev_->SetSamplerState(i, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
        // The offset carries reads past the right edge. At x = 120, u is about 0.6 and becomes
        // 1.1: clamped, it stays on the green texel; with the default wrapping it would be 0.1 and
        // read red.
        dev_->SetSamplerState(i, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    }
    // A white water colour leaves the sky as it is. Params.x is how far the wave normal shifts the
    // sky read, and Params.y the share of sky in the blend.
    const float waterColor[4] = {1.0f, 1.0f, 1.0f, 1.0f}, params[4] = {0.5f, 0.75f, 0, 0};
    ASSERT_EQ(dev_->SetPixelShaderConstantF(0, waterColor, 1), D3D_OK);
    ASSERT_EQ(dev_->SetPixelShaderConstantF(1, params, 1), D3D_OK);
    dev_->SetPixelShader(ps);
    // Both coordinate sets run 0..1 across the quad; diffuse is blue.
    struct V {
        float x, y, z, rhw;
        DWORD c;
        float u0, v0, u1, v1;
    } v[4] = {{0, 0, 0.5f, 1, 0xFF0000FF, 0, 0, 0, 0},
              {200, 0, 0.5f, 1, 0xFF0000FF, 1, 0, 1, 0},
              {0, 100, 0.5f, 1, 0xFF0000FF, 0, 1, 0, 1},
              {200, 100, 0.5f, 1, 0xFF0000FF, 1, 1, 1, 1}};
    // Two coordinate pairs follow the colour, so a vertex is 36 bytes and ScreenQuad, which
    // supplies one pair, can't be used.
    ASSERT_EQ(dev_->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX2), D3D_OK);
    ASSERT_EQ(dev_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof v[0]), D3D_OK);
    const Pixels p = ReadBack("shader_hlsl_water");
    // Left quarter: flat normal, sky red. Second quarter: normal +x moves the
    // sky read by 0.5 to green. Result: 0.25 blue + 0.75 sky.
    const struct {
        UINT x;
        int r, g, b;
    } expect[] = {{20, 191, 0, 64}, {60, 191, 0, 64}, {120, 0, 191, 64}, {180, 0, 191, 64}};
    // The sky's share is 0.75 * 255 = 191.25 and the blue diffuse keeps 0.25 * 255 = 63.75. The
    // channel of the other sky texel must stay at 0.
    for (const auto& e : expect) {
        const std::uint32_t c = p.at(e.x, 50);
        EXPECT_NEAR(Red(c), e.r, 2) << e.x;
        EXPECT_NEAR(Green(c), e.g, 2) << e.x;
        EXPECT_NEAR(Blue(c), e.b, 2) << e.x;
    }
    for (int i = 0; i < 2; ++i) {
        // The sampler stage holds its own reference, so it is cleared before the test gives up its
        // one.
        dev_->SetTexture(i, nullptr);
        textures[i]->Release();
    }
}

}  // namespace
}  // namespace d3d9test
