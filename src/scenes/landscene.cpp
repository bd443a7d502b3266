/*
 * Builds, updates and draws a land field. CGroundScene answers ground queries and keeps the table
 * of character models by id; CLandScene adds the environment, water, lights and lens flare, and
 * CLandRenderer chooses and draws the objects. CreateWorld makes the ground first, because the
 * environment file is later loaded into it. For a frame, Render3D queues the models, ground and
 * seagulls, Prepare picks what is drawn and Render draws it and empties the queue. The renderer
 * holds plain pointers to models, so it must forget a model before the table deletes it.
 */
#include "scenes/landscene.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "data/datacontext.h"
#include "data/gamecore.h"
#include "engine3d/device/device.h"
#include "engine3d/models/objectrenderer.h"
#include "hud/hudmanagers.h"
#include "world/field/rymap.h"
#include "scenes/envsound.h"
#include "scenes/scenehost.h"
#include "settings/options.h"
#include "world/characters/rycharacter.h"
#include "world/sea/lensflare.h"
#include "world/sea/ocean.h"
#include "world/battle/landbattledeath.h"
#include "world/characters/characontroller.h"

IMPLEMENT_DYNCREATE(CLandScene, CMainScene)

namespace {

CGameCore* Core() { return CDataContext::Current().GetGameCore(); }

// The id is 0 while there is no game core or no own character, so callers need no test of their
// own.
int OwnId()
{
    CGameCore* core = Core();
    return core && core->GetMyCharacter() ? core->GetMyCharacterId() : 0;
}

// The motions the field scenes hold: set 1 (towns and buildings) body
// types 0 to 9 with the common walking, gesture and seat motions, set 2
// (battle fields) body types 0 to 7 with the battle motions.
constexpr int kTownMotions[] = {0, 1, 2, 3, 4, 5, 43, 44, 45, 31, 32, 33};
constexpr int kBattleMotions[] = {0, 1, 2, 6, 7, 8, 9, 10, 11, 12, 13};

// Loading and releasing both walk this one table, so a set is released with exactly the body types
// and motions it was loaded with. A set other than 1 or 2 applies nothing.
void ForEachPreloadedMotionSet(int set, void (*apply)(int, int, const int*))
{
    if (set == 1) {
        for (int body = 0; body <= 9; ++body) apply(body, static_cast<int>(std::size(kTownMotions)), kTownMotions);
    } else if (set == 2) {
        for (int body = 0; body <= 7; ++body) apply(body, static_cast<int>(std::size(kBattleMotions)), kBattleMotions);
    }
}

D3DXVECTOR4 Normalised(const D3DXVECTOR4& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return length > 0.0f ? D3DXVECTOR4(v.x / length, v.y / length, v.z / length, 0.0f) : v;
}

}  // namespace

// ---------------------------------------------------------------------------
// Ground queries of the land and building scenes

int CGroundScene::IntersectGround(const SPickRay& ray, D3DXVECTOR4* hit)
{
    // The direction carries the ray's length: origin y 100 with direction y -500 ends at y -400,
    // and ground beyond that end is not looked for.
    const D3DXVECTOR4 end(ray.origin.x + ray.direction.x, ray.origin.y + ray.direction.y,
                          ray.origin.z + ray.direction.z, 1.0f);
    return HitGround(ray.origin, end, hit) ? 1 : 0;
}

// Without ground, or on a miss, hit is left untouched. It may be null when only the answer
// matters.
bool CGroundScene::HitGround(const D3DXVECTOR4& start, const D3DXVECTOR4& end, D3DXVECTOR4* hit)
{
    if (!m_pGround) return false;
    SGroundSegment segment;
    segment.start = start;
    segment.end = end;
    SGroundHit found;
    if (!m_pGround->TraceSegment(segment, &found)) return false;
    if (hit) *hit = found.point;
    return true;
}

// A model's surface counts only where it is at or above the floor: floor 20 with model 35 gives
// 35, with model 10 it gives 20. Without ground the height is 0.
float CGroundScene::GetGroundHeight(float x, float z)
{
    if (!m_pGround) return 0.0f;
    const float floor = m_pGround->GetFloorHeight(x, z);
    float model = 0.0f;
    if (m_pGround->HasModelCollision() && m_pGround->ModelHeightAt(x, z, &model) && model >= floor) return model;
    return floor;
}

