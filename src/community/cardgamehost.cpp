/*
 * Switches the surrounding HUD in and out of card mode and owns the poker dialog. OpenPokerDialog
 * enters the mode and then creates the window; LeaveCardMode closes the windows before it gives
 * the HUD back. Calls to the outer host are skipped when none is linked, but a scene must be
 * attached before the mode can begin.
 */
#include "community/cardgamehost.h"

#include "community/cardpoker.h"
#include "community/cardpokerdlg.h"

CCardGameHost::CCardGameHost() = default;

CCardGameHost::~CCardGameHost()
{
    for (auto& [id, window] : m_windows)
        if (window && window->HasParentOrChild()) window->Destroy();
    m_windows.clear();
}

void CCardGameHost::DetachScene(CGameScene* scene)
{
    // A scene that is not the attached one changes nothing, so a late call for an old scene cannot
    // close the windows of a new one.
    if (scene != m_pScene) return;
    CloseCardWindows();
    m_pScene = nullptr;
}

BOOL CCardGameHost::EnterCardMode(int image, int text)
{
    if (!m_pScene) return FALSE;
    if (ICardModeHost* outer = m_links.outer) {
        outer->SetChatCompact(TRUE);
        outer->SendHudPartCommand(PART_SKILL, 5, 0);
        outer->SendHudPartCommand(PART_FLEET, 1, 0);
        // -1 for either id means no banner.
        if (image == -1 || text == -1)
            outer->HideTitleWindow();
        else
            outer->ShowTitleWindow(image, text, 0);
    }
    m_nImage = image;
    m_bInCardMode = TRUE;
    return TRUE;
}

void CCardGameHost::OpenPokerDialog()
{
    if (m_links.outer) m_links.outer->ResetCommands();
    if (!EnterCardMode(BANNER_IMAGE, BANNER_TEXT)) return;
    CDxWindow* root = m_links.outer ? m_links.outer->GetDesktopRoot() : nullptr;
    auto& slot = m_windows[CCardPokerDlg::WINDOW_ID];
    if (slot && slot->HasParentOrChild()) slot->Destroy();
    auto dialog = std::make_unique<CCardPokerDlg>(m_links);
    if (!dialog->Create(root)) {
        // The lookup above put an entry in the map; it is erased so that CountWindows does not
        // count a dialog that failed.
        m_windows.erase(CCardPokerDlg::WINDOW_ID);
        return;
    }
    dialog->ShowWindow(CDxWindow::SHOW_ACTIVATE);
    slot = std::move(dialog);
}

void CCardGameHost::CloseCardWindows()
{
    // A window's end may reach the host again: the map is emptied first.
    auto windows = std::move(m_windows);
    m_windows.clear();
    for (auto& [id, window] : windows)
        if (window && window->HasParentOrChild()) window->Destroy();
    windows.clear();
    if (m_links.outer) m_links.outer->HideTitleWindow();
}

void CCardGameHost::LeaveCardMode()
{
    ICardModeHost* outer = m_links.outer;
    // Reset here and once more at the end, so a command set while the windows close does not
    // remain.
    if (outer) outer->ResetCommands();
    CloseCardWindows();
    if (outer) {
        outer->SetChatCompact(FALSE);
        outer->SendHudPartCommand(PART_SKILL, 5, 1);
        outer->SendHudPartCommand(PART_FLEET, 1, 1);
        outer->DeactivateTopWindow();
    }
    m_bInCardMode = FALSE;
    m_nImage = 0;
    if (outer) outer->ResetCommands();
}

CRyBaseWindow* CCardGameHost::FindWindow(int id) const
{
    const auto it = m_windows.find(id);
    return it != m_windows.end() ? it->second.get() : nullptr;
}

BOOL CCardGameHost::IsCardGameRunning() const
{
    return m_bInCardMode || (m_links.state && m_links.state->IsOpen()) ? TRUE : FALSE;
}
