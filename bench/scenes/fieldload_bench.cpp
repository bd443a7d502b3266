// Entering a generated land field in the running client: from the scene
// request that the server's field change leads to, through the field-entry
// and field-ready notices, to the first frame that draws the town (the
// screen no longer dark), the device drawing through the OpenGL backend
// headless. Each entry comes from the town's building, so that the town's
// data is read anew as a player's entry reads it.
//
// The field load is the entry up to that frame's drawing: the frame steps
// before it and that frame's update and restored resources. The drawing of
// the first frame is printed apart: it is a frame of the town like any
// later one (the scene benchmarks measure those), not loading.
//
// The load's time is split into the file reads (every read of a regular
// file by any thread of the process), inflate (every zlib stream inflated),
// texture creation and model creation (the engine's load stages, less the
// reads and inflates inside them) and the rest: the scene's own set-up and
// the frames' updates.
// The program counts reads and inflates by standing in front of the C
// library's read and zlib's inflate, and the stages through the engine's
// load-stage watch. The reference in the same run: reading the same byte
// ranges of the same files and inflating the same streams, alone (recorded
// on an entry before the measure). The stand-ins' own work (asking whether a
// descriptor is a regular file) is not the client's and is left out.
//
// RYO_PROFILE_CONTROL=<control fifo>,<ack fifo> lets a profiler sample the
// measured entries alone: the program writes "enable" before each and
// "disable" after it, and waits for each answer (perf record -D -1
// --control fifo:<control fifo>,<ack fifo>).
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "bench_report.h"
#include "draw2d/screenfade.h"
#include "engine3d/resources/loadstages.h"
#include "scene_client.h"
#include "scenes/mainscene.h"

