// The open-sea scene (field kind 0, scene 12) and its renderer. Beside what
// every field scene has, it owns the sea area grid, the ocean, the sky, the
// clouds, the colours, rain and snow, the lens flare, the coast, the beach
// waves, the storm, the shoals, six lights and a screen flash; it adds
// lightning and thunder, the sea-entry notices, the looping sounds of wind
// and weather, and the ship cursor.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/currentcontext.h"
#include "engine3d/core/light.h"
#include "engine3d/device/screenflash.h"
#include "scenes/fallparticles.h"
#include "scenes/mainscene.h"
#include "scenes/seacamera.h"
#include "world/battle/battlescene.h"
#include "world/sea/seaclouds.h"
#include "world/sea/seacolors.h"
#include "world/sea/seagrid.h"
#include "world/sea/seaweather.h"
#include "world/sea/shoal.h"
#include "world/sea/beachwave.h"
#include "world/sea/lensflare.h"
#include "world/sea/skymanager.h"
#include "world/sea/stormparticle.h"
#include "world/sea/ocean.h"
#include "world/terrain/lodterrain.h"

class CSeaScene;
class CCoreCharacter;

class CSeaRenderer : public CMainRenderer {
public:
    explicit CSeaRenderer(CSeaScene* scene);
    // This frame's collected objects, nearest first, become the drawn list,
    // the ships as DecideShipVisible chooses, their detail as
    // LimitShipDetail does.
    void Prepare() override;
    // Every ship while fewer than the "visible_model" option were accepted
    // this frame; beyond that only the own ship, the command target's and
    // the ships of a running sea battle. The ship is told.
    BOOL DecideShipVisible(CRyShipModel* ship);
    // The first "tex_model" ships of the drawn list, and those always drawn,
    // at full detail; the others reduced.
    void LimitShipDetail();
    // The sea's picture, pass after pass.
    void Render() override;
    // The coast with lights 0 and 2.
    void DrawTerrain(C3DDevice* device);
    // The objects chosen this frame, nearest first, up to the first one
    // farther than the distance from the camera.
    template <class F>
    void ForEachWithin(float distance, F&& f) const
    {
        for (auto it = m_sorted.rbegin(); it != m_sorted.rend() && -it->depth <= distance; ++it) {
            const auto* ship = dynamic_cast<const CRyShipModel*>(it->object);
            if (!ship || ship->IsActive()) f(it->object);
        }
    }

private:
    CSeaScene* m_pSeaScene;
};

// What all sea scenes share while the application runs: the wind (x, y, z,
// w) the sea's particles read through hook slot 0 (zero at start and after a
// sea scene ends) and the lightning strike rate.
class CSeaSceneShare : public CCurrentContext<CSeaSceneShare> {
public:
    D3DXVECTOR4 wind{0.0f, 0.0f, 0.0f, 0.0f};
    float strikeRate = 0.0f;
};
D3DXVECTOR4& SeaWindVector();

class CSeaScene : public CMainScene, public ISeaCameraHost, public IShipScene, public IBattleScene {
    DECLARE_DYNCREATE(CSeaScene)
public:
    enum { COPY_EFFECT_SLOTS = 33, BATTLE_AREA_EFFECT = 115, LIGHTNING_EFFECT = 21, LIGHTNING_LIGHT = 4 };
    // The after-images of the sea's effects.
    enum { COPY_EFFECT_FRAMES = 8 };
    static constexpr float kCopyEffectRadius = 50000.0f;
    enum {
        AFFAIR_SEA_ENTRY = 248,
        AFFAIR_SEA_STATE_B = 249,
        AFFAIR_SEA_STATE_A = 250,
        AFFAIR_SEA_STATE_A_TARGET = 251
    };
    enum { HUD_MASK = 1416, OVERLAY_MASK = 7135 };
    static constexpr float kStrikeNear = 200000.0f;
    static constexpr float kStrikeFar = 800000.0f;
    static constexpr float kThunderFar = 200000.0f;
    // How far from the camera ships show in the water's mirror, and through
    // and in its surface.
    static constexpr float kReflectionReach = 200000.0f;
    static constexpr float kRefractionReach = 150000.0f;

    CSeaScene();
    ~CSeaScene() override;

