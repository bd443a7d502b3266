// The start-up scenes' fixture: the game window fixture with an application
// object that answers the start-up scenes (active, windowed, the device, a
// main frame window and the connection to close), the window settings of a
// screen size and a frame that records the scene requests.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "../ui/window_fixture.h"
#include "framework/gameframe.h"
#include "common/hostregistration.h"
#include "startup/startuphost.h"
#include "user/mfc_winapp.h"
#include "win32/timeapi.h"

namespace startuptest {

class CTestStartupApp : public CWinApp, public IStartupHost {
public:
    void BeginDisconnect() override { ++disconnects; }
    BOOL FinishDisconnect() override { return closed; }
    void SetCurrentMovieWindow(CWnd* window) override { movieWindow = window; }
    CWnd* GetCurrentMovieWindow() override { return movieWindow; }
    BOOL IsAppActive() override { return active; }
    BOOL IsAppWindowed() override { return windowed; }
    CWnd* GetMainFrameWindow() override { return mainFrame; }
    C3DDevice* GetStartupDevice() override { return device; }
    // The login road: the start-up scenes' own tests drive the windows and
    // the file reading; the road itself runs against the test login server
    // in the application's tests.
    int GetLoginConnectionState() override { return 0; }
    BOOL IsLoginConnectionFailed() override { return FALSE; }
    void BeginLoginConnect() override {}
    BOOL ReadLoginClientVersion(DWORD*) override { return FALSE; }
    BOOL PrepareVersionCheck(const CCheckVerInfoArray&) override { return FALSE; }
    BOOL ConnectLoginServer(int*) override { return FALSE; }
    BOOL SendVersionCheck(const CCheckVerInfoArray&) override { return FALSE; }
    int GetVersionState() override { return 0; }
    BOOL IsClientUpdateReceived() override { return FALSE; }
    CStringA GetInformationText() override { return CStringA(); }
    void SplitInformationPages(CArray<CStringA, const CStringA&>& pages) override { pages.RemoveAll(); }
    void DropVersionCheck() override {}
    UINT GetTextCodePage() override { return 932; }
    int GetItemAppearancePart(LONG itemId) override
    {
        for (const auto& [item, part] : itemParts)
            if (item == itemId) return part;
        return 255;
    }
    BOOL HasItemRecord(LONG itemId) override
    {
        for (const auto& [item, part] : itemParts)
            if (item == itemId) return TRUE;
        return FALSE;
    }
    BOOL IsFirstInformationVisit() override { return firstInformationVisit; }
    void EndFirstInformationVisit() override { firstInformationVisit = FALSE; }
    CStringA GetProfileAccountId() override { return profileAccount; }
    CStringA GetProfilePassword() override { return profilePassword; }
    void SetProfileAccountId(const char* account) override { profileAccount = account; }
    void SetProfilePassword(const char* password) override { profilePassword = password; }
    void SetLoginStrings(const char* account, const char* password) override
    {
        loginAccount = account;
        loginPassword = password;
    }
    void ClearFirstAccountVisit() override { firstAccountVisit = FALSE; }
    // The account and world steps of the road run in the application's
    // tests; here the world dialog shows the worlds it is given.
    BOOL TakeFirstAccountVisit() override { return FALSE; }
    int StartWebSignIn() override { return -201; }
    int StartNoticeAck() override { return -201; }
    BOOL HasWebCommand() override { return FALSE; }
    BOOL IsWebCommandFinished() override { return FALSE; }
    int GetWebError() override { return 0; }
    int GetWebDetail() override { return 0; }
    void DropWebCommand() override {}
    const CArray<CAccountInfo, const CAccountInfo&>& GetSignInAccounts() override { return accounts; }
    const CArray<CAccountInfo, const CAccountInfo&>& GetSignInNotices() override { return notices; }
    void ClearNoticeList() override { notices.RemoveAll(); }
    void SetChosenAccount(const CAccountInfo& account) override { chosen = account; }
    const CAccountInfo& GetChosenAccount() override { return chosen; }
    DWORD GetAccountNumber() override { return chosen.GetAccountNumber(); }
    DWORD GetWorldListKey() override { return chosen.GetWorldListKey(); }
    BOOL IsBalanceCheckOff() override { return FALSE; }
    BOOL OpenWebPage(int) override { return FALSE; }
    DWORD GetLastAccountNumber() override { return lastAccount; }
    void SetLastAccountNumber(DWORD number) override { lastAccount = number; }
    DWORD GetLastWorldId() override { return lastWorld; }
    void SetLastWorldId(DWORD id) override { lastWorld = id; }
    void ResetSessionData() override {}
    BOOL RequestWorldList() override { return FALSE; }
    const CWorldInfoArray& GetLoginWorldList() override { return worlds; }
    BOOL IsShowRealUsers() override { return FALSE; }
    BOOL IsLockedWorldEnabled() override { return FALSE; }
    void SetGameServer(const char*, int) override {}
    void SetWorldName(const WCHAR*) override {}
    BOOL ConnectGameServer(int*) override { return FALSE; }
    int GetGameConnectionState() override { return 0; }
    BOOL SendGameLogin() override { return FALSE; }
    int GetGameLoginState() override { return 0; }
    int GetGameLoginResult() override { return 0; }
    // The character requests are recorded; each is refused while
    // refuseSends is set.
    BOOL SendCharaListRequest() override { return Sent(10 * 100 + 3, 0); }
    BOOL SendCharaMakingRequest() override { return Sent(10 * 100 + 5, 0); }
    BOOL SendCharaCreate(const SCharaCreateRecord& record) override
    {
        created = record;
        return Sent(10 * 100 + 1, 0);
    }
    BOOL SendCharaDelete(DWORD id) override { return Sent(10 * 100 + 4, id); }
    BOOL SendCharaSelect(DWORD id) override { return Sent(10 * 100 + 2, id); }
    int GetCharacterLimit() override { return characterLimit; }
    DWORD GetLastCharacterId() override { return lastCharacter; }
    void SetLastCharacterId(DWORD id) override { lastCharacter = id; }
    void SaveLoginProfile() override { ++profileSaves; }
    void SetCurrentCharacterName(const WCHAR* name) override { characterName = name ? name : u""; }
    void MarkCharacterInGame() override { ++inGame; }
    int EnterCharacterField() override { return fieldScene; }
    CString GetPlaceName(DWORD placeId) override { return placeId == 200 ? CString(u"Harbour Town") : CString(); }
    CString GetNationName(int nation) override { return nation == 1 ? CString(u"North") : CString(); }
    CString GetJobName(int job) override { return job == 1 ? CString(u"Sailor") : CString(); }
    BOOL Sent(int request, DWORD id)
    {
        if (refuseSends) return FALSE;
        sent.emplace_back(request, id);
        return TRUE;
    }

