// Our own small stand-in of the DirectSound 8 interfaces the game uses, over
// OpenAL Soft: the device object, primary and secondary buffers (duplicates
// share their sample memory), the module "dsound.dll" with its device
// enumeration, device ids and the private property set that answers a
// device's description, and a streaming voice for music and movies. Our own
// declarations; values are those the game's code compares.
//
// Where the sound goes is the backend's sound output (platform/backend): an
// OpenAL output device, OpenAL Soft's loopback device rendered into memory
// or a WAV file, or state only (the buffers keep their state and nothing is
// mixed; unit tests run on it). A device is named by its description; its
// GUID is a stable hash of the description, all zero for the default device.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "d3d9/d3d9.h"
#include "win32/windef.h"

#define DS_OK S_OK
#define DSERR_GENERIC E_FAIL
#define DSERR_INVALIDPARAM E_INVALIDARG
#define DSERR_OUTOFMEMORY E_OUTOFMEMORY
#define DSERR_NOINTERFACE E_NOINTERFACE
#define DSERR_BUFFERLOST ((HRESULT)0x88780096L)
#define DSERR_NODRIVER ((HRESULT)0x88780078L)
#define DSERR_UNINITIALIZED ((HRESULT)0x887800AAL)
#define DSERR_ALREADYINITIALIZED ((HRESULT)0x88780082L)
#define DSERR_INVALIDCALL ((HRESULT)0x88780032L)
#define DSERR_BADFORMAT ((HRESULT)0x88780064L)
#define DSERR_PRIOLEVELNEEDED ((HRESULT)0x88780046L)
#define CO_E_NOTINITIALIZED ((HRESULT)0x800401F0L)
#define CLASS_E_CLASSNOTAVAILABLE ((HRESULT)0x80040111L)

// Device capabilities.
enum : DWORD {
    DSCAPS_PRIMARYMONO = 0x1,
    DSCAPS_PRIMARYSTEREO = 0x2,
    DSCAPS_PRIMARY8BIT = 0x4,
    DSCAPS_PRIMARY16BIT = 0x8,
    DSCAPS_CONTINUOUSRATE = 0x10,
    DSCAPS_EMULDRIVER = 0x20,
    DSCAPS_CERTIFIED = 0x40,
    DSCAPS_SECONDARYMONO = 0x100,
    DSCAPS_SECONDARYSTEREO = 0x200,
    DSCAPS_SECONDARY8BIT = 0x400,
    DSCAPS_SECONDARY16BIT = 0x800,
};
// Buffer creation flags.
enum : DWORD {
    DSBCAPS_PRIMARYBUFFER = 0x1,
    DSBCAPS_STATIC = 0x2,
    DSBCAPS_LOCHARDWARE = 0x4,
    DSBCAPS_LOCSOFTWARE = 0x8,
    DSBCAPS_CTRL3D = 0x10,
    DSBCAPS_CTRLFREQUENCY = 0x20,
    DSBCAPS_CTRLPAN = 0x40,
    DSBCAPS_CTRLVOLUME = 0x80,
    DSBCAPS_CTRLPOSITIONNOTIFY = 0x100,
    DSBCAPS_GLOBALFOCUS = 0x8000,
    DSBCAPS_GETCURRENTPOSITION2 = 0x10000,
    DSBCAPS_MUTE3DATMAXDISTANCE = 0x20000,
    DSBCAPS_LOCDEFER = 0x40000,
};
// Play flags: looping is honoured; the location and termination flags are
// kept (GetPlayFlags) and change nothing in the mix.
enum : DWORD {
    DSBPLAY_LOOPING = 0x1,
    DSBPLAY_LOCHARDWARE = 0x2,
    DSBPLAY_LOCSOFTWARE = 0x4,
    DSBPLAY_TERMINATEBY_TIME = 0x8,
    DSBPLAY_TERMINATEBY_DISTANCE = 0x10,
    DSBPLAY_TERMINATEBY_PRIORITY = 0x20,
};
// 3D settings take effect at once or at the listener's commit.
enum : DWORD { DS3D_IMMEDIATE = 0, DS3D_DEFERRED = 1 };
enum : DWORD { DS3DMODE_NORMAL = 0, DS3DMODE_HEADRELATIVE = 1, DS3DMODE_DISABLE = 2 };
enum : DWORD { DSBSTATUS_PLAYING = 0x1, DSBSTATUS_BUFFERLOST = 0x2, DSBSTATUS_LOOPING = 0x4 };
enum : DWORD { DSBLOCK_FROMWRITECURSOR = 0x1, DSBLOCK_ENTIREBUFFER = 0x2 };
enum : DWORD { DSSCL_NORMAL = 1, DSSCL_PRIORITY = 2, DSSCL_EXCLUSIVE = 3, DSSCL_WRITEPRIMARY = 4 };
enum : WORD { WAVE_FORMAT_PCM = 1 };
#define DSBVOLUME_MIN (-10000)
#define DSBVOLUME_MAX 0
#define DSBPAN_LEFT (-10000)
#define DSBPAN_RIGHT 10000
#define DSBFREQUENCY_MIN 100
#define DSBFREQUENCY_MAX 200000

