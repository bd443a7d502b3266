// The ships of the sea: the model of a character's ship, the scene's table
// of them by character id, and the sea creatures that cling to ships.
//
// A ship model is assembled from the ship model table and from resources
// that the resource loader delivers asynchronously: the owner sets the sail
// textures, the emblem and the ship type with its paint and rig, and the
// model requests what it lacks and applies it when the requests complete,
// in any later frame. It draws its hull, its sails (or, far away, its simple
// rig) and its flags in the renderers' passes, lit by up to four muzzle
// lights, and hands the sea renderer its water-line model as a mask.
// Its controller floats it on the sea and moves its sails and flags.
// Its effect step runs the muzzle lights, queued broadsides and hits, the
// state and shot effect packages and the continuous wakes and splash.
// Placeholder: the option parts are counted until the effects come.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "engine3d/core/light.h"
#include "engine3d/models/modelobject.h"
#include "engine3d/models/modeltable.h"
#include "engine3d/models/objectrenderer.h"
#include "engine3d/resources/resources.h"
#include "world/characters/charaworld.h"
#include "world/ships/sailmodel.h"
#include "world/ships/shipcontroller.h"
#include "world/ships/shipeffectposition.h"
#include "world/ships/shipeffects.h"
#include "world/ships/shipmodelhost.h"
#include "world/ships/shipmodeltable.h"

class CRyShipModel;
class CTextureSet;

// Muzzle lights: a point light of range 10000 falling off with distance.
class CShipMuzzleLight : public CPointLight {
public:
    CShipMuzzleLight();
};

// The asynchronous requests of a ship model: N slots, each a key (-1 none)
// and the resource delivered for it. Submit starts the loads of the keys not
// yet started; when the last of them is done, Deliver runs the owner's
// handlers in the owner's order.
template <int N>
class CRyShipRequestSlots : public IResourceRequest {
public:
    static constexpr int kSlots = N;
    ~CRyShipRequestSlots() override;

    // The slot wants key (its previous wish is forgotten: a resource
    // arriving for it is released).
    void Request(int slot, LONG key) { m_keys[slot] = key; }
    // Starts what is requested and not started.
    void Submit();
    // The loader forgets the request; delivered resources are released.
    void Cancel();

    LONG GetKey(int slot) const { return m_keys[slot]; }
    int GetPendingCount() const { return m_nPending; }

    void OnDone(DWORD id) override;
    void OnLoaded(C3DResource* resource) override;
    void OnFailed(DWORD id, int code) override;
    int IsObsolete(DWORD id) override;

protected:
    CRyShipRequestSlots(CRyShipModel* owner, const int types[N]) : m_pOwner(owner)
    {
        for (int i = 0; i < N; ++i) {
            m_types[i] = types[i];
            m_keys[i] = m_started[i] = -1;
        }
    }
    // Hands each delivered resource to the owner in the request's order.
    virtual void Deliver() = 0;
    // The resource of a slot leaves the request (null when none arrived);
    // the slot's key is cleared.
    C3DResource* TakeDelivered(int slot);

    CRyShipModel* m_pOwner;

private:
    IShipModelHost* m_pLoader = nullptr;
    int m_nPending = 0;
    int m_types[N] = {};
    LONG m_keys[N] = {};
    LONG m_started[N] = {};
    C3DResource* m_delivered[N] = {};
};

// Slots 0 hull, 1 water line, 2 rig, 3 simple rig (models), 4 hull texture,
// 5 second hull texture (textures), 6 effect positions.
class CRyShipModelRequest : public CRyShipRequestSlots<7> {
public:
    enum { HULL, WATER_LINE, RIG, SIMPLE_RIG, HULL_TEXTURE, SECOND_HULL_TEXTURE, EFFECT_POSITIONS };
    explicit CRyShipModelRequest(CRyShipModel* owner);

protected:
    void Deliver() override;
};

// Slots 0 sail texture A, 1 emblem, 2 sail texture B.
class CRySailTextureRequest : public CRyShipRequestSlots<3> {
public:
    enum { SAIL_A, EMBLEM, SAIL_B };
    explicit CRySailTextureRequest(CRyShipModel* owner);

protected:
    void Deliver() override;
};

