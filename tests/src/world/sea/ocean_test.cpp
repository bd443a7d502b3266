// The ocean environment's applied values, the factory's choice, the ocean's
// targets, ramps, clip and fade services and its passes on the recorded
// frame, and the shader loaders and the blur's geometry.
#include <gtest/gtest.h>

#include <cmath>

#include "d3d9/d3d9_sim.h"
#include "engine3d/device/pixelformat.h"
#include "ocean_fixture.h"
#include "win32/profile.h"
#include "world/sea/flatocean.h"

namespace {

using oceantest::OceanFixture;
using oceantest::SurfaceOf;

using OceanEnvironmentTest = OceanFixture;

// The applied options are read back through the environment. With no usable target format,
// everything drawn into a texture is forced off, the shadow included, whatever was asked for; the
// sun needs no target and follows its own option.
TEST_F(OceanEnvironmentTest, WithoutARenderTargetFormatTheTargetsAreOffButTheSunFollowsItsOption)
{
    DevicePtr plain = MakeDevice(d3d9sim::DeviceProfile::NoRenderTargets());
    ASSERT_TRUE(plain);
    Apply(3, 3, 1, 3, 3, plain.get());
    EXPECT_EQ(environment_.GetRenderTargetFormat(), D3DFMT_UNKNOWN);
    EXPECT_FALSE(environment_.IsReflectionOn());
    EXPECT_FALSE(environment_.IsRefractionOn());
    EXPECT_FALSE(environment_.IsFoamOn());
    EXPECT_EQ(environment_.GetShoalMode(), 0);
    EXPECT_TRUE(environment_.IsSunOn());
    EXPECT_FALSE(environment_.IsShadowOn());
    Apply(3, 3, 1, 3, 0, plain.get());
    EXPECT_FALSE(environment_.IsSunOn());

    // The same options with targets.
    Apply(3, 2, 1, 3, 3);
    // On the default device the same calls show how values are graded: reflect 3 is full while
    // refract 2 is on but not full, shoal 1 becomes mode 2, and sun 3 brings the detailed shadow
    // and the cap.
    EXPECT_EQ(environment_.GetRenderTargetFormat(), D3DFMT_A8R8G8B8);
    EXPECT_TRUE(environment_.IsReflectionOn() && environment_.IsRefractionOn() && environment_.IsFoamOn());
    EXPECT_EQ(environment_.GetShoalMode(), 2);
    EXPECT_TRUE(environment_.IsShadowOn() && environment_.IsCapOn());
    EXPECT_TRUE(environment_.IsReflectionFull() && !environment_.IsRefractionFull() && environment_.IsShadowDetailed());
}

TEST_F(OceanEnvironmentTest, TheTextureOptionSizesAllFiveTargets)
{
    // Above zero gives 256, and zero or below gives 512. The values -1 and 7 show that
    // out-of-range settings still map to one of the two sizes.
    const struct {
        int stored;
        int size;
    } cases[] = {{1, 256}, {0, 512}, {-1, 512}, {7, 256}};
    for (const auto& c : cases) {
        options_.SetSeaOption(CGameOptions::OCEAN_TEX, c.stored);
        options_.ApplyOceanOptions(device_);
        const int sizes[] = {environment_.GetReflectionTextureSize(), environment_.GetRefractionTextureSize(),
                             environment_.GetShoalTextureSize(), environment_.GetFoamTextureSize(),
                             environment_.GetShadowTextureSize()};
        for (int size : sizes) EXPECT_EQ(size, c.size) << "ocean_tex " << c.stored;
    }
}

// Type 2 needs pixel shader 2.0. On a device with 1.4 the fallback to 1 is written back to the
// stored option and to the requested settings, not just to the environment.
TEST_F(OceanEnvironmentTest, StatisticalWaterWithoutPixelShaderTwoFallsBackInBothSettings)
{
    DevicePtr old = MakeDevice(d3d9sim::DeviceProfile::Shader14());
    ASSERT_TRUE(old);
    options_.SetSeaOption(CGameOptions::OCEAN_TYPE, 2);
    options_.ApplyOceanOptions(*old);
    EXPECT_EQ(environment_.GetOceanType(), 1);
    EXPECT_EQ(options_.GetSeaOption(CGameOptions::OCEAN_TYPE), 1);
    EXPECT_EQ(options_.GetRequested().oceanType, 1);

    // The fallback overwrote the stored value, so 2 has to be stored again before the capable
    // device can be seen to keep it.
    options_.SetSeaOption(CGameOptions::OCEAN_TYPE, 2);
    options_.ApplyOceanOptions(device_);
    EXPECT_EQ(environment_.GetOceanType(), 2);
}

TEST_F(OceanEnvironmentTest, PixelShaderTwoIsRefusedOnAListedAdapterOfTheVendor)
{
    // The default profile's adapter: vendor 0x10DE, device 0x0322.
    EXPECT_TRUE(IsPixelShaderUsable(device_, 2, 0, {0x0322}) == FALSE);
    // The adapter list blocks version 2.0 but not 1.4, and a list without this adapter's id
    // (0x0400) blocks nothing. The last case is refused with no list given.
    EXPECT_TRUE(IsPixelShaderUsable(device_, 1, 4, {0x0322}) != FALSE);
    EXPECT_TRUE(IsPixelShaderUsable(device_, 2, 0, {0x0400}) != FALSE);
    EXPECT_TRUE(IsPixelShaderUsable(device_, 3, 0) == FALSE);
}

TEST_F(OceanEnvironmentTest, DefaultsAreTheColourBytesAndTheFarFadeFollowsTheFadeDistance)
{
    // The colours are kept as bytes / 255, so multiplying by 255 gives the byte back, as in 68 /
    // 255 = 0.2667 and 0.2667 * 255 = 68. The float comparison absorbs the rounding.
    const D3DXVECTOR4 water = environment_.GetWaterColor(), deep = environment_.GetDeepWaterColor(),
                      shoal = environment_.GetShoalColor();
    EXPECT_FLOAT_EQ(water.x * 255.0f, 68.0f);
    EXPECT_FLOAT_EQ(water.y * 255.0f, 112.0f);
    EXPECT_FLOAT_EQ(water.z * 255.0f, 151.0f);
    EXPECT_FLOAT_EQ(deep.x * 255.0f, 19.0f);
    EXPECT_FLOAT_EQ(deep.z * 255.0f, 50.0f);
    EXPECT_FLOAT_EQ(shoal.y * 255.0f, 180.0f);
    EXPECT_FLOAT_EQ(shoal.w, 0.75f);
    EXPECT_FLOAT_EQ(environment_.GetFarFadeDistance(), 5000.0f);
    // The far fade reads the distance through the virtual GetFadeDistance at the time of the call,
    // so a change shows at once without applying the options again.
    environment_.fadeDistance = 1234.0f;
    EXPECT_FLOAT_EQ(environment_.GetFarFadeDistance(), 1234.0f);
    CParallelLight light;
    environment_.GetLight(light);
    EXPECT_FLOAT_EQ(light.direction.y, -1.0f);
    EXPECT_FLOAT_EQ(environment_.GetLightColor().x, 1.0f);
}

TEST_F(OceanEnvironmentTest, TheOceanTextureIsTheGeneratedAnimatedSet)
{
    // The caller owns the reference it gets here and has to release it, as the last line of the
    // test does.
    C3DResource* set = environment_.LoadOceanTexture();
    ASSERT_NE(set, nullptr);
    auto* textures = static_cast<CTextureSet*>(set);
    ASSERT_NE(textures->GetEntry(0), nullptr);
    EXPECT_EQ(textures->GetEntry(0)->frameCount, datagen::kOceanTextureFrames);
    set->Release();
}

// ---------------------------------------------------------------------------
// The factory

using OceanFactoryTest = OceanFixture;

// The kind depends on both the type and the device: type 2 gives statistical water on the default
// device but the simple wave on one with shader 1.4. Types 0 and 3 are flat.
TEST_F(OceanFactoryTest, TheKindFollowsTheTypeAndTheShaderVersions)
{
    DevicePtr old = MakeDevice(d3d9sim::DeviceProfile::Shader14());
    ASSERT_TRUE(old);
    const struct {
        int type;
        C3DDevice* device;
        EOceanKind kind;
    } cases[] = {
        {1, &device_, EOceanKind::SimpleWave},  {2, old.get(), EOceanKind::SimpleWave},
        {2, &device_, EOceanKind::Statistical}, {0, &device_, EOceanKind::Flat},
        {3, &device_, EOceanKind::Flat},        {-5, &device_, EOceanKind::Flat},
    };
    for (const auto& c : cases) {
        environment_.oceanType = c.type;
        EXPECT_EQ(ChooseOceanKind(c.device, &environment_), c.kind) << "type " << c.type;
    }
}

TEST_F(OceanFactoryTest, AFailedCreationDestroysTheOceanAndAnswersNone)
{
    Apply(1, 1, 1, 1, 2);
    // The number of objects registered with the device is taken before the attempts. A failed
    // creation has to leave it unchanged; an entry left behind would point at a destroyed ocean at
    // the next device reset.
    const int listed = device_.GetDeviceMemoryCount();
    // Makes LoadOceanTexture return null, which is enough to fail both factories although the
    // targets themselves could be made.
    environment_.failTexture = true;
    EXPECT_EQ(CreateOcean(&device_, &environment_), nullptr);
    EXPECT_EQ(CreateFlatOcean(&device_, &environment_, 50000.0f), nullptr);
    EXPECT_EQ(device_.GetDeviceMemoryCount(), listed);

    // The same factory with the texture available: the ocean is linked to the device, keeps the
    // environment and extent it was given, and DestroyOcean brings the count back to where it
    // began.
    environment_.failTexture = false;
    COcean* ocean = CreateFlatOcean(&device_, &environment_, 50000.0f);
    ASSERT_NE(ocean, nullptr);
    EXPECT_EQ(ocean->GetEnvironment(), &environment_);
    EXPECT_FLOAT_EQ(static_cast<CDXFlatOcean*>(ocean)->GetMinimumExtent(), 50000.0f);
    EXPECT_TRUE(static_cast<CDXFlatOcean*>(ocean)->IsLinked());
    DestroyOcean(ocean, &device_);
    EXPECT_EQ(device_.GetDeviceMemoryCount(), listed);
}

// ---------------------------------------------------------------------------
// Targets and ramps

class OceanTargetTest : public OceanFixture {
protected:
    // Creates an ocean and notes it with its device, so that TearDown can destroy it. A test that
    // destroys an ocean itself must clear made_ afterwards, or TearDown would destroy it a second
    // time.
    CDXOcean* Make(C3DDevice& device)
    {
        auto* ocean = static_cast<CDXOcean*>(CreateOcean(&device, &environment_));
        made_.push_back({ocean, &device});
        return ocean;
    }
    // The oceans go before the base TearDown takes down the device they were made on.
    void TearDown() override
    {
        for (auto& [ocean, device] : made_) DestroyOcean(ocean, device);
        made_.clear();
        OceanFixture::TearDown();
    }
    // The device is kept beside each ocean because some tests use one of their own instead of
    // device_.
    std::vector<std::pair<COcean*, C3DDevice*>> made_;
};

TEST_F(OceanTargetTest, WithoutARenderTargetFormatNothingIsMadeAndCreationSucceeds)
{
    DevicePtr plain = MakeDevice(d3d9sim::DeviceProfile::NoRenderTargets());
    ASSERT_TRUE(plain);
    // The fixture gave its texture creator to device_ alone. This second device needs its own, and
    // the environment must point at the device as well, before the ocean is made.
    CRyTextureCreator creator;
    creator.SetDevice(plain.get());
    plain->SetTextureCreator(&creator);
    environment_.SetEnvironmentDevice(plain.get());
    Apply(3, 3, 1, 3, 4, plain.get());
    CDXOcean* ocean = Make(*plain);
    ASSERT_NE(ocean, nullptr);
    EXPECT_TRUE(ocean->IsCreated());
    EXPECT_FALSE(ocean->GetReflectionTarget() || ocean->GetRefractionTarget() || ocean->GetShoalTarget() ||
                 ocean->GetFoamTarget() || ocean->GetShadowTarget());
    EXPECT_FALSE(ocean->GetClipRamp() || ocean->GetFadeRamp() || ocean->GetDepthSurface());
    // The vertex shader does not depend on render targets, so it is loaded here too, and creation
    // counts as a success.
    EXPECT_NE(ocean->GetVertexShader(), nullptr);
    // The device and its creator are locals that end with this test, before TearDown runs, so the
    // ocean must be destroyed here. The environment then goes back to device_ so that it does not
    // keep a dead device.
    DestroyOcean(ocean, plain.get());
    made_.clear();
    environment_.SetEnvironmentDevice(&device_);
}

TEST_F(OceanTargetTest, ReflectionAndShadowShareOneTextureWhereColourWritesCanBeMasked)
{
    Apply(1, 1, 1, 1, 2);
    CDXOcean* ocean = Make(device_);
    ASSERT_NE(ocean, nullptr);
    ASSERT_NE(ocean->GetReflectionTarget(), nullptr);
    // Reflection uses the colour of the texture and the shadow its alpha. That works because a
    // colour write mask lets the shadow pass leave the colour alone.
    EXPECT_EQ(ocean->GetShadowTarget(), ocean->GetReflectionTarget());
    // The ocean holds two references to it.
    IDirect3DTexture9* shared = ocean->GetReflectionTarget();
    // AddRef returns the new count: two references held by the ocean, one for each role, plus this
    // one. It is given back on the next line so the count stays true.
    EXPECT_EQ(shared->AddRef(), 3u);
    shared->Release();
    EXPECT_NE(ocean->GetRefractionTarget(), nullptr);
    EXPECT_NE(ocean->GetShoalTarget(), nullptr);
    EXPECT_NE(ocean->GetFoamTarget(), nullptr);
    EXPECT_NE(ocean->GetDepthSurface(), nullptr);
    D3DSURFACE_DESC desc{};
    ocean->GetDepthSurface()->GetDesc(&desc);
    EXPECT_EQ(desc.Width, 512u);

    // Released twice: after the ocean goes the device holds nothing of it
    // (checked by the fixture's leak count at the end).
    DestroyOcean(ocean, &device_);
    made_.clear();
}

TEST_F(OceanTargetTest, WithoutColourWriteMasksTheShadowHasItsOwnTarget)
{
    DevicePtr other = MakeDevice(d3d9sim::DeviceProfile::NoColorWriteMask());
    ASSERT_TRUE(other);
    CRyTextureCreator creator;
    creator.SetDevice(other.get());
    other->SetTextureCreator(&creator);
    environment_.SetEnvironmentDevice(other.get());
    // Reflection and shadow are both on, as in the sharing test, so the separate textures come
    // from the missing write mask and not from the options.
    Apply(1, 0, 0, 0, 2, other.get());
    // The environment's blur setting has to be in place before Make, as the blur texture is built
    // along with the ocean.
    environment_.shadowBlur = 2;
    CDXOcean* ocean = Make(*other);
    ASSERT_NE(ocean, nullptr);
    EXPECT_NE(ocean->GetShadowTarget(), nullptr);
    EXPECT_NE(ocean->GetShadowTarget(), ocean->GetReflectionTarget());
    EXPECT_TRUE(ocean->GetBlurTexture().IsCreated());
    DestroyOcean(ocean, other.get());
    made_.clear();
    environment_.SetEnvironmentDevice(&device_);
}

TEST_F(OceanTargetTest, AnOceanMadeOnALostDeviceBuildsEverythingAtTheReset)
{
    Apply(1, 1, 0, 0, 0);
    // On a lost device creation still answers an ocean, linked but not created and holding no
    // resources. Being linked is what lets the device reach it at the reset and build it then.
    d3d9sim::LoseDevice(Device(), 1);
    CDXOcean* ocean = Make(device_);
    ASSERT_NE(ocean, nullptr);
    EXPECT_FALSE(ocean->IsCreated());
    EXPECT_TRUE(ocean->IsLinked());
    EXPECT_FALSE(ocean->GetReflectionTarget() || ocean->GetOceanTexture() || ocean->GetVertexShader());
    // The reset runs the creation that was put off: targets, ocean texture and vertex shader all
    // appear on the same ocean object, so pointers to it stay valid.
    ASSERT_EQ(device_.RestoreLostDevice(), 1);
    EXPECT_TRUE(ocean->IsCreated());
    EXPECT_NE(ocean->GetReflectionTarget(), nullptr);
    EXPECT_NE(ocean->GetRefractionTarget(), nullptr);
    EXPECT_NE(ocean->GetOceanTexture(), nullptr);
    EXPECT_NE(ocean->GetVertexShader(), nullptr);
}

// A device that refuses D16, D24S8 and D24X8, so no depth surface can be made for the ocean's
// targets.
class OceanWithoutDepthFormatTest : public OceanTargetTest {
protected:
    d3d9sim::DeviceProfile Profile() const override
    {
        d3d9sim::DeviceProfile p = d3d9sim::DeviceProfile::Default();
        p.refusedDepthFormats = {D3DFMT_D16, D3DFMT_D24S8, D3DFMT_D24X8};
        return p;
    }
    // The requirement carries an empty depth list, so that setting up the device does not itself
    // ask for one of the refused formats.
    CDX3DDeviceRequirement* Requirement() override { return &noDepth_; }
    enginetest::DepthListRequirement noDepth_{{}};
};

TEST_F(OceanWithoutDepthFormatTest, TheTargetsDrawWithoutADepthSurfaceOfTheirOwn)
{
    Apply(1, 1, 0, 0, 0);
    CDXOcean* ocean = Make(device_);
    ASSERT_NE(ocean, nullptr);
    EXPECT_NE(ocean->GetReflectionTarget(), nullptr);
    EXPECT_EQ(ocean->GetDepthSurface(), nullptr);
    // Drops the commands recorded so far, so the check for depth surface changes sees just those
    // made by RenderPasses.
    ClearRecord();
    ocean->RenderPasses(&device_);
    EXPECT_EQ(environment_.Names(), (std::vector<std::string>{"reflection", "refraction"}));
    // With no depth surface of its own the ocean must leave the bound one untouched, yet both
    // passes still run.
    EXPECT_TRUE(enginetest::Commands(Device(), d3d9sim::Op::SetDepthStencilSurface).empty());
}

// Each pass changes the target before it begins its scene. When the begin fails, the pass has to
// undo that change without calling the environment, or later drawing would go into an ocean
// texture.
TEST_F(OceanTargetTest, APassWhoseSceneCannotBeginPutsTheTargetBack)
{
    Apply(1, 1, 1, 1, 2);
    CDXOcean* ocean = Make(device_);
    ASSERT_NE(ocean, nullptr);
    // A scene already begun: every pass's own begin fails.
    ASSERT_EQ(Device()->BeginScene(), D3D_OK);
    ocean->RenderPasses(&device_);
    Device()->EndScene();
    EXPECT_TRUE(environment_.calls.empty());
    // GetRenderTarget and GetBackBuffer each add a reference, so both surfaces are released after
    // their addresses are compared.
    IDirect3DSurface9* now = nullptr;
    IDirect3DSurface9* back = nullptr;
    Device()->GetRenderTarget(0, &now);
    Device()->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
    EXPECT_EQ(now, back);
    now->Release();
    back->Release();
    IDirect3DSurface9* depth = nullptr;
    ASSERT_EQ(Device()->GetDepthStencilSurface(&depth), D3D_OK);
    // The depth surface has to be put back as well as the colour target; the ocean's own must not
    // stay bound.
    EXPECT_NE(depth, ocean->GetDepthSurface());
    depth->Release();
    EXPECT_EQ(device_.GetActiveStageCount(), 0u);
}

// The alpha bytes of row 0 of a ramp texture, and its format.
std::vector<int> RampAlphas(CTextureSet* ramp, D3DFORMAT* format)
{
    // Stays empty for a null ramp, a missing texture or a failed lock, so the size assertion in
    // the caller catches each of these before any texel is indexed.
    std::vector<int> out;
    IDirect3DTexture9* texture = ramp ? ramp->GetTexture(0) : nullptr;
    if (!texture) return out;
    D3DSURFACE_DESC desc{};
    texture->GetLevelDesc(0, &desc);
    *format = desc.Format;
    // Bytes per texel: 1 for A8, 4 for A8R8G8B8, and 2 for the remaining formats in use, A8L8 and
    // A4R4G4B4.
    const int bytes = desc.Format == D3DFMT_A8 ? 1 : (desc.Format == D3DFMT_A8R8G8B8 ? 4 : 2);
    D3DLOCKED_RECT locked{};
    if (texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY) != D3D_OK) return out;
    const auto* row = static_cast<const BYTE*>(locked.pBits);
    // Alpha sits in the last byte of the texel in memory, at offset 0, 1 or 3. For A4R4G4B4 that
    // byte holds alpha in its upper four bits and red in the lower four, which is why the expected
    // values are shifted.
    for (UINT k = 0; k < desc.Width; ++k) out.push_back(row[k * bytes + bytes - 1]);
    texture->UnlockRect(0);
    return out;
}

