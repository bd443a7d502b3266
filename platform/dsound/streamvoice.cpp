// The streaming voice: a queue of PCM chunks on an OpenAL source, or on the
// state-only output a queue that the clock drains while it plays.
#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <deque>
#include <vector>

#include "dsound/dsound.h"
#include "dsound/soundcore.h"
#include "win32/timeapi.h"

namespace platform::dsound {

namespace {

// The longest piece put in one buffer, about 93 ms at 44100 Hz; the last piece of a Queue call may
// be shorter.
constexpr std::size_t kChunkFrames = 4096;
// The fewest chunks a voice has.
constexpr std::size_t kMinChunks = 4;

// With an OpenAL context, queuedFrames_ holds the length of each buffer on the source, in order,
// and free_ holds the other buffers; without one, only lengths are kept and the clock consumes
// them. Locks nest in one order: voicesLock, then mutex_, then the core's lock inside
// ContextScope. Taking voicesLock while holding mutex_ could deadlock against WaitForRoom, which
// tests for room under voicesLock.
class CStreamVoice final : public IStreamVoice, public StreamVoiceState {
public:
    CStreamVoice(std::shared_ptr<DeviceCore> core, DWORD rate, WORD channels, std::size_t chunks)
        : core_(std::move(core)), rate_(rate), channels_(channels), chunks_(chunks), buffers_(chunks)
    {
        if (core_->context) {
            ContextScope scope(*core_);
            alGenSources(1, &source_);
            alGenBuffers(static_cast<ALsizei>(chunks_), buffers_.data());
            // Placed at the listener's own position, the voice is not moved or attenuated when the
            // listener moves in the 3D scene.
            alSourcei(source_, AL_SOURCE_RELATIVE, AL_TRUE);
            alSource3f(source_, AL_POSITION, 0.0f, 0.0f, 0.0f);
            alSourcef(source_, AL_GAIN, gain_);
            free_.assign(buffers_.begin(), buffers_.end());
        }
        std::lock_guard<std::mutex> g(core_->voicesLock);
        // The list holds a plain pointer, which stays valid because the destructor removes it.
        core_->voices.push_back(this);
    }
    ~CStreamVoice() override
    {
        {
            // Unlisting comes first, so that code walking the list under this lock cannot reach a
            // voice whose source is already gone.
            std::lock_guard<std::mutex> g(core_->voicesLock);
            auto& list = core_->voices;
            list.erase(std::remove(list.begin(), list.end(), static_cast<StreamVoiceState*>(this)), list.end());
        }
        if (core_->context) {
            ContextScope scope(*core_);
            alSourceStop(source_);
            // OpenAL refuses to delete buffers that are still attached to a source, so the queue
            // is detached before the deletes.
            alSourcei(source_, AL_BUFFER, 0);
            alDeleteSources(1, &source_);
            alDeleteBuffers(static_cast<ALsizei>(chunks_), buffers_.data());
        }
    }

