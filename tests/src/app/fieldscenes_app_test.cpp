// The land, building and port scenes on the generated tree: each enters its
// field through the real program path, reads its environment file and plays,
// with its fog and lights on the recording device and its ambient loops
// asked of the sound system.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "accessory_probe.h"
#include "app_fixture.h"
#include "d3d9/d3d9_sim.h"
#include "data/datapath.h"
#include "engine3d/device/renderstate.h"
#include "field_env.h"
#include "ground_resources.h"
#include "hud/hudmanagers.h"
#include "scenes/buildingscene.h"
#include "scenes/landcamera.h"
#include "scenes/landscene.h"
#include "scenes/portcamera.h"
#include "scenes/portscene.h"
#include "settings/options.h"
#include "world/terrain/navmesh.h"
#include "world/characters/characontroller.h"
#include "world/characters/rycharacter.h"
#include "world/sea/fieldsky.h"
#include "world/sea/lensflare.h"
#include "world/sea/flatocean.h"
#include "world/battle/landbattledeath.h"
#include "world/ships/seagull.h"
#include "queued_sounds.h"

namespace {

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

class FieldScenesTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        Start();
    }
    // The flat ocean's water on the last frame: one strip over the whole
    // grid for each pass of its technique, with the pass's vertex shader,
    // after the ocean's render-target passes.
    static void ExpectWaterDrawn(COcean* ocean, IDirect3DDevice9* device)
    {
        auto* flat = dynamic_cast<CDXFlatOcean*>(ocean);
        ASSERT_NE(flat, nullptr);
        const std::vector<SOceanPass>& passes = flat->GetPassList().GetPasses();
        ASSERT_FALSE(passes.empty());
        const d3d9sim::Recorder* recorder = d3d9sim::GetRecorder(device);
        ASSERT_FALSE(recorder->Completed().empty());
        const d3d9sim::Frame& frame = recorder->Completed().back();
        std::size_t matched = 0;
        for (const d3d9sim::DrawRecord& draw : frame.draws)
            if (matched < passes.size() && draw.vertexShader == d3d9sim::ObjectId(passes[matched].vertexShader) &&
                draw.type == D3DPT_TRIANGLESTRIP && draw.primitiveCount == 2012)
                ++matched;
        EXPECT_EQ(matched, passes.size());
    }
    // Sound slots held that play one of the loop sounds.
    int LoopSlots() const
    {
        int n = 0;
        for (const SSoundSlot* slot : GetSoundSystem().GetHeldSlots())
            n += slot->soundId >= 2307 && slot->soundId <= 2312;
        return n;
    }
};

TEST_F(FieldScenesTest, TheTownPlaysWithItsFogLightsOceanAndAmbience)
{
    auto* land = dynamic_cast<CLandScene*>(EnterField(11));
    ASSERT_NE(land, nullptr);
    EXPECT_NE(dynamic_cast<CLandSceneCamera*>(land->GetCamera()), nullptr);
    CLandFieldEnvironment& env = land->GetEnvironment();
    EXPECT_EQ(env.fogA.mode, 3);
    ASSERT_TRUE(env.ocean);
    EXPECT_FLOAT_EQ(env.fadeDistance, 8000.0f);
    ASSERT_NE(land->GetGround(), nullptr);
    // Its resource file: every object of the generated town with its
    // textures and buffers.
    EXPECT_EQ(land->GetGround()->GetObjects().size(), datagen::SampleTownResources().objects.size());
    EXPECT_EQ(land->GetGround()->GetTextures().Size(), 11u);
    // The town's ground: the bridge's height over the flat grid, a seat, and
    // the courtyard's mesh the characters walk on.
    EXPECT_EQ(land->GetGroundHeight(1500.0f, 1500.0f), 300.0f);
    SGroundActionArea area;
    EXPECT_TRUE(land->GetGround()->FindActionArea(2500.0f, 1500.0f, &area));
    EXPECT_EQ(&GetNavigationMesh(), &land->GetGround()->GetNavigationMesh());
    // The town's sky: dome, sun, cloud pieces and far clouds, no plane;
    // the flare with its twelve elements (lens on, no plane).
    ASSERT_TRUE(env.sky);
    EXPECT_TRUE(env.sky->HasSun());
    ASSERT_NE(env.sky->GetPieces(), nullptr);
    EXPECT_EQ(env.sky->GetPieces()->GetVisibleCount(), 40u);
    EXPECT_NE(env.sky->GetFarClouds(), nullptr);
    EXPECT_FALSE(env.sky->HasCloudPlane());
    ASSERT_NE(land->GetLensFlare(), nullptr);
    EXPECT_EQ(land->GetLensFlare()->GetElements().size(), 12u);
    EXPECT_TRUE(land->GetLensFlare()->HasTargets());
    // Loops of kinds 0 and 3 play; the point sound too.
    EXPECT_EQ(LoopSlots(), 2);
    EXPECT_EQ(land->GetEnvironmentSounds().GetPointSounds().size(), 1u);
    Frame();
    // The frame submitted the ground's objects in view.
    EXPECT_GT(land->GetGround()->GetSubmitCount(), 0u);
    // The frame drew with the town's linear fog.
    EXPECT_EQ(app->GetDevice().GetCache().fogType, 3u);
    ExpectWaterDrawn(land->GetEnvironment().ocean.get(), app->GetDevice().GetDevice());
    EXPECT_EQ(land->GetGroundHeight(123.0f, 456.0f), 0.0f);
}

