// Mirrored lists: the company list, the members of the player's company,
// the applicants to it and the friend list, copies of collections the game
// server holds. Windows call a holder's Poll once per timer tick and the
// holder decides which request goes out next: first the list of ids, then
// the basic information in batches, then (but for companies) the details in
// smaller batches, one request in flight at a time. Replies are matched
// against the pending request's serial; windows learn of changes through
// signals they register.
#pragma once

#include <functional>
#include <list>
#include <map>
#include <vector>

#include "data/gamecoresteps.h"
#include "mfc/string.h"
#include "win32/windef.h"

class CRySocket;
class CResultNotifyObj;
class CCompanyIDNotifyObj;
class CCompanyDataNotifyObj;
class CCompanyDetailNotifyObj;
class CCompanyMemberIDNotifyObj;
class CCompanyMemberNameNotifyObj;
class CCompanyMemberDetailNotifyObj;
class CCompanyApplyIDNotifyObj;
class CCompanyApplyNameNotifyObj;
class CCompanyApplyDetailNotifyObj;
class CFriendIDNotifyObj;
class CFriendNameNotifyObj;
class CFriendDataNotifyObj;
class CFriendMemoNotifyObj;
struct SCompanyPersonDetail;

// The stage bits of an element's flag word. Marking a stage requested sets
// its requested bit and clears its loaded bit; marking it loaded does the
// reverse; undoing a request clears the requested bit only.
enum : DWORD {
    LIST_INFO_REQUESTED = 0x01,
    LIST_INFO_LOADED = 0x02,
    LIST_DETAIL_REQUESTED = 0x10,
    LIST_DETAIL_LOADED = 0x20,
    LIST_MEMO_REQUESTED = 0x100,
    LIST_MEMO_LOADED = 0x200,
};

struct SListElement {
    DWORD flags = 0;
    DWORD id = 0;

    BOOL IsInfoLoaded() const { return (flags & LIST_INFO_LOADED) != 0; }
    BOOL IsDetailLoaded() const { return (flags & LIST_DETAIL_LOADED) != 0; }
    BOOL IsMemoLoaded() const { return (flags & LIST_MEMO_LOADED) != 0; }
    // requested is one of the requested bits; its loaded bit is the next.
    void MarkRequested(DWORD requested) { flags = (flags | requested) & ~(requested << 1); }
    void MarkLoaded(DWORD requested) { flags = (flags | (requested << 1)) & ~requested; }
    void UndoRequest(DWORD requested) { flags &= ~requested; }
};

struct CCompanyElement : SListElement {
    LONG memberCount = 0;
    LONG memberCapacity = 0;
    DWORD detailValue = 0;
    DWORD sortKey = 0;
    DWORD valueE = 0;
    DWORD state = 0;
    CString name;
    CString detailTextB;
    CString detailTextC[2];
    CString detailTextA;
};

// Members (rank 1 leader, 2 one of the two second-rank members, 3 member)
// and applicants share their detail fields.
struct SCompanyPersonElement : SListElement {
    DWORD valueA = 0;
    DWORD valueB = 0;
    DWORD onlineState = 2;  // 1 on line
    BYTE attributes[8] = {};
    CString name;
    CString detailText;
};
struct CCompanyMemberElement : SCompanyPersonElement {
    DWORD rank = 3;
};
struct CCompanyApplyElement : SCompanyPersonElement {};

struct CFriendElement : SListElement {
    DWORD detailValue = 0;
    CString name;
    CString detailText;
    CString memo;
    BYTE state = 0;  // 2: gone
    BYTE detailBytes[9] = {};
};

// A window's change flag, registered with a holder, which gives it its
// number (0 while not registered).
template <class Derived>
class CListSignal {
public:
    DWORD id = 0;
    BOOL changed = FALSE;

    // The changed flag while registered, else 0; clear empties it either way.
    int TakeChanged(int clear)
    {
        const int result = id ? changed : 0;
        if (clear) changed = FALSE;
        return result;
    }
};
class CCompanySignal : public CListSignal<CCompanySignal> {};
class CCompanyMemberSignal : public CListSignal<CCompanyMemberSignal> {};
class CCompanyApplySignal : public CListSignal<CCompanyApplySignal> {};
class CFriendSignal : public CListSignal<CFriendSignal> {};

// What the four holders share: the request cycle, the element list and the
// signals. A derived holder gives the requests, the batch sizes and the
// results, and copies the reply records.
template <class Element, class Signal>
class CMirroredList {
public:
    enum : DWORD { TIME_OUT = 10000 };

    virtual ~CMirroredList() = default;

