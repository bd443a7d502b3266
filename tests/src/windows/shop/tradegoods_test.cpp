// The trade goods windows as the controller opens them: details fetched in
// bounded requests, packages planned against stock and hold, the gold and
// capacity limits, the sale list with its gold limit, the price factor, the
// plan's bytes on the wire, and the total drawn on the OpenGL backend.
#include <cstdlib>

#include "data/formatmsg.h"
#include "draw2d/drawmanagers.h"
#include "hud/tips/tradetips.h"
#include "settings/keystate.h"
#include "user/backend.h"
#include "user/mfc_winapp.h"
#include "user/mfc_wnd.h"
#include "text_tables.h"
#include "ui/screenoverlays.h"
#include "trade_fixture.h"

namespace {

using namespace tradetest;
using testsupport::Hex;
using testsupport::ToHex;

// The ids are consecutive, so kSilk + 1 is kSpice and the ranges built from them below can
// overlap. In hex, silk is 00 15 5C C1 and spice 00 15 5C C2, as they appear in the expected wire
// bytes.
constexpr LONG kSilk = 1400001;
constexpr LONG kSpice = 1400002;

// ---- Details -----------------------------------------------------------------------------------

TEST_F(TradeWindowTest, DetailsGoOutFiftyAtATimeOneRequestAtATime)
{
    // 60 shop goods and 3 cargo entries, none announced.
    std::vector<SGoods> goods;
    // The fields are the goods id, the record index that requests ask by, the stock, the unit
    // price, the first package level and one package price per level from there on.
    for (int i = 0; i < 60; ++i) goods.push_back({kSilk + i, BYTE(i), 10, 100, 0, {100}});
    // Each entry is a cargo key, the goods it holds and the quantity. The keys differ from the
    // goods ids because details of the cargo are asked by key.
    const std::vector<SCargo> cargo = {{11, kSilk, 5}, {12, kSpice, 6}, {13, kSilk + 2, 7}};
    // After the lists come the capacity, the load already aboard, the price factor state and,
    // last, the 0 that says no details are announced. With that 0 the window has to ask for them
    // itself.
    CSelectTradeGoodsBuyWindow* window = OpenBuy(goods, cargo, 1000, 0, 100, 0);
    ASSERT_NE(window, nullptr);
    // Whatever opening the window sent is dropped here, so the later checks see the timer's
    // requests alone.
    TakeSent();
    // The serial advances before it is used: from 0x0200 the first request carries 0x0201 and the
    // second 0x0202.
    sock_.SetRequestSerial(0x0200);
    window->OnTimer(16);
    // 17/5, code 16, serial 0x0201, 50 indexes as a counted list of 32-bit
    // values, then a 32-bit count of 3 keys.
    const std::vector<std::string> sent = TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    // Numbers are written high byte first. The list's count takes a single byte, 32 in hex for the
    // 50 indexes, while the count of keys below takes four.
    std::string expected = "11 05 10 02 01 32";
    // Each index is below 256, so three zero bytes and the value itself make up the 32-bit number.
    for (int i = 0; i < 50; ++i) expected += " 00 00 00 " + ToHex(Bytes{BYTE(i)});
    expected += " 00 00 00 03";
    // A cargo entry takes twelve bytes: the key in the first four, then eight that hold 1. All
    // three keys travel in the first request, beside the 50 indexes.
    for (DWORD key : {11u, 12u, 13u}) expected += " 00 00 00 " + ToHex(Bytes{BYTE(key)}) + " 00 00 00 00 00 00 00 01";
    EXPECT_EQ(sent[0], ToHex(Hex(expected)));
    EXPECT_TRUE(window->GetNetWait().IsWindowVisible());
    EXPECT_EQ(window->GetRequestSerial(), 0x0201);
    // While it is answered nothing else goes out.
    window->OnTimer(16);
    EXPECT_TRUE(TakeSent().empty());

    // An answer with another serial is ignored.
    std::vector<SGoods> first(goods.begin(), goods.begin() + 50);
    DeliverBuy(first, cargo, 0x0300, 1);
    // m_dwValue is the state of one goods' details: 0 when not asked for, 1 while asked for, 2
    // once they have arrived. It still reads 1 here, so the answer with serial 0x0300 changed
    // nothing, and it did not end the command either.
    EXPECT_EQ(window->GetShopGoods()[0].m_dwValue, 1u);
    EXPECT_TRUE(controller_.IsCommandActive());
    // The pending serial's answer: the rest goes out in a second request.
    DeliverBuy(first, cargo, 0x0201, 1);
    EXPECT_EQ(window->GetShopGoods()[49].m_dwValue, 2u);
    EXPECT_EQ(window->GetShipGoods()[2].m_wHeld, 7);
    window->OnTimer(16);
    const std::vector<std::string> second = TakeSent();
    ASSERT_EQ(second.size(), 1u);
    // The header alone is compared: serial 0x0202 and a count of 0A, the 10 goods left from 60
    // after the first 50.
    EXPECT_EQ(second[0].substr(0, ToHex(Hex("11 05 10 02 02 0A")).size()), ToHex(Hex("11 05 10 02 02 0A")));
    // The cargo part stays empty because the first answer already covered the three entries.
    DeliverBuy(std::vector<SGoods>(goods.begin() + 50, goods.end()), {}, 0x0202, 1);
    window->OnTimer(16);
    // The lists are filled after both answers are in and the timer has run again; the first goods
    // is then selected without a click.
    EXPECT_TRUE(window->IsBuilt());
    EXPECT_FALSE(window->GetNetWait().IsWindowVisible());
    EXPECT_EQ(window->GetGoodsList().GetCount(), 60);
    EXPECT_EQ(window->GetCargoGrid().GetCount(), 3);
    EXPECT_EQ(window->GetSelectedGoodsId(), kSilk);
}

// The default arguments of OpenBuy stand for announced details, so the window waits instead of
// asking. The same window is opened for each case and given a different answer.
TEST_F(TradeWindowTest, AnnouncedDetailsWaitWithoutARequestAndBadAnswersEndTheCommand)
{
    const std::vector<SGoods> goods = {{kSilk, 4, 10, 100, 0, {100}}};
    struct Case {
        const char* name;
        std::vector<SGoods> answer;
        int result;
        BOOL ends;
    };
    // The goods was opened with record index 4. The third answer brings index 5 with a good result
    // code, so it is the mismatch alone that ends the command there.
    const Case cases[] = {
        {"announced details arrive without a request", goods, 1, FALSE},
        {"a refused answer", goods, 2, TRUE},
        {"an index that was not asked for", {{kSpice, 5, 10, 100, 0, {100}}}, 1, TRUE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSelectTradeGoodsBuyWindow* window = OpenBuy(goods, {});
        ASSERT_NE(window, nullptr);
        TakeSent();
        window->OnTimer(16);
        EXPECT_TRUE(TakeSent().empty());
        // No request went out, so there is no serial to match and the answer carries 0.
        DeliverBuy(c.answer, {}, 0, c.result);
        EXPECT_EQ(controller_.IsCommandActive(), !c.ends);
        // 30006 is the id the controller finds the buy window by. The window has to go together
        // with the command.
        EXPECT_EQ(controller_.FindWindow(30006) == nullptr, c.ends);
        // The first case leaves its command active, and it has to end before the next pass opens a
        // window. In the other two cases the command has already ended by this point.
        controller_.EndCommand();
    }
}

TEST_F(TradeWindowTest, ADetailsRequestThatCannotBeSentShowsTheErrorAndItsDismissalEndsTheCommand)
{
    // A controller over a socket that was never set up: every send fails.
    CRySocket offline;
    // The fixture's own controller has a working socket, so this test needs a second one. It
    // shares the core, the host and the scene, and the socket is declared first so that it
    // outlives the controller.
    CCommandController controller(&offline, &core_);
    controller.SetHost(&host_);
    controller.SetHud(&host_);
    controller.SetWorld(&host_);
    controller.SetCommunity(&host_);
    controller.Attach(scene_);
    CTradeGoodsBuyData data;
    data.m_shopGoods.SetSize(1);
    // One goods and one cargo key are enough to give the request something of both sorts to mark,
    // which lets the checks below see that both marks are taken back.
    data.m_shopGoods[0].m_byRecord = 4;
    data.m_shipGoods.SetSize(1);
    data.m_shipGoods[0].m_dwValue[0] = 9;
    // The data is moved into the controller and must not be read afterwards. The count in the
    // ASSERT is the result of a successful opening.
    ASSERT_EQ(controller.OpenSelectTradeGoodsBuyWindow({0, kSailor}, 16, std::move(data)), 1);
    auto* window = dynamic_cast<CSelectTradeGoodsBuyWindow*>(controller.FindWindow(30006));
    ASSERT_NE(window, nullptr);
    window->OnTimer(16);
    EXPECT_TRUE(window->IsErrorShown());
    // What was marked is no longer waited for.
    EXPECT_EQ(window->GetShopGoods()[0].m_dwValue, 0u);
    EXPECT_EQ(window->GetShipGoods()[0].m_dwDetail, 0u);
    // A failed send must leave no request pending, or the window would go on waiting for an answer
    // that cannot come.
    EXPECT_FALSE(window->IsRequestPending());
    EXPECT_FALSE(window->IsBuilt());
    // Nothing more is tried while the error shows; its dismissal ends the
    // command.
    window->OnTimer(16);
    // If the timer had tried again, the goods would be marked 1 or the command would have ended.
    EXPECT_EQ(window->GetShopGoods()[0].m_dwValue, 0u);
    EXPECT_TRUE(controller.IsCommandActive());
    // The error box reports its dismissal to its parent as a command, so the test passes that
    // command directly instead of clicking.
    window->OnCommand(CCommandBaseWindow::ID_ERROR_BOX, 0, 0);
    EXPECT_FALSE(controller.IsCommandActive());
    EXPECT_EQ(controller.FindWindow(30006), nullptr);
    EXPECT_FALSE(controller.IsWaiting());
    // The scene belongs to the fixture and outlives this local controller, so the controller has
    // to leave it before the function returns.
    controller.Detach(scene_);
}

// ---- Packages ---------------------------------------------------------------------------------

TEST_F(TradeWindowTest, PackagesFollowTheStockAndTheHoldsFifteenKinds)
{
    // Silk: 150 in stock, levels 5 to 7 (50, 100, 200 units).
    CSelectTradeGoodsBuyWindow* window = OpenBuiltBuy({{kSilk, 0, 150, 100, 5, {500, 1000, 2000}}}, {});
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->GetPackageGrid().GetCount(), 3);
    // m_nFlag tells whether a package can be bought now. A stock of 150 covers the packages of 50
    // and 100 but not the one of 200, and the cell of that last one is disabled to match.
    EXPECT_TRUE(Package(*window, 5)->m_nFlag);
    EXPECT_TRUE(Package(*window, 6)->m_nFlag);
    EXPECT_FALSE(Package(*window, 7)->m_nFlag);
    EXPECT_TRUE(window->GetPackageGrid().GetItemAt(2)->IsDisabled());
    window->OnCommand(CSelectTradeGoodsBuyWindow::ID_PACKAGES, 0, 1);  // the 100 package
    // The stock shown falls as soon as a package is planned: 150 - 100 = 50. That still covers the
    // package of 50 exactly, so a package equal to the stock is allowed, while the one of 100 is
    // now out of reach.
    EXPECT_EQ(window->GetShopData().GetHead()->m_nStock, 50);
    EXPECT_TRUE(Package(*window, 5)->m_nFlag);
    EXPECT_FALSE(Package(*window, 6)->m_nFlag);
    // A disabled package adds nothing.
    window->OnCommand(CSelectTradeGoodsBuyWindow::ID_PACKAGES, 0, 1);
    EXPECT_EQ(window->GetCargo().GetHead()->GetPackageUnitsTotal(), 100u);
    controller_.EndCommand();

    // Fifteen kinds in the hold: a new goods' packages are disabled, a goods
    // in the hold can still be bought.
    std::vector<SCargo> hold;
    // The goods run from kSpice to kSpice + 14, fifteen different kinds. Silk lies just below that
    // range, so it would be a sixteenth, while kSpice + 4 is already aboard.
    for (int i = 0; i < 15; ++i) hold.push_back({DWORD(20 + i), kSpice + i, 3});
    window = OpenBuiltBuy({{kSilk, 0, 500, 100, 3, {1000}}, {kSpice + 4, 1, 500, 100, 3, {1000}}}, hold);
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->HasRoomForGoods());
    EXPECT_FALSE(Package(*window, 3)->m_nFlag);
    // AddPackage is called directly here, past the disabled cell. The count must stay at 15, so
    // the limit holds without the grid.
    window->AddPackage(*Package(*window, 3), 1);
    EXPECT_EQ(window->GetCargo().GetCount(), 15);
    // The package grid belongs to the selected goods, so the second row has to be selected before
    // its flag can be read.
    window->OnCommand(CSelectTradeGoodsBuyWindow::ID_GOODS, CListBaseChild::CODE_SELECT, 1);
    EXPECT_EQ(window->GetSelectedGoodsId(), kSpice + 4);
    EXPECT_TRUE(Package(*window, 3)->m_nFlag);
}

