// Loading a generated terrain tile of 64 x 64 cells with texture layers
// from its pack (the tile loader building vertices, cells and layers)
// against reading the same bytes of the pack into a plain buffer. Prints
// the ratio load / plain read from the means (the goal is at most 10).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_report.h"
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
        if (!stream || !f.loader.LoadTile(map, stream.get(), 0, 0)) state.SkipWithError("tile load failed");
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

BENCHMARK(BM_PlainRead)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TileLoad)->Unit(benchmark::kMicrosecond);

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
    benchmark::Shutdown();
    return 0;
}
