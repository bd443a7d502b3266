/*
 * Models an ocean surface as a sum of travelling waves and draws it with a grid whose vertex
 * shader receives the same wave data. A table built once holds the shape of one wave period, and
 * ComputeWaves derives wave vectors, speeds and amplitudes from wind, tile size and gravity.
 * Update eases the wind towards the environment's and rephases the waves so that the surface stays
 * continuous at the camera's target. GetHeight and GetNormal sample the table on the CPU, while
 * Draw uploads it, so a change to the phase formula has to be made on both paths.
 */
#include "world/sea/simplewaveocean.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine3d/core/math3d.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;

// A wave for wind along +z and tile size 1. The vector is in radians per unit, so the two waves of
// length 0.15 measure about 41.9 units from crest to crest, and the one with z -0.15 runs against
// the wind.
struct SBaseWave {
    float x, y, z;
    float amplitude;
};
constexpr SBaseWave kBaseWaves[CDXSimpleWaveOcean::kWaves] = {{0.0f, 0.0f, 1.0f, 0.08f},
                                                              {0.42426401f, 0.0f, 0.42426401f, 0.13f},
                                                              {-0.35355300f, 0.0f, 0.35355300f, 0.14f},
                                                              {0.0f, 0.0f, -0.15f, 0.5f},
                                                              {0.0f, 0.0f, 0.15f, 0.5f}};
constexpr float kSpeedFactor = 1.0f;

// Unit (x, 0, z) of a vector, w 0; a zero vector stays zero.
D3DXVECTOR4 Horizontal(const D3DXVECTOR4& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // The negated test also catches a NaN length, which would otherwise spread into the wind
    // direction.
    if (!(length > 0.0f)) return D3DXVECTOR4(0.0f, 0.0f, 0.0f, 0.0f);
    return D3DXVECTOR4(v.x / length, v.y / length, v.z / length, 0.0f);
}

// Sine and cosine of an angle from the engine's fast half-angle values by
// the double-angle formulas.
void SinCos(float angle, float& sine, float& cosine)
{
    float s = 0.0f, c = 0.0f;
    FastSinCos(&s, &c, angle);
    sine = 2.0f * s * c;
    cosine = 1.0f - 2.0f * s * s;
}

void SetConstant(IDirect3DDevice9* d3d, UINT index, float x, float y, float z, float w)
{
    const float v[4] = {x, y, z, w};
    d3d->SetVertexShaderConstantF(index, v, 1);
}

// The world direction of a view-plane point (x, y, -1).
D3DXVECTOR3 WorldDirection(const D3DXMATRIX& view, float x, float y)
{
    // Row vectors: camera to world is the transpose of the view's turn.
    return D3DXVECTOR3(x * view._11 + y * view._12 - view._13, x * view._21 + y * view._22 - view._23,
                       x * view._31 + y * view._32 - view._33);
}

}  // namespace

CDXSimpleWaveOcean::CDXSimpleWaveOcean() : CDXGridOcean(kColumns, kRows, WaveOceanGridRows, kSimpleWaveOceanShaders)
{
    BuildProfile();
    ComputeWaves();
}

bool CDXSimpleWaveOcean::Create(C3DDevice* device)
{
    m_fTime = 0.0f;
    // Makes the next Update adopt the environment's wind at once instead of easing towards it.
    m_bFirstUpdate = 1;
    return CDXOcean::Create(device);
}

// ---------------------------------------------------------------------------
// Waves

float CDXSimpleWaveOcean::SolveProfile(float x, float steepness, int* steps)
{
    float u = x;
    int n = 0;
    // Newton's steps converge in a few; the bound only guards the loop.
    for (; n < 64; ++n) {
        float s = 0.0f, c = 0.0f;
        SinCos(u, s, c);
        const float r = x - u + steepness * s;
        if (std::fabs(r) <= 1.0f / 256.0f) break;
        // The divisor is minus the derivative of r by u, which makes this a Newton step.
        u += r / (1.0f - steepness * c);
    }
    if (steps) *steps = n;
    return u;
}