// Facing the town's sun, a frame draws the sky first (dome, then the far
// banks with the sky camera, then the cloud pieces), the pieces' mask
// after the scene, and last the flare: the sun disc against the scene's
// depth, the 256 points of the sum and the elements.
TEST_F(FieldScenesTest, TheTownsSkyAndFlareDrawInTheirOrder)
{
    auto* land = dynamic_cast<CLandScene*>(EnterField(11));
    ASSERT_NE(land, nullptr);
    CFieldSky* sky = land->GetEnvironment().sky.get();
    ASSERT_TRUE(sky && land->GetLensFlare());
    const D3DXVECTOR4 light = sky->GetSunDirection();
    const D3DXVECTOR4 eye(0.0f, 300.0f, 0.0f, 1.0f);
    land->GetCamera()->SetEyeAndTarget(
        eye, D3DXVECTOR4(-light.x * 1000.0f, 300.0f - light.y * 1000.0f, -light.z * 1000.0f, 1.0f));
    IDirect3DDevice9* device = app->GetDevice().GetDevice();
    auto expectOrder = [&] {
        const auto& draws = d3d9sim::GetRecorder(device)->Completed().back().draws;
        auto first = [&](auto match) {
            for (std::size_t i = 0; i < draws.size(); ++i)
                if (match(draws[i])) return static_cast<int>(i);
            return -1;
        };
        auto last = [&](auto match) {
            for (std::size_t i = draws.size(); i-- > 0;)
                if (match(draws[i])) return static_cast<int>(i);
            return -1;
        };
        const CCloudPiecesOperatorRenderer* pieces = sky->GetPiecesRenderer();
        const UINT pieceTriangles = pieces->GetWrittenTriangles();
        ASSERT_GT(pieceTriangles, 0u);
        const int dome = first([&](const d3d9sim::DrawRecord& d) {
            return d.type == D3DPT_TRIANGLEFAN && d.primitiveCount == sky->GetDome()->GetFanTriangles();
        });
        const int far =
            first([](const d3d9sim::DrawRecord& d) { return d.type == D3DPT_TRIANGLELIST && d.primitiveCount == 48u; });
        // (The windows drawn after the scene are pre-transformed: not the pieces.)
        auto isPieces = [&](const d3d9sim::DrawRecord& d) {
            return d.type == D3DPT_TRIANGLELIST && d.primitiveCount == pieceTriangles &&
                   (d.fvf & D3DFVF_POSITION_MASK) != D3DFVF_XYZRHW;
        };
        const int piecesDrawn = first(isPieces), mask = last(isPieces);
        const int points =
            first([](const d3d9sim::DrawRecord& d) { return d.type == D3DPT_POINTLIST && d.primitiveCount == 256u; });
        EXPECT_GE(dome, 0);
        EXPECT_GT(far, dome);
        EXPECT_GT(piecesDrawn, far);
        EXPECT_GT(mask, piecesDrawn);
        ASSERT_GT(points, mask);
        ASSERT_GT(points, 0);
        // The disc before the points, the elements after them.
        EXPECT_EQ(draws[static_cast<std::size_t>(points - 1)].type, D3DPT_TRIANGLESTRIP);
        EXPECT_EQ(static_cast<int>(draws.size()) - points - 1 >= 12, true);
    };
    Frame();
    Frame();
    expectOrder();
    // A lost device: every buffer and target of the sky and the flare is
    // made again and the frame is drawn as before.
    d3d9sim::LoseDevice(device, 1);
    Frame();
    Frame();
    ASSERT_EQ(device->TestCooperativeLevel(), D3D_OK);
    Frame();
    expectOrder();
}

