// The flat ocean: the water of the land and harbour fields and of the sea
// at the lowest quality, a plane at the sea level drawn as a projected grid
// (screen-space points the vertex shader turns into view rays cut with the
// water plane), so the water covers exactly the visible part of the plane.
// How it draws on the device it finds is the technique chain of
// COceanPassList.
#pragma once

#include "world/sea/gridocean.h"

class CDXFlatOcean : public CDXGridOcean {
public:
    static constexpr UINT kColumns = 32;
    static constexpr UINT kRows = 32;

    CDXFlatOcean();
    CDXFlatOcean(const CDXFlatOcean&) = delete;
    CDXFlatOcean& operator=(const CDXFlatOcean&) = delete;

    // Resets the clock, then the base's creation.
    bool Create(C3DDevice* device) override;
    void SetTileSize(float) override {}
    void SetWaveAmplitude(float) override {}
    void SetWind(float, float) override {}
    // Advances the clock; it drops by one period once past it.
    void Update(float elapsed) override;
    void Draw(C3DDevice* device) override;
    float GetHeight(const D3DXVECTOR4&) override { return 0.0f; }
    float GetNormal(const D3DXVECTOR4&, D3DXVECTOR4& normal) override
    {
        normal = D3DXVECTOR4(0.0f, 1.0f, 0.0f, 0.0f);
        return 0.0f;
    }
    float GetWaterLevel() override { return 0.0f; }
    float GetTime() override { return m_fTime; }

    void SetMinimumExtent(float extent) { m_fMinimumExtent = extent; }
    float GetMinimumExtent() const { return m_fMinimumExtent; }

private:
    float m_fTime = 0.0f;
    float m_fMinimumExtent = 0.0f;
};
