// The builders of the market, tavern, bank, trade guild, guild and
// production windows, on messages decoded by the game socket: each fixture
// is a category-109 window record or a category-17 data list as the server
// sends it; the records go through the data-list dispatch to the window the
// controller opens, the lists through their builder functions.
#include <gtest/gtest.h>

#include <string>

#include "../commands/command_fixture.h"
#include "game/lists/datalistdispatch.h"
#include "game/lists/marketlists.h"
#include "game/model/bankdata.h"
#include "game/model/questgive.h"
#include "game/lists/recipelists.h"
#include "game/lists/skilllists.h"
#include "game/lists/tavernlists.h"
#include "net/protocol/notify_base.h"
#include "net/protocol/notify_ui.h"
#include "net/protocol/rysocket.h"
#include "test_support.h"
#include "wire_message.h"

namespace {

using namespace commandtest;
// The head of a window record for the sailor; of a data list (serial 5).
Wire WindowRecord(WORD type) { return Wire{}.U8(109).U8(3).U16(7).U8(0).U32(kSailor).U16(type); }
// The kind is one byte here, whereas the window record and the messages of subtypes 3 and 4 built
// by hand further down carry it in 16 bits.
Wire DataList(BYTE kind) { return Wire{}.U8(17).U8(5).U16(5).U16(1).U8(kind); }

// Keeps what the controller opens windows with.
class CapturingHost : public RecordingHost {
public:
    // Copies of the requests, which outlive the delivery. The reference Open returns points into
    // the record of the entry here, so it lasts until the next clear.
    std::vector<SCommandWindowInit> inits;
    std::unique_ptr<ICommandWindow> CreateCommandWindow(const SCommandWindowInit& init) override
    {
        // Stored before the base host acts, so the request is on record whatever that call
        // returns.
        inits.push_back(init);
        return RecordingHost::CreateCommandWindow(init);
    }
};

// Hands the socket's window records and data lists to the dispatch.
class DispatchSink : public ISocketNotifySink {
public:
    explicit DispatchSink(CDataListDispatch& dispatch) : m_dispatch(dispatch) {}
    // Called without a check for an empty function, which would throw. A message of category 17
    // therefore needs a handler passed to Run; window records do not.
    std::function<void(const CUIRecvObj&)> onList;
    int results = 0;
    void OnSocketNotify(const SGameNotice& notice) override
    {
        auto* object = static_cast<CObject*>(notice.object.GetAddress());
        if (notice.category == 109 && notice.subtype == 3)
            if (auto* notice = dynamic_cast<CUINotifyObj*>(object)) results += m_dispatch.DispatchWindowRecord(*notice);
        // The three subtypes arrive as the same class and differ in the data behind it: the tests
        // below read subtype 3 as SUIQuery77, 4 as SUISubmit77 and 5 as the list structures.
        if (notice.category == 17 && notice.subtype >= 3 && notice.subtype <= 5)
            if (auto* answer = dynamic_cast<CUIRecvObj*>(object)) onList(*answer);
    }

private:
    CDataListDispatch& m_dispatch;
};

// Ties one controller, one core and one dispatch together. A builder's work can end up in three
// places, and the tests look at each: the record the window is opened with, the own character's
// values, and the recipe manager or quest record held here.
class MarketListsTest : public CommandControllerTest {
protected:
    CapturingHost capture;
    CDataListDispatch dispatch{controller, &core};
    CRecipeManager recipes;
    CQuestRecord quest;

    void SetUp() override
    {
        CommandControllerTest::SetUp();
        capture.windowsCreated = TRUE;
        // From here on the controller asks this host for its windows, which is what puts the
        // requests into inits for Open to read.
        controller.SetHost(&capture);
        // The recipes and quest objects are the ones the builders write to, so a test can read
        // them back directly after a message has run.
        RegisterRecipeBuilders(dispatch, recipes);
        RegisterQuestBuilders(dispatch, quest);
    }
    // Decodes the window record and dispatches it; the record the window
    // opened with.
    template <class Data>
    const Data& Open(const Wire& message, const char* windowClass)
    {
        // A test may open several windows in a row. Ending the command and clearing the requests
        // gives each message a fresh start, so that the size check below counts the windows of
        // this message alone. The clear also ends the references returned by earlier calls; finish
        // with one record before opening the next.
        controller.EndCommand();
        capture.inits.clear();
        Run(message);
        // Stands in when no single window was opened or its record has another type, so the test
        // goes on to report failed checks instead of reading through a null pointer. Data must be
        // default constructible for this.
        static const Data none{};
        EXPECT_EQ(capture.inits.size(), 1u) << testsupport::ToHex(message.b);
        if (capture.inits.size() != 1) return none;
        EXPECT_STREQ(capture.inits[0].windowClass, windowClass);
        // The cast matches the exact type stored, with no conversion to a base class, so a test
        // has to name the very type the builder hands over, such as the shared pointer to a const
        // list for the quest information.
        const Data* data = std::any_cast<Data>(&capture.inits[0].record);
        EXPECT_NE(data, nullptr) << windowClass;
        return data ? *data : none;
    }
    // The decoded data list's entries and count, during the notification.
    template <class R, class F>
    void List(const Wire& message, F use)
    {
        // Counts the calls, since the checks inside use would pass unnoticed if the message raised
        // no list at all.
        int used = 0;
        Run(message, [&](const CUIRecvObj& answer) {
            ++used;
            // The cast is unchecked: R has to be the structure the socket decodes for this kind.
            // The pointer belongs to the notification and must not be kept after use returns.
            use(reinterpret_cast<const R*>(answer.GetData()), int(answer.GetCount()));
        });
        EXPECT_EQ(used, 1) << testsupport::ToHex(message.b);
    }
    // Each message gets its own socket, so no decoder state carries over from one to the next,
    // while the dispatch and the records it fills live on in the fixture.
    void Run(const Wire& message, std::function<void(const CUIRecvObj&)> onList = {})
    {
        CRySocket decoder;
        DispatchSink sink(dispatch);
        sink.onList = std::move(onList);
        decoder.SetNotifySink(&sink);
        // The decoder works on a copy, so message.b is still as built when Open and List print it
        // in a failed check.
        Bytes bytes = message.b;
        decoder.OnGameMessage(bytes.data(), int(bytes.size()));
        // The sink is destroyed before the decoder, being declared after it. Detaching it first
        // leaves the decoder no pointer to a dead object.
        decoder.SetNotifySink(nullptr);
    }
    // Dereferenced without a check, so the character must exist in the core before a test runs.
    // Several builders write the money and the facility values of a record to it.
    CCoreCharacter& Own() { return *core.GetMyCharacter(); }
};

}  // namespace

// ---- Market ---------------------------------------------------------------------------------

