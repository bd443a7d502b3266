// The music stream players: CSndStrPlayer binds one instance of the stream
// library "VSndStr.dll" through its ordinals; CSndStrPlayerEx drives two of
// them from a worker thread, so that one piece of music can fade out on one
// player while the next fades in on the other.
#pragma once

#include "dsound/dsound.h"
#include "win32/windef.h"
#include "win32/winbase.h"

class CSndStrPlayer {
public:
    enum { ENTRY_COUNT = 24 };

    CSndStrPlayer() = default;
    virtual ~CSndStrPlayer();
    CSndStrPlayer(const CSndStrPlayer&) = delete;
    CSndStrPlayer& operator=(const CSndStrPlayer&) = delete;

    // 1 when loaded (also when it already was); 0 when the library, its
    // ordinal 1 or any ordinal up to its table size is missing.
    BOOL Load(const char* libraryName);
    BOOL Unload();
    // CO_E_NOTINITIALIZED without library, E_INVALIDARG without device, 1
    // when an instance exists; else the result of the library's initialise.
    HRESULT Create(IDirectSound8* device, const DWORD* parameters);
    // 1 without instance; else the library's end.
    HRESULT Destroy();

    // The library's calls (CO_E_NOTINITIALIZED without instance).
    DWORD GetStatus();
    HRESULT SetBufferFlags(DWORD flags);
    HRESULT SetCallback(void (*callback)(void*, DWORD), void* context);
    HRESULT Play(const char* path, DWORD a, DWORD b, DWORD flags, int loop, float volume, DWORD fadeMs, float extra);
    HRESULT Stop(DWORD fadeMs);
    HRESULT Pause(BOOL pause);
    HRESULT FadeVolume(float volume, DWORD fadeMs);
    // Absent in a 19-entry library: 0, E_NOINTERFACE and E_NOINTERFACE.
    HRESULT SetOption(DWORD a, DWORD b);
    HRESULT SetMuted(BOOL mute);
    HRESULT SetOverallVolume(float volume);

    BOOL IsLoaded() const { return m_hModule != nullptr; }
    BOOL HasInstance() const { return m_pInstance != nullptr; }
    // The ordinals the loaded library has (19 or 24; 0 when none).
    int GetEntryCount() const;

private:
    template <typename Fn>
    Fn Entry(int ordinal) const
    {
        return reinterpret_cast<Fn>(m_entries[ordinal - 1]);
    }

    void* m_pInstance = nullptr;
    HMODULE m_hModule = nullptr;
    FARPROC m_entries[ENTRY_COUNT] = {};
};

class CSndStrPlayerEx {
public:
    // Request bits.
    enum { REQUEST_PLAY = 1, REQUEST_STOP = 2, REQUEST_VOLUME = 16 };
    // Worker states.
    enum { STATE_IDLE = 0, STATE_PLAYING = 1, STATE_FADING = 2, STATE_CROSSFADE = 3 };
    // Flags of RequestPlay: how the file name is held.
    enum { NAME_BY_POINTER_A = 0x1000, NAME_BY_POINTER_B = 0x2000 };
    // The file name buffer holds a path of the platform's length.
    static constexpr int kFileNameLength = 4096;

    CSndStrPlayerEx();
    virtual ~CSndStrPlayerEx();
    CSndStrPlayerEx(const CSndStrPlayerEx&) = delete;
    CSndStrPlayerEx& operator=(const CSndStrPlayerEx&) = delete;

    HRESULT Open(IDirectSound8* device, const DWORD* parameters, DWORD creationFlags);
    HRESULT Close();
    HRESULT RequestPlay(const char* fileName, DWORD a, DWORD b, DWORD flags, int loop, float volume, DWORD fadeMs,
                        float extra);
    HRESULT RequestStop(DWORD fadeMs);
    HRESULT RequestVolume(float volume, DWORD fadeMs);
    HRESULT SetMuted(BOOL muted);
    HRESULT SetVolume(float volume);

    // What tests and the sound page read.
    BOOL IsOpen();
    int GetState();
    int GetCurrentPlayer();
    DWORD GetRequests();
    DWORD GetStopFadeTime();
    // Stop requests made while open.
    DWORD GetStopRequestCount();
    const char* GetFileName() const { return m_szFileName; }
    CSndStrPlayer& GetPlayer(int index) { return m_players[index & 1]; }

private:
    struct SPlayParameters {
        float volume = 0.0f;
        float extra = 0.0f;
        DWORD fadeMs = 0;
        int loop = -1;
        DWORD flags = 0;
        DWORD a = 0, b = 0;
        const char* fileName = nullptr;
    };

    static DWORD WorkerMain(LPVOID self);
    static void OnLibraryChange(void* self, DWORD value);
    void Step();

    CRITICAL_SECTION m_lock;
    BOOL m_bOpen = FALSE;
    HANDLE m_hEvent = nullptr;
    HANDLE m_hThread = nullptr;
    DWORD m_dwThreadId = 0;
    LONG m_nQuit = 0;
    CSndStrPlayer m_players[2];
    int m_nState = STATE_IDLE;
    int m_nCurrent = 0;
    DWORD m_dwCrossFadeMs = 0;
    DWORD m_dwRequests = 0;
    SPlayParameters m_play;
    DWORD m_dwStopFadeMs = 0;
    DWORD m_dwStopRequests = 0;
    float m_fNewVolume = 0.0f;
    DWORD m_dwVolumeFadeMs = 0;
    char m_szFileName[kFileNameLength] = {};
};
