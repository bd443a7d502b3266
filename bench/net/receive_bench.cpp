// Game messages as the client receives them: 100,000 chat lines sent by the
// test game server over loopback in containers of 100, through the real
// socket, the Blowfish cipher of the game connection, the receive switch and
// the chat notice's decoder into the notification sink. The server runs in
// the same middleware on this thread, so its sealing and writing are in the
// measured time too.
// References in the same run, on the same container bytes:
//   copy and open: each sealed record copied into a receive buffer, checked
//   and Blowfish-deciphered, nothing decoded;
//   seal, copy and open: the same with the server's sealing first. The
//   server seals in the measured run too, so this is the reference the goal
//   applies to: the receive path at most 1.5 times it (socket, framing,
//   decoding and dispatch add at most 50%).
// Prints messages per second, the peak heap growth while receiving (counted
// by the benchmarks' allocator hooks) and the ratios from the means.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "bench_report.h"
#include "heap_count.h"
#include "net/protocol/notify_chat.h"
#include "net/protocol/rysocket.h"
#include "net/tern/cipher_record.h"
#include "net/tern/tern_log.h"
#include "net/tern/tern_tcp.h"
#include "testserver.h"

namespace {

constexpr int kMessages = 100000;
constexpr int kPerContainer = 100;
constexpr int kContainers = kMessages / kPerContainer;
constexpr int kTextLength = 40;
const unsigned char kKey[8] = {0x31, 0x41, 0x59, 0x26, 0x53, 0x58, 0x97, 0x93};

using Bytes = testserver::Bytes;

// Chat line notice (category 104, subtype 1): kind, flags, value, the
// speaker's id, emotion, three names and the text.
Bytes ChatLine(int i)
{
    Bytes m = {0x68, 0x01, 0x02, 0x80, 0x00, 0xFF, 0xFF};
    const auto id = static_cast<std::uint32_t>(1000 + i % 500);
    for (int shift = 24; shift >= 0; shift -= 8) m.push_back(static_cast<std::uint8_t>(id >> shift));
    for (std::uint8_t b : {0x00, 0x00, 0x00, 0x65, 0x01, 0x41, 0x01, 0x42, 0x04, 0x4D, 0x61, 0x72, 0x61})
        m.push_back(b);
    m.push_back(kTextLength);
    for (int c = 0; c < kTextLength; ++c) m.push_back(static_cast<std::uint8_t>('a' + (i + c) % 26));
    return m;
}

// The containers' messages, one list per container.
const std::vector<std::vector<Bytes>>& Containers()
{
    static const std::vector<std::vector<Bytes>> containers = [] {
        std::vector<std::vector<Bytes>> all(kContainers);
        for (int i = 0; i < kMessages; ++i) all[std::size_t(i / kPerContainer)].push_back(ChatLine(i));
        return all;
    }();
    return containers;
}

// A container's bytes as the server writes it (category 99, counted
// entries).
Bytes ContainerBytes(const std::vector<Bytes>& messages)
{
    Bytes c{0x63};
    for (const Bytes& m : messages) {
        c.push_back(static_cast<std::uint8_t>(m.size()));
        c.insert(c.end(), m.begin(), m.end());
    }
    return c;
}

// Counts the chat notices that arrive decoded, and anything else.
class CountingSink : public ISocketNotifySink {
public:
    long chatLines = 0;
    long wrong = 0;
    bool connected = false;
    void OnSocketNotify(int event, int category, int subtype, int, void* object) override
    {
        if (event == 0 && category == 0) {
            connected = true;
            return;
        }
        const auto* line = object ? dynamic_cast<CChatNotifyObj*>(static_cast<CObject*>(object)) : nullptr;
        if (event == 4 && category == 104 && subtype == 1 && line && line->GetText().GetLength() == kTextLength) {
            ++chatLines;
        } else {
            ++wrong;
        }
    }
};

// The client's game socket connected to the test server on loopback.
struct Loopback {
    CRySocket sock;
    testserver::CTestGameServer server;
    CountingSink sink;
    bool ok = false;