// Each case refuses one more format than the last, so the choice moves down the list from A8 to
// A8L8, A8R8G8B8 and A4R4G4B4. The ramp contents must be the same in each, apart from the coarser
// steps of four bits.
TEST_F(OceanTargetTest, TheRampsTakeTheFirstAlphaFormatTheDeviceTakes)
{
    const struct {
        std::vector<D3DFORMAT> refused;
        D3DFORMAT format;
        int bits;
    } cases[] = {
        {{}, D3DFMT_A8, 8},
        {{D3DFMT_A8}, D3DFMT_A8L8, 8},
        {{D3DFMT_A8, D3DFMT_A8L8}, D3DFMT_A8R8G8B8, 8},
        {{D3DFMT_A8, D3DFMT_A8L8, D3DFMT_A8R8G8B8}, D3DFMT_A4R4G4B4, 4},
    };
    for (const auto& c : cases) {
        d3d9sim::DeviceProfile profile = d3d9sim::DeviceProfile::Default();
        profile.refusedTextureFormats = c.refused;
        DevicePtr device = MakeDevice(profile);
        ASSERT_TRUE(device);
        CTextureCreator creator;
        creator.SetDevice(device.get());
        // The last argument is the exponent reached at the final texel: -ln 256 gives a fade down
        // to 1/256, and 0 gives a constant, so the two-texel clip ramp is a plain step from 0 to
        // full.
        CTextureSet* fade = CDXOcean::CreateRamp(creator, 256, 1, -std::log(256.0f));
        CTextureSet* clip = CDXOcean::CreateRamp(creator, 2, 1, 0.0f);
        D3DFORMAT format = D3DFMT_UNKNOWN;
        const std::vector<int> alphas = RampAlphas(fade, &format);
        EXPECT_EQ(format, c.format);
        ASSERT_EQ(alphas.size(), 256u);
        // Texel 0 is zero although the curve would start at full strength there. It stands for the
        // side of the level that is to be cut away.
        EXPECT_EQ(alphas[0], 0);
        // With 8 bits the top is 255 and the shift 0; with 4 bits the top is 15 and the shift 4,
        // so full alpha reads as 240.
        const int top = (1 << c.bits) - 1, shift = 8 - c.bits;
        for (int k : {1, 64, 128, 200, 255}) {
            // The value is cut to a whole number before the shift, not rounded. Texel 1 with 8
            // bits is 255 * 0.978 = 249.5, giving 249; with 4 bits it is 15 * 0.978 = 14.7, giving
            // 14 and, shifted, 224. Texel 255 comes to 0.996 and gives 0.
            const int expected = static_cast<int>(top * std::pow(256.0, -k / 255.0)) << shift;
            EXPECT_EQ(alphas[static_cast<std::size_t>(k)], expected) << "texel " << k << " format " << format;
        }
        const std::vector<int> linear = RampAlphas(clip, &format);
        ASSERT_EQ(linear.size(), 2u);
        EXPECT_EQ(linear[0], 0);
        EXPECT_EQ(linear[1], top << shift);
        // Both ramps belong to the device of this round and are released before it goes at the end
        // of the loop body.
        fade->Release();
        clip->Release();
    }
}

