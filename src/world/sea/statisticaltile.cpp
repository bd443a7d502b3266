/*
 * Simulates a periodic square of sea from random waves and serves it as a vertex grid, strip
 * indices and height queries. Init allocates everything, draws the noise and builds the indices;
 * changed settings go into the starting spectrum h0 when a setter is called with recompute. Update
 * turns h0 to time t, fills the frequency arrays, transforms them in place into heights and
 * slopes, and copies these into the vertices that GetHeightAt later searches. The choppy tile adds
 * sideways displacement at each of those stages. The index sets depend on the grid size alone, so
 * they are built once and serve every frame.
 */
#include "world/sea/statisticaltile.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine3d/core/math3d.h"
#include "win32/crt_rand.h"
#include "win32/timeapi.h"

namespace {

constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;
// The transforms are fixed at this size.
constexpr std::uint32_t kGrid = 64;

// Sizes v to n zeroed elements and turns a failed allocation into false, so that Init can give up
// with a plain return instead of letting an exception out.
template <typename T>
bool Allocate(std::vector<T>& v, std::size_t n)
{
    try {
        v.assign(n, T{});
    } catch (...) {
        return false;
    }
    return true;
}

float Dot2(float ax, float az, float bx, float bz) { return ax * bx + az * bz; }

}  // namespace

// ---------------------------------------------------------------------------
// Set-up

bool CStatisticalWaterTile::Init(const SWaterTileDesc& d)
{
    crt_srand(timeGetTime() / 1000);
    // Seven levels are the limit because level 6 has a step of 1 << 6 = 64 cells, the whole tile.
    // The sizes are tested as !(size > 0) so that a NaN is refused along with zero and negatives.
    if (d.columns != kGrid || d.rows != kGrid || d.levels == 0 || d.levels > 7 || !(d.sizeX > 0.0f) ||
        !(d.sizeZ > 0.0f))
        return false;
    m_nColumns = d.columns;
    m_nRows = d.rows;
    m_nHalfColumns = d.columns / 2;
    m_nHalfRows = d.rows / 2;
    // Both coordinate arrays must have their length before SetTileSize runs, since it fills as
    // many entries as it finds.
    if (!Allocate(m_x, m_nColumns) || !Allocate(m_z, m_nRows)) return false;
    m_wind = D3DXVECTOR4(d.windX, d.windY, d.windZ, d.windW);
    // No recompute yet: neither the noise nor h0 has been allocated. RegenerateNoise further down
    // makes the first spectrum.
    SetTileSize(d.sizeX, d.sizeY, d.sizeZ, d.sizeW, false);
    m_fGravity = d.gravity;
    m_fAmplitude = d.amplitude;
    m_fCutoff = m_fCutoff2 = 0.0f;
    const std::size_t n = Count();
    if (!Allocate(m_h0, n * 2) || !Allocate(m_noise, n * 2)) return false;
    for (std::vector<float>* a : {&m_re, &m_im, &m_slopeXRe, &m_slopeXIm, &m_slopeZRe, &m_slopeZIm})
        if (!Allocate(*a, n)) return false;
    m_pFft = CreateFftForProcessor();
    if (!m_pFft) return false;
    // m_mirror gives the element holding the opposite wave vector, m_rowOffset the start of a row.
    // Index 32 stands for zero, so column 33 (+1 step) mirrors to 31 (-1 step). Index 0 (-32
    // steps) has no positive partner and mirrors to itself through the modulo.
    if (!Allocate(m_rowOffset, m_nRows) || !Allocate(m_mirror, n)) return false;
    for (std::uint32_t j = 0; j < m_nRows; ++j) {
        m_rowOffset[j] = j * m_nColumns;
        for (std::uint32_t i = 0; i < m_nColumns; ++i)
            m_mirror[j * m_nColumns + i] = ((m_nRows - j) % m_nRows) * m_nColumns + (m_nColumns - i) % m_nColumns;
    }
    // The model and the counter-wind switch have to be set before RegenerateNoise, which ends by
    // evaluating the spectrum with them.
    m_nModel = 0;
    m_bCounterWind = 1;
    RegenerateNoise();
    // One vertex more than cells each way, so the far edges can repeat the near ones: 65 x 65 =
    // 4225 vertices, few enough for 16-bit indices.
    if (!Allocate(m_vertices, static_cast<std::size_t>(m_nColumns + 1) * (m_nRows + 1))) return false;
    BuildIndexSets(d.levels);
    // BuildIndexSets empties the index list when it runs out of memory while filling it, so an
    // empty list here means failure.
    return !m_indices.empty();
}

bool CChoppyWaterTile::Init(const SChoppyWaterTileDesc& d)
{
    const SWaterTileDesc base{d.columns, d.rows,  d.sizeX, d.sizeY,   d.sizeZ,     d.sizeW, d.windX,
                              d.windY,   d.windZ, d.windW, d.gravity, d.amplitude, d.levels};
    // The base goes first because Count() takes its value from the grid size that the base stores.
    if (!CStatisticalWaterTile::Init(base)) return false;
    const std::size_t n = Count();
    for (std::vector<float>* a : {&m_dispXRe, &m_dispXIm, &m_dispZRe, &m_dispZIm})
        if (!Allocate(*a, n)) return false;
    m_fChoppiness = d.choppiness;
    return true;
}

// ---------------------------------------------------------------------------
// Settings

