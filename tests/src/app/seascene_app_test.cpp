// The sea scene in the running client: entered the real way on a generated
// sea field, it builds its world from the generated files in order, answers
// the sea-entry notices, and gives the sea's particles its wind while it
// lives.
#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>
#include <set>
#include <unistd.h>
#include <cstdio>
#include <string>

#include "../../platform/d3d9/gl_fixture.h"
#include "app_fixture.h"
#include "community/chatservices.h"
#include "data/clientflags.h"
#include "data/datacontext.h"
#include "data/datapath.h"
#include "data/gamecore.h"
#include "effect_data.h"
#include "engine3d/effects/effectmanager.h"
#include "engine3d/effects/effectpart.h"
#include "engine3d/particles/particlehooks.h"
#include "engine3d/core/random.h"
#include "game/affairs/affairstack.h"
#include "game/model/battlestate.h"
#include "scenes/magicmanager.h"
#include "scenes/seascene.h"
#include "ocean_textures.h"
#include "sea_colors.h"
#include "settings/options.h"
#include "world/characters/rycharacter.h"
#include "world/sea/skymanager.h"
#include "world/ships/shipmodel.h"
#include "net/protocol/notify_chara.h"
#include "world/battle/battlelog.h"
#include "world/battle/battletargetinfo.h"
#include "world/battle/beffect.h"
#include "world/sea/flatocean.h"
#include "world/sea/lodstatocean.h"
#include "ship_models.h"
#include "world/sea/ocean.h"
#include "world/sea/simplewaveocean.h"
#include "queued_sounds.h"
#include "tone_analysis.h"
#include "wave_banks.h"
#include "backend/backend.h"
#include "dsound/dsound.h"

namespace {

class SeaSceneTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        Start();
        GetGameOptions().SetSeaOption(CGameOptions::LENS, 1);
    }
    // The own character in sight at sea with all its data in, as the
    // server's answers leave it.
    CRyCharacter* SailingOwn()
    {
        CGameCore& core = app->GetGameCore();
        auto* own = dynamic_cast<CRyCharacter*>(core.GetMyCharacter());
        own->SetId(77);
        core.AddCharacter(77);
        own->AddStateFlags(0x3F);
        SailTheSampleShip(own);
        return own;
    }
    // Ship type 1 of the generated table with paint 1 and rig 0.
    static void SailTheSampleShip(CRyCharacter* chara)
    {
        chara->m_values.byShipLook[0] = 1;
        chara->m_values.byShipLook[1] = 1;
        chara->m_values.byShipLook[2] = 0;
    }
    // The player on the generated sea field 100, coming from field from
    // (0: none).
    CSeaScene* EnterSea(int from = 0)
    {
        CRyMap& map = app->GetMap();
        if (from) map.SetCurrentField(from);
        map.SetCurrentField(100);
        // The field-change notice tells the game core it is at sea.
        app->GetGameCore().SetCurrentAreaKind(0);
        return dynamic_cast<CSeaScene*>(EnterField(12));
    }
    // At sea on the wave ocean (its water rises and falls about the sea
    // level) with the reflection on: the ocean, which has its reflection
    // target; null when either is missing.
    CDXOcean* EnterSeaWithWaveReflection()
    {
        GetGameOptions().SetSeaOption(CGameOptions::OCEAN_REFLECT, 1);
        GetGameOptions().SetSeaOption(CGameOptions::OCEAN_TYPE, 1);
        GetGameOptions().ApplyOceanOptions(app->GetDevice());
        SailingOwn();
        CSeaScene* sea = EnterSea();
        auto* ocean = sea ? dynamic_cast<CDXOcean*>(sea->GetOcean()) : nullptr;
        return ocean && ocean->GetReflectionTarget() ? ocean : nullptr;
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
    // The terrain's data sets of the generated tree: the world index, five
    // tiles in two packs, four ground textures, two landmark models with
    // their values and textures.
    const CRyLODTerrain* terrain = sea->GetTerrain();
    ASSERT_NE(terrain, nullptr);
    EXPECT_EQ(terrain->GetWorldIndex().width, 64);
    EXPECT_EQ(terrain->GetWorldIndex().GetMapId(62, 2), 4);
    EXPECT_EQ(terrain->GetTileLoader().GetCellsX(), 16u);
    EXPECT_FLOAT_EQ(terrain->GetTileLoader().GetCellSizeX(), 160000.0f);
    EXPECT_EQ(terrain->GetTileSet().GetPackCount(), 2u);
    EXPECT_EQ(terrain->GetTileSet().GetResourceCount(), 5u);
    EXPECT_EQ(terrain->GetGridTextureSet().GetResourceCount(), 4u);
    EXPECT_EQ(terrain->GetLandmarkModelSet().GetValue(1), 2u);
    EXPECT_EQ(terrain->GetLandmarkTextureSet().GetResourceCount(), 2u);
    EXPECT_NE(sea->GetStorm(), nullptr);
    EXPECT_TRUE(sea->GetLastTrace().empty());
    // Twelve flare elements, sorted by position, the sun's colour where the
    // table says so.
    ASSERT_NE(sea->GetLensFlare(), nullptr);
    const auto& elements = sea->GetLensFlare()->GetElements();
    ASSERT_EQ(elements.size(), 12u);
    EXPECT_FLOAT_EQ(elements.front().position, -0.36f);
    EXPECT_FLOAT_EQ(elements.back().position, 0.78f);
    D3DXVECTOR4 sun;
    sea->GetSky()->GetSunColour(sun);
    EXPECT_FLOAT_EQ(elements.back().colour.x, sun.x);
    EXPECT_FLOAT_EQ(elements.front().colour.y, sun.y);
    // Position 0: kind 5, dark red.
    EXPECT_EQ(elements[2].image, 5u);
    EXPECT_FLOAT_EQ(elements[2].colour.x, 0.5f);
    // The wind reaches the particles through hook slot 0 until the scene goes.
    EXPECT_NE(GetParticleVectorHook(0), &ZeroParticleVector);
    SeaWindVector() = D3DXVECTOR4(1.0f, 0.0f, 2.0f, 0.0f);
    D3DXVECTOR4 read(0, 0, 0, 0);
    GetParticleVectorHook(0)(&read, nullptr);
    EXPECT_FLOAT_EQ(read.z, 2.0f);
    // The shared sail set stays cached while the scene lives.
    const DWORD baseSet = SHIP_TEXTURE_KEY + datagen::kShipBaseSailSet;
    EXPECT_NE(app->GetResourceManager().PeekResource(0, baseSet), nullptr);
    GetMainFrame()->RequestScene(11, 0);
    Frame();
    EXPECT_EQ(GetParticleVectorHook(0), &ZeroParticleVector);
    EXPECT_FLOAT_EQ(SeaWindVector().z, 0.0f);
    EXPECT_EQ(app->GetResourceManager().PeekResource(0, baseSet), nullptr);
}

