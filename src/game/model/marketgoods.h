// Trade goods at the market: what the market offers (goods with their
// package prices), what the player's ships hold, the market price lines,
// and the selection lines the buy and sell windows build from them.
#pragma once

#include "game/model/itemid.h"
#include "game/model/questitems.h"
#include "mfc/collections.h"
#include "mfc/string.h"

// A price rounded to the first digits significant digits (half up); a
// negative value unchanged.
LONG RoundToSignificantDigits(LONG value, int digits);

// The values both goods offers carry: three from signed 16-bit values, a
// 16-bit one, the fifth (100 until set) and the sixth from a byte.
struct CTradeGoodsOffer {
    LONG m_nValue[3] = {0, 0, 0};
    WORD m_wValue4 = 0;
    BYTE m_byValue5 = 100;
    LONG m_nValue6 = 0;
};

// ---- The buy window's offer ---------------------------------------------------------------------

class CTradeGoodsBuyData : public CTradeGoodsOffer {
public:
    // One package price of a goods entry.
    struct CPackage {
        LONGLONG m_llPrice = 0;
        LONGLONG m_llSecondPrice = 0;
        DWORD m_dwIndex = 0;  // 0 to 7
    };
    using CPackageList = CCopyableList<CList<CPackage, CPackage&>>;

    // One goods kind the market sells.
    class CShopGoods {
    public:
        LONG m_nGoodsId = 0;
        CString m_strName;
        BYTE m_byRecord = 0;
        DWORD m_dwValue = 0;
        LONG m_nStock = 0;
        LONGLONG m_llUnitPrice = 0;
        CPackageList m_packages;
    };

    // Goods held on the player's ships.
    struct CShipGoods {
        LONG m_nGoodsId = 0;
        CString m_strName;
        DWORD m_dwValue[3] = {0, 0, 0};
        // 0 not asked for, 1 asked for (or announced), 2 received.
        DWORD m_dwDetail = 0;
        WORD m_wHeld = 0;
    };

    class CShopGoodsArray : public CArray<CShopGoods, CShopGoods&> {};
    class CShipGoodsArray : public CArray<CShipGoods, CShipGoods&> {};

    CShopGoodsArray m_shopGoods;
    CShipGoodsArray m_shipGoods;
};

// ---- The sell window's offer ----------------------------------------------------------------

class CTradeGoodsSellData : public CTradeGoodsOffer {
public:
    struct CShipGoods {
        CItemID m_key;
        DWORD m_dwValue = 0;
        LONG m_nGoodsId = 0;
        CString m_strName;
        DWORD m_dwAmount = 0;
        LONGLONG m_llPrice = 0;
        LONGLONG m_llSecondPrice = 0;
        LONGLONG m_llThird = 0;
    };
    class CShipGoodsArray : public CArray<CShipGoods, CShipGoods&> {};

    CShipGoodsArray m_shipGoods;
};

// ---- The market price window ----------------------------------------------------------------

class CMarketData {
public:
    // The goods' name from the base item table; empty for id 0 or an id
    // the table does not name. Never null.
    LPCWSTR GetName() const;

    LONG m_nItemId = 0;
    LONGLONG m_llValue = 0;
    SHORT m_nSmall1 = 0;
    SHORT m_nSmall2 = 0;
};
class CMarketDataArray : public CArray<CMarketData, CMarketData&> {};
// The market's opening record: the two price lists side by side.
struct SMarketDataLists {
    CMarketDataArray m_first;
    CMarketDataArray m_second;
};

// ---- Selection lines of the buy and sell windows --------------------------------------------

// A shop goods line of the buy window.
class CTradeShopData {
public:
    void AddStock(LONG n) { m_nStock += n; }
    // Takes at most the current stock.
    void TakeStock(LONG n) { m_nStock -= n < m_nStock ? n : m_nStock; }

    LONG m_nGoodsId = 0;
    CString m_strName;
    LONGLONG m_llUnitPrice = 0;
    LONG m_nStock = 0;
    LONG m_nFlag = 1;
};

// A package line of the buy window.
class CShopTradePackage {
public:
    // The units of one package of the line.
    int GetUnits() const;

    LONG m_nGoodsId = 0;
    CString m_strName;
    LONG m_nIndex = 0;
    LONGLONG m_llPrice = 0;
    LONG m_nFlag = 1;
};

