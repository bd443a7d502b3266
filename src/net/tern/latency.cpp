/*
 * Tracks up to five pings in a ring of slots and turns their times into a latency, a colour and a
 * speed factor. OnPingSent fills the slot at m_nNext, and OnPingAnswer closes the slots from
 * m_nOldest up to the echoed one. The two indexes and the slot states must change together, since
 * GetLatency finds the newest answer and the longest wait through them. Either index is -1 when
 * there is no such slot. The getters compute from the slots at each call and store nothing.
 */
#include "net/tern/latency.h"

#include "win32/timeapi.h"

namespace {

BYTE BlendComponent(int first, int second, float t)
{
    int v = static_cast<int>(static_cast<float>(first) + t * static_cast<float>(second - first));
    if (v < 0) v = 0;
    if (v > 255) v = 255;
    return static_cast<BYTE>(v);
}

DWORD Blend(DWORD first, DWORD second, float t)
{
    auto part = [](DWORD c, int shift) { return static_cast<int>((c >> shift) & 0xFF); };
    const BYTE r = BlendComponent(part(first, 16), part(second, 16), t);
    const BYTE g = BlendComponent(part(first, 8), part(second, 8), t);
    const BYTE b = BlendComponent(part(first, 0), part(second, 0), t);
    return 0xFF000000u | (DWORD(r) << 16) | (DWORD(g) << 8) | DWORD(b);
}

}  // namespace

CLatencyMonitor::CLatencyMonitor() : m_pfnTime(&timeGetTime) { Reset(); }

DWORD CLatencyMonitor::Now() const { return m_pfnTime ? m_pfnTime() : timeGetTime(); }

void CLatencyMonitor::Reset()
{
    for (int i = 0; i < SLOT_COUNT; ++i) {
        m_byState[i] = SLOT_FREE;
        m_dwSent[i] = 0;
        m_dwAnswered[i] = 0;
    }
    m_nOldest = SLOT_NONE;
    m_nNext = 0;
}

void CLatencyMonitor::OnPingSent(DWORD time)
{
    if (!IsSlot(m_nNext)) return;
    const int slot = m_nNext;  // NOLINT(bugprone-signed-char-misuse): slots 0..7, or -1 for none
    m_byState[slot] = SLOT_WAITING;
    m_dwSent[slot] = time;
    m_dwAnswered[slot] = 0;
    if (!IsSlot(m_nOldest)) m_nOldest = static_cast<signed char>(slot);
    const int next = (slot + 1) % SLOT_COUNT;
    // When the following slot still waits, the ring is full, and later pings go untracked until an
    // answer frees a slot.
    m_nNext = m_byState[next] == SLOT_WAITING ? static_cast<signed char>(SLOT_NONE) : static_cast<signed char>(next);
}

void CLatencyMonitor::OnPingAnswer(DWORD time)
{
    if (!IsSlot(m_nOldest)) return;
    int matched = -1;
    for (int k = 0; k < SLOT_COUNT; ++k) {
        const int slot = (m_nOldest + k) % SLOT_COUNT;
        if (k > 0 && slot == m_nNext) break;
        if (m_byState[slot] == SLOT_WAITING && m_dwSent[slot] == time) {
            matched = slot;
            break;
        }
    }
    if (matched < 0) return;

    const DWORD now = Now();
    int firstAnswered = -1;
    // NOLINTNEXTLINE(bugprone-signed-char-misuse): slots 0..7, or -1 for none
    for (int slot = m_nOldest;; slot = (slot + 1) % SLOT_COUNT) {
        // With slots 1, 2 and 3 waiting and an echo of slot 2, slots 1 and 2 both get the current
        // time; slot 3 keeps waiting and becomes the oldest.
        if (m_byState[slot] == SLOT_WAITING) {
            m_byState[slot] = SLOT_ANSWERED;
            m_dwAnswered[slot] = now;
            if (firstAnswered < 0) firstAnswered = slot;
        }
        if (slot == matched) break;
    }
    // A full ring had no next slot; the oldest of those just answered is reused first.
    if (!IsSlot(m_nNext) && firstAnswered >= 0) m_nNext = static_cast<signed char>(firstAnswered);
    const int after = (matched + 1) % SLOT_COUNT;
    m_nOldest =
        m_byState[after] == SLOT_WAITING ? static_cast<signed char>(after) : static_cast<signed char>(SLOT_NONE);
}

DWORD CLatencyMonitor::GetLatency() const
{
    DWORD roundTrip = 0;
    if (IsSlot(m_nNext)) {
        for (int k = 0; k < SLOT_COUNT; ++k) {
            const int slot = (m_nNext + k) % SLOT_COUNT;
            // The walk starts at the next slot to be written, so it goes from oldest to newest and
            // the last answered slot found wins. The unsigned subtraction stays right when the
            // millisecond timer wraps.
            if (m_byState[slot] == SLOT_ANSWERED) roundTrip = m_dwAnswered[slot] - m_dwSent[slot];
        }
    }
    DWORD age = 0;
    if (IsSlot(m_nOldest) && m_byState[m_nOldest] == SLOT_WAITING) age = Now() - m_dwSent[m_nOldest];
    return roundTrip > age ? roundTrip : age;
}

DWORD CLatencyMonitor::GetAverageLatency() const
{
    std::uint64_t sum = 0;
    DWORD count = 0;
    for (int i = 0; i < SLOT_COUNT; ++i) {
        if (m_byState[i] == SLOT_ANSWERED) {
            sum += DWORD(m_dwAnswered[i] - m_dwSent[i]);
            ++count;
        }
    }
    const DWORD average = count ? DWORD(sum / count) : 0;
    const DWORD now = Now();
    for (int i = 0; i < SLOT_COUNT; ++i) {
        if (m_byState[i] != SLOT_WAITING) continue;
        const DWORD age = now - m_dwSent[i];
        // Answers of 100 and 200 ms average 150: a ping waiting 400 ms counts and lifts the result
        // to 233, while one waiting 50 ms is left out, as it would only pull the average down.
        if (age >= average) {
            sum += age;
            ++count;
        }
    }
    return count ? DWORD(sum / count) : 0;
}

// The boundaries are whole milliseconds (0.7 s, 1.4 s, 2.1 s): scaling the
// latency by a single-precision 0.001 first would put exactly 1400 ms a
// rounding step past 1.4 s and off the slow colour.
DWORD CLatencyMonitor::GetColor() const
{
    const DWORD ms = GetLatency();
    if (ms <= 700) return COLOR_GOOD;
    // 1050 ms gives t = 0.5, and 0xFF58C3FF blended with 0xFFFFD858 gives 0xFFABCDAB, each part
    // cut to a whole number.
    if (ms <= 1400) return Blend(COLOR_GOOD, COLOR_SLOW, static_cast<float>(ms - 700) / 700.0f);
    if (ms <= 2100) return Blend(COLOR_SLOW, COLOR_BAD, static_cast<float>(ms - 1400) / 700.0f);
    return COLOR_BAD;
}

float CLatencyMonitor::GetSpeedFactor() const
{
    const DWORD ms = GetAverageLatency();
    if (ms <= 700) return 1.0f;
    return static_cast<float>(ms) / 700.0f;
}
