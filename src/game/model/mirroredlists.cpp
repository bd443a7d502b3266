/*
 * Keeps local copies of four server-held collections in step, with one list request in flight per
 * holder. Poll asks for the ids, then for batches of basic and, where the holder has that stage,
 * detail records; the serial it leaves in m_nPending is what TakeReply compares when a reply comes
 * in. An accepted reply fills or removes elements and raises the signals, and the freed m_nPending
 * lets a later Poll send the next request. Stage bits on each element record how far it has come.
 * Company details and friend memos travel outside this cycle and are matched by id.
 */
#include "game/model/mirroredlists.h"

#include <algorithm>

#include "data/gamecore.h"
#include "net/protocol/notify_company.h"
#include "net/protocol/notify_friend.h"
#include "net/protocol/rysocket.h"

namespace {

// Result codes that empty a list instead of retrying its stage.
constexpr SHORT kMemberListGone = -2253;
constexpr SHORT kFriendListGone = -2314;

template <class T>
std::vector<DWORD> Ids(const std::vector<T*>& elements)
{
    std::vector<DWORD> ids;
    ids.reserve(elements.size());
    for (const T* e : elements) ids.push_back(e->id);
    return ids;
}

// The id of a record naming a character.
constexpr auto CharaIdOf = [](const auto& r) { return r.m_nCharaID; };

// A member's or applicant's basic record: the name only.
constexpr auto FillName = [](auto& e, const auto& r) {
    // An empty name is stored like any other; the false result tells TakeStageReply to keep the
    // element.
    e.name = r.m_strName;
    return false;
};

// A private chat with a listed person whose name is loaded: the opener's
// answer, else 0.
template <class Elements>
int ChatToName(const Elements& elements, DWORD id, const PrivateChatOpener& chat)
{
    // The search ends at the first element with this id, so a name still missing or an unset
    // opener gives 0 just as an unlisted id does.
    for (const auto& e : elements)
        if (e.id == id) return e.IsInfoLoaded() && chat ? chat(e.name) : 0;
    return 0;
}

bool FillPersonDetail(SCompanyPersonElement& e, const SCompanyPersonDetail& r)
{
    e.valueA = static_cast<DWORD>(r.m_nField5);
    e.valueB = static_cast<DWORD>(r.m_nField10);
    e.onlineState = static_cast<DWORD>(r.m_nField3);
    // The record's bytes r0 to r7 in wire order; the element keeps them as
    // r6, r7, r5, r0, r1, r2, r3, r4.
    const BYTE bytes[8] = {r.m_byField4,  r.m_byField9, r.m_byField11, r.m_byField12,
                           r.m_byField13, r.m_byField8, r.m_byField6,  r.m_byField7};
    // order[i] is the index into bytes for attributes[i]: attributes[0] takes bytes[6], which is
    // m_byField6, attributes[2] takes bytes[5], m_byField8, and attributes[3] takes bytes[0],
    // m_byField4. Both arrays must change together.
    const int order[8] = {6, 7, 5, 0, 1, 2, 3, 4};
    for (int i = 0; i < 8; ++i) e.attributes[i] = bytes[order[i]];
    // The record's m_strName goes into detailText; the name filled by the basic stage is left
    // alone.
    e.detailText = r.m_strName;
    return false;
}

}  // namespace

// ---------------------------------------------------------------------------
// The shared request cycle

template <class Element, class Signal>
int CMirroredList<Element, Signal>::Poll(DWORD elapsed)
{
    if (!m_bLoaded) {
        if (m_nPending == -1) {
            // The list is rebuilt from the reply, so leftovers of an earlier attempt go first.
            // When the send fails, m_nPending stays -1 and the next Poll tries again.
            m_elements.clear();
            m_nPending = SendListRequest();
            if (m_nPending == -1) return -1;
            m_dwElapsed = 0;
            return 0;
        }
        m_dwElapsed += elapsed;
        // Exactly TIME_OUT still waits: after ten ticks of 1000 the sum is 10000 and the result is
        // 0, and an eleventh tick times out.
        return m_dwElapsed <= TIME_OUT ? 0 : TimeOut();
    }
    if (m_nPending == -1) {
        // Basic information goes before any detail: SendBatch gives 0 only when no element lacks
        // both info bits. With 30 members and a batch of 14, three polls ask for 14, 14 and 2
        // names, and only then do details start, 6 at a time.
        const int sent = SendBatch(LIST_INFO_REQUESTED, InfoBatch(), true, 1);
        if (sent != 0) return sent;
        // A holder without a detail stage stops here, so the default SendDetailRequest, which
        // answers -1, is not reached.
        if (DetailBatch() == 0) return AllLoadedResult();
        const int detail = SendBatch(LIST_DETAIL_REQUESTED, DetailBatch(), false, DetailSentResult());
        return detail != 0 ? detail : AllLoadedResult();
    }
    m_dwElapsed += elapsed;
    return m_dwElapsed <= TIME_OUT ? PendingResult() : TimeOut();
}

