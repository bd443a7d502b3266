/*
 * Plays streams through numbered exports of a library, using two players so that one piece can
 * fade into the next. Callers of the pair do not start or stop streams themselves: under the lock
 * they store parameters, set a request bit and signal an event. A worker thread wakes on that
 * event, which the library's callback also signals, and Step moves the state on and carries out
 * the pending requests. Mute and overall volume skip the worker and go straight to both players.
 * Open must come first, and Close joins the worker before it takes the players down.
 */
#include "settings/sound/sndstrplayer.h"

#include <cstdlib>
#include <cstring>

#include "dsound/vsndstr.h"
#include "win32/module.h"

namespace sd = platform::dsound;

// ---------------------------------------------------------------------------
// CSndStrPlayer

CSndStrPlayer::~CSndStrPlayer()
{
    // Destroy calls into the library, so it must run before Unload.
    Destroy();
    Unload();
}

BOOL CSndStrPlayer::Load(const char* libraryName)
{
    if (m_hModule) {
        SetLastError(0);
        return TRUE;
    }
    HMODULE module = LoadLibraryA(libraryName);
    if (!module) return FALSE;
    auto fail = [&] {
        // FreeLibrary may change the last error, so the cause of the failure is kept and put back.
        const DWORD error = GetLastError();
        FreeLibrary(module);
        SetLastError(error);
        for (FARPROC& e : m_entries) e = nullptr;
        return FALSE;
    };
    const FARPROC version = GetProcAddress(module, MAKEINTRESOURCEA(1));
    if (!version) return fail();
    // Export 1 answers the version, which decides how many ordinals must exist: at 256 only 1 to
    // 19 are looked up and the later slots stay null, while at 257 all 24 are required.
    const int count = reinterpret_cast<sd::PFN_StreamVersion>(version)() <= 256 ? 19 : 24;
    for (int n = 1; n <= ENTRY_COUNT; ++n) {
        m_entries[n - 1] = nullptr;
        if (n > count) continue;
        m_entries[n - 1] = GetProcAddress(module, MAKEINTRESOURCEA(n));
        if (!m_entries[n - 1]) return fail();
    }
    // Set only after every required entry was found, so a non-null module means that entries 1 to
    // 19 can be called.
    m_hModule = module;
    return TRUE;
}

BOOL CSndStrPlayer::Unload()
{
    if (!m_hModule) {
        SetLastError(0);
        return TRUE;
    }
    const BOOL freed = FreeLibrary(m_hModule);
    m_hModule = nullptr;
    for (FARPROC& e : m_entries) e = nullptr;
    return freed;
}

int CSndStrPlayer::GetEntryCount() const
{
    if (!m_hModule) return 0;
    return m_entries[ENTRY_COUNT - 1] ? 24 : 19;
}

HRESULT CSndStrPlayer::Create(IDirectSound8* device, const DWORD* parameters)
{
    if (!m_hModule) return CO_E_NOTINITIALIZED;
    if (!device) return E_INVALIDARG;
    // A second call keeps the existing instance; 1 still passes SUCCEEDED.
    if (m_pInstance) return 1;
    const DWORD size = Entry<sd::PFN_StreamInstanceSize>(2)();
    // The library states the instance size and this class owns the memory. At least one byte is
    // requested, so a null result can only mean that memory ran out.
    void* memory = std::calloc(1, size ? size : 1);
    if (!memory) return E_OUTOFMEMORY;
    const HRESULT hr = Entry<sd::PFN_StreamInit>(3)(memory, device, parameters);
    if (FAILED(hr)) {
        std::free(memory);
        return hr;
    }
    m_pInstance = memory;
    return hr;
}

HRESULT CSndStrPlayer::Destroy()
{
    if (!m_pInstance) return 1;
    // The memory is released even when the library reports a failure, so the instance is gone
    // after this call whatever it returns.
    const HRESULT hr = m_hModule ? Entry<sd::PFN_StreamEnd>(4)(m_pInstance) : E_FAIL;
    std::free(m_pInstance);
    m_pInstance = nullptr;
    return hr;
}

