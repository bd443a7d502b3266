// The application's answers to the scenes: the chat window of the main
// frame, the main window and the field music.
#include "app/appaccess.h"
#include "app/mainframe.h"
#include "app/ryonlineapp.h"
#include "community/chatservices.h"
#include "ui/windowmanager.h"
#include "win32/timeapi.h"

void CRyOnlineApp::StampSceneEntry() { m_dwSceneEntryTime = timeGetTime(); }

void CRyOnlineApp::UpdateFieldMusic()
{
    // The area music sets, the sea-battle and land-battle music play once
    // the sound player exists; until then the field has no music.
}

BOOL CRyOnlineApp::TakeChatWindow()
{
    CMainFrame* frame = GetMainFrame();
    return frame && frame->GetChatWindow() ? TRUE : FALSE;
}

void CRyOnlineApp::ShowChatWindow(BOOL show)
{
    CMainFrame* frame = GetMainFrame();
    if (CChatWindow* chat = frame ? frame->GetChatWindow() : nullptr)
        chat->ShowWindow(show ? CDxWindow::SHOW_NOACTIVATE : CDxWindow::SHOW_HIDE);
}

BOOL CRyOnlineApp::OfferWheelToChatWindow(UINT, int delta)
{
    CMainFrame* frame = GetMainFrame();
    CChatWindow* chat = frame ? frame->GetChatWindow() : nullptr;
    if (!chat || CDxWindowManager::GetInstance().GetActiveTopWindow()) return FALSE;
    chat->ScrollLog(delta);
    return TRUE;
}

void CRyOnlineApp::CloseMainWindow()
{
    if (m_pMainWnd) m_pMainWnd->PostMessage(WM_CLOSE, 0, 0);
}
