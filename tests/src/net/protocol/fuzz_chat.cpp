// Arbitrary chat answers (category 11), chat notices (104) and announcements
// (120) through the game socket's receive switch, the sink reading every
// member of what it is handed; an input starting with byte 0 is a typed
// line (UTF-8) for the chat command interpreter instead.
#include <cstddef>
#include <cstdint>

#include "common/utf8.h"
#include "fuzz_driver.h"
#include "net/protocol/notify_chat.h"
#include "data/datacontext.h"
#include "owned_contexts.h"

namespace {

using protofuzz::Touch;

// Drives the chat code with arbitrary input along two paths chosen by the first byte: a typed line
// run as a command, or a message passed to the receive switch. In both, notifications end in this
// sink, which adds what it reads to total so that every string and value is really accessed. The
// checks in Read are independent, so an object matching several types is read as each of them.
class TouchingSink : public protofuzz::TouchingSinkBase {
    void Read(int, int nCategory, int nSubtype, void* pObject) override
    {
        // This subtype must leave before the cast, because its pointer is not read as a CObject.
        if (nCategory == 11 && nSubtype == 26) return;
        auto* o = static_cast<CObject*>(pObject);
        if (auto* x = dynamic_cast<CChatNotifyObj*>(o))
            total += (std::size_t(x->GetKind()) + std::size_t(x->GetFlags()) + std::size_t(x->GetEmotionID())) +
                     Touch(x->GetText()) + Touch(x->GetName()) + Touch(x->GetExtraName1()) + Touch(x->GetExtraName2());
        if (auto* x = dynamic_cast<CPeepChatNotifyObj*>(o)) total += Touch(x->GetName2()) + x->GetExtra();
        if (auto* x = dynamic_cast<CDiceNotifyObj*>(o)) total += Touch(x->GetName()) + std::size_t(x->GetValue1());
        if (auto* x = dynamic_cast<CGMCommandNotifyObj*>(o)) total += Touch(x->GetText()) + x->GetCode();
        if (auto* x = dynamic_cast<CRoomNotifyObj*>(o)) total += Touch(x->GetName1()) + Touch(x->GetName2());
        if (auto* x = dynamic_cast<CReplyNotifyObj*>(o)) total += Touch(x->GetName()) + std::size_t(*x->GetID2());
        if (auto* x = dynamic_cast<CRoomJoinNotifyObj*>(o)) {
            total += Touch(x->GetRoomName());
            // The object's own count bounds the member indexes.
            for (int i = 0; i < x->GetCount(); ++i) total += Touch(x->GetMemberName(i)) + x->GetMemberState(i);
        }
        if (auto* x = dynamic_cast<CResultNotifyObj*>(o)) total += std::size_t(x->GetSerial());
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    testsupport::OwnedContexts<CDataContext> contexts;  // fresh for every input
    // The size is tested first because an empty input has no byte 0 to read.
    if (size >= 1 && size <= protofuzz::kMaxMessage && data[0] == 0) {
        protofuzz::QuietLog();
        protofuzz::WithSocket<TouchingSink>([&](CRySocket& sock) {
            CString typed;
            // The selector byte is skipped and the length passed along, since the input has no
            // terminating null. An input of just 0 gives an empty line.
            DecodeUtf8(reinterpret_cast<const char*>(data + 1), typed, int(size - 1));
            sock.ExecuteChatCommand(typed.GetString());
        });
        return 0;
    }
    return protofuzz::FeedMessage<TouchingSink>(data, size, protofuzz::OnlyCategories<11, 104, 120>);
}
