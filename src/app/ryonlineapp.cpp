#include "app/ryonlineapp.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <string>

#include "app/services/cmdline.h"
#include "app/services/errortext.h"
#include "app/services/loginprofile.h"
#include "app/mainframe.h"
#include "app/services/screenshot.h"
#include "app/services/services.h"
#include "startup/startuplog.h"
#include "community/chatcommands.h"
#include "community/chatservices.h"
#include "data/clientflags.h"
#include "engine3d/core/light.h"
#include "settings/devicerequirement.h"
#include "settings/sound/dsounddevice.h"
#include "d3d9/d3d9.h"
#include "data/datapath.h"
#include "events/eventmanager.h"
#include "game/lists/recipelists.h"
#include "game/lists/skilllists.h"
#include "net/protocol/worldconv.h"
#include "hud/commandhud.h"
#include "hud/hudaffaircues.h"
#include "hud/hudmanagers.h"
#include "hud/tips/detailinfo.h"
#include "mfc/resource.h"
#include "scenes/endscenes.h"
#include "scenes/fieldscenes.h"
#include "scenes/mainscene.h"
#include "scenes/scenecamera.h"
#include "scenes/scenebattlecues.h"
#include "scenes/scenecharasurroundings.h"
#include "scenes/scenecommandworld.h"
#include "ui/imemanager.h"
#include "ui/titlewindow.h"
#include "ui/screenoverlays.h"
#include "ui/windowmanager.h"
#include "win32/crt_rand.h"
#include "common/makerlib.h"
#include "win32/module.h"
#include "win32/profile.h"
#include "win32/timeapi.h"
#include "world/battle/battlelog.h"
#include "world/characters/tablechararecords.h"
#include "world/field/mapkeytexts.h"
#include "windows/harbour/shipname.h"

IMPLEMENT_DYNAMIC(CRyOnlineApp, CMMORPGBaseApp)

namespace {

const char* const kStepNames[] = {
    "pack index 0001\\0000.tbl",
    "pack index 0001\\0001.tbl",
    "pack index 0001\\0002.tbl",
    "pack index 0010\\0000\\10000000.tbl",
    "pack index 0001\\fi0000.tbl",
    "character part data",
    "ship model data",
    "data tables",
    "sound settings",
    "sound device",
    "render settings",
    "3D device",
    "file reader",
    "resource types",
    "resource creators",
    "device capabilities",
    "restore manager",
    "texture snapshot",
    "show window",
    "shortcut keys",
    "font manager",
    "input method and word checks",
    "text glyph cache",
    "name-plate glyph cache",
    "graphic manager",
    "cursor manager",
    "screen and windows",
    "event manager",
    "still-image caches",
    "chat window",
    "wave banks",
    "debug layer switch",
    "display mode",
};
static_assert(sizeof(kStepNames) / sizeof(kStepNames[0]) == static_cast<size_t>(EStartupStep::DisplayMode) + 1);

}  // namespace

const char* StartupStepName(EStartupStep step) { return kStepNames[static_cast<int>(step)]; }

CRyOnlineApp* GetApp() { return CCurrentRegistration<CRyOnlineApp>::Find(); }
CGameCore* GetGameCore()
{
    CRyOnlineApp* app = GetApp();
    return app ? &app->GetGameCore() : nullptr;
}
CRySocket* GetGameSocket()
{
    CRyOnlineApp* app = GetApp();
    return app ? app->GetGameSocket() : nullptr;
}
CGameNotifyHandlers* GetNotifyHandlers()
{
    CRyOnlineApp* app = GetApp();
    return app ? &app->GetNotifyHandlers() : nullptr;
}
CDataContext* GetAppDataContext()
{
    CRyOnlineApp* app = GetApp();
    return app ? &app->GetDataContext() : nullptr;
}

SDeviceSelection& CRyOnlineApp::GetDeviceSelection() { return CDisplayRecords::Current().m_selection; }

CRyOnlineApp::CRyOnlineApp()
{
    m_strProductName = "RyOnline";
    // The terminal's lines of the run log start with the product's name; the
    // input script hears the lower layers' lines of the main thread too.
    platform::SetLogProgramName(m_strProductName.GetString());
    HearRunLog(true);
    m_latency.SetTimeSource(timeGetTime);
    m_socket.SetNotifySink(this);
    m_socket.SetLatencyMonitor(&m_latency);
    m_socket.SetCharaCache(&m_charaCache);
    m_gameCore.SetHost(&m_coreHost);
    m_gameCore.SetFieldObjectFactory(CreateFieldObject);
    m_chatServices.SetWindowFinder([]() -> CChatWindow* {
        CMainFrame* frame = GetMainFrame();
        return frame ? frame->GetChatWindow() : nullptr;
    });
    m_dataContext.SetGameCore(&m_gameCore);
    m_coreRequests.Register(m_gameCore, m_dataContext.GetClientFlags());
    m_socket.SetChatCommandHost(&m_chatHost);
    m_commandController.SetHost(&m_commandHost);
    SetFrameGameServices(&m_frameGameServices);
    m_socket.SetCardPokerState(&m_pokerState);
    ConnectCardGame(m_pokerState, m_cardGameHost, m_cardModeHost, m_gameCore, GetSocket(), m_commandController);
    m_affairStack.SetOutlets(&m_affairOutlets);
    m_affairStack.SetParty(&m_party);
    // What the affairs show over characters and the map texts they quote.
    m_affairStack.SetCues(std::make_unique<CHudAffairCues>());
    m_affairStack.SetMapTexts(std::make_unique<CMapKeyTexts>(m_map));
    // The command controller's HUD, scene and community parts.
    m_commandController.SetHud(std::make_unique<CCommandHud>());
    m_commandController.SetWorld(std::make_unique<CSceneCommandWorld>(m_commandController, m_map, m_party));
    m_commandController.SetCommunity(std::make_unique<CChatCommands>(m_chatHost, m_cardGameHost));
    // What characters look up in the tables and ask of the scene around them.
    m_charaWorldRegistration.SetRecords(std::make_unique<CTableCharaRecords>(m_gameCore));
    m_charaWorldRegistration.SetSurroundings(std::make_unique<CSceneCharaSurroundings>());
    m_battles.outlets.SetCues(std::make_unique<CSceneBattleCues>());
    m_operationManager.SetSkillHolders(&m_skillHolders);
    CCharaControlShare::Current().SetOverlay(&m_charaOverlay);
    for (int category : CAppServerHandlers::kCategories) m_notifyHandlers.Register(category, &m_serverHandlers);
    for (int category : CCommandRouting::kCategories) m_notifyHandlers.Register(category, &m_commandRouting);
    RegisterRecipeBuilders(m_commandRouting.GetDispatch(), m_recipeManager);
    RegisterQuestBuilders(m_commandRouting.GetDispatch(), m_questRecord);
    for (int category : CTradeRouting::kCategories) m_notifyHandlers.Register(category, &m_tradeRouting);
    m_notifyHandlers.Register(CAppUserNotices::kCategory, &m_userNotices);
    m_notifyHandlers.Register(CAppCharacterReplies::kCategory, &m_characterReplies);
    for (int category : CAppFieldHandlers::kCategories) m_notifyHandlers.Register(category, &m_fieldHandlers);
    for (int category : CMirroredListRouting::kCategories) m_notifyHandlers.Register(category, &m_listRouting);
    m_notifyHandlers.Register(CSeaBattleHandler::kCategory, &m_battles.seaHandler);
    m_notifyHandlers.Register(CLandBattleHandler::kCategory, &m_battles.landHandler);
    for (int category : CCardPokerHandlers::kCategories) m_notifyHandlers.Register(category, &m_battles.pokerHandlers);
    for (int category : CChatRouting::kCategories) m_notifyHandlers.Register(category, &m_chatRouting);
    for (int category : CPartyRouting::kCategories) m_notifyHandlers.Register(category, &m_partyRouting);
    for (int category : CServiceRouting::kCategories) m_notifyHandlers.Register(category, &m_serviceRouting);
    for (int category : CAppGmNotices::kCategories) m_notifyHandlers.Register(category, &m_gmNotices);
    m_commandRouting.GetDispatch().SetParty(&m_party);
    m_commandRouting.GetDispatch().SetCompanyMembers(&m_mirroredLists.members);
    // The member and applicant lists open private chats through the frame.
    const auto whisper = [](const CString& name) {
        CMainFrame* frame = GetMainFrame();
        return frame ? frame->StartWhisper(name) : 0;
    };
    m_mirroredLists.members.SetChatOpener(whisper);
    m_mirroredLists.applicants.SetChatOpener(whisper);
    m_mirroredLists.friends.SetChatOpener(whisper);
    // The mail store: its requests, names, address book and the documents
    // folder its saved boxes live in.
    SMailSources mail;
    mail.socket = &m_socket;
    mail.core = &m_gameCore;
    mail.friends = &m_mirroredLists.friends;
    mail.members = &m_mirroredLists.members;
    mail.mailFolder = [](CStringA& folder) {
        return GetGameOptions().GetUserFolder(CGameOptions::USER_FOLDER_MAIL, folder, TRUE) ? TRUE : FALSE;
    };
    m_mailManager.Attach(std::move(mail));
    RegisterCommandWindows();
    ResetGmCall();
}

