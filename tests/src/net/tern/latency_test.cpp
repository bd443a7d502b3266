// The latency monitor: the ring of five ping slots, the current and average
// latency, the colour and the speed factor.
#include <gtest/gtest.h>

#include "net/tern/latency.h"
#include "test_support.h"

namespace {

// Tests the latency monitor against a clock that the tests move by hand, so round trips and
// waiting ages are exact. A ping takes a slot with its send time, and an echo of that time answers
// it together with older waiting pings. Latency, average, colour and speed factor are then read
// from the slots and the current time.
class LatencyTest : public testing::Test {
protected:
    testsupport::FakeClock clock{100000};
    CLatencyMonitor monitor;
};

TEST_F(LatencyTest, NothingSentGivesZeroAndTheGoodColour)
{
    EXPECT_EQ(monitor.GetLatency(), 0u);
    EXPECT_EQ(monitor.GetAverageLatency(), 0u);
    EXPECT_EQ(monitor.GetColor(), 0xFF58C3FFu);
    EXPECT_FLOAT_EQ(monitor.GetSpeedFactor(), 1.0f);
    EXPECT_EQ(monitor.GetNextSlot(), 0);
    EXPECT_EQ(monitor.GetOldestWaiting(), -1);
}

TEST_F(LatencyTest, FullRingDropsTheSixthAndAnEchoAnswersEveryOlderPing)
{
    // The pings of 10 to 50 fill slots 0 to 4. The one of 60 finds no free slot.
    for (DWORD t = 1; t <= 6; ++t) monitor.OnPingSent(t * 10);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(monitor.GetSlotState(i), CLatencyMonitor::SLOT_WAITING);
    EXPECT_EQ(monitor.GetNextSlot(), -1);

    // The sixth was not tracked: its echo matches nothing.
    monitor.OnPingAnswer(60);
    EXPECT_EQ(monitor.GetSlotState(0), CLatencyMonitor::SLOT_WAITING);

    monitor.OnPingAnswer(30);
    // The echo of 30 answers slots 0, 1 and 2, which become 2. The pings of 40 and 50 still wait,
    // so slot 3 is now the oldest waiting one.
    const BYTE expected[5] = {2, 2, 2, 1, 1};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(monitor.GetSlotState(i), expected[i]) << i;
    EXPECT_EQ(monitor.GetNextSlot(), 0);
    EXPECT_EQ(monitor.GetOldestWaiting(), 3);

    // The freed slot takes the next ping.
    monitor.OnPingSent(70);
    EXPECT_EQ(monitor.GetSlotState(0), CLatencyMonitor::SLOT_WAITING);
    EXPECT_EQ(monitor.GetNextSlot(), 1);
}

TEST_F(LatencyTest, UnknownEchoChangesNothing)
{
    monitor.OnPingSent(100000);
    clock.Advance(300);
    monitor.OnPingAnswer(12345);
    EXPECT_EQ(monitor.GetSlotState(0), CLatencyMonitor::SLOT_WAITING);
    EXPECT_EQ(monitor.GetOldestWaiting(), 0);
    // A waiting ping counts with its age.
    EXPECT_EQ(monitor.GetLatency(), 300u);
    // The right echo arrives at the same clock time, so the age of 300 becomes a round trip of 300
    // and the value does not move.
    monitor.OnPingAnswer(100000);
    EXPECT_EQ(monitor.GetLatency(), 300u);
    EXPECT_EQ(monitor.GetOldestWaiting(), -1);
}

TEST_F(LatencyTest, LatencyIsTheLastRoundTripOrTheOldestWaitingAge)
{
    monitor.OnPingSent(100000);
    clock.Set(100200);
    monitor.OnPingAnswer(100000);  // round trip 200
    monitor.OnPingSent(100200);
    clock.Set(100300);
    monitor.OnPingAnswer(100200);  // round trip 100, the most recent
    EXPECT_EQ(monitor.GetLatency(), 100u);
    EXPECT_EQ(monitor.GetAverageLatency(), 150u);

    monitor.OnPingSent(100300);
    // The new ping is 50 old, less than the last round trip of 100, so it does not yet change the
    // latency. At 100750 its age is 450 and takes over.
    clock.Set(100350);
    EXPECT_EQ(monitor.GetLatency(), 100u);
    // Younger than the average: not counted in it.
    EXPECT_EQ(monitor.GetAverageLatency(), 150u);
    clock.Set(100750);
    EXPECT_EQ(monitor.GetLatency(), 450u);
    // (200 + 100 + 450) / 3
    EXPECT_EQ(monitor.GetAverageLatency(), 250u);
}

TEST_F(LatencyTest, ColourBlendsGoodSlowBad)
{
    // Colours are blended channel by channel and rounded down. At 1050 red is (88 + 255) / 2 =
    // 171.5, giving AB, and green is (195 + 216) / 2 = 205.5, giving CD. From 2100 on the colour
    // stays the same.
    struct Case {
        DWORD latency;
        DWORD colour;
    } cases[] = {
        {700, 0xFF58C3FF},  {1050, 0xFFABCDAB},  // halfway between good and slow
        {1400, 0xFFFFD858}, {1750, 0xFFFF985D},  // halfway between slow and bad
        {2100, 0xFFFF5862}, {2101, 0xFFFF5862}, {60000, 0xFFFF5862},
    };
    for (const Case& c : cases) {
        // A new monitor for each case keeps earlier round trips out of the result.
        CLatencyMonitor m;
        clock.Set(100000);
        m.OnPingSent(100000);
        clock.Set(100000 + c.latency);
        m.OnPingAnswer(100000);
        EXPECT_EQ(m.GetLatency(), c.latency);
        EXPECT_EQ(m.GetColor(), c.colour) << c.latency;
    }
}

TEST_F(LatencyTest, WaitingPingTurnsTheColourBadDespiteAShortRoundTrip)
{
    monitor.OnPingSent(100000);
    clock.Set(100050);
    monitor.OnPingAnswer(100000);
    monitor.OnPingSent(100050);
    // The waiting ping is 2200 old, past the 2100 where the bad colour is reached, and outweighs
    // the answered round trip of 50.
    clock.Set(100050 + 2200);
    EXPECT_EQ(monitor.GetColor(), 0xFFFF5862u);
}

// Up to an average of 700 the factor stays 1. Above that it is the average divided by 700, so 1400
// gives 2 and 3500 gives 5.
TEST_F(LatencyTest, SpeedFactorAboveSevenTenths)
{
    struct Case {
        DWORD average;
        float factor;
    } cases[] = {{0, 1.0f}, {700, 1.0f}, {1400, 2.0f}, {3500, 5.0f}};
    for (const Case& c : cases) {
        CLatencyMonitor m;
        clock.Set(100000);
        m.OnPingSent(100000);
        clock.Set(100000 + c.average);
        m.OnPingAnswer(100000);
        EXPECT_NEAR(m.GetSpeedFactor(), c.factor, 1e-5f) << c.average;
    }
}

TEST_F(LatencyTest, ResetFreesEverySlotAndUsesItsTimeSource)
{
    monitor.OnPingSent(100000);
    monitor.Reset();
    EXPECT_EQ(monitor.GetSlotState(0), CLatencyMonitor::SLOT_FREE);
    EXPECT_EQ(monitor.GetOldestWaiting(), -1);
    EXPECT_EQ(monitor.GetNextSlot(), 0);

    // The monitor now takes its time from this function and no longer from the fixture's clock:
    // 9000 - 1000 = 8000.
    monitor.SetTimeSource([]() -> DWORD { return 9000; });
    monitor.OnPingSent(1000);
    EXPECT_EQ(monitor.GetLatency(), 8000u);
}

}  // namespace