// Marks and asks for the first batch of elements with neither bit of the
// stage: sentResult when sent, -1 when not (marks undone), 0 when there is
// nothing to ask for.
template <class Element, class Signal>
int CMirroredList<Element, Signal>::SendBatch(DWORD requested, int batch, bool info, int sentResult)
{
    std::vector<Element*> chosen;
    for (Element& e : m_elements) {
        if (static_cast<int>(chosen.size()) >= batch) break;
        // The loaded bit is the requested bit shifted left by one, so for LIST_DETAIL_REQUESTED
        // the mask is 0x10 | 0x20 = 0x30. Elements already in flight or already loaded are both
        // passed over.
        if (!(e.flags & (requested | (requested << 1)))) chosen.push_back(&e);
    }
    if (chosen.empty()) return 0;
    // The pointers in chosen stay good because std::list does not move its elements and nothing is
    // added or erased before the send returns.
    for (Element* e : chosen) e->MarkRequested(requested);
    const std::vector<DWORD> ids = Ids(chosen);
    const int count = static_cast<int>(ids.size());
    m_nPending = info ? SendInfoRequest(ids.data(), count) : SendDetailRequest(ids.data(), count);
    // Only -1 counts as not sent. A result of 0 stays in m_nPending, is answered by no reply and
    // ends through the time-out.
    if (m_nPending == -1) {
        // The chosen elements had neither bit set, so clearing the requested bit puts them back
        // exactly as they were and the next Poll picks them again.
        for (Element* e : chosen) e->UndoRequest(requested);
        return -1;
    }
    m_dwElapsed = 0;
    return sentResult;
}

// Frees the request slot, so the next Poll sends again: the id list if it had not arrived,
// otherwise a batch of elements not yet marked. A reply that comes in after this finds nothing
// pending and is ignored.
template <class Element, class Signal>
int CMirroredList<Element, Signal>::TimeOut()
{
    // The elements stay marked requested until a refresh or reset.
    m_nPending = -1;
    m_dwElapsed = 0;
    return -2;
}

// Clearing m_bLoaded sends the next Poll back to the id list request. No signal is raised here,
// and the queued additions and removals are not touched.
template <class Element, class Signal>
void CMirroredList<Element, Signal>::ResetList()
{
    m_dwElapsed = 0;
    m_bLoaded = FALSE;
    m_nPending = -1;
    m_elements.clear();
}

// Keeps the elements and their loaded names but drops the detail marks, so the next polls fetch
// the details again, and names only where they are missing. With m_nPending at -1, a reply to the
// request given up here is no longer accepted. Memo bits stay as they are.
template <class Element, class Signal>
void CMirroredList<Element, Signal>::Refresh()
{
    m_nPending = -1;
    m_dwElapsed = 0;
    SignalAll();
    for (Element& e : m_elements) e.flags &= ~(LIST_DETAIL_LOADED | LIST_INFO_REQUESTED | LIST_DETAIL_REQUESTED);
}

template <class Element, class Signal>
void CMirroredList<Element, Signal>::AddSignal(Signal& signal)
{
    signal.id = m_dwNextSignal;
    if (++m_dwNextSignal == 0) m_dwNextSignal = 1;
    // Starts as changed, so the window's first TakeChanged reports a change and it draws the
    // present list.
    signal.changed = TRUE;
    // The map holds the address only: the signal must stay alive and in place until RemoveSignal,
    // since SignalAll writes through it.
    m_signals[signal.id] = &signal;
}

template <class Element, class Signal>
void CMirroredList<Element, Signal>::RemoveSignal(Signal& signal)
{
    // An id of 0 means not registered, which makes a second removal harmless.
    if (!signal.id) return;
    m_signals.erase(signal.id);
    signal.id = 0;
}

