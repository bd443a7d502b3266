// The own character's land controller in the running client on the land
// scene, connected to the test game server: two ground clicks within 500 ms
// send the first move at once and the second once the 500 ms have passed;
// the walk reports its position at most once a second and the arrival stops
// and reports. The requests are checked byte for byte at the server.
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "../world/characters/charafakes.h"
#include "accessory_probe.h"
#include "app/ryonlineapp.h"
#include "engine3d/core/camera.h"
#include "game/commands/commandcontroller.h"
#include "game/model/party.h"
#include "game/model/battlestate.h"
#include "hud/hudmanagers.h"
#include "hud/overlays/accessorymanager.h"
#include "hud/overlays/targetmarkers.h"
#include "hud/parts/seacanvas.h"
#include "scenes/mainscene.h"
#include "scenes/scenecamera.h"
#include "settings/keystate.h"
#include "settings/options.h"
#include "user/backend.h"
#include "game_server_fixture.h"
#include "world/characters/characontroller.h"
#include "world/characters/rycharacter.h"
#include "queued_sounds.h"

namespace {

using testsupport::ToHex;

// The picks it is told under every cursor point.
class ListedPicks : public ICharaControlScene {
public:
    std::vector<SPick> picks;
    BOOL GetPickRay(int, int, float[4], float[4]) override { return FALSE; }
    int HitTest(int, int, SPick* out, int maxPicks) override
    {
        int n = 0;
        for (const SPick& p : picks)
            if (n < maxPicks) out[n++] = p;
        return n;
    }
    BOOL IntersectGround(const float[4], const float[4], float[4], int*) override { return FALSE; }
    BOOL GetGroundHeight(float, float, float*) override { return FALSE; }
    BOOL GetCamera(float[4], float[4], float*) override { return FALSE; }
    void ZoomCamera(float) override {}
    void RotateCamera(const float[4], BOOL) override {}
};

// The ground plane y = 0 under a straight-down pick ray through (x, 0, y).
class FlatGround : public ICharaControlScene {
public:
    BOOL GetPickRay(int x, int y, float a[4], float b[4]) override
    {
        a[0] = b[0] = float(x), a[2] = b[2] = float(y);
        a[1] = 1000.0f, b[1] = -1000.0f, a[3] = b[3] = 1.0f;
        return TRUE;
    }
    int HitTest(int, int, SPick*, int) override { return 0; }
    BOOL IntersectGround(const float a[4], const float b[4], float hit[4], int* kind) override
    {
        const float t = a[1] / (a[1] - b[1]);
        for (int i = 0; i < 3; ++i) hit[i] = a[i] + (b[i] - a[i]) * t;
        hit[3] = 1.0f;
        *kind = 0;
        return TRUE;
    }
    BOOL GetGroundHeight(float, float, float* h) override
    {
        *h = 0.0f;
        return TRUE;
    }
    BOOL GetCamera(float[4], float[4], float*) override { return FALSE; }
    void ZoomCamera(float) override {}
    void RotateCamera(const float[4], BOOL) override {}
};

class LandControllerAppTest : public GameServerAppTest {
protected:
    // The hex of the server's movement requests (10/12 and 10/31) from index
    // on.
    std::vector<std::string> Moves(size_t from = 0) const
    {
        std::vector<std::string> out;
        for (size_t i = from; i < server.Messages().size(); ++i) {
            const auto& m = server.Messages()[i];
            if (m.size() > 1 && m[0] == 10 && (m[1] == 12 || m[1] == 31)) out.push_back(ToHex(m));
        }
        return out;
    }
    void Deliver(size_t count)
    {
        ASSERT_TRUE(TickUntil([&] { return Moves().size() >= count; }));
    }
};

TEST_F(LandControllerAppTest, ClicksWalkAndTheServerSeesTheMovesReportsAndTheStop)
{
    Connect();
    frame->RequestScene(11, 0);
    Frame();
    ASSERT_NE(frame->GetMainScene(), nullptr);
    auto* own = dynamic_cast<CRyCharacter*>(app->GetGameCore().GetMyCharacter());
    ASSERT_NE(own, nullptr);
    own->SetId(0x01000010);
    own->AddStateFlags(CHARA_STATE_ACTIVE | CHARA_STATE_LOADED);
    ASSERT_TRUE(own->IsOwnCharacter());
    const float p[4] = {1000, 0, 1000, 1}, f[4] = {0, 0, 1, 0};
    own->SetPlacement(p, f);

    auto* land = static_cast<CCharaControllerLand*>(own->CreateController(CCharaController::KIND_LAND));
    ASSERT_NE(land, nullptr);
    EXPECT_EQ(own->GetLandControl(), land);
    FlatGround ground;
    land->SetScene(&ground);

    // Straight ahead to (1000, 5000); 200 ms later to the right, (3000, 1000).
    land->OnLButtonDown(0, 1000, 5000, ground);
    Deliver(1);
    const DWORD first = clock.Now();
    land->OnLButtonDown(0, 3000, 1000, ground);
    clock.Set(first + 499);
    land->OnFrame(0.016f, FALSE, TRUE);
    EXPECT_EQ(Moves().size(), 1u);
    clock.Set(first + 500);
    land->OnFrame(0.016f, FALSE, TRUE);
    Deliver(2);
    // Position x/10 and z/10 in three bytes each, the heading in 2-degree
    // steps (-90 degrees: D3), the speed / 10 in two bytes.
    EXPECT_EQ(Moves(),
              (std::vector<std::string>{"0A 0C 01 00 00 64 00 01 F4 00 00 28", "0A 0C 01 00 01 2C 00 00 64 D3 00 28"}));

    // Walk 2000 units: reports at most once a second, then the stop there.
    const size_t walked = server.Messages().size();
    for (int i = 0; i < 100 && own->IsMoving(); ++i) {
        clock.Advance(100);
        own->UpdateMovement(0.1f);
    }
    ASSERT_FALSE(own->IsMoving());
    const std::vector<std::string> sent = [&] {
        std::vector<std::string> out;
        EXPECT_TRUE(TickUntil([&] {
            out = Moves(walked);
            return !out.empty() && out.back().rfind("0A 0C 02", 0) == 0;
        }));
        return out;
    }();
    ASSERT_GE(sent.size(), 2u);
    int reports = 0;
    for (const std::string& s : sent) reports += s.rfind("0A 1F ", 0) == 0;
    EXPECT_EQ(reports + 1, int(sent.size()));
    EXPECT_GE(reports, 3);
    EXPECT_LE(reports, 6);
    EXPECT_EQ(sent.back(), "0A 0C 02 00 01 2C 00 00 64 D3");
    own->DeleteController();
    EXPECT_EQ(own->GetLandControl(), nullptr);
    own->DetachLandModel();
}

// Presses keys for one frame of the controller, then lets them go: the
// frame reports them to the key state tracker, whose frame update comes
// before the controller's.
void PressKeys(CCharaController& control, std::vector<int> keys)
{
    for (int vk : keys) {
        platform::SetAsyncKeyDown(vk, true);
        GetKeyStates().OnKeyStateDown(static_cast<UINT>(vk));
    }
    GetKeyStates().UpdateKeyStates();
    control.OnFrame(0.016f, TRUE, TRUE);
    for (int vk : keys) {
        platform::SetAsyncKeyDown(vk, false);
        GetKeyStates().OnKeyStateUp(static_cast<UINT>(vk));
    }
    GetKeyStates().UpdateKeyStates();
    control.OnFrame(0.016f, TRUE, TRUE);
}

class PickMenuAppTest : public AppTest {};

TEST_F(PickMenuAppTest, SeveralPicksOpenTheMenuAndAChoiceActsThenDestroysIt)
{
    Start();
    GetMainFrame()->RequestScene(11, 0);
    for (int i = 0; i < 5; ++i) Frame();
    ASSERT_NE(GetMainFrame()->GetMainScene(), nullptr);
    ASSERT_EQ(GetCommandController()->GetScene(), GetMainFrame()->GetMainScene());
    CGameCore& core = app->GetGameCore();
    auto* own = dynamic_cast<CRyCharacter*>(core.GetMyCharacter());
    ASSERT_NE(own, nullptr);
    own->SetId(0x01000010);
    own->AddStateFlags(CHARA_STATE_ACTIVE | CHARA_STATE_LOADED);
    const float here[4] = {0, 0, 0, 1}, f[4] = {0, 0, 1, 0};
    own->SetPlacement(here, f);
    // Anne stands where the own character stands (in reach while the
    // server has sent no distances); Bob further away.
    auto* anne = dynamic_cast<CRyCharacter*>(core.FindOrCreateCharacter(0x01000020));
    auto* bob = dynamic_cast<CRyCharacter*>(core.FindOrCreateCharacter(0x01000030));
    ASSERT_TRUE(anne && bob);
    anne->SetName(CString(u"Anne"));
    bob->SetName(CString(u"Bob"));
    anne->SetPlacement(here, f);
    const float there[4] = {0, 0, 5000, 1};
    bob->SetPlacement(there, f);

    CCharaController* control = own->CreateController(CCharaController::KIND_LAND);
    ASSERT_NE(control, nullptr);
    ListedPicks scene;
    scene.picks = {{0, 0x01000030, 2}, {0, 0x01000040, 3}, {0, 0x01000020, 1}};
    control->OnLButtonDown(0, 300, 200, scene);
    CCharaControllerMenu& menu = control->GetMenu();
    ASSERT_TRUE(menu.IsWindowVisible());
    EXPECT_EQ(menu.GetId(), 11001);
    ASSERT_EQ(menu.GetItemCount(), 2);
    EXPECT_EQ(menu.GetItem(0).text, u"Bob");
    EXPECT_EQ(menu.GetItem(1).text, u"Anne");
    EXPECT_EQ(CCharaController::GetMenuEntries()[1].characterId, 0x01000020);

    // Choosing Anne acts on her (selected as the target), then the menu goes
    // and the entry table is cleared.
    menu.SelectIndex(1);
    menu.ExecuteSelected();
    const SCommandTarget& target = GetCommandController()->GetTarget();
    EXPECT_EQ(target.kind, DWORD(SCommandTarget::KIND_CHARACTER));
    EXPECT_EQ(target.id, 0x01000020u);
    EXPECT_FALSE(menu.IsWindowVisible());
    EXPECT_FALSE(menu.HasParentOrChild());
    EXPECT_EQ(CCharaController::GetMenuEntries()[1].characterId, 0);

    // With the current target among the picks no menu opens.
    control->OnLButtonDown(0, 300, 200, scene);
    EXPECT_FALSE(menu.IsWindowVisible());

    // Esc clears the target (the command controller plays its sound).
    control->SetScene(&scene);
    PressKeys(*control, {VK_ESCAPE});
    EXPECT_FALSE(GetCommandController()->GetTarget().IsSet());

    // Nothing is picked through the port controller.
    auto* port = own->CreateController(CCharaController::KIND_PORT);
    EXPECT_EQ(port->GetCharacterRange(*anne), 0);
    port->OnLButtonDown(0, 300, 200, scene);
    EXPECT_FALSE(port->GetMenu().IsWindowVisible());
    own->DeleteController();
}

}  // namespace

