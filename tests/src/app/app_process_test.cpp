// The client program as a process: started headless on a generated data tree
// it opens its window, switches to the first scene and keeps stepping frames
// until it is asked to close; a second client started beside it is refused
// unless the settings allow several instances.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "datagen.h"
#include "test_support.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string ReadText(const fs::path& p)
{
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// One client process with its standard error in a file.
class Client {
public:
    Client(const fs::path& folder, const std::string& name, const std::vector<std::string>& extraEnv = {})
        : log_(folder / (name + ".log"))
    {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        const std::string program = (folder / "RyOnline").string();
        std::vector<std::string> env = {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy",
                                        "XDG_RUNTIME_DIR=" + (folder / "run").string()};
        env.insert(env.end(), extraEnv.begin(), extraEnv.end());
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            if (entry.rfind("SDL_", 0) == 0 || entry.rfind("XDG_RUNTIME_DIR=", 0) == 0 ||
                entry.rfind("DISPLAY=", 0) == 0 || entry.rfind("WAYLAND_DISPLAY=", 0) == 0)
                continue;
            env.push_back(entry);
        }
        std::vector<char*> envp;
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
        if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, envp.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Client()
    {
        if (pid_ > 0 && !exited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    bool Started() const { return pid_ > 0; }
    std::string Log() const { return ReadText(log_); }
    // Waits until the log holds the text; false when the process ended or
    // the time ran out first.
    bool WaitFor(const std::string& text, std::chrono::seconds limit = 90s)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            if (Log().find(text) != std::string::npos) return true;
            if (HasExited()) return Log().find(text) != std::string::npos;
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }
    bool HasExited()
    {
        if (exited_) return true;
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            exited_ = true;
            status_ = status;
        }
        return exited_;
    }
    // The exit status after waiting at most limit; -1 when still running.
    int WaitExit(std::chrono::seconds limit = 90s)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!HasExited() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(50ms);
        if (!exited_) return -1;
        return WIFEXITED(status_) ? WEXITSTATUS(status_) : 128 + WTERMSIG(status_);
    }
    void Terminate() { kill(pid_, SIGTERM); }

private:
    fs::path log_;
    pid_t pid_ = -1;
    bool exited_ = false;
    int status_ = 0;
};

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

// The frame steps the client logged at shut-down.
long LoggedFrameSteps(const std::string& log)
{
    std::smatch m;
    static const std::regex pattern("shutting down after ([0-9]+) frame steps");
    return std::regex_search(log, m, pattern) ? std::stol(m[1]) : -1;
}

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
    // Well before the 2 s of the opening movie.
    EXPECT_LT(std::chrono::steady_clock::now() - opening, 1800ms);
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
