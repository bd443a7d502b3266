// The builders of the party join, leader and lay-off windows: the
// recruitment entry with its members, and the listed members with what the
// player's party knows of them.
#include <cstring>
#include <utility>

#include "common/utf8.h"
#include "data/gamecore.h"

#include "game/lists/datalistdispatch.h"
#include "game/commands/commandopeners.h"
#include "game/model/party.h"
#include "net/protocol/notify_base.h"
#include "net/protocol/notify_datalist.h"

namespace {

// Joins the record's character ids with what the party knows. An id the party does not know, or a
// null party, still gives an item in its place, with an empty name and 0 for the member byte.
CPartyMemberItemArray MembersOf(const SDataList57& record, const CRyParty* party)
{
    CPartyMemberItemArray members;
    for (int i = 0; i < record.m_list1.m_byCount && i < SDataListOf<SDataList57::SEntry, 5>::ROOM; ++i) {
        const SDataList57::SEntry& entry = record.m_list1.m_items[i];
        const CRyPartyMember* member = party ? party->FindMember(entry.m_dw1) : nullptr;
        CPartyMemberItem item;
        item.SetCharacterId(LONG(entry.m_dw1));
        item.SetMemberByte(member ? member->m_byFlag : 0);
        item.SetName(member ? member->m_strName : CString());
        item.SetValues(entry.m_by2[0], entry.m_by2[1], entry.m_by2[2]);
        // The fourth byte counts just for a known member; for others it is replaced by 0, while
        // the three values above are kept.
        item.SetValue(member ? entry.m_by2[3] : 0);
        members.Add(item);
    }
    return members;
}

// One body for two windows. The opener is a template argument, so each instance is a plain
// function that can be registered. An empty member list returns 0 and opens nothing.
template <int (ICommandOpeners::*Open)(std::any, ICommandOpeners::WindowValues)>
int BuildPartyMembers(CDataListDispatch& d, const CUINotifyObj& n)
{
    const auto* record = static_cast<const SDataList57*>(n.GetRecord());
    if (!record || record->m_list1.m_byCount == 0) return 0;
    return (d.Openers().*Open)(MembersOf(*record, d.Party()), {});
}

int BuildPartyJoinRecord(CDataListDispatch& d, const CUINotifyObj& n)
{
    const auto* record = static_cast<const SDataList59*>(n.GetRecord());
    if (!record) return 0;
    if (CCoreCharacter* own = d.OwnCharacter())
        for (int i = 0; i < 3; ++i) own->m_values.nLevel[i] = record->m_by1[i];
    // The entry reads as a party answer's recruitment record does.
    SPartyRecruitData answer{};
    // The copy length is the size of the destination, so the record's text array must be at least
    // that large. The same holds for the comment.
    std::memcpy(answer.szName, record->m_text2.m_szText, sizeof answer.szName);
    std::memcpy(answer.szComment, record->m_text3.m_szText, sizeof answer.szComment);
    answer.byOptionFlags = record->m_by4;
    answer.byConditionBits[0] = record->m_by5[0];
    answer.byConditionBits[1] = record->m_by5[1];
    answer.wValue1 = record->m_w6;
    answer.wValue2 = record->m_w7;
    CPartyRecruitData data;
    // Load reads the finished answer, so every field has to be set before this call.
    data.recruit.Load(answer);
    for (int i = 0; i < record->m_list8.m_byCount && i < SDataListOf<SDataList59::SEntry, 5>::ROOM; ++i) {
        const SDataList59::SEntry& entry = record->m_list8.m_items[i];
        CPartyMemberItem item;
        CString name;
        DecodeUtf8(entry.m_text1.m_szText, name, -1);
        item.SetName(name);
        // Byte 0 is the single value and bytes 1 to 3 are the three values. MembersOf reads the
        // other order, with the single value in byte 3.
        item.SetValue(entry.m_by2[0]);
        item.SetValues(entry.m_by2[1], entry.m_by2[2], entry.m_by2[3]);
        data.members.Add(item);
    }
    return d.Openers().OpenPartyJoinWindow(CDataListDispatch::TargetOf(n), n.GetRecordType(), std::move(data));
}

}  // namespace

void RegisterPartyBuilders(CDataListDispatch& dispatch)
{
    dispatch.SetRecordBuilder(59, BuildPartyJoinRecord);
    // Types 57 and 58 share BuildPartyMembers, which casts to SDataList57, so a type 58 record
    // must have that layout as well.
    dispatch.SetRecordBuilder(57, BuildPartyMembers<&ICommandOpeners::OpenSelectLeaderWindow>);
    dispatch.SetRecordBuilder(58, BuildPartyMembers<&ICommandOpeners::OpenSelectLayoffWindow>);
}
