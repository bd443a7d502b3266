// The sound system: the one object through which the client makes sound. It
// owns the DirectSound device, a silent looping buffer that keeps the device
// running, the sound effect front with its engine, the music player, a
// master fade over effects and music and the effect and music volumes. The application owns it (GetSoundSystem answers the current one),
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
#include "settings/sound/soundeffects.h"
#include "win32/windef.h"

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
    CSoundEffectManager& GetEffects() { return m_effects; }
    const CSoundEffectManager& GetEffects() const { return m_effects; }
    // Handed to the effect front before the device opens.
    void SetLocSoftware(int value) { m_effects.SetSoftwareLocation(value != 0); }
    void Set3dAlgorithm(int value) { m_effects.Set3DAlgorithm(value); }
    int GetLocSoftware() const { return m_effects.GetSoftwareLocation() ? 1 : 0; }
    int Get3dAlgorithm() const { return m_effects.Get3DAlgorithm(); }
    // The fixed wave banks, once the start-up windows exist.
    void PrepareWaveBanks() { m_effects.LoadFixedBanks(); }
    // The effect switch; switching off fades the effects out over fadeMs.
    void EnableEffects(BOOL on, DWORD fadeMs);
    BOOL AreEffectsOn() const { return m_bEffectsOn; }
    DWORD GetEffectsFade() const { return m_dwEffectsFade; }
    // A looping environment sound (level in hundredths of a decibel) plays
    // while it is kept every frame: its loop channel.
    void RequestEnvironmentLoop(int sound, int level);
    DWORD GetFrameUpdateCount() const { return m_nFrames; }

    // The bank sets of the area kinds: the sea (the sea battle's when
    // seaBattle is set), the typed field set by type and index, the town
    // set by set number; event: a scripted event plays.
    void SelectSeaBanks(BOOL seaBattle);
    void SelectFieldBanks(int type, int index, BOOL event);
    void SelectTownBanks(int set, BOOL event);
    // Every bank slot but the fixed two (6 and 7) is emptied.
    void UnloadEffectBanksExcept(int keepA, int keepB);
    // A positioned sound effect (tag, level).
    void PlayEffectAt(int sound, int tag, float x, float y, float z, int level);
    // An interface sound effect at a level.
    void PlayEffect(int sound, int level);
    // An interface sound effect with a tag and a level.
    void PlayEffectEx(int sound, int tag, int level);
    // Where the 3D sounds are heard from: a position, the direction faced
    // and the up direction (x, y, z each); the field scenes move it with
    // their camera every frame.
    struct SListener {
        float position[3] = {0.0f, 0.0f, 0.0f};
        float front[3] = {0.0f, 0.0f, 1.0f};
        float up[3] = {0.0f, 1.0f, 0.0f};
    };
    void SetListener(const SListener& listener);
    const SListener& GetListener() const { return m_listener; }

    // ---- Sound instances ------------------------------------------------------
    static constexpr std::size_t kSoundSlots = CSoundEffectManager::kSlots;
    // A free slot, cleared, or nullptr when all are held.
    SSoundSlot* AcquireSlot() { return m_effects.AcquireSlot(); }
    // Gives a held slot back (its sound stops); other pointers are ignored.
    void ReleaseSlot(SSoundSlot* slot) { m_effects.ReleaseSlot(slot); }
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

    CSoundEffectManager m_effects;
    SListener m_listener;
    BOOL m_bEffectsOn = TRUE;
    DWORD m_dwEffectsFade = 0;
    DWORD m_nFrames = 0;
};
CSoundSystem& GetSoundSystem();

// The sound wrappers the rest of the client calls.
// An interface sound effect (banks 6 to 14) at a level.
void PlaySoundEffect(int id, int level);
// An effect of the affairs, events and panels, with a tag.
void PlaySoundEffectEx(int id, int tag, int level);
// A positioned effect (banks 0 to 5 and 14); a few ids take a random
// semitone.
void PlaySoundEffect3D(int id, int tag, float x, float y, float z, int level);
// A positioned effect at the sound origin (banks 0 and 1).
void PlaySoundAtOrigin(int id);
// Kind below 22: one of three sounds at the origin.
void PlayVariantSound(int kind);
// Keeps the loop channel of the id playing this frame.
void KeepLoopSound(int id, int level);
void SetListenerPosition(float x, float y, float z);
void SetListenerOrientation(float fx, float fy, float fz, float tx, float ty, float tz);
void SetSoundOrigin(float x, float y, float z);
void EnableSoundEffects(BOOL on, DWORD ms);
void FadeInSoundEffects(DWORD ms);
void SetSoundEffectVolume(float gain);
void FadeMasterVolume(float target, DWORD ms);
// The music fades out over ms, then the effects.
void StopAllSound(DWORD ms);
int LoadSeaSoundBanks(BOOL battle);
int LoadAreaSoundBanks(int set, BOOL event);
int LoadAreaSoundBanksByType(int type, int index, BOOL event);
int UnloadAreaSoundBanks();
// The scenes' sound instances (30 for the process); nullptr when none is free.
SSoundSlot* AcquireSoundSlot();
void ReleaseSoundSlot(SSoundSlot* slot);
// Music by number at a volume (0 to 1): a new number fades the old music
// out over 1500 ms; the cross-fade opens it on the other player and swaps
// over 4000 ms.
inline int PlayBgm(int number, float volume) { return GetSoundSystem().PlayBgm(number, volume); }
inline int PlayBgmCrossFade(int number, float volume) { return GetSoundSystem().PlayBgmCrossFade(number, volume); }
// The music fades out over fadeMs (0: stops at once).
inline int StopBgm(DWORD fadeMs) { return GetSoundSystem().StopBgm(fadeMs); }
inline void EnableBgm(BOOL on) { GetSoundSystem().EnableBgm(on); }
