// The choppy water tile: its random numbers, spectra, periodic surface,
// detail-level strips and height walk.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>
#include <random>
#include <set>

#include "win32/crt_rand.h"
#include "world/sea/statisticaltile.h"

namespace {

constexpr float kSize = 6000.0f;

// Wind runs along x and z, and the same size is used for both sides of the tile, so a bad size
// reaches both fields. The 980 and 1e-6 are the gravity and amplitude that the amplitude test
// passes to Phillips again, so the two places must change together.
SChoppyWaterTileDesc Desc(float windX, float windZ, float choppiness, float size = kSize)
{
    return SChoppyWaterTileDesc{64, 64, size, 0.0f, size, 0.0f, windX, 0.0f, windZ, 0.0f, 980.0f, 1e-6f, choppiness, 3};
}

// A tile with the noise drawn from a known seed.
void Seeded(CChoppyWaterTile& tile, const SChoppyWaterTileDesc& desc, unsigned seed)
{
    // An ASSERT needs a function returning void, and a failure leaves this helper only, not the
    // test that called it.
    ASSERT_TRUE(tile.Init(desc));
    // Seeding comes after Init and directly before the noise, so the noise depends on the seed
    // alone, whatever Init has drawn.
    crt_srand(seed);
    tile.RegenerateNoise();
}

TEST(WaterTile, RefusesSizesTheTransformsCannotServe)
{
    // Each case spoils one value of a description that is otherwise accepted (64, 64, 3 levels,
    // kSize), so a refusal points at that value.
    struct SCase {
        std::uint32_t columns, rows, levels;
        float size;
    } cases[] = {{32, 64, 3, kSize}, {64, 128, 3, kSize}, {64, 64, 0, kSize}, {64, 64, 3, 0.0f}, {64, 64, 3, -5.0f}};
    for (const SCase& c : cases) {
        CChoppyWaterTile tile;
        SChoppyWaterTileDesc d = Desc(1000.0f, 0.0f, 1.0f, c.size);
        d.columns = c.columns;
        d.rows = c.rows;
        d.levels = c.levels;
        EXPECT_FALSE(tile.Init(d)) << c.columns << " " << c.rows << " " << c.levels << " " << c.size;
    }
}

TEST(WaterTile, GaussianPairsCacheTheSecondValueWhichBecomesTheRealPart)
{
    CChoppyWaterTile tile;
    ASSERT_TRUE(tile.Init(Desc(1000.0f, 0.0f, 1.0f)));
    // The polar method by hand from the same generator.
    auto draw = []() {
        for (;;) {
            // Maps a raw draw of 0 to -1 and 32767 to about 1. u must be drawn before v, or the
            // pairs come out swapped against the tile's.
            const float u = 2.0f * static_cast<float>(crt_rand()) * (1.0f / 32767.0f) - 1.0f;
            const float v = 2.0f * static_cast<float>(crt_rand()) * (1.0f / 32767.0f) - 1.0f;
            const float s = u * u + v * v;
            // Points outside the unit circle are drawn again, and s = 0 is refused because the
            // logarithm and the division both fail there. For s = 0.5 the factor is sqrt(2 * 0.693
            // / 0.5), about 1.665.
            if (s < 1.0f && s > 0.0f) {
                const float f = std::sqrt(-2.0f * std::log(s) / s);
                return std::make_pair(u * f, v * f);
            }
        }
    };
    crt_srand(11);
    const auto first = draw();
    const auto second = draw();
    // The raw number that follows two accepted pairs. It is compared at the end to show that four
    // Gaussian values used up exactly those draws, rejected ones included.
    const int after = crt_rand();
    crt_srand(11);
    tile.RegenerateNoise();
    // Element 0: the first pair's second value is the real part.
    EXPECT_FLOAT_EQ(tile.GetNoise(0)[0], first.second);
    // Gaussian hands out u * f first and keeps v * f, so the imaginary part is filled before the
    // real part.
    EXPECT_FLOAT_EQ(tile.GetNoise(0)[1], first.first);
    EXPECT_FLOAT_EQ(tile.GetNoise(1)[0], second.second);
    EXPECT_FLOAT_EQ(tile.GetNoise(1)[1], second.first);
    // The cached value costs no draw.
    crt_srand(11);
    // This works only if the noise left no cached value behind. Two values per element use up
    // whole pairs, so the first call after reseeding draws afresh.
    EXPECT_FLOAT_EQ(tile.Gaussian(), first.first);
    EXPECT_FLOAT_EQ(tile.Gaussian(), first.second);
    EXPECT_FLOAT_EQ(tile.Gaussian(), second.first);
    EXPECT_FLOAT_EQ(tile.Gaussian(), second.second);
    EXPECT_EQ(crt_rand(), after);
}

// The Phillips value of a wave vector, in double precision.
double Phillips(double kx, double kz, double wx, double wz, double A, double g, double cutoff)
{
    // A zero wave vector or zero wind would divide by zero below, so callers must pass neither.
    // The centre element is checked on its own for that reason.
    const double k2 = kx * kx + kz * kz;
    const double w2 = wx * wx + wz * wz;
    const double L = w2 / g;
    const double kw = kx * wx + kz * wz;
    // kw * kw / (k2 * w2) is the squared cosine between wave and wind: 1 along the wind, 0 across
    // it, and the same for a wave running against it. The last factor damps waves that are short
    // compared with the cutoff.
    return A * std::exp(-1.0 / (k2 * L * L)) / (k2 * k2) * kw * kw / (k2 * w2) * std::exp(-k2 * cutoff * cutoff);
}

TEST(WaterTile, InitialAmplitudesAreTheNoiseTimesTheRootOfThePhillipsValue)
{
    CChoppyWaterTile tile;
    Seeded(tile, Desc(700.0f, 300.0f, 1.0f), 5);
    // The cutoff is large enough to show in the samples: one step from the centre the last factor
    // of Phillips is about 0.989, at (40, 20) about 0.10.
    tile.SetSmallWaveCutoff(100.0f, true);
    const double step = 2.0 * std::numbers::pi / kSize;
    for (const auto& [i, j] : std::vector<std::pair<int, int>>{{33, 32}, {40, 20}, {10, 50}, {32, 40}}) {
        // Elements lie row by row with the zero wave vector at (32, 32). The pair (40, 20) is
        // element 1320 with the wave vector (8, -12) steps. The pair (10, 50) runs against the
        // wind, since -22 * 700 + 18 * 300 = -10000, and must still have its full value.
        const int e = j * 64 + i;
        const double p = Phillips((i - 32) * step, (j - 32) * step, 700.0, 300.0, 1e-6, 980.0, 100.0);
        // Both parts of the noise have variance 1, so its squared length averages 2. Dividing by
        // the root of 2 makes the mean squared amplitude equal to p.
        const double scale = std::sqrt(p) / std::sqrt(2.0);
        EXPECT_NEAR(tile.GetInitialAmplitude(e)[0], tile.GetNoise(e)[0] * scale, 1e-4 * scale + 1e-12) << i << "," << j;
        EXPECT_NEAR(tile.GetInitialAmplitude(e)[1], tile.GetNoise(e)[1] * scale, 1e-4 * scale + 1e-12) << i << "," << j;
    }
    // The zero wave vector has no amplitude.
    EXPECT_EQ(tile.GetInitialAmplitude(32 * 64 + 32)[0], 0.0f);
}

TEST(WaterTile, SettingsThatKeepOrSwitchOffParts)
{
    CChoppyWaterTile tile;
    Seeded(tile, Desc(1000.0f, 0.0f, 1.0f), 9);
    // A negative cutoff must become zero before it is squared; squaring it as given would store 9.
    tile.SetSmallWaveCutoff(-3.0f, false);
    EXPECT_EQ(tile.GetCutoff(), 0.0f);
    EXPECT_EQ(tile.GetCutoffSquared(), 0.0f);

    // Model 2 keeps the amplitudes whatever else changes.
    const int e = 20 * 64 + 40;
    const float before = tile.GetInitialAmplitude(e)[0];
    // A zero amplitude would make the comparison below hold for nothing.
    ASSERT_NE(before, 0.0f);
    tile.SetSpectrumModel(2, true);
    // Five times the amplitude would scale a Phillips amplitude by the root of 5, about 2.24, so a
    // rebuild under model 2 would be noticed.
    tile.SetAmplitude(5e-6f, true);
    EXPECT_EQ(tile.GetInitialAmplitude(e)[0], before);

    // Counter-wind waves: wind along +x. Column 20 points against it,
    // column 44 along it, column 32 across it.
    struct SCase {
        std::uint32_t model;
        int column;
        bool zeroWithoutCounterWind;
    } cases[] = {{0, 20, true}, {0, 44, false}, {0, 32, false}, {1, 20, false}, {1, 44, false}};
    for (const SCase& c : cases) {
        tile.SetSpectrumModel(c.model, false);
        // Row 40 gives the vector a z part, so column 32 is a wave across the wind and not the
        // zero vector. Column 20 is -12 steps along x, column 44 is +12.
        const D3DXVECTOR4 k = tile.WaveVector(c.column, 40);
        tile.SetCounterWindWaves(1, false);
        const float with = tile.Spectrum(k);
        tile.SetCounterWindWaves(0, false);
        const float without = tile.Spectrum(k);
        if (c.zeroWithoutCounterWind) {
            EXPECT_GT(with, 0.0f) << c.model << " " << c.column;
            EXPECT_EQ(without, 0.0f) << c.model << " " << c.column;
        } else {
            EXPECT_EQ(without, with) << c.model << " " << c.column;
        }
    }
}

TEST(WaterTile, RepeatsAfterItsPeriodAndAcrossItsEdges)
{
    CChoppyWaterTile tile;
    Seeded(tile, Desc(1500.0f, 800.0f, 2.0f), 3);
    tile.SetRepeatPeriod(8.0f, true);
    tile.Update(1.5f);
    // Taken as a copy, because the next Update writes new vertices and the surface would otherwise
    // be compared with itself.
    const std::vector<SWaterVertex> first = tile.GetVertices();
    // 1.5, 8 and 9.5 are all exact in float, so the two times lie exactly one period apart and the
    // heights can be compared for equality.
    tile.Update(9.5f);
    const std::vector<SWaterVertex>& later = tile.GetVertices();
    ASSERT_EQ(first.size(), 65u * 65u);
    for (std::size_t v = 0; v < first.size(); ++v) {
        ASSERT_EQ(first[v].y, later[v].y) << v;
        ASSERT_EQ(first[v].x, later[v].x) << v;
    }
    float top = 0.0f;
    for (const SWaterVertex& v : first) top = std::max(top, std::fabs(v.y));
    EXPECT_GT(top, 0.0f);
    // The tile's maximum belongs to the update at 9.5 while top comes from 1.5; they agree because
    // the two surfaces are the same.
    EXPECT_EQ(tile.GetMaxAbsHeight(), top);

    const auto& v = tile.GetVertices();
    for (int j = 0; j <= 64; ++j) {
        // a and b are the ends of row j, c and d the ends of column j. For j = 3 these are
        // vertices 195, 259, 3 and 4163. Opposite ends share their displacement and differ by one
        // tile size along a single axis, so tiles laid side by side close without a gap.
        const SWaterVertex& a = v[static_cast<std::size_t>(j) * 65];
        const SWaterVertex& b = v[static_cast<std::size_t>(j) * 65 + 64];
        const SWaterVertex& c = v[static_cast<std::size_t>(j)];
        const SWaterVertex& d = v[64u * 65 + static_cast<std::size_t>(j)];
        EXPECT_FLOAT_EQ(b.x, a.x + kSize);
        EXPECT_EQ(b.y, a.y);
        EXPECT_EQ(b.z, a.z);
        EXPECT_FLOAT_EQ(d.z, c.z + kSize);
        EXPECT_EQ(d.y, c.y);
        EXPECT_EQ(d.x, c.x);
    }
    // Displaced: the choppiness moves the vertices off the grid.
    EXPECT_NE(v[65 * 10 + 10].x, -kSize / 2 + 10 * kSize / 64);
}

TEST(WaterTile, TheSurfaceAgreesAcrossStrategies)
{
    std::vector<std::vector<SWaterVertex>> results;
    for (int s = 0; s < 3; ++s) {
        CChoppyWaterTile tile;
        // Every pass builds a new tile from the same seed, so the transform is the only difference
        // between the results. It is replaced before Update, which needs it.
        Seeded(tile, Desc(1200.0f, -500.0f, 1.5f), 21);
        if (s == 1) tile.SetFft(std::make_unique<CRadix2DitFft>());
        if (s == 2) tile.SetFft(std::make_unique<CRadix2DitFft64>());
        tile.Update(3.25f);
        results.push_back(tile.GetVertices());
    }
    float top = 0.0f;
    for (const SWaterVertex& v : results[0]) top = std::max(top, std::fabs(v.y));
    ASSERT_GT(top, 0.0f);
    for (int s = 1; s < 3; ++s)
        for (std::size_t v = 0; v < results[0].size(); ++v) {
            // Rounding errors in the heights grow with the waves, so this tolerance follows the
            // highest one. Positions reach thousands of units and normals stay within 1, so those
            // get fixed tolerances.
            ASSERT_NEAR(results[s][v].y, results[0][v].y, 1e-4f * top) << s << " " << v;
            ASSERT_NEAR(results[s][v].x, results[0][v].x, 1e-2f) << s << " " << v;
            ASSERT_NEAR(results[s][v].nx, results[0][v].nx, 1e-4f) << s << " " << v;
        }
}

// ---------------------------------------------------------------------------
// Detail levels

TEST(WaterTileLevels, EverySetHasTheCountOfTheClosedForm)
{
    CChoppyWaterTile tile;
    ASSERT_TRUE(tile.Init(Desc(1000.0f, 0.0f, 1.0f)));
    ASSERT_EQ(tile.GetLevelCount(), 3u);
    // Worked by hand from the counts of each shape (X = Z = 64 >> a).
    struct SCase {
        // a is the patch's own level, b that of its +x neighbour and c that of its +z neighbour.
        // With equal levels each of the Z strips has 2 (X + 1) indices, and 2 more join it to the
        // next strip: 64 * 130 + 63 * 2 = 8446.
        int a, b, c;
        std::uint32_t count;
    } cases[] = {
        {0, 0, 0, 8446},  // 2 Z (X + 2) - 2
        {1, 1, 1, 2174},
        {2, 2, 2, 574},
        {0, 0, 1, 2 * (63 * 65 + 64) - 2 + 129},  // coarser +z neighbour
        {1, 1, 0, 2 * (31 * 33 + 32) - 2 + 2 * 2 * 32 + 1},
        {0, 2, 0, 2 * 65 * 64 + 129},
        {2, 0, 2, 2 * 17 * 16 + 2 * 4 * 16 + 1},
        {0, 1, 2, 2 * (63 * 64 + 64) - 2 + 128 + 127},
        // A finer +x neighbour beside a coarser +z one and the other way
        // round: the corner cell's fan fits the closed form too.
        {1, 0, 2, 2 * (31 * 32 + 32) - 2 + 64 + 2 * 2 * 32 - 1},
        {1, 2, 0, 2 * (31 * 32 + 32) - 2 + 2 * 2 * 32 + 1 + 64 - 3},
        {2, 1, 0, 2 * (15 * 16 + 16) - 2 + 2 * 4 * 16 + 1 + 2 * 2 * 16},
    };
    std::uint32_t total = 0;
    for (const SCase& c : cases) {
        const SLodIndexRange& r = tile.GetRange(c.a, c.b, c.c);
        EXPECT_EQ(r.end - r.first, c.count) << c.a << c.b << c.c;
        // A strip of n indices makes n - 2 triangles, with the flat ones at the joins counted too.
        EXPECT_EQ(r.primitives, c.count - 2) << c.a << c.b << c.c;
        EXPECT_EQ(r.vertices, 65u * 65u);
        EXPECT_EQ(r.minVertex, 0u);
    }
    for (const SLodIndexRange& r : tile.GetRanges()) {
        // The sets follow one another without gap or overlap, so each must begin where the one
        // before it ended.
        EXPECT_EQ(r.first, total);
        total = r.end;
    }
    // Every set has the closed form's count.
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b)
            for (int c = 0; c < 3; ++c) {
                const SLodIndexRange& r = tile.GetRange(a, b, c);
                EXPECT_EQ(r.end - r.first, CStatisticalWaterTile::IndexCount(64, 64, a, b, c)) << a << b << c;
            }
    EXPECT_EQ(total, tile.GetIndexCount());
    EXPECT_EQ(tile.GetRange(0, 0, 0).first, 0u);
}

