// The recipe lists in the running client: the application owns the recipe
// manager, a recipe list the test game server sends fills it and opens the
// recipe selection window, and the game core's reset empties it (and
// clears the drink window's remembered words).
#include "game/commands/commandcontroller.h"
#include "game/commands/commandwindowfactory.h"
#include "game/model/recipes.h"
#include "game_server_fixture.h"
#include "test_support.h"
#include "windows/shop/drinkwords.h"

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

    auto* window = dynamic_cast<CLeastCommandWindow*>(controller.FindWindow(30054));
    ASSERT_NE(window, nullptr);
    EXPECT_STREQ(window->GetWindowClassName(), "CSelectRecipeWindow");
    EXPECT_EQ(window->GetInit().values, (std::vector<LONG>{42}));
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

}  // namespace
