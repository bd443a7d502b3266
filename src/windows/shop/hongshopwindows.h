// The company shop's two command windows and the other-stall window, its
// twin. The buy window lists the shop's
// exhibit with prices beside the player's cart, checks the purchase against
// the gold, the bag, the goods kinds and the hold, and sends it; it opens on
// the desktop or inside the company window, which it hands back to when the
// purchase went out or the window closed. The exhibit window shows the
// player's belongings against the shop's exhibit. Both first fetch the
// details of the items they were given by key (17 keys a request, one
// request at a time) and build their contents once all arrived.
#pragma once

#include <vector>

#include "game/commands/commandrecords.h"
#include "game/model/shopdata.h"
#include "ui/calcwindow.h"
#include "ui/commandwindow.h"
#include "ui/messagebox.h"
#include "windows/common/detailfetch.h"
#include "windows/shop/equiptrywindow.h"
#include "windows/shop/hongshopgrids.h"

// What the company shop's buy window and the other-stall window share: the
// offered entries fetched by key, the cart beside them with the limits of
// the bag, the goods kinds, the hold and the gold, the amount calculator
// and the purchase.
class CShopCartWindow : public CCommandBaseWindow {
public:
    enum { ID_BUY = 12000, ID_CLOSE = 12001, ID_EMPTY_CART = 12002, ID_TRY = 12003, ID_CALC = 20061 };
    int GetCloseCommandId() const override { return ID_CLOSE; }
    enum { MAX_KEYS = 17, BAG_LIMIT = 50, GOODS_KINDS_LIMIT = 15 };
    // The hover elements' user values: gold, hold, bag.
    enum { HOVER_GOLD = 0, HOVER_HOLD = 1, HOVER_BAG = 2 };
    enum : DWORD { VALUES_ID = 0x80000000, GOLD_ID = 0x40000000 };

    void OnDestroy() override;
    void OnTimer(DWORD ms) override;
    void OnCommand(int id, int code, int value) override;

    // A details answer: 1 taken or not this window's, 0 refused (a result
    // other than 1, or an item whose key was not asked for).
    int OnDetails(const CItemPtrList& items, int serial, int result);
    // 0 some key still to be asked, 1 asked and waited for, 2 all received.
    int GetFetchState() const;
    BOOL IsBuilt() const { return m_bBuilt; }

    void Refresh();
    void RefreshList();
    virtual void RefreshCartGrid() = 0;
    virtual BOOL IsBuyable(const CItemBaseData* entry) const = 0;
    virtual int CountBagAfter() const = 0;
    virtual int CountGoodsKindsAfter() const = 0;
    BOOL CanBuy() const;
    // n of the offered entry into the cart (nothing for n below 1 or above
    // the entry's count).
    void PutInCart(CItemBaseData* entry, LONG n);
    void TakeOutOfCart(CItemBaseData* entry);
    void ClearCart();
    // An offered row clicked: whole, with Ctrl held as much as the limit
    // allows, or through the amount calculator under the row.
    void ChooseShopEntry(DWORD index);
    // The most of the entry the cart can take: its count, for kinds 15 and
    // 21 capped by the count limit less what is held and carted.
    LONG GetMovableCount(const CItemBaseData& entry) const;
    // Buy: nothing while the button is disabled.
    void SendBuy();
    // The cart's equipment tried on over the buyer's worn pieces, this
    // window hidden until the try-on window closes.
    void OpenTryOn();
    BOOL CartHoldsEquipment() const;

    CRyCalcWin& GetCalculator() { return m_calc; }
    CEquipTryWindow& GetTryWindow() { return m_try; }
    const CDetailFetch& GetFetch() const { return m_fetch; }

protected:
    // The fetch over the offer's keys (announced keys are awaited).
    void StartFetch();
    // Buy (its face) and Close, Buy disabled, the focus to Close.
    void CreateButtons(DWORD buyFace);
    virtual CItemPtrList& Shop() = 0;
    virtual const CItemPtrList& Shop() const = 0;
    virtual CItemPtrList& Cart() = 0;
    virtual const CItemPtrList& Cart() const = 0;
    virtual const CShopOfferData& Offer() const = 0;
    virtual CIndexPackArray& Keys() = 0;
    // Asks for the keys' details: the request's serial, 0 or -1 unsent.
    virtual int SendDetails(const std::vector<CItemID>& keys) = 0;
    virtual void CreateChildren() = 0;
    virtual void RebuildShopList() = 0;
    virtual CListBaseChild& ShopList() = 0;
    virtual int ShopListId() const = 0;
    virtual int CartGridId() const = 0;
    virtual CItemBaseData* ShopRowEntry(DWORD index) const = 0;
    virtual CItemBaseData* CartCellEntry(DWORD index) const = 0;
    // Sends the cart's entries; the command may end (and the window with
    // it).
    virtual void Submit(const std::vector<SPricedKey>& entries) = 0;

