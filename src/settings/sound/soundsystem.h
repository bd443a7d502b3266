// The sound system: the one object through which the client makes sound. It
// owns the DirectSound device, a silent looping buffer that keeps the device
// running, the music player, a master fade over effects and music and the
// effect and music volumes; the effects go to the effect player registered
// on it. The application owns it (GetSoundSystem answers the current one),
// opens it at start-up, updates it every frame, mutes it while another
// program is active and closes it at exit.
#pragma once

#include <array>
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/currentcontext.h"
#include "dsound/dsound.h"
#include "settings/sound/bgmplayer.h"
#include "settings/sound/soundplayer.h"
#include "win32/windef.h"

// A linear fade over the tick count (the master fade; later the effect
// fades and loop channels).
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
};

// A silent looping buffer in the primary format that keeps the device
// running: a quarter second of 0x80 (8-bit samples) or 0.
class CKeepAliveBuffer {
public:
    // A lost buffer is tried this many times, 10 ms apart, before the start
    // gives up.
    static constexpr int kStartTries = 50;
    static constexpr DWORD kRetryMs = 10;

    ~CKeepAliveBuffer() { Release(); }
    HRESULT Create(IDirectSound8* device, const WAVEFORMATEX& format);
    HRESULT Fill();
    // Fills and plays looping; a lost buffer is retried (at most
    // kStartTries times).
    HRESULT Start();
    // Once a frame: a lost buffer is restored and filled again.
    void Check();
    // Waits 100 ms, stops and releases.
    void Close();
    IDirectSoundBuffer* GetBuffer() const { return m_pBuffer; }
    BYTE GetFillByte() const { return m_byFill; }

private:
    void Release();

    IDirectSoundBuffer* m_pBuffer = nullptr;
    BYTE m_byFill = 0;
};

// One sound instance of the sound system: a slot a scene acquires, asks to
// play, moves, mixes and stops, and gives back. The slot keeps what it was
// last asked until the effect engine plays it.
struct SSoundSlot {
    int soundId = -1;  // -1 before the first play request
    DWORD value = 0;
    DWORD value2 = 0;
    BOOL positioned = FALSE;
    float x = 0.0f, y = 0.0f, z = 0.0f;
    int level = 0;  // hundredths of a decibel, -10000 (silence) to 0
    int pan = 0;    // hundredths of a decibel, left negative
    BOOL playing = FALSE;
    DWORD playRequests = 0;
    DWORD stopRequests = 0;

    void RequestPlay(int id, DWORD instanceValue, int startLevel);
    void RequestPlay3D(int id, DWORD instanceValue, float px, float py, float pz, DWORD extra);
    void RequestStop();
    void SetLevel(int hundredthsDb) { level = hundredthsDb; }
    void SetPan(int hundredthsDb) { pan = hundredthsDb; }
    void SetPosition(float px, float py, float pz)
    {
        x = px;
        y = py;
        z = pz;
    }
};

class CSoundSystem : public CCurrentContext<CSoundSystem> {
public:
    CSoundSystem();
    ~CSoundSystem();

    // Opens the device (id null: the default), starts the music and keeps
    // the device running; 0 or a negative error (everything closed again).
    HRESULT Open(HWND window, const GUID* deviceId, DWORD cooperativeLevel, DWORD rate, WORD channels, WORD bits);
    // Stops and releases everything; a failure when any part failed.
    HRESULT Close();
    // Once a frame: the master fade, the keep-alive buffer, the volumes.
    void Update();
    void OnActivateApp(BOOL active);
    void SetMuted(BOOL muted);
    // Store the gain; applied when it differs from the stored one.
    void SetEffectVolume(float gain);
    void SetMusicVolume(float gain);
    // Effects and music fade together toward the gain over ms (0: at once).
    void FadeMaster(float target, DWORD ms);

