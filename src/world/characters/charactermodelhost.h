// What a character model takes from outside the characters: the host (the
// running application: the weapon table, the current main scene's ground,
// character light and effect manager, the sound slots) and the character
// the model belongs to. Both are
// narrow interfaces, answered in one place each: the application implements
// the host, the character object implements the owner.
#pragma once

#include "common/currentcontext.h"
#include "d3d9/d3dx9.h"
#include "engine3d/models/modelsound.h"
#include "win32/windef.h"

class C3DDevice;
class CCamera;
class CCharaPartTables;
class CEffectManager;

// The ground under a point, as the main scene answers it.
struct SCharaGroundInfo {
    float x = -3.4028235e38f;
    float z = -3.4028235e38f;
    float height = 0.0f;
    D3DXVECTOR4 normal{0.0f, 1.0f, 0.0f, 0.0f};
    int kind = 0;
    float slope = 1.0f;
    int attribute = 0;
};

class ICharacterModelHost {
public:
    // The weapon record of an item: its sheath kind and display id.
    virtual BOOL FindEquipWeapon(int itemId, int* sheathKind, int* displayId) = 0;
    // The current main scene's: the ground under (x, z) (FALSE without
    // one), whether it has a ground object, its character light and its
    // first effect manager.
    virtual BOOL QueryGroundAt(float x, float z, SCharaGroundInfo* info) = 0;
    virtual BOOL HasGround() = 0;
    virtual void SetCharacterLight(C3DDevice* device, const D3DXVECTOR4& position, float weight) = 0;
    virtual CEffectManager* GetCharacterEffectManager() = 0;
    // The application's current camera, or null.
    virtual CCamera* GetCurrentCamera() = 0;
    // Sound: a one-shot positioned effect, a footstep, and the looping
    // slots (null when none is free).
    virtual void PlaySoundEffect3D(int sound, const D3DXVECTOR4& position, int level) = 0;
    virtual void PlayFootstepSound(int index) = 0;
    virtual IModelSoundSlot* AcquireSoundSlot() = 0;
    virtual void ReleaseSoundSlot(IModelSoundSlot* slot) = 0;

protected:
    ~ICharacterModelHost() = default;
};

// The character part tables read at start-up (data files 50 and 51): the
// application registers its own while it lives, a test its own; null with
// none.
using CCharaPartTablesRegistration = CCurrentRegistration<CCharaPartTables>;
inline CCharaPartTables* FindCharaPartTables() { return CCharaPartTablesRegistration::Find(); }

// The running application as the character models' host; null when there
// is none.
ICharacterModelHost* GetCharacterModelHost();

// The character a model stands for: what the model, its controller and its
// effects ask of it. The world's character answers through the model's link
// (CRyCharacterModelLink); tests and preview figures answer their own.
class ICharacterModelOwner {
public:
    // The world point the head turns to; FALSE for none.
    virtual BOOL GetLookTarget(D3DXVECTOR4* target) = 0;
    // Where the model is drawn: position and facing direction.
    virtual void GetRenderPlacement(D3DXVECTOR4* position, D3DXVECTOR4* facing) = 0;
    virtual void OnModelMotionEnded(int motionId) = 0;
    virtual void OnOverlayMotionEnded(int overlayId) = 0;
    // The controller leaves the model: the character forgets its model.
    virtual void OnModelDetached() = 0;
    virtual BOOL IsOwnCharacter() = 0;
    // The see-through flag, and the game core's see-through test.
    virtual BOOL IsSeeThrough() = 0;
    virtual BOOL IsSeeThroughCharacter() = 0;
    // The body number of the appearance record (-1 without one).
    virtual int GetBodyNumber() = 0;
    virtual BOOL IsVisible() = 0;
    // The action code is below 46 and the model's main track has a motion.
    virtual BOOL IsModelActionReady() = 0;
    // The lengths of the motions of the current action or pose chain that
    // have ended, in seconds.
    virtual float GetMotionTimeOffset() = 0;
    // The state tests of the character effects.
    virtual int GetLandBattleState() = 0;
    virtual BOOL IsLandBattleMemberFlagged() = 0;
    virtual int GetPose() = 0;

protected:
    ~ICharacterModelOwner() = default;
};
