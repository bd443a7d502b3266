// A whole sea battle in the running client at sea, run by the test game
// server's battle script (tools/testserver/seabattle.txt): the pushed start
// makes the battle's radius the view distance and loads the mine model
// from the generated tree; the own fire key sends 13/5, the answering
// broadsides fly their shells and strike both ships, and the watching camera
// reacts to the hits on the foe; the foe's mine drops from its deck into
// the water and explodes on the next answer; the own character's leave
// ends the battle and clears its sides, mines, log and music. The sea's
// music plays before and after the battle's, and stops in a storm. The
// server's item affair writes its battle line into the battle's log.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "data/clientflags.h"
#include "data/gamecore.h"
#include "app/mainframe.h"
#include "app/ryonlineapp.h"
#include "game/affairs/affairstack.h"
#include "game/model/battlestate.h"
#include "hud/hudmanagers.h"
#include "hud/parts/battlepanel.h"
#include "game_server_fixture.h"
#include "scenes/seacamera.h"
#include "game/model/party.h"
#include "scenes/magicmanager.h"
#include "queued_sounds.h"
#include "scenes/seascene.h"
#include "settings/sound/soundsystem.h"
#include "ship_models.h"
#include "world/battle/battlelog.h"
#include "world/battle/beffect.h"
#include "world/battle/mines.h"
#include "world/characters/rycharacter.h"
#include "world/ships/shipmodel.h"