// The strips of a set as triangles of grid points.
struct SCell {
    int x, z;
    bool operator<(const SCell& o) const { return x != o.x ? x < o.x : z < o.z; }
};

TEST(WaterTileLevels, EverySetCoversThePatchOnceAndMeetsItsNeighboursOnTheirVertices)
{
    CChoppyWaterTile tile;
    ASSERT_TRUE(tile.Init(Desc(1000.0f, 0.0f, 1.0f)));
    const auto& idx = tile.GetIndices();
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b)
            for (int c = 0; c < 3; ++c) {
                SCOPED_TRACE(::testing::Message() << "set " << a << b << c);
                const SLodIndexRange& r = tile.GetRange(a, b, c);
                double area = 0.0;
                std::set<SCell> used;
                for (std::uint32_t i = r.first; i + 2 < r.end; ++i) {
                    SCell p[3];
                    // Turns a vertex index back into column and row: 259 is column 64 of row 3.
                    for (int k = 0; k < 3; ++k) p[k] = {idx[i + k] % 65, idx[i + k] / 65};
                    // Twice the signed area. Its sign alternates along a strip, hence the absolute
                    // value below. Joining triangles give exactly zero and are skipped, so that
                    // their points do not count as used on an edge.
                    const double twice = (p[1].x - p[0].x) * (p[2].z - p[0].z) - (p[2].x - p[0].x) * (p[1].z - p[0].z);
                    if (twice == 0.0) continue;
                    area += std::fabs(twice) / 2.0;
                    for (const SCell& q : p) used.insert(q);
                }
                // No hole and no overlap: the areas add up to the patch.
                EXPECT_DOUBLE_EQ(area, 64.0 * 64.0);
                // On each edge exactly the vertices of the level drawn on the
                // other side of it: -x and -z at the patch's own level, +x at
                // the level of b, +z at the level of c.
                auto edge = [&](bool xEdge, int line, int level) {
                    std::set<int> got, want;
                    for (const SCell& q : used)
                        if ((xEdge ? q.x : q.z) == line) got.insert(xEdge ? q.z : q.x);
                    // Level 2 steps by 4 and wants the 17 points 0, 4, up to 64. An extra point
                    // fails just as a missing one does, since either would open a crack against
                    // the neighbour.
                    for (int t = 0; t <= 64; t += 1 << level) want.insert(t);
                    return got == want;
                };
                // The -x and -z edges must not depend on b or c: a shared edge is fitted only by
                // the patch that has it on its +x or +z side.
                EXPECT_TRUE(edge(true, 0, a)) << "-x";
                EXPECT_TRUE(edge(false, 0, a)) << "-z";
                EXPECT_TRUE(edge(true, 64, b)) << "+x";
                EXPECT_TRUE(edge(false, 64, c)) << "+z";
            }
}

