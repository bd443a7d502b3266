// Fuzz target of the effect engine's command ring: the input is a run of
// records (code, length, payload) queued one after another and drained by
// the engine, with the generated wave banks in slots 6, 7 and 13 so that
// play, stop and parameter commands reach real voices.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "settings/sound/soundeffects.h"
#include "wave_banks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const datagen::WaveBankFiles files = datagen::MakeWaveBankFiles({64, 4, false});
    IDirectSound8* device = nullptr;
    if (FAILED(DirectSoundCreate8(nullptr, &device, nullptr))) return 0;
    {
        CSoundEffectManager effects;
        if (SUCCEEDED(effects.Start(device, DSBCAPS_GLOBALFOCUS)) && effects.LoadDirectory(files.directory) &&
            effects.OpenSampleFile(files.samples)) {
            effects.LoadSoundBank(6, 0);
            effects.LoadSoundBank(7, 1);
            effects.LoadSoundBank(13, 14);
            std::size_t at = 0;
            int queued = 0;
            while (size - at >= 2) {
                const std::size_t length = data[at + 1] == 0 ? 256 : data[at + 1];
                // A record holds its code and length bytes whatever its
                // length says.
                const std::size_t held = std::max<std::size_t>(length, 2);
                std::vector<std::uint8_t> record(data + at, data + at + std::min(held, size - at));
                record.resize(held, 0);
                effects.SendCommand(record.data());
                at += std::min(length, size - at);
                // Drained now and then, as once a frame.
                if (++queued % 16 == 0) effects.Update();
            }
            effects.Update();
        }
        effects.Close();
    }
    device->Release();
    return 0;
}