// ---------------------------------------------------------------------------
// Clip and fade services

class OceanClipTest : public OceanTargetTest {
protected:
    void SetUp() override
    {
        OceanTargetTest::SetUp();
        // An ASSERT that fails in the base SetUp returns from that function alone, so this check
        // is needed to stop here too.
        if (HasFatalFailure()) return;
        // Reflection and refraction are both on so that the ocean has both the clip ramp and the
        // fade ramp used by these tests.
        Apply(1, 1, 0, 0, 0);
        ocean_ = Make(device_);
        ASSERT_NE(ocean_, nullptr);
        // A tilted, turned camera.
        camera_.SetEyeAndTarget(D3DXVECTOR4(300.0f, 800.0f, -2000.0f, 1.0f), D3DXVECTOR4(-100.0f, 0.0f, 500.0f, 1.0f));
        device_.SetCamera(&camera_);
    }
    // The ramp coordinate the stage gives a world point.
    float StageU(const D3DXVECTOR4& world)
    {
        // Repeats what the fixed pipeline does with camera-space texture coordinates: the world
        // point goes through the view and then through the matrix of stage 0. It reads the
        // device's current view, so the clip or fade must have been set up under the same camera.
        D3DXVECTOR4 cameraSpace, u;
        D3DXVec4Transform(&cameraSpace, &world, &device_.GetView());
        D3DXVec4Transform(&u, &cameraSpace, &device_.GetStageRecord(0).matrix);
        return u.x;
    }
    CDXOcean* ocean_ = nullptr;
    CCamera camera_;
};

