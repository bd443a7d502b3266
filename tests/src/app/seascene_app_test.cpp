// The sea scene in the running client: entered the real way on a generated
// sea field, it builds its world from the generated files in order, answers
// the sea-entry notices, and gives the sea's particles its wind while it
// lives.
#include <cstdio>
#include <string>

#include "app_fixture.h"
#include "data/datacontext.h"
#include "data/datapath.h"
#include "data/gamecore.h"
#include "engine3d/particlehooks.h"
#include "engine3d/random.h"
#include "game/affairstack.h"
#include "scenes/seascene.h"
#include "settings/options.h"
#include "world/characters/rycharacter.h"

namespace {

class SeaSceneTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        Start();
        GetGameOptions().SetSeaOption(CGameOptions::LENS, 1);
    }
    void TearDown() override
    {
        GetGameOptions().SetSeaOption(CGameOptions::LENS, 1);
        AppTest::TearDown();
    }
    // The player on the generated sea field 100, coming from field from
    // (0: none).
    CSeaScene* EnterSea(int from = 0)
    {
        CRyMap& map = app->GetMap();
        if (from) map.SetCurrentField(from);
        map.SetCurrentField(100);
        return dynamic_cast<CSeaScene*>(EnterField(12));
    }
};

TEST_F(SeaSceneTest, BuildsItsWorldFromTheGeneratedFiles)
{
    CSeaScene* sea = EnterSea();
    ASSERT_NE(sea, nullptr);
    ASSERT_NE(sea->GetGrid(), nullptr);
    EXPECT_EQ(sea->GetGrid()->GetOriginCell(), (SSeaCell{62, 2}));
    ASSERT_NE(sea->GetColors(), nullptr);
    EXPECT_EQ(sea->GetColors()->GetSetCount(), 3);
    EXPECT_NE(sea->GetSky(), nullptr);
    EXPECT_NE(sea->GetClouds(), nullptr);
    EXPECT_NE(sea->GetFallParticles(), nullptr);
    EXPECT_NE(sea->GetTerrain(), nullptr);
    EXPECT_NE(sea->GetStorm(), nullptr);
    EXPECT_TRUE(sea->GetLastTrace().empty());
    // Twelve flare elements, sorted by position, the sun's colour where the
    // table says so.
    ASSERT_NE(sea->GetLensFlare(), nullptr);
    const auto& elements = sea->GetLensFlare()->GetElements();
    ASSERT_EQ(elements.size(), 12u);
    EXPECT_FLOAT_EQ(elements.front().position, -0.36f);
    EXPECT_FLOAT_EQ(elements.back().position, 0.78f);
    const D3DXVECTOR4 sun = sea->GetSky()->GetSunColor();
    EXPECT_FLOAT_EQ(elements.back().colour.x, sun.x);
    EXPECT_FLOAT_EQ(elements.front().colour.y, sun.y);
    // Position 0: kind 5, dark red.
    EXPECT_EQ(elements[2].kind, 5);
    EXPECT_FLOAT_EQ(elements[2].colour.x, 0.5f);
    // The wind reaches the particles through hook slot 0 until the scene goes.
    EXPECT_NE(GetParticleVectorHook(0), &ZeroParticleVector);
    SeaWindVector() = D3DXVECTOR4(1.0f, 0.0f, 2.0f, 0.0f);
    D3DXVECTOR4 read(0, 0, 0, 0);
    GetParticleVectorHook(0)(&read, nullptr);
    EXPECT_FLOAT_EQ(read.z, 2.0f);
    GetMainFrame()->RequestScene(11, 0);
    Frame();
    EXPECT_EQ(GetParticleVectorHook(0), &ZeroParticleVector);
    EXPECT_FLOAT_EQ(SeaWindVector().z, 0.0f);
}

TEST_F(SeaSceneTest, WithoutTheLensOptionThereIsNoFlare)
{
    GetGameOptions().SetSeaOption(CGameOptions::LENS, 0);
    CSeaScene* sea = EnterSea();
    ASSERT_NE(sea, nullptr);
    EXPECT_EQ(sea->GetLensFlare(), nullptr);
}

TEST_F(SeaSceneTest, AMissingColourFileStopsTheWorldWithItsText)
{
    std::remove(datagen::ClientPath(dir.path(), GetDataFileRelativePath(56)).string().c_str());
    app->GetMap().SetCurrentField(100);
    if (!app->GetGameSocket()->IsConnectedNotified()) ConnectField();
    GetMainFrame()->RequestScene(12, 0);
    Frame();
    auto* sea = dynamic_cast<CSeaScene*>(GetMainFrame()->GetScene());
    ASSERT_NE(sea, nullptr);
    Frame();
    EXPECT_EQ(sea->GetLastTrace(), "ColorManager.Create Error");
    EXPECT_EQ(sea->GetSky(), nullptr) << "the steps after the failing one are not taken";
    // The main scene's fatal warning has taken the scene over.
    EXPECT_LT(sea->GetState(), CMainScene::STATE_READY);
}

