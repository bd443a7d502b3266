// The application's side of the seams the lower layers declare: the game
// core's host (the map, the sea battle and the scenes that live above the
// core), the reset steps of the services the application owns, and the game
// socket's chat command host (chat window, chat rooms, the own character and
// the system lines).
#pragma once

#include "community/chatwindow.h"
#include "data/gamecore.h"
#include "events/eventmanager.h"
#include "game/commands/commandhost.h"
#include "net/protocol/rysocket.h"
#include "ui/messagebox.h"
#include "ui/popupmenu.h"
#include "windows/info/environmentdlg.h"

class CCardGameHost;
class CCommandWindowFactory;
class CGmCallState;
class CItemDataTable;
class CLandBattleMembers;
class CMailManager;
class CMMORPGBaseApp;
class CRyMap;
class CRyObjCache;
class CSeaBattleState;

// The event manager's side of the application: the end report and the
// event requests on the game socket, the area music and the area through the
// map, and the main scene's camera.
class CAppEventHost : public IEventHost {
public:
    // The world map, the sea battle state and the game socket.
    CAppEventHost(CRyMap& map, const CSeaBattleState& sea, CRySocket* socket) : m_map(map), m_sea(sea), m_socket(socket)
    {}

    void SendEventEnd(LONG value) override;
    int SendEventRequest(int subtype, DWORD value1, DWORD value2) override;
    void PlayAreaBgm(BOOL second) override;
    BOOL IsEventCameraMoving() override;
    BOOL MoveEventCamera(const float eye[3], const float target[3], DWORD ms) override;
    BOOL OrbitEventCamera(float pitch, float distance, DWORD ms) override;
    BOOL RestoreEventCamera(DWORD ms) override;
    LONG GetCurrentAreaId() override;

private:
    CRyMap& m_map;
    const CSeaBattleState& m_sea;
    CRySocket* m_socket;
};

// What the game core's host reaches: the world map, the sea battle state,
// the field-object notice cache and the item data table; the
// application's event manager (made at start-up); and the base
// application, whose dispatch a cached field object goes through.
struct SGameCoreHostParts {
    CMMORPGBaseApp& base;
    CRyMap& map;
    const CSeaBattleState& sea;
    CRyObjCache& objects;
    CItemDataTable& items;
    CEventManager* const& events;
};

class CAppGameCoreHost : public IGameCoreHost {
public:
    explicit CAppGameCoreHost(const SGameCoreHostParts& parts) : m_s(parts) {}

    int EnterArea(int fieldId) override;
    void PlayAreaBgm(BOOL seaBattleActive) override;
    BOOL LoadMapData() override;
    BOOL LoadItemData() override;
    // The application's sea battle state.
    BOOL IsSeaBattleActive() override;
    BOOL IsSeaBattleParticipant(int charaId) override;
    float GetSeaBattleRange() override;
    BOOL IsCommandSceneCurrent() override;
    BOOL IsPlayerHeld() override;
    BOOL HasMainScene() override;
    // The current main scene's character models: released, and made anew;
    // and the characters' fixed models in its table.
    void SceneRemoveObject(int id) override;
    void SceneAddObject(CCoreCharacter* character) override;
    void SceneTableRemove(int id) override;
    void SceneTableInsert(CCoreCharacter* character) override;
    LONG DirectionToAngle(const float direction[4]) override;
    BOOL DispatchCachedFieldObject(int objectId) override;

private:
    SGameCoreHostParts m_s;
};

// Registers the game core's reset steps of the chat services (rooms, lines,
// the main frame's chat window and the line buffer), the latency monitor,
// the quest record and the item data table.

class CAppChatCommandHost : public CRySocket::IChatCommandHost, public IChatWindowHost {
public:
    // The game core, the game socket and the GM call record.
    CAppChatCommandHost(CGameCore& core, CRySocket* socket, const CGmCallState& gm)
        : m_core(core), m_socket(socket), m_gm(gm)
    {}

    // The command target's name.
    CString GetTargetName() override;
    CString GetRecentWhisperName() override;
    BOOL HasOwnCharacter() override;
    // The game core's character name, and its own character's company value
    // and action code.
    CString GetOwnName() override;
    LONG GetOwnCompanyValue() override;
    void SetOwnActionCode(int code) override;
    // The game core's emotion table.
    BOOL FindEmotion(DWORD id, WORD& first, WORD& second) override;
    LONG GetRoomIdAt(int index) override;
    LONG FindRoomByName(const CString& name) override;
    CString GetRoomName(LONG roomId) override;
    // The member of that name is the room's owner.
    BOOL IsRoomOwner(LONG roomId, const CString& name) override;
    int GetRoomMemberState(LONG roomId, const CString& name) override;
    int GetRoomOwnState(LONG roomId) override { return GetRoomMemberState(roomId, GetOwnName()); }
    void SetChatFilterName(const CString& name) override;
    void ShowSystemLine(const CString& text, int colour) override;

