// The flickering point lights of a building: lamps and fires placed by the
// building's placed effects, of which the nearest light each character.
#pragma once

#include <functional>
#include <vector>

#include "d3d9/d3dx9.h"
#include "world/field/fieldenvfile.h"

class CDXRenderState;

class CBuildingLights {
public:
    // Device lights from this one on are the point lights of a character.
    static constexpr int kFirstPointLight = 3;
    static constexpr int kLastLight = 7;

    struct SPlacedLight {
        int definition;  // index into the definitions
        D3DXVECTOR4 position;
        float phase;
        float intensity;
        float distance2;
    };

    // The definition kind of an effect number: 4, 31, 30, 35, 36 and 37 are
    // kinds 0 to 5; any other is none (-1).
    static int KindOfEffect(DWORD effectNumber);
    // Point lights per character for the light count L: 5 from 8 on, L - 3
    // from 3 to 7, none below.
    static int PerCharacter(int lightCount);

    explicit CBuildingLights(DWORD now) : m_dwFlickerTime(now) {}

    // Keeps the definitions and places a light for every effect whose
    // number (through effectNumber) has a kind with a definition; each
    // gets a flicker phase from the run-time generator.
    void Build(std::vector<SPointLightDef> definitions, const std::vector<SPlacedEffect>& effects,
               const std::function<DWORD(DWORD)>& effectNumber, int lightCount);
    // Every 100 ms and more: intensity = depth x noise(now x 0.01 + phase)
    // + (1 - depth).
    void Flicker(DWORD now);
    // The nearest lights to the position become device lights 3, 4, ...
    void LightCharacter(CDXRenderState& device, const D3DXVECTOR4& position);

    int GetPerCharacter() const { return m_nPerCharacter; }
    const std::vector<SPlacedLight>& GetPlacedLights() const { return m_placed; }
    const std::vector<SPointLightDef>& GetDefinitions() const { return m_definitions; }

private:
    std::vector<SPointLightDef> m_definitions;
    std::vector<SPlacedLight> m_placed;
    std::vector<int> m_order;
    DWORD m_dwFlickerTime;
    int m_nPerCharacter = 0;
};
