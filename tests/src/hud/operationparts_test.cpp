// The HUD part manager (opening and closing by mask, command routing, the
// update, draw and cursor orders) over probe parts that log what is done to
// them, and the HUD image buttons on a draw list: presses, releases, the
// held look, activation and the blink level.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "hud_fixture.h"
#include "ui/windowmanager.h"

namespace {

using hudtest::HudTest;

// Drives the HUD part manager and the image button list with known input and checks what comes
// back. In the manager tests, probe parts write their construction, opening, updating, drawing,
// closing and deletion through this pointer into the running fixture's log, so an order of calls
// is compared as a list of strings. The pointer is set in SetUp and null again after TearDown, and
// a probe logs nothing while it is null. The button tests build two buttons of four overlaid
// images each and tell a button's state from the image that is visible.
std::vector<std::string>* g_log = nullptr;

// A part that logs its life and answers a cursor kind of its own.
class CProbePart final : public COperationParts {
public:
    CProbePart(IOperationScene* scene, int kind) : COperationParts(scene), m_nKind(kind) { Log("make"); }
    ~CProbePart() override { Log("delete"); }
    void OnOpen() override
    {
        // Logged before the base class runs, so the entry keeps its place even if the base were to
        // cause further calls.
        Log("open");
        COperationParts::OnOpen();
    }
    void OnClose() override
    {
        Log("close");
        COperationParts::OnClose();
    }
    void Draw() override { Log("draw"); }
    void Update(float) override { Log("update"); }
    void OnActivateApp(BOOL) override {}
    void OnScreenSizeChange() override {}
    BOOL IsMouseEnabled() override { return TRUE; }
    int GetCursor(POINT) override { return s_cursor[m_nKind]; }
    // Only command 0 is answered with 1, so a test can tell a command that reached the probe from
    // one that found no part, which gives 0.
    int OnCommand(unsigned command, LONG_PTR) override { return command == 0 ? 1 : 0; }

    // Shared by all probes and kept between tests, so SetUp puts every entry back to 12, the
    // answer that claims no cursor.
    static inline int s_cursor[PARTS_COUNT] = {12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12};

private:
    void Log(const char* what)
    {
        if (g_log) g_log->push_back(std::string(what) + " " + std::to_string(m_nKind));
    }
    int m_nKind;
};

// A creator receives only the scene, so the kind it has to make is fixed as a template argument.
template <int Kind>
std::unique_ptr<COperationParts> MakeProbe(IOperationScene* scene)
{
    return std::make_unique<CProbePart>(scene, Kind);
}

class ManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_log = &log_;
        std::fill(std::begin(CProbePart::s_cursor), std::end(CProbePart::s_cursor), 12);
        // Only these six kinds get a probe, and the masks below open no others. A mask has bit k
        // for kind k: 7 opens 0, 1 and 2, 16 opens 4, and 1024 opens 10.
        hud_.SetCreator(0, MakeProbe<0>);
        hud_.SetCreator(1, MakeProbe<1>);
        hud_.SetCreator(2, MakeProbe<2>);
        hud_.SetCreator(4, MakeProbe<4>);
        hud_.SetCreator(5, MakeProbe<5>);
        hud_.SetCreator(10, MakeProbe<10>);
        hud_.AttachScene(&scene_);
    }
    void TearDown() override
    {
        // The parts go while the log, the window manager and the scene still exist. The pointer is
        // cleared only afterwards, so the closing entries are still written and nothing can reach
        // the log once the fixture is gone.
        hud_.CloseAll(&scene_);
        g_log = nullptr;
    }
    int Count(const std::string& entry) const { return int(std::count(log_.begin(), log_.end(), entry)); }

    std::vector<std::string> log_;
    CDxWindowManager windows_;  // the parts' windows join it
    hudtest::CTestHudScene scene_;
    hudtest::CTestHudScene otherScene_;
    COperationManager hud_;
};

TEST_F(ManagerTest, OpeningMissingPartsTwiceMakesEachPartOnce)
{
    hud_.OpenMissingParts(7);
    hud_.OpenMissingParts(7);
    EXPECT_EQ(log_, (std::vector<std::string>{"make 0", "open 0", "make 1", "open 1", "make 2", "open 2"}));
    EXPECT_EQ(hud_.GetDrawOrder().size(), 3u);
}

