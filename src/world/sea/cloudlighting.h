// The small lighting model every cloud kind is lit with: a phase function
// of the angle between the view and the sunlight that brightens a base
// colour by a light colour, and the switch for the per-pixel modes in which
// the light colour also becomes the texture factor of a dot-product stage.
#pragma once

#include "d3d9/d3dx9.h"
#include "win32/windef.h"

class C3DDevice;

struct SCloudLighting {
    // The direction the sunlight travels (w 0), normalised when set.
    D3DXVECTOR4 direction{0.0f, -1.0f, 0.0f, 0.0f};
    D3DXVECTOR4 light{0.5f, 0.5f, 0.5f, 1.0f};
    D3DXVECTOR4 base{0.5f, 0.5f, 0.5f, 1.0f};
    // The phase asymmetry; never exactly 1 or -1.
    float g = 0.0f;
    // Scales the per-pixel light vector (0 switches it off).
    float strength = 1.0f;
    float phaseScale = 1.0f;
    DWORD perPixel = 0;

    void Set(const D3DXVECTOR4& sunDirection, const D3DXVECTOR4& lightColour, const D3DXVECTOR4& baseColour, float k,
             float lightStrength, float phaseG);
    void SetDefault() { *this = SCloudLighting{}; }

    // (1 - g)^2 / (1 + g^2 - 2 g (d . D))^1.5 for a unit view direction d
    // (from the cloud point towards the viewer).
    float Phase(const D3DXVECTOR4& d) const;
    // base + (1 - min(Phase (d), 1) k a) light, each channel held to [0, 1].
    D3DXVECTOR4 Colour(const D3DXVECTOR4& d, float a) const;
    // base + light, held to [0, 1]: the colour of the cloud planes.
    D3DXVECTOR4 PlaneColour() const;
};

// The effective cloud-lighting setting: the user's setting, and the device
// can blend DOTPRODUCT3 with at least two stages and two textures, and has
// either a third stage or MULTIPLYADD.
bool IsCloudLightingUsable(const C3DDevice* device, int setting);
