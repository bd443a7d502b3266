/*
 * Runs a main scene as a state machine: Update creates the world, waits for the entered and ready
 * flags, plays, and asks for the next scene. Requests arrive as bits in m_dwEventFlags and take
 * effect when Update consumes them in a fitting state. RunPlay is one frame of play and moves
 * input, events, characters, camera, managers and world in a fixed order. Mouse messages pass down
 * a chain to the own character's controller, which sees the scene through an adapter. Picking
 * starts from what the renderer last drew and feeds both the controller and the cursor.
 */
#include "scenes/mainscene.h"

#include <cstdio>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <vector>

#include "data/datacontext.h"
#include "data/gamecore.h"
#include "data/inlinerecords.h"
#include "data/rulehelpers.h"
#include "draw2d/drawmanagers.h"
#include "engine3d/device/device.h"
#include "events/eventmanager.h"
#include "framework/gameframe.h"
#include "game/affairs/affairstack.h"
#include "game/battle/landbattledelay.h"
#include "game/model/battlestate.h"
#include "game/model/landbattlemembers.h"
#include "game/model/party.h"
#include "game/commands/commandcontroller.h"
#include "hud/hudmanagers.h"
#include "hud/overlays/battleinfo.h"
#include "net/protocol/rysocket.h"
#include "net/tern/tern_log.h"
#include "scenes/magicmanager.h"
#include "win32/runlog.h"
#include "world/field/rymap.h"
#include "world/terrain/ground.h"
#include "scenes/scenecamera.h"
#include "scenes/fieldobject.h"
#include "scenes/scenehost.h"
#include "scenes/warpwindow.h"
#include "settings/options.h"
#include "settings/keystate.h"
#include "win32/timeapi.h"
#include "ui/blackout.h"
#include "ui/windowmanager.h"
#include "world/characters/characontroller.h"
#include "world/characters/charactermodelhost.h"
#include "world/characters/rycharacter.h"
#include "world/battle/landbattledeath.h"
#include "world/battle/battlelog.h"
#include "world/battle/battletargetinfo.h"
#include "world/battle/beffect.h"

// MFC's dynamic creation builds the object through its default constructor, so the class has to
// keep one.
IMPLEMENT_DYNCREATE(CMainScene, CBaseScene)

namespace {

constexpr float kPi = 3.14159265358979323846f;
// The HUD parts every field shows, and the command the main part gets when
// the field is ready.
constexpr DWORD HUD_FIELD_PARTS = 7;
constexpr int HUD_PART_MAIN = 0;
constexpr int HUD_COMMAND_FIELD = 2;
// The key kind that, held while the player can act, counts steady frames.
constexpr int KEY_KIND_STEADY = KEYIDX_ESCAPE;

// Fetched anew at each use and possibly null; the callers here test it before going on.
CGameCore* Core() { return CDataContext::Current().GetGameCore(); }

CRySocket* Socket() { return GetAffairStack().GetSocket(); }

// The event manager belongs to the scene host, so without a host there is none and IsEventRunning
// answers FALSE.
CEventManager* Events()
{
    ISceneHost* host = GetSceneHost();
    return host ? host->GetSceneEventManager() : nullptr;
}

BOOL IsEventRunning()
{
    const CEventManager* events = Events();
    return events && events->IsEventRunning();
}

// The address of one shared state, so the pointer itself does not tell whether a battle runs;
// IsActive does. The same holds for the land battle below.
CSeaBattleState* SeaBattle() { return &GetSeaBattleState(); }

CLandBattleMembers* LandBattle() { return &GetLandBattleMembers(); }

CRyMap* SceneMap()
{
    ISceneHost* host = GetSceneHost();
    return host ? host->GetSceneMap() : nullptr;
}

// Whole seconds of calendar time, for the idle check only. The field tick and the game master poll
// measure with timeGetTime, in milliseconds, and the two must not be mixed.
long long NowSeconds() { return static_cast<long long>(std::time(nullptr)); }

}  // namespace

// What the own character's controller asks of a main scene: its pick ray,
// hits, ground and camera.
class CMainSceneControl final : public ICharaControlScene {
public:
    explicit CMainSceneControl(CMainScene& scene) : m_scene(scene) {}

    // The camera is tested here because the scene's own GetPickRay returns without writing its
    // points when there is none, and unset values would then be copied out.
    BOOL GetPickRay(int x, int y, float a[4], float b[4]) override
    {
        if (!m_scene.GetCamera()) return FALSE;
        D3DXVECTOR4 nearPoint, farPoint;
        m_scene.GetPickRay(POINT{x, y}, &nearPoint, &farPoint);
        Put(a, nearPoint);
        Put(b, farPoint);
        return TRUE;
    }
    // Turns the hit list into plain records: 0 or 1 for character or field object, then the id and
    // the range class, in the list's order. A hit with neither id takes no slot, and no more than
    // maxPicks records are written.
    int HitTest(int x, int y, SPick* picks, int maxPicks) override
    {
        CHitList hits;
        m_scene.HitTest(&hits, POINT{x, y});
        int n = 0;
        POSITION pos = hits.GetHits().GetHeadPosition();
        while (pos && n < maxPicks) {
            const CHitListParam& hit = hits.GetHits().GetNext(pos);
            if (const int id = hit.GetCharacterId())
                picks[n++] = SPick{0, id, hit.m_nRangeClass};
            else if (const int object = hit.GetObjectId())
                picks[n++] = SPick{1, object, hit.m_nRangeClass};
        }
        return n;
    }
    BOOL IntersectGround(const float from[4], const float to[4], float hit[4], int* kind) override
    {
        // The controller gives two end points, the scene wants a start and a direction as long as
        // the whole segment. From (0, 10, 0) to (0, -10, 0) the direction becomes (0, -20, 0, 0).
        // The incoming w values are ignored: 1 marks a point, 0 a direction.
        const SPickRay segment{D3DXVECTOR4(from[0], from[1], from[2], 1.0f),
                               D3DXVECTOR4(to[0] - from[0], to[1] - from[1], to[2] - from[2], 0.0f)};
        D3DXVECTOR4 point(0, 0, 0, 1);
        if (!m_scene.IntersectGround(segment, &point)) return FALSE;
        Put(hit, point);
        *kind = 0;
        return TRUE;
    }
    BOOL GetGroundHeight(float x, float z, float* height) override
    {
        *height = m_scene.GetGroundHeight(x, z);
        return TRUE;
    }
    // On FALSE none of the outputs has been written, so the caller must not read them.
    BOOL GetCamera(float eye[4], float target[4], float* nearDistance) override
    {
        const CSceneCamera* camera = m_scene.GetCamera();
        if (!camera) return FALSE;
        Put(eye, camera->GetEye());
        Put(target, camera->GetTarget());
        *nearDistance = camera->GetNear();
        return TRUE;
    }
    void ZoomCamera(float distance) override
    {
        if (CSceneCamera* camera = m_scene.GetCamera()) camera->Zoom(distance);
    }
    void RotateCamera(const float angles[4], BOOL keepFollow) override
    {
        if (CSceneCamera* camera = m_scene.GetCamera())
            camera->Rotate(D3DXVECTOR4(angles[0], angles[1], angles[2], angles[3]), keepFollow);
    }

private:
    static void Put(float out[4], const D3DXVECTOR4& v) { out[0] = v.x, out[1] = v.y, out[2] = v.z, out[3] = v.w; }
    CMainScene& m_scene;
};

namespace {

// A fixed model a character carries: it stands at the character's pick shape
// and is drawn while the character is visible or gone. The link goes by id,
// so either may go first.
class CCharaFixModel final : public CRyFixModel, public IFixModelObject, public ICharaEffectObject {
public:
    // Only the id is kept and the character is looked up at each use, so no pointer is left behind
    // when the character goes. The model acts as its own game object, which is why it passes
    // itself to its base.
    explicit CCharaFixModel(int id) : m_nId(id) { SetGameObject(this); }
    // The character lets go of this model first, while the object is still whole. Then the link to
    // itself is cleared, before the base class is torn down and could reach a part that no longer
    // exists.
    ~CCharaFixModel() override
    {
        ClearFixModel();
        SetGameObject(nullptr);
    }
    using CRyFixModel::IsVisible;
    const SPickShape& GetPickShape() const override
    {
        // Where the character stood last, once it is gone.
        if (const CRyCharacter* character = Find()) {
            // Only position and direction are refreshed, and only when somebody asks. Once the
            // character is gone the answer is what the last successful call copied. The cache is
            // mutable because the method is const.
            m_shape.position = character->m_pickShape.position;
            m_shape.direction = character->m_pickShape.direction;
        }
        return m_shape;
    }
    void ClearFixModel() override
    {
        if (CRyCharacter* character = Find()) character->DetachEffect();
    }
    // A character that cannot be found counts as visible, so the model stays in view until
    // ReleaseFixModel or the emptying of the table ends it.
    BOOL IsVisible() const override
    {
        const CRyCharacter* character = Find();
        return !character || character->IsVisible();
    }
    void Update(float elapsed) override { CRyFixModel::Update(elapsed); }

private:
    // Gives null in three cases: no core, an unknown id, or a character that is not a
    // CRyCharacter. The other methods treat all three as the character being gone.
    CRyCharacter* Find() const
    {
        CGameCore* core = Core();
        return core ? dynamic_cast<CRyCharacter*>(core->FindCharacter(m_nId)) : nullptr;
    }
    int m_nId;
    mutable SPickShape m_shape;
};

}  // namespace

