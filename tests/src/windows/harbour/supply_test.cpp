// The supply window opened through the controller's opener as the supply
// information does: the hold and the amount cells, the days of provisions,
// the automatic fill, the after cells, the buy rule and the request the test
// game server receives.
#include "windows/harbour/supplywindow.h"

#include <gtest/gtest.h>

#include "data/clientflags.h"
#include "harbour_fixture.h"

namespace {

// One row of a test's goods list: the amount already on board and the unit price, which Supply
// copies into a goods entry.
struct SGoods {
    WORD onBoard;
    SHORT price;
};

// Builds the supply information for one test. The goods get their ids by position, 1400100,
// 1400200 and so on, so the order of the list decides which id a test must pass to SelectGoods.
// The fleet load is taken as given and not summed from the goods; what it holds beyond them is the
// other load.
CSupplyData Supply(WORD capacity, WORD fleetLoad, WORD sailors, std::initializer_list<SGoods> goods)
{
    CSupplyData data;
    data.m_wValues[0] = capacity;
    data.m_wValues[1] = fleetLoad;
    data.m_wValues[2] = sailors;
    LONG id = 1400100;
    for (const SGoods& g : goods) {
        CSupplyData::CGoods entry;
        entry.m_nGoodsId = id;
        entry.m_strName = u"Supply";
        entry.m_wAmount = g.onBoard;
        entry.m_llUnitPrice = g.price;
        data.m_goods.Add(entry);
        id += 100;
    }
    return data;
}

class SupplyWindowTest : public harbourtest::HarbourWindowTest {
protected:
    void SetUp() override
    {
        HarbourWindowTest::SetUp();
        // A fatal failure in the base SetUp returns from that call alone, so it has to be checked
        // here before the fixture is used further.
        if (HasFatalFailure()) return;
        // Static, so the table is made at the first SetUp and reused by the later tests.
        static const CFormatMessageMap* const messages =
            testsupport::MakeNumberedMessages({401, 407, 409, 424, 503, 762, 1139, 2703, 2707, 9553});
        CDataContext::Current().SetGameMessageMap(0, messages);
        // Enough money that the price does not disturb the tests about amounts; the buying test
        // sets a smaller purse.
        SetPurse(100000);
    }
    // Gives null both when the controller refuses the data and when no supply window is found
    // after settling, so callers check the result before using it.
    CSelectSupplyWindow* Open(const CSupplyData& data, int code = CSelectSupplyWindow::COMMAND_CODE)
    {
        const SCommandTarget target{SCommandTarget::KIND_CHARACTER, uitest::kFacilityCharacter};
        if (!controller_.OpenSelectSupplyWindow(target, code, data, {})) return nullptr;
        Settle();
        return Window<CSelectSupplyWindow>(CSelectSupplyWindow::WINDOW_ID);
    }
    // The index is the good's position in the list given to Supply. The result is dereferenced
    // unchecked, so it must be in range.
    static const CSupplyAfterData& After(CSelectSupplyWindow& w, int i) { return *w.GetAfter().GetAt(i); }
    // An index without a cell gives false, the same as a disabled cell.
    static bool CellEnabled(CSelectGridChild& grid, int index)
    {
        CSelectGridItem* item = grid.GetItemAt(index);
        return item && !item->IsDisabled();
    }
    // Presses the amount cell (0 to 3: 1, 5, 10, 50) as the grid reports it.
    void Press(CSelectSupplyWindow& w, int id, int index)
    {
        // The command code is 0 and the cell's index travels as the last argument. The after cells
        // report the same way, so their presses go through here too.
        w.PostCommand(id, 0, index);
        Settle();
    }
};

TEST_F(SupplyWindowTest, OtherLoadAndTheFiftyCellFollowTheHold)
{
    // Capacity 300, fleet load 120, 100 supplies on board: other load 20.
    CSelectSupplyWindow* window = Open(Supply(300, 120, 10, {{60, 1}, {40, 1}, {0, 1}, {0, 1}}));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetOtherLoad(), 20);
    EXPECT_EQ(window->GetHoldTotal(), 120);
    CGridSupplyAmtChild& cells = window->GetAmountGrid();
    ASSERT_EQ(cells.GetCount(), 4);
    // 120 + 50 <= 300 three times over: 270.
    for (int i = 0; i < 3; ++i) {
        // The hold stands at 120, 170 and 220 before the three presses, so 50 more fits each time.
        EXPECT_TRUE(CellEnabled(cells, 3)) << i;
        Press(*window, CSelectSupplyWindow::ID_AMOUNTS, 3);
    }
    EXPECT_EQ(window->GetHoldTotal(), 270);
    // No good was selected by the test, so the presses went to the first one, selected from the
    // start.
    EXPECT_EQ(After(*window, 0).m_nAdded, 150);
    // 270 + 50 > 300: only 1, 5 and 10 are left; 300 exactly keeps 10.
    EXPECT_FALSE(CellEnabled(cells, 3));
    EXPECT_TRUE(CellEnabled(cells, 2));
    // Three presses of the 10 cell: 270, 280, 290, 300. The last one fills the hold to the brim
    // and is still accepted.
    Press(*window, CSelectSupplyWindow::ID_AMOUNTS, 2);
    Press(*window, CSelectSupplyWindow::ID_AMOUNTS, 2);
    Press(*window, CSelectSupplyWindow::ID_AMOUNTS, 2);
    EXPECT_EQ(window->GetHoldTotal(), 300);
    // With no room left even the cell for a single piece is disabled.
    EXPECT_FALSE(CellEnabled(cells, 0));
}

