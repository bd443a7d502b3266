/*
 * Runs the client application inside a benchmark process and measures the CPU time of its frame
 * steps. The constructor installs a platform backend whose clock moves by hand, then starts the
 * middleware, writes the data tree and starts the application. Entering the town or the sea adds
 * the own character, connects to an in-process server, brings the scene into play, places the
 * other characters and runs frames until their models are loaded. Frame times reach the caller
 * through g_stepClock, which the application's recorder calls fill during a step. That clock and
 * the backend belong to the process, so clients must live one after another, not side by side.
 */
#include "scene_client.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>

#include "app/mainframe.h"
#include "app/ryonlineapp.h"
#include "app/services/gameresources.h"
#include "backend/backend.h"
#include "datagen.h"
#include "mfc/resource.h"
#include "net/tern/tern_log.h"
#include "net/tern/tern_tcp.h"
#include "scenes/mainrenderer.h"
#include "scenes/mainscene.h"
#include "scenes/modeltables.h"
#include "testserver.h"
#include "win32/winbase.h"
#include "world/characters/charactermodel.h"
#include "world/characters/rycharacter.h"
#include "world/ships/shipmodel.h"

namespace benchclient {

namespace {

constexpr int kOwn = 0x01000010;
// The others take consecutive ids upward from here, above kOwn, so none of them can collide with
// the own character.
constexpr int kFirstOther = 0x01000100;
// The shot effect every character in the town plays (a row of the
// generated effect table).
constexpr int kShotEffect = 1;

// Tells the frame step's parts to the client's frame times.
class StepClock final : public IFrameStepRecorder {
public:
    // Thread CPU time from which the current part is counted: Frame() sets it before the step, and
    // the RestoreUpdate report moves it forward.
    double start = 0;
    SceneClient::FrameTimes times;
    SceneClient::StepMark drawStart;
    void OnFrameStepPart(EFrameStepPart part) override
    {
        const double now = ThreadCpuMs();
        // Counts from the value Frame() stored, so this part has to be reported before
        // RestoreUpdate overwrites start.
        if (part == EFrameStepPart::FrameUpdate) times.update = now - start;
        if (part == EFrameStepPart::RestoreUpdate) {
            start = now;
            drawStart = {SteadyNs(), ProcessCpuNs()};
        }
    }
};

// Static storage lets the recorder outlive the application that holds a pointer to it.
StepClock g_stepClock;

// On land with its details as their answers leave them and the look of the
// generated part tables' body 0: face 1, hair 1, body clothing 1, hands 1.
void DressOnLand(CRyCharacter& c)
{
    c.AddStateFlags(CHARA_STATE_ACTIVE | CHARA_STATE_LOADED | CHARA_STATE_ON_LAND | CRyCharacter::HasBit(0) |
                    CRyCharacter::HasBit(1) | CRyCharacter::HasBit(2) | CRyCharacter::HasBit(4));
    SCharaLookEntry body[CHARA_LOOK_BODY] = {}, worn[CHARA_LOOK_WORN] = {};
    body[1].wNumber = 1;
    body[2].wNumber = 1;
    worn[0].wNumber = 1;
    worn[3].wNumber = 1;
    c.SetAppearance(body, worn);
}

// A missing model counts as not loaded, so a wait goes on until the model exists and has finished
// loading.
bool Loaded(CRyCharacterModel* model) { return model && !model->IsLoading(); }

// The GL driver reads its cache folder once, when the process's first
// context starts, and keeps it for the rest of the process: the folder
// belongs to the process, not to one client, so it is made with the first
// client and removed when the program ends (a later client in the same
// program would otherwise run on a deleted cache).
class ProcessShaderCache {
public:
    ProcessShaderCache()
        : folder_(std::filesystem::temp_directory_path() /
                  ("ryo_scene_bench_" + std::to_string(::getpid()) + "_shader-cache"))
    {
        // The error_code overloads do not throw. Clearing first matters because process ids are
        // reused and a folder of the same name may be left over.
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
        std::filesystem::create_directories(folder_, ec);
        ::setenv("MESA_SHADER_CACHE_DISABLE", "false", 1);
        ::setenv("MESA_SHADER_CACHE_DIR", folder_.c_str(), 1);
    }
    ~ProcessShaderCache()
    {
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
    // A copy would remove the folder in its destructor while the first object still needs it.
    ProcessShaderCache(const ProcessShaderCache&) = delete;
    ProcessShaderCache& operator=(const ProcessShaderCache&) = delete;

private:
    std::filesystem::path folder_;
};

// The function's static is built on the first call, does nothing on later ones and is destroyed at
// program exit.
void UseProcessShaderCache() { static ProcessShaderCache cache; }

}  // namespace

double ThreadCpuMs()
{
    // CPU time stands still while the thread sleeps or waits, so the sleeps between frames add
    // nothing. For example, 2 s and 500,000 ns give 2000.5.
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

std::int64_t SteadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::int64_t ProcessCpuNs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    // The seconds are widened to 64 bits before the multiplication, so it cannot overflow a
    // narrower type: 3 s and 5 ns give 3000000005.
    return std::int64_t{t.tv_sec} * 1000000000 + t.tv_nsec;
}

SceneClient::SceneClient(const char* backend) : clock_(1000)
{
    // Process id and backend name keep apart the folders of parallel runs and of clients with
    // different backends in one program.
    folder_ = std::filesystem::temp_directory_path() /
              ("ryo_scene_bench_" + std::to_string(::getpid()) + "_" + std::string(backend));
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_ / "locks");
    platform::Backend b = platform::Backend::Null();
    // The backend keeps a pointer to this object's clock, so the destructor has to install another
    // backend before the members go away.
    b.clock = &clock_;
    b.programFolder = folder_.string();
    b.mutexFolder = (folder_ / "locks").string();
    // As the running client's devices: no frames kept for reading back.
    b.deviceProfile.recordCommands = false;
    platform::InstallBackend(b);
    ::setenv("RYO_D3D9_BACKEND", backend, 1);
    // As on a player's machine, the GL driver keeps what it compiles on disk
    // (its default): here in the program's own folder, empty at its start, so
    // that a run never depends on an earlier one.
    UseProcessShaderCache();
    tern_set_log_sink([](void*, const char*, int) {}, nullptr);
    // The middleware is started once for the process; the destructor leaves it running, and a
    // later client finds it initialized.
    if (!tern_is_initialized() && tern_initialize(nullptr) != 0) {
        error_ = "the middleware did not start";
        return;
    }
    RegisterGameResources();
    if (!datagen::WriteDataTree(folder_, error_)) return;
    AfxSetResourceHandle(GetModuleHandleA(nullptr));
    app_ = std::make_unique<CRyOnlineApp>();
    // After a failure here app_ stays set, so a non-null app_ does not prove a good start; Error()
    // does.
    if (!app_->InitInstance()) {
        error_ = "the client did not start";
        return;
    }
    Pump();
    if (!GetMainFrame() || !GetMainFrame()->IsStarted()) {
        error_ = "the client's main frame did not start";
        return;
    }
    // Registered last, so the steps of the start-up itself are not recorded.
    app_->SetFrameStepRecorder(&g_stepClock);
}

SceneClient::~SceneClient()
{
    if (app_) {
        // Teardown runs from the outside in: recorder, socket, server and window go while the
        // application still exists, then ExitInstance, then the object itself.
        app_->SetFrameStepRecorder(nullptr);
        if (app_->GetGameSocket()) app_->GetGameSocket()->Close();
        if (server_) server_->Stop();
        if (app_->m_pMainWnd && app_->m_pMainWnd->m_hWnd) app_->m_pMainWnd->DestroyWindow();
        app_->m_pMainWnd = nullptr;
        app_->ExitInstance();
        app_.reset();
    }
    MSG msg;
    // Empties the thread's message queue, so that a later client does not receive messages meant
    // for this one.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {}
    AfxSetResourceHandle(GetModuleHandleA(nullptr));
    // Drops the backend that points to clock_, which is about to be destroyed.
    platform::InstallBackend(platform::Backend::Null());
    std::error_code ec;
    // The error_code form is needed because an exception leaving a destructor would end the
    // program.
    std::filesystem::remove_all(folder_, ec);
}

C3DDevice& SceneClient::Device() { return app_->GetDevice(); }

void SceneClient::Pump()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // A quit message is swallowed, so it neither stops the pumping nor reaches the window
        // code.
        if (msg.message == WM_QUIT) continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

void SceneClient::PumpAndWait()
{
    Pump();
    // Gives other threads real time to work; the client's own clock does not move here.
    usleep(500);
}

SceneClient::FrameTimes SceneClient::Frame()
{
    clock_.Advance(16);
    // Cleared first, so a step that reports no update gives 0 instead of the previous frame's
    // value.
    g_stepClock.times = FrameTimes{};
    const double start = ThreadCpuMs();
    g_stepClock.start = start;
    app_->OnIdle(3);
    // The render part runs from the restore manager's update to the end of
    // the step (the present among it).
    g_stepClock.times.render = ThreadCpuMs() - g_stepClock.start;
    // An unchanged start means RestoreUpdate was not reported, and the difference above would have
    // been the whole step.
    if (g_stepClock.start == start) g_stepClock.times.render = 0;  // nothing drawn
    return g_stepClock.times;
}

// Frame() does not clear this mark, so after a step that did not reach RestoreUpdate it still
// holds that of an earlier one.
SceneClient::StepMark SceneClient::LastDrawStart() { return g_stepClock.drawStart; }

bool SceneClient::Connect()
{
    CRySocket& socket = *app_->GetGameSocket();
    // An existing connection is reused, so entering a second scene does not start another server.
    if (socket.IsConnectedNotified()) return true;
    server_ = std::make_unique<testserver::CTestGameServer>();
    if (!server_->Start()) return false;
    if (socket.Connect("127.0.0.1", server_->Port(), CVESKOnlineGameBaseSocket::MODE_GAME) != 0) return false;
    // The socket is driven by hand, as no frame runs in this loop. The sleeps alone limit a failed
    // wait to no less than about 3 s.
    for (int i = 0; i < 3000 && !(socket.IsConnectedNotified() && server_->HasClient()); ++i) {
        socket.Flush();
        socket.Poll(1);
        usleep(1000);
    }
    return socket.IsConnectedNotified();
}

CMainScene* SceneClient::EnterField(int sceneId)
{
    if (!app_) return nullptr;
    // The generated tree's field of each scene: the town, the open sea, the
    // town's building.
    const int fields[] = {200, 100, 201};
    // Guards the index below: scene 12 gives index 1, which is field 100.
    if (sceneId < 11 || sceneId > 13) return nullptr;
    if (app_->GetMap().GetAreaId() != fields[sceneId - 11]) app_->GetMap().SetCurrentField(fields[sceneId - 11]);
    if (!Connect()) {
        error_ = "no loopback connection to the test game server";
        return nullptr;
    }
    GetMainFrame()->RequestScene(sceneId, 0);
    // The request is carried out by a frame step, so the scene is looked up only afterwards.
    Frame();
    CMainScene* scene = GetMainFrame()->GetMainScene();
    if (!scene) {
        error_ = "scene " + std::to_string(sceneId) + " was not made";
        return nullptr;
    }
    Frame();
    // The test server answers nothing, so the two flags its notices would set are set by hand; the
    // next frame acts on them.
    scene->SetFieldEnteredFlag();
    scene->SetFieldReadyFlag();
    Frame();
    if (scene->GetState() != CMainScene::STATE_PLAYING) {
        error_ = "scene " + std::to_string(sceneId) + " did not come into play";
        return nullptr;
    }
    return scene;
}

void SceneClient::PlaceOthers(int others, bool atSea)
{
    CGameCore& core = app_->GetGameCore();
    ids_.clear();
    for (int i = 0; i < others; ++i) {
        const int id = kFirstOther + i;
        core.AddCharacter(id);
        auto* c = dynamic_cast<CRyCharacter*>(core.FindCharacter(id));
        // A character that cannot be found is skipped, so characters_ may end up smaller than
        // `others`.
        if (!c) continue;
        ids_.push_back(id);
        if (atSea) {
            c->AddStateFlags(0x3F);
            c->m_values.byShipLook[0] = 1;
            c->m_values.byShipLook[1] = 1;
            // Rows of ten ships 600 apart, from 3,000 ahead.
            const float p[4] = {-2700.0f + 600.0f * static_cast<float>(i % 10), 0,
                                3000.0f + 900.0f * static_cast<float>(i / 10), 1};
            const float f[4] = {1, 0, 0, 0};
            c->SetPlacement(p, f);
            core.RebuildShipModel(c);
        } else {
            DressOnLand(*c);
            // Rows of ten 100 apart, from 600 ahead of the own figure,
            // facing it.
            const float p[4] = {1000.0f - 450.0f + 100.0f * static_cast<float>(i % 10), 0,
                                1600.0f + 120.0f * static_cast<float>(i / 10), 1};
            const float f[4] = {0, 0, -1, 0};
            c->SetPlacement(p, f);
            // Built last, once flags, look and placement are set.
            core.RebuildLandModel(c);
        }
    }
    characters_ = static_cast<int>(ids_.size());
}

CRyCharacter* SceneClient::AddOwnCharacter()
{
    if (!app_) return nullptr;
    CGameCore& core = app_->GetGameCore();
    core.GetMyCharacter()->SetId(kOwn);
    core.AddCharacter(kOwn);
    return dynamic_cast<CRyCharacter*>(core.FindCharacter(kOwn));
}

CMainScene* SceneClient::EnterTownWith(int others)
{
    CRyCharacter* own = AddOwnCharacter();
    if (!own) return nullptr;
    CGameCore& core = app_->GetGameCore();
    DressOnLand(*own);
    const float p[4] = {1000, 0, 1000, 1}, f[4] = {0, 0, 1, 0};
    own->SetPlacement(p, f);
    CMainScene* scene = EnterField(11);
    if (!scene) return nullptr;
    // The models are looked up in the scene's table, so they are built after the scene exists.
    core.RebuildLandModel(own);
    PlaceOthers(others, false);
    CRyCharacterModelTable& models = scene->GetCharacterModels();
    // Each round moves the client's clock by 16 ms, so the limit of 3000 frames is 48 s of client
    // time.
    const bool loaded = FramesUntil(
        [&] {
            for (int id : ids_)
                if (!Loaded(models.Lookup(id))) return false;
            return Loaded(models.Lookup(kOwn));
        },
        3000);
    if (!loaded) {
        error_ = "the figures did not load";
        return nullptr;
    }
    // Effects start only after the wait, when the model of each id in ids_ is loaded.
    for (int id : ids_)
        if (CRyCharacterModel* model = models.Lookup(id)) model->StartShotEffect(kShotEffect);
    return scene;
}

CMainScene* SceneClient::EnterSeaWith(int others)
{
    CRyCharacter* own = AddOwnCharacter();
    if (!own) return nullptr;
    CGameCore& core = app_->GetGameCore();
    own->AddStateFlags(0x3F);
    own->m_values.byShipLook[0] = 1;
    own->m_values.byShipLook[1] = 1;
    core.SetCurrentAreaKind(0);
    CMainScene* scene = EnterField(12);
    if (!scene) return nullptr;
    core.RebuildShipModel(own);
    PlaceOthers(others, true);
    // Waits for the ships in ids_, not for the own one; with no others it succeeds at once without
    // running a frame.
    const bool loaded = FramesUntil(
        [&] {
            for (int id : ids_) {
                auto* c = dynamic_cast<CRyCharacter*>(core.FindCharacter(id));
                auto* ship = c ? dynamic_cast<CRyShipModel*>(c->GetShipModel()) : nullptr;
                if (!ship || !ship->IsLoaded()) return false;
            }
            return true;
        },
        3000);
    if (!loaded) {
        error_ = "the ships did not load";
        return nullptr;
    }
    return scene;
}

void SceneClient::SetBatching(bool on)
{
    // Without a scene nothing changes, not even the device's setting, so this has to be called
    // after entering one.
    CMainScene* scene = GetMainFrame() ? GetMainFrame()->GetMainScene() : nullptr;
    if (!scene) return;
    for (int i = 0; i < 2; ++i) scene->GetEffectManager(i).GetRenderer().SetBatching(on);
    Device().SetDrawJoining(on);
}

int SceneClient::DrawnCharacters() const
{
    CMainScene* scene = GetMainFrame() ? GetMainFrame()->GetMainScene() : nullptr;
    if (!scene || !scene->GetRenderer()) return 0;
    const std::vector<C3DObject*>& drawn = scene->GetRenderer()->GetDrawnList();
    CGameCore& core = app_->GetGameCore();
    int n = 0;
    for (int id : ids_) {
        auto* c = dynamic_cast<CRyCharacter*>(core.FindCharacter(id));
        if (!c) continue;
        // Both pointers are cast to C3DObject so that they compare with the drawn list's entries
        // by the same base address.
        const C3DObject* figure = dynamic_cast<C3DObject*>(c->GetCharacterModel());
        const C3DObject* ship = dynamic_cast<C3DObject*>(c->GetShipModel());
        // One test covers figure and ship, so a character counts once even if both were drawn. The
        // own character is not in ids_ and is left out.
        if ((figure && std::find(drawn.begin(), drawn.end(), figure) != drawn.end()) ||
            (ship && std::find(drawn.begin(), drawn.end(), ship) != drawn.end()))
            ++n;
    }
    return n;
}

int SceneClient::ShotEffects() const
{
    CMainScene* scene = GetMainFrame() ? GetMainFrame()->GetMainScene() : nullptr;
    if (!scene) return 0;
    int n = 0;
    for (int id : ids_)
        if (CRyCharacterModel* model = scene->GetCharacterModels().Lookup(id))
            for (const auto& [effect, shot] : model->GetEffects().GetShotEffects()) n += shot->object != nullptr;
    return n;
}

}  // namespace benchclient
