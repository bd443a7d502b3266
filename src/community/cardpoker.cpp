/*
 * Keeps the client's picture of one poker table and updates it from the server's notices.
 * CCardPokerHandlers sorts the notices by category and subtype and calls setters of
 * CCardPokerState, many of which note what changed as bits in changeFlags. Members are at the
 * table and seats take part in a game; in both lists a characterId of 0 marks a free place. The
 * player's requests are counted and timed, and an answer or a timeout in Tick releases them.
 * OpenTable must come before other table data, since it clears what was there.
 */
#include "community/cardpoker.h"

#include <algorithm>

#include "data/gamecore.h"

namespace {

constexpr int kSoundTurn = 2825;
constexpr int kSoundStart = 2827;
constexpr int kSoundWon = 2828;
constexpr int kSoundLost = 2829;
constexpr int kSoundTime = 1541;

int Share(int left, int total) { return total > 0 ? left * 100 / total : 0; }

// A list count of the decoded notices (already checked against five).
int Listed(int count) { return std::clamp(count, 0, int(POKER_SEATS)); }

}  // namespace

// ---- Table --------------------------------------------------------------------------

void CCardPokerState::OpenTable(LONG table, LONG host, LONG stakeGold, LONG maxRaiseGold, LONG minRaiseGold)
{
    // ClearGame also zeroes tableId, hostId and cachedGold, so it has to run before the new values
    // are stored.
    ClearGame();
    changeFlags = 0;
    tableId = table;
    phase = 1;
    thinkingTotal = thinkingLeft = 1;
    stake = currentBet = stakeGold;
    maxRaise = maxRaiseGold;
    minRaise = minRaiseGold;
    hostId = host;
    turnId = 0;
    reward = 0;
    cachedGold = OwnId() != 0 ? OwnGold() : 0;
    if (m_links.resetCommands) m_links.resetCommands();
    ClearPendingRequests();
}

void CCardPokerState::OnTableCreated(LONG table, LONG host, LONG stakeGold, LONG maxRaiseGold, LONG minRaiseGold)
{
    OpenTable(table, host, stakeGold, maxRaiseGold, minRaiseGold);
    if (m_links.openDialog) m_links.openDialog();
}

void CCardPokerState::CloseTable()
{
    ClearGame();
    ClearPendingRequests();
    tableId = 0;
}

void CCardPokerState::OnTableDestroyed()
{
    CloseTable();
    if (m_links.leaveCardMode) m_links.leaveCardMode();
}

// Empties both lists and the round. A member's place loses its id and ready flag but keeps gold
// and winnings, so a handler that lists members must set both again after SetMembers.
void CCardPokerState::ClearGame()
{
    for (SCardPokerMember& member : members) {
        member.characterId = 0;
        member.ready = FALSE;
    }
    for (SCardPokerSeat& seat : seats) seat = SCardPokerSeat();
    tableId = hostId = cachedGold = 0;
    firstTurnPending = FALSE;
    pendingBet = PENDING_NONE;
    ClearRound();
}

// Resets only the player's own choice of cards and the exchange mark; the seats stay as they are,
// so ClearGame and FillSeats empty them separately.
void CCardPokerState::ClearRound()
{
    exchangeSent = FALSE;
    selectedCount = 0;
    keptCount = 0;
    std::fill(std::begin(cardSelected), std::end(cardSelected), FALSE);
    std::fill(std::begin(keptCards), std::end(keptCards), BYTE(POKER_NO_CARD));
}

void CCardPokerState::SetPhase(int value)
{
    // Phases as the callers use them: 1 waiting for a game, 2 dealt, 3 betting, 4 final betting, 5
    // result. firstTurnPending belongs to phase 2 alone, so any other phase drops it.
    phase = value;
    if (value != 2) firstTurnPending = FALSE;
    changeFlags |= CHANGED_PHASE;
}

BOOL CCardPokerState::SetMembers(int count, const LONG* ids)
{
    for (SCardPokerMember& member : members) {
        member.characterId = 0;
        member.ready = FALSE;
    }
    BOOL all = TRUE;
    for (int i = 0; i < count && all; ++i) {
        // Member(0) finds the first free place because free places hold id 0. When none is left
        // the loop stops, and the ids placed so far stay.
        SCardPokerMember* free = Member(0);
        if (free)
            free->characterId = ids[i];
        else
            all = FALSE;
    }
    changeFlags |= CHANGED_VALUES;
    return all;
}

