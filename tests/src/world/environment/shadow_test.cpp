// The character shadows: the blob quad by model kind and size, the
// building's shadow without render targets, no drawing without the blob
// file, and on the OpenGL backend a blob that darkens the ground by the
// shadow colour and alpha. RYO_PIXEL_DIR keeps the frame as a PNG file.
#include <gtest/gtest.h>

#include <cstring>

#include "../../../platform/d3d9/gl_fixture.h"
#include "../../engine3d/device/device_fixture.h"
#include "data/datapath.h"
#include "engine3d/models/modelobject.h"
#include "ground_resources.h"
#include "settings/options.h"
#include "test_support.h"
#include "world/environment/shadow.h"

namespace {

const float kLight[4] = {3.0f, -4.0f, 0.0f, 0.0f};
const float kColour[4] = {0.1f, 0.1f, 0.2f, 0.5f};

const BYTE* Bytes(const float* v) { return reinterpret_cast<const BYTE*>(v); }

TEST(ShadowBlob, TheQuadFollowsTheKindAndSize)
{
    struct Case {
        int kind;
        float size;
        int start;
    } cases[] = {{206, 25, -1}, {150, 25, -1}, {111, 25, -1}, {110, 25, 0},  {110, 30, 4},
                 {110, 19, 8},  {0, 20, 0},    {200, 0, 12},  {203, 40, 24}, {205, 19, 32}};
    for (const Case& c : cases) EXPECT_EQ(CShadow::BlobStartVertex(c.kind, c.size), c.start) << c.kind << ' ' << c.size;
}

class ShadowTest : public enginetest::DeviceFixture {
protected:
    void SetUp() override
    {
        enginetest::DeviceFixture::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(datagen::WriteFileBytes(datagen::ClientPath(dir_.path(), GetDataFileRelativePath(48)),
                                            datagen::MakeBlobShadowFile()));
        // The ocean's values give the render-target format.
        GetGameOptions().ApplyOceanOptions(device_);
    }
    SShadowCaster Caster(int kind, float size) const
    {
        SShadowCaster c;
        c.kind = kind;
        c.size = size;
        D3DXMatrixIdentity(&c.world);
        c.boxMax = {50, 180, 50, 1};
        c.boxMin = {-50, 0, -50, 1};
        return c;
    }
    testsupport::TempDir dir_;
    testsupport::ScopedProgramFolder folder_{dir_.path()};
};

TEST_F(ShadowTest, TheBuildingsShadowMakesNoRenderTargets)
{
    ASSERT_NE(GetGameOptions().GetOceanValues().renderTargetFormat, D3DFMT_UNKNOWN);
    CShadow land(&device_, Bytes(kLight), Bytes(kColour), FALSE);
    EXPECT_TRUE(land.HasProjected());
    EXPECT_NE(land.GetClipTexture(), nullptr);
    EXPECT_TRUE(land.HasBlob());
    CShadow building(&device_, Bytes(kLight), Bytes(kColour), TRUE);
    EXPECT_FALSE(building.HasProjected());
    EXPECT_EQ(building.GetBlurredTexture(), nullptr);
    EXPECT_TRUE(building.HasBlob());
    EXPECT_NEAR(land.GetLightDirection().x, 0.6f, 1e-6f);
}

TEST_F(ShadowTest, WithoutTheBlobFileNothingIsDrawn)
{
    struct Case {
        const char* name;
        datagen::Bytes file;
    };
    datagen::Bytes cut = datagen::MakeBlobShadowFile();
    cut.resize(cut.size() - 100);
    datagen::Bytes huge = datagen::MakeBlobShadowFile();
    const std::uint32_t big = 0x7FFFFFF0;
    std::memcpy(huge.data() + 8, &big, 4);
    for (const Case& c : {Case{"cut", cut}, Case{"texture size past the end", huge}, Case{"missing", {}}}) {
        SCOPED_TRACE(c.name);
        const auto path = datagen::ClientPath(dir_.path(), GetDataFileRelativePath(48));
        if (c.file.empty())
            std::filesystem::remove(path);
        else
            ASSERT_TRUE(datagen::WriteFileBytes(path, c.file));
        CShadow shadow(&device_, Bytes(kLight), Bytes(kColour), TRUE);
        EXPECT_FALSE(shadow.HasBlob());
        EXPECT_EQ(shadow.CreateResources(&device_), 0);
        ClearRecord();
        Device()->BeginScene();
        shadow.BeginBlobShadows(&device_);
        shadow.DrawBlobShadow(&device_, Caster(110, 25), 1.0f);
        shadow.EndBlobShadows(&device_);
        Device()->EndScene();
        EXPECT_TRUE(enginetest::Commands(Device(), d3d9sim::Op::Draw).empty());
    }
}

class ShadowPixelTest : public ShadowTest {
protected:
    d3d9sim::DeviceProfile Profile() const override { return d3d9test::GlProfile(); }
    void SetUp() override
    {
        ShadowTest::SetUp();
        if (HasFatalFailure()) return;
        if (d3d9sim::BackendDescription(Device()) == "null") GTEST_SKIP() << "no OpenGL context can be made here";
        device_.SetFullViewport();
    }
};

TEST_F(ShadowPixelTest, ABlobDarkensTheGroundByTheShadowColourAndAlpha)
{
    CShadow shadow(&device_, Bytes(kLight), Bytes(kColour), TRUE);
    ASSERT_TRUE(shadow.HasBlob());
    CCamera camera;
    camera.SetProjection(D3DX_PI / 4.0f, 1.0f, 10.0f, 10000.0f);
    camera.SetEyeAndTarget({0, 200, -1, 1}, {0, 0, 0, 1});
    device_.SetCamera(&camera);
    device_.UpdateCamera();
    constexpr D3DCOLOR kGround = 0xFF808080u;
    Device()->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kGround, 1.0f, 0);
    Device()->BeginScene();
    device_.SetDefaultRenderStates();
    shadow.BeginBlobShadows(&device_);
    shadow.DrawBlobShadow(&device_, Caster(110, 25), 1.0f);
    shadow.EndBlobShadows(&device_);
    Device()->EndScene();
    const d3d9test::Pixels p = d3d9test::ReadBackBuffer(Device());
    d3d9test::KeepPng(p, "shadow_blob");
    // The blob's middle is opaque in its texture: the ground takes half the
    // shadow colour.
    const std::uint32_t c = p.at(p.width / 2, p.height / 2);
    const float a = kColour[3];
    for (int k = 0; k < 3; ++k) {
        const int shift = 16 - 8 * k;
        const float expected = 128.0f * (1.0f - a) + 255.0f * kColour[k] * a;
        EXPECT_NEAR(float((c >> shift) & 0xFF), expected, 3.0f) << k;
    }
    // Far from the blob the ground stays.
    EXPECT_EQ(p.at(4, 4), kGround);
}

