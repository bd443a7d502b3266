// Timed effects of the event windows.

#include "events/eveffect.h"

// Advances timed effects from Update calls and reports them to a sink. Init sets the range and
// zeroes the clock but leaves the running flag to SetRunning. Update picks OnBegin, OnStep or
// OnFinish from the elapsed time to work out the current value, notifies the sink afterwards and,
// unless finished, adds the milliseconds last. Finishing clears the running flag but keeps the
// elapsed time, so playing again takes a new Init.
IMPLEMENT_DYNAMIC(CEvEffect, CObject)
IMPLEMENT_DYNAMIC(CEvFadeEffect, CEvEffect)
IMPLEMENT_DYNAMIC(CEvContrastEffect, CEvEffect)
IMPLEMENT_DYNAMIC(CEvFlashEffect, CEvEffect)
IMPLEMENT_DYNAMIC(CEvShakeEffect, CEvEffect)
IMPLEMENT_DYNAMIC(CEvSlideEffect, CEvEffect)
IMPLEMENT_DYNAMIC(CEvWaitEffect, CEvEffect)

namespace {

// start + (end - start) * elapsed / duration, rounded (values far apart wrap
// rather than overflow).
LONG Between(LONG start, LONG end, LONG elapsed, LONG duration)
{
    const int diff = static_cast<int>(static_cast<LONGLONG>(end) - start);
    // MulDiv multiplies in 64 bits and rounds to the nearest: from 0 to 100 over a duration of 3,
    // elapsed 1 gives 33 and elapsed 2 gives 67.
    return static_cast<LONG>(static_cast<LONGLONG>(start) + MulDiv(diff, elapsed, duration));
}

}  // namespace

CEvEffect::CEvEffect(LONG key, IEvEffectSink* sink) : m_nKey(key), m_pSink(sink) {}

void CEvEffect::InitTime(LONG duration)
{
    m_nElapsed = 0;
    m_nDuration = duration;
}

LONG CEvEffect::AddRef()
{
    ++m_nRef;
    return 0;
}

LONG CEvEffect::Release()
{
    if (--m_nRef <= 0) delete this;
    return 0;
}

LONG CEvEffect::SetRunning(BOOL running)
{
    // Stopping keeps the elapsed time, so a restarted effect goes on where it paused.
    m_bRunning = running ? 1 : 0;
    return 0;
}

LONG CEvEffect::Update(LONG ms)
{
    if (!m_bRunning) return 0;
    // Elapsed 0 is tested before the duration, so even a duration of 0 begins before it ends. A
    // step uses the time before this call's ms is added: with duration 100 and updates of 40, the
    // calls see 0, 40, 80 and 120, and the fourth finishes.
    if (m_nElapsed == 0) {
        OnBegin();
        if (m_pSink) {
            m_pSink->OnEffectStart(this);
            m_pSink->OnEffectStep(this);
        }
    } else if (m_nDuration != -1 && m_nElapsed >= m_nDuration) {
        OnFinish();
        if (m_pSink) {
            m_pSink->OnEffectStep(this);
            m_pSink->OnEffectEnd(this);
        }
        m_bRunning = 0;
        return 0;
    } else {
        OnStep();
        if (m_pSink) m_pSink->OnEffectStep(this);
    }
    // An endless effect stops counting at the largest time.
    const LONGLONG elapsed = static_cast<LONGLONG>(m_nElapsed) + ms;
    m_nElapsed = static_cast<LONG>(elapsed > 0x7FFFFFFF ? 0x7FFFFFFF : (elapsed < -0x7FFFFFFF ? -0x7FFFFFFF : elapsed));
    return 0;
}

void CEvFadeEffect::Init(LONG duration, LONG start, LONG end)
{
    InitTime(duration);
    m_nStart = start;
    m_nEnd = end;
}
void CEvFadeEffect::OnBegin() { m_nCurrent = m_nStart; }
void CEvFadeEffect::OnStep() { m_nCurrent = Between(m_nStart, m_nEnd, m_nElapsed, m_nDuration); }
void CEvFadeEffect::OnFinish() { m_nCurrent = m_nEnd; }