BOOL CCardPokerState::SetMemberReady(LONG id, BYTE flag)
{
    // A nonzero flag becomes TRUE. The id test keeps a free place from turning ready when id is 0,
    // since Member(0) finds one.
    return Change(Member(id), CHANGED_VALUES, [&](SCardPokerMember& e) { e.ready = flag != 0 && e.characterId != 0; });
}

BOOL CCardPokerState::SetMemberWinnings(LONG id, LONG value)
{
    return Change(Member(id), CHANGED_VALUES, [&](SCardPokerMember& e) { e.winnings = value; });
}

BOOL CCardPokerState::SetMemberGold(LONG id, LONG value)
{
    return Change(Member(id), CHANGED_VALUES, [&](SCardPokerMember& e) { e.gold = value; });
}

// Seats the ids in order after wiping all hands, bets and the own card selection. With no free
// seat left it answers FALSE and keeps those already seated.
BOOL CCardPokerState::FillSeats(int count, const LONG* ids)
{
    ClearRound();
    for (SCardPokerSeat& seat : seats) seat = SCardPokerSeat();
    cachedGold = OwnGold();
    for (int i = 0; i < count; ++i) {
        SCardPokerSeat* free = Seat(0);
        if (!free) return FALSE;
        free->characterId = ids[i];
    }
    return TRUE;
}

BOOL CCardPokerState::SetPlayers(int count, const LONG* ids) { return FillSeats(count, ids); }

BOOL CCardPokerState::StartGame(int count, const LONG* ids)
{
    if (!FillSeats(count, ids)) return FALSE;
    const LONG own = OwnId();
    for (int i = 0; i < count; ++i) {
        // Phase 2 is entered only when the player's own id is among the players; an onlooker keeps
        // the earlier phase. An own id of 0 never matches.
        if (own == 0 || ids[i] != own) continue;
        SetPhase(2);
        firstTurnPending = TRUE;
    }
    for (SCardPokerMember& member : members) member.ready = FALSE;
    turnId = 0;
    thinkingTotal = thinkingLeft = 1;
    gameRunning = TRUE;
    changeFlags |= CHANGED_DEAL;
    return TRUE;
}

void CCardPokerState::OnGameReady()
{
    turnId = 0;
    thinkingTotal = thinkingLeft = 1;
    SetPhase(1);
    gameRunning = FALSE;
}

void CCardPokerState::BeginBetting()
{
    SetPhase(3);
    changeFlags |= CHANGED_VALUES;
    turnId = 0;
}

void CCardPokerState::BeginFinalBetting()
{
    SetPhase(4);
    changeFlags |= CHANGED_VALUES;
    turnId = 0;
}

void CCardPokerState::SetTurn(LONG id)
{
    firstTurnPending = FALSE;
    pendingBet = PENDING_NONE;
    turnId = id;
    thinkingTotal = thinkingLeft = 1;
    changeFlags |= CHANGED_TURN;
}

void CCardPokerState::SetThinkingTime(int total, int left)
{
    thinkingTotal = total;
    thinkingLeft = left;
    changeFlags |= CHANGED_TIME;
    if (left <= 0) changeFlags |= CHANGED_VALUES;
}

BOOL CCardPokerState::MarkExchanged(LONG id)
{
    changeFlags |= CHANGED_NEW_CARDS;
    SCardPokerSeat* seat = Seat(id);
    if (!seat) return FALSE;
    seat->exchanged = TRUE;
    return TRUE;
}

BOOL CCardPokerState::SetSeatCards(LONG id, const BYTE* five)
{
    return Change(Seat(id), CHANGED_VALUES, [&](SCardPokerSeat& e) {
        std::copy(five, five + HAND, e.cards);
        e.cardsKnown = TRUE;
    });
}

BOOL CCardPokerState::SetExchangeCount(LONG id, LONG n)
{
    return Change(Seat(id), CHANGED_EXCHANGE, [&](SCardPokerSeat& e) {
        e.exchangeCount = n;
        lastExchangerId = id;
    });
}

BOOL CCardPokerState::SetSeatAction(LONG id, BYTE value)
{
    return Change(Seat(id), CHANGED_VALUES, [&](SCardPokerSeat& e) { e.action = value; });
}

