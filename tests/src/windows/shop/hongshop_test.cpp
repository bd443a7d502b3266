// The company shop windows as the controller opens them: details fetched
// seventeen keys at a time, the cart's limits (the shop list's eight-entry
// rule, bag slots, goods kinds, the count limit of kinds 15 and 21), the
// purchase on the wire, handing back to a hosting window, and the exhibit
// window's three-entry rule.
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>

#include "game/model/item.h"
#include "hud/tips/itemtips.h"
#include "numbered_messages.h"
#include "shopitems.h"
#include "trade_fixture.h"
#include "windows/shop/hongshopwindows.h"

namespace {

using namespace tradetest;
using testsupport::Hex;
using testsupport::ToHex;
using uitest::CAnswerOwner;

constexpr LONG kHongSword = 100001;    // equipment: never merges, takes a bag slot
constexpr LONG kHongPotion = 1500001;  // kind 15: counted up to 200, one bag slot an id
constexpr LONG kHongPepper = 1600001;  // kind 16: trade goods, into the hold
constexpr LONG kHongLetter = 1700001;  // kind 17: a plain bag item
constexpr LONG kCharm = 2100001;       // kind 21: counted like kind 15

using shoptest::MakeItem;
using shoptest::SEntry;

// A window standing for the company window as the controller reaches it:
// it hosts the buy window the controller hands it, under the command code
// to restore, and records the commands posted to it.
class CCompanyHost : public CCommandBaseWindow {
public:
    const char* GetWindowClassName() const override { return "CCompanyWindow"; }
    BOOL OnWindowAnswer(const SCommandWindowAnswer& answer) override
    {
        const auto* data = answer.records.empty() ? nullptr : std::any_cast<CHongShopBuyData>(&answer.records[0]);
        if (std::string_view(answer.operation) != "OpenHongShopBuyWindow" || !data || answer.values.empty())
            return TRUE;
        if (buy.HasParentOrChild()) buy.Destroy();
        if (buy.Create(*data, this, int(answer.values[0]))) buy.ShowWindow(SHOW_ACTIVATE);
        return TRUE;
    }
    void OnCommand(int id, int code, int value) override { posted.push_back({id, code, value}); }
    CHongShopBuyWindow buy;
    std::vector<CAnswerOwner::SAnswer> posted;
};

// What the player holds: goods ids, (id, count) pairs, the bag count and
// the fleet's loads and capacity.
struct SHongHeld {
    std::vector<int> goods;
    std::vector<SIDNumPack> counts;
    BYTE bag = 0;
    WORD supplies = 0, goodsLoad = 0, capacity = 100;
};

class HongShopTest : public TradeWindowTest {
protected:
    template <class Data = CHongShopBuyData>
    static Data BuyData(const std::vector<SEntry>& entries, const SHongHeld& held, LONG shop = 0x12345)
    {
        Data data;
        data.SetValue1(shop);
        data.SetValue2(held.supplies);
        data.SetValue3(held.goodsLoad);
        data.SetValue4(held.capacity);
        data.SetPairCount(held.bag);
        for (int id : held.goods) data.GetIdList().Add(id);
        for (SIDNumPack pack : held.counts) data.GetItemCounts().Add(pack);
        for (const SEntry& e : entries) {
            SIndexPack pack;
            pack.m_key = CItemID(e.key, 0, 1);
            data.GetPackList().Add(pack);
        }
        return data;
    }
    static void FillList(CHongShopItemList& list, const std::vector<SEntry>& entries)
    {
        for (const SEntry& e : entries) list.AppendItem(MakeItem(e));
    }
    void DeliverShop(const std::vector<SEntry>& entries, int serial)
    {
        CHongShopItemList list;
        FillList(list, entries);
        SCommandWindowAnswer answer;
        answer.serial = serial;
        answer.result = 1;
        answer.records = {&list};
        controller_.DeliverCompanyShop(std::move(answer));
    }
    // The buy window opened on the desktop through the controller, all its
    // entries received and its contents built.
    CHongShopBuyWindow* OpenBuiltBuy(const std::vector<SEntry>& entries, const SHongHeld& held = {})
    {
        if (!controller_.OpenHongShopBuyWindow({0, kSailor}, 53, BuyData(entries, held))) return nullptr;
        auto* window = dynamic_cast<CHongShopBuyWindow*>(controller_.FindWindow(CHongShopBuyWindow::WINDOW_ID));
        if (!window) return nullptr;
        window->OnTimer(16);
        DeliverShop(entries, window->GetRequestSerial());
        window->OnTimer(16);
        return window->IsBuilt() ? window : nullptr;
    }
    // The shop row of the item id and key (-1: none).
    static int Row(CHongShopBuyWindow& window, LONG itemId, DWORD key)
    {
        for (int i = 0; i < window.GetShopList().GetCount(); ++i) {
            const CItemBaseData* item = window.GetShopList().GetEntry(DWORD(i));
            if (item->GetItemId() == itemId && item->GetItemKey() == CItemID(key, 0, 1)) return i;
        }
        return -1;
    }
    static void Click(CHongShopBuyWindow& window, LONG itemId, DWORD key)
    {
        window.OnCommand(CHongShopBuyWindow::ID_SHOP_LIST, 0, Row(window, itemId, key));
    }
};

// ---- Details ------------------------------------------------------------------------------------

TEST_F(HongShopTest, DetailsGoOutSeventeenKeysAtATimeWithTheShopNumber)
{
    std::vector<SEntry> entries;
    for (DWORD i = 0; i < 20; ++i) entries.push_back({i + 1, kHongLetter + LONG(i), 1, 10});
    ASSERT_EQ(controller_.OpenHongShopBuyWindow({0, kSailor}, 53, BuyData(entries, {}, 0x12345)), 1);
    auto* window = dynamic_cast<CHongShopBuyWindow*>(controller_.FindWindow(CHongShopBuyWindow::WINDOW_ID));
    ASSERT_NE(window, nullptr);
    TakeSent();
    sock_.SetRequestSerial(0x0200);
    window->OnTimer(16);
    // 17/5, code 53, serial 0x0201, the shop number's low 16 bits, a 32-bit
    // count of 17 keys and the keys.
    std::string expected = "11 05 35 02 01 23 45 00 00 00 11";
    for (DWORD key = 1; key <= 17; ++key)
        expected += " 00 00 00 " + ToHex(Bytes{BYTE(key)}) + " 00 00 00 00 00 00 00 01";
    EXPECT_EQ(TakeSent(), (std::vector<std::string>{ToHex(Hex(expected))}));
    EXPECT_TRUE(window->GetNetWait().IsWindowVisible());
    window->OnTimer(16);
    EXPECT_TRUE(TakeSent().empty());
    // Another serial's answer is not this window's; the pending one's
    // brings the next batch.
    DeliverShop(std::vector<SEntry>(entries.begin(), entries.begin() + 17), 0x0300);
    EXPECT_EQ(window->GetData().GetPackList()[0].m_dwState, 1u);
    DeliverShop(std::vector<SEntry>(entries.begin(), entries.begin() + 17), 0x0201);
    EXPECT_EQ(window->GetData().GetPackList()[16].m_dwState, 2u);
    window->OnTimer(16);
    const std::vector<std::string> second = TakeSent();
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].substr(0, ToHex(Hex("11 05 35 02 02 23 45 00 00 00 03")).size()),
              ToHex(Hex("11 05 35 02 02 23 45 00 00 00 03")));
    // An item that was not asked for ends the command.
    DeliverShop({{99, kHongLetter, 1, 10}}, 0x0202);
    EXPECT_FALSE(controller_.IsCommandActive());
}

TEST_F(HongShopTest, ADetailsRequestThatCannotBeSentShowsTheErrorAndItsDismissalEndsTheCommand)
{
    CRySocket offline;
    CCommandController controller(&offline, &core_);
    controller.SetHost(&host_);
    controller.SetHud(&host_);
    controller.SetWorld(&host_);
    controller.SetCommunity(&host_);
    controller.Attach(scene_);
    ASSERT_EQ(controller.OpenHongShopBuyWindow({0, kSailor}, 53,
                                               BuyData({{1, kHongLetter, 1, 10}, {2, kHongSword, 1, 9}}, {})),
              1);
    auto* window = dynamic_cast<CHongShopBuyWindow*>(controller.FindWindow(CHongShopBuyWindow::WINDOW_ID));
    ASSERT_NE(window, nullptr);
    window->OnTimer(16);
    EXPECT_TRUE(window->IsErrorShown());
    // The keys are not left waiting for an answer that cannot come.
    EXPECT_EQ(window->GetData().GetPackList()[0].m_dwState, 0u);
    EXPECT_EQ(window->GetData().GetPackList()[1].m_dwState, 0u);
    EXPECT_FALSE(window->IsRequestPending());
    EXPECT_FALSE(window->GetNetWait().IsWindowVisible());
    window->OnCommand(CCommandBaseWindow::ID_ERROR_BOX, 0, 0);
    EXPECT_FALSE(controller.IsCommandActive());
    EXPECT_EQ(controller.FindWindow(CHongShopBuyWindow::WINDOW_ID), nullptr);
    controller.Detach(scene_);
}

