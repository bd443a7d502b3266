// Loading a generated terrain tile of 64 x 64 cells with texture layers
// from its pack (the tile loader building vertices, cells and layers)
// against reading the same bytes of the pack into a plain buffer. Prints
// the ratio load / plain read from the means (the goal is at most 10).
//
// On the generated world with a device of the null backend: the terrain's
// one-tile scroll (three unloads, three loads, links, pruning) against a
// full nine-tile reload (goal at most 0.5), and one frame of a still camera
// after the full level pass (level sweep, culling, morph and stitching,
// cover lists, both buffers filled and drawn, one replay) against plain
// copies of the same vertex and index bytes (goal at most 5). The frame
// starts both buffers anew, as a frame does whenever the cells' output may
// have changed, so that it writes every vertex and index again. Beside it,
// without goals: the same frame when the terrain is left to find that its
// buffers still hold what the cells would write (it writes neither and
// draws what they hold), and the frame of a camera drifting by a few
// hundred units, which runs every step again and writes both buffers; and
// the still frame's base cells written into plain memory with the scalar and
// with the vector conversion of their vertices.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "backend/backend.h"
#include "bench_report.h"
#include "d3d9/d3d9_sim.h"
#include "engine3d/resources/rytexturecreator.h"
#include "settings/options.h"
#include "user/backend.h"
#include "user/winuser.h"
#include "world/terrain/lodterrain.h"
#include "sky_data.h"
#include "terrain_world.h"
#include "win32/fileapi.h"
#include "world/terrain/lodtile.h"
#include "world/terrain/resourcepackset.h"

