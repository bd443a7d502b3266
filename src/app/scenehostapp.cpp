// The application's answers to the scenes: the chat window of the main
// frame, the main window and the field music.
#include "app/appaccess.h"
#include "app/mainframe.h"
#include "app/ryonlineapp.h"
#include "community/chatservices.h"
#include "events/eventmanager.h"
#include "settings/sound/soundsystem.h"
#include "ui/windowmanager.h"
#include "win32/timeapi.h"

namespace {
// The land battle's music piece, and the fade of the music when a storm
// comes.
constexpr int kLandBattleMusic = 27;
constexpr DWORD kStormMusicFadeMs = 3000;
}  // namespace

void CRyOnlineApp::StampSceneEntry() { m_dwSceneEntryTime = timeGetTime(); }

void CRyOnlineApp::UpdateFieldMusic()
{
    // The main scene asks every frame it plays. A scripted event that holds
    // the music keeps it; the choice waits until the own character's land or
    // sea status has arrived.
    CMainFrame* frame = GetMainFrame();
    if (!frame || !frame->GetMainScene()) return;
    if (const CEventManager* events = GetEventManager(); events && events->HoldsMusic()) return;
    const CCoreCharacter* own = m_gameCore.FindCharacter(m_gameCore.GetMyCharacterId());
    if (!own || !own->KeepsStatus()) return;
    CSoundSystem& sound = GetSoundSystem();
    if (m_battles.sea.IsActive()) {
        sound.PlayBgmCrossFade(m_battles.sea.GetBattleBgm(), 1.0f);
    } else if (own->IsInLandBattle() && m_battles.land.IsActive()) {
        sound.PlayBgmCrossFade(kLandBattleMusic, 1.0f);
    } else if (const int weather = own->GetWeatherCondition(); weather == 4 || weather == 5) {
        // A storm silences the music; the field's own music comes back
        // with a cross-fade when it passes, as after a battle.
        sound.StopBgm(kStormMusicFadeMs);
    } else {
        m_map.CrossFadeFieldBgm();
    }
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
