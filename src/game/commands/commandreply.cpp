// The pending invitations of the command controller: adding and removing
// them, the reply button and menu, the yes/no answer and the expiry.
#include "game/commands/commandcontroller.h"
#include "net/protocol/notify_base.h"

namespace {

// Queues invitations and turns the yes or no given to one into an answer on the socket. Adding or
// removing an element rebuilds the reply button, which leads to a direct question for one
// invitation or a menu for several. The question carries only the element's key, and AnswerReply
// looks the element up again by it. While m_bReplyAnswer is set the list is not trimmed by
// additions and removals; AnswerReply catches up on that.
constexpr int kReplyImage = 1000;
constexpr int kSoundRemind = CCommandController::SOUND_REMINDER;
constexpr float kReminderSeconds = 5.0f;
constexpr DWORD kAnswerTimeout = 10000;
constexpr int kMenuBottomMargin = 4;

}  // namespace

void CCommandController::AddReplyElement(const CReplyNotifyObj& notice)
{
    CReplyElement element;
    element.m_dwKey = m_replyElements.NextKey();
    const LONG kind = notice.GetKind();
    // Kinds outside the known range are folded to its ends: -2 becomes 0, 0 to 4 stay, and 7
    // becomes 5.
    element.m_dwType = kind > 4 ? 5 : DWORD(kind < 0 ? 0 : kind);
    element.m_fAge = 0.0f;
    element.m_target.kind = 0;
    element.m_target.id = DWORD(notice.GetID());
    element.m_strName = notice.GetName();
    element.m_strMenuText = CReplyElement::MenuText(element.m_dwType, element.m_strName);
    element.m_strQuestionText = CReplyElement::QuestionText(element.m_dwType, element.m_strName);
    const LONG value = notice.m_nID2;
    std::memcpy(element.m_payload, &value, sizeof value);
    // Must be tested before AddElement, or the list would never be empty here. Only the first
    // pending invitation plays the sound and starts the five second reminder.
    if (m_replyElements.IsEmpty()) {
        Host().PlaySoundEffect(kSoundRemind);
        m_fReminder = kReminderSeconds;
    }
    m_replyElements.AddElement(element);
    const CString notice2 = CReplyElement::NoticeText(element.m_dwType, element.m_strName);
    if (!notice2.IsEmpty()) Host().AddFlowText(notice2);
    // Trimming could drop the very invitation whose question is on screen, so it waits until
    // AnswerReply has dealt with it.
    if (!m_bReplyAnswer) m_replyElements.Trim(m_pSocket);
    RebuildReplyButton();
}

int CCommandController::RemoveReplyElements(DWORD id, DWORD type)
{
    int removed = 0;
    for (POSITION pos = m_replyElements.GetHeadPosition(); pos;) {
        // GetNext moves pos on before the removal, so the loop survives RemoveAt. The element
        // reference must not be used after that call.
        POSITION at = pos;
        const CReplyElement& element = m_replyElements.GetNext(pos);
        if (element.m_dwType != type) continue;
        // Room invitations are matched by their value, the other types by the inviting character's
        // id.
        const DWORD match = type == CReplyElement::TYPE_ROOM ? element.GetValue() : element.GetCharacterId();
        if (match != id) continue;
        m_replyElements.RemoveAt(at);
        ++removed;
    }
    if (!removed) return 0;
    if (!m_bReplyAnswer) m_replyElements.Trim(m_pSocket);
    RebuildReplyButton();
    return 1;
}

void CCommandController::RebuildReplyButton()
{
    ClearReplyButton();
    if (!m_replyElements.IsEmpty()) BuildReplyButton();
}

int CCommandController::BuildReplyButton()
{
    if (!m_pScene) return 0;
    if (m_replyElements.IsEmpty()) return 1;
    CCommandButtonInfo info;
    info.nCommandId = COMMAND_REPLY;
    info.nMode = m_replyElements.GetCount() > 1 ? CCommandButtonInfo::MODE_PUSH : 0;
    const SIZE size = Hud().GetButtonImageSize(kReplyImage);
    const RECT rect = {m_replyPos.x, m_replyPos.y, m_replyPos.x + size.cx, m_replyPos.y + size.cy};
    CCommandButton* button = m_replyButtons.Add(info, rect, kReplyImage, TRUE, m_replyElements.GetHead().m_strMenuText);
    if (button) button->SetDisabled((m_dwStateFlags & STATE_SUB_LIST_OR_EVENT) ? TRUE : FALSE);
    return 1;
}

int CCommandController::ShowReplies()
{
    if (m_bWaiting || m_replyElements.IsEmpty()) return 0;
    if (m_replyElements.GetCount() == 1) {
        AskReplyAnswer(m_replyElements.GetHead());
        return 1;
    }
    return ShowReplyMenu();
}

int CCommandController::ShowReplyMenu()
{
    if (m_menu.IsShown() || m_replyElements.IsEmpty()) return 0;
    CMenuItemExList items;
    for (POSITION pos = m_replyElements.GetHeadPosition(); pos && items.size() < CReplyElementList::MAX_PENDING;) {
        const CReplyElement& element = m_replyElements.GetNext(pos);
        // The key is combined with the COMMAND_REPLY_CHOICE bits, so the chosen command id itself
        // says which invitation was picked.
        items.push_back({-1, element.m_strMenuText, int(element.m_dwKey) | COMMAND_REPLY_CHOICE, 0});
    }
    // Kept within the screen less a margin at the bottom.
    RECT area = Host().GetScreenRect();
    area.bottom -= kMenuBottomMargin;
    const RECT rect = PlaceMenu(GetButtonRect(COMMAND_REPLY), Host().CalcMenuSize(items), area);
    if (!Host().CreateCommandMenu(rect, items)) return 0;
    m_menu.Show(rect, items);
    return 1;
}

void CCommandController::AskReplyAnswer(const CReplyElement& element)
{
    m_bReplyAnswer = TRUE;
    AskYesNo(element.m_strQuestionText, 0, 0, OwnId(), element.m_dwKey, [this](BOOL yes) { return AnswerReply(yes); });
}

int CCommandController::AnswerReply(BOOL yes)
{
    if (!m_bYesNoOpen) return 0;
    // Copied before ClearRequest, which resets the request state the answer came from.
    const DWORD key = m_yesNo.dwValue;
    int serial = -1;
    ClearRequest(FALSE);
    CReplyElement element;
    if (m_replyElements.FindByKey(key, element)) {
        // The serial stays -1 when the invitation was removed while the question was open; then
        // nothing is sent and only the wait for the yes or no is ended.
        serial = element.SendAnswer(m_pSocket, yes);
        m_replyElements.RemoveByKey(key);
        m_replyElements.Trim(m_pSocket);
    }
    m_bReplyAnswer = FALSE;
    if (serial != -1) {
        // The controller now waits for the reply with this serial, and the timer limits that wait
        // to 10000.
        m_bWaiting = TRUE;
        m_nRequestSerial = serial;
        m_timer.Start(kAnswerTimeout);
        CloseCommand();
    } else {
        EndYesNoWait();
    }
    RebuildReplyButton();
    return serial != -1 ? 1 : 0;
}
