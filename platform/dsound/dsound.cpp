/*
 * DirectSound 8 on top of OpenAL Soft: device objects, sound buffers, and their 3D and listener
 * sides. An initialised device object owns a shared DeviceCore, and buffers and listeners keep
 * that core alive too. With a context, playing a buffer uploads its samples to an OpenAL source,
 * under the core's lock and with the context set for the calling thread. Without one (the state
 * output) no sound is made, and positions are worked out from the tick count. The output setting
 * is read when a device is initialised, so it has to be set before that; a loopback output is
 * mixed by a clocked thread or by RenderLoopback.
 */
#include "dsound/dsound.h"

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "dsound/soundcore.h"
#include "win32/timeapi.h"

namespace platform::dsound {

namespace {

// Guards OutputSetting. The mutex is made at the first call, so it can also be used by code that
// runs before main.
std::mutex& OutputLock()
{
    static std::mutex lock;
    return lock;
}
// The caller holds OutputLock while it reads or writes through this reference.
SoundOutput& OutputSetting()
{
    static SoundOutput output;
    return output;
}

// The description given when the state output has no device profiles of its own.
constexpr const char* kStateDevice = "Ryo State Output";
constexpr const char* kLoopbackDevice = "OpenAL Soft Loopback";
// OpenAL Soft's own names for outputs that make no sound.
bool IsSilentOpenAlDevice(const std::string& name) { return name == "No Output" || name == "Wave File Writer"; }

// Takes apart OpenAL's list form: names each ended by a zero, and the whole list by an empty name.
// "A\0BC\0\0" gives "A" and "BC". A null list gives no names.
std::vector<std::string> SplitList(const ALCchar* list)
{
    std::vector<std::string> names;
    while (list && *list) {
        names.emplace_back(list);
        // One more than the length, to step over the terminating zero onto the next name or the
        // final empty one.
        list += names.back().size() + 1;
    }
    return names;
}

}  // namespace

// Turns RYO_SOUND_OUTPUT into a setting: "none" is the state output, "capture" the loopback, and
// "capture:out.wav" the loopback with out.wav as its capture file. When the variable is unset or
// holds other text, the real device stays chosen. The result is only returned; SetSoundOutput puts
// it in force.
SoundOutput SoundOutput::FromEnvironment()
{
    SoundOutput output;
    output.kind = Kind::Device;
    const char* setting = std::getenv("RYO_SOUND_OUTPUT");
    if (!setting) return output;
    const std::string text = setting;
    if (text == "none") {
        output.kind = Kind::State;
    } else if (text.rfind("capture:", 0) == 0) {
        output.kind = Kind::Loopback;
        // 8 is the length of "capture:"; the rest is the path, which may be empty.
        output.captureFile = text.substr(8);
    } else if (text == "capture") {
        output.kind = Kind::Loopback;
    }
    return output;
}

// Devices that are already initialised keep the output they were opened with, because Initialize
// takes its own copy.
void SetSoundOutput(const SoundOutput& output)
{
    std::lock_guard<std::mutex> g(OutputLock());
    OutputSetting() = output;
}

// Returns a copy, so that the caller can go on reading it after the lock is released.
SoundOutput GetSoundOutput()
{
    std::lock_guard<std::mutex> g(OutputLock());
    return OutputSetting();
}

// Makes a GUID from nothing but the text, so one description has the same GUID in each run and
// DeviceDescription can find the name again by hashing the candidates.
GUID DeviceGuid(const std::string& description)
{
    // Two FNV-1a hashes of the description, never all zero.
    auto hash = [&](std::uint64_t h) {
        for (unsigned char c : description) h = (h ^ c) * 0x100000001B3ull;
        return h;
    };
    // The lowest bit of b is forced on, which makes the last byte of the GUID odd. The all-zero
    // GUID therefore stays free to mean the default device.
    const std::uint64_t a = hash(0xCBF29CE484222325ull), b = hash(0x84222325CBF29CE4ull) | 1;
    GUID g{};
    g.Data1 = static_cast<DWORD>(a >> 32);
    g.Data2 = static_cast<WORD>(a >> 16);
    g.Data3 = static_cast<WORD>(a);
    // Highest byte first: i = 0 shifts by 56 and i = 7 by 0, so the forced bit ends up in
    // Data4[7].
    for (int i = 0; i < 8; ++i) g.Data4[i] = static_cast<BYTE>(b >> (56 - 8 * i));
    return g;
}

// The names a program can choose from under the present setting. The order matters: the first one
// stands in as the default in DeviceDescription.
std::vector<std::string> DeviceDescriptions()
{
    const SoundOutput output = GetSoundOutput();
    std::vector<std::string> names;
    switch (output.kind) {
    case SoundOutput::Kind::State:
        for (const DeviceProfile& p : output.devices) names.push_back(p.description);
        if (names.empty()) names.emplace_back(kStateDevice);
        break;
    case SoundOutput::Kind::Loopback: names.emplace_back(kLoopbackDevice); break;
    case SoundOutput::Kind::Device: {
        // With the extension, OpenAL lists each output separately; without it, the plain device
        // list is used. DeviceDescription makes the same choice, so that its default name is of
        // the same kind as these.
        const bool all = alcIsExtensionPresent(nullptr, "ALC_ENUMERATE_ALL_EXT") == ALC_TRUE;
        for (std::string& n : SplitList(alcGetString(nullptr, all ? ALC_ALL_DEVICES_SPECIFIER : ALC_DEVICE_SPECIFIER)))
            if (!IsSilentOpenAlDevice(n)) names.push_back(std::move(n));
        break;
    }
    }
    return names;
}

// The way back from a GUID to a name. An all-zero GUID asks for the default device. An empty
// result means that no device has this GUID or that there are no devices, which the callers turn
// into DSERR_NODRIVER.
std::string DeviceDescription(const GUID& guid)
{
    const std::vector<std::string> names = DeviceDescriptions();
    if (guid == GUID{}) {
        const SoundOutput output = GetSoundOutput();
        // Only a real output has a default that OpenAL can name; the other kinds, or an OpenAL
        // without an answer, fall back to the first description.
        if (output.kind == SoundOutput::Kind::Device) {
            const bool all = alcIsExtensionPresent(nullptr, "ALC_ENUMERATE_ALL_EXT") == ALC_TRUE;
            const ALCchar* d =
                alcGetString(nullptr, all ? ALC_DEFAULT_ALL_DEVICES_SPECIFIER : ALC_DEFAULT_DEVICE_SPECIFIER);
            if (d && *d) return d;
        }
        return names.empty() ? std::string() : names.front();
    }
    for (const std::string& n : names)
        if (DeviceGuid(n) == guid) return n;
    return {};
}

// ---------------------------------------------------------------------------
// The device core: the OpenAL device and context (none for state only),
// the loopback renderer, the voices that wait for it.

DeviceCore::~DeviceCore()
{
    {
        std::lock_guard<std::mutex> g(renderLock);
        // Set under the lock, so that the thread cannot miss it between testing the flag and
        // starting to wait.
        renderQuit = true;
    }
    renderWake.notify_all();
    if (renderThread.joinable()) renderThread.join();
    if (captureFile) {
        FinishWav();
        std::fclose(captureFile);
    }
    if (context) {
        alcSetThreadContext(nullptr);
        alcDestroyContext(context);
    }
    if (device) alcCloseDevice(device);
}

namespace {

// The state of a fresh listener: at the origin, looking along +z with +y up in DirectSound's
// left-handed space, all factors 1. ApplyListener turns this front into OpenAL's -z.
DS3DLISTENER DefaultListener()
{
    DS3DLISTENER l{};
    l.dwSize = sizeof l;
    l.vOrientFront = {0.0f, 0.0f, 1.0f};
    l.vOrientTop = {0.0f, 1.0f, 0.0f};
    l.flDistanceFactor = 1.0f;
    l.flRolloffFactor = 1.0f;
    l.flDopplerFactor = 1.0f;
    return l;
}

}  // namespace

namespace {

// The loopback device's mix: 16-bit stereo at the rate, HRTF on or off.
std::array<ALCint, 9> LoopbackAttributes(DWORD rate, bool hrtf)
{
    // Pairs of name and value, ended by a 0. The 16-bit stereo format has to agree with Render,
    // which makes room for two int16 samples per frame, and with the WAV header.
    return {ALC_FORMAT_CHANNELS_SOFT,
            ALC_STEREO_SOFT,
            ALC_FORMAT_TYPE_SOFT,
            ALC_SHORT_SOFT,
            ALC_FREQUENCY,
            static_cast<ALCint>(rate),
            ALC_HRTF_SOFT,
            hrtf ? ALC_TRUE : ALC_FALSE,
            0};
}

}  // namespace

// Notes the wish and resets the open device to follow it. It takes no lock itself, so the caller
// holds the core's lock. With the state output the note is all there is, and IsHrtfEnabled answers
// from it.
void DeviceCore::RequestHrtf(bool on)
{
    hrtfRequested = on ? 1 : 0;
    if (!device) return;
    if (kind == SoundOutput::Kind::Loopback) {
        // The whole mix format is given again, so that HRTF is the only thing that changes from
        // what Open asked for.
        const auto attrs = LoopbackAttributes(rate, on);
        alcResetDeviceSOFT(device, attrs.data());
    } else {
        const ALCint attrs[] = {ALC_HRTF_SOFT, on ? ALC_TRUE : ALC_FALSE, 0};
        alcResetDeviceSOFT(device, attrs);
    }
}

// Hands the committed listener to OpenAL. The caller holds the core's lock and has set the context
// for this thread. The rolloff factor is not sent here: OpenAL keeps it per source, so
// CSoundBuffer::ApplyMix sends it.
void DeviceCore::ApplyListener()
{
    if (!context) return;
    // DirectSound's space is left-handed: z turns round.
    const DS3DLISTENER& l = listener;
    alListener3f(AL_POSITION, l.vPosition.x, l.vPosition.y, -l.vPosition.z);
    alListener3f(AL_VELOCITY, l.vVelocity.x, l.vVelocity.y, -l.vVelocity.z);
    const ALfloat orientation[6] = {l.vOrientFront.x, l.vOrientFront.y, -l.vOrientFront.z,
                                    l.vOrientTop.x,   l.vOrientTop.y,   -l.vOrientTop.z};
    alListenerfv(AL_ORIENTATION, orientation);
    alDopplerFactor(l.flDopplerFactor);
}

// Opens the output for a new core; an empty description asks for OpenAL's default device. False
// leaves a partly opened core, whose destructor closes what was opened. The context is not made
// current here, as each user sets it for its own thread.
bool DeviceCore::Open(const SoundOutput& out, const std::string& description)
{
    listener = pendingListener = DefaultListener();
    kind = out.kind;
    // A sample rate of 0 means no preference.
    rate = out.sampleRate ? out.sampleRate : 44100;
    // Device and context stay null. The buffers test the context and keep their positions by the
    // tick count instead.
    if (kind == SoundOutput::Kind::State) return true;
    if (kind == SoundOutput::Kind::Loopback) {
        device = alcLoopbackOpenDeviceSOFT(nullptr);
        if (!device) return false;
        const auto attrs = LoopbackAttributes(rate, false);
        context = alcCreateContext(device, attrs.data());
    } else {
        device = alcOpenDevice(description.empty() ? nullptr : description.c_str());
        if (!device) return false;
        const ALCint attrs[] = {ALC_HRTF_SOFT, ALC_FALSE, 0};
        context = alcCreateContext(device, attrs);
    }
    if (!context) return false;
    if (kind == SoundOutput::Kind::Loopback && out.clocked) {
        if (!out.captureFile.empty()) {
            // When the file cannot be opened, captureFile is null and the clocked rendering goes
            // on without writing.
            captureFile = std::fopen(out.captureFile.c_str(), "wb");
            if (captureFile) StartWav();
        }
        // Started last, because the thread uses the device, the rate and the capture file from its
        // first pass on. Without a clock nothing is mixed until RenderLoopback asks for it.
        renderThread = std::thread([this] { RenderClocked(); });
    }
    return true;
}

void DeviceCore::StartWav()
{
    // A PCM WAV header whose sizes are written when the capture ends.
    const std::uint8_t header[44] = {'R', 'I', 'F', 'F', 0,  0, 0,   0,   'W', 'A', 'V', 'E', 'f', 'm', 't',
                                     ' ', 16,  0,   0,   0,  1, 0,   2,   0,   0,   0,   0,   0,   0,   0,
                                     0,   0,   4,   0,   16, 0, 'd', 'a', 't', 'a', 0,   0,   0,   0};
    // A copy that can be written to, for the two fields that depend on the rate.
    std::uint8_t h[44];
    std::memcpy(h, header, sizeof h);
    auto put32 = [&](int at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) h[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    // Little-endian, as WAV wants it, whatever the machine's own byte order.
    put32(24, rate);
    // Bytes per second: four for each stereo 16-bit frame, so 44100 Hz gives 176400.
    put32(28, rate * 4);
    std::fwrite(h, 1, sizeof h, captureFile);
}

// Writes the two sizes that StartWav left at 0. The render thread must have ended, because this
// moves the file position and reads the final frame count.
void DeviceCore::FinishWav()
{
    auto put32 = [&](long at, std::uint32_t v) {
        std::uint8_t b[4];
        for (int i = 0; i < 4; ++i) b[i] = static_cast<std::uint8_t>(v >> (8 * i));
        std::fseek(captureFile, at, SEEK_SET);
        std::fwrite(b, 1, 4, captureFile);
    };
    const auto data = static_cast<std::uint32_t>(capturedFrames * 4);
    // The RIFF size counts what follows its own field: the remaining 36 header bytes and the data.
    // One period of 1024 frames gives 4096 bytes of data and a RIFF size of 4132.
    put32(4, 36 + data);
    put32(40, data);
}

// The body of the render thread. The frames due are counted from the start and not from the last
// pass, so late wake-ups do not add up to a drift. At 44100 Hz, 50 ms make 2205 frames due: two
// periods (2048) are rendered and the other 157 wait for a later pass.
void DeviceCore::RenderClocked()
{
    // Renders what the elapsed real time asks for, a mix period at a time.
    constexpr std::size_t kPeriod = 1024;
    const auto start = std::chrono::steady_clock::now();
    std::uint64_t rendered = 0;
    std::vector<std::int16_t> samples;
    std::unique_lock<std::mutex> lk(renderLock);
    while (!renderQuit) {
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const auto due = static_cast<std::uint64_t>(seconds * rate);
        while (rendered + kPeriod <= due && !renderQuit) {
            // Let go while mixing and writing, so that the destructor can set renderQuit
            // meanwhile; it is taken again before the flag is next tested.
            lk.unlock();
            samples.clear();
            Render(kPeriod, samples);
            if (captureFile) {
                std::fwrite(samples.data(), sizeof(std::int16_t), samples.size(), captureFile);
                // Flushed each period, so that the samples so far reach the file even if the
                // process ends without closing it.
                std::fflush(captureFile);
            }
            // Counted with or without a file; FinishWav gets the data size from it.
            capturedFrames += kPeriod;
            rendered += kPeriod;
            lk.lock();
        }
        // Sleeps about half a period: 1024 * 1000 / 44100 is 23 ms, halved to 11, plus 1 gives 12.
        // The added 1 keeps the wait above zero at very high rates. The destructor's notify cuts
        // it short.
        renderWake.wait_for(lk, std::chrono::milliseconds(kPeriod * 1000 / rate / 2 + 1));
    }
}

// Appends `frames` stereo frames to `out` and leaves what was there. For loopback devices only.
// Serves both the render thread and RenderLoopback.
void DeviceCore::Render(std::size_t frames, std::vector<std::int16_t>& out)
{
    const std::size_t at = out.size();
    out.resize(at + frames * 2);
    {
        // The mix runs under the same lock as the source calls, so a buffer is not changed half
        // way through it.
        std::lock_guard<std::mutex> g(lock);
        alcRenderSamplesSOFT(device, out.data() + at, static_cast<ALCsizei>(frames));
    }
    // Mixing used up queued sound, so voices waiting for room are woken, after the lock is
    // released so that they do not at once block on it.
    voiceRoom.notify_all();
}

// Locks the core and makes its context the calling thread's for the lifetime of the scope. The
// lock is a plain mutex: opening a scope while already holding it, or a second scope inside the
// first, would hang. Methods such as Position and Mix open their own scope, so they must be called
// outside one.
ContextScope::ContextScope(DeviceCore& core) : lock_(core.lock)
{
    if (core.context) alcSetThreadContext(core.context);
}

// The context is cleared in the body, thus before the member lock_ lets go of the mutex.
ContextScope::~ContextScope() { alcSetThreadContext(nullptr); }

// ---------------------------------------------------------------------------
// Buffers

namespace {

// DirectSound volume is in hundredths of a decibel: 0 gives a gain of 1, -2000 (-20 dB) gives 0.1.
// The lowest level is made true silence, where the formula would leave a tiny gain.
float LevelToGain(LONG level)
{
    if (level <= DSBVOLUME_MIN) return 0.0f;
    return static_cast<float>(std::pow(10.0, static_cast<double>(level) / 2000.0));
}

// A fresh 3D side: at the origin, in normal mode (the zero value), sounding equally in all
// directions, and with a maximum distance so large that it hardly ever matters.
DS3DBUFFER DefaultBuffer3D()
{
    DS3DBUFFER b{};
    b.dwSize = sizeof b;
    b.dwInsideConeAngle = 360;
    b.dwOutsideConeAngle = 360;
    b.vConeOrientation = {0.0f, 0.0f, 1.0f};
    b.flMinDistance = 1.0f;
    b.flMaxDistance = 1000000000.0f;
    return b;
}

// Checks a whole set of values at once, so that single setters and SetAllParameters share the same
// rules. The distances are tested with > 0, which also turns away NaN.
bool ValidBuffer3D(const DS3DBUFFER& b)
{
    return b.dwSize == sizeof(DS3DBUFFER) && b.dwMode <= DS3DMODE_DISABLE && b.flMinDistance > 0.0f &&
           b.flMaxDistance > 0.0f && b.dwInsideConeAngle <= 360 && b.dwOutsideConeAngle <= 360 &&
           b.lConeOutsideVolume >= DSBVOLUME_MIN && b.lConeOutsideVolume <= DSBVOLUME_MAX;
}

// Named early because CSound3DBuffer points to it; the methods of CSound3DBuffer that use it are
// defined after the class.
class CSoundBuffer;

// A buffer's samples, shared with its duplicates, in one allocation.
struct SampleBlock {
    // Null for the primary buffer, which has no samples. Otherwise the memory lives as long as the
    // last buffer that shares it.
    std::shared_ptr<std::uint8_t[]> bytes;
    std::size_t size = 0;
    std::uint8_t* data() const { return bytes.get(); }
};

// The 3D side of a buffer: holds the buffer while it lives.
class CSound3DBuffer final : public IDirectSound3DBuffer {
public:
    explicit CSound3DBuffer(CSoundBuffer* owner);
    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override;

    HRESULT GetAllParameters(DS3DBUFFER* params) override;
    HRESULT SetAllParameters(const DS3DBUFFER* params, DWORD apply) override;
    HRESULT SetConeAngles(DWORD inside, DWORD outside, DWORD apply) override;
    HRESULT SetConeOrientation(float x, float y, float z, DWORD apply) override;
    HRESULT SetConeOutsideVolume(LONG volume, DWORD apply) override;
    HRESULT SetMaxDistance(float distance, DWORD apply) override;
    HRESULT SetMinDistance(float distance, DWORD apply) override;
    HRESULT SetMode(DWORD mode, DWORD apply) override;
    HRESULT SetPosition(float x, float y, float z, DWORD apply) override;
    HRESULT SetVelocity(float x, float y, float z, DWORD apply) override;

private:
    ~CSound3DBuffer() = default;
    template <typename F>
    HRESULT Change(F change, DWORD apply);

    // A counted reference, taken in the constructor and given back in Release. The 3D values
    // themselves live in the owner, so several 3D interfaces of one buffer see the same state.
    CSoundBuffer* owner_;
    // Starts at 1 for whoever asked: CSoundBuffer::QueryInterface hands the new object out without
    // another AddRef.
    std::atomic<ULONG> refs_{1};
};

// The listener of a device.
class CSoundListener final : public com::SelfCounted<CSoundListener, IDirectSound3DListener> {
public:
    explicit CSoundListener(std::shared_ptr<DeviceCore> core) : core_(std::move(core)) {}
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        return com::QueryAs(static_cast<IDirectSound3DListener*>(this), iid, object,
                            {&IID_IUnknown, &IID_IDirectSound3DListener});
    }

    HRESULT GetAllParameters(DS3DLISTENER* params) override
    {
        // Gives the values in force; deferred changes do not show until they are committed.
        if (!params) return DSERR_INVALIDPARAM;
        std::lock_guard<std::mutex> g(core_->lock);
        *params = core_->listener;
        return DS_OK;
    }
    HRESULT SetAllParameters(const DS3DLISTENER* params, DWORD apply) override
    {
        // The size field is the one thing checked here; the caller's values are taken over as they
        // are.
        if (!params || params->dwSize != sizeof(DS3DLISTENER)) return DSERR_INVALIDPARAM;
        return Change([&](DS3DLISTENER& l) { l = *params; }, apply);
    }
    HRESULT SetDistanceFactor(float factor, DWORD apply) override
    {
        // Written as a negated comparison so that NaN is refused as well; the setters for the
        // Doppler and rolloff factors do the same.
        if (!(factor > 0.0f)) return DSERR_INVALIDPARAM;
        return Change([&](DS3DLISTENER& l) { l.flDistanceFactor = factor; }, apply);
    }
    HRESULT SetDopplerFactor(float factor, DWORD apply) override
    {
        if (!(factor >= 0.0f && factor <= 10.0f)) return DSERR_INVALIDPARAM;
        return Change([&](DS3DLISTENER& l) { l.flDopplerFactor = factor; }, apply);
    }
    HRESULT SetOrientation(float fx, float fy, float fz, float tx, float ty, float tz, DWORD apply) override
    {
        return Change(
            [&](DS3DLISTENER& l) {
                l.vOrientFront = {fx, fy, fz};
                l.vOrientTop = {tx, ty, tz};
            },
            apply);
    }
    HRESULT SetPosition(float x, float y, float z, DWORD apply) override
    {
        return Change([&](DS3DLISTENER& l) { l.vPosition = {x, y, z}; }, apply);
    }
    HRESULT SetRolloffFactor(float factor, DWORD apply) override
    {
        if (!(factor >= 0.0f && factor <= 10.0f)) return DSERR_INVALIDPARAM;
        return Change([&](DS3DLISTENER& l) { l.flRolloffFactor = factor; }, apply);
    }
    HRESULT SetVelocity(float x, float y, float z, DWORD apply) override
    {
        return Change([&](DS3DLISTENER& l) { l.vVelocity = {x, y, z}; }, apply);
    }
    HRESULT CommitDeferredSettings() override;

private:
    friend class com::SelfCounted<CSoundListener, IDirectSound3DListener>;
    ~CSoundListener() = default;
    // The common way of the setters: a change goes into pendingListener first, and an immediate
    // one is then committed. The commit takes everything pending, so an immediate change also
    // brings in earlier deferred ones, those of the 3D buffers included.
    template <typename F>
    HRESULT Change(F change, DWORD apply)
    {
        if (apply != DS3D_IMMEDIATE && apply != DS3D_DEFERRED) return DSERR_INVALIDPARAM;
        {
            std::lock_guard<std::mutex> g(core_->lock);
            // The first change since a commit starts from the values in force; later ones build on
            // the pending set, so that they add up instead of replacing each other.
            if (!core_->listenerPending) core_->pendingListener = core_->listener;
            change(core_->pendingListener);
            core_->listenerPending = true;
        }
        // Outside the block above, because CommitDeferredSettings takes the same lock.
        return apply == DS3D_IMMEDIATE ? CommitDeferredSettings() : DS_OK;
    }

    std::shared_ptr<DeviceCore> core_;
};

// One DirectSound buffer, primary or secondary. The primary has no samples and never gets an
// OpenAL source: playing it succeeds without doing anything, and its format is only remembered. A
// secondary buffer gets its source at the first Play with a context; before that, settings are
// just stored, and Play applies them. The static casts from the core's list rely on CSoundBuffer
// pointers being what is put there.
class CSoundBuffer final : public com::SelfCounted<CSoundBuffer, IDirectSoundBuffer> {
public:
    CSoundBuffer(std::shared_ptr<DeviceCore> core, DWORD flags, const WAVEFORMATEX& format, SampleBlock samples)
        : core_(std::move(core)), flags_(flags), format_(format), samples_(std::move(samples))
    {
        // The primary buffer is never lost.
        lost_ = !Primary() && core_->TakeLoss();
        std::lock_guard<std::mutex> g(core_->buffersLock);
        core_->buffers.push_back(this);
    }

    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (!object) return E_POINTER;
        // A 3D buffer comes only from a secondary buffer and a listener only from the primary,
        // both only when created with DSBCAPS_CTRL3D. Each such query makes a new small object on
        // top of the shared state.
        if (com::QueryAs(static_cast<IDirectSoundBuffer*>(this), iid, object,
                         {&IID_IUnknown, &IID_IDirectSoundBuffer, &IID_IDirectSoundBuffer8}) == S_OK)
            return S_OK;
        if (iid == IID_IDirectSound3DBuffer && Has3D() && !Primary()) {
            *object = static_cast<IDirectSound3DBuffer*>(new CSound3DBuffer(this));
            return S_OK;
        }
        if (iid == IID_IDirectSound3DListener && Has3D() && Primary()) {
            *object = static_cast<IDirectSound3DListener*>(new CSoundListener(core_));
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }

    // ---- 3D ------------------------------------------------------------------
    bool Has3D() const { return (flags_ & DSBCAPS_CTRL3D) != 0; }
    // The committed values, copied under the lock.
    DS3DBUFFER Get3D()
    {
        std::lock_guard<std::mutex> g(core_->lock);
        return params3d_;
    }
    // Changes the pending 3D values; applied now or at the commit.
    template <typename F>
    HRESULT Change3D(F change, DWORD apply)
    {
        // Checked before anything is touched, so that a wrong flag leaves no pending change
        // behind.
        if (apply != DS3D_IMMEDIATE && apply != DS3D_DEFERRED) return DSERR_INVALIDPARAM;
        {
            std::lock_guard<std::mutex> g(core_->lock);
            // Works on a copy. If the result is not valid, the method returns with both the
            // pending and the committed values as they were.
            DS3DBUFFER next = pending3d_ ? pendingParams3d_ : params3d_;
            change(next);
            if (!ValidBuffer3D(next)) return DSERR_INVALIDPARAM;
            pendingParams3d_ = next;
            pending3d_ = true;
        }
        // After the lock is released: Commit3D takes it again.
        if (apply == DS3D_IMMEDIATE) Commit3D();
        return DS_OK;
    }
    // The pending 3D values take effect (and the listener's distance is
    // looked at again).
    void Commit3D()
    {
        {
            std::lock_guard<std::mutex> g(core_->lock);
            if (pending3d_) params3d_ = pendingParams3d_;
            pending3d_ = false;
        }
        // Called even when nothing was pending, since a listener commit relies on it to bring a
        // new listener position and rolloff factor into the source. Mix opens a scope of its own,
        // so the lock must be free here.
        Mix();
    }
    // Beyond the maximum distance with DSBCAPS_MUTE3DATMAXDISTANCE (the
    // caller holds the lock).
    bool MutedByDistance() const
    {
        // With the 3D side disabled there is no distance to judge.
        if (!(flags_ & DSBCAPS_MUTE3DATMAXDISTANCE) || params3d_.dwMode == DS3DMODE_DISABLE) return false;
        D3DVECTOR d = params3d_.vPosition;
        // In normal mode the position is in the world, so the listener's is taken away; in
        // head-relative mode it is already an offset from the listener.
        if (params3d_.dwMode == DS3DMODE_NORMAL) {
            d.x -= core_->listener.vPosition.x;
            d.y -= core_->listener.vPosition.y;
            d.z -= core_->listener.vPosition.z;
        }
        // Compares squares and so needs no root. An offset of (6, 0, 9) gives 117, which is beyond
        // a maximum distance of 10 (100).
        return d.x * d.x + d.y * d.y + d.z * d.z > params3d_.flMaxDistance * params3d_.flMaxDistance;
    }
    DWORD PlayFlags() const { return playFlags_; }

    HRESULT GetCaps(DSBCAPS* caps) override
    {
        if (!caps) return DSERR_INVALIDPARAM;
        caps->dwFlags = flags_;
        caps->dwBufferBytes = Primary() ? 0 : static_cast<DWORD>(samples_.size);
        return DS_OK;
    }
    HRESULT GetCurrentPosition(DWORD* play, DWORD* write) override
    {
        // Play and write cursor are reported as the same place.
        const DWORD at = Position();
        if (play) *play = at;
        if (write) *write = at;
        return DS_OK;
    }
    HRESULT GetFormat(LPWAVEFORMATEX format, DWORD size, DWORD* written) override
    {
        // Null `format` with `written` set is the way to ask for the size needed. A smaller `size`
        // cuts the copy short.
        if (written) *written = sizeof(WAVEFORMATEX);
        if (!format) return written ? DS_OK : DSERR_INVALIDPARAM;
        std::memcpy(format, &format_, std::min<DWORD>(size, sizeof(WAVEFORMATEX)));
        return DS_OK;
    }
    HRESULT GetVolume(LONG* volume) override { return volume ? (*volume = volume_, DS_OK) : DSERR_INVALIDPARAM; }
    HRESULT GetPan(LONG* pan) override { return pan ? (*pan = pan_, DS_OK) : DSERR_INVALIDPARAM; }
    HRESULT GetFrequency(DWORD* frequency) override
    {
        if (!frequency) return DSERR_INVALIDPARAM;
        *frequency = frequency_ ? frequency_ : format_.nSamplesPerSec;
        return DS_OK;
    }
    HRESULT GetStatus(DWORD* status) override
    {
        if (!status) return DSERR_INVALIDPARAM;
        *status = 0;
        // A lost buffer reports the loss alone, without the playing flags.
        if (lost_) {
            *status = DSBSTATUS_BUFFERLOST;
            return DS_OK;
        }
        // IsPlaying also notices here that a sound has run out and clears the state.
        if (IsPlaying()) *status = DSBSTATUS_PLAYING | (looping_ ? DWORD{DSBSTATUS_LOOPING} : DWORD{0});
        return DS_OK;
    }
    // Gives direct pointers into the sample block, in two parts when the range runs past the end.
    // For a buffer of 1000 bytes, offset 900 and 300 bytes, the first part is 100 bytes at 900 and
    // the second 200 bytes at the start. Nothing reaches OpenAL until Unlock marks the samples as
    // changed.
    HRESULT Lock(DWORD offset, DWORD bytes, void** first, DWORD* firstBytes, void** second, DWORD* secondBytes,
                 DWORD flags) override
    {
        if (Primary()) return DSERR_INVALIDCALL;
        if (!first || !firstBytes) return DSERR_INVALIDPARAM;
        if (lost_) return DSERR_BUFFERLOST;
        const auto size = static_cast<DWORD>(samples_.size);
        if (flags & DSBLOCK_FROMWRITECURSOR) offset = Position();
        if (flags & DSBLOCK_ENTIREBUFFER) bytes = size;
        // Tested after the flags have replaced offset and length, so their values are checked too.
        if (offset >= size || bytes > size || bytes == 0) return DSERR_INVALIDPARAM;
        const DWORD head = std::min(bytes, size - offset);
        *first = samples_.data() + offset;
        *firstBytes = head;
        if (second) *second = head < bytes ? samples_.data() : nullptr;
        if (secondBytes) *secondBytes = bytes - head;
        return DS_OK;
    }
    HRESULT Play(DWORD, DWORD, DWORD flags) override
    {
        if (Primary()) return DS_OK;
        if (lost_) return DSERR_BUFFERLOST;
        playFlags_ = flags;
        looping_ = (flags & DSBPLAY_LOOPING) != 0;
        playing_ = true;
        // Start tick and start position together are what Position counts from when there is no
        // context.
        startTick_ = GetTickCount();
        startPosition_ = position_;
        if (core_->context) {
            ContextScope scope(*core_);
            // Comes first, because it makes the source that the following calls work on.
            Upload();
            alSourcei(source_, AL_LOOPING, looping_ ? AL_TRUE : AL_FALSE);
            alSourcei(source_, AL_BYTE_OFFSET, static_cast<ALint>(position_));
            ApplyMix();
            alSourcePlay(source_);
        }
        return DS_OK;
    }
    HRESULT SetCurrentPosition(DWORD position) override
    {
        if (Primary()) return DSERR_INVALIDCALL;
        if (position >= samples_.size) return DSERR_INVALIDPARAM;
        // Rounded down to a whole sample frame: with a block of 4 bytes, 1003 becomes 1000.
        // Otherwise the channels or the bytes of a sample could change places.
        position_ = position - position % std::max<WORD>(format_.nBlockAlign, 1);
        // The tick count starts afresh from here, so a playing buffer without a context goes on
        // from the new position.
        startPosition_ = position_;
        startTick_ = GetTickCount();
        if (core_->context && source_) {
            ContextScope scope(*core_);
            alSourcei(source_, AL_BYTE_OFFSET, static_cast<ALint>(position_));
        }
        return DS_OK;
    }
    HRESULT SetFormat(LPCWAVEFORMATEX format) override
    {
        if (!Primary()) return DSERR_INVALIDCALL;
        if (!format || format->wFormatTag != WAVE_FORMAT_PCM || (format->nChannels != 1 && format->nChannels != 2) ||
            (format->wBitsPerSample != 8 && format->wBitsPerSample != 16) || format->nSamplesPerSec == 0)
            return DSERR_BADFORMAT;
        format_ = *format;
        return DS_OK;
    }
    HRESULT SetVolume(LONG volume) override
    {
        if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX) return DSERR_INVALIDPARAM;
        volume_ = volume;
        Mix();
        return DS_OK;
    }
    HRESULT SetPan(LONG pan) override
    {
        if (pan < DSBPAN_LEFT || pan > DSBPAN_RIGHT) return DSERR_INVALIDPARAM;
        pan_ = pan;
        Mix();
        return DS_OK;
    }
    HRESULT SetFrequency(DWORD frequency) override
    {
        // 0 is let through outside the range: it means back to the rate of the format.
        if (frequency != 0 && (frequency < DSBFREQUENCY_MIN || frequency > DSBFREQUENCY_MAX)) return DSERR_INVALIDPARAM;
        frequency_ = frequency;
        Mix();
        return DS_OK;
    }
    HRESULT Stop() override
    {
        if (Primary()) return DS_OK;
        // Read while playing_ is still true; once that is false, Position only returns the stored
        // value. A later Play starts from here.
        position_ = Position();
        playing_ = false;
        if (core_->context && source_) {
            ContextScope scope(*core_);
            alSourcePause(source_);
        }
        return DS_OK;
    }
    HRESULT Unlock(void*, DWORD, void*, DWORD) override
    {
        if (Primary()) return DSERR_INVALIDCALL;
        // Makes the next Upload copy the samples again. For a buffer that is not playing that is
        // the next Play.
        dirty_ = true;
        // IsPlaying opens and closes its own scope, so it is asked before the one below is opened.
        if (core_->context && IsPlaying()) {
            // OpenAL keeps its own copy: the new samples go in where the
            // buffer plays on.
            ContextScope scope(*core_);
            ALint offset = 0;
            alGetSourcei(source_, AL_BYTE_OFFSET, &offset);
            // The source has to be stopped, since OpenAL does not let a playing one change its
            // buffer. The offset was read before, as stopping loses it.
            alSourceStop(source_);
            Upload();
            alSourcei(source_, AL_BYTE_OFFSET, offset);
            alSourcePlay(source_);
        }
        return DS_OK;
    }
    HRESULT Restore() override
    {
        if (!lost_) return DS_OK;
        // Asks for a loss again, so a profile with losses left can keep the buffer lost through
        // several restores. GetStatus shows the outcome.
        lost_ = core_->TakeLoss();
        return DS_OK;
    }

    // Stops nothing by itself; from now on Lock and Play refuse until Restore clears the mark.
    void Lose() { lost_ = true; }
    const WAVEFORMATEX& Format() const { return format_; }
    DWORD Flags() const { return flags_; }
    const SampleBlock& Samples() const { return samples_; }

private:
    friend class com::SelfCounted<CSoundBuffer, IDirectSoundBuffer>;
    // Leaves the core's list first, so that no new copy of the list holds this pointer. core_ is
    // still held here, so the context is there for the clean-up.
    ~CSoundBuffer()
    {
        {
            std::lock_guard<std::mutex> g(core_->buffersLock);
            auto& list = core_->buffers;
            list.erase(std::remove(list.begin(), list.end(), this), list.end());
        }
        if (core_->context && source_) {
            ContextScope scope(*core_);
            alSourceStop(source_);
            // The source goes before its buffer: OpenAL refuses to delete a buffer that is still
            // attached to a source.
            alDeleteSources(1, &source_);
            alDeleteBuffers(1, &alBuffer_);
        }
    }

    bool Primary() const { return (flags_ & DSBCAPS_PRIMARYBUFFER) != 0; }
    // At least 1, because the format check in CreateSoundBuffer does not look at this field and it
    // may be 0.
    DWORD BytesPerSecond() const { return std::max<DWORD>(format_.nAvgBytesPerSec, 1); }
    // The current byte offset into the samples. While playing it comes from the OpenAL source, or
    // from the time gone by since the start when there is no context. The caller must not hold the
    // core's lock.
    DWORD Position()
    {
        if (!playing_) return position_;
        const auto size = static_cast<DWORD>(samples_.size);
        if (core_->context && source_) {
            ContextScope scope(*core_);
            ALint offset = 0;
            alGetSourcei(source_, AL_BYTE_OFFSET, &offset);
            // Keeps the result below the size; the max avoids a division by zero for an empty
            // buffer.
            return static_cast<DWORD>(offset) % std::max<DWORD>(size, 1);
        }
        // Multiplied in 64 bits so that long times do not overflow. At 176400 bytes per second,
        // 500 ms move 88200 bytes. The unsigned tick difference stays right when the tick count
        // wraps once.
        const std::uint64_t moved = static_cast<std::uint64_t>(GetTickCount() - startTick_) * BytesPerSecond() / 1000;
        const std::uint64_t at = startPosition_ + moved;
        // A loop wraps round; a one-shot sound stops at the size, which IsPlaying takes as its
        // end.
        if (looping_) return static_cast<DWORD>(at % std::max<DWORD>(size, 1));
        return static_cast<DWORD>(std::min<std::uint64_t>(at, size));
    }
    // Not a plain getter: the end of a sound is noticed here, when somebody asks, and playing_ is
    // then cleared. The caller must not hold the core's lock.
    bool IsPlaying()
    {
        if (!playing_) return false;
        if (core_->context && source_) {
            ContextScope scope(*core_);
            ALint state = 0;
            alGetSourcei(source_, AL_SOURCE_STATE, &state);
            if (state != AL_PLAYING) playing_ = false;
            return playing_;
        }
        if (!looping_ && Position() >= samples_.size) {
            playing_ = false;
            // A one-shot sound that ran to its end starts from the beginning at the next Play.
            position_ = 0;
        }
        return playing_;
    }
    // Makes the source at first use and copies the samples to OpenAL when they have changed. Needs
    // an open ContextScope and a source that is not playing.
    void Upload()
    {
        if (!source_) {
            alGenSources(1, &source_);
            alGenBuffers(1, &alBuffer_);
            // For a buffer without 3D this stays, so that its pan position moves along with the
            // listener; ApplyMix sets it anew for 3D buffers.
            alSourcei(source_, AL_SOURCE_RELATIVE, AL_TRUE);
        }
        if (!dirty_) return;
        // Detached first, because OpenAL refuses new data for a buffer that is attached to a
        // source.
        alSourcei(source_, AL_BUFFER, 0);
        const ALenum format = format_.wBitsPerSample == 8
                                  ? (format_.nChannels == 2 ? AL_FORMAT_STEREO8 : AL_FORMAT_MONO8)
                                  : (format_.nChannels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16);
        // The size fits ALsizei, as CreateSoundBuffer allows at most 0x0FFFFFFF bytes.
        alBufferData(alBuffer_, format, samples_.data(), static_cast<ALsizei>(samples_.size),
                     static_cast<ALsizei>(format_.nSamplesPerSec));
        alSourcei(source_, AL_BUFFER, static_cast<ALint>(alBuffer_));
        dirty_ = false;
    }
    // Sends changed settings to an existing source. Without one there is nothing to do, as the
    // values are stored and Play applies them.
    void Mix()
    {
        if (core_->context && source_) {
            ContextScope scope(*core_);
            ApplyMix();
        }
    }
    // Sends volume, pitch and place to the source. Needs an open ContextScope, whose lock also
    // covers the listener values read here.
    void ApplyMix()
    {
        alSourcef(source_, AL_GAIN, Has3D() && MutedByDistance() ? 0.0f : LevelToGain(volume_));
        const DWORD rate = frequency_ ? frequency_ : format_.nSamplesPerSec;
        // OpenAL takes a ratio and not a rate: 44100 for a format of 22050 Hz gives a pitch of 2.
        alSourcef(source_, AL_PITCH,
                  static_cast<float>(rate) / static_cast<float>(std::max<DWORD>(format_.nSamplesPerSec, 1)));
        if (Has3D()) {
            // DirectSound's space is left-handed: z turns round. A disabled
            // 3D side plays at the listener.
            const DS3DBUFFER& b = params3d_;
            const bool disabled = b.dwMode == DS3DMODE_DISABLE;
            // Only normal mode places the source in the world; head-relative and disabled ones are
            // relative to the listener.
            alSourcei(source_, AL_SOURCE_RELATIVE, b.dwMode != DS3DMODE_NORMAL ? AL_TRUE : AL_FALSE);
            if (disabled)
                alSource3f(source_, AL_POSITION, 0.0f, 0.0f, 0.0f);
            else
                alSource3f(source_, AL_POSITION, b.vPosition.x, b.vPosition.y, -b.vPosition.z);
            alSource3f(source_, AL_VELOCITY, b.vVelocity.x, b.vVelocity.y, -b.vVelocity.z);
            alSourcef(source_, AL_REFERENCE_DISTANCE, b.flMinDistance);
            alSourcef(source_, AL_MAX_DISTANCE, b.flMaxDistance);
            alSourcef(source_, AL_ROLLOFF_FACTOR, core_->listener.flRolloffFactor);
            // A 3D buffer is placed by its position, so the pan is not used.
            return;
        }
        // Pan: a position on a half circle in front of the listener.
        const float p = static_cast<float>(pan_) / 10000.0f;
        // The point keeps a distance of 1 from the listener, so panning does not change the
        // loudness by distance. A pan of 6000 gives (0.6, 0, -0.8), full right (1, 0, 0). The max
        // guards the root against a slightly negative value.
        alSource3f(source_, AL_POSITION, p, 0.0f, -std::sqrt(std::max(0.0f, 1.0f - p * p)));
    }

    std::shared_ptr<DeviceCore> core_;
    DWORD flags_;
    WAVEFORMATEX format_;
    SampleBlock samples_;
    LONG volume_ = 0;
    LONG pan_ = 0;
    // 0 means the rate of the format.
    DWORD frequency_ = 0;
    bool lost_ = false;
    bool playing_ = false;
    bool looping_ = false;
    // True from the start, so that the first Play copies the samples; a duplicate too makes its
    // own OpenAL copy.
    bool dirty_ = true;
    // Where a stopped buffer stands; while it plays, ask Position instead.
    DWORD position_ = 0;
    DWORD startPosition_ = 0;
    DWORD startTick_ = 0;
    DWORD playFlags_ = 0;
    // The values in force and the pending ones are read and written under the core's lock.
    DS3DBUFFER params3d_ = DefaultBuffer3D();
    DS3DBUFFER pendingParams3d_ = DefaultBuffer3D();
    bool pending3d_ = false;
    // 0 until the first Upload; the other methods use that as the test for a source.
    ALuint source_ = 0;
    ALuint alBuffer_ = 0;
};

// Keeps the buffer alive even if the program releases it before its 3D side.
CSound3DBuffer::CSound3DBuffer(CSoundBuffer* owner) : owner_(owner) { owner_->AddRef(); }

HRESULT CSound3DBuffer::QueryInterface(REFIID iid, void** object)
{
    if (!object) return E_POINTER;
    if (iid == IID_IDirectSound3DBuffer) {
        AddRef();
        *object = this;
        return S_OK;
    }
    // The other interfaces belong to the buffer, so asking either side for IUnknown leads to the
    // same object.
    return owner_->QueryInterface(iid, object);
}

ULONG CSound3DBuffer::Release()
{
    const ULONG left = --refs_;
    if (left == 0) {
        // May destroy the buffer, if this was its last reference; owner_ is not used after it.
        owner_->Release();
        delete this;
    }
    return left;
}

HRESULT CSound3DBuffer::GetAllParameters(DS3DBUFFER* params)
{
    if (!params) return DSERR_INVALIDPARAM;
    *params = owner_->Get3D();
    return DS_OK;
}

template <typename F>
HRESULT CSound3DBuffer::Change(F change, DWORD apply)
{
    // Checking, deferring and committing are all done by the buffer; the setters below only say
    // which values change.
    return owner_->Change3D(change, apply);
}

HRESULT CSound3DBuffer::SetAllParameters(const DS3DBUFFER* params, DWORD apply)
{
    if (!params) return DSERR_INVALIDPARAM;
    return Change([&](DS3DBUFFER& b) { b = *params; }, apply);
}
HRESULT CSound3DBuffer::SetConeAngles(DWORD inside, DWORD outside, DWORD apply)
{
    return Change(
        [&](DS3DBUFFER& b) {
            b.dwInsideConeAngle = inside;
            b.dwOutsideConeAngle = outside;
        },
        apply);
}
HRESULT CSound3DBuffer::SetConeOrientation(float x, float y, float z, DWORD apply)
{
    return Change([&](DS3DBUFFER& b) { b.vConeOrientation = {x, y, z}; }, apply);
}
HRESULT CSound3DBuffer::SetConeOutsideVolume(LONG volume, DWORD apply)
{
    return Change([&](DS3DBUFFER& b) { b.lConeOutsideVolume = volume; }, apply);
}
HRESULT CSound3DBuffer::SetMaxDistance(float distance, DWORD apply)
{
    return Change([&](DS3DBUFFER& b) { b.flMaxDistance = distance; }, apply);
}
HRESULT CSound3DBuffer::SetMinDistance(float distance, DWORD apply)
{
    return Change([&](DS3DBUFFER& b) { b.flMinDistance = distance; }, apply);
}
HRESULT CSound3DBuffer::SetMode(DWORD mode, DWORD apply)
{
    return Change([&](DS3DBUFFER& b) { b.dwMode = mode; }, apply);
}
HRESULT CSound3DBuffer::SetPosition(float x, float y, float z, DWORD apply)
{
    return Change([&](DS3DBUFFER& b) { b.vPosition = {x, y, z}; }, apply);
}
HRESULT CSound3DBuffer::SetVelocity(float x, float y, float z, DWORD apply)
{
    return Change([&](DS3DBUFFER& b) { b.vVelocity = {x, y, z}; }, apply);
}

// Puts the pending listener values in force, then goes through the 3D buffers. Also called for
// each immediate change of the listener.
HRESULT CSoundListener::CommitDeferredSettings()
{
    {
        std::lock_guard<std::mutex> g(core_->lock);
        if (core_->listenerPending) core_->listener = core_->pendingListener;
        core_->listenerPending = false;
        if (core_->context) {
            // Set by hand and not with a ContextScope, which would try to take the lock already
            // held here.
            alcSetThreadContext(core_->context);
            core_->ApplyListener();
            alcSetThreadContext(nullptr);
        }
    }
    // Every 3D buffer's deferred values, and its distance from the moved
    // listener. The list is copied into this thread's kept room.
    thread_local std::vector<void*> list;
    {
        std::lock_guard<std::mutex> g(core_->buffersLock);
        list = core_->buffers;
    }
    // The list's lock is free again by now, so it is not held while Commit3D takes the core's
    // lock.
    for (void* b : list) {
        auto* buffer = static_cast<CSoundBuffer*>(b);
        // Also needed for buffers with nothing pending: mute by distance and rolloff depend on the
        // listener and are worked out per source.
        if (buffer->Has3D()) buffer->Commit3D();
    }
    return DS_OK;
}

// ---------------------------------------------------------------------------
// The devices open in this process, by description

std::mutex& OpenedLock()
{
    static std::mutex lock;
    return lock;
}
// Weak references, so that this list does not keep a device open after its last user is gone. Used
// under OpenedLock.
std::vector<std::weak_ptr<DeviceCore>>& OpenedCores()
{
    static std::vector<std::weak_ptr<DeviceCore>> cores;
    return cores;
}

void RegisterOpenedCore(const std::shared_ptr<DeviceCore>& core)
{
    std::lock_guard<std::mutex> g(OpenedLock());
    auto& cores = OpenedCores();
    // Entries of closed devices are cleared out at each registration, which keeps the list from
    // growing without end.
    cores.erase(std::remove_if(cores.begin(), cores.end(), [](const auto& c) { return c.expired(); }), cores.end());
    cores.push_back(core);
}

// ---------------------------------------------------------------------------
// The device object

class CDirectSound final : public com::SelfCounted<CDirectSound, IDirectSound8> {
public:
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        return com::QueryAs(static_cast<IDirectSound8*>(this), iid, object, {&IID_IUnknown, &IID_IDirectSound8});
    }

