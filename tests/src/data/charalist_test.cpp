// The character's own operations: the detail flags of an answer, the
// appeal flag, the status fields with the weather condition, and the
// least movement the notices drive (walks, speed adjustments).
#include <gtest/gtest.h>

#include "data/charalist.h"

namespace {

const float kOrigin[4] = {0, 0, 0, 1};
const float kNorth[4] = {0, 0, 1, 0};

TEST(CoreCharacter, AnsweredDetailIsLoadedAndNoLongerAwaited)
{
    CCoreCharacter c(7);
    c.MarkDetailNeeded(5);
    EXPECT_TRUE(c.IsDetailAwaited(5));
    EXPECT_FALSE(c.KeepsStatus());
    c.DetailAnswered(5);
    EXPECT_FALSE(c.IsDetailAwaited(5));
    EXPECT_TRUE(c.HasStateFlag(CHARA_STATE_LAND_STATUS));
    EXPECT_TRUE(c.KeepsStatus());
    // The base information's loaded flag is the active flag.
    c.DetailAnswered(1);
    EXPECT_TRUE(c.IsActive());
    EXPECT_FALSE(c.IsActiveAndLoaded());
}

TEST(CoreCharacter, AppealFlagEmptiesTheComment)
{
    CCoreCharacter c(7);
    c.m_values.byAppealFlags = 0x80;
    c.m_values.strComment = u"hello";
    c.SetAppealFlag(1);
    EXPECT_EQ(c.m_values.byAppealFlags, 0x01);
    EXPECT_TRUE(c.m_values.strComment.IsEmpty());
    c.SetAppealFlag(0);
    EXPECT_EQ(c.m_values.byAppealFlags, 0x00);
}

TEST(CoreCharacter, StatusFieldsKeepGaugesAndWeatherApart)
{
    CCoreCharacter c(7);
    c.SetStatusField(9, 40);
    c.SetStatusField(10, 50);
    EXPECT_EQ(c.m_gauge[1].nCurrent, 40);
    EXPECT_EQ(c.m_gauge[1].nMaximum, 50);
    c.SetStatusField(17, 0x5000 | 0x3);
    EXPECT_EQ(c.GetWeatherCondition(), 5);
    EXPECT_EQ(c.m_values.nStatus[17], 0x5003);
    // Fields past 18 are ignored.
    c.SetStatusField(19, 1);
    c.SetStatusField(-1, 1);
    for (int i = 0; i < 17; ++i) EXPECT_EQ(c.m_values.nStatus[i], 0);
}

TEST(CoreCharacter, WalkSpeedFollowsTheDistanceUpTo800)
{
    struct Case {
        float x;
        float speed;
    };
    // 400, raised to 1.5 times the distance when that is larger, at most 800.
    const Case cases[] = {{100.0f, 400.0f}, {400.0f, 600.0f}, {1000.0f, 800.0f}};
    for (const Case& k : cases) {
        CCoreCharacter c(7);
        const float target[4] = {k.x, 0, 0, 1};
        c.WalkTo(target, kNorth);
        EXPECT_TRUE(c.IsMoving());
        EXPECT_FLOAT_EQ(c.m_fSpeed, k.speed) << k.x;
    }
}

TEST(CoreCharacter, SpeedAdjustsTowardAPointOnlyWhileMoving)
{
    CCoreCharacter c(7);
    const float far[4] = {1000, 0, 0, 1};
    const float mid[4] = {500, 0, 0, 1};
    // Not moving: nothing changes.
    c.AdjustSpeedToward(mid, 100.0f);
    EXPECT_EQ(c.m_fSpeed, 0.0f);

    c.MoveTo(far, kNorth, 100.0f, 1);
    // q at 400: 100 x 1000 / 400 = 250, capped at 1.1 x 100.
    c.AdjustSpeedToward(mid, 100.0f);
    EXPECT_FLOAT_EQ(c.m_fSpeed, 110.0f);
    // 50 x 1000 / 450, capped at 55, raised to the floor of 80.
    c.AdjustSpeedToward(mid, 50.0f);
    EXPECT_FLOAT_EQ(c.m_fSpeed, 80.0f);
    // The point where the character stands: no distance, no change.
    c.AdjustSpeedToward(kOrigin, 300.0f);
    EXPECT_FLOAT_EQ(c.m_fSpeed, 80.0f);
    EXPECT_EQ(c.m_vMoveTarget[0], 1000.0f);
}

}  // namespace