// ---- The cart -----------------------------------------------------------------------------------

TEST_F(HongShopTest, WithEightCartEntriesOnlyRowsOfTheSameIdAndKeyStayEnabled)
{
    std::vector<SEntry> entries;
    for (DWORD i = 0; i < 9; ++i) entries.push_back({i + 1, kHongSword + LONG(i), 1, 10});
    entries.push_back({20, kHongPotion, 5, 10});
    entries.push_back({21, kHongPotion, 5, 10});  // same id, another key: another entry
    CHongShopBuyWindow* window = OpenBuiltBuy(entries);
    ASSERT_NE(window, nullptr);
    core_.GetMyCharacter()->SetMoney(1000000);
    for (DWORD i = 0; i < 7; ++i) Click(*window, kHongSword + LONG(i), i + 1);
    // Ctrl is not held: a countable entry asks its amount.
    Click(*window, kHongPotion, 20);
    ASSERT_TRUE(window->GetCalculator().HasParentOrChild());
    EXPECT_EQ(window->GetCalculator().GetParam().maximum, 5u);
    window->GetCalculator().OnCommand(CRyCalcWin::ID_1 + 1, 0, 0);
    window->OnCommand(CHongShopBuyWindow::ID_CALC, CRyCalcWin::CODE_OK, 0);
    EXPECT_FALSE(window->GetCalculator().HasParentOrChild());
    ASSERT_EQ(window->GetCart().GetCount(), 8);
    EXPECT_EQ(window->GetCart().GetAt(7)->GetCount(), 2);
    const auto enabled = [&](LONG id, DWORD key) {
        const int row = Row(*window, id, key);
        return row >= 0 && !window->GetShopList().GetItemAt(row)->IsDisabled();
    };
    EXPECT_TRUE(enabled(kHongPotion, 20));   // its key is in the cart
    EXPECT_FALSE(enabled(kHongPotion, 21));  // same id, other key
    EXPECT_FALSE(enabled(kHongSword + 8, 9));
    // One cart cell back: every row is open again.
    window->OnCommand(CHongShopBuyWindow::ID_CART, 0, 0);
    EXPECT_EQ(window->GetCart().GetCount(), 7);
    EXPECT_TRUE(enabled(kHongPotion, 21));
    EXPECT_TRUE(enabled(kHongSword + 8, 9));
    EXPECT_TRUE(enabled(kHongSword, 1));
    // Empty cart gives everything back, the potion merged into its entry.
    window->OnCommand(CHongShopBuyWindow::ID_EMPTY_CART, 0, 0);
    EXPECT_TRUE(window->GetCart().IsEmpty());
    EXPECT_EQ(window->GetShopEntries().GetCount(), 11);
    EXPECT_EQ(window->GetShopEntries().SumListedQuantity(kHongPotion), 10);
}

TEST_F(HongShopTest, BagSlotsGoodsKindsHoldAndGoldDecideBuy)
{
    // The player holds 14 goods kinds, potion 150, 48 bag entries and 90
    // of 100 in the hold.
    SHongHeld held;
    for (int i = 0; i < 14; ++i) held.goods.push_back(int(kHongPepper) + 100 + i);
    held.counts = {{kHongPotion, 150}};
    held.bag = 48;
    held.supplies = 60;
    held.goodsLoad = 30;
    held.capacity = 100;
    CHongShopBuyWindow* window = OpenBuiltBuy({{1, kHongPepper + 1, 1, 10},
                                               {2, kHongPepper + 1, 1, 10},
                                               {3, kHongPotion, 1, 10},
                                               {4, kCharm, 1, 10},
                                               {5, kHongLetter, 1, 10},
                                               {6, kHongPepper + 2, 1, 10},
                                               {7, kHongPepper + 1, 9, 10},
                                               {8, kHongLetter + 1, 1, 10}},
                                              held);
    ASSERT_NE(window, nullptr);
    core_.GetMyCharacter()->SetMoney(1000);
    // A click on an entry (amount through the calculator when it has more
    // than one) or on a cart cell (by its place in the cart).
    struct SStep {
        LONG id;
        DWORD key;
        int amount;  // -1: the cart cell at key
        int bag, kinds;
        BOOL canBuy;
    };
    const SStep steps[] = {
        {kHongPepper + 1, 1, 1, 48, 15, TRUE},   // a new goods kind; goods take no bag slot
        {kHongPepper + 1, 2, 1, 48, 15, TRUE},   // the same goods id under another key: no further kind
        {kHongPotion, 3, 1, 48, 15, TRUE},       // a held kind-15 id: no further slot
        {kCharm, 4, 1, 49, 15, TRUE},            // a new kind-21 id takes a slot
        {kHongLetter, 5, 1, 50, 15, TRUE},       // 50 slots is the limit itself
        {kHongPepper + 2, 6, 1, 50, 16, FALSE},  // a 16th goods kind
        {0, 5, -1, 50, 15, TRUE},                // back
        {kHongLetter + 1, 8, 1, 51, 15, FALSE},  // a 51st slot
        {0, 5, -1, 50, 15, TRUE},                // back
        {kHongPepper + 1, 7, 9, 50, 15, FALSE},  // hold: 60 + 30 + 2 + 9 > 100
        {0, 5, -1, 50, 15, TRUE},                // back
    };
    for (const SStep& step : steps) {
        if (step.amount < 0) {
            window->OnCommand(CHongShopBuyWindow::ID_CART, 0, int(step.key));
        } else {
            Click(*window, step.id, step.key);
            if (step.amount > 1) {
                ASSERT_TRUE(window->GetCalculator().HasParentOrChild());
                window->GetCalculator().OnCommand(CRyCalcWin::ID_1 + step.amount - 1, 0, 0);
                window->OnCommand(CHongShopBuyWindow::ID_CALC, CRyCalcWin::CODE_OK, 0);
            }
        }
        EXPECT_EQ(window->CountBagAfter(), step.bag) << step.key;
        EXPECT_EQ(window->CountGoodsKindsAfter(), step.kinds) << step.key;
        EXPECT_EQ(window->CanBuy(), step.canBuy) << step.key;
        EXPECT_EQ(window->GetDlgItem(CHongShopBuyWindow::ID_BUY)->IsWindowEnabled(), step.canBuy) << step.key;
    }
    // Gold below the total of 50 also blocks it.
    core_.GetMyCharacter()->SetMoney(49);
    window->Refresh();
    EXPECT_FALSE(window->CanBuy());
}

TEST_F(HongShopTest, TheBagRowIsDrawnRedPastFiftySlots)
{
    SHongHeld held;
    held.bag = 49;
    CHongShopBuyWindow* window = OpenBuiltBuy({{1, kHongLetter, 1, 10}, {2, kHongLetter + 1, 1, 10}}, held);
    ASSERT_NE(window, nullptr);
    // The window's right half inside the back buffer.
    const RECT placed = window->GetRect();
    window->MoveWindow(-150, 0, placed.right - placed.left, placed.bottom - placed.top);
    const auto draw = [&](const char* name) {
        windows_.Update();
        return DrawWindowFrames(2, name);
    };
    Click(*window, kHongLetter, 1);
    const d3d9test::Pixels white = draw("hongshop_bag_50");
    Click(*window, kHongLetter + 1, 2);
    ASSERT_EQ(window->CountBagAfter(), 51);
    const d3d9test::Pixels red = draw("hongshop_bag_51");
    // The bag row from (444, 200) of the client area: " 50/50" and " 51/50"
    // differ in their digits, so only pixels lit in both count; those are
    // white with green and blue halved.
    POINT corner{444, 200};
    window->ClientToScreen(&corner);
    int lit = 0;
    int modulated = 0;
    const auto channel = [](std::uint32_t c, int shift) { return int(c >> shift & 0xFF); };
    for (UINT y = UINT(corner.y); y < UINT(corner.y + 18); ++y)
        for (UINT x = UINT(corner.x + 24); x < UINT(corner.x + 70); ++x) {
            const std::uint32_t r = red.at(x, y);
            const std::uint32_t w = white.at(x, y);
            if (w != 0xFFFFFFFFu) continue;
            ++lit;
            if (channel(r, 16) == 0xFF && std::abs(channel(r, 8) - 0x80) <= 2 && std::abs(channel(r, 0) - 0x80) <= 2)
                ++modulated;
        }
    EXPECT_GT(lit, 10);
    EXPECT_GT(modulated, lit / 2);
}

