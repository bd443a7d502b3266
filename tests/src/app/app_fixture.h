// A client application on a generated data tree in a temporary folder, with
// message boxes recorded, process exit turned into an exception and the game
// clock under the test's control. Windows are records of the window manager
// (no display backend), the device the recording Direct3D device.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/services/gameresources.h"
#include "app/mainframe.h"
#include "app/ryonlineapp.h"
#include "d3d9/d3d9_sim.h"
#include "datagen.h"
#include "engine3d/device/device.h"
#include "net/tern/tern_tcp.h"
#include "scenes/fieldscenes.h"
#include "testserver.h"
#include "mfc/resource.h"
#include "test_support.h"
#include "backend/backend.h"
#include "user/backend.h"
#include "win32/winbase.h"

// Draws of the device's last presented frame that read the vertex buffer;
// -1 before the first frame.
inline int DrawsReading(C3DDevice& device, IUnknown* vertices)
{
    const auto& frames = d3d9sim::GetRecorder(device.GetDevice())->Completed();
    if (frames.empty()) return -1;
    const std::uint32_t id = d3d9sim::ObjectId(vertices);
    int n = 0;
    for (const auto& d : frames.back().draws)
        if (!d.streams.empty() && d.streams[0].buffer == id) ++n;
    return n;
}

// Records the start-up steps and refuses the one it is told to.
class CRecordingApp : public CRyOnlineApp {
public:
    BOOL OnStartupStep(EStartupStep step) override
    {
        steps.push_back(step);
        return step != refuse;
    }
    // The operator's log lines from the start on (the application hears
    // them itself: its registration is the newest).
    void OnStartupLogLine(const char* line) override
    {
        logLines.emplace_back(line);
        CRyOnlineApp::OnStartupLogLine(line);
    }
    bool LogHas(const std::string& part) const
    {
        for (const std::string& line : logLines)
            if (line.find(part) != std::string::npos) return true;
        return false;
    }
    std::vector<EStartupStep> steps;
    EStartupStep refuse = static_cast<EStartupStep>(-1);
    std::vector<std::string> logLines;
};

class AppTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The middleware with room for a test server's context as well as
        // the client's, before the client starts it with room for its own.
        if (!tern_is_initialized()) {
            ASSERT_EQ(tern_initialize(nullptr), 0);
        }
        // The program registers the game's resources at its start.
        RegisterGameResources();
        std::string error;
        ASSERT_TRUE(datagen::WriteDataTree(dir.path(), error)) << error;
        // A window of 800 x 600 (without an entry the client starts full
        // screen); a test that writes a profile of its own chooses again.
        dir.Write("RyOnline.ini", "[window]\nselect_device=0,0,800,600,22,1\n");
        // Every client process starts with the program as its resource module.
        AfxSetResourceHandle(GetModuleHandleA(nullptr));
        std::filesystem::create_directories(dir / "locks");
    }
    void TearDown() override
    {
        if (fieldServer) {
            if (app && app->GetGameSocket()) app->GetGameSocket()->Close();
            fieldServer->Stop();
        }
        Shutdown();
        AfxSetResourceHandle(GetModuleHandleA(nullptr));
    }

    // InitInstance; the start-up message is then waiting in the queue.
    BOOL Init()
    {
        ChooseDeviceBackend(drawsPixels);
        app = std::make_unique<CRecordingApp>();
        exited = false;
        app->refuse = refuse;
        return app->InitInstance();
    }
    // Dispatches every waiting message (the start-up message among them).
    void Pump()
    {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                quit = true;
                continue;
            }
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    // Whether the device rasterises what the client draws (through OpenGL on
    // the software renderer), for a test that reads the pixels back; the
    // other tests check the recorded draws and skip the rasteriser, which
    // costs most of a frame under the sanitizers. Set before Init.
    bool drawsPixels = false;
    // The backend of the next device the client makes: the one the test run
    // asks for (RYO_D3D9_BACKEND, else OpenGL) when pixels are read, else
    // the recording device that draws nothing.
    static void ChooseDeviceBackend(bool pixels)
    {
        static const std::optional<std::string> asked = []() -> std::optional<std::string> {
            const char* value = std::getenv("RYO_D3D9_BACKEND");
            if (!value || std::string(value) == "null") return std::nullopt;
            return std::string(value);
        }();
        if (!pixels)
            ::setenv("RYO_D3D9_BACKEND", "null", 1);
        else if (asked)
            ::setenv("RYO_D3D9_BACKEND", asked->c_str(), 1);
        else
            ::unsetenv("RYO_D3D9_BACKEND");
    }
    // Started and running scene 1.
    void Start()
    {
        ASSERT_TRUE(Init());
        Pump();
        ASSERT_NE(GetMainFrame(), nullptr);
        ASSERT_TRUE(GetMainFrame()->IsStarted());
    }
    // One idle pass at count 3 after ms milliseconds.
    void Frame(DWORD ms = 16)
    {
        clock.Advance(ms);
        app->OnIdle(3);
    }
    // Destroys the main window and runs ExitInstance; the application object
    // (and what it owns) stays until Shutdown.
    void Exit()
    {
        if (!app || exited) return;
        if (app->m_pMainWnd && app->m_pMainWnd->m_hWnd) app->m_pMainWnd->DestroyWindow();
        app->m_pMainWnd = nullptr;
        app->ExitInstance();
        exited = true;
    }
    void Shutdown()
    {
        if (!app) return;
        Exit();
        app.reset();
        exited = false;
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {}
        // A client started again starts as a new process would.
        AfxSetResourceHandle(GetModuleHandleA(nullptr));
    }
    // Connects the game socket to a test game server of the fixture that
    // answers nothing (for tests without a server of their own).
    void ConnectField()
    {
        fieldServer = std::make_unique<testserver::CTestGameServer>();
        ASSERT_TRUE(fieldServer->Start());
        CRySocket& socket = *app->GetGameSocket();
        ASSERT_EQ(socket.Connect("127.0.0.1", fieldServer->Port(), CVESKOnlineGameBaseSocket::MODE_GAME), 0);
        for (int i = 0; i < 3000 && !(socket.IsConnectedNotified() && fieldServer->HasClient()); ++i) {
            socket.Flush();
            socket.Poll(1);
            usleep(1000);
        }
        ASSERT_TRUE(socket.IsConnectedNotified());
    }
    // The field server pushes a message; the game socket is polled until
    // done() holds (the client handled it) or about three seconds passed.
    template <typename Done>
    ::testing::AssertionResult PushNotice(const testserver::Bytes& message, Done done)
    {
        if (!fieldServer || !fieldServer->Push({message})) return ::testing::AssertionFailure() << "not pushed";
        CRySocket& socket = *app->GetGameSocket();
        for (int i = 0; i < 3000 && !done(); ++i) {
            socket.Flush();
            socket.Poll(1);
            usleep(1000);
        }
        if (done()) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the client did not handle the pushed message";
    }
    // The client in play on a field scene: the scene is made, sends its
    // field-entry request on the connected game socket and creates its
    // world; the field entered and field ready then come as the server's
    // notices set them. The main scene, or null when it did not get there.
    // field: another generated field of the scene (0: the scene's usual one).
    CMainScene* EnterField(int sceneId, int field = 0)
    {
        // The generated tree's field of the scene's kind: the town, the open
        // sea, its building and its harbour.
        const int fields[] = {200, 100, 201, 202};
        if (sceneId >= 11 && sceneId <= 14 && field == 0) field = fields[sceneId - 11];
        // A test that placed the player in that field already keeps its
        // previous field.
        if (field != 0 && app->GetMap().GetAreaId() != field) app->GetMap().SetCurrentField(field);
        if (!app->GetGameSocket()->IsConnectedNotified()) ConnectField();
        GetMainFrame()->RequestScene(sceneId, 0);
        Frame();
        CMainScene* scene = GetMainFrame()->GetMainScene();
        if (!scene) return nullptr;
        Frame();
        scene->SetFieldEnteredFlag();
        scene->SetFieldReadyFlag();
        Frame();
        return scene->GetState() == CMainScene::STATE_PLAYING ? scene : nullptr;
    }
    // Scene 11 with the own character of the id active and loaded on land.
    void EnterLandAs(int ownId)
    {
        Start();
        ASSERT_NE(EnterField(11), nullptr);
        CGameCore& core = app->GetGameCore();
        core.GetMyCharacter()->SetId(ownId);
        core.FindOrCreateCharacter(ownId)->AddStateFlags(CHARA_STATE_ACTIVE | CHARA_STATE_LOADED | CHARA_STATE_ON_LAND |
                                                         CHARA_STATE_LAND_STATUS);
    }
    std::vector<std::string> Boxes() const
    {
        std::vector<std::string> texts;
        for (const auto& box : boxes.shown()) texts.push_back(box.text);
        return texts;
    }
    // A start-up failure box: its first line is the message with its code,
    // the lines under it name what failed.
    std::string BoxCode() const
    {
        const std::string box = Boxes().at(0);
        return box.substr(0, box.find('\n'));
    }
    std::string BoxCause() const
    {
        const std::string box = Boxes().at(0);
        const auto line = box.find('\n');
        return line == std::string::npos ? std::string() : box.substr(line + 1);
    }

    testsupport::TempDir dir;
    testsupport::ScopedProgramFolder folder{dir.path()};
    testsupport::FakeClock clock{1000};
    testsupport::MessageBoxRecorder boxes;
    // Named mutexes of this test only: test programs run side by side.
    platform::ScopedBackendChange locks{[this](platform::Backend& b) { b.mutexFolder = (dir / "locks").string(); }};
    std::unique_ptr<CRecordingApp> app;
    std::unique_ptr<testserver::CTestGameServer> fieldServer;
    EStartupStep refuse = static_cast<EStartupStep>(-1);
    bool quit = false;
    bool exited = false;
};

// The fixture of tests that read the pixels the client draws: its device
// draws through OpenGL.
template <class Fixture>
class DrawingPixels : public Fixture {
protected:
    DrawingPixels() { this->drawsPixels = true; }
};
