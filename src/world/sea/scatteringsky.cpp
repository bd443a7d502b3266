/*
 * Works out the colours of a sky dome from a light direction and a set of colour records, and
 * draws the dome with those colours either stored in its vertices or computed by a vertex shader.
 * Packed bytes become float records, SetupConstants turns these into eight vectors, and both the
 * colour methods here and the shader work from them. Setters mostly just mark the constants dirty,
 * so Refresh has to follow a change before Draw shows it. In per-frame mode Refresh also fills the
 * vertices, which are empty after creation. The continuous sky feeds the same constants with a mix
 * of day and night records.
 */
#include "world/sea/scatteringsky.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine3d/core/camera.h"
#include "engine3d/core/math3d.h"
#include "world/sea/oceanshaders.h"

namespace {

// One 255th, so byte 255 becomes 1.
constexpr float kByteToUnit = 0.003921569f;
constexpr float kTwilightAngle = 0.34906587f;  // 20 degrees

// Copying the bytes allows a float at an unaligned address in the packed data.
float ReadFloat(const BYTE* p)
{
    float v = 0.0f;
    std::memcpy(&v, p, 4);
    return v;
}

void WriteFloat(BYTE* p, float v) { std::memcpy(p, &v, 4); }

// Truncates rather than rounds: 0.5 at scale 255 gives 127. The negated test sends NaN to 0 along
// with negative values.
BYTE ToByte(float v, float scale)
{
    const float scaled = v * scale;
    if (!(scaled > 0.0f)) return 0;
    return scaled >= 255.0f ? BYTE(255) : static_cast<BYTE>(scaled);
}

// Eight bytes: red, green, blue, strength in hundredths, then the distance as a float. A strength
// byte of 150 gives 1.5, so strengths above 1 are possible.
SSkyColour UnpackColour(const BYTE* p)
{
    return {p[0] * kByteToUnit, p[1] * kByteToUnit, p[2] * kByteToUnit, 1.0f, ReadFloat(p + 4), p[3] * 0.01f};
}

// Sixteen bytes: three colour bytes, the intensity in hundredths, then g, glow and cosine weight
// as floats.
SSkyLight UnpackLight(const BYTE* p)
{
    return {p[0] * kByteToUnit, p[1] * kByteToUnit, p[2] * kByteToUnit, 1.0f,
            p[3] * 0.01f,       ReadFloat(p + 4),   ReadFloat(p + 8),   ReadFloat(p + 12)};
}

// The inverse of UnpackColour. The fourth colour component is not stored and comes back as 1, and
// a strength above 2.55 is cut to fit its byte.
void PackColour(const SSkyColour& c, BYTE* p)
{
    p[0] = ToByte(c.red, 255.0f);
    p[1] = ToByte(c.green, 255.0f);
    p[2] = ToByte(c.blue, 255.0f);
    p[3] = ToByte(c.strength, 100.0f);
    WriteFloat(p + 4, c.distance);
}

void PackLight(const SSkyLight& l, BYTE* p)
{
    p[0] = ToByte(l.red, 255.0f);
    p[1] = ToByte(l.green, 255.0f);
    p[2] = ToByte(l.blue, 255.0f);
    p[3] = ToByte(l.intensity, 100.0f);
    WriteFloat(p + 4, l.g);
    WriteFloat(p + 8, l.glow);
    WriteFloat(p + 12, l.cosineWeight);
}

// SetupConstants divides by the distance, so zero is refused.
bool ValidColour(const SSkyColour& c) { return c.distance != 0.0f; }
// At g = 1 or -1 the phase term reaches zero for one viewing direction, and SkyColour would divide
// by it.
bool ValidLight(const SSkyLight& l) { return l.g != 1.0f && l.g != -1.0f; }

// Treats the record as a plain array of floats and blends each of them. The assertion checks only
// the size, so a type with other members of the same size must not be used here.
template <typename T>
T BlendRecord(const T& a, const T& b, float t)
{
    static_assert(sizeof(T) % sizeof(float) == 0);
    constexpr std::size_t n = sizeof(T) / sizeof(float);
    float fa[n], fb[n], out[n];
    std::memcpy(fa, &a, sizeof(T));
    std::memcpy(fb, &b, sizeof(T));
    for (std::size_t i = 0; i < n; ++i) out[i] = fa[i] + (fb[i] - fa[i]) * t;
    T r;
    std::memcpy(&r, out, sizeof(T));
    return r;
}

// (1 - t) a + t b, as the continuous sky weighs its day and night records.
template <typename T>
T Mix(const T& night, const T& day, float t)
{
    return BlendRecord(night, day, t);
}

float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// Components must lie in 0 to 1, which SkyColour ensures; w becomes the alpha byte.
D3DCOLOR PackArgb(const D3DXVECTOR4& c)
{
    return D3DCOLOR_ARGB(static_cast<DWORD>(c.w * 255.0f), static_cast<DWORD>(c.x * 255.0f),
                         static_cast<DWORD>(c.y * 255.0f), static_cast<DWORD>(c.z * 255.0f));
}

struct SDomeVertex {
    float x, y, z;
    D3DCOLOR colour;
};

}  // namespace

