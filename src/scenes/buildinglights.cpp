/*
 * Turns a building's placed effects into point lights and gives the closest of them to the device
 * for each character. Build fixes the lights and how many a character gets, Flicker then rescales
 * their intensities over time, and LightCharacter ranks them by distance and fills the device
 * lights. The distances and the sort order are scratch values rewritten for each character.
 */
#include "scenes/buildinglights.h"

#include <algorithm>
#include <numeric>

#include "data/rulehelpers.h"
#include "engine3d/core/light.h"
#include "engine3d/core/noise.h"
#include "engine3d/device/renderstate.h"
#include "win32/crt_rand.h"

namespace {

// The position in this table is the kind that definitions are matched by, so reordering it gives
// effects other lights.
constexpr DWORD kLightEffects[] = {4, 31, 30, 35, 36, 37};
constexpr DWORD kFlickerStepMs = 100;

}  // namespace

int CBuildingLights::KindOfEffect(DWORD effectNumber)
{
    for (int kind = 0; kind < static_cast<int>(std::size(kLightEffects)); ++kind) {
        if (kLightEffects[kind] == effectNumber) return kind;
    }
    return -1;
}

int CBuildingLights::PerCharacter(int lightCount)
{
    // A count of 7 gives 4 lights and 8 gives 5, which fills device lights 3 to 7 exactly.
    if (lightCount >= 8) return 5;
    if (lightCount >= 3) return lightCount - 3;
    return 0;
}

void CBuildingLights::Build(std::vector<SPointLightDef> definitions, const std::vector<SPlacedEffect>& effects,
                            const std::function<DWORD(DWORD)>& effectNumber, int lightCount)
{
    m_definitions = std::move(definitions);
    m_placed.clear();
    for (const SPlacedEffect& effect : effects) {
        const int kind = KindOfEffect(effectNumber(effect.id));
        if (kind < 0) continue;
        // The first definition of a kind wins; an effect without one places no light.
        const auto def = std::find_if(m_definitions.begin(), m_definitions.end(),
                                      [kind](const SPointLightDef& d) { return d.kind == kind; });
        if (def == m_definitions.end()) continue;
        // The random offset keeps lights of the same definition from flickering in step.
        const float phase = static_cast<float>(crt_rand()) / 32767.0f;
        m_placed.push_back({static_cast<int>(def - m_definitions.begin()),
                            {effect.matrix._41, effect.matrix._42, effect.matrix._43, 1.0f},
                            phase,
                            1.0f,
                            0.0f});
    }
    // Capping at the number placed lets LightCharacter index the sorted order without a further
    // check.
    m_nPerCharacter = std::min(PerCharacter(lightCount), static_cast<int>(m_placed.size()));
}

void CBuildingLights::Flicker(DWORD now)
{
    // A span of exactly 100 ms still waits.
    if (GetTickSpan(m_dwFlickerTime, now) <= kFlickerStepMs) return;
    m_dwFlickerTime = now;
    for (SPlacedLight& light : m_placed) {
        const float depth = m_definitions[static_cast<std::size_t>(light.definition)].flickerDepth;
        const float n = engine::Noise1(static_cast<float>(now) * 0.01f + light.phase);
        // With depth 0.3, noise 1 gives intensity 1.0 and noise 0 gives 0.7, so depth is the share
        // that varies.
        light.intensity = depth * n + (1.0f - depth);
    }
}

void CBuildingLights::LightCharacter(CDXRenderState& device, const D3DXVECTOR4& position)
{
    if (m_nPerCharacter <= 0) return;
    for (SPlacedLight& light : m_placed) {
        const float dx = light.position.x - position.x;
        const float dy = light.position.y - position.y;
        const float dz = light.position.z - position.z;
        light.distance2 = dx * dx + dy * dy + dz * dz;
    }
    m_order.resize(m_placed.size());
    std::iota(m_order.begin(), m_order.end(), 0);
    // Indices are sorted, so the lights stay in place; equal distances keep their placing order.
    std::stable_sort(m_order.begin(), m_order.end(), [this](int a, int b) {
        return m_placed[static_cast<std::size_t>(a)].distance2 < m_placed[static_cast<std::size_t>(b)].distance2;
    });
    // The count is the same for each character, so a call overwrites all the slots the previous
    // one filled.
    for (int i = 0; i < m_nPerCharacter && kFirstPointLight + i <= kLastLight; ++i) {
        const SPlacedLight& placed = m_placed[static_cast<std::size_t>(m_order[static_cast<std::size_t>(i)])];
        const SPointLightDef& def = m_definitions[static_cast<std::size_t>(placed.definition)];
        CPointLight light;
        const float k = placed.intensity;
        light.colour = {def.colour[0] * k, def.colour[1] * k, def.colour[2] * k, def.colour[3] * k};
        light.ambient = {def.colour2[0] * k, def.colour2[1] * k, def.colour2[2] * k, def.colour2[3] * k};
        light.range = def.params[0];
        light.attenuation[0] = def.params[1];
        light.attenuation[1] = def.params[2];
        light.attenuation[2] = def.params[3];
        light.position = placed.position;
        device.SetLight(kFirstPointLight + i, &light);
    }
}
