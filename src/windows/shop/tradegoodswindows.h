// The trade shop's two command windows. The buy window plans packages of
// the shop's goods into the fleet's hold and sends the plan; the sell
// window moves held cargo, whole or in part, to a sale list and sends it.
// Both first fetch the details of the goods and cargo known only by key
// (at most 50 keys of each kind a request, one request at a time), and both
// offer the one-time price-factor request.
#pragma once

#include <vector>

#include "game/model/marketgoods.h"
#include "ui/calcwindow.h"
#include "ui/commandwindow.h"
#include "windows/shop/tradegrids.h"

class ICommandSends;

// What both windows share: the opening record's hold and price-factor
// values, the details road, the hold row, the action gauge and its
// overlay, the hover tip and the price-factor request.
class CTradeGoodsWindowBase : public CCommandBaseWindow {
public:
    enum { ID_ACT = 12000, ID_CLOSE = 12001 };
    enum : DWORD { VALUES_ID = 0x80000000 };
    enum { MAX_KEYS = 50, MESSAGE_SEND_FAILED = 1139 };
    enum { STATE_NOT_ASKED = 0, STATE_ASKED = 1, STATE_RECEIVED = 2 };
    enum { PRICE_FACTOR_HIDDEN = 100 };

    explicit CTradeGoodsWindowBase(const SCommandWindowInit& init);

    const char* GetWindowClassName() const override { return m_strClass; }
    int GetCloseCommandId() const override { return ID_CLOSE; }
    int Close(int withSound) override;
    void OnTimer(DWORD ms) override;
    // The action button submits and the price-factor button asks for the
    // factor (its hover codes show the gauge); the rest goes on to the
    // command window.
    void OnCommand(int id, int code, int value) override;
    // The window's plan goes to the controller.
    virtual void Submit() = 0;

    // 0: some entry is still to be asked for, 1: asked and waited for, 2:
    // every entry received.
    virtual int GetDetailsState() const = 0;
    // Asks for the next entries; 1 when something was sent or nothing was
    // left to ask, 0 when the request could not be sent (the entries are
    // no longer marked as asked and the error box shows).
    virtual int RequestDetails() = 0;
    // Sends the price-factor request: the window waits disabled for the
    // answer when it went out.
    int RequestPriceFactor();
    // The answer: state, cost and the factor in percent.
    void OnPriceFactor(int state, int cost, int factor);
    // The price-factor answer delivered to the window: its values handed
    // to OnPriceFactor when there are enough of them; answers TRUE.
    BOOL TakePriceFactorAnswer(const SCommandWindowAnswer& answer);
    // The gauge overlay of the price-factor button's hover codes 1 to 3.
    void OnPriceFactorHover(int code, int flag);
    virtual void Refresh() = 0;
    virtual void DrawValues() = 0;

    BOOL IsBuilt() const { return m_bBuilt; }
    BOOL IsWaitingForPriceFactor() const { return m_bPriceWait; }
    int GetPriceFactorState() const { return m_nPriceState; }
    int GetPriceFactorCost() const { return m_nPriceCost; }
    CRyActBar* GetActBar() const { return m_pActBar; }
    // The player's gold (0 without a character).
    static DWORD GetPlayerGold();

protected:
    // Submits with no list: the command ends without a request.
    virtual void SubmitNothing() = 0;
    virtual int SendPriceFactorRequest(ICommandSends& controller) = 0;
    virtual void ApplyPriceFactor(int factor) = 0;
    virtual void OnBuilt() = 0;
    // The load the hold row shows.
    virtual DWORD GetShownLoad() const = 0;
    virtual POINT GetHoldRowPoint() const = 0;
    virtual POINT GetActBarPoint() const = 0;
    virtual int GetPriceButtonId() const = 0;
    // The serial of a details request: 1 when it was sent and is now
    // waited for; 0 when it was not sent (the error box shows 1139).
    int TakeRequestSerial(int serial);
    // The hold row, the cargo bar and the action gauge.
    void DrawHold(CRyDrawLink& list);
    void UpdatePriceButton();
    void ShowHoverTip();

