/*
 * Brings the application up in a fixed order and then feeds its message loop. The localisation
 * record comes first because it gives the code page and the product name that the settings file is
 * named after; the settings come before the single-instance guard that one of them switches off.
 * The resource library, the window class and the network services follow, and a failing step
 * leaves a description, reports its code and makes InitInstance answer FALSE. Once running,
 * message translation and idle passes drive the network tick, and one idle pass drives the frame
 * step. RunModal nests a loop of the same shape without the frame step.
 */
#include "app/mmorpgbaseapp.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "app/services/localerecord.h"
#include "app/services/services.h"
#include "startup/startuplog.h"
#include "d3d9/d3d9_sim.h"
#include "data/datapath.h"
#include "data/mempack.h"
#include "mfc/resource.h"
#include "net/tern/winsockhelper.h"
#include "win32/codepage.h"
#include "win32/fileapi.h"
#include "win32/module.h"
#include "win32/shellapi.h"
#include "win32/sysinfo.h"
#include "win32/timeapi.h"

IMPLEMENT_DYNAMIC(CMMORPGBaseApp, CGameWinApp)

namespace {}

UINT GetCodePageOfApp()
{
    // Find answers null while no application is registered. The registration is the application's
    // last member, so this also covers the time its other members are being built or destroyed;
    // the system's ANSI code page stands in then.
    CMMORPGBaseApp* app = CCurrentRegistration<CMMORPGBaseApp>::Find();
    return app ? app->GetCodePage() : GetACP();
}

CMMORPGBaseApp::CMMORPGBaseApp() : m_nCodePage(GetACP()) {}

CMMORPGBaseApp::~CMMORPGBaseApp()
{
    // ExitServices may have freed these already. FreeChatBuffers leaves null pointers, so the
    // second call does nothing.
    FreeChatBuffers();
    DropVersionUpdates();
    EndWebRequest(1);
    DropWebRequests();
    delete[] m_pServerText;
}

// ---------------------------------------------------------------------------
// Start-up

