// Our own small stand-in of the filter-graph movie interfaces: COM basics, a
// filter graph that plays one movie file (its source decoded with FFmpeg on a
// streaming thread), media control, events posted to a window, seeking,
// basic audio and video, the video window, the reference clock the graph
// plays on, the base video renderer class a
// program derives its own renderer from, and the system device enumerator's
// audio renderer category. Our own declarations and values.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "d3d9/d3d9types.h"
#include "d3d9/d3d9.h"
#include "gdi/wingdi.h"
#include "win32/windef.h"

using REFCLSID = const GUID&;
using CLSID = GUID;
using REFTIME = double;
using LONGLONG = std::int64_t;
using REFERENCE_TIME = LONGLONG;
using OAHWND = LONG_PTR;
using OAFilterState = LONG;
using LPCOLESTR = const WCHAR*;

#define VFW_E_NOT_CONNECTED ((HRESULT)0x80040209L)
#define VFW_E_TYPE_NOT_ACCEPTED ((HRESULT)0x8004022AL)
#define VFW_E_CANNOT_RENDER ((HRESULT)0x80040218L)
#define VFW_E_NOT_FOUND ((HRESULT)0x80040216L)
#define VFW_E_UNSUPPORTED_STREAM ((HRESULT)0x80040265L)
#define VFW_S_STATE_INTERMEDIATE ((HRESULT)0x00040237L)
#define E_UNEXPECTED ((HRESULT)0x8000FFFFL)
#define CLASS_E_CLASSNOTAVAILABLE ((HRESULT)0x80040111L)

// Event codes of the media event interface.
enum { EC_COMPLETE = 0x01, EC_USERABORT = 0x02, EC_ERRORABORT = 0x03 };
// Filter states.
enum { State_Stopped = 0, State_Paused = 1, State_Running = 2 };
// Seeking flags.
enum { AM_SEEKING_NoPositioning = 0, AM_SEEKING_AbsolutePositioning = 1 };
enum { CLSCTX_INPROC_SERVER = 1 };

// Class and interface identifiers (our own values).
#define RYO_DSHOW_GUID(name, n) inline constexpr GUID name = {0x52594F44, 0x5348, n, {0x80, 0, 0, 0, 0, 0, 0, 0x01}};
RYO_DSHOW_GUID(CLSID_FilterGraph, 1)
RYO_DSHOW_GUID(CLSID_SystemDeviceEnum, 2)
RYO_DSHOW_GUID(CLSID_AudioRendererCategory, 3)
RYO_DSHOW_GUID(IID_IGraphBuilder, 10)
RYO_DSHOW_GUID(IID_IMediaControl, 11)
RYO_DSHOW_GUID(IID_IMediaEventEx, 12)
RYO_DSHOW_GUID(IID_IMediaSeeking, 13)
RYO_DSHOW_GUID(IID_IMediaPosition, 14)
RYO_DSHOW_GUID(IID_IBasicVideo, 15)
RYO_DSHOW_GUID(IID_IVideoWindow, 16)
RYO_DSHOW_GUID(IID_IBasicAudio, 17)
RYO_DSHOW_GUID(IID_IBaseFilter, 18)
RYO_DSHOW_GUID(IID_ICreateDevEnum, 19)
RYO_DSHOW_GUID(IID_IPropertyBag, 20)
RYO_DSHOW_GUID(IID_IPin, 21)
RYO_DSHOW_GUID(IID_IMediaFilter, 22)
RYO_DSHOW_GUID(IID_IReferenceClock, 23)
RYO_DSHOW_GUID(MEDIATYPE_Video, 30)
RYO_DSHOW_GUID(MEDIATYPE_Audio, 31)
RYO_DSHOW_GUID(FORMAT_VideoInfo, 32)
RYO_DSHOW_GUID(MEDIASUBTYPE_RGB32, 33)
RYO_DSHOW_GUID(MEDIASUBTYPE_YUY2, 34)
RYO_DSHOW_GUID(MEDIASUBTYPE_UYVY, 35)
#undef RYO_DSHOW_GUID

struct VIDEOINFOHEADER {
    RECT rcSource;
    RECT rcTarget;
    DWORD dwBitRate;
    DWORD dwBitErrorRate;
    REFERENCE_TIME AvgTimePerFrame;
    BITMAPINFOHEADER bmiHeader;
};

// A media type: major type, subtype, format type and the format block.
struct CMediaType {
    GUID majortype{};
    GUID subtype{};
    GUID formattype{};
    VIDEOINFOHEADER video{};
    const VIDEOINFOHEADER* Format() const { return &video; }
};

// One decoded picture handed to a renderer.
struct IMediaSample {
    virtual HRESULT GetPointer(BYTE** buffer) = 0;
    virtual LONG GetActualDataLength() = 0;
    virtual HRESULT GetTime(REFERENCE_TIME* start, REFERENCE_TIME* end) = 0;

protected:
    ~IMediaSample() = default;
};

struct IPin : IUnknown {
    virtual HRESULT QueryId(WCHAR** id) = 0;
};

struct IBaseFilter : IUnknown {
    virtual HRESULT FindPin(LPCOLESTR id, IPin** pin) = 0;
};

struct IGraphBuilder : IUnknown {
    virtual HRESULT AddFilter(IBaseFilter* filter, LPCOLESTR name) = 0;
    virtual HRESULT AddSourceFilter(LPCOLESTR file, LPCOLESTR name, IBaseFilter** filter) = 0;
    virtual HRESULT Render(IPin* pin) = 0;
};

