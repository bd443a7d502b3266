// Timed effects of the event windows: a fade, a brightness change, a blink, a
// shake, a slide or a plain wait. The effect manager (the event manager)
// advances every running effect once per frame with the elapsed
// milliseconds; an effect computes its value and reports its start, each
// step and its end to its sink (the window that made it), which applies the
// value to itself. Effects know nothing of windows.
//
// An update: not running: nothing. The first update (elapsed 0): begin, then
// the sink's start and step. An update that finds the elapsed time at or past
// the duration (never for the endless duration -1): finish, the sink's step
// and end, and the effect stops without counting the time. Otherwise a step
// and the sink's step. Then the time is added.
//
// A new effect holds one reference, which its maker hands on; it deletes
// itself when Release takes the last one.
#pragma once

#include "mfc/object.h"
#include "win32/windef.h"

class IEvUnknown {
public:
    virtual LONG AddRef() = 0;
    virtual LONG Release() = 0;

protected:
    ~IEvUnknown() = default;
};

class IEvEffect : public IEvUnknown {
public:
    // Advances by ms milliseconds; 0.
    virtual LONG Update(LONG ms) = 0;
    // 0 stops the effect at once, without its end step and without telling
    // the sink.
    virtual LONG SetRunning(BOOL running) = 0;
    virtual BOOL IsRunning() = 0;

protected:
    ~IEvEffect() = default;
};

// The window's view of its effects. Codes below 0 are failures; the effects
// do not look at them.
class IEvEffectSink : public IEvUnknown {
public:
    virtual HRESULT OnEffectStart(IEvEffect* effect) = 0;
    virtual HRESULT OnEffectStep(IEvEffect* effect) = 0;
    virtual HRESULT OnEffectEnd(IEvEffect* effect) = 0;

protected:
    ~IEvEffectSink() = default;
};

class CEvEffect : public CObject, public IEvEffect {
    DECLARE_DYNAMIC(CEvEffect)
public:
    LONG AddRef() override;
    LONG Release() override;
    LONG Update(LONG ms) override;
    LONG SetRunning(BOOL running) override;
    BOOL IsRunning() override { return m_bRunning; }

    // The maker's identifier; the sink chooses what to do by it.
    LONG GetKey() const { return m_nKey; }
    LONG GetElapsed() const { return m_nElapsed; }
    LONG GetDuration() const { return m_nDuration; }
    LONG GetRefCount() const { return m_nRef; }

protected:
    CEvEffect(LONG key, IEvEffectSink* sink);
    ~CEvEffect() override = default;
    // Elapsed 0 and the duration (-1: endless).
    void InitTime(LONG duration);

    virtual void OnBegin() {}
    virtual void OnStep() {}
    virtual void OnFinish() {}

    LONG m_nElapsed = 0;
    LONG m_nDuration = 0;

private:
    LONG m_nRef = 1;
    LONG m_nKey;
    IEvEffectSink* m_pSink;  // not owned
    BYTE m_bRunning = 1;
};

// A value from start to end (alpha for the fades).
class CEvFadeEffect : public CEvEffect {
    DECLARE_DYNAMIC(CEvFadeEffect)
public:
    CEvFadeEffect(LONG key, IEvEffectSink* sink) : CEvEffect(key, sink) {}
    void Init(LONG duration, LONG start, LONG end);
    LONG GetValue() const { return m_nCurrent; }
    BOOL IsRising() const { return m_nStart < m_nEnd; }

protected:
    void OnBegin() override;
    void OnStep() override;
    void OnFinish() override;

private:
    LONG m_nStart = 0;
    LONG m_nEnd = 0;
    LONG m_nCurrent = 0;
};

// A brightness from start to end.
class CEvContrastEffect : public CEvEffect {
    DECLARE_DYNAMIC(CEvContrastEffect)
public:
    CEvContrastEffect(LONG key, IEvEffectSink* sink) : CEvEffect(key, sink) {}
    void Init(LONG duration, LONG start, LONG end);
    LONG GetValue() const { return m_nCurrent; }
    BOOL IsRising() const { return m_nStart < m_nEnd; }

protected:
    void OnBegin() override;
    void OnStep() override;
    void OnFinish() override;

private:
    LONG m_nStart = 0;
    LONG m_nEnd = 0;
    LONG m_nCurrent = 0;
};

// A state that toggles whenever an interval has passed since the last
// toggle; the final state at the end.
class CEvFlashEffect : public CEvEffect {
    DECLARE_DYNAMIC(CEvFlashEffect)
public:
    CEvFlashEffect(LONG key, IEvEffectSink* sink) : CEvEffect(key, sink) {}
    void Init(LONG duration, LONG interval, BOOL initial, BOOL final);
    BOOL GetState() const { return m_bCurrent; }

protected:
    void OnBegin() override;
    void OnStep() override;
    void OnFinish() override;

private:
    LONG m_nInterval = 0;
    BYTE m_bInitial = 0;
    BYTE m_bFinal = 0;
    BYTE m_bCurrent = 0;
    LONG m_nLastToggle = 0;
};

// A position that swings to origin + amplitude and origin - amplitude, one
// change per interval; the origin at the end.
class CEvShakeEffect : public CEvEffect {
    DECLARE_DYNAMIC(CEvShakeEffect)
public:
    CEvShakeEffect(LONG key, IEvEffectSink* sink) : CEvEffect(key, sink) {}
    void Init(LONG duration, LONG interval, LONG originX, LONG originY, LONG amplitudeX, LONG amplitudeY);
    POINT GetPosition() const { return {m_nCurrentX, m_nCurrentY}; }

protected:
    void OnBegin() override;
    void OnStep() override;
    void OnFinish() override;

private:
    LONG m_nInterval = 0;
    LONG m_nOriginX = 0;
    LONG m_nOriginY = 0;
    LONG m_nAmplitudeX = 0;
    LONG m_nAmplitudeY = 0;
    LONG m_nCurrentX = 0;
    LONG m_nCurrentY = 0;
    LONG m_nPhase = 0;
    LONG m_nLastChange = 0;
};

// A position from start to end.
class CEvSlideEffect : public CEvEffect {
    DECLARE_DYNAMIC(CEvSlideEffect)
public:
    CEvSlideEffect(LONG key, IEvEffectSink* sink) : CEvEffect(key, sink) {}
    void Init(LONG duration, LONG startX, LONG startY, LONG endX, LONG endY);
    POINT GetPosition() const { return {m_nCurrentX, m_nCurrentY}; }

protected:
    void OnBegin() override;
    void OnStep() override;
    void OnFinish() override;

private:
    LONG m_nStartX = 0;
    LONG m_nStartY = 0;
    LONG m_nEndX = 0;
    LONG m_nEndY = 0;
    LONG m_nCurrentX = 0;
    LONG m_nCurrentY = 0;
};

// Only time: its start and end are what the sink waits for.
class CEvWaitEffect : public CEvEffect {
    DECLARE_DYNAMIC(CEvWaitEffect)
public:
    CEvWaitEffect(LONG key, IEvEffectSink* sink) : CEvEffect(key, sink) {}
    void Init(LONG duration) { InitTime(duration); }
};
