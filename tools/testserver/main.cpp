// The test servers as one program: the login server, the account web
// service and the game server, each on 127.0.0.1 and its own port.
//     ryo_testserver [--login-port N] [--web-port N] [--game-port N]
//                    [--version-status S] [--info-text TEXT] [--info-file FILE]
//                    [--plain] [--script FILE] [--making FILE] [--road-events]
//                    [--new-account] [--world FILE] [--sea FILE]
// --version-status is the status of the login server's version notices (0
// up to date), --info-text / --info-file the information text it sends with
// them ("^p" between pages), --plain runs the game server without the key
// exchange and Blowfish, --script is the game server's script (without one
// the login road's script: one character entered into the generated town),
// --making the character making data the road script sends, --road-events
// has the road script start the quiet event and then the story once the
// field is ready (the road's input script plays them), --new-account has
// the road script list no character until the player has made one, --world
// the test world's data file (world.h), whose answers come before the
// script's, --sea the sea's data file (world_sea.h), whose answers come
// before those. At start it
// prints one line per server, "<name> 127.0.0.1:<port>", and the test
// account; then it serves until interrupted and prints each message the
// servers receive.
//
// The account web service knows the test account with two game accounts
// (the first open without end, the second locked); the login server lists
// two worlds, "Test Sea" (open, on this program's game server) and
// "Closed Sea" (closed).
#include <chrono>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "login_server.h"
#include "net/tern/tern_log.h"
#include "net/tern/tern_tcp.h"
#include "roadscript.h"
#include "testserver.h"
#include "web_server.h"
#include "world.h"
#include "world_sea.h"

namespace {

volatile std::sig_atomic_t g_stop = 0;

void OnSignal(int) { g_stop = 1; }

// The account the login road's test servers know.
constexpr const char* kTestAccount = "captain";
constexpr const char* kTestPassword = "sail2sea";

bool ReadFile(const char* path, std::string& out)
{
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    std::ostringstream s;
    s << f.rdbuf();
    out = s.str();
    return true;
}

int Usage(const char* program)
{
    std::fprintf(stderr,
                 "usage: %s [--login-port N] [--web-port N] [--game-port N] [--version-status S]\n"
                 "          [--info-text TEXT] [--info-file FILE] [--plain] [--script FILE]\n"
                 "          [--making FILE] [--road-events] [--new-account] [--world FILE] [--sea FILE]\n",
                 program);
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    int loginPort = 0, webPort = 0, gamePort = 0, versionStatus = 0;
    bool plain = false;
    std::string script, infoText, making;
    bool scripted = false, roadEvents = false, newAccount = false;
    std::string worldText, seaText;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        const bool hasValue = i + 1 < argc;
        if (option == "--login-port" && hasValue) {
            loginPort = std::atoi(argv[++i]);
        } else if (option == "--web-port" && hasValue) {
            webPort = std::atoi(argv[++i]);
        } else if ((option == "--game-port" || option == "--port") && hasValue) {
            gamePort = std::atoi(argv[++i]);
        } else if (option == "--version-status" && hasValue) {
            versionStatus = std::atoi(argv[++i]);
        } else if (option == "--info-text" && hasValue) {
            infoText = argv[++i];
        } else if (option == "--info-file" && hasValue) {
            if (!ReadFile(argv[++i], infoText)) {
                std::fprintf(stderr, "cannot read %s\n", argv[i]);
                return 2;
            }
        } else if (option == "--plain") {
            plain = true;
        } else if (option == "--script" && hasValue) {
            if (!ReadFile(argv[++i], script)) {
                std::fprintf(stderr, "cannot read %s\n", argv[i]);
                return 2;
            }
            scripted = true;
        } else if (option == "--road-events") {
            roadEvents = true;
        } else if (option == "--new-account") {
            newAccount = true;
        } else if (option == "--world" && hasValue) {
            if (!ReadFile(argv[++i], worldText)) {
                std::fprintf(stderr, "cannot read %s\n", argv[i]);
                return 2;
            }
        } else if (option == "--sea" && hasValue) {
            if (!ReadFile(argv[++i], seaText)) {
                std::fprintf(stderr, "cannot read %s\n", argv[i]);
                return 2;
            }
        } else if (option == "--making" && hasValue) {
            if (!ReadFile(argv[++i], making)) {
                std::fprintf(stderr, "cannot read %s\n", argv[i]);
                return 2;
            }
        } else {
            return Usage(argv[0]);
        }
    }

