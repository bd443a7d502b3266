/*
 * Plays game sound effects through one engine and decides what it should be playing. Requests
 * gathered in sound slots and loop channels become small byte records in the engine's ring, sent
 * when Update walks both sets and then drains and commits. Three linear gains (scene fade, on/off
 * switch fade and master gain) multiply into one master level. An id's high byte names a bank slot
 * and its low byte a sound within it; the loading functions choose which wave bank fills each
 * slot. Start must come before playing or loading, since most calls do nothing without the block
 * it allocates, and Close releases everything again.
 */
#include "settings/sound/soundeffects.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "data/datapath.h"
#include "win32/timeapi.h"

// ---------------------------------------------------------------------------
// Fades and levels

void SVolumeFade::Start(float target, DWORD ms)
{
    // A fade begins from the present value, so restarting one halfway causes no jump.
    from = current;
    to = target;
    duration = ms;
    start = GetTickCount();
    idle = FALSE;
    // With no duration Step has nothing to do and reports no change, so the value is set here and
    // the caller must apply the new level itself.
    if (ms == 0) current = target;
}

// Moves the value along a straight line and tells whether it changed. Fading from 1 to 0 over 2000
// ms, an elapsed time of 500 gives 1 + (0 - 1) * 500 / 2000 = 0.75.
bool SVolumeFade::Step()
{
    if (idle || duration == 0) return false;
    const float before = current;
    // The unsigned difference stays right when the tick counter wraps around to zero.
    const DWORD elapsed = GetTickCount() - start;
    if (elapsed < duration) {
        current = from + (to - from) * static_cast<float>(elapsed) / static_cast<float>(duration);
    } else {
        // Clearing the duration ends the fade, and the exact target is stored so that no rounding
        // is left over.
        duration = 0;
        current = to;
    }
    return current != before;
}

void SVolumeFade::Reset(float value)
{
    duration = 0;
    start = 0;
    from = to = current = value;
    idle = TRUE;
}

// Turns a linear gain into DirectSound's hundredths of a decibel, cut toward zero: 0.5 gives 2000
// * log10(0.5) = -602. The lower limit of 0.00001 is where the formula reaches -10000, and it also
// keeps zero and negative gains away from the logarithm.
int LinearToHundredthsOfDb(float gain)
{
    if (gain <= 0.00001f) return -10000;
    if (gain >= 1.0f) return 0;
    return static_cast<int>(2000.0 * std::log10(static_cast<double>(gain)));
}