namespace {

std::int64_t NowNs() { return benchclient::SteadyNs(); }

// What the stand-ins count while measuring.
std::atomic<bool> g_measuring{false};
std::atomic<bool> g_recording{false};
std::atomic<std::int64_t> g_readNs{0}, g_inflateNs{0}, g_readBytes{0}, g_inflatedBytes{0}, g_reads{0};
// The stand-ins' own time while measuring.
std::atomic<std::int64_t> g_standInNs{0};
// The same times of the calling thread alone, so that a load stage leaves
// out the reads and inflates it encloses.
thread_local std::int64_t t_readNs = 0, t_inflateNs = 0;

struct ReadRecord {
    std::string path;
    off_t offset = 0;
    std::size_t size = 0;
};
struct StreamRecord {
    std::vector<unsigned char> input;
    std::size_t output = 0;
};
std::mutex g_recordLock;
std::vector<ReadRecord> g_readRecords;
std::vector<StreamRecord> g_streams;
std::map<const z_stream*, std::size_t> g_openStreams;

template <class F>
F Real(const char* name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

// The stand-ins in front of the C library's read and zlib's inflate.
extern "C" {
ssize_t read(int fd, void* buffer, size_t count)
{
    static const auto real = Real<ssize_t (*)(int, void*, size_t)>("read");
    if (!g_measuring.load(std::memory_order_relaxed) && !g_recording.load(std::memory_order_relaxed))
        return real(fd, buffer, count);
    const std::int64_t asked = NowNs();
    struct stat st {};
    const bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    g_standInNs += NowNs() - asked;
    if (!regular) return real(fd, buffer, count);
    if (g_recording) {
        char link[64], path[4096];
        std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
        const ssize_t length = readlink(link, path, sizeof path - 1);
        const off_t at = lseek(fd, 0, SEEK_CUR);
        if (length > 0 && at >= 0) {
            path[length] = 0;
            const std::lock_guard<std::mutex> lock(g_recordLock);
            g_readRecords.push_back({path, at, count});
        }
    }
    const std::int64_t start = NowNs();
    const ssize_t n = real(fd, buffer, count);
    const std::int64_t took = NowNs() - start;
    g_readNs += took;
    t_readNs += took;
    if (n > 0) g_readBytes += n;
    ++g_reads;
    return n;
}

int inflateInit_(z_streamp stream, const char* version, int size)
{
    static const auto real = Real<int (*)(z_streamp, const char*, int)>("inflateInit_");
    const int result = real(stream, version, size);
    if (g_recording && result == Z_OK) {
        const std::lock_guard<std::mutex> lock(g_recordLock);
        g_openStreams[stream] = g_streams.size();
        g_streams.emplace_back();
    }
    return result;
}

int inflate(z_streamp stream, int flush)
{
    static const auto real = Real<int (*)(z_streamp, int)>("inflate");
    if (!g_measuring.load(std::memory_order_relaxed) && !g_recording.load(std::memory_order_relaxed))
        return real(stream, flush);
    const Bytef* in = stream->next_in;
    const uInt availableIn = stream->avail_in;
    const uLong outBefore = stream->total_out;
    const std::int64_t start = NowNs();
    const int result = real(stream, flush);
    const std::int64_t took = NowNs() - start;
    g_inflateNs += took;
    t_inflateNs += took;
    g_inflatedBytes += static_cast<std::int64_t>(stream->total_out - outBefore);
    if (g_recording) {
        const std::lock_guard<std::mutex> lock(g_recordLock);
        if (auto open = g_openStreams.find(stream); open != g_openStreams.end()) {
            StreamRecord& r = g_streams[open->second];
            r.input.insert(r.input.end(), in, in + (availableIn - stream->avail_in));
            r.output = stream->total_out;
        }
    }
    return result;
}
}

namespace {

// The time of the engine's texture and model creation while measuring, each
// without the file reads, the inflates and the inner stages it encloses.
class StageTimes final : public ILoadStageWatch {
public:
    std::atomic<std::int64_t> ns[2]{}, made[2]{};

    void Clear()
    {
        for (int i = 0; i < 2; ++i) ns[i] = made[i] = 0;
    }
    void OnStageBegin(ELoadStage) override { Open().push_back({NowNs(), t_readNs, t_inflateNs, 0}); }
    void OnStageEnd(ELoadStage stage) override
    {
        std::vector<Frame>& open = Open();
        if (open.empty()) return;
        const Frame f = open.back();
        open.pop_back();
        // This stage and the stages inside it, without reads and inflates.
        const std::int64_t inner = NowNs() - f.start - (t_readNs - f.reads) - (t_inflateNs - f.inflates);
        if (!open.empty()) open.back().children += inner;
        if (!g_measuring.load(std::memory_order_relaxed)) return;
        const auto i = static_cast<std::size_t>(stage);
        ns[i] += inner - f.children;
        ++made[i];
    }

private:
    struct Frame {
        std::int64_t start, reads, inflates, children;
    };
    static std::vector<Frame>& Open()
    {
        thread_local std::vector<Frame> open;
        return open;
    }
    CCurrentRegistration<ILoadStageWatch> m_current{this};
};

constexpr std::size_t kTextures = static_cast<std::size_t>(ELoadStage::Texture);
constexpr std::size_t kModels = static_cast<std::size_t>(ELoadStage::Model);

constexpr int kTown = 11;
constexpr int kBuilding = 13;
constexpr int kWarmEntries = 6;

struct Loads {
    StageTimes stages;
    std::unique_ptr<benchclient::SceneClient> client;
    std::string error;
    Loads()
    {
        client = std::make_unique<benchclient::SceneClient>("gl-surfaceless");
        if (!client->Error().empty()) {
            error = client->Error();
            return;
        }
        // Entries to start the caches of the run, then one recorded. The
        // GL driver compiles a variant of a shader for each set of states
        // it meets a draw with, over the first few entries (as a player's
        // first entries of a session do; its disk cache keeps them for the
        // next); the measured entries are those after.
        for (int i = 0; i < kWarmEntries; ++i)
            if (!Enter() || !client->EnterField(kBuilding)) {
                error = client->Error();
                return;
            }
        g_recording = true;
        const bool entered = Enter();
        g_recording = false;
        if (!entered) error = client->Error();
    }
    // The town from the building, to its first drawn frame.
    // The frame steps after the entry's three until the screen shows the town.
    int frames = 0;
    bool Enter()
    {
        CMainScene* scene = client->EnterField(kTown);
        if (!scene) return false;
        frames = -1;
        return client->FramesUntil(
            [&] {
                ++frames;
                return scene->GetState() == CMainScene::STATE_PLAYING && !GetScreenFade().IsDark();
            },
            600);
    }
};

Loads& TheLoads()
{
    static Loads loads;
    return loads;
}

// The profiler's switch of RYO_PROFILE_CONTROL, when given.
class ProfilerSwitch {
public:
    ProfilerSwitch()
    {
        const char* spec = std::getenv("RYO_PROFILE_CONTROL");
        if (!spec) return;
        const std::string s = spec;
        const std::size_t comma = s.find(',');
        if (comma == std::string::npos) return;
        m_control = ::open(s.substr(0, comma).c_str(), O_WRONLY | O_CLOEXEC);
        m_ack = ::open(s.substr(comma + 1).c_str(), O_RDONLY | O_CLOEXEC);
    }
    ~ProfilerSwitch()
    {
        if (m_control >= 0) ::close(m_control);
        if (m_ack >= 0) ::close(m_ack);
    }
    ProfilerSwitch(const ProfilerSwitch&) = delete;
    ProfilerSwitch& operator=(const ProfilerSwitch&) = delete;
    void Set(bool on) const
    {
        if (m_control < 0 || m_ack < 0) return;
        const char* command = on ? "enable\n" : "disable\n";
        if (::write(m_control, command, std::strlen(command)) < 0) return;
        char answer[16];
        if (::read(m_ack, answer, sizeof answer) < 0) return;
    }

private:
    int m_control = -1, m_ack = -1;
};

double Ms(std::int64_t ns) { return static_cast<double>(ns) / 1e6; }

// A measured entry, under a name a profiler's report can be narrowed to.
__attribute__((noinline)) bool MeasuredEntry(Loads& l) { return l.Enter(); }

void BM_FieldLoad(benchmark::State& state)
{
    Loads& l = TheLoads();
    if (!l.error.empty()) {
        state.SkipWithError(l.error.c_str());
        return;
    }
    static const ProfilerSwitch profiler;
    std::int64_t reads = 0, inflating = 0, textures = 0, models = 0, total = 0, bytes = 0, inflated = 0, calls = 0;
    std::int64_t texturesMade = 0, modelsMade = 0, frames = 0, drawing = 0, cpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!l.client->EnterField(kBuilding)) {
            state.SkipWithError(l.client->Error().c_str());
            return;
        }
        g_readNs = g_inflateNs = g_readBytes = g_inflatedBytes = g_reads = g_standInNs = 0;
        l.stages.Clear();
        state.ResumeTiming();
        profiler.Set(true);
        const std::int64_t start = NowNs(), startCpu = benchclient::ProcessCpuNs();
        g_measuring = true;
        const bool entered = MeasuredEntry(l);
        g_measuring = false;
        const std::int64_t end = NowNs();
        profiler.Set(false);
        const benchclient::SceneClient::StepMark drawStart = benchclient::SceneClient::LastDrawStart();
        total += drawStart.wallNs - start - g_standInNs;
        cpu += drawStart.cpuNs - startCpu - g_standInNs;
        drawing += end - drawStart.wallNs;
        if (!entered) {
            state.SkipWithError(l.client->Error().c_str());
            return;
        }
        reads += g_readNs;
        inflating += g_inflateNs;
        bytes += g_readBytes;
        inflated += g_inflatedBytes;
        calls += g_reads;
        textures += l.stages.ns[kTextures];
        models += l.stages.ns[kModels];
        texturesMade += l.stages.made[kTextures];
        modelsMade += l.stages.made[kModels];
        frames += l.frames;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["total_ms"] = Ms(total) / n;
    state.counters["cpu_ms"] = Ms(cpu) / n;
    state.counters["drawing_ms"] = Ms(drawing) / n;
    state.counters["reads_ms"] = Ms(reads) / n;
    state.counters["inflate_ms"] = Ms(inflating) / n;
    state.counters["textures_ms"] = Ms(textures) / n;
    state.counters["models_ms"] = Ms(models) / n;
    state.counters["rest_ms"] = Ms(total - reads - inflating - textures - models) / n;
    state.counters["textures"] = static_cast<double>(texturesMade) / n;
    state.counters["models"] = static_cast<double>(modelsMade) / n;
    state.counters["frames"] = static_cast<double>(frames) / n;
    state.counters["read_kib"] = static_cast<double>(bytes) / 1024.0 / n;
    state.counters["inflated_kib"] = static_cast<double>(inflated) / 1024.0 / n;
    state.counters["reads"] = static_cast<double>(calls) / n;
}

// The recorded reads (each file opened once) and inflates, alone.
void BM_ReadAndInflate(benchmark::State& state)
{
    Loads& l = TheLoads();
    if (!l.error.empty()) {
        state.SkipWithError(l.error.c_str());
        return;
    }
    std::map<std::string, std::vector<const ReadRecord*>> byFile;
    for (const ReadRecord& r : g_readRecords) byFile[r.path].push_back(&r);
    std::vector<unsigned char> buffer, out;
    for (auto _ : state) {
        std::int64_t readNow = 0;
        for (const auto& [path, records] : byFile) {
            const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0) continue;
            for (const ReadRecord* r : records) {
                if (buffer.size() < r->size) buffer.resize(r->size);
                const ssize_t n = ::pread(fd, buffer.data(), r->size, r->offset);
                readNow += n > 0 ? n : 0;
            }
            ::close(fd);
        }
        for (const StreamRecord& s : g_streams) {
            if (out.size() < s.output) out.resize(s.output);
            z_stream zs{};
            if (inflateInit(&zs) != Z_OK) continue;
            zs.next_in = const_cast<Bytef*>(s.input.data());
            zs.avail_in = static_cast<uInt>(s.input.size());
            zs.next_out = out.data();
            zs.avail_out = static_cast<uInt>(out.size());
            inflate(&zs, Z_FINISH);
            inflateEnd(&zs);
        }
        benchmark::DoNotOptimize(readNow);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["files"] = static_cast<double>(byFile.size());
    state.counters["reads"] = static_cast<double>(g_readRecords.size());
    state.counters["streams"] = static_cast<double>(g_streams.size());
}

BENCHMARK(BM_FieldLoad)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_ReadAndInflate)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchreport::Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nEntering the generated town: the field load, up to its first frame's drawing (wall time)\n");
    benchreport::PrintValue("field load", reporter.Counter("BM_FieldLoad", "total_ms"), "ms");
    benchreport::PrintValue("file reads", reporter.Counter("BM_FieldLoad", "reads_ms"), "ms");
    benchreport::PrintValue("inflate", reporter.Counter("BM_FieldLoad", "inflate_ms"), "ms");
    benchreport::PrintValue("texture creation", reporter.Counter("BM_FieldLoad", "textures_ms"), "ms");
    benchreport::PrintValue("model creation", reporter.Counter("BM_FieldLoad", "models_ms"), "ms");
    benchreport::PrintValue("scene set-up and updates", reporter.Counter("BM_FieldLoad", "rest_ms"), "ms");
    benchreport::PrintValue("textures made", reporter.Counter("BM_FieldLoad", "textures"), "");
    benchreport::PrintValue("models made", reporter.Counter("BM_FieldLoad", "models"), "");
    benchreport::PrintValue("frames past the entry's three", reporter.Counter("BM_FieldLoad", "frames"), "");
    benchreport::PrintValue("bytes read", reporter.Counter("BM_FieldLoad", "read_kib"), "KiB");
    benchreport::PrintValue("bytes inflated", reporter.Counter("BM_FieldLoad", "inflated_kib"), "KiB");
    benchreport::PrintValue("drawing the first frame", reporter.Counter("BM_FieldLoad", "drawing_ms"), "ms");
    benchreport::PrintValue("whole entry with it", reporter.RealMs("BM_FieldLoad"), "ms");
    benchreport::PrintValue("read and inflate alone", reporter.RealMs("BM_ReadAndInflate"), "ms");
    // The field load should cost what its files cost, within twenty times.
    constexpr double kGoal = 20.0;
    benchreport::PrintRatio(
        "field load / read and inflate alone (wall)",
        benchreport::Ratio(reporter.Counter("BM_FieldLoad", "total_ms"), reporter.RealMs("BM_ReadAndInflate")),
        benchreport::Goal::AtMost, kGoal);
    // The process's CPU time, all its threads (the file reader's and the
    // GL driver's among them): steadier than the wall time on a loaded
    // machine.
    benchreport::PrintValue("field load, CPU", reporter.Counter("BM_FieldLoad", "cpu_ms"), "ms");
    benchreport::PrintRatio(
        "field load / read and inflate alone (CPU)",
        benchreport::Ratio(reporter.Counter("BM_FieldLoad", "cpu_ms"), reporter.CpuMs("BM_ReadAndInflate")),
        benchreport::Goal::AtMost, kGoal);
    // What a player waits for: the whole entry, its first frame shown.
    benchreport::PrintRatio("whole entry with its first frame / read and inflate alone (wall)",
                            benchreport::Ratio(reporter.RealMs("BM_FieldLoad"), reporter.RealMs("BM_ReadAndInflate")),
                            benchreport::Goal::AtMost, kGoal);
    TheLoads().client.reset();
    benchmark::Shutdown();
    return 0;
}
