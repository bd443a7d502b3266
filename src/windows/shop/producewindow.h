// The work bench of one recipe: the recipe, its materials and the player's
// figures, a grid of the held items that may serve as materials, the three
// material slots and the products made since the bench opened. The recipe
// window creates it for the chosen recipe, asks for the production data and
// hands it over; the bench fetches the details of the held items itself
// (17 keys at a time), fills the slots, sends the production and shows what
// comes back. It reports "back" (code 0) and "end" (code 1) to its owner as
// window commands under its own id.
#pragma once

#include "game/model/recipes.h"
#include "ui/commandwindow.h"
#include "ui/selectgrid.h"

class CGameCore;
class CRySocket;

class CGridProduceItem : public CSelectGridItem {
public:
    static constexpr D3DCOLOR kGrey = 0xFF909090;
    CGridProduceItem(const CRecipeItem* item, DWORD index);
    void BuildParts(const RECT& cell, CRyDrawLink* list) override;
    const CRecipeItem& GetItem() const { return *m_pItem; }

private:
    const CRecipeItem* m_pItem;
};

// Shows its own copy of the items; a cell's user data is its index there.
class CGridProduceChild : public CSelectGridChild {
    DECLARE_DYNAMIC(CGridProduceChild)
public:
    CGridProduceChild() : CSelectGridChild(48, 48, 48, 48) {}
    ~CGridProduceChild() override;
    // An item with an all-zero key is shown disabled.
    void SetItems(const CRecipeItemArray& items);
    const CRecipeItem* GetEntry(DWORD index) const;
    const CRecipeItemArray& GetItems() const { return m_items; }
    void OnHoverItem(CSelectGridItem* item) override;

private:
    CRecipeItemArray m_items;
};

class CProduceWindow : public CCommandBaseWindow {
    DECLARE_DYNAMIC(CProduceWindow)
public:
    enum {
        WINDOW_ID = 30055,
        ID_BACK = 12000,
        ID_PRODUCE = 12001,
        ID_END = 12002,
        ID_PRODUCE_RECIPE = 12003,
        ID_CANDIDATES = 10060,
        ID_SLOTS = 10061,
        ID_RESULTS = 10062,
        SLOTS = 3,
        BATCH = 17,
        CODE_BACK = 0,
        CODE_END = 1,
    };
    enum : DWORD {
        ID_MATERIAL = 0x1000000u,
        ID_POINTS = 0x2000000u,
        ID_FIGURE_A = 0x4000000u,
        ID_BOOK = 0x8000000u,
        ID_BAR = 0x40000000u,
        ID_WARNING = 0x80000000u,
    };
    static constexpr D3DCOLOR kGrey = 0xFF909090;
    static constexpr D3DCOLOR kShort = 0xFFFF8080;

    CProduceWindow(const CGameCore* core, CRySocket* socket);
    ~CProduceWindow() override;

    // A new bench for the recipe, reporting to the owner.
    using CCommandBaseWindow::Create;
    BOOL Create(const CRecipeElement& recipe, CDxWindow* owner);
    const char* GetWindowClassName() const override { return "CProduceWindow"; }
    int Close(int withSound) override;
    void OnCreate() override;
    void OnCommand(int id, int code, int value) override;
    void OnTimer(DWORD ms) override;

    // From the recipe window: the production data arrived (the bench reads it
    // where it is kept), the item details arrived, a production result came.
    void SetData(CRecipeData* data, BOOL detailsFollow);
    void ClearWaiting() { m_bWaiting = FALSE; }
    void OnProduceResult(const CRecipeItem& product, int serial, int type);

    void PutIntoSlot(const CRecipeItem& candidate);
    void ClearSlot(const CRecipeItem& item);
    void AutoFillSlots();
    void Refresh();
    void ProduceWithItems();
    void ProduceWithoutItems();
    // The held items of every material, sorted; with the slots' pieces
    // taken off and short ones given an all-zero key.
    CRecipeItemArray CollectCandidates() const;
    BOOL CanProduce() const;
    BOOL CanProduceWithoutItems() const;

    BOOL IsBuilt() const { return m_bBuilt; }
    BOOL IsWaiting() const { return m_bWaiting; }
    const CRecipeElement& GetRecipe() const { return m_recipe; }
    const CRecipeItemArray& GetSlots() const { return m_slots; }
    const CRecipeItemArray& GetResults() const { return m_results; }
    CGridProduceChild& GetCandidateGrid() { return m_candidates; }
    CGridProduceChild& GetSlotGrid() { return m_slotGrid; }
    CGridProduceChild& GetResultGrid() { return m_resultGrid; }
    int GetMaterialX() const { return m_nMaterialX; }

private:
    void RequestItemDetails();
    void CreateControls();
    void DrawStaticParts();
    void DrawMaterials();
    void DrawPointBar(BOOL withCost);
    void ShowTips();
    // Every held entry of the recipe's materials, sorted.
    CRecipeItemArray MatchingItems() const;
    // The recipe may be made at all: points and skill rank.
    BOOL IsAllowed() const;
    BOOL HoldsEnough(const CItemStuck& material) const;
    void EnableControl(int id, BOOL on);
    LONG CurrentPoints() const;
    DWORD OwnId() const;

    const CGameCore* m_pCore;
    CRySocket* m_pSocket;
    CDxWindow* m_pOwner = nullptr;
    CRecipeElement m_recipe;
    CRecipeData* m_pData = nullptr;
    CRecipeItemArray m_slots;
    CRecipeItemArray m_results;
    BOOL m_bBuilt = FALSE;
    BOOL m_bWaiting = FALSE;
    int m_nMaterialX = 0;
    CGridProduceChild m_candidates;
    CGridProduceChild m_slotGrid;
    CGridProduceChild m_resultGrid;
};