    const char* m_strClass;
    BOOL m_bBuilt = FALSE;
    BOOL m_bPriceWait = FALSE;
    DWORD m_dwCapacity = 0, m_dwLoad = 0, m_dwFirstLoad = 0;
    int m_nPriceState = PRICE_FACTOR_HIDDEN;
    int m_nPriceCost = 0;
    CRyActBar* m_pActBar = nullptr;
    BOOL m_bActOverlay = FALSE;
};

// ---- The buy window -------------------------------------------------------------------------

class CSelectTradeGoodsBuyWindow : public CTradeGoodsWindowBase {
    DECLARE_DYNAMIC(CSelectTradeGoodsBuyWindow)
public:
    enum { WINDOW_ID = 30006, COMMAND_CODE = 16, WIDTH = 724, HEIGHT = 384 };
    enum { ID_CANCEL_ALL = 12002, ID_PRICE = 12003, ID_GOODS = 20010, ID_CARGO = 20011, ID_PACKAGES = 20015 };
    enum { MAX_GOODS_KINDS = 15 };

    explicit CSelectTradeGoodsBuyWindow(const SCommandWindowInit& init);
    ~CSelectTradeGoodsBuyWindow() override;

    using CCommandBaseWindow::Create;
    BOOL Create(CDxWindow* parent);
    void OnCreate() override;
    void OnCommand(int id, int code, int value) override;
    BOOL OnWindowAnswer(const SCommandWindowAnswer& answer) override;

    int GetDetailsState() const override;
    int RequestDetails() override;
    // A details answer: 1 taken or ignored, 0 refused (the command ends).
    int OnGoodsDetails(const CTradeGoodsBuyData::CShopGoodsArray& shop, const CTradeGoodsBuyData::CShipGoodsArray& ship,
                       int serial, int result);
    void Refresh() override;
    void DrawValues() override;
    BOOL HasRoomForGoods() const;
    void AddPackage(const CShopTradePackage& package, LONG count);
    BOOL CanBuy() const;
    void CancelGoods(CTradeShipData* entry);
    void CancelAll();
    // Buy: the plan goes to the controller (no list when nothing is
    // planned).
    void Submit() override;
    void SelectGoods(LONG goodsId);

    LONG GetSelectedGoodsId() const { return m_nSelectedGoods; }
    LONGLONG GetTotalPrice() const { return m_llTotalPrice; }
    DWORD GetTotalLoad() const { return m_dwTotalLoad; }
    const CTradeShipDataList& GetCargo() const { return m_cargo; }
    const CTradeShopDataList& GetShopData() const { return m_shopData; }
    const CShopTradePackageList& GetPackages() const { return m_packages; }
    const CTradeGoodsBuyData::CShopGoodsArray& GetShopGoods() const { return m_shopGoods; }
    const CTradeGoodsBuyData::CShipGoodsArray& GetShipGoods() const { return m_shipGoods; }
    CTradeShipData* FindCargo(LONG goodsId) const;
    CListTradeChild& GetGoodsList() { return m_goodsList; }
    CGridTradeChild& GetCargoGrid() { return m_cargoGrid; }
    CGridTradePackageChild& GetPackageGrid() { return m_packageGrid; }

protected:
    void SubmitNothing() override;
    int SendPriceFactorRequest(ICommandSends& controller) override;
    void ApplyPriceFactor(int factor) override;
    void OnBuilt() override;
    DWORD GetShownLoad() const override { return m_dwTotalLoad; }
    POINT GetHoldRowPoint() const override { return POINT{620, 264}; }
    POINT GetActBarPoint() const override { return POINT{416, 290}; }
    int GetPriceButtonId() const override { return ID_PRICE; }

private:
    void AddShopData(const CTradeGoodsBuyData::CShopGoods& goods);
    void AddCargoEntry(const CTradeGoodsBuyData::CShipGoods& goods);
    void FillGoodsList();
    // Gives the entry's planned units back to the shop's stock and clears
    // the plan; an entry made by the plan alone is removed. 1 when removed.
    int CancelEntry(CTradeShipData* entry);

