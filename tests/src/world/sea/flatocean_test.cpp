// The projected grids, the technique chain on device profiles, and the flat
// ocean's frame on the recording device: its moved camera, band, constants
// and animated texture.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "d3d9/d3d9_sim.h"
#include "ocean_fixture.h"
#include "world/sea/flatocean.h"
#include "world/sea/simplewaveocean.h"

namespace {

using oceantest::OceanFixture;

// ---------------------------------------------------------------------------
// Grids

TEST(OceanGridTest, TheStripsCountAndJoinTheirRows)
{
    // A band between two rows takes 2 * columns indices, and each of the rows - 2 joins adds one.
    // For 3 x 4 that is 6 * 3 + 2 = 20 indices, and a strip has two triangles fewer than indices,
    // so 18. For 32 x 32 it is 64 * 31 + 30 = 2014 and 2012.
    const struct {
        UINT columns, rows;
        std::size_t indices;
        UINT primitives;
    } cases[] = {{32, 32, 2014, 2012}, {128, 160, 40862, 40860}, {3, 4, 20, 18}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.columns);
        const std::vector<WORD> strip = OceanGridIndices(c.columns, c.rows);
        ASSERT_EQ(strip.size(), c.indices);
        EXPECT_EQ((2 * c.columns + 1) * (c.rows - 1) - 3, c.primitives);
        // Every triangle of the strip lies between two neighbouring rows or
        // is a join without area.
        for (std::size_t i = 0; i + 2 < strip.size(); ++i) {
            ASSERT_LT(strip[i], c.columns * c.rows);
            // Dividing a vertex index by the column count gives its row. A wrong join would show
            // as a triangle that reaches over two or more rows.
            const UINT a = strip[i] / c.columns, b = strip[i + 1] / c.columns, d = strip[i + 2] / c.columns;
            EXPECT_LE(std::max({a, b, d}) - std::min({a, b, d}), 1u) << i;
        }
    }
    // Row 1 of the flat grid starts with the join and runs back.
    const std::vector<WORD> flat = OceanGridIndices(32, 32);
    // The first band fills the indices 0 to 63, so the join sits at 64. Vertex 63 is the last of
    // row 1 (32 + 31) and 95 the last of row 2 (64 + 31), which means the second band starts at
    // the right end.
    EXPECT_EQ(flat[64], 63);
    EXPECT_EQ(flat[65], 63);
    EXPECT_EQ(flat[66], 95);
}

TEST(OceanGridTest, TheFlatGridHasFiveFineRowsAtTheTopAndTheWaveGridReachesMinusTwo)
{
    const std::vector<float> flat = FlatOceanGridRows(32);
    // One full step is q. Row 6 lies two steps below the top, and 25 more full steps to row 31
    // make 27q = 2, which ends the grid at -1.
    const float q = 2.0f / 27.0f;
    const float expected[] = {1.0f,     1.0f - q / 4,    1.0f - q / 2, 1.0f - 3 * q / 4,
                              1.0f - q, 1.0f - 1.5f * q, 1.0f - 2 * q};
    for (int i = 0; i < 7; ++i) EXPECT_NEAR(flat[i], expected[i], 1e-6f) << i;
    EXPECT_NEAR(flat[31], -1.0f, 1e-6f);
    const std::vector<float> wave = WaveOceanGridRows(160);
    EXPECT_FLOAT_EQ(wave[0], 1.0f);
    EXPECT_NEAR(wave[159], -2.0f, 1e-6f);
    // The parameter t falls evenly from 1 to -1, and 1.5t - 0.5t² bends it: t = 1 stays at 1, t =
    // -1 gives -1.5 - 0.5 = -2. The rows therefore crowd together at the top and spread out below.
    // Row 40 has t of about 0.497 and lands near 0.622.
    const float t = 1.0f - 2.0f * 40.0f / 159.0f;
    EXPECT_NEAR(wave[40], 1.5f * t - 0.5f * t * t, 1e-6f);
}

// ---------------------------------------------------------------------------
// The technique chain

// The id a pass's shader was made from: the family's SHADER_ID, or the
// run-time text's number.
int ShaderIdOf(IUnknown* shader)
{
    // A missing shader gives 0 and an unrecognised one gives -1, so neither can be mistaken for an
    // id the tests expect.
    if (!shader) return 0;
    const d3d9sim::ShaderDescription d = d3d9sim::DescribeShader(shader);
    const auto at = d.macros.find("SHADER_ID=");
    // The 10 skips "SHADER_ID=", and std::stoi stops at the first character that is not a digit,
    // so whatever follows the number in the macro text does no harm.
    if (at != std::string::npos) return std::stoi(d.macros.substr(at + 10));
    // The run-time texts name themselves in their first lines.
    for (const char* name : {"862)", "863)", "851,", "860,"})
        if (d.source.substr(0, 160).find(name) != std::string::npos) return std::stoi(name);
    return -1;
}

// Only vertex shaders are listed, in pass order. Tests compare the whole vector, so an extra,
// missing or swapped pass fails; pixel shaders need their own check.
std::vector<int> PassShaders(const COceanPassList& list)
{
    std::vector<int> ids;
    for (const SOceanPass& pass : list.GetPasses()) ids.push_back(ShaderIdOf(pass.vertexShader));
    return ids;
}

