// A 1024 x 768 frame presented to a window on an X server (an Xvfb of the
// benchmark's own) through both paths of the OpenGL backend: drawn in the
// window's own context and swapped, and drawn in the surfaceless context,
// read back and copied through SDL's software framebuffer. Prints frames per
// second of each and their ratio from the means (goal: the window path at
// least as fast).
// The frames of both are taken in blocks in turns.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "bench_device.h"
#include "bench_report.h"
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
    std::string name;  // the window's title: the backend's name
    std::string description;
    DWORD frame = 0;
    Presenter(const char* cls, const char* backend, int left) : name(backend)
    {
        hwnd = CreateWindowExA(0, cls, backend, WS_POPUP | WS_VISIBLE, left, 0, kWidth, kHeight, nullptr, nullptr,
                               nullptr, nullptr);
        d3d9bench::BenchDevice asked;
        asked.backend = backend;
        asked.window = hwnd;
        asked.width = kWidth;
        asked.height = kHeight;
        asked.interval = D3DPRESENT_INTERVAL_IMMEDIATE;
        if (hwnd) dev = d3d9bench::CreateBenchDevice(asked, d3d);
        if (dev) description = d3d9sim::BackendDescription(dev);
    }
    ~Presenter()
    {
        if (dev) dev->Release();
        if (d3d) d3d->Release();
        if (hwnd) DestroyWindow(hwnd);
    }
    // The colour of the right half of the frame (0xRRGGBB).
    std::uint32_t RightColour() const { return (frame & 0xFF) << 16 | 0x4080; }
    void Frame()
    {
        ++frame;
        const D3DRECT half{0, 0, static_cast<LONG>(kWidth / 2), static_cast<LONG>(kHeight)};
        dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u | RightColour(), 1.0f, 0);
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
    // Side by side, so that the server keeps the pixels of both.
    Presenter window("PresentBenchGl", "gl", 0);
    Presenter copy("PresentBenchGl", "gl-surfaceless", static_cast<int>(kWidth));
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
    // Each window shows its own last frame, as the X server holds it: the
    // two devices' contexts (one of the window system, one of EGL) took
    // their turns on this thread without drawing into each other.
    testsupport::XSession x(std::getenv("DISPLAY"));
    for (const Presenter* p : {&window, &copy}) {
        const testsupport::XCapture shot = x.Capture(x.WindowNamed(p->name));
        if (!shot.Near(kWidth * 3 / 4, kHeight / 2, p->RightColour())) {
            const auto c = shot.At(kWidth * 3 / 4, kHeight / 2);
            char text[160];
            std::snprintf(text, sizeof text, "the %s window shows %d,%d,%d, not its last frame", p->name.c_str(), c[0],
                          c[1], c[2]);
            state.SkipWithError(text);
            return;
        }
    }
    const double frames = static_cast<double>(state.iterations()) * kBlock;
    state.counters["window_fps"] = windowSeconds > 0 ? frames / windowSeconds : 0;
    state.counters["copy_fps"] = copySeconds > 0 ? frames / copySeconds : 0;
}

BENCHMARK(BM_WindowOverCopyInTurns)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    testsupport::XvfbServer server(2 * static_cast<int>(kWidth), static_cast<int>(kHeight));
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
    benchreport::Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n%ux%u frames\n", kWidth, kHeight);
    const auto window = reporter.Counter("BM_WindowOverCopyInTurns", "window_fps");
    const auto copy = reporter.Counter("BM_WindowOverCopyInTurns", "copy_fps");
    benchreport::PrintValue("window context + swap", window, "frames/s");
    benchreport::PrintValue("surfaceless + copy", copy, "frames/s");
    benchreport::PrintRatio("window / copy (frames per second)", benchreport::Ratio(window, copy),
                            benchreport::Goal::AtLeast, 1.0);
    platform::StopSdlBackend();
    benchmark::Shutdown();
    return 0;
}