namespace {

class FieldControllerAppTest : public GameServerAppTest {};

// The land scene makes the controller when its field is ready and passes its
// mouse events through it: a ground click walks (the move reaches the
// server), the middle button runs on and a second press stops and reports.
TEST_F(FieldControllerAppTest, TheLandSceneWalksTheOwnCharacterByItsMouseEvents)
{
    Connect();
    frame->RequestScene(11, 0);
    for (int i = 0; i < 5; ++i) Frame();
    CMainScene* scene = frame->GetMainScene();
    ASSERT_NE(scene, nullptr);
    auto* own = dynamic_cast<CRyCharacter*>(app->GetGameCore().GetMyCharacter());
    ASSERT_NE(own, nullptr);
    own->SetId(0x01000010);
    // Drawn on land with its identity, state, look and status, and a land
    // model (the scenes make none yet): the player may act.
    own->AddStateFlags(CHARA_STATE_ACTIVE | CHARA_STATE_LOADED | CHARA_STATE_ON_LAND | CRyCharacter::HasBit(0) |
                       CRyCharacter::HasBit(1) | CRyCharacter::HasBit(2) | CRyCharacter::HasBit(4));
    charatest::FakeLandModel model;
    own->AttachLandModel(&model);
    const float p[4] = {1000, 0, 1000, 1}, f[4] = {0, 0, 1, 0};
    own->SetPlacement(p, f);
    EXPECT_EQ(own->GetController(), nullptr);
    scene->SetFieldReadyFlag();
    ASSERT_NE(own->GetController(), nullptr);
    EXPECT_EQ(own->GetController()->GetKind(), CCharaController::KIND_LAND);
    EXPECT_EQ(scene->GetOwnController(), own->GetController());

    auto moves = [&](int subtype) {
        int n = 0;
        for (const auto& m : server.Messages()) n += m.size() > 2 && m[0] == 10 && m[1] == 12 && m[2] == subtype;
        return n;
    };
    ASSERT_TRUE(app->GetGameCore().CanPlayerAct());
    scene->OnLButtonDown(0, 400, 200);
    ASSERT_TRUE(own->IsMoving());
    // The walk order shows the move marker (the generated model) at its goal.
    auto* marker = dynamic_cast<CMoveTarget*>(GetAccessoryManager().GetAccessory(ACCESSORY_MOVE_TARGET));
    ASSERT_NE(marker, nullptr);
    EXPECT_FLOAT_EQ(marker->GetTime(), 1.0f);
    EXPECT_FLOAT_EQ(marker->GetPoint().x, own->m_vMoveTarget[0]);
    EXPECT_FLOAT_EQ(marker->GetPoint().z, own->m_vMoveTarget[2]);
    ASSERT_TRUE(TickUntil([&] { return moves(1) == 1; }));
    scene->OnMButtonDown(0, 400, 200);
    scene->OnMButtonDown(0, 400, 200);
    EXPECT_FALSE(own->IsMoving());
    ASSERT_TRUE(TickUntil([&] { return moves(2) == 1; }));
    // The scene's end deletes the controller.
    frame->RequestScene(13, 0);
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_EQ(own->GetLandControl(), nullptr);
    own->DetachLandModel();
}

}  // namespace