TEST_F(SeaSceneTest, ComingFromAnotherSeaFieldQueuesTheSeaEntryNotices)
{
    CRyMap& map = app->GetMap();
    map.SetSeaState(100, 1, 1);
    CSeaScene* sea = EnterSea(101);
    ASSERT_NE(sea, nullptr);
    // Field ready again, the queue empty before.
    CAffairStack& affairs = GetAffairStack();
    affairs.ProcessAffairs();
    ASSERT_EQ(affairs.GetCount(), 0);
    sea->OnFieldReady();
    ASSERT_EQ(affairs.GetCount(), 3);
    EXPECT_EQ(affairs.GetAt(0)->m_wCode, 248);
    EXPECT_EQ(affairs.GetAt(1)->m_wCode, 249);
    EXPECT_EQ(affairs.GetAt(2)->m_wCode, 250);
    // At the destination the server steered to: 251.
    map.SetDestination(100, 0);
    affairs.ProcessAffairs();
    sea->OnFieldReady();
    ASSERT_EQ(affairs.GetCount(), 3);
    EXPECT_EQ(affairs.GetAt(2)->m_wCode, 251);
}

TEST_F(SeaSceneTest, FromAPortNothingIsQueued)
{
    CSeaScene* sea = EnterSea(202);
    ASSERT_NE(sea, nullptr);
    CAffairStack& affairs = GetAffairStack();
    affairs.ProcessAffairs();
    sea->OnFieldReady();
    EXPECT_EQ(affairs.GetCount(), 0);
}

TEST_F(SeaSceneTest, LatitudeAndMapPositionFollowTheWorldPlace)
{
    CSeaScene* sea = EnterSea();
    ASSERT_NE(sea, nullptr);
    CCoreCharacter* own = app->GetGameCore().GetMyCharacter();
    own->SetId(77);
    // Field 100 starts at world cell (62, 2): x 158720000, z 5120000.
    struct Case {
        float z, latitude;
    } cases[] = {{40960000.0f - 5120000.0f, 0.0f},
                 {-5120000.0f, 1.5707963f},
                 {-6000000.0f, 1.5707963f},
                 {81920000.0f - 5120000.0f, -1.5707963f}};
    for (const Case& c : cases) {
        own->m_vPosition[2] = c.z;
        EXPECT_NEAR(sea->GetLatitude(), c.latitude, 1e-5) << c.z;
    }
    own->m_vPosition[2] = 20480000.0f - 5120000.0f;  // 45 degrees north
    EXPECT_NEAR(sea->GetLatitude(), 45.0f * 0.017453292f, 1e-4);
    own->m_vPosition[0] = 163840000.0f - 158720000.0f + 100.0f;
    own->m_vPosition[2] = 1000.0f;
    const D3DXVECTOR4 at = sea->GetMapPosition();
    EXPECT_FLOAT_EQ(at.x, 0.01f) << "x wraps at 1638400";
    EXPECT_FLOAT_EQ(at.y, 51210.0f / 100.0f);
}

TEST_F(SeaSceneTest, LightningFlashesDecayAndStormsStrikeWithThunder)
{
    CSeaScene* sea = EnterSea();
    ASSERT_NE(sea, nullptr);
    CCoreCharacter* own = app->GetGameCore().GetMyCharacter();
    own->SetId(77);
    // Drawable: every kind of its data is in.
    own->AddStateFlags(0x3F);
    ASSERT_TRUE(own->IsDrawable());
    // A weak flash decays below the threshold, then goes out.
    sea->SetFlashStrength(0.004f);
    Frame(16);
    EXPECT_LT(sea->GetFlashStrength(), 1.0f / 256.0f);
    EXPECT_GT(sea->GetFlashStrength(), 0.0f);
    Frame(16);
    EXPECT_EQ(sea->GetFlashStrength(), 0.0f);

    // A storm with heavy rain strikes now and then; each strike thunders
    // with 0x306 or 0x307 where it struck.
    own->SetWeatherCondition(4);
    engine::SeedRandom(5);
    GetSoundSystem().ClearCalls();
    int strikes = 0;
    for (int i = 0; i < 40; ++i) {
        sea->GetFallParticles()->SetIntensities(1.0f, 0.0f);
        CSeaScene::StrikeRate() = 0.2f;
        Frame(2000);
        if (sea->GetFlashStrength() > 0.0f) {
            EXPECT_LE(sea->GetFlashStrength(), 0.5f);
            ++strikes;
        }
    }
    int thunder = 0;
    for (const auto& call : GetSoundSystem().GetCalls())
        if (call.kind == CSoundSystem::SCall::Effect3D && (call.a == 0x306 || call.a == 0x307)) ++thunder;
    // 1 - exp(-0.2 x 2) = 0.33 a frame.
    EXPECT_GT(strikes, 5);
    EXPECT_LT(strikes, 25);
    EXPECT_EQ(thunder, strikes);
    // Fair weather: the rate starts over.
    own->SetWeatherCondition(1);
    Frame(16);
    EXPECT_EQ(CSeaScene::StrikeRate(), 0.0f);
}

}  // namespace