TEST_F(HongShopTest, TheHoldRowsTipNamesTheSuppliesAndTheGoodsWithTheCart)
{
    using datagen::Lit;
    using datagen::Par;
    UseMessages({{9553, {Lit(u"Hold "), Par(0, 1, u"%d"), Lit(u" + "), Par(0, 2, u"%d")}}});
    if (HasFatalFailure()) return;
    SHongHeld held;
    held.supplies = 60;
    held.goodsLoad = 30;
    CHongShopBuyWindow* window = OpenBuiltBuy({{1, kHongPepper, 1, 10}}, held);
    ASSERT_NE(window, nullptr);
    Click(*window, kHongPepper, 1);
    DrawWindowFrames(1, "hongshop_hover");
    EXPECT_EQ(HoverTextAt(*window, POINT{380, 208}), u"Hold 60 + 31");
}

TEST_F(HongShopTest, CountedKindsGreyAtTheLimitAndTheAmountIsCappedByIt)
{
    SHongHeld held;
    held.counts = {{kHongPotion, 150}, {kCharm, 200}};
    CHongShopBuyWindow* window =
        OpenBuiltBuy({{1, kHongPotion, 80, 10}, {2, kCharm, 5, 10}, {3, kHongPepper, 3, 10}}, held);
    ASSERT_NE(window, nullptr);
    const auto entry = [&](LONG id, DWORD key) { return window->GetShopList().GetEntry(DWORD(Row(*window, id, key))); };
    // 150 held: at most 50 more of the 80; 200 held: the charm is grey.
    EXPECT_EQ(window->GetMovableCount(*entry(kHongPotion, 1)), 50);
    EXPECT_TRUE(window->IsBuyable(entry(kHongPotion, 1)));
    EXPECT_FALSE(window->IsBuyable(entry(kCharm, 2)));
    EXPECT_TRUE(window->GetShopList().GetItemAt(Row(*window, kCharm, 2))->IsDisabled());
    EXPECT_EQ(window->GetMovableCount(*entry(kHongPepper, 3)), 3);
    Click(*window, kHongPotion, 1);
    EXPECT_EQ(window->GetCalculator().GetParam().maximum, 50u);
    window->GetCalculator().OnCommand(CRyCalcWin::ID_1 + 4, 0, 0);
    window->GetCalculator().OnCommand(CRyCalcWin::ID_0, 0, 0);
    window->OnCommand(CHongShopBuyWindow::ID_CALC, CRyCalcWin::CODE_OK, 0);
    ASSERT_EQ(window->GetCart().GetCount(), 1);
    EXPECT_EQ(window->GetCart().GetAt(0)->GetCount(), 50);
    // Held and carted reach 200: the rest of the entry greys.
    EXPECT_FALSE(window->IsBuyable(entry(kHongPotion, 1)));
    EXPECT_TRUE(window->GetShopList().GetItemAt(Row(*window, kHongPotion, 1))->IsDisabled());
    // A calculator cancelled moves nothing.
    Click(*window, kHongPepper, 3);
    ASSERT_TRUE(window->GetCalculator().HasParentOrChild());
    window->OnCommand(CHongShopBuyWindow::ID_CALC, CRyCalcWin::CODE_CANCEL, 0);
    EXPECT_FALSE(window->GetCalculator().HasParentOrChild());
    EXPECT_EQ(window->GetCart().GetCount(), 1);
}

// ---- The purchase -------------------------------------------------------------------------------

TEST_F(HongShopTest, OnTheDesktopBuySendsCode55AndTheWindowStaysWithBuyDisabled)
{
    CHongShopBuyWindow* window = OpenBuiltBuy({{1, kHongSword, 1, 1500000000LL}, {2, kHongPotion, 5, 20}}, {});
    ASSERT_NE(window, nullptr);
    core_.GetMyCharacter()->SetMoney(999999999);
    Click(*window, kHongSword, 1);
    window->OnCommand(CHongShopBuyWindow::ID_SHOP_LIST, 0, Row(*window, kHongPotion, 2));
    window->GetCalculator().OnCommand(CRyCalcWin::ID_1 + 2, 0, 0);
    window->OnCommand(CHongShopBuyWindow::ID_CALC, CRyCalcWin::CODE_OK, 0);
    ASSERT_TRUE(window->CanBuy());
    TakeSent();
    sock_.SetRequestSerial(0x0700);
    window->OnCommand(CHongShopBuyWindow::ID_BUY, 0, 0);
    // 17/4, code 55, serial, target kind 0 and id, shop number 0x2345, two
    // entries: key, count 16 bits, clamped unit price 32 bits.
    const char* expected =
        "11 04 00 37 07 01 00 01 00 00 02 23 45 02"
        " 00 00 00 01 00 00 00 00 00 00 00 01 00 01 3B 9A C9 FF"
        " 00 00 00 02 00 00 00 00 00 00 00 01 00 03 00 00 00 14";
    const std::vector<std::string> sent = TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], ToHex(Hex(expected)));
    EXPECT_TRUE(controller_.IsWaiting());
    EXPECT_EQ(controller_.FindWindow(CHongShopBuyWindow::WINDOW_ID), window);
    EXPECT_FALSE(window->GetDlgItem(CHongShopBuyWindow::ID_BUY)->IsWindowEnabled());
    // A disabled Buy sends nothing.
    window->OnCommand(CHongShopBuyWindow::ID_BUY, 0, 0);
    EXPECT_TRUE(TakeSent().empty());
}

TEST_F(HongShopTest, InsideTheCompanyWindowBuyAndCloseHandBackAndRestoreTheCommandCode)
{
    host_.factory.Register("CCompanyWindow", [](const SCommandWindowInit&) -> std::unique_ptr<ICommandWindow> {
        auto window = std::make_unique<CCompanyHost>();
        if (!window->Create(RECT{0, 0, 400, 300}, CDxWindow::MODE_TOP, 0x10, 30070,
                            CDxWindowManager::GetInstance().GetRootWindow()))
            return nullptr;
        return window;
    });
    ASSERT_EQ(controller_.OpenCompanyWindow({0, kSailor}, 41, {}), 1);
    auto* host = dynamic_cast<CCompanyHost*>(controller_.FindWindow(30070));
    ASSERT_NE(host, nullptr);
    const std::vector<SEntry> entries = {{1, kHongLetter, 1, 10}};
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(controller_.OpenHongShopBuyWindow({0, kSailor}, 53, BuyData(entries, {})), 1);
        EXPECT_EQ(controller_.GetCommandCode(), 53);
        CHongShopBuyWindow& window = host->buy;
        ASSERT_TRUE(window.HasParentOrChild());
        EXPECT_EQ(window.GetStoredCode(), 41);
        window.OnTimer(16);
        CHongShopItemList list;
        FillList(list, entries);
        ASSERT_EQ(window.OnDetails(list, window.GetRequestSerial(), 1), 1);
        window.OnTimer(16);
        ASSERT_TRUE(window.IsBuilt());
        TakeSent();
        if (round == 0) {
            window.OnCommand(CHongShopBuyWindow::ID_SHOP_LIST, 0, 0);
            window.OnCommand(CHongShopBuyWindow::ID_BUY, 0, 0);
            EXPECT_EQ(TakeSent().size(), 1u);
            EXPECT_FALSE(window.GetDlgItem(CHongShopBuyWindow::ID_BUY)->IsWindowEnabled());
        } else {
            window.Close(1);
            EXPECT_TRUE(TakeSent().empty());
        }
        windows_.Update();
        EXPECT_EQ(host->posted, (std::vector<CAnswerOwner::SAnswer>{{30080, 1, 0}})) << round;
        EXPECT_EQ(controller_.GetCommandCode(), 41) << round;
        EXPECT_TRUE(controller_.IsCommandActive()) << round;
        EXPECT_EQ(controller_.FindWindow(30070), host) << round;
        host->posted.clear();
    }
}

// ---- The exhibit window -------------------------------------------------------------------------

