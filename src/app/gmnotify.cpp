/*
 * Turns game-master replies and notices into changes of the shared call record and of the windows
 * that show it. OnGameNotify routes by category: replies to the player's requests go to OnGmReply,
 * chat notices to OnGmNotice. Both first check the payload's type, then switch on the subtype.
 * Replies update m_call before the call windows and the command windows are told.
 */
#include "app/gmnotify.h"

#include "app/mainframe.h"
#include "app/services/gmcallstate.h"
#include "community/chatservices.h"
#include "data/formatmsg.h"
#include "game/affairs/affairstack.h"
#include "game/commands/commanddeliveries.h"
#include "net/protocol/notify_gm.h"
#include "win32/timeapi.h"

namespace {

constexpr LONG kGmLineKind = 8;
constexpr LONG kGmLineFlags = 127;
constexpr int kMsgGmBegins = 3330;
constexpr int kMsgGmEnds = 3331;

// The GM call windows show the call (1) or drop it (0).
void ShowGmCall(int shown)
{
    if (CMainFrame* frame = GetMainFrame()) frame->NotifyGmCallWindows(shown);
}

// The open call window shows the call's new state or waiting number.
void RefreshGmCallWindow()
{
    if (ICommandDeliveries* controller = &CommandDeliveries()) controller->DeliverGMCall({});
}

// The report or environment window hears whether its report went through.
void ReportSent(bool sent)
{
    SCommandWindowAnswer answer;
    answer.values = {sent ? 1 : 0};
    if (ICommandDeliveries* controller = &CommandDeliveries()) controller->DeliverGMValue(std::move(answer));
}

void PostGmLine(int messageId)
{
    CNoticeTextPair line;
    line.m_nKind = kGmLineKind;
    line.m_nListMask = kGmLineFlags;
    line.m_strText = FormatGameMessage(DWORD(messageId));
    PostChatLine(line, -1, 0);
}

}  // namespace

// Only replies get the event and value: event 5 becomes failed, and nValue is the result stored
// with a failure. Notices in category 107 are handled by subtype and object alone.
void CAppGmNotices::OnGameNotify(int nEvent, int nCategory, int nSubtype, int nValue, void* pObject)
{
    if (nCategory == 60)
        OnGmReply(nEvent == EVENT_FAILED, nSubtype, nValue, pObject);
    else if (nCategory == 107)
        OnGmNotice(nSubtype, pObject);
}

// pObject must be the address of a CObject, since the cast from void* is unchecked and only the
// dynamic_cast after it tests the type. A null or different object ends the call, so even a
// failure without its object leaves the record unchanged.
void CAppGmNotices::OnGmReply(bool failed, int nSubtype, int nResult, void* pObject)
{
    const auto* obj = pObject ? dynamic_cast<const CGameMasterNotifyObj*>(static_cast<CObject*>(pObject)) : nullptr;
    if (!obj) return;
    switch (nSubtype) {
    case 1:
        if (failed) {
            m_call.SetState(CGmCallState::STATE_FAILED, nResult);
            ShowGmCall(0);
            ReportSent(false);
            RefreshGmCallWindow();
            break;
        }
        m_call.SetCallText(obj->GetText().GetString());
        // Here value A is the verdict and value B the waiting number. A refusal also falls through
        // to ReportSent(true), which says that the request went through, not that it was accepted.
        if (obj->GetValueA() == MODE_ACCEPTED) {
            m_call.SetState(CGmCallState::STATE_ACCEPTED, 0);
            const int kind = m_call.TakeCallKind(FALSE);
            // Kinds 2 and 4 are the ones IsGmCallWaiting accepts, so only they get a number and an
            // accept time.
            if (kind == 2 || kind == 4) {
                m_call.SetCallNumber(obj->GetValueB());
                m_call.SetAcceptTime(timeGetTime());
                ShowGmCall(1);
            } else {
                m_call.TakeCallKind(TRUE);
            }
        } else {
            m_call.SetState(CGmCallState::STATE_REFUSED, 0);
        }
        ShowGmCall(1);
        ReportSent(true);
        RefreshGmCallWindow();
        break;
    case 2:
        // The first argument is 0 here and 1 for text that arrives with a notice.
        if (!failed)
            if (CMainFrame* frame = GetMainFrame()) frame->AddGmChatLine(0, obj->GetText());
        break;
    case 4:
        if (failed) {
            m_call.SetState(CGmCallState::STATE_CLOSE_FAILED, nResult);
            ShowGmCall(0);
            break;
        }
        // The state is set after CloseCall, so STATE_CLOSED is what remains.
        m_call.CloseCall();
        m_call.SetState(CGmCallState::STATE_CLOSED, 0);
        ShowGmCall(1);
        RefreshGmCallWindow();
        break;
    case 5:
        if (!failed) {
            // In this reply the number comes in value A, not in B as in subtype 1.
            m_call.SetCallNumber(obj->GetValueA());
            ShowGmCall(1);
            RefreshGmCallWindow();
        }
        break;
    default: break;
    }
}

void CAppGmNotices::OnGmNotice(int nSubtype, void* pObject)
{
    const auto* obj = pObject ? dynamic_cast<const CGameMasterNotifyObj*>(static_cast<CObject*>(pObject)) : nullptr;
    if (!obj) return;
    CMainFrame* frame = GetMainFrame();
    switch (nSubtype) {
    case 1:
        // Leaving before BeginChat keeps IsChat false, so a later notice can still open the chat
        // fully.
        if (!frame) break;
        // Runs once per chat; further notices only update the partner and add their text.
        if (!m_call.IsChat()) {
            m_call.BeginChat();
            if (CChatWindow* chat = frame->GetChatWindow()) chat->SetChatMode(CChatWindow::MODE_GM, CString());
            PostGmLine(kMsgGmBegins);
        }
        frame->SetGmChatPartner(obj->GetID(), obj->GetName());
        if (!obj->GetText().IsEmpty()) frame->AddGmChatLine(1, obj->GetText());
        break;
    case 2:
        // Ends the chat in the record even when there is no main frame to update.
        m_call.EndChat();
        if (!frame) break;
        ShowGmCall(0);
        if (CChatWindow* chat = frame->GetChatWindow()) chat->SetChatMode(0, CString());
        PostGmLine(kMsgGmEnds);
        break;
    default: break;
    }
}
