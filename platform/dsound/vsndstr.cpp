/*
 * Streams music through flat entry points that look up a CStreamInstance in the caller's memory
 * and forward to it. An instance decodes a file in blocks and queues them into a voice, while a
 * thread of its own repeats a pass that moves the fade, tops up the voice and closes a finished
 * track. Callers and that thread share the track state under one mutex, which is let go before the
 * callback runs. StreamInit must come first, and StreamEnd joins the thread. The last function
 * lays the entry points out by ordinal.
 */
#include "dsound/vsndstr.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "dsound/musicdecoder.h"
#include "win32/fileapi.h"
#include "win32/timeapi.h"

namespace platform::dsound {

namespace {

constexpr DWORD kVersion = 257;
constexpr std::size_t kReadFrames = 4096;
// How often the thread looks at its fades when nothing else wakes it.
constexpr DWORD kStepMs = 10;

// One instance: the file, its voice, the fades and the thread that feeds
// the voice.
class CStreamInstance {
public:
    // The thread starts in the body because Run uses the mutex, flags and voice at once, and by
    // then all members are initialised.
    explicit CStreamInstance(IDirectSound8* device) : device_(device)
    {
        device_->AddRef();
        thread_ = std::thread([this] { Run(); });
    }
    // quit_ is set under the lock, so the thread either sees it before waiting or is already
    // waiting when the notify comes. After the join CloseTrack needs no lock. This must run on
    // another thread than thread_, which cannot join itself.
    ~CStreamInstance()
    {
        {
            std::lock_guard<std::mutex> g(lock_);
            quit_ = true;
        }
        wake_.notify_all();
        thread_.join();
        CloseTrack();
        device_->Release();
    }
    CStreamInstance(const CStreamInstance&) = delete;
    CStreamInstance& operator=(const CStreamInstance&) = delete;

