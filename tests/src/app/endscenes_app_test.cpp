// The end-connect, end-logo and error scenes in the running client: their
// waits for the fade and the connection, the logo's layouts, the closing of
// the main window, and the error scene's question.
#include <cmath>

#include "draw2d/imagefont.h"
#include "draw2d/rydrawlink.h"
#include "draw2d/screenfade.h"
#include "draw2d/sprite.h"
#include "game_server_fixture.h"
#include "numbered_messages.h"
#include "scenes/endscenes.h"
#include "scenes/warningqueue.h"
#include "settings/options.h"

namespace {

bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

class EndScenesTest : public GameServerAppTest {
protected:
    CRuntimeClass* Current() const { return frame->GetScene() ? frame->GetScene()->GetRuntimeClass() : nullptr; }
    CBaseScene* Scene() const { return static_cast<CBaseScene*>(frame->GetScene()); }
    // Frames of ms each until the test holds (at most n).
    template <class F>
    bool FramesUntil(F done, DWORD ms = 16, int n = 2000)
    {
        for (int i = 0; i < n && !done(); ++i) Frame(ms);
        return done();
    }
    // Switches to the scene; its first update follows.
    void EnterScene(int id)
    {
        frame->RequestScene(id, 0);
        Frame();
        ASSERT_EQ(Current(), app->GetSceneClass(id));
    }
    // The last music stop the player pair was asked for faded over ms.
    static bool MusicFadedOut(DWORD ms)
    {
        CBgmPlayer& music = GetSoundSystem().GetBgmPlayer();
        return music.GetStopRequestCount() > 0 && music.GetStopFadeTime() == ms && music.GetCurrentNumber() == 0;
    }
};

// The wait of the end-connect scene: dark at once, then clear, then more
// than 2 s and a closed connection (or 15 s) before the fade goes out and
// the start scene comes.
TEST_F(EndScenesTest, EndConnectWaitsForTheFadeThenTheConnectionOrFifteenSeconds)
{
    struct Case {
        bool connected;
        DWORD leavesAfter;  // ms after the fade is clear, at the latest
        DWORD staysUntil;   // ms after the fade is clear, at least
    } cases[] = {{false, 2100, 2000}, {true, 15100, 15000}};
    for (const Case& c : cases) {
        if (c.connected) Connect();
        EnterScene(17);
        EXPECT_TRUE(MusicFadedOut(2000));
        Frame();
        EXPECT_EQ(Scene()->GetState(), END_STATE_DARK);
        EXPECT_TRUE(GetScreenFade().IsDark());
        Frame();
        ASSERT_EQ(Scene()->GetState(), END_STATE_WAITING);
        const DWORD start = clock.Now();
        ASSERT_TRUE(FramesUntil([&] { return GetScreenFade().IsClear(); }));
        // The fade runs from the wait's start; a clear screen alone is not
        // enough.
        while (GetTickSpan(start, clock.Now()) <= c.staysUntil) {
            EXPECT_EQ(Scene()->GetState(), END_STATE_WAITING) << clock.Now() - start;
            Frame(50);
        }
        ASSERT_TRUE(FramesUntil([&] { return Scene()->GetState() == END_STATE_LEAVING; }, 50, 4));
        EXPECT_LE(GetTickSpan(start, clock.Now()), c.leavesAfter + 50);
        ASSERT_TRUE(FramesUntil([&] { return Current() == app->GetSceneClass(3); }));
        EXPECT_TRUE(GetScreenFade().IsDark());
    }
}

TEST_F(EndScenesTest, EndConnectStaysInItsWaitWhileTheFadeIsNotClear)
{
    EnterScene(17);
    Frame();
    Frame();
    ASSERT_EQ(Scene()->GetState(), END_STATE_WAITING);
    // Long past every wait, but dark when the scene looks (the fade then
    // brightens in the same frame step).
    GetScreenFade().SetDark();
    GetScreenFade().FadeIn();
    Frame(20000);
    EXPECT_EQ(Scene()->GetState(), END_STATE_WAITING);
    EXPECT_TRUE(GetScreenFade().IsClear());
    Frame();
    EXPECT_EQ(Scene()->GetState(), END_STATE_LEAVING);
}

// The notice: a black screen and message 187 at 32 pixels from the
// bottom-right corner, its glyphs in a wave of alpha that runs 6 degrees a
// corner pair and starts 6 degrees earlier each frame.
TEST_F(EndScenesTest, EndConnectNoticeWavesAcrossTheText)
{
    static const CFormatMessageMap* const messages = testsupport::MakeNumberedMessages({187});
    app->GetDataContext().SetGameMessageMap(0, messages);
    EnterScene(17);
    RECT screen;
    GetScreenRect(&screen);
    const auto alpha = [](int degrees) { return DWORD(std::sin(degrees * 3.14159265358979323846 / 180.0) * 255.0); };
    for (int frameNumber = 0; frameNumber < 3; ++frameNumber) {
        Frame();
        CRyDrawLink* list = Scene()->GetSceneDrawList();
        ASSERT_EQ(list->GetPrimitiveCount(), 2);
        EXPECT_EQ(list->First()->GetColour(), 0xFF000000u);
        EXPECT_TRUE(SameRect(list->First()->GetRect(), screen));
        auto* text = dynamic_cast<CImageFont*>(list->Next(list->First()));
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->GetRect().right, screen.right - 32);
        EXPECT_EQ(text->GetRect().bottom, screen.bottom - 32);
        ASSERT_GE(text->GetGlyphCount(), 3);
        // Phases 0, 174, 168 at the first glyph.
        const int start = (180 - 6 * frameNumber) % 180;
        for (int g = 0; g < 3; ++g) {
            const D3DCOLOR* corners = text->GetGlyph(g)->colours;
            const int f = (start + 6 * g) % 180;
            EXPECT_EQ(corners[0] >> 24, alpha(f)) << frameNumber << " " << g;
            EXPECT_EQ(corners[2] >> 24, alpha(f));
            EXPECT_EQ(corners[1] >> 24, alpha((f + 6) % 180));
            EXPECT_EQ(corners[3] >> 24, alpha((f + 6) % 180));
            EXPECT_EQ(corners[0] & 0xFFFFFF, 0xFFFFFFu);
        }
    }
}

