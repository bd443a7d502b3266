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
#include "effect_pixels.h"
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
    // Ten vertices: two quads fit, the third starts the buffer again (each
    // quad drawn on its own).
    renderer_.SetBatching(false);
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
    // Each quad drawn on its own, under its own world matrix.
    renderer_.SetBatching(false);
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

// The world-space corners of a quad of the given size under a matrix, in
// the order the renderer writes them.
std::vector<D3DXVECTOR3> Corners(float width, float height, const D3DXMATRIX& m)
{
    std::vector<D3DXVECTOR3> out;
    const float hw = width / 2, hh = height / 2;
    for (const D3DXVECTOR3& local :
         {D3DXVECTOR3(-hw, hh, 0), D3DXVECTOR3(hw, hh, 0), D3DXVECTOR3(-hw, -hh, 0), D3DXVECTOR3(hw, -hh, 0)}) {
        D3DXVECTOR3 world;
        D3DXVec3TransformCoord(&world, &local, &m);
        out.push_back(world);
    }
    return out;
}

TEST_F(EffectSpriteTest, QuadsOfOneTextureAndBlendModeJoinIntoOneDrawInWorldSpace)
{
    ASSERT_EQ(renderer_.Init(&device_, nullptr, nullptr), 1);
    ASSERT_EQ(renderer_.BeginFrame(camera_), 1);
    ASSERT_EQ(BeginDeviceScene(&device_), 1);
    ClearRecord();
    // Two quads of texture 1 (a matrix quad and a billboard), one of
    // texture 2, one of texture 2 additive: three draws, in that order.
    SEffectQuadItem placed = Quad(EFFECT_ITEM_MATRIX_QUAD, 1);
    placed.width = 2.0f;
    placed.height = 4.0f;
    placed.colour = 0x80402010u;
    placed.u0 = 0.25f;
    placed.u1 = 0.5f;
    placed.v0 = 0.125f;
    placed.v1 = 0.75f;
    D3DXMATRIX turn, move;
    D3DXMatrixRotationZ(&turn, 0.7f);
    D3DXMatrixTranslation(&move, 10.0f, 20.0f, 30.0f);
    D3DXMatrixMultiply(&placed.matrix, &turn, &move);
    SEffectQuadItem facing = Quad(EFFECT_ITEM_BILLBOARD, 1);
    facing.position = D3DXVECTOR4(5, 0, 0, 1);
    SEffectQuadItem other = Quad(EFFECT_ITEM_MATRIX_QUAD, 2);
    SEffectQuadItem additive = other;
    additive.blendMode = 2;
    for (SEffectQuadItem* q : {&placed, &facing, &other, &additive}) ASSERT_EQ(renderer_.Draw(q), 1);
    EXPECT_EQ(Draws().size(), 2u) << "the last run waits for what comes next";
    EXPECT_EQ(renderer_.GetPendingVertices(), 4u);
    // A custom item sees every quad before it drawn.
    SEffectCustomItem custom;
    custom.kind = EFFECT_ITEM_CUSTOM;
    std::size_t drawnBefore = 0;
    custom.user = &drawnBefore;
    custom.callback = [](SEffectRenderItem*, CEffectSpriteRenderer* r, void* user, const D3DXMATRIX*) {
        *static_cast<std::size_t*>(user) = d3d9sim::GetRecorder(r->GetDevice()->GetDevice())->Current().draws.size();
    };
    renderer_.Draw(&custom);
    EXPECT_EQ(drawnBefore, 3u);
    // A projective matrix is drawn on its own under that matrix.
    SEffectQuadItem projective = additive;
    projective.matrix.m[0][3] = 0.5f;
    ASSERT_EQ(renderer_.Draw(&projective), 1);
    const std::vector<d3d9sim::Command> transforms = Commands(Device(), d3d9sim::Op::SetTransform);
    ASSERT_FALSE(transforms.empty());
    EXPECT_FLOAT_EQ(transforms.back().values[3], 0.5f);
    // Two more quads and a strip after them: the quads go first, as one.
    ASSERT_EQ(renderer_.Draw(&additive), 1);
    ASSERT_EQ(renderer_.Draw(&additive), 1);
    SEffectListVertex stripVertices[3] = {};
    SEffectVertexListItem strip;
    strip.kind = EFFECT_ITEM_TRIANGLE_STRIP;
    strip.blendMode = 2;
    strip.textureId = 2;
    D3DXMatrixIdentity(&strip.matrix);
    strip.count = 3;
    strip.vertices = stripVertices;
    ASSERT_EQ(renderer_.Draw(&strip), 1);
    // A last quad is drawn by the frame's end.
    ASSERT_EQ(renderer_.Draw(&additive), 1);
    renderer_.EndFrame();
    EXPECT_EQ(renderer_.GetPendingVertices(), 0u);

    const std::vector<d3d9sim::DrawRecord> draws = Draws();
    struct Expected {
        d3d9sim::DrawRecord::Kind kind;
        D3DPRIMITIVETYPE type;
        UINT primitives;
    };
    const Expected expected[] = {
        {d3d9sim::DrawRecord::kIndexed, D3DPT_TRIANGLELIST, 4},     // placed, facing
        {d3d9sim::DrawRecord::kIndexed, D3DPT_TRIANGLELIST, 2},     // other
        {d3d9sim::DrawRecord::kIndexed, D3DPT_TRIANGLELIST, 2},     // additive
        {d3d9sim::DrawRecord::kPrimitive, D3DPT_TRIANGLESTRIP, 2},  // projective
        {d3d9sim::DrawRecord::kIndexed, D3DPT_TRIANGLELIST, 4},     // additive twice
        {d3d9sim::DrawRecord::kPrimitive, D3DPT_TRIANGLESTRIP, 1},  // the strip
        {d3d9sim::DrawRecord::kIndexed, D3DPT_TRIANGLELIST, 2},     // the last quad
    };
    ASSERT_EQ(draws.size(), std::size(expected));
    for (std::size_t i = 0; i < draws.size(); ++i) {
        EXPECT_EQ(draws[i].kind, expected[i].kind) << "draw " << i;
        EXPECT_EQ(draws[i].type, expected[i].type) << "draw " << i;
        EXPECT_EQ(draws[i].primitiveCount, expected[i].primitives) << "draw " << i;
        EXPECT_EQ(draws[i].fvf, kEffectVertexFVF) << "draw " << i;
    }
    // Two triangles per quad as the strip of its corners makes them.
    ASSERT_EQ(draws[0].indexCount, 12u);
    ASSERT_EQ(draws[0].indexFormat, D3DFMT_INDEX16);
    const WORD wantIndices[12] = {0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7};
    WORD indices[12];
    ASSERT_NE(draws[0].indices.bytes(), nullptr);
    std::memcpy(indices, draws[0].indices.bytes() + draws[0].start * 2, sizeof indices);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(indices[i], wantIndices[i]) << i;
    // The first quad's corners in world space with its colour and texture
    // rectangle.
    ASSERT_EQ(draws[0].streams.size(), 1u);
    ASSERT_GE(draws[0].streams[0].size, 8u * sizeof(SEffectVertex));
    SEffectVertex written[4];
    std::memcpy(written, draws[0].streams[0].bytes(), sizeof written);
    const std::vector<D3DXVECTOR3> corners = Corners(2.0f, 4.0f, placed.matrix);
    const float us[4] = {0.25f, 0.5f, 0.25f, 0.5f}, vs[4] = {0.125f, 0.125f, 0.75f, 0.75f};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(written[i].x, corners[static_cast<size_t>(i)].x, 1e-4f) << i;
        EXPECT_NEAR(written[i].y, corners[static_cast<size_t>(i)].y, 1e-4f) << i;
        EXPECT_NEAR(written[i].z, corners[static_cast<size_t>(i)].z, 1e-4f) << i;
        EXPECT_EQ(written[i].colour, 0x80402010u) << i;
        EXPECT_EQ(written[i].u, us[i]) << i;
        EXPECT_EQ(written[i].v, vs[i]) << i;
    }
    Device()->EndScene();
}