TEST_F(MarketListsTest, BuyOfferMarksTheFirstKeysAndKinds)
{
    // The leading 5000 is the money, which goes to the own character and not into the window's
    // data.
    Wire m = WindowRecord(16).U32(5000);
    // Signed and unsigned fields stand side by side: 0xFFFE comes out as -2 and 0xFFFF as a
    // facility value of -1, but 40000 stays 40000. The 0xFFFF and the 9 go to the character.
    m.U16(0xFFFE).U16(2).U16(3).U16(0xFFFF).U16(9).U16(40000).U8(77).U8(8);
    // Four keys, then the number of them to mark: with 1, the first key gets detail 1 and the
    // other three 0.
    m.U8(4).Key(1).Key(2).Key(3).Key(4).U8(1);
    // The same scheme for the kinds: three of them and a closing 2, so 14 and 15 are marked and 16
    // is not.
    m.U8(3).U8(14).U8(15).U8(16).U8(2);
    const auto& data = Open<CTradeGoodsBuyData>(m, "CSelectTradeGoodsBuyWindow");
    ASSERT_EQ(data.m_shipGoods.GetSize(), 4);
    EXPECT_EQ(data.m_shipGoods[0].m_dwDetail, 1);
    for (int i = 1; i < 4; ++i) EXPECT_EQ(data.m_shipGoods[i].m_dwDetail, 0) << i;
    EXPECT_EQ(data.m_shipGoods[2].m_dwValue[0], 3u);
    ASSERT_EQ(data.m_shopGoods.GetSize(), 3);
    EXPECT_EQ(data.m_shopGoods[1].m_byRecord, 15);
    EXPECT_EQ(data.m_shopGoods[1].m_dwValue, 1u);
    EXPECT_EQ(data.m_shopGoods[2].m_dwValue, 0u);
    EXPECT_EQ(data.m_nValue[0], -2);
    EXPECT_EQ(data.m_wValue4, 40000);
    EXPECT_EQ(data.m_byValue5, 77);
    EXPECT_EQ(data.m_nValue6, 8);
    EXPECT_EQ(Own().GetMoney(), 5000);
    EXPECT_EQ(Own().m_values.nFacilityStatus[0], -1);
    EXPECT_EQ(Own().m_values.nFacilityStatus[1], 9);

    Wire sell = WindowRecord(17).U32(70).U16(1).U16(2).U16(3).U16(4).U16(5).U16(6).U8(1).U8(2);
    sell.U8(2).Key(11).Key(12).U8(1);
    // Opening this window clears the stored requests, so data from the buy offer must not be read
    // below this line. The closing 1 of the record marks key 11 and leaves key 12 at 0.
    const auto& offer = Open<CTradeGoodsSellData>(sell, "CSelectTradeGoodsSellWindow");
    ASSERT_EQ(offer.m_shipGoods.GetSize(), 2);
    EXPECT_EQ(offer.m_shipGoods[0].m_key, CItemID(11, 0, 0));
    EXPECT_EQ(offer.m_shipGoods[0].m_dwValue, 1u);
    EXPECT_EQ(offer.m_shipGoods[1].m_dwValue, 0u);
    EXPECT_EQ(Own().GetMoney(), 70);
}

TEST_F(MarketListsTest, MarketPricesFromBothLists)
{
    Wire m = WindowRecord(18).U8(2);
    // The price is a signed 32-bit value, so 0xFFFFFFF6 is -10, and the byte after it is signed
    // too, so 0xFE is -2. The 16-bit 300 would not fit a byte, which shows that the two small
    // values differ in width.
    m.U32(1400001).U32(0xFFFFFFF6).U8(0xFE).U16(300);
    m.U32(1400002).U32(12).U8(3).U16(4);
    // The second list has a count of its own. Its byte 0xEC is 236 - 256 = -20.
    m.U8(1).U32(1400003).U32(2).U8(0xEC).U16(99);
    const auto& data = Open<SMarketDataLists>(m, "CMarketWindow");
    ASSERT_EQ(data.m_first.GetSize(), 2);
    EXPECT_EQ(data.m_first[0].m_nItemId, 1400001);
    EXPECT_EQ(data.m_first[0].m_llValue, -10);
    EXPECT_EQ(data.m_first[0].m_nSmall1, -2);
    EXPECT_EQ(data.m_first[0].m_nSmall2, 300);
    ASSERT_EQ(data.m_second.GetSize(), 1);
    EXPECT_EQ(data.m_second[0].m_nItemId, 1400003);
    EXPECT_EQ(data.m_second[0].m_nSmall1, -20);
    EXPECT_EQ(data.m_second[0].m_nSmall2, 99);
}

TEST_F(MarketListsTest, BuyListPackagesRunFromLowToHigh)
{
    // The ship's goods come first, one entry here, and the shop's goods follow with their own
    // count, although the builder below takes the shop array before the ship array.
    Wire m = DataList(16).U8(1).U32(1).U32(2).U32(3).U32(1400009).U16(12);
    m.U8(2);
    // Package sizes 2 to 4 mean 4 - 2 + 1 = 3 prices at the end of the entry: 100 for 2, 200 for 3
    // and 300 for 4.
    m.U8(4).U32(1400001).U8(2).U8(4).U32(50).U32(0xFFFFFFFF).U32(100).U32(200).U32(300);
    // The low size 3 is above the high size 1, so there is no package and no price follows. A
    // decoder that expected one here would run past the end of the message.
    m.U8(5).U32(1400002).U8(3).U8(1).U32(6).U32(7);
    List<SUIList16>(m, [&](const SUIList16* list, int) {
        ASSERT_NE(list, nullptr);
        CTradeGoodsBuyData::CShopGoodsArray shop;
        CTradeGoodsBuyData::CShipGoodsArray ship;
        BuildTradeGoodsBuyLists(*list, shop, ship, &core);
        ASSERT_EQ(ship.GetSize(), 1);
        EXPECT_EQ(ship[0].m_nGoodsId, 1400009);
        EXPECT_EQ(ship[0].m_wHeld, 12);
        ASSERT_EQ(shop.GetSize(), 2);
        // The 32-bit price 0xFFFFFFFF is widened with its sign, giving -1 and not 4294967295.
        EXPECT_EQ(shop[0].m_llUnitPrice, -1);
        EXPECT_EQ(shop[0].m_nStock, 50);
        // Collected in list order, so the comparison checks the order of the packages along with
        // their prices.
        std::vector<std::pair<DWORD, LONGLONG>> packages;
        for (POSITION pos = shop[0].m_packages.GetHeadPosition(); pos;) {
            const auto& p = shop[0].m_packages.GetNext(pos);
            packages.emplace_back(p.m_dwIndex, p.m_llPrice);
        }
        EXPECT_EQ(packages, (std::vector<std::pair<DWORD, LONGLONG>>{{2, 100}, {3, 200}, {4, 300}}));
        EXPECT_TRUE(shop[1].m_packages.IsEmpty());
    });

    // The three key parts 1, 2 and 3 differ, so the key check below would notice parts that were
    // swapped. 0xFFFFFFFE is the second price, -2.
    Wire sell = DataList(17).U8(1).U32(1).U32(2).U32(3).U32(1400004).U16(9).U32(0xFFFFFFFE).U32(44);
    List<SUIList17>(sell, [&](const SUIList17* entries, int count) {
        CTradeGoodsSellData::CShipGoodsArray goods;
        BuildTradeGoodsSellList(entries, count, goods);
        ASSERT_EQ(goods.GetSize(), 1);
        EXPECT_EQ(goods[0].m_key, CItemID(1, 2, 3));
        EXPECT_EQ(goods[0].m_nGoodsId, 1400004);
        EXPECT_EQ(goods[0].m_dwAmount, 9u);
        EXPECT_EQ(goods[0].m_llSecondPrice, -2);
        EXPECT_EQ(goods[0].m_llThird, 44);
    });
}