void CStatisticalWaterTile::SetWind(const D3DXVECTOR4& wind, bool recompute)
{
    m_wind = wind;
    if (recompute) RecomputeSpectrum();
}

// Derives all that hangs on the tile's size. Grid coordinates are centred on zero and leave out
// the far edge: x = 128 gives cells of 2 and columns from -64 to 62. m_step is the wave vector of
// a wave that fits the tile once, 2 pi / 128 in that case. Without recompute, h0 still belongs to
// the former size until a later recompute.
void CStatisticalWaterTile::SetTileSize(float x, float y, float z, float w, bool recompute)
{
    m_size[0] = x;
    m_size[1] = y;
    m_size[2] = z;
    m_size[3] = w;
    m_half[0] = x / 2;
    m_half[1] = y / 2;
    m_half[2] = z / 2;
    m_sizeW = w;
    m_step[0] = x != 0.0f ? kTwoPi / x : 0.0f;
    m_step[1] = y != 0.0f ? kTwoPi / y : 0.0f;
    m_step[2] = z != 0.0f ? kTwoPi / z : 0.0f;
    m_step[3] = 0.0f;
    m_bFrequenciesStale = true;
    if (m_nColumns && m_nRows) {
        m_dx[0] = x / static_cast<float>(m_nColumns);
        m_dz[0] = z / static_cast<float>(m_nRows);
        for (std::uint32_t i = 0; i < m_x.size(); ++i) m_x[i] = m_dx[0] * static_cast<float>(i) - m_half[0];
        for (std::uint32_t j = 0; j < m_z.size(); ++j) m_z[j] = m_dz[0] * static_cast<float>(j) - m_half[2];
    }
    if (recompute) RecomputeSpectrum();
}

void CStatisticalWaterTile::SetGravity(float g, bool recompute)
{
    m_fGravity = g;
    m_bFrequenciesStale = true;
    if (recompute) RecomputeSpectrum();
}

void CStatisticalWaterTile::SetAmplitude(float a, bool recompute)
{
    m_fAmplitude = a;
    if (recompute) RecomputeSpectrum();
}

// Waves much shorter than length are faded out by exp(-k^2 length^2) in Spectrum: where k times
// length is 1, the energy drops to about 0.37. A negative length counts as zero, which turns the
// fading off.
void CStatisticalWaterTile::SetSmallWaveCutoff(float length, bool recompute)
{
    if (length < 0.0f) {
        m_fCutoff = m_fCutoff2 = 0.0f;
    } else {
        m_fCutoff = length;
        m_fCutoff2 = length * length;
    }
    if (recompute) RecomputeSpectrum();
}

// A positive period makes AngularFrequency round to whole cycles per period, hence the stale flag.
// Model 1 also builds its spectrum from the frequency, so there h0 changes with the period as
// well.
void CStatisticalWaterTile::SetRepeatPeriod(float period, bool recompute)
{
    m_fRepeatPeriod = period;
    m_bFrequenciesStale = true;
    if (recompute) RecomputeSpectrum();
}

void CStatisticalWaterTile::SetSpectrumModel(std::uint32_t model, bool recompute)
{
    // A model above 1 is stored, but RecomputeSpectrum returns early for it and h0 keeps its
    // former values.
    m_nModel = model;
    if (recompute) RecomputeSpectrum();
}

void CStatisticalWaterTile::SetCounterWindWaves(std::uint32_t on, bool recompute)
{
    m_bCounterWind = on;
    if (recompute) RecomputeSpectrum();
}

// ---------------------------------------------------------------------------
// The spectrum

float CStatisticalWaterTile::Gaussian()
{
    // The polar method yields two independent normal values from each accepted point. The second
    // is kept and handed out by the next call without drawing again.
    if (m_bGaussianCached) {
        m_bGaussianCached = false;
        return m_fCachedGaussian;
    }
    float u = 0.0f, v = 0.0f, s = 0.0f;
    do {
        // Maps 0 .. 32767 onto -1 .. 1. Points outside the unit circle are rejected, as the method
        // needs points spread evenly over the disc.
        u = 2.0f * static_cast<float>(crt_rand()) * (1.0f / 32767.0f) - 1.0f;
        v = 2.0f * static_cast<float>(crt_rand()) * (1.0f / 32767.0f) - 1.0f;
        s = u * u + v * v;
        // s = 0 would divide by zero: drawn again.
    } while (s >= 1.0f || s == 0.0f);
    const float f = std::sqrt(-2.0f * std::log(s) / s);
    m_fCachedGaussian = v * f;
    m_bGaussianCached = true;
    return u * f;
}

void CStatisticalWaterTile::RegenerateNoise()
{
    const std::size_t n = Count();
    for (std::size_t e = 0; e < n; ++e) {
        // The order of the draws is fixed by the two named values: the first goes to the imaginary
        // part, the second to the real part. Swapping them would give another sea for the same
        // seed.
        const float first = Gaussian();
        const float second = Gaussian();
        m_noise[e * 2] = second;
        m_noise[e * 2 + 1] = first;
    }
    RecomputeSpectrum();
}

// Zero frequency sits in the middle of the grid: column 32 gives 0, column 0 gives -32 steps and
// column 63 gives +31. TransformToSpatial makes up for this shift with its alternating signs.
D3DXVECTOR4 CStatisticalWaterTile::WaveVector(int column, int row) const
{
    return {static_cast<float>(column - static_cast<int>(m_nHalfColumns)) * m_step[0], 0.0f,
            static_cast<float>(row - static_cast<int>(m_nHalfRows)) * m_step[2], 0.0f};
}

