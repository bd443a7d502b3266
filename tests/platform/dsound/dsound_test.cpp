// The DirectSound stand-in: devices and their ids, the description property,
// buffers with scripted losses and shared memory, and sound read back from
// OpenAL Soft's loopback device.
#include "dsound/dsound.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "backend/backend.h"
#include "win32/module.h"

namespace {

using platform::dsound::DeviceProfile;
using platform::dsound::SoundOutput;

// The order of the list matters to callers: the tests expect the first entry to act as the default
// device, the one a null GUID, an all-zero GUID or an empty description selects.
SoundOutput StateDevices(std::vector<DeviceProfile> devices)
{
    SoundOutput out;
    out.kind = SoundOutput::Kind::State;
    out.devices = std::move(devices);
    return out;
}

// What one callback reported. When hasGuid is false, guid is only a zero filler and must not be
// compared with a device's id.
struct Enumerated {
    bool hasGuid;
    GUID guid;
    std::string description;
};

// Collects the callbacks in the order they arrive. The lambda captures nothing, because it has to
// convert to a plain function pointer, so the vector travels through the context argument instead.
// The enumerator's own result is dropped; a failed run shows up as a list of the wrong length.
std::vector<Enumerated> Enumerate(PFN_DirectSoundEnumerateA enumerate)
{
    std::vector<Enumerated> seen;
    enumerate(
        [](GUID* guid, LPCSTR description, LPCSTR, LPVOID context) -> BOOL {
            static_cast<std::vector<Enumerated>*>(context)->push_back(
                {guid != nullptr, guid ? *guid : GUID{}, description});
            // TRUE asks for the next device; FALSE would end the enumeration after the first
            // entry.
            return TRUE;
        },
        &seen);
    return seen;
}

// Derives the block alignment and byte rate so that they cannot disagree with the other fields.
// Pcm(1, 44100, 16) gives an alignment of 2 and 88200 bytes per second; Pcm(1, 22050, 8) gives 1
// and 22050.
WAVEFORMATEX Pcm(WORD channels, DWORD rate, WORD bits)
{
    const WORD align = static_cast<WORD>(channels * bits / 8);
    return WAVEFORMATEX{WAVE_FORMAT_PCM, channels, rate, rate * align, align, bits, 0};
}

TEST(DirectSoundDevices, EnumerationIdsAndDescriptionProperty)
{
    platform::ScopedBackendChange change([](platform::Backend& b) {
        b.soundOutput = StateDevices({{"Speakers A"}, {"Headset B"}});
    });
    platform::dsound::RegisterSoundModules();
    HMODULE lib = LoadLibraryA("dsound.dll");
    ASSERT_NE(lib, nullptr);
    auto enumerate = reinterpret_cast<PFN_DirectSoundEnumerateA>(GetProcAddress(lib, "DirectSoundEnumerateA"));
    auto getId = reinterpret_cast<PFN_GetDeviceID>(GetProcAddress(lib, "GetDeviceID"));
    auto classObject = reinterpret_cast<PFN_DllGetClassObject>(GetProcAddress(lib, "DllGetClassObject"));
    ASSERT_TRUE(enumerate && getId && classObject);

    // The primary driver first, without GUID; then each device with the hash
    // of its description.
    const std::vector<Enumerated> seen = Enumerate(enumerate);
    // The primary driver plus the two configured devices. A fatal check, since the lines below
    // index all three entries.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_FALSE(seen[0].hasGuid);
    EXPECT_EQ(seen[0].description, "Primary Sound Driver");
    EXPECT_EQ(seen[1].description, "Speakers A");
    EXPECT_EQ(seen[2].description, "Headset B");
    EXPECT_TRUE(seen[1].hasGuid && seen[2].hasGuid);
    EXPECT_FALSE(seen[1].guid == seen[2].guid);
    EXPECT_TRUE(seen[1].guid == platform::dsound::DeviceGuid("Speakers A"));

    // The default device's id is the first device's.
    GUID id{};
    EXPECT_EQ(getId(nullptr, &id), DS_OK);
    EXPECT_TRUE(id == seen[1].guid);

    // Property 5 through the private class: a 40-byte record first, then
    // again with the size it asks for.
    IClassFactory* factory = nullptr;
    ASSERT_EQ(classObject(CLSID_DirectSoundPrivate, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
    IKsPropertySet* props = nullptr;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IKsPropertySet, reinterpret_cast<void**>(&props)), S_OK);
    // The property set holds its own reference, so the factory can go as soon as the instance
    // exists.
    factory->Release();
    struct Case {
        GUID asked;
        const char* description;
    };
    // The zero GUID in the second case stands for the default device, so it has to yield the first
    // device's description.
    const Case cases[] = {{seen[2].guid, "Headset B"}, {GUID{}, "Speakers A"}};
    for (const Case& c : cases) {
        std::vector<BYTE> record(40, 0);
        // The device asked about goes into the record itself, at byte 8, and not into the instance
        // arguments, which stay null and 0.
        std::memcpy(record.data() + 8, &c.asked, sizeof(GUID));
        ULONG returned = 0;
        ASSERT_EQ(props->Get(DSPROPSETID_DirectSoundDevice, DSPROPERTY_DIRECTSOUNDDEVICE_DESCRIPTION_A, nullptr, 0,
                             record.data(), 40, &returned),
                  S_OK);
        ASSERT_GT(returned, 40u);
        // Growing the vector keeps the first 40 bytes, so the GUID at byte 8 is still there for
        // the second call. It may also move the storage, which is why the typed pointer is taken
        // only after this.
        record.resize(returned);
        ASSERT_EQ(props->Get(DSPROPSETID_DirectSoundDevice, DSPROPERTY_DIRECTSOUNDDEVICE_DESCRIPTION_A, nullptr, 0,
                             record.data(), returned, &returned),
                  S_OK);
        const auto* data = reinterpret_cast<const DSPROPERTY_DIRECTSOUNDDEVICE_DESCRIPTION_A_DATA*>(record.data());
        EXPECT_STREQ(data->Description, c.description);
    }
    // A GUID of no device has no description.
    std::vector<BYTE> record(40, 0xAB);
    ULONG returned = 0;
    // The 0xAB fill covers the GUID at byte 8 too, so this asks for a device that was not
    // configured.
    EXPECT_EQ(props->Get(DSPROPSETID_DirectSoundDevice, 5, nullptr, 0, record.data(), 40, &returned), E_FAIL);
    // Released before FreeLibrary, because a COM object must not outlive the module that serves
    // it.
    props->Release();
    FreeLibrary(lib);
}

TEST(DirectSoundDevices, ProfilesSetCapabilitiesAndUnknownDevicesFail)
{
    platform::ScopedBackendChange change([](platform::Backend& b) {
        // The second field marks a device as emulated and the third lists capability flags to take
        // away: "Mono" loses DSCAPS_PRIMARYSTEREO but keeps 16-bit primary support.
        b.soundOutput = StateDevices({{"Good"}, {"Emulated", true}, {"Mono", false, DSCAPS_PRIMARYSTEREO}});
    });
    // Masks over the capability flags: every bit of present must be set and every bit of absent
    // clear. An absent of 0 checks nothing.
    struct Case {
        const char* device;
        DWORD present;
        DWORD absent;
    };
    const Case cases[] = {
        {"Good", DSCAPS_PRIMARYSTEREO | DSCAPS_PRIMARY16BIT | DSCAPS_SECONDARY16BIT, DSCAPS_EMULDRIVER},
        {"Emulated", DSCAPS_EMULDRIVER, 0},
        {"Mono", DSCAPS_PRIMARY16BIT, DSCAPS_PRIMARYSTEREO},
    };
    for (const Case& c : cases) {
        const GUID guid = platform::dsound::DeviceGuid(c.device);
        IDirectSound8* ds = nullptr;
        ASSERT_EQ(DirectSoundCreate8(&guid, &ds, nullptr), DS_OK) << c.device;
        DSCAPS caps{};
        // DirectSound reads the size to tell which structure it was given, so it is set before
        // GetCaps.
        caps.dwSize = sizeof(DSCAPS);
        ASSERT_EQ(ds->GetCaps(&caps), DS_OK);
        EXPECT_EQ(caps.dwFlags & c.present, c.present) << c.device;
        EXPECT_EQ(caps.dwFlags & c.absent, 0u) << c.device;
        EXPECT_EQ(platform::dsound::OpenedDeviceDescription(ds), c.device);
        ds->Release();
    }
    // A well-formed id computed from a description that is not in the list, so the failure comes
    // from the lookup and not from a malformed GUID.
    const GUID none = platform::dsound::DeviceGuid("Not here");
    IDirectSound8* ds = nullptr;
    EXPECT_EQ(DirectSoundCreate8(&none, &ds, nullptr), DSERR_NODRIVER);
    EXPECT_EQ(ds, nullptr);
}

TEST(DirectSoundBuffers, LossesRestoreAndDuplicatesShareSamples)
{
    platform::ScopedBackendChange change([](platform::Backend& b) {
        // The last field is the number of scripted losses. With 2, the first two attempts to lock
        // meet a lost buffer, one before each Restore, and the third succeeds.
        b.soundOutput = StateDevices({{"Lossy", false, 0, 2}});
    });
    IDirectSound8* ds = nullptr;
    ASSERT_EQ(DirectSoundCreate8(nullptr, &ds, nullptr), DS_OK);
    WAVEFORMATEX format = Pcm(1, 22050, 8);
    DSBUFFERDESC desc{sizeof(DSBUFFERDESC), DSBCAPS_LOCSOFTWARE, 1000, 0, &format, {}};
    IDirectSoundBuffer* buffer = nullptr;
    ASSERT_EQ(ds->CreateSoundBuffer(&desc, &buffer, nullptr), DS_OK);

    // Created lost, lost again after the first restore, then usable.
    void* p = nullptr;
    DWORD n = 0;
    DWORD status = 0;
    // DSBLOCK_ENTIREBUFFER makes Lock ignore the byte count, so the 0 here still means all 1000
    // bytes once the buffer is usable.
    EXPECT_EQ(buffer->Lock(0, 0, &p, &n, nullptr, nullptr, DSBLOCK_ENTIREBUFFER), DSERR_BUFFERLOST);
    EXPECT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DSERR_BUFFERLOST);
    ASSERT_EQ(buffer->GetStatus(&status), DS_OK);
    EXPECT_EQ(status, static_cast<DWORD>(DSBSTATUS_BUFFERLOST));
    // Restore reports success even though the next Lock finds the buffer lost again, so a caller
    // has to retry the lock and not rely on this result.
    EXPECT_EQ(buffer->Restore(), DS_OK);
    EXPECT_EQ(buffer->Lock(0, 0, &p, &n, nullptr, nullptr, DSBLOCK_ENTIREBUFFER), DSERR_BUFFERLOST);
    EXPECT_EQ(buffer->Restore(), DS_OK);
    ASSERT_EQ(buffer->Lock(0, 0, &p, &n, nullptr, nullptr, DSBLOCK_ENTIREBUFFER), DS_OK);
    ASSERT_EQ(n, 1000u);
    EXPECT_EQ(static_cast<BYTE*>(p)[0], 0x80);  // 8-bit silence
    std::memset(p, 0x11, n);
    EXPECT_EQ(buffer->Unlock(p, n, nullptr, 0), DS_OK);

