// The statistical ocean's frame work on the same 64 x 64 arrays, against a
// bare FFTW plan on interleaved data in the same run: the library strategy's
// Transform2D, the 64-point radix-2 transform, the choppy tile's Update
// (half spectrum, five transforms, sign fix, 65 x 65 vertices) and the
// patch vertex upload (a DISCARD lock of 4,225 vertices of 24 bytes on the
// null backend) against writing them to a plain array. Prints each as a
// ratio to its reference (goals: Transform2D at most 2.5 times the bare
// plan, Update at most 5 times five bare transforms, the upload at most 4
// times the plain writes).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include <fftw3.h>

#include "bench_report.h"
#include "d3d9/d3d9.h"
#include "d3d9/d3d9_sim.h"
#include "user/winuser.h"
#include "world/sea/fft.h"
#include "world/sea/statisticaltile.h"

namespace {

constexpr int kN = 64;
constexpr std::size_t kCount = kN * kN;
// A tile of 64 cells a side has 65 vertices a side, 4,225 in all.
constexpr UINT kVertices = 65 * 65;

struct SData {
    std::vector<float> re, im;
    SData() : re(kCount), im(kCount)
    {
        // The fixed seed gives the bare plan and both strategies the same input in each run.
        std::mt19937 rng(1);
        std::uniform_real_distribution<float> d(-1.0f, 1.0f);
        for (std::size_t i = 0; i < kCount; ++i) {
            re[i] = d(rng);
            im[i] = d(rng);
        }
    }
};

// Keeps the data from growing without bound over the iterations.
void Renormalise(std::vector<float>& v)
{
    // An unnormalised transform of 4,096 values raises their root mean square by sqrt(4096) = 64,
    // and this factor takes that back. Without it such values would pass the float range after
    // about 22 iterations, as 64^22 is 2^132.
    for (float& x : v) x *= 1.0f / 64.0f;
}

void BM_BarePlan(benchmark::State& state)
{
    // fftwf_malloc aligns the array for FFTW's vector code.
    auto* data = static_cast<fftwf_complex*>(fftwf_malloc(sizeof(fftwf_complex) * kCount));
    // Planning with FFTW_MEASURE runs trial transforms that overwrite the array, so the input is
    // copied in afterwards. The plan works in place, and its cost stays outside the timed loop.
    fftwf_plan plan = fftwf_plan_dft_2d(kN, kN, data, data, FFTW_FORWARD, FFTW_MEASURE);
    SData source;
    for (std::size_t i = 0; i < kCount; ++i) {
        data[i][0] = source.re[i];
        data[i][1] = source.im[i];
    }
    for (auto _ : state) {
        fftwf_execute(plan);
        // The scaling is timed here as it is in BM_Transform2D, so both sides of the ratio carry
        // it.
        for (std::size_t i = 0; i < kCount; ++i) {
            data[i][0] *= 1.0f / 64.0f;
            data[i][1] *= 1.0f / 64.0f;
        }
        benchmark::DoNotOptimize(data);
    }
    fftwf_destroy_plan(plan);
    fftwf_free(data);
}

template <typename Strategy>
void BM_Transform2D(benchmark::State& state)
{
    // The strategy is built before the loop, so its construction is not timed.
    Strategy fft;
    SData d;
    for (auto _ : state) {
        fft.Transform2D(d.re.data(), d.im.data(), kN, kN);
        Renormalise(d.re);
        Renormalise(d.im);
        benchmark::DoNotOptimize(d.re.data());
    }
}

void BM_TileUpdate(benchmark::State& state)
{
    CChoppyWaterTile tile;
    const SChoppyWaterTileDesc desc{64,   64,     10000.0f, 0.0f,   10000.0f, 0.0f, 0.0f,
                                    0.0f, 500.0f, 0.0f,     980.0f, 3.1e-11f, 1.0f, 3};
    if (!tile.Init(desc)) {
        // A run marked with an error is passed over by the reporter, so its value and its ratio
        // print as not measured.
        state.SkipWithError("tile did not initialise");
        return;
    }
    float t = 0.0f;
    for (auto _ : state) {
        tile.Update(t);
        // Time moves on by 16 ms each iteration, so that no two successive updates are asked for
        // the same moment.
        t += 0.016f;
        benchmark::DoNotOptimize(tile.GetVertices().data());
    }
}

// Owns the window, the Direct3D objects and the dynamic vertex buffer that BM_Upload writes to.
// The constructor returns early on failure and leaves the later pointers null, so testing buffer
// is enough to know whether the setup worked.
struct SUploadDevice {
    HWND window = nullptr;
    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* device = nullptr;
    IDirect3DVertexBuffer9* buffer = nullptr;
    SUploadDevice()
    {
        d3d9sim::DeviceProfile profile = d3d9sim::DeviceProfile::Default();
        profile.backend = "null";
        // The profile is set before Direct3D and the device are created, so that the null backend
        // is already chosen by then.
        d3d9sim::SetDeviceProfile(profile);
        WNDCLASSEXA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "Ocean Upload Bench";
        RegisterClassExA(&wc);
        window = CreateWindowExA(0, "Ocean Upload Bench", "bench", WS_OVERLAPPEDWINDOW, 0, 0, 640, 480, nullptr,
                                 nullptr, nullptr, nullptr);
        d3d = Direct3DCreate9(D3D_SDK_VERSION);
        if (!d3d || !window) return;
        D3DPRESENT_PARAMETERS pp{};
        pp.BackBufferWidth = 640;
        pp.BackBufferHeight = 480;
        pp.BackBufferFormat = D3DFMT_X8R8G8B8;
        pp.BackBufferCount = 1;
        pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
        pp.Windowed = TRUE;
        pp.hDeviceWindow = window;
        if (FAILED(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device)))
            return;
        d3d9sim::GetRecorder(device)->SetCommandsEnabled(false);
        // Each vertex is three position and three normal floats, 24 bytes, which makes 4,225 * 24
        // = 101,400 bytes. The result is judged later by whether buffer is null.
        device->CreateVertexBuffer(kVertices * 24, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, D3DFVF_XYZ | D3DFVF_NORMAL,
                                   D3DPOOL_DEFAULT, &buffer, nullptr);
    }
    ~SUploadDevice()
    {
        // Released in reverse order of creation, with null checks because the constructor may have
        // stopped halfway.
        if (buffer) buffer->Release();
        if (device) device->Release();
        if (d3d) d3d->Release();
        if (window) DestroyWindow(window);
    }
};

