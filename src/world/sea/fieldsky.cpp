/*
 * Builds, moves and draws a background sky from a scattering dome, a sun, three kinds of cloud and
 * the fog settings. Dome, sun and far clouds are drawn through m_skyCamera, a copy of the scene
 * camera whose far plane is the sky radius; the cloud plane and pieces use the scene camera
 * itself. Create builds dome and sun, then hands over to CreateClouds, which can also be called
 * alone to replace the clouds. Update drifts the clouds, Prepare fills their vertices and
 * refreshes m_skyCamera, and Render and RenderSky draw with that camera without refreshing it, so
 * Prepare has to run first.
 */
#include "world/sea/fieldsky.h"

#include <cstring>
#include <string>

#include "data/datapath.h"
#include "engine3d/device/device.h"
#include "settings/options.h"
#include "world/environment/seaenvironment.h"
#include "world/sea/sunmoon.h"

namespace {

D3DXVECTOR4 Vector(const float (&v)[4]) { return {v[0], v[1], v[2], v[3]}; }

std::string DataPath(unsigned id)
{
    std::string path;
    GetDataFilePath(id, path);
    return path;
}

// Unlinks a restore-list member before it is deleted.
template <typename T>
void Drop(std::unique_ptr<T>& object)
{
    // Unregister needs the living object; an empty pointer is skipped, as when Create clears a sky
    // that was not built yet.
    if (object) object->Unregister();
    object.reset();
}

}  // namespace

CFieldSky::CFieldSky() = default;

CFieldSky::~CFieldSky() { Destroy(); }

// Copies the whole scene camera, so the view stays the same and just the far distance becomes
// m_fRadius, which must be set before. When the device currently holds m_skyCamera itself, there
// is no scene camera to copy from and nothing changes.
void CFieldSky::FollowSceneCamera(C3DDevice* device)
{
    const CCamera* scene = device ? device->GetCamera() : nullptr;
    if (!scene || scene == &m_skyCamera) return;
    m_skyCamera = *scene;
    m_skyCamera.SetClipDistances(scene->GetNear(), m_fRadius);
}

// A false return leaves the objects made so far in place until the next Create or Destroy, but the
// scene camera is put back on failure too.
bool CFieldSky::Create(C3DDevice* device, const SSkyDomeDesc& dome, float radius, const SCloudRecord& clouds,
                       const SFarCloudRecord& far)
{
    Destroy();
    m_fRadius = radius;
    CCamera* scene = device ? device->GetCamera() : nullptr;
    FollowSceneCamera(device);
    if (device) device->SetCamera(&m_skyCamera);
    auto back = [&](bool result) {
        if (device && scene) device->SetCamera(scene);
        return result;
    };

    m_pDome = std::make_unique<CScatteringSkyDome>();
    if (device) device->AddDeviceMemory(m_pDome.get());
    SSkyDomeDesc copy = dome;
    reinterpret_cast<BYTE*>(&copy)[31] = 100;
    // Dome and sun both stay inside the sky camera's far plane, the sun nearer than the dome: a
    // radius of 50000 gives 45000 and 42300.
    if (!m_pDome->Init(device, copy, radius * 0.9f, CScatteringSkyDome::MODE_ONCE)) return back(false);

    m_pSun = std::make_unique<CSun>();
    if (device) device->AddDeviceMemory(m_pSun.get());
    if (!m_pSun->Create(device, device ? device->GetTextureCreator() : nullptr, radius * 0.846f, radius * 0.09f, 0))
        return back(false);
    const D3DXVECTOR4& light = m_pDome->GetLightDirection();
    // The light direction is the way the light travels, so the sun stands at its opposite.
    m_pSun->UpdatePosition(device, D3DXVECTOR4(-light.x, -light.y, -light.z, 0.0f));
    // The scene camera must be back before CreateClouds, which sizes the plane and the pieces'
    // area by the far distance of the device's current camera; the sky camera would give it the
    // sky radius instead.
    back(true);
    return CreateClouds(device, clouds, far);
}

