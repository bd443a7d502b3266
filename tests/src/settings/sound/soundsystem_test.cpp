// The sound system on the state-only output: device lookup by description,
// the keep-alive buffer with scripted losses, the master fade and muting.
#include "settings/sound/soundsystem.h"

#include <cstdlib>
#include <cstring>

#include "settings/sound/dsounddevice.h"
#include "sound_fixture.h"

namespace {

using platform::dsound::DeviceProfile;
using platform::dsound::SoundOutput;

SoundOutput StateDevices(std::vector<DeviceProfile> devices)
{
    SoundOutput out;
    out.devices = std::move(devices);
    return out;
}

TEST_F(SoundTest, DevicesAreFoundByTheirExactDescription)
{
    UseOutput(StateDevices({{"Speakers"}, {"USB Headset"}}));
    struct Case {
        const char* description;
        HRESULT result;
        const char* device;  // whose GUID is answered
    };
    const Case cases[] = {
        {"USB Headset", 0, "USB Headset"},    {"Speakers", 0, "Speakers"},
        {"Primary Sound Driver", 0, nullptr},  // the primary driver: all zero
        {"usb headset", 1, nullptr},           // byte for byte
        {"USB Headset ", 1, nullptr},         {"", 1, nullptr},
    };
    for (const Case& c : cases) {
        GUID guid{};
        std::memset(&guid, 0xEE, sizeof guid);
        EXPECT_EQ(FindDirectSoundDevice(c.description, &guid), c.result) << c.description;
        if (c.result == 0) {
            EXPECT_TRUE(guid == (c.device ? platform::dsound::DeviceGuid(c.device) : GUID{})) << c.description;
        }
    }
    GUID guid{};
    EXPECT_EQ(FindDirectSoundDevice(nullptr, &guid), E_POINTER);
    EXPECT_EQ(FindDirectSoundDevice("Speakers", nullptr), E_POINTER);
    DSPROPERTY_DIRECTSOUNDDEVICE_DESCRIPTION_A_DATA* record = nullptr;
    EXPECT_EQ(GetDirectSoundDeviceDescription(nullptr, nullptr), E_POINTER);

    // The device opened by its GUID has its description.
    ASSERT_EQ(FindDirectSoundDevice("USB Headset", &guid), 0);
    CSoundSystem sound;
    ASSERT_EQ(sound.Open(nullptr, &guid, DSSCL_PRIORITY, 44100, 2, 16), 0);
    EXPECT_TRUE(sound.GetDeviceId() == guid);
    EXPECT_EQ(sound.GetDeviceDescription(), "USB Headset");
    ASSERT_EQ(GetDirectSoundDeviceDescription(&sound.GetDeviceId(), &record), S_OK);
    EXPECT_STREQ(record->Description, "USB Headset");
    std::free(record);
    // Closed, both are cleared.
    EXPECT_EQ(sound.Close(), S_OK);
    EXPECT_TRUE(sound.GetDeviceId() == GUID{});
    EXPECT_EQ(sound.GetDeviceDescription(), "");
}

// The keep-alive buffer's contents: size and fill byte.
std::vector<BYTE> KeepAliveBytes(const CSoundSystem& sound)
{
    IDirectSoundBuffer* buffer = sound.GetKeepAlive().GetBuffer();
    void* p = nullptr;
    DWORD n = 0;
    if (!buffer || FAILED(buffer->Lock(0, 0, &p, &n, nullptr, nullptr, DSBLOCK_ENTIREBUFFER))) return {};
    std::vector<BYTE> bytes(static_cast<BYTE*>(p), static_cast<BYTE*>(p) + n);
    buffer->Unlock(p, n, nullptr, 0);
    return bytes;
}

TEST_F(SoundTest, KeepAliveIsAQuarterSecondOfSilenceRestoredWhenLost)
{
    struct Case {
        DWORD rate;
        WORD channels, bits;
        std::size_t bytes;
        BYTE fill;
    };
    const Case cases[] = {
        {44100, 2, 16, 44100, 0},   // 11025 blocks of 4 bytes
        {22050, 1, 8, 5512, 0x80},  // 5512 blocks of 1 byte
        {11025, 2, 8, 5512, 0x80},  // 2756 blocks of 2 bytes
    };
    for (const Case& c : cases) {
        CSoundSystem sound;
        ASSERT_EQ(sound.Open(nullptr, nullptr, DSSCL_PRIORITY, c.rate, c.channels, c.bits), 0);
        const std::vector<BYTE> bytes = KeepAliveBytes(sound);
        ASSERT_EQ(bytes.size(), c.bytes) << c.rate;
        EXPECT_EQ(std::count(bytes.begin(), bytes.end(), c.fill), static_cast<std::ptrdiff_t>(c.bytes));
        DWORD status = 0;
        sound.GetKeepAlive().GetBuffer()->GetStatus(&status);
        EXPECT_EQ(status, static_cast<DWORD>(DSBSTATUS_PLAYING | DSBSTATUS_LOOPING));
    }

    // A loss while running: the next frame restores and refills it.
    CSoundSystem sound;
    ASSERT_EQ(sound.Open(nullptr, nullptr, DSSCL_PRIORITY, 22050, 1, 8), 0);
    IDirectSoundBuffer* buffer = sound.GetKeepAlive().GetBuffer();
    void* p = nullptr;
    DWORD n = 0;
    ASSERT_EQ(buffer->Lock(0, 0, &p, &n, nullptr, nullptr, DSBLOCK_ENTIREBUFFER), DS_OK);
    std::memset(p, 0x11, n);
    buffer->Unlock(p, n, nullptr, 0);
    platform::dsound::LoseBuffers(sound.GetDevice());
    sound.Update();
    const std::vector<BYTE> bytes = KeepAliveBytes(sound);
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), 0x80), static_cast<std::ptrdiff_t>(bytes.size()));
}

