// The lens flare: elements along the axis from the sun through the screen.
// Placeholder: until the sky is built the flare keeps its elements in order
// and counts its draws; it draws nothing.
#pragma once

#include <vector>

#include "d3d9/d3dx9.h"
#include "win32/windef.h"

class C3DDevice;

class CLensFlare {
public:
    struct SElement {
        int kind;
        float position;
        float first;
        float second;
        D3DCOLORVALUE colour;
    };
    struct SDraw {
        D3DXVECTOR4 direction;
        float distance;
        float size;
        float intensity;
    };

    // False without a device.
    bool Create(C3DDevice* device, float strength);
    // Kinds 0 to 6; an element goes before the first with a larger position.
    bool AddElement(int kind, float position, float first, float second, const D3DCOLORVALUE& colour);
    void Draw(C3DDevice* device, const D3DXVECTOR4& direction, float distance, float size, float intensity);

    float GetStrength() const { return m_fStrength; }
    const std::vector<SElement>& GetElements() const { return m_elements; }
    const std::vector<SDraw>& GetDraws() const { return m_draws; }

private:
    float m_fStrength = 0.0f;
    std::vector<SElement> m_elements;
    std::vector<SDraw> m_draws;
};