// The patch upload's copy: position and normal of each tile vertex.
void WriteVertices(float* out, const std::vector<SWaterVertex>& vertices)
{
    // The target needs room for six floats per vertex, 25,350 for the full grid. They are written
    // in order and never read back, which suits a write-only buffer.
    for (const SWaterVertex& v : vertices) {
        *out++ = v.x;
        *out++ = v.y;
        *out++ = v.z;
        *out++ = v.nx;
        *out++ = v.ny;
        *out++ = v.nz;
    }
}

std::vector<SWaterVertex> SampleVertices()
{
    std::vector<SWaterVertex> v(kVertices);
    // The values only have to be ordinary floats, since the copy is what gets timed.
    for (UINT i = 0; i < kVertices; ++i)
        v[i] = SWaterVertex{static_cast<float>(i), 1.0f, 2.0f, 1.0f, 0.1f, 1.0f, 0.2f, 0.0f};
    return v;
}

// The reference for BM_Upload: the same copy of the same vertices into ordinary memory, so the
// ratio shows what locking, unlocking and the buffer's memory add.
void BM_PlainWrite(benchmark::State& state)
{
    const std::vector<SWaterVertex> vertices = SampleVertices();
    std::vector<float> out(kVertices * 6);
    for (auto _ : state) {
        WriteVertices(out.data(), vertices);
        benchmark::DoNotOptimize(out.data());
        // Makes the compiler treat the written memory as observed, so the copy cannot be dropped.
        benchmark::ClobberMemory();
    }
}

void BM_Upload(benchmark::State& state)
{
    SUploadDevice device;
    if (!device.buffer) {
        state.SkipWithError("no vertex buffer on the null backend");
        return;
    }
    const std::vector<SWaterVertex> vertices = SampleVertices();
    for (auto _ : state) {
        void* data = nullptr;
        if (FAILED(device.buffer->Lock(0, kVertices * 24, &data, D3DLOCK_DISCARD)) || !data) {
            state.SkipWithError("lock failed");
            // SkipWithError does not leave the loop by itself, so the break is needed.
            break;
        }
        WriteVertices(static_cast<float*>(data), vertices);
        device.buffer->Unlock();
        benchmark::ClobberMemory();
    }
}

// The template argument is part of the registered name, and main looks the results up by exactly
// these names. The unit changes the console table but not the reporter's milliseconds.
BENCHMARK(BM_BarePlan)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Transform2D<CFftwFft>)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Transform2D<CRadix2DitFft64>)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TileUpdate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainWrite)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Upload)->Unit(benchmark::kMicrosecond);

}  // namespace

// Runs the selected benchmarks through the collecting reporter, then prints the values and ratios
// from what it kept. A benchmark left out by a filter shows as not measured, and so do its ratios.
// A missed goal is only printed: the exit code is 0 either way.
int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchreport::Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    const benchreport::Value bare = reporter.CpuMs("BM_BarePlan");
    const benchreport::Value library = reporter.CpuMs("BM_Transform2D<CFftwFft>");
    const benchreport::Value radix = reporter.CpuMs("BM_Transform2D<CRadix2DitFft64>");
    const benchreport::Value update = reporter.CpuMs("BM_TileUpdate");
    const benchreport::Value plain = reporter.CpuMs("BM_PlainWrite");
    const benchreport::Value upload = reporter.CpuMs("BM_Upload");
    // The values are in milliseconds, and dividing by 1e-3 shows microseconds: 0.02 prints as 20.
    benchreport::PrintValue("bare plan", bare, "us", 1e-3);
    benchreport::PrintValue("library Transform2D", library, "us", 1e-3);
    benchreport::PrintValue("radix-2 64 Transform2D", radix, "us", 1e-3);
    benchreport::PrintValue("tile update", update, "us", 1e-3);
    benchreport::PrintValue("upload", upload, "us", 1e-3);
    benchreport::PrintValue("plain writes", plain, "us", 1e-3);
    benchreport::PrintRatio("library Transform2D / bare plan", benchreport::Ratio(library, bare),
                            benchreport::Goal::AtMost, 2.5);
    benchreport::PrintRatio("radix-2 64 Transform2D / bare plan", benchreport::Ratio(radix, bare));
    benchreport::Value fiveBare = bare;
    // Mean and spread grow together, so the relative spread is unchanged: a bare plan of 20 ± 1 us
    // becomes 100 ± 5 us, and an update of 300 us then gives a ratio of 3.
    fiveBare.mean *= 5.0;
    fiveBare.stddev *= 5.0;
    benchreport::PrintRatio("tile update / five bare plans", benchreport::Ratio(update, fiveBare),
                            benchreport::Goal::AtMost, 5.0);
    benchreport::PrintRatio("upload / plain writes", benchreport::Ratio(upload, plain), benchreport::Goal::AtMost, 4.0);
    benchmark::Shutdown();
    return 0;
}
