// The shipyard's parts shop windows opened through the command controller:
// the details road in requests of 32, the chosen list with its limit of
// five, the belongings gauge against 50, the money rules of buying and
// selling, the marks of owned parts and the requests sent.
#include "windows/harbour/shippartshop.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "harbour_fixture.h"

namespace {

using uitest::Drawn;

// Base for the item ids in these tests. 600000 is 0x0927C0, so part kSail + 1 appears in the
// expected request bytes as 00 09 27 C1.
constexpr LONG kSail = 600000;  // item kind 6

// The price decides whether the window has to ask for details. With the default of -1 the buying
// window sends a request and stays unbuilt until the answer comes; with a price given here, and no
// owned parts, it is built as soon as it has run its first frames.
CShipPartsData ShopPart(LONG id, LONGLONG price = -1)
{
    CShipPartsData part;
    part.SetItemId(id);
    part.SetUnitPrice(price);
    return part;
}

// An owned part: its key, and with details its id and durability.
CShipPartsData OwnedPart(DWORD key, LONG id = 0, LONG durability = 0)
{
    CShipPartsData part;
    // The key is three consecutive values, so OwnedPart(4) goes out as 4, 5, 6. Keys used together
    // in one test must lie at least three apart to share no value, as 4, 9 and 20 do.
    part.SetItemKey(CItemID(key, key + 1, key + 2));
    part.SetItemId(id);
    // The durability travels in the field named for the fitted ship. Its counterpart, the full
    // durability, is read back through GetReferenceShipId.
    part.SetFittedShipId(durability);
    return part;
}

CShipPartsArray Parts(std::initializer_list<CShipPartsData> list)
{
    CShipPartsArray out;
    // The loop takes a copy of each part because the elements of an initializer_list are const,
    // while Add is handed a modifiable local throughout these tests.
    for (CShipPartsData part : list) out.Add(part);
    return out;
}

class ShipPartShopTest : public harbourtest::HarbourWindowTest {
protected:
    void SetUp() override
    {
        HarbourWindowTest::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone, so the rest has to
        // be skipped here by hand.
        if (HasFatalFailure()) return;
        // Built once and kept for the whole run, so the pointer handed to the data context stays
        // valid from test to test. The generated texts begin with their own number, which lets a
        // test recognise message 1139 as "1139:0/0".
        static const CFormatMessageMap* const messages = testsupport::MakeNumberedMessages(
            {424, 428, 433, 434, 435, 436, 437, 438, 439, 447, 450, 451, 504, 505, 1139, 1176, 9512, 9549, 9567});
        CDataContext::Current().SetGameMessageMap(0, messages);
    }
    CSelectShipPartBuyData BuyInfo(const CShipPartsArray& shop, const CShipPartsArray& owned, LONG freeSlots = 20)
    {
        CSelectShipPartBuyData info;
        // The gauge is derived from this value: 50 less the free slots, plus the parts chosen. The
        // default of 20 therefore starts at 30/50 and leaves room for the five parts that can be
        // chosen.
        info.m_nFirstValue = freeSlots;
        info.m_nThirdValue = 100;  // full durability
        info.m_byValue = 6;
        info.m_shopParts.Copy(shop);
        info.m_playerParts.Copy(owned);
        return info;
    }
    CSelectShipPartBuyWindow* OpenBuy(const CSelectShipPartBuyData& info)
    {
        const SCommandTarget target{SCommandTarget::KIND_CHARACTER, uitest::kFacilityCharacter};
        // The opener also wants an item id. An empty shop has no element 0 to read, so 0 is passed
        // instead.
        const LONG first = info.m_shopParts.GetSize() ? info.m_shopParts[0].GetItemId() : 0;
        if (!controller_.OpenSelectShipPartBuyWindow(target, 8, first, info, {0})) return nullptr;
        // Two frames let the window do its first work: afterwards it has either sent its first
        // details request or is already built, and the tests rely on that.
        Frames(2);
        return Window<CSelectShipPartBuyWindow>(30010);
    }
    CSelectShipPartSellWindow* OpenSell(const CShipPartsArray& owned, LONG freeSlots = 20)
    {
        CSelectShipPartSellData info;
        info.m_nFirstValue = freeSlots;
        info.m_nThirdValue = 100;
        // The sale carries the number of parts beside the list itself, so both are filled from the
        // same array and cannot disagree.
        info.m_nPartCount = LONG(owned.GetSize());
        // The owned parts given here usually hold nothing but a key, so the window must ask for
        // their details, and a test has to take that request and answer it before the lists can be
        // used.
        info.m_playerParts.Copy(owned);
        const SCommandTarget target{SCommandTarget::KIND_CHARACTER, uitest::kFacilityCharacter};
        if (!controller_.OpenSelectShipPartSellWindow(target, 9, info, {0})) return nullptr;
        Frames(2);
        return Window<CSelectShipPartSellWindow>(30011);
    }
    // Plays the server's reply to a details request. The serial should be read from the window at
    // the time of the call, since it names the request being answered; a result of 0 stands for a
    // refusal.
    void AnswerBuy(CShipPartsArray shop, CShipPartsArray owned, int serial, int result = 1)
    {
        SCommandWindowAnswer answer;
        answer.serial = serial;
        answer.result = result;
        // The records are pointers to the two by-value parameters, the shop parts first and the
        // owned parts second. They stay valid until this function returns, which is why the answer
        // is delivered and settled before that.
        answer.records = {&shop, &owned};
        controller_.DeliverShipPartBuy(std::move(answer));
        Settle();
    }
    void AnswerSell(CShipPartsArray parts, int serial)
    {
        SCommandWindowAnswer answer;
        answer.serial = serial;
        answer.result = 1;
        // A sale has one list, so there is a single record, again a pointer to the parameter that
        // lives as long as this call.
        answer.records = {&parts};
        controller_.DeliverShipPartSell(std::move(answer));
        Settle();
    }
    static bool Enabled(CDxWindow& window, int id)
    {
        CDxWindow* button = window.GetDlgItem(id);
        // A button that does not exist counts as disabled, so a true result proves both that it is
        // there and that it can be pressed.
        return button && button->IsWindowEnabled();
    }
    // The belongings gauge's text and colour.
    static uitest::SDrawn Gauge(CRyBaseWindow& window)
    {
        for (const uitest::SDrawn& d : Drawn(window.GetDrawLink(CRyBaseWindow::LIST_CLIENT), 0x90000000u, 0u))
            if (!d.text.empty()) return d;
        // With nothing drawn the result has an empty text, so a comparison with a text such as
        // "50/50" fails instead of reading a missing entry.
        return {};
    }
    // Posts what a list sends when a row or cell is clicked: 20032 is the list to pick from, 20033
    // the chosen list, and the index counts from 0 in the order shown. The command is queued, so
    // Settle has to run before the result is checked.
    void Press(CDxWindow& window, int child, int index)
    {
        window.PostCommand(child, 0, index);
        Settle();
    }
};

TEST_F(ShipPartShopTest, FortyPartsWithoutPricesTakeRequestsOfThirtyTwoAndEight)
{
    CShipPartsArray shop;
    for (LONG i = 1; i <= 40; ++i) {
        CShipPartsData part = ShopPart(kSail + i);
        shop.Add(part);
    }
    CSelectShipPartBuyWindow* window = OpenBuy(BuyInfo(shop, {}));
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->IsBuilt());
    EXPECT_TRUE(window->GetNetWait().HasParentOrChild());
    const auto first = TakeRequests(1);
    ASSERT_EQ(first.size(), 1u);
    // 17/5 for command 8: 32 item ids (a count byte, then 32-bit ids), no keys.
    ASSERT_EQ(first[0].size(), 5u + 1u + 32u * 4u + 4u);
    // The count follows the five leading bytes. The full length is 5 + 1 + 32 * 4 + 4 = 138 bytes,
    // the last four being the zero count of keys.
    EXPECT_EQ(first[0][5], 32);
    EXPECT_EQ(testsupport::ToHex({first[0].begin() + 6, first[0].begin() + 10}), "00 09 27 C1");     // 600001
    EXPECT_EQ(testsupport::ToHex({first[0].end() - 8, first[0].end()}), "00 09 27 E0 00 00 00 00");  // 600032
    // One request at a time.
    Frames(2);
    EXPECT_EQ(PendingRequestCount(), 0u);

