// The vertex-shader emulator: the text its seven fragments write for a key,
// every generated text through the checking assembler, failed builds kept
// as null shaders, and the emulator on the device.
#include "engine3d/device/vsemulator.h"

#include <gtest/gtest.h>

#include <string>

#include "d3d9/d3dx9.h"
#include "device_fixture.h"

namespace {

// Checks the emulator at two levels. The text tests pack a key by hand with the constexpr helpers,
// pass it to BuildShaderText with no device attached, and search the result for exact instructions
// and registers; one of them also runs the texts through D3DXAssembleShader. The device tests go
// through FindShader, or through Prepare and Finish, and then look at the cache, the constant
// layout and the recorded commands. Bit positions and register numbers are spelled out here, so a
// change to the key layout or the constant map must be repeated in these tests.
bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
std::size_t Count(const std::string& text, const std::string& part)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// State bits of the key.
constexpr DWORD kLighting = 0x4000, kSpecular = 0x20, kNormalize = 0x10;
// Four two-bit fields fill bits 6 to 13, just below kLighting at bit 14. A source above 3 would
// spill into its neighbour. Sources(1, 1, 2, 2) is 0x40 | 0x100 | 0x800 | 0x2000 = 0x2940.
constexpr DWORD Sources(DWORD diffuse, DWORD ambient, DWORD specular, DWORD emissive)
{
    return (diffuse << 6) | (ambient << 8) | (specular << 10) | (emissive << 12);
}
// Eight three-bit types take bits 0 to 23, and the enable bits start at 24. A spot light (type 2)
// at index 1 gives 0x10 | 0x02000000.
constexpr DWORD Light(int index, DWORD type) { return (type << (3 * index)) | (1u << (24 + index)); }
constexpr DWORD Stage(int stage, DWORD source, DWORD count, bool projected)
{
    // One byte a stage: source in bits 0 to 3, count in bits 4 to 6, projection in bit 7. Stage(0,
    // 0, 3, true) is 0xB0. The modulo only picks the byte, so the caller must choose the right
    // element of key.stages.
    return (source | (count << 4) | (projected ? 0x80u : 0u)) << (8 * (stage % 4));
}

class EmulatorText : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (auto& f : MakeFixedFunctionFragments()) emulator.AddFragment(std::move(f));
    }
    // Only stages[0] is filled, which limits these tests to texture stages 0 to 3. The callers
    // pass as end the number of the last stage plus one.
    std::string Text(DWORD fvf, DWORD state, DWORD lights = 0, DWORD stages0 = 0, DWORD end = 0)
    {
        SVertexShaderKey key;
        key.fvf = fvf;
        key.state = state;
        key.lights = lights;
        key.stages[0] = stages0;
        return emulator.BuildShaderText(key, end);
    }
    CDXVertexShaderEmulator emulator;
};

TEST_F(EmulatorText, PreTransformedVerticesPassThrough)
{
    const std::string text = Text(D3DFVF_XYZRHW | D3DFVF_DIFFUSE, 0);
    // rfind from position 0 can match only at the very start, so this is a prefix test.
    EXPECT_EQ(text.rfind("vs.1.1\n", 0), 0u);
    EXPECT_TRUE(Has(text, "dcl_position0 v0\n"));
    EXPECT_TRUE(Has(text, "mov oPos,v0\n"));
    EXPECT_FALSE(Has(text, "c[9]"));
    EXPECT_TRUE(Has(text, "mov oD0,v5\n"));
}