    // A duplicate sees the same samples.
    IDirectSoundBuffer* twin = nullptr;
    ASSERT_EQ(ds->DuplicateSoundBuffer(buffer, &twin), DS_OK);
    void* q = nullptr;
    DWORD m = 0;
    // The twin locks at the first attempt, so the scripted losses are not replayed for a
    // duplicate. Byte 10 lies inside the range filled with 0x11 through the first buffer.
    ASSERT_EQ(twin->Lock(10, 5, &q, &m, nullptr, nullptr, 0), DS_OK);
    EXPECT_EQ(static_cast<BYTE*>(q)[0], 0x11);
    twin->Unlock(q, m, nullptr, 0);

    // Playing looping until stopped; a forced loss shows in the status.
    ASSERT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    ASSERT_EQ(buffer->GetStatus(&status), DS_OK);
    EXPECT_EQ(status, static_cast<DWORD>(DSBSTATUS_PLAYING | DSBSTATUS_LOOPING));
    // The loss is forced through the device, not through one buffer. The scripted losses are used
    // up by now, so a single Restore is enough to clear the flag.
    platform::dsound::LoseBuffers(ds);
    ASSERT_EQ(buffer->GetStatus(&status), DS_OK);
    EXPECT_EQ(status & DSBSTATUS_BUFFERLOST, static_cast<DWORD>(DSBSTATUS_BUFFERLOST));
    EXPECT_EQ(buffer->Restore(), DS_OK);
    ASSERT_EQ(buffer->GetStatus(&status), DS_OK);
    EXPECT_EQ(status & DSBSTATUS_BUFFERLOST, 0u);
    twin->Release();
    buffer->Release();
    ds->Release();
}

