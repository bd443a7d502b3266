// What the land battle shows of its fighters, as the land battle handler and
// its delayed commands ask it: the world's land battle actions implement it
// (world/battle/landbattleactions.h) and the application hands them over
// when it makes the handlers.
#pragma once

#include "win32/windef.h"

class ILandBattleFighters {
public:
    // Each does nothing for a character that is not in the list, or not
    // active and loaded, unless said otherwise. Numbers and plates show for
    // 5 s over the character: a damage number -value and a heal number
    // +value (each only above 0), a plate by its message number, and the
    // refusal plate 131198 with its sound.
    virtual void ShowDamagePop(LONG id, LONG value) = 0;
    virtual void ShowHealPop(LONG id, LONG value) = 0;
    virtual void ShowPlate(LONG id, LONG plate) = 0;
    virtual void ShowRefusal(LONG id) = 0;
    // The member's life (the current held to the maximum) and the panel told
    // when it is the own character or the selected target.
    virtual void SetLifeAndRefresh(LONG id, LONG current, LONG maximum) = 0;
    // The character's down mark: whether the state is 4.
    virtual void SetDownMark(LONG id, LONG state) = 0;
    // The action code (nothing for a restricted action); PlayLandAction
    // turns the character to its target first.
    virtual void SetLandAction(LONG id, LONG action) = 0;
    virtual void PlayLandAction(LONG id, LONG target, LONG action) = 0;
    virtual void StartLandStateEffect(LONG id, int effect) = 0;
    // a turns to face b.
    virtual void FaceEachOther(LONG a, LONG b) = 0;
    // a challenges b: both turn to face each other and take their actions;
    // a's member state becomes 1 with plate 131235 over it.
    virtual void Challenge(LONG a, LONG b) = 0;
    // The own character's death window.
    virtual void ShowDeathWindow() = 0;
    // The land camera's action shots around the own character: TRUE when
    // the shot plays (the caller then schedules the camera's return).
    virtual BOOL PlayKillShot(LONG victim, LONG attacker, float seconds) = 0;
    virtual BOOL PlayActionCameraKind4(LONG id, LONG other, float seconds) = 0;
    virtual BOOL PlayChallengeShot(LONG a, LONG b, float seconds) = 0;
    virtual BOOL PlayOwnShotKind0(LONG id, float seconds) = 0;
    virtual BOOL PlayOwnShotKind2(LONG id, float seconds) = 0;
    // The camera back to its normal mode; its fixed point; its shot.
    virtual void ResetLandCamera() = 0;
    virtual void SetLandCameraPoint(const float point[4]) = 0;
    virtual BOOL IsLandCameraShotRunning() = 0;
    virtual void StartLandCameraShotA() = 0;

protected:
    ~ILandBattleFighters() = default;
};
