// The stops of the event commands: only a stop of the current area serves,
// its world position, and the walking speed.
#include <gtest/gtest.h>

#include "data/eventstop.h"
#include "text_tables.h"

namespace {

TEST(EventStop, OnlyStopsOfTheCurrentAreaServe)
{
    const auto bytes = datagen::MakeBusStopFile({{5, 1, 100, -200, 0x1A6}, {6, 2, 0, 0, 0}, {5, 3, -7, 8, 0xA6}});
    CDataEventBusStopTable table;
    ASSERT_TRUE(table.LoadFromMemory(bytes.data(), static_cast<DWORD>(bytes.size())));

    struct Case {
        DWORD id;
        LONG area;
        HRESULT result;
    };
    const Case cases[] = {
        {5, 3, S_OK},                    // the later record of id 5 holds the place
        {5, 1, E_FAIL},                  // the displaced record's area no longer counts
        {6, 2, S_OK},   {6, 3, E_FAIL},  // Lookup finds it, but it lies elsewhere
        {7, 2, E_FAIL},
    };
    for (const Case& c : cases) {
        const CDataEventBusStop* stop = reinterpret_cast<const CDataEventBusStop*>(1);
        EXPECT_EQ(FindEventStop(table, c.id, c.area, &stop), c.result) << c.id << "@" << c.area;
        EXPECT_EQ(stop != nullptr, c.result == S_OK) << c.id << "@" << c.area;
    }

    const CDataEventBusStop* stop = nullptr;
    ASSERT_EQ(FindEventStop(table, 5, 3, &stop), S_OK);
    float position[4];
    GetEventStopPosition(*stop, position);
    EXPECT_EQ(position[0], -70.0f);
    EXPECT_EQ(position[1], 0.0f);
    EXPECT_EQ(position[2], 80.0f);
    EXPECT_EQ(position[3], 1.0f);
    EXPECT_EQ(stop->GetDirectionByte(), -90);

    table.Release();
    EXPECT_EQ(FindEventStop(table, 6, 2, nullptr), E_FAIL);
}

TEST(EventStop, RunningNeedsAForwardSpeed)
{
    EXPECT_EQ(GetEventStopSpeed(FALSE, 10.0f), 400.0f);
    EXPECT_EQ(GetEventStopSpeed(TRUE, 0.0f), 560.0f);
    EXPECT_EQ(GetEventStopSpeed(TRUE, -1.0f), 400.0f);
}

}  // namespace
