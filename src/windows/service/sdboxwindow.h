// The safe-deposit box: items move between the box at the bank and the
// belongings, with counts, stack limits and a fee on what leaves the box,
// and the new belongings are committed in one request. The window is
// opened with both lists' keys only and fetches the details in batches of
// 17 before it shows anything.
#pragma once

#include <vector>

#include "game/model/bankdata.h"
#include "ui/calcwindow.h"
#include "ui/commandwindow.h"
#include "ui/selectgrid.h"
#include "windows/common/detailfetch.h"

class CGameCore;

class CGridSDBoxItem : public CSelectGridItem {
public:
    static constexpr D3DCOLOR kGrey = 0xFF909090;
    CGridSDBoxItem(const CSDBoxItem* entry, DWORD index);
    void BuildParts(const RECT& cell, CRyDrawLink* list) override;
    const CSDBoxItem& GetEntry() const { return *m_pEntry; }

private:
    const CSDBoxItem* m_pEntry;
};

// Shows its own copy of a list; a cell's user data is its index there.
class CGridSDBoxChild : public CSelectGridChild {
    DECLARE_DYNAMIC(CGridSDBoxChild)
public:
    CGridSDBoxChild() : CSelectGridChild(50, 50, 48, 48) {}
    ~CGridSDBoxChild() override;
    void Fill(const CSDBoxItemArray& entries);
    const CSDBoxItem* GetEntry(DWORD index) const;
    const CSDBoxItemArray& GetEntries() const { return m_entries; }
    void OnHoverItem(CSelectGridItem* item) override;

private:
    CSDBoxItemArray m_entries;
};

class CSDBoxWindow : public CCommandBaseWindow {
    DECLARE_DYNAMIC(CSDBoxWindow)
public:
    enum {
        WINDOW_ID = 30060,
        ID_OK = 12000,
        ID_CANCEL = 12001,
        ID_BOX = 10060,
        ID_HAVE = 10061,
        ID_CALC_OUT = 20061,
        ID_CALC_IN = 20062,
        BATCH = 17,
        BOX_ENTRIES = 50,
        BOX_STACK = 200,
        HAVE_STACK = 999,
        // The commit's table holds no more belongings entries.
        COMMIT_ENTRIES = 30,
    };
    enum : DWORD { ID_FIGURES = 0x80000000u };

    // detailsFollow: the server sends the details unasked.
    CSDBoxWindow(const CGameCore* core, const CSDBoxData& data, BOOL detailsFollow);
    ~CSDBoxWindow() override;

    using CCommandBaseWindow::Create;
    BOOL Create(CDxWindow* parent);
    const char* GetWindowClassName() const override { return "CSDBoxWindow"; }
    int Close(int withSound) override;
    void OnCreate() override;
    void OnCommand(int id, int code, int value) override;
    void OnTimer(DWORD ms) override;
    BOOL OnWindowAnswer(const SCommandWindowAnswer& answer) override;

    // 1 taken (or not the window's), 0 refused: the command ends.
    int ApplyItemDetails(const CSDBoxItemArray& box, const CSDBoxItemArray& have, int serial, int result);
    // Moves n pieces of the entry out of the box / into it.
    void TakeOut(const CSDBoxItem& entry, LONG count);
    void PutIn(const CSDBoxItem& entry, LONG count);
    void Commit();

    BOOL IsBuilt() const { return m_bBuilt; }
    int GetCapacity() const { return m_nCapacity; }
    const CSDBoxItemArray& GetBox() const { return m_box; }
    const CSDBoxItemArray& GetHave() const { return m_have; }
    CGridSDBoxChild& GetBoxGrid() { return m_boxGrid; }
    CGridSDBoxChild& GetHaveGrid() { return m_haveGrid; }
    CRyCalcWin& GetCalculator() { return m_calc; }
    // What is taken out of the box, priced at the fee rate.
    DWORD GetFee() const;
    BOOL CanCommit() const;

private:
    int RequestDetails(const std::vector<int>& batch);
    void Build();
    void Refresh();
    void UpdateMovable();
    DWORD GetPurse() const;
    void Click(int grid, DWORD index);
    void OpenCalculator(int grid, DWORD index, LONG maximum);
    void CloseCalculator();
    static void Move(CSDBoxItemArray& from, CSDBoxItemArray& to, const CSDBoxItem& entry, LONG count);

    const CGameCore* m_pCore;
    CSDBoxItemArray m_box;
    CSDBoxItemArray m_have;
    CSDBoxItemArray m_snapshot;
    int m_nCapacity = 0;
    int m_nFeeRate = 0;
    LONG m_nCurrentShip = 0;
    int m_nBoxKeys = 0;
    BOOL m_bBuilt = FALSE;
    CDetailFetch m_fetch{*this, BATCH};
    CGridSDBoxChild m_boxGrid;
    CGridSDBoxChild m_haveGrid;
    CRyCalcWin m_calc;
    CSDBoxItem m_calcEntry;
};
