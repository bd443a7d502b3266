// Rain, snow and the splashes of rain on the water, eased toward what the
// own character's weather condition asks for.
#pragma once

#include <memory>

#include "world/sea/seaweather.h"
#include "world/sea/fallparticle.h"

class CFallParticleManager {
public:
    CFallParticleManager() = default;
    ~CFallParticleManager() { Release(nullptr); }
    CFallParticleManager(const CFallParticleManager&) = delete;
    CFallParticleManager& operator=(const CFallParticleManager&) = delete;

    // Rain and snow (on the device's restore list), and the rain rings when
    // asked for; false when rain or snow cannot be made.
    bool Create(C3DDevice* device, bool withSplash);
    void Release(C3DDevice* device);
    void BuildSplash(C3DDevice* device);
    void ReleaseSplash();
    // At field entry the intensities jump to the weather's targets.
    void PlaceAtFieldEntry(const SSeaWeather* weather);
    // wet: the player's cloud cell brings precipitation; the wind of the
    // weather is the clouds' blended wind.
    void Update(float dt, bool wet, const SSeaWeather* weather);
    void Prepare(C3DDevice*) {}
    void Draw(C3DDevice* device);
    void DrawOnWater(C3DDevice* device);

    float GetRainIntensity() const { return m_fRain; }
    float GetSnowIntensity() const { return m_fSnow; }
    float GetSplashStrength() const { return m_fSplash; }
    // Sets the intensities as if eased there (what a frame inherits).
    void SetIntensities(float rain, float snow)
    {
        m_fRain = rain;
        m_fSnow = snow;
        UpdateSplashStrength();
    }
    CRain* GetRain() const { return m_pRain.get(); }
    CSnow* GetSnow() const { return m_pSnow.get(); }
    CRainSplash* GetSplash() const { return m_pSplash.get(); }

    // The rain and snow targets of a weather condition.
    static void GetTargets(int condition, bool wet, float& rain, float& snow);

private:
    void UpdateSplashStrength() { m_fSplash = 1.0f - (1.0f - m_fRain) * (1.0f - m_fRain); }

    std::unique_ptr<CRain> m_pRain;
    std::unique_ptr<CSnow> m_pSnow;
    std::unique_ptr<CRainSplash> m_pSplash;
    float m_fRain = 0.0f;
    float m_fSnow = 0.0f;
    float m_fSplash = 0.0f;
};
