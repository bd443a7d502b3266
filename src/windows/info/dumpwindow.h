// The dump window: the player picks items, or parts of stacks, from copies
// of the bag's items and throws them away in one request. Ship claims join
// only while the check box is on. It is a member of the belongings window,
// shown in its place, and reports its closing to it.
#pragma once

#include "game/model/belongings.h"
#include "ui/calcwindow.h"
#include "ui/commandwindow.h"
#include "windows/info/belongingsgrid.h"

class CDumpWindow : public CCommandBaseWindow {
    DECLARE_DYNAMIC(CDumpWindow)
public:
    enum {
        WINDOW_ID = 30095,
        ID_SUBMIT = 12000,
        ID_CANCEL = 12001,
        ID_CLAIMS = 12002,
        ID_BAG = 20040,
        ID_DUMP = 20041,
        ID_CALC = 20061,
    };
    int GetCloseCommandId() const override { return ID_CANCEL; }
    enum : DWORD { ID_COUNT = 0x90000000u };

    CDumpWindow();
    ~CDumpWindow() override;

    // Copies the record and the bag's wrappers (group 2 left out) and
    // creates the window under its owner.
    BOOL CreateFrom(CDxWindow* owner, const CBelongingsData& data, const CHaveItemList& bag);
    const char* GetWindowClassName() const override { return "CDumpWindow"; }
    int Close(int withSound) override;
    void OnCreate() override;
    void OnCommand(int id, int code, int value) override;
    void OnTimer(DWORD ms) override;

    void MoveToDump(CItemBaseData* item, LONG count);
    void MoveBack(CItemBaseData* item);
    void Submit();

    BOOL GetIncludeClaims() const { return m_bIncludeClaims; }
    const CHaveItemList& GetBag() const { return m_bag; }
    const CHaveItemList& GetDumpList() const { return m_dumpList; }
    CGridDumpChild& GetBagGrid() { return m_bagGrid; }
    CGridDumpChild& GetDumpGrid() { return m_dumpGrid; }
    CRyCalcWin& GetCalculator() { return m_calc; }

private:
    void Refill();
    void UpdateCount();
    void SetIncludeClaims(BOOL on);
    void OpenCalculator(CItemBaseData* item, DWORD index);
    void CloseCalculator();

    CDxWindow* m_pOwner = nullptr;
    BOOL m_bIncludeClaims = FALSE;
    CBelongingsData m_data;
    CHaveItemList m_bag;
    CHaveItemList m_dumpList;
    CGridDumpChild m_bagGrid;
    CGridDumpChild m_dumpGrid;
    CRyCalcWin m_calc;
    CItemBaseData* m_pCalcItem = nullptr;
};