struct IMediaControl : IUnknown {
    virtual HRESULT Run() = 0;
    virtual HRESULT Pause() = 0;
    virtual HRESULT Stop() = 0;
    virtual HRESULT GetState(LONG timeoutMs, OAFilterState* state) = 0;
};

struct IMediaEventEx : IUnknown {
    virtual HRESULT GetEvent(LONG* code, LONG_PTR* param1, LONG_PTR* param2, LONG timeoutMs) = 0;
    virtual HRESULT FreeEventParams(LONG code, LONG_PTR param1, LONG_PTR param2) = 0;
    virtual HRESULT SetNotifyWindow(OAHWND window, LONG message, LONG_PTR instance) = 0;
};

struct IMediaSeeking : IUnknown {
    virtual HRESULT SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags) = 0;
};

struct IMediaPosition : IUnknown {
    virtual HRESULT put_CurrentPosition(REFTIME time) = 0;
    virtual HRESULT get_Duration(REFTIME* length) = 0;
};

// A clock a filter graph can play on (our own form): its time, and a wait of
// the streaming thread for about a span of it, both in 100 ns units.
struct IReferenceClock : IUnknown {
    virtual HRESULT GetTime(REFERENCE_TIME* time) = 0;
    virtual HRESULT Wait(REFERENCE_TIME span) = 0;
};

struct IMediaFilter : IUnknown {
    // The clock the graph plays on, held while set; null is the default: the
    // process's millisecond clock (timeGetTime), waited on in real time.
    // E_UNEXPECTED unless the graph is stopped.
    virtual HRESULT SetSyncSource(IReferenceClock* clock) = 0;
    virtual HRESULT GetSyncSource(IReferenceClock** clock) = 0;
};

struct IBasicAudio : IUnknown {
    // Hundredths of a decibel, -10000 (silent) to 0.
    virtual HRESULT put_Volume(LONG volume) = 0;
    virtual HRESULT get_Volume(LONG* volume) = 0;
};

struct IBasicVideo : IUnknown {
    virtual HRESULT GetVideoSize(LONG* width, LONG* height) = 0;
};

struct IVideoWindow : IUnknown {
    virtual HRESULT get_Visible(LONG* visible) = 0;
    virtual HRESULT put_Visible(LONG visible) = 0;
    virtual HRESULT put_Owner(OAHWND owner) = 0;
    virtual HRESULT put_WindowStyle(LONG style) = 0;
    virtual HRESULT put_BorderColor(LONG colour) = 0;
    virtual HRESULT HideCursor(LONG hide) = 0;
    virtual HRESULT SetWindowPosition(LONG left, LONG top, LONG width, LONG height) = 0;
    virtual HRESULT put_MessageDrain(OAHWND drain) = 0;
    virtual HRESULT NotifyOwnerMessage(OAHWND window, LONG message, LONG_PTR wParam, LONG_PTR lParam) = 0;
};

struct IPropertyBag : IUnknown {
    // The named string property ("FriendlyName").
    virtual HRESULT ReadString(LPCOLESTR name, std::u16string* value) = 0;
};

struct IMoniker : IUnknown {
    virtual HRESULT BindToStorage(REFIID riid, void** object) = 0;
    virtual HRESULT BindToObject(REFIID riid, void** object) = 0;
};

struct IEnumMoniker : IUnknown {
    virtual HRESULT Next(ULONG count, IMoniker** monikers, ULONG* fetched) = 0;
};

struct ICreateDevEnum : IUnknown {
    // S_FALSE with no enumerator when the category is empty.
    virtual HRESULT CreateClassEnumerator(REFCLSID category, IEnumMoniker** out, DWORD flags) = 0;
};

// Creates the filter graph or the system device enumerator.
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid, void** object);

// A critical section of the filters.
class CCritSec {
public:
    void Lock() { m_mutex.lock(); }
    void Unlock() { m_mutex.unlock(); }

private:
    std::recursive_mutex m_mutex;
};

class CAutoLock {
public:
    explicit CAutoLock(CCritSec* section) : m_pSection(section) { m_pSection->Lock(); }
    ~CAutoLock() { m_pSection->Unlock(); }
    CAutoLock(const CAutoLock&) = delete;
    CAutoLock& operator=(const CAutoLock&) = delete;

private:
    CCritSec* m_pSection;
};

// The base video renderer: a filter with one input pin whose connection the
// graph negotiates through CheckMediaType and SetMediaType, and whose samples
// reach DoRenderSample on the streaming thread at their presentation time,
// under the filter's lock.
class CBaseVideoRenderer : public IBaseFilter {
public:
    CBaseVideoRenderer(REFCLSID clsid, const char* name, IUnknown* outer, HRESULT* result);
    virtual ~CBaseVideoRenderer();

    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT FindPin(LPCOLESTR id, IPin** pin) override;

    virtual HRESULT CheckMediaType(const CMediaType* type) = 0;
    virtual HRESULT SetMediaType(const CMediaType* type) = 0;
    virtual HRESULT DoRenderSample(IMediaSample* sample) = 0;
    virtual HRESULT CompleteConnect(IPin* receivePin);
    virtual HRESULT BreakConnect();

    BOOL IsInputConnected() const { return m_bConnected; }
    // Called by the graph: the sample under the filter lock.
    HRESULT Receive(IMediaSample* sample);

    CCritSec m_InterfaceLock;
    CCritSec m_RendererLock;

private:
    [[maybe_unused]] CLSID m_clsid;
    std::atomic<ULONG> m_nRef{1};
    BOOL m_bConnected = FALSE;
};
