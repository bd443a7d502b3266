// The sea's sky and weather in the running client, told by the test game
// server: the own character's sea status brings the night (its time of
// day), the sky shows the dome, the stars and, where the player looks, the
// moon; a condition notice brings a storm, which hides stars and moon and
// brings the rain, and the storm's spray after 25 s; a lost device
// rebuilds every buffer of the sky.
#include <unistd.h>

#include <cmath>
#include <string>

#include "d3d9/d3d9_sim.h"
#include "engine3d/core/light.h"
#include "game_server_fixture.h"
#include "scenes/seascene.h"
#include "world/characters/rycharacter.h"
#include "world/sea/fallparticle.h"
#include "world/sea/skymanager.h"
#include "world/sea/stormparticle.h"
#include "world/sea/sunmoon.h"

namespace {

using testsupport::Hex;

constexpr int kSeaWeatherOwn = 0x01000010;

// The own character's full sea status (10/46): its time of day 135 s into
// the 180 s day (three quarters: night), fair weather (condition 0).
const char kSeaWeatherScript[] =
    "on 10/46 : 0A 2E {serial} 00 01 01 00 00 10 00 00 00 01 00 00 00 87 00 00 00 00 3E 8F A4 05 00 0F FC 07 "
    "00 01 00 02 00 03 00 04 00 05 00 06 00 05 00 08 09 D3 01 00 02 03 00 00 00 00 00 07 00 00 00 06 8B FF\n";

class SeaWeatherTest : public GameServerAppTest {
protected:
    template <class F>
    bool PlayUntil(F done, DWORD ms = 50)
    {
        for (int i = 0; i < 1500; ++i) {
            if (done()) return true;
            Frame(ms);
            app->StepNetwork();
            Pump();
            usleep(1000);
        }
        return done();
    }
    // The draws of the last recorded frame of a primitive type.
    int Draws(D3DPRIMITIVETYPE type)
    {
        auto* recorder = d3d9sim::GetRecorder(app->GetDevice().GetDevice());
        if (!recorder || recorder->Completed().empty()) return -1;
        int n = 0;
        for (const d3d9sim::DrawRecord& draw : recorder->Completed().back().draws) n += draw.type == type;
        return n;
    }
};

TEST_F(SeaWeatherTest, TheServersNightAndStormReachTheSky)
{
    Connect(kSeaWeatherScript);
    CGameCore& core = app->GetGameCore();
    core.GetMyCharacter()->SetId(kSeaWeatherOwn);
    core.AddCharacter(kSeaWeatherOwn);
    auto* own = dynamic_cast<CRyCharacter*>(core.GetMyCharacter());
    ASSERT_NE(own, nullptr);
    ASSERT_EQ(core.FindCharacter(kSeaWeatherOwn), own);
    // Identity, state and ship look are here; the sea status is asked for.
    own->AddStateFlags(CHARA_STATE_ACTIVE | CHARA_STATE_LOADED | CRyCharacter::HasBit(CRyCharacter::KIND_IDENTITY) |
                       CRyCharacter::HasBit(CRyCharacter::KIND_STATE) |
                       CRyCharacter::HasBit(CRyCharacter::KIND_SHIP_LOOK));
    app->GetMap().SetCurrentField(100);
    core.SetCurrentAreaKind(0);
    auto* sea = dynamic_cast<CSeaScene*>(EnterField(12));
    ASSERT_NE(sea, nullptr);
    CSkyManager* sky = sea->GetSky();
    ASSERT_NE(sky, nullptr);
    d3d9sim::GetRecorder(app->GetDevice().GetDevice())->SetCommandsEnabled(true);

    // The sea status arrives: night.
    own->MarkNeeded(CRyCharacter::KIND_SEA_STATUS);
    ASSERT_TRUE(PlayUntil([&] { return own->Has(CRyCharacter::KIND_SEA_STATUS); }));
    EXPECT_TRUE(ReceivedMessage(10, 46));
    Frame();
    EXPECT_GT(sky->GetTimeOfDay(), 0.6f);
    EXPECT_LT(sky->GetTimeOfDay(), 0.9f);
    EXPECT_EQ(sky->GetStormLevel(), 0.0f);
    // The dome's fan and the stars' points; no rain.
    EXPECT_GE(Draws(D3DPT_TRIANGLEFAN), 1);
    EXPECT_GE(Draws(D3DPT_POINTLIST), 1);
    EXPECT_EQ(Draws(D3DPT_LINELIST), 0);
    // The moon is up and lit.
    CMoon* moon = sky->GetMoon();
    ASSERT_NE(moon, nullptr);
    // The player turns the camera toward the moon: it shows, lit.
    const D3DXVECTOR4 moonAt = sky->GetMoonPosition();
    CSeaSceneCamera* camera = sea->GetSeaCamera();
    ASSERT_NE(camera, nullptr);
    camera->SetAngles(D3DXVECTOR4(camera->GetAngles().x, std::atan2(-moonAt.x, -moonAt.z), 0.0f, 0.0f), TRUE);
    Frame();
    EXPECT_TRUE(moon->IsVisible());
    EXPECT_GT(moon->GetColour().w, 0.1f);
    // The ocean's light is the sky's.
    CParallelLight light;
    sea->GetLight(light);
    D3DXVECTOR4 toward;
    sky->GetLightDirection(toward);
    EXPECT_FLOAT_EQ(light.direction.x, toward.x);
    EXPECT_FLOAT_EQ(light.direction.y, toward.y);
    EXPECT_FLOAT_EQ(light.direction.z, toward.z);

    // A condition notice (101/10, field 17): a heavy storm in the middle
    // cell (weather 4).
    ASSERT_TRUE(server.Push({Hex("65 0A 01 00 00 10 00 02 00 00 04 00 40 00 00")}));
    ASSERT_TRUE(PlayUntil([&] { return own->GetWeatherCondition() == 4; }));
    ASSERT_TRUE(PlayUntil([&] { return sky->GetStormLevel() >= 2.0f; }, 200));
    CStormParticle* spray = sea->GetStorm();
    ASSERT_NE(spray, nullptr);
    EXPECT_EQ(spray->GetLevel(), 0.0f) << "the spray waits";
    Frame();
    EXPECT_EQ(Draws(D3DPT_POINTLIST), 0) << "the storm hides the stars";
    EXPECT_EQ(moon->GetColour().w, 0.0f) << "and the moon";
    EXPECT_GE(Draws(D3DPT_LINELIST), 1) << "it rains";
    // After 25 s of storm the spray rises.
    for (int i = 0; i < 60; ++i) Frame(500);
    EXPECT_GT(spray->GetLevel(), 0.0f);

    // A lost device: the sky's buffers are made again and it draws on.
    IDirect3DDevice9* device = app->GetDevice().GetDevice();
    d3d9sim::LoseDevice(device, 1);
    Frame();
    Frame();
    ASSERT_EQ(device->TestCooperativeLevel(), D3D_OK);
    Frame();
    EXPECT_GE(Draws(D3DPT_TRIANGLEFAN), 1);
    EXPECT_GE(Draws(D3DPT_LINELIST), 1);
}

}  // namespace
