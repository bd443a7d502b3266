// The field scenes' life cycle in the running client, against the test game
// server: the field-entry request and the field notices take a land scene
// into play, a field change reaches the scene of the new field's kind, the
// end of the connection the end-connect scene; the fatal-warning machine
// preempts every state and ends in the error scene; the screen fade and the
// frame's render order; the camera input and the idle action.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <functional>
#include <iterator>
#include <vector>

#include "../../platform/d3d9/gl_fixture.h"
#include "../community/chat_line.h"
#include "../world/characters/charafakes.h"
#include "accessory_probe.h"
#include "data/gamecore.h"
#include "draw2d/rydrawlink.h"
#include "community/cardpoker.h"
#include "community/chatservices.h"
#include "draw2d/screenfade.h"
#include "events/eventmanager.h"
#include "game/model/battlestate.h"
#include "game/commands/commandcontroller.h"
#include "hud/hudmanagers.h"
#include "hud/overlays/battleinfo.h"
#include "hud/parts/landbattlepanel.h"
#include "hud/overlays/platepop.h"
#include "hud/parts/fleetpanel.h"
#include "hud/parts/skillpanel.h"
#include "key_test_util.h"
#include "roadscript.h"
#include "engine3d/models/modeldata.h"
#include "engine3d/models/modelobject.h"
#include "game_server_fixture.h"
#include "graphics.h"
#include "interface_art.h"
#include "hitlist_probe.h"
#include "numbered_messages.h"
#include "scenes/endscenes.h"
#include "scenes/fieldobject.h"
#include "scenes/fieldscenes.h"
#include "scenes/scenecamera.h"
#include "scenes/warningqueue.h"
#include "scenes/warpwindow.h"
#include "settings/options.h"
#include "ui/blackout.h"
#include "ui/windowmanager.h"
#include "world/characters/characontroller.h"
#include "world/characters/charactermodel.h"
#include "world/characters/rycharacter.h"
#include "game/battle/landbattledelay.h"
#include "world/battle/landbattledeath.h"
#include "net/protocol/notify_chara.h"
#include "world/battle/battletargetinfo.h"

// A land scene whose world cannot be made.
class CNoWorldScene : public CLandScene {
    DECLARE_DYNCREATE(CNoWorldScene)
public:
    int CreateWorld() override { return 0; }
};
IMPLEMENT_DYNCREATE(CNoWorldScene, CLandScene)

// A camera that counts its resets and zooms between 100 and 5000.
class CCountingCamera : public CSceneCamera {
public:
    using CSceneCamera::CSceneCamera;
    void Update(float) override {}
    int ResetView() override { return ++resets, 1; }
    float GetMinDistance() const override { return 100.0f; }
    float GetMaxDistance() const override { return 5000.0f; }
    int resets = 0;
};

// A land scene with the counting camera.
class CCameraScene : public CLandScene {
    DECLARE_DYNCREATE(CCameraScene)
public:
    int Create(C3DDevice* device, CGameMainFrame* frame, int parameter) override
    {
        SetCamera(new CCountingCamera(this));
        // NOLINTNEXTLINE(bugprone-parent-virtual-call): the land scene's own camera is not wanted.
        return CMainScene::Create(device, frame, parameter);
    }
    CCountingCamera& Camera() { return *static_cast<CCountingCamera*>(GetCamera()); }
};
IMPLEMENT_DYNCREATE(CCameraScene, CLandScene)

// A land scene whose ground lies 700 units in front of the camera, or half a
// unit in front of the near plane.
class CFixedGroundScene : public CLandScene {
    DECLARE_DYNCREATE(CFixedGroundScene)
public:
    int IntersectGround(const SPickRay& segment, D3DXVECTOR4* out) override
    {
        if (groundAt == 0.0f) return 0;
        *out = D3DXVECTOR4(segment.origin.x, segment.origin.y, groundAt, 1.0f);
        return 1;
    }
    static float groundAt;
};
IMPLEMENT_DYNCREATE(CFixedGroundScene, CLandScene)
float CFixedGroundScene::groundAt = 0.0f;

// The fixed-ground scene with a camera that stays where the test puts it.
class CStillPickScene : public CFixedGroundScene {
    DECLARE_DYNCREATE(CStillPickScene)
public:
    int Create(C3DDevice* device, CGameMainFrame* frame, int parameter) override
    {
        m_pDevice = device;
        SetCamera(new CCountingCamera(this));
        // NOLINTNEXTLINE(bugprone-parent-virtual-call): the land scene's own camera is not wanted.
        return CMainScene::Create(device, frame, parameter);
    }
};
IMPLEMENT_DYNCREATE(CStillPickScene, CFixedGroundScene)