TEST_F(HongShopTest, WithThreeExhibitEntriesOnlyExhibitedBelongingsCanBeChosen)
{
    CHongShopExhibitData data;
    const std::vector<SEntry> belongings = {
        {1, kHongPotion, 4, 0}, {2, kHongSword, 1, 0}, {3, kHongSword + 1, 1, 0}, {4, kHongLetter, 1, 0}};
    for (const SEntry& e : belongings) {
        SIndexPack pack;
        pack.m_key = CItemID(e.key, 0, 1);
        (e.key < 3 ? data.GetFirstKeyList() : data.GetSecondKeyList()).Add(pack);
    }
    // On the exhibit: the potion under another key, the first sword, and a
    // third item.
    for (const SEntry& e : {SEntry{9, kHongPotion, 2, 30}, SEntry{2, kHongSword, 1, 500}, SEntry{7, kCharm, 1, 5}}) {
        auto item = MakeItem(e);
        data.GetItemList().AddItem(item);
    }
    ASSERT_EQ(controller_.OpenHongShopExhibitWindow({0, kSailor}, 54, data), 1);
    auto* window = dynamic_cast<CHongShopExhibitWindow*>(controller_.FindWindow(CHongShopExhibitWindow::WINDOW_ID));
    ASSERT_NE(window, nullptr);
    window->OnTimer(16);
    CHongShopItemList first;
    CHongShopItemList second;
    FillList(first, {belongings[0], belongings[1]});
    FillList(second, {belongings[2], belongings[3]});
    ASSERT_EQ(window->OnDetails(first, second, window->GetRequestSerial(), 1), 1);
    window->OnTimer(16);
    ASSERT_TRUE(window->IsBuilt());
    CGridHongShopChild& grid = window->GetBelongingsGrid();
    ASSERT_EQ(grid.GetCount(), 4);
    std::vector<std::pair<LONG, BOOL>> cells;
    for (int i = 0; i < grid.GetCount(); ++i)
        cells.emplace_back(grid.GetEntry(DWORD(i))->GetItemId(), !grid.GetItemAt(i)->IsDisabled());
    std::sort(cells.begin(), cells.end());
    // The potion matches by id whatever its key; only the exhibited sword.
    EXPECT_EQ(cells, (std::vector<std::pair<LONG, BOOL>>{
                         {kHongSword, TRUE}, {kHongSword + 1, FALSE}, {kHongPotion, TRUE}, {kHongLetter, FALSE}}));
    EXPECT_EQ(window->GetExhibitGrid().GetCount(), 3);

    // The belongings show the plain tip, the exhibit the priced one with
    // its flag; no cell closes it.
    const auto cellOf = [](CGridHongShopChild& child, LONG id) -> CSelectGridItem* {
        for (int i = 0; i < child.GetCount(); ++i)
            if (child.GetEntry(DWORD(i))->GetItemId() == id) return child.GetItemAt(i);
        return nullptr;
    };
    grid.OnUpdate(0);
    grid.OnHoverItem(cellOf(grid, kHongPotion));
    const auto* plain = dynamic_cast<CDetailInfoConsuExp*>(tips_.GetTip());
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->GetData().itemId, kHongPotion);
    CGridHongShopChild& exhibit = window->GetExhibitGrid();
    exhibit.OnUpdate(0);
    exhibit.OnHoverItem(cellOf(exhibit, kHongPotion));
    const auto* priced = dynamic_cast<CDetailInfoConsuGold*>(tips_.GetTip());
    ASSERT_NE(priced, nullptr);
    EXPECT_EQ(priced->GetData().priceA, 30);
    EXPECT_EQ(priced->GetData().flag, 1);
    exhibit.OnHoverItem(nullptr);
    EXPECT_EQ(tips_.GetTip(), nullptr);
}

// ---- The exhibit's arrangement ----------------------------------------------------------------

// A ware of the exhibit window: goods carry the average value of their
// pieces.
struct SWare {
    DWORD key;
    LONG itemId;
    LONG count;
    LONGLONG price;
    float average = 0.0f;
};

class HongExhibitTest : public HongShopTest {
protected:
    void SetUp() override
    {
        HongShopTest::SetUp();
        if (HasFatalFailure()) return;
        static const CFormatMessageMap* const messages =
            testsupport::MakeNumberedMessages({412, 424, 428, 513, 514, 522, 1139, 3214, 3239, 9553});
        context_.SetGameMessageMap(0, messages);
        ResetTooltipOverlay();
        usesMessages_ = true;
    }
    static std::unique_ptr<CItemBaseData> MakeWare(const SWare& w)
    {
        std::unique_ptr<CItemBaseData> item = MakeItem({w.key, w.itemId, w.count, w.price});
        if (auto* goods = dynamic_cast<COtherItem*>(item.get())) goods->SetAverageValue(w.average);
        return item;
    }
    static CHongShopExhibitData ExhibitData(const std::vector<SWare>& stock, const std::vector<SWare>& shown,
                                            DWORD divisor = 1)
    {
        CHongShopExhibitData data;
        data.SetValue2(0);
        data.SetValue4(1000);
        data.SetLastValue(divisor);
        for (const SWare& w : stock) {
            SIndexPack pack;
            pack.m_key = CItemID(w.key, 0, 1);
            data.GetFirstKeyList().Add(pack);
        }
        for (const SWare& w : shown) {
            auto item = MakeWare(w);
            data.GetItemList().AddItem(item);
        }
        return data;
    }
    // The exhibit window opened through the controller with its stock
    // received (one answer) and built.
    CHongShopExhibitWindow* OpenBuiltExhibit(const CHongShopExhibitData& data, const std::vector<SWare>& stock)
    {
        if (controller_.OpenHongShopExhibitWindow({0, kSailor}, 54, data) != 1) return nullptr;
        auto* window = dynamic_cast<CHongShopExhibitWindow*>(controller_.FindWindow(CHongShopExhibitWindow::WINDOW_ID));
        if (!window) return nullptr;
        window->OnTimer(16);
        CHongShopItemList first;
        for (const SWare& w : stock) first.AppendItem(MakeWare(w));
        if (window->OnDetails(first, CHongShopItemList(), window->GetRequestSerial(), 1) != 1) return nullptr;
        window->OnTimer(16);
        return window->IsBuilt() ? window : nullptr;
    }
    static CItemBaseData* Find(const CHongShopItemList& list, LONG itemId)
    {
        for (int i = 0; i < list.GetCount(); ++i)
            if (list.GetAt(i)->GetItemId() == itemId) return list.GetAt(i);
        return nullptr;
    }
    static int Cell(CGridHongShopChild& grid, LONG itemId)
    {
        for (int i = 0; i < grid.GetCount(); ++i)
            if (grid.GetEntry(DWORD(i))->GetItemId() == itemId) return i;
        return -1;
    }
    static void Enter(CRyCalcWin& pad, DWORD value)
    {
        pad.Clear();
        for (char c : std::to_string(value)) pad.AppendDigit(c - '0');
    }
    // The stock ware of the id set on the pad at the price and quantity
    // (the quantity only where the pad takes one) and confirmed.
    void Arrange(CHongShopExhibitWindow& window, LONG itemId, DWORD price, DWORD quantity)
    {
        window.OnCommand(CHongShopExhibitWindow::ID_BELONGINGS, 0, Cell(window.GetBelongingsGrid(), itemId));
        CHongShopSettingWin& pad = window.GetSettingWin();
        ASSERT_TRUE(pad.HasParentOrChild());
        Enter(pad.GetPricePad(), price);
        if (pad.GetSetting().ware->IsCountable()) Enter(pad.GetQuantityPad(), quantity);
        pad.OnCommand(CHongShopSettingWin::ID_PRICE, CRyCalcWin::CODE_CHANGED, 0);
        pad.OnCommand(CHongShopSettingWin::ID_OK, 0, 0);
        // The pad's answer reaches the window through the posted command.
        windows_.Update();
    }
    static std::vector<std::pair<int, D3DCOLOR>> Amounts(const CDrawPrimitiveLink* list, DWORD id)
    {
        std::vector<std::pair<int, D3DCOLOR>> out;
        for (CDrawPrimitive* p = list ? list->First() : nullptr; p; p = list->Next(p))
            if (const auto* gold = dynamic_cast<const CGoldPoly*>(p); gold && p->GetId() == id)
                out.emplace_back(gold->GetValue(), p->GetColour());
        return out;
    }
};