namespace {

constexpr std::uint32_t kCells = 64;

struct Fixture {
    std::filesystem::path folder;
    std::string index;
    CResourcePackSet tiles;
    CModelPackSet models;
    CLODTileLoader loader;
    DWORD offset = 0, size = 0;
    Fixture()
    {
        folder = std::filesystem::temp_directory_path() / ("ryo_terrain_bench_" + std::to_string(::getpid()));
        platform::SetProgramFolder(folder.string());
        datagen::WriteFileBytes(folder / "gm000000.bin", datagen::MakePackIndex(1, nullptr));
        datagen::WriteFileBytes(
            folder / "gm000001.bin",
            datagen::MakeResourcePack({datagen::MakeTerrainTile(datagen::SampleTerrainTile(0, kCells))}));
        index = (folder / "gm000000.bin").string();
        if (!tiles.Open(nullptr, index)) std::fprintf(stderr, "tile set did not open\n");
        tiles.LocateEntry(0, offset, size);
        SLODWorldHeader header;
        header.cellsX = header.cellsZ = kCells;
        header.cellSizeX = header.cellSizeZ = datagen::kTerrainCellSize;
        loader.SetHeader(header, &models);
    }
    ~Fixture()
    {
        tiles.Close();
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

Fixture& Data()
{
    static Fixture f;
    return f;
}

void BM_TileLoad(benchmark::State& state)
{
    Fixture& f = Data();
    for (auto _ : state) {
        std::unique_ptr<IFile> stream = f.tiles.OpenEntry(0);
        CLODTileGeometry map;
        if (!stream || !f.loader.LoadTile(nullptr, map, stream.get(), 0, 0)) state.SkipWithError("tile load failed");
        benchmark::DoNotOptimize(map.cells.get());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * f.size);
}

void BM_PlainRead(benchmark::State& state)
{
    Fixture& f = Data();
    std::vector<BYTE> buffer(f.size);
    const std::string pack = (f.folder / "gm000001.bin").string();
    for (auto _ : state) {
        CDiskFile file;
        if (!file.Open(pack) || !file.Seek(static_cast<LONG>(f.offset), FILE_BEGIN) ||
            file.Read(buffer.data(), f.size) != f.size)
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * f.size);
}

// The generated world on a device of the null backend.
struct World {
    std::filesystem::path folder;
    CDX3DDeviceRequirement requirement;
    C3DDevice device;
    CGameOptions options;
    CRyTextureCreator creator;
    CCamera camera;
    HWND window = nullptr;
    std::unique_ptr<CRyLODTerrain> terrain;
    std::string error;
    World()
    {
        folder = std::filesystem::temp_directory_path() / ("ryo_terrain_world_bench_" + std::to_string(::getpid()));
        // Records only: the frame's cost is the terrain's, not a renderer's.
        platform::Backend backend = platform::Backend::Null();
        backend.deviceProfile.backend = "null";
        platform::InstallBackend(backend);
        platform::SetProgramFolder(folder.string());
        if (!datagen::WriteTerrainWorld(folder, error)) return;
        d3d9sim::SetDeviceProfile(backend.deviceProfile);
        platform::SetDesktop(RECT{0, 0, 1280, 1024}, RECT{0, 0, 1280, 984});
        WNDCLASSEXA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "Terrain Bench";
        RegisterClassExA(&wc);
        window = CreateWindowExA(0, "Terrain Bench", "terrain", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 800, 600,
                                 nullptr, nullptr, nullptr, nullptr);
        DWORD code = 0;
        if (!window || device.Create(window, window, &requirement, &code) != 1) {
            error = "no device";
            return;
        }
        d3d9sim::GetRecorder(device.GetDevice())->SetCommandsEnabled(false);
        InitTextureFormatSnapshot(&device, {0, 64});
        creator.SetDevice(&device);
        device.SetTextureCreator(&creator);
        terrain = std::make_unique<CRyLODTerrain>();
        if (!terrain->Create(&device))
            error = "terrain not created (world index width " + std::to_string(terrain->GetWorldIndex().width) +
                    ", landmark models " + std::to_string(terrain->GetLandmarkModelSet().GetResourceCount()) +
                    ", grid textures " + std::to_string(terrain->GetGridTextureSet().GetResourceCount()) + ")";
        terrain->SetOrigin(62, 2);
        terrain->SetFarDistance(2000000.0f);
        camera.SetProjection(0.785f, 1.333f, 100.0f, 2000000.0f);
    }
    ~World()
    {
        if (terrain) terrain->Destroy(&device);
        terrain.reset();
        ShutdownTextureFormatSnapshot();
        device.Shutdown();
        if (window) DestroyWindow(window);
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    // Without a camera an update only moves the window.
    void LookAway() { device.SetCamera(nullptr); }
    // offset: how far the camera has drifted along x from its place.
    void LookAtIsland(float offset = 0.0f)
    {
        const float cell = datagen::kTerrainWorldCellSize * 100.0f;
        camera.SetEyeAndTarget(D3DXVECTOR4(2.0f * cell + offset, 60000.0f, 2.0f * cell, 1.0f),
                               D3DXVECTOR4(9.0f * cell + offset, 0.0f, 8.0f * cell, 1.0f));
        device.SetCamera(&camera);
        device.UpdateCamera();
    }
};

World& TheWorld()
{
    static World w;
    return w;
}

void BM_ScrollOneTile(benchmark::State& state)
{
    World& w = TheWorld();
    if (!w.error.empty()) state.SkipWithError(w.error.c_str());
    w.LookAway();
    int x = 0;
    w.terrain->Update(x, 0, &w.device);
    for (auto _ : state) {
        x = 1 - x;
        w.terrain->Update(x, 0, &w.device);
    }
}

void BM_ReloadAllTiles(benchmark::State& state)
{
    World& w = TheWorld();
    if (!w.error.empty()) state.SkipWithError(w.error.c_str());
    w.LookAway();
    int x = 0;
    for (auto _ : state) {
        // Two tiles apart: a full reload (both centres have nine tiles).
        x = 2 - x;
        w.terrain->Update(x, 0, &w.device);
    }
}

// Vertex and index bytes the frame writes into both buffers.
std::size_t g_frameBytes = 0;

// The camera over the island after the full level pass.
void SettleOverIsland(World& w)
{
    w.LookAtIsland();
    w.terrain->Update(0, 0, &w.device);
    w.terrain->SetFarDistance(2000000.0f);
    w.terrain->Update(0, 0, &w.device);
}

// One frame: the update, the main pass filling both buffers, one replay.
void DrawFrame(World& w)
{
    w.terrain->Update(0, 0, &w.device);
    w.terrain->RenderLayered(&w.device, nullptr, nullptr);
    w.terrain->Render(&w.device);
}

// The frame with both buffers written: they start anew before it.
void BM_TerrainFrame(benchmark::State& state)
{
    World& w = TheWorld();
    if (!w.error.empty()) state.SkipWithError(w.error.c_str());
    SettleOverIsland(w);
    const DWORD locks = w.terrain->GetBaseBuffer().GetLockCount() + w.terrain->GetLayerBuffer().GetLockCount();
    for (auto _ : state) {
        w.terrain->BeginFrame();
        DrawFrame(w);
    }
    const CLODRenderBuffer& base = w.terrain->GetBaseBuffer();
    const CLODRenderBuffer& layers = w.terrain->GetLayerBuffer();
    g_frameBytes = (base.GetVerticesUsed() + layers.GetVerticesUsed()) * sizeof(SLODOutputVertex) +
                   (base.GetIndicesUsed() + layers.GetIndicesUsed()) * sizeof(WORD);
    if (g_frameBytes == 0) state.SkipWithError("the frame drew nothing");
    // Every frame locked both buffers at least once.
    if (base.GetLockCount() + layers.GetLockCount() - locks < 2 * state.iterations())
        state.SkipWithError("a frame did not write both buffers");
}

// The still frame as the terrain runs it: the cells would write what the
// buffers hold, so it only draws them again.
void BM_TerrainFrameUnchanged(benchmark::State& state)
{
    World& w = TheWorld();
    if (!w.error.empty()) state.SkipWithError(w.error.c_str());
    SettleOverIsland(w);
    DrawFrame(w);
    const DWORD locks = w.terrain->GetBaseBuffer().GetLockCount() + w.terrain->GetLayerBuffer().GetLockCount();
    for (auto _ : state) DrawFrame(w);
    if (w.terrain->GetBaseBuffer().GetLockCount() + w.terrain->GetLayerBuffer().GetLockCount() != locks)
        state.SkipWithError("a still frame wrote a buffer");
}

// The same frame while the camera drifts to and fro by a few hundred units:
// every step of the frame runs again (shown beside the still frame, no
// goal).
void BM_TerrainFrameMoving(benchmark::State& state)
{
    World& w = TheWorld();
    if (!w.error.empty()) state.SkipWithError(w.error.c_str());
    SettleOverIsland(w);
    int step = 0;
    for (auto _ : state) {
        step = (step + 1) % 8;
        w.LookAtIsland(100.0f * static_cast<float>(step < 4 ? step : 8 - step));
        DrawFrame(w);
    }
}

// The still frame's base cells written into plain memory (no buffer locks,
// no draws) with the scalar and with the vector conversion of their
// vertices (shown beside each other, no goal).
void EmitFrameBase(benchmark::State& state, ELODVertexCode code)
{
    World& w = TheWorld();
    if (!w.error.empty()) state.SkipWithError(w.error.c_str());
    if (code == ELODVertexCode::VECTOR && LODVertexCodeForProcessor() != code)
        state.SkipWithError("this processor lacks the vector instructions");
    SettleOverIsland(w);
    w.terrain->Update(0, 0, &w.device);
    std::vector<SLODOutputVertex> vertices(CLODTerrainBase::BUFFER_VERTICES);
    std::vector<WORD> indices(3 * CLODTerrainBase::BUFFER_TRIANGLES);
    const auto vertexRoom = static_cast<DWORD>(vertices.size()), indexRoom = static_cast<DWORD>(indices.size());
    const CLODVertexPool* pool = &w.terrain->GetPool();
    for (auto _ : state) {
        DWORD vertexCount = 0, indexCount = 0;
        for (const SLODGridTex& grid : w.terrain->GetGridTextures())
            for (const CRyLODMap* map : w.terrain->GetMaps())
                map->GetRenderer().EmitBaseByTexture(static_cast<DWORD>(grid.id), pool, vertices.data(), vertexCount,
                                                     indices.data(), indexCount, vertexRoom - vertexCount,
                                                     indexRoom - indexCount, code);
        benchmark::DoNotOptimize(vertices.data());
        benchmark::DoNotOptimize(indices.data());
        benchmark::ClobberMemory();
    }
}

void BM_FrameBaseScalar(benchmark::State& state) { EmitFrameBase(state, ELODVertexCode::SCALAR); }
void BM_FrameBaseVector(benchmark::State& state) { EmitFrameBase(state, ELODVertexCode::VECTOR); }

void BM_FrameBytesCopy(benchmark::State& state)
{
    const std::size_t bytes = std::max<std::size_t>(g_frameBytes, 1);
    std::vector<BYTE> from(bytes, 1), to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

BENCHMARK(BM_PlainRead)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TileLoad)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScrollOneTile)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReloadAllTiles)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TerrainFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TerrainFrameUnchanged)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TerrainFrameMoving)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameBaseScalar)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameBaseVector)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameBytesCopy)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchreport::Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    benchreport::PrintValue("tile load", reporter.CpuMs("BM_TileLoad"), "ms");
    benchreport::PrintValue("plain read", reporter.CpuMs("BM_PlainRead"), "ms");
    benchreport::PrintRatio("tile load / plain read (time)",
                            benchreport::Ratio(reporter.CpuMs("BM_TileLoad"), reporter.CpuMs("BM_PlainRead")),
                            benchreport::Goal::AtMost, 10.0);
    benchreport::PrintRatio("one-tile scroll / nine-tile reload (time)",
                            benchreport::Ratio(reporter.CpuMs("BM_ScrollOneTile"), reporter.CpuMs("BM_ReloadAllTiles")),
                            benchreport::Goal::AtMost, 0.5);
    std::printf("frame bytes: %zu\n", g_frameBytes);
    benchreport::PrintRatio("terrain frame / plain copy of its bytes (time)",
                            benchreport::Ratio(reporter.CpuMs("BM_TerrainFrame"), reporter.CpuMs("BM_FrameBytesCopy")),
                            benchreport::Goal::AtMost, 5.0);
    benchreport::PrintRatio(
        "terrain frame finding its buffers unchanged / plain copy of its bytes (time)",
        benchreport::Ratio(reporter.CpuMs("BM_TerrainFrameUnchanged"), reporter.CpuMs("BM_FrameBytesCopy")));
    benchreport::PrintRatio(
        "terrain frame of a drifting camera / plain copy of the still frame's bytes (time)",
        benchreport::Ratio(reporter.CpuMs("BM_TerrainFrameMoving"), reporter.CpuMs("BM_FrameBytesCopy")));
    benchreport::PrintRatio(
        "still frame's base cells into plain memory, vector / scalar conversion (time)",
        benchreport::Ratio(reporter.CpuMs("BM_FrameBaseVector"), reporter.CpuMs("BM_FrameBaseScalar")));
    benchmark::Shutdown();
    return 0;
}
