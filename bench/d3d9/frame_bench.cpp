// One recorded-style frame of 2,000 draws with state changes between them
// (texture, blending, world transform, vertex stream) drawn through the
// Direct3D 9 device and its OpenGL backend, and the same draws through the
// GL calls a hand-written renderer makes, in the same context.
//
// The goal (at most 1.2 times the direct calls' CPU time, by the means) is
// taken with the frames of both in turns, so that the load of the machine
// and the driver's memory (llvmpipe keeps each draw's state in memory it
// takes from the C library and gives back after each batch; the pages it
// faults in again cost far more than the draws under load) weigh on both
// alike. Also printed: the frames of each measured apart, the
// fixed-function program cache hits after the first frame (goal: all) and
// the heap allocations of our code in a steady frame (goal: none).
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <time.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench_device.h"
#include "bench_report.h"
#include "heap_count.h"
#include "d3d9/d3d9.h"
#include "d3d9/d3d9_sim.h"

namespace {

constexpr int kDraws = 2000;
constexpr int kTextures = 8;
constexpr int kBuffers = 4;
constexpr int kQuadsPerBuffer = 64;
constexpr UINT kWidth = 800, kHeight = 600;
constexpr int kWarmUpPairs = 20;

struct Vertex {
    float x, y, z;
    DWORD color;
    float u, v;
};

// The world matrix of draw i: a small square somewhere on the screen.
D3DMATRIX World(int i)
{
    D3DMATRIX m{};
    const float s = 0.02f + 0.01f * static_cast<float>(i % 5);
    m._11 = s;
    m._22 = s;
    m._33 = 1.0f;
    m._41 = -0.95f + 1.9f * static_cast<float>((i * 37) % 100) / 100.0f;
    m._42 = -0.95f + 1.9f * static_cast<float>((i * 61) % 100) / 100.0f;
    m._44 = 1.0f;
    return m;
}

std::vector<Vertex> BufferVertices(int b)
{
    std::vector<Vertex> v;
    for (int q = 0; q < kQuadsPerBuffer; ++q) {
        const float z = 0.1f + 0.01f * static_cast<float>(q);
        const DWORD c = 0xFF000000u | static_cast<DWORD>((b * 60 + q) & 0xFF) << 16 | 0x8080u;
        v.push_back({-1, -1, z, c, 0, 1});
        v.push_back({1, -1, z, c, 1, 1});
        v.push_back({1, 1, z, c, 1, 0});
        v.push_back({-1, 1, z, c, 0, 0});
    }
    return v;
}

std::vector<std::uint16_t> QuadIndices()
{
    std::vector<std::uint16_t> ix;
    for (std::uint16_t q = 0; q < kQuadsPerBuffer; ++q) {
        const std::uint16_t b = static_cast<std::uint16_t>(q * 4);
        for (std::uint16_t i : {0, 1, 2, 0, 2, 3}) ix.push_back(static_cast<std::uint16_t>(b + i));
    }
    return ix;
}

std::vector<std::uint32_t> TextureTexels(int t)
{
    std::vector<std::uint32_t> texels(std::size_t{64} * 64);
    for (int i = 0; i < 64 * 64; ++i)
        texels[static_cast<std::size_t>(i)] = 0xFF000000u | static_cast<std::uint32_t>((i * (t + 3)) & 0xFFFFFF);
    return texels;
}

HWND BenchWindow() { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x2000)); }

// The device with its resources.
struct DeviceScene {
    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* dev = nullptr;
    IDirect3DTexture9* textures[kTextures] = {};
    IDirect3DVertexBuffer9* buffers[kBuffers] = {};
    IDirect3DIndexBuffer9* indices = nullptr;
    bool ok = false;

    DeviceScene()
    {
        d3d9bench::BenchDevice asked;
        asked.window = BenchWindow();
        asked.width = kWidth;
        asked.height = kHeight;
        asked.depth = true;
        dev = d3d9bench::CreateBenchDevice(asked, d3d);
        if (!dev || d3d9sim::BackendDescription(dev) == "null") return;
        for (int t = 0; t < kTextures; ++t) {
            dev->CreateTexture(64, 64, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &textures[t], nullptr);
            D3DLOCKED_RECT lr{};
            textures[t]->LockRect(0, &lr, nullptr, 0);
            const auto texels = TextureTexels(t);
            for (int y = 0; y < 64; ++y)
                std::memcpy(static_cast<std::uint8_t*>(lr.pBits) + static_cast<std::ptrdiff_t>(y) * lr.Pitch,
                            &texels[static_cast<std::size_t>(y) * 64], std::size_t{64} * 4);
            textures[t]->UnlockRect(0);
        }
        for (int b = 0; b < kBuffers; ++b) {
            const auto v = BufferVertices(b);
            const UINT bytes = static_cast<UINT>(v.size() * sizeof(Vertex));
            dev->CreateVertexBuffer(bytes, D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED, &buffers[b], nullptr);
            void* p = nullptr;
            buffers[b]->Lock(0, 0, &p, 0);
            std::memcpy(p, v.data(), bytes);
            buffers[b]->Unlock();
        }
        const auto ix = QuadIndices();
        dev->CreateIndexBuffer(static_cast<UINT>(ix.size() * 2), D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED,
                               &indices, nullptr);
        void* p = nullptr;
        indices->Lock(0, 0, &p, 0);
        std::memcpy(p, ix.data(), ix.size() * 2);
        indices->Unlock();
        ok = true;
    }

