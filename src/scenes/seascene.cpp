/*
 * Builds, updates, lights and draws the sea field with its sky, clouds, ocean, coast and ships.
 * Create loads the area grid and CreateWorld the visible parts; End and Destroy take them down.
 * Each frame UpdateWorld reads the own character's weather and hands it to the parts. BeginRender
 * then sets the lights, collects the ships and runs the ocean's texture passes, and Render3D has
 * CSeaRenderer draw the picture. Positions are local to the grid's origin, which is added for
 * world map values. Many parts may be null and are tested before use.
 */
#include "scenes/seascene.h"

#include <algorithm>
#include <cmath>

#include "data/clientflags.h"
#include "data/datacontext.h"
#include "data/gamecore.h"
#include "draw2d/drawmanagers.h"
#include "engine3d/device/device.h"
#include "engine3d/particles/particlehooks.h"
#include "engine3d/core/random.h"
#include "engine3d/core/math3d.h"
#include "game/affairs/affairstack.h"
#include "game/model/battlestate.h"
#include "game/commands/commandcontroller.h"
#include "hud/hudmanagers.h"
#include "hud/parts/kompasmap.h"
#include "scenes/magicmanager.h"
#include "world/field/rymap.h"
#include "scenes/scenehost.h"
#include "settings/options.h"
#include "world/characters/characontroller.h"
#include "world/characters/rycharacter.h"
#include "world/battle/battlelog.h"
#include "world/battle/battletargetinfo.h"
#include "world/battle/beffect.h"
#include "world/battle/mines.h"
#include "settings/sound/soundsystem.h"

IMPLEMENT_DYNCREATE(CSeaScene, CMainScene)

namespace {

// A sea battle runs: its mines are drawn.
bool SeaBattleRunning() { return GetSeaBattleState().IsActive(); }

}  // namespace

namespace {

constexpr float kPi = 3.14159265f;

// The own character once the server has named it.
CCoreCharacter* OwnCharacter()
{
    // Id 0 counts as no character, so callers need just one null test.
    CGameCore* core = CDataContext::Current().GetGameCore();
    CCoreCharacter* own = core ? core->GetMyCharacter() : nullptr;
    return own && own->GetId() != 0 ? own : nullptr;
}

const CCoreCharacter* FindShipCharacter(DWORD id)
{
    // Id 0 stands for the own character, as the camera's questions use it. Callers that mean "no
    // target" by 0 must sort it out first.
    if (id == 0) return OwnCharacter();
    CGameCore* core = CDataContext::Current().GetGameCore();
    return core ? core->FindCharacter(static_cast<int>(id)) : nullptr;
}

// The ship model a character sails.
CRyShipModel* ShipOf(const CCoreCharacter* character)
{
    // Casting a null pointer gives null, so a missing character, another character class and
    // another model class all end in the same null answer.
    const auto* chara = dynamic_cast<const CRyCharacter*>(character);
    return chara ? dynamic_cast<CRyShipModel*>(chara->GetShipModel()) : nullptr;
}

CRyMap* SceneMap()
{
    ISceneHost* host = GetSceneHost();
    return host ? host->GetSceneMap() : nullptr;
}

int SeaOption(CGameOptions::SeaOption option) { return GetGameOptions().GetSeaOption(option); }

D3DXVECTOR4 Lerp(const D3DXVECTOR4& a, const D3DXVECTOR4& b, float t)
{
    // t is not clamped: 0 gives a, 1 gives b, and values outside go beyond them.
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t};
}

D3DXVECTOR4 Times(const D3DXVECTOR4& a, const D3DXVECTOR4& b) { return {a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w}; }

// Leaves w alone, so dimming a colour does not change its alpha.
D3DXVECTOR4 Scaled(const D3DXVECTOR4& v, float s) { return {v.x * s, v.y * s, v.z * s, v.w}; }

D3DCOLORVALUE ToColour(const D3DXVECTOR4& v) { return {v.x, v.y, v.z, v.w}; }
D3DXVECTOR4 FromColour(const D3DCOLORVALUE& c) { return {c.r, c.g, c.b, c.a}; }

// The lens flare's elements: kind, position, two values and the colour
// (alpha below 0: the sky's sun colour).
struct SFlareElement {
    int kind;
    float position, first, second;
    D3DXVECTOR4 colour;
};
const D3DXVECTOR4 kSun(-1.0f, -1.0f, -1.0f, -1.0f);
const SFlareElement kFlare[12] = {
    {4, 0.78f, 1.5f, 0.07f, kSun},
    {4, 0.67f, 0.7f, 0.07f, kSun},
    {1, 0.56f, 1.0f, 0.1f, {1.0f, 0.1f, 0.1f, 1.0f}},
    {3, 0.48f, 0.3f, 0.7f, kSun},
    {3, 0.37f, 0.2f, 0.7f, kSun},
    {4, 0.25f, 0.6f, 0.05f, {0.1f, 0.6f, 1.0f, 1.0f}},
    {2, 0.21f, 0.8f, 0.19f, {0.1f, 0.6f, 1.0f, 1.0f}},
    {4, 0.21f, 1.2f, 0.07f, {1.0f, 0.1f, 0.1f, 1.0f}},
    {2, 0.1f, 0.2f, 0.5f, {1.0f, 1.0f, 1.0f, 1.0f}},
    {5, 0.0f, 1.6f, 0.5f, {0.5f, 0.0f, 0.0f, 1.0f}},
    {1, -0.18f, 0.7f, 0.05f, {1.0f, 1.0f, 0.1f, 1.0f}},
    {4, -0.36f, 1.5f, 0.03f, kSun},
};

}  // namespace

// Held outside the scene because WindHook gets no scene pointer and still has to reach the value.
D3DXVECTOR4& SeaWindVector() { return CSeaSceneShare::Current().wind; }

float& CSeaScene::StrikeRate() { return CSeaSceneShare::Current().strikeRate; }

void CSeaScene::WindHook(D3DXVECTOR4* out, const D3DXVECTOR4*)
{
    if (out) *out = SeaWindVector();
}

CSeaScene::CSeaScene()
{
    // Grey holds until SetLights works out the real colours. The lightning light starts black and
    // gets its colour from UpdateLightning.
    const D3DCOLORVALUE grey{0.5f, 0.5f, 0.5f, 1.0f};
    m_lights[0] = CParallelLight(D3DXVECTOR4(1.0f, -1.0f, -1.0f, 0.0f), grey, grey);
    for (int i = 1; i < 4; ++i) m_lights[i] = CParallelLight(D3DXVECTOR4(0.0f, -1.0f, 0.0f, 0.0f), grey, grey);
    m_lights[LIGHTNING_LIGHT] =
        CParallelLight(D3DXVECTOR4(0.0f, -1.0f, 0.0f, 0.0f), D3DCOLORVALUE{0, 0, 0, 0}, D3DCOLORVALUE{0, 0, 0, 0});
    m_hemisphere.direction = D3DXVECTOR4(0.0f, 1.0f, 0.0f, 0.0f);
}

CSeaScene::~CSeaScene() = default;

int CSeaScene::Create(C3DDevice* device, CGameMainFrame* frame, int parameter)
{
    m_pDevice = device;
    // The camera takes the scene both as its scene and as the host that answers its questions.
    // m_pSeaCamera is a second, typed pointer to the object handed to SetCamera.
    m_pSeaCamera = new CSeaSceneCamera(this, this);
    SetCamera(m_pSeaCamera);
    if (!CMainScene::Create(device, frame, parameter)) return 0;
    m_pGrid = std::make_unique<CSeaAreaGrid>();
    CRyMap* map = SceneMap();
    // Without a map or a loaded grid the scene cannot place anything, so creation fails here,
    // before a renderer exists.
    if (!map || !m_pGrid->Load(*map)) return 0;
    SetRenderer(std::make_unique<CSeaRenderer>(this));
    return 1;
}

