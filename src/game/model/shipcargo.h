// The cargo of one ship: the four supplies, the goods in the hold, and for
// each kind of goods the supply it can be diverted into and at what rate.
#pragma once

#include "game/model/itemid.h"
#include "mfc/collections.h"

// The supplies, in the order the cargo holds them.
inline constexpr LONG SHIP_SUPPLY_IDS[4] = {1400100, 1400200, 1400300, 1400400};

class CShipCargo {
public:
    LONG GetItemId() const { return m_nItemId; }
    void SetItemId(LONG id) { m_nItemId = id; }
    LONG GetQuantity() const { return m_nQuantity; }
    void SetQuantity(LONG quantity) { m_nQuantity = quantity; }
    const CItemID* GetItemKey() const { return &m_key; }
    void SetItemKey(const CItemID& key) { m_key = key; }
    DWORD GetDivertRate() const { return m_dwDivertRate; }
    void SetDivertRate(DWORD rate) { m_dwDivertRate = rate; }
    LONG GetDivertSupplyId() const { return m_nDivertSupplyId; }
    void SetDivertSupplyId(LONG id) { m_nDivertSupplyId = id; }

private:
    LONG m_nItemId = 0;
    LONG m_nQuantity = 0;
    CItemID m_key;
    DWORD m_dwDivertRate = 0;    // supply units per unit of goods
    LONG m_nDivertSupplyId = 0;  // 0: cannot be diverted
};

// Goods item id ascending (signed). Negative, 0 or positive.
int CompareShipCargo(const CShipCargo& a, const CShipCargo& b);

class CShipCargoArray : public CArray<CShipCargo, CShipCargo&> {
public:
    CShipCargo* FindByItemId(LONG itemId);
    CShipCargo* FindByItemKey(const CItemID& key);
    // Removes the first entry of the id: 1, or 0 for none.
    int RemoveByItemId(LONG itemId);
    LONG GetTotalQuantity() const;
    void Sort() { SortArrayBlock(*this, CompareShipCargo); }
    void Copy(const CShipCargoArray& other) { CArray::Copy(other); }
};

struct CDivertData {
    LONG m_nSupplyId = 0;
    DWORD m_dwRate = 0;
};

using CDivertMap = CMap<int, int, CDivertData, CDivertData>;

class CShipCargoData {
public:
    CShipCargoData() = default;
    CShipCargoData(const CShipCargoData& other) { *this = other; }
    // Supplies, goods, hold capacity, and the other's map entry by entry
    // into an emptied map.
    CShipCargoData& operator=(const CShipCargoData& other);

    CShipCargoArray& GetSupplies() { return m_supplies; }
    const CShipCargoArray& GetSupplies() const { return m_supplies; }
    CShipCargoArray& GetGoods() { return m_goods; }
    const CShipCargoArray& GetGoods() const { return m_goods; }
    CDivertMap& GetDivertMap() { return m_divert; }
    const CDivertMap& GetDivertMap() const { return m_divert; }
    DWORD GetHoldCapacity() const { return m_dwHoldCapacity; }
    void SetHoldCapacity(DWORD v) { m_dwHoldCapacity = v; }

    // The four supplies with these quantities.
    void SetSupplies(const LONG quantities[4]);
    // A goods entry that arrived in full replaces the held entry of its key
    // and takes the divert rule of its item id; FALSE when no entry has the
    // key (nothing changes).
    BOOL UpdateGoods(const CShipCargo& received);
    // What the supplies would hold after diverting the chosen goods: stops
    // at the first goods without a divert rule.
    void PreviewDiversion(const CShipCargo* chosen, int count, CShipCargoArray& supplies) const;

private:
    CShipCargoArray m_supplies;
    CShipCargoArray m_goods;
    CDivertMap m_divert;
    DWORD m_dwHoldCapacity = 0;
};