// ---- Tavern, bank, investment and advice ----------------------------------------------------

TEST_F(MarketListsTest, DrinkMenuEnablesByTheFlagByte)
{
    // With a flag other than 0 the drink of kind 2 alone is enabled; with flag 0 the four of them
    // are. Both runs send the same drinks, so the difference comes from the flag.
    for (BYTE flag : {3, 0}) {
        Wire m = WindowRecord(1).U32(900).U16(0xFFFF).U16(2).U8(flag).U8(4);
        // Each drink is an id byte, a 16-bit price and its kind in two further bytes. The first
        // id, 0xF0, is 240 - 256 = -16 when read as signed.
        for (BYTE kind = 0; kind < 4; ++kind) m.U8(0xF0 + kind).U16(100 + kind).U8(kind).U8(kind);
        const auto& menu = Open<CDrinkMenuData>(m, "CSelectDrinkWindow");
        ASSERT_EQ(menu.m_drinks.GetCount(), 4);
        EXPECT_EQ(menu.m_dwFlag, flag);
        std::vector<DWORD> enabled;
        for (POSITION pos = menu.m_drinks.GetHeadPosition(); pos;) {
            const CDrinkItem& drink = menu.m_drinks.GetNext(pos);
            enabled.push_back(drink.IsEnabled());
        }
        const std::vector<DWORD> expected = flag ? std::vector<DWORD>{0, 0, 1, 0} : std::vector<DWORD>{1, 1, 1, 1};
        EXPECT_EQ(enabled, expected);
        EXPECT_EQ(LONG(menu.m_drinks.GetHead().GetId()), -16);  // a signed byte
        EXPECT_EQ(menu.m_drinks.GetHead().GetPrice(), 100);
        EXPECT_EQ(Own().GetMoney(), 900);
        EXPECT_EQ(Own().m_values.nFacilityStatus[0], -1);
    }
}

TEST_F(MarketListsTest, InsuranceHasTwentyOnePlans)
{
    Wire m = WindowRecord(38).U32(1).U8(0xFF);
    // The message carries 20 pairs of amounts. The builder puts a plan 0 with amount 0 in front,
    // so that index and plan number agree: entry 20 has the amounts 20 * 10 = 200 and -1.
    for (DWORD plan = 1; plan <= 20; ++plan) m.U32(plan * 10).U32(0xFFFFFFFF);
    const auto& data = Open<CSelectInsuranceData>(m, "CSelectInsuranceWindow");
    ASSERT_EQ(data.GetPlans().GetSize(), 21);
    EXPECT_EQ(data.GetPlans()[0].GetPlan(), 0);
    EXPECT_EQ(data.GetPlans()[0].GetAmount1(), 0);
    EXPECT_EQ(data.GetPlans()[20].GetPlan(), 20);
    EXPECT_EQ(data.GetPlans()[20].GetAmount1(), 200);
    EXPECT_EQ(data.GetPlans()[20].GetAmount2(), -1);
    // The byte 0xFF for the current plan is widened with its sign, so it cannot be taken for plan
    // 255.
    EXPECT_EQ(LONG(data.GetCurrentPlan()), -1);
}

TEST_F(MarketListsTest, AdviceTablesAndUnionNations)
{
    // One town is sent, but the array has two entries: the last one is added by the builder with
    // town 0 and takes its value, 77, from the head of the record. The leading byte 0 gives flag 1
    // here, while the 1 in the union record below gives flag 0.
    Wire m = WindowRecord(33).U8(0).U16(77).U8(1);
    // The town's table is sent sparsely: one row with number 3, value 7 and amount 500.
    m.U16(5).U16(6).U32(7).U8(8).U8(9).U8(1).U8(3).U8(7).U32(500);
    const auto& towns = Open<CAdviceTownArray>(m, "CSelectAdviceWindow");
    ASSERT_EQ(towns.GetSize(), 2);
    EXPECT_EQ(towns.m_dwFlag, 1u);
    const CAdviceTown& town = towns[0];
    EXPECT_EQ(town.m_dwTown, 5u);
    EXPECT_EQ(town.m_dwValue[1], 7u);
    // Row numbers count from 1, so row 3 is at place k = 2. The six rows that were not sent keep
    // their numbers and hold -1 for value and amount.
    for (int k = 0; k < 7; ++k) {
        EXPECT_EQ(town.m_table[k].nIndex, k + 1);
        EXPECT_EQ(town.m_table[k].nValue, k == 2 ? 7 : -1) << k;
        EXPECT_EQ(town.m_table[k].nAmount, k == 2 ? 500 : -1) << k;
    }
    EXPECT_EQ(towns[1].m_dwTown, 0u);
    EXPECT_EQ(towns[1].m_dwValue[0], 77u);
    // The added entry has no rows of its own, and its table must hold -1 as well, not 0.
    EXPECT_EQ(towns[1].m_table[6].nValue, -1);

    // Two nations, 3 and 4, with a third entry added after them as for the towns: nation 0 with
    // the 40 from the head.
    Wire u = WindowRecord(34).U8(1).U16(40).U8(2).U16(3).U16(30).U16(4).U16(31);
    const auto& nations = Open<CAdviceUnionNationArray>(u, "CSelectAdviceUnionWindow");
    ASSERT_EQ(nations.GetSize(), 3);
    EXPECT_EQ(nations.m_dwFlag, 0u);
    EXPECT_EQ(nations[1].m_dwNation, 4u);
    EXPECT_EQ(nations[2].m_dwNation, 0u);
    EXPECT_EQ(nations[2].m_dwValue, 40u);
}

