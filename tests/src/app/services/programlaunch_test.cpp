/*
 * Checks that a program starts in its own folder with its quoted arguments kept whole, using a
 * script that reports both.
 */
#include "app/services/programlaunch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "test_support.h"

namespace {

TEST(ProgramLaunch, RunsInItsOwnFolder)
{
    testsupport::TempDir dir;
    EXPECT_EQ(BuildLaunchCommandLine("/a/b c", "-x 1"), "\"/a/b c\" -x 1");
    EXPECT_EQ(BuildLaunchCommandLine("/a/b", nullptr), "\"/a/b\" ");

    EXPECT_EQ(LaunchProgram((dir.path() / "missing").c_str(), nullptr, FALSE), 0);

    // A script that writes its folder and arguments next to itself.
    const auto script = dir.path() / "run.sh";
    {
        // The inner scope closes the script before the launch; Linux refuses to execute a file
        // still open for writing.
        std::ofstream out(script);
        // Renaming the finished file keeps the wait below from seeing a half-written one.
        out << "#!/bin/sh\npwd > out.tmp\necho \"$1|$2\" >> out.tmp\nmv out.tmp out.txt\n";
    }
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    ASSERT_EQ(LaunchProgram(script.c_str(), "one \"two words\"", TRUE), 1);
    const auto result = dir.path() / "out.txt";
    for (int i = 0; i < 500 && !std::filesystem::exists(result); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(result);
    std::string folder, args;
    std::getline(in, folder);
    std::getline(in, args);
    // Both paths are resolved first, since a symbolic link could make them differ as text.
    EXPECT_EQ(std::filesystem::canonical(folder), std::filesystem::canonical(dir.path()));
    EXPECT_EQ(args, "one|two words");
}

}  // namespace