class OceanChainTest : public OceanFixture {
protected:
    // The destructor's body runs before the members go, so the ocean is destroyed while its device
    // still exists. After that the creator and then the device are destroyed, in reverse order of
    // declaration. Keep the device declared first.
    struct SOcean {
        DevicePtr device;
        CRyTextureCreator creator;
        CDXOcean* ocean = nullptr;
        ~SOcean()
        {
            if (ocean) DestroyOcean(ocean, device.get());
        }
    };
    // An ocean of the kind on a device of the profile, with the options
    // (reflect, refract, shoal, wave, sun) and the pixel shader flag.
    std::unique_ptr<SOcean> Make(const d3d9sim::DeviceProfile& profile, bool waves, const int options[5],
                                 bool pixelFlag = false)
    {
        // The holder lives on the heap because the device is handed the address of its creator
        // member; moving the struct would leave that pointer behind. If no device can be made, the
        // holder comes back with a null device and ocean, which the callers have to assert
        // against.
        auto made = std::make_unique<SOcean>();
        made->device = MakeDevice(profile);
        if (!made->device) return made;
        made->creator.SetDevice(made->device.get());
        made->device->SetTextureCreator(&made->creator);
        // The environment points at the new device only while the ocean is being made, and goes
        // back to the fixture's device before returning, since the holder can die before the
        // fixture does. The options and the pixel shader flag must be applied before CreateOcean,
        // because the technique is chosen from them there.
        environment_.SetEnvironmentDevice(made->device.get());
        options_.SetOceanPixelShaderFlag(pixelFlag ? TRUE : FALSE);
        Apply(options[0], options[1], options[2], options[3], options[4], made->device.get());
        environment_.oceanType = waves ? 1 : 0;
        made->ocean = static_cast<CDXOcean*>(CreateOcean(made->device.get(), &environment_));
        environment_.SetEnvironmentDevice(&device_);
        return made;
    }
    static const COceanPassList& Passes(CDXOcean* ocean)
    {
        // The first cast is checked at run time, the second is not: whatever is not a flat ocean
        // is taken for a wave ocean. A third kind would need a branch of its own here.
        if (auto* flat = dynamic_cast<CDXFlatOcean*>(ocean)) return flat->GetPassList();
        return static_cast<CDXSimpleWaveOcean*>(ocean)->GetPassList();
    }
};

// The profile comes by value, so the caller's copy keeps its pixel shaders.
d3d9sim::DeviceProfile WithoutPixelShaders(d3d9sim::DeviceProfile p)
{
    p.caps.PixelShaderVersion = 0;
    return p;
}