    HRESULT Initialize(const GUID* guid) override
    {
        // One object opens one device, once. core_ is set only after the opening has succeeded, so
        // a failed call leaves the object as it was and can be repeated.
        if (core_) return DSERR_ALREADYINITIALIZED;
        const SoundOutput output = GetSoundOutput();
        const GUID wanted = guid ? *guid : GUID{};
        const std::string description = DeviceDescription(wanted);
        if (description.empty()) return DSERR_NODRIVER;
        auto core = std::make_shared<DeviceCore>();
        for (const DeviceProfile& p : output.devices)
            if (p.description == description) core->profile = p;
        core->profile.description = description;
        // A counter of this core's own, which TakeLoss counts down; the profile keeps the original
        // number.
        core->losses = core->profile.losses;
        // The default device opens as OpenAL's default.
        if (!core->Open(output, wanted == GUID{} ? std::string() : description)) return DSERR_NODRIVER;
        core_ = std::move(core);
        // From here on OpenedCore can find the device by its description.
        RegisterOpenedCore(core_);
        return DS_OK;
    }
    HRESULT GetCaps(DSCAPS* caps) override
    {
        if (!caps) return DSERR_INVALIDPARAM;
        if (!core_) return DSERR_UNINITIALIZED;
        const DWORD all = DSCAPS_PRIMARYMONO | DSCAPS_PRIMARYSTEREO | DSCAPS_PRIMARY8BIT | DSCAPS_PRIMARY16BIT |
                          DSCAPS_CONTINUOUSRATE | DSCAPS_CERTIFIED | DSCAPS_SECONDARYMONO | DSCAPS_SECONDARYSTEREO |
                          DSCAPS_SECONDARY8BIT | DSCAPS_SECONDARY16BIT;
        // A device profile can hide capabilities or claim to be an emulated driver, so that a
        // program can be run against a lesser device.
        caps->dwFlags =
            (all & ~core_->profile.missingCaps) | (core_->profile.emulated ? DWORD{DSCAPS_EMULDRIVER} : DWORD{0});
        caps->dwMinSecondarySampleRate = DSBFREQUENCY_MIN;
        caps->dwMaxSecondarySampleRate = DSBFREQUENCY_MAX;
        // No hardware mixing buffers are offered; the mixing is done by OpenAL.
        caps->dwMaxHwMixingAllBuffers = 0;
        caps->dwFreeHwMixingAllBuffers = 0;
        return DS_OK;
    }
    HRESULT SetCooperativeLevel(HWND, DWORD level) override
    {
        if (!core_) return DSERR_UNINITIALIZED;
        if (level < DSSCL_NORMAL || level > DSSCL_WRITEPRIMARY) return DSERR_INVALIDPARAM;
        level_ = level;
        return DS_OK;
    }
    HRESULT CreateSoundBuffer(LPCDSBUFFERDESC desc, IDirectSoundBuffer** buffer, IUnknown* outer) override
    {
        if (!buffer || !desc || outer) return DSERR_INVALIDPARAM;
        *buffer = nullptr;
        if (!core_) return DSERR_UNINITIALIZED;
        if (desc->dwFlags & DSBCAPS_PRIMARYBUFFER) {
            // The primary buffer takes neither a size nor a format here; the format can be changed
            // later with SetFormat.
            if (desc->dwBufferBytes != 0 || desc->lpwfxFormat) return DSERR_INVALIDPARAM;
            // Starts as 16-bit stereo at 22050 Hz: 4 bytes a frame, 88200 bytes a second.
            WAVEFORMATEX primary{WAVE_FORMAT_PCM, 2, 22050, 22050 * 4, 4, 16, 0};
            *buffer = new CSoundBuffer(core_, desc->dwFlags, primary, SampleBlock{});
            return DS_OK;
        }
        const WAVEFORMATEX* f = desc->lpwfxFormat;
        // The block size has to agree with channels and bits (16-bit stereo: 4), because
        // SetCurrentPosition rounds by it.
        if (!f || f->wFormatTag != WAVE_FORMAT_PCM || (f->nChannels != 1 && f->nChannels != 2) ||
            (f->wBitsPerSample != 8 && f->wBitsPerSample != 16) || f->nSamplesPerSec < DSBFREQUENCY_MIN ||
            f->nSamplesPerSec > DSBFREQUENCY_MAX || f->nBlockAlign != f->nChannels * f->wBitsPerSample / 8)
            return DSERR_BADFORMAT;
        if (desc->dwBufferBytes < 4 || desc->dwBufferBytes > 0x0FFFFFFF) return DSERR_INVALIDPARAM;
        if (desc->dwFlags & DSBCAPS_CTRL3D) {
            // OpenAL Soft has one head-related rendering for both HRTF
            // algorithms; the default algorithm leaves it as it is.
            const GUID& algorithm = desc->guid3DAlgorithm;
            // -1 leaves the device alone. A reset affects the whole device and not just this
            // buffer, so it is made only when the wish differs from the last one.
            int want = -1;
            if (algorithm == DS3DALG_HRTF_FULL || algorithm == DS3DALG_HRTF_LIGHT) want = 1;
            if (algorithm == DS3DALG_NO_VIRTUALIZATION) want = 0;
            if (want >= 0 && want != core_->hrtfRequested) {
                // RequestHrtf expects its caller to hold this lock.
                std::lock_guard<std::mutex> g(core_->lock);
                core_->RequestHrtf(want == 1);
            }
        }
        // Silence: 0x80 for 8-bit samples, 0 for 16-bit. The block is made
        // for overwriting, so that its release frees it at once instead of
        // destroying each byte of it in turn.
        const std::uint8_t silence = f->wBitsPerSample == 8 ? 0x80 : 0;
        SampleBlock samples{std::make_shared_for_overwrite<std::uint8_t[]>(desc->dwBufferBytes), desc->dwBufferBytes};
        std::memset(samples.data(), silence, samples.size);
        *buffer = new CSoundBuffer(core_, desc->dwFlags, *f, std::move(samples));
        return DS_OK;
    }
    HRESULT DuplicateSoundBuffer(IDirectSoundBuffer* original, IDirectSoundBuffer** duplicate) override
    {
        if (!original || !duplicate) return DSERR_INVALIDPARAM;
        *duplicate = nullptr;
        if (!core_) return DSERR_UNINITIALIZED;
        // An unchecked cast: the original has to be a buffer made by this implementation.
        auto* from = static_cast<CSoundBuffer*>(original);
        if (from->Flags() & DSBCAPS_PRIMARYBUFFER) return DSERR_INVALIDCALL;
        *duplicate = new CSoundBuffer(core_, from->Flags(), from->Format(), from->Samples());
        return DS_OK;
    }

