// The shipyard's buy, sell and current-ship windows opened through the
// command controller's openers: the details road with its requests to the
// test game server, the value panel, the act rules and what is submitted.
#include "windows/harbour/shipselectwindows.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>

#include "draw2d/numbersprite.h"
#include "harbour_fixture.h"
#include "ui/titlewindow.h"

namespace {

using harbourtest::Keyed;
using harbourtest::Ship;
using harbourtest::Ships;
using uitest::Drawn;

class ShipSelectWindowTest : public harbourtest::HarbourWindowTest {
protected:
    // Both trailing numbers default to 0, which is what the tests here use; the sell and
    // current-ship openers take a single number.
    CBuyShipWindow* OpenBuy(const CRyShipDataArray& ships, LONG count = 0, LONG detailsFollow = 0)
    {
        return OpenShips<CBuyShipWindow>(&CCommandController::OpenBuyShipWindow, 6, 30003, ships,
                                         {count, detailsFollow});
    }
    CSellShipWindow* OpenSell(const CRyShipDataArray& ships)
    {
        return OpenShips<CSellShipWindow>(&CCommandController::OpenSellShipWindow, 7, 30004, ships, {0});
    }
    CSelectCurrentShipWindow* OpenCurrent(const CRyShipDataArray& ships)
    {
        return OpenShips<CSelectCurrentShipWindow>(&CCommandController::OpenSelectCurrentShipWindow, 15, 30005, ships,
                                                   {0});
    }
};

// Ships made by Ship arrive with their details, unlike those made by Keyed, so the window has
// nothing to ask for and shows no waiting box. The act button follows the enabled flag of the
// selected ship.
TEST_F(ShipSelectWindowTest, ListWithDetailsBuildsOnTheFirstFrameWithoutRequest)
{
    CBuyShipWindow* window = OpenBuy(Ships({Ship(0, 3), Ship(0, 5, FALSE)}));
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->IsBuilt());
    EXPECT_FALSE(window->GetNetWait().HasParentOrChild());
    EXPECT_EQ(window->GetList().GetCount(), 2);
    EXPECT_TRUE(window->GetList().GetShowPrice());
    EXPECT_TRUE(ActEnabled(*window));
    EXPECT_EQ(PendingRequestCount(), 0u);
    // The second ship is not enabled: 12000 follows the selection.
    Select(window, 1);
    EXPECT_FALSE(ActEnabled(*window));
}

// Eleven ships without details need two rounds: types 1 to 10, then type 11 alone. The window
// stays unbuilt until the last answer is in.
TEST_F(ShipSelectWindowTest, ElevenBuyShipsTakeRequestsOfTenAndOne)
{
    CRyShipDataArray ships;
    for (DWORD type = 1; type <= 11; ++type) {
        // Ships for sale have no ship id yet, so it is 0 for each of them and the type is the key.
        CRyShipData ship = Keyed(0, type);
        ships.Add(ship);
    }
    CBuyShipWindow* window = OpenBuy(ships);
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->IsBuilt());
    EXPECT_TRUE(window->GetNetWait().HasParentOrChild());
    const auto first = TakeRequests(1);
    ASSERT_EQ(first.size(), 1u);
    // 17/5 for command 6: a count of ten, then ten 32-bit ship types.
    EXPECT_EQ(Blank(first[0]),
              "11 05 06 SS SS 0A 00 00 00 01 00 00 00 02 00 00 00 03 00 00 00 04 00 00 00 05 00 00 00 "
              "06 00 00 00 07 00 00 00 08 00 00 00 09 00 00 00 0A");
    // One request at a time.
    Frames(2);
    // The first answer is still outstanding, so the frames in between must not start the request
    // for the eleventh ship.
    EXPECT_EQ(PendingRequestCount(), 0u);

    CRyShipDataArray answer;
    for (DWORD type = 1; type <= 10; ++type) {
        CRyShipData ship = Ship(0, type);
        answer.Add(ship);
    }
    // The serial is read from the window at the time of answering, and again for the second
    // answer, so that each answer belongs to the request then open.
    AnswerDetails(&CCommandController::DeliverBuyShip, answer, window->GetRequestSerial());
    // An accepted answer must leave the same window open, otherwise the pointer used below would
    // be dead.
    ASSERT_EQ(Window<CBuyShipWindow>(30003), window);
    Frames(1);
    const auto second = TakeRequests(1);
    ASSERT_EQ(second.size(), 1u);
    // Only the rest is asked for: a count of 1 and type 0x0B, which is 11.
    EXPECT_EQ(Blank(second[0]), "11 05 06 SS SS 01 00 00 00 0B");
    AnswerDetails(&CCommandController::DeliverBuyShip, Ships({Ship(0, 11)}), window->GetRequestSerial());
    Frames(1);
    EXPECT_TRUE(window->IsBuilt());
    EXPECT_EQ(window->GetList().GetCount(), 11);
}

