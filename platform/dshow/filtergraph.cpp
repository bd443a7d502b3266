// The filter graph: one source (a movie file), the renderers in the graph or
// the default audio renderer, a streaming thread that feeds them at the
// pictures' times, and the events it posts to the notify window. The sound
// plays through a streaming voice on the sound device the program opened
// (platform/dsound), the audio renderer's or the default one.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <thread>
#include <vector>

#include "dshow/dshow.h"
#include "dshow/moviesource.h"
#include "dsound/dsound.h"
#include "user/winuser.h"
#include "win32/codepage.h"
#include "win32/timeapi.h"

namespace dshow {

namespace {

constexpr WCHAR kFriendlyPrefix[] = u"DirectSound: ";
constexpr LONG kLateMs = 40;
constexpr LONG kShowAtLeastMs = 500;
// The sound handed to the device: 16-bit stereo at 44100 Hz.
constexpr DWORD kSoundRate = 44100;
constexpr std::size_t kSoundChannels = 2;
// How far the streaming thread reads ahead: sound for a second and a half
// (the renderer may hold the thread that long when the device is busy), and
// pictures up to a bound of memory (a file may carry its sound a few
// seconds behind the pictures).
constexpr double kSoundAheadSeconds = 1.5;
constexpr std::size_t kHeldPictureBytes = std::size_t{48} << 20;
// What the voice holds, and the pieces it is fed in: sound decoded in small
// units waits until a piece is full, unless the voice runs low.
constexpr DWORD kVoiceBufferedMs = 2000;
constexpr std::size_t kFeedFrames = 4096;
constexpr std::size_t kLowFrames = kSoundRate / 4;

std::string Utf8(const WCHAR* text)
{
    if (!text) return std::string();
    const int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (length <= 1) return std::string();
    std::string out(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), length, nullptr, nullptr);
    out.resize(static_cast<std::size_t>(length - 1));
    return out;
}

std::u16string Utf16(const char* text)
{
    if (!text) return std::u16string();
    const int length = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    if (length <= 1) return std::u16string();
    std::u16string out(static_cast<std::size_t>(length), u'\0');
    MultiByteToWideChar(CP_UTF8, 0, text, -1, out.data(), length);
    out.resize(static_cast<std::size_t>(length - 1));
    return out;
}

bool SameText(const WCHAR* a, const WCHAR* b)
{
    if (!a || !b) return false;
    return std::u16string_view(a) == std::u16string_view(b);
}

template <class T>
void SafeRelease(T*& p)
{
    if (p) p->Release();
    p = nullptr;
}

class CPin final : public IPin {
public:
    explicit CPin(IBaseFilter* owner, const WCHAR* id) : m_pOwner(owner), m_id(id) {}
    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        return com::QueryAs(static_cast<IPin*>(this), riid, object, {&IID_IUnknown, &IID_IPin});
    }
    ULONG AddRef() override { return m_pOwner->AddRef(); }
    ULONG Release() override { return m_pOwner->Release(); }
    HRESULT QueryId(WCHAR** id) override
    {
        if (!id) return E_POINTER;
        *id = const_cast<WCHAR*>(m_id);
        return S_OK;
    }
    IBaseFilter* Owner() const { return m_pOwner; }

private:
    IBaseFilter* m_pOwner;
    const WCHAR* m_id;
};

// A filter of our own kinds (source, audio renderer) with one pin.
class COwnFilter : public com::SelfCounted<COwnFilter, IBaseFilter> {
public:
    enum Kind { Source, AudioRenderer };
    COwnFilter(Kind kind, const WCHAR* pin) : m_kind(kind), m_pin(this, pin) {}
    virtual ~COwnFilter() = default;
    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        return com::QueryAs(static_cast<IBaseFilter*>(this), riid, object, {&IID_IUnknown, &IID_IBaseFilter});
    }
    HRESULT FindPin(LPCOLESTR id, IPin** pin) override
    {
        if (!pin) return E_POINTER;
        *pin = nullptr;
        WCHAR* own = nullptr;
        m_pin.QueryId(&own);
        if (!SameText(id, own)) return VFW_E_NOT_FOUND;
        *pin = &m_pin;
        AddRef();
        return S_OK;
    }
    Kind GetKind() const { return m_kind; }

