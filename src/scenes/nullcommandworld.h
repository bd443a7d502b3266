// The command controller's part of the scenes while they do not answer it
// yet: the player character's land movement is left as it is, the main
// scene has a camera that sees every target, no ship shows a crew, no
// status text is known, the own menu's facts are all unset and no war can be
// declared. The application registers it on the
// controller; the scenes' own part replaces it there, in the one line that
// registers it.
#pragma once

#include "game/commands/commandhost.h"

class CNullCommandWorld final : public ICommandWorld {
public:
    void StopLandMovement() override {}
    void ResumeLandMove() override {}
    BOOL HasSceneCamera() override { return TRUE; }
    BOOL IsInCameraView(DWORD, DWORD) override { return TRUE; }
    void CollectShipCrew(std::vector<DWORD>&) override {}
    CString GetCharacterStatusText(DWORD) override { return CString(); }
    SOwnMenuFacts GetOwnMenuFacts() override { return {}; }
    BOOL CanDeclareWarOn(DWORD) override { return FALSE; }
};
