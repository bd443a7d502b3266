/*
 * Simulates rain and snow in a box that travels with a centre point, and draws rings on the sea
 * surface. CFallParticle moves, wraps and reseeds the particles, while CRain and CSnow supply the
 * buffer, the vertices and the draw call. Draw follows Update, since it builds from the centre and
 * velocity Update stored, and both do nothing without a vertex buffer. CRainSplash stands apart:
 * its Update ages a small list of rings, and its Draw lays the ring texture over one grid on the
 * water once for each of them.
 */
#include "world/sea/fallparticle.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>

#include "data/datapath.h"
#include "engine3d/core/camera.h"
#include "engine3d/core/frustum.h"
#include "engine3d/core/random.h"
#include "engine3d/resources/textureset.h"

namespace {

float Random01() { return engine::RandomUnitFloat(); }

IDirect3DTexture9* TextureOf(C3DResource* resource)
{
    auto* set = resource ? static_cast<CTextureSet*>(resource->QueryType(CTextureSet::GetClassTypeID())) : nullptr;
    return set ? set->GetTexture(0) : nullptr;
}

// Null covers each way to fail: no creator, no path for the data file, or a file that does not
// open.
C3DResource* LoadWholeFileTexture(CTextureCreator* creator, unsigned dataFile)
{
    std::string path;
    if (!creator || !GetDataFilePath(dataFile, path)) return nullptr;
    CDiskFile file;
    if (!file.Open(path)) return nullptr;
    return creator->CreateFromFile(file);
}

DWORD ColourByte(float v)
{
    if (!(v > 0.0f)) return 0;
    return v >= 1.0f ? 255u : static_cast<DWORD>(v * 255.0f);
}

// The clip-space outcode of a world point: a bit for each side it lies
// beyond.
int Outcode(const CViewFrustum& frustum, const D3DXVECTOR4& p)
{
    D3DXVECTOR4 c;
    D3DXVec4Transform(&c, &p, &frustum.GetClipMatrix());
    int code = 0;
    if (c.x > c.w) code |= 1;
    if (c.x < -c.w) code |= 2;
    if (c.y > c.w) code |= 4;
    if (c.y < -c.w) code |= 8;
    if (c.w < frustum.GetNearLimit()) code |= 16;
    if (c.w > 1.0f) code |= 32;
    return code;
}

}  // namespace

// ---- CFallParticle ------------------------------------------------------------------

CFallParticle::~CFallParticle() { ReleaseBuffer(); }

void CFallParticle::ReleaseBuffer()
{
    if (m_pVertices) m_pVertices->Release();
    m_pVertices = nullptr;
}

void CFallParticle::Release()
{
    m_particles.clear();
    m_nActive = 0;
    ReleaseBuffer();
}

// A fall speed of 0 is refused because Update divides by it. Each particle draws its drift once
// here and keeps it through later seeding, so it goes on being carried faster or slower than its
// neighbours.
int CFallParticle::Create(C3DDevice* device, const SFallParticleDesc& desc)
{
    Release();
    if (desc.fallSpeed == 0.0f) return 0;
    m_desc = desc;
    m_particles.assign(desc.count, SFallParticle{0.0f, 0.0f, 0.0f, 1.0f, 0, 0.0f});
    for (SFallParticle& p : m_particles) p.drift = Random01();
    m_nActive = 0;
    return CreateVertexBuffer(device);
}

// Distance is the larger of the x and z offsets, which makes the fade follow the square box. With
// halfWidth 20 and edgeFade 5, distance 18 gives 0.4; with top 10 and topFadeStart 8, height 9
// halves that to 0.2. A band of no height is skipped to avoid dividing by zero, and the clamp
// takes care of points outside the box.
float CFallParticle::Fade(const SFallParticle& p, const D3DXVECTOR4& c) const
{
    const SFallParticleDesc& d = m_desc;
    const float distance = std::max(std::fabs(p.x - c.x), std::fabs(p.z - c.z));
    float e = 1.0f;
    if (distance > d.halfWidth - d.edgeFade) e = d.edgeFade > 0.0f ? (d.halfWidth - distance) / d.edgeFade : 0.0f;
    if (p.y > d.topFadeStart && d.top != d.topFadeStart) e *= (d.top - p.y) / (d.top - d.topFadeStart);
    if (p.y < d.bottomFadeStart && d.bottomFadeStart != d.floor) e *= (p.y - d.floor) / (d.bottomFadeStart - d.floor);
    return std::clamp(e, 0.0f, 1.0f);
}