// Deep-water waves: omega = sqrt(g k). With a repeat period the result is rounded down to a
// multiple of 2 pi / period, so each wave completes whole cycles in that time. For a period of 10
// the unit is 0.628, and 1.5 becomes 1.257. Waves slower than one unit get 0 and stand still.
float CStatisticalWaterTile::AngularFrequency(const D3DXVECTOR4& k) const
{
    const float length = std::sqrt(k.x * k.x + k.y * k.y + k.z * k.z);
    float omega = std::sqrt(length * m_fGravity);
    if (m_fRepeatPeriod > 0.0f) {
        const float base = kTwoPi / m_fRepeatPeriod;
        omega = std::floor(omega / base) * base;
    }
    return omega;
}

float CStatisticalWaterTile::Spectrum(const D3DXVECTOR4& k) const
{
    const float k2 = k.x * k.x + k.y * k.y + k.z * k.z;
    const float w2 = m_wind.x * m_wind.x + m_wind.y * m_wind.y + m_wind.z * m_wind.z;
    // No wave without a wave vector or a wind (the direction term would
    // divide by zero).
    if (k2 == 0.0f || w2 == 0.0f) return 0.0f;
    const float kw = k.x * m_wind.x + k.y * m_wind.y + k.z * m_wind.z;
    // The squared cosine of the angle between wave and wind: 1 along the wind, 0 across it. Being
    // squared, it is the same for k and -k, so waves against the wind need the separate test on
    // the sign of kw.
    const float direction = kw * kw / (k2 * w2);
    const float damping = std::exp(-k2 * m_fCutoff2);
    if (m_nModel == 0) {
        if (m_bCounterWind == 0 && kw < 0.0f) return 0.0f;
        // Model 0 is the Phillips spectrum. L = wind^2 / g is the scale of the largest waves the
        // wind raises; the exponential cuts off waves much longer than that, and the fall with k^4
        // weakens the short ones.
        const float L = w2 / m_fGravity;
        return m_fAmplitude * std::exp(-1.0f / (k2 * L * L)) / (k2 * k2) * direction * damping;
    }
    // The other model has the Pierson-Moskowitz form, written in the frequency. A repeat period
    // can round omega down to 0, which would divide by zero below, so such waves get no energy.
    const float omega = AngularFrequency(k);
    if (omega == 0.0f) return 0.0f;
    const float U = std::sqrt(w2);
    const float r = m_fGravity / (U * omega);
    return m_fAmplitude * m_fGravity * m_fGravity / std::pow(omega, 5.0f) * std::exp(-0.74f * r * r * r * r) *
           direction * damping;
}

void CStatisticalWaterTile::RecomputeSpectrum()
{
    // Scales the stored noise by sqrt(P / 2) for each element. Because the noise is kept apart,
    // changing wind or amplitude reshapes the same random sea instead of drawing a new one.
    if (m_nModel > 1) return;
    for (std::uint32_t j = 0; j < m_nRows; ++j)
        for (std::uint32_t i = 0; i < m_nColumns; ++i) {
            const std::size_t e = m_rowOffset[j] + i;
            const float p = Spectrum(WaveVector(static_cast<int>(i), static_cast<int>(j)));
            // The square root needs a value that is not negative, and a negative amplitude would
            // make p negative; such waves become zero.
            const float scale = std::sqrt(std::max(p, 0.0f));
            m_h0[e * 2] = m_noise[e * 2] * 0.70710677f * scale;
            m_h0[e * 2 + 1] = m_noise[e * 2 + 1] * 0.70710677f * scale;
        }
}

// ---------------------------------------------------------------------------
// The surface

void CStatisticalWaterTile::SetFrequencyValue(int index, const D3DXVECTOR4& k, float re, float im)
{
    // Stores one wave's height and, beside it, the height multiplied by i k.x and i k.z: (re + i
    // im) times i k is -k im + i k re. After the transform these products are the x and z parts of
    // the vertex normal.
    const auto e = static_cast<std::size_t>(index);
    m_re[e] = re;
    m_im[e] = im;
    m_slopeXRe[e] = -k.x * im;
    m_slopeXIm[e] = k.x * re;
    m_slopeZRe[e] = -k.z * im;
    m_slopeZIm[e] = k.z * re;
}

void CChoppyWaterTile::SetFrequencyValue(int index, const D3DXVECTOR4& k, float re, float im)
{
    CStatisticalWaterTile::SetFrequencyValue(index, k, re, im);
    // With no choppiness the displacement arrays keep old contents, which the other methods then
    // leave alone. After choppiness is switched on, an Update has to run before they hold anything
    // usable.
    if (m_fChoppiness == 0.0f) return;
    const auto e = static_cast<std::size_t>(index);
    const float length = std::sqrt(k.x * k.x + k.y * k.y + k.z * k.z);
    // The zero wave vector has no direction to push along, and dividing by its length would give
    // NaN, which the transform would spread over the whole tile.
    if (length == 0.0f) {
        m_dispXRe[e] = m_dispXIm[e] = m_dispZRe[e] = m_dispZIm[e] = 0.0f;
        return;
    }
    // Displacement is the height times -i k / |k|: a quarter cycle out of step with the height,
    // which draws points together at the crests or the troughs, depending on the sign of the
    // choppiness.
    const float ux = k.x / length;
    const float uz = k.z / length;
    m_dispXRe[e] = ux * im;
    m_dispXIm[e] = -ux * re;
    m_dispZRe[e] = uz * im;
    m_dispZIm[e] = -uz * re;
}

