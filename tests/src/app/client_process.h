// The client program as a process of a test, started on a folder that holds
// it and its data tree.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace apptest {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

inline std::string ReadText(const fs::path& p)
{
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Puts the client program into the folder a test starts it from, as a hard
// link where the folder is on the program's file system: the sanitized
// program is some 300 MB, which a copy per test writes again. Nothing writes
// to the program file, and the client finds its data beside the path it was
// started by.
inline void PlaceProgram(const fs::path& program, const fs::path& folder)
{
    std::error_code error;
    fs::create_hard_link(program, folder / "RyOnline", error);
    if (error) fs::copy_file(program, folder / "RyOnline");
}

// One client process with its standard error and output in files. It runs
// headless (SDL's offscreen driver) unless `environment` names a display and
// driver; settings of the caller's environment for SDL, the display and the
// drawing backend are not passed on. Its user folder (the documents folder)
// is its own below the folder, and its terminal shows the information lines
// the tests follow (RYO_LOG=info) unless `environment` says otherwise.
class Client {
public:
    Client(const fs::path& folder, const std::string& name, const std::vector<std::string>& environment = {},
           const std::vector<std::string>& arguments = {})
        : log_(folder / (name + ".log")), output_(folder / (name + ".out")), documents_(folder / (name + ".documents"))
    {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 1, output_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const std::string program = (folder / "RyOnline").string();
        std::vector<std::string> env = environment;
        const auto given = [&](const std::string& prefix) {
            for (const std::string& e : environment)
                if (e.rfind(prefix, 0) == 0) return true;
            return false;
        };
        if (!given("SDL_VIDEODRIVER=")) env.push_back("SDL_VIDEODRIVER=offscreen");
        if (!given("RYO_LOG=")) env.push_back("RYO_LOG=info");
        if (!given("XDG_DOCUMENTS_DIR=")) env.push_back("XDG_DOCUMENTS_DIR=" + documents_.string());
        env.push_back("SDL_AUDIODRIVER=dummy");
        env.push_back("XDG_RUNTIME_DIR=" + (folder / "run").string());
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            if (entry.rfind("SDL_", 0) == 0 || entry.rfind("XDG_RUNTIME_DIR=", 0) == 0 ||
                entry.rfind("DISPLAY=", 0) == 0 || entry.rfind("WAYLAND_DISPLAY=", 0) == 0 ||
                entry.rfind("RYO_D3D9_BACKEND=", 0) == 0 || entry.rfind("RYO_LOG=", 0) == 0 ||
                entry.rfind("XDG_DOCUMENTS_DIR=", 0) == 0)
                continue;
            env.push_back(entry);
        }
        std::vector<char*> envp;
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::vector<std::string> args = {program};
        args.insert(args.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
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
    // What it wrote on standard error, the terminal's lines.
    std::string Log() const { return ReadText(log_); }
    // What it wrote on standard output.
    std::string Output() const { return ReadText(output_); }
    // Its run log file, in its user folder.
    fs::path RunLogFile() const { return documents_ / "VESK" / "Ze Vizuvo Du" / "Log" / "RyOnline.log"; }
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
    void Signal(int signal) { kill(pid_, signal); }
    pid_t Pid() const { return pid_; }

private:
    fs::path log_;
    fs::path output_;
    fs::path documents_;
    pid_t pid_ = -1;
    bool exited_ = false;
    int status_ = 0;
};

// The frame steps the client logged at shut-down.
inline long LoggedFrameSteps(const std::string& log)
{
    std::smatch m;
    static const std::regex pattern("shutting down after ([0-9]+) frame steps");
    return std::regex_search(log, m, pattern) ? std::stol(m[1]) : -1;
}

}  // namespace apptest