// With owning switched on, the tables are what frees the models, so code that removes an entry has
// no delete of its own. The control adapter holds a reference to this scene and therefore lives
// and dies with it.
CMainScene::CMainScene()
{
    m_characterModels.SetOwning(TRUE);
    m_fixModels.SetOwning(TRUE);
    m_pControlScene = std::make_unique<CMainSceneControl>(*this);
    m_shipModels.SetOwning(TRUE);
}

// Repeats two steps of End and Destroy for a scene deleted without passing through them. After
// Destroy the camera pointer is null, and deleting null does nothing.
CMainScene::~CMainScene()
{
    if (m_messageBox.HasParentOrChild()) m_messageBox.Destroy();
    delete m_pCamera;
}

// The scene takes ownership of the camera it is given and deletes the former one. The comparison
// comes first because setting the same camera again would otherwise delete the one in use.
void CMainScene::SetCamera(CSceneCamera* camera)
{
    if (camera == m_pCamera) return;
    delete m_pCamera;
    m_pCamera = camera;
}

// ---------------------------------------------------------------------------
// Life cycle

int CMainScene::Create(C3DDevice* device, CGameMainFrame* frame, int parameter)
{
    if (CGameCore* core = Core()) core->CountSteadyFrame(FALSE);
    if (!CBaseScene::Create(device, frame, parameter)) return 0;
    m_bReady = 0;
    // The device the scene's ocean loads and looks with.
    SetEnvironmentDevice(device);
    if (device) {
        // The device is told to clear nothing by itself, as Clear and BeginRender pick the
        // buffers. All eight light slots are emptied so that no light set earlier reaches into
        // this scene.
        device->SetClearFlags(0);
        device->SetCamera(m_pCamera);
        for (int light = 0; light < 8; ++light) device->SetLight(light, nullptr);
    }
    // A manager that fails makes Create return 0 at once. Those already initialised are not undone
    // here; Destroy calls Uninit on the whole array.
    for (CEffectManager& effects : m_effects) {
        if (!effects.Init(device)) return 0;
        effects.SetDrawLimit(GetGameOptions().GetEffectLimit());
    }
    CRyGraphicManager* graphics = GetRyGraphicManager();
    return graphics && graphics->SetSceneSet(2) ? 1 : 0;
}

// The flags are emptied before the state is set, so a request left from an earlier run cannot
// steer this one. The chat window is only taken over here: OnFieldReady shows it and End hides it,
// and m_bChatWindow remembers that this scene has it.
void CMainScene::Start(int parameter)
{
    CBaseScene::Start(parameter);
    ISceneHost* host = GetSceneHost();
    m_bChatWindow = host && host->TakeChatWindow();
    m_dwEventFlags = 0;
    m_dwMouseFlags = 0;
    m_nState = STATE_CREATING_WORLD;
}

// The counterpart of the attachments made in CreateWorld and of the HUD attachment in
// OnFieldReady. Both End and Destroy call it, and a scene may end before its field was ready, so
// each step has to bear a scene that is not attached. Whatever is newly attached there needs its
// line here.
void CMainScene::DetachManagers()
{
    GetCommandController()->Detach(this);
    if (ISceneHost* host = GetSceneHost()) host->DetachCardGame(this);
    GetOperationManager().CloseAll(this);
    GetAccessoryManager().Detach(this);
    GetFlowManager().Detach(this);
    GetMagicManager().ClearForScene(this);
}

void CMainScene::End()
{
    ISceneHost* host = GetSceneHost();
    if (m_bChatWindow && host) host->ShowChatWindow(FALSE);
    m_bChatWindow = FALSE;
    if (m_messageBox.HasParentOrChild()) m_messageBox.Destroy();
    // The fixed models go before the core clears its characters: their destructor looks the
    // character up by id and detaches itself from it.
    m_fixModels.DeleteAll();
    // A running event ends with the field, through its finish.
    if (CEventManager* events = Events(); events && events->IsEventRunning()) events->Stop();
    DetachManagers();
    GetBlackoutControl().Stop();
    GetLandBattleWindowHolder().Close();
    EndWarp();
    m_seagulls.Destroy();
    m_lifeSounds.RemoveAll();
    if (CGameCore* core = Core()) {
        // The own controller was given this scene's control adapter, so it is deleted here and
        // does not outlive the adapter.
        if (auto* own = dynamic_cast<CRyCharacter*>(core->GetMyCharacter())) own->DeleteController();
        core->ClearCharacters();
        core->ClearFieldObjects();
    }
    CBaseScene::End();
}

// Frees what Create and the frames built up, whether or not End ran before. Models go before the
// renderer, and the base class comes last.
int CMainScene::Destroy()
{
    m_fixModels.DeleteAll();
    m_characterModels.DeleteAll();
    m_shipModels.DeleteAll();
    m_sounds.Release();
    for (CEffectManager& effects : m_effects) effects.Uninit();
    m_pRenderer.reset();
    delete m_pCamera;
    // The destructor deletes the camera as well, so the pointer must be null from here on. The
    // camera getters also return it, and null tells their callers that there is no view.
    m_pCamera = nullptr;
    DetachManagers();
    GetBattleTargetInfo().Reset();
    return CBaseScene::Destroy();
}

int CMainScene::OnOptionsChanged(C3DDevice*) { return ApplyGraphicsSettings(GetGameOptions().GetShadow()); }

// Needs undoing by DetachManagers. It reports success in every case; Update answers a 0 with a
// fatal warning and the idle state.
int CMainScene::CreateWorld()
{
    GetCommandController()->Attach(this);
    if (ISceneHost* host = GetSceneHost()) host->AttachCardGame(this);
    GetFlowManager().Attach(this);
    GetMagicManager().SetScene(this);
    return 1;
}

void CMainScene::UpdateWorld(float elapsed)
{
    m_seagulls.Update(elapsed);
    CRyMap* map = SceneMap();
    CGameCore* core = Core();
    // The life sounds follow the own character's position over the map, so they are updated only
    // when both exist. The seagulls above need neither.
    const CCoreCharacter* own = core ? core->GetMyCharacter() : nullptr;
    if (map && own)
        m_lifeSounds.Update(elapsed, CPosition3D{own->m_vPosition[0], own->m_vPosition[1], own->m_vPosition[2], 1.0f},
                            *map);
    // The fixed models stand at their objects before the effects on them
    // advance (those the characters carry update with them). The effects
    // are lit by the scene's light as the ocean environment gives it.
    m_fixModels.ForEach([elapsed](CRyFixModel* model) {
        // Models carried by characters are left out, or they would be advanced twice in one frame.
        // The cast tells them apart, since both kinds share one table.
        if (!dynamic_cast<CCharaFixModel*>(model)) model->Update(elapsed);
    });
    CParallelLight light;
    GetLight(light);
    const SEnvironmentLight record = MakeEnvironmentLight(light);
    for (CEffectManager& effects : m_effects) {
        effects.SetLight(&record);
        effects.Update(elapsed);
    }
    m_sounds.Update(m_pCamera);
}

// Copies the ground's record into the form the characters use: value becomes slope and cellFlag
// becomes attribute. Without a ground or an output it returns FALSE and writes nothing.
BOOL CMainScene::QueryGroundAt(float x, float z, SCharaGroundInfo* info) const
{
    const CRyGround* ground = GetGround();
    if (!ground || !info) return FALSE;
    SGroundFloorInfo floor;
    ground->GetFloorInfo(x, z, &floor);
    info->x = x;
    info->z = z;
    info->height = floor.height;
    info->normal = floor.normal;
    info->kind = floor.kind;
    info->slope = floor.value;
    info->attribute = floor.cellFlag;
    return TRUE;
}