template <class Element, class Signal>
void CMirroredList<Element, Signal>::SignalAll()
{
    for (auto& entry : m_signals) entry.second->changed = TRUE;
}

template <class Element, class Signal>
Element* CMirroredList<Element, Signal>::FindElement(DWORD id)
{
    for (Element& e : m_elements)
        if (e.id == id) return &e;
    return nullptr;
}

// Only the low 16 bits are compared, so a pending serial of 0x10005 is answered by a reply with
// serial 5.
template <class Element, class Signal>
bool CMirroredList<Element, Signal>::TakeReply(const CResultNotifyObj& reply)
{
    // A failed pack leaves 0 pending, which no reply answers.
    if (m_nPending <= 0 || static_cast<WORD>(reply.GetSerial()) != static_cast<WORD>(m_nPending)) return false;
    // Done whatever the reply's result is, so callers that then see a failure have already freed
    // the slot for the next Poll.
    m_nPending = -1;
    return true;
}

template <class Element, class Signal>
Element* CMirroredList<Element, Signal>::Asked(LONG id, DWORD requested)
{
    Element* e = FindElement(static_cast<DWORD>(id));
    return e && (e->flags & requested) ? e : nullptr;
}

template <class Element, class Signal>
Element* CMirroredList<Element, Signal>::Append(DWORD id)
{
    // Refusing an id already listed keeps ids unique, which FindElement and RemoveElement rely on
    // when they stop at the first match.
    if (FindElement(id)) return nullptr;
    Element e;
    e.id = id;
    m_elements.push_back(e);
    return &m_elements.back();
}

template <class Element, class Signal>
bool CMirroredList<Element, Signal>::RemoveElement(DWORD id)
{
    for (auto it = m_elements.begin(); it != m_elements.end(); ++it) {
        if (it->id == id) {
            m_elements.erase(it);
            return true;
        }
    }
    return false;
}

// Covers the whole list, not just the last batch, so elements that a time-out left marked are
// asked for again too.
template <class Element, class Signal>
void CMirroredList<Element, Signal>::UndoStage(DWORD requested)
{
    for (Element& e : m_elements) e.UndoRequest(requested);
}

template <class Element, class Signal>
template <class Records, class IdOf, class Fill, class Reset>
bool CMirroredList<Element, Signal>::TakeStageReply(const CResultNotifyObj& reply, const Records& records,
                                                    DWORD requested, SHORT gone, IdOf idOf, Fill fill, Reset reset)
{
    if (!TakeReply(reply)) return false;
    if (reply.GetResult() != 1) {
        // A gone code of 0 means the holder has none, and every failure then undoes the marks so
        // that a later Poll repeats the stage.
        if (gone != 0 && reply.GetResult() == gone)
            reset();
        else
            UndoStage(requested);
        return false;
    }
    std::vector<DWORD> removed;
    for (POSITION pos = records.GetHeadPosition(); pos;) {
        const auto& record = records.GetNext(pos);
        Element* e = Asked(idOf(record), requested);
        if (!e) continue;
        const bool remove = fill(*e, record);
        // This clears the requested bit, so a second record for the same id in one reply fails the
        // Asked test and is skipped.
        e->MarkLoaded(requested);
        // The id is kept rather than the pointer, because the element is erased only after the
        // last record has been read.
        if (remove) removed.push_back(e->id);
    }
    for (DWORD id : removed) RemoveElement(id);
    SignalAll();
    return true;
}

// Additions come before removals so that someone announced as joining and then leaving while the
// ids were fetched ends up absent. Append drops an addition the reply already listed, and removing
// an unknown id does nothing. Queued additions carry only an id; their names come through the
// basic stage.
template <class Element, class Signal>
void CMirroredList<Element, Signal>::FinishIdList()
{
    for (DWORD id : m_additions) Append(id);
    for (DWORD id : m_removals) RemoveElement(id);
    m_additions.clear();
    m_removals.clear();
    m_bLoaded = TRUE;
    SignalAll();
}

template <class Element, class Signal>
void CMirroredList<Element, Signal>::RemoveAnnounced(DWORD id)
{
    if (!m_bLoaded) {
        QueueWhilePending(m_removals, id);
        return;
    }
    // The signal follows even when the id was not listed.
    RemoveElement(id);
    SignalAll();
}