// The logo: the small layout up to and including 800 x 600, the large one
// beyond; then the wait of 3.5 s and WM_CLOSE to the main window.
TEST_F(EndScenesTest, EndLogoLaysOutItsLogoAndClosesTheMainWindow)
{
    EnterScene(15);
    EXPECT_TRUE(MusicFadedOut(2000));
    CBaseScene* scene = Scene();
    struct Case {
        int width, height;
        std::vector<std::tuple<int, int, int>> sprites;  // number, x, y
    } cases[] = {
        {800, 600, {{0, 166, 194}, {1, 422, 194}}},
        {801, 601, {{5, 102, 166}, {6, 358, 166}, {7, 614, 166}, {2, 102, 422}, {3, 358, 422}, {4, 614, 422}}},
        {1024, 600, {{0, 278, 194}, {1, 534, 194}}},
    };
    for (const auto& c : cases) {
        CGameMainFrame::SetWindowSettings(0, c.width, c.height, -1, -1);
        scene->OnScreenSizeChange(c.width, c.height);
        CRyDrawLink* list = scene->GetSceneDrawList();
        ASSERT_EQ(list->GetPrimitiveCount(), int(c.sprites.size()) + 1) << c.width;
        EXPECT_EQ(list->First()->GetColour(), 0xFFFFFFFFu);
        EXPECT_TRUE(SameRect(list->First()->GetRect(), RECT{0, 0, c.width, c.height}));
        std::vector<std::tuple<int, int, int>> placed;
        for (CDrawPrimitive* p = list->Next(list->First()); p; p = list->Next(p)) {
            auto* sprite = dynamic_cast<CSprite*>(p);
            ASSERT_NE(sprite, nullptr);
            ASSERT_EQ(sprite->GetGraphicId() >> 16, 3u);
            placed.emplace_back(int(sprite->GetGraphicId() & 0xFFFF), int(sprite->GetRect().left),
                                int(sprite->GetRect().top));
        }
        EXPECT_EQ(placed, c.sprites) << c.width << " x " << c.height;
    }
    // Not connected: after the fade and 3.5 s the fade goes out and the main
    // window is asked to close.
    const DWORD start = clock.Now();
    ASSERT_TRUE(FramesUntil([&] { return scene->GetState() == END_STATE_LEAVING; }));
    EXPECT_GT(GetTickSpan(start, clock.Now()), 3500u);
    EXPECT_LT(GetTickSpan(start, clock.Now()), 3700u);
    MSG msg;
    EXPECT_FALSE(PeekMessageA(&msg, frame->m_hWnd, WM_CLOSE, WM_CLOSE, PM_NOREMOVE));
    ASSERT_TRUE(FramesUntil([&] { return scene->GetState() == END_STATE_DONE; }));
    EXPECT_TRUE(GetScreenFade().IsDark());
    EXPECT_TRUE(PeekMessageA(&msg, frame->m_hWnd, WM_CLOSE, WM_CLOSE, PM_NOREMOVE));
}

