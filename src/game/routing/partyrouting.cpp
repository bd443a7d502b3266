/*
 * Keeps the party model in step with the server's notices and tells the player about it.
 * OnGameNotify splits category 105, which changes the party, from category 12, which answers the
 * player's own requests. A change usually runs model first, then fleet panel, then message,
 * because the panel should show the new state and the message takes its name from the party.
 * Departures turn this round and post the message while the member is still listed. Requests and
 * invitations go to the controller's reply elements, and are taken out again by character id and
 * type.
 */
#include "game/routing/partyrouting.h"

#include <any>
#include <memory>

#include "data/formatmsg.h"
#include "data/gamecore.h"
#include "game/affairs/affairstack.h"
#include "game/routing/communityhost.h"
#include "game/commands/commandcontroller.h"
#include "game/model/party.h"
#include "game/routing/notifycast.h"
#include "net/protocol/notify_base.h"
#include "net/protocol/notify_chara.h"
#include "net/protocol/notify_party.h"

namespace {

constexpr int kSoundInvited = 1539;

}  // namespace

// Returns 0 without a game core or own character. PostPartyMessage also takes 0 as nobody.
DWORD CPartyRouting::OwnId() const
{
    const CCoreCharacter* own = m_pCore ? m_pCore->GetMyCharacter() : nullptr;
    return own ? DWORD(own->GetId()) : 0;
}

void CPartyRouting::PostPartyMessage(DWORD characterId, int messageId)
{
    if (!m_host.HasMainFrame()) return;
    CString text;
    if (characterId) {
        // The party is searched first, so a member the game core does not hold can still be named;
        // the game core then covers characters outside the party. An id found in neither posts
        // nothing, since the text would lack its name.
        const CRyPartyMember* member = m_party.FindMember(characterId);
        const CCoreCharacter* character = m_pCore ? m_pCore->FindCharacter(int(characterId)) : nullptr;
        if (!member && !character) return;
        const CParamString name((member ? member->m_strName : character->GetName()).GetString());
        text = FormatGameMessage(DWORD(messageId), &name);
    } else {
        text = FormatGameMessage(DWORD(messageId));
    }
    // An empty text, such as a failed lookup of the message would give, is not posted.
    if (!text.IsEmpty()) PostInfoMessage(text, MESSAGE_KIND);
}

void CPartyRouting::OnGameNotify(int, int nCategory, int nSubtype, int, void* pObject)
{
    if (nCategory == 105)
        OnPartyNotify(nSubtype, pObject);
    else if (nCategory == 12)
        OnPartyReply(nSubtype, pObject);
}

