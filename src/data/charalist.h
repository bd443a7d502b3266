// Characters in sight as the game core keeps them: the part of a character
// that the lists work with (its id, the state-flag word with the detail
// bookkeeping, its place and heading), the list by id that owns them, and the
// sends of the character detail requests.
//
// The character object of the world code derives from CCoreCharacter and
// adds its models; the game core creates characters through a factory that
// the world code registers on it, so that this layer never sees the classes
// above it.
#pragma once

#include "data/charavalues.h"
#include "data/objectlist.h"
#include "mfc/string.h"
#include "win32/windef.h"

// State-flag word of a character.
enum : DWORD {
    CHARA_STATE_ACTIVE = 0x1,
    CHARA_STATE_LOADED = 0x2,
    CHARA_STATE_ON_LAND = 0x4,
    CHARA_STATE_AT_SEA = 0x8,
    CHARA_STATE_PRESENT = CHARA_STATE_ON_LAND | CHARA_STATE_AT_SEA,
    // The status details loaded: the states in which the character keeps
    // status values.
    CHARA_STATE_LAND_STATUS = 0x10,
    CHARA_STATE_SEA_STATUS = 0x20,
};

// Detail kinds 1 to 6, each fetched by request 10/(40 + kind): 1 base
// information, 2 action information, 3 character outline (land), 4 ship
// outline (sea), 5 status (land), 6 full status (sea).
inline constexpr int CHARA_DETAIL_KINDS = 6;
inline constexpr DWORD CharaDetailNeededBit(int kind) { return 0x100u << (kind - 1); }
inline constexpr DWORD CharaDetailRequestedBit(int kind) { return 0x10000u << (kind - 1); }
// The state flag a loaded detail sets: 0x1 base information (active), 0x2
// action (loaded), 0x4 land outline, 0x8 sea outline, 0x10 land status,
// 0x20 sea status.
inline constexpr DWORD CharaDetailLoadedBit(int kind) { return 0x1u << (kind - 1); }

// The game socket's side of the detail requests; registered on the game core
// (CGameCore::SetDetailRequester), which passes it to the requests below.
class IDetailRequester {
public:
    // Request 10/(40 + kind) for the character; non-zero when the socket
    // accepted it. Kinds 3 and 4 carry what the outline caches hold for the
    // character.
    virtual BOOL SendCharaDetailRequest(int kind, int charaId) = 0;
    // Request 14/2 for a field object; non-zero when the socket accepted it.
    virtual BOOL SendFieldObjectDetailRequest(int objectId) = 0;

protected:
    ~IDetailRequester() = default;
};

// A character's own copy of one of its outline records (the character
// outline and the ship outline): a kind byte, a length byte and up to 255
// data bytes. The outline caches fall back to it.
struct SCharaOutlineCopy {
    BYTE byKind = 0;
    BYTE byLength = 0;
    BYTE data[255] = {};
};
enum : int {
    CHARA_OUTLINE_CHARA = 0,
    CHARA_OUTLINE_SHIP = 1,
};

class CCoreCharacter {
public:
    explicit CCoreCharacter(int id = 0);
    virtual ~CCoreCharacter() = default;
    CCoreCharacter(const CCoreCharacter&) = delete;
    CCoreCharacter& operator=(const CCoreCharacter&) = delete;

    int GetId() const { return m_nId; }
    void SetId(int id) { m_nId = id; }
    // The character the game core holds for the player.
    BOOL IsOwnCharacter() const { return m_bOwn; }
    void SetOwnCharacter(BOOL own) { m_bOwn = own; }
    // The kind byte the server gives the character (1 and 7 are the kinds
    // a command list may offer command 133 for); 0 until set.
    BYTE GetKindByte() const { return m_byKind; }
    void SetKindByte(BYTE kind) { m_byKind = kind; }

