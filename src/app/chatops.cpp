// The chat and GM operations of the main frame.
#include "app/mainframe.h"
#include "app/ryonlineapp.h"
#include "app/shortcuts.h"

namespace {
// The GM call windows, by command-window kind, in the order they are asked.
constexpr int GM_CALL_WINDOW_KINDS[2] = {30119, 30120};
}  // namespace

// Returns 0 without moving the focus when the chat window is missing or hidden, 1 once the edit
// has been asked to take it.
int CMainFrame::FocusChatInput()
{
    if (!m_pChatWindow || !m_pChatWindow->IsWindowVisible()) return 0;
    m_pChatWindow->FocusMessageEdit();
    return 1;
}

int CMainFrame::StartWhisper(const CString& name) { return m_pChatWindow ? m_pChatWindow->StartWhisper(name) : 0; }

int CMainFrame::IsChatInputFocused() const
{
    return m_pChatWindow && m_pChatWindow->IsWindowVisible() && m_pChatWindow->IsEditFocused() ? 1 : 0;
}

void CMainFrame::CollapseChatWindow()
{
    if (m_pChatWindow && m_pChatWindow->IsWindowVisible()) m_pChatWindow->Collapse();
}

void CMainFrame::RestoreChatWindow()
{
    if (m_pChatWindow && m_pChatWindow->IsWindowVisible()) m_pChatWindow->Expand();
}

// Without an application object the partner is not recorded, yet the command still ends; the
// result is that of EndCommand and tells nothing about the partner.
int CMainFrame::SetGmChatPartner(int kind, const CString& partner)
{
    if (CRyOnlineApp* app = GetApp()) {
        app->SetGmPartnerId(kind);
        app->SetGmPartnerName(partner.GetString());
    }
    return GetFrameGameServices().EndCommand();
}

int CMainFrame::EndCommandWindows() { return GetFrameGameServices().EndCommand(); }

void CMainFrame::ClearGmChatState()
{
    if (CRyOnlineApp* app = GetApp()) app->CloseGmCall();
}

void CMainFrame::ResetGmChatState()
{
    if (CRyOnlineApp* app = GetApp()) app->EndGmChat();
}

int CMainFrame::NotifyGmCallWindows(int started)
{
    // The first open window takes the notice and ends the loop: 30120 is asked only when 30119 is
    // not open. 0 means that neither was.
    for (int kind : GM_CALL_WINDOW_KINDS)
        if (GetFrameGameServices().NotifyGmCallWindow(kind, started)) return 1;
    return 0;
}

void CMainFrame::AddGmChatLine(int fromPartner, const CString& text)
{
    IFrameGameServices& game = GetFrameGameServices();
    CRyOnlineApp* app = GetApp();
    // A partner's line carries the name stored by SetGmChatPartner, or an empty one without an
    // application; an own line carries the player's name.
    const CString speaker = fromPartner ? (app ? app->GetGmPartnerName() : CString()) : game.GetPlayerName();
    game.QueueChatLine(CHAT_LINE_GM, CHAT_LINE_GM_COLOUR, speaker, text);
}

BOOL CMainFrame::IsChatModeAvailable(int mode, CString* target) const
{
    // Emptied before any test, so that a refused mode does not leave the caller with the name of
    // an earlier one.
    if (target) target->Empty();
    // The mode keys never land on whisper: it needs a name first.
    if (mode == CChatWindow::MODE_WHISPER || !m_pChatWindow) return FALSE;
    return m_pChatWindow->IsModeOffered(mode, target);
}

int CMainFrame::StepChatMode(int step)
{
    if (!m_pChatWindow) return -1;
    int mode = m_pChatWindow->GetChatMode();
    CString target;
    // Modes 0 and 1 are always there, so the walk ends within a round.
    for (int i = 0; i < CChatWindow::MODE_COUNT; ++i) {
        // Adding the count before the remainder keeps a step of -1 from going negative: with a
        // count of 5, mode 0 would give (0 - 1 + 5) % 5 = 4. A step below minus the count would
        // break this.
        mode = (mode + step + CChatWindow::MODE_COUNT) % CChatWindow::MODE_COUNT;
        if (IsChatModeAvailable(mode, &target)) break;
    }
    // The target is the one filled in by the last availability test, so it belongs to the mode
    // being set.
    m_pChatWindow->SetChatMode(mode, target);
    return mode;
}

void CMainFrame::SetChatRoomMode(int room)
{
    CString target;
    // Room modes start at 2, so room 0 is mode 2 and room 1 is mode 3. When the mode is not
    // offered the current one stays.
    if (m_pChatWindow && IsChatModeAvailable(2 + room, &target)) m_pChatWindow->SetChatMode(2 + room, target);
}