TEST_F(TradeWindowTest, APlanShowsInTheCellAndTheTotalAndCancellingKeepsOnlyTheHold)
{
    CSelectTradeGoodsBuyWindow* window =
        OpenBuiltBuy({{kSilk, 0, 500, 100, 3, {1000}}, {kSpice, 1, 500, 100, 3, {700}}}, {{31, kSpice, 4}});
    ASSERT_NE(window, nullptr);
    // The cargo entry without a plan is grey and cannot be clicked.
    window->GetCargoGrid().OnUpdate(0);
    CSelectGridItem* held = window->GetCargoGrid().GetItemAt(0);
    EXPECT_TRUE(held->IsDisabled());
    ASSERT_NE(held->GetPrim(2).primitive, nullptr);
    EXPECT_EQ(held->GetPrim(2).primitive->GetColour(), 0xFF909090u);

    // Two level-3 packages of silk at 1,000.
    window->OnCommand(CSelectTradeGoodsBuyWindow::ID_PACKAGES, 0, 0);
    window->OnCommand(CSelectTradeGoodsBuyWindow::ID_PACKAGES, 0, 0);
    const CTradeShipData* silk = window->FindCargo(kSilk);
    ASSERT_NE(silk, nullptr);
    // Two packages of 10 units with no silk in the hold make 20. The total load is 20 as well, so
    // the 4 spice already held are not counted in it.
    EXPECT_EQ(silk->GetUnitsWithHeld(), 20);
    EXPECT_EQ(window->GetTotalPrice(), 2000);
    EXPECT_EQ(window->GetTotalLoad(), 20u);
    // The plan added an entry for silk behind the held spice, which is why the new cell has index
    // 1.
    ASSERT_EQ(window->GetCargoGrid().GetCount(), 2);
    CSelectGridItem* cell = window->GetCargoGrid().GetItemAt(1);
    window->GetCargoGrid().OnUpdate(0);
    ASSERT_NE(cell->GetPrim(1).primitive, nullptr);
    EXPECT_EQ(static_cast<CNumPoly*>(cell->GetPrim(1).primitive)->GetValue(), 20u);
    EXPECT_FALSE(cell->IsDisabled());
    EXPECT_TRUE(Enabled(*window, CSelectTradeGoodsBuyWindow::ID_CANCEL_ALL));

    // Spice planned on the held entry: cancelling keeps the entry with its
    // quantity; cancelling silk removes the entry the plan made.
    window->OnCommand(CSelectTradeGoodsBuyWindow::ID_GOODS, CListBaseChild::CODE_SELECT, 1);
    window->OnCommand(CSelectTradeGoodsBuyWindow::ID_PACKAGES, 0, 0);
    // A held entry takes the plan on top of its own quantity, 4 + 10 = 14, and no second entry is
    // made for the same goods. The shop's stock goes from 500 to 490.
    EXPECT_EQ(window->FindCargo(kSpice)->GetUnitsWithHeld(), 14);
    EXPECT_EQ(window->GetShopData().FindByGoodsId(kSpice)->m_nStock, 490);
    // Clicking a cargo cell takes back the plan of that entry. The 10 units return to the stock,
    // and silk's plan is untouched until CancelAll.
    window->OnCommand(CSelectTradeGoodsBuyWindow::ID_CARGO, 0, 0);
    ASSERT_NE(window->FindCargo(kSpice), nullptr);
    EXPECT_EQ(window->FindCargo(kSpice)->GetUnitsWithHeld(), 4);
    EXPECT_EQ(window->GetShopData().FindByGoodsId(kSpice)->m_nStock, 500);
    window->CancelAll();
    EXPECT_EQ(window->FindCargo(kSilk), nullptr);
    EXPECT_EQ(window->GetShopData().FindByGoodsId(kSilk)->m_nStock, 500);
    // The spice entry remains because it stands for real cargo. The silk entry existed for the
    // plan alone, so it goes with it.
    EXPECT_EQ(window->GetCargo().GetCount(), 1);
    EXPECT_EQ(window->GetTotalPrice(), 0);
    EXPECT_FALSE(Enabled(*window, CSelectTradeGoodsBuyWindow::ID_CANCEL_ALL));
}

