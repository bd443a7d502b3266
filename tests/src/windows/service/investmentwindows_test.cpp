// The town office's investment and ranking windows opened through the
// command controller's openers in a generated town: affordable sizes, the
// cost row, the area header, the investors and the requests the test game
// server receives.
#include "windows/service/investmentwindows.h"

#include <gtest/gtest.h>

#include "../../ui/command_window_fixture.h"
#include "data/mempack.h"
#include "windows/service/servicewindows.h"
#include "world/field/rymap.h"
#include "world_map.h"

namespace {

using uitest::Drawn;
using uitest::ReadDrawList;
using uitest::ShowsMessage;

constexpr int kTownHall = 201;  // a generated field of the town

// Builds the answer that opens the window. The price is for one unit and is multiplied by the size
// of the chosen row. The two influences follow from n: 2, 20, 2000 and 5, 50, 5000.
CSelectInvestmentData Investment(LONGLONG price, bool canInvest, BYTE nation = 2, BYTE second = 0)
{
    CSelectInvestmentData d;
    d.m_dwFlag = canInvest ? 1 : 0;
    d.m_dwValue = 66;
    d.m_llAmount = price;
    d.m_area = {nation, second};
    for (DWORD n : {2u, 5u}) {
        CInfluence influence;
        influence.m_dwValue1 = n;
        influence.m_dwValue2 = 10 * n;
        influence.m_dwAmount = 1000 * n;
        d.m_influences.Add(influence);
    }
    return d;
}

class InvestmentWindowTest : public uitest::CommandWindowTest {
protected:
    void SetUp() override
    {
        CommandWindowTest::SetUp();
        // Assertions in the base SetUp do not stop this function, so it has to leave by itself
        // before touching the fixture.
        if (HasFatalFailure()) return;
        LoadTreeTables();
        const testsupport::Bytes fields = datagen::MakeFieldContent(datagen::SampleFields());
        // The pack is given a pointer into the fields buffer, which stays alive until SetUp ends
        // and so outlasts the reading below.
        CMemPack pack(fields.data(), DWORD(fields.size()));
        ASSERT_TRUE(map_.ReadFields(pack));
        // The fields must be read before one of them can be made current. The town hall becomes
        // the current field here, ahead of any window being opened.
        ASSERT_TRUE(map_.SetCurrentField(kTownHall));
        Factory([&](CCommandWindowFactory& f) { RegisterServiceWindows(f, &core_, &map_); });
    }
    // Sets the purse and the town state before opening, so that the window finds both when it is
    // built. The result may be null, since a failed open is recorded without stopping, and callers
    // must check it.
    CSelectInvestmentWindow* OpenInvestment(LONG purse, const CSelectInvestmentData& data, BYTE state = 1)
    {
        SetPurse(purse);
        map_.SetTownState(kTownHall, 0, state, 0);
        // Command code 30 appears as 0x1E in the request.
        EXPECT_EQ(Open(&CCommandController::OpenSelectInvestmentWindow, 30, data), 1);
        Settle();
        return Window<CSelectInvestmentWindow>(30027);
    }
    // Changes the row and posts the select code, then lets the window work it off, so the cost row
    // and the OK button are up to date on return.
    void Select(CSelectInvestmentWindow* window, int index)
    {
        window->GetList().SetCurSel(index);
        window->PostCommand(CSelectInvestmentWindow::ID_LIST, CListBaseChild::CODE_SELECT, 0);
        Settle();
    }
    static bool OkEnabled(CDxWindow& window)
    {
        CDxWindow* ok = window.GetDlgItem(12000);
        return ok && ok->IsWindowEnabled();
    }
    static CRyDrawLink* Client(CRyBaseWindow& window) { return window.GetDrawLink(CRyBaseWindow::LIST_CLIENT); }
    // The colour of each size row's caption (805 with its units).
    static std::vector<D3DCOLOR> RowColours(CSelectInvestmentWindow* window)
    {
        std::vector<D3DCOLOR> out;
        for (const auto& d : ReadDrawList(window->GetList().GetItemList()))
            if (d.message == 805) out.push_back(d.colour);
        return out;
    }
    // True when some part of the cost row is drawn in the short colour. An empty cost row also
    // gives false, so a false result does not show that a cost was drawn.
    static bool CostShort(CSelectInvestmentWindow* window)
    {
        for (const auto& d : Drawn(Client(*window), CSelectInvestmentWindow::ID_COST))
            if (d.colour == CSelectInvestmentWindow::kShort) return true;
        return false;
    }

