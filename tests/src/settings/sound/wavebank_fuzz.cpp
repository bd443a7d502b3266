// Fuzz target of the wave bank files: the input is the directory's length
// (32-bit), the directory ("001000.bin") and the sample file ("002000.bin").
// Every bank goes into a bank slot of the effect front on the state-only
// output, and every index of it is played plain and positioned, so that
// every sound entry, layer and ADPCM block is read and decoded.
#include <cstdint>
#include <cstring>
#include <vector>

#include "settings/sound/soundeffects.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 4) return 0;
    std::uint32_t directorySize = 0;
    std::memcpy(&directorySize, data, 4);
    if (directorySize > size - 4) return 0;
    std::vector<std::uint8_t> directory(data + 4, data + 4 + directorySize);
    std::vector<std::uint8_t> samples(data + 4 + directorySize, data + size);

    IDirectSound8* device = nullptr;
    if (FAILED(DirectSoundCreate8(nullptr, &device, nullptr))) return 0;
    {
        CSoundEffectManager effects;
        if (SUCCEEDED(effects.Start(device, DSBCAPS_GLOBALFOCUS)) && effects.LoadDirectory(std::move(directory)) &&
            effects.OpenSampleFile(std::move(samples))) {
            const float at[3] = {1.0f, 2.0f, 3.0f};
            for (int bank = 0; bank < 35; ++bank) {
                const int slot = bank % CSoundEffectManager::kBankSlots;
                if (!effects.LoadSoundBank(slot, bank)) continue;
                for (int index = 0; index < 256; ++index) {
                    effects.SendPlay(slot, index, 0, 0, 4096, 0);
                    effects.SendPlay3D(slot, index, 1, 0, 4096, at, 0, 1.0f, 100.0f);
                    // A voice each: the ring drains before the voices run out.
                    if (index % 8 == 7) effects.Update();
                }
                effects.Update();
                effects.GetEngine().StopAll();
            }
        }
        effects.Close();
    }
    device->Release();
    return 0;
}
