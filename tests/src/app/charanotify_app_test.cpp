// The character, field and event handlers in the running client, connected
// to the test game server: the server enters the own character, the client
// asks for its details and the scripted answers name and load it; its name
// and company then answer through the chat command host and the frame's
// game services; a generic affair pushed for it shows on the next frame of
// the main scene; an event that cannot start is reported back; the game
// core's reset empties the skill holders and the object cache.
#include <unistd.h>

#include "app_fixture.h"
#include "community/chatservices.h"
#include "events/eventmanager.h"
#include "game/affairs/affairstack.h"
#include "net/tern/tern_tcp.h"
#include "testserver.h"

namespace {

using testsupport::Hex;

class CharacterRoadTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        if (!tern_is_initialized()) {
            ASSERT_EQ(tern_initialize(nullptr), 0);
        }
    }
    void TearDown() override
    {
        if (app) app->GetGameSocket()->Close();
        server.Stop();
        AppTest::TearDown();
    }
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
    bool SentEventStartRefusal()
    {
        for (const auto& m : server.Messages())
            if (m.size() == 8 && m[0] == 21 && m[1] == 1 && m[4] == 0xFF && m[7] == 0xFF) return true;
        return false;
    }

    testserver::CTestGameServer server;
};

TEST_F(CharacterRoadTest, TheOwnCharacterIsNamedLoadedAndHearsItsAffairs)
{
    constexpr int kOwn = 0x01000010;
    Start();
    CGameCore& core = app->GetGameCore();

    // The base information and the action of the own character.
    std::string error;
    ASSERT_TRUE(
        server.LoadScript("on 10/41 : 0A 29 {serial} 00 01 01 00 00 10 00 00 00 05 04 4A 6F 61 6F 42 07 03\n"
                          "on 10/42 : 0A 2A {serial} 00 01 01 00 00 10 FE 00 00 01 00 00 02 00 01 02 00 00 00 "
                          "03 FD 04 05 C8 00 06 3A BC 10 01 F0 00 61 02 4E 4D\n",
                          &error))
        << error;
    ASSERT_TRUE(server.Start());
    CRySocket& sock = *app->GetGameSocket();
    ASSERT_EQ(sock.Connect("127.0.0.1", server.Port(), CVESKOnlineGameBaseSocket::MODE_GAME), 0);
    ASSERT_TRUE(PollUntil([&] { return sock.IsConnectedNotified() && server.HasClient(); }));
    ASSERT_NE(EnterField(11), nullptr);
    core.GetMyCharacter()->SetId(kOwn);

    // The server enters the own character: it asks for its details.
    ASSERT_TRUE(server.Push({Hex("65 15 01 00 00 10")}));
    CCoreCharacter* own = core.GetMyCharacter();
    ASSERT_TRUE(PollUntil([&] { return own->IsActiveAndLoaded(); }));
    EXPECT_EQ(core.FindCharacter(kOwn), own);
    EXPECT_EQ(own->GetName(), CString(u"Joao"));
    EXPECT_EQ(app->GetChatCommandHost().GetOwnName(), CString(u"Joao"));
    ASSERT_NE(app->GetFrameGameServices(), nullptr);
    EXPECT_EQ(app->GetFrameGameServices()->GetPlayerName(), CString(u"Joao"));
    EXPECT_FALSE(app->GetFrameGameServices()->PlayerHasCompany());

    // Its company value, then a generic affair (17: message 1218) for it.
    GetSystemMessageDisplay().Clear();
    ASSERT_TRUE(server.Push({Hex("65 2D 00 05"), Hex("65 33 01 00 00 10 00 11 00")}));
    ASSERT_TRUE(PollUntil([&] { return GetAffairStack().GetCount() == 1; }));
    EXPECT_TRUE(app->GetFrameGameServices()->PlayerHasCompany());
    EXPECT_TRUE(GetSystemMessageDisplay().GetLines().empty());
    Frame();
    ASSERT_EQ(GetSystemMessageDisplay().GetLines().size(), 1u);
    EXPECT_EQ(GetSystemMessageDisplay().GetLines()[0], CString(u"The wind changes."));

    // An event that cannot start goes back to the server with -1; a
    // refused field change shows its notice.
    ASSERT_TRUE(server.Push({Hex("70 01 00 00 00 2A"), Hex("0E 01 12 34 FF FF")}));
    ASSERT_TRUE(PollUntil([&] { return SentEventStartRefusal(); }));
    Frame();
    ASSERT_GT(GetFlowManager().GetCount(), 0);
    EXPECT_EQ(GetFlowManager().GetNotice(GetFlowManager().GetCount() - 1)->GetText(),
              CString(u"The field could not be changed."));

    // A skill list and a field-object detail, then the game core's reset.
    ASSERT_TRUE(server.Push({Hex("0A 2F 12 34 00 01 00 10 08 02 FF FF 01 02 FD 00 05 03 04 02"),
                             Hex("0E 02 00 01 00 01 00 00 01 F4 00 00 01 00 00 02 00 00 03 00 00 04 00 00 00 05 00 "
                                 "FE 00 00 00 09")}));
    ASSERT_TRUE(PollUntil([&] { return app->GetObjCache().Has(500); }));
    EXPECT_EQ(app->GetSkillHolders().skills.GetCount(), 2);
    ASSERT_TRUE(core.Reset());
    EXPECT_EQ(app->GetSkillHolders().skills.GetCount(), 0);
    EXPECT_FALSE(app->GetObjCache().Has(500));
}

}  // namespace
