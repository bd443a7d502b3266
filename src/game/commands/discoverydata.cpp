/*
 * Mirrors the player's discovery lists genre by genre and loads them through repeated polls. A
 * poll first requests the id list, whose reply fills the genre and marks it loaded; later polls
 * request details for the elements still without them, and the detail replies update and re-sort
 * the lists. One pending serial and one elapsed time serve all genres, so a poll for one genre
 * also waits on a request sent for another. Changes announced while a list is still on its way are
 * queued and merged by the list reply.
 */
#include "game/commands/discoverydata.h"

#include <algorithm>

#include "data/gamecore.h"
#include "game/commands/commandcontroller.h"
#include "game/model/discovery.h"
#include "net/protocol/notify_discovery.h"

// ---- A genre's list ----------------------------------------------------------------------

int CDiscoveryElementList::IsAllLoaded() const
{
    // An empty list gives 1, since the test holds when there is no element to fail it.
    return std::all_of(begin(), end(), [](const CDiscoveryElement& e) { return e.IsLoaded(); }) ? 1 : 0;
}

int CDiscoveryElementList::CountNotState1() const
{
    return int(std::count_if(begin(), end(), [](const CDiscoveryElement& e) { return e.state != 1; }));
}

CDiscoveryElement* CDiscoveryElementList::Find(DWORD id)
{
    const auto found = std::find_if(begin(), end(), [id](const CDiscoveryElement& e) { return e.id == id; });
    // The pointer goes into the vector's storage: adding, erasing or sorting can leave it dangling
    // or on another element.
    return found == end() ? nullptr : &*found;
}

void CDiscoveryElementList::Sort()
{
    if (size() < 2) return;
    std::sort(begin(), end(), [](const CDiscoveryElement& a, const CDiscoveryElement& b) {
        if (a.sortValue != b.sortValue) return a.sortValue > b.sortValue;
        // Ids compare as signed numbers, so 0xFFFFFFFF counts as -1 and comes after id 1.
        return LONG(a.id) > LONG(b.id);
    });
}

// ---- The holder --------------------------------------------------------------------------

CCommandController& CDiscoveryData::Controller() const
{
    return m_pController ? *m_pController : CCommandController::Instance();
}

int CDiscoveryData::Wait(DWORD elapsed, int result)
{
    m_dwElapsed += elapsed;
    // The limit itself still waits: a total of 10000 ms returns result, 10001 gives the request up
    // with -2. Elements of a timed-out batch keep INFO_REQUESTED, so Poll passes over them until a
    // reply or Refresh clears the bit.
    if (m_dwElapsed <= TIME_OUT) return result;
    m_nPending = -1;
    m_dwElapsed = 0;
    return -2;
}

int CDiscoveryData::Poll(DWORD elapsed, int genre)
{
    if (!IsGenre(genre)) return -1;
    if (!m_nLoaded[genre - 1]) {
        if (m_nPending != -1) return Wait(elapsed, 0);
        const auto list = m_genres.find(BYTE(genre));
        // Emptied before the request because OnListReply only adds to the list and would otherwise
        // keep ids from an earlier load.
        if (list != m_genres.end()) list->second.clear();
        m_nPending = Controller().RequestDiscoveryList(genre);
        if (m_nPending == -1) return -1;
        m_dwElapsed = 0;
        return 0;
    }
    if (m_nPending != -1) return Wait(elapsed, 1);

    std::vector<CDiscoveryElement*> batch;
    const auto list = m_genres.find(BYTE(genre));
    if (list != m_genres.end()) {
        for (CDiscoveryElement& e : list->second) {
            if (e.flags & (CDiscoveryElement::INFO_REQUESTED | CDiscoveryElement::INFO_LOADED)) continue;
            batch.push_back(&e);
            if (batch.size() == BATCH) break;
        }
    }
    // Nothing is left to ask for, which also holds for a loaded genre without a list. A genre of
    // 120 new elements gets here after batches of 50, 50 and 20.
    if (batch.empty()) return 2;
    WORD ids[BATCH];
    for (std::size_t i = 0; i < batch.size(); ++i) {
        batch[i]->flags |= CDiscoveryElement::INFO_REQUESTED;
        ids[i] = WORD(batch[i]->id);
    }
    m_nPending = Controller().RequestDiscoveryInfo(ids, int(batch.size()));
    if (m_nPending == -1) {
        // A refused send takes the marks back, so the next poll can pick the same elements again.
        for (CDiscoveryElement* e : batch) e->flags &= ~DWORD(CDiscoveryElement::INFO_REQUESTED);
        return -1;
    }
    m_dwElapsed = 0;
    return 1;
}

CDiscoveryElementList* CDiscoveryData::GetGenreList(int genre)
{
    // Checked before the cast to BYTE, which would turn 257 into genre 1.
    if (genre < 0 || genre > 255) return nullptr;
    const auto found = m_genres.find(BYTE(genre));
    return found == m_genres.end() ? nullptr : &found->second;
}