TEST_F(SoundTest, LossesAtTheStartAreRetriedAtMostFiftyTimes)
{
    struct Case {
        int losses;
        HRESULT result;
        DWORD waited;  // ms of retries
    };
    // A buffer lost when made and on every restore: each try restores once
    // inside the fill, so a try uses two losses.
    const Case cases[] = {
        {1, 0, 0}, {2, 0, 10}, {4, 0, 30}, {-1, DSERR_BUFFERLOST, 49 * 10 + 100},  // and the 100 ms of closing
    };
    for (const Case& c : cases) {
        UseOutput(StateDevices({{"Card", false, 0, c.losses}}));
        CSoundSystem sound;
        const DWORD before = clock.Now();
        EXPECT_EQ(sound.Open(nullptr, nullptr, DSSCL_PRIORITY, 44100, 2, 16), c.result) << c.losses;
        EXPECT_EQ(clock.Now() - before, c.waited) << c.losses;
        EXPECT_EQ(sound.IsOpen(), c.result == 0);
    }
}

TEST_F(SoundTest, MasterFadeMovesEffectsAndMusicTogether)
{
    CSoundSystem sound;
    ASSERT_EQ(sound.Open(nullptr, nullptr, DSSCL_PRIORITY, 44100, 2, 16), 0);
    CBgmPlayer& music = sound.GetBgmPlayer();
    sound.SetMusicVolume(0.8f);
    sound.SetEffectVolume(0.6f);
    EXPECT_FLOAT_EQ(music.GetPlayerVolume(), 0.8f);
    EXPECT_FLOAT_EQ(sound.GetEffectMasterGain(), 0.6f);

    // At once to silence, then back over a second, step by step.
    sound.FadeMaster(0.0f, 0);
    EXPECT_FLOAT_EQ(music.GetPlayerVolume(), 0.0f);
    EXPECT_FLOAT_EQ(sound.GetEffectMasterGain(), 0.0f);
    sound.FadeMaster(1.0f, 1000);
    struct Step {
        DWORD advance;
        float fade;
    };
    for (const Step& s : {Step{250, 0.25f}, Step{250, 0.5f}, Step{600, 1.0f}}) {
        clock.Advance(s.advance);
        sound.Update();
        EXPECT_FLOAT_EQ(music.GetPlayerVolume(), 0.8f * s.fade);
        EXPECT_FLOAT_EQ(sound.GetEffectMasterGain(), 0.6f * s.fade);
    }
    // A volume the system already has is not applied again: the gain the
    // effect front was given meanwhile stays until the volume changes.
    sound.GetEffects().SetMasterGain(0.3f);
    sound.SetEffectVolume(0.6f);
    EXPECT_FLOAT_EQ(sound.GetEffects().GetMasterGain(), 0.3f);
    sound.SetEffectVolume(0.5f);
    EXPECT_FLOAT_EQ(sound.GetEffects().GetMasterGain(), 0.5f);
    // Without a device only the fade moves.
    CSoundSystem closed;
    closed.FadeMaster(0.0f, 100);
    clock.Advance(100);
    closed.Update();
    EXPECT_FLOAT_EQ(closed.GetMasterFade().current, 0.0f);
    EXPECT_FLOAT_EQ(closed.GetBgmPlayer().GetPlayerVolume(), 1.0f);
}

TEST_F(SoundTest, InactiveClientIsMutedWhileRequestsStillQueue)
{
    CSoundSystem sound;
    // Deactivated before the device opens: it opens muted.
    sound.OnActivateApp(FALSE);
    ASSERT_EQ(sound.Open(nullptr, nullptr, DSSCL_PRIORITY, 44100, 2, 16), 0);
    EXPECT_TRUE(sound.IsMuted());
    sound.EnableBgm(TRUE);
    EXPECT_EQ(sound.PlayBgm(12, 1.0f), 1);
    EXPECT_EQ(sound.GetBgmPlayer().GetCurrentNumber(), 12);
    ASSERT_TRUE(Settles(sound.GetBgmPlayer(), CSndStrPlayerEx::STATE_PLAYING));
    sound.OnActivateApp(TRUE);
    EXPECT_FALSE(sound.IsMuted());
}

}  // namespace