    // Polls: -2 time-out, -1 not sent, 0 fetching ids; the rest per holder.
    int Poll(DWORD elapsed);
    void Refresh();
    // Registers a signal under the holder's next number: numbers count from
    // 1 and skip 0 when they wrap.
    void AddSignal(Signal& signal);
    void RemoveSignal(Signal& signal);
    DWORD GetNextSignalId() const { return m_dwNextSignal; }
    void SetNextSignalId(DWORD next) { m_dwNextSignal = next ? next : 1; }
    void SignalAll();
    Element* FindElement(DWORD id);
    const std::list<Element>& GetElements() const { return m_elements; }
    BOOL IsLoaded() const { return m_bLoaded; }
    int GetPending() const { return m_nPending; }
    DWORD GetElapsed() const { return m_dwElapsed; }

protected:
    explicit CMirroredList(CRySocket* socket) : m_pSocket(socket) {}

    virtual int SendListRequest() = 0;
    virtual int SendInfoRequest(const DWORD* ids, int count) = 0;
    virtual int SendDetailRequest(const DWORD*, int) { return -1; }
    virtual int InfoBatch() const = 0;
    // 0: no detail stage.
    virtual int DetailBatch() const = 0;
    virtual int AllLoadedResult() const = 0;
    virtual int DetailSentResult() const = 0;
    // While a request of the loaded list is pending.
    virtual int PendingResult() const { return 1; }

    void ResetList();
    // True when the reply answers the pending request (then nothing is
    // pending any more).
    bool TakeReply(const CResultNotifyObj& reply);
    // The element of a reply record when its stage was asked for: a reply
    // listing more records than were asked for fills only those asked for.
    Element* Asked(LONG id, DWORD requested);
    // Appends an element for id unless one exists; the new one, or null.
    Element* Append(DWORD id);
    bool RemoveElement(DWORD id);
    void UndoStage(DWORD requested);
    // A basic or detail reply: ignored unless it answers the pending
    // request; a failure undoes the stage's marks, or empties the list
    // through reset when the result is gone (0: no such code). Otherwise
    // fill(element, record) copies each record into its element when that
    // element was asked for, which is then marked loaded; a fill answering
    // true removes the element once the reply is read. Signals follow. True
    // when the records were taken.
    template <class Records, class IdOf, class Fill, class Reset>
    bool TakeStageReply(const CResultNotifyObj& reply, const Records& records, DWORD requested, SHORT gone, IdOf idOf,
                        Fill fill, Reset reset);
    // The id list has arrived: the queued additions are appended, then the
    // queued removals removed; the list is loaded and signals.
    void FinishIdList();
    // A removal the server announces: applied when the list is loaded, else
    // queued while its id list is fetched (dropped when nothing is asked).
    void RemoveAnnounced(DWORD id);
    // Queues an announced change while the id list is fetched.
    bool QueueWhilePending(std::vector<DWORD>& queue, DWORD id);

    CRySocket* m_pSocket;
    DWORD m_dwElapsed = 0;
    BOOL m_bLoaded = FALSE;
    int m_nPending = -1;
    std::list<Element> m_elements;
    std::map<DWORD, Signal*> m_signals;
    DWORD m_dwNextSignal = 1;
    std::vector<DWORD> m_removals;
    std::vector<DWORD> m_additions;

private:
    int SendBatch(DWORD requested, int batch, bool info, int sentResult);
    int TimeOut();
};

// All companies. Poll: 1 information fetched, 2 all loaded.
class CCompanyData : public CMirroredList<CCompanyElement, CCompanySignal> {
public:
    explicit CCompanyData(CRySocket* socket) : CMirroredList(socket) {}
    void Reset() { ResetList(); }
    void OnListReply(const CCompanyIDNotifyObj& reply);
    void OnInfoReply(const CCompanyDataNotifyObj& reply);
    // One company's detail on demand: -1 when it is not listed, lacks its
    // basic information or is already asked for; else the request's result.
    int RequestDetail(DWORD id);
    // Matched by the company id, not the serial; raises no signal.
    void OnDetailReply(const CCompanyDetailNotifyObj& reply);

protected:
    int SendListRequest() override;
    int SendInfoRequest(const DWORD* ids, int count) override;
    int InfoBatch() const override { return 45; }
    int DetailBatch() const override { return 0; }
    int AllLoadedResult() const override { return 2; }
    int DetailSentResult() const override { return 2; }

private:
    void Sort();
};

// What the member and applicant lists need of the main frame: a private
// chat with a name (1 done, 0 not available).
using PrivateChatOpener = std::function<int(const CString& name)>;

// The members of the player's company. Poll: 1 basic, 2 detail, 3 all
// loaded; -1 also once after a failed whole-list reply.
class CCompanyMemberData : public CMirroredList<CCompanyMemberElement, CCompanyMemberSignal> {
public:
    explicit CCompanyMemberData(CRySocket* socket) : CMirroredList(socket) {}
    int Poll(DWORD elapsed);
    void Reset();
    void OnListReply(const CCompanyMemberIDNotifyObj& reply);
    void OnInfoReply(const CCompanyMemberNameNotifyObj& reply);
    void OnDetailReply(const CCompanyMemberDetailNotifyObj& reply);
    void AddMember(DWORD id, const CString& name);
    void RemoveMember(DWORD id);
    int ChatTo(DWORD id) const;
    int CountSecondRank() const;
    void SetChatOpener(PrivateChatOpener opener) { m_chat = std::move(opener); }