// ---- Colour sets ----------------------------------------------------------------

void UnpackColourSet(SSkyColourSetEx& out, const BYTE* packed)
{
    // The packed set is 76 bytes: D at 0, A, B and C from 16, four bytes of E at 40, H at 44, G at
    // 60 and F at 68. PackColourSet uses the same offsets, so the two have to change together.
    out.set.D = UnpackLight(packed);
    out.set.A = UnpackColour(packed + 16);
    out.set.B = UnpackColour(packed + 24);
    out.set.C = UnpackColour(packed + 32);
    for (int i = 0; i < 4; ++i) out.set.E[i] = packed[40 + i] * kByteToUnit;
    out.H = UnpackLight(packed + 44);
    out.G = UnpackColour(packed + 60);
    out.F = UnpackColour(packed + 68);
}

// The buffer must have room for 76 bytes.
void PackColourSet(const SSkyColourSetEx& set, BYTE* packed)
{
    PackLight(set.set.D, packed);
    PackColour(set.set.A, packed + 16);
    PackColour(set.set.B, packed + 24);
    PackColour(set.set.C, packed + 32);
    for (int i = 0; i < 4; ++i) packed[40 + i] = ToByte(set.set.E[i], 255.0f);
    PackLight(set.H, packed + 44);
    PackColour(set.G, packed + 60);
    PackColour(set.F, packed + 68);
}

// E is not tested, as nothing divides by it.
bool IsValidColourSet(const SSkyColourSet& set)
{
    return ValidColour(set.A) && ValidColour(set.B) && ValidColour(set.C) && ValidLight(set.D);
}

bool IsValidColourSet(const SSkyColourSetEx& set)
{
    return IsValidColourSet(set.set) && ValidColour(set.F) && ValidColour(set.G) && ValidLight(set.H);
}

SSkyColourSetEx BlendColourSetEx(const SSkyColourSetEx& a, const SSkyColourSetEx& b, float t)
{
    SSkyColourSetEx out;
    CScatteringContinuousSky::BlendColourSets(out, a, b, t);
    return out;
}

// ---- The dome -------------------------------------------------------------------

CScatteringSkyDome::CScatteringSkyDome() : m_fTwilight(std::sin(kTwilightAngle))
{
    // Nonzero distances here and a g of 0.5 below make the default set pass the same rules as a
    // loaded one.
    const SSkyColour grey{1.0f, 1.0f, 1.0f, 1.0f, 0.1f, 0.5f};
    m_set.A = m_set.B = m_set.C = grey;
    m_set.D = {1.0f, 1.0f, 1.0f, 1.0f, 0.5f, 0.5f, 0.5f, 0.5f};
    std::fill(std::begin(m_set.E), std::end(m_set.E), 0.0f);
    SetupConstants(m_light, m_set.D, m_set.A, m_set.B, m_set.C, m_set.E, 1.0f, 1.0f);
}

CScatteringSkyDome::~CScatteringSkyDome() { ReleaseAll(); }

// Takes only the buffers, which live in the default pool and have to go before a device reset. The
// shader and its declaration can stay.
void CScatteringSkyDome::ReleaseBuffers()
{
    if (m_pVertices) m_pVertices->Release();
    if (m_pIndices) m_pIndices->Release();
    m_pVertices = nullptr;
    m_pIndices = nullptr;
}

void CScatteringSkyDome::ReleaseAll()
{
    ReleaseBuffers();
    if (m_pShader) m_pShader->Release();
    if (m_pDeclaration) m_pDeclaration->Release();
    m_pShader = nullptr;
    m_pDeclaration = nullptr;
}