// Called straight from SetFieldReadyFlag, so it has run by the time Update moves on to the ready
// state. The view is set up first because the seagulls are given the camera's eye. The map's parts
// are skipped when there is no map, but the HUD opens regardless.
void CMainScene::OnFieldReady()
{
    if (m_pCamera) m_pCamera->InitView();
    m_sounds.StartLoops();
    if (CRyMap* map = SceneMap()) {
        // The flock on the field's paths; in a harbour the bird that circles
        // the camera.
        const CRyField* field = map->GetCurrentArea();
        m_seagulls.Create(field ? &field->seagullPaths : nullptr, map->GetFieldKind(),
                          m_pCamera ? &m_pCamera->GetEye() : nullptr);
        m_lifeSounds.Build(*map);
    }
    CommandLists().Refresh();
    COperationManager& hud = GetOperationManager();
    // The HUD is attached to this scene before its parts open, and the main part must be open
    // before a command can reach it.
    hud.AttachScene(this);
    hud.OpenParts(HUD_FIELD_PARTS);
    hud.SendPartCommand(HUD_PART_MAIN, HUD_COMMAND_FIELD, 0);
    ISceneHost* host = GetSceneHost();
    if (m_bChatWindow && host) host->ShowChatWindow(TRUE);
}

// Does nothing when the own character is missing or is not a CRyCharacter. A new controller gets
// the adapter right away, so it can ask for rays and ground before its first frame.
void CMainScene::CreateOwnController(int kind)
{
    CGameCore* core = Core();
    auto* own = core ? dynamic_cast<CRyCharacter*>(core->GetMyCharacter()) : nullptr;
    if (!own) return;
    if (CCharaController* controller = own->CreateController(kind)) controller->SetScene(m_pControlScene.get());
}

// Answers 1 when the character has a model after the call, including one made earlier, so repeated
// calls do not pile up models. It answers 0 when the character is not loaded yet or memory runs
// out; the caller may then try again later.
int CMainScene::CreateFixModel(CCoreCharacter* core)
{
    auto* character = dynamic_cast<CRyCharacter*>(core);
    if (!character || !character->IsActiveAndLoaded()) return 0;
    const int id = character->GetId();
    if (m_fixModels.Lookup(id)) return 1;
    auto* model = new (std::nothrow) CCharaFixModel(id);
    if (!model) return 0;
    // From here the table owns the model. The character receives the same pointer without owning
    // it, and the model's destructor takes that link back.
    m_fixModels.Add(id, model);
    character->AttachEffect(model);
    model->SetOwnerScene(this);
    return 1;
}

// The renderer's lists hold plain pointers, so the model is taken out of them before the owning
// table lets it go. In the other order the next draw could follow a pointer to a deleted object.
void CMainScene::ReleaseFixModel(int id)
{
    CRyFixModel* model = m_fixModels.Lookup(id);
    if (!model) return;
    if (m_pRenderer) m_pRenderer->Forget(model);
    m_fixModels.Remove(id);
}

// Offers only the models that are shown. Render3D calls this before Prepare, so that the renderer
// can choose among them for the same frame.
void CMainScene::QueueFixModels()
{
    if (!m_pRenderer) return;
    m_fixModels.ForEach([this](CRyFixModel* model) {
        if (model->IsShown()) m_pRenderer->Add(model);
    });
}

ICharaControlScene& CMainScene::GetControlScene() { return *m_pControlScene; }

// Null when there is no core, no own character or no controller on it. Every mouse route has to
// allow for that, because a scene gets input before the controller is created and after it is
// deleted.
CCharaController* CMainScene::GetOwnController() const
{
    CGameCore* core = Core();
    const auto* own = core ? dynamic_cast<const CRyCharacter*>(core->GetMyCharacter()) : nullptr;
    return own ? own->GetController() : nullptr;
}

// Raises the flag that lets Update leave STATE_WORLD_CREATED. Stamping the activity time makes the
// idle period count from the arrival in the field, not from something done before it.
void CMainScene::SetFieldEnteredFlag()
{
    if (CGameCore* core = Core()) core->GetMyCharacter()->StampActivityTime();
    m_dwEventFlags |= FLAG_FIELD_ENTERED;
}

// The state changes on a later pass: the flag stays set until Update finds it in
// STATE_FIELD_ENTERED, even if it is raised before the entered flag.
void CMainScene::SetFieldReadyFlag()
{
    m_dwEventFlags |= FLAG_FIELD_READY;
    OnFieldReady();
}

// ---------------------------------------------------------------------------
void CMainScene::Trace(const char* text)
{
    m_trace = text;
    platform::Log(platform::LogLevel::Warning, text);
}

// The state machine

int CMainScene::Update(float elapsed)
{
    // One call may pass through several states. With the entered and ready flags both set,
    // STATE_WORLD_CREATED runs on through entered and ready to playing without waiting for another
    // frame. Each path calls CBaseScene::Update once, either directly or at the end of RunPlay,
    // and a new path has to keep to that.
    switch (m_nState) {
    case STATE_CREATING_WORLD: {
        ISceneHost* host = GetSceneHost();
        CRySocket* socket = Socket();
        // A failed entry is reported as fatal, yet the world is still created and the state goes
        // on; the entry time is stamped only when the request was sent.
        if (socket && socket->SendFieldEntry()) {
            if (host) host->StampSceneEntry();
        } else {
            GetWarningQueue().PostFatalWarning(FormatGameMessage(MESSAGE_FIELD_ENTRY_FAILED));
        }
        if (CreateWorld()) {
            m_nState = STATE_WORLD_CREATED;
        } else {
            GetWarningQueue().PostFatalWarning(FormatGameMessage(MESSAGE_WORLD_FAILED));
            m_nState = STATE_IDLE;
        }
        return CBaseScene::Update(elapsed);
    }
    case STATE_WORLD_CREATED:
        TakeLeavingFlags();
        // The state is compared again because TakeLeavingFlags may just have changed it. Without
        // this test the assignment below would overwrite the request to leave.
        if (m_nState != STATE_WORLD_CREATED || !(m_dwEventFlags & FLAG_FIELD_ENTERED))
            return CBaseScene::Update(elapsed);
        m_dwEventFlags &= ~FLAG_FIELD_ENTERED;
        m_nState = STATE_FIELD_ENTERED;
        m_dwTickPeriod = TICK_PERIOD;
        [[fallthrough]];
    case STATE_FIELD_ENTERED:
        TakeLeavingFlags();
        if (m_nState != STATE_FIELD_ENTERED) return CBaseScene::Update(elapsed);
        if (ISceneHost* host = GetSceneHost()) host->UpdateFieldMusic();
        if (m_dwTickPeriod != 0) RunFieldTick(elapsed);
        UpdateCharacters(elapsed);
        if (!(m_dwEventFlags & FLAG_FIELD_READY)) return CBaseScene::Update(elapsed);
        m_dwEventFlags &= ~FLAG_FIELD_READY;
        m_bReady = 1;
        m_nState = STATE_READY;
        [[fallthrough]];
    case STATE_READY:
    case STATE_PLAYING:
        // Once in play, leaving takes the long way: the LEAVING states keep RunPlay going until
        // the screen is dark. If both flags are set, both are consumed and the later assignment
        // sends the scene to the end of the connection.
        if (m_dwEventFlags & FLAG_FIELD_CHANGE) {
            m_dwEventFlags &= ~FLAG_FIELD_CHANGE;
            m_nState = STATE_LEAVING_FIELD;
            m_dwTickPeriod = 0;
        }
        if (m_dwEventFlags & FLAG_CONNECTION_END) {
            m_dwEventFlags &= ~FLAG_CONNECTION_END;
            m_nState = STATE_LEAVING_CONNECTION;
            m_dwTickPeriod = 0;
        }
        // Ready turns into playing only if neither flag above has replaced it, so a field that is
        // left at once is not faded in.
        if (m_nState == STATE_READY) m_nState = STATE_PLAYING;
        if (m_nState == STATE_PLAYING) {
            // In play: the field's music, the picture comes in, the field
            // ticks.
            if (ISceneHost* host = GetSceneHost()) host->UpdateFieldMusic();
            GetScreenFade().FadeIn();
            m_dwTickPeriod = TICK_PERIOD;
        }
        RunPlay(elapsed);
        return 1;
    case STATE_LEAVING_FIELD:
    case STATE_LEAVING_CONNECTION: RunPlay(elapsed); return 1;
    // The state stays the same, so the request is repeated on each pass until the scene is
    // replaced. The same goes for the end of the connection.
    case STATE_NEXT_FIELD: RequestNextField(); return CBaseScene::Update(elapsed);
    case STATE_END_CONNECTION: RequestSceneChange(SCENE_END_CONNECT, 0); return CBaseScene::Update(elapsed);
    default: return CBaseScene::Update(elapsed);
    }
}

// When the core refuses to enter the field nothing is requested, and the next pass tries again.
void CMainScene::RequestNextField()
{
    CGameCore* core = Core();
    if (!core || !core->EnterField()) return;
    ISceneHost* host = GetSceneHost();
    if (host) RequestSceneChange(host->GetFieldSceneId(), 0);
}