TEST_F(HongExhibitTest, FortyStockKeysGoOutAsSeventeenSeventeenAndSixAndOnlyTheLastKeepsItsSerial)
{
    // 30 keys of the first list, 10 of the second.
    CHongShopExhibitData data;
    for (DWORD key = 1; key <= 40; ++key) {
        SIndexPack pack;
        pack.m_key = CItemID(key, 0, 1);
        (key <= 30 ? data.GetFirstKeyList() : data.GetSecondKeyList()).Add(pack);
    }
    ASSERT_EQ(controller_.OpenHongShopExhibitWindow({0, kSailor}, 54, data), 1);
    auto* window = dynamic_cast<CHongShopExhibitWindow*>(controller_.FindWindow(CHongShopExhibitWindow::WINDOW_ID));
    ASSERT_NE(window, nullptr);
    TakeSent();
    sock_.SetRequestSerial(0x0200);
    // The answer to a batch: every key it named, as letters.
    const auto answer = [&](DWORD from, DWORD to, int serial) {
        CHongShopItemList first;
        CHongShopItemList second;
        for (DWORD key = from; key <= to; ++key)
            (key <= 30 ? first : second).AppendItem(MakeItem({key, kHongLetter + LONG(key), 1, 0}));
        return window->OnDetails(first, second, serial, 1);
    };
    const struct {
        int firstCount, secondCount;
        DWORD from, to;
        bool keepsSerial;
    } batches[] = {{17, 0, 1, 17, false}, {13, 4, 18, 34, false}, {0, 6, 35, 40, true}};
    int serial = 0x0200;
    for (const auto& b : batches) {
        SCOPED_TRACE(b.from);
        window->OnTimer(16);
        ++serial;
        const std::vector<std::string> sent = TakeSent();
        ASSERT_EQ(sent.size(), 1u);
        // 17/5, code 54, the serial, the two counts, then the keys in order.
        std::string expected = "11 05 36 " + ToHex(Bytes{BYTE(serial >> 8), BYTE(serial)}) + " " +
                               ToHex(Bytes{BYTE(b.firstCount), BYTE(b.secondCount)});
        for (DWORD key = b.from; key <= b.to; ++key)
            expected += " 00 00 00 " + ToHex(Bytes{BYTE(key)}) + " 00 00 00 00 00 00 00 01";
        EXPECT_EQ(sent[0], ToHex(Hex(expected)));
        EXPECT_EQ(window->IsRequestPending(), b.keepsSerial);
        // Nothing more goes out while the batch is awaited.
        window->OnTimer(16);
        EXPECT_TRUE(TakeSent().empty());
        if (b.keepsSerial) {
            // Another serial's answer is not this window's.
            EXPECT_EQ(answer(b.from, b.to, 0x0999), 1);
            EXPECT_EQ(window->GetData().GetSecondKeyList()[int(b.from) - 31].m_dwState, 1u);
        }
        // Without a pending serial any answer is taken.
        EXPECT_EQ(answer(b.from, b.to, b.keepsSerial ? serial : 0x0777), 1);
    }
    window->OnTimer(16);
    EXPECT_TRUE(window->IsBuilt());
    EXPECT_EQ(window->GetBelongings().GetCount(), 40);
}

TEST_F(HongExhibitTest, AStockRequestThatCannotBeSentShowsTheErrorAndItsDismissalEndsTheCommand)
{
    CRySocket offline;
    CCommandController controller(&offline, &core_);
    controller.SetHost(&host_);
    controller.SetHud(&host_);
    controller.SetWorld(&host_);
    controller.SetCommunity(&host_);
    controller.Attach(scene_);
    const std::vector<SWare> stock = {{1, kHongLetter, 1, 0}, {2, kHongSword, 1, 0}};
    ASSERT_EQ(controller.OpenHongShopExhibitWindow({0, kSailor}, 54, ExhibitData(stock, {})), 1);
    auto* window = dynamic_cast<CHongShopExhibitWindow*>(controller.FindWindow(CHongShopExhibitWindow::WINDOW_ID));
    ASSERT_NE(window, nullptr);
    window->OnTimer(16);
    EXPECT_TRUE(window->IsErrorShown());
    EXPECT_TRUE(uitest::ShowsMessage(window->GetErrorBox().GetDrawLink(CRyBaseWindow::LIST_CLIENT), 1139));
    // No key is left waiting for an answer that cannot come.
    EXPECT_EQ(window->GetData().GetFirstKeyList()[0].m_dwState, 0u);
    EXPECT_EQ(window->GetData().GetFirstKeyList()[1].m_dwState, 0u);
    EXPECT_FALSE(window->GetNetWait().IsWindowVisible());
    window->OnCommand(CCommandBaseWindow::ID_ERROR_BOX, 0, 0);
    EXPECT_FALSE(controller.IsCommandActive());
    EXPECT_EQ(controller.FindWindow(CHongShopExhibitWindow::WINDOW_ID), nullptr);
    controller.Detach(scene_);
}

TEST_F(HongExhibitTest, TheFeeCountsWhatIsNewlyOfferedOverTheDivisor)
{
    // On display: 5 potions at 10 each. In stock: 10 more.
    const std::vector<SWare> stock = {{1, kHongPotion, 10, 0}};
    const std::vector<SWare> shown = {{9, kHongPotion, 5, 10}};
    const struct {
        DWORD divisor;
        LONGLONG raised, again, cheaper;
    } cases[] = {
        {1, 30, 30, 72}, {4, 7, 7, 18}, {0, 0, 0, 0}, {DWORD(-3), 30, 30, 72},  // below 1 counts as 1
    };
    core_.GetMyCharacter()->SetMoney(1000);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.divisor);
        CHongShopExhibitWindow* window = OpenBuiltExhibit(ExhibitData(stock, shown, c.divisor), stock);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->GetFee(), 0);
        EXPECT_FALSE(Enabled(*window, CHongShopExhibitWindow::ID_OK));
        // Raising the quantity at the same price: only the 3 more count.
        Arrange(*window, kHongPotion, 10, 8);
        EXPECT_EQ(Find(window->GetExhibit(), kHongPotion)->GetCount(), 8);
        EXPECT_EQ(Find(window->GetBelongings(), kHongPotion)->GetCount(), 7);
        EXPECT_EQ(window->GetFee(), c.raised);
        EXPECT_TRUE(Enabled(*window, CHongShopExhibitWindow::ID_OK));
        // The same quantity again: nothing changes, the fee is the same.
        Arrange(*window, kHongPotion, 10, 8);
        EXPECT_EQ(Find(window->GetExhibit(), kHongPotion)->GetCount(), 8);
        EXPECT_EQ(Find(window->GetBelongings(), kHongPotion)->GetCount(), 7);
        EXPECT_EQ(window->GetFee(), c.again);
        // A lower price: all 8 count.
        Arrange(*window, kHongPotion, 9, 8);
        EXPECT_EQ(window->GetFee(), c.cheaper);
        const auto fees = Amounts(window->GetDrawLink(CRyBaseWindow::LIST_CLIENT), CHongShopExhibitWindow::VALUES_ID);
        // The display's value (8 x 9), then the fee.
        ASSERT_EQ(fees.size(), 2u);
        EXPECT_EQ(fees[0].first, 72);
        EXPECT_EQ(fees[1].first, c.cheaper);
        window->OnCommand(CHongShopExhibitWindow::ID_CLOSE, 0, 0);
    }
}

TEST_F(HongExhibitTest, TheSettingPadConfirmsPricesOnlyWithinTheRangeOfTheWaresKind)
{
    const std::vector<SWare> stock = {{1, kHongPepper, 5, 0}, {2, kHongPotion, 5, 0}, {3, kHongSword, 1, 0}};
    CHongShopExhibitWindow* window = OpenBuiltExhibit(ExhibitData(stock, {}), stock);
    ASSERT_NE(window, nullptr);
    const struct {
        LONG itemId;
        DWORD top;
    } cases[] = {{kHongPepper, 30000}, {kHongPotion, 50000}, {kHongSword, 10000000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.itemId);
        window->OnCommand(CHongShopExhibitWindow::ID_BELONGINGS, 0, Cell(window->GetBelongingsGrid(), c.itemId));
        CHongShopSettingWin& pad = window->GetSettingWin();
        ASSERT_TRUE(pad.HasParentOrChild());
        EXPECT_FALSE(window->IsWindowEnabled());
        EXPECT_EQ(pad.GetSetting().maxPrice, LONGLONG(c.top));
        // A single item's quantity is fixed at 1; countable wares start at 0.
        EXPECT_EQ(pad.GetSetting().quantity, c.itemId == kHongSword ? 1 : 0);
        if (c.itemId != kHongSword) Enter(pad.GetQuantityPad(), 2);
        for (const auto& [price, ok] : {std::pair{c.top, true}, std::pair{c.top + 1, false}, std::pair{0u, false}}) {
            pad.GetPricePad().Clear();
            // The pad takes the digits whatever its maximum.
            for (char d : std::to_string(price)) pad.GetPricePad().AppendDigit(d - '0');
            pad.OnCommand(CHongShopSettingWin::ID_PRICE, CRyCalcWin::CODE_CHANGED, 0);
            EXPECT_EQ(pad.GetSetting().price, LONGLONG(pad.GetPricePad().GetValue()));
            EXPECT_EQ(Enabled(pad, CHongShopSettingWin::ID_OK), ok) << price;
        }
        // Cancel hands the window back and changes nothing.
        pad.OnCommand(CHongShopSettingWin::ID_CANCEL, 0, 0);
        windows_.Update();
        EXPECT_FALSE(pad.HasParentOrChild());
        EXPECT_TRUE(window->IsWindowEnabled());
        EXPECT_EQ(window->GetExhibit().GetCount(), 0);
    }
}