int CScatteringSkyDome::Init(C3DDevice* device, const SSkyDomeDesc& desc, float radius, int mode)
{
    ReleaseAll();
    // The constants divide by the radius; written this way the test refuses NaN as well.
    if (!(radius > 0.0f)) return 0;
    m_pDevice = device;
    // An unknown mode counts as MODE_ONCE.
    m_nMode = mode == MODE_SHADER || mode == MODE_PER_FRAME ? mode : MODE_ONCE;
    m_fRadius = radius;
    // The description comes first, because the buffers need its ring and segment counts and
    // MODE_ONCE colours its vertices from the constants it sets.
    if (!InitFromDescription(desc) || !CreateBuffers(device)) return 0;
    if (m_nMode == MODE_SHADER && !LoadVertexShader(device)) return 0;
    return 1;
}

// Everything is unpacked into a local set and checked before a member changes, so a refused
// description leaves the dome as it was.
int CScatteringSkyDome::InitFromDescription(const SSkyDomeDesc& desc)
{
    // More than 65536 vertices would not fit the 16-bit indices.
    if (desc.rings <= 1 || desc.segments <= 2) return 0;
    // The wide type keeps the product from overflowing. 256 rings of 256 segments make 65537
    // vertices and are refused.
    if (static_cast<long long>(desc.rings) * desc.segments + 1 > 65536) return 0;
    SSkyColourSet set{};
    set.D = UnpackLight(desc.D);
    set.A = UnpackColour(desc.A);
    set.B = UnpackColour(desc.B);
    set.C = UnpackColour(desc.C);
    for (int i = 0; i < 4; ++i) set.E[i] = desc.E[i] * kByteToUnit;
    if (!IsValidColourSet(set)) return 0;
    m_set = set;
    // Three flag bits are accepted; a value outside 0 to 7 turns them all off.
    m_nFlags = desc.flags < 0 || desc.flags > 7 ? 0u : static_cast<UINT>(desc.flags);
    m_nSegments = static_cast<UINT>(desc.segments);
    m_nRings = static_cast<UINT>(desc.rings);
    m_light = UnitDirection(D3DXVECTOR4(desc.light[0], desc.light[1], desc.light[2], 0.0f));
    m_bDirty = true;
    UpdateConstants();
    return 1;
}

// The buffers are not rebuilt here, so the ring and segment counts must match. The new colours
// reach the shader at the next Draw, but per-frame vertices only at the next Refresh.
void CScatteringSkyDome::ResetDescription(const SSkyDomeDesc& desc)
{
    if (m_nMode == MODE_ONCE) return;
    // Negative counts are ruled out before the cast, which would turn them into large unsigned
    // values.
    if (desc.rings < 0 || desc.segments < 0 || static_cast<UINT>(desc.rings) != m_nRings ||
        static_cast<UINT>(desc.segments) != m_nSegments)
        return;
    InitFromDescription(desc);
}

// The direction comes out at unit length, whatever length was given.
void CScatteringSkyDome::GetDescription(SSkyDomeDesc& out) const
{
    out.light[0] = m_light.x;
    out.light[1] = m_light.y;
    out.light[2] = m_light.z;
    PackLight(m_set.D, out.D);
    PackColour(m_set.A, out.A);
    PackColour(m_set.B, out.B);
    PackColour(m_set.C, out.C);
    for (int i = 0; i < 4; ++i) out.E[i] = ToByte(m_set.E[i], 255.0f);
    out.rings = static_cast<std::int32_t>(m_nRings);
    out.segments = static_cast<std::int32_t>(m_nSegments);
    out.flags = static_cast<std::int32_t>(m_nFlags);
}

int CScatteringSkyDome::SetRadius(C3DDevice* device, float radius)
{
    if (!(radius > 0.0f)) return 0;
    if (radius == m_fRadius) return 1;
    m_fRadius = radius;
    m_bDirty = true;
    UpdateConstants();
    // Per-frame vertices are rewritten by the next Refresh, but the other modes store positions at
    // the old radius and need new buffers.
    if (m_nMode != MODE_PER_FRAME) return CreateBuffers(device);
    return 1;
}

// Vertex size, usage and content depend on the mode, hence the new buffers. The new mode stays set
// even when building them fails.
int CScatteringSkyDome::SetMode(C3DDevice* device, int mode)
{
    mode = mode == MODE_SHADER || mode == MODE_PER_FRAME ? mode : MODE_ONCE;
    if (mode == m_nMode) return 1;
    m_nMode = mode;
    if (!CreateBuffers(device)) return 0;
    if (mode == MODE_SHADER && !LoadVertexShader(device)) return 0;
    return 1;
}

// Only records the direction; the constants follow in Refresh. In MODE_ONCE the colours are fixed
// at creation, so the call is refused.
int CScatteringSkyDome::SetSunDirection(const D3DXVECTOR4& direction)
{
    if (m_nMode == MODE_ONCE) return 0;
    const D3DXVECTOR4 n = UnitDirection(direction);
    if (n.x != m_light.x || n.y != m_light.y || n.z != m_light.z) m_bDirty = true;
    m_light = n;
    return 1;
}

