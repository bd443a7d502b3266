// The floating mines of a sea battle: the server says where a mine lies,
// who dropped it, its size and state, and when it explodes or goes. Each
// mine is one shared model bobbing on the waves: a dropped mine falls from
// deck height tilted across its ship, splashes into the water and rights
// itself as it floats; a marker effect shows it while it exists.
#pragma once

#include <functional>
#include <map>
#include <memory>

#include "common/currentcontext.h"
#include "d3d9/d3dx9.h"
#include "game/battle/battlenotices.h"
#include "win32/windef.h"

class C3DDevice;
class CEffectObject;
class CModelObject;
class IBattleScene;

class CMine {
public:
    static constexpr float kFallRate = 980.0f;
    enum { MARKER_DROPPING = 180, MARKER_FLOATING = 113, SPLASH_EFFECT = 111 };

    CMine() = default;
    ~CMine() { StopEffect(); }
    CMine(const CMine&) = delete;
    CMine& operator=(const CMine&) = delete;

    void SetObjectId(LONG id) { m_nObjectId = id; }
    LONG GetObjectId() const { return m_nObjectId; }
    void SetSizeValue(LONG value) { m_nSizeValue = value; }
    LONG GetSizeValue() const { return m_nSizeValue; }
    void SetState(LONG value) { m_nState = value; }
    LONG GetState() const { return m_nState; }
    // Not dropping any more: upright at height 0.
    void SetDropping(BOOL dropping);
    BOOL IsDropping() const { return m_bDropping; }
    // The owner; a dropping mine then hangs tilted 90° across the owner's
    // heading one and a half hull heights up.
    void SetOwner(LONG id);
    LONG GetOwner() const { return m_nOwner; }
    // Takes x and z.
    void SetPosition(const float position[4]);
    // A mine re-sent while it already floats: at height 0 without rotation.
    void SettleOnWater();
    const D3DXVECTOR4& GetPosition() const { return m_vPosition; }
    const D3DXQUATERNION& GetOrientation() const { return m_qOrientation; }
    float GetWaterHeight() const { return m_fWaterHeight; }
    float GetSpeed() const { return m_fSpeed; }
    D3DXMATRIX GetTransform() const;
    void StopEffect();
    CEffectObject* GetEffect() const { return m_pEffect; }
    // One step on the water: the model's width and height, the water
    // height under the mine and the frame time.
    void FloatStep(IBattleScene* scene, float width, float height, float water, float dt);

private:
    LONG m_nObjectId = 0;
    LONG m_nOwner = 0;
    LONG m_nSizeValue = 0;
    LONG m_nState = 0;
    BOOL m_bDropping = FALSE;
    D3DXQUATERNION m_qOrientation{0.0f, 0.0f, 0.0f, 1.0f};
    D3DXVECTOR4 m_vPosition{0.0f, 0.0f, 0.0f, 1.0f};
    float m_fWaterHeight = 0.0f;
    float m_fSpeed = 0.0f;
    CEffectObject* m_pEffect = nullptr;
};

// The explosion effect of a mine's size value: 147 for 0 to 4, 112 for 5 to
// 9, 148 beyond.
int MineExplosionEffect(LONG sizeValue);
// The explosion at a place, turned by a random angle about the vertical.
void PlayMineExplosion(IBattleScene* scene, const float position[4], LONG sizeValue);

// The mines of the running battle and their shared model. The application
// owns it beside the sea battle state and hands it to the sea battle's
// handler, whose notices place, arm, remove and explode the mines; the sea
// scene draws it.
class CSeaBattleMines final : public CCurrentContext<CSeaBattleMines>, public IBattleMines {
public:
    CSeaBattleMines();
    ~CSeaBattleMines();

    // The mine record: the placing character (m_nID), the mine's id
    // (m_nValue), its size value (m_nByteValue), the flag byte's high nibble
    // (it lies on the water already) and low nibble (its state), and its
    // position.
    void PlaceMine(const CBFMineNotifyObj& notice, BOOL settle) override;
    BOOL ArmMine(LONG id) override;
    void RemoveMine(LONG id) override;
    // The explosion plays in the battle effects' scene.
    void ExplodeMine(LONG id, BOOL ownBattle, const float position[4]) override;

    // Finds or makes the mine; the place flag says it lies on the water
    // already (not dropping).
    CMine& AddOrUpdateMine(LONG id, LONG sizeValue, BOOL placeFlag);
    CMine* FindMine(LONG id);
    void DeleteAll();
    size_t GetCount() const { return m_mines.size(); }
    const std::map<LONG, std::unique_ptr<CMine>>& GetMines() const { return m_mines; }

    // The mine value of the start-up record: the low half numbers the
    // mine model, the high half its texture set.
    void SetModelValue(DWORD value) { m_dwModelValue = value; }
    // The shared model: model and texture-set resources by that value.
    void LoadModel();
    void RemoveModel();
    CModelObject* GetModel() const { return m_pModel.get(); }
    // The model's box width and height (0 without a model).
    void GetModelExtent(float* width, float* height) const;
    // The frame: every mine that is dropping or has a state floats on the
    // scene's water (nothing without an ocean).
    void Update(IBattleScene* scene, float dt);

    // Draws every mine that is dropping or has a state with the shared
    // model, clockwise faces culled; before each the pass may set its clip
    // or fade for that mine (the sea scene's mirror and refraction).
    void DrawMines(C3DDevice* device, const std::function<void(const CMine&)>& beforeEach = {});

private:
    std::map<LONG, std::unique_ptr<CMine>> m_mines;
    std::unique_ptr<CModelObject> m_pModel;
    DWORD m_dwModelValue = 0;
};

CSeaBattleMines& GetSeaBattleMines();