bool CGroundScene::ModelsTouch(const D3DXVECTOR4& a, const D3DXVECTOR4& b, const D3DXVECTOR4& c)
{
    return m_pGround && m_pGround->TouchesParallelogram({a.x, a.y, a.z}, {b.x, b.y, b.z}, {c.x, c.y, c.z});
}

// Prefers the model the own character is wearing and falls back to the table entry for its id.
// Callers must allow for null, as neither may exist yet.
C3DObject* CGroundScene::GetMyCharacterModel()
{
    CGameCore* core = Core();
    auto* own = core ? dynamic_cast<CRyCharacter*>(core->GetMyCharacter()) : nullptr;
    if (auto* worn = own ? dynamic_cast<CRyCharacterModel*>(own->GetCharacterModel()) : nullptr) return worn;
    return GetCharacterModels().Lookup(OwnId());
}

float CGroundScene::GetOwnHeight()
{
    auto* model = dynamic_cast<CModelObject*>(GetMyCharacterModel());
    // _42 is the y of the world matrix's translation row. No model gives height 0.
    return model ? model->GetWorldMatrix()._42 : 0.0f;
}

bool CGroundScene::GetMyModelEyeHeight(float* height)
{
    auto* model = dynamic_cast<CRyCharacterModel*>(GetMyCharacterModel());
    return model && height && model->GetEyeHeight(height);
}

bool CGroundScene::IsCharacterModel(C3DObject* object)
{
    bool found = false;
    // ForEach runs through the whole table, so found has to hold on to an earlier match.
    GetCharacterModels().ForEach([&](CModelObject* model) { found = found || model == object; });
    return found;
}

float CGroundScene::GetBackBufferAspect()
{
    RECT screen;
    GetScreenRect(&screen);
    const LONG height = screen.bottom - screen.top;
    // A window of no height would divide by zero, so it counts as square. 1920 by 1080 gives about
    // 1.78.
    return height > 0 ? static_cast<float>(screen.right - screen.left) / static_cast<float>(height) : 1.0f;
}

// x and z are limited first because y is then read from the ground at the limited place. With 64
// cells of size 100, x is held within 0 to 6400. Without grid information only y changes.
void CGroundScene::ClampToField(D3DXVECTOR4* position)
{
    if (!m_pGround || !position) return;
    if (const CRyGroundInfo* grid = m_pGround->GetGroundInfo()) {
        position->x = std::clamp(position->x, 0.0f, grid->GetCellSizeX() * static_cast<float>(grid->GetW()));
        position->z = std::clamp(position->z, 0.0f, grid->GetCellSizeZ() * static_cast<float>(grid->GetH()));
    }
    position->y = GetGroundHeight(position->x, position->z);
}

bool CGroundScene::ReadEnvironment(SFieldEnvironment::EUse use, CFieldEnvironmentFile& file, SFieldEnvironment& env)
{
    ISceneHost* host = GetSceneHost();
    const int groundSet = host ? host->GetFieldGroundSet() : -1;
    // The environment is read only once the file has opened. The caller keeps the file, since
    // PlaceFromFile takes the ground section from it afterwards.
    return file.Open(groundSet) && env.Read(file, use);
}

// The sounds are added even without ground; the effects and the ground section need it. A scene
// without ground still counts as placed.
bool CGroundScene::PlaceFromFile(const SFieldEnvironment& env, CFieldEnvironmentFile& file, bool foamOn)
{
    GetEnvironmentSounds().AddRecords(env.emitters);
    if (!m_pGround) return true;
    PostPlacedEffects(env.effects, GetEffectManager(0), GetEffectManager(1), foamOn);
    // A damaged ground section fails the field as a damaged environment
    // file does.
    return file.GetFile() && m_pGround->LoadDataFile(file.GetHeader(), *file.GetFile());
}

void CGroundScene::End()
{
    CMainScene::End();
    ReleaseCharacterModels();
}

// The renderer has to drop its pointers while the models still exist, so Forget comes before
// DeleteAll.
void CGroundScene::ReleaseCharacterModels()
{
    if (CMainRenderer* renderer = GetRenderer())
        GetCharacterModels().ForEach([renderer](CRyCharacterModel* model) { renderer->Forget(model); });
    GetCharacterModels().DeleteAll();
}