// The shader needs fresh constants only, while per-frame mode recolours and uploads the whole mesh
// on each call.
void CScatteringSkyDome::Refresh()
{
    if (m_nMode == MODE_ONCE) return;
    UpdateConstants();
    if (m_nMode == MODE_PER_FRAME) FillVertices();
}

// The direction is the way the light travels, so y is positive once the light is below the
// horizon. The factor is 1 down to the horizon and falls with a square to 0 at 20 degrees below
// it: y = 0.171, half the limit of 0.342, gives 0.25.
float CScatteringSkyDome::DaylightFactor(const D3DXVECTOR4& direction)
{
    if (direction.y <= 0.0f) return 1.0f;
    const float limit = std::sin(kTwilightAngle);
    const float s = std::min(direction.y, limit);
    return (s - limit) * (s - limit) / (limit * limit);
}

// Here a scales the light's intensity and b the extinction exponent. The order of the eight
// vectors is a contract with SkyColour, VertexColour and the vertex shader.
void CScatteringSkyDome::SetupConstants(const D3DXVECTOR4& dir, const SSkyLight& D, const SSkyColour& A,
                                        const SSkyColour& B, const SSkyColour& C, const float E[4], float a, float b)
{
    const D3DXVECTOR4 n = UnitDirection(dir);
    const float R = m_fRadius;
    float k = B.strength;
    // A higher light gets a smaller exponent and so less tint. With strength 0.5 and distance 0.1,
    // k is 1 for level light and 0.25 to the fifth, about 0.001, for light straight down.
    if (m_nFlags & FLAG_ELEVATION) k = std::pow(2.0f * B.strength * std::pow(2.0f, 0.2f * n.y / B.distance), 5.0f);
    const float kb = k * b;
    // Raising each channel to kb tints the light by B's colour; kb = 0 gives 1 in each channel, no
    // extinction.
    const float ext[3] = {std::pow(B.red, kb), std::pow(B.green, kb), std::pow(B.blue, kb)};
    // The stronger the light, the weaker the constant term E: an intensity of 0.25 at a = 1 leaves
    // 0.75 of it.
    const float h = (m_nFlags & FLAG_DIM_AMBIENT) ? 1.0f - a * D.intensity : 1.0f;
    const float g = D.g;
    D3DXVECTOR4* c = m_constants;
    c[0] = n;
    // The w parts of the falloffs are used as powers of two, so a term halves with every distance
    // times radius of height. A distance of 0.1 halves it at a tenth of the radius.
    c[1] = {D.red * ext[0], D.green * ext[1], D.blue * ext[2], a * D.intensity};
    c[2] = {A.red, A.green, A.blue, -1.0f / (A.distance * R)};
    c[3] = {ext[0], ext[1], ext[2], -1.0f / (B.distance * R)};
    c[4] = {h * E[0], h * E[1], h * E[2], -1.0f / R};
    // The parts of a Henyey-Greenstein style phase function that do not depend on the angle. For g
    // = 0.5, looking into the light gives 0.25 / 0.25^1.5, twice the glow.
    c[5] = {-2.0f * g, 1.0f + g * g, (1.0f - g) * (1.0f - g) * D.glow, D.cosineWeight};
    c[6] = {D.cosineWeight, A.strength, B.strength, C.strength};
    c[7] = {C.red, C.green, C.blue, -1.0f / (R * C.distance)};
}

void CScatteringSkyDome::UpdateConstants()
{
    // Setters can be called several times and the constants are still computed once.
    if (!m_bDirty) return;
    m_light = UnitDirection(m_light);
    const float a = (m_nFlags & FLAG_DAYLIGHT) ? DaylightFactor(m_light) : 1.0f;
    SetupConstants(m_light, m_set.D, m_set.A, m_set.B, m_set.C, m_set.E, a, 1.0f);
    m_bDirty = false;
}

