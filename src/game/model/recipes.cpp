/*
 * Keeps recipe lists by key and answers, for one recipe book, what the player can make and from
 * which held items. CRecipeData stores a book id and a pointer to the manager; FindRecipe uses the
 * id as the list key, and CanMake and CollectMaterials both start from it. SetSources therefore
 * has to come first, as without a manager no recipe is found. Held items lie in two arrays split
 * by item kind, and GetMaterialArray picks the one to search.
 */
#include "game/model/recipes.h"

#include "data/charalist.h"
#include "data/gamecore.h"
#include "data/rulehelpers.h"
#include "game/model/item.h"

namespace {

template <class T>
int Compare(T a, T b)
{
    // Comparing instead of subtracting keeps the sign right for unsigned ranks and for values far
    // apart.
    return a < b ? -1 : (a > b ? 1 : 0);
}

// The sub value the recipe items sort by (descending) after rank and id:
// equipment's, a ship part's, else 0.
int RecipeItemSubValue(const CRecipeItem& item)
{
    switch (GetItemKindGroup(item.GetItemId())) {
    case 0: return item.GetEquip().m_bySubValue;
    case 1: return item.GetShipParts().GetSubValue();
    default: return 0;
    }
}

}  // namespace

// ---- Recipe lists -----------------------------------------------------------------------------

void CItemStuckArray::Sort()
{
    SortArrayBlock(*this, [](const CItemStuck& a, const CItemStuck& b) {
        // A result other than 0 decides the order; a tie falls through to the next criterion.
        if (int c = Compare(GetItemSortOrder(a.GetItemId()), GetItemSortOrder(b.GetItemId()))) return c;
        return Compare(a.GetItemId(), b.GetItemId());
    });
}

void CRecipeArray::Sort()
{
    SortArrayBlock(*this, [](const CRecipeElement& a, const CRecipeElement& b) {
        if (int c = Compare(a.GetFirstOrder(), b.GetFirstOrder())) return c;
        if (int c = Compare(a.GetSecondOrder(), b.GetSecondOrder())) return c;
        return Compare(a.GetRecipeId(), b.GetRecipeId());
    });
}

const CRecipeElement* CRecipeArray::FindById(LONG recipeId) const
{
    // The pointer leads into the array's own storage, so it must not be kept across changes to the
    // array.
    for (INT_PTR i = 0; i < GetSize(); ++i)
        if (GetAt(i).GetRecipeId() == recipeId) return &GetAt(i);
    return nullptr;
}

BOOL CRecipeManager::Lookup(UINT key, CRecipeArray& out) const
{
    const CRecipeArray* found = Find(key);
    if (!found) return FALSE;
    out = *found;
    return TRUE;
}

const CRecipeArray* CRecipeManager::Find(UINT key) const
{
    const auto found = m_map.find(key);
    return found == m_map.end() ? nullptr : found->second.get();
}

CRecipeArray& CRecipeManager::Get(UINT key)
{
    // Indexing the map creates a null slot for a new key, which is filled at once so that a
    // reference can be returned.
    std::unique_ptr<CRecipeArray>& slot = m_map[key];
    if (!slot) slot = std::make_unique<CRecipeArray>();
    return *slot;
}

void CRecipeManager::Store(UINT key, std::unique_ptr<CRecipeArray> recipes)
{
    // A null list is stored as an empty one, so the key counts as received and Find does not
    // return null for it.
    if (!recipes) recipes = std::make_unique<CRecipeArray>();
    // The earlier list is freed here, which ends pointers and references to it obtained from Find
    // or Get.
    m_map[key] = std::move(recipes);
}

// ---- Recipe items -----------------------------------------------------------------------------

void CRecipeItem::Clear()
{
    m_key = CItemID();
    m_nItemId = 0;
    m_wCount = 0;
    m_equip.Init();
}

CRecipeItem* CRecipeItemArray::FindByKey(const CItemID& key)
{
    for (INT_PTR i = 0; i < GetSize(); ++i)
        if (GetAt(i).GetKey() == key) return &GetAt(i);
    return nullptr;
}

CRecipeItem* CRecipeItemArray::FindByItemId(LONG itemId)
{
    for (INT_PTR i = 0; i < GetSize(); ++i)
        if (GetAt(i).GetItemId() == itemId) return &GetAt(i);
    return nullptr;
}

int CRecipeItemArray::RemoveByKey(const CItemID& key)
{
    for (INT_PTR i = 0; i < GetSize(); ++i)
        if (GetAt(i).GetKey() == key) {
            RemoveAt(i);
            return 1;
        }
    return 0;
}

void CRecipeItemArray::AddMissing(const CRecipeItemArray& other)
{
    // Only the elements present before: other may be this array.
    const INT_PTR count = other.GetSize();
    for (INT_PTR i = 0; i < count; ++i) {
        // Add takes a non-const reference, which an element of the const source cannot give. Since
        // each addition is seen by the next search, a key repeated in other is added once.
        CRecipeItem copy = other.GetAt(i);
        if (!FindByKey(copy.GetKey())) Add(copy);
    }
}

