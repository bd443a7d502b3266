// A character in sight in the running client, connected to the test game
// server: the field tick's budget sends its detail requests in the
// scheduler's order, the server's answers fill the world's character, and it
// is drawn once identity, state and its land look have arrived. A second
// look request carries the record the client now holds. The state answer
// sets its flags, and the sea battle's notice its ship's cannons.
#include <string>
#include <vector>

#include "app/ryonlineapp.h"
#include "game_server_fixture.h"
#include "net/protocol/notify_chara.h"
#include "world/characters/rycharacter.h"

namespace {

using testsupport::Hex;
using testsupport::ToHex;

constexpr int kOwn = 0x01000010;
constexpr int kOther = 0x01000020;
// The field tick's budget of request costs.
constexpr DWORD kFieldTickBudget = 12;

const char kScript[] =
    "on 10/41 : 0A 29 {serial} 00 01 01 00 00 20 00 00 00 05 02 4E 4D 42 07 00\n"
    "on 10/42 : 0A 2A {serial} 00 01 01 00 00 20 01 00 00 01 00 00 02 00 01 02 00 00 20 00 FD 04 05 05 00 06 3A "
    "BC 10 01 F0 00 61 02 4E 4D\n"
    "on 10/43 : 0A 2B {serial} 00 01 01 00 00 20 00 28 03 01 02 03 09 09 09 0C 22 05 06 07 08 00 00 00 BC 02 01 "
    "00 00 00 00 00 00 00 00 00 21 43 0F 00 00 00 00 00 00 00 00 00\n";

class CharacterInSightTest : public GameServerAppTest {
protected:
    // The hex of the server's messages of category 10 from index on, the
    // serial blanked as "SS SS".
    std::vector<std::string> Requests(size_t from) const
    {
        std::vector<std::string> out;
        for (size_t i = from; i < server.Messages().size(); ++i) {
            const auto& m = server.Messages()[i];
            if (m.empty() || m[0] != 10) continue;
            std::string hex = ToHex(m);
            if (hex.size() >= 11) hex.replace(6, 5, "SS SS");
            out.push_back(hex);
        }
        return out;
    }
};

TEST_F(CharacterInSightTest, BecomesDrawableOnceItsAnswersArrive)
{
    Connect(kScript);
    CGameCore& core = app->GetGameCore();
    core.GetMyCharacter()->SetId(kOwn);
    // The own character's identity and state are here: the others are
    // served nearest first.
    core.GetMyCharacter()->AddStateFlags(CHARA_STATE_ACTIVE | CHARA_STATE_LOADED);
    // In sight, then asked for its identity and state.
    ASSERT_TRUE(server.Push({Hex("65 15 01 00 00 20"), Hex("65 17 01 00 00 20")}));
    ASSERT_TRUE(TickUntil([&] { return core.FindCharacter(kOther) && core.FindCharacter(kOther)->IsDetailNeeded(2); }));
    auto* c = dynamic_cast<CRyCharacter*>(core.FindCharacter(kOther));
    ASSERT_NE(c, nullptr);
    EXPECT_FALSE(c->IsDrawable());

    // An answer nobody asked for is ignored (a second character entering
    // after it tells that it was read).
    ASSERT_TRUE(
        server.Push({Hex("0A 29 00 00 00 01 01 00 00 20 00 00 00 05 02 4E 4D 42 07 00"), Hex("65 15 01 00 00 30")}));
    const size_t before = server.Messages().size();
    ASSERT_TRUE(TickUntil([&] { return core.FindCharacter(0x01000030) != nullptr; }));
    EXPECT_FALSE(c->IsValid());

    // One request per tick for another character, identity first.
    EXPECT_TRUE(core.RequestPendingDetails(kFieldTickBudget));
    ASSERT_TRUE(TickUntil([&] { return c->IsValid(); }));
    EXPECT_EQ(c->GetName(), CString(u"NM"));
    EXPECT_TRUE(c->IsNeeded(CRyCharacter::KIND_STATE));
    EXPECT_TRUE(core.RequestPendingDetails(kFieldTickBudget));
    ASSERT_TRUE(TickUntil([&] { return c->Has(CRyCharacter::KIND_STATE); }));
    EXPECT_FALSE(c->IsDrawable());
    // The state asked for the land look.
    EXPECT_TRUE(c->IsNeeded(CRyCharacter::KIND_LAND_LOOK));
    EXPECT_EQ(c->m_nRequestedPose, 1);
    EXPECT_TRUE(c->HasCondition(0xABC));
    // Its flags: command execution 2 and user state 5, the trouble word
    // with a sea creature of row 1, condition flags 6 (the first pose
    // rules), condition value 5 (a land battle), ship trouble 4 (stopped)
    // and the last flag (drawn see-through).
    EXPECT_EQ(c->GetFlagByte(0), 2);
    EXPECT_EQ(c->GetFlagByte(1), 5);
    EXPECT_EQ(CRyCharacter::SeaCreatureRow(c->GetPackedWord()), 1);
    EXPECT_EQ(c->GetFlagWord(), 6);
    EXPECT_TRUE(c->IsInLandBattle());
    EXPECT_TRUE(c->IsStopped());
    EXPECT_FALSE(c->IsIdleAtSea());
    EXPECT_TRUE(c->IsSeeThrough());
    EXPECT_TRUE(core.RequestPendingDetails(kFieldTickBudget));
    ASSERT_TRUE(TickUntil([&] { return c->Has(CRyCharacter::KIND_LAND_LOOK); }));
    EXPECT_TRUE(c->IsDrawable());
    EXPECT_TRUE(c->IsVisible());
    EXPECT_EQ(Requests(before), (std::vector<std::string>{"0A 29 SS SS 01 00 00 20", "0A 2A SS SS 01 00 00 20",
                                                          "0A 2B SS SS 01 00 00 20"}));

    // The look asked for again: the request carries the version and the
    // check value of the record the client holds.
    c->MarkNeeded(CRyCharacter::KIND_LAND_LOOK);
    const size_t again = server.Messages().size();
    EXPECT_TRUE(core.RequestPendingDetails(kFieldTickBudget));
    ASSERT_TRUE(TickUntil([&] { return c->Has(CRyCharacter::KIND_LAND_LOOK) && !c->IsRequested(2); }));
    const auto sent = Requests(again);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].substr(0, 26), "0A 2B SS SS 01 00 00 20 00");
    EXPECT_EQ(sent[0].size(), 32u);  // version byte and 16-bit check value
    // Still drawn while the look is fetched again.
    EXPECT_TRUE(c->IsDrawable());
}

