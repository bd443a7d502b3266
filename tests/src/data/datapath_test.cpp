#include "data/datapath.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "test_support.h"
#include "win32/fileapi.h"

namespace {

class DataPathTest : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    testsupport::ScopedProgramFolder folder{dir.path()};
};

TEST_F(DataPathTest, TableEntriesBesideProgramFolder)
{
    const std::string folder = GetProgramFolder();
    EXPECT_EQ(folder, platform::ToGamePath(dir.path().string()) + "\\");
    struct Case {
        unsigned index;
        const char* relative;
    } cases[] = {
        {0, "0010\\0000\\00000000.bin"},   {4, "0000\\local\\dt000001.bin"},
        {9, "0000\\local\\dt000100.bin"},  {16, "0000\\local\\dt000107.bin"},
        {19, "0000\\bin\\00000000.bin"},   {34, "0010\\0001\\is%06d.bin"},
        {43, "0010\\0002\\sw%06d.bin"},    {47, "0002\\%08d.bin"},
        {52, "0001\\0002.bin"},            {69, "0001\\ef1000.bin"},
        {72, "0011\\RyCREDIT.mpg"},
    };
    for (const auto& c : cases) {
        std::string path;
        ASSERT_TRUE(GetDataFilePath(c.index, path)) << c.index;
        EXPECT_EQ(path, folder + c.relative) << c.index;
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
    const std::string folder = ProgramFolderFromModuleName("C:\\Game\\ryonline.exe");
    EXPECT_EQ(folder, "C:\\Game\\");
    EXPECT_EQ(folder + GetDataFileRelativePath(4), "C:\\Game\\0000\\local\\dt000001.bin");
    EXPECT_EQ(ProgramFolderFromModuleName("ryonline.exe"), "");
    EXPECT_EQ(GetDataFileRelativePath(73), nullptr);
}

TEST_F(DataPathTest, OpensDataFilesWithoutRegardToCase)
{
    dir.Write("0011/RyCredit.MPG", "movie");
    std::string path;
    ASSERT_TRUE(GetDataFilePath(72, path));
    const int fd = OpenDataFileForRead(path);
    EXPECT_GE(fd, 0);
    if (fd >= 0) ::close(fd);
    EXPECT_LT(OpenDataFileForRead(MakeProgramPath("0011\\missing.mpg")), 0);
    EXPECT_LT(OpenDataFileForRead(MakeProgramPath("0011")), 0) << "a folder is not a data file";
}

}  // namespace
