// The company shop windows as the controller opens them: details fetched
// seventeen keys at a time, the cart's limits (the shop list's eight-entry
// rule, bag slots, goods kinds, the count limit of kinds 15 and 21), the
// purchase on the wire, handing back to a hosting window, and the exhibit
// window's three-entry rule.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>

#include "game/model/item.h"
#include "hud/tips/itemtips.h"
#include "trade_fixture.h"
#include "windows/shop/hongshopwindows.h"

namespace {

using namespace tradetest;
using testsupport::Hex;
using testsupport::ToHex;
using uitest::CAnswerOwner;

constexpr LONG kSword = 100001;    // equipment: never merges, takes a bag slot
constexpr LONG kPotion = 1500001;  // kind 15: counted up to 200, one bag slot an id
constexpr LONG kPepper = 1600001;  // kind 16: trade goods, into the hold
constexpr LONG kLetter = 1700001;  // kind 17: a plain bag item
constexpr LONG kCharm = 2100001;   // kind 21: counted like kind 15

struct SEntry {
    DWORD key;
    LONG itemId;
    LONG count;
    LONGLONG price;
};

// Equipment as equipment wrappers, everything else as other items.
std::unique_ptr<CItemBaseData> MakeItem(const SEntry& e)
{
    std::unique_ptr<CItemBaseData> made;
    if (e.itemId < 600000) {
        auto equip = std::make_unique<CEquipItem>();
        equip->GetEquipData().m_nItemId = e.itemId;
        equip->GetEquipData().m_key = CItemID(e.key, 0, 1);
        equip->GetEquipData().m_llUnitPrice = e.price;
        made = std::move(equip);
    } else {
        auto item = std::make_unique<COtherItem>(e.itemId);
        item->SetItemKey(CItemID(e.key, 0, 1));
        item->SetUnitPrice(e.price);
        made = std::move(item);
    }
    made->SetCount(e.count);
    return made;
}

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
struct SHeld {
    std::vector<int> goods;
    std::vector<SIDNumPack> counts;
    BYTE bag = 0;
    WORD supplies = 0, goodsLoad = 0, capacity = 100;
};

class HongShopTest : public TradeWindowTest {
protected:
    template <class Data = CHongShopBuyData>
    static Data BuyData(const std::vector<SEntry>& entries, const SHeld& held, LONG shop = 0x12345)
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
    CHongShopBuyWindow* OpenBuiltBuy(const std::vector<SEntry>& entries, const SHeld& held = {})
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
    for (DWORD i = 0; i < 20; ++i) entries.push_back({i + 1, kLetter + LONG(i), 1, 10});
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
    DeliverShop({{99, kLetter, 1, 10}}, 0x0202);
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
    ASSERT_EQ(controller.OpenHongShopBuyWindow({0, kSailor}, 53, BuyData({{1, kLetter, 1, 10}, {2, kSword, 1, 9}}, {})),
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
    for (DWORD i = 0; i < 9; ++i) entries.push_back({i + 1, kSword + LONG(i), 1, 10});
    entries.push_back({20, kPotion, 5, 10});
    entries.push_back({21, kPotion, 5, 10});  // same id, another key: another entry
    CHongShopBuyWindow* window = OpenBuiltBuy(entries);
    ASSERT_NE(window, nullptr);
    core_.GetMyCharacter()->SetMoney(1000000);
    for (DWORD i = 0; i < 7; ++i) Click(*window, kSword + LONG(i), i + 1);
    // Ctrl is not held: a countable entry asks its amount.
    Click(*window, kPotion, 20);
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
    EXPECT_TRUE(enabled(kPotion, 20));   // its key is in the cart
    EXPECT_FALSE(enabled(kPotion, 21));  // same id, other key
    EXPECT_FALSE(enabled(kSword + 8, 9));
    // One cart cell back: every row is open again.
    window->OnCommand(CHongShopBuyWindow::ID_CART, 0, 0);
    EXPECT_EQ(window->GetCart().GetCount(), 7);
    EXPECT_TRUE(enabled(kPotion, 21));
    EXPECT_TRUE(enabled(kSword + 8, 9));
    EXPECT_TRUE(enabled(kSword, 1));
    // Empty cart gives everything back, the potion merged into its entry.
    window->OnCommand(CHongShopBuyWindow::ID_EMPTY_CART, 0, 0);
    EXPECT_TRUE(window->GetCart().IsEmpty());
    EXPECT_EQ(window->GetShopEntries().GetCount(), 11);
    EXPECT_EQ(window->GetShopEntries().SumListedQuantity(kPotion), 10);
}

TEST_F(HongShopTest, BagSlotsGoodsKindsHoldAndGoldDecideBuy)
{
    // The player holds 14 goods kinds, potion 150, 48 bag entries and 90
    // of 100 in the hold.
    SHeld held;
    for (int i = 0; i < 14; ++i) held.goods.push_back(int(kPepper) + 100 + i);
    held.counts = {{kPotion, 150}};
    held.bag = 48;
    held.supplies = 60;
    held.goodsLoad = 30;
    held.capacity = 100;
    CHongShopBuyWindow* window = OpenBuiltBuy({{1, kPepper + 1, 1, 10},
                                               {2, kPepper + 1, 1, 10},
                                               {3, kPotion, 1, 10},
                                               {4, kCharm, 1, 10},
                                               {5, kLetter, 1, 10},
                                               {6, kPepper + 2, 1, 10},
                                               {7, kPepper + 1, 9, 10},
                                               {8, kLetter + 1, 1, 10}},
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
        {kPepper + 1, 1, 1, 48, 15, TRUE},   // a new goods kind; goods take no bag slot
        {kPepper + 1, 2, 1, 48, 15, TRUE},   // the same goods id under another key: no further kind
        {kPotion, 3, 1, 48, 15, TRUE},       // a held kind-15 id: no further slot
        {kCharm, 4, 1, 49, 15, TRUE},        // a new kind-21 id takes a slot
        {kLetter, 5, 1, 50, 15, TRUE},       // 50 slots is the limit itself
        {kPepper + 2, 6, 1, 50, 16, FALSE},  // a 16th goods kind
        {0, 5, -1, 50, 15, TRUE},            // back
        {kLetter + 1, 8, 1, 51, 15, FALSE},  // a 51st slot
        {0, 5, -1, 50, 15, TRUE},            // back
        {kPepper + 1, 7, 9, 50, 15, FALSE},  // hold: 60 + 30 + 2 + 9 > 100
        {0, 5, -1, 50, 15, TRUE},            // back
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
    SHeld held;
    held.bag = 49;
    CHongShopBuyWindow* window = OpenBuiltBuy({{1, kLetter, 1, 10}, {2, kLetter + 1, 1, 10}}, held);
    ASSERT_NE(window, nullptr);
    // The window's right half inside the back buffer.
    const RECT placed = window->GetRect();
    window->MoveWindow(-150, 0, placed.right - placed.left, placed.bottom - placed.top);
    const auto draw = [&](const char* name) {
        windows_.Update();
        return DrawWindowFrames(2, name);
    };
    Click(*window, kLetter, 1);
    const d3d9test::Pixels white = draw("hongshop_bag_50");
    Click(*window, kLetter + 1, 2);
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
    SHeld held;
    held.supplies = 60;
    held.goodsLoad = 30;
    CHongShopBuyWindow* window = OpenBuiltBuy({{1, kPepper, 1, 10}}, held);
    ASSERT_NE(window, nullptr);
    Click(*window, kPepper, 1);
    DrawWindowFrames(1, "hongshop_hover");
    EXPECT_EQ(HoverTextAt(*window, POINT{380, 208}), u"Hold 60 + 31");
}

TEST_F(HongShopTest, CountedKindsGreyAtTheLimitAndTheAmountIsCappedByIt)
{
    SHeld held;
    held.counts = {{kPotion, 150}, {kCharm, 200}};
    CHongShopBuyWindow* window = OpenBuiltBuy({{1, kPotion, 80, 10}, {2, kCharm, 5, 10}, {3, kPepper, 3, 10}}, held);
    ASSERT_NE(window, nullptr);
    const auto entry = [&](LONG id, DWORD key) { return window->GetShopList().GetEntry(DWORD(Row(*window, id, key))); };
    // 150 held: at most 50 more of the 80; 200 held: the charm is grey.
    EXPECT_EQ(window->GetMovableCount(*entry(kPotion, 1)), 50);
    EXPECT_TRUE(window->IsBuyable(entry(kPotion, 1)));
    EXPECT_FALSE(window->IsBuyable(entry(kCharm, 2)));
    EXPECT_TRUE(window->GetShopList().GetItemAt(Row(*window, kCharm, 2))->IsDisabled());
    EXPECT_EQ(window->GetMovableCount(*entry(kPepper, 3)), 3);
    Click(*window, kPotion, 1);
    EXPECT_EQ(window->GetCalculator().GetParam().maximum, 50u);
    window->GetCalculator().OnCommand(CRyCalcWin::ID_1 + 4, 0, 0);
    window->GetCalculator().OnCommand(CRyCalcWin::ID_0, 0, 0);
    window->OnCommand(CHongShopBuyWindow::ID_CALC, CRyCalcWin::CODE_OK, 0);
    ASSERT_EQ(window->GetCart().GetCount(), 1);
    EXPECT_EQ(window->GetCart().GetAt(0)->GetCount(), 50);
    // Held and carted reach 200: the rest of the entry greys.
    EXPECT_FALSE(window->IsBuyable(entry(kPotion, 1)));
    EXPECT_TRUE(window->GetShopList().GetItemAt(Row(*window, kPotion, 1))->IsDisabled());
    // A calculator cancelled moves nothing.
    Click(*window, kPepper, 3);
    ASSERT_TRUE(window->GetCalculator().HasParentOrChild());
    window->OnCommand(CHongShopBuyWindow::ID_CALC, CRyCalcWin::CODE_CANCEL, 0);
    EXPECT_FALSE(window->GetCalculator().HasParentOrChild());
    EXPECT_EQ(window->GetCart().GetCount(), 1);
}

// ---- The purchase -------------------------------------------------------------------------------

TEST_F(HongShopTest, OnTheDesktopBuySendsCode55AndTheWindowStaysWithBuyDisabled)
{
    CHongShopBuyWindow* window = OpenBuiltBuy({{1, kSword, 1, 1500000000LL}, {2, kPotion, 5, 20}}, {});
    ASSERT_NE(window, nullptr);
    core_.GetMyCharacter()->SetMoney(999999999);
    Click(*window, kSword, 1);
    window->OnCommand(CHongShopBuyWindow::ID_SHOP_LIST, 0, Row(*window, kPotion, 2));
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
    const std::vector<SEntry> entries = {{1, kLetter, 1, 10}};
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
        {1, kPotion, 4, 0}, {2, kSword, 1, 0}, {3, kSword + 1, 1, 0}, {4, kLetter, 1, 0}};
    for (const SEntry& e : belongings) {
        SIndexPack pack;
        pack.m_key = CItemID(e.key, 0, 1);
        (e.key < 3 ? data.GetFirstKeyList() : data.GetSecondKeyList()).Add(pack);
    }
    // On the exhibit: the potion under another key, the first sword, and a
    // third item.
    for (const SEntry& e : {SEntry{9, kPotion, 2, 30}, SEntry{2, kSword, 1, 500}, SEntry{7, kCharm, 1, 5}}) {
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
                         {kSword, TRUE}, {kSword + 1, FALSE}, {kPotion, TRUE}, {kLetter, FALSE}}));
    EXPECT_EQ(window->GetExhibitGrid().GetCount(), 3);

