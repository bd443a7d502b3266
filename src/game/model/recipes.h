// Production recipes: the recipe lists the server sends per list key (each
// recipe with the materials it needs), kept by the recipe manager so that
// the production windows show them without asking again; and the recipe
// book data of the recipe selection window (the player's production skill
// ranks and the held items that may serve as materials).
#pragma once

#include <map>
#include <memory>

#include "data/gamecoresteps.h"
#include "game/model/equipment.h"
#include "game/model/itemid.h"
#include "game/model/shipparts.h"
#include "mfc/collections.h"

class CCoreCharacter;

// One material of a recipe: the item (kind * 100000 + index) and the pieces
// needed.
class CItemStuck {
public:
    LONG GetItemId() const { return m_nItemId; }
    void SetItemId(LONG id) { m_nItemId = id; }
    WORD GetCount() const { return m_wCount; }
    void SetCount(WORD count) { m_wCount = count; }

private:
    LONG m_nItemId = 0;
    WORD m_wCount = 0;
};

class CItemStuckArray : public CArray<CItemStuck, CItemStuck&> {
public:
    CItemStuckArray() = default;
    CItemStuckArray(const CItemStuckArray& other) : CArray() { Copy(other); }
    CItemStuckArray& operator=(const CItemStuckArray& other)
    {
        if (this != &other) Copy(other);
        return *this;
    }
    // The display rank of the item (unsigned), then the item id.
    void Sort();
};

// One recipe. The first order value is the production skill the recipe
// needs and the second the rank of that skill; the recipe byte is the
// requirement the player's own character must reach.
class CRecipeElement {
public:
    LONG GetRecipeId() const { return m_nRecipeId; }
    void SetRecipeId(LONG id) { m_nRecipeId = id; }
    WORD GetFirstOrder() const { return m_wOrder1; }
    void SetFirstOrder(WORD v) { m_wOrder1 = v; }
    WORD GetSecondOrder() const { return m_wOrder2; }
    void SetSecondOrder(WORD v) { m_wOrder2 = v; }
    BYTE GetRecipeByte() const { return m_byRecipe; }
    void SetRecipeByte(BYTE v) { m_byRecipe = v; }
    CItemStuckArray& GetItemStucks() { return m_materials; }
    const CItemStuckArray& GetItemStucks() const { return m_materials; }

private:
    LONG m_nRecipeId = 0;
    WORD m_wOrder1 = 0;
    WORD m_wOrder2 = 0;
    BYTE m_byRecipe = 0;
    CItemStuckArray m_materials;
};

class CRecipeArray : public CArray<CRecipeElement, CRecipeElement&> {
public:
    CRecipeArray() = default;
    CRecipeArray(const CRecipeArray& other) : CArray() { Copy(other); }
    CRecipeArray& operator=(const CRecipeArray& other)
    {
        if (this != &other) Copy(other);
        return *this;
    }
    // First order value, second order value, then recipe id, ascending.
    void Sort();
    // The first recipe with the id; null when none has it.
    const CRecipeElement* FindById(LONG recipeId) const;
};

// The recipe lists by their list key. A list stored again under its key
// replaces (and frees) the earlier one.
class CRecipeManager {
public:
    CRecipeManager() = default;
    // Empties itself in the game core's reset and unload.
    explicit CRecipeManager(CGameCoreSteps& steps);
    virtual ~CRecipeManager() = default;

    // Copies the stored list of the key into out: TRUE; FALSE (out left
    // alone) for a key never received.
    BOOL Lookup(UINT key, CRecipeArray& out) const;
    // The stored list of the key; null for a key never received.
    const CRecipeArray* Find(UINT key) const;
    // The stored list of the key, an empty one made for a new key.
    CRecipeArray& Get(UINT key);
    // Replaces the list of the key.
    void Store(UINT key, std::unique_ptr<CRecipeArray> recipes);
    void Clear() { m_map.clear(); }
    INT_PTR GetCount() const { return static_cast<INT_PTR>(m_map.size()); }

private:
    std::map<UINT, std::unique_ptr<CRecipeArray>> m_map;
    // Its steps in the game core's reset and unload, withdrawn when it ends.
    CGameCoreStepHold m_resetHold;
};

// ---- The recipe selection window's data -----------------------------------------------------