TEST_F(FieldScenesTest, TheBuildingLightsCharactersWithItsLamps)
{
    auto* building = dynamic_cast<CBuildingScene*>(EnterField(13));
    ASSERT_NE(building, nullptr);
    // The HUD (the command rows among it) draws on the building's device.
    EXPECT_EQ(building->GetHudDevice(), &app->GetDevice());
    // Effects 4, 4, 31 and 30 light; 35 has no definition.
    EXPECT_EQ(building->GetPointLights().GetPlacedLights().size(), 4u);
    EXPECT_EQ(building->GetPointLights().GetPerCharacter(), 4);
    EXPECT_FLOAT_EQ(building->GetLight(1).colour.r, 0.6f);
    EXPECT_EQ(LoopSlots(), 1);
    Frame();
    C3DDevice& device = app->GetDevice();
    building->SetLighting(&device, TRUE);
    building->SetCharacterLight(&device, D3DXVECTOR4(100, 0, 100, 1), 1.0f);
    EXPECT_EQ((device.GetLightSet().enableMask >> 3) & 0xF, 0xFu);
    building->SetLighting(&device, FALSE);
    EXPECT_EQ(device.GetLightSet().enableMask >> 3, 0u);
    // The building's ground answers its kinds and values by 20-unit square
    // (kind 3 west of x 500, 4 east; value 1 south of z 500), kind 10 and
    // value 0 outside.
    ASSERT_NE(building->GetGround(), nullptr);
    const CRyGroundInfo* info = building->GetGround()->GetGroundInfo();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->GetKind(100.0f, 100.0f), 3);
    EXPECT_EQ(info->GetKind(700.0f, 100.0f), 4);
    EXPECT_EQ(info->GetValue(100.0f, 100.0f), 1.0f);
    EXPECT_EQ(info->GetValue(100.0f, 700.0f), 0.0f);
    EXPECT_EQ(info->GetKind(-25.0f, 100.0f), 10);
    SGroundFloorInfo floor;
    building->GetGround()->GetFloorInfo(700.0f, 100.0f, &floor);
    EXPECT_EQ(floor.kind, 4);
    // The building's drawn ground and its shadow of blobs only.
    EXPECT_EQ(building->GetGround()->GetObjects().size(), datagen::SampleBuildingResources().objects.size());
    ASSERT_NE(building->GetShadow(), nullptr);
    EXPECT_FALSE(building->GetShadow()->HasProjected());
    EXPECT_TRUE(building->GetShadow()->HasBlob());
}

