// The affair queue in the running client: affairs pushed for the own
// character show on the next frame of the main scene through the
// application's outlets, those of a character not in sight are dropped, the
// action codes the affairs give leave through the application's socket, and
// a sea battle the server starts decides whose skill uses the player hears of.
#include <unistd.h>

#include <string>
#include <utility>

#include "app_fixture.h"
#include "community/chatservices.h"
#include "events/eventmanager.h"
#include "game/affairs/affairstack.h"
#include "net/tern/tern_tcp.h"
#include "recording_affair_outlets.h"
#include "test_support.h"
#include "testserver.h"

namespace {

constexpr int kOwnId = 0x01000010;

class AffairOutletsTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        if (!tern_is_initialized()) {
            ASSERT_EQ(tern_initialize(nullptr), 0);
        }
    }
    // Scene 11 with the own character active and loaded.
    // Drawable: identity, state, land look and land status.
    void OnLand() { EnterLandAs(kOwnId); }
    void TearDown() override
    {
        if (app) app->GetAffairStack().SetCues(nullptr);
        AppTest::TearDown();
    }
    // Polls the field's connection until done (3 s at most).
    template <class F>
    bool PollUntil(F done)
    {
        CRySocket& sock = *app->GetGameSocket();
        for (int i = 0; i < 3000 && !done(); ++i) {
            sock.Flush();
            sock.Poll(1);
            usleep(1000);
        }
        return done();
    }
    // What the affairs cue while the HUD and the sound player stand in.
    affairtest::RecordingOutlets cues;
};

TEST_F(AffairOutletsTest, AnAffairOfTheOwnCharacterShowsAfterOneFrame)
{
    OnLand();
    app->GetAffairStack().SetCues(&cues);
    GetSystemMessageDisplay().Clear();
    GetAffairStack().PushAffair(kOwnId, 17, nullptr);      // msg 1218, SE 1540
    GetAffairStack().PushAffair(0x01000099, 17, nullptr);  // not in sight: dropped
    EXPECT_TRUE(GetSystemMessageDisplay().GetLines().empty());
    Frame();
    ASSERT_EQ(GetSystemMessageDisplay().GetLines().size(), 1u);
    EXPECT_EQ(GetSystemMessageDisplay().GetLines()[0], CString(u"The wind changes."));
    ASSERT_FALSE(GetChatLineStore().GetLines().empty());
    EXPECT_EQ(GetChatLineStore().GetLines().back().m_byKind, 10);
    ASSERT_FALSE(cues.calls.empty());
    EXPECT_EQ(cues.calls.back(), "SE 1540");

    // A text notice reaches the flow manager.
    GetAffairStack().PushTextNotice(u"Land ho", 3);
    Frame();
    ASSERT_EQ(GetFlowManager().GetCount(), 1);
    EXPECT_EQ(GetFlowManager().GetNotice(0)->GetText(), CString(u"Land ho"));
    // Its sound plays when it is first drawn, in the next frame.
    EXPECT_EQ(GetFlowManager().GetNotice(0)->GetSound(), 1540);
}

// The company text (101/46) names a key of the world map: the generated
// map's field 200 is "Port Town"; a key the map lacks shows nothing.
TEST_F(AffairOutletsTest, TheCompanyTextQuotesTheMapsTextOfItsKey)
{
    OnLand();
    GetSystemMessageDisplay().Clear();
    const auto receive = [&](const char* hex) {
        const testsupport::Bytes message = testsupport::Hex(hex);
        return app->GetGameSocket()->OnGameMessage(message.data(), int(message.size()));
    };
    // "Marlo", key 200.
    ASSERT_EQ(receive("65 2E 05 4D 61 72 6C 6F 00 00 00 C8"), 0);
    Frame();
    ASSERT_EQ(GetSystemMessageDisplay().GetLines().size(), 1u);
    EXPECT_EQ(GetSystemMessageDisplay().GetLines()[0], CString(u"Marlo reached Port Town."));
    // Key 999: no field of the map.
    GetSystemMessageDisplay().Clear();
    ASSERT_EQ(receive("65 2E 05 4D 61 72 6C 6F 00 00 03 E7"), 0);
    Frame();
    EXPECT_TRUE(GetSystemMessageDisplay().GetLines().empty());
}

TEST_F(AffairOutletsTest, ActionCodesLeaveThroughTheSocket)
{
    OnLand();
    // The field's connection carries the action codes.
    testserver::CTestGameServer& server = *fieldServer;
    GetAffairStack().PushAffair(kOwnId, 144, nullptr);  // pop 131216, action 35
    Frame();
    EXPECT_EQ(app->GetGameCore().GetMyCharacter()->GetActionCode(), 35);
    ASSERT_TRUE(PollUntil([&] {
        for (const auto& m : server.Messages())
            if (m.size() == 3 && m[0] == 10 && m[1] == 32 && m[2] == 35) return true;
        return false;
    }));
}

TEST_F(AffairOutletsTest, ARunningSeaBattleDecidesWhoseSkillsThePlayerHearsOf)
{
    OnLand();
    testserver::CTestGameServer& server = *fieldServer;
    CGameCore& core = app->GetGameCore();
    constexpr int kPlayer = 0x01000001, kFoe = 0x01000002, kStranger = 0x01000009;
    core.GetMyCharacter()->SetId(kPlayer);
    core.FindOrCreateCharacter(kPlayer)->AddStateFlags(CHARA_STATE_ACTIVE | CHARA_STATE_LOADED);
    // The foe and a stranger, far out of sight and in no party.
    for (const auto& [id, name] : {std::pair{kFoe, u"Foe"}, std::pair{kStranger, u"Stranger"}}) {
        CCoreCharacter* c = core.FindOrCreateCharacter(id);
        c->SetName(name);
        c->AddStateFlags(CHARA_STATE_ACTIVE | CHARA_STATE_LOADED);
        c->m_vPosition[0] = 90000.0f;
    }
    const auto skillUse = [&](int id) {
        ASSERT_TRUE(server.Push({testsupport::Hex("65 23 01 00 00 " + std::string(id == kFoe ? "02" : "09") +
                                                  " 00 0D 00 00 00 00 00 00")}));
    };

    // Without a battle neither is heard of.
    GetSystemMessageDisplay().Clear();
    skillUse(kFoe);
    skillUse(kStranger);
    ASSERT_TRUE(PollUntil([&] { return GetAffairStack().GetCount() == 2; }));
    Frame();
    EXPECT_TRUE(GetSystemMessageDisplay().GetLines().empty());

    // Battle 77: the player on side 1, the foe on side 2. The player hears of
    // the foe's skill wherever the foe is, and of no one outside the battle.
    ASSERT_TRUE(
        server.Push({testsupport::Hex("6A 01 00 00 00 4D 00 00 10 00 00 10 00 00 00 32 00 00 00 64 01 00 00 01 01 "
                                      "00 00 02 00 02 01 00 00 01 10 01 00 00 02 20")}));
    ASSERT_TRUE(PollUntil([&] { return app->GetSeaBattle().IsActive() == TRUE; }));
    Frame();
    GetSystemMessageDisplay().Clear();
    skillUse(kFoe);
    skillUse(kStranger);
    ASSERT_TRUE(PollUntil([&] { return GetAffairStack().GetCount() == 2; }));
    Frame();
    ASSERT_EQ(GetSystemMessageDisplay().GetLines().size(), 1u);
    EXPECT_EQ(GetSystemMessageDisplay().GetLines()[0], CString(u"Foe uses a skill."));
}

}  // namespace
