// Real pixels of the world selection's rows on the OpenGL backend: each row
// shows its state icon (the generated open and closed icons, each of its
// own colour) and the world's name, white for an open world and grey for
// a closed one. RYO_PIXEL_DIR keeps the frame as a PNG.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

#include "draw2d/stillcache.h"
#include "graphics.h"
#include "startup/worldscene.h"
#include "startup_fixture.h"

namespace {

using WorldDialogPixelsTest = startuptest::StartupFixture<draw2dtest::OnOpenGL<uitest::RyBaseWindowTest>>;

CWorldInfo ListedWorld(int id, const char16_t* name, int state, DWORD order)
{
    CWorldInfo w;
    w.m_nPresent = 1;
    w.m_nWorldId = id;
    w.m_strName = name;
    w.m_nKind = state;
    w.m_dwGroup = order;
    w.m_nLastValue = 100;
    return w;
}

bool NearColour(std::uint32_t a, std::uint32_t b, int tolerance)
{
    for (int shift : {16, 8, 0})
        if (std::abs(static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF)) > tolerance)
            return false;
    return true;
}

// The top row of the first pixel of a colour inside the rectangle; -1 when
// none shows it.
int FirstRowOfColour(const d3d9test::Pixels& frame, const RECT& r, std::uint32_t colour, int* left)
{
    for (LONG y = r.top; y < r.bottom; ++y)
        for (LONG x = r.left; x < r.right; ++x)
            if (NearColour(frame.at(static_cast<UINT>(x), static_cast<UINT>(y)), colour, 8)) {
                *left = static_cast<int>(x);
                return static_cast<int>(y);
            }
    return -1;
}

// Pixels near a colour in the rectangle.
int CountNear(const d3d9test::Pixels& frame, LONG left, LONG top, LONG right, LONG bottom, std::uint32_t colour)
{
    int n = 0;
    for (LONG y = top; y < bottom; ++y)
        for (LONG x = left; x < right; ++x)
            if (NearColour(frame.at(static_cast<UINT>(x), static_cast<UINT>(y)), colour, 12)) ++n;
    return n;
}

TEST_F(WorldDialogPixelsTest, RowsShowTheStateIconAndTheNameWhiteWhenOpenGreyWhenClosed)
{
    UseGeneratedStillCaches();
    ASSERT_TRUE(OpenBaseStillCaches());
    session_.GetWorldList().Add(ListedWorld(3, u"Shut", 2, 6));
    session_.GetWorldList().Add(ListedWorld(4, u"Seven", CWorldInfo::STATE_OPEN, 7));
    CWorldSelectDialog dialog;
    ASSERT_TRUE(dialog.Create(FALSE));
    dialog.ShowWindow(CDxWindow::SHOW_ACTIVATE);
    // The frame's window update builds the rows' parts.
    windows_.Update();
    const d3d9test::Pixels frame = DrawWindowFrames(6, "startup_world_rows");
    RECT list;
    dialog.GetList().GetWindowRect(&list);
    int openX = 0, closedX = 0;
    const int openY = FirstRowOfColour(frame, list, datagen::kOpenWorldIconColour, &openX);
    const int closedY = FirstRowOfColour(frame, list, datagen::kClosedWorldIconColour, &closedX);
    ASSERT_GE(openY, 0) << "no open-world icon in the list";
    ASSERT_GE(closedY, 0) << "no closed-world icon in the list";
    // The larger order first: the open world's row, then the closed one's
    // at least a row lower, the icons at the same column.
    EXPECT_GE(closedY - openY, CListGmsvWorld::ROW_HEIGHT);
    EXPECT_EQ(openX, closedX);
    // The names to the right of the icons.
    for (const auto& [y, white, grey] : {std::tuple{openY, true, false}, std::tuple{closedY, false, true}}) {
        SCOPED_TRACE(y);
        const LONG left = openX + 40, top = y, right = list.right - 4, bottom = y + 26;
        EXPECT_EQ(CountNear(frame, left, top, right, bottom, CListGmsvWorldItem::kWhite) > 0, white);
        EXPECT_EQ(CountNear(frame, left, top, right, bottom, CListGmsvWorldItem::kGrey) > 0, grey);
    }
    dialog.Destroy();
    CloseAllStillCaches();
}

}  // namespace
