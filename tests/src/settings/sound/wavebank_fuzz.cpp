// Fuzz target of the wave bank files: the input is the directory's length
// (32-bit), the directory ("001000.bin") and the sample file ("002000.bin").
// Every bank goes into a bank slot of the effect front on the state-only
// output, and every sound index its header counts (and the one past them)
// is played, so that every sound entry, layer and ADPCM block is read and
// decoded; some are also played positioned. The output device is opened once, and
// the clock is a manual one that moves between updates, so that sounds end
// (and their voices come back) the same way on every run.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "settings/sound/soundeffects.h"
#include "settings/sound/wavebank.h"
#include "win32/timeapi.h"

namespace {

// The indexes worth playing in a bank: those its header counts and one
// more (refused), at most the 256 a sound id holds.
int IndexesToPlay(const std::vector<std::uint8_t>& directory, const wavebank::SFileHeader& header, int bank)
{
    const std::size_t at = header.offset[static_cast<std::size_t>(bank)];
    if (at >= directory.size() || directory.size() - at < 4) return 1;
    const int count = directory[at + 2] | directory[at + 3] << 8;
    return std::min(count + 1, 256);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 4) return 0;
    std::uint32_t directorySize = 0;
    std::memcpy(&directorySize, data, 4);
    if (directorySize > size - 4) return 0;
    std::vector<std::uint8_t> directory(data + 4, data + 4 + directorySize);
    std::vector<std::uint8_t> samples(data + 4 + directorySize, data + size);

    static platform::ManualClock clock;
    static IDirectSound8* device = nullptr;
    if (!device && FAILED(DirectSoundCreate8(nullptr, &device, nullptr))) return 0;
    clock.Set(0);
    platform::SetClockSource(&clock);
    CSoundEffectManager effects;
    std::vector<int> indexes(35);
    wavebank::SFileHeader header;
    if (wavebank::ReadFileHeader({directory.data(), directory.size()}, directory.size(), header))
        for (int bank = 0; bank < 35; ++bank)
            indexes[static_cast<std::size_t>(bank)] = IndexesToPlay(directory, header, bank);
    if (SUCCEEDED(effects.Start(device, DSBCAPS_GLOBALFOCUS)) && effects.LoadDirectory(std::move(directory)) &&
        effects.OpenSampleFile(std::move(samples))) {
        const float at[3] = {1.0f, 2.0f, 3.0f};
        for (int bank = 0; bank < 35; ++bank) {
            const int slot = bank % CSoundEffectManager::kBankSlots;
            if (!effects.LoadSoundBank(slot, bank)) continue;
            for (int index = 0; index < indexes[static_cast<std::size_t>(bank)]; ++index) {
                effects.SendPlay(slot, index, 0, 0, 4096, 0);
                // Positioned: the first sound, every eighth and the one past
                // the count. A positioned play decodes what the plain one
                // did; its own paths are the voice's position and the refusal
                // of what cannot be positioned.
                if (index % 8 == 0 || index + 1 == indexes[static_cast<std::size_t>(bank)])
                    effects.SendPlay3D(slot, index, 1, 0, 4096, at, 0, 1.0f, 100.0f);
                // A voice each: the ring drains before the voices run out.
                if (index % 8 == 7) {
                    effects.Update();
                    clock.Advance(5);
                }
            }
            effects.Update();
            // Every other bank: long enough for its short sounds to end;
            // the others are stopped while they play.
            if (bank % 2 != 0) {
                clock.Advance(1000);
                effects.Update();
            }
            effects.GetEngine().StopAll();
        }
    }
    effects.Close();
    platform::SetClockSource(nullptr);
    return 0;
}
