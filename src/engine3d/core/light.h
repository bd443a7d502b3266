// Light objects that their owners fill and hand to the render-state cache,
// and the two preset sets of three parallel lights for the windows that show
// a single character or ship model.
#pragma once

#include "d3d9/d3dx9.h"

class CLight {
public:
    // 1 point, 2 spot, 3 parallel, 4 hemisphere.
    virtual DWORD GetType() const = 0;

    void SetColor(const D3DCOLORVALUE& c) { colour = c; }
    void SetColors(const D3DCOLORVALUE& c, const D3DCOLORVALUE& ambientColour)
    {
        colour = c;
        ambient = ambientColour;
    }

    D3DCOLORVALUE colour{};
    D3DCOLORVALUE ambient{};

protected:
    CLight() = default;
    CLight(const CLight&) = default;
    CLight& operator=(const CLight&) = default;
    ~CLight() = default;
};

class CPointLight : public CLight {
public:
    DWORD GetType() const override { return 1; }

    float range = 0.0f;
    float attenuation[3] = {0.0f, 0.0f, 0.0f};
    D3DXVECTOR4 position{0.0f, 0.0f, 0.0f, 0.0f};
};

class CParallelLight : public CLight {
public:
    CParallelLight() = default;
    // The direction is normalised (w 0).
    CParallelLight(const D3DXVECTOR4& direction, const D3DCOLORVALUE& colour, const D3DCOLORVALUE& ambient);
    // Copies as is, without normalising.
    CParallelLight(const CParallelLight&) = default;
    CParallelLight& operator=(const CParallelLight&) = default;
    DWORD GetType() const override { return 3; }

    D3DXVECTOR4 direction{0.0f, 0.0f, 0.0f, 0.0f};
};

// Ambient colour plus colour x (N . direction): a gradient over the normals,
// sent as two opposed directional lights.
class CHemisphereLight : public CLight {
public:
    DWORD GetType() const override { return 4; }

    D3DXVECTOR4 direction{0.0f, 0.0f, 0.0f, 0.0f};
};

// Rewrites the record of a slot from the light by its type; a type without
// a conversion leaves the record as it was.
void BuildLightRecord(const CLight& light, D3DLIGHT9& record);

// The first of the three lights of each preset set; the arrays are built on
// first call with zero fields.
CParallelLight* GetDefaultParallelLight();
CParallelLight* GetDefaultParallelLight2();
// Fill the three lights of a set with the start-up values.
void InitDefaultParallelLight(CParallelLight* lights);
void InitDefaultParallelLight2(CParallelLight* lights);