DWORD CSndStrPlayer::GetStatus()
{
    // Without an instance no status flag is set, which Step reads as not playing.
    return m_pInstance ? Entry<sd::PFN_StreamStatus>(5)(m_pInstance, nullptr, nullptr) : 0;
}

HRESULT CSndStrPlayer::SetBufferFlags(DWORD flags)
{
    return m_pInstance ? Entry<sd::PFN_StreamBufferFlags>(6)(m_pInstance, 0, flags) : CO_E_NOTINITIALIZED;
}

HRESULT CSndStrPlayer::SetCallback(void (*callback)(void*, DWORD), void* context)
{
    return m_pInstance ? Entry<sd::PFN_StreamSetCallback>(7)(m_pInstance, callback, context) : CO_E_NOTINITIALIZED;
}

HRESULT CSndStrPlayer::Play(const char* path, DWORD a, DWORD b, DWORD flags, int loop, float volume, DWORD fadeMs,
                            float extra)
{
    if (!m_pInstance) return CO_E_NOTINITIALIZED;
    return Entry<sd::PFN_StreamPlay>(9)(m_pInstance, path, a, b, flags, loop, volume, fadeMs, extra);
}

HRESULT CSndStrPlayer::Stop(DWORD fadeMs)
{
    return m_pInstance ? Entry<sd::PFN_StreamStop>(10)(m_pInstance, fadeMs) : CO_E_NOTINITIALIZED;
}

HRESULT CSndStrPlayer::Pause(BOOL pause)
{
    return m_pInstance ? Entry<sd::PFN_StreamPause>(11)(m_pInstance, pause) : CO_E_NOTINITIALIZED;
}

HRESULT CSndStrPlayer::FadeVolume(float volume, DWORD fadeMs)
{
    return m_pInstance ? Entry<sd::PFN_StreamFade>(12)(m_pInstance, volume, fadeMs) : CO_E_NOTINITIALIZED;
}

HRESULT CSndStrPlayer::SetOption(DWORD a, DWORD b)
{
    if (!m_pInstance) return CO_E_NOTINITIALIZED;
    // Slot 19 holds export 20, which the smaller library lacks; the option is then skipped and
    // reported as success, unlike mute and overall volume, which answer E_NOINTERFACE.
    if (!m_entries[19]) return 0;
    return Entry<sd::PFN_StreamOption>(20)(m_pInstance, a, b);
}

HRESULT CSndStrPlayer::SetMuted(BOOL mute)
{
    if (!m_pInstance) return CO_E_NOTINITIALIZED;
    if (!m_entries[20]) return E_NOINTERFACE;
    return Entry<sd::PFN_StreamMute>(21)(m_pInstance, mute);
}

HRESULT CSndStrPlayer::SetOverallVolume(float volume)
{
    if (!m_pInstance) return CO_E_NOTINITIALIZED;
    if (!m_entries[22]) return E_NOINTERFACE;
    return Entry<sd::PFN_StreamOverallVolume>(23)(m_pInstance, volume);
}

// ---------------------------------------------------------------------------
// CSndStrPlayerEx

namespace {

// Holds the critical section for a scope, so every early return releases it.
class CLock {
public:
    explicit CLock(CRITICAL_SECTION& cs) : m_cs(cs) { EnterCriticalSection(&m_cs); }
    ~CLock() { LeaveCriticalSection(&m_cs); }
    CLock(const CLock&) = delete;
    CLock& operator=(const CLock&) = delete;

private:
    CRITICAL_SECTION& m_cs;
};

}  // namespace

CSndStrPlayerEx::CSndStrPlayerEx() { InitializeCriticalSection(&m_lock); }

CSndStrPlayerEx::~CSndStrPlayerEx()
{
    Close();
    DeleteCriticalSection(&m_lock);
}

