// The land battle as the client keeps it: up to five fighters of the
// player's side and up to three opponents, with what the server reports
// about each (life, two battle values with their rates, a third value,
// action, down flag and state), the opponent the player has selected and a
// few values of the player's own character. The land battle handler fills
// it; the HUD's land battle panel, the command controller, the characters
// and the renderers read it.
//
// What a start and an end do beyond the record (the music, the HUD panel,
// the command controller, the death window, the target request) goes
// through ILandBattleHooks, which the application implements.
#pragma once

#include "common/currentcontext.h"
#include "win32/windef.h"

class ILandBattleHooks {
public:
    // The background music stops, fading over the milliseconds.
    virtual void StopMusic(DWORD fadeMs) = 0;
    // The HUD's land battle panel (mask 32): closed, opened, opened when
    // it is missing, and a command with a value sent to it.
    virtual void CloseLandPanel() = 0;
    virtual void OpenLandPanel() = 0;
    virtual void OpenMissingLandPanel() = 0;
    virtual void SendPanelCommand(int command, int value) = 0;
    virtual void ResetCommandController() = 0;
    virtual void CloseDeathWindow() = 0;
    // The selection request for an opponent to the server.
    virtual void SendSelectTarget(LONG id) = 0;
    virtual LONG GetOwnCharacterId() = 0;
    // The member's character is in the list and can be drawn.
    virtual BOOL IsMemberDrawable(LONG id) = 0;
    // The land camera's shot hold cleared (the death window's black).
    virtual void ClearLandCameraShot() = 0;

protected:
    ~ILandBattleHooks() = default;
};

// The hooks of a record nobody attached: every step does nothing.
class CNullLandBattleHooks final : public ILandBattleHooks {
public:
    void StopMusic(DWORD) override {}
    void CloseLandPanel() override {}
    void OpenLandPanel() override {}
    void OpenMissingLandPanel() override {}
    void SendPanelCommand(int, int) override {}
    void ResetCommandController() override {}
    void CloseDeathWindow() override {}
    void SendSelectTarget(LONG) override {}
    LONG GetOwnCharacterId() override { return 0; }
    BOOL IsMemberDrawable(LONG) override { return FALSE; }
    void ClearLandCameraShot() override {}
};

// One member slot; character id 0 is an empty slot.
struct CLandBattleMember {
    LONG nId = 0;
    LONG nLife = 0;
    LONG nMaxLife = 0;
    LONG nFirstValue = 0;
    LONG nSecondValue = 0;
    // Percentages: 200 when the value came with flag 0x4000, 50 with
    // 0x8000, else 100.
    LONG nFirstRate = 100;
    LONG nSecondRate = 100;
    LONG nThirdValue = 0;
    LONG nAction = 0;
    LONG nDown = 0;
    // 1 announced, 3 dead, 4 the side's result has come.
    LONG nState = 0;
    LONG nAnnounced = 0;

    BOOL IsUsed() const { return nId != 0; }
};

class CLandBattleMembers : public CCurrentContext<CLandBattleMembers> {
public:
    enum : int { OWN_SLOTS = 5, OPPONENT_SLOTS = 3, SLOTS = OWN_SLOTS + OPPONENT_SLOTS };
    enum : LONG { STATE_ANNOUNCED = 1, STATE_DEAD = 3, STATE_RESULT = 4 };
    static constexpr DWORD kMusicFadeMs = 1500;

    explicit CLandBattleMembers(ILandBattleHooks* hooks = nullptr);
    void SetHooks(ILandBattleHooks* hooks) { m_pHooks = hooks ? hooks : &m_nullHooks; }
    ILandBattleHooks& Hooks() { return *m_pHooks; }

    // ---- Lifetime ----------------------------------------------------------
    BOOL IsActive() const { return m_nBattleId != 0; }
    LONG GetBattleId() const { return m_nBattleId; }
    // A battle the own character takes part in: the record starts over, the
    // music stops, the panel is closed and opened anew, the command
    // controller reset, and the own character takes part.
    void Start(LONG battleId);
    // The own character's battle is over: the record starts over, the death
    // window and the panel close and the command controller is reset.
    void End();
    // Every slot cleared (each used one handed to the member clean-up, own
    // side first); the battle id, own values, selection, participation and
    // the respawn flag back to 0. The respawn point stays.
    void Reset();
    // Every slot cleared, nothing else.
    void ClearSlots();
    // The frame while the battle runs: the panel kept open.
    void Update(float dt);

