// The test game server as a program:
//     ryo_testserver [--port N] [--plain] [--script FILE]
// Prints the port it listens on, then serves until interrupted.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "net/tern/tern_tcp.h"
#include "testserver.h"

namespace {

volatile std::sig_atomic_t g_stop = 0;

void OnSignal(int) { g_stop = 1; }

}  // namespace

int main(int argc, char** argv)
{
    int port = 0;
    bool plain = false;
    std::string script;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--port") == 0 && i + 1 < argc) {
            port = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--plain") == 0) {
            plain = true;
        } else if (std::strcmp(argv[i], "--script") == 0 && i + 1 < argc) {
            std::ifstream f(argv[++i]);
            if (!f) {
                std::fprintf(stderr, "cannot read %s\n", argv[i]);
                return 2;
            }
            std::ostringstream s;
            s << f.rdbuf();
            script = s.str();
        } else {
            std::fprintf(stderr, "usage: %s [--port N] [--plain] [--script FILE]\n", argv[0]);
            return 2;
        }
    }

    testserver::CTestGameServer server;
    std::string error;
    if (!server.LoadScript(script, &error)) {
        std::fprintf(stderr, "script: %s\n", error.c_str());
        return 2;
    }
    if (!server.Start(port, plain ? 0 : TERN_CIPHER_BLOWFISH, 8)) {
        std::fprintf(stderr, "cannot listen on port %d\n", port);
        return 1;
    }
    std::printf("%d\n", server.Port());
    std::fflush(stdout);

    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    std::size_t shown = 0;
    while (!g_stop) {
        tern_heartbeat();
        for (; shown < server.Messages().size(); ++shown) {
            const auto& m = server.Messages()[shown];
            std::printf("got category %d, %zu bytes\n", int(m[0]), m.size());
        }
        std::fflush(stdout);
        usleep(1000);
    }
    server.Stop();
    tern_finalize();
    return 0;
}
