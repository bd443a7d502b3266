/*
 * Runs a DirectSound effect player that is driven by a queue of binary command records.
 * SendCommand copies records into a ring, Drain takes them out and dispatches them to sounds, bank
 * slots or the 3D listener, and Commit then applies the deferred 3D settings and starts the sounds
 * that were prepared. A sound moves from state 1 (prepared by Play) to 2 (started by Commit) to 0
 * (stopped), after which Maintain returns its voices to the free list. Init must succeed before
 * commands are accepted. Public entry points take m_lock, which is not recursive, so code that
 * already holds it must call only the unlocked helpers.
 */
#include "settings/sound/vwbsndman.h"

#include <algorithm>
#include <cstring>

namespace {

// Record positions in the ring are only guaranteed to be even, so multi-byte values are copied out
// instead of being read through a cast pointer.
std::uint32_t U32(const std::uint8_t* p)
{
    std::uint32_t v = 0;
    std::memcpy(&v, p, 4);
    return v;
}
int S32(const std::uint8_t* p) { return static_cast<int>(U32(p)); }
float F32(const std::uint8_t* p)
{
    float v = 0.0f;
    std::memcpy(&v, p, 4);
    return v;
}
// The length byte counts the whole record, header included. Zero stands for 256, the one length
// that a byte cannot hold.
std::size_t RecordLength(const std::uint8_t* record) { return record[1] == 0 ? 256 : record[1]; }

// Levels are in hundredths of a decibel of attenuation, so 0 is full volume and -10000 is silence.
bool LevelOk(int level) { return level >= DSBVOLUME_MIN && level <= DSBVOLUME_MAX; }
// Rates are fixed point with 4096 as normal speed, as the shift in ApplyFrequency shows: 1024 is a
// quarter of the speed and 8192 is double.
bool RateOk(int rate) { return rate >= 1024 && rate <= 8192; }
bool PanOk(int pan) { return pan >= DSBPAN_LEFT && pan <= DSBPAN_RIGHT; }

// The creation flags every effect buffer has beside the engine's: deferred
// location, volume and frequency control.
constexpr DWORD kBufferFlags = DSBCAPS_LOCDEFER | DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLFREQUENCY;
constexpr DWORD k3DFlags = DSBCAPS_CTRL3D | DSBCAPS_MUTE3DATMAXDISTANCE;

}  // namespace

// ---------------------------------------------------------------------------
// Lists

void CVwbSndMan::SList::Append(SVoice* v)
{
    // New entries go to the tail, so m_active runs from the oldest sound to the newest. Play
    // relies on this order when it picks a sound to evict.
    v->next = nullptr;
    v->previous = tail;
    if (tail)
        tail->next = v;
    else
        head = v;
    tail = v;
    ++count;
}

void CVwbSndMan::SList::Remove(SVoice* v)
{
    // The voice must be in this very list. The links live inside the voice, so it can be in one
    // list at a time, and removing it through the wrong list would corrupt the head, tail and
    // count of both.
    if (v->previous)
        v->previous->next = v->next;
    else
        head = v->next;
    if (v->next)
        v->next->previous = v->previous;
    else
        tail = v->previous;
    v->next = v->previous = nullptr;
    --count;
}

SVoice* CVwbSndMan::SList::PopFront()
{
    SVoice* v = head;
    if (v) Remove(v);
    return v;
}

// ---------------------------------------------------------------------------
// Opening and closing

CVwbSndMan::~CVwbSndMan() { Shutdown(); }

HRESULT CVwbSndMan::Init(IDirectSound8* device, std::uint8_t* block, std::size_t blockBytes, DWORD creationFlags)
{
    // The block starts with a header holding the bank count at offset 4, the voice count at 8 and
    // the ring size at 12. The ring is used in place inside the caller's block, so the block must
    // stay alive until Shutdown.
    std::lock_guard<std::mutex> g(m_lock);
    // A second Init without a Shutdown in between is refused, which keeps the lists and the device
    // reference of the running engine intact.
    if (m_pDevice) return E_FAIL;
    if (!device || !block || blockBytes < kHeaderBytes) return E_INVALIDARG;
    const std::uint32_t banks = U32(block + 4), voices = U32(block + 8);
    // Rounding the size down to a multiple of 4 keeps it even, so a wrap never leaves an odd gap
    // that a filler could not describe.
    const std::size_t ringSize = std::size_t{U32(block + 12)} / 4 * 4;
    if (banks < 1 || banks > 256 || voices < 1 || voices > 256 || ringSize < 1024) return E_INVALIDARG;
    // The ring begins after the space reckoned for slots and voices, rounded up to a multiple of
    // 4: an offset of 1001 becomes 1004.
    const std::size_t ringAt = (kHeaderBytes + kBankSlotBytes * banks + kVoiceBytes * voices + 3) / 4 * 4;
    if (blockBytes < ringAt || blockBytes - ringAt < ringSize) return E_INVALIDARG;

    device->AddRef();
    m_pDevice = device;
    DSBUFFERDESC desc{};
    desc.dwSize = sizeof desc;
    // The listener interface is obtained from a primary buffer created with 3D control. The
    // listener holds its own reference, so the primary pointer can be released right after the
    // query.
    desc.dwFlags = DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRL3D;
    IDirectSoundBuffer* primary = nullptr;
    HRESULT hr = device->CreateSoundBuffer(&desc, &primary, nullptr);
    if (SUCCEEDED(hr)) {
        hr = primary->QueryInterface(IID_IDirectSound3DListener, reinterpret_cast<void**>(&m_pListener));
        primary->Release();
    }
    if (FAILED(hr)) {
        // The device reference is already held here, so a failure goes through the common
        // teardown, which releases it and leaves m_pDevice null for another Init.
        ShutdownLocked();
        return hr;
    }

    std::memset(block + kHeaderBytes, 0, blockBytes - kHeaderBytes);
    m_dwCreationFlags = creationFlags;
    m_slots.assign(banks, SBankSlot{});
    for (std::size_t i = 0; i < banks; ++i) m_slots[i].index = static_cast<BYTE>(i);
    // Both lists keep raw pointers into this vector. It must not be resized while the engine runs,
    // or each link would dangle.
    m_voices.assign(voices, SVoice{});
    m_free = SList{};
    m_active = SList{};
    for (SVoice& v : m_voices) m_free.Append(&v);
    m_pRing = block + ringAt;
    m_nRingSize = ringSize;
    m_nRead = m_nUsed = 0;
    m_bMuted = false;
    m_nMasterLevel = 0;
    return S_OK;
}

