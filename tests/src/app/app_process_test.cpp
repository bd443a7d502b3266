// The client program as a process: started headless on a generated data tree
// it opens its window, switches to the first scene and keeps stepping frames
// until it is asked to close; a second client started beside it is refused
// unless the settings allow several instances.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "client_process.h"
#include "datagen.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using apptest::Client;
using apptest::LoggedFrameSteps;

class ClientProcessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(datagen::WriteDataTree(dir.path(), error)) << error;
        fs::copy_file(RYO_CLIENT_PROGRAM, dir / "RyOnline");
        fs::create_directory(dir / "run");
        fs::permissions(dir / "run", fs::perms::owner_all);
    }
    testsupport::TempDir dir;
};

TEST_F(ClientProcessTest, RunsHeadlessOnTheGeneratedTreeUntilClosedAndRefusesASecondInstance)
{
    Client first(dir.path(), "first");
    ASSERT_TRUE(first.Started());
    ASSERT_TRUE(first.WaitFor("scene 1 (CLogoMovieScene) started")) << first.Log();

    // A second client beside it ends at once and leaves the first running.
    Client second(dir.path(), "second");
    ASSERT_TRUE(second.Started());
    EXPECT_GE(second.WaitExit(), 0) << second.Log();
    EXPECT_NE(second.Log().find("another instance is running"), std::string::npos) << second.Log();
    EXPECT_EQ(second.Log().find("scene 1"), std::string::npos);
    EXPECT_FALSE(first.HasExited());

    // The first keeps stepping frames until asked to close. A sanitized build
    // on a loaded machine steps slowly, so ask only for a handful of frames.
    std::this_thread::sleep_for(3000ms);
    EXPECT_FALSE(first.HasExited());
    first.Terminate();
    EXPECT_EQ(first.WaitExit(), 0) << first.Log();
    const std::string log = first.Log();
    EXPECT_GT(LoggedFrameSteps(log), 5) << log;
    EXPECT_EQ(log.find("start-up failed"), std::string::npos) << log;
}

// The start-up road headless: the logo movie plays to its end, a scripted
// key skips the opening movie and the title follows.
TEST_F(ClientProcessTest, TheLogoPlaysToItsEndAKeySkipsTheOpeningAndTheTitleFollows)
{
    dir.Write("road.txt",
              "# the road run\n"
              "wait-scene 2\n"
              "wait-log scene 2 (COpeningMovieScene) started\n"
              "wait-frames 5\n"
              "key Space\n"
              "wait-scene 3\n");
    Client client(dir.path(), "road", {"RYO_INPUT_SCRIPT=" + (dir / "road.txt").string()});
    ASSERT_TRUE(client.Started());
    ASSERT_TRUE(client.WaitFor("scene 1 (CLogoMovieScene) started")) << client.Log();
    const auto logo = std::chrono::steady_clock::now();
    ASSERT_TRUE(client.WaitFor("scene 2 (COpeningMovieScene) started")) << client.Log();
    const auto opening = std::chrono::steady_clock::now();
    // The whole logo movie of 2 s played.
    EXPECT_GE(opening - logo, 1800ms);
    ASSERT_TRUE(client.WaitFor("scene 3 (CStartScene) started")) << client.Log();
    // The opening, as long a movie as the logo, is left after five frames:
    // sooner than the logo played to its end on the same machine, however
    // loaded it is.
    EXPECT_LT(std::chrono::steady_clock::now() - opening, opening - logo);
    client.Terminate();
    EXPECT_EQ(client.WaitExit(), 0) << client.Log();
    const std::string log = client.Log();
    EXPECT_EQ(log.find("start-up failed"), std::string::npos) << log;
    EXPECT_EQ(log.find("switch to scene"), std::string::npos) << log;
}

TEST_F(ClientProcessTest, MultiInstanceSettingLetsASecondClientStart)
{
    dir.Write("RyOnline.ini", "[Special]\nMultiInstance=1\n");
    Client first(dir.path(), "first");
    ASSERT_TRUE(first.WaitFor("scene 1 (CLogoMovieScene) started")) << first.Log();
    Client second(dir.path(), "second");
    ASSERT_TRUE(second.WaitFor("scene 1 (CLogoMovieScene) started")) << second.Log();
    EXPECT_FALSE(first.HasExited());
    first.Terminate();
    second.Terminate();
    EXPECT_EQ(first.WaitExit(), 0) << first.Log();
    EXPECT_EQ(second.WaitExit(), 0) << second.Log();
}

}  // namespace