// Samples one period in 32 steps of phase. The height is cos(u): 1 at entry 0 and -1 at entry 16.
// With a positive steepness u changes faster than x near the crest, so crests come out narrower
// than troughs.
void CDXSimpleWaveOcean::BuildProfile()
{
    for (int i = 0; i < 32; ++i) {
        const float x = static_cast<float>(i) * static_cast<float>(kTwoPi) / 32.0f;
        float pair[2][2];
        for (std::size_t p = 0; p < 2; ++p) {
            const float b = kSteepness[p];
            const float u = SolveProfile(x, b);
            float s = 0.0f, c = 0.0f;
            SinCos(u, s, c);
            pair[p][0] = c;
            // Minus the derivative of the height by phase. Phase falls along the wave vector, so a
            // positive value means that the surface rises in that direction.
            pair[p][1] = s / (1.0f - b * c);
        }
        // x and y serve waves 0 to 3, z and w the waves from 4 on. GetHeight and GetNormal choose
        // by the same rule.
        m_profile[i] = D3DXVECTOR4(pair[0][0], pair[0][1], pair[1][0], pair[1][1]);
    }
    // Repeats the first sample so that interpolation from entry 31 has a right-hand neighbour.
    m_profile[32] = m_profile[0];
}

// Also sets every phase to 0, so a caller that needs the surface to stay continuous must go
// through RephaseAround.
void CDXSimpleWaveOcean::ComputeWaves()
{
    const float angle = std::atan2(m_windDirection.x, m_windDirection.z);
    const float c = std::cos(angle), s = std::sin(angle);
    // Speeds up to 400 all give the same amplitudes, so a calm does not flatten the sea.
    const float wind = std::max(m_fWindSpeed, 400.0f);
    const float tile = m_fTileSize != 0.0f ? m_fTileSize : 1.0f;
    for (int i = 0; i < kWaves; ++i) {
        const SBaseWave& b = kBaseWaves[i];
        m_fPhase[i] = 0.0f;
        // The turn about y that takes +z to the wind.
        m_k[i] = D3DXVECTOR4((b.x * c + b.z * s) / tile, b.y / tile, (-b.x * s + b.z * c) / tile, 0.0f);
        const D3DXVECTOR4& k = m_k[i];
        m_fWaveNumber[i] = std::sqrt(k.x * k.x + k.y * k.y + k.z * k.z);
        // The deep-water relation: a wave four times as long has a quarter of the wave number and
        // half the angular speed.
        m_fOmega[i] = std::sqrt(m_fWaveNumber[i] * m_fGravity) * kSpeedFactor;
        m_fAmplitude[i] =
            (1.0f - std::exp(-2.0f * m_fWaveNumber[i] * wind * wind / m_fGravity)) * b.amplitude * m_fAmplitudeScale;
    }
}

// Rebuilds the waves while keeping each one's phase at point. If the product of wave vector and
// point goes from 10 to 12, a stored phase of 0 becomes 2, and 2 - 12 is still -10. Away from
// point the surface does shift, more so with distance.
void CDXSimpleWaveOcean::RephaseAround(const D3DXVECTOR4& point)
{
    // Must be taken before ComputeWaves, which overwrites the wave vectors and clears the phases.
    double kept[kWaves];
    for (int i = 0; i < kWaves; ++i)
        kept[i] = static_cast<double>(m_fPhase[i]) -
                  (static_cast<double>(m_k[i].x) * point.x + static_cast<double>(m_k[i].z) * point.z +
                   static_cast<double>(m_k[i].y) * point.y);
    ComputeWaves();
    for (int i = 0; i < kWaves; ++i) {
        const double turned = static_cast<double>(m_k[i].x) * point.x + static_cast<double>(m_k[i].z) * point.z +
                              static_cast<double>(m_k[i].y) * point.y;
        // Whole turns are dropped while still in double, so the float keeps its precision far from
        // the world's origin.
        m_fPhase[i] = static_cast<float>(std::fmod(turned + kept[i], kTwoPi));
    }
}

