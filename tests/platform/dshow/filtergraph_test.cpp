// The filter graph on a generated movie, heard on the sound device the test
// opened, OpenAL Soft's loopback device rendered by the test at the pace it
// chooses: the movie's tone reaches that device at the volume asked, and
// the pictures keep to the sound, also when the device plays slower than
// the wall clock. The device enumerator lists the sound family's devices.
// The movie clock's rule is checked on its own as well.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <atomic>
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
    CRecordingRenderer() : CBaseVideoRenderer(GUID{}, "recording", nullptr, nullptr) {}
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
        m_arrivals.push_back({start / 1e7, timeGetTime() / 1000.0});
        return S_OK;
    }
    struct SArrival {
        double movie, wall;
    };
    std::vector<SArrival> Arrivals()
    {
        std::lock_guard lock(m_lock);
        return m_arrivals;
    }

private:
    std::mutex m_lock;
    std::vector<SArrival> m_arrivals;
};

class FilterGraphTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(datagen::WriteGeneratedMovie(70, dir.path() / "movie.mpg", error)) << error;
    }

    // Plays the movie to its end with the volume on the default device, a
    // loopback device the test renders a mix period (1024 frames) of every
    // periodMs; the samples the device played (16-bit stereo at 44100 Hz)
    // and the pictures' arrivals.
    void Play(LONG volume, int periodMs, std::vector<std::int16_t>& sound,
              std::vector<CRecordingRenderer::SArrival>& pictures)
    {
        platform::dsound::SoundOutput loopback;
        loopback.kind = platform::dsound::SoundOutput::Kind::Loopback;
        loopback.clocked = false;
        platform::ScopedBackendChange output([&](platform::Backend& b) { b.soundOutput = loopback; });
        IDirectSound8* device = nullptr;
        ASSERT_EQ(DirectSoundCreate8(nullptr, &device, nullptr), DS_OK);
        std::atomic<bool> done{false};
        std::thread mixer([&] {
            while (!done) {
                platform::dsound::RenderLoopback(device, 1024, sound, 200);
                std::this_thread::sleep_for(std::chrono::milliseconds(periodMs));
            }
        });
        IGraphBuilder* graph = nullptr;
        ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                   reinterpret_cast<void**>(&graph)),
                  S_OK);
        auto* renderer = new CRecordingRenderer;
        graph->AddFilter(renderer, u"renderer");
        const std::u16string file = Utf16((dir.path() / "movie.mpg").string());
        IBaseFilter* source = nullptr;
        ASSERT_EQ(graph->AddSourceFilter(file.c_str(), u"SOURCE", &source), S_OK);
        IPin* pin = nullptr;
        ASSERT_EQ(source->FindPin(u"Output", &pin), S_OK);
        ASSERT_EQ(graph->Render(pin), S_OK);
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
        for (IUnknown* u : std::initializer_list<IUnknown*>{pin, source, audio, control, events, graph}) u->Release();
        done = true;
        mixer.join();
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
        // The pitch is the median distance between rising zero crossings:
        // a gap of silence where a loaded machine let the device run dry
        // does not move it.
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
    const double pace = (last.wall - first.wall) / (last.movie - first.movie);
    EXPECT_GT(pace, 1.6);
    EXPECT_LT(pace, 2.6);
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
