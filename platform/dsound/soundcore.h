// Inside the sound family: the state an opened device shares with its
// buffers and voices.
#pragma once

#include <AL/al.h>
#include <AL/alc.h>

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "dsound/dsound.h"

namespace platform::dsound {

// What a loopback render waits for of a voice.
class StreamVoiceState {
public:
    virtual ~StreamVoiceState() = default;
    // True when the voice is not started, has the frames queued or will get
    // no more.
    virtual bool ReadyToRender(std::size_t frames) = 0;
};

struct DeviceCore {
    ~DeviceCore();
    // Opens the OpenAL device (the default one for an empty description).
    bool Open(const SoundOutput& output, const std::string& description);
    // Takes one scripted loss: true when the buffer is lost.
    bool TakeLoss();
    // Mixes frames of 16-bit stereo into out (loopback only).
    void Render(std::size_t frames, std::vector<std::int16_t>& out);

    SoundOutput::Kind kind = SoundOutput::Kind::State;
    DWORD rate = 44100;
    DeviceProfile profile;
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    // Guards every OpenAL call on the device.
    std::mutex lock;

    std::mutex buffersLock;
    std::vector<void*> buffers;
    int losses = 0;

    // The listener as committed, and what a deferred call set since.
    DS3DLISTENER listener{};
    DS3DLISTENER pendingListener{};
    bool listenerPending = false;
    // Head-related rendering: -1 never asked, 0 asked off, 1 asked on.
    int hrtfRequested = -1;
    // Asks OpenAL for head-related rendering on or off (the caller holds
    // the lock).
    void RequestHrtf(bool on);
    // The listener's values in OpenAL (the caller holds the lock).
    void ApplyListener();

    // Voices a loopback render waits for; voiceFed is signalled when a voice
    // queues, voiceRoom after every render.
    std::mutex voicesLock;
    std::vector<StreamVoiceState*> voices;
    std::condition_variable voiceFed;
    std::condition_variable voiceRoom;

private:
    void RenderClocked();
    void StartWav();
    void FinishWav();

    std::thread renderThread;
    std::mutex renderLock;
    std::condition_variable renderWake;
    bool renderQuit = false;
    std::FILE* captureFile = nullptr;
    std::uint64_t capturedFrames = 0;
};

// The device's OpenAL context made current on this thread, with the
// device's lock held.
class ContextScope {
public:
    explicit ContextScope(DeviceCore& core);
    ~ContextScope();
    ContextScope(const ContextScope&) = delete;
    ContextScope& operator=(const ContextScope&) = delete;

private:
    std::lock_guard<std::mutex> lock_;
};

// The core of a device object; null for another object or none.
std::shared_ptr<DeviceCore> CoreOf(IDirectSound8* ds);
// The core of a device of that description that a device object has open;
// null when none has.
std::shared_ptr<DeviceCore> OpenedCore(const std::string& description);

}  // namespace platform::dsound