namespace {

// The own character in play on a field scene (its controller made at field
// ready), standing at the origin facing +z. The place's distances come as
// the server sends them (tenths): characters in reach within 200 and
// approachable within 1000, field objects in reach within 300 and
// approachable within 1000.
class TargetsAppTest : public GameServerAppTest {
protected:
    static constexpr int kOwnId = 0x01000010;
    static constexpr BYTE kComplete = FIELDOBJ_ACTIVE | FIELDOBJ_DETAIL_RECEIVED;

    CRyCharacter* Enter(int sceneId, std::string_view script = {})
    {
        Connect(script);
        // At sea the server has named the own character before the field is
        // ready: the sea scene then opens its HUD parts.
        if (sceneId == 12) app->GetGameCore().GetMyCharacter()->SetId(kOwnId);
        if (!EnterField(sceneId)) return nullptr;
        CGameCore& core = app->GetGameCore();
        // At sea the open sea's area kind (0).
        if (sceneId == 12) core.SetCurrentAreaKind(0);
        const int base = 4 * core.GetAreaClass();
        CClientFlags& flags = app->GetDataContext().GetClientFlags();
        const DWORD tenths[4] = {20, 30, 100, 100};
        for (int i = 0; i < 4; ++i) flags.SetRangeValue(base + i, tenths[i]);
        auto* own = dynamic_cast<CRyCharacter*>(core.GetMyCharacter());
        if (!own) return nullptr;
        own->SetId(kOwnId);
        own->AddStateFlags(CHARA_STATE_ACTIVE | CHARA_STATE_LOADED | CRyCharacter::HasBit(0) | CRyCharacter::HasBit(1) |
                           CRyCharacter::HasBit(2) | CRyCharacter::HasBit(4));
        if (sceneId == 11) {
            own->AddStateFlags(CHARA_STATE_ON_LAND);
            own->AttachLandModel(&model);
        }
        const float p[4] = {0, 0, 0, 1}, f[4] = {0, 0, 1, 0};
        own->SetPlacement(p, f);
        return own;
    }
    void TearDown() override
    {
        if (auto* own = dynamic_cast<CRyCharacter*>(app->GetGameCore().GetMyCharacter())) own->DetachLandModel();
        GameServerAppTest::TearDown();
    }
    // A field object straight ahead at z with its shape kind and size.
    void Place(int id, float z, int kind, float size, BYTE flags = kComplete, DWORD type = 0)
    {
        CCoreFieldObject* object = app->GetGameCore().FindOrCreateFieldObject(id);
        ASSERT_NE(object, nullptr);
        object->SetFlags(flags);
        object->SetTypeId(type);
        object->m_nKindValue = kind;
        object->m_vPosition[2] = z;
        object->m_fX2 = size;
        object->m_fZ2 = 100.0f;
        object->RebuildPickShape();
    }
    CRyCharacter* Other(int id, float x, float z)
    {
        auto* c = dynamic_cast<CRyCharacter*>(app->GetGameCore().FindOrCreateCharacter(id));
        if (!c) return nullptr;
        c->AddStateFlags(CHARA_STATE_ACTIVE | CHARA_STATE_LOADED | CRyCharacter::HasBit(0) | CRyCharacter::HasBit(1) |
                         CRyCharacter::HasBit(2) | CRyCharacter::HasBit(3));
        const float p[4] = {x, 0, z, 1}, f[4] = {0, 0, -1, 0};
        c->SetPlacement(p, f);
        return c;
    }
    // The hex of the server's requests of a category and subtype.
    std::vector<std::string> Sent(int category, int subtype) const
    {
        std::vector<std::string> out;
        for (const auto& m : server.Messages())
            if (m.size() > 1 && m[0] == category && m[1] == subtype) out.push_back(ToHex(m));
        return out;
    }
    bool Delivered(int category, int subtype, size_t count)
    {
        return TickUntil([&] { return Sent(category, subtype).size() >= count; });
    }
    static void Press(CCharaController& control, std::vector<int> keys) { PressKeys(control, std::move(keys)); }
    SCommandTarget Target() { return GetCommandController()->GetTarget(); }
    // The main scene's camera behind the own character, looking along +z.
    CSceneCamera* LookAhead()
    {
        CSceneCamera* camera = GetMainFrame()->GetMainScene()->GetCamera();
        if (camera) camera->SetEyeAndTarget(D3DXVECTOR4(0, 300, -800, 1), D3DXVECTOR4(0, 100, 0, 1));
        return camera;
    }
    static bool Is(const SCommandTarget& t, DWORD kind, DWORD id) { return t.kind == kind && t.id == id; }

