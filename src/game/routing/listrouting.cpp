/*
 * Takes server notices by category and subtype and hands their contents to the mirrored lists, the
 * ignore list, the mail manager or the command controller, or posts a system message. OnGameNotify
 * is the way in and picks one handler by category, except that category 20 runs two. Objects
 * arrive as untyped pointers: most branches pass them through As<> and do nothing on null or
 * another class, while a few friend answers are plain structs cast on the strength of the subtype
 * alone. The class keeps no state of its own, just borrowed references and pointers, so those must
 * outlive it.
 */
#include "game/routing/listrouting.h"

#include "data/formatmsg.h"
#include "data/gamecore.h"
#include "game/affairs/affairstack.h"
#include "game/commands/commandcontroller.h"
#include "game/model/ignorelist.h"
#include "game/model/mailstore.h"
#include "game/model/mirroredlists.h"
#include "game/routing/notifycast.h"
#include "net/protocol/notify_base.h"
#include "net/protocol/notify_chara.h"
#include "net/protocol/notify_mail.h"
#include "net/protocol/notify_company.h"
#include "net/protocol/notify_friend.h"

namespace {

// Both parameters are always handed to the formatter, as empty strings when the caller gives none,
// so a text without a name can be asked for by its id alone. The result is made into a CString
// while a and b are still alive.
CString Msg(int id, const CString& name = CString(), const CString& second = CString())
{
    const CParamString a(name.GetString()), b(second.GetString());
    return CString(FormatGameMessage(DWORD(id), &a, &b));
}

}  // namespace

void CMirroredListRouting::OnGameNotify(int nEvent, int nCategory, int nSubtype, int nValue, void* pObject)
{
    switch (nCategory) {
    case 19: OnFriend(nEvent, nSubtype, nValue, pObject); break;
    case 113: OnFriendNotice(nSubtype, pObject); break;
    // The two handlers share no subtype: 1, 2, 4 to 9 and 16 fill the lists, while 10 to 15 and 17
    // to 20 go to the windows. A subtype added to both would act twice on one notice.
    case 20:
        OnCompany(nSubtype, pObject);
        OnCompanyWindows(nEvent, nSubtype, nValue, pObject);
        break;
    case 117: OnMemberNotice(nSubtype, pObject); break;
    default: break;
    }
}

