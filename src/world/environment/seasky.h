// The lens flare and the beach waves as the sea scene builds and drives
// them.
// Placeholder: until they are built, beach waves that keep what they are
// given and count their calls; the lens flare keeps its elements as the
// flare orders them.
#pragma once

#include <memory>
#include <vector>

#include "d3d9/d3dx9.h"
#include "engine3d/device/device.h"
#include "world/environment/seaenvironment.h"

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
