// A 1024 x 768 frame presented to a window on an X server (an Xvfb of the
// benchmark's own) through both paths of the OpenGL backend: drawn in the
// window's own context and swapped, and drawn in the surfaceless context,
// read back and copied through SDL's software framebuffer. Prints frames per
// second of each and their ratio (goal: the window path at least as fast).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "d3d9/d3d9.h"
#include "d3d9/d3d9_sim.h"
#include "user/sdl_backend.h"
#include "user/winuser.h"
#include "xserver.h"

namespace {

constexpr UINT kWidth = 1024, kHeight = 768;

// A shown window of the class and a device on it through the backend.
struct Presenter {
    HWND hwnd = nullptr;
    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* dev = nullptr;
    std::string description;
    DWORD frame = 0;
    Presenter(const char* cls, const char* backend)
    {
        hwnd = CreateWindowExA(0, cls, backend, WS_POPUP | WS_VISIBLE, 0, 0, kWidth, kHeight, nullptr, nullptr, nullptr,
                               nullptr);
        d3d9sim::DeviceProfile profile = d3d9sim::DeviceProfile::Default();
        profile.backend = backend;
        d3d9sim::SetDeviceProfile(profile);
        d3d = Direct3DCreate9(D3D_SDK_VERSION);
        D3DPRESENT_PARAMETERS pp{};
        pp.BackBufferWidth = kWidth;
        pp.BackBufferHeight = kHeight;
        pp.BackBufferFormat = D3DFMT_X8R8G8B8;
        pp.BackBufferCount = 1;
        pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
        pp.hDeviceWindow = hwnd;
        pp.Windowed = TRUE;
        pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
        if (hwnd && d3d &&
            SUCCEEDED(d3d->CreateDevice(0, D3DDEVTYPE_HAL, hwnd, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &dev))) {
            d3d9sim::GetRecorder(dev)->SetCommandsEnabled(false);
            description = d3d9sim::BackendDescription(dev);
        }
    }
    ~Presenter()
    {
        if (dev) dev->Release();
        if (d3d) d3d->Release();
        if (hwnd) DestroyWindow(hwnd);
    }
    void Frame()
    {
        ++frame;
        const D3DRECT half{0, 0, static_cast<LONG>(kWidth / 2), static_cast<LONG>(kHeight)};
        dev->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(frame & 0xFF, 0x40, 0x80), 1.0f, 0);
        dev->Clear(1, &half, D3DCLEAR_TARGET, D3DCOLOR_XRGB(0x20, frame & 0xFF, 0x10), 1.0f, 0);
        dev->Present(nullptr, nullptr, nullptr, nullptr);
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    }
};

void Run(benchmark::State& state, const char* cls, const char* backend, const char* kind)
{
    Presenter p(cls, backend);
    if (!p.dev || p.description.find(kind) == std::string::npos) {
        state.SkipWithError(("not the path asked for: " + p.description).c_str());
        return;
    }
    for (int i = 0; i < 5; ++i) p.Frame();
    for (auto _ : state) p.Frame();
    state.SetLabel(p.description);
}

void BM_WindowContextSwap(benchmark::State& state) { Run(state, "PresentBenchGl", "gl", "(SDL window)"); }
void BM_SurfacelessCopy(benchmark::State& state)
{
    Run(state, "PresentBenchGl", "gl-surfaceless", "(EGL surfaceless, frames copied");
}

BENCHMARK(BM_WindowContextSwap)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_SurfacelessCopy)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

class FpsReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> seconds;  // wall time per frame
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs)
            if (!run.error_occurred && run.iterations > 0)
                seconds[run.run_name.function_name] = run.real_accumulated_time / static_cast<double>(run.iterations);
    }
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    testsupport::XvfbServer server(1280, 1024);
    if (!server.Running()) {
        std::printf("no X server: %s\n", server.Error().c_str());
        return 0;
    }
    setenv("DISPLAY", server.Display().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    std::string error;
    if (!platform::StartSdlBackend(&error)) {
        std::printf("no SDL video on %s: %s\n", server.Display().c_str(), error.c_str());
        return 0;
    }
    WNDCLASSEXA wc{};
    wc.style = CS_OWNDC;
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "PresentBenchGl";
    RegisterClassExA(&wc);
    FpsReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    const auto window = reporter.seconds.find("BM_WindowContextSwap");
    const auto copy = reporter.seconds.find("BM_SurfacelessCopy");
    if (window != reporter.seconds.end() && copy != reporter.seconds.end() && window->second > 0 && copy->second > 0) {
        std::printf("window context + swap       %8.1f frames/s (%ux%u)\n", 1.0 / window->second, kWidth, kHeight);
        std::printf("surfaceless + copy          %8.1f frames/s\n", 1.0 / copy->second);
        std::printf("ratio window / copy: %.2f (goal >= 1)\n", copy->second / window->second);
    } else {
        std::printf("window path vs copy path: not measured\n");
    }
    platform::StopSdlBackend();
    benchmark::Shutdown();
    return 0;
}