namespace {

constexpr DWORD kOther = 0x01000005;

// The server answers the field-entry request with field 200 (a town, kind 1)
// entered.
constexpr const char* kFieldScript = "on 14/1 : 0E 01 {serial} 00 01 00 00 00 C8 01 0A 0B 0C 07 00 00 00 09 00\n";

// A character that the player could act with: its model is idle.
class CIdleCharacter : public CCoreCharacter {
public:
    BOOL IsModelIdle(BOOL) const override { return TRUE; }
};

class MainSceneTest : public GameServerAppTest {
protected:
    CMainScene* Scene() const { return frame->GetMainScene(); }
    CRuntimeClass* Current() const { return frame->GetScene() ? frame->GetScene()->GetRuntimeClass() : nullptr; }
    // Frames until the test holds (at most n).
    template <class F>
    bool FramesUntil(F done, int n = 200)
    {
        for (int i = 0; i < n && !done(); ++i) {
            Frame();
            app->StepNetwork();
        }
        return done();
    }
    void UseNumberedMessages()
    {
        static const CFormatMessageMap* const messages =
            testsupport::MakeNumberedMessages({1141, 1145, 1146, 1190, 23000});
        app->GetDataContext().SetGameMessageMap(0, messages);
    }
};

// ---------------------------------------------------------------------------
// The field road

TEST_F(MainSceneTest, FieldEntryAndReadyInEitherOrderLeadToPlay)
{
    Connect(kFieldScript);
    app->GetMap().SetCurrentField(200);  // the generated town
    frame->RequestScene(11, 0);
    Frame();
    ASSERT_NE(Scene(), nullptr);
    EXPECT_EQ(Scene()->GetState(), CMainScene::STATE_CREATING_WORLD);
    EXPECT_FALSE(Scene()->IsReady());
    // The first update sends 14/1 and stamps the entry time; the world is
    // created.
    Frame();
    const DWORD sentAt = clock.Now();
    EXPECT_EQ(app->GetSceneEntryTime(), sentAt);
    EXPECT_EQ(Scene()->GetState(), CMainScene::STATE_WORLD_CREATED);
    EXPECT_EQ(GetCommandController()->GetScene(), Scene());
    ASSERT_TRUE(TickUntil([&] { return ReceivedMessage(14, 1); }));
    // Field ready first: it waits in state 7 for the field entered.
    Scene()->SetFieldReadyFlag();
    Frame();
    EXPECT_EQ(Scene()->GetState(), CMainScene::STATE_WORLD_CREATED);
    // The server's answer enters the field; both flags go in one frame.
    ASSERT_TRUE(TickUntil([&] { return (Scene()->GetEventFlags() & CMainScene::FLAG_FIELD_ENTERED) != 0; }));
    GetScreenFade().SetDark();
    Frame();
    EXPECT_EQ(Scene()->GetState(), CMainScene::STATE_PLAYING);
    EXPECT_EQ(Scene()->GetEventFlags(), 0u);
    EXPECT_TRUE(Scene()->IsReady());
    EXPECT_EQ(Scene()->GetTickPeriod(), DWORD(CMainScene::TICK_PERIOD));
    EXPECT_EQ(GetScreenFade().GetDirection(), int(CScreenFade::DIRECTION_IN));
    EXPECT_LT(GetScreenFade().GetLevel(), 1000);
    EXPECT_EQ(app->GetSceneEntryTime(), sentAt);
}

// The skill strip in play: the quick-slot list key (Ctrl+Z) asks the server
// for the list (10/51), whose answer opens it; the first slot's key (F1)
// then uses that slot through the command controller (10/67). A command
// begun hides the fleet panel's content and the strip; its end shows them.
TEST_F(MainSceneTest, TheQuickSlotKeysOpenTheServersListAndUseASlot)
{
    Connect(std::string(kFieldScript) + testserver::SkillPanelScript());
    ASSERT_NE(EnterField(11), nullptr);
    COperationManager& hud = GetOperationManager();
    auto* panel = dynamic_cast<CSkillPanel*>(hud.GetPart(PARTS_SKILL));
    auto* fleet = dynamic_cast<CFleetPanel*>(hud.GetPart(PARTS_FLEET));
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(fleet, nullptr);
    const auto press = [&](UINT key) {
        MSG msg{};
        msg.hwnd = frame->m_hWnd;
        msg.message = WM_KEYDOWN;
        msg.wParam = key;
        msg.lParam = 1;
        return frame->PreTranslateMessage(&msg);
    };
    keytest::HoldKey(app.get(), frame, VK_CONTROL, true);
    EXPECT_TRUE(press('Z'));
    keytest::HoldKey(app.get(), frame, VK_CONTROL, false);
    EXPECT_TRUE(panel->IsSlotListWaiting());
    ASSERT_TRUE(TickUntil([&] { return ReceivedMessage(10, 51); }));
    ASSERT_TRUE(FramesUntil([&] { return panel->IsSlotListShown(); }));
    EXPECT_EQ(app->GetSkillHolders().slots.GetCount(), 8);
    EXPECT_TRUE(press(VK_F1));
    ASSERT_TRUE(TickUntil([&] { return ReceivedMessage(10, 67); }));
    EXPECT_EQ(panel->GetMode(), CSkillPanel::MODE_STRIP);
    const std::vector<std::pair<int, int>> got = Received();
    const auto list = std::find(got.begin(), got.end(), std::pair{10, 51});
    const auto use = std::find(got.begin(), got.end(), std::pair{10, 67});
    EXPECT_LT(list, use);
    EXPECT_EQ(std::count(got.begin(), got.end(), std::pair{10, 51}), 1) << "one request per press";
    // A command of the own character and its end.
    CCommandController& commands = *GetCommandController();
    ASSERT_EQ(commands.BeginOwnCommand(0, 0), 1);
    EXPECT_FALSE(fleet->IsContentShown());
    EXPECT_EQ(panel->GetMode(), CSkillPanel::MODE_HIDDEN);
    commands.EndCommand();
    EXPECT_TRUE(fleet->IsContentShown());
    EXPECT_EQ(panel->GetMode(), CSkillPanel::MODE_STRIP);
}

// A skill list the server never answers: after 10 s the strip returns and
// a system line (message 1176) says so.
TEST_F(MainSceneTest, AnUnansweredSkillListGivesUpAfterTenSeconds)
{
    Connect(kFieldScript);
    static const CFormatMessageMap* const messages = testsupport::MakeNumberedMessages({1176});
    app->GetDataContext().SetGameMessageMap(0, messages);
    ASSERT_NE(EnterField(11), nullptr);
    auto* panel = dynamic_cast<CSkillPanel*>(GetOperationManager().GetPart(PARTS_SKILL));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(GetOperationManager().SendPartCommand(PARTS_SKILL, 1, 0), 1);
    ASSERT_TRUE(TickUntil([&] { return ReceivedMessage(10, 47); }));
    EXPECT_EQ(app->GetSkillHolders().skills.GetState(), CSkillRequestState::REQUESTED);
    const size_t lines = GetSystemMessageDisplay().GetLines().size();
    for (int second = 0; second < 9; ++second) Frame(1000);
    EXPECT_EQ(panel->GetMode(), CSkillPanel::MODE_SKILLS_WAITING);
    Frame(1000);
    Frame();
    EXPECT_EQ(panel->GetMode(), CSkillPanel::MODE_STRIP);
    EXPECT_EQ(app->GetSkillHolders().skills.GetState(), CSkillRequestState::TIMED_OUT);
    ASSERT_EQ(GetSystemMessageDisplay().GetLines().size(), lines + 1);
    EXPECT_NE(GetSystemMessageDisplay().GetLines().back().Find(u"1176"), -1);
}

TEST_F(MainSceneTest, AFieldChangeReachesTheSceneOfTheNewFieldsKind)
{
    Connect(kFieldScript);
    ASSERT_NE(EnterField(11), nullptr);
    // To the open sea (field 100, kind 0): the screen darkens, then the sea
    // scene comes.
    ASSERT_TRUE(server.Push({{0x65, 0x09, 0x00, 0x00, 0x00, 0x64, 0x01}}));
    ASSERT_TRUE(TickUntil([&] { return (Scene()->GetEventFlags() & CMainScene::FLAG_FIELD_CHANGE) != 0; }));
    EXPECT_EQ(GetCommandController()->GetScene(), nullptr);
    Frame();
    EXPECT_EQ(Scene()->GetState(), CMainScene::STATE_LEAVING_FIELD);
    EXPECT_EQ(Scene()->GetTickPeriod(), 0u);
    ASSERT_TRUE(FramesUntil([&] { return Current() == RUNTIME_CLASS(CSeaScene); }));
    EXPECT_TRUE(GetScreenFade().IsDark());
    EXPECT_EQ(app->GetGameCore().GetCurrentAreaKind(), 0);
    // The sea scene starts over with its own field entry.
    Frame();
    EXPECT_EQ(Scene()->GetState(), CMainScene::STATE_WORLD_CREATED);
    // To the harbour (202, kind 6): the port scene.
    Scene()->SetFieldEnteredFlag();
    Scene()->SetFieldReadyFlag();
    Frame();
    ASSERT_TRUE(server.Push({{0x65, 0x09, 0x00, 0x00, 0x00, 0xCA, 0x01}}));
    ASSERT_TRUE(FramesUntil([&] { return Current() == RUNTIME_CLASS(CPortScene); }));
}

TEST_F(MainSceneTest, FieldChangeAndConnectionEndTogetherEndInTheEndConnectScene)
{
    Connect();
    app->GetMap().SetCurrentField(200);  // the generated town
    frame->RequestScene(11, 0);
    Frame();
    Frame();
    ASSERT_EQ(Scene()->GetState(), CMainScene::STATE_WORLD_CREATED);
    app->SetGamePhase(0, 0);
    ASSERT_TRUE(server.Push({{0x65, 0x09, 0x00, 0x00, 0x00, 0x64, 0x01}, {0x65, 0x63, 0x00, 0x00, 0x00, 0x00}}));
    ASSERT_TRUE(TickUntil([&] { return (Scene()->GetEventFlags() & 0xC) == 0xC; }));
    Frame();
    ASSERT_NE(Scene(), nullptr);
    EXPECT_EQ(Scene()->GetState(), CMainScene::STATE_END_CONNECTION);
    Frame();
    EXPECT_EQ(Current(), RUNTIME_CLASS(CEndConnectScene));
}

TEST_F(MainSceneTest, FailedFieldEntryAndFailedWorldPostTheirFatalWarnings)
{
    UseNumberedMessages();
    // Not connected: the request cannot go out.
    app->GetMap().SetCurrentField(200);  // the generated town
    frame->RequestScene(11, 0);
    Frame();
    Frame();
    ASSERT_NE(Scene(), nullptr);
    EXPECT_EQ(std::u16string(Scene()->GetWarning().m_strText.GetString()).rfind(u"1145:", 0), 0u);
    EXPECT_EQ(Scene()->GetState(), CBaseScene::STATE_WARNING_SHOWN);
    GetWarningQueue().ClearWarnings();
    // Connected, but the world cannot be made.
    Connect();
    ASSERT_TRUE(frame->ChangeScene(RUNTIME_CLASS(CNoWorldScene), 0, 1));
    Frame();
    EXPECT_EQ(std::u16string(Scene()->GetWarning().m_strText.GetString()).rfind(u"23000:", 0), 0u);
    EXPECT_EQ(Scene()->GetState(), CBaseScene::STATE_WARNING_SHOWN);
}

// ---------------------------------------------------------------------------
// The fatal-warning machine

TEST_F(MainSceneTest, AFatalWarningPreemptsEveryStateAndEndsInTheErrorScene)
{
    UseNumberedMessages();
    Connect();
    // World created (7) and playing (5) alike.
    for (bool play : {false, true}) {
        app->GetMap().SetCurrentField(200);  // the generated town
        frame->RequestScene(11, 0);
        Frame();
        Frame();
        if (play) {
            Scene()->SetFieldEnteredFlag();
            Scene()->SetFieldReadyFlag();
            Frame();
        }
        ASSERT_EQ(Scene()->GetState(), play ? CMainScene::STATE_PLAYING : CMainScene::STATE_WORLD_CREATED);
        app->GetGameCore().FindOrCreateCharacter(int(kOther));
        GetWarningQueue().PostFatalWarning(u"first");
        GetWarningQueue().PostFatalWarning(u"second");
        GetScreenFade().SetDark();
        Frame();
        // The box shows the first warning while the fade is held clear.
        EXPECT_EQ(Scene()->GetState(), CBaseScene::STATE_WARNING_SHOWN) << play;
        CErrorSceneWindow& box = Scene()->GetWarningBox();
        ASSERT_TRUE(box.IsWindowVisible());
        EXPECT_EQ(box.GetText(), u"first");
        Frame();
        EXPECT_TRUE(GetScreenFade().IsClear());
        EXPECT_EQ(Scene()->GetState(), CBaseScene::STATE_WARNING_SHOWN);
        // The answer: characters go and the error scene comes.
        box.Close(TRUE);
        EXPECT_FALSE(box.HasParentOrChild());
        EXPECT_EQ(Scene()->GetState(), CBaseScene::STATE_WARNING_CLOSED);
        Frame();
        EXPECT_EQ(app->GetGameCore().FindCharacter(int(kOther)), nullptr);
        ASSERT_EQ(Current(), RUNTIME_CLASS(CErrorScene));
        // The error scene asks with the warning's caption.
        Frame();
        auto* error = static_cast<CErrorScene*>(frame->GetScene());
        EXPECT_TRUE(error->GetQuestionBox().IsWindowVisible());
        EXPECT_EQ(error->GetQuestionBox().GetText(), u"1146:0/0");
        GetWarningQueue().ClearWarnings();
    }
}

TEST_F(MainSceneTest, AFatalNoticeReplacesTheWarningAndEndsWithTheLogo)
{
    UseNumberedMessages();
    Connect();
    ASSERT_NE(EnterField(11), nullptr);
    GetWarningQueue().PostFatalWarning(u"lost");
    GetWarningQueue().PostFatalNotice(u"kicked");
    Frame();
    EXPECT_EQ(Scene()->GetWarningBox().GetText(), u"kicked");
    Scene()->GetWarningBox().Close(TRUE);
    Frame();
    ASSERT_EQ(Current(), RUNTIME_CLASS(CErrorScene));
    Frame();
    auto* error = static_cast<CErrorScene*>(frame->GetScene());
    EXPECT_FALSE(error->GetQuestionBox().HasParentOrChild());
    ASSERT_TRUE(error->GetConfirmBox().IsWindowVisible());
    EXPECT_EQ(error->GetConfirmBox().GetText(), u"1190:0/0");
    error->GetConfirmBox().Close(TRUE);
    EXPECT_EQ(error->GetNextScene(), CErrorScene::SCENE_END_LOGO);
    ASSERT_TRUE(FramesUntil([&] { return Current() == RUNTIME_CLASS(CEndLogoScene); }));
    EXPECT_TRUE(GetScreenFade().IsDark());
    EXPECT_FALSE(GetWarningQueue().HasFatalWarning());
}

// Non-fatal warnings show one at a time; the answer removes every warning
// of that number.
TEST_F(MainSceneTest, NonFatalWarningsShowOneByOneInTheMessageBox)
{
    Connect();
    CMainScene* scene = EnterField(11);
    ASSERT_NE(scene, nullptr);
    CWarningQueue& warnings = GetWarningQueue();
    warnings.PostWarning(u"ignored", 0);
    EXPECT_EQ(warnings.GetWarningCount(), 0);
    warnings.PostWarning(u"one", 2);
    warnings.PostWarning(u"two", 2);
    Frame();
    CErrorSceneWindow& box = scene->GetMessageBox();
    ASSERT_TRUE(box.IsWindowVisible());
    EXPECT_EQ(box.GetText(), u"one");
    Frame();
    EXPECT_EQ(box.GetText(), u"one");
    box.Close(TRUE);
    EXPECT_EQ(warnings.GetWarningCount(), 1);
    EXPECT_EQ(scene->GetShownWarning().m_dwSequence, 0u);
    Frame();
    ASSERT_TRUE(box.IsWindowVisible());
    EXPECT_EQ(box.GetText(), u"two");
    box.Close(TRUE);
    EXPECT_EQ(warnings.GetWarningCount(), 0);
    EXPECT_EQ(scene->GetState(), CMainScene::STATE_PLAYING);
}

// ---------------------------------------------------------------------------
// The screen fade and the frame's picture

TEST_F(MainSceneTest, TheFadeMovesAtLeastOneUnitAFrameAndFullyIn35Hundredths)
{
    C3DDevice& device = app->GetDevice();
    CScreenFade& fade = GetScreenFade();
    struct Case {
        int startLevel;
        bool out;
        float seconds;
        int level;
    } cases[] = {
        {0, true, 0.0f, 1},      {0, true, 0.35f, 1000}, {500, true, 1.0f, 1000}, {1000, false, 0.0f, 999},
        {1000, false, 0.35f, 0}, {10, false, 0.016f, 0}, {0, true, 0.016f, 45},
    };
    for (const Case& c : cases) {
        fade.Clear();
        if (c.startLevel == 1000) fade.SetDark();
        if (c.startLevel == 500) fade.Update(device, 0.175f);
        if (c.out) {
            fade.FadeOut();
        } else {
            fade.FadeIn();
        }
        if (c.startLevel == 500) {
            fade.FadeOut();
            fade.Update(device, 0.175f);
            ASSERT_EQ(fade.GetLevel(), 500);
        } else if (c.startLevel == 10) {
            fade.FadeOut();
            fade.Update(device, 0.0035f);
            ASSERT_EQ(fade.GetLevel(), 10);
            fade.FadeIn();
        }
        fade.Update(device, c.seconds);
        EXPECT_EQ(fade.GetLevel(), c.level) << c.startLevel << " " << c.seconds;
        // The tile lies over the back buffer at level x 255 / 1000.
        CRyDrawLink* list = fade.GetDrawList();
        ASSERT_NE(list, nullptr);
        if (c.level == 0) {
            EXPECT_EQ(list->GetPrimitiveCount(), 0);
        } else {
            ASSERT_EQ(list->GetPrimitiveCount(), 1);
            EXPECT_EQ(list->First()->GetColour(), D3DCOLOR(DWORD(c.level * 255 / 1000) << 24));
        }
    }
    fade.Clear();
    EXPECT_TRUE(fade.IsClear());
    EXPECT_FALSE(fade.IsFadingIn());
    fade.FadeOut();
    EXPECT_FALSE(fade.IsFadingOut());  // nothing to show yet
    fade.Update(device, 0.1f);
    EXPECT_TRUE(fade.IsFadingOut());
}

// Its tests that read back what the client drew.
using MainScenePixelTest = DrawingPixels<MainSceneTest>;

// The scene's own 2D list shows only while the scene is ready and the
// screen not dark; the windows show in every case.
TEST_F(MainScenePixelTest, ANotReadyOrDarkSceneDrawsOnlyTheWindowsTheFadeAndTheCursor)
{
    Connect();
    app->GetMap().SetCurrentField(200);  // the generated town
    frame->RequestScene(11, 0);
    Frame();
    Frame();
    CMainScene* scene = Scene();
    ASSERT_EQ(scene->GetState(), CMainScene::STATE_WORLD_CREATED);
    // A white tile over the left half in the scene's list, a box in the
    // middle.
    RECT screen;
    GetScreenRect(&screen);
    const int width = screen.right;
    const int height = screen.bottom;
    auto addTile = [&] { scene->GetSceneDrawList()->AddFlatTile({0, 0, width / 2, height}, 0, 0xFFFFFFFF); };
    addTile();
    CMessageWindow box;
    ASSERT_TRUE(box.Create(1, CDxWindowManager::GetInstance().GetRootWindow(), u"box"));
    box.ShowWindow(CDxWindow::SHOW_NOACTIVATE);
    const RECT boxRect = box.GetRect();
    const POINT inBox{(boxRect.left + boxRect.right) / 2, (boxRect.top + boxRect.bottom) / 2};
    const POINT leftEdge{4, 4};

    auto pixels = [&] {
        Frame();
        return d3d9test::ReadBackBuffer(app->GetDevice().GetDevice());
    };
    // Not ready: the cleared screen and the box.
    d3d9test::Pixels notReady = pixels();
    d3d9test::KeepPng(notReady, "mainscene_not_ready");
    EXPECT_EQ(notReady.at(leftEdge.x, leftEdge.y) & 0xFFFFFF, 0u);
    EXPECT_NE(notReady.at(inBox.x, inBox.y) & 0xFFFFFF, 0u);
    // Ready and clear: the scene's tile too.
    scene->SetFieldEnteredFlag();
    scene->SetFieldReadyFlag();
    Frame();
    d3d9test::Pixels ready = pixels();
    d3d9test::KeepPng(ready, "mainscene_ready");
    EXPECT_EQ(ready.at(leftEdge.x, leftEdge.y) & 0xFFFFFF, 0xFFFFFFu);
    // The right half shows the field (its sky), not the tile.
    EXPECT_NE(ready.at(width - 4, 4) & 0xFFFFFF, 0xFFFFFFu);
    // Half dark: the fade's tile dims the scene.
    GetScreenFade().FadeOut();
    GetScreenFade().Update(app->GetDevice(), 0.16f);
    d3d9test::Pixels half = pixels();
    d3d9test::KeepPng(half, "mainscene_half_dark");
    const DWORD grey = half.at(leftEdge.x, leftEdge.y) & 0xFF;
    EXPECT_GT(grey, 0x20u);
    EXPECT_LT(grey, 0xE0u);
    // Fully dark (the scene leaving its field keeps it dark): the scene's
    // renderer does not run, and the fade's tile covers the windows.
    auto* data = static_cast<CModelData*>(app->GetModelResource(0x05000001));
    ASSERT_NE(data, nullptr);
    CModelObject object;
    object.SetModelData(data);
    D3DXMATRIX at;
    D3DXMatrixTranslation(&at, 0, 0, -500);
    object.SetWorldMatrix(at);
    app->GetDevice().UpdateCamera();
    CMainRenderer* renderer = scene->GetRenderer();
    ASSERT_NE(renderer, nullptr);
    scene->SetFieldChangeFlag();
    GetScreenFade().SetDark();
    ASSERT_EQ(renderer->Add(&object), 1);
    d3d9test::Pixels dark = pixels();
    d3d9test::KeepPng(dark, "mainscene_dark");
    EXPECT_EQ(renderer->GetCount(), 1u);
    EXPECT_EQ(dark.at(leftEdge.x, leftEdge.y) & 0xFFFFFF, 0u);
    EXPECT_EQ(dark.at(inBox.x, inBox.y) & 0xFFFFFF, 0u);
    object.SetModelData(nullptr);
    data->Release();
    box.Destroy();
}

// The fleet panel in play shows the own ship's values as the server's
// status change sets them: sailors 20 of 30 (fields 1 and 2), durability
// 300 of 400 (the second gauge, fields 9 and 10). The durability bar at
// (44, 77), 102 wide, is filled in its colour over three quarters.
TEST_F(MainScenePixelTest, TheFleetPanelShowsTheDurabilityTheServersStatusChangeSets)
{
    Connect(kFieldScript);
    ASSERT_NE(EnterField(11), nullptr);
    CGameCore& core = app->GetGameCore();
    core.GetMyCharacter()->SetId(0x101);
    // The own character in the character list, where the notices find it.
    auto* own = dynamic_cast<CRyCharacter*>(core.FindOrCreateCharacter(0x101));
    ASSERT_NE(own, nullptr);
    ASSERT_EQ(static_cast<CCoreCharacter*>(own), core.GetMyCharacter());
    for (int k : {CRyCharacter::KIND_IDENTITY, CRyCharacter::KIND_STATE, CRyCharacter::KIND_LAND_LOOK,
                  CRyCharacter::KIND_LAND_STATUS})
        own->SetHas(k);
    auto* fleet = dynamic_cast<CFleetPanel*>(GetOperationManager().GetPart(PARTS_FLEET));
    ASSERT_NE(fleet, nullptr);
    ASSERT_TRUE(FramesUntil([&] { return !fleet->IsDirty(); }));
    // 101/10 for 0x101, mask 0x606: 20, 30, 300, 400 (little-endian).
    ASSERT_TRUE(server.Push({testsupport::Hex("65 0A 00 00 01 01 00 00 06 06 08 14 00 1E 00 2C 01 90 01")}));
    ASSERT_TRUE(TickUntil([&] { return own->GetDurabilityMax() == 400; }));
    EXPECT_EQ(own->GetDurability(), 300);
    EXPECT_EQ(own->GetSailors(), 20);
    EXPECT_EQ(own->GetSailorCapacity(), 30);
    EXPECT_TRUE(fleet->IsDirty()) << "the status change redraws the panel";
    Frame();
    Frame();
    const d3d9test::Pixels frame = d3d9test::ReadBackBuffer(app->GetDevice().GetDevice());
    d3d9test::KeepPng(frame, "mainscene_fleet_durability");
    // The bar's fill: sprite 93 of the common set tinted by 0xFFFF8080.
    const DWORD texel = datagen::SpriteColour(0, 93);
    DWORD fill = 0xFF000000u;
    for (int shift : {16, 8, 0})
        fill |= (((texel >> shift) & 0xFF) * ((CFleetPanel::kDurabilityColour >> shift) & 0xFF) / 255) << shift;
    const auto near = [](DWORD a, DWORD b) {
        for (int shift : {16, 8, 0})
            if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 2) return false;
        return true;
    };
    for (int x : {60, 85, 110}) EXPECT_TRUE(near(frame.at(x, 80), fill)) << x << " " << std::hex << frame.at(x, 80);
    // Past three quarters of the bar (44 + 76): not filled.
    EXPECT_FALSE(near(frame.at(135, 80), fill)) << std::hex << frame.at(135, 80);