// ---------------------------------------------------------------------------
// Height queries

TEST(WaterTileHeights, UndisplacedVerticesAndThePeriodicContinuation)
{
    CChoppyWaterTile tile;
    // With zero choppiness the vertices stay on their grid points, so a height query can be
    // compared with a vertex directly.
    Seeded(tile, Desc(1500.0f, 400.0f, 0.0f), 17);
    tile.Update(2.0f);
    const float dx = kSize / 64;
    const auto& v = tile.GetVertices();
    for (const auto& [i, j] : std::vector<std::pair<int, int>>{{0, 0}, {5, 9}, {63, 1}, {31, 62}}) {
        D3DXVECTOR4 n;
        // Positions count from the first column and row: i = 5 asks at 5 * 93.75 = 468.75 and
        // expects column 5.
        const float h = tile.GetHeightAt(i * dx, j * dx, &n);
        EXPECT_NEAR(h, v[static_cast<std::size_t>(j) * 65 + static_cast<std::size_t>(i)].y, 1e-3f) << i << "," << j;
        EXPECT_NEAR(n.x * n.x + n.y * n.y + n.z * n.z, 1.0f, 1e-4f);
        EXPECT_GT(n.y, 0.0f);
    }
    // Far outside, on both sides: the same surface.
    const float x = 1234.5f, z = 987.25f;
    const float here = tile.GetHeightAt(x, z, nullptr);
    // The shifts are whole tile sizes, 42000 and -18000 here, so only the wrapping back into the
    // tile can change the answer.
    EXPECT_NEAR(tile.GetHeightAt(x + 7 * kSize, z - 3 * kSize, nullptr), here, 1e-2f);
    EXPECT_NEAR(tile.GetHeightAt(x - 11 * kSize, z + 5 * kSize, nullptr), here, 1e-2f);
    // Between vertices the answer lies between the corner heights.
    const float mid = tile.GetHeightAt(5.5f * dx, 9.25f * dx, nullptr);
    // The point lies in the cell of columns 5 to 6 and rows 9 to 10. Interpolating between its
    // corners cannot leave their range, apart from rounding.
    float lo = 1e30f, hi = -1e30f;
    for (int di = 0; di <= 1; ++di)
        for (int dj = 0; dj <= 1; ++dj) {
            const float y = v[static_cast<std::size_t>(9 + dj) * 65 + static_cast<std::size_t>(5 + di)].y;
            lo = std::min(lo, y);
            hi = std::max(hi, y);
        }
    EXPECT_GE(mid, lo - 1e-3f);
    EXPECT_LE(mid, hi + 1e-3f);
}