    CShipPartsArray answer;
    for (LONG i = 1; i <= 32; ++i) {
        // Each price is 100 times the part's number, so a price that lands on the wrong part shows
        // up in the final check.
        CShipPartsData part = ShopPart(kSail + i, LONGLONG(100) * i);
        answer.Add(part);
    }
    AnswerBuy(answer, {}, window->GetRequestSerial());
    Frames(1);
    // With 32 of 40 parts priced the window must stay unbuilt and ask for the remaining eight by
    // itself.
    EXPECT_FALSE(window->IsBuilt());
    const auto second = TakeRequests(1);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0][5], 8);
    EXPECT_EQ(testsupport::ToHex({second[0].begin() + 6, second[0].begin() + 10}), "00 09 27 E1");  // 600033

    // The second answer holds the eight newly asked parts alone; the first 32 must keep the prices
    // they already received.
    answer.RemoveAll();
    for (LONG i = 33; i <= 40; ++i) {
        CShipPartsData part = ShopPart(kSail + i, LONGLONG(100) * i);
        answer.Add(part);
    }
    AnswerBuy(answer, {}, window->GetRequestSerial());
    Frames(1);
    EXPECT_TRUE(window->IsBuilt());
    EXPECT_FALSE(window->GetNetWait().HasParentOrChild());
    EXPECT_EQ(window->GetShopList().GetCount(), 40);
    // Index 39 is the fortieth part, so its price is 100 * 40 = 4000. It came with the second
    // answer, which shows that both answers were merged into one list.
    EXPECT_EQ(window->GetInfo().m_shopParts[39].GetUnitPrice(), 4000);
}

