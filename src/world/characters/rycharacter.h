// The client's record of one character in sight: the player's own
// character, other players and non-player characters. It mirrors what the
// server sent, asks for what is missing, moves smoothly between server
// updates on land and at sea, answers whether it may be drawn and targeted,
// and keeps its pose and actions in step with the server and its movement.
//
// The game core creates every character through the factory that the
// application registers (CRyCharacter::Create); the notification handlers
// find characters by id and call the setters; the scenes attach the land and
// ship models; the main scene calls Update every frame.
#pragma once

#include "data/charalist.h"
#include "engine3d/core/pathspline.h"
#include "engine3d/core/picking.h"
#include "world/characters/charaworld.h"

#include <memory>
#include <vector>

class CCamera;
class CCharaController;

class alignas(16) CRyCharacter : public CCoreCharacter {
public:
    explicit CRyCharacter(int id = 0);
    ~CRyCharacter() override;

    // The factory the application registers on the game core.
    static CCoreCharacter* Create(int id);

    // ---- Data kinds 0 to 5 ----------------------------------------------------
    // 0 identity, 1 state, 2 land appearance, 3 ship appearance, 4 land
    // status, 5 sea status: has bit 1 << k, needed 0x100 << k, requested
    // 0x10000 << k.
    enum : int { KIND_IDENTITY, KIND_STATE, KIND_LAND_LOOK, KIND_SHIP_LOOK, KIND_LAND_STATUS, KIND_SEA_STATUS };
    static DWORD HasBit(int k) { return 0x1u << k; }
    static DWORD NeededBit(int k) { return 0x100u << k; }
    static DWORD RequestedBit(int k) { return 0x10000u << k; }
    BOOL Has(int k) const { return HasStateFlag(HasBit(k)); }
    BOOL IsNeeded(int k) const { return HasStateFlag(NeededBit(k)); }
    BOOL IsRequested(int k) const { return HasStateFlag(RequestedBit(k)); }
    void MarkNeeded(int k) { SetStateFlags(NeededBit(k), RequestedBit(k)); }
    void MarkRequested(int k) { SetStateFlags(RequestedBit(k), NeededBit(k)); }
    void SetHas(int k) { AddStateFlags(HasBit(k)); }
    void ClearRequest(int k) { ClearStateFlags(NeededBit(k) | RequestedBit(k)); }
    BOOL IsValid() const { return Has(KIND_IDENTITY); }

    // ---- Identity ---------------------------------------------------------------
    // Ids above 0xFFFFFF are non-player characters.
    BOOL IsNpc() const { return DWORD(GetId()) > 0xFFFFFFu; }
    BYTE GetKind() const { return GetKindByte(); }
    // Object-like kinds 7, 8 and 12: no character model, a pick shape.
    BOOL IsSpecialKind() const;
    // The own character: the land-battle member block is active; others:
    // place kind 5.
    BOOL IsInLandBattle() const override;
    BOOL IsInCardGame() const;
    int GetLandBattleState() const;
    BOOL IsIdleAtSea() const;
    // On the open sea (field kind 0), while the game core's protection
    // switch is on, a character with a protection value is guarded.
    BOOL IsGuarded() const;
    DWORD m_dwProtection = 0;
    // A party exists and this character leads it.
    BOOL IsPartyLeader() const;
    // The opponent of the close-combat record (0 none).
    int m_nOpponent = 0;

    // ---- State data -----------------------------------------------------------
    // The state answer's flags, read where its handler and the single-field
    // notices store them (m_values): the two flag bytes are the
    // command-execution and user-state bytes (the second holds the status
    // marks), the packed word is the trouble value (bits 9 to 11 the ship's
    // sound, 12 to 14 a sea creature), the flag word the condition flags
    // (bit 0 the second pose rules), the place kind the condition value (5 a
    // land battle), the stopped flag the ship-trouble byte and the
    // see-through flag the answer's last value. The three condition slots
    // {key, value} are the skill slots (m_values.skillSlot, key 0 empty).
    BYTE GetFlagByte(int i) const { return i == 0 ? m_values.byCommandExec : m_values.byUserState; }
    WORD GetFlagWord() const { return m_values.wConditionFlags; }
    int GetPlaceKind() const { return int(m_values.dwConditionValue); }
    BOOL IsStopped() const { return m_values.byShipTrouble != 0; }
    BOOL IsSeeThrough() const { return m_values.dwActionValue != 0; }
    // Whether a non-empty slot holds the key; index 3 when none.
    BOOL FindFlagSlot(WORD key, int* index = nullptr) const;
    BOOL HasCondition(WORD key) const { return FindFlagSlot(key); }
    // Sets bit 0 of the value of the first slot that holds the key.
    void MarkSkillAttention(WORD key) override;
    // The row of the sea-creature table that the packed word selects; -1
    // when no creature is asked for (or the row is past the table).
    static int SeaCreatureRow(DWORD packed);
    static BOOL SeaCreatureEntry(int row, int* model, int* behaviour);

