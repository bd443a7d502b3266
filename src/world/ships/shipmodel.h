// The ships of the sea: the model of a character's ship, the scene's table
// of them by character id, and the sea creatures that cling to ships.
// Placeholder: until ships are built, a ship model has no model data: it is
// loaded at once with a fixed hull box (its bounding box and pick box), it
// follows its character's position and heading, keeps the appearance, sail
// mode, effects and hits it is given, counts its draws and refreshes, and draws
// nothing. A sea creature keeps its row and counts its updates and attacks;
// the ship textures are a switch.
#pragma once

#include <memory>
#include <vector>

#include "engine3d/models/modelobject.h"
#include "engine3d/models/modeltable.h"
#include "world/characters/charaworld.h"

class IOceanEnvironment;

class alignas(16) CRyShipModel : public CModelObject, public ICharaShipModel {
public:
    // The stand-in hull: half its beam, half its length, its height (the
    // keel at the water line).
    static constexpr float kHalfBeam = 600.0f;
    static constexpr float kHalfLength = 2000.0f;
    static constexpr float kHeight = 2200.0f;

    explicit CRyShipModel(int characterId);
    // Lets go of its character first.
    ~CRyShipModel() override;

    int GetCharacterId() const { return m_nCharacterId; }
    CRyCharacter* GetCharacter() const { return m_pCharacter; }
    // The scene the ship sails in.
    void SetScene(IOceanEnvironment* scene) { m_pScene = scene; }
    IOceanEnvironment* GetScene() const { return m_pScene; }
    BOOL IsLoaded() const { return TRUE; }
    BOOL IsHidden() const { return m_bHidden; }
    // Builds again what depends on the ocean options, and the parts of its
    // appearance.
    void RecreateOptionParts() { ++m_nOptionRebuilds; }
    void RefreshParts() { ++m_nRefreshes; }

    // ---- What the character asks ------------------------------------------------
    void SetCharacter(CRyCharacter* character) override { m_pCharacter = character; }
    void SetSailMode(int mode) override { m_nSailMode = mode; }
    void Hide() override { m_bHidden = TRUE; }
    // Shown again, placed at its character's position facing its heading.
    void Update(float dt) override;
    void ApplyShipAppearance(BYTE b4, BYTE b5, LONG value, BYTE b6, BYTE identityByte, DWORD colour) override;
    int StartEffect(int effect) override;
    // The segment meets the hull box placed by the world matrix.
    BOOL HitTest(const SPickRay& segment) override;
    // The middle of the hull box on the screen.
    BOOL ProjectToScreen(const CCamera& camera, UINT width, UINT height, float screen[4]) override;
    // A hit rocks the ship along the direction.
    void AddHitImpulse(const D3DXVECTOR4& direction)
    {
        m_lastImpulse = direction;
        ++m_nImpulses;
    }

    // ---- What the renderers ask -------------------------------------------------
    int IsVisible(C3DDevice* device, float* depth) override;
    void DrawOpaque(C3DDevice*) override { ++m_nOpaqueDraws; }
    void DrawTranslucent(C3DDevice*) override { ++m_nTranslucentDraws; }
    void GetBoundingBox(D3DXVECTOR4* minimum, D3DXVECTOR4* maximum) override;

    // The renderer's choices for this frame: drawn or not, and at reduced
    // detail.
    void SetShown(BOOL shown) { m_bShown = shown; }
    BOOL IsShown() const { return m_bShown; }
    void SetReducedDetail(BOOL reduced) { m_bReduced = reduced; }
    BOOL IsReducedDetail() const { return m_bReduced; }

    int GetSailMode() const { return m_nSailMode; }
    int GetLastEffect() const { return m_nLastEffect; }
    DWORD GetColour() const { return m_dwColour; }
    int GetOptionRebuildCount() const { return m_nOptionRebuilds; }
    int GetRefreshCount() const { return m_nRefreshes; }
    int GetOpaqueDrawCount() const { return m_nOpaqueDraws; }
    int GetImpulseCount() const { return m_nImpulses; }
    const D3DXVECTOR4& GetLastImpulse() const { return m_lastImpulse; }

private:
    int m_nCharacterId;
    CRyCharacter* m_pCharacter = nullptr;
    IOceanEnvironment* m_pScene = nullptr;
    BOOL m_bHidden = FALSE;
    BOOL m_bShown = TRUE;
    BOOL m_bReduced = FALSE;
    int m_nSailMode = 0;
    BYTE m_byLook[4] = {};
    LONG m_nLookValue = 0;
    BYTE m_byIdentity = 0;
    DWORD m_dwColour = 0;
    int m_nLastEffect = -1;
    D3DXVECTOR4 m_lastImpulse{0.0f, 0.0f, 0.0f, 0.0f};
    int m_nImpulses = 0;
    int m_nOptionRebuilds = 0, m_nRefreshes = 0, m_nOpaqueDraws = 0, m_nTranslucentDraws = 0;
};

// The sail, flag and hull textures of every ship kind: loaded (1) while a
// sea scene lives, released (0) when it ends; whether they are loaded.
void ShipTextureResources(int load);
BOOL AreShipTexturesLoaded();

// The ship models of a scene by character id.
class CRyShipModelTable : public CModelObjectTable<CRyShipModel> {};

// A sea creature of a character's ship: the model and behaviour numbers of
// its row of the creature table.
class CRyOctopus {
public:
    CRyOctopus(int characterId, int model, int behaviour, int row)
        : m_nCharacterId(characterId), m_nModel(model), m_nBehaviour(behaviour), m_nRow(row)
    {}
    void Update(float dt) { m_fTime += dt; }
    void Draw(C3DDevice*) {}
    // Plays its attack.
    void Attack() { ++m_nAttacks; }
    int GetCharacterId() const { return m_nCharacterId; }
    int GetModel() const { return m_nModel; }
    int GetBehaviour() const { return m_nBehaviour; }
    int GetRow() const { return m_nRow; }
    float GetTime() const { return m_fTime; }
    int GetAttackCount() const { return m_nAttacks; }

private:
    int m_nCharacterId, m_nModel, m_nBehaviour, m_nRow;
    float m_fTime = 0.0f;
    int m_nAttacks = 0;
};

// The sea creatures of a scene.
class CRyOctopusList {
public:
    void Add(int characterId, int model, int behaviour, int row);
    int CountFor(int characterId) const;
    void RemoveFor(int characterId);
    void Clear() { m_creatures.clear(); }
    void Update(float dt);
    int GetCount() const { return static_cast<int>(m_creatures.size()); }
    const CRyOctopus& GetAt(int index) const { return *m_creatures[static_cast<size_t>(index)]; }

private:
    std::vector<std::unique_ptr<CRyOctopus>> m_creatures;
};
