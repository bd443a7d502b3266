// The sound system opened on the state-only output with the generated wave
// banks in the program folder and the fixed banks loaded.
#pragma once

#include <cstring>

#include "settings/sound/soundsystem.h"
#include "sound_fixture.h"
#include "wave_banks.h"

class EffectsTest : public SoundTest {
protected:
    void SetUp() override
    {
        SoundTest::SetUp();
        const datagen::WaveBankFiles files = datagen::MakeWaveBankFiles();
        dir.Write("0006/001000.bin", files.directory);
        dir.Write("0006/002000.bin", files.samples);
    }
    void Open()
    {
        ASSERT_EQ(sound.Open(nullptr, nullptr, DSSCL_PRIORITY, 44100, 2, 16), 0);
        ASSERT_EQ(fx().LoadFixedBanks(), 1);
    }
    CSoundEffectManager& fx() { return sound.GetEffects(); }
    CVwbSndMan& engine() { return fx().GetEngine(); }
    std::vector<CVwbSndMan::SSoundView> Active() const { return sound.GetEffects().GetEngine().GetActiveSounds(); }
    // The active sounds of a bank slot, oldest first: their indexes.
    std::vector<int> IndexesIn(int slot) const
    {
        std::vector<int> out;
        for (const auto& s : Active())
            if (s.slot == slot && s.state != 0) out.push_back(s.index);
        return out;
    }
    static int Int(const std::vector<std::uint8_t>& bytes, std::size_t at)
    {
        int v = 0;
        std::memcpy(&v, bytes.data() + at, 4);
        return v;
    }

    CSoundSystem sound;
};