TEST_F(OceanChainTest, EachDeviceProfileTakesTheFirstTechniqueItCanBuild)
{
    using T = EOceanTechnique;
    const d3d9sim::DeviceProfile ps20 = d3d9sim::DeviceProfile::Default();
    const d3d9sim::DeviceProfile ps11 = d3d9sim::DeviceProfile::Shader14();
    // Without pixel shaders neither Shader nor Reflection can be chosen, so the cases on this
    // profile and its copies exercise the techniques further down the chain.
    const d3d9sim::DeviceProfile fixed = WithoutPixelShaders(d3d9sim::DeviceProfile::Default());
    const d3d9sim::DeviceProfile noLerp = WithoutPixelShaders(d3d9sim::DeviceProfile::NoLerp());
    d3d9sim::DeviceProfile twoStages = fixed;
    // Two blend stages with a single simultaneous texture rule out TwoStage, while Basic is not
    // yet needed; this is the profile that ends in MultiPass.
    twoStages.caps.MaxTextureBlendStages = 2;
    twoStages.caps.MaxSimultaneousTextures = 1;
    d3d9sim::DeviceProfile noDot = fixed;
    noDot.caps.TextureOpCaps &= ~D3DTEXOPCAPS_DOTPRODUCT3;
    d3d9sim::DeviceProfile ps20NoLinearMips = ps20;
    ps20NoLinearMips.caps.TextureFilterCaps &= ~D3DPTFILTERCAPS_MIPFLINEAR;
    // Software vertex processing, one stage, no pixel shaders.
    d3d9sim::DeviceProfile small = WithoutPixelShaders(d3d9sim::DeviceProfile::NoHardwareTnL());
    small.caps.MaxTextureBlendStages = 1;
    small.caps.MaxSimultaneousTextures = 1;
    // The options are five numbers in the order reflect, refract, shoal, wave, sun. The shaders
    // are vertex shader ids in the order of the passes, and lerp is what UsesLerp must report for
    // the finished list.
    struct Case {
        const char* name;
        const d3d9sim::DeviceProfile* profile;
        bool waves;
        int options[5];  // reflect, refract, shoal, wave, sun
        bool pixelFlag;
        T technique;
        std::vector<int> shaders;
        bool lerp;
    };
    // The flat cases expect ids from 600 up and the wave cases ids from 700 up, apart from 805,
    // 809 and the run-time texts 851 and 860. Pass order matters: Reflection puts foam (613)
    // before the sun (614), MultiPass the other way round. The pixel flag counts as well: the same
    // ps 1.1 card with reflection takes Reflection with the flag and TwoStage without it, while ps
    // 2.0 takes Shader regardless.
    const Case cases[] = {
        {"ps 2.0", &ps20, false, {0, 0, 0, 0, 0}, false, T::Shader, {851}, false},
        {"ps 2.0 waves", &ps20, true, {1, 1, 1, 1, 1}, false, T::Shader, {860}, false},
        {"ps 2.0 unvalidated", &ps20NoLinearMips, false, {0, 0, 0, 0, 0}, false, T::Shader, {851}, false},
        {"ps 1.1 reflection", &ps11, false, {1, 0, 0, 0, 0}, true, T::Reflection, {610, 805}, false},
        {"ps 1.1 reflection, foam and sun",
         &ps11,
         false,
         {1, 0, 0, 1, 1},
         true,
         T::Reflection,
         {610, 805, 613, 614},
         false},
        {"ps 1.1 reflection waves", &ps11, true, {1, 0, 0, 0, 0}, true, T::Reflection, {710, 809}, false},
        {"ps 1.1 without the flag", &ps11, false, {1, 0, 0, 0, 0}, false, T::TwoStage, {616}, true},
        {"two-stage", &fixed, false, {0, 0, 0, 0, 0}, false, T::TwoStage, {615}, true},
        {"two-stage reflection", &fixed, false, {1, 0, 0, 0, 0}, false, T::TwoStage, {616}, true},
        {"two-stage foam and sun", &fixed, false, {0, 0, 0, 1, 1}, false, T::TwoStage, {617, 614}, true},
        {"two-stage waves", &fixed, true, {1, 0, 0, 0, 0}, false, T::TwoStage, {716}, true},
        {"two-stage without lerp", &noLerp, false, {0, 0, 0, 0, 0}, false, T::TwoStage, {615}, false},
        {"temp with refraction", &fixed, false, {0, 1, 0, 0, 0}, false, T::Temp, {618}, true},
        {"temp with refraction and reflection", &fixed, false, {1, 1, 0, 0, 0}, false, T::Temp, {619}, true},
        {"temp with the shoal target", &fixed, false, {0, 0, 1, 0, 0}, false, T::Temp, {602}, true},
        {"temp with the shoal target and foam", &fixed, true, {0, 0, 1, 1, 0}, false, T::Temp, {706}, true},
        {"refraction", &fixed, false, {0, 1, 1, 1, 0}, false, T::Refraction, {608}, true},
        {"multi-pass", &twoStages, false, {1, 0, 0, 0, 0}, false, T::MultiPass, {610, 612}, false},
        {"multi-pass with foam and sun",
         &twoStages,
         false,
         {1, 0, 0, 1, 1},
         false,
         T::MultiPass,
         {610, 612, 614, 613},
         false},
        // Two-stage and temp pass their conditions but not the device's
        // validation without DOTPRODUCT3.
        {"failed validations", &noDot, false, {1, 0, 0, 0, 0}, false, T::Basic, {600}, false},
        {"basic", &small, false, {0, 0, 0, 0, 0}, false, T::Basic, {600}, false},
        {"basic waves", &small, true, {0, 0, 0, 0, 0}, false, T::Basic, {700}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh device and ocean, which die at the end of the turn. Every later
        // turn therefore starts with the environment back on the fixture's device.
        const auto made = Make(*c.profile, c.waves, c.options, c.pixelFlag);
        ASSERT_TRUE(made->device);
        ASSERT_NE(made->ocean, nullptr);
        EXPECT_EQ(dynamic_cast<CDXSimpleWaveOcean*>(made->ocean) != nullptr, c.waves);
        const COceanPassList& list = Passes(made->ocean);
        EXPECT_EQ(list.GetTechnique(), c.technique);
        EXPECT_EQ(PassShaders(list), c.shaders);
        EXPECT_EQ(list.UsesLerp(), c.lerp);
        for (const SOceanPass& pass : list.GetPasses()) {
            EXPECT_TRUE(pass.apply && pass.restore);
            const int id = ShaderIdOf(pass.vertexShader);
            // Under Shader each pass must carry a pixel shader. Elsewhere only the passes with
            // vertex shader 805 or 809 may: in the list 610, 805, 613, 614 that is the second pass
            // alone.
            EXPECT_EQ(pass.pixelShader != nullptr, c.technique == T::Shader || id == 805 || id == 809);
        }
    }
}

TEST_F(OceanChainTest, TheShaderTechniqueAssemblesWithTheShadowTargetAndTheCaps)
{
    // A sun setting of 2 is what asks for the shadow target here. The wave setting stays at 0, so
    // the same shader must be assembled without caps.
    const int shadowed[5] = {1, 0, 0, 0, 2};
    const auto flat = Make(d3d9sim::DeviceProfile::Default(), false, shadowed);
    ASSERT_NE(flat->ocean, nullptr);
    ASSERT_NE(flat->ocean->GetShadowTarget(), nullptr);
    const SOceanPass& pass = Passes(flat->ocean).GetPasses().at(0);
    const d3d9sim::ShaderDescription vs = d3d9sim::DescribeShader(pass.vertexShader);
    EXPECT_NE(vs.macros.find("SHADOW_TEX=1"), std::string::npos);
    EXPECT_NE(vs.macros.find("CAP=0"), std::string::npos);
    EXPECT_EQ(ShaderIdOf(pass.pixelShader), 862);
    EXPECT_EQ(pass.oceanTextureStage, 2);

    // The opposite combination: a wave setting of 3 turns the caps on in both the vertex and the
    // pixel shader, and a sun setting of 0 leaves the shadow texture out.
    const int capped[5] = {0, 0, 0, 3, 0};
    const auto wave = Make(d3d9sim::DeviceProfile::Default(), true, capped);
    ASSERT_NE(wave->ocean, nullptr);
    const SOceanPass& wavePass = Passes(wave->ocean).GetPasses().at(0);
    EXPECT_NE(d3d9sim::DescribeShader(wavePass.vertexShader).macros.find("CAP=1"), std::string::npos);
    EXPECT_NE(d3d9sim::DescribeShader(wavePass.pixelShader).macros.find("CAP=1"), std::string::npos);
    EXPECT_NE(d3d9sim::DescribeShader(wavePass.vertexShader).macros.find("SHADOW_TEX=0"), std::string::npos);
    EXPECT_EQ(ShaderIdOf(wavePass.pixelShader), 863);
}

TEST_F(OceanChainTest, ASunPassThatFailsWithTheSharedShadowTargetDropsOnlyItsOwnReference)
{
    // Without MODULATE the sun pass cannot darken by the shadow; the shadow
    // shares the reflection's texture.
    d3d9sim::DeviceProfile profile = WithoutPixelShaders(d3d9sim::DeviceProfile::Default());
    profile.caps.TextureOpCaps &= ~D3DTEXOPCAPS_MODULATE;
    const int options[5] = {1, 0, 0, 0, 2};
    const auto made = Make(profile, false, options);
    ASSERT_NE(made->ocean, nullptr);
    CDXOcean* ocean = made->ocean;
    // The shadow is given up but the sun pass stays: 614 still follows the two-stage reflection
    // pass 616 in the list below.
    EXPECT_EQ(ocean->GetShadowTarget(), nullptr);
    IDirect3DTexture9* reflection = ocean->GetReflectionTarget();
    ASSERT_NE(reflection, nullptr);
    EXPECT_EQ(PassShaders(Passes(ocean)), (std::vector<int>{616, 614}));
    // The reflection is still whole: its surface can be had and drawn into.
    IDirect3DSurface9* surface = nullptr;
    // GetSurfaceLevel hands out a reference of its own, which has to be released again.
    ASSERT_EQ(reflection->GetSurfaceLevel(0, &surface), D3D_OK);
    surface->Release();
    CCamera camera;
    camera.SetEyeAndTarget(D3DXVECTOR4(0, 300, -1500, 1), D3DXVECTOR4(0, 0, 0, 1));
    made->device->SetCamera(&camera);
    // Both calls go without an expectation. They put the reflection texture to use after the
    // failed shadow attempt, where one Release too many would surface.
    ocean->RenderPasses(made->device.get());
    ocean->Draw(made->device.get());
}

TEST_F(OceanChainTest, AResetRebuildsThePassListWithTheTechniqueTheSettingsNowCallFor)
{
    const int reflecting[5] = {1, 0, 0, 0, 0};
    const auto made = Make(d3d9sim::DeviceProfile::Shader14(), false, reflecting, true);
    ASSERT_NE(made->ocean, nullptr);
    EXPECT_EQ(Passes(made->ocean).GetTechnique(), EOceanTechnique::Reflection);
    // Reflection switched off in the settings; the device is lost and reset.
    options_.SetSeaOption(CGameOptions::OCEAN_REFLECT, 0);
    options_.ApplyOceanOptions(*made->device);
    // Make has put the environment back on the fixture's device, so it is pointed at this ocean's
    // device again for the reset and returned at the end of the test.
    environment_.SetEnvironmentDevice(made->device.get());
    ASSERT_FALSE(environment_.IsReflectionOn());
    d3d9sim::LoseDevice(made->device->GetDevice(), 1);
    // Still lost at the first look, reset at the second.
    ASSERT_EQ(made->device->RestoreLostDevice(), 1);
    // Both calls return 1, so the return value does not tell a device that is still lost from one
    // just reset. The expectations that follow do, since only a rebuilt ocean has dropped its
    // reflection target.
    ASSERT_EQ(made->device->RestoreLostDevice(), 1);
    EXPECT_EQ(made->ocean->GetReflectionTarget(), nullptr);
    EXPECT_EQ(Passes(made->ocean).GetTechnique(), EOceanTechnique::TwoStage);
    // The flag and the card still allow pixel shaders, but with reflection off the Reflection
    // technique no longer applies. The list becomes the plain two-stage pass 615, the same as in
    // the case table.
    EXPECT_EQ(PassShaders(Passes(made->ocean)), std::vector<int>{615});
    environment_.SetEnvironmentDevice(&device_);
}

// ---------------------------------------------------------------------------
// The flat ocean's frame

class FlatOceanDrawTest : public OceanFixture {
protected:
    void SetUp() override
    {
        OceanFixture::SetUp();
        // A failed ASSERT in the base SetUp only leaves that function, so without this check the
        // ocean would be made on a fixture that is half set up.
        if (HasFatalFailure()) return;
        camera_.SetProjection(D3DX_PI / 4.0f, 1.0f, 10.0f, 20000.0f);
        device_.SetCamera(&camera_);
        Apply(0, 0, 0, 0, 0);
        ocean_ = static_cast<CDXFlatOcean*>(CreateFlatOcean(&device_, &environment_, 0.0f));
        ASSERT_NE(ocean_, nullptr);
    }
    void TearDown() override
    {
        // The ocean goes first, while the device it was made on is still there; only then does the
        // base fixture clean up.
        DestroyOcean(ocean_, &device_);
        OceanFixture::TearDown();
    }
    // The draws of one Draw and the vertex constants it set, by register.
    struct SDrawn {
        std::vector<d3d9sim::DrawRecord> draws;
        // A register that Draw never set keeps an empty vector, so a test should assert a size of
        // 4 before it indexes one.
        std::vector<std::vector<float>> constants = std::vector<std::vector<float>>(96);
    };
    // Without an argument the fixture's flat ocean is drawn; the wave tests pass their own. The
    // record is cleared first, so it holds just this one Draw.
    SDrawn DrawOnce(COcean* ocean = nullptr)
    {
        ClearRecord();
        Device()->BeginScene();
        (ocean ? ocean : ocean_)->Draw(&device_);
        Device()->EndScene();
        SDrawn out;
        const d3d9sim::Frame& frame = d3d9sim::GetRecorder(Device())->Current();
        out.draws = frame.draws;
        // A command carries its first register, its register count and four floats for each
        // register. One that sets two registers from 30 on puts values 0 to 3 in c30 and 4 to 7 in
        // c31. Later writes replace earlier ones, so the result is the state after the last
        // command, and registers from 96 up are skipped.
        for (const d3d9sim::Command& c : frame.commands)
            if (c.op == d3d9sim::Op::SetVertexShaderConstantF)
                for (DWORD r = 0; r < c.arg[1] && c.arg[0] + r < 96; ++r)
                    out.constants[c.arg[0] + r].assign(c.values.begin() + 4 * r, c.values.begin() + 4 * r + 4);
        return out;
    }
    CCamera camera_;
    CDXFlatOcean* ocean_ = nullptr;
};

TEST_F(FlatOceanDrawTest, TheCameraMovesNearTheOriginAndThePlaneIsTheSeaLevel)
{
    ocean_->SetSeaLevel(-20.0f);
    camera_.SetEyeAndTarget(D3DXVECTOR4(12345.0f, 700.0f, -7777.0f, 1.0f), D3DXVECTOR4(12345.0f, 0.0f, -3777.0f, 1.0f));
    const SDrawn drawn = DrawOnce();
    ASSERT_EQ(drawn.draws.size(), 1u);
    EXPECT_EQ(drawn.draws[0].type, D3DPT_TRIANGLESTRIP);
    EXPECT_EQ(drawn.draws[0].primitiveCount, 2012u);
    EXPECT_EQ(drawn.draws[0].vertexCount, 32u * 32u);
    // The eye is moved by whole multiples of 5000 in x and z and keeps its height. std::fmod keeps
    // the sign of its first argument, so 12345 becomes 2345 and -7777 becomes -2777, not 2223.
    const std::vector<float> c19 = {std::fmod(12345.0f, 5000.0f), 700.0f, std::fmod(-7777.0f, 5000.0f), 1.0f};
    ASSERT_EQ(drawn.constants[19].size(), 4u);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(drawn.constants[19][i], c19[i], 1e-2f) << i;
    // The plane is relative to the eye: the sea at -20 lies 720 below an eye at 700, hence -20 -
    // 700 = -720. The comparison is exact because all these numbers are whole.
    EXPECT_EQ(drawn.constants[20], (std::vector<float>{0.0f, 1.0f, 0.0f, -720.0f}));
}

TEST_F(FlatOceanDrawTest, StraightDownDrawsTheWholeBandAndStraightUpNothing)
{
    const struct {
        float targetY;
        std::size_t draws;
    } cases[] = {{0.0f, 1}, {2000.0f, 0}};
    for (const auto& c : cases) {
        // The view runs along the y axis, so the up vector has to be another one; with y as up the
        // view matrix could not be built.
        camera_.SetEyeTargetUp(D3DXVECTOR4(0.0f, 1000.0f, 0.0f, 1.0f), D3DXVECTOR4(0.0f, c.targetY, 0.0f, 1.0f),
                               D3DXVECTOR4(0.0f, 0.0f, 1.0f, 0.0f));
        const SDrawn drawn = DrawOnce();
        EXPECT_EQ(drawn.draws.size(), c.draws) << c.targetY;
        if (c.draws == 0) continue;
        // The whole view window: the flat grid's rays span the band with
        // its one-pixel margins (rows -1 and 1 map to -H/2 - H/h and
        // H/2 + H/h).
        const float h = camera_.GetProjectionScale();
        // In terms of the note above, the variable h is its H, the height of the view window, and
        // vh is its h, the viewport's height in pixels. H/h is therefore one pixel on the view
        // plane.
        const float vh = static_cast<float>(device_.GetViewport().Height);
        const std::vector<float>& c1 = drawn.constants[1];
        const std::vector<float>& c0 = drawn.constants[0];
        ASSERT_EQ(c1.size(), 4u);
        // Row y = 1 at the view plane's top: the ray's camera-space y is
        // (top - bottom) / 2 + (top + bottom) / 2 = H/2 + H/h.
        const D3DXMATRIX& v = camera_.GetView();
        const std::vector<float>& c2 = drawn.constants[2];
        // Registers c0 to c2 are the rows of a matrix, and this is the product with the point (0,
        // 1, -1, 1): x drops out, y adds the second column, z subtracts the third and w adds the
        // fourth.
        const D3DXVECTOR3 top(c0[1] - c0[2] + c0[3], c1[1] - c1[2] + c1[3], c2[1] - c2[2] + c2[3]);
        // Back to camera space: the view's turn.
        const float cy = top.x * v._12 + top.y * v._22 + top.z * v._32;
        // The turn used the second column of the view matrix without its translation row, because
        // the ray is a direction. The result is half the window plus the margin of one pixel.
        EXPECT_NEAR(cy, h / 2.0f + h / vh, 1e-4f);
    }
}

TEST_F(FlatOceanDrawTest, TheTextureFrameFollowsTheClockAndTheClockWraps)
{
    const struct {
        float clock;
        int frames;
        int frame;
    } cases[] = {{0.0f, 4, 0}, {0.034f, 4, 1}, {0.1f, 4, 3}, {0.134f, 4, 0}, {10.0f, 7, 300 % 7}, {1.0f, 1, 0}};
    // The frame is the whole part of rate times clock, modulo the frame count: 0.034 s gives 1.02
    // and frame 1, 0.134 s gives 4.02 and wraps to frame 0 of 4, and 10 s gives 300 % 7 = 6.
    for (const auto& c : cases) EXPECT_EQ(COceanPassList::TextureFrame(30.0f, c.clock, c.frames), c.frame) << c.clock;
    // The clock wraps at 50000 s, so 49999 + 2 leaves 1 and not 50001.
    ocean_->Update(49999.0f);
    ocean_->Update(2.0f);
    EXPECT_NEAR(ocean_->GetTime(), 1.0f, 0.01f);
    // The frame drawn at a clock of 0.1 s is frame 3 of the set.
    camera_.SetEyeAndTarget(D3DXVECTOR4(0.0f, 500.0f, 0.0f, 1.0f), D3DXVECTOR4(0.0f, 0.0f, -2000.0f, 1.0f));
    // From 1 this step carries the clock past 50000 again, to about 0.1. Floats of this size are
    // 1/256 apart, so 49999.1 is really 49999.1016; times 30 the remainder gives about 3.05, just
    // inside frame 3. That spacing is also why the tolerance is 0.01.
    ocean_->Update(50000.0f - 1.0f + 0.1f);
    EXPECT_NEAR(ocean_->GetTime(), 0.1f, 0.01f);
    const SDrawn drawn = DrawOnce();
    ASSERT_EQ(drawn.draws.size(), 1u);
    auto* set = static_cast<CTextureSet*>(ocean_->GetOceanTexture());
    STextureEntry* entry = set->GetEntry(0);
    ASSERT_NE(entry, nullptr);
    const int stage = ocean_->GetPassList().GetPasses()[0].oceanTextureStage;
    ASSERT_EQ(stage, 2);
    // Only an entry without palettes is compared here, by the texture at index 3. With palettes
    // the frame number is not tested through the bound texture.
    if (!entry->HasPalettes()) {
        EXPECT_EQ(drawn.draws[0].textures[stage], d3d9sim::ObjectId(entry->textures.at(3)));
    }
}

}  // namespace