// The factors say how strongly base, extinction and haze act at a point, normally 1 at the horizon
// and less above. The order matters: light, cap, extinction, ambient, then haze over the result.
void CScatteringSkyDome::SkyColour(D3DXVECTOR4& out, float cosAngle, float baseFactor, float extinctionFactor,
                                   float hazeFactor) const
{
    const D3DXVECTOR4* c = m_constants;
    const float phase = c[5].y + c[5].x * cosAngle;
    // The guard keeps a rounded or out-of-range cosine from raising zero or a negative number to a
    // fractional power.
    const float forward = phase > 0.0f ? c[5].z / std::pow(phase, 1.5f) : 0.0f;
    const float positive = std::max(cosAngle, 0.0f);
    const float glow = c[1].w * (forward + positive * positive * c[5].w);
    const float light[3] = {c[1].x, c[1].y, c[1].z};
    const float base[3] = {c[2].x, c[2].y, c[2].z};
    const float ext[3] = {c[3].x, c[3].y, c[3].z};
    const float ambient[3] = {c[4].x, c[4].y, c[4].z};
    const float haze[3] = {c[7].x, c[7].y, c[7].z};
    float rgb[3];
    for (int i = 0; i < 3; ++i) {
        float v = (base[i] + light[i] * baseFactor * c[6].y) * c[1].w + light[i] * glow;
        // Capped before the extinction so that a strong glow cannot wash out the tint: 4 with a
        // full extinction of 0.3 ends at 0.3 instead of clamping to white.
        v = std::min(v, 1.0f);
        // Goes from untouched at factor 0 to fully multiplied by the extinction at 1.
        v *= 1.0f - extinctionFactor + extinctionFactor * ext[i];
        v += ambient[i];
        if (hazeFactor != 0.0f) v = (1.0f - hazeFactor) * v + hazeFactor * haze[i];
        rgb[i] = Clamp01(v);
    }
    out = {rgb[0], rgb[1], rgb[2], 1.0f};
}

void CScatteringSkyDome::VertexColour(D3DXVECTOR4& out, const D3DXVECTOR4& p) const
{
    const D3DXVECTOR4* c = m_constants;
    // The point is relative to the dome's centre and one radius long, so the division gives a
    // cosine. The sign is turned because the stored direction points away from the light: 1 means
    // looking straight at it.
    const float cosAngle = -(p.x * c[0].x + p.y * c[0].y + p.z * c[0].z) / m_fRadius;
    const float base = std::exp2(p.y * c[2].w);
    const float ext = std::exp2(p.y * c[3].w);
    // The haze strength can exceed 1, hence the cap; a larger blend factor would overshoot the
    // haze colour.
    const float haze = std::min(1.0f, std::exp2(p.y * c[7].w) * c[6].w);
    SkyColour(out, cosAngle, base, ext, haze);
}

void CScatteringSkyDome::ColourTowardsLight(D3DXVECTOR4& out) const
{
    const D3DXVECTOR4* c = m_constants;
    // The light is seen at the dome point opposite to its direction of travel, where the cosine is
    // 1.
    const float y = -c[0].y * m_fRadius;
    SkyColour(out, 1.0f, std::exp2(y * c[2].w), std::exp2(y * c[3].w), std::min(1.0f, std::exp2(y * c[7].w) * c[6].w));
}

// Gives the sky's colour at the horizon, where height is zero and the falloffs are 1, so that fog
// can meet the dome.
void CScatteringSkyDome::GetFogColour(D3DXVECTOR4& out, const CCamera* camera) const
{
    if (!HasBuffers()) {
        out = {1.0f, 1.0f, 1.0f, 1.0f};
        return;
    }
    // At full haze the blend would return the haze colour anyway.
    if (m_set.C.strength >= 1.0f) {
        out = {m_set.C.red, m_set.C.green, m_set.C.blue, 1.0f};
        return;
    }
    float cosAngle = 0.0f;
    if (camera) {
        const D3DXVECTOR4& eye = camera->GetEye();
        const D3DXVECTOR4& at = camera->GetTarget();
        // The vector runs from target to eye, against the view, which matches the light's
        // direction of travel and makes the product positive when looking towards the light.
        // Height is dropped to stay on the horizon.
        const D3DXVECTOR4 view = UnitDirection(D3DXVECTOR4(eye.x - at.x, 0.0f, eye.z - at.z, 0.0f));
        cosAngle = view.x * m_constants[0].x + view.z * m_constants[0].z;
    }
    SkyColour(out, cosAngle, 1.0f, 1.0f, std::min(1.0f, m_set.C.strength));
}

// ---- Mesh and device objects ---------------------------------------------------------