    LONG HeldSupplies() const { return Offer().GetValue2(); }
    LONG HeldGoodsLoad() const { return LONG(Offer().GetValue3()) + Cart().SumKind16Quantity(); }
    LONG HoldCapacity() const { return Offer().GetValue4(); }

    BOOL m_bBuilt = FALSE;
    CRyCalcWin m_calc;
    CDetailFetch m_fetch{*this, MAX_KEYS};
    CEquipTryWindow m_try;

private:
    void BuildContents();
    void DrawStatic();
    void DrawValues();
    int RequestNextDetails(const std::vector<int>& batch);
    int OpenAmountCalc(POINT at, DWORD index);
    void CloseAmountCalc();
};

// The lists, the record and the two children of an offer-and-cart window.
template <class List, class Data, class ListChild, class GridChild>
class TShopCartWindow : public CShopCartWindow {
public:
    void RefreshCartGrid() override
    {
        if (m_cartGrid.HasParentOrChild()) m_cartGrid.Rebuild(m_cart, nullptr);
    }
    const Data& GetData() const { return m_data; }
    const List& GetCart() const { return m_cart; }
    GridChild& GetCartGrid() { return m_cartGrid; }

protected:
    CItemPtrList& Shop() override { return m_shop; }
    const CItemPtrList& Shop() const override { return m_shop; }
    CItemPtrList& Cart() override { return m_cart; }
    const CItemPtrList& Cart() const override { return m_cart; }
    const CShopOfferData& Offer() const override { return m_data; }
    CIndexPackArray& Keys() override { return m_data.GetPackList(); }
    // The offered list over (16, 40)-(292, 328) and the cart grid over
    // (344, 40)-(576, 160).
    void CreateChildren() override
    {
        if (!m_list.HasParentOrChild() && m_list.Create(RECT{16, 40, 292, 328}, 0x60, ShopListId(), this))
            m_list.ShowWindow(SHOW_NOACTIVATE);
        if (!m_cartGrid.HasParentOrChild() &&
            m_cartGrid.Create(RECT{344, 40, 576, 160}, 0x20, CartGridId(), this, GridChild::MODE_CART))
            m_cartGrid.ShowWindow(SHOW_NOACTIVATE);
    }
    void RebuildShopList() override
    {
        if (m_list.HasParentOrChild()) m_list.Rebuild(m_shop, &m_cart);
    }
    CListBaseChild& ShopList() override { return m_list; }
    CItemBaseData* ShopRowEntry(DWORD index) const override { return m_list.GetEntry(index); }
    CItemBaseData* CartCellEntry(DWORD index) const override { return m_cartGrid.GetEntry(index); }

    Data m_data;
    List m_shop;
    List m_cart;
    ListChild m_list;
    GridChild m_cartGrid;
};

class CHongShopBuyWindow
    : public TShopCartWindow<CHongShopItemList, CHongShopBuyData, CListHongShopChild, CGridHongShopChild> {
    DECLARE_DYNAMIC(CHongShopBuyWindow)
public:
    enum { WINDOW_ID = 30080, WIDTH = 596, HEIGHT = 374, COMMAND_CODE = 53 };
    enum { ID_SHOP_LIST = 20047, ID_CART = 20048 };

    CHongShopBuyWindow();
    ~CHongShopBuyWindow() override;

    // Copies the data and keeps the command code to hand back to the
    // hosting window (0 on the desktop); 596 x 374 centred.
    using CCommandBaseWindow::Create;
    BOOL Create(const CHongShopBuyData& data, CDxWindow* parent, int storedCode);
    void OnCreate() override;
    int Close(int withSound) override;
    BOOL OnWindowAnswer(const SCommandWindowAnswer& answer) override;

    // Kinds 15 and 21 only while the held and carted count of the id stays
    // below the count limit; everything else always.
    BOOL IsBuyable(const CItemBaseData* entry) const override;
    int CountBagAfter() const override;
    int CountGoodsKindsAfter() const override;

    int GetStoredCode() const { return m_nStoredCode; }
    const CHongShopItemList& GetShopEntries() const { return m_shop; }
    CListHongShopChild& GetShopList() { return m_list; }

protected:
    int SendDetails(const std::vector<CItemID>& keys) override;
    int ShopListId() const override { return ID_SHOP_LIST; }
    int CartGridId() const override { return ID_CART; }
    // Sends the purchase, hands back to a hosting window and disables Buy.
    void Submit(const std::vector<SPricedKey>& entries) override;

private:
    // Hands the screen back to the hosting window, or ends the command on
    // the desktop (the window is then gone).
    void Leave();
    BOOL IsHosted() const;

    int m_nStoredCode = 0;
};