    int m_nCaptionHeight = 0;
    LONG m_nSelectedGoods = 0;
    LONGLONG m_llTotalPrice = 0;
    DWORD m_dwTotalLoad = 0;
    CTradeGoodsBuyData::CShopGoodsArray m_shopGoods;
    CTradeGoodsBuyData::CShipGoodsArray m_shipGoods;
    CTradeShipDataList m_cargo;
    CTradeShopDataList m_shopData;
    CShopTradePackageList m_packages;
    CListTradeChild m_goodsList;
    CGridTradeChild m_cargoGrid;
    CGridTradePackageChild m_packageGrid;
};

// ---- The sell window ------------------------------------------------------------------------

class CSelectTradeGoodsSellWindow : public CTradeGoodsWindowBase {
    DECLARE_DYNAMIC(CSelectTradeGoodsSellWindow)
public:
    enum { WINDOW_ID = 30007, COMMAND_CODE = 17, WIDTH = 664, HEIGHT = 386 };
    enum {
        ID_MOVE_ALL = 12002,
        ID_RETURN_ALL = 12003,
        ID_PRICE = 12004,
        ID_OPTION_WHOLE = 12005,
        ID_OPTION_PART = 12006,
        ID_HELD = 20010,
        ID_SALE = 20011,
        ID_CALC = 20061,
    };
    enum : DWORD { FLAG_ASK_AMOUNT = 8 };
    static constexpr LONGLONG kGoldLimit = 100000000;

    explicit CSelectTradeGoodsSellWindow(const SCommandWindowInit& init);
    ~CSelectTradeGoodsSellWindow() override;

    using CCommandBaseWindow::Create;
    BOOL Create(CDxWindow* parent);
    void OnCreate() override;
    void OnCommand(int id, int code, int value) override;
    BOOL OnWindowAnswer(const SCommandWindowAnswer& answer) override;

    int GetDetailsState() const override;
    int RequestDetails() override;
    int OnEntryDetails(const CTradeGoodsSellData::CShipGoodsArray& entries, int serial, int result);
    void Refresh() override;
    void DrawValues() override;
    void MoveToSale(CTradeSellShipData* entry, WORD amount, BOOL refresh);
    void ReturnFromSale(CTradeSellShipData* entry, BOOL refresh);
    void MoveAllToSale();
    void ReturnAllFromSale();
    // A held entry clicked at the cell's rectangle (client coordinates).
    void AskAmount(CTradeSellShipData* entry, const RECT& cell);
    BOOL CanSell() const;
    void UpdateAmountOptionButtons();
    void Submit() override;

    LONGLONG GetSaleTotal() const { return m_llSaleTotal; }
    LONGLONG GetProfit() const { return m_llProfit; }
    DWORD GetLoadAfterSale() const { return m_dwLoadAfterSale; }
    const CTradeSellShipDataList& GetHeld() const { return m_held; }
    const CTradeSellShipDataList& GetSale() const { return m_sale; }
    const CTradeGoodsSellData::CShipGoodsArray& GetEntries() const { return m_entries; }
    CRyCalcWin& GetCalculator() { return m_calc; }
    CGridTradeSellChild& GetHeldGrid() { return m_heldGrid; }
    CGridTradeSellChild& GetSaleGrid() { return m_saleGrid; }

protected:
    void SubmitNothing() override;
    int SendPriceFactorRequest(ICommandSends& controller) override;
    void ApplyPriceFactor(int factor) override;
    void OnBuilt() override { Refresh(); }
    DWORD GetShownLoad() const override { return m_dwLoadAfterSale; }
    POINT GetHoldRowPoint() const override { return POINT{220, 264}; }
    POINT GetActBarPoint() const override { return POINT{356, 290}; }
    int GetPriceButtonId() const override { return ID_PRICE; }

private:
    void AddHeldEntry(const CTradeGoodsSellData::CShipGoods& entry);
    void CloseCalculator();

    DWORD m_dwLoadAfterSale = 0;
    LONGLONG m_llSaleTotal = 0;
    LONGLONG m_llProfit = 0;
    CTradeGoodsSellData::CShipGoodsArray m_entries;
    CTradeSellShipDataList m_held;
    CTradeSellShipDataList m_sale;
    CGridTradeSellChild m_heldGrid;
    CGridTradeSellChild m_saleGrid;
    CRyCalcWin m_calc;
};