// Draws the translucent parts of one ship's sails and flags in ascending
// view depth; each pass empties it.
class CAlphaSailRenderer : public C3DObjectRenderer {
public:
    void Render() override;
};

class alignas(16) CRyShipModel : public CModelObject, public ICharaShipModel {
    DECLARE_TYPEID()
public:
    static constexpr int kMaxSails = 35;
    static constexpr int kMaxFlags = 5;
    static constexpr int kMuzzleLights = 4;
    static constexpr DWORD kNoChoice = 0xFFFF;
    // The ship type whose sails all show broken.
    static constexpr DWORD kBrokenSailType = 72;
    // Below this sink level the water line keeps the sea out of the hull.
    static constexpr float kWaterLineSinkLimit = 0.05f;
    // The hull height a ship sinks by when its effect positions name none.
    static constexpr float kDefaultHullHeight = 600.0f;

    explicit CRyShipModel(int characterId);
    // Lets go of its character first, then of every resource.
    ~CRyShipModel() override;
    CRyShipModel(const CRyShipModel&) = delete;
    CRyShipModel& operator=(const CRyShipModel&) = delete;

    int GetCharacterId() const { return m_nCharacterId; }
    CRyCharacter* GetCharacter() const { return m_controller.GetOwner(); }
    void SetScene(IShipScene* scene) { m_controller.SetScene(scene); }
    IShipScene* GetScene() const { return m_controller.GetScene(); }
    // The hull has arrived.
    BOOL IsLoaded() const { return GetModelData() != nullptr; }
    BOOL IsHidden() const { return m_bHidden; }

    // ---- Setting up -----------------------------------------------------------
    void SetSailTextureA(DWORD choice, DWORD value);
    void SetEmblem(LONG emblemItemId, DWORD value);
    void SetSailTextureB(DWORD choice);
    void SetShipType(DWORD type, DWORD paint, DWORD rig);
    void SetPaint(DWORD paint, BOOL force);
    void SetRig(DWORD rig, BOOL force);
    // The hull and sail colours from the applied paint and the sail colour
    // choices (0 the paint's own).
    void ApplyColours(DWORD clothChoice1, DWORD clothChoice2);
    void SetMotionKind(int kind);
    void SetActive(BOOL active);
    BOOL IsActive() const { return m_bActive; }
    void SetRigMode(int mode);
    int GetRigMode() const { return m_nRigMode; }
    // 0 set, 1 furled, 2 broken.
    int GetSailState(int mast) const;
    BOOL HasTypeEffect() const;
    BOOL IsShipType72() const { return m_dwShipType == kBrokenSailType; }
    void SetMastDamageMask(BYTE mask) { m_byMastDamage = mask; }
    // The ship's sink level (0 afloat); from 0.05 the water shows inside.
    float GetSinkLevel() const { return m_float.sinkLevel; }
    SShipFloatState& GetFloatState() { return m_float; }
    const SShipFloatState& GetFloatState() const { return m_float; }
    // The hull's height: y of the height point of the effect positions,
    // 600 without one.
    float GetHullHeight() const;
    // A push that rocks the ship (sea creatures, spells): the direction
    // normalised and scaled by the inertias, less the main scene's wind,
    // goes to the pitch and roll rates.
    void ApplyImpulse(const D3DXVECTOR4& direction);
    // The rigs' frames, then the sails and flags: with an owner they move
    // in the wind; without one they only take their states at once.
    void UpdateParts(float elapsed);
    // The effect step at the end of the controller's update: muzzle lights,
    // broadside shots, hits, state and shot packages, continuous effects and
    // their battle values.
    void UpdateEffects(float elapsed);

    // The sail and flag models and the base sail texture set, kept in the
    // resource caches (1) while a sea scene lives, let go (0) when it ends.
    static void PinSharedShipResources(int pin);

