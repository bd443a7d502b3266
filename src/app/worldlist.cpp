/*
 * Fills and resizes the session's world list. The application's methods fetch the session's array
 * and hand it to free functions that work on whatever array they are given. m_nPresent marks a
 * slot as in use: ResetWorldList clears it, and StoreWorldInfo then fills the free slots one entry
 * at a time.
 */
#include "app/worldlist.h"

#include <vector>

#include "app/mmorpgbaseapp.h"
#include "mfc/archive.h"

template <>
void SerializeElements<CSwpIpInfo>(CArchive& ar, CSwpIpInfo* pElements, INT_PTR nCount)
{
    for (INT_PTR i = 0; i < nCount; ++i) {
        CSwpIpInfo& e = pElements[i];
        if (ar.IsStoring())
            ar << e.m_strHost << e.m_nPort << static_cast<unsigned>(e.m_dwGroup);
        else {
            // The group travels as unsigned in both directions; the two branches must keep the
            // same types and order.
            unsigned group = 0;
            ar >> e.m_strHost >> e.m_nPort >> group;
            e.m_dwGroup = group;
        }
    }
}

void MergeSwpWorlds(CWorldInfoArray& worlds, const CSwpIpList& swp, int mode)
{
    // Copied out first, because the resize and the writes from index 0 overwrite the slots.
    std::vector<CWorldInfo> inUse;
    DWORD nextGroup = 1;
    bool any = false;
    DWORD largest = 0;
    for (INT_PTR i = 0; i < worlds.GetSize(); ++i) {
        if (!worlds[i].m_nPresent) continue;
        inUse.push_back(worlds[i]);
        if (!any || worlds[i].m_dwGroup > largest) largest = worlds[i].m_dwGroup;
        any = true;
    }
    // With groups 2 and 5 in use the merged servers get 6, in mode 2 as well.
    if (any) nextGroup = largest + 1;

    INT_PTR at = 0;
    if (mode == 2) {
        worlds.SetSize(swp.GetCount());
    } else {
        // Three worlds in use and two servers give size 5: slots 0 to 2, then 3 and 4. Free slots
        // vanish.
        worlds.SetSize(swp.GetCount() + static_cast<INT_PTR>(inUse.size()));
        for (const CWorldInfo& w : inUse) worlds[at++] = w;
    }
    for (POSITION pos = swp.GetHeadPosition(); pos;) {
        const CSwpIpInfo& server = swp.GetNext(pos);
        worlds[at++] = CWorldInfo::FromServerEntry(server.m_strHost.GetString(), server.m_nPort, nextGroup);
    }
}

CWorldInfo* StoreWorldInfo(CWorldInfoArray& worlds, const CWorldInfo& entry)
{
    CWorldInfo* slot = nullptr;
    // The id is sought through the whole list before a free slot is taken, so a repeated id
    // updates its entry.
    for (INT_PTR i = 0; i < worlds.GetSize(); ++i) {
        slot = &worlds[i];
        if (slot->m_nWorldId == entry.m_nWorldId) {
            *slot = entry;
            // Points into the array, so a later resize can invalidate it.
            return slot;
        }
    }
    for (INT_PTR i = 0; i < worlds.GetSize(); ++i) {
        slot = &worlds[i];
        if (!slot->m_nPresent) {
            *slot = entry;
            return slot;
        }
    }
    return slot;
}

// ---- the application's operations ----------------------------------------------------

void CMMORPGBaseApp::MergeSwpList()
{
    CSwpIpList swp;
    int mode = 0;
    if (!GetSwpList(swp, mode)) return;
    MergeSwpWorlds(GetSession().GetWorldList(), swp, mode);
}

CWorldInfo* CMMORPGBaseApp::StoreWorldEntry(const CWorldInfo& entry)
{
    return StoreWorldInfo(GetSession().GetWorldList(), entry);
}

int CMMORPGBaseApp::ResetWorldList(int count)
{
    if (count < 0) count = 0;
    if (count > WORLD_LIST_MAX) count = WORLD_LIST_MAX;
    CWorldInfoArray& worlds = GetSession().GetWorldList();
    worlds.SetSize(count);
    // SetSize keeps the old elements, so the surviving ones must be marked free too.
    for (INT_PTR i = 0; i < worlds.GetSize(); ++i) worlds[i].m_nPresent = 0;
    return count > 0 ? 1 : 0;
}