int CSeaScene::Destroy()
{
    // Device resources go first, while the device pointer can still be passed; the reset then
    // frees the object.
    if (m_pSky) m_pSky->Destroy(m_pDevice);
    m_pSky.reset();
    if (m_pClouds) m_pClouds->Release(m_pDevice);
    m_pClouds.reset();
    if (m_pFall) m_pFall->Release(m_pDevice);
    m_pFall.reset();
    m_pLensFlare.reset();
    // release() gives up ownership before the call, so the pointer cannot free the ocean a second
    // time.
    DestroyOcean(m_pOcean.release(), m_pDevice);
    m_pBeachWaves.reset();
    if (m_pTerrain) m_pTerrain->Destroy(m_pDevice);
    m_pTerrain.reset();
    m_pGrid.reset();
    if (m_pColors) m_pColors->Release();
    m_pColors.reset();
    if (m_pStorm) m_pStorm->Destroy();
    m_pStorm.reset();
    m_shoalModels.Release();
    m_shoalMap.Release();
    // The scene does not delete the effect; it starts the fade and forgets the pointer.
    if (m_pBattleArea) m_pBattleArea->StartFade();
    m_pBattleArea = nullptr;
    GetShipModels().DeleteAll();
    // The flag pairs each pin with one unpin, although both End and Destroy come through here.
    if (m_bShipResourcesPinned) CRyShipModel::PinSharedShipResources(0);
    m_bShipResourcesPinned = FALSE;
    m_creatures.Clear();
    GetBEffectScheduler().Stop(this);
    GetBattleLog().Detach(this);
    GetSeaBattleState().Clear();
    SeaWindVector() = D3DXVECTOR4(0.0f, 0.0f, 0.0f, 0.0f);
    // The hook is taken out so that particles stop asking for a sea wind once the scene is gone.
    CParticleVectorHooks::Current().Set(0, nullptr);
    // The main scene's destroy deletes the scene.
    return CMainScene::Destroy();
}

// Stops what is tied to running play but leaves sky, ocean and terrain to Destroy. Ship effects
// and sounds are stopped before the models are deleted, as they are reached through the models.
void CSeaScene::End()
{
    // Every ship's wakes, splash and state sounds stop with the scene.
    GetShipModels().ForEach([](CRyShipModel* ship) {
        ship->StopContinuousEffects();
        ship->StopStateSounds();
    });
    if (m_bShipResourcesPinned) CRyShipModel::PinSharedShipResources(0);
    m_bShipResourcesPinned = FALSE;
    CMainScene::End();
    GetBEffectScheduler().Stop(this);
    GetBattleLog().Detach(this);
    GetBattleLog().SetEnabled(FALSE);
    GetShipModels().DeleteAll();
    m_creatures.Clear();
    CParticleVectorHooks::Current().Set(0, nullptr);
}

void CSeaScene::LoadShoals()
{
    if (!m_pGrid) return;
    const SSeaCell origin = m_pGrid->GetOriginCell();
    // Option 2 loads models and option 1 a texture map; other values leave the sea without shoals.
    // Loading does not release the other kind, so CreateOcean releases both before it calls again.
    switch (SeaOption(CGameOptions::OCEAN_SHOAL)) {
    case 2:
        m_shoalModels.Load(m_pDevice, {2560000.0f, 5000.0f, 2560000.0f, 1.0f}, {0.0f, -5000.0f, 0.0f, 1.0f}, origin.x,
                           origin.z);
        break;
    case 1:
        m_shoalMap.Load(m_pDevice ? m_pDevice->GetDevice() : nullptr, {2560000.0f, 5000.0f, 2560000.0f, 1.0f},
                        {0.0f, 0.0f, 0.0f, 1.0f}, origin.x, origin.z);
        break;
    default: break;
    }
}

int CSeaScene::CreateWorld()
{
    if (!CMainScene::CreateWorld()) return 0;
    const D3DCOLORVALUE grey{0.5f, 0.5f, 0.5f, 1.0f};
    m_lights[0] = CParallelLight(D3DXVECTOR4(1.0f, -1.0f, -1.0f, 0.0f), grey, grey);
    if (m_pDevice) m_pDevice->SetLight(0, &m_lights[0]);
    for (int i = 1; i < 4; ++i) m_lights[i].direction = D3DXVECTOR4(0.0f, -1.0f, 0.0f, 0.0f);

    m_pColors = std::make_unique<CColorManager>();
    if (!m_pColors->Create()) return Fail("ColorManager.Create Error");
    m_pTerrain = std::make_unique<CRyLODTerrain>();
    if (!m_pTerrain->Create(m_pDevice)) return Fail("LODTerrain.Create Error");
    // The terrain learns the grid's origin cell here, so BeginRender can later give it local
    // cells.
    if (m_pGrid) m_pTerrain->SetOrigin(m_pGrid->GetOriginCell().x, m_pGrid->GetOriginCell().z);
    LoadShoals();
    // The ocean is given the scene to ask for lights, wind and passes. A null ocean does not stop
    // the creation; its users test for it.
    m_pOcean.reset(::CreateOcean(m_pDevice, this));
    m_pSky = std::make_unique<CSkyManager>();
    if (!m_pSky->Create(m_pDevice)) return Fail("Sky.Create Error");
    m_pClouds = std::make_unique<CCloudManager>();
    // The clouds need the camera's far plane, so the camera must exist by now; Create made it.
    if (!m_pClouds->Create(m_pDevice, m_pSeaCamera->GetFar(), SeaOption(CGameOptions::CLOUD_BLENDING)))
        return Fail("Clouds.Create Error");
    m_pFall = std::make_unique<CFallParticleManager>();
    if (!m_pFall->Create(m_pDevice, GetGameOptions().GetParticleSetting() == CGameOptions::PARTICLE_HIGHEST))
        return Fail("FallParticle.Create Error");
    // The flare is an extra: if it cannot be created, that is traced and the scene goes on without
    // it.
    if (SeaOption(CGameOptions::LENS) != 0) {
        m_pLensFlare = std::make_unique<CLensFlare>();
        if (m_pLensFlare->Create(m_pDevice, 1.0f)) {
            D3DXVECTOR4 sun;
            // The sun colour is read once here and copied into the elements marked by a negative
            // alpha. A flare keeps that colour for the life of the scene.
            m_pSky->GetSunColour(sun);
            for (const SFlareElement& e : kFlare)
                m_pLensFlare->AddElement(static_cast<DWORD>(e.kind), e.position, e.first, e.second,
                                         e.colour.w < 0.0f ? sun : e.colour);
        } else {
            Trace("LensFlare.Create Error");
            m_pLensFlare.reset();
        }
    }
    if (SeaOption(CGameOptions::OCEAN_WAVE) != 0 && m_pTerrain) {
        m_pBeachWaves = std::make_unique<CBeachWave>();
        if (m_pDevice) m_pDevice->AddDeviceMemory(m_pBeachWaves.get());
        m_pBeachWaves->Create(m_pDevice);
    }
    m_pStorm = std::make_unique<CStormParticle>();
    // A storm that fails to create is dropped in the same way.
    if (!m_pStorm->Create(m_pDevice, 200000.0f, &GetEffectManager(0), 300)) m_pStorm.reset();
    CParticleVectorHooks::Current().Set(0, WindHook);
    GetEffectManager(0).SetCopyCapacity(COPY_EFFECT_SLOTS, 0);
    m_flash.Create(m_pDevice);
    m_flash.SetColor(D3DXVECTOR4(1.0f, 1.0f, 1.0f, 0.0f));
    // The flag keeps a repeated CreateWorld from pinning twice against a single unpin.
    if (!m_bShipResourcesPinned) CRyShipModel::PinSharedShipResources(1);
    m_bShipResourcesPinned = TRUE;
    return 1;
}

// ---- The own character's view --------------------------------------------------

SSeaWeather CSeaScene::ReadWeather() const
{
    // Without an own character the defaults of SSeaWeather are returned. UpdateWorld tells its
    // parts of that case by passing null instead.
    SSeaWeather weather;
    if (const CCoreCharacter* own = OwnCharacter()) {
        weather.condition = own->GetWeatherCondition();
        weather.position = CPosition3D{own->m_vPosition[0], own->m_vPosition[1], own->m_vPosition[2], 1.0f};
        own->GetWindDirection(&weather.windX, &weather.windZ);
        weather.windForce = own->GetWindForce();
        for (int i = 0; i < 9; ++i) weather.cloudTypes[i] = own->GetCloudType(i);
    }
    return weather;
}