    // ---- What the character asks ----------------------------------------------
    void SetCharacter(CRyCharacter* character) override;
    // The character's sail mode: the motion kind.
    void SetSailMode(int mode) override { SetMotionKind(mode); }
    void Hide() override { m_bHidden = TRUE; }
    // The controller's frame: motion, floating, sails, flags, effects.
    void Update(float dt) override;
    // Sail texture A (b4 with b5), the emblem (value with b6), sail texture
    // B (the identity byte), then the ship type, paint and rig from the
    // colour's three bytes.
    void ApplyShipAppearance(BYTE b4, BYTE b5, LONG value, BYTE b6, BYTE identityByte, DWORD colour) override;
    // Only while effect-active: a one-shot id posts once, a magic id starts
    // a package at sea level, any other id a package on the ship.
    int PlayShotEffect(int effect) override;
    // The continuous effects and every package stop.
    void StopEffects() override;
    // The segment meets the hull box placed by the world matrix.
    BOOL HitTest(const SPickRay& segment) override;
    // The middle of the hull box on the screen.
    BOOL ProjectToScreen(const CCamera& camera, UINT width, UINT height, float screen[4]) override;

    // ---- Drawing ----------------------------------------------------------------
    // The engine's test of the hull box; a failure sets the model inactive.
    int IsVisible(C3DDevice* device, float* depth) override;
    void DrawOpaque(C3DDevice* device) override;
    void DrawTranslucent(C3DDevice* device) override;
    void DrawOpaqueEx(C3DDevice* device) { DrawSimplePass(device, false); }
    void DrawTranslucentEx(C3DDevice* device) { DrawSimplePass(device, true); }
    // The water-line model with the ship's frames, while afloat.
    void DrawWaterLineModel(C3DDevice* device);
    // Lights the next muzzle light (round robin) at a point.
    void FireMuzzleLight(const D3DXVECTOR4& position, const D3DCOLORVALUE& colour);
    const CShipMuzzleLight& GetMuzzleLight(int i) const { return m_muzzleLights[i]; }
    // The muzzle lights fade by the elapsed seconds.
    void FadeMuzzleLights(float elapsed);

    // ---- Queries ----------------------------------------------------------------
    DWORD GetShipType() const { return m_dwShipType; }
    DWORD GetAppliedPaint() const { return m_dwAppliedPaint; }
    DWORD GetPendingPaint() const { return m_dwPendingPaint; }
    DWORD GetRigIndex() const { return m_dwRig; }
    int GetCurrentMotion() const { return m_nCurrentMotion; }
    int GetSailCount() const { return m_nSails; }
    int GetFlagCount() const { return m_nFlags; }
    const CRySailModel& GetSail(int i) const { return m_sails[i]; }
    CRySailModel& GetSail(int i) { return m_sails[i]; }
    const CRyShipFlagModel& GetFlag(int i) const { return m_flags[i]; }
    const CModelObject& GetRigModel() const { return m_rig; }
    const CModelObject& GetSimpleRigModel() const { return m_simpleRig; }
    CModelData* GetWaterLineModel() const { return m_pWaterLine; }
    CTextureSet* GetHullTextureSet() const { return m_pHullTextures; }
    CTextureSet* GetSailTextureSet() const { return m_pSailTextures; }
    C3DResource* GetHullTexture() const { return m_pHullTexture; }
    C3DResource* GetSecondHullTexture() const { return m_pSecondHullTexture; }
    C3DResource* GetEmblemTexture() const { return m_pEmblemTexture; }
    C3DResource* GetEffectPositions() const { return m_pEffectPositions; }
    DWORD GetSailTextureValueA() const { return m_dwSailValueA; }
    DWORD GetEmblemValue() const { return m_dwEmblemValue; }
    const CRyShipModelController& GetController() const { return m_controller; }
    const CRyShipModelRequest& GetModelRequest() const { return m_modelRequest; }
    const CRySailTextureRequest& GetSailRequest() const { return m_sailRequest; }