// The energy of a tone of hz in 16-bit stereo samples (left channel), by a
// single-bin DFT, relative to the signal's energy: near 1 for a pure tone.
double ToneShare(const std::vector<std::int16_t>& stereo, double hz, double rate)
{
    double re = 0.0, im = 0.0, energy = 0.0;
    const std::size_t frames = stereo.size() / 2;
    for (std::size_t i = 0; i < frames; ++i) {
        const double s = stereo[2 * i];
        re += s * std::cos(2.0 * M_PI * hz * static_cast<double>(i) / rate);
        im += s * std::sin(2.0 * M_PI * hz * static_cast<double>(i) / rate);
        energy += s * s;
    }
    // Silence has no energy to compare with and would divide by zero below.
    if (energy <= 0.0) return 0.0;
    // The factor 2 scales a pure tone to 1. For amplitude A over N frames of whole cycles, re is
    // 0, im is A*N/2 and energy is A*A*N/2, so the quotient is 2*(A*A*N*N/4) / (N*A*A*N/2) = 1.
    return 2.0 * (re * re + im * im) / (static_cast<double>(frames) * energy);
}

TEST(DirectSoundLoopback, BufferAndVoiceAreHeardAtTheirLevels)
{
    SoundOutput out;
    out.kind = SoundOutput::Kind::Loopback;
    out.clocked = false;
    platform::ScopedBackendChange change([&](platform::Backend& b) { b.soundOutput = out; });
    IDirectSound8* ds = nullptr;
    ASSERT_EQ(DirectSoundCreate8(nullptr, &ds, nullptr), DS_OK);
    EXPECT_EQ(platform::dsound::OpenedDeviceDescription(ds), "OpenAL Soft Loopback");

    // A looping 1 kHz mono buffer at full level.
    WAVEFORMATEX format = Pcm(1, 44100, 16);
    // One second of 16-bit mono, 88200 bytes. It holds exactly 1000 cycles of the tone, so the
    // loop joins without a click. DSBCAPS_CTRLVOLUME is needed for the SetVolume call later.
    DSBUFFERDESC desc{sizeof(DSBUFFERDESC), DSBCAPS_CTRLVOLUME, 44100 * 2, 0, &format, {}};
    IDirectSoundBuffer* buffer = nullptr;
    ASSERT_EQ(ds->CreateSoundBuffer(&desc, &buffer, nullptr), DS_OK);
    void* p = nullptr;
    DWORD n = 0;
    ASSERT_EQ(buffer->Lock(0, 0, &p, &n, nullptr, nullptr, DSBLOCK_ENTIREBUFFER), DS_OK);
    auto* s = static_cast<std::int16_t*>(p);
    for (DWORD i = 0; i < n / 2; ++i)
        s[i] = static_cast<std::int16_t>(8000.0 * std::sin(2.0 * M_PI * 1000.0 * i / 44100.0));
    buffer->Unlock(p, n, nullptr, 0);
    std::vector<std::int16_t> silent, loud, quiet;
    // Rendered before Play to give the level of silence. Each render is 4410 frames, a tenth of a
    // second or 100 whole cycles of 1 kHz, which suits the single-bin measurement.
    ASSERT_TRUE(platform::dsound::RenderLoopback(ds, 4410, silent));
    ASSERT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    ASSERT_TRUE(platform::dsound::RenderLoopback(ds, 4410, loud));
    buffer->SetVolume(-600);  // -6 dB: about half the amplitude
    ASSERT_TRUE(platform::dsound::RenderLoopback(ds, 4410, quiet));
    // The peak of the second half (a level change ramps over the first mix).
    auto peak = [](const std::vector<std::int16_t>& v) {
        int m = 0;
        // The samples are widened to int before abs, so that -32768 has a positive counterpart.
        for (std::size_t i = v.size() / 2; i < v.size(); ++i) m = std::max(m, std::abs(static_cast<int>(v[i])));
        return m;
    };
    EXPECT_LE(peak(silent), 2);  // the mixer's dither
    EXPECT_GT(ToneShare(loud, 1000.0, 44100.0), 0.9);
    const double ratio = static_cast<double>(peak(quiet)) / peak(loud);
    // Volume counts hundredths of a decibel, so -600 gives 10^(-0.3), about 0.501.
    EXPECT_NEAR(ratio, std::pow(10.0, -600.0 / 2000.0), 0.05);
    // The buffer is still looping; released here, it cannot mix its 1 kHz tone into the voice's
    // measurement.
    buffer->Release();

    // A stream voice of 500 Hz, queued then rendered.
    auto voice = platform::dsound::CreateStreamVoice(ds, 22050, 2);
    ASSERT_NE(voice, nullptr);
    std::vector<std::int16_t> tone(std::size_t{2} * 8192);
    for (std::size_t i = 0; i < 8192; ++i)
        tone[2 * i] = tone[2 * i + 1] =
            static_cast<std::int16_t>(8000.0 * std::sin(2.0 * M_PI * 500.0 * static_cast<double>(i) / 22050.0));
    // Queue counts frames, not samples: 8192 stereo frames are 16384 values.
    EXPECT_EQ(voice->Queue(tone.data(), 8192), 8192u);
    voice->Start();
    voice->SetGain(0.5f);
    std::vector<std::int16_t> heard;
    // 8192 output frames at 44100 Hz last about 0.19 s and use up roughly 4096 of the voice's
    // frames at 22050 Hz, so the queue does not run dry.
    ASSERT_TRUE(platform::dsound::RenderLoopback(ds, 8192, heard));
    // The rate is that of the rendered output, not the voice's 22050 Hz; a voice played without
    // resampling would land on another frequency.
    EXPECT_GT(ToneShare(heard, 500.0, 44100.0), 0.9);
    // Amplitude 8000 at gain 0.5 gives 4000, with a tenth allowed either way.
    EXPECT_NEAR(peak(heard), 4000, 400);
    // The voice goes before the device it plays on.
    voice.reset();
    ds->Release();
}

