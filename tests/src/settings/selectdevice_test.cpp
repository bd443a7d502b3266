// The window record of the profile ("select_device"): what it keeps of a
// written entry and what it refuses, keeping its values then.
#include <gtest/gtest.h>

#include "settings/options.h"
#include "test_support.h"
#include "win32/profile.h"

namespace {

// Writes window records to a profile file in a temporary folder and reads them back through the
// settings code. Each test gets its own file, set before the body runs and dropped afterwards, so
// no entry carries over. A read fills a record that already holds its defaults, which is how a
// refused entry shows.
class SelectDeviceTest : public ::testing::Test {
protected:
    void SetUp() override { platform::SetProfileFile((dir / "client.ini").string()); }
    void TearDown() override { platform::SetProfileFile(""); }
    testsupport::TempDir dir;
};

TEST_F(SelectDeviceTest, ReadsAWrittenEntryAndRefusesWindowsBeyondTheNumbers)
{
    SDeviceSelection written;
    written.left = -40;
    written.top = 30;
    written.width = 1024;
    written.height = 768;
    written.format = 21;
    written.windowed = FALSE;
    WriteDeviceSelection("window", written);
    SDeviceSelection read;
    ReadDeviceSelection("window", read);
    EXPECT_EQ(read.left, -40);
    EXPECT_EQ(read.top, 30);
    EXPECT_EQ(read.width, 1024);
    EXPECT_EQ(read.height, 768);
    EXPECT_EQ(read.format, 21);
    EXPECT_FALSE(read.windowed);

    struct Case {
        const char* text;
        // Left plus width must fit a signed 32-bit number: 2147483000 + 647 is exactly 2147483647,
        // and 648 is one too many.
        bool kept;
    } cases[] = {
        {"2147483000,0,647,10,22,1", true},  // the right edge at the largest number
        {"2147483000,0,648,10,22,1", false},
        {"0,2000000000,10,2000000000,22,1", false},
        {"0,0,0,10,22,1", false},
        {"0,0,10,-5,22,1", false},
        {"1,2,3,4", false},
    };
    for (const Case& c : cases) {
        WriteProfileStringA("window", "select_device", c.text);
        SDeviceSelection record;
        // 7 is neither the default nor a value in the table, so finding it again proves that a
        // refused entry left the record alone.
        record.left = 7;
        ReadDeviceSelection("window", record);
        EXPECT_EQ(record.left, c.kept ? 2147483000 : 7) << c.text;
        EXPECT_EQ(record.width, c.kept ? 647 : 800) << c.text;
    }
}

TEST_F(SelectDeviceTest, WithoutAnEntryTheGameStartsFullScreenAt800x600)
{
    // Null removes the key, as the Win32 call does, while the other pass writes an entry without
    // fields.
    for (const char* text : {static_cast<const char*>(nullptr), ""}) {
        WriteProfileStringA("window", "select_device", text);
        SDeviceSelection record;
        ReadDeviceSelection("window", record);
        EXPECT_EQ(record.left, 0);
        EXPECT_EQ(record.top, 0);
        EXPECT_EQ(record.width, 800);
        EXPECT_EQ(record.height, 600);
        EXPECT_EQ(record.format, 22);  // X8R8G8B8
        EXPECT_FALSE(record.windowed);
    }
}

}  // namespace