    // The extra line is the notices' appeal comment (m_values.strComment),
    // its flags the appeal flags: bit 0 the player has one, bit 7 request
    // 10/52 sent.
    BOOL NeedsExtraInfo() const;
    BOOL RequestExtraInfo();

    // ---- Bonuses ----------------------------------------------------------------
    // The bonus of each of the three levels is how far its paired value
    // (m_values.nLevelPair) lies above it; one above 0 is active. Sums the
    // active bonuses into m_nActiveBonuses and answers the sum.
    LONG SumActiveBonuses();
    LONG m_nActiveBonuses = 0;

    // ---- Status ratios and the world clock ------------------------------------
    static WORD ComputeRatio(WORD value, WORD maximum);
    WORD GetRatioA() const;
    WORD GetRatioB() const;
    WORD m_wRatioValue[2] = {0, 0};
    WORD m_wRatioMaximum = 0;
    // Own character: time of day and of year, total elapsed (milliseconds).
    DWORD m_dwTimeOfDay = 0;
    DWORD m_dwTimeOfYear = 0;
    DWORD m_dwElapsed = 0;
    void AdvanceClock(float dt);
    float GetDayFraction() const;
    float GetYearFraction() const;
    float GetMonthReal() const;

    // ---- Sail values ----------------------------------------------------------
    void SetSailSetting(int value) { m_nSail = value; }
    void SetSailAngle(int value) { m_nSailAngle = value; }
    void SetSailOverride(int slot, int value) { m_nSailOverride[slot & 1] = value; }
    void SetSailAngleOverride(int slot, int value) { m_nSailAngleOverride[slot & 1] = value; }
    int GetSailSetting() const;
    int GetSailAngle() const;
    // The two overrides: 0 the value the player wants, 1 the value sent and
    // not yet answered (-1 none).
    int GetSailOverride(int slot) const { return m_nSailOverride[slot & 1]; }
    int GetSailAngleOverride(int slot) const { return m_nSailAngleOverride[slot & 1]; }
    int GetSailMode() const { return m_nSail <= 0 ? 3 : m_nSailingState; }
    void SetSailingState(int state) { m_nSailingState = state; }
    // The sail fill: the third sail value of the ship notices (after the
    // sail rate and the sail direction).
    int GetSailFill() const { return m_values.nShipCount; }
    int GetSailingState() const { return m_nSailingState; }
    // What the ship model reads besides: the ship trouble byte (a bit per
    // broken mast), whether the ship is sinking, whether it is highlighted,
    // and the two cloth colour choices (ship appearance bytes 7 and 8; 0
    // the paint's own).
    BYTE GetShipTroubleByte() const { return m_values.byShipTrouble; }
    BOOL IsShipSinking() const { return m_bShipSinking; }
    void SetShipSinking(BOOL sinking) { m_bShipSinking = sinking; }
    BOOL IsHighlighted() const { return m_bHighlighted; }
    void SetHighlighted(BOOL on) { m_bHighlighted = on; }
    BYTE GetClothColourChoice(int i) const { return m_values.byShipLook[6 + (i & 1)]; }
    // The ship kind (the key of the ship kind table): ship appearance byte 1.
    BYTE GetShipKind() const { return m_values.byShipLook[0]; }

    // ---- The sea panel's values ---------------------------------------------------
    // The sea status has arrived.
    BOOL HasSeaOwnFlag() const { return HasStateFlag(CHARA_STATE_SEA_STATUS); }
    // On the open sea, in a party, with the follow flag set. No message of
    // the server names the follow flag: it stays clear.
    BOOL IsFollowingLeader() const;
    BOOL m_bFollowFlag = FALSE;
    // Out of the running sea battle: the battle-out flag, the display value
    // the sea battle's start and detail notices give the character.
    BOOL IsOutOfBattle() const { return m_values.nDisplayValue != 0 ? TRUE : FALSE; }
    // The sea flag the sea canvas's course indicator and the ship's state
    // effect read: the ship bit of the ship notices and the sea status.
    int GetStateId() const { return m_values.nShipBit; }
    // The two sea condition bytes (a level and a second value). No message
    // of the server names them: they stay 0.
    BYTE m_bySeaCondition[2] = {0, 0};

