// A real scene's frame: the running client on the generated data tree in
// the town with 100 characters in sight (their figures and a shot effect
// each) and on the open sea with 100 ships in sight, frame steps of 16 ms
// as the client's loop runs them.
//
// Each scene is measured on two devices of the same client code: one that
// only records (the game update and the draw submission, our code alone)
// and one drawing through the OpenGL backend headless on llvmpipe (each
// frame finished within its measure). The backend's share is the GL frame's
// drawing less the recording one's. The reference, in the same run, is the
// GL client's frame as the backend sent it to OpenGL, drawn again straight
// through OpenGL by a hand-written renderer: the same draws with the same
// programs, uniform values, texture shapes, samplers, states and bytes,
// everything set only where it changes. For information, the frame is also
// replayed the simpler way of the device's recorded commands: one trivial
// program for every draw and stand-in textures of 64 x 64.
//
// Each scene's GL frames are measured twice: with small draws of one state
// joined into one (effect sprites; what the client does) and with each
// drawn on its own, and the whole frame's cost batched over unbatched is
// printed (goal at most 0.6) with the draws per frame of both.
//
// Heap allocations per frame in our code (asked from code linked into this
// program, not from the driver) are counted by the benchmarks' allocator
// hooks after the first 60 frames of each scene: goal 0.
//
// RYO_BENCH_GL_CALLS=1 counts the GL calls of the GL frames and of the
// replay by kind and prints them per draw (an indirection more per call:
// leave it off for the ratios).
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <utility>
#include <vector>
#include <memory>
#include <string>

#include "app/ryonlineapp.h"
#include "bench_report.h"
#include "capture_replay.h"
#include "d3d9/d3d9_sim.h"
#include "engine3d/device/device.h"
#include "frame_replay.h"
#include "gl_calls.h"
#include "heap_count.h"
#include "scene_client.h"

namespace {

constexpr int kOthers = 100;
constexpr int kWarmUpFrames = 60;

enum Scene { kTown = 0, kSea = 1 };
const char* const kBackends[] = {"null", "gl-surfaceless"};

struct Current {
    int scene = -1;
    int backend = -1;
    std::unique_ptr<benchclient::SceneClient> client;
    std::unique_ptr<d3d9sim::Frame> recorded;
    std::unique_ptr<d3d9sim::GlCapture> captured;
    // The replay of the captured frame, made once (its programs take
    // seconds to build) and kept for the repetitions.
    std::unique_ptr<benchreplay::CaptureReplay> replay;

    // Lets the replay go in the context it was made in, then the rest.
    void Reset()
    {
        // A replay is made only next to a client drawing through OpenGL.
        if (replay && client) d3d9sim::MakeBackendContextCurrent(client->Device().GetDevice());
        replay.reset();
        recorded.reset();
        captured.reset();
        client.reset();
    }
};

// Where the own allocations of each scene's frames came from (scene,
// backend), the last repetition's.
std::map<std::pair<int, int>, std::vector<benchheap::Caller>> g_callers;

// The GL calls of each scene's GL frames (backend 1), trivial replay (2)
// and replay of the same draws (3), by kind, and the draws they made; only when counting is asked for.
struct GlCalls {
    std::vector<benchgl::Count> counts;
    double draws = 0;
};
std::map<std::pair<int, int>, GlCalls> g_glCalls;

void StartGlCount()
{
    if (!benchgl::Wanted()) return;
    benchgl::Install();
    benchgl::Reset();
}

void StopGlCount(int scene, int backend, double draws)
{
    if (!benchgl::Wanted()) return;
    g_glCalls[{scene, backend}] = {benchgl::Counts(), draws};
}

Current& Clients()
{
    static Current current;
    return current;
}

// The client of the scene on the backend, in play and past its first 60
// frames; null with the reason set.
benchclient::SceneClient* ClientFor(int scene, int backend, std::string& error)
{
    Current& c = Clients();
    if (c.client && c.scene == scene && c.backend == backend) return c.client.get();
    c.Reset();
    c.client = std::make_unique<benchclient::SceneClient>(kBackends[backend]);
    c.scene = scene;
    c.backend = backend;
    if (!c.client->Error().empty() ||
        !(scene == kTown ? c.client->EnterTownWith(kOthers) : c.client->EnterSeaWith(kOthers))) {
        error = c.client->Error();
        c.client.reset();
        return nullptr;
    }
    if (backend == 1 && d3d9sim::BackendDescription(c.client->Device().GetDevice()) == "null") {
        error = "no OpenGL context";
        c.client.reset();
        return nullptr;
    }
    for (int i = 0; i < kWarmUpFrames; ++i) c.client->Frame();
    return c.client.get();
}

void WritePicture(const std::string& path, const std::vector<std::uint8_t>& rgba, int w, int h)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    std::fprintf(f, "P6\n%d %d\n255\n", w, h);
    for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) std::fwrite(&rgba[i], 1, 3, f);
    std::fclose(f);
}