void CMirroredListRouting::OnFriend(int nEvent, int nSubtype, int nResult, void* pObject)
{
    CFriendData& friends = m_lists.friends;
    const bool failed = nEvent == EVENT_FAILED;
    switch (nSubtype) {
    // The serial tells the controller which request is answered. The flag depends on the subtype
    // and not on the event or result: FALSE for 22, TRUE for the other four. These records have no
    // class to check, so a subtype may join this group only if its record is an SFriendReply.
    case 3:
    case 4:
    case 5:
    case 6:
    case 22:
        // Plain serial and result records.
        if (m_pController && pObject)
            m_pController->OnReply(static_cast<const SFriendReply*>(pObject)->m_nSerial, nSubtype == 22 ? FALSE : TRUE);
        break;
    case 7:
        // A removal that failed puts the character back in the friend list by id; one that went
        // through changes nothing here.
        if (failed && pObject) friends.AddFriend(DWORD(static_cast<const SFriendRemoveReply*>(pObject)->m_nCharaID));
        break;
    case 11:
        if (auto* ids = As<CIgnoreIDNotifyObj>(pObject); ids && m_pIgnore) m_pIgnore->OnIdsReply(*ids);
        break;
    case 12:
        if (auto* names = As<CIgnoreNameNotifyObj>(pObject); names && m_pIgnore) m_pIgnore->OnNamesReply(*names);
        break;
    case 13:
        if (auto* added = As<CIgnoreAddNotifyObj>(pObject)) {
            // Result 1 means the character was added. The ignore list then takes the id and name,
            // and the message is posted only when the notice's value is not 0, so a silent
            // addition is possible.
            if (nResult == 1) {
                if (m_pIgnore) m_pIgnore->OnAdded(DWORD(added->GetCharaID()), added->GetName());
                if (added->GetValue()) PostSystemMessage(Msg(3224, added->GetName()), 1);
                break;
            }
            // 3228 stands for every failure without its own text: -2312 gives 3227, while a code
            // such as -1 keeps 3228. Failures are posted as kind 2, the success above as kind 1.
            int message = 3228;
            switch (nResult) {
            case -2310: message = 3225; break;
            case -2313: message = 3226; break;
            case -2312: message = 3227; break;
            case -7050: message = 3230; break;
            default: break;
            }
            PostSystemMessage(Msg(message, added->GetName()), 2);
        }
        break;
    case 14:
        if (auto* deleted = As<CIgnoreDelNotifyObj>(pObject)) {
            if (nResult == 1) {
                if (m_pIgnore) m_pIgnore->OnDeleted(DWORD(deleted->GetCharaID()));
            } else {
                // Of the failures just -2311 has its own message; any other result shows 1139,
                // which the player search entry below also uses as its general failure text.
                PostSystemMessage(Msg(nResult == -2311 ? 3229 : 1139), 2);
            }
        }
        break;
    case 16:
    case 17:
    case 18:
    case 19:
        // The pointer is declared as the base class on purpose: the record is then built from a
        // const CResultNotifyObj* whichever derived class arrives. The four subtypes differ only
        // in the method called, and the numbers cross at the end: 18 goes to DeliverPlayerSearch4
        // and 19 to DeliverPlayerSearch3.
        if (const CResultNotifyObj* reply = As<CResultNotifyObj>(pObject); reply && m_pController) {
            SCommandWindowAnswer answer;
            answer.result = nResult;
            answer.records.emplace_back(reply);
            if (nSubtype == 16)
                m_pController->DeliverPlayerSearch(std::move(answer));
            else if (nSubtype == 17)
                m_pController->DeliverPlayerSearch2(std::move(answer));
            else if (nSubtype == 18)
                m_pController->DeliverPlayerSearch4(std::move(answer));
            else
                m_pController->DeliverPlayerSearch3(std::move(answer));
        }
        break;
    case 20:
        // The message depends on the result alone and is posted before the object is looked at, so
        // a failure is told even without an object or controller. The answer below is delivered
        // for failures too, with its result.
        switch (nResult) {
        case 1: break;
        case -2201: PostSystemMessage(Msg(3236), 2); break;
        case -2106: PostSystemMessage(Msg(3235), 2); break;
        case -1014: PostSystemMessage(Msg(3234), 2); break;
        default: PostSystemMessage(Msg(1139), 2); break;
        }
        if (const CResultNotifyObj* reply = As<CResultNotifyObj>(pObject); reply && m_pController) {
            SCommandWindowAnswer answer;
            answer.result = nResult;
            answer.records.emplace_back(reply);
            m_pController->AddPlayerSearchEntry(std::move(answer));
        }
        break;
    case 21:
        if (auto* status = As<CStatusSettingNotifyObj>(pObject)) {
            // The own character is brought up to date before the window hears of it, so a window
            // that reads the character sees the new state and comment. Without an own character
            // this step is skipped and the delivery still happens.
            if (CCoreCharacter* own = m_pCore ? m_pCore->GetMyCharacter() : nullptr) {
                own->m_values.byUserState = status->m_byValue1;
                own->m_values.strComment.Empty();
                own->m_values.strComment = status->m_strComment;
            }
            if (m_pController) {
                SCommandWindowAnswer answer;
                answer.result = nResult;
                answer.serial = status->GetSerial();
                // The two bytes travel as numbers in this order and the comment as the single
                // record; the receiver has to read them by position.
                answer.values = {status->m_byValue1, status->m_byValue2};
                answer.records.emplace_back(status->m_strComment);
                m_pController->DeliverStatusSetting(std::move(answer));
            }
        }
        break;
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
        // Success is read from the object's own result and not from nResult; anything but 1
        // reports a failed memo.
        if (auto* memo = As<CFriendMemoNotifyObj>(pObject))
            friends.OnMemoReply(static_cast<DWORD>(memo->GetCharaID()), memo->GetResult() == 1);
        break;
    case 10:
        if (auto* memo = As<CFriendMemoNotifyObj>(pObject)) friends.OnMemoNotice(*memo);
        break;
    default: break;
    }
}

