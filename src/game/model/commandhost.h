// What the command controller asks of the layers above it: the main frame's
// and the HUD's command mode, the fleet panel, the title banner, the active
// top-level window, sounds, the battle and event state, and the player
// character's controllers that judge whether a target is within reach. The
// application implements it and registers it on the controller.
#pragma once

#include "win32/windef.h"

class ICommandHost {
public:
    // How the player character's controller classifies a character (kind 0)
    // or field object (kind 1): 1 within reach; 0 and 3 out of play.
    enum { TARGET_NONE = 0, TARGET_IN_REACH = 1, TARGET_NEAR = 2, TARGET_GONE = 3 };

    // The main frame into (TRUE) or out of command mode.
    virtual void SetFrameCommandMode(BOOL command) = 0;
    // COperationManager::SendPartCommand(part, command, value).
    virtual void SendHudPartCommand(int part, int command, int value) = 0;
    virtual void SetFleetPanelValue(int value) = 0;
    virtual void ShowTitleWindow(int image, int text, int centred) = 0;
    virtual void HideTitleWindow() = 0;
    // The window manager's active top-level window, when there is one, is
    // no longer active.
    virtual void DeactivateTopWindow() = 0;
    virtual void PlaySoundEffect(int sound) = 0;
    virtual void PlaySoundEffectEx(int sound, int a, int b) = 0;
    virtual int ClassifyTarget(DWORD kind, DWORD id) = 0;
    virtual BOOL IsSeaBattleRunning() = 0;
    virtual BOOL IsLandBattleRunning() = 0;
    virtual BOOL IsCardGameRunning() = 0;
    // The character is on the second side of the running sea battle.
    virtual BOOL IsInSecondSide(DWORD characterId) = 0;
    virtual BOOL IsEventRunning() = 0;
    // The state bits that come from outside the controller: 1 screen
    // blackout or event script, 2 sea or land battle, 4 field of kind 0 with
    // the player character's flag word set, 8 new mail.
    virtual DWORD GetOuterStateFlags() = 0;

protected:
    ~ICommandHost() = default;
};