TEST_F(ShipPartShopTest, RefusedOrUnsentDetailsShowTheErrorWhoseDismissalEndsTheCommand)
{
    // A refused answer.
    CSelectShipPartBuyWindow* window = OpenBuy(BuyInfo(Parts({ShopPart(kSail + 1)}), {}));
    ASSERT_NE(window, nullptr);
    TakeRequests(1);
    // The record carries a usable price, so it is the result of 0 alone that brings up the error.
    AnswerBuy(Parts({ShopPart(kSail + 1, 10)}), {}, window->GetRequestSerial(), 0);
    // The window has to survive the refusal, because it owns the error box whose dismissal ends
    // the command.
    ASSERT_EQ(Window<CSelectShipPartBuyWindow>(30010), window);
    EXPECT_TRUE(window->IsErrorShown());
    EXPECT_EQ(window->GetErrorBox().GetText(), u"1139:0/0");
    EXPECT_FALSE(window->IsWaiting());
    window->OnCommand(CCommandBaseWindow::ID_ERROR_BOX, 0, 0);
    Settle();
    EXPECT_FALSE(controller_.IsCommandActive());
    EXPECT_EQ(Window<CSelectShipPartBuyWindow>(30010), nullptr);
    EXPECT_EQ(PendingRequestCount(), 0u);

    // A request that cannot be sent: a controller over a socket never set up.
    CRySocket offline;
    CCommandController controller(&offline, &core_);
    controller.SetHost(&host_);
    // The char merely lends a unique address; no CMainScene stands behind the pointer. Attach and
    // Detach must be given the same address.
    char scene = 0;
    controller.Attach(reinterpret_cast<CMainScene*>(&scene));
    const SCommandTarget target{SCommandTarget::KIND_CHARACTER, uitest::kFacilityCharacter};
    CSelectShipPartSellData sell;
    // A part with nothing but a key forces a details request, which is what has to fail here.
    sell.m_playerParts.Copy(Parts({OwnedPart(7)}));
    ASSERT_EQ(controller.OpenSelectShipPartSellWindow(target, 9, sell, {0}), 1);
    auto* seller = dynamic_cast<CSelectShipPartSellWindow*>(controller.FindWindow(30011));
    ASSERT_NE(seller, nullptr);
    // This controller is separate from the fixture's, so its window is ticked by hand. The first
    // tick tries to send, fails and shows the error without entering the waiting state.
    seller->OnTimer(16);
    EXPECT_TRUE(seller->IsErrorShown());
    EXPECT_FALSE(seller->IsWaiting());
    // A further tick must leave the command alive: it ends when the box is dismissed, not by
    // itself.
    seller->OnTimer(16);
    EXPECT_TRUE(controller.IsCommandActive());
    seller->OnCommand(CCommandBaseWindow::ID_ERROR_BOX, 0, 0);
    EXPECT_FALSE(controller.IsCommandActive());
    EXPECT_EQ(controller.FindWindow(30011), nullptr);
    // Done while both the controller and the scene's address are still in scope.
    controller.Detach(reinterpret_cast<CMainScene*>(&scene));
}