// Scatters the particles through the whole height at once, so a shower can begin in full instead
// of filling from the top. The first count * intensity slots become alive and the rest are
// cleared, which keeps m_nActive equal to the live slots. Storing the centre here keeps the next
// Update from seeing a jump.
void CFallParticle::Fill(const D3DXVECTOR4& centre, float intensity)
{
    if (m_particles.empty() || !m_pVertices) return;
    m_last = {centre.x, 0.0f, centre.z, 1.0f};
    if (intensity == 0.0f && m_nActive == 0) return;
    const auto target =
        static_cast<std::uint32_t>(static_cast<float>(m_desc.count) * std::clamp(intensity, 0.0f, 1.0f));
    for (std::uint32_t i = 0; i < m_particles.size(); ++i) {
        SFallParticle& p = m_particles[i];
        p.alive = i < target ? 1 : 0;
        if (!p.alive) continue;
        p.x = centre.x + (Random01() - 0.5f) * 2.0f * m_desc.halfWidth;
        p.z = centre.z + (Random01() - 0.5f) * 2.0f * m_desc.halfWidth;
        p.y = Random01() * m_desc.top;
    }
    m_nActive = target;
}

// Picks a point in the box that the particle should drift towards, then starts it upwind of there
// at the top. Say halfWidth is 20, the point lies at -5 and the offset is -30: the start at -35 is
// 15 outside, back is 15 / 30 = 0.5, and the particle enters at -20 at half the top height.
bool CFallParticle::Seed(SFallParticle& p, const D3DXVECTOR4& c, const D3DXVECTOR4& offset,
                         const D3DXVECTOR4& displacement)
{
    const float hw = m_desc.halfWidth;
    const float qx = c.x + (Random01() - 0.5f) * 2.0f * hw;
    const float qz = c.z + (Random01() - 0.5f) * 2.0f * hw;
    float x = qx + offset.x, z = qz + offset.z, y = m_desc.top;
    // Outside the box: slide back along the drift onto the side it crossed;
    // the particle enters there lower, as far down as it fell meanwhile.
    auto need = [&](float at, float centre, float drift) {
        const float over = std::fabs(at - centre) - hw;
        if (over <= 0.0f) return 0.0f;
        // With no drift on this axis there is no way to slide back in, and 2 makes the caller give
        // up.
        return std::fabs(drift) > 0.0f ? over / std::fabs(drift) : 2.0f;
    };
    const float back = std::max(need(x, c.x, offset.x), need(z, c.z, offset.z));
    // More than the whole way back would put the start below height 0, so the particle stays dead
    // and may be tried again in a later frame.
    if (back > 1.0f) return false;
    if (back > 0.0f) {
        x -= offset.x * back;
        z -= offset.z * back;
        y = m_desc.top * (1.0f - back);
    }
    // A random part of this frame's movement spreads the new particles over the step; without it
    // each frame's seeds would fall as a visible sheet.
    const float r = Random01();
    p.x = x + displacement.x * r;
    p.y = y + displacement.y * r;
    p.z = z + displacement.z * r;
    p.alive = 1;
    return true;
}