TEST_F(MarketListsTest, TavernAndBankRecords)
{
    // The last of the four 16-bit values, 5, is m_wValue[3]. Unlike most records in this test,
    // this one has the money at its end.
    const auto& order = Open<CDrinkOrderData>(
        WindowRecord(2).U8(1).U16(2).U16(3).U16(4).U16(5).U8(200).U16(60000).U8(9).U32(321), "CDrinkOrderWindow");
    EXPECT_EQ(order.m_wValue[3], 5);
    EXPECT_EQ(order.m_llAmount1, 200);
    EXPECT_EQ(order.m_llAmount2, 60000);
    EXPECT_EQ(order.m_byValue, 9);
    EXPECT_EQ(capture.inits.back().titleText, 4107);  // a sailor capacity gives the crew title
    EXPECT_EQ(Own().GetMoney(), 321);
    // Without a sailor capacity the title is the one without the crew,
    // whatever the drink's tip byte.
    Open<CDrinkOrderData>(WindowRecord(2).U8(1).U16(2).U16(0).U16(4).U16(5).U8(200).U16(60000).U8(9).U32(321),
                          "CDrinkOrderWindow");
    // The one field changed from the record above is the second 16-bit value, 0 in place of 3, so
    // the change of title comes from that field.
    EXPECT_EQ(capture.inits.back().titleText, 4108);

    // The hire offer: each kind may be chosen while the tavern has any.
    // The eight values, then (price, count, two ratings) per kind.
    Wire employ = WindowRecord(28).U32(500).U16(40).U16(30).U16(60).U16(300).U16(200).U16(99).U16(100).U16(99);
    const WORD counts[3] = {12, 0, 3};
    for (const WORD count : counts) employ.U16(100).U16(count).U16(10).U16(10);
    const auto& hire = Open<CSelectEmploySailorData>(employ, "CSelectEmploySailorWindow");
    ASSERT_EQ(hire.GetSailors().GetCount(), 3);
    std::vector<DWORD> available;
    for (POSITION pos = hire.GetSailors().GetHeadPosition(); pos;)
        available.push_back(hire.GetSailors().GetNext(pos).GetValue4());
    // The counts are passed on as numbers and not reduced to 0 or 1, and the kind with 0 stays in
    // the list, so positions still match the kinds sent.
    EXPECT_EQ(available, (std::vector<DWORD>{12, 0, 3}));

    // The record holds just the money and one value. The five cards are made by the builder,
    // numbered so that the last is 5.
    const auto& fortune = Open<CFortuneData>(WindowRecord(24).U32(55).U32(6), "CSelectFortuneWindow");
    EXPECT_EQ(fortune.m_dwValue, 6u);
    ASSERT_EQ(fortune.m_cards.GetCount(), 5);
    EXPECT_EQ(fortune.m_cards.GetTail().m_dwCard, 5u);
    EXPECT_EQ(fortune.m_cards.GetTail().m_dwState, 1u);
    EXPECT_EQ(Own().GetMoney(), 55);

    const auto& fire =
        Open<CSelectFireSailorData>(WindowRecord(29).U16(1).U16(2).U16(65535), "CSelectFireSailorWindow");
    // Kept unsigned, in contrast to the 0xFFFF facility values of other records, which become -1.
    EXPECT_EQ(fire.m_dwValue[2], 65535u);

    // The amounts are indexed from the first value of the record, the one that also becomes the
    // character's money, so index 1 is the 0xFFFFFFFF, or -1. In the same way index 3 of the
    // withdrawal below is its fourth value, 4.
    const auto& deposit =
        Open<CSelectDepositGoldData>(WindowRecord(36).U32(10).U32(0xFFFFFFFF).U32(30), "CSelectDepositGoldWindow");
    EXPECT_EQ(deposit.GetAmount(1), -1);
    EXPECT_EQ(Own().GetMoney(), 10);
    const auto& withdraw =
        Open<CSelectWithdrawGoldData>(WindowRecord(37).U32(11).U32(2).U32(3).U32(4), "CSelectWithdrawGoldWindow");
    EXPECT_EQ(withdraw.GetAmount(3), 4);
    EXPECT_EQ(Own().GetMoney(), 11);

    // The total 0xFFFFFF9C is signed and gives -100, so a negative balance has to come through.
    Wire invest = WindowRecord(30).U32(12).U8(1).U8(2).U8(3).U32(0xFFFFFF9C).U32(8);
    // One influence with the amount 600; the closing byte 1 after the entries is the flag.
    invest.U8(1).U8(4).U8(5).U32(600).U8(1);
    const auto& investment = Open<CSelectInvestmentData>(invest, "CSelectInvestmentWindow");
    EXPECT_EQ(investment.m_dwFlag, 1u);
    EXPECT_EQ(investment.m_llAmount, -100);
    EXPECT_EQ(investment.m_dwValue, 8u);
    ASSERT_EQ(investment.m_influences.GetSize(), 1);
    EXPECT_EQ(investment.m_influences[0].m_dwAmount, 600u);

    // Names are sent as a length byte and their characters, so the second investor, with length 0,
    // has no name but still has an amount of 5.
    Wire rank = WindowRecord(31).U8(2).U8(3).U8('A').U8('b').U8('e').U32(0xFFFFFFFF).U8(0).U32(5);
    rank.U32(70).U8(1).U8(2).U8(3).U32(80).U8(0);
    const auto& ranking = Open<CSelectInvestmentRankData>(rank, "CSelectInvestmentRankWindow");
    ASSERT_EQ(ranking.m_investors.GetSize(), 2);
    EXPECT_TRUE(std::u16string(ranking.m_investors[0].m_strName.GetString()) == u"Abe");
    EXPECT_EQ(ranking.m_investors[0].m_llAmount, -1);
    // The entries carry no rank; it follows from the position, so the second investor has rank 2.
    EXPECT_EQ(ranking.m_investors[1].m_dwRank, 2u);
    // The two totals are crossed with respect to the message: the later 80 is the first value and
    // the earlier 70 the second.
    EXPECT_EQ(ranking.m_dwValue1, 80u);
    EXPECT_EQ(ranking.m_dwValue2, 70u);
}

// ---- Guild, skills, jobs and quests ---------------------------------------------------------

namespace {

// A skill learning record: money, skill count and capacity, one entry
// priced price with its learn byte 1 and the requirements (7, 3, 2) and
// (7, 3, 3).
Wire SkillLearn(DWORD money, BYTE count, BYTE capacity, DWORD price)
{
    // The 10, 20 and 30 after the capacity are levels for the own character, and the 1 is the
    // number of skills that follow.
    Wire m = WindowRecord(22).U32(money).U8(count).U8(capacity).U8(10).U8(20).U8(30).U8(1);
    m.U16(41).U8(2).U8(5).U32(price).U8(1).U8(2).U8(3);
    // A requirement counts as met when its last number reaches the one before it: 2 against 3 is
    // not met, 3 against 3 is.
    m.U16(7).U8(3).U8(2).U16(7).U8(3).U8(3);
    return m.U8(9).U8(0).U16(0).U8(1);
}

}  // namespace

