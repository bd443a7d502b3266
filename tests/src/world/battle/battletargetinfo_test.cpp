// The watched battle: kept while the command target and the zone stay,
// dropped in the next frame when either changes; its ships collected when
// their characters exist.
#include <gtest/gtest.h>

#include "../characters/charafakes.h"
#include "net/protocol/notify_chara.h"
#include "world/battle/battletargetinfo.h"

namespace {

constexpr DWORD kTarget = 0x01000005;
constexpr DWORD kZone = 33;

// The target id doubles as the first ship of side 0, so a lookup of it succeeds both as battle and
// as ship. Side 1 holds one other ship, which lets a test see that both sides are handled.
CNotifyOtherBattle Notice()
{
    CNotifyOtherBattle notice;
    notice.m_dwBattleID = kTarget;
    notice.m_dwValue = kZone;
    notice.m_vPosition = D3DXVECTOR4(100.0f, 0.0f, 200.0f, 1.0f);
    // Read back through GetRadius, and the next value through GetSecondAreaValue.
    notice.m_fX2 = 5000.0f;
    notice.m_fZ2 = 70.0f;
    notice.m_arrSide[0].SetSize(2);
    notice.m_arrSide[0][0] = kTarget;
    notice.m_arrSide[0][1] = 0x01000006;
    notice.m_arrSide[1].SetSize(1);
    notice.m_arrSide[1][0] = 0x01000007;
    return notice;
}

TEST(BattleTargetInfo, TheRecordGoesWithTheCommandTargetOrTheZone)
{
    struct Case {
        const char* what;
        BOOL attached;
        DWORD kind;
        DWORD id;
        DWORD zone;
        bool kept;
    };
    // Each row after the first changes a single argument of Update, so a failure names the one
    // condition that broke.
    const Case cases[] = {
        {"unchanged", TRUE, 0, kTarget, kZone, true},         {"another target", TRUE, 0, kTarget + 1, kZone, false},
        {"an object target", TRUE, 1, kTarget, kZone, false}, {"no controller", FALSE, 0, kTarget, kZone, false},
        {"another zone", TRUE, 0, kTarget, kZone + 1, false},
    };
    for (const Case& c : cases) {
        CBattleTargetInfo info;
        info.Set(Notice());
        // Without this check the rows that expect a drop would also pass on a record that was
        // never set.
        ASSERT_TRUE(info.Contains(LONG(kTarget)));
        info.Update(0.016f, c.attached, c.kind, c.id, c.zone);
        EXPECT_EQ(info.GetTargetId() != 0, c.kept) << c.what;
        // This ship is on side 1, so the ship lists must go together with the target id.
        EXPECT_EQ(info.Contains(0x01000007) != 0, c.kept) << c.what;
    }
    CBattleTargetInfo info;
    info.Set(Notice());
    EXPECT_FLOAT_EQ(info.GetRadius(), 5000.0f);
    EXPECT_FLOAT_EQ(info.GetSecondAreaValue(), 70.0f);
    EXPECT_FLOAT_EQ(info.GetCentre()[2], 200.0f);
    EXPECT_EQ(info.GetSide(0).size(), 2u);
}

TEST(BattleTargetInfo, CollectingSkipsAbsentCharacters)
{
    charatest::FakeWorld world;
    // No character exists for kTarget, so two of the three listed ships are found.
    CRyCharacter present(0x01000006);
    CRyCharacter other(0x01000007);
    world.Show(present);
    world.Show(other);
    CBattleTargetInfo info;
    info.Set(Notice());
    std::map<LONG, CRyCharacter*> found;
    found[1] = nullptr;  // emptied first
    EXPECT_EQ(info.CollectCharacters(found), 2);
    // Looked up with count, because operator[] would insert the missing key.
    EXPECT_EQ(found.count(1), 0u);
    EXPECT_EQ(found.count(LONG(kTarget)), 0u);
    EXPECT_EQ(found[0x01000006], &present);
    EXPECT_EQ(found[0x01000007], &other);
}

}  // namespace
