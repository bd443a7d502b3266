/*
 * Runs a fixed pool of spray sprites around the ship. Update takes the storm state from the
 * weather, waits out the start delay, then moves one shared level up or down and drifts or
 * restarts each particle; Draw passes the visible ones to the effect batch. A particle's life
 * drives both its atlas frame and its alpha, which the level scales. Create has to succeed before
 * Draw shows anything, and the batch must outlive this object because Destroy gives the texture
 * slot back to it.
 */
#include "world/sea/stormparticle.h"

#include <algorithm>
#include <cmath>

#include "engine3d/core/camera.h"
#include "engine3d/core/frustum.h"
#include "engine3d/core/gametables.h"
#include "engine3d/core/random.h"
#include "engine3d/effects/effectmanager.h"
#include "engine3d/resources/textureset.h"
#include "world/sea/ocean.h"
#include "world/sea/seaweather.h"

namespace {

// Change of the level per second: a full rise or fall between 0 and 1 takes 25 seconds.
constexpr float kLevelRate = 0.04f;
constexpr float kHeightAboveWater = 200.0f;

}  // namespace

int CStormParticle::Create(C3DDevice*, float radius, CEffectManager* batch, int count)
{
    Destroy();
    if (!batch || count < 0) return 0;
    m_pBatch = batch;
    m_nCount = count;
    m_fRadius = radius;
    SGraphicTableEntry row{};
    GetGraphicTableEntry(GRAPHIC_ROW, &row);
    IEffectHost* host = GetEffectHost();
    C3DResource* resource =
        host ? host->GetTextureResource(kEffectTextureSetIdBase + static_cast<WORD>(row.values[1])) : nullptr;
    auto* set = resource ? static_cast<CTextureSet*>(resource->QueryType(CTextureSet::GetClassTypeID())) : nullptr;
    if (!set) {
        if (resource) resource->Release();
        m_pBatch = nullptr;
        return 0;
    }
    m_nSlot = batch->RegisterTexture(set);
    resource->Release();
    // The slot sits above the low ten bits, so slot 3 gives 3072. The sprite's id is a WORD, which
    // has room for slots 0 to 63.
    m_nTexture = m_nSlot << 10;
    m_particles.assign(static_cast<std::size_t>(count), SStormParticle{});
    for (SStormParticle& p : m_particles) {
        p.sprite.kind = EFFECT_ITEM_BILLBOARD;
        p.sprite.colour = D3DCOLOR_ARGB(0, 255, 255, 255);
        p.sprite.width = kWidth;
        p.sprite.height = kHeight;
        p.sprite.textureId = static_cast<WORD>(m_nTexture);
        // Zero life sends each particle through Reseed on the first update that reaches the loop,
        // so no position is needed here.
        p.life = 0.0f;
    }
    return 1;
}

void CStormParticle::Destroy()
{
    if (m_pBatch && m_nSlot >= 0) m_pBatch->ReleaseTexture(m_nSlot);
    m_nSlot = -1;
    m_nTexture = -1;
    m_pBatch = nullptr;
    m_particles.clear();
}

int CStormParticle::AtlasFrame(float duration, float strength, float drift, float life)
{
    // A calm wind or a particle without drift stays on the first frame.
    const float speed = strength * drift * 100.0f;
    if (!(speed > 0.0f)) return 0;
    // Life falls by speed / duration a second, so the product falls by 4: four frames a second in
    // a steady wind, counted backwards. Duration 5000 and speed 500 give 40 at life 1 (frame 0)
    // and 39 at life 0.98 (frame 3).
    const float frame = std::floor(duration * 4.0f / speed * life);
    if (!(frame >= 0.0f) || frame > 1.0e9f) return 0;
    return static_cast<int>(static_cast<long long>(frame) % 4);
}

float CStormParticle::Alpha(float life, float level)
{
    // A triangle over life: 0 at both ends, full at 0.5, so particles fade in and out. The peak is
    // 7 percent of 255; life 0.25 at level 1 gives 8.9.
    return (1.0f - std::fabs((life - 0.5f) * 2.0f)) * level * 17.85f;
}