    // ---- Name and the values the notices read ---------------------------------
    const CString& GetName() const { return m_strName; }
    void SetName(const CString& name) { m_strName = name; }
    // The affiliation the character information answer names (empty until
    // one came).
    const CString& GetAffiliation() const { return m_strAffiliation; }
    void SetAffiliation(const CString& text) { m_strAffiliation = text; }
    // The first of the two bytes the base information stores after the name;
    // it chooses the suffix form of the name in format messages.
    BYTE GetFormFlag() const { return m_byFormFlag; }
    void SetFormFlag(BYTE flag) { m_byFormFlag = flag; }
    // The nation the character belongs to (the character tip's flag).
    BYTE GetNation() const { return m_byNation; }
    void SetNation(BYTE nation) { m_byNation = nation; }
    // The character's type value; 1 to 5 are the kinds that take no part in
    // the notices of the characters around the player.
    int GetTypeValue() const { return m_nTypeValue; }
    void SetTypeValue(int type) { m_nTypeValue = type; }
    BOOL IsTypeOneToFive() const { return m_nTypeValue >= 1 && m_nTypeValue <= 5; }
    // The weather condition, a 3-bit value.
    int GetWeatherCondition() const { return m_nWeather; }
    void SetWeatherCondition(int condition) { m_nWeather = condition & 7; }
    // The wind at the character (the sea status): its horizontal direction
    // (status block 1; (0, 1) while none came) and its force (status field
    // 13, a byte; 0 calm).
    void GetWindDirection(float* x, float* z) const;
    // The packed word of the state data: bits 9 to 11 the ship sound at sea,
    // bits 12 to 14 the attached sea creature.
    DWORD GetPackedWord() const { return m_values.dwTrouble; }
    BYTE GetWindForce() const { return static_cast<BYTE>(m_values.nStatus[CHARA_STATUS_WIND_FORCE]); }
    // The cloud type over one of the 3 x 3 world cells around the character
    // (position 0 to 8, row after row by z, the character's cell 4): 3-bit
    // field `position` of the condition word, whose field 4 is the weather
    // condition.
    int GetCloudType(int position) const;
    // The action code the character shows (codes below 46; others are
    // ignored). SetActionCode is the player's own way to it; StoreActionCode
    // only stores it.
    virtual int GetActionCode() const { return m_nActionCode; }
    // The time of the character's last activity in seconds since 1970 (0:
    // none yet); StampActivityTime stores the current time and answers it.
    LONGLONG GetActivityTime() const { return m_llActivityTime; }
    LONGLONG StampActivityTime();
    void SetActivityTime(LONGLONG seconds) { m_llActivityTime = seconds; }
    virtual void SetActionCode(int code) { StoreActionCode(code); }
    virtual void StoreActionCode(int code)
    {
        if (code >= 0 && code < 46) m_nActionCode = code;
    }
    // The character takes part in a land battle.
    virtual BOOL IsInLandBattle() const { return m_bInLandBattle; }
    void SetInLandBattle(BOOL on) { m_bInLandBattle = on; }
    // The character has a ship model (the world code's ship answers).
    virtual BOOL HasShipModel() const { return m_bShipModel; }
    void SetHasShipModel(BOOL on) { m_bShipModel = on; }
    // Shown now (the world code answers from its model).
    virtual BOOL IsVisible() const { return IsDrawable(); }
    BOOL IsActive() const { return HasStateFlag(CHARA_STATE_ACTIVE); }
    BOOL IsActiveAndLoaded() const
    {
        return (m_dwState & (CHARA_STATE_ACTIVE | CHARA_STATE_LOADED)) == (CHARA_STATE_ACTIVE | CHARA_STATE_LOADED);
    }
    // The player's money (32-bit) is status field 0: the status notices
    // and the window records carry it, the buy windows compare prices
    // against it.
    LONG GetMoney() const { return m_values.nStatus[0]; }
    void SetMoney(LONG money) { m_values.nStatus[0] = money; }
    // The ship values the HUD shows: the second gauge is the durability
    // against its maximum, status fields 1 and 2 the sailors and the sailor
    // capacity (as a party member's record carries them), and the first
    // gauge the action value against its maximum.
    LONG GetDurability() const { return m_gauge[1].nCurrent; }
    LONG GetDurabilityMax() const { return m_gauge[1].nMaximum; }
    LONG GetSailors() const { return m_values.nStatus[1]; }
    LONG GetSailorCapacity() const { return m_values.nStatus[2]; }
    LONG GetActionValue() const { return m_gauge[0].nCurrent; }
    LONG GetActionMax() const { return m_gauge[0].nMaximum; }
    // The company the character belongs to (0 none).
    LONG GetCompanyValue() const { return m_nCompany; }
    void SetCompanyValue(LONG value) { m_nCompany = value; }