TEST_F(SupplyWindowTest, DaysAreTheShorterOfTheFirstTwoGoods)
{
    // The fleet load equals 100 + 60, so there is no other load, and the hold is large enough not
    // to limit the presses.
    CSelectSupplyWindow* window = Open(Supply(999, 160, 20, {{100, 1}, {60, 1}, {0, 1}, {0, 1}}));
    ASSERT_NE(window, nullptr);
    // Ten days for each unit per sailor: 100 * 10 / 20 = 50 and 60 * 10 / 20 = 30, and the smaller
    // one counts.
    EXPECT_EQ(window->GetDaysAfter(), 30);
    // The second good selected, 40 more: min(50, 50).
    window->SelectGoods(1400200);
    // Index 2 is the 10 cell, so the second good goes from 60 to 100 and lasts 50 days like the
    // first.
    for (int i = 0; i < 4; ++i) Press(*window, CSelectSupplyWindow::ID_AMOUNTS, 2);
    EXPECT_EQ(After(*window, 1).m_nAdded, 40);
    EXPECT_EQ(window->GetDaysAfter(), 50);
    const auto days = uitest::DrawnMessages(window->GetDrawLink(CRyBaseWindow::LIST_CLIENT), 762);
    ASSERT_EQ(days.size(), 1u);
    EXPECT_EQ(days[0].text, u"762:50/0");

    struct Case {
        LONG total, sailors, days;
    };
    // No sailors are reckoned as one, so 50 units give 500 and not a division by zero. 100 units
    // for one sailor would be 1000 and are capped at 999; 7 units for two give 70 / 2 = 35.
    const Case cases[] = {{50, 1, 500}, {50, 0, 500}, {100, 1, 999}, {100, 20, 50}, {7, 2, 35}};
    for (const Case& c : cases)
        EXPECT_EQ(CSelectSupplyWindow::DaysOf(c.total, c.sailors), c.days) << c.total << " " << c.sailors;
}