TEST_F(ShipPartShopTest, ChoosingCountsEveryCopyAndFiveGreyTheShop)
{
    // Far more than the dearest choice below, 2 * 300 + 3 * 450 = 1950, so money never decides the
    // button states.
    SetPurse(100000);
    CSelectShipPartBuyWindow* window =
        OpenBuy(BuyInfo(Parts({ShopPart(kSail + 1, 300), ShopPart(kSail + 2, 450)}), {}));
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->IsBuilt());
    EXPECT_FALSE(Enabled(*window, 12000));
    // The same part twice: two copies, both counted.
    Press(*window, 20032, 0);
    Press(*window, 20032, 0);
    EXPECT_EQ(window->GetChosen().GetCount(), 2);
    EXPECT_EQ(window->GetChosenTotal(), 600);
    EXPECT_TRUE(Enabled(*window, 12000));
    EXPECT_TRUE(Enabled(*window, 12002));
    // Counts the greyed rows, each disabled row adding one.
    const auto disabledRows = [&] {
        int n = 0;
        for (int i = 0; i < window->GetShopList().GetCount(); ++i)
            n += window->GetShopList().GetItemAt(i)->IsDisabled();
        return n;
    };
    EXPECT_EQ(disabledRows(), 0);
    Press(*window, 20032, 1);
    Press(*window, 20032, 1);
    Press(*window, 20032, 1);
    // Two copies of the first part and three of the second reach the limit of five.
    ASSERT_EQ(window->GetChosen().GetCount(), 5);
    // Both shop rows go grey, not just the one picked last.
    EXPECT_EQ(disabledRows(), 2);
    // Grey names on the list.
    Settle();
    for (const uitest::SDrawn& d : uitest::ReadDrawList(window->GetShopList().GetItemList()))
        if (!d.text.empty()) {
            EXPECT_EQ(d.colour, 0xFF909090u);
        }
    // A sixth pick is not taken.
    Press(*window, 20032, 0);
    EXPECT_EQ(window->GetChosen().GetCount(), 5);
    // A chosen cell pressed leaves the list: the rows are pickable again.
    Press(*window, 20033, 4);
    EXPECT_EQ(window->GetChosen().GetCount(), 4);
    EXPECT_EQ(disabledRows(), 0);
    EXPECT_EQ(window->GetChosenTotal(), 2 * 300 + 2 * 450);
}

TEST_F(ShipPartShopTest, BelongingsGaugeAndMoneyDecideBuying)
{
    // The gauge reads 50 - freeSlots + chosen: two free slots and three picks give 50 - 2 + 3 =
    // 51, which is over the limit, red and not buyable. Each part costs 100, so three need 300;
    // exactly 300 is enough and 299 is not.
    struct Case {
        const char* name;
        LONG freeSlots;
        int chosen;
        LONG money;
        const char16_t* gauge;
        D3DCOLOR colour;
        bool canBuy;
    };
    const Case cases[] = {
        {"two free slots, three chosen", 2, 3, 100000, u"51/50", 0xFFFF8080, false},
        {"three free slots, three chosen", 3, 3, 100000, u"50/50", 0xFFFFFFFF, true},
        {"money equal to the total", 3, 3, 300, u"50/50", 0xFFFFFFFF, true},
        {"money one short", 3, 3, 299, u"50/50", 0xFFFFFFFF, false},
        {"nothing chosen", 3, 0, 100000, u"47/50", 0xFFFFFFFF, false},
    };
    for (const Case& c : cases) {
        SetPurse(c.money);
        CSelectShipPartBuyWindow* window = OpenBuy(BuyInfo(Parts({ShopPart(kSail + 1, 100)}), {}, c.freeSlots));
        ASSERT_NE(window, nullptr) << c.name;
        for (int i = 0; i < c.chosen; ++i) Press(*window, 20032, 0);
        const uitest::SDrawn gauge = Gauge(*window);
        EXPECT_EQ(gauge.text, c.gauge) << c.name;
        EXPECT_EQ(gauge.colour, c.colour) << c.name;
        EXPECT_EQ(Enabled(*window, 12000), c.canBuy) << c.name;
        // The buy-and-equip button follows the same conditions as the plain buy button.
        EXPECT_EQ(Enabled(*window, 12002), c.canBuy) << c.name;
        // Ends the command so that the next case opens a fresh window with its own purse and
        // slots.
        controller_.EndCommand();
        Settle();
    }
}