TEST_F(HongExhibitTest, CountableWaresKeepTheirCountLimitBackAndSuppliesHaveNone)
{
    constexpr LONG kSupplies = 1400001;  // countable, without a count limit
    // Displayed and in stock: 150 + 100 potions (limit 200), 30 + 40 supplies.
    const std::vector<SWare> stock = {{1, kHongPotion, 100, 0}, {2, kSupplies, 40, 0}};
    CHongShopExhibitWindow* window =
        OpenBuiltExhibit(ExhibitData(stock, {{9, kHongPotion, 150, 10}, {8, kSupplies, 30, 4}}), stock);
    ASSERT_NE(window, nullptr);
    const struct {
        LONG itemId;
        LONG minQuantity, maxQuantity;
        LONG takenBack;
    } cases[] = {
        {kHongPotion, 50, 250, 100},  // the stock may hold 200 at most
        {kSupplies, 1, 70, 30},       // no limit: everything may come back
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.itemId);
        window->OnCommand(CHongShopExhibitWindow::ID_BELONGINGS, 0, Cell(window->GetBelongingsGrid(), c.itemId));
        CHongShopSettingWin& pad = window->GetSettingWin();
        ASSERT_TRUE(pad.HasParentOrChild());
        EXPECT_EQ(pad.GetSetting().minQuantity, c.minQuantity);
        EXPECT_EQ(pad.GetSetting().maxQuantity, c.maxQuantity);
        pad.OnCommand(CHongShopSettingWin::ID_CANCEL, 0, 0);
        windows_.Update();
        const LONG before = Find(window->GetBelongings(), c.itemId)->GetCount();
        window->TakeBack(Find(window->GetExhibit(), c.itemId));
        EXPECT_EQ(Find(window->GetBelongings(), c.itemId)->GetCount(), before + c.takenBack);
    }
}

TEST_F(HongExhibitTest, ASettingWorthMoreThanAHundredMillionIsAskedAgain)
{
    CHongShopExhibitData data;
    ASSERT_EQ(controller_.OpenHongShopExhibitWindow({0, kSailor}, 54, data), 1);
    auto* window = dynamic_cast<CHongShopExhibitWindow*>(controller_.FindWindow(CHongShopExhibitWindow::WINDOW_ID));
    ASSERT_NE(window, nullptr);
    std::unique_ptr<CItemBaseData> ware = MakeItem({1, kHongPotion, 3000, 0});
    SHongShopSetting setting{50000, 2001, 1, 50000, 1, 3000, ware.get()};
    CHongShopSettingWin pad;
    ASSERT_TRUE(pad.CreateAt(setting, window));
    pad.ShowWindow(CDxWindow::SHOW_ACTIVATE);
    // 2001 x 50,000: shown as 100,000,000 in the warning colour.
    EXPECT_EQ(Amounts(pad.GetDrawLink(CRyBaseWindow::LIST_CLIENT), CHongShopSettingWin::TOTAL_ID),
              (std::vector<std::pair<int, D3DCOLOR>>{{100000000, 0xFFFF8080}}));
    const d3d9test::Pixels red = DrawWindowFrames(2, "hongshop_setting_above");
    pad.OnCommand(CHongShopSettingWin::ID_OK, 0, 0);
    ASSERT_TRUE(pad.GetQuestion().HasParentOrChild());
    EXPECT_TRUE(uitest::ShowsMessage(pad.GetQuestion().GetDrawLink(CRyBaseWindow::LIST_CLIENT), 3214));
    // No keeps the pad open; 2000 x 50,000 needs no question.
    pad.OnCommand(CHongShopSettingWin::ID_QUESTION, 1, 0);
    EXPECT_FALSE(pad.GetQuestion().HasParentOrChild());
    Enter(pad.GetQuantityPad(), 2000);
    pad.OnCommand(CHongShopSettingWin::ID_QUANTITY, CRyCalcWin::CODE_CHANGED, 0);
    EXPECT_EQ(Amounts(pad.GetDrawLink(CRyBaseWindow::LIST_CLIENT), CHongShopSettingWin::TOTAL_ID),
              (std::vector<std::pair<int, D3DCOLOR>>{{100000000, 0xFFFFFFFF}}));
    const d3d9test::Pixels white = DrawWindowFrames(2, "hongshop_setting_at");
    // The total's amount ends at (316, 280) of the pad, right of its
    // caption: the same figure in both frames, so every pixel that differs
    // is the white frame's with green and blue halved.
    POINT corner{316 - 100, 280 - 20};
    pad.ClientToScreen(&corner);
    int changed = 0;
    int warned = 0;
    const auto channel = [](std::uint32_t c, int shift) { return int(c >> shift & 0xFF); };
    const auto near = [](int a, int b) { return std::abs(a - b) <= 3; };
    for (UINT y = UINT(corner.y); y < UINT(corner.y + 20); ++y)
        for (UINT x = UINT(corner.x); x < UINT(corner.x + 96); ++x) {
            const std::uint32_t w = white.at(x, y);
            const std::uint32_t r = red.at(x, y);
            if (w == r) continue;
            ++changed;
            if (near(channel(r, 16), channel(w, 16)) && near(channel(r, 8), channel(w, 8) * 0x80 / 0xFF) &&
                near(channel(r, 0), channel(w, 0) * 0x80 / 0xFF))
                ++warned;
        }
    EXPECT_GT(changed, 100);
    EXPECT_EQ(warned, changed);
    pad.OnCommand(CHongShopSettingWin::ID_OK, 0, 0);
    EXPECT_FALSE(pad.GetQuestion().HasParentOrChild());
    pad.Destroy();
}

TEST_F(HongExhibitTest, ASixteenthGoodsKindLeftInTheStockHoldsOk)
{
    std::vector<SWare> stock;
    for (DWORD i = 0; i < 16; ++i) stock.push_back({i + 1, kHongPepper + LONG(i), 1, 0});
    stock.push_back({20, kHongLetter, 1, 0});
    CHongShopExhibitWindow* window = OpenBuiltExhibit(ExhibitData(stock, {}), stock);
    ASSERT_NE(window, nullptr);
    // The letter on display changes it, but 16 goods kinds stay.
    Arrange(*window, kHongLetter, 5, 1);
    ASSERT_EQ(window->GetExhibit().GetCount(), 1);
    EXPECT_FALSE(Enabled(*window, CHongShopExhibitWindow::ID_OK));
    const CRyDrawLink* list = window->GetDrawLink(CRyBaseWindow::LIST_CLIENT);
    const std::vector<uitest::SDrawn> drawn = uitest::ReadDrawList(list);
    std::vector<std::pair<std::u16string, D3DCOLOR>> kinds;
    for (std::size_t i = 0; i + 1 < drawn.size(); ++i)
        if (drawn[i].message == 412) kinds.emplace_back(drawn[i + 1].text, drawn[i + 1].colour);
    EXPECT_EQ(kinds, (std::vector<std::pair<std::u16string, D3DCOLOR>>{{u"16/15", 0xFFFF8080}}));
    // One goods kind all on display: 15 are left and OK comes.
    Arrange(*window, kHongPepper, 7, 1);
    EXPECT_TRUE(Enabled(*window, CHongShopExhibitWindow::ID_OK));
    EXPECT_FALSE(uitest::ShowsMessage(window->GetDrawLink(CRyBaseWindow::LIST_CLIENT), 412));
}

