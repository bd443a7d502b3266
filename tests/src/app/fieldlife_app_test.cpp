// What the field scenes ask of the HUD and the overlays when they are made
// and when the field is ready, and the life of a field: its seagulls flying
// the paths of the generated town and its life sounds playing near the own
// character.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "accessory_probe.h"
#include "app_fixture.h"
#include "field_env.h"
#include "hud/hudmanagers.h"
#include "hud/parts/fleetpanel.h"
#include "hud/parts/kompas.h"
#include "hud/parts/kompasmap.h"
#include "hud/parts/seacanvas.h"
#include "hud/parts/survey.h"
#include "hud/parts/townmap.h"
#include "d3d9/d3d9_sim.h"
#include "scenes/landscene.h"
#include "settings/options.h"
#include "queued_sounds.h"

namespace {

class FieldLifeTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        Start();
        // The player's own character, standing at the town's origin.
        app->GetGameCore().GetMyCharacter()->SetId(77);
    }
};

// A part of the kinds whose parts are not built here: it only says that
// the scene opened its kind.
class CProbePart final : public COperationParts {
public:
    using COperationParts::COperationParts;
    void Draw() override {}
    void Update(float) override {}
    void OnActivateApp(BOOL) override {}
    void OnScreenSizeChange() override {}
    BOOL IsMouseEnabled() override { return FALSE; }
    int OnCommand(unsigned command, LONG_PTR value) override
    {
        s_commands.emplace_back(command, value);
        return 1;
    }
    static inline std::vector<std::pair<unsigned, LONG_PTR>> s_commands;
};

std::vector<int> OpenKinds(const COperationManager& hud)
{
    std::vector<int> kinds = hud.GetMapOrder();
    std::sort(kinds.begin(), kinds.end());
    return kinds;
}

TEST_F(FieldLifeTest, EachFieldOpensItsHudPartsAndAttachesItsOverlays)
{
    struct Row {
        int scene;
        std::vector<int> hudKinds;
        int fleetView;
        std::vector<int> overlayKinds;
    };
    // Every field opens the parts of mask 7 (kinds 0, 1, 2); the town (kind
    // 1, with a map image) the town map (6); the sea the kinds of 1416 (3,
    // 7, 8, 10) and its overlays 7135; the building and
    // the harbour attach theirs when their world is made. The fleet panel
    // shows the land view, at sea the sea view. The overlay kinds of the
    // masks: land 1215, sea 7135, building 191, harbour 31.
    const Row rows[] = {
        {11, {0, 1, 2, 6}, CFleetPanel::VIEW_LAND, {0, 1, 2, 3, 4, 5, 7, 10}},
        {12, {0, 1, 2, 3, 7, 8, 10}, CFleetPanel::VIEW_SEA, {0, 1, 2, 3, 4, 6, 7, 8, 9, 11, 12}},
        {13, {0, 1, 2}, CFleetPanel::VIEW_LAND, {0, 1, 2, 3, 4, 5, 7}},
        {14, {0, 1, 2}, CFleetPanel::VIEW_LAND, {0, 1, 2, 3, 4}},
    };
    COperationManager& hud = GetOperationManager();
    CAccessoryManager& overlays = GetAccessoryManager();
    // The kinds built later stand in as probes.
    for (int kind : {0, 5, 6, 7, 8, 9, 10, 11, 12}) overlays.SetFactory(kind, &apptest::CProbeAccessory::Make);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.scene);
        CMainScene* scene = EnterField(r.scene);
        ASSERT_NE(scene, nullptr);
        EXPECT_EQ(OpenKinds(hud), r.hudKinds);
        EXPECT_EQ(hud.GetScene(), static_cast<IOperationScene*>(scene));
        auto* fleet = dynamic_cast<CFleetPanel*>(hud.GetPart(PARTS_FLEET));
        ASSERT_NE(fleet, nullptr);
        EXPECT_EQ(fleet->GetView(), r.fleetView);
        EXPECT_EQ(dynamic_cast<CSeaCanvas*>(hud.GetPart(PARTS_SEA_CANVAS)) != nullptr, r.scene == 12);
        // The sea's compass, survey and compass map, the town's map.
        EXPECT_EQ(dynamic_cast<CKompas*>(hud.GetPart(PARTS_KOMPAS)) != nullptr, r.scene == 12);
        EXPECT_EQ(dynamic_cast<CSurvey*>(hud.GetPart(PARTS_SURVEY)) != nullptr, r.scene == 12);
        EXPECT_EQ(dynamic_cast<CKompasMap*>(hud.GetPart(PARTS_KOMPAS_MAP)) != nullptr, r.scene == 12);
        EXPECT_EQ(dynamic_cast<CTownMap*>(hud.GetPart(PARTS_TOWN_MAP)) != nullptr, r.scene == 11);
        // The generated town's picture (image 4 of the town-map file).
        if (auto* town = dynamic_cast<CTownMap*>(hud.GetPart(PARTS_TOWN_MAP))) {
            EXPECT_NE(town->GetTexture(), nullptr);
        }
        std::vector<int> kinds;
        for (int kind = 0; kind < ACCESSORY_COUNT; ++kind)
            if (overlays.GetAccessory(kind)) kinds.push_back(kind);
        EXPECT_EQ(kinds, r.overlayKinds);
        EXPECT_EQ(overlays.GetScene(), scene);
    }
    // The open land (field 300, kind 3) opens its own compass (9) instead of
    // the town map.
    auto* land = dynamic_cast<CLandScene*>(EnterField(11));
    ASSERT_NE(land, nullptr);
    ASSERT_TRUE(app->GetMap().SetCurrentField(300));
    hud.ClosePart(1u << PARTS_TOWN_MAP);
    land->OnFieldReady();
    EXPECT_EQ(OpenKinds(hud), (std::vector<int>{0, 1, 2, 9}));
    EXPECT_NE(dynamic_cast<CLandKompas*>(hud.GetPart(PARTS_LAND_KOMPAS)), nullptr);
}

