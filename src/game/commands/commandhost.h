// What the command controller asks of the layers above it. The application
// answers ICommandHost and registers it on the controller; the HUD, the
// scenes and the community answer ICommandHud, ICommandWorld and
// ICommandCommunity, each registered on the controller by itself.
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

// What the controller asks of the layers above it that the application
// answers: the main frame and its command mode, the window manager, the
// title banner, the interface sounds, the event state, the system lines and
// flow notices, the command windows, the yes/no box and the command menu.
// The battles' state it reads from the battle records below it.
class ICommandHost {
public:
    // How the player character's controller classifies a character (kind 0)
    // or field object (kind 1): 1 within reach; 0 and 3 out of play.
    enum { TARGET_NONE = 0, TARGET_IN_REACH = 1, TARGET_NEAR = 2, TARGET_GONE = 3 };

    // The main frame into (TRUE) or out of command mode.
    virtual void SetFrameCommandMode(BOOL command) = 0;
    // COperationManager::SendPartCommand(part, command, value).
    virtual void SendHudPartCommand(int part, int command, int value) = 0;
    virtual void ShowTitleWindow(int image, int text, int centred) = 0;
    virtual void HideTitleWindow() = 0;
    // The window manager's active top-level window, when there is one, is
    // no longer active.
    virtual void DeactivateTopWindow() = 0;
    virtual void PlaySoundEffect(int sound) = 0;
    // A sound with two further values (the approach sound of a field
    // object).
    virtual void PlaySoundEffectEx(int sound, int a, int b) = 0;
    virtual int ClassifyTarget(DWORD kind, DWORD id) = 0;
    virtual BOOL IsCardGameRunning() = 0;
    // An event script runs or the screen is blacked out.
    virtual BOOL IsEventRunning() = 0;
    // The state bits that come from outside the controller and its battle
    // records: 1 screen blackout or event script, 4 field of kind 0 with the
    // player character's flag word set, 8 new mail.
    virtual DWORD GetOuterStateFlags() = 0;

    // ---- Buttons, tips and the command menu ---------------------------------
    // The screen rectangle the rows and the command menu are laid out in.
    virtual RECT GetScreenRect() = 0;
    // Whether hover tips are shown: the application's active window is the
    // main frame and the active top window is none or the chat window.
    virtual BOOL CanShowButtonTips() = 0;
    // The cursor's screen position.
    virtual POINT GetCursorPosition() = 0;
    // The popup menu window's size for its items and the window itself
    // (created under the root window).
    virtual SIZE CalcMenuSize(const CMenuItemExList& items) = 0;
    virtual BOOL CreateCommandMenu(const RECT&, const CMenuItemExList&) = 0;
    virtual void DestroyCommandMenu() = 0;
    // Posts a message to the main frame window.
    virtual void PostFrameMessage(UINT message, WPARAM wParam, LPARAM lParam) = 0;
    virtual BOOL IsModalWindowOpen() = 0;

    // ---- Command execution ----------------------------------------------------
    // The yes/no window: created and shown with the question; FALSE when it
    // could not be created.
    virtual BOOL CreateYesNoWindow(const SYesNoQuestion&) = 0;
    virtual void DestroyYesNoWindow() = 0;
    // A format message by id as a system line (display kind).
    virtual void PostSystemMessage(int messageId, int displayKind) = 0;
    // A text the controller itself reports as a system line.
    virtual void ShowSystemLine(const CString&) = 0;
    // A window of a command window class, constructed with what the opener
    // hands it and created under the root window; null when the class is
    // unknown or its creation failed.
    virtual std::unique_ptr<ICommandWindow> CreateCommandWindow(const SCommandWindowInit& init) = 0;
    // A kind-0 affair with a code and no parameters for the player
    // character.
    virtual void PushOwnAffair(int code) = 0;
    // A flow notice line with a format message.
    virtual void AddFlowSentence(int messageId) = 0;
    // A flow sentence of a text already formatted.
    virtual void AddFlowText(const CString& text) = 0;

    // ---- Target panel ------------------------------------------------------------
    // The width of a text in the name font.
    virtual int MeasureNameText(const CString& text) = 0;
    // The land battle's own target cycling, forward or back.
    virtual void CycleLandTarget(BOOL forward) = 0;

protected:
    ~ICommandHost() = default;
};

// What the controller asks of the HUD: the button images and the tips of
// the rows, the target panel's drawing and the fleet panel.
class ICommandHud {
public:
    // The size of an image of the button image set.
    virtual SIZE GetButtonImageSize(int image) = 0;
    // Draws one button of a row (rectangle, first state image, look bits).
    virtual void DrawCommandButton(const CCommandButton&) = 0;
    // A detail tip of kind 30 with the text at the rectangle, kept under the
    // owner token; closing closes only that owner's tip.
    virtual void ShowButtonTip(const void* owner, const RECT& rect, const CString& text) = 0;
    virtual void CloseButtonTip(const void* owner) = 0;
    // Draws one primitive of the target panel.
    virtual void DrawPanelItem(const STargetPanelItem&) = 0;
    // The buttons and panel primitives given since the last call are the
    // frame's: they are shown now, and what was not given again goes.
    virtual void FinishCommandDraw() = 0;
    // Every button and panel primitive shown goes (the scene ends).
    virtual void ReleaseCommandDraw() = 0;
    virtual void SetFleetPanelValue(int value) = 0;

    virtual ~ICommandHud() = default;
};

// What the controller asks of the scenes and the characters in them: the
// player character's land movement, the main scene's camera, the ships'
// crews, the status texts of targeted characters and the facts of the own
// menu. Names of characters, field objects and skills are the game core's.
class ICommandWorld {
public:
    // The player character's land movement stops (when it is active, loaded
    // and not at sea).
    virtual void StopLandMovement() = 0;
    // The player character's land controller resumes its stored move.
    virtual void ResumeLandMove() = 0;
    // The main scene has a camera; a character (kind 0) or field object
    // (kind 1) lies in its view and, for an object, its projection within
    // the screen widened by a sixteenth of its width on both sides.
    virtual BOOL HasSceneCamera() = 0;
    virtual BOOL IsInCameraView(DWORD kind, DWORD id) = 0;
    // The characters of the ship models' two crew roles (visible models
    // only).
    virtual void CollectShipCrew(std::vector<DWORD>& ids) = 0;
    // A character's status text, brought up to date first when it asks for
    // it (empty when there is none).
    virtual CString GetCharacterStatusText(DWORD id) = 0;
    virtual SOwnMenuFacts GetOwnMenuFacts() = 0;
    // Command 42 on a character of kind byte 0: a current area exists, the
    // field is of kind 0, the area test holds and the player character and
    // the target carry opposite side flags.
    virtual BOOL CanDeclareWarOn(DWORD characterId) = 0;
    virtual ~ICommandWorld() = default;
};

// What the controller asks of the community: the GM chat, the chat
// window's private messages and the card game.
class ICommandCommunity {
public:
    // The application holds an open GM chat conversation.
    virtual BOOL HasGMChat() = 0;
    // The name goes into the chat window's input in private-message mode.
    virtual void StartPrivateMessage(const CString& name) = 0;
    // The card game host is in card mode.
    virtual BOOL IsCardMode() = 0;

    virtual ~ICommandCommunity() = default;
};