TEST_F(ShipSelectWindowTest, RefusedOrStrangeDetailsAnswersCloseTheWindow)
{
    struct Case {
        const char* name;
        DWORD answerType;
        int result;
        bool stays;
    };
    // The window holds only type 4. The first and last cases answer with that type, so they differ
    // in nothing but the result; the middle one succeeds for a type that was never asked for.
    const Case cases[] = {
        {"the ship asked for", 4, 1, true},
        {"a ship the window does not hold", 9, 1, false},
        {"result 0", 4, 0, false},
    };
    for (const Case& c : cases) {
        CBuyShipWindow* window = OpenBuy(Ships({Keyed(0, 4)}));
        ASSERT_NE(window, nullptr) << c.name;
        TakeRequests(1);
        AnswerDetails(&CCommandController::DeliverBuyShip, Ships({Ship(0, c.answerType)}), window->GetRequestSerial(),
                      c.result);
        // The window is looked up again by its number instead of through the old pointer, which is
        // no longer valid once the answer has closed it.
        EXPECT_EQ(Window<CBuyShipWindow>(30003) != nullptr, c.stays) << c.name;
        // Also ends the command of the case whose window stays open, so that the next round can
        // start a new one.
        controller_.EndCommand();
        Settle();
    }
}

TEST_F(ShipSelectWindowTest, DetailsRequestThatCannotBeSentShowsTheErrorInsteadOfWaiting)
{
    // A controller over a socket that was never set up: every send fails.
    CRySocket offline;
    // A controller of its own, so the failing socket does not touch the fixture's. The fixture's
    // frame helpers are not used here either: the test calls OnTimer and OnCommand by hand.
    CCommandController controller(&offline, &core_);
    controller.SetHost(&host_);
    // Only the address matters: Attach and Detach get the same pointer. There is no scene object
    // behind it, so nothing on this path may use it as one.
    char scene = 0;
    controller.Attach(reinterpret_cast<CMainScene*>(&scene));
    const SCommandTarget target{SCommandTarget::KIND_CHARACTER, uitest::kFacilityCharacter};
    ASSERT_EQ(controller.OpenSellShipWindow(target, 7, Ships({Keyed(3, 1), Keyed(5, 2)}), {0}), 1);
    auto* window = dynamic_cast<CSellShipWindow*>(controller.FindWindow(30004));
    ASSERT_NE(window, nullptr);
    window->OnTimer(16);
    // The failed send must clear both waiting states as well as show the box. A flag left set
    // would keep the window waiting for an answer that can never come.
    EXPECT_TRUE(window->IsErrorShown());
    EXPECT_FALSE(window->IsDetailsPending());
    EXPECT_FALSE(window->IsRequestPending());
    EXPECT_EQ(window->GetErrorBox().GetText(), u"1139:0/0");
    // Nothing more is tried while the error shows; its dismissal ends the
    // command.
    window->OnTimer(16);
    EXPECT_FALSE(window->IsRequestPending());
    EXPECT_TRUE(controller.IsCommandActive());
    window->OnCommand(CCommandBaseWindow::ID_ERROR_BOX, 0, 0);
    EXPECT_FALSE(controller.IsCommandActive());
    EXPECT_EQ(controller.FindWindow(30004), nullptr);
    // Detached with the pointer that was attached, while the local behind it still exists.
    controller.Detach(reinterpret_cast<CMainScene*>(&scene));
}