    BOOL IsOpen() const { return m_pDevice != nullptr; }
    IDirectSound8* GetDevice() const { return m_pDevice; }
    // The device opened (all zero for the default) and its description
    // (empty when none was found); the movie player reads them.
    const GUID& GetDeviceId() const { return m_deviceId; }
    const std::string& GetDeviceDescription() const { return m_deviceDescription; }
    CBgmPlayer& GetBgmPlayer() { return m_bgm; }
    const CKeepAliveBuffer& GetKeepAlive() const { return m_keepAlive; }
    const SVolumeFade& GetMasterFade() const { return m_masterFade; }
    float GetEffectVolume() const { return m_fEffectVolume; }
    float GetMusicVolume() const { return m_fMusicVolume; }
    // The effects' master gain: effect volume x master fade.
    float GetEffectMasterGain() const { return m_fEffectMasterGain; }
    BOOL IsMuted() const { return m_bMuted; }

    // ---- Music (the wrappers below) ---------------------------------------------
    int PlayBgm(int number, float volume) { return m_bgm.Play(number, volume, 0, FALSE); }
    int PlayBgmCrossFade(int number, float volume)
    {
        return m_bgm.Play(number, volume, CBgmPlayer::kCrossFadeMs, TRUE);
    }
    int StopBgm(DWORD fadeMs) { return m_bgm.Stop(fadeMs); }
    void EnableBgm(BOOL on) { m_bgm.SetEnabled(on); }
    BOOL IsMusicOn() const { return m_bgm.IsEnabled(); }

    // ---- Effects -------------------------------------------------------------
    // Handed to the effect engine at start-up.
    void SetLocSoftware(int value) { m_nLocSoftware = value; }
    void Set3dAlgorithm(int value) { m_n3dAlgorithm = value; }
    int GetLocSoftware() const { return m_nLocSoftware; }
    int Get3dAlgorithm() const { return m_n3dAlgorithm; }
    void PrepareWaveBanks() { m_bBanks = TRUE; }
    // The effect switch; switching off fades the effects out over fadeMs.
    void EnableEffects(BOOL on, DWORD fadeMs)
    {
        m_bEffectsOn = on;
        m_dwEffectsFade = fadeMs;
    }
    BOOL AreEffectsOn() const { return m_bEffectsOn; }
    DWORD GetEffectsFade() const { return m_dwEffectsFade; }
    // A looping environment sound (level in hundredths of a decibel) plays
    // while it is asked for every frame: the frame update takes this frame's
    // requests as the loops that play and starts collecting anew.
    void RequestEnvironmentLoop(int sound, int level) { m_requestedLoops[sound] = level; }
    const std::map<int, int>& GetRequestedLoops() const { return m_requestedLoops; }
    const std::map<int, int>& GetPlayingLoops() const { return m_playingLoops; }
    DWORD GetFrameUpdateCount() const { return m_nFrames; }

    // The player that plays the effects (none: no effect is heard).
    void SetPlayer(std::unique_ptr<ISoundPlayer> player) { m_pPlayer = std::move(player); }
    ISoundPlayer* GetPlayer() const { return m_pPlayer.get(); }
    // The sea bank set (the sea battle's when seaBattle is set).
    void SelectSeaBanks(BOOL seaBattle)
    {
        if (m_pPlayer) m_pPlayer->SelectSeaBanks(seaBattle);
    }
    // The field bank set by group and index within the group.
    void SelectFieldBanks(int group, int index, BOOL second)
    {
        if (m_pPlayer) m_pPlayer->SelectFieldBanks(group, index, second);
    }
    // The town bank set by index.
    void SelectTownBanks(int index, BOOL second)
    {
        if (m_pPlayer) m_pPlayer->SelectTownBanks(index, second);
    }
    // Every sound-effect bank but the two kept (a and b) is unloaded.
    void UnloadEffectBanksExcept(int keepA, int keepB)
    {
        if (m_pPlayer) m_pPlayer->UnloadEffectBanksExcept(keepA, keepB);
    }
    // A sound effect at a world position.
    void PlayEffectAt(int sound, int parameter, float x, float y, float z, int flags)
    {
        if (m_pPlayer) m_pPlayer->PlayEffectAt(sound, parameter, x, y, z, flags);
    }
    // An interface sound effect.
    void PlayEffect(int sound, int parameter)
    {
        if (m_pPlayer) m_pPlayer->PlayEffect(sound, parameter);
    }
    // An interface sound effect with two further values.
    void PlayEffectEx(int sound, int a, int b)
    {
        if (m_pPlayer) m_pPlayer->PlayEffectEx(sound, a, b);
    }
    // Where the 3D sounds are heard from: a position, the direction faced
    // and the up direction (x, y, z each); the field scenes move it with
    // their camera every frame.
    struct SListener {
        float position[3] = {0.0f, 0.0f, 0.0f};
        float front[3] = {0.0f, 0.0f, 1.0f};
        float up[3] = {0.0f, 1.0f, 0.0f};
    };
    void SetListener(const SListener& listener) { m_listener = listener; }
    const SListener& GetListener() const { return m_listener; }