// Used in play and while leaving, so the picture keeps moving as the screen darkens. Input and
// events act first, then the characters move, the camera follows them, and the managers and the
// world see the new positions. Moving the camera before the characters would leave it a frame
// behind.
void CMainScene::RunPlay(float elapsed)
{
    UpdateWarningBox();
    UpdateOwnInput(elapsed);
    // The listener stands where the camera was left by the previous frame, as the camera is
    // updated further down. The view direction is target minus eye at its full length: eye (0, 5,
    // 0) and target (0, 5, 10) give (0, 0, 10).
    if (m_pCamera) {
        const D3DXVECTOR4& eye = m_pCamera->GetEye();
        const D3DXVECTOR4& target = m_pCamera->GetTarget();
        const D3DXVECTOR4& up = m_pCamera->GetUp();
        GetSoundSystem().SetListener(CSoundSystem::SListener{
            {eye.x, eye.y, eye.z}, {target.x - eye.x, target.y - eye.y, target.z - eye.z}, {up.x, up.y, up.z}});
    }
    if (CEventManager* events = Events()) {
        events->Update(elapsed);
        events->Run();
    }
    CLandBattleWindowHolder& deathWindow = GetLandBattleWindowHolder();
    GetBlackoutControl().Update();
    deathWindow.Update();
    UpdateWarp();
    // Read after the blackout, the death window and the warp have been updated, so a hold that
    // starts in this frame already counts. It stops only the field tick; characters, camera and
    // managers go on.
    const BOOL held = GetBlackoutControl().IsActive() || deathWindow.GetFlag() || IsWarpActive();
    if (m_dwTickPeriod != 0 && m_nState != STATE_LEAVING_FIELD && !held) RunFieldTick(elapsed);
    UpdateCharacters(elapsed);
    if (m_pCamera) m_pCamera->Update(elapsed);
    UpdateManagers(elapsed);
    const BOOL leaving = m_nState == STATE_LEAVING_FIELD || m_nState == STATE_LEAVING_CONNECTION;
    // A warp holds them back once the screen is dark.
    if (!leaving && !GetBlackoutControl().IsActive() && IsWarpEarly()) {
        GetFlowManager().Update(elapsed);
        CScreenFade& fade = GetScreenFade();
        // Affairs are worked through with a clear screen or one that is fading out. While the
        // picture is coming in or is fully dark they wait in the stack.
        if (fade.IsClear() || fade.IsFadingOut()) GetAffairStack().ProcessAffairs();
    }
    PollGmCall();
    UpdateWorld(elapsed);
    if (m_nState == STATE_PLAYING) UpdateIdleAction();
    // Leaving is completed only behind a dark screen. The state set here takes effect in the next
    // Update, which then requests the scene change.
    if (GetScreenFade().IsDark()) {
        if (m_nState == STATE_LEAVING_FIELD) m_nState = STATE_NEXT_FIELD;
        if (m_nState == STATE_LEAVING_CONNECTION) m_nState = STATE_END_CONNECTION;
    }
    CBaseScene::Update(elapsed);
}

// Used before play has begun. It goes straight to the requesting states without waiting for a dark
// screen, because this class fades the picture in only once play starts. Callers must check
// m_nState afterwards.
void CMainScene::TakeLeavingFlags()
{
    // A field change, then the end of the connection (which wins), stop the
    // field tick and leave.
    if (m_dwEventFlags & FLAG_FIELD_CHANGE) {
        m_nState = STATE_NEXT_FIELD;
        m_dwTickPeriod = 0;
    }
    if (m_dwEventFlags & FLAG_CONNECTION_END) {
        m_nState = STATE_END_CONNECTION;
        m_dwTickPeriod = 0;
    }
}

// The command controller runs first because the battle target information right after it reads the
// controller's target, and should get this frame's rather than the last one's.
void CMainScene::UpdateManagers(float elapsed)
{
    CCommandController* controller = GetCommandController();
    controller->OnFrame(elapsed);
    // The watched battle goes with the command target or the zone (the
    // current field's serial).
    const CGameCore* core = Core();
    GetBattleTargetInfo().Update(elapsed, controller->IsAttached(), controller->GetTarget().kind,
                                 controller->GetTarget().id, core ? DWORD(core->GetNextFieldId()) : 0);
    GetOperationManager().Update(elapsed);
    GetBEffectScheduler().Update(elapsed);
    GetAccessoryManager().Update(elapsed);
    // The battles and the card game while each runs.
    CSeaBattleState* sea = SeaBattle();
    if (sea && sea->IsActive()) sea->Update(elapsed);
    CLandBattleMembers* land = LandBattle();
    if (land && land->IsActive()) {
        land->Update(elapsed);
        // The land battle's panel is kept open while the battle runs.
        GetOperationManager().OpenMissingParts(1u << PARTS_LAND_BATTLE);
    }
    if (ISceneHost* host = GetSceneHost()) host->UpdateCardGame(elapsed);
    GetBattleLog().Update(elapsed, sea && sea->IsActive());
    // What is left in this queue matters in the next frame: UpdateOwnInput takes a battle as over
    // only when the count is 0.
    GetLandBattleDelayCmdManager().Update(elapsed);
}

// Measures real time and ignores the elapsed value, so two calls in one pass do the work once. A
// period of 0 would let every call through, which is why the callers test for it and use 0 to mean
// stopped.
void CMainScene::RunFieldTick(float)
{
    const DWORD now = timeGetTime();
    if (GetTickSpan(m_dwTickTime, now) < m_dwTickPeriod) return;
    m_dwTickTime = now;
    if (CGameCore* core = Core()) core->RequestPendingDetails(TICK_BUDGET);
}

// The call below needs its leading colons: inside the class the bare name would find this method
// instead of the free function.
void CMainScene::UpdateCharacters(float elapsed)
{
    CGameCore* core = Core();
    if (!core) return;
    ::UpdateCharacters(core->GetCharacterList(), elapsed, m_updating);
}

// While a call to a game master waits, the server is asked after it once a
// minute.
void CMainScene::PollGmCall()
{
    ISceneHost* host = GetSceneHost();
    if (!host || !host->HasPendingGmCall()) return;
    const DWORD now = timeGetTime();
    if (GetTickSpan(m_dwGmPollTime, now) <= GM_POLL_PERIOD) return;
    if (CRySocket* socket = Socket()) socket->SendGMCallPoll();
    // Stamped even when there was no socket to send through, so that attempt is followed by a full
    // wait too.
    m_dwGmPollTime = now;
}

// ---------------------------------------------------------------------------
// Non-fatal warnings

void CMainScene::UpdateWarningBox()
{
    // A sequence other than 0 means a warning is on screen, so they are shown one at a time.
    // Peeking copies the warning but leaves it in the queue; it is removed only when the box is
    // answered. If the box cannot be created, the emptied record lets the next frame peek the same
    // warning.
    if (m_shownWarning.m_dwSequence != 0 || !GetWarningQueue().PeekWarning(m_shownWarning)) return;
    if (m_messageBox.HasParentOrChild()) m_messageBox.Destroy();
    if (!m_messageBox.Create(CDxWindowManager::GetInstance().GetRootWindow(), m_shownWarning.m_strText.GetString(),
                             &CMainScene::OnMessageBoxAnswer, this)) {
        // Tried again on the next frame.
        m_shownWarning = CWarningMessageElement();
        return;
    }
    m_messageBox.ShowWindow(CDxWindow::SHOW_ACTIVATE);
}

void CMainScene::OnMessageBoxAnswer(void* user)
{
    auto* scene = static_cast<CMainScene*>(user);
    if (scene->m_messageBox.HasParentOrChild()) scene->m_messageBox.Destroy();
    // Removed by number before the record is emptied, because the record is the only place here
    // that holds the number. Emptying it then opens the way for the next warning.
    GetWarningQueue().RemoveWarning(scene->m_shownWarning.m_dwSequence);
    scene->m_shownWarning = CWarningMessageElement();
}

// ---------------------------------------------------------------------------
// The own character

BOOL CMainScene::CanAct() const
{
    CGameCore* core = Core();
    return core && core->CanPlayerAct();
}