void CStormParticle::Reseed(SStormParticle& p, const D3DXVECTOR4& ship, float windX, float windZ)
{
    // A random direction, a random distance across the radius; the particle
    // starts up-wind of that point so that it drifts across the ship's area.
    const float angle = engine::RandomUnitFloat() * 2.0f * D3DX_PI;
    // The absolute cosine of a random angle lies in 0..1 and favours values near 1, so more
    // particles start near the rim.
    const float distance = std::fabs(std::cos(engine::RandomUnitFloat() * 2.0f * D3DX_PI)) * m_fRadius;
    p.sprite.position = {ship.x + std::cos(angle) * distance - windX * distance * 0.5f, ship.y,
                         ship.z + std::sin(angle) * distance - windZ * distance * 0.5f, 1.0f};
    p.drift = 0.5f + 0.5f * engine::RandomUnitFloat();
    // Used as a length, not a time: Update takes step / duration off the life.
    p.duration = 5000.0f + 5000.0f * engine::RandomUnitFloat();
    p.life = 1.0f;
}

void CStormParticle::Update(float dt, CDXOcean* ocean, const SSeaWeather* weather)
{
    if (!weather) return;
    m_bHeavy = weather->condition == 4 || weather->condition == 5;
    if (!m_bHeavy) m_fStartTimer = 0.0f;
    const D3DXVECTOR4 ship{weather->position.x, weather->position.y, weather->position.z, 1.0f};
    if (m_fLevel <= 0.0f && !m_bHeavy) {
        m_ship = ship;
        return;
    }
    if (m_bHeavy && m_fStartTimer < kStartDelay) {
        m_ship = ship;
        m_fStartTimer += dt;
        return;
    }
    m_fLevel = std::clamp(m_fLevel + (m_bHeavy ? kLevelRate : -kLevelRate) * dt, 0.0f, 1.0f);
    const float windX = weather->windX, windZ = weather->windZ;
    const float strength = static_cast<float>(weather->windForce);
    const float radius2 = m_fRadius * m_fRadius;
    for (SStormParticle& p : m_particles) {
        D3DXVECTOR4& at = p.sprite.position;
        const float dx = at.x - ship.x, dz = at.z - ship.z;
        // Height is ignored. Particles that are spent or that the moving ship has left behind
        // start again near it.
        if (p.life > 0.0f && dx * dx + dz * dz <= radius2) {
            const float step = dt * strength * p.drift * 100.0f;
            at.x += windX * step;
            at.z += windZ * step;
            at.y = (ocean ? ocean->GetHeight(D3DXVECTOR4(at.x, 0.0f, at.z, 1.0f)) : 0.0f) + kHeightAboveWater;
            // With force 10, drift 0.5 and dt 0.02 the step is 10 units, which costs 0.002 of life
            // at duration 5000.
            p.life = p.duration > 0.0f ? std::max(0.0f, p.life - step / p.duration) : 0.0f;
            const float* rect = m_atlas[AtlasFrame(p.duration, strength, p.drift, p.life)];
            p.sprite.u0 = rect[0];
            p.sprite.v0 = rect[1];
            p.sprite.u1 = rect[2];
            p.sprite.v1 = rect[3];
            const float alpha = std::clamp(Alpha(p.life, m_fLevel), 0.0f, 255.0f);
            p.sprite.colour = D3DCOLOR_ARGB(static_cast<DWORD>(alpha), 255, 255, 255);
        } else {
            Reseed(p, ship, windX, windZ);
        }
    }
    m_ship = ship;
}

void CStormParticle::Draw(C3DDevice* device)
{
    if (m_fLevel <= 0.0f || !m_pBatch || !device) return;
    const CCamera* camera = device->GetCamera();
    if (!camera || camera->GetFar() <= 0.0f) return;
    const CViewFrustum& frustum = device->GetViewFrustum();
    const D3DXMATRIX& view = device->GetView();
    for (SStormParticle& p : m_particles) {
        if (p.life <= 0.0f || !frustum.IsRectVisible(p.sprite.position, kWidth, kHeight)) continue;
        D3DXVECTOR4 inView;
        D3DXVec4Transform(&inView, &p.sprite.position, &view);
        // View space looks down -z, so the negated z over the far distance is the depth: z -5000
        // with far 20000 gives 0.25.
        m_pBatch->AddDrawItem(&p.sprite, -inView.z / camera->GetFar(), 0);
    }
}