    // The belongings show the plain tip, the exhibit the priced one with
    // its flag; no cell closes it.
    const auto cellOf = [](CGridHongShopChild& child, LONG id) -> CSelectGridItem* {
        for (int i = 0; i < child.GetCount(); ++i)
            if (child.GetEntry(DWORD(i))->GetItemId() == id) return child.GetItemAt(i);
        return nullptr;
    };
    grid.OnUpdate(0);
    grid.OnHoverItem(cellOf(grid, kPotion));
    const auto* plain = dynamic_cast<CDetailInfoConsuExp*>(tips_.GetTip());
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->GetData().itemId, kPotion);
    CGridHongShopChild& exhibit = window->GetExhibitGrid();
    exhibit.OnUpdate(0);
    exhibit.OnHoverItem(cellOf(exhibit, kPotion));
    const auto* priced = dynamic_cast<CDetailInfoConsuGold*>(tips_.GetTip());
    ASSERT_NE(priced, nullptr);
    EXPECT_EQ(priced->GetData().priceA, 30);
    EXPECT_EQ(priced->GetData().flag, 1);
    exhibit.OnHoverItem(nullptr);
    EXPECT_EQ(tips_.GetTip(), nullptr);
}

// ---- The other stall ---------------------------------------------------------------------------

class BazaarWatchTest : public HongShopTest {
protected:
    CBazaarWatchWindow* OpenWatch(const std::vector<SEntry>& entries, const SHeld& held = {})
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
    for (DWORD i = 0; i < 20; ++i) entries.push_back({i + 1, kLetter + LONG(i), 1, 10 + LONGLONG(i)});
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