void CMainScene::UpdateOwnInput(float elapsed)
{
    CGameCore* core = Core();
    if (!core) return;
    CDxWindowManager& windows = CDxWindowManager::GetInstance();
    const BOOL canAct = CanAct();
    // Two grades are kept apart. canAct is the core's word on the character itself; mayAct also
    // asks for a frame and for no modal or focused window. With a text field focused the character
    // can act but takes no orders, and the controller is told both.
    const BOOL mayAct = canAct && m_pFrame && !windows.GetModalWindow() && !windows.GetFocusWindow();
    // Said when they change (a blow played out, a window closed): what a
    // script waits for before it gives the character orders.
    if (canAct != m_bCouldAct) {
        m_bCouldAct = canAct;
        tern_log(canAct ? "Note: the own character can act\n" : "Note: the own character is busy\n");
    }
    // A battle's end is said once its last blows, hits and cheers have
    // played out: at the first frame after it with none of its delayed
    // effects left in which the character can act, whether or not the
    // battle ever kept it busy. The next order is given from there.
    if (IsHudLandBattleRunning() || IsHudSeaBattleRunning()) {
        m_bBattleRan = TRUE;
    } else if (m_bBattleRan && canAct && GetLandBattleDelayCmdManager().GetCount() == 0) {
        m_bBattleRan = FALSE;
        tern_log("Note: the battle is over; the own character can act\n");
    }
    if (mayAct != m_bTookOrders) {
        m_bTookOrders = mayAct;
        tern_log(mayAct ? "Note: the own character takes orders\n" : "Note: the own character takes no orders\n");
    }
    if (CCharaController* controller = GetOwnController()) {
        // Set again each frame, which also covers a controller that was not made by
        // CreateOwnController.
        controller->SetScene(m_pControlScene.get());
        controller->OnFrame(elapsed, mayAct, canAct);
    }
    // Reported in every frame, also as FALSE, so the core learns at once when the key is released
    // or a window takes over.
    core->CountSteadyFrame(mayAct && IsKeyKindDown(KEY_KIND_STEADY));
}

void CMainScene::UpdateIdleAction()
{
    CGameCore* core = Core();
    CCoreCharacter* own = core ? core->GetMyCharacter() : nullptr;
    if (!own) return;
    CCommandController* controller = GetCommandController();
    const SCommandTarget& target = controller->GetTarget();
    // Id 0 means no target, and the own character does not count as another. With own id 7,
    // character 7 gives FALSE, while an object numbered 7 gives TRUE because the kind differs.
    const BOOL otherTarget = target.id != 0 && !(target.kind == SCommandTarget::KIND_CHARACTER &&
                                                 int(target.id) == core->GetMyCharacterId());
    const auto* character = dynamic_cast<const CRyCharacter*>(own);
    // These cases count as activity: the stamp starts the idle period anew, so a full period must
    // pass after an event or an open command window has ended.
    if (IsEventRunning() || (otherTarget && controller->HasOpenWindows()) || !own->IsDrawable() ||
        (character && character->IsModelActionReady())) {
        own->StampActivityTime();
        return;
    }
    // These cases only put the idle action off. The time is not stamped, so it keeps running, and
    // the action may follow as soon as they are over.
    if (core->IsAtSea() || GetBlackoutControl().IsActive() || GetLandBattleWindowHolder().GetFlag() || IsWarpActive() ||
        own->ExcludesIdling())
        return;
    const long long now = NowSeconds();
    CRySocket* socket = Socket();
    const long long lastRequest = socket ? socket->GetLastRequestTime() : 0;
    // Both clocks must have run out: the character's last activity and the last request sent to
    // the server. Without a socket the second counts from 0 and has long passed.
    if (now - own->GetActivityTime() < kIdleSeconds || now - lastRequest < kIdleSeconds) return;
    own->SetActionCode(IDLE_ACTION);
    if (socket) socket->SendCharaSetting(IDLE_ACTION);
    // Without this stamp the action would be set and sent again on every following frame. With it,
    // at least kIdleSeconds lie between two of them.
    own->StampActivityTime();
}

// ---------------------------------------------------------------------------
// Drawing

int CMainScene::Clear(C3DDevice* device)
{
    // With a dark screen the colour buffer is cleared as well, so nothing of an earlier picture
    // remains. Otherwise ClearTarget decides.
    if (GetScreenFade().IsDark()) {
        ClearDevice(device, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL);
        return 1;
    }
    return ClearTarget(device);
}

int CMainScene::ClearTarget(C3DDevice* device)
{
    // Outside the warning states the colour buffer is not cleared, and whatever the scene does not
    // draw over keeps its old content. The range test relies on the warning states standing next
    // to each other in the enumeration; a state inserted between them would be treated as one.
    const BOOL warning = m_nState >= STATE_WARNING_PENDING && m_nState <= STATE_WARNING_CLOSED;
    ClearDevice(device, warning ? DWORD(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)
                                : DWORD(D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL));
    return 1;
}

int CMainScene::BeginRender(C3DDevice* device)
{
    if (!device) return 1;
    device->SetCullMode(D3DCULL_NONE);
    device->SetZEnable(TRUE);
    device->SetZWriteEnable(TRUE);
    device->SetFogEnable(TRUE);
    ClearDevice(device, D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL);
    // Direct3D takes this sampler value as a DWORD that holds the bits of a float, so the bits are
    // copied unchanged: -1.0f is passed as 0xBF800000. A numeric cast would give a different
    // pattern. A bias of -1 picks a mipmap one level more detailed.
    const float bias = -1.0f;
    DWORD biasBits = 0;
    static_assert(sizeof(bias) == sizeof(biasBits));
    std::memcpy(&biasBits, &bias, sizeof(bias));
    if (IDirect3DDevice9* d3d = device->GetDevice())
        for (DWORD stage = 0; stage < 8; ++stage) d3d->SetSamplerState(stage, D3DSAMP_MIPMAPLODBIAS, biasBits);
    return 1;
}

int CMainScene::Render3D(C3DDevice* device)
{
    if (m_pRenderer) {
        m_pRenderer->SetDevice(device);
        // The order matters: the renderer needs its device first, then the fixed models are added,
        // then Prepare chooses. Models added after Prepare would miss that choice.
        QueueFixModels();
        m_pRenderer->Prepare();
    }
    // The objects and the effects draw inside a scene of their own; without
    // one the renderer still lets its objects go.
    if (!BeginDeviceScene(device)) {
        if (m_pRenderer) m_pRenderer->Render();
        return 0;
    }
    if (m_pRenderer) m_pRenderer->Render();
    // The effects come after the objects, when the depth of the objects is already in the buffer.
    for (CEffectManager& effects : m_effects) effects.Render();
    // Only the path that began a device scene reaches this line, so begin and end stay paired.
    device->GetDevice()->EndScene();
    return 1;
}

// What is drawn later lies on top: the plates at the bottom, then the command controller, the HUD
// parts, and last what the base class draws.
int CMainScene::Render2D(C3DDevice* device)
{
    ISceneHost* host = GetSceneHost();
    GetAccessoryManager().Render2D(device);
    GetCommandController()->Draw(host && host->IsHidingInterfaceForScreenshot());
    GetOperationManager().Draw(device, host && host->IsHidingInterfaceForScreenshot());
    return CBaseScene::Render2D(device);
}

void CMainScene::OnScreenSizeChange(int width, int height)
{
    CBaseScene::OnScreenSizeChange(width, height);
    // The fleet panel rebuilds for the new screen, then every part lays
    // itself out again.
    GetOperationManager().SendPartCommand(PARTS_FLEET, 0, 0);
    GetOperationManager().OnScreenSizeChange();
    GetCommandController()->OnScreenSizeChange();
    if (m_pCamera) m_pCamera->SetAspect(1.0f);
}

// ---------------------------------------------------------------------------
// Input

int CMainScene::OnKeyDown(UINT key, UINT, UINT flags)
{
    // Bit 14 of the key flags is the previous key state, which Windows sets while a held key
    // repeats. One press therefore advances an event by one step, however long the key is held.
    const BOOL repeat = (flags & 0x4000) != 0;
    if ((key == VK_RETURN || key == VK_ESCAPE) && !repeat) {
        if (CEventManager* events = Events()) events->Advance();
    }
    if (key == VK_HOME && !repeat && m_pCamera) m_pCamera->ResetView();
    return 1;
}

// The left-button messages: the HUD parts, then the command controller take
// them first, else the own character gets them.
int CMainScene::RouteLeftButton(int (COperationManager::*hud)(UINT, int, int),
                                int (CCommandController::*commands)(UINT, int, int),
                                void (CCharaController::*own)(UINT, int, int, ICharaControlScene&), UINT flags, int x,
                                int y)
{
    // Returns 1 when the click was used up and 0 when it went on to the own character. A player
    // who cannot act uses it up as well, so it reaches nobody. Only the hud pointer may be null;
    // the other two are called without a test. A missing controller still gives 0.
    if (!CanAct()) return 1;
    if (hud && (GetOperationManager().*hud)(flags, x, y)) return 1;
    if ((GetCommandController()->*commands)(flags, x, y)) return 1;
    if (CCharaController* controller = GetOwnController()) (controller->*own)(flags, x, y, *m_pControlScene);
    return 0;
}

int CMainScene::OnLButtonDown(UINT flags, int x, int y)
{
    return RouteLeftButton(&COperationManager::OnLButtonDown, &CCommandController::OnLButtonDown,
                           &CCharaController::OnLButtonDown, flags, x, y);
}