    charatest::FakeLandModel model;
};

TEST_F(TargetsAppTest, FieldObjectsAreRangedListedApproachedAndTalkedTo)
{
    CRyCharacter* own = Enter(11);
    ASSERT_NE(own, nullptr);
    ASSERT_EQ(app->GetGameCore().GetAreaClass(), 1);
    CCharaController* control = own->GetController();
    ASSERT_NE(control, nullptr);
    // The generated field-object table's one record.
    DWORD named = 0;
    for (LONG id = 1; id < 1000 && !named; ++id)
        if (!app->GetGameCore().GetFieldObjectName(id).IsEmpty()) named = DWORD(id);
    ASSERT_NE(named, 0u);

    // The ground distance less the radius of a cylinder (kinds 0 and 2).
    struct Case {
        int id;
        float z;
        int kind;
        BYTE flags;
        int range;
    } cases[] = {
        {501, 350.0f, 0, kComplete, 1},        // 250
        {502, 350.0f, 1, kComplete, 2},        // a rectangle: 350
        {503, 380.0f, 2, kComplete, 1},        // 280
        {504, 2500.0f, 3, kComplete, 3},       // within three approach distances
        {505, 3500.0f, 0, kComplete, 0},       // 3400: beyond them
        {506, 100.0f, 0, FIELDOBJ_ACTIVE, 0},  // its details have not arrived
    };
    for (const Case& c : cases) Place(c.id, c.z, c.kind, 100.0f, c.flags, c.id == 503 ? named : 0);
    for (const Case& c : cases) {
        EXPECT_EQ(control->GetObjectRange(c.id), c.range) << c.id;
        // The class the command controller goes by.
        EXPECT_EQ(app->GetCommandHost().ClassifyTarget(SCommandTarget::KIND_OBJECT, DWORD(c.id)), c.range) << c.id;
    }

    // Two objects under the cursor, neither the target: the menu lists them
    // by their records' names.
    ListedPicks scene;
    scene.picks = {{1, 503, 1}, {1, 502, 2}};
    control->OnLButtonDown(0, 300, 200, scene);
    CCharaControllerMenu& menu = control->GetMenu();
    ASSERT_TRUE(menu.IsWindowVisible());
    ASSERT_EQ(menu.GetItemCount(), 2);
    EXPECT_EQ(menu.GetItem(0).text, u"FieldObject");
    EXPECT_EQ(menu.GetItem(1).text, u"");
    EXPECT_EQ(CCharaController::GetMenuEntries()[1].objectId, 502);
    control->CloseMenu();
    EXPECT_EQ(CCharaController::GetMenuEntries()[1].objectId, 0);

    // Approachable: walked to between the inner distance (max(300 x 0.4,
    // 100)) and the outer (300) from it, facing it, and selected. The move
    // reaches the server: z 1400 / 10, heading 0, speed 400 / 10.
    scene.picks = {{1, 502, 2}};
    control->OnLButtonDown(0, 300, 200, scene);
    ASSERT_TRUE(own->IsMoving());
    const float gap = 350.0f - own->m_vMoveTarget[2];
    EXPECT_GE(gap, 120.0f);
    EXPECT_LE(gap, 300.0f);
    EXPECT_TRUE(Is(Target(), SCommandTarget::KIND_OBJECT, 502));
    ASSERT_TRUE(Delivered(10, 12, 1));
    EXPECT_EQ(Sent(10, 12)[0].substr(0, 9), "0A 0C 01 ");
    EXPECT_EQ(Sent(10, 12)[0].substr(27), "00 00 28");

    // Far, clicked: walked toward without selecting it.
    own->StopMove();
    clock.Advance(500);
    scene.picks = {{1, 504, 3}};
    control->OnLButtonDown(0, 300, 200, scene);
    ASSERT_TRUE(own->IsMoving());
    EXPECT_GT(own->m_vMoveTarget[2], 2000.0f);
    EXPECT_LT(own->m_vMoveTarget[2], 2500.0f);
    EXPECT_TRUE(Is(Target(), SCommandTarget::KIND_OBJECT, 502));

    // In reach: the first click turns toward it and selects it, the second
    // talks to it (10/91 with its id).
    own->StopMove();
    clock.Advance(500);
    scene.picks = {{1, 501, 1}};
    control->OnLButtonDown(0, 300, 200, scene);
    EXPECT_TRUE(Is(Target(), SCommandTarget::KIND_OBJECT, 501));
    EXPECT_TRUE(Sent(10, 91).empty());
    control->OnLButtonDown(0, 300, 200, scene);
    ASSERT_TRUE(Delivered(10, 91, 1));
    EXPECT_EQ(Sent(10, 91)[0].substr(0, 6), "0A 5B ");
    EXPECT_EQ(Sent(10, 91)[0].substr(12), "00 00 01 F5");
}

// Field objects of a shape kind that is never picked (2 and 3) are
// triggers: the own character walking into one stops there and talks to it
// at once. A pickable object and a trigger whose details have not come are
// walked through.
TEST_F(TargetsAppTest, WalkingIntoATriggerStopsTheOwnCharacterAndTalksToTheObject)
{
    CRyCharacter* own = Enter(11);
    ASSERT_NE(own, nullptr);
    auto* land = dynamic_cast<CCharaControllerLand*>(own->GetController());
    ASSERT_NE(land, nullptr);
    Place(41, 400, 0, 100);
    Place(42, 700, 2, 100, FIELDOBJ_ACTIVE);
    Place(43, 1000, 2, 100);
    FlatGround ground;
    land->OnLButtonDown(0, 0, 3000, ground);
    ASSERT_TRUE(own->IsMoving());
    for (int i = 0; i < 400 && own->IsMoving(); ++i) {
        clock.Advance(50);
        own->UpdateMovement(0.05f);
    }
    EXPECT_FALSE(own->IsMoving());
    // Stopped at the trigger's edge, not at the goal.
    EXPECT_GT(own->m_vPosition[2], 850.0f);
    EXPECT_LT(own->m_vPosition[2], 1000.0f);
    ASSERT_TRUE(Delivered(10, 91, 1));
    const std::vector<std::string> talks = Sent(10, 91);
    ASSERT_EQ(talks.size(), 1u);
    EXPECT_EQ(talks[0].substr(talks[0].size() - 11), "00 00 00 2B");
    EXPECT_TRUE(Is(Target(), SCommandTarget::KIND_OBJECT, 43));
    EXPECT_TRUE(GetCommandController()->IsWaiting());
}

TEST_F(TargetsAppTest, TabCyclesEscClearsWithTheSelectSoundAndEnterTalks)
{
    CRyCharacter* own = Enter(11);
    ASSERT_NE(own, nullptr);
    CCharaController* control = own->GetController();
    ASSERT_NE(control, nullptr);
    ASSERT_NE(Other(0x01000020, 0, 150), nullptr);  // in reach
    ASSERT_NE(Other(0x01000030, 0, 600), nullptr);  // approachable
    ASSERT_NE(LookAhead(), nullptr);

    Press(*control, {VK_TAB});
    const SCommandTarget first = Target();
    ASSERT_EQ(first.kind, DWORD(SCommandTarget::KIND_CHARACTER));
    Press(*control, {VK_TAB});
    const SCommandTarget second = Target();
    ASSERT_EQ(second.kind, DWORD(SCommandTarget::KIND_CHARACTER));
    EXPECT_NE(second.id, first.id);
    Press(*control, {VK_SHIFT, VK_TAB});
    EXPECT_TRUE(Is(Target(), first.kind, first.id));

    TakeQueuedSoundIds();
    Press(*control, {VK_ESCAPE});
    EXPECT_FALSE(Target().IsSet());
    const SQueuedSound select{1551, 0, 0};
    const std::vector<SQueuedSound> queued = QueuedSounds();
    EXPECT_EQ(std::count(queued.begin(), queued.end(), select), 1);

    // Enter acts on the target: the one in reach is talked to (10/62);
    // with client flag 0x1000000 Space acts instead.
    while (!Is(Target(), SCommandTarget::KIND_CHARACTER, 0x01000020)) {
        Press(*control, {VK_TAB});
        ASSERT_TRUE(Target().IsSet());
    }
    app->GetDataContext().GetClientFlags().Set(0x1000000, TRUE);
    Press(*control, {VK_RETURN});
    for (int i = 0; i < 5; ++i) {
        clock.Advance(200);
        app->StepNetwork();
        usleep(1000);
    }
    EXPECT_TRUE(Sent(10, 62).empty());
    Press(*control, {VK_SPACE});
    ASSERT_TRUE(Delivered(10, 62, 1));
    EXPECT_EQ(Sent(10, 62)[0].substr(12), "01 00 00 20");
}

// The scene answers the command controller in the running client: Tab
// passes over a character in reach that the camera does not show, the own
// menus follow the own character's state byte, company and party, the quit
// command stops the own character's walk at the server, and a targeted
// character's extra line is asked for once.
TEST_F(TargetsAppTest, TheSceneAnswersTheControllerFromItsCameraTheOwnCharacterAndTheParty)
{
    CRyCharacter* own = Enter(11);
    ASSERT_NE(own, nullptr);
    CCharaController* control = own->GetController();
    ASSERT_NE(control, nullptr);
    CCommandController& commands = *GetCommandController();
    const CCamera* camera = LookAhead();
    ASSERT_NE(camera, nullptr);

    // One ahead; one just behind the camera's eye, still within the
    // approach distance of the own character.
    CRyCharacter* ahead = Other(0x01000020, 0, 600);
    ASSERT_NE(ahead, nullptr);
    const D3DXVECTOR4 eye = camera->GetEye(), look = camera->GetTarget();
    float dx = look.x - eye.x, dz = look.z - eye.z;
    const float length = std::sqrt(dx * dx + dz * dz);
    ASSERT_GT(length, 0.0f);
    dx /= length, dz /= length;
    const float bx = eye.x - 100.0f * dx, bz = eye.z - 100.0f * dz;
    ASSERT_LT(bx * bx + bz * bz, 1000.0f * 1000.0f) << "the camera stands too far behind";
    ASSERT_NE(Other(0x01000030, bx, bz), nullptr);
    Press(*control, {VK_TAB});
    EXPECT_TRUE(Is(Target(), SCommandTarget::KIND_CHARACTER, 0x01000020));
    Press(*control, {VK_TAB});
    EXPECT_TRUE(Is(Target(), SCommandTarget::KIND_CHARACTER, 0x01000020));

    // The own menus: the party flag of the state byte with the own character
    // leading the party offers the leader's four entries; a company adds
    // command 29.
    const auto menu = [&](int id) {
        std::vector<int> ids;
        commands.CloseMenu(nullptr);
        if (commands.ShowOwnMenu(id) != 1) return ids;
        for (const CMenuItemEx& item : commands.GetCommandMenu().GetItems()) ids.push_back(item.nCommandId);
        return ids;
    };
    EXPECT_EQ(menu(1), (std::vector<int>{9}));
    own->m_values.byUserState = 0x02;
    EXPECT_EQ(menu(1), (std::vector<int>{9}));
    CRyPartyMember leader, member;
    leader.m_dwID = DWORD(kOwnId);
    member.m_dwID = 0x01000020;
    app->GetParty().AddMember(leader);
    app->GetParty().AddMember(member);
    EXPECT_EQ(menu(1), (std::vector<int>{9, 10, 11, 12}));
    EXPECT_EQ(menu(5), (std::vector<int>{27, 28, 30, 31, 32, 26}));
    own->SetCompanyValue(7);
    EXPECT_EQ(menu(5), (std::vector<int>{27, 28, 29, 30, 31, 32, 26}));
    commands.CloseMenu(nullptr);

    // A targeted player's extra line is asked for (10/52 with its id) while
    // its flags say it has one, and not again while the answer is awaited.
    CRyCharacter* player = Other(0x000777, 100, 500);
    ASSERT_NE(player, nullptr);
    player->SetName(CString(u"Player"));
    player->m_values.byAppealFlags = 0x01;
    commands.SelectCharacter(0x000777);
    ASSERT_TRUE(Is(Target(), SCommandTarget::KIND_CHARACTER, 0x000777));
    Frame();
    ASSERT_TRUE(Delivered(10, 52, 1));
    EXPECT_EQ(Sent(10, 52)[0].substr(12), "00 00 07 77");
    for (int i = 0; i < 5; ++i) Frame();
    app->StepNetwork();
    EXPECT_EQ(Sent(10, 52).size(), 1u);

    // With the sides' client flag, war (command 42) on a character needs the
    // open sea of the destination field and opposite side flags (state byte
    // 0x10 against 0x20).
    app->GetDataContext().GetClientFlags().Set(1024, TRUE);
    const int landKind = app->GetGameCore().GetCurrentAreaKind();
    ASSERT_TRUE(app->GetMap().SetCurrentField(100));
    struct WarCase {
        const char* name;
        BYTE mine, theirs;
        int destination, areaKind;
        BOOL enabled;
    } wars[] = {
        {"opposite sides", 0x10, 0x20, 100, 0, TRUE},       {"the other way round", 0x20, 0x10, 100, 0, TRUE},
        {"the same side", 0x10, 0x10, 100, 0, FALSE},       {"no side", 0x00, 0x20, 100, 0, FALSE},
        {"another destination", 0x10, 0x20, 101, 0, FALSE}, {"not the open sea", 0x10, 0x20, 100, 1, FALSE},
    };
    for (const WarCase& w : wars) {
        own->m_values.byUserState = w.mine;
        ahead->m_values.byUserState = w.theirs;
        app->GetMap().SetDestination(w.destination, 0);
        app->GetGameCore().SetCurrentAreaKind(w.areaKind);
        commands.SetTarget({SCommandTarget::KIND_CHARACTER, 0x01000020});
        SCommandListNotice list;
        list.target = {SCommandTarget::KIND_CHARACTER, 0x01000020};
        list.entries = {{42, 0}};
        commands.SetRequestList(&list);
        EXPECT_EQ(commands.IsRequestCommandEnabled(42), w.enabled) << w.name;
    }
    app->GetGameCore().SetCurrentAreaKind(landKind);

    // Quit stops the walk: the stop (10/12 subtype 2) reaches the server.
    const float goal[4] = {0, 0, 800, 1}, facing[4] = {0, 0, 1, 0};
    own->MoveTo(goal, facing, 400.0f, 0);
    ASSERT_TRUE(own->IsMoving());
    const auto stops = [&] {
        size_t n = 0;
        for (const std::string& m : Sent(10, 12)) n += m.substr(0, 9) == "0A 0C 02 ";
        return n;
    };
    const size_t before = stops();
    ASSERT_EQ(commands.ExecuteCommand(37), 1);
    EXPECT_FALSE(own->IsMoving());
    EXPECT_TRUE(TickUntil([&] { return stops() > before; }));
    commands.OnYesNoAnswer(FALSE);
}

TEST_F(TargetsAppTest, AtSeaSteerHeadingGuardAndTheFireOrderReachTheServer)
{
    // The server takes the sail level asked for.
    CRyCharacter* own = Enter(12, "on 10/23 02 : 0A 17 {serial} 00 01 02");
    ASSERT_NE(own, nullptr);
    ASSERT_EQ(app->GetGameCore().GetCurrentAreaKind(), 0);
    auto* sea = dynamic_cast<CCharaControllerSea*>(own->GetController());
    ASSERT_NE(sea, nullptr);

    // The sea scene's sailing panel: with the sea status in, the sail key's
    // command raises the level, the request goes out and the server's answer
    // becomes the level the panel shows.
    own->AddStateFlags(CHARA_STATE_SEA_STATUS);
    own->SetSailSetting(1);
    Frame();
    auto* canvas = dynamic_cast<CSeaCanvas*>(GetOperationManager().GetPart(PARTS_SEA_CANVAS));
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->GetMode(), 2);
    EXPECT_EQ(GetOperationManager().SendPartCommand(PARTS_SEA_CANVAS, CSeaCanvas::COMMAND_SAIL_UP, 0), 1);
    ASSERT_TRUE(Delivered(10, 23, 1));
    EXPECT_EQ(Sent(10, 23)[0].substr(12), "02");
    ASSERT_TRUE(TickUntil([&] { return canvas->GetLevelRequest().serial == -1; }));
    EXPECT_EQ(own->GetSailOverride(1), -1);
    EXPECT_EQ(own->GetSailSetting(), 2);
    Frame();
    EXPECT_EQ(canvas->GetLevelImage()->GetGraphicId(), 0x2001Au);