TEST_F(ShipPartShopTest, OwnedPartsShowTheirMarkByDurability)
{
    struct Case {
        const char* name;
        LONG durability;
        int mark;
    };
    const Case cases[] = {{"unusable", 0, -1}, {"damaged", 40, 208}, {"intact", 100, 207}};
    for (const Case& c : cases) {
        // The shop part has its price already, so the single request below is due to the owned
        // part, which has no details yet.
        CSelectShipPartBuyWindow* window = OpenBuy(BuyInfo(Parts({ShopPart(kSail + 1, 100)}), Parts({OwnedPart(5)})));
        ASSERT_NE(window, nullptr) << c.name;
        // The owned part's details, with the full durability of the record.
        const auto asked = TakeRequests(1);
        ASSERT_EQ(asked.size(), 1u) << c.name;
        AnswerBuy({}, Parts({OwnedPart(5, kSail + 9, c.durability)}), window->GetRequestSerial());
        Frames(2);
        ASSERT_TRUE(window->IsBuilt()) << c.name;
        // The answer gave no full durability; the 100 comes from the third value of the opening
        // record and is what the part's own durability is measured against.
        EXPECT_EQ(window->GetInfo().m_playerParts[0].GetReferenceShipId(), 100) << c.name;
        std::vector<int> marks;
        for (const uitest::SDrawn& d : uitest::ReadDrawList(window->GetOwnedGrid().GetItemList()))
            if (d.graphic == 207 || d.graphic == 208) marks.push_back(d.graphic);
        // Comparing the whole list also catches a mark drawn twice or both marks drawn together.
        // Durability 0 shows none, 40 of 100 shows 208 and 100 of 100 shows 207.
        EXPECT_EQ(marks, c.mark < 0 ? std::vector<int>{} : std::vector<int>{c.mark}) << c.name;
        controller_.EndCommand();
        Settle();
    }
}

TEST_F(ShipPartShopTest, BuyingSendsTheIdsInListOrderAndBuyAndEquipRunsCommandTwenty)
{
    SetPurse(100000);
    for (int equip = 0; equip < 2; ++equip) {
        CSelectShipPartBuyWindow* window =
            OpenBuy(BuyInfo(Parts({ShopPart(kSail + 7, 100), ShopPart(kSail + 3, 200)}), {}));
        ASSERT_NE(window, nullptr);
        // The shop is sorted by id: row 0 is 600003.
        Press(*window, 20032, 1);
        // Picked in the order 600007, 600003, yet listed and sent in id order.
        Press(*window, 20032, 0);
        ASSERT_EQ(window->GetChosen().GetCount(), 2);
        std::vector<LONG> order;
        for (int i = 0; i < window->GetChosen().GetCount(); ++i)
            order.push_back(window->GetChosen().GetAt(i)->GetItemId());
        EXPECT_EQ(order, (std::vector<LONG>{kSail + 3, kSail + 7}));
        window->PostCommand(equip ? 12002 : 12000, 0, 0);
        Settle();
        EXPECT_EQ(Window<CSelectShipPartBuyWindow>(30010), nullptr);
        // Buying and equipping puts a second request on the wire, so two are awaited on the second
        // pass.
        const auto sent = TakeRequests(equip ? 2 : 1);
        ASSERT_GE(sent.size(), 1u);
        // After the target come the count 02 and the two item ids: 600003 is 00 09 27 C3 and
        // 600007 is 00 09 27 C7. Prices are not sent.
        EXPECT_EQ(Blank(sent[0]), "11 04 00 08 SS SS 00 01 00 00 02 02 00 09 27 C3 00 09 27 C7");
        if (equip) {
            ASSERT_EQ(sent.size(), 2u);
            // The follow-up is 17/1 with 20 in its fourth byte, the command that the equip button
            // starts after the purchase.
            EXPECT_EQ(sent[1][0], 17);
            EXPECT_EQ(sent[1][1], 1);
            EXPECT_EQ(sent[1][3], 20);
        }
        controller_.EndCommand();
        Settle();
    }
}