int CMainScene::OnLButtonUp(UINT flags, int x, int y)
{
    return RouteLeftButton(&COperationManager::OnLButtonUp, &CCommandController::OnLButtonUp,
                           &CCharaController::OnLButtonUp, flags, x, y);
}

int CMainScene::OnLButtonDblClk(UINT flags, int x, int y)
{
    return RouteLeftButton(&COperationManager::OnLButtonDblClk, &CCommandController::OnLButtonDblClk,
                           &CCharaController::OnLButtonDblClk, flags, x, y);
}

// The middle button goes to the command controller alone before the own
// character.
int CMainScene::OnMButtonDown(UINT flags, int x, int y)
{
    return RouteLeftButton(nullptr, &CCommandController::OnMButtonDown, &CCharaController::OnMButtonDown, flags, x, y);
}

int CMainScene::OnRButtonDblClk(UINT, int, int) { return CanAct() ? 0 : 1; }

int CMainScene::OnRButtonDown(UINT flags, int x, int y)
{
    // A press taken by the HUD sets no flag, so moving the mouse afterwards does not turn the
    // camera.
    if (!CanAct() || GetOperationManager().OnRButtonDown(flags, x, y)) return 0;
    // The press point is the origin for the drag threshold and later for the first turn of the
    // camera.
    m_ptMouse = {x, y};
    m_dwMouseFlags |= MOUSE_RIGHT_HELD;
    return 0;
}

int CMainScene::OnMouseMove(UINT keyFlags, int x, int y)
{
    // A held button becomes a drag once the cursor is further from the press point than the
    // system's drag distance on either axis. With a distance of 4, a move of 4 is still a click
    // and 5 is a drag. The drag flag then stays set until the button is released, even if the
    // cursor returns.
    if ((m_dwMouseFlags & (MOUSE_RIGHT_HELD | MOUSE_RIGHT_DRAGGED)) == MOUSE_RIGHT_HELD) {
        if (std::abs(x - m_ptMouse.x) > GetSystemMetrics(SM_CXDRAG) ||
            std::abs(y - m_ptMouse.y) > GetSystemMetrics(SM_CYDRAG))
            m_dwMouseFlags |= MOUSE_RIGHT_DRAGGED;
    }
    // The hover of the command buttons follows the cursor.
    if (CanAct() && !GetOperationManager().OnMouseMove(keyFlags, x, y)) {
        GetCommandController()->TickButtons();
        if (CCharaController* own = GetOwnController()) own->OnMouseMove(keyFlags, x, y, *m_pControlScene);
    }
    if ((m_dwMouseFlags & MOUSE_RIGHT_DRAGGED) && m_pCamera) {
        RECT client{0, 0, 0, 0};
        GetScreenRect(&client);
        // An empty client area is counted as 1, which keeps the divisions below from dividing by
        // zero.
        const float width = client.right > 0 ? float(client.right) : 1.0f;
        const float height = client.bottom > 0 ? float(client.bottom) : 1.0f;
        // A drag across the whole window turns the camera by half a circle. In a window 600 high,
        // moving up by 60 gives 60 * pi / 600, about 0.31 radians or 18 degrees, and the window's
        // size does not change the feel.
        float pitch = float(m_ptMouse.y - y) * kPi / height;
        float yaw = float(m_ptMouse.x - x) * kPi / width;
        const CClientFlags& flags = CDataContext::Current().GetClientFlags();
        // The two client flags reverse the axes separately: one the pitch, the other the yaw.
        if (flags.IsSet(0x2000)) pitch = -pitch;
        if (flags.IsSet(0x1000)) yaw = -yaw;
        m_pCamera->Rotate(D3DXVECTOR4(pitch, yaw, 0.0f, 0.0f), FALSE);
        // The origin moves along, so the next message turns the camera only by the new step and
        // not again by the whole distance.
        m_ptMouse = {x, y};
    }
    return 0;
}

int CMainScene::OnRButtonUp(UINT flags, int x, int y)
{
    // Read before the flags are cleared. The clearing comes ahead of every return, so a drag also
    // ends when the character cannot act or the command controller takes the release. A plain
    // right click that nobody takes resets the view.
    const BOOL dragged = (m_dwMouseFlags & MOUSE_RIGHT_DRAGGED) != 0;
    m_dwMouseFlags &= ~(MOUSE_RIGHT_HELD | MOUSE_RIGHT_DRAGGED);
    if (!CanAct() || GetCommandController()->OnRButtonUp(flags, x, y)) return 1;
    if (dragged || !m_pCamera) return 0;
    return m_pCamera->ResetView();
}

int CMainScene::OnMouseWheel(UINT flags, int delta, int x, int y)
{
    // The camera has the first claim, but only while the character can act. Otherwise, or if the
    // camera declines, the wheel is offered to the chat window, which therefore still scrolls when
    // the player is held.
    if (CanAct() && m_pCamera && m_pCamera->OnMouseWheel(flags, delta, x, y)) return 1;
    ISceneHost* host = GetSceneHost();
    return m_bChatWindow && host && host->OfferWheelToChatWindow(flags, delta) ? 1 : 0;
}

void CMainScene::OnActivateApp(BOOL active)
{
    if (CCharaController* own = GetOwnController()) own->OnActivateApp(active);
    GetCommandController()->OnActivateApp(active);
    GetOperationManager().OnActivateApp(active);
}

// Windows sends this when a mouse action is broken off, and the release of the button may then not
// arrive. Without the clearing the camera would go on turning with the cursor.
void CMainScene::OnCancelMode() { m_dwMouseFlags &= ~(MOUSE_RIGHT_HELD | MOUSE_RIGHT_DRAGGED); }

// ---------------------------------------------------------------------------
// Picking and the cursor

void CMainScene::GetPickRay(POINT point, D3DXVECTOR4* nearPoint, D3DXVECTOR4* farPoint)
{
    // Both points stay unwritten without a camera, so having one is the caller's duty.
    if (!m_pCamera) return;
    RECT client{0, 0, 0, 0};
    GetScreenRect(&client);
    D3DXVECTOR4 direction(0, 0, 0, 0);
    // The camera turns the pixel into a direction from the eye, which is then scaled by the near
    // and the far distance. With the eye at the origin, direction (0, 0, 1), near 1 and far 100,
    // the points are (0, 0, 1) and (0, 0, 100).
    m_pCamera->GetPickRay(&direction, float(point.x), float(point.y), float(client.right), float(client.bottom));
    const D3DXVECTOR4& eye = m_pCamera->GetEye();
    const float nearDistance = m_pCamera->GetNear();
    const float farDistance = m_pCamera->GetFar();
    *nearPoint = D3DXVECTOR4(eye.x + direction.x * nearDistance, eye.y + direction.y * nearDistance,
                             eye.z + direction.z * nearDistance, 1.0f);
    *farPoint = D3DXVECTOR4(eye.x + direction.x * farDistance, eye.y + direction.y * farDistance,
                            eye.z + direction.z * farDistance, 1.0f);
}

// Builds the segment from the near to the far point and returns nonzero when it meets the ground.
int CMainScene::PickGround(POINT point, D3DXVECTOR4* out)
{
    D3DXVECTOR4 nearPoint, farPoint;
    GetPickRay(point, &nearPoint, &farPoint);
    SPickRay segment{nearPoint,
                     D3DXVECTOR4(farPoint.x - nearPoint.x, farPoint.y - nearPoint.y, farPoint.z - nearPoint.z, 0.0f)};
    return IntersectGround(segment, out);
}

int CMainScene::HitTestAtCursor(CHitList* out)
{
    POINT cursor{0, 0};
    GetCursorPos(&cursor);
    // The system gives the cursor in screen coordinates, while HitTest expects them relative to
    // the window.
    if (m_pFrame) m_pFrame->ScreenToClient(&cursor);
    return HitTest(out, cursor);
}

namespace {

// (point - eye) . (target - eye) > 0.
bool LiesInFront(const D3DXVECTOR4& point, const D3DXVECTOR4& eye, const D3DXVECTOR4& target)
{
    // Only the sign matters, so neither vector is normalised. With the eye at the origin and the
    // target at (0, 0, 10), the point (3, 0, -1) gives -10 and lies behind. A point exactly beside
    // the eye gives 0 and does not count as in front.
    return (point.x - eye.x) * (target.x - eye.x) + (point.y - eye.y) * (target.y - eye.y) +
               (point.z - eye.z) * (target.z - eye.z) >
           0.0f;
}

bool LiesInFront(const float point[4], const D3DXVECTOR4& eye, const D3DXVECTOR4& target)
{
    return LiesInFront(D3DXVECTOR4(point[0], point[1], point[2], 1.0f), eye, target);
}

}  // namespace