TEST_F(MarketListsTest, SkillLearnableByRoomMoneyAndItsByte)
{
    struct Case {
        DWORD money;
        BYTE count, capacity;
        DWORD learnable;
    };
    // With a price of 1000 and the learn byte 1 in every row, exactly 1000 is enough and 999 is
    // not. A full list, 5 of 5, closes the skill even with a million, and so does 6 of 5, a count
    // already past the capacity.
    const Case cases[] = {{1000, 4, 5, 1}, {999, 4, 5, 0}, {1000000, 5, 5, 0}, {1000, 6, 5, 0}};
    for (const Case& c : cases) {
        const auto& skills =
            Open<CSkillDataArray>(SkillLearn(c.money, c.count, c.capacity, 1000), "CSelectSkillLearnWindow");
        ASSERT_EQ(skills.GetSize(), 1);
        EXPECT_EQ(skills[0].m_dwLearnable, c.learnable) << c.money << " " << int(c.count);
        // Count and capacity are not part of the skill array; they reach the window through its
        // plain values, in this order.
        EXPECT_EQ(capture.inits.back().values, (std::vector<LONG>{c.count, c.capacity}));
    }
    // The money of 5 is far below the price, which shows that the remaining fields are filled even
    // for a skill that cannot be learned. Learning sets the second mark; the forget record in a
    // later test sets the first.
    const auto& skills = Open<CSkillDataArray>(SkillLearn(5, 0, 1, 1000), "CSelectSkillLearnWindow");
    const CSkillData& skill = skills[0];
    EXPECT_EQ(skill.m_dwSkillId, 41u);
    EXPECT_EQ(skill.m_dwMark2, 1u);
    EXPECT_EQ(skill.m_dwMark1, 0u);
    EXPECT_EQ(skill.m_dwValueE, 5u);
    EXPECT_EQ(skill.m_dwValueA, 9u);
    EXPECT_EQ(skill.m_requirement[0].dwMet, 0u);  // (7, 3, 2)
    EXPECT_EQ(skill.m_requirement[1].dwMet, 1u);  // (7, 3, 3)
    // The third of the levels 10, 20 and 30 sent in the head.
    EXPECT_EQ(Own().m_values.nLevel[2], 30);
    EXPECT_EQ(Own().GetMoney(), 5);
}

TEST_F(MarketListsTest, SkillInformationMarksTheFirstItems)
{
    // The 33 goes to the own character, and the 4 is the number of skill ids that follow.
    Wire m = WindowRecord(66).U32(1).U8(33).U8(4).U16(40).U16(7).U16(19).U16(3);
    // One byte, three values and the number of marks. The closing 2 marks the first two skills, 40
    // and 7, in the order sent and without sorting by id.
    m.U8(6).U8(1).U8(2).U8(3).U8(2);
    const auto& items = Open<CSkillInfoItemArray>(m, "CSkillInfoWindow");
    ASSERT_EQ(items.GetSize(), 4);
    std::vector<DWORD> marks;
    for (INT_PTR i = 0; i < items.GetSize(); ++i) marks.push_back(items[i].m_dwMark);
    EXPECT_EQ(marks, (std::vector<DWORD>{1, 1, 0, 0}));
    EXPECT_EQ(items[0].m_dwSkillId, 40u);
    EXPECT_EQ(items.GetByte(), 6);
    EXPECT_EQ(items.GetValue(2), 3u);
    EXPECT_EQ(Own().m_values.wSkillValue, 33);
}

TEST_F(MarketListsTest, ForgetJobQuestAndMessageRecords)
{
    // The two leading bytes, 3 and 4, become the window's values, as the count and capacity do in
    // the learning record; the 1 after them is the number of skills.
    Wire forget = WindowRecord(23).U8(3).U8(4).U8(1).U16(12).U8(1).U8(2).U8(3).U8(4).U8(5).U16(6).U16(7).U8(1);
    const auto& skills = Open<CSkillDataArray>(forget, "CSelectSkillForgetWindow");
    ASSERT_EQ(skills.GetSize(), 1);
    EXPECT_EQ(skills[0].m_dwMark1, 1u);
    EXPECT_EQ(skills[0].m_dwValueF, 4u);
    EXPECT_EQ(skills[0].m_byB, 5);
    EXPECT_EQ(skills[0].m_dwValueD, 7u);
    EXPECT_EQ(skills[0].m_dwLearnable, 1u);
    EXPECT_EQ(capture.inits.back().values, (std::vector<LONG>{3, 4}));

    // The money is followed by four numbers for the window's values, the last of them 16 bits
    // wide, and by the number of jobs.
    Wire job = WindowRecord(25).U32(88).U8(1).U8(2).U8(3).U16(4).U8(1).U8(9).U32(0xFFFFFFFF);
    // Twelve values from 100 to 111 are split in two groups: the first ten form the block, ending
    // with 109 at index 9, and the last two the pair, ending with 111 at index 1.
    for (int k = 0; k < 12; ++k) job.U16(100 + k);
    job.U8(5).U8(6).U8(7).U8(0);
    // The list travels in a std::any, which accepts copyable types only, hence the copyable
    // wrapper named here.
    const auto& jobs = Open<CCopyableList<CJobItemList>>(job, "CSelectJobWindow");
    ASSERT_EQ(jobs.GetCount(), 1);
    EXPECT_EQ(jobs.GetHead().GetJobNumber(), 9u);
    EXPECT_EQ(jobs.GetHead().GetAmount(), -1);
    EXPECT_EQ(jobs.GetHead().GetBlockValue(9), 109u);
    EXPECT_EQ(jobs.GetHead().GetPairValue(1), 111u);
    EXPECT_EQ(jobs.GetHead().GetValue(2), 7u);
    EXPECT_EQ(jobs.GetHead().GetFlag2(), 0u);
    EXPECT_EQ(capture.inits.back().values, (std::vector<LONG>{1, 2, 3, 4}));
    EXPECT_EQ(Own().GetMoney(), 88);

    const auto& quests =
        Open<CSelectQuestData>(WindowRecord(21).U8(2).U16(31).U16(32).U8(5).U32(6).U8(200), "CSelectQuestWindow");
    ASSERT_EQ(quests.m_quests.GetSize(), 2);
    EXPECT_EQ(quests.m_quests[1].GetId(), 32);
    EXPECT_EQ(quests.m_dwTownId, 6u);
    EXPECT_TRUE(quests.m_bCanAccept);
    EXPECT_TRUE(quests.m_bDetailsFollow);

    // Both texts have a length byte in front. The closing 0xFF is a signed byte and gives -1,
    // while the 3 between the texts stays 3.
    Wire text = WindowRecord(26).U8(2).U8('H').U8('i').U8(3).U32(4).U8(1).U8('x').U8(0xFF);
    const auto& message = Open<CQuestMessageData>(text, "CQuestMessageWindow");
    EXPECT_TRUE(std::u16string(message.m_strText1.GetString()) == u"Hi");
    EXPECT_EQ(message.m_nValue1, 3);
    EXPECT_EQ(message.m_nValue3, -1);
}

TEST_F(MarketListsTest, QuestListRequiredItemsAreHeldWhenTheCountIsReached)
{
    // 0xFFFFFFFB is the first amount, signed, so -5.
    Wire m = DataList(21).U8(1).U16(8).U8(1).U32(2).U8(3).U32(0xFFFFFFFB).U32(6).U16(0).U16(0).U16(0);
    // Three requirement slots are sent. Holding 2 of 3 leaves the first unheld, 3 of 3 makes the
    // second held, and the last is an empty slot of zeros.
    m.U16(7).U8(3).U8(2).U16(7).U8(3).U8(3).U16(0).U8(0).U8(0);
    m.U8(1).U8('q').U8(0).U8(4).U8(5).U8(6);
    List<SUIList21>(m, [&](const SUIList21* entries, int count) {
        CQuestItemArray quests;
        BuildQuestItems(entries, count, quests);
        ASSERT_EQ(quests.GetSize(), 1);
        EXPECT_EQ(quests[0].GetFirstAmount(), -5);
        EXPECT_EQ(quests[0].GetRequiredItem(0).m_dwHeld, 0u);
        EXPECT_EQ(quests[0].GetRequiredItem(1).m_dwHeld, 1u);
        EXPECT_EQ(quests[0].GetRequiredItem(1).m_dwCount, 3u);
        EXPECT_EQ(quests[0].GetFourthValue(), 6u);
    });
}

