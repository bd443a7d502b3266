// The sailing panel in the running client at sea, connected to the test
// game server: the server's ship notices and sea battle notices about the
// own ship decide what the panel shows.
#include <functional>
#include <string>

#include "game_server_fixture.h"
#include "hud/hudmanagers.h"
#include "hud/parts/seacanvas.h"
#include "world/characters/rycharacter.h"

namespace {

using testsupport::Hex;

// The own character of the battle the server starts below (side 1).
constexpr int kOwnId = 0x01000001;

class SeaCanvasAppTest : public GameServerAppTest {
protected:
    // At sea with the own ship sailing alone on its course.
    CRyCharacter* AtSea()
    {
        Connect();
        // The server has named the own character before the field is ready:
        // the sea scene then opens its HUD parts.
        app->GetGameCore().GetMyCharacter()->SetId(kOwnId);
        if (!EnterField(12)) return nullptr;
        CGameCore& core = app->GetGameCore();
        core.SetCurrentAreaKind(0);
        // In the field's character list, where the server's notices find it.
        auto* own = dynamic_cast<CRyCharacter*>(core.FindOrCreateCharacter(kOwnId));
        if (!own) return nullptr;
        own->AddStateFlags(CHARA_STATE_ACTIVE | CHARA_STATE_LOADED | CHARA_STATE_AT_SEA | CHARA_STATE_SEA_STATUS);
        own->SetSailSetting(2);
        own->SetSailingState(1);
        return own;
    }
    // The panel's mode once the network and a frame have run.
    int ModeAfter(const std::string& notice, const std::function<bool()>& handled)
    {
        if (!server.Push({Hex(notice)}) || !TickUntil(handled)) return -1;
        Frame();
        auto* canvas = dynamic_cast<CSeaCanvas*>(GetOperationManager().GetPart(PARTS_SEA_CANVAS));
        return canvas ? canvas->GetMode() : -1;
    }
};

TEST_F(SeaCanvasAppTest, TheServersShipAndBattleNoticesChooseThePanel)
{
    CRyCharacter* own = AtSea();
    ASSERT_NE(own, nullptr);
    Frame();
    auto* canvas = dynamic_cast<CSeaCanvas*>(GetOperationManager().GetPart(PARTS_SEA_CANVAS));
    ASSERT_NE(canvas, nullptr);
    ASSERT_EQ(canvas->GetMode(), 2);

    // A straight course of the own ship (101/26) at sail setting 2 (move
    // flags 0x10): the ship bit of its last byte is the sea flag that shows
    // the course indicator (mode 4); without it the panel is back to 2.
    const std::string course = "65 1A 01 00 00 01 00 00 0A 00 00 14 D3 00 03 00 00 10 ";
    struct Course {
        const char* last;
        int bit;
        int mode;
    };
    for (const Course& c : {Course{"80", 1, 4}, Course{"00", 0, 2}, Course{"85", 1, 4}}) {
        SCOPED_TRACE(c.last);
        own->SetShipBit(1 - c.bit);
        EXPECT_EQ(ModeAfter(course + c.last, [&] { return own->GetStateId() == c.bit; }), c.mode);
    }

    // Battle 77 with the own character on side 1, on a screen of 1024
    // pixels or more: the sailing controls of mode 7, unless the character
    // detail notice (106/2) gives the own character its battle-out flag:
    // then the panel empties (mode 9), and with the flag cleared it is back.
    ASSERT_EQ(ModeAfter("6A 01 00 00 00 4D 00 00 10 00 00 10 00 00 00 32 00 00 00 64 01 00 00 01 01 00 00 02 00 02 "
                        "01 00 00 01 10 01 00 00 02 20",
                        [&] { return app->GetSeaBattle().IsActive() == TRUE; }),
              GetOperationManager().GetScene()->GetHudScreenRect().right < 1024 ? 8 : 7);
    const std::string noCannons =
        " 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00";
    EXPECT_EQ(ModeAfter("6A 02 01 00 00 01 00 00 00 01 00 00 00" + noCannons, [&] { return own->IsOutOfBattle(); }), 9);
    const int inBattle =
        ModeAfter("6A 02 01 00 00 01 00 00 00 00 00 00 00" + noCannons, [&] { return !own->IsOutOfBattle(); });
    EXPECT_TRUE(inBattle == 7 || inBattle == 8) << inBattle;
}

}  // namespace