TEST_F(FieldScenesTest, TheHarbourKeepsItsFixedViewAndAsksForTheCompanyMembers)
{
    auto* port = dynamic_cast<CPortScene*>(EnterField(14));
    ASSERT_NE(port, nullptr);
    EXPECT_NE(dynamic_cast<CPortSceneCamera*>(port->GetCamera()), nullptr);
    EXPECT_EQ(port->GetHudDevice(), &app->GetDevice());
    EXPECT_NE(port->GetOcean(), nullptr);
    // The harbour's sky has its cloud plane.
    ASSERT_TRUE(port->GetEnvironment().sky);
    EXPECT_TRUE(port->GetEnvironment().sky->HasCloudPlane());
    Frame();
    ExpectWaterDrawn(port->GetOcean(), app->GetDevice().GetDevice());
    EXPECT_GT(port->GetEnvironment().sky->GetPlaneRenderer()->GetWrittenPlanes(), 0u);
    EXPECT_FLOAT_EQ(port->GetEnvironment().fadeDistance, 12000.0f);
    EXPECT_EQ(port->GetGroundHeight(5000.0f, 5000.0f), 0.0f);
    // The harbour's ground, updated and submitted every frame.
    ASSERT_NE(port->GetGround(), nullptr);
    EXPECT_EQ(port->GetGround()->GetObjects().size(), datagen::SampleHarbourResources().objects.size());
    EXPECT_GT(port->GetGround()->GetSubmitCount(), 0u);
    EXPECT_GT(port->GetGround()->GetSwayState().time, 0.0f);
    D3DXVECTOR4 out;
    EXPECT_EQ(port->PickGround(POINT{10, 10}, &out), 0);
    EXPECT_EQ(LoopSlots(), 2);
}

TEST_F(FieldScenesTest, AnEnvironmentFileOfAnotherGroundSetEndsInTheFatalWarning)
{
    // The town's file under the harbour's number.
    ASSERT_TRUE(datagen::WriteFileBytes(datagen::ClientPath(dir.path(), "0002\\00065539.bin"),
                                        datagen::MakeFieldEnvironmentFile(datagen::SampleTownEnvironment())));
    EXPECT_EQ(EnterField(14), nullptr);
}

// The generated town's ground: its courtyard's wall corner juts in at
// (4000, 4000). A click behind it walks the own character round the corner
// in three points, one unit off both walls; the bridge and the seat are
// the ground's too.
TEST_F(FieldScenesTest, AClickBehindTheCourtyardCornerWalksRoundIt)
{
    ASSERT_NE(EnterField(11), nullptr);
    auto* own = dynamic_cast<CRyCharacter*>(app->GetGameCore().GetMyCharacter());
    ASSERT_NE(own, nullptr);
    own->SetId(0x01000010);
    own->AddStateFlags(CHARA_STATE_ACTIVE | CHARA_STATE_LOADED);
    const float start[4] = {2400, 0, 7200, 1}, f[4] = {0, 0, 1, 0};
    own->SetPlacement(start, f);
    auto* land = static_cast<CCharaControllerLand*>(own->CreateController(CCharaController::KIND_LAND));
    ASSERT_NE(land, nullptr);
    FlatGround ground;
    land->SetScene(&ground);
    // The town's courtyard is the mesh the characters walk on.
    ASSERT_EQ(GetNavigationMesh().LocateTriangle({7200.0f, 2400.0f}), 2);

    land->OnLButtonDown(0, 7200, 2400, ground);
    // Start, the corner point and the goal, as (x, z) pairs.
    ASSERT_EQ(own->m_route.size(), 6u);
    EXPECT_NEAR(own->m_route[0], 2400.0f, 1e-2f);
    EXPECT_NEAR(own->m_route[1], 7200.0f, 1e-2f);
    EXPECT_NEAR(own->m_route[2], 3999.0f, 1e-2f);
    EXPECT_NEAR(own->m_route[3], 3999.0f, 1e-2f);
    EXPECT_NEAR(own->m_route[4], 7200.0f, 1e-2f);
    EXPECT_NEAR(own->m_route[5], 2400.0f, 1e-2f);
    // The walk keeps to the mesh: it passes the corner and arrives.
    bool nearCorner = false;
    for (int i = 0; i < 400 && own->IsMoving(); ++i) {
        own->UpdateMovement(0.1f);
        const float* p = own->m_vPosition;
        EXPECT_GE(GetNavigationMesh().LocateTriangle({p[2], p[0]}), 0) << p[0] << "," << p[2];
        nearCorner = nearCorner || (std::abs(p[0] - 3999.0f) < 300.0f && std::abs(p[2] - 3999.0f) < 300.0f);
    }
    ASSERT_FALSE(own->IsMoving());
    EXPECT_TRUE(nearCorner);
    EXPECT_NEAR(own->m_vPosition[0], 7200.0f, 1.0f);
    EXPECT_NEAR(own->m_vPosition[2], 2400.0f, 1.0f);

    // On the bridge the floor model's height stands; the seat is the
    // ground's action area.
    float height = 0.0f;
    ASSERT_TRUE(GetCharaWorld()->GetGroundHeight(1500.0f, 1500.0f, &height));
    EXPECT_EQ(height, 300.0f);
    ASSERT_TRUE(GetCharaWorld()->GetGroundHeight(1000.0f, 1000.0f, &height));
    EXPECT_EQ(height, 0.0f);
    const float seatPlace[4] = {2450, 0, 1480, 1};
    SCharaSeat seat;
    ASSERT_TRUE(FindSeatAt(seatPlace, &seat));
    EXPECT_EQ(seat.kind, 0);
    EXPECT_EQ(seat.centre[0], 2500.0f);
    EXPECT_EQ(seat.centre[2], 1500.0f);
    const float nowhere[4] = {6000, 0, 1000, 1};
    EXPECT_FALSE(FindSeatAt(nowhere, &seat));
    own->DeleteController();
    own->DetachLandModel();
}