    // Playing means that a file is open, so a paused track reports it too. One opened paused
    // without a fade answers 1 | 4 = 5 until it is ready, then 1.
    DWORD Status()
    {
        std::lock_guard<std::mutex> g(lock_);
        DWORD s = 0;
        if (decoder_.IsOpen()) s |= STREAM_PLAYING;
        if (decoder_.IsOpen() && preparing_) s |= STREAM_PREPARING;
        if (fadeMs_ != 0) s |= STREAM_FADING;
        return s;
    }
    void SetCallback(StreamCallback callback, void* context)
    {
        std::lock_guard<std::mutex> g(lock_);
        callback_ = callback;
        context_ = context;
    }
    void SetBufferFlags(DWORD flags)
    {
        std::lock_guard<std::mutex> g(lock_);
        bufferFlags_ = flags;
    }
    // The old track is closed before the new file is opened, so a failed open leaves nothing
    // playing; only a null path leaves the old one running. Sound and gain go in before Start, so
    // a fade-in begins from silence.
    HRESULT Play(const char* path, DWORD flags, int loop, float volume, DWORD fadeMs)
    {
        if (!path) return E_INVALIDARG;
        const std::string file = ResolvePath(path);
        {
            std::lock_guard<std::mutex> g(lock_);
            CloseTrack();
            if (file.empty() || !decoder_.Open(file)) return E_FAIL;
            voice_ = CreateStreamVoice(device_, decoder_.Rate(), static_cast<WORD>(decoder_.Channels()));
            if (!voice_) {
                decoder_.Close();
                return E_FAIL;
            }
            loopsLeft_ = loop;
            atEnd_ = false;
            paused_ = (flags & STREAM_OPEN_PAUSED) != 0;
            preparing_ = paused_;
            stopAfterFade_ = false;
            if (fadeMs != 0) {
                // StartFade begins at the present volume_, so a fade-in needs it at 0 first.
                volume_ = 0.0f;
                StartFade(volume, fadeMs);
            } else {
                volume_ = volume;
                fadeMs_ = 0;
            }
            Fill();
            ApplyGain();
            if (!paused_) voice_->Start();
        }
        wake_.notify_all();
        return S_OK;
    }
    // With no file open this succeeds without a callback. An immediate stop closes the track here
    // and calls back on the caller's thread; a faded one only marks it, and Step closes it when
    // the fade runs out.
    HRESULT Stop(DWORD fadeMs)
    {
        bool changed = false;
        {
            std::lock_guard<std::mutex> g(lock_);
            if (!decoder_.IsOpen()) return S_OK;
            // Step does not move fades while paused, so a faded stop would not finish until a
            // resume; the track is closed at once.
            if (fadeMs == 0 || paused_) {
                CloseTrack();
                changed = true;
            } else {
                StartFade(0.0f, fadeMs);
                stopAfterFade_ = true;
            }
        }
        wake_.notify_all();
        if (changed) Notify();
        return S_OK;
    }
    // A resume acts only on a paused track, so a second one does not restart the fade clock.
    HRESULT Pause(BOOL pause)
    {
        {
            std::lock_guard<std::mutex> g(lock_);
            if (!voice_) return S_OK;
            if (pause) {
                voice_->Pause();
                paused_ = true;
            } else if (paused_) {
                paused_ = false;
                preparing_ = false;
                // A fade that waited for the start runs from now.
                fadeStart_ = GetTickCount();
                voice_->Start();
            }
        }
        wake_.notify_all();
        return S_OK;
    }
    // Works without a track too: the fade then runs on the clock alone. A change with 0 ms takes
    // effect here and causes no callback.
    HRESULT Fade(float volume, DWORD fadeMs)
    {
        {
            std::lock_guard<std::mutex> g(lock_);
            if (fadeMs == 0) {
                volume_ = volume;
                fadeMs_ = 0;
                ApplyGain();
            } else {
                StartFade(volume, fadeMs);
            }
        }
        wake_.notify_all();
        return S_OK;
    }
    // volume_ is left alone, so a fade goes on silently and unmuting returns at the level it has
    // reached.
    HRESULT Mute(BOOL mute)
    {
        std::lock_guard<std::mutex> g(lock_);
        muted_ = mute != FALSE;
        ApplyGain();
        return S_OK;
    }
    HRESULT SetOverallVolume(float volume)
    {
        std::lock_guard<std::mutex> g(lock_);
        overall_ = std::clamp(volume, 0.0f, 1.0f);
        ApplyGain();
        return S_OK;
    }

private:
    // Needs lock_ held, as do ApplyGain and CloseTrack. Starting from volume_ lets a new fade take
    // over a running one without a jump.
    void StartFade(float to, DWORD ms)
    {
        fadeFrom_ = volume_;
        fadeTo_ = to;
        fadeMs_ = ms;
        fadeStart_ = GetTickCount();
    }
    // The overall volume is clamped when set and the track volume here, so the gain stays within 0
    // to 1: 0.8 with an overall 0.5 gives 0.4.
    void ApplyGain()
    {
        if (voice_) voice_->SetGain(muted_ ? 0.0f : std::clamp(volume_, 0.0f, 1.0f) * overall_);
    }
    void CloseTrack()
    {
        if (voice_) voice_->Stop();
        voice_.reset();
        decoder_.Close();
        fadeMs_ = 0;
        stopAfterFade_ = false;
        preparing_ = false;
        paused_ = false;
    }
    // Decodes into the voice while it has room (lock_ held).
    void Fill()
    {
        if (!voice_ || atEnd_) return;
        samples_.resize(kReadFrames * decoder_.Channels());
        for (;;) {
            if (pendingFrames_ == 0) {
                pendingFrames_ = decoder_.Read(samples_.data(), kReadFrames);
                pendingAt_ = 0;
                if (pendingFrames_ == 0) {
                    // The end: again from the start while repeats are left.
                    if (loopsLeft_ != 0 && decoder_.Rewind()) {
                        // A negative count is not lowered and so repeats for ever; 2 plays the
                        // file three times in all.
                        if (loopsLeft_ > 0) --loopsLeft_;
                        pendingFrames_ = decoder_.Read(samples_.data(), kReadFrames);
                    }
                    // Reached when no repeats are left, the rewind fails, or the file has no sound
                    // even from its start. The last would otherwise spin here under the lock with
                    // loop -1.
                    if (pendingFrames_ == 0) {
                        atEnd_ = true;
                        voice_->Finish();
                        return;
                    }
                }
            }
            // The voice may take only part of a block: if it takes 1000 of 4096 frames, pendingAt_
            // becomes 1000 and pendingFrames_ 3096, and a later pass offers the rest. Both count
            // frames, hence the factor of the channel count.
            const std::size_t taken = voice_->Queue(samples_.data() + pendingAt_ * decoder_.Channels(), pendingFrames_);
            pendingAt_ += taken;
            pendingFrames_ -= taken;
            if (pendingFrames_ != 0) return;
        }
    }
    // One pass: fades, feeding, the end of the file. True when the state
    // changed so that the callback is due (lock_ held).
    bool Step()
    {
        bool changed = false;
        if (fadeMs_ != 0 && !paused_) {
            // Unsigned subtraction stays right when the tick count wraps: start 0xFFFFFFF0 and
            // tick 0x10 give 32 ms.
            const DWORD elapsed = GetTickCount() - fadeStart_;
            if (elapsed >= fadeMs_) {
                volume_ = fadeTo_;
                fadeMs_ = 0;
                changed = true;
                if (stopAfterFade_) {
                    CloseTrack();
                    return true;
                }
            } else {
                // Linear in time: from 0 to 0.8 over 1000 ms, 250 ms in gives 0.2.
                volume_ = fadeFrom_ + (fadeTo_ - fadeFrom_) * static_cast<float>(elapsed) / static_cast<float>(fadeMs_);
            }
            ApplyGain();
        }
        if (!voice_) return changed;
        Fill();
        // Opened paused: ready to start once the first sound is queued.
        if (preparing_ && (voice_->Pending() != 0 || atEnd_)) {
            preparing_ = false;
            changed = true;
        }
        // atEnd_ only says that decoding is over; the track stays open until the voice has nothing
        // pending, and while it is paused.
        if (atEnd_ && !paused_ && voice_->Pending() == 0) {
            CloseTrack();
            changed = true;
        }
        return changed;
    }
    void Notify()
    {
        // Copying the pair under the lock keeps callback and context matched. Calling without it
        // lets the callback use the instance's methods, which take the same non-recursive mutex.
        StreamCallback callback = nullptr;
        void* context = nullptr;
        {
            std::lock_guard<std::mutex> g(lock_);
            callback = callback_;
            context = context_;
        }
        if (callback) callback(context, 0);
    }
    void Run()
    {
        std::unique_lock<std::mutex> lk(lock_);
        while (!quit_) {
            const bool changed = Step();
            const bool busy = voice_ != nullptr || fadeMs_ != 0;
            lk.unlock();
            if (changed) Notify();
            lk.lock();
            // quit_ may have been set, and its notify spent, while the lock was free; waiting
            // without this check could block the join for good.
            if (quit_) break;
            if (busy)
                wake_.wait_for(lk, std::chrono::milliseconds(kStepMs));
            else
                wake_.wait(lk);
        }
    }

