#include "community/cardpoker.h"

#include <algorithm>

#include "game/battle/battlestate.h"

namespace {

constexpr int kSoundTurn = 2825;
constexpr int kSoundStart = 2827;
constexpr int kSoundWon = 2828;
constexpr int kSoundNothing = 2829;
constexpr int kSoundCountdown = 1541;

int SeatCount(int count) { return CheckedServerCount(count, POKER_SEATS, "card poker seat"); }

int Share(int remaining, int total) { return total > 0 ? remaining * 100 / total : 0; }

}  // namespace

// ---- state ----------------------------------------------------------------------

void CCardPokerState::OnAnswer(int, int result)
{
    m_bWaiting = false;
    m_fWait = 0.0f;
    m_nAnswerResult = result;
}

void CCardPokerState::Begin(const LONG values[5])
{
    const int commands = m_nCommands;
    Reset();
    m_nCommands = commands;
    m_bActive = TRUE;
    std::copy(values, values + 5, m_nTable);
}

void CCardPokerState::End()
{
    m_bActive = FALSE;
    m_nPhase = 0;
    m_bSeated = FALSE;
    m_nTurn = 0;
}

void CCardPokerState::ClearHands()
{
    for (SSeat& seat : m_seats) seat = SSeat();
    m_nTurn = 0;
    m_bSeated = FALSE;
}

CCardPokerState::SSeat* CCardPokerState::FindSeat(LONG id)
{
    if (id == 0) return nullptr;
    for (SSeat& seat : m_seats)
        if (seat.nId == id) return &seat;
    return nullptr;
}

CCardPokerState::SPlayer* CCardPokerState::FindPlayer(LONG id)
{
    if (id == 0) return nullptr;
    for (SPlayer& player : m_players)
        if (player.nId == id) return &player;
    return nullptr;
}

// ---- handlers ---------------------------------------------------------------------

void CCardPokerHandlers::OnGameNotify(int, int nCategory, int nSubtype, int nValue, void* pObject)
{
    if (nCategory == 22) {
        if (nSubtype >= 2 && nSubtype <= 8) m_state.OnAnswer(nSubtype, nValue);
        return;
    }
    if (nCategory == 116 && pObject) OnNotice(nSubtype, static_cast<CObject*>(pObject));
}

void CCardPokerHandlers::RebuildSeats(const LONG* ids, int count)
{
    const LONG own = Own();
    for (auto& seat : m_state.m_seats) seat = CCardPokerState::SSeat();
    m_state.m_bSeated = FALSE;
    for (int i = 0; i < SeatCount(count); ++i) {
        m_state.m_seats[i].nId = ids[i];
        if (own != 0 && ids[i] == own) m_state.m_bSeated = TRUE;
    }
}

void CCardPokerHandlers::OnCountdown(const CCardPokerGameThinkingTime& time)
{
    const int total = time.m_byValue1;
    const int remaining = time.m_byValue2;
    if (Own() != 0 && time.m_nValue2 == Own()) {
        const int before = Share(m_state.m_nRemaining, m_state.m_nTotal);
        const int now = Share(remaining, total);
        if ((before > 50 && now <= 50) || (before > 10 && now <= 10)) Play(kSoundCountdown, false);
    }
    m_state.m_nTotal = total;
    m_state.m_nRemaining = remaining;
    if (remaining <= 0) m_state.m_bChanged = TRUE;
}

void CCardPokerHandlers::OnReconnect(const CCardPokerReconnect& r)
{
    m_state.Begin(r.m_nValue);
    m_state.m_nTable[5] = r.m_nValue[5];
    m_state.m_nTable[6] = r.m_nValue[6];
    m_state.m_nTotal = r.m_byValue2;
    m_state.m_nRemaining = r.m_byValue3;
    const int players = SeatCount(r.m_byCount1);
    for (int i = 0; i < players; ++i)
        m_state.m_players[i] = {r.m_nID1[i], r.m_byByte1[i], {r.m_nValueA1[i], r.m_nValueB1[i]}};
    m_state.m_nPhase = r.m_byValue1;
    if (m_state.m_nPhase != 1) {
        RebuildSeats(r.m_nID2, r.m_byCount2);
        for (int i = 0; i < SeatCount(r.m_byCount2); ++i) {
            CCardPokerState::SSeat& seat = m_state.m_seats[i];
            std::copy(r.m_byCard[i], r.m_byCard[i] + POKER_HAND, seat.byCard);
            seat.nValue = r.m_nValueA2[i];
            seat.byMark = r.m_byByteA2[i];
            seat.byValue = r.m_byByteB2[i];
            seat.bMarked = r.m_bFlag2[i];
            if (m_state.m_nPhase == 5) seat.wResult = r.m_wValue2[i];
        }
        m_state.m_nTurn = r.m_nValue[7];
        m_state.m_nExtra = std::min<int>(r.m_byCount3, CCardPokerReconnect::MAX_EXTRA);
        std::copy(r.m_byExtra, r.m_byExtra + m_state.m_nExtra, m_state.m_byExtra);
    }
    m_state.m_bChanged = TRUE;
    m_state.m_nOption = r.m_bFlag;
}

