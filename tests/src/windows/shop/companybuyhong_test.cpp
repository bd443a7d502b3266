// The trading-house purchase window as the controller opens it through the
// shop family's factory: the rows of the offer, the selected hong's
// capacity and requirements drawn against the company, buy only for a
// buyable hong, the question before the purchase and the purchase on the
// wire, and the hover texts of the company rows.
#include <string>
#include <vector>

#include "draw2d/stillcache.h"
#include "numbered_messages.h"
#include "trade_fixture.h"
#include "windows/shop/companybuyhong.h"

namespace {

using namespace tradetest;
using testsupport::Hex;
using testsupport::ToHex;

constexpr D3DCOLOR kWhite = 0xFFFFFFFF;
constexpr D3DCOLOR kGrey = 0xFFA6A6A6;
constexpr D3DCOLOR kRed = 0xFFFF8080;

struct SHong {
    DWORD id;
    BYTE capacity;
    DWORD field;
    LONGLONG price;
    BYTE needA1;
    DWORD needB1;
    BYTE needA2;
    DWORD needB2;
    DWORD buyable;
};

// A company of 5 members (limit 8) and value 40, with the hongs in the
// given order and buyable marks.
SCompanyShopRecord Offer(const std::vector<SHong>& hongs, DWORD tip1 = 0, DWORD tip2 = 0)
{
    SCompanyShopRecord record;
    record.grade = 5;
    record.memberLimit = 8;
    record.companyValue = 40;
    record.tipValue1 = tip1;
    record.tipValue2 = tip2;
    record.text = CString(u"Guild");
    for (const SHong& h : hongs) {
        CHongData hong;
        hong.m_dwHouseId = h.id;
        hong.m_byFirst = h.capacity;
        hong.m_dwTownId = h.field;
        hong.m_llAmount = h.price;
        hong.m_bySecond = h.needA1;
        hong.m_dwFirstValue = h.needB1;
        hong.m_byThird = h.needA2;
        hong.m_dwSecondValue = h.needB2;
        hong.m_dwEnabled = h.buyable;
        record.houses.Add(hong);
    }
    return record;
}

// The gold amounts drawn with the id, with their colours.
std::vector<std::pair<int, D3DCOLOR>> Amounts(const CDrawPrimitiveLink* list, DWORD id)
{
    std::vector<std::pair<int, D3DCOLOR>> out;
    for (CDrawPrimitive* p = list ? list->First() : nullptr; p; p = list->Next(p))
        if (const auto* gold = dynamic_cast<const CGoldPoly*>(p); gold && p->GetId() == id)
            out.emplace_back(gold->GetValue(), p->GetColour());
    return out;
}

// The value texts of the numbered captions' rows: the text right after a
// caption made of the message.
std::vector<std::pair<std::u16string, D3DCOLOR>> ValuesAfter(const CDrawPrimitiveLink* list, int message)
{
    std::vector<std::pair<std::u16string, D3DCOLOR>> out;
    const std::vector<uitest::SDrawn> drawn = uitest::ReadDrawList(list);
    for (std::size_t i = 0; i + 1 < drawn.size(); ++i)
        if (drawn[i].message == message && drawn[i + 1].message < 0 && !drawn[i + 1].text.empty())
            out.emplace_back(drawn[i + 1].text, drawn[i + 1].colour);
    return out;
}

class CompanyBuyHongTest : public TradeWindowTest {
protected:
    void SetUp() override
    {
        TradeWindowTest::SetUp();
        if (HasFatalFailure()) return;
        static const CFormatMessageMap* const messages =
            testsupport::MakeNumberedMessages({424, 504, 613, 629, 712, 713, 723, 725, 726, 857, 4217});
        context_.SetGameMessageMap(0, messages);
        ResetTooltipOverlay();
        usesMessages_ = true;
        core_.GetMyCharacter()->SetMoney(1000);
    }
    CCompanyBuyHongWindow* Open(const SCompanyShopRecord& record)
    {
        if (controller_.OpenCompanyBuyHongWindow({0, kSailor}, 46, record) != 1) return nullptr;
        return dynamic_cast<CCompanyBuyHongWindow*>(controller_.FindWindow(CCompanyBuyHongWindow::WINDOW_ID));
    }
    static const CRyDrawLink* Client(CCompanyBuyHongWindow& window)
    {
        return window.GetDrawLink(CRyBaseWindow::LIST_CLIENT);
    }
    void Select(CCompanyBuyHongWindow& window, int row)
    {
        window.GetList().SetCurSel(row);
        window.OnCommand(CCompanyBuyHongWindow::ID_LIST, CListBaseChild::CODE_SELECT, row);
    }
};

TEST_F(CompanyBuyHongTest, AnEmptyOfferShowsNoRowsAPriceOfZeroAndNoBuy)
{
    CCompanyBuyHongWindow* window = Open(Offer({}));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetList().GetCount(), 0);
    EXPECT_FALSE(Enabled(*window, CCompanyBuyHongWindow::ID_BUY));
    EXPECT_EQ(Amounts(Client(*window), CCompanyBuyHongWindow::SELECTION_ID),
              (std::vector<std::pair<int, D3DCOLOR>>{{0, kWhite}}));
    EXPECT_FALSE(uitest::ShowsMessage(Client(*window), 857));
    // Buy and a double click ask nothing without a hong.
    window->OnCommand(CCompanyBuyHongWindow::ID_BUY, 0, 0);
    window->OnCommand(CCompanyBuyHongWindow::ID_LIST, CListBaseChild::CODE_DOUBLE_CLICK, 0);
    EXPECT_FALSE(window->GetQuestion().HasParentOrChild());
}