    window->OnCommand(CBazaarWatchWindow::ID_STALL_LIST, 0, StallRow(*window, kLetter + 2, 3));
    window->OnCommand(CBazaarWatchWindow::ID_STALL_LIST, 0, StallRow(*window, kLetter, 1));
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
    SHeld held;
    held.counts = {{kPotion, 100}, {kPotion, 50}};
    held.bag = 10;
    CBazaarWatchWindow* window =
        OpenWatch({{1, kPepper, 1, 10}, {2, kPepper, 1, 10}, {3, kPotion, 60, 1}, {4, kPotion, 5, 1}}, held);
    ASSERT_NE(window, nullptr);
    window->OnTimer(16);
    DeliverStall({{1, kPepper, 1, 10}, {2, kPepper, 1, 10}, {3, kPotion, 60, 1}, {4, kPotion, 5, 1}},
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
        const int row = StallRow(*window, kPotion, key);
        return row >= 0 && window->IsBuyable(window->GetStallList().GetEntry(DWORD(row)));
    };
    take(kPepper, 1, 1);
    take(kPepper, 2, 1);
    EXPECT_EQ(window->CountGoodsKindsAfter(), 2);  // each goods entry of an id not held
    take(kPotion, 3, 49);
    EXPECT_EQ(window->CountBagAfter(), 9);  // 10 + the potion - its two held pairs
    EXPECT_TRUE(buyable(3));                // 150 + 49 <= 199
    take(kPotion, 3, 1);
    EXPECT_FALSE(buyable(3));  // 150 + 50
    EXPECT_TRUE(window->GetStallList().GetItemAt(StallRow(*window, kPotion, 3))->IsDisabled());
    EXPECT_TRUE(buyable(4));  // its key is not in the cart
    // Close cancels the command without a request.
    TakeSent();
    window->OnCommand(CBazaarWatchWindow::ID_CLOSE, 0, 0);
    EXPECT_TRUE(TakeSent().empty());
    EXPECT_FALSE(controller_.IsCommandActive());
}

}  // namespace
