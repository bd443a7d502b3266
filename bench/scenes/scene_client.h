// The client application of the benchmarks: started on a generated data tree
// in a folder of its own, its clock moved by the benchmark, its device
// drawing through OpenGL headless ("gl-surfaceless") or only recording
// ("null"), its game socket connected on loopback to a test game server that
// answers nothing; it enters the town or the open sea with characters in
// sight, as the server's notices would leave them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "win32/timeapi.h"

class CRyOnlineApp;
class CMainScene;
class CRyCharacter;
class C3DDevice;
namespace testserver {
class CTestGameServer;
}

namespace benchclient {

class SceneClient {
public:
    // backend: "gl-surfaceless" or "null".
    explicit SceneClient(const char* backend);
    ~SceneClient();
    SceneClient(const SceneClient&) = delete;
    SceneClient& operator=(const SceneClient&) = delete;

    // Empty when the client started (and the last entry succeeded).
    const std::string& Error() const { return error_; }

    // The field scene (11 the town, 12 the open sea, 13 the town's
    // building) in play, from the scene request through the server's field
    // entered and field ready to the first frame drawn in play; null on
    // failure (Error says why).
    CMainScene* EnterField(int sceneId);
    // The town, the own figure at (1000, 0, 1000) looking along +z and
    // `others` characters standing in rows before it facing it, each with a
    // shot effect running; their figures loaded.
    CMainScene* EnterTownWith(int others);
    // The open sea with the own ship and `others` ships in sight before it.
    CMainScene* EnterSeaWith(int others);

    // CPU milliseconds of the calling thread in the parts of a frame step.
    struct FrameTimes {
        double update = 0;  // sound, keys, the scene's and the windows' update
        double render = 0;  // the restore manager, the drawing and the present
    };
    // One frame step of 16 ms as the client's loop runs it.
    FrameTimes Frame();
    // Steady-clock and process CPU nanoseconds where the last frame step
    // had updated the frame and restored the device's resources, before it
    // drew: what came before is the step's loading and updating.
    struct StepMark {
        std::int64_t wallNs = 0, cpuNs = 0;
    };
    static StepMark LastDrawStart();
    // Frames (with the file reader's completions) until done or `limit`.
    template <class Done>
    bool FramesUntil(Done done, int limit)
    {
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            Frame();
            PumpAndWait();
        }
        return done();
    }

    // Joins small draws of one state into one (the default) or draws each
    // on its own: the effect sprites of the scene's effect managers and the
    // draw groups of models.
    void SetBatching(bool on);

    CRyOnlineApp& App() { return *app_; }
    C3DDevice& Device();
    // Figures or ships of the characters in sight that the scene's last
    // frame drew.
    int DrawnCharacters() const;
    int Characters() const { return characters_; }
    int ShotEffects() const;

private:
    // The own character under its id, in the game core; null without a client.
    CRyCharacter* AddOwnCharacter();
    void Pump();
    void PumpAndWait();
    bool Connect();
    void PlaceOthers(int others, bool atSea);

    std::filesystem::path folder_;
    platform::ManualClock clock_;
    std::unique_ptr<testserver::CTestGameServer> server_;
    std::unique_ptr<CRyOnlineApp> app_;
    std::string error_;
    int characters_ = 0;
    std::vector<int> ids_;
};

// CPU milliseconds of the calling thread so far.
double ThreadCpuMs();
// The steady clock and the process's CPU time (all its threads), in nanoseconds.
std::int64_t SteadyNs();
std::int64_t ProcessCpuNs();

}  // namespace benchclient