HRESULT CSndStrPlayerEx::Open(IDirectSound8* device, const DWORD* parameters, DWORD creationFlags)
{
    HRESULT result = S_OK;
    {
        CLock lock(m_lock);
        if (m_bOpen) return 1;
        // Set before the steps that can fail, because Close does nothing while this is FALSE and
        // the failure path below relies on it to clean up.
        m_bOpen = TRUE;
        // An auto-reset event: several signals before the worker wakes merge into one, which is
        // enough because one Step looks at all request bits.
        m_hEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        if (!m_hEvent) result = E_FAIL;
        for (CSndStrPlayer& player : m_players) {
            if (FAILED(result)) break;
            if (!player.Load("VSndStr.dll")) {
                result = E_FAIL;
                break;
            }
            result = player.Create(device, parameters);
            if (FAILED(result)) break;
            player.SetBufferFlags(creationFlags);
            player.SetCallback(&CSndStrPlayerEx::OnLibraryChange, this);
            player.SetOption(0, 16);
        }
        if (SUCCEEDED(result)) {
            InterlockedExchange(&m_nQuit, 0);
            m_hThread = CreateThread(nullptr, 0, &CSndStrPlayerEx::WorkerMain, this, 0, &m_dwThreadId);
            if (!m_hThread) result = E_FAIL;
        }
        // The lock is still held, so the new worker cannot run Step before these fields are reset.
        m_nState = STATE_IDLE;
        m_nCurrent = 0;
        m_dwCrossFadeMs = 0;
        m_dwRequests = 0;
    }
    if (FAILED(result)) Close();
    return result;
}

HRESULT CSndStrPlayerEx::Close()
{
    HANDLE thread = nullptr;
    {
        CLock lock(m_lock);
        if (!m_bOpen) return 1;
        thread = m_hThread;
        m_hThread = nullptr;
    }
    if (thread) {
        // The worker takes the lock for each step: it is joined outside it.
        InterlockedExchange(&m_nQuit, 1);
        // The quit flag is set before the signal. The other way round, the worker could use up the
        // wake, see no flag and wait again, and the join would never end.
        SetEvent(m_hEvent);
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
    }
    CLock lock(m_lock);
    HRESULT result = S_OK;
    for (CSndStrPlayer& player : m_players) {
        if (FAILED(player.Destroy())) result = E_FAIL;
        if (!player.Unload()) result = E_FAIL;
    }
    // Closed after the players, since the library's callback signals this event.
    if (m_hEvent) CloseHandle(m_hEvent);
    m_hEvent = nullptr;
    m_bOpen = FALSE;
    m_nState = STATE_IDLE;
    m_dwRequests = 0;
    return result;
}

DWORD CSndStrPlayerEx::WorkerMain(LPVOID self)
{
    auto* player = static_cast<CSndStrPlayerEx*>(self);
    for (;;) {
        const DWORD wait = WaitForSingleObject(player->m_hEvent, INFINITE);
        // Tested before any work, so no Step runs once quitting was asked; the exchange also
        // resets the flag.
        if (InterlockedExchange(&player->m_nQuit, 0) != 0) break;
        if (wait == WAIT_OBJECT_0) {
            CLock lock(player->m_lock);
            player->Step();
        }
    }
    return 0;
}

void CSndStrPlayerEx::OnLibraryChange(void* self, DWORD)
{
    // Runs on a thread of the library: it only wakes the worker.
    auto* player = static_cast<CSndStrPlayerEx*>(self);
    if (player->m_hEvent) SetEvent(player->m_hEvent);
}