void CVwbSndMan::Shutdown()
{
    std::lock_guard<std::mutex> g(m_lock);
    ShutdownLocked();
}

void CVwbSndMan::ShutdownLocked()
{
    // Sounds are freed before the vectors are cleared, because FreeSound still reads the slots and
    // appends to the free list. Everything here tolerates a partly built or already closed engine,
    // so a repeated Shutdown does nothing.
    while (m_active.head) {
        SVoice* s = m_active.head;
        StopSound(*s);
        FreeSound(s);
    }
    m_slots.clear();
    m_voices.clear();
    m_free = SList{};
    m_pRing = nullptr;
    m_nRingSize = m_nRead = m_nUsed = 0;
    if (m_pListener) m_pListener->Release();
    m_pListener = nullptr;
    if (m_pDevice) m_pDevice->Release();
    m_pDevice = nullptr;
}

// ---------------------------------------------------------------------------
// The ring

int CVwbSndMan::SendCommand(const std::uint8_t* record)
{
    // Returns 1 when the record was queued whole and 0 when it was refused. Nothing is written on
    // refusal, and the contents are not checked until ProcessRing dispatches them.
    std::lock_guard<std::mutex> g(m_lock);
    if (!m_pDevice || !record) return 0;
    const std::size_t n = RecordLength(record);
    // A record has its two header bytes and an even length, so that a
    // filler always has room for its own.
    if (n < 2 || n % 2 != 0 || n > m_nRingSize) return 0;
    std::size_t write = (m_nRead + m_nUsed) % m_nRingSize;
    // Records are kept contiguous, so one that would cross the end starts at 0 and a filler covers
    // the gap. With a ring of 1024, a write position of 1000 and an 80-byte record, c is 24 and
    // the record takes 104 bytes of ring in all.
    const std::size_t c = write + n > m_nRingSize ? m_nRingSize - write : 0;
    if (m_nRingSize - m_nUsed < n + c) return 0;
    if (c > 0) {
        // Positions and lengths are even and below 256: c fits its byte.
        m_pRing[write] = CMD_FILLER;
        m_pRing[write + 1] = static_cast<std::uint8_t>(c);
        m_nUsed += c;
        write = 0;
    }
    std::memcpy(m_pRing + write, record, n);
    m_nUsed += n;
    return 1;
}

void CVwbSndMan::ClearRing()
{
    std::lock_guard<std::mutex> g(m_lock);
    // Queued commands are dropped without being dispatched. Sounds that are already active go on.
    m_nRead = m_nUsed = 0;
}

void CVwbSndMan::Drain(bool repeat)
{
    std::lock_guard<std::mutex> g(m_lock);
    if (!m_pDevice) return;
    do {
        // Maintenance comes first so that voices of finished sounds are back in the free list, and
        // the slot counts are right, before queued play commands need them.
        Maintain();
        ProcessRing();
    } while (repeat && m_nUsed > 0);
}

void CVwbSndMan::ProcessRing()
{
    while (m_nUsed > 0) {
        const std::uint8_t* record = m_pRing + m_nRead;
        const std::size_t n = RecordLength(record);
        // A length that runs past the queued bytes or the end of the ring means the record
        // boundaries are lost. There is no way to find the next record, so the whole queue is
        // dropped.
        if (m_nUsed < n || m_nRead + n > m_nRingSize) {
            m_nRead = m_nUsed = 0;
            return;
        }
        // The result is ignored: a rejected record is stepped over by its length and the queue
        // goes on.
        Dispatch(record, n);
        m_nRead = (m_nRead + n) % m_nRingSize;
        m_nUsed -= n;
    }
    // An empty ring restarts at 0, which gives the next records the longest run before a filler is
    // needed.
    m_nRead = 0;
}

