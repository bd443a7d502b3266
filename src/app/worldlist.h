// The application's world list (the game servers the world selection shows)
// and the operator's local server list ("SWP") that can be merged into it.
#pragma once

#include "mfc/collections.h"
#include "mfc/string.h"
#include "net/tern/loginphase.h"
#include "win32/windef.h"

// The most worlds the list holds; a larger count from the server is cut to
// it (a negative one to 0).
inline constexpr int WORLD_LIST_MAX = 1024;

// One server of the SWP list.
struct CSwpIpInfo {
    CStringA m_strHost;
    int m_nPort = 0;
    DWORD m_dwGroup = 0;
};

// Stored as the entries' fields in order (the list writes the count first).
template <>
void SerializeElements<CSwpIpInfo>(CArchive& ar, CSwpIpInfo* pElements, INT_PTR nCount);

class CSwpIpList : public CList<CSwpIpInfo, const CSwpIpInfo&> {
public:
    CSwpIpList() : CList<CSwpIpInfo, const CSwpIpInfo&>(10) {}
};

// The merge itself: mode 2 replaces the world list with the SWP worlds, any
// other mode appends them after the entries in use (which keep their order).
// Every SWP world gets the group one above the largest group in use (1 when
// none is in use).
void MergeSwpWorlds(CWorldInfoArray& worlds, const CSwpIpList& swp, int mode);
// Copies the entry over the one with the same world id, else over the first
// free entry; when every entry is used by another id nothing is copied. The
// entry written, or the last one examined (null for an empty list).
CWorldInfo* StoreWorldInfo(CWorldInfoArray& worlds, const CWorldInfo& entry);
