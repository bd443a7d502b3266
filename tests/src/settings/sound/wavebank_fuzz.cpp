// Fuzz target of the wave bank files: the input is the directory's length
// (32-bit), the directory ("001000.bin") and the sample file ("002000.bin").
// Every bank goes into a bank slot of the effect front on the state-only
// output, and every sound index its header counts is read, so that every
// sound entry, layer and ADPCM block is read and decoded. The sounds played
// are the first of each shape in the bank (layers, their formats and whether
// the output takes their rate) and the index past the count, which is
// refused; some are also played positioned. A sound of a shape already
// played takes the same way through the engine, so it is only decoded. The
// output device is opened once, and the clock is a manual one that moves
// between updates, so that sounds end (and their voices come back) the same
// way on every run.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_quarantine.h"
#include "settings/sound/soundeffects.h"
#include "settings/sound/wavebank.h"
#include "win32/timeapi.h"

// An input makes and frees some 70 KB on average (the effect front, its
// voices and their sample blocks); under the default quarantine of 256 MB
// all of it is cold memory, often a fresh page. 16 MB holds what hundreds of
// inputs free.
RYO_FUZZ_QUARANTINE_MB(16)

namespace {

// The indexes worth reading in a bank: those its header counts and one
// more (refused), at most the 256 a sound id holds.
int IndexesToPlay(const std::vector<std::uint8_t>& directory, const wavebank::SFileHeader& header, int bank)
{
    const std::size_t at = header.offset[static_cast<std::size_t>(bank)];
    if (at >= directory.size() || directory.size() - at < 4) return 1;
    const int count = directory[at + 2] | directory[at + 3] << 8;
    return std::min(count + 1, 256);
}

// What a play does with a sound beside decoding it: one voice a layer, made
// for the layer's format, refused when the output does not take its rate.
void ShapeOf(const wavebank::SSound& sound, std::vector<std::uint8_t>& shape)
{
    shape.clear();
    for (const wavebank::SLayer& layer : sound.layers) {
        const bool rateTaken = layer.rate >= DSBFREQUENCY_MIN && layer.rate <= DSBFREQUENCY_MAX;
        shape.push_back(static_cast<std::uint8_t>((layer.adpcm ? 1 : 0) | (layer.bits == 16 ? 2 : 0) |
                                                  (layer.channels == 2 ? 4 : 0) | (layer.loop ? 8 : 0) |
                                                  (rateTaken ? 16 : 0)));
    }
}

// Decodes the sound's ADPCM layers as a play fills its voices.
void Decode(const wavebank::SSound& sound, std::vector<std::int16_t>& room)
{
    for (const wavebank::SLayer& layer : sound.layers) {
        if (!layer.adpcm) continue;
        room.resize(layer.bufferBytes / 2);
        wavebank::DecodeImaAdpcm(wavebank::ImaNextStepTable(), layer.channels, layer.frames, layer.samplesPerBlock,
                                 layer.data, layer.dataBytes, room.data());
    }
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
        wavebank::SSound sound;
        std::vector<std::uint8_t> shape;
        std::vector<std::vector<std::uint8_t>> played;
        std::vector<std::int16_t> room;
        for (int bank = 0; bank < 35; ++bank) {
            const int slot = bank % CSoundEffectManager::kBankSlots;
            if (!effects.LoadSoundBank(slot, bank)) continue;
            const CVwbBankMan& loaded = effects.GetEngine().GetBankSlot(slot)->bank;
            const int count = indexes[static_cast<std::size_t>(bank)];
            played.clear();
            bool queued = false;
            for (int index = 0; index < count; ++index) {
                // A sound the bank cannot give takes one way through the
                // engine, whatever made its read fail; the read here takes
                // every way through the reader.
                bool play = index + 1 == count;
                if (wavebank::ReadSound(loaded.header, loaded.samples, index, sound)) {
                    ShapeOf(sound, shape);
                    if (std::find(played.begin(), played.end(), shape) == played.end()) {
                        played.push_back(shape);
                        play = true;
                    } else if (!play) {
                        Decode(sound, room);
                    }
                }
                if (play) {
                    effects.SendPlay(slot, index, 0, 0, 4096, 0);
                    // Positioned: the first sound, every eighth and the one
                    // past the count. A positioned play decodes what the
                    // plain one did; its own paths are the voice's position
                    // and the refusal of what cannot be positioned.
                    if (index % 8 == 0 || index + 1 == count)
                        effects.SendPlay3D(slot, index, 1, 0, 4096, at, 0, 1.0f, 100.0f);
                    queued = true;
                }
                // A voice each: the ring drains before the voices run out.
                // An update with nothing queued and nothing playing does
                // nothing.
                if (index % 8 == 7) {
                    if (queued || effects.GetEngine().GetFreeVoices() < CSoundEffectManager::kVoices) effects.Update();
                    queued = false;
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
