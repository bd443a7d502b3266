// Brushes on the recording device with the generated common set: build
// sizes, patch layouts, colour routing and empty rectangles.
#include "graphics_fixture.h"

namespace draw2dtest {
namespace {

struct PlainVertex {
    float x, y, z, rhw, u, v;
};

class BrushTest : public GraphicsListFixture {
protected:
    template <class T>
    T* Add(UINT layer = 0)
    {
        auto* p = new T;
        p->AddRef();
        list_.Insert(p, layer);
        return p;
    }
    // Top-left corner of each six-vertex patch, relative to the list.
    template <class V>
    static std::vector<POINT> Corners(const d3d9sim::DrawRecord& draw)
    {
        const d3d9sim::ByteRange& r = draw.streams.at(0);
        std::vector<POINT> out;
        for (std::size_t i = 0; i + 6 <= draw.vertexCount; i += 6) {
            V v;
            std::memcpy(&v, r.bytes() + i * sizeof(V), sizeof(V));
            out.push_back(POINT{static_cast<LONG>(v.x) - 100, static_cast<LONG>(v.y) - 50});
        }
        return out;
    }
};

TEST_F(BrushTest, TheWindowBrushWritesNinePatchesTintedByTheTextureFactor)
{
    CWindowBrush* brush = list_.AddWindowBrush(5, 10, 20, 100, 60, 0, 0x80FF0000);
    EXPECT_EQ(brush->GetBuildBytes(), 1296u);
    DrawFrame(list_);
    ASSERT_EQ(Frame().draws.size(), 1u);
    const d3d9sim::DrawRecord& draw = Frame().draws[0];
    EXPECT_EQ(draw.fvf, 0x104u);
    EXPECT_EQ(draw.primitiveCount, 18u);
    EXPECT_EQ(draw.textures[0], d3d9sim::ObjectId(GetGraphicManager()->GetTexture(36)));
    const std::vector<POINT> c = Corners<PlainVertex>(draw);
    ASSERT_EQ(c.size(), 9u);
    // Top-left, top, top-right, left, right, bottom-left, bottom,
    // bottom-right, and the centre last.
    const POINT want[9] = {{10, 20}, {14, 20}, {106, 20}, {10, 24}, {106, 24}, {10, 76}, {14, 76}, {106, 76}, {14, 24}};
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(c[static_cast<std::size_t>(i)].x, want[i].x) << i;
        EXPECT_EQ(c[static_cast<std::size_t>(i)].y, want[i].y) << i;
    }
    // The colour goes through the texture factor and back to the diffuse.
    std::vector<DWORD> args;
    DWORD factor = 0;
    for (const d3d9sim::Command& cmd : Frame().commands) {
        if (cmd.op == d3d9sim::Op::SetTextureStageState && cmd.arg[0] == 0 && cmd.arg[1] == D3DTSS_COLORARG2)
            args.push_back(cmd.arg[2]);
        if (cmd.op == d3d9sim::Op::SetRenderState && cmd.arg[0] == D3DRS_TEXTUREFACTOR) factor = cmd.arg[1];
    }
    ASSERT_GE(args.size(), 2u);
    EXPECT_EQ(args[args.size() - 2], static_cast<DWORD>(D3DTA_TFACTOR));
    EXPECT_EQ(args.back(), static_cast<DWORD>(D3DTA_DIFFUSE));
    EXPECT_EQ(factor, 0x80FF0000u);

    // The frame brush: the border without the centre.
    list_.RemoveAll(TRUE);
    auto* frame = Add<CWindowFrameBrush>();
    frame->Setup(3, Rect(0, 0, 50, 50), 0xFF0BD2AA);
    EXPECT_EQ(frame->GetBuildBytes(), 1152u);
    DrawFrame(list_);
    ASSERT_EQ(Frame().draws.size(), 2u);
    EXPECT_EQ(Frame().draws[1].primitiveCount, 16u);
}

TEST_F(BrushTest, StripsAndPanelsPlaceTheirFixedPieces)
{
    // A command-button strip narrower than 112 keeps its 80-pixel cap.
    auto* strip = Add<CCommandButtonBackBrush>();
    strip->Setup(Rect(0, 0, 100, 20), 0xFFFFFFFF);
    // A chat panel without a tab: the step piece at L + 8.
    auto* chat = Add<CChatBrush>();
    chat->Setup(Rect(200, 0, 400, 120), 0);
    // A command window lower than its two rows: the middle row has no height.
    auto* command = Add<CCommandWindowBrush>();
    command->Setup(Rect(0, 200, 100, 240), 0xFFFFFFFF);
    DrawFrame(list_);
    ASSERT_EQ(Frame().draws.size(), 3u);
    std::vector<POINT> c = Corners<SSpriteVertex>(Frame().draws[0]);
    EXPECT_EQ(Frame().draws[0].primitiveCount, 6u);
    EXPECT_EQ(c[1].x, 80);
    EXPECT_EQ(c[2].x, 80);
    c = Corners<SSpriteVertex>(Frame().draws[1]);
    EXPECT_EQ(Frame().draws[1].primitiveCount, 24u);
    EXPECT_EQ(c[2].x, 208);
    EXPECT_EQ(c[3].x, 240);
    EXPECT_EQ(c[3].y, 24);
    std::vector<SSpriteVertex> v = Vertices(Frame().draws[2]);
    EXPECT_EQ(static_cast<int>(v[3 * 6 + 2].y) - 50, 224);  // middle row from T + 24 to T + 24
}

TEST_F(BrushTest, BrushesOtherThanTheWindowBrushesBuildNothingOverAnEmptyRectangle)
{
    auto* select = Add<CSelectWordBrush>();
    select->SetRectColour(Rect(10, 10, 10, 30), 0xFFFFFFFF);
    auto* panel = Add<CSkillPanelBrush>();
    panel->Setup(Rect(0, 0, 0, 0));
    DrawFrame(list_);
    EXPECT_TRUE(Frame().draws.empty());
    EXPECT_EQ(select->GetVertexSlot().GetBuffer(), nullptr);
    // The window brush builds even then.
    CWindowBrush* window = list_.AddWindowBrush(0, 0, 0, 0, 0, 0, 0xFFFFFFFF);
    window->SetFollowSize(FALSE);
    DrawFrame(list_);
    EXPECT_NE(window->GetVertexSlot().GetBuffer(), nullptr);
    EXPECT_TRUE(Frame().draws.empty()) << "nothing of it meets the clip";
}

}  // namespace
}  // namespace draw2dtest
