// The framework's online-game application: localisation, settings, the
// single-instance guard, the resource library, the network tick, socket event
// routing and the login-phase services, on top of the game application.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/services/appclock.h"
#include "common/currentcontext.h"
#include "app/gamewinapp.h"
#include "app/services/mutexobject.h"
#include "app/services/webrequest.h"
#include "app/services/webservice.h"
#include "app/worldlist.h"
#include "data/datacontext.h"
#include "mfc/collections.h"
#include "net/protocol/rysocket.h"
#include "startup/startupsession.h"
#include "win32/systemprobe.h"

class CVersionUpdateInfo;
class CVersionUpdateInfoList;
class CVersionNotifyObj;
class CMMORPGBaseVersionInfo;

class CMMORPGBaseApp : public CGameWinApp, public ISocketNotifySink {
    DECLARE_DYNAMIC(CMMORPGBaseApp)
public:
    // Start-up failure codes of the framework part.
    enum : DWORD {
        STARTUP_NO_LOCALISATION = 1,
        STARTUP_NO_RESOURCE_LIBRARY = 2,
        STARTUP_NO_FRAME_CLASS = 3,
        STARTUP_SOCKET_INIT = 6,
        STARTUP_WINSOCK = 7,
        STARTUP_CHAT_BUFFERS = 8,
    };
    enum { CHAT_BUFFER_SIZE = 65537, CHAT_EXTRA_SIZE = 4097, SERVER_TEXT_SIZE = 8193 };

    CMMORPGBaseApp();
    ~CMMORPGBaseApp() override;

    BOOL InitInstance() override;
    int ExitInstance() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    BOOL DoIdleWork(LONG count) override;
    void WaitIdle() override;
    BOOL DoIdleWorkModal(LONG count) override;
    void InitRegistry() override;
    CStringA GetProfileName() override { return m_strProductName; }
    void GetAppTitle(CStringA& title) override;

