// The far clouds: a ring of upright cloud banks on the horizon around the
// viewer, each covering 10 degrees of arc at a random azimuth with a random
// atlas cell. Built once into a static buffer and drawn centred on the
// camera with the field sky's own camera, beyond the scene's far plane.
#pragma once

#include <string>
#include <vector>

#include "world/sea/cloudpieces.h"

// The 16-byte far cloud record of a field: count (0 none), texture number
// in the far cloud pack, alpha (<= 0 none) and lighting factor.
struct SFarCloudRecord {
    DWORD count = 0;
    DWORD textureNumber = 0;
    float alpha = 0.0f;
    float lightingFactor = 0.0f;
};
static_assert(sizeof(SFarCloudRecord) == 16);

class CFarClouds : public CCloudPiecesRenderer {
public:
    struct SBank {
        float azimuth;
        DWORD cell;
    };
    static constexpr float kArc = 0.17453292f;
    static constexpr float kHeightRatio = 0.25f;

    bool Create(C3DDevice* device, float radius, const SFarCloudRecord& record, const SCloudLighting* lighting,
                const std::string& path);
    // New quads for the radius, the same banks; refilled.
    void SetRadius(float radius);
    void Fill() override;

    const std::vector<SBank>& GetBanks() const { return m_banks; }
    float GetRadius() const { return m_fRadius; }
    // C0 top at the arc's start, C1 top at its end, C2 and C3 the bottoms.
    const D3DXVECTOR4& GetCorner(int i) const { return m_corners[i]; }
    float GetAlpha() const { return m_fAlpha; }

private:
    void BuildCorners();

    std::vector<SBank> m_banks;
    float m_fRadius = 1.0f;
    D3DXVECTOR4 m_corners[4] = {};
    float m_fAlpha = 0.5f;
    float m_fLightingFactor = 0.1f;
};