    // Takes as many frames as there is room for and returns that number; the caller has to offer
    // the rest again. 10000 frames split into 4096, 4096 and 1808, and with only two free buffers
    // the result is 8192.
    std::size_t Queue(const std::int16_t* samples, std::size_t frames) override
    {
        std::size_t taken = 0;
        {
            std::lock_guard<std::mutex> g(mutex_);
            // Buffers already played come back first, otherwise a voice whose buffers were all in
            // use would never take more.
            Reclaim();
            while (taken < frames) {
                const std::size_t n = std::min(kChunkFrames, frames - taken);
                if (core_->context) {
                    if (free_.empty()) break;
                    ContextScope scope(*core_);
                    const ALuint b = free_.front();
                    free_.pop_front();
                    alBufferData(b, channels_ == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, samples + taken * channels_,
                                 static_cast<ALsizei>(n * channels_ * sizeof(std::int16_t)),
                                 static_cast<ALsizei>(rate_));
                    alSourceQueueBuffers(source_, 1, &b);
                    queuedFrames_.push_back(n);
                    if (started_ && !paused_) {
                        // A source that ran out of data has stopped and does not resume when
                        // buffers are added, so a voice that should be sounding is started again
                        // here.
                        ALint state = 0;
                        alGetSourcei(source_, AL_SOURCE_STATE, &state);
                        if (state != AL_PLAYING) alSourcePlay(source_);
                    }
                } else {
                    if (queuedFrames_.size() >= chunks_) break;
                    queuedFrames_.push_back(n);
                }
                taken += n;
            }
        }
        // mutex_ has been released by now, as the lock order requires. Notifying under voicesLock
        // keeps the signal from falling between a waiter's check and its sleep.
        if (taken) {
            std::lock_guard<std::mutex> g(core_->voicesLock);
            core_->voiceFed.notify_all();
        }
        return taken;
    }
    std::size_t Pending() override
    {
        std::lock_guard<std::mutex> g(mutex_);
        return PendingLocked();
    }
    bool WaitForRoom(DWORD timeoutMs) override
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        if (core_->kind == SoundOutput::Kind::Loopback) {
            std::unique_lock<std::mutex> lk(core_->voicesLock);
            return core_->voiceRoom.wait_until(lk, until, [&] { return HasRoom(); });
        }
        // The devices tell nothing when a chunk is heard: look again a few
        // times within the period of a chunk.
        while (!HasRoom()) {
            // The queue is looked at before the clock, so a timeout of 0 still tests for room once
            // and then returns without sleeping.
            if (std::chrono::steady_clock::now() >= until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min<DWORD>(timeoutMs, 10)));
        }
        return true;
    }
    void SetGain(float gain) override
    {
        std::lock_guard<std::mutex> g(mutex_);
        gain_ = std::clamp(gain, 0.0f, 1.0f);
        if (core_->context) {
            ContextScope scope(*core_);
            alSourcef(source_, AL_GAIN, gain_);
        }
    }
    float GetGain() override
    {
        std::lock_guard<std::mutex> g(mutex_);
        return gain_;
    }
    void Start() override
    {
        std::lock_guard<std::mutex> g(mutex_);
        // Runs before the flags change, so time spent stopped or paused is not counted as played
        // on the state-only output.
        Reclaim();
        started_ = true;
        paused_ = false;
        finished_ = false;
        lastTick_ = GetTickCount();
        // With nothing queued the source is left alone; Queue starts it when the first chunk
        // arrives, because started_ is now set.
        if (core_->context && !queuedFrames_.empty()) {
            ContextScope scope(*core_);
            alSourcePlay(source_);
        }
    }
    void Pause() override
    {
        std::lock_guard<std::mutex> g(mutex_);
        // Time played up to now must be charged while paused_ is still false; afterwards Reclaim
        // would move lastTick_ on without counting it.
        Reclaim();
        paused_ = true;
        if (core_->context) {
            ContextScope scope(*core_);
            alSourcePause(source_);
        }
    }
    // Drops what is still queued, unlike Pause. Detaching the queue frees the whole set of buffers
    // at once, so free_ is simply refilled.
    void Stop() override
    {
        std::lock_guard<std::mutex> g(mutex_);
        started_ = false;
        paused_ = false;
        queuedFrames_.clear();
        consumedInHead_ = 0;
        if (core_->context) {
            ContextScope scope(*core_);
            alSourceStop(source_);
            alSourcei(source_, AL_BUFFER, 0);
            free_.assign(buffers_.begin(), buffers_.end());
        }
    }
    bool IsStarted() override
    {
        std::lock_guard<std::mutex> g(mutex_);
        return started_ && !paused_;
    }
    void Finish() override
    {
        {
            std::lock_guard<std::mutex> g(mutex_);
            // From here on a render no longer waits for this voice, even if fewer frames are
            // queued than it asks for; Start clears the mark.
            finished_ = true;
        }
        std::lock_guard<std::mutex> g(core_->voicesLock);
        core_->voiceFed.notify_all();
    }

