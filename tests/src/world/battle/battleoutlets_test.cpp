// The world's battle outlets: a party member takes its battle values here,
// the ship cues stay with the world, and every other cue goes on to the
// registered cues in order.
#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <vector>

#include "game/model/party.h"
#include "recording_battle_cues.h"
#include "world/battle/battleoutlets.h"
#include "game/commands/commandcontroller.h"

namespace {

CRyPartyMember Member(DWORD id)
{
    CRyPartyMember member;
    member.m_dwID = id;
    return member;
}

}  // namespace

TEST(WorldBattleOutlets, APartyMemberTakesItsBattleValuesAndTheOtherCuesGoOnInOrder)
{
    CCommandController controller;  // the buttons' rebuild refreshes it
    CRyParty party;
    party.AddMember(Member(88));
    CWorldBattleOutlets outlets(nullptr, party);
    auto recording = std::make_unique<CRecordingBattleCues>();
    CRecordingBattleCues& cues = *recording;
    outlets.SetCues(std::move(recording));

    // Gauge 300 of 500, first value 7, third value 9: the member shows the
    // two values first and the gauge after them.
    outlets.Cue(battlecue::SPartyValues{.id = 88, .current = 300, .maximum = 500, .value1 = 7, .value3 = 9});
    const CRyPartyMember* member = party.FindMember(88);
    ASSERT_NE(member, nullptr);
    EXPECT_EQ(std::vector<WORD>(member->m_wValue, member->m_wValue + 4), (std::vector<WORD>{7, 9, 300, 500}));
    // Someone outside the party changes nothing.
    outlets.Cue(battlecue::SPartyValues{89, 1, 2, 3, 4});
    EXPECT_EQ(party.GetCount(), 1);
    EXPECT_TRUE(cues.cues.empty());

    // The ship cues are the world's own: without a ship they do nothing and
    // do not go on.
    for (const SBattleCue& cue : {SBattleCue{battlecue::SShipEffect{5, 7}}, SBattleCue{battlecue::SShipSound{5, 7}},
                                  SBattleCue{battlecue::SShipHit{5, 7}}})
        outlets.Cue(cue);
    EXPECT_TRUE(cues.cues.empty());

    const SBattleCue passed[] = {battlecue::SSound{5}, battlecue::SHudPartMask{5, TRUE}, battlecue::SMagic{5, 6},
                                 battlecue::SButtonsRebuild{}, battlecue::SLandPanel{5}};
    for (const SBattleCue& cue : passed) outlets.Cue(cue);
    ASSERT_EQ(cues.cues.size(), std::size(passed));
    for (size_t i = 0; i < std::size(passed); ++i) EXPECT_EQ(cues.cues[i].index(), passed[i].index()) << i;
    EXPECT_EQ(std::get<battlecue::SMagic>(cues.cues[2]).effect, 6);
}
