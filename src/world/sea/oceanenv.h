// The view every ocean has of the scene it lies in: quality settings,
// colours, light, wind and camera, a few device questions, and the
// call-backs through which the ocean has the scene draw itself into the
// ocean's render targets. The main scene is the environment of every field
// scene; the scenes override the call-backs and some values.
#pragma once

#include "d3d9/d3d9.h"
#include "d3d9/d3dx9.h"
#include "engine3d/core/light.h"
#include "win32/windef.h"

class C3DDevice;
class C3DResource;
class CCamera;
struct CShoalTexture;

class IOceanEnvironment {
public:
    virtual ~IOceanEnvironment() = default;

    // 0 flat, 1 simple wave, 2 statistical.
    virtual int GetOceanType() const = 0;
    // The animated ocean texture set (one reference for the caller), or null.
    virtual C3DResource* LoadOceanTexture() = 0;
    // The wave-cap texture set while caps are on, or null.
    virtual C3DResource* GetCapTexture() = 0;
    virtual float GetTextureFrameRate() const = 0;

    // The scene draws into the ocean's targets. Each runs inside a device
    // scene the ocean began, with target, depth surface, camera and clip
    // states set; it must neither end the scene nor change the target.
    virtual void RenderReflection(C3DDevice* device) = 0;
    virtual void RenderRefraction(C3DDevice* device) = 0;
    virtual void RenderShoal(C3DDevice* device) = 0;
    virtual void RenderFoam(C3DDevice* device) = 0;
    virtual void RenderShadowCasters(C3DDevice* device) = 0;
    virtual void RenderShadowReceivers(C3DDevice* device) = 0;

    virtual const CShoalTexture* GetShoalMap() const = 0;
    virtual const CShoalTexture* GetShoalTexture() const = 0;
    virtual BOOL IsReflectionOn() const = 0;
    virtual BOOL IsShaderReflectionOn() const = 0;
    virtual BOOL IsRefractionOn() const = 0;
    // 0 none, 1 the shoal map of GetShoalMap, 2 shoals drawn by RenderShoal.
    virtual int GetShoalMode() const = 0;
    virtual BOOL IsFoamOn() const = 0;
    virtual D3DXVECTOR4 GetWaterColor() const = 0;
    virtual D3DXVECTOR4 GetDeepWaterColor() const = 0;
    virtual D3DXVECTOR4 GetShoalColor() const = 0;
    virtual D3DXVECTOR4 GetLightColor() const = 0;
    virtual float GetSunReflectionScale() const = 0;
    virtual BOOL IsSunOn() const = 0;
    virtual BOOL IsShadowOn() const = 0;
    virtual BOOL IsCapOn() const = 0;
    virtual void GetLight(CParallelLight& light) const = 0;
    virtual float GetSunSpecularPower() const = 0;
    // The distance over which what is seen through the water fades out.
    virtual float GetFadeDistance() const = 0;
    virtual void GetWind(D3DXVECTOR4& wind) const = 0;
    virtual CCamera* GetCamera() const = 0;
    virtual BOOL UsePartialPrecision() const = 0;
    virtual BOOL SupportsPixelShader(C3DDevice* device, int major, int minor) const = 0;
    virtual float GetGravity() const = 0;
    // The ocean's clocks wrap by this many seconds.
    virtual float GetTimePeriod() const = 0;
    // D3DFMT_UNKNOWN: no render targets.
    virtual D3DFORMAT GetRenderTargetFormat() const = 0;
    virtual int GetReflectionTextureSize() const = 0;
    virtual int GetRefractionTextureSize() const = 0;
    virtual int GetShoalTextureSize() const = 0;
    virtual int GetFoamTextureSize() const = 0;
    virtual int GetShadowTextureSize() const = 0;
    // Blur passes of the shadow target; 0 none.
    virtual int GetShadowBlur() const = 0;
    virtual float GetFarFadeDistance() const = 0;

    // The scene's steps inside the surface's draw, after the water: what
    // lies on the surface, the ships sitting in it and the coast line.
    virtual void DrawOnSurface(C3DDevice* device) = 0;
    virtual void DrawShipsInSurface(C3DDevice* device) = 0;
    virtual void DrawCoastLine(C3DDevice* device) = 0;
};