namespace {

// ---------------------------------------------------------------------------
// The shader resources

// The GLSL our compiler carried in a compiled pixel shader's code.
std::string CarriedGlsl(ID3DXBuffer* code)
{
    const auto* bytes = static_cast<const char*>(code->GetBufferPointer());
    // The length is passed because compiled code contains zero bytes, which would cut short a
    // string built from the pointer alone.
    const std::string all(bytes, code->GetBufferSize());
    const auto at = all.find("RYGL");
    if (at == std::string::npos) return {};
    // The text starts right after the four-letter marker and runs to the next zero byte, where
    // c_str ends the copy. Without a marker the result is empty, and the caller asserts that it is
    // not.
    return std::string(all.c_str() + at + 4);
}

// An upper estimate of the arithmetic slots of the shader's main: one for
// every operator and simple intrinsic, three for normalize, pow and
// reflect.
int ArithmeticSlots(const std::string& glsl)
{
    // The entry point's body (our compiler names it _main).
    const std::string body = glsl.substr(std::min(glsl.size(), glsl.find(" _main(")));
    // Counts occurrences that do not overlap. If _main is not found, the body is empty and each
    // count is zero.
    auto count = [&body](const std::string& what) {
        int n = 0;
        for (auto at = body.find(what); at != std::string::npos; at = body.find(what, at + what.size())) ++n;
        return n;
    };
    // Matches are plain text, so some operations count more than once: "inversesqrt(" also
    // contains "sqrt(" and costs two. That only pushes the estimate up, which suits an upper
    // bound.
    int slots = 0;
    for (const char* op : {" * ", " + ", " - ", " / ", "dot(", "mix(", "clamp(", "max(", "min(", "fract(", "abs(",
                           "inversesqrt(", "sqrt(", "exp2(", "log2("})
        slots += count(op);
    for (const char* op : {"normalize(", "pow(", "reflect("}) slots += 3 * count(op);
    return slots;
}

TEST(OceanShaderTextTest, TheRunTimePixelShadersCompileWithinPixelShaderTwoForEveryMacroCombination)
{
    // The position of a name is its bit in the combination number. CAP comes last so that the 128
    // combinations of 862 leave it at 0.
    const char* names[] = {"SHOAL", "REFRACT", "REFLECT", "FOAM", "SUN", "SHADOW", "SHADOW_TEX", "CAP"};
    const void* bytes = nullptr;
    DWORD size = 0;
    for (int id : {862, 863}) {
        SCOPED_TRACE(id);
        RegisterGameResources();
        const HINSTANCE saved = AfxGetResourceHandle();
        // Resources are looked up through the current handle, so the resource library is put in
        // its place for the search and the saved handle goes back afterwards.
        AfxSetResourceHandle(LoadLibraryA(kResourceLibraryName));
        ASSERT_TRUE(FindShaderResource(id, &bytes, &size));
        AfxSetResourceHandle(saved);
        const std::string text(static_cast<const char*>(bytes), size);
        // 862 knows no caps.
        const int combinations = id == 862 ? 128 : 256;
        int most = 0;
        for (int bits = 0; bits < combinations; ++bits) {
            D3DXMACRO macros[9];
            // Combination 5 is binary 101, so SHOAL and REFLECT are "1" and the other six "0".
            // Each macro is always defined, and the null pair after them ends the list.
            for (int i = 0; i < 8; ++i) macros[i] = {names[i], (bits >> i) & 1 ? "1" : "0"};
            macros[8] = {nullptr, nullptr};
            ID3DXBuffer* code = nullptr;
            ID3DXBuffer* errors = nullptr;
            const HRESULT hr = D3DXCompileShader(text.data(), static_cast<UINT>(text.size()), macros, nullptr, "main",
                                                 "ps_2_0", 0, &code, &errors, nullptr);
            ASSERT_EQ(hr, D3D_OK) << bits << " "
                                  << (errors ? static_cast<const char*>(errors->GetBufferPointer()) : "");
            const std::string glsl = CarriedGlsl(code);
            // CarriedGlsl returned a copy, so the buffer can go before the text is examined.
            code->Release();
            if (errors) errors->Release();
            ASSERT_FALSE(glsl.empty());
            // Texture reads within the 32 slots from at most six samplers,
            // four coordinate sets.
            int reads = 0, samplers = 0;
            for (auto at = glsl.find("texture("); at != std::string::npos; at = glsl.find("texture(", at + 1)) ++reads;
            for (auto at = glsl.find("sampler2D "); at != std::string::npos; at = glsl.find("sampler2D ", at + 1))
                ++samplers;
            EXPECT_LE(reads, 32) << bits;
            EXPECT_LE(samplers, 6) << bits;
            EXPECT_EQ(glsl.find("vTexCoord4"), std::string::npos) << bits;
            const auto registers = glsl.find("uniform vec4 _Global[");
            ASSERT_NE(registers, std::string::npos);
            // The 21 is the length of the searched text, so std::stoi reads the array size that
            // follows the bracket.
            EXPECT_LE(std::stoi(glsl.substr(registers + 21)), 32) << bits;
            most = std::max(most, ArithmeticSlots(glsl));
            EXPECT_LE(ArithmeticSlots(glsl), 64) << bits << "\n" << glsl;
        }
        std::printf("%d: at most %d arithmetic slots\n", id, most);
        // A lower limit on the estimate: if the text changed so that the counting found nothing,
        // the check against 64 would pass for no reason, and this one would fail.
        EXPECT_GT(most, 20);
    }
}

}  // namespace