void CMirroredListRouting::OnFriendNotice(int nSubtype, void* pObject)
{
    switch (nSubtype) {
    case 1:
        if (auto* reply = As<CReplyNotifyObj>(pObject); reply && m_pController) m_pController->AddReplyElement(*reply);
        break;
    case 2:
        if (auto* chara = As<CCharaBaseInfoNotifyObj>(pObject)) {
            // The name comes from the notice itself, so the message works for a character the game
            // core does not hold. Subtype 3 below has to look its character up instead and stays
            // silent when it is not found.
            PostSystemMessage(Msg(3218, chara->m_strName), 3);
            m_lists.friends.AddFriend(DWORD(chara->m_nCharaID));
        }
        break;
    case 3:
        if (auto* chara = As<CCharaBaseInfoNotifyObj>(pObject))
            if (const CCoreCharacter* c = m_pCore ? m_pCore->FindCharacter(chara->m_nCharaID) : nullptr) {
                const CParamString name(*c);
                PostSystemMessage(CString(FormatGameMessage(3219, &name)), 2);
            }
        break;
    case 4:
        // The type narrows the removal to friend requests of this character. It has to match the
        // type under which the request was added.
        if (auto* chara = As<CCharaBaseInfoNotifyObj>(pObject); chara && m_pController)
            m_pController->RemoveReplyElements(DWORD(chara->m_nCharaID), CReplyElement::TYPE_FRIEND);
        break;
    case 5:
        if (auto* chara = As<CCharaBaseInfoNotifyObj>(pObject)) m_lists.friends.RemoveFriend(DWORD(chara->m_nCharaID));
        break;
    default: break;
    }
}

void CMirroredListRouting::OnCompanyWindows(int nEvent, int nSubtype, int nResult, void* pObject)
{
    const CResultNotifyObj* reply = As<CResultNotifyObj>(pObject);
    // This test stands before the switch, so without a controller the mail manager's send result
    // in case 15 is skipped as well.
    if (!reply || !m_pController) return;
    // Serial, result and record are common to the company windows and are filled once. Each case
    // moves the answer away, so nothing may read it after the switch; for a subtype without a case
    // it is simply discarded.
    SCommandWindowAnswer answer;
    answer.serial = reply->GetSerial();
    answer.result = nResult;
    answer.records.emplace_back(reply);
    CCommandController& c = *m_pController;
    switch (nSubtype) {
    case 10: c.DeliverCompany(std::move(answer)); break;
    case 11: c.DeliverCompanyApply(std::move(answer)); break;
    case 12: c.DeliverCompanyLayoff(std::move(answer)); break;
    case 13: c.DeliverCompanyLeader(std::move(answer)); break;
    case 14: c.DeliverCompanyChange(std::move(answer)); break;
    case 15:
        // The mail manager learns the outcome before the window is told. An object of another
        // class still reaches DeliverMail, but with no values, so the receiver can't count on two
        // being there.
        if (const auto* sent = As<CMailDataNotifyObj>(pObject)) {
            if (m_pMail) m_pMail->OnSendResult(nEvent == EVENT_FAILED, DWORD(sent->GetValue()));
            answer.values = {sent->GetValue(), LONG(nResult)};
        }
        c.DeliverMail(std::move(answer));
        break;
    case 17: c.DeliverCompanyMember(std::move(answer)); break;
    // Both subtypes end in the same call and differ in the one value: 18 sends 1, 19 sends 0.
    case 18:
    case 19:
        answer.values = {nSubtype == 18 ? 1 : 0};
        c.DeliverCompanyLayoffValue(std::move(answer));
        break;
    case 20: c.DeliverCompanyCareNotify(std::move(answer)); break;
    default: break;
    }
}

// Three lists are filled by the same three steps, ids, then names or data, then details: companies
// by 1, 2 and 16, members by 4, 5 and 6, applicants by 7, 8 and 9. The company detail is the one
// out of sequence.
void CMirroredListRouting::OnCompany(int nSubtype, void* pObject)
{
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
    // Handled before the cast below, because this form needs no object and would otherwise end at
    // the null check.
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
        // GetNext also moves pos to the following entry, so it must run exactly once a pass. An
        // entry whose kind is neither 0 nor 1 is passed over.
        const CCompanyMemberNameNotifyObj::SMember& m = notice->GetList().GetNext(pos);
        if (m.m_byValue == 0)
            members.AddMember(static_cast<DWORD>(m.m_nCharaID), m.m_strName);
        else if (m.m_byValue == 1)
            members.RemoveMember(static_cast<DWORD>(m.m_nCharaID));
    }
}
