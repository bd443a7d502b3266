// The belongings grid and the dump window drawn on the OpenGL backend: the
// generated still of the first item at its cell with marker 207 two pixels
// inside it, and an item that may not be thrown away drawn in 0xFF909090.
#include <gtest/gtest.h>

#include <cstdlib>

#include "belongings_fixture.h"
#include "graphics.h"
#include "windows/info/belongingswindow.h"

namespace {

using namespace belongingstest;

// The colour modulated by the grey of the cells that cannot be chosen.
std::uint32_t Greyed(std::uint32_t colour)
{
    std::uint32_t out = 0;
    for (int shift : {0, 8, 16}) out |= (((colour >> shift) & 0xFF) * 0x90 / 0xFF) << shift;
    return out;
}

bool Near(std::uint32_t a, std::uint32_t b)
{
    for (int shift : {0, 8, 16})
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 2) return false;
    return true;
}

class BelongingsPixelsTest : public BelongingsWindowTest {};

TEST_F(BelongingsPixelsTest, TheFirstCellShowsItsStillAndMarkerAndTheDumpGreysWhatMayNotGo)
{
    // A sail fitted to the viewed ship (marker 207) and a tonic the player
    // may not throw away.
    CBelongingsData data;
    data.SetValue4(77);
    for (DWORD k = 1; k <= 2; ++k) {
        SIndexPack pack;
        pack.m_key = CItemID(k, 0, 0);
        data.GetPackList(1).Add(pack);
    }
    ASSERT_EQ(controller_.OpenBelongingsWindow(data), 1);
    windows_.Update();
    auto* window = Window<CBelongingsWindow>(CBelongingsWindow::WINDOW_ID);
    ASSERT_NE(window, nullptr);
    const auto request = Next();
    Wire answer = ListAnswer(Serial(request), 68, 2, 0);
    Part(answer, 1, 600001, 77);
    Tonic(answer, 2, 3, 0);
    ASSERT_TRUE(Answer(answer, [&] {
        Frames(1);
        return window->IsBuilt();
    }));
    // Not selected: its parts in their places.
    window->GetGrid().SetCurSel(-1);
    Settle();
    d3d9test::Pixels p = DrawWindowFrames(2, "windows_belongings_grid");
    RECT cell{};
    ASSERT_TRUE(window->GetGrid().GetItemAt(0)->GetScreenRect(&cell));
    ASSERT_EQ(window->GetGrid().GetEntry(0)->GetItemId(), 600001);
    int w = 0, h = 0;
    datagen::SpriteSize(0, 207, w, h);
    // The marker over the frame, from two pixels inside the cell.
    EXPECT_EQ(p.at(UINT(cell.left + 2 + w / 2), UINT(cell.top + 2 + h / 2)) & 0xFFFFFF,
              datagen::SpriteColour(0, 207) & 0xFFFFFF);
    EXPECT_NE(p.at(UINT(cell.left + 1), UINT(cell.top + 2 + h / 2)) & 0xFFFFFF,
              datagen::SpriteColour(0, 207) & 0xFFFFFF);
    // The still below the marker's strip.
    EXPECT_EQ(p.at(UINT(cell.left + 8), UINT(cell.top + 2 + h + 4)) & 0xFFFFFF,
              datagen::kShipPartStillColour & 0xFFFFFF);

    window->PostCommand(CBelongingsWindow::ID_DUMP, 0, 0);
    Settle();
    CDumpWindow& dump = window->GetDumpWindow();
    ASSERT_TRUE(dump.HasParentOrChild());
    int tonic = -1;
    for (int i = 0; i < dump.GetBagGrid().GetCount(); ++i)
        if (dump.GetBagGrid().GetEntry(DWORD(i))->GetItemId() == 1500001) tonic = i;
    ASSERT_GE(tonic, 0);
    dump.GetBagGrid().SetCurSel(-1);
    Settle();
    p = DrawWindowFrames(2, "windows_dump_grey");
    ASSERT_TRUE(dump.GetBagGrid().GetItemAt(tonic)->GetScreenRect(&cell));
    datagen::SpriteSize(0, 593, w, h);
    const std::uint32_t frame = p.at(UINT(cell.left + 2 + w / 2), UINT(cell.top + 2 + h / 2)) & 0xFFFFFF;
    EXPECT_TRUE(Near(frame, Greyed(datagen::SpriteColour(0, 593)))) << std::hex << frame;
}

}  // namespace
