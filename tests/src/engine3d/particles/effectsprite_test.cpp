// The effect sprite renderer on the recording device: buffer reservations,
// texture and blend caching, the item kinds and device loss; and its
// primitives drawn for real by the OpenGL backend.
#include "engine3d/particles/effectsprite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "../../../platform/d3d9/gl_fixture.h"
#include "../device/device_fixture.h"
#include "engine3d/particles/effectcamera.h"
#include "engine3d/resources/textureset.h"

namespace {

using enginetest::Commands;
using enginetest::RenderStates;

class EffectSpriteTest : public enginetest::DeviceFixture {
protected:
    void SetUp() override
    {
        DeviceFixture::SetUp();
        if (HasFatalFailure()) return;
        camera_.eye = D3DXVECTOR4(0, 0, 10, 1);
        camera_.target = D3DXVECTOR4(0, 0, 0, 1);
        UpdateCameraProjection(camera_);
        UpdateCameraView(camera_, D3DXVECTOR4(0, 1, 0, 0));
    }
    void TearDown() override
    {
        renderer_.Shutdown();
        DeviceFixture::TearDown();
    }

    const d3d9sim::FrameStats& Stats() { return d3d9sim::GetRecorder(Device())->Current().stats; }
    std::vector<d3d9sim::DrawRecord> Draws() { return d3d9sim::GetRecorder(Device())->Current().draws; }

    static SEffectQuadItem Quad(DWORD kind, WORD texture = 0, BYTE sub = 0)
    {
        SEffectQuadItem q;
        q.kind = kind;
        q.textureId = texture;
        q.textureSubIndex = sub;
        D3DXMatrixIdentity(&q.matrix);
        return q;
    }

    CTextureSet* OneTexelSet(D3DCOLOR colour) { return enginetest::OneTexelSet(Device(), colour); }
    static void DropSet(CTextureSet* set, C3DDevice* device)
    {
        set->OnDestroyDevice(device);
        set->Release();
    }

