#include "data/datapath.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "test_support.h"

namespace {

class DataPathTest : public ::testing::Test {
protected:
    void TearDown() override { SetProgramFolder(""); }
};

TEST_F(DataPathTest, TableEntriesBesideProgramFolder)
{
    SetProgramFolder("C:\\Game\\");
    struct Case {
        unsigned index;
        const char* expected;
    } cases[] = {
        {0, "C:\\Game\\0010\\0000\\00000000.bin"},
        {4, "C:\\Game\\0000\\local\\dt000001.bin"},
        {9, "C:\\Game\\0000\\local\\dt000100.bin"},
        {16, "C:\\Game\\0000\\local\\dt000107.bin"},
        {34, "C:\\Game\\0010\\0001\\is%06d.bin"},
        {47, "C:\\Game\\0002\\%08d.bin"},
        {52, "C:\\Game\\0001\\0002.bin"},
        {72, "C:\\Game\\0011\\RyCREDIT.mpg"},
    };
    for (const auto& c : cases) {
        std::string path;
        ASSERT_TRUE(GetDataFilePath(c.index, path)) << c.index;
        EXPECT_EQ(path, c.expected) << c.index;
    }
}

TEST_F(DataPathTest, IndexBeyondTableLeavesStringUntouched)
{
    for (unsigned index : {73u, 100u, 0xFFFFFFFFu}) {
        std::string path = "unchanged";
        EXPECT_FALSE(GetDataFilePath(index, path));
        EXPECT_EQ(path, "unchanged");
    }
}

TEST_F(DataPathTest, ProgramFolderFromModuleName)
{
    EXPECT_EQ(ProgramFolderFromModuleName("C:\\Game\\ryonline.exe"), "C:\\Game\\");
    EXPECT_EQ(ProgramFolderFromModuleName("ryonline.exe"), "");
    EXPECT_EQ(ProgramFolderFromModuleName("/opt/ryo/bin/ryo"), "/opt/ryo/bin/");
    SetProgramFolder("");  // the executable's own folder
    EXPECT_FALSE(GetProgramFolder().empty());
    EXPECT_EQ(GetProgramFolder().back(), '/');
}

TEST_F(DataPathTest, ResolvesBackslashPathsWithoutRegardToCase)
{
    testsupport::TempDir dir;
    dir.Write("0011/RyCredit.MPG", "movie");
    SetProgramFolder(dir.path().string());
    std::string path;
    ASSERT_TRUE(GetDataFilePath(72, path));
    const std::string real = ResolveDataPath(path);
    EXPECT_EQ(real, (dir.path() / "0011/RyCredit.MPG").string());
    const int fd = OpenDataFileForRead(path);
    EXPECT_GE(fd, 0);
    if (fd >= 0) ::close(fd);
    EXPECT_LT(OpenDataFileForRead(MakeProgramPath("0011\\missing.mpg")), 0);
    EXPECT_LT(OpenDataFileForRead(MakeProgramPath("0011")), 0) << "a folder is not a data file";
}

}  // namespace