// The environment of every scene: its answers come from the ocean options
// as applied to the device (CGameOptions::GetOceanValues) at each call, so a
// changed setting shows at the next call.
class CRyOceanEnvironment : public IOceanEnvironment {
public:
    CRyOceanEnvironment();

    int GetOceanType() const override;
    // Data file 55 read with the device's texture creator.
    C3DResource* LoadOceanTexture() override;
    // With wave 3: texture set 0x02010000 | the second value of graphic
    // table row 20, from the effect host.
    C3DResource* GetCapTexture() override;
    float GetTextureFrameRate() const override { return 30.0f; }
    void RenderReflection(C3DDevice*) override {}
    void RenderRefraction(C3DDevice*) override {}
    void RenderShoal(C3DDevice*) override {}
    void RenderFoam(C3DDevice*) override {}
    void RenderShadowCasters(C3DDevice*) override {}
    void RenderShadowReceivers(C3DDevice*) override {}
    const CShoalTexture* GetShoalMap() const override { return nullptr; }
    const CShoalTexture* GetShoalTexture() const override { return nullptr; }
    BOOL IsReflectionOn() const override;
    BOOL IsShaderReflectionOn() const override;
    BOOL IsRefractionOn() const override;
    int GetShoalMode() const override;
    BOOL IsFoamOn() const override;
    D3DXVECTOR4 GetWaterColor() const override { return m_waterColor; }
    D3DXVECTOR4 GetDeepWaterColor() const override { return m_deepWaterColor; }
    D3DXVECTOR4 GetShoalColor() const override { return m_shoalColor; }
    D3DXVECTOR4 GetLightColor() const override;
    float GetSunReflectionScale() const override { return 0.05f; }
    BOOL IsSunOn() const override;
    BOOL IsShadowOn() const override;
    BOOL IsCapOn() const override;
    void GetLight(CParallelLight& light) const override;
    float GetSunSpecularPower() const override { return 16.0f; }
    float GetFadeDistance() const override { return kDefaultFadeDistance; }
    void GetWind(D3DXVECTOR4& wind) const override { wind = D3DXVECTOR4(0.0f, 0.0f, 0.0f, 0.0f); }
    // The environment device's current camera.
    CCamera* GetCamera() const override;
    BOOL UsePartialPrecision() const override;
    BOOL SupportsPixelShader(C3DDevice* device, int major, int minor) const override;
    float GetGravity() const override { return 980.0f; }
    float GetTimePeriod() const override { return 50000.0f; }
    D3DFORMAT GetRenderTargetFormat() const override;
    // 256 with "ocean_tex" 1, else 512.
    int GetReflectionTextureSize() const override { return TextureSize(); }
    int GetRefractionTextureSize() const override { return TextureSize(); }
    int GetShoalTextureSize() const override { return TextureSize(); }
    int GetFoamTextureSize() const override { return TextureSize(); }
    int GetShadowTextureSize() const override { return TextureSize(); }
    int GetShadowBlur() const override { return 0; }
    float GetFarFadeDistance() const override { return GetFadeDistance(); }
    void DrawOnSurface(C3DDevice*) override {}
    void DrawShipsInSurface(C3DDevice*) override {}
    void DrawCoastLine(C3DDevice*) override {}

    // Detail levels the sea scene picks from.
    BOOL IsReflectionDetailed() const;
    BOOL IsRefractionDetailed() const;
    BOOL IsShadowDetailed() const;
    BOOL IsReflectionFull() const;
    BOOL IsRefractionFull() const;
    BOOL IsShadowFull() const;

    // The device the environment loads and looks with (the scene's).
    void SetEnvironmentDevice(C3DDevice* device) { m_pEnvironmentDevice = device; }
    C3DDevice* GetEnvironmentDevice() const { return m_pEnvironmentDevice; }
    // A field's own water and deep-water colours (red, green, blue, alpha).
    void SetWaterColors(const float water[4], const float deep[4]);

    static constexpr float kDefaultFadeDistance = 5000.0f;

private:
    int TextureSize() const;

    D3DXVECTOR4 m_waterColor;
    D3DXVECTOR4 m_deepWaterColor;
    D3DXVECTOR4 m_shoalColor;
    D3DXVECTOR4 m_lightColorScale;
    C3DDevice* m_pEnvironmentDevice = nullptr;
};
