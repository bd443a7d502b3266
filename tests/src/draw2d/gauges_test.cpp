// Gauge bars on the recording device with the generated common set: segment
// lengths and colours, the frame, draw counts, additive sailors and 64-bit
// products.
#include "graphics_fixture.h"

namespace draw2dtest {
namespace {

// One patch read back: its rectangle relative to the list and its colour.
struct Seg {
    // Edges are whole pixels, and r and b lie one past the last pixel covered, so r - l is the
    // width.
    LONG l, t, r, b;
    D3DCOLOR colour;
};

// The list and device record come from the fixture. Each test adds a bar, draws a frame and reads
// the recorded vertices back as patches, so the expected numbers are positions inside the list.
class GaugeTest : public GraphicsListFixture {
protected:
    // Every patch of every draw in the frame, in buffer order (the list is
    // at (100, 50)).
    std::vector<Seg> Drawn() const
    {
        std::vector<Seg> out;
        for (const d3d9sim::DrawRecord& d : Frame().draws) {
            // A patch is two triangles, six vertices, of which the first is the top left corner
            // and the last the bottom right. Subtracting 100 and 50 undoes the list's screen
            // offset. The loop condition skips an incomplete group at the end and copes with a
            // draw without vertices.
            const std::vector<SSpriteVertex> v = Vertices(d);
            for (std::size_t i = 0; i + 6 <= v.size(); i += 6)
                out.push_back(Seg{static_cast<LONG>(v[i].x) - 100, static_cast<LONG>(v[i].y) - 50,
                                  static_cast<LONG>(v[i + 5].x) - 100, static_cast<LONG>(v[i + 5].y) - 50,
                                  v[i].colour});
        }
        return out;
    }
    // The last value of a render state set before draw n.
    DWORD RenderStateBeforeDraw(DWORD state, std::size_t n) const
    {
        // This value comes back when the recording holds no such call before draw n, so a state
        // set before the last ClearRecord is not found.
        DWORD value = 0xFFFFFFFF;
        for (const d3d9sim::Command& c : Frame().commands) {
            // Draws are numbered from 0, so the scan passes the draws before n and ends at draw n
            // itself. With n = 1, states set between the first and second draw still count.
            if (c.op == d3d9sim::Op::Draw && c.draw >= n && c.draw != 0xFFFFFFFFu) break;
            if (c.op == d3d9sim::Op::SetRenderState && c.arg[0] == state) value = c.arg[1];
        }
        return value;
    }
    LONG Width(const Seg& s) const { return s.r - s.l; }
};

// The fill is value * 50 / maximum rounded down, so 99 of 100 gives 49.5 and shows 49. A value
// above zero gets at least one pixel, and one above the maximum is held at 50. With maximum 0, any
// value but 0 fills the bar.
TEST_F(GaugeTest, ThePlainBarFillsItsInnerWidthButLooksFullOnlyWhenFull)
{
    struct Case {
        // The large cases need a 64-bit product: 100000000 * 50 is 5000000000, which does not fit
        // in 32 bits, yet the result must be 25.
        DWORD maximum, value;
        LONG fill;
    };
    // Inner width 50 for a 52-pixel bar.
    const Case cases[] = {
        {100, 0, 0},
        {100, 1, 1},
        {100, 99, 49},
        {100, 100, 50},
        {100, 150, 50},
        {0, 0, 0},
        {0, 7, 50},
        {4000000000u, 3960000000u, 49},
        {4000000000u, 40000000u, 1},
        {200000000, 100000000, 25},
    };
    for (const Case& c : cases) {
        SRyBarParam p;
        p.x = 10, p.y = 20, p.width = 52, p.height = 8;
        p.maximum = c.maximum, p.value = c.value;
        p.barColour = 0xFF112233, p.frameColour = 0xFF445566;
        list_.AddBar(p, 0);
        DrawFrame(list_);
        ASSERT_EQ(Frame().draws.size(), 1u);
        const d3d9sim::DrawRecord& d = Frame().draws[0];
        EXPECT_EQ(d.fvf, 0x144u);
        // Four patches of two triangles. The count stays 8 even for value 0, because this bar
        // keeps its fill patch at width 0, so s[3] exists in every case.
        EXPECT_EQ(d.primitiveCount, 8u);
        EXPECT_EQ(d.textures[0], d3d9sim::ObjectId(GetGraphicManager()->GetTexture(93)));
        const std::vector<Seg> s = Drawn();
        ASSERT_EQ(s.size(), 4u);
        EXPECT_EQ(Width(s[3]), c.fill) << c.maximum << " " << c.value;
        // The next case expects exactly one draw, so both the bar and the recorded frame must go
        // before it starts.
        list_.RemoveAll(TRUE);
        ClearRecord();
    }
}

TEST_F(GaugeTest, ThePlainBarsFrameAndTheFatigueBarsOwnPieces)
{
    SRyBarParam p;
    // The inner width is 58, and 2 of 4 fills 29 of it, so the fill runs from 11 to 40.
    p.x = 10, p.y = 20, p.width = 60, p.height = 8, p.maximum = 4, p.value = 2;
    p.barColour = 0xFF112233, p.frameColour = 0xFF445566;
    CRyBar* bar = list_.AddBar(p, 0);
    DrawFrame(list_);
    std::vector<Seg> s = Drawn();
    ASSERT_EQ(s.size(), 4u);
    // Left end, middle, right end, then the fill inside by one pixel.
    const Seg want[4] = {{10, 20, 14, 28, 0xFF445566},
                         {14, 20, 66, 28, 0xFF445566},
                         {66, 20, 70, 28, 0xFF445566},
                         {11, 21, 40, 27, 0xFF112233}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(s[i].l, want[i].l) << i;
        EXPECT_EQ(s[i].t, want[i].t) << i;
        EXPECT_EQ(s[i].r, want[i].r) << i;
        EXPECT_EQ(s[i].b, want[i].b) << i;
        EXPECT_EQ(s[i].colour, want[i].colour) << i;
    }
    const d3d9sim::DrawRecord& d = Frame().draws[0];
    const std::vector<SSpriteVertex> v = Vertices(d);
    const float* middle = GetGraphicManager()->GetUV(91);
    // Vertices 6 to 11 are the second patch. Its first vertex carries the left u and its last the
    // bottom v, which are entries 0 and 3 of the sprite's coordinates.
    EXPECT_EQ(v[6].u, middle[0]);
    EXPECT_EQ(v[11].v, middle[3]);

    // Unchanged, the bar keeps its build; alpha changes rebuild it, and
    // drawn additively the frame keeps only its alpha.
    ClearRecord();
    DrawFrame(list_);
    // The record was cleared after the first build, so a lock counted here could come only from
    // this second frame.
    EXPECT_EQ(Frame().stats.locks, 0u);
    bar->SetAlpha(0x80);
    bar->SetBlend(D3DBLEND_SRCALPHA, D3DBLEND_ONE);
    ClearRecord();
    DrawFrame(list_);
    s = Drawn();
    // With a destination factor of one, black adds nothing to the picture, so the frame vanishes
    // while the fill still brightens what lies under it.
    EXPECT_EQ(s[0].colour, 0x80000000u);
    EXPECT_EQ(s[3].colour, 0x80112233u);
    // The bar alpha replaces the alpha of the fill alone; the frame pieces stay at 0x80.
    bar->SetBarAlpha(0x40);
    ClearRecord();
    DrawFrame(list_);
    EXPECT_EQ(Drawn()[3].colour, 0x40112233u);
    EXPECT_EQ(Drawn()[1].colour, 0x80000000u);
    list_.RemoveAll(TRUE);

    SRyLassitudeBarParam t;
    // Height and colours are left at the parameter block's own values, which give a bar 4 pixels
    // high and a fill 2 high. A maximum of 0 with value 3 counts as full: 42 less the two border
    // pixels is 40.
    t.x = 0, t.y = 0, t.width = 42, t.maximum = 0, t.value = 3;
    list_.AddLassitudeBar(t, 0);
    ClearRecord();
    DrawFrame(list_);
    s = Drawn();
    ASSERT_EQ(s.size(), 4u);
    EXPECT_EQ(s[1].b, 4);
    EXPECT_EQ(Width(s[3]), 40);
    EXPECT_EQ(s[3].b - s[3].t, 2);
    EXPECT_EQ(s[3].colour, 0xFFFF8000u);
    const std::vector<SSpriteVertex> tv = Vertices(Frame().draws[0]);
    EXPECT_EQ(tv[0].u, GetGraphicManager()->GetUV(94)[0]);
    // Vertex 18 is the first of the fourth patch, the fill, after three frame patches of six
    // vertices.
    EXPECT_EQ(tv[18].u, GetGraphicManager()->GetUV(97)[0]);
}

// Each load takes load * inner / capacity, or its part of the total once the loads exceed the
// capacity: 60 and 60 in 100 give 60 * 100 / 120 = 50 each. For 1 and 2 in 3 rounding down gives
// 33 and 66, and the missing pixel goes to B.
TEST_F(GaugeTest, CargoSharesFillAFullHoldExactly)
{
    struct Case {
        // Two loads of 3000000000 add up to more than 32 bits hold, so the sum must be 64-bit as
        // well as the product. With capacity 0 no share is shown, unlike the plain bar, which then
        // looks full.
        DWORD capacity, a, b;
        LONG inner, wantA, wantB;
    };
    const Case cases[] = {
        {100, 60, 60, 100, 50, 50},
        {1000, 1, 0, 50, 1, 0},
        {3, 1, 2, 100, 33, 67},  // the loss goes to the share that lost more
        {3, 2, 1, 100, 67, 33},
        {4, 1, 1, 100, 25, 25},  // not full: no correction
        {4000000000u, 2000000000u, 1000000000u, 100, 50, 25},
        {3000000000u, 3000000000u, 3000000000u, 100, 50, 50},
        {0, 5, 5, 100, 0, 0},
    };
    for (const Case& c : cases) {
        SRyCargoBarParam p;
        p.x = 0, p.y = 0, p.width = c.inner + 2, p.height = 6;
        p.capacity = c.capacity, p.loadA = c.a, p.loadB = c.b;
        list_.AddCargoBar(p, 0);
        DrawFrame(list_);
        ASSERT_EQ(Frame().draws.size(), 1u);
        const std::vector<Seg> s = Drawn();
        // A share of width 0 gets no patch at all, so the triangle count depends on how many
        // shares are visible.
        const UINT segments = (c.wantA > 0) + (c.wantB > 0);
        EXPECT_EQ(Frame().draws[0].primitiveCount, 2 * (3 + segments)) << c.capacity;
        ASSERT_GE(s.size(), 3u + segments);
        std::size_t i = 3;
        if (c.wantA > 0) {
            EXPECT_EQ(Width(s[i]), c.wantA) << c.capacity << " " << c.a;
            EXPECT_EQ(s[i].colour, 0xFF00FFFFu);
            ++i;
        }
        if (c.wantB > 0) {
            // B begins where A ends; the 1 is the frame's border.
            EXPECT_EQ(s[i].l, 1 + c.wantA);
            EXPECT_EQ(Width(s[i]), c.wantB) << c.capacity << " " << c.b;
            EXPECT_EQ(s[i].colour, 0xFFFF8080u);
        }
        list_.RemoveAll(TRUE);
        ClearRecord();
    }
}

TEST_F(GaugeTest, ActBarCutsTheGainAtItsEnd)
{
    struct Case {
        // a, b and c are the current points, the cost and the gain. The cost is measured from the
        // left end over the points, while the gain starts where the points end: 8 of 10 ends at
        // 81, and a gain of 5 would reach 131 without the cut.
        DWORD frame, maximum, a, b, c;
        std::vector<Seg> want;  // segments after the frame
    };
    const Case cases[] = {
        // Points 8 of 10, cost 3, gain 5 on inner 100: the gain stops at 100.
        {1, 10, 8, 3, 5, {{1, 1, 81, 7, 0xFFFF80FF}, {1, 1, 31, 7, 0xFFFFFF00}, {81, 1, 101, 7, 0xFFFF00FF}}},
        // At the maximum no gain is shown.
        {1, 10, 10, 0, 5, {{1, 1, 101, 7, 0xFFFF80FF}}},
        // No points: the gain starts at the left; a cost too small for a
        // pixel is not raised to one.
        {1, 10, 0, 3, 2, {{1, 1, 31, 7, 0xFFFFFF00}, {1, 1, 21, 7, 0xFFFF00FF}}},
        {1, 1000, 0, 1, 0, {}},
        // Tiny values still show a pixel; without the frame the whole bar.
        {0, 1000, 1, 1, 0, {{0, 0, 1, 8, 0xFFFF80FF}, {0, 0, 1, 8, 0xFFFFFF00}}},
        {1, 0, 5, 5, 5, {}},
    };
    for (const Case& c : cases) {
        SRyActBarParam p;
        p.x = 0, p.y = 0, p.width = 102, p.height = 8;
        p.maximum = c.maximum, p.current = c.a, p.cost = c.b, p.gain = c.c, p.frame = c.frame;
        list_.AddActBar(p, 0);
        DrawFrame(list_);
        const std::vector<Seg> s = Drawn();
        // The frame's three patches come first in the buffer. Without them the segments start at
        // index 0 and at pixel 0, and use the full height.
        const std::size_t first = c.frame ? 3 : 0;
        ASSERT_EQ(s.size(), first + c.want.size()) << c.a;
        EXPECT_EQ(Frame().draws[0].primitiveCount, 2 * s.size());
        // The order matters as well as the sizes: points, cost, gain. Later patches paint over
        // earlier ones, so the cost stays visible on top of the points.
        for (std::size_t i = 0; i < c.want.size(); ++i) {
            const Seg& g = s[first + i];
            const Seg& w = c.want[i];
            EXPECT_EQ(g.l, w.l) << c.a << " " << i;
            EXPECT_EQ(g.r, w.r) << c.a << " " << i;
            EXPECT_EQ(g.t, w.t) << c.a << " " << i;
            EXPECT_EQ(g.b, w.b) << c.a << " " << i;
            EXPECT_EQ(g.colour, w.colour) << c.a << " " << i;
        }
        list_.RemoveAll(TRUE);
        ClearRecord();
    }
}

TEST_F(GaugeTest, SailorsBrightenAdditivelyAndTheExtendedBarShowsTheRest)
{
    SRySailorBarParam p;
    p.x = 0, p.y = 0, p.width = 102, p.height = 6;
    // On an inner width of 100 these give 20 pixels for A, 80 for B and 90 for C.
    p.maximum = 10, p.valueA = 2, p.valueB = 8, p.valueC = 9;
    CRySailorBar* bar = list_.AddSailorBar(p, 0);
    CRySailorBarEx* ex = list_.AddSailorBarEx(p, 0);
    // The sizes differ by 168 bytes, one patch of six 28-byte vertices: five patches for the plain
    // bar, and a sixth for C in the extended one.
    EXPECT_EQ(bar->GetBuildBytes(), 840u);
    EXPECT_EQ(ex->GetBuildBytes(), 1008u);
    DrawFrame(list_);
    // Blend states cannot change within a draw call, so each bar needs two: one for the normal
    // patches and one for the additive B.
    ASSERT_EQ(Frame().draws.size(), 4u);
    // The plain bar: frame and A, then B alone additively.
    EXPECT_EQ(Frame().draws[0].primitiveCount, 8u);
    EXPECT_EQ(Frame().draws[1].primitiveCount, 2u);
    EXPECT_EQ(RenderStateBeforeDraw(D3DRS_DESTBLEND, 0), static_cast<DWORD>(D3DBLEND_INVSRCALPHA));
    EXPECT_EQ(RenderStateBeforeDraw(D3DRS_SRCBLEND, 1), static_cast<DWORD>(D3DBLEND_SRCALPHA));
    EXPECT_EQ(RenderStateBeforeDraw(D3DRS_DESTBLEND, 1), static_cast<DWORD>(D3DBLEND_ONE));
    // The normal blend must be back before the second bar, or its frame would be added to the
    // background.
    EXPECT_EQ(RenderStateBeforeDraw(D3DRS_DESTBLEND, 2), static_cast<DWORD>(D3DBLEND_INVSRCALPHA));
    const std::vector<SSpriteVertex> additive = Vertices(Frame().draws[1]);
    ASSERT_EQ(additive.size(), 6u);
    EXPECT_EQ(additive[0].colour, 0x58585858u);
    // B is measured from the left end, not from the end of A, so it also brightens the 20 pixels
    // of A.
    EXPECT_EQ(additive[5].x - additive[0].x, 80.0f);
    const std::vector<SSpriteVertex> normal = Vertices(Frame().draws[0]);
    EXPECT_EQ(normal[18].colour, 0xFFAAFF80u);
    EXPECT_EQ(normal[23].x - normal[18].x, 20.0f);
    // The extended bar: C under A, both before B.
    EXPECT_EQ(Frame().draws[2].primitiveCount, 10u);
    EXPECT_EQ(Frame().draws[3].primitiveCount, 2u);
    const std::vector<SSpriteVertex> c = Vertices(Frame().draws[2]);
    EXPECT_EQ(c[18].colour, 0xFF404040u);
    EXPECT_EQ(c[23].x - c[18].x, 90.0f);

    // B alone beyond A and beyond the maximum still shows, clamped.
    list_.RemoveAll(TRUE);
    p.valueA = 0, p.valueB = 30, p.valueC = 0;
    list_.AddSailorBar(p, 0);
    ClearRecord();
    DrawFrame(list_);
    ASSERT_EQ(Frame().draws.size(), 2u);
    // Three frame patches and nothing else: A is 0 and gets no patch, but B still has its own
    // draw.
    EXPECT_EQ(Frame().draws[0].primitiveCount, 6u);
    const std::vector<SSpriteVertex> b = Vertices(Frame().draws[1]);
    EXPECT_EQ(b[5].x - b[0].x, 100.0f);
}

// Shares are measured against the maximum until the two values exceed it, then against their
// total: 30 and 90 give 30 * 100 / 120 = 25 and 75. Unlike the cargo bar, lost pixels are not
// handed back, so 100 and 5 give 95 and 4.
TEST_F(GaugeTest, RateBarSharesItsMaximumOrItsTotal)
{
    struct Case {
        DWORD maximum, a, b;
        LONG wantA, wantB;
    };
    const Case cases[] = {
        {100, 30, 20, 30, 20},
        {100, 30, 90, 25, 75},
        {100, 100, 5, 95, 4},
        {1000, 1, 1, 1, 1},
        {100, 0, 0, 0, 0},
        {0, 5, 5, 0, 0},
        {4000000000u, 3000000000u, 3000000000u, 50, 50},
    };
    for (const Case& c : cases) {
        SRyRateBarParam p;
        p.x = 0, p.y = 0, p.width = 102, p.height = 6;
        p.maximum = c.maximum, p.valueA = c.a, p.valueB = c.b;
        list_.AddRateBar(p, 0);
        DrawFrame(list_);
        const std::vector<Seg> s = Drawn();
        const std::size_t segments = (c.wantA > 0) + (c.wantB > 0);
        ASSERT_EQ(s.size(), 3 + segments) << c.a << " " << c.b;
        std::size_t i = 3;
        if (c.wantA > 0) {
            EXPECT_EQ(Width(s[i]), c.wantA) << c.a;
            // The index moves on only when A was drawn, so B is looked for at patch 3 when A is
            // missing.
            EXPECT_EQ(s[i++].colour, 0xFFFF8080u);
        }
        if (c.wantB > 0) {
            EXPECT_EQ(s[i].l, 1 + c.wantA);
            EXPECT_EQ(Width(s[i]), c.wantB) << c.b;
            EXPECT_EQ(s[i].colour, 0xFF80AAFFu);
        }
        list_.RemoveAll(TRUE);
        ClearRecord();
    }
}

TEST_F(GaugeTest, EmptyRectanglesBuildNothingAndResetsRebuild)
{
    SRyCargoBarParam p;
    p.width = 0;
    list_.AddCargoBar(p, 0);
    DrawFrame(list_);
    EXPECT_TRUE(Frame().draws.empty());
    list_.RemoveAll(TRUE);
    SRyBarParam q;
    q.width = 30, q.maximum = 2, q.value = 1;
    list_.AddBar(q, 0);
    DrawFrame(list_);
    ClearRecord();
    // TRUE forces a rebuild of a bar whose values have not changed. DrawFrame passes FALSE, which
    // would leave the build alone and count no lock.
    list_.Update(Dev(), TRUE);
    list_.Draw(Dev());
    EXPECT_EQ(Frame().stats.locks, 1u);
    ASSERT_EQ(Frame().draws.size(), 1u);
}

}  // namespace
}  // namespace draw2dtest