    // Framework operations, in slot order (after the game application's).
    virtual int OnConnectionError(int value);
    virtual int IsErrorHandled(int) { return 0; }
    // Login-phase services (loginservices.cpp, worldlist.cpp).
    virtual CVersionUpdateInfo* FindActiveVersionUpdate();
    virtual void UpdateVersionState();
    virtual int IsStaffAccount();
    virtual BOOL IsNot936() { return m_nCodePage != 936; }
    virtual BOOL Is936() { return m_nCodePage == 936; }
    virtual int UseHttps();
    virtual int GetWorldRealUsers();
    virtual int GetEnableLockedWorld();
    virtual void GetProductCodes(CDWordArray& codes)
    {
        codes.RemoveAll();
        codes.Add(GetProductCode());
    }
    virtual int GetAuthCommandAddress(CStringA& address);
    virtual int GetSwpList(CSwpIpList& list, int& mode);
    virtual void MergeSwpList();
    virtual void NoEffect(int, int, int, int) {}
    // The network tick; answers 1.
    virtual int StepNetwork();
    virtual void OnNetworkTick() {}
    virtual const char* GetMutexName() { return "VESK MMORPG Games Mutex"; }
    virtual const char* GetFrameClassName() { return "VESK MMORPG Games MainFrame"; }
    virtual UINT GetFrameClassStyle() { return 0; }
    virtual HCURSOR GetFrameCursor() { return LoadCursorA(nullptr, IDC_ARROW); }
    virtual HBRUSH GetFrameBackground() { return nullptr; }
    virtual HICON GetFrameIcon() { return nullptr; }
    virtual HICON GetFrameSmallIcon() { return nullptr; }
    virtual const char* GetResourceLibraryName() { return nullptr; }
    virtual DWORD GetFramePeriodSetting() { return 50; }
    virtual DWORD GetNetworkStepInterval() { return 200; }
    virtual DWORD GetKeepAliveInterval() { return 30000; }
    virtual void StartKeepAlive();
    void StopKeepAlive();
    virtual int IsConnectionPhase();
    virtual CRySocket* GetSocket() = 0;
    // The login road's session: the connection's phases, the login strings,
    // the sign-in's accounts and the world list live there.
    virtual CStartupSession& GetSession() = 0;
    virtual CRySocket* GetGameSocket() = 0;
    virtual DWORD GetProductCode() = 0;
    virtual DWORD GetVersionRecordId(DWORD index) { return index + 10000; }
    virtual DWORD GetMainVersionRecordId() { return 10100; }
    virtual const char* GetDefaultLoginHost() = 0;
    virtual int GetDefaultLoginPort() = 0;
    virtual CStringA GetProductFolderName() { return m_strProductName; }
    virtual DWORD GetFirstVersionRecordId() { return GetVersionRecordId(0); }
    virtual DWORD GetVersionProductCode() { return GetProductCode(); }
    virtual DWORD GetClientVersion() { return m_dwClientVersion; }
    virtual int ReadClientVersion(CMMORPGBaseVersionInfo* records);
    virtual int ReadClientVersion() { return ReadClientVersion(nullptr); }
    virtual void GetVersionPair(DWORD pair[2]);
    virtual void GetCheckVersionList(CCheckVerInfoArray& list);
    virtual DWORD GetInstalledVersion() = 0;
    virtual DWORD GetLatestVersion() = 0;
    virtual UINT GetDefaultCodePage();
    virtual UINT ValidateCodePage(UINT codePage)
    {
        return IsSupportedCodePage(codePage) ? codePage : GetDefaultCodePage();
    }
    virtual BOOL IsSupportedCodePage(UINT codePage) { return codePage == 932 || codePage == 949 || codePage == 950; }
    virtual DWORD GetRecordProductCode() { return GetProductCode(); }
    virtual int ReadVersionRecords(CMMORPGBaseVersionInfo* records, CCheckVerInfoArray& out);
    virtual int ReadVersionRecords(CCheckVerInfoArray& out) { return ReadVersionRecords(nullptr, out); }
    virtual int HasVersionRecord(int) { return 0; }
    virtual void OnSystemReportFailed() {}
    virtual void OnSystemReportDone() {}
    // 0 when the network services start; else the start-up code.
    virtual DWORD CheckStartupServices();
    virtual void ExitServices();
    virtual int ReadLocalisationFromResource(LPCSTR name, DWORD parameter, LPCSTR type);
    virtual int ReadLocalisationFile(const char* file, DWORD parameter);
    virtual const char* GetLocalisationFileName(DWORD) { return nullptr; }
    virtual DWORD GetLocalisationParameter() { return 0; }
    virtual int GetLocalisationResource(LPCSTR& name, LPCSTR& type);
    virtual BOOL IsFullScreenSetting() { return GetProfileInt("Window", "FullScreen", 0) != 0; }
    virtual void ReadStartupSettings();
    virtual int GetUserFolder(CStringA& path, BOOL create);
    virtual void OnNoBrowser(const char*) {}
    // Opens a file or an address with the program the shell associates with
    // it: 1 when opened; 0 after OnNoBrowser when no program is associated.
    int OpenWithShell(const char* path);
    void OnSocketNotify(const SGameNotice& notice) override;
    virtual void OnLoginNotify(const SGameNotice& notice);
    virtual void DispatchServerEvent(const SGameNotice& notice);
    virtual void OnConnectionLost(int value);
    // A failure with two code numbers ends the session (the client posts
    // its fatal warning); the framework does nothing.
    virtual void ReportFatalCode(int a, int b);
    virtual void OnServerFailure(int nEvent, int value);
    // Shows the start-up failure of a code and ends start-up.
    virtual void ReportStartupError(DWORD code);
    // What the failing start-up step was reading or making (a file's path, a
    // resource's name), set by the step before its failure is reported: the
    // failure's log line names it. Cleared by StartupFailureText.
    void SetStartupFailure(const CStringA& what) { m_strStartupFailure = what; }
    const CStringA& GetStartupFailure() const { return m_strStartupFailure; }
    // "<role> <file> is missing" when it is not there; "... cannot be
    // opened: <the system's reason>" when it cannot be reached (a folder on
    // its way that cannot be read, a file in place of a folder); "... is a
    // folder, not a file"; else "... cannot be read or is damaged". The file
    // (a game path) as the system names it.
    static CStringA DescribeFileFailure(const char* role, const std::string& file);
    // As DescribeFileFailure for a file that is missing, a folder, empty or
    // cannot be opened ("... is empty" for an empty one); empty for a file
    // that opens and holds bytes.
    static CStringA DescribeUnusableFile(const char* role, const std::string& file);
    // The log line's text of a start-up failure: the code, then what failed.
    CStringA StartupFailureText(DWORD code);
    // Once set, the program ends with a failure status (ExitInstance answers
    // 1 where the loop would answer 0): start-up did not complete.
    void NoteStartupFailed() { m_bStartupFailed = TRUE; }
    BOOL HasStartupFailed() const { return m_bStartupFailed; }