    // An approachable ship clicked: a steer point to it at once (x and z
    // / 10), and it is selected. A double click on the sea to the right
    // queues the heading (1, 0, 0), sent once more than 500 ms have passed.
    CRyCharacter* ship = Other(0x01000040, 0, 800);
    ASSERT_NE(ship, nullptr);
    const POINT click{10, 10};
    sea->ActOnCharacter(*ship, &click, FALSE);
    EXPECT_TRUE(Is(Target(), SCommandTarget::KIND_CHARACTER, 0x01000040));
    EXPECT_FALSE(sea->m_steer.m_bPending);
    FlatGround water;
    // The sea attaches its overlays once its weather has placed the colour
    // sets, which this fixture's sea does not reach: a stand-in scene holds
    // the heading indicator (its generated models) there.
    apptest::CProbeScene standIn;
    if (!GetAccessoryManager().GetScene()) GetAccessoryManager().Attach(&standIn, 1u << ACCESSORY_TURN_TARGET);
    sea->OnLButtonDblClk(0, 3000, 0, water);
    // The heading indicator turns from the own heading (+z) to +x.
    auto* indicator = dynamic_cast<CTurnTarget*>(GetAccessoryManager().GetAccessory(ACCESSORY_TURN_TARGET));
    ASSERT_NE(indicator, nullptr);
    EXPECT_FLOAT_EQ(indicator->GetTurnTimer(), 3.0f);
    for (int i = 0; i < 30; ++i) indicator->TurnStep();
    EXPECT_FLOAT_EQ(indicator->GetShown().x, 1.0f);
    GetAccessoryManager().Detach(&standIn);
    clock.Advance(500);
    sea->OnFrame(0.016f, FALSE, TRUE);
    EXPECT_TRUE(sea->m_dir.m_bPending);
    clock.Advance(1);
    sea->OnFrame(0.016f, FALSE, TRUE);
    EXPECT_FALSE(sea->m_dir.m_bPending);
    ASSERT_TRUE(Delivered(10, 21, 1));
    ASSERT_TRUE(Delivered(10, 22, 1));
    EXPECT_EQ(Sent(10, 21), std::vector<std::string>{"0A 15 00 00 00 00 00 50"});
    EXPECT_EQ(Sent(10, 22), std::vector<std::string>{"0A 16 D3"});

