// What the land, building and harbour renderers share: the field's fog on
// the device, the land's lens flare elements and the placed effects.
#pragma once

#include "d3d9/d3dx9.h"
#include "world/field/fieldenvfile.h"
#include "world/terrain/ground.h"

class CDXRenderState;
class CEffectManager;

// The fog block on the device: its mode, start and end and its colour as
// ARGB (modes other than 1 to 3 switch fog off).
void ApplyFieldFog(CDXRenderState& device, const SEnvFog& fog);

// One element of a lens flare: kind, place along the flare's axis, two
// values and colour r, g, b, a.
struct SFlareElement {
    int kind;
    float position;
    float first;
    float second;
    float colour[4];
};
inline constexpr int kLandFlareElementCount = 12;
extern const SFlareElement kLandFlareElements[kLandFlareElementCount];

// Posts each placed effect, by the ground's effect number of its kind, to
// the foam manager when the foam is on and the number is a foam effect (6
// or 7), else to the effect manager.
void PostPlacedEffects(const std::vector<SPlacedEffect>& effects, CEffectManager& manager, CEffectManager& foam,
                       bool foamOn);