    // The command controller's own-menu row along the top right: the menu
    // button of command 1 shows its command's face (image n: faces 3 n + 1
    // on) in its rectangle. A target with a name gets the target panel,
    // whose name bar (sprite 386) ends 16 pixels short of its plate.
    CCommandController* commands = GetCommandController();
    ASSERT_NE(commands, nullptr);
    auto* other = dynamic_cast<CRyCharacter*>(core.FindOrCreateCharacter(0x202));
    ASSERT_NE(other, nullptr);
    other->SetName(CString(u"Ann"));
    commands->SetTarget({SCommandTarget::KIND_CHARACTER, 0x202});
    Frame();
    Frame();
    const d3d9test::Pixels shown = d3d9test::ReadBackBuffer(app->GetDevice().GetDevice());
    d3d9test::KeepPng(shown, "mainscene_command_buttons");
    const RECT menu = commands->GetButtonRect(1);
    ASSERT_FALSE(IsRectEmpty(&menu));
    int faceWidth = 0, faceHeight = 0;
    std::uint32_t face = 1;
    for (const datagen::CommandImage& image : datagen::CommandImages())
        if (image.command == 1) face = 3 * static_cast<std::uint32_t>(image.image) + 1;
    const std::vector<std::uint32_t> picture = datagen::GeneratedStillPixels(5, 0, face, faceWidth, faceHeight);
    ASSERT_EQ(menu.right - menu.left, faceWidth);
    ASSERT_EQ(menu.bottom - menu.top, faceHeight);
    const DWORD buttonColour = picture.at(static_cast<std::size_t>(faceHeight / 2 * faceWidth + faceWidth / 2));
    const DWORD atButton = shown.at((menu.left + menu.right) / 2, (menu.top + menu.bottom) / 2);
    EXPECT_TRUE(near(atButton, buttonColour)) << std::hex << atButton << " " << buttonColour;
    RECT screen;
    GetScreenRect(&screen);
    const DWORD atBar = shown.at(int(screen.right) - 14, int(screen.bottom) - 264);
    EXPECT_TRUE(near(atBar, datagen::SpriteColour(0, 386))) << std::hex << atBar;
}