D3DXVECTOR4 CScatteringSkyDome::MeshPosition(UINT index) const
{
    // Vertex 0 is the zenith and the rings follow from index 1. With 4 rings of 8 segments, index
    // 10 is ring 1, segment 1: 45 degrees down and 45 degrees round. The last ring lies on the
    // horizon.
    if (index == 0) return {0.0f, m_fRadius, 0.0f, 1.0f};
    const UINT ring = (index - 1) / m_nSegments;
    const UINT segment = (index - 1) % m_nSegments;
    const float tilt = static_cast<float>(ring + 1) * (D3DX_PI * 0.5f) / static_cast<float>(m_nRings);
    const float turn = static_cast<float>(segment) * (2.0f * D3DX_PI) / static_cast<float>(m_nSegments);
    // The zenith turned about X by the ring's tilt, then about Y.
    const float y = m_fRadius * std::cos(tilt);
    const float z0 = m_fRadius * std::sin(tilt);
    return {z0 * std::sin(turn), y, z0 * std::cos(turn), 1.0f};
}

int CScatteringSkyDome::CreateBuffers(C3DDevice* device)
{
    ReleaseBuffers();
    // A null argument falls back on the device used before.
    if (device) m_pDevice = device;
    if (!m_pDevice || !m_pDevice->GetDevice() || m_nRings < 2 || m_nSegments < 3) return 0;
    const UINT s = m_nSegments, r = m_nRings;
    // Two bytes per index: s + 2 for the fan and 2s + 1 for each of the r - 1 bands. With s = 8
    // and r = 4 that is 122 bytes, 61 indices.
    const UINT indexBytes = (4 * s + 2) * (r - 1) + 2 * s + 4;
    m_pIndices = m_pDevice->CreateIndexBuffer(indexBytes, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_DEFAULT);
    if (!m_pIndices) return 0;
    std::vector<WORD> indices;
    indices.reserve(indexBytes / 2);
    auto at = [s](UINT ring, UINT vertex) { return static_cast<WORD>(ring * s + vertex + 1); };
    for (UINT i = 0; i <= s; ++i) indices.push_back(static_cast<WORD>(i));
    // Closes the fan at its first rim vertex and is also the first index of the strip.
    indices.push_back(1);
    for (UINT j = 0; j + 1 < r; ++j) {
        indices.push_back(at(j + 1, 0));
        for (UINT l = 1; l < s; ++l) {
            indices.push_back(at(j, l));
            indices.push_back(at(j + 1, l));
        }
        // Closes the band. Its last index serves as the upper vertex that opens the next band, so
        // one strip covers all of them.
        indices.push_back(at(j, 0));
        indices.push_back(at(j + 1, 0));
    }
    void* bytes = nullptr;
    if (FAILED(m_pIndices->Lock(0, indexBytes, &bytes, 0)) || !bytes) {
        ReleaseBuffers();
        return 0;
    }
    std::memcpy(bytes, indices.data(), indexBytes);
    m_pIndices->Unlock();

    const UINT count = GetVertexCount();
    // The shader computes colour itself, so its vertices are 12 bytes of position. The other modes
    // use 16 bytes, with a colour.
    if (m_nMode == MODE_SHADER)
        m_pVertices = m_pDevice->CreateVertexBuffer(count * 12, D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT);
    else
        m_pVertices = m_pDevice->CreateVertexBuffer(
            16 * r * s + 16, m_nMode == MODE_PER_FRAME ? D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY : D3DUSAGE_WRITEONLY,
            D3DFVF_XYZ | D3DFVF_DIFFUSE, D3DPOOL_DEFAULT);
    if (!m_pVertices) {
        ReleaseBuffers();
        return 0;
    }
    // The vertices stay unwritten until Refresh, which would replace them anyway.
    if (m_nMode == MODE_PER_FRAME) return 1;
    if (!FillVertices()) {
        ReleaseBuffers();
        return 0;
    }
    return 1;
}

// Colours come from the constants as they stand, so UpdateConstants has to run first when
// something has changed.
int CScatteringSkyDome::FillVertices()
{
    if (!m_pVertices) return 0;
    const UINT count = GetVertexCount();
    void* bytes = nullptr;
    if (m_nMode == MODE_SHADER) {
        if (FAILED(m_pVertices->Lock(0, count * 12, &bytes, 0)) || !bytes) return 0;
        auto* out = static_cast<float*>(bytes);
        for (UINT i = 0; i < count; ++i) {
            const D3DXVECTOR4 p = MeshPosition(i);
            float* v = out + std::size_t{3} * i;
            v[0] = p.x;
            v[1] = p.y;
            v[2] = p.z;
        }
        m_pVertices->Unlock();
        return 1;
    }
    // Discarding gives fresh memory while the device may still draw from the old, and is right
    // only because each vertex is written again.
    if (FAILED(m_pVertices->Lock(0, count * 16, &bytes, m_nMode == MODE_PER_FRAME ? D3DLOCK_DISCARD : 0)) || !bytes)
        return 0;
    auto* out = static_cast<SDomeVertex*>(bytes);
    for (UINT i = 0; i < count; ++i) {
        const D3DXVECTOR4 p = MeshPosition(i);
        D3DXVECTOR4 colour;
        VertexColour(colour, p);
        out[i] = {p.x, p.y, p.z, PackArgb(colour)};
    }
    m_pVertices->Unlock();
    return 1;
}

