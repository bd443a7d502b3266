/*
 * Gathers settings kept by separate platform families into one Backend value and writes such a
 * value back to them. Installing sets each part, not just those that differ from what is in place,
 * so a change to one part starts from a snapshot of the installed backend. ScopedBackendChange
 * works this way: it takes a snapshot, edits a copy, installs it, and on destruction merges the
 * old values into a new snapshot.
 */
#include "backend/backend.h"

#include "imm/imm.h"

#include "user/backend.h"
#include "win32/codepage.h"
#include "win32/fileapi.h"
#include "win32/profile.h"
#include "win32/sysinfo.h"
#include "win32/winbase.h"
#include "win32/winreg.h"

namespace platform {

Backend Backend::System()
{
    Backend backend;
    // The display's input method: SDL's text editing events.
    backend.ime = &GetSdlImeBackend();
    // Only here is the environment asked for the sound output; Null keeps the default-constructed
    // one.
    backend.soundOutput = dsound::SoundOutput::FromEnvironment();
    // Nothing in the client reads its frames back from the recorder.
    backend.deviceProfile.recordCommands = false;
    return backend;
}

Backend Backend::Null()
{
    Backend backend;
    backend.messageBox = [](const MessageBoxRequest& request) { return DefaultMessageBoxAnswer(request.type); };
    return backend;
}

bool InstallBackend(const Backend& backend)
{
    // This is the one step whose failure is checked, so it runs first: a refused code page returns
    // before another part has changed.
    if (!SetActiveCodePage(backend.codePage)) return false;
    SetClockSource(backend.clock);
    SetMessageBoxHandler(backend.messageBox);
    SetExitHandler(backend.exit);
    SetWindowBackend(backend.windows);
    SetImeSink(backend.ime);
    d3d9sim::SetDeviceProfile(backend.deviceProfile);
    dsound::SetSoundOutput(backend.soundOutput);
    // The sound family's libraries ("dsound.dll", "VSndStr.dll") as they
    // ship, whatever was registered under their names before.
    dsound::RegisterSoundModules();
    SetProgramFolder(backend.programFolder);
    SetMutexFolder(backend.mutexFolder.c_str());
    SetProfileFile(backend.profileFile);
    SetRegistryFile(backend.registryFile);
    SetProcessorArchitecture(backend.processorArchitecture);
    return true;
}

Backend InstalledBackend()
{
    Backend backend;
    backend.clock = GetClockSource();
    backend.messageBox = GetMessageBoxHandler();
    backend.exit = GetExitHandler();
    backend.windows = GetWindowBackend();
    backend.ime = GetImeSink();
    backend.deviceProfile = d3d9sim::GetDeviceProfile();
    backend.soundOutput = dsound::GetSoundOutput();
    backend.programFolder = ProgramFolderSetting();
    backend.mutexFolder = MutexFolderSetting();
    backend.profileFile = ProfileFileSetting();
    backend.registryFile = RegistryFileSetting();
    backend.codePage = ActiveCodePageSetting();
    backend.processorArchitecture = ProcessorArchitectureSetting();
    return backend;
}

// previous_ is declared before changed_ in the class, so it is already filled when changed_ copies
// it.
ScopedBackendChange::ScopedBackendChange(const std::function<void(Backend&)>& change)
    : previous_(InstalledBackend()), changed_(previous_)
{
    change(changed_);
    InstallBackend(changed_);
}

ScopedBackendChange::~ScopedBackendChange()
{
    // Handlers and the device profile only change through backends, so they
    // go back as they were; the other parts only where this scope changed them.
    Backend restored = InstalledBackend();
    restored.messageBox = previous_.messageBox;
    restored.exit = previous_.exit;
    restored.deviceProfile = previous_.deviceProfile;
    restored.soundOutput = previous_.soundOutput;
    // Compares the two saved values, not the live one. If the scope changed codePage from 0 to
    // 1252, 0 returns even if the program chose another meanwhile; if both saved values are 0, the
    // program's choice stays.
    auto back = [](auto& part, const auto& before, const auto& changed) {
        if (changed != before) part = before;
    };
    back(restored.clock, previous_.clock, changed_.clock);
    back(restored.windows, previous_.windows, changed_.windows);
    back(restored.ime, previous_.ime, changed_.ime);
    back(restored.programFolder, previous_.programFolder, changed_.programFolder);
    back(restored.mutexFolder, previous_.mutexFolder, changed_.mutexFolder);
    back(restored.profileFile, previous_.profileFile, changed_.profileFile);
    back(restored.registryFile, previous_.registryFile, changed_.registryFile);
    back(restored.codePage, previous_.codePage, changed_.codePage);
    back(restored.processorArchitecture, previous_.processorArchitecture, changed_.processorArchitecture);
    // Installing also registers the sound modules again, replacing what was registered under their
    // names during the scope.
    InstallBackend(restored);
}

}  // namespace platform