// ---------------------------------------------------------------------------
// Input

class MainSceneInputTest : public MainSceneTest {
protected:
    void SetUp() override
    {
        MainSceneTest::SetUp();
        // A game core whose own character can act (the characters' models
        // are not built yet).
        context = std::make_unique<CDataContext>();
        core = std::make_unique<CGameCore>(new CIdleCharacter);
        context->SetGameCore(core.get());
        ASSERT_TRUE(core->CanPlayerAct());
        ASSERT_TRUE(frame->ChangeScene(RUNTIME_CLASS(CCameraScene), 0, 1));
        scene = static_cast<CCameraScene*>(frame->GetScene());
    }
    void TearDown() override
    {
        frame->ChangeScene(RUNTIME_CLASS(CStartScene), 0, 1);
        context.reset();
        core.reset();
        MainSceneTest::TearDown();
    }
    LPARAM At(int x, int y) const { return MAKELPARAM(x, y); }

    std::unique_ptr<CGameCore> core;
    std::unique_ptr<CDataContext> context;
    CCameraScene* scene = nullptr;
};

TEST_F(MainSceneInputTest, ARightClickResetsTheCameraAndADragTurnsIt)
{
    RECT screen;
    GetScreenRect(&screen);
    const float pi = 3.14159265358979323846f;
    CCountingCamera& camera = scene->Camera();
    // A click that moves no farther than the drag distance resets.
    frame->SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, At(100, 100));
    frame->SendMessage(WM_MOUSEMOVE, MK_RBUTTON, At(100 + GetSystemMetrics(SM_CXDRAG), 100));
    frame->SendMessage(WM_RBUTTONUP, 0, At(100, 100));
    EXPECT_EQ(camera.resets, 1);
    EXPECT_EQ(camera.GetAngles().x, 0.0f);
    EXPECT_EQ(camera.GetAngles().y, 0.0f);
    // A drag turns by the distance times pi over the client size, and does
    // not reset; the client flags turn the signs round.
    struct Case {
        DWORD flags;
        float pitchSign, yawSign;
    } cases[] = {{0, 1, 1}, {0x2000, -1, 1}, {0x1000, 1, -1}, {0x3000, -1, -1}};
    for (const Case& c : cases) {
        context->GetClientFlags().SetFlags(c.flags);
        const D3DXVECTOR4 before = camera.GetAngles();
        frame->SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, At(100, 100));
        frame->SendMessage(WM_MOUSEMOVE, MK_RBUTTON, At(130, 90));
        frame->SendMessage(WM_MOUSEMOVE, MK_RBUTTON, At(140, 90));
        frame->SendMessage(WM_RBUTTONUP, 0, At(140, 90));
        EXPECT_EQ(camera.resets, 1) << c.flags;
        EXPECT_NEAR(camera.GetAngles().x - before.x, c.pitchSign * 10 * pi / float(screen.bottom), 1e-5f);
        EXPECT_NEAR(camera.GetAngles().y - before.y, c.yawSign * -40 * pi / float(screen.right), 1e-5f);
    }
    // The Home key resets as well; a cancelled mode forgets the button.
    frame->SendMessage(WM_KEYDOWN, VK_HOME, 0);
    EXPECT_EQ(camera.resets, 2);
    frame->SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, At(100, 100));
    EXPECT_EQ(scene->GetMouseFlags(), DWORD(CMainScene::MOUSE_RIGHT_HELD));
    scene->OnCancelMode();
    EXPECT_EQ(scene->GetMouseFlags(), 0u);
}

TEST_F(MainSceneInputTest, CtrlWheelZoomsAndAnyOtherWheelGoesToTheChatWindow)
{
    CCountingCamera& camera = scene->Camera();
    ASSERT_EQ(camera.GetDistance(), 1000.0f);
    // A notch forward: 4 % nearer; within the limits.
    EXPECT_EQ(scene->OnMouseWheel(MK_CONTROL, 120, 10, 10), 1);
    EXPECT_FLOAT_EQ(camera.GetDistance(), 960.0f);
    EXPECT_EQ(scene->OnMouseWheel(MK_CONTROL, -240, 10, 10), 1);
    EXPECT_FLOAT_EQ(camera.GetDistance(), 960.0f * 1.08f);
    EXPECT_EQ(scene->OnMouseWheel(MK_CONTROL, 120 * 100, 10, 10), 1);
    EXPECT_FLOAT_EQ(camera.GetDistance(), 100.0f);
    // Without Ctrl the chat window scrolls, unless another window is active.
    CChatWindow* chat = frame->GetChatWindow();
    ASSERT_NE(chat, nullptr);
    for (int i = 0; i < 30; ++i) GetChatLineStore().AddChatLine(chattest::ChatLine(u"", u"line"));
    chat->GetScroll().SetScrollPos(0);  // the oldest lines in view
    EXPECT_EQ(scene->OnMouseWheel(0, -120, 10, 10), 1);
    EXPECT_EQ(chat->GetScroll().GetPos(), 20) << "a notch down: one line";
    CMessageWindow box;
    ASSERT_TRUE(box.Create(1, CDxWindowManager::GetInstance().GetRootWindow(), u"box"));
    box.ShowWindow(CDxWindow::SHOW_ACTIVATE);
    EXPECT_EQ(scene->OnMouseWheel(0, -120, 10, 10), 0);
    EXPECT_EQ(chat->GetScroll().GetPos(), 20);
    box.Destroy();
}

// ---------------------------------------------------------------------------
// Picking and the cursor

// Field objects under the screen's centre, the camera at the origin looking
// down -z: cylinders of radius 20 and height 100 standing at the depths.
class MainScenePickTest : public MainSceneTest {
protected:
    CFieldObject* Place(int id, float z, int shapeKind, BYTE flags = FIELDOBJ_ACTIVE | FIELDOBJ_DETAIL_RECEIVED)
    {
        auto* object = dynamic_cast<CFieldObject*>(app->GetGameCore().FindOrCreateFieldObject(id));
        if (!object) return nullptr;
        object->SetFlags(flags);
        object->m_nKindValue = shapeKind;
        object->m_vPosition[0] = 0.0f;
        object->m_vPosition[1] = -50.0f;
        object->m_vPosition[2] = z;
        object->m_fX2 = 20.0f;
        object->m_fZ2 = 100.0f;
        object->RebuildPickShape();
        return object;
    }
    // The own character with its land controller, which ranks the hits.
    CRyCharacter* GiveOwnController(int id)
    {
        auto* own = dynamic_cast<CRyCharacter*>(app->GetGameCore().GetMyCharacter());
        if (!own) return nullptr;
        own->SetId(id);
        own->AddStateFlags(CHARA_STATE_ACTIVE | CHARA_STATE_LOADED);
        return own->CreateController(CCharaController::KIND_LAND) ? own : nullptr;
    }
    std::vector<int> HitIds(POINT at)
    {
        const SHitProbe probe = ProbeHits(*Scene(), at);
        EXPECT_EQ(probe.result, probe.objectIds.empty() ? 0 : 1);
        EXPECT_EQ(probe.frontObjectId, probe.objectIds.empty() ? 0 : probe.objectIds.front());
        return probe.objectIds;
    }
};

TEST_F(MainScenePickTest, FieldObjectsAreHitNearestFirstAndNeverOfShapeKindsTwoAndThree)
{
    Connect();
    ASSERT_TRUE(frame->ChangeScene(RUNTIME_CLASS(CFixedGroundScene), 0, 1));
    CFixedGroundScene::groundAt = 0.0f;
    app->GetDevice().UpdateCamera();
    RECT screen;
    GetScreenRect(&screen);
    const POINT centre{screen.right / 2, screen.bottom / 2};
    // Nothing in the field: nothing hit.
    EXPECT_TRUE(HitIds(centre).empty());
    ASSERT_NE(Place(1, -1000.0f, 0), nullptr);
    ASSERT_NE(Place(2, -500.0f, 0), nullptr);
    ASSERT_NE(Place(3, -300.0f, 2), nullptr);
    ASSERT_NE(Place(4, -200.0f, 3), nullptr);
    ASSERT_NE(Place(5, 400.0f, 0), nullptr);                    // behind the camera
    ASSERT_NE(Place(6, -400.0f, 0, FIELDOBJ_ACTIVE), nullptr);  // details not received
    // Without the own character's controller nothing ranks them; its
    // objects' interaction distance is 1000 in every kind of field.
    EXPECT_TRUE(HitIds(centre).empty());
    ASSERT_NE(GiveOwnController(kOther + 1), nullptr);
    for (int fieldClass = 0; fieldClass < 4; ++fieldClass)
        app->GetDataContext().GetClientFlags().SetRangeValue(4 * fieldClass + 1, 100);
    EXPECT_EQ(HitIds(centre), (std::vector<int>{2, 1}));
    // Beside the objects: nothing.
    EXPECT_TRUE(HitIds(POINT{10, 10}).empty());
    // The ground 700 units away ends the ray before the far object.
    CFixedGroundScene::groundAt = -700.0f;
    EXPECT_EQ(HitIds(centre), (std::vector<int>{2}));
    // The ground half a unit beyond the near plane: no hit at all.
    CFixedGroundScene::groundAt = -(CSceneCamera::kNear + 0.5f);
    EXPECT_TRUE(HitIds(centre).empty());
    CFixedGroundScene::groundAt = 0.0f;
}