void CStatisticalWaterTile::TransformToSpatial()
{
    // The transforms work in place, so the arrays hold frequencies before this call and heights
    // and slopes after it. Running it twice without refilling the arrays would spoil the surface.
    m_pFft->Transform2D(m_re.data(), m_im.data(), kGrid, kGrid);
    m_pFft->Transform2D(m_slopeXRe.data(), m_slopeXIm.data(), kGrid, kGrid);
    m_pFft->Transform2D(m_slopeZRe.data(), m_slopeZIm.data(), kGrid, kGrid);
    // Visits the elements where i + j is odd and negates them: (1, 0) and (0, 1) change, (1, 1)
    // does not. This undoes the placing of zero frequency at the centre of the grid. The imaginary
    // parts are left as they are, since the vertices are made from the real ones.
    for (std::uint32_t j = 0; j < m_nRows; ++j)
        for (std::uint32_t i = (j & 1) ? 0 : 1; i < m_nColumns; i += 2) {
            const std::size_t e = m_rowOffset[j] + i;
            m_re[e] = -m_re[e];
            m_slopeXRe[e] = -m_slopeXRe[e];
            m_slopeZRe[e] = -m_slopeZRe[e];
        }
}

void CChoppyWaterTile::TransformToSpatial()
{
    CStatisticalWaterTile::TransformToSpatial();
    if (m_fChoppiness == 0.0f) return;
    m_pFft->Transform2D(m_dispXRe.data(), m_dispXIm.data(), kGrid, kGrid);
    m_pFft->Transform2D(m_dispZRe.data(), m_dispZIm.data(), kGrid, kGrid);
    for (std::uint32_t j = 0; j < m_nRows; ++j)
        for (std::uint32_t i = 0; i < m_nColumns; ++i) {
            const std::size_t e = m_rowOffset[j] + i;
            // One factor does both jobs: the alternating sign of the centred spectrum and the
            // strength of the displacement.
            const float f = ((i + j) & 1) ? -m_fChoppiness : m_fChoppiness;
            m_dispXRe[e] *= f;
            m_dispZRe[e] *= f;
        }
}

void CStatisticalWaterTile::GetVertex(D3DXVECTOR4& position, D3DXVECTOR4& normal, int column, int row) const
{
    const std::size_t e = m_rowOffset[static_cast<std::size_t>(row)] + static_cast<std::size_t>(column);
    position = D3DXVECTOR4(m_x[static_cast<std::size_t>(column)], m_re[e], m_z[static_cast<std::size_t>(row)], 1.0f);
    // The normal is not of unit length: y is fixed at 1 and x and z carry the slopes.
    normal = D3DXVECTOR4(m_slopeXRe[e], 1.0f, m_slopeZRe[e], 0.0f);
}

void CChoppyWaterTile::GetVertex(D3DXVECTOR4& position, D3DXVECTOR4& normal, int column, int row) const
{
    CStatisticalWaterTile::GetVertex(position, normal, column, row);
    if (m_fChoppiness == 0.0f) return;
    const std::size_t e = m_rowOffset[static_cast<std::size_t>(row)] + static_cast<std::size_t>(column);
    position.x += m_dispXRe[e];
    position.z += m_dispZRe[e];
}

void CStatisticalWaterTile::Update(float t, ClockFunction clock, std::uint64_t* spectrumTicks,
                                   std::uint64_t* transformTicks)
{
    if (m_vertices.empty() || !m_pFft) return;
    // Keeps the phases small, where floats are precise. The surface does not jump at the wrap,
    // because the rounded frequencies complete whole cycles in one period.
    if (m_fRepeatPeriod != 0.0f) t = std::fmod(t, m_fRepeatPeriod);
    // A null clock turns timing off. On frames that rebuild the frequencies, that work counts as
    // spectrum time.
    const std::uint64_t start = clock ? clock() : 0;
    if (m_bFrequenciesStale || m_omega.size() != Count()) {
        // The frequencies change only with the tile's size, gravity and
        // period: worked out once for the frames that follow.
        try {
            m_omega.resize(Count());
        } catch (...) {
            return;
        }
        for (std::uint32_t j = 0; j < m_nRows; ++j)
            for (std::uint32_t i = 0; i < m_nColumns; ++i)
                m_omega[m_rowOffset[j] + i] = AngularFrequency(WaveVector(static_cast<int>(i), static_cast<int>(j)));
        m_bFrequenciesStale = false;
    }
    // Half the rows are enough: adding the conjugate of the mirrored h0 makes the value at -k the
    // conjugate of the value at k, which is also what makes the transformed heights real. Row 1
    // thus fills row 63 too, and rows 33 to 63 are written solely as mirrors.
    for (std::uint32_t j = 0; j <= m_nHalfRows; ++j)
        for (std::uint32_t i = 0; i < m_nColumns; ++i) {
            const std::size_t e = m_rowOffset[j] + i;
            const std::size_t m = m_mirror[e];
            const D3DXVECTOR4 k = WaveVector(static_cast<int>(i), static_cast<int>(j));
            const float phi = m_omega[e] * t;
            float s = 0.0f, c = 0.0f;
            FastSinCos(&s, &c, phi);
            const float cosPhi = 1.0f - 2.0f * s * s;
            const float sinPhi = 2.0f * s * c;
            const float ar = m_h0[e * 2], ai = m_h0[e * 2 + 1];
            const float br = m_h0[m * 2], bi = -m_h0[m * 2 + 1];
            // h0(e) e^(i phi) + conj(h0(m)) e^(-i phi).
            const float re = ar * cosPhi - ai * sinPhi + br * cosPhi + bi * sinPhi;
            const float im = ar * sinPhi + ai * cosPhi - br * sinPhi + bi * cosPhi;
            SetFrequencyValue(static_cast<int>(e), k, re, im);
            // The middle row is its own mirror row and the loop already visits each of its
            // columns, so no mirrored write is needed there. The mirrored element takes -k, so
            // that its slopes and displacement match the conjugated height.
            if (j != m_nHalfRows) SetFrequencyValue(static_cast<int>(m), D3DXVECTOR4(-k.x, -k.y, -k.z, -k.w), re, -im);
        }
    const std::uint64_t middle = clock ? clock() : 0;
    TransformToSpatial();
    BuildVertices();
    if (clock) {
        const std::uint64_t end = clock();
        if (spectrumTicks) *spectrumTicks = middle - start;
        if (transformTicks) *transformTicks = end - middle;
    }
}