CRyOnlineApp::~CRyOnlineApp()
{
    HearRunLog(false);
    for (int category : CCommandRouting::kCategories)
        if (m_notifyHandlers.Find(category) == &m_commandRouting) m_notifyHandlers.Register(category, nullptr);
    for (int category : CTradeRouting::kCategories)
        if (m_notifyHandlers.Find(category) == &m_tradeRouting) m_notifyHandlers.Register(category, nullptr);
    if (m_notifyHandlers.Find(CAppUserNotices::kCategory) == &m_userNotices)
        m_notifyHandlers.Register(CAppUserNotices::kCategory, nullptr);
    for (int category : CAppServerHandlers::kCategories)
        if (m_notifyHandlers.Find(category) == &m_serverHandlers) m_notifyHandlers.Register(category, nullptr);
    m_affairStack.SetOutlets(nullptr);
    for (int category : CAppFieldHandlers::kCategories)
        if (m_notifyHandlers.Find(category) == &m_fieldHandlers) m_notifyHandlers.Register(category, nullptr);
    if (m_notifyHandlers.Find(CAppCharacterReplies::kCategory) == &m_characterReplies)
        m_notifyHandlers.Register(CAppCharacterReplies::kCategory, nullptr);
    for (int category : CMirroredListRouting::kCategories)
        if (m_notifyHandlers.Find(category) == &m_listRouting) m_notifyHandlers.Register(category, nullptr);
    if (m_notifyHandlers.Find(CSeaBattleHandler::kCategory) == &m_battles.seaHandler)
        m_notifyHandlers.Register(CSeaBattleHandler::kCategory, nullptr);
    if (m_notifyHandlers.Find(CLandBattleHandler::kCategory) == &m_battles.landHandler)
        m_notifyHandlers.Register(CLandBattleHandler::kCategory, nullptr);
    for (int category : CCardPokerHandlers::kCategories)
        if (m_notifyHandlers.Find(category) == &m_battles.pokerHandlers) m_notifyHandlers.Register(category, nullptr);
    for (int category : CChatRouting::kCategories)
        if (m_notifyHandlers.Find(category) == &m_chatRouting) m_notifyHandlers.Register(category, nullptr);
    for (int category : CPartyRouting::kCategories)
        if (m_notifyHandlers.Find(category) == &m_partyRouting) m_notifyHandlers.Register(category, nullptr);
    for (int category : CServiceRouting::kCategories)
        if (m_notifyHandlers.Find(category) == &m_serviceRouting) m_notifyHandlers.Register(category, nullptr);
    for (int category : CAppGmNotices::kCategories)
        if (m_notifyHandlers.Find(category) == &m_gmNotices) m_notifyHandlers.Register(category, nullptr);
    SetFrameGameServices(nullptr);
    if (CCharaControlShare::Current().GetOverlay() == &m_charaOverlay)
        CCharaControlShare::Current().SetOverlay(nullptr);
    m_commandController.SetHost(nullptr);
    m_socket.SetChatCommandHost(nullptr);
    m_socket.SetCardPokerState(nullptr);
    m_pokerState.SetLinks({});
    m_socket.SetCharaCache(nullptr);
    m_gameCore.SetHost(nullptr);
    delete m_pEventManager;
    m_pEventManager = nullptr;
}

// ---------------------------------------------------------------------------
// Start-up