    void Frame()
    {
        dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF203040, 1.0f, 0);
        dev->BeginScene();
        D3DMATRIX id{};
        id._11 = id._22 = id._33 = id._44 = 1.0f;
        dev->SetTransform(D3DTS_VIEW, &id);
        dev->SetTransform(D3DTS_PROJECTION, &id);
        dev->SetRenderState(D3DRS_LIGHTING, FALSE);
        dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        dev->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
        dev->SetIndices(indices);
        dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        for (int i = 0; i < kDraws; ++i) {
            dev->SetTexture(0, textures[i % kTextures]);
            dev->SetRenderState(D3DRS_ALPHABLENDENABLE, (i / 3) % 2);
            const D3DMATRIX w = World(i);
            dev->SetTransform(D3DTS_WORLD, &w);
            dev->SetStreamSource(0, buffers[(i / 7) % kBuffers], 0, sizeof(Vertex));
            dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, kQuadsPerBuffer * 4,
                                      static_cast<UINT>((i % kQuadsPerBuffer) * 6), 2);
        }
        dev->EndScene();
        dev->Present(nullptr, nullptr, nullptr, nullptr);
    }

    ~DeviceScene()
    {
        if (dev) {
            dev->SetTexture(0, nullptr);
            dev->SetStreamSource(0, nullptr, 0, 0);
            dev->SetIndices(nullptr);
        }
        for (auto* t : textures)
            if (t) t->Release();
        for (auto* b : buffers)
            if (b) b->Release();
        if (indices) indices->Release();
        if (dev) dev->Release();
        if (d3d) d3d->Release();
    }
};

std::unique_ptr<DeviceScene>& SceneHolder()
{
    static std::unique_ptr<DeviceScene> scene;
    return scene;
}

DeviceScene& Scene()
{
    auto& s = SceneHolder();
    if (!s) s = std::make_unique<DeviceScene>();
    return *s;
}

// The same frame as a hand-written GL 4.5 renderer draws it: one program,
// static buffers, a uniform per draw.
struct DirectScene {
    GLuint program = 0, vao = 0, fbo = 0, color = 0, depth = 0, ib = 0;
    GLuint textures[kTextures] = {};
    GLuint buffers[kBuffers] = {};
    GLint worldLocation = -1;