// Closing has to take the part out of the draw order as well. An entry left behind would show up
// as a second "draw 4", or point at a deleted part.
TEST_F(ManagerTest, ABattlePanelReopenedAfterClosingIsOneAndDrawnOnce)
{
    hud_.OpenParts(16);
    hud_.ClosePart(16);
    hud_.OpenParts(16);
    log_.clear();
    hud_.Draw(nullptr);
    EXPECT_EQ(log_, (std::vector<std::string>{"draw 4"}));
}

TEST_F(ManagerTest, ClosingTheLastPartClosesAndDeletesItOnce)
{
    hud_.OpenParts(16);
    log_.clear();
    // Bit 0 names a part that was never opened. It must be passed over without a log entry, while
    // kind 4 is closed first and deleted after.
    hud_.ClosePart(16 | 1);
    EXPECT_EQ(log_, (std::vector<std::string>{"close 4", "delete 4"}));
    EXPECT_TRUE(hud_.GetMapOrder().empty());
    EXPECT_TRUE(hud_.GetDrawOrder().empty());
    EXPECT_EQ(hud_.GetPart(4), nullptr);
}

TEST_F(ManagerTest, CommandsReachOnlyOpenParts)
{
    // Commands are addressed by kind, not by mask: kind 4 here is the part that mask 16 opens. A
    // closed part, an unknown command and a kind just past the end all give 0.
    EXPECT_EQ(hud_.SendPartCommand(4, 0, 1), 0);
    hud_.OpenParts(16);
    EXPECT_EQ(hud_.SendPartCommand(4, 0, 1), 1);
    EXPECT_EQ(hud_.SendPartCommand(4, 9, 1), 0);
    EXPECT_EQ(hud_.SendPartCommand(PARTS_COUNT, 0, 0), 0);
}

TEST_F(ManagerTest, OnlyTheAttachedSceneClosesAll)
{
    hud_.OpenParts(7);
    log_.clear();
    // A scene that is not the attached one must change nothing: no part closes and the attachment
    // stays.
    hud_.CloseAll(&otherScene_);
    EXPECT_TRUE(log_.empty());
    EXPECT_EQ(hud_.GetScene(), &scene_);
    EXPECT_EQ(hud_.GetDrawOrder().size(), 3u);
    hud_.CloseAll(&scene_);
    // The sum checks that all three parts closed without fixing the order in which they did.
    EXPECT_EQ(Count("close 0") + Count("close 1") + Count("close 2"), 3);
    EXPECT_EQ(hud_.GetScene(), nullptr);
    // Detached: nothing opens.
    hud_.OpenParts(7);
    EXPECT_TRUE(hud_.GetDrawOrder().empty());
}

TEST_F(ManagerTest, TheCursorIsTheFirstOtherThanTwelve)
{
    EXPECT_EQ(hud_.GetCursorKindAt(POINT{1, 1}), 12);
    hud_.OpenParts(7);
    EXPECT_EQ(hud_.GetCursorKindAt(POINT{1, 1}), 12);
    CProbePart::s_cursor[0] = 3;
    CProbePart::s_cursor[2] = 5;
    // Kind 2 opened last is asked first.
    EXPECT_EQ(hud_.GetCursorKindAt(POINT{1, 1}), 5);
}

// Kind 10 is opened second, so its first place in the update cannot come from its age. The others
// are updated newest first, while drawing follows the order of opening. The mask 32 | 4 opens 2
// before 5, from the lowest bit up.
TEST_F(ManagerTest, TheCompassMapIsUpdatedFirstThenTheNewestParts)
{
    hud_.OpenParts(1);
    hud_.OpenParts(1024);
    hud_.OpenParts(32 | 4);
    log_.clear();
    hud_.Update(0.1f);
    EXPECT_EQ(log_, (std::vector<std::string>{"update 10", "update 5", "update 2", "update 0"}));
    log_.clear();
    hud_.Draw(nullptr);
    EXPECT_EQ(log_, (std::vector<std::string>{"draw 0", "draw 10", "draw 2", "draw 5"}));
    // Detached, no update; the hidden interface draws nothing.
    log_.clear();
    hud_.Draw(nullptr, TRUE);
    EXPECT_TRUE(log_.empty());
}

