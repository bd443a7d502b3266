// The character shadows: the blob quad by model kind and size, the
// building's shadow without render targets, no drawing without the blob
// file, and on the OpenGL backend a blob that darkens the ground by the
// shadow colour and alpha and a projected shadow with the figure's shape.
// RYO_PIXEL_DIR keeps the frames as PNG files.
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

// A white gate at the origin, across z, facing the light: a narrow leg at
// z -50 to -30 and a wide one at z 10 to 50, both 200 high, joined by a bar
// from y 160 to 200. The legs differ so that a mirrored map shows.
class Gate : public C3DObject {
public:
    void Update(float) override {}
    int IsVisible(C3DDevice*, float*) override { return 1; }
    void DrawOpaque(C3DDevice* device) override
    {
        struct Vertex {
            float x, y, z;
            DWORD colour;
        };
        const auto quad = [](float z0, float z1, float y0, float y1, Vertex* out) {
            out[0] = {0, y0, z0, 0xFFFFFFFF};
            out[1] = {0, y1, z0, 0xFFFFFFFF};
            out[2] = {0, y0, z1, 0xFFFFFFFF};
            out[3] = {0, y0, z1, 0xFFFFFFFF};
            out[4] = {0, y1, z0, 0xFFFFFFFF};
            out[5] = {0, y1, z1, 0xFFFFFFFF};
        };
        Vertex v[18];
        quad(-50, -30, 0, 200, v);
        quad(10, 50, 0, 200, v + 6);
        quad(-30, 10, 160, 200, v + 12);
        D3DXMATRIX identity;
        D3DXMatrixIdentity(&identity);
        device->SetWorldMatrix(identity, 0);
        device->SetCullMode(D3DCULL_NONE);
        device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
        device->SetStage(0, D3DTOP_SELECTARG1, D3DTA_DIFFUSE, D3DTA_CURRENT, D3DTOP_SELECTARG1, D3DTA_DIFFUSE,
                         D3DTA_CURRENT);
        device->GetDevice()->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 6, v, sizeof(v[0]));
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

// The shadow map is made before the frame's scene, as the land scene makes
// it; the ground then receives it in the scene with an extra stage of the
// sea still active (an opaque black fade stage), which must not reach it.
TEST_F(ShadowPixelTest, TheProjectedShadowHasTheFiguresShapeAwayFromTheLightAndEndsAtTheClipPlane)
{
    CShadow shadow(&device_, Bytes(kLight), Bytes(kColour), FALSE);
    ASSERT_TRUE(shadow.HasProjected());
    Gate gate;
    SShadowCaster caster;
    D3DXMatrixIdentity(&caster.world);
    gate.GetBoundingBox(&caster.boxMin, &caster.boxMax);
    caster.model = &gate;
    CCamera camera;
    camera.SetProjection(D3DX_PI / 4.0f, 1.0f, 10.0f, 10000.0f);
    camera.SetEyeAndTarget({0, 1200, -600, 1}, {0, 0, 0, 1});
    device_.SetCamera(&camera);
    device_.UpdateCamera();
    IDirect3DTexture9* black = nullptr;
    ASSERT_EQ(Device()->CreateTexture(1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &black, nullptr), D3D_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(black->LockRect(0, &locked, nullptr, 0), D3D_OK);
    *static_cast<DWORD*>(locked.pBits) = 0xFF000000u;
    black->UnlockRect(0);
    constexpr D3DCOLOR kGround = 0xFF808080u;
    Device()->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kGround, 1.0f, 0);
    device_.SetDefaultRenderStates();
    shadow.RenderShadowMap(&device_, caster);
    Device()->BeginScene();
    device_.SetCamera(&camera);
    device_.UpdateCamera();
    CDXTextureStage& fade = device_.GetStageRecord(0);
    fade.SetTexture(black);
    fade.SetColorOp(D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_CURRENT);
    fade.SetAlphaOp(D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_CURRENT);
    device_.SetActiveStageCount(1);
    device_.ApplyStageRecords();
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
    // Nor does it come back for what is drawn after the receivers.
    EXPECT_EQ(device_.GetActiveStageCount(), 0u);
    fade.SetTexture(nullptr);
    black->Release();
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
    // The light runs along +x and down (0.6, -0.8): a point of the gate at
    // height y falls 0.75 y along +x, so the legs lie from x 0 to 150 and
    // the bar from x 120 to 150. The map covers the ground from x -150 to
    // 300 and z -180 to 180; toward the light, past the plane at x = -50,
    // the ground is untouched.
    struct Case {
        float x, z;
        bool shadowed;
    } cases[] = {
        {75, -40, true},   // the narrow leg
        {75, 20, true},    // the wide leg; a mirrored map leaves a gap here
        {140, -10, true},  // the bar
        {75, -20, false},  // between the legs; a mirrored map puts the wide leg here
        {75, 0, false},    // between the legs
        {230, 0, false},   // past the bar's shadow, inside the map
        {75, 120, false},  // beside the wide leg, inside the map
        {-150, 0, false},  // toward the light
        {75, 300, false},  // outside the map
    };
    // Each leg's band ends where the light carries the gate's top, 0.75 x
    // 200 along +x, within the blur and the map's texels.
    for (const float z : {-40.0f, 30.0f}) {
        float end = 0.0f;
        for (float x = 1.0f; x < 300.0f; x += 1.0f)
            if ((at(x, z) & 0xFF) < 0x78u) end = x;
        EXPECT_NEAR(end, 150.0f, 8.0f) << z;
    }
    for (const Case& c : cases) {
        const std::uint32_t colour = at(c.x, c.z);
        SCOPED_TRACE(::testing::Message() << c.x << ", " << c.z << ": " << std::hex << colour);
        if (c.shadowed) {
            EXPECT_LT(colour & 0xFF, 0x78u);
        } else {
            // Unshadowed ground keeps its grey: neither the shadow nor the
            // sea's stage reached it.
            EXPECT_EQ(colour & 0xFFFFFF, kGround & 0xFFFFFF);
        }
    }
}

}  // namespace