// A voice on the opened device of a description (the movies' sound) exists
// only while a device object has that device open; no description names the
// default device.
TEST(DirectSoundDevices, VoicesOnTheOpenedDeviceFollowWhatIsOpen)
{
    platform::ScopedBackendChange change([&](platform::Backend& b) {
        b.soundOutput = StateDevices({{"Alpha Speakers"}, {"Beta Headset"}});
    });
    // Only whether a voice could be made matters; it is not kept beyond the comparison.
    auto voiceOn = [](const char* description) {
        return platform::dsound::CreateStreamVoiceOnOpenedDevice(description, 44100, 2) != nullptr;
    };
    EXPECT_FALSE(voiceOn("Beta Headset"));
    const GUID beta = platform::dsound::DeviceGuid("Beta Headset");
    IDirectSound8* ds = nullptr;
    ASSERT_EQ(DirectSoundCreate8(&beta, &ds, nullptr), DS_OK);
    struct Case {
        const char* description;
        bool voice;
    };
    // With only Beta open, a configured but unopened device gets no voice, and neither does the
    // empty description: it means Alpha, not whichever device happens to be open.
    for (const Case c : {Case{"Beta Headset", true}, Case{"Alpha Speakers", false}, Case{"", false}})
        EXPECT_EQ(voiceOn(c.description), c.voice) << c.description;
    IDirectSound8* standard = nullptr;
    ASSERT_EQ(DirectSoundCreate8(nullptr, &standard, nullptr), DS_OK);
    EXPECT_TRUE(voiceOn(""));  // the default device is the first, Alpha
    standard->Release();
    ds->Release();
    // With both device objects released, the names that worked a moment ago are refused again.
    EXPECT_FALSE(voiceOn("Beta Headset"));
    EXPECT_FALSE(voiceOn(""));
}

}  // namespace