// The declaration is made once and kept when the shader is loaded again. If it cannot be made the
// shader is dropped too, so Draw finds both or skips the dome.
int CScatteringSkyDome::LoadVertexShader(C3DDevice* device)
{
    if (m_pShader) m_pShader->Release();
    m_pShader = LoadVertexShaderResource(device, kShaderId);
    if (!m_pShader) return 0;
    if (!m_pDeclaration) {
        const D3DVERTEXELEMENT9 elements[] = {
            {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0}, D3DDECL_END()};
        // The device is not null here, since the loader gives no shader without one.
        if (FAILED(device->GetDevice()->CreateVertexDeclaration(elements, &m_pDeclaration)) || !m_pDeclaration) {
            m_pDeclaration = nullptr;
            m_pShader->Release();
            m_pShader = nullptr;
            return 0;
        }
    }
    return 1;
}

void CScatteringSkyDome::Draw(C3DDevice* device, const D3DXVECTOR4& centre)
{
    if (!device || !device->GetDevice() || !HasBuffers()) return;
    if (m_nMode == MODE_SHADER && (!m_pShader || !m_pDeclaration)) return;
    device->SetAlphaBlendEnable(FALSE);
    // The dome is seen from inside, so no triangle may be dropped for its winding.
    device->SetCullMode(D3DCULL_NONE);
    // Takes the vertex colour alone; the texture argument has no effect.
    device->SetStage(0, D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG2, D3DTA_TEXTURE,
                     D3DTA_DIFFUSE);
    UINT stride = 16;
    if (m_nMode == MODE_SHADER) {
        D3DXMATRIX viewProjection, transposed;
        D3DXMatrixMultiply(&viewProjection, &device->GetView(), &device->GetProjection());
        // Direct3D matrices are stored by rows for row vectors; transposed, each register holds
        // one column for a dot product.
        D3DXMatrixTranspose(&transposed, &viewProjection);
        IDirect3DDevice9* d = device->GetDevice();
        d->SetVertexShaderConstantF(0, &transposed.m[0][0], 4);
        const float c4[4] = {centre.x, centre.y, centre.z, centre.w};
        d->SetVertexShaderConstantF(4, c4, 1);
        d->SetVertexShaderConstantF(REG_FIRST, &m_constants[0].x, REG_COUNT);
        device->SetVertexShader(m_pShader);
        d->SetVertexDeclaration(m_pDeclaration);
        stride = 12;
    } else {
        device->SetLighting(FALSE);
        D3DXMATRIX world;
        // The mesh is built around the origin and moved to the centre here, so moving the sky
        // needs no new vertices.
        D3DXMatrixTranslation(&world, centre.x, centre.y, centre.z);
        device->SetWorldMatrix(world, 0);
        device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    }
    device->SetStreamSource(0, m_pVertices, stride);
    device->GetDevice()->SetIndices(m_pIndices);
    device->DrawIndexedPrimitive(D3DPT_TRIANGLEFAN, 0, 0, m_nSegments + 2, 0, GetFanTriangles());
    // Starts at the fan's last index, which the strip shares.
    device->DrawIndexedPrimitive(D3DPT_TRIANGLESTRIP, 0, 0, GetVertexCount(), m_nSegments + 1, GetStripTriangles());
    // The vertex shader would otherwise stay active for the fixed-function drawing that follows.
    if (m_nMode == MODE_SHADER) {
        device->SetVertexShader(nullptr);
        device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    } else {
        device->SetLighting(TRUE);
    }
    device->SetDefaultStage(0);
}

void CScatteringSkyDome::OnLostDevice(C3DDevice*) { ReleaseBuffers(); }

// Radius, counts and mode are still held, so the mesh can be rebuilt without the description.
int CScatteringSkyDome::OnResetDevice(C3DDevice* device)
{
    CreateBuffers(device);
    return 1;
}

void CScatteringSkyDome::OnDestroyDevice(C3DDevice*) { ReleaseBuffers(); }

// ---- The continuous sky ------------------------------------------------------------

CScatteringContinuousSky::CScatteringContinuousSky() = default;