namespace seabattle_road {

constexpr int kOwn = 0x01000001;
constexpr int kFoe = 0x01000002;
constexpr LONG kMine = 7;
constexpr LONG kCulverin = 700002;
// The script's radius of the battle area: 50 server units.
constexpr float kBattleRadius = 500.0f;
// The generated West Sea's (field 100) music and volume, and the battle
// music of a battle of kind 0 for a player on side 1.
constexpr int kWestSeaMusic = 11;
constexpr float kWestSeaVolume = 0.8f;
constexpr int kBattleMusic = 24;

std::string BattleScript()
{
    // Beside the login road's script.
    const std::filesystem::path path = std::filesystem::path(RYO_ROAD_SCRIPT).parent_path() / "seabattle.txt";
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class SeaBattleRoadTest : public GameServerAppTest {
protected:
    int FireRequests() const
    {
        int n = 0;
        for (const auto& m : server.Messages())
            if (m.size() > 1 && m[0] == 13 && m[1] == 5) ++n;
        return n;
    }
    // A ship of the generated type 1 for the character, in sight with all
    // its data.
    CRyCharacter* Ship(int id, float x)
    {
        CGameCore& core = app->GetGameCore();
        auto* chara = dynamic_cast<CRyCharacter*>(id == kOwn ? core.GetMyCharacter() : core.FindOrCreateCharacter(id));
        if (!chara) return nullptr;
        chara->AddStateFlags(0x3F);
        chara->m_values.byShipLook[0] = 1;
        chara->m_values.byShipLook[1] = 1;
        chara->m_values.byShipLook[2] = 0;
        chara->m_vPosition[0] = x;
        chara->m_vHeading[0] = 0.0f;
        chara->m_vHeading[2] = 1.0f;
        core.RebuildShipModel(chara);
        return chara;
    }
};

TEST_F(SeaBattleRoadTest, TheScriptedBattleFiresStrikesDropsAMineAndEndsClean)
{
    Connect(BattleScript());
    CGameCore& core = app->GetGameCore();
    core.GetMyCharacter()->SetId(kOwn);
    core.AddCharacter(kOwn);
    app->GetMap().SetCurrentField(100);
    core.SetCurrentAreaKind(0);
    auto* sea = dynamic_cast<CSeaScene*>(EnterField(12));
    ASSERT_NE(sea, nullptr);
    CRyCharacter* own = Ship(kOwn, 0.0f);
    CRyCharacter* foe = Ship(kFoe, 3400.0f);
    ASSERT_NE(own, nullptr);
    ASSERT_NE(foe, nullptr);
    auto* ownShip = dynamic_cast<CRyShipModel*>(own->GetShipModel());
    auto* foeShip = dynamic_cast<CRyShipModel*>(foe->GetShipModel());
    ASSERT_NE(ownShip, nullptr);
    ASSERT_NE(foeShip, nullptr);
    const DWORD savedFlags = GetClientFlags().GetFlags();
    GetClientFlags().Set(1 | 128, TRUE);
    const float viewBefore = core.GetRangeC();
    // At sea, out of battle, the sea's own music plays.
    CBgmPlayer& music = GetSoundSystem().GetBgmPlayer();
    Frame(50);
    EXPECT_EQ(music.GetCurrentNumber(), kWestSeaMusic);
    EXPECT_FLOAT_EQ(music.GetMusicVolume(), kWestSeaVolume);

    // The server's clock sees the client: the battle starts, and its music
    // comes in.
    CSeaBattleState& battle = app->GetSeaBattle();
    ASSERT_TRUE(PlayUntil([&] { return battle.IsActive() == TRUE; }));
    Frame(50);
    EXPECT_EQ(music.GetCurrentNumber(), kBattleMusic);
    EXPECT_FLOAT_EQ(music.GetMusicVolume(), 1.0f);
    EXPECT_TRUE(battle.IsInSecondSide(kFoe));
    // The running battle decides who sees the affairs: the foe, far off and
    // no party member, is in range and a witness while it fights.
    EXPECT_TRUE(IsInAffairRange(*foe));
    EXPECT_TRUE(IsAffairWitness(*foe));
    EXPECT_FLOAT_EQ(core.GetRangeC(), kBattleRadius);
    EXPECT_FLOAT_EQ(core.GetRangeD(), kBattleRadius);
    EXPECT_TRUE(GetBattleLog().IsEnabled());
    // The battle banks of the sea's music.
    EXPECT_EQ(HeldBanks(), BanksAfter([](CSoundSystem& s) { s.SelectSeaBanks(TRUE); }));
    // The mine model of the start-up value 0, as generated.
    float width = 0.0f, height = 0.0f;
    app->GetBattles().mines.GetModelExtent(&width, &height);
    EXPECT_FLOAT_EQ(width, 2.0f * datagen::kMineHalfWidth);
    EXPECT_FLOAT_EQ(height, 2.0f * datagen::kMineHalfHeight);

    // The start opened the battle panel on its gunnery display. A detail
    // notice that drops a cannon binds the bars anew, and the reloads the
    // notices bring follow on them.
    auto* panel = dynamic_cast<CBattlePanel*>(GetOperationManager().GetPart(PARTS_BATTLE));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->GetMode(), CBattlePanel::MODE_GUNNERY);
    battle.Ship(kOwn).cannons = {{0x31, kCulverin, 0}, {0x32, kCulverin, 0}, {0x33, kCulverin, 0}};
    const std::string slots = " 00 00 00 00 00 00 00 00 00 00";
    ASSERT_TRUE(server.Push({testsupport::Hex("6A 08 01 00 00 01 00 00 00 31 28 33 FF" + slots)}));
    ASSERT_TRUE(PlayUntil([&] { return panel->GetCannonBar(0).GetValue() == 40; }));
    EXPECT_EQ(panel->GetCannonBar(0).GetCannonId(), 0x31);
    EXPECT_EQ(panel->GetCannonBar(1).GetCannonId(), 0x32);
    EXPECT_EQ(panel->GetCannonBar(2).GetState(), CBattleCannonBar::STATE_UNBOUND);
    ASSERT_TRUE(server.Push({testsupport::Hex("6A 08 01 00 00 01 00 00 00 31 78 00 00" + slots)}));
    ASSERT_TRUE(PlayUntil([&] { return panel->GetCannonBar(0).GetState() == CBattleCannonBar::STATE_READY; }));
    EXPECT_EQ(panel->GetCannonBar(0).GetValue(), 120);
    // A duel with the foe (5 units of time): the duel display, whose
    // action button sends 13/6 once for two quick presses.
    ASSERT_TRUE(server.Push(
        {testsupport::Hex("6A 08 01 00 00 01 85 01 00 00 02 64 64 64 00 0C 00 22 00 64 64 64 00 38 00 4E 00")}));
    ASSERT_TRUE(PlayUntil([&] { return panel->GetMode() == CBattlePanel::MODE_DUEL; }));
    EXPECT_FLOAT_EQ(panel->GetTimeBar().GetShown(), 5.0f);
    ASSERT_NE(panel->GetAction().GetButton(), nullptr);
    const RECT button = panel->GetDrawLink()->LocalToScreenRect(panel->GetAction().GetButton()->GetBounds());
    const POINT press{(button.left + button.right) / 2, (button.top + button.bottom) / 2};
    for (int i = 0; i < 2; ++i) {
        frame->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(press.x, press.y));
        frame->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(press.x, press.y));
    }
    auto panelRequests = [&] {
        int n = 0;
        for (const auto& m : server.Messages())
            if (m.size() > 1 && m[0] == 13 && m[1] == 6) ++n;
        return n;
    };
    ASSERT_TRUE(PlayUntil([&] { return panelRequests() == 1; }));
    PlayUntil([] { return false; }, 5);
    EXPECT_EQ(panelRequests(), 1);
    // The duel over: back to the gunnery display.
    ASSERT_TRUE(server.Push({testsupport::Hex("6A 08 01 00 00 01 00 00 00" + slots + " 00 00 00 00")}));
    ASSERT_TRUE(PlayUntil([&] { return panel->GetMode() == CBattlePanel::MODE_GUNNERY; }));

    // A spell on the own character (subtype 17: the foe casts type 300 at
    // level 0 on it with the values 5 and 6) runs its magic script, and the
    // target's battle line is written.
    const size_t linesBefore = GetBattleLog().GetLines().size();
    ASSERT_TRUE(server.Push({testsupport::Hex("6A 11 01 00 00 02 01 2C 00 01 01 00 00 01 00 05 00 06")}));
    ASSERT_TRUE(PlayUntil([&] { return GetMagicManager().GetCount() == 1; }));
    EXPECT_GT(GetBattleLog().GetLines().size(), linesBefore);
    // Its last event fires two seconds in, and the script ends with it.
    ASSERT_TRUE(PlayUntil([&] { return GetMagicManager().GetCount() == 0; }));
    // A party member in the battle takes its gauge and two battle values
    // from the parameter list (subtype 10): gauge 300 of 400, values 7, 8, 9.
    CRyPartyMember member;
    member.m_dwID = DWORD(kFoe);
    app->GetParty().AddMember(member);
    ASSERT_TRUE(server.Push({testsupport::Hex("6A 0A 01 01 00 00 02 12 C6 40 00 00 70 20 09")}));
    ASSERT_TRUE(PlayUntil([&] {
        const CRyPartyMember* m = app->GetParty().FindMember(DWORD(kFoe));
        return m && m->m_wValue[2] == 300;
    }));
    const CRyPartyMember* inParty = app->GetParty().FindMember(DWORD(kFoe));
    ASSERT_NE(inParty, nullptr);
    EXPECT_EQ(inParty->m_wValue[0], 7);
    EXPECT_EQ(inParty->m_wValue[1], 9);
    EXPECT_EQ(inParty->m_wValue[3], 400);
    app->GetParty().RemoveMember(DWORD(kFoe));

    // The own fire key at the foe.
    battle.Ship(kOwn).cannons = {{0x31, kCulverin, 100}, {0x32, kCulverin, 100}};
    GetCommandController()->SetTarget({SCommandTarget::KIND_CHARACTER, DWORD(kFoe)});
    ASSERT_TRUE(app->GetBattles().fire.CanFireAt(kFoe));
    GetCharaWorld()->FireAtCommandTarget();
    // Both broadsides fly and strike: shells leave each ship, hits land on
    // each.
    bool ownShot = false, foeShot = false, ownHit = false, foeHit = false;
    ASSERT_TRUE(PlayUntil([&] {
        ownShot = ownShot || !ownShip->GetShotCounts().empty();
        foeShot = foeShot || !foeShip->GetShotCounts().empty();
        ownHit = ownHit || !ownShip->GetHitCounts().empty();
        foeHit = foeHit || !foeShip->GetHitCounts().empty();
        return ownShot && foeShot && ownHit && foeHit;
    }));
    EXPECT_EQ(FireRequests(), 1);
    EXPECT_FALSE(GetBattleLog().GetLines().empty());
    // The own shot makes the camera watch the foe, whose two hits and one
    // more make it react: max(1 + 1, 0) x 0.1 + 4.
    CSeaSceneCamera* camera = sea->GetSeaCamera();
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->GetWatchedTarget(), kFoe);
    EXPECT_EQ(camera->GetReactionState(), 1);
    EXPECT_FLOAT_EQ(camera->GetReactionStrength(), 4.2f);

    // The foe's mine falls from its deck into the water, tilted.
    CMine* mine = app->GetBattles().mines.FindMine(kMine);
    ASSERT_NE(mine, nullptr);
    EXPECT_TRUE(mine->IsDropping());
    EXPECT_EQ(mine->GetOwner(), kFoe);
    EXPECT_FLOAT_EQ(mine->GetPosition().x, 3400.0f);
    const float start = mine->GetPosition().y;
    EXPECT_GT(start, 0.0f);
    PlayUntil([&] { return false; }, 40);
    EXPECT_LT(mine->GetPosition().y, start);
    EXPECT_NE(mine->GetEffect(), nullptr);

    // The next order is refused and the mine explodes: it is gone.
    ASSERT_FALSE(battle.IsFireLocked());
    GetCharaWorld()->FireAtCommandTarget();
    ASSERT_TRUE(PlayUntil([&] { return app->GetBattles().mines.FindMine(kMine) == nullptr; }));
    EXPECT_EQ(FireRequests(), 2);
    EXPECT_TRUE(battle.IsActive());

    // The third is refused too, and the own character leaves: the end.
    ASSERT_TRUE(PlayUntil([&] { return !battle.IsFireLocked(); }));
    GetCharaWorld()->FireAtCommandTarget();
    ASSERT_TRUE(PlayUntil([&] { return battle.IsActive() == FALSE; }));
    EXPECT_FALSE(battle.IsInSecondSide(kFoe));
    EXPECT_FALSE(battle.IsParticipantId(kOwn));
    EXPECT_EQ(app->GetBattles().mines.GetCount(), 0u);
    EXPECT_EQ(app->GetBattles().mines.GetModel()->GetModelData(), nullptr);
    EXPECT_FALSE(GetBattleLog().IsEnabled());
    EXPECT_EQ(HeldBanks(), BanksAfter([](CSoundSystem& s) { s.SelectSeaBanks(FALSE); }));
    EXPECT_FLOAT_EQ(core.GetRangeC(), viewBefore);
    // The sea's music comes back; a storm silences it until it passes.
    Frame(50);
    EXPECT_EQ(music.GetCurrentNumber(), kWestSeaMusic);
    own->SetWeatherCondition(4);
    Frame(50);
    EXPECT_EQ(music.GetCurrentNumber(), 0);
    own->SetWeatherCondition(1);
    Frame(50);
    EXPECT_EQ(music.GetCurrentNumber(), kWestSeaMusic);
    GetClientFlags().SetFlags(savedFlags);
}

