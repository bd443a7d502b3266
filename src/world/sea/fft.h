// In-place discrete Fourier transforms of split complex data (one array of
// real parts, one of imaginary parts), one- and two-dimensional, for the
// statistical water tile. Sign -1 is the forward transform
// X(k) = sum x(n) e^(-2 pi i k n / N), unscaled; the inverse has sign +1 and
// is scaled by 1 / N (by 1 / (R C) in two dimensions). Two-dimensional data
// is row-major: R rows of C values.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <utility>

class CFft {
public:
    virtual ~CFft() = default;
    virtual void Transform2D(float* re, float* im, int rows, int columns) = 0;
    virtual void Transform1D(float* re, float* im, int n) = 0;
    virtual void InverseTransform2D(float* re, float* im, int rows, int columns) = 0;
    virtual void InverseTransform1D(float* re, float* im, int n) = 0;
};

// FFTW's single-precision transforms. The data is copied into an
// interleaved buffer, transformed by a plan made once per size and
// direction, and copied back. Plans for 64 x 64 and 64 points are made by
// the constructor, any other size on its first call.
class CFftwFft : public CFft {
public:
    CFftwFft();
    ~CFftwFft() override;
    CFftwFft(const CFftwFft&) = delete;
    CFftwFft& operator=(const CFftwFft&) = delete;

    void Transform2D(float* re, float* im, int rows, int columns) override;
    void Transform1D(float* re, float* im, int n) override;
    void InverseTransform2D(float* re, float* im, int rows, int columns) override;
    void InverseTransform1D(float* re, float* im, int n) override;

    // Makes the plans of a size (columns 0 for one dimension) now, so that
    // no frame has to; false when FFTW cannot plan it.
    bool Prepare(int rows, int columns);
    // How many plans exist (both directions count).
    std::size_t GetPlanCount() const { return m_plans.size(); }

private:
    struct SPlan;
    SPlan* Find(int rows, int columns, int sign);
    void Run(float* re, float* im, int rows, int columns, int sign);

    std::map<std::pair<std::pair<int, int>, int>, std::unique_ptr<SPlan>> m_plans;
};

// The general radix-2 decimation-in-time transform: lengths must be powers
// of two; any other length (or 0) leaves the data as it is. The twiddle
// tables are made for each call.
class CRadix2DitFft : public CFft {
public:
    void Transform2D(float* re, float* im, int rows, int columns) override { Run2D(re, im, rows, columns, -1); }
    void Transform1D(float* re, float* im, int n) override { Run1D(re, im, n, 1, -1); }
    void InverseTransform2D(float* re, float* im, int rows, int columns) override { Run2D(re, im, rows, columns, 1); }
    void InverseTransform1D(float* re, float* im, int n) override { Run1D(re, im, n, 1, 1); }

    // The base-2 logarithm of a power of two; -1 for any other value and 0.
    static int Log2OfPowerOfTwo(int n);

private:
    static void Run1D(float* re, float* im, int n, int stride, int sign);
    static void Run2D(float* re, float* im, int rows, int columns, int sign);
};

// The radix-2 transform fixed at 64 points (64 x 64 in two dimensions) with
// constant tables; the size arguments are not read.
class CRadix2DitFft64 : public CFft {
public:
    void Transform2D(float* re, float* im, int, int) override { Run2D(re, im, -1); }
    void Transform1D(float* re, float* im, int) override { Run1D(re, im, 1, -1, true); }
    void InverseTransform2D(float* re, float* im, int, int) override { Run2D(re, im, 1); }
    void InverseTransform1D(float* re, float* im, int) override { Run1D(re, im, 1, 1, true); }

    // The 6-bit reversal of i (0 .. 63).
    static int BitReverse(int i);

private:
    static void Run1D(float* re, float* im, int stride, int sign, bool reorder);
    static void Run2D(float* re, float* im, int sign);
};

// The strategy for the processor the system reports: FFTW on x86 and
// x86-64, the 64-point radix-2 transform elsewhere.
std::unique_ptr<CFft> CreateFftForProcessor();