    // ---- Models and links -------------------------------------------------------
    void AttachLandModel(ICharaLandModel* model);
    void DetachLandModel();
    void AttachShipModel(ICharaShipModel* model);
    void DetachShipModel();
    ICharaLandModel* GetCharacterModel() const { return m_pLandModel; }
    ICharaShipModel* GetShipModel() const { return m_pShipModel; }
    BOOL HasShipModel() const override { return m_pShipModel != nullptr; }
    void AttachEffect(ICharaEffectObject* object) { m_pEffect = object; }
    void DetachEffect() { m_pEffect = nullptr; }
    // Detaches both models, the effect object and the sea creatures.
    void ReleaseModels();
    // The creature notice: a random one of its sea creatures strikes.
    void StartCreatureEffect() override;
    void ReleaseLandModel() override { DetachLandModel(); }
    void ReleaseShipModel() override { DetachShipModel(); }
    // Mask bits: 0 body, 1 part 0, 2 part 1, 8 to 11 part slots 2 to 5, 12
    // the pose's held items.
    void ApplyAppearance(DWORD mask);
    void ApplyShipAppearance();
    BOOL IsLoadUrgent() const;
    int StartShotEffect(int effect);
    BOOL GetEyeHeight(float* height) const;
    // The overlay manager holds an overlay of kind 2 for this character.
    BOOL HasOverlayKind2() const;
    // The own character's land controller (the controllers attach it).
    void SetLandControl(ICharaLandControl* control) { m_pLandControl = control; }
    ICharaLandControl* GetLandControl() const { return m_pLandControl; }
    // The own character's controller (kind 0 land, 1 sea, 2 port): made
    // and started by the scene that is entered, replacing any other; deleted
    // by the main scene when it ends. Null for other characters.
    CCharaController* CreateController(int kind);
    void DeleteController();
    CCharaController* GetController() const { return m_pController.get(); }

    // ---- Cannon queries -----------------------------------------------------------
    // Over the cannons of the character's ship that the cannon table has a
    // record for (the others are skipped); ranges are in world units (the
    // record's range x 100); a type of -1 takes every type. The minimum
    // search starts from the largest value, and the pair answers that value
    // for both when no cannon has a record.
    DWORD GetMaxCannonRange() const;
    DWORD GetMinCannonRange() const;
    void GetCannonRanges(DWORD* minimum, DWORD* maximum, int type = -1) const;
    int GetCannonCount(int type = -1) const;
    // One cannon: its range x 100, its count, its type (0 without a record).
    static DWORD GetCannonRange(const SCharaCannon& cannon);
    static int GetCannonCountOf(const SCharaCannon& cannon);
    static int GetCannonType(const SCharaCannon& cannon);

    // ---- Detail requests --------------------------------------------------------
    // One scheduling step (the game core's budget calls it).
    DWORD SendPendingDetailRequests(IDetailRequester* requester, BOOL atSea)
    {
        return RunPendingDetailStep(requester, atSea);
    }

    // ---- Movement ---------------------------------------------------------------
    void MoveTo(const float goal[4], const float goalFacing[4], float speed, int keepFacing) override;
    void MoveOther(const float goal[4], const float goalFacing[4]);
    void MatchServerSpeed(const float position[4], float speed);
    void SetPlacement(const float position[4], const float facing[4]) override;
    void WarpOnLand(const float position[4], const float facing[4]);
    void StopMove();
    void StartMove();
    BOOL IsMoving() const override { return m_bMoving; }
    // At sea: one straight segment from the current clock, and the update
    // from a sea status (segment length, three keys, three headings).
    void SetCurveKey(const float position[4], float heading);
    void UpdateSeaCurve(float d, const float keys[3][4], const float headings[3]) override;
    void GetShipPlacement(float offset, float position[4], float facing[4]) const;
    void Update(float dt);
    void UpdateMovement(float dt);
    // Rotates the facing toward a direction by at most 2 pi x min(dt, 1);
    // TRUE when the facing reached it.
    BOOL TurnToward(const float direction[4], float dt);

    BOOL m_bMoving = FALSE;
    float m_fMoveTimer = -1.0f;
    float m_vGoalFacing[4] = {0, 0, 0, 0};
    // Ground points of the walk: (x, z) pairs.
    std::vector<float> m_route;
    BOOL m_bKeyboardMode = FALSE;
    CPathSpline m_curve;
    float m_fCurveClock = 0.0f;
    float m_fLastSegment = 0.0f;

