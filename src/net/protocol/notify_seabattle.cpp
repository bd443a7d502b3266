/*
 * Defines the runtime class data of the sea battle notices and their few computed results: group
 * lookup by id, the rest left of an attack value, and the copying of mines.
 */
#include "net/protocol/notify_seabattle.h"

IMPLEMENT_DYNAMIC(CBFInfoNotifyObj, CObject)
IMPLEMENT_DYNAMIC(CBFCharaDetailNotifyObj, CObject)
IMPLEMENT_DYNAMIC(CBFCharaNotifyObj, CObject)
IMPLEMENT_DYNAMIC(CBFDerectionNotifyObj, CObject)
IMPLEMENT_DYNAMIC(CBFAttackDataNotifyObj, CObject)
IMPLEMENT_DYNAMIC(CBFDamageDataNotifyObj, CObject)
IMPLEMENT_DYNAMIC(CBFShootResultNotifyObj, CObject)
IMPLEMENT_DYNAMIC(CBFCrashNotifyObj, CObject)
IMPLEMENT_DYNAMIC(CBFCombatStartNotifyObj, CObject)
IMPLEMENT_DYNAMIC(CBFCombatNotifyObj, CObject)
IMPLEMENT_DYNAMIC(CBFMagicNotifyObj, CObject)
IMPLEMENT_DYNAMIC(CBFMineNotifyObj, CObject)
IMPLEMENT_DYNAMIC(CBFMineExplodeNotifyObj, CObject)
IMPLEMENT_DYNAMIC(CBFMineDamageNotifyObj, CObject)
IMPLEMENT_DYNAMIC(CBFDefeatShipNotifyObj, CObject)
IMPLEMENT_DYNAMIC(CBFNewShipNotifyObj, CObject)
IMPLEMENT_DYNAMIC(CBFChangeParamNotify, CObject)
IMPLEMENT_DYNAMIC(CBFReconnectionNotifyObj, CObject)
IMPLEMENT_DYNAMIC(CBFReinforceNotifyObj, CObject)

// Only the entries the message carried are searched, so that id 0 does not
// match an unused place.
LONG CBFInfoNotifyObj::GetGroup(LONG id) const
{
    // The count is capped at the array's 30 places, so a count of 40 searches 30 entries; 0 or
    // less skips the loop and gives -1.
    const LONG count = m_nCount < BF_MAX_ENTRIES ? m_nCount : BF_MAX_ENTRIES;
    for (LONG i = 0; i < count; ++i)
        if (m_entries[i].m_nID == id) return m_entries[i].m_nGroup;
    return -1;
}

LONG CBFReconnectionNotifyObj::GetGroup(LONG id) const
{
    const LONG count = m_nCount < BF_MAX_ENTRIES ? m_nCount : BF_MAX_ENTRIES;
    for (LONG i = 0; i < count; ++i)
        if (m_entries[i].m_nID == id) return m_entries[i].m_nGroup;
    return -1;
}

LONG CBFAttackDataNotifyObj::GetRemaining() const
{
    // Summing as LONG keeps 200 + 100 at 300 instead of wrapping as a byte would. With C = 10, D =
    // 7 and E = 5, the 12 taken is cut to 10 and the result is 0.
    const LONG taken = LONG(m_byD) + LONG(m_byE);
    return LONG(m_byC) - (taken < LONG(m_byC) ? taken : LONG(m_byC));
}

CBFMineNotifyObj& CBFMineNotifyObj::operator=(const CBFMineNotifyObj& other)
{
    // The copy constructor also runs through this operator, so a field added to the class must be
    // added here too, or copies keep its default.
    m_nID = other.m_nID;
    m_nValue = other.m_nValue;
    m_nByteValue = other.m_nByteValue;
    m_bHighFlag = other.m_bHighFlag;
    m_bLowFlag = other.m_bLowFlag;
    m_nByteValue2 = other.m_nByteValue2;
    m_vPosition = other.m_vPosition;
    return *this;
}