BOOL CMMORPGBaseApp::InitInstance()
{
    // Localisation: the file, else the program's resource.
    const DWORD parameter = GetLocalisationParameter();
    // With the base class's null file name this answers 0 at once and the resource is tried. Both
    // the file and the resource set the code page and product name only after a successful read,
    // so a failed file leaves nothing half set.
    if (!ReadLocalisationFile(GetLocalisationFileName(parameter), parameter)) {
        LPCSTR name = nullptr;
        LPCSTR type = nullptr;
        if (!GetLocalisationResource(name, type) || !ReadLocalisationFromResource(name, parameter, type)) {
            const char* file = GetLocalisationFileName(parameter);
            CStringA what = DescribeFileFailure("the localisation file", MakeProgramPath(file ? file : ""));
            what += CStringA(", and the program has no readable localisation resource ") + (name ? name : "");
            SetStartupFailure(what);
            ReportStartupError(STARTUP_NO_LOCALISATION);
            return FALSE;
        }
    }
    // The settings file beside the program.
    InitRegistry();
    // The settings.
    LoadSettings();
    ReadStartupSettings();
    // One instance at a time.
    if (!m_bMultiInstance) {
        // This ending is no failure: no error box is shown and the failed mark stays unset, so it
        // does not turn the exit status into 1. The settings must be read before this point, since
        // MultiInstance skips the whole guard.
        if (CMutexObject::IsMutexPresent(GetMutexName(), GetFrameClassName())) {
            StartupLogAt(platform::LogLevel::Notice, "another instance is running; start-up ends");
            return FALSE;
        }
        m_instanceMutex.Create(GetMutexName());
    }
    // The thread's locale.
    SetThreadLocale(GetSystemDefaultLCID());
    // The resource library.
    if (const char* library = GetResourceLibraryName()) {
        const std::string path = MakeProgramPath(library);
        HMODULE module = LoadLibraryA(path.c_str());
        if (!module) {
            SetStartupFailure(DescribeFileFailure("the resource library", path));
            ReportStartupError(STARTUP_NO_RESOURCE_LIBRARY);
            return FALSE;
        }
        // From here on the class library looks for its resources in this module, so the handle is
        // kept and not freed here.
        AfxSetResourceHandle(module);
    }
    // The frame window class.
    WNDCLASSEXA existing{};
    // Registering a name twice in one module fails, so a class that already exists is used as it
    // stands, with its own style, icons and cursor.
    if (!GetClassInfoExA(AfxGetInstanceHandle(), GetFrameClassName(), &existing)) {
        WNDCLASSEXA wc{};
        wc.style = GetFrameClassStyle();
        // The 3D device draws into the frame: through OpenGL the frame keeps
        // a device context of its own, and its window is made for OpenGL.
        if (d3d9sim::DrawsInWindowContext(d3d9sim::GetDeviceProfile())) wc.style |= CS_OWNDC;
        // The class library's window procedure hands each message to the window object attached to
        // the handle.
        wc.lpfnWndProc = AfxWndProc;
        wc.hInstance = AfxGetInstanceHandle();
        wc.hIcon = GetFrameIcon();
        HCURSOR cursor = GetFrameCursor();
        wc.hCursor = cursor ? cursor : LoadCursorA(nullptr, IDC_ARROW);
        wc.hbrBackground = GetFrameBackground();
        wc.hIconSm = GetFrameSmallIcon();
        wc.lpszClassName = GetFrameClassName();
        if (!RegisterClassExA(&wc)) {
            SetStartupFailure(CStringA("the frame window class \"") + GetFrameClassName() + "\" cannot be registered");
            ReportStartupError(STARTUP_NO_FRAME_CLASS);
            return FALSE;
        }
    }
    // The network services.
    if (const DWORD code = CheckStartupServices()) {
        // Maps the codes CheckStartupServices answers to the log's wording. Code 7, for example,
        // logs "start-up failed with code 00000007: the network library cannot start" and shows
        // "Boot Error[7]". A code an override adds without a row here is logged with whatever
        // description the override set itself.
        static const struct {
            DWORD code;
            const char* what;
        } kServices[] = {
            {STARTUP_SOCKET_INIT, "the game socket cannot be made"},
            {STARTUP_WINSOCK, "the network library cannot start"},
            {STARTUP_CHAT_BUFFERS, "the chat buffers cannot be allocated"},
        };
        for (const auto& service : kServices)
            if (service.code == code) SetStartupFailure(service.what);
        ReportStartupError(code);
        return FALSE;
    }
    // The game application's start-up.
    return CGameWinApp::InitInstance();
}

int CMMORPGBaseApp::ReadLocalisationFile(const char* file, DWORD parameter)
{
    if (!file) return 0;
    const std::string path = MakeProgramPath(file);
    CLocalizeInfo info;
    // With a key the file holds the encoded record; without one it is plain.
    const int result = parameter != 0 ? info.ReadEncodedFile(path.c_str(), parameter) : info.ReadFile(path.c_str());
    if (result != LOCALIZE_OK) return 0;
    // With the base class's list, 949 is kept as it is, while 1252 is not supported and becomes
    // GetDefaultCodePage's answer.
    SetCodePage(ValidateCodePage(static_cast<UINT>(info.m_nValue)));
    m_strProductName = info.m_strText;
    return 1;
}

int CMMORPGBaseApp::ReadLocalisationFromResource(LPCSTR name, DWORD parameter, LPCSTR type)
{
    CLocalizeInfo info;
    // Only numeric resource identifiers are taken, those whose value fits in the low 16 bits; a
    // pointer to a name string answers 0.
    if (!IS_INTRESOURCE(name)) return 0;
    if (info.ReadResource(static_cast<UINT>(reinterpret_cast<ULONG_PTR>(name)), parameter, type) != LOCALIZE_OK)
        return 0;
    SetCodePage(ValidateCodePage(static_cast<UINT>(info.m_nValue)));
    m_strProductName = info.m_strText;
    return 1;
}