// The first level is 5 and the ship requires 9. That does not forbid buying; it only changes the
// question. After yes, the request ends with the type 0x21 and the window is gone.
TEST_F(ShipSelectWindowTest, BuyYesSendsTheTypeByteAndEndsTheCommand)
{
    Levels(5, 5, 5);
    CRyShipData ship = Ship(0, 0x21);
    ship.SetRequiredLevel(0, 9);
    CBuyShipWindow* window = OpenBuy(Ships({ship}));
    ASSERT_NE(window, nullptr);
    window->PostCommand(12000, 0, 0);
    // Posted commands take effect only when the queue is run, so each step needs its own Settle
    // before the result is read.
    Settle();
    // A requirement not met asks 3719 instead of 852.
    ASSERT_TRUE(window->GetQuestion().HasParentOrChild());
    EXPECT_EQ(window->GetQuestion().GetText(), u"3719:0/0");
    window->PostCommand(CSelectShipBaseWindow::ID_QUESTION, 0, 0);
    Settle();
    EXPECT_EQ(Window<CBuyShipWindow>(30003), nullptr);
    const auto sent = TakeRequests(1);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Blank(sent[0]), "11 04 00 06 SS SS 00 01 00 00 02 21");
}

// Gold plus price must stay below 100,000,000: 99,999,998 + 1 is allowed, 99,999,999 + 1 is not.
// The price of 5,000,000,000 is refused even with an empty purse, because its capped value alone
// is above the limit.
TEST_F(ShipSelectWindowTest, SellingIsRefusedWhenTheGoldWouldReachTheLimit)
{
    struct Case {
        LONG gold;
        LONGLONG price;
        bool allowed;
    };
    // A price above 999,999,999 counts as 999,999,999.
    const Case cases[] = {{99999999, 1, false}, {99999998, 1, true}, {0, 5000000000LL, false}, {0, 99999999, true}};
    for (const Case& c : cases) {
        SetPurse(c.gold);
        CSellShipWindow* window = OpenSell(Ships({Ship(1, 2), Ship(2, 3, TRUE, c.price)}));
        ASSERT_NE(window, nullptr);
        // Selecting the second ship is what brings the gold check into the button's state; right
        // after opening, only the first ship's flag counts.
        Select(window, 1);
        // The rule and the button are checked separately, since the button could keep an older
        // state although the rule is right.
        EXPECT_EQ(window->CanSell() != 0, c.allowed) << c.gold << " + " << c.price;
        EXPECT_EQ(ActEnabled(*window), c.allowed) << c.gold << " + " << c.price;
        controller_.EndCommand();
        Settle();
    }
}

// With 99,999,999 gold the first ship cannot be sold, yet the button starts enabled. Selecting
// that same ship again, with nothing else changed, turns it off.
TEST_F(ShipSelectWindowTest, SellWindowEnablesByTheFirstShipsFlagUntilTheFirstSelection)
{
    SetPurse(99999999);
    CSellShipWindow* window = OpenSell(Ships({Ship(1, 2), Ship(2, 3)}));
    ASSERT_NE(window, nullptr);
    // The gold check does not apply yet.
    EXPECT_TRUE(ActEnabled(*window));
    Select(window, 0);
    EXPECT_FALSE(ActEnabled(*window));
    // The question names the ship, and yes sends its id.
    SetPurse(0);
    // The selection comes after the purse was emptied, so the check runs against the new amount
    // and enables the button.
    Select(window, 1);
    window->PostCommand(12000, 0, 0);
    Settle();
    ASSERT_TRUE(window->GetQuestion().HasParentOrChild());
    window->PostCommand(CSelectShipBaseWindow::ID_QUESTION, 0, 0);
    Settle();
    const auto sent = TakeRequests(1);
    ASSERT_EQ(sent.size(), 1u);
    // The last bytes carry ship id 2, not the type 3 of the same ship: selling goes by id where
    // buying goes by type.
    EXPECT_EQ(Blank(sent[0]), "11 04 00 07 SS SS 00 01 00 00 02 00 00 00 02");
}