BOOL CRyOnlineApp::InitInstance()
{
    // The system version, the run-time random seed, the work area.
    m_osVersion.dwOSVersionInfoSize = sizeof(m_osVersion);
    GetVersionExA(&m_osVersion);
    crt_srand(GetTickCount());
    m_bMoviePlaying = FALSE;
    m_pMovieWindow = nullptr;
    m_inputScript.LoadFromEnvironment();
    RefreshWorkArea();
    // The framework's start-up: localisation, settings, single instance, resources, network.
    if (!CMMORPGBaseApp::InitInstance()) return FALSE;
    // The file-repair tool is running: start-up ends.
    if (CMutexObject::IsMutexPresent("Ryvalt Online File Checker Mutex")) {
        NoteStartupFailed();
        StartupLogAt(platform::LogLevel::Error, "the file-repair tool is running; start-up ends");
        char text[512] = {};
        LoadStringA(AfxGetResourceHandle(), 10002, text, sizeof(text));
        MessageBoxA(nullptr, text, m_pszAppName, MB_ICONHAND);
        return FALSE;
    }
    // The platform has no component object model: nothing to start.
    m_hrCom = S_OK;
    // The movie window's class.
    WNDCLASSEXA movie{};
    if (!GetClassInfoExA(AfxGetInstanceHandle(), "MoviePlayer", &movie)) {
        movie = WNDCLASSEXA{};
        movie.lpfnWndProc = DefWindowProcA;
        movie.hInstance = AfxGetInstanceHandle();
        movie.hIcon = LoadIcon(128);
        movie.lpszClassName = "MoviePlayer";
        if (!RegisterClassExA(&movie)) {
            SetStartupFailure("the movie window class \"MoviePlayer\" cannot be registered");
            ReportStartupError(STARTUP_MOVIE_CLASS);
            return FALSE;
        }
    }
    // (OLE has no counterpart here.)
    // The maker's hook while the client is active.
    InstallHook();
    // The launcher's value is the web command address.
    {
        CRyCmdLineInfo info;
        ParseCommandLineTokens(info, SplitCommandLine(m_lpCmdLine ? m_lpCmdLine : ""));
        m_strWebCommandAddress = info.m_strLauncherValue;
    }
    // The window settings from the device selection.
    ApplyWindowSettings();
    // The chat line buffer.
    if (!GetChatLineStore().ResetBuffer()) {
        SetStartupFailure("the chat line buffer cannot be allocated");
        ReportStartupError(STARTUP_CHAT_LINES);
        return FALSE;
    }
    // The main frame.
    auto* frame = new CMainFrame;
    m_pMainWnd = frame;
    if (!frame->LoadFrame(128, 0x00CF8000, nullptr, nullptr)) {
        m_pMainWnd = nullptr;
        delete frame;
        SetStartupFailure("the main frame window cannot be made");
        ReportStartupError(STARTUP_NO_FRAME);
        return FALSE;
    }
    // The close item of the system menu is greyed.
    if (CMenu* menu = frame->GetSystemMenu(FALSE)) menu->EnableMenuItem(SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
    // The subsystems start with the start-up message.
    frame->PostMessage(CMainFrame::WM_STARTUP);
    // The application cursor.
    m_hAppCursor = LoadCursor(160);
    if (!m_hAppCursor) ReportStartupError(STARTUP_NO_CURSOR);
    // No screenshot is pending, and none that an earlier run was cut off in
    // is left half-written (with more instances allowed, the parts that a
    // running one is writing stay: it holds them locked).
    ClearScreenshotRequest();
    CStringA shots;
    if (GetGameOptions().GetUserFolder(CGameOptions::USER_FOLDER_SCREENSHOT, shots, FALSE))
        RemoveStaleScreenshotParts(shots.GetString());
    WarnOfUnwritableUserFiles();
    return TRUE;
}

namespace {

// Why nothing can be written into the folder (a game path; a folder not made
// yet stands for the nearest one above it that is there), empty when a file
// can be made in it.
std::string WhyNotWritable(const std::string& gameFolder)
{
    std::string folder = platform::ResolvePath(gameFolder);
    if (folder.empty()) folder = gameFolder;
    struct stat info {};
    while (::stat(folder.c_str(), &info) != 0 && errno == ENOENT) {
        const std::size_t slash = folder.find_last_of('/');
        if (slash == std::string::npos || slash == 0) break;
        folder.resize(slash);
    }
    const std::string probe = folder + "/.ryo-write-probe-" + std::to_string(::getpid());
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return folder + ": " + std::strerror(errno);
    ::close(fd);
    ::unlink(probe.c_str());
    return std::string();
}

}  // namespace

void CRyOnlineApp::WarnOfUnwritableUserFiles()
{
    // What the client keeps for the player: the operator hears at the start
    // which of it cannot be kept, rather than finding it lost later.
    const auto warn = [](const char* what, const std::string& why) {
        StartupLogAt(platform::LogLevel::Warning, "%s cannot be saved: %s", what, why.c_str());
    };
    const std::string profile = platform::GetProfileFile();
    const std::size_t slash = profile.find_last_of("/\\");
    if (slash != std::string::npos) {
        if (const std::string why = WhyNotWritable(profile.substr(0, slash)); !why.empty())
            warn("the settings (profile)", why);
    }
    static const struct {
        int folder;
        const char* what;
    } kFolders[] = {{CGameOptions::USER_FOLDER_MAIL, "the mail boxes"},
                    {CGameOptions::USER_FOLDER_SCREENSHOT, "screenshots"}};
    for (const auto& f : kFolders) {
        CStringA folder;
        if (!GetGameOptions().GetUserFolder(f.folder, folder, FALSE))
            warn(f.what, "there is no documents folder (XDG_DOCUMENTS_DIR or ~/Documents) to keep them in");
        else if (const std::string why = WhyNotWritable(folder.GetString()); !why.empty())
            warn(f.what, why);
    }
}

void CRyOnlineApp::ReportStartupError(DWORD code)
{
    // A missing cursor is reported, and start-up goes on.
    if (code == STARTUP_NO_CURSOR) {
        StartupLogAt(platform::LogLevel::Warning, "the cursor resource 160 is missing (code %08x); the client goes on",
                     static_cast<unsigned>(code));
    } else {
        NoteStartupFailed();
        StartupLogAt(platform::LogLevel::Error, "%s", StartupFailureText(code).GetString());
    }
    char text[600] = {};
    LoadStringA(AfxGetResourceHandle(), 10001, text, 512);
    char suffix[32];
    std::snprintf(suffix, sizeof(suffix), "\n(%08x)", static_cast<unsigned>(code));
    CStringA message = text;
    message += suffix;
    MessageBoxA(nullptr, message.GetString(), m_pszAppName, MB_ICONHAND);
}

int CRyOnlineApp::GetLocalisationResource(LPCSTR& name, LPCSTR& type)
{
    name = MAKEINTRESOURCEA(129);
    type = RT_RCDATA;
    return 1;
}

void CRyOnlineApp::LoadSettings()
{
    ReadClientVersion();
    SDeviceSelection& selection = GetDeviceSelection();
    ReadDeviceSelection("window", selection);
    // The frame opens where it was closed (placed into the work area when
    // it is created).
    CGameMainFrame::SetWindowSettings(selection.windowed ? 0 : 1, selection.width, selection.height, selection.left,
                                      selection.top);
    GetLoginProfile().Load("login");
    GetSoundOptions().Load("sound");
}

void CRyOnlineApp::SaveSettings()
{
    // The frame's position at close (stored when it was destroyed).
    SDeviceSelection& selection = GetDeviceSelection();
    const RECT& frame = CGameMainFrame::GetWindowRectSetting();
    selection.left = frame.left;
    selection.top = frame.top;
    WriteDeviceSelection("window", selection);
    GetLoginProfile().Save("login");
}

void CRyOnlineApp::ResetForLogin()
{
    m_gameCore.Reset();
    m_affairStack.Clear();
    ResetConnectionRecords();
    ResetGmCall();
}

int CRyOnlineApp::LoadDataTables(DWORD* code)
{
    struct Load {
        EStartupStep step;
        DWORD code;
    };
    static const Load kIndexes[] = {
        {EStartupStep::IndexClass0, STARTUP_INDEX_CLASS0}, {EStartupStep::IndexClass3, STARTUP_INDEX_CLASS3},
        {EStartupStep::IndexClass2, STARTUP_INDEX_CLASS2}, {EStartupStep::IndexClass4, STARTUP_INDEX_CLASS4},
        {EStartupStep::IndexClass5, STARTUP_INDEX_CLASS5},
    };
    static const int kClasses[] = {0, 3, 2, 4, 5};
    for (size_t i = 0; i < 5; ++i) {
        const int idClass = kClasses[i];
        bool ok = OnStartupStep(kIndexes[i].step) != FALSE;
        const std::string path = MakeProgramPath(GetIndexFile(idClass));
        if (ok) {
            int error = 0;
            ok = GetIndex(idClass).Load(path, nullptr, false, true, &error);
            if (!ok) SetStartupFailure(DescribeFileFailure("the pack index", path));
        }
        if (!ok) {
            if (code) *code = kIndexes[i].code;
            return 0;
        }
    }
    // The data file a step reads, named when it fails.
    const auto dataFile = [](unsigned index) {
        std::string path;
        GetDataFilePath(index, path);
        return path;
    };
    if (!OnStartupStep(EStartupStep::CharaParts)) {
        if (code) *code = STARTUP_CHARA_PARTS;
        return 0;
    }
    if (!m_charaParts.LoadCharaPartTables()) {
        // Of the two files, the one that is missing, else both.
        const std::string first = dataFile(DATA_FILE_CHARA_STYLE_0), second = dataFile(DATA_FILE_CHARA_STYLE_1);
        if (GetFileAttributesA(first.c_str()) == INVALID_FILE_ATTRIBUTES)
            SetStartupFailure(DescribeFileFailure("the character part data", first));
        else if (GetFileAttributesA(second.c_str()) == INVALID_FILE_ATTRIBUTES)
            SetStartupFailure(DescribeFileFailure("the character part data", second));
        else
            SetStartupFailure(CStringA("the character part data ") + platform::ResolvePath(first).c_str() + " or " +
                              platform::ResolvePath(second).c_str() + " cannot be read or is damaged");
        if (code) *code = STARTUP_CHARA_PARTS;
        return 0;
    }
    if (!OnStartupStep(EStartupStep::ShipModels) || !m_shipModels.Load()) {
        SetStartupFailure(DescribeFileFailure("the ship model data", dataFile(DATA_FILE_SHIP_MODELS)));
        if (code) *code = STARTUP_SHIP_MODELS;
        return 0;
    }
    if (!OnStartupStep(EStartupStep::GameTables) || !m_gameCore.LoadData()) {
        const std::string& failure = m_gameCore.GetLoadFailure();
        if (failure.find_first_of("\\/") != std::string::npos)
            SetStartupFailure(DescribeFileFailure("the data table", failure));
        else if (!failure.empty())
            SetStartupFailure(CStringA("the ") + failure.c_str() + " of the data tables cannot be loaded");
        if (code) *code = STARTUP_GAME_TABLES;
        return 0;
    }
    WarnOfUnusableDataFiles();
    return 1;
}

void CRyOnlineApp::WarnOfUnusableDataFiles()
{
    // The files of the fixed table that start-up did not need: the client
    // plays on without them, and the operator hears which ones are there but
    // cannot be used (a folder, empty, not readable). Not every tree has
    // every file, so a missing one is not named here; its reader says so.
    // (Numbered families are read by number later, each on its own.)
    for (unsigned index = 0; index < DATA_FILE_COUNT; ++index) {
        const char* relative = GetDataFileRelativePath(index);
        if (!relative || std::strchr(relative, '%')) continue;
        std::string path;
        if (!GetDataFilePath(index, path)) continue;
        const std::string resolved = platform::ResolvePath(path);
        struct stat info {};
        if (::lstat(resolved.empty() ? path.c_str() : resolved.c_str(), &info) != 0 && errno == ENOENT) continue;
        const CStringA problem = DescribeUnusableFile("the data file", path);
        if (!problem.IsEmpty()) StartupLogAt(platform::LogLevel::Warning, "%s", problem.GetString());
    }
    // The packages that the pack indexes name: each one whose entries cannot
    // all be read leaves the pictures, models or sounds in it out.
    for (int idClass = 0; idClass < FILE_ID_CLASS_COUNT; ++idClass) {
        for (const auto& package : GetIndex(idClass).GetPackages()) {
            const std::string path = MakeProgramPath(package->m_strPath);
            CStringA problem = DescribeUnusableFile("the data package", path);
            if (problem.IsEmpty()) {
                DWORD last = 0;
                for (const auto& entry : package->m_entries) last = std::max(last, entry.m_dwEntry);
                CPackageFileManager reader(0);
                if (!reader.Open(path))
                    problem.Format("the data package %s is cut short or damaged: its entry table does not fit it",
                                   platform::ResolvePath(path).c_str());
                else if (!package->m_entries.empty() && last >= reader.GetEntryCount())
                    problem.Format("the data package %s is cut short: it holds %u entries, its index names entry %u",
                                   platform::ResolvePath(path).c_str(), static_cast<unsigned>(reader.GetEntryCount()),
                                   static_cast<unsigned>(last));
            }
            if (!problem.IsEmpty()) StartupLogAt(platform::LogLevel::Warning, "%s", problem.GetString());
        }
    }
}

void CRyOnlineApp::StartSound(HWND frame)
{
    CSoundOptions& options = GetSoundOptions();
    CSoundSystem& sound = GetSoundSystem();
    OnStartupStep(EStartupStep::SoundSettings);
    sound.SetLocSoftware(options.GetLocSoftware());
    sound.Set3dAlgorithm(options.Get3dAlgorithm());
    OnStartupStep(EStartupStep::SoundDevice);
    bool opened = false;
    if (!options.GetDeviceName().empty()) {
        GUID id{};
        if (FindDirectSoundDevice(options.GetDeviceName().c_str(), &id) == 0)
            opened = sound.Open(frame, &id, DSSCL_PRIORITY, 44100, 2, 16) >= 0;
        if (!opened) {
            char format[512] = {};
            LoadStringA(AfxGetResourceHandle(), 30010, format, sizeof(format));
            CStringA text;
            text.Format(format, options.GetDeviceName().c_str());
            MessageBoxA(frame, text.GetString(), m_pszAppName, MB_ICONEXCLAMATION);
        }
    }
    if (!opened) opened = sound.Open(frame, nullptr, DSSCL_PRIORITY, 44100, 2, 16) >= 0;
    if (!opened) {
        options.SetMusicAvailable(FALSE);
        options.SetEffectsAvailable(FALSE);
        StartupLogAt(platform::LogLevel::Notice, "no sound device: the client runs silent");
    } else {
        StartupLogAt(platform::LogLevel::Notice, "sound device: %s", sound.GetDeviceDescription().c_str());
    }
    options.Apply();
}

void CRyOnlineApp::OnNoBrowser(const char*) { AfxMessageBox(151u); }

void CRyOnlineApp::OnSystemReportDone()
{
    GetCommandController()->NotifyGmReport(1);
    m_bReportDone = TRUE;
}

void CRyOnlineApp::OnSystemReportFailed()
{
    GetCommandController()->NotifyGmReport(0);
    ClearReportLines();
    m_bReportDone = TRUE;
}

int CRyOnlineApp::GetUserFolder(CStringA& path, BOOL create)
{
    if (GetGameOptions().GetUserFolder(CGameOptions::USER_FOLDER_LOG, path, create)) return 1;
    return CMMORPGBaseApp::GetUserFolder(path, create);
}

BOOL CRyOnlineApp::RegisterResourceCreators()
{
    // One creator per type. The texture creators take
    // their settings once the options know the device.
    // Models: managed write-only buffers on the application's device.
    m_modelCreator.SetDevice(&m_device);
    m_modelCreator.SetPriority(0);
    m_modelCreator.SetUsage(D3DUSAGE_WRITEONLY);
    SetResourceCreator(RESOURCE_TEXTURE, &m_textureCreator);
    SetResourceCreator(RESOURCE_TEXTURE_2, &m_textureCreator2);
    SetResourceCreator(RESOURCE_MODEL, &m_modelCreator);
    SetResourceCreator(RESOURCE_MOTION, &m_motionCreator);
    m_clothCreator.SetDevice(&m_device, &m_device);
    SetResourceCreator(RESOURCE_CLOTH, &m_clothCreator);
    SetResourceCreator(RESOURCE_EFFECT, &m_effectDataCreator);
    SetResourceCreator(RESOURCE_SHIP_EFFECT_POSITION, &m_shipEffectPositionCreator);
    return CDataFileService::RegisterResourceCreators(m_resources) ? TRUE : FALSE;
}

void CRyOnlineApp::ConfigureTextureCreators()
{
    const CGameOptions& options = GetGameOptions();
    const int size = options.Get3DTextureSize();
    CRyTextureCreator* creators[2] = {&m_textureCreator, &m_textureCreator2};
    for (CRyTextureCreator* creator : creators) {
        creator->SetDevice(&m_device);
        creator->SetPriority(0);
        creator->SetAllLevels(options.GetMipmap() ? TRUE : FALSE);
        creator->SetNoCompression(options.GetNoCompression() ? TRUE : FALSE);
    }
    // The model textures drop their top level only at the smallest size;
    // the second kind drops as many levels as the size says.
    m_textureCreator.SetFirstLevel(size == 2 ? 1 : 0);
    m_device.SetTextureCreator(&m_textureCreator);
    m_textureCreator2.SetFirstLevel(static_cast<DWORD>(size));
}

STextureOptionValues CRyOnlineApp::GetTextureOptionValues() const
{
    const CGameOptions& options = GetGameOptions();
    return {static_cast<DWORD>(options.Get3DTextureSize()), static_cast<DWORD>(options.GetVideoMemory())};
}

int CRyOnlineApp::InitGameDevice(HWND window, CDX3DDeviceRequirement* requirement, DWORD* code)
{
    // Each failure names what could not be made.
    auto fail = [this, code](DWORD value, const char* what) {
        SetStartupFailure(what);
        if (code) *code = value;
        return 0;
    };
    CGameOptions& options = GetGameOptions();
    OnStartupStep(EStartupStep::RenderSettings);
    options.LoadDisplaySettings();
    // The framework part, step by step so that each can be followed.
    // The main frame is both the focus and the device window.
    DWORD deviceCode = 0;
    if (!OnStartupStep(EStartupStep::DeviceCreate)) return fail(DEVICE_ERROR_NO_SETTINGS, "the Direct3D device");
    if (!m_device.Create(window, window, requirement ? requirement : &GetDeviceRequirement(), &deviceCode))
        return fail(deviceCode, "the Direct3D device cannot be made");
    if (!OnStartupStep(EStartupStep::FileReader) || !StartFileReader(window))
        return fail(1, "the file reader cannot start");
    if (!OnStartupStep(EStartupStep::ResourceTypes) ||
        (GetResourceTypeCount() != 0 && !m_resources.Init(this, GetResourceTypeCount())))
        return fail(2, "the resource types cannot be registered");
    if (!OnStartupStep(EStartupStep::ResourceCreators) || !RegisterResourceCreators())
        return fail(3, "the resource creators cannot be registered");
    // The device capabilities reach the options.
    OnStartupStep(EStartupStep::DeviceCaps);
    options.LoadSettings(m_device);
    options.SetLightCount(static_cast<int>(m_device.GetCaps().MaxActiveLights));
    // The restore manager joins the device memory.
    OnStartupStep(EStartupStep::RestoreManager);
    m_device.AddDeviceMemory(&m_restoreManager);
    // The texture creators' settings and the format snapshot their file
    // reads consult, then the window shows.
    OnStartupStep(EStartupStep::TextureSnapshot);
    ConfigureTextureCreators();
    InitTextureFormatSnapshot(&m_device, GetTextureOptionValues());
    OnStartupStep(EStartupStep::ShowWindow);
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);
    // The shortcut keys.
    if (!OnStartupStep(EStartupStep::ShortcutKeys) || !GetKeyStates().InitKeyKinds())
        return fail(STARTUP_SHORTCUT_KEYS, "the shortcut key table cannot be built");
    // The font manager, the input method and the word checks.
    if (!OnStartupStep(EStartupStep::FontManager) || !GetFontManager().Create())
        return fail(STARTUP_FONT_MANAGER, GetFontManager().GetFailure().IsEmpty()
                                              ? "the fonts cannot be made"
                                              : GetFontManager().GetFailure().GetString());
    OnStartupStep(EStartupStep::ImeAndWordChecks);
    CImeManager::GetInstance().Create(window);
    // The forbidden words, then the forbidden names: a list that does not
    // load stays empty (every text is allowed), which the operator hears now.
    const auto warnList = [](const char* list, unsigned offsets, unsigned words) {
        std::string first, second;
        GetDataFilePath(offsets, first);
        GetDataFilePath(words, second);
        StartupLogAt(platform::LogLevel::Warning,
                     "the forbidden %s list (%s, %s) cannot be loaded: every text is allowed", list,
                     platform::ResolvePath(first).c_str(), platform::ResolvePath(second).c_str());
    };
    if (!m_dataContext.GetBadWordChecker().Load()) warnList("word", DATA_FILE_WORDS_END, DATA_FILE_WORDS);
    if (!m_dataContext.GetBadNameChecker().Load()) warnList("name", DATA_FILE_NAMES_END, DATA_FILE_NAMES);
    // The text and name-plate glyph caches.
    CGlyphCaches::Current().SetSampling(options.GetFontSample());
    if (!OnStartupStep(EStartupStep::FontCache) || !CreateFontCachePages(&m_device))
        return fail(STARTUP_FONT_CACHE, "the text glyph cache (two 512 x 512 pages) cannot be made");
    if (!OnStartupStep(EStartupStep::NamePlateCache) || !CreateNamePlateFontCache(&m_device))
        return fail(STARTUP_NAMEPLATE_CACHE, "the name-plate glyph cache (a 256 x 256 page) cannot be made");
    // The common graphic set and the accessory manager. The 2D texture
    // formats of this device serve the graphic sets and the still caches.
    S2DTextureFormats formats;
    formats.level = options.Get2DTextureLevel();
    formats.preferred = CGameOptions::GetPreferred2DFormat(m_device);
    formats.reduced = CGameOptions::GetReduced2DFormat(m_device);
    m_graphicManager.Init(&m_device, formats);
    GetStillCaches().SetDevice(&m_device, formats);
    if (!OnStartupStep(EStartupStep::GraphicManager) || !m_graphicManager.LoadCommonSet())
        return fail(STARTUP_GRAPHIC_MANAGER, "the common graphic set cannot be loaded");
    m_device.AddDeviceMemory(&m_graphicManager);
    GetAccessoryManager().Clear();
    GetAccessoryManager().SetDevice(&m_device);
    m_device.AddDeviceMemory(&GetAccessoryManager());
    // The cursor manager.
    GetCursorManager().SetMode(options.GetCursorMode());
    if (!OnStartupStep(EStartupStep::CursorManager) || !GetCursorManager().LoadCursors(m_device))
        return fail(STARTUP_CURSOR, "the cursors cannot be loaded");
    m_device.AddDeviceMemory(&GetCursorManager());
    GetCursorManager().SetCursorKind(0);
    // The screen fade, the default render states and the window manager.
    OnStartupStep(EStartupStep::ScreenAndWindows);
    GetScreenFade().Init(m_device);
    m_device.SetDefaultRenderStates();
    m_device.ApplyAll();
    InitDefaultParallelLight(GetDefaultParallelLight());
    InitDefaultParallelLight2(GetDefaultParallelLight2());
    CDxWindowManager& windows = CDxWindowManager::GetInstance();
    windows.Reset();
    GetDetailInfoManager().Reset();
    // The windows draw on the device; the detail tips close with their owners.
    windows.SetDrawDevice(&m_device);
    windows.SetDetailTipCloser(&GetDetailInfoManager());
    RECT client{};
    GetClientRect(window, &client);
    windows.SetScreenSize(client.right - client.left, client.bottom - client.top);
    // The event manager.
    OnStartupStep(EStartupStep::EventManager);
    delete m_pEventManager;
    m_pEventManager = new CEventManager(&m_eventHost);
    // The still-image caches, the tooltip and the input-method indicator.
    OnStartupStep(EStartupStep::StillCaches);
    // A cache that does not open shows no stills; start-up goes on.
    OpenBaseStillCaches();
    ResetTooltipOverlay();
    InitImeIndicator();
    // The main frame's chat window.
    OnStartupStep(EStartupStep::ChatWindow);
    if (auto* frame = dynamic_cast<CMainFrame*>(m_pMainWnd)) frame->CreateChatWindow();
    // The sound wave banks.
    OnStartupStep(EStartupStep::WaveBanks);
    GetSoundSystem().PrepareWaveBanks();
    // A Direct3D library that offers to switch its debugging layer off.
    OnStartupStep(EStartupStep::DisableSpy);
    if (HMODULE d3d9 = LoadLibraryA("d3d9.dll")) {
        using DisableSpyFn = void (*)();
        if (auto disable = reinterpret_cast<DisableSpyFn>(GetProcAddress(d3d9, "DisableD3DSpy"))) disable();
    }
    // The display mode of the device selection.
    if (!OnStartupStep(EStartupStep::DisplayMode)) return fail(0, "the display mode cannot be set");
    const int applied = ApplyDisplayMode(TRUE);
    if (!applied) SetStartupFailure("the display mode cannot be set");
    return applied;
}