    const std::shared_ptr<DeviceCore>& Core() const { return core_; }

private:
    friend class com::SelfCounted<CDirectSound, IDirectSound8>;
    ~CDirectSound() = default;

    std::shared_ptr<DeviceCore> core_;
    DWORD level_ = DSSCL_NORMAL;
};

}  // namespace

// Null for a null pointer, for a foreign implementation of the interface, and for an object that
// is not yet initialised. The functions below rest on this test.
std::shared_ptr<DeviceCore> CoreOf(IDirectSound8* ds)
{
    auto* impl = dynamic_cast<CDirectSound*>(ds);
    return impl ? impl->Core() : nullptr;
}

// Whether the next creation or restore is to find its buffer lost. With losses at 2, the creation
// and the first Restore each use one up, and the second Restore succeeds. A negative count is not
// counted down, so the loss never ends.
bool DeviceCore::TakeLoss()
{
    std::lock_guard<std::mutex> g(buffersLock);
    if (losses == 0) return false;
    if (losses > 0) --losses;
    return true;
}

// An empty description asks for the default device. When several open devices have the same
// description, the one registered first is returned. The result keeps the device open while it is
// held.
std::shared_ptr<DeviceCore> OpenedCore(const std::string& description)
{
    // Looked up before OpenedLock is taken, so that the lock is not held while OpenAL is asked.
    const std::string wanted = description.empty() ? DeviceDescription(GUID{}) : description;
    if (wanted.empty()) return nullptr;
    std::lock_guard<std::mutex> g(OpenedLock());
    for (const std::weak_ptr<DeviceCore>& c : OpenedCores())
        if (std::shared_ptr<DeviceCore> core = c.lock(); core && core->profile.description == wanted) return core;
    return nullptr;
}