TEST_F(ShipPartShopTest, CancelAndEscapeSendNothing)
{
    CSelectShipPartBuyWindow* window = OpenBuy(BuyInfo(Parts({ShopPart(kSail + 1, 100)}), {}));
    ASSERT_NE(window, nullptr);
    Press(*window, 20032, 0);
    // Drops the sounds made so far, so the check below sees the closing sound alone.
    TakeSounds();
    window->Close(1);
    Settle();
    EXPECT_EQ(Window<CSelectShipPartBuyWindow>(30010), nullptr);
    EXPECT_EQ(TakeSounds(), std::vector<int>{1537});
    EXPECT_FALSE(controller_.IsWaiting());
    EXPECT_EQ(PendingRequestCount(), 0u);
}

TEST_F(ShipPartShopTest, SellingMovesPartsAndStopsBelowTheMoneyLimit)
{
    // The purse after the sale may reach 99,999,999 and no more: 99,999,000 + 999 just fits, while
    // a price of 1000 makes 100,000,000 and disables the button. The price of 5,000,000,000 is
    // still above the limit after being cut down.
    struct Case {
        LONG money;
        LONGLONG price;
        bool canSell;
    };
    // A price above 999,999,999 counts as 999,999,999.
    const Case cases[] = {
        {99999000, 999, true}, {99999000, 1000, false}, {0, 5000000000LL, false}, {0, 99999999, true}};
    for (const Case& c : cases) {
        SetPurse(c.money);
        CSelectShipPartSellWindow* window = OpenSell(Parts({OwnedPart(4), OwnedPart(9)}), 2);
        ASSERT_NE(window, nullptr);
        const auto asked = TakeRequests(1);
        ASSERT_EQ(asked.size(), 1u);
        // 17/5 for code 9: a 32-bit count and three key values per part.
        EXPECT_EQ(Blank(asked[0]),
                  "11 05 09 SS SS 00 00 00 02 00 00 00 04 00 00 00 05 00 00 00 06 00 00 00 09 00 00 00 0A 00 00 00 0B");
        CShipPartsData first = OwnedPart(4, kSail + 1, 100);
        first.SetUnitPrice(c.price);
        // The second part stays unsold and its price of 1 must not enter the sum; otherwise the
        // cases that land exactly on the limit would fail.
        CShipPartsData second = OwnedPart(9, kSail + 2, 100);
        second.SetUnitPrice(1);
        AnswerSell(Parts({first, second}), window->GetRequestSerial());
        Frames(2);
        ASSERT_TRUE(window->IsBuilt());
        ASSERT_EQ(window->GetOwned().GetCount(), 2);
        EXPECT_EQ(Gauge(*window).text, u"48/50");
        // Row 0 is the part with the lower id, the one carrying the case's price.
        Press(*window, 20032, 0);
        EXPECT_EQ(window->GetChosen().GetCount(), 1);
        EXPECT_EQ(window->GetOwned().GetCount(), 1);
        // Choosing a part for sale lowers the gauge, the reverse of buying: 50 - 2 free slots is
        // 48, less the one chosen is 47.
        EXPECT_EQ(Gauge(*window).text, u"47/50");
        EXPECT_EQ(Enabled(*window, 12000), c.canSell) << c.money << " + " << c.price;
        controller_.EndCommand();
        Settle();
    }
}