void CRyOnlineApp::RefreshWorkArea() { GetModeListRequirement().UpdateScreenLimits(); }

int CRyOnlineApp::EnumerateDisplayModes() { return GetModeListRequirement().BuildModeList(m_device, m_displayModes); }

int CRyOnlineApp::GetCurrentDisplayModeIndex() const
{
    for (size_t i = 0; i < m_displayModes.size(); ++i)
        if (m_displayModes[i].current) return static_cast<int>(i);
    return 0;
}

void CRyOnlineApp::ApplyWindowSettings()
{
    const SDeviceSelection& selection = GetDeviceSelection();
    CGameMainFrame::SetWindowSettings(selection.windowed ? 0 : 1, selection.width, selection.height, -1, -1);
}

int CRyOnlineApp::ApplyDisplayMode(BOOL allowFallback)
{
    if (EnumerateDisplayModes() == 0) return 0;
    SDeviceSelection& selection = GetDeviceSelection();
    const SWantedDisplayMode wanted{selection.width, selection.height, static_cast<DWORD>(selection.format),
                                    selection.windowed};
    std::vector<SDisplayModeEntry> keys;
    for (const CApp3DDeviceInfo& e : m_displayModes)
        keys.push_back({static_cast<int>(e.mode.width), static_cast<int>(e.mode.height),
                        static_cast<DWORD>(e.mode.format), e.windowed});
    const int index = SelectDisplayMode(keys, wanted, allowFallback);
    if (index < 0) return 0;
    const CApp3DDeviceInfo entry = m_displayModes[static_cast<size_t>(index)];
    const SDisplayModeEntry& key = keys[static_cast<size_t>(index)];
    const BOOL wasWindowed = selection.windowed;
    // The selection takes the entry's mode and size and keeps its position.
    selection.windowed = entry.windowed;
    selection.width = key.width;
    selection.height = key.height;
    selection.format = static_cast<int>(key.format);
    CGameMainFrame::SetWindowSettings(entry.windowed ? 0 : 1, key.width, key.height, -1, -1);

    if (!SwitchDeviceMode(entry)) return 0;
    GetDeviceRequirement().SetCurrentMode(entry.windowed, entry.mode.width, entry.mode.height, entry.mode.format);
    CWnd* frame = m_pMainWnd;
    if (!frame || !frame->m_hWnd) return 1;
    RECT window{}, client{};
    frame->GetWindowRect(&window);
    frame->GetClientRect(&client);
    const int borderWidth = (window.right - window.left) - (client.right - client.left);
    const int borderHeight = (window.bottom - window.top) - (client.bottom - client.top);
    RECT placed = window;
    switch (GetDisplayModeChange(wasWindowed, entry.windowed)) {
    case DisplayModeChange::WindowedToWindowed: {
        RECT work{};
        SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
        placed = PlaceWindowedFrame(window, work, key.width, key.height, borderWidth, borderHeight);
        break;
    }
    case DisplayModeChange::FullScreenToWindowed:
        if (client.right - client.left != key.width || client.bottom - client.top != key.height)
            placed = RecentreWindowedFrame(window, key.width, key.height, borderWidth, borderHeight);
        break;
    case DisplayModeChange::FullScreenToFullScreen:
    case DisplayModeChange::WindowedToFullScreen:
        // The device takes the mode on its next reset; the frame stays.
        break;
    }
    if (placed.left != window.left || placed.top != window.top || placed.right != window.right ||
        placed.bottom != window.bottom)
        frame->MoveWindow(placed.left, placed.top, placed.right - placed.left, placed.bottom - placed.top, TRUE);
    // The game's windows are laid out again for the screen, and the list
    // marks the mode now in use.
    CDxWindowManager::GetInstance().PullWindowsIntoScreen();
    EnumerateDisplayModes();
    return 1;
}

