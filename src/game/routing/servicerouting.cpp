/*
 * Passes mail and event answers to the objects that hold the data, then to the window or script
 * that waits for them. For mail, OnMailReply first updates the mail manager and then delivers one
 * answer to the mail window, whose result may differ from the server's. For events, OnEventReply
 * adds or removes characters in the game core before the running script is answered, so the script
 * goes on with the character in place. The new-mail signal sets a flag and pushes an affair for
 * the player's character.
 */
#include "game/routing/servicerouting.h"

#include "data/gamecore.h"
#include "game/affairs/affairstack.h"
#include "game/commands/commandcontroller.h"
#include "game/model/mailstore.h"
#include "game/routing/notifycast.h"
#include "net/protocol/notify_event.h"
#include "net/protocol/notify_mail.h"

namespace {

// The array is taken by reference, so the compiler rejects any length other than four.
void CopyVector(float (&out)[4], const D3DXVECTOR4& v)
{
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
    out[3] = v.w;
}

}  // namespace

void PlaceEventCharacter(CGameCore& core, const CEventNPCNotifyObj& npc)
{
    const int id = int(npc.GetID());
    core.AddCharacter(id);
    // The character is looked up again after being added; if the core did not take it, there is
    // nothing to set up.
    CCoreCharacter* c = core.FindCharacter(id);
    if (!c) return;
    c->SetBaseInfo(DWORD(npc.GetValue()), npc.GetName(), npc.GetByte1(), npc.GetByte2(), 0, npc.GetByte3());
    // The value is the number the event's commands find it by.
    c->SetEventNumber(npc.GetValue());
    float position[4];
    float direction[4];
    CopyVector(position, npc.m_vPosition);
    CopyVector(direction, npc.m_vDirection);
    // The notice's own w values are overwritten: in homogeneous coordinates 1 marks a point, which
    // a translation moves, and 0 a direction, which it leaves alone.
    position[3] = 1.0f;
    direction[3] = 0.0f;
    c->SetPlacement(position, direction);
    c->PlayMotion(npc.GetLastByte());
}

void RemoveEventCharacter(CGameCore& core, LONG id)
{
    // The models are detached while the character still exists in the core; after RemoveCharacter
    // the id could no longer lead to them.
    core.DetachCharacterModels(int(id));
    core.RemoveCharacter(int(id));
}

void CServiceRouting::OnGameNotify(int nEvent, int nCategory, int nSubtype, int nValue, void* pObject)
{
    const bool failed = nEvent == EVENT_FAILED;
    switch (nCategory) {
    case 15: OnMailReply(failed, nSubtype, nValue, pObject); break;
    case 21: OnEventReply(failed, nSubtype, nValue, pObject); break;
    case 115:
        if (nSubtype != 1) break;
        // The flag is set even when there is no own character; the affair below needs one for its
        // id.
        m_mail.SetNewMail(TRUE);
        if (const CCoreCharacter* own = m_pCore ? m_pCore->GetMyCharacter() : nullptr)
            GetAffairStack().PushAffairData(DWORD(own->GetId()), AFFAIR_NEW_MAIL, nullptr, 0);
        break;
    default: break;
    }
}