// A white post 100 wide and 200 high standing at the origin, across z.
class Post : public C3DObject {
public:
    void Update(float) override {}
    int IsVisible(C3DDevice*, float*) override { return 1; }
    void DrawOpaque(C3DDevice* device) override
    {
        const struct {
            float x, y, z;
            DWORD colour;
        } v[4] = {{0, 0, -50, 0xFFFFFFFF}, {0, 200, -50, 0xFFFFFFFF}, {0, 0, 50, 0xFFFFFFFF}, {0, 200, 50, 0xFFFFFFFF}};
        D3DXMATRIX identity;
        D3DXMatrixIdentity(&identity);
        device->SetWorldMatrix(identity, 0);
        device->SetCullMode(D3DCULL_NONE);
        device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
        device->SetStage(0, D3DTOP_SELECTARG1, D3DTA_DIFFUSE, D3DTA_CURRENT, D3DTOP_SELECTARG1, D3DTA_DIFFUSE,
                         D3DTA_CURRENT);
        device->GetDevice()->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(v[0]));
    }
    void DrawTranslucent(C3DDevice*) override {}
    void GetBoundingBox(D3DXVECTOR4* minimum, D3DXVECTOR4* maximum) override
    {
        *minimum = {-1, 0, -50, 1};
        *maximum = {1, 200, 50, 1};
    }
    D3DXMATRIX* GetMatrix(D3DXMATRIX* out, int) override { return D3DXMatrixIdentity(out); }
    D3DXMATRIX* GetRigidMatrix(D3DXMATRIX* out, int) override { return D3DXMatrixIdentity(out); }
};

TEST_F(ShadowPixelTest, TheProjectedShadowFallsAwayFromTheLightAndEndsAtTheClipPlane)
{
    CShadow shadow(&device_, Bytes(kLight), Bytes(kColour), FALSE);
    ASSERT_TRUE(shadow.HasProjected());
    Post post;
    SShadowCaster caster;
    D3DXMatrixIdentity(&caster.world);
    post.GetBoundingBox(&caster.boxMin, &caster.boxMax);
    caster.model = &post;
    CCamera camera;
    camera.SetProjection(D3DX_PI / 4.0f, 1.0f, 10.0f, 10000.0f);
    camera.SetEyeAndTarget({0, 1200, -600, 1}, {0, 0, 0, 1});
    device_.SetCamera(&camera);
    device_.UpdateCamera();
    constexpr D3DCOLOR kGround = 0xFF808080u;
    Device()->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kGround, 1.0f, 0);
    Device()->BeginScene();
    device_.SetDefaultRenderStates();
    shadow.RenderShadowMap(&device_, caster);
    device_.SetCamera(&camera);
    device_.UpdateCamera();
    // The ground: a grey quad at y = 0 receiving the shadow.
    const struct {
        float x, y, z;
        DWORD colour;
    } ground[4] = {
        {-1000, 0, -1000, kGround}, {-1000, 0, 1000, kGround}, {1000, 0, -1000, kGround}, {1000, 0, 1000, kGround}};
    shadow.BeginProjectedShadow(&device_, caster);
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    device_.SetWorldMatrix(identity, 0);
    device_.SetCullMode(D3DCULL_NONE);
    device_.SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    Device()->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, ground, sizeof(ground[0]));
    shadow.EndProjectedShadow(&device_);
    Device()->EndScene();
    const d3d9test::Pixels p = d3d9test::ReadBackBuffer(Device());
    d3d9test::KeepPng(p, "shadow_projected");
    // Where a ground point lies on the screen.
    const auto at = [&](float x, float z) {
        D3DXVECTOR4 v;
        const D3DXVECTOR4 w(x, 0, z, 1);
        D3DXVec4Transform(&v, &w, &device_.GetViewProjection());
        const float sx = (v.x / v.w + 1.0f) * 0.5f * float(p.width), sy = (1.0f - v.y / v.w) * 0.5f * float(p.height);
        return p.at(UINT(sx), UINT(sy));
    };
    const auto darkened = [&](std::uint32_t c) { return (c & 0xFF) < 0x78; };
    // The light runs along +x and down (0.6, -0.8): the post's shadow
    // reaches 150 along +x; toward the light, past the plane at x = -50,
    // the ground is untouched.
    EXPECT_TRUE(darkened(at(75, 0)));
    EXPECT_FALSE(darkened(at(-150, 0)));
    EXPECT_FALSE(darkened(at(75, 300)));
}

}  // namespace
