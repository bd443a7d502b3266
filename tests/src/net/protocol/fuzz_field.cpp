// Arbitrary bytes as a field answer (category 14), field object notice (103)
// or base information notice (113): the first byte picks the category, the
// rest follows it. The sink reads the lists and strings it is handed.
#include <cstddef>
#include <cstdint>

#include "fuzz_driver.h"
#include "net/protocol/notify_chara.h"
#include "net/protocol/notify_field.h"

namespace {

using protofuzz::Touch;

class TouchingSink : public protofuzz::TouchingSinkBase {
    void Read(int, int, int, void* pObject) override
    {
        auto* o = static_cast<CObject*>(pObject);
        if (auto* f = dynamic_cast<CFieldNotifyObj*>(o))
            for (INT_PTR i = 0; i < f->m_arrIDs.GetSize(); ++i) total += f->m_arrIDs[i];
        if (auto* r = dynamic_cast<CReplyNotifyObj*>(o)) total += Touch(r->GetName());
        if (auto* b = dynamic_cast<CCharaBaseInfoNotifyObj*>(o)) total += Touch(b->m_strName);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const BYTE categories[] = {14, 103, 113};
    return protofuzz::FeedMessage<TouchingSink>(data, size, [](BYTE first) { return int(categories[first % 3]); });
}