// Characters down the screen's centre line before a still camera at the
// height of their chests: the player's range settings give characters and objects an
// interaction distance of 300 and an approach distance of 1000, the own
// character's controller ranks them.
class MainSceneCharacterPickTest : public MainScenePickTest {
protected:
    static constexpr int kOwn = 0x01000100;
    void SetUp() override
    {
        MainScenePickTest::SetUp();
        // Registered after the application's world, it takes its place; the
        // command controller and the affair queue stay the application's.
        fake = std::make_unique<charatest::FakeCharaWorld>();
        for (const auto& [entry, range] : {std::pair{4, 30}, {5, 30}, {6, 100}, {7, 100}})
            app->GetDataContext().GetClientFlags().SetRangeValue(entry, DWORD(range));
    }
    void TearDown() override
    {
        MainScenePickTest::TearDown();
        fake.reset();
    }
    // Enters the still-camera scene into play with the own character at z.
    CMainScene* EnterStillScene(float ownZ)
    {
        Connect();
        app->GetMap().SetCurrentField(200);  // the generated town
        Frame();                             // the start-up's scene request goes first
        if (!frame->ChangeScene(RUNTIME_CLASS(CStillPickScene), 0, 1)) return nullptr;
        CFixedGroundScene::groundAt = 0.0f;
        Frame();
        CMainScene* scene = Scene();
        if (!scene) return nullptr;
        scene->GetCamera()->SetEyeTargetUp(D3DXVECTOR4(0, 50, 0, 1), D3DXVECTOR4(0, 50, -1, 1),
                                           D3DXVECTOR4(0, 1, 0, 0));
        own = dynamic_cast<CRyCharacter*>(app->GetGameCore().GetMyCharacter());
        if (!own) return nullptr;
        own->SetId(kOwn);
        // In the game core's list, as the server's notices put it there.
        if (app->GetGameCore().FindOrCreateCharacter(kOwn) != own) return nullptr;
        own->AddStateFlags(CHARA_STATE_ACTIVE | CHARA_STATE_LOADED);
        for (int kind : {CRyCharacter::KIND_IDENTITY, CRyCharacter::KIND_STATE, CRyCharacter::KIND_LAND_LOOK,
                         CRyCharacter::KIND_LAND_STATUS})
            own->SetHas(kind);
        Stand(own, ownZ, true);
        scene->SetFieldEnteredFlag();
        scene->SetFieldReadyFlag();
        Frame();
        return scene->GetState() == CMainScene::STATE_PLAYING && own->GetController() ? scene : nullptr;
    }
    // A character standing at depth z with a scripted land model; a model in
    // the scene's table gets it drawn.
    void Stand(CRyCharacter* character, float z, bool drawn)
    {
        character->m_vPosition[0] = 0.0f, character->m_vPosition[1] = 5.0f, character->m_vPosition[2] = z;
        auto& model = models.emplace_back(std::make_unique<charatest::FakeLandModel>());
        model->framesLoaded = TRUE;
        model->head[0] = 0.0f, model->head[1] = 100.0f, model->head[2] = z;
        character->AttachLandModel(model.get());
        if (!drawn) return;
        auto* figure = new CRyCharacterModel;
        D3DXMATRIX at;
        D3DXMatrixTranslation(&at, 0.0f, 5.0f, z);
        figure->SetWorldMatrix(at);
        figure->Update(0.0f);  // nothing to load
        Scene()->GetCharacterModels().Add(character->GetId(), figure);
    }
    CRyCharacter* Other(int id, float z, bool drawn)
    {
        app->GetGameCore().AddActiveCharacter(id);
        auto* character = dynamic_cast<CRyCharacter*>(app->GetGameCore().FindCharacter(id));
        if (!character) return nullptr;
        for (int kind : {CRyCharacter::KIND_IDENTITY, CRyCharacter::KIND_STATE, CRyCharacter::KIND_LAND_LOOK})
            character->SetHas(kind);
        Stand(character, z, drawn);
        return character;
    }
    // An object-like character (kind 7): a cylinder of radius 20 and height
    // 100 at depth z, without a model.
    CRyCharacter* Marker(int id, float z)
    {
        app->GetGameCore().AddActiveCharacter(id);
        auto* character = dynamic_cast<CRyCharacter*>(app->GetGameCore().FindCharacter(id));
        if (!character) return nullptr;
        character->SetKindByte(7);
        character->SetHas(CRyCharacter::KIND_IDENTITY);
        character->SetHas(CRyCharacter::KIND_STATE);
        character->SetHas(CRyCharacter::KIND_LAND_LOOK);
        character->m_vPosition[2] = z;
        SCharaPlaceShape& place = character->m_values.place;
        place.byKind = 0;
        place.vPosition[0] = 0.0f, place.vPosition[1] = 0.0f, place.vPosition[2] = z;
        place.fX2 = 20.0f;
        place.fZ2 = 100.0f;
        character->RebuildPickShape();
        return character;
    }
    // A complete field object: a cylinder of the radius and height 100
    // standing on y = 0 at (x, z).
    CFieldObject* Pillar(int id, float x, float z, float radius)
    {
        auto* object = dynamic_cast<CFieldObject*>(app->GetGameCore().FindOrCreateFieldObject(id));
        if (!object) return nullptr;
        object->SetFlags(FIELDOBJ_ACTIVE | FIELDOBJ_DETAIL_RECEIVED);
        object->m_vPosition[0] = x;
        object->m_vPosition[2] = z;
        object->m_fX2 = radius;
        object->m_fZ2 = 100.0f;
        object->RebuildPickShape();
        return object;
    }
    // A frame drawn with the screen clear.
    void DrawFrame() { Frame(); }
    POINT Centre() const
    {
        RECT screen;
        GetScreenRect(&screen);
        return POINT{screen.right / 2, screen.bottom / 2};
    }

    std::vector<std::unique_ptr<charatest::FakeLandModel>> models;
    std::unique_ptr<charatest::FakeCharaWorld> fake;
    CRyCharacter* own = nullptr;
};

TEST_F(MainSceneCharacterPickTest, DrawnAndObjectLikeCharactersAreHitByRangeAndAClickTalksToTheTarget)
{
    CMainScene* scene = EnterStillScene(-150.0f);
    ASSERT_NE(scene, nullptr);
    enum { A = 0x01000201, B, AWAY, HIDDEN, LEAVING, MARKER };
    ASSERT_NE(Other(A, -200.0f, true), nullptr);        // 10 beyond its radius: in reach
    ASSERT_NE(Other(B, -1000.0f, true), nullptr);       // approachable
    ASSERT_NE(Other(AWAY, -4000.0f, true), nullptr);    // beyond three approach distances
    ASSERT_NE(Other(HIDDEN, -600.0f, false), nullptr);  // its model was not drawn
    CRyCharacter* leaving = Other(LEAVING, -250.0f, true);
    ASSERT_NE(leaving, nullptr);
    leaving->ClearStateFlags(CHARA_STATE_LOADED);
    ASSERT_NE(Marker(MARKER, -400.0f), nullptr);
    ASSERT_NE(Marker(MARKER + 1, 400.0f), nullptr);  // behind the camera
    ASSERT_NE(Pillar(7, 0.0f, -300.0f, 20.0f), nullptr);
    // The renderer draws this frame's models; the pick uses what it drew.
    DrawFrame();
    const SHitProbe probe = ProbeHits(*scene, Centre());
    EXPECT_EQ(probe.result, 1);
    EXPECT_EQ(probe.frontCharacterId, A);
    EXPECT_EQ(probe.hits, (std::vector<std::string>{"c" + std::to_string(A) + "/1", "c" + std::to_string(MARKER) + "/1",
                                                    "o7/1", "c" + std::to_string(B) + "/2"}));
    EXPECT_TRUE(ProbeHits(*scene, POINT{10, 10}).hits.empty());

    // A click on the characters with the one in reach as the command target
    // talks to it.
    GetCommandController()->SelectCharacter(DWORD(A));
    const POINT centre = Centre();
    frame->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(centre.x, centre.y));
    frame->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(centre.x, centre.y));
    EXPECT_TRUE(TickUntil([&] { return ReceivedMessage(10, 62); }));
}