// Spreads the 64 x 64 periodic samples over 65 x 65 vertices. The extra column and row repeat
// column 0 and row 0 moved by one tile size, so tiles laid side by side share identical border
// heights and normals.
void CStatisticalWaterTile::BuildVertices()
{
    const std::uint32_t stride = m_nColumns + 1;
    D3DXVECTOR4 p, n;
    // Takes the position and normal from p and n, so each call must follow the GetVertex that
    // fills them.
    auto put = [&](std::uint32_t i, std::uint32_t j, float addX, float addZ) {
        SWaterVertex& v = m_vertices[static_cast<std::size_t>(j) * stride + i];
        v = SWaterVertex{p.x + addX, p.y, p.z + addZ, 1.0f, n.x, 1.0f, n.z, 0.0f};
    };
    for (std::uint32_t j = 0; j < m_nRows; ++j) {
        for (std::uint32_t i = 0; i < m_nColumns; ++i) {
            GetVertex(p, n, static_cast<int>(i), static_cast<int>(j));
            put(i, j, 0.0f, 0.0f);
        }
        GetVertex(p, n, 0, static_cast<int>(j));
        put(m_nColumns, j, m_size[0], 0.0f);
    }
    for (std::uint32_t i = 0; i < m_nColumns; ++i) {
        GetVertex(p, n, static_cast<int>(i), 0);
        put(i, m_nRows, 0.0f, m_size[2]);
    }
    GetVertex(p, n, 0, 0);
    put(m_nColumns, m_nRows, m_size[0], m_size[2]);
}

float CStatisticalWaterTile::GetMaxAbsHeight() const
{
    float top = 0.0f;
    // m_re holds heights once Update has transformed it. The repeated border vertices add no new
    // heights, so the samples alone suffice.
    for (std::size_t e = 0; e < Count(); ++e) top = std::max(top, std::fabs(m_re[e]));
    return top;
}

// ---------------------------------------------------------------------------
// Height queries