    // Guarded (the protection switch on, the own protection value set), an
    // object in reach counts as approachable.
    Place(601, 250.0f, 1, 0.0f);
    EXPECT_EQ(sea->GetObjectRange(601), 1);
    app->GetGameCore().SetProtectionSwitch(1);
    own->m_dwProtection = 1;
    EXPECT_TRUE(own->IsGuarded());
    EXPECT_EQ(sea->GetObjectRange(601), 2);
    own->m_dwProtection = 0;

    // A sea battle: an opponent abeam, within the broadside culverins'
    // reach (the generated cannon 700002: 1000 to 5000 units), is selected
    // by the first click and fired at by the next with the own ready
    // cannons (slots 3 and 9); a third order waits for the answer; a ship
    // of the own side is ignored.
    CSeaBattleState& battle = app->GetSeaBattle();
    battle.Start(1, 100);
    battle.AddToOwnSide(kOwnId);
    battle.AddToOpposingSide(0x01000050);
    battle.AddToOwnSide(0x01000060);
    battle.Ship(kOwnId).cannons = {{3, 700002, 100}, {4, 700002, 99}, {9, 700002, 120}};
    const float origin[4] = {0, 0, 0, 1}, ahead[4] = {0, 0, 1, 0};
    std::copy(origin, origin + 4, own->m_vPosition);
    std::copy(ahead, ahead + 4, own->m_vHeading);
    CRyCharacter* enemy = Other(0x01000050, 3000, 0);
    CRyCharacter* friendShip = Other(0x01000060, 500, 0);
    ASSERT_TRUE(enemy && friendShip);
    sea->ActOnCharacter(*friendShip, &click, FALSE);
    EXPECT_FALSE(Is(Target(), SCommandTarget::KIND_CHARACTER, 0x01000060));
    sea->ActOnCharacter(*enemy, &click, FALSE);
    ASSERT_TRUE(Is(Target(), SCommandTarget::KIND_CHARACTER, 0x01000050));
    EXPECT_TRUE(Sent(13, 5).empty());
    sea->ActOnCharacter(*enemy, &click, FALSE);
    sea->ActOnCharacter(*enemy, &click, FALSE);
    ASSERT_TRUE(Delivered(13, 5, 1));
    for (int i = 0; i < 5; ++i) {
        clock.Advance(200);
        app->StepNetwork();
        usleep(1000);
    }
    ASSERT_EQ(Sent(13, 5).size(), 1u);
    EXPECT_EQ(Sent(13, 5)[0].substr(12), "01 00 00 50 02 03 09");
}

}  // namespace