TEST_F(EmulatorText, TwoBlendWeightsUseThreeWorldMatrices)
{
    // The low two state bits hold the number of blend weights. Two weights need a third matrix,
    // and at four registers each they start at c9, c13 and c17; a fourth would start at c21.
    const std::string text = Text(D3DFVF_XYZB2 | D3DFVF_NORMAL, 2 | kLighting | Sources(0, 0, 0, 0));
    EXPECT_TRUE(Has(text, "dcl_blendweight0 v1\n"));
    for (const char* base : {"c[9]", "c[13]", "c[17]"}) EXPECT_TRUE(Has(text, base)) << base;
    EXPECT_FALSE(Has(text, "c[21]"));
    // The normal too, three rows a matrix.
    EXPECT_TRUE(Has(text, "mul r0,c[9],v3.x\nmad r0,c[9+1],v3.y,r0\nmad r0,c[9+2],v3.z,r0\n"));
    // Without blending the world matrix is c9 alone.
    const std::string rigid = Text(D3DFVF_XYZ, 0);
    EXPECT_TRUE(Has(rigid, "mul r4,c[9],v0.x\nmad r4,c[9+1],v0.y,r4\nmad r4,c[9+2],v0.z,r4\nmad r4,c[9+3],v0.w,r4\n"));
    // Without fog the last row of the clip transform goes straight to oPos, with no copy through
    // r6.
    EXPECT_TRUE(Has(rigid, "mad oPos,c[1+3],r4.w,r0\n"));
}

TEST_F(EmulatorText, AProjectedThreeCoordinateStageDividesByItsThirdComponent)
{
    const std::string text = Text(D3DFVF_XYZ | D3DFVF_TEX1, 0, 0, Stage(0, 0, 3, true), 1);
    EXPECT_TRUE(Has(text, "dcl_texcoord0 v7\n"));
    EXPECT_TRUE(Has(text, "mov a0.x,c36.x\n"));
    // One dp4 for each coordinate, so the count of 3 in the stage byte shows as exactly three
    // rows.
    EXPECT_EQ(Count(text, "dp4 r1."), 3u);
    EXPECT_TRUE(Has(text, "rcp r2.x,r1.z\n"));
    EXPECT_TRUE(Has(text, "mul oT0.xy,r1,r2.x\n"));
    // A stage past the format's coordinate sets writes nothing.
    const std::string none = Text(D3DFVF_XYZ, 0, 0, Stage(0, 0, 0, false), 1);
    EXPECT_FALSE(Has(none, "oT0"));
    // Fog makes the clip-space position, which the output then uses.
    const std::string fog = Text(D3DFVF_XYZ, 3 << 2);
    EXPECT_TRUE(Has(fog, "mov oPos,r6\n"));
    // The 3 at state bits 2 and 3 is D3DFOG_LINEAR; max keeps the factor from falling below c0.x.
    EXPECT_TRUE(Has(fog, "max oFog,r0.x,c0.x\n"));
}

TEST_F(EmulatorText, EveryKindOfKeyAssembles)
{
    // D3DMCS_MATERIAL is 0, so this leaves the source bits clear.
    const DWORD material = Sources(D3DMCS_MATERIAL, D3DMCS_MATERIAL, D3DMCS_MATERIAL, D3DMCS_MATERIAL);
    const DWORD colours = Sources(D3DMCS_COLOR1, D3DMCS_COLOR1, D3DMCS_COLOR2, D3DMCS_COLOR2);
    const DWORD lit = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX2;
    struct Case {
        const char* name;
        DWORD fvf, state, lights, stages;
        DWORD end;
    } cases[] = {
        {"unlit", D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1, 0, 0, 0, 1},
        {"point light", lit, kLighting | material, Light(0, D3DLIGHT_POINT), 0, 0},
        {"spot and specular", lit, kLighting | kSpecular | colours, Light(1, D3DLIGHT_SPOT), 0, 0},
        {"directional and specular", lit, kLighting | kSpecular | kNormalize | material,
         Light(0, D3DLIGHT_DIRECTIONAL) | Light(7, D3DLIGHT_DIRECTIONAL), 0, 0},
        {"hemisphere", lit, kLighting | material, Light(2, CDXRenderState::LIGHT_HEMISPHERE), 0, 0},
        {"exponential fog", D3DFVF_XYZ, 1 << 2, 0, 0, 0},
        {"squared fog", D3DFVF_XYZ, 2 << 2, 0, 0, 0},
        {"three weights", D3DFVF_XYZB3 | D3DFVF_NORMAL, 3 | kLighting | material, Light(0, D3DLIGHT_DIRECTIONAL), 0, 0},
        {"generated coordinates", lit, kLighting | material, 0,
         Stage(0, 9, 0, false) | Stage(1, 10, 2, false) | Stage(2, 11, 3, true) | Stage(3, 1, 1, false), 4},
    };
    for (const Case& c : cases) {
        const std::string text = Text(c.fvf, c.state, c.lights, c.stages, c.end);
        // Stops at the first empty text, since assembling it would say nothing about the key.
        ASSERT_FALSE(text.empty()) << c.name;
        LPD3DXBUFFER code = nullptr, errors = nullptr;
        const HRESULT hr =
            D3DXAssembleShader(text.c_str(), static_cast<UINT>(text.size()), nullptr, nullptr, 0, &code, &errors);
        // The message reads the error buffer, so both buffers are released only after this check.
        EXPECT_EQ(hr, D3D_OK) << c.name << "\n"
                              << text << (errors ? static_cast<const char*>(errors->GetBufferPointer()) : "");
        if (code) code->Release();
        if (errors) errors->Release();
    }
    // A long text outgrows the first buffer and stays whole.
    DWORD lights = 0;
    // Every light is an enabled spot light, giving 0xFF492492. The stage loop below likewise fills
    // all four bytes with 0xCB.
    for (int i = 0; i < 8; ++i) lights |= Light(i, D3DLIGHT_SPOT);
    DWORD stages = 0;
    for (int s = 0; s < 4; ++s) stages |= Stage(s, 11, 4, true);
    const std::string longest = Text(lit, kLighting | kSpecular | colours | (1 << 2), lights, stages, 4);
    EXPECT_GT(longest.size(), 5120u);
    EXPECT_TRUE(Has(longest, "mov oD1,r0\n"));
}

