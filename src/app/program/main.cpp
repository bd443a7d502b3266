// The client program: its own options, the run log, the single application
// object, the display backend and the class library's start (InitInstance,
// then the message loop).
#include <pthread.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/mainframe.h"
#include "app/ryonlineapp.h"
#include "app/services/gameresources.h"
#include "app/services/programoptions.h"
#include "backend/backend.h"
#include "dsound/libraryoutput.h"
#include "net/tern/tern_log.h"
#include "user/sdl_backend.h"
#include "win32/fileapi.h"
#include "win32/runlog.h"

namespace {

// A termination request (SIGTERM, SIGINT) closes the main window as the
// player would; the loop then ends and shut-down runs in its usual order.
void WatchTermination(sigset_t signals)
{
    for (;;) {
        int received = 0;
        if (sigwait(&signals, &received) != 0) return;
        platform::LogFormat(platform::LogLevel::Notice, "closing on signal %d", received);
        // A message box (the start-up failure's) must not hold the close
        // back until someone clicks it.
        platform::EndMessageBoxes();
        if (CMainFrame* frame = GetMainFrame()) {
            if (frame->m_hWnd) PostMessageA(frame->m_hWnd, WM_CLOSE, 0, 0);
        } else {
            if (CWinApp* app = AfxGetApp()) PostThreadMessageA(app->m_nThreadID, WM_QUIT, 0, 0);
        }
    }
}

// The log file in the user's log folder, the previous run's kept beside it.
// Answers its path; empty when it cannot be made (the terminal says why).
std::string StartLogFile(CRyOnlineApp& app)
{
    CStringA folder;
    if (!app.GetUserFolder(folder, TRUE) || folder.IsEmpty()) {
        platform::Log(platform::LogLevel::Warning, "no user folder: the run is logged on the terminal only");
        return {};
    }
    const std::filesystem::path log = std::filesystem::path(platform::ResolvePath(folder.GetString())) / "RyOnline.log";
    std::error_code ignored;
    std::filesystem::rename(log, log.parent_path() / "RyOnline.previous.log", ignored);
    std::string error;
    if (!platform::OpenLogFile(log.string(), &error)) {
        platform::LogFormat(platform::LogLevel::Warning, "the log file %s cannot be made (%s)", log.c_str(),
                            error.c_str());
        return {};
    }
    return log.string();
}

}  // namespace

int main(int argc, char** argv)
{
    // The program's own options first: help, version and the log level
    // need no display and start nothing.
    const SProgramOptions options =
        ReadProgramOptions(std::vector<std::string>(argv + 1, argv + argc), std::getenv("RYO_LOG"));
    switch (options.action) {
    case SProgramOptions::EAction::Help: std::fputs(GetProgramUsage(), stdout); return 0;
    case SProgramOptions::EAction::Version: std::printf("%s\n", GetProgramVersion()); return 0;
    case SProgramOptions::EAction::Unknown:
        std::fprintf(stderr, "RyOnline: unknown option %s\n\n%s", options.unknown.c_str(), GetProgramUsage());
        return 2;
    case SProgramOptions::EAction::Run: break;
    }
    platform::SetTerminalLogLevel(options.terminal);
    // The network middleware's messages join the run log, its notes at the
    // debug level.
    tern_set_log_sink(tern_run_log_sink, nullptr);
    // The sound libraries' own lines stay out of the terminal.
    platform::dsound::QuietSoundLibraries(options.terminal == platform::LogLevel::Debug);

    // The application object: the client's context for the whole run.
    CRyOnlineApp theApp;
    // Block the termination signals in every thread; one thread takes them.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::thread(WatchTermination, signals).detach();

    platform::InstallBackend(platform::Backend::System());
    const std::string log = StartLogFile(theApp);
    platform::LogFormat(platform::LogLevel::Notice, "%s%s%s", GetProgramVersion(), log.empty() ? "" : "; log ",
                        log.c_str());
    RegisterGameResources();
    std::string error;
    if (!platform::StartSdlBackend(&error)) {
        platform::LogFormat(platform::LogLevel::Error, "no display: %s", error.c_str());
        return 1;
    }
    platform::LogFormat(platform::LogLevel::Info, "display driver %s", platform::SdlVideoDriverName().c_str());
    std::string commandLine = options.commandLine;
    const int code = AfxWinMain(nullptr, nullptr, commandLine.data(), SW_SHOWNORMAL);
    platform::StopSdlBackend();
    platform::LogFormat(platform::LogLevel::Info, "exit status %d", code);
    return code;
}
