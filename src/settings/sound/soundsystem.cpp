/*
 * Opens the DirectSound device, keeps a silent buffer looping on it, and joins the music player,
 * the effect front and one master fade into a single object. Open builds device, primary format,
 * silent buffer, effects and music in that order, and undoes everything through Close when a step
 * fails. Once a frame Update steps the fade and passes on the changed gains before the effect
 * front runs. The free functions at the end forward to the current system; those that go straight
 * to the effect front leave the system's own stored copies unchanged.
 */
#include "settings/sound/soundsystem.h"

#include <cstdlib>
#include <cstring>

#include "data/rulehelpers.h"
#include "settings/sound/dsounddevice.h"
#include "win32/timeapi.h"

// ---------------------------------------------------------------------------
// CKeepAliveBuffer

HRESULT CKeepAliveBuffer::Create(IDirectSound8* device, const WAVEFORMATEX& format)
{
    Release();
    WAVEFORMATEX f = format;
    DSBUFFERDESC desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DSBCAPS_LOCSOFTWARE;
    // A quarter second, whole blocks.
    const DWORD block = f.nBlockAlign ? f.nBlockAlign : 1;
    // Dividing by the block and multiplying back cuts the size to whole blocks: 22050 Hz in 16-bit
    // stereo gives 4 x 22050 / 4 = 22050, then 22050 / 4 = 5512 blocks, so 22048 bytes.
    desc.dwBufferBytes = block * f.nSamplesPerSec / 4 / block * block;
    desc.lpwfxFormat = &f;
    m_byFill = f.wBitsPerSample == 8 ? 0x80 : 0;
    return device->CreateSoundBuffer(&desc, &m_pBuffer, nullptr);
}

HRESULT CKeepAliveBuffer::Fill()
{
    if (!m_pBuffer) return DSERR_INVALIDCALL;
    void* first = nullptr;
    void* second = nullptr;
    DWORD firstBytes = 0, secondBytes = 0;
    HRESULT hr = m_pBuffer->Lock(0, 0, &first, &firstBytes, &second, &secondBytes, DSBLOCK_ENTIREBUFFER);
    // Restore gives a lost buffer its memory back but not its contents. Its result is not checked:
    // if the buffer is still lost, the second Lock reports it and Start tries again.
    if (hr == DSERR_BUFFERLOST) {
        m_pBuffer->Restore();
        hr = m_pBuffer->Lock(0, 0, &first, &firstBytes, &second, &secondBytes, DSBLOCK_ENTIREBUFFER);
    }
    if (FAILED(hr)) return hr;
    std::memset(first, m_byFill, firstBytes);
    if (second) std::memset(second, m_byFill, secondBytes);
    return m_pBuffer->Unlock(first, firstBytes, second, secondBytes);
}

// Only DSERR_BUFFERLOST leads to another try; success or another error returns at once. With 50
// tries and no wait before the first, the waits add up to at most 49 x 10 = 490 ms. Without a
// buffer Fill fails with DSERR_INVALIDCALL, so Play is not reached on a null pointer.
HRESULT CKeepAliveBuffer::Start()
{
    HRESULT hr = DSERR_BUFFERLOST;
    for (int attempt = 0; attempt < kStartTries; ++attempt) {
        if (attempt > 0) Sleep(kRetryMs);
        hr = Fill();
        if (SUCCEEDED(hr)) hr = m_pBuffer->Play(0, 0, DSBPLAY_LOOPING);
        if (hr != DSERR_BUFFERLOST) return hr;
    }
    return hr;
}

void CKeepAliveBuffer::Check()
{
    if (!m_pBuffer) return;
    DWORD status = 0;
    if (SUCCEEDED(m_pBuffer->GetStatus(&status)) && (status & DSBSTATUS_BUFFERLOST)) {
        m_pBuffer->Restore();
        Fill();
    }
}

void CKeepAliveBuffer::Close()
{
    // Open closes first, so without this early return a first opening would wait 100 ms for
    // nothing.
    if (!m_pBuffer) return;
    Sleep(100);
    m_pBuffer->Stop();
    Release();
}

void CKeepAliveBuffer::Release()
{
    if (m_pBuffer) m_pBuffer->Release();
    m_pBuffer = nullptr;
}

