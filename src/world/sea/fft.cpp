/*
 * Runs forward and inverse Fourier transforms in place on separate real and imaginary arrays,
 * through FFTW, a general radix-2 routine or one fixed at 64 points. A negative sign means forward
 * and unscaled, a positive one inverse and divided by the number of points, so a forward and an
 * inverse run give back the input. The FFTW class caches one plan with its own work buffer per
 * shape and direction, so two threads must not run the same object at once. CreateFftForProcessor
 * chooses between FFTW and the 64-point class.
 */
#include "world/sea/fft.h"

#include <array>
#include <cstddef>
#include <cmath>
#include <cstring>
#include <new>
#include <numbers>
#include <utility>
#include <vector>

#include <fftw3.h>

#include "win32/sysinfo.h"

// ---------------------------------------------------------------------------
// FFTW

struct CFftwFft::SPlan {
    fftwf_complex* buffer = nullptr;
    fftwf_plan plan = nullptr;
    std::size_t count = 0;
    ~SPlan()
    {
        // Either pointer may still be null when Find gives up halfway, and the plan goes before
        // the buffer it was made for.
        if (plan) fftwf_destroy_plan(plan);
        if (buffer) fftwf_free(buffer);
    }
};

// FFTW_MEASURE times trial transforms, which is slow, so the 64-point shapes are planned here
// rather than at their first use. A failure is ignored, since Find tries again on demand.
CFftwFft::CFftwFft()
{
    Prepare(64, 64);
    Prepare(64, 0);
}

CFftwFft::~CFftwFft() { m_plans.clear(); }

// Zero columns stands for a one-dimensional transform of length rows. Failed plans are not cached:
// the caller gets null and the next call tries again.
CFftwFft::SPlan* CFftwFft::Find(int rows, int columns, int sign)
{
    const auto key = std::make_pair(std::make_pair(rows, columns), sign);
    auto it = m_plans.find(key);
    if (it != m_plans.end()) return it->second.get();
    if (rows <= 0 || columns < 0) return nullptr;
    auto plan = std::make_unique<SPlan>();
    plan->count = static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns > 0 ? columns : 1);
    plan->buffer = static_cast<fftwf_complex*>(fftwf_malloc(sizeof(fftwf_complex) * plan->count));
    if (!plan->buffer) return nullptr;
    const int direction = sign < 0 ? FFTW_FORWARD : FFTW_BACKWARD;
    // Planning overwrites the buffer, which holds nothing yet.
    plan->plan = columns > 0 ? fftwf_plan_dft_2d(rows, columns, plan->buffer, plan->buffer, direction, FFTW_MEASURE)
                             : fftwf_plan_dft_1d(rows, plan->buffer, plan->buffer, direction, FFTW_MEASURE);
    if (!plan->plan) return nullptr;
    // The pointer is taken before the move empties plan; it stays valid as the map grows, because
    // the SPlan itself lives on the heap.
    SPlan* out = plan.get();
    m_plans.emplace(key, std::move(plan));
    return out;
}

bool CFftwFft::Prepare(int rows, int columns) { return Find(rows, columns, -1) && Find(rows, columns, 1); }

// Copies the input into the plan's interleaved buffer, transforms it there and copies it back.
// Without a plan the arrays stay as they were.
void CFftwFft::Run(float* re, float* im, int rows, int columns, int sign)
{
    if (!re || !im) return;
    SPlan* plan = Find(rows, columns, sign);
    if (!plan) return;
    fftwf_complex* data = plan->buffer;
    const std::size_t n = plan->count;
    for (std::size_t i = 0; i < n; ++i) {
        data[i][0] = re[i];
        data[i][1] = im[i];
    }
    fftwf_execute(plan->plan);
    // FFTW does not normalise, so the inverse is divided here: by 4096 for 64 x 64.
    const float scale = sign > 0 ? 1.0f / static_cast<float>(n) : 1.0f;
    for (std::size_t i = 0; i < n; ++i) {
        re[i] = data[i][0] * scale;
        im[i] = data[i][1] * scale;
    }
}

void CFftwFft::Transform2D(float* re, float* im, int rows, int columns)
{
    // Zero columns would select the one-dimensional plan, hence the test.
    if (columns > 0) Run(re, im, rows, columns, -1);
}
void CFftwFft::Transform1D(float* re, float* im, int n) { Run(re, im, n, 0, -1); }
void CFftwFft::InverseTransform2D(float* re, float* im, int rows, int columns)
{
    if (columns > 0) Run(re, im, rows, columns, 1);
}
void CFftwFft::InverseTransform1D(float* re, float* im, int n) { Run(re, im, n, 0, 1); }