TEST_F(OceanClipTest, ClipBelowPutsTheRampEdgeAtTheHeight)
{
    for (float h : {0.0f, 35.0f, -120.0f}) {
        // The two-texel ramp changes from 0 to full at u = 0.5, so u = y + 0.5 - h puts that edge
        // at the height h. For h = 35, a point at y = 40 gets 5.5 and one at y = -90 gets -124.5.
        // The camera is tilted to show that height alone counts.
        ocean_->ClipBelow(&device_, h);
        for (const D3DXVECTOR4& p :
             {D3DXVECTOR4(10.0f, 40.0f, 20.0f, 1.0f), D3DXVECTOR4(-500.0f, -90.0f, 700.0f, 1.0f)})
            EXPECT_NEAR(StageU(p), p.y + 0.5f - h, 0.02f) << "height " << h;
    }
    const CDXTextureStage& stage = device_.GetStageRecord(0);
    EXPECT_EQ(stage.texture, ocean_->GetClipRamp()->GetTexture(0));
    // The upper 16 bits choose how the coordinates are generated and the lower ones name a
    // coordinate set, so the set is masked off before comparing.
    EXPECT_EQ(stage.texCoordIndex & 0xFFFF0000u, static_cast<DWORD>(D3DTSS_TCI_CAMERASPACEPOSITION));
    EXPECT_EQ(stage.transformFlags, static_cast<DWORD>(D3DTTFF_COUNT2));
    EXPECT_EQ(device_.GetActiveStageCount(), 1u);

    // The mirrored world's level is the negated water level: 0 for the
    // flat ocean at any sea level.
    ocean_->SetSeaLevel(30.0f);
    ocean_->ClipReflection(&device_);
    EXPECT_NEAR(StageU(D3DXVECTOR4(0.0f, 10.0f, 0.0f, 1.0f)), 10.0f + 0.5f, 0.02f);
}