// ---------------------------------------------------------------------------
// CSoundSystem

CSoundSystem::CSoundSystem() { m_masterFade.Reset(1.0f); }

CSoundSystem::~CSoundSystem() { Close(); }

HRESULT CSoundSystem::Open(HWND window, const GUID* deviceId, DWORD cooperativeLevel, DWORD rate, WORD channels,
                           WORD bits)
{
    Close();
    m_masterFade.Reset(1.0f);
    m_fEffectVolume = 1.0f;
    m_fMusicVolume = 1.0f;
    HRESULT hr = CreateDevice(window, deviceId, cooperativeLevel, rate, channels, bits);
    // Each step runs only if the one before succeeded, so hr keeps the first error. CreateDevice
    // can fail with the device already made; the Close below releases it.
    if (SUCCEEDED(hr)) hr = m_effects.Start(m_pDevice, DSBCAPS_GLOBALFOCUS);
    if (SUCCEEDED(hr)) hr = m_bgm.Start(m_pDevice, DSBCAPS_GLOBALFOCUS);
    if (FAILED(hr)) {
        Close();
        return hr;
    }
    // OnActivateApp stores the active flag even while the device is closed, so it is applied again
    // here.
    SetMuted(!m_bActive);
    return 0;
}

HRESULT CSoundSystem::CreateDevice(HWND window, const GUID* deviceId, DWORD cooperativeLevel, DWORD rate, WORD channels,
                                   WORD bits)
{
    HRESULT hr = CreateDirectSound8Object(&m_pDevice);
    if (FAILED(hr)) return hr;
    hr = m_pDevice->Initialize(deviceId);
    if (FAILED(hr)) return hr;
    DSCAPS caps{};
    caps.dwSize = sizeof caps;
    hr = m_pDevice->GetCaps(&caps);
    if (FAILED(hr)) return hr;
    const DWORD needed = DSCAPS_PRIMARYSTEREO | DSCAPS_PRIMARY16BIT | DSCAPS_SECONDARYMONO | DSCAPS_SECONDARYSTEREO |
                         DSCAPS_SECONDARY16BIT;
    if ((caps.dwFlags & DSCAPS_EMULDRIVER) || (caps.dwFlags & needed) != needed) return E_FAIL;
    // SetFormat on the primary buffer needs at least the priority cooperative level, so this comes
    // first, and a lower level handed in makes the opening fail.
    hr = m_pDevice->SetCooperativeLevel(window, cooperativeLevel);
    if (FAILED(hr)) return hr;

    DSBUFFERDESC desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DSBCAPS_PRIMARYBUFFER;
    IDirectSoundBuffer* primary = nullptr;
    hr = m_pDevice->CreateSoundBuffer(&desc, &primary, nullptr);
    if (FAILED(hr)) return hr;
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = channels;
    format.nSamplesPerSec = rate;
    format.wBitsPerSample = bits;
    format.nBlockAlign = static_cast<WORD>(channels * bits / 8);
    format.nAvgBytesPerSec = rate * format.nBlockAlign;
    hr = primary->SetFormat(&format);
    primary->Release();
    if (FAILED(hr)) return hr;

    hr = m_keepAlive.Create(m_pDevice, format);
    if (SUCCEEDED(hr)) hr = m_keepAlive.Start();
    if (FAILED(hr)) return hr;

    m_deviceId = deviceId ? *deviceId : GUID{};
    DSPROPERTY_DIRECTSOUNDDEVICE_DESCRIPTION_A_DATA* record = nullptr;
    // A missing description does not fail the opening; the string then stays empty. The record
    // comes from the C heap and is ours to free.
    if (SUCCEEDED(GetDirectSoundDeviceDescription(deviceId, &record)) && record) {
        m_deviceDescription = record->Description ? record->Description : "";
        std::free(record);
    }
    return 0;
}

// The music, the effects and the silent buffer go before the device they play on. A failure of the
// music player is remembered but does not stop the rest from closing. The device pointer is
// cleared, so a second call does not release it twice.
HRESULT CSoundSystem::Close()
{
    HRESULT result = S_OK;
    if (FAILED(m_bgm.Close())) result = E_FAIL;
    m_effects.Close();
    m_keepAlive.Close();
    if (m_pDevice) m_pDevice->Release();
    m_pDevice = nullptr;
    m_deviceId = GUID{};
    m_deviceDescription.clear();
    return result;
}