void CVwbSndMan::PurgeSlot(BYTE slot, BYTE part)
{
    // Removes queued commands for one slot and part by turning them into fillers in place, so no
    // other record has to move. Fillers at both ends are then cut off. With a purged record of 20
    // bytes, a live one of 8 and a purged one of 80, liveEnd stops at 28, the head skip brings it
    // to 8, and 8 bytes remain queued. The caller holds m_lock.
    std::size_t at = m_nRead, left = m_nUsed;
    std::size_t liveEnd = 0;  // distance from the read position
    std::size_t walked = 0;
    while (left > 0) {
        std::uint8_t* record = m_pRing + at;
        const std::size_t n = RecordLength(record);
        if (n > left || at + n > m_nRingSize) break;
        if (record[0] >= 64 && record[0] <= 191 && n >= 4 && record[2] == slot && record[3] == part)
            record[0] = CMD_FILLER;
        walked += n;
        // liveEnd stops after the last record that still matters, so trailing fillers, and
        // whatever follows a malformed record, fall outside the queue.
        if (record[0] != CMD_FILLER) liveEnd = walked;
        at = (at + n) % m_nRingSize;
        left -= n;
    }
    // Fillers at the head are skipped.
    while (m_nUsed > 0 && liveEnd > 0 && m_pRing[m_nRead] == CMD_FILLER) {
        const std::size_t n = RecordLength(m_pRing + m_nRead);
        if (n > liveEnd) break;
        m_nRead = (m_nRead + n) % m_nRingSize;
        liveEnd -= n;
    }
    m_nUsed = liveEnd;
    if (m_nUsed == 0) m_nRead = 0;
}

// ---------------------------------------------------------------------------
// Dispatch

bool CVwbSndMan::Matches(const SVoice& sound, BYTE slot, BYTE part, BYTE index, WORD tag) const
{
    // Slot, part and tag must agree even for the two wildcard indexes. Those differ only in
    // Dispatch, which stops after one match for kFirstIndex.
    if (sound.slot != slot || sound.part != part || sound.tag != tag) return false;
    return index == kAllIndexes || index == kFirstIndex || sound.index == index;
}

bool CVwbSndMan::Dispatch(const std::uint8_t* record, std::size_t length)
{
    const BYTE code = record[0];
    if (code == CMD_FILLER) return true;
    // Listener records have no slot, part or index: their payload begins right after the two
    // header bytes.
    if (code >= 192) return DispatchListener(record, length);
    if (code == CMD_BANK_LEVEL) {
        if (length < 8 || record[2] >= m_slots.size()) return false;
        const int level = S32(record + 4);
        // An out-of-range level in a command is refused, whereas SetBankLevel clamps it.
        if (!LevelOk(level)) return false;
        m_slots[record[2]].level = level;
        for (SVoice* s = m_active.head; s; s = s->next)
            if (s->slot == record[2]) ApplyVolume(*s);
        return true;
    }
    if (code == CMD_BANK_STOP) {
        if (length < 4) return false;
        // StopSound leaves the sound in m_active, so the walk can go on through s->next. The
        // voices come back at the next Maintain.
        for (SVoice* s = m_active.head; s; s = s->next)
            if (s->slot == record[2] && s->part == record[3]) StopSound(*s);
        return true;
    }
    if (code < CMD_PLAY || code > CMD_VELOCITY || length < 8) return false;
    if (code == CMD_PLAY || code == CMD_PLAY_3D) return Play(record, length, code == CMD_PLAY_3D);

    const BYTE slot = record[2], part = record[3], index = record[4];
    WORD tag = 0;
    std::memcpy(&tag, record + 6, 2);
    // The payload each command needs after its eight header bytes.
    static constexpr std::size_t kPayload[] = {0, 0, 0, 4, 4, 4, 64, 8, 12, 4, 4, 4, 4, 12, 12};
    if (length < 8 + kPayload[code - CMD_PLAY]) return false;
    const std::uint8_t* p = record + 8;
    // Values are checked before the loop, so a bad one leaves all matching sounds unchanged.
    switch (code) {
    case CMD_LEVEL:
        if (!LevelOk(S32(p))) return false;
        break;
    case CMD_PAN:
        if (!PanOk(S32(p))) return false;
        break;
    case CMD_RATE:
        if (!RateOk(S32(p))) return false;
        break;
    default: break;
    }
    // The result tells whether some sound matched, not whether DirectSound accepted the new
    // setting.
    bool any = false;
    for (SVoice* s = m_active.head; s; s = s->next) {
        if (!Matches(*s, slot, part, index, tag)) continue;
        any = true;
        switch (code) {
        case CMD_STOP: StopSound(*s); break;
        case CMD_LEVEL:
            s->level = S32(p);
            ApplyVolume(*s);
            break;
        case CMD_PAN:
            s->pan = S32(p);
            ApplyPan(*s);
            break;
        case CMD_RATE:
            s->rate = S32(p);
            ApplyFrequency(*s);
            break;
        default:
            // 3D settings go to each layer that has a 3D interface; flat layers are passed over.
            // They are deferred and take effect together when Commit calls CommitDeferredSettings.
            for (SVoice* v = s; v; v = v->nextInSound) {
                if (!v->buffer3d) continue;
                IDirectSound3DBuffer* b = v->buffer3d;
                switch (code) {
                case CMD_3D_ALL: {
                    DS3DBUFFER params{};
                    std::memcpy(&params, p, sizeof params);
                    b->SetAllParameters(&params, DS3D_DEFERRED);
                    break;
                }
                case CMD_CONE_ANGLES: b->SetConeAngles(U32(p), U32(p + 4), DS3D_DEFERRED); break;
                case CMD_CONE_ORIENTATION: b->SetConeOrientation(F32(p), F32(p + 4), F32(p + 8), DS3D_DEFERRED); break;
                case CMD_CONE_VOLUME: b->SetConeOutsideVolume(S32(p), DS3D_DEFERRED); break;
                case CMD_MAX_DISTANCE: b->SetMaxDistance(F32(p), DS3D_DEFERRED); break;
                case CMD_MIN_DISTANCE: b->SetMinDistance(F32(p), DS3D_DEFERRED); break;
                case CMD_3D_MODE: b->SetMode(U32(p), DS3D_DEFERRED); break;
                case CMD_POSITION: b->SetPosition(F32(p), F32(p + 4), F32(p + 8), DS3D_DEFERRED); break;
                case CMD_VELOCITY: b->SetVelocity(F32(p), F32(p + 4), F32(p + 8), DS3D_DEFERRED); break;
                default: break;
                }
            }
            break;
        }
        if (index == kFirstIndex) break;
    }
    return any;
}