// The cues the application registers on the affair queue: in a battle the
// server starts, its affair 201 for the own character (an item taken as
// booty, 1500001 "Tonic") writes its battle line, in white, into the
// battle's log.
TEST_F(SeaBattleRoadTest, AnItemAffairWritesItsBattleLineIntoTheLog)
{
    Connect();
    CGameCore& core = app->GetGameCore();
    core.GetMyCharacter()->SetId(kOwn);
    core.AddCharacter(kOwn);
    app->GetMap().SetCurrentField(100);
    core.SetCurrentAreaKind(0);
    ASSERT_NE(dynamic_cast<CSeaScene*>(EnterField(12)), nullptr);
    ASSERT_NE(Ship(kOwn, 0.0f), nullptr);
    ASSERT_NE(Ship(kFoe, 3400.0f), nullptr);
    // Battle 77: the own character on side 1, the foe on side 2.
    ASSERT_TRUE(
        server.Push({testsupport::Hex("6A 01 00 00 00 4D 00 00 10 00 00 10 00 00 00 32 00 00 00 64 01 00 00 "
                                      "01 01 00 00 02 00 02 01 00 00 01 10 01 00 00 02 20")}));
    ASSERT_TRUE(PlayUntil([&] { return app->GetSeaBattle().IsActive() == TRUE; }));
    ASSERT_NE(GetBattleLog().GetScene(), nullptr);
    const auto found = [] {
        for (const CBattleLog::CLog& line : GetBattleLog().GetLines())
            if (line.text == CString(u"Took Tonic as booty.")) return &line;
        return static_cast<const CBattleLog::CLog*>(nullptr);
    };
    ASSERT_EQ(found(), nullptr);
    ASSERT_TRUE(server.Push({testsupport::Hex("65 33 01 00 00 01 00 C9 04 61 E3 16 00")}));
    ASSERT_TRUE(PlayUntil([&] { return found() != nullptr; }));
    EXPECT_EQ(found()->colour, 0xFFFFFFFFu);
}

}  // namespace seabattle_road
