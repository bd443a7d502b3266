// A recording double of the effect player: every request the sound system
// hands it, in order. RecordedSounds() registers one on the current sound
// system (once; again when another player replaced it) and answers it.
#pragma once

#include <memory>
#include <vector>

#include "settings/options.h"
#include "settings/sound/soundplayer.h"

struct SSoundCall {
    enum Kind { SeaBanks, FieldBanks, TownBanks, Effect3D, Effect, EffectEx, UnloadBanks } kind = SeaBanks;
    int a = 0, b = 0, c = 0;  // bank selectors, the sound id and parameter
    float volume = 0.0f;
    DWORD fadeMs = 0;
    float x = 0.0f, y = 0.0f, z = 0.0f;
    bool operator==(const SSoundCall&) const = default;
};

class CRecordingSoundPlayer final : public ISoundPlayer {
public:
    std::vector<SSoundCall> calls;

    void SelectSeaBanks(BOOL seaBattle) override { calls.push_back({SSoundCall::SeaBanks, seaBattle}); }
    void SelectFieldBanks(int group, int index, BOOL second) override
    {
        calls.push_back({SSoundCall::FieldBanks, group, index, second});
    }
    void SelectTownBanks(int index, BOOL second) override { calls.push_back({SSoundCall::TownBanks, index, second}); }
    void UnloadEffectBanksExcept(int keepA, int keepB) override
    {
        calls.push_back({SSoundCall::UnloadBanks, keepA, keepB});
    }
    void PlayEffectAt(int sound, int parameter, float x, float y, float z, int flags) override
    {
        calls.push_back({SSoundCall::Effect3D, sound, parameter, flags, 0.0f, 0, x, y, z});
    }
    void PlayEffect(int sound, int parameter) override { calls.push_back({SSoundCall::Effect, sound, parameter}); }
    void PlayEffectEx(int sound, int a, int b) override { calls.push_back({SSoundCall::EffectEx, sound, a, b}); }
};

// The recording player of a sound system (the current one by default),
// registered on it when it has another or none.
inline CRecordingSoundPlayer& RecordedSounds(CSoundSystem& system = GetSoundSystem())
{
    if (auto* recording = dynamic_cast<CRecordingSoundPlayer*>(system.GetPlayer())) return *recording;
    auto made = std::make_unique<CRecordingSoundPlayer>();
    CRecordingSoundPlayer& recording = *made;
    system.SetPlayer(std::move(made));
    return recording;
}
