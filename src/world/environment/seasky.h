// The sky, the lens flare, the beach waves and the storm particles as the
// sea scene builds and drives them.
// Placeholder: until the sea and sky are built, a sky with a fixed sun and no
// cloud cover (drawn as a plain gradient), and beach waves and storm
// particles that keep what they are given; each counts its calls and answers
// success. The lens flare keeps its elements as the flare orders them.
#pragma once

#include <memory>
#include <vector>

#include "d3d9/d3dx9.h"
#include "engine3d/device/device.h"
#include "world/environment/colouredstrip.h"
#include "world/environment/seaenvironment.h"

class CEffectManager;
class COcean;

class SkyManager {
public:
    int Create(C3DDevice*)
    {
        ++m_nCreates;
        return 1;
    }
    void Release(C3DDevice*)
    {
        m_backdrop.Release();
        ++m_nReleases;
    }
    void Update(float dt, float latitude)
    {
        m_fTime += dt;
        m_fLatitude = latitude;
    }
    void Prepare(C3DDevice*, float cover) { m_fPreparedCover = cover; }
    void PrePass(C3DDevice*) {}
    // The sky over the whole screen, from the zenith's blue at the top to
    // the colour at the horizon at the bottom.
    void Draw(C3DDevice* device);
    void PlaceAtFieldEntry() { ++m_nPlacements; }
    SAtmosphereParams& GetAtmosphere() { return m_atmosphere; }
    // The atmosphere block's lighting inputs.
    void SetAtmosphereLight(const D3DXVECTOR4& ambient, float cover)
    {
        m_ambient = ambient;
        m_fAtmosphereCover = cover;
    }
    float GetCloudCover() const { return m_fCover; }
    void SetCloudCover(float cover) { m_fCover = cover; }
    // The fixed sun: high in the south-east, white.
    D3DXVECTOR4 GetSunColor() const { return {1.0f, 0.95f, 0.85f, 1.0f}; }
    // Toward the sun (y up); the light falls the other way.
    D3DXVECTOR4 GetSunDirection() const { return m_sunDirection; }
    void SetSunDirection(const D3DXVECTOR4& direction) { m_sunDirection = direction; }
    D3DXVECTOR4 GetLightDirection() const { return {-m_sunDirection.x, -m_sunDirection.y, -m_sunDirection.z, 0.0f}; }
    bool IsSunShown() const { return m_sunDirection.y > 0.0f; }
    // 0 by day, 1 at night.
    float GetNightWeight() const { return m_sunDirection.y > 0.0f ? 0.0f : 1.0f; }
    float GetBrightness() const { return 1.0f; }
    D3DXVECTOR4 GetColorAt(const D3DXVECTOR4&) const { return {0.55f, 0.7f, 0.9f, 1.0f}; }
    D3DXVECTOR4 GetHorizonColor() const { return {0.9f, 0.6f, 0.4f, 1.0f}; }
    void SetFarDistance(float distance) { m_fFar = distance; }
    float GetFarDistance() const { return m_fFar; }
    float GetLatitude() const { return m_fLatitude; }
    int GetPlacementCount() const { return m_nPlacements; }
    int GetDrawCount() const { return m_nDraws; }
    const D3DXVECTOR4& GetAtmosphereAmbient() const { return m_ambient; }

private:
    int m_nCreates = 0, m_nReleases = 0, m_nDraws = 0, m_nPlacements = 0;
    float m_fTime = 0.0f, m_fLatitude = 0.0f, m_fCover = 0.0f, m_fPreparedCover = 0.0f, m_fAtmosphereCover = 0.0f;
    float m_fFar = 0.0f;
    D3DXVECTOR4 m_sunDirection{0.5f, 0.70710677f, 0.5f, 0.0f};
    D3DXVECTOR4 m_ambient{0.5f, 0.5f, 0.5f, 1.0f};
    SAtmosphereParams m_atmosphere;
    CColouredStrip m_backdrop;
};

class CLensFlare {
public:
    struct SElement {
        int kind;
        float position;
        float first;
        float second;
        D3DXVECTOR4 colour;
    };
    int Create(C3DDevice*, float strength)
    {
        m_fStrength = strength;
        return 1;
    }
    // Kinds 0 to 6; the list stays sorted by position, a new element going
    // before the first with a larger position. False for other kinds.
    bool AddElement(int kind, float position, float first, float second, const D3DXVECTOR4& colour);
    void Draw(C3DDevice*, const D3DXVECTOR4& sunDirection, float intensity)
    {
        m_lastSun = sunDirection;
        m_fLastIntensity = intensity;
        ++m_nDraws;
    }
    const std::vector<SElement>& GetElements() const { return m_elements; }
    float GetStrength() const { return m_fStrength; }
    int GetDrawCount() const { return m_nDraws; }
    float GetLastIntensity() const { return m_fLastIntensity; }
    const D3DXVECTOR4& GetLastSunDirection() const { return m_lastSun; }

private:
    std::vector<SElement> m_elements;
    float m_fStrength = 0.0f;
    int m_nDraws = 0;
    float m_fLastIntensity = 0.0f;
    D3DXVECTOR4 m_lastSun{0.0f, 0.0f, 0.0f, 0.0f};
};

class CRyLODTerrain;

class CBeachWave : public CDXDeviceMemory {
public:
    int Create(C3DDevice*, CRyLODTerrain*) { return 1; }
    void Update(float dt) { m_fTime += dt; }
    void SetSurfaceHeight(float height) { m_fSurface = height; }
    void DrawOnWater(C3DDevice*) { ++m_nDraws; }
    void OnLostDevice(C3DDevice*) override {}
    int OnResetDevice(C3DDevice*) override { return 1; }
    void OnDestroyDevice(C3DDevice*) override {}
    int GetDrawCount() const { return m_nDraws; }

private:
    float m_fTime = 0.0f, m_fSurface = 0.0f;
    int m_nDraws = 0;
};

class CStormParticle {
public:
    int Create(C3DDevice*, float range, CEffectManager* effects, int count)
    {
        m_fRange = range;
        m_pEffects = effects;
        m_nCount = count;
        return 1;
    }
    void Update(float dt, COcean*) { m_fTime += dt; }
    void Draw(C3DDevice*) { ++m_nDraws; }
    void Release() { m_pEffects = nullptr; }
    float GetRange() const { return m_fRange; }
    int GetCount() const { return m_nCount; }

private:
    float m_fRange = 0.0f, m_fTime = 0.0f;
    CEffectManager* m_pEffects = nullptr;
    int m_nCount = 0;
    int m_nDraws = 0;
};
