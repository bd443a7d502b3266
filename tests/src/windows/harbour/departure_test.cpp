// The departure window opened through the controller's opener as the
// departure information does: the days of provisions and their colour, the
// set-sail rule, the weather child, the hover tips, and what set sail and
// the two ways of cancelling send to the test game server.
#include "windows/harbour/departurewindow.h"

#include <gtest/gtest.h>

#include "draw2d/drawmanagers.h"
#include "draw2d/stillcache.h"
#include "harbour_fixture.h"
#include "hud/tips/itemtips.h"
#include "user/winuser.h"

namespace {

using uitest::Drawn;

// A fleet able to sail unless an argument says otherwise: 5 sailors are required, and the
// durability defaults to 50 of 100. The tests vary just these two values.
CRyShipData Fleet(int sailors, int durability = 50)
{
    CRyShipData ship;
    ship.SetSailors(sailors);
    ship.SetMaxSailors(40);
    ship.SetRequiredSailors(5);
    ship.SetDurability(durability);
    ship.SetMaxDurability(100);
    ship.SetLoad(10);
    ship.SetLoadCapacity(50);
    ship.SetHoldLoad1(30);
    ship.SetHoldLoad2(40);
    ship.SetHoldCapacity(200);
    return ship;
}

class DepartureWindowTest : public harbourtest::HarbourWindowTest {
protected:
    void SetUp() override
    {
        HarbourWindowTest::SetUp();
        if (HasFatalFailure()) return;
        static const CFormatMessageMap* const messages =
            testsupport::MakeNumberedMessages({401, 762, 919, 1139, 2702, 9020, 9522, 9534, 9543, 9549, 9553, 424,
                                               30071, 30072, 30073, 30074, 30075, 30076});
        CDataContext::Current().SetGameMessageMap(0, messages);
        // The supply stills' sizes come from the opened caches.
        ASSERT_TRUE(OpenBaseStillCaches());
    }
    // Opens as the departure information does; the weather as its value.
    CDepartureWindow* Open(const CRyShipData& fleet, std::initializer_list<UINT> amounts, LONG weather = 2,
                           int code = CDepartureWindow::COMMAND_CODE)
    {
        SDepartureRecord record;
        record.ship = fleet;
        // The order matters: the days are worked out from the first two amounts.
        for (UINT a : amounts) record.values.Add(a);
        const SCommandTarget target{SCommandTarget::KIND_CHARACTER, uitest::kFacilityCharacter};
        // The opener may refuse the record; the helper then returns null without running any
        // frames.
        if (!controller_.OpenDepartureWindow(target, code, record, {weather})) return nullptr;
        Frames(2);
        return Window<CDepartureWindow>(CDepartureWindow::WINDOW_ID);
    }
    static const uitest::SDrawn* Days(CDepartureWindow& window)
    {
        // The vector is static so that the returned pointer outlives the call. The next call
        // overwrites it, so a caller must copy what it wants to keep. Null means there was not
        // exactly one text of message 762.
        static std::vector<uitest::SDrawn> texts;
        texts = uitest::DrawnMessages(window.GetDrawLink(CRyBaseWindow::LIST_CLIENT), 762);
        return texts.size() == 1 ? &texts[0] : nullptr;
    }
    // Puts the cursor on the client point and runs one tick of the window.
    void Hover(CDepartureWindow& window, POINT client)
    {
        // Only what has been drawn is under the cursor.
        DrawWindowFrames(1, "departure_hover");
        // The point is a copy turned into screen coordinates in place. The system cursor and the
        // cursor manager both get it before the timer tick, so that the window sees one position
        // whichever it asks.
        window.ClientToScreen(&client);
        SetCursorPos(client.x, client.y);
        GetCursorManager().SetPosition(device_, client);
        window.OnTimer(16);
    }
};

TEST_F(DepartureWindowTest, DaysOfProvisionsAndTheSetSailButtonFollowTheFleet)
{
    struct Case {
        int sailors;
        UINT a0, a1;
        const char16_t* days;
        D3DCOLOR colour;
        bool canSail;
    };
    // The days are amount x 10 / sailors in whole numbers, and the lower of the first two amounts
    // counts: 100 / 7 = 14 against 300 / 7 = 42 gives 14. Five days are red and six are white,
    // which fixes the colour's limit.
    const Case cases[] = {
        {7, 10, 30, u"762:14/0", 0xFFFFFFFF, true},
        {10, 5, 30, u"762:5/0", 0xFFFF8080, true},
        {10, 60, 6, u"762:6/0", 0xFFFFFFFF, true},
        // No sailors: amount x 10, and nobody to sail.
        {0, 3, 8, u"762:30/0", 0xFFFFFFFF, false},
    };
    for (const Case& c : cases) {
        // The further amounts 4 and 5 would give fewer days, 40 / 10 = 4 in the second case where
        // 5 is expected, so they show that later supplies do not count.
        CDepartureWindow* window = Open(Fleet(c.sailors), {c.a0, c.a1, 4, 5});
        ASSERT_NE(window, nullptr) << c.sailors;
        ASSERT_TRUE(window->IsBuilt());
        const uitest::SDrawn* days = Days(*window);
        ASSERT_NE(days, nullptr);
        EXPECT_EQ(days->text, c.days);
        EXPECT_EQ(days->colour, c.colour) << c.sailors;
        EXPECT_EQ(ActEnabled(*window), c.canSail) << c.sailors;
        // The command is ended and settled so that the next case opens a window of its own.
        controller_.EndCommand();
        Settle();
    }
    // A fleet without durability cannot sail either.
    CDepartureWindow* broken = Open(Fleet(10, 0), {10, 10});
    ASSERT_NE(broken, nullptr);
    // Ten sailors are more than the five required, so the durability of 0 alone disables the
    // button.
    EXPECT_FALSE(ActEnabled(*broken));
}

TEST_F(DepartureWindowTest, DepartureInformationWithFewerThanTwoAmountsOpensNothing)
{
    EXPECT_EQ(Open(Fleet(5), {10}), nullptr);
    // A refused opening must not leave a command active, or the controller would still count as
    // busy.
    EXPECT_FALSE(controller_.IsCommandActive());
    EXPECT_EQ(Open(Fleet(5), {}), nullptr);
    // Two are enough.
    EXPECT_NE(Open(Fleet(5), {10, 20}), nullptr);
}

TEST_F(DepartureWindowTest, WeatherBelowSixHasItsChildAndSixOrAboveNone)
{
    CDepartureWindow* window = Open(Fleet(5), {10, 10}, 3);
    ASSERT_NE(window, nullptr);
    CDepatureWeatherChild& weather = window->GetWeatherChild();
    ASSERT_TRUE(weather.HasParentOrChild());
    // The names run from message 30071, so weather 3 gives 30071 + 3 = 30074; the six numbers up
    // to 30076 serve the values 0 to 5.
    EXPECT_EQ(std::u16string(weather.GetName().GetString()), u"30074:0/0");
    EXPECT_EQ(weather.GetGraphic(), 250u);
    // Bottom-right at (666, 288) in the window.
    EXPECT_EQ(weather.GetRect().right, 666);
    EXPECT_EQ(weather.GetRect().bottom, 288);
    EXPECT_TRUE(window->GetPreview().HasParentOrChild());
    controller_.EndCommand();
    Settle();
    // 6 is the first value without a child and 200 lies far beyond; the rest of the window, such
    // as the days, is still drawn.
    for (LONG code : {6, 200}) {
        window = Open(Fleet(5), {10, 10}, code);
        ASSERT_NE(window, nullptr);
        EXPECT_FALSE(window->GetWeatherChild().HasParentOrChild()) << code;
        EXPECT_NE(Days(*window), nullptr) << code;
        controller_.EndCommand();
        Settle();
    }
}

TEST_F(DepartureWindowTest, SetSailSendsTheConfirmationAndWaits)
{
    CDepartureWindow* window = Open(Fleet(5), {10, 10});
    ASSERT_NE(window, nullptr);
    window->PostCommand(CDepartureWindow::ID_SAIL, 0, 0);
    Settle();
    EXPECT_EQ(Window<CDepartureWindow>(CDepartureWindow::WINDOW_ID), nullptr);
    // The window is already gone, but the controller goes on waiting after the confirmation has
    // been sent.
    EXPECT_TRUE(controller_.IsWaiting());
    const auto sent = TakeRequests(1);
    ASSERT_EQ(sent.size(), 1u);
    // 17/4, code 13, serial, target kind 0, the facility's id, value 1.
    EXPECT_EQ(Blank(sent[0]), "11 04 00 0D SS SS 00 01 00 00 02 01");
}

// The buttons take their size from the generated faces: set sail beside
// cancel, each with its own place, so a click on set sail's centre is not a
// click on cancel.
TEST_F(DepartureWindowTest, SetSailAndCancelEachHaveTheirFacesPlace)
{
    CDepartureWindow* window = Open(Fleet(5), {10, 10});
    ASSERT_NE(window, nullptr);
    CDxWindow* sail = window->GetDlgItem(CDepartureWindow::ID_SAIL);
    CDxWindow* cancel = window->GetDlgItem(CDepartureWindow::ID_CANCEL);
    ASSERT_NE(sail, nullptr);
    ASSERT_NE(cancel, nullptr);
    const RECT s = sail->GetRect(), c = cancel->GetRect();
    EXPECT_GT(s.right - s.left, 0);
    EXPECT_GT(s.bottom - s.top, 0);
    EXPECT_GT(c.right - c.left, 0);
    // The right edge is exclusive, so the two buttons may touch but not overlap.
    EXPECT_LE(s.right, c.left);
}

// The window is opened with code 14 in place of its own command code. Set sail then closes it and
// ends the command, with no request sent and nothing to wait for.
TEST_F(DepartureWindowTest, SetSailUnderAnotherCommandSendsNothingAndEndsTheCommand)
{
    CDepartureWindow* window = Open(Fleet(5), {10, 10}, 2, 14);
    ASSERT_NE(window, nullptr);
    window->PostCommand(CDepartureWindow::ID_SAIL, 0, 0);
    Settle();
    EXPECT_EQ(Window<CDepartureWindow>(CDepartureWindow::WINDOW_ID), nullptr);
    EXPECT_FALSE(controller_.IsCommandActive());
    EXPECT_FALSE(controller_.IsWaiting());
    EXPECT_EQ(PendingRequestCount(), 0u);
}

TEST_F(DepartureWindowTest, CancelByButtonIsSilentByEscapePlaysTheCloseSoundAndNeitherSends)
{
    CDepartureWindow* window = Open(Fleet(5), {10, 10});
    ASSERT_NE(window, nullptr);
    // Sounds from the opening are dropped, so the check after closing sees those of the closing
    // alone.
    TakeSounds();
    window->PostCommand(CDepartureWindow::ID_CANCEL, 0, 0);
    Settle();
    EXPECT_EQ(Window<CDepartureWindow>(CDepartureWindow::WINDOW_ID), nullptr);
    EXPECT_EQ(TakeSounds(), std::vector<int>{});
    window = Open(Fleet(5), {10, 10});
    ASSERT_NE(window, nullptr);
    TakeSounds();
    // Close(1) takes the Escape route and plays sound 1537, while the cancel button's command
    // above closes without a sound.
    window->Close(1);
    Settle();
    EXPECT_EQ(Window<CDepartureWindow>(CDepartureWindow::WINDOW_ID), nullptr);
    EXPECT_EQ(TakeSounds(), std::vector<int>{1537});
    EXPECT_FALSE(controller_.IsWaiting());
    EXPECT_EQ(PendingRequestCount(), 0u);
}

TEST_F(DepartureWindowTest, SupplyTipsFollowTheCursorAndAGaugeClosesThem)
{
    // The character and the fleet are given the same number of sailors, so the tip's days and the
    // window's days rest on one figure.
    core_.GetMyCharacter()->m_values.wShipSailors = 7;
    CDepartureWindow* window = Open(Fleet(7), {10, 30, 4, 5});
    ASSERT_NE(window, nullptr);
    // Supply icons at x = 24 + 56 i, y 48.
    Hover(*window, POINT{34, 58});
    // The cast gives null both for no tip and for a tip of another type, so the assertion covers
    // the two.
    const auto* first = dynamic_cast<const CDetailInfoSupplyItem*>(tips_.GetTip());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetData().itemId, 1400100);
    // 10 x 10 / 7 sailors is 14 days, as in the caption.
    EXPECT_EQ(first->GetData().extra, 14);
    // Staying keeps the same tip.
    Hover(*window, POINT{36, 60});
    // The pointer itself is compared: moving within the icon must not close the tip and build
    // another.
    EXPECT_EQ(tips_.GetTip(), first);
    // The next icon replaces it: 30 x 10 / 7 days.
    Hover(*window, POINT{90, 58});
    const auto* second = dynamic_cast<const CDetailInfoSupplyItem*>(tips_.GetTip());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetData().itemId, 1400200);
    EXPECT_EQ(second->GetData().extra, 42);
    // Onto the character gauge's bar: the supply tip closes.
    Hover(*window, POINT{200, 186});
    EXPECT_EQ(tips_.GetTip(), nullptr);
    EXPECT_EQ(window->GetHovered(), nullptr);
}