private:
    Kind m_kind;
    CPin m_pin;
};

class CSourceFilter final : public COwnFilter {
public:
    CSourceFilter() : COwnFilter(Source, u"Output") {}
    CMovieSource source;
};

class CAudioRendererFilter final : public COwnFilter {
public:
    explicit CAudioRendererFilter(std::string device) : COwnFilter(AudioRenderer, u"In"), device(std::move(device)) {}
    std::string device;  // empty: the default device
};

class CSample final : public IMediaSample {
public:
    HRESULT GetPointer(BYTE** buffer) override
    {
        if (!buffer) return E_POINTER;
        *buffer = bytes.data();
        return S_OK;
    }
    LONG GetActualDataLength() override { return static_cast<LONG>(bytes.size()); }
    HRESULT GetTime(REFERENCE_TIME* start, REFERENCE_TIME* end) override
    {
        if (start) *start = time;
        if (end) *end = time;
        return S_OK;
    }
    std::vector<std::uint8_t> bytes;
    REFERENCE_TIME time = 0;
};

class CFilterGraph final : public IGraphBuilder,
                           public IMediaControl,
                           public IMediaEventEx,
                           public IMediaSeeking,
                           public IMediaPosition,
                           public IBasicAudio,
                           public IBasicVideo,
                           public IVideoWindow,
                           public IMediaFilter {
public:
    ~CFilterGraph()
    {
        StopStreaming();
        if (m_pRenderer && m_pRenderer->IsInputConnected()) m_pRenderer->BreakConnect();
        for (IBaseFilter* f : m_filters) f->Release();
        if (m_pClock) m_pClock->Release();
    }

    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (riid == IID_IUnknown || riid == IID_IGraphBuilder)
            *object = static_cast<IGraphBuilder*>(this);
        else if (riid == IID_IMediaControl)
            *object = static_cast<IMediaControl*>(this);
        else if (riid == IID_IMediaEventEx)
            *object = static_cast<IMediaEventEx*>(this);
        else if (riid == IID_IMediaSeeking)
            *object = static_cast<IMediaSeeking*>(this);
        else if (riid == IID_IMediaPosition)
            *object = static_cast<IMediaPosition*>(this);
        else if (riid == IID_IBasicAudio)
            *object = static_cast<IBasicAudio*>(this);
        else if (riid == IID_IBasicVideo)
            *object = static_cast<IBasicVideo*>(this);
        else if (riid == IID_IVideoWindow)
            *object = static_cast<IVideoWindow*>(this);
        else if (riid == IID_IMediaFilter)
            *object = static_cast<IMediaFilter*>(this);
        else
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++m_nRef; }
    ULONG Release() override
    {
        const ULONG left = --m_nRef;
        if (left == 0) delete this;
        return left;
    }

    // ---- IMediaFilter
    HRESULT SetSyncSource(IReferenceClock* clock) override
    {
        if (m_nState != State_Stopped) return E_UNEXPECTED;
        if (clock) clock->AddRef();
        if (m_pClock) m_pClock->Release();
        m_pClock = clock;
        return S_OK;
    }
    HRESULT GetSyncSource(IReferenceClock** clock) override
    {
        if (!clock) return E_POINTER;
        *clock = m_pClock;
        if (m_pClock) m_pClock->AddRef();
        return S_OK;
    }

    // ---- IGraphBuilder
    HRESULT AddFilter(IBaseFilter* filter, LPCOLESTR) override
    {
        if (!filter) return E_POINTER;
        filter->AddRef();
        m_filters.push_back(filter);
        if (auto* renderer = dynamic_cast<CBaseVideoRenderer*>(filter); renderer && !m_pRenderer)
            m_pRenderer = renderer;
        if (auto* audio = dynamic_cast<CAudioRendererFilter*>(filter); audio && !m_pAudio) m_pAudio = audio;
        return S_OK;
    }
    HRESULT AddSourceFilter(LPCOLESTR file, LPCOLESTR, IBaseFilter** out) override
    {
        if (!file || !out) return E_POINTER;
        *out = nullptr;
        auto* source = new CSourceFilter;
        if (!source->source.Open(Utf8(file))) {
            source->Release();
            return VFW_E_UNSUPPORTED_STREAM;
        }
        AddFilter(source, nullptr);
        if (!m_pSource) m_pSource = source;
        *out = source;
        return S_OK;
    }
    HRESULT Render(IPin* pin) override
    {
        auto* own = dynamic_cast<CPin*>(pin);
        if (!own || own->Owner() != static_cast<IBaseFilter*>(m_pSource)) return E_INVALIDARG;
        CMovieSource& source = m_pSource->source;
        bool rendered = false;
        if (m_pRenderer && !m_pRenderer->IsInputConnected()) {
            for (const GUID* subtype : {&MEDIASUBTYPE_YUY2, &MEDIASUBTYPE_UYVY, &MEDIASUBTYPE_RGB32}) {
                const CMediaType type = VideoType(*subtype, source.GetWidth(), source.GetHeight());
                if (m_pRenderer->CheckMediaType(&type) != S_OK) continue;
                if (FAILED(m_pRenderer->SetMediaType(&type)) || !source.SetPictureSubtype(*subtype)) continue;
                m_pRenderer->CompleteConnect(own);
                rendered = true;
                break;
            }
        }
        if (source.HasSound()) {
            if (!m_pAudio) {
                m_pAudio = new CAudioRendererFilter(std::string());
                m_filters.push_back(m_pAudio);
            }
            rendered = true;
        }
        return rendered ? S_OK : VFW_E_CANNOT_RENDER;
    }

    // ---- IMediaControl
    HRESULT Run() override
    {
        if (!m_pSource) return VFW_E_NOT_CONNECTED;
        if (m_nState == State_Running) return S_OK;
        OpenAudio();
        m_bStop = false;
        m_nState = State_Running;
        m_thread = std::thread([this] { Stream(); });
        return S_OK;
    }
    HRESULT Pause() override { return E_NOTIMPL; }
    HRESULT Stop() override
    {
        StopStreaming();
        return S_OK;
    }
    HRESULT GetState(LONG, OAFilterState* state) override
    {
        if (!state) return E_POINTER;
        *state = m_nState;
        return S_OK;
    }

    // ---- IMediaEventEx
    HRESULT GetEvent(LONG* code, LONG_PTR* param1, LONG_PTR* param2, LONG) override
    {
        if (!code || !param1 || !param2) return E_POINTER;
        std::lock_guard lock(m_eventLock);
        if (m_events.empty()) return E_ABORT_NOEVENT;
        *code = m_events.front();
        *param1 = *param2 = 0;
        m_events.pop_front();
        return S_OK;
    }
    HRESULT FreeEventParams(LONG, LONG_PTR, LONG_PTR) override { return S_OK; }
    HRESULT SetNotifyWindow(OAHWND window, LONG message, LONG_PTR instance) override
    {
        std::lock_guard lock(m_eventLock);
        m_notifyWindow = window;
        m_notifyMessage = message;
        m_notifyInstance = instance;
        return S_OK;
    }

    // ---- IMediaSeeking and IMediaPosition
    HRESULT SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG*, DWORD) override
    {
        if ((currentFlags & AM_SEEKING_AbsolutePositioning) == 0) return S_OK;
        if (!current || *current != 0) return E_NOTIMPL;
        return RequestRewind();
    }
    HRESULT put_CurrentPosition(REFTIME time) override { return time == 0.0 ? RequestRewind() : E_NOTIMPL; }
    HRESULT get_Duration(REFTIME* length) override
    {
        if (!length) return E_POINTER;
        *length = m_pSource ? m_pSource->source.GetDuration() : 0.0;
        return S_OK;
    }

    // ---- IBasicAudio
    HRESULT put_Volume(LONG volume) override
    {
        if (volume < -10000 || volume > 0) return E_INVALIDARG;
        if (!m_pSource || !m_pSource->source.HasSound()) return E_NOTIMPL;
        m_nVolume = volume;
        if (m_voice) m_voice->SetGain(Gain(volume));
        return S_OK;
    }
    HRESULT get_Volume(LONG* volume) override
    {
        if (!volume) return E_POINTER;
        if (!m_pSource || !m_pSource->source.HasSound()) return E_NOTIMPL;
        *volume = m_nVolume;
        return S_OK;
    }

    // ---- IBasicVideo
    HRESULT GetVideoSize(LONG* width, LONG* height) override
    {
        if (!width || !height) return E_POINTER;
        if (!m_pSource) return VFW_E_NOT_CONNECTED;
        *width = m_pSource->source.GetWidth();
        *height = m_pSource->source.GetHeight();
        return S_OK;
    }

    // ---- IVideoWindow: the graph has no window renderer of its own.
    HRESULT get_Visible(LONG*) override { return E_NOINTERFACE; }
    HRESULT put_Visible(LONG) override { return E_NOINTERFACE; }
    HRESULT put_Owner(OAHWND) override { return E_NOINTERFACE; }
    HRESULT put_WindowStyle(LONG) override { return E_NOINTERFACE; }
    HRESULT put_BorderColor(LONG) override { return E_NOINTERFACE; }
    HRESULT HideCursor(LONG) override { return E_NOINTERFACE; }
    HRESULT SetWindowPosition(LONG, LONG, LONG, LONG) override { return E_NOINTERFACE; }
    HRESULT put_MessageDrain(OAHWND) override { return E_NOINTERFACE; }
    HRESULT NotifyOwnerMessage(OAHWND, LONG, LONG_PTR, LONG_PTR) override { return E_NOINTERFACE; }