float CStatisticalWaterTile::GetHeightAt(float x, float z, D3DXVECTOR4* normal) const
{
    // Finds the drawn triangle over or under a point and interpolates in it. Displacement shifts
    // vertices sideways, so the cell cannot be computed directly: the search starts at the cell of
    // the undisplaced grid and walks, cell by cell, to the one that holds the point. Coordinate 0
    // lies on column 0, half a tile from the origin of the vertices. Unusable input gives height 0
    // and a normal straight up.
    const auto flat = [normal]() {
        if (normal) *normal = D3DXVECTOR4(0.0f, 1.0f, 0.0f, 0.0f);
        return 0.0f;
    };
    if (!std::isfinite(x) || !std::isfinite(z) || m_vertices.empty() || !(m_dx[0] > 0.0f) || !(m_dz[0] > 0.0f))
        return flat();
    const float Lx = m_size[0], Lz = m_size[2];
    // The surface repeats with the tile, so whole tiles are dropped: with a width of 128, x = 130
    // becomes 2. The sign stays, so i and j may start negative.
    x = std::fmod(x, Lx);
    z = std::fmod(z, Lz);
    const int N = static_cast<int>(m_nColumns), M = static_cast<int>(m_nRows);
    const int startI = static_cast<int>(x / m_dx[0]);
    const int startJ = static_cast<int>(z / m_dz[0]);
    int i = startI, j = startJ;
    const std::uint32_t stride = m_nColumns + 1;
    auto vertex = [&](int ci, int cj) -> const SWaterVertex& {
        return m_vertices[static_cast<std::size_t>(cj) * stride + static_cast<std::size_t>(ci)];
    };
    // Rounds toward minus infinity where plain division truncates: -1 / 64 is 0, but floorDiv(-1,
    // 64) is -1. Cell -1 thus becomes cell 63 of the tile to the left.
    auto floorDiv = [](int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
    auto toward = [](float d) { return d > 0.0f ? 1 : (d < 0.0f ? -1 : 0); };
    // A step of whole cells, held to one tile's width.
    auto cells = [N, M](float f) {
        // The clamp comes before the conversion, because a nearly flat triangle can give quotients
        // too large for an int. NaN means no step.
        const float limit = static_cast<float>(N + M);
        return std::isnan(f) ? 0 : static_cast<int>(std::clamp(std::floor(f), -limit, limit));
    };
    // Works for both triangles of a cell. The second one's edges both point backwards, the two
    // signs cancel in the cross product, and the normal points up either way.
    auto answer = [normal](float h, float ax, float ay, float az, float bx, float by, float bz) {
        if (normal) {
            // b x a
            D3DXVECTOR3 c(by * az - bz * ay, bz * ax - bx * az, bx * ay - by * ax);
            D3DXVec3Normalize(&c, &c);
            *normal = D3DXVECTOR4(c.x, c.y, c.z, 0.0f);
        }
        return h;
    };
    float eps = 0.0f;
    // The growing tolerance ends the walk where rounding alternates between
    // two cells; a fold that keeps sending the walk back and forth ends
    // after a bounded number of steps on the undisplaced cell.
    for (int steps = 0; steps < 4 * (N + M); ++steps) {
        eps += 0.00001f;
        const int qi = floorDiv(i, N), qj = floorDiv(j, M);
        const int ci = i - qi * N, cj = j - qj * M;
        // The half tile cancels the centring of the vertex coordinates; qi and qj move the cell to
        // the repeat of the tile that the walk has reached.
        const float ox = static_cast<float>(qi) * Lx + m_half[0];
        const float oz = static_cast<float>(qj) * Lz + m_half[2];
        const SWaterVertex& V = vertex(ci, cj);
        const SWaterVertex& A = vertex(ci + 1, cj);
        const SWaterVertex& B = vertex(ci, cj + 1);
        const float e1x = A.x - V.x, e1y = A.y - V.y, e1z = A.z - V.z;
        const float e2x = B.x - V.x, e2y = B.y - V.y, e2z = B.z - V.z;
        const float px = x - ox - V.x, pz = z - oz - V.z;
        const float e11 = Dot2(e1x, e1z, e1x, e1z), e22 = Dot2(e2x, e2z, e2x, e2z), e12 = Dot2(e1x, e1z, e2x, e2z);
        const float det = e11 * e22 - e12 * e12;
        // Strong displacement can turn a cell inside out, and u and v mean nothing there. The walk
        // then moves one cell toward the point by sign alone, and stops if the point lies exactly
        // on the vertex.
        if (e1x <= 0.0f || e2z <= 0.0f || det <= 0.0f) {
            i += toward(px);
            j += toward(pz);
            if (toward(px) == 0 && toward(pz) == 0) break;
            continue;
        }
        const float pe1 = Dot2(px, pz, e1x, e1z), pe2 = Dot2(px, pz, e2x, e2z);
        // Solves point = V + u e1 + v e2 in the ground plane. Inside the cell's first triangle, u
        // and v are not negative and their sum is at most 1.
        const float u = (e22 * pe1 - e12 * pe2) / det;
        const float v = (e11 * pe2 - e12 * pe1) / det;
        if (u < -eps || v < -eps) {
            // u counts in cell widths, so its floor is the number of cells to move: -0.3 steps one
            // cell back, -2.4 steps three.
            i += cells(u);
            j += cells(v);
            continue;
        }
        // The cell is split along the diagonal from A to B, as the strips of CStripWriter::Grid
        // split it, so heights match the mesh drawn at step 1.
        if (u + v <= 1.0f) return answer(V.y + u * e1y + v * e2y, e1x, e1y, e1z, e2x, e2y, e2z);
        // The second triangle is measured from the opposite corner W, with edges running toward
        // minus x and minus z. This is why the fold test below has its signs reversed and the
        // steps are subtracted: u2 = -0.3 moves one cell forward.
        const SWaterVertex& W = vertex(ci + 1, cj + 1);
        const float f1x = B.x - W.x, f1y = B.y - W.y, f1z = B.z - W.z;
        const float f2x = A.x - W.x, f2y = A.y - W.y, f2z = A.z - W.z;
        const float qx = x - ox - W.x, qz = z - oz - W.z;
        const float f11 = Dot2(f1x, f1z, f1x, f1z), f22 = Dot2(f2x, f2z, f2x, f2z), f12 = Dot2(f1x, f1z, f2x, f2z);
        const float det2 = f11 * f22 - f12 * f12;
        if (f1x >= 0.0f || f2z >= 0.0f || det2 <= 0.0f) {
            i += toward(px);
            j += toward(pz);
            if (toward(px) == 0 && toward(pz) == 0) break;
            continue;
        }
        const float qf1 = Dot2(qx, qz, f1x, f1z), qf2 = Dot2(qx, qz, f2x, f2z);
        const float u2 = (f22 * qf1 - f12 * qf2) / det2;
        const float v2 = (f11 * qf2 - f12 * qf1) / det2;
        if (u2 < -eps || v2 < -eps) {
            i -= cells(u2);
            j -= cells(v2);
            continue;
        }
        if (u2 + v2 > 1.0f + eps) {
            // Beyond both triangles of a distorted cell: on toward the
            // point instead of answering a height extrapolated from afar.
            int di = u >= 1.0f ? cells(u) : 0;
            int dj = v >= 1.0f ? cells(v) : 0;
            // When neither coordinate reaches a whole cell, one step along the larger is forced;
            // otherwise the walk would test the same cell again.
            if (di == 0 && dj == 0) (u > v ? di : dj) = 1;
            i += di;
            j += dj;
            continue;
        }
        return answer(W.y + u2 * f1y + v2 * f2y, f1x, f1y, f1z, f2x, f2y, f2z);
    }
    // The heights of the undisplaced cell under the point.
    const int qi = floorDiv(startI, N), qj = floorDiv(startJ, M);
    const int ci = startI - qi * N, cj = startJ - qj * M;
    const float fx = std::clamp(x / m_dx[0] - static_cast<float>(startI), 0.0f, 1.0f);
    const float fz = std::clamp(z / m_dz[0] - static_cast<float>(startJ), 0.0f, 1.0f);
    const float h00 = vertex(ci, cj).y, h10 = vertex(ci + 1, cj).y, h01 = vertex(ci, cj + 1).y,
                h11 = vertex(ci + 1, cj + 1).y;
    // Blends the four corner heights bilinearly; the walk found no triangle, so the normal is
    // simply straight up.
    const float h = (h00 * (1 - fx) + h10 * fx) * (1 - fz) + (h01 * (1 - fx) + h11 * fx) * fz;
    if (normal) *normal = D3DXVECTOR4(0.0f, 1.0f, 0.0f, 0.0f);
    return h;
}

// ---------------------------------------------------------------------------
// Detail levels

std::uint32_t CStatisticalWaterTile::IndexCount(std::uint32_t columns, std::uint32_t rows, int a, int b, int c)
{
    // The closed form for the length of one strip set, where X and Z are the cells along each side
    // at the tile's own step. For a = b = c = 0 on 64 x 64 cells it gives 2 * 64 * 66 - 2 = 8446:
    // 64 rows of 130 indices and 63 joins of 2. The shifts by a - b and a - c are reached just
    // when a is the larger.
    const auto X = static_cast<std::int64_t>(columns >> a);
    const auto Z = static_cast<std::int64_t>(rows >> a);
    const auto pow2 = [](int n) { return static_cast<std::int64_t>(1) << n; };
    std::int64_t count = 0;
    if (a == b && a == c) {
        count = 2 * Z * (X + 2) - 2;
    } else if (a == b) {
        count = 2 * ((Z - 1) * (X + 1) + Z) - 2 + (a < c ? 2 * X + 1 : 2 * pow2(a - c) * X + 1);
    } else if (a == c) {
        count = 2 * (X + 1) * Z + (a < b ? 2 * Z + 1 : 2 * pow2(a - b) * Z + 1);
    } else {
        count = 2 * ((Z - 1) * X + Z) - 2;
        if (a < c)
            count += 2 * X + (a < b ? 2 * Z - 1 : 2 * pow2(a - b) * Z - 1);
        else
            count += 2 * pow2(a - c) * X + 1 + (a < b ? 2 * Z - 3 : 2 * pow2(a - b) * Z);
    }
    return static_cast<std::uint32_t>(count);
}

namespace {

// Emits the strips of one set into out.
class CStripWriter {
public:
    CStripWriter(std::vector<std::uint16_t>& out, std::uint32_t columns) : m_out(out), m_n(static_cast<int>(columns)) {}
    void Put(int x, int z) { m_out.push_back(static_cast<std::uint16_t>(z * (m_n + 1) + x)); }
    // Repeating an index makes triangles without area, which join strips invisibly. Something must
    // have been written before.
    void RepeatLast() { m_out.push_back(m_out.back()); }

    // Rows 0 .. height - e, columns 0 .. width, at step e, joined by
    // degenerate pairs.
    void Grid(int width, int height, int e)
    {
        for (int z = 0; z < height; z += e) {
            if (z != 0) {
                // Repeats the last vertex of the finished row and the first of the next. Two extra
                // indices keep the count even, so the winding of the next row does not flip.
                Put(width, z);
                Put(0, z);
            }
            for (int x = 0; x <= width; x += e) {
                Put(x, z);
                Put(x, z + e);
            }
        }
    }

    // The band between an own line at step e and the neighbour's edge at
    // step h, as pairs along the edge (u = 0 .. length). own(u) and
    // edge(u) put the vertices at u; lastOwn is the largest u the own line
    // may use (length, or length - e where the far end belongs to the other
    // edge); firstOwn the smallest. Against a finer edge, the own segment
    // starting at corner is the corner cell, a fan around one own vertex:
    // its first two triangles share the edge vertices in a row (the middle
    // triangle between them has no area) instead of returning to the own
    // vertex after each.
    template <typename Own, typename Edge>
    void Band(int length, int e, int h, int firstOwn, int lastOwn, bool endSingle, Own own, Edge edge,
              bool skipFirstEdge = false, int corner = -1)
    {
        // Callers leave out h equal to e, as such an edge is covered by Grid. In the finer branch
        // e is therefore at least 2 and e / 2 is not zero.
        if (h > e) {
            // A coarser edge: each own vertex with the nearer end of the
            // edge segment it lies in.
            for (int u = firstOwn; u <= std::min(lastOwn, length - e); u += e) {
                // With e = 1 and h = 4, own vertex 1 pairs with edge vertex 0, while 2 and 3 pair
                // with 4. Just the neighbour's own vertices are used on the edge, so no crack
                // opens.
                const int x0 = u / h * h;
                own(u);
                edge(u - x0 < h / 2 ? x0 : x0 + h);
            }
            if (endSingle) own(std::min(length, lastOwn));
        } else {
            // A finer edge: each edge vertex with the nearer end of the own
            // segment it lies in.
            for (int u = 0; u < length; u += e)
                for (int t = 0; t < e; t += h) {
                    if (!(skipFirstEdge && u == 0 && t == 0)) edge(u + t);
                    if (u == corner && t <= h) continue;
                    // With e = 4 and h = 1, edge vertices 0 and 1 pair with own vertex 0, and 2
                    // and 3 with own vertex 4. The clamp holds the own line back where its end
                    // lies on the other edge.
                    own(std::clamp(t < e / 2 ? u : u + e, firstOwn, lastOwn));
                }
            if (endSingle) edge(length);
        }
    }

private:
    std::vector<std::uint16_t>& m_out;
    int m_n;
};

}  // namespace

// Builds one strip for each combination of own level a, level b across the +x edge and level c
// across the +z edge: 343 sets for 7 levels. The -x and -z edges stay at the own step, so matching
// there falls to the tile on that side, through its own +x or +z band.
void CStatisticalWaterTile::BuildIndexSets(std::uint32_t levels)
{
    m_nLevels = levels;
    m_ranges.assign(static_cast<std::size_t>(levels) * levels * levels, SLodIndexRange{});
    m_indices.clear();
    const int N = static_cast<int>(m_nColumns), M = static_cast<int>(m_nRows);
    const auto vertexCount = static_cast<std::uint32_t>((N + 1) * (M + 1));
    CStripWriter w(m_indices, m_nColumns);
    const auto L = static_cast<int>(levels);
    try {
        for (int a = 0; a < L; ++a)
            for (int b = 0; b < L; ++b)
                for (int c = 0; c < L; ++c) {
                    const auto begin = static_cast<std::uint32_t>(m_indices.size());
                    const int e = 1 << a, hb = 1 << b, hc = 1 << c;
                    // The +z edge (row M) against row M - e, along x; the +x
                    // edge (column N) against column N - e, from z = M down.
                    auto zOwn = [&](int u) { w.Put(u, M - e); };
                    auto zEdge = [&](int u) { w.Put(u, M); };
                    auto xOwn = [&](int u) { w.Put(N - e, M - u); };
                    auto xEdge = [&](int u) { w.Put(N, M - u); };
                    if (a == b && a == c) {
                        w.Grid(N, M, e);
                    } else if (a == b) {
                        w.Grid(N, M - e, e);
                        // Doubling the grid's last vertex and the band's first joins the two
                        // strips. The band opens with an own vertex against a coarser edge and
                        // with an edge vertex against a finer one, and the choice below follows
                        // that.
                        w.RepeatLast();
                        if (hc > e)
                            zOwn(0);
                        else
                            zEdge(0);
                        w.Band(N, e, hc, 0, N, true, zOwn, zEdge);
                    } else if (a == c) {
                        w.Grid(N - e, M, e);
                        w.RepeatLast();
                        if (hb > e)
                            xOwn(0);
                        else
                            xEdge(0);
                        w.Band(M, e, hb, 0, M, true, xOwn, xEdge);
                    } else {
                        // The corner cell: the +z band ends on (N, M) next to
                        // (N - e, M - e), where the +x band goes on.
                        w.Grid(N - e, M - e, e);
                        w.RepeatLast();
                        if (hc > e)
                            zOwn(0);
                        else
                            zEdge(0);
                        // The corner cell's fan opens the band of the finer
                        // edge: the last segment of +z, the first of +x.
                        const int zCorner = hb > e ? N - e : -1;
                        const int xCorner = hc > e ? 0 : -1;
                        const bool zEndSingle = hc < e;
                        w.Band(N, e, hc, 0, N - e, zEndSingle, zOwn, zEdge, false, zCorner);
                        // Starts one step along, since the own line's first point would lie on the
                        // +z edge. The shared corner (N, M) was the last vertex of the band
                        // before, so it is not put again.
                        w.Band(M, e, hb, e, M, true, xOwn, xEdge, true, xCorner);
                    }
                    // Degenerate repeats up to the closed form's count.
                    const std::uint32_t want = IndexCount(m_nColumns, m_nRows, a, b, c);
                    while (m_indices.size() < begin + want) w.RepeatLast();
                    // Counted from what was really written, so the range matches the buffer. A
                    // strip of n indices has n - 2 triangles: 8446 indices make 8444.
                    const auto count = static_cast<std::uint32_t>(m_indices.size()) - begin;
                    m_ranges[(static_cast<std::size_t>(a) * L + static_cast<std::size_t>(b)) * L +
                             static_cast<std::size_t>(c)] =
                        SLodIndexRange{begin, count - 2, begin + count, 0, vertexCount, vertexCount};
                }
    } catch (...) {
        // An empty list tells Init that the build failed.
        m_indices.clear();
    }
}

// Uses the same order as BuildIndexSets: own level, +x neighbour, +z neighbour. Each must be from
// 0 to one below the number of levels; nothing is checked here.
const SLodIndexRange& CStatisticalWaterTile::GetRange(int a, int b, int c) const
{
    const std::size_t L = m_nLevels;
    return m_ranges[(static_cast<std::size_t>(a) * L + static_cast<std::size_t>(b)) * L + static_cast<std::size_t>(c)];
}
