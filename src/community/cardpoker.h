// The client's copy of one card poker table (five-card draw for up to five
// characters, run by the server): the members and the stake, the players of
// the running game with their cards, bets and last moves, the turn and the
// thinking time, the phase, the own card selection and the bookkeeping of
// the requests still unanswered. The card poker notices (category 116) and
// answers (22) keep it; the poker requests 2 to 8 of the game socket record
// themselves here before they are sent. It evaluates no hands: ranks and
// winners come from the server. The poker dialog reads everything and
// writes only the card selection, the exchange flag, the pending bet and the
// change flags.
#pragma once

#include <functional>

#include "data/gamecoresteps.h"
#include "net/protocol/cardpokerstate.h"
#include "net/protocol/gamenotify.h"
#include "net/protocol/notify_cardpoker.h"

// One player of the running game.
struct SCardPokerSeat {
    LONG characterId = 0;
    BYTE cards[POKER_HAND] = {POKER_NO_CARD, POKER_NO_CARD, POKER_NO_CARD, POKER_NO_CARD, POKER_NO_CARD};
    LONG handRank = -1;
    LONG bet = 0;
    LONG exchangeCount = -1;
    // 0 none, 1 call, 2 raise, 3 fold.
    BYTE action = 0;
    BOOL winner = FALSE;
    BOOL cardsKnown = FALSE;
    BOOL exchanged = FALSE;
};

// One character at the table.
struct SCardPokerMember {
    LONG characterId = 0;
    LONG winnings = 0;
    LONG gold = 0;
    BOOL ready = FALSE;
};

class CCardPokerState : public ICardPokerState {
public:
    CCardPokerState() = default;
    // Closes the table in the game core's reset.
    explicit CCardPokerState(CGameCoreSteps& steps);
    enum { SEATS = POKER_SEATS, HAND = POKER_HAND };
    enum : DWORD {
        CHANGED_VALUES = 0x001,
        CHANGED_PHASE = 0x002,
        CHANGED_NEW_CARDS = 0x004,
        CHANGED_TURN = 0x008,
        CHANGED_TIME = 0x010,
        CHANGED_DEAL = 0x020,
        CHANGED_EXCHANGE = 0x040,
        CHANGED_GOLD = 0x080,
        CHANGED_RESULT = 0x100,
        CHANGED_RESYNC = 0x200,
    };
    enum { PENDING_NONE = 0, PENDING_CALL = 1, PENDING_RAISE = 2, PENDING_FOLD = 3 };
    static constexpr float kAnswerWait = 10.0f;
    static constexpr int kTimedOut = -2900;

    // What the table reaches above it: the own character's id and gold, the
    // command controller's reset, and the card game host's dialog.
    struct SLinks {
        std::function<LONG()> ownId;
        std::function<LONG()> ownGold;
        std::function<void()> resetCommands;
        std::function<void()> openDialog;
        std::function<void()> leaveCardMode;
    };
    void SetLinks(SLinks links) { m_links = std::move(links); }

    // ---- Table --------------------------------------------------------------------
    void OpenTable(LONG table, LONG host, LONG stakeGold, LONG maxRaiseGold, LONG minRaiseGold);
    void OnTableCreated(LONG table, LONG host, LONG stakeGold, LONG maxRaiseGold, LONG minRaiseGold);
    void CloseTable();
    void OnTableDestroyed();
    void ClearGame();
    void ClearRound();
    void SetPhase(int value);
    BOOL SetMembers(int count, const LONG* ids);
    BOOL SetMemberReady(LONG id, BYTE flag);
    BOOL SetMemberWinnings(LONG id, LONG value);
    BOOL SetMemberGold(LONG id, LONG value);
    BOOL SetPlayers(int count, const LONG* ids);
    BOOL StartGame(int count, const LONG* ids);
    void OnGameReady();
    void BeginBetting();
    void BeginFinalBetting();
    void SetTurn(LONG id);
    void SetThinkingTime(int total, int left);
    BOOL MarkExchanged(LONG id);
    BOOL SetSeatCards(LONG id, const BYTE* five);
    BOOL SetExchangeCount(LONG id, LONG n);
    BOOL SetSeatAction(LONG id, BYTE value);
    BOOL SetSeatBet(LONG id, LONG gold);
    BOOL SetSeatResult(LONG id, LONG rank, BOOL isWinner);
    void SetReward(LONG gold);
    void SetCurrentBet(LONG gold);
    // At most five cards are kept; a longer list keeps its first five.
    void SetKeptCards(int count, const BYTE* kept);
    void ShowResult();
    void MarkResynchronised();

    // ---- The own selection ----------------------------------------------------------
    void ToggleCardSelection(int position);
    int CollectSelectedCards(LONG id, BYTE* out);
    void KeepUnselectedCards();