// One held item that may serve as a material.
class CRecipeItem {
public:
    const CItemID& GetKey() const { return m_key; }
    void SetKey(const CItemID& key) { m_key = key; }
    LONG GetItemId() const { return m_nItemId; }
    void SetItemId(LONG id) { m_nItemId = id; }
    WORD GetCount() const { return m_wCount; }
    void SetCount(WORD count) { m_wCount = count; }
    LONG GetValue() const { return m_nValue; }
    void SetValue(LONG value) { m_nValue = value; }
    CEquipData& GetEquip() { return m_equip; }
    const CEquipData& GetEquip() const { return m_equip; }
    CShipPartsData& GetShipParts() { return m_parts; }
    const CShipPartsData& GetShipParts() const { return m_parts; }
    // Key, item id and count 0, the equipment record back to its defaults.
    void Clear();

private:
    CItemID m_key;
    LONG m_nItemId = 0;
    WORD m_wCount = 0;
    LONG m_nValue = 0;
    CEquipData m_equip;
    CShipPartsData m_parts;
};

class CRecipeItemArray : public CArray<CRecipeItem, CRecipeItem&> {
public:
    CRecipeItemArray() = default;
    CRecipeItemArray(const CRecipeItemArray& other) : CArray() { Copy(other); }
    CRecipeItemArray& operator=(const CRecipeItemArray& other)
    {
        if (this != &other) Copy(other);
        return *this;
    }
    CRecipeItem* FindByKey(const CItemID& key);
    CRecipeItem* FindByItemId(LONG itemId);
    // 1 when the first element with the key was removed.
    int RemoveByKey(const CItemID& key);
    // Appends a copy of every element of other whose key is not here yet.
    void AddMissing(const CRecipeItemArray& other);
    // Display rank, item id, then the sub value of equipment or ship parts
    // descending.
    void Sort();
};

// The result of a production: the product, the materials it took and the
// eight values of the answer.
struct CRecipeResultItem {
    CRecipeItem m_item;
    CRecipeItemArray m_materials;
    BYTE m_byValue1 = 0;
    BYTE m_byValue2 = 0;
    WORD m_wValue3 = 0;
    WORD m_wValue4 = 0;
    WORD m_wValue5 = 0;
    BYTE m_byValue6 = 0;
    BYTE m_byValue7 = 0;
    BYTE m_byValue8 = 0;
};

// The record of the recipe selection window: the recipe book, seven values
// of the answer, the recipe flags, the player's production skill ranks and
// the held materials (items of kind 16 apart).
class CRecipeData {
public:
    virtual ~CRecipeData() = default;
    CRecipeData() = default;
    CRecipeData(const CRecipeData& other) { *this = other; }
    CRecipeData& operator=(const CRecipeData& other);

    LONG GetBookId() const { return m_nBookId; }
    void SetBookId(LONG id) { m_nBookId = id; }
    // The seven values of the answer's header (index 0 to 6).
    DWORD GetValue(int index) const { return index >= 0 && index < 7 ? m_dwValues[index] : 0; }
    void SetValue(int index, DWORD value)
    {
        if (index >= 0 && index < 7) m_dwValues[index] = value;
    }

    // Where CanMake finds the recipes and the player's requirement value.
    void SetSources(const CRecipeManager* recipes, const CCoreCharacter* own)
    {
        m_pRecipes = recipes;
        m_pOwn = own;
    }

    CRecipeItemArray& GetMaterialArray(LONG itemId);
    CRecipeItemArray& GetMaterials() { return m_materials; }
    CRecipeItemArray& GetKind16Materials() { return m_kind16; }
    UINT GetSkillRank(UINT skillId) const;
    void SetSkillRank(UINT skillId, UINT rank) { m_ranks[skillId] = rank; }
    int GetRecipeFlag(UINT recipeId) const;
    void SetRecipeFlag(UINT recipeId) { m_flags[recipeId] = 1; }
    CRecipeItem* FindMaterial(const CItemID& key);

    // The held pieces of the ingredient's item reach its count.
    BOOL HasEnough(const CItemStuck& ingredient);
    // The recipe is in the book, the player's requirement value reaches the
    // recipe's byte and the player holds its skill at its rank.
    BOOL CanMake(LONG recipeId) const;
    // Every held element of each ingredient's item, sorted.
    void CollectMaterials(LONG recipeId, CRecipeItemArray& out);

private:
    const CRecipeElement* FindRecipe(LONG recipeId) const;

    LONG m_nBookId = 0;
    DWORD m_dwValues[7] = {};
    std::map<UINT, int> m_flags;
    std::map<UINT, UINT> m_ranks;
    CRecipeItemArray m_materials;
    CRecipeItemArray m_kind16;
    const CRecipeManager* m_pRecipes = nullptr;
    const CCoreCharacter* m_pOwn = nullptr;
};