// Runs on the worker with the lock held. It first brings the state in line with the library's
// status, then handles stop, play and volume in that order. A stop followed by a play thus gives
// PLAYING, FADING while the old stream fades, IDLE, and PLAYING again with the new one.
void CSndStrPlayerEx::Step()
{
    CSndStrPlayer& current = m_players[m_nCurrent];
    CSndStrPlayer& other = m_players[m_nCurrent ^ 1];
    const DWORD status = current.GetStatus();
    switch (m_nState) {
    case STATE_PLAYING:
        if (!(status & sd::STREAM_PLAYING)) m_nState = STATE_IDLE;
        break;
    case STATE_FADING:
        if (!(status & sd::STREAM_FADING)) {
            m_nState = STATE_PLAYING;
            if (!(status & sd::STREAM_PLAYING)) m_nState = STATE_IDLE;
        }
        break;
    case STATE_CROSSFADE:
        // The next stream was opened paused. Once it is prepared, the old one fades out, the index
        // flips between 0 and 1, and the new one is let run.
        if (!(other.GetStatus() & sd::STREAM_PREPARING)) {
            current.Pause(FALSE);
            current.Stop(m_dwCrossFadeMs);
            m_nCurrent ^= 1;
            m_players[m_nCurrent].Pause(FALSE);
            m_nState = STATE_FADING;
        }
        break;
    default: break;
    }
    // Requests keep their bits until the prepared stream has taken over.
    if (m_nState == STATE_CROSSFADE) return;

    // Looked up again, because the index may have flipped above.
    CSndStrPlayer& now = m_players[m_nCurrent];
    CSndStrPlayer& next = m_players[m_nCurrent ^ 1];
    if (m_dwRequests & REQUEST_STOP) {
        if (m_nState == STATE_PLAYING) {
            now.Stop(m_dwStopFadeMs);
            m_nState = STATE_FADING;
        } else if (m_nState == STATE_FADING) {
            // After a crossfade the other player may still be fading out. With a crossfade of
            // 4000, a stop of 1500 shortens that fade too, while a stop of 5000 leaves it alone.
            if ((next.GetStatus() & sd::STREAM_PLAYING) && m_dwStopFadeMs <= m_dwCrossFadeMs) next.Stop(m_dwStopFadeMs);
            now.Stop(m_dwStopFadeMs);
            m_nState = STATE_FADING;
        }
        m_dwRequests &= ~static_cast<DWORD>(REQUEST_STOP);
    }
    if (m_dwRequests & REQUEST_PLAY) {
        // The play bit stays set during a fade, so the request is tried again at a later wake.
        if (m_nState == STATE_FADING) {
            now.Pause(FALSE);
            next.Pause(FALSE);
        } else {
            const SPlayParameters& p = m_play;
            if (p.fadeMs != 0 && (now.GetStatus() & sd::STREAM_PLAYING)) {
                next.Play(p.fileName, p.a, p.b, p.flags | sd::STREAM_OPEN_PAUSED, p.loop, p.volume, p.fadeMs, p.extra);
                // Copied, because a new RequestPlay may overwrite m_play before the crossfade
                // begins.
                m_dwCrossFadeMs = p.fadeMs;
                m_nState = STATE_CROSSFADE;
            } else {
                now.Play(p.fileName, p.a, p.b, p.flags, p.loop, p.volume, p.fadeMs, p.extra);
                m_nState = STATE_PLAYING;
            }
            m_dwRequests &= ~static_cast<DWORD>(REQUEST_PLAY);
        }
    }
    if (m_dwRequests & REQUEST_VOLUME) {
        for (CSndStrPlayer& player : m_players) player.FadeVolume(m_fNewVolume, m_dwVolumeFadeMs);
        m_dwRequests &= ~static_cast<DWORD>(REQUEST_VOLUME);
    }
}