TEST_F(ShipPartShopTest, SellingSendsThreeKeyValuesPerPartAndAChosenPartCanGoBack)
{
    SetPurse(0);
    CSelectShipPartSellWindow* window = OpenSell(Parts({OwnedPart(4), OwnedPart(9), OwnedPart(20)}));
    ASSERT_NE(window, nullptr);
    TakeRequests(1);
    CShipPartsArray answer;
    for (DWORD key : {4u, 9u, 20u}) {
        CShipPartsData part = OwnedPart(key, kSail + LONG(key), 100);
        part.SetUnitPrice(10);
        answer.Add(part);
    }
    AnswerSell(answer, window->GetRequestSerial());
    Frames(2);
    ASSERT_TRUE(window->IsBuilt());
    // Owned: 600004, 600009, 600020 by id. Choose the first two, return
    // one, choose the last.
    Press(*window, 20032, 0);
    Press(*window, 20032, 0);
    // Both lists shift as parts move. The first press takes 600004, the second takes 600009 from
    // the same row, and this one returns 600004. Owned is then 600004 and 600020, so row 1 below
    // is 600020.
    Press(*window, 20033, 0);
    EXPECT_EQ(window->GetOwned().GetCount(), 2);
    Press(*window, 20032, 1);
    ASSERT_EQ(window->GetChosen().GetCount(), 2);
    window->PostCommand(12000, 0, 0);
    Settle();
    EXPECT_EQ(Window<CSelectShipPartSellWindow>(30011), nullptr);
    const auto sent = TakeRequests(1);
    ASSERT_EQ(sent.size(), 1u);
    // The count 02 is followed by three key values for each part, 9, 10, 11 and 20, 21, 22 (hex 14
    // to 16). A sale names parts by key, not by item id, because the key identifies the owned
    // copy.
    EXPECT_EQ(
        Blank(sent[0]),
        "11 04 00 09 SS SS 00 01 00 00 02 02 00 00 00 09 00 00 00 0A 00 00 00 0B 00 00 00 14 00 00 00 15 00 00 00 16");
}

}  // namespace

// ---- Drawn on the OpenGL backend --------------------------------------------------------------

TEST_F(ShipPartShopTest, TheBelongingsGaugeIsDrawnRedAboveTheLimit)
{
    SetPurse(100000);
    CSelectShipPartBuyWindow* window = OpenBuy(BuyInfo(Parts({ShopPart(kSail + 1, 100)}), {}, 2));
    ASSERT_NE(window, nullptr);
    Press(*window, 20032, 0);
    Press(*window, 20032, 0);
    // 50/50: white.
    ASSERT_EQ(Gauge(*window).text, u"50/50");
    // The windows are updated before drawing so that the frame shows the gauge text just checked.
    const auto draw = [&](const char* name) {
        windows_.Update();
        return DrawWindowFrames(2, name);
    };
    // The reference frame has to be taken before the third pick, since that pick turns the gauge
    // red.
    const d3d9test::Pixels white = draw("part_shop_gauge_50");
    Press(*window, 20032, 0);
    const uitest::SDrawn gauge = Gauge(*window);
    ASSERT_EQ(gauge.text, u"51/50");
    const d3d9test::Pixels red = draw("part_shop_gauge_51");
    // The leading "5" is the same glyph in both frames: where it differs,
    // the red frame keeps the red channel and scales green and blue by
    // 0x80 / 0xFF over the same background.
    const CDrawPrimitive* text = nullptr;
    const CRyDrawLink* list = window->GetDrawLink(CRyBaseWindow::LIST_CLIENT);
    // Other primitives may carry the gauge's id, so the cast keeps the text alone.
    for (CDrawPrimitive* p = list->First(); p; p = list->Next(p))
        if (p->GetId() == CShipPartShopWindow::GAUGE_ID && dynamic_cast<const CImageFont*>(p)) text = p;
    ASSERT_NE(text, nullptr);
    const RECT screen = text->GetScreenRect();
    // Limits the comparison to the first glyph: the second one changes from "0" to "1", and its
    // shape would differ as well as its colour.
    const LONG glyph = MeasureTextWidth(u"5");
    ASSERT_GT(glyph, 2);
    int differing = 0, redder = 0;
    for (LONG y = screen.top; y < screen.bottom; ++y)
        for (LONG x = screen.left; x < screen.left + glyph; ++x) {
            const std::uint32_t w = white.at(UINT(x), UINT(y));
            const std::uint32_t r = red.at(UINT(x), UINT(y));
            // Pixels equal in both frames are background that the glyph does not cover; the mask
            // leaves alpha out of the comparison.
            if ((w & 0xFFFFFF) == (r & 0xFFFFFF)) continue;
            ++differing;
            const int wr = int(w >> 16 & 0xFF), wg = int(w >> 8 & 0xFF), wb = int(w & 0xFF);
            const int rr = int(r >> 16 & 0xFF), rg = int(r >> 8 & 0xFF), rb = int(r & 0xFF);
            // Red may drift by up to 3 steps for rounding, while green and blue must both be
            // strictly lower.
            redder += std::abs(wr - rr) <= 3 && rg < wg && rb < wb;
        }
    // Without this minimum, two identical frames would pass the next check with 0 equal to 0.
    EXPECT_GT(differing, 5);
    EXPECT_EQ(redder, differing);
}