std::string OpenedDeviceDescription(IDirectSound8* ds)
{
    const std::shared_ptr<DeviceCore> core = CoreOf(ds);
    return core ? core->profile.description : std::string();
}

// Marks the buffers the device has at this moment as lost. Later ones are not touched; their fate
// is up to TakeLoss.
void LoseBuffers(IDirectSound8* ds)
{
    const std::shared_ptr<DeviceCore> core = CoreOf(ds);
    if (!core) return;
    std::vector<void*> list;
    {
        std::lock_guard<std::mutex> g(core->buffersLock);
        list = core->buffers;
    }
    for (void* b : list) static_cast<CSoundBuffer*>(b)->Lose();
}

DWORD GetPlayFlags(IDirectSoundBuffer* buffer)
{
    auto* impl = dynamic_cast<CSoundBuffer*>(buffer);
    return impl ? impl->PlayFlags() : 0;
}

DWORD GetCreationFlags(IDirectSoundBuffer* buffer)
{
    auto* impl = dynamic_cast<CSoundBuffer*>(buffer);
    return impl ? impl->Flags() : 0;
}

// The last wish made through CreateSoundBuffer, whether or not the device followed it.
bool IsHrtfRequested(IDirectSound8* ds)
{
    const std::shared_ptr<DeviceCore> core = CoreOf(ds);
    return core && core->hrtfRequested == 1;
}