void CMMORPGBaseApp::SetCodePage(UINT codePage)
{
    // The one place the code page changes: the regional services, the
    // localized data files' section and the socket's text conversion follow.
    m_nCodePage = codePage;
    m_dataContext.SetCodePage(codePage);
    m_dataContext.SetRegion(RegionFromCodePage(codePage));
    if (CRySocket* socket = GetSocket()) socket->SetCodePage(codePage);
    if (CRySocket* socket = GetGameSocket()) socket->SetCodePage(codePage);
}

// Answers 0 for "no resource", so InitInstance never gets as far as ReadLocalisationFromResource
// unless a derived class overrides this.
int CMMORPGBaseApp::GetLocalisationResource(LPCSTR& name, LPCSTR& type)
{
    name = nullptr;
    type = RT_RCDATA;
    return 0;
}

void CMMORPGBaseApp::InitRegistry()
{
    // The settings file beside the program, named after the product.
    char settings[MAX_PATH * 2];
    // GetProfileName answers the product name by default, so this must run after the localisation
    // was read.
    std::snprintf(settings, sizeof(settings), "%s%s%s.ini", GetProgramFolder().c_str(), "",
                  GetProfileName().GetString());
    SetProfileName(settings);
}

void CMMORPGBaseApp::ReadStartupSettings()
{
    m_bMultiInstance = GetProfileInt("Special", "MultiInstance", 0) ? TRUE : FALSE;
    m_bLocalMachineNpa = GetProfileInt("LocalMachine", "NPA", 0) ? TRUE : FALSE;
}

DWORD CMMORPGBaseApp::CheckStartupServices()
{
    // Having no socket is not a failure. Mind the opposite senses below: Init answers non-zero on
    // success, WinSockStartup answers 0.
    if (CRySocket* socket = GetSocket()) {
        if (!socket->Init()) return STARTUP_SOCKET_INIT;
    }
    if (WinSockStartup() != 0) return STARTUP_WINSOCK;
    if (!AllocChatBuffers()) return STARTUP_CHAT_BUFFERS;
    return 0;
}

CStringA CMMORPGBaseApp::DescribeFileFailure(const char* role, const std::string& file)
{
    const std::string resolved = platform::ResolvePath(file);
    const std::string& path = resolved.empty() ? file : resolved;
    // The system's own reason: a file that is there but cannot be reached
    // (a folder on its way that cannot be read, a file in place of a folder)
    // is not a missing one.
    std::string why;
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        // Copied at once, because later library calls may change errno.
        const int error = errno;
        why = error == ENOENT ? "is missing" : std::string("cannot be opened: ") + std::strerror(error);
    } else if (S_ISDIR(info.st_mode)) {
        why = "is a folder, not a file";
    } else if (std::FILE* opened = std::fopen(path.c_str(), "rb")) {
        // The caller has already failed with this file, so when it opens normally the fault must
        // lie in reading it or in its contents.
        std::fclose(opened);
        why = "cannot be read or is damaged";
    } else {
        why = std::string("cannot be opened: ") + std::strerror(errno);
    }
    CStringA text;
    text.Format("%s %s %s", role, path.c_str(), why.c_str());
    return text;
}

CStringA CMMORPGBaseApp::DescribeUnusableFile(const char* role, const std::string& file)
{
    const std::string resolved = platform::ResolvePath(file);
    const std::string& path = resolved.empty() ? file : resolved;
    struct stat info {};
    // Only a regular file can pass as usable; a missing one, a folder or one that does not open
    // falls through to DescribeFileFailure for its reason.
    if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
        if (info.st_size == 0) {
            CStringA text;
            text.Format("%s %s is empty", role, path.c_str());
            return text;
        }
        if (std::FILE* opened = std::fopen(path.c_str(), "rb")) {
            std::fclose(opened);
            return CStringA();
        }
    }
    return DescribeFileFailure(role, file);
}

CStringA CMMORPGBaseApp::StartupFailureText(DWORD code)
{
    CStringA text;
    text.Format("start-up failed with code %08x", static_cast<unsigned>(code));
    if (!m_strStartupFailure.IsEmpty()) text += ": " + m_strStartupFailure;
    // The description is used up by one report, so a later failure cannot carry the text of an
    // earlier one.
    m_strStartupFailure.Empty();
    return text;
}