    DirectScene()
    {
        const char* vs = R"(#version 450 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec4 aColor;
layout(location = 2) in vec2 aTexCoord;
uniform mat4 uWorld;
out vec4 vColor;
out vec2 vTexCoord;
void main() {
    gl_Position = uWorld * vec4(aPosition, 1.0);
    vColor = aColor;
    vTexCoord = aTexCoord;
})";
        const char* fs = R"(#version 450 core
in vec4 vColor;
in vec2 vTexCoord;
layout(binding = 0) uniform sampler2D uTexture;
out vec4 oColor;
void main() { oColor = texture(uTexture, vTexCoord) * vColor; })";
        program = glCreateProgram();
        for (auto [type, text] : {std::pair{GL_VERTEX_SHADER, vs}, std::pair{GL_FRAGMENT_SHADER, fs}}) {
            const GLuint s = glCreateShader(type);
            glShaderSource(s, 1, &text, nullptr);
            glCompileShader(s);
            glAttachShader(program, s);
            glDeleteShader(s);
        }
        glLinkProgram(program);
        worldLocation = glGetUniformLocation(program, "uWorld");
        glCreateTextures(GL_TEXTURE_2D, 1, &color);
        glTextureStorage2D(color, 1, GL_RGB8, kWidth, kHeight);
        glCreateRenderbuffers(1, &depth);
        glNamedRenderbufferStorage(depth, GL_DEPTH24_STENCIL8, kWidth, kHeight);
        glCreateFramebuffers(1, &fbo);
        glNamedFramebufferTexture(fbo, GL_COLOR_ATTACHMENT0, color, 0);
        glNamedFramebufferRenderbuffer(fbo, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
        glCreateTextures(GL_TEXTURE_2D, kTextures, textures);
        for (int t = 0; t < kTextures; ++t) {
            const auto texels = TextureTexels(t);
            glTextureStorage2D(textures[t], 1, GL_RGBA8, 64, 64);
            glTextureSubImage2D(textures[t], 0, 0, 0, 64, 64, GL_BGRA, GL_UNSIGNED_BYTE, texels.data());
            glTextureParameteri(textures[t], GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTextureParameteri(textures[t], GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        }
        glCreateBuffers(kBuffers, buffers);
        for (int b = 0; b < kBuffers; ++b) {
            const auto v = BufferVertices(b);
            glNamedBufferStorage(buffers[b], static_cast<GLsizeiptr>(v.size() * sizeof(Vertex)), v.data(), 0);
        }
        const auto ix = QuadIndices();
        glCreateBuffers(1, &ib);
        glNamedBufferStorage(ib, static_cast<GLsizeiptr>(ix.size() * 2), ix.data(), 0);
        glCreateVertexArrays(1, &vao);
        glVertexArrayAttribFormat(vao, 0, 3, GL_FLOAT, GL_FALSE, 0);
        glVertexArrayAttribFormat(vao, 1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, 12);
        glVertexArrayAttribFormat(vao, 2, 2, GL_FLOAT, GL_FALSE, 16);
        for (GLuint a = 0; a < 3; ++a) {
            glVertexArrayAttribBinding(vao, a, 0);
            glEnableVertexArrayAttrib(vao, a);
        }
        glVertexArrayElementBuffer(vao, ib);
    }

    void Frame()
    {
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
        glBindVertexArray(vao);
        glUseProgram(program);
        glBindSampler(0, 0);
        glViewport(0, 0, kWidth, kHeight);
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_CULL_FACE);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glDepthMask(GL_TRUE);
        const float clear[4] = {0.125f, 0.19f, 0.25f, 1.0f};
        glClearBufferfv(GL_COLOR, 0, clear);
        glClearBufferfi(GL_DEPTH_STENCIL, 0, 1.0f, 0);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        for (int i = 0; i < kDraws; ++i) {
            glBindTextureUnit(0, textures[i % kTextures]);
            if ((i / 3) % 2) {
                glEnable(GL_BLEND);
            } else {
                glDisable(GL_BLEND);
            }
            const D3DMATRIX w = World(i);
            glUniformMatrix4fv(worldLocation, 1, GL_FALSE, &w.m[0][0]);
            glBindVertexBuffer(0, buffers[(i / 7) % kBuffers], 0, sizeof(Vertex));
            glDrawElementsBaseVertex(
                GL_TRIANGLES, 6, GL_UNSIGNED_SHORT,
                reinterpret_cast<const void*>(static_cast<std::uintptr_t>((i % kQuadsPerBuffer) * 12)), 0);
        }
        glFlush();
    }
};

void BM_DeviceFrame(benchmark::State& state)
{
    DeviceScene& s = Scene();
    if (!s.ok) {
        state.SkipWithError("no OpenGL context");
        return;
    }
    s.Frame();  // programs made and buffers sent before the measured frames
    for (auto _ : state) {
        s.Frame();
        // Finished within its measure, as the direct frame is.
        d3d9sim::MakeBackendContextCurrent(s.dev);
        glFinish();
    }
    state.counters["draws"] = kDraws;
}

void BM_DirectGlFrame(benchmark::State& state)
{
    DeviceScene& s = Scene();
    if (!s.ok || !d3d9sim::MakeBackendContextCurrent(s.dev)) {
        state.SkipWithError("no OpenGL context");
        return;
    }
    static DirectScene direct;
    direct.Frame();
    for (auto _ : state) {
        direct.Frame();
        glFinish();
    }
}

// Every frame after the first finds each of its programs cached.
void BM_ProgramCacheAfterFirstFrame(benchmark::State& state)
{
    DeviceScene& s = Scene();
    if (!s.ok) {
        state.SkipWithError("no OpenGL context");
        return;
    }
    s.Frame();
    const d3d9sim::BackendStats before = d3d9sim::GetBackendStats(s.dev);
    for (auto _ : state) s.Frame();
    const d3d9sim::BackendStats after = d3d9sim::GetBackendStats(s.dev);
    const double lookups =
        static_cast<double>((after.programHits - before.programHits) + (after.programsBuilt - before.programsBuilt));
    state.counters["hits"] = static_cast<double>(after.programHits - before.programHits);
    state.counters["built"] = static_cast<double>(after.programsBuilt - before.programsBuilt);
    state.counters["hit_rate"] =
        lookups > 0 ? static_cast<double>(after.programHits - before.programHits) / lookups : 0;
}

double ThreadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Device frames and direct frames taken in turns, each finished within its
// own measure so that neither pays for the other's rasterising, the one
// first in one pair second in the next; the CPU time per frame of both.
// The first pairs are not measured: llvmpipe compiles its shader variants
// for the frame's states lazily and the driver's memory settles.
void BM_BackendOverDirectInTurns(benchmark::State& state)
{
    DeviceScene& s = Scene();
    if (!s.ok || !d3d9sim::MakeBackendContextCurrent(s.dev)) {
        state.SkipWithError("no OpenGL context");
        return;
    }
    static DirectScene direct;
    auto ourFrame = [&s] {
        s.Frame();
        d3d9sim::MakeBackendContextCurrent(s.dev);
        glFinish();
    };
    auto directFrame = [] {
        direct.Frame();
        glFinish();
    };
    for (int i = 0; i < kWarmUpPairs; ++i) {
        ourFrame();
        directFrame();
    }
    double ours = 0, theirs = 0;
    bool oursFirst = true;
    for (auto _ : state) {
        for (int turn = 0; turn < 2; ++turn) {
            const double t0 = ThreadCpuMs();
            if (oursFirst == (turn == 0)) {
                ourFrame();
                ours += ThreadCpuMs() - t0;
            } else {
                directFrame();
                theirs += ThreadCpuMs() - t0;
            }
        }
        oursFirst = !oursFirst;
    }
    state.counters["backend_ms"] = ours / static_cast<double>(state.iterations());
    state.counters["direct_ms"] = theirs / static_cast<double>(state.iterations());
    state.counters["ratio"] = theirs > 0 ? ours / theirs : 0;
}

// The heap allocations our code (device and backend) makes in a steady
// frame, counted by the allocator hooks; the driver's own are not ours.
void BM_OwnAllocationsPerFrame(benchmark::State& state)
{
    DeviceScene& s = Scene();
    if (!s.ok) {
        state.SkipWithError("no OpenGL context");
        return;
    }
    for (int i = 0; i < kWarmUpPairs; ++i) s.Frame();
    const benchheap::Counts before = benchheap::Now();
    for (auto _ : state) s.Frame();
    const benchheap::Counts after = benchheap::Now();
    state.counters["own_allocations"] =
        static_cast<double>(after.ownAllocations - before.ownAllocations) / static_cast<double>(state.iterations());
}

// A second of frames before each measure: llvmpipe compiles its shader
// variants for the frame's states lazily, in the first frames.
BENCHMARK(BM_DeviceFrame)->Unit(benchmark::kMillisecond)->MinWarmUpTime(1.0);
BENCHMARK(BM_DirectGlFrame)->Unit(benchmark::kMillisecond)->MinWarmUpTime(1.0);
BENCHMARK(BM_ProgramCacheAfterFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_BackendOverDirectInTurns)->Unit(benchmark::kMillisecond)->Iterations(100);
BENCHMARK(BM_OwnAllocationsPerFrame)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchreport::Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nCPU time per frame of %d draws\n", kDraws);
    const auto ours = reporter.CpuMs("BM_DeviceFrame");
    const auto direct = reporter.CpuMs("BM_DirectGlFrame");
    const auto oursInTurns = reporter.Counter("BM_BackendOverDirectInTurns", "backend_ms");
    const auto directInTurns = reporter.Counter("BM_BackendOverDirectInTurns", "direct_ms");
    benchreport::PrintValue("device + GL backend, frames in turns", oursInTurns, "ms");
    benchreport::PrintValue("direct GL calls, frames in turns", directInTurns, "ms");
    benchreport::PrintRatio("backend / direct, frames in turns", benchreport::Ratio(oursInTurns, directInTurns),
                            benchreport::Goal::AtMost, 1.2);
    // Apart, the load of the moment and the state of the driver's memory
    // weigh on each differently (one of them may pay for faulting in all of
    // the driver's draw memory each frame): the absolute times, no goal.
    benchreport::PrintValue("device + GL backend, apart", ours, "ms");
    benchreport::PrintValue("direct GL calls, apart", direct, "ms");
    const auto hits = reporter.Counter("BM_ProgramCacheAfterFirstFrame", "hit_rate");
    benchreport::PrintValue("program cache hit rate after frame 1", hits, "(goal 1)");
    const auto allocations = reporter.Counter("BM_OwnAllocationsPerFrame", "own_allocations");
    benchreport::PrintValue("our heap allocations per steady frame", allocations, "(goal 0)");
    SceneHolder().reset();
    benchmark::Shutdown();
    return 0;
}