    // The window factory is handed the address of this map, so it has to live as long as the
    // fixture and cannot be local to SetUp.
    CRyMap map_;
};

constexpr D3DCOLOR kWhite = 0xFFFFFFFF;
constexpr D3DCOLOR kGrey = CListInvestmentItem::kGrey;

TEST_F(InvestmentWindowTest, PurseOfFiveUnitsAffordsOneTwoAndFive)
{
    CSelectInvestmentWindow* window = OpenInvestment(5000, Investment(1000, true));
    ASSERT_NE(window, nullptr);
    // At 1000 a unit, the purse of 5000 covers the first three rows, and the third costs exactly
    // 5000. A cost equal to the purse is still affordable.
    EXPECT_EQ(RowColours(window), (std::vector<D3DCOLOR>{kWhite, kWhite, kWhite, kGrey, kGrey}));
    EXPECT_TRUE(OkEnabled(*window));
    EXPECT_FALSE(CostShort(window));
    // A grey row can be selected while the player has the right to invest. The cost then turns to
    // the short colour and OK goes off, and going back to row 2 undoes both.
    Select(window, 3);
    EXPECT_TRUE(CostShort(window));
    EXPECT_FALSE(OkEnabled(*window));
    Select(window, 2);
    EXPECT_FALSE(CostShort(window));
    ASSERT_TRUE(OkEnabled(*window));
    window->PostCommand(12000, 0, 0);
    Settle();
    EXPECT_EQ(Window<CSelectInvestmentWindow>(30027), nullptr);
    const auto sent = TakeRequests(1);
    ASSERT_EQ(sent.size(), 1u);
    // The last four bytes, 00 00 13 88, are 5000: the request carries the cost of 5 * 1000 and not
    // the size or the row number.
    EXPECT_EQ(testsupport::ToHex(sent[0]).replace(12, 5, "SS SS"), "11 04 00 1E SS SS 00 01 00 00 02 00 00 13 88");
}

TEST_F(InvestmentWindowTest, CostBeyondThirtyTwoBitsIsNeverAffordableNorSent)
{
    // Size 20 costs 6,000,000,000: more than the purse, and wrapped in 32
    // bits it would look like 1,705,032,704.
    CSelectInvestmentWindow* window = OpenInvestment(2000000000, Investment(300000000, true));
    ASSERT_NE(window, nullptr);
    // Row 4 is size 20: 20 * 300,000,000 needs 64 bits. Row 2 is size 5 and costs 1,500,000,000,
    // which the purse of 2,000,000,000 covers.
    EXPECT_EQ(window->CostOf(4), 6000000000LL);
    EXPECT_FALSE(window->IsAffordable(4));
    EXPECT_TRUE(window->IsAffordable(2));
    EXPECT_EQ(RowColours(window), (std::vector<D3DCOLOR>{kWhite, kWhite, kWhite, kGrey, kGrey}));
    Select(window, 4);
    EXPECT_FALSE(OkEnabled(*window));
    EXPECT_TRUE(CostShort(window));
    // Both posts bypass the disabled button, so OK and the double click must each check the cost
    // themselves. The window staying open with nothing pending shows that they do.
    window->PostCommand(12000, 0, 0);
    window->PostCommand(CSelectInvestmentWindow::ID_LIST, CListBaseChild::CODE_DOUBLE_CLICK, 0);
    Settle();
    EXPECT_NE(Window<CSelectInvestmentWindow>(30027), nullptr);
    EXPECT_EQ(PendingRequestCount(), 0u);
}

TEST_F(InvestmentWindowTest, AnAffordableCostAboveTheSignedRangeIsSentWhole)
{
    // A purse of 3,000,000,000 (unsigned on the record) covers size 20 of
    // 150,000,000: the request carries the whole cost in its 32 bits.
    CSelectInvestmentWindow* window = OpenInvestment(LONG(3000000000u), Investment(150000000, true));
    // As a signed 32-bit LONG this purse is -1,294,967,296, so the window has to read it as
    // unsigned for the size to be affordable.
    ASSERT_NE(window, nullptr);
    // Both rows show their amounts capped, never below zero.
    std::vector<int> purse;
    for (const auto& d : Drawn(Client(*window), 0, 1))
        if (d.gold) purse.push_back(*d.gold);
    // The purse is drawn as 100,000,000 although it holds 3,000,000,000. The cap concerns the
    // display alone, as the enabled button and the request below show.
    EXPECT_EQ(purse, std::vector<int>{100000000});
    Select(window, 4);
    std::vector<int> cost;
    for (const auto& d : Drawn(Client(*window), CSelectInvestmentWindow::ID_COST))
        if (d.gold) cost.push_back(*d.gold);
    EXPECT_EQ(cost, std::vector<int>{100000000});
    // The cost of 20 * 150,000,000 equals the purse exactly, which counts as enough.
    EXPECT_FALSE(CostShort(window));
    ASSERT_TRUE(OkEnabled(*window));
    window->PostCommand(12000, 0, 0);
    Settle();
    const auto sent = TakeRequests(1);
    ASSERT_EQ(sent.size(), 1u);
    // B2 D0 5E 00 is 3,000,000,000 with the high byte first, so neither the display cap nor a sign
    // limit has touched the amount sent.
    EXPECT_EQ(testsupport::ToHex(sent[0]).replace(12, 5, "SS SS"), "11 04 00 1E SS SS 00 01 00 00 02 B2 D0 5E 00");
    EXPECT_EQ(Window<CSelectInvestmentWindow>(30027), nullptr);
}

TEST_F(InvestmentWindowTest, WithoutTheRightTheListIsGreyAndNotSelectable)
{
    CSelectInvestmentWindow* window = OpenInvestment(1000000, Investment(1000, false));
    ASSERT_NE(window, nullptr);
    // The purse of 1,000,000 covers even the largest size at 20,000, so the grey comes from the
    // missing right and not from the price.
    EXPECT_EQ(RowColours(window), std::vector<D3DCOLOR>(5, kGrey));
    EXPECT_FALSE(window->GetList().IsWindowEnabled());
    EXPECT_TRUE(ShowsMessage(Client(*window), 3909));
    EXPECT_FALSE(OkEnabled(*window));
    // Enter is posted directly because the list is disabled, so the handler has to refuse it as
    // well.
    window->PostCommand(CSelectInvestmentWindow::ID_LIST, CListBaseChild::CODE_ENTER, 0);
    Settle();
    EXPECT_EQ(PendingRequestCount(), 0u);
}

TEST_F(InvestmentWindowTest, AreaHeaderByState)
{
    // Each case names the header message that must be drawn and one belonging to another case that
    // must not, so drawing both headers would fail too.
    struct Case {
        const char* name;
        BYTE state, nation, second;
        int shown, absent;
    };
    const Case cases[] = {
        {"state 2 without a second nation", 2, 2, 0, 745, 747},
        {"state 2 with a second nation", 2, 2, 5, 743, 745},
        {"state 0", 0, 2, 0, 747, 748},
        {"state 1", 1, 2, 0, 748, 747},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The state reaches the window through the map, while the nations travel in the opener's
        // data.
        CSelectInvestmentWindow* window = OpenInvestment(5000, Investment(1000, true, c.nation, c.second), c.state);
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(ShowsMessage(Client(*window), c.shown));
        EXPECT_FALSE(ShowsMessage(Client(*window), c.absent));
        EXPECT_EQ(map_.GetTownNationId(), c.nation);
        // The second nation of 5 is given in the opener's data alone, so finding it here shows
        // that opening the window hands the area to the map.
        EXPECT_EQ(map_.GetTownSecondNationId(), c.second);
        EXPECT_EQ(map_.GetTownState(), c.state);
        // Closes this case's window so that the next lookup of id 30027 finds the newly opened
        // one.
        window->Close(0);
    }
    EXPECT_EQ(PendingRequestCount(), 0u);
}

TEST_F(InvestmentWindowTest, RankingShowsInvestorsAndSendsNothing)
{
    struct Case {
        const char* name;
        std::vector<std::u16string> investors;
    };
    // The braced list lives until the loop ends, so holding each case by reference is valid.
    for (const Case& c : {Case{"no investors", {}}, Case{"two investors", {u"Ada", u"Bo"}}}) {
        SCOPED_TRACE(c.name);
        CSelectInvestmentRankData data;
        data.m_dwValue1 = 3;
        data.m_dwValue2 = 90000;
        data.m_area = {2, 0};
        CInfluence influence;
        influence.m_dwValue1 = 4;
        data.m_influences.Add(influence);
        for (std::size_t i = 0; i < c.investors.size(); ++i) {
            CInvestorInfo investor;
            investor.m_strName = c.investors[i].c_str();
            // Ranks start at 1 while the index starts at 0.
            investor.m_dwRank = DWORD(i + 1);
            investor.m_llAmount = 1000;
            data.m_investors.Add(investor);
        }
        // State 1 is what makes the header show message 748, checked below.
        map_.SetTownState(kTownHall, 0, 1, 0);
        ASSERT_EQ(Open(&CCommandController::OpenSelectInvestmentRankWindow, 31, data), 1);
        Settle();
        auto* window = Window<CSelectInvestmentRankWindow>(30028);
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(ShowsMessage(Client(*window), 806));
        EXPECT_TRUE(ShowsMessage(Client(*window), 807));
        EXPECT_TRUE(ShowsMessage(Client(*window), 748));
        // The influence list is filled apart from the investors, so it has one row even when there
        // are none.
        EXPECT_EQ(window->GetInfluences().GetCount(), 1);
        EXPECT_EQ(window->GetList().GetCount(), int(c.investors.size()));
        std::vector<int> stills;
        for (const auto& d : ReadDrawList(window->GetList().GetItemList()))
            if (d.stillGroup == 99) stills.push_back(d.stillNumber);
        std::vector<int> expected;
        // Each rank has its own picture in group 99: the first investor gets 801 and the second
        // 802. With no investors both vectors are empty and still compare equal.
        for (std::size_t i = 0; i < c.investors.size(); ++i) expected.push_back(801 + int(i));
        EXPECT_EQ(stills, expected);
        window->PostCommand(CSelectInvestmentRankWindow::ID_CLOSE, 0, 0);
        Settle();
        EXPECT_EQ(Window<CSelectInvestmentRankWindow>(30028), nullptr);
        // Closing must also end the command, so that the next case starts with none active.
        EXPECT_FALSE(controller_.IsCommandActive());
    }
    EXPECT_EQ(PendingRequestCount(), 0u);
}

TEST_F(InvestmentWindowTest, EscapeClosesWithSoundAndSendsNothing)
{
    ASSERT_NE(OpenInvestment(5000, Investment(1000, true)), nullptr);
    // Clears the sounds from opening, leaving the closing sound as the one entry to compare.
    TakeSounds();
    windows_.OnKeyDown(VK_ESCAPE, 1, 0);
    Settle();
    EXPECT_EQ(controller_.FindWindow(30027), nullptr);
    EXPECT_EQ(TakeSounds(), std::vector<int>{1537});
    EXPECT_EQ(PendingRequestCount(), 0u);
}

}  // namespace