// Runs in a fixed order: velocity and limits first, then each particle moves, lands or wraps, and
// a dead slot may be seeded again in the same pass. When intensity drops, live particles are not
// removed; seeding just stops until enough have landed.
void CFallParticle::Update(float dt, const D3DXVECTOR4& c, const D3DXVECTOR4& wind, BYTE strength, float intensity)
{
    m_nDrawn = 0;
    if (m_particles.empty() || !m_pVertices) return;
    const D3DXVECTOR4 centre{c.x, 0.0f, c.z, 1.0f};
    // With nothing falling the centre is still followed, so the next shower does not start with a
    // large shift.
    if (intensity == 0.0f && m_nActive == 0) {
        m_last = centre;
        return;
    }
    const SFallParticleDesc& d = m_desc;
    // Particles are carried along by the centre's own movement and so keep their place relative to
    // it; only wind and fall move them within the box.
    const D3DXVECTOR4 shift{c.x - m_last.x, -m_last.y, c.z - m_last.z, 0.0f};
    const float push = static_cast<float>(strength) * d.windFactor;
    m_velocity = {wind.x * push, -d.fallSpeed, wind.z * push, 0.0f};
    m_displacement = {m_velocity.x * dt, m_velocity.y * dt, m_velocity.z * dt, 0.0f};
    // The time a fall from the top takes, negated: multiplied by the wind it points upwind, to
    // where a particle must start.
    const float lead = -(d.top / d.fallSpeed);
    const D3DXVECTOR4 offset{lead * wind.x * push, 0.0f, lead * wind.z * push, 0.0f};
    const auto target = static_cast<std::uint32_t>(static_cast<float>(d.count) * std::clamp(intensity, 0.0f, 1.0f));
    // Seeds this frame: as many as fall through the box's height meanwhile,
    // at least one while the active count is below the target.
    const float height = std::max(d.top - d.floor, 1.0f);
    // A target of 500 with dt 0.25, fall speed 4 and a height of 20 gives 25 seeds. This limit
    // keeps a sudden rise in intensity from releasing all missing particles in one layer.
    auto seeds = static_cast<long long>(std::ceil(static_cast<float>(target) * dt * std::fabs(d.fallSpeed) / height));
    // The displacement used for wrapping: its fall at most the top height,
    // its drift at most the box's width.
    D3DXVECTOR4 wrap = m_displacement;
    // Only the sideways parts of wrap are used below. They shrink in step with the capped fall,
    // while the height itself changes by the full displacement.
    if (std::fabs(wrap.y) > d.top && wrap.y != 0.0f) {
        const float s = d.top / std::fabs(wrap.y);
        wrap = {wrap.x * s, wrap.y * s, wrap.z * s, 0.0f};
    }
    const float across = std::sqrt(wrap.x * wrap.x + wrap.z * wrap.z);
    if (across > 2.0f * d.halfWidth && across > 0.0f) {
        const float s = 2.0f * d.halfWidth / across;
        wrap.x *= s;
        wrap.z *= s;
    }
    const float hw = d.halfWidth;
    for (SFallParticle& p : m_particles) {
        if (p.alive) {
            // The drift raises a particle's sideways step to between one and two times the wind's,
            // so neighbours move apart.
            p.x += wrap.x * (1.0f + p.drift) + shift.x;
            p.z += wrap.z * (1.0f + p.drift) + shift.z;
            p.y += m_displacement.y + shift.y;
            if (p.y < d.floor) {
                p.alive = 0;
                --m_nActive;
            } else {
                // Pushed out of a side: in again at the opposite side, at
                // the same height.
                if (p.x - c.x > hw) p.x -= 2.0f * hw;
                if (c.x - p.x > hw) p.x += 2.0f * hw;
                if (p.z - c.z > hw) p.z -= 2.0f * hw;
                if (c.z - p.z > hw) p.z += 2.0f * hw;
                // Drift can double a step already as wide as the box, so one turn may not be
                // enough. Whatever is still outside is given up, and its slot becomes free for
                // seeding.
                if (std::fabs(p.x - c.x) > hw || std::fabs(p.z - c.z) > hw) {
                    p.alive = 0;
                    --m_nActive;
                }
            }
        }
        if (!p.alive && m_nActive < target && seeds > 0) {
            // A seed is spent even when Seed declines, which bounds the attempts made in one
            // frame.
            --seeds;
            if (Seed(p, c, offset, m_displacement)) ++m_nActive;
        }
    }
    // Stored only after the loop, since the shift above needed the old centre. Fade measures from
    // this value when the vertices are built.
    m_last = centre;
}