struct WAVEFORMATEX {
    WORD wFormatTag;
    WORD nChannels;
    DWORD nSamplesPerSec;
    DWORD nAvgBytesPerSec;
    WORD nBlockAlign;
    WORD wBitsPerSample;
    WORD cbSize;
};
using LPWAVEFORMATEX = WAVEFORMATEX*;
using LPCWAVEFORMATEX = const WAVEFORMATEX*;

struct DSCAPS {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwMinSecondarySampleRate;
    DWORD dwMaxSecondarySampleRate;
    DWORD dwMaxHwMixingAllBuffers;
    DWORD dwFreeHwMixingAllBuffers;
};

struct DSBUFFERDESC {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwBufferBytes;
    DWORD dwReserved;
    LPWAVEFORMATEX lpwfxFormat;
    GUID guid3DAlgorithm;
};
using LPCDSBUFFERDESC = const DSBUFFERDESC*;

struct DSBCAPS {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwBufferBytes;
};

// The four 3D algorithms (our own values). OpenAL Soft has one head-related
// rendering: the two HRTF algorithms switch it on, the others off.
inline constexpr GUID DS3DALG_DEFAULT = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
inline constexpr GUID DS3DALG_NO_VIRTUALIZATION = {0x52594453, 0x0001, 0x0001, {0x80, 0, 0, 0, 0, 0, 0, 1}};
inline constexpr GUID DS3DALG_HRTF_FULL = {0x52594453, 0x0001, 0x0002, {0x80, 0, 0, 0, 0, 0, 0, 1}};
inline constexpr GUID DS3DALG_HRTF_LIGHT = {0x52594453, 0x0001, 0x0003, {0x80, 0, 0, 0, 0, 0, 0, 1}};