    // ---- State flags --------------------------------------------------------
    DWORD GetStateFlags() const { return m_dwState; }
    void SetStateFlags(DWORD set, DWORD clear) { m_dwState = (m_dwState & ~clear) | set; }
    void ClearStateFlags(DWORD mask) { m_dwState &= ~mask; }
    void AddStateFlags(DWORD mask) { m_dwState |= mask; }
    BOOL HasStateFlag(DWORD mask) const { return (m_dwState & mask) != 0; }
    void ClearStateFlagPair(DWORD a, DWORD b) { m_dwState &= ~(a | b); }

    // Sets the kind's needed bit and clears its requested bit.
    void MarkDetailNeeded(int kind) { SetStateFlags(CharaDetailNeededBit(kind), CharaDetailRequestedBit(kind)); }
    // Sets the kind's requested bit and clears its needed bit (what a sent
    // request does).
    void MarkDetailRequested(int kind) { SetStateFlags(CharaDetailRequestedBit(kind), CharaDetailNeededBit(kind)); }
    void MarkFlag100() { MarkDetailNeeded(1); }
    void MarkFlag200() { MarkDetailNeeded(2); }
    void MarkFlag400() { MarkDetailNeeded(3); }
    void MarkFlag800() { MarkDetailNeeded(4); }
    void MarkFlag1000() { MarkDetailNeeded(5); }
    void MarkFlag2000() { MarkDetailNeeded(6); }
    BOOL IsDetailNeeded(int kind) const { return HasStateFlag(CharaDetailNeededBit(kind)); }
    BOOL IsDetailRequested(int kind) const { return HasStateFlag(CharaDetailRequestedBit(kind)); }
    // Needed and not requested.
    BOOL IsDetailPending(int kind) const { return IsDetailNeeded(kind) && !IsDetailRequested(kind); }
    // Waiting for the kind's answer: needed or requested.
    BOOL IsDetailAwaited(int kind) const
    {
        return HasStateFlag(CharaDetailNeededBit(kind) | CharaDetailRequestedBit(kind));
    }
    void NeedDetail(int kind) { MarkDetailNeeded(kind); }
    // Sets the kind's loaded flag.
    void SetDetailLoaded(int kind) { AddStateFlags(CharaDetailLoadedBit(kind)); }
    // An answer came: the loaded flag set, the needed and requested bits
    // cleared.
    void DetailAnswered(int kind)
    {
        SetStateFlags(CharaDetailLoadedBit(kind), CharaDetailNeededBit(kind) | CharaDetailRequestedBit(kind));
    }
    // Keeps status values: one of the status details is loaded.
    BOOL KeepsStatus() const { return HasStateFlag(CHARA_STATE_LAND_STATUS | CHARA_STATE_SEA_STATUS); }
    // Ship updates apply: active with its sea outline.
    BOOL IsShipReady() const { return IsActive() && HasStateFlag(CHARA_STATE_AT_SEA); }
    // The type class is 1 or 2.
    BOOL IsKindClassOneOrTwo() const { return m_nTypeValue == 1 || m_nTypeValue == 2; }

