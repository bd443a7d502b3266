/*
 * Checks how a table index becomes a data file path and how a file at such a path is opened and
 * read. The fixture redirects the program folder to a temporary directory, so paths built by the
 * functions under test point at files the tests write there. Lookups outside the table must fail
 * without side effects, and opening must ignore letter case.
 */
#include "data/datapath.h"

#include <gtest/gtest.h>

#include "test_support.h"
#include "win32/fileapi.h"

namespace {

class DataPathTest : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    // Must follow dir, whose path it takes; reverse destruction also ends the redirection before
    // the directory object goes.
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
        {0, "0010\\0000\\00000000.bin"},   {4, "0000\\local\\dt000001.bin"}, {9, "0000\\local\\dt000100.bin"},
        {16, "0000\\local\\dt000107.bin"}, {19, "0000\\bin\\00000000.bin"},  {34, "0010\\0001\\is%06d.bin"},
        {43, "0010\\0002\\sw%06d.bin"},    {47, "0002\\%08d.bin"},           {52, "0001\\0002.bin"},
        {69, "0001\\ef1000.bin"},          {72, "0011\\RyCREDIT.mpg"},
    };
    for (const auto& c : cases) {
        std::string path;
        ASSERT_TRUE(GetDataFilePath(c.index, path)) << c.index;
        // Entries such as 34 and 47 contain a number pattern, which comes back unfilled; the
        // caller still has to format it.
        EXPECT_EQ(path, folder + c.relative) << c.index;
    }
}

TEST_F(DataPathTest, IndexBeyondTableLeavesStringUntouched)
{
    // 73 is the first index past the end, as 72 still resolves above.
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
    // A name without a backslash has no folder part, so the result is empty.
    EXPECT_EQ(ProgramFolderFromModuleName("ryonline.exe"), "");
    EXPECT_EQ(GetDataFileRelativePath(73), nullptr);
}

TEST_F(DataPathTest, OpensDataFilesWithoutRegardToCase)
{
    dir.Write("0011/RyCredit.MPG", "movie");
    std::string path;
    ASSERT_TRUE(GetDataFilePath(72, path));
    CFile file;
    ASSERT_TRUE(OpenDataFile(file, path));
    char bytes[5] = {};
    EXPECT_TRUE(ReadDataFileAt(file, bytes, 5, 0));
    EXPECT_EQ(std::string(bytes, 5), "movie");
    // Two bytes from offset 4 would end at 6, but the file holds 5; a partial read counts as
    // failure.
    EXPECT_FALSE(ReadDataFileAt(file, bytes, 2, 4)) << "the file ends before";
    ULONGLONG length = 0;
    EXPECT_TRUE(GetDataFileLength(file, length));
    EXPECT_EQ(length, 5u);
    CFile missing, folder;
    EXPECT_FALSE(OpenDataFile(missing, MakeProgramPath("0011\\missing.mpg")));
    EXPECT_FALSE(OpenDataFile(folder, MakeProgramPath("0011"))) << "a folder is not a data file";
}

}  // namespace