    // Takes mutex_ and, through PendingLocked, the core's lock, so the caller may hold neither.
    bool ReadyToRender(std::size_t frames) override
    {
        std::lock_guard<std::mutex> g(mutex_);
        if (!started_ || paused_ || finished_) return true;
        // What is still to be heard: a chunk the mixer has played counts no
        // more, or a render would go on over a voice run dry.
        return PendingLocked() >= std::min(frames, kChunkFrames * (chunks_ - 1));
    }

private:
    // Frames queued and not yet heard (mutex_ held).
    std::size_t PendingLocked()
    {
        // Reclaim closes its own ContextScope before returning; the scope below could not be
        // opened inside it, as the core's lock is not recursive.
        Reclaim();
        std::size_t n = 0;
        for (std::size_t f : queuedFrames_) n += f;
        std::size_t heard = consumedInHead_;
        if (core_->context && !queuedFrames_.empty()) {
            // Within the chunk playing now.
            ContextScope scope(*core_);
            ALint offset = 0;
            // The offset counts from the start of the buffers still on the source, which matches
            // queuedFrames_ once played ones are removed. Lengths 4096, 4096 and 1808 with an
            // offset of 1000 leave 9000 frames.
            alGetSourcei(source_, AL_SAMPLE_OFFSET, &offset);
            heard = static_cast<std::size_t>(std::max(offset, 0));
        }
        // The subtraction is unsigned, so the heard part is limited to the total to keep it from
        // wrapping.
        return n - std::min(n, heard);
    }
    bool HasRoom()
    {
        std::lock_guard<std::mutex> g(mutex_);
        Reclaim();
        return core_->context ? !free_.empty() : queuedFrames_.size() < chunks_;
    }
    // Gives back what was heard (mutex_ held).
    void Reclaim()
    {
        if (core_->context) {
            ContextScope scope(*core_);
            ALint processed = 0;
            alGetSourcei(source_, AL_BUFFERS_PROCESSED, &processed);
            while (processed-- > 0) {
                ALuint b = 0;
                alSourceUnqueueBuffers(source_, 1, &b);
                free_.push_back(b);
                // The length leaves together with its buffer, which keeps the two queues in step.
                if (!queuedFrames_.empty()) queuedFrames_.pop_front();
            }
            return;
        }
        // State only: the clock drains the queue while the voice plays.
        const DWORD now = GetTickCount();
        if (started_ && !paused_) {
            // The unsigned tick difference stays right when the tick counter wraps, and the 64-bit
            // product keeps long gaps from overflowing. At 44100 Hz, 100 ms add 4410 frames: a
            // head of 4096 is removed and 314 count against the next chunk.
            consumedInHead_ += static_cast<std::size_t>(static_cast<std::uint64_t>(now - lastTick_) * rate_ / 1000);
            while (!queuedFrames_.empty() && consumedInHead_ >= queuedFrames_.front()) {
                consumedInHead_ -= queuedFrames_.front();
                queuedFrames_.pop_front();
            }
            // Time that passed with nothing queued is forgotten, so a chunk that arrives later is
            // played from its start.
            if (queuedFrames_.empty()) consumedInHead_ = 0;
        }
        // Updated in a paused or stopped voice too, so idle time is never charged to the queue
        // later.
        lastTick_ = now;
    }

    // Shared ownership keeps the core and its context alive until the destructor has deleted the
    // source and buffers.
    std::shared_ptr<DeviceCore> core_;
    DWORD rate_;
    WORD channels_;
    std::size_t chunks_;
    std::mutex mutex_;
    float gain_ = 1.0f;
    bool started_ = false;
    bool paused_ = false;
    bool finished_ = false;
    ALuint source_ = 0;
    std::vector<ALuint> buffers_;
    std::deque<ALuint> free_;
    std::deque<std::size_t> queuedFrames_;
    std::size_t consumedInHead_ = 0;
    DWORD lastTick_ = 0;
};

}  // namespace

namespace {

std::unique_ptr<IStreamVoice> MakeVoice(std::shared_ptr<DeviceCore> core, DWORD rate, WORD channels, DWORD bufferedMs)
{
    // A missing device, a zero rate or more than two channels gives no voice, so callers must
    // check for null.
    if (!core || rate == 0 || (channels != 1 && channels != 2)) return nullptr;
    const std::uint64_t frames = std::uint64_t{rate} * bufferedMs / 1000;
    // Rounded up to whole chunks: 500 ms at 44100 Hz are 22050 frames, hence 6 chunks, while 50 ms
    // would need one and are raised to 4.
    const std::size_t chunks =
        std::max<std::size_t>(kMinChunks, static_cast<std::size_t>((frames + kChunkFrames - 1) / kChunkFrames));
    return std::make_unique<CStreamVoice>(std::move(core), rate, channels, chunks);
}

}  // namespace

std::unique_ptr<IStreamVoice> CreateStreamVoice(IDirectSound8* ds, DWORD rate, WORD channels, DWORD bufferedMs)
{
    return MakeVoice(CoreOf(ds), rate, channels, bufferedMs);
}

// Joins a device that is already open and does not open one itself, so the result is null when no
// such device exists.
std::unique_ptr<IStreamVoice> CreateStreamVoiceOnOpenedDevice(const std::string& description, DWORD rate, WORD channels,
                                                              DWORD bufferedMs)
{
    return MakeVoice(OpenedCore(description), rate, channels, bufferedMs);
}

}  // namespace platform::dsound