TEST_F(CompanyBuyHongTest, TheSelectionIsDrawnAgainstTheCompanyAndOnlyTheMarkDecidesBuy)
{
    // Row 0: too small for the 5 members (grey, not buyable). Row 1: the
    // first pair met, the second not (still buyable). Row 2: priced above
    // the gold carried and the first pair unmet.
    CCompanyBuyHongWindow* window = Open(Offer(
        {{11, 4, 10, 100, 1, 10, 0, 0, 0}, {12, 9, 20, 900, 5, 40, 6, 41, 1}, {13, 9, 30, 1001, 6, 41, 0, 0, 0}}));
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->GetList().GetCount(), 3);
    window->GetList().OnUpdate(0);
    // The rows' colours follow the marks.
    std::vector<D3DCOLOR> rowColours;
    for (int i = 0; i < window->GetList().GetCount(); ++i) {
        const CDrawPrimitive* coin = window->GetList().GetItemAt(i)->GetPrim(3).primitive;
        rowColours.push_back(coin ? coin->GetColour() : 0);
    }
    EXPECT_EQ(rowColours, (std::vector<D3DCOLOR>{kGrey, kWhite, kGrey}));

    struct SCase {
        int row;
        std::u16string capacity;
        D3DCOLOR capacityColour;
        std::vector<std::pair<std::u16string, D3DCOLOR>> counts, values;
        std::pair<int, D3DCOLOR> price;
        bool buy;
    } cases[] = {
        {0,
         u"  4",
         kRed,
         {{u"  1", kWhite}, {u"  0", kWhite}},
         {{u" 10", kWhite}, {u"  0", kWhite}},
         {100, kWhite},
         false},
        {1,
         u"  9",
         kWhite,
         {{u"  5", kWhite}, {u"  6", kRed}},
         {{u" 40", kWhite}, {u" 41", kRed}},
         {900, kWhite},
         true},
        {2,
         u"  9",
         kWhite,
         {{u"  6", kRed}, {u"  0", kWhite}},
         {{u" 41", kRed}, {u"  0", kWhite}},
         {1001, kRed},
         false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.row);
        Select(*window, c.row);
        const CRyDrawLink* list = Client(*window);
        EXPECT_EQ(ValuesAfter(list, 857),
                  (std::vector<std::pair<std::u16string, D3DCOLOR>>{{c.capacity, c.capacityColour}}));
        EXPECT_EQ(ValuesAfter(list, 613), c.counts);
        EXPECT_EQ(ValuesAfter(list, 725), c.values);
        EXPECT_EQ(Amounts(list, CCompanyBuyHongWindow::SELECTION_ID), (std::vector<std::pair<int, D3DCOLOR>>{c.price}));
        EXPECT_EQ(Enabled(*window, CCompanyBuyHongWindow::ID_BUY), c.buy);
        // The selected hong's picture (set 2, group 3, its id).
        bool picture = false;
        for (const uitest::SDrawn& d : uitest::Drawn(list, CCompanyBuyHongWindow::SELECTION_ID))
            picture = picture || (d.stillGroup == 3 && d.stillNumber == 11 + c.row);
        EXPECT_TRUE(picture);
    }
}

