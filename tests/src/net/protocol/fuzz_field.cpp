// Arbitrary bytes as a field answer (category 14), field object notice (103)
// or base information notice (113): the first byte picks the category, the
// rest follows it. The sink reads the lists and strings it is handed.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "net/protocol/notify_chara.h"
#include "net/protocol/notify_field.h"
#include "net/protocol/rysocket.h"
#include "net/tern/tern_log.h"

namespace {

class TouchingSink : public ISocketNotifySink {
public:
    std::size_t total = 0;
    void OnSocketNotify(int nEvent, int, int, int nValue, void* pObject) override
    {
        total += std::size_t(nEvent + nValue);
        auto* o = static_cast<CObject*>(pObject);
        if (!o) return;
        if (auto* f = dynamic_cast<CFieldNotifyObj*>(o))
            for (INT_PTR i = 0; i < f->m_arrIDs.GetSize(); ++i) total += f->m_arrIDs[i];
        if (auto* r = dynamic_cast<CReplyNotifyObj*>(o))
            for (int i = 0; i < r->GetName().GetLength(); ++i) total += std::size_t(r->GetName().GetAt(i));
        if (auto* b = dynamic_cast<CCharaBaseInfoNotifyObj*>(o))
            for (int i = 0; i < b->m_strName.GetLength(); ++i) total += std::size_t(b->m_strName.GetAt(i));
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
    if (size < 1 || size > 1 << 16) return 0;
    static const BYTE categories[] = {14, 103, 113};
    std::vector<BYTE> message(data, data + size);
    message[0] = categories[data[0] % 3];
    CRySocket sock;
    TouchingSink sink;
    sock.SetNotifySink(&sink);
    sock.OnGameMessage(message.data(), int(message.size()));
    return 0;
}