bool CSeaScene::GetCameraSubject(DWORD characterId, SSeaCameraSubject& out) const
{
    // Succeeds for a character without a ship model too. The box is then left as the caller had
    // it, and modelLoaded tells whether it may be used.
    const CCoreCharacter* chara = FindShipCharacter(characterId);
    if (!chara) return false;
    out.position = D3DXVECTOR4(chara->m_vPosition[0], chara->m_vPosition[1], chara->m_vPosition[2], 1.0f);
    out.heading = D3DXVECTOR4(chara->m_vHeading[0], 0.0f, chara->m_vHeading[2], 0.0f);
    CRyShipModel* ship = ShipOf(chara);
    out.modelLoaded = ship && ship->IsLoaded();
    if (ship) ship->GetBoundingBox(&out.boxMin, &out.boxMax);
    return true;
}

bool CSeaScene::GetCameraAimPoint(D3DXVECTOR4& out) const
{
    CCommandController* controller = GetCommandController();
    if (!controller) return false;
    for (const SCommandTarget* target : {&controller->GetTarget(), &controller->GetSecondaryTarget()}) {
        // Id 0 must be skipped, because FindShipCharacter would answer it with the own ship. A
        // first target that is gone lets the second one be tried.
        if (target->kind != 0 || target->id == 0) continue;
        if (const CCoreCharacter* chara = FindShipCharacter(target->id)) {
            out = D3DXVECTOR4(chara->m_vPosition[0], chara->m_vPosition[1], chara->m_vPosition[2], 1.0f);
            return true;
        }
    }
    return false;
}

bool CSeaScene::CameFromOpenSea() const
{
    const CRyMap* map = SceneMap();
    return map && map->GetPreviousField() && map->GetPreviousField()->kind == 0;
}

// ---- Where the player is -------------------------------------------------------

float CSeaScene::GetLatitude() const
{
    const SSeaWeather weather = ReadWeather();
    const double z = (m_pGrid ? m_pGrid->GetOriginPosition().z : 0.0) + weather.position.z;
    // z 40960000 is latitude 0 and lies 90 degrees from z 0, with smaller z to the north. z
    // 20480000 gives 45 degrees, returned as 0.785 radians. Doubles keep the digits that a float
    // would lose at such sizes.
    const double degrees = z <= 40960000.0 ? (40960000.0 - z) * 2.1972655e-6 : -((z - 40960000.0) * 2.1972655e-6);
    if (degrees >= 90.0) return 1.5707963f;
    if (degrees <= -90.0) return -1.5707963f;
    return static_cast<float>(degrees) * 0.017453292f;
}

// Capped at 1 because callers dim light by 1 minus this value, which must not go negative.
float CSeaScene::GetCloudCover() const { return m_pClouds ? std::min(m_pClouds->GetDarkening(), 1.0f) : 0.0f; }

namespace {

// A point of the sea's grid on the world map, in hundredths: x wraps round
// the world.
struct SMapHundredths {
    long long x;
    long long z;
};

SMapHundredths ToMapHundredths(const CPosition3D& origin, double x, double z)
{
    // One map unit is 10000 scene units and the world is 16384 map units wide. A sum of 163850000
    // becomes 1638500 hundredths, wraps to 100 and so lies at map x 1. z does not wrap.
    const long long hx = static_cast<long long>((static_cast<double>(origin.x) + x) * 0.01);
    const long long hz = static_cast<long long>((static_cast<double>(origin.z) + z) * 0.01);
    return {hx % 1638400, hz};
}

}  // namespace

D3DXVECTOR4 CSeaScene::GetMapPosition() const
{
    if (!m_pGrid) return {0.0f, 0.0f, 0.0f, 0.0f};
    const SSeaWeather weather = ReadWeather();
    const SMapHundredths at = ToMapHundredths(m_pGrid->GetOriginPosition(), weather.position.x, weather.position.z);
    return {static_cast<float>(at.x) / 100.0f, static_cast<float>(at.z) / 100.0f, 0.0f, 0.0f};
}

BOOL CSeaScene::GetMapCoordinates(float x, float z, LONG& c1, LONG& c2) const
{
    // Cleared first, so a caller that ignores the answer still reads defined values.
    c1 = c2 = 0;
    if (!m_pGrid) return FALSE;
    const SMapHundredths at = ToMapHundredths(m_pGrid->GetOriginPosition(), x, z);
    c1 = static_cast<LONG>(at.x / 100);
    c2 = static_cast<LONG>(at.z / 100);
    return TRUE;
}

BOOL CSeaScene::GetHudWorldCells(int n, POINT* out)
{
    if (!m_pGrid || !out) return FALSE;
    // The caller's array must hold CountCellsAround(n) points. m_hudCells is kept as a work buffer
    // so that repeated calls need not allocate.
    const int count = CSeaAreaGrid::CountCellsAround(n);
    std::vector<SSeaCell>& cells = m_hudCells;
    cells.resize(static_cast<size_t>(count));
    m_pGrid->GetCellsAround(cells.data(), ReadWeather().position, n);
    for (int i = 0; i < count; ++i) out[i] = POINT{cells[size_t(i)].x, cells[size_t(i)].z};
    return TRUE;
}

POINT CSeaScene::GetHudOwnMapPosition()
{
    if (!m_pGrid) return POINT{0, 0};
    const SSeaWeather weather = ReadWeather();
    const CPosition3D origin = m_pGrid->GetOriginPosition();
    const long long x = static_cast<long long>((static_cast<double>(origin.x) + weather.position.x) * 0.01);
    const long long z = static_cast<long long>((static_cast<double>(origin.z) + weather.position.z) * 0.01);
    // The remainder is taken before the division, so the wrap happens in hundredths.
    return POINT{static_cast<LONG>(x % 1638400 / 100), static_cast<LONG>(z / 100)};
}

D3DXVECTOR4 CSeaScene::RandomPointAround(float a, float b) const
{
    if (!m_pSeaCamera || !m_pClouds) return {0.0f, 0.0f, 0.0f, 1.0f};
    const float angle = engine::RandomUnitFloat() * 2.0f * kPi;
    const float u = engine::RandomUnitFloat();
    // The square root spreads the points evenly over the area instead of crowding them at the
    // centre. With a 0 and b 1000 the radius runs from 0 to about 707.
    const float radius = std::sqrt(a * a + u * (b * b - a * a) * 0.5f);
    const float x = radius * std::cos(angle), z = radius * std::sin(angle);
    const D3DXVECTOR4& eye = m_pSeaCamera->GetEye();
    return {eye.x + x, eye.y + m_pClouds->GetCloudBaseHeight(x, z), eye.z + z, 1.0f};
}

// ---- Every frame -----------------------------------------------------------------

void CSeaScene::UpdateWorld(float elapsed)
{
    CCoreCharacter* own = OwnCharacter();
    const SSeaWeather weather = ReadWeather();
    const SSeaWeather* ownWeather = own ? &weather : nullptr;
    D3DXVECTOR4 wind;
    GetWind(wind);
    // Particles get twice the wind of GetWind: force 5 along an axis is 500 there and 1000 here.
    SeaWindVector() = D3DXVECTOR4(wind.x * 2.0f, wind.y * 2.0f, wind.z * 2.0f, wind.w * 2.0f);

    const SSeaCell cell = m_pGrid ? m_pGrid->PositionToGlobalCell(weather.position) : SSeaCell{};
    if (m_pColors) m_pColors->Update(cell, elapsed);
    // Read before the clouds update, so the sky and clouds work with the cover of the frame
    // before.
    const float cover = GetCloudCover();
    if (m_pSeaCamera->HasCharacter() && m_pColors && m_pSky) {
        m_pSky->Update(elapsed, GetLatitude());
        m_pSky->ApplyColourSet(GetPublishedColorSet().atmosphere);
    }
    D3DXVECTOR4 light = m_lights[0].direction;
    // Without a sky the direction of light 0 from the last frame is used.
    if (m_pSky) m_pSky->GetLightDirection(light);
    if (m_pClouds) m_pClouds->Update(m_pGrid.get(), m_pSeaCamera, elapsed, cover, light, ownWeather);
    if (m_pOcean) m_pOcean->Update(elapsed);
    if (m_pBeachWaves) m_pBeachWaves->AdvanceTime(elapsed);
    // The storm works with a CDXOcean; for another ocean class or none the cast hands it null.
    if (m_pStorm) m_pStorm->Update(elapsed, dynamic_cast<CDXOcean*>(m_pOcean.get()), ownWeather);
    if (m_pFall) {
        // Rain and snow drift with the clouds' blended wind.
        SSeaWeather blended = weather;
        // The clouds have been updated above, so this is their wind of the present frame. Without
        // clouds the character's own wind is used.
        if (m_pClouds) {
            blended.windX = m_pClouds->GetWindX();
            blended.windZ = m_pClouds->GetWindZ();
            blended.windForce = static_cast<BYTE>(m_pClouds->GetWindForce());
        }
        m_pFall->Update(elapsed, m_pClouds && m_pClouds->IsSnowing(), own ? &blended : nullptr);
    }
    UpdateBattleArea();
    GetMagicManager().Update(elapsed);
    RunCameraDirector();
    // Comes before the flash steps, so a flash started by a strike takes its first step in the
    // same frame.
    UpdateLightning(elapsed, own);
    m_flash.Step(elapsed);
    m_creatures.Update(elapsed);
    CMainScene::UpdateWorld(elapsed);
}