// ---------------------------------------------------------------------------
// General radix-2

int CRadix2DitFft::Log2OfPowerOfTwo(int n)
{
    // A power of two has a single bit set, so clearing the lowest one leaves zero: 64 gives 6, 48
    // gives -1.
    if (n <= 0 || (n & (n - 1)) != 0) return -1;
    int p = 0;
    while ((1 << p) != n) ++p;
    return p;
}

// Decimation in time: the input is put into bit-reversed order, then merged in butterflies of
// doubling width. The stride lets a matrix column be transformed in place. The sign multiplies the
// sines, so it has to be exactly -1 or 1.
void CRadix2DitFft::Run1D(float* re, float* im, int n, int stride, int sign)
{
    const int p = Log2OfPowerOfTwo(n);
    if (p < 0 || !re || !im) return;
    const auto at = [stride](int i) { return static_cast<std::size_t>(i) * static_cast<std::size_t>(stride); };
    for (int i = 0; i < n; ++i) {
        int r = 0;
        for (int b = 0; b < p; ++b)
            if (i & (1 << b)) r |= 1 << (p - 1 - b);
        // Each pair is swapped once; without the test the second visit would undo the first. For n
        // = 8, index 1 (001) trades with 4 (100).
        if (i < r) {
            std::swap(re[at(i)], re[at(r)]);
            std::swap(im[at(i)], im[at(r)]);
        }
    }
    std::vector<float> cosines(static_cast<std::size_t>(n / 2 > 0 ? n / 2 : 1));
    std::vector<float> sines(cosines.size());
    for (int j = 0; j < n / 2; ++j) {
        const double angle = 2.0 * std::numbers::pi * j / n;
        cosines[static_cast<std::size_t>(j)] = static_cast<float>(std::cos(angle));
        sines[static_cast<std::size_t>(j)] = static_cast<float>(sign * std::sin(angle));
    }
    for (int h = 1; h < n; h *= 2) {
        // The table covers half a turn in n / 2 steps, and narrower stages skip through it: for n
        // = 8 and h = 2 the step is 2, so j = 1 reads entry 2, a quarter turn.
        const int step = n / (2 * h);
        for (int group = 0; group < n; group += 2 * h)
            for (int j = 0; j < h; ++j) {
                const auto w = static_cast<std::size_t>(j) * static_cast<std::size_t>(step);
                const std::size_t a = at(group + j);
                const std::size_t b = at(group + j + h);
                const float tr = re[b] * cosines[w] - im[b] * sines[w];
                const float ti = re[b] * sines[w] + im[b] * cosines[w];
                // The b half is written first because it needs the old value of a.
                re[b] = re[a] - tr;
                im[b] = im[a] - ti;
                re[a] += tr;
                im[a] += ti;
            }
    }
    if (sign > 0) {
        const float scale = 1.0f / static_cast<float>(n);
        for (int i = 0; i < n; ++i) {
            re[at(i)] *= scale;
            im[at(i)] *= scale;
        }
    }
}

void CRadix2DitFft::Run2D(float* re, float* im, int rows, int columns, int sign)
{
    // Both lengths are checked before anything moves: a shape that cannot be
    // transformed leaves the data as it was.
    if (Log2OfPowerOfTwo(rows) < 0 || Log2OfPowerOfTwo(columns) < 0 || !re || !im) return;
    for (int r = 0; r < rows; ++r) {
        const std::size_t offset = static_cast<std::size_t>(r) * static_cast<std::size_t>(columns);
        Run1D(re + offset, im + offset, columns, 1, sign);
    }
    // Neighbours in a column lie columns apart, hence the stride. An inverse is scaled by 1 /
    // columns in the row pass and by 1 / rows here.
    for (int c = 0; c < columns; ++c) Run1D(re + c, im + c, rows, columns, sign);
}

// ---------------------------------------------------------------------------
// 64 points

