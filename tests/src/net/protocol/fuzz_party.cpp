// Arbitrary bytes as a party answer (category 12) or party notice (105): the
// first byte picks the category, the rest follows it. The sink reads the
// members, texts and plain records it is handed.
#include <cstddef>
#include <cstdint>

#include "fuzz_driver.h"
#include <cstring>

#include "net/protocol/notify_chara.h"
#include "net/protocol/notify_party.h"

namespace {

class TouchingSink : public protofuzz::TouchingSinkBase {
    void Read(int, int nCategory, int nSubtype, void* pObject) override
    {
        if (nCategory == 12 && nSubtype >= 1 && nSubtype <= 15) {
            total += std::size_t(static_cast<SPartyReplyPair*>(pObject)->nSerial);
            return;
        }
        if (nCategory == 105 && nSubtype == 10) {
            total += *static_cast<DWORD*>(pObject);
            return;
        }
        auto* o = static_cast<CObject*>(pObject);
        if (auto* p = dynamic_cast<CPartyNotifyObj*>(o)) {
            for (INT_PTR i = 0; i < p->GetMemberCount(); ++i)
                total += std::size_t(p->m_arrMembers[i].m_strName.GetLength()) + p->m_arrMembers[i].m_dwID;
            if (p->m_pRecruit) total += std::strlen(p->m_pRecruit->szName) + std::strlen(p->m_pRecruit->szComment);
        }
        if (auto* r = dynamic_cast<CReplyNotifyObj*>(o)) total += std::size_t(r->GetName().GetLength());
        if (auto* s = dynamic_cast<CCharaBaseInfoNotifyObj*>(o)) total += std::size_t(s->m_strName.GetLength());
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return protofuzz::FeedMessage<TouchingSink>(data, size, [](BYTE first) { return (first & 1) ? 105 : 12; });
}