void CCardPokerHandlers::OnNotice(int nSubtype, CObject* object)
{
    switch (nSubtype) {
    case 1:
        if (auto* o = dynamic_cast<CCardPokerCreateField*>(object)) {
            m_state.Begin(o->m_nValue);
            if (m_host.openDialog) m_host.openDialog();
            m_state.m_nOption = o->m_bFlag;
        }
        return;
    case 2:
        m_state.End();
        if (m_host.leaveCardMode) m_host.leaveCardMode();
        return;
    case 60: Play(kSoundStart, true); return;
    case 70:
        if (auto* o = dynamic_cast<CCardPokerReconnect*>(object)) OnReconnect(*o);
        return;
    default: break;
    }
    if (!m_state.IsActive()) return;
    switch (nSubtype) {
    case 10:
        m_state.m_nPhase = 1;
        m_state.m_nTurn = 0;
        m_state.m_nTotal = m_state.m_nRemaining = 1;
        m_state.m_nOption = 0;
        break;
    case 11:
        if (auto* o = dynamic_cast<CCardPokerGameStart*>(object)) {
            RebuildSeats(o->m_nID, o->m_byCount);
            if (m_state.m_bSeated) m_state.m_nPhase = 2;
            for (int i = 0; i < SeatCount(o->m_byCount); ++i) {
                std::copy(o->m_byCard[i], o->m_byCard[i] + POKER_HAND, m_state.m_seats[i].byCard);
                m_state.m_seats[i].nValue = o->m_nSeatValue[i];
            }
            for (auto& player : m_state.m_players) player.byFlag = 0;
            m_state.m_nTotal = m_state.m_nRemaining = 1;
        }
        break;
    case 20:
        if (auto* o = dynamic_cast<CCardPokerMember*>(object)) {
            for (auto& player : m_state.m_players) player = CCardPokerState::SPlayer();
            for (int i = 0; i < SeatCount(o->m_byCount); ++i)
                m_state.m_players[i] = {o->m_nID[i], o->m_bySeatByte[i], {o->m_nSeatValue1[i], o->m_nSeatValue2[i]}};
        }
        break;
    case 21:
        if (auto* o = dynamic_cast<CCardPokerWinGold*>(object))
            if (auto* player = m_state.FindPlayer(o->m_nValue[1])) {
                player->nValue[0] = o->m_nValue[2];
                player->nValue[1] = o->m_nValue[3];
            }
        break;
    case 22:
        if (auto* o = dynamic_cast<CCardPokerGameEnter*>(object))
            if (auto* player = m_state.FindPlayer(o->m_nValue2)) player->byFlag = o->m_byValue;
        break;
    case 23:
        if (auto* o = dynamic_cast<CCardPokerReward*>(object)) {
            m_state.m_nTable[5] = o->m_nValue[1];
            m_state.m_nTable[6] = o->m_nValue[2];
            for (int i = 0; i < SeatCount(o->m_byCount); ++i)
                if (auto* seat = m_state.FindSeat(o->m_nID[i])) seat->nValue = o->m_nSeatValue[i];
        }
        break;
    case 24:
        if (auto* o = dynamic_cast<CCardPokerPlayMember*>(object)) RebuildSeats(o->m_nID, o->m_byCount);
        break;
    case 30:
        if (auto* o = dynamic_cast<CCardPokerPlayerCard*>(object))
            if (auto* seat = m_state.FindSeat(o->m_nValue2)) {
                seat->bMarked = TRUE;
                std::copy(o->m_byCard, o->m_byCard + POKER_HAND, seat->byCard);
                seat->byValue = o->m_byValue;
            }
        break;
    case 31:
        if (auto* o = dynamic_cast<CCardPokerGameOrderPlayer*>(object)) {
            if (Own() != 0 && o->m_nValue2 == Own()) Play(kSoundTurn, true);
            auto* seat = m_state.FindSeat(o->m_nValue2);
            if (!seat) break;
            seat->byMark = 0;
            m_state.m_nTurn = o->m_nValue2;
        }
        break;
    case 32:
        if (auto* o = dynamic_cast<CCardPokerGameThinkingTime*>(object)) OnCountdown(*o);
        break;
    case 40: m_state.m_nPhase = 3; break;
    case 41:
    case 52:
        if (auto* o = dynamic_cast<CCardPokerBetCmd*>(object))
            if (auto* seat = m_state.FindSeat(o->m_nValue2)) seat->byMark = o->m_byValue;
        break;
    case 50:
    case 51: m_state.m_nPhase = 4; break;
    case 61:
        if (auto* o = dynamic_cast<CCardPokerGameResult*>(object)) {
            if (m_state.m_bSeated) m_state.m_nPhase = 5;
            for (int i = 0; i < SeatCount(o->m_byCount); ++i) {
                auto* seat = m_state.FindSeat(o->m_nID[i]);
                if (!seat) continue;
                seat->wResult = o->m_wSeatValue[i];
                seat->nAmount = o->m_bSeatFlag[i];
                seat->byMark = o->m_bySeatByte[i];
                if (Own() != 0 && o->m_nID[i] == Own()) Play(seat->nAmount == 0 ? kSoundNothing : kSoundWon, true);
            }
        }
        break;
    default: break;
    }
}
