// The battle effect scheduler: the sea battle notices turn into timed
// visual work (a broadside fired, its shells striking one flight time
// later, two ships ramming once their hulls touch). Each primitive is due
// at a time on the scheduler's own clock; the main scene's frame advances
// the clock and runs what is due, and a primitive that reports itself
// finished goes.
#pragma once

#include <list>
#include <memory>

#include "common/currentcontext.h"
#include "d3d9/d3dx9.h"
#include "win32/windef.h"

class IBattleScene;

class CBEffectPrim {
public:
    virtual ~CBEffectPrim() = default;
    // Nonzero when finished.
    virtual int Execute(IBattleScene& scene) = 0;

    float m_fStartTime = 0.0f;
};

// A broadside (or chaser) fired from one ship at another.
class CBEffectShoot : public CBEffectPrim {
public:
    static constexpr float kBaseSpeed = 15000.0f;
    // The shell's effect numbers by shell row and column, and the hit
    // effects by hit row.
    static const int kShellTable[6][2];

    BOOL Init(LONG attacker, LONG target, BYTE shotValue, int sector, BYTE shellRow, int shellStep, int muzzleValue,
              BOOL alternateColumn, BOOL lowArc);
    float GetFlightTime() const;
    int Execute(IBattleScene& scene) override;
    // The launch velocity from a place to the aim point (x, y, z, w); the
    // flight time is its y × 0.001.
    static D3DXVECTOR4 LaunchVelocity(const float from[4], const float to[4], BOOL lowArc);
    static int ShotCount(BYTE shotValue);

    LONG m_nAttacker = 0;
    LONG m_nTarget = 0;
    float m_vAim[4] = {0, 0, 0, 1};
    BYTE m_byShotValue = 0;
    int m_nSector = 0;
    BYTE m_byShellRow = 0;
    int m_nShellStep = 0;
    int m_nMuzzleValue = 0;
    BOOL m_bAlternateColumn = FALSE;
    BOOL m_bLowArc = FALSE;
};

// The hits and misses of a shot arriving at the struck ship.
class CBEffectImpact : public CBEffectPrim {
public:
    static const int kHitTable[6];
    static constexpr int kMissEffect = 86;

    BOOL Init(LONG target, BYTE missValue, BYTE firstHitValue, BYTE secondHitValue, int directionValue, BOOL variant,
              BYTE hitRow);
    int Execute(IBattleScene& scene) override;

    LONG m_nTarget = 0;
    BYTE m_byMiss = 0;
    BYTE m_byFirstHit = 0;
    BYTE m_bySecondHit = 0;
    int m_nDirection = 0;
    BOOL m_bVariant = FALSE;
    BYTE m_byHitRow = 0;
};

// Two ships ramming: the effect waits until their hull ellipses touch or
// stop closing.
class CBEffectCrash : public CBEffectPrim {
public:
    static constexpr int kCrashEffect = 105;
    static constexpr int kCrashSound = 788;

    BOOL Init(LONG first, LONG second);
    int Execute(IBattleScene& scene) override;

    // One step of the contact search between two hulls in the horizontal
    // plane, each given by its centre (x, z), heading (x, z), bow length
    // and beam. Answers the gap (1 or less: touching) and the balanced
    // contact point and normal in (z, x) order relative to the midpoint.
    struct SContact {
        float gap = 0.0f;
        float point[2] = {0, 0};
        float normal[2] = {0, 0};
        BOOL normalFound = FALSE;
    };
    static BOOL FindContact(const float centreA[2], const float headingA[2], float bowA, float beamA,
                            const float centreB[2], const float headingB[2], float bowB, float beamB,
                            SContact* contact);

    LONG m_nFirst = 0;
    LONG m_nSecond = 0;
    float m_fBestGap = 100000.0f;
};

class CBEffectScheduler : public CCurrentContext<CBEffectScheduler> {
public:
    CBEffectScheduler();
    ~CBEffectScheduler();

    void Start(IBattleScene* scene);
    void Stop(IBattleScene* scene);
    // Takes the primitive when a scene is started (TRUE); otherwise the
    // caller keeps it.
    BOOL Add(std::unique_ptr<CBEffectPrim>& primitive, float delay);
    void Update(float dt);

    IBattleScene* GetScene() const { return m_pScene; }
    float GetClock() const { return m_fClock; }
    size_t GetCount() const { return m_list.size(); }

private:
    float m_fClock = 0.0f;
    IBattleScene* m_pScene = nullptr;
    std::list<std::unique_ptr<CBEffectPrim>> m_list;
};

CBEffectScheduler& GetBEffectScheduler();