// Cargo is judged first and sailors second. In the last case both fail, with 300 loaded against
// 299 and 47 sailors against 10, and only the cargo message may appear.
TEST_F(ShipSelectWindowTest, CurrentShipChecksCargoThenSailors)
{
    struct Case {
        const char* name;
        WORD holdCapacity;
        WORD sailorCapacity;
        WORD crew;
        bool confirm;
        const char16_t* question;
        bool sent;
    };
    // In the second case 47 sailors against 40 places leave 7 over, the number the question shows.
    // The first case sits exactly on both limits and is sent without any question.
    const Case cases[] = {
        {"hold loads equal to the capacity pass", 300, 40, 40, false, nullptr, true},
        {"seven sailors too many", 300, 40, 47, false, u"2705:7/0", false},
        {"cargo that does not fit", 299, 10, 47, true, nullptr, false},
    };
    for (const Case& c : cases) {
        CRyShipData current = Ship(1, 2);
        // The two loads, 200 + 100 = 300, belong to the first ship in the list, while the
        // capacities are set on the ship chosen instead.
        current.SetHoldLoad1(200);
        current.SetHoldLoad2(100);
        CRyShipData chosen = Ship(6, 3);
        chosen.SetHoldCapacity(c.holdCapacity);
        chosen.SetMaxSailors(c.sailorCapacity);
        // The crew is a value of the player's character and not of either ship, so it has to be
        // set before the window judges the change.
        core_.GetMyCharacter()->m_values.wShipSailors = c.crew;
        CSelectCurrentShipWindow* window = OpenCurrent(Ships({current, chosen}));
        ASSERT_NE(window, nullptr) << c.name;
        Select(window, 1);
        window->PostCommand(12000, 0, 0);
        Settle();
        if (c.sent) {
            EXPECT_EQ(Window<CSelectCurrentShipWindow>(30005), nullptr) << c.name;
            const auto sent = TakeRequests(1);
            ASSERT_EQ(sent.size(), 1u) << c.name;
            EXPECT_EQ(Blank(sent[0]), "11 04 00 0F SS SS 00 01 00 00 02 00 00 00 06") << c.name;
            // The window has closed itself and its pointer is dead, so the checks below must be
            // skipped.
            continue;
        }
        // Fatal, because the following lines read the window's boxes.
        ASSERT_NE(Window<CSelectCurrentShipWindow>(30005), nullptr) << c.name;
        EXPECT_EQ(window->GetConfirm().HasParentOrChild() != 0, c.confirm) << c.name;
        if (c.confirm) {
            EXPECT_EQ(window->GetConfirm().GetText(), u"2706:0/0") << c.name;
        }
        // Checked in each remaining case, so a cargo message together with a sailor question would
        // also fail.
        EXPECT_EQ(window->GetQuestion().HasParentOrChild() != 0, c.question != nullptr) << c.name;
        if (c.question) {
            EXPECT_EQ(window->GetQuestion().GetText(), c.question) << c.name;
        }
        EXPECT_EQ(PendingRequestCount(), 0u) << c.name;
        controller_.EndCommand();
        Settle();
    }
}

