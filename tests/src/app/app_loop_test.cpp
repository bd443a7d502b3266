// The main loop and the frame step: idle counts, the 16 ms frame period
// across the clock wrap, the movie mode, scene requests and switches, and the
// device handling of the frame step and of scene switches.
#include "app_fixture.h"
#include "d3d9/d3d9_sim.h"
#include "data/clientflags.h"
#include "engine3d/models/modeldata.h"
#include "engine3d/models/modelobject.h"
#include "engine3d/core/camera.h"
#include "engine3d/effects/effectpart.h"
#include "engine3d/particles/particlememory.h"
#include "scenes/endscenes.h"
#include "scenes/fieldscenes.h"
#include "scenes/magicmanager.h"
#include "settings/options.h"
#include "ui/windowmanager.h"
#include "startup/startupscenes.h"

namespace {

// Counts the network ticks and frame steps the idle handler runs.
class CCountingApp : public CRecordingApp {
public:
    int StepNetwork() override
    {
        ++network;
        return 1;
    }
    int StepFrame() override
    {
        ++frames;
        return CRecordingApp::StepFrame();
    }
    int network = 0;
    int frames = 0;
};

TEST_F(AppTest, IdleCountsZeroAndOneDoNothingOfOursTwoTicksTheNetworkThreeStepsTheFrame)
{
    auto counting = std::make_unique<CCountingApp>();
    CCountingApp& a = *counting;
    app = std::move(counting);
    struct Row {
        LONG count;
        int network;
        int frames;
        BOOL more;
    };
    const Row rows[] = {{0, 0, 0, TRUE}, {1, 0, 0, TRUE}, {2, 1, 0, TRUE}, {3, 1, 1, FALSE}};
    for (const Row& r : rows) {
        EXPECT_EQ(a.OnIdle(r.count), r.more) << "count " << r.count;
        EXPECT_EQ(a.network, r.network) << "count " << r.count;
        EXPECT_EQ(a.frames, r.frames) << "count " << r.count;
    }
}

TEST_F(AppTest, PumpNeverBlocksWithoutAMessageItSleepsOneMillisecondAndTicksTheNetwork)
{
    auto counting = std::make_unique<CCountingApp>();
    CCountingApp& a = *counting;
    app = std::move(counting);
    const DWORD before = clock.Now();
    a.m_msgCur.message = WM_TIMER;
    EXPECT_TRUE(a.PumpMessage());
    EXPECT_EQ(a.network, 1);
    EXPECT_EQ(clock.Now() - before, 1u);
    EXPECT_EQ(a.m_msgCur.message, 0u);  // counts as an idle message: idling restarts
    PostQuitMessage(0);
    EXPECT_FALSE(a.PumpMessage());
}

TEST_F(AppTest, ModalLoopTimerKeepsTheNetworkTickAndFrameStepRunning)
{
    auto counting = std::make_unique<CCountingApp>();
    CCountingApp& a = *counting;
    app = std::move(counting);
    MSG timer{};
    timer.message = WM_TIMER;
    timer.wParam = 20030114;
    EXPECT_TRUE(a.ProcessMessageFilter(MSGF_MENU, &timer));
    EXPECT_EQ(a.network, 1);
    EXPECT_EQ(a.frames, 1);
    timer.wParam = 7;
    EXPECT_FALSE(a.ProcessMessageFilter(MSGF_MENU, &timer));
    EXPECT_EQ(a.frames, 1);
}

TEST_F(AppTest, ModalRunLoopRunsUntilTheMainWindowIsGoneWithTheNetworkTickOffMeanwhile)
{
    Start();
    Frame();
    const DWORD steps = app->GetFrameStepCount();
    ASSERT_EQ(app->GetNetworkInterval(), 200u);
    // A timer closes the frame after a few idle passes.
    struct Closer {
        static void Close(HWND hwnd, UINT, UINT_PTR id, DWORD)
        {
            KillTimer(hwnd, id);
            EXPECT_EQ(GetApp()->GetNetworkInterval(), 0u);
            PostMessageA(hwnd, WM_CLOSE, 0, 0);
        }
    };
    SetTimer(GetMainFrame()->m_hWnd, 5, 20, &Closer::Close);
    EXPECT_EQ(app->RunModal(FALSE), 1);
    EXPECT_EQ(GetMainFrame(), nullptr);
    EXPECT_EQ(app->GetNetworkInterval(), 200u);
    EXPECT_EQ(app->GetFrameStepCount(), steps);  // modal idle work steps no frame
}

TEST_F(AppTest, FramesRunAtMostEvery16MillisecondsAcrossTheClockWrap)
{
    Start();
    // Out of the logo movie, whose frames run unthrottled.
    GetMainFrame()->RequestScene(3, 0);
    Frame();
    struct Row {
        DWORD start;
        DWORD firstStep;  // ms until the first frame: across the wrap the span counts one less
    };
    for (const Row& r : {Row{5000, 16}, Row{0xFFFFFFF8u, 17}, Row{0xFFFFFFF0u, 17}}) {
        clock.Set(r.start);
        app->ResetFrameTime();
        const DWORD before = app->GetFrameStepCount();
        Frame(r.firstStep - 1);
        EXPECT_EQ(app->GetFrameStepCount(), before) << std::hex << r.start;
        Frame(1);
        EXPECT_EQ(app->GetFrameStepCount(), before + 1) << std::hex << r.start;
        // The next 16 ms count from that frame.
        Frame(15);
        EXPECT_EQ(app->GetFrameStepCount(), before + 1) << std::hex << r.start;
        Frame(1);
        EXPECT_EQ(app->GetFrameStepCount(), before + 2) << std::hex << r.start;
        // A long pause gives one frame, not a burst.
        Frame(1000);
        Frame(0);
        EXPECT_EQ(app->GetFrameStepCount(), before + 3) << std::hex << r.start;
    }
}

TEST_F(AppTest, FrameStepIsOffUntilStartupCompletes)
{
    ASSERT_TRUE(Init());
    Frame(100);
    EXPECT_EQ(app->StepFrame(), 0);
    EXPECT_EQ(app->GetFrameStepCount(), 0u);
}

TEST_F(AppTest, WhileAMoviePlaysEveryIdlePassStepsAndNothingIsPresented)
{
    Start();
    Frame();
    d3d9sim::Recorder* recorder = d3d9sim::GetRecorder(app->GetDevice().GetDevice());
    ASSERT_NE(recorder, nullptr);
    const auto presented = recorder->Current().number;
    app->SetMoviePlaying(TRUE);
    const DWORD before = app->GetFrameStepCount();
    Frame(1);
    Frame(0);
    EXPECT_EQ(app->GetFrameStepCount(), before + 2);
    EXPECT_EQ(recorder->Current().number, presented);
}

// A scene that records what the frame calls.
struct SceneLog {
    int creates = 0, starts = 0, ends = 0, destroys = 0, updates = 0;
    int refuseCreate = 0;
};
SceneLog g_log;

class CLoggingScene : public CBaseScene {
    DECLARE_DYNCREATE(CLoggingScene)
public:
    int Create(C3DDevice* device, CGameMainFrame* frame, int parameter) override
    {
        ++g_log.creates;
        if (g_log.refuseCreate) return 0;
        return CBaseScene::Create(device, frame, parameter);
    }
    void Start(int) override { ++g_log.starts; }
    void End() override { ++g_log.ends; }
    int Destroy() override
    {
        ++g_log.destroys;
        return CBaseScene::Destroy();
    }
    int Update(float) override
    {
        ++g_log.updates;
        return 1;
    }
};
IMPLEMENT_DYNCREATE(CLoggingScene, CBaseScene)

// Scene id 30 is the logging scene.
class CSceneApp : public CRecordingApp {
public:
    CRuntimeClass* GetSceneClass(int id) override
    {
        return id == 30 ? RUNTIME_CLASS(CLoggingScene) : CRecordingApp::GetSceneClass(id);
    }
};

// Counts the frame step's parts as the application's recording seam reports
// them.
class StepRecorder : public IFrameStepRecorder {
public:
    void OnFrameStepPart(EFrameStepPart part) override { ++parts[static_cast<int>(part)]; }
    DWORD parts[5] = {};
};

class SceneTest : public AppTest {
protected:
    StepRecorder steps;
    void SetUp() override
    {
        AppTest::SetUp();
        g_log = SceneLog{};
        app = std::make_unique<CSceneApp>();
        ASSERT_TRUE(app->InitInstance());
        Pump();
        ASSERT_NE(GetMainFrame(), nullptr);
        frame = GetMainFrame();
        Frame();  // scene 1
    }
    CRuntimeClass* Current() const { return frame->GetScene() ? frame->GetScene()->GetRuntimeClass() : nullptr; }

