// The beach waves as the sea scene builds and drives them.
// Placeholder: until they are built, beach waves that keep what they are
// given and count their calls.
#pragma once

#include "d3d9/d3dx9.h"
#include "engine3d/device/device.h"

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
