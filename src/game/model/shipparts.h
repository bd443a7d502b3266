// Ship parts: one record per part the player owns, fitted or in store, in
// the twenty slot positions of a ship, and the array and list that windows
// keep them in.
#pragma once

#include <memory>

#include "game/model/itemid.h"
#include "mfc/collections.h"

inline constexpr BYTE SHIP_PART_NO_SLOT = 255;
inline constexpr int SHIP_PART_SLOT_POSITIONS = 20;

// The first slot position of a part kind: sails 0, cannons 6, extra armour
// 13, special equipment 16, figurehead 18, sail emblem 19; 0 for any other
// kind.
int GetShipPartSlotBase(int itemKind);

class CShipPartsData {
public:
    LONG GetItemId() const { return m_nItemId; }
    void SetItemId(LONG id) { m_nItemId = id; }
    const CItemID* GetItemKey() const { return &m_key; }
    void SetItemKey(const CItemID& key) { m_key = key; }
    LONG GetFittedShipId() const { return m_nFittedShipId; }
    void SetFittedShipId(LONG id) { m_nFittedShipId = id; }
    BYTE GetSlot() const { return m_bySlot; }
    void SetSlot(BYTE slot) { m_bySlot = slot; }
    LONG GetReceivedShipId() const { return m_nReceivedShipId; }
    void SetReceivedShipId(LONG id) { m_nReceivedShipId = id; }
    LONG GetReferenceShipId() const { return m_nReferenceShipId; }
    void SetReferenceShipId(LONG id) { m_nReferenceShipId = id; }
    LONGLONG GetUnitPrice() const { return m_llUnitPrice; }
    void SetUnitPrice(LONGLONG price) { m_llUnitPrice = price; }
    LONG GetAmount() const { return m_nAmount; }
    void SetAmount(LONG amount) { m_nAmount = amount; }
    BYTE GetSubValue() const { return m_bySubValue; }
    void SetSubValue(BYTE value) { m_bySubValue = value; }
    WORD GetExtraValue() const { return m_wExtraValue; }
    void SetExtraValue(WORD value) { m_wExtraValue = value; }
    BYTE GetCannonValue() const { return m_byCannonValue; }
    // Kept only for cannons (kind 7); other parts leave the value as it is.
    void SetCannonValue(BYTE value);

    BOOL IsFitted() const { return m_nFittedShipId != 0 ? TRUE : FALSE; }
    BOOL IsFittedOnReference() const { return IsFitted() && m_nFittedShipId == m_nReferenceShipId ? TRUE : FALSE; }

    // The parts shops, the stalls and the trade receive a part's durability
    // in the fitted-ship word and set its full durability, which the answer
    // carries once for all parts, in the reference-ship word: a part is
    // usable while its durability is not 0 and intact when it is full.
    LONG GetDurability() const { return m_nFittedShipId; }
    LONG GetMaxDurability() const { return m_nReferenceShipId; }
    void SetMaxDurability(LONG value) { m_nReferenceShipId = value; }
    BOOL IsUsable() const { return IsFitted(); }
    BOOL IsIntact() const { return IsFittedOnReference(); }
    // Base of the part's kind + slot byte.
    int GetSlotIndex() const;
    LPCWSTR GetName() const;

private:
    LONG m_nItemId = 0;
    CItemID m_key;
    LONG m_nFittedShipId = 0;
    BYTE m_bySlot = SHIP_PART_NO_SLOT;
    LONG m_nReceivedShipId = 0;
    LONG m_nReferenceShipId = 0;
    LONGLONG m_llUnitPrice = -1;
    LONG m_nAmount = 1;
    BYTE m_bySubValue = 0;
    WORD m_wExtraValue = 0;
    BYTE m_byCannonValue = 0;
};

// The display order of parts: item id ascending; for equal ids fitted parts
// first, then parts fitted on the reference ship, then the higher sub value.
// Negative, 0 or positive.
int CompareShipParts(const CShipPartsData& a, const CShipPartsData& b);

class CShipPartsArray : public CArray<CShipPartsData, CShipPartsData&> {
public:
    CShipPartsData* FindByItemKey(const CItemID& key);
    CShipPartsData* FindByItemId(LONG itemId);
    void Sort();
};

// Parts by pointer. Add takes a part; Remove hands it back to the caller
// unlinked; RemoveAll deletes the parts.
class CShipPartsList : public COwningPtrList<CShipPartsData> {
public:
    // Appends the part and sorts when the auto-sort flag is set; 1.
    int Add(std::unique_ptr<CShipPartsData> part);
    // The part leaves the list to the caller; null when it is not held.
    std::unique_ptr<CShipPartsData> Remove(const CShipPartsData* part);
    void RemoveAll() { DeleteAll(); }
    void Sort() { SortBy(CompareShipParts); }
    void SetAutoSort(BOOL on) { m_bAutoSort = on; }

private:
    BOOL m_bAutoSort = TRUE;
};
