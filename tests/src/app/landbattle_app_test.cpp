// A whole land battle in the running client in the generated town, run by
// the test game server's battle script (tools/testserver/landbattle.txt):
// the pushed start announces the own character and its opponent and selects
// the opponent (the target request reaches the server); the own blow shows
// its number at once and the damage number and the life a second later; the
// opponent's counter fells the own character, whose death window darkens
// the screen, moves it to its respawn point and fades back; the own
// character's leave ends the battle and clears its members and panel.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "accessory_probe.h"
#include "app/ryonlineapp.h"
#include "data/clientflags.h"
#include "data/gamecore.h"
#include "game/battle/landbattledelay.h"
#include "game/model/landbattlemembers.h"
#include "game_server_fixture.h"
#include "hud/hudmanagers.h"
#include "hud/overlays/accessorymanager.h"
#include "hud/parts/operationparts.h"
#include "world/battle/landbattledeath.h"
#include "world/characters/rycharacter.h"

namespace landbattle_road {

constexpr int kOwn = 0x01000001;
constexpr int kFoe = 0x01000002;

std::string BattleScript()
{
    // Beside the login road's script.
    const std::filesystem::path path = std::filesystem::path(RYO_ROAD_SCRIPT).parent_path() / "landbattle.txt";
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The land battle panel while the HUD's own is not there: it counts the
// commands it is sent.
class PanelProbe final : public COperationParts {
public:
    using COperationParts::COperationParts;
    void Draw() override {}
    void Update(float) override {}
    void OnActivateApp(BOOL) override {}
    void OnScreenSizeChange() override {}
    BOOL IsMouseEnabled() override { return FALSE; }
    int OnCommand(unsigned command, LONG_PTR) override
    {
        ++s_commands[command < 8 ? command : 7];
        return 0;
    }
    static inline int s_commands[8] = {};
};

class LandBattleRoadTest : public GameServerAppTest {
protected:
    CRyCharacter* Fighter(int id, float x)
    {
        CGameCore& core = app->GetGameCore();
        auto* chara = dynamic_cast<CRyCharacter*>(id == kOwn ? core.GetMyCharacter() : core.FindOrCreateCharacter(id));
        if (!chara) return nullptr;
        chara->AddStateFlags(0x3F);
        chara->m_vPosition[0] = x;
        return chara;
    }
    // The number plates popped so far (the pop plates' command 0).
    static int NumberPops()
    {
        int n = 0;
        for (const auto& c : apptest::CProbeAccessory::Record().commands) n += c.command == 0;
        return n;
    }
};

TEST_F(LandBattleRoadTest, TheScriptedBattleAnnouncesStrikesFellsRespawnsAndEnds)
{
    GetAccessoryManager().SetFactory(ACCESSORY_PLATE_POP, &apptest::CProbeAccessory::Make);
    apptest::CProbeAccessory::Record() = {};
    GetOperationManager().SetCreator(PARTS_LAND_BATTLE, [](IOperationScene* scene) -> std::unique_ptr<COperationParts> {
        return std::make_unique<PanelProbe>(scene);
    });
    Connect(BattleScript());
    CGameCore& core = app->GetGameCore();
    core.GetMyCharacter()->SetId(kOwn);
    ASSERT_NE(EnterField(11), nullptr);
    CRyCharacter* own = Fighter(kOwn, 0.0f);
    CRyCharacter* foe = Fighter(kFoe, 200.0f);
    ASSERT_NE(own, nullptr);
    ASSERT_NE(foe, nullptr);
    const DWORD savedFlags = GetClientFlags().GetFlags();
    GetClientFlags().Set(128, TRUE);

    // The start: both announced, the opponent selected and asked for.
    CLandBattleMembers& members = app->GetLandBattle();
    ASSERT_TRUE(PlayUntil([&] { return members.IsActive() == TRUE; }));
    EXPECT_EQ(members.GetBattleId(), 5);
    EXPECT_EQ(members.GetSlotId(0), kOwn);
    EXPECT_EQ(members.GetSlotId(CLandBattleMembers::OWN_SLOTS), kFoe);
    EXPECT_EQ(members.GetCurrentLife(kOwn), 75);
    EXPECT_EQ(members.GetCurrentLife(kFoe), 100);
    EXPECT_EQ(members.GetParticipation(), 1);
    EXPECT_EQ(CLandBattleTargets(members).GetSelectedTarget(), kFoe);
    ASSERT_TRUE(PlayUntil([&] { return ReceivedMessage(18, 5); }));
    EXPECT_NE(GetOperationManager().GetPart(PARTS_LAND_BATTLE), nullptr);

    // The blow: its number at once, the damage number and the life after a
    // second.
    CLandBattleDelayCmdManager& delays = app->GetBattles().landDelays;
    const int popsBefore = NumberPops();
    ASSERT_TRUE(PlayUntil([&] { return delays.GetCount() > 0; }));
    const DWORD struck = clock.Now();
    EXPECT_EQ(NumberPops(), popsBefore + 1);
    EXPECT_EQ(members.GetCurrentLife(kFoe), 100);
    ASSERT_TRUE(PlayUntil([&] { return members.GetCurrentLife(kFoe) == 75; }));
    EXPECT_GE(clock.Now() - struck, 1000u);
    EXPECT_LE(clock.Now() - struck, 1300u);
    EXPECT_EQ(NumberPops(), popsBefore + 2);

    // The fall: the death window darkens the screen, the own character goes
    // to its respawn point at the black, and the picture comes back.
    CLandBattleWindowHolder& death = GetLandBattleWindowHolder();
    ASSERT_TRUE(PlayUntil([&] { return death.GetFlag() == TRUE; }));
    EXPECT_EQ(members.GetMemberState(kOwn), CLandBattleMembers::STATE_DEAD);
    EXPECT_TRUE(death.GetWindow().HasParentOrChild());
    ASSERT_TRUE(PlayUntil([&] { return members.GetParticipation() == 0; }));
    EXPECT_EQ(own->m_vPosition[0], 10.0f);
    EXPECT_EQ(own->m_vPosition[2], 20.0f);
    EXPECT_EQ(own->m_nPose, 0);
    ASSERT_TRUE(PlayUntil([&] { return death.GetFlag() == FALSE; }));
    EXPECT_FALSE(death.GetWindow().HasParentOrChild());

    // The end: the members and the panel go, and the queue runs dry.
    ASSERT_TRUE(PlayUntil([&] { return members.IsActive() == FALSE; }));
    EXPECT_EQ(members.GetSlotId(0), 0);
    EXPECT_EQ(members.GetSlotId(CLandBattleMembers::OWN_SLOTS), 0);
    EXPECT_EQ(GetOperationManager().GetPart(PARTS_LAND_BATTLE), nullptr);
    ASSERT_TRUE(PlayUntil([&] { return delays.GetCount() == 0; }));
    GetClientFlags().SetFlags(savedFlags);
}

}  // namespace landbattle_road