bool IsHrtfEnabled(IDirectSound8* ds)
{
    const std::shared_ptr<DeviceCore> core = CoreOf(ds);
    if (!core) return false;
    // Without an OpenAL device the wish counts as fulfilled.
    if (!core->device) return core->hrtfRequested == 1;
    std::lock_guard<std::mutex> g(core->lock);
    ALCint on = 0;
    // Asks the device itself, as it can turn a request down.
    alcGetIntegerv(core->device, ALC_HRTF_SOFT, 1, &on);
    return on == ALC_TRUE;
}

bool GetListenerParameters(IDirectSound8* ds, DS3DLISTENER& out)
{
    const std::shared_ptr<DeviceCore> core = CoreOf(ds);
    if (!core) return false;
    std::lock_guard<std::mutex> g(core->lock);
    out = core->listener;
    return true;
}

// Mixes `frames` frames on demand and appends them to `out`. First it waits for the streaming
// voices to have enough queued, at most timeoutMs; after that it renders anyway, so a slow voice
// gives a gap and not a hang. False when there is no open loopback device.
bool RenderLoopback(IDirectSound8* ds, std::size_t frames, std::vector<std::int16_t>& out, DWORD timeoutMs)
{
    const std::shared_ptr<DeviceCore> core = CoreOf(ds);
    if (!core || core->kind != SoundOutput::Kind::Loopback || !core->device) return false;
    // Every started voice has the frames queued (or has nothing more).
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::unique_lock<std::mutex> lk(core->voicesLock);
    core->voiceFed.wait_until(lk, until, [&] {
        for (StreamVoiceState* v : core->voices)
            if (!v->ReadyToRender(frames)) return false;
        return true;
    });
    // Let go before the mix, so that the voices' lock is not held while Render waits for the
    // core's lock.
    lk.unlock();
    core->Render(frames, out);
    return true;
}

}  // namespace platform::dsound