TEST_F(OceanClipTest, FadeBelowCountsDepthBelowTheLevelOverTheDistance)
{
    // Looking straight down: u = depth below the level / distance + 1/128.
    CCamera down;
    // Looking along -y, the camera needs z as its up vector. In this view the camera depth grows
    // exactly with the depth below the water.
    down.SetEyeTargetUp(D3DXVECTOR4(0.0f, 1000.0f, 0.0f, 1.0f), D3DXVECTOR4(0.0f, 0.0f, 0.0f, 1.0f),
                        D3DXVECTOR4(0.0f, 0.0f, 1.0f, 0.0f));
    device_.SetCamera(&down);
    ocean_->FadeBelow(&device_, 0.0f, 5000.0f);
    // Depth 2500 over 5000 is 0.5. The added 1/128 is two texels of the 256-texel ramp, which
    // keeps a point right at the level clear of the zero in texel 0.
    EXPECT_NEAR(StageU(D3DXVECTOR4(30.0f, -2500.0f, -40.0f, 1.0f)), 0.5f + 1.0f / 128.0f, 1e-3f);
    EXPECT_NEAR(StageU(D3DXVECTOR4(0.0f, 0.0f, 0.0f, 1.0f)), 1.0f / 128.0f, 1e-3f);
    EXPECT_EQ(device_.GetStageRecord(0).texture, ocean_->GetFadeRamp()->GetTexture(0));

    // A level camera: the view's m12 is 0 and 0.5 stands in for it.
    CCamera level;
    level.SetEyeAndTarget(D3DXVECTOR4(0.0f, 100.0f, 0.0f, 1.0f), D3DXVECTOR4(0.0f, 100.0f, 1000.0f, 1.0f));
    device_.SetCamera(&level);
    ocean_->FadeBelow(&device_, 0.0f, 5000.0f);
    // With 0.5 in place of the zero, d = 1 / (0.5 * 5000) = 0.0004, and the offset is 1/128 - 100
    // * 0.0004 = -0.0322 for an eye height of 100.
    const float d = 1.0f / (0.5f * 5000.0f);
    const D3DXMATRIX& m = device_.GetStageRecord(0).matrix;
    EXPECT_NEAR(m._31, d * level.GetView()._23, 1e-7f);
    EXPECT_NEAR(m._41, 1.0f / 128.0f - 100.0f * d, 1e-6f);
    EXPECT_TRUE(std::isfinite(m._21));
}

