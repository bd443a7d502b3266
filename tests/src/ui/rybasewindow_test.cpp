// The game window base on the recording device: its two draw lists and
// frame brush, size and move, clipping to the parent, the detail tip it
// owns, owned windows, and the placement functions.
#include "hud/tips/texttips.h"
#include "window_fixture.h"

namespace {

using uitest::CFramedWindow;
using uitest::RyBaseWindowTest;

// GetListCount goes to 2 when one window is made and back to 0 after Destroy, so a window
// registers both its lists with restore_ and takes them out again itself.
TEST_F(RyBaseWindowTest, ACreatedWindowHasItsListsAndFrameAndDrawsTheFrameUnderItsContents)
{
    CFramedWindow* w = Make(RECT{100, 80, 300, 230});
    EXPECT_EQ(restore_.GetListCount(), 2);
    RECT client;
    w->GetClientScreenRect(&client);
    const RECT& listClient = w->GetDrawLink(CRyBaseWindow::LIST_CLIENT)->GetScreenRect();
    EXPECT_EQ(listClient.left, client.left);
    EXPECT_EQ(listClient.top, client.top);
    EXPECT_EQ(listClient.right, client.right);
    const RECT& listWindow = w->GetDrawLink(CRyBaseWindow::LIST_WINDOW)->GetScreenRect();
    EXPECT_EQ(listWindow.left, 100);
    EXPECT_EQ(listWindow.bottom, 230);
    auto* brush = dynamic_cast<CWindowBrush*>(w->GetListPrimitive(CRyBaseWindow::LIST_WINDOW));
    ASSERT_NE(brush, nullptr);
    EXPECT_EQ(brush->GetStyle(), 5);
    // The brush works in the list's own coordinates, not the screen's: a window from 100 to 300
    // gives a brush from 0 to 200.
    EXPECT_EQ(brush->GetRect().left, 0);
    EXPECT_EQ(brush->GetRect().right, 200);
    EXPECT_NE(w->GetTipOwnerKey(), 0u);
    // A content primitive in the client list, drawn after the frame.
    w->GetDrawLink(CRyBaseWindow::LIST_CLIENT)->AddSprite(5, 0, 0, 0, 0xFFFFFFFF);
    // The record is cleared so that only this frame's draws are counted. UpdateAll comes before
    // Draw because it prepares what the lists then draw.
    ClearRecord();
    restore_.UpdateAll(&device_);
    windows_.Draw();
    const d3d9sim::Frame& frame = d3d9sim::GetRecorder(Device())->Current();
    ASSERT_EQ(frame.draws.size(), 2u);
    // 0x104 is D3DFVF_XYZRHW with one texture coordinate set; 0x144 adds a diffuse colour. The
    // differing formats tell the frame from the sprite, and so prove which is drawn first.
    EXPECT_EQ(frame.draws[0].fvf, 0x104u);
    EXPECT_EQ(frame.draws[0].primitiveCount, 18u);
    EXPECT_EQ(frame.draws[1].fvf, 0x144u);
    // A device loss and reset rebuild both.
    restore_.OnLostDevice(&device_);
    EXPECT_EQ(brush->GetVertexSlot().GetBuffer(), nullptr);
    restore_.OnResetDevice(&device_);
    EXPECT_NE(brush->GetVertexSlot().GetBuffer(), nullptr);
    w->Destroy();
    // Destroy ends the window but not the C++ object: w is still read here, with its list pointers
    // null and its tip key back to 0.
    EXPECT_EQ(restore_.GetListCount(), 0);
    EXPECT_EQ(w->GetDrawLink(CRyBaseWindow::LIST_CLIENT), nullptr);
    EXPECT_EQ(w->GetTipOwnerKey(), 0u);
}

TEST_F(RyBaseWindowTest, ResizingResetsTheWindowOriginButKeepsTheClientScroll)
{
    CFramedWindow* w = Make(RECT{100, 80, 300, 230});
    w->GetDrawLink(CRyBaseWindow::LIST_CLIENT)->SetOriginXY(0, 40);
    w->GetDrawLink(CRyBaseWindow::LIST_WINDOW)->SetOriginXY(5, 5);
    // The last two arguments are width and height, not right and bottom, so the brush's right edge
    // becomes 260.
    w->MoveWindow(100, 80, 260, 200);
    EXPECT_EQ(w->GetDrawLink(CRyBaseWindow::LIST_CLIENT)->GetOrigin().y, 40);
    EXPECT_EQ(w->GetDrawLink(CRyBaseWindow::LIST_WINDOW)->GetOrigin().x, 0);
    // The frame brush follows the window's size.
    EXPECT_EQ(w->GetListPrimitive(CRyBaseWindow::LIST_WINDOW)->GetRect().right, 260);
}

TEST_F(RyBaseWindowTest, AChildOfStyle0x20IsClippedToItsParentsClientArea)
{
    CFramedWindow* parent = Make(RECT{100, 100, 400, 300});
    CFramedWindow* clipped =
        Make(RECT{10, 10, 500, 60}, CDxWindow::STYLE_HIT_OUTSIDE_PARENT, parent, CDxWindow::MODE_CHILD);
    CFramedWindow* free = Make(RECT{10, 70, 500, 90}, 0, parent, CDxWindow::MODE_CHILD);
    // The move comes after both children exist, so the clip checked below must have followed the
    // parent to its new place and size.
    parent->MoveWindow(120, 110, 300, 200);
    RECT client;
    parent->GetClientScreenRect(&client);
    const RECT& clip = clipped->GetDrawLink(CRyBaseWindow::LIST_CLIENT)->GetClipRect();
    EXPECT_EQ(clip.left, client.left);
    EXPECT_EQ(clip.right, client.right);
    EXPECT_EQ(clipped->GetDrawLink(CRyBaseWindow::LIST_WINDOW)->GetClipRect().bottom, client.bottom);
    // Without the style the child gets no clip rectangle at all; it stays empty even though the
    // child is wider than its parent.
    EXPECT_TRUE(IsRectEmpty(&free->GetDrawLink(CRyBaseWindow::LIST_CLIENT)->GetClipRect()));
}

TEST_F(RyBaseWindowTest, DestroyingAWindowClosesTheDetailTipItOwnsOrOneWhoseOwnerIsGone)
{
    CDetailInfoManager& tips = tips_;
    // The tip is given the address of the owner's key, not its value, so a key that later turns 0
    // can be seen through it.
    const auto open = [&](const DWORD* owner) {
        tips.OpenDetailInfo(DETAIL_INFO_STRING, RECT{0, 0, 10, 10}, SStringTipData{}, owner);
    };
    CFramedWindow* a = Make(RECT{0, 0, 100, 100});
    CFramedWindow* b = Make(RECT{200, 0, 300, 100});
    CFramedWindow* c = Make(RECT{400, 0, 500, 100});
    EXPECT_NE(a->GetTipOwnerKey(), b->GetTipOwnerKey());
    open(a->GetTipOwnerSlot());
    b->Destroy();
    EXPECT_NE(tips.GetTip(), nullptr);
    a->Destroy();
    EXPECT_EQ(tips.GetTip(), nullptr);
    // A tip whose owner went earlier (its key reads 0) closes with any window.
    CFramedWindow* d = Make(RECT{0, 200, 100, 300});
    // d stays alive with a nonzero key. Were its tip still the open one, destroying c would leave
    // it alone, as destroying b left a's; the tip opened for gone must have replaced it.
    open(d->GetTipOwnerSlot());
    DWORD gone = 0;
    open(&gone);
    c->Destroy();
    EXPECT_EQ(tips.GetTip(), nullptr);
}

TEST_F(RyBaseWindowTest, OwnedWindowsAreDeletedWithTheirOwner)
{
    CFramedWindow* owner = Make(RECT{0, 0, 200, 200});
    CFramedWindow* other = Make(RECT{300, 0, 400, 100});
    auto* button = new CFramedWindow;
    // The button's parent is other, while owner adopts it. Parent and owner are separate links:
    // deleting through the owner must also unhook the button from its parent. AdoptWindow takes
    // over the pointer, so the test must not delete it.
    ASSERT_TRUE(button->Create(RECT{5, 5, 50, 25}, CDxWindow::MODE_CHILD, 0, 9, other));
    owner->AdoptWindow(button);
    EXPECT_EQ(owner->GetOwnedCount(), 1);
    owner->Destroy();
    EXPECT_EQ(owner->GetOwnedCount(), 0);
    EXPECT_EQ(other->GetFirstChild(), nullptr);
}

TEST_F(RyBaseWindowTest, PlacementCentresDocksAndClampsWithoutResizing)
{
    CFramedWindow* w = Make(RECT{700, 500, 900, 700}, 0);
    RECT r{0, 0, 100, 50};
    CenterWindowRect(&r, TRUE, w);
    // TRUE centres inside the window's own 200 x 200 area: (200 - 100) / 2 = 50 and (200 - 50) / 2
    // = 75.
    EXPECT_EQ(r.left, 50);
    EXPECT_EQ(r.top, 75);
    r = RECT{0, 0, 100, 50};
    // Centred on the window at (700, 500), then clamped into the 800 x 600 screen.
    CenterWindowRect(&r, FALSE, w);
    // Centring alone would give 750 to 850 and 575 to 625; the clamp shifts that back by 50 and
    // 25, keeping the size.
    EXPECT_EQ(r.left, 700);
    EXPECT_EQ(r.right, 800);
    EXPECT_EQ(r.bottom, 600);
    r = RECT{0, 0, 100, 50};
    CenterWindowRect(&r, FALSE, nullptr);
    EXPECT_EQ(r.left, 350);
    EXPECT_EQ(r.top, 275);
    r = RECT{10, 10, 110, 60};
    DockRectBottom(&r, TRUE, w);
    // The bottom edges meet at 200, so top is 200 - 50 = 150, and left goes from 10 to 0.
    EXPECT_EQ(r.top, 150);
    EXPECT_EQ(r.left, 0);
    // Wider than the bounds: not moved on that axis; never resized.
    RECT wide{-50, 590, 950, 640};
    ClampRectInto(&wide, RECT{0, 0, 800, 600});
    EXPECT_EQ(wide.left, -50);
    EXPECT_EQ(wide.right, 950);
    EXPECT_EQ(wide.top, 550);
    EXPECT_EQ(wide.bottom, 600);
    RECT inflated{10, 10, 20, 20};
    InflateRectBy(&inflated, 1, 2, 3, 4);
    EXPECT_EQ(inflated.left, 9);
    EXPECT_EQ(inflated.bottom, 24);
    // The frame: borders for 0x2 or 0x8, the caption for 0x1 or 0x4.
    const RECT client{0, 0, 100, 50};
    RECT out;
    // The style comes from the argument, not from w, which was made with style 0. 0x10 has no
    // border or caption bit, so the client size comes back unchanged.
    w->CalcWindowRect(&out, client, 0x10);
    EXPECT_EQ(out.right, 100);
    EXPECT_EQ(out.bottom, 50);
    w->CalcWindowRect(&out, client, CDxWindow::STYLE_BORDER | CDxWindow::STYLE_MOVABLE);
    EXPECT_EQ(out.right, 108);
    EXPECT_EQ(out.bottom, 76);
}

}  // namespace