// Interface ids (our own values) and the private class with its property
// set.
inline constexpr IID IID_IDirectSound8 = {0x52594453, 0x0002, 0x0001, {0x80, 0, 0, 0, 0, 0, 0, 1}};
inline constexpr IID IID_IDirectSoundBuffer = {0x52594453, 0x0002, 0x0002, {0x80, 0, 0, 0, 0, 0, 0, 1}};
inline constexpr IID IID_IDirectSoundBuffer8 = {0x52594453, 0x0002, 0x0003, {0x80, 0, 0, 0, 0, 0, 0, 1}};
inline constexpr IID IID_IClassFactory = {0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
// The private class {11AB3EC0-25EC-11D1-A4D8-00C04FC28ACA}, the property set
// interface {31EFAC30-515C-11D0-A9AA-00AA0061BE93} and the device property
// set {84624F82-25EC-11D1-A4D8-00C04FC28ACA}.
inline constexpr GUID CLSID_DirectSoundPrivate = {
    0x11AB3EC0, 0x25EC, 0x11D1, {0xA4, 0xD8, 0x00, 0xC0, 0x4F, 0xC2, 0x8A, 0xCA}};
inline constexpr IID IID_IKsPropertySet = {
    0x31EFAC30, 0x515C, 0x11D0, {0xA9, 0xAA, 0x00, 0xAA, 0x00, 0x61, 0xBE, 0x93}};
inline constexpr GUID DSPROPSETID_DirectSoundDevice = {
    0x84624F82, 0x25EC, 0x11D1, {0xA4, 0xD8, 0x00, 0xC0, 0x4F, 0xC2, 0x8A, 0xCA}};
enum : ULONG { DSPROPERTY_DIRECTSOUNDDEVICE_DESCRIPTION_A = 5 };

// The description record of property 5: 40 bytes, the device GUID at offset
// 8. The texts follow the record in the same memory.
struct DSPROPERTY_DIRECTSOUNDDEVICE_DESCRIPTION_A_DATA {
    DWORD Type;
    DWORD DataFlow;
    GUID DeviceId;
    LPSTR Description;
    LPSTR Module;
};
static_assert(sizeof(DSPROPERTY_DIRECTSOUNDDEVICE_DESCRIPTION_A_DATA) == 40);

// The 3D parameters of a buffer (64 bytes) and of the listener.
struct DS3DBUFFER {
    DWORD dwSize;
    D3DVECTOR vPosition;
    D3DVECTOR vVelocity;
    DWORD dwInsideConeAngle;
    DWORD dwOutsideConeAngle;
    D3DVECTOR vConeOrientation;
    LONG lConeOutsideVolume;
    float flMinDistance;
    float flMaxDistance;
    DWORD dwMode;
};
static_assert(sizeof(DS3DBUFFER) == 64);
struct DS3DLISTENER {
    DWORD dwSize;
    D3DVECTOR vPosition;
    D3DVECTOR vVelocity;
    D3DVECTOR vOrientFront;
    D3DVECTOR vOrientTop;
    float flDistanceFactor;
    float flRolloffFactor;
    float flDopplerFactor;
};

inline constexpr IID IID_IDirectSound3DBuffer = {0x52594453, 0x0002, 0x0004, {0x80, 0, 0, 0, 0, 0, 0, 1}};
inline constexpr IID IID_IDirectSound3DListener = {0x52594453, 0x0002, 0x0005, {0x80, 0, 0, 0, 0, 0, 0, 1}};

// A buffer's 3D side (buffers made with DSBCAPS_CTRL3D). Positions are in
// DirectSound's left-handed space (z ahead of the listener).
struct IDirectSound3DBuffer : IUnknown {
    virtual HRESULT GetAllParameters(DS3DBUFFER* params) = 0;
    virtual HRESULT SetAllParameters(const DS3DBUFFER* params, DWORD apply) = 0;
    virtual HRESULT SetConeAngles(DWORD inside, DWORD outside, DWORD apply) = 0;
    virtual HRESULT SetConeOrientation(float x, float y, float z, DWORD apply) = 0;
    virtual HRESULT SetConeOutsideVolume(LONG volume, DWORD apply) = 0;
    virtual HRESULT SetMaxDistance(float distance, DWORD apply) = 0;
    virtual HRESULT SetMinDistance(float distance, DWORD apply) = 0;
    virtual HRESULT SetMode(DWORD mode, DWORD apply) = 0;
    virtual HRESULT SetPosition(float x, float y, float z, DWORD apply) = 0;
    virtual HRESULT SetVelocity(float x, float y, float z, DWORD apply) = 0;

protected:
    ~IDirectSound3DBuffer() = default;
};

// The listener, from a primary buffer made with DSBCAPS_CTRL3D.
struct IDirectSound3DListener : IUnknown {
    virtual HRESULT GetAllParameters(DS3DLISTENER* params) = 0;
    virtual HRESULT SetAllParameters(const DS3DLISTENER* params, DWORD apply) = 0;
    virtual HRESULT SetDistanceFactor(float factor, DWORD apply) = 0;
    virtual HRESULT SetDopplerFactor(float factor, DWORD apply) = 0;
    virtual HRESULT SetOrientation(float frontX, float frontY, float frontZ, float topX, float topY, float topZ,
                                   DWORD apply) = 0;
    virtual HRESULT SetPosition(float x, float y, float z, DWORD apply) = 0;
    virtual HRESULT SetRolloffFactor(float factor, DWORD apply) = 0;
    virtual HRESULT SetVelocity(float x, float y, float z, DWORD apply) = 0;
    // Every deferred setting of the listener and the device's 3D buffers
    // takes effect.
    virtual HRESULT CommitDeferredSettings() = 0;

protected:
    ~IDirectSound3DListener() = default;
};

struct IDirectSoundBuffer;

struct IDirectSound8 : IUnknown {
    virtual HRESULT CreateSoundBuffer(LPCDSBUFFERDESC desc, IDirectSoundBuffer** buffer, IUnknown* outer) = 0;
    virtual HRESULT GetCaps(DSCAPS* caps) = 0;
    virtual HRESULT DuplicateSoundBuffer(IDirectSoundBuffer* original, IDirectSoundBuffer** duplicate) = 0;
    virtual HRESULT SetCooperativeLevel(HWND window, DWORD level) = 0;
    // NULL or all zero: the default device.
    virtual HRESULT Initialize(const GUID* device) = 0;

protected:
    ~IDirectSound8() = default;
};
using LPDIRECTSOUND8 = IDirectSound8*;

struct IDirectSoundBuffer : IUnknown {
    virtual HRESULT GetCaps(DSBCAPS* caps) = 0;
    virtual HRESULT GetCurrentPosition(DWORD* play, DWORD* write) = 0;
    virtual HRESULT GetFormat(LPWAVEFORMATEX format, DWORD size, DWORD* written) = 0;
    virtual HRESULT GetVolume(LONG* volume) = 0;
    virtual HRESULT GetPan(LONG* pan) = 0;
    virtual HRESULT GetFrequency(DWORD* frequency) = 0;
    virtual HRESULT GetStatus(DWORD* status) = 0;
    virtual HRESULT Lock(DWORD offset, DWORD bytes, void** first, DWORD* firstBytes, void** second, DWORD* secondBytes,
                         DWORD flags) = 0;
    virtual HRESULT Play(DWORD reserved, DWORD priority, DWORD flags) = 0;
    virtual HRESULT SetCurrentPosition(DWORD position) = 0;
    // Only the primary buffer takes a format.
    virtual HRESULT SetFormat(LPCWAVEFORMATEX format) = 0;
    virtual HRESULT SetVolume(LONG volume) = 0;
    virtual HRESULT SetPan(LONG pan) = 0;
    // 0: the buffer's own rate.
    virtual HRESULT SetFrequency(DWORD frequency) = 0;
    virtual HRESULT Stop() = 0;
    virtual HRESULT Unlock(void* first, DWORD firstBytes, void* second, DWORD secondBytes) = 0;
    virtual HRESULT Restore() = 0;

protected:
    ~IDirectSoundBuffer() = default;
};
using IDirectSoundBuffer8 = IDirectSoundBuffer;
using LPDIRECTSOUNDBUFFER = IDirectSoundBuffer*;

// The class factory and property set of the private class.
struct IClassFactory : IUnknown {
    virtual HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) = 0;
    virtual HRESULT LockServer(BOOL lock) = 0;

protected:
    ~IClassFactory() = default;
};
struct IKsPropertySet : IUnknown {
    virtual HRESULT Get(const GUID& set, ULONG id, void* instance, ULONG instanceSize, void* data, ULONG dataSize,
                        ULONG* returned) = 0;
    virtual HRESULT Set(const GUID& set, ULONG id, void* instance, ULONG instanceSize, void* data, ULONG dataSize) = 0;
    virtual HRESULT QuerySupport(const GUID& set, ULONG id, ULONG* support) = 0;

protected:
    ~IKsPropertySet() = default;
};

