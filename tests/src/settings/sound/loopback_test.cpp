// What the sound system makes heard, read back as samples from OpenAL Soft's
// loopback device: the generated music's tone at half the player volume,
// silence within a mix period of deactivation, the fade when music is
// switched off; the sound effects' tones, levels, pan, distance and
// head-related rendering.
#include <cmath>
#include <cstdlib>

#include "dsound/dsound.h"
#include "settings/sound/soundsystem.h"
#include "effects_fixture.h"
#include "sound_fixture.h"

namespace {

// A mix period of the loopback device.
constexpr std::size_t kPeriod = 1024;

// The share of the signal's energy at hz (left channel): near 1 for a pure
// tone of that frequency.
double ToneShare(const std::vector<std::int16_t>& stereo, double hz)
{
    double re = 0.0, im = 0.0, energy = 0.0;
    const std::size_t frames = stereo.size() / 2;
    for (std::size_t i = 0; i < frames; ++i) {
        const double s = stereo[2 * i];
        const double phase = 2.0 * M_PI * hz * static_cast<double>(i) / 44100.0;
        re += s * std::cos(phase);
        im += s * std::sin(phase);
        energy += s * s;
    }
    return energy > 0.0 ? 2.0 * (re * re + im * im) / (static_cast<double>(frames) * energy) : 0.0;
}

// The root-mean-square amplitude as a share of full scale, times sqrt 2: the
// peak amplitude of a sine.
double SineAmplitude(const std::vector<std::int16_t>& stereo)
{
    double energy = 0.0;
    for (std::size_t i = 0; i < stereo.size(); i += 2) energy += static_cast<double>(stereo[i]) * stereo[i];
    return std::sqrt(2.0 * energy / static_cast<double>(stereo.size() / 2)) / 32768.0;
}

int Peak(const std::vector<std::int16_t>& samples)
{
    int m = 0;
    for (std::int16_t s : samples) m = std::max(m, std::abs(static_cast<int>(s)));
    return m;
}

class LoopbackMusicTest : public SoundTest {
protected:
    void SetUp() override
    {
        SoundTest::SetUp();
        UseOutput(Loopback());
        ASSERT_EQ(sound.Open(nullptr, nullptr, DSSCL_PRIORITY, 44100, 2, 16), 0);
        ASSERT_EQ(sound.GetDeviceDescription(), "OpenAL Soft Loopback");
    }
    std::vector<std::int16_t> Render(std::size_t frames)
    {
        std::vector<std::int16_t> out;
        EXPECT_TRUE(platform::dsound::RenderLoopback(sound.GetDevice(), frames, out));
        return out;
    }
    // Music 12 playing at full music volume, its first mix rendered.
    void PlayTwelve()
    {
        sound.PlayBgm(12, 1.0f);
        ASSERT_TRUE(Settles(sound.GetBgmPlayer(), CSndStrPlayerEx::STATE_PLAYING));
        Render(kPeriod);
    }
    CSoundSystem sound;
};

TEST_F(LoopbackMusicTest, MusicRendersItsToneAtHalfThePlayerVolume)
{
    PlayTwelve();
    const std::vector<std::int16_t> heard = Render(8192);
    EXPECT_GT(ToneShare(heard, datagen::MusicToneHz(12)), 0.9);
    EXPECT_LT(ToneShare(heard, datagen::MusicToneHz(13)), 0.05);
    // The tone's amplitude, halved by the player.
    EXPECT_NEAR(SineAmplitude(heard), datagen::kMusicAmplitude * 0.5, 0.03);

    // A music volume of 0.5 halves it again.
    sound.SetMusicVolume(0.5f);
    Render(kPeriod);
    EXPECT_NEAR(SineAmplitude(Render(8192)), datagen::kMusicAmplitude * 0.25, 0.02);
}

TEST_F(LoopbackMusicTest, TheLoopJoinsTheMusicsEndToItsStartWithoutAGap)
{
    // The generated music lasts a second: a second and a half rendered holds
    // the seam where the library starts the file again.
    PlayTwelve();
    std::vector<std::int16_t> heard;
    for (int i = 0; i < 65; ++i) {
        const std::vector<std::int16_t> more = Render(kPeriod);
        heard.insert(heard.end(), more.begin(), more.end());
    }
    // The tone's peak (a quarter of full scale) and its steepest step from
    // one sample to the next.
    const double peak = datagen::kMusicAmplitude * 0.5 * 32768.0;
    const double steepest = peak * 2.0 * M_PI * datagen::MusicToneHz(12) / 44100.0;
    std::size_t quietRun = 0, longestQuietRun = 0;
    double biggestStep = 0.0;
    for (std::size_t i = 2; i < heard.size(); i += 2) {
        const int s = heard[i];
        quietRun = std::abs(s) < peak / 16.0 ? quietRun + 1 : 0;
        longestQuietRun = std::max(longestQuietRun, quietRun);
        biggestStep = std::max(biggestStep, std::abs(static_cast<double>(s - heard[i - 2])));
    }
    // A sine stays this close to zero for about two samples round each
    // crossing: a longer quiet run is a gap, a larger step a click.
    EXPECT_LE(longestQuietRun, 4u);
    EXPECT_LT(biggestStep, steepest * 1.5);
    EXPECT_GT(ToneShare(heard, datagen::MusicToneHz(12)), 0.9);
}

TEST_F(LoopbackMusicTest, DeactivationSilencesWithinOneMixPeriod)
{
    PlayTwelve();
    sound.OnActivateApp(FALSE);
    // The mix in flight is heard as it was; the next one ramps the level
    // down at its start and is silent from its middle on.
    Render(kPeriod);
    const std::vector<std::int16_t> next = Render(kPeriod);
    EXPECT_LE(Peak(std::vector<std::int16_t>(next.begin() + static_cast<std::ptrdiff_t>(next.size() / 2), next.end())),
              2);  // the mixer's dither
    EXPECT_LE(Peak(Render(kPeriod)), 2);
    sound.OnActivateApp(TRUE);
    Render(kPeriod);
    EXPECT_GT(ToneShare(Render(4096), datagen::MusicToneHz(12)), 0.9);
}

TEST_F(LoopbackMusicTest, MusicSwitchedOffFadesOutOverASecondAndAHalf)
{
    PlayTwelve();
    const double full = SineAmplitude(Render(4096));
    sound.EnableBgm(FALSE);
    ASSERT_TRUE(Settles(sound.GetBgmPlayer(), CSndStrPlayerEx::STATE_FADING));
    // Halfway: about half the level (the library's thread takes the time
    // on its next step).
    clock.Advance(750);
    double half = full;
    // Rendered in short periods so that the level is read close to the time.
    ASSERT_TRUE(WaitFor([&] {
        Render(kPeriod);
        half = SineAmplitude(Render(kPeriod));
        return half < full * 0.75;
    }));
    EXPECT_NEAR(half / full, 0.5, 0.1);
    // Over: silence, and the player is idle with the number kept.
    clock.Advance(750);
    ASSERT_TRUE(Settles(sound.GetBgmPlayer(), CSndStrPlayerEx::STATE_IDLE));
    Render(kPeriod);
    EXPECT_LE(Peak(Render(kPeriod)), 2);
    EXPECT_EQ(sound.GetBgmPlayer().GetCurrentNumber(), 12);
}

class LoopbackEffectsTest : public EffectsTest {
protected:
    void SetUp() override
    {
        EffectsTest::SetUp();
        UseOutput(Loopback());
        Open();
    }
    std::vector<std::int16_t> Render(std::size_t frames)
    {
        std::vector<std::int16_t> out;
        EXPECT_TRUE(platform::dsound::RenderLoopback(sound.GetDevice(), frames, out));
        return out;
    }
    // The middle of a 0.2 s sound just started: its first mix period is
    // skipped, the next 4096 frames returned, the rest rendered away.
    std::vector<std::int16_t> Heard()
    {
        sound.Update();
        Render(kPeriod);
        std::vector<std::int16_t> heard = Render(4096);
        Render(8192);
        sound.Update();
        return heard;
    }
    static std::vector<std::int16_t> Channel(const std::vector<std::int16_t>& stereo, int channel)
    {
        std::vector<std::int16_t> out;
        for (std::size_t i = static_cast<std::size_t>(channel); i < stereo.size(); i += 2) out.push_back(stereo[i]);
        return out;
    }
};

TEST_F(LoopbackEffectsTest, InterfaceSoundRendersItsToneAndHalfAtMinusSixDecibels)
{
    PlaySoundEffect(0x0600, 0);
    const std::vector<std::int16_t> full = Heard();
    EXPECT_GT(ToneShare(full, datagen::WaveToneHz(0, 0)), 0.9);
    EXPECT_LT(ToneShare(full, datagen::WaveToneHz(0, 3)), 0.05);
    PlaySoundEffect(0x0600, -602);
    const std::vector<std::int16_t> half = Heard();
    EXPECT_NEAR(SineAmplitude(half) / SineAmplitude(full), 0.5, 0.05);
    // An ADPCM sound of the same bank: its own tone.
    PlaySoundEffect(0x0602, 0);
    EXPECT_GT(ToneShare(Heard(), datagen::WaveToneHz(0, 2)), 0.9);
}

TEST_F(LoopbackEffectsTest, PanFullyRightLeavesTheLeftChannelSilent)
{
    fx().QueuePlay(0x0600, 0, 0, 4096, 10000);
    const std::vector<std::int16_t> heard = Heard();
    EXPECT_GT(Peak(Channel(heard, 1)), 4000);
    EXPECT_LE(Peak(Channel(heard, 0)), 2);
}

TEST_F(LoopbackEffectsTest, APositionedSoundBeyondItsMaximumDistanceIsSilent)
{
    LoadSeaSoundBanks(FALSE);
    SetListenerPosition(0.0f, 0.0f, 0.0f);
    // Bank 18 in slot 3: 5000 to 100000.
    PlaySoundEffect3D(0x0300, 0, 6000.0f, 0.0f, 0.0f, 0);
    EXPECT_GT(Peak(Heard()), 1000);
    PlaySoundEffect3D(0x0300, 0, 100001.0f, 0.0f, 0.0f, 0);
    EXPECT_LE(Peak(Heard()), 2);
    // The listener comes nearer: heard again.
    PlaySoundEffect3D(0x0300, 0, 100001.0f, 0.0f, 0.0f, 0);
    SetListenerPosition(50000.0f, 0.0f, 0.0f);
    EXPECT_GT(Peak(Heard()), 10);
}

TEST_F(LoopbackEffectsTest, TheHrtfSelectorSwitchesOpenAlsHeadRelatedRendering)
{
    LoadSeaSoundBanks(FALSE);
    struct Case {
        int selector;
        bool on;
    };
    for (const Case& c : {Case{2, true}, Case{0, false}, Case{3, true}, Case{0, false}}) {
        fx().Set3DAlgorithm(c.selector);
        PlaySoundEffect3D(0x0300, 0, 6000.0f, 0.0f, 0.0f, 0);
        sound.Update();
        EXPECT_EQ(platform::dsound::IsHrtfRequested(sound.GetDevice()), c.on) << c.selector;
        EXPECT_EQ(platform::dsound::IsHrtfEnabled(sound.GetDevice()), c.on) << c.selector;
    }
}

}  // namespace
