/*
 * Builds the indoor scene from its environment file and draws it in a fixed order of passes.
 * CreateWorld fills the lights, ground and shadow, BeginRender advances the flicker, and the
 * renderer first chooses the objects in Prepare and then draws them in Render. SetLighting
 * brackets the lit passes, and its flag decides whether SetCharacterLight may touch the device.
 */
#include "scenes/buildingscene.h"

#include "engine3d/device/device.h"
#include "hud/hudmanagers.h"
#include "scenes/envsound.h"
#include "scenes/scenehost.h"
#include "settings/options.h"
#include "win32/timeapi.h"
#include "world/characters/characontroller.h"

IMPLEMENT_DYNCREATE(CBuildingScene, CMainScene)

CBuildingScene::CBuildingScene() : m_pointLights(timeGetTime()) {}
CBuildingScene::~CBuildingScene() = default;

int CBuildingScene::Create(C3DDevice* device, CGameMainFrame* frame, int parameter)
{
    m_pDevice = device;
    SetCamera(new CLandSceneCamera(this, this));
    return CMainScene::Create(device, frame, parameter);
}

int CBuildingScene::Destroy()
{
    // The scene's own resources go first, before the base class tears down the rest.
    m_pGround.reset();
    m_pShadow.reset();
    ReleaseCharacterModels();
    ReleaseMotions();
    return CMainScene::Destroy();
}

int CBuildingScene::CreateWorld()
{
    if (!CMainScene::CreateWorld()) return 0;
    SetRenderer(std::make_unique<CBuildingRenderer>(this));
    ISceneHost* host = GetSceneHost();
    // Without a host the ground set is -1; a null ground ends the creation with 0.
    m_pGround = CreateFieldGround(m_pDevice, host ? host->GetFieldGroundSet() : -1);
    if (!m_pGround) return 0;
    PreloadMotions(MOTIONS_TOWN);
    CFieldEnvironmentFile file;
    SFieldEnvironment env;
    if (!ReadEnvironment(SFieldEnvironment::BUILDING, file, env)) return 0;
    for (int i = 0; i < 3; ++i) m_lights[i] = env.lights.lights[i].ToLight();
    // The light count option is read once here, so the number per character holds until the next
    // Build.
    m_pointLights.Build(env.pointLightDefs, env.effects, GetGroundEffectNumber, GetGameOptions().GetLightCount());
    // Blob shadows only.
    m_pShadow = std::make_unique<CShadow>(m_pDevice, env.lights.shadowA, env.lights.shadowB, TRUE);
    if (!PlaceFromFile(env, file, IsFoamOn() != FALSE)) return 0;
    GetAccessoryManager().Attach(this, OVERLAY_MASK);
    return 1;
}

void CBuildingScene::UpdateWorld(float elapsed)
{
    if (m_pGround) m_pGround->Update(elapsed);
    CMainScene::UpdateWorld(elapsed);
}

int CBuildingScene::BeginRender(C3DDevice* device)
{
    // Flickering before the frame begins gives all its characters the same intensities.
    m_pointLights.Flicker(timeGetTime());
    return CMainScene::BeginRender(device);
}

int CBuildingScene::ClearTarget(C3DDevice* device)
{
    ClearDevice(device, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL);
    return 1;
}

void CBuildingScene::SetLighting(C3DDevice* device, BOOL on)
{
    // The flag is kept even without a device, so IsLightingOn reports the last request.
    m_bLighting = on;
    if (!device) return;
    if (on) {
        // Switching on also puts light 0 back to full strength after SetCharacterLight has scaled
        // it.
        for (int i = 0; i < 3; ++i) device->SetLight(i, &m_lights[i]);
    } else {
        // Switching off removes the point lights the last character left; lights 0 to 2 are not
        // touched.
        for (int i = CBuildingLights::kFirstPointLight; i <= CBuildingLights::kLastLight; ++i)
            device->SetLight(i, nullptr);
    }
}

void CBuildingScene::SetCharacterLight(C3DDevice* device, const D3DXVECTOR4& position, float intensity)
{
    if (!m_bLighting || !device) return;
    // Scaling a copy keeps the stored light intact, so intensities do not build up from one
    // character to the next: red 0.8 at intensity 0.5 gives 0.4 each time.
    CParallelLight light = m_lights[0];
    light.colour.r *= intensity;
    light.colour.g *= intensity;
    light.colour.b *= intensity;
    device->SetLight(0, &light);
    m_pointLights.LightCharacter(*device, position);
}

void CBuildingScene::OnFieldReady()
{
    CMainScene::OnFieldReady();
    CreateOwnController(CCharaController::KIND_LAND);
}

// ---------------------------------------------------------------------------
// The building renderer

CBuildingRenderer::CBuildingRenderer(CBuildingScene* scene) : CMainRenderer(scene), m_pBuilding(scene) {}

void CBuildingRenderer::Prepare()
{
    BeginChoice();
    // Walking backwards puts m_drawn in the reverse of the sorted order. Objects that are not
    // character models pass without a visibility test.
    for (auto it = m_sorted.rbegin(); it != m_sorted.rend(); ++it) {
        auto* model = dynamic_cast<CRyCharacterModel*>(it->object);
        if (!model || DecideCharacterVisible(model)) m_drawn.push_back(it->object);
    }
    LimitCharacterDetail();
}

void CBuildingRenderer::Render()
{
    C3DDevice* device = m_pDevice;
    m_lit.clear();
    m_plain.clear();
    for (C3DObject* object : m_drawn) {
        (m_pBuilding->IsCharacterModel(object) ? m_lit : m_plain).push_back(object);
    }
    if (device) {
        device->SetDefaultRenderStates();
        device->SetAlphaBlendEnable(FALSE);
        device->SetCullMode(D3DCULL_NONE);
        device->SetFogEnable(FALSE);
        m_pBuilding->SetLighting(device, TRUE);
        // Plain objects come first, while the lights are still as SetLighting left them;
        // SetCharacterLight replaces light 0 and the point lights.
        for (C3DObject* object : m_plain) object->DrawOpaque(device);
        for (C3DObject* object : m_lit) object->DrawOpaque(device);
        // The ground passes run without point lights, and SetCharacterLight does nothing until
        // lighting is on again.
        m_pBuilding->SetLighting(device, FALSE);
        GetAccessoryManager().DrawGroundPasses(device);
        m_pBuilding->SetLighting(device, TRUE);
        device->SetAlphaBlendEnable(TRUE);
        device->SetCullMode(D3DCULL_NONE);
        // The second reversal restores the sorted order within the group: A, B, C becomes C, B, A
        // in m_drawn and is drawn here as A, B, C.
        for (auto it = m_plain.rbegin(); it != m_plain.rend(); ++it) (*it)->DrawTranslucent(device);
        // Shadows go over the finished plain objects but under the translucent parts of the
        // characters.
        if (CShadow* shadow = m_pBuilding->GetShadow()) {
            DrawCharacterShadows(device, *shadow, m_lit, nullptr, nullptr, 1.0f);
        }
        for (auto it = m_lit.rbegin(); it != m_lit.rend(); ++it) (*it)->DrawTranslucent(device);
        m_pBuilding->SetLighting(device, FALSE);
        device->SetAlphaTestEnable(FALSE);
        m_pBuilding->GetEffectManager(0).Render();
        GetAccessoryManager().DrawLastPass(device);
    }
    // The list is emptied even without a device, so objects do not pile up over frames.
    m_sorted.clear();
}