// A fragment whose line the assembler refuses, counting its builds.
class BrokenFragment : public CDXShaderFragment {
public:
    // The counter belongs to the test and must outlive the fragment. A pointer also lets the const
    // AppendCode count.
    explicit BrokenFragment(int* builds) : m_builds(builds) {}
    DWORD GetFVFMask() const override { return D3DFVF_POSITION_MASK; }
    DWORD GetStateMask() const override { return 0; }
    bool DeclareInputs(SShaderBuildContext& c) const override { return c.Declare(0, D3DDECLUSAGE_POSITION, 0); }
    // Reports success although its second line uses an unknown instruction, so the failure comes
    // from the assembler and not from the fragment.
    bool AppendCode(SShaderBuildContext&, std::string& text) const override
    {
        ++*m_builds;
        text += "mov oPos,v0\nfrobnicate r0,r1\n";
        return true;
    }

private:
    int* m_builds;
};

class EmulatorDevice : public enginetest::DeviceFixture {};

TEST_F(EmulatorDevice, ARefusedLineCachesANullShaderForItsKey)
{
    int builds = 0;
    CDXVertexShaderEmulator emulator;
    emulator.AddFragment(std::make_unique<BrokenFragment>(&builds));
    emulator.Attach(&device_);
    SVertexShaderKey key;
    key.fvf = D3DFVF_XYZ;
    EXPECT_EQ(emulator.FindShader(key), nullptr);
    EXPECT_EQ(emulator.FindShader(key), nullptr);
    // Two lookups but one build: the null result was itself cached, and the failed key counts as
    // an entry below.
    EXPECT_EQ(builds, 1);
    EXPECT_EQ(emulator.GetCachedShaderCount(), 1);
    // The device's own emulator builds working shaders for the same key.
    CDXVertexShaderEmulator* own = device_.GetDeviceEmulator();
    IDirect3DVertexShader9* shader = own->FindShader(key);
    EXPECT_NE(shader, nullptr);
    EXPECT_EQ(own->FindShader(key), shader);
    // This emulator was attached by hand and goes out of scope before the fixture's device, so the
    // test makes the call itself.
    emulator.OnDestroyDevice(&device_);
}

