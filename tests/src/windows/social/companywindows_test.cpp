// The company directory, its detail and apply comment, and the member,
// layoff and leader windows, opened through the command controller and
// filled from the test game server's scripted company answers.
#include "windows/social/companywindows.h"

#include <gtest/gtest.h>

#include "company_fixture.h"
#include "game/model/charainfo.h"
#include "least_command_window.h"

namespace {

using companytest::CompanyWindowTest;
using companytest::DirectoryScript;
using companytest::SCompany;

CCompanyDetailData OwnState(LONG state, LONG companyId, const char16_t* comment = u"")
{
    CCompanyDetailData data;
    data.SetText(0, comment);
    data.SetValue(1, companyId);
    data.SetValue(2, state);
    data.SetText(1, u"Mine");
    return data;
}

class CompanyDirectoryTest : public CompanyWindowTest {
protected:
    CCompanyWindow* OpenDirectory(const CCompanyDetailData& own, int code = 41)
    {
        if (!Open(&CCommandController::OpenCompanyWindow, code, own)) return nullptr;
        return Window<CCompanyWindow>(30070);
    }
    // The names of the list rows in drawing order.
    static std::vector<std::u16string> RowNames(CCompanyWindow* window)
    {
        std::vector<std::u16string> names;
        for (const CCompanyElement& e : window->GetList().GetElements()) names.emplace_back(e.name.GetString());
        return names;
    }
    // Loads the list: the id list, then the names.
    void Load(CCompanyWindow* window) { Tick(window, 100, 3); }
};

const std::vector<SCompany> kThree = {
    {5, 10, 30, true, "Alpha", 0, 2},
    {7, 20, 30, true, "Beta", 0, 0},
    {9, 3, 30, false, "Gamma", 4, 1},
};

TEST_F(CompanyDirectoryTest, OpeningFetchesTheListAndShowsItInTheHoldersOrder)
{
    ASSERT_TRUE(server_.LoadScript(DirectoryScript(kThree)));
    CCompanyWindow* window = OpenDirectory(OwnState(0, 0));
    ASSERT_NE(window, nullptr);
    // Nothing is loaded before the first tick: the wait shows, both buttons
    // are disabled.
    EXPECT_FALSE(Enabled(window, CCompanyWindow::ID_DETAIL));
    Load(window);
    // A hong first, then by members, larger first.
    EXPECT_EQ(RowNames(window), (std::vector<std::u16string>{u"Gamma", u"Beta", u"Alpha"}));
    const auto requests = Hex(TakeRequests(0));
    ASSERT_GE(requests.size(), 2u);
    EXPECT_EQ(requests[0].substr(0, 5), "14 01");
    // The names of the three ids in one batch.
    EXPECT_EQ(requests[1].substr(0, 5), "14 02");
    EXPECT_NE(requests[1].find("00 00 00 05 00 00 00 07 00 00 00 09"), std::string::npos);
    // The count caption names three companies; the first row is selected.
    const auto count = uitest::DrawnMessages(window->GetDrawLink(CRyBaseWindow::LIST_CLIENT), 729);
    ASSERT_EQ(count.size(), 1u);
    EXPECT_EQ(count[0].text, u"729:3/0/0");
    EXPECT_EQ(window->GetSelectedId(), 9u);
    EXPECT_TRUE(Enabled(window, CCompanyWindow::ID_DETAIL));
    // Gamma keeps a shop; Beta none.
    EXPECT_TRUE(Enabled(window, CCompanyWindow::ID_SHOP));
    // The rows: Gamma does not recruit (still 1001) and keeps a hong (148).
    const auto drawn = uitest::ReadDrawList(window->GetList().GetItemList());
    std::vector<int> stills, graphics;
    for (const auto& d : drawn) {
        if (d.stillNumber >= 0) stills.push_back(d.stillNumber);
        if (d.graphic >= 0) graphics.push_back(d.graphic);
    }
    EXPECT_EQ(stills, (std::vector<int>{1001, 1000, 1000}));
    EXPECT_EQ(graphics, std::vector<int>{148});
}

TEST_F(CompanyDirectoryTest, FailuresAndAnEmptyList)
{
    struct Case {
        const char* name;
        DWORD wait;
        int message;
    };
    // The first list request goes unanswered, the second is answered empty.
    ASSERT_TRUE(server_.LoadScript("once 20/1 :\non 20/1 : 14 01 {serial} 00 01 00\n"));
    const Case cases[] = {{"no answer within 10,000 ms", 10001, 1176}, {"empty list", 100, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCompanyWindow* window = OpenDirectory(OwnState(0, 0));
        ASSERT_NE(window, nullptr);
        Tick(window, 100);
        Tick(window, c.wait);
        if (c.message) {
            ASSERT_TRUE(window->IsErrorShown());
            EXPECT_TRUE(Shows(window->GetErrorBox(), c.message));
        } else {
            EXPECT_FALSE(window->IsErrorShown());
            EXPECT_EQ(window->GetList().GetCount(), 0);
            EXPECT_EQ(window->GetSelectedIndex(), -1);
            const auto count = uitest::DrawnMessages(window->GetDrawLink(CRyBaseWindow::LIST_CLIENT), 729);
            ASSERT_EQ(count.size(), 1u);
            EXPECT_EQ(count[0].text, u"729:0/0/0");
            EXPECT_TRUE(Shows(*window, 727));
            EXPECT_FALSE(Enabled(window, CCompanyWindow::ID_DETAIL));
            EXPECT_FALSE(Enabled(window, CCompanyWindow::ID_SHOP));
        }
        controller_.EndCommand();
        windows_.Update();
    }
}

TEST(CompanySelection, MovesIntoTheList)
{
    struct Case {
        int index, count, expected;
    };
    const Case cases[] = {{-1, 3, 0}, {-1, 0, -1}, {1, 3, 1}, {5, 3, 2}, {2, 0, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(SyncCompanySelection(c.index, c.count), c.expected) << c.index << "/" << c.count;
}

TEST_F(CompanyDirectoryTest, AMemberCannotOpenTheOwnCompanyAndIsAskedBeforeApplying)
{
    ASSERT_TRUE(server_.LoadScript(DirectoryScript(kThree) + "on 20/10 : 14 0A {serial} FF FF 00 00 00 00\n"));
    CCompanyWindow* window = OpenDirectory(OwnState(2, 7, u"hello"));
    ASSERT_NE(window, nullptr);
    Load(window);
    // Row 1 is the own company 7.
    window->GetList().SetCurSel(1);
    Click(window, CCompanyWindow::ID_LIST, CListBaseChild::CODE_SELECT);
    EXPECT_EQ(window->GetSelectedId(), 7u);
    EXPECT_FALSE(Enabled(window, CCompanyWindow::ID_DETAIL));
    // Alpha recruits: its detail comes from the server, then apply opens the
    // comment with the last comment.
    window->GetList().SetCurSel(2);
    Click(window, CCompanyWindow::ID_LIST, CListBaseChild::CODE_SELECT);
    ASSERT_TRUE(Enabled(window, CCompanyWindow::ID_DETAIL));
    Click(window, CCompanyWindow::ID_DETAIL);
    CCompanyDetailWindow& detail = window->GetDetailWindow();
    ASSERT_TRUE(detail.HasParentOrChild());
    EXPECT_FALSE(window->IsWindowEnabled());
    EXPECT_FALSE(Enabled(&detail, CCompanyDetailWindow::ID_APPLY));
    Tick(&detail, 100, 2);
    EXPECT_NE(Request(20, 16), "");
    EXPECT_TRUE(Enabled(&detail, CCompanyDetailWindow::ID_APPLY));
    EXPECT_TRUE(Shows(detail, 731));
    Click(&detail, CCompanyDetailWindow::ID_APPLY);
    CApplyCommentWindow& comment = detail.GetCommentWindow();
    ASSERT_TRUE(comment.HasParentOrChild());
    EXPECT_EQ(comment.GetEdit().GetText(), u"hello");
    comment.GetEdit().SetText(u"Let me in");
    Click(&comment, CApplyCommentWindow::ID_OK);
    // A member of another company is asked first (4216).
    ASSERT_TRUE(detail.GetQuestion().HasParentOrChild());
    EXPECT_TRUE(Shows(detail.GetQuestion(), 4216));
    EXPECT_EQ(PendingRequestCount(), 0u);
    Click(&detail, CCompanyDetailWindow::ID_QUESTION, 0);
    Settle();
    // 20/10: target (the facility's character), company 5, the comment.
    const std::string apply = Request(20, 10);
    EXPECT_EQ(apply.substr(0, 24), companytest::Hex32(uitest::kFacilityCharacter) + companytest::Hex32(5));
    EXPECT_NE(apply.find("4C 65 74 20 6D 65 20 69 6E"), std::string::npos);
    // The server refuses: the window stays and shows 1139.
    Tick(window, 100);
    ASSERT_EQ(Window<CCompanyWindow>(30070), window);
    EXPECT_TRUE(window->IsErrorShown());
    EXPECT_TRUE(Shows(window->GetErrorBox(), 1139));
}

TEST_F(CompanyDirectoryTest, AnAcceptedApplicationEndsTheCommand)
{
    ASSERT_TRUE(server_.LoadScript(DirectoryScript(kThree) + "on 20/10 : 14 0A {serial} 00 01 00 00 00 05\n"));
    CCompanyWindow* window = OpenDirectory(OwnState(0, 0));
    ASSERT_NE(window, nullptr);
    Load(window);
    window->GetList().SetCurSel(2);
    Click(window, CCompanyWindow::ID_LIST, CListBaseChild::CODE_SELECT);
    Click(window, CCompanyWindow::ID_DETAIL);
    CCompanyDetailWindow& detail = window->GetDetailWindow();
    Tick(&detail, 100, 2);
    Click(&detail, CCompanyDetailWindow::ID_APPLY);
    detail.GetCommentWindow().GetEdit().SetText(u"Hi");
    Click(&detail.GetCommentWindow(), CApplyCommentWindow::ID_OK);
    Settle();
    Tick(window, 100);
    EXPECT_EQ(Window<CCompanyWindow>(30070), nullptr);
    EXPECT_FALSE(controller_.IsCommandActive());
}

TEST_F(CompanyDirectoryTest, ApplyIsClosedToPendingApplicationsAndClosedCompanies)
{
    struct Case {
        const char* name;
        LONG state;
        int row;
        bool apply;
    };
    // Rows: Gamma (9, not recruiting), Beta (7), Alpha (5).
    const Case cases[] = {
        {"no company, recruiting", 0, 2, true},
        {"application pending", 1, 2, false},
        {"not recruiting", 0, 0, false},
    };
    ASSERT_TRUE(server_.LoadScript(DirectoryScript(kThree)));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCompanyWindow* window = OpenDirectory(OwnState(c.state, 3));
        ASSERT_NE(window, nullptr);
        Load(window);
        window->GetList().SetCurSel(c.row);
        Click(window, CCompanyWindow::ID_LIST, CListBaseChild::CODE_SELECT);
        Click(window, CCompanyWindow::ID_DETAIL);
        Tick(&window->GetDetailWindow(), 100, 2);
        EXPECT_EQ(Enabled(&window->GetDetailWindow(), CCompanyDetailWindow::ID_APPLY), c.apply);
        controller_.EndCommand();
        windows_.Update();
    }
}

TEST_F(CompanyDirectoryTest, CommentsAreChecked)
{
    const auto words = datagen::MakeWordList({u"SHARK"}, 8, 4);
    ASSERT_TRUE(dataContext_.GetBadWordChecker().LoadFromMemory(words.first.data(), DWORD(words.first.size()),
                                                                words.second.data(), DWORD(words.second.size())));
    struct Case {
        const char* name;
        std::u16string text;
        DWORD expected;
    };
    // Twenty characters of three UTF-8 bytes each: 60 bytes.
    const Case cases[] = {
        {"20 characters, 60 bytes", std::u16string(20, u'\u2009'), 0},
        {"21 characters", std::u16string(21, u'a'), 861},
        {"a listed word", u"SHARK", 862},
        {"two lines", u"ab\ncd", 861},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckCompanyText(CString(c.text.c_str()), 20, 60, 160, 16), c.expected) << c.name;
}

TEST_F(CompanyDirectoryTest, TheShopIsAskedForUnderTheCompanyCommandOnly)
{
    ASSERT_TRUE(server_.LoadScript(DirectoryScript(kThree) + "on 20/17 : 14 11 {serial} F7 1D 00 00 00 09\n"));
    for (int code : {40, 41}) {
        SCOPED_TRACE(code);
        CCompanyWindow* window = OpenDirectory(OwnState(0, 0), code);
        ASSERT_NE(window, nullptr);
        Load(window);
        TakeRequests(0);
        ASSERT_TRUE(Enabled(window, CCompanyWindow::ID_SHOP));
        Click(window, CCompanyWindow::ID_SHOP);
        const std::string shop = Request(20, 17);
        if (code != 41) {
            EXPECT_EQ(shop, "");
        } else {
            EXPECT_EQ(shop, companytest::Hex32(uitest::kFacilityCharacter) + "00 09");
            // -2275: no shop for this company until the list is fetched again.
            Tick(window, 100);
            EXPECT_TRUE(window->IsWindowEnabled());
            EXPECT_FALSE(Enabled(window, CCompanyWindow::ID_SHOP));
        }
        controller_.EndCommand();
        windows_.Update();
    }
}

}  // namespace

namespace {

TEST_F(CompanyDirectoryTest, TheShopIsHostedInsideTheDirectory)
{
    // The hong shop buy window as the factory makes it (here a least one).
    RegisterLeastWindow(host_.factory, "CHongShopBuyWindow");
    ASSERT_TRUE(server_.LoadScript(DirectoryScript(kThree)));
    CCompanyWindow* window = OpenDirectory(OwnState(0, 0));
    ASSERT_NE(window, nullptr);
    Load(window);
    // The shop's record arrives: the code becomes 53, the shop is made for
    // the directory, which steps aside.
    SCompanyShopRecord shop;
    shop.value = 12;
    const SCommandTarget target{SCommandTarget::KIND_CHARACTER, uitest::kFacilityCharacter};
    ASSERT_EQ(controller_.OpenHongShopBuyWindow(target, 53, shop), 1);
    auto* hosted = dynamic_cast<CLeastCommandWindow*>(window->GetShopWindow());
    ASSERT_NE(hosted, nullptr);
    EXPECT_EQ(hosted->GetInit().windowId, CCompanyWindow::ID_SHOP_WINDOW);
    EXPECT_EQ(hosted->GetInit().owner, window);
    EXPECT_EQ(hosted->GetInit().commandCode, 41);
    EXPECT_NE(std::any_cast<SCompanyShopRecord>(&hosted->GetInit().record), nullptr);
    EXPECT_EQ(controller_.GetCommandCode(), 53);
    EXPECT_FALSE(window->IsWindowVisible());
    // The shop's answers go to it; its close brings the directory back.
    SCommandWindowAnswer answer;
    answer.serial = 3;
    EXPECT_EQ(controller_.DeliverCompanyShop(answer), 1);
    ASSERT_EQ(hosted->GetAnswers().size(), 1u);
    EXPECT_EQ(hosted->GetAnswers()[0].operation, "DeliverCompanyShop");
    Click(window, CCompanyWindow::ID_SHOP_WINDOW, 1);
    EXPECT_EQ(window->GetShopWindow(), nullptr);
    EXPECT_TRUE(window->IsWindowVisible());
}

}  // namespace