// ---- Buttons ---------------------------------------------------------------------------

class ButtonTest : public HudTest {
protected:
    void SetUp() override
    {
        HudTest::SetUp();
        if (HasFatalFailure()) return;
        link_.SetScreenRect(RECT{100, 100, 400, 300});
        buttons_.SetDrawLink(&link_);
        for (int i = 0; i < 2; ++i) {
            COperationButton& b = button_[i];
            const int x = 10 + 50 * i;
            // The four images of a button lie on the same spot and differ in visibility. The
            // disabled look is the normal sprite 186 under a grey colour.
            b.Image(COperationButton::IMAGE_NORMAL) = link_.AddSprite(186, x, 10, 4, 0xFFFFFFFF);
            b.Image(COperationButton::IMAGE_DOWN) = link_.AddSprite(187, x, 10, 4, 0xFFFFFFFF);
            b.Image(COperationButton::IMAGE_HOVER) = link_.AddSprite(188, x, 10, 4, 0xFFFFFFFF);
            b.Image(COperationButton::IMAGE_DISABLED) = link_.AddSprite(186, x, 10, 4, 0xFF909090);
            b.SetCommandId(0x100 + DWORD(i));
            b.SetTipText(i == 0 ? u"first" : u"second");
            b.Refresh();
            buttons_.AddTail(&b);
        }
        ASSERT_GT(button_[0].GetBounds().right, button_[0].GetBounds().left) << "the set has the button images";
    }
    void TearDown() override
    {
        // The images are taken out before the base fixture tears down what they were made from.
        buttons_.RemoveImages();
        HudTest::TearDown();
    }
    // A screen point inside button i.
    POINT On(int i) const
    {
        // Button bounds are relative to the draw link, whose screen rectangle starts at (100,
        // 100), while the mouse calls take screen points. Two pixels in keeps the point off the
        // edge.
        const RECT b = link_.LocalToScreenRect(button_[i].GetBounds());
        return POINT{b.left + 2, b.top + 2};
    }
    int Shown(int i) const
    {
        // Gives the first visible image, or -1 when none is shown.
        for (int k = 0; k < COperationButton::IMAGE_COUNT; ++k)
            if (button_[i].GetImage(k)->IsVisible()) return k;
        return -1;
    }

    CRyDrawLink link_;
    COperationButtonList buttons_;
    COperationButton button_[2];
};

TEST_F(ButtonTest, ADisabledButtonTakesNoPress)
{
    button_[0].SetDisabled(TRUE);
    EXPECT_EQ(Shown(0), COperationButton::IMAGE_DISABLED);
    EXPECT_EQ(buttons_.OnLButtonDown(0, On(0)), 0);
    EXPECT_FALSE(button_[0].IsPressed());
    EXPECT_EQ(buttons_.GetPressed(), nullptr);
    EXPECT_TRUE(TakeSounds().empty());
    // Enabled again, the press is taken with the click sound and the down look.
    button_[0].SetDisabled(FALSE);
    EXPECT_EQ(buttons_.OnLButtonDown(0, On(0)), 1);
    EXPECT_EQ(Shown(0), COperationButton::IMAGE_DOWN);
    EXPECT_EQ(TakeSounds(), (std::vector<int>{1536}));
    // A release over the pressed button returns its command id, which is 0x100 for the first
    // button.
    EXPECT_EQ(buttons_.OnLButtonUp(0, On(0)), 0x100u);
    EXPECT_EQ(Shown(0), COperationButton::IMAGE_NORMAL);
}

TEST_F(ButtonTest, ReleasingOverAnotherButtonReleasesEverything)
{
    ASSERT_EQ(buttons_.OnLButtonDown(0, On(0)), 1);
    // Set on the button itself, so the list still holds button 0 as the pressed one. Releasing
    // over button 1 must therefore give no command, although that button looks pressed too, and
    // both must come up again.
    button_[1].SetPressed(TRUE);
    EXPECT_EQ(buttons_.OnLButtonUp(0, On(1)), 0u);
    EXPECT_FALSE(button_[0].IsPressed());
    EXPECT_FALSE(button_[1].IsPressed());
    EXPECT_EQ(Shown(0), COperationButton::IMAGE_NORMAL);
    EXPECT_EQ(Shown(1), COperationButton::IMAGE_NORMAL);
    // Nowhere: 0 as well.
    ASSERT_EQ(buttons_.OnLButtonDown(0, On(0)), 1);
    EXPECT_EQ(buttons_.OnLButtonUp(0, POINT{5, 5}), 0u);
    EXPECT_FALSE(button_[0].IsPressed());
}