    // ---- Display tests ------------------------------------------------------------
    BOOL IsDrawable() const override;
    BOOL IsVisible() const override;
    BOOL CanBeTargeted() const;
    BOOL GetRadius(float* radius) const;
    // The pick cylinder from the feet to the head: start, unit axis,
    // length, radius.
    BOOL GetPickCylinder(float start[4], float axis[4], float* length, float* radius) const;
    // Whether the segment picks the character.
    BOOL HitTest(const SPickRay& segment) const;
    // Where a visible character shows on a viewport of that size through the
    // camera (screen x, y, depth, w): its ship or land model projects
    // itself; object-like kinds project the middle of their pick shape.
    BOOL ProjectToScreen(const CCamera& camera, UINT width, UINT height, float screen[4]) const;
    // Object-like kinds: their pick shape from the place record of their
    // look answer, its kind (radius valid for 0 and 2), radius and height.
    void RebuildPickShape() override;
    SPickShape m_pickShape;
    int m_nShapeKind = -1;
    float m_fShapeRadius = 0.0f;
    float m_fShapeHeight = 0.0f;

    // ---- Land battle ------------------------------------------------------------------
    // The down mark, the two gauge values (each at most 1000) and the time of
    // the own character's last fall (seconds since 1970).
    BOOL m_bLandDownMark = FALSE;
    LONG m_nLandGauge[2] = {0, 0};
    LONGLONG m_llDeathTime = 0;
    // The action that plays starts over (the next action code plays anew).
    void ResetMotion() { ClearActions(); }

    // ---- Poses, actions and facing -------------------------------------------------
    int m_nPose = 0;
    int m_nRequestedPose = 0;
    int m_nAction = -1;
    int m_nPendingAction = -1;
    int m_nRequestedAction = -1;
    int m_nOverlay = -1;
    BOOL m_bSettled = TRUE;
    float m_fMotionTime = 0.0f;
    int m_nFaceMode = 0;
    int m_nFaceTarget = 0;
    float m_vFaceVector[4] = {0, 0, 0, 0};
    float m_fTurnTimer = -1.0f;
    int m_nAutoFace = 0;
    float m_vApproach[4] = {0, 0, 0, 1};
    float m_vApproachFacing[4] = {0, 0, 1, 0};
    float m_fApproachBlend = 0.0f;

    void SetRequestedPose(int pose);
    void SetRequestedAction(int action);
    void RequestPose(int pose);
    void SetActionCode(int action) override;
    // A reaction held for the seconds; the talk of a spoken line is one.
    // In a pose whose row plays reactions as an expression the land model
    // shows expression 2 for that time, in any other the requested action
    // becomes the reaction action (32).
    void PlayReaction(int value) { StartTalking(float(value)); }
    void StartTalking(float seconds);
    void OnModelMotionEnded(int motion);
    void OnOverlayMotionEnded(int motion);
    void UpdatePose(float dt);
    int SetPose(int pose);
    void StartPoseMotion(BOOL jump);
    void SetAction(int action);
    void ClearActions();
    void SetOverlayMotion(int motion, float blend);
    int ConditionPose() const;
    int LandBattlePose() const;
    BOOL IsModelActionReady() const override;
    BOOL IsTurnTimerRunning() const override { return m_fTurnTimer >= 0.0f; }
    BOOL IsFreeToMove() const;
    BOOL CanAct() const;
    BOOL IsSeatedClass() const;
    BOOL IsSeatClass() const;
    BOOL IsClass3() const;
    BOOL IsClass4() const;
    BOOL IsSeatedRequest() const { return IsSeatedPoseNumber(m_nRequestedPose); }
    static BOOL IsSeatedPoseNumber(int pose);
    // Seated or resting poses that a walk or an action stands up from.
    static BOOL IsRestingPoseNumber(int pose);
    BOOL IsOverlayTurn() const { return m_nOverlay >= 114 && m_nOverlay <= 116; }
    BOOL BodyForbidsSeat() const;
    BOOL TakeSeat();
    void SetHeldItems(int mode, int a, int b, int c);
    void ApplyPoseItems();
    // Face modes: 0 none, 1/2/6 a direction, 3 a character, 4 a field
    // object, 5 the goal facing, 7 the own character (events).
    void ClearFaceMode() { m_nFaceMode = 0; }
    void FaceDirection(int mode, const float direction[4]);
    void FaceCharacter(int id, int mode = 3);
    // The event commands' requests: the event motion as the requested pose,
    // the front as the goal facing, the own character (mode 7), a direction
    // (mode 6); a hurried walk.
    void SetEventMotion(int motion) override;
    void FaceFront() override { FaceGoal(); }
    void FaceOwnCharacter() override;
    void FaceDirection(const float direction[4]) override { FaceDirection(6, direction); }
    void HurryWalk() override;
    void FaceGoal() { m_nFaceMode = 5; }
    BOOL GetFaceDirection(float direction[4]) const;
    void UpdateAutoFace();
    void GetRenderPlacement(float position[4], float facing[4]) const;
    BOOL GetLookTarget(float point[4]) const;

