// The sky of the land and port scenes: a plain scattering dome, a sun, the
// drifting cloud pieces, the far clouds on the horizon, one cloud plane and
// the scene's fog. Its own sky camera reaches to the sky radius, so dome,
// sun and far clouds lie beyond the scene's far plane. The scene creates it
// from three records of its field file, advances it every update, prepares
// it before the render pass and draws it first.
#pragma once

#include <cstdint>
#include <memory>

#include "d3d9/d3dx9.h"
#include "engine3d/core/camera.h"
#include "win32/windef.h"
#include "world/sea/cloudlighting.h"
#include "world/sea/cloudplane.h"
#include "world/sea/cloudpieces.h"
#include "world/sea/farclouds.h"
#include "world/sea/scatteringsky.h"

class C3DDevice;
class CSun;

// The 112-byte cloud record of a field file.
struct SCloudRecord {
    float light[4];
    float base[4];
    float sunDirection[4];
    std::uint32_t pieceCount;
    std::uint32_t planeFlag;
    std::int32_t fogType;
    float fogParameters[2];
    float fogColour[4];
    float windFirst;
    float windSecond;
    std::uint32_t windSpeed;
    std::uint32_t textureNumber;
    std::uint32_t unused;
    float g;
    float brightness;
};
static_assert(sizeof(SCloudRecord) == 112);

// Data files of the cloud packs.
inline constexpr unsigned CLOUD_PIECES_DATA_FILE = 64;
inline constexpr unsigned CLOUD_PLANE_DATA_FILE = 65;
inline constexpr unsigned FAR_CLOUDS_DATA_FILE = 68;

class CFieldSky {
public:
    static constexpr float kSceneRadius = 50000.0f;

    CFieldSky();
    ~CFieldSky();
    CFieldSky(const CFieldSky&) = delete;
    CFieldSky& operator=(const CFieldSky&) = delete;

    bool Create(C3DDevice* device, const SSkyDomeDesc& dome, float radius, const SCloudRecord& clouds,
                const SFarCloudRecord& far);
    bool CreateClouds(C3DDevice* device, const SCloudRecord& clouds, const SFarCloudRecord& far);
    void DestroyClouds();
    void Destroy();
    void Update(C3DDevice* device, float dt);
    void Prepare(C3DDevice* device);
    void Render(C3DDevice* device);
    void RenderSky(C3DDevice* device);
    void RenderOccluders(C3DDevice* device);

    // The direction the sunlight travels: the dome's light direction.
    D3DXVECTOR4 GetSunDirection() const;
    bool HasSun() const { return m_pSun != nullptr; }
    bool HasCloudPlane() const { return m_pPlane != nullptr; }
    float GetRadius() const { return m_fRadius; }
    const SCloudLighting& GetLighting() const { return m_lighting; }
    const CCamera& GetSkyCamera() const { return m_skyCamera; }
    CScatteringSkyDome* GetDome() const { return m_pDome.get(); }
    CSun* GetSun() const { return m_pSun.get(); }
    CCloudPiecesOperator* GetPieces() const { return m_pOperator.get(); }
    CCloudPiecesOperatorRenderer* GetPiecesRenderer() const { return m_pPiecesRenderer.get(); }
    CCloudPlane* GetPlane() const { return m_pPlane.get(); }
    CCloudPlaneRenderer* GetPlaneRenderer() const { return m_pPlaneRenderer.get(); }
    CFarClouds* GetFarClouds() const { return m_pFarClouds.get(); }
    DWORD GetFogType() const { return m_fogType; }
    DWORD GetWindSpeed() const { return m_windSpeed; }
    // The own character's height the clouds are placed for (0 without one);
    // the scene sets it before each update and preparation.
    void SetOwnHeight(float height) { m_fOwnHeight = height; }

private:
    // The sky camera from the scene camera with far = the radius.
    void FollowSceneCamera(C3DDevice* device);

    std::unique_ptr<CScatteringSkyDome> m_pDome;
    std::unique_ptr<CSun> m_pSun;
    SCloudLighting m_lighting;
    DWORD m_fogType = 0;
    float m_fogParameters[2] = {};
    float m_fogColour[4] = {};
    float m_windFirst = 0.0f, m_windSecond = 0.0f;
    DWORD m_windSpeed = 0;
    std::unique_ptr<CCloudPiecesOperator> m_pOperator;
    std::unique_ptr<CCloudPiecesOperatorRenderer> m_pPiecesRenderer;
    std::unique_ptr<CCloudPlane> m_pPlane;
    std::unique_ptr<CCloudPlaneRenderer> m_pPlaneRenderer;
    std::unique_ptr<CFarClouds> m_pFarClouds;
    CCamera m_skyCamera;
    float m_fRadius = 2000000.0f;
    float m_fOwnHeight = 0.0f;
};
