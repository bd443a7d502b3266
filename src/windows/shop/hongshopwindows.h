// The company shop's two command windows. The buy window lists the shop's
// exhibit with prices beside the player's cart, checks the purchase against
// the gold, the bag, the goods kinds and the hold, and sends it; it opens on
// the desktop or inside the company window, which it hands back to when the
// purchase went out or the window closed. The exhibit window shows the
// player's belongings against the shop's exhibit. Both first fetch the
// details of the items they were given by key (17 keys a request, one
// request at a time) and build their contents once all arrived.
#pragma once

#include <vector>

#include "game/model/shopdata.h"
#include "ui/calcwindow.h"
#include "ui/commandwindow.h"
#include "windows/common/detailfetch.h"
#include "windows/shop/hongshopgrids.h"

class CHongShopBuyWindow : public CCommandBaseWindow {
    DECLARE_DYNAMIC(CHongShopBuyWindow)
public:
    enum { WINDOW_ID = 30080, WIDTH = 596, HEIGHT = 374, COMMAND_CODE = 53 };
    enum { ID_BUY = 12000, ID_CLOSE = 12001, ID_EMPTY_CART = 12002, ID_SHOP_LIST = 20047, ID_CART = 20048 };
    enum { ID_CALC = 20061 };
    enum { MAX_KEYS = 17, BAG_LIMIT = 50, GOODS_KINDS_LIMIT = 15 };
    // The hover elements' user values: gold, hold, bag.
    enum { HOVER_GOLD = 0, HOVER_HOLD = 1, HOVER_BAG = 2 };
    enum : DWORD { VALUES_ID = 0x80000000, GOLD_ID = 0x40000000 };

    CHongShopBuyWindow();
    ~CHongShopBuyWindow() override;

    // Copies the data and keeps the command code to hand back to the
    // hosting window (0 on the desktop); 596 x 374 centred.
    using CCommandBaseWindow::Create;
    BOOL Create(const CHongShopBuyData& data, CDxWindow* parent, int storedCode);
    void OnCreate() override;
    void OnDestroy() override;
    void OnTimer(DWORD ms) override;
    int Close(int withSound) override;
    void OnCommand(int id, int code, int value) override;
    BOOL OnWindowAnswer(const SCommandWindowAnswer& answer) override;

    // A details answer: 1 taken or not this window's, 0 refused (a result
    // other than 1, or an item whose key was not asked for).
    int OnDetails(const CHongShopItemList& items, int serial, int result);
    // 0 some key still to be asked, 1 asked and waited for, 2 all received.
    int GetFetchState() const;
    BOOL IsBuilt() const { return m_bBuilt; }

    void Refresh();
    void RefreshList();
    void RefreshCartGrid();
    // Kinds 15 and 21 only while the held and carted count of the id stays
    // below the count limit; everything else always.
    BOOL IsBuyable(const CItemBaseData* entry) const;
    int CountBagAfter() const;
    int CountGoodsKindsAfter() const;
    BOOL CanBuy() const;
    // n of the shop entry into the cart (nothing for n below 1 or above
    // the entry's count).
    void PutInCart(CItemBaseData* entry, LONG n);
    void TakeOutOfCart(CItemBaseData* entry);
    void ClearCart();
    // A shop row clicked: whole, with Ctrl held as much as the limit
    // allows, or through the amount calculator under the row.
    void ChooseShopEntry(DWORD index);
    // The most of the entry the cart can take: its count, for kinds 15 and
    // 21 capped by the count limit less what is held and carted.
    LONG GetMovableCount(const CItemBaseData& entry) const;
    void SendBuy();

    const CHongShopBuyData& GetData() const { return m_data; }
    int GetStoredCode() const { return m_nStoredCode; }
    const CHongShopItemList& GetShopEntries() const { return m_shop; }
    const CHongShopItemList& GetCart() const { return m_cart; }
    CListHongShopChild& GetShopList() { return m_list; }
    CGridHongShopChild& GetCartGrid() { return m_cartGrid; }
    CRyCalcWin& GetCalculator() { return m_calc; }
    const CDetailFetch& GetFetch() const { return m_fetch; }

private:
    void BuildContents();
    void DrawStatic();
    void DrawValues();
    int RequestNextDetails(const std::vector<int>& batch);
    int OpenAmountCalc(POINT at, DWORD index);
    void CloseAmountCalc();
    // Hands the screen back to the hosting window, or ends the command on
    // the desktop (the window is then gone).
    void Leave();
    BOOL IsHosted() const;
    void ShowHoverText();
    LONG HeldSupplies() const { return m_data.GetValue2(); }
    LONG HeldGoodsLoad() const { return LONG(m_data.GetValue3()) + m_cart.SumKind16Quantity(); }
    LONG HoldCapacity() const { return m_data.GetValue4(); }

    CHongShopBuyData m_data;
    BOOL m_bBuilt = FALSE;
    int m_nStoredCode = 0;
    CHongShopItemList m_shop;
    CHongShopItemList m_cart;
    CListHongShopChild m_list;
    CGridHongShopChild m_cartGrid;
    CRyCalcWin m_calc;
    CDetailFetch m_fetch{*this, MAX_KEYS};
};

class CHongShopExhibitWindow : public CCommandBaseWindow {
    DECLARE_DYNAMIC(CHongShopExhibitWindow)
public:
    enum { WINDOW_ID = 30078, WIDTH = 624, HEIGHT = 374 };
    enum { ID_CLOSE = 12001, ID_BELONGINGS = 20047, ID_EXHIBIT = 20048, MAX_KEYS = 17 };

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
    void Refresh();

    const CHongShopExhibitData& GetData() const { return m_data; }
    const CHongShopItemList& GetBelongings() const { return m_belongings; }
    const CHongShopItemList& GetExhibit() const { return m_exhibit; }
    CGridHongShopChild& GetBelongingsGrid() { return m_belongingsGrid; }
    CGridHongShopChild& GetExhibitGrid() { return m_exhibitGrid; }

private:
    void BuildContents();
    void DrawStatic();
    int RequestNextDetails(const std::vector<int>& batch);
    // The key entry of a fetch index: the first keys, then the second.
    SIndexPack& KeyAt(int index);
    int FirstKeyCount() const { return int(m_data.GetFirstKeyList().GetSize()); }

    CHongShopExhibitData m_data;
    BOOL m_bBuilt = FALSE;
    CHongShopItemList m_belongings;
    CHongShopItemList m_exhibit;
    CGridHongShopChild m_belongingsGrid;
    CGridHongShopChild m_exhibitGrid;
    CDetailFetch m_fetch{*this, MAX_KEYS};
};

// The hover text of the value rows under the cursor: gold (424), hold
// (9553 with the two loads), bag (428).
void ShowShopHoverText(CRyBaseWindow& window, LONG first, LONG second);

// Equipment whose state byte has marks in its low four bits is badged as
// special (3); the exhibit window's belongings also mark worn equipment (1).
BYTE GetHongShopBadge(const CItemBaseData& item, BOOL markWorn);