    // ---- Detail requests ----------------------------------------------------
    // Sends the request of a kind through the requester (nothing without
    // one); when the socket accepts it the needed bit is cleared and the
    // requested bit set. 1 when sent.
    BOOL RequestDetail(IDetailRequester* requester, int kind);
    // The kind's record is there (loaded and not needed again); otherwise
    // asks for it once (a request on its way is waited for) and answers
    // FALSE. A request the socket refuses answers TRUE, so that a window
    // goes on with what it knows rather than wait for ever.
    BOOL HasDetail(IDetailRequester* requester, int kind);
    BOOL RequestDetailKind1(IDetailRequester* requester) { return RequestDetail(requester, 1); }
    BOOL RequestDetailKind2(IDetailRequester* requester) { return RequestDetail(requester, 2); }
    // 10/44 when kind 4 is needed, else 10/43 when kind 3 is; 0 otherwise.
    BOOL RequestPlaceDetailA(IDetailRequester* requester);
    // 10/46 when kind 6 is needed, else 10/45 when kind 5 is; 0 otherwise.
    BOOL RequestPlaceDetailB(IDetailRequester* requester);
    // One frame's step: kind 1, kind 2, then kind 4 (at sea) or 3 (on land)
    // and kind 6 (at sea) or 5 (on land), costing 1, 1, 4 and 4. The own
    // character sends every pending kind, any other only the first. Answers
    // the summed cost of the sends attempted (a refused send still counts).
    DWORD RunPendingDetailStep(IDetailRequester* requester, BOOL atSea);

    // ---- Place and movement -------------------------------------------------
    // World position and heading (x, y, z, w).
    float m_vPosition[4] = {0, 0, 0, 1};
    float m_vHeading[4] = {0, 0, 1, 0};
    // The pending move: its target position and facing angle (radians).
    BOOL m_bMoveTargetSet = FALSE;
    float m_vMoveTarget[4] = {0, 0, 0, 1};
    float m_fMoveTargetAngle = 0.0f;
    float m_fSpeed = 0.0f;
    float m_fTargetSpeed = 0.0f;
    float m_fScale[3] = {1.0f, 1.0f, 1.0f};
    // A byte the game core clears at its construction and at each reset.
    BYTE m_byCoreFlag = 0;
    // The character's own copies of its two outlines; bHeld tells whether a
    // copy was stored.
    SCharaOutlineCopy m_outline[2];
    BOOL m_bOutlineHeld[2] = {FALSE, FALSE};
    // The two gauges (current and maximum); the skill answers set the first.
    struct SGauge {
        LONG nCurrent = 0;
        LONG nMaximum = 0;
    };
    SGauge m_gauge[2];
    // The own character's flag byte that offers the assistant's menu
    // commands.
    BYTE m_byMenuFlag = 0;
    // Eight values the server keeps in the own character (category 112,
    // subtype 8).
    enum : int { CACHED_VALUES = 8 };
    LONG m_nCachedValue[CACHED_VALUES] = {};

    // The values the server's notices and answers keep in the character.
    SCharaValues m_values;
    // The base information: the 32-bit value (player ids up to 0xFFFFFF
    // keep it in the first slot, others in the second), the name, the form
    // flag and the second byte after it, the 16-bit number and the kind byte.
    void SetBaseInfo(DWORD value, const CString& name, BYTE formFlag, BYTE code, WORD number, BYTE kind);
    // Stores a code in the appeal flags: bit 0 follows the flag, the
    // comment is emptied and bit 7 cleared.
    void SetAppealFlag(BYTE flag);
    // Stores one of the three skill slots (others are ignored).
    void SetSkillSlot(int index, WORD id, WORD value);
    // Stores a status field (0 to 18): the gauges and blocks in their own
    // places, field 17 also as the weather condition.
    void SetStatusField(int field, LONG value);