void CRecipeItemArray::Sort()
{
    SortArrayBlock(*this, [](const CRecipeItem& a, const CRecipeItem& b) {
        if (int c = Compare(GetItemSortOrder(a.GetItemId()), GetItemSortOrder(b.GetItemId()))) return c;
        if (int c = Compare(a.GetItemId(), b.GetItemId())) return c;
        // The swapped operands make this criterion descending: with sub values 3 for a and 5 for b
        // the result is 1, so b comes first.
        return Compare(RecipeItemSubValue(b), RecipeItemSubValue(a));
    });
}

// ---- Recipe data ------------------------------------------------------------------------------

CRecipeData& CRecipeData::operator=(const CRecipeData& other)
{
    if (this == &other) return *this;
    m_nBookId = other.m_nBookId;
    for (int i = 0; i < 7; ++i) m_dwValues[i] = other.m_dwValues[i];
    m_flags = other.m_flags;
    m_ranks = other.m_ranks;
    m_materials = other.m_materials;
    m_kind16 = other.m_kind16;
    // Just the pointers are copied; both records then use the same manager and character, which
    // must outlive them.
    m_pRecipes = other.m_pRecipes;
    m_pOwn = other.m_pOwn;
    return *this;
}

CRecipeItemArray& CRecipeData::GetMaterialArray(LONG itemId)
{
    // With ids built as kind * 100000 + index, 1600005 goes to the kind 16 array and 1500005 to
    // the general one.
    return GetItemKind(itemId) == 16 ? m_kind16 : m_materials;
}

UINT CRecipeData::GetSkillRank(UINT skillId) const
{
    const auto found = m_ranks.find(skillId);
    return found == m_ranks.end() ? 0 : found->second;
}

int CRecipeData::GetRecipeFlag(UINT recipeId) const
{
    const auto found = m_flags.find(recipeId);
    return found == m_flags.end() ? 0 : found->second;
}

CRecipeItem* CRecipeData::FindMaterial(const CItemID& key)
{
    if (CRecipeItem* found = m_materials.FindByKey(key)) return found;
    return m_kind16.FindByKey(key);
}

BOOL CRecipeData::HasEnough(const CItemStuck& ingredient)
{
    const CRecipeItemArray& held = GetMaterialArray(ingredient.GetItemId());
    WORD sum = 0;
    for (INT_PTR i = 0; i < held.GetSize(); ++i) {
        if (held.GetAt(i).GetItemId() != ingredient.GetItemId()) continue;
        // Pieces add up over separate stacks: for 10 needed and stacks of 4, 3 and 5, the sum runs
        // 4, 7, 12 and the third stack ends the search.
        sum = static_cast<WORD>(sum + held.GetAt(i).GetCount());
        if (sum >= ingredient.GetCount()) return TRUE;
    }
    return FALSE;
}

const CRecipeElement* CRecipeData::FindRecipe(LONG recipeId) const
{
    // The book is looked up anew on each call, so a list replaced or cleared in the manager leaves
    // no stale pointer here.
    const CRecipeArray* book = m_pRecipes ? m_pRecipes->Find(UINT(m_nBookId)) : nullptr;
    return book ? book->FindById(recipeId) : nullptr;
}

BOOL CRecipeData::CanMake(LONG recipeId) const
{
    const CRecipeElement* recipe = FindRecipe(recipeId);
    if (!recipe) return FALSE;
    // Without a character the requirement value is 0, which satisfies just the recipes whose byte
    // is 0.
    const LONG requirement = m_pOwn ? m_pOwn->m_values.nRequirement : 0;
    if (requirement < LONG(recipe->GetRecipeByte())) return FALSE;
    // The map is searched directly because GetSkillRank gives 0 for a missing skill; here a
    // missing skill refuses the recipe even if it asks for rank 0. For skill 3 at rank 5, a held
    // rank of 4 fails and 5 passes.
    const auto rank = m_ranks.find(recipe->GetFirstOrder());
    if (rank == m_ranks.end()) return FALSE;
    return rank->second >= recipe->GetSecondOrder() ? TRUE : FALSE;
}

void CRecipeData::CollectMaterials(LONG recipeId, CRecipeItemArray& out)
{
    const CRecipeElement* recipe = FindRecipe(recipeId);
    // For an unknown recipe, out stays as it was, unsorted.
    if (!recipe) return;
    const CItemStuckArray& ingredients = recipe->GetItemStucks();
    for (INT_PTR i = 0; i < ingredients.GetSize(); ++i) {
        const LONG itemId = ingredients.GetAt(i).GetItemId();
        CRecipeItemArray& held = GetMaterialArray(itemId);
        for (INT_PTR j = 0; j < held.GetSize(); ++j)
            if (held.GetAt(j).GetItemId() == itemId) out.Add(held.GetAt(j));
    }
    // Elements are appended without emptying out first, so earlier contents remain and are sorted
    // in with the new ones.
    out.Sort();
}

CRecipeManager::CRecipeManager(CGameCoreSteps& steps)
{
    // The step captures this manager's address, so the manager must stay in place while the hold
    // is registered.
    m_resetHold.Add(steps, EGameCoreStep::RecipesRemoveAll, [this] {
        Clear();
        return TRUE;
    });
}
