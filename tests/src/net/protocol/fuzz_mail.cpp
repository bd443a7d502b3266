// Arbitrary mail answers (category 15), land battle answers (18) and signals
// (115) through the game socket's receive switch; the sink reads every member
// of what it is handed.
#include <cstddef>
#include <cstdint>

#include "fuzz_driver.h"
#include "net/protocol/notify_mail.h"

namespace {

using protofuzz::Touch;

class TouchingSink : public protofuzz::TouchingSinkBase {
    // Category and subtype are ignored: the object's own class decides what is read. This holds
    // only while every object handed on in these categories is a CObject; a plain record would
    // need a branch ahead of the casts.
    void Read(int, int, int, void* pObject) override
    {
        auto* o = static_cast<CObject*>(pObject);
        if (auto* x = dynamic_cast<CMailDataNotifyObj*>(o)) total += std::size_t(x->GetValue());
        if (auto* x = dynamic_cast<CMailListNotifyObj*>(o))
            for (INT_PTR i = 0; i < x->GetMailIDArray().GetSize(); ++i)
                total += (std::size_t(x->GetMailIDArray()[i].m_nMailID) + std::size_t(x->GetMailIDArray()[i].m_bFlag));
        if (auto* x = dynamic_cast<CMailHeaderNotifyObj*>(o))
            for (INT_PTR i = 0; i < x->GetHeaders().GetSize(); ++i) {
                const CMailHeader& h = x->GetHeaders()[i];
                // Each header carries its own id array, so its length is asked per header; an
                // empty one adds nothing.
                for (INT_PTR k = 0; k < h.m_arrCharaID.GetSize(); ++k) total += std::size_t(h.m_arrCharaID[k]);
                total += Touch(h.m_strSender) + Touch(h.m_strSubject);
            }
        if (auto* x = dynamic_cast<CMailBodyNotifyObj*>(o)) total += Touch(x->GetBody());
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The first byte is kept rather than mapped, so inputs starting with any value but 15, 18 or
    // 115 end at once.
    return protofuzz::FeedMessage<TouchingSink>(data, size, protofuzz::OnlyCategories<15, 18, 115>);
}
