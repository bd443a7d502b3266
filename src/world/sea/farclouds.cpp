/*
 * Builds a ring of upright cloud quads around the origin and writes them as lit triangles into a
 * locked vertex buffer. Create loads the texture pack, works out the corners of one reference quad
 * and draws a random azimuth and atlas cell for each bank. Fill then turns that quad to each
 * azimuth, lights its corners and emits two triangles per bank. SetRadius rebuilds the corners and
 * fills again without touching the banks, so the ring keeps its layout.
 */
#include "world/sea/farclouds.h"

#include <algorithm>
#include <cmath>

#include "engine3d/core/math3d.h"
#include "win32/crt_rand.h"
#include "world/sea/cloudlighting.h"

namespace {

// A zero or NaN length yields +z instead of a division by zero.
D3DXVECTOR4 Normalised3(float x, float y, float z)
{
    const float length = std::sqrt(x * x + y * y + z * z);
    if (!(length > 0.0f)) return {0.0f, 0.0f, 1.0f, 0.0f};
    return {x / length, y / length, z / length, 0.0f};
}

DWORD Byte01(float v)
{
    const float c = std::min(std::max(v, 0.0f), 1.0f);
    return static_cast<DWORD>(c * 255.0f) & 0xFFu;
}

}  // namespace

// A record with no banks or no alpha succeeds with an empty ring, while too many banks or a failed
// load returns false. The old buffer, texture and banks are gone in each case.
bool CFarClouds::Create(C3DDevice* device, float radius, const SFarCloudRecord& record, const SCloudLighting* lighting,
                        const std::string& path)
{
    ReleaseBuffer();
    ReleaseTexture();
    m_banks.clear();
    m_fRadius = radius;
    m_fAlpha = record.alpha;
    m_fLightingFactor = record.lightingFactor;
    DWORD count = record.count;
    if (count == 0) return true;
    if (!(record.alpha > 0.0f)) return true;
    if (count > MAX_CLOUD_PIECES) return false;
    // The banks are drawn first into the static buffer by the fill below.
    m_banks.reserve(count);
    if (!LoadPack(device, device ? device->GetTextureCreator() : nullptr, 2 * count, lighting, path,
                  record.textureNumber, FALSE)) {
        m_banks.clear();
        return false;
    }
    BuildCorners();
    // At least one cell, so that cells - 1 below cannot wrap around.
    const DWORD cells = std::max<DWORD>(m_texture.CellCount(), 1);
    for (DWORD i = 0; i < count; ++i) {
        SBank bank{};
        bank.azimuth = static_cast<float>(crt_rand()) * 2.0f * D3DX_PI / 32767.0f;
        // A draw of 32767 gives cells itself, one past the end, so it is cut back: with 4 cells it
        // yields 4, then 3.
        bank.cell = std::min(static_cast<DWORD>(static_cast<float>(cells) * static_cast<float>(crt_rand()) / 32767.0f),
                             cells - 1);
        m_banks.push_back(bank);
    }
    Fill();
    return true;
}

// The reference quad runs from straight ahead (+z) 10 degrees towards -x, with its bottom at y =
// 0. For a radius of 1000 the chord is about 174.3 and the height a quarter of it, about 43.6.
void CFarClouds::BuildCorners()
{
    const float R = m_fRadius;
    const D3DXVECTOR4 A(0.0f, 0.0f, R, 0.0f);
    const D3DXVECTOR4 B(R * std::sin(-kArc), 0.0f, R * std::cos(-kArc), 0.0f);
    const float dx = A.x - B.x, dz = A.z - B.z;
    const float height = std::sqrt(dx * dx + dz * dz) * kHeightRatio;
    m_corners[0] = D3DXVECTOR4(A.x, height, A.z, 0.0f);
    m_corners[1] = D3DXVECTOR4(B.x, height, B.z, 0.0f);
    m_corners[2] = A;
    m_corners[3] = B;
}

void CFarClouds::SetRadius(float radius)
{
    m_fRadius = radius;
    BuildCorners();
    Fill();
}

