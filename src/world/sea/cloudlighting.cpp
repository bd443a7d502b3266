/*
 * Keeps the sunlight and colour values for clouds and computes colours from them. Set must run
 * before the colours mean anything for the current sun; Colour then dims the light by the phase,
 * while PlaneColour adds it in full.
 */
#include "world/sea/cloudlighting.h"

#include <algorithm>
#include <cmath>

#include "engine3d/device/device.h"

namespace {

float Clamp01(float v) { return std::min(std::max(v, 0.0f), 1.0f); }

}  // namespace

void SCloudLighting::Set(const D3DXVECTOR4& sunDirection, const D3DXVECTOR4& lightColour, const D3DXVECTOR4& baseColour,
                         float k, float lightStrength, float phaseG)
{
    const float length =
        std::sqrt(sunDirection.x * sunDirection.x + sunDirection.y * sunDirection.y + sunDirection.z * sunDirection.z);
    // A zero vector can't be normalised and falls back to light travelling straight down.
    direction = length > 0.0f
                    ? D3DXVECTOR4(sunDirection.x / length, sunDirection.y / length, sunDirection.z / length, 0.0f)
                    : D3DXVECTOR4(0.0f, -1.0f, 0.0f, 0.0f);
    light = lightColour;
    base = baseColour;
    phaseScale = k;
    strength = lightStrength;
    // A g of exactly +-1 would divide by zero towards the sun.
    if (phaseG == 1.0f) phaseG = 0.999f;
    if (phaseG == -1.0f) phaseG = -0.999f;
    g = phaseG;
}

float SCloudLighting::Phase(const D3DXVECTOR4& d) const
{
    const float cosine = d.x * direction.x + d.y * direction.y + d.z * direction.z;
    const float denominator = 1.0f + g * g - 2.0f * g * cosine;
    // Also true for a NaN, which then yields the neutral phase 1.
    if (!(denominator > 0.0f)) return 1.0f;
    return (1.0f - g) * (1.0f - g) / std::pow(denominator, 1.5f);
}

D3DXVECTOR4 SCloudLighting::Colour(const D3DXVECTOR4& d, float a) const
{
    // The phase can exceed 1: with g 0.5 and a cosine of 1 it is 0.25 / 0.125 = 2. The cap keeps f
    // from going below 0 while phaseScale times a is at most 1.
    const float x = std::min(Phase(d), 1.0f);
    const float f = 1.0f - x * phaseScale * a;
    return {Clamp01(base.x + f * light.x), Clamp01(base.y + f * light.y), Clamp01(base.z + f * light.z),
            Clamp01(base.w + f * light.w)};
}

D3DXVECTOR4 SCloudLighting::PlaneColour() const
{
    return {Clamp01(base.x + light.x), Clamp01(base.y + light.y), Clamp01(base.z + light.z), Clamp01(base.w + light.w)};
}

bool IsCloudLightingUsable(const C3DDevice* device, int setting)
{
    // Tested first, since the caps are read through the device.
    if (!setting || !device) return false;
    const D3DCAPS9& caps = device->GetCaps();
    if (!(caps.TextureOpCaps & D3DTEXOPCAPS_DOTPRODUCT3) || caps.MaxTextureBlendStages < 2 ||
        caps.MaxSimultaneousTextures < 2)
        return false;
    return caps.MaxTextureBlendStages >= 3 || (caps.TextureOpCaps & D3DTEXOPCAPS_MULTIPLYADD) != 0;
}
