// Arbitrary bytes as a trade message: a first byte of 16 keeps the answer
// category 16, any other becomes the notice category 108.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "net/protocol/rysocket.h"
#include "net/tern/tern_log.h"

namespace {

class CountingSink : public ISocketNotifySink {
public:
    int events = 0;
    void OnSocketNotify(int, int, int, int, void*) override { ++events; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool quiet = [] {
        tern_set_log_sink([](void*, const char*, int) {}, nullptr);
        return true;
    }();
    (void)quiet;
    if (size < 1 || size > 1 << 16) return 0;
    std::vector<BYTE> message(data, data + size);
    if (message[0] != 16) message[0] = 108;
    CRySocket sock;
    CountingSink sink;
    sock.SetNotifySink(&sink);
    sock.OnGameMessage(message.data(), static_cast<int>(message.size()));
    return 0;
}