// A damaged ground section ends the field as a damaged environment file
// does.
TEST_F(FieldScenesTest, ADamagedGroundSectionEndsTheField)
{
    datagen::Bytes town = datagen::MakeFieldEnvironmentFile(datagen::SampleTownEnvironment());
    const std::uint32_t huge = 0x10000000;
    std::memcpy(town.data() + 48, &huge, 4);
    ASSERT_TRUE(datagen::WriteFileBytes(datagen::ClientPath(dir.path(), "0002\\00065537.bin"), town));
    EXPECT_EQ(EnterField(11), nullptr);
}

// The field sky's cloud pieces cannot be read: the town and the harbour
// both stop at their sky with its text, and the fatal warning takes over.
TEST_F(FieldScenesTest, AMissingCloudPieceFileStopsTheFieldAtItsSky)
{
    std::remove(datagen::ClientPath(dir.path(), GetDataFileRelativePath(CLOUD_PIECES_DATA_FILE)).string().c_str());
    for (int sceneId : {11, 14}) {
        SCOPED_TRACE(sceneId);
        EXPECT_EQ(EnterField(sceneId), nullptr);
        auto* scene = dynamic_cast<CMainScene*>(GetMainFrame()->GetScene());
        ASSERT_NE(scene, nullptr);
        EXPECT_EQ(scene->GetLastTrace(), "Sky.Create Error");
        EXPECT_LT(scene->GetState(), CMainScene::STATE_READY);
    }
}