using platform::dsound::CoreOf;

// Gives an object without a device: until Initialize succeeds, its methods that need one return
// DSERR_UNINITIALIZED.
HRESULT CreateDirectSound8Object(IDirectSound8** ds)
{
    if (!ds) return E_POINTER;
    *ds = new platform::dsound::CDirectSound;
    return S_OK;
}

// Creates and initialises in one step. `ds` stays null on failure, and the half-made object is
// released here.
HRESULT DirectSoundCreate8(const GUID* device, IDirectSound8** ds, IUnknown* outer)
{
    if (!ds || outer) return DSERR_INVALIDPARAM;
    *ds = nullptr;
    IDirectSound8* made = nullptr;
    CreateDirectSound8Object(&made);
    const HRESULT hr = made->Initialize(device);
    if (FAILED(hr)) {
        made->Release();
        return hr;
    }
    *ds = made;
    return DS_OK;
}

HRESULT DirectSoundEnumerateA(LPDSENUMCALLBACKA callback, LPVOID context)
{
    if (!callback) return DSERR_INVALIDPARAM;
    const std::vector<std::string> names = platform::dsound::DeviceDescriptions();
    // Without devices the callback is not called at all, not even for the default entry.
    if (names.empty()) return DS_OK;
    // The default device comes first, with a null GUID. As with the others, a callback that
    // returns false ends the listing, which still counts as success.
    if (!callback(nullptr, "Primary Sound Driver", "", context)) return DS_OK;
    for (const std::string& n : names) {
        // A local of this pass: a callback that wants to keep the GUID has to copy it.
        GUID g = platform::dsound::DeviceGuid(n);
        if (!callback(&g, n.c_str(), "", context)) break;
    }
    return DS_OK;
}

// Turns the default device, asked for by null or an all-zero GUID, into the GUID of the real one.
// Any other GUID is returned unchanged once it is found to belong to a present device.
HRESULT GetDeviceID(const GUID* source, GUID* dest)
{
    if (!dest) return DSERR_INVALIDPARAM;
    if (!source || *source == GUID{}) {
        const std::string d = platform::dsound::DeviceDescription(GUID{});
        if (d.empty()) return DSERR_NODRIVER;
        *dest = platform::dsound::DeviceGuid(d);
        return DS_OK;
    }
    if (platform::dsound::DeviceDescription(*source).empty()) return DSERR_NODRIVER;
    *dest = *source;
    return DS_OK;
}