    // ---- Motion, movement, ship and effects ---------------------------------
    // The world code's character plays these on its models; here they keep
    // the values and record the call.
    // Plays a motion below 61 (others are ignored).
    virtual void PlayMotion(int motion);
    // Moves toward a position at a speed, facing the direction.
    virtual void MoveTo(const float position[4], const float direction[4], float speed, int flag);
    // MoveTo at 400, the speed then raised to 1.5 times the remaining
    // distance when that is larger, at most 800.
    virtual void WalkTo(const float position[4], const float direction[4]);
    // A moving character keeps its path and adapts its speed toward the
    // position at speed s.
    virtual void AdjustSpeedToward(const float position[4], float speed);
    // Places the character: on the ground, or exactly there.
    virtual void PlaceOnGround(const float position[4], const float direction[4]) { SetPlacement(position, direction); }
    virtual void SetPlacement(const float position[4], const float direction[4]);
    virtual void ResetPosture() { ++m_nPostureResets; }
    // Clears placement, route and motion for a new field.
    virtual void ResetForField();
    virtual void SteerShip(float speed, const float position[4], const float direction[4]);
    virtual void TurnShip(const float position[4], float angle);
    // A sea course from the server: the segment length d and three timed
    // keys (x, y, z, w) with their headings; here the ship steers toward the
    // last key at the speed that covers the course in 2d.
    virtual void UpdateSeaCurve(float d, const float keys[3][4], const float headings[3]);
    virtual void StopShip();
    virtual void SetShipState(int state) { m_values.nShipState = state; }
    virtual void SetShipCount(int count) { m_values.nShipCount = count; }
    virtual void SetShipCode(int code) { m_values.nShipCode = code; }
    virtual void SetShipBit(int bit) { m_values.nShipBit = bit; }
    virtual void SetSailEmblem(int emblem) { m_values.nSailEmblem = emblem; }
    virtual void SetShipFlagId(int id) { m_values.nShipFlagId = id; }
    virtual void SetStatusTimeA(DWORD ms) { m_values.dwStatusTime[0] = ms; }
    virtual void SetStatusTimeB(DWORD ms) { m_values.dwStatusTime[1] = ms; }
    // The body's three look entries and the six worn pieces.
    virtual void SetAppearance(const SCharaLookEntry body[CHARA_LOOK_BODY],
                               const SCharaLookEntry worn[CHARA_LOOK_WORN]);
    // Marks a skill for attention (each skill once).
    virtual void MarkSkillAttention(WORD skillId);
    virtual void StartStateEffect(int effect) { m_nLastStateEffect = effect; }
    // A ready creature owner: the creatures beside its ship strike.
    virtual void StartCreatureEffect() {}
    virtual void StartLandIdle() { ++m_nLandIdles; }
    // Rebuilds the pick shape of a character shown as a place.
    virtual void RebuildPickShape() {}
    // Moving toward a move target.
    virtual BOOL IsMoving() const { return m_bMoveTargetSet && m_fSpeed > 0.0f; }
    // ---- Event characters --------------------------------------------------
    // Characters an event places carry its number and the event mark; the
    // event's commands find them by the number.
    LONG GetEventNumber() const { return m_nEventNumber; }
    BOOL HasEventMark() const { return m_bEventMark; }
    void SetEventNumber(LONG number)
    {
        m_nEventNumber = number;
        m_bEventMark = TRUE;
    }
    // The event's motion (numbers up to 60; others are ignored).
    virtual void SetEventMotion(int motion)
    {
        if (motion >= 0 && motion <= 60) m_nLastEventMotion = motion;
    }
    // Facing requests: the front, the own character, a direction.
    virtual void FaceFront() { m_nLastFacing = FACING_FRONT; }
    virtual void FaceOwnCharacter() { m_nLastFacing = FACING_OWN; }
    virtual void FaceDirection(const float direction[4])
    {
        m_nLastFacing = FACING_DIRECTION;
        for (int i = 0; i < 4; ++i) m_vLastFacing[i] = direction[i];
    }
    // A walk under way goes on at the hurried speed.
    virtual void HurryWalk()
    {
        if (IsMoving()) m_fTargetSpeed = kHurriedWalkSpeed;
    }
    static constexpr float kHurriedWalkSpeed = 560.0f;
    enum : int { FACING_NONE, FACING_FRONT, FACING_OWN, FACING_DIRECTION };
    int m_nLastEventMotion = -1;
    int m_nLastFacing = FACING_NONE;
    float m_vLastFacing[4] = {0, 0, 0, 0};