void FinishGl(benchclient::SceneClient& client)
{
    if (d3d9sim::MakeBackendContextCurrent(client.Device().GetDevice())) glFinish();
}

// Frame steps; args: scene, backend, batching (1 on, 0 off).
void BM_SceneFrame(benchmark::State& state)
{
    const int scene = static_cast<int>(state.range(0));
    const int backend = static_cast<int>(state.range(1));
    const bool batching = state.range(2) != 0;
    std::string error;
    benchclient::SceneClient* client = ClientFor(scene, backend, error);
    if (!client) {
        state.SkipWithError(error.c_str());
        return;
    }
    client->SetBatching(batching);
    // The switch takes effect from the next frame on.
    client->Frame();
    double update = 0, render = 0;
    const benchheap::Counts before = benchheap::Now();
    benchheap::StartTrace();
    const bool counting = backend == 1 && batching;
    if (counting) StartGlCount();
    long long draws = 0;
    d3d9sim::Recorder* recorder = d3d9sim::GetRecorder(client->Device().GetDevice());
    for (auto _ : state) {
        const double start = benchclient::ThreadCpuMs();
        const benchclient::SceneClient::FrameTimes t = client->Frame();
        if (backend == 1) FinishGl(*client);
        if (!recorder->Completed().empty()) draws += recorder->Completed().back().stats.drawCalls;
        update += t.update;
        // Everything after the update, the finish among it.
        render += benchclient::ThreadCpuMs() - start - t.update;
    }
    const benchheap::Counts after = benchheap::Now();
    benchheap::StopTrace();
    if (counting) StopGlCount(scene, backend, static_cast<double>(draws));
    if (batching) g_callers[{scene, backend}] = benchheap::TracedCallers();
    client->SetBatching(true);
    const double frames = static_cast<double>(state.iterations());
    state.counters["update_ms"] = update / frames;
    state.counters["render_ms"] = render / frames;
    state.counters["own_allocs"] = static_cast<double>(after.ownAllocations - before.ownAllocations) / frames;
    state.counters["all_allocs"] = static_cast<double>(after.allocations - before.allocations) / frames;
    state.counters["drawn"] = client->DrawnCharacters();
    state.counters["effects"] = client->ShotEffects();
    state.counters["draws"] =
        d3d9sim::GetRecorder(client->Device().GetDevice())->Completed().empty()
            ? 0
            : static_cast<double>(
                  d3d9sim::GetRecorder(client->Device().GetDevice())->Completed().back().stats.drawCalls);
}