    // A modal run loop: the class library's loop body until the main window
    // is gone, with the idle work of modal loops (no frame step). With
    // keepNetwork 0 the network tick is off meanwhile. 0 when WM_QUIT came.
    int RunModal(BOOL keepNetwork);
    const CStringA& GetWebCommandAddress() const { return m_strWebCommandAddress; }
    // The system information report's lines as the frame receives them.
    void AddReportLine(LPCWSTR line) { m_arrReportLines.Add(CString(line)); }
    const CStringArray& GetReportLines() const { return m_arrReportLines; }
    void ClearReportLines() { m_arrReportLines.RemoveAll(); }
    // Empties the line list and starts the collector, which posts its
    // lines to the window as message: 1 when it started.
    int RequestSystemInfo(HWND window, UINT message);
    // The machine the report describes (this machine's files by default).
    void SetSystemProbe(std::shared_ptr<ISystemProbe> probe) { m_systemProbe = std::move(probe); }

    // Setters of the login and game phases.
    void SetGamePhase(int refused, int value);
    void SetCharacterInGame(int inGame);
    void BeginGameConnect();
    void ResetGamePhase();
    void BeginConnect();
    void BeginVersionCheck();
    void AcceptLogin();
    void ResetConnection();
    int LeavePhase();
    // Sets the login state when state is 2 to 7 and above the current one.
    void RaiseLoginState(int state) { GetSession().RaiseLoginState(state); }

    // ---- login-phase services (loginservices.cpp, worldlist.cpp) ----
    // Version checks: the update list keyed by the product code.
    int QueueVersionCheck(const CCheckVerInfoArray& pairs);
    int QueueVersionCheckOne(DWORD key2);
    CVersionUpdateInfo* FindVersionUpdate(DWORD key1, DWORD key2);
    void DropVersionUpdates();
    // Login notice 34: advances the record of its two keys by the status.
    void OnVersionUpdateNotice(int status, const CVersionNotifyObj* notice);
    // World list.
    CWorldInfo* StoreWorldEntry(const CWorldInfo& entry);
    int ResetWorldList(int count);
    const CWorldInfoArray& GetWorldList() { return GetSession().GetWorldList(); }
    // The login server: the defaults, or the saved login site's "host:port".
    void GetLoginServer(CStringA& host, int& port);
    // Web requests: one current, finished ones parked until their worker ends.
    int StartWebRequest(PFN_WEBREQUEST_DONE completion);
    void EndWebRequest(int result);
    void ReapWebRequests();
    void DropWebRequests();
    int OnWebRequestMessage(WPARAM kind, LPARAM data);
    BOOL IsWebRequestDone();
    BOOL IsWebRequestCancelled() { return FALSE; }
    INT_PTR GetParkedWebRequestCount() const { return m_listFinishedRequests.GetCount(); }
    BOOL HasWebRequest() const { return m_pWebRequest != nullptr; }
    int SendAccountListRequest(const char* account, const char* password);
    int SendReadMessagesRequest();
    int GetWebResult() const { return m_nWebResult; }
    int GetWebSecondary() const { return m_nWebSecondary; }
    const CAccountInfoArray& GetAccountList() { return GetSession().GetSignInAccounts(); }
    const CAccountInfoArray& GetAccountMessages() { return GetSession().GetSignInNotices(); }
    // Server text: 8192 bytes and a terminating zero.
    int AllocServerText();
    void FreeServerText();
    void AppendServerText(const void* data, int length);
    int SplitServerText(CArray<CStringA, const CStringA&>& lines);
    int GetServerTextLength() const { return m_nServerTextLength; }
    // The server text (system code page); empty without one.
    CStringA GetServerText() const;
    // The GM report's copy of the recent chat: the 65536 text bytes of the
    // recent-chat buffer into the snapshot buffer; 0 when either is missing.
    int SnapshotRecentChat();
    const BYTE* GetRecentChatSnapshot() const { return m_pChatSnapshot; }