    // ---- Effects -----------------------------------------------------------------
    // Other ships during a sea battle: whether the owner takes part; else the
    // active flag.
    BOOL IsEffectActive() const;
    // (0, top of the box, 0) in model space.
    D3DXVECTOR4 GetTopPoint() const;
    // (cannon positions + 1) / 2; 5 without effect positions.
    int GetCannonsPerSide() const;
    // A sound at the ship, raised by half the box's height.
    void PlaySoundAtShip(int sound);
    // The sounds of an effect row at a point.
    static void PlayEffectRowSounds(int effect, const D3DXVECTOR4& position);
    CShipEffectPosition* GetPositions() const;
    // The side's cannon array becomes 0..n-1 (n = the side's count + 1)
    // shuffled from the end.
    void ShuffleCannonPositions(int side);
    const CCannonPositionArray& GetCannonPositions(int side) const { return m_cannons[side & 3]; }
    // Starts what is not running: 0 when an effect could not be made.
    int StartContinuousEffects();
    void StopContinuousEffects();
    void UpdateContinuousEffects();
    void UpdateBattleBoost();
    // The velocity matrix cleared; wakes and splash restart.
    void RestartContinuousEffects();
    CEffectObject* GetWake(int i) const { return i == 0 ? m_pWake1 : m_pWake2; }
    CEffectObject* GetSplash() const { return m_pSplash; }
    CEffectObject* GetTypeEffect() const { return m_pTypeEffect; }
    BOOL GetBattleBoost() const { return m_bBattleBoost; }
    CWakeEffectConnector& GetWakeConnector() { return m_wakeConnector; }
    CSplashEffectConnector& GetSplashConnector() { return m_splashConnector; }
    // Broadsides and hits, queued while effect-active.
    void AddShotEffect(int side, int muzzleEffect, int smokeEffect, int count, const D3DXVECTOR4& direction, int extra);
    void AddHitEffect(int side, int hitA, int hitB, int miss, int countA, int countB, int misses, int extra);
    void UpdateShotCounts(float elapsed);
    void UpdateHitCounts(float elapsed);
    const CShotEffectCountList& GetShotCounts() const { return m_shotCounts; }
    const CHitEffectCountList& GetHitCounts() const { return m_hitCounts; }
    // Effect packages.
    void UpdateStatePackages(float elapsed);
    void UpdateShotPackages(float elapsed);
    void StopAllStatePackages();
    void StopAllShotPackages();
    // Every state package's sound stops (the scenes' end).
    void StopStateSounds();
    const CShipStateEffectPackageMap& GetStatePackages() const { return m_statePackages; }
    const CShipShotEffectPackageMap& GetShotPackages() const { return m_shotPackages; }
    // What the state conditions read of the owner.
    SShipStateOwner GetStateOwner() const;
    // The row's placement: the top point, the origin or the box's centre by
    // the row's position mode.
    D3DXMATRIX GetRowPositionMatrix(int effect) const;

    // Until the option parts come they are counted.
    void RecreateOptionParts() { ++m_nOptionRebuilds; }
    void RefreshParts() { ++m_nRefreshes; }
    int GetOptionRebuildCount() const { return m_nOptionRebuilds; }
    int GetRefreshCount() const { return m_nRefreshes; }

    // ---- The requests' handlers (null: none) ---------------------------------------
    void OnHullModel(C3DResource* resource);
    void OnHullTexture(C3DResource* resource);
    void OnSecondHullTexture(C3DResource* resource);
    void OnWaterLineModel(C3DResource* resource);
    void OnSimpleRigModel(C3DResource* resource);
    void OnRigModel(C3DResource* resource);
    void OnEffectPositions(C3DResource* resource);
    void OnSailTexture(int entry, C3DResource* resource);

private:
    const SShipModelRecord* FindRecord() const;
    void RemoveHullTexture();
    void RemoveSecondHullTexture();
    void RemoveSailTexture(int entry);
    void ComposeHullTextures(DWORD entry, C3DResource* texture);
    void ComposeSailTextures(DWORD entry, C3DResource* texture);
    void BuildSailsAndFlags();
    void SetSailTextureParameters();
    void DrawSimplePass(C3DDevice* device, bool translucent);
    // Sets the lit muzzle lights from the first free index at 4; the
    // indices used, first and end.
    void SetMuzzleLights(C3DDevice* device, int* first, int* end);
    void UpdatePartFrames();
    // The rig's frames back to its rest pose.
    void ResetRigPose();
    void Broadside(CShotEffectCount& entry, int n);
    void Hits(CHitEffectCount& entry, int n);
    BOOL UpdateStatePackage(CShipStateEffectPackage& package, float elapsed);
    void MakeStateEffect(CShipStateEffectPackage& package);
    CEffectObject* MakeCannonEffect(int row, int n);
    void StartStateSound(CShipStateEffectPackage& package);
    void FollowStateSound(CShipStateEffectPackage& package, float elapsed);
    void ReleaseStatePackage(CShipStateEffectPackage& package);
    void DestroyPackageEffect(CShipEffectPackageParam& package);
    BOOL SetUpShotPackage(CShipShotEffectPackage& package, int id);
    D3DXVECTOR4 StateSoundPosition(const CShipStateEffectPackage& package) const;