void CFarClouds::Fill()
{
    // Lock comes last in the test, so an empty ring never takes it; each exit after it has to
    // unlock.
    if (m_banks.empty() || m_fAlpha == 0.0f || !Lock()) return;
    const DWORD count = static_cast<DWORD>(m_banks.size());
    auto* out = static_cast<BYTE*>(Reserve(2 * count));
    if (!out) {
        Unlock();
        return;
    }
    const SCloudLighting fallback;
    const SCloudLighting& lighting = m_pLighting ? *m_pLighting : fallback;
    const DWORD size = GetVertexSize();
    static const int kOrder[6] = {0, 1, 2, 2, 1, 3};
    for (const SBank& bank : m_banks) {
        // The reference quad covers angles 0 to -kArc, so the half arc centres the bank on
        // -azimuth: 90 degrees gives psi = -85 and a span from -85 to -95.
        const float psi = -(bank.azimuth - kArc * 0.5f);
        const float s = std::sin(psi), c = std::cos(psi);
        const SCloudCell cell = m_texture.Cell(bank.cell);
        // In corner order, u runs from top to bottom and v along the arc, so the cell lies on its
        // side.
        const float uv[4][2] = {
            {cell.uLow, cell.vLow}, {cell.uLow, cell.vHigh}, {cell.uHigh, cell.vLow}, {cell.uHigh, cell.vHigh}};
        D3DXVECTOR4 p[4];
        D3DCOLOR diffuse[4], specular[4];
        for (int i = 0; i < 4; ++i) {
            const D3DXVECTOR4& q = m_corners[i];
            // The turn about y that takes (0, 0, 1) to (sin psi, 0, cos psi).
            p[i] = D3DXVECTOR4(q.x * c + q.z * s, q.y, -q.x * s + q.z * c, q.w);
            const D3DXVECTOR4 d = Normalised3(-p[i].x, -p[i].y, -p[i].z);
            const D3DXVECTOR4 colour = lighting.Colour(d, m_fLightingFactor);
            SetColorFromFloats(diffuse[i], colour.x, colour.y, colour.z, m_fAlpha);
            specular[i] = 0;
            if (m_nMode != MODE_FIXED) {
                const D3DXVECTOR4 forward = d;
                D3DXVECTOR4 right = Cross(D3DXVECTOR4(0.0f, 1.0f, 0.0f, 0.0f), forward);
                // When d is almost vertical the cross product with y vanishes, so x takes its
                // place.
                if (Dot3(right, right) < 1e-12f) right = Cross(D3DXVECTOR4(1.0f, 0.0f, 0.0f, 0.0f), forward);
                right = Normalised3(right.x, right.y, right.z);
                const D3DXVECTOR4 up = Cross(forward, right);
                const D3DXVECTOR4 sun(-lighting.direction.x, -lighting.direction.y, -lighting.direction.z, 0.0f);
                D3DXVECTOR4 t(Dot3(sun, right), Dot3(sun, up), Dot3(sun, forward), 0.0f);
                const float lift = t.z;
                // The part across the view line is scaled to unit length and keeps only its angle;
                // the part along it moves from -1..1 to 0..1.
                const float flat = std::sqrt(t.x * t.x + t.y * t.y);
                t.x = flat > 0.0f ? t.x / flat : 0.0f;
                t.y = flat > 0.0f ? t.y / flat : 0.0f;
                t.z = (lift + 1.0f) * 0.5f;
                t.x *= lighting.strength;
                t.y *= lighting.strength;
                t.z *= lighting.strength;
                // Components from -1..1 are packed into bytes, y flipped; zero strength gives 127
                // in all three.
                specular[i] = (Byte01(m_fAlpha) << 24) | (Byte01((t.x + 1.0f) * 0.5f) << 16) |
                              (Byte01((1.0f - t.y) * 0.5f) << 8) | Byte01((t.z + 1.0f) * 0.5f);
            }
        }
        for (int k = 0; k < 6; ++k) {
            const int i = kOrder[k];
            if (m_nMode == MODE_FIXED) {
                auto* v = reinterpret_cast<SVertex*>(out);
                *v = {p[i].x, p[i].y, p[i].z, diffuse[i], uv[i][0], uv[i][1]};
            } else {
                auto* v = reinterpret_cast<SLitVertex*>(out);
                *v = {p[i].x, p[i].y, p[i].z, diffuse[i], specular[i], uv[i][0], uv[i][1]};
            }
            // The step has to equal the size of the struct written for the current mode.
            out += size;
        }
    }
    Advance(2 * count);
    Unlock();
}
