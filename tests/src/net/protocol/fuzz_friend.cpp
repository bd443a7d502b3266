// Arbitrary friend, player search and ignore list answers (category 19)
// through the game socket's receive switch; the sink reads every member of
// what it is handed.
#include <cstddef>
#include <cstdint>

#include "fuzz_driver.h"
#include "net/protocol/notify_friend.h"

namespace {

using protofuzz::Touch;
using protofuzz::TouchIds;

// The POSITION is advanced by GetNext itself and turns null after the last entry, so an empty list
// gives 0. The text arrives as a pointer to member, which lets one template serve entry types
// whose string members have different names.
template <class Obj, class Entry>
std::size_t TouchTexts(const Obj* o, CString Entry::*text)
{
    std::size_t t = 0;
    for (POSITION pos = o->GetList().GetHeadPosition(); pos;) {
        const Entry& e = o->GetList().GetNext(pos);
        t += std::size_t(e.m_nCharaID) + Touch(e.*text);
    }
    return t;
}

class TouchingSink : public protofuzz::TouchingSinkBase {
    void Read(int, int, int nSubtype, void* pObject) override
    {
        // These subtypes are read as plain records straight from the void pointer and must return
        // before the casts below: dynamic_cast on memory that holds no polymorphic object is
        // undefined behaviour. A new subtype with a plain record needs its own branch here.
        if (nSubtype == 3 || nSubtype == 4 || nSubtype == 5 || nSubtype == 6 || nSubtype == 22) {
            total += std::size_t(static_cast<SFriendReply*>(pObject)->m_nSerial);
            return;
        }
        if (nSubtype == 7) {
            total += std::size_t(static_cast<SFriendRemoveReply*>(pObject)->m_nCharaID);
            return;
        }
        // A void pointer cannot be the source of a dynamic_cast, so it becomes a CObject pointer
        // first. Each cast below gives null for an object of another class, so the tests need no
        // order among themselves.
        auto* o = static_cast<CObject*>(pObject);
        if (auto* x = dynamic_cast<CFriendIDNotifyObj*>(o)) total += TouchIds(x->GetIDList());
        if (auto* x = dynamic_cast<CIgnoreIDNotifyObj*>(o)) total += TouchIds(x->GetIDList());
        if (auto* x = dynamic_cast<CPlayerIDNotifyObj*>(o)) total += TouchIds(x->GetIDList());
        if (auto* x = dynamic_cast<CFriendNameNotifyObj*>(o))
            total += TouchTexts(x, &CFriendNameNotifyObj::SFriend::m_strName);
        if (auto* x = dynamic_cast<CIgnoreNameNotifyObj*>(o))
            total += TouchTexts(x, &CIgnoreNameNotifyObj::SIgnore::m_strName);
        if (auto* x = dynamic_cast<CPlayerNameNotifyObj*>(o))
            total += TouchTexts(x, &CPlayerNameNotifyObj::SName::m_strName);
        if (auto* x = dynamic_cast<CPlayerCommentNotifyObj*>(o))
            total += TouchTexts(x, &CPlayerCommentNotifyObj::SComment::m_strComment);
        if (auto* x = dynamic_cast<CFriendDataNotifyObj*>(o))
            for (POSITION pos = x->GetList().GetHeadPosition(); pos;) {
                const auto& e = x->GetList().GetNext(pos);
                total += (std::size_t(e.m_nValue) + std::size_t(e.m_byValues[7])) + Touch(e.m_strName);
            }
        if (auto* x = dynamic_cast<CPlayerDataNotifyObj*>(o))
            for (POSITION pos = x->GetList().GetHeadPosition(); pos;)
                total += x->GetList().GetNext(pos).m_byByte5to9[4];
        if (auto* x = dynamic_cast<CPlayerRecruitNotifyObj*>(o)) total += Touch(x->m_strShort) + Touch(x->m_strLong);
        if (auto* x = dynamic_cast<CStatusSettingNotifyObj*>(o)) total += Touch(x->m_strComment);
        if (auto* x = dynamic_cast<CFriendMemoNotifyObj*>(o)) total += Touch(x->GetMemo());
        if (auto* x = dynamic_cast<CIgnoreAddNotifyObj*>(o)) total += Touch(x->GetName());
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // A first byte other than 19 makes the picker return -1 and the input is dropped before a
    // socket exists, so a useful seed starts with 0x13. The bytes after it pass unchanged.
    return protofuzz::FeedMessage<TouchingSink>(data, size, protofuzz::OnlyCategories<19>);
}