TEST_F(FieldLifeTest, LeavingTheFieldDetachesTheHudAndTheOverlays)
{
    ASSERT_NE(EnterField(11), nullptr);
    // The switch ends the town; the building's world is made in the next
    // frame.
    GetMainFrame()->RequestScene(13, 0);
    Frame();
    EXPECT_EQ(GetOperationManager().GetScene(), nullptr);
    EXPECT_EQ(GetAccessoryManager().GetScene(), nullptr);
    Frame();
    EXPECT_EQ(GetAccessoryManager().GetScene(), GetMainFrame()->GetMainScene());
}

// The battle cues reach the parts: the land battle's panel opened and
// closed by mask, the sea-battle panel's mode and the fleet panel's
// rebuild; the party pop reaches the fleet panel with its record.
TEST_F(FieldLifeTest, BattleCuesAndThePartyPopReachTheParts)
{
    ASSERT_NE(EnterField(11), nullptr);
    COperationManager& hud = GetOperationManager();
    for (int kind : {PARTS_BATTLE, PARTS_LAND_BATTLE})
        hud.SetCreator(kind, [](IOperationScene* scene) -> std::unique_ptr<COperationParts> {
            return std::make_unique<CProbePart>(scene);
        });
    IBattleOutlets& outlets = app->GetBattles().outlets;
    outlets.Cue(battlecue::SHudPartMask{.mask = 32, .open = TRUE});
    // The town's own map (6) stays open beside them.
    EXPECT_EQ(OpenKinds(hud), (std::vector<int>{0, 1, 2, PARTS_LAND_BATTLE, PARTS_TOWN_MAP}));
    outlets.Cue(battlecue::SHudPartMask{.mask = 32, .open = FALSE});
    EXPECT_EQ(OpenKinds(hud), (std::vector<int>{0, 1, 2, PARTS_TOWN_MAP}));
    // The sea-battle panel's mode is its command 0.
    hud.OpenParts(1u << PARTS_BATTLE);
    CProbePart::s_commands.clear();
    outlets.Cue(battlecue::SFleetPanelMode{2});
    EXPECT_EQ(CProbePart::s_commands, (std::vector<std::pair<unsigned, LONG_PTR>>{{0u, 2}}));
    hud.ClosePart(1u << PARTS_BATTLE);
    // The party pop of a member.
    auto* fleet = dynamic_cast<CFleetPanel*>(hud.GetPart(PARTS_FLEET));
    ASSERT_NE(fleet, nullptr);
    app->GetAffairStack().GetCues().SendHudPartCommand(0, 3, 88, 131213);
    ASSERT_EQ(fleet->GetPops().count(88), 1u);
    EXPECT_EQ(fleet->GetPops().at(88).graphic, 131213);
}

TEST_F(FieldLifeTest, TheTownsGullsFlyItsPathAndAreQueuedForDrawing)
{
    auto* land = dynamic_cast<CLandScene*>(EnterField(11));
    ASSERT_NE(land, nullptr);
    // The generated town has one path: a square of 350 units a side at
    // height 300 from (-175, -175), one side a second.
    ASSERT_EQ(land->GetSeagulls().GetCount(), 1);
    const CRyChildSeagull* bird = land->GetSeagulls().GetBird(0);
    // The frame's world update places the bird by the clock: at 2 s into
    // its loop it is at the third corner, in view of a camera above the
    // town.
    land->GetCamera()->SetEyeAndTarget(D3DXVECTOR4(0, 1500, 2000, 1), D3DXVECTOR4(0, 300, 0, 1));
    Frame(4000 - clock.Now() % 4000 + 2000);
    const D3DXVECTOR4 p = bird->GetPosition();
    EXPECT_NEAR(p.x, 175.0f, 0.01f);
    EXPECT_NEAR(p.y, 300.0f, 0.01f);
    EXPECT_NEAR(p.z, 175.0f, 0.01f);
    // The frame queued it and the land renderer drew it.
    EXPECT_EQ(bird->GetOpaqueDrawCount(), 1u);
    // Looking away, the bird is not drawn.
    land->GetCamera()->SetEyeAndTarget(D3DXVECTOR4(0, 1500, 2000, 1), D3DXVECTOR4(0, 1500, 4000, 1));
    Frame(100);
    EXPECT_EQ(bird->GetOpaqueDrawCount(), 1u);
}