TEST_F(MainSceneCharacterPickTest, TheCursorOverTheFieldFollowsTheFrontHitTheTargetAndTheLandBattle)
{
    CMainScene* scene = EnterStillScene(-150.0f);
    ASSERT_NE(scene, nullptr);
    const int a = 0x01000301, opponent = 0x01000302;
    ASSERT_NE(Other(a, -200.0f, true), nullptr);
    // A field object right of the centre line, alone under its points.
    ASSERT_NE(Pillar(8, 60.0f, -300.0f, 10.0f), nullptr);
    DrawFrame();
    const POINT centre = Centre();
    POINT onObject{centre.x, centre.y};
    while (onObject.x < 2 * centre.x && ProbeHits(*scene, onObject).frontObjectId != 8) onObject.x += 2;
    ASSERT_EQ(ProbeHits(*scene, onObject).hits, (std::vector<std::string>{"o8/1"}));

    POINT origin{0, 0};
    ClientToScreen(frame->m_hWnd, &origin);
    CAccessoryManager& plates = GetAccessoryManager();
    CClientFlags& flags = app->GetDataContext().GetClientFlags();
    CLandBattleMembers& battle = app->GetLandBattle();
    constexpr int kNone = CPlatePopBalloon::TARGET_NONE;
    struct Case {
        const char* name;
        POINT at;
        SCommandTarget target;
        DWORD clientFlags;
        int battleOpponent;  // -1: no land battle
        int kind;
        int plateKind, plateId, targetInfo;
    } cases[] = {
        {"nothing", {10, 10}, {}, 0, -1, 0, kNone, 0, 0},
        {"a character", centre, {}, 0, -1, 7, 0, a, 0},
        {"the target character", centre, {SCommandTarget::KIND_CHARACTER, DWORD(a)}, 0, -1, 8, kNone, 0, 0},
        {"no hover plates", centre, {}, 0x2000000, -1, 7, kNone, 0, 0},
        {"an object", onObject, {}, 0x2000000, -1, 7, 1, 8, 0},
        {"the target object", onObject, {SCommandTarget::KIND_OBJECT, 8}, 0, -1, 9, kNone, 0, 0},
        {"a land-battle opponent", centre, {}, 0, a, 8, kNone, 0, a},
        // A character outside the battle gets no information box.
        {"a land-battle bystander", centre, {}, 0, opponent, 0, kNone, 0, 0},
    };
    auto* label = dynamic_cast<CPlatePopBalloon*>(plates.GetAccessory(ACCESSORY_PLATE_POP_BALLOON));
    ASSERT_NE(label, nullptr);
    auto* landBox = dynamic_cast<CLandBattleInfo*>(plates.GetAccessory(ACCESSORY_LAND_BATTLE_INFO));
    ASSERT_NE(landBox, nullptr);
    for (const Case& c : cases) {
        SetCursorPos(origin.x + c.at.x, origin.y + c.at.y);
        GetCommandController()->SetTarget(c.target);
        flags.SetFlags(c.clientFlags);
        battle.Reset();
        if (c.battleOpponent >= 0) {
            battle.Start(1);
            battle.AddMember(c.battleOpponent, FALSE, FALSE);
        }
        // A prepare ends the request of the frame before.
        label->Prepare(nullptr);
        landBox->Prepare(nullptr);
        scene->UpdateCursor();
        EXPECT_EQ(GetCursorManager().GetCursorKind(), c.kind) << c.name;
        EXPECT_EQ(label->GetTargetKind(), c.plateKind) << c.name;
        EXPECT_EQ(label->GetTargetId(), DWORD(c.plateId)) << c.name;
        EXPECT_EQ(plates.GetLandBattleTargetInfo(), c.targetInfo) << c.name;
    }
    // While the land battle runs its panel is kept open; a click on its
    // action button sends 18/3.
    battle.Reset();
    battle.Start(1);
    ASSERT_TRUE(FramesUntil([] { return GetOperationManager().GetPart(PARTS_LAND_BATTLE) != nullptr; }));
    auto* panel = dynamic_cast<CLandBattlePanel*>(GetOperationManager().GetPart(PARTS_LAND_BATTLE));
    ASSERT_NE(panel, nullptr);
    DrawFrame();
    ASSERT_NE(panel->GetAction().GetButton(), nullptr);
    const RECT button = panel->GetDrawLink()->LocalToScreenRect(panel->GetAction().GetButton()->GetBounds());
    const POINT press{(button.left + button.right) / 2, (button.top + button.bottom) / 2};
    frame->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(press.x, press.y));
    frame->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(press.x, press.y));
    EXPECT_TRUE(TickUntil([&] { return ReceivedMessage(18, 3); }));
    battle.Reset();
    flags.SetFlags(0);
}

TEST_F(MainScenePickTest, TheCursorShowsTheArrowOverItsWindowsAndTheDefaultOverTheField)
{
    ASSERT_TRUE(frame->ChangeScene(RUNTIME_CLASS(CLandScene), 0, 1));
    CMainScene* scene = Scene();
    CMessageWindow arrowBox, otherBox;
    ASSERT_TRUE(arrowBox.Create(CMainScene::WINDOW_ARROW, nullptr, u"arrow"));
    arrowBox.ShowWindow(CDxWindow::SHOW_NOACTIVATE);
    const RECT arrowRect = arrowBox.GetRect();
    ASSERT_TRUE(otherBox.Create(7, nullptr, u"other window"));
    otherBox.ShowWindow(CDxWindow::SHOW_NOACTIVATE);
    otherBox.MoveWindow(10, 10, otherBox.GetRect().right - otherBox.GetRect().left,
                        otherBox.GetRect().bottom - otherBox.GetRect().top);
    const RECT otherRect = otherBox.GetRect();
    POINT origin{0, 0};
    ClientToScreen(frame->m_hWnd, &origin);
    struct Case {
        POINT at;
        bool dark;
        int kind;
    } cases[] = {
        {{(arrowRect.left + arrowRect.right) / 2, (arrowRect.top + arrowRect.bottom) / 2}, false, 1},
        {{(otherRect.left + otherRect.right) / 2, (otherRect.top + otherRect.bottom) / 2}, false, 0},
        {{700, 500}, false, 5},
        {{(otherRect.left + otherRect.right) / 2, (otherRect.top + otherRect.bottom) / 2}, true, 5},
        {{-20, 300}, false, 5},
    };
    for (const Case& c : cases) {
        SetCursorPos(origin.x + c.at.x, origin.y + c.at.y);
        if (c.dark) GetScreenFade().SetDark();
        scene->UpdateCursor();
        EXPECT_EQ(GetCursorManager().GetCursorKind(), c.kind) << c.at.x << "," << c.at.y << " " << c.dark;
    }
    arrowBox.Destroy();
    otherBox.Destroy();
}

TEST_F(MainSceneTest, AtSeaTheWindowsAndTheFadeChooseTheCursorBeforeTheShips)
{
    Connect();
    CMainScene* scene = EnterField(12);
    ASSERT_NE(scene, nullptr);
    CMessageWindow arrowBox;
    ASSERT_TRUE(arrowBox.Create(CMainScene::WINDOW_ARROW, nullptr, u"arrow"));
    arrowBox.ShowWindow(CDxWindow::SHOW_NOACTIVATE);
    const RECT box = arrowBox.GetRect();
    POINT origin{0, 0};
    ClientToScreen(frame->m_hWnd, &origin);
    SetCursorPos(origin.x + (box.left + box.right) / 2, origin.y + (box.top + box.bottom) / 2);
    scene->UpdateCursor();
    EXPECT_EQ(GetCursorManager().GetCursorKind(), CMainScene::CURSOR_ARROW);
    GetScreenFade().SetDark();
    scene->UpdateCursor();
    EXPECT_EQ(GetCursorManager().GetCursorKind(), CMainScene::CURSOR_DEFAULT);
    arrowBox.Destroy();
}

// ---------------------------------------------------------------------------
// The idle action

TEST_F(MainSceneTest, AnIdleOwnCharacterTakesActionThirtyThreeAfterTenMinutes)
{
    Connect();
    ASSERT_NE(EnterField(11), nullptr);
    auto* own = dynamic_cast<CRyCharacter*>(app->GetGameCore().GetMyCharacter());
    ASSERT_NE(own, nullptr);
    // Known and looked at on land: drawable.
    for (int kind : {CRyCharacter::KIND_IDENTITY, CRyCharacter::KIND_STATE, CRyCharacter::KIND_LAND_LOOK,
                     CRyCharacter::KIND_LAND_STATUS})
        own->SetHas(kind);
    ASSERT_TRUE(own->IsDrawable());
    CRySocket& socket = *app->GetGameSocket();
    const long long now = static_cast<long long>(std::time(nullptr));
    auto sentIdle = [&] {
        for (const auto& m : server.Messages())
            if (m.size() == 3 && m[0] == 10 && m[1] == 32 && m[2] == 33) return true;
        return false;
    };
    // The stamps are of the real clock: "not yet" lies ten seconds short of
    // the ten minutes, as a frame of this test can take a second or more.
    struct Case {
        long long stampAge, requestAge;
        bool blackout, warp, deathWindow;
        bool idles;
    } cases[] = {
        {590, 700, false, false, false, false}, {700, 590, false, false, false, false},
        {700, 700, true, false, false, false},  {700, 700, false, true, false, false},
        {700, 700, false, false, true, false},  {600, 600, false, false, false, true},
    };
    for (const Case& c : cases) {
        own->StoreActionCode(0);
        if (c.blackout) GetBlackoutControl().Start(nullptr);
        if (c.warp) StartWarp(nullptr);
        if (c.deathWindow) GetLandBattleWindowHolder().Show(nullptr);
        own->SetActivityTime(now - c.stampAge);
        socket.SetLastRequestTime(now - c.requestAge);
        Frame();
        GetBlackoutControl().Stop();
        EndWarp();
        GetLandBattleWindowHolder().Close();
        EXPECT_EQ(own->GetActionCode() == CMainScene::IDLE_ACTION, c.idles) << c.stampAge << " " << c.requestAge;
        if (c.idles) {
            EXPECT_GE(own->GetActivityTime(), now);
            EXPECT_TRUE(TickUntil(sentIdle));
        }
    }
    EXPECT_TRUE(sentIdle());
}

// ---------------------------------------------------------------------------
// The characters' fixed models