    int Create(C3DDevice* device, CGameMainFrame* frame, int parameter) override;
    int Destroy() override;
    void End() override;
    int Render3D(C3DDevice* device) override;
    void OnScreenSizeChange(int width, int height) override;
    int BeginRender(C3DDevice* device) override;
    void UpdateCursor() override;
    int IsSeaScene() override { return 1; }
    // The HUD's questions: the world cells around the ship, its map
    // position and the device.
    BOOL GetHudWorldCells(int n, POINT* out) override;
    POINT GetHudOwnMapPosition() override;
    BOOL IsSeaCameraAnimating() override { return m_pSeaCamera && m_pSeaCamera->IsTimedMoveRunning() ? TRUE : FALSE; }
    int CreateWorld() override;
    void UpdateWorld(float elapsed) override;
    int IntersectGround(const SPickRay& segment, D3DXVECTOR4* hit) override;
    float GetGroundHeight(float x, float z) override;
    int CanMoveTo(float x, float z) override;
    void OnFieldReady() override;
    // The ships: a drawable character's ship model is made once and bound to
    // it; released, it leaves the frame's lists and the table.
    int CreateCharacterModel(CCoreCharacter* character) override;
    int ReleaseCharacterModel(int id) override;
    C3DObject* GetMyShipModel() override;
    void UpdateCharacterModels() override;
    // The sea creatures of a character's ship.
    CRyOctopusList& GetSeaCreatures() { return m_creatures; }
    // With a stencil buffer: the ships' water-line models into the stencil,
    // and the stencil test set so that what follows (the ocean) is drawn
    // only outside them; false without one (nothing changed).
    bool MaskShipWaterLines(C3DDevice* device);
    // The running sea-battle area effect, or null.
    CEffectObject* GetBattleAreaEffect() const { return m_pBattleArea; }
    // Rebuilds the ocean and what depends on the ocean options.
    int CreateOcean(C3DDevice* device);
    int RecreateOcean(C3DDevice* device) override { return CreateOcean(device); }

    // The player's latitude (radians) and world map position.
    float GetLatitude() const;
    // How much the clouds cover the sun (0..1).
    float GetCloudCover() const;
    D3DXVECTOR4 GetMapPosition() const;
    // The world map coordinates of a point of the scene (x and z in
    // hundredths before the division by 100); FALSE without a grid.
    BOOL GetMapCoordinates(float x, float z, LONG& c1, LONG& c2) const;
    // The camera's far plane to the sky and the coast.
    void ApplyFarDistance() override;
    // A point a to b away from the camera (uniform over the ring's area
    // halved), at the clouds' base.
    D3DXVECTOR4 RandomPointAround(float a, float b) const;

    // The camera's view of the scene.
    bool GetCameraSubject(DWORD characterId, SSeaCameraSubject& out) const override;
    bool GetCameraAimPoint(D3DXVECTOR4& out) const override;
    bool CameFromOpenSea() const override;
    float GetCameraGroundHeight(float x, float z) override { return GetGroundHeight(x, z); }
    float GetSeaSurfaceHeight(float x, float z) override;
    // The ships float on the sea surface.
    float GetWaterHeight(float x, float z) override { return GetSeaSurfaceHeight(x, z); }
    bool IntersectCameraSegment(const D3DXVECTOR4& from, const D3DXVECTOR4& to) override;

    // The sea battle's effects and mines: the camera's watched target and
    // hit reaction, the scene's effects, 3D sounds and the ocean's height.
    // A new battle: its area ring is made again on the next frame.
    void RestartBattleArea();
    LONG GetWatchedTarget() override;
    void SetWatchedTarget(LONG id) override;
    int GetCameraReaction() override;
    void SetCameraReaction(int state, float strength) override;
    void PostBattleEffect(int effect, const D3DXMATRIX& transform) override;
    void PlayBattleSound3D(int sound, const D3DXVECTOR4& point) override;
    CEffectObject* CreateBattleEffect(int effect, const void* owner) override;
    BOOL GetBattleWaterHeight(float x, float z, float* height) override;

    // The ocean's questions: the published water, deep-water and shoal
    // colours, the sun's light, the weather's wind and the sun's glitter
    // under the clouds; the shoal mask map while one is loaded.
    D3DXVECTOR4 GetWaterColor() const override { return GetPublishedWaterColor(0); }
    D3DXVECTOR4 GetDeepWaterColor() const override { return GetPublishedWaterColor(1); }
    D3DXVECTOR4 GetShoalColor() const override { return GetPublishedWaterColor(2); }
    void GetLight(CParallelLight& light) const override { light = m_sunLight; }
    void GetWind(D3DXVECTOR4& wind) const override;
    float GetSunReflectionScale() const override;
    const CShoalTexture* GetShoalMap() const override;
    const CShoalTexture* GetShoalTexture() const override { return GetShoalMap(); }
    // The ocean's passes: what the water mirrors, what shows through it, the
    // shoals; in its draw what lies on its surface, the ships in it and the
    // coast line.
    void RenderReflection(C3DDevice* device) override;
    void RenderRefraction(C3DDevice* device) override;
    void RenderShoal(C3DDevice* device) override;
    void DrawOnSurface(C3DDevice* device) override;
    void DrawShipsInSurface(C3DDevice* device) override;
    void DrawCoastLine(C3DDevice* device) override;
    void RenderShadowCasters(C3DDevice* device) override;
    // Colour 0 water, 1 deep water, 2 shoals of the published colour set.
    D3DXVECTOR4 GetPublishedWaterColor(int index) const;

