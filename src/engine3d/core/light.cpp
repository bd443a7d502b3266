/*
 * Converts light objects into D3DLIGHT9 records and fills two preset sets of three parallel
 * lights. The record builder chooses its conversion by the number the light reports. Preset values
 * run from constant tables through one shared filler, which normalises the directions, into arrays
 * kept in function statics; those arrays hold zeros until a fill function has run on them.
 */
#include "engine3d/core/light.h"

namespace {

D3DVECTOR NormalisedXYZ(const D3DXVECTOR4& v)
{
    const D3DXVECTOR3 in(v.x, v.y, v.z);
    D3DXVECTOR3 out;
    D3DXVec3Normalize(&out, &in);
    return out;
}

void SetDirection(D3DXVECTOR4& out, float x, float y, float z)
{
    const D3DVECTOR n = NormalisedXYZ(D3DXVECTOR4(x, y, z, 0.0f));
    out = D3DXVECTOR4(n, 0.0f);
}

// Range, falloff, attenuation and cone of a light without a position.
void ClearRangeAndCone(D3DLIGHT9& record)
{
    record.Range = record.Falloff = 0.0f;
    record.Attenuation0 = record.Attenuation1 = record.Attenuation2 = 0.0f;
    record.Theta = record.Phi = 0.0f;
}

struct SPresetLight {
    float direction[3];
    D3DCOLORVALUE colour, ambient;
};

// The array reference makes the compiler reject a table that does not have three entries. lights
// is a bare pointer and must have room for three; null is ignored.
void FillPreset(CParallelLight* lights, const SPresetLight (&values)[3])
{
    if (!lights) return;
    for (int i = 0; i < 3; ++i) {
        SetDirection(lights[i].direction, values[i].direction[0], values[i].direction[1], values[i].direction[2]);
        lights[i].SetColors(values[i].colour, values[i].ambient);
    }
}

}  // namespace

CParallelLight::CParallelLight(const D3DXVECTOR4& dir, const D3DCOLORVALUE& c, const D3DCOLORVALUE& a)
{
    SetColors(c, a);
    SetDirection(direction, dir.x, dir.y, dir.z);
}

void BuildLightRecord(const CLight& light, D3DLIGHT9& record)
{
    const D3DCOLORVALUE zero{0.0f, 0.0f, 0.0f, 0.0f};
    // The casts rest on GetType alone, so each number must belong to one class. Fields a case does
    // not assign keep what the slot held before, such as Position under a parallel light.
    switch (light.GetType()) {
    case 1: {
        const auto& point = static_cast<const CPointLight&>(light);
        record.Type = D3DLIGHT_POINT;
        record.Diffuse = record.Specular = point.colour;
        record.Ambient = point.ambient;
        record.Position = {point.position.x, point.position.y, point.position.z};
        record.Range = point.range;
        record.Falloff = 0.0f;
        record.Attenuation0 = point.attenuation[0];
        record.Attenuation1 = point.attenuation[1];
        record.Attenuation2 = point.attenuation[2];
        record.Theta = record.Phi = 0.0f;
        break;
    }
    case 3: {
        const auto& parallel = static_cast<const CParallelLight&>(light);
        record.Type = D3DLIGHT_DIRECTIONAL;
        record.Diffuse = record.Specular = parallel.colour;
        record.Ambient = parallel.ambient;
        record.Direction = {parallel.direction.x, parallel.direction.y, parallel.direction.z};
        ClearRangeAndCone(record);
        break;
    }
    case 4: {
        const auto& hemisphere = static_cast<const CHemisphereLight&>(light);
        // D3DLIGHTTYPE names only 1 to 3, so 4 is a private mark that the reader of the record has
        // to recognise.
        record.Type = static_cast<D3DLIGHTTYPE>(4);
        record.Diffuse = hemisphere.colour;
        record.Specular = zero;
        record.Ambient = hemisphere.ambient;
        // Direct3D lights a surface by N . -Direction; the negation makes normals along the
        // light's direction the bright ones.
        record.Direction = {-hemisphere.direction.x, -hemisphere.direction.y, -hemisphere.direction.z};
        ClearRangeAndCone(record);
        break;
    }
    default: break;
    }
}

CParallelLight* GetDefaultParallelLight()
{
    static CParallelLight lights[3];
    return lights;
}

CParallelLight* GetDefaultParallelLight2()
{
    static CParallelLight lights[3];
    return lights;
}

void InitDefaultParallelLight(CParallelLight* lights)
{
    // The directions are rounded to three decimals, the first being about 0.9997 long; FillPreset
    // restores unit length.
    static const SPresetLight kValues[3] = {
        {{0.035f, -0.161f, -0.986f}, {0.376f, 0.376f, 0.345f, 1.0f}, {0.588f, 0.592f, 0.592f, 1.0f}},
        {{-0.574f, 0.342f, -0.744f}, {0.196f, 0.196f, 0.196f, 1.0f}, {0.11f, 0.11f, 0.11f, 1.0f}},
        {{0.551f, -0.061f, -0.832f}, {0.196f, 0.196f, 0.196f, 1.0f}, {0.078f, 0.078f, 0.078f, 1.0f}},
    };
    FillPreset(lights, kValues);
}

void InitDefaultParallelLight2(CParallelLight* lights)
{
    static const SPresetLight kValues[3] = {
        {{-0.002f, -0.063f, -0.998f}, {0.784f, 0.784f, 0.784f, 1.0f}, {0.286f, 0.282f, 0.282f, 1.0f}},
        {{0.567f, -0.43f, -0.703f}, {0.4f, 0.4f, 0.4f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}},
        {{-0.636f, -0.141f, -0.759f}, {0.267f, 0.267f, 0.267f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}},
    };
    FillPreset(lights, kValues);
}
