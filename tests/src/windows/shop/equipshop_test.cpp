// The equipment shop windows as the controller opens them: details fetched
// 17 at a time, the cart's limits (five entries, 200 of a countable item,
// 50 belongings slots, the gold), the sale's gold limit, the requests'
// bytes on the wire, and the grids' marks, counts, tips and scroll
// position.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "game/model/equipshopdata.h"
#include "settings/keystate.h"
#include "trade_fixture.h"
#include "user/backend.h"
#include "user/mfc_winapp.h"
#include "user/mfc_wnd.h"
#include "ui/titlewindow.h"
#include "windows/shop/equipgrids.h"
#include "windows/shop/equipshopwindows.h"
#include "windows/shop/equiptrywindow.h"

namespace {

using namespace tradetest;
using testsupport::Hex;
using testsupport::ToHex;

// An id is the kind times 100000 plus a number within the kind: 1500001 is kind 15, number 1.
// Tests add small numbers, such as kEquipHat + 50, to get other items of the same kind.
constexpr LONG kEquipHat = 100001;      // kind 1: equipment
constexpr LONG kCoat = 200001;          // kind 2: equipment
constexpr LONG kEquipPotion = 1500001;  // kind 15: countable, group 3
constexpr LONG kTicket = 2100001;       // kind 21: countable, group 3
constexpr LONG kPart = 600001;          // kind 6: group 1
constexpr LONG kGoods = 1600001;        // kind 16: countable, group 2
constexpr LONG kRecipe = 1800001;       // kind 18: group 4
constexpr LONG kMap = 1900001;          // kind 19
constexpr LONG kBox = 2000001;          // kind 20
constexpr LONG kTool = 1300001;         // kind 13: group 4

// A shop item of the details answer.
struct SShop {
    LONG itemId;
    LONGLONG price;
};
// A held item: its key's first value, item id and count.
struct SHave {
    DWORD key;
    LONG itemId;
    LONG count;
};

// A shop record is known by its item id alone; it carries no key and no count.
CEquipData ShopRecord(const SShop& s)
{
    CEquipData item;
    item.m_nItemId = s.itemId;
    item.m_llUnitPrice = s.price;
    return item;
}

// The key is built as (key, 0, 1), just as the openers below announce it, so that the details find
// their entry. The unit price is 10 for every held item; the sale's gold test replaces it.
CEquipData HeldRecord(const SHave& h)
{
    CEquipData item;
    item.m_key = CItemID(h.key, 0, 1);
    item.m_nItemId = h.itemId;
    item.m_nQuantity = h.count;
    item.m_llUnitPrice = 10;
    return item;
}

// Drives both shop windows in the two stages they need: the opener announces bare item ids or
// keys, the details are delivered after that, and a timer tick lets the window build its lists. A
// test that skips a stage has no lists to look at.
class EquipShopTest : public TradeWindowTest {
protected:
    // The buy window through the controller; the details follow unless
    // asked is set (then nothing is announced and the window asks).
    CSelectEquipItemBuyWindow* OpenBuy(const std::vector<LONG>& shop, const std::vector<DWORD>& heldKeys,
                                       LONG freeSlots = 40, bool ask = false)
    {
        CSelectEquipItemBuyData data;
        // The windows count slots out of 50, so the default of 40 free ones means 10 are already
        // taken.
        data.m_nFirstValue = freeSlots;
        data.m_nEntryCount = LONG(shop.size());
        for (LONG id : shop) {
            CEquipData item;
            item.m_nItemId = id;
            data.m_list1.Add(item);
        }
        for (DWORD key : heldKeys) {
            CEquipData item;
            item.m_key = CItemID(key, 0, 1);
            data.m_list2.Add(item);
        }
        // The last argument tells the window whether the details come unasked: 1 makes it wait for
        // them, 0 makes it request them on its timer.
        if (!controller_.OpenSelectEquipItemBuyWindow({0, kSailor}, 19, std::move(data), {ask ? 0 : 1})) return nullptr;
        return dynamic_cast<CSelectEquipItemBuyWindow*>(controller_.FindWindow(30023));
    }
    // The default serial 0 and result 1 suit details that follow without a request. After a
    // request the serial must be the pending one, or the answer is ignored.
    void DeliverBuy(const std::vector<SShop>& shop, const std::vector<SHave>& held, int serial = 0, int result = 1)
    {
        CEquipDataArray shopRecords;
        CEquipDataArray heldRecords;
        for (const SShop& s : shop) {
            CEquipData item = ShopRecord(s);
            shopRecords.Add(item);
        }
        for (const SHave& h : held) {
            CEquipData item = HeldRecord(h);
            heldRecords.Add(item);
        }
        SCommandWindowAnswer answer;
        answer.serial = serial;
        answer.result = result;
        // The answer only points at the two local arrays, so they must stay alive until the
        // delivery below has returned.
        answer.records = {&shopRecords, &heldRecords};
        controller_.DeliverEquipBuy(std::move(answer));
    }
    // Announces exactly the ids and keys it then delivers, since an item the window does not list
    // ends the command. Gives null unless the window has been built after the tick.
    CSelectEquipItemBuyWindow* OpenBuiltBuy(const std::vector<SShop>& shop, const std::vector<SHave>& held,
                                            LONG freeSlots = 40)
    {
        std::vector<LONG> ids;
        std::vector<DWORD> keys;
        for (const SShop& s : shop) ids.push_back(s.itemId);
        for (const SHave& h : held) keys.push_back(h.key);
        CSelectEquipItemBuyWindow* window = OpenBuy(ids, keys, freeSlots);
        if (!window) return nullptr;
        DeliverBuy(shop, held);
        window->OnTimer(16);
        return window->IsBuilt() ? window : nullptr;
    }
    // The sale's counterpart: the window is told only the keys, and the full records with the same
    // keys follow in the delivery. The sale has one list of records where the purchase has two.
    CSelectEquipItemSellWindow* OpenBuiltSell(const std::vector<SHave>& held, LONG freeSlots = 40)
    {
        CSelectEquipItemSellData data;
        data.m_nEntryCount = LONG(held.size());
        data.m_nValue = freeSlots;
        CEquipDataArray answer;
        for (const SHave& h : held) {
            CEquipData key;
            key.m_key = CItemID(h.key, 0, 1);
            data.m_list.Add(key);
            CEquipData full = HeldRecord(h);
            answer.Add(full);
        }
        if (!controller_.OpenSelectEquipItemSellWindow({0, kSailor}, 20, std::move(data), {1})) return nullptr;
        auto* window = dynamic_cast<CSelectEquipItemSellWindow*>(controller_.FindWindow(30024));
        if (!window) return nullptr;
        SCommandWindowAnswer delivery;
        delivery.result = 1;
        delivery.records = {&answer};
        controller_.DeliverEquipSell(std::move(delivery));
        window->OnTimer(16);
        return window->IsBuilt() ? window : nullptr;
    }
    // The shop list's index of the item id.
    static int ShopIndex(const CSelectEquipItemBuyWindow& window, LONG itemId)
    {
        // Tests look items up by id because the list need not keep the order in which they were
        // given. The index found here also serves as the row in the goods list.
        for (int i = 0; i < window.GetShopList().GetCount(); ++i)
            if (window.GetShopList().GetAt(i)->m_nItemId == itemId) return i;
        return -1;
    }
    // Gives the count of the first entry with the id, or 0 if the cart has none. A countable item
    // added twice is merged into one entry, so its whole amount is found here.
    static LONG CartCount(const CSelectEquipItemBuyWindow& window, LONG itemId)
    {
        for (int i = 0; i < window.GetCart().GetCount(); ++i)
            if (window.GetCart().GetAt(i)->m_nItemId == itemId) return window.GetCart().GetAt(i)->GetCount();
        return 0;
    }
    // Clicks the shop item and answers the calculator with the amount.
    static void Buy(CSelectEquipItemBuyWindow& window, LONG itemId, LONG amount = 1)
    {
        const int index = ShopIndex(window, itemId);
        // A failed ASSERT leaves only this helper; the calling test goes on without the purchase.
        ASSERT_GE(index, 0);
        window.OnCommand(CSelectEquipItemBuyWindow::ID_GOODS, CListBaseChild::CODE_CLICK, index);
        // No calculator means the click was already dealt with, as for a hat or for the last piece
        // there is room for. The amount is then not used.
        if (!window.GetCalculator().HasParentOrChild()) return;
        Type(window.GetCalculator(), amount);
        window.OnCommand(CSelectEquipItemBuyWindow::ID_CALC, CRyCalcWin::CODE_OK, 0);
    }
    // Types the amount on the calculator's keys.
    static void Type(CRyCalcWin& calc, LONG amount)
    {
        // Clears first, so the digits do not add to an amount already shown. They go in from the
        // highest down, 12 as 1 and then 2, and the amount must not be negative, as a minus sign
        // is no digit.
        calc.Clear();
        const std::string digits = std::to_string(amount);
        for (char d : digits) calc.AppendDigit(d - '0');
    }
    // The text of the slots row (empty: none).
    static std::u16string SlotsText(CCommandBaseWindow& window, D3DCOLOR* colour = nullptr)
    {
        CRyDrawLink* list = window.GetDrawLink(CRyBaseWindow::LIST_CLIENT);
        for (CDrawPrimitive* p = list ? list->First() : nullptr; p; p = list->Next(p))
            if (auto* text = dynamic_cast<CImageFont*>(p); text && p->GetId() == CEquipShopWindowBase::SLOTS_ID) {
                // The colour is written only when the row is found, so the caller's variable keeps
                // its old value otherwise.
                if (colour) *colour = p->GetColour();
                return text->GetText();
            }
        return {};
    }
};

// ---- Details -------------------------------------------------------------------------------------

TEST_F(EquipShopTest, DetailsGoOutSeventeenAtATimeShopItemsFirst)
{
    // 20 shop items and 2 held keys make 22 entries, more than one request carries: the first
    // takes 17 items, the second the other 3 and both keys.
    std::vector<LONG> shop;
    std::vector<SShop> shopAnswer;
    for (int i = 0; i < 20; ++i) {
        shop.push_back(kEquipHat + i);
        shopAnswer.push_back({kEquipHat + i, 100 + i});
    }
    CSelectEquipItemBuyWindow* window = OpenBuy(shop, {7, 8}, 40, true);
    ASSERT_NE(window, nullptr);
    TakeSent();
    // The next request takes the following serial, so the two requests here carry 0x0301 and
    // 0x0302, and the answers must name them.
    sock_.SetRequestSerial(0x0300);
    window->OnTimer(16);
    // 17/5 code 19: 17 item ids, then a count of 0 keys.
    std::string first = "11 05 13 03 01 11";
    // 100001 is 0x000186A1, so only the last byte changes within the test: A1 to B1 in the first
    // request, B2 to B4 in the second.
    for (int i = 0; i < 17; ++i) first += " " + ToHex(Hex("00 01 86")) + " " + ToHex(Bytes{BYTE(0xA1 + i)});
    first += " 00 00 00 00";
    EXPECT_EQ(TakeSent(), (std::vector<std::string>{ToHex(Hex(first))}));
    EXPECT_TRUE(window->GetNetWait().IsWindowVisible());
    // A tick while an answer is pending must not send the same request again.
    window->OnTimer(16);
    EXPECT_TRUE(TakeSent().empty());
    // Another serial is ignored; the pending one's answer lets the rest go.
    DeliverBuy({shopAnswer.begin(), shopAnswer.begin() + 17}, {}, 0x0350);
    EXPECT_TRUE(window->IsDetailsPending());
    DeliverBuy({shopAnswer.begin(), shopAnswer.begin() + 17}, {}, 0x0301);
    EXPECT_FALSE(window->IsDetailsPending());
    window->OnTimer(16);
    // Three item ids, then a count of keys in four bytes and the keys at twelve bytes each: (7, 0,
    // 1) and (8, 0, 1).
    const std::string second =
        "11 05 13 03 02 03 00 01 86 B2 00 01 86 B3 00 01 86 B4"
        " 00 00 00 02 00 00 00 07 00 00 00 00 00 00 00 01 00 00 00 08 00 00 00 00 00 00 00 01";
    EXPECT_EQ(TakeSent(), (std::vector<std::string>{ToHex(Hex(second))}));
    // The answer to the second request brings only what that one asked for; the 17 records before
    // it must have been kept for the lists to come out whole.
    DeliverBuy({shopAnswer.begin() + 17, shopAnswer.end()}, {{7, kEquipPotion, 3}, {8, kCoat, 1}}, 0x0302);
    window->OnTimer(16);
    ASSERT_TRUE(window->IsBuilt());
    EXPECT_FALSE(window->GetNetWait().IsWindowVisible());
    EXPECT_EQ(window->GetGoodsList().GetCount(), 20);
    EXPECT_EQ(window->GetHeldGrid().GetCount(), 2);
}

// The details are announced as following, so the timer sends nothing and an answer with serial 0
// is taken. Only a result of 1 with listed items leaves the command running.
TEST_F(EquipShopTest, RefusedOrUnmatchedAnswersEndTheCommand)
{
    struct Case {
        const char* name;
        std::vector<SShop> shop;
        int result;
        bool ends;
    };
    const Case cases[] = {
        {"details that follow without a request", {{kEquipHat, 100}}, 1, false},
        {"a refused answer", {{kEquipHat, 100}}, 0, true},
        {"an item the window does not list", {{kCoat, 100}}, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSelectEquipItemBuyWindow* window = OpenBuy({kEquipHat}, {});
        ASSERT_NE(window, nullptr);
        TakeSent();
        window->OnTimer(16);
        EXPECT_TRUE(TakeSent().empty());
        DeliverBuy(c.shop, {}, 0, c.result);
        EXPECT_EQ(controller_.IsCommandActive(), !c.ends);
        EXPECT_EQ(controller_.FindWindow(30023) == nullptr, c.ends);
        // Ends the case that is still open, so the next one starts without a command.
        controller_.EndCommand();
    }
}

// A controller of its own is set up on a socket that was not connected, so the request for the
// details cannot leave. The window must then show its error and drop the pending state, or it
// would wait for an answer that cannot come.
TEST_F(EquipShopTest, ADetailsRequestThatCannotBeSentShowsTheErrorInsteadOfWaiting)
{
    CRySocket offline;
    CCommandController controller(&offline, &core_);
    controller.SetHost(&host_);
    controller.SetHud(&host_);
    controller.SetWorld(&host_);
    controller.SetCommunity(&host_);
    controller.Attach(scene_);
    CSelectEquipItemSellData data;
    CEquipData key;
    key.m_key = CItemID(5, 0, 1);
    data.m_list.Add(key);
    ASSERT_EQ(controller.OpenSelectEquipItemSellWindow({0, kSailor}, 20, std::move(data), {0}), 1);
    auto* window = dynamic_cast<CSelectEquipItemSellWindow*>(controller.FindWindow(30024));
    ASSERT_NE(window, nullptr);
    window->OnTimer(16);
    EXPECT_TRUE(window->IsErrorShown());
    EXPECT_FALSE(window->IsDetailsPending());
    // Answering the error box is what ends the command and removes the window.
    window->OnCommand(CCommandBaseWindow::ID_ERROR_BOX, 0, 0);
    EXPECT_FALSE(controller.IsCommandActive());
    EXPECT_EQ(controller.FindWindow(30024), nullptr);
    // The controller is a local while the scene belongs to the fixture, so it has to let go of the
    // scene before it is destroyed.
    controller.Detach(scene_);
}

// ---- The cart -------------------------------------------------------------------------------------

TEST_F(EquipShopTest, FiveCartEntriesStillTakeMoreOfACountableItemInTheCart)
{
    // Six items for a cart of five entries: the four hats and the potions fill it and the coat is
    // left over.
    CSelectEquipItemBuyWindow* window = OpenBuiltBuy({{kEquipHat, 10},
                                                      {kEquipHat + 1, 10},
                                                      {kEquipHat + 2, 10},
                                                      {kEquipHat + 3, 10},
                                                      {kEquipPotion, 5},
                                                      {kCoat, 10}},
                                                     {});
    ASSERT_NE(window, nullptr);
    for (LONG id : {kEquipHat, kEquipHat + 1, kEquipHat + 2, kEquipHat + 3}) Buy(*window, id);
    Buy(*window, kEquipPotion, 3);
    ASSERT_EQ(window->GetCart().GetCount(), 5);
    const CEquipData& coat = *window->GetShopList().GetAt(ShopIndex(*window, kCoat));
    const CEquipData& potion = *window->GetShopList().GetAt(ShopIndex(*window, kEquipPotion));
    // The mark tells whether a click could still add something: the coat would need a sixth entry,
    // the potions go into the one they have.
    EXPECT_EQ(coat.m_nAvailable, 0);
    EXPECT_EQ(potion.m_nAvailable, 1);
    // The grey row cannot be clicked; the countable item merges.
    EXPECT_TRUE(window->GetGoodsList().GetItemAt(ShopIndex(*window, kCoat))->IsDisabled());
    Buy(*window, kEquipPotion, 4);
    EXPECT_EQ(window->GetCart().GetCount(), 5);
    // 3 and 4 potions are one entry of 7, so the cart stays at five.
    EXPECT_EQ(CartCount(*window, kEquipPotion), 7);
    // A cart cell clicked leaves the cart and the coat can be had again.
    window->OnCommand(CSelectEquipItemBuyWindow::ID_CART, CSelectGridChild::CODE_CLICK, 0);
    EXPECT_EQ(window->GetCart().GetCount(), 4);
    EXPECT_EQ(window->GetShopList().GetAt(ShopIndex(*window, kCoat))->m_nAvailable, 1);
}

// The limit of 200 covers held and cart pieces together: with 150 held there is room for 50. The
// calculator's maximum is that same room, and 49 in the cart leave 1.
TEST_F(EquipShopTest, ACountableItemTakesUpToTwoHundredWithTheHeldOnes)
{
    CSelectEquipItemBuyWindow* window = OpenBuiltBuy({{kEquipPotion, 5}}, {{3, kEquipPotion, 150}});
    ASSERT_NE(window, nullptr);
    const CEquipData& potion = *window->GetShopList().GetAt(0);
    EXPECT_EQ(window->RoomFor(potion), 50);
    window->OnCommand(CSelectEquipItemBuyWindow::ID_GOODS, CListBaseChild::CODE_CLICK, 0);
    ASSERT_TRUE(window->GetCalculator().HasParentOrChild());
    EXPECT_EQ(window->GetCalculator().GetParam().maximum, 50u);
    EXPECT_EQ(window->GetCalculator().GetParam().minimum, 1u);
    // A cancelled calculator adds nothing.
    window->OnCommand(CSelectEquipItemBuyWindow::ID_CALC, CRyCalcWin::CODE_CANCEL, 0);
    EXPECT_FALSE(window->GetCalculator().HasParentOrChild());
    EXPECT_TRUE(window->GetCart().IsEmpty());
    Buy(*window, kEquipPotion, 49);
    EXPECT_EQ(window->GetShopList().GetAt(0)->m_nAvailable, 1);
    EXPECT_EQ(window->RoomFor(*window->GetShopList().GetAt(0)), 1);
    // The last one goes in without the calculator and the item turns grey.
    Buy(*window, kEquipPotion);
    EXPECT_EQ(CartCount(*window, kEquipPotion), 50);
    EXPECT_EQ(window->GetShopList().GetAt(0)->m_nAvailable, 0);
    // The held potions were countable: the cart's potions need no slot.
    EXPECT_EQ(window->GetSlotsAfterPurchase(), 10);
}

// With 2 slots free 48 are taken, so two items just fit at 50 and a third makes 51. A full count
// is still allowed; only going past it turns the text red and Buy off.
TEST_F(EquipShopTest, SlotsAndGoldDecideTheBuyButtons)
{
    CSelectEquipItemBuyWindow* window = OpenBuiltBuy({{kEquipHat, 100}, {kCoat, 200}, {kEquipHat + 1, 300}}, {}, 2);
    ASSERT_NE(window, nullptr);
    // 600 pays for all three items, 100 + 200 + 300, so when Buy goes off at the third it is the
    // slots that refuse and not the gold.
    core_.GetMyCharacter()->SetMoney(600);
    EXPECT_FALSE(TradeWindowTest::Enabled(*window, CSelectEquipItemBuyWindow::ID_ACT));
    Buy(*window, kEquipHat);
    Buy(*window, kCoat);
    D3DCOLOR colour = 0;
    EXPECT_EQ(SlotsText(*window, &colour), u"50/50");
    EXPECT_EQ(colour, 0xFFFFFFFFu);
    EXPECT_TRUE(TradeWindowTest::Enabled(*window, CSelectEquipItemBuyWindow::ID_ACT));
    EXPECT_TRUE(TradeWindowTest::Enabled(*window, CSelectEquipItemBuyWindow::ID_BUY_AND_COMMAND));
    Buy(*window, kEquipHat + 1);
    EXPECT_EQ(SlotsText(*window, &colour), u"51/50");
    EXPECT_EQ(colour, 0xFFFF8080u);
    EXPECT_FALSE(TradeWindowTest::Enabled(*window, CSelectEquipItemBuyWindow::ID_ACT));
    // Back to two items, then short of gold by one.
    window->OnCommand(CSelectEquipItemBuyWindow::ID_CART, CSelectGridChild::CODE_CLICK, 2);
    EXPECT_TRUE(window->CanBuyCart());
    // The two items left cost 100 + 200, so 299 is one short while the slots still fit.
    core_.GetMyCharacter()->SetMoney(299);
    EXPECT_FALSE(window->CanBuyCart());
}

// The held Ctrl key is real input here, not a flag of the window, so the test needs a native
// window with the focus to receive the key messages.
TEST_F(EquipShopTest, CtrlClickTakesTheWholeRoomWithoutTheCalculator)
{
    CWinApp app("EquipShopTest");
    WNDCLASSEXA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "EquipShopFrame";
    RegisterClassExA(&wc);
    HWND hwnd = CreateWindowExA(0, "EquipShopFrame", "f", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr,
                                nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    CWnd frame;
    frame.m_hWnd = hwnd;
    // The application's main window is set to the test's frame for the length of the test; both
    // pointers are cleared again at the end.
    app.m_pMainWnd = &frame;
    SetFocus(hwnd);
    // Feeds one key event and then empties the message queue, since the key counts as held only
    // once its message has been handled. The loop is bounded so that a queue that keeps filling
    // cannot hang the test.
    const auto hold = [](bool down) {
        platform::InputKey(VK_CONTROL, platform::ScanCodeOfVirtualKey(VK_CONTROL, nullptr), false, down, false);
        MSG msg;
        for (int guard = 0; guard < 1000 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++guard) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    };
    CSelectEquipItemBuyWindow* window = OpenBuiltBuy({{kTicket, 5}}, {{4, kTicket, 30}});
    ASSERT_NE(window, nullptr);
    hold(true);
    // Without this check a key that did not arrive would look like a fault of the window.
    ASSERT_TRUE(IsControlKeyHeld());
    window->OnCommand(CSelectEquipItemBuyWindow::ID_GOODS, CListBaseChild::CODE_CLICK, 0);
    EXPECT_FALSE(window->GetCalculator().HasParentOrChild());
    // 200 less the 30 held ones: the click took the whole room of 170 at once.
    EXPECT_EQ(CartCount(*window, kTicket), 170);
    // Releases the key, as a Ctrl that stays down would change the clicks of later tests in the
    // same process.
    hold(false);
    // The frame is a local and its handle is destroyed by hand, so neither the application nor the
    // CWnd may keep hold of them past this point.
    app.m_pMainWnd = nullptr;
    frame.m_hWnd = nullptr;
    DestroyWindow(hwnd);
}

TEST_F(EquipShopTest, BuySendsItemIdsAndCountsInCartOrder)
{
    CSelectEquipItemBuyWindow* window = OpenBuiltBuy({{kEquipHat, 100}, {kEquipPotion, 5}}, {});
    ASSERT_NE(window, nullptr);
    Buy(*window, kEquipPotion, 0x0102);
    // The hat is bought second although the shop was given it first, so the order of the two
    // entries in the request can only be the cart's.
    Buy(*window, kEquipHat);
    TakeSent();
    sock_.SetRequestSerial(0x0500);
    window->OnCommand(CSelectEquipItemBuyWindow::ID_ACT, 0, 0);
    // 17/4 code 19, serial, target kind and id, 2 entries.
    const char* cart =
        "11 04 00 13 05 01 00 01 00 00 02 02"
        " 00 16 E3 61 01 02"
        " 00 01 86 A1 00 01";
    EXPECT_EQ(TakeSent(), (std::vector<std::string>{ToHex(Hex(cart))}));
    // Sending the purchase ends the command and closes the window without waiting for the answer.
    EXPECT_FALSE(controller_.IsCommandActive());
    EXPECT_EQ(controller_.FindWindow(30023), nullptr);
}

// Buy with nothing in the cart behaves as Close does. The second pass can open its window only
// because the first has ended its command.
TEST_F(EquipShopTest, CloseAndAnEmptyCartEndTheCommandWithoutARequest)
{
    for (int id : {CEquipShopWindowBase::ID_ACT, CEquipShopWindowBase::ID_CLOSE}) {
        SCOPED_TRACE(id);
        CSelectEquipItemBuyWindow* window = OpenBuiltBuy({{kEquipHat, 100}}, {});
        ASSERT_NE(window, nullptr);
        TakeSent();
        window->OnCommand(id, 0, 0);
        EXPECT_TRUE(TakeSent().empty());
        EXPECT_FALSE(controller_.IsCommandActive());
        EXPECT_FALSE(controller_.IsWaiting());
    }
}

// ---- The sale -------------------------------------------------------------------------------------

TEST_F(EquipShopTest, ASaleKeepsTheGoldBelowOneHundredMillion)
{
    struct Case {
        LONG count;
        bool allowed;
    };
    for (const Case c : {Case{999, true}, Case{1000, false}}) {
        SCOPED_TRACE(c.count);
        // 99999000 + 999 = 99999999 is the most gold a sale may lead to; one piece more makes
        // 100000000 and is refused.
        core_.GetMyCharacter()->SetMoney(99999000);
        // Price 10 a piece: 99.9 and 100 pieces of 10 are not whole, so
        // sell c.count pieces of price 1.
        CSelectEquipItemSellWindow* window = OpenBuiltSell({{1, kEquipPotion, c.count}});
        ASSERT_NE(window, nullptr);
        // The price is changed before the move, so that the entry in the sale is already counted
        // at 1 and the total equals the count.
        const_cast<CEquipData*>(window->GetHeldList().GetAt(0))->m_llUnitPrice = 1;
        window->MoveToSale(window->GetHeldList().GetAt(0), c.count);
        EXPECT_EQ(window->GetSaleTotal(), c.count);
        EXPECT_EQ(window->CanSellItems(), c.allowed);
        EXPECT_EQ(TradeWindowTest::Enabled(*window, CEquipShopWindowBase::ID_ACT), c.allowed);
        controller_.EndCommand();
    }
}

// Follows two held items through the sale. The lists close up after each move, so index 0 means
// the hat for the first click and the potions for the next.
TEST_F(EquipShopTest, HeldItemsMoveWholeOrInPartAndTheSaleSendsKeysAndCounts)
{
    CSelectEquipItemSellWindow* window = OpenBuiltSell({{1, kEquipPotion, 12}, {2, kEquipHat, 1}}, 45);
    ASSERT_NE(window, nullptr);
    // The held list is sorted by item id: the hat first.
    ASSERT_EQ(window->GetHeldList().GetAt(0)->m_nItemId, kEquipHat);
    window->OnCommand(CSelectEquipItemSellWindow::ID_HELD, CSelectGridChild::CODE_CLICK, 0);
    // A single piece moves whole at once; only a count above one brings up the calculator, whose
    // maximum is the held count.
    EXPECT_FALSE(window->GetCalculator().HasParentOrChild());
    window->OnCommand(CSelectEquipItemSellWindow::ID_HELD, CSelectGridChild::CODE_CLICK, 0);
    ASSERT_TRUE(window->GetCalculator().HasParentOrChild());
    EXPECT_EQ(window->GetCalculator().GetParam().maximum, 12u);
    Type(window->GetCalculator(), 5);
    window->OnCommand(CSelectEquipItemSellWindow::ID_CALC, CRyCalcWin::CODE_OK, 0);
    // 12 less the 5 typed. The rest stays held as an entry of its own beside the 5 in the sale.
    EXPECT_EQ(window->GetHeldList().GetAt(0)->GetCount(), 7);
    ASSERT_EQ(window->GetSaleList().GetCount(), 2);
    // Slots after the sale: 1 held entry + 50 - 45 free - 2 entries.
    EXPECT_EQ(window->GetSlotsAfterSale(), 4);
    EXPECT_EQ(SlotsText(*window), u" 4/50");
    // The hat comes back; the potions return and merge.
    window->OnCommand(CSelectEquipItemSellWindow::ID_SALE, CSelectGridChild::CODE_CLICK, 0);
    // The two held entries are the hat and the 7 potions; the 5 in the sale stay there, as the
    // last count of the request shows.
    EXPECT_EQ(window->GetHeldList().GetCount(), 2);
    window->OnCommand(CSelectEquipItemSellWindow::ID_HELD, CSelectGridChild::CODE_CLICK, 0);
    TakeSent();
    sock_.SetRequestSerial(0x0600);
    window->OnCommand(CSelectEquipItemSellWindow::ID_ACT, 0, 0);
    // Each entry is a key of twelve bytes and a count of two. The hat, key 2, goes out first
    // although it was moved last, so the sale is kept in the order of the item ids too.
    const char* sale =
        "11 04 00 14 06 01 00 01 00 00 02 02"
        " 00 00 00 02 00 00 00 00 00 00 00 01 00 01"
        " 00 00 00 01 00 00 00 00 00 00 00 01 00 05";
    EXPECT_EQ(TakeSent(), (std::vector<std::string>{ToHex(Hex(sale))}));
    EXPECT_FALSE(controller_.IsCommandActive());
}

// ---- The grids ------------------------------------------------------------------------------------

TEST_F(EquipShopTest, CellsShowTheMarksAndCountsOfTheirItems)
{
    // The marks share one byte: 0x10 alone draws the worn mark, 0x03 only the special one, and
    // 0x12 both.
    struct Case {
        const char* name;
        LONG itemId;
        BYTE mark;
        bool special, worn, count;
    };
    const Case cases[] = {
        {"both marks", kEquipHat, 0x12, true, true, false},
        {"the worn mark only", kEquipHat, 0x10, false, true, false},
        {"the special mark only", kEquipHat, 0x03, true, false, false},
        {"a countable item", kEquipPotion, 0x00, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CEquipDataList list;
        auto item = std::make_unique<CEquipData>();
        item->m_nItemId = c.itemId;
        item->m_byAttr1 = c.mark;
        // The hats get a count of 17 as well, so the cases show that the number is drawn for the
        // item's kind and not for the count being there.
        item->m_nQuantity = 17;
        list.AddMerge(item);
        CGridEquipTradeChild trade;
        ASSERT_TRUE(trade.Create(RECT{0, 0, 200, 100}, 0, 1, &owner_));
        trade.SetList(list);
        // The cells get their parts in the update, so it has to run before GetPrim is asked.
        trade.OnUpdate(0);
        CSelectGridItem* cell = trade.GetItemAt(0);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->GetPrim(1).primitive != nullptr, c.special);
        EXPECT_EQ(cell->GetPrim(2).primitive != nullptr, c.worn);
        // ASSERT because the next lines read the value through this pointer.
        ASSERT_EQ(cell->GetPrim(3).primitive != nullptr, c.count);
        if (c.count) {
            EXPECT_EQ(static_cast<CNumPoly*>(cell->GetPrim(3).primitive)->GetValue(), 17u);
        }
        CGridEquipHaveChild have;
        ASSERT_TRUE(have.Create(RECT{0, 0, 200, 100}, 0, 2, &owner_));
        have.SetList(list);
        have.OnUpdate(0);
        CSelectGridItem* held = have.GetItemAt(0);
        // The same parts sit elsewhere in this grid: count, special and worn at 1, 2 and 3, where
        // the trade grid has special, worn and count.
        EXPECT_EQ(held->GetPrim(1).primitive != nullptr, c.count);
        EXPECT_EQ(held->GetPrim(2).primitive != nullptr, c.special);
        EXPECT_EQ(held->GetPrim(3).primitive != nullptr, c.worn);
    }
}

// The tip kind depends on the item's kind and on who asks. Only parts and goods differ between the
// two: the grid gives them kind 38, the list none.
TEST_F(EquipShopTest, TipsFollowTheKindGroupAndTheListOpensNoneForPartsAndGoods)
{
    struct Case {
        LONG itemId;
        int grid, list;  // tip kinds; 70 is none
    };
    const Case cases[] = {
        {kEquipHat, 7, 7}, {kEquipPotion, 40, 40}, {kTicket, 56, 56}, {kRecipe, 47, 47}, {kMap, 50, 50},
        {kBox, 53, 53},    {kTool, 38, 38},        {kPart, 38, 70},   {kGoods, 38, 70},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.itemId);
        EXPECT_EQ(GetEquipRecordTipKind(c.itemId, FALSE), c.grid);
        EXPECT_EQ(GetEquipRecordTipKind(c.itemId, TRUE), c.list);
    }
    // A hovered cell opens its tip for the child; none closes it.
    CEquipDataList list;
    auto item = std::make_unique<CEquipData>();
    item->m_nItemId = kEquipHat;
    list.AddMerge(item);
    CGridEquipHaveChild have;
    ASSERT_TRUE(have.Create(RECT{0, 0, 200, 100}, 0, 2, &owner_));
    have.SetList(list);
    have.OnUpdate(0);
    have.OnHoverItem(have.GetItemAt(0));
    ASSERT_NE(tips_.GetTip(), nullptr);
    // The tip carries the key of the child that opened it, which ties the tip to this grid and not
    // just to some owner.
    EXPECT_EQ(tips_.GetTip()->GetOwnerKey(), have.GetTipOwnerSlot());
    have.OnHoverItem(nullptr);
    EXPECT_EQ(tips_.GetTip(), nullptr);
}

TEST_F(EquipShopTest, ARefilledGridKeepsItsScrollPositionWithinTheNewEnd)
{
    // Only the list changes here; the grid takes the new content over when SetList is called after
    // it.
    const auto fill = [](CEquipDataList& list, int count) {
        list.DeleteAllItems();
        for (int i = 0; i < count; ++i) {
            auto item = std::make_unique<CEquipData>();
            item->m_nItemId = kEquipHat + i;
            list.AddMerge(item);
        }
    };
    CGridEquipTradeChild grid;
    ASSERT_TRUE(grid.Create(RECT{0, 0, 150, 100}, CSelectGridChild::STYLE_SCROLL, 1, &owner_));
    CEquipDataList list;
    fill(list, 60);
    grid.SetList(list);
    ASSERT_NE(grid.GetScrollBar(), nullptr);
    // The last position is the range less one page, and it is asked anew each time because every
    // refill changes the range.
    const auto end = [&] { return grid.GetScrollBar()->GetRange() - grid.GetScrollBar()->GetPage(); };
    const int farEnd = end();
    // The end must lie beyond 3, or keeping position 3 after the refill would prove nothing.
    ASSERT_GT(farEnd, 3);
    grid.GetScrollBar()->SetScrollPos(3);
    fill(list, 50);
    grid.SetList(list);
    EXPECT_EQ(grid.GetScrollBar()->GetPos(), 3);
    grid.GetScrollBar()->SetScrollPos(farEnd);
    fill(list, 20);
    grid.SetList(list);
    ASSERT_NE(grid.GetScrollBar(), nullptr);
    // Makes sure the end has really moved up, so that the next check tests the pull back from a
    // position that no longer exists.
    EXPECT_LT(end(), farEnd);
    EXPECT_EQ(grid.GetScrollBar()->GetPos(), end());
}

// ---- Drawing ------------------------------------------------------------------------------------

TEST_F(EquipShopTest, ARowThatCanNoLongerBeAddedIsDrawnGrey)
{
    // The four hats and the tool fill the five entries, which leaves the coat as the row that
    // turns grey. It has a row in both frames, so they can be compared pixel by pixel.
    CSelectEquipItemBuyWindow* window = OpenBuiltBuy(
        {{kEquipHat, 10}, {kEquipHat + 1, 10}, {kEquipHat + 2, 10}, {kEquipHat + 3, 10}, {kTool, 10}, {kCoat, 999}},
        {});
    ASSERT_NE(window, nullptr);
    const int coat = ShopIndex(*window, kCoat);
    windows_.Update();
    const d3d9test::Pixels white = DrawWindowFrames(2, "equip_buy_row_white");
    RECT row{0, 0, 0, 0};
    // Taken once and used for both frames, since buying changes the row's colour and not its
    // place.
    ASSERT_TRUE(window->GetGoodsList().GetItemAt(coat)->GetScreenRect(&row));
    for (LONG id : {kEquipHat, kEquipHat + 1, kEquipHat + 2, kEquipHat + 3, kTool}) Buy(*window, id);
    ASSERT_EQ(window->GetShopList().GetAt(coat)->m_nAvailable, 0);
    windows_.Update();
    const d3d9test::Pixels grey = DrawWindowFrames(2, "equip_buy_row_grey");
    // Within the coat's row every pixel that changed is the white one
    // modulated by 0xFF909090.
    int differing = 0;
    int modulated = 0;
    int exactGrey = 0;
    // The row is clipped to the frame before any pixel is read.
    for (UINT y = UINT(std::max<LONG>(row.top, 0)); y < UINT(row.bottom) && y < white.height; ++y)
        for (UINT x = UINT(std::max<LONG>(row.left, 0)); x < UINT(row.right) && x < white.width; ++x) {
            const std::uint32_t w = white.at(x, y);
            const std::uint32_t g = grey.at(x, y);
            // Equal pixels are background the row does not touch, and they say nothing about the
            // colour.
            if (w == g) continue;
            ++differing;
            bool scaled = true;
            // The shifts pick blue, green and red; alpha is left out.
            for (int shift : {0, 8, 16}) {
                const int wc = int(w >> shift & 0xFF);
                const int gc = int(g >> shift & 0xFF);
                // Blended over the same background: the foreground part
                // shrinks to 0x90/0xFF of itself, never grows.
                scaled = scaled && gc <= wc + 2;
            }
            modulated += scaled ? 1 : 0;
            // Where the part covers the pixel whole, each channel is the
            // white one times 0x90 / 0xFF.
            bool exact = true;
            // For example 200 becomes 200 * 144 / 255 = 112. The margin of 2 allows for rounding
            // in the drawing.
            for (int shift : {0, 8, 16})
                exact = exact && std::abs(int(g >> shift & 0xFF) - int(w >> shift & 0xFF) * 0x90 / 0xFF) <= 2;
            exactGrey += exact ? 1 : 0;
        }
    // Without a least number of changed pixels the next check would also hold for a row that did
    // not change at all, as 0 equals 0.
    EXPECT_GT(differing, 10);
    EXPECT_EQ(modulated, differing);
    // Only a few exact pixels are asked for, because the edges of the text blend with the
    // background and do not scale by the full factor.
    EXPECT_GT(exactGrey, 10);
}

// ---- Trying on --------------------------------------------------------------------------------------

// The look id the test's item table gives: 7000 + the item's number within
// its kind.
int EquipLookOf(LONG itemId) { return int(7000 + itemId % 100000); }

constexpr LONG kShoes = 300001;      // kind 3
constexpr LONG kEquipRing = 500001;  // kind 5: no part of the look

// A piece with its four values.
CEquipData Piece(LONG itemId, DWORD a, BYTE b, DWORD c, DWORD d, BYTE mark = 0)
{
    // The four values end up as the stats the try-on window sums, with b as stat 1. It is a byte,
    // so it holds 255 at most.
    CEquipData piece;
    piece.m_nItemId = itemId;
    piece.m_dwAttr3 = a;
    piece.m_byAttr4 = b;
    piece.m_dwAttr5 = c;
    piece.m_dwAttr6 = d;
    piece.m_byAttr1 = mark;
    return piece;
}

// Adds the try-on window to the shop fixture, either opened by the buy window or created alone
// through OpenTry, with a look function whose results the tests can work out themselves.
class EquipTryTest : public EquipShopTest {
protected:
    void SetUp() override
    {
        EquipShopTest::SetUp();
        if (HasFatalFailure()) return;
        // Registers the shop windows once more, now with EquipLookOf, so that the buy window's own
        // try-on window uses the test's looks.
        RegisterShopWindows(host_.factory, nullptr, nullptr, nullptr, &sock_, nullptr, EquipLookOf);
    }
    // A try-on window under the fixture's owner with the worn pieces (slot
    // 1: a worn hat, slot 2: a worn coat) and the candidates, built.
    CEquipTryWindow* OpenTry(const std::vector<CEquipData>& candidates)
    {
        // The index is the slot, so the slots not filled here start out empty.
        CEquipData worn[6];
        // The worn pieces use ids 50 above the candidates', so a test can tell from the id alone
        // which of the two a slot shows.
        worn[1] = Piece(kEquipHat + 50, 1, 1, 1, 1);
        worn[2] = Piece(kCoat + 50, 10, 10, 10, 10);
        CEquipDataList list;
        // Sorting is off, so the candidates keep the order a test lists them in and can be toggled
        // by that index.
        list.SetSortFlag(FALSE);
        for (const CEquipData& c : candidates) {
            auto copy = std::make_unique<CEquipData>(c);
            list.AddMerge(copy);
        }
        try_ = std::make_unique<CEquipTryWindow>(&core_, EquipLookOf);
        if (!try_->Create(worn, list, 0, &owner_)) return nullptr;
        try_->ShowWindow(CDxWindow::SHOW_ACTIVATE);
        // The window builds its grid and slots on the timer and not in Create, so a tick is needed
        // before it can be used.
        try_->OnTimer(16);
        return try_->IsBuilt() ? try_.get() : nullptr;
    }
    void TearDown() override
    {
        // Goes before the base's TearDown, because the window hangs on the fixture's owner. A
        // window already closed has no parent or child and is not destroyed twice.
        if (try_ && try_->HasParentOrChild()) try_->Destroy();
        try_.reset();
        EquipShopTest::TearDown();
    }
    static bool SlotEnabled(CEquipTryWindow& window, int slot)
    {
        CStillShadowLampButton& button = window.GetSlots().GetButton(slot);
        // A button that was not created also counts as disabled, and it is not asked for its
        // state.
        return button.HasParentOrChild() && button.IsWindowEnabled();
    }
    std::unique_ptr<CEquipTryWindow> try_;
    CTitleWindowHolder titles_;
};

// Follows the hand-over from the buy window to the try-on window and back: the buy window hides,
// the title changes, and closing has to restore both with the cart untouched.
TEST_F(EquipTryTest, TheBuyWindowTriesTheCartsEquipmentAndTakesOverWhenItCloses)
{
    CSelectEquipItemBuyWindow* window = OpenBuiltBuy({{kEquipHat, 100}, {kEquipPotion, 5}, {kCoat, 200}}, {});
    ASSERT_NE(window, nullptr);
    // Without equipment in the cart there is nothing to try.
    EXPECT_FALSE(TradeWindowTest::Enabled(*window, CSelectEquipItemBuyWindow::ID_TRY));
    Buy(*window, kEquipPotion, 3);
    EXPECT_FALSE(TradeWindowTest::Enabled(*window, CSelectEquipItemBuyWindow::ID_TRY));
    Buy(*window, kCoat);
    Buy(*window, kEquipHat);
    EXPECT_TRUE(TradeWindowTest::Enabled(*window, CSelectEquipItemBuyWindow::ID_TRY));
    // A title unlike the try-on window's is shown first, so its return after the closing can be
    // recognised.
    ShowTitleWindow(33, 4444, FALSE);
    window->OnCommand(CSelectEquipItemBuyWindow::ID_TRY, 0, 0);
    CEquipTryWindow& tryOn = window->GetTryWindow();
    ASSERT_TRUE(tryOn.HasParentOrChild());
    EXPECT_TRUE(tryOn.IsWindowVisible());
    EXPECT_FALSE(window->IsWindowVisible());
    EXPECT_EQ(GetTitleWindowImage(), 46);
    EXPECT_EQ(GetTitleWindowText(), 3802);
    // The cart's equipment in cart order; the potions stay out.
    ASSERT_EQ(tryOn.GetCandidates().size(), 2u);
    // The coat was bought before the hat and comes first, although its item id is the higher one.
    EXPECT_EQ(tryOn.GetCandidates()[0].m_data.m_nItemId, kCoat);
    EXPECT_EQ(tryOn.GetCandidates()[1].m_data.m_nItemId, kEquipHat);
    // Cart entries 3 + 50 - 40 free slots.
    EXPECT_EQ(tryOn.GetValue(), 13u);
    tryOn.OnTimer(16);
    ASSERT_TRUE(tryOn.IsBuilt());
    tryOn.ToggleTry(1);
    tryOn.OnCommand(CEquipTryWindow::ID_CLOSE, 0, 0);
    // The closing is completed by the window manager's update, so the checks come after it.
    windows_.Update();
    EXPECT_FALSE(tryOn.HasParentOrChild());
    EXPECT_TRUE(window->IsWindowVisible());
    EXPECT_EQ(GetTitleWindowImage(), 33);
    EXPECT_EQ(GetTitleWindowText(), 4444);
    // The buy window goes on with its cart.
    EXPECT_EQ(window->GetCart().GetCount(), 3);
    EXPECT_EQ(SlotsText(*window), u"13/50");
    EXPECT_TRUE(controller_.IsCommandActive());
}

// The steps run on one window and each builds on the one before, so their order matters. A slot
// has at most one tried candidate, and without one it shows the worn piece.
TEST_F(EquipTryTest, ChoicesFollowTheSlotsAndTheSlotButtons)
{
    CEquipTryWindow* window = OpenTry({Piece(kEquipHat, 2, 2, 2, 2), Piece(kEquipHat + 1, 3, 3, 3, 3),
                                       Piece(kPart, 9, 9, 9, 9), Piece(kShoes, 5, 200, 5, 5)});
    ASSERT_NE(window, nullptr);
    struct Step {
        const char* what;
        // A slot is written as -1 - slot, so slot 1 is -2, and the loop below turns it back with
        // the same formula.
        int index;       // candidate toggled; -1 - slot: the slot cleared
        LONG hatShown;   // the item in slot 1
        bool hatButton;  // slot 1's button enabled
    };
    const Step steps[] = {
        {"the first hat", 0, kEquipHat, true},
        {"the second hat replaces it", 1, kEquipHat + 1, true},
        {"the tried hat again shows the worn one", 1, kEquipHat + 50, false},
        {"a part of kind 6 is ignored", 2, kEquipHat + 50, false},
        {"the first hat again", 0, kEquipHat, true},
        {"slot 1 cleared", -1 - 1, kEquipHat + 50, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.index >= 0)
            window->OnCommand(CEquipTryWindow::ID_GRID, 0, s.index);
        else
            window->OnCommand(CEquipTryWindow::ID_SLOTS, 0, -1 - s.index);
        EXPECT_EQ(window->GetSlots().GetShown(1).m_nItemId, s.hatShown);
        EXPECT_EQ(SlotEnabled(*window, 1), s.hatButton);
        int tried = 0;
        // Counting the tried candidates shows that the second hat took the first one off and did
        // not just cover it.
        for (const CEquipTryItem& c : window->GetCandidates()) tried += c.m_bTried;
        EXPECT_EQ(tried, s.hatButton ? 1 : 0);
        // The worn coat's slot has no choice: its button cannot clear it.
        EXPECT_FALSE(SlotEnabled(*window, 2));
        // The look must follow the slot: for the worn hat it is 7000 + 51 = 7051, for the first
        // candidate 7001.
        EXPECT_EQ(window->GetEquipLook().m_entry[1].wNumber, WORD(EquipLookOf(s.hatShown)));
    }
    // The empty slot 0 shows the disabled empty button.
    EXPECT_TRUE(window->GetSlots().GetButton(0).HasParentOrChild());
    EXPECT_FALSE(SlotEnabled(*window, 0));
}

// Checks the sums both as drawn and as GetTotal gives them. A tried piece replaces only the worn
// one of its own slot, so the hats do not add up while the shoes come on top.
TEST_F(EquipTryTest, TheValueRowsSumTheTriedPiecesAndTheWornOnesOfTheOtherSlots)
{
    CEquipTryWindow* window = OpenTry({Piece(kEquipHat, 2, 2, 2, 2), Piece(kShoes, 5, 200, 5, 5)});
    ASSERT_NE(window, nullptr);
    // Worn: hat 1 and coat 10 each.
    for (int stat = 0; stat < 4; ++stat) EXPECT_EQ(window->GetSlots().GetTotal(stat), 11);
    window->ToggleTry(0);
    window->ToggleTry(1);
    // Hat 2 in place of 1, the coat's 10, the shoes' 5 (200 as a byte).
    const LONG expected[4] = {17, 212, 17, 17};
    std::vector<std::u16string> rows;
    CRyDrawLink* list = window->GetSlots().GetDrawLink(CRyBaseWindow::LIST_CLIENT);
    for (CDrawPrimitive* p = list ? list->First() : nullptr; p; p = list->Next(p))
        if (auto* text = dynamic_cast<CImageFont*>(p); text && p->GetId() == CChildTryEquip::ID_STATS)
            rows.push_back(text->GetText());
    EXPECT_EQ(rows, (std::vector<std::u16string>{u" 17", u"212", u" 17", u" 17"}));
    for (int stat = 0; stat < 4; ++stat) EXPECT_EQ(window->GetSlots().GetTotal(stat), expected[stat]);
}

TEST_F(EquipTryTest, SlotFiveNeverChangesTheLookAndMarkedCandidatesCannotBeTried)
{
    CEquipTryWindow* window = OpenTry({Piece(kEquipRing, 1, 1, 1, 1), Piece(kShoes, 1, 1, 1, 1, 0x02)});
    ASSERT_NE(window, nullptr);
    // A copy taken before the choice, so the comparison is not made between the window's look and
    // itself.
    const SEquipLook before = window->GetEquipLook();
    window->ToggleTry(0);
    EXPECT_EQ(window->GetSlots().GetShown(5).m_nItemId, kEquipRing);
    EXPECT_TRUE(window->GetEquipLook() == before);
    // The marked shoes are a disabled cell.
    CSelectGridItem* shoes = window->GetGrid().GetItemAt(1);
    ASSERT_NE(shoes, nullptr);
    EXPECT_TRUE(shoes->IsDisabled());
    EXPECT_FALSE(window->GetGrid().GetItemAt(0)->IsDisabled());
}

// Creates the window itself and not through OpenTry, which gives null for a window that is not
// built, the very state looked at first.
TEST_F(EquipTryTest, TheNetWaitShowsUntilTheOwnCharactersDetailIsThere)
{
    core_.GetMyCharacter()->MarkDetailRequested(CEquipTryWindow::EXTRA_DETAIL);
    CEquipData worn[6];
    CEquipDataList list;
    auto hat = std::make_unique<CEquipData>(Piece(kEquipHat, 1, 1, 1, 1));
    list.AddMerge(hat);
    CEquipTryWindow window(&core_, EquipLookOf);
    ASSERT_TRUE(window.Create(worn, list, 0, &owner_));
    window.ShowWindow(CDxWindow::SHOW_ACTIVATE);
    window.OnTimer(16);
    EXPECT_FALSE(window.IsBuilt());
    EXPECT_TRUE(window.GetNetWait().HasParentOrChild());
    // While the detail is missing the grid does not exist yet, so anything that uses it has to ask
    // IsBuilt first.
    EXPECT_FALSE(window.GetGrid().HasParentOrChild());
    // Marks the detail as loaded and takes the request mark away, as if the answer had come in;
    // the window notices at its next tick.
    core_.GetMyCharacter()->SetStateFlags(CharaDetailLoadedBit(CEquipTryWindow::EXTRA_DETAIL),
                                          CharaDetailRequestedBit(CEquipTryWindow::EXTRA_DETAIL));
    window.OnTimer(16);
    EXPECT_TRUE(window.IsBuilt());
    EXPECT_FALSE(window.GetNetWait().IsWindowVisible());
    EXPECT_EQ(window.GetGrid().GetCount(), 1);
    // Counts the fixed parts in the draw list, so that the second build can be compared with the
    // first.
    const auto statics = [&] {
        int n = 0;
        CRyDrawLink* drawn = window.GetDrawLink(CRyBaseWindow::LIST_CLIENT);
        for (CDrawPrimitive* p = drawn ? drawn->First() : nullptr; p; p = drawn->Next(p))
            n += p->GetId() == CEquipTryWindow::STATIC_ID ? 1 : 0;
        return n;
    };
    const int drawn = statics();
    EXPECT_GE(drawn, 4);
    // The detail goes missing and comes again: the window waits, then
    // builds once more without doubling what it drew.
    core_.GetMyCharacter()->MarkDetailRequested(CEquipTryWindow::EXTRA_DETAIL);
    window.OnTimer(16);
    EXPECT_FALSE(window.IsBuilt());
    EXPECT_TRUE(window.GetNetWait().IsWindowVisible());
    core_.GetMyCharacter()->SetStateFlags(CharaDetailLoadedBit(CEquipTryWindow::EXTRA_DETAIL),
                                          CharaDetailRequestedBit(CEquipTryWindow::EXTRA_DETAIL));
    window.OnTimer(16);
    EXPECT_TRUE(window.IsBuilt());
    // The same number as after the first build: the window must clear its old parts before it
    // draws them again.
    EXPECT_EQ(statics(), drawn);
    EXPECT_EQ(window.GetGrid().GetCount(), 1);
    // The window is a local under the fixture's owner, so it must be taken out of there before it
    // goes out of scope.
    window.Destroy();
}

TEST_F(EquipTryTest, AMarkedCandidateIsDrawnGreyAndATryableOneWhite)
{
    // The same hat twice, once marked. They stay two cells, so any difference between the two
    // pictures comes from the mark.
    CEquipTryWindow* window = OpenTry({Piece(kEquipHat, 1, 1, 1, 1), Piece(kEquipHat, 1, 1, 1, 1, 0x01)});
    ASSERT_NE(window, nullptr);
    windows_.Update();
    const d3d9test::Pixels frame = DrawWindowFrames(2, "equip_try_cells");
    RECT white{};
    RECT grey{};
    ASSERT_TRUE(window->GetGrid().GetItemAt(0)->GetScreenRect(&white));
    ASSERT_TRUE(window->GetGrid().GetItemAt(1)->GetScreenRect(&grey));
    // Above the special mark both cells show the same still over the same
    // frame: where they differ the grey one is the white one times
    // 0x90 / 0xFF.
    int compared = 0;
    int exact = 0;
    for (LONG y = 0; y < 28; ++y)
        for (LONG x = 0; x < 48; ++x) {
            const std::uint32_t w = frame.at(UINT(white.left + x), UINT(white.top + y));
            const std::uint32_t g = frame.at(UINT(grey.left + x), UINT(grey.top + y));
            // Pixels that agree belong to the frame or the background and would only water down
            // the share counted below.
            if (w == g) continue;
            ++compared;
            bool scaled = true;
            for (int shift : {0, 8, 16})
                scaled = scaled && std::abs(int(g >> shift & 0xFF) - int(w >> shift & 0xFF) * 0x90 / 0xFF) <= 2;
            exact += scaled ? 1 : 0;
        }
    EXPECT_GT(compared, 100);
    // Nine in ten is enough, since blended edges need not scale exactly; with 200 pixels compared,
    // more than 180 must fit.
    EXPECT_GT(exact, compared * 9 / 10);
}

}  // namespace