void CServiceRouting::OnMailReply(bool failed, int nSubtype, int nResult, void* pObject)
{
    const auto* reply = As<CResultNotifyObj>(pObject);
    if (!reply) return;
    // nResult stays as the server sent it, for the mail manager, while delivered is what the
    // window will be told. The cases change delivered or clear deliver and leave the sending to
    // the end.
    int delivered = nResult;
    bool deliver = true;
    switch (nSubtype) {
    case 1:
        if (const auto* data = As<CMailDataNotifyObj>(pObject)) m_mail.OnSendResult(failed, DWORD(data->GetValue()));
        break;
    case 2:
        if (const auto* list = As<CMailListNotifyObj>(pObject)) m_mail.OnReceivedList(failed, list->GetMailIDArray());
        break;
    case 3:
        // A kept copy that could not be saved reaches the window as a
        // failure, which it shows.
        if (const auto* data = As<CMailDataNotifyObj>(pObject))
            if (!m_mail.OnReceivedDeleted(failed, DWORD(data->GetValue()))) {
                // The server's success is replaced by 0 for the window, and the player is told the
                // path of the box that could not be written; TRUE asks for the received box, FALSE
                // in case 10 for the sent one.
                delivered = RESULT_NOT_KEPT;
                PostNotSavedMessage(CMailBox::kMailBoxNotSaved, m_mail.GetSavedBoxPath(TRUE));
            }
        break;
    case 4: break;
    case 5:
        if (const auto* mails = As<CMailHeaderNotifyObj>(pObject))
            m_mail.OnReceivedHeaders(failed, mails->GetHeaders());
        break;
    case 6:
    case 9:
        if (const auto* body = As<CMailBodyNotifyObj>(pObject)) {
            if (nSubtype == 6)
                m_mail.OnReceivedBody(nResult, DWORD(body->GetMailID()), body->GetBody());
            else
                m_mail.OnSentBody(nResult, DWORD(body->GetMailID()), body->GetBody());
        }
        // The mail manager has already been given the real code above. With -2451 the window gets
        // 1 and so treats the body as answered; any other code goes through unchanged.
        if (nResult == RESULT_BODY_GONE) delivered = 1;
        break;
    case 7:
        if (const auto* list = As<CMailListNotifyObj>(pObject)) m_mail.OnSentList(failed, list->GetMailIDArray());
        // The list of sent mail ids ends at the mail manager, unlike the received list in case 2,
        // which the window hears of too.
        deliver = false;
        break;
    case 8:
        if (const auto* mails = As<CMailHeaderNotifyObj>(pObject)) m_mail.OnSentHeaders(failed, mails->GetHeaders());
        break;
    case 10:
        if (const auto* data = As<CMailDataNotifyObj>(pObject))
            if (!m_mail.OnSentDeleted(failed, DWORD(data->GetValue()))) {
                delivered = RESULT_NOT_KEPT;
                PostNotSavedMessage(CMailBox::kMailBoxNotSaved, m_mail.GetSavedBoxPath(FALSE));
            }
        break;
    default: deliver = false; break;
    }
    if (!deliver) return;
    SCommandWindowAnswer answer;
    answer.serial = reply->GetSerial();
    answer.result = delivered;
    // Serial and final result are repeated as numbers beside the fields of the same meaning, so
    // both must come from delivered and not from nResult.
    answer.values = {LONG(reply->GetSerial()), LONG(delivered)};
    answer.records.emplace_back(reply);
    m_controller.DeliverMail(std::move(answer));
}

void CServiceRouting::OnEventReply(bool failed, int nSubtype, int nResult, void* pObject)
{
    switch (nSubtype) {
    case 2:
        if (const auto* npc = As<CEventNPCNotifyObj>(pObject); npc && !failed && m_pCore)
            PlaceEventCharacter(*m_pCore, *npc);
        // Kind 11 is VT_BOOL, where true is -1 and not 1. The script is answered even if no
        // character was placed, so it does not wait on; this answer carries no failure, unlike the
        // group below, which sends 0 for one.
        m_events.OnServerAnswer(11, -1);
        break;
    case 3:
        if (const auto* npc = As<CEventNPCNotifyObj>(pObject); npc && !failed && m_pCore)
            RemoveEventCharacter(*m_pCore, npc->GetID());
        m_events.OnServerAnswer(11, -1);
        break;
    case 5:
    case 6:
    case 8:
    case 9:
    case 12:
    case 18: m_events.OnServerAnswer(11, failed ? 0 : -1); break;
    case 17:
        if (const auto* diary = As<CEventDiaryNotifyObj>(pObject)) {
            SCommandWindowAnswer answer;
            answer.serial = diary->GetSerial();
            answer.result = nResult;
            // The record is the address of the diary inside the notice's object, so it is valid
            // only as long as that object lives.
            answer.records.emplace_back(&diary->GetDiary());
            m_controller.DeliverDiary(std::move(answer));
        }
        break;
    case 4:
    case 7:
    case 10:
    case 11:
    case 13:
    case 14:
    case 15:
    case 16:
    case 19:
    case 20:
        // Kind 3 is VT_I4, a count. An object of another class gives the script no answer.
        if (const auto* count = As<CEventCountNotifyObj>(pObject)) m_events.OnServerAnswer(3, count->GetValue());
        break;
    default: break;
    }
}
