// The shipyard in the running client, against the test game server: the
// shipwright's command that asks for the ship-building offer and the window its record
// opens, holding the kinds that can be built.
#include <unistd.h>

#include <string>

#include "app_fixture.h"
#include "data/gamecore.h"
#include "game/model/commandcontroller.h"
#include "game/model/commandwindowfactory.h"
#include "game/model/newship.h"
#include "net/tern/tern_tcp.h"
#include "text_tables.h"
#include "testserver.h"

namespace {

constexpr DWORD kShipwright = 0x01000002;
constexpr DWORD kOwn = 0x01000001;

// The id of the one ship kind of the generated tree.
int GeneratedShipKind()
{
    const auto& schemas = datagen::StaticTableSchemas();
    for (std::size_t i = 0; i < schemas.size(); ++i)
        if (std::string(schemas[i].name) == "ShipKind") return int(datagen::SampleStaticTables()[i].at(0).id);
    return -1;
}

class ShipyardAppTest : public AppTest {
protected:
    CCommandController& Controller() { return *GetCommandController(); }
    testserver::CTestGameServer server;

    void TearDown() override
    {
        if (app && app->GetGameSocket()) app->GetGameSocket()->Close();
        server.Stop();
        AppTest::TearDown();
    }
    template <class Done>
    bool PollUntil(Done done)
    {
        CRySocket& sock = *app->GetGameSocket();
        for (int i = 0; i < 3000 && !done(); ++i) {
            sock.Flush();
            sock.Poll(1);
            usleep(1000);
        }
        return done();
    }
};

TEST_F(ShipyardAppTest, TheBuildOfferOpensTheShipyardWithItsShips)
{
    const int kind = GeneratedShipKind();
    ASSERT_GT(kind, 0);
    ASSERT_LT(kind, 256);
    char kindByte[3];
    std::snprintf(kindByte, sizeof kindByte, "%02X", kind);
    // The talk answers offer the shipwright's command 40; its request (17/1)
    // gets the window record of type 5: money 10000, build count 2, capacity 10,
    // levels 3, 4, 5; the kinds of the generated tree and 0xEE (not in the
    // table); one material (1, 90 %, 110 %, price rate 300).
    const std::string script =
        "on 10/62 : 6D 01 00 01 00 00 02 01 00 28 00 ; 0A 3E {serial} 00 01 01 00 00 03\n"
        "on 17/1 : 6D 03 {serial} 00 01 00 00 02 00 05"
        " 00 00 27 10 02 0A 03 04 05 02 00 00 00 " +
        std::string(kindByte) + " 00 00 00 EE 00 01 01 5A 6E 01 2C\n";

    if (!tern_is_initialized()) {
        ASSERT_EQ(tern_initialize(nullptr), 0);
    }
    Start();
    GetMainFrame()->RequestScene(11, 0);
    Frame();
    app->GetGameCore().FindOrCreateCharacter(int(kShipwright));
    app->GetGameCore().GetMyCharacter()->SetId(int(kOwn));
    std::string error;
    ASSERT_TRUE(server.LoadScript(script, &error)) << error;
    ASSERT_TRUE(server.Start());
    CRySocket& sock = *app->GetGameSocket();
    ASSERT_EQ(sock.Connect("127.0.0.1", server.Port(), CVESKOnlineGameBaseSocket::MODE_GAME), 0);
    ASSERT_TRUE(PollUntil([&] { return sock.IsConnectedNotified() && server.HasClient(); }));

    ASSERT_EQ(Controller().TalkTo(kShipwright, TRUE), 1);
    ASSERT_TRUE(PollUntil([&] { return !Controller().IsWaiting(); }));
    ASSERT_NE(Controller().FindRequestButtonInfo(40), nullptr);
    Controller().OnCommandButton(40);
    const testserver::Bytes* request = nullptr;
    ASSERT_TRUE(PollUntil([&] {
        for (const auto& m : server.Messages())
            if (m[0] == 17 && m[1] == 1) request = &m;
        return request != nullptr;
    }));
    EXPECT_EQ((*request)[3], 40);

    // The shipyard's window opens with the candidates named by the ship
    // kind table; the money and levels stay with the player.
    ASSERT_TRUE(PollUntil([&] { return Controller().FindWindow(30044) != nullptr; }));
    auto* window = dynamic_cast<CLeastCommandWindow*>(Controller().FindWindow(30044));
    ASSERT_NE(window, nullptr);
    EXPECT_STREQ(window->GetWindowClassName(), "CNewShipWindow");
    EXPECT_EQ(window->GetInit().titleImage, 36);
    EXPECT_EQ(window->GetInit().titleText, 3711);
    const auto* data = std::any_cast<CNewShipData>(&window->GetInit().record);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->GetBuildCount(), 2u);
    EXPECT_EQ(data->GetCapacityPercent(), 10u);
    ASSERT_EQ(data->GetCandidates().GetSize(), 2);
    EXPECT_EQ(data->GetCandidates()[0].GetShipType(), kind);
    EXPECT_EQ(std::u16string(data->GetCandidates()[0].GetName()), u"ShipKind");
    EXPECT_EQ(data->GetCandidates()[1].GetShipType(), 0xEE);
    EXPECT_EQ(std::u16string(data->GetCandidates()[1].GetName()), u"");
    ASSERT_EQ(data->GetMaterials().GetSize(), 1);
    EXPECT_EQ(data->GetMaterials()[0].GetDurabilityRate(), 90);
    EXPECT_EQ(data->GetMaterials()[0].GetPriceRate(), 300);
    const CCoreCharacter* own = app->GetGameCore().GetMyCharacter();
    EXPECT_EQ(own->GetMoney(), 10000);
    EXPECT_EQ(own->m_values.dwLevel[0], 3u);
    EXPECT_EQ(own->m_values.dwLevel[2], 5u);
    EXPECT_EQ(Controller().GetCommandCode(), 5);
}

}  // namespace
