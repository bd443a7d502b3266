// The platform backend: every part of the platform that a program or a test
// chooses, in one object that is installed as a whole.
//
// The families (win32, user, d3d9) keep each part where they read it; a
// backend is how parts get there. The client installs the system backend at
// start, tests a null backend (a fresh one before every test), and a test
// that needs one part of its own changes that part for its scope:
//
//     platform::ScopedBackendChange change([&](platform::Backend& b) { b.clock = &clock; });
#pragma once

#include <functional>
#include <string>

#include "d3d9/d3d9_sim.h"
#include "dsound/dsound.h"
#include "user/backend.h"
#include "win32/msgbox.h"
#include "win32/timeapi.h"

namespace platform {

struct Backend {
    // The millisecond clock of timeGetTime, GetTickCount and Sleep; null is
    // the monotonic clock of the system. Not owned.
    IClockSource* clock = nullptr;
    // What MessageBoxA/W show and what ExitProcess does; empty functions are
    // the defaults (print to standard error and answer the first button; end
    // the process at once).
    MessageBoxHandler messageBox;
    ExitHandler exit;
    // The display of the top-level windows and the input method's
    // composition sink; null shows no windows and drops composition. Not
    // owned.
    IWindowBackend* windows = nullptr;
    IImeSink* ime = nullptr;
    // What Direct3DCreate9's adapter can do.
    d3d9sim::DeviceProfile deviceProfile = d3d9sim::DeviceProfile::Default();
    // Where sound goes: the system's output devices (or what RYO_SOUND_OUTPUT
    // names) for the client, state only for tests.
    dsound::SoundOutput soundOutput;
    // Folders and files as Linux paths; empty is the default: the program's
    // own folder, $XDG_RUNTIME_DIR (else /tmp/ryo-<uid>) for the lock files of
    // named mutexes, "<program>.ini" and "registry.ini" in the program folder.
    std::string programFolder;
    std::string mutexFolder;
    std::string profileFile;
    std::string registryFile;
    // The active code page; 0 is the environment's (RYO_ACP, else 1252).
    UINT codePage = 0;
    // The processor architecture GetSystemInfo reports; -1 the build's.
    int processorArchitecture = -1;

    // The running client's backend: every part at its default.
    static Backend System();
    // For tests: the defaults, except that message boxes answer their first
    // button without printing.
    static Backend Null();
};

// Puts every part of the backend in place; pointers it holds must outlive the
// installation. Answers false (and installs nothing) for a code page this
// platform cannot convert.
bool InstallBackend(const Backend& backend);
// The parts in place now, as a backend.
Backend InstalledBackend();

// Changes some parts of the installed backend while in scope and puts the
// earlier ones back when it ends. Scopes end in the reverse order of their
// start. A part the change left alone keeps what the program set meanwhile
// (a profile named by the application, a display started by the test).
class ScopedBackendChange {
public:
    explicit ScopedBackendChange(const std::function<void(Backend&)>& change);
    ~ScopedBackendChange();
    ScopedBackendChange(const ScopedBackendChange&) = delete;
    ScopedBackendChange& operator=(const ScopedBackendChange&) = delete;

private:
    Backend previous_;
    Backend changed_;
};

}  // namespace platform
