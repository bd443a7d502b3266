// Arbitrary company answers (category 20) and notices (117) through the game
// socket's receive switch; the sink reads every member of what it is handed.
#include <cstddef>
#include <cstdint>

#include "fuzz_driver.h"
#include "net/protocol/notify_company.h"
#include "net/protocol/notify_mail.h"

namespace {

using protofuzz::Touch;
using protofuzz::TouchIds;

// Runs arbitrary bytes through the decoder for categories 20 and 117 and reads back what it
// delivers. The entry point leaves the socket and message handling to FeedMessage, which passes
// decoded objects to the sink's Read. There the dynamic type selects the lists and strings to
// walk, and sums go into total so that the reads have a use. This template serves the member and
// the applicant details, whose entries have the same member names.
template <class Obj>
std::size_t TouchDetails(const Obj* o)
{
    std::size_t t = 0;
    for (POSITION pos = o->GetList().GetHeadPosition(); pos;) {
        // The reference stays valid after pos has moved on, because the entry remains in the list.
        const auto& m = o->GetList().GetNext(pos);
        // Converting each value to size_t first makes the sum unsigned, so extreme field values
        // wrap instead of overflowing a signed type.
        t += (std::size_t(m.m_nCharaID) + std::size_t(m.m_nField3) + std::size_t(m.m_nField5) +
              std::size_t(m.m_nField10) + std::size_t(m.m_byField4) + std::size_t(m.m_byField13)) +
             Touch(m.m_strName);
    }
    return t;
}

class TouchingSink : public protofuzz::TouchingSinkBase {
    void Read(int, int nCategory, int nSubtype, void* pObject) override
    {
        // Notice 117/2 delivers a bare WORD. It has to be read and left before the cast below,
        // since a dynamic_cast needs a real CObject.
        if (nCategory == 117 && nSubtype == 2) {
            total += *static_cast<WORD*>(pObject);
            return;
        }
        auto* o = static_cast<CObject*>(pObject);
        // These checks are not exclusive, so an object derived from CResultNotifyObj is read for
        // its own content and again for its serial at the end.
        if (auto* x = dynamic_cast<CCompanyIDNotifyObj*>(o)) total += TouchIds(x->GetIDList());
        if (auto* x = dynamic_cast<CCompanyDataNotifyObj*>(o))
            for (POSITION pos = x->GetList().GetHeadPosition(); pos;) {
                const auto& c = x->GetList().GetNext(pos);
                total += (std::size_t(c.m_nCompanyID) + std::size_t(c.m_nField6) + std::size_t(c.m_bFlag)) +
                         Touch(c.m_strName);
            }
        if (auto* x = dynamic_cast<CCompanyMemberIDNotifyObj*>(o))
            total += TouchIds(x->GetIDList()) + Touch(x->GetCompanyName()) + std::size_t(x->GetLeaderID(1));
        if (auto* x = dynamic_cast<CCompanyMemberNameNotifyObj*>(o))
            for (POSITION pos = x->GetList().GetHeadPosition(); pos;)
                total += Touch(x->GetList().GetNext(pos).m_strName);
        if (auto* x = dynamic_cast<CCompanyApplyNameNotifyObj*>(o))
            for (POSITION pos = x->GetList().GetHeadPosition(); pos;)
                total += Touch(x->GetList().GetNext(pos).m_strName);
        if (auto* x = dynamic_cast<CCompanyMemberDetailNotifyObj*>(o)) total += TouchDetails(x);
        if (auto* x = dynamic_cast<CCompanyApplyDetailNotifyObj*>(o)) total += TouchDetails(x);
        if (auto* x = dynamic_cast<CCompanyApplyIDNotifyObj*>(o)) total += TouchIds(x->GetIDList());
        // GetName2 is read for both indexes used here, 0 and 1.
        if (auto* x = dynamic_cast<CCompanyDetailNotifyObj*>(o))
            total += Touch(x->GetText()) + Touch(x->GetName()) + Touch(x->GetName2(0)) + Touch(x->GetName2(1));
        if (auto* x = dynamic_cast<CResultNotifyObj*>(o)) total += std::size_t(x->GetSerial());
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return protofuzz::FeedMessage<TouchingSink>(data, size, protofuzz::OnlyCategories<20, 117>);
}
