/*
 * Builds, updates and draws the harbour. CreateWorld fills the ground, environment and ocean, and
 * UpdateWorld advances them. Render3D hands the ship models and the visible ground objects to the
 * renderer, whose Prepare copies the sorted entries into the drawn list and whose Render draws
 * that list in passes around the water. The scene owns the ground and ocean; the renderer reaches
 * ocean, lights and fogs through its scene pointer.
 */
#include "scenes/portscene.h"

#include "engine3d/device/device.h"
#include "game/affairs/affairstack.h"
#include "hud/hudmanagers.h"
#include "net/protocol/rysocket.h"
#include "scenes/envsound.h"
#include "scenes/fieldrender.h"
#include "scenes/portcamera.h"
#include "scenes/scenehost.h"
#include "settings/options.h"
#include "world/characters/characontroller.h"

IMPLEMENT_DYNCREATE(CPortScene, CMainScene)

CPortScene::CPortScene() = default;
CPortScene::~CPortScene() = default;

int CPortScene::Create(C3DDevice* device, CGameMainFrame* frame, int parameter)
{
    // CreateWorld and UpdateWorld read m_pDevice, so it is stored before the base creation runs.
    m_pDevice = device;
    SetCamera(new CPortSceneCamera(this));
    return CMainScene::Create(device, frame, parameter);
}

int CPortScene::Destroy()
{
    DestroyOcean(m_pOcean.release(), m_pDevice);
    m_env.Release(m_pDevice);
    m_pGround.reset();
    GetShipModels().DeleteAll();
    return CMainScene::Destroy();
}

void CPortScene::End()
{
    // The sounds are stopped while the ship models still exist; the models go only after the base
    // End has run.
    GetShipModels().ForEach([](CRyShipModel* ship) { ship->StopStateSounds(); });
    CMainScene::End();
    GetShipModels().DeleteAll();
}

int CPortScene::CreateOcean(C3DDevice* device)
{
    // release empties m_pOcean before the old ocean is destroyed with its device, so the smart
    // pointer never frees it a second time. On the first call the pointer passed is null.
    DestroyOcean(m_pOcean.release(), device);
    m_pOcean.reset(::CreateFlatOcean(device, this, 0.0f));
    return m_pOcean ? 1 : 0;
}

int CPortScene::CreateWorld()
{
    if (!CMainScene::CreateWorld()) return 0;
    SetRenderer(std::make_unique<CPortRenderer>(this));
    ISceneHost* host = GetSceneHost();
    const int groundSet = host ? host->GetFieldGroundSet() : -1;
    m_pGround = CreateFieldGround(m_pDevice, groundSet);
    if (!m_pGround) return 0;
    CFieldEnvironmentFile file;
    SFieldEnvironment env;
    // The same file serves the environment here and the ground's data below, so it has to stay in
    // scope until LoadDataFile has run.
    if (!file.Open(groundSet) || !env.Read(file, SFieldEnvironment::HARBOUR)) return 0;
    if (!m_env.Apply(env, m_pDevice, this)) return Fail("Sky.Create Error");
    // The result is not checked: a null ocean is skipped in updating, in the render passes and in
    // drawing, so the harbour works without water.
    CreateOcean(m_pDevice);
    GetEnvironmentSounds().AddRecords(env.emitters);
    PostPlacedEffects(env.effects, GetEffectManager(0), GetEffectManager(1), IsFoamOn() != FALSE);
    if (!file.GetFile() || !m_pGround->LoadDataFile(file.GetHeader(), *file.GetFile())) return 0;
    GetAccessoryManager().Attach(this, OVERLAY_MASK);
    return 1;
}

void CPortScene::UpdateWorld(float elapsed)
{
    if (m_pGround) m_pGround->Update(elapsed);
    if (m_pOcean) m_pOcean->Update(elapsed);
    if (m_env.sky) m_env.sky->Update(m_pDevice, elapsed);
    CMainScene::UpdateWorld(elapsed);
}

int CPortScene::BeginRender(C3DDevice* device)
{
    if (m_pOcean) m_pOcean->RenderPasses(device);
    if (m_env.sky) m_env.sky->Prepare(device);
    return CMainScene::BeginRender(device);
}

int CPortScene::Render3D(C3DDevice* device)
{
    CMainRenderer* renderer = GetRenderer();
    // Both tests come before any drawing. A missing renderer must return before the device scene
    // is begun, because only the path to the end of this method calls EndScene.
    if (!renderer || !BeginDeviceScene(device)) return 0;
    renderer->SetDevice(device);
    // Models and ground objects are added before Prepare, which takes its copy of the sorted list;
    // one added later would miss this frame.
    GetShipModels().ForEach([renderer](CModelObject* model) { renderer->Add(model); });
    if (m_pGround) m_pGround->SubmitVisible(device, renderer);
    renderer->Prepare();
    renderer->Render();
    device->GetDevice()->EndScene();
    return 1;
}

void CPortScene::OnFieldReady()
{
    CMainScene::OnFieldReady();
    CreateOwnController(CCharaController::KIND_PORT);
    if (CRySocket* socket = GetAffairStack().GetSocket()) socket->SendCompanyMemberIdRequest();
}

// ---------------------------------------------------------------------------
// The port renderer

CPortRenderer::CPortRenderer(CPortScene* scene) : CMainRenderer(scene), m_pPort(scene) {}

void CPortRenderer::Prepare()
{
    m_drawn.clear();
    for (auto& entry : m_sorted) m_drawn.push_back(entry.object);
}

void CPortRenderer::Render()
{
    C3DDevice* device = m_pDevice;
    CHarbourEnvironment& env = m_pPort->GetEnvironment();
    // Without a device nothing is drawn, but the sorted list below is still cleared, so its
    // entries do not pile up into the next frame.
    if (device) {
        device->SetDefaultRenderStates();
        if (env.sky) env.sky->Render(device);
        for (int i = 0; i < 3; ++i) device->SetLight(i, &env.lights[i]);
        ApplyFieldFog(*device, env.objectFog);
        for (C3DObject* object : m_drawn) object->DrawOpaque(device);
        if (COcean* ocean = m_pPort->GetOcean()) {
            device->SetFogEnable(FALSE);
            ApplyFieldFog(*device, env.waterFog);
            ocean->Draw(device);
        }
        CAccessoryManager& overlays = GetAccessoryManager();
        overlays.DrawGroundPass1(device);
        // The ocean was drawn with the water's fog, so the lights and the object fog are set again
        // before the translucent parts, which come after the water to blend over it.
        for (int i = 0; i < 3; ++i) device->SetLight(i, &env.lights[i]);
        ApplyFieldFog(*device, env.objectFog);
        for (C3DObject* object : m_drawn) object->DrawTranslucent(device);
        overlays.DrawGroundPass2(device);
        ApplyFieldFog(*device, env.objectFog);
        m_pPort->GetEffectManager(0).Render();
        overlays.DrawLastPass(device);
        device->SetFogEnable(FALSE);
    }
    // The drawn list stays until the next frame's choice: the hit test
    // picks the characters drawn last.
    m_sorted.clear();
}