// The town has sea: its water mirrors the sky's dome, the ground and the
// gulls, and shows the ground through it, each pass as its option asks,
// beside the frame's own draw of each.
TEST_F(FieldLifeTest, TheTownsWaterMirrorsTheSkyTheGroundAndTheGulls)
{
    auto* land = dynamic_cast<CLandScene*>(EnterField(11));
    ASSERT_NE(land, nullptr);
    ASSERT_NE(land->GetEnvironment().ocean, nullptr);
    ASSERT_NE(land->GetEnvironment().sky, nullptr);
    const CScatteringSkyDome* dome = land->GetEnvironment().sky->GetDome();
    ASSERT_NE(dome, nullptr);
    // The dome's draws in the last frame: its fan is one of a kind.
    auto domeDraws = [&]() {
        DWORD n = 0;
        for (const auto& d : d3d9sim::GetRecorder(app->GetDevice().GetDevice())->Completed().back().draws)
            n += d.type == D3DPT_TRIANGLEFAN && d.primitiveCount == dome->GetFanTriangles() ? 1 : 0;
        return n;
    };
    ASSERT_NE(land->GetGround(), nullptr);
    const datagen::FieldEnvironment town = datagen::SampleTownEnvironment();
    EXPECT_EQ(land->GetFadeDistance(), town.fadeDistance);
    CParallelLight light;
    land->GetLight(light);
    EXPECT_EQ(light.colour.g, town.oceanLight[1]);
    EXPECT_EQ(light.ambient.b, town.oceanLight2[2]);
    // The bird in view, as the frames place it.
    land->GetCamera()->SetEyeAndTarget(D3DXVECTOR4(0, 1500, 2000, 1), D3DXVECTOR4(0, 300, 0, 1));
    const CRyChildSeagull* bird = land->GetSeagulls().GetBird(0);
    ASSERT_NE(bird, nullptr);
    struct Row {
        int reflect, refract;
        DWORD clouds, ground, gulls;
    };
    CGameOptions& options = GetGameOptions();
    for (const Row& r : {Row{0, 0, 1, 1, 1}, Row{1, 0, 2, 2, 2}, Row{0, 1, 1, 2, 1}, Row{1, 1, 2, 3, 2}}) {
        SCOPED_TRACE(testing::Message() << r.reflect << ' ' << r.refract);
        options.SetLandReflect(r.reflect);
        options.SetLandRefract(r.refract);
        // A changed setting takes effect with the next ocean.
        ASSERT_TRUE(land->GetEnvironment().CreateOcean(&app->GetDevice(), land));
        // Back to the same corner of the bird's loop every time.
        Frame(4000 - clock.Now() % 4000 + 2000);
        const DWORD ground = land->GetGround()->GetSubmitCount();
        const DWORD gulls = bird->GetOpaqueDrawCount();
        Frame(4000);
        EXPECT_EQ(domeDraws(), r.clouds);
        EXPECT_EQ(land->GetGround()->GetSubmitCount() - ground, r.ground);
        EXPECT_EQ(bird->GetOpaqueDrawCount() - gulls, r.gulls);
    }
    options.SetLandReflect(0);
    options.SetLandRefract(0);
}

TEST_F(FieldLifeTest, LifeSoundsOfTheFieldPlayNearTheOwnCharacter)
{
    // The town's sounds: kind 0 at the origin (sound 515) and kind 2 at
    // (100, 0, 100), silent in a town.
    CLandScene* land = dynamic_cast<CLandScene*>(EnterField(11));
    ASSERT_NE(land, nullptr);
    EXPECT_EQ(land->GetLifeSounds().GetCount(), 2);
    // The positioned plays of the two sounds over 16 frames of a second.
    auto run = [this] {
        std::pair<int, int> plays{0, 0};
        for (int i = 0; i < 16; ++i) {
            Frame(1000);
            plays.first += CountQueued([](const SQueuedSound& s) { return s.positioned && s.id == 515; });
            plays.second += CountQueued([](const SQueuedSound& s) { return s.id == 1281; });
        }
        return plays;
    };
    // Every emitter waits 5 to 14.8 s before it sounds.
    const auto [near, silent] = run();
    EXPECT_GE(near, 1);
    EXPECT_EQ(silent, 0);
    // Far from the origin nothing more is heard.
    CCoreCharacter* own = app->GetGameCore().GetMyCharacter();
    own->m_vPosition[0] = 60000.0f;
    EXPECT_EQ(run(), std::make_pair(0, 0));
}

}  // namespace