bool CVwbSndMan::DispatchListener(const std::uint8_t* record, std::size_t length)
{
    if (!m_pListener) return false;
    const std::uint8_t* p = record + 2;
    // The subtraction cannot wrap, because SendCommand refuses records shorter than two bytes.
    // Each case checks that its values fit before reading them.
    const std::size_t payload = length - 2;
    switch (record[0]) {
    case CMD_LISTENER_ALL: {
        if (payload < sizeof(DS3DLISTENER)) return false;
        DS3DLISTENER params{};
        std::memcpy(&params, p, sizeof params);
        return SUCCEEDED(m_pListener->SetAllParameters(&params, DS3D_DEFERRED));
    }
    case CMD_DISTANCE_FACTOR: return payload >= 4 && SUCCEEDED(m_pListener->SetDistanceFactor(F32(p), DS3D_DEFERRED));
    case CMD_DOPPLER_FACTOR: return payload >= 4 && SUCCEEDED(m_pListener->SetDopplerFactor(F32(p), DS3D_DEFERRED));
    case CMD_ORIENTATION:
        return payload >= 24 && SUCCEEDED(m_pListener->SetOrientation(F32(p), F32(p + 4), F32(p + 8), F32(p + 12),
                                                                      F32(p + 16), F32(p + 20), DS3D_DEFERRED));
    case CMD_LISTENER_POSITION:
        return payload >= 12 && SUCCEEDED(m_pListener->SetPosition(F32(p), F32(p + 4), F32(p + 8), DS3D_DEFERRED));
    case CMD_ROLLOFF_FACTOR: return payload >= 4 && SUCCEEDED(m_pListener->SetRolloffFactor(F32(p), DS3D_DEFERRED));
    case CMD_LISTENER_VELOCITY:
        return payload >= 12 && SUCCEEDED(m_pListener->SetVelocity(F32(p), F32(p + 4), F32(p + 8), DS3D_DEFERRED));
    default: return false;
    }
}

// ---------------------------------------------------------------------------
// Playing