TEST_F(HongExhibitTest, ADisplayWorthMoreThanAHundredMillionIsAskedBeforeItIsSent)
{
    core_.GetMyCharacter()->SetMoney(999999999);
    // The server's display: 3000 potions at 50,000. The stock: a letter.
    const std::vector<SWare> stock = {{1, kHongLetter, 1, 0}};
    CHongShopExhibitWindow* window =
        OpenBuiltExhibit(ExhibitData(stock, {{9, kHongPotion, 3000, 50000}}, 1000000), stock);
    ASSERT_NE(window, nullptr);
    Arrange(*window, kHongLetter, 5, 1);
    ASSERT_TRUE(Enabled(*window, CHongShopExhibitWindow::ID_OK));
    EXPECT_TRUE(uitest::ShowsMessage(window->GetDrawLink(CRyBaseWindow::LIST_CLIENT), 3239));
    TakeSent();
    sock_.SetRequestSerial(0x0700);
    window->OnCommand(CHongShopExhibitWindow::ID_OK, 0, 0);
    EXPECT_TRUE(TakeSent().empty());
    ASSERT_TRUE(window->GetQuestion().HasParentOrChild());
    EXPECT_TRUE(uitest::ShowsMessage(window->GetQuestion().GetDrawLink(CRyBaseWindow::LIST_CLIENT), 3214));
    window->OnCommand(CHongShopExhibitWindow::ID_QUESTION, 0, 0);
    // 17/4, code 56, serial, the target, two wares in display order: key,
    // 16-bit quantity, 32-bit unit price.
    const char* expected =
        "11 04 00 38 07 01 00 01 00 00 02 02"
        " 00 00 00 09 00 00 00 00 00 00 00 01 0B B8 00 00 C3 50"
        " 00 00 00 01 00 00 00 00 00 00 00 01 00 01 00 00 00 05";
    EXPECT_EQ(TakeSent(), (std::vector<std::string>{ToHex(Hex(expected))}));
    EXPECT_FALSE(controller_.IsCommandActive());
}

TEST_F(HongExhibitTest, GoodsBlendTheirAverageValuesByQuantity)
{
    // On display at opening: 4 peppers at average 100; in stock 6 at 200.
    const std::vector<SWare> stock = {{1, kHongPepper, 6, 0, 200.0f}};
    const std::vector<SWare> shown = {{9, kHongPepper, 4, 10, 100.0f}};
    const auto average = [](const CItemBaseData* ware) {
        return ware ? dynamic_cast<const COtherItem*>(ware)->GetAverageValue() : -1.0f;
    };
    const struct {
        LONG shownCount;
        float shownAverage, stockAverage;
    } cases[] = {{10, 160.0f, -1.0f}, {2, 100.0f, 175.0f}, {4, 100.0f, 200.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shownCount);
        CHongShopExhibitWindow* window = OpenBuiltExhibit(ExhibitData(stock, shown), stock);
        ASSERT_NE(window, nullptr);
        window->PutOnDisplay(Find(window->GetBelongings(), kHongPepper), c.shownCount);
        EXPECT_EQ(Find(window->GetExhibit(), kHongPepper)->GetCount(), c.shownCount);
        EXPECT_FLOAT_EQ(average(Find(window->GetExhibit(), kHongPepper)), c.shownAverage);
        EXPECT_FLOAT_EQ(average(Find(window->GetBelongings(), kHongPepper)), c.stockAverage);
        // Taking them back blends them into the stock by quantities: the
        // ten pieces come together at their average again.
        window->TakeBack(Find(window->GetExhibit(), kHongPepper));
        EXPECT_EQ(Find(window->GetExhibit(), kHongPepper), nullptr);
        ASSERT_NE(Find(window->GetBelongings(), kHongPepper), nullptr);
        EXPECT_EQ(Find(window->GetBelongings(), kHongPepper)->GetCount(), 10);
        EXPECT_FLOAT_EQ(average(Find(window->GetBelongings(), kHongPepper)), 160.0f);
        window->OnCommand(CHongShopExhibitWindow::ID_CLOSE, 0, 0);
    }
}

// ---- The other stall ---------------------------------------------------------------------------

class BazaarWatchTest : public HongShopTest {
protected:
    CBazaarWatchWindow* OpenWatch(const std::vector<SEntry>& entries, const SHongHeld& held = {})
    {
        if (!controller_.OpenBazaarWatchWindow(BuyData<CBazaarWatchData>(entries, held, LONG(kSailor)))) return nullptr;
        return dynamic_cast<CBazaarWatchWindow*>(controller_.FindWindow(CBazaarWatchWindow::WINDOW_ID));
    }
    void DeliverStall(const std::vector<SEntry>& entries, int serial)
    {
        CBazaarItemList list;
        for (const SEntry& e : entries) list.AppendItem(MakeItem(e));
        SCommandWindowAnswer answer;
        answer.serial = serial;
        answer.result = 1;
        answer.records = {&list};
        controller_.DeliverBazaarWatch(std::move(answer));
    }
    static int StallRow(CBazaarWatchWindow& window, LONG itemId, DWORD key)
    {
        for (int i = 0; i < window.GetStallList().GetCount(); ++i) {
            const CItemBaseData* item = window.GetStallList().GetEntry(DWORD(i));
            if (item->GetItemId() == itemId && item->GetItemKey() == CItemID(key, 0, 1)) return i;
        }
        return -1;
    }
};

TEST_F(BazaarWatchTest, TheStallsKeysGoOutSeventeenAtATimeAndThePurchaseNamesTheOwnerTwice)
{
    std::vector<SEntry> entries;
    for (DWORD i = 0; i < 20; ++i) entries.push_back({i + 1, kHongLetter + LONG(i), 1, 10 + LONGLONG(i)});
    CBazaarWatchWindow* window = OpenWatch(entries);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(controller_.GetCommandCode(), 76);
    TakeSent();
    sock_.SetRequestSerial(0x0200);
    window->OnTimer(16);
    // 17/5, code 76, serial, a 32-bit count of 17 keys and the keys.
    std::string expected = "11 05 4C 02 01 00 00 00 11";
    for (DWORD key = 1; key <= 17; ++key)
        expected += " 00 00 00 " + ToHex(Bytes{BYTE(key)}) + " 00 00 00 00 00 00 00 01";
    EXPECT_EQ(TakeSent(), (std::vector<std::string>{ToHex(Hex(expected))}));
    DeliverStall(std::vector<SEntry>(entries.begin(), entries.begin() + 17), 0x0201);
    window->OnTimer(16);
    const std::vector<std::string> second = TakeSent();
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].substr(0, ToHex(Hex("11 05 4C 02 02 00 00 00 03")).size()),
              ToHex(Hex("11 05 4C 02 02 00 00 00 03")));
    DeliverStall(std::vector<SEntry>(entries.begin() + 17, entries.end()), 0x0202);
    window->OnTimer(16);
    ASSERT_TRUE(window->IsBuilt());
    ASSERT_EQ(window->GetStallList().GetCount(), 20);

    window->OnCommand(CBazaarWatchWindow::ID_STALL_LIST, 0, StallRow(*window, kHongLetter + 2, 3));
    window->OnCommand(CBazaarWatchWindow::ID_STALL_LIST, 0, StallRow(*window, kHongLetter, 1));
    ASSERT_TRUE(window->CanBuy());
    TakeSent();
    sock_.SetRequestSerial(0x0700);
    window->OnCommand(CBazaarWatchWindow::ID_BUY, 0, 0);
    // 17/4, code 76, serial, target kind 0 and the owner, the owner again,
    // two entries in cart order: key, count, unit price.
    const char* purchase =
        "11 04 00 4C 07 01 00 01 00 00 02 01 00 00 02 02"
        " 00 00 00 03 00 00 00 00 00 00 00 01 00 01 00 00 00 0C"
        " 00 00 00 01 00 00 00 00 00 00 00 01 00 01 00 00 00 0A";
    EXPECT_EQ(TakeSent(), (std::vector<std::string>{ToHex(Hex(purchase))}));
    EXPECT_FALSE(controller_.IsCommandActive());
    EXPECT_EQ(controller_.FindWindow(CBazaarWatchWindow::WINDOW_ID), nullptr);
}

