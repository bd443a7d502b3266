// The first window of production: the recipes of the recipe book the player
// used, one row each (book, recipe, skill and required rank). Starting a
// recipe hides the list, opens the work bench (CProduceWindow) for it and
// asks the server for the production data, which this window keeps for the
// whole command and updates with every answer: the data, the details of
// the held items and the production results.
#pragma once

#include "game/model/recipes.h"
#include "ui/commandwindow.h"
#include "ui/selectlist.h"
#include "windows/shop/producewindow.h"

class CGameCore;
class CRySocket;

class CListRecipeItem : public CSelectListItem {
public:
    CListRecipeItem(const CGameCore* core, const CRecipeElement* recipe, LONG bookId);
    void BuildParts(const RECT& rect, CRyDrawLink* list) override;
    const CRecipeElement& GetRecipe() const { return *m_pRecipe; }

private:
    const CGameCore* m_pCore;
    const CRecipeElement* m_pRecipe;
    LONG m_nBookId;
};

class CListRecipeChild : public CListBaseChild {
    DECLARE_DYNAMIC(CListRecipeChild)
public:
    CListRecipeChild() : CListBaseChild(48) {}
    ~CListRecipeChild() override;
    void SetRecipes(const CGameCore* core, const CRecipeArray& recipes, LONG bookId);
    const CRecipeArray& GetRecipes() const { return m_recipes; }
    void OnHoverItem(CSelectListItem* row) override;

private:
    CRecipeArray m_recipes;
};

class CSelectRecipeWindow : public CCommandBaseWindow {
    DECLARE_DYNAMIC(CSelectRecipeWindow)
public:
    enum { WINDOW_ID = 30054, ID_PRODUCE = 12000, ID_CANCEL = 12001, ID_LIST = 14000 };

    CSelectRecipeWindow(const CGameCore* core, CRySocket* socket, const CRecipeManager* recipes, LONG bookId);
    ~CSelectRecipeWindow() override;

    using CCommandBaseWindow::Create;
    BOOL Create(CDxWindow* parent);
    const char* GetWindowClassName() const override { return "CSelectRecipeWindow"; }
    int Close(int withSound) override;
    void OnCreate() override;
    void OnCommand(int id, int code, int value) override;
    // The controller's deliveries: the production data, the item details
    // and the production results.
    BOOL OnWindowAnswer(const SCommandWindowAnswer& answer) override;

    // 1 taken (or not the window's), 0 refused: the command ends.
    int OnRecipeData(const CRecipeData& data, BOOL detailsFollow, int serial, int result);
    int OnItemDetails(const CRecipeItemArray& items);
    int OnProduceResult(const CRecipeResultItem& result, int serial);

    void ProduceSelected();
    void StartProduce(int index);

    LONG GetBookId() const { return m_nBookId; }
    LONG GetCurrentRecipe() const { return m_nCurrentRecipe; }
    CRecipeData& GetData() { return m_data; }
    const CRecipeArray& GetRecipes() const { return m_recipes; }
    CListRecipeChild& GetList() { return m_list; }
    CProduceWindow& GetProduceWindow() { return m_produce; }
    BOOL IsProducing() const { return m_produce.HasParentOrChild(); }

private:
    void BackToList();

    const CGameCore* m_pCore;
    CRySocket* m_pSocket;
    const CRecipeManager* m_pRecipes;
    LONG m_nBookId;
    LONG m_nCurrentRecipe = 0;
    CRecipeData m_data;
    CRecipeArray m_recipes;
    CListRecipeChild m_list;
    CProduceWindow m_produce;
};