TEST(WaterTileHeights, NonFinitePositionsAnswerTheFlatSea)
{
    CChoppyWaterTile tile;
    Seeded(tile, Desc(1500.0f, 400.0f, 1.0f), 17);
    tile.Update(1.0f);
    const float nan = std::nanf(""), inf = INFINITY;
    for (const auto& [x, z] :
         std::vector<std::pair<float, float>>{{nan, 0.0f}, {0.0f, nan}, {inf, 1.0f}, {-inf, inf}}) {
        // Filled with nines so that a normal left unwritten would be noticed.
        D3DXVECTOR4 n(9, 9, 9, 9);
        EXPECT_EQ(tile.GetHeightAt(x, z, &n), 0.0f);
        EXPECT_EQ(n.x, 0.0f);
        EXPECT_EQ(n.y, 1.0f);
        EXPECT_EQ(n.z, 0.0f);
        EXPECT_EQ(n.w, 0.0f);
    }
}

// Random winds, sizes, times, choppiness and positions: every walk ends
// with a finite height within the surface's range and a unit normal.
TEST(WaterTileHeights, EveryWalkEndsOnTheSurface)
{
    // A fixed seed repeats the same rounds on every run. Adding or removing a draw shifts all the
    // values after it.
    std::mt19937 rng(77);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int round = 0; round < 24; ++round) {
        const float angle = unit(rng) * 6.2831853f;
        const float speed = 500.0f + unit(rng) * 20000.0f;
        const float size = 3000.0f + unit(rng) * 60000.0f;
        // Every fourth round takes any choppiness up to 40, to fold the surface hard. The others
        // tie it to the wind: 1 at a speed of 500, about 6.4 at 20500.
        const float choppiness = round % 4 == 0 ? 40.0f * unit(rng) : std::sqrt(0.002f * speed);
        CChoppyWaterTile tile;
        Seeded(tile, Desc(speed * std::cos(angle), speed * std::sin(angle), choppiness, size),
               static_cast<unsigned>(round));
        // Simplifies to (0.2 / size) squared, about 1.1e-9 for a size of 6000, so larger tiles get
        // a smaller amplitude. It must be set before Update, which builds the surface from it.
        tile.SetAmplitude(std::pow(1200.0f * size / 6000.0f / (size * size), 2.0f), true);
        tile.Update(unit(rng) * 1000.0f);
        const float top = tile.GetMaxAbsHeight();
        for (int p = 0; p < 200; ++p) {
            // Positions reach ten tile sizes to either side, so most walks begin outside the tile
            // and need the periodic continuation.
            const float x = (unit(rng) - 0.5f) * 20.0f * size;
            const float z = (unit(rng) - 0.5f) * 20.0f * size;
            D3DXVECTOR4 n;
            const float h = tile.GetHeightAt(x, z, &n);
            ASSERT_TRUE(std::isfinite(h)) << round << " " << x << " " << z;
            // A point on a triangle cannot be higher than its highest corner, so the largest
            // vertex height bounds every answer. The slack covers rounding, also when the sea is
            // nearly flat.
            ASSERT_LE(std::fabs(h), top * 1.001f + 1e-3f) << round;
            ASSERT_NEAR(n.x * n.x + n.y * n.y + n.z * n.z, 1.0f, 1e-3f) << round;
        }
    }
}

}  // namespace