    // The chat window's side: the game socket, the company, the GM
    // conversation, the command target and the emotion table.
    CRySocket* GetChatSocket() override;
    BOOL PlayerHasCompany() override;
    BOOL IsGmConversationOpen() override;
    LONG GetGmChatId() override;
    CString GetTargetObjectName() override { return GetTargetName(); }
    std::vector<SEmotion> GetEmotions() override;

private:
    CGameCore& m_core;
    CRySocket* m_socket;
    const CGmCallState& m_gm;
};

// The command controller's host: the main frame's command mode, the HUD's
// operation manager, the window manager, the title banner, the sound
// service, the flow manager and the affair queue. The own character's
// controller classifies a character or field object of the game core's
// lists; outside the field scenes (no controller) every one is within reach.
// The HUD's, the scenes' and the community's parts of the controller are
// registered by themselves.
// The settings dialog's view of the running client: the application's
// list of selectable display modes and its switch, the device, the main
// scene, the chat window and the stored device selection.
// The application's list of selectable display modes and its switch.
class IDisplayModeSwitch {
public:
    virtual const std::vector<CApp3DDeviceInfo>& GetDisplayModes() const = 0;
    virtual int GetCurrentDisplayModeIndex() const = 0;
    // The stored device selection's mode applied; 0 on failure.
    virtual int ApplyDisplayMode(BOOL allowFallback) = 0;
    virtual int EnumerateDisplayModes() = 0;

protected:
    ~IDisplayModeSwitch() = default;
};

class CAppEnvironmentHost : public IEnvironmentHost {
public:
    // The base application's device and main window, and the display modes.
    CAppEnvironmentHost(CMMORPGBaseApp& base, IDisplayModeSwitch& modes) : m_base(base), m_modes(modes) {}

    const std::vector<CApp3DDeviceInfo>& GetDisplayModes() override;
    int GetCurrentDisplayModeIndex() override;
    BOOL SwitchDisplayMode(int index) override;
    C3DDevice* GetEnvironmentDevice() override;
    CMainScene* GetEnvironmentScene() override;
    void RedrawChatLines() override;
    BOOL WriteDeviceSelection() override;

private:
    CMMORPGBaseApp& m_base;
    IDisplayModeSwitch& m_modes;
};

// What the command host reaches: the game core, the command window
// factory, the mail (new mail), the application's event manager (made at
// start-up), the card table and the land battle.
struct SCommandHostParts {
    CGameCore& core;
    CCommandWindowFactory& windows;
    CMailManager& mail;
    CEventManager* const& events;
    CCardGameHost& cards;
    CLandBattleMembers& land;
};

class CAppCommandHost : public ICommandHost {
public:
    explicit CAppCommandHost(const SCommandHostParts& parts) : m_s(parts) {}

    void SetFrameCommandMode(BOOL command) override;
    void SendHudPartCommand(int part, int command, int value) override;
    void ShowTitleWindow(int image, int text, int centred) override;
    void HideTitleWindow() override;
    void DeactivateTopWindow() override;
    // The sound service's interface effects.
    void PlaySoundEffect(int sound) override;
    void PlaySoundEffectEx(int sound, int a, int b) override;
    int ClassifyTarget(DWORD kind, DWORD id) override;
    // The application's card table.
    BOOL IsCardGameRunning() override;
    BOOL IsEventRunning() override;
    // A running event (bit 1) and new mail (bit 8).
    DWORD GetOuterStateFlags() override;
    // The target panel: the name font's width (8 pixels a character before
    // the fonts are made) and the land battle's target cycling.
    int MeasureNameText(const CString& text) override;
    void CycleLandTarget(BOOL forward) override;

    // The main frame's client area (1024 by 768 without one); the cursor in
    // it.
    RECT GetScreenRect() override;
    POINT GetCursorPosition() override;
    // Tips while the main frame is the active window and no top window of
    // the window manager is active.
    BOOL CanShowButtonTips() override;
    void PostFrameMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL IsModalWindowOpen() override;
    // System lines through the affair queue, shown on the next frame.
    void PostSystemMessage(int messageId, int displayKind) override;
    void ShowSystemLine(const CString& text) override;
    // The command windows through the application's window factory.
    std::unique_ptr<ICommandWindow> CreateCommandWindow(const SCommandWindowInit& init) override;
    // Through the affair queue, for the player character.
    void PushOwnAffair(int code) override;
    // Sentence notices of the flow manager.
    void AddFlowSentence(int messageId) override;
    void AddFlowText(const CString& text) override;
    // The question before a request: a yes/no box that answers the
    // controller.
    BOOL CreateYesNoWindow(const SYesNoQuestion& question) override;
    void DestroyYesNoWindow() override;
    CCommandYesNoWindow& GetYesNoWindow() { return m_yesNo; }
    // The command menu: a popup menu that reports its choices to the
    // controller's menu.
    SIZE CalcMenuSize(const CMenuItemExList& items) override;
    BOOL CreateCommandMenu(const RECT& rect, const CMenuItemExList& items) override;
    void DestroyCommandMenu() override;
    CPopupMenu& GetCommandMenuWindow() { return *m_pMenu; }

private:
    SCommandHostParts m_s;
    CCommandYesNoWindow m_yesNo;
    std::unique_ptr<CPopupMenu> m_pMenu;
};

// The name of the controller's target character; FALSE without one.
BOOL GetCommandTargetName(CGameCore& core, CString& name);
