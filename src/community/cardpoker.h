// The card poker state of the application: the table (its values, five
// player slots and five seats with their cards, values and marks), the turn,
// the countdown and the game phase, kept by the card poker notices
// (category 116) and answers (22). The poker commands 2 to 8 of the game
// socket record themselves here before they are sent, so that the table
// waits for their answer.
//
// The card poker dialog is not built yet: opening and leaving the table go
// to the host's operations, which answer nothing until it exists.
#pragma once

#include <functional>

#include "net/protocol/cardpokerstate.h"
#include "net/protocol/gamenotify.h"
#include "net/protocol/notify_cardpoker.h"

class CGameScene;

class CCardPokerState : public ICardPokerState {
public:
    enum { SEATS = POKER_SEATS, HAND = POKER_HAND };

    struct SPlayer {
        LONG nId = 0;
        BYTE byFlag = 0;
        LONG nValue[2] = {0, 0};
    };
    struct SSeat {
        LONG nId = 0;
        BYTE byCard[HAND] = {POKER_NO_CARD, POKER_NO_CARD, POKER_NO_CARD, POKER_NO_CARD, POKER_NO_CARD};
        LONG nValue = 0;
        BYTE byMark = 0;
        BYTE byValue = 0;
        BOOL bMarked = FALSE;
        WORD wResult = 0;
        LONG nAmount = 0;
    };

    // The subtype now awaits its answer: wait value 10.0, one more command,
    // waiting.
    void RecordPokerCommand(int subtype) override
    {
        m_nAwaited = subtype;
        m_fWait = 10.0f;
        ++m_nCommands;
        m_bWaiting = true;
    }
    int GetAwaitedCommand() const { return m_nAwaited; }
    float GetWaitValue() const { return m_fWait; }
    int GetCommandCount() const { return m_nCommands; }
    bool IsWaiting() const { return m_bWaiting; }
    // The answer of a command: no longer waiting; the result is kept.
    void OnAnswer(int subtype, int result);
    int GetLastAnswer() const { return m_nAnswerResult; }

    // A table opened with its five values; the state ends with End.
    void Begin(const LONG values[5]);
    void End();
    // Everything back to no table (the game core's reset).
    void Reset()
    {
        // The scene stays attached: it detaches itself when it ends.
        CGameScene* scene = m_pScene;
        *this = CCardPokerState();
        m_pScene = scene;
    }
    // Hands and results cleared, the table kept.
    void ClearHands();
    BOOL IsActive() const { return m_bActive; }
    // The field scene's frame work at the table; until the card poker dialog
    // is built it is only counted.
    void FrameUpdate(float /*elapsed*/) { ++m_nFrames; }
    int GetFrameCount() const { return m_nFrames; }
    // The field scene the table shows in (the scene attaches itself when its
    // world is made and detaches when it ends); a detach by another scene
    // keeps it.
    void AttachScene(CGameScene* scene) { m_pScene = scene; }
    void DetachScene(CGameScene* scene)
    {
        if (m_pScene == scene) m_pScene = nullptr;
    }
    CGameScene* GetScene() const { return m_pScene; }

    int GetPhase() const { return m_nPhase; }
    void SetPhase(int phase) { m_nPhase = phase; }
    LONG GetTurn() const { return m_nTurn; }
    BOOL IsSeated() const { return m_bSeated; }
    LONG GetOption() const { return m_nOption; }
    void SetOption(LONG option) { m_nOption = option; }
    int GetCountdownTotal() const { return m_nTotal; }
    int GetCountdownRemaining() const { return m_nRemaining; }
    BOOL IsChanged() const { return m_bChanged; }
    const SSeat& GetSeat(int index) const { return m_seats[index]; }
    const SPlayer& GetPlayer(int index) const { return m_players[index]; }
    LONG GetTableValue(int index) const { return index >= 0 && index < 7 ? m_nTable[index] : 0; }

private:
    friend class CCardPokerHandlers;
    SSeat* FindSeat(LONG id);
    SPlayer* FindPlayer(LONG id);

    int m_nAwaited = 0;
    float m_fWait = 0.0f;
    int m_nCommands = 0;
    bool m_bWaiting = false;
    int m_nAnswerResult = 0;

    BOOL m_bActive = FALSE;
    int m_nPhase = 0;
    LONG m_nTurn = 0;
    BOOL m_bSeated = FALSE;
    LONG m_nOption = 0;
    int m_nTotal = 1;
    int m_nRemaining = 1;
    BOOL m_bChanged = FALSE;
    CGameScene* m_pScene = nullptr;
    LONG m_nTable[7] = {};
    SPlayer m_players[SEATS];
    SSeat m_seats[SEATS];
    BYTE m_byExtra[CCardPokerReconnect::MAX_EXTRA] = {};
    int m_nExtra = 0;
    int m_nFrames = 0;
};

// The handlers of the card poker notices (116) and answers (22).
class CCardPokerHandlers : public IGameNotifyHandler {
public:
    static constexpr int kCategories[] = {22, 116};

    // What the handlers reach above the state: the own character's id, the
    // sounds (ex: PlaySoundEffectEx) and the card game host's dialog.
    struct SHost {
        std::function<LONG()> ownId;
        std::function<void(int sound, bool ex)> playSound;
        std::function<void()> openDialog;
        std::function<void()> leaveCardMode;
    };

    CCardPokerHandlers(CCardPokerState& state, SHost host) : m_state(state), m_host(std::move(host)) {}

    void OnGameNotify(int nEvent, int nCategory, int nSubtype, int nValue, void* pObject) override;

private:
    void OnNotice(int nSubtype, CObject* object);
    void Play(int sound, bool ex)
    {
        if (m_host.playSound) m_host.playSound(sound, ex);
    }
    LONG Own() const { return m_host.ownId ? m_host.ownId() : 0; }
    // The seats rebuilt from a list of ids (at most the table's seats).
    void RebuildSeats(const LONG* ids, int count);
    void OnCountdown(const CCardPokerGameThinkingTime& time);
    void OnReconnect(const CCardPokerReconnect& r);

    CCardPokerState& m_state;
    SHost m_host;
};
