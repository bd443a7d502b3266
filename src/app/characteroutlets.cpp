/*
 * Applies character notices above the game model by passing them to the application's screen,
 * warp, blackout, battle record and server services. It holds no state but the reference to the
 * server handlers, which must outlive it.
 */
#include "app/characteroutlets.h"

#include "app/mainframe.h"
#include "app/servernotify.h"
#include "draw2d/screenfade.h"
#include "game/commands/commandcontroller.h"
#include "scenes/fieldscenes.h"
#include "scenes/warpwindow.h"
#include "ui/blackout.h"
#include "world/battle/battletargetinfo.h"

void CAppCharacterOutlets::OnFieldChange()
{
    CMainFrame* frame = GetMainFrame();
    if (!frame) return;
    if (CMainScene* scene = frame->GetMainScene()) {
        // The controller lets go of the scene before the scene is flagged for the change.
        if (CCommandController* controller = GetCommandController()) controller->Detach(scene);
        scene->SetFieldChangeFlag();
    }
    GetScreenFade().FadeOut();
}

// The leading :: is needed, because this member's name hides the free function.
void CAppCharacterOutlets::StartWarp() { ::StartWarp(nullptr); }

void CAppCharacterOutlets::StartBlackout(const CString& text) { GetBlackoutControl().Start(text); }

void CAppCharacterOutlets::WatchBattle(const CNotifyOtherBattle& battle) { GetBattleTargetInfo().Set(battle); }

void CAppCharacterOutlets::OnLogout(DWORD charaId) { m_serverHandlers.OnLogout(charaId); }