TEST_F(SeaSceneTest, TheSeaLoadsItsWaveBanksAndKeepsItsWindPlaying)
{
    // The client's sound device is OpenAL Soft's loopback device, which the
    // test renders to hear what the sea plays.
    Shutdown();
    platform::dsound::SoundOutput loopback;
    loopback.kind = platform::dsound::SoundOutput::Kind::Loopback;
    loopback.clocked = false;
    platform::ScopedBackendChange output([&](platform::Backend& b) { b.soundOutput = loopback; });
    // The middleware with room for the test server again, as at the set-up.
    if (!tern_is_initialized()) {
        ASSERT_EQ(tern_initialize(nullptr), 0);
    }
    Start();
    SailingOwn();
    CSeaScene* sea = EnterSea();
    ASSERT_NE(sea, nullptr);
    // The game core's field entry plays the area's music and banks.
    app->GetMap().PlayAreaBgm(FALSE, FALSE);
    Frame();
    Frame();
    const CSoundEffectManager& effects = app->GetSoundService().GetEffects();
    ASSERT_TRUE(effects.IsStarted());
    const int expected[15] = {-1, 6, -1, 18, -1, -1, 0, 1, 7, -1, 15, -1, -1, 14, 17};
    for (int slot = 0; slot < 15; ++slot) EXPECT_EQ(effects.GetLoadedBank(slot), expected[slot]) << slot;
    // One of the three wind loops (3328 to 3330: slot 13, indexes 0 to 2)
    // plays in the engine while the scene keeps it.
    auto wind = [&] {
        int n = 0;
        for (const auto& s : effects.GetEngine().GetActiveSounds()) n += s.slot == 13 && s.index <= 2 && s.state == 2;
        return n;
    };
    EXPECT_EQ(wind(), 1);
    Frame(1000);
    EXPECT_EQ(wind(), 1);
    // The wind loop is heard: its generated tone (bank 14, the loop's index)
    // and not the tone of an index that does not play.
    int index = -1;
    for (const auto& s : effects.GetEngine().GetActiveSounds())
        if (s.slot == 13 && s.index <= 2 && s.state == 2) index = s.index;
    ASSERT_GE(index, 0);
    std::vector<std::int16_t> heard;
    for (int i = 0; i < 8; ++i) {
        ASSERT_TRUE(platform::dsound::RenderLoopback(app->GetSoundService().GetDevice(), 4096, heard));
        Frame();
    }
    const std::size_t frames = heard.size() / 2 - 8192;
    const double windTone = testsupport::ToneAmplitude(heard.data() + 16384, frames, datagen::WaveToneHz(14, index));
    EXPECT_GT(windTone, 0.02);
    EXPECT_LT(testsupport::ToneAmplitude(heard.data() + 16384, frames, datagen::WaveToneHz(14, 5)), windTone / 10.0);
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

// The ready sea starts the battle log and the battle effects; they let it
// go when the sea ends.
TEST_F(SeaSceneTest, TheReadySeaHoldsTheBattleLogAndEffectsUntilItEnds)
{
    SailingOwn();
    CSeaScene* sea = EnterSea();
    ASSERT_NE(sea, nullptr);
    const CGameScene* held = sea;
    EXPECT_EQ(GetBattleLog().GetScene(), held);
    EXPECT_NE(GetBattleLog().GetDrawLink(), nullptr);
    EXPECT_EQ(GetBEffectScheduler().GetScene(), static_cast<IBattleScene*>(sea));
    ASSERT_NE(EnterField(11), nullptr);
    EXPECT_EQ(GetBattleLog().GetScene(), nullptr);
    EXPECT_EQ(GetBattleLog().GetDrawLink(), nullptr);
    EXPECT_EQ(GetBEffectScheduler().GetScene(), nullptr);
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

// Affair 196 names a place of the sea by its world map coordinates: the
// server's place (in tens of world units) on the grid of the field (field
// 100 starts at x 158720000, z 5120000), x wrapping round the world.
TEST_F(SeaSceneTest, TheSeaPositionAffairShowsTheMapCoordinatesOfThePlace)
{
    SailingOwn();
    CSeaScene* sea = EnterSea();
    ASSERT_NE(sea, nullptr);
    struct Case {
        LONG x, z;
        const char16_t* text;
    } cases[] = {
        // (158720000 + 1000000) / 100 = 1597200 hundredths: 15972.
        {100000, 50000, u"Position: 15972, 562"},
        // 164720000 / 100 = 1647200, past 1638400: 8800 hundredths.
        {600000, 50000, u"Position: 88, 562"},
        {0, 0, u"Position: 15872, 512"},
    };
    for (const Case& c : cases) {
        GetSystemMessageDisplay().Clear();
        LONG block[2] = {c.x, c.z};
        GetAffairStack().PushAffairData(77, 196, block, sizeof block);
        Frame();
        ASSERT_EQ(GetSystemMessageDisplay().GetLines().size(), 1u) << c.x;
        EXPECT_EQ(GetSystemMessageDisplay().GetLines()[0], CString(c.text));
    }
}

// The world values sent on entering the game set the calendar the own
// character keeps and the sky reads: the day's, the month's and the
// year's lengths in seconds.
TEST_F(SeaSceneTest, TheCalendarFollowsTheWorldValuesOfTheEnterAnswer)
{
    CLoadNotifyObj load;
    load.m_nResult = 1;
    for (int i = 0; i < 16; ++i) load.m_arrValues.Add(100);
    load.m_arrValues.Add(600);  // the day
    load.m_arrValues.Add(30);   // the month
    load.m_arrValues.Add(360);  // the year
    app->DispatchServerEvent(SGameNotice{CVESKOnlineGameBaseSocket::EVENT_GAME_OK, 10, 2, 1, &load});
    SailingOwn();
    CSeaScene* sea = EnterSea();
    ASSERT_NE(sea, nullptr);
    ASSERT_NE(sea->GetSky(), nullptr);
    Frame();
    auto* own = dynamic_cast<CRyCharacter*>(app->GetGameCore().GetMyCharacter());
    ASSERT_NE(own, nullptr);
    own->m_dwTimeOfDay = own->m_dwTimeOfYear = 0;
    own->AdvanceClock(400.0f);
    // 400 s: two thirds of the day, 40 s into the next year: month 2 and
    // a third.
    EXPECT_NEAR(own->GetDayFraction(), 400.0f / 600.0f, 1e-5f);
    EXPECT_NEAR(own->GetYearFraction(), 40.0f / 360.0f, 1e-5f);
    EXPECT_NEAR(own->GetMonthReal(), 1.0f + 40.0f / 30.0f, 1e-5f);

    // The sky stands for the same hour and season on its next frame: a
    // frame's time later, two thirds of the day and month 2 and a third,
    // its sun where that month puts it.
    Frame();
    const CSkyManager& sky = *sea->GetSky();
    EXPECT_NEAR(sky.GetTimeOfDay(), 400.0f / 600.0f, 1e-3f);
    EXPECT_NEAR(sky.GetMonth(), 1.0f + 40.0f / 30.0f, 2e-3f);
    const D3DXVECTOR4 sun = sky.GetRotation().Rotate(CSkyManager::SunPositionForMonth(1.0f + 40.0f / 30.0f));
    EXPECT_NEAR(sky.GetSunPosition().x, sun.x, 1e-3f);
    EXPECT_NEAR(sky.GetSunPosition().y, sun.y, 1e-3f);
    EXPECT_NEAR(sky.GetSunPosition().z, sun.z, 1e-3f);
    // Half a year later (180 s) the season has turned: the sun of month 8
    // and a third.
    own->AdvanceClock(180.0f);
    Frame();
    EXPECT_NEAR(sky.GetTimeOfDay(), 580.0f / 600.0f, 1e-3f);
    EXPECT_NEAR(sky.GetMonth(), 1.0f + 220.0f / 30.0f, 2e-3f);
    const D3DXVECTOR4 later = sky.GetRotation().Rotate(CSkyManager::SunPositionForMonth(1.0f + 220.0f / 30.0f));
    EXPECT_NEAR(sky.GetSunPosition().y, later.y, 1e-3f);
}

// The effects are lit by the scene's light (the ocean environment's): in
// the town the field's fourth light.
TEST_F(SeaSceneTest, TheEffectsTakeTheScenesLight)
{
    const auto expectLitBy = [](CMainScene& scene) {
        CParallelLight light;
        scene.GetLight(light);
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE(i);
            const SEffectColourModifiers& m = scene.GetEffectManager(i).GetRenderer().GetColourModifiers();
            constexpr float e = 1e-3f;
            EXPECT_NEAR(m.lightDirection.x, light.direction.x, e);
            EXPECT_NEAR(m.lightDirection.y, light.direction.y, e);
            EXPECT_NEAR(m.lightDirection.z, light.direction.z, e);
            EXPECT_NEAR(m.lightColour.x, light.colour.r, e);
            EXPECT_NEAR(m.lightColour.y, light.colour.g, e);
            EXPECT_NEAR(m.lightColour.z, light.colour.b, e);
            EXPECT_NEAR(m.lightColour.w, light.colour.a, e);
            EXPECT_NEAR(m.ambient[0], light.ambient.r, e);
            EXPECT_NEAR(m.ambient[1], light.ambient.g, e);
            EXPECT_NEAR(m.ambient[2], light.ambient.b, e);
            EXPECT_NEAR(m.ambient[3], light.ambient.a, e);
        }
        // Not the manager's light without an environment (no colour, full
        // ambient).
        EXPECT_FALSE(light.colour.r == 0.0f && light.colour.g == 0.0f && light.colour.b == 0.0f &&
                     light.ambient.r == 1.0f);
    };
    CMainScene* town = EnterField(11);
    ASSERT_NE(town, nullptr);
    for (int i = 0; i < 5; ++i) Frame();
    expectLitBy(*town);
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
    int strikes = 0, thunder = 0;
    for (int i = 0; i < 40; ++i) {
        sea->GetFallParticles()->SetIntensities(1.0f, 0.0f);
        CSeaScene::StrikeRate() = 0.2f;
        Frame(2000);
        if (sea->GetFlashStrength() > 0.0f) {
            EXPECT_LE(sea->GetFlashStrength(), 0.5f);
            ++strikes;
        }
        thunder += CountQueued([](const SQueuedSound& s) { return s.positioned && (s.id == 0x306 || s.id == 0x307); });
    }
    // 1 - exp(-0.2 x 2) = 0.33 a frame.
    EXPECT_GT(strikes, 5);
    EXPECT_LT(strikes, 25);
    EXPECT_EQ(thunder, strikes);
    // Fair weather: the rate starts over.
    own->SetWeatherCondition(1);
    Frame(16);
    EXPECT_EQ(CSeaScene::StrikeRate(), 0.0f);
}

// The ship arrives the way the game core rebuilds a character's ship: the
// scene makes it once, binds it to the character and lets the camera focus
// on it; released, the character lets go of it.
TEST_F(SeaSceneTest, AShipIsMadeForADrawableCharacterAndTheCameraFollowsItsHull)
{
    CSeaScene* sea = EnterSea();
    ASSERT_NE(sea, nullptr);
    CGameCore& core = app->GetGameCore();
    auto* own = dynamic_cast<CRyCharacter*>(core.GetMyCharacter());
    own->SetId(77);
    core.AddCharacter(77);
    // Without its ship outline it is not drawable at sea: no ship.
    own->AddStateFlags(0x3);
    core.RebuildShipModel(own);
    EXPECT_EQ(own->GetShipModel(), nullptr);
    EXPECT_EQ(sea->GetMyShipModel(), nullptr);
    // The camera looks at a point above the water while there is no hull.
    Frame();
    EXPECT_FLOAT_EQ(sea->GetSeaCamera()->GetTarget().y, CSeaSceneCamera::kDefaultFocusHeight);

    own->AddStateFlags(0x3F);
    SailTheSampleShip(own);
    core.RebuildShipModel(own);
    ASSERT_NE(own->GetShipModel(), nullptr);
    EXPECT_EQ(sea->GetMyShipModel(), dynamic_cast<CRyShipModel*>(own->GetShipModel()));
    EXPECT_EQ(sea->GetShipModels().GetCount(), 1);
    // Asked again, the same ship stays.
    EXPECT_EQ(sea->CreateCharacterModel(own), 1);
    EXPECT_EQ(sea->GetShipModels().GetCount(), 1);
    // Over the hull: 0.4 of its height above the ship, the distance not
    // below 6000.
    own->m_vPosition[0] = 5000.0f;
    own->m_vPosition[2] = -3000.0f;
    sea->GetSeaCamera()->SetAngles(D3DXVECTOR4(-0.2f, 0.0f, 0.0f, 0.0f), FALSE);
    Frame();
    const D3DXVECTOR4 focus = sea->GetSeaCamera()->GetTarget();
    // The own ship loads at once: the hull box runs from the keel to the
    // awnings on deck.
    EXPECT_FLOAT_EQ(focus.y, 0.4f * (datagen::kShipKeel + datagen::kShipDeck + 120.0f));
    EXPECT_FLOAT_EQ(focus.x, 5000.0f);
    EXPECT_FLOAT_EQ(focus.z, -3000.0f);
    EXPECT_GE(sea->GetSeaCamera()->GetDistance(), 6000.0f);
    // The ship sails where its character is.
    auto* ship = dynamic_cast<CRyShipModel*>(own->GetShipModel());
    EXPECT_FLOAT_EQ(ship->GetWorldMatrix()._41, 5000.0f);
    EXPECT_FLOAT_EQ(ship->GetWorldMatrix()._43, -3000.0f);
    // New ocean options rebuild what depends on them in every ship.
    ASSERT_TRUE(sea->CreateOcean(&app->GetDevice()));
    EXPECT_EQ(ship->GetOptionRebuildCount(), 1);

    core.DetachCharacterModels(77);
    EXPECT_EQ(own->GetShipModel(), nullptr);
    EXPECT_EQ(sea->GetShipModels().GetCount(), 0);
    // Leaving the sea takes the ships with the scene; the character keeps no
    // link to them.
    core.RebuildShipModel(own);
    ASSERT_NE(own->GetShipModel(), nullptr);
    GetMainFrame()->RequestScene(11, 0);
    Frame();
    EXPECT_EQ(own->GetShipModel(), nullptr);
}

// At sea with foam on the own ship trails its wakes and splash in the main
// scene's effect managers; a trouble with bit 0 runs effect 196 with its
// loop 3588 in a sound slot, and the loop fades when the trouble clears;
// the scene's end stops the wakes and gives the slot back.
TEST_F(SeaSceneTest, ShipsTrailWakesAndShowTheirTroublesWithLoopingSounds)
{
    GetGameOptions().SetSeaOption(CGameOptions::OCEAN_WAVE, 1);
    GetGameOptions().ApplyOceanOptions(app->GetDevice());
    CRyCharacter* own = SailingOwn();
    CSeaScene* sea = EnterSea();
    ASSERT_NE(sea, nullptr);
    app->GetGameCore().RebuildShipModel(own);
    auto* ship = dynamic_cast<CRyShipModel*>(own->GetShipModel());
    ASSERT_NE(ship, nullptr);
    Frame();
    Frame();
    ASSERT_TRUE(ship->IsLoaded());
    EXPECT_NE(ship->GetWake(0), nullptr);
    EXPECT_NE(ship->GetWake(1), nullptr);
    EXPECT_NE(ship->GetSplash(), nullptr);
    EXPECT_EQ(ship->GetWake(0)->GetOwner(), &sea->GetEffectManager(1));
    EXPECT_EQ(ship->GetSplash()->GetOwner(), &sea->GetEffectManager(0));
    // The server's trouble notice (101/12) with bit 0: fire and its loop.
    ASSERT_TRUE(PushNotice({0x65, 0x0C, 0x00, 0x00, 0x00, 0x4D, 0x00, 0x00, 0x00, 0x01},
                           [&] { return own->GetPackedWord() == 0x01; }));
    Frame();
    ASSERT_EQ(ship->GetStatePackages().count(0), 1u);
    const CShipStateEffectPackage& fire = *ship->GetStatePackages().at(0);
    ASSERT_NE(fire.effect, nullptr);
    ASSERT_NE(fire.sound, nullptr);
    EXPECT_EQ(fire.sound->soundId, 3588);
    const std::vector<const SSoundSlot*> held = app->GetSoundService().GetHeldSlots();
    EXPECT_NE(std::find(held.begin(), held.end(), fire.sound), held.end());
    ASSERT_TRUE(PushNotice({0x65, 0x0C, 0x00, 0x00, 0x00, 0x4D, 0x00, 0x00, 0x00, 0x00},
                           [&] { return own->GetPackedWord() == 0; }));
    Frame(500);
    if (ship->GetStatePackages().count(0)) {
        EXPECT_TRUE(ship->GetStatePackages().at(0)->stopping);
        EXPECT_LT(ship->GetStatePackages().at(0)->level, 0);
    }
    // Leaving the sea stops the wakes with the ships.
    GetMainFrame()->RequestScene(11, 0);
    Frame();
    EXPECT_EQ(app->GetSoundService().GetSlotsHeld(), 0u);
}

// The creature bits of a character's state word bring the creatures of the
// kind (one octopus or a pack of three sharks) to the sea scene and take
// them away again.
TEST_F(SeaSceneTest, SeaCreaturesFollowTheCharactersCreatureBits)
{
    CSeaScene* sea = EnterSea();
    ASSERT_NE(sea, nullptr);
    CRyCharacter* own = SailingOwn();
    struct Case {
        DWORD packed;
        int count, table, part;
    } cases[] = {{0x1000, 1, 208, 20800},
                 {0x2000, 1, 208, 21000},
                 {0x4000, 3, 209, 20900},
                 {0x6000, 0, 0, 0},
                 {0x0000, 0, 0, 0}};
    // The server's trouble notice (101/12) carries the packed word.
    auto trouble = [&](DWORD packed) {
        return PushNotice({0x65, 0x0C, 0x00, 0x00, 0x00, 0x4D, BYTE(packed >> 24), BYTE(packed >> 16),
                           BYTE(packed >> 8), BYTE(packed)},
                          [&] { return own->GetPackedWord() == packed; });
    };
    CRyOctopusList& creatures = sea->GetSeaCreatures();
    auto attacks = [&] {
        int total = 0;
        for (int i = 0; i < creatures.GetCount(); ++i) total += creatures.GetAt(i).GetController().GetAttackCount();
        return total;
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(trouble(c.packed));
        Frame();
        Frame();
        ASSERT_EQ(creatures.CountFor(77), c.count) << std::hex << c.packed;
        if (c.count == 0) continue;
        EXPECT_EQ(creatures.GetAt(0).GetPartTable(), c.table);
        EXPECT_EQ(creatures.GetAt(0).GetPartId(), c.part);
        EXPECT_GT(creatures.GetAt(0).GetClock(), 0.0f) << "creatures update with the scene";
        // The creature notice (101/42) asks one of the owner's creatures to
        // strike.
        const int before = attacks();
        ASSERT_TRUE(PushNotice({0x65, 0x2A, 0x00, 0x00, 0x00, 0x4D}, [&] { return attacks() == before + 1; }));
        // The next row replaces it: the bits go first.
        ASSERT_TRUE(trouble(0));
        Frame();
        ASSERT_EQ(creatures.CountFor(77), 0);
    }
    // Without creatures the notice asks nothing.
    ASSERT_TRUE(trouble(0));
    ASSERT_TRUE(PushNotice({0x65, 0x2A, 0x00, 0x00, 0x00, 0x4D}, [] { return true; }));
    EXPECT_EQ(creatures.GetCount(), 0);
}

// The wind and the cloud types come from the own character's sea status:
// the first direction block and force byte, and the 3-bit fields of the
// condition word.
TEST_F(SeaSceneTest, TheWindAndTheCloudTypesAreTheOwnCharactersSeaStatus)
{
    CSeaScene* sea = EnterSea();
    ASSERT_NE(sea, nullptr);
    CRyCharacter* own = SailingOwn();
    // Calm and no status yet: no wind.
    Frame();
    EXPECT_FLOAT_EQ(SeaWindVector().x, 0.0f);
    EXPECT_FLOAT_EQ(SeaWindVector().z, 0.0f);
    const float block[4] = {3.0f, 0.0f, 4.0f, 0.0f};
    std::copy(block, block + 4, own->m_values.vStatusBlock[0]);
    own->SetStatusField(13, 10);
    // Cell i carries type (i mod 6); the middle cell's type is the weather.
    DWORD word = 0;
    for (int i = 0; i < 9; ++i) word |= DWORD(i % 6) << (3 * i);
    own->SetStatusField(17, LONG(word));
    EXPECT_EQ(own->GetWeatherCondition(), 4);
    const SSeaWeather weather = sea->ReadWeather();
    for (int i = 0; i < 9; ++i) EXPECT_EQ(weather.cloudTypes[i], i % 6) << i;
    EXPECT_EQ(weather.windForce, 10);
    Frame();
    // Twice the ocean's wind: direction x force x 100.
    EXPECT_FLOAT_EQ(SeaWindVector().x, 2.0f * 0.6f * 10.0f * 100.0f);
    EXPECT_FLOAT_EQ(SeaWindVector().z, 2.0f * 0.8f * 10.0f * 100.0f);
    // At field entry the clouds take the types and the wind.
    sea->OnFieldReady();
    EXPECT_EQ(sea->GetClouds()->GetWindForce(), 10);
}

// Its tests that read back what the client drew.
using SeaScenePixelTest = DrawingPixels<SeaSceneTest>;

// A frame at sea with every water option on: the ocean's reflection and
// refraction passes run in a device scene of their own before the frame's;
// the frame draws the sky, clears the depth, then the water, and the
// particles after it. The picture shows the sky above the water.
TEST_F(SeaScenePixelTest, AFrameDrawsTheSkyThenTheWaterWithItsPasses)
{
    for (auto option : {CGameOptions::OCEAN_REFLECT, CGameOptions::OCEAN_REFRACT, CGameOptions::OCEAN_SUN})
        GetGameOptions().SetSeaOption(option, 3);
    GetGameOptions().SetSeaOption(CGameOptions::OCEAN_WAVE, 1);
    GetGameOptions().ApplyOceanOptions(app->GetDevice());
    // The player is known before the field is ready, so that the colours of
    // its cell are placed (the published colours outlive a scene).
    CRyCharacter* own = SailingOwn();
    CSeaScene* sea = EnterSea();
    ASSERT_NE(sea, nullptr);
    app->GetGameCore().RebuildShipModel(own);
    ASSERT_NE(own->GetShipModel(), nullptr);
    Frame();
    auto* recorder = d3d9sim::GetRecorder(app->GetDevice().GetDevice());
    ASSERT_NE(recorder, nullptr);
    recorder->SetCommandsEnabled(true);
    auto* ship = dynamic_cast<CRyShipModel*>(own->GetShipModel());
    ASSERT_NE(sea->GetBeachWaves(), nullptr);
    Frame();
    ASSERT_FALSE(recorder->Completed().empty());
    const d3d9sim::Frame& frame = recorder->Completed().back();

    // The scenes and draws of the frame, in order: 'S' a scene begins, 'E'
    // it ends, 'k' the sky dome's fan, 's' a screen-space draw, 'w' another
    // world draw, 'z' a depth clear.
    std::string order;
    for (const d3d9sim::Command& c : frame.commands) {
        if (c.op == d3d9sim::Op::BeginScene) order += 'S';
        if (c.op == d3d9sim::Op::EndScene) order += 'E';
        if (c.op == d3d9sim::Op::Clear && c.arg[1] == D3DCLEAR_ZBUFFER) order += 'z';
        if (c.op == d3d9sim::Op::Clear && c.arg[1] == D3DCLEAR_STENCIL) order += 'm';
        if (c.op == d3d9sim::Op::Draw) {
            const d3d9sim::DrawRecord& draw = frame.draws[c.draw];
            order += draw.type == D3DPT_TRIANGLEFAN ? 'k' : ((draw.fvf & D3DFVF_XYZRHW) ? 's' : 'w');
        }
    }
    // The reflection's sky and ships in their own scene, then the frame's
    // stars (at night) and sky, the depth clear, the ships, the water-line
    // mask and the water.
    const auto passes = order.find("Skw");
    ASSERT_NE(passes, std::string::npos) << order;
    const auto main = order.find("kw", passes + 3);
    ASSERT_NE(main, std::string::npos) << order;
    const auto clear = order.find('z', main);
    ASSERT_NE(clear, std::string::npos) << order;
    EXPECT_NE(order.find('w', clear), std::string::npos) << order;
    // The ship in the main pass, then the water-line mask, then the water.
    const auto mask = order.find('m', main);
    ASSERT_NE(mask, std::string::npos) << order;
    EXPECT_NE(order.find('w', mask), std::string::npos) << order;
    EXPECT_NE(order.rfind('w', mask), std::string::npos) << order;
    // Each pass took its part: the mirror's and the refraction's ship and
    // the ship in the surface; the sky once in the mirror and once over the
    // screen; the waves on the water; rain, storm and flare after it.
    EXPECT_TRUE(ship->IsLoaded());
    EXPECT_EQ(std::count(order.begin(), order.end(), 'k'), 2) << order;

    // The picture: the sky dome at the top, water at the bottom, both blue
    // over red, as the sky and water colours of the generated set are (the
    // sky's brightness follows the world's time of day).
    const d3d9test::Pixels pixels = d3d9test::ReadBackBuffer(app->GetDevice().GetDevice());
    d3d9test::KeepPng(pixels, "seascene_frame");
    const auto water = datagen::SampleSeaColorSets()[0].water[0];
    ASSERT_GT(water[2], water[0]);
    const DWORD bottom = pixels.at(pixels.width / 2, pixels.height - 4);
    const DWORD top = pixels.at(pixels.width / 2, 4);
    EXPECT_GT(top & 0xFF, (top >> 16) & 0xFF) << "a blue sky";
    EXPECT_GT(bottom & 0xFF, (bottom >> 16) & 0xFF) << std::hex << bottom;
    EXPECT_NE(top & 0xFFFFFF, 0u) << "the dome covers the top";
}

// The sea's ocean follows "ocean_type": the flat ocean for 0, the simple
// wave ocean for 1, each drawing its grid with its technique's passes in
// the frame; the sea's surface height is the waves' height, the camera
// stays above it; a change of the sea options builds a new ocean.
TEST_F(SeaSceneTest, TheOceanTypeChoosesTheWaterTheFrameDrawsAndTheSurfaceHeight)
{
    const struct {
        int type;
        bool waves;
        UINT primitives;
    } cases[] = {{0, false, 2012}, {1, true, 40860}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        GetGameOptions().SetSeaOption(CGameOptions::OCEAN_TYPE, c.type);
        GetGameOptions().ApplyOceanOptions(app->GetDevice());
        // The camera follows the player's ship above the water.
        SailingOwn();
        CSeaScene* sea = EnterSea();
        ASSERT_NE(sea, nullptr);
        COcean* ocean = sea->GetOcean();
        ASSERT_NE(ocean, nullptr);
        auto* waves = dynamic_cast<CDXSimpleWaveOcean*>(ocean);
        auto* flat = dynamic_cast<CDXFlatOcean*>(ocean);
        ASSERT_EQ(waves != nullptr, c.waves);
        ASSERT_EQ(flat != nullptr, !c.waves);
        const COceanPassList& list = waves ? waves->GetPassList() : flat->GetPassList();
        ASSERT_FALSE(list.IsEmpty());
        auto* recorder = d3d9sim::GetRecorder(app->GetDevice().GetDevice());
        recorder->SetCommandsEnabled(true);
        Frame();
        Frame();
        ASSERT_FALSE(recorder->Completed().empty());
        const d3d9sim::Frame& frame = recorder->Completed().back();
        int water = 0;
        for (const d3d9sim::DrawRecord& draw : frame.draws)
            water += draw.type == D3DPT_TRIANGLESTRIP && draw.primitiveCount == c.primitives &&
                     draw.vertexShader == d3d9sim::ObjectId(list.GetPasses()[0].vertexShader);
        EXPECT_EQ(water, 1);
        // The surface height is the ocean's; the waves are not flat.
        float spread = 0.0f;
        for (float x = 0.0f; x < 4000.0f; x += 500.0f) {
            const float h = sea->GetSeaSurfaceHeight(x, 700.0f);
            EXPECT_EQ(h, ocean->GetHeight(D3DXVECTOR4(x, 0.0f, 700.0f, 1.0f)));
            spread = std::max(spread, std::fabs(h));
        }
        EXPECT_EQ(spread > 1.0f, c.waves);
        const D3DXVECTOR4& eye = sea->GetCamera()->GetEye();
        EXPECT_GT(eye.y, sea->GetSeaSurfaceHeight(eye.x, eye.z));
        // Changed options build the ocean anew.
        ASSERT_EQ(sea->CreateOcean(&app->GetDevice()), 1);
        EXPECT_NE(sea->GetOcean(), nullptr);
        EXPECT_NE(sea->GetOcean(), ocean);
    }
}

// "ocean_type" 2 on the Default profile: the statistical ocean uploads its
// surface once a frame (one discarding lock of its patch buffer) and draws
// its patches and its far grid; the sea's surface height and the camera
// above it follow the displaced surface; a lost device rebuilds the buffers
// and the pass.
TEST_F(SeaSceneTest, TheStatisticalOceanDrawsPatchesAndItsFarGridEachFrame)
{
    GetGameOptions().SetSeaOption(CGameOptions::OCEAN_TYPE, 2);
    GetGameOptions().ApplyOceanOptions(app->GetDevice());
    SailingOwn();
    CSeaScene* sea = EnterSea();
    ASSERT_NE(sea, nullptr);
    auto* ocean = dynamic_cast<CDXLODStatisticalOcean*>(sea->GetOcean());
    ASSERT_NE(ocean, nullptr);
    IDirect3DDevice9* device = app->GetDevice().GetDevice();
    auto* recorder = d3d9sim::GetRecorder(device);
    recorder->SetCommandsEnabled(true);
    auto check = [&]() {
        Frame();
        Frame();
        ASSERT_FALSE(recorder->Completed().empty());
        const d3d9sim::Frame& frame = recorder->Completed().back();
        ASSERT_EQ(ocean->GetPasses().size(), 1u);
        const std::uint32_t patchShader = d3d9sim::ObjectId(ocean->GetPasses()[0].vertexShader);
        const std::uint32_t farShader = d3d9sim::ObjectId(ocean->GetFarVertexShader());
        const std::uint32_t patchBuffer = d3d9sim::ObjectId(ocean->GetPatchVertices());
        int patches = 0, far = 0;
        // Every patch reads the one upload of the frame: the same contents
        // of the patch buffer (a discarding lock gets fresh memory).
        std::set<const void*> uploads;
        for (const d3d9sim::DrawRecord& draw : frame.draws) {
            if (draw.type != D3DPT_TRIANGLESTRIP) continue;
            if (draw.vertexShader == patchShader && !draw.streams.empty() && draw.streams[0].buffer == patchBuffer) {
                ++patches;
                uploads.insert(draw.streams[0].data.get());
            }
            if (draw.vertexShader == farShader && draw.primitiveCount == 31u * 65u - 3u) ++far;
        }
        const auto& stats = ocean->GetDrawStats();
        EXPECT_GT(patches, 0);
        EXPECT_EQ(patches, stats.patches[0] + stats.patches[1] + stats.patches[2]);
        EXPECT_EQ(far, 1);
        EXPECT_EQ(uploads.size(), 1u);
    };
    check();
    // The surface height is the statistical ocean's, and not flat.
    float spread = 0.0f;
    for (float x = 0.0f; x < 8000.0f; x += 500.0f) {
        const float h = sea->GetSeaSurfaceHeight(x, 700.0f);
        EXPECT_EQ(h, ocean->GetHeight(D3DXVECTOR4(x, 0.0f, 700.0f, 1.0f)));
        spread = std::max(spread, std::fabs(h));
    }
    EXPECT_GT(spread, 1.0f);
    const D3DXVECTOR4& eye = sea->GetCamera()->GetEye();
    EXPECT_GT(eye.y, sea->GetSeaSurfaceHeight(eye.x, eye.z));

    const std::uint32_t before = d3d9sim::ObjectId(ocean->GetPatchVertices());
    d3d9sim::LoseDevice(device, 1);
    Frame();
    Frame();
    ASSERT_EQ(device->TestCooperativeLevel(), D3D_OK);
    ASSERT_NE(ocean->GetPatchVertices(), nullptr);
    EXPECT_NE(d3d9sim::ObjectId(ocean->GetPatchVertices()), before);
    check();
}

// The ocean's render passes in the running client: each frame draws the
// reflection, refraction, foam and shadow targets before the water; a lost
// and reset device releases and rebuilds the targets and the shared vertex
// shader, and the next frame draws into the new targets again.
TEST_F(SeaSceneTest, TheOceansPassesPrecedeTheWaterAndSurviveADeviceReset)
{
    for (auto option : {CGameOptions::OCEAN_REFLECT, CGameOptions::OCEAN_REFRACT})
        GetGameOptions().SetSeaOption(option, 1);
    GetGameOptions().SetSeaOption(CGameOptions::OCEAN_WAVE, 1);
    GetGameOptions().SetSeaOption(CGameOptions::OCEAN_SUN, 2);
    GetGameOptions().SetSeaOption(CGameOptions::OCEAN_SHOAL, 0);
    GetGameOptions().ApplyOceanOptions(app->GetDevice());
    CSeaScene* sea = EnterSea();
    ASSERT_NE(sea, nullptr);
    auto* ocean = dynamic_cast<CDXOcean*>(sea->GetOcean());
    ASSERT_NE(ocean, nullptr);
    ASSERT_NE(ocean->GetReflectionTarget(), nullptr);
    // The animated ocean texture of the generated tree's data file 55.
    auto* texture = static_cast<CTextureSet*>(ocean->GetOceanTexture());
    ASSERT_NE(texture, nullptr);
    ASSERT_NE(texture->GetEntry(0), nullptr);
    EXPECT_EQ(texture->GetEntry(0)->frameCount, datagen::kOceanTextureFrames);
    IDirect3DDevice9* device = app->GetDevice().GetDevice();
    auto* recorder = d3d9sim::GetRecorder(device);
    recorder->SetCommandsEnabled(true);
    Frame();

    // The targets bound in a frame, in order ('r' reflection, 'f'
    // refraction, 'o' foam, 'b' back buffer), and 'w' a world draw on the
    // back buffer.
    auto targets = [&](const d3d9sim::Frame& frame) {
        auto id = [](IDirect3DTexture9* t) {
            IDirect3DSurface9* s = nullptr;
            if (!t || t->GetSurfaceLevel(0, &s) != D3D_OK) return 0u;
            s->Release();
            return d3d9sim::ObjectId(s);
        };
        const std::uint32_t r = id(ocean->GetReflectionTarget()), f = id(ocean->GetRefractionTarget()),
                            o = id(ocean->GetFoamTarget());
        std::string out;
        bool back = true;
        for (const d3d9sim::Command& c : frame.commands) {
            if (c.op == d3d9sim::Op::SetRenderTarget) {
                back = c.arg[1] != r && c.arg[1] != f && c.arg[1] != o;
                out += c.arg[1] == r ? 'r' : c.arg[1] == f ? 'f' : c.arg[1] == o ? 'o' : 'b';
            }
            if (back && c.op == d3d9sim::Op::Draw && !(frame.draws[c.draw].fvf & D3DFVF_XYZRHW) &&
                (out.empty() || out.back() != 'w'))
                out += 'w';
        }
        return out;
    };
    Frame();
    ASSERT_FALSE(recorder->Completed().empty());
    const std::string first = targets(recorder->Completed().back());
    // Reflection, refraction, foam, then the shadow into the reflection's
    // alpha, each followed by the back buffer, before the water.
    EXPECT_EQ(first.substr(0, 8), "rbfbobrb") << first;
    EXPECT_NE(first.find('w', 8), std::string::npos) << first;

    const std::uint32_t before = d3d9sim::ObjectId(ocean->GetReflectionTarget());
    d3d9sim::LoseDevice(device, 1);
    Frame();
    Frame();
    ASSERT_EQ(device->TestCooperativeLevel(), D3D_OK);
    ASSERT_NE(ocean->GetReflectionTarget(), nullptr);
    EXPECT_NE(d3d9sim::ObjectId(ocean->GetReflectionTarget()), before);
    EXPECT_NE(ocean->GetVertexShader(), nullptr);
    Frame();
    const std::string again = targets(recorder->Completed().back());
    EXPECT_EQ(again.substr(0, 8), "rbfbobrb") << again;
    // At the client's exit the ocean leaves nothing of the device behind.
    Shutdown();
    EXPECT_EQ(d3d9sim::LiveObjectCount(), 0);
}

// While a sea battle runs and the player shows battle areas (client flag
// 2), effect 115 stands over the battle's area, scaled to its range; it ends
// with the battle.
TEST_F(SeaSceneTest, TheBattleAreaShowsWhileASeaBattleRuns)
{
    CSeaScene* sea = EnterSea();
    ASSERT_NE(sea, nullptr);
    CClientFlags& flags = app->GetDataContext().GetClientFlags();
    CSeaBattleState& battle = app->GetSeaBattle();
    const float centre[4] = {1000.0f, 0.0f, -2000.0f, 1.0f};
    battle.Start(5, 100);
    battle.SetBattleArea(centre, 50000.0f, 30000.0f);
    flags.Set(2, FALSE);
    Frame();
    EXPECT_EQ(sea->GetBattleAreaEffect(), nullptr) << "not shown without the flag";
    flags.Set(2, TRUE);
    Frame();
    CEffectObject* area = sea->GetBattleAreaEffect();
    ASSERT_NE(area, nullptr);
    ASSERT_GT(area->GetPartCount(), 0);
    const D3DXMATRIX& placed = area->GetPart(0)->GetMatrix();
    EXPECT_FLOAT_EQ(placed._11, 50000.0f);
    EXPECT_FLOAT_EQ(placed._41, 1000.0f);
    EXPECT_FLOAT_EQ(placed._43, -2000.0f);
    Frame();
    EXPECT_EQ(sea->GetBattleAreaEffect(), area) << "one effect for the whole battle";
    // The ring's controllers run: its first emitter's rate rises from 0 to
    // its stored rate over the first second, its vortex turns harder over
    // the first two.
    auto* element = dynamic_cast<CEffectParticleElement*>(area->GetPart(0)->GetElement(0));
    ASSERT_NE(element, nullptr);
    CEffectProgram& ring = element->GetProgram();
    const CEffectEmitter& emitter = *ring.GetEmitter(0);
    const DWORD vortex = ring.GetObjects(PROGRAM_FIELDS)[1];
    EXPECT_EQ(emitter.GetInitialRate(), datagen::kSampleEmitterRate);
    for (int k = 0; k < 8 && emitter.GetTime() == 0.0f; ++k) Frame(100);
    ASSERT_GT(emitter.GetTime(), 0.0f);
    ASSERT_LT(emitter.GetTime(), 0.5f);
    EXPECT_LE(emitter.GetRate(), datagen::kSampleEmitterRate * emitter.GetTime() / datagen::kControlledRateSeconds);
    EXPECT_LT(ring.GetView().Get<float>(vortex + datagen::kVortexStrength), 1.0f);
    for (int k = 0; k < 30; ++k) Frame(100);
    EXPECT_GT(emitter.GetTime(), datagen::kControlledVortexSeconds);
    EXPECT_FLOAT_EQ(emitter.GetRate(), datagen::kSampleEmitterRate);
    EXPECT_FLOAT_EQ(ring.GetView().Get<float>(vortex + datagen::kVortexStrength), datagen::kControlledVortex[1]);
    EXPECT_TRUE(ring.HasLiveParticles());
    battle.Clear();
    Frame();
    EXPECT_EQ(sea->GetBattleAreaEffect(), nullptr);
    // Leaving the sea ends a battle that still runs.
    battle.Start(6, 100);
    GetMainFrame()->RequestScene(11, 0);
    Frame();
    EXPECT_FALSE(battle.IsActive());
}

// The views of a recorded frame's 3D draws into the reflection target,
// and the view and projection of the first 3D draw on another target after
// them (the scene camera's).
struct SReflectionViews {
    std::vector<D3DXMATRIX> reflected;
    D3DXMATRIX scene{}, projection{};
    bool sceneSeen = false;
};

SReflectionViews ReflectionViews(const d3d9sim::Frame& frame, std::uint32_t reflection)
{
    SReflectionViews out;
    D3DXMATRIX view{}, projection{};
    bool inReflection = false;
    for (const d3d9sim::Command& c : frame.commands) {
        if (c.op == d3d9sim::Op::SetTransform && c.values.size() == 16) {
            if (c.arg[0] == D3DTS_VIEW) std::copy(c.values.begin(), c.values.end(), &view._11);
            if (c.arg[0] == D3DTS_PROJECTION) std::copy(c.values.begin(), c.values.end(), &projection._11);
        }
        if (c.op == d3d9sim::Op::SetRenderTarget && c.arg[0] == 0) inReflection = c.arg[1] == reflection;
        if (c.op != d3d9sim::Op::Draw || (frame.draws[c.draw].fvf & D3DFVF_XYZRHW)) continue;
        if (inReflection) {
            out.reflected.push_back(view);
        } else if (!out.reflected.empty() && !out.sceneSeen) {
            out.scene = view;
            out.projection = projection;
            out.sceneSeen = true;
        }
    }
    return out;
}

// In the reflection pass a battle's mine is seen by the sea camera mirrored
// at the mine's own water height (not at the ocean's level): its place
// there lies where its mirror image lies for the scene's camera.
TEST_F(SeaSceneTest, AMineInTheReflectionIsMirroredAtItsWaterHeight)
{
    CDXOcean* ocean = EnterSeaWithWaveReflection();
    ASSERT_NE(ocean, nullptr);
    IDirect3DDevice9* device = app->GetDevice().GetDevice();
    auto* recorder = d3d9sim::GetRecorder(device);
    recorder->SetCommandsEnabled(true);
    IDirect3DSurface9* surface = nullptr;
    ASSERT_EQ(ocean->GetReflectionTarget()->GetSurfaceLevel(0, &surface), D3D_OK);
    surface->Release();
    const std::uint32_t reflection = d3d9sim::ObjectId(surface);

    auto views = [&] { return ReflectionViews(recorder->Completed().back(), reflection); };
    Frame();
    Frame();
    const std::size_t withoutMines = views().reflected.size();

    CSeaBattleState& battle = app->GetSeaBattle();
    battle.Start(5, 100);
    CMine& mine = app->GetBattles().mines.AddOrUpdateMine(7, 0, TRUE);
    mine.SetState(1);
    const float at[4] = {1700.0f, 0.0f, -900.0f, 1.0f};
    mine.SetPosition(at);
    Frame();
    Frame();
    const SReflectionViews seen = views();
    // The mine model's three boxes, drawn last into the reflection (after
    // the own ship); boxes of one state that follow each other go as one
    // draw, so there are one to three of them.
    ASSERT_GT(seen.reflected.size(), withoutMines);
    ASSERT_LE(seen.reflected.size(), withoutMines + 3);
    const float h = mine.GetWaterHeight();
    ASSERT_GT(std::fabs(h - ocean->GetSeaLevel()), 1.0f) << "the wave must lift the water off the sea level";
    const D3DXVECTOR4 p = mine.GetPosition();
    auto toCamera = [](const D3DXMATRIX& m, float x, float y, float z) {
        return D3DXVECTOR3(x * m._11 + y * m._21 + z * m._31 + m._41, x * m._12 + y * m._22 + z * m._32 + m._42,
                           x * m._13 + y * m._23 + z * m._33 + m._43);
    };
    const D3DXVECTOR3 image = toCamera(seen.scene, p.x, 2.0f * h - p.y, p.z);
    for (std::size_t i = withoutMines; i < seen.reflected.size(); ++i) {
        const D3DXVECTOR3 got = toCamera(seen.reflected[i], p.x, p.y, p.z);
        EXPECT_NEAR(got.x, image.x, 0.5f);
        EXPECT_NEAR(got.y, image.y, 0.5f);
        EXPECT_NEAR(got.z, image.z, 0.5f);
    }
    // The effects show in the water with the full reflection only: the
    // battle's area ring, put around the mine, draws from the main effect
    // manager's vertex buffer into the reflection target then.
    auto* sea = dynamic_cast<CSeaScene*>(GetMainFrame()->GetMainScene());
    ASSERT_NE(sea, nullptr);
    const std::uint32_t effectVertices = d3d9sim::ObjectId(sea->GetEffectManager(0).GetRenderer().GetBuffer());
    auto effectDraws = [&] {
        const d3d9sim::Frame& frame = recorder->Completed().back();
        int n = 0;
        bool inReflection = false;
        for (const d3d9sim::Command& c : frame.commands) {
            if (c.op == d3d9sim::Op::SetRenderTarget && c.arg[0] == 0) inReflection = c.arg[1] == reflection;
            if (c.op != d3d9sim::Op::Draw || !inReflection) continue;
            const d3d9sim::DrawRecord& d = frame.draws[c.draw];
            n += !d.streams.empty() && d.streams[0].buffer == effectVertices;
        }
        return n;
    };
    app->GetDataContext().GetClientFlags().Set(2, TRUE);
    battle.SetBattleArea(at, 10.0f, 10.0f);
    for (int k = 0; k < 4; ++k) Frame(100);
    ASSERT_NE(sea->GetBattleAreaEffect(), nullptr);
    EXPECT_EQ(effectDraws(), 0);
    GetGameOptions().SetSeaOption(CGameOptions::OCEAN_REFLECT, 3);
    Frame(100);
    EXPECT_GT(effectDraws(), 0);
    battle.Clear();
    GetGameOptions().SetSeaOption(CGameOptions::OCEAN_TYPE, 0);
}

// Drawn on OpenGL, a mine afloat shows in the reflection's picture where
// its mirror image at its water height lies for the scene's camera: its
// part above the water hangs upside down below the mirrored water line,
// and what lies below the water is cut away.
TEST_F(SeaScenePixelTest, AMineShowsInTheReflectionsPictureAtItsMirrorImage)
{
    CDXOcean* ocean = EnterSeaWithWaveReflection();
    ASSERT_NE(ocean, nullptr);
    IDirect3DDevice9* device = app->GetDevice().GetDevice();
    IDirect3DSurface9* surface = nullptr;
    ASSERT_EQ(ocean->GetReflectionTarget()->GetSurfaceLevel(0, &surface), D3D_OK);
    const std::uint32_t reflection = d3d9sim::ObjectId(surface);
    auto* recorder = d3d9sim::GetRecorder(device);
    recorder->SetCommandsEnabled(true);
    Frame();
    Frame();
    const d3d9test::Pixels before = d3d9test::ReadRenderTarget(device, surface);

    CSeaBattleState& battle = app->GetSeaBattle();
    battle.Start(5, 100);
    CMine& mine = app->GetBattles().mines.AddOrUpdateMine(7, 0, TRUE);
    mine.SetState(1);
    // Near the camera, which sails far behind the ship.
    const float at[4] = {300.0f, 0.0f, -11500.0f, 1.0f};
    mine.SetPosition(at);
    // It rises to float where the wave lifts the water: its upper half
    // stands above the cut.
    for (int i = 0; i < 100 && !(mine.GetPosition().y > mine.GetWaterHeight() - 1.0f); ++i) Frame(100);
    ASSERT_GT(mine.GetPosition().y, mine.GetWaterHeight() - 1.0f);
    Frame();
    const d3d9test::Pixels after = d3d9test::ReadRenderTarget(device, surface);
    surface->Release();
    d3d9test::KeepPng(after, "seascene_mine_reflection");

    // The scene camera's view and projection: those of the first 3D draw
    // after the reflection's.
    const SReflectionViews seen = ReflectionViews(recorder->Completed().back(), reflection);
    ASSERT_TRUE(seen.sceneSeen);
    const D3DXMATRIX& view = seen.scene;
    const D3DXMATRIX& projection = seen.projection;
    // The water line under the mine, which is its own mirror image, and
    // where the scene's camera sees it in a picture of the reflection's size.
    const D3DXVECTOR4 p = mine.GetPosition();
    const D3DXVECTOR4 image(p.x, mine.GetWaterHeight(), p.z, 1.0f);
    D3DXMATRIX viewProjection;
    D3DXMatrixMultiply(&viewProjection, &view, &projection);
    D3DXVECTOR4 clip;
    D3DXVec4Transform(&clip, &image, &viewProjection);
    ASSERT_GT(clip.w, 0.0f) << "the mine must lie before the camera";
    const float sx = (clip.x / clip.w + 1.0f) * 0.5f * static_cast<float>(after.width);
    const float sy = (1.0f - clip.y / clip.w) * 0.5f * static_cast<float>(after.height);
    ASSERT_GT(sx, 0.0f);
    ASSERT_LT(sx, static_cast<float>(after.width));
    ASSERT_GT(sy, 0.0f);
    ASSERT_LT(sy, static_cast<float>(after.height));
    const LONG cx = static_cast<LONG>(sx), cy = static_cast<LONG>(sy);
    const LONG r = static_cast<LONG>(after.width / 16);
    // The part above the water, turned over, hangs below its mirrored
    // water line: from that row down, not above it.
    const d3d9test::ChangedPixels changed =
        d3d9test::CountChangedPixels(before, after, RECT{cx - r, cy - 1, cx + r, cy + r});
    EXPECT_GT(changed.inside, 20) << "at " << cx << "," << cy;
    EXPECT_LT(changed.outside * 10, changed.inside) << "at " << cx << "," << cy;
    battle.Clear();
    GetGameOptions().SetSeaOption(CGameOptions::OCEAN_TYPE, 0);
}

// The spells' scripts move the sea camera and rock the ships: a camera
// sequence orbits the target's ship, a hold looks at it for the hold's
// time, a ship hit rocks the target's ship; without the player's camera
// flag the camera stays.
// The ships are built from their characters' ship bytes through the
// generated table and files; leaving the field lets every ship resource go.
TEST_F(SeaSceneTest, ShipsAreBuiltFromTheirShipBytesAndGoWithTheField)
{
    CSeaScene* sea = EnterSea();
    ASSERT_NE(sea, nullptr);
    CGameCore& core = app->GetGameCore();
    CRyCharacter* own = SailingOwn();
    core.RebuildShipModel(own);
    auto* ownShip = dynamic_cast<CRyShipModel*>(own->GetShipModel());
    ASSERT_NE(ownShip, nullptr);
    // The own ship is set up with synchronous loads: all there at once.
    EXPECT_TRUE(ownShip->IsLoaded());
    EXPECT_EQ(ownShip->GetShipType(), 1u);
    EXPECT_EQ(ownShip->GetSailCount(), 2);
    EXPECT_EQ(ownShip->GetFlagCount(), 1);
    EXPECT_NE(ownShip->GetWaterLineModel(), nullptr);
    core.AddCharacter(88);
    auto* other = dynamic_cast<CRyCharacter*>(core.FindCharacter(88));
    ASSERT_NE(other, nullptr);
    other->AddStateFlags(0x3F);
    other->m_vPosition[0] = 8000.0f;
    SailTheSampleShip(other);
    core.RebuildShipModel(other);
    auto* otherShip = dynamic_cast<CRyShipModel*>(other->GetShipModel());
    ASSERT_NE(otherShip, nullptr);
    for (int i = 0; i < 10 && !(otherShip->IsLoaded() && otherShip->GetSailCount() == 2); ++i) Frame();
    EXPECT_TRUE(otherShip->IsLoaded());
    EXPECT_EQ(otherShip->GetSailCount(), 2);
    const DWORD hull = SHIP_MODEL_KEY + datagen::kShipHullModel;
    const DWORD sail = SHIP_MODEL_KEY + datagen::kShipSailModelFirst;
    EXPECT_NE(app->GetResourceManager().PeekResource(1, hull), nullptr);
    GetMainFrame()->RequestScene(11, 0);
    Frame();
    for (DWORD key : {hull, sail})
        EXPECT_EQ(app->GetResourceManager().PeekResource(1, key), nullptr) << std::hex << key;
}

TEST_F(SeaSceneTest, SpellScriptsMoveTheCameraAndRockTheTargetShip)
{
    CSeaScene* sea = EnterSea();
    ASSERT_NE(sea, nullptr);
    CGameCore& core = app->GetGameCore();
    core.RebuildShipModel(SailingOwn());
    core.AddCharacter(88);
    auto* other = dynamic_cast<CRyCharacter*>(core.FindCharacter(88));
    ASSERT_NE(other, nullptr);
    other->AddStateFlags(0x3F);
    other->m_vPosition[0] = 20000.0f;
    core.RebuildShipModel(other);
    auto* ship = dynamic_cast<CRyShipModel*>(other->GetShipModel());
    ASSERT_NE(ship, nullptr);
    CClientFlags& flags = app->GetDataContext().GetClientFlags();
    flags.Set(0x80, TRUE);
    CSeaSceneCamera* camera = sea->GetSeaCamera();

    // Row 123: a camera sequence at once.
    GetMagicManager().Add(88, 123, 0, 0, 0, 0);
    Frame();
    EXPECT_EQ(camera->GetMoveKind(), CSeaSceneCamera::MOVE_ORBIT);
    EXPECT_FLOAT_EQ(camera->GetMoveTimeLeft(), CSeaSceneCamera::kOrbitSeconds);
    // Row 116: a two-second hold at once, the hit a second later.
    GetMagicManager().Add(88, 116, 0, 1, 0, 0);
    Frame();
    EXPECT_EQ(camera->GetMoveKind(), CSeaSceneCamera::MOVE_LOOK_AT);
    EXPECT_FLOAT_EQ(camera->GetMoveTimeLeft(), 2.0f);
    // The hit pushes the ship's pitch rate (no roll from an x push).
    const float pitchRate = ship->GetFloatState().rates.x;
    Frame(1000);
    EXPECT_GT(std::fabs(ship->GetFloatState().rates.x - pitchRate), 0.0f);

    flags.Set(0x80, FALSE);
    camera->SetAngles(D3DXVECTOR4(-0.2f, 0.0f, 0.0f, 0.0f), FALSE);
    ASSERT_FALSE(camera->IsTimedMoveRunning());
    GetMagicManager().Add(88, 123, 0, 0, 0, 0);
    Frame();
    EXPECT_FALSE(camera->IsTimedMoveRunning());
}

// Nearest first, only "visible_model" ships are drawn (at least ten),
// beyond that only the own ship and the ships of a running sea battle (or,
// without one, of the battle the player watches); of the drawn ones the
// first "tex_model" and those keep their detail.
TEST_F(SeaSceneTest, ShipsBeyondTheModelLimitsAreLeftOutOrReduced)
{
    CGameOptions& options = GetGameOptions();
    const int visible = options.GetVisibleModels(), textured = options.GetTexturedModels();
    CSeaScene* sea = EnterSea();
    ASSERT_NE(sea, nullptr);
    CGameCore& core = app->GetGameCore();
    CRyCharacter* own = SailingOwn();
    core.RebuildShipModel(own);
    auto* ownShip = dynamic_cast<CRyShipModel*>(own->GetShipModel());
    ASSERT_NE(ownShip, nullptr);
    // A sea battle in which only the farthest ship takes part; the others
    // stay drawable by the player's flag.
    app->GetDataContext().GetClientFlags().Set(4, TRUE);
    CSeaBattleState& battle = app->GetSeaBattle();
    battle.Start(1, 100);
    battle.AddToOpposingSide(111);
    // Twelve ships ahead of the camera, each farther than the one before.
    Frame();
    const D3DXVECTOR4 eye = sea->GetSeaCamera()->GetEye(), target = sea->GetSeaCamera()->GetTarget();
    const float dx = target.x - eye.x, dz = target.z - eye.z, length = std::sqrt(dx * dx + dz * dz);
    ASSERT_GT(length, 0.0f);
    std::vector<CRyShipModel*> ships;
    for (int i = 0; i < 12; ++i) {
        core.AddCharacter(100 + i);
        auto* other = dynamic_cast<CRyCharacter*>(core.FindCharacter(100 + i));
        ASSERT_NE(other, nullptr);
        other->AddStateFlags(0x3F);
        const float ahead = 10000.0f + 5000.0f * float(i);
        other->m_vPosition[0] = target.x + dx / length * ahead;
        other->m_vPosition[2] = target.z + dz / length * ahead;
        core.RebuildShipModel(other);
        ships.push_back(dynamic_cast<CRyShipModel*>(other->GetShipModel()));
        ASSERT_NE(ships.back(), nullptr);
    }
    struct Case {
        int visible, textured;
        bool shown[12], reduced[12];
    } cases[] = {
        // The own ship and nine others; the battle's ship beyond the limit.
        {10, 10, {1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 1}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        // All drawn; the tenth and eleventh other ship lose detail.
        {12, 10, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0}},
        // Option values below ten count as ten.
        {3, 2, {1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 1}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        options.SetVisibleModels(c.visible);
        options.SetTexturedModels(c.textured);
        Frame();
        EXPECT_TRUE(ownShip->IsActive());
        EXPECT_EQ(ownShip->GetRigMode(), 0);
        for (int i = 0; i < 12; ++i) {
            EXPECT_EQ(ships[i]->IsActive(), c.shown[i] ? TRUE : FALSE) << c.visible << " ship " << i;
            if (c.shown[i]) {
                EXPECT_EQ(ships[i]->GetRigMode(), c.reduced[i] ? 1 : 0) << c.textured << " " << i;
            }
        }
    }
    // Without a battle of its own the player watches one, in which the
    // farthest ship fights: it stays drawn. (The watched target is the own
    // character here, a target the controller keeps wherever the others
    // sail.)
    battle.Clear();
    const DWORD ownId = DWORD(own->GetId());
    GetCommandController()->SetTarget({SCommandTarget::KIND_CHARACTER, ownId});
    CNotifyOtherBattle watched;
    watched.m_dwBattleID = ownId;
    watched.m_dwValue = DWORD(core.GetNextFieldId());
    watched.m_arrSide[0].Add(ownId);
    watched.m_arrSide[1].Add(111);
    GetBattleTargetInfo().Set(watched);
    options.SetVisibleModels(10);
    Frame();
    ASSERT_EQ(GetBattleTargetInfo().GetTargetId(), LONG(ownId));
    EXPECT_FALSE(ships[9]->IsActive());
    EXPECT_FALSE(ships[10]->IsActive());
    EXPECT_TRUE(ships[11]->IsActive());
    options.SetVisibleModels(visible);
    options.SetTexturedModels(textured);
}

// The running client at sea on the simple wave ocean: the own ship rises
// and tilts with the waves under it; the server's notices turn its sails
// (sail direction), change its flag's motions (a wind level in another
// band) and send it down (the listing trouble bit); only the own ship creaks.
TEST_F(SeaSceneTest, ShipsFloatOnTheWavesAndFollowTheServersNotices)
{
    GetGameOptions().SetSeaOption(CGameOptions::OCEAN_TYPE, 1);
    GetGameOptions().ApplyOceanOptions(app->GetDevice());
    CRyCharacter* own = SailingOwn();
    own->SetSailSetting(4);
    // Sailing on no course of the server's: the test moves it.
    own->SetSailingState(0);
    CSeaScene* sea = EnterSea();
    ASSERT_NE(sea, nullptr);
    ASSERT_NE(dynamic_cast<CDXSimpleWaveOcean*>(sea->GetOcean()), nullptr);
    CGameCore& core = app->GetGameCore();
    core.RebuildShipModel(own);
    auto* ship = dynamic_cast<CRyShipModel*>(own->GetShipModel());
    ASSERT_NE(ship, nullptr);
    ASSERT_EQ(ship->GetFlagCount(), 1);
    // Another ship beside it, running fast.
    core.AddCharacter(88);
    auto* other = dynamic_cast<CRyCharacter*>(core.FindCharacter(88));
    ASSERT_NE(other, nullptr);
    other->AddStateFlags(0x3F);
    SailTheSampleShip(other);
    core.RebuildShipModel(other);
    ASSERT_NE(other->GetShipModel(), nullptr);
    ASSERT_NE(fieldServer, nullptr);
    auto push = [&](const testserver::Bytes& message, const std::function<bool()>& done) {
        ASSERT_TRUE(PushNotice(message, done));
    };
    // The sea's banks, as an open-sea area of the map chooses them.
    GetSoundSystem().SelectSeaBanks(FALSE);
    ASSERT_EQ(HeldBanks()[1], 6);
    // The own ship moves at 1200 units a second, the other at 6000. The
    // creaks each frame asks for, and whether the engine plays one.
    float x = 0.0f;
    std::vector<int> creaks;
    bool creaking = false;
    const auto isCreak = [](int id) { return id >= 262 && id <= 267; };
    auto sail = [&](int frames, std::vector<float>* heights, float* tilt) {
        for (int i = 0; i < frames; ++i) {
            x += 60.0f;
            own->m_vPosition[0] = x;
            other->m_vPosition[0] = x * 5.0f;
            other->m_vPosition[2] = 3000.0f;
            Frame(50);
            // Heard where the own character is.
            for (const SQueuedSound& q : QueuedSounds())
                if (isCreak(q.id))
                    creaks.push_back(q.positioned && std::fabs(q.x - own->m_vPosition[0]) < 1.0f &&
                                             std::fabs(q.z - own->m_vPosition[2]) < 1.0f
                                         ? q.id
                                         : -q.id);
            for (const CVwbSndMan::SSoundView& v : GetSoundSystem().GetEffects().GetEngine().GetActiveSounds())
                creaking = creaking || (v.state != 0 && isCreak(v.slot << 8 | v.index));
            const D3DXMATRIX& w = ship->GetWorldMatrix();
            if (heights) heights->push_back(w._42);
            if (tilt) *tilt = std::max(*tilt, std::max(std::fabs(w._12), std::fabs(w._32)));
        }
    };
    // Afloat on the waves: it rises and falls and tilts.
    std::vector<float> heights;
    float tilt = 0.0f;
    sail(80, &heights, &tilt);
    const auto [low, high] = std::minmax_element(heights.begin() + 20, heights.end());
    EXPECT_GT(*high - *low, 5.0f);
    EXPECT_GT(tilt, 1e-3f);
    EXPECT_LT(tilt, std::sin(0.5f) + 1e-3f);

    // The sail direction notice (101/33): the square sail's yard turns to
    // a sixth of -(6 x 45 + 22.5 - 360) degrees.
    const float before = ship->GetSail(0).GetYardAngle();
    push({0x65, 0x21, 0x06}, [&] { return own->GetSailAngle() == 6; });
    sail(60, nullptr, nullptr);
    const float yard = 67.5f * 3.14159265f / 180.0f / 6.0f;
    EXPECT_GT(ship->GetSail(0).GetYardAngle() - before, 0.05f);
    EXPECT_NEAR(ship->GetSail(0).GetYardAngle(), yard, 0.05f);

    // A wind level of 3, then 9 (101/10, field 13): from the light and
    // medium motions to the medium and strong ones.
    auto wind = [&](BYTE level) {
        push({0x65, 0x0A, 0x00, 0x00, 0x00, 0x4D, 0x00, 0x00, 0x20, 0x00, 0x01, level},
             [&] { return own->GetWindForce() == level; });
        sail(2, nullptr, nullptr);
        const SMotionTrack& a = ship->GetFlag(0).GetFlagController().GetSlotA();
        return a.motion ? a.motion->GetId() : 0;
    };
    EXPECT_EQ(wind(3), SHIP_MOTION_KEY + datagen::kShipFlagMotion);
    EXPECT_EQ(wind(9), SHIP_MOTION_KEY + datagen::kShipFlagMotionMedium);

    // The listing bit of the trouble notice (101/12): the ship goes down.
    const float afloat = std::accumulate(heights.begin() + 20, heights.end(), 0.0f) / float(heights.size() - 20);
    push({0x65, 0x0C, 0x00, 0x00, 0x00, 0x4D, 0x00, 0x00, 0x00, 0x40}, [&] { return own->GetPackedWord() == 0x40; });
    std::vector<float> sinking;
    sail(200, &sinking, nullptr);
    EXPECT_GT(ship->GetSinkLevel(), 0.5f);
    const float down = std::accumulate(sinking.end() - 40, sinking.end(), 0.0f) / 40.0f;
    EXPECT_LT(down, afloat - 100.0f);

    // Creaks: the own ship's slow pair only, at the own character, and the
    // engine plays them.
    for (int id : creaks) EXPECT_TRUE(id == 262 || id == 263) << id;
    EXPECT_GE(creaks.size(), 3u);
    EXPECT_TRUE(creaking);
}

}  // namespace