TEST_F(SupplyWindowTest, AutomaticFillBalancesThenSharesWhatIsFree)
{
    struct Case {
        WORD capacity, a, b;
        LONG addedA, addedB;
    };
    // Free space is the capacity less both amounts, as in 66 - 55 = 11. Balancing takes 5, the
    // remaining 6 are halved, and both goods end at 33. A single free unit cannot be halved, so it
    // stays unused.
    const Case cases[] = {
        // Free 11, totals 30 and 25: 5 to the second, then 3 each.
        {66, 30, 25, 3, 8},
        // Free 4, equal totals: 2 each.
        {44, 20, 20, 2, 2},
        // Free 1: nothing.
        {41, 20, 20, 0, 0},
        // Full: nothing.
        {40, 20, 20, 0, 0},
    };
    for (const Case& c : cases) {
        CSelectSupplyWindow* window =
            Open(Supply(c.capacity, WORD(c.a + c.b), 10, {{c.a, 1}, {c.b, 1}, {0, 1}, {0, 1}}));
        ASSERT_NE(window, nullptr);
        window->PostCommand(CSelectSupplyWindow::ID_AUTO_FILL, 0, 0);
        Settle();
        EXPECT_EQ(After(*window, 0).m_nAdded, c.addedA) << c.capacity;
        EXPECT_EQ(After(*window, 1).m_nAdded, c.addedB) << c.capacity;
        // The command of this round must be over before the next round opens its own supply
        // window.
        controller_.EndCommand();
        Settle();
    }
}

TEST_F(SupplyWindowTest, AnAfterCellClearsOnlyItsGoodAndOnlyAddedGoodsCanBePressed)
{
    CSelectSupplyWindow* window = Open(Supply(999, 0, 10, {{0, 1}, {0, 1}, {0, 1}, {0, 1}}));
    ASSERT_NE(window, nullptr);
    // Index 1 is the 5 cell, and it goes to the first good. The third good gets 10 below, which
    // leaves the second without any addition between them.
    Press(*window, CSelectSupplyWindow::ID_AMOUNTS, 1);
    window->SelectGoods(1400300);
    Press(*window, CSelectSupplyWindow::ID_AMOUNTS, 2);
    CGridSupplyAfterChild& after = window->GetAfterGrid();
    EXPECT_TRUE(CellEnabled(after, 0));
    EXPECT_FALSE(CellEnabled(after, 1));
    EXPECT_TRUE(CellEnabled(after, 2));
    Press(*window, CSelectSupplyWindow::ID_AFTER, 2);
    // The 5 of the first good survive, although the third good was the selected one when its cell
    // was pressed.
    EXPECT_EQ(After(*window, 0).m_nAdded, 5);
    EXPECT_EQ(After(*window, 2).m_nAdded, 0);
    EXPECT_FALSE(CellEnabled(after, 2));
}

