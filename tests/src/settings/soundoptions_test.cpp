// The sound options: their defaults, what they read from and write to the
// "sound" section, and what they hand the sound system.
#include <gtest/gtest.h>

#include "settings/options.h"
#include "test_support.h"
#include "win32/profile.h"

namespace {

// Checks three directions separately: setters and getters on a fresh object, loading and saving
// through the profile functions, and Apply into the shared sound system. Tests that touch the
// profile use the fixture, whose SetUp points the profile functions at client.ini inside the
// test's own folder before the body runs. The Apply test uses the object from GetSoundSystem, so
// what one Apply leaves there is the starting state for the next.
class SoundOptionsTest : public ::testing::Test {
protected:
    void SetUp() override { platform::SetProfileFile((dir / "client.ini").string()); }
    void TearDown() override { platform::SetProfileFile(""); }
    testsupport::TempDir dir;
};

TEST(SoundOptions, DefaultsAndGains)
{
    CSoundOptions o;
    EXPECT_TRUE(o.IsMusicAvailable());
    EXPECT_TRUE(o.IsEffectsAvailable());
    EXPECT_EQ(o.GetMusicMute(), 0);
    EXPECT_EQ(o.GetEffectsMute(), 0);
    EXPECT_EQ(o.GetMusicVolume(), 13u);
    EXPECT_EQ(o.GetEffectsVolume(), 13u);
    EXPECT_EQ(o.GetMovieSetting(), 1);
    EXPECT_EQ(o.GetLocSoftware(), 0);
    EXPECT_EQ(o.Get3dAlgorithm(), 1);
    EXPECT_TRUE(o.GetDeviceName().empty());
    // Volumes are steps out of 20: the default 13 gives 13 / 20 = 0.65, and step 20 gives full
    // gain.
    EXPECT_FLOAT_EQ(o.GetMusicGain(), 0.65f);
    EXPECT_FLOAT_EQ(CSoundOptions::StepToGain(20), 1.0f);
    // SetDefaults puts back the numbers only.
    o.SetMusicVolume(2);
    o.SetEffectsMute(1);
    // Cleared so that the last check has something to show: after SetDefaults the flag reads TRUE
    // again, like a new object's.
    o.SetMusicAvailable(FALSE);
    o.SetDefaults();
    EXPECT_EQ(o.GetMusicVolume(), 13u);
    EXPECT_EQ(o.GetEffectsMute(), 0);
    EXPECT_TRUE(o.IsMusicAvailable());
}

TEST_F(SoundOptionsTest, LoadKeepsWhatIsMissingAndTrimsTheDeviceName)
{
    CSoundOptions empty;
    empty.Load("sound");
    EXPECT_EQ(empty.GetMusicVolume(), 13u);
    EXPECT_EQ(empty.Get3dAlgorithm(), 1);
    EXPECT_EQ(empty.GetMovieSetting(), 1);

    WriteProfileIntA("sound", "se", 20);
    WriteProfileIntA("sound", "se_mute", 1);
    WriteProfileIntA("sound", "bgm", 0);
    WriteProfileIntA("sound", "movie_set", 0);
    // Blanks and the tab go at both ends, while the space inside the name stays.
    WriteProfileStringA("sound", "device_name", "  Card 1\t");
    WriteProfileIntA("sound", "se_3d_algo", 4);
    CSoundOptions o;
    o.Load("sound");
    EXPECT_EQ(o.GetEffectsVolume(), 20u);
    EXPECT_EQ(o.GetEffectsMute(), 1);
    EXPECT_EQ(o.GetMusicVolume(), 0u);
    EXPECT_EQ(o.GetMusicMute(), 0);
    EXPECT_EQ(o.GetMovieSetting(), 0);
    EXPECT_EQ(o.GetDeviceName(), "Card 1");
    EXPECT_EQ(o.GetLocSoftware(), 0);
    EXPECT_EQ(o.Get3dAlgorithm(), 4);

    // The object still holds "Card 1" from the first Load, so a value of blanks replaces the old
    // name instead of keeping it.
    WriteProfileStringA("sound", "device_name", "   ");
    o.Load("sound");
    EXPECT_TRUE(o.GetDeviceName().empty());
}

TEST_F(SoundOptionsTest, SaveWritesTheVolumesMutesAndMovieSwitchOnly)
{
    CSoundOptions o;
    o.SetMusicVolume(7);
    o.SetEffectsMute(1);
    o.Save("sound");
    // The default -1 tells a missing key from a stored one: it would come back as the largest
    // UINT, not as 7.
    EXPECT_EQ(GetProfileIntA("sound", "bgm", -1), 7u);
    EXPECT_EQ(GetProfileIntA("sound", "se", -1), 13u);
    EXPECT_EQ(GetProfileIntA("sound", "se_mute", -1), 1u);
    EXPECT_EQ(GetProfileIntA("sound", "bgm_mute", -1), 0u);
    EXPECT_EQ(GetProfileIntA("sound", "movie_set", -1), 1u);
    for (const char* key : {"device_name", "se_loc_software", "se_3d_algo"})
        EXPECT_EQ(GetProfileStringA("sound", key, "none"), "none") << key;
}

TEST(SoundOptions, ApplySwitchesAndSetsTheVolumesWhileAvailable)
{
    CSoundSystem& sound = GetSoundSystem();
    CSoundOptions o;
    o.SetMusicVolume(0);  // a step of 0 is off, like the mute
    o.SetEffectsMute(1);
    o.SetEffectsVolume(20);
    o.Apply();
    EXPECT_FALSE(sound.IsMusicOn());
    EXPECT_FLOAT_EQ(sound.GetMusicVolume(), 0.0f);
    EXPECT_FALSE(sound.AreEffectsOn());
    // The mute turns the switch off but does not hold back the volume: step 20 still arrives as
    // 1.0.
    EXPECT_FLOAT_EQ(sound.GetEffectVolume(), 1.0f);
    EXPECT_EQ(sound.GetEffectsFade(), 1500u);

    // Without a device nothing reaches the sound system.
    o.SetDefaults();
    // The defaults would switch both on, so the switches staying off shows that Apply passed
    // nothing.
    o.SetMusicAvailable(FALSE);
    o.SetEffectsAvailable(FALSE);
    o.Apply();
    EXPECT_FALSE(sound.IsMusicOn());
    EXPECT_FALSE(sound.AreEffectsOn());
    o.SetMusicAvailable(TRUE);
    o.SetEffectsAvailable(TRUE);
    o.Apply();
    EXPECT_TRUE(sound.IsMusicOn());
    EXPECT_TRUE(sound.AreEffectsOn());
    EXPECT_FLOAT_EQ(sound.GetMusicVolume(), 0.65f);
}

}  // namespace
