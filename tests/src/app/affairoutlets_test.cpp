// The affair queue in the running client: affairs pushed for the own
// character show on the next frame of the main scene through the
// application's outlets, those of a character not in sight are dropped, and
// the action codes the affairs give leave through the application's socket.
#include <unistd.h>

#include "app_fixture.h"
#include "community/chatservices.h"
#include "events/eventmanager.h"
#include "game/affairs/affairstack.h"
#include "net/tern/tern_tcp.h"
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
    void OnLand()
    {
        Start();
        ASSERT_NE(EnterField(11), nullptr);
        CGameCore& core = app->GetGameCore();
        core.GetMyCharacter()->SetId(kOwnId);
        // Drawable: identity, state, land look and land status.
        core.FindOrCreateCharacter(kOwnId)->AddStateFlags(CHARA_STATE_ACTIVE | CHARA_STATE_LOADED |
                                                          CHARA_STATE_ON_LAND | CHARA_STATE_LAND_STATUS);
    }
};

TEST_F(AffairOutletsTest, AnAffairOfTheOwnCharacterShowsAfterOneFrame)
{
    OnLand();
    GetSystemMessageDisplay().Clear();
    GetAffairStack().PushAffair(kOwnId, 17, nullptr);      // msg 1218, SE 1540
    GetAffairStack().PushAffair(0x01000099, 17, nullptr);  // not in sight: dropped
    EXPECT_TRUE(GetSystemMessageDisplay().GetLines().empty());
    Frame();
    ASSERT_EQ(GetSystemMessageDisplay().GetLines().size(), 1u);
    EXPECT_EQ(GetSystemMessageDisplay().GetLines()[0], CString(u"The wind changes."));
    ASSERT_FALSE(GetChatLineStore().GetLines().empty());
    EXPECT_EQ(GetChatLineStore().GetLines().back().m_nKind, 10);
    const auto& calls = app->GetAffairOutlets().GetRecordedCalls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().kind, CAppAffairOutlets::SCall::Sound);
    EXPECT_EQ(calls.back().a, 1540);

    // A text notice reaches the flow manager.
    GetAffairStack().PushTextNotice(u"Land ho", 3);
    Frame();
    ASSERT_FALSE(GetFlowManager().GetResultNotices().empty());
    EXPECT_EQ(GetFlowManager().GetResultNotices().back().text, CString(u"Land ho"));
    EXPECT_EQ(GetFlowManager().GetResultNotices().back().sound, 1540);
}

TEST_F(AffairOutletsTest, ActionCodesLeaveThroughTheSocket)
{
    OnLand();
    // The field's connection carries the action codes.
    testserver::CTestGameServer& server = *fieldServer;
    CRySocket& sock = *app->GetGameSocket();
    const auto pollUntil = [&](auto done) {
        for (int i = 0; i < 3000 && !done(); ++i) {
            sock.Flush();
            sock.Poll(1);
            usleep(1000);
        }
        return done();
    };
    GetAffairStack().PushAffair(kOwnId, 144, nullptr);  // pop 131216, action 35
    Frame();
    EXPECT_EQ(app->GetGameCore().GetMyCharacter()->GetActionCode(), 35);
    ASSERT_TRUE(pollUntil([&] {
        for (const auto& m : server.Messages())
            if (m.size() == 3 && m[0] == 10 && m[1] == 32 && m[2] == 35) return true;
        return false;
    }));
}

}  // namespace
