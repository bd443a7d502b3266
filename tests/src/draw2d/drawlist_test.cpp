// Draw lists on the recording device: layers and drawing order, hit tests,
// origin and size followers, removal, the vertex ring, release and device
// loss.
#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "draw2d_fixture.h"

namespace draw2dtest {
namespace {

// A tile that counts its destruction.
class CCountedTile : public CFlatTile {
public:
    explicit CCountedTile(int* deaths) : m_pDeaths(deaths) {}
    ~CCountedTile() override { ++*m_pDeaths; }

private:
    int* m_pDeaths;
};

struct TileVertex {
    float x, y, z, rhw;
    DWORD colour;
};

class DrawListTest : public Draw2DFixture {
protected:
    CFlatTile* Add(CDrawPrimitiveLink& list, RECT r, UINT layer, D3DCOLOR colour = 0xFFFFFFFF)
    {
        return list.AddFlatTile(r, layer, colour);
    }
    // Update and draw the list as one frame would.
    void Frame(CDrawPrimitiveLink& list)
    {
        list.Update(Dev(), FALSE);
        list.Draw(Dev());
    }
    // The vertex buffers of the frame's draws, in drawing order.
    std::vector<std::uint32_t> DrawnBuffers() const
    {
        std::vector<std::uint32_t> out;
        for (const d3d9sim::DrawRecord& d : Draw2DFixture::Frame().draws) out.push_back(d.streams.at(0).buffer);
        return out;
    }
    static std::uint32_t Id(CFlatTile* t) { return d3d9sim::ObjectId(t->GetVertexSlot().GetBuffer()); }
};

TEST_F(DrawListTest, LayersOrderTheDrawAndTheTopmostDrawnPrimitiveWinsTheHitTest)
{
    CDrawPrimitiveLink list(16);
    list.SetScreenRect(Rect(100, 50, 400, 250));
    CFlatTile* top = Add(list, Rect(0, 0, 50, 50), 20);  // beyond the last layer: end of layer 15
    CFlatTile* early = Add(list, Rect(0, 0, 50, 50), 3);
    CFlatTile* late = Add(list, Rect(10, 10, 50, 50), 3);  // same layer, inserted later
    CFlatTile* hidden = Add(list, Rect(60, 0, 90, 30), 15);
    hidden->SetVisible(FALSE);
    EXPECT_EQ(list.GetPrimitiveCount(), 4);
    // The chain: layer 3 in insertion order, then layer 15 with the layer-20 one first.
    std::vector<CDrawPrimitive*> chain;
    for (CDrawPrimitive* p = list.First(); p; p = list.Next(p)) chain.push_back(p);
    EXPECT_EQ(chain, (std::vector<CDrawPrimitive*>{early, late, top, hidden}));

    Frame(list);
    EXPECT_EQ(DrawnBuffers(), (std::vector<std::uint32_t>{Id(early), Id(late), Id(top)}));
    // Client (20, 20) lies in all three: the topmost layer wins; without it
    // the later insertion of layer 3.
    EXPECT_EQ(list.HitTest(POINT{20, 20}), top);
    top->SetHitTestable(FALSE);
    EXPECT_EQ(list.HitTest(POINT{20, 20}), late);
    EXPECT_EQ(list.HitTest(POINT{5, 5}), early);
    EXPECT_EQ(list.HitTestScreen(POINT{105, 55}), early);
    // Hidden: neither drawn nor hit; shown, it is hit only after a draw.
    EXPECT_EQ(list.HitTest(POINT{70, 10}), nullptr);
    hidden->SetVisible(TRUE);
    EXPECT_EQ(list.HitTest(POINT{70, 10}), nullptr);
    ClearRecord();
    Frame(list);
    EXPECT_EQ(list.HitTest(POINT{70, 10}), hidden);
    // Inside a primitive but outside the visible part of the list.
    list.SetScreenRect(Rect(100, 50, 115, 65));
    Frame(list);
    EXPECT_EQ(list.HitTest(POINT{20, 20}), nullptr);
    list.RemoveAll(TRUE);
}

// The highest layer in use rises with an insertion above it and falls when
// its last primitive goes: what lies in the layers below and above stays
// walked, drawn, hit and found in order.
TEST_F(DrawListTest, TheOrderHoldsAsTheHighestLayerInUseRisesAndFalls)
{
    CDrawPrimitiveLink list(16);
    list.SetScreenRect(Rect(0, 0, 200, 200));
    const auto chain = [&list] {
        std::vector<CDrawPrimitive*> out;
        for (CDrawPrimitive* p = list.First(); p; p = list.Next(p)) out.push_back(p);
        return out;
    };
    CFlatTile* low = Add(list, Rect(0, 0, 50, 50), 2);
    CFlatTile* high = Add(list, Rect(0, 0, 50, 50), 9);  // a higher layer after a lower one
    CFlatTile* lower = Add(list, Rect(0, 0, 50, 50), 0);
    CFlatTile* middle = Add(list, Rect(0, 0, 50, 50), 5);
    EXPECT_EQ(chain(), (std::vector<CDrawPrimitive*>{lower, low, middle, high}));
    high->SetId(3);
    middle->SetId(3);
    EXPECT_EQ(list.FindById(3), high);
    Frame(list);
    EXPECT_EQ(DrawnBuffers(), (std::vector<std::uint32_t>{Id(lower), Id(low), Id(middle), Id(high)}));
    EXPECT_EQ(list.HitTest(POINT{10, 10}), high);

    // The top layer's last primitive goes: the one of layer 5 is now the topmost.
    list.Remove(high, TRUE);
    EXPECT_EQ(chain(), (std::vector<CDrawPrimitive*>{lower, low, middle}));
    EXPECT_EQ(list.FindById(3), middle);
    EXPECT_EQ(list.HitTest(POINT{10, 10}), middle);
    // A layer between the ones in use and the old top, then the last layer
    // and beyond it.
    CFlatTile* seventh = Add(list, Rect(0, 0, 50, 50), 7);
    CFlatTile* last = Add(list, Rect(0, 0, 50, 50), 15);
    CFlatTile* beyond = Add(list, Rect(0, 0, 50, 50), 40);
    EXPECT_EQ(chain(), (std::vector<CDrawPrimitive*>{lower, low, middle, seventh, last, beyond}));
    // One of two in the top layer goes: the other is still walked.
    list.Remove(last, TRUE);
    EXPECT_EQ(chain(), (std::vector<CDrawPrimitive*>{lower, low, middle, seventh, beyond}));
    // Removing below the top changes nothing above it.
    list.Remove(low, TRUE);
    list.Remove(beyond, TRUE);
    EXPECT_EQ(chain(), (std::vector<CDrawPrimitive*>{lower, middle, seventh}));
    ClearRecord();
    Frame(list);
    EXPECT_EQ(DrawnBuffers(), (std::vector<std::uint32_t>{Id(lower), Id(middle), Id(seventh)}));
    EXPECT_EQ(list.HitTest(POINT{10, 10}), seventh);
    // Emptied from the top down, then refilled.
    list.Remove(seventh, TRUE);
    list.Remove(middle, TRUE);
    list.Remove(lower, TRUE);
    EXPECT_EQ(list.First(), nullptr);
    EXPECT_EQ(list.FindById(0), nullptr);
    EXPECT_EQ(list.GetPrimitiveCount(), 0);
    CFlatTile* again = Add(list, Rect(0, 0, 50, 50), 12);
    CFlatTile* first = Add(list, Rect(0, 0, 50, 50), 1);
    EXPECT_EQ(chain(), (std::vector<CDrawPrimitive*>{first, again}));
    EXPECT_EQ(list.HitTest(POINT{10, 10}), nullptr);  // not drawn yet
    ClearRecord();
    Frame(list);
    EXPECT_EQ(list.HitTest(POINT{10, 10}), again);
    list.RemoveAll(TRUE);
}

// Random insertions (beyond the last layer too), removals and clears on
// lists of 16 and of 3 layers against a plain model of the layers: after
// every step the chain forwards, the topmost of an id backwards and the
// count agree with it.
TEST_F(DrawListTest, TheChainFollowsAModelOfTheLayersThroughInsertionsRemovalsAndClears)
{
    for (const UINT layers : {16u, 3u}) {
        SCOPED_TRACE(layers);
        CDrawPrimitiveLink list(layers);
        std::vector<std::vector<CDrawPrimitive*>> model(layers);
        std::uint32_t state = 12345;
        const auto draw = [&state](std::uint32_t n) {
            state = state * 1103515245u + 12345u;
            return (state >> 16) % n;
        };
        int deaths = 0, made = 0;
        for (int step = 0; step < 600; ++step) {
            const std::uint32_t what = draw(20);
            if (what < 11) {
                auto* t = new CCountedTile(&deaths);
                ++made;
                t->AddRef();
                t->SetId(draw(3));
                const UINT layer = draw(layers + 4);
                list.Insert(t, layer);
                model[std::min(layer, layers - 1)].push_back(t);
            } else if (what < 19) {
                std::vector<std::pair<UINT, std::size_t>> all;
                for (UINT l = 0; l < layers; ++l)
                    for (std::size_t i = 0; i < model[l].size(); ++i) all.emplace_back(l, i);
                if (all.empty()) continue;
                // Mostly the last of the highest layer in use.
                const auto [l, i] = draw(2) ? all.back() : all[draw(std::uint32_t(all.size()))];
                list.Remove(model[l][i], TRUE);
                model[l].erase(model[l].begin() + std::ptrdiff_t(i));
            } else {
                list.RemoveAll(TRUE);
                for (auto& layer : model) layer.clear();
            }
            std::vector<CDrawPrimitive*> expected, walked;
            for (const auto& layer : model) expected.insert(expected.end(), layer.begin(), layer.end());
            for (CDrawPrimitive* p = list.First(); p; p = list.Next(p)) walked.push_back(p);
            ASSERT_EQ(walked, expected) << "step " << step;
            ASSERT_EQ(list.GetPrimitiveCount(), int(expected.size()));
            for (DWORD id = 0; id < 3; ++id) {
                CDrawPrimitive* topmost = nullptr;
                for (CDrawPrimitive* p : expected)
                    if (p->GetId() == id) topmost = p;
                ASSERT_EQ(list.FindById(id), topmost) << "step " << step << " id " << id;
            }
        }
        list.RemoveAll(TRUE);
        EXPECT_EQ(deaths, made);
    }
}

TEST_F(DrawListTest, TheListDrawsAsOneSceneWithTheFixed2DStatesAndEmptyListsTouchNothing)
{
    CDrawPrimitiveLink empty(4);
    empty.SetScreenRect(Rect(0, 0, 100, 100));
    empty.Draw(Dev());
    EXPECT_TRUE(Draw2DFixture::Frame().commands.empty());

    CDrawPrimitiveLink offscreen(1);
    offscreen.SetScreenRect(Rect(5000, 5000, 5100, 5100));
    Add(offscreen, Rect(0, 0, 10, 10), 0);
    Frame(offscreen);
    EXPECT_TRUE(Ops(d3d9sim::Op::BeginScene).empty());
    EXPECT_TRUE(Ops(d3d9sim::Op::SetViewport).empty());
    offscreen.RemoveAll(TRUE);

    CDrawPrimitiveLink list(1);
    list.SetScreenRect(Rect(20, 30, 220, 130));
    list.SetClipRect(Rect(0, 0, 120, 100));
    Add(list, Rect(0, 0, 10, 10), 0);
    Frame(list);
    ASSERT_EQ(Ops(d3d9sim::Op::BeginScene).size(), 1u);
    EXPECT_EQ(Ops(d3d9sim::Op::EndScene).size(), 1u);
    const auto viewports = Ops(d3d9sim::Op::SetViewport);
    ASSERT_FALSE(viewports.empty());
    // Screen rectangle cut by the clip rectangle: (20, 30) to (120, 100).
    EXPECT_EQ(viewports.back().arg[0], 20u);
    EXPECT_EQ(viewports.back().arg[1], 30u);
    EXPECT_EQ(viewports.back().arg[2], 100u);
    EXPECT_EQ(viewports.back().arg[3], 70u);
    using enginetest::RenderStates;
    EXPECT_EQ(RenderStates(Device(), D3DRS_ALPHAREF).back(), 16u);
    EXPECT_EQ(RenderStates(Device(), D3DRS_ALPHAFUNC).back(), static_cast<DWORD>(D3DCMP_GREATEREQUAL));
    EXPECT_EQ(RenderStates(Device(), D3DRS_ZENABLE).back(), 0u);
    // Antialiasing is off for the list and on again afterwards.
    EXPECT_EQ(RenderStates(Device(), D3DRS_MULTISAMPLEANTIALIAS), (std::vector<DWORD>{0, 1}));
    ASSERT_EQ(Draw2DFixture::Frame().draws.size(), 1u);
    EXPECT_EQ(Draw2DFixture::Frame().draws[0].fvf, static_cast<DWORD>(D3DFVF_XYZRHW | D3DFVF_DIFFUSE));
    EXPECT_EQ(Draw2DFixture::Frame().draws[0].type, D3DPT_TRIANGLESTRIP);
    list.RemoveAll(TRUE);
}

TEST_F(DrawListTest, OriginScrollsAllButFixedPrimitivesAndSizeFollowersTakeTheScreenSize)
{
    CDrawPrimitiveLink list(2);
    list.SetScreenRect(Rect(10, 10, 110, 110));
    CFlatTile* moving = Add(list, Rect(5, 40, 25, 60), 0);
    CFlatTile* fixed = Add(list, Rect(5, 40, 25, 60), 0);
    fixed->SetFollowOrigin(TRUE);
    CFlatTile* follower = Add(list, Rect(7, 8, 9, 9), 1);
    follower->SetFollowSize(TRUE);
    const RECT movingBefore = moving->GetScreenRect(), fixedBefore = fixed->GetScreenRect();
    list.SetOriginXY(0, 30);
    EXPECT_EQ(moving->GetScreenRect().top, movingBefore.top - 30);
    EXPECT_EQ(moving->GetScreenRect().left, movingBefore.left);
    EXPECT_EQ(fixed->GetScreenRect().top, fixedBefore.top);
    EXPECT_TRUE(moving->IsDirty());
    list.SetScreenRect(Rect(0, 0, 300, 200));
    const RECT r = follower->GetRect();
    EXPECT_EQ(r.left, 7);
    EXPECT_EQ(r.top, 8);
    EXPECT_EQ(r.right - r.left, 300);
    EXPECT_EQ(r.bottom - r.top, 200);
    EXPECT_EQ(moving->GetRect().right - moving->GetRect().left, 20);
    // Bounds in client coordinates.
    list.SetOriginXY(0, 0);
    const RECT bounds = list.GetBounds();
    EXPECT_EQ(bounds.left, 5);
    EXPECT_EQ(bounds.bottom, 208);
    // Setting the view again, the same origin or the same size, moves and
    // resizes nothing and still marks every primitive dirty.
    const RECT fixedNow = fixed->GetRect(), movingNow = moving->GetRect(), followerNow = follower->GetRect();
    for (int step = 0; step < 2; ++step) {
        Frame(list);
        for (CFlatTile* t : {moving, fixed, follower}) ASSERT_FALSE(t->IsDirty());
        if (step == 0)
            list.SetOriginXY(0, 0);
        else
            list.SetScreenRect(Rect(0, 0, 300, 200));
        for (CFlatTile* t : {moving, fixed, follower}) EXPECT_TRUE(t->IsDirty()) << "step " << step;
        EXPECT_EQ(fixed->GetRect().top, fixedNow.top);
        EXPECT_EQ(moving->GetRect().top, movingNow.top);
        EXPECT_EQ(follower->GetRect().right, followerNow.right);
        EXPECT_EQ(follower->GetRect().bottom, followerNow.bottom);
    }
    list.RemoveAll(TRUE);
}

TEST_F(DrawListTest, RemoveByMaskReleasesExactlyTheMarkedPrimitives)
{
    int deaths = 0;
    CDrawPrimitiveLink list(3);
    std::vector<CCountedTile*> tiles;
    for (DWORD id : {0x40000000u, 0x80000000u, 0x40000001u, 1u, 0u}) {
        auto* t = new CCountedTile(&deaths);
        t->AddRef();
        t->SetId(id);
        list.Insert(t, static_cast<UINT>(tiles.size() % 3));
        tiles.push_back(t);
    }
    list.RemoveByMask(0, TRUE);
    EXPECT_EQ(list.GetPrimitiveCount(), 5);
    EXPECT_EQ(list.FindById(0x80000000u), tiles[1]);
    list.RemoveByMask(0x40000000u, TRUE);
    EXPECT_EQ(deaths, 2);
    EXPECT_EQ(list.GetPrimitiveCount(), 3);
    std::vector<DWORD> left;
    for (CDrawPrimitive* p = list.First(); p; p = list.Next(p)) left.push_back(p->GetId());
    // Layer 0: 1; layer 1: 0x80000000, 0.
    EXPECT_EQ(left, (std::vector<DWORD>{1u, 0x80000000u, 0u}));
    list.RemoveById(1u, TRUE);
    EXPECT_EQ(deaths, 3);
    list.RemoveAll(TRUE);
    EXPECT_EQ(deaths, 5);
    EXPECT_EQ(list.First(), nullptr);
}

TEST_F(DrawListTest, ReleaseDeletesAtOneDetachesAMemberAndOnlyDecrementsAShared)
{
    int deaths = 0;
    CDrawPrimitiveLink list(1);
    auto* factory = new CCountedTile(&deaths);
    factory->AddRef();
    list.Insert(factory, 0);
    CCountedTile member(&deaths);  // count 0: part of another object
    list.Insert(&member, 0);
    auto* shared = new CCountedTile(&deaths);
    shared->AddRef();
    shared->AddRef();
    shared->SetId(7);
    list.Insert(shared, 0);

    list.Remove(factory, TRUE);
    EXPECT_EQ(deaths, 1);
    // Shared: one holder lets go; it keeps its place, links and id.
    shared->Release();
    EXPECT_EQ(shared->GetRefCount(), 1);
    EXPECT_EQ(shared->GetOwner(), &list);
    EXPECT_EQ(shared->GetId(), 7u);
    EXPECT_EQ(list.Next(&member), shared);
    EXPECT_EQ(list.FindById(7), shared);
    list.Remove(&member, TRUE);
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(member.GetOwner(), nullptr);
    EXPECT_EQ(member.GetNext(), nullptr);
    EXPECT_EQ(list.First(), shared);
    list.RemoveAll(TRUE);
    EXPECT_EQ(deaths, 2);
}

TEST_F(DrawListTest, TheVertexRingAppendsWithNoOverwriteAndWrapsWithDiscard)
{
    CDrawPrimitiveLink list(1);
    list.SetScreenRect(Rect(0, 0, 200, 200));
    CFlatTile* tile = Add(list, Rect(0, 0, 10, 10), 0);
    struct Step {
        UINT offset;
        bool discard;
        UINT firstVertex;
    };
    for (const Step& s : {Step{0, false, 0}, Step{80, false, 4}, Step{0, true, 0}}) {
        ClearRecord();
        tile->SetDirty(TRUE);
        Frame(list);
        EXPECT_EQ(tile->GetVertexSlot().GetOffset(), s.offset);
        EXPECT_EQ(tile->GetVertexSlot().GetMode(), 0u);
        EXPECT_EQ(Draw2DFixture::Frame().stats.discardLocks, s.discard ? 1u : 0u);
        ASSERT_EQ(Draw2DFixture::Frame().draws.size(), 1u);
        EXPECT_EQ(Draw2DFixture::Frame().draws[0].start, s.firstVertex);
    }
    list.RemoveAll(TRUE);
}

TEST_F(DrawListTest, AfterALossAndResetEveryTileHasANewBufferWithItsVerticesBeforeTheNextDraw)
{
    CRestoreManager restore;
    device_.AddDeviceMemory(&restore);
    CDrawPrimitiveLink list(1);
    list.SetScreenRect(Rect(40, 20, 240, 220));
    list.SetOriginXY(0, 5);
    CFlatTile* tile = Add(list, Rect(10, 15, 30, 45), 0, 0x80FF0000);
    restore.Register(&list);
    restore.UpdateAll(Dev());
    const std::uint32_t before = Id(tile);
    ASSERT_NE(before, 0u);

    d3d9sim::LoseDevice(Device(), 1);
    EXPECT_EQ(device_.BeginFrame(), 0);  // lost
    EXPECT_EQ(device_.BeginFrame(), 1);  // reset, which needs every default-pool buffer dropped
    EXPECT_EQ(Device()->TestCooperativeLevel(), D3D_OK);
    EXPECT_NE(Id(tile), 0u);
    EXPECT_NE(Id(tile), before);
    EXPECT_FALSE(tile->IsDirty());
    ClearRecord();
    list.Draw(Dev());
    ASSERT_EQ(Draw2DFixture::Frame().draws.size(), 1u);
    const d3d9sim::ByteRange& bytes = Draw2DFixture::Frame().draws[0].streams.at(0);
    ASSERT_GE(bytes.size, 80u);
    TileVertex v[4];
    std::memcpy(v, bytes.bytes(), sizeof v);
    // Local (10, 15)-(30, 45) on a list at (40, 20) scrolled by 5.
    EXPECT_EQ(v[0].x, 50.0f);
    EXPECT_EQ(v[0].y, 30.0f);
    EXPECT_EQ(v[3].x, 70.0f);
    EXPECT_EQ(v[3].y, 60.0f);
    EXPECT_EQ(v[1].x, 70.0f);
    EXPECT_EQ(v[2].y, 60.0f);
    for (const TileVertex& c : v) EXPECT_EQ(c.colour, 0x80FF0000u);
    restore.Unregister(&list);
    EXPECT_EQ(restore.GetListCount(), 0);
    list.RemoveAll(TRUE);
}

}  // namespace
}  // namespace draw2dtest
