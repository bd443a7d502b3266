// The stream library binding and the music player on the state-only output:
// what reaches the library, when the worker swaps players, the music file
// chosen by number.
#include "settings/sound/bgmplayer.h"

#include <cstring>

#include "dsound/vsndstr.h"
#include "settings/sound/sndstrplayer.h"
#include "sound_fixture.h"
#include "win32/fileapi.h"
#include "win32/module.h"

namespace {

using platform::dsound::STREAM_FADING;
using platform::dsound::STREAM_PLAYING;
using platform::dsound::STREAM_PREPARING;

class StreamLibraryTest : public SoundTest {
protected:
    void SetUp() override
    {
        SoundTest::SetUp();
        ASSERT_EQ(DirectSoundCreate8(nullptr, &device, nullptr), DS_OK);
    }
    void TearDown() override
    {
        if (device) device->Release();
        // The process's own library again, whatever a test registered.
        platform::RegisterModule(platform::dsound::StreamLibraryDefinition(257, 24));
    }
    IDirectSound8* device = nullptr;
};

TEST_F(StreamLibraryTest, OldLibrariesSkipTheirMissingOrdinalsAndGapsFailTheLoad)
{
    static constexpr DWORD kParameters[3] = {12, 0x100000, 15};
    // A version-256 library has 19 entries: muting and the overall volume
    // do nothing, ordinal 20 answers 0.
    platform::RegisterModule(platform::dsound::StreamLibraryDefinition(256, 19));
    {
        CSndStrPlayer player;
        // Without an instance every call is refused.
        EXPECT_EQ(player.Create(device, kParameters), CO_E_NOTINITIALIZED);
        ASSERT_TRUE(player.Load("VSndStr.dll"));
        EXPECT_EQ(player.GetEntryCount(), 19);
        EXPECT_EQ(player.Stop(0), CO_E_NOTINITIALIZED);
        EXPECT_EQ(player.SetMuted(TRUE), CO_E_NOTINITIALIZED);
        EXPECT_EQ(player.GetStatus(), 0u);
        EXPECT_EQ(player.Create(nullptr, kParameters), E_INVALIDARG);
        ASSERT_EQ(player.Create(device, kParameters), S_OK);
        EXPECT_EQ(player.Create(device, kParameters), 1);  // one instance
        EXPECT_EQ(player.SetOption(0, 16), 0);
        EXPECT_EQ(player.SetMuted(TRUE), E_NOINTERFACE);
        EXPECT_EQ(player.SetOverallVolume(0.5f), E_NOINTERFACE);
        EXPECT_EQ(player.Destroy(), S_OK);
        EXPECT_EQ(player.Destroy(), 1);
    }
    {
        // The sound system opens on it; its music volume reaches no library
        // call and fails nothing.
        CSoundSystem sound;
        ASSERT_EQ(sound.Open(nullptr, nullptr, DSSCL_PRIORITY, 44100, 2, 16), 0);
        sound.SetMusicVolume(0.5f);
        sound.Update();
        EXPECT_TRUE(sound.IsOpen());
        EXPECT_EQ(sound.Close(), S_OK);
    }
    // A library whose table misses one ordinal loads nothing, and the pair
    // does not open.
    platform::ModuleDefinition gap = platform::dsound::StreamLibraryDefinition(257, 24);
    gap.exports.erase(gap.exports.begin() + 11);  // ordinal 12
    platform::RegisterModule(gap);
    CSndStrPlayer player;
    EXPECT_FALSE(player.Load("VSndStr.dll"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
    EXPECT_FALSE(player.IsLoaded());
    CBgmPlayer music;
    EXPECT_LT(music.Start(device, DSBCAPS_GLOBALFOCUS), 0);
    EXPECT_FALSE(music.IsOpen());
    // The sound system's open fails with its music: no device stays open,
    // neither the configured one nor the default.
    CSoundSystem sound;
    ASSERT_FALSE(platform::dsound::DeviceDescriptions().empty());
    const GUID named = platform::dsound::DeviceGuid(platform::dsound::DeviceDescriptions().front());
    for (const GUID* id : {&named, static_cast<const GUID*>(nullptr)}) {
        EXPECT_LT(sound.Open(nullptr, id, DSSCL_PRIORITY, 44100, 2, 16), 0);
        EXPECT_FALSE(sound.IsOpen());
        EXPECT_EQ(sound.GetDevice(), nullptr);
        EXPECT_FALSE(sound.GetBgmPlayer().IsOpen());
        EXPECT_FALSE(sound.GetEffects().IsStarted());
        EXPECT_EQ(sound.GetKeepAlive().GetBuffer(), nullptr);
    }
}

TEST_F(StreamLibraryTest, FileNamesOfThePlatformsLengthAreHeld)
{
    CSndStrPlayerEx pair;
    static constexpr DWORD kParameters[3] = {12, 0x100000, 15};
    // Closed, requests do nothing.
    EXPECT_EQ(pair.RequestPlay("x", 0, 0, 0, -1, 1.0f, 0, 0.0f), 1);
    ASSERT_EQ(pair.Open(device, kParameters, DSBCAPS_GLOBALFOCUS), S_OK);
    // A deep program folder: far more than 260 characters.
    const std::string deep = "\\" + std::string(300, 'd') + "\\0006\\000012.bin";
    struct Case {
        std::string name;
        DWORD flags;
        HRESULT result;
    };
    const Case cases[] = {
        {deep, 0, 0},
        {std::string(CSndStrPlayerEx::kFileNameLength, 'x'), 0, E_INVALIDARG},
        {"a", CSndStrPlayerEx::NAME_BY_POINTER_A | CSndStrPlayerEx::NAME_BY_POINTER_B, E_INVALIDARG},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pair.RequestPlay(c.name.c_str(), 0, 0, c.flags, -1, 1.0f, 0, 0.0f), c.result) << c.name.size();
        if (c.result == 0) {
            EXPECT_EQ(std::string(pair.GetFileName()), c.name);
        }
    }
    EXPECT_EQ(pair.RequestPlay(nullptr, 0, 0, 0, -1, 1.0f, 0, 0.0f), E_INVALIDARG);
    EXPECT_EQ(pair.Close(), S_OK);
    EXPECT_FALSE(pair.IsOpen());
}

class MusicTest : public StreamLibraryTest {
protected:
    void SetUp() override
    {
        StreamLibraryTest::SetUp();
        ASSERT_EQ(music.Start(device, DSBCAPS_GLOBALFOCUS), S_OK);
    }
    void TearDown() override
    {
        music.Close();
        StreamLibraryTest::TearDown();
    }
    DWORD Status(int player) { return music.GetPlayer(player).GetStatus(); }
    CBgmPlayer music;
};

TEST_F(MusicTest, NumbersChooseTheirFilesAndRepeatsAreIgnored)
{
    // Music 12 is the program folder's 0006\000012.bin.
    EXPECT_EQ(music.Play(12, 1.0f, 0, FALSE), 1);
    ASSERT_TRUE(Settles(music, CSndStrPlayerEx::STATE_PLAYING));
    EXPECT_EQ(platform::ResolvePath(music.GetFileName()), (dir / "0006" / "000012.bin").string());
    EXPECT_TRUE(Status(0) & STREAM_PLAYING);
    const DWORD stops = music.GetStopRequestCount();

    // The same number and volume asks nothing; another volume fades over
    // 2000 ms.
    EXPECT_EQ(music.Play(12, 1.0f, 0, FALSE), 1);
    EXPECT_EQ(music.GetRequests(), 0u);
    EXPECT_EQ(music.GetStopRequestCount(), stops);
    music.Play(12, 0.5f, 0, FALSE);
    ASSERT_TRUE(WaitFor([&] { return (Status(0) & STREAM_FADING) != 0; }));
    clock.Advance(1999);
    EXPECT_TRUE(Status(0) & STREAM_FADING);
    clock.Advance(1);
    EXPECT_TRUE(WaitFor([&] { return (Status(0) & STREAM_FADING) == 0; }));

    // Numbers without a file play nothing; 35 and above stop at once.
    EXPECT_EQ(music.Play(1, 1.0f, 0, FALSE), 0);
    EXPECT_EQ(music.GetCurrentNumber(), 1);
    EXPECT_EQ(music.Play(12, 1.0f, 0, FALSE), 1);
    EXPECT_EQ(music.Play(35, 1.0f, 0, FALSE), 0);
    EXPECT_EQ(music.GetCurrentNumber(), 0);
    EXPECT_EQ(music.GetStopFadeTime(), 0u);
    ASSERT_TRUE(Settles(music, CSndStrPlayerEx::STATE_IDLE));
    EXPECT_EQ(Status(0) & STREAM_PLAYING, 0u);
}

TEST_F(MusicTest, FadedStopsAreAskedOnceStopsAtOnceAlways)
{
    music.Play(2, 1.0f, 0, FALSE);
    ASSERT_TRUE(Settles(music, CSndStrPlayerEx::STATE_PLAYING));
    const DWORD before = music.GetStopRequestCount();
    EXPECT_EQ(music.Stop(1500), 1);
    EXPECT_EQ(music.Stop(1500), 1);
    EXPECT_EQ(music.GetStopRequestCount(), before + 1);
    EXPECT_EQ(music.Stop(0), 1);
    EXPECT_EQ(music.Stop(0), 1);
    EXPECT_EQ(music.GetStopRequestCount(), before + 3);
    EXPECT_TRUE(Settles(music, CSndStrPlayerEx::STATE_IDLE));

    // Switched off, the music fades out over 1500 ms and keeps its number;
    // switched on again it starts anew.
    music.Play(2, 1.0f, 0, FALSE);
    ASSERT_TRUE(Settles(music, CSndStrPlayerEx::STATE_PLAYING));
    music.SetEnabled(FALSE);
    EXPECT_EQ(music.GetStopFadeTime(), 1500u);
    ASSERT_TRUE(Settles(music, CSndStrPlayerEx::STATE_FADING));
    clock.Advance(1500);
    ASSERT_TRUE(Settles(music, CSndStrPlayerEx::STATE_IDLE));
    EXPECT_EQ(music.GetCurrentNumber(), 2);
    // Off, a new number is only stored.
    EXPECT_EQ(music.Play(20, 0.7f, 0, FALSE), 1);
    EXPECT_EQ(music.GetRequests(), 0u);
    music.SetEnabled(TRUE);
    ASSERT_TRUE(Settles(music, CSndStrPlayerEx::STATE_PLAYING));
    EXPECT_NE(std::strstr(music.GetFileName(), "000020.bin"), nullptr);
}

TEST_F(MusicTest, CrossFadesOpenTheOtherPlayerPausedWhilePlaying)
{
    // Silent: the music fades in on the current player.
    music.Play(2, 1.0f, CBgmPlayer::kCrossFadeMs, TRUE);
    ASSERT_TRUE(Settles(music, CSndStrPlayerEx::STATE_PLAYING));
    EXPECT_EQ(music.GetCurrentPlayer(), 0);
    EXPECT_TRUE(Status(0) & STREAM_FADING);
    clock.Advance(4000);
    ASSERT_TRUE(WaitFor([&] { return (Status(0) & STREAM_FADING) == 0; }));

    // Playing: the next opens on the other player, which takes over once it
    // is ready while the old one fades out over 4000 ms.
    music.Play(12, 1.0f, CBgmPlayer::kCrossFadeMs, TRUE);
    ASSERT_TRUE(Settles(music, CSndStrPlayerEx::STATE_FADING));
    EXPECT_EQ(music.GetCurrentPlayer(), 1);
    EXPECT_TRUE(Status(1) & STREAM_PLAYING);
    EXPECT_EQ(Status(1) & STREAM_PREPARING, 0u);
    EXPECT_TRUE(Status(0) & STREAM_FADING);
    clock.Advance(4000);
    ASSERT_TRUE(WaitFor([&] { return (Status(0) & STREAM_PLAYING) == 0; }));
    ASSERT_TRUE(Settles(music, CSndStrPlayerEx::STATE_PLAYING));
    EXPECT_TRUE(Status(1) & STREAM_PLAYING);
    // Close joins the worker and ends both instances.
    EXPECT_EQ(music.Close(), S_OK);
    EXPECT_FALSE(music.IsOpen());
    EXPECT_FALSE(music.GetPlayer(0).HasInstance() || music.GetPlayer(1).HasInstance());
}

}  // namespace