    Loopback()
    {
        tern_set_log_sink([](void*, const char*, int) {}, nullptr);
        if (tern_initialize(nullptr) != 0 || !sock.Init()) return;
        sock.SetNotifySink(&sink);
        if (!server.Start()) return;
        if (sock.Connect("127.0.0.1", server.Port(), CVESKOnlineGameBaseSocket::MODE_GAME) != 0) return;
        for (int i = 0; i < 100000 && !(sink.connected && server.HasClient()); ++i) sock.Poll(1);
        ok = sink.connected && server.HasClient();
    }
    ~Loopback()
    {
        server.Stop();
        sock.Shutdown();
        tern_set_log_sink(nullptr, nullptr);
    }
};

void BM_ReceiveAndDispatch(benchmark::State& state)
{
    Loopback net;
    if (!net.ok) {
        state.SkipWithError("no loopback connection to the test server");
        return;
    }
    // The containers as the server writes them, made once.
    std::vector<Bytes> records;
    for (const auto& c : Containers()) records.push_back(ContainerBytes(c));
    // Sends every container and polls until all their messages have arrived;
    // false when some did not arrive decoded.
    const auto receiveAll = [&net, &records] {
        net.sink.chatLines = 0;
        net.sink.wrong = 0;
        int pushed = 0;
        long idle = 0;
        while (net.sink.chatLines + net.sink.wrong < kMessages && idle < 1000000) {
            // As many containers as the server's send buffer takes.
            while (pushed < kContainers && net.server.PushRecord(records[std::size_t(pushed)])) ++pushed;
            const long before = net.sink.chatLines;
            net.sock.Poll(1);
            idle = net.sink.chatLines == before ? idle + 1 : 0;
            net.server.ClearLogs();
        }
        return net.sink.chatLines == kMessages && net.sink.wrong == 0 && net.server.HasClient();
    };
    // One untimed pass first: a new loopback connection starts with small
    // socket buffers, and until the kernel has grown them the sender waits
    // for window probes, hundreds of milliseconds that this loop would spend
    // polling an idle socket.
    if (!receiveAll()) {
        state.SkipWithError("not every message arrived decoded");
        return;
    }
    double peak = 0;
    double allocations = 0;
    for (auto _ : state) {
        benchheap::ResetPeak();
        const benchheap::Counts before = benchheap::Now();
        const bool ok = receiveAll();
        allocations += static_cast<double>(benchheap::Now().allocations - before.allocations);
        if (!ok) {
            state.SkipWithError("not every message arrived decoded");
            return;
        }
        peak = std::max(peak, static_cast<double>(benchheap::Peak() - before.live));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kMessages);
    state.counters["peak_heap_kib"] = peak / 1024;
    state.counters["allocs_per_msg"] =
        allocations / (static_cast<double>(state.iterations()) * static_cast<double>(kMessages));
}

// The sealed records of every container.
struct SealedRecords {
    std::vector<Bytes> plain;
    std::vector<Bytes> sealed;
    SealedRecords()
    {
        TernCipherState enc;
        tern_cipher_state_init(TernCipherKind::Blowfish, &enc, kKey, 8, false);
        for (const auto& c : Containers()) {
            plain.push_back(ContainerBytes(c));
            Bytes wire(plain.back().size() + 64);
            const int n = tern_cipher_seal(TernCipherKind::Blowfish, &enc, plain.back().data(),
                                           static_cast<int>(plain.back().size()), wire.data());
            wire.resize(static_cast<std::size_t>(n));
            sealed.push_back(std::move(wire));
        }
    }
};

// Copies a sealed record into the receive buffer and opens it; the plain
// length, or -1.
int CopyAndOpen(TernCipherState& dec, const Bytes& record, std::vector<unsigned char>& buffer)
{
    std::memcpy(buffer.data(), record.data(), record.size());
    int n = 0;
    int l = 0;
    if (tern_cipher_record_check(buffer.data(), static_cast<int>(record.size()), TERN_BF_BLOCK, TERN_BF_MAX_PADDED, &n,
                                 &l) <= 0)
        return -1;
    tern_cipher_decipher(TernCipherKind::Blowfish, &dec, buffer.data() + 8, n);
    return l;
}

void BM_CopyAndOpen(benchmark::State& state)
{
    static const SealedRecords records;
    TernCipherState dec;
    tern_cipher_state_init(TernCipherKind::Blowfish, &dec, kKey, 8, true);
    std::vector<unsigned char> buffer(0x9000);
    for (auto _ : state) {
        for (const Bytes& r : records.sealed) {
            if (CopyAndOpen(dec, r, buffer) < 0) {
                state.SkipWithError("record refused");
                return;
            }
            benchmark::DoNotOptimize(buffer.data());
        }
    }
    const Bytes& last = records.plain.back();
    if (!std::equal(last.begin(), last.end(), buffer.begin() + 8)) state.SkipWithError("opened bytes differ");
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kMessages);
}