// A double click goes through the same condition as the button. On the disabled second ship it
// neither sends nor closes; on the enabled first ship it does both.
TEST_F(ShipSelectWindowTest, DoubleClickActsOnlyWhereTheButtonWouldBeEnabled)
{
    CSelectCurrentShipWindow* window = OpenCurrent(Ships({Ship(1, 2), Ship(4, 3, FALSE)}));
    ASSERT_NE(window, nullptr);
    Select(window, 1);
    window->PostCommand(CSelectShipBaseWindow::ID_LIST, CListBaseChild::CODE_DOUBLE_CLICK, 0);
    Settle();
    EXPECT_NE(Window<CSelectCurrentShipWindow>(30005), nullptr);
    EXPECT_EQ(PendingRequestCount(), 0u);
    Select(window, 0);
    window->PostCommand(CSelectShipBaseWindow::ID_LIST, CListBaseChild::CODE_DOUBLE_CLICK, 0);
    Settle();
    EXPECT_EQ(Window<CSelectCurrentShipWindow>(30005), nullptr);
    EXPECT_EQ(TakeRequests(1).size(), 1u);
}

// Both ways close the window without a request. Command 12001 is silent, while Close(1) plays
// sound 1537.
TEST_F(ShipSelectWindowTest, EscapePlaysTheCloseSoundAndTheCloseButtonDoesNot)
{
    CSelectCurrentShipWindow* window = OpenCurrent(Ships({Ship(1, 2)}));
    ASSERT_NE(window, nullptr);
    // Empties the record first, so that sounds from opening the window are not counted as closing
    // sounds.
    TakeSounds();
    window->PostCommand(12001, 0, 0);
    Settle();
    EXPECT_EQ(Window<CSelectCurrentShipWindow>(30005), nullptr);
    EXPECT_EQ(TakeSounds(), std::vector<int>{});
    window = OpenCurrent(Ships({Ship(1, 2)}));
    ASSERT_NE(window, nullptr);
    TakeSounds();
    window->Close(1);
    Settle();
    EXPECT_EQ(Window<CSelectCurrentShipWindow>(30005), nullptr);
    EXPECT_EQ(TakeSounds(), std::vector<int>{1537});
    // Neither sent anything.
    EXPECT_EQ(PendingRequestCount(), 0u);
}

// A price equal to the gold is affordable: 5,000 of 5,000 is white and 5,001 is red.
TEST_F(ShipSelectWindowTest, BuyPriceIsRedAboveTheGoldAndClampedForShow)
{
    SetPurse(5000);
    CBuyShipWindow* window = OpenBuy(Ships({Ship(0, 2, TRUE, 5000), Ship(0, 3, TRUE, 5001)}));
    ASSERT_NE(window, nullptr);
    // The amount of the price row (user value 0; the gold's row is 19).
    const auto priceColour = [&] {
        // The list is walked anew on each call, since the selection may have replaced the price
        // row's primitives.
        const CRyDrawLink* list = window->GetDrawLink(CRyBaseWindow::LIST_CLIENT);
        for (CDrawPrimitive* p = list->First(); p; p = list->Next(p))
            if (dynamic_cast<const CGoldPoly*>(p) && p->GetId() == CSelectShipBaseWindow::VALUES_ID &&
                p->GetUserValue() == 0)
                return p->GetColour();
        // The fallback of 0 equals neither expected colour, so a missing price row fails the test.
        return D3DCOLOR(0);
    };
    EXPECT_TRUE(uitest::ShowsMessage(window->GetDrawLink(CRyBaseWindow::LIST_CLIENT), 504));
    EXPECT_EQ(priceColour(), 0xFFFFFFFFu);
    Select(window, 1);
    EXPECT_EQ(priceColour(), 0xFFFF8080u);
}

}  // namespace

// ---- Drawn on the OpenGL backend --------------------------------------------------------------