    int disconnects = 0;
    BOOL closed = FALSE;
    CWnd* movieWindow = nullptr;
    BOOL active = TRUE;
    BOOL windowed = TRUE;
    CWnd* mainFrame = nullptr;
    C3DDevice* device = nullptr;
    std::vector<std::pair<LONG, int>> itemParts;
    BOOL firstInformationVisit = TRUE;
    BOOL firstAccountVisit = TRUE;
    CStringA profileAccount, profilePassword, loginAccount, loginPassword;
    CArray<CAccountInfo, const CAccountInfo&> accounts, notices;
    CAccountInfo chosen;
    DWORD lastAccount = 0, lastWorld = static_cast<DWORD>(-1);
    CWorldInfoArray worlds;
    BOOL refuseSends = FALSE;
    std::vector<std::pair<int, DWORD>> sent;
    SCharaCreateRecord created;
    int characterLimit = 3;
    DWORD lastCharacter = 0;
    int profileSaves = 0;
    CString characterName;
    int inGame = 0;
    int fieldScene = 11;
    CHostRegistration<IStartupHost> registration{this};
};

// A frame that keeps the scene requests instead of switching.
class CRecordingFrame : public CGameMainFrame {
public:
    int OnSceneNotify(CGameScene*, int flag, int a, int) override
    {
        if (flag == 0) requests.push_back(a);
        return 1;
    }
    std::vector<int> requests;
};

template <class Base>
class StartupFixture : public Base {
protected:
    void SetUp() override
    {
        Base::SetUp();
        if (this->HasFatalFailure() || this->IsSkipped()) return;
        app_ = std::make_unique<CTestStartupApp>();
        app_->device = &this->device_;
        savedClient_ = CGameWindowSettings::Current().m_rcClient;
        SetScreen(1280, 600);
    }
    void TearDown() override
    {
        platform::SetClockSource(nullptr);
        CGameWindowSettings::Current().m_rcClient = savedClient_;
        app_.reset();
        Base::TearDown();
    }
    static void SetScreen(int width, int height)
    {
        CGameWindowSettings::Current().m_rcClient = RECT{0, 0, width, height};
    }

    // Time from the test's clock from now on.
    void UseManualClock() { platform::SetClockSource(&clock_); }

    std::unique_ptr<CTestStartupApp> app_;
    platform::ManualClock clock_{1000};
    RECT savedClient_{};
};

}  // namespace startuptest
