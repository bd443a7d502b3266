#include "app/services/screenshot.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "test_support.h"
#include "win32/fileapi.h"

namespace {

std::vector<BYTE> ReadAll(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::tm SampleTime()
{
    std::tm t{};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 11;
    t.tm_mday = 12;
    t.tm_hour = 5;
    t.tm_min = 7;
    t.tm_sec = 9;
    t.tm_wday = 6;
    return t;
}

TEST(Screenshot, KnownBackBufferGivesExactHeaderAndRows)
{
    testsupport::TempDir dir;
    const std::string folder = platform::ToGamePath(dir.path().string());
    // 3 x 2 pixels: rows of 9 bytes padded to 12.
    std::vector<BYTE> pixels(12 * 2);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<BYTE>(i * 7 + 1);

    const SScreenshotResult shot = SaveScreenshotFile(folder, SampleTime(), pixels.data(), 3, 2);
    ASSERT_EQ(shot.result, 1);
    EXPECT_EQ(shot.message, static_cast<DWORD>(MSG_SCREENSHOT_SAVED));
    const std::string stamp = MakeScreenshotStamp(SampleTime());
    EXPECT_EQ(shot.shownName, stamp + ".BMP");

    const std::vector<BYTE> file = ReadAll(dir.path() / (stamp + ".bmp"));
    const BYTE header[54] = {
        'B', 'M', 78, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,         // file size 54 + 24, pixels at 54
        40,  0,   0,  0, 3, 0, 0, 0, 2, 0, 0,  0, 1, 0, 24, 0,  // size, width, height, planes, bits
        0,   0,   0,  0, 0, 0, 0, 0, 0, 0, 0,  0, 0, 0, 0,  0, 0, 0, 0, 0, 0, 0, 0, 0};
    ASSERT_EQ(file.size(), 54u + pixels.size());
    EXPECT_EQ(0, std::memcmp(file.data(), header, 54));
    EXPECT_EQ(0, std::memcmp(file.data() + 54, pixels.data(), pixels.size()));
}

TEST(Screenshot, TakenNameGetsNumberedSuffix)
{
    testsupport::TempDir dir;
    const std::string folder = platform::ToGamePath(dir.path().string());
    std::vector<BYTE> pixels(4, 0x55);  // one pixel, one padded row
    const std::string stamp = MakeScreenshotStamp(SampleTime());
    const char* expected[] = {".bmp", "_1.bmp", "_2.bmp"};
    for (const char* suffix : expected) {
        const SScreenshotResult shot = SaveScreenshotFile(folder, SampleTime(), pixels.data(), 1, 1);
        ASSERT_EQ(shot.result, 1);
        EXPECT_TRUE(std::filesystem::exists(dir.path() / (stamp + suffix))) << suffix;
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 3);
}

TEST(Screenshot, StampLeavesOutCharactersNamesCannotHold)
{
    const std::string stamp = MakeScreenshotStamp(SampleTime());
    ASSERT_FALSE(stamp.empty());
    EXPECT_EQ(stamp.find_first_of("\\/:,;*?\"<>|"), std::string::npos);
    // The clock time survives with its separators removed.
    EXPECT_NE(stamp.find("050709"), std::string::npos) << stamp;
}

TEST(Screenshot, FailuresReportTheirMessagesAndLeaveNoFile)
{
    std::vector<BYTE> pixels(4, 0);
    const SScreenshotResult noFolder = SaveScreenshotFile("", SampleTime(), pixels.data(), 1, 1);
    EXPECT_EQ(noFolder.result, 0);
    EXPECT_EQ(noFolder.message, static_cast<DWORD>(MSG_SCREENSHOT_NO_FOLDER));

    // A folder that does not exist: the file cannot be created.
    testsupport::TempDir dir;
    const std::string missing = platform::ToGamePath((dir.path() / "gone").string());
    const SScreenshotResult noFile = SaveScreenshotFile(missing, SampleTime(), pixels.data(), 1, 1);
    EXPECT_EQ(noFile.result, 0);
    EXPECT_EQ(noFile.message, static_cast<DWORD>(MSG_SCREENSHOT_FILE_ERROR));
}

TEST(Screenshot, WriteFailingPartWayLeavesNoBitmap)
{
    // /dev/full takes the open but fails every write, like a full disk: the
    // folder is a symlink farm whose temporary file is /dev/full.
    testsupport::TempDir dir;
    const std::string target = (dir.path() / "shot.bmp").string();
    std::filesystem::create_symlink("/dev/full", target + ".part");
    std::vector<BYTE> pixels(12 * 64, 1);
    EXPECT_EQ(WriteBitmapFile(platform::ToGamePath(target), pixels.data(), 3, 64), 0);
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(target + ".part")));
}

// With more instances running, one start-up's clean-up meets the part that
// another instance is writing now: that one stays, locked by its writer;
// the parts nobody holds go, and nothing else is touched.
TEST(Screenshot, StalePartsGoAndAPartBeingWrittenStays)
{
    testsupport::TempDir dir;
    const std::filesystem::path root = dir.path();
    for (const char* name : {"old.bmp.part", "writing.bmp.part", "kept.bmp", "notes.part"})
        std::ofstream(root / name) << "half";
    // The other instance's writer: its own open file, locked.
    const int writer = ::open((root / "writing.bmp.part").c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(::flock(writer, LOCK_EX), 0);
    RemoveStaleScreenshotParts(platform::ToGamePath(root.string()));
    EXPECT_FALSE(std::filesystem::exists(root / "old.bmp.part"));
    EXPECT_TRUE(std::filesystem::exists(root / "writing.bmp.part")) << "a shot being written was removed";
    EXPECT_TRUE(std::filesystem::exists(root / "kept.bmp"));
    EXPECT_TRUE(std::filesystem::exists(root / "notes.part"));
    // Once its writer is done with it (here: cut off), the next start-up
    // takes it.
    ::close(writer);
    RemoveStaleScreenshotParts(platform::ToGamePath(root.string()));
    EXPECT_FALSE(std::filesystem::exists(root / "writing.bmp.part"));
}

}  // namespace

namespace {

// Captured rows are packed; the bitmap's are padded to four bytes.
TEST(Screenshot, PackedRowsArePaddedForTheBitmap)
{
    const std::vector<BYTE> packed = {1, 2, 3, 4, 5, 6};  // two rows of one pixel
    EXPECT_EQ(PadBitmapRows(packed.data(), 1, 2), (std::vector<BYTE>{1, 2, 3, 0, 4, 5, 6, 0}));
    const std::vector<BYTE> wide(12, 7);  // one row of four pixels: no padding
    EXPECT_EQ(PadBitmapRows(wide.data(), 4, 1), wide);
    EXPECT_TRUE(PadBitmapRows(nullptr, 1, 1).empty());
}

}  // namespace
