// Trade entries: the lines each side of a player-to-player trade offers
// (equipment, ship parts, ship claim tickets, countable goods and money),
// the lists the trade window keeps them in, the keys of the player's own
// offer and the cautions the window shows.
#pragma once

#include <memory>
#include <vector>

#include "game/model/equipment.h"
#include "game/model/itemicon.h"
#include "game/model/itemid.h"
#include "game/model/shipparts.h"
#include "mfc/string.h"

class CTradeBaseData {
public:
    CTradeBaseData() = default;
    CTradeBaseData(const CTradeBaseData&) = default;
    CTradeBaseData& operator=(const CTradeBaseData&) = default;
    virtual ~CTradeBaseData() = default;

    virtual LONG GetItemId() const = 0;
    virtual CItemID GetItemKey() const = 0;
    // Never null.
    virtual LPCWSTR GetName() const = 0;
    virtual LONG GetValueA() const { return 0; }
    virtual LONG GetValueB() const { return 0; }
    // An item (id not 0) of kind 14, 15, 16 or 21.
    virtual BOOL IsCountable() const;
    virtual BOOL GetIcon(SStillImageKey& key) const { return MakeItemStillKey(GetItemId(), key); }

    void SetCount(LONG quantity) { m_nQuantity = quantity; }
    LONG GetCount() const { return m_nQuantity; }
    void SetAvailable(LONG available) { m_nAvailable = available; }
    LONG GetAvailable() const { return m_nAvailable; }
    // Equipment, ship parts and ship claims with available 0.
    BOOL IsLocked() const;

private:
    LONG m_nQuantity = 0;
    LONG m_nAvailable = 1;
};

class CTradeEquipItem : public CTradeBaseData {
public:
    LONG GetItemId() const override { return m_equip.m_nItemId; }
    CItemID GetItemKey() const override { return m_equip.m_key; }
    LPCWSTR GetName() const override;
    // Kinds 0 to 3: attribute 6; kind 4: attribute 5.
    LONG GetValueB() const override;
    CEquipData& GetEquipData() { return m_equip; }
    const CEquipData& GetEquipData() const { return m_equip; }

private:
    CEquipData m_equip;
};

class CTradeShipPartsItem : public CTradeBaseData {
public:
    LONG GetItemId() const override { return m_part.GetItemId(); }
    CItemID GetItemKey() const override { return *m_part.GetItemKey(); }
    LPCWSTR GetName() const override;
    CShipPartsData& GetPartsData() { return m_part; }
    const CShipPartsData& GetPartsData() const { return m_part; }

private:
    CShipPartsData m_part;
};

// Countable goods, or money with item id 0.
class CTradeItemData : public CTradeBaseData {
public:
    CTradeItemData() = default;
    CTradeItemData(LONG itemId, const CItemID& key, WORD value) : m_nItemId(itemId), m_key(key), m_wValue(value) {}
    LONG GetItemId() const override { return m_nItemId; }
    CItemID GetItemKey() const override { return m_key; }
    // Money: format message 501.
    LPCWSTR GetName() const override;
    // Money: the still image (2, 99, 201).
    BOOL GetIcon(SStillImageKey& key) const override;
    WORD GetValue() const { return m_wValue; }

private:
    LONG m_nItemId = 0;
    CItemID m_key;
    WORD m_wValue = 0;
};

// The trade form of a ship claim ticket.
class CTradeShipItem : public CTradeBaseData {
public:
    LONG GetItemId() const override;
    CItemID GetItemKey() const override { return CItemID(); }
    LPCWSTR GetName() const override { return m_strShipName.GetString(); }
    LONG GetValueA() const override { return m_byFirst; }
    LONG GetValueB() const override { return 3 - LONG(m_bySecond); }

    BYTE m_byFirst = 0;
    BYTE m_bySecond = 0;
    CString m_strShipName;
    BYTE m_byThird = 0;
    WORD m_wValues[5] = {};
    WORD m_wMore[3] = {};
};

// A new entry for part of a countable entry (or of money); null for
// equipment, ship parts and ship claims, which are not split.
std::unique_ptr<CTradeBaseData> CreateTradeEntry(const CTradeBaseData* entry, LONG quantity);