HRESULT CSndStrPlayerEx::RequestPlay(const char* fileName, DWORD a, DWORD b, DWORD flags, int loop, float volume,
                                     DWORD fadeMs, float extra)
{
    CLock lock(m_lock);
    if (!m_bOpen) return 1;
    // With neither flag the name is copied, since the worker opens it later. With one flag only
    // the pointer is kept, so the caller's data must stay valid until then; both together are
    // refused.
    const DWORD holding = flags & (NAME_BY_POINTER_A | NAME_BY_POINTER_B);
    if (holding == (NAME_BY_POINTER_A | NAME_BY_POINTER_B)) return E_INVALIDARG;
    if (holding == 0) {
        if (!fileName || std::strlen(fileName) >= sizeof m_szFileName) return E_INVALIDARG;
        std::strcpy(m_szFileName, fileName);
        m_play.fileName = m_szFileName;
    } else {
        m_play.fileName = fileName;
    }
    // An immediate volume change still pending becomes the starting volume when the caller passes
    // -1.
    if ((m_dwRequests & REQUEST_VOLUME) && m_dwVolumeFadeMs == 0 && volume == -1.0f) volume = m_fNewVolume;
    m_play.a = a;
    m_play.b = b;
    m_play.flags = flags;
    m_play.loop = loop;
    m_play.volume = volume;
    m_play.fadeMs = fadeMs;
    m_play.extra = extra;
    m_dwRequests &= ~static_cast<DWORD>(REQUEST_VOLUME);
    // A pending stop is left in place, and Step carries it out before this play.
    m_dwRequests |= REQUEST_PLAY;
    SetEvent(m_hEvent);
    return 0;
}

HRESULT CSndStrPlayerEx::RequestStop(DWORD fadeMs)
{
    CLock lock(m_lock);
    if (!m_bOpen) return 1;
    m_dwStopFadeMs = fadeMs;
    ++m_dwStopRequests;
    // A play not yet started is dropped, so the later stop wins.
    m_dwRequests &= ~static_cast<DWORD>(REQUEST_PLAY);
    m_dwRequests |= REQUEST_STOP;
    SetEvent(m_hEvent);
    return 0;
}

HRESULT CSndStrPlayerEx::RequestVolume(float volume, DWORD fadeMs)
{
    CLock lock(m_lock);
    if (!m_bOpen) return 1;
    // An immediate change while a play is pending goes into that play's starting volume, and the
    // worker needs no extra wake.
    if (fadeMs == 0 && (m_dwRequests & REQUEST_PLAY)) {
        m_play.volume = volume;
        m_dwRequests &= ~static_cast<DWORD>(REQUEST_VOLUME);
        return 0;
    }
    m_fNewVolume = volume;
    m_dwVolumeFadeMs = fadeMs;
    m_dwRequests |= REQUEST_VOLUME;
    SetEvent(m_hEvent);
    return 0;
}

HRESULT CSndStrPlayerEx::SetMuted(BOOL muted)
{
    CLock lock(m_lock);
    if (!m_bOpen) return 1;
    // The players' own results are not passed on: the answer is 0 even where the library has no
    // mute entry.
    for (CSndStrPlayer& player : m_players) player.SetMuted(muted);
    return 0;
}

HRESULT CSndStrPlayerEx::SetVolume(float volume)
{
    CLock lock(m_lock);
    if (!m_bOpen) return 1;
    for (CSndStrPlayer& player : m_players) player.SetOverallVolume(volume);
    return 0;
}

BOOL CSndStrPlayerEx::IsOpen()
{
    CLock lock(m_lock);
    return m_bOpen;
}

// The worker changes the state, so it is read under the lock; it may have moved on by the time the
// caller looks at it.
int CSndStrPlayerEx::GetState()
{
    CLock lock(m_lock);
    return m_nState;
}

int CSndStrPlayerEx::GetCurrentPlayer()
{
    CLock lock(m_lock);
    return m_nCurrent;
}

// A bit stays set until Step has dealt with the request or a later request cancels it.
DWORD CSndStrPlayerEx::GetRequests()
{
    CLock lock(m_lock);
    return m_dwRequests;
}

DWORD CSndStrPlayerEx::GetStopFadeTime()
{
    CLock lock(m_lock);
    return m_dwStopFadeMs;
}

// Counts the stops accepted while open; neither Open nor Close resets it.
DWORD CSndStrPlayerEx::GetStopRequestCount()
{
    CLock lock(m_lock);
    return m_dwStopRequests;
}