void CDXSimpleWaveOcean::SetTileSize(float size)
{
    m_fTileSize = size;
    ComputeWaves();
}

void CDXSimpleWaveOcean::SetWaveAmplitude(float scale)
{
    m_fAmplitudeScale = scale;
    ComputeWaves();
}

// Acts at once and clears the phases, unlike the easing in Update. A wind near zero keeps the last
// direction, since it has none of its own to give.
void CDXSimpleWaveOcean::SetWind(float x, float z)
{
    m_fWindSpeed = std::sqrt(x * x + z * z);
    if (m_fWindSpeed > 0.000001f) m_windDirection = D3DXVECTOR4(x / m_fWindSpeed, 0.0f, z / m_fWindSpeed, 0.0f);
    ComputeWaves();
}

void CDXSimpleWaveOcean::Update(float elapsed)
{
    m_fTime = AdvanceOceanClock(m_fTime, elapsed, m_pEnvironment ? m_pEnvironment->GetTimePeriod() : 0.0f);
    D3DXVECTOR4 wind(0.0f, 0.0f, 0.0f, 0.0f);
    if (m_pEnvironment) m_pEnvironment->GetWind(wind);
    wind.w = 0.0f;
    const float speed = std::sqrt(wind.x * wind.x + wind.y * wind.y + wind.z * wind.z);
    const D3DXVECTOR4 toward = Horizontal(wind);
    float dt = elapsed;
    if (m_bFirstUpdate) {
        m_bFirstUpdate = 0;
        if (speed > 0.000001f) m_windDirection = toward;
        m_fWindSpeed = speed;
    } else {
        // The cap holds each easing step to a tenth of the gap, however long the frame took.
        dt = std::min(elapsed, 1.0f);
        if (speed > 0.000001f) {
            D3DXQUATERNION turn;
            QuaternionFromVectors(&turn, m_windDirection, toward);
            // Turns by the fraction dt * 0.1 of the angle to the new wind, so the waves swing
            // round gradually.
            ScaleQuaternionAngle(&turn, dt * 0.1f);
            D3DXVECTOR4 turned;
            RotateVectorByQuaternion(&turned, turn, m_windDirection);
            turned.w = 0.0f;
            const D3DXVECTOR4 unit = Horizontal(turned);
            // Horizontal gives zero when the turned vector has no usable length; the old direction
            // then stays.
            if (unit.x != 0.0f || unit.y != 0.0f || unit.z != 0.0f) m_windDirection = unit;
        }
        // From speed 10 towards 20 with dt 0.5, the step is 0.5 and the speed becomes 10.5.
        // Without an environment the target is 0.
        m_fWindSpeed += dt * (speed - m_fWindSpeed) * 0.1f;
    }
    if (const CCamera* camera = m_pEnvironment ? m_pEnvironment->GetCamera() : nullptr)
        RephaseAround(camera->GetTarget());
    else
        ComputeWaves();
    AdvanceOceanTextureScroll(m_scroll, toward, dt);
}

// Angular speed times time plus stored phase minus wave vector times position, so crests travel
// along the wave vector. Double precision keeps large positions and times from swamping the
// fraction of a turn.
double CDXSimpleWaveOcean::GetPhase(int i, const D3DXVECTOR4& x) const
{
    const D3DXVECTOR4& k = m_k[i];
    return static_cast<double>(m_fOmega[i]) * m_fTime + m_fPhase[i] -
           (static_cast<double>(k.x) * x.x + static_cast<double>(k.y) * x.y + static_cast<double>(k.z) * x.z);
}