void CSoundSystem::Update()
{
    ++m_nFrames;
    // Stepped before the device check, so a fade started while the system is closed still runs its
    // course.
    const bool changed = !m_masterFade.idle && m_masterFade.Step();
    if (!m_pDevice) return;
    m_keepAlive.Check();
    if (changed) {
        ApplyEffectVolume();
        ApplyMusicVolume();
    }
    m_effects.Update();
}

void CSoundSystem::OnActivateApp(BOOL active)
{
    m_bActive = active;
    SetMuted(!active);
}

void CSoundSystem::SetMuted(BOOL muted)
{
    m_bMuted = muted;
    m_bgm.SetMuted(muted);
    m_effects.SetMuted(muted != FALSE);
}

void CSoundSystem::SetEffectVolume(float gain)
{
    if (gain == m_fEffectVolume) return;
    m_fEffectVolume = gain;
    ApplyEffectVolume();
}

void CSoundSystem::SetMusicVolume(float gain)
{
    if (gain == m_fMusicVolume) return;
    m_fMusicVolume = gain;
    ApplyMusicVolume();
}

void CSoundSystem::FadeMaster(float target, DWORD ms)
{
    m_masterFade.Start(target, ms);
    // An immediate change is applied here, because Update passes the gains on only in a frame
    // where Step reports a change.
    if (ms == 0) {
        ApplyEffectVolume();
        ApplyMusicVolume();
    }
}

void CSoundSystem::ApplyEffectVolume()
{
    // With volume 0.8 and the fade at 0.5 the effects get 0.4. Neither factor is altered, so
    // fading back to 1 restores the chosen volume.
    m_fEffectMasterGain = m_fEffectVolume * m_masterFade.current;
    m_effects.SetMasterGain(m_fEffectMasterGain);
}

void CSoundSystem::ApplyMusicVolume() { m_bgm.SetVolume(m_fMusicVolume * m_masterFade.current); }

std::size_t CSoundSystem::GetSlotsHeld() const { return GetHeldSlots().size(); }

// The pointers lead into the effect front's own slot array: they show live values, and a slot
// released later may go to another caller.
std::vector<const SSoundSlot*> CSoundSystem::GetHeldSlots() const
{
    std::vector<const SSoundSlot*> held;
    for (std::size_t i = 0; i < kSoundSlots; ++i) {
        const SSoundSlot& slot = m_effects.GetSlot(i);
        if (slot.flags & SSoundSlot::IN_USE) held.push_back(&slot);
    }
    return held;
}

void CSoundSystem::EnableEffects(BOOL on, DWORD fadeMs)
{
    m_bEffectsOn = on;
    m_dwEffectsFade = fadeMs;
    m_effects.SetEnabled(on != FALSE, fadeMs);
}

void CSoundSystem::RequestEnvironmentLoop(int sound, int level) { m_effects.KeepLoopSound(sound, level); }

void CSoundSystem::SelectSeaBanks(BOOL seaBattle) { m_effects.LoadSeaSoundBanks(seaBattle != FALSE); }

void CSoundSystem::SelectFieldBanks(int type, int index, BOOL event)
{
    m_effects.LoadAreaSoundBanksByType(type, index, event != FALSE);
}

void CSoundSystem::SelectTownBanks(int set, BOOL event) { m_effects.LoadAreaSoundBanks(set, event != FALSE); }

// Both arguments are ignored; the effect front decides which slots stay.
void CSoundSystem::UnloadEffectBanksExcept(int /*keepA*/, int /*keepB*/) { m_effects.UnloadAreaSoundBanks(); }

void CSoundSystem::PlayEffectAt(int sound, int tag, float x, float y, float z, int level)
{
    // A few ids take one of five semitones around the recorded pitch.
    static constexpr int kRates[5] = {3649, 3866, 4096, 4339, 4598};
    // Ids 778 to 783 and 786 are bank 3, indexes 10 to 15 and 18 (3 x 256 = 768). The table runs
    // from two semitones down to two up, for example 4096 x 2^(2/12) is about 4598, and the index
    // must stay within 0 to 4.
    const int rate = (sound >= 778 && sound <= 783) || sound == 786 ? kRates[GetRandom(4)] : 4096;
    m_effects.QueuePlay3D(sound, tag, x, y, z, level, rate);
}