private:
    static constexpr HRESULT E_ABORT_NOEVENT = static_cast<HRESULT>(0x80004004L);

    static CMediaType VideoType(const GUID& subtype, int width, int height)
    {
        CMediaType type;
        type.majortype = MEDIATYPE_Video;
        type.subtype = subtype;
        type.formattype = FORMAT_VideoInfo;
        BITMAPINFOHEADER& h = type.video.bmiHeader;
        h.biSize = sizeof(BITMAPINFOHEADER);
        h.biWidth = width;
        h.biPlanes = 1;
        if (subtype == MEDIASUBTYPE_RGB32) {
            h.biHeight = -height;  // top-down
            h.biBitCount = 32;
            h.biCompression = BI_RGB;
        } else {
            h.biHeight = height;
            h.biBitCount = 16;
            h.biCompression =
                subtype == MEDIASUBTYPE_YUY2 ? MAKEFOURCC('Y', 'U', 'Y', '2') : MAKEFOURCC('U', 'Y', 'V', 'Y');
        }
        h.biSizeImage = static_cast<DWORD>(width) * static_cast<DWORD>(height) * h.biBitCount / 8;
        type.video.rcSource = RECT{0, 0, width, height};
        type.video.rcTarget = type.video.rcSource;
        return type;
    }

    HRESULT RequestRewind()
    {
        if (!m_pSource) return VFW_E_NOT_CONNECTED;
        {
            std::lock_guard lock(m_streamLock);
            m_bRewind = true;
        }
        m_wake.notify_all();
        return S_OK;
    }

    void Post(LONG code)
    {
        OAHWND window;
        LONG message;
        LONG_PTR instance;
        {
            std::lock_guard lock(m_eventLock);
            m_events.push_back(code);
            window = m_notifyWindow;
            message = m_notifyMessage;
            instance = m_notifyInstance;
        }
        if (window) PostMessageA(reinterpret_cast<HWND>(window), static_cast<UINT>(message), 0, instance);
    }

    static float Gain(LONG volume) { return static_cast<float>(std::pow(10.0, volume / 2000.0)); }

    void OpenAudio()
    {
        if (!m_pAudio || !m_pSource->source.HasSound() || m_voice) return;
        // No device open is no failure: the movie plays silently.
        m_voice = platform::dsound::CreateStreamVoiceOnOpenedDevice(
            m_pAudio->device, kSoundRate, static_cast<WORD>(kSoundChannels), kVoiceBufferedMs);
        if (!m_voice) return;
        m_voice->SetGain(Gain(m_nVolume));
        m_voice->Start();
    }

    void StopStreaming()
    {
        {
            std::lock_guard lock(m_streamLock);
            m_bStop = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable()) m_thread.join();
        m_voice.reset();
        m_backlog.clear();
        m_nState = State_Stopped;
    }

    // The movie time of the sound the device has taken so far; negative
    // without sound or when all that was queued has been taken.
    double SoundSeconds()
    {
        if (!m_voice || m_soundStart < 0.0) return -1.0;
        const std::size_t waiting = m_voice->Pending();
        if (waiting == 0) return -1.0;
        return m_soundStart + static_cast<double>(m_soundQueued - waiting) / kSoundRate;
    }

    // Hands the voice what waits, in whole pieces unless it runs low or the
    // file is read to its end.
    void Feed(bool all)
    {
        if (!m_voice) return;
        std::size_t frames = m_backlog.size() / kSoundChannels;
        if (frames == 0 || (!all && frames < kFeedFrames && m_voice->Pending() >= kLowFrames)) return;
        std::size_t given = 0;
        while (given < frames) {
            const std::size_t n = std::min(kFeedFrames, frames - given);
            if (!all && n < kFeedFrames && m_voice->Pending() >= kLowFrames) break;
            const std::size_t taken = m_voice->Queue(m_backlog.data() + given * kSoundChannels, n);
            given += taken;
            if (taken < n) break;
        }
        m_soundQueued += given;
        m_backlog.erase(m_backlog.begin(), m_backlog.begin() + static_cast<std::ptrdiff_t>(given * kSoundChannels));
    }

    // The time of the graph's clock in seconds: its reference clock's, else
    // the process's millisecond clock.
    double ReferenceSeconds()
    {
        REFERENCE_TIME time = 0;
        if (m_pClock && m_pClock->GetTime(&time) == S_OK) return static_cast<double>(time) / 1e7;
        return timeGetTime() / 1000.0;
    }
    double ClockSeconds() { return m_clock.Now(ReferenceSeconds(), SoundSeconds()); }

    // Waits about ms milliseconds: on the reference clock with the stream
    // lock let go, else in real time on the thread's signal, which a stop or
    // a rewind gives at once.
    void Doze(std::unique_lock<std::mutex>& lock, int ms)
    {
        if (!m_pClock) {
            m_wake.wait_for(lock, std::chrono::milliseconds(ms));
            return;
        }
        lock.unlock();
        m_pClock->Wait(REFERENCE_TIME{ms} * 10000);
        lock.lock();
    }

    // Waits until the movie clock reaches the time or something asks the
    // thread to stop or rewind; false then.
    bool WaitUntil(double due)
    {
        std::unique_lock lock(m_streamLock);
        for (;;) {
            if (m_bStop || m_bRewind) return false;
            Feed(m_bReadToEnd);
            const double left = due - ClockSeconds();
            if (left <= 0.0) return true;
            Doze(lock, std::clamp(static_cast<int>(left * 1000.0), 1, 10));
        }
    }

    // Waits until the device has played what was queued (at most a few
    // seconds); false when asked to stop or rewind.
    bool WaitForSoundToPlay()
    {
        std::unique_lock lock(m_streamLock);
        for (int i = 0; i < 300; ++i) {
            if (m_bStop || m_bRewind) return false;
            Feed(true);
            if (!m_voice || (m_backlog.empty() && m_voice->Pending() == 0)) return true;
            Doze(lock, 10);
        }
        return true;
    }

    void RestartClock()
    {
        m_clock.Start(ReferenceSeconds());
        m_soundStart = -1.0;
        m_soundQueued = 0;
        m_backlog.clear();
        m_bReadToEnd = false;
        if (m_voice) {
            m_voice->Stop();
            m_voice->Start();
        }
    }

    // Seconds of sound queued and not yet taken by the device; without a
    // device, as if enough were queued.
    double SoundAhead()
    {
        if (!m_voice) return kSoundAheadSeconds;
        const std::size_t frames = m_voice->Pending() + m_backlog.size() / kSoundChannels;
        return static_cast<double>(frames) / kSoundRate;
    }

    void QueueSound(const SMovieUnit& unit)
    {
        if (!m_voice) return;
        // The clock's sound starts with the first sound queued.
        if (m_soundStart < 0.0) m_soundStart = std::max(0.0, unit.seconds);
        const std::size_t at = m_backlog.size();
        m_backlog.resize(at + unit.bytes.size() / sizeof(std::int16_t) / kSoundChannels * kSoundChannels);
        std::memcpy(m_backlog.data() + at, unit.bytes.data(), (m_backlog.size() - at) * sizeof(std::int16_t));
        Feed(false);
    }

    void Stream()
    {
        CMovieSource& source = m_pSource->source;
        RestartClock();
        double lastShown = -1.0;  // the movie time of the last picture shown
        // Pictures decoded ahead of their time, so that the sound, which
        // lies later in the file, is queued before the device runs dry.
        std::deque<SMovieUnit> held;
        std::size_t heldBytes = 0;
        bool atEnd = false;  // the file is read to its end
        bool ended = false;  // the end or a failure was posted
        for (;;) {
            {
                std::unique_lock lock(m_streamLock);
                if (m_bStop) break;
                if (m_bRewind) {
                    m_bRewind = false;
                    lock.unlock();
                    held.clear();
                    heldBytes = 0;
                    atEnd = false;
                    ended = !source.Rewind();
                    if (ended) Post(EC_ERRORABORT);
                    RestartClock();
                    lastShown = -1.0;
                    continue;
                }
                if (ended) {
                    m_wake.wait(lock, [this] { return m_bStop || m_bRewind; });
                    continue;
                }
            }
            // Read on while nothing is held, or while the sound queued runs
            // short and there is room for another picture.
            while (!atEnd && !ended &&
                   (held.empty() || (heldBytes < kHeldPictureBytes && SoundAhead() < kSoundAheadSeconds))) {
                SMovieUnit unit = source.Next();
                switch (unit.kind) {
                case SMovieUnit::Picture:
                    heldBytes += unit.bytes.size();
                    held.push_back(std::move(unit));
                    break;
                case SMovieUnit::Sound: QueueSound(unit); break;
                case SMovieUnit::End:
                    atEnd = true;
                    m_bReadToEnd = true;
                    Feed(true);
                    if (m_voice) m_voice->Finish();
                    break;
                case SMovieUnit::Error:
                case SMovieUnit::None:
                    Post(EC_ERRORABORT);
                    ended = true;
                    break;
                }
            }
            if (ended) continue;
            if (held.empty()) {
                // The last picture stays on screen while the sound plays out.
                if (!WaitForSoundToPlay() || !WaitUntil(ClockSeconds() + 0.04)) continue;
                Post(EC_COMPLETE);
                ended = true;
                continue;
            }
            // The next picture's time, waited for in short steps so that the
            // sound is topped up meanwhile.
            SMovieUnit& next = held.front();
            if (!WaitUntil(std::min(next.seconds, ClockSeconds() + 0.02))) continue;
            const double now = ClockSeconds();
            if (now < next.seconds) continue;
            heldBytes -= next.bytes.size();
            // A picture later than a frame is dropped, as long as one is
            // still shown for every half second of the movie, so that a slow
            // renderer keeps the movie's time.
            if (now - next.seconds <= kLateMs / 1000.0 || next.seconds - lastShown >= kShowAtLeastMs / 1000.0) {
                lastShown = next.seconds;
                if (m_pRenderer && m_pRenderer->IsInputConnected()) {
                    CSample sample;
                    sample.bytes = std::move(next.bytes);
                    sample.time = static_cast<REFERENCE_TIME>(next.seconds * 1e7);
                    m_pRenderer->Receive(&sample);
                    next.bytes = std::move(sample.bytes);
                }
            }
            // The picture's block makes a later picture.
            source.Recycle(std::move(next.bytes));
            held.pop_front();
        }
    }

    std::atomic<ULONG> m_nRef{1};
    std::vector<IBaseFilter*> m_filters;
    CSourceFilter* m_pSource = nullptr;
    CBaseVideoRenderer* m_pRenderer = nullptr;
    CAudioRendererFilter* m_pAudio = nullptr;
    std::atomic<LONG> m_nVolume{0};
    std::atomic<OAFilterState> m_nState{State_Stopped};
    // The reference clock set by SetSyncSource (held), or null.
    IReferenceClock* m_pClock = nullptr;
    // Made by Run, gone with Stop; the streaming thread feeds it.
    std::unique_ptr<platform::dsound::IStreamVoice> m_voice;
    // Streaming thread only: the movie clock and the sound it follows.
    CMovieClock m_clock;
    double m_soundStart = -1.0;           // the movie time of the first sound queued
    std::uint64_t m_soundQueued = 0;      // frames the voice took since then
    std::vector<std::int16_t> m_backlog;  // decoded, not yet taken by the voice
    bool m_bReadToEnd = false;

    std::thread m_thread;
    std::mutex m_streamLock;
    std::condition_variable m_wake;
    bool m_bStop = false;
    bool m_bRewind = false;

    std::mutex m_eventLock;
    std::deque<LONG> m_events;
    OAHWND m_notifyWindow = 0;
    LONG m_notifyMessage = 0;
    LONG_PTR m_notifyInstance = 0;
};

