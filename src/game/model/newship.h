// The ship-building window's data: the ship being built and its look, the
// kinds that can be built (candidates) and the materials on offer, with
// the bounds and rates the building steps apply.
#pragma once

#include "data/shipinfo.h"
#include "game/model/questitems.h"
#include "game/model/shipdata.h"

class CCommandNewShip {
public:
    // One material on offer.
    class CMaterial {
    public:
        void SetMaterialId(DWORD v) { m_byId = static_cast<BYTE>(v); }
        BYTE GetMaterialId() const { return m_byId; }
        void SetDurabilityRate(DWORD v) { m_byDurabilityRate = static_cast<BYTE>(v); }
        BYTE GetDurabilityRate() const { return m_byDurabilityRate; }
        void SetPerformanceRate(DWORD v) { m_byPerformanceRate = static_cast<BYTE>(v); }
        BYTE GetPerformanceRate() const { return m_byPerformanceRate; }
        void SetPriceRate(LONGLONG v) { m_llPriceRate = v; }
        LONGLONG GetPriceRate() const { return m_llPriceRate; }

    private:
        BYTE m_byId = 0;
        BYTE m_byDurabilityRate = 0;   // percent of the maximum durability
        BYTE m_byPerformanceRate = 0;  // percent of the performance 1/2 parts
        LONGLONG m_llPriceRate = 0;    // percent of the price
    };
};

using CNewShipMaterialArray = CArray<CCommandNewShip::CMaterial, CCommandNewShip::CMaterial&>;

// A line of the material step: the material's id and name, its price and
// whether the player can afford it.
class CShipMaterialItem : public CListItems {
public:
    CShipMaterialItem() = default;
    CShipMaterialItem(LONG id, const CString& name) : CListItems(id, name) {}

    void SetPrice(LONGLONG price) { m_llPrice = price; }
    LONGLONG GetPrice() const { return m_llPrice; }
    void SetAffordable(DWORD v) { m_dwAffordable = v; }
    DWORD IsAffordable() const { return m_dwAffordable; }

private:
    LONGLONG m_llPrice = 0;
    DWORD m_dwAffordable = 0;
};

using CShipMaterialItemList = CList<CShipMaterialItem, const CShipMaterialItem&>;

class CNewShipData {
public:
    CNewShipData() = default;
    CNewShipData(const CNewShipData& other) { *this = other; }
    // The ship (without fitted parts), the look, both counts, and both arrays
    // refilled from the other record.
    CNewShipData& operator=(const CNewShipData& other);

    CRyShipData& GetShip() { return m_ship; }
    const CRyShipData& GetShip() const { return m_ship; }
    CShipInfo& GetShipInfo() { return m_look; }
    const CShipInfo& GetShipInfo() const { return m_look; }
    CRyShipDataArray& GetCandidates() { return m_candidates; }
    const CRyShipDataArray& GetCandidates() const { return m_candidates; }
    CNewShipMaterialArray& GetMaterials() { return m_materials; }
    const CNewShipMaterialArray& GetMaterials() const { return m_materials; }
    void SetBuildCount(DWORD v) { m_dwBuildCount = v; }
    DWORD GetBuildCount() const { return m_dwBuildCount; }
    void SetCapacityPercent(DWORD v) { m_dwCapacityPercent = v; }
    DWORD GetCapacityPercent() const { return m_dwCapacityPercent; }

    const CRyShipData* FindCandidate(BYTE kind) const;
    const CCommandNewShip::CMaterial* FindMaterial(BYTE materialId) const;
    // The candidate's total capacity T moved by the capacity percent P:
    // T x (100 - P) / 100 and T x (100 + P) / 100, clamped to 0..1000; 0
    // without a candidate of the ship's kind.
    LONG GetMinTotalCapacity() const { return TotalCapacityBound(-1); }
    LONG GetMaxTotalCapacity() const { return TotalCapacityBound(1); }

    // The material step: the four performance 1/2 parts (clamped to 0..250)
    // and the maximum durability (0..1000) of the candidate by the
    // material's rates, and the look's material. Nothing without a
    // candidate.
    void ApplyMaterial(const CCommandNewShip::CMaterial& material);
    // The capacity step: the total capacity A, the hold capacity that is
    // left, and performance 4 of the candidate scaled by how far A moved;
    // nothing without a candidate or with a candidate of no capacity.
    void ApplyCapacity(LONG total);

private:
    LONG TotalCapacityBound(int sign) const;

    CRyShipData m_ship;
    CShipInfo m_look;
    DWORD m_dwBuildCount = 0;
    DWORD m_dwCapacityPercent = 0;
    CRyShipDataArray m_candidates;
    CNewShipMaterialArray m_materials;
};

// A material's price: 1.0 x (price rate x 0.01) x the ship's price, both
// first kept within ±999,999,999, in double precision, in that order, and
// truncated.
LONGLONG GetMaterialPrice(LONGLONG shipPrice, LONGLONG priceRate);
// The price shown at the capacity step: ((|c - 100| + 100) x 0.01) x (price
// rate x 0.01) x price, in double precision, in that order, and truncated;
// c = A x 100 / T.
LONGLONG GetCapacityPrice(LONGLONG shipPrice, LONGLONG priceRate, LONG total, LONG candidateTotal);
