// The flat ocean of the land and harbour fields, and for now of the sea.
// Placeholder: until the flat and wave oceans' techniques are built, its
// surface is one plane at the sea level in the water colour around the
// camera, out to the far distance (or the minimum extent when larger); the
// scene's surface steps follow it.
#pragma once

#include "world/environment/colouredstrip.h"
#include "world/sea/ocean.h"

class CDXFlatOcean : public CDXOcean {
public:
    // Resets the clock, then the base's creation.
    bool Create(C3DDevice* device) override;
    void Destroy(C3DDevice* device) override;
    void SetTileSize(float) override {}
    void SetWaveAmplitude(float) override {}
    void SetWind(float, float) override {}
    void Update(float elapsed) override;
    void Draw(C3DDevice* device) override;
    float GetHeight(const D3DXVECTOR4&) override { return GetSeaLevel(); }
    float GetNormal(const D3DXVECTOR4&, D3DXVECTOR4& normal) override
    {
        normal = D3DXVECTOR4(0.0f, 1.0f, 0.0f, 0.0f);
        return GetSeaLevel();
    }
    float GetWaterLevel() override { return GetSeaLevel(); }
    float GetTime() override { return m_fTime; }

    void SetMinimumExtent(float extent) { m_fMinimumExtent = extent; }
    float GetMinimumExtent() const { return m_fMinimumExtent; }
    DWORD GetDrawCount() const { return m_nDraws; }

private:
    float m_fTime = 0.0f;
    float m_fMinimumExtent = 0.0f;
    DWORD m_nDraws = 0;
    CColouredStrip m_plane;
};