// Fog, lighting and wind are stored even when the record asks for no clouds, because Render sets
// the fog regardless. The renderers get a pointer to m_lighting, so it is filled before they are
// created and must outlive them.
bool CFieldSky::CreateClouds(C3DDevice* device, const SCloudRecord& clouds, const SFarCloudRecord& far)
{
    DestroyClouds();
    m_fogType = static_cast<DWORD>(clouds.fogType);
    m_fogParameters[0] = clouds.fogParameters[0];
    m_fogParameters[1] = clouds.fogParameters[1];
    std::memcpy(m_fogColour, clouds.fogColour, sizeof(m_fogColour));
    m_lighting.Set(Vector(clouds.sunDirection), Vector(clouds.light), Vector(clouds.base), 1.0f, 1.0f, clouds.g);
    m_lighting.perPixel =
        IsCloudLightingUsable(device, GetGameOptions().GetSeaOption(CGameOptions::CLOUD_BLENDING)) ? 1 : 0;
    m_windFirst = clouds.windFirst;
    m_windSecond = clouds.windSecond;
    m_windSpeed = clouds.windSpeed;
    const CCamera* scene = device ? device->GetCamera() : nullptr;
    const float sceneFar = scene ? scene->GetFar() : 1000.0f;
    CTextureCreator* creator = device ? device->GetTextureCreator() : nullptr;

    if (clouds.pieceCount != 0) {
        // Counts size the allocations: an absurd one is refused first.
        if (clouds.pieceCount > MAX_CLOUD_PIECES) return false;
        m_pPiecesRenderer = std::make_unique<CCloudPiecesOperatorRenderer>();
        if (device) device->AddDeviceMemory(m_pPiecesRenderer.get());
        m_pOperator = std::make_unique<CCloudPiecesOperator>();
        CloudRendererShare() = clouds.brightness;
        // The operator is created with its renderer's pointer, then the renderer with a list
        // holding the operator, so both objects must exist before either Create call.
        if (!m_pOperator->CreateAround(clouds.pieceCount, 0.3f, sceneFar, m_pPiecesRenderer.get())) return false;
        if (!m_pPiecesRenderer->Create(device, creator, {m_pOperator.get()}, &m_lighting,
                                       DataPath(CLOUD_PIECES_DATA_FILE), clouds.textureNumber, TRUE))
            return false;
        m_pOperator->SetCoverage(1.0f);
        m_pOperator->Scatter(nullptr, nullptr);
    }
    if (clouds.planeFlag != 0) {
        m_pPlane = std::make_unique<CCloudPlane>();
        SCloudPlaneParams params;
        params.followsCamera = 1;
        params.extent = sceneFar * 2.5f;
        params.cells = 8;
        params.repeat = 4.0f;
        m_pPlane->Init(params);
        m_pPlaneRenderer = std::make_unique<CCloudPlaneRenderer>();
        if (device) device->AddDeviceMemory(m_pPlaneRenderer.get());
        if (!m_pPlaneRenderer->Create(device, creator, &m_lighting, DataPath(CLOUD_PLANE_DATA_FILE), {m_pPlane.get()}))
            return false;
        m_pPlane->Show(true);
    }
    if (far.count != 0) {
        m_pFarClouds = std::make_unique<CFarClouds>();
        if (device) device->AddDeviceMemory(m_pFarClouds.get());
        return m_pFarClouds->Create(device, m_fRadius * 0.9f, far, &m_lighting, DataPath(FAR_CLOUDS_DATA_FILE));
    }
    return true;
}

void CFieldSky::DestroyClouds()
{
    // Plane and operator go first, while the renderers they work with still exist.
    m_pPlane.reset();
    Drop(m_pPlaneRenderer);
    m_pOperator.reset();
    Drop(m_pPiecesRenderer);
    Drop(m_pFarClouds);
}

void CFieldSky::Destroy()
{
    Drop(m_pDome);
    Drop(m_pSun);
    DestroyClouds();
}

