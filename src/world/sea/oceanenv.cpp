/*
 * Supplies the default answers an ocean gets about its scene, which scene classes can override.
 * Quality questions are decoded from the applied ocean options, while the colours and the device
 * pointer are state of the object. Loading the ocean texture and finding the camera both go
 * through that device, so SetEnvironmentDevice has to come first; until then both give null.
 */
#include "world/sea/oceanenv.h"

#include "data/datafile.h"
#include "data/datapath.h"
#include "engine3d/core/camera.h"
#include "engine3d/core/gametables.h"
#include "engine3d/device/device.h"
#include "engine3d/effects/effectmanager.h"
#include "engine3d/resources/textureset.h"
#include "settings/options.h"

namespace {

const CGameOptions::SOceanValues& Applied() { return GetGameOptions().GetOceanValues(); }

// The graphic table row of the wave-cap texture set.
constexpr int kCapTextureRow = 20;
constexpr DWORD kTextureSetKey = 0x02010000;
constexpr unsigned kOceanTextureFile = 55;

}  // namespace

// Colours are 8-bit channel values divided by 255, so 68 becomes about 0.267. The light scale of 1
// in every channel leaves the scene's light colour unchanged.
CRyOceanEnvironment::CRyOceanEnvironment()
    : m_waterColor(68.0f / 255.0f, 112.0f / 255.0f, 151.0f / 255.0f, 1.0f),
      m_deepWaterColor(19.0f / 255.0f, 25.0f / 255.0f, 50.0f / 255.0f, 1.0f),
      m_shoalColor(90.0f / 255.0f, 180.0f / 255.0f, 190.0f / 255.0f, 0.75f), m_lightColorScale(1.0f, 1.0f, 1.0f, 1.0f)
{}

void CRyOceanEnvironment::SetWaterColors(const float water[4], const float deep[4])
{
    m_waterColor = D3DXVECTOR4(water[0], water[1], water[2], water[3]);
    m_deepWaterColor = D3DXVECTOR4(deep[0], deep[1], deep[2], deep[3]);
}

int CRyOceanEnvironment::GetOceanType() const { return Applied().type; }

C3DResource* CRyOceanEnvironment::LoadOceanTexture()
{
    CTextureCreator* creator = m_pEnvironmentDevice ? m_pEnvironmentDevice->GetTextureCreator() : nullptr;
    std::string path;
    // The creator is tested first, so without a device no path is looked up and no file opened.
    if (!creator || !GetDataFilePath(kOceanTextureFile, path)) return nullptr;
    CDiskFile file;
    if (!file.Open(path)) return nullptr;
    C3DResource* set = creator->CreateFromFile(file);
    file.Close();
    return set;
}

C3DResource* CRyOceanEnvironment::GetCapTexture()
{
    if (Applied().wave != 3) return nullptr;
    // Zeroed first, so a lookup that writes nothing leads to set 0x02010000 and not to an
    // indeterminate key.
    SGraphicTableEntry row{};
    GetGraphicTableEntry(kCapTextureRow, &row);
    IEffectHost* host = GetEffectHost();
    // The cast keeps only the low 16 bits, so the table value cannot disturb the key's upper half:
    // 0x0012 gives 0x02010012.
    return host ? host->GetTextureResource(kTextureSetKey | static_cast<WORD>(row.values[1])) : nullptr;
}

BOOL CRyOceanEnvironment::IsReflectionOn() const { return Applied().reflect != 0; }
BOOL CRyOceanEnvironment::IsShaderReflectionOn() const { return Applied().reflect != 0 && Applied().pixelShader; }
BOOL CRyOceanEnvironment::IsRefractionOn() const { return Applied().refract != 0; }
int CRyOceanEnvironment::GetShoalMode() const { return Applied().shoal; }
BOOL CRyOceanEnvironment::IsFoamOn() const { return Applied().wave != 0; }
BOOL CRyOceanEnvironment::IsSunOn() const { return Applied().sun != 0; }
// The sun setting is a ladder: 1 is sun alone, 2 adds shadows, 3 makes them detailed and 4 also
// full.
BOOL CRyOceanEnvironment::IsShadowOn() const { return Applied().sun >= 2; }
BOOL CRyOceanEnvironment::IsCapOn() const { return Applied().wave == 3; }
BOOL CRyOceanEnvironment::UsePartialPrecision() const { return Applied().partialPrecision; }
D3DFORMAT CRyOceanEnvironment::GetRenderTargetFormat() const { return Applied().renderTargetFormat; }
int CRyOceanEnvironment::TextureSize() const { return Applied().textureSize == 1 ? 256 : 512; }

// Setting 1 is on but not detailed, 2 is detailed, and 3 is both detailed and full.
BOOL CRyOceanEnvironment::IsReflectionDetailed() const { return Applied().reflect == 2 || Applied().reflect == 3; }
BOOL CRyOceanEnvironment::IsRefractionDetailed() const { return Applied().refract == 2 || Applied().refract == 3; }
BOOL CRyOceanEnvironment::IsShadowDetailed() const { return Applied().sun == 3 || Applied().sun == 4; }
BOOL CRyOceanEnvironment::IsReflectionFull() const { return Applied().reflect == 3; }
BOOL CRyOceanEnvironment::IsRefractionFull() const { return Applied().refract == 3; }
BOOL CRyOceanEnvironment::IsShadowFull() const { return Applied().sun == 4; }

D3DXVECTOR4 CRyOceanEnvironment::GetLightColor() const
{
    // GetLight is virtual, so a scene that overrides only the light also changes this colour.
    CParallelLight light;
    GetLight(light);
    return D3DXVECTOR4(light.colour.r * m_lightColorScale.x, light.colour.g * m_lightColorScale.y,
                       light.colour.b * m_lightColorScale.z, light.colour.a * m_lightColorScale.w);
}

void CRyOceanEnvironment::GetLight(CParallelLight& light) const
{
    // White light pointing straight down with a black second colour; CDXOcean's light term then
    // comes to full white, as -direction y is 1.
    light = CParallelLight(D3DXVECTOR4(0.0f, -1.0f, 0.0f, 0.0f), D3DCOLORVALUE{1.0f, 1.0f, 1.0f, 1.0f},
                           D3DCOLORVALUE{0.0f, 0.0f, 0.0f, 0.0f});
}

CCamera* CRyOceanEnvironment::GetCamera() const
{
    return m_pEnvironmentDevice ? m_pEnvironmentDevice->GetCamera() : nullptr;
}

BOOL CRyOceanEnvironment::SupportsPixelShader(C3DDevice* device, int major, int minor) const
{
    // The null test must stay ahead of the dereference.
    return device ? IsPixelShaderUsable(*device, major, minor) : FALSE;
}