// May be called again for the same character: a model already in the table is reused, and attached
// only if the character wears another. Returns 0 for a character that is not loaded yet, so the
// call has to be repeated after loading.
int CGroundScene::CreateCharacterModel(CCoreCharacter* core)
{
    auto* character = dynamic_cast<CRyCharacter*>(core);
    // Object-like characters have no figure.
    if (!character || !character->HasStateFlag(CHARA_STATE_LOADED) || character->IsSpecialKind()) return 0;
    CRyCharacterModelTable& models = GetCharacterModels();
    CRyCharacterModel* model = models.Lookup(character->GetId());
    if (!model) {
        model = new CRyCharacterModel(TRUE);
        models.Add(character->GetId(), model);
    }
    if (character->GetCharacterModel() != model) character->AttachLandModel(model);
    return 1;
}

void CGroundScene::PreloadMotions(int set)
{
    // The old set must go while m_nMotionSet still names it; once overwritten, its motions could
    // no longer be released.
    ReleaseMotions();
    m_nMotionSet = set;
    ForEachPreloadedMotionSet(set, &CRyCharacterModel::PreloadCharacterMotions);
}

void CGroundScene::ReleaseMotions()
{
    ForEachPreloadedMotionSet(m_nMotionSet, &CRyCharacterModel::ReleaseCharacterMotions);
    m_nMotionSet = MOTIONS_NONE;
}

int CGroundScene::ReleaseCharacterModel(int id)
{
    CModelObject* model = GetCharacterModels().Lookup(id);
    if (!model) return 0;
    if (CMainRenderer* renderer = GetRenderer()) renderer->Forget(model);
    GetCharacterModels().Remove(id);
    return 1;
}

void CGroundScene::QueueObjects(CMainRenderer* renderer)
{
    GetCharacterModels().ForEach([renderer](CRyCharacterModel* model) {
        // A model with no character attached is still drawn; one with a character follows that
        // character's visibility.
        const CRyCharacter* character = model->GetCharacter();
        if (!character || character->IsVisible()) renderer->Add(model);
    });
    QueueFixModels();
    if (m_pGround) m_pGround->SubmitVisible(m_pDevice, renderer);
}

// ---------------------------------------------------------------------------
// The land scene

CLandScene::CLandScene() = default;
CLandScene::~CLandScene() = default;

int CLandScene::Create(C3DDevice* device, CGameMainFrame* frame, int parameter)
{
    m_pDevice = device;
    // The scene is passed twice, as the camera's scene and as the host that answers its ground and
    // eye height queries.
    SetCamera(new CLandSceneCamera(this, this));
    return CMainScene::Create(device, frame, parameter);
}

// Motions stay loaded when End drops the character models; they go here, or when another set is
// preloaded.
int CLandScene::Destroy()
{
    m_pFlare.reset();
    m_env.Release(m_pDevice);
    m_pGround.reset();
    ReleaseCharacterModels();
    ReleaseMotions();
    GetLandBattleTextures().Release();
    return CMainScene::Destroy();
}

// A step that fails returns 0 and leaves what was made so far in the members, where Destroy
// releases it. The environment must be applied before the flare is considered, as that asks the
// sky about its clouds.
int CLandScene::CreateWorld()
{
    if (!CMainScene::CreateWorld()) return 0;
    SetRenderer(std::make_unique<CLandRenderer>(this));
    ISceneHost* host = GetSceneHost();
    m_pGround = CreateFieldGround(m_pDevice, host ? host->GetFieldGroundSet() : -1);
    if (!m_pGround) return 0;
    CFieldEnvironmentFile file;
    SFieldEnvironment env;
    if (!ReadEnvironment(SFieldEnvironment::LAND, file, env)) return 0;
    if (!m_env.Apply(env, m_pDevice, this)) return Fail("Sky.Create Error");
    if (!PlaceFromFile(env, file, IsFoamOn() != FALSE)) return 0;

    // The flare only with "lens" on and no cloud plane over the sun.
    if (GetGameOptions().GetLensFlare() && m_env.sky && !m_env.sky->HasCloudPlane()) {
        m_pFlare = std::make_unique<CLensFlare>();
        if (m_pFlare->Create(m_pDevice, 1.0f)) {
            for (const SFlareElement& e : kLandFlareElements) {
                m_pFlare->AddElement(static_cast<DWORD>(e.kind), e.position, e.first, e.second,
                                     D3DXVECTOR4(e.colour[0], e.colour[1], e.colour[2], e.colour[3]));
            }
        } else {
            // A flare that can't be made does not fail the field. Render tests the pointer and
            // draws without it.
            m_pFlare.reset();
        }
    }
    // The battle fields hold the battle motions and the land battle's
    // resources, every other land field the town's motions.
    const CRyMap* map = host ? host->GetSceneMap() : nullptr;
    if (map && (map->IsKind3() || map->IsKind5())) {
        PreloadMotions(MOTIONS_BATTLE);
        return GetLandBattleTextures().Load() ? 1 : 0;
    }
    PreloadMotions(MOTIONS_TOWN);
    return 1;
}