void CMMORPGBaseApp::ReportStartupError(DWORD code)
{
    // Marks and reports only; the caller ends start-up by returning FALSE. The log line is written
    // before the box, which blocks until it is dismissed. The log gives the code in hexadecimal
    // and the box in decimal: 16 reads 00000010 in one and 16 in the other.
    NoteStartupFailed();
    StartupLogAt(platform::LogLevel::Error, "%s", StartupFailureText(code).GetString());
    char text[64];
    std::snprintf(text, sizeof(text), "Boot Error[%d]", static_cast<int>(code));
    MessageBoxA(nullptr, text, m_pszAppName, MB_ICONHAND);
}

UINT CMMORPGBaseApp::GetDefaultCodePage() { return GetACP(); }

void CMMORPGBaseApp::GetAppTitle(CStringA& title)
{
    CGameWinApp::GetAppTitle(title);
    char version[48];
    // The version packs three decimal groups into one number: 12034005 gives 12, 34 and 5, shown
    // as " 12.034.005". While no version has been read it shows " 0.000.000".
    std::snprintf(version, sizeof(version), " %u.%03u.%03u", static_cast<unsigned>(m_dwClientVersion / 1000000),
                  static_cast<unsigned>(m_dwClientVersion / 1000 % 1000),
                  static_cast<unsigned>(m_dwClientVersion % 1000));
    title += version;
}

// ---------------------------------------------------------------------------
// Shut-down

int CMMORPGBaseApp::ExitInstance()
{
    SaveSettings();
    ExitServices();
    const int status = CGameWinApp::ExitInstance();
    return status == 0 && m_bStartupFailed ? 1 : status;
}

void CMMORPGBaseApp::ExitServices()
{
    if (CRySocket* socket = GetSocket()) socket->Shutdown();
    DropWebRequests();
    FreeChatBuffers();
}

bool CMMORPGBaseApp::AllocChatBuffers()
{
    // Frees the old blocks first, so a repeated call does not leak them. The non-throwing new
    // gives null when memory is short, and then all three are released: the buffers exist together
    // or not at all.
    FreeChatBuffers();
    m_pRecentChat = new (std::nothrow) BYTE[CHAT_BUFFER_SIZE]();
    m_pChatSnapshot = new (std::nothrow) BYTE[CHAT_BUFFER_SIZE]();
    m_pChatExtra = new (std::nothrow) BYTE[CHAT_EXTRA_SIZE]();
    m_nChatExtraLength = 0;
    if (!m_pRecentChat || !m_pChatSnapshot || !m_pChatExtra) {
        FreeChatBuffers();
        return false;
    }
    return true;
}

void CMMORPGBaseApp::FreeChatBuffers()
{
    delete[] m_pRecentChat;
    delete[] m_pChatSnapshot;
    delete[] m_pChatExtra;
    // Nulling the pointers makes repeated calls harmless; AllocChatBuffers, ExitServices and the
    // destructor all rely on that.
    m_pRecentChat = m_pChatSnapshot = m_pChatExtra = nullptr;
    m_nChatExtraLength = 0;
}

// ---------------------------------------------------------------------------
// The loop

BOOL CMMORPGBaseApp::PreTranslateMessage(MSG* pMsg)
{
    // Stepping here as well keeps the network going while a steady stream of messages leaves no
    // time for idle work.
    StepNetwork();
    return CGameWinApp::PreTranslateMessage(pMsg);
}

BOOL CMMORPGBaseApp::DoIdleWork(LONG count)
{
    if (CFileReadRequest* reader = GetFileReader()) reader->Pump();
    // Passes 0, 1 and 2 step the network and ask for another pass; pass 3 steps the frame and
    // answers FALSE, which ends the round. A count above 3 does neither, so a round counted up
    // from 0 gives one frame step.
    if (count <= 2)
        StepNetwork();
    else if (count == 3)
        StepFrame();
    return count < 3;
}

void CMMORPGBaseApp::WaitIdle()
{
    CGameWinApp::WaitIdle();
    StepNetwork();
}

