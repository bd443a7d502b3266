// The client's application object: the single CRyOnlineApp, reached through
// GetApp. It owns the latency monitor, the game socket, the data tables, the
// character part and ship model data, the restore and graphic managers and
// the event manager, runs start-up and shut-down, the frame step, and maps
// scene ids to scene classes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/appaccess.h"
#include "app/affairoutlets.h"
#include "app/apphosts.h"
#include "app/battleoutlets.h"
#include "app/charaoverlay.h"
#include "app/characteroutlets.h"
#include "game/routing/characternotices.h"
#include "app/charareplies.h"
#include "app/fieldnotify.h"
#include "app/framegameservices.h"
#include "app/gmwindowhost.h"
#include "app/services/gmcallstate.h"
#include "app/mmorpgbaseapp.h"
#include "app/servernotify.h"
#include "app/startupservices.h"
#include "app/usernotify.h"
#include "app/services/services.h"
#include "app/appcardgame.h"
#include "community/cardpoker.h"
#include "community/chatservices.h"
#include "data/charaparts.h"
#include "world/characters/charactermodelhost.h"
#include "data/gamecore.h"
#include "draw2d/drawmanagers.h"
#include "engine3d/cloth/clothdata.h"
#include "engine3d/particles/effectdata.h"
#include "engine3d/models/motiondata.h"
#include "engine3d/models/modeldata.h"
#include "engine3d/resources/resources.h"
#include "engine3d/resources/resourceregistration.h"
#include "engine3d/resources/rytexturecreator.h"
#include "events/eventmanager.h"
#include "game/affairs/affairstack.h"
#include "game/routing/commandrouting.h"
#include "game/lists/itemdatatable.h"
#include "game/model/questrecord.h"
#include "game/routing/listrouting.h"
#include "game/routing/chatrouting.h"
#include "game/routing/partyrouting.h"
#include "game/routing/servicerouting.h"
#include "game/model/mailstore.h"
#include "game/model/party.h"
#include "game/model/ignorelist.h"
#include "app/communityhost.h"
#include "app/contextservices.h"
#include "app/gmnotify.h"
#include "app/charaworld.h"
#include "game/routing/traderouting.h"
#include "game/commands/commandcontroller.h"
#include "game/model/mirroredlists.h"
#include "game/commands/discoverydata.h"
#include "game/commands/commandwindowfactory.h"
#include "game/model/recipes.h"
#include "game/model/skillholders.h"
#include "hud/hudmanagers.h"
#include "net/protocol/characache.h"
#include "net/protocol/detailrequests.h"
#include "net/protocol/gamenotify.h"
#include "world/characters/rycharacter.h"
#include "net/tern/latency.h"
#include "scenes/fieldobject.h"
#include "scenes/objcache.h"
#include "world/field/rymap.h"
#include "app/inputscript.h"
#include "startup/startuplog.h"
#include "scenes/scenehost.h"
#include "scenes/warningqueue.h"
#include "scenes/warpwindow.h"
#include "settings/devicerequirement.h"
#include "settings/functionkeys.h"
#include "settings/keystate.h"
#include "settings/options.h"
#include "startup/charamake.h"
#include "startup/startupscenes.h"
#include "startup/startuphost.h"
#include "startup/startupsession.h"
#include "ui/titlewindow.h"
#include "ui/windowmanager.h"
#include "win32/sysinfo.h"
#include "world/ships/shipeffectposition.h"
#include "world/ships/shipmodelhost.h"
#include "world/ships/shipmodeltable.h"

class CEventManager;
class CMainFrame;
class CShipNamePrompt;

// The device selection of the "window" section: the application owns it;
// CRyOnlineApp's static accessor answers the current one
// (common/currentcontext.h).
class CDisplayRecords : public CCurrentContext<CDisplayRecords> {
public:
    SDeviceSelection m_selection;
};

// The steps of the subsystems' start-up (the 0x8101 message), in order.
enum class EStartupStep {
    IndexClass0,
    IndexClass3,
    IndexClass2,
    IndexClass4,
    IndexClass5,
    CharaParts,
    ShipModels,
    GameTables,
    SoundSettings,
    SoundDevice,
    RenderSettings,
    DeviceCreate,
    FileReader,
    ResourceTypes,
    ResourceCreators,
    DeviceCaps,
    RestoreManager,
    TextureSnapshot,
    ShowWindow,
    ShortcutKeys,
    FontManager,
    ImeAndWordChecks,
    FontCache,
    NamePlateCache,
    GraphicManager,
    CursorManager,
    ScreenAndWindows,
    EventManager,
    StillCaches,
    ChatWindow,
    WaveBanks,
    DisableSpy,
    DisplayMode,
};
const char* StartupStepName(EStartupStep step);