TEST_F(MainSceneTest, ACharactersFixedModelFollowsItsPlaceAndGoesWithItInEitherOrder)
{
    Connect();
    CMainScene* scene = EnterField(11);
    ASSERT_NE(scene, nullptr);
    CGameCore& core = app->GetGameCore();
    const int id = 0x01000401, unloaded = 0x01000402;
    core.AddActiveCharacter(id);
    core.AddCharacter(unloaded);
    auto* character = dynamic_cast<CRyCharacter*>(core.FindCharacter(id));
    ASSERT_NE(character, nullptr);
    for (int kind : {CRyCharacter::KIND_IDENTITY, CRyCharacter::KIND_STATE, CRyCharacter::KIND_LAND_LOOK})
        character->SetHas(kind);
    character->m_values.place.vPosition[0] = 300.0f;
    character->m_values.place.vPosition[2] = -700.0f;
    character->m_values.place.vDirection[2] = 1.0f;
    character->RebuildPickShape();
    // A place answer rebuilds the scene's object: one model per character,
    // none for a character not loaded yet.
    ASSERT_TRUE(core.RebuildSceneObject(character));
    ASSERT_TRUE(core.RebuildSceneObject(character));
    EXPECT_TRUE(core.RebuildSceneObject(core.FindCharacter(unloaded)));
    EXPECT_EQ(scene->GetFixModels().GetCount(), 1);
    CRyFixModel* model = scene->GetFixModels().Lookup(id);
    ASSERT_NE(model, nullptr);
    // The character carries it: its frames place the model at its place.
    Frame();
    EXPECT_FLOAT_EQ(model->GetWorldMatrix()._41, 300.0f);
    EXPECT_FLOAT_EQ(model->GetWorldMatrix()._43, -700.0f);
    // The character leaving sight takes the model out of the table (and its
    // frames go on without it).
    core.HideCharacter(id);
    EXPECT_EQ(scene->GetFixModels().Lookup(id), nullptr);
    Frame();
    // Characters cleared under a model: it stays where they stood, and goes
    // with the scene.
    for (int kind : {CRyCharacter::KIND_STATE, CRyCharacter::KIND_LAND_LOOK}) character->SetHas(kind);
    ASSERT_TRUE(core.RebuildSceneObject(character));
    ASSERT_NE(scene->GetFixModels().Lookup(id), nullptr);
    Frame();
    core.ClearCharacters();
    Frame();
    EXPECT_FLOAT_EQ(scene->GetFixModels().Lookup(id)->GetWorldMatrix()._43, -700.0f);
    frame->RequestScene(17, 0);
    Frame();
    EXPECT_EQ(Current(), RUNTIME_CLASS(CEndConnectScene));
}

// ---------------------------------------------------------------------------
// The sound listener

TEST_F(MainSceneTest, TheSoundsAreHeardFromTheCamera)
{
    Connect();
    CMainScene* scene = EnterField(11);
    ASSERT_NE(scene, nullptr);
    // Frames enough for the camera to settle behind the own character.
    for (int second = 0; second < 16; ++second) Frame(1000);
    const CSoundSystem::SListener& listener = GetSoundSystem().GetListener();
    const CSceneCamera& camera = *scene->GetCamera();
    const D3DXVECTOR4 eye = camera.GetEye(), target = camera.GetTarget(), up = camera.GetUp();
    EXPECT_EQ(std::vector<float>(listener.position, listener.position + 3), (std::vector<float>{eye.x, eye.y, eye.z}));
    EXPECT_EQ(std::vector<float>(listener.front, listener.front + 3),
              (std::vector<float>{target.x - eye.x, target.y - eye.y, target.z - eye.z}));
    EXPECT_EQ(std::vector<float>(listener.up, listener.up + 3), (std::vector<float>{up.x, up.y, up.z}));
}

// ---------------------------------------------------------------------------
// The game-master call

TEST_F(MainSceneTest, AWaitingGameMasterCallIsAskedAfterOnceAMinute)
{
    Connect();
    ASSERT_NE(EnterField(11), nullptr);
    auto polls = [&] {
        int n = 0;
        for (const auto& m : server.Messages()) n += m.size() > 1 && m[0] == 60 && m[1] == 5 ? 1 : 0;
        return n;
    };
    // No call waits: never.
    Frame(61000);
    app->SetGmCallNumber(12);
    // More than a minute since the last (none yet): at once; then once more
    // than a minute has passed again.
    Frame(16);
    Frame(50000);
    Frame(9990);
    Frame(16);
    Frame(16);
    app->SetGmCallNumber(0);
    Frame(61000);
    // A request sent after them arrives after them.
    ASSERT_GT(app->GetGameSocket()->SendGMCallCommand(), 0);
    ASSERT_TRUE(TickUntil([&] { return ReceivedMessage(60, 4); }));
    EXPECT_EQ(polls(), 2);
}

// ---------------------------------------------------------------------------
// The managers of other subsystems in the field's frame

class CountingPart final : public COperationParts {
public:
    using COperationParts::COperationParts;
    void Draw() override { ++s_draws; }
    void Update(float) override { ++s_updates; }
    void OnActivateApp(BOOL) override {}
    void OnScreenSizeChange() override {}
    BOOL IsMouseEnabled() override { return FALSE; }
    int OnCommand(unsigned, LONG_PTR) override { return 0; }
    static inline long s_updates = 0;
    static inline long s_draws = 0;
};

TEST_F(MainSceneTest, ThePlayingFieldUpdatesItsManagersEachFrameAndTheBattlesOnlyWhileTheyRun)
{
    Connect();
    // A probe in place of overlay kind 0 counts the overlays' updates and
    // screen passes.
    GetAccessoryManager().SetFactory(ACCESSORY_STILL_PLATE, &apptest::CProbeAccessory::Make);
    ASSERT_NE(EnterField(11), nullptr);
    // A part of a kind the town does not open counts the HUD's updates and
    // draws.
    GetOperationManager().SetCreator(PARTS_KOMPAS_MAP, [](IOperationScene* scene) -> std::unique_ptr<COperationParts> {
        return std::make_unique<CountingPart>(scene);
    });
    GetOperationManager().OpenParts(1u << PARTS_KOMPAS_MAP);
    CEventManager& events = *app->GetEventManager();
    // An endless wait in the event manager's effect list counts the frames
    // the event manager is updated (16 ms each).
    auto* wait = new CEvWaitEffect(EV_KEY_WAIT, nullptr);
    wait->Init(-1);
    ASSERT_EQ(events.AddEffect(wait), 1);
    // A result notice on screen counts the frames it is shown (16 ms each).
    ASSERT_NE(GetFlowManager().AddProductFail(), nullptr);
    const auto noticeFrames = [] {
        const CFlowBase* notice = GetFlowManager().GetNotice(0);
        return notice ? std::lround(notice->GetElapsed() / 0.016f) : -1L;
    };
    CSeaBattleState& sea = app->GetSeaBattle();
    CLandBattleMembers& land = app->GetBattles().land;
    CLandBattleDelayCmdManager& delays = GetLandBattleDelayCmdManager();
    delays.AddPlate(LONG(app->GetGameCore().GetMyCharacterId()), 1000.0f);
    const auto FarDelayElapsed = [&] { return delays.GetCount() ? delays.GetAt(0).fElapsed : -1.0f; };
    CCardPokerState& cards = app->GetCardPokerState();
    struct Counter {
        const char* what;
        std::function<long()> count;
        bool always;
    };
    constexpr DWORD kLongLockMs = 100000;
    const Counter counters[] = {
        {"event effects", [&] { return long(wait->GetElapsed() / 16); }, true},
        {"result notices", noticeFrames, true},
        {"HUD parts", [] { return CountingPart::s_updates; }, true},
        {"overlays", [] { return apptest::CProbeAccessory::Record().updates; }, true},
        {"overlays' 2D pass", [] { return apptest::CProbeAccessory::Record().screenPasses; }, true},
        {"HUD parts' 2D pass", [] { return CountingPart::s_draws; }, true},
        // A far-off delayed command counts the frames the delayed commands
        // are updated (16 ms each).
        {"delayed commands", [&] { return std::lround(FarDelayElapsed() / 0.016f); }, true},
        // The sea battle's frames run its fire lock down (16 ms a frame).
        {"sea battle", [&] { return long((kLongLockMs - sea.GetFireLockTime()) / 16); }, false},
        // An open table runs the answer wait of a request down (16 ms a frame).
        {"card game",
         [&] { return cards.pendingTimer > 0.0f ? std::lround((10.0f - cards.pendingTimer) / 0.016f) : 0L; }, false},
    };
    auto framesCounted = [&](int frames) {
        std::vector<long> before;
        for (const Counter& c : counters) before.push_back(c.count());
        for (int i = 0; i < frames; ++i) Frame();
        std::vector<long> counted;
        for (size_t i = 0; i < std::size(counters); ++i) counted.push_back(counters[i].count() - before[i]);
        return counted;
    };
    // Without a battle or a card table: only the managers of every frame.
    std::vector<long> counted = framesCounted(3);
    for (size_t i = 0; i < std::size(counters); ++i)
        EXPECT_EQ(counted[i], counters[i].always ? 3 : 0) << counters[i].what;
    // With both battles and the card table running: all of them.
    sea.Start(1, 1);
    sea.SetFireLock(kLongLockMs);
    land.Start(2);
    cards.OpenTable(1, 2, 3, 4, 5);
    cards.BeginRequest(2);
    counted = framesCounted(2);
    for (size_t i = 0; i < std::size(counters); ++i) EXPECT_EQ(counted[i], 2) << counters[i].what;
    // While the land battle runs its frame keeps the land battle panel open.
    GetOperationManager().SetCreator(PARTS_LAND_BATTLE, [](IOperationScene* scene) -> std::unique_ptr<COperationParts> {
        return std::make_unique<CountingPart>(scene);
    });
    GetOperationManager().ClosePart(1u << PARTS_LAND_BATTLE);
    Frame();
    EXPECT_NE(GetOperationManager().GetPart(PARTS_LAND_BATTLE), nullptr);
    land.End();
    EXPECT_EQ(GetOperationManager().GetPart(PARTS_LAND_BATTLE), nullptr);
    Frame();
    EXPECT_EQ(GetOperationManager().GetPart(PARTS_LAND_BATTLE), nullptr);
    // A delayed command for a character that is not there waits unchanged.
    delays.Clear();
    delays.AddPlate(kOther + 1000, 0.2f);
    Frame(400);
    Frame(400);
    ASSERT_EQ(delays.GetCount(), 1);
    EXPECT_EQ(delays.GetAt(0).fElapsed, 0.0f);
    delays.Clear();
    // A blackout holds the result notices back, not the event script.
    GetBlackoutControl().Start(u"");
    const float shown = GetFlowManager().GetNotice(0) ? GetFlowManager().GetNotice(0)->GetElapsed() : -1.0f;
    ASSERT_GT(shown, 0.0f);
    const LONG waited = wait->GetElapsed();
    Frame();
    ASSERT_NE(GetFlowManager().GetNotice(0), nullptr);
    EXPECT_EQ(GetFlowManager().GetNotice(0)->GetElapsed(), shown);
    EXPECT_EQ(wait->GetElapsed(), waited + 16);
    GetBlackoutControl().Stop();
}

