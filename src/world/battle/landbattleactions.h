// What the land battle shows of its fighters: a character turned to face
// another and playing its action, number and text plates over characters,
// the life values the HUD shows, state effects, the challenge of one
// character by another, and the land camera's short action shots around the
// player's own character. The land battle handler and the delayed commands
// call them as their fighters (ILandBattleFighters). Each does nothing for
// a character that is not in the game core's list, or not active and
// loaded, unless said otherwise.
#pragma once

#include "game/model/landbattlefighters.h"
#include "win32/windef.h"

class CGameCore;
class IBattleOutlets;
class CLandBattleMembers;
class CRyCharacter;

// What the actions reach above the world: the land scene's camera. The pop
// plates, the land battle panel of the HUD and the sound effects are the
// battles' cues, which the actions hand to the battles' outlets.
class ILandBattleStage {
public:
    // The land scene's camera: FALSE for each while the current scene is
    // no land scene with a camera. A shot of a kind on two characters
    // (second none: 0) for seconds; the normal mode; the fixed point; the
    // shot's hold (cleared, switched, running, started A or B for seconds).
    virtual BOOL PlayCameraShot(int kind, LONG second, LONG first, float seconds) = 0;
    virtual void SetCameraNormalMode() = 0;
    virtual void SetCameraPoint(const float point[4]) = 0;
    virtual void ClearCameraShot() = 0;
    virtual void SetCameraShotValue(BOOL value) = 0;
    virtual BOOL IsCameraShotRunning() = 0;
    virtual void StartCameraShot(int mode, float seconds) = 0;

protected:
    ~ILandBattleStage() = default;
};

class CLandBattleActions final : public ILandBattleFighters {
public:
    static constexpr float kPlateSeconds = 5.0f;
    static constexpr DWORD kNumberColour = 0xFFFF00FFu;
    static constexpr int kRefusalSound = 1539;
    static constexpr LONG kRefusalPlate = 131198;
    static constexpr LONG kChallengePlate = 131235;
    static constexpr float kWalkSpeed = 400.0f;
    static constexpr DWORD kActionShotFlag = 128;

    CLandBattleActions(CGameCore* core, CLandBattleMembers& members, ILandBattleStage& stage, IBattleOutlets& outlets)
        : m_pCore(core), m_members(members), m_stage(stage), m_outlets(outlets)
    {}

    // ---- Plates and sounds -----------------------------------------------------
    void ShowDamagePop(LONG id, LONG value) override;
    void ShowHealPop(LONG id, LONG value) override;
    void ShowPlate(LONG id, LONG plate) override;
    void ShowRefusal(LONG id) override;
    // The refusal sound unless the code's low 16 bits are 0xFFFF.
    void PlayRefusalSound(DWORD code);

    // ---- Characters -------------------------------------------------------------
    void SetLifeAndRefresh(LONG id, LONG current, LONG maximum) override;
    // The own character's two gauge values, each at most 1000.
    void SetOwnGaugeValues(LONG id, LONG a, LONG b);
    void NotifyOwnValueC(LONG id);
    void SetDownMark(LONG id, LONG state) override;
    void SetLandAction(LONG id, LONG action) override;
    void PlayLandAction(LONG id, LONG target, LONG action) override;
    void StartLandStateEffect(LONG id, int effect) override;
    void WalkInto(const float goal[4], LONG id, const float direction[4]);
    void FaceEachOther(LONG a, LONG b) override;
    void Challenge(LONG a, LONG b) override;
    // The own character's fall window (world/battle/landbattledeath.h).
    void ShowDeathWindow() override;
    BOOL IsCharacterActive(LONG id) const;
    BOOL IsCharacterDrawable(LONG id) const;

    // ---- The action camera ------------------------------------------------------
    // Only with client flag 128, the second character there and one of the
    // two the own character: TRUE when the land scene's camera plays it.
    BOOL PlayActionCamera(LONG first, int kind, LONG second, float seconds);
    BOOL PlayKillShot(LONG victim, LONG attacker, float seconds) override;
    BOOL PlayActionCameraKind4(LONG id, LONG other, float seconds) override;
    BOOL PlayChallengeShot(LONG a, LONG b, float seconds) override;
    BOOL PlayOwnShotKind0(LONG id, float seconds) override;
    BOOL PlayOwnShotKind2(LONG id, float seconds) override;
    void ResetLandCamera() override { m_stage.SetCameraNormalMode(); }
    void SetLandCameraPoint(const float point[4]) override { m_stage.SetCameraPoint(point); }
    void ClearLandCameraShot() { m_stage.ClearCameraShot(); }
    void SetLandCameraShotValue(BOOL value) { m_stage.SetCameraShotValue(value); }
    BOOL IsLandCameraShotRunning() override { return m_stage.IsCameraShotRunning(); }
    void StartLandCameraShotA() override { StartShot(0); }
    void StartLandCameraShotB() { StartShot(1); }

private:
    CRyCharacter* Find(LONG id) const;
    // Active and loaded.
    CRyCharacter* FindReady(LONG id) const;
    BOOL IsOwn(LONG id) const;
    BOOL IsRestricted(LONG action) const;
    void StartShot(int mode);
    // The character turns to face the other (horizontal direction); FALSE
    // when they stand on one spot.
    static BOOL TurnTo(CRyCharacter& character, const CRyCharacter& other);

    CGameCore* m_pCore;
    CLandBattleMembers& m_members;
    ILandBattleStage& m_stage;
    IBattleOutlets& m_outlets;
};