// A quest information record: two quest entries (the second with mark 2
// carries no text), then with flag 1 the detail block and the member block
// of two members and a leader, the second member's id as the block's id,
// and the given mode's fields.
Wire QuestInfo(BYTE mode)
{
    // The byte after an entry's id decides what follows: with 1, as for Ann, a name and a 32-bit
    // value; with 2 the entry ends there. A reader that looked for a name after mark 2 would lose
    // its place for the rest of the record.
    Wire m = WindowRecord(64).U8(2).U32(11).U8(1).Text("Ann").U32(500).U32(12).U8(2).U8(1);
    m.Text("Find").U16(0x0102).U8(3).U8(4).U32(5).U32(6).U16(7).U16(8).U16(9);
    // Each part of the key is sent as 16 bits and two bytes, so 1, 2 and 3 make 0x03020001.
    m.U16(1).U8(2).U8(3).U16(4).U8(5).U8(6).U16(7).U8(8).U8(9).U8(21).U8(22).U8(23);
    // The members repeat the pattern: member 12 has mark 2 and therefore goes without a name, and
    // both carry a done byte.
    m.U8(2).U32(11).U8(1).U8(1).Text("Ann").U32(12).U8(2).U8(0);
    m.U32(13).U8(3).U8(1).Text("Lee");
    // The id 12 names the step that the first text belongs to. The mode comes last, so that a test
    // can append the fields its mode needs.
    m.U32(12).Text("Sail north").Text("Cape").U32(77).U8(mode);
    return m;
}

// Copies the characters up to the terminating zero, so that == compares text with a u"" literal
// and not two pointers.
std::u16string Text16(const CString& s) { return std::u16string(s.GetString()); }

TEST_F(MarketListsTest, QuestInformationFillsThePartyListAndTheQuestRecord)
{
    // A step from an earlier quest. It has to be gone after the message, which the count of 3 and
    // the ids 11, 12 and 13 below confirm.
    CQuestInfoStep old;
    old.InitStep(99, 0, 0, CString(), 0);
    quest.GetProgress().AddStep(old);
    using Infos = std::shared_ptr<const CQuestPartyInfoList>;
    // Mode 4 carries five numbers, the first of them 32 bits wide. They become the counters in the
    // order sent, 99 to 4.
    const Infos& infos = Open<Infos>(QuestInfo(4).U32(99).U16(1).U16(2).U16(3).U16(4), "CQuestInfoWindow");
    ASSERT_TRUE(infos);
    ASSERT_EQ(infos->GetCount(), 2);
    const CQuestPartyInfo& ann = *infos->GetAt(0);
    EXPECT_EQ(ann.m_dwId, 11u);
    EXPECT_TRUE(Text16(ann.m_strName) == u"Ann");
    EXPECT_EQ(ann.m_dwValue, 500u);
    EXPECT_EQ(ann.m_dwFlag, 1u);
    // Mark 2 does not drop the entry from the list; it is there with its id, an empty name and
    // zeros.
    const CQuestPartyInfo& nameless = *infos->GetAt(1);
    EXPECT_EQ(nameless.m_dwId, 12u);
    EXPECT_TRUE(nameless.m_strName.IsEmpty());
    EXPECT_EQ(nameless.m_dwValue, 0u);
    EXPECT_EQ(nameless.m_dwFlag, 0u);

    const CQuestOutline& outline = quest.GetOutline();
    EXPECT_TRUE(Text16(outline.m_strName) == u"Find");
    EXPECT_EQ(outline.m_wValue1, 0x0102);
    EXPECT_EQ(outline.m_byValue3, 4);
    EXPECT_EQ(outline.m_dwValueB, 6u);
    EXPECT_EQ(outline.m_wValues[2], 9);
    // The parts in memory order: the 16-bit value, then its two bytes.
    EXPECT_TRUE(outline.m_key == CItemID(0x03020001, 0x06050004, 0x09080007));
    EXPECT_EQ(outline.m_wValue4, 21);
    EXPECT_EQ(outline.m_dwValue6, 23u);

    const CQuestProgress& progress = quest.GetProgress();
    // Two members and the leader, who is appended after them and is therefore the tail of the
    // list.
    ASSERT_EQ(progress.m_steps.GetCount(), 3);
    std::vector<DWORD> ids;
    for (POSITION pos = progress.m_steps.GetHeadPosition(); pos;) ids.push_back(progress.m_steps.GetNext(pos).m_dwId);
    EXPECT_EQ(ids, (std::vector<DWORD>{11, 12, 13}));
    // Step 12 has the id of the detail block, so it receives that block's text as its second text;
    // the leader's second text stays empty.
    const CQuestInfoStep& member = progress.m_steps.GetAt(progress.m_steps.FindIndex(1));
    EXPECT_TRUE(member.m_strText1.IsEmpty());
    EXPECT_TRUE(Text16(member.m_strText2) == u"Sail north");
    const CQuestInfoStep& leader = progress.m_steps.GetTail();
    EXPECT_EQ(leader.m_byType, 3);
    EXPECT_EQ(leader.m_byDone, 1);
    EXPECT_TRUE(Text16(leader.m_strText1) == u"Lee");
    EXPECT_TRUE(leader.m_strText2.IsEmpty());
    EXPECT_TRUE(Text16(progress.m_strText) == u"Cape");
    EXPECT_EQ(progress.m_dwValue5, 77u);
    // The mode byte is kept as the state of the progress.
    EXPECT_EQ(progress.m_dwState, 4u);
    const auto& values = progress.m_counters.m_values;
    ASSERT_EQ(values.GetSize(), 5);
    EXPECT_EQ(values[0], 99u);
    EXPECT_EQ(values[4], 4u);

    // Flag 0: the party list only; the quest record stays. A value without
    // a name is not kept.
    const Infos& alone = Open<Infos>(WindowRecord(64).U8(1).U32(14).U8(0).Text("").U32(3).U8(0), "CQuestInfoWindow");
    // The second Open has cleared the first request, so infos and the entries taken from it must
    // not be read any more. The quest record belongs to the fixture and can still be checked.
    ASSERT_TRUE(alone);
    EXPECT_EQ(alone->GetCount(), 1);
    EXPECT_EQ(alone->GetAt(0)->m_dwFlag, 0u);
    EXPECT_EQ(alone->GetAt(0)->m_dwValue, 0u);
    EXPECT_TRUE(Text16(quest.GetOutline().m_strName) == u"Find");
    EXPECT_EQ(quest.GetProgress().m_steps.GetCount(), 3);
}