// ---- the system device enumerator

class CRefCounted {
public:
    virtual ~CRefCounted() = default;
    ULONG Ref() { return ++m_nRef; }
    ULONG Unref()
    {
        const ULONG left = --m_nRef;
        if (left == 0) delete this;
        return left;
    }

private:
    std::atomic<ULONG> m_nRef{1};
};

class CDeviceMoniker final : public IMoniker, public IPropertyBag, public CRefCounted {
public:
    explicit CDeviceMoniker(std::string device) : m_device(std::move(device)) {}
    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (riid == IID_IPropertyBag)
            *object = static_cast<IPropertyBag*>(this);
        else if (riid == IID_IUnknown)
            *object = static_cast<IMoniker*>(this);
        else
            return E_NOINTERFACE;
        Ref();
        return S_OK;
    }
    ULONG AddRef() override { return Ref(); }
    ULONG Release() override { return Unref(); }
    HRESULT BindToStorage(REFIID riid, void** object) override { return QueryInterface(riid, object); }
    HRESULT BindToObject(REFIID riid, void** object) override
    {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (!(riid == IID_IBaseFilter) && !(riid == IID_IUnknown)) return E_NOINTERFACE;
        *object = static_cast<IBaseFilter*>(new CAudioRendererFilter(m_device));
        return S_OK;
    }
    HRESULT ReadString(LPCOLESTR name, std::u16string* value) override
    {
        if (!value) return E_POINTER;
        if (!SameText(name, u"FriendlyName")) return E_INVALIDARG;
        *value = kFriendlyPrefix + Utf16(m_device.c_str());
        return S_OK;
    }

