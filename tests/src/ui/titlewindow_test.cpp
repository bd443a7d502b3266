// The title banner and its ticker strip: width by screen, one banner at a
// time, the full width after a screen change, and the ticker's steps.
#include "ui/titlewindow.h"
#include "window_fixture.h"

namespace {

using uitest::CFramedWindow;

class TitleWindowTest : public uitest::RyBaseWindowTest {
protected:
    void TearDown() override
    {
        DestroyTitleWindow();
        RyBaseWindowTest::TearDown();
    }
    int Banners() const
    {
        int n = 0;
        for (int i = 0; i < windows_.GetZOrderCount(); ++i)
            n += windows_.GetZOrderWindow(i)->GetId() == CRyTitleWindow::ID_BANNER;
        return n;
    }
};

TEST_F(TitleWindowTest, TheCentredBannerIsFourThirdsOfTheScreenHeightWithinTheScreen)
{
    struct Case {
        int w, h;
        LONG left, right;
    };
    const Case cases[] = {{1280, 1024, 0, 1280}, {1024, 768, 0, 1024}, {1600, 900, 116, 1484}};
    for (const Case& c : cases) {
        windows_.SetScreenSize(c.w, c.h);
        ShowTitleWindow(-1, -1, TRUE);
        const RECT r = GetTitleWindow().GetRect();
        EXPECT_EQ(r.left, c.left) << c.w;
        EXPECT_EQ(r.right, c.right) << c.w;
        EXPECT_EQ(r.top, 4);
        EXPECT_EQ(r.bottom, 40);
    }
    // A change of the screen size gives it the full width.
    windows_.SetScreenSize(1920, 1080);
    EXPECT_EQ(GetTitleWindow().GetRect().left, 0);
    EXPECT_EQ(GetTitleWindow().GetRect().right, 1920);
    // Shown again: still one banner, with the new contents.
    ShowTitleWindow(-1, 1190, FALSE);
    EXPECT_EQ(Banners(), 1);
    EXPECT_EQ(GetTitleWindowText(), 1190);
    EXPECT_EQ(GetTitleWindow().GetMessage(), 1190);
    // The plate without a picture is 88 wide: the strip starts at 112.
    RECT strip;
    GetTitleWindow().GetStrip().GetWindowRect(&strip);
    EXPECT_EQ(strip.left, 112);
    HideTitleWindow();
    EXPECT_EQ(Banners(), 0);
}

TEST_F(TitleWindowTest, ATitleThatDoesNotFitRunsAsATickerAndWrapsWithoutAJump)
{
    CFramedWindow* owner = Make(RECT{0, 0, 400, 100});
    CNeonWindow fits;
    ASSERT_TRUE(fits.Create(RECT{0, 0, 300, 36}, 1, owner, u"Port", 0xFF000000, 0x40404040));
    fits.OnTimer(100);
    EXPECT_EQ(fits.GetTextPosition().x, 0);
    EXPECT_EQ(fits.GetShownText(), u"Port");

    CNeonWindow ticker;
    ASSERT_TRUE(ticker.Create(RECT{0, 40, 40, 76}, 2, owner, u"Shipyard of Lisbon", 0xFF000000, 0));
    EXPECT_EQ(ticker.GetShownText(), u"Shipyard of Lisbon\u3000Shipyard of Lisbon");
    const int loop = ticker.GetLoopWidth();
    ASSERT_GT(loop, 40);
    ticker.OnTimer(16);
    EXPECT_EQ(ticker.GetTextPosition().x, -1);
    ticker.OnTimer(100);
    EXPECT_EQ(ticker.GetTextPosition().x, -3);
    for (int i = 0; i < loop; ++i) {
        ticker.OnTimer(16);
        ASSERT_GT(ticker.GetTextPosition().x, -loop);
    }
    fits.Destroy();
    ticker.Destroy();
}

}  // namespace