namespace {

// Reverses the six bits of each index at compile time: 1 becomes 32, 3 becomes 48.
constexpr std::array<int, 64> MakeBitReversal()
{
    std::array<int, 64> table{};
    for (int i = 0; i < 64; ++i) {
        int r = 0;
        for (int b = 0; b < 6; ++b)
            if (i & (1 << b)) r |= 1 << (5 - b);
        table[static_cast<std::size_t>(i)] = r;
    }
    return table;
}
constexpr std::array<int, 64> kBitReversal = MakeBitReversal();

struct STwiddles64 {
    std::array<float, 32> cosines{};
    std::array<float, 32> minusSines{};
    STwiddles64()
    {
        // Half a turn in 32 steps, with the sines already negated for the forward direction.
        for (std::size_t j = 0; j < 32; ++j) {
            const double angle = 2.0 * std::numbers::pi * static_cast<double>(j) / 64.0;
            cosines[j] = static_cast<float>(std::cos(angle));
            minusSines[j] = static_cast<float>(-std::sin(angle));
        }
    }
};
const STwiddles64 kTwiddles64;

}  // namespace

int CRadix2DitFft64::BitReverse(int i) { return kBitReversal[static_cast<std::size_t>(i & 63)]; }

// With reorder false the output stays in bit-reversed order, and the caller has to put it right,
// as Run2D does.
void CRadix2DitFft64::Run1D(float* re, float* im, int stride, int sign, bool reorder)
{
    if (!re || !im) return;
    const auto at = [stride](int i) { return static_cast<std::size_t>(i) * static_cast<std::size_t>(stride); };
    // Decimation in frequency on data in natural order: the output comes out
    // in bit-reversed order.
    const float sineSign = sign < 0 ? 1.0f : -1.0f;
    for (int h = 32; h >= 1; h /= 2) {
        const int step = 32 / h;
        for (int group = 0; group < 64; group += 2 * h)
            for (int j = 0; j < h; ++j) {
                const auto w = static_cast<std::size_t>(j) * static_cast<std::size_t>(step);
                const float c = kTwiddles64.cosines[w];
                // The inverse flips the stored sines back to positive.
                const float s = sineSign * kTwiddles64.minusSines[w];
                const std::size_t a = at(group + j);
                const std::size_t b = at(group + j + h);
                // The differences are taken before the sums overwrite a, and the twiddle is
                // applied after the subtraction.
                const float dr = re[a] - re[b];
                const float di = im[a] - im[b];
                re[a] += re[b];
                im[a] += im[b];
                re[b] = dr * c - di * s;
                im[b] = dr * s + di * c;
            }
    }
    if (reorder)
        for (int i = 0; i < 64; ++i) {
            const int r = kBitReversal[static_cast<std::size_t>(i)];
            if (i < r) {
                std::swap(re[at(i)], re[at(r)]);
                std::swap(im[at(i)], im[at(r)]);
            }
        }
    if (sign > 0)
        for (int i = 0; i < 64; ++i) {
            // This is 1/64; the two passes of Run2D make it 1/4096.
            re[at(i)] *= 0.015625f;
            im[at(i)] *= 0.015625f;
        }
}

// Both passes skip their own reordering, and one sweep at the end undoes the row and column
// reversal together.
void CRadix2DitFft64::Run2D(float* re, float* im, int sign)
{
    if (!re || !im) return;
    for (std::ptrdiff_t r = 0; r < 64; ++r) Run1D(re + r * 64, im + r * 64, 1, sign, false);
    for (int c = 0; c < 64; ++c) Run1D(re + c, im + c, 64, sign, false);
    for (int i = 0; i < 64; ++i)
        for (int j = 0; j < 64; ++j) {
            const int a = i * 64 + j;
            // Element (1, 2) at 66 trades with (32, 16) at 2064; a < b keeps the swap from
            // happening twice.
            const int b = kBitReversal[static_cast<std::size_t>(i)] * 64 + kBitReversal[static_cast<std::size_t>(j)];
            if (a < b) {
                std::swap(re[a], re[b]);
                std::swap(im[a], im[b]);
            }
        }
}

// ---------------------------------------------------------------------------

std::unique_ptr<CFft> CreateFftForProcessor()
{
    // The result is null when the allocation fails, since both branches use the nothrow new.
    SYSTEM_INFO info{};
    GetSystemInfo(&info);
    if (info.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_INTEL ||
        info.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_AMD64)
        return std::unique_ptr<CFft>(new (std::nothrow) CFftwFft);
    return std::unique_ptr<CFft>(new (std::nothrow) CRadix2DitFft64);
}