// While a button is held it stays the hovered one wherever the cursor goes. Only its look changes,
// down over itself and normal elsewhere, and neither button opens a tip.
TEST_F(ButtonTest, AHeldButtonFollowsTheCursorWithoutNewTips)
{
    MoveCursor(On(0));
    buttons_.Update(TRUE);
    ASSERT_EQ(buttons_.GetHovered(), &button_[0]);
    EXPECT_EQ(Shown(0), COperationButton::IMAGE_HOVER);
    const CDetailInfoBase* tip = tips_.GetTip();
    ASSERT_NE(tip, nullptr) << "the hover opens the button's tip";
    ASSERT_EQ(buttons_.OnLButtonDown(0, On(0)), 1);
    EXPECT_EQ(tips_.GetTip(), nullptr) << "the press closes the list's tip";
    struct Move {
        POINT at;
        int image;
    };
    const Move moves[] = {{POINT{5, 5}, COperationButton::IMAGE_NORMAL},
                          {On(1), COperationButton::IMAGE_NORMAL},
                          {On(0), COperationButton::IMAGE_DOWN}};
    for (const Move& m : moves) {
        MoveCursor(m.at);
        buttons_.Update(TRUE);
        EXPECT_EQ(Shown(0), m.image) << m.at.x << "," << m.at.y;
        EXPECT_EQ(tips_.GetTip(), nullptr);
        EXPECT_EQ(buttons_.GetHovered(), &button_[0]);
        EXPECT_FALSE(button_[1].IsPressed());
    }
}

TEST_F(ButtonTest, DeactivatingTheApplicationReleasesEveryButton)
{
    ASSERT_EQ(buttons_.OnLButtonDown(0, On(0)), 1);
    button_[1].SetPressed(TRUE);
    // Activation leaves a held button alone; only the loss of activation releases. Button 1 was
    // pressed without the list, so this also shows that every button is reset and not just the
    // list's pressed one.
    buttons_.OnActivateApp(TRUE);
    EXPECT_TRUE(button_[0].IsPressed());
    buttons_.OnActivateApp(FALSE);
    EXPECT_FALSE(button_[0].IsPressed());
    EXPECT_FALSE(button_[1].IsPressed());
    EXPECT_EQ(buttons_.GetPressed(), nullptr);
}

TEST_F(ButtonTest, ABlinkingButtonPulsesOnTheHalfSecond)
{
    // 127 + 128 sin(θ), θ = (ms mod 500) x 180 / 500 whole degrees.
    const struct {
        DWORD ms;
        int level;
    } cases[] = {{0, 127}, {125, 127 + 90}, {250, 255}, {375, 217}, {500, 127}, {1111, 207}};
    // At 1111 ms the remainder is 111, and 111 x 180 / 500 = 39.96 is cut to 39 degrees. 128 sin
    // 39° is 80.6, cut to 80, which gives 207. Rounding to 40 degrees would give 209.
    for (const auto& c : cases) EXPECT_EQ(COperationButtonList::BlinkLevel(c.ms), c.level) << c.ms;
    button_[1].SetBlink(TRUE);
    clock_.Set(250);
    buttons_.Update(TRUE);
    EXPECT_EQ(button_[1].GetImage(COperationButton::IMAGE_NORMAL)->GetColour(), 0xFFFFFFFFu);
    // 1125 mod 500 is 125, so the angle is 45 degrees and the level 127 + 90 = 217, or 0xD9 in
    // each colour channel with alpha left full. The earlier 250 ms is the peak, 255, which looks
    // the same as no blink.
    clock_.Set(1125);
    buttons_.Update(TRUE);
    EXPECT_EQ(button_[1].GetImage(COperationButton::IMAGE_NORMAL)->GetColour(), 0xFFD9D9D9u);
    EXPECT_EQ(button_[0].GetImage(COperationButton::IMAGE_NORMAL)->GetColour(), 0xFFFFFFFFu) << "no blink";
}

}  // namespace
