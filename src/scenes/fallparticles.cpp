/*
 * Turns a weather condition into falling rain and snow. The condition gives a target intensity for
 * each, Update moves the held intensities toward the targets by limited steps, and the particle
 * systems then run with the result. The splash takes its intensity from the rain and can be built
 * or dropped apart from the other two. A system that is absent is skipped when placing, updating
 * and drawing.
 */
#include "scenes/fallparticles.h"

#include <algorithm>

namespace {

constexpr SFallParticleDesc kRainDesc{5000,    4000.0f,  40000.0f, 800.0f, 60000.0f,
                                      2000.0f, 41000.0f, 40000.0f, 0.0f,   -8000.0f};
constexpr SFallParticleDesc kSnowDesc{4000,   300.0f,   40000.0f, 800.0f, 4000.0f,
                                      650.0f, 40000.0f, 39500.0f, 600.0f, 150.0f};

}  // namespace

void CFallParticleManager::GetTargets(int condition, bool wet, float& rain, float& snow)
{
    rain = snow = 0.0f;
    if (!wet) return;
    switch (condition) {
    case 2: rain = 0.2f; break;
    case 3: snow = 0.4f; break;
    case 4: rain = 1.0f; break;
    case 5: snow = 1.0f; break;
    default: break;
    }
}

bool CFallParticleManager::Create(C3DDevice* device, bool withSplash)
{
    // Starting from nothing lets Create be called again without leaving the former rain and snow
    // on the device's list.
    Release(device);
    m_pRain = std::make_unique<CRain>();
    if (!m_pRain->Create(device, kRainDesc)) return false;
    if (device) device->AddDeviceMemory(m_pRain.get());
    m_pSnow = std::make_unique<CSnow>();
    if (!m_pSnow->Create(device, kSnowDesc, device ? device->GetTextureCreator() : nullptr)) return false;
    if (device) device->AddDeviceMemory(m_pSnow.get());
    if (withSplash) BuildSplash(device);
    return true;
}

void CFallParticleManager::Release(C3DDevice*)
{
    // Both leave the device's list while they still exist; freed first, they would remain there as
    // dangling pointers.
    if (m_pRain) m_pRain->Unregister();
    if (m_pSnow) m_pSnow->Unregister();
    m_pRain.reset();
    m_pSnow.reset();
    ReleaseSplash();
}

void CFallParticleManager::BuildSplash(C3DDevice* device)
{
    m_pSplash = std::make_unique<CRainSplash>();
    // A splash that cannot be made is dropped, and Create still succeeds without it.
    if (!m_pSplash->Create(device, device ? device->GetTextureCreator() : nullptr)) m_pSplash.reset();
}

void CFallParticleManager::ReleaseSplash() { m_pSplash.reset(); }

void CFallParticleManager::PlaceAtFieldEntry(const SSeaWeather* weather)
{
    // Passing true ignores the cloud cell: condition 4 starts at full rain, and a later Update
    // that is not wet eases it away.
    GetTargets(weather ? weather->condition : 0, true, m_fRain, m_fSnow);
    UpdateSplashStrength();
    if (!weather) return;
    const D3DXVECTOR4 at{weather->position.x, 0.0f, weather->position.z, 1.0f};
    if (m_pRain) m_pRain->Fill(at, m_fRain);
    if (m_pSnow) m_pSnow->Fill(at, m_fSnow);
}

void CFallParticleManager::Update(float dt, bool wet, const SSeaWeather* weather)
{
    float rainTarget = 0.0f, snowTarget = 0.0f;
    GetTargets(weather ? weather->condition : 0, wet, rainTarget, snowTarget);
    // Light rain changes slowly. From 0 to 1 it takes 2.5 units of dt to reach 0.1 at rate 0.04,
    // then 2.25 more at 0.4; min and max stop it at the target.
    if (m_fRain < rainTarget)
        m_fRain = std::min(m_fRain + dt * (m_fRain <= 0.1f ? 0.04f : 0.4f), rainTarget);
    else if (m_fRain > rainTarget)
        m_fRain = std::max(m_fRain - dt * (m_fRain <= 0.1f ? 0.04f : 0.2f), rainTarget);
    if (m_fSnow < snowTarget)
        m_fSnow = std::min(m_fSnow + dt * (m_fSnow < 0.03f ? 0.004f : 0.4f), snowTarget);
    else if (m_fSnow > snowTarget)
        m_fSnow = std::max(m_fSnow - dt * 0.2f, snowTarget);
    UpdateSplashStrength();
    if (weather) {
        const D3DXVECTOR4 at{weather->position.x, weather->position.y, weather->position.z, 1.0f};
        const D3DXVECTOR4 wind{weather->windX, 0.0f, weather->windZ, 0.0f};
        if (m_pRain) m_pRain->Update(dt, at, wind, weather->windForce, m_fRain);
        if (m_pSnow) m_pSnow->Update(dt, at, wind, weather->windForce, m_fSnow);
    }
    if (m_pSplash) {
        m_pSplash->SetIntensity(m_fRain);
        m_pSplash->Update(dt);
    }
}

void CFallParticleManager::Draw(C3DDevice* device)
{
    if (m_pSnow) m_pSnow->Draw(device);
    if (m_pRain) m_pRain->Draw(device);
}

void CFallParticleManager::DrawOnWater(C3DDevice* device)
{
    if (m_pSplash) m_pSplash->Draw(device);
}
