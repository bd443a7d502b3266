// The frame's window settings: the client rectangle from a position and a
// size, or a new size kept at the old position, and windows that would
// reach past the largest coordinate moved back inside it.
#include <gtest/gtest.h>

#include <climits>

#include "framework/gameframe.h"

namespace {

struct Rect {
    long left, top, right, bottom;
    bool operator==(const Rect&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Rect& r)
{
    return os << r.left << "," << r.top << "," << r.right << "," << r.bottom;
}

Rect Client()
{
    const RECT& r = CGameMainFrame::GetWindowRectSetting();
    return {r.left, r.top, r.right, r.bottom};
}

TEST(WindowSettings, PositionAndSizeWithinTheCoordinates)
{
    CGameWindowSettings settings;  // this test's own settings
    CGameMainFrame::SetWindowSettings(0, 1024, 768, 10, 20);
    EXPECT_EQ(Client(), (Rect{10, 20, 1034, 788}));
    EXPECT_EQ(settings.m_nWindowMode, 0);
    // A new size without a position keeps the old one.
    CGameMainFrame::SetWindowSettings(1, 800, 600, -1, -1);
    EXPECT_EQ(Client(), (Rect{10, 20, 810, 620}));
    EXPECT_EQ(settings.m_nWindowMode, 1);
    // One negative coordinate is a position left of or above the screen.
    CGameMainFrame::SetWindowSettings(0, 640, 480, -30, 5);
    EXPECT_EQ(Client(), (Rect{-30, 5, 610, 485}));

    // At the largest coordinates the window moves back, its size kept.
    CGameMainFrame::SetWindowSettings(0, 1000, 700, INT_MAX - 10, 2000000000);
    EXPECT_EQ(Client(), (Rect{INT_MAX - 1000, 2000000000, INT_MAX, 2000000700}));
    CGameMainFrame::SetWindowSettings(0, 1280, INT_MAX, -1, -1);
    EXPECT_EQ(Client(), (Rect{INT_MAX - 1280, 0, INT_MAX, INT_MAX}));
}

}  // namespace