TEST_F(EffectSpriteTest, AJoinedRunEndsWhereTheBufferIsFullAndTheNextDiscardsIt)
{
    // Ten vertices hold two quads: five quads of one state are three draws.
    ASSERT_EQ(renderer_.Init(&device_, nullptr, nullptr, 10 * 24), 1);
    ASSERT_EQ(renderer_.BeginFrame(camera_), 1);
    ASSERT_EQ(BeginDeviceScene(&device_), 1);
    ClearRecord();
    SEffectQuadItem q = Quad(EFFECT_ITEM_MATRIX_QUAD);
    for (int i = 0; i < 5; ++i) {
        q.matrix.m[3][0] = static_cast<float>(i);
        ASSERT_EQ(renderer_.Draw(&q), 1);
    }
    renderer_.EndFrame();
    const std::vector<d3d9sim::DrawRecord> draws = Draws();
    ASSERT_EQ(draws.size(), 3u);
    const UINT primitives[] = {4, 4, 2};
    for (UINT i = 0; i < 3; ++i) {
        EXPECT_EQ(draws[i].primitiveCount, primitives[i]) << i;
        EXPECT_EQ(draws[i].baseVertex, 0) << i;
    }
    EXPECT_EQ(Stats().locks, 3u);
    EXPECT_EQ(Stats().discardLocks, 3u);
    // The fifth quad's corners start the last run.
    SEffectVertex first;
    std::memcpy(&first, draws[2].streams[0].bytes(), sizeof first);
    EXPECT_FLOAT_EQ(first.x, 4.0f - 0.5f);
    Device()->EndScene();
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
    auto screen = [&](float x, float y) { return enginetest::ColourSeenAt(frame, camera_, x, y); };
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

TEST_F(EffectSpritePixelsTest, ARunCrossingATextureChangeDrawsWhatQuadsOneByOneDraw)
{
    if (d3d9sim::BackendDescription(Device()) == "null") GTEST_SKIP() << "no OpenGL context can be made here";
    // Set 0 is opaque yellow, set 1 half-transparent magenta.
    CTextureSet* sets[2] = {OneTexelSet(0xFFFFFF00), OneTexelSet(0x80FF00FF)};
    ASSERT_EQ(renderer_.Init(&device_, sets, sets + 2), 1);
    camera_.aspect = static_cast<float>(device_.GetViewport().Width) / static_cast<float>(device_.GetViewport().Height);
    UpdateCameraProjection(camera_);
    UpdateCameraView(camera_, D3DXVECTOR4(0, 1, 0, 0));
    // Yellow left (a matrix quad and a turned billboard over it), magenta
    // over the second's right part, then yellow over the magenta's right
    // edge and yellow far right: the runs are yellow, magenta, yellow.
    auto draw = [&](bool batching, std::size_t& draws) {
        renderer_.SetBatching(batching);
        EXPECT_EQ(enginetest::BeginCameraFrame(device_, camera_), 1);
        EXPECT_EQ(renderer_.BeginFrame(camera_), 1);
        Device()->BeginScene();
        ClearRecord();
        SEffectQuadItem left = Quad(EFFECT_ITEM_MATRIX_QUAD, 0);
        left.width = left.height = 2.0f;
        left.matrix.m[3][0] = -2.0f;
        SEffectQuadItem turned = Quad(EFFECT_ITEM_ROTATED_BILLBOARD, 0);
        turned.width = turned.height = 2.0f;
        turned.angle = 0.2f;
        turned.position = D3DXVECTOR4(-0.5f, 0.0f, 0.0f, 1.0f);
        SEffectQuadItem magenta = Quad(EFFECT_ITEM_MATRIX_QUAD, 1 << 10);
        magenta.width = magenta.height = 2.0f;
        SEffectQuadItem over = Quad(EFFECT_ITEM_BILLBOARD, 0);
        over.position = D3DXVECTOR4(1.0f, 0.0f, 0.0f, 1.0f);
        SEffectQuadItem right = Quad(EFFECT_ITEM_MATRIX_QUAD, 0);
        right.matrix.m[3][0] = 2.5f;
        for (SEffectQuadItem* q : {&left, &turned, &magenta, &over, &right}) EXPECT_EQ(renderer_.Draw(q), 1);
        renderer_.EndFrame();
        draws = Draws().size();
        Device()->EndScene();
        d3d9test::Pixels frame = d3d9test::ReadBackBuffer(Device());
        device_.Present();
        return frame;
    };
    std::size_t joinedDraws = 0, singleDraws = 0;
    const d3d9test::Pixels joined = draw(true, joinedDraws);
    const d3d9test::Pixels single = draw(false, singleDraws);
    EXPECT_EQ(joinedDraws, 3u);
    EXPECT_EQ(singleDraws, 5u);
    d3d9test::KeepPng(joined, "effect_sprites_joined");
    ASSERT_EQ(joined.width, single.width);
    ASSERT_EQ(joined.height, single.height);
    const d3d9test::ChangedPixels differing = d3d9test::CountChangedPixels(joined, single, RECT{0, 0, 0, 0});
    EXPECT_EQ(differing.inside + differing.outside, 0);
    auto screen = [&](float x, float y) { return enginetest::ColourSeenAt(joined, camera_, x, y); };
    auto near = [](std::uint32_t got, std::uint32_t want) {
        for (int shift : {0, 8, 16})
            if (std::abs(static_cast<int>((got >> shift) & 0xFF) - static_cast<int>((want >> shift) & 0xFF)) > 2)
                return false;
        return true;
    };
    EXPECT_EQ(screen(-2.0f, 0.0f), 0xFFFF00u);
    // Half magenta over yellow, and over black.
    EXPECT_PRED2(near, screen(-0.3f, 0.0f), 0xFF7F80u);
    EXPECT_PRED2(near, screen(0.75f, 0.8f), 0x800080u);
    // The yellow drawn after the magenta covers it.
    EXPECT_EQ(screen(0.75f, 0.0f), 0xFFFF00u);
    EXPECT_EQ(screen(2.5f, 0.0f), 0xFFFF00u);
    EXPECT_EQ(screen(1.75f, 0.0f), 0x000000u);
    renderer_.Shutdown();
    DropSet(sets[0], &device_);
    DropSet(sets[1], &device_);
}

}  // namespace
