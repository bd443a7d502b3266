// The shoot range (kind 8, sea scene): the own ship's firing sectors as
// additive fans on the sea plane, one per cannon group of the list the
// cannon fire hands over (at most 14): a narrow fan of 80 degrees ahead or
// astern, a wide one of 100 degrees to port or starboard, from the near to
// the far reach, its outer colour telling whether the cannons are loaded.
#pragma once

#include <vector>

#include "draw2d/drawprimitive.h"
#include "hud/overlays/accessory.h"
#include "world/ships/rangeparam.h"

// The device states of the additive range overlays on the sea plane, and
// the colour choice of their option (0 to 2).
void SetRangeOverlayStates(C3DDevice& device);
int GetRangeColourChoice();

class CShootRange : public CAccessory {
public:
    static constexpr int kMaxSectors = 14, kSectorVertices = 68;
    static constexpr DWORD kFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE;
    static constexpr UINT kStride = 16;
    static constexpr UINT kWriteBytes = kMaxSectors * kSectorVertices * kStride;
    // Above the sea plane.
    static constexpr float kHeight = 300.0f;

    struct SVertex {
        float x, y, z;
        D3DCOLOR colour;
    };

    int OnCommand(int command, void* parameter) override;
    bool Attach(IAccessoryScene* scene) override;
    void Detach(IAccessoryScene* scene) override;
    void Update(float) override {}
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

    // The 68 vertices of a sector in its own space (two strips of 34: the
    // inner half fading out from the near reach, the outer half fading in
    // to the far reach) for the colour choice (the option mod 3).
    static void BuildSector(const CRangeParam& param, int colourChoice, SVertex out[kSectorVertices]);
    // The sector's rotation from the heading: none ahead, a half turn
    // astern, a quarter turn to port (-) or starboard (+).
    static D3DXMATRIX GetSideRotation(int kind);

    const CRangeParamList& GetParams() const { return m_params; }
    // The world matrices of the sectors built by the last Prepare and not
    // yet drawn.
    const std::vector<D3DXMATRIX>& GetMatrices() const { return m_matrices; }

private:
    IAccessoryScene* m_pScene = nullptr;
    CVertexBufferSlot m_buffer;
    CRangeParamList m_params;
    std::vector<D3DXMATRIX> m_matrices;
    UINT m_nFirstVertex = 0;
};

// The cannon fire's entry points: the list shown, and hidden.
void ShowShootRange(const CRangeParamList& params);
void HideShootRange();