TEST_F(SupplyWindowTest, BuyingSendsTheFourAmountsAndTheRulesGuardIt)
{
    // Replaces the fixture's large purse before the window opens, so that the price limit is
    // within reach of a few presses.
    SetPurse(100);
    CSelectSupplyWindow* window = Open(Supply(999, 0, 10, {{0, 10}, {0, 2}, {0, 1}, {0, 1}}));
    ASSERT_NE(window, nullptr);
    // Nothing added: buy disabled.
    EXPECT_FALSE(ActEnabled(*window));
    // 10 x 10 = 100: exactly the money.
    Press(*window, CSelectSupplyWindow::ID_AMOUNTS, 2);
    EXPECT_EQ(window->GetTotalPrice(), 100);
    EXPECT_TRUE(ActEnabled(*window));
    // One more: 110 is above the money, drawn red.
    Press(*window, CSelectSupplyWindow::ID_AMOUNTS, 0);
    EXPECT_FALSE(ActEnabled(*window));
    const auto price = uitest::Drawn(window->GetDrawLink(CRyBaseWindow::LIST_CLIENT), 0x80000000u);
    bool red = false;
    // Several things may be drawn under this mask; one of them in red is enough.
    for (const auto& d : price) red = red || d.colour == 0xFFFF8080;
    EXPECT_TRUE(red);
    window->SelectGoods(1400200);
    // 50 at 2 each cost 100. Together with the 110 of the first good that is too much, so the
    // first good is cleared below, which brings the total back to exactly 100.
    Press(*window, CSelectSupplyWindow::ID_AMOUNTS, 3);
    window->SelectGoods(1400100);
    Press(*window, CSelectSupplyWindow::ID_AFTER, 0);
    EXPECT_TRUE(ActEnabled(*window));
    window->SelectGoods(1400400);
    Press(*window, CSelectSupplyWindow::ID_AMOUNTS, 1);
    window->PostCommand(CSelectSupplyWindow::ID_BUY, 0, 0);
    Settle();
    EXPECT_EQ(Window<CSelectSupplyWindow>(CSelectSupplyWindow::WINDOW_ID), nullptr);
    EXPECT_TRUE(controller_.IsWaiting());
    const auto sent = TakeRequests(1);
    ASSERT_EQ(sent.size(), 1u);
    // Code 14, the target, then 0, 50, 0 and 5 as 16-bit amounts.
    EXPECT_EQ(Blank(sent[0]), "11 04 00 0E SS SS 00 01 00 00 02 00 00 00 32 00 00 00 05");
}

TEST_F(SupplyWindowTest, RememberedAmountsFillBackAndCancelSendsNothing)
{
    CSelectSupplyWindow* window = Open(Supply(999, 30, 10, {{10, 1}, {20, 1}, {0, 1}, {0, 1}}));
    ASSERT_NE(window, nullptr);
    Press(*window, CSelectSupplyWindow::ID_AMOUNTS, 2);
    window->PostCommand(CSelectSupplyWindow::ID_REMEMBER, 0, 0);
    Settle();
    // What is remembered is the total after buying and not the addition: 10 on board + 10 added
    // for the first good, 20 + 0 for the second.
    EXPECT_EQ(GetClientFlags().GetSupplyAmount(0), 20);
    EXPECT_EQ(GetClientFlags().GetSupplyAmount(1), 20);
    // Takes the additions away again, so that the fill below starts from the amounts on board.
    window->PostCommand(CSelectSupplyWindow::ID_CLEAR, 0, 0);
    Settle();
    EXPECT_EQ(window->GetSuppliesAdded(), 0);
    // Fill back: 20 - 10 of the first, nothing of the second (20 on board).
    window->PostCommand(CSelectSupplyWindow::ID_FILL_REMEMBERED, 0, 0);
    Settle();
    EXPECT_EQ(After(*window, 0).m_nAdded, 10);
    EXPECT_EQ(After(*window, 1).m_nAdded, 0);
    // Drops the sounds of the steps so far; the check after closing then sees the closing sound
    // alone.
    TakeSounds();
    window->Close(1);
    Settle();
    EXPECT_EQ(TakeSounds(), std::vector<int>{1537});
    EXPECT_EQ(Window<CSelectSupplyWindow>(CSelectSupplyWindow::WINDOW_ID), nullptr);
    EXPECT_FALSE(controller_.IsWaiting());
    EXPECT_EQ(PendingRequestCount(), 0u);
}

TEST_F(SupplyWindowTest, SupplyInformationWithFewerThanFourGoodsOpensNothing)
{
    // Three goods are refused, and the check below makes sure that no command stays active after
    // the refusal.
    EXPECT_EQ(Open(Supply(100, 0, 1, {{1, 1}, {1, 1}, {1, 1}})), nullptr);
    EXPECT_FALSE(controller_.IsCommandActive());
    // The same values with a fourth good do open, so it is the number of goods that decides.
    EXPECT_NE(Open(Supply(100, 0, 1, {{1, 1}, {1, 1}, {1, 1}, {1, 1}})), nullptr);
}

}  // namespace