TEST_F(CharacterInSightTest, TheMainSceneMovesEveryCharacterEachFrame)
{
    ASSERT_NE(EnterField(11), nullptr);
    CGameCore& core = app->GetGameCore();
    core.AddCharacter(kOther);
    auto* c = dynamic_cast<CRyCharacter*>(core.FindCharacter(kOther));
    ASSERT_NE(c, nullptr);
    c->AddStateFlags(CHARA_STATE_ACTIVE | CHARA_STATE_LOADED | CHARA_STATE_ON_LAND);
    const float goal[4] = {0, 0, 1000, 1}, facing[4] = {0, 0, 1, 0};
    c->WalkTo(goal, facing);
    ASSERT_TRUE(c->IsMoving());
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_GT(c->m_vPosition[2], 0.0f);
    EXPECT_LT(c->m_vPosition[2], 1000.0f);
    EXPECT_EQ(c->m_nPose, 1);  // walking, recorded without a land model

    // A new pose from the server puts the walking character at its goal,
    // facing the goal's way.
    const float east[4] = {1, 0, 0, 0};
    c->WalkTo(goal, east);
    CCharaActionNotifyObj action;
    action.m_nCharaID = kOther;
    action.m_nAction = 3;
    app->GetNotifyHandlers().Dispatch(SGameNotice{4, 101, 4, 0, &action});
    EXPECT_FALSE(c->IsMoving());
    EXPECT_EQ(c->m_vPosition[2], 1000.0f);
    EXPECT_NEAR(c->m_vHeading[0], 1.0f, 1e-6f);
    EXPECT_EQ(c->m_nRequestedPose, 3);
}

TEST_F(CharacterInSightTest, ItsShipsCannonsAreThoseTheSeaBattleSent)
{
    Connect();
    CGameCore& core = app->GetGameCore();
    core.AddCharacter(kOther);
    // Seven slots {slot, state, cannon index}: cannon 6 in slot 3 at state 7,
    // cannon 5 in slot 1 at state 100, the others empty.
    std::string slots = "03 07 00 06 01 64 00 05";
    for (int i = 0; i < 5; ++i) slots += " 00 00 00 00";
    ASSERT_TRUE(server.Push({Hex("6A 02 01 00 00 20 00 00 00 00 00 00 00 " + slots)}));
    std::vector<SCharaCannon> cannons;
    ASSERT_TRUE(TickUntil([&] {
        cannons = GetShipCannons(kOther);
        return !cannons.empty();
    }));
    ASSERT_EQ(cannons.size(), 2u);
    EXPECT_EQ(cannons[0].item, 700005);
    EXPECT_EQ(cannons[0].state, 100);
    EXPECT_EQ(cannons[1].item, 700006);
    EXPECT_EQ(cannons[1].state, 7);
}

}  // namespace
