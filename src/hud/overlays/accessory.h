// The overlays drawn over the characters, ships and ground of a field scene
// (name plates, speech balloons, pops, markers, rings) are accessories: one
// object per kind, all owned by the accessory manager (accessorymanager.h),
// which routes commands to them and drives them through the frame's update,
// prepare and draw passes and through device loss. The projection of world
// points to back-buffer pixels that every overlay uses lives here too.
#pragma once

#include <vector>

#include "d3d9/d3dx9.h"
#include "hud/parts/operationparts.h"

class C3DDevice;
class CCamera;
class CCoreCharacter;
class CGameCore;
class CRyCharacter;

// The battle the player watches, as the other-battle ring draws it: the
// target (0: none), a stamp that changes with each new record, the centre
// and the two radii.
struct SBattleTargetRecord {
    DWORD targetId = 0;
    DWORD stamp = 0;
    float centre[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float radiusA = 0.0f;
    float radiusB = 0.0f;
};

// What the overlays ask of the field scene they are attached to (a main
// scene implements it; the overlays sit below the scenes). It extends what
// the HUD parts ask.
class IAccessoryScene : public IOperationScene {
public:
    // The scene's camera; null without one.
    virtual CCamera* GetAccessoryCamera() = 0;
    // The characters a battle names for the plates: the participants of the
    // running sea battle, else the list of the active battle target record.
    // False (and nothing added) when neither applies.
    virtual BOOL GetPlateBattleCharacters(std::vector<int>& ids) = 0;
    // The record of the battle the player watches (an empty one without).
    virtual SBattleTargetRecord GetBattleTargetRecord() = 0;
    // One of the two key characters the sea battle state holds.
    virtual BOOL IsBattleKeyCharacter(DWORD characterId) = 0;
    // Whether the character's plate shows the target brackets: in a sea
    // battle the command controller's character target on the second side,
    // else the land battle's selected target.
    virtual BOOL IsPlateTargeted(DWORD characterId) = 0;
    // A valid cannon target of the own ship.
    virtual BOOL IsValidCannonTarget(DWORD characterId) = 0;
    // The player's party holds the character.
    virtual BOOL IsPartyMember(DWORD characterId) = 0;
    // The screenshot modes of the frame: the interface hidden, and only the
    // own name shown.
    virtual BOOL IsInterfaceHiddenForScreenshot() = 0;
    virtual BOOL IsOwnNameOnlyScreenshot() = 0;
    // The sea scene, and whether its camera runs a timed move now (the
    // range overlays wait for it).
    virtual BOOL IsAccessorySeaScene() = 0;
    virtual BOOL IsSeaCameraAnimating() = 0;
};

// The thirteen kinds; the value is the bit of the creation mask.
enum E_ACCESSORY : int {
    ACCESSORY_STILL_PLATE = 0,
    ACCESSORY_PLATE_NAME = 1,
    ACCESSORY_PLATE_BALLOON = 2,
    ACCESSORY_PLATE_POP_BALLOON = 3,
    ACCESSORY_PLATE_POP = 4,
    ACCESSORY_MOVE_TARGET = 5,
    ACCESSORY_TURN_TARGET = 6,
    ACCESSORY_SCOPE_TARGET = 7,
    ACCESSORY_SHOOT_RANGE = 8,
    ACCESSORY_BATTLE_INFO_SHIP = 9,
    ACCESSORY_LAND_BATTLE_INFO = 10,
    ACCESSORY_BATTLE_RANGE = 11,
    ACCESSORY_BATTLE_OTHER_RANGE = 12,
    ACCESSORY_COUNT = 13,
};

// The base of every overlay kind.
class CAccessory {
public:
    CAccessory() = default;
    virtual ~CAccessory() = default;
    CAccessory(const CAccessory&) = delete;
    CAccessory& operator=(const CAccessory&) = delete;

    // 0: not handled.
    virtual int OnCommand(int /*command*/, void* /*parameter*/) { return 0; }
    virtual bool Attach(IAccessoryScene* scene) = 0;
    virtual void Detach(IAccessoryScene* scene) = 0;
    virtual void Update(float elapsed) = 0;
    virtual void Prepare(C3DDevice* device) = 0;
    virtual void DrawSolid(C3DDevice* device) = 0;
    virtual void DrawBlended(C3DDevice* device) = 0;
    virtual void DrawOverEffects(C3DDevice* device) = 0;
    virtual void DrawScreen(C3DDevice* device) = 0;
    virtual void OnLostDevice(C3DDevice* device) = 0;
    virtual bool OnResetDevice(C3DDevice* device) = 0;
    virtual void OnDestroyDevice(C3DDevice* device) = 0;

    // The device the manager draws on, handed over before Attach (null
    // until the application has one).
    void SetDevice(C3DDevice* device) { m_pAccessoryDevice = device; }
    C3DDevice* GetDevice() const { return m_pAccessoryDevice; }

private:
    C3DDevice* m_pAccessoryDevice = nullptr;
};

// A world point projected to back-buffer pixels: A carries the depth at the
// view offset (50 units towards the eye by default, so an overlay is not
// hidden by its owner's own model), B the depth 5 units nearer still.
struct SScreenProjection {
    CCamera* camera = nullptr;
    D3DXVECTOR4 world{0.0f, 0.0f, 0.0f, 1.0f};
    D3DXVECTOR4 a{0.0f, 0.0f, 0.0f, 0.0f};
    D3DXVECTOR4 b{0.0f, 0.0f, 0.0f, 0.0f};
    float viewOffset = 50.0f;

    void Init(CCamera* cam, const D3DXVECTOR4& point);
    // The world point is the character's plate anchor.
    void InitFromCharacter(CCamera* cam, const CCoreCharacter& character);
};

// Fills A and B for a back buffer of that size; false when the camera is
// missing, w degenerates or either offset depth leaves 0..1.
bool ProjectToScreen(SScreenProjection& projection, UINT width, UINT height);
// The point through the camera's view and projection (no offset): true when
// it lies strictly inside the screen and 0 <= depth <= 1.
bool IsInView(const CCamera* camera, UINT width, UINT height, const D3DXVECTOR4& point, float* depth);

// What the overlays share of the game state.
CGameCore* GetAccessoryGameCore();
// A character in sight or the own one, by id; null without one.
CRyCharacter* FindAccessoryCharacter(DWORD id);
// While an event script runs off the sea fields the overlays draw nothing.
BOOL IsHudHiddenByEvent(IAccessoryScene* scene);
// The device's back-buffer size.
SIZE GetBackBufferSize(C3DDevice* device);
// The desktop rectangle of the window manager.
RECT GetAccessoryDesktopRect();