TEST_F(FieldScenesTest, TheOverlaysDrawOnTheGroundAndLastInEachFieldsFrame)
{
    using P = apptest::CProbeAccessory;
    // The probe stands in for kind 0, which every field's mask creates.
    GetAccessoryManager().SetFactory(ACCESSORY_STILL_PLATE, &P::Make);
    constexpr DWORD kFog = CDXRenderState::STATE_FOGENABLE, kBlend = CDXRenderState::STATE_ALPHABLENDENABLE;
    struct Row {
        int scene;
        // The switches looked at, and their values at the two ground passes
        // and the last pass.
        DWORD mask, ground1, ground2, last;
    };
    // Land: both ground passes right after the ocean, under the land's fog
    // and before the blended pass; the last after the fog is off. Building:
    // no fog; ground passes before, the last after the blended pass.
    // Harbour (which leaves blending as it is): all under fog, the first
    // ground pass under the water's. Sea: the first right after the water,
    // before the blended pass; the second and the last after it.
    for (const Row& r : {Row{11, kFog | kBlend, kFog, kFog, kBlend}, Row{12, kBlend, 0, kBlend, kBlend},
                         Row{13, kFog | kBlend, 0, 0, kBlend}, Row{14, kFog, kFog, kFog, kFog}}) {
        SCOPED_TRACE(r.scene);
        ASSERT_NE(EnterField(r.scene), nullptr);
        // The sea attaches its overlays once its weather has placed the
        // colour sets, which this fixture's sea does not reach: a probe
        // scene holds the probe there, and the renderer's passes reach it
        // all the same.
        apptest::CProbeScene standIn;
        if (!GetAccessoryManager().GetScene()) GetAccessoryManager().Attach(&standIn, 1u << ACCESSORY_STILL_PLATE);
        P::Record().passes.clear();
        Frame();
        const auto& passes = P::Record().passes;
        GetAccessoryManager().Detach(&standIn);
        ASSERT_EQ(passes.size(), 3u);
        const DWORD expected[3] = {r.ground1, r.ground2, r.last};
        const P::EPass order[3] = {P::PASS_SOLID, P::PASS_BLENDED, P::PASS_OVER_EFFECTS};
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(passes[i].pass, order[i]);
            EXPECT_EQ(passes[i].stateBits & r.mask, expected[i]) << i;
        }
        if (r.scene == 14) {
            // The first ground pass under the water's fog (red 0.6), the
            // others under the harbour's object fog (red 0.7).
            EXPECT_EQ((passes[0].fogColor >> 16) & 0xFF, 153u);
            EXPECT_NEAR(static_cast<int>((passes[1].fogColor >> 16) & 0xFF), 178, 1);
            EXPECT_EQ(passes[2].fogColor, passes[1].fogColor);
        }
    }
}

TEST_F(FieldScenesTest, TheHarboursBirdCirclesTheCameraAndTheTownsGullsFlyTheirPaths)
{
    auto* land = dynamic_cast<CLandScene*>(EnterField(11));
    ASSERT_NE(land, nullptr);
    ASSERT_EQ(land->GetSeagulls().GetCount(), 1);
    EXPECT_FALSE(land->GetSeagulls().GetBird(0)->IsSoundOnly());

    auto* port = dynamic_cast<CPortScene*>(EnterField(14));
    ASSERT_NE(port, nullptr);
    ASSERT_EQ(port->GetSeagulls().GetCount(), 1);
    CRyChildSeagull* bird = port->GetSeagulls().GetBird(0);
    ASSERT_TRUE(bird->IsSoundOnly());
    EXPECT_TRUE(bird->HasPath());
    Frame();
    // On a level circle of 1000 about the harbour camera's fixed eye.
    const D3DXVECTOR4 at = bird->GetPosition();
    const float dx = at.x - 51500.0f, dz = at.z - 5000.0f;
    EXPECT_NEAR(at.y, 9900.0f, 0.01f);
    EXPECT_LE(std::sqrt(dx * dx + dz * dz), 1010.0f);
    EXPECT_GE(std::sqrt(dx * dx + dz * dz), 900.0f);
    EXPECT_EQ(bird->GetOpaqueDrawCount(), 0u);
    // Its wait runs out as the frames pass: it cries where it flies.
    int cries = 0;
    for (int i = 0; i < 25; ++i) {
        clock.Advance(1000);
        Frame();
        cries += CountQueued([](const SQueuedSound& s) {
            return s.positioned && s.id >= 517 && s.id <= 519 && std::fabs(s.y - 9900.0f) < 0.01f;
        });
    }
    EXPECT_GE(cries, 1);
}

TEST_F(FieldScenesTest, TheBattleFieldLoadsTheLandBattleTexturesAndReleasesThemWhenLeft)
{
    // The town loads none.
    ASSERT_NE(EnterField(11), nullptr);
    EXPECT_EQ(GetLandBattleTextures().Count(), 0);
    // The open land of kind 3 holds the eight the generator wrote.
    ASSERT_NE(dynamic_cast<CLandScene*>(EnterField(11, 300)), nullptr);
    EXPECT_EQ(GetLandBattleTextures().Count(), 8);
    ASSERT_NE(EnterField(13), nullptr);
    EXPECT_EQ(GetLandBattleTextures().Count(), 0);
}

}  // namespace