// ---- Limits -----------------------------------------------------------------------------------

TEST_F(TradeWindowTest, BuyNeedsTheGoldAndTheRoom)
{
    // Each case sits on or one below a limit, so a strict comparison in place of an inclusive one
    // would show. The load aboard is 100, and 100 + 20 fills a capacity of 120 exactly.
    struct Case {
        const char* name;
        LONG gold;
        DWORD capacity;
        BOOL enabled;
    };
    // Two packages of 10 units at 1,000: 2,000 gold and 20 units of room.
    const Case cases[] = {
        {"enough of both", 2000, 120, TRUE},
        {"gold one short", 1999, 120, FALSE},
        {"room one short", 5000, 119, FALSE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        core_.GetMyCharacter()->SetMoney(c.gold);
        CSelectTradeGoodsBuyWindow* window = OpenBuiltBuy({{kSilk, 0, 500, 100, 3, {1000}}}, {}, c.capacity, 100);
        ASSERT_NE(window, nullptr);
        // With no plan there is nothing to buy, so the button starts disabled even when gold and
        // room are enough.
        EXPECT_FALSE(Enabled(*window, CSelectTradeGoodsBuyWindow::ID_ACT));
        window->OnCommand(CSelectTradeGoodsBuyWindow::ID_PACKAGES, 0, 0);
        window->OnCommand(CSelectTradeGoodsBuyWindow::ID_PACKAGES, 0, 0);
        EXPECT_EQ(window->CanBuy(), c.enabled);
        EXPECT_EQ(Enabled(*window, CSelectTradeGoodsBuyWindow::ID_ACT), c.enabled);
        controller_.EndCommand();
    }
}

TEST_F(TradeWindowTest, ASaleMayTakeTheGoldToTheLimitButNotPast)
{
    // The limit is 100,000,000 and may be reached: 99,999,000 + 1,000 lands on it, while 1,001
    // goes one past.
    core_.GetMyCharacter()->SetMoney(99999000);
    struct Case {
        LONGLONG unitPrice;
        BOOL allowed;
    };
    for (const Case& c : {Case{1000, TRUE}, Case{1001, FALSE}}) {
        SCOPED_TRACE(c.unitPrice);
        // A sale entry is its key, the goods, the count, the unit price and the average cost. With
        // one unit the total equals the price, the profit is the price less 500, and the load
        // falls by 1 to 99.
        CSelectTradeGoodsSellWindow* window = OpenBuiltSell({{7, kSilk, 1, c.unitPrice, 500}});
        ASSERT_NE(window, nullptr);
        EXPECT_FALSE(Enabled(*window, CSelectTradeGoodsSellWindow::ID_ACT));
        window->OnCommand(CSelectTradeGoodsSellWindow::ID_MOVE_ALL, 0, 0);
        EXPECT_EQ(window->GetSaleTotal(), c.unitPrice);
        EXPECT_EQ(window->GetProfit(), c.unitPrice - 500);
        EXPECT_EQ(window->GetLoadAfterSale(), 99u);
        EXPECT_EQ(window->CanSell(), c.allowed);
        // The goods may be put up for sale even when the total is too high. It is the sale button
        // that stays disabled.
        EXPECT_EQ(Enabled(*window, CSelectTradeGoodsSellWindow::ID_ACT), c.allowed);
        controller_.EndCommand();
    }
}

TEST_F(TradeWindowTest, HeldEntriesMoveWholeOrByTheAskedAmountAndMergeBackInOrder)
{
    // The window reads this client flag when it opens, so it is set first; the option button for a
    // part amount is then checked.
    GetClientFlags().Set(CSelectTradeGoodsSellWindow::FLAG_ASK_AMOUNT, TRUE);
    CSelectTradeGoodsSellWindow* window =
        OpenBuiltSell({{1, kSilk, 5, 100, 250}, {2, kSpice, 1, 300, 100}, {3, kSilk + 2, 4, 10, 8}});
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(static_cast<CDxButton*>(window->GetDlgItem(CSelectTradeGoodsSellWindow::ID_OPTION_PART))->GetCheck());
    // A count of 1 moves whole with the asking flag set.
    window->OnCommand(CSelectTradeGoodsSellWindow::ID_HELD, 0, 1);
    EXPECT_FALSE(window->GetCalculator().HasParentOrChild());
    ASSERT_EQ(window->GetSale().GetCount(), 1);
    EXPECT_EQ(window->GetSale().GetHead()->m_nGoodsId, kSpice);
    // A larger one asks: 3 of the 5 silk move.
    window->OnCommand(CSelectTradeGoodsSellWindow::ID_HELD, 0, 0);
    CRyCalcWin& calc = window->GetCalculator();
    ASSERT_TRUE(calc.HasParentOrChild());
    EXPECT_EQ(calc.GetParam().maximum, 5u);
    EXPECT_EQ(calc.GetParam().minimum, 1u);
    // ID_1 + 2 is the key for the digit 3. On OK the calculator's own user value is handed back,
    // which tells the window which entry the amount is for.
    calc.OnCommand(CRyCalcWin::ID_1 + 2, 0, 0);
    window->OnCommand(CSelectTradeGoodsSellWindow::ID_CALC, CRyCalcWin::CODE_OK, int(calc.GetParam().user));
    EXPECT_FALSE(calc.HasParentOrChild());
    ASSERT_EQ(window->GetSale().GetCount(), 2);
    // Spice went up for sale first, so the silk joins the list at its tail. The entry is split: 3
    // for sale and 2 of the 5 left in the hold.
    EXPECT_EQ(window->GetSale().GetTail()->m_wCount, 3);
    EXPECT_EQ(window->GetHeld().GetHead()->m_wCount, 2);
    // Returning merges the part back; the held list keeps its first order.
    window->ReturnAllFromSale();
    // Counts and order are compared together. The silk's 2 and 3 must come back as one entry of 5,
    // and spice must return to its place between the others although it was sold first.
    std::vector<std::pair<LONG, WORD>> held;
    for (POSITION pos = window->GetHeld().GetHeadPosition(); pos;) {
        const CTradeSellShipData* e = window->GetHeld().GetNext(pos);
        held.emplace_back(e->m_nGoodsId, e->m_wCount);
    }
    EXPECT_EQ(held, (std::vector<std::pair<LONG, WORD>>{{kSilk, 5}, {kSpice, 1}, {kSilk + 2, 4}}));
    EXPECT_TRUE(window->GetSale().IsEmpty());
    // The whole-entry option clears the flag: any entry then moves whole.
    auto* whole = static_cast<CDxButton*>(window->GetDlgItem(CSelectTradeGoodsSellWindow::ID_OPTION_WHOLE));
    // A real click would check the button and then send the command. Here the test does both steps
    // itself, since the handler reacts to the command.
    whole->SetCheck(1);
    window->OnCommand(CSelectTradeGoodsSellWindow::ID_OPTION_WHOLE, 0, 0);
    EXPECT_FALSE(GetClientFlags().IsSet(CSelectTradeGoodsSellWindow::FLAG_ASK_AMOUNT));
    window->OnCommand(CSelectTradeGoodsSellWindow::ID_HELD, 0, 0);
    EXPECT_FALSE(window->GetCalculator().HasParentOrChild());
    EXPECT_EQ(window->GetSale().GetHead()->m_wCount, 5);
}

// The sale window as a hand uses it: the mouse comes over a held cell and
// rests a frame, then is pressed and let go there; the same on the move-all
// button. The messages go through the window manager, as the client's
// frame hands them on.
TEST_F(TradeWindowTest, MouseClicksOnAHeldCellAndOnMoveAllPutTheGoodsUpForSale)
{
    // With asking off, the silk of 5 can move on one click; with it on, the click would open the
    // calculator instead.
    GetClientFlags().Set(CSelectTradeGoodsSellWindow::FLAG_ASK_AMOUNT, FALSE);
    CSelectTradeGoodsSellWindow* window =
        OpenBuiltSell({{1, kSilk, 5, 100, 250}, {2, kSpice, 1, 300, 100}, {3, kSilk + 2, 4, 10, 8}});
    ASSERT_NE(window, nullptr);
    windows_.Update();
    // The point is taken by value, so turning it into screen coordinates leaves the caller's copy
    // alone. The system cursor, the cursor manager and the messages must all name the same place,
    // and a frame runs between the move and the press so that the hover is settled before the
    // button goes down.
    const auto click = [&](CDxWindow& control, POINT at) {
        control.ClientToScreen(&at);
        SetCursorPos(at.x, at.y);
        GetCursorManager().SetPosition(device_, at);
        windows_.OnMouseMove(0, at);
        windows_.Update();
        window->OnTimer(16);
        windows_.OnLButtonDown(MK_LBUTTON, at);
        windows_.OnLButtonUp(0, at);
        windows_.Update();
        window->OnTimer(16);
    };
    // The goods picture of the first held cell (the silk of 5, first in the
    // list's order).
    CSelectGridItem* first = window->GetHeldGrid().GetItemAt(0);
    ASSERT_NE(first, nullptr);
    const RECT cell = first->GetCell();
    // Six pixels in from the cell's corner is enough to land on the picture and away from the
    // cell's edge.
    click(window->GetHeldGrid(), POINT{cell.left + 6, cell.top + 6});
    ASSERT_EQ(window->GetSale().GetCount(), 1);
    EXPECT_EQ(window->GetSale().GetHead()->m_nGoodsId, kSilk);
    EXPECT_EQ(window->GetSale().GetHead()->m_wCount, 5);
    EXPECT_EQ(window->GetHeld().GetCount(), 2);
    // Move all takes the other two.
    CDxWindow* moveAll = window->GetDlgItem(CSelectTradeGoodsSellWindow::ID_MOVE_ALL);
    ASSERT_NE(moveAll, nullptr);
    const RECT button = moveAll->GetRect();
    // GetRect gives the button's place in its parent, while click expects a point relative to the
    // control. Half the width and half the height are its middle in those terms.
    click(*moveAll, POINT{(button.right - button.left) / 2, (button.bottom - button.top) / 2});
    EXPECT_EQ(window->GetSale().GetCount(), 3);
    EXPECT_TRUE(window->GetHeld().IsEmpty());
}

TEST_F(TradeWindowTest, WithCtrlHeldAHeldEntryMovesWhole)
{
    // The client's main frame with the keyboard focus, Ctrl held through
    // its key messages.
    CWinApp app("TradeWindowTest");
    WNDCLASSEXA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "TradeWindowFrame";
    RegisterClassExA(&wc);
    HWND hwnd = CreateWindowExA(0, "TradeWindowFrame", "f", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 800, 600, nullptr,
                                nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    CWnd frame;
    // The handle is set by hand, since the window was created directly and not through CWnd. The
    // main window pointer then leads from the application to the frame.
    frame.m_hWnd = hwnd;
    app.m_pMainWnd = &frame;
    SetFocus(hwnd);
    // The key is injected at the platform level and takes effect as its messages are dispatched,
    // so the queue is drained each time. The guard ends the loop after 1,000 messages should the
    // queue never run empty.
    const auto hold = [](bool down) {
        platform::InputKey(VK_CONTROL, platform::ScanCodeOfVirtualKey(VK_CONTROL, nullptr), false, down, false);
        MSG msg;
        for (int guard = 0; guard < 1000 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++guard) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    };
    GetClientFlags().Set(CSelectTradeGoodsSellWindow::FLAG_ASK_AMOUNT, TRUE);
    CSelectTradeGoodsSellWindow* window = OpenBuiltSell({{1, kSilk, 5, 100, 250}, {2, kSpice, 4, 300, 100}});
    ASSERT_NE(window, nullptr);
    hold(true);
    // If Ctrl did not register, the checks below would fail for the wrong reason, so the test
    // stops here.
    ASSERT_TRUE(IsControlKeyHeld());
    // The asking flag is set and the count is 5, so without Ctrl this command would open the
    // calculator.
    window->OnCommand(CSelectTradeGoodsSellWindow::ID_HELD, 0, 0);
    EXPECT_FALSE(window->GetCalculator().HasParentOrChild());
    ASSERT_EQ(window->GetSale().GetCount(), 1);
    EXPECT_EQ(window->GetSale().GetHead()->m_wCount, 5);
    // Released: the next entry asks its amount.
    hold(false);
    // The silk has left the list, so index 0 is now the spice, whose count of 4 is large enough to
    // be asked about.
    window->OnCommand(CSelectTradeGoodsSellWindow::ID_HELD, 0, 0);
    EXPECT_TRUE(window->GetCalculator().HasParentOrChild());
    // The frame is a local that is destroyed before the application object, so the pointer to it
    // is cleared. The handle is cleared too, before the window it names is destroyed.
    app.m_pMainWnd = nullptr;
    frame.m_hWnd = nullptr;
    DestroyWindow(hwnd);
}

// ---- Price factor -------------------------------------------------------------------------------

TEST_F(TradeWindowTest, ThePriceFactorRepricesThePackagesAndThePlan)
{
    // The last argument, 0, is the price factor state in which the button can be used.
    CSelectTradeGoodsBuyWindow* window = OpenBuiltBuy({{kSilk, 0, 500, 12345, 3, {12345}}}, {}, 1000, 0, 0);
    ASSERT_NE(window, nullptr);
    core_.GetMyCharacter()->m_gauge[0].nCurrent = 40;
    core_.GetMyCharacter()->m_gauge[0].nMaximum = 100;
    // A package is planned before the factor is asked for, so the answer has to reprice the plan
    // as well as the package on offer.
    window->OnCommand(CSelectTradeGoodsBuyWindow::ID_PACKAGES, 0, 0);
    TakeSent();
    sock_.SetRequestSerial(0x0400);
    window->OnCommand(CSelectTradeGoodsBuyWindow::ID_PRICE, 0, 0);
    // 17/31: serial, the player's id, the target's id.
    EXPECT_EQ(TakeSent(), (std::vector<std::string>{ToHex(Hex("11 1F 04 01 01 00 00 01 01 00 00 02"))}));
    // The window is disabled until the answer arrives, so the plan cannot change while its prices
    // are being settled.
    EXPECT_FALSE(window->IsWindowEnabled());
    // The answer's values: a word, the state, the cost and the factor.
    SCommandWindowAnswer answer;
    answer.values = {0, 5, 9, 80};
    controller_.DeliverGoodsBuyList(answer);
    EXPECT_TRUE(window->IsWindowEnabled());
    // 12,345 at 80 percent is 9,876, and the price shown is the whole ten 9,880. The planned slot
    // and the total follow, while the goods' unit price keeps its original 12,345.
    EXPECT_EQ(Package(*window, 3)->m_llPrice, 9880);
    EXPECT_EQ(window->FindCargo(kSilk)->GetSlot(3).llPrice, 9880);
    EXPECT_EQ(window->GetTotalPrice(), 9880);
    EXPECT_EQ(window->GetShopData().GetHead()->m_llUnitPrice, 12345);
    EXPECT_EQ(window->GetPriceFactorState(), 5);
    // A second answer only enables the window.
    answer.values = {0, 0, 9, 50};
    controller_.DeliverGoodsBuyList(answer);
    EXPECT_EQ(Package(*window, 3)->m_llPrice, 9880);
}

TEST_F(TradeWindowTest, ThePriceFactorStateShowsTheButtonAndTheGaugeWithTheCostOverlay)
{
    struct Case {
        int state;
        BOOL shown, enabled, gauge;
    };
    // State 100 hides the button and makes no gauge. State 0 offers the button, and 3 shows it
    // disabled with the gauge still there, as after a factor has been used.
    for (const Case& c : {Case{100, FALSE, FALSE, FALSE}, Case{0, TRUE, TRUE, TRUE}, Case{3, TRUE, FALSE, TRUE}}) {
        SCOPED_TRACE(c.state);
        CSelectTradeGoodsBuyWindow* window = OpenBuiltBuy({{kSilk, 0, 500, 100, 3, {1000}}}, {}, 1000, 0, c.state);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(Shown(*window, CSelectTradeGoodsBuyWindow::ID_PRICE), c.shown);
        EXPECT_EQ(Enabled(*window, CSelectTradeGoodsBuyWindow::ID_PRICE), c.enabled);
        EXPECT_EQ(window->GetActBar() != nullptr, c.gauge);
        // In state 100 there is no bar, and GetActBar would be null.
        if (c.gauge) {
            // The second argument is the button's event. Event 1 puts the cost of 7 on the bar and
            // 3 takes it off; event 2 does either, depending on whether its third argument is 1 or
            // 0.
            window->OnCommand(CSelectTradeGoodsBuyWindow::ID_PRICE, 1, 0);
            EXPECT_EQ(window->GetActBar()->GetParam().cost, 7u);
            window->OnCommand(CSelectTradeGoodsBuyWindow::ID_PRICE, 2, 0);
            EXPECT_EQ(window->GetActBar()->GetParam().cost, 0u);
            window->OnCommand(CSelectTradeGoodsBuyWindow::ID_PRICE, 2, 1);
            EXPECT_EQ(window->GetActBar()->GetParam().cost, 7u);
            window->OnCommand(CSelectTradeGoodsBuyWindow::ID_PRICE, 3, 0);
            EXPECT_EQ(window->GetActBar()->GetParam().cost, 0u);
        }
        controller_.EndCommand();
    }
}

// ---- The plan on the wire -------------------------------------------------------------------------

TEST_F(TradeWindowTest, BuySendsThePlanInListAndLevelOrder)
{
    // The third goods has a price of 4,000,000,000, more than the wire's field is allowed to
    // carry, to show how it is cut down.
    CSelectTradeGoodsBuyWindow* window = OpenBuiltBuy({{kSilk, 0, 5000, 100, 2, {500, 1000}},
                                                       {kSpice, 1, 5000, 100, 0, {7}},
                                                       {kSilk + 2, 2, 5000, 100, 7, {4000000000LL}}},
                                                      {}, 5000);
    ASSERT_NE(window, nullptr);
    core_.GetMyCharacter()->SetMoney(999999999);
    // Level 3 is planned before level 2 on purpose: the packet must come out by level and not by
    // click. The two level-2 packages must share one entry with a count of 2.
    window->OnCommand(CSelectTradeGoodsBuyWindow::ID_PACKAGES, 0, 1);  // silk level 3
    window->OnCommand(CSelectTradeGoodsBuyWindow::ID_PACKAGES, 0, 0);  // silk level 2
    window->OnCommand(CSelectTradeGoodsBuyWindow::ID_PACKAGES, 0, 0);
    window->OnCommand(CSelectTradeGoodsBuyWindow::ID_GOODS, CListBaseChild::CODE_SELECT, 2);
    window->OnCommand(CSelectTradeGoodsBuyWindow::ID_PACKAGES, 0, 0);  // level 7 at a clamped price
    // Spice is second in the shop but planned last. It also comes last in the packet, so the goods
    // follow the order of the plan and not that of the shop.
    window->OnCommand(CSelectTradeGoodsBuyWindow::ID_GOODS, CListBaseChild::CODE_SELECT, 1);
    window->OnCommand(CSelectTradeGoodsBuyWindow::ID_PACKAGES, 0, 0);  // spice level 0
    TakeSent();
    sock_.SetRequestSerial(0x0500);
    window->OnCommand(CSelectTradeGoodsBuyWindow::ID_ACT, 0, 0);
    // The header ends with the serial 05 01, the target's id 01 00 00 02 and the count of entries,
    // 04. An entry is eleven bytes: the goods id in four, the level in one, the count in two and
    // the price of one package in four. Silk at level 2 is 02, then 00 02, then 00 00 01 F4 for
    // 500. The clamped price 3B 9A C9 FF is 999,999,999.
    const char* plan =
        "11 04 00 10 05 01 00 01 00 00 02 04"
        " 00 15 5C C1 02 00 02 00 00 01 F4"
        " 00 15 5C C1 03 00 01 00 00 03 E8"
        " 00 15 5C C3 07 00 01 3B 9A C9 FF"
        " 00 15 5C C2 00 00 01 00 00 00 07";
    EXPECT_EQ(TakeSent(), (std::vector<std::string>{ToHex(Hex(plan))}));
    // Sending the plan closes the window and ends the command, but the controller goes on waiting
    // for the server's answer.
    EXPECT_FALSE(controller_.IsCommandActive());
    EXPECT_TRUE(controller_.IsWaiting());
    EXPECT_EQ(controller_.FindWindow(30006), nullptr);
}

TEST_F(TradeWindowTest, ClosingWithoutAPlanOrASaleSendsNothing)
{
    for (int sell = 0; sell < 2; ++sell) {
        SCOPED_TRACE(sell);
        // The two openers return different window types, so one side is cast to the shared base
        // and the other then converts to it.
        CTradeGoodsWindowBase* window =
            sell ? static_cast<CTradeGoodsWindowBase*>(OpenBuiltSell({{1, kSilk, 5, 100, 250}}))
                 : OpenBuiltBuy({{kSilk, 0, 500, 100, 3, {1000}}}, {});
        ASSERT_NE(window, nullptr);
        TakeSent();
        // The button itself is disabled without a plan or a sale, so the command is passed
        // directly. It must then just close the window, with nothing to wait for.
        window->OnCommand(CTradeGoodsWindowBase::ID_ACT, 0, 0);
        EXPECT_TRUE(TakeSent().empty());
        EXPECT_FALSE(controller_.IsWaiting());
        EXPECT_FALSE(controller_.IsCommandActive());
    }
}

// ---- Cells and tips ---------------------------------------------------------------------------------

TEST_F(TradeWindowTest, CellsShowTheirNumbersColoursAndTips)
{
    // A level-4 package of 1,000 shows 20 and a tip of 50 a unit.
    CSelectTradeGoodsBuyWindow* window = OpenBuiltBuy({{kSilk, 0, 500, 100, 4, {1000}}}, {});
    ASSERT_NE(window, nullptr);
    CGridTradePackageChild& packages = window->GetPackageGrid();
    packages.OnUpdate(0);
    CSelectGridItem* package = packages.GetItemAt(0);
    ASSERT_NE(package->GetPrim(1).primitive, nullptr);
    EXPECT_EQ(static_cast<CNumPoly*>(package->GetPrim(1).primitive)->GetValue(), 20u);
    // The grid reports the hovered cell, and null when the cursor leaves. The tip is made for the
    // first and must be gone after the second.
    packages.OnHoverItem(package);
    const auto* tip = dynamic_cast<CDetailInfoTradeGold*>(tips_.GetTip());
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->GetData().goodsId, kSilk);
    EXPECT_EQ(tip->GetData().price, 50);
    packages.OnHoverItem(nullptr);
    EXPECT_EQ(tips_.GetTip(), nullptr);

    // A goods name wider than 192 pixels widens its row past 244.
    CTradeShopData wide;
    wide.m_strName = CString(u"An exceedingly long name of a trade goods from far away over the sea");
    const int width = MeasureTextWidth(wide.m_strName.GetString());
    ASSERT_GT(width, 192);
    // The row is the text plus 52 pixels, with a minimum of 244. The two meet at a text width of
    // 192, since 192 + 52 = 244.
    EXPECT_EQ(CListTradeChild::RowWidth(wide), width + 52);
    CTradeShopData narrow;
    narrow.m_strName = CString(u"Tea");
    EXPECT_EQ(CListTradeChild::RowWidth(narrow), 244);

    // Sell prices: red when selling gains nothing.
    struct Case {
        const char* name;
        LONGLONG price;
        float averageCost;
        DWORD selectable;
        D3DCOLOR colour;
    };
    // A price equal to the average cost counts as no gain, so it is already red. An entry that
    // cannot be selected has its colour halved, FF to 80 and 80 to 40, which turns 0xFF8080 into
    // 0x804040.
    const Case cases[] = {
        {"gains", 101, 100.0f, 1, 0xFFFFFFFF},
        {"at the average cost", 100, 100.0f, 1, 0xFFFF8080},
        {"below it", 90, 100.0f, 1, 0xFFFF8080},
        {"not selectable", 90, 100.0f, 0, 0xFF804040},
    };
    for (const Case& c : cases) {
        CTradeSellShipData entry;
        entry.m_wCount = 3;
        entry.m_llPrice = c.price;
        entry.m_fRate = c.averageCost;
        entry.m_dwValue = c.selectable;
        // PriceColour works from the entry alone, so no window has to be open for these cases.
        EXPECT_EQ(CGridTradeSellItem::PriceColour(entry), c.colour) << c.name;
    }
}

// ---- Hover tips ---------------------------------------------------------------------------------

TEST_F(TradeWindowTest, TheHoldRowsTipNamesTheFirstLoadAndTheRest)
{
    using datagen::Lit;
    using datagen::Par;
    // The context is given a pointer to this local table, so the table must be taken out again
    // before the function returns.
    CFormatMessageMap messages;
    const auto path = dir_.Write(
        "trade_messages.bin",
        datagen::MakeLocalizedFile(datagen::MakeMessageTable(
            {{424, {Lit(u"Gold")}}, {9553, {Lit(u"Hold "), Par(0, 1, u"%d"), Lit(u" + "), Par(0, 2, u"%d")}}}, 6)));
    ASSERT_TRUE(messages.Load(path.string()));
    context_.SetGameMessageMap(0, &messages);
    ResetTooltipOverlay();
    CSelectTradeGoodsBuyWindow* window = OpenBuiltBuy({{kSilk, 0, 500, 100, 3, {1000}}}, {}, 1000, 40);
    ASSERT_NE(window, nullptr);
    window->OnCommand(CSelectTradeGoodsBuyWindow::ID_PACKAGES, 0, 0);
    window->OnCommand(CSelectTradeGoodsBuyWindow::ID_PACKAGES, 0, 0);
    // A frame is drawn first so that the window is laid out before the cursor is placed on it.
    DrawWindowFrames(1, "trade_buy_hover");
    // The cursor on the hold row's text.
    POINT at{632, 272};
    window->ClientToScreen(&at);
    SetCursorPos(at.x, at.y);
    GetCursorManager().SetPosition(device_, at);
    window->OnTimer(16);
    std::u16string shown;
    CRyDrawLink* tips = GetTooltipOverlay();
    ASSERT_NE(tips, nullptr);
    // The tip's text is found by walking the overlay's primitives and picking those that are
    // fonts. If there were several, the last one would be kept.
    for (CDrawPrimitive* p = tips->First(); p; p = tips->Next(p))
        if (auto* text = dynamic_cast<CImageFont*>(p)) shown = text->GetText();
    // The first number is the load of 40 the window was opened with, the second the plan's two
    // packages of 10.
    EXPECT_EQ(shown, u"Hold 40 + 20");
    context_.SetGameMessageMap(0, nullptr);
    DestroyTooltipOverlay();
}

// ---- Drawn ------------------------------------------------------------------------------------------

TEST_F(TradeWindowTest, TheTotalIsDrawnRedWhileTheGoldIsShortAndWhiteOnceCancelled)
{
    // Two packages cost 2,000, so 1,500 is short.
    core_.GetMyCharacter()->SetMoney(1500);
    CSelectTradeGoodsBuyWindow* window = OpenBuiltBuy({{kSilk, 0, 500, 100, 3, {1000}}}, {});
    ASSERT_NE(window, nullptr);
    window->OnCommand(CSelectTradeGoodsBuyWindow::ID_PACKAGES, 0, 0);
    window->OnCommand(CSelectTradeGoodsBuyWindow::ID_PACKAGES, 0, 0);
    // The right half of the window inside the back buffer.
    const RECT placed = window->GetRect();
    // The total row lies at the right of the window. Moving the window 200 pixels to the left
    // brings that part into the picture that is read back.
    window->MoveWindow(-200, 0, placed.right - placed.left, placed.bottom - placed.top);
    // The gold is changed behind the window's back, so Refresh has to run before drawing or the
    // total would keep its old colour.
    const auto draw = [&](LONG gold, const char* name) {
        core_.GetMyCharacter()->SetMoney(gold);
        window->Refresh();
        windows_.Update();
        return DrawWindowFrames(2, name);
    };
    // 2,000 with 1,500 gold, then with 5,000: the same glyphs, the first
    // drawn in 0xFFFF8080, the second in white.
    const d3d9test::Pixels red = draw(1500, "trade_buy_total_short");
    const d3d9test::Pixels white = draw(5000, "trade_buy_total_enough");
    // The total row ends at (704, 318) of the client area.
    POINT corner{704, 318};
    window->ClientToScreen(&corner);
    // Within the row (the Buy button elsewhere changes too) every pixel
    // that differs is the white one with green and blue halved.
    int differing = 0;
    int modulated = 0;
    // The area is the 200 by 20 pixels up and to the left of the row's end. It leaves out the Buy
    // button, which changes with the gold too.
    for (UINT y = UINT(corner.y - 20); y < UINT(corner.y); ++y)
        for (UINT x = UINT(corner.x - 200); x < UINT(corner.x); ++x) {
            const std::uint32_t r = red.at(x, y);
            const std::uint32_t w = white.at(x, y);
            // Equal pixels are background, which the text colour does not touch.
            if (r == w) continue;
            ++differing;
            const auto channel = [](std::uint32_t c, int shift) { return int(c >> shift & 0xFF); };
            const bool same = channel(r, 16) == channel(w, 16);
            // A channel drawn with 0x80 comes out at 128/255 of its white value, so 255 becomes
            // 128 and 200 becomes 100. A difference of 2 is allowed for rounding, and red must
            // match exactly.
            const bool halfGreen = std::abs(channel(r, 8) - channel(w, 8) * 0x80 / 0xFF) <= 2;
            const bool halfBlue = std::abs(channel(r, 0) - channel(w, 0) * 0x80 / 0xFF) <= 2;
            if (same && halfGreen && halfBlue) ++modulated;
        }
    // Without this check the comparison after it would also pass if no text were drawn at all, as
    // 0 equals 0.
    EXPECT_GT(differing, 10);
    EXPECT_EQ(modulated, differing);
    // Once the plan is cancelled the total is white even with little gold.
    window->OnCommand(CSelectTradeGoodsBuyWindow::ID_CANCEL_ALL, 0, 0);
    // A cancelled plan costs 0, so even 1 gold is enough. The same row drawn with 999,999 gold
    // must match it pixel for pixel.
    const d3d9test::Pixels poor = draw(1, "trade_buy_total_cancelled");
    const d3d9test::Pixels rich = draw(999999, "trade_buy_total_cancelled_rich");
    int changed = 0;
    for (UINT y = UINT(corner.y - 20); y < UINT(corner.y); ++y)
        for (UINT x = UINT(corner.x - 200); x < UINT(corner.x); ++x) changed += poor.at(x, y) != rich.at(x, y);
    EXPECT_EQ(changed, 0);
    int total = 0;
    for (UINT y = UINT(corner.y - 20); y < UINT(corner.y); ++y)
        for (UINT x = UINT(corner.x - 200); x < UINT(corner.x); ++x) total += poor.at(x, y) != white.at(x, y);
    // The cancelled row must also differ from the earlier white 2,000. Otherwise the two equal
    // pictures above could both be showing an outdated total.
    EXPECT_GT(total, 10);
}

}  // namespace