// The exports of "dsound.dll", as the game takes them with GetProcAddress.
using LPDSENUMCALLBACKA = BOOL (*)(GUID* guid, LPCSTR description, LPCSTR module, LPVOID context);
using PFN_DirectSoundEnumerateA = HRESULT (*)(LPDSENUMCALLBACKA callback, LPVOID context);
using PFN_GetDeviceID = HRESULT (*)(const GUID* source, GUID* dest);
using PFN_DllGetClassObject = HRESULT (*)(const GUID& clsid, REFIID iid, void** object);
using PFN_DirectSoundCreate8 = HRESULT (*)(const GUID* device, IDirectSound8** ds, IUnknown* outer);

// The same calls made directly.
// The primary driver first (no GUID, "Primary Sound Driver"), then every
// output device.
HRESULT DirectSoundEnumerateA(LPDSENUMCALLBACKA callback, LPVOID context);
// The device object, initialised on the device (NULL: the default).
HRESULT DirectSoundCreate8(const GUID* device, IDirectSound8** ds, IUnknown* outer);
// An uninitialised device object, as the in-process class makes it.
HRESULT CreateDirectSound8Object(IDirectSound8** ds);
// NULL or all zero as source: the default device's id.
HRESULT GetDeviceID(const GUID* source, GUID* dest);
HRESULT DllGetClassObject(const GUID& clsid, REFIID iid, void** object);