// The display order of trade entries: negative, 0 or positive.
int CompareTradeEntries(const CTradeBaseData& a, const CTradeBaseData& b);

// The entries of one side's list; the list owns them.
class CTradeItemList {
public:
    CTradeItemList() = default;
    CTradeItemList(const CTradeItemList&) = delete;
    CTradeItemList& operator=(const CTradeItemList&) = delete;

    // 0: merged into a held entry with the same id, key and value A (the
    // entry stays the caller's, who deletes it); 1: appended and sorted.
    int AddMerge(std::unique_ptr<CTradeBaseData>& entry);
    CTradeBaseData* Find(const CTradeBaseData& entry) const;
    void Sort();
    void DeleteAll() { m_entries.clear(); }
    int GetCount() const { return int(m_entries.size()); }
    CTradeBaseData* GetAt(int index) const { return m_entries[std::size_t(index)].get(); }
    // Appends the entry at the tail, unsorted (null is refused).
    void Append(std::unique_ptr<CTradeBaseData> entry)
    {
        if (entry) m_entries.push_back(std::move(entry));
    }
    // Removes and deletes the entry; FALSE when the list does not hold it.
    BOOL Remove(const CTradeBaseData* entry);
    LONG SumQuantity14() const;
    LONG SumQuantity16() const;
    // Entries with an item id whose kind is 0 to 11, 15 or 17 to 21.
    LONG CountSlotEntries() const;
    // The quantity of the first money entry, else 0.
    LONG GetMoney() const;

private:
    LONG SumQuantityOfKind(int kind) const;
    std::vector<std::unique_ptr<CTradeBaseData>> m_entries;
};

// One side of a trade as the trade window holds it.
struct CTradeSide {
    DWORD dwValue = 0;
    CTradeItemList lists[3];
};

// The player's own offer: the keys of the offered items, a second set of
// keys, values and a count value.
class CTradeData {
public:
    std::vector<CItemID> m_keys;
    std::vector<CItemID> m_secondKeys;
    std::vector<UINT> m_values;
    LONG m_nCount = 0;

    int RemoveKey(const CItemID& key);
    int RemoveSecondKey(const CItemID& key);
    int RemoveValue(UINT value);
    BOOL IsEmpty() const { return m_keys.empty() && m_secondKeys.empty() && m_values.empty(); }
};

// The cautions of one side of a trade.
class CTradeWarning {
public:
    enum : int {
        FLAG_MONEY = 0x01,
        FLAG_VALUES = 0x02,
        FLAG_BYTE_D = 0x04,
        FLAG_BYTE_E = 0x08,
        FLAG_BYTE_F = 0x10,
        FLAG_IDS = 0x20,
    };
    LONGLONG m_llMoney = 0;
    WORD m_wValueA = 0;
    WORD m_wValueB = 0;
    WORD m_wValueC = 0;
    BYTE m_byD = 0;
    BYTE m_byE = 0;
    BYTE m_byF = 0;
    std::vector<UINT> m_ids;

    int GetFlags() const;
    BOOL HasId(UINT id) const;
    LONGLONG GetMoney() const { return m_llMoney; }
    WORD GetValueA() const { return m_wValueA; }
    WORD GetValueB() const { return m_wValueB; }
    WORD GetValueC() const { return m_wValueC; }
    BYTE GetByteD() const { return m_byD; }
    BYTE GetByteE() const { return m_byE; }
    BYTE GetByteF() const { return m_byF; }
};

// What the trade window opens with: the partner, the partner's ship
// values, the goods on offer (money and the special base items) and the
// keys of the player's own offer.
struct STradeWindowData {
    DWORD dwPartner = 0;
    DWORD dwShipId = 0;
    WORD wHoldLoad = 0;
    WORD wHoldCapacity = 0;
    WORD wSailors = 0;
    CTradeItemList items;
    CTradeData offer;
};

// The trade goods lists of both sides with their warnings (108/11).
struct STradeWarnings {
    LONG nValue = 0;
    CTradeWarning own;
    CTradeWarning partner;
    CTradeItemList items;
};