BOOL CCardPokerState::SetSeatBet(LONG id, LONG gold)
{
    // Passes no change flag; the handlers call it next to setters that do, such as SetReward and
    // SetSeatCards.
    return Change(Seat(id), 0, [&](SCardPokerSeat& e) { e.bet = gold; });
}

BOOL CCardPokerState::SetSeatResult(LONG id, LONG rank, BOOL isWinner)
{
    return Change(Seat(id), 0, [&](SCardPokerSeat& e) {
        e.handRank = rank;
        e.winner = isWinner;
    });
}

void CCardPokerState::SetReward(LONG gold)
{
    changeFlags |= CHANGED_VALUES;
    reward = gold;
}

void CCardPokerState::SetCurrentBet(LONG gold)
{
    changeFlags |= CHANGED_VALUES;
    currentBet = gold;
}

void CCardPokerState::SetKeptCards(int count, const BYTE* kept)
{
    keptCount = std::clamp(count, 0, int(HAND));
    std::fill(std::begin(keptCards), std::end(keptCards), BYTE(POKER_NO_CARD));
    std::copy(kept, kept + keptCount, keptCards);
}

void CCardPokerState::ShowResult()
{
    // FindSeat(0) would find a free seat, so the test for id 0 is needed as well. An onlooker gets
    // neither phase 5 nor CHANGED_RESULT.
    if (!FindSeat(OwnId()) || OwnId() == 0) return;
    SetPhase(5);
    changeFlags |= CHANGED_RESULT;
}

// Assigns instead of adding a bit: the deal, turn and result marks that OnReconnect raised while
// it rebuilt the table are dropped, and CHANGED_RESYNC alone remains.
void CCardPokerState::MarkResynchronised() { changeFlags = CHANGED_RESYNC; }

// ---- The own selection ----------------------------------------------------------------

void CCardPokerState::ToggleCardSelection(int position)
{
    if (position < 0 || position >= HAND) return;
    cardSelected[position] = !cardSelected[position];
    selectedCount = LONG(std::count(std::begin(cardSelected), std::end(cardSelected), TRUE));
}

// Copies the selected cards in hand order; out needs room for HAND bytes. With positions 0 and 3
// selected it writes cards[0] and cards[3] and answers 2. An id of 0 or a hand not yet known gives
// 0.
int CCardPokerState::CollectSelectedCards(LONG id, BYTE* out)
{
    const SCardPokerSeat* seat = id != 0 ? FindSeat(id) : nullptr;
    if (!seat || !seat->cardsKnown) return 0;
    int n = 0;
    for (int k = 0; k < HAND; ++k)
        if (cardSelected[k]) out[n++] = seat->cards[k];
    selectedCount = n;
    return n;
}

// The counterpart of CollectSelectedCards for the own seat: with positions 0 and 3 selected,
// keptCards becomes cards[1], cards[2] and cards[4], and keptCount is 3. Without a known hand the
// old values stay.
void CCardPokerState::KeepUnselectedCards()
{
    const LONG own = OwnId();
    const SCardPokerSeat* seat = own != 0 ? FindSeat(own) : nullptr;
    if (!seat || !seat->cardsKnown) return;
    std::fill(std::begin(keptCards), std::end(keptCards), BYTE(POKER_NO_CARD));
    keptCount = 0;
    for (int k = 0; k < HAND; ++k)
        if (!cardSelected[k]) keptCards[keptCount++] = seat->cards[k];
}

// ---- Requests -------------------------------------------------------------------------

void CCardPokerState::BeginRequest(int subtype)
{
    // There is one timer for all open requests: each new one restarts the wait, and its subtype
    // replaces the one a timeout would report.
    ++pendingCount;
    pendingTimer = kAnswerWait;
    pendingSubtype = subtype;
    changeFlags |= CHANGED_VALUES;
}

void CCardPokerState::OnRequestAnswered(int /*subtype*/, int result)
{
    // An answer with nothing pending, such as one that comes after the last request timed out, is
    // ignored.
    if (pendingCount <= 0) return;
    if (--pendingCount <= 0) ClearPendingRequests();
    // Any result but 1 counts as a refusal: the pending bet and the sent exchange are taken back
    // so that the player can act again.
    if (result != 1) {
        pendingBet = PENDING_NONE;
        exchangeSent = FALSE;
    }
    changeFlags |= CHANGED_VALUES;
}

