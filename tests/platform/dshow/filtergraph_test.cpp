// The filter graph on a generated movie, heard on the sound device the test
// opened, OpenAL Soft's loopback device rendered by the test at the pace it
// chooses on a clock of its own: the movie's tone reaches that device at the
// volume asked, and the pictures keep to the sound, also when the device
// plays slower than the clock. The device enumerator lists the sound
// family's devices. The movie clock's rule is checked on its own as well.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <atomic>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "dshow/dshow.h"
#include "dshow/moviesource.h"
#include "backend/backend.h"
#include "dsound/dsound.h"
#include "movies.h"
#include "test_support.h"
#include "win32/codepage.h"
#include "win32/timeapi.h"

namespace {

using namespace std::chrono_literals;

TEST(MovieClockTest, FollowsTheSoundAndCarriesOnFromItWhenItRunsDry)
{
    dshow::CMovieClock clock;
    clock.Start(100.0);
    struct Step {
        double wall, sound, expected;
    };
    const Step steps[] = {
        {100.5, -1.0, 0.5},  // no sound yet: the wall clock from the start
        {101.0, 0.8, 0.8},   // sound heard: its position, behind the wall
        {101.5, -1.0, 1.3},  // run dry: the wall clock on from the sound's last position
        {102.0, 2.5, 2.5},   // sound ahead of the wall: its position again
        {102.2, -1.0, 2.7},
    };
    for (const Step& s : steps) EXPECT_NEAR(clock.Now(s.wall, s.sound), s.expected, 1e-9) << s.wall;
    clock.Start(200.0);
    EXPECT_NEAR(clock.Now(200.25, -1.0), 0.25, 1e-9);
}

// A renderer that takes YUY2 pictures and keeps when each arrived.
class CRecordingRenderer : public CBaseVideoRenderer {
public:
    explicit CRecordingRenderer(std::function<double()> now)
        : CBaseVideoRenderer(GUID{}, "recording", nullptr, nullptr), m_now(std::move(now))
    {}
    HRESULT CheckMediaType(const CMediaType* type) override
    {
        return type->subtype == MEDIASUBTYPE_YUY2 ? S_OK : E_FAIL;
    }
    HRESULT SetMediaType(const CMediaType*) override { return S_OK; }
    HRESULT DoRenderSample(IMediaSample* sample) override
    {
        REFERENCE_TIME start = 0, end = 0;
        sample->GetTime(&start, &end);
        std::lock_guard lock(m_lock);
        m_arrivals.push_back({start / 1e7, m_now()});
        return S_OK;
    }
    struct SArrival {
        double movie, clock;  // seconds
    };
    std::vector<SArrival> Arrivals()
    {
        std::lock_guard lock(m_lock);
        return m_arrivals;
    }

private:
    std::function<double()> m_now;
    std::mutex m_lock;
    std::vector<SArrival> m_arrivals;
};

// The graph's reference clock in the test: it moves only when the streaming
// thread waits on it, and the loopback device mixes a period (1024 frames)
// at every periodMs of it, so the device's pace against the clock is the one
// asked however busy the machine is.
class CMixingClock final : public IReferenceClock {
public:
    CMixingClock(IDirectSound8* device, DWORD periodMs, std::vector<std::int16_t>& sound)
        : m_device(device), m_periodMs(periodMs), m_sound(sound)
    {}
    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (!(riid == IID_IUnknown) && !(riid == IID_IReferenceClock)) return E_NOINTERFACE;
        *object = static_cast<IReferenceClock*>(this);
        AddRef();
        return S_OK;
    }
    // The test owns it; the graph only holds it while it plays.
    ULONG AddRef() override { return ++m_nRef; }
    ULONG Release() override { return --m_nRef; }
    HRESULT GetTime(REFERENCE_TIME* time) override
    {
        if (!time) return E_POINTER;
        *time = REFERENCE_TIME{m_nowMs.load()} * 10000;
        return S_OK;
    }
    HRESULT Wait(REFERENCE_TIME span) override
    {
        std::lock_guard lock(m_lock);
        const std::int64_t until = m_nowMs.load() + std::max<std::int64_t>(span / 10000, 1);
        for (; m_nextMixMs <= until; m_nextMixMs += m_periodMs) {
            m_nowMs = m_nextMixMs;
            // What the voices hold now, without waiting for more.
            platform::dsound::RenderLoopback(m_device, 1024, m_sound, 0);
        }
        m_nowMs = until;
        return S_OK;
    }
    double Seconds() const { return static_cast<double>(m_nowMs.load()) / 1000.0; }
    ULONG References() const { return m_nRef.load(); }

private:
    IDirectSound8* m_device;
    const DWORD m_periodMs;
    std::vector<std::int16_t>& m_sound;
    std::atomic<ULONG> m_nRef{1};
    std::mutex m_lock;
    std::atomic<std::int64_t> m_nowMs{1000};
    std::int64_t m_nextMixMs = 1000;
};

class FilterGraphTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(datagen::WriteGeneratedMovie(70, dir.path() / "movie.mpg", error)) << error;
    }

    // Plays the movie to its end with the volume on the default device, a
    // loopback device that mixes a period (1024 frames) at every periodMs of
    // the test's clock; the samples the device played (16-bit stereo at
    // 44100 Hz) and the pictures' arrivals on that clock.
    void Play(LONG volume, DWORD periodMs, std::vector<std::int16_t>& sound,
              std::vector<CRecordingRenderer::SArrival>& pictures)
    {
        platform::dsound::SoundOutput loopback;
        loopback.kind = platform::dsound::SoundOutput::Kind::Loopback;
        loopback.clocked = false;
        platform::ScopedBackendChange output([&](platform::Backend& b) { b.soundOutput = loopback; });
        IDirectSound8* device = nullptr;
        ASSERT_EQ(DirectSoundCreate8(nullptr, &device, nullptr), DS_OK);
        CMixingClock clock(device, periodMs, sound);
        IGraphBuilder* graph = nullptr;
        ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                   reinterpret_cast<void**>(&graph)),
                  S_OK);
        auto* renderer = new CRecordingRenderer([&clock] { return clock.Seconds(); });
        graph->AddFilter(renderer, u"renderer");
        const std::u16string file = Utf16((dir.path() / "movie.mpg").string());
        IBaseFilter* source = nullptr;
        ASSERT_EQ(graph->AddSourceFilter(file.c_str(), u"SOURCE", &source), S_OK);
        IPin* pin = nullptr;
        ASSERT_EQ(source->FindPin(u"Output", &pin), S_OK);
        ASSERT_EQ(graph->Render(pin), S_OK);
        IMediaFilter* filter = nullptr;
        ASSERT_EQ(graph->QueryInterface(IID_IMediaFilter, reinterpret_cast<void**>(&filter)), S_OK);
        ASSERT_EQ(filter->SetSyncSource(&clock), S_OK);
        IBasicAudio* audio = nullptr;
        IMediaControl* control = nullptr;
        IMediaEventEx* events = nullptr;
        graph->QueryInterface(IID_IBasicAudio, reinterpret_cast<void**>(&audio));
        graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
        graph->QueryInterface(IID_IMediaEventEx, reinterpret_cast<void**>(&events));
        EXPECT_EQ(audio->put_Volume(volume), S_OK);
        ASSERT_EQ(control->Run(), S_OK);
        LONG code = 0;
        LONG_PTR p1 = 0, p2 = 0;
        const auto end = std::chrono::steady_clock::now() + 30s;
        while (std::chrono::steady_clock::now() < end && events->GetEvent(&code, &p1, &p2, 0) != S_OK)
            std::this_thread::sleep_for(20ms);
        EXPECT_EQ(code, EC_COMPLETE);
        control->Stop();
        pictures = renderer->Arrivals();
        renderer->Release();
        for (IUnknown* u : std::initializer_list<IUnknown*>{pin, source, filter, audio, control, events, graph})
            u->Release();
        // The graph let its clock go.
        EXPECT_EQ(clock.References(), 1u);
        device->Release();
    }

    static std::u16string Utf16(const std::string& text)
    {
        std::u16string out(text.size() + 1, u'\0');
        const int n = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, out.data(), static_cast<int>(out.size()));
        out.resize(n > 0 ? static_cast<std::size_t>(n - 1) : 0);
        return out;
    }

    testsupport::TempDir dir;
};

