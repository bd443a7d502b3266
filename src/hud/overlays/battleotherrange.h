// The ring of the battle the player watches (kind 12, sea scene): when the
// command target fights a sea battle the player is not part of, an
// additive disk out to radius B and a band from B to radius A lie at the
// battle's centre, white with the alpha of the range colour option. The
// shape is rebuilt whenever a new record comes.
#pragma once

#include "hud/overlays/battlerange.h"

class CBattleOtherRange : public CRangeRingAccessory {
public:
    static constexpr int kStripVertices = 74;
    static constexpr UINT kBufferBytes = 4 * kStripVertices * kStride;

    bool Attach(IAccessoryScene* scene) override;
    void Detach(IAccessoryScene* scene) override;
    void Update(float elapsed) override;
    void Prepare(C3DDevice* device) override;
    void DrawBlended(C3DDevice* device) override;

    // The two strips (the disk, then the band), 300 above the sea, around
    // the origin: the disk fades from its rim at radius B to nothing at the
    // centre, the band from radius A to nothing at radius B.
    static void BuildShape(float radiusA, float radiusB, D3DCOLOR colour, SVertex out[2 * kStripVertices]);

    DWORD GetTarget() const { return m_dwTarget; }
    DWORD GetStamp() const { return m_dwStamp; }
    const float* GetCentre() const { return m_vCentre; }
    // How often the shape was written.
    int GetBuildCount() const { return m_nBuilds; }

private:
    DWORD m_dwStamp = 0;
    DWORD m_dwTarget = 0;
    bool m_bDirty = false;
    float m_vCentre[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    int m_nBuilds = 0;
};
