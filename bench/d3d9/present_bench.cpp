// A 1024 x 768 frame presented to a window on an X server (an Xvfb of the
// benchmark's own) through both paths of the OpenGL backend: drawn in the
// window's own context and swapped, and drawn in the surfaceless context,
// read back and copied through SDL's software framebuffer. Prints frames per
// second of each and their ratio (goal: the window path at least as fast).
// The frames of both are taken in blocks in turns.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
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

double Seconds(std::chrono::steady_clock::time_point from)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

// Blocks of frames through each path in turns, so that the load of the
// machine weighs on both alike.
void BM_WindowOverCopyInTurns(benchmark::State& state)
{
    Presenter window("PresentBenchGl", "gl");
    Presenter copy("PresentBenchGl", "gl-surfaceless");
    if (!window.dev || window.description.find("(SDL window)") == std::string::npos || !copy.dev ||
        copy.description.find("(EGL surfaceless, frames copied") == std::string::npos) {
        state.SkipWithError(("not the paths asked for: " + window.description + " / " + copy.description).c_str());
        return;
    }
    constexpr int kBlock = 30;
    for (int i = 0; i < 5; ++i) {
        window.Frame();
        copy.Frame();
    }
    double windowSeconds = 0, copySeconds = 0;
    for (auto _ : state) {
        auto t = std::chrono::steady_clock::now();
        for (int i = 0; i < kBlock; ++i) window.Frame();
        windowSeconds += Seconds(t);
        t = std::chrono::steady_clock::now();
        for (int i = 0; i < kBlock; ++i) copy.Frame();
        copySeconds += Seconds(t);
    }
    const double frames = static_cast<double>(state.iterations()) * kBlock;
    state.counters["window_fps"] = windowSeconds > 0 ? frames / windowSeconds : 0;
    state.counters["copy_fps"] = copySeconds > 0 ? frames / copySeconds : 0;
}

BENCHMARK(BM_WindowOverCopyInTurns)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

class FpsReporter : public benchmark::ConsoleReporter {
public:
    double windowFps = 0, copyFps = 0;
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs) {
            if (run.error_occurred) continue;
            if (auto it = run.counters.find("window_fps"); it != run.counters.end()) windowFps = it->second.value;
            if (auto it = run.counters.find("copy_fps"); it != run.counters.end()) copyFps = it->second.value;
        }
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
    if (reporter.windowFps > 0 && reporter.copyFps > 0) {
        std::printf("window context + swap       %8.1f frames/s (%ux%u)\n", reporter.windowFps, kWidth, kHeight);
        std::printf("surfaceless + copy          %8.1f frames/s\n", reporter.copyFps);
        std::printf("ratio window / copy: %.2f (goal >= 1)\n", reporter.windowFps / reporter.copyFps);
    } else {
        std::printf("window path vs copy path: not measured\n");
    }
    platform::StopSdlBackend();
    benchmark::Shutdown();
    return 0;
}
