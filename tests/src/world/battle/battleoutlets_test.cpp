// The world's battle outlets: a party member takes its battle values here
// and every other cue goes on to the registered cues in order; the notices'
// mines are placed, armed, taken and removed on the battle's mines.
#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <vector>

#include "game/model/party.h"
#include "net/protocol/notify_seabattle.h"
#include "recording_battle_cues.h"
#include "world/battle/battleoutlets.h"
#include "world/battle/mines.h"
#include "game/commands/commandcontroller.h"

namespace {

CRyPartyMember Member(DWORD id)
{
    CRyPartyMember member;
    member.m_dwID = id;
    return member;
}

CBFMineNotifyObj MineNotice(LONG id, LONG size, BOOL onWater)
{
    CBFMineNotifyObj notice;
    notice.m_nID = 500;
    notice.m_nValue = id;
    notice.m_nByteValue = size;
    notice.m_bHighFlag = onWater;
    notice.m_vPosition = D3DXVECTOR4(10.0f, 0.0f, 20.0f, 1.0f);
    return notice;
}

}  // namespace

TEST(WorldBattleOutlets, APartyMemberTakesItsBattleValuesAndTheOtherCuesGoOnInOrder)
{
    CCommandController controller;  // the buttons' rebuild refreshes it
    CSeaBattleMines mines;
    CRyParty party;
    party.AddMember(Member(88));
    CWorldBattleOutlets outlets(nullptr, mines, party);
    auto recording = std::make_unique<CRecordingBattleCues>();
    CRecordingBattleCues& cues = *recording;
    outlets.SetCues(std::move(recording));

    // Gauge 300 of 500, first value 7, third value 9: the member shows the
    // two values first and the gauge after them.
    outlets.Cue({EBattleCue::PartyValues, 88, 300, 500, 7, 9});
    const CRyPartyMember* member = party.FindMember(88);
    ASSERT_NE(member, nullptr);
    EXPECT_EQ(std::vector<WORD>(member->m_wValue, member->m_wValue + 4), (std::vector<WORD>{7, 9, 300, 500}));
    // Someone outside the party changes nothing.
    outlets.Cue({EBattleCue::PartyValues, 89, 1, 2, 3, 4});
    EXPECT_EQ(party.GetCount(), 1);
    EXPECT_TRUE(cues.cues.empty());

    const EBattleCue passed[] = {EBattleCue::Sound, EBattleCue::HudPartMask, EBattleCue::Magic,
                                 EBattleCue::ButtonsRebuild, EBattleCue::LandPanel};
    for (EBattleCue kind : passed) outlets.Cue({kind, 5});
    ASSERT_EQ(cues.cues.size(), std::size(passed));
    for (size_t i = 0; i < std::size(passed); ++i) EXPECT_EQ(cues.cues[i].kind, passed[i]) << i;
}

TEST(WorldBattleOutlets, TheNoticesMinesArePlacedArmedTakenAndRemoved)
{
    CSeaBattleMines mines;
    CRyParty party;
    CWorldBattleOutlets outlets(nullptr, mines, party);

    outlets.PlaceMine(MineNotice(7, 6, TRUE), FALSE);
    outlets.PlaceMine(MineNotice(8, 3, FALSE), FALSE);
    ASSERT_EQ(mines.GetCount(), 2u);
    EXPECT_EQ(mines.FindMine(7)->GetOwner(), 500);
    // A mine on the water arms once; a falling one not yet.
    EXPECT_TRUE(outlets.ArmMine(7));
    EXPECT_FALSE(outlets.ArmMine(7));
    EXPECT_FALSE(outlets.ArmMine(8));
    EXPECT_FALSE(outlets.ArmMine(99));

    LONG size = -1;
    EXPECT_TRUE(outlets.TakeMine(7, &size));
    EXPECT_EQ(size, 6);
    EXPECT_EQ(mines.FindMine(7), nullptr);
    size = -1;
    EXPECT_FALSE(outlets.TakeMine(7, &size));
    EXPECT_EQ(size, -1);
    outlets.RemoveMine(8);
    EXPECT_EQ(mines.GetCount(), 0u);
}
