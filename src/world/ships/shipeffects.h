// The effects a ship shows besides its hull: the connectors its wakes,
// splash and magic follow, the queued broadside shots and hits it spreads
// over the following frames, and its effect packages: state effects that
// run while a condition of its character holds (fire, leaks, troubles,
// harbour water), many with a looping positioned sound, and one-off shot
// effects started by effect id.
#pragma once

#include <list>
#include <map>
#include <memory>
#include <vector>

#include "d3d9/d3dx9.h"
#include "engine3d/core/attachment.h"
#include "win32/windef.h"

class CEffectObject;
class CRyShipModel;
struct SSoundSlot;

// ---- Connectors -----------------------------------------------------------------

// Level with the sea: the ship's heading with y dropped, up (0, 1, 0), at the
// ship's position at height 0.
class CWakeEffectConnector : public IAttachment {
    DECLARE_TYPEID()
public:
    explicit CWakeEffectConnector(CRyShipModel* owner) : m_pOwner(owner) {}
    D3DXMATRIX* GetMatrix(D3DXMATRIX* out, int index) override;
    D3DXMATRIX* GetRigidMatrix(D3DXMATRIX* out, int index) override { return GetMatrix(out, index); }

protected:
    CRyShipModel* m_pOwner;
};

// The same placement for magic at sea level.
class CMagicEffectConnector : public CWakeEffectConnector {
public:
    using CWakeEffectConnector::CWakeEffectConnector;
};

// The wake's basis at the offset through the ship's world matrix, on the
// sea's surface when the ship floats in a scene.
class CSplashEffectConnector : public IAttachment {
    DECLARE_TYPEID()
public:
    explicit CSplashEffectConnector(CRyShipModel* owner) : m_pOwner(owner) {}
    D3DXMATRIX* GetMatrix(D3DXMATRIX* out, int index) override;
    D3DXMATRIX* GetRigidMatrix(D3DXMATRIX* out, int index) override { return GetMatrix(out, index); }
    void SetOffset(const D3DXVECTOR4& offset) { m_offset = offset; }
    const D3DXVECTOR4& GetOffset() const { return m_offset; }

private:
    CRyShipModel* m_pOwner;
    D3DXVECTOR4 m_offset{0.0f, 0.0f, 0.0f, 1.0f};
};

// ---- Broadsides and hits ---------------------------------------------------------

inline constexpr int kNoShipEffect = 273;
// Shots and hits shown per second.
inline constexpr float kShipEffectsPerSecond = 10.0f;

struct CShotEffectCount {
    D3DXVECTOR4 direction{0.0f, 0.0f, 0.0f, 0.0f};
    int side = 14;
    int muzzleEffect = kNoShipEffect;
    int smokeEffect = kNoShipEffect;
    int remaining = 0;
    int total = 0;
    int extra = 0;
};
using CShotEffectCountList = std::list<CShotEffectCount>;

struct CHitEffectCount {
    int side = 14;
    int hitEffectA = kNoShipEffect;
    int hitEffectB = kNoShipEffect;
    int missEffect = kNoShipEffect;
    int countA = 0;
    int countB = 0;
    int misses = 0;
    int total = 0;
    int extra = 0;
};
using CHitEffectCountList = std::list<CHitEffectCount>;

// How many effects a frame of elapsed seconds shows: floor(elapsed x 10),
// one more when random (in [0, 1)) is below the fraction left, at most
// left.
int CountShipEffectsThisFrame(float elapsed, float random, int left);

// A side's cannon position list: record offsets within the side.
using CCannonPositionArray = std::vector<UINT>;
// 0 .. n-1 shuffled from the end with the run-time generator.
void ShuffleCannonArray(CCannonPositionArray& array, UINT n);

// ---- Effect packages ------------------------------------------------------------

inline constexpr int kShipStateKinds = 26;

// What the state conditions read of the owning character and its scene.
struct SShipStateOwner {
    DWORD troubleFlags = 0;
    WORD stateKeys[3] = {0, 0, 0};
    int kind = 0;
    int stateId = 0;
    BOOL hasTarget = FALSE;
    int shipTypeByte = 0;
    BOOL inSeaBattle = FALSE;  // a sea battle runs
    BOOL takesPart = FALSE;    // the owner is a member of it
    int fieldKind = -1;
    BOOL portScene = FALSE;
    // Word 4 of the ship's model record (size classes outside 0..2 are 2).
    int sizeClass = 2;

    BOOL HoldsKey(WORD key) const { return stateKeys[0] == key || stateKeys[1] == key || stateKeys[2] == key; }
};

struct SShipStateRow {
    int effect;
    int sound;  // -1 none
};
// The effect row and sound of a state kind (0..25).
const SShipStateRow& GetShipStateRow(int kind);
// Whether state kind (0..25) runs for the owner.
BOOL ShipStateConditionHolds(int kind, const SShipStateOwner& owner);

// Shot effect ids: one-shot (posted once), magic (at sea level) or
// attached to the ship.
enum class EShipShotClass { OneShot, Magic, Attached };
EShipShotClass ClassifyShipShot(int id);

class CShipEffectPackageParam {
public:
    virtual ~CShipEffectPackageParam() = default;
    CRyShipModel* owner = nullptr;
    vsg::IConnector* targetConnector = nullptr;
    CEffectObject* effect = nullptr;
};

class CShipStateEffectPackage : public CShipEffectPackageParam {
public:
    SHORT instance = 0;
    int kind = 0;
    SSoundSlot* sound = nullptr;
    int level = 0;
    DWORD stopping = 0;
    float stopTime = 0.0f;
};

class CShipShotEffectPackage : public CShipEffectPackageParam {
public:
    int effectId = kNoShipEffect;
    float time = 0.0f;
};

using CShipStateEffectPackageMap = std::map<int, std::unique_ptr<CShipStateEffectPackage>>;
using CShipShotEffectPackageMap = std::map<int, std::unique_ptr<CShipShotEffectPackage>>;

// A stopping state sound loses this much level per second (it fades out in
// about three seconds) down to silence.
inline constexpr int kStateSoundSilence = -10000;
inline constexpr float kStateStopSeconds = 5.0f;