TEST_F(CompanyBuyHongTest, TheGeneratedTreeHoldsTheHongPictures)
{
    UseGeneratedStillCaches();
    ASSERT_TRUE(OpenBaseStillCaches());
    for (DWORD hong = 11; hong <= 13; ++hong) EXPECT_EQ(GetStillCache(2)->GetWidth(3, hong), 32) << hong;
    EXPECT_EQ(GetStillCache(2)->GetWidth(3, 14), 0);
    CloseAllStillCaches();
}

TEST_F(CompanyBuyHongTest, YesToTheQuestionSendsTheHongAndAGreyHongAsksNothing)
{
    CCompanyBuyHongWindow* window =
        Open(Offer({{11, 4, 10, 100, 1, 10, 0, 0, 0}, {0x01020304, 9, 20, 900, 5, 40, 0, 0, 1}}));
    ASSERT_NE(window, nullptr);
    // A double click on the grey hong does nothing.
    Select(*window, 0);
    window->OnCommand(CCompanyBuyHongWindow::ID_LIST, CListBaseChild::CODE_DOUBLE_CLICK, 0);
    EXPECT_FALSE(window->GetQuestion().HasParentOrChild());
    EXPECT_TRUE(window->IsWindowEnabled());
    // On the buyable one the question comes; no gives the window back.
    Select(*window, 1);
    window->OnCommand(CCompanyBuyHongWindow::ID_LIST, CListBaseChild::CODE_DOUBLE_CLICK, 1);
    ASSERT_TRUE(window->GetQuestion().HasParentOrChild());
    EXPECT_FALSE(window->IsWindowEnabled());
    EXPECT_TRUE(uitest::ShowsMessage(window->GetQuestion().GetDrawLink(CRyBaseWindow::LIST_CLIENT), 4217));
    window->OnCommand(CCompanyBuyHongWindow::ID_QUESTION, 1, 0);
    EXPECT_FALSE(window->GetQuestion().HasParentOrChild());
    EXPECT_TRUE(window->IsWindowEnabled());
    // Buy asks again; yes sends 17/4 code 46, the target and the hong's id
    // in 32 bits, and the command ends.
    window->OnCommand(CCompanyBuyHongWindow::ID_BUY, 0, 0);
    ASSERT_TRUE(window->GetQuestion().HasParentOrChild());
    TakeSent();
    sock_.SetRequestSerial(0x0700);
    window->OnCommand(CCompanyBuyHongWindow::ID_QUESTION, 0, 0);
    EXPECT_EQ(TakeSent(), (std::vector<std::string>{ToHex(Hex("11 04 00 2E 07 01 00 01 00 00 02 01 02 03 04"))}));
    EXPECT_TRUE(controller_.IsWaiting());
    EXPECT_EQ(controller_.FindWindow(CCompanyBuyHongWindow::WINDOW_ID), nullptr);
}

TEST_F(CompanyBuyHongTest, CloseEndsTheCommandWithoutSending)
{
    CCompanyBuyHongWindow* window = Open(Offer({{12, 9, 20, 900, 5, 40, 0, 0, 1}}));
    ASSERT_NE(window, nullptr);
    TakeSent();
    window->OnCommand(CCompanyBuyHongWindow::ID_CLOSE, 0, 0);
    EXPECT_TRUE(TakeSent().empty());
    EXPECT_FALSE(controller_.IsCommandActive());
}

TEST_F(CompanyBuyHongTest, TheCompanyRowsTipOnlyWithTheirValues)
{
    const struct {
        DWORD tip1, tip2;
        std::u16string members, value;
    } cases[] = {{0, 0, u"", u""}, {7, 9, u"629:7/0", u"629:9/0"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tip1);
        CCompanyBuyHongWindow* window = Open(Offer({}, c.tip1, c.tip2));
        ASSERT_NE(window, nullptr);
        window->SetActiveWindow();
        DrawWindowFrames(1, "companybuyhong_company");
        const std::vector<uitest::SDrawn> rows = uitest::DrawnMessages(Client(*window), 723);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].text, u"723:5/8");
        StepTooltipOverlay();
        EXPECT_EQ(HoverTextAt(*window, POINT{rows[0].rect.left + 4, rows[0].rect.top + 4}), c.members);
        const std::vector<uitest::SDrawn> values = uitest::DrawnMessages(Client(*window), 726);
        ASSERT_EQ(values.size(), 1u);
        StepTooltipOverlay();
        EXPECT_EQ(HoverTextAt(*window, POINT{values[0].rect.left + 4, values[0].rect.top + 4}), c.value);
        window->OnCommand(CCompanyBuyHongWindow::ID_CLOSE, 0, 0);
    }
}

}  // namespace