// Turns a phase into a table index and a blend weight. A phase of -pi/2 gives -8, which moves up
// to entry 24 with fraction 0.
void CDXSimpleWaveOcean::TablePosition(double theta, int& entry, float& fraction)
{
    double p = std::fmod(theta * 32.0 / kTwoPi, 32.0);
    if (p < 0.0) p += 32.0;
    // Adding 32 to a tiny negative value can round to exactly 32, one past the range. That case
    // and NaN both go to entry 0.
    if (!(p >= 0.0 && p < 32.0)) p = 0.0;
    const double n = std::floor(p);
    entry = std::clamp(static_cast<int>(n), 0, 31);
    fraction = static_cast<float>(std::clamp(p - n, 0.0, 1.0));
}

// The result is measured from still water; the sea level is not added.
float CDXSimpleWaveOcean::GetHeight(const D3DXVECTOR4& position)
{
    float height = 0.0f;
    for (int i = 0; i < kWaves; ++i) {
        int n = 0;
        float f = 0.0f;
        TablePosition(GetPhase(i, position), n, f);
        const D3DXVECTOR4& a = m_profile[n];
        const D3DXVECTOR4& b = m_profile[n + 1];
        const float h0 = i < 4 ? a.x : a.z, h1 = i < 4 ? b.x : b.z;
        height += m_fAmplitude[i] * ((1.0f - f) * h0 + f * h1);
    }
    return height;
}

float CDXSimpleWaveOcean::GetNormal(const D3DXVECTOR4& position, D3DXVECTOR4& normal)
{
    // The surface rises along k where the slope is positive, so its normal
    // leans the other way.
    D3DXVECTOR4 n(0.0f, 1.0f, 0.0f, 0.0f);
    for (int i = 0; i < kWaves; ++i) {
        int e = 0;
        float f = 0.0f;
        TablePosition(GetPhase(i, position), e, f);
        const D3DXVECTOR4& a = m_profile[e];
        const D3DXVECTOR4& b = m_profile[e + 1];
        const float s0 = i < 4 ? a.y : a.w, s1 = i < 4 ? b.y : b.w;
        const float s = m_fAmplitude[i] * ((1.0f - f) * s0 + f * s1);
        n.x -= s * m_k[i].x;
        n.y -= s * m_k[i].y;
        n.z -= s * m_k[i].z;
    }
    // n.y starts at 1 and the base waves have no y part, so the length is at least 1. The fallback
    // serves a NaN.
    const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    normal = length > 0.0f ? D3DXVECTOR4(n.x / length, n.y / length, n.z / length, 0.0f)
                           : D3DXVECTOR4(0.0f, 1.0f, 0.0f, 0.0f);
    return GetHeight(position);
}

// The highest the surface can rise, with all crests at one place. The base amplitudes add up to
// 1.35 before the wind factor and the amplitude scale.
float CDXSimpleWaveOcean::GetWaterLevel()
{
    float sum = 0.0f;
    for (float a : m_fAmplitude) sum += a;
    return sum;
}

// ---------------------------------------------------------------------------
// Drawing

