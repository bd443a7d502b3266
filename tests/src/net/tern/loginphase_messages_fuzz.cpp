// Feeds arbitrary records to the login-phase switch.
#include <cstddef>
#include <cstdint>

#include "net/tern/gamebasesocket.h"

namespace {

class FuzzSocket : public CVESKOnlineGameBaseSocket {
public:
    void Notify(int, int, int, int, const CNoticeObject& noticeObject) override
    {
        [[maybe_unused]] void* object = noticeObject.GetAddress();
        // Touch what the owner would read.
        if (object) sink ^= reinterpret_cast<std::uintptr_t>(object) & 1;
    }
    std::uintptr_t sink = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 65536) return 0;
    FuzzSocket sock;
    sock.OnLoginMessage(data, static_cast<int>(size));
    return 0;
}