TEST_F(FilterGraphTest, TheTonePlaysOnTheDeviceAtTheVolumeAsked)
{
    struct Case {
        LONG volume;
        double peak;  // the generator's amplitude at the volume's gain
    };
    const Case cases[] = {
        {0, datagen::kMovieToneAmplitude}, {-2000, datagen::kMovieToneAmplitude / 10.0},  // -20 dB
    };
    for (const Case& c : cases) {
        std::vector<std::int16_t> sound;
        std::vector<CRecordingRenderer::SArrival> pictures;
        Play(c.volume, 23, sound, pictures);
        // Left channel; the movie's two seconds are there.
        std::vector<int> left;
        for (std::size_t i = 0; i + 1 < sound.size(); i += 2) left.push_back(sound[i]);
        ASSERT_GE(left.size(), 44100u * 19 / 10) << c.volume;
        int peak = 0;
        for (int s : left) peak = std::max(peak, std::abs(s));
        EXPECT_NEAR(peak, c.peak, c.peak * 0.15) << c.volume;
        // The tone's pitch: rising zero crossings from its first to its
        // last loud sample, which lie the movie's length apart.
        std::size_t from = left.size(), to = 0;
        for (std::size_t i = 0; i < left.size(); ++i)
            if (std::abs(left[i]) > c.peak / 2) {
                from = std::min(from, i);
                to = i;
            }
        ASSERT_LT(from, to) << c.volume;
        const double seconds = static_cast<double>(to - from) / 44100.0;
        EXPECT_GT(seconds, 1.8) << c.volume;
        // The pitch is the median distance between rising zero crossings.
        std::vector<std::size_t> periods;
        std::size_t last = 0;
        for (std::size_t i = from + 1; i <= to; ++i)
            if (left[i - 1] < 0 && left[i] >= 0) {
                if (last != 0) periods.push_back(i - last);
                last = i;
            }
        ASSERT_GT(periods.size(), 100u) << c.volume;
        std::nth_element(periods.begin(), periods.begin() + periods.size() / 2, periods.end());
        const double hz = 44100.0 / static_cast<double>(periods[periods.size() / 2]);
        EXPECT_NEAR(hz, datagen::kMovieToneHz, datagen::kMovieToneHz * 0.05) << c.volume;
        EXPECT_GE(pictures.size(), 10u);
    }
}

TEST_F(FilterGraphTest, PicturesKeepToTheSoundWhenTheDevicePlaysAtHalfSpeed)
{
    // The device takes a mix period (1024 samples are 23 ms) every 46 ms:
    // the sound plays at half speed, and so must the pictures.
    std::vector<std::int16_t> sound;
    std::vector<CRecordingRenderer::SArrival> pictures;
    Play(0, 46, sound, pictures);
    ASSERT_GE(pictures.size(), 10u);
    // Measured from the first picture after the start, whose reading ahead
    // may deliver the first few pictures late and together.
    CRecordingRenderer::SArrival first = pictures.front();
    for (const auto& p : pictures)
        if (p.movie >= 0.4) {
            first = p;
            break;
        }
    const CRecordingRenderer::SArrival last = pictures.back();
    ASSERT_GT(last.movie - first.movie, 1.0);
    const double pace = (last.clock - first.clock) / (last.movie - first.movie);
    // The device's pace: 46 ms of the clock for 1024 frames of sound.
    const double devicePace = 0.046 / (1024.0 / 44100.0);
    EXPECT_NEAR(pace, devicePace, 0.05);
}

// The audio renderers the enumerator offers are the sound family's devices,
// each named "DirectSound: " and its description, in enumeration order.
TEST(DeviceEnumeratorTest, ListsTheSoundDevicesDescriptions)
{
    platform::dsound::SoundOutput devices;
    devices.devices = {{"Alpha Speakers"}, {"Beta Headset"}};
    platform::ScopedBackendChange output([&](platform::Backend& b) { b.soundOutput = devices; });
    ICreateDevEnum* enumerator = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum,
                               reinterpret_cast<void**>(&enumerator)),
              S_OK);
    IEnumMoniker* list = nullptr;
    ASSERT_EQ(enumerator->CreateClassEnumerator(CLSID_AudioRendererCategory, &list, 0), S_OK);
    std::vector<std::u16string> names;
    IMoniker* moniker = nullptr;
    while (list->Next(1, &moniker, nullptr) == S_OK) {
        IPropertyBag* bag = nullptr;
        ASSERT_EQ(moniker->BindToStorage(IID_IPropertyBag, reinterpret_cast<void**>(&bag)), S_OK);
        std::u16string name;
        EXPECT_EQ(bag->ReadString(u"FriendlyName", &name), S_OK);
        names.push_back(name);
        bag->Release();
        moniker->Release();
    }
    list->Release();
    enumerator->Release();
    EXPECT_EQ(names, (std::vector<std::u16string>{u"DirectSound: Alpha Speakers", u"DirectSound: Beta Headset"}));
}

}  // namespace