namespace {

void Put16(std::uint8_t* p, unsigned v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
// Record fields may sit at unaligned offsets, such as a float at byte 2, so values are copied
// bytewise instead of stored through a cast pointer.
void Put32(std::uint8_t* p, std::uint32_t v) { std::memcpy(p, &v, 4); }
void PutInt(std::uint8_t* p, int v) { Put32(p, static_cast<std::uint32_t>(v)); }
void PutFloat(std::uint8_t* p, float v) { std::memcpy(p, &v, 4); }

// A bank command's eight header bytes.
void BankHeader(std::uint8_t* r, BYTE code, BYTE length, int bank, int index, int tag)
{
    // The length byte counts the whole record, header included, so it must match what the caller
    // fills in afterwards.
    r[0] = code;
    r[1] = length;
    r[2] = static_cast<std::uint8_t>(bank);
    r[3] = 0;
    r[4] = static_cast<std::uint8_t>(index);
    r[5] = 0;
    Put16(r + 6, static_cast<unsigned>(tag));
}

struct SLoopRow {
    WORD id;
    WORD fadeTime;
};
// Row i belongs to m_channels[i], so the order ties ids to channels. The high byte of an id is the
// bank slot, which the bank loaders use to find the channels to reset; the second number is the
// full fade time in milliseconds.
constexpr SLoopRow kLoopChannels[CSoundEffectManager::kChannels] = {
    {0x0700, 2000}, {0x0701, 2000}, {0x0902, 0},    {0x0D10, 0}, {0x0D00, 2000}, {0x0D01, 2000}, {0x0D02, 2000},
    {0x0D03, 5000}, {0x0D07, 5000}, {0x0D08, 5000}, {0x0D09, 0}, {0x0D0A, 0},    {0x0D0C, 0},    {0x0B08, 0}};

struct SBankParameters {
    int priority;
    int maximum;
};
constexpr SBankParameters BankParameters(int slot)
{
    if (slot <= 1) return {90, 0};
    if (slot == 3) return {50, 8};
    if (slot == 6) return {100, 2};
    return {50, 0};
}

// Selector 1 has no case of its own and takes the default algorithm, as does an unknown value.
const GUID& AlgorithmOf(int selector)
{
    switch (selector) {
    case 0: return DS3DALG_NO_VIRTUALIZATION;
    case 2: return DS3DALG_HRTF_FULL;
    case 3: return DS3DALG_HRTF_LIGHT;
    default: return DS3DALG_DEFAULT;
    }
}

constexpr int kNoBank = -1;
constexpr std::uint32_t kDirectoryFileMax = wavebank::kMaxDirectoryBytes;

}  // namespace

// ---------------------------------------------------------------------------
// Slots

void SSoundSlot::Reset() { *this = SSoundSlot{}; }

// Only records the wish; Update sends it. A slot that is already playing ignores the call, so its
// sound must be stopped, and that stop handled by Update, before another can begin. Assigning the
// request drops older value bits, which the play record carries anyway.
void SSoundSlot::RequestPlay(int id, int soundTag, int startLevel)
{
    if (IsPlaying()) return;
    soundId = static_cast<WORD>(id);
    tag = static_cast<WORD>(soundTag);
    level = startLevel;
    rate = 4096;
    pan = 0;
    request = REQ_PLAY;
}

void SSoundSlot::RequestPlay3D(int id, int soundTag, float x, float y, float z, int startLevel)
{
    if (IsPlaying()) return;
    soundId = static_cast<WORD>(id);
    tag = static_cast<WORD>(soundTag);
    position[0] = x;
    position[1] = y;
    // The z axis is flipped on the way in, as DirectSound's space is left-handed. The stored
    // position is already converted and must not be negated again when sent.
    position[2] = -z;
    level = startLevel;
    rate = 4096;
    request = REQ_PLAY_3D;
}

// Replaces whatever was pending, so a play and a stop made between two updates cancel out and
// nothing is sent.
void SSoundSlot::RequestStop() { request = REQ_STOP; }

void SSoundSlot::SetLevel(int hundredthsDb)
{
    level = hundredthsDb;
    request |= REQ_LEVEL;
}

void SSoundSlot::SetPan(int newPan)
{
    // For a positioned sound the pan field holds the 3D mode that goes into the play record, so a
    // pan written here would corrupt that mode.
    if (IsPositioned() || (request & REQ_PLAY_3D)) return;
    pan = newPan;
    request |= REQ_PAN;
}

void SSoundSlot::SetPosition(float x, float y, float z)
{
    if (!IsPositioned() && !(request & REQ_PLAY_3D)) return;
    position[0] = x;
    position[1] = y;
    position[2] = -z;
    request |= REQ_POSITION;
}

// Carries out one pending request, with the play kinds before stop and stop before value changes.
// With a null engine the state still advances but nothing is sent, so ResendAll can later start
// what should be sounding.
void SSoundSlot::Update(CSoundEffectManager* engine)
{
    const WORD req = request;
    // Requests last for one update only; those left on a slot that is not in use are dropped here.
    request = 0;
    if (!(flags & IN_USE)) return;
    const int bank = soundId >> 8, index = soundId & 0xFF;
    if (req & REQ_PLAY) {
        flags = static_cast<WORD>((flags | PLAYING) & ~POSITIONED);
        // The play record carries the present level, rate and pan, so value bits set in the same
        // round need no records of their own.
        if (engine) engine->SendPlay(bank, index, tag, level, rate, pan);
    } else if (req & REQ_PLAY_3D) {
        flags |= PLAYING | POSITIONED;
        if (engine)
            engine->SendPlay3D(bank, index, tag, level, rate, position, static_cast<DWORD>(pan), minDistance,
                               maxDistance);
    } else if (req & REQ_STOP) {
        if (IsPlaying() && engine) engine->SendValue(CVwbSndMan::CMD_STOP, bank, index, tag, 0);
        // Keeps the slot with its owner but clears the playing and positioned marks; 0xFFFF stands
        // for no sound.
        flags = IN_USE;
        soundId = 0xFFFF;
    } else if (IsPlaying() && engine) {
        if (req & REQ_LEVEL) engine->SendValue(CVwbSndMan::CMD_LEVEL, bank, index, tag, level);
        if (req & REQ_RATE) engine->SendValue(CVwbSndMan::CMD_RATE, bank, index, tag, rate);
        if (req & REQ_PAN) engine->SendValue(CVwbSndMan::CMD_PAN, bank, index, tag, pan);
        if (req & REQ_POSITION) engine->SendPosition(bank, index, tag, position);
    }
}

// Starts a playing slot's sound again after the engine has stopped its voices, using the values
// the slot remembers.
void SSoundSlot::Resend(CSoundEffectManager& engine)
{
    if (!(flags & IN_USE) || !IsPlaying()) return;
    // The voice is already gone, so a waiting stop is settled in the slot alone instead of
    // starting the sound just to end it.
    if (request & REQ_STOP) {
        flags = IN_USE;
        request = 0;
        soundId = 0xFFFF;
        return;
    }
    const int bank = soundId >> 8, index = soundId & 0xFF;
    if (IsPositioned())
        engine.SendPlay3D(bank, index, tag, level, rate, position, static_cast<DWORD>(pan), minDistance, maxDistance);
    else
        engine.SendPlay(bank, index, tag, level, rate, pan);
    // The new play already contained these values, so sending them again would be redundant.
    request &= static_cast<WORD>(~(REQ_LEVEL | REQ_RATE | REQ_PAN | REQ_POSITION));
}

// ---------------------------------------------------------------------------
// Loop channels

void SLoopSoundChannel::Reset()
{
    state = SILENT;
    flags = 0;
    fade.Reset(0.0f);
}

// Asks for a loop to go on sounding until the next Update, which clears the mark; a caller
// therefore repeats this for as long as the loop is wanted. The sound can change only while the
// channel is silent: a different id is ignored until the old loop has faded out.
void SLoopSoundChannel::Keep(int id, int level, int loopRate, int loopPan)
{
    if (state == SILENT) {
        bank = static_cast<BYTE>(id >> 8);
        index = static_cast<BYTE>(id);
    } else if (id != (bank << 8 | index)) {
        return;
    }
    if (level != baseLevel) {
        baseLevel = level;
        flags |= LEVEL_CHANGED;
    }
    if (loopRate != rate) {
        rate = loopRate;
        flags |= RATE_CHANGED;
    }
    if (loopPan != pan) {
        pan = loopPan;
        flags |= PAN_CHANGED;
    }
    flags |= WANTED;
}

// Adds the fade, converted to hundredths of a decibel, to the base level and stops at the floor. A
// fade of 0.5 with a base of -1000 gives -602 - 1000 = -1602.
int SLoopSoundChannel::Level() const
{
    if (fade.current <= 0.0f) return -10000;
    if (fade.current >= 1.0f) return baseLevel;
    return std::max(LinearToHundredthsOfDb(fade.current) + baseLevel, -10000);
}

// Advances the loop through fading in, full, fading out and silent, depending on whether Keep was
// called since the last update. As with slots, a null engine changes the state without sending.
void SLoopSoundChannel::Update(CSoundEffectManager* engine)
{
    if (fade.Running()) {
        fade.Step();
        flags |= LEVEL_CHANGED;
    }
    if (!(flags & WANTED)) {
        if (state == SILENT) {
            flags = 0;
            return;
        }
        if (state == FULL || state == FADING_IN) {
            // The time is scaled by how loud the loop is now, so the slope stays the same: with a
            // fade time of 2000, a loop caught at 0.25 while fading in needs only 500 ms to go
            // out.
            const auto ms = static_cast<DWORD>(std::ceil(static_cast<double>(fadeTime) * fade.current));
            fade.Start(0.0f, ms > 0 ? ms : 0);
        }
        if (fade.Running()) {
            if (engine) engine->SendValue(CVwbSndMan::CMD_LEVEL, bank, index, 0, Level());
            state = FADING_OUT;
        } else {
            // Reached when the fade has run out, or at once for channels whose fade time is 0.
            if (engine) engine->SendValue(CVwbSndMan::CMD_STOP, bank, index, 0, 0);
            state = SILENT;
        }
        flags = 0;
        return;
    }
    if (state == SILENT || state == FADING_OUT) {
        // The mirror of fading out: a loop wanted again at 0.25 takes 2000 * 0.75 = 1500 ms back
        // to full. A zero fade time puts the gain at 1 immediately.
        const auto ms = static_cast<DWORD>(std::ceil(static_cast<double>(fadeTime) * (1.0 - fade.current)));
        fade.Start(1.0f, ms);
    }
    // A loop that was still fading out has a live voice and needs value changes only; a silent one
    // needs a new play. The play comes after the fade has started, so its first level already
    // follows the fade.
    if (state != SILENT) {
        if (engine) {
            if (flags & LEVEL_CHANGED) engine->SendValue(CVwbSndMan::CMD_LEVEL, bank, index, 0, Level());
            if (flags & RATE_CHANGED) engine->SendValue(CVwbSndMan::CMD_RATE, bank, index, 0, rate);
            if (flags & PAN_CHANGED) engine->SendValue(CVwbSndMan::CMD_PAN, bank, index, 0, pan);
        }
    } else if (engine) {
        engine->SendPlay(bank, index, 0, Level(), rate, pan);
    }
    flags = 0;
    state = fade.Running() ? FADING_IN : FULL;
}

void SLoopSoundChannel::Resend(CSoundEffectManager& engine)
{
    if (flags & WANTED) engine.SendPlay(bank, index, 0, Level(), rate, pan);
}

// ---------------------------------------------------------------------------
// The front

CSoundEffectManager::CSoundEffectManager()
{
    m_sceneFade.Reset(1.0f);
    m_switchFade.Reset(1.0f);
    for (std::size_t i = 0; i < kChannels; ++i) {
        m_channels[i].Reset();
        m_channels[i].fadeTime = kLoopChannels[i].fadeTime;
    }
}

CSoundEffectManager::~CSoundEffectManager() { Close(); }

// Resets the front to its starting state, hands the engine its memory block and sets up the bank
// slots. If the engine refuses, Close undoes the partial work and the error is returned.
HRESULT CSoundEffectManager::Start(IDirectSound8* device, DWORD creationFlags)
{
    m_nState = STATE_ON;
    m_fMasterGain = 1.0f;
    m_sceneFade.Reset(1.0f);
    m_switchFade.Reset(1.0f);
    std::fill(std::begin(m_origin), std::end(m_origin), 0.0f);
    for (SSoundSlot& s : m_slots) s.Reset();
    ResetChannels();

    m_pBlock = std::make_unique<std::uint8_t[]>(kBlockBytes);
    // The block opens with its own size, the number of bank slots, the number of voices and the
    // ring size, which must be in place before Init gets it.
    Put32(m_pBlock.get(), kBlockBytes);
    Put32(m_pBlock.get() + 4, kBankSlots);
    Put32(m_pBlock.get() + 8, kVoices);
    Put32(m_pBlock.get() + 12, kRingSize);
    const HRESULT hr = m_engine.Init(device, m_pBlock.get(), kBlockBytes, creationFlags);
    if (FAILED(hr)) {
        Close();
        return hr;
    }
    m_engine.SetPlayFlags(DSBPLAY_LOCSOFTWARE, m_bSoftware ? DWORD{DSBPLAY_LOCSOFTWARE} : DWORD{0});
    // Both settings may have been chosen before Start; they were only stored then and reach the
    // engine here.
    m_engine.Set3DAlgorithm(AlgorithmOf(m_n3DAlgorithm));

    std::uint8_t record[6] = {CVwbSndMan::CMD_DOPPLER_FACTOR, 6};
    // A factor of 0 switches the Doppler effect off.
    PutFloat(record + 2, 0.0f);
    SendCommand(record);
    record[0] = CVwbSndMan::CMD_DISTANCE_FACTOR;
    // DirectSound takes this factor as metres per unit, so one unit of distance is a centimetre.
    PutFloat(record + 2, 0.01f);
    SendCommand(record);
    m_engine.Drain(true);
    m_engine.Commit();
    for (int slot = 0; slot < kBankSlots; ++slot) {
        m_engine.SetBankLevel(slot, 0);
        m_engine.SetBankPriority(slot, BankParameters(slot).priority);
        m_engine.SetBankMaximum(slot, BankParameters(slot).maximum);
    }
    return S_OK;
}

// The order matters: banks are taken out of the engine while their samples and the directory still
// exist, and the block is freed only after the engine has shut down.
void CSoundEffectManager::Close()
{
    m_engine.ClearRing();
    for (int slot = 0; slot < kBankSlots; ++slot) UnloadSoundBank(slot);
    m_engine.Shutdown();
    m_pBlock.reset();
    if (m_sampleFile.IsOpen()) m_sampleFile.Close();
    m_sampleMemory.clear();
    m_bSampleOpen = false;
    m_nSampleSize = 0;
    m_directory.clear();
    m_nState = STATE_OFF;
}

void CSoundEffectManager::ResetChannels()
{
    // The table's fade times stay: a stop-all keeps the channels' fades.
    for (SLoopSoundChannel& c : m_channels) c.Reset();
}

void CSoundEffectManager::ResendAll()
{
    for (SSoundSlot& s : m_slots) s.Resend(*this);
    for (SLoopSoundChannel& c : m_channels) c.Resend(*this);
}

// Multiplies the gains before converting, so a switch fade of 0.5 and a scene fade of 0.5 give
// 0.25, or -1204. Without a block there is no engine to tell.
void CSoundEffectManager::ApplyMasterLevel()
{
    if (!m_pBlock) return;
    m_engine.SetMasterLevel(LinearToHundredthsOfDb(m_switchFade.current * m_sceneFade.current * m_fMasterGain));
}

void CSoundEffectManager::SetMasterGain(float gain)
{
    if (gain == m_fMasterGain) return;
    m_fMasterGain = gain;
    ApplyMasterLevel();
}

void CSoundEffectManager::SetMuted(bool muted)
{
    m_bMuted = muted;
    if (m_pBlock) m_engine.SetMuted(muted);
}

// Switches effects on or off, fading over ms. Switching off with a fade passes through an
// intermediate state that Update ends; calling with the state already reached does nothing.
void CSoundEffectManager::SetEnabled(bool on, DWORD ms)
{
    if (on && m_nState != STATE_ON) {
        m_switchFade.Start(1.0f, ms);
        ApplyMasterLevel();
        if (m_nState == STATE_OFF) {
            // While off, the listener setters only store their values, so the engine gets the
            // current position and orientation before sounds are started again. The buffer is
            // sized for the 26-byte orientation record and first used for the 14-byte position.
            std::uint8_t r[26] = {CVwbSndMan::CMD_LISTENER_POSITION, 14};
            for (std::size_t i = 0; i < 3; ++i) PutFloat(r + 2 + 4 * i, m_listenerPosition[i]);
            SendCommand(r);
            r[0] = CVwbSndMan::CMD_ORIENTATION;
            r[1] = 26;
            for (std::size_t i = 0; i < 3; ++i) {
                PutFloat(r + 2 + 4 * i, m_listenerFront[i]);
                PutFloat(r + 14 + 4 * i, m_listenerTop[i]);
            }
            SendCommand(r);
            m_nState = STATE_ON;
            ResendAll();
        }
        m_nState = STATE_ON;
    } else if (!on && m_nState == STATE_ON) {
        if (ms > 0) {
            m_switchFade.Start(0.0f, ms);
            m_nState = STATE_SWITCHING_OFF;
        } else {
            m_switchFade.Start(0.0f, 0);
            // Commands still waiting in the ring are dropped first, so that they cannot start
            // sounds after the stop.
            m_engine.ClearRing();
            m_engine.StopAll();
            m_nState = STATE_OFF;
        }
        ApplyMasterLevel();
    }
}

void CSoundEffectManager::FadeOut(DWORD ms)
{
    if (!m_pBlock) return;
    m_sceneFade.Start(0.0f, ms);
    // A fade without duration never reaches the end handling in Update, so the sounds are stopped
    // and the level applied here.
    if (ms == 0) {
        StopEverything();
        ApplyMasterLevel();
    }
}

void CSoundEffectManager::FadeIn(DWORD ms)
{
    if (!m_pBlock) return;
    // If a fade to silence is still under way, its sounds are ended now; otherwise they would
    // become audible again with the rising gain.
    if (m_sceneFade.Running() && m_sceneFade.to <= 0.0f) StopEverything();
    m_sceneFade.Start(1.0f, ms);
    if (ms == 0) ApplyMasterLevel();
}

void CSoundEffectManager::StopEverything()
{
    m_engine.ClearRing();
    m_engine.StopAll();
    ResetChannels();
}

// The regular step: fades first, then slots and loops, then the engine. This way the commands
// produced here are drained in the same call.
void CSoundEffectManager::Update()
{
    if (!m_pBlock) return;
    bool changed = false;
    if (m_sceneFade.Running()) {
        // Step is the left operand so that it runs even when a change is already noted.
        changed = m_sceneFade.Step() || changed;
        if (!m_sceneFade.Running() && m_sceneFade.current <= 0.0f) StopEverything();
    }
    if (m_switchFade.Running()) {
        changed = m_switchFade.Step() || changed;
        // The fade to off has just finished, which completes what SetEnabled does at once when
        // given no fade time.
        if (!m_switchFade.Running() && m_nState == STATE_SWITCHING_OFF) {
            m_nState = STATE_OFF;
            m_engine.ClearRing();
            m_engine.StopAll();
        }
    }
    if (changed) ApplyMasterLevel();
    // Slots and loops send only in the fully on state; during the fade to off they keep their
    // state up to date silently.
    CSoundEffectManager* engine = m_nState == STATE_ON ? this : nullptr;
    for (SSoundSlot& s : m_slots) {
        S3DPreset preset{};
        // Distances and mode are filled in just before a positioned play is sent. The mode travels
        // in the pan field; ids without a preset keep the slot's own values.
        if ((s.request & SSoundSlot::REQ_PLAY_3D) && s.soundId != 0xFFFF && Get3DPreset(s.soundId, preset)) {
            s.pan = static_cast<int>(preset.mode);
            s.minDistance = preset.minDistance;
            s.maxDistance = preset.maxDistance;
        }
        s.Update(engine);
    }
    for (SLoopSoundChannel& c : m_channels) c.Update(engine);
    if (m_nState != STATE_OFF) {
        m_engine.Drain(true);
        m_engine.Commit();
    }
}

void CSoundEffectManager::Set3DAlgorithm(int selector)
{
    // Selectors outside 0 to 3 fall back to 1, the default algorithm.
    if (selector < 0 || selector > 3) selector = 1;
    if (selector == m_n3DAlgorithm) return;
    m_n3DAlgorithm = selector;
    if (!m_pBlock) return;
    m_engine.Drain(false);
    // DirectSound fixes the algorithm when a buffer is created, so running voices are stopped and
    // then started again from the remembered state.
    m_engine.StopAll();
    m_engine.Set3DAlgorithm(AlgorithmOf(selector));
    if (m_nState != STATE_OFF) ResendAll();
}

void CSoundEffectManager::SetSoftwareLocation(bool on)
{
    // Compares with the flag the engine really uses, while the wish itself is stored for a later
    // Start.
    const bool change = ((m_engine.GetPlayFlags() & DSBPLAY_LOCSOFTWARE) != 0) != on;
    m_bSoftware = on;
    if (!change || !m_pBlock) return;
    m_engine.Drain(false);
    m_engine.StopAll();
    m_engine.SetPlayFlags(DSBPLAY_LOCSOFTWARE, on ? DWORD{DSBPLAY_LOCSOFTWARE} : DWORD{0});
    if (m_nState != STATE_OFF) ResendAll();
}

// Picks distances by bank slot and returns false for slots without a preset. Single sounds are
// tested before their slot's general case: 0x030C is slot 3, index 12, and gets 10000 and 200000
// instead of 5000 and 100000.
bool CSoundEffectManager::Get3DPreset(int id, S3DPreset& out)
{
    const int bank = (id >> 8) & 0xFF, index = id & 0xFF;
    out.mode = DS3DMODE_NORMAL;
    if (id == 0x0401) {
        out.minDistance = 300.0f;
        out.maxDistance = 100000.0f;
    } else if (bank == 0 || bank == 4) {
        out.minDistance = 500.0f;
        out.maxDistance = 100000.0f;
    } else if (bank == 1) {
        out.minDistance = 1000.0f;
        out.maxDistance = 200000.0f;
    } else if (bank == 2 || bank == 5) {
        out.minDistance = 200.0f;
        out.maxDistance = 100000.0f;
    } else if (bank == 3 && index >= 10 && index <= 15) {
        out.minDistance = 10000.0f;
        out.maxDistance = 200000.0f;
    } else if (bank == 3 || bank == 14) {
        out.minDistance = 5000.0f;
        out.maxDistance = 100000.0f;
    } else {
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Producers

int CSoundEffectManager::SendCommand(const std::uint8_t* record) { return m_engine.SendCommand(record); }

void CSoundEffectManager::SendPlay(int bank, int index, int tag, int level, int rate, int pan)
{
    std::uint8_t r[20];
    BankHeader(r, CVwbSndMan::CMD_PLAY, 20, bank, index, tag);
    PutInt(r + 8, level);
    PutInt(r + 12, rate);
    PutInt(r + 16, pan);
    SendCommand(r);
}

// Packs a whole DS3DBUFFER behind the level and rate: 8 header bytes, two 4-byte values and 64
// bytes of structure make the 80 of the record. The position must already have its z flipped.
void CSoundEffectManager::SendPlay3D(int bank, int index, int tag, int level, int rate, const float position[3],
                                     DWORD mode, float minDistance, float maxDistance)
{
    std::uint8_t r[80];
    BankHeader(r, CVwbSndMan::CMD_PLAY_3D, 80, bank, index, tag);
    PutInt(r + 8, level);
    PutInt(r + 12, rate);
    DS3DBUFFER params{};
    params.dwSize = sizeof params;
    params.vPosition = {position[0], position[1], position[2]};
    // An inside and outside angle of 360 degrees means no directional cone, so the orientation
    // given below has no audible effect.
    params.dwInsideConeAngle = 360;
    params.dwOutsideConeAngle = 360;
    params.vConeOrientation = {0.0f, 0.0f, 1.0f};
    params.flMinDistance = minDistance;
    params.flMaxDistance = maxDistance;
    params.dwMode = mode;
    std::memcpy(r + 16, &params, sizeof params);
    SendCommand(r);
}

void CSoundEffectManager::SendValue(BYTE code, int bank, int index, int tag, int value)
{
    std::uint8_t r[12];
    // A stop is only the header; the value is still written into the 12-byte buffer but lies
    // beyond the stated length.
    const BYTE length = code == CVwbSndMan::CMD_STOP ? 8 : 12;
    BankHeader(r, code, length, bank, index, tag);
    PutInt(r + 8, value);
    SendCommand(r);
}

void CSoundEffectManager::SendPosition(int bank, int index, int tag, const float position[3])
{
    std::uint8_t r[20];
    BankHeader(r, CVwbSndMan::CMD_POSITION, 20, bank, index, tag);
    for (std::size_t i = 0; i < 3; ++i) PutFloat(r + 8 + 4 * i, position[i]);
    SendCommand(r);
}

// Plays a sound without a slot, so it cannot be followed through one later. Sounds asked for while
// the switch is not fully on are dropped, not saved, and only bank slots 6 to 14 are accepted.
void CSoundEffectManager::QueuePlay(int id, int tag, int level, int rate, int pan)
{
    if (!m_pBlock || m_nState != STATE_ON) return;
    const int bank = (id >> 8) & 0xFF;
    if (bank < 6 || bank > 14) return;
    SendPlay(bank, id & 0xFF, tag, level, rate, pan);
}

void CSoundEffectManager::QueuePlay3D(int id, int tag, float x, float y, float z, int level, int rate)
{
    if (!m_pBlock || m_nState != STATE_ON) return;
    S3DPreset preset{};
    if (!Get3DPreset(id, preset)) return;
    const float position[3] = {x, y, -z};
    SendPlay3D((id >> 8) & 0xFF, id & 0xFF, tag, level, rate, position, preset.mode, preset.minDistance,
               preset.maxDistance);
}

// Plays at the point stored by SetSoundOrigin, which already has its z flipped. Only bank slots 0
// and 1 qualify, and the distances are chosen here instead of by the presets: in slot 0, index 5
// gets a minimum of 500 and index 6 one of 400.
void CSoundEffectManager::QueuePlayAtOrigin(int id, int tag, int level, int rate)
{
    if (!m_pBlock || m_nState != STATE_ON) return;
    const int bank = (id >> 8) & 0xFF, index = id & 0xFF;
    float minDistance = 0.0f, maxDistance = 0.0f;
    if (bank == 0) {
        minDistance = index <= 5 ? 500.0f : 400.0f;
        maxDistance = 100000.0f;
    } else if (bank == 1) {
        minDistance = 1000.0f;
        maxDistance = 200000.0f;
    } else {
        return;
    }
    SendPlay3D(bank, index, tag, level, rate, m_origin, DS3DMODE_NORMAL, minDistance, maxDistance);
}

// ---------------------------------------------------------------------------
// Slots, loops, listener

SSoundSlot* CSoundEffectManager::AcquireSlot()
{
    for (SSoundSlot& s : m_slots) {
        if (s.flags & SSoundSlot::IN_USE) continue;
        s.Reset();
        s.flags = SSoundSlot::IN_USE;
        return &s;
    }
    return nullptr;
}

void CSoundEffectManager::ReleaseSlot(SSoundSlot* slot)
{
    // Null and pointers outside the slot array are ignored.
    if (!slot || slot < m_slots.data() || slot >= m_slots.data() + kSlots) return;
    // The stop is sent directly, because Update skips a slot once its flags are cleared and would
    // never deliver a request.
    if (slot->IsPlaying() && m_nState == STATE_ON)
        SendValue(CVwbSndMan::CMD_STOP, slot->soundId >> 8, slot->soundId & 0xFF, slot->tag, 0);
    slot->flags = 0;
    slot->request = 0;
    slot->soundId = 0xFFFF;
}

int CSoundEffectManager::GetLoopSoundChannel(int id)
{
    for (std::size_t i = 0; i < kChannels; ++i)
        if (kLoopChannels[i].id == id) return static_cast<int>(i);
    return -1;
}

// Ids missing from the loop table are ignored. Call it between updates for as long as the loop
// should sound.
void CSoundEffectManager::KeepLoopSound(int id, int level)
{
    const int channel = GetLoopSoundChannel(id);
    if (channel < 0 || !m_pBlock) return;
    m_channels[static_cast<std::size_t>(channel)].Keep(id, level, 4096, 0);
}

void CSoundEffectManager::SetListenerPosition(float x, float y, float z)
{
    if (!m_pBlock) return;
    m_listenerPosition[0] = x;
    m_listenerPosition[1] = y;
    m_listenerPosition[2] = -z;
    // Stored but not sent while off; SetEnabled sends the stored values when effects come back.
    if (m_nState == STATE_OFF) return;
    std::uint8_t r[14] = {CVwbSndMan::CMD_LISTENER_POSITION, 14};
    for (std::size_t i = 0; i < 3; ++i) PutFloat(r + 2 + 4 * i, m_listenerPosition[i]);
    SendCommand(r);
}

void CSoundEffectManager::SetListenerOrientation(float fx, float fy, float fz, float tx, float ty, float tz)
{
    if (!m_pBlock) return;
    const float front[3] = {fx, fy, -fz}, top[3] = {tx, ty, -tz};
    std::copy(front, front + 3, m_listenerFront);
    std::copy(top, top + 3, m_listenerTop);
    if (m_nState == STATE_OFF) return;
    std::uint8_t r[26] = {CVwbSndMan::CMD_ORIENTATION, 26};
    for (std::size_t i = 0; i < 3; ++i) {
        PutFloat(r + 2 + 4 * i, front[i]);
        PutFloat(r + 14 + 4 * i, top[i]);
    }
    SendCommand(r);
}

void CSoundEffectManager::SetSoundOrigin(float x, float y, float z)
{
    // Start sets the origin back to zero, so it has to be given after that.
    m_origin[0] = x;
    m_origin[1] = y;
    m_origin[2] = -z;
}

// ---------------------------------------------------------------------------
// Wave banks

bool CSoundEffectManager::LoadDirectory(std::vector<std::uint8_t> bytes)
{
    if (!m_directory.empty()) return true;
    wavebank::SFileHeader header;
    if (bytes.size() < wavebank::kFileHeaderBytes || bytes.size() > kDirectoryFileMax ||
        !wavebank::ReadFileHeader({bytes.data(), bytes.size()}, bytes.size(), header))
        return false;
    m_directory = std::move(bytes);
    return true;
}

// Serves samples from memory instead of from disk. The size must exceed the header, so a file
// without any sample data is refused.
bool CSoundEffectManager::OpenSampleFile(std::vector<std::uint8_t> bytes)
{
    if (m_bSampleOpen) return true;
    if (bytes.size() <= wavebank::kFileHeaderBytes || bytes.size() > wavebank::kMaxSampleFileBytes ||
        !wavebank::ReadFileHeader({bytes.data(), bytes.size()}, bytes.size(), m_sampleHeader))
        return false;
    m_sampleMemory = std::move(bytes);
    m_nSampleSize = m_sampleMemory.size();
    m_bSampleOpen = true;
    return true;
}

bool CSoundEffectManager::LoadDirectoryFile()
{
    if (!m_directory.empty()) return true;
    CFile file;
    ULONGLONG length = 0;
    if (!OpenDataFile(file, MakeProgramPath("0006\\001000.bin")) || !GetDataFileLength(file, length)) return false;
    if (length < wavebank::kFileHeaderBytes || length > kDirectoryFileMax) return false;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length));
    if (!ReadDataFileAt(file, bytes.data(), static_cast<DWORD>(length), 0)) return false;
    return LoadDirectory(std::move(bytes));
}

// Reads just the header and leaves the file open, because ReadSampleBlock fetches each bank's
// samples when they are needed. A file that fails the checks is closed again.
bool CSoundEffectManager::OpenSampleFileOnDisk()
{
    if (m_bSampleOpen) return true;
    ULONGLONG length = 0;
    if (!OpenDataFile(m_sampleFile, MakeProgramPath("0006\\002000.bin")) || !GetDataFileLength(m_sampleFile, length))
        return false;
    std::uint8_t head[wavebank::kFileHeaderBytes];
    if (length <= wavebank::kFileHeaderBytes || length > wavebank::kMaxSampleFileBytes ||
        !ReadDataFileAt(m_sampleFile, head, sizeof head, 0) ||
        !wavebank::ReadFileHeader({head, sizeof head}, static_cast<std::size_t>(length), m_sampleHeader)) {
        m_sampleFile.Close();
        return false;
    }
    m_nSampleSize = static_cast<std::size_t>(length);
    m_bSampleOpen = true;
    return true;
}

// The start is checked before subtracting, so the difference cannot wrap. With 1000 bytes in the
// file, a block of 200 at 900 is refused because only 100 remain.
bool CSoundEffectManager::ReadSampleBlock(std::size_t at, std::size_t size, std::vector<std::uint8_t>& out)
{
    // The block lies inside the file, or it is refused.
    if (size == 0 || at > m_nSampleSize || m_nSampleSize - at < size) return false;
    out.resize(size);
    if (!m_sampleMemory.empty()) {
        std::memcpy(out.data(), m_sampleMemory.data() + at, size);
        return true;
    }
    return ReadDataFileAt(m_sampleFile, out.data(), static_cast<DWORD>(size), at);
}

int CSoundEffectManager::GetLoadedBank(int slot) const
{
    if (slot < 0 || slot >= kBankSlots) return kNoBank;
    return m_banks[static_cast<std::size_t>(slot)].number;
}

// Puts a bank into a slot and returns 1 on success, also when it is already there or when -1 asks
// for an empty slot. The old bank goes first, so a failure leaves the slot empty, not with its
// former content.
int CSoundEffectManager::LoadSoundBank(int slot, int bank)
{
    if (slot < 0 || slot >= kBankSlots) return 0;
    SLoadedBank& loaded = m_banks[static_cast<std::size_t>(slot)];
    if (loaded.number == bank) return 1;
    UnloadSoundBank(slot);
    if (bank == kNoBank) return 1;
    wavebank::SFileHeader directory;
    if (m_directory.empty() || !m_bSampleOpen || bank < 0 || static_cast<std::size_t>(bank) >= wavebank::kBanks ||
        !wavebank::ReadFileHeader({m_directory.data(), m_directory.size()}, m_directory.size(), directory))
        return 0;
    const auto b = static_cast<std::size_t>(bank);
    // The bank's header lies inside the directory.
    const std::size_t headerAt = directory.offset[b];
    if (headerAt >= m_directory.size()) return 0;
    std::vector<std::uint8_t> samples;
    if (!ReadSampleBlock(m_sampleHeader.offset[b], m_sampleHeader.size[b], samples)) return 0;
    // The view runs from the bank's header to the end of the directory and points into
    // m_directory, which must therefore stay unchanged while the bank is loaded.
    const wavebank::SBytes header{m_directory.data() + headerAt, m_directory.size() - headerAt};
    if (FAILED(m_engine.InstallBank(slot, 0, header, {samples.data(), samples.size()}))) return 0;
    loaded.number = bank;
    loaded.header = header.data;
    // Moving the vector keeps its buffer at the same address, so the sample pointer given to the
    // engine remains valid.
    loaded.samples = std::move(samples);
    return 1;
}

void CSoundEffectManager::UnloadSoundBank(int slot)
{
    if (slot < 0 || slot >= kBankSlots) return;
    SLoadedBank& loaded = m_banks[static_cast<std::size_t>(slot)];
    if (loaded.number == kNoBank) return;
    // The engine receives an empty bank before the sample memory is freed; the other order would
    // leave it with dangling pointers.
    m_engine.InstallBank(slot, 0, {}, {});
    loaded.number = kNoBank;
    loaded.header = nullptr;
    loaded.samples.clear();
    loaded.samples.shrink_to_fit();
}

// Brings all slots to the given set, where the position is the slot and the value the bank, -1 for
// none. Slots that already match are left alone and keep sounding. One failed bank makes the
// result 0 but does not keep the others from loading.
int CSoundEffectManager::LoadSoundBankSet(const std::array<int, kBankSlots>& banks)
{
    if (!m_pBlock) return 1;
    for (int slot = 0; slot < kBankSlots; ++slot) {
        if (m_banks[static_cast<std::size_t>(slot)].number == banks[static_cast<std::size_t>(slot)]) continue;
        for (std::size_t c = 0; c < kChannels; ++c)
            if ((kLoopChannels[c].id >> 8) == slot) m_channels[c].Reset();
        // All outgoing banks leave before any new one is read, so old and new samples do not
        // occupy memory together.
        UnloadSoundBank(slot);
    }
    // Runs between unloading and loading, so sounds of a replaced bank are forgotten too, not only
    // those of a slot left empty. The owner keeps the slot itself.
    for (SSoundSlot& s : m_slots) {
        if (s.soundId == 0xFFFF) continue;
        const int slot = s.soundId >> 8;
        if (slot >= kBankSlots || m_banks[static_cast<std::size_t>(slot)].number == kNoBank) {
            s.flags &= SSoundSlot::IN_USE;
            s.request = 0;
            s.soundId = 0xFFFF;
        }
    }
    int ok = 1;
    for (int slot = 0; slot < kBankSlots; ++slot)
        if (!LoadSoundBank(slot, banks[static_cast<std::size_t>(slot)])) ok = 0;
    return ok;
}

// Banks 0 and 1 go into slots 6 and 7. The sets below name the same two there, so changing sets
// does not reload them.
int CSoundEffectManager::LoadFixedBanks()
{
    if (!m_pBlock) return 1;
    if (!LoadDirectoryFile() || !OpenSampleFileOnDisk()) return 0;
    return LoadSoundBank(6, 0) && LoadSoundBank(7, 1) ? 1 : 0;
}

int CSoundEffectManager::LoadSeaSoundBanks(bool battle)
{
    // The two sets differ in slot 3 (18 or 19), slot 8 (7 or none) and slot 10 (15 or 16); the
    // rest stays loaded when switching between them.
    static constexpr std::array<int, kBankSlots> kSea = {-1, 6, -1, 18, -1, -1, 0, 1, 7, -1, 15, -1, -1, 14, 17};
    static constexpr std::array<int, kBankSlots> kBattle = {-1, 6, -1, 19, -1, -1, 0, 1, -1, -1, 16, -1, -1, 14, 17};
    return LoadSoundBankSet(battle ? kBattle : kSea);
}

// Sets 4 to 7 repeat the tables of 0 to 3 but take bank 5 instead of 4 in slot 0. Set 5 without
// event gives 5 in slot 0, 13 in slot 2, 32 in slot 5 and 9 in slot 9. An event empties slots 0
// and 5 and puts bank 34 into slot 12.
int CSoundEffectManager::LoadAreaSoundBanks(int set, bool event)
{
    if (set < 0 || set > 7) return 0;
    static constexpr int kA[8] = {8, 9, 10, 11, 8, 9, 10, 11};
    static constexpr int kB[8] = {12, 13, 13, 13, 12, 13, 13, 13};
    static constexpr int kC[8] = {31, 32, 31, 33, 31, 32, 31, 33};
    std::array<int, kBankSlots> banks;
    banks.fill(kNoBank);
    const auto s = static_cast<std::size_t>(set);
    banks[0] = event ? kNoBank : (set >= 4 ? 5 : 4);
    banks[2] = kB[s];
    banks[5] = event ? kNoBank : kC[s];
    banks[6] = 0;
    banks[7] = 1;
    banks[8] = 7;
    banks[9] = kA[s];
    banks[12] = event ? 34 : kNoBank;
    return LoadSoundBankSet(banks);
}

int CSoundEffectManager::LoadAreaSoundBanksByType(int type, int index, bool event)
{
    if (type < 0 || type > 2 || index < 0 || index > 9) return 0;
    static constexpr int kA[4] = {8, 9, 10, 11};
    std::array<int, kBankSlots> banks;
    banks.fill(kNoBank);
    banks[0] = event ? kNoBank : (index <= 2 ? 3 : 2);
    banks[2] = 13;
    banks[4] = event ? kNoBank : 30;
    banks[6] = 0;
    banks[7] = 1;
    banks[8] = 7;
    // Types 0 to 2 use the table's last three entries, and index 0 to 9 selects banks 20 to 29:
    // type 2 with index 4 loads bank 11 into slot 9 and bank 24 into slot 11.
    banks[9] = kA[type + 1];
    banks[11] = 20 + index;
    banks[12] = event ? 34 : kNoBank;
    return LoadSoundBankSet(banks);
}

int CSoundEffectManager::UnloadAreaSoundBanks()
{
    if (!m_pBlock) return 1;
    for (int slot = 0; slot < kBankSlots; ++slot) {
        // The two fixed banks stay loaded.
        if (slot == 6 || slot == 7) continue;
        for (std::size_t c = 0; c < kChannels; ++c)
            if ((kLoopChannels[c].id >> 8) == slot) m_channels[c].Reset();
        UnloadSoundBank(slot);
    }
    return 1;
}
