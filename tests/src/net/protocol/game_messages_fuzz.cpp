// Arbitrary bytes as one game message (usually a container) through the
// game socket's receive switch, with a sink that reads every field of the
// objects it is handed.
#include <cstddef>
#include <cstdint>

#include "fuzz_driver.h"
#include "net/protocol/notify_base.h"
#include "net/protocol/notify_login.h"
#include "net/tern/latency.h"

namespace {

class TouchingSink : public protofuzz::TouchingSinkBase {
    void Read(int nEvent, int nCategory, int, void* pObject) override
    {
        if (nEvent == 7) return;
        auto* object = static_cast<CObject*>(pObject);
        if (nCategory == 1 && object->IsKindOf(RUNTIME_CLASS(CLoginNotifyObj))) {
            total += std::size_t(static_cast<CLoginNotifyObj*>(object)->GetValue());
        } else if (nCategory == 4 && object->IsKindOf(RUNTIME_CLASS(CLoginNMNotifyObj))) {
            auto* nm = static_cast<CLoginNMNotifyObj*>(object);
            total += std::size_t(nm->GetText1().GetLength() + nm->GetText2().GetLength() + nm->GetText3().GetLength());
            for (const CString* s : {&nm->GetText1(), &nm->GetText2(), &nm->GetText3()})
                for (int i = 0; i < s->GetLength(); ++i) total += std::size_t(s->GetAt(i));
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    protofuzz::QuietLog();
    if (size > 1 << 20) return 0;
    protofuzz::WithSocket<TouchingSink>([&](CRySocket& sock) {
        CLatencyMonitor monitor;
        sock.SetLatencyMonitor(&monitor);
        sock.OnGameMessage(data, static_cast<int>(size));
    });
    return 0;
}