void CSeaScene::RunCameraDirector()
{
    CMagicCameraDirector& director = GetCameraDirector();
    const bool asked = director.magicSeconds > 0.0f || director.hold;
    if (!asked || !m_pSeaCamera) return;
    const DWORD target = director.target;
    if (target != 0 && FindShipCharacter(target)) {
        // Should both be asked for, the look-at starts last and replaces the orbit. Seconds become
        // milliseconds, 1.5 giving 1500.
        if (director.magicSeconds > 0.0f)
            m_pSeaCamera->StartOrbit(target, RoundToDword(director.magicSeconds * 1000.0f), director.magicStrength);
        if (director.hold) m_pSeaCamera->StartLookAt(target, RoundToDword(director.holdTime * 1000.0f));
    }
    // Requests are used once: they are cleared even when the target has no character here, so none
    // starts late. Without a camera they stay waiting.
    director.magicSeconds = 0.0f;
    director.hold = FALSE;
}

void CSeaScene::UpdateBattleArea()
{
    const CSeaBattleState* battle = &GetSeaBattleState();
    // A battle alone is not enough; the client flag 2 must be set as well.
    const bool shown = battle->IsActive() && CDataContext::Current().GetClientFlags().IsSet(2);
    if (!shown) {
        if (m_pBattleArea) m_pBattleArea->StartFade();
        m_pBattleArea = nullptr;
        return;
    }
    if (!m_pBattleArea) {
        m_pBattleArea = GetEffectManager(0).GetOrCreateEffect(BATTLE_AREA_EFFECT, this);
        // If the manager has no effect to give, the next frame asks again.
        if (!m_pBattleArea) return;
    }
    // The area's circle: scaled to its range, at its centre.
    const float size = battle->GetBattleRadius();
    const float* centre = battle->GetBattleCentre();
    D3DXMATRIX placement;
    D3DXMatrixScaling(&placement, size, size, size);
    // The move goes into the fourth row, after the scaling, so the centre itself is not scaled.
    // Set every frame, the matrix follows a changed range or centre.
    placement._41 = centre[0];
    placement._42 = centre[1];
    placement._43 = centre[2];
    m_pBattleArea->SetMatrix(placement);
}

void CSeaScene::UpdateLightning(float dt, CCoreCharacter* own)
{
    if (!own || !own->IsDrawable()) return;
    CParallelLight& flash = m_lights[LIGHTNING_LIGHT];
    // The strength loses twice its value a second: 0.5 becomes 0.48 after 0.02 seconds. Such a
    // decay never reaches zero by itself, so below 1/256 it is cut to 0, which lets the renderer
    // switch the light off.
    if (m_fFlash > 1.0f / 256.0f) {
        m_fFlash -= m_fFlash * dt * 2.0f;
        flash.colour = flash.ambient = D3DCOLORVALUE{m_fFlash, m_fFlash, m_fFlash, m_fFlash};
    } else {
        m_fFlash = 0.0f;
    }
    float& rate = StrikeRate();
    // Strikes and thunder belong to condition 4. Leaving it resets the rate, so the next storm
    // builds up from nothing.
    if (own->GetWeatherCondition() != 4) {
        rate = 0.0f;
        return;
    }
    if (m_pFall && m_pFall->GetRainIntensity() > 0.2f) {
        // The rate grows by 0.01 a second up to 0.2 strikes a second, so a storm needs 20 seconds
        // of rain to reach full strength.
        rate = std::min(rate + dt * 0.01f, 0.2f);
        // Turns a rate per second into a chance for this frame that does not depend on the frame
        // rate: 0.2 over 0.02 seconds is about 0.4 percent.
        if (engine::RandomUnitFloat() < 1.0f - std::exp(-rate * dt)) {
            const D3DXVECTOR4 point = RandomPointAround(kStrikeNear, kStrikeFar);
            const D3DXVECTOR4& eye = m_pSeaCamera->GetEye();
            D3DXVECTOR4 toEye(eye.x - point.x, eye.y - point.y, eye.z - point.z, 0.0f);
            const float distance = std::sqrt(toEye.x * toEye.x + toEye.y * toEye.y + toEye.z * toEye.z);
            D3DXMATRIX placement;
            // Growing with the distance, the bolt looks equally large from the eye wherever it
            // strikes.
            const float scale = distance / 700.0f;
            D3DXMatrixScaling(&placement, scale, scale, scale);
            placement._41 = point.x;
            placement._42 = point.y;
            placement._43 = point.z;
            GetEffectManager(0).PostToEffect(LIGHTNING_EFFECT, &placement, 1);
            GetSoundSystem().PlayEffectAt(0x306 + static_cast<int>(engine::RandomUInt32() & 1), 0, point.x, point.y,
                                          point.z, 0);
            // Falls off with distance: 0.5 up to 100000 away, 0.25 at 200000.
            m_fFlash = std::min(0.5f, distance > 0.0f ? 50000.0f / distance : 0.5f);
            if (distance > 0.0f) toEye = Scaled(toEye, 1.0f / distance);
            // Now of unit length and pointing from the strike to the eye, so the light falls as if
            // it came from the bolt.
            flash.direction = toEye;
            // Full white lasts for the frame of the strike; the next frame goes on from the weaker
            // m_fFlash.
            flash.colour = flash.ambient = D3DCOLORVALUE{1.0f, 1.0f, 1.0f, 1.0f};
            // Brighter when the strike lies in view.
            D3DXVECTOR4 view(m_pSeaCamera->GetTarget().x - eye.x, m_pSeaCamera->GetTarget().y - eye.y,
                             m_pSeaCamera->GetTarget().z - eye.z, 0.0f);
            const float viewLength = std::sqrt(view.x * view.x + view.y * view.y + view.z * view.z);
            const float cosine =
                viewLength > 0.0f ? -(view.x * toEye.x + view.y * toEye.y + view.z * toEye.z) / viewLength : 0.0f;
            m_flash.StartFade(CScreenFlash::FADE_EXPONENTIAL, 0.1f, std::min(1.0f, 2.0f * (1.5f - cosine) * m_fFlash),
                              0.0f);
        }
    }
    // Thunder without a bolt, under a closed cloud cover and apart from the rain. At 0.25 a second
    // it sounds about once in four seconds.
    if (m_pSky && GetCloudCover() >= 1.0f && engine::RandomUnitFloat() < 1.0f - std::exp(-0.25f * dt)) {
        const D3DXVECTOR4 point = RandomPointAround(0.0f, kThunderFar);
        GetSoundSystem().PlayEffectAt(0x308 + static_cast<int>(engine::RandomUInt32() & 1), 0, point.x, point.y,
                                      point.z, 0);
    }
}

// ---- Field entry ----------------------------------------------------------------

