// The view a water surface has of the scene it lies in, and the flat ocean
// of the land and harbour fields.
// Placeholder: until the sea and sky are built the flat ocean keeps what it
// is handed, counts its calls, asks its scene for the passes in their order
// and draws no water of its own.
#pragma once

#include <memory>

#include "d3d9/d3d9.h"
#include "d3d9/d3dx9.h"
#include "engine3d/core/light.h"
#include "win32/windef.h"

class C3DDevice;

// What the ocean asks of its scene. The defaults are those of every scene;
// the field scenes answer some of them from their environment file.
class IOceanEnvironment {
public:
    virtual ~IOceanEnvironment() = default;
    virtual int GetOceanType() const = 0;
    virtual BOOL IsReflectionOn() const = 0;
    virtual BOOL IsRefractionOn() const = 0;
    virtual BOOL IsReflectionWithFlagOn() const = 0;
    virtual BOOL IsShoalOn() const = 0;
    virtual BOOL IsWaveOn() const = 0;
    virtual BOOL IsSunReflectionOn() const = 0;
    virtual BOOL IsSunDetailOn() const = 0;
    // Whether foam effects go to the foam effect manager.
    virtual BOOL IsFoamOn() const = 0;
    virtual const CParallelLight& GetLight() const = 0;
    virtual float GetOceanFadeDistance() const = 0;
    virtual D3DCOLORVALUE GetSkyColour() const = 0;
    virtual const D3DCOLORVALUE& GetWaterColour(int index) const = 0;
    // The passes the ocean asks the scene for: before its draw, what the
    // water mirrors (while reflection is on) and what shows through it
    // (while refraction is on); within its draw, the shoals under it, then
    // what lies on its surface, the ships sitting in it and the coast line.
    virtual void DrawReflection(C3DDevice* device) = 0;
    virtual void DrawRefraction(C3DDevice* device) = 0;
    virtual void DrawShoals(C3DDevice* device) = 0;
    virtual void DrawOnSurface(C3DDevice* device) = 0;
    virtual void DrawShipsInSurface(C3DDevice* device) = 0;
    virtual void DrawCoastLine(C3DDevice* device) = 0;
};

class CRyOceanEnvironment : public IOceanEnvironment {
public:
    static constexpr float kDefaultFadeDistance = 5000.0f;

    int GetOceanType() const override { return 0; }
    BOOL IsReflectionOn() const override { return FALSE; }
    BOOL IsRefractionOn() const override { return FALSE; }
    BOOL IsReflectionWithFlagOn() const override { return FALSE; }
    BOOL IsShoalOn() const override { return FALSE; }
    BOOL IsWaveOn() const override { return FALSE; }
    BOOL IsSunReflectionOn() const override { return FALSE; }
    BOOL IsSunDetailOn() const override { return FALSE; }
    BOOL IsFoamOn() const override { return FALSE; }
    const CParallelLight& GetLight() const override { return m_light; }
    float GetOceanFadeDistance() const override { return kDefaultFadeDistance; }
    // The light's colour.
    D3DCOLORVALUE GetSkyColour() const override { return GetLight().colour; }
    const D3DCOLORVALUE& GetWaterColour(int index) const override { return m_water[index & 1]; }
    void SetWaterColours(const float first[4], const float second[4]);
    // A scene of its own draws nothing into the water.
    void DrawReflection(C3DDevice*) override {}
    void DrawRefraction(C3DDevice*) override {}
    void DrawShoals(C3DDevice*) override {}
    void DrawOnSurface(C3DDevice*) override {}
    void DrawShipsInSurface(C3DDevice*) override {}
    void DrawCoastLine(C3DDevice*) override {}

protected:
    CParallelLight m_light;
    D3DCOLORVALUE m_water[2] = {{0.1f, 0.3f, 0.4f, 1.0f}, {0.0f, 0.1f, 0.2f, 1.0f}};
};

// Four coloured corners drawn as one strip, on the screen (x, y in pixels)
// or in the world: the stand-in water and sky draw with it. Its buffer lives
// in managed memory and survives device resets.
class CColouredStrip {
public:
    CColouredStrip() = default;
    ~CColouredStrip() { Release(); }
    CColouredStrip(const CColouredStrip&) = delete;
    CColouredStrip& operator=(const CColouredStrip&) = delete;

    void DrawOnScreen(C3DDevice* device, const float corners[4][2], const D3DCOLOR colours[4]);
    void DrawInWorld(C3DDevice* device, const D3DXVECTOR4 corners[4], D3DCOLOR colour);
    void Release();

private:
    bool Fill(C3DDevice* device, const void* vertices, UINT bytes);
    void Draw(C3DDevice* device, DWORD fvf, UINT stride);

    IDirect3DVertexBuffer9* m_pBuffer = nullptr;
};

class CDXFlatOcean {
public:
    CDXFlatOcean(IOceanEnvironment* environment, float farDistance)
        : m_pEnvironment(environment), m_fFarDistance(farDistance)
    {}
    void Release(C3DDevice*)
    {
        m_plane.Release();
        m_bReleased = TRUE;
    }
    void Update(float) { ++m_nUpdates; }
    // The scene's reflection and refraction passes, as its switches ask.
    void PrePass(C3DDevice* device);
    // The shoals, the water (a plane at height 0 out to the far distance
    // around the camera, in the first water colour), then the surface, ship
    // and coast passes.
    void Draw(C3DDevice* device);
    float GetSurfaceHeight(float, float) const { return 0.0f; }

    IOceanEnvironment* GetEnvironment() const { return m_pEnvironment; }
    float GetFarDistance() const { return m_fFarDistance; }
    DWORD GetUpdateCount() const { return m_nUpdates; }
    DWORD GetPrePassCount() const { return m_nPrePasses; }
    DWORD GetDrawCount() const { return m_nDraws; }
    BOOL IsReleased() const { return m_bReleased; }

private:
    IOceanEnvironment* m_pEnvironment;
    float m_fFarDistance;
    DWORD m_nUpdates = 0;
    DWORD m_nPrePasses = 0;
    DWORD m_nDraws = 0;
    BOOL m_bReleased = FALSE;
    CColouredStrip m_plane;
};

// The flat ocean of a land field (and of a harbour) for the environment;
// nullptr without a device.
std::unique_ptr<CDXFlatOcean> CreateFlatOcean(C3DDevice* device, IOceanEnvironment* environment, float farDistance);