TEST_F(MainScenePixelTest, ThePlayingFieldRunsTheEventPlayerEveryFrameAndAnIdlePlayerChangesNothing)
{
    Connect();
    CMainScene* scene = EnterField(11);
    ASSERT_NE(scene, nullptr);
    CEventManager& events = *app->GetEventManager();
    // A white tile over the left half of the screen.
    RECT screen;
    GetScreenRect(&screen);
    scene->GetSceneDrawList()->AddFlatTile({0, 0, screen.right / 2, screen.bottom}, 0, 0xFFFFFFFF);
    auto still = [&] {
        Frame();
        return d3d9test::ReadBackBuffer(app->GetDevice().GetDevice());
    };
    // No event: the frames run the idle player, which answers E_FAIL and
    // leaves the screen as it was.
    const d3d9test::Pixels before = still();
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_FALSE(events.IsEventRunning());
    EXPECT_EQ(events.Run(), E_FAIL);
    const d3d9test::Pixels after = still();
    d3d9test::KeepPng(after, "mainscene_idle_event_player");
    EXPECT_EQ(before.at(4, 4) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_NE(before.at(screen.right - 4, 4) & 0xFFFFFF, 0xFFFFFFu);
    // The field's sky drifts on the right half; the tile's half, where an
    // event screen would show too, stays as it was.
    for (UINT y = 0; y < before.height; ++y)
        for (UINT x = 0; x < before.width / 2; ++x) ASSERT_EQ(before.at(x, y), after.at(x, y)) << x << "," << y;
    EXPECT_EQ(events.GetChildCount(), 0u);

    // The generated event 5 loaded from the tree: each frame moves the
    // player on (prepare, begin, the event, end, finish). It calls no
    // command, so the event runs through in one frame; its screen is there
    // from the prepare to the finish.
    const std::string script = (dir / "0004" / "00000004.bin").string();
    ASSERT_EQ(events.LoadFile(script.c_str()), S_OK);
    std::vector<int> states;
    std::vector<bool> created;
    for (int i = 0; i < 5; ++i) {
        Frame();
        states.push_back(events.GetPlayerState());
        created.push_back(events.GetWindow(CEventManager::WINDOW_MAIN)->HasParentOrChild());
    }
    EXPECT_EQ(states, (std::vector<int>{1, 2, 3, 4, -1}));
    EXPECT_EQ(created, (std::vector<bool>{true, true, true, true, false}));
    EXPECT_FALSE(events.IsEventRunning());
    EXPECT_EQ(events.GetTracer().GetDepth(), 0);
}

TEST_F(MainSceneTest, LeavingTheFieldEndsTheScriptsFieldAndTheDeathWindowAndLetsGoOfTheNoticesAndTheSeaBattleTargets)
{
    Connect();
    CMainScene* field = EnterField(11);
    ASSERT_NE(field, nullptr);
    // The card table shows in the field while it lasts.
    EXPECT_EQ(app->GetCardGameHost().GetScene(), field);
    CEventManager& events = *app->GetEventManager();
    CLandBattleWindowHolder& deathWindow = GetLandBattleWindowHolder();
    app->GetLandBattle().Start(3);
    deathWindow.Show(u"fallen");
    ASSERT_TRUE(deathWindow.GetWindow().HasParentOrChild());
    CNotifyOtherBattle watched;
    watched.m_dwBattleID = DWORD(kOther);
    watched.m_arrSide[0].SetSize(1);
    watched.m_arrSide[0][0] = DWORD(kOther);
    GetBattleTargetInfo().Set(watched);
    ASSERT_TRUE(GetBattleTargetInfo().Contains(kOther));
    EXPECT_EQ(GetFlowManager().GetScene(), Scene());
    // An event that never ends (its script holds no event) with its screen.
    ASSERT_TRUE(events.StartEvent(1));
    Frame();
    Frame();
    ASSERT_TRUE(events.IsEventRunning());
    ASSERT_TRUE(events.GetWindow(CEventManager::WINDOW_MAIN)->IsShown());
    ASSERT_TRUE(frame->ChangeScene(RUNTIME_CLASS(CStartScene), 0, 1));
    EXPECT_FALSE(events.IsEventRunning());
    EXPECT_FALSE(events.GetWindow(CEventManager::WINDOW_MAIN)->HasParentOrChild());
    EXPECT_FALSE(deathWindow.GetWindow().HasParentOrChild());
    EXPECT_FALSE(deathWindow.GetFlag());
    EXPECT_FALSE(GetBattleTargetInfo().Contains(kOther));
    EXPECT_EQ(GetFlowManager().GetScene(), nullptr);
    EXPECT_EQ(app->GetCardGameHost().GetScene(), nullptr);
}

// A HUD part that keeps the mouse messages, activations and screen-size
// changes it is given (and takes none).
class CInputProbePart final : public COperationParts {
public:
    enum EInput { INPUT_LBUTTON_DOWN, INPUT_LBUTTON_UP, INPUT_RBUTTON_DOWN, INPUT_MOUSE_MOVE };
    struct SInput {
        EInput message;
        int x, y;
        bool operator==(const SInput&) const = default;
    };
    using COperationParts::COperationParts;
    void Draw() override {}
    void Update(float) override {}
    void OnActivateApp(BOOL active) override { s_activations.push_back(active); }
    void OnScreenSizeChange() override { ++s_relays; }
    BOOL IsMouseEnabled() override { return TRUE; }
    int OnMouseMove(UINT, POINT p) override { return Keep(INPUT_MOUSE_MOVE, p); }
    int OnLButtonDown(UINT, POINT p) override { return Keep(INPUT_LBUTTON_DOWN, p); }
    int OnLButtonUp(UINT, POINT p) override { return Keep(INPUT_LBUTTON_UP, p); }
    int OnRButtonDown(UINT, POINT p) override { return Keep(INPUT_RBUTTON_DOWN, p); }
    int OnCommand(unsigned, LONG_PTR) override { return 0; }

    static inline std::vector<SInput> s_inputs;
    static inline std::vector<BOOL> s_activations;
    static inline int s_relays = 0;

private:
    static int Keep(EInput message, POINT p)
    {
        s_inputs.push_back({message, int(p.x), int(p.y)});
        return 0;
    }
};

// Attaches the HUD to the scene with the probe as its compass map.
void OpenInputProbe(CMainScene* scene)
{
    CInputProbePart::s_inputs.clear();
    CInputProbePart::s_activations.clear();
    COperationManager& hud = GetOperationManager();
    hud.SetCreator(PARTS_KOMPAS_MAP, [](IOperationScene* owner) -> std::unique_ptr<COperationParts> {
        return std::make_unique<CInputProbePart>(owner);
    });
    hud.AttachScene(scene);
    hud.OpenMissingParts(1u << PARTS_KOMPAS_MAP);
}

TEST_F(MainSceneInputTest, TheHudPartsSeeTheMouseFirstAndAWaitingCommandTakesTheOtherButtons)
{
    OpenInputProbe(scene);
    // Every left-button message, the right press and the moves go to the
    // HUD parts first (the double click as a press); the middle button does
    // not.
    using In = CInputProbePart::SInput;
    struct Case {
        UINT message;
        WPARAM keys;
        bool toHud;
        CInputProbePart::EInput input;
    } cases[] = {
        {WM_LBUTTONDOWN, MK_LBUTTON, true, CInputProbePart::INPUT_LBUTTON_DOWN},
        {WM_LBUTTONUP, 0, true, CInputProbePart::INPUT_LBUTTON_UP},
        {WM_LBUTTONDBLCLK, MK_LBUTTON, true, CInputProbePart::INPUT_LBUTTON_DOWN},
        {WM_MBUTTONDOWN, MK_MBUTTON, false, {}},
        {WM_RBUTTONDOWN, MK_RBUTTON, true, CInputProbePart::INPUT_RBUTTON_DOWN},
        {WM_MOUSEMOVE, MK_RBUTTON, true, CInputProbePart::INPUT_MOUSE_MOVE},
    };
    std::vector<In> expected;
    int x = 300;
    for (const Case& c : cases) {
        frame->SendMessage(c.message, c.keys, At(x, 200));
        if (c.toHud) expected.push_back({c.input, x, 200});
        ++x;
    }
    frame->SendMessage(WM_RBUTTONUP, 0, At(x, 200));
    EXPECT_EQ(CInputProbePart::s_inputs, expected);
    // While the command controller waits for an answer it takes the double
    // click, the middle press and the right release: a right click no longer
    // resets the camera.
    CCommandController& commands = *GetCommandController();
    commands.Attach(scene);
    for (const BOOL waiting : {FALSE, TRUE}) {
        if (waiting) {
            ASSERT_TRUE(commands.BeginWaiting(7));
        }
        EXPECT_EQ(scene->OnLButtonDblClk(0, 300, 200), waiting ? 1 : 0);
        EXPECT_EQ(scene->OnMButtonDown(0, 300, 200), waiting ? 1 : 0);
        const int resets = scene->Camera().resets;
        frame->SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, At(300, 200));
        frame->SendMessage(WM_RBUTTONUP, 0, At(300, 200));
        EXPECT_EQ(scene->Camera().resets, resets + (waiting ? 0 : 1)) << waiting;
    }
    commands.Detach(scene);
    GetOperationManager().CloseAll(scene);
}

TEST_F(MainSceneInputTest, TheHudHearsOfActivationAndSize)
{
    OpenInputProbe(scene);
    // The HUD parts and the command rows follow a new screen size and hear
    // of the activation.
    CCommandController& commands = *GetCommandController();
    commands.Attach(scene);
    const int relays = CInputProbePart::s_relays;
    const int refreshes = commands.GetRefreshCount();
    RECT screen;
    GetScreenRect(&screen);
    scene->OnScreenSizeChange(screen.right, screen.bottom);
    EXPECT_EQ(CInputProbePart::s_relays, relays + 1);
    EXPECT_EQ(commands.GetRefreshCount(), refreshes + 1);
    frame->SendMessage(WM_ACTIVATEAPP, FALSE, 0);
    frame->SendMessage(WM_ACTIVATEAPP, TRUE, 0);
    ASSERT_GE(CInputProbePart::s_activations.size(), 2u);
    EXPECT_EQ(std::vector<BOOL>(CInputProbePart::s_activations.end() - 2, CInputProbePart::s_activations.end()),
              (std::vector<BOOL>{FALSE, TRUE}));
    commands.Detach(scene);
    GetOperationManager().CloseAll(scene);
}

}  // namespace