    CEffectCamera camera_;
    CEffectSpriteRenderer renderer_;
};

TEST_F(EffectSpriteTest, ReservationsDiscardOnlyWhenARequestDoesNotFit)
{
    // Ten vertices: two quads fit, the third starts the buffer again.
    const int listed = device_.GetDeviceMemoryCount();
    ASSERT_EQ(renderer_.Init(&device_, nullptr, nullptr, 10 * 24), 1);
    EXPECT_EQ(renderer_.GetCapacity(), 10u);
    EXPECT_EQ(device_.GetDeviceMemoryCount(), listed + 1);
    ClearRecord();
    ASSERT_EQ(renderer_.BeginFrame(camera_), 1);
    ASSERT_EQ(BeginDeviceScene(&device_), 1);
    SEffectQuadItem q = Quad(EFFECT_ITEM_MATRIX_QUAD);
    const UINT expectedDiscards[] = {1, 1, 2, 2};
    for (UINT i = 0; i < 4; ++i) {
        ASSERT_EQ(renderer_.Draw(&q), 1);
        EXPECT_EQ(Stats().locks, i + 1);
        EXPECT_EQ(Stats().discardLocks, expectedDiscards[i]) << "quad " << i;
    }
    // Each quad is a strip of two triangles from where its vertices went.
    const std::vector<d3d9sim::DrawRecord> draws = Draws();
    ASSERT_EQ(draws.size(), 4u);
    const UINT starts[] = {0, 4, 0, 4};
    for (UINT i = 0; i < 4; ++i) {
        EXPECT_EQ(draws[i].type, D3DPT_TRIANGLESTRIP);
        EXPECT_EQ(draws[i].primitiveCount, 2u);
        EXPECT_EQ(draws[i].start, starts[i]);
        EXPECT_EQ(draws[i].fvf, kEffectVertexFVF);
    }
    // A request larger than the buffer is skipped.
    EXPECT_EQ(renderer_.Reserve(11), nullptr);
    renderer_.EndFrame();
    Device()->EndScene();
}

TEST_F(EffectSpriteTest, TextureAndBlendCaches)
{
    // Texture ids name (set << 10) | entry: set 0 entry 0 binds its texture,
    // a set number past the table clears the stage.
    CTextureSet* sets[1] = {OneTexelSet(0xFFFFFF00)};
    ASSERT_EQ(renderer_.Init(&device_, sets, sets + 1), 1);
    ASSERT_EQ(renderer_.BeginFrame(camera_), 1);
    ClearRecord();
    renderer_.SetTexture(0, 0);
    renderer_.SetTexture(1 << 10, 0);
    const std::vector<d3d9sim::Command> binds = Commands(Device(), d3d9sim::Op::SetTexture);
    ASSERT_EQ(binds.size(), 2u);
    EXPECT_EQ(binds[0].arg[1], d3d9sim::ObjectId(sets[0]->GetTexture(0)));
    EXPECT_EQ(binds[1].arg[1], 0u);
    ClearRecord();
    SEffectQuadItem a = Quad(EFFECT_ITEM_MATRIX_QUAD, (1 << 10) | 5, 2);
    renderer_.Draw(&a);
    renderer_.Draw(&a);
    EXPECT_EQ(Commands(Device(), d3d9sim::Op::SetTexture).size(), 1u) << "the same id and sub-index bind once";
    a.textureSubIndex = 3;
    renderer_.Draw(&a);
    EXPECT_EQ(Commands(Device(), d3d9sim::Op::SetTexture).size(), 2u) << "a new sub-index alone rebinds";
    // Texturing off unbinds; on again binds the cached texture.
    renderer_.EnableTexturing(FALSE);
    renderer_.EnableTexturing(TRUE);
    EXPECT_EQ(Commands(Device(), d3d9sim::Op::SetTexture).size(), 4u);

    // The blend cache starts at 5: mode 0 is applied on first use (the
    // renderer's row reaches the device cache), mode 5 never.
    EXPECT_EQ(renderer_.GetCachedBlendMode(), 0);
    EXPECT_EQ(device_.GetCache().srcBlend, static_cast<DWORD>(D3DBLEND_SRCALPHA));
    EXPECT_EQ(device_.GetCache().destBlend, static_cast<DWORD>(D3DBLEND_INVSRCALPHA));
    renderer_.SetBlendMode(2);
    EXPECT_EQ(device_.GetCache().srcBlend, static_cast<DWORD>(D3DBLEND_ONE));
    EXPECT_EQ(device_.GetCache().destBlend, static_cast<DWORD>(D3DBLEND_ONE));
    renderer_.SetBlendMode(5);
    EXPECT_EQ(device_.GetCache().srcBlend, static_cast<DWORD>(D3DBLEND_ONE));
    // A new row for mode 0 keeps the cached mode and applies when mode 0 is
    // chosen again.
    renderer_.SetBlendMode(0);
    renderer_.SetBlendModeEntry(0, D3DBLENDOP_ADD, D3DBLEND_ONE, D3DBLEND_INVSRCALPHA);
    EXPECT_EQ(renderer_.GetCachedBlendMode(), 0);
    EXPECT_EQ(device_.GetCache().srcBlend, static_cast<DWORD>(D3DBLEND_SRCALPHA));
    renderer_.SetBlendMode(0);
    EXPECT_EQ(device_.GetCache().srcBlend, static_cast<DWORD>(D3DBLEND_SRCALPHA));
    renderer_.SetBlendMode(1);
    renderer_.SetBlendMode(0);
    EXPECT_EQ(device_.GetCache().srcBlend, static_cast<DWORD>(D3DBLEND_ONE));
    EXPECT_EQ(device_.GetCache().destBlend, static_cast<DWORD>(D3DBLEND_INVSRCALPHA));
    renderer_.Shutdown();
    DropSet(sets[0], &device_);
}

TEST_F(EffectSpriteTest, ItemKinds)
{
    ASSERT_EQ(renderer_.Init(&device_, nullptr, nullptr), 1);
    ASSERT_EQ(renderer_.BeginFrame(camera_), 1);
    ClearRecord();
    ASSERT_EQ(BeginDeviceScene(&device_), 1);
    // An axis along the view axis: drawn with its own matrix.
    SEffectQuadItem axis = Quad(EFFECT_ITEM_AXIS_QUAD);
    D3DXMatrixRotationX(&axis.matrix, D3DX_PI / 2);  // row 1 = (0, 0, 1): towards the camera
    axis.matrix.m[3][0] = 3.0f;
    ASSERT_EQ(renderer_.Draw(&axis), 1);
    const std::vector<d3d9sim::Command> transforms = Commands(Device(), d3d9sim::Op::SetTransform);
    ASSERT_FALSE(transforms.empty());
    const std::vector<float>& world = transforms.back().values;
    ASSERT_EQ(world.size(), 16u);
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(world[i], axis.matrix.m[i / 4][i % 4]) << i;

    // A line list of seven vertices draws three lines; a strip of five three
    // triangles.
    SEffectListVertex vertices[7] = {};
    SEffectVertexListItem lines;
    lines.kind = EFFECT_ITEM_LINE_LIST;
    D3DXMatrixIdentity(&lines.matrix);
    lines.count = 7;
    lines.vertices = vertices;
    ASSERT_EQ(renderer_.Draw(&lines), 1);
    SEffectVertexListItem strip = lines;
    strip.kind = EFFECT_ITEM_TRIANGLE_STRIP;
    strip.count = 5;
    ASSERT_EQ(renderer_.Draw(&strip), 1);
    // A nested item draws its item under its matrix; one that leads back to
    // itself ends.
    D3DXMATRIX shift;
    D3DXMatrixTranslation(&shift, 0, 5, 0);
    SEffectNestedItem nested;
    nested.kind = EFFECT_ITEM_NESTED;
    nested.item = &axis;
    nested.matrix = &shift;
    ASSERT_EQ(renderer_.Draw(&nested), 1);
    SEffectNestedItem loop;
    loop.kind = EFFECT_ITEM_NESTED;
    loop.item = &loop;
    loop.matrix = &shift;
    EXPECT_EQ(renderer_.Draw(&loop), 0);
    const std::vector<d3d9sim::DrawRecord> draws = Draws();
    ASSERT_EQ(draws.size(), 4u);
    EXPECT_EQ(draws[1].type, D3DPT_LINELIST);
    EXPECT_EQ(draws[1].primitiveCount, 3u);
    EXPECT_EQ(draws[2].type, D3DPT_TRIANGLESTRIP);
    EXPECT_EQ(draws[2].primitiveCount, 3u);
    // A custom item calls back with its user value.
    SEffectCustomItem custom;
    custom.kind = EFFECT_ITEM_CUSTOM;
    int calls = 0;
    custom.user = &calls;
    custom.callback = [](SEffectRenderItem*, CEffectSpriteRenderer*, void* user, const D3DXMATRIX* m) {
        *static_cast<int*>(user) += m ? 10 : 1;
    };
    renderer_.Draw(&custom);
    renderer_.DrawTransformed(&custom, shift);
    EXPECT_EQ(calls, 11);
    Device()->EndScene();
}

TEST_F(EffectSpriteTest, ALostDeviceDropsTheBufferUntilTheResetRebuildsIt)
{
    ASSERT_EQ(renderer_.Init(&device_, nullptr, nullptr), 1);
    d3d9sim::LoseDevice(Device(), 1);
    // The frame start notices the loss; the renderer cannot draw.
    EXPECT_EQ(device_.BeginFrame(), 0);
    device_.RecreateOrReset(FALSE);
    EXPECT_NE(renderer_.GetBuffer(), nullptr);
    EXPECT_EQ(renderer_.BeginFrame(camera_), 1);
    renderer_.OnLostDevice(&device_);
    EXPECT_EQ(renderer_.GetBuffer(), nullptr);
    EXPECT_EQ(renderer_.BeginFrame(camera_), 0);
    SEffectQuadItem q = Quad(EFFECT_ITEM_MATRIX_QUAD);
    EXPECT_EQ(renderer_.Draw(&q), 0);
    EXPECT_EQ(renderer_.OnResetDevice(&device_), 1);
    EXPECT_EQ(renderer_.BeginFrame(camera_), 1);
    EXPECT_EQ(renderer_.Draw(&q), 1);
}

TEST(EffectColourModifiers, ScaleLitScaleAndEdgeAlpha)
{
    SEffectColourModifiers m;
    m.scale[0] = 128;  // blue halves; each channel is taken times its byte / 256
    EXPECT_EQ(m.Apply(1, 0x80FF40FFu, nullptr), 0x80FE3F7Fu);
    EXPECT_EQ(m.Apply(0, 0x12345678u, nullptr), 0x12345678u);
    EXPECT_EQ(m.Apply(3, 0x40FFFFFFu, nullptr), 0x40FFFFFFu);
    m.facing = D3DXVECTOR3(0, 0, 1);
    const D3DXVECTOR3 slanted(0, 0.8f, 0.5f);
    // Alpha 0x40 over |facing . n| = 0.5 doubles.
    EXPECT_EQ(m.Apply(3, 0x40FFFFFFu, &slanted) >> 24, 0x80u);
}

// The renderer's primitives drawn by the OpenGL backend.
class EffectSpritePixelsTest : public EffectSpriteTest {
protected:
    d3d9sim::DeviceProfile Profile() const override
    {
        d3d9sim::DeviceProfile p = d3d9sim::DeviceProfile::Default();
        p.backend = "gl";
        return p;
    }
};

TEST_F(EffectSpritePixelsTest, QuadsStripsAndLinesReachThePixels)
{
    if (d3d9sim::BackendDescription(Device()) == "null") GTEST_SKIP() << "no OpenGL context can be made here";
    CTextureSet* sets[1] = {OneTexelSet(0xFFFFFF00)};
    ASSERT_EQ(renderer_.Init(&device_, sets, sets + 1), 1);
    // The effect camera's view and projection become the device's.
    camera_.aspect = static_cast<float>(device_.GetViewport().Width) / static_cast<float>(device_.GetViewport().Height);
    UpdateCameraProjection(camera_);
    UpdateCameraView(camera_, D3DXVECTOR4(0, 1, 0, 0));
    ASSERT_EQ(enginetest::BeginCameraFrame(device_, camera_), 1);
    ASSERT_EQ(renderer_.BeginFrame(camera_), 1);
    Device()->BeginScene();
    renderer_.EnableTexturing(FALSE);
    // A red billboard on the left, a green rotated billboard on the right
    // (additive), a blue strip at the bottom and a white line list at the top.
    SEffectQuadItem red = Quad(EFFECT_ITEM_BILLBOARD);
    red.colour = 0xFFFF0000;
    red.width = red.height = 2.0f;
    red.position = D3DXVECTOR4(-2.0f, 0.0f, 0.0f, 1.0f);
    renderer_.Draw(&red);
    SEffectQuadItem green = red;
    green.kind = EFFECT_ITEM_ROTATED_BILLBOARD;
    green.colour = 0xFF00FF00;
    green.angle = D3DX_PI / 4;
    green.blendMode = 2;
    green.position = D3DXVECTOR4(2.0f, 0.0f, 0.0f, 1.0f);
    renderer_.Draw(&green);
    SEffectListVertex strip[4] = {};
    const float sx[4] = {-3, -3, 3, 3}, sy[4] = {-2.2f, -3.2f, -2.2f, -3.2f};
    for (int i = 0; i < 4; ++i) strip[i].vertex = SEffectVertex{sx[i], sy[i], 0, 0xFF0000FFu, 0, 0};
    SEffectVertexListItem stripItem;
    stripItem.kind = EFFECT_ITEM_TRIANGLE_STRIP;
    stripItem.blendMode = 0;
    D3DXMatrixIdentity(&stripItem.matrix);
    stripItem.count = 4;
    stripItem.vertices = strip;
    renderer_.Draw(&stripItem);
    SEffectListVertex line[2] = {};
    line[0].vertex = SEffectVertex{-3, 2.5f, 0, 0xFFFFFFFFu, 0, 0};
    line[1].vertex = SEffectVertex{3, 2.5f, 0, 0xFFFFFFFFu, 0, 0};
    SEffectVertexListItem lineItem = stripItem;
    lineItem.kind = EFFECT_ITEM_LINE_LIST;
    lineItem.count = 2;
    lineItem.vertices = line;
    renderer_.Draw(&lineItem);
    // A white quad with the set's yellow texel between them.
    renderer_.EnableTexturing(TRUE);
    SEffectQuadItem textured = Quad(EFFECT_ITEM_MATRIX_QUAD, 0, 0);
    textured.width = textured.height = 0.8f;
    textured.matrix.m[3][1] = 1.6f;
    renderer_.Draw(&textured);
    renderer_.EndFrame();
    Device()->EndScene();

    d3d9test::Pixels frame = d3d9test::ReadBackBuffer(Device());
    if (const char* dir = std::getenv("RYO_PIXEL_DIR")) {
        const auto png = d3d9test::EncodePng(frame);
        std::ofstream(std::string(dir) + "/effect_sprites.png", std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    }
    device_.Present();
    // Project the centres with the camera to find them on screen.
    auto screen = [&](float x, float y) {
        D3DXVECTOR4 p(x, y, 0, 1), clip;
        D3DXVec4Transform(&clip, &p, &camera_.viewProjection);
        const float sxp = (clip.x / clip.w * 0.5f + 0.5f) * static_cast<float>(frame.width);
        const float syp = (0.5f - clip.y / clip.w * 0.5f) * static_cast<float>(frame.height);
        return frame.at(static_cast<UINT>(sxp), static_cast<UINT>(syp)) & 0x00FFFFFFu;
    };
    // A line is one pixel high: the brightest of the rows around its place.
    auto lineAt = [&](float x, float y) {
        D3DXVECTOR4 p(x, y, 0, 1), clip;
        D3DXVec4Transform(&clip, &p, &camera_.viewProjection);
        const int sxp = static_cast<int>((clip.x / clip.w * 0.5f + 0.5f) * static_cast<float>(frame.width));
        const int syp = static_cast<int>((0.5f - clip.y / clip.w * 0.5f) * static_cast<float>(frame.height));
        std::uint32_t best = 0;
        for (int dy = -1; dy <= 1; ++dy)
            best = std::max(best, frame.at(static_cast<UINT>(sxp), static_cast<UINT>(syp + dy)) & 0x00FFFFFFu);
        return best;
    };
    EXPECT_EQ(screen(-2.0f, 0.0f), 0xFF0000u);
    EXPECT_EQ(screen(2.0f, 0.0f), 0x00FF00u);
    // The rotated square's corner direction is covered out to its half
    // diagonal, the unrotated one's is not.
    EXPECT_EQ(screen(2.0f, 1.3f), 0x00FF00u);
    EXPECT_EQ(screen(-2.0f, 1.3f), 0x000000u);
    EXPECT_EQ(screen(0.0f, -2.7f), 0x0000FFu);
    EXPECT_EQ(lineAt(0.0f, 2.5f), 0xFFFFFFu);
    EXPECT_EQ(screen(0.0f, 2.2f), 0x000000u);
    EXPECT_EQ(screen(0.0f, 0.0f), 0x000000u);
    EXPECT_EQ(screen(0.0f, 1.6f), 0xFFFF00u);
    renderer_.Shutdown();
    DropSet(sets[0], &device_);
}

}  // namespace
