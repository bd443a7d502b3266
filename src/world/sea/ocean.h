// The ocean every scene talks to (COcean), its Direct3D base (CDXOcean)
// with the render targets all ocean kinds share, their passes and the clip
// and fade services, and the factory that builds the ocean the settings
// and the device call for.
#pragma once

#include <memory>

#include "d3d9/d3d9.h"
#include "d3d9/d3dx9.h"
#include "engine3d/core/camera.h"
#include "engine3d/device/device.h"
#include "engine3d/resources/textureset.h"
#include "win32/windef.h"
#include "world/sea/oceanenv.h"
#include "world/sea/oceanshaders.h"

class C3DObject;
class C3DResource;

class COcean {
public:
    virtual bool Create(C3DDevice* device) = 0;
    virtual void Destroy(C3DDevice* device) = 0;
    virtual ~COcean() = default;
    virtual void SetSeaLevel(float level) = 0;
    virtual float GetSeaLevel() const = 0;
    virtual void SetTileSize(float size) = 0;
    virtual void SetWaveAmplitude(float amplitude) = 0;
    virtual void SetWind(float x, float z) = 0;
    virtual void Update(float elapsed) = 0;
    // The render-to-texture passes, before the water is drawn.
    virtual void RenderPasses(C3DDevice* device) = 0;
    // The water surface.
    virtual void Draw(C3DDevice* device) = 0;
    virtual void ClipBelowWaterAt(C3DDevice* device, C3DObject* object) = 0;
    virtual void ClipBelowHullAt(C3DDevice* device, C3DObject* object) = 0;
    virtual void ClipReflection(C3DDevice* device) = 0;
    virtual void ClipBelow(C3DDevice* device, float height) = 0;
    virtual void FadeBelowWater(C3DDevice* device) = 0;
    virtual void FadeBelowObjectAt(C3DDevice* device, C3DObject* object, float distance) = 0;
    virtual void FadeBelowObject(C3DDevice* device, C3DObject* object) = 0;
    virtual void FadeBelowWaterFor(C3DDevice* device, float distance) = 0;
    virtual void FadeBelow(C3DDevice* device, float level, float distance) = 0;
    virtual void SetCameraWaterPlane(CCamera& out, const CCamera& camera, float height) = 0;
    // Height of the water surface at a world position.
    virtual float GetHeight(const D3DXVECTOR4& position) = 0;
    virtual float GetNormal(const D3DXVECTOR4& position, D3DXVECTOR4& normal) = 0;
    // The level used for clipping and reflection.
    virtual float GetWaterLevel() = 0;
    virtual float GetTime() = 0;

    void SetEnvironment(IOceanEnvironment* environment) { m_pEnvironment = environment; }
    IOceanEnvironment* GetEnvironment() const { return m_pEnvironment; }

protected:
    IOceanEnvironment* m_pEnvironment = nullptr;
};

class CDXOcean : public COcean, public CDXDeviceMemory {
public:
    CDXOcean() = default;
    ~CDXOcean() override;
    CDXOcean(const CDXOcean&) = delete;
    CDXOcean& operator=(const CDXOcean&) = delete;

    // On a working device: loads the ocean texture once and builds the
    // targets and shaders (false when either fails, unregistered). On a lost
    // device nothing is built. Either way the ocean then joins the device's
    // restore list.
    bool Create(C3DDevice* device) override;
    void Destroy(C3DDevice* device) override { OnDestroyDevice(device); }
    void SetSeaLevel(float level) override { m_fSeaLevel = level; }
    float GetSeaLevel() const override { return m_fSeaLevel; }
    void RenderPasses(C3DDevice* device) override;
    void ClipBelowWaterAt(C3DDevice* device, C3DObject* object) override;
    void ClipBelowHullAt(C3DDevice* device, C3DObject* object) override;
    void ClipReflection(C3DDevice* device) override { ClipBelow(device, -GetWaterLevel()); }
    void ClipBelow(C3DDevice* device, float height) override;
    void FadeBelowWater(C3DDevice* device) override;
    void FadeBelowObjectAt(C3DDevice* device, C3DObject* object, float distance) override;
    void FadeBelowObject(C3DDevice* device, C3DObject* object) override;
    void FadeBelowWaterFor(C3DDevice* device, float distance) override { FadeBelow(device, GetWaterLevel(), distance); }
    void FadeBelow(C3DDevice* device, float level, float distance) override;
    void SetCameraWaterPlane(CCamera& out, const CCamera& camera, float height) override;

    virtual bool CreateDeviceResources(C3DDevice* device);
    // Loads the shared vertex shader 500 unless loaded; false when it cannot.
    virtual bool CreateShaders(C3DDevice* device);
    virtual void ReleaseShaders(C3DDevice* device);

    void OnLostDevice(C3DDevice* device) override;
    int OnResetDevice(C3DDevice* device) override;
    void OnDestroyDevice(C3DDevice* device) override;

    // Sets the targets on the given texture stages (refraction, then
    // reflection, then shoal), clamped and linear; a negative stage leaves
    // its target unbound.
    void BindTargets(C3DDevice* device, int reflectionStage, int refractionStage, int shoalStage);
    // c25 (uv scale / 2, uv scale, 0.5, 0.25), c26 the fog parameters while
    // fog is on (else 0), c27 (near, height scale, 1 / far, 0).
    void SetCommonShaderConstants(C3DDevice* device);

