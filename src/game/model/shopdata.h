// The data records of the company shop, bazaar and equipment shop windows:
// what a data-list answer fills and the command controller copies into the
// window it opens. Each record holds its containers by value; a copy copies
// every container element by element (item lists through CreateItemCopy).
#pragma once

#include "game/model/equipment.h"
#include "game/model/equipshopdata.h"
#include "game/model/itemlists.h"
#include "game/model/packs.h"
#include "mfc/string.h"

inline constexpr int SHOP_EQUIP_SLOTS = 6;

// Appends one entry per key to a key list; the first listed entries get
// listing state 1, the rest 0.
void AppendKeyList(CIndexPackArray& list, const CItemID* keys, int count, int listed);

// The record of the company shop's exhibit window.
class CHongShopExhibitData {
public:
    CHongShopExhibitData();
    CHongShopExhibitData(const CHongShopExhibitData& other) : CHongShopExhibitData() { *this = other; }
    CHongShopExhibitData& operator=(const CHongShopExhibitData& other);

    CHongShopItemList& GetItemList() { return m_items; }
    const CHongShopItemList& GetItemList() const { return m_items; }
    CIndexPackArray& GetFirstKeyList() { return m_firstKeys; }
    CIndexPackArray& GetSecondKeyList() { return m_secondKeys; }
    const CIndexPackArray& GetFirstKeyList() const { return m_firstKeys; }
    const CIndexPackArray& GetSecondKeyList() const { return m_secondKeys; }

    LONG GetValue1() const { return m_nValue1; }
    void SetValue1(LONG v) { m_nValue1 = v; }
    WORD GetValue2() const { return m_wValue2; }
    void SetValue2(WORD v) { m_wValue2 = v; }
    WORD GetValue3() const { return m_wValue3; }
    void SetValue3(WORD v) { m_wValue3 = v; }
    WORD GetValue4() const { return m_wValue4; }
    void SetValue4(WORD v) { m_wValue4 = v; }
    DWORD GetLastValue() const { return m_dwLast; }
    void SetLastValue(DWORD v) { m_dwLast = v; }

private:
    LONG m_nValue1 = 0;
    WORD m_wValue2 = 0;
    WORD m_wValue3 = 0;
    WORD m_wValue4 = 0;
    CHongShopItemList m_items;  // strict off, sorted: equal countable items merge
    CIndexPackArray m_firstKeys;
    CIndexPackArray m_secondKeys;
    DWORD m_dwLast = 1;  // the shop's open flag
};

// The layout the company shop's buy window and the bazaar's watch window
// share: values, (item id, count) pairs, ids, a key list and the six
// equipment records of the offer.
class CShopOfferData {
public:
    LONG GetValue1() const { return m_nValue1; }
    void SetValue1(LONG v) { m_nValue1 = v; }
    WORD GetValue2() const { return m_wValue[0]; }
    WORD GetValue3() const { return m_wValue[1]; }
    WORD GetValue4() const { return m_wValue[2]; }
    void SetValue2(WORD v) { m_wValue[0] = v; }
    void SetValue3(WORD v) { m_wValue[1] = v; }
    void SetValue4(WORD v) { m_wValue[2] = v; }
    BYTE GetPairCount() const { return m_byPairCount; }
    void SetPairCount(BYTE count) { m_byPairCount = count; }

    CArray<int, int&>& GetIdList() { return m_ids; }
    const CArray<int, int&>& GetIdList() const { return m_ids; }
    CIDNumPackArray& GetItemCounts() { return m_counts; }
    const CIDNumPackArray& GetItemCounts() const { return m_counts; }
    CIndexPackArray& GetPackList() { return m_keys; }
    const CIndexPackArray& GetPackList() const { return m_keys; }
    // The first of the six equipment records.
    CEquipData* GetEquipData() { return m_equip; }
    const CEquipData* GetEquipData() const { return m_equip; }

protected:
    // Every field but the extra byte.
    void CopyOffer(const CShopOfferData& other);

    LONG m_nValue1 = 0;
    WORD m_wValue[3] = {0, 0, 0};
    BYTE m_byPairCount = 0;
    BYTE m_byExtra = 0;  // the company shop's; the bazaar leaves it alone
    CArray<int, int&> m_ids;
    CIDNumPackArray m_counts;
    CIndexPackArray m_keys;
    CEquipData m_equip[SHOP_EQUIP_SLOTS];
};

// The record of the company shop's buy window.
class CHongShopBuyData : public CShopOfferData {
public:
    CHongShopBuyData() = default;
    CHongShopBuyData(const CHongShopBuyData& other) : CShopOfferData() { *this = other; }
    CHongShopBuyData& operator=(const CHongShopBuyData& other)
    {
        CopyOffer(other);
        m_byExtra = other.m_byExtra;
        return *this;
    }
    BYTE GetExtraByte() const { return m_byExtra; }
    void SetExtraByte(BYTE v) { m_byExtra = v; }
};

// The record of the bazaar's watch window.
class CBazaarWatchData : public CShopOfferData {
public:
    CBazaarWatchData() = default;
    CBazaarWatchData(const CBazaarWatchData& other) : CShopOfferData() { *this = other; }
    CBazaarWatchData& operator=(const CBazaarWatchData& other)
    {
        CopyOffer(other);
        return *this;
    }
};

// The record of the bazaar's information window.
class CBazaarInfoData {
public:
    BYTE GetValue1() const { return m_byValue1; }
    void SetValue1(BYTE v) { m_byValue1 = v; }
    DWORD GetValue2() const { return m_dwValue2; }
    void SetValue2(DWORD v) { m_dwValue2 = v; }
    // index 0 to 2.
    CIndexPackArray& GetKeyList(int index) { return m_keys[index]; }
    const CIndexPackArray& GetKeyList(int index) const { return m_keys[index]; }
    // A null name is the empty text.
    void SetName(LPCWSTR name) { m_strName = name ? name : u""; }
    const CString& GetName() const { return m_strName; }

private:
    BYTE m_byValue1 = 0;
    DWORD m_dwValue2 = 0;
    CIndexPackArray m_keys[3];
    CString m_strName;
};

// The equipment shop's records are those of game/model/equipshopdata.h.
