// The battle range ring (kind 11, sea scene): while the command controller
// runs command 42 or 43 on a character, a flat additive ring around that
// character marks the sea range (0.35 of it outside, 0.9 of that inside),
// white with the alpha of the range colour option.
#pragma once

#include <initializer_list>

#include "draw2d/drawprimitive.h"
#include "hud/overlays/accessory.h"

// What the battle range rings share (kinds 11 and 12): a buffer of coloured
// vertices dropped with the device, the colours of the range option, and
// the blended draw of its strips at a world point while the sea scene's
// camera stands still.
class CRangeRingAccessory : public CAccessory {
public:
    static constexpr UINT kStride = 16;
    // The colours by the option mod 3: white with alpha 3, 7 or 15.
    static constexpr D3DCOLOR kColours[3] = {0x03FFFFFFu, 0x07FFFFFFu, 0x0FFFFFFFu};

    struct SVertex {
        float x, y, z;
        D3DCOLOR colour;
    };

    void DrawSolid(C3DDevice*) override {}
    void DrawOverEffects(C3DDevice*) override {}
    void DrawScreen(C3DDevice*) override {}
    void OnLostDevice(C3DDevice*) override { m_buffer.Drop(); }
    bool OnResetDevice(C3DDevice*) override
    {
        m_buffer.Drop();
        return true;
    }
    void OnDestroyDevice(C3DDevice*) override { m_buffer.Drop(); }

protected:
    // Whether the rings may draw now: a scene that is the sea scene, shown
    // interface, a camera that does not run a timed move.
    bool MayDraw(const C3DDevice* device) const;
    // The strips (each of vertices - 2 triangles, starting at the given
    // offsets from the buffer's first vertex) at the world point, additive.
    void DrawStrips(C3DDevice* device, float x, float y, float z, std::initializer_list<UINT> starts, int vertices);

    IAccessoryScene* m_pScene = nullptr;
    CVertexBufferSlot m_buffer;
    UINT m_nFirstVertex = 0;
};

class CBattleRange : public CRangeRingAccessory {
public:
    static constexpr int kRingVertices = 74;
    static constexpr UINT kBufferBytes = 2 * kRingVertices * kStride;

    bool Attach(IAccessoryScene* scene) override;
    void Detach(IAccessoryScene* scene) override;
    void Update(float elapsed) override;
    void Prepare(C3DDevice* device) override;
    void DrawBlended(C3DDevice* device) override;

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
    DWORD m_dwTarget = 0;
    int m_nColourChoice = -1;
    int m_nBuilds = 0;
};