TEST_F(EmulatorDevice, AResetKeepsTheShadersAndRebuildsTheStateBlocks)
{
    CDXVertexShaderEmulator* emulator = device_.GetDeviceEmulator();
    SVertexShaderKey key;
    key.fvf = D3DFVF_XYZ;
    IDirect3DVertexShader9* shader = emulator->FindShader(key);
    ASSERT_NE(shader, nullptr);
    d3d9sim::LoseDevice(Device(), 1);
    // The order matters: the first frame after the loss is refused, and the next one runs again.
    EXPECT_EQ(device_.BeginFrame(), 0);
    EXPECT_EQ(device_.BeginFrame(), 1);
    // The same pointer and a count of 1 show that the reset neither dropped nor rebuilt the
    // shader.
    EXPECT_EQ(emulator->FindShader(key), shader);
    EXPECT_EQ(emulator->GetCachedShaderCount(), 1);
    // The blocks work again: a prepared draw applies the reset block and the
    // finish the saved one.
    device_.SetFVF(D3DFVF_XYZ);
    device_.SetEmulator(emulator);
    // Drops the commands of the setup, so that the two block applications counted below come from
    // Prepare and Finish alone.
    ClearRecord();
    EXPECT_EQ(emulator->Prepare(&device_), 1);
    emulator->Finish(&device_);
    EXPECT_EQ(enginetest::Commands(Device(), d3d9sim::Op::ApplyStateBlock).size(), 2u);
    device_.SetEmulator(nullptr);
}

TEST_F(EmulatorDevice, LightsAndTextureMatricesGetTheirConstantBlocks)
{
    D3DLIGHT9 p{};
    p.Type = D3DLIGHT_POINT;
    p.Diffuse = {1, 0.5f, 0.25f, 1};
    p.Position = {1, 2, 3};
    p.Attenuation0 = 1;
    p.Range = 100;
    D3DLIGHT9 d{};
    d.Type = D3DLIGHT_DIRECTIONAL;
    d.Direction = {0, -1, 0};
    device_.SetLights([&] {
        SDXLightSet set;
        set.lights[0] = p;
        set.lights[2] = d;
        // Bits 0 and 2 are set. Light 1 stays off between them, which tests that a gap takes no
        // registers.
        set.enableMask = 0x5;
        return set;
    }());
    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    device_.SetFirstStage(1);
    device_.SetTextureTransform(0, D3DTTFF_COUNT2, m);
    device_.SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1);
    device_.SetLighting(TRUE);
    CDXVertexShaderEmulator* emulator = device_.GetDeviceEmulator();
    device_.SetEmulator(emulator);
    Device()->BeginScene();
    ClearRecord();
    EXPECT_EQ(emulator->Prepare(&device_), 1);
    emulator->Finish(&device_);
    Device()->EndScene();
    // Point light at 38 (3 registers), none at 41, the directional light at
    // 41 (2 registers); the texture matrix of stage 0 after them, at 43.
    EXPECT_EQ(emulator->GetLightBase(0), 38u);
    EXPECT_EQ(emulator->GetLightBase(2), 41u);
    EXPECT_EQ(emulator->GetStageMatrixBase(0), 43u);
    // Both start false, so an upload that never happens fails the test just as wrong values do.
    bool pointUploaded = false, directionUploaded = false;
    // arg[0] is the first register, arg[1] the register count, and values holds four floats a
    // register. In the block at 38, values[4] and values[8] are therefore the x of c39 and c40; in
    // the block at 41, values[5] is the y of c42, matching the direction's -1.
    for (const auto& c : enginetest::Commands(Device(), d3d9sim::Op::SetVertexShaderConstantF)) {
        if (c.arg[0] == 38 && c.arg[1] == 3) pointUploaded = c.values[4] == 1.0f && c.values[8] == 1.0f;
        if (c.arg[0] == 41 && c.arg[1] == 2) directionUploaded = c.values[5] == -1.0f;
    }
    EXPECT_TRUE(pointUploaded);
    EXPECT_TRUE(directionUploaded);
    const SVertexShaderKey& key = emulator->GetKey();
    // 0x1FF covers the types of lights 0 to 2 and leaves out the enable bits: 1 for the point
    // light, 0 for the gap and 3 << 6 for the directional light make 0xC1.
    EXPECT_EQ(key.lights & 0x1FF, static_cast<DWORD>(D3DLIGHT_POINT | (D3DLIGHT_DIRECTIONAL << 6)));
    EXPECT_NE(emulator->GetCurrentShader(), nullptr);
    device_.SetEmulator(nullptr);
    EXPECT_EQ(device_.GetMode(), static_cast<DWORD>(CDXRenderState::MODE_FIXED));
}

}  // namespace
