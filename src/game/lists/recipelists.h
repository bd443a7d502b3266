// The builders of the production windows. The recipe lists go to the
// recipe manager the application owns: it registers these builders on the
// data-list dispatch with its manager.
#pragma once

#include <memory>

#include "game/model/recipes.h"

class CCoreCharacter;
class CDataListDispatch;
struct SDataList77;
struct SUIQuery77;
struct SUISubmit77;
template <class A, int NA, class B, int NB>
struct SUITwoLists;
struct SKeyedItem;

// Record 77: the recipes with their materials, each sorted.
std::unique_ptr<CRecipeArray> BuildRecipeArray(const SDataList77& record);
// Answer code 77: the book (the leading 16-bit value), the seven values, the
// held items by key and one skill rank; the own character's two status
// values from the fourth and fifth 16-bit values.
void BuildRecipeData(const SUIQuery77& record, CRecipeData& data, CCoreCharacter* own);
// List kind 77: the first list's items in full, the second's by key, id and
// count.
void BuildRecipeMaterials(const SUITwoLists<SKeyedItem, 50, SKeyedItem, 15>& list, CRecipeItemArray& items);

// Answer code 77 of a production: the product from the keyed item (key,
// id, flag value, count at least 1, its equipment or ship part record), the
// materials by key and count, and the eight values whose widths match the
// result's fields: the two bytes, the three 16-bit values, the byte after
// them, the closing byte and the leading byte. The 16-bit value before the
// closing byte is the own character's first status value.
void BuildRecipeResult(const SUISubmit77& record, CRecipeResultItem& result, CCoreCharacter* own);

void RegisterRecipeBuilders(CDataListDispatch& dispatch, CRecipeManager& recipes);
