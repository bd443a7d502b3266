// The own cannon fire in the running client against the test game server:
// a pushed battle start, the own ship's cannons from the generated cannon
// table, and the fire order at the command target: the server receives
// 13/5 with the target, the count and the slots; the lock, the mark and
// the log line follow; the answering broadside leaves the lock's time
// without its target, a refusal clears it.
#include <algorithm>

#include "app/mainframe.h"
#include "app/ryonlineapp.h"
#include "game/commands/commandcontroller.h"
#include "accessory_probe.h"
#include "game_server_fixture.h"
#include "hud/hudmanagers.h"
#include "world/battle/battlelog.h"
#include "world/characters/charaworld.h"
#include "world/characters/rycharacter.h"

namespace {

using testsupport::Hex;

constexpr int kOwn = 0x01000001;
constexpr int kFoe = 0x01000002;
// The generated tables: a broadside culverin reaching 5000, a ship kind
// 2000 long forward and 800 across.
constexpr LONG kCulverin = 700002;
constexpr BYTE kShipKind = 2;

class BattleFireRoadTest : public GameServerAppTest {
protected:
    // The last fire request the server received, else empty.
    std::vector<BYTE> LastFire() const
    {
        std::vector<BYTE> last;
        for (const auto& m : server.Messages())
            if (m.size() > 1 && m[0] == 13 && m[1] == 5) last.assign(m.begin(), m.end());
        return last;
    }
};

TEST_F(BattleFireRoadTest, TheOwnFireReachesTheServerAndLocksUntilItIsAnswered)
{
    Connect();
    // A probe in place of the name plates hears the highlight.
    apptest::CProbeScene plates;
    GetAccessoryManager().SetFactory(ACCESSORY_PLATE_NAME, &apptest::CProbeAccessory::Make);
    GetAccessoryManager().Attach(&plates, 1u << ACCESSORY_PLATE_NAME);
    const size_t firstCommand = apptest::CProbeAccessory::Record().commands.size();
    CGameCore& core = app->GetGameCore();
    core.GetMyCharacter()->SetId(kOwn);
    // Battle 77: the own character on side 1, the foe on side 2.
    ASSERT_TRUE(
        server.Push({Hex("6A 01 00 00 00 4D 00 00 10 00 00 10 00 00 00 32 00 00 00 64 01 00 00 01 01 00 00 "
                         "02 00 02 01 00 00 01 10 01 00 00 02 20")}));
    ASSERT_TRUE(TickUntil([&] { return app->GetSeaBattle().IsActive() == TRUE; }));
    GetBattleLog().SetEnabled(TRUE);

    auto* own = dynamic_cast<CRyCharacter*>(core.FindOrCreateCharacter(kOwn));
    auto* foe = dynamic_cast<CRyCharacter*>(core.FindOrCreateCharacter(kFoe));
    ASSERT_NE(own, nullptr);
    ASSERT_NE(foe, nullptr);
    own->AddStateFlags(CHARA_STATE_ACTIVE | CHARA_STATE_LOADED);
    foe->AddStateFlags(CHARA_STATE_ACTIVE);
    own->m_values.byShipLook[0] = kShipKind;
    own->m_vHeading[0] = 0.0f;
    own->m_vHeading[2] = 1.0f;
    // Starboard, 3000 from the ship's side.
    foe->m_vPosition[0] = 3400.0f;
    app->GetSeaBattle().Ship(kOwn).cannons = {{0x31, kCulverin, 100}, {0x32, kCulverin, 40}, {0x33, kCulverin, 120}};
    GetCommandController()->SetTarget({SCommandTarget::KIND_CHARACTER, DWORD(kFoe)});
    ASSERT_TRUE(app->GetBattles().fire.CanFireAt(kFoe));

    GetCharaWorld()->FireAtCommandTarget();
    ASSERT_TRUE(TickUntil([&] { return !LastFire().empty(); }));
    // Its tail: the target, the count and the loaded cannons' slot bytes.
    const std::vector<BYTE> fire = LastFire();
    const std::vector<BYTE> tail = {0x01, 0x00, 0x00, 0x02, 2, 0x31, 0x33};
    ASSERT_GE(fire.size(), tail.size() + 2);
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), fire.end() - std::ptrdiff_t(tail.size())));
    EXPECT_EQ(app->GetSeaBattle().GetFireLockTarget(), kFoe);
    EXPECT_EQ(app->GetSeaBattle().GetFireLockTime(), 6000u);
    // The target's name plate is highlighted: command 0 with its id.
    const auto& commands = apptest::CProbeAccessory::Record().commands;
    EXPECT_TRUE(std::any_of(
        commands.begin() + long(firstCommand), commands.end(),
        [](const apptest::CProbeAccessory::SCommand& c) { return c.command == 0 && c.parameter == uintptr_t(kFoe); }));
    GetAccessoryManager().Detach(&plates);
    EXPECT_EQ(GetBattleLog().GetLines().size(), 1u);
    EXPECT_FALSE(app->GetBattles().fire.CanFireAt(kFoe));

    // The broadside of the own ship answers: 1000 ms without a target.
    ASSERT_TRUE(server.Push({Hex("6A 05 01 00 00 01 01 00 00 02 04 02 01 00 00 00")}));
    ASSERT_TRUE(TickUntil([&] { return app->GetSeaBattle().GetFireLockTarget() == 0; }));
    EXPECT_FALSE(app->GetSeaBattle().IsFireLocked());

    // Fired again and refused: the lock goes.
    GetCharaWorld()->FireAtCommandTarget();
    ASSERT_TRUE(app->GetSeaBattle().IsFireLocked());
    ASSERT_TRUE(server.Push({Hex("0D 05 00 07 FF FE")}));
    ASSERT_TRUE(TickUntil([&] { return !app->GetSeaBattle().IsFireLocked(); }));
}

}  // namespace
