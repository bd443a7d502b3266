// The sea creatures that beset a ship: one great octopus of either of two
// kinds, or a pack of three sharks. The sea scene creates them for a
// character whose flag bits ask for them and removes them when the bits
// clear. Each creature is an animated model driven by a controller that
// places it relative to the ship every frame, runs its small state machine
// of moves, plays its sounds and effects and rocks the ship when it strikes.
#pragma once

#include <memory>
#include <vector>

#include "d3d9/d3dx9.h"
#include "engine3d/models/motioncontroller.h"
#include "win32/windef.h"

class CEffectObject;
class CRyCharacter;
class CRyOctopus;
class CRyShipModel;
class I3DObjectRenderer;
struct SSoundSlot;

// The ship a character sails, or null.
CRyShipModel* FindCreatureShip(CRyCharacter* character);
// The part record of an animal's part table for a part id: the id's
// appearance (map 2) names the variant of the table's slot 2. Null bytes
// when there is none.
struct SCharaPartRecord FindAnimalPart(int table, int partId);

class CRyOctopusController {
public:
    CRyOctopusController() = default;
    virtual ~CRyOctopusController() = default;
    CRyOctopusController(const CRyOctopusController&) = delete;
    CRyOctopusController& operator=(const CRyOctopusController&) = delete;

    virtual void Start(CRyOctopus& creature, CRyCharacter* character) = 0;
    virtual void NextMove(CRyOctopus& creature) = 0;
    virtual void Step(CRyOctopus& creature, CRyCharacter* character) = 0;
    // The character code's strike request.
    void AddAttack() { ++m_nAttacks; }

    DWORD GetState() const { return m_dwState; }
    int GetAttackCount() const { return m_nAttacks; }

protected:
    DWORD m_dwState = 0;
    int m_bDirection = 1;
    int m_nAttacks = 0;
};

// The octopus: it rises 3 s after appearing beside the ship, strikes once
// and stays.
class CRyKrakenController : public CRyOctopusController {
public:
    void Start(CRyOctopus& creature, CRyCharacter* character) override;
    void NextMove(CRyOctopus& creature) override;
    void Step(CRyOctopus& creature, CRyCharacter* character) override;
    float GetDistance() const { return m_fDistance; }

private:
    float m_fDistance = 0.0f;
};

// A shark: circles its ship until an attack is added, then approaches,
// turns in, runs at the hull, strikes, turns away, leaps and dives back.
class CRySharkController : public CRyOctopusController {
public:
    void Start(CRyOctopus& creature, CRyCharacter* character) override;
    void NextMove(CRyOctopus& creature) override;
    void Step(CRyOctopus& creature, CRyCharacter* character) override;
    // A move: the centre's offset from the ship, arc and tilt (half turns),
    // radius, forward distance, rise and speed.
    virtual void SetMove(CRyOctopus& creature, const D3DXVECTOR4& move, float arc, float tilt, float radius,
                         float forward, float rise, float speed);
    float GetDuration() const { return m_fDuration; }

private:
    float m_fArc = 0.0f, m_fTilt = 0.0f, m_fRadius = 0.0f, m_fForward = 0.0f, m_fRise = 0.0f;
    float m_fMoveLength = 0.0f;
    float m_fDuration = 0.0f;
    D3DXQUATERNION m_moveRotation{0.0f, 0.0f, 0.0f, 1.0f};
    D3DXQUATERNION m_startRotation{0.0f, 0.0f, 0.0f, 1.0f};
    float m_fStartHeight = 0.0f;
    float m_fCircleRadius = 0.0f;
    float m_fWaveOffset = 0.0f;
};

class alignas(16) CRyOctopus : public CMotionModelObject {
public:
    // Sounds and effects of the creatures.
    enum : int { SOUND_BREATH = 3584, SOUND_STRIKE = 3586, EFFECT_SURFACE = 149, EFFECT_STRIKE = 150 };
    static constexpr float kSoundPeriod = 3.0f;

    // Kinds below 2 are octopuses, 2 a shark of a pack (index 0 to 2).
    CRyOctopus(int kind, int index);
    ~CRyOctopus() override;

    void SetModel(int partTable, int partId);
    void SetMotion(int motion);
    void SetTarget(int characterId);
    void AttachEffect(int effect);
    using CMotionModelObject::Update;
    void Update(float dt) override;
    int IsVisible(C3DDevice* device, float* depth) override;
    void DrawOpaque(C3DDevice* device) override;
    void DrawTranslucent(C3DDevice* device) override;
    void GetBoundingBox(D3DXVECTOR4* minimum, D3DXVECTOR4* maximum) override;

    // The largest |x| or |z| of a model's box corners.
    static float RadiusOf(CChildModelObject& model);
    // The creature's reach from its ship: both radii, its own alone without
    // a ship.
    float Reach(CRyShipModel* ship);
    // A strike plays its sound this many seconds later.
    void ArmStrikeSound(float seconds) { m_fStrikeSoundTimer = seconds; }

    int GetKind() const { return m_nKind; }
    int GetIndex() const { return m_nIndex; }
    int GetTargetId() const { return m_nTarget; }
    int GetPartTable() const { return m_nTable; }
    int GetPartId() const { return m_nPartId; }
    int GetMotion() const { return m_nMotion; }
    float GetClock() const { return m_fClock; }
    void ResetClock() { m_fClock = 0.0f; }
    BOOL IsSurfaced() const { return m_bSurfaced; }
    void SetSurfaced(BOOL surfaced) { m_bSurfaced = surfaced; }
    CRyOctopusController& GetController() { return *m_pController; }
    const CChildModelObject& GetPart() const { return m_part; }
    size_t GetEffectCount() const { return m_effects.size(); }
    SSoundSlot* GetSoundSlot() const { return m_pSound; }
    CRyCharacter* FindTarget() const;

private:
    int m_nIndex;
    int m_nTable = -1, m_nPartId = -1, m_nMotion = -1;
    int m_nTarget = 0;
    int m_nKind;
    CChildModelObject m_part;
    std::unique_ptr<CRyOctopusController> m_pController;
    SSoundSlot* m_pSound = nullptr;
    std::vector<CEffectObject*> m_effects;
    BOOL m_bSurfaced = FALSE;
    float m_fClock = 0.0f;
    float m_fSoundTimer = kSoundPeriod;
    float m_fStrikeSoundTimer = 0.0f;
};

// The sea creatures of the sea scene; deleting the list deletes them.
class CRyOctopusList {
public:
    // The creatures of a character's kind (0 and 1 one octopus, 2 three
    // sharks) with the kind's part table and part id.
    void Add(int characterId, int partTable, int partId, int kind);
    int CountFor(int characterId) const;
    void RemoveFor(int characterId);
    // A random one of the character's creatures is asked to strike; FALSE
    // when it has none.
    BOOL AttackFor(int characterId);
    void Clear() { m_creatures.clear(); }
    void Update(float dt);
    void AddToRenderer(I3DObjectRenderer& renderer);
    int GetCount() const { return static_cast<int>(m_creatures.size()); }
    CRyOctopus& GetAt(int index) const { return *m_creatures[static_cast<size_t>(index)]; }

private:
    std::vector<std::unique_ptr<CRyOctopus>> m_creatures;
};