// Without a fatal warning the error scene asks "unknown error"; yes goes to
// the end-connect scene, no to the end logo, each after the fade is dark.
TEST_F(EndScenesTest, ErrorSceneWithoutAWarningAsksUnknownError)
{
    for (bool yes : {true, false}) {
        EnterScene(18);
        EXPECT_TRUE(MusicFadedOut(0));
        GetScreenFade().SetDark();
        Frame();
        auto* scene = static_cast<CErrorScene*>(Scene());
        EXPECT_TRUE(GetScreenFade().IsClear());
        CYesNoSceneWindow& question = scene->GetQuestionBox();
        ASSERT_TRUE(question.IsWindowVisible());
        EXPECT_EQ(question.GetText(), u"unknown error");
        EXPECT_EQ(scene->GetState(), ERROR_STATE_ASKING);
        Frame();
        EXPECT_TRUE(question.IsWindowVisible());
        if (yes) {
            question.OnKeyDown(VK_RETURN, 1, 0);
        } else {
            question.Close(TRUE);
        }
        EXPECT_FALSE(question.HasParentOrChild());
        const int next = yes ? CErrorScene::SCENE_END_CONNECT : CErrorScene::SCENE_END_LOGO;
        EXPECT_EQ(scene->GetNextScene(), next);
        ASSERT_TRUE(FramesUntil([&] { return Current() == app->GetSceneClass(next); }));
        EXPECT_TRUE(GetScreenFade().IsDark());
    }
}

// The background: 4 x 3 stills of cache 7 filling the screen's height,
// centred, with a black tile behind when they do not fill its width.
TEST_F(EndScenesTest, ErrorSceneBackgroundFillsTheHeightWithTwelveStills)
{
    EnterScene(18);
    RECT screen;
    GetScreenRect(&screen);
    CRyDrawLink* list = Scene()->GetSceneDrawList();
    const int height = screen.bottom;
    // Worked out by hand for the test screen's height.
    const int pictureWidth = ((height + 255) / 256 * 256 * 4 / 3 + 3) / 4 * 4;
    const int left = (screen.right - pictureWidth) / 2;
    ASSERT_EQ(list->GetPrimitiveCount(), 12 + (left != 0 ? 1 : 0));
    CDrawPrimitive* p = list->First();
    if (left != 0) {
        EXPECT_EQ(p->GetColour(), 0xFF000000u);
        p = list->Next(p);
    }
    for (int i = 0; i < 12; ++i, p = list->Next(p)) {
        ASSERT_NE(p, nullptr);
        const RECT r = p->GetRect();
        EXPECT_EQ(r.left, left + pictureWidth / 4 * (i % 4)) << i;
        EXPECT_EQ(r.top, (height + 2) / 3 * (i / 4)) << i;
        EXPECT_EQ(r.right - r.left, pictureWidth / 4);
        EXPECT_EQ(r.bottom - r.top, (height + 2) / 3);
    }
}

}  // namespace
