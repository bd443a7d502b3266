// The battle range ring (kind 11, sea scene): while the command controller
// runs command 42 or 43 on a character, a flat additive ring around that
// character marks the sea range (0.35 of it outside, 0.9 of that inside),
// white with the alpha of the range colour option.
#pragma once

#include "draw2d/drawprimitive.h"
#include "hud/overlays/accessory.h"

class CBattleRange : public CAccessory {
public:
    static constexpr int kRingVertices = 74;
    static constexpr UINT kStride = 16, kBufferBytes = 2 * kRingVertices * kStride;
    // The colours by the option mod 3: white with alpha 3, 7 or 15.
    static constexpr D3DCOLOR kColours[3] = {0x03FFFFFFu, 0x07FFFFFFu, 0x0FFFFFFFu};

    struct SVertex {
        float x, y, z;
        D3DCOLOR colour;
    };

    bool Attach(IAccessoryScene* scene) override;
    void Detach(IAccessoryScene* scene) override;
    void Update(float elapsed) override;
    void Prepare(C3DDevice* device) override;
    void DrawSolid(C3DDevice*) override {}
    void DrawBlended(C3DDevice* device) override;
    void DrawOverEffects(C3DDevice*) override {}
    void DrawScreen(C3DDevice*) override {}
    void OnLostDevice(C3DDevice*) override { m_buffer.Drop(); }
    bool OnResetDevice(C3DDevice*) override
    {
        m_buffer.Drop();
        return true;
    }
    void OnDestroyDevice(C3DDevice*) override { m_buffer.Drop(); }

    // The character the controller's command 42 or 43 aims at; 0 for none.
    static DWORD GetRangeCommandTarget();
    // The ring's vertices for the sea range and colour (a strip of 72
    // triangles, 300 above the sea).
    static void BuildRing(float seaRange, D3DCOLOR colour, SVertex out[kRingVertices]);

    DWORD GetTarget() const { return m_dwTarget; }
    int GetColourChoice() const { return m_nColourChoice; }
    // How often the ring was written (a rebuild counts).
    int GetBuildCount() const { return m_nBuilds; }

private:
    IAccessoryScene* m_pScene = nullptr;
    DWORD m_dwTarget = 0;
    int m_nColourChoice = -1;
    CVertexBufferSlot m_buffer;
    UINT m_nFirstVertex = 0;
    int m_nBuilds = 0;
};
