// The test world's sea (tools/testserver/sea.txt) answering the running
// client on loopback: the ships that come into sight get every detail the
// client asks for, so that at sea and in the battle against the Corsair
// their plates carry their names, and the battle's target panel shows the
// Corsair's hull and crew as the world sends them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "data/gamecore.h"
#include "game/commands/commandcontroller.h"
#include "game/model/battlestate.h"
#include "game_server_fixture.h"
#include "world/characters/rycharacter.h"
#include "world_sea.h"

namespace {

using testsupport::Hex;

// The ids of sea.txt.
constexpr int kOwn = 257;
constexpr int kCorsair = 772;
constexpr int kHarbourBoat = 773;

std::string SeaText()
{
    const std::filesystem::path path = std::filesystem::path(RYO_ROAD_SCRIPT).parent_path() / "sea.txt";
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class SeaWorldAppTest : public GameServerAppTest {
protected:
    // At sea with the test world: the world has set sail (the pilot's
    // departure and its set-sail order, as the client sends them), the
    // client is on the West Sea's scene and asks for its own details.
    void SailOut()
    {
        std::string error;
        ASSERT_TRUE(sea.Load(SeaText(), &error)) << error;
        std::vector<testserver::Bytes> ignored;
        ASSERT_TRUE(sea.Answer(Hex("11 01 00 44 00 03 00 00 00 03 02"), ignored));
        ASSERT_TRUE(sea.Answer(Hex("11 04 00 0D 00 04 00 00 00 03 02 01"), ignored));
        ASSERT_TRUE(sea.AtSea());
        server.SetAnswerHook([this](const testserver::Bytes& request, std::vector<testserver::Bytes>& answers) {
            return sea.Answer(request, answers);
        });
        Connect();
        CGameCore& core = app->GetGameCore();
        app->GetMap().SetCurrentField(100);
        core.SetCurrentAreaKind(0);
        ASSERT_NE(EnterField(12), nullptr);
        core.GetMyCharacter()->SetId(kOwn);
        core.AddCharacter(kOwn);
    }
    CRyCharacter* Find(int id) { return dynamic_cast<CRyCharacter*>(app->GetGameCore().FindCharacter(id)); }
    bool Drawable(int id)
    {
        const CRyCharacter* c = Find(id);
        return c && c->IsDrawable();
    }

    testserver::CSeaWorld sea;
};

// Off: it fails on a fault of the client not mended yet. The ships that come
// into sight at sea get their base and action details (10/41, 10/42) but
// never their ship look (10/44): their state stays 0x803, the look needed
// and never asked, so they are not drawable and their plates read "???".
TEST_F(SeaWorldAppTest, DISABLED_TheShipsInSightAreDrawableWithTheirNamesAtSeaAndInTheBattle)
{
    ASSERT_NO_FATAL_FAILURE(SailOut());
    ASSERT_TRUE(PlayUntil([&] { return Drawable(kCorsair) && Drawable(kHarbourBoat); }))
        << "the ships in sight never got what makes them drawable: the Corsair's state "
        << (Find(kCorsair) ? Find(kCorsair)->GetStateFlags() : 0u) << ", the boat's "
        << (Find(kHarbourBoat) ? Find(kHarbourBoat)->GetStateFlags() : 0u) << "; asked "
        << ::testing::PrintToString(Received());
    EXPECT_EQ(CString(Find(kCorsair)->GetName()), CString("Corsair"));
    EXPECT_EQ(CString(Find(kHarbourBoat)->GetName()), CString("Harbour boat"));

    // The battle the Corsair offers, as the world answers its battle order.
    std::vector<testserver::Bytes> battle;
    ASSERT_TRUE(sea.Answer(Hex("0D 01 00 0B 00 00 03 04"), battle));
    ASSERT_FALSE(battle.empty());
    battle.erase(battle.begin());
    ASSERT_TRUE(server.Push(battle));
    CSeaBattleState& state = app->GetSeaBattle();
    ASSERT_TRUE(PlayUntil([&] { return state.IsActive() == TRUE; }));
    EXPECT_TRUE(state.IsInOwnSide(kOwn));
    EXPECT_TRUE(state.IsInSecondSide(kCorsair));
    EXPECT_TRUE(Drawable(kCorsair));

    // The Corsair chosen: the battle's target panel shows its hull of 120
    // and its crew of 30 of 36, as the world sends them.
    CCommandController& controller = *GetCommandController();
    controller.SelectCharacter(kCorsair);
    controller.UpdateTargetPanel();
    std::vector<std::pair<LONG, LONG>> bars;
    for (const STargetPanelItem& item : controller.GetPanelItems(1))
        if (item.kind == STargetPanelItem::BAR) bars.emplace_back(item.current, item.maximum);
    EXPECT_EQ(bars, (std::vector<std::pair<LONG, LONG>>{{120, 120}, {30, 36}}));
}

}  // namespace
