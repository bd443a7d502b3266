// The ignore list: the characters the player ignores, mirrored from the
// server with the request cycle of the other mirrored lists (first the id
// list, then the names in batches of 14), polled by the status settings
// window.
#pragma once

#include <vector>

#include "data/gamecoresteps.h"
#include "mfc/collections.h"
#include "mfc/string.h"
#include "win32/windef.h"

class CRySocket;
class CIgnoreIDNotifyObj;
class CIgnoreNameNotifyObj;

struct CIgnoreElement {
    enum : DWORD { NAME_REQUESTED = 0x01, NAME_LOADED = 0x02 };
    DWORD flags = 0;
    DWORD id = 0;
    CString name;

    void MarkRequested() { flags = (flags | NAME_REQUESTED) & ~DWORD(NAME_LOADED); }
    void MarkLoaded() { flags = (flags | NAME_LOADED) & ~DWORD(NAME_REQUESTED); }
    void ClearRequested() { flags &= ~DWORD(NAME_REQUESTED); }
    BOOL IsRequested() const { return (flags & NAME_REQUESTED) != 0; }
    BOOL IsLoaded() const { return (flags & NAME_LOADED) != 0; }
};

class CIgnoreData {
public:
    enum { NAMES_PER_REQUEST = 14 };
    enum : DWORD { TIMEOUT_MS = 10000 };
    // Poll's answers.
    enum { POLL_IDS = 0, POLL_NAMES = 1, POLL_DONE = 2, POLL_UNSENT = -1, POLL_TIMED_OUT = -2 };

    explicit CIgnoreData(CRySocket* socket = nullptr) : m_pSocket(socket) {}
    // Starts again in the game core's reset and unload.
    CIgnoreData(CRySocket* socket, CGameCoreSteps& steps);

    void Reset();
    int Poll(DWORD elapsedMs);

    // The answers of category 19: 11 the ids, 12 the names; 13 and 14 the
    // player's additions and deletions that the server accepted.
    void OnIdsReply(const CIgnoreIDNotifyObj& reply);
    void OnNamesReply(const CIgnoreNameNotifyObj& reply);
    void OnAdded(DWORD id, const CString& name);
    void OnDeleted(DWORD id);

    BOOL AllLoaded() const;
    int CopyTo(CList<CIgnoreElement>& list) const;
    CIgnoreElement* Find(DWORD id);
    void AddId(DWORD id);
    void Remove(DWORD id);

    BOOL IsLoaded() const { return m_bLoaded; }
    // The window reads the changed flag and clears it.
    BOOL IsChanged() const { return m_bChanged; }
    void ClearChanged() { m_bChanged = FALSE; }
    int GetPending() const { return m_nPending; }
    int GetCount() const { return int(m_elements.GetCount()); }

private:
    CRySocket* m_pSocket;
    DWORD m_dwWaited = 0;
    DWORD m_dwUnused = 0;
    BOOL m_bLoaded = FALSE;
    BOOL m_bChanged = TRUE;
    int m_nPending = -1;
    CList<CIgnoreElement> m_elements;
    std::vector<DWORD> m_queuedAdds;
    std::vector<DWORD> m_queuedRemovals;
    // Its steps in the game core's reset and unload, withdrawn when it ends.
    CGameCoreStepHold m_resetHold;
};