// Another player's stall: the stall's entries beside the cart, bought from
// the stall's owner in one request that ends the command.
class CBazaarWatchWindow
    : public TShopCartWindow<CBazaarItemList, CBazaarWatchData, CListBazaarChild, CGridBazaarChild> {
    DECLARE_DYNAMIC(CBazaarWatchWindow)
public:
    enum { WINDOW_ID = 30114, WIDTH = 596, HEIGHT = 374, COMMAND_CODE = 76 };
    enum { ID_STALL_LIST = 20042, ID_CART = 20043 };

    explicit CBazaarWatchWindow(const CBazaarWatchData& data);
    ~CBazaarWatchWindow() override;

    using CCommandBaseWindow::Create;
    BOOL Create(CDxWindow* parent);
    void OnCreate() override;
    int Close(int withSound) override;
    BOOL OnWindowAnswer(const SCommandWindowAnswer& answer) override;

    // Kinds 15 and 21 only while the held count of the id and the cart
    // entry of the same key stay at most 199; everything else always.
    BOOL IsBuyable(const CItemBaseData* entry) const override;
    // Less one for every held pair of a countable cart entry's id.
    int CountBagAfter() const override;
    // Every goods entry of the cart whose id is not held counts.
    int CountGoodsKindsAfter() const override;

    const CBazaarItemList& GetStallEntries() const { return m_shop; }
    CListBazaarChild& GetStallList() { return m_list; }

protected:
    int SendDetails(const std::vector<CItemID>& keys) override;
    int ShopListId() const override { return ID_STALL_LIST; }
    int CartGridId() const override { return ID_CART; }
    // Sends the purchase to the stall's owner; the command ends.
    void Submit(const std::vector<SPricedKey>& entries) override;

private:
};

// The quantity and unit price of one ware as the setting pad edits them,
// with the ranges OK accepts.
struct SHongShopSetting {
    LONGLONG price = 0;
    LONG quantity = 0;
    LONGLONG minPrice = 0;
    LONGLONG maxPrice = 0;
    LONG minQuantity = 0;
    LONG maxQuantity = 0;
    CItemBaseData* ware = nullptr;
};

// The quantity-and-price pad of one ware, over the exhibit window: OK
// posts (30079, 0) to the window, cancel and close (30079, 1); a total
// above 100,000,000 is asked once more first.
class CHongShopSettingWin : public CCommandBaseWindow {
    DECLARE_DYNAMIC(CHongShopSettingWin)
public:
    enum { WINDOW_ID = 30079, WIDTH = 336, HEIGHT = 346, AREA_HEIGHT = 470 };
    enum { ID_OK = 12000, ID_CANCEL = 12001, ID_QUANTITY = 20061, ID_PRICE = 20062, ID_QUESTION = 10036 };
    int GetCloseCommandId() const override { return ID_CANCEL; }
    enum : DWORD { TOTAL_ID = 0x80000000, HELP_ID = 0x10000000 };
    static constexpr LONGLONG kLargeTotal = 100000000;

    CHongShopSettingWin() = default;
    ~CHongShopSettingWin() override;

    // Keeps the setting; 336 x 346 centred on a 336 x 470 area.
    BOOL CreateAt(const SHongShopSetting& setting, CDxWindow* parent);
    void OnCreate() override;
    void OnTimer(DWORD ms) override;
    int Close(int withSound) override;
    void OnCommand(int id, int code, int value) override;
    // The total of the pads' values, kept in the setting; OK only for a
    // price and a quantity in their ranges.
    void Update();

    const SHongShopSetting& GetSetting() const { return m_setting; }
    CRyCalcWin& GetQuantityPad() { return m_quantity; }
    CRyCalcWin& GetPricePad() { return m_price; }
    CYesNoWindow& GetQuestion() { return m_question; }

protected:
    // A pad of another window id (the stall's).
    explicit CHongShopSettingWin(int windowId) : m_nWindowId(windowId) {}
    // OK asks once more first: the product as the server sums it, 32 bits
    // unsigned, from 100,000,001 on.
    virtual BOOL IsLargeSetting() const;

private:
    void Answer(int code);

    int m_nWindowId = WINDOW_ID;
    SHongShopSetting m_setting;
    CRyCalcWin m_quantity;
    CRyCalcWin m_price;
    CYesNoWindow m_question;
};

