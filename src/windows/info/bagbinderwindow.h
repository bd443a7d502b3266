// The bag binder window: consumables, lottery tickets and documents
// (recommendation letters, recipe notes, treasure maps) move between the
// bag and the bag binder, which holds them outside the bag's 50 slots; the
// binder's complete new contents are saved in one request. It is a member
// of the belongings window, shown in its place.
#pragma once

#include "game/model/belongings.h"
#include "ui/calcwindow.h"
#include "ui/commandwindow.h"
#include "ui/selectgrid.h"

// What the belongings window hands over: the bag's consumables and
// documents, the binder's, the slots the bag uses and the binder's stacks.
struct CBagBinderData {
    CBagBinderItemArray bagConsumables;
    CBagBinderItemArray bagDocuments;
    CBagBinderItemArray binderConsumables;
    CBagBinderItemArray binderDocuments;
    LONG slotsUsed = 0;
    LONG binderSlots = 0;
};

class CGridBagBinderItem : public CSelectGridItem {
public:
    explicit CGridBagBinderItem(const COtherItem* item, DWORD index);
    void BuildParts(const RECT& cell, CRyDrawLink* list) override;
    const COtherItem& GetItem() const { return *m_pItem; }

private:
    const COtherItem* m_pItem;
};

// Shows its own copy of an array; a cell's user data is its index there.
class CGridBagBinderChild : public CSelectGridChild {
    DECLARE_DYNAMIC(CGridBagBinderChild)
public:
    CGridBagBinderChild() : CSelectGridChild(50, 50, 48, 48) {}
    ~CGridBagBinderChild() override;
    void SetItems(const CBagBinderItemArray& items);
    const COtherItem* GetEntry(DWORD index) const;
    const CBagBinderItemArray& GetEntries() const { return m_items; }
    void OnHoverItem(CSelectGridItem* item) override;

private:
    CBagBinderItemArray m_items;
};

class CBagBinderWindow : public CCommandBaseWindow {
    DECLARE_DYNAMIC(CBagBinderWindow)
public:
    enum {
        WINDOW_ID = 10060,
        ID_SUBMIT = 12000,
        ID_CANCEL = 12001,
        ID_FILL = 12002,
        ID_BAG_CONSUMABLES = 10060,
        ID_BAG_DOCUMENTS = 10061,
        ID_BINDER_CONSUMABLES = 10062,
        ID_BINDER_DOCUMENTS = 10063,
        ID_CALC_IN = 20061,
        ID_CALC_OUT = 20062,
        STACK = 200,
        DOCUMENTS = 16,
        BAG_SLOTS = 50,
    };
    int GetCloseCommandId() const override { return ID_CANCEL; }
    enum : DWORD { ID_COUNT = 0x80000000u };

    CBagBinderWindow();
    ~CBagBinderWindow() override;

    BOOL CreateFrom(CDxWindow* owner, int windowId, const CBagBinderData& data);
    const char* GetWindowClassName() const override { return "CBagBinderWindow"; }
    int Close(int withSound) override;
    void OnCreate() override;
    void OnCommand(int id, int code, int value) override;

    void MoveToBinder(const COtherItem& item, LONG count);
    void MoveToBelongings(const COtherItem& item, LONG count);
    void MoveDocumentIn(const COtherItem& item);
    void MoveDocumentOut(const COtherItem& item);
    void FillStacks();
    BOOL CanFill() const;
    BOOL CanSubmit() const;
    void Submit();

    const CBagBinderData& GetData() const { return m_data; }
    CGridBagBinderChild& GetGrid(int index) { return m_grids[index]; }
    CRyCalcWin& GetCalculator() { return m_calc; }

private:
    void Refresh();
    void UpdateAvailability();
    void OpenCalculator(const COtherItem& item, DWORD index, LONG maximum, int id);
    void CloseCalculator();

    CDxWindow* m_pOwner = nullptr;
    CBagBinderData m_data;
    CBagBinderItemArray m_openingConsumables;
    CBagBinderItemArray m_openingDocuments;
    CGridBagBinderChild m_grids[4];
    CRyCalcWin m_calc;
    COtherItem m_calcItem;
};
