// Fuzz target of the render, device and sound settings the client reads from
// its profile: the input is the profile file. The sound options load it, the
// render settings are read as the device start reads them, and the window
// record goes to the frame's window settings as the start-up hands it, with
// the size the frame then takes from them. The profile is a file in memory:
// the profile reader takes the input's text and the save writes back into
// it, so that an input opens no file.
#include <cstdint>
#include <string>

#include "framework/gameframe.h"
#include "memory_settings_files.h"
#include "settings/options.h"
#include "win32/profile.h"

namespace {

// The profile file, held in memory for the whole run.
struct Profile {
    const std::string path = "/nonexistent/ryo-options-fuzz/RyOnline.ini";
    testsupport::MemorySettingsFiles files;
    std::string& text = files.Add(path);
    Profile() { platform::SetProfileFile(path); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Profile profile;
    // A profile is a few hundred bytes; every save reads and writes it whole.
    if (size > 4096) return 0;
    profile.text.assign(reinterpret_cast<const char*>(data), size);
    volatile float sink = 0;

    CSoundOptions sound;
    sound.Load("sound");
    sink = sink + sound.GetMusicGain() + sound.GetEffectsGain();
    for (char c : sound.GetDeviceName()) sink = sink + static_cast<float>(c);

    // The display settings as the start reads them before the device.
    CGameOptions render;
    render.LoadDisplaySettings();
    sink = sink + static_cast<float>(render.GetBackBufferCount() + render.GetMultiSampleType());
    // Every requested key, then the dialog's save of what was read.
    render.ReadRequestedSettings();
    const SGameSettings& requested = render.GetRequested();
    if (requested.texture3DSize < 0 || requested.texture3DSize > 2 || requested.farClip < 0 || requested.farClip > 5 ||
        requested.modelTexture < 10 || requested.modelTexture > 100 || requested.visibleModels < 10 ||
        requested.visibleModels > 100)
        __builtin_trap();
    int ocean[CGameOptions::OCEAN_VALUES];
    render.GetOceanValues(ocean);
    render.SetOceanPreset(requested.oceanPreset, ocean);
    render.SaveDynamicSettings("render_d");

    // The window record as the start-up hands it to the frame, then a mode
    // change that keeps the position (the size turned, so both change).
    CGameWindowSettings window;
    SDeviceSelection selection;
    ReadDeviceSelection("window", selection);
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 0)
            CGameMainFrame::SetWindowSettings(selection.windowed ? 0 : 1, selection.width, selection.height,
                                              selection.left, selection.top);
        else
            CGameMainFrame::SetWindowSettings(0, selection.height, selection.width, -1, -1);
        const RECT& client = CGameMainFrame::GetWindowRectSetting();
        const long long width = static_cast<long long>(client.right) - client.left;
        const long long height = static_cast<long long>(client.bottom) - client.top;
        if (width <= 0 || height <= 0) __builtin_trap();
    }
    return 0;
}
