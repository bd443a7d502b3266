#include "world/environment/seaenvironment.h"

#include <cstring>

void ConvertAtmosphereParams(const BYTE* stored, SAtmosphereParams& out)
{
    for (std::size_t i = 0; i < out.values.size(); ++i) {
        const BYTE* p = stored + i * 4;
        const DWORD bits = DWORD(p[0]) | (DWORD(p[1]) << 8) | (DWORD(p[2]) << 16) | (DWORD(p[3]) << 24);
        std::memcpy(&out.values[i], &bits, 4);
    }
}

float& CloudRendererShare() { return CCloudRendererShare::Current().value; }

int CFallParticles::Create(C3DDevice*, const std::array<float, SETTING_COUNT>& settings)
{
    m_settings = settings;
    m_bCreated = settings[0] >= 1.0f;
    return m_bCreated;
}

SCloudTypeInfo GetCloudTypeInfo(int type)
{
    SCloudTypeInfo info;
    info.precipitation = (type == 4 || type == 5) ? 1 : 0;
    info.snow = type == 5 ? 1 : 0;
    return info;
}
