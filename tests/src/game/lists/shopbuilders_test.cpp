// The shop, bazaar, belongings, present, safe-box and quest give-item
// entries of the data-list dispatch: each window record opens its window
// with the built data and leaves the player's money in the own character;
// each data list reaches the open window with its lists.
#include <cstring>

#include "dispatch_fixture.h"
#include "game/lists/shoplists.h"
#include "net/protocol/notify_base.h"
#include "net/protocol/notify_datalist.h"
#include "net/protocol/notify_ui.h"
#include "least_command_window.h"

namespace {

using namespace commandtest;

// Adds a short way to send list answers from the same buffer that Record fills, so a case writes
// records and lists in the same manner.
class ShopBuildersTest : public DispatchTest {
protected:
    int DispatchList(int kind, int count = 0)
    {
        // Passes the raw buffer, so the structure last written through Record must be the one that
        // belongs to this kind. The count stays 0 for lists that carry their own counts.
        return dispatch.DispatchListAnswer(Answer(kind, buffer.data(), count));
    }
};

// A countable item (kind 15) of a key and quantity.
SItemRecord Countable(DWORD key, LONG quantity)
{
    SItemRecord r;
    r.m_dwKey[0] = key;
    // Every item made here has the same item id, so two of them differ by key and quantity alone;
    // the merging of type 54 relies on this.
    r.m_nItemID = 1500001;
    r.m_nQuantity = quantity;
    return r;
}

// Runs the record types through one table. The records are empty apart from the money, so each of
// these windows must open even with empty lists.
TEST_F(ShopBuildersTest, EveryRecordOpensItsWindowAndKeepsTheMoney)
{
    struct Case {
        int type;
        const char* windowClass;
        int windowId;
        std::size_t moneyOffset;  // of the money in the record; none: SIZE_MAX
        // Tells whether the window got the expected data type. The pointer form of any_cast gives
        // null on another type, so a mismatch fails the check instead of throwing.
        bool (*holds)(const std::any&);
    };
    const Case cases[] = {
        {3, "CSelectPresentWindow", 30033, SIZE_MAX,
         [](const std::any& a) { return std::any_cast<CIndexPackArray>(&a) != nullptr; }},
        {27, "CQuestGiveItemWindow", 30042, SIZE_MAX,
         [](const std::any& a) { return std::any_cast<CQuestGiveItemData>(&a) != nullptr; }},
        {39, "CSDBoxWindow", 30060, offsetof(SDataList39, m_dw1[1]),
         [](const std::any& a) { return std::any_cast<CSDBoxData>(&a) != nullptr; }},
        {53, "CHongShopBuyWindow", 30080, offsetof(SDataList53, m_dw1),
         [](const std::any& a) { return std::any_cast<CHongShopBuyData>(&a) != nullptr; }},
        {54, "CHongShopExhibitWindow", 30078, offsetof(SDataList54, m_dw1[1]),
         [](const std::any& a) { return std::any_cast<CHongShopExhibitData>(&a) != nullptr; }},
        {68, "CBelongingsWindow", 30093, SIZE_MAX,
         [](const std::any& a) { return std::any_cast<CBelongingsData>(&a) != nullptr; }},
        {75, "CBazaarInfoWindow", 30111, offsetof(SDataList75, m_dw2[1]),
         [](const std::any& a) { return std::any_cast<CBazaarInfoData>(&a) != nullptr; }},
        {76, "CBazaarWatchWindow", 30114, offsetof(SDataList76, m_dw1[1]),
         [](const std::any& a) { return std::any_cast<CBazaarWatchData>(&a) != nullptr; }},
    };
    for (const Case& c : cases) {
        controller.EndCommand();
        Clear();
        // A known balance, so that a record without money can be seen to leave it at 5.
        core.GetMyCharacter()->SetMoney(5);
        // Differs by type, 40039 for type 39 and 40053 for type 53, so money left over from an
        // earlier round cannot pass.
        const DWORD money = 40000u + DWORD(c.type);
        if (c.moneyOffset != SIZE_MAX)
            std::memcpy(reinterpret_cast<BYTE*>(buffer.data()) + c.moneyOffset, &money, sizeof money);
        EXPECT_EQ(Dispatch(c.type), 1) << c.type;
        CLeastCommandWindow* window = Window(c.windowId);
        ASSERT_NE(window, nullptr) << c.type;
        EXPECT_STREQ(window->GetWindowClassName(), c.windowClass);
        EXPECT_TRUE(c.holds(window->GetInit().record)) << c.type;
        EXPECT_EQ(core.GetMyCharacter()->GetMoney(), c.moneyOffset == SIZE_MAX ? 5 : LONG(money)) << c.type;
    }
}

// Looks at what the records put into the window's data and into the values for its opener, one
// type after the other, with the command ended and the buffer cleared between them.
TEST_F(ShopBuildersTest, RecordsCarryTheirListsAndOpenerValues)
{
    // Type 3: five keys, the first two listed.
    auto& present = Record<SDataList3>();
    present.m_list1.m_byCount = 5;
    for (int i = 0; i < 5; ++i) present.m_list1.m_items[i] = {{DWORD(i + 1), 0, 0}};
    // A count, not an index: the first two of the five keys get state 1 and the other three state
    // 0.
    present.m_by2 = 2;
    ASSERT_EQ(Dispatch(3), 1);
    const auto* keys = std::any_cast<CIndexPackArray>(&Window(30033)->GetInit().record);
    ASSERT_NE(keys, nullptr);
    ASSERT_EQ(keys->GetSize(), 5);
    const DWORD states[5] = {(*keys)[0].m_dwState, (*keys)[1].m_dwState, (*keys)[2].m_dwState, (*keys)[3].m_dwState,
                             (*keys)[4].m_dwState};
    EXPECT_EQ(std::vector<DWORD>(states, states + 5), (std::vector<DWORD>{1, 1, 0, 0, 0}));

    // Type 27: the trailing byte is the opener's flag.
    controller.EndCommand();
    Clear();
    // The byte is 3 and the opener gets 1, so it is reduced to a flag and not passed on as a
    // number.
    Record<SDataList27>().m_by4 = 3;
    ASSERT_EQ(Dispatch(27), 1);
    EXPECT_EQ(Window(30042)->GetInit().values, (std::vector<LONG>{1}));

    // Type 39: the opener gets the sum of the two last bytes.
    controller.EndCommand();
    Clear();
    // 2 + 5 = 7. Two different bytes are used, so passing on just one of them would fail.
    Record<SDataList39>().m_by5[0] = 2;
    Record<SDataList39>().m_by5[1] = 5;
    ASSERT_EQ(Dispatch(39), 1);
    EXPECT_EQ(Window(30060)->GetInit().values, (std::vector<LONG>{7}));

    // Type 54: two equal countable items merge into one of the summed
    // quantity.
    controller.EndCommand();
    Clear();
    auto& exhibit = Record<SDataList54>();
    exhibit.m_byCount3[0] = 2;
    exhibit.m_list4[0].m_item = Countable(1, 3);
    // The keys 1 and 2 differ, so equal here means the same item id. The single entry that remains
    // counts 3 + 4 = 7.
    exhibit.m_list4[1].m_item = Countable(2, 4);
    ASSERT_EQ(Dispatch(54), 1);
    const auto* shop = std::any_cast<CHongShopExhibitData>(&Window(30078)->GetInit().record);
    ASSERT_NE(shop, nullptr);
    ASSERT_EQ(shop->GetItemList().GetCount(), 1);
    EXPECT_EQ(shop->GetItemList().GetAt(0)->GetCount(), 7);
}

TEST_F(ShopBuildersTest, ListsReachTheOpenWindow)
{
    // One command serves all three parts; each of them keeps its own window before it sends its
    // list.
    ASSERT_EQ(controller.BeginCommand({0, kSailor}, 39, 1, 1), 1);
    // Kind 39: a countable entry of quantity 0 keeps one piece.
    KeepingWindow* box = Keep("CSDBoxWindow", 30060);
    std::vector<int> counts;
    box->onAnswer = [&](const SCommandWindowAnswer& a) {
        const auto& items = *std::any_cast<CSDBoxItemArray*>(a.records.at(0));
        for (INT_PTR i = 0; i < items.GetSize(); ++i) counts.push_back(items[i].GetCount());
        // The size of the second list is put after the counts of the first, so the expected 1, 9,
        // 0 ends with an empty second list.
        counts.push_back(int(std::any_cast<CSDBoxItemArray*>(a.records.at(1))->GetSize()));
    };
    auto& lists = Record<SUIList39>();
    lists.m_byCount1 = 2;
    lists.m_list1[0].m_item = Countable(1, 0);
    lists.m_list1[1].m_item = Countable(2, 9);
    EXPECT_EQ(DispatchList(39), 1);
    EXPECT_EQ(counts, (std::vector<int>{1, 9, 0}));
    EXPECT_EQ(box->GetAnswers().back().serial, 9);

    // Kind 68: three ship claims get the claim flags 0, 1 and 2.
    Clear();
    KeepingWindow* belongings = Keep("CBelongingsWindow", 30093);
    std::vector<int> flags;
    belongings->onAnswer = [&](const SCommandWindowAnswer& a) {
        // The claims are record 1 of the answer. An entry that is no ship claim is passed over,
        // which would leave the flags short and fail the comparison.
        const auto& claims = *std::any_cast<CHaveItemList*>(a.records.at(1));
        for (int i = 0; i < claims.GetCount(); ++i)
            if (const auto* claim = dynamic_cast<const CShipClaim*>(claims.GetAt(i)))
                flags.push_back(claim->GetClaimFlag());
    };
    auto& owned = Record<SUIList68>();
    owned.m_byCount2 = 3;
    for (int i = 0; i < 3; ++i) {
        owned.m_list2[i].m_item.m_dwKey[0] = DWORD(i + 1);
        // All three claims have the same item id and differ by key, so the flags 0, 1 and 2 follow
        // from their order in the list.
        owned.m_list2[i].m_item.m_nItemID = 1200001;
    }
    EXPECT_EQ(DispatchList(68), 1);
    EXPECT_EQ(flags, (std::vector<int>{0, 1, 2}));

    // Kind 76 without wares delivers nothing.
    Clear();
    KeepingWindow* watch = Keep("CBazaarWatchWindow", 30114);
    // The dispatch still returns 1: a list without wares counts as handled although the window
    // hears nothing.
    EXPECT_EQ(DispatchList(76), 1);
    EXPECT_TRUE(watch->GetAnswers().empty());
    Record<SUIList76>().m_list2.m_byCount = 1;
    Record<SUIList76>().m_list2.m_items[0].m_item = Countable(4, 2);
    EXPECT_EQ(DispatchList(76), 1);
    // One answer in total, which must come from the second dispatch because the first delivered
    // none.
    EXPECT_EQ(watch->GetAnswers().size(), 1u);
}

}  // namespace
