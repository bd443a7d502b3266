// The transform strategies against a double-precision DFT of random data,
// their round trip and impulse, the general strategy's refusals, and the
// choice by processor.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

#include "backend/backend.h"
#include "win32/sysinfo.h"
#include "world/sea/fft.h"

namespace {

using Complex = std::complex<double>;

// Each test calls make for a transform of its own, so no work state inside one object carries over
// between tests.
struct SStrategy {
    const char* name;
    std::function<std::unique_ptr<CFft>()> make;
};

// The names end up in the test names, where a hyphen becomes an underscore. A new entry needs a
// name that stays unique after that change, since gtest refuses duplicates.
const SStrategy kStrategies[] = {
    {"fftw", [] { return std::unique_ptr<CFft>(new CFftwFft); }},
    {"radix2", [] { return std::unique_ptr<CFft>(new CRadix2DitFft); }},
    {"radix2-64", [] { return std::unique_ptr<CFft>(new CRadix2DitFft64); }},
};

// A fixed seed repeats the same data on each run of a build. The numbers are drawn as floats, so
// Split narrows them back without loss and the round trip is measured against the exact input. The
// order in which the two draws of a pair are made is up to the compiler, and no test relies on it.
std::vector<Complex> RandomData(std::size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(-1.0f, 1.0f);
    std::vector<Complex> v(n);
    for (Complex& c : v) c = Complex(d(rng), d(rng));
    return v;
}

// The textbook sums, in double precision.
std::vector<Complex> Dft1D(const std::vector<Complex>& x, int sign)
{
    const std::size_t n = x.size();
    std::vector<Complex> out(n);
    // The product k * j is reduced modulo n before it becomes an angle: whole turns change
    // nothing, and a small angle keeps std::polar exact. With n = 64, k = j = 63 gives 3969 % 64 =
    // 1, so 1/64 of a turn instead of 62 turns and a bit.
    for (std::size_t k = 0; k < n; ++k)
        for (std::size_t j = 0; j < n; ++j)
            out[k] += x[j] * std::polar(1.0, sign * 2.0 * std::numbers::pi * static_cast<double>(k * j % n) /
                                                 static_cast<double>(n));
    // Only the inverse is scaled, by 1/n. Dft2D runs this once along the rows and once along the
    // columns, so a 64 x 64 inverse is divided by 4096 in all.
    if (sign > 0)
        for (Complex& c : out) c /= static_cast<double>(n);
    return out;
}

// The two-dimensional sum separates into one-dimensional ones: first every row in place, then
// every column of that result. Data is row-major, with point (r, c) at r * columns + c.
std::vector<Complex> Dft2D(const std::vector<Complex>& x, int rows, int columns, int sign)
{
    std::vector<Complex> out(x);
    for (int r = 0; r < rows; ++r) {
        std::vector<Complex> row(out.begin() + r * columns, out.begin() + (r + 1) * columns);
        row = Dft1D(row, sign);
        std::copy(row.begin(), row.end(), out.begin() + r * columns);
    }
    for (int c = 0; c < columns; ++c) {
        std::vector<Complex> column(static_cast<std::size_t>(rows));
        for (int r = 0; r < rows; ++r)
            column[static_cast<std::size_t>(r)] = out[static_cast<std::size_t>(r * columns + c)];
        column = Dft1D(column, sign);
        for (int r = 0; r < rows; ++r)
            out[static_cast<std::size_t>(r * columns + c)] = column[static_cast<std::size_t>(r)];
    }
    return out;
}

void Split(const std::vector<Complex>& v, std::vector<float>& re, std::vector<float>& im)
{
    re.resize(v.size());
    im.resize(v.size());
    for (std::size_t i = 0; i < v.size(); ++i) {
        re[i] = static_cast<float>(v[i].real());
        im[i] = static_cast<float>(v[i].imag());
    }
}

// Largest difference over the largest magnitude of the expected values.
double RelativeError(const std::vector<Complex>& want, const std::vector<float>& re, const std::vector<float>& im)
{
    // The error is taken against the peak and not point by point, so an expected value near zero
    // cannot blow it up. At least one expected value must be nonzero; otherwise the quotient is
    // NaN or infinite and the callers' EXPECT_LT fails.
    double top = 0.0, worst = 0.0;
    for (std::size_t i = 0; i < want.size(); ++i) {
        top = std::max(top, std::abs(want[i]));
        worst = std::max(worst, std::abs(want[i] - Complex(re[i], im[i])));
    }
    return worst / top;
}

class FftStrategyTest : public ::testing::TestWithParam<SStrategy> {};

TEST_P(FftStrategyTest, MatchesTheSumsInBothDirectionsAndDimensions)
{
    auto fft = GetParam().make();
    const auto one = RandomData(64, 1);
    const auto two = RandomData(64 * 64, 2);
    struct SCase {
        const char* what;
        const std::vector<Complex>* data;
        int sign;
    } cases[] = {{"1d forward", &one, -1}, {"1d inverse", &one, 1}, {"2d forward", &two, -1}, {"2d inverse", &two, 1}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<float> re, im;
        Split(*c.data, re, im);
        // The length alone tells the cases apart: 64 points are one dimension, 4096 are two.
        const bool twoD = c.data->size() == 64 * 64;
        if (twoD) {
            if (c.sign < 0)
                fft->Transform2D(re.data(), im.data(), 64, 64);
            else
                fft->InverseTransform2D(re.data(), im.data(), 64, 64);
        } else {
            if (c.sign < 0)
                fft->Transform1D(re.data(), im.data(), 64);
            else
                fft->InverseTransform1D(re.data(), im.data(), 64);
        }
        const auto want = twoD ? Dft2D(*c.data, 64, 64, c.sign) : Dft1D(*c.data, c.sign);
        EXPECT_LT(RelativeError(want, re, im), 1e-5);
    }
}

// Errors of the two directions that cancel out would pass here; the comparison with the sums,
// which takes each direction alone, catches those.
TEST_P(FftStrategyTest, ForwardThenInverseGivesTheInputBack)
{
    auto fft = GetParam().make();
    const auto data = RandomData(64 * 64, 3);
    std::vector<float> re, im;
    Split(data, re, im);
    fft->Transform2D(re.data(), im.data(), 64, 64);
    fft->InverseTransform2D(re.data(), im.data(), 64, 64);
    EXPECT_LT(RelativeError(data, re, im), 1e-5);
    std::vector<Complex> row(data.begin(), data.begin() + 64);
    Split(row, re, im);
    fft->Transform1D(re.data(), im.data(), 64);
    fft->InverseTransform1D(re.data(), im.data(), 64);
    EXPECT_LT(RelativeError(row, re, im), 1e-5);
}

// With only x[0] = 1, each output is 1 times exp(0), whatever its index. The ASSERTs stop at the
// first wrong point instead of reporting up to 4096 of them.
TEST_P(FftStrategyTest, AnImpulseAtZeroGivesAllOnes)
{
    auto fft = GetParam().make();
    for (int dims : {1, 2}) {
        const std::size_t n = dims == 1 ? 64 : 64 * 64;
        std::vector<float> re(n, 0.0f), im(n, 0.0f);
        re[0] = 1.0f;
        if (dims == 1)
            fft->Transform1D(re.data(), im.data(), 64);
        else
            fft->Transform2D(re.data(), im.data(), 64, 64);
        for (std::size_t i = 0; i < n; ++i) {
            ASSERT_NEAR(re[i], 1.0f, 1e-6f) << dims << "d at " << i;
            ASSERT_NEAR(im[i], 0.0f, 1e-6f) << dims << "d at " << i;
        }
    }
}

// gtest accepts only letters, digits and underscores in a test name, so "radix2-64" runs as
// "radix2_64".
INSTANTIATE_TEST_SUITE_P(Strategies, FftStrategyTest, ::testing::ValuesIn(kStrategies), [](const auto& info) {
    std::string name = info.param.name;
    for (char& ch : name)
        if (ch == '-') ch = '_';
    return name;
});

// The shapes put the bad length in either position, so both dimensions have to be checked before
// any work is done. The largest, 48 x 64 = 3072 points, fits the 4096-point buffers. Equality is
// exact because a forward and an inverse that both ran would nearly cancel and slip through a
// tolerance.
TEST(Radix2DitFft, OtherLengthsAndShapesLeaveTheDataAlone)
{
    CRadix2DitFft fft;
    struct SCase {
        int rows, columns;  // columns 0: one dimension of `rows` points
    } cases[] = {{48, 0}, {0, 0}, {48, 64}, {64, 48}, {0, 64}, {3, 4}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.rows << " x " << c.columns);
        const auto data = RandomData(64 * 64, 4);
        std::vector<float> re, im;
        Split(data, re, im);
        const std::vector<float> re0 = re, im0 = im;
        if (c.columns == 0) {
            fft.Transform1D(re.data(), im.data(), c.rows);
            fft.InverseTransform1D(re.data(), im.data(), c.rows);
        } else {
            fft.Transform2D(re.data(), im.data(), c.rows, c.columns);
            fft.InverseTransform2D(re.data(), im.data(), c.rows, c.columns);
        }
        EXPECT_EQ(re, re0);
        EXPECT_EQ(im, im0);
    }
    // A shape of powers of two that is not square is transformed.
    const auto data = RandomData(16 * 32, 5);
    std::vector<float> re, im;
    Split(data, re, im);
    fft.Transform2D(re.data(), im.data(), 16, 32);
    EXPECT_LT(RelativeError(Dft2D(data, 16, 32, -1), re, im), 1e-5);
}

