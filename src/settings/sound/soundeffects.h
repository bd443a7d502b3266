// The sound effect front: every effect the client plays goes through here.
// Requests become small command records in the effect engine's byte ring;
// the engine plays them when the front drains the ring once a frame. The
// front also holds the controllable sounds (slots a caller keeps between
// frames), the fourteen ambient loop channels kept alive per frame, the
// listener, the effect switch and scene fades, and the wave banks loaded
// into the engine's fifteen bank slots by area.
//
// Units: sound id = bank slot << 8 | index; levels in hundredths of a
// decibel (-10000 silent, 0 full); rate 4096 = recorded pitch; pan -10000
// (left) to 10000 (right). Positions and directions handed in have their z
// turned round before they are stored or sent.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "dsound/dsound.h"
#include "mfc/file.h"
#include "settings/sound/vwbsndman.h"
#include "win32/windef.h"

// A linear fade over the tick count (the master fade, the effect fades and
// the loop channels).
struct SVolumeFade {
    DWORD duration = 0;  // 0: not fading
    DWORD start = 0;
    float from = 1.0f;
    float to = 1.0f;
    float current = 1.0f;
    BOOL idle = TRUE;

    // From the current value toward target over ms (0: at once).
    void Start(float target, DWORD ms);
    // Moves current by the tick count; true when it changed.
    bool Step();
    // Everything at value, idle.
    void Reset(float value);
    bool Running() const { return !idle && duration != 0; }
};

// 2000 x log10(gain), truncated toward zero; -10000 at or below 0.00001, 0
// at or above 1.
int LinearToHundredthsOfDb(float gain);

class CSoundEffectManager;

// A controllable sound a caller holds between frames (AcquireSoundSlot).
// Requests are taken by the front's next frame update.
struct SSoundSlot {
    enum : WORD { IN_USE = 1, PLAYING = 2, POSITIONED = 4 };
    enum : WORD {
        REQ_PLAY = 1,
        REQ_PLAY_3D = 2,
        REQ_STOP = 4,
        REQ_LEVEL = 8,
        REQ_RATE = 16,
        REQ_PAN = 32,
        REQ_POSITION = 64,
    };
    WORD flags = 0;
    WORD request = 0;
    WORD soundId = 0xFFFF;
    WORD tag = 0;
    int level = 0;
    int rate = 4096;
    int pan = 0;  // a positioned slot: the 3D mode of the id's preset
    float position[3] = {0.0f, 0.0f, 0.0f};
    float minDistance = 0.0f;
    float maxDistance = 0.0f;

    // Ignored while the slot plays (an ended one-shot still counts).
    void RequestPlay(int id, int soundTag, int startLevel);
    void RequestPlay3D(int id, int soundTag, float x, float y, float z, int startLevel);
    void RequestStop();
    void SetLevel(int hundredthsDb);
    // Ignored for a positioned slot.
    void SetPan(int pan);
    // Only for a positioned slot.
    void SetPosition(float x, float y, float z);
    bool IsPlaying() const { return (flags & PLAYING) != 0; }
    bool IsPositioned() const { return (flags & POSITIONED) != 0; }

    // The front's side: once a frame (engine null: nothing is sent), when
    // effects come back on, and on release.
    void Update(CSoundEffectManager* engine);
    void Resend(CSoundEffectManager& engine);
    void Reset();
};

// One ambient loop kept alive per frame by KeepLoopSound.
struct SLoopSoundChannel {
    enum : WORD { SILENT = 0, FULL = 1, FADING_IN = 2, FADING_OUT = 3 };
    enum : BYTE { LEVEL_CHANGED = 2, RATE_CHANGED = 4, PAN_CHANGED = 8, WANTED = 0x80 };
    SVolumeFade fade;
    WORD state = SILENT;
    BYTE flags = 0;
    BYTE spare = 0;
    int baseLevel = 0;
    int rate = 4096;
    int pan = 0;
    WORD fadeTime = 0;
    BYTE bank = 0;
    BYTE index = 0;

    void Keep(int id, int level, int loopRate, int loopPan);
    int Level() const;
    void Update(CSoundEffectManager* engine);
    void Resend(CSoundEffectManager& engine);
    // Silent, no flags, fade stopped; the fade time stays.
    void Reset();
};

class CSoundEffectManager {
public:
    static constexpr int kBankSlots = 15;
    static constexpr int kVoices = 32;
    static constexpr std::size_t kRingSize = 4096;
    static constexpr std::size_t kSlots = 30;
    static constexpr std::size_t kChannels = 14;
    static constexpr std::size_t kBlockBytes = 16 + 24 * kBankSlots + 80 * kVoices + kRingSize;  // 7032
    enum { STATE_OFF = 0, STATE_SWITCHING_OFF = 1, STATE_ON = 2 };

    // What a sound id plays positioned with: mode, minimum and maximum
    // distance; false for ids that are not played positioned.
    struct S3DPreset {
        DWORD mode;
        float minDistance;
        float maxDistance;
    };

    CSoundEffectManager();
    ~CSoundEffectManager();
    CSoundEffectManager(const CSoundEffectManager&) = delete;
    CSoundEffectManager& operator=(const CSoundEffectManager&) = delete;