bool CDXSimpleWaveOcean::ComputeTrapezoid(const CCamera& camera, float width, float bottom, float top, D3DXVECTOR4& c10)
{
    const D3DXMATRIX& view = camera.GetView();
    const float above = GetSeaLevel() - camera.GetEye().y;
    // With the eye level with the sea, the ratio in point would divide by zero.
    if (std::fabs(above) < 0.000001f) return false;
    const float crest = GetWaterLevel();
    // The view-plane point where the grid must lie so that water raised or
    // lowered by h still covers (x, y).
    auto point = [&](float x, float y, float h, D3DXVECTOR2& out) {
        const D3DXVECTOR3 d = WorldDirection(view, x, y);
        // Moves the ray's hit on water at height h straight up or down to sea level. With the eye
        // 10 above the sea, a crest of 2 gives 0.8 and a trough of 2 gives 1.2.
        const float r = (above + h) / above;
        const D3DXVECTOR3 q(d.x * r, d.y, d.z * r);
        const float vx = q.x * view._11 + q.y * view._21 + q.z * view._31;
        const float vy = q.x * view._12 + q.y * view._22 + q.z * view._32;
        const float vz = q.x * view._13 + q.y * view._23 + q.z * view._33;
        out = D3DXVECTOR2(vx / -vz, vy / -vz);
    };
    D3DXVECTOR2 low, high, p1, p3, p4, p5;
    point(width / 2.0f, bottom, -crest, low);
    point(width / 2.0f, bottom, crest, high);
    // Either the crest or the trough can reach further to the right, depending on the view, so
    // both are tried.
    p1 = low.x >= high.x ? low : high;
    point(width / 2.0f, top, -crest, p3);
    point(0.0f, top, -crest, p4);
    const D3DXVECTOR3 m0(view._31, 0.0f, -view._11);
    const float ml = std::sqrt(m0.x * m0.x + m0.z * m0.z);
    const D3DXVECTOR3 bottomDirection = WorldDirection(view, 0.0f, bottom);
    // Negative when the bottom edge of the view looks back past straight down; the trough then
    // replaces the crest for the bottom middle point.
    const float facing = ml > 0.0f ? (bottomDirection.x * m0.x + bottomDirection.z * m0.z) / ml : 0.0f;
    point(0.0f, bottom, facing < 0.0f ? -crest : crest, p5);
    const float span = p3.y - p1.y;
    // A trapezoid without height has no rows to spread.
    if (span == 0.0f || width == 0.0f) return false;
    const float dx = p3.x - p1.x;
    const float k = 2.0f / (span * width);
    // The line from p1 to p3 as a share of half the width: x is its value midway between p4 and
    // p5, y the change from there to the top. An upright edge at width / 2 gives 1 and 0.
    c10 = D3DXVECTOR4(k * (p1.x * p3.y - p3.x * p1.y + dx * (p4.y + p5.y) / 2.0f), k * dx * (p4.y - p5.y) / 2.0f, 0.0f,
                      1.0f);
    // A point in the camera's own plane divides by zero in point, and the result shows up here.
    return std::isfinite(c10.x) && std::isfinite(c10.y);
}

void CDXSimpleWaveOcean::SetWaveConstants(C3DDevice* device, const SOceanGridView& view)
{
    IDirect3DDevice9* d3d = device->GetDevice();
    const float level = GetWaterLevel();
    const float D = m_fFarDistance;
    // The waves lean with the wind; no lean without waves.
    const float lean = 0.45f * level;
    const float tilt = lean != 0.0f ? 1.0f / (lean * lean) : 0.0f;
    SetConstant(d3d, 52, m_windDirection.x * tilt, 0.0f, m_windDirection.z * tilt, 0.0f);
    SetConstant(d3d, 53, 2.0f / D, 2.0f / D, 0.0f, 0.0f);
    // The light's direction with y -1, as the view-projection sees it.
    CParallelLight light;
    m_pEnvironment->GetLight(light);
    D3DXVECTOR4 l = light.direction;
    if (l.y != 0.0f) {
        const float scale = -1.0f / l.y;
        l = D3DXVECTOR4(l.x * scale, -1.0f, l.z * scale, 0.0f);
    }
    l.w = 0.0f;
    D3DXVECTOR4 projected;
    // With w 0 the matrix's translation has no part in the result.
    D3DXVec4Transform(&projected, &l, &view.viewProjection);
    d3d->SetVertexShaderConstantF(17, &projected.x, 1);
    d3d->SetVertexShaderConstantF(12, &view.viewProjection._11, 3);
    for (int i = 0; i < kWaves; ++i) {
        const D3DXVECTOR4& k = m_k[i];
        const double moved = static_cast<double>(k.x) * view.offset.x + static_cast<double>(k.z) * view.offset.z;
        // Adding the offset's share makes the register's product with (p, 1) equal GetPhase at p -
        // view.offset, apart from whole turns. The growing terms are reduced in double before the
        // cast to float.
        const double phase = std::fmod(static_cast<double>(m_fOmega[i]) * m_fTime + moved, kTwoPi) + m_fPhase[i];
        // Each wave takes two registers, 30 and 31 for the first and 38 and 39 for the fifth. 32 /
        // kTwoPi is the phase-to-entry scale of TablePosition.
        SetConstant(d3d, static_cast<UINT>(30 + 2 * i), static_cast<float>(1.0 / kTwoPi),
                    static_cast<float>(32.0 / kTwoPi), 32.0f, m_fAmplitude[i]);
        SetConstant(d3d, static_cast<UINT>(31 + 2 * i), -k.x, -k.y, -k.z, static_cast<float>(phase));
    }
    d3d->SetVertexShaderConstantF(60, &m_profile[0].x, kProfileEntries);
}