void CSeaScene::OnFieldReady()
{
    CMainScene::OnFieldReady();
    CreateOwnController(CCharaController::KIND_SEA);
    CCoreCharacter* own = OwnCharacter();
    CRyMap* map = SceneMap();
    const bool fromSea = map && map->IsSeaToSeaChange();
    CGameCore* core = CDataContext::Current().GetGameCore();
    // These affairs belong to a change from one sea field to another; an entry from elsewhere
    // pushes none of them.
    if (fromSea && core) {
        CAffairStack& affairs = GetAffairStack();
        const DWORD id = static_cast<DWORD>(core->GetMyCharacterId());
        affairs.PushAffair(id, AFFAIR_SEA_ENTRY, nullptr);
        if (map->GetSeaStateB() != 0) affairs.PushAffair(id, AFFAIR_SEA_STATE_B, nullptr);
        if (map->GetSeaStateA() != 0)
            affairs.PushAffair(
                id,
                map->GetCurrentArea() && map->IsTargetCurrentKind0() ? AFFAIR_SEA_STATE_A_TARGET : AFFAIR_SEA_STATE_A,
                nullptr);
    }
    // Colours, clouds, sky and fall are set for the new place at once, and the panels open after
    // that. If the colours, grid or own character are missing, none of it happens.
    if (m_pColors && m_pGrid && own) {
        const SSeaWeather weather = ReadWeather();
        m_pColors->PlaceAtCell(m_pGrid->PositionToGlobalCell(weather.position), fromSea);
        if (m_pClouds) m_pClouds->PlaceWithGrid(m_pGrid.get(), &weather);
        if (m_pSky) m_pSky->ResetWeather();
        if (m_pFall) m_pFall->PlaceAtFieldEntry(&weather);
        // The fleet panel's sea view, then the sea's own parts.
        GetOperationManager().SendPartCommand(PARTS_FLEET, 2, 1);
        GetOperationManager().OpenParts(HUD_MASK);
        // The scheduler and the battle log started here are stopped and detached again in End and
        // in Destroy.
        GetBEffectScheduler().Start(this);
        GetAccessoryManager().Attach(this, OVERLAY_MASK);
        GetBattleLog().Attach(this, RECT{0, 0, 0, 0}, GetRestoreManager());
        if (auto* map = dynamic_cast<CKompasMap*>(GetOperationManager().GetPart(PARTS_KOMPAS_MAP))) map->Refresh();
    }
}

// ---- Ships ------------------------------------------------------------------------

int CSeaScene::CreateCharacterModel(CCoreCharacter* character)
{
    auto* chara = dynamic_cast<CRyCharacter*>(character);
    if (!chara) return 0;
    // An existing model counts as success, so repeated calls do not make a second ship for one id.
    if (GetShipModels().Lookup(chara->GetId())) return 1;
    // Nothing is made for a character that cannot be drawn yet; a later call can succeed.
    if (!chara->IsDrawable()) return 0;
    auto* ship = new CRyShipModel(chara->GetId());
    // The model is kept under the character's id, the key by which ReleaseCharacterModel finds it.
    GetShipModels().Add(chara->GetId(), ship);
    chara->AttachShipModel(ship);
    ship->SetScene(this);
    return 1;
}

int CSeaScene::ReleaseCharacterModel(int id)
{
    CRyShipModel* ship = GetShipModels().Lookup(id);
    if (!ship) return 0;
    // The renderer holds plain pointers to what it draws, so it has to drop the ship before the
    // ship is removed.
    if (CMainRenderer* renderer = GetRenderer()) renderer->Forget(ship);
    GetShipModels().Remove(id);
    return 1;
}

CRyShipModel* CSeaScene::OwnShip() { return ShipOf(OwnCharacter()); }

C3DObject* CSeaScene::GetMyShipModel()
{
    if (CRyShipModel* own = OwnShip()) return own;
    CGameCore* core = CDataContext::Current().GetGameCore();
    // Falls back to the model kept under the own id when the character object has none attached.
    return core ? GetShipModels().Lookup(core->GetMyCharacterId()) : nullptr;
}

void CSeaScene::UpdateCharacterModels()
{
    GetShipModels().ForEach([](CRyShipModel* ship) { ship->RefreshParts(); });
    CMainScene::UpdateCharacterModels();
}

// ---- The ocean's passes -------------------------------------------------------------

bool CSeaScene::MaskShipWaterLines(C3DDevice* device) { return ::MaskShipWaterLines(device, GetShipModels()) != 0; }

void CSeaScene::DrawShipsWithin(C3DDevice* device, float distance, bool all)
{
    CRyShipModel* own = OwnShip();
    auto* renderer = static_cast<CSeaRenderer*>(GetRenderer());
    // Without a renderer there is no list to walk, so the pass falls back to the own ship alone.
    if (!all || !renderer) {
        if (own) own->DrawOpaque(device);
        return;
    }
    renderer->ForEachWithin(distance, [device](C3DObject* object) { object->DrawOpaque(device); });
}

void CSeaScene::RenderReflection(C3DDevice* device)
{
    if (m_pSky) m_pSky->Draw(device);
    if (device) device->SetAmbient(D3DCOLOR_COLORVALUE(m_ambient.x, m_ambient.y, m_ambient.z, m_ambient.w));
    const int reflect = SeaOption(CGameOptions::OCEAN_REFLECT);
    // The reflection option works in steps: 2 adds the other ships in reach, and 3 also the
    // terrain and the effects. Sky, own ship and battle mines show at lower values too.
    if (reflect == 3 && m_pTerrain) m_pTerrain->RenderLayered(device, &m_lights[0], &m_lights[2]);
    if (!device) return;
    // The ocean's camera is the mirrored one; what lies below the water is
    // cut away.
    if (m_pOcean) m_pOcean->ClipReflection(device);
    DrawShipsWithin(device, kReflectionReach, reflect == 2 || reflect == 3);
    // The battle's mines, each seen by the scene's camera mirrored at its
    // own water height and cut there.
    if (m_pOcean && SeaBattleRunning()) {
        // Each mine floats at its own water height and needs its own mirrored camera. The pass's
        // camera is put back afterwards, also because mirrored ends with this block and the device
        // must not keep a pointer to it.
        CCamera* const passCamera = device->GetCamera();
        CCamera mirrored;
        GetSeaBattleMines().DrawMines(device, [&](const CMine& mine) {
            if (m_pSeaCamera) {
                m_pOcean->SetCameraWaterPlane(mirrored, *m_pSeaCamera, mine.GetWaterHeight());
                device->SetCamera(&mirrored);
            }
            m_pOcean->ClipBelow(device, mine.GetWaterHeight());
        });
        device->SetCamera(passCamera);
    }
    // With the full reflection the effects show in the water too, seen by
    // the pass's mirrored camera.
    if (reflect == 3) GetEffectManager(0).Render();
}

void CSeaScene::RenderRefraction(C3DDevice* device)
{
    const int refract = SeaOption(CGameOptions::OCEAN_REFRACT);
    if (refract == 3 && m_pTerrain) m_pTerrain->RenderBaseOnly(device, &m_lights[0], &m_lights[2]);
    // At 2 and 3 everything within reach is drawn, whatever its class.
    if (refract == 2 || refract == 3) {
        DrawShipsWithin(device, kRefractionReach, true);
    } else {
        // The own ship, and the other ships near the camera.
        CRyShipModel* own = OwnShip();
        if (own) own->DrawOpaque(device);
        if (auto* renderer = static_cast<CSeaRenderer*>(GetRenderer()))
            renderer->ForEachWithin(kRefractionReach, [&](C3DObject* object) {
                // Only ships are wanted here; the own one was drawn above whatever its distance
                // and must not be drawn twice.
                auto* ship = dynamic_cast<CRyShipModel*>(object);
                if (ship && ship != own) ship->DrawOpaque(device);
            });
    }
    // The battle's mines fade below 50 over their own water height.
    if (device && m_pOcean && SeaBattleRunning()) {
        const IOceanEnvironment* env = m_pOcean->GetEnvironment();
        // The environment's fade distance is used if there is one, else the default of the ocean's
        // own environment.
        const float distance = env ? env->GetFadeDistance() : CRyOceanEnvironment::kDefaultFadeDistance;
        GetSeaBattleMines().DrawMines(
            device, [&](const CMine& mine) { m_pOcean->FadeBelow(device, mine.GetWaterHeight() + 50.0f, distance); });
    }
}

void CSeaScene::RenderShoal(C3DDevice* device)
{
    if (device) m_shoalModels.Draw(device->GetDevice());
}