namespace {

// Within the rectangle, the pixels that differ between the two frames:
// how many, and how many of them are the first frame's pixel with each
// channel scaled by the factors (out of 255).
std::pair<int, int> ScaledPixels(const d3d9test::Pixels& plain, const d3d9test::Pixels& tinted, const RECT& rect,
                                 const int (&factor)[3])
{
    int differing = 0, scaled = 0;
    for (LONG y = rect.top; y < rect.bottom; ++y)
        for (LONG x = rect.left; x < rect.right; ++x) {
            const std::uint32_t p = plain.at(UINT(x), UINT(y));
            const std::uint32_t t = tinted.at(UINT(x), UINT(y));
            // Alpha is masked out. Pixels that are equal in both frames, such as the background
            // around the letters, are left out of both counts.
            if ((p & 0xFFFFFF) == (t & 0xFFFFFF)) continue;
            ++differing;
            bool all = true;
            for (int c = 0; c < 3; ++c) {
                // Gives 16, 8 and 0, so the factors apply in the order red, green, blue.
                const int shift = 16 - 8 * c;
                const int expected = int(p >> shift & 0xFF) * factor[c] / 0xFF;
                // The factor is applied in integer steps: a white channel of 255 with 0x90 gives
                // 144, and 100 gives 56. Up to 3 either way is accepted for rounding while
                // drawing.
                all = all && std::abs(int(t >> shift & 0xFF) - expected) <= 3;
            }
            scaled += all;
        }
    return {differing, scaled};
}

}  // namespace

// Reads the colours from the finished pixels instead of the draw list, so it also notices a tint
// that is set on a primitive but lost while drawing.
TEST_F(ShipSelectWindowTest, GreyRowNamesAndARedPriceAreDrawnSo)
{
    SetPurse(1500);
    CBuyShipWindow* window = OpenBuy(Ships({Ship(0, 2, TRUE, 5000), Ship(0, 3, TRUE, 5000)}));
    ASSERT_NE(window, nullptr);
    // The update runs before the frames are taken, so that pending window work is part of the
    // picture.
    const auto draw = [&](const char* name) {
        windows_.Update();
        return DrawWindowFrames(2, name);
    };
    // The second row enabled, then the same ship disabled: its name turns
    // from white to 0xFF909090.
    const d3d9test::Pixels white = draw("ship_row_enabled");
    window->GetList().SetShips(Ships({Ship(0, 2, TRUE, 5000), Ship(0, 3, FALSE, 5000)}));
    const d3d9test::Pixels grey = draw("ship_row_disabled");
    CSelectListItem* row = window->GetList().GetItemAt(1);
    ASSERT_NE(row, nullptr);
    // Both pointers are checked first, because the next line reads the rectangle through them.
    ASSERT_NE(row->GetPrim(CListCommandShipItem::PART_NAME).primitive, nullptr);
    const RECT name = row->GetPrim(CListCommandShipItem::PART_NAME).primitive->GetScreenRect();
    const auto [namePixels, greyed] = ScaledPixels(white, grey, name, {0x90, 0x90, 0x90});
    // A minimum of changed pixels is needed: if nothing had changed, both counts would be 0 and
    // the equality below would pass on its own.
    EXPECT_GT(namePixels, 10);
    EXPECT_EQ(greyed, namePixels);

    // The price of the first ship with 1,500 gold, then with 9,999: red
    // (0xFFFF8080) while the gold is short.
    const RECT price = [&] {
        // The gold row is a CGoldPoly under the same id, so the user value 0 is needed to single
        // out the price. Without a match the rectangle is empty, which the width check then
        // catches.
        const CRyDrawLink* list = window->GetDrawLink(CRyBaseWindow::LIST_CLIENT);
        for (CDrawPrimitive* p = list->First(); p; p = list->Next(p))
            if (dynamic_cast<const CGoldPoly*>(p) && p->GetUserValue() == 0 &&
                p->GetId() == CSelectShipBaseWindow::VALUES_ID)
                return p->GetScreenRect();
        return RECT{};
    }();
    ASSERT_GT(price.right - price.left, 0);
    const d3d9test::Pixels shortOfGold = draw("ship_buy_price_short");
    SetPurse(9999);
    // The selection is set and announced by hand, so that the window handles it anew and judges
    // the price against the changed purse.
    window->GetList().SetCurSel(0);
    window->PostCommand(CSelectShipBaseWindow::ID_LIST, CListBaseChild::CODE_SELECT, 0);
    Settle();
    const d3d9test::Pixels enough = draw("ship_buy_price_enough");
    // The untinted frame has to come first, so the order here is the reverse of the order in which
    // the two were drawn.
    const auto [pricePixels, reddened] = ScaledPixels(enough, shortOfGold, price, {0xFF, 0x80, 0x80});
    EXPECT_GT(pricePixels, 10);
    EXPECT_EQ(reddened, pricePixels);
}