int CRyOnlineApp::SwitchDeviceMode(const CApp3DDeviceInfo& entry)
{
    C3DDevice& device = m_device;
    if (!device.GetDevice()) return 1;
    if (entry.windowed) {
        // The windowed settings follow the desktop; the frame's client area
        // gives the size (the device resizes with it).
        const SDeviceSettings& current = device.GetWindowedSettings();
        if ((!current.valid || current.format != entry.mode.format) && !device.SetWindowedSettings(entry.mode))
            return 0;
        return device.IsWindowed() || device.ToggleFullscreen();
    }
    if (!device.SetFullscreenSettings(entry.mode)) return 0;
    return !device.IsWindowed() || device.ToggleFullscreen();
}

// ---------------------------------------------------------------------------
// Hook

void CRyOnlineApp::InstallHook()
{
    RemoveHook();
    if (HMODULE lib = LoadLibraryA("VESKhokm.dll")) {
        if (auto install = reinterpret_cast<PFN_HookFunc0101>(GetProcAddress(lib, "_HookFunc0101")))
            m_hHook = install();
    }
}

void CRyOnlineApp::RemoveHook()
{
    if (!m_hHook) return;
    if (HMODULE lib = GetModuleHandleA("VESKhokm.dll")) {
        if (auto remove = reinterpret_cast<PFN_HookFunc0102>(GetProcAddress(lib, "_HookFunc0102"))) remove(m_hHook);
    }
    m_hHook = nullptr;
}