TEST_F(OceanClipTest, TheShadowProjectionIsThePlanarShadowOfThePlaneAndLight)
{
    // A view that only moves the world down by the eye height 100.
    D3DXMATRIX view;
    D3DXMatrixTranslation(&view, 0.0f, -100.0f, 0.0f);
    const float level = 20.0f;
    const D3DXVECTOR4 light(0.3f, 0.8f, -0.2f, 0.0f);
    D3DXMATRIX shadow;
    MakeWaterShadowMatrix(shadow, view, level, light);
    // In view space the plane is (0, 1, 0, 100 - level).
    const float p[4] = {0.0f, 1.0f, 0.0f, 100.0f - level};
    const float l[4] = {light.x, light.y, light.z, 0.0f};
    // The other products of plane and light are zero: the plane has no x or z part, and the light
    // is a direction with w = 0. That leaves 1 * 0.8 = 0.8.
    const float dot = p[1] * l[1];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(shadow.m[i][j], (i == j ? dot : 0.0f) - p[i] * l[j], 1e-5f) << i << "," << j;
    // Every point lands on the water plane (in view space y = level - 100).
    for (const D3DXVECTOR4& point : {D3DXVECTOR4(5.0f, 300.0f, 40.0f, 1.0f), D3DXVECTOR4(-70.0f, 2.0f, 9.0f, 1.0f)}) {
        D3DXVECTOR4 flat;
        D3DXVec4Transform(&flat, &point, &shadow);
        // The result is homogeneous and has to be divided by w. For the point at y = 300, y
        // becomes -80 * 0.8 = -64 and w is 0.8, giving -80, which is 20 - 100. The starting height
        // drops out.
        EXPECT_NEAR(flat.y / flat.w, level - 100.0f, 1e-3f);
    }
}

// ---------------------------------------------------------------------------
// Passes on the recorded frame

class OceanPassTest : public OceanTargetTest {
protected:
    void SetUp() override
    {
        OceanTargetTest::SetUp();
        if (HasFatalFailure()) return;
        // The eye is above the water and looks down at the origin, and it is set on the device
        // before RenderPasses is called.
        camera_.SetEyeAndTarget(D3DXVECTOR4(0.0f, 500.0f, -1000.0f, 1.0f), D3DXVECTOR4(0.0f, 0.0f, 0.0f, 1.0f));
        device_.SetCamera(&camera_);
    }
    // The Clear calls of the frame that cleared colour, with the target
    // surface set before them.
    CCamera camera_;
};

TEST_F(OceanPassTest, ThePassesRunInOrderEachIntoItsTarget)
{
    // Sun 3 asks for the detailed shadow, and the frame then holds both a caster and a receiver
    // call after the four other passes.
    Apply(1, 1, 1, 1, 3);
    CDXOcean* ocean = Make(device_);
    ASSERT_NE(ocean, nullptr);
    ocean->RenderPasses(&device_);
    const std::vector<std::string> order = {"reflection", "refraction", "shoal", "foam", "casters", "receivers"};
    EXPECT_EQ(environment_.Names(), order);
    const auto& calls = environment_.calls;
    ASSERT_EQ(calls.size(), 6u);
    // The recorded targets and the results of SurfaceOf are addresses whose reference has already
    // been given back. The textures keep the surfaces alive, so they may be compared but not used
    // or released.
    EXPECT_EQ(calls[0].target, SurfaceOf(ocean->GetReflectionTarget()));
    EXPECT_EQ(calls[1].target, SurfaceOf(ocean->GetRefractionTarget()));
    EXPECT_EQ(calls[2].target, SurfaceOf(ocean->GetShoalTarget()));
    EXPECT_EQ(calls[3].target, SurfaceOf(ocean->GetFoamTarget()));
    EXPECT_EQ(calls[4].target, SurfaceOf(ocean->GetShadowTarget()));
    // The back buffer is the target again, and no extra stage is left.
    IDirect3DSurface9* now = nullptr;
    IDirect3DSurface9* back = nullptr;
    // Both getters add a reference, which is returned below. A reference left open would hold on
    // to the back buffer and get in the way of a device reset.
    Device()->GetRenderTarget(0, &now);
    Device()->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
    EXPECT_EQ(now, back);
    now->Release();
    back->Release();
    EXPECT_EQ(device_.GetActiveStageCount(), 0u);
}

TEST_F(OceanPassTest, APassWithoutItsSwitchOrTargetIsSkipped)
{
    // With refraction alone switched on, the other callbacks must not be reached at all, not even
    // with an empty target.
    Apply(0, 1, 0, 0, 0);
    CDXOcean* ocean = Make(device_);
    ASSERT_NE(ocean, nullptr);
    ocean->RenderPasses(&device_);
    EXPECT_EQ(environment_.Names(), std::vector<std::string>{"refraction"});
}

