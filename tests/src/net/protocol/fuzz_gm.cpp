// Arbitrary GM call answers (category 60) and game master notices (107)
// through the game socket's receive switch; the sink reads every member of
// what it is handed.
#include <cstddef>
#include <cstdint>

#include "net/protocol/notify_gm.h"
#include "net/protocol/rysocket.h"
#include "net/tern/tern_log.h"

namespace {

std::size_t Touch(const CString& s)
{
    std::size_t t = 0;
    for (int i = 0; i < s.GetLength(); ++i) t += std::size_t(s.GetAt(i));
    return t;
}

class TouchingSink : public ISocketNotifySink {
public:
    std::size_t total = 0;
    void OnSocketNotify(int nEvent, int, int, int nValue, void* pObject) override
    {
        total += (std::size_t(nEvent) + std::size_t(nValue));
        if (!pObject) return;
        if (auto* x = dynamic_cast<CGameMasterNotifyObj*>(static_cast<CObject*>(pObject)))
            total += (std::size_t(x->GetID()) + std::size_t(x->GetValueA()) + std::size_t(x->GetValueB()) +
                      std::size_t(x->GetKind())) +
                     Touch(x->GetName()) + Touch(x->GetText());
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static bool quiet = [] {
        tern_set_log_sink([](void*, const char*, int) {}, nullptr);
        return true;
    }();
    (void)quiet;
    if (size < 1 || size > 1 << 16 || (data[0] != 60 && data[0] != 107)) return 0;
    CRySocket sock;
    TouchingSink sink;
    sock.SetNotifySink(&sink);
    sock.OnGameMessage(data, static_cast<int>(size));
    return 0;
}
