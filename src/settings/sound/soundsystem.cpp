#include "settings/sound/soundsystem.h"

#include <cstdlib>
#include <cstring>

#include "settings/sound/dsounddevice.h"
#include "win32/timeapi.h"

// ---------------------------------------------------------------------------
// SVolumeFade

void SVolumeFade::Start(float target, DWORD ms)
{
    from = current;
    to = target;
    duration = ms;
    start = GetTickCount();
    idle = FALSE;
    if (ms == 0) current = target;
}

bool SVolumeFade::Step()
{
    if (idle || duration == 0) return false;
    const float before = current;
    const DWORD elapsed = GetTickCount() - start;
    if (elapsed < duration) {
        current = from + (to - from) * static_cast<float>(elapsed) / static_cast<float>(duration);
    } else {
        duration = 0;
        current = to;
    }
    return current != before;
}

void SVolumeFade::Reset(float value)
{
    duration = 0;
    start = 0;
    from = to = current = value;
    idle = TRUE;
}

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
    if (hr == DSERR_BUFFERLOST) {
        m_pBuffer->Restore();
        hr = m_pBuffer->Lock(0, 0, &first, &firstBytes, &second, &secondBytes, DSBLOCK_ENTIREBUFFER);
    }
    if (FAILED(hr)) return hr;
    std::memset(first, m_byFill, firstBytes);
    if (second) std::memset(second, m_byFill, secondBytes);
    return m_pBuffer->Unlock(first, firstBytes, second, secondBytes);
}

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
    // The effect engine starts here with the device and the global-focus
    // flag once it is built.
    if (SUCCEEDED(hr)) hr = m_bgm.Start(m_pDevice, DSBCAPS_GLOBALFOCUS);
    if (FAILED(hr)) {
        Close();
        return hr;
    }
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
    if (SUCCEEDED(GetDirectSoundDeviceDescription(deviceId, &record)) && record) {
        m_deviceDescription = record->Description ? record->Description : "";
        std::free(record);
    }
    return 0;
}

HRESULT CSoundSystem::Close()
{
    HRESULT result = S_OK;
    if (FAILED(m_bgm.Close())) result = E_FAIL;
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
    // This frame's environment loops are the ones that play.
    m_playingLoops = std::move(m_requestedLoops);
    m_requestedLoops.clear();
    const bool changed = !m_masterFade.idle && m_masterFade.Step();
    if (!m_pDevice) return;
    m_keepAlive.Check();
    if (changed) {
        ApplyEffectVolume();
        ApplyMusicVolume();
    }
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
    if (ms == 0) {
        ApplyEffectVolume();
        ApplyMusicVolume();
    }
}

void CSoundSystem::ApplyEffectVolume() { m_fEffectMasterGain = m_fEffectVolume * m_masterFade.current; }

void CSoundSystem::ApplyMusicVolume() { m_bgm.SetVolume(m_fMusicVolume * m_masterFade.current); }

SSoundSlot* CSoundSystem::AcquireSlot()
{
    for (std::size_t i = 0; i < kSoundSlots; ++i) {
        if (m_slotHeld[i]) continue;
        m_slotHeld[i] = true;
        m_slots[i] = SSoundSlot{};
        return &m_slots[i];
    }
    return nullptr;
}

void CSoundSystem::ReleaseSlot(SSoundSlot* slot)
{
    for (std::size_t i = 0; i < kSoundSlots; ++i) {
        if (slot != &m_slots[i]) continue;
        m_slotHeld[i] = false;
        m_slots[i].playing = FALSE;
    }
}

std::size_t CSoundSystem::GetSlotsHeld() const
{
    std::size_t held = 0;
    for (bool h : m_slotHeld) held += h ? 1 : 0;
    return held;
}

std::vector<const SSoundSlot*> CSoundSystem::GetHeldSlots() const
{
    std::vector<const SSoundSlot*> held;
    for (std::size_t i = 0; i < kSoundSlots; ++i) {
        if (m_slotHeld[i]) held.push_back(&m_slots[i]);
    }
    return held;
}

void SSoundSlot::RequestPlay(int id, DWORD instanceValue, int startLevel)
{
    soundId = id;
    value = instanceValue;
    positioned = FALSE;
    level = startLevel;
    playing = TRUE;
    ++playRequests;
}

void SSoundSlot::RequestPlay3D(int id, DWORD instanceValue, float px, float py, float pz, DWORD extra)
{
    soundId = id;
    value = instanceValue;
    value2 = extra;
    positioned = TRUE;
    SetPosition(px, py, pz);
    playing = TRUE;
    ++playRequests;
}

void SSoundSlot::RequestStop()
{
    playing = FALSE;
    ++stopRequests;
}

CSoundSystem& GetSoundSystem() { return CSoundSystem::Current(); }