    // ---- Members -----------------------------------------------------------
    // A running battle holds the id (not 0) in a slot.
    BOOL Contains(LONG id) const;
    // The slot of the id (own side searched first), or null.
    CLandBattleMember* FindSlot(LONG id);
    const CLandBattleMember* FindSlot(LONG id) const;
    CLandBattleMember* FindFreeSlot(BOOL ownSide);
    // A member reported: 1 when its slot was not announced yet or it took a
    // free slot of its side, 0 when announced already or the side is full.
    // The slot is marked announced unless keepUnannounced.
    BOOL AddMember(LONG id, BOOL ownSide, BOOL keepUnannounced);
    void SetMemberState(LONG id, LONG state);
    LONG GetMemberState(LONG id) const;
    // The current life is held to the maximum.
    void SetMemberLife(LONG id, LONG maximum, LONG current);
    void GetMemberLife(LONG id, LONG* maximum, LONG* current) const;
    LONG GetCurrentLife(LONG id) const;
    LONG GetMaximumLife(LONG id) const;
    void SetFirstValue(LONG id, LONG value, LONG flags);
    LONG GetFirstValue(LONG id) const;
    LONG GetFirstRate(LONG id) const;
    void SetSecondValue(LONG id, LONG value, LONG flags);
    LONG GetSecondValue(LONG id) const;
    LONG GetSecondRate(LONG id) const;
    void SetThirdValue(LONG id, LONG value);
    LONG GetThirdValue(LONG id) const;
    void SetMemberAction(LONG id, LONG action);
    // 0 for no slot or a dead member.
    LONG GetMemberAction(LONG id) const;
    void SetDownFlag(LONG id, LONG flag);
    // Only a dead member of a running battle reads its flag; else 0.
    LONG GetDownFlag(LONG id) const;
    const CLandBattleMember* GetOwnSlot() const;
    void ResetMember(LONG id);
    // State 4 for every used slot of the side.
    void SetSideState4(BOOL ownSide);
    int CountLivingOpponents() const;
    // The character id of slot 0 to 7 (0 outside).
    LONG GetSlotId(int index) const;
    const CLandBattleMember& GetSlot(int index) const { return m_slots[index]; }

    // ---- The own character -------------------------------------------------
    void SetOwnGauge(LONG value) { m_nOwnGauge = value; }
    LONG GetOwnGauge() const { return m_nOwnGauge; }
    void SetOwnPermissionA(LONG value) { m_nOwnPermissionA = value; }
    LONG GetOwnPermissionA() const { return m_nOwnPermissionA; }
    void SetOwnPermissionB(LONG value) { m_nOwnPermissionB = value; }
    LONG GetOwnPermissionB() const { return m_nOwnPermissionB; }
    void SetOwnValueC(LONG value) { m_nOwnValueC = value; }
    LONG GetOwnValueC() const { return m_nOwnValueC; }
    void SetParticipation(LONG value) { m_nParticipation = value; }
    LONG GetParticipation() const { return m_nParticipation; }
    void SetRespawn(const float position[4], const float direction[4], LONG flag);
    const float* GetRespawnPosition() const { return m_vRespawnPosition; }
    const float* GetRespawnDirection() const { return m_vRespawnDirection; }
    LONG GetRespawnFlag() const { return m_nRespawnFlag; }

    // The selection as stored (CLandBattleTargets keeps it).
    LONG GetStoredTarget() const { return m_nSelected; }
    void StoreTarget(LONG id) { m_nSelected = id; }

private:
    static LONG RateOf(LONG flags);
    // A field of the id's slot, or none without a slot.
    LONG Read(LONG id, LONG CLandBattleMember::*field, LONG none) const;
    // A value with the rate of its flags.
    void SetRated(LONG id, LONG CLandBattleMember::*value, LONG CLandBattleMember::*rate, LONG number, LONG flags);

    ILandBattleHooks* m_pHooks;
    CNullLandBattleHooks m_nullHooks;
    LONG m_nBattleId = 0;
    CLandBattleMember m_slots[SLOTS];
    LONG m_nOwnGauge = 0;
    LONG m_nOwnPermissionA = 0;
    LONG m_nOwnPermissionB = 0;
    LONG m_nOwnValueC = 0;
    LONG m_nSelected = 0;
    LONG m_nParticipation = 0;
    float m_vRespawnPosition[4] = {0, 0, 0, 1};
    float m_vRespawnDirection[4] = {0, 0, 1, 0};
    LONG m_nRespawnFlag = 0;
};

// The opponent the player has selected: always one of the opponent slots,
// or none.
class CLandBattleTargets {
public:
    explicit CLandBattleTargets(CLandBattleMembers& members) : m_members(members) {}

    // The id is in an opponent slot.
    BOOL Contains(LONG id) const;
    // The selection while it is still an opponent; otherwise it is cleared.
    LONG GetSelectedTarget();
    // The selection cleared; an opponent is sent to the server and the
    // panel told (command 0); the id is stored.
    void SelectTarget(LONG id);
    // The next used opponent after the selection, walking the slots 0, 1, 2
    // (forward) or 2, 1, 0, else the first of the walk; TRUE when the
    // selection changed.
    BOOL CycleTarget(BOOL forward);

private:
    CLandBattleMembers& m_members;
};

inline CLandBattleMembers& GetLandBattleMembers() { return CLandBattleMembers::Current(); }