void CSeaScene::DrawOnSurface(C3DDevice* device)
{
    if (m_pBeachWaves) m_pBeachWaves->Render(device);
    if (m_pFall) m_pFall->DrawOnWater(device);
}

void CSeaScene::DrawShipsInSurface(C3DDevice* device)
{
    const int sun = SeaOption(CGameOptions::OCEAN_SUN);
    // Sun options 3 and 4 draw every ship in reach into the surface, other values just the own.
    DrawShipsWithin(device, kRefractionReach, sun == 3 || sun == 4);
}

void CSeaScene::DrawCoastLine(C3DDevice*) {}

void CSeaScene::RenderShadowCasters(C3DDevice* device)
{
    // The ocean brackets the shadow scene with its begin and end.
    if (m_pTerrain && IsShadowFull()) m_pTerrain->RenderShadow(device);
}

// ---- Drawing --------------------------------------------------------------------

void CSeaScene::SetLights()
{
    // Uses sky and clouds without testing them; BeginRender calls it only when both exist.
    const SSeaColorSet& set = GetPublishedColorSet();
    // The night's colours as the sky's daylight fades.
    const float night = m_pSky->GetSky() ? 1.0f - m_pSky->GetSky()->GetDaylight() : 0.0f;
    const float cover = GetCloudCover();
    D3DXVECTOR4 sky;
    m_pSky->GetSunColour(sky);
    // Blends a day colour with its night partner: a daylight of 0.25 goes three quarters of the
    // way to the night colour.
    auto pair = [&](int day, int dark) { return Lerp(set.lights[day], set.lights[dark], night); };
    // Direct light is tinted by the sun colour and dimmed by the clouds, a cover of 0.4 leaving 60
    // percent. The ambient values skip this, so a closed sky still leaves some light.
    auto lit = [&](int day, int dark) { return Scaled(Times(pair(day, dark), sky), 1.0f - cover); };
    D3DXVECTOR4 direction;
    m_pSky->GetLightDirection(direction);
    // Lights 0 and 3 follow the sky. Lights 1 and 2 keep pointing straight down, as CreateWorld
    // set them.
    m_lights[0].direction = direction;
    m_lights[3].direction = direction;
    m_lights[0].colour = ToColour(lit(0, 1));
    m_lights[0].ambient = ToColour(m_pClouds->FilterLight(pair(8, 9)));
    m_lights[1].colour = ToColour(lit(0, 3));
    m_lights[1].ambient = ToColour(pair(4, 5));
    m_lights[2].colour = ToColour(lit(0, 1));
    m_lights[2].ambient = ToColour(pair(6, 7));
    // The clouds' light.
    m_lights[3].colour = ToColour(lit(0, 1));
    m_lights[3].ambient = ToColour(pair(10, 11));
    // Comes last for light 3, as the clouds take its finished direction and colours.
    m_pClouds->ApplyLight(m_lights[3]);
    // The ocean's sun: light 0 dimmed by the clouds, reddened near the
    // horizon (the sun within 3 degrees of it).
    m_sunLight = m_lights[0];
    // Light 0 has already been dimmed once by the cover, so the ocean's sun fades faster than the
    // land's: a cover of 0.5 leaves a quarter.
    D3DXVECTOR4 colour = Scaled(FromColour(m_lights[0].colour), 1.0f - cover);
    // The light runs downwards, so the negated y is the sine of the sun's height.
    const float height = -direction.y;
    const float edge = 0.052335956f;  // sin 3 degrees
    if (height > -edge && height < edge) {
        D3DXVECTOR4 horizon;
        m_pSky->GetFogColour(horizon, m_pSeaCamera);
        // The share of the sun's own colour goes from 0 at 3 degrees below the horizon to 1 at 3
        // degrees above. On the horizon fog and sun colour mix half and half.
        colour = Lerp(horizon, colour, (height + edge) / (2.0f * edge));
    }
    m_sunLight.colour = ToColour(colour);
}

int CSeaScene::BeginRender(C3DDevice* device)
{
    const bool following = m_pSeaCamera && m_pSeaCamera->HasCharacter();
    if (following && m_pGrid) {
        // A local cell is wanted here, unlike the shoals below, because the terrain was given the
        // grid's origin itself.
        const SSeaCell local = CSeaAreaGrid::PositionToCell(
            CPosition3D{m_pSeaCamera->GetEye().x, m_pSeaCamera->GetEye().y, m_pSeaCamera->GetEye().z, 1.0f});
        if (m_pTerrain) m_pTerrain->Update(local.x, local.z, device);
        if (m_pBeachWaves && m_pOcean)
            m_pBeachWaves->Update(device ? device->GetCamera() : nullptr, m_pTerrain.get(), m_pOcean->GetWaterLevel(),
                                  SeaOption(CGameOptions::OCEAN_WAVE) != 0);
    }
    // SetLights needs the sky and the clouds, and its colour set comes from the colour manager. If
    // one is missing, the lights of the last frame stay.
    if (m_pSky && m_pColors && m_pClouds) {
        const float cover = GetCloudCover();
        m_pSky->UpdateSunAndMoon(device, cover);
        SetLights();
        if (following) m_pClouds->Prepare(device);
        const float toward = std::max(cover, m_pClouds->GetDarkening());
        D3DXVECTOR4 fog;
        m_pSky->GetFogColour(fog, m_pSeaCamera);
        m_ambient = Lerp(fog, m_pClouds->GetLighting().light, toward);
        // Light 1's ambient moves into the hemisphere light, 1.7 times as strong, and is then
        // cleared so that it is not counted twice. SetLights fills it again in the next frame.
        m_hemisphere.colour = ToColour(Scaled(FromColour(m_lights[1].ambient), 1.7f));
        m_hemisphere.ambient = D3DCOLORVALUE{0.0f, 0.0f, 0.0f, 0.0f};
        m_lights[1].ambient = D3DCOLORVALUE{0.0f, 0.0f, 0.0f, 0.0f};
    }
    if (m_pFall) m_pFall->Prepare(device);
    if (m_pGrid && m_pSeaCamera) {
        const D3DXVECTOR4& eye = m_pSeaCamera->GetEye();
        // Shoals are addressed by cells of the whole world and follow the eye, not the ship.
        const SSeaCell cell = m_pGrid->PositionToGlobalCell(CPosition3D{eye.x, eye.y, eye.z, 1.0f});
        const int shoal = SeaOption(CGameOptions::OCEAN_SHOAL);
        if (shoal == 2) m_shoalModels.Update(cell.x, cell.z);
        if (shoal == 1) {
            const D3DXVECTOR4 colour = GetPublishedWaterColor(2);
            const float rgba[4] = {colour.x, colour.y, colour.z, colour.w};
            m_shoalMap.Update(cell.x, cell.z, rgba);
        }
    }
    // The ships whose character is gone or shown.
    if (CMainRenderer* renderer = GetRenderer()) {
        renderer->SetDevice(device);
        GetShipModels().ForEach([renderer](CRyShipModel* ship) {
            // A ship is left out only when its character exists and is not visible; one whose
            // character is gone is still drawn.
            if (!ship->GetCharacter() || ship->GetCharacter()->IsVisible()) renderer->Add(ship);
        });
        m_creatures.AddToRenderer(*renderer);
        GetSeagulls().AddToRenderer(*renderer);
        // The ocean's passes draw ships through the renderer, so its list has to be ready before
        // they run.
        renderer->Prepare();
    }
    // The ocean's render-to-texture passes, before the water is drawn.
    if (m_pOcean) m_pOcean->RenderPasses(device);
    return CMainScene::BeginRender(device);
}