    // The middleware's notes stay out of the servers' output.
    tern_set_log_sink([](void*, const char*, int) {}, nullptr);
    testserver::CTestGameServer game;
    std::string error;
    if (!scripted)
        script = testserver::RoadScript(testserver::Bytes(making.begin(), making.end()), roadEvents, newAccount);
    if (!game.LoadScript(script, &error)) {
        std::fprintf(stderr, "script: %s\n", error.c_str());
        return 2;
    }
    testserver::CTestWorld world;
    if (!worldText.empty()) {
        if (!world.Load(worldText, &error)) {
            std::fprintf(stderr, "world: %s\n", error.c_str());
            return 2;
        }
        if (!game.LoadScript(world.Script(), &error)) {
            std::fprintf(stderr, "world: %s\n", error.c_str());
            return 2;
        }
    }
    testserver::CSeaWorld sea;
    if (!seaText.empty() && (!sea.Load(seaText, &error) || !game.LoadScript(sea.Script(), &error))) {
        std::fprintf(stderr, "sea: %s\n", error.c_str());
        return 2;
    }
    if (!worldText.empty() || !seaText.empty())
        game.SetAnswerHook([&world, &sea, hasSea = !seaText.empty()](const testserver::Bytes& request,
                                                                     std::vector<testserver::Bytes>& answers) {
            return (hasSea && sea.Answer(request, answers)) || world.Answer(request, answers);
        });
    testserver::CTestLoginServer login;
    login.SetVersionStatus(versionStatus);
    login.SetServerText(infoText, "");
    testserver::CTestWebServer web;
    if (!login.Start(loginPort)) {
        std::fprintf(stderr, "cannot listen on port %d (login)\n", loginPort);
        return 1;
    }
    if (!web.Start(webPort)) {
        std::fprintf(stderr, "cannot listen on port %d (web)\n", webPort);
        return 1;
    }
    if (!game.Start(gamePort, plain ? 0 : TERN_CIPHER_BLOWFISH, 8)) {
        std::fprintf(stderr, "cannot listen on port %d (game)\n", gamePort);
        return 1;
    }
    login.SetServerText(infoText, "127.0.0.1:" + std::to_string(web.Port()));
    testserver::WebSignIn signIn;
    signIn.account = kTestAccount;
    signIn.password = kTestPassword;
    signIn.accounts.push_back(testserver::WebAccount{0x10000001, 0, 1, 0, "29991231000000", "Test plan", 0x40000000});
    signIn.accounts.push_back(testserver::WebAccount{0x10000002, 1, 2, 0, "29991231000000", "Locked plan", 0x40000000});
    web.SetSignIn(signIn);
    testserver::LoginWorld open;
    open.id = 1;
    open.name = "Test Sea";
    open.address = "127.0.0.1";
    open.port = game.Port();
    open.kind = 9;
    open.population = 120;
    open.group = 2;
    testserver::LoginWorld closed;
    closed.id = 2;
    closed.name = "Closed Sea";
    closed.address = "127.0.0.1";
    closed.port = 1;
    closed.kind = 0;
    closed.population = -1;
    closed.group = 1;
    login.SetWorlds({open, closed});
    std::printf("login 127.0.0.1:%d\nweb 127.0.0.1:%d\ngame 127.0.0.1:%d\naccount %s %s\n", login.Port(), web.Port(),
                game.Port(), kTestAccount, kTestPassword);
    std::fflush(stdout);

    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    std::size_t gameShown = 0, loginShown = 0, webShown = 0;
    bool loginClient = false, gameClient = false;
    const auto started = std::chrono::steady_clock::now();
    while (!g_stop) {
        tern_heartbeat();
        // The script's timed pushes.
        game.Tick(static_cast<unsigned>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count()));
        web.Poll();
        for (; loginShown < login.Requests().size(); ++loginShown) {
            const auto& m = login.Requests()[loginShown];
            std::printf("login got message %d, %zu bytes\n", m.empty() ? -1 : int(m[0]), m.size());
        }
        if (loginClient != login.HasClient()) {
            loginClient = login.HasClient();
            std::printf(loginClient ? "login connected\n" : "login closed\n");
        }
        if (gameClient != game.HasClient()) {
            gameClient = game.HasClient();
            std::printf(gameClient ? "game connected\n" : "game closed\n");
        }
        for (; gameShown < game.Messages().size(); ++gameShown) {
            const auto& m = game.Messages()[gameShown];
            // Categories 1 to 3 carry no subtype.
            if (m.size() > 1 && m[0] > 3)
                std::printf("game got %d/%d, %zu bytes\n", int(m[0]), int(m[1]), m.size());
            else
                std::printf("game got category %d, %zu bytes\n", int(m[0]), m.size());
        }
        for (; webShown < web.Targets().size(); ++webShown)
            std::printf("web got %s\n", web.Targets()[webShown].c_str());
        std::fflush(stdout);
        usleep(1000);
    }
    game.Stop();
    login.Stop();
    web.Stop();
    tern_finalize();
    return 0;
}
