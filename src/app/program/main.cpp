// The client program: the single application object, the display backend
// and the class library's start (InitInstance, then the message loop).
#include <pthread.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <thread>

#include "app/services/gameresources.h"
#include "app/mainframe.h"
#include "app/ryonlineapp.h"
#include "backend/backend.h"
#include "user/sdl_backend.h"

namespace {

CRyOnlineApp theApp;

// A termination request (SIGTERM, SIGINT) closes the main window as the
// player would; the loop then ends and shut-down runs in its usual order.
void WatchTermination(sigset_t signals)
{
    for (;;) {
        int received = 0;
        if (sigwait(&signals, &received) != 0) return;
        std::fprintf(stderr, "RyOnline: closing on signal %d\n", received);
        if (CMainFrame* frame = GetMainFrame()) {
            if (frame->m_hWnd) PostMessageA(frame->m_hWnd, WM_CLOSE, 0, 0);
        } else {
            PostThreadMessageA(theApp.m_nThreadID, WM_QUIT, 0, 0);
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    // Block the termination signals in every thread; one thread takes them.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::thread(WatchTermination, signals).detach();

    platform::InstallBackend(platform::Backend::System());
    RegisterGameResources();
    std::string error;
    if (!platform::StartSdlBackend(&error)) {
        std::fprintf(stderr, "RyOnline: no display: %s\n", error.c_str());
        return 1;
    }
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) commandLine += ' ';
        commandLine += argv[i];
    }
    const int code = AfxWinMain(nullptr, nullptr, commandLine.data(), SW_SHOWNORMAL);
    platform::StopSdlBackend();
    return code;
}