// The cast is left out for subtype 10 because dynamic_cast reads the object's class information,
// which a plain integer does not have. For an object of another class id stays 0, and the cases
// that need chara test it first.
void CPartyRouting::OnPartyNotify(int nSubtype, void* pObject)
{
    // Subtype 10 hands over a bare id, every other subtype an object.
    const auto* chara = nSubtype != 10 ? As<CCharaBaseInfoNotifyObj>(pObject) : nullptr;
    const DWORD id = chara ? DWORD(chara->m_nCharaID) : 0;
    switch (nSubtype) {
    case 1: {
        const auto* party = As<CPartyNotifyObj>(pObject);
        if (!party) return;
        m_party.AddMembers(party->m_arrMembers);
        m_host.RefreshFleetPanel();
        if (!m_party.IsEmpty()) {
            const DWORD own = OwnId();
            // The player's role decides the messages. In a party of A, B and C led by A, A's
            // client posts 2812 for B and for C, while B's client posts 2811 once, naming A, when
            // the loop reaches B's own entry.
            const bool leading = m_party.IsLeader(own);
            for (POSITION pos = m_party.GetHeadPosition(); pos;) {
                const DWORD member = m_party.GetNext(pos).m_dwID;
                if (member == own && !leading)
                    PostPartyMessage(m_party.GetLeaderId(), 2811);
                else if (member != own && leading)
                    PostPartyMessage(member, 2812);
            }
        }
        m_controller.EndQuestInfo();
        break;
    }
    case 2:
        m_party.RemoveAll();
        m_host.RefreshFleetPanel();
        PostPartyMessage(0, 2809);
        m_controller.EndQuestInfo();
        break;
    case 3:
    case 6:
        if (const auto* reply = As<CReplyNotifyObj>(pObject)) m_controller.AddReplyElement(*reply);
        break;
    case 4: m_host.PlaySound(kSoundInvited); break;
    case 5:
        if (chara) m_controller.RemoveReplyElements(id, CReplyElement::TYPE_PARTY_APPLY);
        break;
    case 8:
        if (chara) m_controller.RemoveReplyElements(id, CReplyElement::TYPE_PARTY_INVITE);
        break;
    case 9:
        if (const auto* status = As<CCharaStatusNotifyObj>(pObject)) {
            CRyPartyMember member;
            member.m_dwID = id;
            member.m_strName = status->m_strName;
            member.m_byFlag = status->m_byCodeLow;
            // Slots 0 and 1 hold the two gauges cut to 16 bits, slots 2 and 3 counters 4 and 5.
            // Subtype 21 updates the same slots, so both places must change together.
            member.m_wValue[0] = WORD(status->m_nGauge[0]);
            member.m_wValue[1] = WORD(status->m_nGauge[1]);
            member.m_wValue[2] = status->m_wCounter[4];
            member.m_wValue[3] = status->m_wCounter[5];
            member.m_dwValue = status->m_dwValue4;
            m_party.InsertMember(member, status->m_byState4);
            m_host.RefreshFleetPanel();
            // Comes after InsertMember, so the name can be found in the party even when the
            // character is not in the game core.
            PostPartyMessage(id, 2812);
            m_controller.EndQuestInfo();
        }
        break;
    case 10:
        // The new leader's id comes as a bare 32-bit value.
        if (pObject) {
            const DWORD leader = *static_cast<const DWORD*>(pObject);
            m_party.MakeLeader(leader);
            m_host.RefreshFleetPanel();
            PostPartyMessage(leader, 2808);
        }
        break;
    case 11:
    case 12:
        if (!chara) return;
        // The message has to be posted before RemoveMember, which takes away the entry holding the
        // name. Afterwards a member unknown to the game core could no longer be named and the
        // message would be lost.
        PostPartyMessage(id, nSubtype == 11 ? 2810 : 2813);
        m_controller.EndQuestInfo();
        m_party.RemoveMember(id);
        m_host.RefreshFleetPanel();
        break;
    case 15:
        if (const auto* status = As<CCharaStatusNotifyObj>(pObject)) {
            m_party.SetMemberFlag(id, status->m_byCodeLow);
            m_host.RefreshFleetPanel();
            m_controller.EndQuestInfo();
        }
        break;
    case 20: m_controller.EndQuestInfo(); break;
    case 21:
        if (const auto* status = As<CCharaStatusNotifyObj>(pObject)) {
            CRyPartyMember* member = m_party.FindMember(id);
            if (!member) return;
            // Each bit marks one field the notice carries; the others keep their old values. A
            // mask of 0x05 writes slots 0 and 2 and leaves slots 1 and 3 and m_dwValue alone. A
            // character outside the party is ignored.
            const DWORD mask = status->m_dwChangeMask;
            if (mask & 0x01) member->m_wValue[0] = WORD(status->m_nGauge[0]);
            if (mask & 0x02) member->m_wValue[1] = WORD(status->m_nGauge[1]);
            if (mask & 0x04) member->m_wValue[2] = status->m_wCounter[4];
            if (mask & 0x08) member->m_wValue[3] = status->m_wCounter[5];
            if (mask & 0x10) member->m_dwValue = status->m_dwValue4;
            m_host.RefreshFleetPanel();
        }
        break;
    default: break;
    }
}

void CPartyRouting::OnPartyReply(int nSubtype, void* pObject)
{
    if (!pObject) return;
    if (nSubtype >= 1 && nSubtype <= 15) {
        // Answers 1 to 15 hand over their serial and result as a pair.
        m_controller.OnReply(static_cast<const SPartyReplyPair*>(pObject)->nSerial, TRUE);
        return;
    }
    if (nSubtype != 16) return;
    const auto* answer = As<CPartyNotifyObj>(pObject);
    if (!answer) return;
    if (answer->m_pRecruit) {
        // The entry is loaded into an object of its own, which the window can keep by sharing the
        // pointer after the notice is gone. The std::any holds a std::shared_ptr<CPartyRecruit>,
        // and std::any_cast must name exactly that type.
        auto recruit = std::make_shared<CPartyRecruit>();
        recruit->Load(*answer->m_pRecruit);
        m_controller.OpenPartyRecruitWindow(std::any(recruit));
    }
    // Sent with or without a recruitment entry, so the request is answered in both cases; the
    // window, if any, is opened first.
    m_controller.OnReply(answer->m_nSerial, TRUE);
}