private:
    std::string m_device;
};

class CEnumMoniker final : public IEnumMoniker, public CRefCounted {
public:
    explicit CEnumMoniker(std::vector<std::string> devices) : m_devices(std::move(devices)) {}
    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (!(riid == IID_IUnknown)) return E_NOINTERFACE;
        *object = static_cast<IEnumMoniker*>(this);
        Ref();
        return S_OK;
    }
    ULONG AddRef() override { return Ref(); }
    ULONG Release() override { return Unref(); }
    HRESULT Next(ULONG count, IMoniker** monikers, ULONG* fetched) override
    {
        if (!monikers) return E_POINTER;
        ULONG given = 0;
        while (given < count && m_next < m_devices.size()) monikers[given++] = new CDeviceMoniker(m_devices[m_next++]);
        if (fetched) *fetched = given;
        return given == count ? S_OK : S_FALSE;
    }

private:
    std::vector<std::string> m_devices;
    std::size_t m_next = 0;
};

class CDeviceEnumerator final : public ICreateDevEnum, public CRefCounted {
public:
    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (!(riid == IID_IUnknown) && !(riid == IID_ICreateDevEnum)) return E_NOINTERFACE;
        *object = static_cast<ICreateDevEnum*>(this);
        Ref();
        return S_OK;
    }
    ULONG AddRef() override { return Ref(); }
    ULONG Release() override { return Unref(); }
    HRESULT CreateClassEnumerator(REFCLSID category, IEnumMoniker** out, DWORD) override
    {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (!(category == CLSID_AudioRendererCategory)) return S_FALSE;
        // The sound family's output devices, as its enumeration names them.
        std::vector<std::string> devices = platform::dsound::DeviceDescriptions();
        if (devices.empty()) return S_FALSE;
        *out = new CEnumMoniker(std::move(devices));
        return S_OK;
    }
};

}  // namespace

}  // namespace dshow