bool CVwbSndMan::Play(const std::uint8_t* record, std::size_t length, bool positioned)
{
    const BYTE slotIndex = record[2], part = record[3], index = record[4];
    // Both forms share 16 bytes up to the end of the rate. A flat play adds a 4-byte pan, making
    // 20, and a positioned one adds a 64-byte DS3DBUFFER, making 80.
    if (positioned ? length != 80 : length != 20) return false;
    const int level = S32(record + 8), rate = S32(record + 12);
    const int pan = positioned ? 0 : S32(record + 16);
    if (!LevelOk(level) || !RateOk(rate) || !PanOk(pan)) return false;
    if (slotIndex >= m_slots.size() || part != 0) return false;
    SBankSlot& slot = m_slots[slotIndex];
    BYTE flags = 0, basePriority = 0;
    if (!wavebank::ReadBankHeader(slot.bank.header, flags, basePriority)) return false;
    // The parsed sound goes into a member that each Play overwrites, so its contents hold only for
    // the current call under m_lock.
    wavebank::SSound& sound = m_sound;
    if (!wavebank::ReadSound(slot.bank.header, slot.bank.samples, index, sound)) return false;
    const auto priority = static_cast<WORD>(basePriority + sound.priority + slot.priorityOffset);

    // The slot's limit: the lowest priority (then the oldest) gives way to an
    // equal or higher one.
    if (slot.maximum != 0 && slot.active >= slot.maximum) {
        while (slot.active >= slot.maximum) {
            SVoice* lowest = nullptr;
            for (SVoice* s = m_active.head; s; s = s->next)
                if (s->slot == slotIndex && (!lowest || s->priority < lowest->priority)) lowest = s;
            if (!lowest) break;
            // The new sound's priority counts only once the slot is exactly at its limit. Above
            // it, as after the maximum was lowered, the lowest sound goes regardless.
            if (slot.active == slot.maximum && priority < lowest->priority) return false;
            StopSound(*lowest);
            FreeSound(lowest);
        }
    }

    const std::size_t layers = sound.layers.size();
    if (layers == 0) return false;
    // A sound needs one voice per layer. When too few are free, sounds of any slot with an equal
    // or lower priority are given up, oldest first, until enough voices are back.
    if (m_free.count < layers) {
        for (SVoice* s = m_active.head; s && m_free.count < layers;) {
            // FreeSound clears the links of the voice, so the successor has to be read first.
            SVoice* next = s->next;
            if (s->state != 0 && s->priority <= priority) {
                StopSound(*s);
                FreeSound(s);
            }
            s = next;
        }
        if (m_free.count < layers) return false;
    }

    // An active sound with the same slot, part, index and layer count already holds the samples in
    // its buffers. Duplicating those shares the memory and saves decoding and copying again.
    SVoice* same = nullptr;
    for (SVoice* s = m_active.head; s; s = s->next)
        if (s->slot == slotIndex && s->part == part && s->index == index &&
            s->extraVoices + 1 == static_cast<int>(layers)) {
            same = s;
            break;
        }
    SVoice* first = m_free.PopFront();
    SVoice* last = first;
    for (std::size_t l = 1; l < layers; ++l) {
        SVoice* v = m_free.PopFront();
        // Only the first voice enters m_active and carries the level, pan, rate, tag and state.
        // The other layers are reached through nextInSound.
        last->nextInSound = v;
        last = v;
    }
    last->nextInSound = nullptr;
    m_active.Append(first);
    first->tag = static_cast<WORD>(record[6] | record[7] << 8);
    first->level = level;
    first->pan = pan;
    first->rate = rate;
    // State 0 marks the sound as not ready while its buffers are being made. It becomes 1 only
    // when every layer has one, which is why Commit can use the buffers without null checks.
    first->state = 0;
    first->slot = slotIndex;
    first->part = part;
    first->index = index;
    first->priority = priority;
    first->extraVoices = static_cast<int>(layers) - 1;

    const bool is3d = (flags & 1) != 0;
    bool ok = true;
    const SVoice* source = same;
    std::size_t l = 0;
    for (SVoice* v = first; v && ok; v = v->nextInSound, ++l) {
        ok = source ? DuplicateBuffer(*v, *source) : CreateBuffer(*v, sound.layers[l], is3d);
        // The new chain and the source chain have the same number of layers, so they advance in
        // step and end together.
        if (source) source = source->nextInSound;
    }
    if (!ok) {
        // Layers already built may hold buffers; freeing the chain releases those and returns all
        // its voices.
        FreeSound(first);
        return false;
    }
    ApplyVolume(*first);
    ApplyFrequency(*first);
    if (positioned) {
        DS3DBUFFER params{};
        std::memcpy(&params, record + 16, sizeof params);
        // Positioned sounds are placed by these parameters and not by a pan. Being deferred, the
        // settings reach the listener's scene in Commit, before the sound starts.
        for (SVoice* v = first; v; v = v->nextInSound)
            if (v->buffer3d) v->buffer3d->SetAllParameters(&params, DS3D_DEFERRED);
    } else {
        ApplyPan(*first);
    }
    first->state = 1;
    ++slot.active;
    return true;
}

bool CVwbSndMan::CreateBuffer(SVoice& voice, const wavebank::SLayer& layer, bool is3d)
{
    // DirectSound does not combine pan control with 3D control on one buffer, so each buffer gets
    // one or the other.
    voice.creationFlags = m_dwCreationFlags | kBufferFlags | (is3d ? k3DFlags : DWORD{DSBCAPS_CTRLPAN});
    voice.playFlags = (layer.loop ? DWORD{DSBPLAY_LOOPING} : DWORD{0}) |
                      (is3d ? DWORD{DSBPLAY_TERMINATEBY_DISTANCE | DSBPLAY_TERMINATEBY_PRIORITY}
                            : DWORD{DSBPLAY_TERMINATEBY_TIME | DSBPLAY_TERMINATEBY_PRIORITY});
    WAVEFORMATEX format{};
    // The buffer is described as PCM even for an ADPCM layer, because Fill decodes the data before
    // it is stored. For 16-bit stereo at 22050 Hz, nBlockAlign is 4 and nAvgBytesPerSec is 88200.
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = layer.channels;
    format.nSamplesPerSec = layer.rate;
    format.wBitsPerSample = layer.bits;
    format.nBlockAlign = static_cast<WORD>(layer.channels * layer.bits / 8);
    format.nAvgBytesPerSec = format.nBlockAlign * layer.rate;
    DSBUFFERDESC desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = voice.creationFlags;
    desc.dwBufferBytes = layer.bufferBytes;
    desc.lpwfxFormat = &format;
    if (voice.creationFlags & DSBCAPS_CTRL3D) desc.guid3DAlgorithm = m_algorithm;
    // The voice keeps its own layer description so that Fill can load the buffer again after it
    // has been lost.
    voice.layer = layer;
    voice.levelOffset = layer.levelOffset;
    voice.panOffset = layer.panOffset;
    voice.sampleRate = layer.rate;
    if (FAILED(m_pDevice->CreateSoundBuffer(&desc, &voice.buffer, nullptr))) return false;
    if (is3d &&
        FAILED(voice.buffer->QueryInterface(IID_IDirectSound3DBuffer, reinterpret_cast<void**>(&voice.buffer3d))))
        return false;
    return Fill(voice);
}

