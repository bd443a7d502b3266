// The character shadows: the blob quad by model kind and size, the
// building's shadow without render targets, no drawing without the blob
// file, and on the OpenGL backend a blob that darkens the ground by the
// shadow colour and alpha. RYO_PIXEL_DIR keeps the frame as a PNG file.
#include <gtest/gtest.h>

#include <cstring>

#include "../../../platform/d3d9/gl_fixture.h"
#include "../../engine3d/device/device_fixture.h"
#include "data/datapath.h"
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
    } cases[] = {{206, 25, -1}, {150, 25, -1}, {111, 25, -1}, {110, 25, 0}, {110, 30, 4}, {110, 19, 8},
                 {0, 20, 0},    {200, 0, 12},  {203, 40, 24}, {205, 19, 32}};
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

}  // namespace
