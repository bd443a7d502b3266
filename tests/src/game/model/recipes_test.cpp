// The recipe lists and their manager, and the recipe book data of the
// recipe selection window.
#include <gtest/gtest.h>

#include "data/charalist.h"
#include "game/model/recipes.h"

#include <memory>
#include <vector>

namespace {

// Appends a copy (the arrays take an lvalue).
template <class Array, class T>
void Push(Array& array, T value)
{
    array.Add(value);
}

// The requirement defaults to 0, so only the test that is about requirements has to pass one.
CRecipeElement Recipe(LONG id, WORD skill, WORD rank, BYTE requirement = 0)
{
    CRecipeElement recipe;
    recipe.SetRecipeId(id);
    recipe.SetFirstOrder(skill);
    recipe.SetSecondOrder(rank);
    recipe.SetRecipeByte(requirement);
    return recipe;
}

// The key fills only the first of the three key values, so a held piece is found again with
// CItemID(key, 0, 0). Two pieces may share an item id and still differ by key.
CRecipeItem Held(LONG itemId, WORD count, DWORD key)
{
    CRecipeItem item;
    item.SetItemId(itemId);
    item.SetCount(count);
    item.SetKey(CItemID(key, 0, 0));
    return item;
}

CItemStuck Ingredient(LONG itemId, WORD count)
{
    CItemStuck stuck;
    stuck.SetItemId(itemId);
    stuck.SetCount(count);
    return stuck;
}

}  // namespace

TEST(Recipes, MaterialsSortByDisplayRankThenId)
{
    // Kind 15, kind 14, equipment (kind 1): kind 14 first, then equipment,
    // kind 15 last.
    CItemStuckArray materials;
    for (LONG id : {1500002L, 1400007L, 100003L, 1400002L}) {
        CItemStuck stuck = Ingredient(id, 1);
        materials.Add(stuck);
    }
    materials.Sort();
    ASSERT_EQ(materials.GetSize(), 4);
    EXPECT_EQ(materials[0].GetItemId(), 1400002);
    EXPECT_EQ(materials[1].GetItemId(), 1400007);
    EXPECT_EQ(materials[2].GetItemId(), 100003);
    EXPECT_EQ(materials[3].GetItemId(), 1500002);
}

TEST(Recipes, RecipesSortByOrderValuesThenId)
{
    CRecipeArray recipes;
    // The first order value decides, then the second, then the id. Recipes 4 and 7 tie on (1, 5)
    // and fall back to the id, while 9 comes last because its first value is 2, even though its
    // second is the lowest.
    for (CRecipeElement r : {Recipe(9, 2, 1), Recipe(7, 1, 5), Recipe(4, 1, 5), Recipe(8, 1, 2)}) recipes.Add(r);
    recipes.Sort();
    std::vector<LONG> ids;
    for (INT_PTR i = 0; i < recipes.GetSize(); ++i) ids.push_back(recipes[i].GetRecipeId());
    EXPECT_EQ(ids, (std::vector<LONG>{8, 4, 7, 9}));
    EXPECT_EQ(recipes.FindById(7)->GetSecondOrder(), 5);
    EXPECT_EQ(recipes.FindById(70), nullptr);
}

TEST(Recipes, ManagerLooksUpAndReplacesByKey)
{
    CRecipeManager manager;
    CRecipeArray out;
    // The output starts with one entry so that a failed lookup which emptied it would be noticed.
    Push(out, Recipe(1, 0, 0));
    EXPECT_FALSE(manager.Lookup(5, out));
    ASSERT_EQ(out.GetSize(), 1);  // left alone
    EXPECT_EQ(out[0].GetRecipeId(), 1);

    auto first = std::make_unique<CRecipeArray>();
    CRecipeElement a = Recipe(11, 0, 0);
    // The ingredient sits in an array inside the recipe. Reading its count from the output later
    // shows that Lookup copies the nested array too.
    Push(a.GetItemStucks(), Ingredient(1400001, 2));
    first->Add(a);
    Push(*first, Recipe(12, 0, 0));
    // Store takes over the array, so first is empty from here on and the book can only be reached
    // through the manager.
    manager.Store(5, std::move(first));
    ASSERT_TRUE(manager.Lookup(5, out));
    ASSERT_EQ(out.GetSize(), 2);
    EXPECT_EQ(out[0].GetItemStucks()[0].GetCount(), 2);

    auto second = std::make_unique<CRecipeArray>();
    Push(*second, Recipe(13, 0, 0));
    // Storing under a key already in use replaces the old book and does not append to it: recipes
    // 11 and 12 are gone, and the manager still counts one book. The output array is likewise
    // replaced by Lookup, going from two entries to one.
    manager.Store(5, std::move(second));
    ASSERT_TRUE(manager.Lookup(5, out));
    ASSERT_EQ(out.GetSize(), 1);
    EXPECT_EQ(out[0].GetRecipeId(), 13);
    EXPECT_EQ(manager.GetCount(), 1);
    manager.Clear();
    EXPECT_EQ(manager.Find(5), nullptr);
}