// BuildVertices sets m_nDrawn to what survived fading and culling, so an empty result costs no
// state changes.
void CFallParticle::Draw(C3DDevice* device)
{
    if (!device || !m_pVertices || m_nActive == 0) return;
    BuildVertices(device, device->GetViewFrustum());
    if (m_nDrawn > 0) DrawKind(device);
}

void CFallParticle::OnLostDevice(C3DDevice*) { ReleaseBuffer(); }

// The particles themselves outlive the reset; only the buffer is made again. If that fails, Update
// and Draw return early until one exists.
int CFallParticle::OnResetDevice(C3DDevice* device)
{
    CreateVertexBuffer(device);
    return 1;
}

void CFallParticle::OnDestroyDevice(C3DDevice*) { ReleaseBuffer(); }

// ---- CRain ---------------------------------------------------------------------------

int CRain::CreateVertexBuffer(C3DDevice* device)
{
    ReleaseBuffer();
    if (!device || !device->GetDevice() || m_desc.count == 0) return 0;
    // 32 bytes a particle: two line ends of 16, each a position of 12 and a colour of 4.
    m_pVertices = device->CreateVertexBuffer(m_desc.count * 32, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY,
                                             D3DFVF_XYZ | D3DFVF_DIFFUSE, D3DPOOL_DEFAULT);
    return m_pVertices ? 1 : 0;
}

void CRain::BuildVertices(C3DDevice*, const CViewFrustum& frustum)
{
    m_nDrawn = 0;
    void* bytes = nullptr;
    if (!m_pVertices || FAILED(m_pVertices->Lock(0, m_desc.count * 32, &bytes, D3DLOCK_DISCARD)) || !bytes) return;
    auto* out = static_cast<SVertex*>(bytes);
    const float speed =
        std::sqrt(m_velocity.x * m_velocity.x + m_velocity.y * m_velocity.y + m_velocity.z * m_velocity.z);
    // The negative scale points the streak back along the path. A velocity of (3, -4, 0) with
    // length 2 has speed 5 and scale -0.4, giving a tail offset of (-1.2, 1.6, 0). Drift is left
    // out, so all streaks are parallel.
    const float scale = speed > 0.0f ? -m_desc.length / speed : 0.0f;
    const D3DXVECTOR4 streak{m_velocity.x * scale, m_velocity.y * scale, m_velocity.z * scale, 0.0f};
    const DWORD rgb = (ColourByte(m_colour.x) << 16) | (ColourByte(m_colour.y) << 8) | ColourByte(m_colour.z);
    for (const SFallParticle& p : m_particles) {
        if (!p.alive) continue;
        // A streak's head reaches at most 32 of 255, which keeps dense rain thin, and a fade below
        // 1/32 drops it. The tail's alpha is 0, so the line dissolves upwards.
        const auto alpha = static_cast<DWORD>(Fade(p, m_last) * 32.0f);
        if (alpha == 0) continue;
        const D3DXVECTOR4 head{p.x, p.y, p.z, 1.0f};
        const D3DXVECTOR4 tail{p.x + streak.x, p.y + streak.y, p.z + streak.z, 1.0f};
        if (Outcode(frustum, head) & Outcode(frustum, tail)) continue;
        // Visible streaks are packed without gaps, so the draw call needs only their number.
        SVertex* line = out + static_cast<std::ptrdiff_t>(2) * m_nDrawn;
        line[0] = {head.x, head.y, head.z, (alpha << 24) | rgb};
        line[1] = {tail.x, tail.y, tail.z, rgb};
        ++m_nDrawn;
    }
    m_pVertices->Unlock();
}