namespace platform::dsound {

// What a device is taken to be: a profile marks a device emulated, takes
// capabilities away or scripts lost buffers. Output devices without a
// profile have every capability and lose nothing.
struct DeviceProfile {
    std::string description;
    bool emulated = false;
    DWORD missingCaps = 0;  // DSCAPS_* flags the device lacks
    // Every buffer of the device is lost when created and again on this
    // many restores after that; -1: lost for ever.
    int losses = 0;
};

// Where the sound goes.
struct SoundOutput {
    enum class Kind {
        State,     // nothing is mixed; buffers and voices keep their state
        Device,    // OpenAL's output devices
        Loopback,  // OpenAL Soft's loopback device, rendered into memory or a WAV file
    };
    Kind kind = Kind::State;
    // State: the devices offered (empty: one default device). Device: the
    // profiles of OpenAL's devices by description.
    std::vector<DeviceProfile> devices;
    // Loopback: rendered by a thread at the pace of the clock (captureFile,
    // when named, receives a WAV file), or, when not clocked, only by
    // RenderLoopback.
    bool clocked = true;
    std::string captureFile;
    DWORD sampleRate = 44100;

    // The running client's: RYO_SOUND_OUTPUT "none" (state only),
    // "capture:<file.wav>" (loopback into that file), otherwise the
    // output devices.
    static SoundOutput FromEnvironment();
};

// Installed as a part of the platform backend.
void SetSoundOutput(const SoundOutput& output);
SoundOutput GetSoundOutput();

// The description of the device a GUID names on the current output; empty
// when none does. The all-zero GUID names the default device.
std::string DeviceDescription(const GUID& guid);
// A description's GUID.
GUID DeviceGuid(const std::string& description);
// The descriptions of the output devices, in enumeration order.
std::vector<std::string> DeviceDescriptions();
// The description of the device an initialised object opened.
std::string OpenedDeviceDescription(IDirectSound8* ds);
// Marks every buffer of the device lost (as when another program takes
// the device).
void LoseBuffers(IDirectSound8* ds);
// Loopback output, not clocked: mixes frames of 16-bit stereo from the
// device into out (appended). Waits, at most timeoutMs of real time, until
// every playing voice has the frames queued. False when ds is not a
// loopback device.
bool RenderLoopback(IDirectSound8* ds, std::size_t frames, std::vector<std::int16_t>& out, DWORD timeoutMs = 5000);
// What a buffer was last played with (DSBPLAY_* flags) and made with
// (DSBCAPS_* flags); 0 for another object.
DWORD GetPlayFlags(IDirectSoundBuffer* buffer);
DWORD GetCreationFlags(IDirectSoundBuffer* buffer);
// Whether OpenAL's head-related rendering is on for the device (the 3D
// algorithm of the last 3D buffer made: the two HRTF algorithms ask for it,
// no virtualization asks for it off, the default leaves it) and whether it
// was asked for.
bool IsHrtfEnabled(IDirectSound8* ds);
bool IsHrtfRequested(IDirectSound8* ds);
// The listener's committed parameters; false without a device.
bool GetListenerParameters(IDirectSound8* ds, DS3DLISTENER& out);
// Registers "dsound.dll" and "VSndStr.dll" as modules of this process.
void RegisterSoundModules();

// A voice fed with 16-bit PCM from a decoding thread: music and movies.
class IStreamVoice {
public:
    virtual ~IStreamVoice() = default;
    // Takes as many whole frames as there is room for; answers the frames
    // taken.
    virtual std::size_t Queue(const std::int16_t* samples, std::size_t frames) = 0;
    // Frames queued and not yet heard.
    virtual std::size_t Pending() = 0;
    // Waits at most timeoutMs of real time for room for more frames.
    virtual bool WaitForRoom(DWORD timeoutMs) = 0;
    virtual void SetGain(float gain) = 0;
    virtual float GetGain() = 0;
    virtual void Start() = 0;
    virtual void Pause() = 0;
    // Stops and drops what is queued.
    virtual void Stop() = 0;
    virtual bool IsStarted() = 0;
    // Nothing more will be queued (the end of a file).
    virtual void Finish() = 0;
};
// A voice of rate and channels (1 or 2) on an initialised device; null
// without one. It holds at least bufferedMs of sound (0: about a third of
// a second at 44100 Hz), in pieces of at most 4096 frames a Queue call.
std::unique_ptr<IStreamVoice> CreateStreamVoice(IDirectSound8* ds, DWORD rate, WORD channels, DWORD bufferedMs = 0);
// The same on the device of that description which a device object of this
// process has open (empty: the default device's); null when none is open,
// and the sound goes unheard. The movies' sound plays this way on the
// device the game opened.
std::unique_ptr<IStreamVoice> CreateStreamVoiceOnOpenedDevice(const std::string& description, DWORD rate, WORD channels,
                                                              DWORD bufferedMs = 0);

}  // namespace platform::dsound
