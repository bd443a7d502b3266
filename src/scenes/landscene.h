// The land scene (scene 11): the player walks in a town or another land
// field. It loads the field's ground and environment file (fogs, lights,
// shadow, far clouds, the flat ocean where the field has sea, ambient sounds
// and placed effects), keeps the models of the characters in sight, lights
// them with the field's lights, answers the ground queries of the
// characters and the camera, and draws through the land renderer.
#pragma once

#include <memory>
#include <vector>

#include "scenes/fieldrender.h"
#include "scenes/fieldworld.h"
#include "scenes/landcamera.h"
#include "scenes/mainscene.h"

class CLandScene;
class CLensFlare;

// The land renderer: characters hidden by an occluder or not chosen are
// not drawn; the lit characters after the plain objects, the ocean between
// the passes, the shadows, the effects and the lens flare.
class CLandRenderer : public CMainRenderer {
public:
    explicit CLandRenderer(CLandScene* scene);
    void Prepare() override;
    void Render() override;
    // The ground's occluders among this frame's objects.
    const std::vector<COcclusion*>& GetOccluders() const { return m_occluders; }

private:
    // The own character's shadow on the ground's receivers, then every
    // other drawn character's.
    void DrawShadows(C3DDevice* device);

    CLandScene* m_pLand;
    std::vector<COcclusion*> m_occluders;
    std::vector<C3DObject*> m_lit;
    std::vector<C3DObject*> m_plain;
};

// What the shadow needs of a character model; false for other objects.
bool MakeShadowCaster(C3DObject* object, SShadowCaster* out);
// The character shadows: the own character's projected onto the ground's
// receivers near it (own given and the shadow projects), then a blob under
// every other drawn character model (and the own one without the projected
// shadow) with the strength times its fade, when the strength is above 0.
void DrawCharacterShadows(C3DDevice* device, CShadow& shadow, const std::vector<C3DObject*>& drawn, C3DObject* own,
                          CRyGround* ground, float fixedStrength);

// The ground queries the land and building scenes share.
class CGroundScene : public CMainScene, public ILandCameraScene {
public:
    // The scene's models go with the field.
    void End() override;
    // The visible character models, the fixed models and the ground's parts
    // through the scene's renderer.
    int Render3D(C3DDevice* device) override;
    // A loaded character gets its model from the table, made when missing,
    // and wears it.
    int CreateCharacterModel(CCoreCharacter* character) override;
    int ReleaseCharacterModel(int id) override;
    // Whether an object is one of the scene's character models.
    bool IsCharacterModel(C3DObject* object);
    int IntersectGround(const SPickRay& ray, D3DXVECTOR4* hit) override;
    // The floor, raised to the top of a ground model found higher.
    float GetGroundHeight(float x, float z) override;
    int CanMoveTo(float, float) override { return 1; }
    C3DObject* GetMyCharacterModel() override;
    // The own character's height (its model's world y; 0 without one).
    float GetOwnHeight();
    void ClampToField(D3DXVECTOR4* position) override;
    CRyGround* GetGround() const override { return m_pGround.get(); }

    // ILandCameraScene
    bool HitGround(const D3DXVECTOR4& start, const D3DXVECTOR4& end, D3DXVECTOR4* hit) override;
    float GroundHeight(float x, float z) override { return GetGroundHeight(x, z); }
    bool ModelsTouch(const D3DXVECTOR4& a, const D3DXVECTOR4& b, const D3DXVECTOR4& c) override;
    bool GetMyModelEyeHeight(float* height) override;
    float GetBackBufferAspect() override;

protected:
    // The visible characters' models, the fixed models and the ground's
    // parts to the renderer.
    void QueueObjects(CMainRenderer* renderer);
    // The field's seagulls, where the scene shows them.
    virtual void QueueSeagulls(CMainRenderer*) {}
    // Every model of the table leaves the renderer's lists and is deleted.
    void ReleaseCharacterModels();
    // The motions of the common actions of a set of body types (first
    // 0, count of them) are held while the field lasts: set 1 for towns and
    // buildings, set 2 for the battle fields; 0 none.
    enum { MOTIONS_NONE = 0, MOTIONS_TOWN = 1, MOTIONS_BATTLE = 2 };
    void PreloadMotions(int set);
    void ReleaseMotions();

    C3DDevice* m_pDevice = nullptr;
    // Opens the field's environment file and reads what the use needs;
    // false when it is missing, of another ground set, or damaged.
    bool ReadEnvironment(SFieldEnvironment::EUse use, CFieldEnvironmentFile& file, SFieldEnvironment& env);
    // The emitters to the sound set, the placed effects to the effect
    // managers, the ground's words to the ground.
    bool PlaceFromFile(const SFieldEnvironment& env, CFieldEnvironmentFile& file, bool foamOn);

    std::unique_ptr<CRyGround> m_pGround;
    int m_nMotionSet = MOTIONS_NONE;
};

class CLandScene : public CGroundScene {
    DECLARE_DYNCREATE(CLandScene)
public:
    CLandScene();
    ~CLandScene() override;

    int Create(C3DDevice* device, CGameMainFrame* frame, int parameter) override;
    int Destroy() override;
    int CreateWorld() override;
    void UpdateWorld(float elapsed) override;
    int BeginRender(C3DDevice* device) override;
    void SetCharacterLight(C3DDevice* device, const D3DXVECTOR4& position, float intensity) override;
    int ApplyGraphicsSettings(int value) override;
    // The town map or the open land's HUD parts, and the overlays.
    void OnFieldReady() override;
    // The HUD parts of a town with a map and of the open land, and the
    // overlays the land shows.
    enum : DWORD { HUD_TOWN_PARTS = 64, HUD_LAND_PARTS = 512, OVERLAY_MASK = 1215 };

    // The lighting of the characters on the device (lights 1 and 2 the
    // field's second and third) and off.
    void SetLighting(C3DDevice* device, BOOL on);
    // The flat ocean's questions: its mirror and what shows through it as
    // the "landreflect" and "landrefract" options say, the sun on it, the
    // field's fourth light and its fade distance.
    BOOL IsReflectionOn() const override;
    BOOL IsRefractionOn() const override;
    BOOL IsSunOn() const override { return TRUE; }
    void GetLight(CParallelLight& light) const override { light = m_env.lights[3]; }
    float GetFadeDistance() const override { return m_env.fadeDistance; }
    // The water's mirror holds the far clouds, the ground and the gulls;
    // through it show the far clouds and the ground.
    void RenderReflection(C3DDevice* device) override;
    void RenderRefraction(C3DDevice* device) override;

    CLandFieldEnvironment& GetEnvironment() { return m_env; }
    CLensFlare* GetLensFlare() const { return m_pFlare.get(); }
    BOOL IsLightingOn() const { return m_bLighting; }

protected:
    void QueueSeagulls(CMainRenderer* renderer) override;

private:
    // The far clouds, then the ground's parts (and the gulls) through an
    // object renderer of the pass's own.
    void DrawIntoWater(C3DDevice* device, bool gulls);

    CLandFieldEnvironment m_env;
    std::unique_ptr<CLensFlare> m_pFlare;
    BOOL m_bLighting = FALSE;
    // The water passes' object renderer, kept for its room.
    C3DObjectRenderer m_waterPass;
};