// Without sailors the two displays differ: the caption shows amount x 10, which would be 100 here,
// while the tip shows a fixed 999.
TEST_F(DepartureWindowTest, SupplyTipOfAFleetWithoutSailorsShows999Days)
{
    core_.GetMyCharacter()->m_values.wShipSailors = 0;
    CDepartureWindow* window = Open(Fleet(0), {10, 30});
    ASSERT_NE(window, nullptr);
    Hover(*window, POINT{34, 58});
    const auto* tip = dynamic_cast<const CDetailInfoSupplyItem*>(tips_.GetTip());
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->GetData().extra, 999);
}

TEST_F(DepartureWindowTest, DaysAreDrawnRedForFiveAndWhiteForFourteen)
{
    struct Case {
        int sailors;
        UINT a0;
        const char* name;
        bool red;
    };
    // 5 x 10 / 10 is 5 days and 10 x 10 / 7 is 14; the second amount of 30 gives more in both
    // cases and does not decide.
    const Case cases[] = {{10, 5, "departure_days_5", true}, {7, 10, "departure_days_14", false}};
    for (const Case& c : cases) {
        CDepartureWindow* window = Open(Fleet(c.sailors), {c.a0, 30});
        ASSERT_NE(window, nullptr);
        const uitest::SDrawn* days = Days(*window);
        ASSERT_NE(days, nullptr);
        // The rect is copied because it is shifted below, while the text it came from stays in the
        // helper's static vector.
        RECT rect = days->rect;
        const d3d9test::Pixels frame = DrawWindowFrames(2, c.name);
        POINT topLeft{rect.left, rect.top};
        window->ClientToScreen(&topLeft);
        // The difference between the corner on the screen and in the client area is the shift for
        // the whole rect, which keeps its size: a left edge of 30 that lands on 130 moves both
        // sides by 100.
        OffsetRect(&rect, topLeft.x - rect.left, topLeft.y - rect.top);
        // The glyphs' solid pixels carry the text colour itself.
        int red = 0, white = 0;
        for (LONG y = rect.top; y < rect.bottom; ++y)
            for (LONG x = rect.left; x < rect.right; ++x) {
                // The mask drops the alpha byte, so the comparison is on the colour alone.
                const std::uint32_t p = frame.at(UINT(x), UINT(y)) & 0xFFFFFF;
                red += p == 0xFF8080;
                white += p == 0xFFFFFF;
            }
        // Blended edge pixels match neither colour and are not counted. A handful of exact pixels
        // is enough for the expected colour, while one pixel of the other colour fails the case.
        if (c.red) {
            EXPECT_GT(red, 5) << c.name;
            EXPECT_EQ(white, 0) << c.name;
        } else {
            EXPECT_GT(white, 5) << c.name;
            EXPECT_EQ(red, 0) << c.name;
        }
        controller_.EndCommand();
        Settle();
    }
}

}  // namespace
