/*
 * Derives the values of a ship under construction from the candidate whose type matches the
 * ship's, so the ship's type must be set before the steps run. Material and capacity steps both
 * look that candidate up again and scale its figures, never the ship's current ones, so repeating
 * a step does not compound. The price functions stand apart from this state and work only on their
 * arguments.
 */
#include "game/model/newship.h"

#include <algorithm>
#include <cstdlib>

#include "data/rulehelpers.h"

namespace {

// Clamps while still in 64 bits, so narrowing to LONG cannot wrap; negative values become 0.
LONG Clamp(LONGLONG value, LONG high) { return static_cast<LONG>(std::clamp<LONGLONG>(value, 0, high)); }

}  // namespace

CNewShipData& CNewShipData::operator=(const CNewShipData& other)
{
    // Without this check, self-assignment would empty both arrays before copying them.
    if (&other == this) return *this;
    m_ship = other.m_ship;
    m_look = other.m_look;
    m_dwBuildCount = other.m_dwBuildCount;
    m_dwCapacityPercent = other.m_dwCapacityPercent;
    m_candidates.RemoveAll();
    m_candidates.Append(other.m_candidates);
    m_materials.RemoveAll();
    m_materials.Append(other.m_materials);
    return *this;
}

// The first match wins. The pointer refers into m_candidates, so it must not be kept across a
// change to that array.
const CRyShipData* CNewShipData::FindCandidate(BYTE kind) const
{
    for (INT_PTR i = 0; i < m_candidates.GetSize(); ++i)
        if (m_candidates.GetAt(i).GetShipType() == kind) return &m_candidates.GetAt(i);
    return nullptr;
}

const CCommandNewShip::CMaterial* CNewShipData::FindMaterial(BYTE materialId) const
{
    for (INT_PTR i = 0; i < m_materials.GetSize(); ++i)
        if (m_materials.GetAt(i).GetMaterialId() == materialId) return &m_materials.GetAt(i);
    return nullptr;
}

LONG CNewShipData::TotalCapacityBound(int sign) const
{
    const CRyShipData* candidate = FindCandidate(m_ship.GetShipType());
    if (!candidate) return 0;
    // Signed 32-bit arithmetic, the division truncating toward zero.
    const LONG total = candidate->GetTotalCapacity();
    // Signed, so that a percent above 100 makes the lower bound negative and clamps it to 0
    // instead of wrapping. With T = 333 and P = 10 the bounds are 299 and 366.
    const LONG percent = static_cast<LONG>(m_dwCapacityPercent);
    const LONGLONG bound = static_cast<LONGLONG>(total) * (100 + sign * percent) / 100;
    return Clamp(static_cast<LONG>(bound), 1000);
}

void CNewShipData::ApplyMaterial(const CCommandNewShip::CMaterial& material)
{
    const CRyShipData* candidate = FindCandidate(m_ship.GetShipType());
    if (!candidate) return;
    const LONGLONG rate = material.GetPerformanceRate();
    // A base of 120 at rate 80 gives 96; the 64-bit rate widens each product.
    m_ship.SetPerformance1Base(Clamp(candidate->GetPerformance1Base() * rate / 100, 250));
    m_ship.SetPerformance1Extra(Clamp(candidate->GetPerformance1Extra() * rate / 100, 250));
    m_ship.SetPerformance2Base(Clamp(candidate->GetPerformance2Base() * rate / 100, 250));
    m_ship.SetPerformance2Extra(Clamp(candidate->GetPerformance2Extra() * rate / 100, 250));
    m_ship.SetMaxDurability(Clamp(LONGLONG(candidate->GetMaxDurability()) * material.GetDurabilityRate() / 100, 1000));
    m_look.m_byBytes[0] = material.GetMaterialId();
}

void CNewShipData::ApplyCapacity(LONG total)
{
    const CRyShipData* candidate = FindCandidate(m_ship.GetShipType());
    // Returning before the setters leaves the ship untouched and keeps zero out of the division
    // below.
    if (!candidate || candidate->GetTotalCapacity() == 0) return;
    m_ship.SetTotalCapacity(static_cast<DWORD>(total));
    m_ship.SetHoldCapacity(static_cast<DWORD>(total - m_ship.GetMaxSailors() - m_ship.GetLoadCapacity()));
    // In 64 bits: the capacity percentage of a large total overflows 32.
    const LONGLONG c = static_cast<LONGLONG>(total) * 100 / candidate->GetTotalCapacity();
    // Only half of the capacity change counts. Going from 200 to 240 gives c = 120 and d = 110, so
    // a performance 4 of 55 becomes 50.
    const LONGLONG d = (c + 100) / 2;
    if (d != 0) m_ship.SetPerformance4(Clamp(LONGLONG(candidate->GetPerformance4()) * 100 / d, 100));
}

LONGLONG GetMaterialPrice(LONGLONG shipPrice, LONGLONG priceRate)
{
    const double price = ClampInt64To999999999(shipPrice);
    const double rate = ClampInt64To999999999(priceRate);
    // The rate becomes a fraction before it meets the price: 0.29 x 100 is
    // a little below 29 and truncates to 28.
    return static_cast<LONGLONG>(1.0 * (rate * 0.01) * price);
}

LONGLONG GetCapacityPrice(LONGLONG shipPrice, LONGLONG priceRate, LONG total, LONG candidateTotal)
{
    if (candidateTotal == 0) return 0;
    // A change in either direction raises the price: 80 of 100 gives c = 80 and a factor of 1.2,
    // the same as 120 of 100.
    const LONGLONG c = static_cast<LONGLONG>(total) * 100 / candidateTotal;
    // Two fractions, the distance's then the rate's, before the price.
    const double distance = static_cast<double>(std::abs(c - 100) + 100) * 0.01;
    const double charged = distance * (static_cast<double>(priceRate) * 0.01) * static_cast<double>(shipPrice);
    // A price beyond what a 64-bit sum holds stays at that limit.
    constexpr double kLimit = 9.2e18;
    return static_cast<LONGLONG>(std::clamp(charged, -kLimit, kLimit));
}