TEST_F(MarketListsTest, QuestInformationModeSevenKeepsTheBlockInOrder)
{
    // Counts 2 and 1 with a zero item number, slot count 0 with the extra
    // flag 2 (the first slot on the wire), then the pairs of both lists.
    Wire m = QuestInfo(7).U16(1).U16(2).U16(3).U16(4).U16(5).U16(6).U16(7).U16(8).U8(9);
    // The counts 2 and 1, the zero among the items and the pair 0 and 2 in the middle are read but
    // not kept as counters, so the numbers that remain run from 1 to 31 without a gap.
    m.U8(2).U8(10).U8(0).U8(11).U8(1).U8(12).U8(0).U8(2).U8(13).U8(14);
    for (DWORD v = 15; v < 21; ++v) m.U32(v);
    m.U8(21).U16(22).U16(23).U16(24).U16(25).U16(26).U16(27).U16(28).U16(29).U16(30).U16(31);
    Open<std::shared_ptr<const CQuestPartyInfoList>>(m, "CQuestInfoWindow");
    const auto& values = quest.GetProgress().m_counters.m_values;
    // Moved to a vector, so that one comparison covers the number, the order and the values of the
    // counters.
    std::vector<DWORD> got(values.GetData(), values.GetData() + values.GetSize());
    std::vector<DWORD> want;
    for (DWORD v = 1; v <= 31; ++v) want.push_back(v);
    EXPECT_EQ(got, want);
    EXPECT_EQ(quest.GetProgress().m_dwState, 7u);
}

TEST_F(MarketListsTest, QuestInformationModeSevenKeepsTheWarBoard)
{
    // The block of the test above: own counters 1 to 3, targets 4 to 6,
    // theatre 7 and the fourth counter 8; side A nation 9 with allies 10
    // and 0, side B 11 with ally 12; phase 0 in sub-state 2 (its slot on
    // the wire), share 21, strength bases 22 to 25 and the allies' pairs.
    Wire m = QuestInfo(7).U16(1).U16(2).U16(3).U16(4).U16(5).U16(0).U16(7).U16(8).U8(9);
    m.U8(2).U8(10).U8(0).U8(11).U8(1).U8(12).U8(0).U8(2).U8(13).U8(14);
    for (DWORD v = 15; v < 21; ++v) m.U32(v);
    m.U8(21).U16(22).U16(23).U16(24).U16(25).U16(26).U16(27).U16(28).U16(29).U16(30).U16(31);
    Open<std::shared_ptr<const CQuestPartyInfoList>>(m, "CQuestInfoWindow");
    const CQuestProgress& progress = quest.GetProgress();
    const SQuestWar& war = progress.m_counters.m_war;
    // The own counters are not contiguous in the message: three stand at its start and the fourth,
    // 8, comes after the targets and the theatre.
    EXPECT_EQ(std::vector<DWORD>(war.m_dwOwn, war.m_dwOwn + 4), (std::vector<DWORD>{1, 2, 3, 8}));
    // A target of 0 is no target.
    EXPECT_EQ(std::vector<DWORD>(war.m_dwTarget, war.m_dwTarget + war.m_dwTargets), (std::vector<DWORD>{4, 5}));
    EXPECT_EQ(war.m_dwTheatre, 7u);
    EXPECT_EQ(war.m_dwNation[0], 9u);
    EXPECT_EQ(war.m_dwNation[1], 11u);
    // A zero ally is kept in its place, unlike a zero target: the pairs at the end of the block
    // are sent per ally and depend on this count.
    EXPECT_EQ(std::vector<DWORD>(war.m_dwAlly[0], war.m_dwAlly[0] + war.m_dwAllies[0]), (std::vector<DWORD>{10, 0}));
    EXPECT_EQ(std::vector<DWORD>(war.m_dwAlly[1], war.m_dwAlly[1] + war.m_dwAllies[1]), (std::vector<DWORD>{12}));
    EXPECT_EQ(war.m_dwPhase, 0u);
    EXPECT_EQ(war.m_dwSubState, 2u);
    EXPECT_EQ(war.m_dwShare, 21u);
    // The six 32-bit numbers from 15 to 20 alternate between the sides, so side A has 15, 17 and
    // 19 and side B 16, 18 and 20.
    EXPECT_EQ(std::vector<DWORD>(war.m_dwCounts[0][0], war.m_dwCounts[0][0] + 3), (std::vector<DWORD>{15, 17, 19}));
    EXPECT_EQ(std::vector<DWORD>(war.m_dwCounts[1][0], war.m_dwCounts[1][0] + 3), (std::vector<DWORD>{16, 18, 20}));
    // Counts were sent for the first slot alone, so the second slot must read 0.
    EXPECT_EQ(war.m_dwCounts[0][1][0], 0u);
    // Strengths: the base plus the allies' values.
    EXPECT_EQ(GetCounterTotal1(progress), 22 + 26 + 28);
    // The pairs (26, 27) and (28, 29) belong to the two allies of side A and (30, 31) to the one
    // of side B. The first number of a pair goes into totals 1 and 3, the second into 2 and 4:
    // here 23 + 27 + 29 = 79.
    EXPECT_EQ(GetCounterTotal2(progress), 23 + 27 + 29);
    EXPECT_EQ(GetCounterTotal3(progress), 24 + 30);
    EXPECT_EQ(GetCounterTotal4(progress), 25 + 31);
    // The window keeps a copy of what it was opened with.
    CQuestProgress copy(progress);
    EXPECT_EQ(copy.m_counters.m_war.m_dwShare, 21u);
    EXPECT_EQ(GetCounterTotal3(copy), 24 + 30);
}

TEST_F(MarketListsTest, QuestEntryTextGoesToTheEntryOfItsId)
{
    // Fills the steps 11, 12 and 13 that the texts below are matched against. Mode 0 is sent with
    // no fields after it.
    Open<std::shared_ptr<const CQuestPartyInfoList>>(QuestInfo(0), "CQuestInfoWindow");
    // Goes through the dispatch instead of calling a builder, because what is tested is the effect
    // on the quest record the dispatch was registered with.
    const auto run = [&](DWORD id, const char* text) {
        Run(DataList(64).U8(2).U32(1).U32(id).Text(text),
            [&](const CUIRecvObj& answer) { dispatch.DispatchListAnswer(answer); });
    };
    run(13, "ahead");
    const CQuestProgress& progress = quest.GetProgress();
    EXPECT_TRUE(Text16(progress.m_steps.GetTail().m_strText2) == u"ahead");
    EXPECT_TRUE(progress.m_steps.GetHead().m_strText2.IsEmpty());
    EXPECT_TRUE(progress.m_current.m_strText2.IsEmpty());
    // No step has the id 40, so the text goes to the current entry, and the text stored for 13
    // before must stay as it is.
    run(40, "own");
    EXPECT_TRUE(Text16(progress.m_current.m_strText2) == u"own");
    EXPECT_TRUE(Text16(progress.m_steps.GetTail().m_strText2) == u"ahead");
}