void CRyOnlineApp::OnActivateApp(BOOL active)
{
    CMMORPGBaseApp::OnActivateApp(active);
    if (active)
        InstallHook();
    else
        RemoveHook();
}

// ---------------------------------------------------------------------------
// Shut-down

namespace {

// Where the input script clicks a command button: the rows in their
// hit-test order; a button disabled, or all of them while the controller
// waits for an answer, takes no click.
bool ShownCommandButton(int command, RECT& rect)
{
    const CCommandController* commands = GetCommandController();
    if (!commands || commands->IsWaiting()) return false;
    for (const CCommandButtonList* row :
         {&commands->GetRequestButtons(), &commands->GetReplyButtons(), &commands->GetMenuButtons()}) {
        const CCommandButton* button = row->FindCommand(command);
        if (!button || button->IsDisabled()) continue;
        rect = button->GetRect();
        return true;
    }
    return false;
}

}  // namespace

bool CRyOnlineApp::ScriptCharacterPoint(int id, POINT& point)
{
    CMainFrame* frame = GetMainFrame();
    CMainScene* scene = frame ? frame->GetMainScene() : nullptr;
    const CSceneCamera* camera = scene ? scene->GetCamera() : nullptr;
    const auto* character = dynamic_cast<const CRyCharacter*>(m_gameCore.FindCharacter(id));
    if (!camera || !character || !character->IsDrawable()) return false;
    const RECT screen = m_commandHost.GetScreenRect();
    const LONG width = screen.right - screen.left, height = screen.bottom - screen.top;
    float projected[4];
    if (width <= 0 || height <= 0 || !character->ProjectToScreen(*camera, UINT(width), UINT(height), projected) ||
        projected[2] < 0.0f || projected[2] > 1.0f)
        return false;
    const POINT middle{LONG(std::lround(projected[0])), LONG(std::lround(projected[1]))};
    // Where another figure stands in front of its middle or overlaps it,
    // the nearest point around it where this one is the only hit (a click
    // on several asks which one is meant), as a player clicks the part of a
    // figure that shows clear of the others.
    CHitList hits;
    for (int ring = 0; ring <= 6; ++ring)
        for (int dy = -ring; dy <= ring; ++dy)
            for (int dx = -ring; dx <= ring; ++dx) {
                if (std::max(std::abs(dx), std::abs(dy)) != ring) continue;
                const POINT p{middle.x + dx * 8, middle.y + dy * 8};
                if (p.x < 0 || p.y < 0 || p.x >= width || p.y >= height) continue;
                scene->HitTest(&hits, p);
                if (hits.GetCharacterId() != id || hits.GetHits().GetCount() != 1) continue;
                point = p;
                return true;
            }
    return false;
}