namespace {

using OceanResourceTest = OceanFixture;

TEST_F(OceanResourceTest, EveryShaderIdOfTheOceansBuildsOnTheDefaultCard)
{
    // Together with the two loops this makes 44 ids: 805, 809, and 21 each from 600 and from 700.
    std::vector<int> ids = {805, 809};
    for (int id = 600; id <= 620; ++id) ids.push_back(id);
    for (int id = 700; id <= 720; ++id) ids.push_back(id);
    for (int id : ids) {
        IDirect3DVertexShader9* vs = LoadVertexShaderResource(&device_, id);
        ASSERT_NE(vs, nullptr) << id;
        EXPECT_EQ(ShaderIdOf(vs), id);
        vs->Release();
    }
    IDirect3DPixelShader9* ps = LoadPixelShaderResource(&device_, 803);
    ASSERT_NE(ps, nullptr);
    ps->Release();
    // All options are on, with the wave and sun settings that ask for caps and shadow. The flags
    // passed below still decide those two on their own, which gives four variants of each text.
    Apply(1, 1, 1, 3, 2);
    for (int id : {851, 860})
        for (BOOL shadow : {FALSE, TRUE})
            for (BOOL cap : {FALSE, TRUE}) {
                IDirect3DVertexShader9* vs = AssembleVertexShaderResource(&device_, id, &environment_, shadow, cap);
                ASSERT_NE(vs, nullptr) << id;
                vs->Release();
            }
}

// The wave ocean's frame on the recording device.
class WaveOceanDrawTest : public FlatOceanDrawTest {
protected:
    void SetUp() override
    {
        // The base makes its flat ocean on the same device, so two oceans exist side by side here.
        // TearDown removes them in reverse order.
        FlatOceanDrawTest::SetUp();
        if (HasFatalFailure()) return;
        environment_.oceanType = 1;
        waves_ = static_cast<CDXSimpleWaveOcean*>(CreateOcean(&device_, &environment_));
        ASSERT_NE(waves_, nullptr);
        // The eye's x of 7000 lies beyond 5000 and gets moved, while its z of 3000 does not. The
        // wave test relies on this when it corrects the phase for x alone.
        camera_.SetEyeAndTarget(D3DXVECTOR4(7000.0f, 900.0f, 3000.0f, 1.0f), D3DXVECTOR4(7000.0f, 0.0f, 0.0f, 1.0f));
    }
    void TearDown() override
    {
        DestroyOcean(waves_, &device_);
        FlatOceanDrawTest::TearDown();
    }
    SDrawn DrawWaves() { return DrawOnce(waves_); }
    CDXSimpleWaveOcean* waves_ = nullptr;
};

TEST_F(WaveOceanDrawTest, TheWavesReachTheShaderAsPhasesAmplitudesAndTheProfile)
{
    waves_->SetWind(300.0f, -500.0f);
    waves_->Update(2.5f);
    const SDrawn drawn = DrawWaves();
    ASSERT_EQ(drawn.draws.size(), 1u);
    EXPECT_EQ(drawn.draws[0].primitiveCount, 40860u);
    // The shift of the camera is 2000 - 7000 = -5000 in x and zero in z.
    const float offsetX = std::fmod(7000.0f, 5000.0f) - 7000.0f;
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        // Each wave takes two neighbouring registers: wave 0 has c30 and c31, wave 4 has c38 and
        // c39.
        const std::vector<float>& a = drawn.constants[30 + 2 * i];
        const std::vector<float>& k = drawn.constants[31 + 2 * i];
        ASSERT_EQ(a.size(), 4u);
        EXPECT_NEAR(a[0], 1.0f / 6.2831853f, 1e-6f);
        EXPECT_NEAR(a[1], 32.0f / 6.2831853f, 1e-5f);
        EXPECT_EQ(a[2], 32.0f);
        EXPECT_EQ(a[3], waves_->GetAmplitude(i));
        EXPECT_EQ(k[0], -waves_->GetWaveVector(i).x);
        EXPECT_EQ(k[2], -waves_->GetWaveVector(i).z);
        // The shift times the wave vector goes into the phase, so the waves stay in place in the
        // world when the camera is moved by 5000. The fmod keeps the number small for the shader,
        // and the wave's own offset is added after it, so the sum may go past one turn.
        const double phase = std::fmod(static_cast<double>(waves_->GetAngularSpeed(i)) * waves_->GetTime() +
                                           static_cast<double>(waves_->GetWaveVector(i).x) * offsetX,
                                       6.283185307179586) +
                             waves_->GetPhaseOffset(i);
        EXPECT_NEAR(k[3], phase, 1e-4);
    }
    // The 32 steps of the profile have 33 ends, which fill c60 to c92. Only the z component is
    // compared.
    for (int e = 0; e < 33; ++e) EXPECT_EQ(drawn.constants[60 + e][2], waves_->GetProfile(e).z) << e;
    // c53 and the detail row.
    EXPECT_EQ(drawn.constants[53], (std::vector<float>{2.0f / 5000.0f, 2.0f / 5000.0f, 0.0f, 0.0f}));
    EXPECT_EQ(drawn.constants[11][2], 1.0f / 5000.0f);
    EXPECT_EQ(drawn.constants[11][3], waves_->GetTime());
}

