// The start-up scenes' fixture: the game window fixture with an application
// object that answers the start-up scenes (active, windowed, the device, a
// main frame window and the connection to close) and the services of the
// road (the login profile), the road's real session on a socket that a test
// may connect to the test game server, the window settings of a screen size
// and a frame that records the scene requests.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include <unistd.h>

#include "../ui/window_fixture.h"
#include "common/hostregistration.h"
#include "data/datacontext.h"
#include "data/gamecore.h"
#include "data/mempack.h"
#include "framework/gameframe.h"
#include "game/lists/itemdatatable.h"
#include "item_data.h"
#include "net/protocol/rysocket.h"
#include "net/tern/tern_log.h"
#include "net/tern/tern_tcp.h"
#include "startup/startuphost.h"
#include "startup/startupservices.h"
#include "startup/startupsession.h"
#include "testserver.h"
#include "world_map.h"
#include "world/field/rymap.h"
#include "user/mfc_winapp.h"
#include "win32/timeapi.h"

namespace startuptest {

class CTestStartupApp : public CWinApp, public IStartupHost, public IStartupServices {
public:
    void BeginDisconnect() override { ++disconnects; }
    BOOL FinishDisconnect() override { return closed; }
    void SetCurrentMovieWindow(CWnd* window) override { movieWindow = window; }
    CWnd* GetCurrentMovieWindow() override { return movieWindow; }
    BOOL IsAppActive() override { return active; }
    BOOL IsAppWindowed() override { return windowed; }
    CWnd* GetMainFrameWindow() override { return mainFrame; }
    C3DDevice* GetStartupDevice() override { return device; }
    void ResetSessionData() override {}
    void KeepConnectionAlive(BOOL) override {}
    int EnterCharacterField() override { return fieldScene; }

    // The application's services of the road: the start-up scenes' own
    // tests drive the windows and the file reading; the version check and
    // the sign-in run against the test servers in the application's tests.
    BOOL ReadClientVersion(DWORD*) override { return FALSE; }
    DWORD GetProductCode() override { return 0; }
    void GetLoginServer(CStringA& host, int& port) override
    {
        host = "127.0.0.1";
        port = 0;
    }
    BOOL PrepareVersionCheck(const CCheckVerInfoArray&) override { return FALSE; }
    BOOL IsClientUpdateReceived() override { return FALSE; }
    CStringA GetInformationText() override { return CStringA(); }
    void SplitInformationPages(CArray<CStringA, const CStringA&>& pages) override { pages.RemoveAll(); }
    void DropVersionCheck() override {}
    int StartWebSignIn() override { return -201; }
    int StartNoticeAck() override { return -201; }
    BOOL HasWebCommand() override { return FALSE; }
    BOOL IsWebCommandFinished() override { return FALSE; }
    int GetWebError() override { return 0; }
    int GetWebDetail() override { return 0; }
    void DropWebCommand() override {}
    BOOL OpenWebPage(int) override { return FALSE; }
    CStringA GetProfileAccountId() override { return profileAccount; }
    CStringA GetProfilePassword() override { return profilePassword; }
    void SetProfileAccountId(const char* account) override { profileAccount = account; }
    void SetProfilePassword(const char* password) override { profilePassword = password; }
    DWORD GetLastAccountNumber() override { return lastAccount; }
    void SetLastAccountNumber(DWORD number) override { lastAccount = number; }
    DWORD GetLastWorldId() override { return lastWorld; }
    void SetLastWorldId(DWORD id) override { lastWorld = id; }
    DWORD GetLastCharacterId() override { return lastCharacter; }
    void SetLastCharacterId(DWORD id) override { lastCharacter = id; }
    void SaveLoginProfile() override { ++profileSaves; }
    BOOL IsShowRealUsers() override { return FALSE; }
    BOOL IsLockedWorldEnabled() override { return FALSE; }

