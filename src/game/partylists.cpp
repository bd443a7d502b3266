// The builders of the party leader and lay-off windows: the listed members
// with what the player's party knows of them.
#include <utility>

#include "game/datalistdispatch.h"
#include "game/model/commandcontroller.h"
#include "game/model/party.h"
#include "net/protocol/notify_base.h"
#include "net/protocol/notify_datalist.h"

namespace {

CPartyMemberItemArray MembersOf(const SDataList57& record, const CRyParty* party)
{
    CPartyMemberItemArray members;
    // The count byte comes from the record and is bounded by ROOM as well, so a count larger than
    // the array drops the surplus instead of reading past it.
    for (int i = 0; i < record.m_list1.m_byCount && i < SDataListOf<SDataList57::SEntry, 5>::ROOM; ++i) {
        const SDataList57::SEntry& entry = record.m_list1.m_items[i];
        // The party may be absent and an entry may name someone it does not hold; both give null.
        // The item is still added, so the list keeps the record's order and length, but with an
        // empty name and zeros for the fields that need the member.
        const CRyPartyMember* member = party ? party->FindMember(entry.m_dw1) : nullptr;
        CPartyMemberItem item;
        item.SetCharacterId(LONG(entry.m_dw1));
        item.SetMemberByte(member ? member->m_byFlag : 0);
        item.SetName(member ? member->m_strName : CString());
        item.SetValues(entry.m_by2[0], entry.m_by2[1], entry.m_by2[2]);
        item.SetValue(member ? entry.m_by2[3] : 0);
        members.Add(item);
    }
    return members;
}

template <int (CCommandController::*Open)(std::any, CCommandController::WindowValues)>
int BuildPartyMembers(CDataListDispatch& d, const CUINotifyObj& n)
{
    // The cast is unchecked, so register this builder only for codes whose record has the
    // SDataList57 layout, as 57 and 58 do below.
    const auto* record = static_cast<const SDataList57*>(n.GetRecord());
    if (!record || record->m_list1.m_byCount == 0) return 0;
    return (d.Controller().*Open)(MembersOf(*record, d.Party()), {});
}

}  // namespace

void RegisterPartyBuilders(CDataListDispatch& dispatch)
{
    dispatch.SetRecordBuilder(57, BuildPartyMembers<&CCommandController::OpenSelectLeaderWindow>);
    dispatch.SetRecordBuilder(58, BuildPartyMembers<&CCommandController::OpenSelectLayoffWindow>);
}