void CRyOnlineApp::SetScriptFrame(const std::string& file)
{
    // A name without a folder goes to RYO_INPUT_SHOTS, when it names one.
    const char* folder = std::getenv("RYO_INPUT_SHOTS");
    if (!file.empty() && file[0] != '/' && folder && *folder)
        m_strScriptFrame = std::string(folder) + "/" + file;
    else
        m_strScriptFrame = file;
}

int CRyOnlineApp::ExitInstance()
{
    StartupLog("shutting down after %lu frame steps", static_cast<unsigned long>(m_dwFrameSteps));
    // A script that failed, or that was to end the client and did not reach
    // its exit step, ends the client with its status.
    const int scriptStatus = m_inputScript.GetExitStatus();
    if (scriptStatus != 0 && !m_inputScript.HasFailed())
        StartupLogAt(platform::LogLevel::Error,
                     "input script: the client ends at step %zu of %zu, before the script's exit",
                     m_inputScript.GetNextStep() + 1, m_inputScript.GetStepCount());
    // A quit that did not come through the frame's close (the display was
    // lost) closes the frame here: its scene, and a movie it plays, end as
    // on the usual path, before the services they use.
    if (m_pMainWnd && m_pMainWnd->m_hWnd) m_pMainWnd->DestroyWindow();
    // The windows, the detail tips and the still-image caches.
    CDxWindowManager::GetInstance().DestroyAll();
    CDxWindowManager::GetInstance().SetDrawDevice(nullptr);
    GetDetailInfoManager().Close();
    CloseAllStillCaches();
    // The event manager.
    delete m_pEventManager;
    m_pEventManager = nullptr;
    // The screen fade, the accessories, the tooltip, the input-method
    // indicator and the cursor.
    GetScreenFade().Release();
    GetAccessoryManager().Release();
    DestroyTooltipOverlay();
    DestroyImeIndicator();
    GetCursorManager().ReleaseCursors();
    // The deferred affair queue.
    m_affairStack.Clear();
    // The graphic manager, the glyph caches, the input method, the fonts and the shortcut keys.
    m_graphicManager.ReleaseAllSets();
    DestroyFontCachePages();
    DestroyNamePlateFontCache();
    CImeManager::GetInstance().Destroy();
    DestroyTitleWindow();
    m_dataContext.GetBadWordChecker().Clear();
    m_dataContext.GetBadNameChecker().Clear();
    GetFontManager().Destroy();
    GetKeyStates().ClearKeyStates();
    // The game core's tables and the character part and ship model data.
    m_gameCore.Unload();
    m_charaParts.Release();
    m_shipModels.Release();
    // The file reader.
    StopFileReader();
    // The texture snapshot and the sound system.
    ShutdownTextureFormatSnapshot();
    GetSoundSystem().Close();
    // The device: every device object is told the device is gone.
    m_device.Shutdown();
    // The application cursor.
    if (m_hAppCursor) {
        SetCursor(nullptr);
        DestroyCursor(m_hAppCursor);
        m_hAppCursor = nullptr;
    }
    // The maker's hook.
    RemoveHook();
    // The framework's shut-down.
    const int status = CMMORPGBaseApp::ExitInstance();
    return scriptStatus != 0 ? scriptStatus : status;
}

// ---------------------------------------------------------------------------
// The loop and the frame step

BOOL CRyOnlineApp::PumpMessage()
{
    MSG peek;
    if (!PeekMessageA(&peek, nullptr, 0, 0, PM_NOREMOVE)) {
        WaitIdle();
        return TRUE;
    }
    if (peek.message == WM_KEYDOWN) {
        if (CMainFrame* frame = GetMainFrame()) OpenChatForKey(*frame, static_cast<UINT>(peek.wParam));
    }
    if (!GetMessageA(&m_msgCur, nullptr, 0, 0)) return FALSE;
    if (m_msgCur.message != WM_KICKIDLE && !PreTranslateMessage(&m_msgCur)) {
        TranslateMessage(&m_msgCur);
        DispatchMessageA(&m_msgCur);
    }
    return TRUE;
}