bool CVwbSndMan::DuplicateBuffer(SVoice& voice, const SVoice& from)
{
    if (!from.buffer || FAILED(m_pDevice->DuplicateSoundBuffer(from.buffer, &voice.buffer))) return false;
    voice.creationFlags = from.creationFlags;
    voice.layer = from.layer;
    voice.levelOffset = from.levelOffset;
    voice.panOffset = from.panOffset;
    voice.sampleRate = from.sampleRate;
    voice.playFlags = from.playFlags;
    // A duplicate starts with the current settings of its source, so volume and frequency go back
    // to neutral before Play applies those of the new sound. No Fill is needed, since the sample
    // memory is shared.
    voice.buffer->SetVolume(0);
    voice.buffer->SetFrequency(from.sampleRate);
    if ((from.creationFlags & DSBCAPS_CTRL3D) &&
        FAILED(voice.buffer->QueryInterface(IID_IDirectSound3DBuffer, reinterpret_cast<void**>(&voice.buffer3d))))
        return false;
    return true;
}

bool CVwbSndMan::Fill(SVoice& voice)
{
    void* first = nullptr;
    void* second = nullptr;
    DWORD firstBytes = 0, secondBytes = 0;
    HRESULT hr = voice.buffer->Lock(0, 0, &first, &firstBytes, &second, &secondBytes, DSBLOCK_ENTIREBUFFER);
    // A lost buffer has to be restored before it can be locked; the lock is tried once more and
    // then given up.
    if (hr == DSERR_BUFFERLOST) {
        voice.buffer->Restore();
        hr = voice.buffer->Lock(0, 0, &first, &firstBytes, &second, &secondBytes, DSBLOCK_ENTIREBUFFER);
    }
    if (FAILED(hr)) return false;
    const wavebank::SLayer& layer = voice.layer;
    // Locking the whole buffer from offset 0 should give one region of exactly the layer's size.
    // Any other size, or missing data, fails before a byte is copied.
    bool ok = firstBytes == layer.bufferBytes && layer.data;
    if (ok && layer.adpcm) {
        ok = wavebank::DecodeImaAdpcm(wavebank::ImaNextStepTable(), layer.channels, layer.frames, layer.samplesPerBlock,
                                      layer.data, layer.dataBytes, static_cast<std::int16_t*>(first)) == 1;
    } else if (ok) {
        std::memcpy(first, layer.data, layer.bufferBytes);
    }
    // On failure the region is zeroed, so no undefined memory contents are left in the buffer.
    if (!ok) std::memset(first, 0, firstBytes);
    voice.buffer->Unlock(first, firstBytes, second, secondBytes);
    return ok;
}

void CVwbSndMan::ApplyVolume(SVoice& sound)
{
    const SBankSlot& slot = m_slots[sound.slot];
    for (SVoice* v = &sound; v; v = v->nextInSound) {
        if (!v->buffer || !(v->creationFlags & DSBCAPS_CTRLVOLUME)) continue;
        // Attenuations add up: a master of -600, a slot level of -300, a sound level of -200 and a
        // layer offset of -100 give -1200. The clamp keeps the sum in the range that SetVolume
        // accepts.
        const int level = std::clamp(slot.muteOrMaster + slot.level + sound.level + v->levelOffset, -10000, 0);
        v->buffer->SetVolume(level);
    }
}

void CVwbSndMan::ApplyFrequency(SVoice& sound)
{
    const auto rate = static_cast<std::uint64_t>(std::clamp(sound.rate, 1024, 8192));
    for (SVoice* v = &sound; v; v = v->nextInSound) {
        if (!v->buffer || !(v->creationFlags & DSBCAPS_CTRLFREQUENCY)) continue;
        // The 64-bit product is shifted by 12 to divide by 4096. A 22050 Hz layer at rate 6144
        // plays at 33075 Hz, one and a half times its speed.
        v->buffer->SetFrequency(static_cast<DWORD>(rate * v->sampleRate >> 12));
    }
}

void CVwbSndMan::ApplyPan(SVoice& sound)
{
    for (SVoice* v = &sound; v; v = v->nextInSound) {
        // Buffers without pan control are skipped. The sound's pan and the layer's offset are
        // summed and clamped to full left or full right.
        if (!v->buffer || !(v->creationFlags & DSBCAPS_CTRLPAN)) continue;
        v->buffer->SetPan(std::clamp(sound.pan + v->panOffset, -10000, 10000));
    }
}

void CVwbSndMan::StopSound(SVoice& sound)
{
    // Stopping only silences the layers and marks the sound. It keeps its voices and its place in
    // m_active until FreeSound runs, which lets callers stop sounds while walking the list.
    sound.state = 0;
    for (SVoice* v = &sound; v; v = v->nextInSound)
        if (v->buffer) v->buffer->Stop();
}