TEST(RecipeData, HasEnoughAddsTheHeldPiecesOfTheItem)
{
    CRecipeData data;
    Push(data.GetMaterials(), Held(1400001, 4, 1));
    Push(data.GetMaterials(), Held(1400002, 9, 2));
    Push(data.GetMaterials(), Held(1400001, 6, 3));
    // The pieces with the same item id are added up over different keys: 4 + 6 = 10 is just
    // enough. The 9 pieces of 1400002 do not count.
    EXPECT_TRUE(data.HasEnough(Ingredient(1400001, 10)));
    // Now 4 + 5 = 9, one short of the 10 asked for.
    data.GetMaterials()[2].SetCount(5);
    EXPECT_FALSE(data.HasEnough(Ingredient(1400001, 10)));
    // Items of kind 16 are looked for in their own array.
    EXPECT_EQ(&data.GetMaterialArray(1600001), &data.GetKind16Materials());
    EXPECT_EQ(&data.GetMaterialArray(1400001), &data.GetMaterials());
    EXPECT_FALSE(data.HasEnough(Ingredient(1600001, 1)));
}

TEST(RecipeData, CanMakeNeedsTheRecipeTheRequirementAndTheSkillRank)
{
    CRecipeManager manager;
    auto book = std::make_unique<CRecipeArray>();
    // Recipe 30 asks for skill 7 at rank 3 and a requirement value of 20.
    Push(*book, Recipe(30, 7, 3, 20));
    manager.Store(2, std::move(book));
    CCoreCharacter own(1);
    own.m_values.nRequirement = 50;
    CRecipeData data;
    data.SetBookId(2);
    // The data works on the manager and the character given here, not on a snapshot: the later
    // changes to own show up in CanMake without another SetSources call. Both must stay alive
    // while the data uses them.
    data.SetSources(&manager, &own);

    // The skill is not in the rank map: never, whatever the requirement.
    EXPECT_FALSE(data.CanMake(30));
    data.SetSkillRank(7, 2);
    EXPECT_FALSE(data.CanMake(30));  // rank below 3
    data.SetSkillRank(7, 3);
    EXPECT_TRUE(data.CanMake(30));
    // With the rank now sufficient, only the requirement decides: 19 is refused and 20 is
    // accepted, so the limit itself counts as met.
    own.m_values.nRequirement = 19;
    EXPECT_FALSE(data.CanMake(30));
    own.m_values.nRequirement = 20;
    EXPECT_TRUE(data.CanMake(30));
    EXPECT_FALSE(data.CanMake(31));  // not in the book
    // The book is looked up at the time of the call, so changing the id alone is enough to lose
    // recipe 30.
    data.SetBookId(3);
    EXPECT_FALSE(data.CanMake(30));  // no such book
}

TEST(RecipeData, AddMissingAndCollectMaterials)
{
    CRecipeItemArray items;
    Push(items, Held(1400001, 1, 1));
    CRecipeItemArray other;
    Push(other, Held(1400001, 5, 1));
    Push(other, Held(1400003, 2, 2));
    Push(other, Held(1400004, 2, 3));
    items.AddMissing(other);
    ASSERT_EQ(items.GetSize(), 3);
    EXPECT_EQ(items[0].GetCount(), 1);  // the present key is kept as it was
    EXPECT_EQ(items[1].GetKey(), CItemID(2, 0, 0));
    EXPECT_EQ(items[2].GetKey(), CItemID(3, 0, 0));
    // Passing the array to itself is allowed. All its keys are already present, so nothing is
    // added and the size stays 3.
    items.AddMissing(items);
    EXPECT_EQ(items.GetSize(), 3);
    EXPECT_EQ(items.RemoveByKey(CItemID(2, 0, 0)), 1);
    EXPECT_EQ(items.RemoveByKey(CItemID(2, 0, 0)), 0);

    CRecipeManager manager;
    auto book = std::make_unique<CRecipeArray>();
    CRecipeElement recipe = Recipe(1, 0, 0);
    // The kind 16 ingredient is put first on purpose, so that the order of the collected materials
    // cannot simply come from the recipe.
    Push(recipe.GetItemStucks(), Ingredient(1600002, 1));
    Push(recipe.GetItemStucks(), Ingredient(1400001, 1));
    book->Add(recipe);
    // The book goes under id 0 because the data below never gets a book id and so uses its
    // default.
    manager.Store(0, std::move(book));
    CRecipeData data;
    // Collecting materials works without a character, which is why null is enough here.
    data.SetSources(&manager, nullptr);
    data.GetMaterials() = other;
    Push(data.GetKind16Materials(), Held(1600002, 1, 9));
    CRecipeItemArray out;
    // Only held pieces that the recipe names are collected: 1400003 and 1400004 are in the
    // materials but stay out. Pieces from both material arrays end up in the one output.
    data.CollectMaterials(1, out);
    ASSERT_EQ(out.GetSize(), 2);
    EXPECT_EQ(out[0].GetItemId(), 1400001);  // kind 14 before kind 16
    EXPECT_EQ(out[1].GetItemId(), 1600002);
    // The search by key also covers the kind 16 array, as key 9 exists only there.
    EXPECT_EQ(data.FindMaterial(CItemID(9, 0, 0))->GetItemId(), 1600002);
}