// The parts of one frame step, in the order the step runs them: the sound
// system and the key states every step, the frame's update (scene and
// windows) every step, then only with a usable device and no movie the
// restore manager's update and the frame's render.
enum class EFrameStepPart { SoundUpdate, KeyStates, FrameUpdate, RestoreUpdate, FrameRender };
// The recording seam of the frame step: told each part as it runs.
class IFrameStepRecorder {
public:
    virtual void OnFrameStepPart(EFrameStepPart part) = 0;

protected:
    ~IFrameStepRecorder() = default;
};

class CRyOnlineApp : public CMMORPGBaseApp,
                     public IDisplayModeSwitch,
                     public ISceneHost,
                     public ICharacterModelHost,
                     public IShipModelHost,
                     public IStartupHost,
                     public IStartupLogSink {
    DECLARE_DYNAMIC(CRyOnlineApp)
public:
    // Start-up failure codes of the application.
    enum : DWORD {
        STARTUP_NO_FRAME = 4,
        STARTUP_COM = 11,
        STARTUP_MOVIE_CLASS = 12,
        STARTUP_OLE = 13,
        STARTUP_CHAT_LINES = 14,
        STARTUP_NO_CURSOR = 15,
        STARTUP_CHARA_PARTS = 0x10000005,
        STARTUP_SHIP_MODELS = 0x10000006,
        STARTUP_GAME_TABLES = 0x10000007,
        STARTUP_SHORTCUT_KEYS = 0x20000001,
        STARTUP_FONT_MANAGER = 0x20000002,
        STARTUP_FONT_CACHE = 0x20000003,
        STARTUP_NAMEPLATE_CACHE = 0x20000004,
        STARTUP_GRAPHIC_MANAGER = 0x20000005,
        STARTUP_CURSOR = 0x20000006,
    };
    enum { SCENE_COUNT = 18, SCENE_ERROR = 18 };
    static constexpr DWORD LOCALISATION_PARAMETER = 604137;

    CRyOnlineApp();
    ~CRyOnlineApp() override;

    BOOL InitInstance() override;
    int ExitInstance() override;
    BOOL PumpMessage() override;

    // Framework operations the client answers (see the framework classes).
    void GetAppTitle(CStringA& title) override { CGameWinApp::GetAppTitle(title); }
    int StepFrame() override;
    CRuntimeClass* GetSceneClass(int id) override;
    int GetFirstSceneId() override { return 1; }
    void OnActivateApp(BOOL active) override;
    BOOL ResolveFileId(DWORD id, std::string& path, LONG& position) override;
    // The data files are reached by their ids only: the file service
    // resolves no id to a loose file name.
    BOOL ResolveFileName(DWORD id, std::string& path) override
    {
        return CDataFileService::ResolveFileName(id, path) ? TRUE : FALSE;
    }
    int InitGameDevice(HWND window, CDX3DDeviceRequirement* requirement, DWORD* code) override;
    DWORD GetResourceTypeCount() override { return RESOURCE_TYPE_COUNT; }
    BOOL RegisterResourceCreators() override;
    // The texture creators' device, levels and compression from the options.
    void ConfigureTextureCreators();
    STextureOptionValues GetTextureOptionValues() const;
    CRyTextureCreator& GetTextureCreator(int kind) { return kind ? m_textureCreator2 : m_textureCreator; }
    // The resource types the file service registers the creators under.
    int GetTextureType() override { return RESOURCE_TEXTURE; }
    int GetModelType() override { return RESOURCE_MODEL; }
    int GetMotionType() override { return RESOURCE_MOTION; }
    int GetClothType() override { return RESOURCE_CLOTH; }
    int GetEffectType() override { return RESOURCE_EFFECT; }
    void LoadSettings() override;
    void SaveSettings() override;
    void OnNetworkTick() override;
    const char* GetMutexName() override { return "Ryvalt Online Game Mutex"; }
    const char* GetFrameClassName() override { return "Ryvalt Online Game MainFrame"; }
    UINT GetFrameClassStyle() override { return CS_DBLCLKS; }
    // No class cursor of its own: the frame's class takes the system arrow,
    // and over the game the frame shows the application cursor (resource
    // 160) or the game's drawn cursor itself.
    HCURSOR GetFrameCursor() override { return nullptr; }
    HICON GetFrameIcon() override { return LoadIcon(128); }
    const char* GetResourceLibraryName() override { return "RyONetRs.dll"; }
    DWORD GetFramePeriodSetting() override { return 16; }
    CRySocket* GetSocket() override { return &m_socket; }
    CRySocket* GetGameSocket() override { return &m_socket; }
    DWORD GetProductCode() override;
    const char* GetDefaultLoginHost() override;
    int GetDefaultLoginPort() override { return 9070; }
    DWORD GetInstalledVersion() override;
    DWORD GetLatestVersion() override;
    UINT GetDefaultCodePage() override { return 932; }
    BOOL IsSupportedCodePage(UINT cp) override { return cp == 932 || cp == 936 || cp == 949 || cp == 950; }
    const char* GetLocalisationFileName(DWORD) override { return "RyOnline.id"; }
    DWORD GetLocalisationParameter() override { return LOCALISATION_PARAMETER; }
    int GetLocalisationResource(LPCSTR& name, LPCSTR& type) override;
    // The game options' chat log folder, else the framework's folder.
    int GetUserFolder(CStringA& path, BOOL create) override;
    void OnConnectionLost(int value) override;
    void ReportFatalCode(int a, int b) override;
    void DispatchServerEvent(const SGameNotice& notice) override;
    void ReportStartupError(DWORD code) override;

    // No program opens web pages: the message box of string 151.
    void OnNoBrowser(const char* path) override;

    // The end of the system information report: the open GM report window
    // hears the result, a failure empties the report lines, and either sets
    // the report-finished flag.
    void OnSystemReportDone() override;
    void OnSystemReportFailed() override;
    BOOL IsSystemReportFinished() const { return m_bReportDone; }

    // The main scene for the player's current field (land when there is none).
    int GetMainSceneIdForField();
    // The fatal warning was answered: the game phase and the keep-alive end,
    // the characters and field objects go and the error scene is requested.
    void EnterErrorScene() override;

    // ---- What the scenes ask of the application ----------------------------------
    void StampSceneEntry() override;
    DWORD GetSceneEntryTime() const { return m_dwSceneEntryTime; }
    int GetFieldSceneId() override { return GetMainSceneIdForField(); }
    int GetFieldGroundSet() override { return m_map.GetGroundSetNumber(); }
    void UpdateFieldMusic() override;
    BOOL CloseConnectionIfIdle() override { return LeavePhase() ? TRUE : FALSE; }
    BOOL IsHidingInterfaceForScreenshot() override { return m_nScreenshot[0] && m_nScreenshot[2]; }
    BOOL IsOwnNameOnlyScreenshot() override { return m_nScreenshot[0] && m_nScreenshot[1]; }
    DWORD GetSceneTimeoutSeconds() override { return m_dwSceneTimeout; }
    BOOL TakeChatWindow() override;
    void ShowChatWindow(BOOL show) override;
    BOOL OfferWheelToChatWindow(UINT flags, int delta) override;
    CEventManager* GetSceneEventManager() override { return GetEventManager(); }
    BOOL HasPendingGmCall() override { return GetGmCallNumber() > 0; }
    void CloseMainWindow() override;
    CRyMap* GetSceneMap() override { return &m_map; }
    void UpdateCardGame(float elapsed) override
    {
        if (m_pokerState.IsOpen()) m_pokerState.Tick(elapsed);
    }
    void AttachCardGame(CGameScene* scene) override { m_cardGameHost.SetScene(scene); }
    void DetachCardGame(CGameScene* scene) override { m_cardGameHost.DetachScene(scene); }

    // Every step of the subsystems' start-up passes here first; a step this
    // answers FALSE for fails with its code. The client runs every step.
    virtual BOOL OnStartupStep(EStartupStep step)
    {
        (void)step;
        return TRUE;
    }
    // The data loads of the 0x8101 message, in order; 0 with the code of the
    // first failure.
    int LoadDataTables(DWORD* code);
    // A warning for each file of the fixed data table that is there but a
    // folder, empty or not readable, and for each package of the pack
    // indexes that is missing, unusable or cut short.
    void WarnOfUnusableDataFiles();
    // A warning for the settings, the mail boxes and screenshots when their
    // folder cannot be written (or there is no documents folder).
    void WarnOfUnwritableUserFiles();
    // Sound settings and the sound device (a missing device is no failure).
    void StartSound(HWND frame);
    // A key about to reach the game: with no game window focused or active,
    // a printable key (without Ctrl) opens the chat input, or only Enter when
    // the player chose that in the client options.
    void OpenChatForKey(CMainFrame& frame, UINT key);
    static constexpr DWORD CLIENTFLAG_OPEN_CHAT_WITH_ENTER = 0x1000000;
    // Applies the device selection's display mode (the first list entry
    // that suits it, see SelectDisplayMode): the selection takes the entry's
    // mode and size and the frame is placed for it. 0 when the list is empty
    // or has no entry for the selection; the result of start-up.
    int ApplyDisplayMode(BOOL allowFallback) override;
    // Publishes the device selection to the frame's shared window settings:
    // full screen unless windowed, its width and height, the position kept.
    void ApplyWindowSettings();
    // Puts the device into the entry's mode: its settings, then the toggle
    // between windowed and full screen when the mode changes; 0 on failure.
    int SwitchDeviceMode(const CApp3DDeviceInfo& entry);
    // The mode-list requirement takes the largest size 1920 x 1920 and the
    // size of the desktop's work area again.
    void RefreshWorkArea();
    // Rebuilds the list of selectable display modes with the mode-list
    // requirement (settings/devicerequirement.h); the number of entries.
    int EnumerateDisplayModes() override;
    const std::vector<CApp3DDeviceInfo>& GetDisplayModes() const override { return m_displayModes; }
    // The index of the entry marked current, else 0.
    int GetCurrentDisplayModeIndex() const override;
    // Before a new login: the game core is reset, the affair queue emptied,
    // the per-connection records and the GM call record reset.
    void ResetForLogin();
    // The values the log-in answers leave.
    SLoginValues& GetLoginValues() { return m_startupSession.GetLoginValues(); }
    // The records kept per connection (the log-in values, the load flags
    // and the area record) start over.
    void ResetConnectionRecords() { ConnectionRecords().Reset(); }
    SConnectionRecords ConnectionRecords() { return {m_startupSession, m_loadFlags, m_areaRecord}; }
    // The outlets the affair queue plays through.
    CAppAffairOutlets& GetAffairOutlets() { return m_affairOutlets; }
    CAffairStack& GetAffairStack() { return m_affairStack; }
    CCommandController& GetCommands() { return m_commandController; }
    CCharaWorldRegistration& GetCharaWorldRegistration() { return m_charaWorldRegistration; }
    CSoundSystem& GetSoundService() { return m_soundSystem; }
    // When the player enters the game (kept; nothing reads it back).
    void SetChatLogStartTime(std::int64_t time) { m_nChatLogStartTime = time; }
    std::int64_t GetChatLogStartTime() const { return m_nChatLogStartTime; }
    // The maker's hook while the client is active.
    void InstallHook();
    void RemoveHook();

    // The GM call record, through these wrappers only.
    void SetGmCallState(LONG state, LONG value) { m_gmCall.SetState(state, value); }
    void AddGmCallKind(int kind) { m_gmCall.AddCallKind(kind); }
    int TakeGmCallKind(BOOL remove) { return m_gmCall.TakeCallKind(remove); }
    void SetGmCallNumber(LONG number) { m_gmCall.SetCallNumber(number); }
    void SetGmCallText(LPCWSTR text) { m_gmCall.SetCallText(text); }
    void SetGmPartnerId(LONG id) { m_gmCall.SetPartnerId(id); }
    void SetGmPartnerName(LPCWSTR name) { m_gmCall.SetPartnerName(name); }
    LONG GetGmCallState() const { return m_gmCall.GetState(); }
    LONG GetGmCallNumber() const { return m_gmCall.GetCallNumber(); }
    const CString& GetGmCallText() const { return m_gmCall.GetCallText(); }
    LONG GetGmPartnerId() const { return m_gmCall.GetPartnerId(); }
    const CString& GetGmPartnerName() const { return m_gmCall.GetPartnerName(); }
    // GM chat flag 1, then call number 0.
    void BeginGmChat() { m_gmCall.BeginChat(); }
    // Call number 0, then the call kind taken and removed; answers it.
    int CloseGmCall() { return m_gmCall.CloseCall(); }
    // As CloseGmCall, then GM chat flag 0.
    int EndGmChat() { return m_gmCall.EndChat(); }
    // The record reset, GM chat flag 0, acceptance time 0.
    void ResetGmCall() { m_gmCall.Reset(); }
    CGmCallState& GetGmCall() { return m_gmCall; }
    // Every window family's classes on the window factory (commandwindows.cpp).
    void RegisterCommandWindows();
    // A format message with the character's name as its parameter, as a
    // system line of display kind -1.
    void PostCharacterMessage(int messageId, DWORD characterId);
    int IsGmChat() const { return m_gmCall.IsChat(); }
    DWORD GetGmAcceptTime() const { return m_gmCall.GetAcceptTime(); }
    void SetGmAcceptTime(DWORD time) { m_gmCall.SetAcceptTime(time); }

    CLatencyMonitor& GetLatencyMonitor() { return m_latency; }
    // ICharacterModelHost (charamodelhost.cpp): the weapon table, the
    // current main scene's ground, character light and effect manager, and
    // the sound system's slots. (The character models reach the resource
    // manager and the part tables through their registrations.)
    // IShipModelHost: the ship model table, the resource manager and the
    // texture creator with its device.
    const CShipModelTable* GetShipModelTable() override { return &m_shipModels; }
    void RequestShipResource(DWORD type, DWORD key, IResourceRequest* request) override
    {
        m_resources.RequestResource(type, key, request);
    }
    void CancelShipRequests(IResourceRequest* request) override { m_resources.CancelRequestAll(request); }
    C3DResource* FetchShipResource(DWORD type, DWORD key) override { return m_resources.GetResource(type, key); }
    C3DResource* PeekShipResource(DWORD type, DWORD key) override { return m_resources.PeekResource(type, key); }
    CTextureCreator* GetShipTextureCreator() override { return &m_textureCreator; }
    C3DDevice* GetShipDevice() override { return &m_device; }
    // The sea's wind and the own character's wind level; the current main
    // scene's ocean wind.
    void GetShipWind(D3DXVECTOR4* wind, int* level) override;
    BOOL GetMainSceneWind(D3DXVECTOR4* wind) override;
    // The current main scene's two effect managers, the kind of scene and
    // field, its foam and the wake setting.
    CEffectManager* GetShipEffectManager(int index) override;
    void GetShipEffectScene(SEffectScene* out) override;
    SHORT NextShipStateSoundInstance() override { return m_nextShipStateSound++; }
    BOOL FindEquipWeapon(int itemId, int* sheathKind, int* displayId) override;
    BOOL QueryGroundAt(float x, float z, SCharaGroundInfo* info) override;
    BOOL HasGround() override;
    void SetCharacterLight(C3DDevice* device, const D3DXVECTOR4& position, float weight) override;
    CEffectManager* GetCharacterEffectManager() override { return GetMainEffectManager(); }
    CCamera* GetCurrentCamera() override { return m_device.GetCamera(); }
    void PlaySoundEffect3D(int sound, const D3DXVECTOR4& position, int level) override;
    void PlayFootstepSound(int index) override;
    IModelSoundSlot* AcquireSoundSlot() override { return CGameWinApp::AcquireSoundSlot(); }
    void ReleaseSoundSlot(IModelSoundSlot* slot) override { CGameWinApp::ReleaseSoundSlot(slot); }

    CGameCore& GetGameCore() { return m_gameCore; }
    CRyCharaCache& GetCharaCache() { return m_charaCache; }
    // The world map and the field-object notice cache the game core reaches
    // through its host.
    CRyMap& GetMap() { return m_map; }
    CRyObjCache& GetObjCache() { return m_objCache; }
    // The skill panel's slot list and skill information list.
    CSkillHolders& GetSkillHolders() { return m_skillHolders; }
    // The player's quest record and the item data table of data file 49.
    CQuestRecord& GetQuestRecord() { return m_questRecord; }
    // The recipe lists the server sent, by list key.
    CRecipeManager& GetRecipeManager() { return m_recipeManager; }
    CItemDataTable& GetItemDataTable() { return m_itemData; }
    SMirroredLists& GetMirroredLists() { return m_mirroredLists; }
    // The discovery lists by genre (the current one while the application
    // lives), filled by the discovery builders of the data-list dispatch.
    CDiscoveryData& GetDiscoveryData() { return m_discoveryData; }
    // The answers that drive the command controller.
    CCommandRouting& GetCommandRouting() { return m_commandRouting; }
    CRyParty& GetParty() { return m_party; }
    CIgnoreData& GetIgnoreList() { return m_ignoreList; }
    CMailManager& GetMailManager() { return m_mailManager; }
    CAppCommunityHost& GetCommunityHost() { return m_communityHost; }
    // The character notices (category 101), the load flags and the area
    // record they keep, the log-in phase answers and the function-key slots.
    CCharacterNotices& GetCharacterNotices() { return m_characterNotices; }
    CLoadFlags& GetLoadFlags() { return m_loadFlags; }
    SAreaRecord& GetAreaRecord() { return m_areaRecord; }
    CCharaMakeManager& GetCharaMakeManager() { return m_charaMake; }
    CFunctionKeySlots& GetFunctionKeys() { return m_shortcutSettings.GetFunctionKeySlots(); }
    // The command windows by class: every window family registers its
    // classes here; the command controller's host creates through it.
    CCommandWindowFactory& GetWindowFactory() { return m_windowFactory; }
    // The game notification handlers: a subsystem registers the handler of
    // its category here when it starts.
    CGameNotifyHandlers& GetNotifyHandlers() { return m_notifyHandlers; }
    // The card poker state the socket's poker commands record themselves in.
    CCardPokerState& GetCardPokerState() { return m_pokerState; }
    CCardGameHost& GetCardGameHost() { return m_cardGameHost; }
    CAppCardModeHost& GetCardModeHost() { return m_cardModeHost; }
    // The sea battle state, the land battle members, their handlers and
    // outlets, and the card poker handlers.
    SAppBattles& GetBattles() { return m_battles; }
    CSeaBattleState& GetSeaBattle() { return m_battles.sea; }
    CLandBattleMembers& GetLandBattle() { return m_battles.land; }
    // What the frame's shortcuts and chat operations ask of the game (see
    // IFrameGameServices): the application's own services from the start
    // (CAppFrameGameServices); a test may register another.
    void SetFrameGameServices(IFrameGameServices* services) { m_pFrameServices = services; }
    IFrameGameServices* GetFrameGameServices() const { return m_pFrameServices; }
    // Where the frame step reports its parts (none: not reported).
    void SetFrameStepRecorder(IFrameStepRecorder* recorder) { m_pStepRecorder = recorder; }
    CAppGameCoreHost& GetGameCoreHost() { return m_coreHost; }
    CAppCommandHost& GetCommandHost() { return m_commandHost; }
    CAppChatCommandHost& GetChatCommandHost() { return m_chatHost; }
    CEventManager* GetEventManager() const { return m_pEventManager; }
    CRestoreManager& GetRestoreManager() { return m_restoreManager; }
    BOOL IsMoviePlaying() const { return m_bMoviePlaying; }
    void SetMoviePlaying(BOOL playing) { m_bMoviePlaying = playing; }

    // IStartupHost
    void BeginDisconnect() override { ResetConnection(); }
    BOOL FinishDisconnect() override { return LeavePhase() ? TRUE : FALSE; }
    void SetCurrentMovieWindow(CWnd* window) override
    {
        m_pMovieWindow = window;
        m_bMoviePlaying = window != nullptr;
    }
    CWnd* GetCurrentMovieWindow() override { return m_pMovieWindow; }
    BOOL IsAppActive() override { return IsActive(); }
    BOOL IsAppWindowed() override { return IsFullScreenSetting() ? FALSE : TRUE; }
    CWnd* GetMainFrameWindow() override { return m_pMainWnd; }
    C3DDevice* GetStartupDevice() override { return &GetDevice(); }
    void ResetSessionData() override { ResetForLogin(); }
    void KeepConnectionAlive(BOOL on) override
    {
        if (on)
            StartKeepAlive();
        else
            StopKeepAlive();
    }
    int EnterCharacterField() override;
    // The login road's session and what it asks of the application's
    // services.
    CStartupSession& GetSession() override { return m_startupSession; }
    CAppStartupServices& GetStartupServices() { return m_startupServices; }

    // The input script of RYO_INPUT_SCRIPT (inactive without one).
    CInputScript& GetInputScript() { return m_inputScript; }
    void OnStartupLogLine(const char* line) override { m_inputScript.OnLogLine(line); }
    // The scene id of the frame's current scene; 0 without one.
    int GetCurrentSceneId();
    // The screenshot request: request flag, name-plate option, hide-windows
    // option. The shortcut keys set it, the frame's render step takes the
    // shot and clears it.
    void RequestScreenshot(int namePlates, int hideWindows)
    {
        m_nScreenshot[0] = 1;
        m_nScreenshot[1] = namePlates ? 1 : 0;
        m_nScreenshot[2] = hideWindows ? 1 : 0;
    }
    BOOL IsScreenshotRequested() const { return m_nScreenshot[0] != 0; }
    int GetScreenshotOption(int index) const { return index >= 0 && index < 3 ? m_nScreenshot[index] : 0; }
    void ClearScreenshotRequest() { m_nScreenshot[0] = m_nScreenshot[1] = m_nScreenshot[2] = 0; }
    // The file the input script saves the next finished frame to; taken
    // (and cleared) by the frame's render step.
    std::string TakeScriptFramePath() { return std::exchange(m_strScriptFrame, std::string()); }
    // Sets it: a name without a folder goes to the folder RYO_INPUT_SHOTS
    // names, when set.
    void SetScriptFrame(const std::string& file);
    HHOOK GetHookHandle() const { return m_hHook; }
    HCURSOR GetAppCursor() const { return m_hAppCursor; }
    DWORD GetFrameStepCount() const { return m_dwFrameSteps; }

    // The device selection of the "window" section and the work-area record
    // (the current application's, see CDisplayRecords).
    static SDeviceSelection& GetDeviceSelection();

protected:
    // The steps of the game core's reset and unload, before every holder
    // that registers its own there when it starts and after the last ends.
    CGameCoreSteps m_resetSteps;
    // The chat services first, so that they are current before the other
    // members start and outlive them.
    CChatServices m_chatServices{m_resetSteps};
    // The services of the lower layers (fonts, caches, fade, options, engine
    // state ...), current before the other members start.
    CAppContextServices m_contextServices{m_resetSteps};
    CDisplayRecords m_displayRecords;
    // The application answers the scenes and the character models as their
    // host while it lives.
    CHostRegistration<ISceneHost> m_sceneHost{this};
    CHostRegistration<ICharacterModelHost> m_characterModelHost{this};
    CResourceManagerRegistration m_currentResources{&m_resources};
    CCharaPartTablesRegistration m_currentCharaParts{&m_charaParts};
    CHostRegistration<IShipModelHost> m_shipModelHost{this};
    CHostRegistration<IStartupHost> m_startupHost{this};
    CHostRegistration<IStartupLogSink> m_startupLogSink{this};
    // The services of the subsystems that their accessors answer while the
    // application lives (each the current one of its kind): the game's
    // windows, the shortcut keys and the keys held down, the result notices,
    // the HUD operations, the warning queue, the warp in the field and the
    // sound system.
    CDxWindowManager m_windowManager;
    // The title banner, which ends before the window manager.
    CTitleWindowHolder m_titleWindow;
    // The function-key slots, the key lookup and the shortcut names, over
    // the game socket; and the key state tracker.
    CShortcutKeys m_shortcutSettings{&m_socket, m_resetSteps};
    CAppShortcutKeyHost m_shortcutKeyHost{m_battles.sea, m_battles.land, m_shortcutSettings};
    CKeyStates m_keyStates;
    CFlowManager m_flowManager;
    COperationManager m_operationManager;
    CWarningQueue m_warningQueue;
    CWarpHolder m_warp;
    // When the field-entry request went out, and the time-out of the
    // start-up scenes' waits (seconds): 60, so that a wait does not time
    // out the moment it starts.
    DWORD m_dwSceneEntryTime = 0;
    DWORD m_dwSceneTimeout = 60;
    CSoundSystem m_soundSystem;
    CLatencyMonitor m_latency;
    CRySocket m_socket;
    // Every character, the own one too, is the world's character.
    CGameCore m_gameCore{nullptr, CRyCharacter::Create, nullptr, &m_resetSteps};
    CAppCharaWorld m_charaWorld{m_battles.fire, m_pEventManager, m_cardGameHost};
    CCharaWorldRegistration m_charaWorldRegistration{&m_charaWorld};
    // The markers and the sail keys of the own character's controllers.
    CAppCharaControlOverlay m_charaOverlay{m_gameCore};
    CCharaPartTables m_charaParts;
    CShipModelTable m_shipModels;
    BOOL m_bMoviePlaying = FALSE;
    CWnd* m_pMovieWindow = nullptr;
    // The process-wide first visits of the start information and of the
    // account selection.
    CInputScript m_inputScript;
    HCURSOR m_hAppCursor = nullptr;
    OSVERSIONINFOA m_osVersion{};
    CRestoreManager m_restoreManager;
    // The resource creators that exist so far, by type.
    CModelDataCreator m_modelCreator;
    // Model textures (type 0) and textures of the second kind (type 6).
    CRyTextureCreator m_textureCreator;
    CRyTextureCreator m_textureCreator2;
    CEffectDataCreator m_effectDataCreator;
    CMotionDataCreator m_motionCreator;
    // Cloth, ponytail and collision data (type 3).
    CClothSimDataCreator m_clothCreator;
    CShipEffectPositionCreator m_shipEffectPositionCreator;
    CRyGraphicManager m_graphicManager;
    CEventManager* m_pEventManager = nullptr;
    int m_nScreenshot[3] = {0, 0, 0};
    std::string m_strScriptFrame;
    HHOOK m_hHook = nullptr;
    HRESULT m_hrCom = 1;
    BOOL m_bReportDone = FALSE;
    CGmCallState m_gmCall;
    DWORD m_dwFrameSteps = 0;  // frame steps run (logged at shut-down)
    void RecordStepPart(EFrameStepPart part)
    {
        if (m_pStepRecorder) m_pStepRecorder->OnFrameStepPart(part);
    }
    // The seams of the game core and the game socket, registered by the
    // constructor and withdrawn by the destructor.
    CRyCharaCache m_charaCache;
    CRyMap m_map{m_resetSteps};
    // The ships' state sounds take their instance numbers from here.
    SHORT m_nextShipStateSound = 0;
    CRyObjCache m_objCache{m_resetSteps};
    CGameNotifyHandlers m_notifyHandlers;
    CCardPokerState m_pokerState{m_resetSteps};
    IFrameGameServices* m_pFrameServices = nullptr;
    IFrameStepRecorder* m_pStepRecorder = nullptr;
    CAppGameCoreHost m_coreHost{{*this, m_map, m_battles.sea, m_objCache, m_itemData, m_pEventManager}};
    CAppEventHost m_eventHost{m_map, m_battles.sea, &m_socket};
    CGameCoreSocketLink m_coreLink{m_gameCore, m_socket, &m_charaCache};
    CSocketCoreRequests m_coreRequests{m_socket};
    CAppChatCommandHost m_chatHost{m_gameCore, &m_socket, m_gmCall};
    // The command controller (the current one while the application lives)
    // with its host, and the frame's game services that reach it.
    // Made before and gone after the windows that open it.
    std::unique_ptr<CShipNamePrompt> m_shipNamePrompt;
    CCommandWindowFactory m_windowFactory;
    CCommandController m_commandController{&m_socket, &m_gameCore};
    CAppCommandHost m_commandHost{
        {m_gameCore, m_windowFactory, m_mailManager, m_pEventManager, m_cardGameHost, m_battles.land}};
    CAppEnvironmentHost m_environmentHost{*this, *this};
    CAppFrameGameServices m_frameGameServices{
        {m_gameCore, m_socket, GetDataContext().GetClientFlags(), m_pEventManager, m_battles, m_chatHost}};
    CAppGmWindowHost m_gmWindowHost{m_gmCall, *this};
    SAppBattles m_battles{&m_gameCore, m_map, m_party, m_pokerState, m_commandHost};
    // Card mode and the card windows, gone before the controller.
    CAppCardModeHost m_cardModeHost{m_commandHost, m_commandController};
    CCardGameHost m_cardGameHost;
    // The affair queue (the current one while the application lives) with
    // its outlets, and the handlers of the small server categories.
    CAffairStack m_affairStack{&m_gameCore, &m_socket};
    CAppAffairOutlets m_affairOutlets;
    CAppServerHandlers m_serverHandlers{{*this, ConnectionRecords(), m_gameCore, m_socket, m_battles.seaHandler}};
    // The answers that drive the command controller (categories 10, 17, 109).
    CCommandRouting m_commandRouting{m_commandController, &m_gameCore};
    CTradeRouting m_tradeRouting{m_commandController, &m_gameCore,
                                 [this](int messageId, DWORD id) { PostCharacterMessage(messageId, id); }};
    CAppUserNotices m_userNotices{m_gameCore, m_socket};
    CSkillHolders m_skillHolders{m_resetSteps};
    CQuestRecord m_questRecord{m_resetSteps};
    CRecipeManager m_recipeManager{m_resetSteps};
    CItemDataTable m_itemData{m_resetSteps};
    // The login road: its session, on the socket and the tables it looks
    // names up in, and the application's services it asks.
    CAppStartupServices m_startupServices{*this};
    CStartupSession m_startupSession{&m_socket, &m_itemData, &m_map};
    CAppCharacterReplies m_characterReplies{{m_gameCore, m_skillHolders, m_charaMake, GetDataContext().GetClientFlags(),
                                             m_shortcutSettings.GetFunctionKeySlots(), m_loadFlags, m_commandRouting}};
    // The character notices (category 101), registered while they live, and
    // what they change above the game model.
    CAppCharacterOutlets m_characterOutlets{m_serverHandlers};
    CCharacterNotices m_characterNotices{m_gameCore,      m_areaRecord,       m_loadFlags,
                                         m_communityHost, m_characterOutlets, m_notifyHandlers};
    CLoadFlags m_loadFlags;
    SAreaRecord m_areaRecord;
    // The character selection's requests, list and making data, for the
    // life of the process.
    CCharaMakeManager m_charaMake;
    CAppFieldHandlers m_fieldHandlers{m_gameCore, m_areaRecord, m_objCache, m_pEventManager, m_socket};
    // The company, member, applicant and friend lists and the ignore list
    // (categories 19, 20, 113 and 117).
    SMirroredLists m_mirroredLists{&m_socket, m_resetSteps};
    CIgnoreData m_ignoreList{&m_socket, m_resetSteps};
    CMailManager m_mailManager{m_resetSteps};
    CMirroredListRouting m_listRouting{m_mirroredLists, &m_ignoreList, &m_commandController, &m_gameCore,
                                       &m_mailManager};
    // The player's party, and the handlers of the chat, rooms and party
    // (categories 11, 104, 120, 12 and 105) with their host.
    CRyParty m_party{m_resetSteps};
    CAppCommunityHost m_communityHost{m_pEventManager};
    CChatRouting m_chatRouting{m_commandController, &m_gameCore, m_party, m_communityHost};
    CPartyRouting m_partyRouting{m_commandController, &m_gameCore, m_party, m_communityHost};
    // The handler of the mail, new-mail and event answers (categories 15,
    // 115 and 21) with the least mail manager above.
    CServiceRouting m_serviceRouting{m_commandController, &m_gameCore, m_mailManager, m_communityHost};
    // The GM answers and GM mode notices (categories 60 and 107).
    CAppGmNotices m_gmNotices{m_gmCall};
    CDiscoveryData m_discoveryData{&m_commandController, m_resetSteps};
    std::vector<CApp3DDeviceInfo> m_displayModes;
    std::int64_t m_nChatLogStartTime = 0;
    // Last: GetApp answers this application once every member has started,
    // and no longer once they start to end.
    CCurrentRegistration<CRyOnlineApp> m_currentApp{this};
};

// The main scene id of a field kind: 0 sea (12); 6, 7, 8 port (14); 2, 9, 10
// building (13); any other kind, and no field (hasField false), land (11).
int MainSceneIdForFieldKind(int kind, bool hasField);
