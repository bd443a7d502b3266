/*
 * Keeps a local copy of the ignored characters by asking the server for the ids first and then for
 * their names in batches. Poll sends a request when none is outstanding and otherwise counts the
 * wait; a matching reply clears m_nPending, which lets the next Poll go on. Each element's flags
 * tell whether its name is still to be asked for, requested or held. Additions and deletions
 * reported while the id request is out are queued until the ids arrive.
 */
#include "game/model/ignorelist.h"

#include "data/gamecore.h"
#include "net/protocol/notify_friend.h"
#include "net/protocol/rysocket.h"

void CIgnoreData::Reset()
{
    m_dwWaited = 0;
    m_dwUnused = 0;
    m_bLoaded = FALSE;
    m_bChanged = FALSE;
    // With nothing pending, the reply to a request sent before the reset is ignored.
    m_nPending = -1;
    m_elements.RemoveAll();
    m_queuedAdds.clear();
    m_queuedRemovals.clear();
}

// Starts at most one request per call. With 30 ids lacking names, successive rounds ask for 14, 14
// and 2, and once those names are in, Poll answers POLL_DONE.
int CIgnoreData::Poll(DWORD elapsedMs)
{
    if (m_nPending == -1) {
        if (m_bLoaded) {
            std::vector<CIgnoreElement*> missing;
            for (POSITION pos = m_elements.GetHeadPosition(); pos && missing.size() < NAMES_PER_REQUEST;) {
                CIgnoreElement& element = m_elements.GetNext(pos);
                if (!element.IsRequested() && !element.IsLoaded()) missing.push_back(&element);
            }
            if (missing.empty()) return POLL_DONE;
            std::vector<DWORD> ids;
            for (CIgnoreElement* element : missing) {
                element->MarkRequested();
                ids.push_back(element->id);
            }
            // A null socket counts as a failed send; the marks are then taken back so that a later
            // Poll picks the same elements again.
            const int serial = m_pSocket ? m_pSocket->SendIgnoreNameRequest(ids.data(), int(ids.size())) : -1;
            if (serial == -1) {
                for (CIgnoreElement* element : missing) element->ClearRequested();
                return POLL_UNSENT;
            }
            m_nPending = serial;
            m_dwWaited = 0;
            return POLL_NAMES;
        }
        m_elements.RemoveAll();
        const int serial = m_pSocket ? m_pSocket->SendIgnoreIdRequest() : -1;
        if (serial == -1) return POLL_UNSENT;
        m_nPending = serial;
        m_dwWaited = 0;
        return POLL_IDS;
    }
    m_dwWaited += elapsedMs;
    // A wait of exactly 10000 ms still goes on; 10001 gives up and clears the pending serial.
    if (m_dwWaited <= TIMEOUT_MS) return m_bLoaded ? POLL_NAMES : POLL_IDS;
    m_nPending = -1;
    m_dwWaited = 0;
    return POLL_TIMED_OUT;
}

void CIgnoreData::OnIdsReply(const CIgnoreIDNotifyObj& reply)
{
    // The pending serial is cut to 16 bits for the comparison, so 70000 matches a reply serial of
    // 4464. The -1 test is needed because SHORT(-1) would match a reply that carries -1.
    if (m_nPending == -1 || reply.GetSerial() != SHORT(m_nPending)) return;
    m_nPending = -1;
    // On failure m_bLoaded stays FALSE, so the next Poll asks for the ids again.
    if (reply.GetResult() != 1) return;
    for (POSITION pos = reply.GetIDList().GetHeadPosition(); pos;) AddId(DWORD(reply.GetIDList().GetNext(pos)));
    m_bLoaded = TRUE;
    m_bChanged = TRUE;
    // Queued changes go in after the reply's ids. AddId skips an id already listed, so one that is
    // in both the reply and the queue appears once.
    for (DWORD id : m_queuedAdds) AddId(id);
    for (DWORD id : m_queuedRemovals) Remove(id);
    m_queuedAdds.clear();
    m_queuedRemovals.clear();
}

void CIgnoreData::OnNamesReply(const CIgnoreNameNotifyObj& reply)
{
    if (m_nPending == -1 || reply.GetSerial() != SHORT(m_nPending)) return;
    m_nPending = -1;
    if (reply.GetResult() != 1) {
        // If the marks stayed, Poll would pass over these elements and not ask for their names
        // again.
        for (POSITION pos = m_elements.GetHeadPosition(); pos;) m_elements.GetNext(pos).ClearRequested();
        return;
    }
    std::vector<DWORD> nameless;
    for (POSITION pos = reply.GetList().GetHeadPosition(); pos;) {
        const CIgnoreNameNotifyObj::SIgnore& entry = reply.GetList().GetNext(pos);
        CIgnoreElement* element = Find(DWORD(entry.m_nCharaID));
        // The id may have been deleted while the name request was out.
        if (!element) continue;
        element->name = entry.m_strName;
        element->MarkLoaded();
        if (element->name.IsEmpty()) nameless.push_back(element->id);
    }
    m_bChanged = TRUE;
    for (DWORD id : nameless) Remove(id);
}

void CIgnoreData::OnAdded(DWORD id, const CString& name)
{
    if (m_bLoaded) {
        AddId(id);
        if (CIgnoreElement* element = Find(id)) {
            element->name = name;
            element->MarkLoaded();
        }
        m_bChanged = TRUE;
    } else if (m_nPending != -1) {
        // The id alone is queued; its name comes with a later batch. With no request out nothing
        // is queued, as the ids are still to be asked for.
        m_queuedAdds.push_back(id);
    }
}

void CIgnoreData::OnDeleted(DWORD id)
{
    if (m_bLoaded) {
        Remove(id);
        m_bChanged = TRUE;
    } else if (m_nPending != -1) {
        m_queuedRemovals.push_back(id);
    }
}

BOOL CIgnoreData::AllLoaded() const
{
    // An empty list therefore counts as fully loaded only after the ids have been answered.
    if (!m_bLoaded) return FALSE;
    for (POSITION pos = m_elements.GetHeadPosition(); pos;)
        if (!m_elements.GetNext(pos).IsLoaded()) return FALSE;
    return TRUE;
}

int CIgnoreData::CopyTo(CList<CIgnoreElement>& list) const
{
    list.RemoveAll();
    for (POSITION pos = m_elements.GetHeadPosition(); pos;) list.AddTail(m_elements.GetNext(pos));
    return int(list.GetCount());
}

CIgnoreElement* CIgnoreData::Find(DWORD id)
{
    for (POSITION pos = m_elements.GetHeadPosition(); pos;) {
        CIgnoreElement& element = m_elements.GetNext(pos);
        if (element.id == id) return &element;
    }
    return nullptr;
}

void CIgnoreData::AddId(DWORD id)
{
    if (Find(id)) return;
    CIgnoreElement element;
    element.id = id;
    m_elements.AddTail(element);
}

void CIgnoreData::Remove(DWORD id)
{
    for (POSITION pos = m_elements.GetHeadPosition(); pos;) {
        // GetNext moves pos on, so the tested element's own position is kept for RemoveAt.
        POSITION at = pos;
        if (m_elements.GetNext(pos).id == id) {
            m_elements.RemoveAt(at);
            return;
        }
    }
}

CIgnoreData::CIgnoreData(CRySocket* socket, CGameCoreSteps& steps) : CIgnoreData(socket)
{
    // The step captures this, so its registration must not outlive the object; holding it in a
    // member ties the two together.
    m_resetHold.Add(steps, EGameCoreStep::IgnoreListReset, [this] {
        Reset();
        return TRUE;
    });
}
