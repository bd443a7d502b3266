// Item wrappers: every item a grid or list shows (belongings, shops, the
// company shop, the bazaar, trade, the safe-deposit box, presents) is one
// wrapper that answers id, key, name, unit price, sub value and icon, while
// its class keeps the record of its kind.
#pragma once

#include <memory>

#include "game/model/equipment.h"
#include "game/model/itemicon.h"
#include "game/model/itemid.h"
#include "game/model/shipparts.h"
#include "mfc/string.h"

class CItemBaseData {
public:
    CItemBaseData() = default;
    CItemBaseData(const CItemBaseData&) = default;
    CItemBaseData& operator=(const CItemBaseData&) = default;
    virtual ~CItemBaseData() = default;

    virtual LONG GetItemId() const = 0;
    virtual CItemID GetItemKey() const = 0;
    // Never null.
    virtual LPCWSTR GetName() const = 0;
    virtual LONGLONG GetUnitPrice() const = 0;
    virtual BYTE GetSubValue() const = 0;
    // The icon's still-image key; FALSE when the item has none.
    virtual BOOL GetIcon(SStillImageKey& key) const { return MakeItemStillKey(GetItemId(), key); }

    void SetCount(LONG quantity) { m_nQuantity = quantity; }
    LONG GetCount() const { return m_nQuantity; }
    void SetAvailable(LONG available) { m_nAvailable = available; }
    LONG GetAvailable() const { return m_nAvailable; }
    void SetBadge(BYTE badge) { m_byBadge = badge; }
    BYTE GetBadge() const { return m_byBadge; }

    // An item (id not 0) of kind 14, 15, 16 or 21.
    BOOL IsCountable() const;
    // The largest quantity of one shop entry: 1000 for kind 16, 200 for
    // kinds 15 and 21, -1 (no limit) otherwise and for no item.
    LONG GetCountLimit() const;

private:
    LONG m_nQuantity = 0;
    LONG m_nAvailable = 1;  // 0: drawn grey
    BYTE m_byBadge = 0;     // 1..3 select a cell marker
};

class CEquipItem : public CItemBaseData {
public:
    LONG GetItemId() const override { return m_equip.m_nItemId; }
    CItemID GetItemKey() const override { return m_equip.m_key; }
    LPCWSTR GetName() const override;
    LONGLONG GetUnitPrice() const override { return m_equip.m_llUnitPrice; }
    BYTE GetSubValue() const override { return m_equip.m_bySubValue; }

    CEquipData& GetEquipData() { return m_equip; }
    const CEquipData& GetEquipData() const { return m_equip; }

private:
    CEquipData m_equip;
};

class CShipPartsItem : public CItemBaseData {
public:
    LONG GetItemId() const override { return m_part.GetItemId(); }
    CItemID GetItemKey() const override { return *m_part.GetItemKey(); }
    LPCWSTR GetName() const override;
    LONGLONG GetUnitPrice() const override { return m_part.GetUnitPrice(); }
    BYTE GetSubValue() const override { return m_part.GetSubValue(); }

    CShipPartsData& GetPartsData() { return m_part; }
    const CShipPartsData& GetPartsData() const { return m_part; }

private:
    CShipPartsData m_part;
};

class COtherItem : public CItemBaseData {
public:
    COtherItem() = default;
    explicit COtherItem(LONG itemId) : m_nItemId(itemId) {}

    LONG GetItemId() const override { return m_nItemId; }
    CItemID GetItemKey() const override { return m_key; }
    LPCWSTR GetName() const override;
    LONGLONG GetUnitPrice() const override { return m_llUnitPrice; }
    BYTE GetSubValue() const override { return 0; }

    void SetItemId(LONG itemId) { m_nItemId = itemId; }
    void SetItemKey(const CItemID& key) { m_key = key; }
    void SetUnitPrice(LONGLONG price) { m_llUnitPrice = price; }
    void SetAverageValue(float value) { m_fAverage = value; }
    float GetAverageValue() const { return m_fAverage; }
    void SetValue(SHORT value) { m_nValue = value; }
    SHORT GetValue() const { return m_nValue; }

private:
    LONG m_nItemId = 0;
    CItemID m_key;
    LONGLONG m_llUnitPrice = 0;
    float m_fAverage = 0.0f;  // kind 16: the average of the pieces
    SHORT m_nValue = 0;
};

inline constexpr LONG SHIP_CLAIM_ITEM_ID = 1200001;
inline constexpr int SHIP_CLAIM_VALUES = 8;

// A ship claim ticket (kind 12).
class CShipClaim : public CItemBaseData {
public:
    LONG GetItemId() const override { return SHIP_CLAIM_ITEM_ID; }
    CItemID GetItemKey() const override { return CItemID(); }
    LPCWSTR GetName() const override { return m_strShipName.GetString(); }
    LONGLONG GetUnitPrice() const override { return m_llUnitPrice; }
    BYTE GetSubValue() const override { return 0; }

    // The low byte of the claim flag; the other bytes keep their value.
    void SetClaimFlag(BYTE flag) { m_dwClaimFlag = (m_dwClaimFlag & ~DWORD(0xFF)) | flag; }
    BYTE GetClaimFlag() const { return static_cast<BYTE>(m_dwClaimFlag); }
    void SetClaimValue1(DWORD v) { m_dwClaimValue1 = v; }
    DWORD GetClaimValue1() const { return m_dwClaimValue1; }
    void SetClaimValue2(DWORD v) { m_dwClaimValue2 = v; }
    DWORD GetClaimValue2() const { return m_dwClaimValue2; }
    void SetShipName(const CString& name) { m_strShipName = name; }
    const CString& GetShipName() const { return m_strShipName; }
    // index 0..7; other indexes are ignored (0 is read).
    void SetValue(int index, WORD v);
    WORD GetValue(int index) const;
    void SetThirdFlag(DWORD v) { m_dwThirdFlag = v; }
    DWORD GetThirdFlag() const { return m_dwThirdFlag; }
    void SetUnitPrice(LONGLONG price) { m_llUnitPrice = price; }

private:
    DWORD m_dwClaimFlag = 0;
    DWORD m_dwClaimValue1 = 0;
    DWORD m_dwClaimValue2 = 0;
    CString m_strShipName;
    WORD m_wValues[SHIP_CLAIM_VALUES] = {};
    DWORD m_dwThirdFlag = 0;  // set when the record's available byte is 0
    LONGLONG m_llUnitPrice = 0;
};

// A new wrapper of the source's class with all its values (null for a null
// source): equipment, ship parts, ship claims, every other item.
std::unique_ptr<CItemBaseData> CreateItemCopy(const CItemBaseData* source);

// The display rank of an item's kind, smaller first: id 0, kind 14, 16,
// equipment, ship parts, 15, 17, 18, 13, 19, 20, 21, 12, then the rest
// (0xFFFFFFFF).
DWORD GetItemSortOrder(LONG itemId);