// Takes the first voice of a sound that is in m_active and returns the whole chain to m_free. The
// voice pointers may be reused at once, so a caller must not read the sound afterwards. Maintain
// passes false for uncount because it rebuilds the slot counts itself.
void CVwbSndMan::FreeSound(SVoice* sound, bool uncount)
{
    if (sound->state != 0) StopSound(*sound);
    if (uncount && sound->slot < m_slots.size() && m_slots[sound->slot].active > 0) --m_slots[sound->slot].active;
    m_active.Remove(sound);
    for (SVoice* v = sound; v;) {
        // The reset below wipes nextInSound along with the released pointers, so the next layer is
        // saved first.
        SVoice* next = v->nextInSound;
        if (v->buffer3d) v->buffer3d->Release();
        if (v->buffer) v->buffer->Release();
        *v = SVoice{};
        m_free.Append(v);
        v = next;
    }
}

void CVwbSndMan::Maintain()
{
    // The counts are rebuilt from the list on each pass. Sounds waiting in state 1 count too, so
    // they use up the slot's maximum before Commit starts them.
    for (SBankSlot& s : m_slots) s.active = 0;
    for (SVoice* s = m_active.head; s;) {
        SVoice* next = s->next;
        if (s->state == 2) {
            bool playing = false;
            // A sound is finished only when none of its layers is playing. Layers with lost
            // buffers are restored and filled again from the bank's samples.
            for (SVoice* v = s; v; v = v->nextInSound) {
                DWORD status = 0;
                if (!v->buffer || FAILED(v->buffer->GetStatus(&status))) continue;
                if (status & DSBSTATUS_BUFFERLOST) {
                    v->buffer->Restore();
                    Fill(*v);
                }
                if (status & DSBSTATUS_PLAYING) playing = true;
            }
            if (!playing) s->state = 0;
        }
        if (s->state == 0) {
            FreeSound(s, false);
        } else {
            ++m_slots[s->slot].active;
        }
        s = next;
    }
}

void CVwbSndMan::Commit()
{
    std::lock_guard<std::mutex> g(m_lock);
    if (!m_pDevice) return;
    // Deferred 3D settings are applied before any Play call, so new sounds start at their proper
    // position instead of jumping there.
    if (m_pListener) m_pListener->CommitDeferredSettings();
    for (SVoice* s = m_active.head; s; s = s->next) {
        if (s->state != 1) continue;
        bool ok = true;
        for (SVoice* v = s; v; v = v->nextInSound) {
            DWORD status = 0;
            if (SUCCEEDED(v->buffer->GetStatus(&status)) && (status & DSBSTATUS_BUFFERLOST)) {
                v->buffer->Restore();
                Fill(*v);
            }
            v->buffer->SetCurrentPosition(0);
            DWORD flags = m_dwPlayFlags | v->playFlags;
            if (!(m_dwPlayFlags & DSBPLAY_LOCSOFTWARE))
                flags |= (v->creationFlags & DSBCAPS_CTRL3D) ? DWORD{0x30} : DWORD{0x20};
            // If one layer cannot start, the whole sound falls back to state 0 and the next
            // Maintain takes its voices back.
            if (FAILED(v->buffer->Play(0, s->priority, flags))) ok = false;
        }
        s->state = ok ? 2 : 0;
    }
}

// ---------------------------------------------------------------------------
// Settings

void CVwbSndMan::StopAll()
{
    std::lock_guard<std::mutex> g(m_lock);
    // Marking every sound as stopped makes Maintain free them all. Commands still queued in the
    // ring are not touched.
    for (SVoice* s = m_active.head; s; s = s->next) StopSound(*s);
    while (m_active.head) Maintain();
}

void CVwbSndMan::ApplyMuteOrMaster()
{
    // Muting replaces the master level in the slots while m_nMasterLevel keeps its value, so
    // unmuting brings the old volume back. The caller holds m_lock.
    for (SBankSlot& s : m_slots) s.muteOrMaster = m_bMuted ? -10000 : m_nMasterLevel;
    for (SVoice* s = m_active.head; s; s = s->next) ApplyVolume(*s);
}

void CVwbSndMan::SetMuted(bool muted)
{
    std::lock_guard<std::mutex> g(m_lock);
    m_bMuted = muted;
    ApplyMuteOrMaster();
}

void CVwbSndMan::SetMasterLevel(int level)
{
    std::lock_guard<std::mutex> g(m_lock);
    m_nMasterLevel = std::clamp(level, -10000, 0);
    ApplyMuteOrMaster();
}

void CVwbSndMan::Set3DAlgorithm(const GUID& algorithm)
{
    std::lock_guard<std::mutex> g(m_lock);
    // CreateBuffer reads this when it makes a 3D buffer, so buffers that exist already are not
    // changed.
    m_algorithm = algorithm;
}

void CVwbSndMan::SetPlayFlags(DWORD clear, DWORD set)
{
    std::lock_guard<std::mutex> g(m_lock);
    // Bits are cleared before others are set, so a bit given in both arguments ends up set. Commit
    // reads the result for the sounds it starts next.
    m_dwPlayFlags = (m_dwPlayFlags & ~clear) | set;
}

