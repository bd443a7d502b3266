// What the command controller asks of the layers above it: the main frame's
// and the HUD's command mode, the fleet panel, the title banner, the active
// top-level window, sounds, the battle and event state, and the player
// character's controllers that judge whether a target is within reach. The
// application implements it and registers it on the controller.
#pragma once

#include <memory>
#include <vector>

#include "game/commands/commandbuttons.h"
#include "game/commands/commandwindow.h"
#include "mfc/string.h"
#include "win32/windef.h"

// What the own menus need to know of the player character: its party flag
// (state byte bit 0x02), whether it leads the party, whether the party has
// members, the flag byte that offers commands 134, 135 and 139, the further
// value that 139 needs, and its company value.
struct SOwnMenuFacts {
    BOOL bPartyFlag = FALSE;
    BOOL bPartyLeader = FALSE;
    BOOL bPartyHasMembers = FALSE;
    BOOL bFlagByte = FALSE;
    BOOL bValue139 = FALSE;
    BOOL bCompany = FALSE;
};

// The yes/no question the controller asks (window 30000).
struct SYesNoQuestion {
    CString strText;
    DWORD dwTargetId = 0;
    int nYesCode = 0;
    int nNoCode = 0;
    DWORD dwValue = 0;
};

// One primitive of the target panel: a sprite, a text (with optional
// corner colours, four per glyph), a gauge bar or the panel's frame; every
// one carries the panel tag. Layer 0 holds the frame, layer 1 the rest.
struct STargetPanelItem {
    enum Kind { SPRITE, TEXT, BAR, FRAME };
    Kind kind = SPRITE;
    int layer = 1;
    int sprite = 0;
    RECT rect = {0, 0, 0, 0};
    CString text;
    DWORD colour = 0xFFFFFFFF;
    std::vector<DWORD> glyphColours;
    LONG current = 0;
    LONG maximum = 1;
    DWORD tag = 0x80000000;
};

// The land battle's current target as the panel shows it.
struct SLandTargetInfo {
    DWORD id = 0;
    LONG level = 0;
    LONG current = 0;
    LONG maximum = 0;
};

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

    // ---- Buttons, tips and the command menu ---------------------------------
    // The screen rectangle the rows are laid out in.
    virtual RECT GetScreenRect() { return {0, 0, 1024, 768}; }
    // The size of an image of the button image set.
    virtual SIZE GetButtonImageSize(int /*image*/) { return {32, 32}; }
    // Draws one button of a row (rectangle, first state image, look bits).
    virtual void DrawCommandButton(const CCommandButton&) {}
    // Whether hover tips are shown: the application's active window is the
    // main frame and the active top window is none or the chat window.
    virtual BOOL CanShowButtonTips() { return TRUE; }
    // The cursor's screen position.
    virtual POINT GetCursorPosition() { return {-1, -1}; }
    // A detail tip of kind 30 with the text at the rectangle, kept under the
    // owner token; closing closes only that owner's tip.
    virtual void ShowButtonTip(const void* /*owner*/, const RECT& /*rect*/, const CString& /*text*/) {}
    virtual void CloseButtonTip(const void* /*owner*/) {}
    // The popup menu window's size for its items, the window system's screen
    // area, and the window itself (created under the root window).
    virtual SIZE CalcMenuSize(const CMenuItemExList& items) { return {160, 20 * LONG(items.size()) + 8}; }
    virtual RECT GetDesktopRect() { return GetScreenRect(); }
    virtual BOOL CreateCommandMenu(const RECT&, const CMenuItemExList&) { return TRUE; }
    virtual void DestroyCommandMenu() {}
    // Posts a message to the main frame window.
    virtual void PostFrameMessage(UINT /*message*/, WPARAM /*wParam*/, LPARAM /*lParam*/) {}
    // The card game host is in card mode; a modal window is open.
    virtual BOOL IsCardMode() { return FALSE; }
    virtual BOOL IsModalWindowOpen() { return FALSE; }
    virtual SOwnMenuFacts GetOwnMenuFacts() { return {}; }
    // Command 42 on a character of kind byte 0: a current area exists, the
    // field is of kind 0, the area test holds and the player character and
    // the target carry opposite side flags.
    virtual BOOL CanDeclareWarOn(DWORD /*characterId*/) { return FALSE; }

    // ---- Command execution ----------------------------------------------------
    // The yes/no window: created and shown with the question; FALSE when it
    // could not be created.
    virtual BOOL CreateYesNoWindow(const SYesNoQuestion&) { return TRUE; }
    virtual void DestroyYesNoWindow() {}
    // The player character's land movement stops (when it is active, loaded
    // and not at sea).
    virtual void StopLandMovement() {}
    // The player character's land controller resumes its stored move.
    virtual void ResumeLandMove() {}
    // The application holds an open GM chat conversation.
    virtual BOOL HasGMChat() { return FALSE; }
    // A format message by id as a system line (display kind).
    virtual void PostSystemMessage(int /*messageId*/, int /*displayKind*/) {}
    // A text the controller itself reports as a system line.
    virtual void ShowSystemLine(const CString&) {}
    // The name goes into the chat window's input in private-message mode.
    virtual void StartPrivateMessage(const CString& /*name*/) {}
    // The character's name (empty when unknown).
    virtual CString GetCharacterName(DWORD /*id*/) { return CString(); }
    // The name of a skill (empty when unknown).
    virtual CString GetSkillName(int /*skillId*/) { return CString(); }
    // A window of a command window class, constructed with what the opener
    // hands it and created under the root window; null when the class is
    // unknown or its creation failed.
    virtual std::unique_ptr<ICommandWindow> CreateCommandWindow(const SCommandWindowInit& /*init*/) { return nullptr; }
    // A kind-0 affair with a code and no parameters for the player
    // character.
    virtual void PushOwnAffair(int /*code*/) {}
    // A flow notice line with a format message.
    virtual void AddFlowSentence(int /*messageId*/) {}
    // A flow sentence of a text already formatted.
    virtual void AddFlowText(const CString& /*text*/) {}

    // ---- Target panel and target cycling ---------------------------------------
    // The width of a text in the name font.
    virtual int MeasureNameText(const CString& text) { return 8 * text.GetLength(); }
    // Draws one primitive of the target panel.
    virtual void DrawPanelItem(const STargetPanelItem&) {}
    // A character's status text, brought up to date first when it asks for
    // it (empty when there is none).
    virtual CString GetCharacterStatusText(DWORD /*id*/) { return CString(); }
    // The name of a field object (empty when unknown).
    virtual CString GetFieldObjectName(DWORD /*id*/) { return CString(); }
    // The sea battle's designated character (0: none).
    virtual DWORD GetSeaBattleDesignatedId() { return 0; }
    // The land battle's current target; FALSE without one.
    virtual BOOL GetLandBattleTarget(SLandTargetInfo&) { return FALSE; }
    // The land battle's own target cycling, forward or back.
    virtual void CycleLandTarget(BOOL /*forward*/) {}
    // The main scene has a camera; a character (kind 0) or field object
    // (kind 1) lies in its view and, for an object, its projection within
    // the screen widened by a sixteenth of its width on both sides.
    virtual BOOL HasSceneCamera() { return TRUE; }
    virtual BOOL IsInCameraView(DWORD /*kind*/, DWORD /*id*/) { return TRUE; }
    // The characters of the ship models' two crew roles (visible models
    // only).
    virtual void CollectShipCrew(std::vector<DWORD>& /*ids*/) {}

protected:
    ~ICommandHost() = default;
};