    CMainFrame* frame = nullptr;
};

TEST_F(SceneTest, EveryIdMapsToItsSceneClassAndBase)
{
    struct Row {
        int id;
        const char* name;
        CRuntimeClass* base;
    };
    const Row rows[] = {
        {1, "CLogoMovieScene", RUNTIME_CLASS(CBaseMovieScene)},
        {2, "COpeningMovieScene", RUNTIME_CLASS(CBaseMovieScene)},
        {3, "CStartScene", RUNTIME_CLASS(CPrepareScene)},
        {4, "CStartSelectScene", RUNTIME_CLASS(CPrepareScene)},
        {5, "CStartInfoScene", RUNTIME_CLASS(CPrepareScene)},
        {6, "CAuthScene", RUNTIME_CLASS(CPrepareScene)},
        {7, "CAccountSelectScene", RUNTIME_CLASS(CPrepareScene)},
        {8, "CWorldSelectScene", RUNTIME_CLASS(CPrepareScene)},
        {9, "CLoginWorldScene", RUNTIME_CLASS(CPrepareScene)},
        {10, "CCharaSelectScene", RUNTIME_CLASS(CPrepareScene)},
        {11, "CLandScene", RUNTIME_CLASS(CMainScene)},
        {12, "CSeaScene", RUNTIME_CLASS(CMainScene)},
        {13, "CBuildingScene", RUNTIME_CLASS(CMainScene)},
        {14, "CPortScene", RUNTIME_CLASS(CMainScene)},
        {15, "CEndLogoScene", RUNTIME_CLASS(CBaseScene)},
        {16, "CCreditMovieScene", RUNTIME_CLASS(CBaseMovieScene)},
        {17, "CEndConnectScene", RUNTIME_CLASS(CBaseScene)},
        {18, "CErrorScene", RUNTIME_CLASS(CBaseScene)},
    };
    // The sea scene stands on an open-sea field of the generated world.
    app->GetMap().SetCurrentField(100);
    for (const Row& r : rows) {
        frame->RequestScene(r.id, 0);
        Frame();
        ASSERT_NE(Current(), nullptr) << r.id;
        EXPECT_STREQ(Current()->m_lpszClassName, r.name);
        EXPECT_TRUE(Current()->IsDerivedFrom(r.base)) << r.name;
        // A field scene is not ready before its field is.
        EXPECT_EQ(static_cast<CBaseScene*>(frame->GetScene())->IsReady(), r.base != RUNTIME_CLASS(CMainScene))
            << r.name;
    }
    EXPECT_EQ(app->GetSceneClass(0), nullptr);
    EXPECT_EQ(app->GetSceneClass(19), nullptr);
}

// A model object that counts its draws.
class CCountingModel : public CModelObject {
public:
    void DrawOpaque(C3DDevice* device) override
    {
        ++opaque;
        CModelObject::DrawOpaque(device);
    }
    int opaque = 0;
};

TEST_F(SceneTest, ALandSceneRendersItsRendererEveryFrame)
{
    ASSERT_NE(EnterField(11), nullptr);
    ASSERT_EQ(Current(), RUNTIME_CLASS(CLandScene));
    auto* scene = static_cast<CMainScene*>(frame->GetScene());
    CMainRenderer* renderer = scene->GetRenderer();
    ASSERT_NE(renderer, nullptr);
    C3DDevice& device = app->GetDevice();
    EXPECT_EQ(renderer->GetDevice(), &device);
    EXPECT_EQ(renderer->GetScene(), scene);
    // The generated tree's quad, placed in front of a camera.
    auto* data = static_cast<CModelData*>(app->GetModelResource(0x05000001));
    ASSERT_NE(data, nullptr);
    ASSERT_TRUE(data->IsKindOf(CModelData::GetClassTypeID()));
    CCamera camera;
    device.SetCamera(&camera);
    device.UpdateCamera();
    CCountingModel model;
    model.SetModelData(data);
    D3DXMATRIX at;
    D3DXMatrixTranslation(&at, 0, 0, -50);
    model.SetWorldMatrix(at);
    // Draws of the last presented frame that read the quad's vertices.
    const auto quadDraws = [&] { return DrawsReading(device, data->GetVertexBuffer(0)); };
    for (int frameNumber = 1; frameNumber <= 3; ++frameNumber) {
        ASSERT_EQ(renderer->Add(&model), 1);
        Frame();
        EXPECT_EQ(model.opaque, frameNumber);
        EXPECT_EQ(renderer->GetCount(), 0u);
        EXPECT_EQ(quadDraws(), 1);
    }
    Frame();
    EXPECT_EQ(quadDraws(), 0);
    model.SetModelData(nullptr);
    data->Release();
    device.SetCamera(nullptr);
    // Leaving for another scene takes the renderer with the scene.
    frame->RequestScene(3, 0);
    Frame();
    EXPECT_EQ(Current(), RUNTIME_CLASS(CStartScene));
    Shutdown();
    EXPECT_EQ(d3d9sim::LiveObjectCount(), 0);
}

TEST_F(SceneTest, TheLaterOfTwoRequestsInOneFrameWins)
{
    frame->GetScene()->RequestSceneChange(3, 0);
    frame->GetScene()->RequestSceneChange(4, 7);
    EXPECT_EQ(frame->GetPendingSceneId(), 4);
    Frame();
    EXPECT_EQ(Current(), RUNTIME_CLASS(CStartSelectScene));
    EXPECT_EQ(frame->GetPendingSceneId(), 0);
}

TEST_F(SceneTest, RequestIsAppliedAfterTheUpdateAndTheSameSceneIsRecreated)
{
    frame->RequestScene(30, 5);
    Frame();
    EXPECT_EQ(g_log.creates, 1);
    EXPECT_EQ(g_log.starts, 1);
    EXPECT_EQ(g_log.updates, 0);  // the new scene first updates next frame
    Frame();
    EXPECT_EQ(g_log.updates, 1);
    frame->GetScene()->RequestSceneChange(30, 0);
    Frame();
    EXPECT_EQ(g_log.updates, 2);  // the old scene's last update, then the switch
    EXPECT_EQ(g_log.ends, 1);
    EXPECT_EQ(g_log.destroys, 1);
    EXPECT_EQ(g_log.creates, 2);
    EXPECT_EQ(g_log.starts, 2);
    EXPECT_EQ(Current(), RUNTIME_CLASS(CLoggingScene));
}

TEST_F(SceneTest, KeyWithNoGameWindowFocusedOpensTheChatInput)
{
    CChatWindow* chat = frame->GetChatWindow();
    ASSERT_NE(chat, nullptr);
    chat->ShowWindow(CDxWindow::SHOW_NOACTIVATE);
    struct Row {
        UINT key;
        BOOL enterOnly;
        bool opens;
    };
    const Row rows[] = {
        {'A', FALSE, true},    {VK_SPACE, FALSE, true},   {VK_NUMPAD5, FALSE, true},
        {VK_F1, FALSE, false}, {VK_RETURN, FALSE, false},  // a control character
        {'A', TRUE, false},    {VK_RETURN, TRUE, true},
    };
    const DWORD savedFlags = GetClientFlags().GetFlags();
    Pump();  // the key must be the next message
    for (const Row& r : rows) {
        if (chat->IsActive()) chat->Activate(0);  // the focus back to the game
        Pump();  // what leaving the edit posted goes first: the key must be the next message
        GetClientFlags().Set(CRyOnlineApp::CLIENTFLAG_OPEN_CHAT_WITH_ENTER, r.enterOnly);
        PostMessageA(frame->m_hWnd, WM_KEYDOWN, r.key, 1);
        EXPECT_TRUE(app->PumpMessage());
        EXPECT_EQ(chat->IsEditFocused() != FALSE, r.opens) << "key " << r.key << " enter only " << r.enterOnly;
        Pump();
    }
    GetClientFlags().SetFlags(savedFlags);
}

TEST(MainSceneForField, FieldKindsMapToTheirMainScenes)
{
    struct Row {
        int kind;
        bool hasField;
        int scene;
    };
    const Row rows[] = {{0, true, 12},  {6, true, 14}, {7, true, 14}, {8, true, 14},  {2, true, 13},  {9, true, 13},
                        {10, true, 13}, {1, true, 11}, {3, true, 11}, {11, true, 11}, {-1, true, 11}, {0, false, 11}};
    for (const Row& r : rows) EXPECT_EQ(MainSceneIdForFieldKind(r.kind, r.hasField), r.scene) << r.kind;
}

TEST_F(SceneTest, EndedConnectionLeadsToTheErrorScene)
{
    app->SetGamePhase(0, 0);
    ASSERT_EQ(app->GetGamePhaseState(), 2);
    app->EnterErrorScene();
    EXPECT_EQ(app->GetGamePhaseState(), 0);
    Frame();
    EXPECT_EQ(Current(), RUNTIME_CLASS(CErrorScene));
}

struct FailedSwitch {
    int id;
    int refuseCreate;
};

class SceneFailureTest : public SceneTest, public ::testing::WithParamInterface<FailedSwitch> {};

TEST_P(SceneFailureTest, FailedSwitchShowsTheStartupStringAndExitsWithMinusOne)
{
    g_log.refuseCreate = GetParam().refuseCreate;
    frame->RequestScene(GetParam().id, 0);
    try {
        Frame();
        FAIL() << "the process did not end";
    } catch (const testsupport::ProcessExit& exit) {
        EXPECT_EQ(exit.code, static_cast<UINT>(-1));
    }
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0],
              "A fatal error occurred and the game could not start. Please restart the system and try again.");
    EXPECT_EQ(boxes.shown()[0].type, MB_ICONHAND | MB_SYSTEMMODAL);
    EXPECT_EQ(frame->GetPendingSceneId(), 18);
    EXPECT_TRUE(IsIconic(frame->m_hWnd));
    EXPECT_EQ(frame->GetScene(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(UnknownIdOrCreateRefused, SceneFailureTest,
                         ::testing::Values(FailedSwitch{0x7fff, 0}, FailedSwitch{-3, 0}, FailedSwitch{30, 1}));

bool HasOp(const d3d9sim::Frame& f, d3d9sim::Op op)
{
    for (const auto& c : f.commands)
        if (c.op == op) return true;
    return false;
}

TEST_F(SceneTest, LostDeviceSkipsDrawingAndPresentAndANotResetDeviceIsReset)
{
    IDirect3DDevice9* device = app->GetDevice().GetDevice();
    d3d9sim::Recorder* recorder = d3d9sim::GetRecorder(device);
    recorder->SetCommandsEnabled(true);
    Frame();
    const auto presented = recorder->Current().number;
    d3d9sim::LoseDevice(device, 1);
    frame->RequestScene(30, 0);
    Frame();
    // Lost: the update ran (the switch happened), nothing was drawn.
    EXPECT_EQ(recorder->Current().number, presented);
    EXPECT_EQ(Current(), RUNTIME_CLASS(CLoggingScene));
    EXPECT_FALSE(HasOp(recorder->Current(), d3d9sim::Op::Clear));
    // A registered draw list: its tile's vertex buffer (default pool) must be
    // dropped for the reset and made again before the frame is drawn.
    CDrawPrimitiveLink list(1);
    list.SetScreenRect(RECT{0, 0, 100, 100});
    CFlatTile* tile = list.AddFlatTile(RECT{0, 0, 10, 10}, 0, 0xFFFFFFFF);
    app->GetRestoreManager().Register(&list);
    list.Update(&app->GetDevice(), FALSE);
    const std::uint32_t before = d3d9sim::ObjectId(tile->GetVertexSlot().GetBuffer());
    ASSERT_NE(before, 0u);
    // Not reset: the frame step resets the device (the restore manager is
    // told) and draws again.
    Frame();
    EXPECT_EQ(recorder->Current().number, presented + 1);
    ASSERT_FALSE(recorder->Completed().empty());
    const d3d9sim::Frame& last = recorder->Completed().back();
    EXPECT_TRUE(HasOp(last, d3d9sim::Op::Reset));
    EXPECT_TRUE(HasOp(last, d3d9sim::Op::Clear));
    const std::uint32_t after = d3d9sim::ObjectId(tile->GetVertexSlot().GetBuffer());
    EXPECT_NE(after, 0u);
    EXPECT_NE(after, before);
    EXPECT_FALSE(tile->IsDirty());
    EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);
    app->GetRestoreManager().Unregister(&list);
    list.RemoveAll(TRUE);
}

// What the frame steps did: the parts the application's recording seam
// reported, and the frames the device presented.
struct StepCounts {
    DWORD sound, keys, windowUpdates, restores, windowDraws;
    std::uint64_t presents;
};

StepCounts CountsOf(CRyOnlineApp& app, const StepRecorder& steps)
{
    using P = EFrameStepPart;
    const auto count = [&](P part) { return steps.parts[static_cast<int>(part)]; };
    return {count(P::SoundUpdate), count(P::KeyStates),
            count(P::FrameUpdate), count(P::RestoreUpdate),
            count(P::FrameRender), d3d9sim::GetRecorder(app.GetDevice().GetDevice())->Current().number};
}

TEST_F(SceneTest, FrameStepUpdatesAlwaysAndDrawsOnlyWithAUsableDeviceAndNoMovie)
{
    enum class Mode { Normal, Movie, Lost, Minimised };
    struct Row {
        Mode mode;
        bool draws;
    };
    // Out of the logo movie: the rows choose whether a movie plays.
    frame->RequestScene(3, 0);
    Frame();
    app->SetFrameStepRecorder(&steps);
    for (const Row& r : {Row{Mode::Normal, true}, Row{Mode::Movie, false}, Row{Mode::Lost, false},
                         Row{Mode::Minimised, false}, Row{Mode::Normal, true}}) {
        app->SetMoviePlaying(r.mode == Mode::Movie);
        if (r.mode == Mode::Lost) d3d9sim::LoseDevice(app->GetDevice().GetDevice(), 2);
        if (r.mode == Mode::Minimised) ShowWindow(frame->m_hWnd, SW_MINIMIZE);
        const StepCounts before = CountsOf(*app, steps);
        Frame();
        const StepCounts after = CountsOf(*app, steps);
        const int mode = static_cast<int>(r.mode);
        EXPECT_EQ(after.sound, before.sound + 1) << mode;
        EXPECT_EQ(after.keys, before.keys + 1) << mode;
        EXPECT_EQ(after.windowUpdates, before.windowUpdates + 1) << mode;
        EXPECT_EQ(after.restores, before.restores + (r.draws ? 1 : 0)) << mode;
        EXPECT_EQ(after.windowDraws, before.windowDraws + (r.draws ? 1 : 0)) << mode;
        EXPECT_EQ(after.presents, before.presents + (r.draws ? 1 : 0)) << mode;
        if (r.mode == Mode::Minimised) ShowWindow(frame->m_hWnd, SW_RESTORE);
        if (r.mode == Mode::Lost) {
            // Still lost on the next check, then reset and drawn again.
            Frame();
            EXPECT_EQ(CountsOf(*app, steps).presents, before.presents);
        }
    }
    app->SetMoviePlaying(FALSE);
    app->SetFrameStepRecorder(nullptr);
}

TEST_F(SceneTest, SceneChangeModeActsOnlyAroundMainScenes)
{
    IDirect3DDevice9* device = app->GetDevice().GetDevice();
    d3d9sim::Recorder* recorder = d3d9sim::GetRecorder(device);
    recorder->SetCommandsEnabled(true);
    struct Row {
        int mode;
        int from, to;
        d3d9sim::Op op;
        bool expected;
    };
    const Row rows[] = {
        {2, 11, 12, d3d9sim::Op::Reset, true},                  // land to sea: reset
        {2, 3, 4, d3d9sim::Op::Reset, false},                   // two start-up scenes: nothing
        {1, 3, 13, d3d9sim::Op::EvictManagedResources, true},   // into a main scene: evict
        {1, 14, 15, d3d9sim::Op::EvictManagedResources, true},  // out of a main scene: evict
        {0, 11, 12, d3d9sim::Op::Reset, false},                 // any other mode: nothing
        {0, 11, 12, d3d9sim::Op::EvictManagedResources, false},
    };
    app->GetMap().SetCurrentField(100);
    for (const Row& r : rows) {
        frame->RequestScene(r.from, 0);
        Frame();
        GetGameOptions().SetDeviceReset(r.mode);
        recorder->Clear();
        frame->RequestScene(r.to, 0);
        Frame();
        GetGameOptions().SetDeviceReset(0);
        ASSERT_FALSE(recorder->Completed().empty());
        EXPECT_EQ(HasOp(recorder->Completed().back(), r.op), r.expected)
            << "mode " << r.mode << " from " << r.from << " to " << r.to;
    }
}

}  // namespace