void CLandScene::UpdateWorld(float elapsed)
{
    if (m_pGround) m_pGround->Update(elapsed);
    if (m_env.ocean) m_env.ocean->Update(elapsed);
    if (m_env.sky) {
        // The sky takes the own character's height before it updates, so that it works with the
        // current one.
        m_env.sky->SetOwnHeight(GetOwnHeight());
        m_env.sky->Update(m_pDevice, elapsed);
    }
    CMainScene::UpdateWorld(elapsed);
}

int CLandScene::BeginRender(C3DDevice* device)
{
    if (m_env.ocean) m_env.ocean->RenderPasses(device);
    if (m_env.sky) {
        m_env.sky->SetOwnHeight(GetOwnHeight());
        m_env.sky->Prepare(device);
    }
    // Without an own character model no caster is filled in and the shadow map is left alone.
    if (SShadowCaster caster; m_env.shadow && MakeShadowCaster(GetMyCharacterModel(), &caster))
        m_env.shadow->RenderShadowMap(device, caster);
    return CMainScene::BeginRender(device);
}

// Once BeginDeviceScene has succeeded, EndScene must be reached, so a new early return must not be
// put between them. Queueing comes before Prepare, which chooses from the queue, and Render uses
// that choice.
int CGroundScene::Render3D(C3DDevice* device)
{
    CMainRenderer* renderer = GetRenderer();
    if (!renderer || !BeginDeviceScene(device)) return 0;
    renderer->SetDevice(device);
    QueueObjects(renderer);
    QueueSeagulls(renderer);
    renderer->Prepare();
    renderer->Render();
    device->GetDevice()->EndScene();
    return 1;
}

// Switching off only clears the flag; lights 1 and 2 stay set on the device. Light 0 belongs to
// SetCharacterLight, which does nothing while the flag is off.
void CLandScene::SetLighting(C3DDevice* device, BOOL on)
{
    m_bLighting = on;
    if (on && device) {
        device->SetLight(1, &m_env.lights[1]);
        device->SetLight(2, &m_env.lights[2]);
    }
}

void CLandScene::SetCharacterLight(C3DDevice* device, const D3DXVECTOR4&, float intensity)
{
    if (!m_bLighting || !device) return;
    // A copy is scaled, so the intensities of successive characters do not multiply up: a red of
    // 0.8 at intensity 0.5 gives 0.4 each time.
    CParallelLight light = m_env.lights[0];
    light.colour.r *= intensity;
    light.colour.g *= intensity;
    light.colour.b *= intensity;
    device->SetLight(0, &light);
}

int CLandScene::ApplyGraphicsSettings(int value)
{
    if (m_env.shadow) {
        // A changed shadow setting takes effect with the shadow's device
        // resources made anew.
        (void)value;
        m_env.shadow->CreateResources(m_pDevice);
    }
    return 1;
}

void CLandScene::OnFieldReady()
{
    CMainScene::OnFieldReady();
    CreateOwnController(CCharaController::KIND_LAND);
    ISceneHost* host = GetSceneHost();
    // Without a map neither set of parts opens, but the controller and the overlays are still set
    // up. A kind 1 map with image number 0 opens no parts either.
    if (const CRyMap* map = host ? host->GetSceneMap() : nullptr) {
        // A town with a map image shows the town map; the open land its
        // own parts.
        if (map->IsKind1() && map->GetTownMap().imageNumber != 0) GetOperationManager().OpenParts(HUD_TOWN_PARTS);
        if (map->IsKind3() || map->IsKind5()) GetOperationManager().OpenParts(HUD_LAND_PARTS);
    }
    GetAccessoryManager().Attach(this, OVERLAY_MASK);
}

void CLandScene::QueueSeagulls(CMainRenderer* renderer) { GetSeagulls().AddToRenderer(*renderer); }

BOOL CLandScene::IsReflectionOn() const { return GetGameOptions().GetLandReflect() != 0; }

BOOL CLandScene::IsRefractionOn() const { return GetGameOptions().GetLandRefract() != 0; }