// Opening the popup hides the window without ending its command. The title changes with it, and
// both come back when the popup closes.
TEST_F(ShipSelectWindowTest, PartsButtonSwapsTheWindowForThePopupUntilItCloses)
{
    CTitleWindowHolder titles;
    CRyShipData first = Ship(1, 2);
    CRyShipData second = Ship(2, 3);
    CSellShipWindow* window = OpenSell(Ships({first, second}));
    ASSERT_NE(window, nullptr);
    Select(window, 1);
    window->PostCommand(CSelectShipBaseWindow::ID_PARTS, 0, 0);
    Settle();
    CShipPartsPopupWindow& popup = window->GetPartsPopup();
    ASSERT_TRUE(popup.HasParentOrChild());
    EXPECT_TRUE(popup.IsWindowVisible());
    EXPECT_FALSE(window->IsWindowVisible());
    EXPECT_EQ(GetTitleWindowImage(), 29);
    EXPECT_EQ(GetTitleWindowText(), 2704);
    // The second ship has no part slots yet: code 74 asks for ship 2.
    const auto asked = TakeRequests(1);
    // Fatal, because the request is indexed next.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(Blank(asked[0]), "11 04 00 4A SS SS 00 01 00 00 01 00 00 00 02");
    EXPECT_FALSE(popup.IsBuilt());
    // The parts answer reaches the popup through the window.
    CRyShipData parts = Ship(2, 3);
    // Two sail slots give buttons 0 and 1 only, and the sail goes into slot 1. That is why slot 2
    // must have no button in the checks below.
    parts.SetSailSlots(2);
    CShipPartsData sail;
    sail.SetItemId(600001);
    sail.SetSlot(1);
    parts.GetPartsArray().Add(sail);
    CShipInfo look;
    SCommandWindowAnswer answer;
    // The answer holds plain pointers to these two locals, so they have to stay alive until it has
    // been handled.
    answer.records = {&parts, &look};
    controller_.DeliverShipListValues(std::move(answer));
    Frames(2);
    ASSERT_TRUE(popup.IsBuilt());
    EXPECT_EQ(popup.GetSlots().GetSlot(1).GetItemId(), 600001);
    EXPECT_TRUE(popup.GetSlots().GetButton(1)->HasParentOrChild());
    EXPECT_FALSE(popup.GetSlots().GetButton(2)->HasParentOrChild());
    // Its close button gives the window and its title back.
    popup.PostCommand(CShipPartsPopupWindow::ID_OK, 0, 0);
    Settle();
    EXPECT_FALSE(popup.HasParentOrChild());
    EXPECT_TRUE(window->IsWindowVisible());
    // The sell window's own title image and text are set again; hiding the popup alone would leave
    // 29 and 2704 in place.
    EXPECT_EQ(GetTitleWindowImage(), 40);
    EXPECT_EQ(GetTitleWindowText(), 3717);
    EXPECT_NE(Window<CSellShipWindow>(30004), nullptr);
}