void CCardPokerState::Tick(float elapsed)
{
    // Gold is watched only while somebody has the turn and the phase is not 2. cachedGold takes
    // the new amount at once, so one change raises CHANGED_GOLD once.
    if (OwnId() != 0 && turnId != 0 && phase != 2) {
        const LONG gold = OwnGold();
        if (gold != cachedGold) {
            changeFlags |= CHANGED_GOLD;
            cachedGold = gold;
        }
    }
    if (pendingTimer > 0.0f) {
        pendingTimer -= elapsed;
        if (pendingTimer <= 0.0f) OnRequestAnswered(pendingSubtype, kTimedOut);
    }
}

// ---- Queries --------------------------------------------------------------------------

int CCardPokerState::CountMembers() const
{
    return int(std::count_if(std::begin(members), std::end(members), [](const auto& m) { return m.characterId != 0; }));
}

int CCardPokerState::CountReadyMembers() const
{
    return int(std::count_if(std::begin(members), std::end(members),
                             [](const auto& m) { return m.characterId != 0 && m.ready; }));
}

int CCardPokerState::CountPlayers() const
{
    return int(std::count_if(std::begin(seats), std::end(seats), [](const auto& s) { return s.characterId != 0; }));
}

const SCardPokerMember* CCardPokerState::GetMemberAt(int n) const
{
    // n counts occupied places only, since && keeps n-- from running on a free one. With ids 7, 0,
    // 9 an n of 1 gives the member with id 9. Too large an n gives null.
    for (const SCardPokerMember& member : members)
        if (member.characterId != 0 && n-- == 0) return &member;
    return nullptr;
}

const SCardPokerSeat* CCardPokerState::GetSeatAt(int n) const
{
    for (const SCardPokerSeat& seat : seats)
        if (seat.characterId != 0 && n-- == 0) return &seat;
    return nullptr;
}

const SCardPokerSeat* CCardPokerState::FindSeat(LONG id) const
{
    // An id of 0 matches the first free seat. FillSeats relies on this through Seat(0), and
    // callers that look for a real player must rule out 0 first.
    for (const SCardPokerSeat& seat : seats)
        if (seat.characterId == id) return &seat;
    return nullptr;
}

const SCardPokerMember* CCardPokerState::FindMember(LONG id) const
{
    for (const SCardPokerMember& member : members)
        if (member.characterId == id) return &member;
    return nullptr;
}

SCardPokerSeat* CCardPokerState::Seat(LONG id) { return const_cast<SCardPokerSeat*>(FindSeat(id)); }

SCardPokerMember* CCardPokerState::Member(LONG id) { return const_cast<SCardPokerMember*>(FindMember(id)); }

int CCardPokerState::GetOwnSeatIndex() const
{
    const LONG own = OwnId();
    // 0 is also the answer without an own seat, so the result alone does not prove that the player
    // sits in seat 0.
    if (own == 0) return 0;
    for (int i = 0; i < SEATS; ++i)
        if (seats[i].characterId == own) return i;
    return 0;
}

BOOL CCardPokerState::IsOwnHost() const { return OwnId() != 0 && OwnId() == hostId; }

BOOL CCardPokerState::IsOwnTurn() const { return OwnId() != 0 && OwnId() == turnId; }

BOOL CCardPokerState::IsPlaying(LONG id) const { return gameRunning && id != 0 && FindSeat(id) != nullptr; }

BOOL CCardPokerState::IsKeptCard(BYTE card) const
{
    return std::find(keptCards, keptCards + std::clamp<LONG>(keptCount, 0, HAND), card) != keptCards + keptCount;
}

// ---- Handlers -----------------------------------------------------------------------------

void CCardPokerHandlers::OnGameNotify(int, int nCategory, int nSubtype, int nValue, void* pObject)
{
    // Category 22 carries answers to the player's requests, with the result in nValue; category
    // 116 carries table notices, which are dropped without an object even where the subtype reads
    // nothing from it.
    if (nCategory == 22) {
        if (nSubtype >= 2 && nSubtype <= 8) m_state.OnRequestAnswered(nSubtype, nValue);
        return;
    }
    if (nCategory == 116 && pObject) OnNotice(nSubtype, static_cast<CObject*>(pObject));
}

