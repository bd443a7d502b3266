// The recipe lists in the running client: the application owns the recipe
// manager, a recipe list the test game server sends fills it and opens the
// recipe selection window, and the game core's reset empties it (and
// clears the drink window's remembered words). The used book's list opens
// the real recipe window; starting a recipe asks for its production data,
// the answer hook gives the held items' details, and a production with the
// candidate the player picked brings the scripted product to the result
// grid and queues its notice for the next frame.
#include "game/affairs/affairblock.h"
#include "game/affairs/affairstack.h"
#include "facility_fixture.h"
#include "game/commands/commandcontroller.h"
#include "game/commands/commandwindowfactory.h"
#include "game/model/recipes.h"
#include "game_server_fixture.h"
#include "test_support.h"
#include "windows/shop/drinkwords.h"
#include "windows/shop/recipewindow.h"

namespace {

class RecipesAppTest : public GameServerAppTest {};

// A window record (109/3) of type 77: list key 42, recipe 5 (skill 2, rank
// 1, byte 3) needing four pieces of item 1400001, and recipe 3 (skill 1)
// needing nothing.
constexpr const char* kRecipeRecord =
    "6D 03 00 00 00 00 00 00 00 00 4D 00 00 00 2A 02"
    " 00 05 00 02 01 03 01 00 15 5C C1 04"
    " 00 03 00 01 00 00 00";

TEST_F(RecipesAppTest, ARecipeListFillsTheManagerAndOpensTheSelectionWindow)
{
    Connect();
    ASSERT_NE(EnterField(11), nullptr);
    CCommandController& controller = *GetCommandController();
    ASSERT_TRUE(server.Push({testsupport::Hex(kRecipeRecord)}));
    ASSERT_TRUE(TickUntil([&] { return controller.FindWindow(30054) != nullptr; }));

    auto* window = dynamic_cast<CSelectRecipeWindow*>(controller.FindWindow(30054));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetBookId(), 42);
    EXPECT_EQ(window->GetList().GetCount(), 2);
    CRecipeArray stored;
    ASSERT_TRUE(app->GetRecipeManager().Lookup(42, stored));
    ASSERT_EQ(stored.GetSize(), 2);
    EXPECT_EQ(stored[0].GetRecipeId(), 3);
    EXPECT_EQ(stored[1].GetRecipeId(), 5);
    ASSERT_EQ(stored[1].GetItemStucks().GetSize(), 1);
    EXPECT_EQ(stored[1].GetItemStucks()[0].GetItemId(), 1400001);
    EXPECT_EQ(stored[1].GetItemStucks()[0].GetCount(), 4);

    // The game core's reset forgets every list, and the drink window's
    // remembered words.
    SDrinkWindowWords::Current().dwWord[0] = 3;
    SDrinkWindowWords::Current().dwWord[1] = 4;
    app->GetGameCore().Reset();
    EXPECT_EQ(SDrinkWindowWords::Current().dwWord[0], 0u);
    EXPECT_EQ(SDrinkWindowWords::Current().dwWord[1], 0u);
    EXPECT_EQ(app->GetRecipeManager().GetCount(), 0);
    EXPECT_FALSE(app->GetRecipeManager().Lookup(42, stored));
}

// The recipe note's list (109/3, type 77): Stew (recipe 1, skill 28 at rank
// 1, 2 points) of two tonics. The production data: figures 10/0, 5 + 2 of
// 40, 20 of 30 points, one held item by key 1, Cooking at rank 3. The
// production's answer: a great tonic (key 9) made, key 1 down to 3.
constexpr const char* kRecipeNote =
    "6D 03 00 00 00 00 00 00 00 00 4D 00 1B 77 41 01 00 01 00 1C 01 02 01 00 16 E3 61 02";
constexpr const char* kProductionScript =
    "on 17/3@77 : 11 03 {serial} 00 01 00 4D 77 41 0A 00 00 05 00 02 00 28 00 14 00 1E 00 00 "
    "01 00 00 00 01 00 00 00 00 00 00 00 00 00 1C 03 00\n"
    "on 17/4@77 : 11 04 {serial} 00 01 00 4D 01 00 00 00 09 00 00 00 00 00 00 00 00 01 00 16 E3 61 00 07 00 01 "
    "01 00 00 00 01 00 00 00 00 00 00 00 00 00 03 0B 00 00 06 00 01 00 28 00 00 12 00\n";