    int m_nCharacterId;
    DWORD m_dwShipType = 0;
    DWORD m_dwAppliedPaint = 0;
    DWORD m_dwPendingPaint = 0;
    DWORD m_dwRig = 0;
    DWORD m_dwSailChoiceA = kNoChoice;
    DWORD m_dwSailValueA = 0;
    DWORD m_dwEmblem = kNoChoice;
    DWORD m_dwSailChoiceB = kNoChoice;
    DWORD m_dwEmblemValue = 0;
    int m_nCurrentMotion = -1;
    BOOL m_bActive = TRUE;
    int m_nRigMode = 0;
    LONG m_nAppliedSecond = -1;
    LONG m_nPendingSecond = -1;
    BYTE m_byMastDamage = 0;
    int m_nSails = 0;
    int m_nFlags = 0;
    // The translucent sail pass, kept so that its list keeps its room.
    CAlphaSailRenderer m_sailPass;
    CModelObject m_rig;
    CRySailModel m_sails[kMaxSails];
    CRyShipFlagModel m_flags[kMaxFlags];
    CModelObject m_simpleRig;
    CModelData* m_pWaterLine = nullptr;
    CTextureSet* m_pHullTextures = nullptr;
    C3DResource* m_pHullTexture = nullptr;
    C3DResource* m_pSecondHullTexture = nullptr;
    CTextureSet* m_pSailTextures = nullptr;
    C3DResource* m_pSailTextureA = nullptr;
    C3DResource* m_pEmblemTexture = nullptr;
    C3DResource* m_pSailTextureB = nullptr;
    C3DResource* m_pBaseSailTextures = nullptr;
    CShipMuzzleLight m_muzzleLights[kMuzzleLights];
    int m_nNextMuzzleLight = 0;
    SShipFloatState m_float;
    CRyShipModelController m_controller;
    C3DResource* m_pEffectPositions = nullptr;
    // The held resource as effect positions (null when it is none).
    CShipEffectPosition* m_pPositions = nullptr;
    CRyShipModelRequest m_modelRequest{this};
    CRySailTextureRequest m_sailRequest{this};

    BOOL m_bHidden = FALSE;
    int m_nOptionRebuilds = 0, m_nRefreshes = 0;

    CCannonPositionArray m_cannons[4];
    CEffectObject* m_pWake1 = nullptr;
    CEffectObject* m_pWake2 = nullptr;
    CEffectObject* m_pSplash = nullptr;
    CEffectObject* m_pTypeEffect = nullptr;
    CWakeEffectConnector m_wakeConnector{this};
    CSplashEffectConnector m_splashConnector{this};
    CMagicEffectConnector m_magicConnector{this};
    BOOL m_bBattleBoost = FALSE;
    CShotEffectCountList m_shotCounts;
    CHitEffectCountList m_hitCounts;
    CShipStateEffectPackageMap m_statePackages;
    CShipShotEffectPackageMap m_shotPackages;
};

// The ship models of a scene by character id.
class CRyShipModelTable : public CModelObjectTable<CRyShipModel> {};

// With a stencil buffer: clears the stencil, draws every ship's water-line
// model into it (no depth or colour writes) and leaves the stencil test set
// so that what is drawn next (the ocean) shows only outside them; the
// caller turns the stencil test off after it. FALSE without a stencil
// buffer (nothing changed).
BOOL MaskShipWaterLines(C3DDevice* device, const CRyShipModelTable& ships);