void CRyOnlineApp::OpenChatForKey(CMainFrame& frame, UINT key)
{
    // Systems before NT report the number pad's digits as their own keys.
    if (m_osVersion.dwPlatformId != VER_PLATFORM_WIN32_NT && key >= VK_NUMPAD0 && key <= VK_NUMPAD9) key -= 48;
    CDxWindowManager& windows = CDxWindowManager::GetInstance();
    if (windows.GetFocusWindow() || windows.GetActiveTopWindow()) return;
    const UINT character = MapVirtualKeyA(key, MAPVK_VK_TO_CHAR);
    bool open;
    if (GetClientFlags().IsSet(CLIENTFLAG_OPEN_CHAT_WITH_ENTER))
        open = character == '\r';
    else
        open = (character & 0xFFFF) != 0 && !IsControlChar(static_cast<LONG>(character & 0xFFFF)) &&
               !(GetKeyState(VK_CONTROL) & 0x8000);
    if (open && !frame.IsChatInputFocused()) frame.FocusChatInput();
}

int CRyOnlineApp::StepFrame()
{
    // A frame period of 0 turns the frame step off.
    if (m_dwFramePeriod == 0) return 0;
    // Not yet due (a movie steps every pass).
    const DWORD now = GetClockTime();
    const DWORD elapsed = GetTickSpan(m_dwLastFrameTime, now);
    if (elapsed < m_dwFramePeriod && !m_bMoviePlaying) return 1;
    // The texture format snapshot follows the device and the options.
    if (IsTextureFormatSnapshotReady()) UpdateTextureFormatSnapshot(&m_device, GetTextureOptionValues());
    // Sound and key states, with the frame time restarted.
    const float seconds = static_cast<float>(elapsed) * 0.001f;
    GetSoundSystem().Update();
    RecordStepPart(EFrameStepPart::SoundUpdate);
    m_dwLastFrameTime = now;
    GetKeyStates().UpdateKeyStates();
    RecordStepPart(EFrameStepPart::KeyStates);
    ++m_dwFrameSteps;
    // The frame's scene and windows.
    UpdateFrame(seconds);
    RecordStepPart(EFrameStepPart::FrameUpdate);
    if (m_inputScript.IsActive() && m_pMainWnd)
        m_inputScript.Step(CInputScript::SView{
            m_pMainWnd->m_hWnd, GetCurrentSceneId(), CDxWindowManager::GetInstance().GetRootWindow(),
            [this](const std::string& file) { SetScriptFrame(file); }, ShownCommandButton,
            [this](int id, POINT& point) { return ScriptCharacterPoint(id, point); }});
    // Input method, fade and drawing, only without a movie and with a usable
    // device.
    if (!m_bMoviePlaying) {
        UpdateImeIndicator();
        GetScreenFade().Update(m_device, seconds);
        if (m_device.BeginFrame()) {
            if (m_pMainWnd && !m_pMainWnd->IsIconic() && GetForegroundWindow() == m_pMainWnd->m_hWnd) {
                POINT cursor{};
                GetCursorPos(&cursor);
                GetCursorManager().SetPosition(m_device, cursor);
            }
            GetAccessoryManager().FrameUpdate(m_device);
            GetBattleLog().Layout(m_commandHost.GetScreenRect(), GetClientFlags().IsSet(CLIENTFLAG_SEA_BATTLE));
            m_restoreManager.UpdateAll(&m_device);
            RecordStepPart(EFrameStepPart::RestoreUpdate);
            StepFontCache();
            StepNamePlateFontCache();
            RenderFrame();
            RecordStepPart(EFrameStepPart::FrameRender);
            m_device.Present();
            m_device.SetFullViewport();
            StepTooltipOverlay();
        }
    }
    // The input-method indicator starts the next frame empty.
    CreateImeIndicator();
    return 1;
}

int CRyOnlineApp::GetCurrentSceneId()
{
    auto* frame = dynamic_cast<CGameMainFrame*>(m_pMainWnd);
    const CGameScene* scene = frame ? frame->GetScene() : nullptr;
    if (!scene) return 0;
    for (int id = 1; id <= SCENE_COUNT; ++id)
        if (GetSceneClass(id) == scene->GetRuntimeClass()) return id;
    return 0;
}

CRuntimeClass* CRyOnlineApp::GetSceneClass(int id)
{
    static CRuntimeClass* const kScenes[SCENE_COUNT] = {
        RUNTIME_CLASS(CLogoMovieScene),     RUNTIME_CLASS(COpeningMovieScene), RUNTIME_CLASS(CStartScene),
        RUNTIME_CLASS(CStartSelectScene),   RUNTIME_CLASS(CStartInfoScene),    RUNTIME_CLASS(CAuthScene),
        RUNTIME_CLASS(CAccountSelectScene), RUNTIME_CLASS(CWorldSelectScene),  RUNTIME_CLASS(CLoginWorldScene),
        RUNTIME_CLASS(CCharaSelectScene),   RUNTIME_CLASS(CLandScene),         RUNTIME_CLASS(CSeaScene),
        RUNTIME_CLASS(CBuildingScene),      RUNTIME_CLASS(CPortScene),         RUNTIME_CLASS(CEndLogoScene),
        RUNTIME_CLASS(CCreditMovieScene),   RUNTIME_CLASS(CEndConnectScene),   RUNTIME_CLASS(CErrorScene),
    };
    if (id < 1 || id > SCENE_COUNT) return nullptr;
    return kScenes[id - 1];
}

int MainSceneIdForFieldKind(int kind, bool hasField)
{
    if (!hasField) return 11;
    switch (kind) {
    case 0: return 12;
    case 6:
    case 7:
    case 8: return 14;
    case 2:
    case 9:
    case 10: return 13;
    default: return 11;
    }
}

int CRyOnlineApp::EnterCharacterField()
{
    m_gameCore.EnterField();
    return GetMainSceneIdForField();
}

int CRyOnlineApp::GetMainSceneIdForField()
{
    const int kind = m_gameCore.GetCurrentAreaKind();
    return MainSceneIdForFieldKind(kind, kind >= 0);
}

void CRyOnlineApp::EnterErrorScene()
{
    CMainFrame* frame = GetMainFrame();
    if (!frame) return;
    m_startupSession.SetGamePhaseState(CStartupSession::GAME_PHASE_NONE);
    m_dwKeepAliveInterval = 0;
    m_gameCore.ClearCharacters();
    m_gameCore.ClearFieldObjects();
    frame->RequestScene(SCENE_ERROR, 0);
}

BOOL CRyOnlineApp::ResolveFileId(DWORD id, std::string& path, LONG& position)
{
    return CDataFileService::ResolveFileId(id, path, position) ? TRUE : FALSE;
}

DWORD CRyOnlineApp::GetProductCode() { return ::GetProductCode(m_nCodePage); }

const char* CRyOnlineApp::GetDefaultLoginHost() { return OPERATOR_SERVER_ADDRESS; }

DWORD CRyOnlineApp::GetInstalledVersion()
{
    int failed = 0;
    return CRyOVersionSetting::GetInstalledVersion(failed);
}

DWORD CRyOnlineApp::GetLatestVersion()
{
    int failed = 0;
    return CRyOVersionSetting::GetLatestVersion(failed);
}
