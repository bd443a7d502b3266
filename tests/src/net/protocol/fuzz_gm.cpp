// Arbitrary GM call answers (category 60) and game master notices (107)
// through the game socket's receive switch; the sink reads every member of
// what it is handed.
#include <cstddef>
#include <cstdint>

#include "fuzz_driver.h"
#include "net/protocol/notify_gm.h"

namespace {

using protofuzz::Touch;

class TouchingSink : public protofuzz::TouchingSinkBase {
    void Read(int, int, int, void* pObject) override
    {
        if (auto* x = dynamic_cast<CGameMasterNotifyObj*>(static_cast<CObject*>(pObject)))
            total += (std::size_t(x->GetID()) + std::size_t(x->GetValueA()) + std::size_t(x->GetValueB()) +
                      std::size_t(x->GetKind())) +
                     Touch(x->GetName()) + Touch(x->GetText());
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return protofuzz::FeedMessage<TouchingSink>(data, size, protofuzz::OnlyCategories<60, 107>);
}