// A held-goods line of the buy window with the purchase assembled for it:
// a slot per package index.
class CTradeShipData {
public:
    struct SSlot {
        LONG nIndex = 0;
        LONG nCount = 0;
        LONGLONG llPrice = 0;
    };
    CTradeShipData();

    // Adds count packages of the index at the price (indices 0 to 7).
    void AddPackages(int index, LONG count, LONGLONG price);
    DWORD GetPackageUnitsTotal() const;
    LONG GetUnitsWithHeld() const { return LONG(GetPackageUnitsTotal()) + m_nHeld; }
    LONGLONG GetTotalPrice() const;
    void ClearPackages();
    const SSlot& GetSlot(int index) const { return m_slot[index]; }
    // A new price for the packages of the index (indices 0 to 7).
    void SetSlotPrice(int index, LONGLONG price)
    {
        if (index >= 0 && index < 8) m_slot[index].llPrice = price;
    }

    LONG m_nGoodsId = 0;
    CString m_strName;
    LONG m_nHeld = 0;
    LONG m_nFlag = 1;

private:
    SSlot m_slot[8];
};

// A goods line of the sell window.
class CTradeSellShipData {
public:
    void AddCount(WORD n) { m_wCount = WORD(m_wCount + n); }
    // The count drops by n, at most to 0; the new count.
    WORD TakeCount(WORD n)
    {
        m_wCount = n < m_wCount ? WORD(m_wCount - n) : 0;
        return m_wCount;
    }

    CItemID m_key;
    LONG m_nGoodsId = 0;
    CString m_strName;
    WORD m_wCount = 0;
    LONGLONG m_llPrice = 0;
    float m_fRate = 0.0f;
    DWORD m_dwOrder = 0;
    DWORD m_dwValue = 0;
};

class CTradeShipDataList : public CTypedPtrList<CPtrList, CTradeShipData*> {
public:
    ~CTradeShipDataList();
    DWORD GetPackageUnitsTotal() const;
};

// The buy window's shop goods lines and package lines (owning).
class CTradeShopDataList : public CTypedPtrList<CPtrList, CTradeShopData*> {
public:
    ~CTradeShopDataList();
    void DeleteAll();
    // The first line of the goods; null when none.
    CTradeShopData* FindByGoodsId(LONG goodsId) const;
};
class CShopTradePackageList : public CTypedPtrList<CPtrList, CShopTradePackage*> {
public:
    ~CShopTradePackageList() { DeleteAll(); }
    void DeleteAll();
};

class CTradeSellShipDataList : public CTypedPtrList<CPtrList, CTradeSellShipData*> {
public:
    ~CTradeSellShipDataList();
    CTradeSellShipData* FindByGoodsId(LONG goodsId) const;
    // By order key ascending.
    void Sort();
};

// ---- Goods deposit and processing lists ------------------------------------------------------

// A line of the goods deposit or processing list: the list entry (value and
// text) with two bytes, a pointer the window keeps and four values.
class CTradeGoodsListItem : public CListItems {
public:
    CTradeGoodsListItem() = default;
    CTradeGoodsListItem(BYTE a, LONG value, const CString& text, BYTE b, void* pointer, LONG value2, LONG value3,
                        LONG value4, LONG value5)
        : CListItems(value, text), m_byA(a), m_byB(b), m_pPointer(pointer), m_nValue{value2, value3, value4, value5}
    {}

    BYTE GetByteA() const { return m_byA; }
    BYTE GetByteB() const { return m_byB; }
    void* GetPointer() const { return m_pPointer; }
    // Values 2 to 5 (index 0 to 3; others 0).
    LONG GetValue(int index) const { return index >= 0 && index < 4 ? m_nValue[index] : 0; }

private:
    BYTE m_byA = 0;
    BYTE m_byB = 0;
    void* m_pPointer = nullptr;
    LONG m_nValue[4] = {0, 0, 0, 0};
};
class CTradeGoodsDepositItem : public CTradeGoodsListItem {
public:
    using CTradeGoodsListItem::CTradeGoodsListItem;
};
class CTradeGoodsProcessItem : public CTradeGoodsListItem {
public:
    using CTradeGoodsListItem::CTradeGoodsListItem;
};