// gulls also tells the two water views apart: true draws sky, visible ground and seagulls for the
// reflection, false only the ground's refraction part. Character models appear in neither.
void CLandScene::DrawIntoWater(C3DDevice* device, bool gulls)
{
    if (!device) return;
    // The mirror holds the sky's dome; the water's depth view does not.
    if (gulls && m_env.sky) m_env.sky->RenderSky(device);
    // A renderer of its own keeps these objects out of the main renderer's queue.
    C3DObjectRenderer& renderer = m_waterPass;
    renderer.SetDevice(device);
    if (m_pGround) {
        if (gulls)
            m_pGround->SubmitVisible(device, &renderer);
        else
            m_pGround->SubmitRefraction(device, &renderer);
    }
    if (gulls) GetSeagulls().AddToRenderer(renderer);
    renderer.Render();
}

void CLandScene::RenderReflection(C3DDevice* device) { DrawIntoWater(device, true); }

void CLandScene::RenderRefraction(C3DDevice* device) { DrawIntoWater(device, false); }

// ---------------------------------------------------------------------------
// The land renderer

CLandRenderer::CLandRenderer(CLandScene* scene) : CMainRenderer(scene), m_pLand(scene) {}

void CLandRenderer::Prepare()
{
    BeginChoice();
    // The ground's occluders among the objects hide characters; they draw
    // nothing themselves.
    m_occluders.clear();
    // The occluders are gathered in a pass of their own, because each character has to be tested
    // against all of them wherever they stand in the queue.
    for (const auto& entry : m_sorted)
        if (entry.object->IsKindOf(COcclusion::GetClassTypeID()))
            m_occluders.push_back(static_cast<COcclusion*>(entry.object));
    // Nearest first: the limits keep the characters close to the camera.
    for (auto it = m_sorted.rbegin(); it != m_sorted.rend(); ++it) {
        // m_sorted runs from far to near, so walking it backwards fills m_drawn from near to far.
        // Render relies on that order.
        C3DObject* object = it->object;
        if (object->IsKindOf(COcclusion::GetClassTypeID())) continue;
        if (auto* model = dynamic_cast<CRyCharacterModel*>(object)) {
            D3DXVECTOR4 low, high;
            model->GetBoundingBox(&low, &high);
            const bool hidden = std::any_of(m_occluders.begin(), m_occluders.end(), [&](const COcclusion* o) {
                return o->HidesBoxTop(low, high, &model->GetWorldMatrix());
            });
            // DecideCharacterVisible is not asked about a hidden character, so one behind an
            // occluder is dropped before that choice.
            if (!hidden && DecideCharacterVisible(model)) m_drawn.push_back(object);
            continue;
        }
        m_drawn.push_back(object);
    }
    LimitCharacterDetail();
}

