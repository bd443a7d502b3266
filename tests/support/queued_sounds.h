// What the client asked the effect front to play, read back from the effect
// engine's command ring of a sound system opened on the state-only output:
// the ring holds every play record until the system's frame update drains
// it, so a test that runs no frame update reads them all, in order. The
// banks the front's slots hold tell which area's set was chosen.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "settings/sound/soundsystem.h"
#include "settings/sound/vwbsndman.h"

struct SQueuedSound {
    int id = 0;  // bank slot << 8 | index
    int tag = 0;
    int level = 0;
    int rate = 4096;
    bool positioned = false;
    float x = 0.0f, y = 0.0f, z = 0.0f;  // as the caller handed them
    bool operator==(const SQueuedSound&) const = default;
};

// The play records waiting in the ring, oldest first.
inline std::vector<SQueuedSound> QueuedSounds(const CSoundSystem& system = GetSoundSystem())
{
    const std::vector<std::uint8_t> ring = system.GetEffects().GetEngine().GetQueued();
    std::vector<SQueuedSound> out;
    auto value = [&](std::size_t at) {
        std::int32_t v = 0;
        std::memcpy(&v, ring.data() + at, 4);
        return v;
    };
    auto real = [&](std::size_t at) {
        float v = 0.0f;
        std::memcpy(&v, ring.data() + at, 4);
        return v;
    };
    for (std::size_t at = 0; at + 2 <= ring.size();) {
        const std::size_t length = ring[at + 1] ? ring[at + 1] : 256;
        if (at + length > ring.size()) break;
        const std::uint8_t code = ring[at];
        if ((code == CVwbSndMan::CMD_PLAY && length >= 20) || (code == CVwbSndMan::CMD_PLAY_3D && length >= 32)) {
            SQueuedSound s;
            s.id = ring[at + 2] << 8 | ring[at + 4];
            s.tag = ring[at + 6] | ring[at + 7] << 8;
            s.level = value(at + 8);
            s.rate = value(at + 12);
            if (code == CVwbSndMan::CMD_PLAY_3D) {
                // The 3D block's position follows its size; z was turned
                // round on the way in.
                s.positioned = true;
                s.x = real(at + 20);
                s.y = real(at + 24);
                s.z = -real(at + 28);
            }
            out.push_back(s);
        }
        at += length;
    }
    return out;
}

// How many of the waiting play records the test picks. The frame step
// drains the ring before the frame's scene and windows run, so a count
// after every frame sees each play of that frame once.
inline int CountQueued(const std::function<bool(const SQueuedSound&)>& pick,
                       const CSoundSystem& system = GetSoundSystem())
{
    int n = 0;
    for (const SQueuedSound& s : QueuedSounds(system)) n += pick(s) ? 1 : 0;
    return n;
}

// The ids of the waiting play records, oldest first; the ring is emptied.
inline std::vector<int> TakeQueuedSoundIds(CSoundSystem& system = GetSoundSystem())
{
    std::vector<int> ids;
    for (const SQueuedSound& s : QueuedSounds(system)) ids.push_back(s.id);
    system.GetEffects().GetEngine().ClearRing();
    return ids;
}

// Whether a play of the id waits in the ring or sounds in the engine (a
// frame update drains the ring into the engine's voices).
inline bool IsQueuedOrPlaying(int id, const CSoundSystem& system = GetSoundSystem())
{
    for (const SQueuedSound& s : QueuedSounds(system))
        if (s.id == id) return true;
    for (const CVwbSndMan::SSoundView& v : system.GetEffects().GetEngine().GetActiveSounds())
        if (v.state != 0 && (v.slot << 8 | v.index) == id) return true;
    return false;
}

// The bank each of the effect front's slots holds (-1: none).
inline std::array<int, CSoundEffectManager::kBankSlots> HeldBanks(const CSoundSystem& system = GetSoundSystem())
{
    std::array<int, CSoundEffectManager::kBankSlots> banks{};
    for (int slot = 0; slot < CSoundEffectManager::kBankSlots; ++slot)
        banks[static_cast<std::size_t>(slot)] = system.GetEffects().GetLoadedBank(slot);
    return banks;
}

// What a bank selection leaves in the slots, made on a sound system of its
// own opened on the current output with the program folder's banks (the
// caller's system is the current one again afterwards).
inline std::array<int, CSoundEffectManager::kBankSlots> BanksAfter(const std::function<void(CSoundSystem&)>& select)
{
    CSoundSystem other;
    if (other.Open(nullptr, nullptr, DSSCL_PRIORITY, 44100, 2, 16) < 0) return {};
    other.GetEffects().LoadFixedBanks();
    select(other);
    return HeldBanks(other);
}