class CHongShopExhibitWindow : public CCommandBaseWindow {
    DECLARE_DYNAMIC(CHongShopExhibitWindow)
public:
    enum { WINDOW_ID = 30078, WIDTH = 624, HEIGHT = 374 };
    enum { ID_OK = 12000, ID_CLOSE = 12002, ID_BELONGINGS = 20047, ID_EXHIBIT = 20048, MAX_KEYS = 17 };
    int GetCloseCommandId() const override { return ID_CLOSE; }
    enum { ID_QUESTION = 10036 };
    enum { BAG_LIMIT = 50, GOODS_KINDS_LIMIT = 15 };
    enum : DWORD { HELP_ID = 0x10000000, VALUES_ID = 0x80000000, COUNTS_ID = 0x90000000 };
    // The hover elements' user values: gold, stored goods, bag.
    enum { HOVER_GOLD = 0, HOVER_GOODS = 1, HOVER_BAG = 2 };
    static constexpr LONGLONG kLargeValue = 100000000;

    explicit CHongShopExhibitWindow(const CHongShopExhibitData& data);
    ~CHongShopExhibitWindow() override;

    using CCommandBaseWindow::Create;
    BOOL Create(CDxWindow* parent);
    void OnCreate() override;
    void OnDestroy() override;
    void OnTimer(DWORD ms) override;
    int Close(int withSound) override;
    void OnCommand(int id, int code, int value) override;
    BOOL OnWindowAnswer(const SCommandWindowAnswer& answer) override;

    // The two lists of a details answer against the first and the second
    // belongings keys; 1 taken or not this window's, 0 refused.
    int OnDetails(const CHongShopItemList& first, const CHongShopItemList& second, int serial, int result);
    int GetFetchState() const;
    BOOL IsBuilt() const { return m_bBuilt; }
    // Both grids rebuilt from the lists.
    void Refresh();
    // The counts, the display's value and fee, OK, then both grids.
    void Redraw();

    // The pad for a stock ware, its ranges by the ware's kind and what is
    // already displayed of it.
    void OpenSetting(CItemBaseData* ware);
    void CloseSetting();
    // q of the ware on display (what is displayed of it counts towards q);
    // goods blend their average values.
    void PutOnDisplay(CItemBaseData* ware, LONG quantity);
    // A displayed ware back into the stock, as much as the count limit
    // allows.
    void TakeBack(CItemBaseData* ware);
    void Submit();
    // Sum of quantity x unit price over the display, stopping past
    // 100,000,000.
    LONGLONG GetDisplayValue() const;
    // What the new display costs: quantities newly offered at their prices
    // over the fee divisor.
    LONGLONG ComputeFee() const;
    BOOL CanSubmit() const;

    const CHongShopExhibitData& GetData() const { return m_data; }
    const CHongShopItemList& GetBelongings() const { return m_belongings; }
    const CHongShopItemList& GetExhibit() const { return m_exhibit; }
    const CHongShopItemList& GetOpeningExhibit() const { return m_opening; }
    CGridHongShopChild& GetBelongingsGrid() { return m_belongingsGrid; }
    CGridHongShopChild& GetExhibitGrid() { return m_exhibitGrid; }
    CHongShopSettingWin& GetSettingWin() { return m_setting; }
    CYesNoWindow& GetQuestion() { return m_question; }
    LONGLONG GetFee() const { return m_llFee; }

private:
    void BuildContents();
    void DrawStatic();
    void ShowHoverText();
    int RequestNextDetails(const std::vector<int>& batch);
    // The key entry of a fetch index: the first keys, then the second.
    SIndexPack& KeyAt(int index);
    int FirstKeyCount() const { return int(m_data.GetFirstKeyList().GetSize()); }

    CHongShopExhibitData m_data;
    BOOL m_bBuilt = FALSE;
    CHongShopItemList m_belongings;
    CHongShopItemList m_exhibit;
    CHongShopItemList m_opening;
    CGridHongShopChild m_belongingsGrid;
    CGridHongShopChild m_exhibitGrid;
    CHongShopSettingWin m_setting;
    CYesNoWindow m_question;
    LONGLONG m_llFee = 0;
    CDetailFetch m_fetch{*this, MAX_KEYS};
    std::size_t m_nLastBatch = 0;
};

// The hover text of the value rows under the cursor: gold (424), hold
// (9553 with the two loads), bag (428).
void ShowShopHoverText(CRyBaseWindow& window, LONG first, LONG second);

// Equipment whose state byte has marks in its low four bits is badged as
// special (3); the exhibit window's belongings also mark worn equipment (1).
BYTE GetHongShopBadge(const CItemBaseData& item, BOOL markWorn);
// A ship part takes the answer's full durability; a usable one is marked
// intact (1) or damaged (2). Other items stay as they are.
void MarkShipPartCondition(CItemBaseData& item, LONG maxDurability);