    HRESULT Start(IDirectSound8* device, DWORD creationFlags);
    void Close();
    void Update();
    void SetEnabled(bool on, DWORD ms);
    void FadeIn(DWORD ms);
    void FadeOut(DWORD ms);
    void StopEverything();
    void SetMasterGain(float gain);
    void ApplyMasterLevel();
    void SetMuted(bool muted);
    void Set3DAlgorithm(int selector);
    void SetSoftwareLocation(bool on);
    static bool Get3DPreset(int id, S3DPreset& out);

    // ---- Command producers --------------------------------------------------------
    void QueuePlay(int id, int tag, int level, int rate, int pan);
    void QueuePlay3D(int id, int tag, float x, float y, float z, int level, int rate);
    void QueuePlayAtOrigin(int id, int tag, int level, int rate);
    // A record into the engine's ring; 1 queued, 0 dropped.
    int SendCommand(const std::uint8_t* record);
    // The bank commands the slots and channels send.
    void SendPlay(int bank, int index, int tag, int level, int rate, int pan);
    void SendPlay3D(int bank, int index, int tag, int level, int rate, const float position[3], DWORD mode,
                    float minDistance, float maxDistance);
    void SendValue(BYTE code, int bank, int index, int tag, int value);
    void SendPosition(int bank, int index, int tag, const float position[3]);

    // ---- Slots, loops, listener ----------------------------------------------------
    SSoundSlot* AcquireSlot();
    void ReleaseSlot(SSoundSlot* slot);
    void KeepLoopSound(int id, int level);
    static int GetLoopSoundChannel(int id);
    void SetListenerPosition(float x, float y, float z);
    void SetListenerOrientation(float fx, float fy, float fz, float tx, float ty, float tz);
    void SetSoundOrigin(float x, float y, float z);

    // ---- Wave banks ---------------------------------------------------------------
    int LoadFixedBanks();
    int LoadSoundBank(int slot, int bank);
    void UnloadSoundBank(int slot);
    int LoadSoundBankSet(const std::array<int, kBankSlots>& banks);
    int LoadSeaSoundBanks(bool battle);
    int LoadAreaSoundBanks(int set, bool event);
    int LoadAreaSoundBanksByType(int type, int index, bool event);
    int UnloadAreaSoundBanks();
    // Files for the fuzz target and tests: the directory and sample file
    // from memory instead of the data folder.
    bool LoadDirectory(std::vector<std::uint8_t> bytes);
    bool OpenSampleFile(std::vector<std::uint8_t> bytes);

    // ---- State ---------------------------------------------------------------------
    bool IsStarted() const { return m_pBlock != nullptr; }
    int GetState() const { return m_nState; }
    float GetMasterGain() const { return m_fMasterGain; }
    const SVolumeFade& GetSceneFade() const { return m_sceneFade; }
    const SVolumeFade& GetSwitchFade() const { return m_switchFade; }
    int Get3DAlgorithm() const { return m_n3DAlgorithm; }
    bool GetSoftwareLocation() const { return m_bSoftware; }
    const SSoundSlot& GetSlot(std::size_t i) const { return m_slots[i]; }
    const SLoopSoundChannel& GetChannel(std::size_t i) const { return m_channels[i]; }
    // The bank number a slot holds (-1: none).
    int GetLoadedBank(int slot) const;
    const float* GetListenerPosition() const { return m_listenerPosition; }
    const float* GetSoundOrigin() const { return m_origin; }
    CVwbSndMan& GetEngine() { return m_engine; }
    const CVwbSndMan& GetEngine() const { return m_engine; }

private:
    struct SLoadedBank {
        int number = -1;
        const std::uint8_t* header = nullptr;
        std::vector<std::uint8_t> samples;
    };

    void ResetChannels();
    void ResendAll();
    bool LoadDirectoryFile();
    bool OpenSampleFileOnDisk();
    bool ReadSampleBlock(std::size_t at, std::size_t size, std::vector<std::uint8_t>& out);

    CVwbSndMan m_engine;
    std::unique_ptr<std::uint8_t[]> m_pBlock;
    int m_n3DAlgorithm = 1;
    bool m_bSoftware = false;
    float m_fMasterGain = 1.0f;
    SVolumeFade m_sceneFade;
    SVolumeFade m_switchFade;
    int m_nState = STATE_OFF;
    bool m_bMuted = false;
    float m_listenerPosition[3] = {0.0f, 0.0f, 0.0f};
    float m_listenerFront[3] = {0.0f, 0.0f, 1.0f};
    float m_listenerTop[3] = {0.0f, 1.0f, 0.0f};
    float m_origin[3] = {0.0f, 0.0f, 0.0f};

    // The directory (the whole "001000.bin") and the sample file: on disk,
    // or in memory when handed in.
    std::vector<std::uint8_t> m_directory;
    wavebank::SFileHeader m_sampleHeader;
    bool m_bSampleOpen = false;
    CFile m_sampleFile;
    std::vector<std::uint8_t> m_sampleMemory;
    std::size_t m_nSampleSize = 0;
    std::array<SLoadedBank, kBankSlots> m_banks;

    std::array<SSoundSlot, kSlots> m_slots{};
    std::array<SLoopSoundChannel, kChannels> m_channels{};
};