void CSeaScene::RequestAmbientLoops(CCoreCharacter* own)
{
    if (!own || !own->IsDrawable()) return;
    CSoundSystem& sound = GetSoundSystem();
    const SSeaWeather weather = ReadWeather();
    // The clouds' blended wind is preferred to the character's, so the sound matches the sky.
    const int force = m_pClouds ? m_pClouds->GetWindForce() : weather.windForce;
    // One wind loop is chosen by force: below 6, from 6 to 15, and from 16 up. Force 10 gives
    // 3329.
    sound.RequestEnvironmentLoop(force < 6 ? 3328 : (force < 16 ? 3329 : 3330), 0);
    const float rain = m_pFall ? m_pFall->GetRainIntensity() : 0.0f;
    // Snow goes before rain, and the two rain loops start above 0.2 and above 0.1, so at most one
    // of the three sounds.
    if (weather.condition == 5 && m_pClouds && m_pClouds->IsSnowType())
        sound.RequestEnvironmentLoop(3336, 0);
    else if (rain > 0.2f)
        sound.RequestEnvironmentLoop(3335, 0);
    else if (rain > 0.1f)
        sound.RequestEnvironmentLoop(3331, 0);
    // The ship sound of the packed word's bits 9 to 11, highest first.
    const DWORD flags = own->GetPackedWord();
    if (flags & 0x800)
        sound.RequestEnvironmentLoop(3338, 0);
    else if (flags & 0x400)
        sound.RequestEnvironmentLoop(3337, 0);
    else if (flags & 0x200)
        sound.RequestEnvironmentLoop(3340, 0);
}

int CSeaScene::Render3D(C3DDevice* device)
{
    // Requested before the device test, so a frame that cannot be drawn still asks for its sounds.
    RequestAmbientLoops(OwnCharacter());
    CMainRenderer* renderer = GetRenderer();
    // A scene that did not begin must not be ended, so the method leaves before EndScene.
    if (!renderer || !BeginDeviceScene(device)) return 0;
    device->SetLight(0, &m_lights[0]);
    renderer->SetDevice(device);
    renderer->Prepare();
    renderer->Render();
    device->GetDevice()->EndScene();
    return 1;
}

void CSeaScene::OnScreenSizeChange(int width, int height)
{
    // The flash rectangle must follow the screen, or a strike would light just a part of it.
    m_flash.SetRect(0, 0, width, height);
    CMainScene::OnScreenSizeChange(width, height);
}

// ---- Settings --------------------------------------------------------------------

int CSeaScene::CreateOcean(C3DDevice* device)
{
    // The order matters: shoals and ocean go first, then the options reach the device, and the new
    // ones are built under those options.
    m_shoalModels.Release();
    m_shoalMap.Release();
    DestroyOcean(m_pOcean.release(), device);
    // The options as changed, applied to the device.
    if (device) GetGameOptions().ApplyOceanOptions(*device);
    LoadShoals();
    m_pOcean.reset(::CreateOcean(device, this));
    // Ships have parts that depend on the options too and rebuild them now.
    GetShipModels().ForEach([](CRyShipModel* ship) { ship->RecreateOptionParts(); });
    // Without a new ocean the beach waves and the terrain's water modes are left as they were.
    if (!m_pOcean) return 0;
    const int wave = SeaOption(CGameOptions::OCEAN_WAVE);
    if (wave == 0) {
        m_pBeachWaves.reset();
    } else if (!m_pBeachWaves && m_pTerrain) {
        // Waves that were off at the start are made here, the same way as in CreateWorld; existing
        // ones are kept.
        m_pBeachWaves = std::make_unique<CBeachWave>();
        if (device) device->AddDeviceMemory(m_pBeachWaves.get());
        m_pBeachWaves->Create(device);
    }
    if (m_pTerrain) m_pTerrain->SetWaterModes(device, IsReflectionFull() != FALSE, IsShadowFull() != FALSE);
    return 1;
}

void CSeaScene::ApplyFarDistance()
{
    if (!m_pSeaCamera) return;
    // The camera's Update calls for this after the projection has changed, so GetFar gives the new
    // value.
    if (m_pSky) m_pSky->OnViewDistanceChanged(m_pDevice);
    if (m_pTerrain) m_pTerrain->SetFarDistance(m_pSeaCamera->GetFar());
}

// ---- Ground and sea --------------------------------------------------------------

int CSeaScene::IntersectGround(const SPickRay& segment, D3DXVECTOR4* hit)
{
    // The coast counts only once the camera follows a character, the same condition under which
    // BeginRender updates the terrain.
    if (!m_pTerrain || !m_pSeaCamera || !m_pSeaCamera->HasCharacter()) return 0;
    // The direction carries the full length of the segment and is not a unit vector, so origin
    // plus direction is the end point.
    const D3DXVECTOR4 to(segment.origin.x + segment.direction.x, segment.origin.y + segment.direction.y,
                         segment.origin.z + segment.direction.z, 1.0f);
    SLODHit found;
    const SLODLine line{D3DXVECTOR3(segment.origin.x, segment.origin.y, segment.origin.z),
                        D3DXVECTOR3(to.x, to.y, to.z)};
    if (!m_pTerrain->Pick(found, line)) return 0;
    if (hit) *hit = D3DXVECTOR4(found.point.x, found.point.y, found.point.z, 1.0f);
    return 1;
}

bool CSeaScene::IntersectCameraSegment(const D3DXVECTOR4& from, const D3DXVECTOR4& to)
{
    // The camera needs only to know whether the coast lies between, so no hit point is asked for.
    const SPickRay segment{from, D3DXVECTOR4(to.x - from.x, to.y - from.y, to.z - from.z, 0.0f)};
    return IntersectGround(segment, nullptr) != 0;
}

// ---- The sea battle's effects and mines -------------------------------------------

void CSeaScene::RestartBattleArea()
{
    // After this the next UpdateBattleArea asks for the effect again, if the battle is still
    // shown.
    if (m_pBattleArea) m_pBattleArea->StartFade();
    m_pBattleArea = nullptr;
}

CEffectObject* CSeaScene::CreateBattleEffect(int effect, const void* owner)
{
    return GetEffectManager(0).GetOrCreateEffect(effect, owner);
}

// The camera keeps the watched target and the reaction, so they end with it; without one the
// getters answer 0 and the setters do nothing.
LONG CSeaScene::GetWatchedTarget() { return m_pSeaCamera ? m_pSeaCamera->GetWatchedTarget() : 0; }

void CSeaScene::SetWatchedTarget(LONG id)
{
    if (m_pSeaCamera) m_pSeaCamera->SetWatchedTarget(id);
}

int CSeaScene::GetCameraReaction() { return m_pSeaCamera ? m_pSeaCamera->GetReactionState() : 0; }

void CSeaScene::SetCameraReaction(int state, float strength)
{
    if (m_pSeaCamera) m_pSeaCamera->SetReaction(state, strength);
}

void CSeaScene::PostBattleEffect(int effect, const D3DXMATRIX& transform)
{
    GetEffectManager(0).PostToEffect(effect, &transform, 1);
}

void CSeaScene::PlayBattleSound3D(int sound, const D3DXVECTOR4& point)
{
    PlaySoundEffect3D(sound, 0, point.x, point.y, point.z, 0);
}

BOOL CSeaScene::GetBattleWaterHeight(float x, float z, float* height)
{
    // On FALSE the height is not written; the caller must not read it.
    if (!m_pOcean) return FALSE;
    *height = GetSeaSurfaceHeight(x, z);
    return TRUE;
}

float CSeaScene::GetSeaSurfaceHeight(float x, float z)
{
    // Without an ocean the sea lies at height 0.
    return m_pOcean ? m_pOcean->GetHeight(D3DXVECTOR4(x, 0.0f, z, 1.0f)) : 0.0f;
}

float CSeaScene::GetGroundHeight(float x, float z)
{
    // The sea is the lower bound: land counts only where the terrain has a height for the point
    // and it is above the water.
    float height = GetSeaSurfaceHeight(x, z);
    float land = 0.0f;
    if (m_pTerrain && m_pSeaCamera && m_pSeaCamera->HasCharacter() && m_pTerrain->GetHeight(x, z, land))
        height = std::max(height, land);
    return height;
}

int CSeaScene::CanMoveTo(float x, float z)
{
    // Without a grid no place can be moved to.
    return m_pGrid && m_pGrid->IsOpenWater(CPosition3D{x, 0.0f, z, 1.0f}) ? 1 : 0;
}

// ---- The ocean's questions --------------------------------------------------------

D3DXVECTOR4 CSeaScene::GetPublishedWaterColor(int index) const
{
    // Fixed colours stand in while there is no colour manager. Otherwise an index outside 0 to 2
    // takes the nearest end.
    if (!m_pColors) return index == 0 ? D3DXVECTOR4(0.1f, 0.3f, 0.4f, 1.0f) : D3DXVECTOR4(0.0f, 0.1f, 0.2f, 1.0f);
    return GetPublishedColorSet().water[std::clamp(index, 0, 2)];
}

