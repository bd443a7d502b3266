// The sound effect front and its engine on the state-only output: the
// command records the wrappers queue, the ring's filler and full ring, the
// slots and loop channels, the effect switch and scene fades, the bank sets
// and the engine's priorities, voice limits, stops, rates, mute and
// duplicates.
#include <algorithm>
#include <set>

#include "effects_fixture.h"
#include "win32/crt_rand.h"

namespace {

// ---- Records the wrappers queue ----------------------------------------------------

TEST_F(EffectsTest, InterfaceSoundQueuesItsPlayRecord)
{
    Open();
    PlaySoundEffect(0x0601, 0);
    // The id splits into slot 6 (high byte) and index 1 (low byte). The record starts with its
    // code and its length, 0x14 = 20 bytes, and the bytes 00 10 at offset 12 are the normal rate,
    // 4096, low byte first.
    const std::vector<std::uint8_t> expected = {0x80, 0x14, 0x06, 0x00, 0x01, 0x00, 0x00, 0x00, 0, 0,
                                                0,    0,    0x00, 0x10, 0x00, 0x00, 0,    0,    0, 0};
    EXPECT_EQ(engine().GetQueued(), expected);
}

TEST_F(EffectsTest, IdsOutsideTheirBanksQueueNothing)
{
    Open();
    struct Case {
        int id;
        bool positioned;
    };
    // The flag picks the wrapper. 0x0600 is refused only as a positioned sound, as the other tests
    // play it through the plain call, while 0x0F00 is refused by both.
    const Case cases[] = {{0x0000, false}, {0x0501, false}, {0x0F00, false}, {0x1001, false},
                          {0x0600, true},  {0x0D00, true},  {0x0B08, true},  {0x0F00, true}};
    for (const Case& c : cases) {
        if (c.positioned)
            PlaySoundEffect3D(c.id, 0, 1.0f, 2.0f, 3.0f, 0);
        else
            PlaySoundEffect(c.id, 0);
        EXPECT_TRUE(engine().GetQueued().empty()) << std::hex << c.id;
    }
    // The neighbours that do play.
    PlaySoundEffect(0x0E00, 0);
    PlaySoundEffect3D(0x0500, 0, 1.0f, 2.0f, 3.0f, 0);
    const std::vector<std::uint8_t> q = engine().GetQueued();
    // Nothing has been drained, so the 20-byte plain record and the 80-byte positioned one lie
    // back to back and the second starts at offset 20.
    ASSERT_EQ(q.size(), 20u + 80u);
    EXPECT_EQ(q[20], 129);
    EXPECT_EQ(q[21], 80);
    // The 3D block: size 64, the position with z turned round, the preset's
    // distances.
    EXPECT_EQ(Int(q, 36), 64);
    // The 3D block follows 16 bytes of record, at 20 + 16 = 36. It is laid out as a DS3DBUFFER: z
    // lies 12 bytes in, at 48, and the minimum distance 52 bytes in.
    float z = 0.0f, minDistance = 0.0f;
    std::memcpy(&z, q.data() + 48, 4);
    std::memcpy(&minDistance, q.data() + 36 + 52, 4);
    EXPECT_FLOAT_EQ(z, -3.0f);
    EXPECT_FLOAT_EQ(minDistance, 200.0f);
}

TEST_F(EffectsTest, RecordCrossingTheRingsEndFollowsAFillerAndAFullRingDropsIt)
{
    // An engine of its own with a 1024-byte ring.
    std::vector<std::uint8_t> block(16 + 24 + 80 + 1024);
    // Four 32-bit words make up the 16-byte header: the first is the size of the whole block, the
    // last the size of the ring.
    const std::uint32_t header[4] = {static_cast<std::uint32_t>(block.size()), 1, 1, 1024};
    std::memcpy(block.data(), header, sizeof header);
    IDirectSound8* device = nullptr;
    ASSERT_EQ(DirectSoundCreate8(nullptr, &device, nullptr), 0);
    CVwbSndMan ring;
    ASSERT_EQ(ring.Init(device, block.data(), block.size(), 0), 0);
    device->Release();
    // Builds a blank record with its code, length and slot in the first three bytes; the part,
    // byte 3, stays 0 unless the caller sets it. The length is stored in one byte, so 256 would
    // become 0.
    auto record = [](int slot, int length) {
        std::vector<std::uint8_t> r(static_cast<std::size_t>(length), 0);
        r[0] = CVwbSndMan::CMD_LEVEL;
        r[1] = static_cast<std::uint8_t>(length);
        r[2] = static_cast<std::uint8_t>(slot);
        return r;
    };
    // 200 bytes of slot 0 part 0, then 800 of part 1; the bank change of
    // slot 0 part 0 purges the first and the read position moves to 200.
    for (int i = 0; i < 10; ++i) ASSERT_EQ(ring.SendCommand(record(0, 20).data()), 1);
    std::vector<std::uint8_t> other = record(0, 20);
    other[3] = 1;  // part 1: not purged with part 0
    for (int i = 0; i < 40; ++i) ASSERT_EQ(ring.SendCommand(other.data()), 1);
    // An empty bank is enough here, since the installation itself purges the queued records of
    // that slot and part.
    ASSERT_EQ(ring.InstallBank(0, 0, {}, {}), 0);
    EXPECT_EQ(ring.GetRingRead(), 200u);
    EXPECT_EQ(ring.GetRingUsed(), 800u);
    // Write position 1000: an 80-byte record needs a 24-byte filler first.
    std::vector<std::uint8_t> big = record(0, 80);
    big[3] = 1;
    ASSERT_EQ(ring.SendCommand(big.data()), 1);
    const std::vector<std::uint8_t> q = ring.GetQueued();
    // The write position was 1000, which leaves 1024 - 1000 = 24 bytes before the end. The filler
    // takes those and the record starts again at 0, inside the 200 bytes the purge gave back.
    ASSERT_EQ(q.size(), 800u + 24u + 80u);
    EXPECT_EQ(q[800], CVwbSndMan::CMD_FILLER);
    EXPECT_EQ(q[801], 24);
    EXPECT_EQ(q[824], CVwbSndMan::CMD_LEVEL);
    EXPECT_EQ(q[825], 80);
    // 120 bytes are left: a 256-byte record is dropped and changes nothing.
    std::vector<std::uint8_t> huge(256, 0);
    // The length byte stays 0, which stands for 256.
    huge[0] = CVwbSndMan::CMD_LEVEL;
    EXPECT_EQ(ring.SendCommand(huge.data()), 0);
    EXPECT_EQ(ring.GetRingUsed(), 904u);
    // Odd lengths never enter: a filler must always fit.
    std::vector<std::uint8_t> odd = record(0, 21);
    // 21 bytes would fit in the 120 that are left, so it is the odd length alone that gets the
    // record refused.
    EXPECT_EQ(ring.SendCommand(odd.data()), 0);
    const std::uint8_t headerOnly[2] = {CVwbSndMan::CMD_LEVEL, 1};  // a length short of its own header
    EXPECT_EQ(ring.SendCommand(headerOnly), 0);
    EXPECT_EQ(ring.GetRingUsed(), 904u);
}

// ---- Levels, rates and variants ----------------------------------------------------

TEST(SoundUnits, LinearGainToHundredthsOfDecibels)
{
    struct Case {
        float gain;
        int level;
    };
    // The level is 2000 times the base-10 logarithm of the gain: 0.5 gives -602.06, kept as -602.
    // It is held between -10000, which also serves for a gain of 0, and 0, so a gain of 2 does not
    // amplify.
    const Case cases[] = {{0.00001f, -10000}, {0.0f, -10000}, {0.5f, -602}, {0.25f, -1204}, {1.0f, 0}, {2.0f, 0}};
    for (const Case& c : cases) EXPECT_EQ(LinearToHundredthsOfDb(c.gain), c.level) << c.gain;
}

TEST_F(EffectsTest, SomeSoundsTakeARandomSemitone)
{
    Open();
    fx().LoadSeaSoundBanks(false);
    // 4096 is the normal rate, and the others are about 4096 times 2^(n/12) for n from -2 to 2.
    // Two semitones down, for example, is 4096 / 1.1225 = 3649.
    const std::set<int> semitones = {3649, 3866, 4096, 4339, 4598};
    std::set<int> heard786;
    // A fixed seed makes the draws repeatable, so whether 60 of them reach all five rates does not
    // change from run to run.
    crt_srand(7);
    for (int i = 0; i < 60; ++i) {
        PlaySoundEffect3D(786, 0, 0.0f, 0.0f, 0.0f, 0);
        PlaySoundEffect3D(777, 0, 0.0f, 0.0f, 0.0f, 0);
        const std::vector<std::uint8_t> q = engine().GetQueued();
        ASSERT_EQ(q.size(), 160u);
        heard786.insert(Int(q, 12));
        // Offset 12 of a record holds its rate. The second record, sound 777, starts at 80 and
        // must stay at the normal rate.
        EXPECT_EQ(Int(q, 80 + 12), 4096);
        // Without an update nothing drains the ring, so it is emptied by hand to keep each pass at
        // exactly two records.
        engine().ClearRing();
    }
    EXPECT_EQ(heard786, semitones);
}

TEST_F(EffectsTest, VariantSoundsPlayAtTheOrigin)
{
    Open();
    SetSoundOrigin(10.0f, 20.0f, 30.0f);
    std::set<int> indexes;
    crt_srand(3);
    for (int i = 0; i < 30; ++i) {
        PlayVariantSound(0);
        const std::vector<std::uint8_t> q = engine().GetQueued();
        ASSERT_EQ(q.size(), 80u);
        EXPECT_EQ(q[2], 0);
        indexes.insert(q[4]);
        float z = 0.0f;
        // z lies at 16 + 12 = 28 in a positioned record and has its sign turned, so the origin's
        // 30 is stored as -30.
        std::memcpy(&z, q.data() + 28, 4);
        EXPECT_FLOAT_EQ(z, -30.0f);
        engine().ClearRing();
    }
    EXPECT_EQ(indexes, (std::set<int>{6, 7, 8}));
    // Variant 22 has no sound to play. The last pass cleared the ring, so an empty queue means
    // this call added nothing.
    PlayVariantSound(22);
    EXPECT_TRUE(engine().GetQueued().empty());
}

// ---- Slots and loop channels ----------------------------------------------------------

TEST_F(EffectsTest, ThirtySlotsAndAnEndedOneShotStillPlays)
{
    Open();
    std::vector<SSoundSlot*> held;
    for (int i = 0; i < 30; ++i) held.push_back(AcquireSoundSlot());
    EXPECT_EQ(std::count(held.begin(), held.end(), nullptr), 0);
    EXPECT_EQ(AcquireSoundSlot(), nullptr);
    // Slot 0 stays held for the second half of the test; the others go back to the pool.
    for (int i = 1; i < 30; ++i) ReleaseSoundSlot(held[static_cast<std::size_t>(i)]);

    SSoundSlot* slot = held[0];
    slot->RequestPlay(0x0600, 0, 0);
    sound.Update();
    ASSERT_EQ(IndexesIn(6), std::vector<int>{0});
    clock.Advance(1000);  // the 0.2 s sound has ended
    // Two updates show that an ended one-shot is not started again, although its slot still counts
    // as playing.
    sound.Update();
    sound.Update();
    EXPECT_TRUE(IndexesIn(6).empty());
    EXPECT_TRUE(slot->IsPlaying());
    // A slot that counts as playing ignores a new request, so its id stays 0x0600. It must be
    // stopped, and the stop carried out by an update, before it takes another sound.
    slot->RequestPlay(0x0601, 0, 0);
    EXPECT_EQ(slot->soundId, 0x0600);
    slot->RequestStop();
    sound.Update();
    slot->RequestPlay(0x0601, 0, 0);
    sound.Update();
    EXPECT_EQ(IndexesIn(6), std::vector<int>{1});
    // Giving the slot back also ends its sound at the next update; no separate stop is needed.
    ReleaseSoundSlot(slot);
    sound.Update();
    EXPECT_TRUE(IndexesIn(6).empty());
}

TEST_F(EffectsTest, LoopChannelsFadeWhenNotKeptAndBackFromWhereTheyAre)
{
    Open();
    fx().LoadSeaSoundBanks(false);
    const SLoopSoundChannel& wind = fx().GetChannel(4);   // 0x0D00, 2000 ms
    const SLoopSoundChannel& quick = fx().GetChannel(3);  // 0x0D10, 0 ms
    // One frame of the game: a loop lasts only while it is asked for again in each frame, and the
    // requests must come before the update that judges them.
    auto frame = [&](bool keepWind, bool keepQuick) {
        if (keepWind) KeepLoopSound(0x0D00, 0);
        if (keepQuick) KeepLoopSound(0x0D10, 0);
        sound.Update();
    };
    frame(true, true);
    EXPECT_EQ(wind.state, SLoopSoundChannel::FADING_IN);
    EXPECT_EQ(quick.state, SLoopSoundChannel::FULL);
    EXPECT_EQ(IndexesIn(13), (std::vector<int>{16, 0}));  // channel 3 before 4
    clock.Advance(2000);
    frame(true, true);
    EXPECT_EQ(wind.state, SLoopSoundChannel::FULL);
    EXPECT_FLOAT_EQ(wind.fade.current, 1.0f);

    // Not kept: the quick channel stops in this frame, the wind fades.
    frame(false, false);
    EXPECT_EQ(quick.state, SLoopSoundChannel::SILENT);
    EXPECT_EQ(IndexesIn(13), std::vector<int>{0});
    EXPECT_EQ(wind.state, SLoopSoundChannel::FADING_OUT);
    clock.Advance(500);
    frame(false, false);
    // 500 of 2000 ms have passed, so the fade stands at 1 - 500 / 2000 = 0.75.
    EXPECT_FLOAT_EQ(wind.fade.current, 0.75f);
    // Kept again: back toward full from 0.75, over the rest of the range.
    frame(true, false);
    EXPECT_EQ(wind.state, SLoopSoundChannel::FADING_IN);
    EXPECT_FLOAT_EQ(wind.fade.from, 0.75f);
    // Only the missing quarter is left to climb, and it takes its share of the time: 0.25 * 2000 =
    // 500 ms.
    EXPECT_EQ(wind.fade.duration, 500u);
    ASSERT_EQ(IndexesIn(13), std::vector<int>{0});
    // The clock has not moved since the fade turned, so the playing sound still has the level of
    // 0.75, about -250.
    EXPECT_EQ(Active()[0].level, LinearToHundredthsOfDb(0.75f));
}

TEST_F(EffectsTest, EffectsSwitchedOffFallSilentThenTheRingClears)
{
    Open();
    // The slot is held through the whole switch-off and its sound is never requested again; the
    // return of index 2 at the end comes from the slot alone.
    SSoundSlot* slot = AcquireSoundSlot();
    slot->RequestPlay(0x0602, 0, 0);
    sound.Update();
    EnableSoundEffects(FALSE, 1500);
    EXPECT_EQ(fx().GetState(), CSoundEffectManager::STATE_SWITCHING_OFF);
    clock.Advance(750);
    sound.Update();
    // Half of the 1500 ms has passed, so the gain is 0.5 and the master level -602.
    EXPECT_EQ(engine().GetMasterLevel(), LinearToHundredthsOfDb(0.5f));
    PlaySoundEffect(0x0601, 0);  // lost once the fade ends
    clock.Advance(750);
    sound.Update();
    EXPECT_EQ(fx().GetState(), CSoundEffectManager::STATE_OFF);
    EXPECT_EQ(engine().GetRingUsed(), 0u);
    EXPECT_TRUE(Active().empty());
    // Back on: the held slot plays again.
    EnableSoundEffects(TRUE, 0);
    sound.Update();
    // Only the slot's sound returns. The one-shot queued during the fade was cleared with the
    // ring.
    EXPECT_EQ(IndexesIn(6), std::vector<int>{2});
}

TEST_F(EffectsTest, FadeInDuringAStopAllStopsEverythingThenFadesIn)
{
    Open();
    PlaySoundEffect(0x0600, 0);
    sound.Update();
    ASSERT_EQ(IndexesIn(6).size(), 1u);
    StopAllSound(1000);
    clock.Advance(400);
    sound.Update();
    FadeInSoundEffects(500);
    // No update lies between the call and this check, so the fade-in itself must end the sounds
    // still fading out.
    EXPECT_TRUE(IndexesIn(6).empty());
    EXPECT_FLOAT_EQ(fx().GetSceneFade().to, 1.0f);
    // The stop had run 400 of its 1000 ms, so the new fade starts at 1 - 0.4 = 0.6 and not from
    // silence.
    EXPECT_FLOAT_EQ(fx().GetSceneFade().from, 0.6f);
}

TEST_F(EffectsTest, AStopAllKeepsTheChannelsFadeTimes)
{
    Open();
    fx().LoadSeaSoundBanks(false);
    StopAllSound(0);
    // The stop used a time of 0, which must not overwrite the time each channel keeps for its own
    // fades.
    const int expected[14] = {2000, 2000, 0, 0, 2000, 2000, 2000, 5000, 5000, 5000, 0, 0, 0, 0};
    for (std::size_t i = 0; i < 14; ++i) EXPECT_EQ(fx().GetChannel(i).fadeTime, expected[i]) << i;
    // The wind fades in over its time again.
    FadeInSoundEffects(0);
    KeepLoopSound(0x0D00, 0);
    sound.Update();
    EXPECT_EQ(fx().GetChannel(4).fade.duration, 2000u);
}

// ---- Files and bank sets -------------------------------------------------------------

std::vector<std::uint8_t> FileOf(std::size_t size, std::uint32_t count, std::uint32_t declared)
{
    // Builds a file that is all zeros except for its declared size at byte 4 and its bank count at
    // byte 8, so that only the size and count checks can decide.
    std::vector<std::uint8_t> f(size, 0);
    std::memcpy(f.data() + 4, &declared, 4);
    std::memcpy(f.data() + 8, &count, 4);
    return f;
}

TEST(WaveBankFiles, DirectoryAndSampleFileSizesAreChecked)
{
    struct Case {
        std::size_t size;
        std::uint32_t count, declared;
        bool directory, sampleFile;
    };
    // The count must be 35, and the declared size may be smaller than the file but not larger. A
    // directory may have 296 to 65536 bytes; a sample file needs more than 296 and may pass 65536.
    const Case cases[] = {
        {295, 35, 295, false, false}, {296, 35, 296, true, false},   {297, 35, 297, true, true},
        {65536, 35, 100, true, true}, {65537, 35, 100, false, true}, {400, 34, 400, false, false},
        {400, 35, 401, false, false},
    };
    for (const Case& c : cases) {
        // Fresh managers for every row, so a file accepted earlier cannot affect the next answer.
        CSoundEffectManager a, b;
        EXPECT_EQ(a.LoadDirectory(FileOf(c.size, c.count, c.declared)), c.directory) << c.size;
        EXPECT_EQ(b.OpenSampleFile(FileOf(c.size, c.count, c.declared)), c.sampleFile) << c.size;
    }
}

TEST_F(EffectsTest, BankSetsOutOfRangeChangeNothing)
{
    Open();
    ASSERT_EQ(LoadSeaSoundBanks(FALSE), 1);
    // The position is the slot and the value its bank, with -1 for an empty slot. Slots 6 and 7
    // hold the fixed banks 0 and 1 in every set below.
    const int sea[15] = {-1, 6, -1, 18, -1, -1, 0, 1, 7, -1, 15, -1, -1, 14, 17};
    for (int s = 0; s < 15; ++s) EXPECT_EQ(fx().GetLoadedBank(s), sea[s]) << s;
    EXPECT_EQ(LoadAreaSoundBanks(8, FALSE), 0);
    EXPECT_EQ(LoadAreaSoundBanksByType(3, 0, FALSE), 0);
    EXPECT_EQ(LoadAreaSoundBanksByType(0, 10, FALSE), 0);
    // Each of the three refused calls must leave the sea set whole; a partial load would show
    // here.
    for (int s = 0; s < 15; ++s) EXPECT_EQ(fx().GetLoadedBank(s), sea[s]) << s;

    ASSERT_EQ(LoadAreaSoundBanks(5, TRUE), 1);
    // A set replaces the one before it: slots 1, 3, 10, 13 and 14 of the sea set are emptied, not
    // just left over.
    const int town[15] = {-1, -1, 13, -1, -1, -1, 0, 1, 7, 9, -1, -1, 34, -1, -1};
    for (int s = 0; s < 15; ++s) EXPECT_EQ(fx().GetLoadedBank(s), town[s]) << s;
    ASSERT_EQ(LoadAreaSoundBanksByType(1, 7, FALSE), 1);
    const int field[15] = {2, -1, 13, -1, 30, -1, 0, 1, 7, 10, -1, 27, -1, -1, -1};
    for (int s = 0; s < 15; ++s) EXPECT_EQ(fx().GetLoadedBank(s), field[s]) << s;
    UnloadAreaSoundBanks();
    // Unloading spares only the fixed banks in slots 6 and 7; slot 8, which was the same in all
    // three sets, is emptied too.
    for (int s = 0; s < 15; ++s) EXPECT_EQ(fx().GetLoadedBank(s), s == 6 ? 0 : s == 7 ? 1 : -1) << s;
}

TEST_F(EffectsTest, TheBankASlotHoldsKeepsItsSoundsPlaying)
{
    Open();
    LoadSeaSoundBanks(FALSE);
    PlaySoundEffect3D(0x0300, 0, 0.0f, 0.0f, 0.0f, 0);
    sound.Update();
    ASSERT_EQ(IndexesIn(3), std::vector<int>{0});
    LoadSeaSoundBanks(FALSE);
    // Slot 3 already holds bank 18, so loading the same set again does not install it anew, which
    // would end its sounds.
    EXPECT_EQ(IndexesIn(3), std::vector<int>{0});
    LoadSeaSoundBanks(TRUE);  // slot 3 takes bank 19
    EXPECT_TRUE(IndexesIn(3).empty());
}

TEST_F(EffectsTest, ALayerWhoseDataRunsPastItsBlockIsRefused)
{
    datagen::WaveBankFiles files = datagen::MakeWaveBankFiles();
    // Bank 0, sound 1: its layer's data offset moved near the block's end.
    std::uint32_t bankAt = 0, soundAt = 0, blockSize = 0;
    std::memcpy(&bankAt, files.directory.data() + 16, 4);
    // The bank's table of sound offsets starts 8 bytes in, with 4 bytes for each sound, so sound 1
    // is at 8 + 4. The offsets count from the start of the bank.
    std::memcpy(&soundAt, files.directory.data() + bankAt + 8 + 4, 4);
    std::memcpy(&blockSize, files.samples.data() + 20, 4);
    // Only 10 bytes remain behind the new offset, fewer than the layer's data needs.
    const std::uint32_t offset = blockSize - 10;
    std::memcpy(files.directory.data() + bankAt + soundAt + 4 + 16, &offset, 4);
    // This replaces the directory written by SetUp and must happen before Open, which loads the
    // banks.
    dir.Write("0006/001000.bin", files.directory);
    Open();
    PlaySoundEffect(0x0601, 0);
    PlaySoundEffect(0x0602, 0);
    sound.Update();
    // The refusal covers the damaged sound only; sound 2 of the same bank still plays.
    EXPECT_EQ(IndexesIn(6), std::vector<int>{2});
}

// ---- The engine -------------------------------------------------------------------------

TEST_F(EffectsTest, SlotSixKeepsTwoSoundsByPriority)
{
    Open();
    // Bank 0's sounds have their index as priority.
    PlaySoundEffect(0x0605, 0);
    PlaySoundEffect(0x0603, 0);
    sound.Update();
    // The list runs from oldest to newest, not by priority. Slot 6 is now full with its two
    // sounds.
    ASSERT_EQ(IndexesIn(6), (std::vector<int>{5, 3}));
    PlaySoundEffect(0x0601, 0);  // below both: dropped
    sound.Update();
    EXPECT_EQ(IndexesIn(6), (std::vector<int>{5, 3}));
    PlaySoundEffect(0x0603, 0);  // equal to the lowest: replaces it
    sound.Update();
    EXPECT_EQ(IndexesIn(6), (std::vector<int>{5, 3}));
    PlaySoundEffect(0x0609, 0);  // replaces the lowest, the older 5 stays
    sound.Update();
    EXPECT_EQ(IndexesIn(6), (std::vector<int>{5, 9}));
}

TEST_F(EffectsTest, ATwoLayerSoundWithoutVoicesIsNotPlayed)
{
    Open();
    LoadSeaSoundBanks(FALSE);
    // A maximum of 0 does not shut the slot, as sound 19 plays in it below.
    engine().SetBankMaximum(3, 0);
    // 31 voices held by bank 14's index 21 (priority 71) in slot 13.
    for (int i = 0; i < 31; ++i) fx().SendPlay(13, 21, 0, 0, 4096, 0);
    sound.Update();
    // There are 32 voices in all, so the 31 that are held leave one.
    ASSERT_EQ(engine().GetFreeVoices(), 1u);
    // Bank 18's index 20 has two layers and priority 70.
    PlaySoundEffect3D(0x0314, 0, 0.0f, 0.0f, 0.0f, 0);
    sound.Update();
    EXPECT_TRUE(IndexesIn(3).empty());
    // A sound gets all its layers or none. Priority 70 cannot take a voice from priority 71, and
    // the one free voice must not be used up by half a sound.
    EXPECT_EQ(engine().GetFreeVoices(), 1u);
    // Its single-layer neighbour takes the free voice.
    PlaySoundEffect3D(0x0313, 0, 0.0f, 0.0f, 0.0f, 0);
    sound.Update();
    EXPECT_EQ(IndexesIn(3), std::vector<int>{19});
}

TEST_F(EffectsTest, StopsReachTheSoundsOfTheirTag)
{
    Open();
    LoadSeaSoundBanks(FALSE);
    // Three sounds with tag 7 and one with tag 8, all in slot 13, so that a stop can be seen to
    // spare the other tag.
    auto play = [&] {
        for (int index : {1, 2, 3}) fx().SendPlay(13, index, 7, 0, 4096, 0);
        fx().SendPlay(13, 4, 8, 0, 4096, 0);
        sound.Update();
    };
    play();
    // Index 255 means every sound with the tag: 1, 2 and 3 end, and 4 with tag 8 stays.
    fx().SendValue(CVwbSndMan::CMD_STOP, 13, 255, 7, 0);
    sound.Update();
    EXPECT_EQ(IndexesIn(13), std::vector<int>{4});
    // Clears the first round at once; the fade-in then lets effects be heard again for the second.
    StopAllSound(0);
    FadeInSoundEffects(0);
    play();
    // Index 254 ends just one sound of the tag, here index 1, which was started first.
    fx().SendValue(CVwbSndMan::CMD_STOP, 13, 254, 7, 0);
    sound.Update();
    EXPECT_EQ(IndexesIn(13), (std::vector<int>{2, 3, 4}));
}

TEST_F(EffectsTest, RatesOutsideTwoOctavesAreRefused)
{
    Open();
    // Each value is one step outside the accepted range of 1024 to 8192, a quarter to twice the
    // normal 4096.
    for (int rate : {1023, 8193}) {
        fx().SendPlay(6, 0, 0, 0, rate, 0);
        sound.Update();
        EXPECT_TRUE(Active().empty()) << rate;
    }
    fx().SendPlay(6, 0, 0, 0, 1024, 0);
    sound.Update();
    ASSERT_EQ(Active().size(), 1u);
    for (int rate : {1023, 8193}) {
        fx().SendValue(CVwbSndMan::CMD_RATE, 6, 0, 0, rate);
        sound.Update();
        // A refused change leaves the sound playing at the rate it had.
        EXPECT_EQ(Active()[0].rate, 1024);
    }
    fx().SendValue(CVwbSndMan::CMD_RATE, 6, 0, 0, 8192);
    sound.Update();
    EXPECT_EQ(Active()[0].rate, 8192);
    DWORD frequency = 0;
    Active()[0].firstBuffer->GetFrequency(&frequency);
    // 8192 / 4096 = 2, so the buffer must run at twice the rate its samples were made for.
    EXPECT_EQ(frequency, 2u * datagen::kWaveBankRate);
}

TEST_F(EffectsTest, UnmutingRestoresEveryLevel)
{
    Open();
    LoadSeaSoundBanks(FALSE);
    SetSoundEffectVolume(0.5f);  // master -602
    engine().SetBankLevel(13, -300);
    fx().SendPlay(13, 5, 0, -100, 4096, 0);
    sound.Update();
    ASSERT_EQ(Active().size(), 1u);
    IDirectSoundBuffer* buffer = Active()[0].firstBuffer;
    LONG volume = 0;
    buffer->GetVolume(&volume);
    // The levels of the master, the bank and the sound add up, as they are all in hundredths of a
    // decibel: -1002.
    EXPECT_EQ(volume, -602 - 300 - 100);
    sound.SetMuted(TRUE);
    buffer->GetVolume(&volume);
    // -10000 is DirectSound's lowest volume. The mute reaches the buffer without an update, while
    // the sound stays active.
    EXPECT_EQ(volume, -10000);
    sound.SetMuted(FALSE);
    buffer->GetVolume(&volume);
    // The full sum must come back, not 0 or the master level alone.
    EXPECT_EQ(volume, -1002);
}

TEST_F(EffectsTest, ASecondPlayDuplicatesTheBuffers)
{
    Open();
    LoadSeaSoundBanks(FALSE);
    fx().SendPlay(13, 2, 0, 0, 4096, 0);
    fx().SendPlay(13, 2, 0, 0, 4096, 0);
    sound.Update();
    const std::vector<IDirectSoundBuffer*> buffers = engine().GetVoiceBuffers();
    ASSERT_EQ(buffers.size(), 2u);
    EXPECT_NE(buffers[0], buffers[1]);
    void* first[2] = {nullptr, nullptr};
    for (int i = 0; i < 2; ++i) {
        DWORD bytes = 0;
        // With DSBLOCK_ENTIREBUFFER the byte count passed in is ignored, so 0 will do, and the
        // real size comes back for the unlock.
        ASSERT_EQ(
            buffers[static_cast<std::size_t>(i)]->Lock(0, 0, &first[i], &bytes, nullptr, nullptr, DSBLOCK_ENTIREBUFFER),
            0);
        buffers[static_cast<std::size_t>(i)]->Unlock(first[i], bytes, nullptr, 0);
    }
    // Duplicated DirectSound buffers share one sample memory, so two separate buffers must lock to
    // the same address.
    EXPECT_EQ(first[0], first[1]);
    EXPECT_NE(platform::dsound::GetCreationFlags(buffers[0]) & DSBCAPS_CTRLPAN, 0u);
    EXPECT_NE(platform::dsound::GetPlayFlags(buffers[0]) & DSBPLAY_LOOPING, 0u);  // bank 14 loops
}

}  // namespace