int CDiscoveryData::IsGenreComplete(int genre) const
{
    if (IsGenre(genre) && !m_nLoaded[genre - 1]) return 0;
    if (genre < 0 || genre > 255) return 1;
    const auto found = m_genres.find(BYTE(genre));
    return found == m_genres.end() ? 1 : found->second.IsAllLoaded();
}

void CDiscoveryData::Refresh(int genre)
{
    // Only one request is tracked, so this ends the wait even when it was sent for another genre;
    // a reply that still arrives is applied all the same.
    m_nPending = -1;
    m_dwElapsed = 0;
    if (CDiscoveryElementList* list = GetGenreList(genre))
        for (CDiscoveryElement& e : *list) e.flags &= ~DWORD(CDiscoveryElement::INFO_REQUESTED);
}

void CDiscoveryData::SetGenreLoaded(int genre, int value)
{
    if (IsGenre(genre)) m_nLoaded[genre - 1] = value;
}

void CDiscoveryData::Reset()
{
    m_dwElapsed = 0;
    std::fill(std::begin(m_nLoaded), std::end(m_nLoaded), 0);
    m_genres.clear();
    m_nPending = -1;
}

void CDiscoveryData::OnListReply(const CDiscoveryIDNotifyObj& reply)
{
    m_nPending = -1;
    const BYTE genre = reply.GetFlag1();
    CDiscoveryElementList& list = m_genres[genre];
    const auto add = [&list](DWORD id) {
        // An id the list already holds is not added twice. A new element starts without flags, so
        // Poll will ask for its information.
        if (!list.Find(id)) list.push_back({0, id, 0, 0, 0});
    };
    for (POSITION pos = reply.GetIDList().GetHeadPosition(); pos;) {
        void* element = reply.GetIDList().GetNext(pos);
        add(DWORD(CDiscoveryIDNotifyObj::ToID(element)));
    }
    SetGenreLoaded(genre, 1);
    // The queued changes follow the server's ids, additions before removals, so an id in both
    // queues ends up removed.
    for (DWORD id : m_additions) add(id);
    for (DWORD id : m_removals) std::erase_if(list, [id](const CDiscoveryElement& e) { return e.id == id; });
    m_additions.clear();
    m_removals.clear();
}

void CDiscoveryData::OnInfoReply(const CDiscoveryDataNotifyObj& reply)
{
    m_nPending = -1;
    for (POSITION pos = reply.GetList().GetHeadPosition(); pos;) {
        const CDiscoveryDataNotifyObj::SData& record = reply.GetList().GetNext(pos);
        CDiscoveryElementList& list = m_genres[BYTE(record.m_nValue1)];
        const DWORD id = DWORD(record.m_nValue2);
        CDiscoveryElement* e = list.Find(id);
        if (!e) {
            list.push_back({0, id, 0, 0, 0});
            // Taken again from the list, because Find gave null and push_back may have moved the
            // storage.
            e = &list.back();
        }
        e->sortValue = SHORT(record.m_wValue3);
        e->state = record.m_byValue4;
        e->cardFlag = record.m_byValue5;
        e->flags = (e->flags | CDiscoveryElement::INFO_LOADED) & ~DWORD(CDiscoveryElement::INFO_REQUESTED);
        // Sorting moves the elements, so e must not be used past this line; the next record looks
        // its own element up.
        list.Sort();
    }
}

void CDiscoveryData::OnCardFlags(const CDiscoveryCardDataArray& cards)
{
    for (INT_PTR i = 0; i < cards.GetSize(); ++i) {
        const CDiscoveryCardData& card = cards[i];
        CDiscoveryElementList* list = GetGenreList(card.GetSecondByte());
        CDiscoveryElement* e = list ? list->Find(DWORD(card.GetId())) : nullptr;
        if (e) e->cardFlag = card.GetSecondValue() != 0 ? 1 : 0;
    }
}

void CDiscoveryData::AddDiscovery(int genre, DWORD id)
{
    if (!IsGenre(genre)) return;
    if (m_nLoaded[genre - 1]) {
        CDiscoveryElementList& list = m_genres[BYTE(genre)];
        // Goes to the end of the list and stays there until an information reply for the genre
        // sorts it.
        if (!list.Find(id)) list.push_back({0, id, 0, 0, 0});
    } else if (m_nPending != -1) {
        m_additions.push_back(id);
    }
}

void CDiscoveryData::RemoveDiscovery(int genre, DWORD id)
{
    if (!IsGenre(genre)) return;
    if (m_nLoaded[genre - 1]) {
        if (CDiscoveryElementList* list = GetGenreList(genre))
            std::erase_if(*list, [id](const CDiscoveryElement& e) { return e.id == id; });
    } else if (m_nPending != -1) {
        m_removals.push_back(id);
    }
}

CDiscoveryData::CDiscoveryData(CCommandController* controller, CGameCoreSteps& steps) : CDiscoveryData(controller)
{
    // The step captures this, so it must not outlive the object; the hold member ties the two
    // lifetimes together.
    m_resetHold.Add(steps, EGameCoreStep::DiscoveriesReset, [this] {
        Reset();
        return TRUE;
    });
}