using namespace dshow;

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown*, DWORD, REFIID riid, void** object)
{
    if (!object) return E_POINTER;
    *object = nullptr;
    IUnknown* made = nullptr;
    if (clsid == CLSID_FilterGraph)
        made = static_cast<IGraphBuilder*>(new CFilterGraph);
    else if (clsid == CLSID_SystemDeviceEnum)
        made = static_cast<ICreateDevEnum*>(new CDeviceEnumerator);
    else
        return CLASS_E_CLASSNOTAVAILABLE;
    const HRESULT hr = made->QueryInterface(riid, object);
    made->Release();
    return hr;
}

// ---- the base video renderer

CBaseVideoRenderer::CBaseVideoRenderer(REFCLSID clsid, const char*, IUnknown*, HRESULT* result) : m_clsid(clsid)
{
    if (result) *result = S_OK;
}

CBaseVideoRenderer::~CBaseVideoRenderer() = default;

HRESULT CBaseVideoRenderer::QueryInterface(REFIID riid, void** object)
{
    if (!object) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IBaseFilter) {
        *object = static_cast<IBaseFilter*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG CBaseVideoRenderer::AddRef() { return ++m_nRef; }

ULONG CBaseVideoRenderer::Release()
{
    const ULONG left = --m_nRef;
    if (left == 0) delete this;
    return left;
}

HRESULT CBaseVideoRenderer::FindPin(LPCOLESTR, IPin** pin)
{
    if (pin) *pin = nullptr;
    return VFW_E_NOT_FOUND;
}

HRESULT CBaseVideoRenderer::CompleteConnect(IPin*)
{
    m_bConnected = TRUE;
    return S_OK;
}

HRESULT CBaseVideoRenderer::BreakConnect()
{
    m_bConnected = FALSE;
    return S_OK;
}

HRESULT CBaseVideoRenderer::Receive(IMediaSample* sample)
{
    CAutoLock lock(&m_RendererLock);
    if (!m_bConnected) return VFW_E_NOT_CONNECTED;
    return DoRenderSample(sample);
}