    // The own character's weather as the managers read it.
    SSeaWeather ReadWeather() const;

    CSeaSceneCamera* GetSeaCamera() const { return m_pSeaCamera; }
    CSeaAreaGrid* GetGrid() const { return m_pGrid.get(); }
    COcean* GetOcean() const { return m_pOcean.get(); }
    CSkyManager* GetSky() const { return m_pSky.get(); }
    CCloudManager* GetClouds() const { return m_pClouds.get(); }
    CLensFlare* GetLensFlare() const { return m_pLensFlare.get(); }
    CRyLODTerrain* GetTerrain() const { return m_pTerrain.get(); }
    CBeachWave* GetBeachWaves() const { return m_pBeachWaves.get(); }
    CStormParticle* GetStorm() const { return m_pStorm.get(); }
    CFallParticleManager* GetFallParticles() const { return m_pFall.get(); }
    CColorManager* GetColors() const { return m_pColors.get(); }
    CShoalModelSet& GetShoalModels() { return m_shoalModels; }
    CShoalMap& GetShoalMaskMap() { return m_shoalMap; }
    CScreenFlash& GetScreenFlash() { return m_flash; }
    CParallelLight& GetLight(int index) { return m_lights[index]; }
    CHemisphereLight& GetHemisphereLight() { return m_hemisphere; }
    const D3DXVECTOR4& GetAmbient() const { return m_ambient; }
    float GetFlashStrength() const { return m_fFlash; }
    void SetFlashStrength(float strength) { m_fFlash = strength; }
    // The strike rate all sea scenes share.
    static float& StrikeRate();
    // A depth clear between the sky and the world.
    void ClearDepth(C3DDevice* device) { ClearDevice(device, D3DCLEAR_ZBUFFER); }

private:
    void LoadShoals();
    void UpdateLightning(float dt, CCoreCharacter* own);
    void SetLights();
    void RequestAmbientLoops(CCoreCharacter* own);
    void UpdateBattleArea();
    // The camera moves the magic scripts asked the scene's director for:
    // the sequence orbits the target's ship, the hold looks at it.
    void RunCameraDirector();
    // The own character's ship, else null.
    CRyShipModel* OwnShip();
    // Draws the ships within the distance of the camera, the own ship always
    // (all: every collected object within it).
    void DrawShipsWithin(C3DDevice* device, float distance, bool all);
    static void WindHook(D3DXVECTOR4* out, const D3DXVECTOR4* position);

    D3DXVECTOR4 m_ambient{0.5f, 0.5f, 0.5f, 1.0f};
    CParallelLight m_lights[5];
    CHemisphereLight m_hemisphere;
    float m_fFlash = 0.0f;
    CScreenFlash m_flash;
    CSeaSceneCamera* m_pSeaCamera = nullptr;
    std::unique_ptr<CSeaAreaGrid> m_pGrid;
    COceanPtr m_pOcean;
    CParallelLight m_sunLight;
    std::unique_ptr<CSkyManager> m_pSky;
    std::unique_ptr<CCloudManager> m_pClouds;
    std::unique_ptr<CLensFlare> m_pLensFlare;
    CShoalModelSet m_shoalModels;
    CShoalMap m_shoalMap;
    std::unique_ptr<CRyLODTerrain> m_pTerrain;
    std::unique_ptr<CBeachWave> m_pBeachWaves;
    std::unique_ptr<CStormParticle> m_pStorm;
    std::unique_ptr<CFallParticleManager> m_pFall;
    std::unique_ptr<CColorManager> m_pColors;
    CEffectObject* m_pBattleArea = nullptr;
    CRyOctopusList m_creatures;
    // The shared sail and flag resources are held while the scene lives.
    BOOL m_bShipResourcesPinned = FALSE;
    C3DDevice* m_pDevice = nullptr;
    // The compass map's cells of every frame, kept for their room.
    std::vector<SSeaCell> m_hudCells;
};