void BM_SealCopyAndOpen(benchmark::State& state)
{
    static const SealedRecords records;
    TernCipherState enc;
    TernCipherState dec;
    tern_cipher_state_init(TernCipherKind::Blowfish, &enc, kKey, 8, false);
    tern_cipher_state_init(TernCipherKind::Blowfish, &dec, kKey, 8, true);
    std::vector<unsigned char> buffer(0x9000);
    Bytes wire(0x9000);
    for (auto _ : state) {
        for (const Bytes& p : records.plain) {
            const int n =
                tern_cipher_seal(TernCipherKind::Blowfish, &enc, p.data(), static_cast<int>(p.size()), wire.data());
            std::memcpy(buffer.data(), wire.data(), static_cast<std::size_t>(n));
            int padded = 0;
            int l = 0;
            if (tern_cipher_record_check(buffer.data(), n, TERN_BF_BLOCK, TERN_BF_MAX_PADDED, &padded, &l) <= 0) {
                state.SkipWithError("record refused");
                return;
            }
            tern_cipher_decipher(TernCipherKind::Blowfish, &dec, buffer.data() + 8, padded);
            benchmark::DoNotOptimize(buffer.data());
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kMessages);
}

BENCHMARK(BM_ReceiveAndDispatch)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_CopyAndOpen)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_SealCopyAndOpen)->Unit(benchmark::kMillisecond)->Repetitions(5);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchreport::Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n%d chat lines in containers of %d\n", kMessages, kPerContainer);
    const auto received = reporter.CpuMs("BM_ReceiveAndDispatch");
    const auto open = reporter.CpuMs("BM_CopyAndOpen");
    const auto sealOpen = reporter.CpuMs("BM_SealCopyAndOpen");
    benchreport::PrintValue("socket, cipher, decode and dispatch",
                            reporter.Counter("BM_ReceiveAndDispatch", "items_per_second"), "messages/s");
    benchreport::PrintValue("copy and open only", reporter.Counter("BM_CopyAndOpen", "items_per_second"), "messages/s");
    benchreport::PrintValue("socket path, CPU per 100,000", received, "ms");
    benchreport::PrintValue("copy and open, CPU per 100,000", open, "ms");
    benchreport::PrintValue("seal, copy and open, CPU per 100,000", sealOpen, "ms");
    benchreport::PrintValue("heap allocations per message (both ends)",
                            reporter.Counter("BM_ReceiveAndDispatch", "allocs_per_msg"), "");
    benchreport::PrintValue("peak heap growth while receiving",
                            reporter.Counter("BM_ReceiveAndDispatch", "peak_heap_kib"), "KiB");
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%-36s %12ld KiB\n", "peak resident set of the program", usage.ru_maxrss);
    benchreport::PrintRatio("socket path / copy and open (CPU)", benchreport::Ratio(received, open));
    benchreport::PrintRatio("socket path / seal, copy and open (CPU)", benchreport::Ratio(received, sealOpen),
                            benchreport::Goal::AtMost, 1.5);
    benchmark::Shutdown();
    return 0;
}
