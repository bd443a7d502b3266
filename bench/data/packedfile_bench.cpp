// Packed-file load (read the file, check it, inflate in steps into a memory
// pack) against bare zlib inflating the same stream in one call, and the load
// of a pack index of 100,000 entries. Prints the throughputs and the ratio
// ours / zlib from the means (the target is at least 0.95).
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_report.h"
#include "data/mempack.h"
#include "data/packindex.h"
#include "datagen.h"
#include "win32/fileapi.h"

namespace {

constexpr size_t kUnpacked = size_t{10} * 1024 * 1024;
constexpr DWORD kIndexEntries = 100000;

// Data that compresses about as well as game assets: runs of structured
// records with noisy fields.
datagen::Bytes MakeContent()
{
    datagen::Bytes b(kUnpacked);
    std::uint32_t x = 12345;
    for (size_t i = 0; i < b.size(); ++i) {
        x = x * 1103515245u + 12345u;
        b[i] = (i % 16 < 10) ? static_cast<std::uint8_t>(i / 16) : static_cast<std::uint8_t>(x >> 24);
    }
    return b;
}

struct Fixture {
    std::filesystem::path folder;
    datagen::Bytes packed;
    Fixture()
    {
        folder = std::filesystem::temp_directory_path() / ("ryo_data_bench_" + std::to_string(::getpid()));
        platform::SetProgramFolder(folder.string());
        packed = datagen::MakePackedFile(MakeContent());
        datagen::WriteFileBytes(folder / "big.bin", packed);
        datagen::IndexPackage package{"0001\\big.pak", {}};
        for (DWORD i = 0; i < kIndexEntries; ++i) package.entries.emplace_back(0x00010000u + i, i);
        datagen::WriteFileBytes(folder / "big.tbl", datagen::MakePackIndex({package}));
    }
    ~Fixture()
    {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

Fixture& Data()
{
    static Fixture f;
    return f;
}

void BM_PackedFileLoad(benchmark::State& state)
{
    Fixture& f = Data();
    for (auto _ : state) {
        CMemPackDecodeFile reader;
        if (!reader.OpenPackedFile("big.bin")) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(reader.GetData());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kUnpacked);
    (void)f;
}

void BM_BareZlibInflate(benchmark::State& state)
{
    Fixture& f = Data();
    std::vector<Bytef> out(kUnpacked);
    for (auto _ : state) {
        uLongf size = static_cast<uLongf>(out.size());
        if (uncompress(out.data(), &size, f.packed.data() + 12, static_cast<uLong>(f.packed.size() - 12)) != Z_OK)
            state.SkipWithError("inflate failed");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kUnpacked);
}

void BM_PackIndexLoad100k(benchmark::State& state)
{
    Data();
    for (auto _ : state) {
        CPackedFileDataManager index;
        int error = 0;
        if (!index.Load("big.tbl", nullptr, false, true, &error) || index.GetIdCount() != kIndexEntries)
            state.SkipWithError("index load failed");
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kIndexEntries);
}

BENCHMARK(BM_BareZlibInflate)->Unit(benchmark::kMillisecond)->Repetitions(10);
BENCHMARK(BM_PackedFileLoad)->Unit(benchmark::kMillisecond)->Repetitions(10);
BENCHMARK(BM_PackIndexLoad100k)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // The two loads' repetitions take turns in a random order, so that a
    // drift of the machine's speed during the run falls on both alike (the
    // flag given on the command line wins).
    std::vector<char*> args(argv, argv + argc);
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    benchreport::Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    const auto ours = reporter.Counter("BM_PackedFileLoad", "bytes_per_second");
    const auto zlib = reporter.Counter("BM_BareZlibInflate", "bytes_per_second");
    benchreport::PrintValue("packed-file load", ours, "MiB/s", benchreport::kMiB);
    benchreport::PrintValue("bare zlib inflate", zlib, "MiB/s", benchreport::kMiB);
    benchreport::PrintRatio("packed-file load / bare zlib (throughput)", benchreport::Ratio(ours, zlib),
                            benchreport::Goal::AtLeast, 0.95);
    benchreport::PrintValue("pack index load", reporter.Counter("BM_PackIndexLoad100k", "items_per_second"),
                            "entries/s");
    benchmark::Shutdown();
    return 0;
}