// The COLORWRITEENABLE values sent while the shadow target was bound, and
// whether it was cleared then.
TEST_F(OceanPassTest, TheShadowPassClearsASharedTargetOnlyWithoutReflectionAndWritesAlphaOnly)
{
    for (int reflect : {0, 1}) {
        Apply(reflect, 0, 0, 0, 2);
        CDXOcean* ocean = Make(device_);
        ASSERT_NE(ocean, nullptr);
        // The texture is shared even with reflect 0. That is the case in which no reflection pass
        // has cleared it before the shadow is drawn.
        ASSERT_EQ(ocean->GetShadowTarget(), ocean->GetReflectionTarget());
        // Creating the ocean may have recorded commands of its own; clearing here leaves just
        // those of this RenderPasses call.
        ClearRecord();
        ocean->RenderPasses(&device_);
        const std::uint32_t shadowId = d3d9sim::ObjectId(SurfaceOf(ocean->GetShadowTarget()));
        // Colour clears and colour-write masks within each binding of the
        // shared target: the reflection's first, then the shadow's.
        bool bound = false;
        std::vector<int> clears;
        std::vector<DWORD> writes;
        for (const d3d9sim::Command& c : d3d9sim::GetRecorder(Device())->Current().commands) {
            if (c.op == d3d9sim::Op::SetRenderTarget) {
                // Each binding of the shared surface starts a new counter, and binding another
                // surface ends it. The counts therefore stay in pass order, and clears.back()
                // exists whenever bound is true.
                bound = c.arg[1] == shadowId;
                if (bound) clears.push_back(0);
            }
            // Clears of depth alone are left out; a clear counts if it includes the colour target.
            if (bound && c.op == d3d9sim::Op::Clear && (c.arg[1] & D3DCLEAR_TARGET)) ++clears.back();
            if (bound && c.op == d3d9sim::Op::SetRenderState && c.arg[0] == D3DRS_COLORWRITEENABLE)
                writes.push_back(c.arg[1]);
        }
        // With reflection on, the first binding clears and the shadow's does not, since a clear
        // there would wipe the finished reflection: {1, 0}. With reflection off the shadow pass is
        // the one binding and must clear for itself: {1}.
        const std::vector<int> expected = reflect ? std::vector<int>{1, 0} : std::vector<int>{1};
        EXPECT_EQ(clears, expected) << "reflect " << reflect;
        // The value 8 is D3DCOLORWRITEENABLE_ALPHA: the shadow writes alpha and leaves the colour
        // channels to the reflection.
        EXPECT_NE(std::find(writes.begin(), writes.end(), 8u), writes.end()) << "reflect " << reflect;
        environment_.calls.clear();
    }
}

TEST_F(OceanPassTest, TheReflectionCannotChangeTheAlphaTest)
{
    Apply(1, 0, 0, 0, 0);
    CDXOcean* ocean = Make(device_);
    ASSERT_NE(ocean, nullptr);
    bool stillOn = false;
    // Plays an environment whose drawing code switches the alpha test off. The clip relies on that
    // test to drop what lies on the zero side of the ramp, so the pass locks the state and the
    // device's cached values must not change.
    environment_.onReflection = [&](C3DDevice* device) {
        device->SetAlphaTestEnable(FALSE);
        device->SetAlphaFunc(D3DCMP_ALWAYS, 0.0f);
        stillOn = (device->GetCache().stateBits & CDXRenderState::STATE_ALPHATESTENABLE) != 0 &&
                  device->GetCache().alphaFunc == D3DCMP_GREATER;
    };
    ocean->RenderPasses(&device_);
    EXPECT_TRUE(stillOn);
    // The lock must end with the pass, or alpha test changes in later drawing would be ignored
    // too.
    EXPECT_EQ(device_.m_dwLockMask & CDXRenderState::LOCK_ALPHATEST, 0u);
}

// ---------------------------------------------------------------------------
// Shaders and the blur's quads

using OceanShaderTest = OceanFixture;

TEST_F(OceanShaderTest, EveryMacroIsDefinedAsZeroOrOne)
{
    Apply(1, 0, 1, 0, 2);
    // The two flags set SHADOW_TEX and CAP; the other six macros follow the environment. Every
    // name is defined even when off, so a shader can use it as a number or in #if.
    const SOceanShaderMacros set = BuildOceanShaderMacros(&environment_, TRUE, FALSE);
    const char* names[] = {"SHOAL", "REFRACT", "REFLECT", "FOAM", "SUN", "SHADOW", "SHADOW_TEX", "CAP"};
    const char* values[] = {"1", "0", "1", "0", "1", "1", "1", "0"};
    for (int i = 0; i < 8; ++i) {
        EXPECT_STREQ(set.macros[i].Name, names[i]);
        EXPECT_STREQ(set.macros[i].Definition, values[i]) << names[i];
    }
    // The array ends with a null name, which is how D3DX finds the end of a macro list.
    EXPECT_EQ(set.macros[8].Name, nullptr);
    // A null environment is allowed and turns off all that depends on it, while the CAP flag still
    // gets through.
    const SOceanShaderMacros none = BuildOceanShaderMacros(nullptr, FALSE, TRUE);
    for (int i = 0; i < 7; ++i) EXPECT_STREQ(none.macros[i].Definition, "0");
    EXPECT_STREQ(none.macros[7].Definition, "1");
}

TEST_F(OceanShaderTest, TheSharedVertexShaderComesFromTheResourceLibrary)
{
    // The library holds a shader under 500 and none under 499. The loaders and the compiler answer
    // null for a missing id, and a shader that was found belongs to the caller.
    IDirect3DVertexShader9* shader = LoadVertexShaderResource(&device_, 500);
    ASSERT_NE(shader, nullptr);
    shader->Release();
    EXPECT_EQ(LoadVertexShaderResource(&device_, 499), nullptr);
    EXPECT_EQ(LoadPixelShaderResource(&device_, 499), nullptr);
    EXPECT_EQ(CompilePixelShaderResource(&device_, 499, &environment_, FALSE, FALSE), nullptr);
}

