/*
 * Copies ship records, checks a ship's level requirements, and turns a record into the values the
 * preview needs. The type category comes from the running game core's tables, so it can change
 * with the core and is 0 while there is none.
 */
#include "game/model/shipdata.h"

#include "data/datacontext.h"
#include "data/gamecore.h"
#include "data/rulehelpers.h"

CRyShipData& CRyShipData::operator=(const CRyShipData& other)
{
    if (&other == this) return *this;
    m_f = other.m_f;
    m_strName = other.m_strName;
    return *this;
}

void CRyShipData::SetRequiredLevel(int index, DWORD level)
{
    if (index >= 0 && index < 3) m_f.m_byRequiredLevel[index] = static_cast<BYTE>(level);
}

BYTE CRyShipData::GetRequiredLevel(int index) const
{
    return index >= 0 && index < 3 ? m_f.m_byRequiredLevel[index] : 0;
}

int CRyShipData::GetTypeCategory() const
{
    const CGameCore* core = CDataContext::Current().GetGameCore();
    if (!core) return 0;
    const CDataShipKind* kind = core->m_tables.m_shipKinds.Find(m_f.m_byKind);
    return kind ? GetShipKindClass(kind->m_values[0]) : 0;
}

// All three levels must reach their own requirement, and equal is enough: levels 10, 5, 0 against
// 10, 4, 1 give 0 because of the third.
int CRyShipData::MeetsRequirements(const DWORD levels[3]) const
{
    for (int i = 0; i < 3; ++i)
        if (levels[i] < m_f.m_byRequiredLevel[i]) return 0;
    return 1;
}

void CRyShipData::ToShipInfo(CShipInfo& look) const
{
    look.m_strName = m_strName;
    look.m_byKind = m_f.m_byKind;
    // The byte and word arrays are positional, so this order must match what readers of the look
    // expect.
    look.m_byBytes[0] = m_f.m_byMaterial;
    look.m_byBytes[1] = m_f.m_byRigIndex;
    look.m_wValues[0] = m_f.m_wMaxDurability;
    look.m_wValues[1] = m_f.m_wMaxSailors;
    look.m_wValues[2] = m_f.m_wRequiredSailors;
    look.m_wValues[3] = m_f.m_wTotalCapacity;
}