void CVwbSndMan::SetBankLevel(int slot, int level)
{
    std::lock_guard<std::mutex> g(m_lock);
    if (slot < 0 || static_cast<std::size_t>(slot) >= m_slots.size()) return;
    m_slots[static_cast<std::size_t>(slot)].level = std::clamp(level, -10000, 0);
    for (SVoice* s = m_active.head; s; s = s->next)
        if (s->slot == slot) ApplyVolume(*s);
}

void CVwbSndMan::SetBankPriority(int slot, int offset)
{
    std::lock_guard<std::mutex> g(m_lock);
    if (slot < 0 || static_cast<std::size_t>(slot) >= m_slots.size()) return;
    // Play adds this offset when it works out a priority, so sounds already active keep the one
    // they started with.
    m_slots[static_cast<std::size_t>(slot)].priorityOffset = static_cast<BYTE>(offset);
}

void CVwbSndMan::SetBankMaximum(int slot, int maximum)
{
    std::lock_guard<std::mutex> g(m_lock);
    if (slot < 0 || static_cast<std::size_t>(slot) >= m_slots.size()) return;
    // A negative maximum, or one above the number of voices, becomes 0 and so means no limit.
    // Lowering the maximum stops nothing now; the slot's next Play brings the count down.
    m_slots[static_cast<std::size_t>(slot)].maximum =
        maximum < 0 || static_cast<std::size_t>(maximum) > m_voices.size() ? BYTE{0} : static_cast<BYTE>(maximum);
}

void CVwbSndMan::StopSlotNow(int slot)
{
    // Frees the slot's sounds at once instead of leaving them for Maintain, so no voice refers to
    // the bank afterwards. The caller holds m_lock.
    for (SVoice* s = m_active.head; s;) {
        SVoice* next = s->next;
        if (s->slot == slot) FreeSound(s);
        s = next;
    }
}

HRESULT CVwbSndMan::InstallBank(int slot, int part, wavebank::SBytes header, wavebank::SBytes samples)
{
    std::lock_guard<std::mutex> g(m_lock);
    if (!m_pDevice || slot < 0 || static_cast<std::size_t>(slot) >= m_slots.size()) return E_FAIL;
    if (part != 0) return E_INVALIDARG;
    // The slot's sounds read the old bank's samples: they stop and go now.
    StopSlotNow(slot);
    // Queued commands for this slot and part were meant for the old bank, whose indexes may name
    // other sounds in the new one, so they go before the bank is replaced.
    PurgeSlot(static_cast<BYTE>(slot), static_cast<BYTE>(part));
    // The new header is not examined here. Play parses it for each command and refuses the sound
    // if that fails.
    m_slots[static_cast<std::size_t>(slot)].bank.header = header;
    m_slots[static_cast<std::size_t>(slot)].bank.samples = samples;
    return S_OK;
}

// ---------------------------------------------------------------------------
// What the engine holds

std::vector<CVwbSndMan::SSoundView> CVwbSndMan::GetActiveSounds() const
{
    std::lock_guard<std::mutex> g(m_lock);
    // There is one entry per sound, oldest first, with its number of voices as extraVoices + 1.
    // The buffer pointers carry no added reference and hold only until the sound is freed.
    std::vector<SSoundView> out;
    for (const SVoice* s = m_active.head; s; s = s->next)
        out.push_back({s->slot, s->index, s->tag, s->state, s->level, s->pan, s->rate, s->priority, s->extraVoices + 1,
                       s->buffer});
    return out;
}

std::vector<IDirectSoundBuffer*> CVwbSndMan::GetVoiceBuffers() const
{
    std::lock_guard<std::mutex> g(m_lock);
    std::vector<IDirectSoundBuffer*> out;
    for (const SVoice* s = m_active.head; s; s = s->next)
        for (const SVoice* v = s; v; v = v->nextInSound) out.push_back(v->buffer);
    return out;
}

std::size_t CVwbSndMan::GetFreeVoices() const
{
    std::lock_guard<std::mutex> g(m_lock);
    return m_free.count;
}

std::size_t CVwbSndMan::GetRingUsed() const
{
    std::lock_guard<std::mutex> g(m_lock);
    // Filler bytes are included, so this can be more than the sum of the records sent.
    return m_nUsed;
}

std::size_t CVwbSndMan::GetRingRead() const
{
    std::lock_guard<std::mutex> g(m_lock);
    return m_nRead;
}

std::vector<std::uint8_t> CVwbSndMan::GetQueued() const
{
    std::lock_guard<std::mutex> g(m_lock);
    std::vector<std::uint8_t> out;
    // The bytes are unwrapped into queue order, starting at the read position and with fillers
    // left in.
    for (std::size_t i = 0; i < m_nUsed; ++i) out.push_back(m_pRing[(m_nRead + i) % m_nRingSize]);
    return out;
}

const SBankSlot* CVwbSndMan::GetBankSlot(int slot) const
{
    std::lock_guard<std::mutex> g(m_lock);
    if (slot < 0 || static_cast<std::size_t>(slot) >= m_slots.size()) return nullptr;
    // The pointer is used after the lock is released. It stays valid until Shutdown clears the
    // slots, but its fields can change with any later call.
    return &m_slots[static_cast<std::size_t>(slot)];
}
