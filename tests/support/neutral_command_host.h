// The base of the tests' command hosts: the controller's neutral answers
// (no screen to change, no sound, no window, no target within reach, nothing
// drawn and nothing known of the scenes or the community; the screen is 1024
// by 768, button images are 32 by 32, a name is 8 pixels a character wide and
// every window or menu asked for is made), so that a test host overrides only
// what its test looks at.
#pragma once

#include <memory>
#include <vector>

#include "game/commands/commandhost.h"

class CNeutralCommandHost : public ICommandHost, public ICommandHud, public ICommandWorld, public ICommandCommunity {
public:
    virtual ~CNeutralCommandHost() = default;

    // ICommandHost
    void SetFrameCommandMode(BOOL) override {}
    void SendHudPartCommand(int, int, int) override {}
    void ShowTitleWindow(int, int, int) override {}
    void HideTitleWindow() override {}
    void DeactivateTopWindow() override {}
    void PlaySoundEffect(int) override {}
    void PlaySoundEffectEx(int, int, int) override {}
    int ClassifyTarget(DWORD, DWORD) override { return TARGET_NONE; }
    BOOL IsCardGameRunning() override { return FALSE; }
    BOOL IsEventRunning() override { return FALSE; }
    DWORD GetOuterStateFlags() override { return 0; }
    RECT GetScreenRect() override { return {0, 0, 1024, 768}; }
    BOOL CanShowButtonTips() override { return TRUE; }
    POINT GetCursorPosition() override { return {-1, -1}; }
    SIZE CalcMenuSize(const CMenuItemExList& items) override { return {160, 20 * LONG(items.size()) + 8}; }
    BOOL CreateCommandMenu(const RECT&, const CMenuItemExList&) override { return TRUE; }
    void DestroyCommandMenu() override {}
    void PostFrameMessage(UINT, WPARAM, LPARAM) override {}
    BOOL IsModalWindowOpen() override { return FALSE; }
    BOOL CreateYesNoWindow(const SYesNoQuestion&) override { return TRUE; }
    void DestroyYesNoWindow() override {}
    void PostSystemMessage(int, int) override {}
    void ShowSystemLine(const CString&) override {}
    std::unique_ptr<ICommandWindow> CreateCommandWindow(const SCommandWindowInit&) override { return nullptr; }
    void PushOwnAffair(int) override {}
    void AddFlowSentence(int) override {}
    void AddFlowText(const CString&) override {}
    int MeasureNameText(const CString& text) override { return 8 * text.GetLength(); }
    void CycleLandTarget(BOOL) override {}

    // ICommandHud
    SIZE GetButtonImageSize(int) override { return {32, 32}; }
    void DrawCommandButton(const CCommandButton&) override {}
    void ShowButtonTip(const void*, const RECT&, const CString&) override {}
    void CloseButtonTip(const void*) override {}
    void DrawPanelItem(const STargetPanelItem&) override {}
    void FinishCommandDraw() override {}
    void ReleaseCommandDraw() override {}
    void SetFleetPanelValue(int) override {}

    // ICommandWorld
    void StopLandMovement() override {}
    void ResumeLandMove() override {}
    BOOL HasSceneCamera() override { return TRUE; }
    BOOL IsInCameraView(DWORD, DWORD) override { return TRUE; }
    void CollectShipCrew(std::vector<DWORD>&) override {}
    CString GetCharacterStatusText(DWORD) override { return CString(); }
    SOwnMenuFacts GetOwnMenuFacts() override { return {}; }
    BOOL CanDeclareWarOn(DWORD) override { return FALSE; }

    // ICommandCommunity
    BOOL HasGMChat() override { return FALSE; }
    void StartPrivateMessage(const CString&) override {}
    BOOL IsCardMode() override { return FALSE; }
};