void CDXSimpleWaveOcean::Draw(C3DDevice* device)
{
    if (!ReadyToDraw(device)) return;
    IDirect3DDevice9* d3d = device->GetDevice();
    const CCamera* camera = device->GetCamera();
    SOceanGridView view;
    BeginOceanGridView(*camera, device->GetViewport(), m_fFarDistance, false, view);
    if (!LimitOceanGridBand(*camera, GetSeaLevel(), 0.0f, view)) return;
    D3DXVECTOR4 trapezoid;
    if (!ComputeTrapezoid(view.moved, view.width, view.bottom, view.top, trapezoid)) return;
    // A named object, so that it lasts through the constants and DrawGrid until Draw returns.
    const COceanSoftwareScope software(device);
    SetOceanGridConstants(device, *this, view, COceanPassList::ShoalKind(*this));
    SetWaveConstants(device, view);
    d3d->SetVertexShaderConstantF(10, &trapezoid.x, 1);
    // How finely the grid can show the waves.
    float detail = 0.0f;
    // Long, low waves dominate the sum: wave number 0.15 with amplitude 0.5 gives a term of
    // 0.01125 and adds about 88.9. Waves without amplitude are skipped, as they would divide by
    // zero.
    for (int i = 0; i < kWaves; ++i) {
        const float term = m_fWaveNumber[i] * m_fWaveNumber[i] * m_fAmplitude[i];
        if (term > 0.0f) detail += 1.0f / term;
    }
    const float s = std::sqrt(detail);
    const float band = view.top - view.bottom;
    // The coarser of the two grid directions decides; an empty band or width gives 0.
    const float limit =
        std::min(band > 0.0f ? 2.0f * kRows * s / band : 0.0f, view.width > 0.0f ? kColumns * s / view.width : 0.0f);
    SetConstant(d3d, 11, 1.0f, limit, 1.0f / m_fFarDistance, m_fTime);
    const D3DXVECTOR4 lightColour = m_pEnvironment->GetLightColor();
    if (HasPixelShader20()) {
        SetOceanPixelConstants(device, view, *m_pEnvironment);
        d3d->SetPixelShaderConstantF(11, &m_scroll.x, 1);
        // The light colour goes to register 9 only without a reflection; below pixel shader 2.0 it
        // goes out as the texture factor under the same condition.
        if (!m_pReflection) d3d->SetPixelShaderConstantF(9, &lightColour.x, 1);
        CParallelLight light;
        m_pEnvironment->GetLight(light);
        // Ambient counts twice, so the sum can pass 1: colour 0.5 with ambient 0.3 gives 1.1 and
        // is held at 1.
        const float sky[4] = {std::clamp(light.colour.r + 2.0f * light.ambient.r, 0.0f, 1.0f),
                              std::clamp(light.colour.g + 2.0f * light.ambient.g, 0.0f, 1.0f),
                              std::clamp(light.colour.b + 2.0f * light.ambient.b, 0.0f, 1.0f),
                              std::clamp(light.colour.a + 2.0f * light.ambient.a, 0.0f, 1.0f)};
        d3d->SetPixelShaderConstantF(3, sky, 1);
    } else if (!m_pReflection) {
        SetLightTextureFactor(device, lightColour);
    }
    DrawGrid(device, m_fTime);
}