// Gathers who could be hit before any shape is tested. It adds to the list without clearing it;
// HitTest does that. The result rests on the last drawn frame, so a character not drawn then
// cannot be picked through its model.
void CMainScene::CollectCharacterCandidates(std::vector<CRyCharacter*>* out)
{
    CGameCore* core = Core();
    if (!core || !m_pCamera) return;
    const int own = core->GetMyCharacterId();
    // The own character is refused here, so it cannot be picked. The search for duplicates matters
    // because one character may have both a land and a ship model in the tables, and may turn up
    // again in the second pass.
    auto add = [&](int id) {
        auto* character = id != own ? dynamic_cast<CRyCharacter*>(core->FindCharacter(id)) : nullptr;
        if (character && std::find(out->begin(), out->end(), character) == out->end()) out->push_back(character);
    };
    // The characters whose land or ship models the renderer drew last. The
    // drawn objects are only compared, never used: the tables hold the
    // models that still live.
    if (m_pRenderer) {
        const std::vector<C3DObject*>& drawn = m_pRenderer->GetDrawnList();
        auto wasDrawn = [&](const C3DObject* model) {
            return std::find(drawn.begin(), drawn.end(), model) != drawn.end();
        };
        // Both tables are cast to their common base so that one loop can serve them.
        for (const CModelObjectTableBase* table : {static_cast<const CModelObjectTableBase*>(&m_characterModels),
                                                   static_cast<const CModelObjectTableBase*>(&m_shipModels)}) {
            for (POSITION at = table->GetStartPosition(); at;) {
                int id = 0;
                CModelObject* model = nullptr;
                table->GetNextAssoc(at, id, model);
                if (model && wasDrawn(model)) add(id);
            }
        }
    }
    // The object-like characters, which have no model, in front of the
    // camera.
    const D3DXVECTOR4& eye = m_pCamera->GetEye();
    const D3DXVECTOR4& target = m_pCamera->GetTarget();
    for (const auto& [id, entry] : core->GetCharacterList()) {
        const auto* character = dynamic_cast<const CRyCharacter*>(entry);
        if (character && character->IsSpecialKind() && character->IsVisible() &&
            LiesInFront(character->m_vPosition, eye, target))
            add(id);
    }
}

int CMainScene::HitTest(CHitList* out, POINT point)
{
    // Emptied ahead of every return, so a caller that reuses its list does not find old hits in
    // it.
    out->Clear();
    CGameCore* core = Core();
    if (!core || !m_pCamera) return 0;
    // The two work lists are members and keep their memory between calls. They also keep pointers
    // from the last test, so they are cleared before use and hold nothing to rely on afterwards.
    std::vector<CRyCharacter*>& characters = m_hitCharacters;
    characters.clear();
    CollectCharacterCandidates(&characters);
    // Complete field objects of a pickable shape in front of the camera
    // (one of the corners of a rectangle will do).
    const D3DXVECTOR4& eye = m_pCamera->GetEye();
    const D3DXVECTOR4& target = m_pCamera->GetTarget();
    std::vector<CFieldObject*>& objects = m_hitObjects;
    objects.clear();
    for (const auto& [id, entry] : core->GetFieldObjectList()) {
        auto* object = dynamic_cast<CFieldObject*>(entry);
        if (!object || !object->IsComplete() || !object->IsPickable()) continue;
        const SPickShape& shape = object->GetPickShape();
        bool front = false;
        if (shape.kind == 1) {
            for (int i = 0; i < shape.pointCount && !front; ++i) front = LiesInFront(shape.points[i], eye, target);
        } else {
            front = LiesInFront(shape.position, eye, target);
        }
        if (front) objects.push_back(object);
    }
    // The ray and the ground test are spared when there is nothing to hit.
    if (characters.empty() && objects.empty()) return 0;
    // The segment from the near plane to the far plane, or to the ground
    // under the point.
    D3DXVECTOR4 nearPoint, farPoint, ground;
    GetPickRay(point, &nearPoint, &farPoint);
    // The segment ends at the ground, so what stands behind a hill is not hit. If the ray meets
    // the ground 40 units away, an object at 60 is missed although it is under the cursor. Where
    // no ground is met, as towards the sky, the far plane stays the end.
    if (PickGround(point, &ground)) farPoint = D3DXVECTOR4(ground.x, ground.y, ground.z, 1.0f);
    const SPickRay segment{
        nearPoint, D3DXVECTOR4(farPoint.x - nearPoint.x, farPoint.y - nearPoint.y, farPoint.z - nearPoint.z, 0.0f)};
    const float length =
        std::sqrt(segment.direction.x * segment.direction.x + segment.direction.y * segment.direction.y +
                  segment.direction.z * segment.direction.z);
    // The own character's controller ranks what may be hit.
    CCharaController* controller = GetOwnController();
    // A segment shorter than one unit gives no usable direction, and without a controller there is
    // nobody to tell the range class. In both cases nothing counts as hit.
    if (length < 1.0f || !controller) return 0;
    const CAccessoryManager& plates = GetAccessoryManager();
    for (CRyCharacter* character : characters) {
        if (!character->IsActiveAndLoaded() || !character->CanBeTargeted()) continue;
        // Either is enough: the name plate at the cursor or the character's own shape. A plate is
        // tested with the screen point, the shape with the segment in the world.
        if (!plates.HitTestNamePlate(character->GetId(), point) && !character->HitTest(segment)) continue;
        CHitListParam hit;
        hit.m_nRangeClass = controller->GetCharacterRange(*character);
        hit.m_pCharacter = character;
        out->AddHit(hit);
    }
    for (CFieldObject* object : objects) {
        if (!object->HitTest(segment)) continue;
        CHitListParam hit;
        hit.m_nRangeClass = controller->GetObjectRange(object->GetId());
        // For objects, range class 0 means no hit, and so does a depth that cannot be found.
        // Characters above are added whatever their range class, and without a depth.
        if (hit.m_nRangeClass == 0 || !object->GetViewDepth(&hit.m_fDepth, m_pCamera)) continue;
        hit.m_pFieldObject = object;
        out->AddHit(hit);
    }
    return out->GetHits().IsEmpty() ? 0 : 1;
}

// The choice has two steps, so the hit test over the field runs only when no window or HUD part
// has settled the cursor.
void CMainScene::UpdateCursor()
{
    int kind = CURSOR_DEFAULT;
    if (!ChooseCursorBeforeField(&kind)) kind = CursorOverField();
    GetCursorManager().SetCursorKind(kind);
}

// TRUE means the kind is final; FALSE leaves it to CursorOverField. The checks go from top to
// bottom as the player sees them: window border and fade, tracked window, window under the cursor,
// HUD part, field.
BOOL CMainScene::ChooseCursorBeforeField(int* kind)
{
    *kind = CURSOR_DEFAULT;
    POINT cursor{-1, -1};
    GetCursorPos(&cursor);
    if (m_pFrame) m_pFrame->ScreenToClient(&cursor);
    RECT client{0, 0, 0, 0};
    GetScreenRect(&client);
    const bool inside = cursor.x >= 0 && cursor.y >= 0 && cursor.x < client.right && cursor.y < client.bottom;
    if (!inside || !GetScreenFade().IsClear()) return TRUE;
    CDxWindowManager& windows = CDxWindowManager::GetInstance();
    CDxWindow* tracking = windows.GetTrackingWindow();
    ICommandRun* commands = &CommandRun();
    if (tracking && tracking->GetId() == WINDOW_TRACKED_ARROW) {
        *kind = CURSOR_ARROW;
    } else if (CDxWindow* under = windows.GetWindowAtPoint(cursor)) {
        *kind = under->GetId() == WINDOW_ARROW ? CURSOR_ARROW : CURSOR_PLAIN;
    } else if (GetOwnController() && commands->GetScene() == this && !commands->IsWaiting()) {
        // Over the field: a HUD part, else what lies under the cursor while
        // the field is entered or in play.
        const int hud = GetOperationManager().GetCursorKindAt(cursor);
        // Numbers below CURSOR_NONE are cursor kinds chosen by the HUD part. Anything else means
        // the cursor is over no such part.
        if (hud < COperationManager::CURSOR_NONE)
            *kind = hud;
        else if (m_nState == STATE_PLAYING || m_nState == STATE_FIELD_ENTERED)
            return FALSE;
    }
    // When no branch applied, for instance while leaving the field, the default set at the start
    // is the answer.
    return TRUE;
}