    BOOL HasFailed() const { return m_bFailed; }
    DWORD GetCapacity() const { return m_dwCapacity; }
    DWORD GetSecondValue() const { return m_dwSecondValue; }
    const CString& GetCompanyName() const { return m_strCompanyName; }

protected:
    int SendListRequest() override;
    int SendInfoRequest(const DWORD* ids, int count) override;
    int SendDetailRequest(const DWORD* ids, int count) override;
    int InfoBatch() const override { return 14; }
    int DetailBatch() const override { return 6; }
    int AllLoadedResult() const override { return 3; }
    int DetailSentResult() const override { return 2; }
    int PendingResult() const override;

private:
    BOOL m_bFailed = FALSE;
    DWORD m_dwCapacity = 0;
    DWORD m_dwSecondValue = 0;
    CString m_strCompanyName;
    PrivateChatOpener m_chat;
};

// The applicants to the player's company. Poll as the member list.
class CCompanyApplyData : public CMirroredList<CCompanyApplyElement, CCompanyApplySignal> {
public:
    explicit CCompanyApplyData(CRySocket* socket) : CMirroredList(socket) {}
    void Reset();
    void OnListReply(const CCompanyApplyIDNotifyObj& reply);
    void OnInfoReply(const CCompanyApplyNameNotifyObj& reply);
    void OnDetailReply(const CCompanyApplyDetailNotifyObj& reply);
    void RemoveApplicant(DWORD id);
    int ChatTo(DWORD id) const;
    void SetChatOpener(PrivateChatOpener opener) { m_chat = std::move(opener); }
    DWORD GetMemberCount() const { return m_dwMemberCount; }
    DWORD GetMemberCapacity() const { return m_dwMemberCapacity; }
    // After an applicant was accepted: one more member, up to the capacity.
    void CountAcceptedMember();

protected:
    int SendListRequest() override;
    int SendInfoRequest(const DWORD* ids, int count) override;
    int SendDetailRequest(const DWORD* ids, int count) override;
    int InfoBatch() const override { return 14; }
    int DetailBatch() const override { return 6; }
    int AllLoadedResult() const override { return 3; }
    int DetailSentResult() const override { return 2; }
    int PendingResult() const override;

private:
    DWORD m_dwMemberCount = 0;
    DWORD m_dwMemberCapacity = 0;
    PrivateChatOpener m_chat;
};

// The friend list with its memos. Poll: 1 basic or detail fetched, 2 all
// loaded.
class CFriendData : public CMirroredList<CFriendElement, CFriendSignal> {
public:
    explicit CFriendData(CRySocket* socket) : CMirroredList(socket) {}
    void Reset() { ResetList(); }
    void OnListReply(const CFriendIDNotifyObj& reply);
    void OnInfoReply(const CFriendNameNotifyObj& reply);
    void OnDetailReply(const CFriendDataNotifyObj& reply);
    void AddFriend(DWORD id);
    void RemoveFriend(DWORD id);
    // Memos: asked for one friend; sent as a change (1 sent, 0 not) with the
    // old text kept until the answer; delivered by the server.
    int RequestMemo(CFriendElement& element);
    int SetMemo(DWORD id, const CString& text);
    void OnMemoNotice(const CFriendMemoNotifyObj& notice);
    void OnMemoReply(DWORD id, BOOL ok);
    BOOL HasSavedMemo(DWORD id) const { return m_memos.count(id) != 0; }
    // A private chat with the friend once the name is known (1 started).
    int ChatTo(DWORD id) const;
    void SetChatOpener(PrivateChatOpener opener) { m_chat = std::move(opener); }

protected:
    int SendListRequest() override;
    int SendInfoRequest(const DWORD* ids, int count) override;
    int SendDetailRequest(const DWORD* ids, int count) override;
    int InfoBatch() const override { return 14; }
    int DetailBatch() const override { return 11; }
    int AllLoadedResult() const override { return 2; }
    int DetailSentResult() const override { return 1; }

private:
    std::map<DWORD, CString> m_memos;
    PrivateChatOpener m_chat;
};

// The four holders, owned together by the application.
struct SMirroredLists {
    explicit SMirroredLists(CRySocket* socket) : companies(socket), members(socket), applicants(socket), friends(socket)
    {}
    // The lists start again from their id lists in the game core's reset
    // and unload.
    SMirroredLists(CRySocket* socket, CGameCoreSteps& steps);
    CCompanyData companies;
    CCompanyMemberData members;
    CCompanyApplyData applicants;
    CFriendData friends;

private:
    // Its steps in the game core's reset and unload, withdrawn when it ends.
    CGameCoreStepHold m_resetHold;
};