template <class Element, class Signal>
bool CMirroredList<Element, Signal>::QueueWhilePending(std::vector<DWORD>& queue, DWORD id)
{
    // Announced while nothing is asked for: the next whole list brings it.
    if (m_nPending == -1) return false;
    queue.push_back(id);
    return true;
}

// The template bodies live in this source file, so other files can link only against the
// instantiations named here. A further element and signal pair needs its own line.
template class CMirroredList<CCompanyElement, CCompanySignal>;
template class CMirroredList<CCompanyMemberElement, CCompanyMemberSignal>;
template class CMirroredList<CCompanyApplyElement, CCompanyApplySignal>;
template class CMirroredList<CFriendElement, CFriendSignal>;

// ---------------------------------------------------------------------------
// Companies

int CCompanyData::SendListRequest() { return m_pSocket ? m_pSocket->SendCompanyIdRequest() : -1; }
int CCompanyData::SendInfoRequest(const DWORD* ids, int count)
{
    return m_pSocket ? m_pSocket->SendCompanyDataRequest(ids, count) : -1;
}

// TakeReply runs first, so a failed reply also frees the slot; m_bLoaded is still FALSE and the
// next Poll asks for the ids again. An id of 0 is skipped.
void CCompanyData::OnListReply(const CCompanyIDNotifyObj& reply)
{
    if (!TakeReply(reply) || reply.GetResult() != 1) return;
    for (POSITION pos = reply.GetIDList().GetHeadPosition(); pos;) {
        const DWORD id = static_cast<DWORD>(reply.GetIDList().GetNext(pos));
        if (id != 0) Append(id);
    }
    FinishIdList();
}

void CCompanyData::OnInfoReply(const CCompanyDataNotifyObj& reply)
{
    const auto id = [](const CCompanyDataNotifyObj::SCompany& r) { return r.m_nCompanyID; };
    const auto fill = [](CCompanyElement& e, const CCompanyDataNotifyObj::SCompany& r) {
        e.sortKey = static_cast<DWORD>(r.m_nField6);
        e.memberCount = r.m_nField2;
        e.memberCapacity = r.m_nField3;
        e.valueE = static_cast<DWORD>(r.m_nField7);
        e.state = static_cast<DWORD>(r.m_bFlag);
        e.name = r.m_strName;
        return false;
    };
    // Sorting follows only when the records were taken, since the sort key and member count come
    // with them.
    if (TakeStageReply(reply, reply.GetList(), LIST_INFO_REQUESTED, 0, id, fill, [] {})) Sort();
}

// Keys 0, 3, 1 end up as 1, 3, 0, and two companies with key 0 and 5 and 9 members put the one
// with 9 first. Companies still waiting for their information hold key 0 and count 0. The list
// sort relinks nodes, so element pointers stay valid.
void CCompanyData::Sort()
{
    if (m_elements.size() < 2) return;
    // Non-zero sort keys first, ascending; 0 after them; equal keys by member
    // count, the larger first.
    m_elements.sort([](const CCompanyElement& a, const CCompanyElement& b) {
        if (a.sortKey != b.sortKey) {
            if (a.sortKey == 0) return false;
            if (b.sortKey == 0) return true;
            return a.sortKey < b.sortKey;
        }
        return a.memberCount > b.memberCount;
    });
}

// Does not use m_nPending, so it can go out while a batch is in flight. A detail already loaded
// may be asked for again, and marking it then clears the loaded bit. The request carries the low
// 16 bits of the id.
int CCompanyData::RequestDetail(DWORD id)
{
    CCompanyElement* e = FindElement(id);
    if (!e || !e->IsInfoLoaded() || (e->flags & LIST_DETAIL_REQUESTED)) return -1;
    const int result = m_pSocket ? m_pSocket->SendCompanyDetailRequest(static_cast<WORD>(id)) : -1;
    if (result != -1) e->MarkRequested(LIST_DETAIL_REQUESTED);
    return result;
}

