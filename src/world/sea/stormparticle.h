// Spray drifting over the waves in the heaviest storms: large sprites within
// a radius of the player's ship, driven by the wind, kept above the ocean's
// surface, animated through a 2 x 2 texture atlas and handed to the scene's
// effect sprite batch.
#pragma once

#include <vector>

#include "d3d9/d3dx9.h"
#include "engine3d/device/device.h"
#include "engine3d/particles/effectsprite.h"
#include "win32/windef.h"

class CDXOcean;
class CEffectManager;
struct SSeaWeather;

struct SStormParticle {
    float life = 0.0f;  // 0..1; 0 inactive
    float drift = 0.0f;
    float duration = 0.0f;
    SEffectQuadItem sprite;
};

class CStormParticle {
public:
    using CStormParticleArray = std::vector<SStormParticle>;
    enum { GRAPHIC_ROW = 22 };
    static constexpr float kWidth = 27000.0f;
    static constexpr float kHeight = 7000.0f;
    // Seconds of a heavy storm before the spray starts.
    static constexpr float kStartDelay = 25.0f;

    CStormParticle() = default;
    ~CStormParticle() { Destroy(); }
    CStormParticle(const CStormParticle&) = delete;
    CStormParticle& operator=(const CStormParticle&) = delete;

    int Create(C3DDevice* device, float radius, CEffectManager* batch, int count);
    // weather: the own character's (null without one); its wind and force
    // drive the spray.
    void Update(float dt, CDXOcean* ocean, const SSeaWeather* weather);
    void Draw(C3DDevice* device);
    void Destroy();

    // The atlas frame of a particle (0 for a calm wind).
    static int AtlasFrame(float duration, float strength, float drift, float life);
    // The sprite's alpha byte value for a life and level.
    static float Alpha(float life, float level);

    float GetLevel() const { return m_fLevel; }
    float GetStartTimer() const { return m_fStartTimer; }
    bool IsHeavyStorm() const { return m_bHeavy; }
    int GetCount() const { return m_nCount; }
    float GetRadius() const { return m_fRadius; }
    const CStormParticleArray& GetParticles() const { return m_particles; }
    CStormParticleArray& GetParticles() { return m_particles; }

private:
    void Reseed(SStormParticle& p, const D3DXVECTOR4& ship, float windX, float windZ);

    int m_nCount = 0;
    float m_fLevel = 0.0f;
    bool m_bHeavy = false;
    float m_fStartTimer = 0.0f;
    float m_fRadius = 0.0f;
    float m_atlas[4][4] = {
        {0.0f, 0.0f, 0.5f, 0.5f}, {0.5f, 0.0f, 1.0f, 0.5f}, {0.0f, 0.5f, 0.5f, 1.0f}, {0.5f, 0.5f, 1.0f, 1.0f}};
    int m_nTexture = -1;
    int m_nSlot = -1;
    CEffectManager* m_pBatch = nullptr;
    CStormParticleArray m_particles;
    D3DXVECTOR4 m_ship{0.0f, 0.0f, 0.0f, 1.0f};
};