    // Chat buffers: three zero-filled blocks; false when out of memory.
    bool AllocChatBuffers();
    void FreeChatBuffers();

    UINT GetCodePage() const { return m_nCodePage; }
    // Sets the application's code page and passes it to the regional
    // services, the data files' region and the sockets.
    void SetCodePage(UINT codePage);
    const CStringA& GetProductName() const { return m_strProductName; }
    BOOL IsMultiInstance() const { return m_bMultiInstance; }
    int GetConnectionState() { return GetSession().GetConnectionState(); }
    BOOL IsConnectionFailed() { return GetSession().IsConnectionFailed(); }
    int GetLoginState() { return GetSession().GetLoginState(); }
    int GetGamePhaseState() { return GetSession().GetGamePhaseState(); }
    int GetGamePhaseValue() { return GetSession().GetGamePhaseValue(); }
    DWORD GetNetworkInterval() const { return m_dwNetworkInterval; }
    void SetNetworkInterval(DWORD interval, DWORD base)
    {
        m_dwNetworkInterval = interval;
        m_dwNetworkBase = base;
    }

    // The state the lower layers share while the application runs (code
    // page, data region, message maps, option record ...).
    CDataContext& GetDataContext() { return m_dataContext; }

protected:
    // The application clock: the frame step's and the network tick's time;
    // it keeps the timer resolution raised for the life of the application.
    DWORD GetClockTime() const override { return m_clock.GetClockTime(); }

    // First, so that it is current before the other members start and
    // outlives them.
    CDataContext m_dataContext;
    UINT m_nCodePage;
    DWORD m_dwClientVersion = 0;
    CStringA m_strProductName;
    CMutexObject m_instanceMutex;
    BOOL m_bMultiInstance = FALSE;
    BOOL m_bLocalMachineNpa = FALSE;
    CStringA m_strStartupFailure;
    BOOL m_bStartupFailed = FALSE;
    DWORD m_dwLatencyLimit = 60;
    CStringA m_strWebCommandAddress;
    DWORD m_dwNetworkInterval = 0;
    DWORD m_dwNetworkBase = 0;
    DWORD m_dwKeepAliveInterval = 0;
    DWORD m_dwLastKeepAlive = 0;
    CVersionUpdateInfoList* m_pVersionUpdates = nullptr;
    BYTE* m_pServerText = nullptr;
    int m_nServerTextLength = 0;
    int m_nSceneValue1 = 0;
    int m_nSceneValue2 = 0;
    CStringA m_strSceneText;
    int m_nSceneValue3 = 0;
    short m_nSceneValue4 = 0;
    BYTE* m_pRecentChat = nullptr;
    BYTE* m_pChatSnapshot = nullptr;
    BYTE* m_pChatExtra = nullptr;
    int m_nChatExtraLength = 0;
    CCallHttpsRequest* m_pWebRequest = nullptr;
    int m_nWebResult = 0;
    int m_nWebSecondary = 0;
    CPtrList m_listFinishedRequests{10};
    int m_nRegionValue = 0;
    CDWordArray m_arrMessageIds;
    CStringArray m_arrReportLines;
    std::shared_ptr<ISystemProbe> m_systemProbe;
    CAppClock m_clock;
    int m_nAccountExtra = 0;

private:
    static int OnAccountListDone(int kind, CCallHttpsRequest* request);
    static int OnReadMessagesDone(int kind, CCallHttpsRequest* request);
    // Stores the failure of a finished request; false for kind 0.
    bool FailWebRequest(int kind, CCallHttpsRequest* request);

private:
    // Last: GetCodePageOfApp reads this application while its members live.
    CCurrentRegistration<CMMORPGBaseApp> m_currentBase{this};
};

// The application's code page (the socket asks for it).
UINT GetCodePageOfApp();