// The order of the passes matters: opaque objects first, then the ocean, then translucent objects
// and shadows, then effects and flare over them. Without a device nothing is drawn, but the queue
// is still emptied.
void CLandRenderer::Render()
{
    C3DDevice* device = m_pDevice;
    CLandFieldEnvironment& env = m_pLand->GetEnvironment();
    m_lit.clear();
    m_plain.clear();
    // Both lists keep the near to far order of m_drawn.
    for (C3DObject* object : m_drawn) (m_pLand->IsCharacterModel(object) ? m_lit : m_plain).push_back(object);
    if (device) {
        device->SetDefaultRenderStates();
        if (env.sky) env.sky->Render(device);
        device->SetAlphaBlendEnable(FALSE);
        ApplyFieldFog(*device, env.fogA);
        m_pLand->SetLighting(device, TRUE);
        device->SetCullMode(D3DCULL_NONE);
        // Near objects go first, so the depth test can reject what they cover. Culling is off,
        // which draws both sides of each face.
        for (C3DObject* object : m_plain) object->DrawOpaque(device);
        for (C3DObject* object : m_lit) object->DrawOpaque(device);
        m_pLand->SetLighting(device, FALSE);
        if (env.ocean) {
            device->SetAlphaTestEnable(FALSE);
            ApplyFieldFog(*device, env.fogB);
            env.ocean->Draw(device);
            // The ocean has fog of its own; the field's fog must be back for the translucent
            // objects that follow.
            ApplyFieldFog(*device, env.fogA);
        }
        GetAccessoryManager().DrawGroundPasses(device);
        m_pLand->SetLighting(device, TRUE);
        device->SetAlphaBlendEnable(TRUE);
        device->SetCullMode(D3DCULL_NONE);
        // Blending needs the far objects drawn first, hence the reverse walk. The shadows come
        // between the plain objects and the characters, so translucent parts of characters blend
        // over them.
        for (auto it = m_plain.rbegin(); it != m_plain.rend(); ++it) (*it)->DrawTranslucent(device);
        DrawShadows(device);
        for (auto it = m_lit.rbegin(); it != m_lit.rend(); ++it) (*it)->DrawTranslucent(device);
        m_pLand->SetLighting(device, FALSE);
        device->SetAlphaTestEnable(FALSE);
        m_pLand->GetEffectManager(0).Render();
        m_pLand->GetEffectManager(1).Render();
        CCamera* camera = m_pLand->GetCamera();
        if (env.sky) env.sky->RenderOccluders(device);
        if (CLensFlare* flare = m_pLand->GetLensFlare(); flare && camera && env.sky) {
            // From the sun's place (the eye along the sunlight's reverse)
            // towards the eye: the sunlight's own direction.
            const D3DXVECTOR4 d = Normalised(env.sky->GetSunDirection());
            const float far = camera->GetFar();
            // Both lengths grow with the camera's far distance: 10000 gives 8460 and 900.
            flare->Render(device, d, far * 0.846f, far * 0.09f, 1.0f);
        }
        device->SetFogEnable(FALSE);
        GetAccessoryManager().DrawLastPass(device);
    }
    // The entries are plain pointers, so they are not carried over to the next frame, when their
    // objects may be gone.
    m_sorted.clear();
    m_occluders.clear();
}

// Uses m_lit, so it has to be called after Render has split the drawn objects. Only characters
// chosen in Prepare can get a blob shadow.
void CLandRenderer::DrawShadows(C3DDevice* device)
{
    CShadow* shadow = m_pLand->GetEnvironment().shadow.get();
    if (!shadow) return;
    DrawCharacterShadows(device, *shadow, m_lit, m_pLand->GetMyCharacterModel(), m_pLand->GetGround(), 1.0f);
}

// Returns false and leaves out untouched for null or anything other than a character model, so
// callers can pass any object.
bool MakeShadowCaster(C3DObject* object, SShadowCaster* out)
{
    auto* model = dynamic_cast<CRyCharacterModel*>(object);
    if (!model) return false;
    out->kind = model->GetBodyType();
    out->size = model->GetWidth();
    out->heightOffset = model->GetEyeHeight();
    out->world = model->GetWorldMatrix();
    // In a Direct3D world matrix the fourth row is the position and the third the model's own z
    // axis, used here as its direction.
    out->position = {out->world._41, out->world._42, out->world._43, 1.0f};
    out->direction = {out->world._31, out->world._32, out->world._33, 0.0f};
    model->GetBoundingBox(&out->boxMin, &out->boxMax);
    out->groundNormal = model->GetGroundNormal();
    out->fade = model->GetOpacity();
    out->model = model;
    return true;
}

// The own character gets the projected shadow when there is one, the others a blob. If its
// projection can't be made, the own character falls back to a blob like the rest. A fixedStrength
// of 0 or less leaves only the projected shadow.
void DrawCharacterShadows(C3DDevice* device, CShadow& shadow, const std::vector<C3DObject*>& drawn, C3DObject* own,
                          CRyGround* ground, float fixedStrength)
{
    SShadowCaster caster;
    // The own character's shadow projected onto the ground near it.
    const bool projected = own && shadow.HasProjected() && MakeShadowCaster(own, &caster);
    if (projected) {
        shadow.BeginProjectedShadow(device, caster);
        if (ground) ground->DrawShadowReceivers(device, caster.position);
        shadow.EndProjectedShadow(device);
    }
    if (fixedStrength <= 0.0f || !shadow.HasBlob()) return;
    shadow.BeginBlobShadows(device);
    for (C3DObject* object : drawn) {
        // caster is filled anew for each object, and an object that is no character model is
        // skipped. The first test keeps the own character from getting two shadows.
        if ((projected && object == own) || !MakeShadowCaster(object, &caster)) continue;
        // A fading character's shadow fades with it: strength 1 at opacity 0.4 draws at 0.4.
        shadow.DrawBlobShadow(device, caster, fixedStrength * caster.fade);
    }
    shadow.EndBlobShadows(device);
}