BOOL CMMORPGBaseApp::DoIdleWorkModal(LONG count)
{
    if (CFileReadRequest* reader = GetFileReader()) reader->Pump();
    if (count <= 2) StepNetwork();
    // Passes 0, 1 and 2 step the network, and the last of them ends the round.
    return count < 2;
}

int CMMORPGBaseApp::RunModal(BOOL keepNetwork)
{
    const DWORD savedInterval = m_dwNetworkInterval;
    // An interval of 0 switches the tick off. The saved value is put back on leaving, also after
    // WM_QUIT, so a change made to the interval during such a loop is lost.
    if (!keepNetwork) m_dwNetworkInterval = 0;
    int result = 1;
    BOOL idle = TRUE;
    LONG count = 0;
    MSG peek;
    // Without a live main window the loop is not entered and the answer is 1.
    while (result && m_pMainWnd && IsWindow(m_pMainWnd->m_hWnd)) {
        while (idle && !PeekMessageA(&peek, nullptr, 0, 0, PM_NOREMOVE)) {
            if (!OnIdleModal(count++)) idle = FALSE;
        }
        do {
            if (!PumpMessage()) {
                // PumpMessage has taken WM_QUIT off the queue, so it is posted again for the outer
                // loop to end as well.
                PostQuitMessage(0);
                result = 0;
                break;
            }
            // Messages that do not count for idle work, such as paint messages, must not restart
            // it, or the idle passes could keep setting themselves off. The window is then tested
            // before the next peek, because the message just handled may have destroyed it.
            if (IsIdleMessage(&m_msgCur)) {
                idle = TRUE;
                count = 0;
            }
        } while (m_pMainWnd && IsWindow(m_pMainWnd->m_hWnd) && PeekMessageA(&peek, nullptr, 0, 0, PM_NOREMOVE));
    }
    if (!keepNetwork) m_dwNetworkInterval = savedInterval;
    return result;
}

// ---------------------------------------------------------------------------
// Settings and services

int CMMORPGBaseApp::UseHttps() { return GetProfileInt("Special", "HTTP", 0) ? 0 : 1; }
int CMMORPGBaseApp::GetWorldRealUsers() { return static_cast<int>(GetProfileInt("Special", "WorldRealUsers", 0)); }
int CMMORPGBaseApp::GetEnableLockedWorld()
{
    return static_cast<int>(GetProfileInt("Special", "EnableLockedWorld", 0));
}

// The login-phase services (version checks, world list, login server,
// operator files, web requests, server text) are in loginservices.cpp and
// worldlist.cpp.

int CMMORPGBaseApp::OpenWithShell(const char* path)
{
    char program[MAX_PATH] = {};
    // Only a missing association takes the fallback. Other failures of the lookup still go on to
    // ShellExecute, whose result is not examined, so 1 means that the path was handed to the
    // shell.
    if (reinterpret_cast<INT_PTR>(FindExecutableA(path, nullptr, program)) == SE_ERR_NOASSOC) {
        OnNoBrowser(path);
        return 0;
    }
    ShellExecuteA(nullptr, "open", path, nullptr, nullptr, SW_SHOWNORMAL);
    return 1;
}

int CMMORPGBaseApp::GetUserFolder(CStringA& path, BOOL create)
{
    char documents[MAX_PATH] = {};
    std::string folder;
    if (SHGetSpecialFolderPathA(nullptr, documents, CSIDL_PERSONAL, FALSE))
        folder = documents;
    else
        folder = GetProgramFolder();
    // The separator is added only where it is missing, as a drive's root such as "C:\" already
    // ends with one.
    if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += '\\';
    folder += "VESK";
    // CreateDirectory makes one level at a time, so the parent has to come before the product's
    // folder. Its result is ignored, since it also fails when the folder already exists; the
    // answer is 1 either way, and the path comes back without a trailing separator.
    if (create) CreateDirectoryA(folder.c_str(), nullptr);
    folder += '\\';
    folder += GetProductFolderName().GetString();
    if (create) CreateDirectoryA(folder.c_str(), nullptr);
    path = folder.c_str();
    return 1;
}