    // What the calls above recorded.
    int m_nLastMotion = -1;
    int m_nLastStateEffect = -1;
    int m_nLandIdles = 0;
    int m_nPostureResets = 0;

    // ---- Operations the world code's character grows ------------------------
    // Called by the game core's reset for the own character: forgets the
    // state of the previous login.
    virtual void Reset();
    // Clears positions, speeds and targets; the three scale factors become 1.
    virtual void ResetPresentation();
    // Empties the model-part table.
    virtual void ClearPartTable() {}
    // Zeroes the pending move.
    virtual void ClearMovement();
    // Sets the move target and its facing angle (radians).
    virtual void SetMoveTarget(const float position[4], float angle);
    virtual void ReleaseLandModel() {}
    virtual void ReleaseShipModel() {}
    virtual void ReleaseScenePlacement() {}
    // Non-zero when the character may be shown now.
    virtual BOOL IsDrawable() const { return TRUE; }
    // Non-zero when the character has the model of its place (the ship
    // model at sea, the land model on land) and that model is not busy. A
    // character without models is never ready.
    virtual BOOL IsModelIdle(BOOL /*atSea*/) const { return FALSE; }
    // The own character's model has an action ready to play, or its state
    // excludes idling (the world code's character answers; never here).
    virtual BOOL IsModelActionReady() const { return FALSE; }
    virtual BOOL ExcludesIdling() const { return FALSE; }
    // What a script's world waits watch: the event motion has played (none
    // plays on a plain record), the turn timer runs, the walk word (non-zero
    // while a walk is under way).
    virtual BOOL GetMotionReadyFlag() const { return TRUE; }
    virtual BOOL IsTurnTimerRunning() const { return FALSE; }
    virtual DWORD GetWalkFlag() const { return IsMoving() ? 1 : 0; }
    // The own character's mode check before a mode request goes out: FALSE
    // refuses the mode (nothing is sent).
    virtual BOOL AcceptMode(int /*mode*/) { return TRUE; }
    // Whether the character's state turns mode 3 into 5 on the wire.
    virtual BOOL IsModeThreeSentAsFive() const { return FALSE; }
    // The motion the character's controller plays (the world code's
    // controller; nothing without one).
    virtual void PlayMotionViaController(int /*motion*/) {}
    // Told when a list drops the character.
    virtual void OnEnd() {}
    // Whether a list that drops the character may delete it: never the own
    // character.
    virtual BOOL CanDelete() const { return !m_bOwn; }

private:
    int m_nId = 0;
    BOOL m_bOwn = FALSE;
    BYTE m_byKind = 0;
    DWORD m_dwState = 0;
    CString m_strName;
    CString m_strAffiliation;
    BYTE m_byFormFlag = 0;
    BYTE m_byNation = 0;
    int m_nTypeValue = 0;
    int m_nWeather = 0;
    int m_nActionCode = 0;
    LONGLONG m_llActivityTime = 0;
    BOOL m_bInLandBattle = FALSE;
    BOOL m_bShipModel = FALSE;
    LONG m_nCompany = 0;
    LONG m_nEventNumber = 0;
    BOOL m_bEventMark = FALSE;
};

// Creates a character for an id; null when it cannot be created. The game
// core creates characters with the factory the world code registers on it.
using CharacterFactory = CCoreCharacter* (*)(int id);
// The default factory: a plain CCoreCharacter.
CCoreCharacter* CreatePlainCharacter(int id);

// Characters in sight by object id; the list owns them.
class CRyCharacterList : public CRyOwningList<CCoreCharacter> {};
