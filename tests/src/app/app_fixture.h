// A client application on a generated data tree in a temporary folder, with
// message boxes recorded, process exit turned into an exception and the game
// clock under the test's control. Windows are records of the window manager
// (no display backend), the device the recording Direct3D device.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/gameresources.h"
#include "app/mainframe.h"
#include "app/ryonlineapp.h"
#include "d3d9/d3d9_sim.h"
#include "datagen.h"
#include "engine3d/device.h"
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
    std::vector<EStartupStep> steps;
    EStartupStep refuse = static_cast<EStartupStep>(-1);
};

class AppTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The program registers the game's resources at its start.
        RegisterGameResources();
        std::string error;
        ASSERT_TRUE(datagen::WriteDataTree(dir.path(), error)) << error;
        // Every client process starts with the program as its resource module.
        AfxSetResourceHandle(GetModuleHandleA(nullptr));
        std::filesystem::create_directories(dir / "locks");
    }
    void TearDown() override
    {
        Shutdown();
        AfxSetResourceHandle(GetModuleHandleA(nullptr));
    }

    // InitInstance; the start-up message is then waiting in the queue.
    BOOL Init()
    {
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
    std::vector<std::string> Boxes() const
    {
        std::vector<std::string> texts;
        for (const auto& box : boxes.shown()) texts.push_back(box.text);
        return texts;
    }

    testsupport::TempDir dir;
    testsupport::ScopedProgramFolder folder{dir.path()};
    testsupport::FakeClock clock{1000};
    testsupport::MessageBoxRecorder boxes;
    // Named mutexes of this test only: test programs run side by side.
    platform::ScopedBackendChange locks{[this](platform::Backend& b) { b.mutexFolder = (dir / "locks").string(); }};
    std::unique_ptr<CRecordingApp> app;
    EStartupStep refuse = static_cast<EStartupStep>(-1);
    bool quit = false;
    bool exited = false;
};