TEST_F(WaveOceanDrawTest, NoWavesGiveNoTiltAndNoDetailLimitInsteadOfADivisionByZero)
{
    // With no amplitude any quotient over the wave height would divide by zero; the tilt in c52
    // must come out as plain zeros, and c10 and c11 must hold no infinity or NaN.
    waves_->SetWaveAmplitude(0.0f);
    const SDrawn drawn = DrawWaves();
    ASSERT_EQ(drawn.draws.size(), 1u);
    EXPECT_EQ(drawn.constants[52], (std::vector<float>{0.0f, 0.0f, 0.0f, 0.0f}));
    for (float v : drawn.constants[11]) EXPECT_TRUE(std::isfinite(v));
    for (float v : drawn.constants[10]) EXPECT_TRUE(std::isfinite(v));
}

TEST_F(WaveOceanDrawTest, ATrapezoidWithoutHeightDrawsNothing)
{
    D3DXVECTOR4 c10;
    waves_->SetWaveAmplitude(0.0f);
    // The two edges are equal at 0.1, so there is no height and the answer is false. Moving one of
    // them to -0.4 gives the band a height, and the same call succeeds.
    EXPECT_FALSE(waves_->ComputeTrapezoid(camera_, 0.8f, 0.1f, 0.1f, c10));
    EXPECT_TRUE(waves_->ComputeTrapezoid(camera_, 0.8f, -0.4f, 0.1f, c10));
    // A camera whose near and far distances meet leaves a band without
    // height: the frame draws no water.
    camera_.SetProjection(D3DX_PI / 4.0f, 1.0f, 3000.0f, 3000.0f);
    EXPECT_TRUE(DrawWaves().draws.empty());
}

}  // namespace