// ---- Recipes ----------------------------------------------------------------------------------

TEST_F(MarketListsTest, RecipeListsAreStoredSortedAndReplaced)
{
    // The 42 is the book under which the manager keeps the recipes, and the 2 their number.
    Wire first = WindowRecord(77).U32(42).U8(2);
    // Recipe 5 is sent before recipe 3, and its item 1500001 before 1400001, so both orders have
    // to be turned round by the sorting.
    first.U16(5).U16(2).U8(0).U8(0).U8(2).U32(1500001).U8(1).U32(1400001).U8(4);
    first.U16(3).U16(1).U8(0).U8(0).U8(0);
    // The steps of Open are done by hand, because the checks are on the stored recipes and the
    // window's plain values and not on a record of the window.
    controller.EndCommand();
    Run(first);
    ASSERT_EQ(capture.inits.size(), 1u);
    EXPECT_STREQ(capture.inits[0].windowClass, "CSelectRecipeWindow");
    EXPECT_EQ(capture.inits[0].values, (std::vector<LONG>{42}));
    const CRecipeArray* stored = recipes.Find(42);
    ASSERT_NE(stored, nullptr);
    ASSERT_EQ(stored->GetSize(), 2);
    // After sorting, recipe 3, sent last and without items, comes first, and recipe 5 is at index
    // 1.
    EXPECT_EQ((*stored)[0].GetRecipeId(), 3);
    EXPECT_EQ((*stored)[1].GetItemStucks()[0].GetItemId(), 1400001);  // kind 14 first

    Wire second = WindowRecord(77).U32(42).U8(1).U16(9).U16(0).U8(0).U8(0).U8(0);
    capture.inits.clear();
    controller.EndCommand();
    Run(second);
    // Looked up again, since the second message replaces what is stored for book 42 and the
    // earlier pointer may no longer hold.
    stored = recipes.Find(42);
    ASSERT_NE(stored, nullptr);
    // One recipe and not three: the new list takes the place of the old one and is not added to
    // it.
    ASSERT_EQ(stored->GetSize(), 1);
    EXPECT_EQ((*stored)[0].GetRecipeId(), 9);
}

TEST_F(MarketListsTest, RecipeBookValuesAndHeldMaterials)
{
    // The head is written out because the subtype is 3. After the kind come the book id 42 and the
    // first two values, 1 and 2.
    Wire book = Wire{}.U8(17).U8(3).U16(5).U16(1).U16(77).U16(42).U8(1).U8(2);
    // 3, 4 and 5 are the values at index 2 to 4. The 0xFFFF and the 7 are facility values for the
    // character and are not counted, so 8 and 9 follow at index 5 and 6.
    book.U16(3).U16(4).U16(5).U16(0xFFFF).U16(7).U8(8).U8(9);
    // Two lists of one key each go to the two kinds of materials. The 7 and 3 after them are a
    // skill and its rank.
    book.U8(1).Key(1).U8(1).Key(2).U8(7).U8(3).U8(1);
    List<SUIQuery77>(book, [&](const SUIQuery77* record, int) {
        ASSERT_NE(record, nullptr);
        CRecipeData data;
        BuildRecipeData(*record, data, &Own());
        EXPECT_EQ(data.GetBookId(), 42);
        EXPECT_EQ(data.GetValue(1), 2u);
        EXPECT_EQ(data.GetValue(4), 5u);
        EXPECT_EQ(data.GetValue(6), 9u);
        ASSERT_EQ(data.GetMaterials().GetSize(), 1);
        EXPECT_EQ(data.GetMaterials()[0].GetKey(), CItemID(1, 0, 0));
        EXPECT_EQ(data.GetKind16Materials()[0].GetKey(), CItemID(2, 0, 0));
        EXPECT_EQ(data.GetSkillRank(7), 3u);
        // A skill that the message does not mention has rank 0.
        EXPECT_EQ(data.GetSkillRank(8), 0u);
        EXPECT_EQ(Own().m_values.nFacilityStatus[0], -1);
        EXPECT_EQ(Own().m_values.nFacilityStatus[1], 7);
    });

    // A kind-15 item of quantity 4 in the first list, one of quantity 0 in
    // the second.
    Wire held = DataList(77).U8(1).U8(1);
    held.Key(1).U8(1).U32(1500001).U16(7).U16(4);
    held.Key(2).U8(1).U32(1500001).U16(7).U16(0);
    List<SUITwoLists<SKeyedItem, 50, SKeyedItem, 15>>(held, [&](const auto* list, int) {
        ASSERT_NE(list, nullptr);
        CRecipeItemArray items;
        BuildRecipeMaterials(*list, items);
        // Both lists end up in one array, the entries of the first before those of the second.
        ASSERT_EQ(items.GetSize(), 2);
        EXPECT_EQ(items[0].GetCount(), 4);
        // An item sent with quantity 0 counts as one piece.
        EXPECT_EQ(items[1].GetCount(), 1);
        EXPECT_EQ(items[1].GetKey(), CItemID(2, 0, 0));
    });
}

TEST_F(MarketListsTest, ProductionResultTakesTheKeyedItemAndTheValues)
{
    // Subtype 4 has the 16-bit kind and then a byte of its own, 0x21, which the result keeps as
    // its last value.
    Wire m = Wire{}.U8(17).U8(4).U16(5).U16(1).U16(77).U8(0x21);
    m.Key(5).U8(1).U32(1500001).U16(7).U16(0);
    // Materials are a key and a 16-bit count, so key 7 comes with 4.
    m.U8(2).Key(6).U16(3).Key(7).U16(4);
    // The numbers 1 to 6 are the result's values in order. The 0xFFF0 is a facility value, -16,
    // that goes to the character, so the 8 after it is value 7.
    m.U8(1).U8(2).U16(3).U16(4).U16(5).U8(6).U16(0xFFF0).U8(8);
    List<SUISubmit77>(m, [&](const SUISubmit77* record, int) {
        ASSERT_NE(record, nullptr);
        CRecipeResultItem result;
        BuildRecipeResult(*record, result, &Own());
        EXPECT_EQ(result.m_item.GetKey(), CItemID(5, 0, 0));
        EXPECT_EQ(result.m_item.GetItemId(), 1500001);
        EXPECT_EQ(result.m_item.GetCount(), 1);  // quantity 0 counts as 1
        EXPECT_EQ(result.m_item.GetValue(), 1);
        ASSERT_EQ(result.m_materials.GetSize(), 2);
        EXPECT_EQ(result.m_materials[1].GetKey(), CItemID(7, 0, 0));
        EXPECT_EQ(result.m_materials[1].GetCount(), 4);
        EXPECT_EQ(result.m_byValue2, 2);
        EXPECT_EQ(result.m_wValue5, 5);
        EXPECT_EQ(result.m_byValue7, 8);
        EXPECT_EQ(result.m_byValue8, 0x21);
        EXPECT_EQ(Own().m_values.nFacilityStatus[0], -16);
    });
}