// The details of the keys a 17/5 request of code 77 names (counts of lists
// A and B, then the keys): five tonics each.
bool AnswerRecipeItems(const testserver::Bytes& request, std::vector<testserver::Bytes>& answers)
{
    if (request.size() < 7 || request[0] != 17 || request[1] != 5 || request[2] != 77) return false;
    const std::size_t keys = std::size_t(request[5]) + request[6];
    if (request.size() < 7 + 12 * keys) return false;
    testserver::Bytes a = {17, 5, request[3], request[4], 0, 1, 77, request[5], request[6]};
    for (std::size_t i = 0; i < keys; ++i) {
        const std::size_t at = 7 + 12 * i;
        a.insert(a.end(), request.begin() + std::ptrdiff_t(at), request.begin() + std::ptrdiff_t(at + 12));
        a.push_back(1);
        facilitytest::Put32(a, 1500001);
        facilitytest::Put16(a, 7);
        facilitytest::Put16(a, 5);
    }
    answers.push_back(a);
    return true;
}

class RecipeProductionAppTest : public FacilityAppTest {};

TEST_F(RecipeProductionAppTest, ATonicIsProducedThroughTheRunningClient)
{
    ConnectTo(kProductionScript, 0, AnswerRecipeItems);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(server.Push({testsupport::Hex(kRecipeNote)}));
    CSelectRecipeWindow* window = nullptr;
    ASSERT_TRUE(PollUntil([&] {
        window = dynamic_cast<CSelectRecipeWindow*>(Controller().FindWindow(CSelectRecipeWindow::WINDOW_ID));
        return window != nullptr;
    }));
    ASSERT_EQ(window->GetList().GetCount(), 1);
    // Enter in the list as the list reports it.
    window->PostCommand(CSelectRecipeWindow::ID_LIST, CListBaseChild::CODE_ENTER, 0);
    ASSERT_TRUE(PollUntil([&] { return !AllOf(17, 3, 77).empty(); }));
    const testserver::Bytes& asked = *AllOf(17, 3, 77).back();
    // The own character and Stew.
    ASSERT_EQ(asked.size(), 13u);
    EXPECT_EQ(testsupport::ToHex(testserver::Bytes(asked.begin() + 6, asked.end())), "00 01 00 00 01 00 01");
    CProduceWindow& bench = window->GetProduceWindow();
    ASSERT_TRUE(PollUntil([&] { return bench.IsBuilt() != FALSE; }));
    EXPECT_EQ(AllOf(17, 5, 77).size(), 1u);
    // The tonic slot filled itself; the player picks the candidate (the
    // remaining three) as the grid reports the click.
    ASSERT_EQ(bench.GetCandidateGrid().GetCount(), 1);
    bench.PostCommand(CProduceWindow::ID_CANDIDATES, CSelectGridChild::CODE_CLICK, 0);
    ASSERT_TRUE(PollUntil([&] { return bench.GetSlots()[0].GetItemId() == 1500001; }));
    ASSERT_TRUE(bench.CanProduce());
    bench.PostCommand(CProduceWindow::ID_PRODUCE, 0, 0);
    ASSERT_TRUE(PollUntil([&] { return !AllOf(17, 4, 77).empty(); }));
    const testserver::Bytes& produce = *AllOf(17, 4, 77).back();
    // Stew with one key: key 1.
    EXPECT_EQ(testsupport::ToHex(testserver::Bytes(produce.begin() + 6, produce.end())),
              "00 01 00 00 01 00 01 01 00 00 00 01 00 00 00 00 00 00 00 00");
    // The answer only queues the product's notice; the next frame plays it.
    framesWhilePolling = false;
    ASSERT_TRUE(PollUntil([&] { return bench.GetResults().GetSize() == 1; }));
    EXPECT_EQ(bench.GetResultGrid().GetCount(), 1);
    EXPECT_EQ(bench.GetResults()[0].GetKey().m_dwKey[0], 9u);
    CAffairStack& affairs = GetAffairStack();
    ASSERT_EQ(affairs.GetCount(), 1);
    EXPECT_EQ(affairs.GetAt(0)->m_wCode, 259);
    CAffairReader read(affairs.GetAt(0)->m_pBlock.get(), affairs.GetAt(0)->m_dwLength);
    EXPECT_EQ(read.ReadLong(), 1500001);
    EXPECT_EQ(read.ReadLong(), 1);
    Frame();
    EXPECT_EQ(affairs.GetCount(), 0);
    EXPECT_TRUE(bench.IsWindowEnabled());
}

}  // namespace