void CCardPokerHandlers::OnThinkingTime(const CCardPokerGameThinkingTime& time)
{
    const int total = time.m_byValue1;
    const int left = time.m_byValue2;
    if (IsOwn(time.m_nValue2)) {
        // The old share must be read before SetThinkingTime replaces it. The sound plays once as
        // the share falls past 50 or 10: with a total of 15, going from 8 to 7 (53 to 46) or from
        // 2 to 1 (13 to 6).
        const int before = Share(m_state.thinkingLeft, m_state.thinkingTotal);
        const int now = Share(left, total);
        if ((before > 50 && now <= 50) || (before > 10 && now <= 10)) Play(kSoundTime, false);
    }
    m_state.SetThinkingTime(total, left);
}

void CCardPokerHandlers::OnReconnect(const CCardPokerReconnect& r)
{
    const LONG* v = r.m_nValue;
    // Opening the table wipes it and sets the current bet to the stake, so everything else, the
    // bet in v[7] included, has to follow.
    m_state.OnTableCreated(v[0], v[1], v[3], v[4], v[5]);
    m_state.SetCurrentBet(v[7]);
    m_state.SetReward(v[6]);
    m_state.SetThinkingTime(r.m_byValue2, r.m_byValue3);
    const int members = Listed(r.m_byCount1);
    m_state.SetMembers(members, r.m_nID1);
    for (int i = 0; i < members; ++i) {
        m_state.SetMemberReady(r.m_nID1[i], r.m_byByte1[i]);
        m_state.SetMemberGold(r.m_nID1[i], r.m_nValueA1[i]);
        m_state.SetMemberWinnings(r.m_nID1[i], r.m_nValueB1[i]);
    }
    const int phase = r.m_byValue1;
    if (phase != 1) {
        const int players = Listed(r.m_byCount2);
        // StartGame clears the seats, the kept cards and the ready flags and may set phase 2, so
        // hands, kept cards and the real phase come after it.
        m_state.StartGame(players, r.m_nID2);
        m_state.SetTurn(v[2]);
        if (phase == 5) m_state.ShowResult();
        for (int i = 0; i < players; ++i) {
            const LONG id = r.m_nID2[i];
            m_state.SetSeatCards(id, r.m_byCard[i]);
            m_state.SetSeatBet(id, r.m_nValueA2[i]);
            m_state.SetSeatAction(id, r.m_byByteA2[i]);
            // The byte is read as signed, so 0xFF arrives as -1.
            m_state.SetExchangeCount(id, static_cast<signed char>(r.m_byByteB2[i]));
            if (phase == 5) m_state.SetSeatResult(id, static_cast<SHORT>(r.m_wValue2[i]), r.m_bFlag2[i] != 0);
        }
        m_state.SetKeptCards(r.m_byCount3, r.m_byExtra);
        m_state.SetPhase(phase);
    }
    m_state.MarkResynchronised();
    // Set last, because StartGame above makes gameRunning TRUE whatever the server says.
    m_state.gameRunning = r.m_bFlag != 0;
}

void CCardPokerHandlers::OnNotice(int nSubtype, CObject* object)
{
    // These subtypes work without an open table; the others go to OnTableNotice only while one is
    // open. An object of another class makes dynamic_cast give null, and its data is ignored.
    switch (nSubtype) {
    case 1:
        if (auto* o = dynamic_cast<CCardPokerCreateField*>(object)) {
            const LONG* v = o->m_nValue;
            m_state.OnTableCreated(v[0], v[1], v[2], v[3], v[4]);
            m_state.gameRunning = o->m_bFlag != 0;
        }
        return;
    case 2: m_state.OnTableDestroyed(); return;
    case 60: Play(kSoundStart, true); return;
    case 70:
        if (auto* o = dynamic_cast<CCardPokerReconnect*>(object)) OnReconnect(*o);
        return;
    default: break;
    }
    if (m_state.IsOpen()) OnTableNotice(nSubtype, object);
}

