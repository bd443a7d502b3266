// The sound effect engine: turns the effect commands of the byte ring into
// DirectSound playback. It holds the bank slots (which bank each plays, with
// its level, priority offset and voice limit), a fixed pool of voices (one
// secondary buffer per layer of a playing sound), the 3D listener, the master
// level and the mute switch. The effect manager fills the ring during the
// frame, drains it once a frame and commits the result.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "dsound/dsound.h"
#include "settings/sound/wavebank.h"
#include "win32/windef.h"

// The bank a slot plays: its header (up to the end of the directory) and its
// sample block. Owns neither.
class CVwbBankMan {
public:
    virtual ~CVwbBankMan() = default;

    wavebank::SBytes header;
    wavebank::SBytes samples;
};

struct SBankSlot {
    BYTE index = 0;
    BYTE priorityOffset = 0;
    BYTE maximum = 0;  // 0: no limit
    BYTE active = 0;   // recounted every drain
    int level = 0;
    int muteOrMaster = 0;
    CVwbBankMan bank;
};

struct SVoice {
    SVoice* next = nullptr;
    SVoice* previous = nullptr;
    SVoice* nextInSound = nullptr;
    IDirectSoundBuffer* buffer = nullptr;
    IDirectSound3DBuffer* buffer3d = nullptr;
    DWORD creationFlags = 0;
    wavebank::SLayer layer;
    int levelOffset = 0;
    int panOffset = 0;
    DWORD sampleRate = 0;
    DWORD playFlags = 0;
    BYTE slot = 0, part = 0, index = 0;
    WORD tag = 0;
    int state = 0;  // 0 stopped, 1 waiting for the commit, 2 playing
    int level = 0, pan = 0, rate = 4096;
    WORD priority = 0;
    int extraVoices = 0;
};

class CVwbSndMan {
public:
    // The engine block's header: block size, bank count, voice count, ring
    // size (32-bit each); the ring lies at its end.
    static constexpr std::size_t kHeaderBytes = 16;
    static constexpr std::size_t kBankSlotBytes = 24;
    static constexpr std::size_t kVoiceBytes = 80;

    enum : BYTE {
        CMD_FILLER = 0,
        CMD_BANK_LEVEL = 64,
        CMD_BANK_STOP = 65,
        CMD_PLAY = 128,
        CMD_PLAY_3D = 129,
        CMD_STOP = 130,
        CMD_LEVEL = 131,
        CMD_PAN = 132,
        CMD_RATE = 133,
        CMD_3D_ALL = 134,
        CMD_CONE_ANGLES = 135,
        CMD_CONE_ORIENTATION = 136,
        CMD_CONE_VOLUME = 137,
        CMD_MAX_DISTANCE = 138,
        CMD_MIN_DISTANCE = 139,
        CMD_3D_MODE = 140,
        CMD_POSITION = 141,
        CMD_VELOCITY = 142,
        CMD_LISTENER_ALL = 192,
        CMD_DISTANCE_FACTOR = 193,
        CMD_DOPPLER_FACTOR = 194,
        CMD_ORIENTATION = 195,
        CMD_LISTENER_POSITION = 196,
        CMD_ROLLOFF_FACTOR = 197,
        CMD_LISTENER_VELOCITY = 198,
    };
    // Index bytes of the sound commands: every index of the slot, or only
    // the first sound found.
    static constexpr BYTE kAllIndexes = 255;
    static constexpr BYTE kFirstIndex = 254;

    // What a test or the fuzz target sees of one active sound.
    struct SSoundView {
        int slot, index, tag, state, level, pan, rate, priority, voices;
        IDirectSoundBuffer* firstBuffer;
    };

    virtual ~CVwbSndMan();

    HRESULT Init(IDirectSound8* device, std::uint8_t* block, std::size_t blockBytes, DWORD creationFlags);
    void Shutdown();
    bool IsOpen() const { return m_pDevice != nullptr; }

    // Appends one record (length byte 0: 256 bytes) unsplit, a filler
    // covering the ring's end first; 1 queued, 0 dropped.
    int SendCommand(const std::uint8_t* record);
    void Drain(bool repeat);
    void Commit();
    void ClearRing();
    void StopAll();
    void SetMuted(bool muted);
    void SetMasterLevel(int level);
    void Set3DAlgorithm(const GUID& algorithm);
    void SetPlayFlags(DWORD clear, DWORD set);
    void SetBankLevel(int slot, int level);
    void SetBankPriority(int slot, int offset);
    void SetBankMaximum(int slot, int maximum);
    HRESULT InstallBank(int slot, int part, wavebank::SBytes header, wavebank::SBytes samples);

    // ---- What the engine holds ----------------------------------------------------
    std::vector<SSoundView> GetActiveSounds() const;
    std::size_t GetFreeVoices() const;
    std::size_t GetRingUsed() const;
    std::size_t GetRingRead() const;
    // The queued bytes, from the read position on.
    std::vector<std::uint8_t> GetQueued() const;
    const SBankSlot* GetBankSlot(int slot) const;
    int GetMasterLevel() const { return m_nMasterLevel; }
    DWORD GetPlayFlags() const { return m_dwPlayFlags; }
    const GUID& Get3DAlgorithm() const { return m_algorithm; }
    // The buffers of every voice of the active sounds, oldest sound first.
    std::vector<IDirectSoundBuffer*> GetVoiceBuffers() const;

private:
    struct SList {
        SVoice* head = nullptr;
        SVoice* tail = nullptr;
        std::size_t count = 0;
        void Append(SVoice* v);
        void Remove(SVoice* v);
        SVoice* PopFront();
    };

    void ShutdownLocked();
    void Maintain();
    void ProcessRing();
    bool Dispatch(const std::uint8_t* record, std::size_t length);
    bool DispatchListener(const std::uint8_t* record, std::size_t length);
    bool Play(const std::uint8_t* record, std::size_t length, bool positioned);
    bool Matches(const SVoice& sound, BYTE slot, BYTE part, BYTE index, WORD tag) const;
    void StopSound(SVoice& sound);
    // Releases the sound's buffers and gives its voices back; uncount: the
    // sound still counts for its slot and is taken off.
    void FreeSound(SVoice* sound, bool uncount = true);
    bool CreateBuffer(SVoice& voice, const wavebank::SLayer& layer, bool is3d);
    bool DuplicateBuffer(SVoice& voice, const SVoice& from);
    bool Fill(SVoice& voice);
    void ApplyVolume(SVoice& sound);
    void ApplyFrequency(SVoice& sound);
    void ApplyPan(SVoice& sound);
    void ApplyMuteOrMaster();
    void PurgeSlot(BYTE slot, BYTE part);
    void StopSlotNow(int slot);

    mutable std::mutex m_lock;
    IDirectSound8* m_pDevice = nullptr;
    IDirectSound3DListener* m_pListener = nullptr;
    GUID m_algorithm{};
    DWORD m_dwCreationFlags = 0;
    DWORD m_dwPlayFlags = 0;
    std::vector<SBankSlot> m_slots;
    std::vector<SVoice> m_voices;
    SList m_free;
    SList m_active;
    std::uint8_t* m_pRing = nullptr;
    std::size_t m_nRingSize = 0;
    std::size_t m_nRead = 0;
    std::size_t m_nUsed = 0;
    bool m_bMuted = false;
    int m_nMasterLevel = 0;
    // The sound a play reads, kept so that its layers' room is reused.
    wavebank::SSound m_sound;
};