    // ---- The names the notification handlers use --------------------------------
    // Each maps onto the one operation above.
    void PlayMotion(int pose) override { SetRequestedPose(pose); }
    void PlayMotionViaController(int pose) override { RequestPose(pose); }
    void StoreActionCode(int action) override { SetRequestedAction(action); }
    // The action asked for last: requested, else pending, else current.
    int GetActionCode() const override
    {
        return m_nRequestedAction >= 0 ? m_nRequestedAction : m_nPendingAction >= 0 ? m_nPendingAction : m_nAction;
    }
    void WalkTo(const float goal[4], const float facing[4]) override { MoveOther(goal, facing); }
    void AdjustSpeedToward(const float position[4], float speed) override { MatchServerSpeed(position, speed); }
    void PlaceOnGround(const float position[4], const float facing[4]) override { WarpOnLand(position, facing); }
    void TurnShip(const float position[4], float heading) override { SetCurveKey(position, heading); }
    void StopShip() override { StopMove(); }
    void ClearMovement() override { StopMove(); }
    // The goal and its facing angle (radians), without walking.
    void SetMoveTarget(const float position[4], float angle) override;
    void SetShipState(int state) override
    {
        CCoreCharacter::SetShipState(state);
        SetSailingState(state);
    }
    void SetSailEmblem(int value) override
    {
        CCoreCharacter::SetSailEmblem(value);
        SetSailSetting(value);
    }
    void SetShipFlagId(int value) override
    {
        CCoreCharacter::SetShipFlagId(value);
        SetSailAngle(value);
    }
    // The status times set the world clock's time of day and of year.
    void SetStatusTimeA(DWORD ms) override
    {
        CCoreCharacter::SetStatusTimeA(ms);
        m_dwTimeOfDay = ms;
    }
    void SetStatusTimeB(DWORD ms) override
    {
        CCoreCharacter::SetStatusTimeB(ms);
        m_dwTimeOfYear = ms;
    }

    // ---- Creation and reset -----------------------------------------------------------
    void Reset() override;
    void ResetForField() override;
    BOOL IsModelIdle(BOOL atSea) const override;
    BOOL CanDelete() const override { return !IsOwnCharacter(); }

private:
    void SpeedRamp(float dt);
    BOOL AdvanceAlongRoute(float dt);
    void MoveOwn(float dt);
    void MoveOtherStep(float dt);
    void FollowCurve(float dt);
    void TurnStep(float dt);
    void UpdateApproachBlend(float dt);
    void AdvancePoseChain();
    void ApplyPendingAction();
    void SyncSeaCreatures();
    void PlayPoseEvents(const SCharaTimedEvent events[3]);
    int CurrentWeapon() const;

    int m_nSail = -1;
    int m_nSailOverride[2] = {-1, -1};
    int m_nSailAngle = -1;
    int m_nSailAngleOverride[2] = {-1, -1};
    int m_nSailingState = -1;
    BOOL m_bShipSinking = FALSE;
    BOOL m_bHighlighted = FALSE;
    ICharaLandModel* m_pLandModel = nullptr;
    ICharaShipModel* m_pShipModel = nullptr;
    ICharaEffectObject* m_pEffect = nullptr;
    ICharaLandControl* m_pLandControl = nullptr;
    std::unique_ptr<CCharaController> m_pController;
    // The own figure's height last written to the log.
    float m_fLoggedHeight = 0.0f;
};

// The player's place is a sea place (the game core's rule; not without a
// game core): it decides between the land model and the ship model
// everywhere in the characters.
BOOL IsAtSea();
// The game core's current area kind (-1 without a game core).
int GetCurrentFieldKind();

// The main scene's frame step of the characters: Update on every character
// of the game core's list. `work` holds the characters while they update
// and is left empty with its room kept for the next frame.
void UpdateCharacters(CRyCharacterList& characters, float dt, std::vector<CRyCharacter*>& work);
