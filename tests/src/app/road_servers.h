// The test servers program as a process of a test, and the login road's
// set-up around it: the servers' options for the road and the profile that
// names their login server.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/services/gameresources.h"
#include "app/services/services.h"
#include "app/services/versionrecord.h"
#include "chara_making.h"
#include "client_process.h"
#include "common/base64.h"
#include "test_support.h"

#ifdef RYO_TESTSERVER_PROGRAM
namespace apptest {

// The test servers as their own process, their output in a file; stopped
// (SIGTERM) when the object goes.
class TestServers {
public:
    TestServers(const fs::path& folder, const std::vector<std::string>& options) : log_(folder / "testserver.log")
    {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        std::vector<std::string> args = {RYO_TESTSERVER_PROGRAM};
        args.insert(args.end(), options.begin(), options.end());
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~TestServers()
    {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    std::string Log() const { return apptest::ReadText(log_); }
    // Kills the servers at once, as a crash would.
    void Kill()
    {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    bool WaitFor(const std::string& text, std::chrono::seconds limit = 30s)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            if (Log().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }
    // The port of a server's line ("login 127.0.0.1:<port>"); 0 without it.
    int Port(const std::string& name) const
    {
        std::smatch m;
        const std::string log = Log();
        const std::regex pattern(name + " 127\\.0\\.0\\.1:([0-9]+)");
        return std::regex_search(log, m, pattern) ? std::stoi(m[1]) : 0;
    }

private:
    fs::path log_;
    pid_t pid_ = -1;
};

inline std::string Base64(const std::string& text)
{
    std::vector<char> out(text.size() * 2 + 8);
    const int n = Base64Encode(reinterpret_cast<const unsigned char*>(text.data()), int(text.size()), out.data(),
                               int(out.size()));
    return std::string(out.data(), std::size_t(n > 0 ? n : 0));
}

// The test servers' options for the road: the information text, the
// character making data written beside them, and the extra options.
inline std::vector<std::string> RoadServerOptions(const fs::path& folder, std::vector<std::string> extra)
{
    const fs::path making = folder / "making.bin";
    const datagen::Bytes block = datagen::SampleCharaMaking();
    std::ofstream out(making, std::ios::binary);
    out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size()));
    std::vector<std::string> options = {"--info-text", "Welcome aboard", "--making", making.string()};
    options.insert(options.end(), extra.begin(), extra.end());
    return options;
}

// Waits for the servers and writes the profile that names their login
// server and a window of 800 x 600, with the version record the check
// compares.
inline void NameLoginServer(testsupport::TempDir& dir, TestServers& servers, int* login)
{
    ASSERT_TRUE(servers.WaitFor("account captain sail2sea")) << servers.Log();
    *login = servers.Port("login");
    ASSERT_GT(*login, 0) << servers.Log();
    EXPECT_GT(servers.Port("web"), 0);
    EXPECT_GT(servers.Port("game"), 0);
    const std::string profile = (dir / "RyOnline.ini").string();
    dir.Write("RyOnline.ini", "[Login]\nSite=" + Base64("127.0.0.1:" + std::to_string(*login)) +
                                  "\n[Special]\nHTTP=1\n[window]\nselect_device=0,0,800,600,22,1\n");
    // The version record is encoded by the maker's library, one of the
    // game's resources.
    RegisterGameResources();
    CMMORPGBaseVersionInfo records;
    ASSERT_NE(records.WritePairFile(profile.c_str(), GetProductCode(kLocalisationCodePage), 1000000, 1000000), 0);
}

}  // namespace apptest
#endif