    // ---- Sound instances ------------------------------------------------------
    static constexpr std::size_t kSoundSlots = 30;
    // A free slot, cleared, or nullptr when all are held.
    SSoundSlot* AcquireSlot();
    // Gives a held slot back; other pointers are ignored.
    void ReleaseSlot(SSoundSlot* slot);
    std::size_t GetSlotsHeld() const;
    // The held slots, in slot order.
    std::vector<const SSoundSlot*> GetHeldSlots() const;

private:
    HRESULT CreateDevice(HWND window, const GUID* deviceId, DWORD cooperativeLevel, DWORD rate, WORD channels,
                         WORD bits);
    void ApplyEffectVolume();
    void ApplyMusicVolume();

    GUID m_deviceId{};
    std::string m_deviceDescription;
    IDirectSound8* m_pDevice = nullptr;
    CKeepAliveBuffer m_keepAlive;
    CBgmPlayer m_bgm;
    SVolumeFade m_masterFade;
    float m_fEffectVolume = 1.0f;
    float m_fMusicVolume = 1.0f;
    float m_fEffectMasterGain = 1.0f;
    // The application's active flag as the last activation told it.
    BOOL m_bActive = TRUE;
    BOOL m_bMuted = FALSE;

    std::array<SSoundSlot, kSoundSlots> m_slots{};
    std::array<bool, kSoundSlots> m_slotHeld{};
    std::unique_ptr<ISoundPlayer> m_pPlayer;
    SListener m_listener;
    std::map<int, int> m_requestedLoops;
    std::map<int, int> m_playingLoops;
    BOOL m_bBanks = FALSE;
    BOOL m_bEffectsOn = TRUE;
    DWORD m_dwEffectsFade = 0;
    int m_nLocSoftware = 0;
    int m_n3dAlgorithm = 0;
    DWORD m_nFrames = 0;
};
CSoundSystem& GetSoundSystem();

// The sound wrappers the rest of the client calls.
// Plays an interface sound effect (banks 6 to 14 by the id's high byte).
inline void PlaySoundEffect(int sound, int parameter) { GetSoundSystem().PlayEffect(sound, parameter); }
// The scenes' sound instances (30 for the process); nullptr when none is free.
inline SSoundSlot* AcquireSoundSlot() { return GetSoundSystem().AcquireSlot(); }
inline void ReleaseSoundSlot(SSoundSlot* slot) { GetSoundSystem().ReleaseSlot(slot); }
// Music by number at a volume (0 to 1): a new number fades the old music
// out over 1500 ms; the cross-fade opens it on the other player and swaps
// over 4000 ms.
inline int PlayBgm(int number, float volume) { return GetSoundSystem().PlayBgm(number, volume); }
inline int PlayBgmCrossFade(int number, float volume) { return GetSoundSystem().PlayBgmCrossFade(number, volume); }
// The music fades out over fadeMs (0: stops at once).
inline int StopBgm(DWORD fadeMs) { return GetSoundSystem().StopBgm(fadeMs); }
inline void EnableBgm(BOOL on) { GetSoundSystem().EnableBgm(on); }