    int disconnects = 0;
    BOOL closed = FALSE;
    CWnd* movieWindow = nullptr;
    BOOL active = TRUE;
    BOOL windowed = TRUE;
    CWnd* mainFrame = nullptr;
    C3DDevice* device = nullptr;
    CStringA profileAccount, profilePassword;
    DWORD lastAccount = 0, lastWorld = static_cast<DWORD>(-1);
    DWORD lastCharacter = 0;
    int profileSaves = 0;
    int fieldScene = 11;
    CHostRegistration<IStartupHost> registration{this};
    CHostRegistration<IStartupServices> servicesRegistration{this};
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
        CDataContext::Current().SetGameCore(&core_);
        // Logged in to the game server with a limit of three characters, on
        // a world map that knows one town.
        session_.SetGamePhase(FALSE, 0);
        session_.GetLoginValues().wLoginValue = 3;
        datagen::MapField town;
        town.name = u"Harbour Town";
        town.kind = 1;
        town.id = 200;
        const datagen::Bytes fields = datagen::MakeFieldContent({town});
        CMemPack pack(fields.data(), static_cast<DWORD>(fields.size()));
        ASSERT_TRUE(map_.ReadFields(pack));
        savedClient_ = CGameWindowSettings::Current().m_rcClient;
        SetScreen(1280, 600);
    }
    void TearDown() override
    {
        platform::SetClockSource(nullptr);
        CGameWindowSettings::Current().m_rcClient = savedClient_;
        app_.reset();
        if (connected_) {
            server_.Stop();
            socket_.Shutdown();
            tern_set_log_sink(nullptr, nullptr);
        }
        Base::TearDown();
    }
    static void SetScreen(int width, int height)
    {
        CGameWindowSettings::Current().m_rcClient = RECT{0, 0, width, height};
    }

    // Time from the test's clock from now on.
    void UseManualClock() { platform::SetClockSource(&clock_); }

    // The item table the session looks items up in holds these entries.
    void LoadItems(const std::vector<datagen::ItemDataEntry>& entries)
    {
        const datagen::Bytes file = datagen::MakeItemDataFile(entries);
        items_.FreeIdData();
        ASSERT_TRUE(items_.LoadImage(file.data(), file.size()));
    }
    // Connects the session's socket on loopback to the test game server,
    // so that the session's requests are sent; without it every request is
    // refused.
    void ConnectGameSocket()
    {
        tern_set_log_sink([](void*, const char*, int) {}, nullptr);
        ASSERT_EQ(tern_initialize(nullptr), 0);
        ASSERT_TRUE(socket_.Init());
        connected_ = true;
        ASSERT_TRUE(server_.Start());
        ASSERT_EQ(socket_.Connect("127.0.0.1", server_.Port(), CVESKOnlineGameBaseSocket::MODE_GAME), 0);
        ASSERT_TRUE(PollSocket([&] { return socket_.IsConnectedNotified() && server_.HasClient(); }));
    }
    // The requests the server received, in order: category * 100 + subtype,
    // and the id the request carries after its serial (0 with none).
    std::vector<std::pair<int, DWORD>> SentRequests()
    {
        std::vector<std::pair<int, DWORD>> out;
        if (!connected_) return out;
        std::vector<testserver::Bytes> pending;
        if (socket_.GetBatch() && socket_.GetBatchUsed() > 0) {
            EXPECT_TRUE(testserver::UnpackRecord(socket_.GetBatch(), socket_.GetBatchUsed(), pending));
        }
        const std::size_t expected = delivered_ + pending.size();
        if (!pending.empty()) {
            EXPECT_TRUE(socket_.Flush());
            EXPECT_TRUE(PollSocket([&] { return server_.Messages().size() >= expected; }));
        }
        delivered_ = server_.Messages().size();
        for (const testserver::Bytes& m : server_.Messages()) {
            if (m.size() < 2) continue;
            DWORD id = 0;
            if (m.size() >= 8) id = DWORD(m[4]) << 24 | DWORD(m[5]) << 16 | DWORD(m[6]) << 8 | DWORD(m[7]);
            out.emplace_back(m[0] * 100 + m[1], id);
        }
        return out;
    }
    template <class Done>
    bool PollSocket(Done done)
    {
        for (int i = 0; i < 3000 && !done(); ++i) {
            socket_.Poll(1);
            usleep(1000);
        }
        return done();
    }

    std::unique_ptr<CTestStartupApp> app_;
    platform::ManualClock clock_{1000};
    RECT savedClient_{};
    // The session of the road, on a socket, an item table and a world map
    // of the test's own.
    CGameCore core_;
    CItemDataTable items_;
    CRyMap map_;
    CRySocket socket_;
    testserver::CTestGameServer server_;
    bool connected_ = false;
    std::size_t delivered_ = 0;
    CStartupSession session_{&socket_, &items_, &map_};
};

}  // namespace startuptest
