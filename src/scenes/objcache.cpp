/*
 * Pairs a map of notifications with a list of its ids in storing order. Evicting takes ids from
 * the list's head, so map and list must change together.
 */
#include "scenes/objcache.h"

#include "data/gamecore.h"

void CRyObjCache::Add(int id, const CFieldObjectNotifyObj& notice)
{
    if (GetCount() >= kLimit)
        for (int i = 0; i < kDropCount && !m_keys.IsEmpty(); ++i) RemoveKey(m_keys.RemoveHead());
    // A repeated id returns before the list grows, so no id stands in it twice.
    if (Has(id)) return;
    SetAt(id, notice);
    m_keys.AddTail(id);
}

bool CRyObjCache::Get(int id, CFieldObjectNotifyObj& out) const
{
    const CPair* pair = PLookup(id);
    if (!pair) return false;
    out = pair->value;
    return true;
}

void CRyObjCache::Clear()
{
    RemoveAll();
    m_keys.RemoveAll();
}

CRyObjCache::CRyObjCache(CGameCoreSteps& steps)
{
    m_resetHold.Add(steps, EGameCoreStep::ObjectCacheRemoveAll, [this] {
        Clear();
        return TRUE;
    });
}
