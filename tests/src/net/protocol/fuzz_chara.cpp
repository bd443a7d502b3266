// Arbitrary bytes as a character answer (category 10) or character notice
// (category 101): the first byte picks the category, the rest follows it.
// The outline caches and an own character are in place, and the sink reads
// the strings and lists of the objects it is handed.
#include <cstddef>
#include <cstdint>

#include "fuzz_driver.h"
#include "net/protocol/characache.h"
#include "net/protocol/notify_chara.h"

namespace {

using protofuzz::Touch;

class Own : public CRySocket::ICharaHost {
public:
    LONG GetOwnCharacterId() override { return 5; }
    BOOL AcceptOwnMode(int) override { return TRUE; }
    BOOL OwnModeThreeIsFive() override { return FALSE; }
};

class TouchingSink : public protofuzz::TouchingSinkBase {
    void Read(int, int, int, void* pObject) override
    {
        auto* o = static_cast<CObject*>(pObject);
        if (auto* a = dynamic_cast<CCharaActionNotifyObj*>(o)) total += Touch(a->m_strName);
        if (auto* m = dynamic_cast<CServerMessageNotifyObj*>(o)) total += Touch(m->m_strName) + Touch(m->m_strText);
        if (auto* b = dynamic_cast<CCharaBaseInfoNotifyObj*>(o)) total += Touch(b->m_strName);
        if (auto* g = dynamic_cast<CGameCharacterNotifyObj*>(o))
            for (INT_PTR i = 0; i < g->m_arrChara.GetSize(); ++i) total += Touch(g->m_arrChara[i].strName);
        if (auto* m = dynamic_cast<CGameCharacterMakingNotifyObj*>(o))
            for (DWORD i = 0; i < m->m_dwDataSize; ++i) total += m->GetData()[i];
        if (auto* d = dynamic_cast<CCharaDoActionNotifyObj*>(o))
            for (DWORD i = 0; i < d->m_dwCount; ++i) total += d->GetEntries()[i].dwValue;
        if (auto* l = dynamic_cast<CCharaOutsightNotifyObj*>(o))
            for (POSITION p = l->GetHeadPosition(); p;) total += l->GetNext(p);
        if (auto* b = dynamic_cast<CNotifyOtherBattle*>(o))
            for (int s = 0; s < 2; ++s)
                for (INT_PTR i = 0; i < b->GetSide(s).GetSize(); ++i) total += b->GetSide(s)[i];
        if (auto* s = dynamic_cast<CCharaStrAffairNotifyObj*>(o)) total += Touch(s->m_strText);
        if (auto* q = dynamic_cast<CQuickSlotNotifyObj*>(o))
            for (INT_PTR i = 0; i < q->m_list.GetSize(); ++i) total += q->m_list[i].dwID;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static CRyCharaCache cache;
    Own own;
    return protofuzz::FeedMessage<TouchingSink>(
        data, size, [](BYTE first) { return (first & 1) ? 101 : 10; },
        [&](CRySocket& sock) {
            sock.SetCharaHost(&own);
            sock.SetCharaCache(&cache);
        });
}