void CSeaScene::GetWind(D3DXVECTOR4& wind) const
{
    const SSeaWeather weather = ReadWeather();
    // Each step of wind force counts 100 units, and the wind has no vertical part.
    const float scale = static_cast<float>(weather.windForce) * 100.0f;
    wind = D3DXVECTOR4(weather.windX * scale, 0.0f, weather.windZ * scale, 0.0f);
}

const CShoalTexture* CSeaScene::GetShoalMap() const
{
    // Null unless a texture is loaded, which LoadShoals does for option 1 only.
    return m_shoalMap.GetTexture().GetTexture() ? &m_shoalMap.GetTexture() : nullptr;
}

// At most 5 percent, fading with the clouds: a cover of 0.6 leaves 2 percent, a full cover
// nothing.
float CSeaScene::GetSunReflectionScale() const { return 0.05f * (1.0f - GetCloudCover()); }

// ---- CSeaRenderer -------------------------------------------------------------------

CSeaRenderer::CSeaRenderer(CSeaScene* scene) : CMainRenderer(scene), m_pSeaScene(scene) {}

void CSeaRenderer::DrawTerrain(C3DDevice* device)
{
    if (CRyLODTerrain* terrain = m_pSeaScene->GetTerrain())
        terrain->RenderLit(device, &m_pSeaScene->GetLight(0), &m_pSeaScene->GetLight(2));
}

namespace {

// Below this many the option counts are raised to it.
constexpr int kFewestShips = 10;

// The own ship, the command target's and those of a running sea battle
// (without one, those of the battle the player watches) are drawn whatever
// the limits.
bool IsShipAlwaysDrawn(const CRyShipModel* ship)
{
    const CRyCharacter* character = ship->GetCharacter();
    // A ship whose character is gone has no claim and falls under the limits.
    if (!character) return false;
    if (character->IsOwnCharacter()) return true;
    const int id = character->GetId();
    if (GetCommandController()->IsTargetCharacter(DWORD(id))) return true;
    return GetSeaBattleState().IsActive() ? GetSeaBattleState().IsParticipantId(id) != FALSE
                                          : GetBattleTargetInfo().Contains(id) != FALSE;
}

}  // namespace

BOOL CSeaRenderer::DecideShipVisible(CRyShipModel* ship)
{
    if (!ship) return FALSE;
    // Exempt ships count as well, so they use up places. With a setting of 5 the limit is 10, and
    // the eleventh ship is drawn only when it is exempt.
    const bool drawn =
        m_nDrawnCharacters < std::max(GetGameOptions().GetVisibleModels(), kFewestShips) || IsShipAlwaysDrawn(ship);
    ship->SetActive(drawn ? TRUE : FALSE);
    if (drawn) ++m_nDrawnCharacters;
    return drawn ? TRUE : FALSE;
}

void CSeaRenderer::LimitShipDetail()
{
    const int full = std::max(GetGameOptions().GetTexturedModels(), kFewestShips);
    int seen = 0;
    for (C3DObject* object : m_drawn) {
        auto* ship = dynamic_cast<CRyShipModel*>(object);
        if (!ship) continue;
        // The counter must come first in the test, so it advances for exempt ships too. m_drawn
        // runs nearest first, which gives the full rig to the nearest ones.
        const bool detailed = seen++ < full || IsShipAlwaysDrawn(ship);
        ship->SetRigMode(detailed ? 0 : 1);
    }
}

void CSeaRenderer::Prepare()
{
    BeginChoice();
    // Nearest first: the limits keep the ships close to the camera.
    for (auto it = m_sorted.rbegin(); it != m_sorted.rend(); ++it) {
        auto* ship = dynamic_cast<CRyShipModel*>(it->object);
        // Objects that are not ships pass without being counted.
        if (!ship || DecideShipVisible(ship)) m_drawn.push_back(it->object);
    }
    LimitShipDetail();
}

void CSeaRenderer::Render()
{
    C3DDevice* device = GetDevice();
    CSeaScene& scene = *m_pSeaScene;
    CSkyManager* sky = scene.GetSky();
    CCloudManager* clouds = scene.GetClouds();
    if (device) {
        device->SetDefaultRenderStates();
        D3DMATERIAL9 white{};
        white.Diffuse = white.Ambient = D3DCOLORVALUE{1.0f, 1.0f, 1.0f, 1.0f};
        device->SetMaterial(white);
    }
    if (sky && clouds) {
        clouds->PrePass(device, 0.2f);
        sky->DrawStars(device);
        sky->Draw(device);
        // With the depth cleared, nothing drawn later can be hidden by the sky. The clouds come
        // after the clear, so they lie over stars and sky.
        scene.ClearDepth(device);
        clouds->Draw(device, scene.GetAmbient());
        const D3DXVECTOR4& ambient = scene.GetAmbient();
        if (device) device->SetAmbient(D3DCOLOR_COLORVALUE(ambient.x, ambient.y, ambient.z, ambient.w));
    }
    DrawTerrain(device);
    // The flash light costs nothing while there is no strike; the strength reaches exactly 0
    // through the cut in UpdateLightning.
    if (device) device->EnableLight(CSeaScene::LIGHTNING_LIGHT, scene.GetFlashStrength() > 0.0f);
    // The solid parts nearest first, the water, then the see-through parts
    // farthest first.
    if (device) device->SetAlphaBlendEnable(FALSE);
    for (C3DObject* object : m_drawn) object->DrawOpaque(device);
    // The water lines keep the ocean out of the hulls.
    const bool masked = scene.MaskShipWaterLines(device);
    if (COcean* ocean = scene.GetOcean()) {
        ocean->Draw(device);
        // The mask is meant for the ocean alone. Left on, it would also cut the foam, ships and
        // effects drawn after it, so the branch without an ocean turns it off too.
        if (masked) device->SetStencilEnable(FALSE);
        // What lies on the water, the ships sitting in it and the coast line.
        scene.DrawOnSurface(device);
        scene.DrawShipsInSurface(device);
        scene.DrawCoastLine(device);
    } else if (masked) {
        device->SetStencilEnable(FALSE);
    }
    if (device) {
        if (SeaBattleRunning()) GetSeaBattleMines().DrawMines(device);
        GetAccessoryManager().DrawGroundPass1(device);
    }
    if (device) {
        device->EnableLight(CSeaScene::LIGHTNING_LIGHT, scene.GetFlashStrength() > 0.0f);
        device->SetAlphaBlendEnable(TRUE);
    }
    // Walking m_drawn backwards gives farthest first, so nearer see-through parts blend over those
    // behind them.
    for (auto it = m_drawn.rbegin(); it != m_drawn.rend(); ++it) (*it)->DrawTranslucent(device);
    // Emptied for the next frame, in which BeginRender adds the objects anew.
    m_sorted.clear();
    if (CStormParticle* storm = scene.GetStorm()) storm->Draw(device);
    for (int i = 0; i < 2; ++i) scene.GetEffectManager(i).Render();
    if (CFallParticleManager* fall = scene.GetFallParticles()) fall->Draw(device);
    if (CLensFlare* flare = scene.GetLensFlare()) {
        // No flare while the light comes from below the horizon or under a full cloud cover.
        const float intensity = sky && !sky->IsLightFromBelow() ? 1.0f - scene.GetCloudCover() : 0.0f;
        if (intensity > 0.0f) {
            if (clouds) clouds->PrePass(device, 0.0f);
            // The sky's light direction runs from the sun towards the
            // viewer; the sun square as the field sky sizes its disc.
            D3DXVECTOR4 light;
            sky->GetLightDirection(light);
            const CCamera* camera = device ? device->GetCamera() : nullptr;
            const float far = camera ? camera->GetFar() : 0.0f;
            // Distance and size of the sun are shares of the far plane, so the sun keeps its
            // apparent size when the view distance option changes.
            flare->Render(device, light, far * 0.846f, far * 0.09f, intensity);
        }
    }
    if (device) GetAccessoryManager().DrawGroundPass2(device);
    // The flash brightens what has been drawn so far; the last pass comes after it and stays as it
    // is.
    scene.GetScreenFlash().Render(device, 1);
    if (device) GetAccessoryManager().DrawLastPass(device);
}
