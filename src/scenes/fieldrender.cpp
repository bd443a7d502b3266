/*
 * Hands field data on to the renderer: a fog block becomes one device call, and placed effects are
 * posted singly, each with its own matrix.
 */
#include "scenes/fieldrender.h"

#include "engine3d/effects/effectmanager.h"
#include "engine3d/device/renderstate.h"

// The rows must match the declared count: a missing row would become an all-zero element, and an
// extra one would not compile.
const SFlareElement kLandFlareElements[kLandFlareElementCount] = {
    {4, 1.0f, 1.5f, 0.05f, {1.0f, 1.0f, 1.0f, 1.0f}},   {4, 0.87f, 0.7f, 0.04f, {1.0f, 1.0f, 1.0f, 1.0f}},
    {4, 0.76f, 1.0f, 0.05f, {1.0f, 0.1f, 0.1f, 1.0f}},  {3, 0.68f, 0.3f, 0.7f, {1.0f, 1.0f, 1.0f, 1.0f}},
    {3, 0.57f, 0.2f, 0.7f, {1.0f, 1.0f, 1.0f, 1.0f}},   {4, 0.25f, 0.6f, 0.04f, {0.1f, 0.6f, 1.0f, 1.0f}},
    {2, 0.21f, 0.8f, 0.19f, {0.1f, 0.6f, 1.0f, 1.0f}},  {4, 0.21f, 1.2f, 0.05f, {0.1f, 1.0f, 1.0f, 1.0f}},
    {2, 0.1f, 0.2f, 0.5f, {1.0f, 1.0f, 1.0f, 1.0f}},    {5, 0.0f, 1.6f, 1.0f, {0.5f, 0.0f, 0.0f, 1.0f}},
    {4, -0.36f, 1.5f, 0.03f, {1.0f, 1.0f, 1.0f, 1.0f}}, {1, -0.18f, 0.7f, 0.05f, {1.0f, 1.0f, 0.1f, 1.0f}},
};

void ApplyFieldFog(CDXRenderState& device, const SEnvFog& fog)
{
    device.SetFog(static_cast<DWORD>(fog.mode), fog.start, fog.end, fog.PackedColour());
}

void PostPlacedEffects(const std::vector<SPlacedEffect>& effects, CEffectManager& manager, CEffectManager& foam,
                       bool foamOn)
{
    for (const SPlacedEffect& effect : effects) {
        const DWORD number = GetGroundEffectNumber(effect.id);
        // Both conditions are needed for the foam manager. Number 6 with foamOn false goes to the
        // ordinary manager, so it is still posted.
        CEffectManager& to = foamOn && (number == 6 || number == 7) ? foam : manager;
        to.PostToEffect(static_cast<EEffectID>(number), &effect.matrix, 1);
    }
}