namespace {

// Main scenes own their effect managers: the sea scene's draw the generated
// effects of the effect table through the application's resources, the
// particle buffer lives while a main scene does, and the magic scripts are
// bound to the scene and cleared with it.
TEST_F(SceneTest, MainScenesRunTheirEffectManagersAndTheSeaSceneItsFlash)
{
    // The sea scene stands on an open-sea field of the generated world.
    app->GetMap().SetCurrentField(100);
    ASSERT_NE(EnterField(12), nullptr);
    ASSERT_EQ(Current(), RUNTIME_CLASS(CSeaScene));
    auto* sea = static_cast<CSeaScene*>(frame->GetScene());
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(sea->GetEffectManager(i).IsInitialised()) << i;
        EXPECT_EQ(sea->GetEffectManager(i).GetDrawLimit(), GetGameOptions().GetEffectLimit());
    }
    EXPECT_EQ(CEffectManager::GetInitialisedCount(), 2);
    EXPECT_NE(GetParticleBuffer(), nullptr);
    EXPECT_EQ(GetMagicManager().GetScene(), sea);
    EXPECT_NE(sea->GetScreenFlash().GetBuffer(), nullptr);
    EXPECT_EQ(sea->GetScreenFlash().GetOpacity(), 0.0f);

    // Row 116 of the effect table: generated effect data with two parts and
    // texture set 2, loaded and cached on first use; posted 50 units ahead of
    // a camera (the sea scene has none of its own yet).
    CCamera camera;
    camera.SetEyeAndTarget(D3DXVECTOR4(0, 20, 0, 1), D3DXVECTOR4(0, 20, -1, 1));
    app->GetDevice().SetCamera(&camera);
    d3d9sim::Recorder* recorder = d3d9sim::GetRecorder(app->GetDevice().GetDevice());
    Frame(16);
    const std::uint32_t quiet = recorder->Completed().back().stats.primitives;
    CEffectManager& effects = sea->GetEffectManager(0);
    D3DXMATRIX at;
    D3DXMatrixTranslation(&at, 0, 20, -50);
    effects.PostToEffect(116, &at, 3);
    CEffectObject* object = effects.GetCachedEffect(116);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetPartCount(), 2);
    EXPECT_NE(effects.GetTextureSlots().at(0), nullptr);
    EXPECT_EQ(effects.GetCachedEffect(210), nullptr);
    effects.PostToEffect(210, &at, 3);  // a row without effect
    EXPECT_EQ(effects.GetCachedEffect(210), nullptr);
    // After-images for the sea's 33 slots.
    EXPECT_EQ(effects.StartCopyEffect(32, 117, CSeaScene::COPY_EFFECT_FRAMES, CSeaScene::kCopyEffectRadius), 1);
    EXPECT_EQ(effects.StartCopyEffect(33, 117, 8, 1.0f), 0);

    // A lightning strike fades within a tenth of a second.
    sea->GetScreenFlash().StartFade(CScreenFlash::FADE_EXPONENTIAL, 0.1f, 0.8f, 0.0f);
    for (int i = 0; i < 3; ++i) Frame(16);
    EXPECT_LT(sea->GetScreenFlash().GetOpacity(), 0.8f);
    EXPECT_EQ(effects.GetCachedEffect(116), object);
    // The recorded frame holds the particles' quads, two triangles each.
    EXPECT_GE(recorder->Completed().back().stats.primitives, quiet + 2 * 9) << quiet;
    // The post made three particles in each particle group of the first
    // part, which the frames run (the fourth group kills what the camera
    // does not see).
    auto& program = static_cast<CEffectParticleElement*>(object->GetPart(0)->GetElement(0))->GetProgram();
    ASSERT_EQ(program.GetCount(PROGRAM_GROUPS), 19u);
    for (DWORD k = 0; k < 3; ++k) {
        EXPECT_EQ(program.GetGroup(k)->CountLive(), 3u) << k;
        auto* first = reinterpret_cast<BYTE*>(program.GetGroup(k)->firstPage) + kParticlePageHeadSize;
        EXPECT_NEAR(reinterpret_cast<SFrameState*>(
                        first + (k == 2 ? particle_layout::kMatrixFrameFirst : particle_layout::kFrameFirst))
                        ->age,
                    0.048f, 0.002f)
            << k;
    }

    app->GetDevice().SetCamera(nullptr);
    frame->RequestScene(3, 0);
    Frame();
    EXPECT_EQ(CEffectManager::GetInitialisedCount(), 0);
    EXPECT_EQ(GetParticleBuffer(), nullptr);
    EXPECT_EQ(GetMagicManager().GetScene(), nullptr);
}

}  // namespace
