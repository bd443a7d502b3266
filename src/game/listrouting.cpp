/*
 * Sorts incoming notifications by category and then by subtype, and hands each object to the
 * mirrored list it concerns: friends, companies, members or applicants. Objects pass through As
 * first, so a null object or one of another class is dropped without touching a list. The routing
 * keeps no state of its own between calls; it works on lists it holds by reference, which must
 * outlive it. Unknown categories and subtypes are ignored.
 */
#include "game/listrouting.h"

#include "game/model/mirroredlists.h"
#include "net/protocol/notify_company.h"
#include "net/protocol/notify_friend.h"

namespace {

// The object of a notification as the class the subtype promises, or null.
template <class T>
T* As(void* object)
{
    // A void pointer can only be cast back to the type it was made from, so the sender must have
    // passed a CObject pointer. The dynamic_cast then turns a class mismatch into null.
    return object ? dynamic_cast<T*>(static_cast<CObject*>(object)) : nullptr;
}

}  // namespace

void CMirroredListRouting::OnGameNotify(int, int nCategory, int nSubtype, int, void* pObject)
{
    // These cases must stay in step with kCategories in the header.
    switch (nCategory) {
    case 19: OnFriend(nSubtype, pObject); break;
    case 20: OnCompany(nSubtype, pObject); break;
    case 117: OnMemberNotice(nSubtype, pObject); break;
    default: break;
    }
}

void CMirroredListRouting::OnFriend(int nSubtype, void* pObject)
{
    CFriendData& friends = m_lists.friends;
    switch (nSubtype) {
    case 1:
        if (auto* ids = As<CFriendIDNotifyObj>(pObject)) friends.OnListReply(*ids);
        break;
    case 2:
        if (auto* names = As<CFriendNameNotifyObj>(pObject)) friends.OnInfoReply(*names);
        break;
    case 8:
        if (auto* data = As<CFriendDataNotifyObj>(pObject)) friends.OnDetailReply(*data);
        break;
    case 9:
        // Subtypes 9 and 10 bring the same class, so the subtype alone tells a reply from a
        // notice. For a reply, a result other than 1 is still delivered, as a failure.
        if (auto* memo = As<CFriendMemoNotifyObj>(pObject))
            friends.OnMemoReply(static_cast<DWORD>(memo->GetCharaID()), memo->GetResult() == 1);
        break;
    case 10:
        if (auto* memo = As<CFriendMemoNotifyObj>(pObject)) friends.OnMemoNotice(*memo);
        break;
    default: break;
    }
}

void CMirroredListRouting::OnCompany(int nSubtype, void* pObject)
{
    // Three lists share this category, each with a list, an info and a detail reply: 1, 2 and 16
    // for companies, 4 to 6 for members, 7 to 9 for applicants.
    switch (nSubtype) {
    case 1:
        if (auto* ids = As<CCompanyIDNotifyObj>(pObject)) m_lists.companies.OnListReply(*ids);
        break;
    case 2:
        if (auto* data = As<CCompanyDataNotifyObj>(pObject)) m_lists.companies.OnInfoReply(*data);
        break;
    case 16:
        if (auto* detail = As<CCompanyDetailNotifyObj>(pObject)) m_lists.companies.OnDetailReply(*detail);
        break;
    case 4:
        if (auto* ids = As<CCompanyMemberIDNotifyObj>(pObject)) m_lists.members.OnListReply(*ids);
        break;
    case 5:
        if (auto* names = As<CCompanyMemberNameNotifyObj>(pObject)) m_lists.members.OnInfoReply(*names);
        break;
    case 6:
        if (auto* detail = As<CCompanyMemberDetailNotifyObj>(pObject)) m_lists.members.OnDetailReply(*detail);
        break;
    case 7:
        if (auto* ids = As<CCompanyApplyIDNotifyObj>(pObject)) m_lists.applicants.OnListReply(*ids);
        break;
    case 8:
        if (auto* names = As<CCompanyApplyNameNotifyObj>(pObject)) m_lists.applicants.OnInfoReply(*names);
        break;
    case 9:
        if (auto* detail = As<CCompanyApplyDetailNotifyObj>(pObject)) m_lists.applicants.OnDetailReply(*detail);
        break;
    default: break;
    }
}

void CMirroredListRouting::OnMemberNotice(int nSubtype, void* pObject)
{
    CCompanyMemberData& members = m_lists.members;
    // This test comes before the cast because the reset doesn't need an object.
    if (nSubtype == 2) {
        // The form without records: the member list starts again.
        members.Reset();
        return;
    }
    if (nSubtype != 1) return;
    auto* notice = As<CCompanyMemberNameNotifyObj>(pObject);
    if (!notice) return;
    // Kind 0 a member joined, 1 one left.
    for (POSITION pos = notice->GetList().GetHeadPosition(); pos;) {
        // GetNext moves pos on before the entry is used. The walk is over the notice's own list,
        // so adding or removing members doesn't disturb it. Kinds other than 0 and 1 are passed
        // over.
        const CCompanyMemberNameNotifyObj::SMember& m = notice->GetList().GetNext(pos);
        if (m.m_byValue == 0)
            members.AddMember(static_cast<DWORD>(m.m_nCharaID), m.m_strName);
        else if (m.m_byValue == 1)
            members.RemoveMember(static_cast<DWORD>(m.m_nCharaID));
    }
}