void CFieldSky::Update(C3DDevice* device, float dt)
{
    const CCamera* scene = device ? device->GetCamera() : nullptr;
    if (m_pPlane) {
        // A wind speed of 51 and a first component of 1 give a step of 0.001.
        const float step = static_cast<float>(m_windSpeed) * (1.0f / 51000.0f);
        m_pPlane->Update(scene, D3DXVECTOR2(step * m_windFirst, step * m_windSecond), dt, true, m_fOwnHeight);
    }
    if (m_pOperator) {
        // The drift of the pieces grows with the scene's far distance: speed 10 and far 1000 give
        // 0.1 per unit of wind. The last argument is the reversed wind without the speed.
        const float m = static_cast<float>(m_windSpeed) * (scene ? scene->GetFar() * 0.00001f : 1.0f);
        m_pOperator->Update(dt, scene, D3DXVECTOR2(m * m_windFirst, m * m_windSecond),
                            D3DXVECTOR2(-m_windFirst, -m_windSecond));
    }
}

void CFieldSky::Prepare(C3DDevice* device)
{
    if (m_pPlaneRenderer) m_pPlaneRenderer->FillVertices(device);
    if (m_pPiecesRenderer) m_pPiecesRenderer->FillVertices(device, m_fOwnHeight);
    CCamera* scene = device ? device->GetCamera() : nullptr;
    if (!scene) return;
    FollowSceneCamera(device);
    if (m_pDome && m_pSun) {
        device->SetCamera(&m_skyCamera);
        const D3DXVECTOR4& light = m_pDome->GetLightDirection();
        m_pSun->UpdatePosition(device, D3DXVECTOR4(-light.x, -light.y, -light.z, 0.0f));
        device->SetCamera(scene);
    }
}

void CFieldSky::Render(C3DDevice* device)
{
    CCamera* scene = device ? device->GetCamera() : nullptr;
    if (!scene) return;
    device->SetFogEnable(FALSE);
    // Dome and sun write no depth, so they hide nothing that is drawn later. The dome is centred
    // on the eye's x and z but stays at height 0, so moving sideways brings the viewer no nearer
    // to its rim.
    device->SetZWriteEnable(FALSE);
    device->SetCamera(&m_skyCamera);
    const D3DXVECTOR4& eye = scene->GetEye();
    if (m_pDome) m_pDome->Draw(device, D3DXVECTOR4(eye.x, 0.0f, eye.z, 1.0f));
    if (m_pSun) m_pSun->Draw(device);
    device->SetZWriteEnable(TRUE);
    if (m_pFarClouds) m_pFarClouds->Render(device);
    device->SetCamera(scene);
    D3DCOLOR fog = 0;
    SetColorFromFloats(fog, m_fogColour[0], m_fogColour[1], m_fogColour[2], m_fogColour[3]);
    // These fog values also serve the scene drawn afterwards, for which fog is switched on at the
    // end.
    device->SetFog(m_fogType, m_fogParameters[0], m_fogParameters[1], fog);
    if (m_pPlaneRenderer) m_pPlaneRenderer->Render(device);
    if (m_pPiecesRenderer) m_pPiecesRenderer->Render(device);
    device->SetFogEnable(TRUE);
}

void CFieldSky::RenderSky(C3DDevice* device)
{
    CCamera* scene = device ? device->GetCamera() : nullptr;
    if (!m_pDome || !scene) return;
    device->SetFogEnable(FALSE);
    device->SetZWriteEnable(FALSE);
    device->SetCamera(&m_skyCamera);
    const D3DXVECTOR4& eye = scene->GetEye();
    m_pDome->Draw(device, D3DXVECTOR4(eye.x, 0.0f, eye.z, 1.0f));
    device->SetCamera(scene);
    device->SetZWriteEnable(TRUE);
    device->SetFogEnable(TRUE);
}

void CFieldSky::RenderOccluders(C3DDevice* device)
{
    if (m_pPiecesRenderer) m_pPiecesRenderer->RenderMask(device, 0.0f);
}

// Without a dome the light falls straight down.
D3DXVECTOR4 CFieldSky::GetSunDirection() const
{
    return m_pDome ? m_pDome->GetLightDirection() : D3DXVECTOR4(0.0f, -1.0f, 0.0f, 0.0f);
}