// The GL client's frame drawn again straight through OpenGL; args: scene,
// replay (0: the recorded commands with one trivial program, 1: the same
// draws as the backend sent them).
void BM_SceneReplay(benchmark::State& state)
{
    const int scene = static_cast<int>(state.range(0));
    const bool same = state.range(1) == 1;
    std::string error;
    benchclient::SceneClient* client = ClientFor(scene, 1, error);
    if (!client) {
        state.SkipWithError(error.c_str());
        return;
    }
    Current& c = Clients();
    IDirect3DDevice9* device = client->Device().GetDevice();
    d3d9sim::Recorder* recorder = d3d9sim::GetRecorder(device);
    if (!c.recorded) {
        client->SetBatching(true);
        client->Frame();
        // One frame both recorded by the device and captured as the
        // backend sends it.
        auto captured = std::make_unique<d3d9sim::GlCapture>();
        recorder->SetCommandsEnabled(true);
        d3d9sim::CaptureBackend(device, captured.get());
        client->Frame();
        d3d9sim::CaptureBackend(device, nullptr);
        recorder->SetCommandsEnabled(false);
        if (recorder->Completed().empty()) {
            state.SkipWithError("no frame recorded");
            return;
        }
        c.recorded = std::make_unique<d3d9sim::Frame>(recorder->Completed().back());
        c.captured = std::move(captured);
    }
    if (!d3d9sim::MakeBackendContextCurrent(device)) {
        state.SkipWithError("no OpenGL context");
        return;
    }
    auto measure = [&](auto& replay) {
        replay.Draw();
        glFinish();
        StartGlCount();
        const benchheap::Counts before = benchheap::Now();
        for (auto _ : state) {
            replay.Draw();
            glFinish();
        }
        StopGlCount(scene, same ? 3 : 2, static_cast<double>(replay.Draws()) * static_cast<double>(state.iterations()));
        const benchheap::Counts after = benchheap::Now();
        state.counters["draws"] = static_cast<double>(replay.Draws());
        state.counters["all_allocs"] =
            static_cast<double>(after.allocations - before.allocations) / static_cast<double>(state.iterations());
    };
    if (same) {
        const bool made = !c.replay;
        if (made) c.replay = std::make_unique<benchreplay::CaptureReplay>(*c.captured);
        benchreplay::CaptureReplay& replay = *c.replay;
        if (const char* folder = std::getenv("RYO_BENCH_REPLAY_PICTURES"); folder && made) {
            // The replay's picture next to the client's, as PPM files.
            replay.Draw();
            int w = 0, h = 0;
            const std::vector<std::uint8_t> pixels = replay.LastTarget(w, h);
            WritePicture(std::string(folder) + "/replay" + std::to_string(scene) + ".ppm", pixels, w, h);
            IDirect3DSurface9* rendered = nullptr;
            IDirect3DSurface9* back = nullptr;
            D3DSURFACE_DESC desc{};
            if (SUCCEEDED(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &rendered))) {
                rendered->GetDesc(&desc);
                if (FAILED(device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM,
                                                               &back, nullptr)) ||
                    FAILED(device->GetRenderTargetData(rendered, back))) {
                    if (back) back->Release();
                    back = nullptr;
                }
                rendered->Release();
            }
            if (back) {
                D3DLOCKED_RECT locked{};
                if (SUCCEEDED(back->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
                    std::vector<std::uint8_t> client(std::size_t{desc.Width} * desc.Height * 4);
                    for (UINT y = 0; y < desc.Height; ++y)
                        for (UINT x = 0; x < desc.Width; ++x) {
                            const auto* p = static_cast<const std::uint8_t*>(locked.pBits) +
                                            std::size_t{y} * static_cast<std::size_t>(locked.Pitch) +
                                            std::size_t{x} * 4;
                            std::uint8_t* q = &client[(std::size_t{y} * desc.Width + x) * 4];
                            q[0] = p[2];
                            q[1] = p[1];
                            q[2] = p[0];
                        }
                    back->UnlockRect();
                    WritePicture(std::string(folder) + "/client" + std::to_string(scene) + ".ppm", client,
                                 static_cast<int>(desc.Width), static_cast<int>(desc.Height));
                }
                back->Release();
            }
            d3d9sim::MakeBackendContextCurrent(device);
        }
        measure(replay);
        state.counters["failed_programs"] = static_cast<double>(replay.FailedPrograms());
    } else {
        benchreplay::FrameReplay replay(*c.recorded);
        measure(replay);
        state.counters["approximated"] = static_cast<double>(replay.ApproximatedDraws());
    }
}

BENCHMARK(BM_SceneFrame)->Args({kTown, 0, 1})->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_SceneFrame)->Args({kTown, 1, 1})->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_SceneFrame)->Args({kTown, 1, 0})->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_SceneReplay)->Args({kTown, 1})->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_SceneReplay)->Args({kTown, 0})->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_SceneFrame)->Args({kSea, 0, 1})->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_SceneFrame)->Args({kSea, 1, 1})->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_SceneFrame)->Args({kSea, 1, 0})->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_SceneReplay)->Args({kSea, 1})->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_SceneReplay)->Args({kSea, 0})->Unit(benchmark::kMillisecond)->MinTime(2.0);