// The table reverses six bits: 1 is 000001 and becomes 100000 = 32, 3 becomes 110000 = 48, 5
// becomes 101000 = 40, and 63 is its own mirror.
TEST(Radix2DitFft64, BitReversalTableStartsAsTheProcessorsDo)
{
    const int head[] = {0, 32, 16, 48, 8, 40};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(CRadix2DitFft64::BitReverse(i), head[i]);
    EXPECT_EQ(CRadix2DitFft64::BitReverse(63), 63);
}

TEST(FftChoice, FollowsTheReportedProcessor)
{
    struct SCase {
        int architecture;
        bool library;
    } cases[] = {{PROCESSOR_ARCHITECTURE_INTEL, true},
                 {PROCESSOR_ARCHITECTURE_AMD64, true},
                 {PROCESSOR_ARCHITECTURE_ARM64, false},
                 {PROCESSOR_ARCHITECTURE_ARM, false},
                 {PROCESSOR_ARCHITECTURE_UNKNOWN, false}};
    for (const SCase& c : cases) {
        // The change is a local of the loop body and ends with each turn, so the checks after the
        // loop see the processor that is reported without it.
        platform::ScopedBackendChange change([&](platform::Backend& b) { b.processorArchitecture = c.architecture; });
        SYSTEM_INFO info{};
        GetSystemInfo(&info);
        EXPECT_EQ(info.wProcessorArchitecture, c.architecture);
        auto fft = CreateFftForProcessor();
        // Both casts are checked so that each processor gets exactly the expected class: the
        // library on Intel and AMD64, the 64-point transform on the ARM kinds and on an unknown
        // processor. A plain CRadix2DitFft would fail one of the two.
        EXPECT_EQ(dynamic_cast<CFftwFft*>(fft.get()) != nullptr, c.library) << c.architecture;
        EXPECT_EQ(dynamic_cast<CRadix2DitFft64*>(fft.get()) != nullptr, !c.library) << c.architecture;
    }
    SYSTEM_INFO info{};
    GetSystemInfo(&info);
#if defined(__x86_64__)
    EXPECT_EQ(info.wProcessorArchitecture, PROCESSOR_ARCHITECTURE_AMD64);
#endif
    EXPECT_GE(info.dwNumberOfProcessors, 1u);
    EXPECT_GT(info.dwPageSize, 0u);
}

}  // namespace
