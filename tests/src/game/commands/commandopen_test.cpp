// The command window openers (start, title, window, what the window gets)
// and the deliveries of answers to the open windows by id and class.
#include "command_fixture.h"
#include "game/model/equipment.h"
#include "least_command_window.h"

namespace {

using namespace commandtest;

// Lets window creation succeed, so that an opener yields a CLeastCommandWindow, which keeps what
// it was opened with and the answers delivered to it. An opener begins the command for its target,
// sets the title and creates the window under a fixed id; the tests look the window up by that id
// and read what it kept.
class CommandOpenTest : public CommandControllerTest {
protected:
    void SetUp() override
    {
        CommandControllerTest::SetUp();
        host.windowsCreated = TRUE;
    }
    const SCommandTarget sailor = {0, kSailor};

    // Null both when nothing is open under the id and when the window there is of another type, so
    // a null result alone does not tell which.
    CLeastCommandWindow* Window(int id) { return dynamic_cast<CLeastCommandWindow*>(controller.FindWindow(id)); }
    CLeastCommandWindow* Open(const char* windowClass, int id) { return OpenLeastWindow(controller, windowClass, id); }
    std::string LastTitle() const
    {
        // Searches backwards for the latest title shown and passes over "title off". Titles from
        // earlier steps count too unless host.calls is cleared first; with no title the result is
        // empty.
        for (auto it = host.calls.rbegin(); it != host.calls.rend(); ++it)
            if (it->rfind("title ", 0) == 0 && *it != "title off") return *it;
        return {};
    }
};

TEST_F(CommandOpenTest, ATargetOpenerStartsTheCommandAndHandsTheWindowItsRecord)
{
    CEquipDataArray list;
    CEquipData piece;
    piece.m_nItemId = 12345;
    list.Add(piece);
    ASSERT_EQ(controller.OpenSelectEquipItemSellWindow(sailor, 20, list, {1}), 1);
    EXPECT_TRUE(controller.IsCommandActive());
    EXPECT_EQ(controller.GetCommandCode(), 20);
    EXPECT_EQ(LastTitle(), "title 45,3803");
    CLeastCommandWindow* window = Window(30024);
    ASSERT_NE(window, nullptr);
    EXPECT_STREQ(window->GetWindowClassName(), "CSelectEquipItemSellWindow");
    EXPECT_TRUE(window->IsOnScreen());
    EXPECT_EQ(window->GetInit().target, sailor);
    EXPECT_EQ(window->GetInit().values, (std::vector<LONG>{1}));
    // The window holds its own copy.
    list.RemoveAll();
    // The pointer form of any_cast gives null for a record of another type instead of throwing, so
    // a wrong type fails the next check.
    const auto* kept = std::any_cast<CEquipDataArray>(&window->GetInit().record);
    ASSERT_NE(kept, nullptr);
    ASSERT_EQ(kept->GetSize(), 1);
    EXPECT_EQ(kept->GetAt(0).m_nItemId, 12345);
    // A target out of reach opens nothing.
    host.classes[kMerchant] = ICommandHost::TARGET_GONE;
    // A refused opener closes nothing: the window from the first opener is still there afterwards.
    EXPECT_EQ(controller.OpenSelectDrinkWindow({0, kMerchant}, 1), 0);
    EXPECT_NE(Window(30024), nullptr);
}

TEST_F(CommandOpenTest, AFailedCreationLeavesNoCommandBegun)
{
    host.windowsCreated = FALSE;
    // The command is begun before the window is created, so a failed creation has to undo it: the
    // frame goes off, the controller is deactivated last, and neither window nor command stays.
    EXPECT_EQ(controller.OpenBuyShipWindow(sailor, 6), 0);
    EXPECT_FALSE(controller.IsCommandActive());
    EXPECT_EQ(host.calls.back(), "deactivate");
    EXPECT_TRUE(host.Called("frame off"));
    EXPECT_FALSE(controller.HasOpenWindows());
    EXPECT_EQ(controller.OpenMailWindow(), 0);
    EXPECT_FALSE(controller.IsCommandActive());
}

TEST_F(CommandOpenTest, OpeningAWindowClosesThePreviousCommandsWindows)
{
    ASSERT_EQ(controller.OpenBuyShipWindow(sailor, 6), 1);
    CLeastCommandWindow* first = Window(30003);
    ASSERT_NE(first, nullptr);
    // The diary has another id, 30105, so replacing only a window under the same id would leave
    // the ship window open.
    ASSERT_EQ(controller.OpenDiaryWindow(), 1);
    EXPECT_EQ(Window(30003), nullptr);
    EXPECT_NE(Window(30105), nullptr);
    EXPECT_EQ(controller.GetTarget(), (SCommandTarget{0, kOwn}));
}

TEST_F(CommandOpenTest, TitlesCodesAndTargetsOfTheOpeners)
{
    struct Case {
        const char* name;
        std::function<int()> open;
        std::string title;
        // The code can differ from the title's first number: the tailor window opened with 78
        // shows title 79 but keeps 78 for its answer.
        int code;
        SCommandTarget target;
    };
    const SCommandTarget own = {0, kOwn};
    // Openers without a target argument begin the command on the own character, even the one that
    // shows the sailor's character information. For ship parts the kind is the id divided by
    // 100000: 700005 gives 7 and title 69,3701, while 1100000 gives 11 and title 75,3704. The
    // drink order's flag chooses between titles 4107 and 4108.
    const Case cases[] = {
        {"hair type", [&] { return controller.OpenSelectHairTypeWindow(); }, "title 102,3310", 0, own},
        {"autosail", [&] { return controller.OpenAssistantAutosailWindow(sailor, 89); }, "title 102,3310", 89, sailor},
        {"change equip", [&] { return controller.OpenChangeEquipWindow(); }, "title 14,2902", 67, own},
        {"ship equip", [&] { return controller.OpenShipEquipWindow(); }, "title 29,3003", 71, own},
        {"recipe", [&] { return controller.OpenSelectRecipeWindow(); }, "title 77,4601", 77, own},
        {"tailor keeps the answer's code", [&] { return controller.OpenTailorWindow(78); }, "title 79,4603", 78, own},
        {"drink order, flag", [&] { return controller.OpenDrinkOrderWindow(sailor, 2, TRUE); }, "title 70,4107", 2,
         sailor},
        {"drink order", [&] { return controller.OpenDrinkOrderWindow(sailor, 2, FALSE); }, "title 70,4108", 2, sailor},
        {"own character", [&] { return controller.OpenCharaInfoWindow(kOwn); }, "title 22,2903", 0, own},
        {"other character", [&] { return controller.OpenCharaInfoWindow(kSailor); }, "title 22,3402", 0, own},
        {"assistant of the player", [&] { return controller.OpenAssistantInfoWindow(sailor, 86, kOwn); },
         "title 100,2908", 86, sailor},
        {"part kind 7", [&] { return controller.OpenSelectShipPartBuyWindow(sailor, 8, 7 * 100000 + 5); },
         "title 69,3701", 8, sailor},
        {"part kind 11", [&] { return controller.OpenSelectShipPartBuyWindow(sailor, 8, 11 * 100000); },
         "title 75,3704", 8, sailor},
        {"map with a town", [&] { return controller.OpenMapInfoWindow(TRUE); }, "title 19,3104", 69, own},
        {"report kind 2", [&] { return controller.OpenGMReportWindow2(); }, "title 82,3305", 0, own},
    };
    // The last row's window is still open after the loop and its values are read there, so a row
    // added below it would break that check.
    for (const Case& c : cases) {
        controller.EndCommand();
        // Without this, LastTitle could return the title of an earlier row.
        host.calls.clear();
        ASSERT_EQ(c.open(), 1) << c.name;
        EXPECT_EQ(LastTitle(), c.title) << c.name;
        EXPECT_EQ(controller.GetCommandCode(), c.code) << c.name;
        EXPECT_EQ(controller.GetTarget(), c.target) << c.name;
    }
    // The kind of the GM report window comes first among its values.
    EXPECT_EQ(Window(30119)->GetInit().values, (std::vector<LONG>{2}));
}

TEST_F(CommandOpenTest, SpecialOpenersThatOpenNothing)
{
    // A part of no part kind.
    EXPECT_EQ(controller.OpenSelectShipPartBuyWindow(sailor, 8, 12 * 100000), 0);
    EXPECT_FALSE(controller.IsCommandActive());
    // Map information without a town.
    EXPECT_EQ(controller.OpenMapInfoWindow(FALSE), 0);
    EXPECT_TRUE(host.Called("message 3114"));
    EXPECT_FALSE(controller.IsCommandActive());
    // An empty use-item list: affair 271, no window, the target restored.
    controller.SetTarget(sailor);
    // The argument is the number of items: 0 reports the affair and opens nothing, 2 opens the
    // window.
    EXPECT_EQ(controller.OpenUseItemWindow(0), 0);
    EXPECT_EQ(host.affairs, (std::vector<int>{271}));
    EXPECT_FALSE(controller.HasOpenWindows());
    EXPECT_EQ(controller.GetTarget(), sailor);
    // With items the window opens without a title.
    host.calls.clear();
    EXPECT_EQ(controller.OpenUseItemWindow(2), 1);
    // Empty means that no title was shown since the calls were cleared; the "title off" checked
    // next is one that LastTitle passes over.
    EXPECT_EQ(LastTitle(), "");
    EXPECT_TRUE(host.Called("title off"));
}

TEST_F(CommandOpenTest, TheCompanyShopRecordGoesToAnOpenCompanyWindow)
{
    ASSERT_EQ(controller.OpenCompanyWindow(sailor, 41), 1);
    CLeastCommandWindow* company = Window(30070);
    ASSERT_NE(company, nullptr);
    // The company window is open, so the shop's record goes to it as an answer and no window 30080
    // is created, yet the command code changes to 53. The answer's value is 41, the code in force
    // before the change. Once EndCommand has closed the company window, the same call opens the
    // shop window.
    EXPECT_EQ(controller.OpenHongShopBuyWindow(sailor, 53, std::any(7)), 1);
    EXPECT_EQ(controller.GetCommandCode(), 53);
    EXPECT_EQ(Window(30080), nullptr);
    ASSERT_EQ(company->GetAnswers().size(), 1u);
    EXPECT_EQ(company->GetAnswers()[0].values, (std::vector<LONG>{41}));
    controller.EndCommand();
    EXPECT_EQ(controller.OpenHongShopBuyWindow(sailor, 53), 1);
    EXPECT_NE(Window(30080), nullptr);
}

TEST_F(CommandOpenTest, DeliveriesCheckTheWindowsClass)
{
    ASSERT_EQ(controller.BeginCommand(sailor, 19, 44, 3801), 1);
    // This window and the later buy window share id 30023, so the class name alone decides between
    // refusal and delivery.
    CLeastCommandWindow* wrong = Open("CSelectEquipItemSellWindow", 30023);
    SCommandWindowAnswer answer;
    answer.serial = 5;
    answer.result = 1;
    EXPECT_EQ(controller.DeliverEquipBuy(answer), 0);
    EXPECT_TRUE(wrong->GetAnswers().empty());
    // Nothing open under the id.
    EXPECT_EQ(controller.DeliverNewShip(answer), 0);
    // The right class takes it with serial and result.
    CLeastCommandWindow* buy = Open("CSelectEquipItemBuyWindow", 30023);
    EXPECT_EQ(controller.DeliverEquipBuy(answer), 1);
    ASSERT_EQ(buy->GetAnswers().size(), 1u);
    EXPECT_EQ(buy->GetAnswers()[0].operation, "DeliverEquipBuy");
    EXPECT_EQ(buy->GetAnswers()[0].serial, 5);
    EXPECT_TRUE(controller.IsCommandActive());
    // A rejected answer ends the command, unless the delivery keeps it.
    buy->SetAcceptAnswers(FALSE);
    // The result 1 says that a window took the call, not that it accepted the answer; the refusal
    // shows in the ended command.
    EXPECT_EQ(controller.DeliverEquipBuy(answer), 1);
    EXPECT_FALSE(controller.IsCommandActive());
    ASSERT_EQ(controller.BeginCommand(sailor, 41, 49, 4202), 1);
    Open("CCompanyWindow", 30070)->SetAcceptAnswers(FALSE);
    // The company delivery also reports 1 but leaves the command running after a refusal.
    EXPECT_EQ(controller.DeliverCompany(answer), 1);
    EXPECT_TRUE(controller.IsCommandActive());
    // The goods lists answer the window's result.
    Open("CSelectTradeGoodsBuyWindow", 30006)->SetAcceptAnswers(FALSE);
    // Here the refusal itself comes back as 0, and the command goes on.
    EXPECT_EQ(controller.DeliverGoodsBuyList(answer), 0);
    EXPECT_TRUE(controller.IsCommandActive());
}

TEST_F(CommandOpenTest, DeliveriesWithAChoiceOfWindows)
{
    ASSERT_EQ(controller.BeginCommand(sailor, 15, 10, 2701), 1);
    CLeastCommandWindow* current = Open("CSelectCurrentShipWindow", 30005);
    EXPECT_EQ(controller.DeliverShipListValues({}), 1);
    EXPECT_EQ(current->GetAnswers().size(), 1u);
    // With neither ship window the command ends.
    controller.CloseCommandWindows();
    // Finding no window still returns 1, so this result does not show whether the list reached
    // one.
    EXPECT_EQ(controller.DeliverShipListValues({}), 1);
    EXPECT_FALSE(controller.IsCommandActive());

    // The company shop's answer: the company window, else the shop window.
    ASSERT_EQ(controller.BeginCommand(sailor, 53, 87, 4210), 1);
    CLeastCommandWindow* shop = Open("CHongShopBuyWindow", 30080);
    // No company window is open at this point, so the answer falls to the shop window.
    EXPECT_EQ(controller.DeliverCompanyShop({}), 1);
    EXPECT_EQ(shop->GetAnswers().size(), 1u);
    // The shop's buy answer ends the wait and, with the window open, the
    // command; the request row becomes 133 and 126.
    ASSERT_TRUE(controller.BeginWaiting(9));
    EXPECT_EQ(controller.DeliverHongShopBuy(9, TRUE), 1);
    EXPECT_FALSE(controller.IsWaiting());
    EXPECT_FALSE(controller.IsCommandActive());

    // The assistant's serial and the ends of the recipe and quest windows.
    EXPECT_EQ(controller.OpenQuestInfoWindow(), 1);
    EXPECT_EQ(controller.EndQuestInfo(), 1);
    EXPECT_EQ(host.flows, (std::vector<int>{869}));
    EXPECT_FALSE(controller.IsCommandActive());
    // No recipe window is open, so there is nothing to end and the result is 0.
    EXPECT_EQ(controller.EndRecipe(), 0);
}

}  // namespace