// The sun should have unit length, because the daylight factor and the moonlight ramp read its y
// as given.
void CScatteringContinuousSky::SetLightDirections(const D3DXVECTOR4& sun, const D3DXVECTOR4& moon)
{
    SetSunDirection(sun);
    if (moon.x != m_moon.x || moon.y != m_moon.y || moon.z != m_moon.z || moon.w != m_moon.w) m_bDirty = true;
    m_moon = moon;
    m_fDaylight = DaylightFactor(sun);
    // Moonlight stays off while some daylight is left.
    if (m_fDaylight != 0.0f) {
        m_fMoonlight = 0.0f;
        return;
    }
    const float high = std::min(0.0f, moon.y);
    // The moon's part reaches 1 at a y of about -0.354, and the sun's part climbs from 0 at 20
    // degrees below the horizon to 1 at 30. The smaller of the two counts.
    m_fMoonlight =
        std::min(std::min(1.0f, 8.0f * high * high), std::min(1.0f, (sun.y - m_fTwilight) / (0.5f - m_fTwilight)));
}

void CScatteringContinuousSky::SetColourSet(const SSkyColourSetEx& set)
{
    // An invalid set is ignored and the current one stays.
    if (!IsValidColourSet(set)) return;
    m_set = set.set;
    m_F = set.F;
    m_G = set.G;
    m_H = set.H;
    m_bDirty = true;
}

// Outside 0 to 1 one end is copied unchanged. Each field is read before it is written, so the
// output may be one of the inputs.
void CScatteringContinuousSky::BlendColourSets(SSkyColourSetEx& out, const SSkyColourSetEx& a, const SSkyColourSetEx& b,
                                               float t)
{
    if (t >= 1.0f) {
        out = b;
        return;
    }
    if (t <= 0.0f) {
        out = a;
        return;
    }
    out.set.A = BlendRecord(a.set.A, b.set.A, t);
    out.set.B = BlendRecord(a.set.B, b.set.B, t);
    out.set.C = BlendRecord(a.set.C, b.set.C, t);
    for (int i = 0; i < 4; ++i) out.set.E[i] = a.set.E[i] + (b.set.E[i] - a.set.E[i]) * t;
    out.set.D = BlendRecord(a.set.D, b.set.D, t);
    out.F = BlendRecord(a.F, b.F, t);
    out.G = BlendRecord(a.G, b.G, t);
    out.H = BlendRecord(a.H, b.H, t);
}

// The weight of the set's own B against F in UpdateConstants: 0 gives F and 1 gives B.
void CScatteringContinuousSky::SetNightBlend(float value)
{
    if (value != m_fNightBlend) m_bDirty = true;
    m_fNightBlend = value;
}

// Replaces the day records only; F, G and H stay.
int CScatteringContinuousSky::SetColourSetBase(const SSkyColourSet& set)
{
    if (m_nMode == MODE_ONCE || !IsValidColourSet(set)) return 0;
    m_set = set;
    m_bDirty = true;
    return 1;
}

void CScatteringContinuousSky::ColourTowardsMoon(D3DXVECTOR4& out) const
{
    const D3DXVECTOR4* c = m_constants;
    const D3DXVECTOR4 moon = UnitDirection(m_moon);
    const float y = -moon.y * m_fRadius;
    // The constants hold the moon's own direction when daylight is zero, and the cosine is then 1.
    const float cosAngle = moon.x * c[0].x + moon.y * c[0].y + moon.z * c[0].z;
    SkyColour(out, cosAngle, std::exp2(y * c[2].w), std::exp2(y * c[3].w),
              std::min(1.0f, std::exp2(y * c[7].w) * c[6].w));
}

void CScatteringContinuousSky::UpdateConstants()
{
    if (!m_bDirty) return;
    const float d = m_fDaylight, n = m_fNightBlend, m = m_fMoonlight;
    // Daylight weights A against G and D against H, while B and F follow the separate night blend.
    const SSkyColour A = Mix(m_G, m_set.A, d);
    const SSkyColour B = Mix(m_F, m_set.B, n);
    SSkyLight D = Mix(m_H, m_set.D, d);
    // Takes back the share of H's glow that moonlight does not cover, leaving d times D's glow
    // plus (1 - d) times m times H's. With d = 0 and m = 0 nothing is left of it.
    const float x = (m - 1.0f) * (1.0f - d);
    D.glow += x * m_H.glow;
    D.cosineWeight += x * m_H.cosineWeight;
    // Once daylight is zero the moon becomes the light. Daylight also scales the extinction
    // exponent, so the tint fades out towards night.
    SetupConstants(d == 0.0f ? m_moon : m_light, D, A, B, m_set.C, m_set.E, 1.0f, d);
    m_bDirty = false;
}