TEST_F(OceanShaderTest, RunTimeTextsAreBuiltWithTheMacrosTheProfileAndThePrecision)
{
    // A module of its own holding run-time texts.
    const std::string pixel = "float4 main() : COLOR { return float4(SHOAL, REFLECT, CAP, 1); }";
    // The missing parenthesis is deliberate: it makes a text that is found but cannot be compiled.
    const std::string broken = "float4 main( : COLOR { return 0; }";
    // SUN guards one instruction, so the assembler has to be given the macros before it can handle
    // the text.
    const std::string vertex = "vs_1_1\ndcl_position v0\nmov oPos, v0\n#if SUN\nmov oD0, c0\n#endif\n";
    platform::ModuleDefinition module;
    module.fileName = "OceanShaderTest.dll";
    // Stores a text as a resource of type SHADER under a numeric id, the way the loaders look it
    // up.
    auto add = [&](int id, const std::string& text) {
        module.resources.push_back({platform::ResourceKey::From("SHADER"),
                                    platform::ResourceKey::From(MAKEINTRESOURCEA(id)),
                                    std::vector<std::uint8_t>(text.begin(), text.end())});
    };
    add(862, pixel);
    add(863, broken);
    add(860, vertex);
    // The module has to be registered before LoadLibraryA can find it by name. Its handle then
    // replaces the game's library for the rest of the test, and the fixture's TearDown puts back
    // the handle saved before SetUp.
    platform::RegisterModule(module);
    AfxSetResourceHandle(LoadLibraryA("OceanShaderTest.dll"));
    Apply(1, 0, 1, 0, 1);
    // Set after Apply, so the options have to be applied once more before the compiler can see it.
    options_.SetOceanPartialPrecision(TRUE);
    options_.ApplyOceanOptions(device_);

    // The text uses SHOAL, REFLECT and CAP as numbers, so it compiles if they are defined. SHOAL
    // is 1 from the options and CAP is 0 from the last argument.
    IDirect3DPixelShader9* compiled = CompileOceanPixelShader862(&device_, &environment_, FALSE);
    ASSERT_NE(compiled, nullptr);
    const d3d9sim::ShaderDescription described = d3d9sim::DescribeShader(compiled);
    EXPECT_EQ(described.profile, "ps_2_0");
    EXPECT_EQ(described.entryPoint, "main");
    EXPECT_NE(described.macros.find("SHOAL=1"), std::string::npos);
    EXPECT_NE(described.macros.find("CAP=0"), std::string::npos);
    // The compile flags are described as text, so the partial precision flag is looked for by its
    // decimal value.
    EXPECT_NE(described.flags.find(std::to_string(D3DXSHADER_PARTIALPRECISION)), std::string::npos);
    compiled->Release();
    // A text that does not compile gives null, the same answer as a missing resource.
    EXPECT_EQ(CompileOceanPixelShader863(&device_, &environment_, FALSE, TRUE), nullptr);
    IDirect3DVertexShader9* assembled = AssembleVertexShaderResource(&device_, 860, &environment_, FALSE, FALSE);
    EXPECT_NE(assembled, nullptr);
    if (assembled) assembled->Release();

    DevicePtr swizzle = MakeDevice(d3d9sim::DeviceProfile::ArbitrarySwizzle());
    ASSERT_TRUE(swizzle);
    // The compile profile follows the device: one with arbitrary swizzle gets ps_2_a, the default
    // device ps_2_0.
    EXPECT_STREQ(OceanPixelShaderProfile(swizzle.get()), "ps_2_a");
    EXPECT_STREQ(OceanPixelShaderProfile(&device_), "ps_2_0");
}

TEST_F(OceanShaderTest, TheBlurQuadsShiftAndWeighAsTheTapCountSays)
{
    const float w = 64.0f;
    // The shift is in texels to either side, and the weight is the vertex colour byte that scales
    // what the quad adds.
    struct SQuad {
        float shift;
        int weight;
    };
    // With linear filtering, samples at +-2/3 average three texels equally, those at +-2 hit one
    // texel each side and those at +-2.5 two each side. Weights follow the texels covered: for two
    // taps 255 * 3/5 = 153 and 255 * 2/5 = 102, a box of five; for three taps 255 * 3/7 = 109 and
    // 255 * 4/7 = 145, a box of seven.
    const struct {
        int taps;
        std::vector<SQuad> quads;
    } cases[] = {
        {1, {{2.0f / 3.0f, 255}}},
        {2, {{2.0f / 3.0f, 153}, {2.0f, 102}}},
        {3, {{2.0f / 3.0f, 109}, {2.5f, 145}}},
    };
    for (const auto& c : cases) {
        CDXBlurTexture blur;
        ASSERT_TRUE(blur.Create(&device_, 64, 64, D3DFMT_A8R8G8B8, c.taps));
        EXPECT_TRUE(blur.IsThreeStage());
        ASSERT_EQ(blur.GetQuadsPerDirection(), static_cast<int>(c.quads.size()));
        const auto& v = blur.GetVertices();
        // Four vertices per quad in two directions make eight. The horizontal quads come first, so
        // with two quads the second vertical one starts at vertex (2 + 1) * 4 = 12.
        ASSERT_EQ(v.size(), c.quads.size() * 8);
        for (std::size_t q = 0; q < c.quads.size(); ++q) {
            const auto& horizontal = v[q * 4];
            const auto& vertical = v[(c.quads.size() + q) * 4];
            // Half a texel, 0.5 / 64, lines texel centres up with pixel centres, which Direct3D 9
            // needs for pre-transformed quads. The shifts are taken from there, and a horizontal
            // quad leaves v at this base.
            const float base = 0.5f / w;
            EXPECT_NEAR(horizontal.u0, base - c.quads[q].shift / w, 1e-6f) << "taps " << c.taps << " quad " << q;
            EXPECT_NEAR(horizontal.u1, base + c.quads[q].shift / w, 1e-6f);
            EXPECT_NEAR(horizontal.v0, base, 1e-6f);
            EXPECT_NEAR(vertical.v0, base - c.quads[q].shift / w, 1e-6f);
            EXPECT_NEAR(vertical.v1, base + c.quads[q].shift / w, 1e-6f);
            EXPECT_EQ(static_cast<int>(horizontal.diffuse & 0xFF), c.quads[q].weight);
            // Alpha carries the same weight as the colour bytes, so the blur treats the shadow in
            // the alpha channel alike.
            EXPECT_EQ(horizontal.diffuse >> 24, horizontal.diffuse & 0xFF);
        }
        // Here no ocean owns the blur, so the test itself frees its device resources before the
        // next round makes a new one.
        blur.OnDestroyDevice(&device_);
    }
    // Without LERP the weights halve: 384 / 3 for one tap.
    DevicePtr plain = MakeDevice(d3d9sim::DeviceProfile::NoLerp());
    ASSERT_TRUE(plain);
    CDXBlurTexture blur;
    ASSERT_TRUE(blur.Create(plain.get(), 64, 64, D3DFMT_A8R8G8B8, 1));
    // Without LERP the blur takes another path than the three stages, and its vertex weights
    // change to match: 128 here against 255 for the same single tap above.
    EXPECT_FALSE(blur.IsThreeStage());
    EXPECT_EQ(blur.GetVertices()[0].diffuse & 0xFF, 128u);
    blur.OnDestroyDevice(plain.get());
}

}  // namespace
