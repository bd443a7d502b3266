// The equipment shop's two command windows. The buy window puts shop items
// (or an amount of a countable item) into a cart of at most five entries
// and buys it into the belongings; the sell window moves held items, whole
// or in part, to a sale list and sells it. Both first fetch the details of
// the items the opening record knows only by id or key (at most 17 a
// request, one request at a time).
#pragma once

#include "game/model/equipshopdata.h"
#include "ui/calcwindow.h"
#include "ui/commandwindow.h"
#include "windows/shop/equipgrids.h"
#include "windows/shop/equiptrywindow.h"

// What both windows share: the details road, the hover tip, the close
// sound and the values' primitives.
class CEquipShopWindowBase : public CCommandBaseWindow {
public:
    enum { ID_ACT = 12000, ID_CLOSE = 12001, ID_CALC = 20061 };
    enum : DWORD { TOTAL_ID = 0x80000000, SLOTS_ID = 0x90000000, HOVER_ID = 0x10000000 };
    enum { MAX_DETAILS = 17, MESSAGE_SEND_FAILED = 1139, SLOT_LIMIT = 50, COUNT_LIMIT = 200 };

    explicit CEquipShopWindowBase(const SCommandWindowInit& init);

    const char* GetWindowClassName() const override { return m_strClass; }
    int Close(int withSound) override;
    void OnTimer(DWORD ms) override;

    BOOL IsBuilt() const { return m_bBuilt; }
    BOOL IsDetailsPending() const { return m_bPending; }
    // The player's gold (0 without a character).
    static DWORD GetPlayerGold();
    CRyCalcWin& GetCalculator() { return m_calc; }

protected:
    virtual BOOL LacksDetails() const = 0;
    // The request's serial (0 or -1: not sent).
    virtual int SendDetailsRequest() = 0;
    virtual void Build() = 0;
    // Submits with no list: the command ends without a request.
    virtual void SubmitNothing() = 0;
    void FinishAnswer();
    void CloseCalculator();
    // Removes the value primitives and draws the slots and total rows.
    void DrawRows(int slots, LONGLONG total, BOOL totalRed, POINT slotsAt, DWORD caption, POINT totalAt);
    void AddStaticRows(int goldRight, int goldBottom, UINT goldLayer);

    const char* m_strClass;
    BOOL m_bBuilt = FALSE;
    BOOL m_bPending = FALSE;
    CRyCalcWin m_calc;
};

// ---- The buy window -------------------------------------------------------------------------

class CSelectEquipItemBuyWindow : public CEquipShopWindowBase {
    DECLARE_DYNAMIC(CSelectEquipItemBuyWindow)
public:
    enum { WINDOW_ID = 30023, COMMAND_CODE = 19, WIDTH = 668, HEIGHT = 378 };
    enum { ID_TRY = 12002, ID_BUY_AND_COMMAND = 12003, ID_GOODS = 20000, ID_CART = 20001, ID_HELD = 20002 };
    enum { CART_LIMIT = 5, NEXT_COMMAND = 17 };

    // The try-on window dresses the preview in the looks the item table
    // gives.
    explicit CSelectEquipItemBuyWindow(const SCommandWindowInit& init, equipslots::LookIdOf looks = {});
    ~CSelectEquipItemBuyWindow() override;

    using CCommandBaseWindow::Create;
    BOOL Create(CDxWindow* parent);
    void OnCreate() override;
    void OnDestroy() override;
    void OnCommand(int id, int code, int value) override;
    BOOL OnWindowAnswer(const SCommandWindowAnswer& answer) override;

    // A details answer: 1 taken or ignored, 0 refused (the command ends).
    int OnItemDetails(const CEquipDataArray& shop, const CEquipDataArray& held, int serial, int result);
    BOOL CanAdd(const CEquipData& item) const;
    LONG RoomFor(const CEquipData& item) const;
    // A clicked shop item at the row's client rectangle.
    void PickShopItem(CEquipData* item, const RECT& row);
    void AddToCart(const CEquipData* item, LONG amount);
    void RemoveFromCart(CEquipData* item);
    BOOL CanBuyCart() const;
    LONGLONG GetCartTotal() const;
    int GetSlotsAfterPurchase() const;
    void DrawValues();
    // The cart to the controller (no list for an empty cart).
    void SubmitCart();
    // 12002 is enabled while the cart holds equipment.
    void UpdateTryButton();
    // The cart's equipment in the try-on window, this window hidden.
    void OpenTryOn();

    const CEquipDataList& GetCart() const { return m_cart; }
    const CEquipDataList& GetShopList() const { return m_shop; }
    const CEquipDataList& GetHeldList() const { return m_held; }
    const CSelectEquipItemBuyData& GetData() const { return m_data; }
    CListEquipChild& GetGoodsList() { return m_goodsList; }
    CGridEquipTradeChild& GetCartGrid() { return m_cartGrid; }
    CGridEquipHaveChild& GetHeldGrid() { return m_heldGrid; }
    CEquipTryWindow& GetTryWindow() { return m_try; }

protected:
    BOOL LacksDetails() const override;
    int SendDetailsRequest() override;
    void Build() override;
    void SubmitNothing() override;

private:
    BOOL CartHoldsEquipment() const;

    CSelectEquipItemBuyData m_data;
    CListEquipChild m_goodsList;
    CGridEquipTradeChild m_cartGrid;
    CGridEquipHaveChild m_heldGrid;
    CEquipTryWindow m_try;
    CEquipDataList m_cart;
    CEquipDataList m_shop;
    CEquipDataList m_held;
};

// ---- The sell window ------------------------------------------------------------------------

class CSelectEquipItemSellWindow : public CEquipShopWindowBase {
    DECLARE_DYNAMIC(CSelectEquipItemSellWindow)
public:
    int GetCloseCommandId() const override { return ID_CLOSE; }
    enum { WINDOW_ID = 30024, COMMAND_CODE = 20, WIDTH = 696, HEIGHT = 374 };
    enum { ID_HELD = 20000, ID_SALE = 20001 };
    static constexpr ULONGLONG kGoldLimit = 100000000;

    explicit CSelectEquipItemSellWindow(const SCommandWindowInit& init);
    ~CSelectEquipItemSellWindow() override;

    using CCommandBaseWindow::Create;
    BOOL Create(CDxWindow* parent);
    void OnCreate() override;
    void OnCommand(int id, int code, int value) override;
    BOOL OnWindowAnswer(const SCommandWindowAnswer& answer) override;

    int OnItemDetails(const CEquipDataArray& held, int serial, int result);
    // A clicked held item at the cell's client rectangle.
    void PickHeldItem(CEquipData* item, const RECT& cell);
    void MoveToSale(CEquipData* item, LONG amount);
    void ReturnFromSale(CEquipData* item);
    BOOL CanSellItems() const;
    LONGLONG GetSaleTotal() const;
    int GetSlotsAfterSale() const;
    void DrawValues();
    void SubmitSale();

    const CEquipDataList& GetHeldList() const { return m_held; }
    const CEquipDataList& GetSaleList() const { return m_sale; }
    CGridEquipTradeChild& GetHeldGrid() { return m_heldGrid; }
    CGridEquipTradeChild& GetSaleGrid() { return m_saleGrid; }

protected:
    BOOL LacksDetails() const override;
    int SendDetailsRequest() override;
    void Build() override;
    void SubmitNothing() override;

private:
    CSelectEquipItemSellData m_data;
    CGridEquipTradeChild m_heldGrid;
    CGridEquipTradeChild m_saleGrid;
    CEquipDataList m_held;
    CEquipDataList m_sale;
};