void CEvContrastEffect::Init(LONG duration, LONG start, LONG end)
{
    InitTime(duration);
    m_nStart = start;
    m_nEnd = end;
}
void CEvContrastEffect::OnBegin() { m_nCurrent = m_nStart; }
void CEvContrastEffect::OnStep() { m_nCurrent = Between(m_nStart, m_nEnd, m_nElapsed, m_nDuration); }
void CEvContrastEffect::OnFinish() { m_nCurrent = m_nEnd; }

void CEvFlashEffect::Init(LONG duration, LONG interval, BOOL initial, BOOL final)
{
    InitTime(duration);
    m_nInterval = interval;
    m_bInitial = initial ? 1 : 0;
    m_bFinal = final ? 1 : 0;
}
void CEvFlashEffect::OnBegin()
{
    m_bCurrent = m_bInitial;
    m_nLastToggle = m_nElapsed;
}
void CEvFlashEffect::OnStep()
{
    // The interval counts from the last actual toggle, and one update toggles at most once: with
    // interval 50 and updates of 30, it toggles at 60 and 120.
    if (static_cast<LONGLONG>(m_nElapsed) - m_nLastToggle < m_nInterval) return;
    m_nLastToggle = m_nElapsed;
    m_bCurrent = m_bCurrent ? 0 : 1;
}
void CEvFlashEffect::OnFinish() { m_bCurrent = m_bFinal; }

void CEvShakeEffect::Init(LONG duration, LONG interval, LONG originX, LONG originY, LONG amplitudeX, LONG amplitudeY)
{
    InitTime(duration);
    m_nInterval = interval;
    m_nOriginX = originX;
    m_nOriginY = originY;
    m_nAmplitudeX = amplitudeX;
    m_nAmplitudeY = amplitudeY;
}
void CEvShakeEffect::OnBegin()
{
    m_nCurrentX = m_nOriginX;
    m_nCurrentY = m_nOriginY;
    m_nPhase = 0;
    m_nLastChange = m_nElapsed;
}
void CEvShakeEffect::OnStep()
{
    if (static_cast<LONGLONG>(m_nElapsed) - m_nLastChange < m_nInterval) return;
    m_nLastChange = m_nElapsed;
    // The position swings from side to side without stopping at the origin: origin 100 and
    // amplitude 5 give 100, 105, 95, 105, until OnFinish restores 100.
    if (m_nPhase == 0) {
        m_nCurrentX = static_cast<LONG>(static_cast<LONGLONG>(m_nOriginX) + m_nAmplitudeX);
        m_nCurrentY = static_cast<LONG>(static_cast<LONGLONG>(m_nOriginY) + m_nAmplitudeY);
        m_nPhase = 1;
    } else {
        m_nCurrentX = static_cast<LONG>(static_cast<LONGLONG>(m_nOriginX) - m_nAmplitudeX);
        m_nCurrentY = static_cast<LONG>(static_cast<LONGLONG>(m_nOriginY) - m_nAmplitudeY);
        m_nPhase = 0;
    }
}
void CEvShakeEffect::OnFinish()
{
    m_nCurrentX = m_nOriginX;
    m_nCurrentY = m_nOriginY;
}

void CEvSlideEffect::Init(LONG duration, LONG startX, LONG startY, LONG endX, LONG endY)
{
    InitTime(duration);
    m_nStartX = startX;
    m_nStartY = startY;
    m_nEndX = endX;
    m_nEndY = endY;
}
void CEvSlideEffect::OnBegin()
{
    m_nCurrentX = m_nStartX;
    m_nCurrentY = m_nStartY;
}
void CEvSlideEffect::OnStep()
{
    m_nCurrentX = Between(m_nStartX, m_nEndX, m_nElapsed, m_nDuration);
    m_nCurrentY = Between(m_nStartY, m_nEndY, m_nElapsed, m_nDuration);
}
void CEvSlideEffect::OnFinish()
{
    // The exact end is set here because no step is computed once the elapsed time reaches the
    // duration.
    m_nCurrentX = m_nEndX;
    m_nCurrentY = m_nEndY;
}