void CCompanyData::OnDetailReply(const CCompanyDetailNotifyObj& reply)
{
    CCompanyElement* e = FindElement(static_cast<DWORD>(reply.GetValue1()));
    if (!e) return;
    if (reply.GetResult() != 1) {
        // With the requested bit cleared, RequestDetail accepts this company again; the detail
        // fields keep what they held.
        e->UndoRequest(LIST_DETAIL_REQUESTED);
        return;
    }
    e->detailValue = static_cast<DWORD>(reply.GetValue2());
    e->detailTextA = reply.GetText();
    e->detailTextB = reply.GetName();
    e->detailTextC[0] = reply.GetName2(0);
    e->detailTextC[1] = reply.GetName2(1);
    e->MarkLoaded(LIST_DETAIL_REQUESTED);
}

// ---------------------------------------------------------------------------
// Members

int CCompanyMemberData::SendListRequest() { return m_pSocket ? m_pSocket->SendCompanyMemberIdRequest() : -1; }
int CCompanyMemberData::SendInfoRequest(const DWORD* ids, int count)
{
    return m_pSocket ? m_pSocket->SendCompanyMemberNameRequest(ids, count) : -1;
}
int CCompanyMemberData::SendDetailRequest(const DWORD* ids, int count)
{
    return m_pSocket ? m_pSocket->SendCompanyMemberDetailRequest(ids, count) : -1;
}

// True for an empty list.
template <class Element>
static bool AllInfoLoaded(const std::list<Element>& elements)
{
    return std::all_of(elements.begin(), elements.end(), [](const Element& e) { return e.IsInfoLoaded(); });
}

// Gives 1 while some name is still missing and 2 once all are in, when the pending request can
// only concern details.
int CCompanyMemberData::PendingResult() const { return AllInfoLoaded(m_elements) ? 2 : 1; }

// Hides the base Poll, which is not virtual, so it must be called on this type for the failure to
// show. The flag is cleared as it is reported: that call sends nothing, and the next one asks for
// the ids again.
int CCompanyMemberData::Poll(DWORD elapsed)
{
    if (m_bFailed) {
        m_bFailed = FALSE;
        return -1;
    }
    return CMirroredList::Poll(elapsed);
}

// The queues are emptied as well, so changes announced for the old list are not applied to the
// next one.
void CCompanyMemberData::Reset()
{
    ResetList();
    m_bFailed = FALSE;
    m_dwCapacity = 0;
    m_dwSecondValue = 0;
    m_additions.clear();
    m_removals.clear();
}

void CCompanyMemberData::OnListReply(const CCompanyMemberIDNotifyObj& reply)
{
    if (!TakeReply(reply)) return;
    if (reply.GetResult() != 1) {
        m_bFailed = TRUE;
        return;
    }
    m_strCompanyName = reply.GetCompanyName();
    m_dwCapacity = static_cast<DWORD>(reply.GetValueA());
    m_dwSecondValue = static_cast<DWORD>(reply.GetValueB());
    for (POSITION pos = reply.GetIDList().GetHeadPosition(); pos;) {
        const LONG id = reply.GetIDList().GetNext(pos);
        // IsCompany is tested first, so an id for which IsLeaderID also holds gets rank 1. A
        // repeated id yields null and keeps the rank it was given first.
        if (CCompanyMemberElement* e = Append(static_cast<DWORD>(id)))
            e->rank = reply.IsCompany(id) ? 1 : reply.IsLeaderID(id) ? 2 : 3;
    }
    FinishIdList();
}

void CCompanyMemberData::OnInfoReply(const CCompanyMemberNameNotifyObj& reply)
{
    TakeStageReply(reply, reply.GetList(), LIST_INFO_REQUESTED, kMemberListGone, CharaIdOf, FillName,
                   [this] { Reset(); });
}

void CCompanyMemberData::OnDetailReply(const CCompanyMemberDetailNotifyObj& reply)
{
    TakeStageReply(reply, reply.GetList(), LIST_DETAIL_REQUESTED, kMemberListGone, CharaIdOf, FillPersonDetail,
                   [this] { Reset(); });
}

// Before the list is loaded only the id is queued and the name is fetched later. Afterwards the
// name is stored and marked loaded, so only the detail remains to be asked for; the rank stays at
// its default of 3. A member already listed is left unchanged.
void CCompanyMemberData::AddMember(DWORD id, const CString& name)
{
    if (!m_bLoaded) {
        QueueWhilePending(m_additions, id);
        return;
    }
    if (CCompanyMemberElement* e = Append(id)) {
        e->name = name;
        e->MarkLoaded(LIST_INFO_REQUESTED);
    }
    SignalAll();
}

