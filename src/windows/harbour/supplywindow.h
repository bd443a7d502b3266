// The harbour's supply window: the four supply goods in a list, amount
// buttons (1, 5, 10, 50) for the good picked, the supplies as they would be
// after the purchase, the hold against the capacity, the days the first two
// goods last the crew and the price against the player's money. Buying
// sends the four amounts added; the controller then waits for the answer.
#pragma once

#include "game/model/supplydata.h"
#include "ui/commandwindow.h"
#include "ui/selectgrid.h"
#include "ui/selectlist.h"

// ---- The goods list -------------------------------------------------------------------------------

class CListSupplyItem : public CSelectListItem {
public:
    CListSupplyItem(const CSupplyGoodsData* data, DWORD index);
    void BuildParts(const RECT& rect, CRyDrawLink* list) override;
    const CSupplyGoodsData* GetData() const { return m_pData; }

private:
    const CSupplyGoodsData* m_pData;
};

class CListSupplyChild : public CListBaseChild {
    DECLARE_DYNAMIC(CListSupplyChild)
public:
    enum { ROW_HEIGHT = 48, MIN_ROW_WIDTH = 184, NAME_X = 52 };
    CListSupplyChild() : CListBaseChild(ROW_HEIGHT) {}
    ~CListSupplyChild() override;
    // One row per record of the owner's list (kept by pointer).
    void SetList(const CSupplyGoodsDataList& list);
    static int RowWidth(const CSupplyGoodsData& data);
};

// ---- The amount and after grids ---------------------------------------------------------------------

class CGridSupplyAmtItem : public CSelectGridItem {
public:
    CGridSupplyAmtItem(const CSupplyAmtData* data, DWORD index);
    void BuildParts(const RECT& cell, CRyDrawLink* list) override;
    const CSupplyAmtData* GetData() const { return m_pData; }

private:
    const CSupplyAmtData* m_pData;
};

class CGridSupplyAmtChild : public CSelectGridChild {
    DECLARE_DYNAMIC(CGridSupplyAmtChild)
public:
    CGridSupplyAmtChild() : CSelectGridChild(50, 50, 48, 48) {}
    ~CGridSupplyAmtChild() override;
    void SetList(const CSupplyAmtDataList& list);
};

class CGridSupplyAfterItem : public CSelectGridItem {
public:
    CGridSupplyAfterItem(const CSupplyAfterData* data, DWORD index);
    void BuildParts(const RECT& cell, CRyDrawLink* list) override;
    const CSupplyAfterData* GetData() const { return m_pData; }

private:
    const CSupplyAfterData* m_pData;
};

class CGridSupplyAfterChild : public CSelectGridChild {
    DECLARE_DYNAMIC(CGridSupplyAfterChild)
public:
    CGridSupplyAfterChild() : CSelectGridChild(50, 50, 48, 48) {}
    ~CGridSupplyAfterChild() override;
    void SetList(const CSupplyAfterDataList& list);
    // The good's price, amount added and days over the cell.
    void OnHoverItem(CSelectGridItem* item) override;
};

// ---- The window -------------------------------------------------------------------------------------

class CSelectSupplyWindow : public CCommandBaseWindow {
    DECLARE_DYNAMIC(CSelectSupplyWindow)
public:
    enum { WINDOW_ID = 30018, COMMAND_CODE = 14, WIDTH = 608, HEIGHT = 346 };
    enum {
        ID_BUY = 12000,
        ID_CANCEL = 12001,
        ID_FILL_REMEMBERED = 12002,
        ID_REMEMBER = 12003,
        ID_CLEAR = 12004,
        ID_AUTO_FILL = 12005,
        ID_GOODS = 20028,
        ID_AMOUNTS = 20029,
        ID_AFTER = 20030,
    };
    int GetCloseCommandId() const override { return ID_CANCEL; }
    enum : DWORD { VALUES_ID = 0x80000000u, HOLD_ID = 0x90000000u, TIP_BIT = 0x10000000u };
    enum { USER_HOLD = 1, USER_MONEY = 2, MAX_DAYS = 999 };
    static constexpr LONG kSupplyIds[4] = {1400100, 1400200, 1400300, 1400400};
    static constexpr LONG kAmounts[4] = {1, 5, 10, 50};

    // The supply information; it must hold the four goods.
    explicit CSelectSupplyWindow(const CSupplyData& data);
    ~CSelectSupplyWindow() override;

    using CCommandBaseWindow::Create;
    BOOL CreateCentered(CDxWindow* parent);
    const char* GetWindowClassName() const override { return "CSelectSupplyWindow"; }
    void OnCreate() override;
    void OnCommand(int id, int code, int value) override;
    int Close(int withSound) override;
    void OnTimer(DWORD ms) override;

    void Refresh();
    void SelectGoods(LONG goodsId);
    void AddAmount(LONG goodsId, LONG amount);
    void ClearGood(LONG goodsId);
    void FillRemembered();
    void Remember();
    void ClearAll();
    void AutoFill();
    void Buy();

    LONG GetCapacity() const { return SHORT(m_data.m_wValues[0]); }
    LONG GetFleetLoad() const { return m_data.m_wValues[1]; }
    LONG GetSailors() const { return m_data.m_wValues[2]; }
    LONG GetSuppliesOnBoard() const;
    LONG GetSuppliesAdded() const;
    LONG GetOtherLoad() const { return GetFleetLoad() - GetSuppliesOnBoard(); }
    LONG GetHoldTotal() const { return GetOtherLoad() + GetSuppliesOnBoard() + GetSuppliesAdded(); }
    // min((on board + added) x 10 / sailors, 999); fewer than two sailors
    // count as one.
    static LONG DaysOf(LONG total, LONG sailors);
    LONG GetDaysAfter() const { return m_nDaysAfter; }
    LONGLONG GetTotalPrice() const { return m_llTotalPrice; }
    LONG GetSelectedGoods() const { return m_nSelected; }
    BOOL CanBuy() const;

    const CSupplyAfterDataList& GetAfter() const { return m_after; }
    const CSupplyAmtDataList& GetAmountList() const { return m_amounts; }
    CListSupplyChild& GetGoodsList() { return m_goodsList; }
    CGridSupplyAmtChild& GetAmountGrid() { return m_amountGrid; }
    CGridSupplyAfterChild& GetAfterGrid() { return m_afterGrid; }

private:
    void DrawStatic();
    void DrawValues();
    void UpdateTips();
    static DWORD PlayerMoney();

    CSupplyData m_data;
    CSupplyGoodsDataList m_goods;
    CSupplyAmtDataList m_amounts;
    CSupplyAfterDataList m_after;
    CListSupplyChild m_goodsList;
    CGridSupplyAmtChild m_amountGrid;
    CGridSupplyAfterChild m_afterGrid;
    LONG m_nSelected = 0;
    LONG m_nDaysAfter = 0;
    LONGLONG m_llTotalPrice = 0;
};