void Report(const benchreport::Reporter& reporter, const char* name, int scene)
{
    const std::string recording = "BM_SceneFrame/" + std::to_string(scene) + "/0/1";
    const std::string gl = "BM_SceneFrame/" + std::to_string(scene) + "/1/1";
    const std::string unbatched = "BM_SceneFrame/" + std::to_string(scene) + "/1/0";
    const std::string replay = "BM_SceneReplay/" + std::to_string(scene) + "/1";
    const std::string trivial = "BM_SceneReplay/" + std::to_string(scene) + "/0";
    std::printf("\n%s, %d characters in sight: CPU time per frame\n", name, kOthers);
    const benchreport::Value update = reporter.Counter(gl, "update_ms");
    const benchreport::Value submission = reporter.Counter(recording, "render_ms");
    const benchreport::Value drawing = reporter.Counter(gl, "render_ms");
    benchreport::Value backend = drawing;
    backend.mean = drawing.mean - submission.mean;
    benchreport::PrintValue("game update", update, "ms");
    benchreport::PrintValue("draw submission (recording device)", submission, "ms");
    benchreport::PrintValue("backend (GL drawing less submission)", backend, "ms");
    benchreport::PrintValue("whole frame on GL", reporter.CpuMs(gl), "ms");
    benchreport::PrintValue("whole frame on GL, each small draw on its own", reporter.CpuMs(unbatched), "ms");
    benchreport::PrintValue("replay of the same draws straight to GL", reporter.CpuMs(replay), "ms");
    benchreport::PrintValue("replay with one trivial program (information)", reporter.CpuMs(trivial), "ms");
    benchreport::PrintValue("draws per frame", reporter.Counter(gl, "draws"),
                            scene == kTown ? "(goal <= 1000)" : "(goal <= 1500)");
    benchreport::PrintValue("draws per frame, each small draw on its own", reporter.Counter(unbatched, "draws"), "");
    benchreport::PrintValue("draws per frame of the replay", reporter.Counter(replay, "draws"), "");
    benchreport::PrintValue("characters drawn", reporter.Counter(gl, "drawn"), "");
    benchreport::PrintValue("heap allocations per frame, all (GL)", reporter.Counter(gl, "all_allocs"), "");
    benchreport::PrintValue("heap allocations per frame, all (replay)", reporter.Counter(replay, "all_allocs"), "");
    benchreport::PrintRatio((std::string(name) + ": submission and backend / replay (CPU)").c_str(),
                            benchreport::Ratio(drawing, reporter.CpuMs(replay)), benchreport::Goal::AtMost, 1.5);
    benchreport::PrintRatio((std::string(name) + ": whole frame on GL, batched / unbatched (CPU)").c_str(),
                            benchreport::Ratio(reporter.CpuMs(gl), reporter.CpuMs(unbatched)),
                            benchreport::Goal::AtMost, 0.6);
    benchreport::PrintRatio((std::string(name) + ": whole frame / replay (CPU)").c_str(),
                            benchreport::Ratio(reporter.CpuMs(gl), reporter.CpuMs(replay)));
    benchreport::PrintRatio((std::string(name) + ": submission and backend / trivial replay (information)").c_str(),
                            benchreport::Ratio(drawing, reporter.CpuMs(trivial)));
    benchreport::PrintValue("programs of the replay that did not build", reporter.Counter(replay, "failed_programs"),
                            "");
    benchreport::PrintValue("own heap allocations per frame (recording)", reporter.Counter(recording, "own_allocs"),
                            "(goal 0)");
    benchreport::PrintValue("own heap allocations per frame (GL)", reporter.Counter(gl, "own_allocs"), "(goal 0)");
    for (int kind : {1, 3, 2}) {
        const auto found = g_glCalls.find({scene, kind});
        if (found == g_glCalls.end()) continue;
        std::printf("GL calls per draw, %s:\n", kind == 1   ? "the GL frames"
                                                : kind == 3 ? "the replay of the same draws"
                                                            : "the trivial replay");
        benchgl::PrintPerDraw(found->second.counts, found->second.draws);
    }
    for (int backend : {0, 1}) {
        const auto& callers = g_callers[{scene, backend}];
        if (callers.empty()) continue;
        std::printf("where the own allocations of the %s frames were asked (whole run):\n", kBackends[backend]);
        benchheap::PrintCallers(callers, 12, 5);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchreport::Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    Clients().Reset();
    Report(reporter, "town", kTown);
    Report(reporter, "open sea", kSea);
    benchmark::Shutdown();
    return 0;
}