void CCompanyMemberData::RemoveMember(DWORD id) { RemoveAnnounced(id); }

int CCompanyMemberData::ChatTo(DWORD id) const { return ChatToName(m_elements, id, m_chat); }

int CCompanyMemberData::CountSecondRank() const
{
    return static_cast<int>(std::count_if(m_elements.begin(), m_elements.end(),
                                          [](const CCompanyMemberElement& e) { return e.rank == 2; }));
}

// ---------------------------------------------------------------------------
// Applicants

int CCompanyApplyData::SendListRequest() { return m_pSocket ? m_pSocket->SendCompanyApplyIdRequest() : -1; }
int CCompanyApplyData::SendInfoRequest(const DWORD* ids, int count)
{
    return m_pSocket ? m_pSocket->SendCompanyApplyNameRequest(ids, count) : -1;
}
int CCompanyApplyData::SendDetailRequest(const DWORD* ids, int count)
{
    return m_pSocket ? m_pSocket->SendCompanyApplyDetailRequest(ids, count) : -1;
}

int CCompanyApplyData::PendingResult() const { return AllInfoLoaded(m_elements) ? 2 : 1; }

// Only removals are queued for applicants, so there are no additions to empty.
void CCompanyApplyData::Reset()
{
    ResetList();
    m_dwMemberCount = 0;
    m_dwMemberCapacity = 0;
    m_removals.clear();
}

void CCompanyApplyData::OnListReply(const CCompanyApplyIDNotifyObj& reply)
{
    if (!TakeReply(reply) || reply.GetResult() != 1) return;
    m_dwMemberCount = static_cast<DWORD>(reply.GetValue1());
    m_dwMemberCapacity = static_cast<DWORD>(reply.GetValue2());
    for (POSITION pos = reply.GetIDList().GetHeadPosition(); pos;) {
        const DWORD id = static_cast<DWORD>(reply.GetIDList().GetNext(pos));
        if (id != 0) Append(id);
    }
    FinishIdList();
}

// No result code empties this list: any failure undoes the marks and the stage is asked for again.
void CCompanyApplyData::OnInfoReply(const CCompanyApplyNameNotifyObj& reply)
{
    TakeStageReply(reply, reply.GetList(), LIST_INFO_REQUESTED, 0, CharaIdOf, FillName, [] {});
}

void CCompanyApplyData::OnDetailReply(const CCompanyApplyDetailNotifyObj& reply)
{
    TakeStageReply(reply, reply.GetList(), LIST_DETAIL_REQUESTED, 0, CharaIdOf, FillPersonDetail, [] {});
}

void CCompanyApplyData::RemoveApplicant(DWORD id) { RemoveAnnounced(id); }

int CCompanyApplyData::ChatTo(DWORD id) const { return ChatToName(m_elements, id, m_chat); }

// Adjusts the count locally until the next id list reply overwrites it. At 29 of 30 it becomes 30,
// and a further call leaves it there.
void CCompanyApplyData::CountAcceptedMember()
{
    if (m_dwMemberCount < m_dwMemberCapacity) ++m_dwMemberCount;
}

// ---------------------------------------------------------------------------
// Friends

int CFriendData::SendListRequest() { return m_pSocket ? m_pSocket->SendFriendIdRequest() : -1; }
int CFriendData::SendInfoRequest(const DWORD* ids, int count)
{
    return m_pSocket ? m_pSocket->SendFriendNameRequest(ids, count) : -1;
}
int CFriendData::SendDetailRequest(const DWORD* ids, int count)
{
    return m_pSocket ? m_pSocket->SendFriendDataRequest(ids, count) : -1;
}

// A failed reply empties the list and leaves it unloaded, so the next Poll starts over with the
// ids.
void CFriendData::OnListReply(const CFriendIDNotifyObj& reply)
{
    if (!TakeReply(reply)) return;
    if (reply.GetResult() != 1) {
        Reset();
        return;
    }
    for (POSITION pos = reply.GetIDList().GetHeadPosition(); pos;)
        Append(static_cast<DWORD>(reply.GetIDList().GetNext(pos)));
    FinishIdList();
}