TEST_F(BazaarWatchTest, TheStallCountsEveryGoodsEntryAndHeldPairAndLimitsByKey)
{
    // Two held pairs of potions (150 in all), 10 bag entries.
    SHongHeld held;
    held.counts = {{kHongPotion, 100}, {kHongPotion, 50}};
    held.bag = 10;
    CBazaarWatchWindow* window = OpenWatch(
        {{1, kHongPepper, 1, 10}, {2, kHongPepper, 1, 10}, {3, kHongPotion, 60, 1}, {4, kHongPotion, 5, 1}}, held);
    ASSERT_NE(window, nullptr);
    window->OnTimer(16);
    DeliverStall({{1, kHongPepper, 1, 10}, {2, kHongPepper, 1, 10}, {3, kHongPotion, 60, 1}, {4, kHongPotion, 5, 1}},
                 window->GetRequestSerial());
    window->OnTimer(16);
    ASSERT_TRUE(window->IsBuilt());
    const auto take = [&](LONG id, DWORD key, int amount) {
        window->OnCommand(CBazaarWatchWindow::ID_STALL_LIST, 0, StallRow(*window, id, key));
        // A countable entry of more than one asks its amount.
        if (window->GetCalculator().HasParentOrChild()) {
            for (char digit : std::to_string(amount))
                window->GetCalculator().OnCommand(digit == '0' ? CRyCalcWin::ID_0 : CRyCalcWin::ID_1 + (digit - '1'), 0,
                                                  0);
            window->OnCommand(CBazaarWatchWindow::ID_CALC, CRyCalcWin::CODE_OK, 0);
        }
    };
    const auto buyable = [&](DWORD key) {
        const int row = StallRow(*window, kHongPotion, key);
        return row >= 0 && window->IsBuyable(window->GetStallList().GetEntry(DWORD(row)));
    };
    take(kHongPepper, 1, 1);
    take(kHongPepper, 2, 1);
    EXPECT_EQ(window->CountGoodsKindsAfter(), 2);  // each goods entry of an id not held
    take(kHongPotion, 3, 49);
    EXPECT_EQ(window->CountBagAfter(), 9);  // 10 + the potion - its two held pairs
    EXPECT_TRUE(buyable(3));                // 150 + 49 <= 199
    take(kHongPotion, 3, 1);
    EXPECT_FALSE(buyable(3));  // 150 + 50
    EXPECT_TRUE(window->GetStallList().GetItemAt(StallRow(*window, kHongPotion, 3))->IsDisabled());
    EXPECT_TRUE(buyable(4));  // its key is not in the cart
    // Close cancels the command without a request.
    TakeSent();
    window->OnCommand(CBazaarWatchWindow::ID_CLOSE, 0, 0);
    EXPECT_TRUE(TakeSent().empty());
    EXPECT_FALSE(controller_.IsCommandActive());
}

// ---- Trying on ----------------------------------------------------------------------------------

class ShopTryOnTest : public BazaarWatchTest {
protected:
    // The offer's worn pieces: a sword of its own in slot 1.
    template <class Data>
    static Data Worn(Data data)
    {
        data.GetEquipData()[1].m_nItemId = kHongSword + 1;
        return data;
    }
    // Puts the letter and then the sword into the cart (row finds an
    // entry's row), tries them on and closes the try-on window.
    void TryOn(CShopCartWindow& window, const std::function<int(LONG, DWORD)>& row)
    {
        window.OnTimer(16);
        ASSERT_TRUE(window.IsBuilt());
        EXPECT_FALSE(TradeWindowTest::Enabled(window, CShopCartWindow::ID_TRY));
        window.ChooseShopEntry(DWORD(row(kHongLetter, 2)));
        EXPECT_FALSE(TradeWindowTest::Enabled(window, CShopCartWindow::ID_TRY));
        window.ChooseShopEntry(DWORD(row(kHongSword, 1)));
        ASSERT_TRUE(TradeWindowTest::Enabled(window, CShopCartWindow::ID_TRY));
        window.OnCommand(CShopCartWindow::ID_TRY, 0, 0);
        CEquipTryWindow& tryOn = window.GetTryWindow();
        ASSERT_TRUE(tryOn.HasParentOrChild());
        EXPECT_FALSE(window.IsWindowVisible());
        // Only the sword is tried, over the buyer's own sword.
        ASSERT_EQ(tryOn.GetCandidates().size(), 1u);
        EXPECT_EQ(tryOn.GetCandidates()[0].m_data.m_nItemId, kHongSword);
        tryOn.OnTimer(16);
        ASSERT_TRUE(tryOn.IsBuilt());
        EXPECT_EQ(tryOn.GetSlots().GetShown(1).m_nItemId, kHongSword + 1);
        tryOn.ToggleTry(0);
        EXPECT_EQ(tryOn.GetSlots().GetShown(1).m_nItemId, kHongSword);
        tryOn.Close(1);
        windows_.Update();
        EXPECT_FALSE(tryOn.HasParentOrChild());
        EXPECT_TRUE(window.IsWindowVisible());
        EXPECT_TRUE(window.CartHoldsEquipment());
        EXPECT_TRUE(TradeWindowTest::Enabled(window, CShopCartWindow::ID_TRY));
    }
};

TEST_F(ShopTryOnTest, TheCompanyShopTriesTheCartsEquipmentOnTheBuyersClothes)
{
    const std::vector<SEntry> entries = {{1, kHongSword, 1, 10}, {2, kHongLetter, 1, 10}};
    ASSERT_EQ(controller_.OpenHongShopBuyWindow({0, kSailor}, 53, Worn(BuyData(entries, {}))), 1);
    auto* window = dynamic_cast<CHongShopBuyWindow*>(controller_.FindWindow(CHongShopBuyWindow::WINDOW_ID));
    ASSERT_NE(window, nullptr);
    window->OnTimer(16);
    DeliverShop(entries, window->GetRequestSerial());
    TryOn(*window, [&](LONG id, DWORD key) { return Row(*window, id, key); });
}

TEST_F(ShopTryOnTest, TheStallTriesTheCartsEquipmentOnTheBuyersClothes)
{
    const std::vector<SEntry> entries = {{1, kHongSword, 1, 10}, {2, kHongLetter, 1, 10}};
    ASSERT_EQ(controller_.OpenBazaarWatchWindow(Worn(BuyData<CBazaarWatchData>(entries, {}, LONG(kSailor)))), 1);
    auto* window = dynamic_cast<CBazaarWatchWindow*>(controller_.FindWindow(CBazaarWatchWindow::WINDOW_ID));
    ASSERT_NE(window, nullptr);
    window->OnTimer(16);
    DeliverStall(entries, window->GetRequestSerial());
    TryOn(*window, [&](LONG id, DWORD key) { return StallRow(*window, id, key); });
    // The command ends with the try-on window open: both go.
    window->OnCommand(CShopCartWindow::ID_TRY, 0, 0);
    ASSERT_TRUE(window->GetTryWindow().HasParentOrChild());
    controller_.EndCommand();
    EXPECT_EQ(controller_.FindWindow(CBazaarWatchWindow::WINDOW_ID), nullptr);
}

}  // namespace

namespace {

TEST_F(HongExhibitTest, ShipPartsAmongTheBelongingsTakeTheFullDurabilityAndTheirConditionBadge)
{
    // The record's first value is the parts' full durability, 100: parts
    // of 100, 60 and 0 are intact, damaged and unusable.
    CHongShopExhibitData data = ExhibitData({{1, 700001, 1, 0}, {2, 700002, 1, 0}, {3, 700003, 1, 0}}, {});
    data.SetValue1(100);
    ASSERT_EQ(controller_.OpenHongShopExhibitWindow({0, kSailor}, 54, data), 1);
    auto* window = dynamic_cast<CHongShopExhibitWindow*>(controller_.FindWindow(CHongShopExhibitWindow::WINDOW_ID));
    ASSERT_NE(window, nullptr);
    window->OnTimer(16);
    CHongShopItemList first;
    const LONG durability[] = {100, 60, 0};
    for (DWORD k = 0; k < 3; ++k) {
        auto item = std::make_unique<CShipPartsItem>();
        item->GetPartsData().SetItemId(LONG(700001 + k));
        item->GetPartsData().SetItemKey(CItemID(k + 1, 0, 1));
        item->GetPartsData().SetFittedShipId(durability[k]);  // the part's durability word
        item->SetCount(1);
        first.AppendItem(std::move(item));
    }
    ASSERT_EQ(window->OnDetails(first, CHongShopItemList(), window->GetRequestSerial(), 1), 1);
    const BYTE badges[] = {1, 2, 0};
    for (DWORD k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        const auto* part = dynamic_cast<const CShipPartsItem*>(Find(window->GetBelongings(), LONG(700001 + k)));
        ASSERT_NE(part, nullptr);
        EXPECT_EQ(part->GetPartsData().GetMaxDurability(), 100);
        EXPECT_EQ(part->GetBadge(), badges[k]);
    }
}

}  // namespace