    IDirectSound8* device_;
    std::mutex lock_;
    std::condition_variable wake_;
    std::thread thread_;
    bool quit_ = false;
    StreamCallback callback_ = nullptr;
    void* context_ = nullptr;
    DWORD bufferFlags_ = 0;

    CMusicDecoder decoder_;
    std::unique_ptr<IStreamVoice> voice_;
    std::vector<std::int16_t> samples_;
    // Frames in samples_ that the voice has not taken yet; pendingAt_ is the index of the first.
    std::size_t pendingFrames_ = 0;
    std::size_t pendingAt_ = 0;
    int loopsLeft_ = 0;
    bool atEnd_ = false;
    bool paused_ = false;
    bool preparing_ = false;
    bool muted_ = false;
    float overall_ = 1.0f;
    float volume_ = 1.0f;
    float fadeFrom_ = 0.0f;
    float fadeTo_ = 0.0f;
    DWORD fadeMs_ = 0;
    DWORD fadeStart_ = 0;
    bool stopAfterFade_ = false;
};

// The caller's instance memory holds a tag and the instance.
struct InstanceMemory {
    DWORD tag;
    CStreamInstance* instance;
};
constexpr DWORD kTag = 0x52595353;

// Null memory or a wrong tag gives null, which the entry points answer with CO_E_NOTINITIALIZED,
// or 0 for the status.
CStreamInstance* From(void* memory)
{
    if (!memory) return nullptr;
    auto* m = static_cast<InstanceMemory*>(memory);
    return m->tag == kTag ? m->instance : nullptr;
}

DWORD StreamVersion() { return kVersion; }
DWORD StreamVersion256() { return 256; }
DWORD StreamInstanceSize() { return sizeof(InstanceMemory); }
HRESULT StreamInit(void* memory, IDirectSound8* device, const DWORD* parameters)
{
    if (!memory || !device || !parameters || parameters[0] != 12) return E_INVALIDARG;
    auto* m = static_cast<InstanceMemory*>(memory);
    m->tag = kTag;
    m->instance = new CStreamInstance(device);
    return S_OK;
}
HRESULT StreamEnd(void* memory)
{
    CStreamInstance* i = From(memory);
    if (!i) return CO_E_NOTINITIALIZED;
    // The delete waits for the thread, so a callback running there has returned by then. Clearing
    // the tag makes later calls on this memory fail.
    delete i;
    static_cast<InstanceMemory*>(memory)->tag = 0;
    return S_OK;
}
DWORD StreamStatus(void* memory, void*, void*)
{
    CStreamInstance* i = From(memory);
    return i ? i->Status() : 0;
}
HRESULT StreamBufferFlags(void* memory, DWORD, DWORD flags)
{
    CStreamInstance* i = From(memory);
    if (!i) return CO_E_NOTINITIALIZED;
    i->SetBufferFlags(flags);
    return S_OK;
}
HRESULT StreamSetCallback(void* memory, StreamCallback callback, void* context)
{
    CStreamInstance* i = From(memory);
    if (!i) return CO_E_NOTINITIALIZED;
    i->SetCallback(callback, context);
    return S_OK;
}
HRESULT StreamPlay(void* memory, const char* path, DWORD, DWORD, DWORD flags, int loop, float volume, DWORD fadeMs,
                   float)
{
    CStreamInstance* i = From(memory);
    return i ? i->Play(path, flags, loop, volume, fadeMs) : CO_E_NOTINITIALIZED;
}
HRESULT StreamStop(void* memory, DWORD fadeMs)
{
    CStreamInstance* i = From(memory);
    return i ? i->Stop(fadeMs) : CO_E_NOTINITIALIZED;
}
HRESULT StreamPause(void* memory, BOOL pause)
{
    CStreamInstance* i = From(memory);
    return i ? i->Pause(pause) : CO_E_NOTINITIALIZED;
}
HRESULT StreamFade(void* memory, float volume, DWORD fadeMs)
{
    CStreamInstance* i = From(memory);
    return i ? i->Fade(volume, fadeMs) : CO_E_NOTINITIALIZED;
}
HRESULT StreamOption(void* memory, DWORD, DWORD) { return From(memory) ? S_OK : CO_E_NOTINITIALIZED; }
HRESULT StreamMute(void* memory, BOOL mute)
{
    CStreamInstance* i = From(memory);
    return i ? i->Mute(mute) : CO_E_NOTINITIALIZED;
}
HRESULT StreamOverallVolume(void* memory, float volume)
{
    CStreamInstance* i = From(memory);
    return i ? i->SetOverallVolume(volume) : CO_E_NOTINITIALIZED;
}
HRESULT StreamNotImplemented(void* memory) { return From(memory) ? E_NOTIMPL : CO_E_NOTINITIALIZED; }

// Drops the signature so that different functions fit one table; a caller must cast back to the
// matching PFN_ type before calling.
template <typename F>
FARPROC Export(F f)
{
    return reinterpret_cast<FARPROC>(f);
}

}  // namespace

// version changes only what ordinal 1 answers: 257 when it is above 256, else 256. entries alone
// decides how many ordinals exist.
ModuleDefinition StreamLibraryDefinition(DWORD version, int entries)
{
    ModuleDefinition def;
    def.fileName = "VSndStr.dll";
    const FARPROC table[24] = {
        version > 256 ? Export(&StreamVersion) : Export(&StreamVersion256),
        Export(&StreamInstanceSize),
        Export(&StreamInit),
        Export(&StreamEnd),
        Export(&StreamStatus),
        Export(&StreamBufferFlags),
        Export(&StreamSetCallback),
        Export(&StreamNotImplemented),
        Export(&StreamPlay),
        Export(&StreamStop),
        Export(&StreamPause),
        Export(&StreamFade),
        Export(&StreamNotImplemented),
        Export(&StreamNotImplemented),
        Export(&StreamNotImplemented),
        Export(&StreamNotImplemented),
        Export(&StreamNotImplemented),
        Export(&StreamNotImplemented),
        Export(&StreamNotImplemented),
        Export(&StreamOption),
        Export(&StreamMute),
        Export(&StreamNotImplemented),
        Export(&StreamOverallVolume),
        Export(&StreamNotImplemented),
    };
    // Slot n - 1 holds ordinal n, so the order of the table must not change. With 19 entries,
    // ordinals 20 to 24 are left out; more than 24 is cut to the table's size.
    for (int n = 1; n <= std::min(entries, 24); ++n) def.exports.push_back({"", table[n - 1], static_cast<WORD>(n)});
    return def;
}

}  // namespace platform::dsound