void CRain::DrawKind(C3DDevice* device)
{
    device->SetLighting(FALSE);
    device->SetZWriteEnable(FALSE);
    // Colour and alpha both come straight from the vertices, so a texture left bound by earlier
    // drawing has no effect.
    device->SetStage(0, D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG2, D3DTA_TEXTURE,
                     D3DTA_DIFFUSE);
    device->SetAlphaBlendEnable(TRUE);
    device->SetBlendFunc(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    device->SetWorldMatrix(identity, 0);
    device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    device->SetStreamSource(0, m_pVertices, sizeof(SVertex));
    device->DrawPrimitive(D3DPT_LINELIST, 0, static_cast<UINT>(m_nDrawn));
    device->SetDefaultStage(0);
    device->SetLighting(TRUE);
    device->SetZWriteEnable(TRUE);
}

// ---- CSnow ---------------------------------------------------------------------------

CSnow::~CSnow() { CSnow::Release(); }

void CSnow::Release()
{
    CFallParticle::Release();
    if (m_pTexture) m_pTexture->Release();
    m_pTexture = nullptr;
}

// Without its texture this reports 0 although particles and buffer exist; DrawKind then draws
// nothing.
int CSnow::Create(C3DDevice* device, const SFallParticleDesc& desc, CTextureCreator* creator)
{
    if (!CFallParticle::Create(device, desc)) return 0;
    m_pTexture = LoadWholeFileTexture(creator, SNOW_FLAKE_DATA_FILE);
    return m_pTexture ? 1 : 0;
}

int CSnow::CreateVertexBuffer(C3DDevice* device)
{
    ReleaseBuffer();
    if (!device || !device->GetDevice() || m_desc.count == 0) return 0;
    // 144 bytes a flake: six vertices of 24, with position 12, colour 4 and texture coordinates 8.
    m_pVertices = device->CreateVertexBuffer(m_desc.count * 144, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY,
                                             D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1, D3DPOOL_DEFAULT);
    return m_pVertices ? 1 : 0;
}

void CSnow::BuildVertices(C3DDevice* device, const CViewFrustum& frustum)
{
    m_nDrawn = 0;
    void* bytes = nullptr;
    if (!m_pVertices || FAILED(m_pVertices->Lock(0, m_desc.count * 144, &bytes, D3DLOCK_DISCARD)) || !bytes) return;
    auto* out = static_cast<SVertex*>(bytes);
    // The camera's right and up axes in the world: rows of the view's
    // rotation transposed.
    const D3DXMATRIX& view = device->GetView();
    // Corners lie one s to each side of the centre, so a flake is 2 * length wide.
    const float s = m_desc.length;
    const D3DXVECTOR4 right{view._11 * s, view._21 * s, view._31 * s, 0.0f};
    const D3DXVECTOR4 up{view._12 * s, view._22 * s, view._32 * s, 0.0f};
    const DWORD rgb = (ColourByte(m_colour.x) << 16) | (ColourByte(m_colour.y) << 8) | ColourByte(m_colour.z);
    for (const SFallParticle& p : m_particles) {
        if (!p.alive) continue;
        const auto alpha = static_cast<DWORD>(Fade(p, m_last) * 255.0f);
        if (alpha == 0) continue;
        const D3DXVECTOR4 centre{p.x, p.y, p.z, 1.0f};
        // Each flake is culled by a sphere around its centre, where rain tests the two ends of a
        // line.
        if (!frustum.IsSphereVisible(centre, s)) continue;
        const D3DCOLOR colour = (alpha << 24) | rgb;
        auto corner = [&](float a, float b, float u, float v) {
            return SVertex{
                p.x + right.x * a + up.x * b, p.y + right.y * a + up.y * b, p.z + right.z * a + up.z * b, colour, u, v};
        };
        SVertex* q = out + static_cast<std::ptrdiff_t>(6) * m_nDrawn;
        // Two triangles share the diagonal from q[1] to q[2]. The texture's top edge, v = 0, goes
        // to the upper corners, and the camera axes keep the flake upright and facing the view.
        q[0] = corner(-1, -1, 0, 1);
        q[1] = corner(-1, 1, 0, 0);
        q[2] = corner(1, -1, 1, 1);
        q[3] = q[2];
        q[4] = q[1];
        q[5] = corner(1, 1, 1, 0);
        ++m_nDrawn;
    }
    m_pVertices->Unlock();
}

void CSnow::DrawKind(C3DDevice* device)
{
    IDirect3DTexture9* texture = TextureOf(m_pTexture);
    if (!texture) return;
    device->SetLighting(FALSE);
    // Flakes are not sorted; without depth writes one cannot hide another behind its transparent
    // corners, while the scene's own depth is left as it was.
    device->SetZWriteEnable(FALSE);
    device->SetAlphaBlendEnable(TRUE);
    device->SetBlendFunc(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
    device->SetDeviceTexture(0, texture);
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    device->SetWorldMatrix(identity, 0);
    device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    device->SetStreamSource(0, m_pVertices, sizeof(SVertex));
    device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2 * static_cast<UINT>(m_nDrawn));
    device->SetLighting(TRUE);
    device->SetZWriteEnable(TRUE);
}

// ---- CRainSplash ------------------------------------------------------------------------

CRainSplash::~CRainSplash() { Release(); }

void CRainSplash::ReleaseBuffers()
{
    if (m_pGrid) m_pGrid->Release();
    if (m_pIndices) m_pIndices->Release();
    m_pGrid = nullptr;
    m_pIndices = nullptr;
}

// Unregister comes before the buffers go, and Create registers again only once new ones exist, so
// a failed Create leaves the object unregistered.
void CRainSplash::Release()
{
    Unregister();
    ReleaseBuffers();
    if (m_pTexture) m_pTexture->Release();
    m_pTexture = nullptr;
}

// The sizes fit a GRID of 16: 256 vertices of 16 bytes make 4096, and 15 bands of 32 indices plus
// 14 joins of 2 make 508 indices, or 1016 bytes. Changing GRID means changing these and the counts
// in Draw's last call.
int CRainSplash::CreateBuffers(C3DDevice* device)
{
    ReleaseBuffers();
    if (!device || !device->GetDevice()) return 0;
    m_pGrid = device->CreateVertexBuffer(4096, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, D3DFVF_XYZ | D3DFVF_DIFFUSE,
                                         D3DPOOL_DEFAULT);
    m_pIndices = device->CreateIndexBuffer(1016, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED);
    void* bytes = nullptr;
    if (!m_pGrid || !m_pIndices || FAILED(m_pIndices->Lock(0, 1016, &bytes, 0)) || !bytes) {
        ReleaseBuffers();
        return 0;
    }
    auto* out = static_cast<WORD*>(bytes);
    for (WORD b = 0; b < GRID - 1; ++b) {
        // Repeats the last index of the band before and the first of this one. Between bands 0 and
        // 1 the strip reads 15 31 31 16 16 32, whose four triangles have no area, so nothing is
        // drawn across the grid.
        if (b > 0) {
            *out++ = static_cast<WORD>(b * GRID + GRID - 1);
            *out++ = static_cast<WORD>(b * GRID);
        }
        for (WORD i = 0; i < GRID; ++i) {
            *out++ = static_cast<WORD>(b * GRID + i);
            *out++ = static_cast<WORD>(b * GRID + i + GRID);
        }
    }
    m_pIndices->Unlock();
    return 1;
}

int CRainSplash::Create(C3DDevice* device, CTextureCreator* creator)
{
    Release();
    if (!CreateBuffers(device)) return 0;
    // A missing texture does not fail the call; Draw checks for it and leaves the sea without
    // rings.
    m_pTexture = LoadWholeFileTexture(creator, RAIN_RING_DATA_FILE);
    if (device) device->AddDeviceMemory(this);
    return 1;
}

// Lifts light rain while keeping 0 and 1 in place: 0.2 becomes 0.36 and 0.5 becomes 0.75.
void CRainSplash::SetIntensity(float x) { m_fIntensity = 1.0f - (1.0f - x) * (1.0f - x); }

// Grows in step with intensity and meets the constant 0.5 at intensity 0.4 without a jump. Below
// 0.0125 the size would be under 1/64, which counts as invisible, so 0 tells Spawn to start
// nothing.
float CRainSplash::FinalSize(float intensity)
{
    if (intensity * 10.0f < 4.0f) {
        const float size = intensity * 1.25f;
        return size < 1.0f / 64.0f ? 0.0f : size;
    }
    return 0.5f;
}

// Takes over a ring that has faded out before using a new slot. Each ring gets a random texture
// offset and angle, so the repeated pattern does not line up between rings.
void CRainSplash::Spawn()
{
    const float finalSize = FinalSize(m_fIntensity);
    if (finalSize <= 0.0f) return;
    SRing* ring = nullptr;
    for (std::uint32_t i = 0; i < m_nRings && !ring; ++i)
        if (m_rings[i].age > 0.2f && m_rings[i].size < 1.0f / 64.0f) ring = &m_rings[i];
    if (!ring) {
        if (m_nRings >= MAX_RINGS) {
            m_fAccumulator = std::max(0.0f, m_fAccumulator - 1.0f);
            return;
        }
        ring = &m_rings[m_nRings++];
    }
    const float angle = (Random01() * 2.0f - 1.0f) * D3DX_PI;
    *ring = {0.0f, 0.0f, finalSize, Random01(), Random01(), std::cos(angle), std::sin(angle)};
}

void CRainSplash::Update(float dt)
{
    // Holding the step to 0.2 keeps a long frame from skipping more than the whole growth phase.
    const float g = std::min(dt, 0.2f);
    // Any intensity above 0 gives a rate of at least 4; 0.75 gives 7.
    const float rate = m_fIntensity == 0.0f ? 0.0f : std::max(4.0f, std::floor(m_fIntensity * 10.0f));
    if (m_fAccumulator < rate) {
        const float before = m_fAccumulator;
        m_fAccumulator = std::min(m_fAccumulator + rate * g, 8.0f);
        // One ring for each whole number passed: going from 2.9 to 4.3 starts two.
        for (int n = static_cast<int>(m_fAccumulator) - static_cast<int>(before); n > 0; --n) Spawn();
    }
    for (std::uint32_t i = 0; i < m_nRings;) {
        SRing& r = m_rings[i];
        // Growth takes 0.2 units of time to reach finalSize. After that the size is divided, so a
        // step of 0.1 halves it, and no step can take it below 0.
        if (r.age < 0.2f)
            r.size = std::min(r.size + r.finalSize * g * 5.0f, r.finalSize);
        else
            r.size /= g * 10.0f + 1.0f;
        r.age += g;
        if (r.age > 0.2f && r.size < 1.0f / 64.0f) {
            // The last ring fills the gap, and i stays where it is so that the moved ring gets its
            // own step too.
            r = m_rings[--m_nRings];
            continue;
        }
        ++i;
    }
}

void CRainSplash::Draw(C3DDevice* device)
{
    IDirect3DTexture9* texture = TextureOf(m_pTexture);
    const CCamera* camera = device ? device->GetCamera() : nullptr;
    if (!camera || !m_pGrid || !m_pIndices || !texture || m_nRings == 0) return;
    // The grid on the sea plane ahead of the camera, up to the grid
    // distance.
    const D3DXVECTOR4& eye = camera->GetEye();
    const D3DXVECTOR4& at = camera->GetTarget();
    float fx = at.x - eye.x, fz = at.z - eye.z;
    const float length = std::sqrt(fx * fx + fz * fz);
    if (length > 0.0f) {
        fx /= length;
        fz /= length;
    } else {
        fx = 0.0f;
        fz = 1.0f;
    }
    void* bytes = nullptr;
    if (FAILED(m_pGrid->Lock(0, 4096, &bytes, D3DLOCK_DISCARD)) || !bytes) return;
    auto* out = static_cast<CRain::SVertex*>(bytes);
    const D3DCOLOR colour =
        D3DCOLOR_ARGB(ColourByte(m_colour.w), ColourByte(m_colour.x), ColourByte(m_colour.y), ColourByte(m_colour.z));
    // For a grid distance of 150 the step is 10: rows run from 10 behind the eye to 140 ahead,
    // columns from 75 on one side to 75 on the other. The row behind covers water just below the
    // viewer.
    const float step = m_fGridDistance / static_cast<float>(GRID - 1);
    for (int row = 0; row < GRID; ++row) {
        const float ahead = static_cast<float>(row) * step - step;
        for (int column = 0; column < GRID; ++column) {
            const float side = (static_cast<float>(column) - (GRID - 1) * 0.5f) * step;
            *out++ = {eye.x + fx * ahead + fz * side, 0.0f, eye.z + fz * ahead - fx * side, colour};
        }
    }
    m_pGrid->Unlock();

    D3DXMATRIX inverseView, identity;
    D3DXMatrixInverse(&inverseView, nullptr, &device->GetView());
    D3DXMatrixIdentity(&identity);
    device->SetLighting(FALSE);
    device->SetAlphaTestEnable(TRUE);
    device->SetAlphaFunc(D3DCMP_GREATER, 0.015625f);
    device->SetAlphaBlendEnable(TRUE);
    device->SetBlendFunc(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
    // With depth off, order alone decides what is covered, so the rings belong after the sea and
    // before whatever should hide them.
    device->SetZEnable(FALSE);
    device->SetZWriteEnable(FALSE);
    device->SetFirstStage(2);
    device->SetDeviceTexture(0, texture);
    device->SetStage(0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE);
    // The vertices carry no texture coordinates; they are generated from the camera-space
    // position, which is why each ring's matrix starts with the inverse view.
    device->SetTexCoordIndex(0, D3DTSS_TCI_CAMERASPACEPOSITION);
    // Stage 1 passes the colour on and multiplies alpha by the texture factor. That lets each ring
    // set its own opacity without rewriting the grid.
    device->SetStage(1, D3DTOP_SELECTARG1, D3DTA_CURRENT, D3DTA_TFACTOR, D3DTOP_MODULATE, D3DTA_CURRENT, D3DTA_TFACTOR);
    device->SetWorldMatrix(identity, 0);
    device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    device->SetStreamSource(0, m_pGrid, sizeof(CRain::SVertex));
    device->GetDevice()->SetIndices(m_pIndices);
    for (std::uint32_t i = 0; i < m_nRings; ++i) {
        const SRing& r = m_rings[i];
        if (r.size <= 1.0f / 64.0f) continue;
        // Camera space back to the world, then the sea plane's x and z
        // turned by the ring's angle, repeated every 1000 units.
        D3DXMATRIX plane;
        D3DXMatrixIdentity(&plane);
        // u and v become the turned world x and z, divided by m_fRepeatX and m_fRepeatZ, plus the
        // ring's offset. World y still reaches v through the identity's _22, but it is 0 on the
        // whole grid.
        plane._11 = r.cosine / m_fRepeatX;
        plane._12 = r.sine / m_fRepeatZ;
        plane._31 = -r.sine / m_fRepeatX;
        plane._32 = r.cosine / m_fRepeatZ;
        plane._33 = 0.0f;
        plane._41 = r.u;
        plane._42 = r.v;
        D3DXMATRIX transform;
        D3DXMatrixMultiply(&transform, &inverseView, &plane);
        device->SetTextureTransform(0, D3DTTFF_COUNT2, transform);
        // The size sets how opaque a ring is, not how wide. The root lifts small values: 0.25
        // gives 0.5, or 127, and the largest size of 0.5 gives 180.
        device->SetTextureFactor(D3DCOLOR_ARGB(ColourByte(std::sqrt(r.size)), 255, 255, 255));
        device->DrawIndexedPrimitive(D3DPT_TRIANGLESTRIP, 0, 0, 256, 0, 506);
    }
    device->SetFirstStage(1);
    device->DisableTextureTransform(0);
    device->SetTexCoordIndex(0, 0);
    device->SetDefaultStage(0);
    device->SetAlphaTestEnable(FALSE);
    device->SetZEnable(TRUE);
    device->SetZWriteEnable(TRUE);
    device->SetLighting(TRUE);
}

// Only the grid is in the default pool. The managed index buffer survives a reset, so
// OnResetDevice has just the grid to make again, and Draw fills it anew each time.
void CRainSplash::OnLostDevice(C3DDevice*)
{
    if (m_pGrid) m_pGrid->Release();
    m_pGrid = nullptr;
}

int CRainSplash::OnResetDevice(C3DDevice* device)
{
    if (!m_pGrid && device)
        m_pGrid = device->CreateVertexBuffer(4096, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, D3DFVF_XYZ | D3DFVF_DIFFUSE,
                                             D3DPOOL_DEFAULT);
    return 1;
}

void CRainSplash::OnDestroyDevice(C3DDevice*) { ReleaseBuffers(); }
