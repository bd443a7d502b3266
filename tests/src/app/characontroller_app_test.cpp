// The own character's land controller in the running client on the land
// scene, connected to the test game server: two ground clicks within 500 ms
// send the first move at once and the second once the 500 ms have passed;
// the walk reports its position at most once a second and the arrival stops
// and reports. The requests are checked byte for byte at the server.
#include <string>
#include <vector>

#include "../world/characters/charafakes.h"
#include "app/ryonlineapp.h"
#include "game/model/commandcontroller.h"
#include "scenes/mainscene.h"
#include "user/backend.h"
#include "game_server_fixture.h"
#include "world/characters/characontroller.h"
#include "world/characters/rycharacter.h"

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
    BOOL IsOnMesh(float, float) override { return FALSE; }
    BOOL ProbeMesh(const float[4], const float[4], float[4]) override { return FALSE; }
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
    BOOL IsOnMesh(float, float) override { return TRUE; }
    BOOL ProbeMesh(const float[4], const float[4], float[4]) override { return FALSE; }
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
    platform::SetAsyncKeyDown(VK_ESCAPE, true);
    control->OnFrame(0.016f, TRUE, TRUE);
    platform::SetAsyncKeyDown(VK_ESCAPE, false);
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