void CFriendData::OnInfoReply(const CFriendNameNotifyObj& reply)
{
    // A friend whose name comes back empty is gone.
    const auto fill = [](CFriendElement& e, const CFriendNameNotifyObj::SFriend& r) {
        e.name = r.m_strName;
        return r.m_strName.IsEmpty();
    };
    TakeStageReply(reply, reply.GetList(), LIST_INFO_REQUESTED, kFriendListGone, CharaIdOf, fill, [this] { Reset(); });
}

void CFriendData::OnDetailReply(const CFriendDataNotifyObj& reply)
{
    // State 2: the friend is gone.
    const auto fill = [](CFriendElement& e, const CFriendDataNotifyObj::SData& r) {
        e.state = r.m_byState;
        e.detailBytes[0] = r.m_byValue;
        e.detailValue = static_cast<DWORD>(r.m_nValue);
        // Slot 0 holds m_byValue, so the eight m_byValues go to slots 1 to 8 and fill the nine
        // bytes exactly.
        for (int i = 0; i < 8; ++i) e.detailBytes[1 + i] = r.m_byValues[i];
        e.detailText = r.m_strName;
        return r.m_byState == 2;
    };
    TakeStageReply(reply, reply.GetList(), LIST_DETAIL_REQUESTED, kFriendListGone, CharaIdOf, fill,
                   [this] { Reset(); });
}

// Unlike a new member, a friend arrives without a name, so the next polls fetch it through the
// basic stage.
void CFriendData::AddFriend(DWORD id)
{
    if (!m_bLoaded) {
        QueueWhilePending(m_additions, id);
        return;
    }
    Append(id);
    SignalAll();
}

void CFriendData::RemoveFriend(DWORD id) { RemoveAnnounced(id); }

int CFriendData::ChatTo(DWORD id) const { return ChatToName(m_elements, id, m_chat); }

// Runs beside the batch cycle without touching m_nPending. Marking clears the loaded bit, so
// IsMemoLoaded is false until OnMemoNotice delivers the text.
int CFriendData::RequestMemo(CFriendElement& element)
{
    element.MarkRequested(LIST_MEMO_REQUESTED);
    const int result = m_pSocket ? m_pSocket->SendFriendMemoRequest(element.id) : -1;
    if (result == -1) element.UndoRequest(LIST_MEMO_REQUESTED);
    return result;
}

// The element's own memo is not changed here; its present text is saved for OnMemoReply to put
// back on refusal. One text is kept per friend, so another change before the answer replaces the
// saved one.
int CFriendData::SetMemo(DWORD id, const CString& text)
{
    if (!m_pSocket || m_pSocket->SendFriendMemo(id, text) == -1) return 0;
    if (const CFriendElement* e = FindElement(id)) m_memos[id] = e->memo;
    return 1;
}

// Taken whether or not a memo was asked for; a notice for someone not listed is dropped.
void CFriendData::OnMemoNotice(const CFriendMemoNotifyObj& notice)
{
    if (CFriendElement* e = FindElement(static_cast<DWORD>(notice.GetCharaID()))) {
        e->MarkLoaded(LIST_MEMO_REQUESTED);
        e->memo = notice.GetMemo();
    }
}

// On success the saved text is simply discarded. On refusal it is put back if the friend is still
// listed. An answer with nothing saved does nothing.
void CFriendData::OnMemoReply(DWORD id, BOOL ok)
{
    const auto saved = m_memos.find(id);
    if (saved == m_memos.end()) return;
    if (!ok)
        if (CFriendElement* e = FindElement(id)) e->memo = saved->second;
    m_memos.erase(saved);
}

// Each step captures this, so the object must stay at its address while the steps are held.
// m_resetHold is declared last and is therefore destroyed first, before the lists its steps reset.
SMirroredLists::SMirroredLists(CRySocket* socket, CGameCoreSteps& steps) : SMirroredLists(socket)
{
    // The lists start again from their id lists.
    m_resetHold.Add(steps, EGameCoreStep::CompanyReset, [this] {
        companies.Reset();
        return TRUE;
    });
    m_resetHold.Add(steps, EGameCoreStep::CompanyMemberReset, [this] {
        members.Reset();
        return TRUE;
    });
    m_resetHold.Add(steps, EGameCoreStep::CompanyApplyReset, [this] {
        applicants.Reset();
        return TRUE;
    });
    m_resetHold.Add(steps, EGameCoreStep::FriendReset, [this] {
        friends.Reset();
        return TRUE;
    });
}