    // ---- Requests ---------------------------------------------------------------------
    void BeginRequest(int subtype);
    void RecordPokerCommand(int subtype) override { BeginRequest(subtype); }
    void OnRequestAnswered(int subtype, int result);
    // The main scene's frame while a table is open.
    void Tick(float elapsed);

    // ---- Queries ------------------------------------------------------------------------
    LONG OwnId() const { return m_links.ownId ? m_links.ownId() : 0; }
    LONG OwnGold() const { return m_links.ownGold ? m_links.ownGold() : 0; }
    BOOL IsOpen() const { return tableId != 0; }
    int CountMembers() const;
    int CountReadyMembers() const;
    int CountPlayers() const;
    const SCardPokerMember* GetMemberAt(int n) const;
    const SCardPokerSeat* GetSeatAt(int n) const;
    const SCardPokerSeat* FindSeat(LONG id) const;
    const SCardPokerMember* FindMember(LONG id) const;
    int GetOwnSeatIndex() const;
    BOOL IsOwnHost() const;
    BOOL IsOwnTurn() const;
    BOOL IsPlaying(LONG id) const;
    BOOL IsKeptCard(BYTE card) const;
    BOOL IsRequestPending() const { return pendingCount > 0; }
    BOOL IsTimeUp() const { return thinkingLeft <= 0; }
    BOOL GetFirstTurnPending() const { return phase == 2 ? firstTurnPending : FALSE; }
    DWORD TakeChangeFlags()
    {
        const DWORD flags = changeFlags;
        changeFlags = 0;
        return flags;
    }

    // The fields, read by the dialog.
    LONG tableId = 0;
    BOOL gameRunning = FALSE;
    BOOL firstTurnPending = FALSE;
    SCardPokerSeat seats[SEATS];
    SCardPokerMember members[SEATS];
    LONG cachedGold = 0;
    LONG stake = 0;
    LONG reward = 0;
    LONG currentBet = 0;
    LONG maxRaise = 0;
    LONG minRaise = 0;
    LONG hostId = 0;
    LONG turnId = 0;
    LONG thinkingTotal = 1;
    LONG thinkingLeft = 1;
    LONG phase = 0;
    BOOL cardSelected[HAND] = {};
    LONG selectedCount = 0;
    BOOL exchangeSent = FALSE;
    LONG pendingBet = PENDING_NONE;
    BYTE keptCards[HAND] = {POKER_NO_CARD, POKER_NO_CARD, POKER_NO_CARD, POKER_NO_CARD, POKER_NO_CARD};
    LONG keptCount = 0;
    LONG lastExchangerId = 0;
    DWORD changeFlags = 0;
    LONG pendingSubtype = 0;
    LONG pendingCount = 0;
    float pendingTimer = 0.0f;

private:
    SCardPokerSeat* Seat(LONG id);
    SCardPokerMember* Member(LONG id);
    // Changes the entry found (nothing without one) and raises the flags.
    template <class Entry, class Edit>
    BOOL Change(Entry* entry, DWORD flags, Edit edit)
    {
        if (!entry) return FALSE;
        edit(*entry);
        changeFlags |= flags;
        return TRUE;
    }
    // Fills the free seats from the list; FALSE when a seat was missing.
    BOOL FillSeats(int count, const LONG* ids);
    void ClearPendingRequests()
    {
        pendingCount = 0;
        pendingTimer = 0.0f;
        pendingSubtype = 0;
    }

    SLinks m_links;
    // Its steps in the game core's reset and unload, withdrawn when it ends.
    CGameCoreStepHold m_resetHold;
};

// The handlers of the card poker notices (116) and answers (22).
class CCardPokerHandlers : public IGameNotifyHandler {
public:
    static constexpr int kCategories[] = {22, 116};

    // The sounds (ex: PlaySoundEffectEx).
    struct SHost {
        std::function<void(int sound, bool ex)> playSound;
    };

    CCardPokerHandlers(CCardPokerState& state, SHost host) : m_state(state), m_host(std::move(host)) {}

    void OnGameNotice(const SGameNotice& notice) override
    {
        OnGameNotify(notice.event, notice.category, notice.subtype, notice.value, notice.object.GetAddress());
    }
    // The notice by its numbers, its object by address.
    void OnGameNotify(int nEvent, int nCategory, int nSubtype, int nValue, void* pObject);

private:
    void OnNotice(int nSubtype, CObject* object);
    void OnTableNotice(int nSubtype, CObject* object);
    void Play(int sound, bool ex)
    {
        if (m_host.playSound) m_host.playSound(sound, ex);
    }
    BOOL IsOwn(LONG id) const { return id != 0 && id == m_state.OwnId(); }
    void OnThinkingTime(const CCardPokerGameThinkingTime& time);
    void OnReconnect(const CCardPokerReconnect& r);

    CCardPokerState& m_state;
    SHost m_host;
};