    BOOL IsCreated() const { return m_bCreated; }
    C3DResource* GetOceanTexture() const { return m_pOceanTexture; }
    IDirect3DTexture9* GetReflectionTarget() const { return m_pReflection; }
    IDirect3DTexture9* GetRefractionTarget() const { return m_pRefraction; }
    IDirect3DTexture9* GetShoalTarget() const { return m_pShoal; }
    IDirect3DTexture9* GetFoamTarget() const { return m_pFoam; }
    IDirect3DTexture9* GetShadowTarget() const { return m_pShadow; }
    IDirect3DSurface9* GetDepthSurface() const { return m_pDepth; }
    CTextureSet* GetClipRamp() const { return m_pClipRamp; }
    CTextureSet* GetFadeRamp() const { return m_pFadeRamp; }
    IDirect3DVertexShader9* GetVertexShader() const { return m_pVertexShader; }
    const CDXBlurTexture& GetBlurTexture() const { return m_blur; }
    // The light's colour x max(0, -direction y) plus its second colour.
    D3DXVECTOR4 GetLightTerm() const;
    // Gives up the shadow target until the targets are made again: only
    // this field's reference goes, so a target shared with the reflection
    // stays the reflection's.
    void DropShadowTarget();
    float GetFarDistance() const { return m_fFarDistance; }

    // The ramp textures: the first of A8, A8L8, A8R8G8B8, A4R4G4B4 the
    // device takes, white with an alpha ramp (0 at texel 0) in every row;
    // exponent 0 gives the linear ramp k / (width - 1), else
    // exp(exponent x k / (width - 1)). Null without a format.
    static CTextureSet* CreateRamp(CTextureCreator& creator, UINT width, UINT height, float exponent);

protected:
    bool CreateRenderTargets(C3DDevice* device);
    void ReleaseRenderTargets();
    // The passes of RenderPasses.
    void ReflectionPass(C3DDevice* device);
    void RefractionPass(C3DDevice* device);
    void ShoalPass(C3DDevice* device);
    void FoamPass(C3DDevice* device);
    void ShadowPass(C3DDevice* device, bool clear);
    // Fills extra stage 0 with a ramp, camera-space coordinates and the
    // transform, and applies it.
    void SetRampStage(C3DDevice* device, CTextureSet* ramp, DWORD colorOp, const D3DXMATRIX& transform);

    BOOL m_bCreated = FALSE;
    float m_fSeaLevel = 0.0f;
    float m_fUVScale = 0.25f;
    C3DResource* m_pOceanTexture = nullptr;
    IDirect3DTexture9* m_pReflection = nullptr;
    IDirect3DTexture9* m_pRefraction = nullptr;
    IDirect3DTexture9* m_pShoal = nullptr;
    IDirect3DTexture9* m_pFoam = nullptr;
    IDirect3DTexture9* m_pShadow = nullptr;
    IDirect3DSurface9* m_pDepth = nullptr;
    CTextureSet* m_pClipRamp = nullptr;
    CTextureSet* m_pFadeRamp = nullptr;
    float m_fNearDistance = 1000.0f;
    float m_fHeightScale = 100.0f;
    float m_fFarDistance = 5000.0f;
    IDirect3DVertexShader9* m_pVertexShader = nullptr;
    CDXBlurTexture m_blur;
    CTextureCreator m_textureCreator;
};

// The ocean the environment's settings and the device call for, created;
// null when its creation fails. Type 1 the simple wave ocean; type 2 the
// statistical ocean with vertex shader 1.1 and pixel shader 2.0, else the
// simple wave ocean; any other the flat ocean (ChooseOceanKind).
COcean* CreateOcean(C3DDevice* device, IOceanEnvironment* environment);
// The land (50000) and harbour (0) scenes' flat ocean; null on failure.
COcean* CreateFlatOcean(C3DDevice* device, IOceanEnvironment* environment, float minimumExtent);
// Destroy, then delete.
void DestroyOcean(COcean* ocean, C3DDevice* device);
// An owner of an ocean that destroys it when it goes.
struct COceanDeleter {
    void operator()(COcean* ocean) const { DestroyOcean(ocean, nullptr); }
};
using COceanPtr = std::unique_ptr<COcean, COceanDeleter>;

// The planar shadow matrix of the shadow pass: the water plane
// (0, 1, 0, -level) and the direction toward the light (w 0) taken into the
// view's space, out[i][j] = (p . l) when i = j, minus p[i] x l[j].
void MakeWaterShadowMatrix(D3DXMATRIX& out, const D3DXMATRIX& view, float seaLevel, const D3DXVECTOR4& towardLight);

// The kind CreateOcean picks.
enum class EOceanKind { Flat, SimpleWave, Statistical };
EOceanKind ChooseOceanKind(C3DDevice* device, const IOceanEnvironment* environment);

// Software vertex processing for the scope's life when the card has no
// vertex shader 1.1; the device's earlier setting comes back at its end.
class COceanSoftwareScope {
public:
    explicit COceanSoftwareScope(C3DDevice* device);
    ~COceanSoftwareScope();
    COceanSoftwareScope(const COceanSoftwareScope&) = delete;
    COceanSoftwareScope& operator=(const COceanSoftwareScope&) = delete;

private:
    C3DDevice* m_pDevice;
    bool m_bSoftware;
    DWORD m_dwBits;
};