void CSoundSystem::PlayEffect(int sound, int level) { m_effects.QueuePlay(sound, 0, level, 4096, 0); }

void CSoundSystem::PlayEffectEx(int sound, int tag, int level) { m_effects.QueuePlay(sound, tag, level, 4096, 0); }

void CSoundSystem::SetListener(const SListener& listener)
{
    // The stored copy keeps z as given; the effect front turns it round for itself.
    m_listener = listener;
    m_effects.SetListenerPosition(listener.position[0], listener.position[1], listener.position[2]);
    m_effects.SetListenerOrientation(listener.front[0], listener.front[1], listener.front[2], listener.up[0],
                                     listener.up[1], listener.up[2]);
}

CSoundSystem& GetSoundSystem() { return CSoundSystem::Current(); }

// ---------------------------------------------------------------------------
// The sound wrappers

void PlaySoundEffect(int id, int level) { GetSoundSystem().PlayEffect(id, level); }
void PlaySoundEffectEx(int id, int tag, int level) { GetSoundSystem().PlayEffectEx(id, tag, level); }
void PlaySoundEffect3D(int id, int tag, float x, float y, float z, int level)
{
    GetSoundSystem().PlayEffectAt(id, tag, x, y, z, level);
}
void PlaySoundAtOrigin(int id) { GetSoundSystem().GetEffects().QueuePlayAtOrigin(id, 0, 0, 4096); }
void PlayVariantSound(int kind)
{
    // Each kind owns three ids in a row, starting at 6: kind 0 gives 6 to 8, kind 21 gives 69 to
    // 71. Other kinds play nothing.
    if (kind >= 0 && kind < 22) PlaySoundAtOrigin(3 * kind + 6 + GetRandom(2));
}
void KeepLoopSound(int id, int level) { GetSoundSystem().GetEffects().KeepLoopSound(id, level); }
void SetListenerPosition(float x, float y, float z) { GetSoundSystem().GetEffects().SetListenerPosition(x, y, z); }
void SetListenerOrientation(float fx, float fy, float fz, float tx, float ty, float tz)
{
    GetSoundSystem().GetEffects().SetListenerOrientation(fx, fy, fz, tx, ty, tz);
}
void SetSoundOrigin(float x, float y, float z) { GetSoundSystem().GetEffects().SetSoundOrigin(x, y, z); }
// Goes through the system so that AreEffectsOn and GetEffectsFade report the request.
void EnableSoundEffects(BOOL on, DWORD ms) { GetSoundSystem().EnableEffects(on, ms); }
void FadeInSoundEffects(DWORD ms) { GetSoundSystem().GetEffects().FadeIn(ms); }
void SetSoundEffectVolume(float gain) { GetSoundSystem().SetEffectVolume(gain); }
void FadeMasterVolume(float target, DWORD ms) { GetSoundSystem().FadeMaster(target, ms); }
// The effects go down by the front's own fade and not the master fade, so the stored volumes and
// the master fade stay as they were.
void StopAllSound(DWORD ms)
{
    CSoundSystem& sound = GetSoundSystem();
    sound.StopBgm(ms);
    sound.GetEffects().FadeOut(ms);
}
int LoadSeaSoundBanks(BOOL battle) { return GetSoundSystem().GetEffects().LoadSeaSoundBanks(battle != FALSE); }
int LoadAreaSoundBanks(int set, BOOL event)
{
    return GetSoundSystem().GetEffects().LoadAreaSoundBanks(set, event != FALSE);
}
int LoadAreaSoundBanksByType(int type, int index, BOOL event)
{
    return GetSoundSystem().GetEffects().LoadAreaSoundBanksByType(type, index, event != FALSE);
}
int UnloadAreaSoundBanks() { return GetSoundSystem().GetEffects().UnloadAreaSoundBanks(); }
// The result must be tested for nullptr, and a slot not given back stays taken from the shared
// pool.
SSoundSlot* AcquireSoundSlot() { return GetSoundSystem().AcquireSlot(); }
void ReleaseSoundSlot(SSoundSlot* slot) { GetSoundSystem().ReleaseSlot(slot); }