void CCardPokerHandlers::OnTableNotice(int nSubtype, CObject* object)
{
    switch (nSubtype) {
    case 10: m_state.OnGameReady(); break;
    case 11:
        if (auto* o = dynamic_cast<CCardPokerGameStart*>(object)) {
            const int n = Listed(o->m_byCount);
            // Players are seated first, because SetSeatCards and SetSeatBet look up the seat by
            // id.
            m_state.StartGame(n, o->m_nID);
            for (int i = 0; i < n; ++i) {
                m_state.SetSeatCards(o->m_nID[i], o->m_byCard[i]);
                m_state.SetSeatBet(o->m_nID[i], o->m_nSeatValue[i]);
            }
        }
        break;
    case 20:
        if (auto* o = dynamic_cast<CCardPokerMember*>(object)) {
            const int n = Listed(o->m_byCount);
            m_state.SetMembers(n, o->m_nID);
            for (int i = 0; i < n; ++i) {
                m_state.SetMemberReady(o->m_nID[i], o->m_bySeatByte[i]);
                m_state.SetMemberWinnings(o->m_nID[i], o->m_nSeatValue2[i]);
                m_state.SetMemberGold(o->m_nID[i], o->m_nSeatValue1[i]);
            }
        }
        break;
    case 21:
        if (auto* o = dynamic_cast<CCardPokerWinGold*>(object)) {
            m_state.SetMemberWinnings(o->m_nValue[1], o->m_nValue[3]);
            m_state.SetMemberGold(o->m_nValue[1], o->m_nValue[2]);
        }
        break;
    case 22:
        if (auto* o = dynamic_cast<CCardPokerGameEnter*>(object)) m_state.SetMemberReady(o->m_nValue2, o->m_byValue);
        break;
    case 23:
        if (auto* o = dynamic_cast<CCardPokerReward*>(object)) {
            m_state.SetReward(o->m_nValue[1]);
            m_state.SetCurrentBet(o->m_nValue[2]);
            for (int i = 0; i < Listed(o->m_byCount); ++i) m_state.SetSeatBet(o->m_nID[i], o->m_nSeatValue[i]);
        }
        break;
    case 24:
        if (auto* o = dynamic_cast<CCardPokerPlayMember*>(object)) m_state.SetPlayers(Listed(o->m_byCount), o->m_nID);
        break;
    case 30:
        if (auto* o = dynamic_cast<CCardPokerPlayerCard*>(object)) {
            m_state.MarkExchanged(o->m_nValue2);
            m_state.SetSeatCards(o->m_nValue2, o->m_byCard);
            m_state.SetExchangeCount(o->m_nValue2, o->m_byValue);
        }
        break;
    case 31:
        if (auto* o = dynamic_cast<CCardPokerGameOrderPlayer*>(object)) {
            if (IsOwn(o->m_nValue2)) Play(kSoundTurn, true);
            // The player's earlier action is wiped as the turn comes round; subtype 41 or 52 then
            // brings the new one.
            m_state.SetSeatAction(o->m_nValue2, 0);
            m_state.SetTurn(o->m_nValue2);
        }
        break;
    case 32:
        if (auto* o = dynamic_cast<CCardPokerGameThinkingTime*>(object)) OnThinkingTime(*o);
        break;
    case 40: m_state.BeginBetting(); break;
    case 41:
    case 52:
        if (auto* o = dynamic_cast<CCardPokerBetCmd*>(object)) m_state.SetSeatAction(o->m_nValue2, o->m_byValue);
        break;
    case 50:
    case 51: m_state.BeginFinalBetting(); break;
    case 61:
        if (auto* o = dynamic_cast<CCardPokerGameResult*>(object)) {
            m_state.ShowResult();
            for (int i = 0; i < Listed(o->m_byCount); ++i) {
                const LONG id = o->m_nID[i];
                // SetSeatResult passes no change flag itself; SetSeatAction after it passes
                // CHANGED_VALUES.
                m_state.SetSeatResult(id, static_cast<SHORT>(o->m_wSeatValue[i]), o->m_bSeatFlag[i] != 0);
                m_state.SetSeatAction(id, o->m_bySeatByte[i]);
                if (IsOwn(id)) Play(o->m_bSeatFlag[i] != 0 ? kSoundWon : kSoundLost, true);
            }
        }
        break;
    default: break;
    }
}

// Hooks the state into two core steps that both close the table; closing it twice does no harm.
// CloseTable does not call leaveCardMode, unlike OnTableDestroyed. The steps capture this, so they
// must not run after the state is gone.
CCardPokerState::CCardPokerState(CGameCoreSteps& steps)
{
    // The card table ends with the connection.
    m_resetHold.Add(steps, EGameCoreStep::CardGameReset, [this] {
        CloseTable();
        return TRUE;
    });
    m_resetHold.Add(steps, EGameCoreStep::CardGameClearHands, [this] {
        CloseTable();
        return TRUE;
    });
}