// Does more than pick a cursor: pointing at something also brings up its plate or information box,
// so calling it twice in a frame repeats those requests.
int CMainScene::CursorOverField()
{
    CHitList hits;
    if (!HitTestAtCursor(&hits)) return CURSOR_PLAIN;
    CAccessoryManager& plates = GetAccessoryManager();
    const DWORD characterId = DWORD(hits.GetCharacterId());
    const DWORD objectId = DWORD(hits.GetObjectId());
    CLandBattleMembers* battle = LandBattle();
    // A land battle settles the matter for characters before the range class is looked at, so a
    // valid target shows the target cursor at any distance. Field objects fall through to the
    // ordinary rules.
    if (battle->IsActive() && characterId) {
        plates.ShowLandBattleTargetInfo(int(characterId));
        return CLandBattleTargets(*battle).Contains(LONG(characterId)) ? CURSOR_TARGET_CHARACTER : CURSOR_PLAIN;
    }
    // In a sea battle the ship under the cursor gets its information box.
    const CSeaBattleState* sea = SeaBattle();
    if (sea->IsActive() && characterId) SendBattleInfoShipTarget(characterId);
    // Class 1 is within reach and class 2 is further off but still worth showing. All others get
    // the plain cursor and no plate. The command target at class 2 gets a plate and the field
    // cursor instead of the target one.
    if (hits.m_nRangeClass != 1 && hits.m_nRangeClass != 2) return CURSOR_PLAIN;
    // In reach the command target shows its own kind; otherwise the plate
    // of what the cursor points at comes up.
    const ICommandTargets* commands = &CommandTargets();
    const BOOL inReach = hits.m_nRangeClass == 1;
    if (characterId) {
        if (inReach && commands->IsTargetCharacter(characterId)) return CURSOR_TARGET_CHARACTER;
        // The player's flag suppresses the plate only, and only for characters; the cursor still
        // shows that something is there.
        if (!CDataContext::Current().GetClientFlags().IsSet(CLIENT_FLAG_NO_HOVER_PLATE))
            plates.ShowHoverPlate(SCommandTarget::KIND_CHARACTER, int(characterId));
    } else if (objectId) {
        if (inReach && commands->IsTargetObject(objectId)) return CURSOR_TARGET_OBJECT;
        plates.ShowHoverPlate(SCommandTarget::KIND_OBJECT, int(objectId));
    }
    return CURSOR_FIELD_HIT;
}

// ---------------------------------------------------------------------------
// What the HUD parts ask

RECT CMainScene::GetHudScreenRect()
{
    RECT screen{0, 0, 0, 0};
    GetScreenRect(&screen);
    return screen;
}

BOOL CMainScene::IsHudSeaBattleRunning()
{
    const CSeaBattleState* sea = SeaBattle();
    return sea && sea->IsActive();
}

BOOL CMainScene::IsHudLandBattleRunning()
{
    const CLandBattleMembers* land = LandBattle();
    return land && land->IsActive();
}

BOOL CMainScene::IsInHudSeaBattle(DWORD characterId)
{
    const CSeaBattleState* sea = SeaBattle();
    return sea && sea->IsActive() && sea->IsParticipantId(LONG(characterId));
}

// Negative counts are raised to 0 before the conversion, as -1 would otherwise come out as
// 4294967295. An unknown character also gives 0.
DWORD CMainScene::GetHudBattleSailors(DWORD characterId)
{
    const CGameCore* core = Core();
    const CCoreCharacter* character = core ? core->FindCharacter(int(characterId)) : nullptr;
    return character ? DWORD(std::max<LONG>(character->m_values.hud.battleSailors, 0)) : 0;
}

BOOL CMainScene::IsHudLandBattleMember(DWORD characterId)
{
    const CLandBattleMembers* land = LandBattle();
    return land && land->IsActive() && land->Contains(LONG(characterId));
}

// Lent, not given away. SetCamera and Destroy delete the camera, so callers should ask each time
// instead of keeping the pointer, and must expect null.
CCamera* CMainScene::GetHudCamera() { return m_pCamera; }

float CMainScene::GetHudCameraYaw() { return m_pCamera ? m_pCamera->GetAngles().y : 0.0f; }

BOOL CMainScene::GetHudTownMap(SHudTownMap& map)
{
    // Emptied first, so after FALSE the caller holds a blank record and not the map of an earlier
    // field.
    map = SHudTownMap{};
    const CRyMap* rymap = SceneMap();
    if (!rymap || !rymap->GetCurrentArea()) return FALSE;
    const CRyTownMap& town = rymap->GetTownMap();
    map.image = town.imageNumber;
    map.rotate = town.rotated;
    map.originX = town.originX;
    map.originZ = town.originZ;
    map.divisor = town.unitsPerPixel;
    // A pointer to the map's own list, not a copy; it must not be used after the map has changed
    // or gone.
    map.elements = &town.elements;
    return TRUE;
}

BOOL CMainScene::GetHudArea(SHudArea& area)
{
    const CRyMap* map = SceneMap();
    const CRyField* field = map ? map->GetCurrentArea() : nullptr;
    // Without a current field the caller's record stays as it was, unlike in GetHudTownMap, so the
    // result has to be checked.
    if (!field) return FALSE;
    area.name = field->name;
    area.kind = int(field->kind);
    area.status = field->townState;
    area.firstNation = int(field->townNationId);
    area.secondNation = int(field->townSecondNationId);
    area.key = DWORD(field->id);
    area.marker = map->GetSeaStateA() != 0;
    return TRUE;
}

BOOL CMainScene::GetHudPlaceName(DWORD key, CString& name)
{
    const CRyMap* map = SceneMap();
    const CRyField* field = map ? map->FindField(int(key)) : nullptr;
    if (!field) return FALSE;
    name = field->name;
    return TRUE;
}

BOOL CMainScene::IsHudEventRunning() { return IsEventRunning(); }

CCamera* CMainScene::GetAccessoryCamera() { return m_pCamera; }

// Appends to the list without clearing it. A running sea battle comes first and gives the own
// side, then the opposing one. Otherwise the watched battle is used if at least one of its sides
// has members; on FALSE nothing was added.
BOOL CMainScene::GetPlateBattleCharacters(std::vector<int>& ids)
{
    if (const CSeaBattleState* sea = SeaBattle(); sea && sea->IsActive()) {
        for (LONG id : sea->GetOwnSideIds()) ids.push_back(int(id));
        for (LONG id : sea->GetOpposingIds()) ids.push_back(int(id));
        return TRUE;
    }
    const CBattleTargetInfo* record = CBattleTargetInfo::Find();
    if (!record || (record->GetSide(0).empty() && record->GetSide(1).empty())) return FALSE;
    for (int side = 0; side < 2; ++side)
        for (LONG id : record->GetSide(side)) ids.push_back(int(id));
    return TRUE;
}

// Returns a copy, so the caller may keep it after the watched battle has changed. When no battle
// is watched the record comes back as it was constructed.
SBattleTargetRecord CMainScene::GetBattleTargetRecord()
{
    SBattleTargetRecord out;
    const CBattleTargetInfo* record = CBattleTargetInfo::Find();
    if (!record) return out;
    out.targetId = DWORD(record->GetTargetId());
    out.stamp = record->GetStamp();
    std::copy(record->GetCentre(), record->GetCentre() + 4, out.centre);
    out.radiusA = record->GetRadius();
    out.radiusB = record->GetSecondAreaValue();
    return out;
}

BOOL CMainScene::IsBattleKeyCharacter(DWORD characterId)
{
    const CSeaBattleState* sea = SeaBattle();
    return sea && sea->IsActive() &&
           (sea->IsOwnSideLeader(LONG(characterId)) || sea->IsOpposingLeader(LONG(characterId)));
}

BOOL CMainScene::IsPlateTargeted(DWORD characterId)
{
    // While a sea battle runs its answer is final, and the land battle is not asked. At sea the
    // ship must be both the command target and on the second side; on land the target stored with
    // the battle decides.
    if (const CSeaBattleState* sea = SeaBattle(); sea && sea->IsActive()) {
        const CCommandController* commands = GetCommandController();
        return commands && commands->IsTargetCharacter(characterId) && sea->IsInSecondSide(LONG(characterId));
    }
    const CLandBattleMembers* land = LandBattle();
    return land && land->IsActive() && land->GetStoredTarget() == LONG(characterId);
}

// The own character is ruled out by id in addition to the test for the second side.
BOOL CMainScene::IsValidCannonTarget(DWORD characterId)
{
    const CSeaBattleState* sea = SeaBattle();
    const CGameCore* core = Core();
    return sea && sea->IsActive() && core && int(characterId) != core->GetMyCharacterId() &&
           sea->IsInSecondSide(LONG(characterId));
}

// Without an affair stack or a party nobody counts as a member.
BOOL CMainScene::IsPartyMember(DWORD characterId)
{
    const CAffairStack* stack = CAffairStack::Find();
    const CRyParty* party = stack ? stack->GetParty() : nullptr;
    return party && party->Contains(characterId);
}

BOOL CMainScene::IsInterfaceHiddenForScreenshot()
{
    ISceneHost* host = GetSceneHost();
    return host && host->IsHidingInterfaceForScreenshot();
}

BOOL CMainScene::IsOwnNameOnlyScreenshot()
{
    ISceneHost* host = GetSceneHost();
    return host && host->IsOwnNameOnlyScreenshot();
}
