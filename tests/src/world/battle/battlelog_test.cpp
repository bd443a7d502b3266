// The battle log: how many lines a screen height shows, where they lie,
// how a line fades in and out, the oldest dropped first, and lines that
// age while the log is not drawn.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "draw2d/drawprimitive.h"
#include "draw2d/rydrawlink.h"
#include "framework/gamescene.h"
#include "world/battle/battlelog.h"
#include "draw2d/fontmanager.h"
#include "draw2d/fontcache.h"

namespace {

TEST(BattleLog, TheScreenHeightDecidesHowManyLinesShow)
{
    const struct {
        int height;
        int lines;
    } cases[] = {{600, 5}, {619, 5}, {620, 6}, {700, 10}, {800, 10}, {1200, 10}};
    for (const auto& c : cases) EXPECT_EQ(CBattleLog::VisibleLines(c.height), c.lines) << c.height;
}

TEST(BattleLog, ALineFadesInOverItsFirstSecondsAndOutAtItsEnd)
{
    // sin(t × π / 6.5) × 768, held at 255.
    auto expected = [](float left) { return std::min(255, int(std::sin(left * 3.14159265f / 6.5f) * 768.0f)); };
    EXPECT_EQ(CBattleLog::LineAlpha(6.5f), 0);
    EXPECT_EQ(CBattleLog::LineAlpha(6.5f - 0.35f), expected(6.5f - 0.35f));
    EXPECT_GT(CBattleLog::LineAlpha(6.5f - 0.35f), 100);
    EXPECT_LT(CBattleLog::LineAlpha(6.5f - 0.35f), 200);
    EXPECT_EQ(CBattleLog::LineAlpha(6.5f - 0.75f), 255);
    EXPECT_EQ(CBattleLog::LineAlpha(3.0f), 255);
    EXPECT_EQ(CBattleLog::LineAlpha(0.75f), 255);
    EXPECT_LT(CBattleLog::LineAlpha(0.2f), 255);
    EXPECT_EQ(CBattleLog::LineAlpha(0.0f), 0);
}

TEST(BattleLog, AnEighteenthLineDropsTheOldestAndLinesAgeOut)
{
    CBattleLog log;
    log.SetEnabled(TRUE);
    for (int i = 1; i <= 18; ++i) log.AddLog(CString(u"line"), DWORD(i));
    ASSERT_EQ(log.GetLines().size(), 17u);
    EXPECT_EQ(log.GetLines().front().colour, 2u);
    EXPECT_EQ(log.GetLines().back().colour, 18u);
    EXPECT_FLOAT_EQ(log.GetLines().back().timeLeft, 6.5f);

    // Exactly 0 left stays one more frame.
    log.Update(6.5f, TRUE);
    EXPECT_EQ(log.GetLines().size(), 17u);
    log.Update(0.01f, TRUE);
    EXPECT_TRUE(log.GetLines().empty());

    // No battle, or a disabled log: the lines go at once.
    log.AddLog(CString(u"a"), 1);
    log.Update(0.01f, FALSE);
    EXPECT_TRUE(log.GetLines().empty());
    log.AddLog(CString(u"b"), 1);
    log.SetEnabled(FALSE);
    EXPECT_TRUE(log.GetLines().empty());
}

class BattleLogLayout : public testing::Test {
protected:
    CGlyphCaches glyphs;
    CFontManager fonts;  // the log measures its lines with it
    CGameScene scene;
    CBattleLog log;

    void SetUp() override
    {
        ASSERT_TRUE(log.Attach(&scene, RECT{0, 0, 800, 600}, nullptr));
        log.SetEnabled(TRUE);
    }
    // The text primitives' top edges, first added first.
    std::vector<LONG> Rows() const
    {
        std::vector<LONG> rows;
        CRyDrawLink* link = log.GetDrawLink();
        for (CDrawPrimitive* p = link->First(); p; p = link->Next(p)) rows.push_back(p->GetRect().top);
        return rows;
    }
};

TEST_F(BattleLogLayout, TheNewestLineLiesAtHeightLess194AndFewLinesFillFromTheTop)
{
    for (int i = 0; i < 7; ++i) log.AddLog(CString(u"line"), 0xFFFFFF);
    log.Layout(RECT{0, 0, 800, 600}, TRUE);
    // Five lines, newest first, 20 apart.
    EXPECT_EQ(Rows(), (std::vector<LONG>{406, 386, 366, 346, 326}));
    EXPECT_FALSE(log.IsDirty());

    // Three lines at 700 high (ten shown): the area's top three rows.
    log.Reset();
    for (int i = 0; i < 3; ++i) log.AddLog(CString(u"line"), 0xFFFFFF);
    log.Layout(RECT{0, 0, 800, 700}, TRUE);
    EXPECT_EQ(Rows(), (std::vector<LONG>{366, 346, 326}));
}

TEST_F(BattleLogLayout, WithoutTheClientFlagNothingIsDrawnButLinesAge)
{
    log.AddLog(CString(u"line"), 0xFFFFFF);
    log.Layout(RECT{0, 0, 800, 600}, FALSE);
    EXPECT_TRUE(Rows().empty());
    log.Update(7.0f, TRUE);
    EXPECT_TRUE(log.GetLines().empty());
    // Detached, the draw list goes.
    log.Detach(&scene);
    EXPECT_EQ(log.GetDrawLink(), nullptr);
    EXPECT_EQ(log.GetScene(), nullptr);
}

}  // namespace
