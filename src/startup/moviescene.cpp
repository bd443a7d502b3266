/*
 * Plays a movie file through a DirectShow graph in a child window and goes on to the next scene
 * when it is over. The window builds and tears down the graph and hears of the end by a window
 * message; the scene polls its play state from Update. With a Direct3D device the pictures go to a
 * texture renderer, without one to DirectShow's own video window. The movie window's creation
 * resets the device without multisampling and its destruction allows it again, so the scene
 * destroys the window and waits for a usable device before it leaves.
 */
#include "startup/moviescene.h"

#include <filesystem>
#include <thread>

#include "data/datapath.h"
#include "engine3d/device/device.h"
#include "framework/gameframe.h"
#include "settings/devicerequirement.h"
#include "settings/options.h"
#include "startup/startuphost.h"
#include "startup/texturerenderer.h"
#include "win32/fileapi.h"
#include "win32/timeapi.h"

IMPLEMENT_DYNCREATE(CBaseMovieScene, CPrepareScene)
IMPLEMENT_DYNCREATE(CLogoMovieScene, CBaseMovieScene)
IMPLEMENT_DYNCREATE(COpeningMovieScene, CBaseMovieScene)
IMPLEMENT_DYNCREATE(CCreditMovieScene, CBaseMovieScene)

namespace {

// The pointer is cleared as well, so a repeated release does nothing and later null tests hold.
template <class T>
void SafeRelease(T*& p)
{
    if (p) p->Release();
    p = nullptr;
}

std::u16string Widen(const char* text)
{
    std::u16string out;
    // Each byte becomes the character of the same value, with no code page applied. The unsigned
    // step keeps 0xE9 as 0x00E9 where a signed char would be extended to 0xFFE9. A null text gives
    // an empty string.
    for (const char* p = text; p && *p; ++p) out += static_cast<WCHAR>(static_cast<unsigned char>(*p));
    return out;
}

// Waits for a graph to report the state, polling every 100 ms.
bool WaitForState(IMediaControl* control, OAFilterState wanted, int polls)
{
    // One round can take 200 ms, up to 100 in GetState and 100 asleep, so 50 polls block the
    // caller for about ten seconds at most.
    for (int i = 0; i < polls; ++i) {
        OAFilterState state = State_Stopped;
        if (SUCCEEDED(control->GetState(100, &state)) && state == wanted) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

C3DDevice* HostDevice()
{
    IStartupHost* host = GetStartupHost();
    return host ? host->GetStartupDevice() : nullptr;
}

void ResetDeviceWithMultisampling(BOOL allowed)
{
    // The flag is stored even when there is no device to reset, for whoever creates one later.
    GetDeviceRequirement().multiSampleAllowed = allowed;
    if (C3DDevice* device = HostDevice(); device && device->GetDevice()) device->RecreateOrReset(FALSE);
}

}  // namespace

// ---------------------------------------------------------------------------
// The movie window

CDShowPlayWnd::~CDShowPlayWnd() { ReleaseGraph(); }

BOOL CDShowPlayWnd::PreCreateWindow(CREATESTRUCTA& cs)
{
    if (!CWnd::PreCreateWindow(cs)) return FALSE;
    cs.style |= WS_CLIPCHILDREN;
    return TRUE;
}

LRESULT CDShowPlayWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_GRAPHNOTIFY) {
        OnGraphNotify();
        return 0;
    }
    // The video window has to hear of its owner's messages. The pointer is null while the texture
    // renderer is in use, and then nothing is forwarded.
    if (m_pVideoWindow)
        m_pVideoWindow->NotifyOwnerMessage(reinterpret_cast<OAHWND>(m_hWnd), static_cast<LONG>(message),
                                           static_cast<LONG_PTR>(wParam), lParam);
    return CWnd::WindowProc(message, wParam, lParam);
}

void CDShowPlayWnd::OnDestroy()
{
    ReleaseGraph();
    CWnd::OnDestroy();
}

// Stops the graph and cancels its notifications before the interfaces go, so no further events are
// posted to a window that may be closing. StopMovie, OnDestroy and the destructor all come here;
// after the first call the pointers are null and the next finds nothing to do.
void CDShowPlayWnd::ReleaseGraph()
{
    if (m_pMediaControl) m_pMediaControl->Stop();
    if (m_pMediaEvent) m_pMediaEvent->SetNotifyWindow(0, 0, 0);
    SafeRelease(m_pBasicAudio);
    SafeRelease(m_pBasicVideo);
    SafeRelease(m_pVideoWindow);
    SafeRelease(m_pMediaPosition);
    SafeRelease(m_pMediaSeeking);
    SafeRelease(m_pMediaEvent);
    SafeRelease(m_pMediaControl);
    SafeRelease(m_pGraph);
    SafeRelease(m_pRenderer);
}

HRESULT CDShowPlayWnd::StopMovie()
{
    if (m_pMediaControl) {
        m_pMediaControl->Stop();
        WaitForState(m_pMediaControl, State_Stopped, 50);
    }
    ReleaseGraph();
    // Only a movie that was running has left a picture to paint over. The test must come before
    // the play state is changed.
    if (m_nPlayState == PLAY_RUNNING && m_hWnd) Invalidate(FALSE);
    m_nPlayState = PLAY_STOPPED;
    m_nVideoWidth = m_nVideoHeight = 0;
    return S_OK;
}

// Ends the current movie before building the next graph. Any failure tears down what was built so
// far, so the caller finds either a running movie or none. Volume, mute and looping are kept from
// one movie to the next.
HRESULT CDShowPlayWnd::PlayMovie(const char* file, IDirect3DDevice9* device, const WCHAR* audioDevice)
{
    StopMovie();
    if (device) {
        HRESULT hr = S_OK;
        m_pRenderer = new CTextureRenderer(nullptr, &hr);
        if (FAILED(hr) || FAILED(hr = m_pRenderer->Create(device))) {
            StopMovie();
            return hr;
        }
    }
    const HRESULT hr = BuildGraph(file, audioDevice);
    if (FAILED(hr)) StopMovie();
    return hr;
}

// Builds the graph in an order that matters: the chosen renderers go in first, because Render
// tries filters already in the graph before it looks for others. Interfaces are stored in the
// members as they are obtained, and an early return leaves them there for PlayMovie to release
// through StopMovie.
HRESULT CDShowPlayWnd::BuildGraph(const char* file, const WCHAR* audioDevice)
{
    HRESULT hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                  reinterpret_cast<void**>(&m_pGraph));
    if (FAILED(hr)) return hr;
    if (m_pRenderer && FAILED(hr = m_pGraph->AddFilter(m_pRenderer, u"DX9TEXTURERENDERER"))) return hr;
    // If no device has the wanted name, nothing is added and Render picks an audio renderer
    // itself.
    if (audioDevice) {
        ICreateDevEnum* devices = nullptr;
        if (SUCCEEDED(CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum,
                                       reinterpret_cast<void**>(&devices)))) {
            IEnumMoniker* list = nullptr;
            // An empty category answers S_FALSE with a null list, which SUCCEEDED would let
            // through; hence the comparison with S_OK.
            if (devices->CreateClassEnumerator(CLSID_AudioRendererCategory, &list, 0) == S_OK && list) {
                IMoniker* moniker = nullptr;
                bool added = false;
                while (!added && list->Next(1, &moniker, nullptr) == S_OK) {
                    IPropertyBag* bag = nullptr;
                    std::u16string name;
                    if (SUCCEEDED(moniker->BindToStorage(IID_IPropertyBag, reinterpret_cast<void**>(&bag))) &&
                        SUCCEEDED(bag->ReadString(u"FriendlyName", &name)) && name == audioDevice) {
                        IBaseFilter* filter = nullptr;
                        if (SUCCEEDED(moniker->BindToObject(IID_IBaseFilter, reinterpret_cast<void**>(&filter)))) {
                            m_pGraph->AddFilter(filter, nullptr);
                            filter->Release();
                            added = true;
                        }
                    }
                    SafeRelease(bag);
                    SafeRelease(moniker);
                }
                list->Release();
            }
            devices->Release();
        }
    }
    IBaseFilter* source = nullptr;
    const std::u16string wide = Widen(file);
    if (FAILED(hr = m_pGraph->AddSourceFilter(wide.c_str(), u"SOURCE", &source))) return hr;
    IPin* pin = nullptr;
    hr = source->FindPin(u"Output", &pin);
    if (SUCCEEDED(hr)) {
        hr = m_pGraph->Render(pin);
        pin->Release();
    }
    source->Release();
    if (FAILED(hr)) return hr;
    if (FAILED(hr = m_pGraph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&m_pMediaControl))) ||
        FAILED(hr = m_pGraph->QueryInterface(IID_IMediaEventEx, reinterpret_cast<void**>(&m_pMediaEvent))) ||
        FAILED(hr = m_pGraph->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&m_pMediaSeeking))) ||
        FAILED(hr = m_pGraph->QueryInterface(IID_IMediaPosition, reinterpret_cast<void**>(&m_pMediaPosition))))
        return hr;
    // Both interfaces are asked for on either path, but with the texture renderer they are dropped
    // again at once, and their null pointers keep WindowProc from forwarding messages.
    m_pGraph->QueryInterface(IID_IBasicVideo, reinterpret_cast<void**>(&m_pBasicVideo));
    m_pGraph->QueryInterface(IID_IVideoWindow, reinterpret_cast<void**>(&m_pVideoWindow));
    if (!m_pBasicVideo || !m_pVideoWindow) return E_UNEXPECTED;
    if (m_pRenderer) {
        SafeRelease(m_pBasicVideo);
        SafeRelease(m_pVideoWindow);
        // Render can succeed without using this renderer, for instance for a file with sound only,
        // so the connection is checked separately.
        if (!m_pRenderer->IsConnected()) return E_UNEXPECTED;
    } else {
        LONG visible = 0;
        // The graph hands out IVideoWindow even without a video renderer; reading a property fails
        // then and shows that there is no picture.
        if (FAILED(m_pVideoWindow->get_Visible(&visible))) return E_UNEXPECTED;
    }
    m_pGraph->QueryInterface(IID_IBasicAudio, reinterpret_cast<void**>(&m_pBasicAudio));
    if (FAILED(hr = ApplyVolume())) return hr;
    m_pMediaEvent->SetNotifyWindow(reinterpret_cast<OAHWND>(m_hWnd), WM_GRAPHNOTIFY, 0);
    if (m_pRenderer) {
        m_pRenderer->SetBorderColour(m_dwBorderColour);
        // The size must be known before GetVideoRect is called, since CRyMoviePlayWnd computes its
        // rectangle from it.
        m_pRenderer->GetVideoSize(&m_nVideoWidth, &m_nVideoHeight);
        RECT video;
        GetVideoRect(&video);
        m_pRenderer->SetDestinationRect(video.left, video.top, video.right - video.left, video.bottom - video.top);
    } else {
        m_pVideoWindow->put_Owner(reinterpret_cast<OAHWND>(m_hWnd));
        m_pVideoWindow->put_WindowStyle(WS_CHILD | WS_CLIPSIBLINGS);
        // Kept hidden until owner, style and position are set, so it does not flash up as a
        // separate window.
        m_pVideoWindow->put_Visible(0);
        m_pVideoWindow->put_BorderColor(static_cast<LONG>(m_dwBorderColour));
        if (m_bHideCursor) m_pVideoWindow->HideCursor(1);
        m_pBasicVideo->GetVideoSize(&m_nVideoWidth, &m_nVideoHeight);
        RECT video;
        GetVideoRect(&video);
        m_pVideoWindow->SetWindowPosition(video.left, video.top, video.right - video.left, video.bottom - video.top);
        // Mouse and keyboard messages of the video window are passed to this window; without that,
        // a click on the picture would not reach the skip handlers.
        m_pVideoWindow->put_MessageDrain(reinterpret_cast<OAHWND>(m_hWnd));
        m_pVideoWindow->put_Visible(1);
    }
    if (FAILED(hr = m_pMediaControl->Run())) return hr;
    // Run may return success before the graph is really running, so the start is waited for.
    WaitForState(m_pMediaControl, State_Running, 100);
    m_nPlayState = PLAY_RUNNING;
    return S_OK;
}

HRESULT CDShowPlayWnd::ApplyVolume()
{
    if (!m_pBasicAudio) return S_OK;
    // Volumes are in hundredths of a decibel, from -10000 (silence) to 0 (full). Muting leaves
    // m_nVolume alone, so the old level returns afterwards. E_NOTIMPL comes from a graph without
    // an audio renderer and counts as success, so that silent movies play.
    const HRESULT hr = m_pBasicAudio->put_Volume(m_bMuted ? -10000 : m_nVolume);
    return hr == E_NOTIMPL ? S_OK : hr;
}

HRESULT CDShowPlayWnd::SetVolume(LONG volume)
{
    if (volume < -10000 || volume > 0) return E_INVALIDARG;
    if (volume == m_nVolume) return S_OK;
    m_nVolume = volume;
    // While muted the new level is only remembered; SetMute(FALSE) applies it.
    return m_bMuted ? S_OK : ApplyVolume();
}

HRESULT CDShowPlayWnd::SetMute(BOOL mute)
{
    // Reduced to TRUE or FALSE first, so that other nonzero values compare equal to the stored
    // flag.
    mute = mute ? TRUE : FALSE;
    if (mute == m_bMuted) return S_OK;
    m_bMuted = mute;
    return ApplyVolume();
}

void CDShowPlayWnd::OnGraphNotify()
{
    LONG code = 0;
    LONG_PTR a = 0, b = 0;
    // Takes every waiting event, since one message may stand for several; the zero timeout ends
    // the loop once the queue is empty. The pointer is tested on each round because StopMovie,
    // called inside the loop, releases it.
    while (m_pMediaEvent && SUCCEEDED(m_pMediaEvent->GetEvent(&code, &a, &b, 0))) {
        m_pMediaEvent->FreeEventParams(code, a, b);
        if (code == EC_COMPLETE) {
            if (m_bLooping) {
                ++m_nLoops;
                LONGLONG start = 0;
                // A looping movie is sent back to its start while the graph keeps running; if it
                // cannot seek, it is stopped and run again.
                if (!m_pMediaSeeking || FAILED(m_pMediaSeeking->SetPositions(&start, AM_SEEKING_AbsolutePositioning,
                                                                             nullptr, AM_SEEKING_NoPositioning))) {
                    m_pMediaControl->Stop();
                    m_pMediaControl->Run();
                }
            } else {
                StopMovie();
            }
        } else if (code == EC_USERABORT || code == EC_ERRORABORT) {
            StopMovie();
        }
    }
}

// The plain window stretches the picture over its whole client area; CRyMoviePlayWnd overrides
// this to keep the proportions.
void CDShowPlayWnd::GetVideoRect(RECT* rect) { GetClientRect(rect); }

// ---------------------------------------------------------------------------
// The game's movie window

BOOL CRyMoviePlayWnd::PreCreateWindow(CREATESTRUCTA& cs)
{
    static const char kClass[] = "RyMoviePlayWnd";
    WNDCLASSEXA wc;
    // The class is registered by the first window only; later ones find it in place.
    if (!GetClassInfoExA(nullptr, kClass, &wc)) {
        wc = WNDCLASSEXA{};
        wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = AfxWndProc;
        wc.lpszClassName = kClass;
        if (!RegisterClassExA(&wc)) return FALSE;
    }
    cs.lpszClass = kClass;
    cs.style &= ~static_cast<LONG>(WS_BORDER);
    cs.dwExStyle &= ~static_cast<DWORD>(WS_EX_CLIENTEDGE);
    return CDShowPlayWnd::PreCreateWindow(cs);
}

int CRyMoviePlayWnd::OnCreate(LPCREATESTRUCTA create)
{
    // The device is reset before the watch is added, and OnDestroy removes the watch before its
    // own reset, so the watch is on the device's list during neither of the two.
    ResetDeviceWithMultisampling(FALSE);
    if (C3DDevice* device = HostDevice()) device->AddDeviceMemory(&m_deviceWatch);
    return CDShowPlayWnd::OnCreate(create);
}

void CRyMoviePlayWnd::OnDestroy()
{
    m_deviceWatch.Unregister();
    ResetDeviceWithMultisampling(TRUE);
    CDShowPlayWnd::OnDestroy();
}

// Reached from any key or mouse button. It works only while a skippable movie runs, and m_bSkipped
// then tells the scene that the player ended it.
void CRyMoviePlayWnd::Skip()
{
    if (!m_bSkippable || m_nPlayState != PLAY_RUNNING) return;
    StopMovie();
    m_bSkipped = TRUE;
}

void CRyMoviePlayWnd::OnKeyDown(UINT, UINT, UINT) { Skip(); }
void CRyMoviePlayWnd::OnLButtonDown(UINT, CPoint) { Skip(); }
void CRyMoviePlayWnd::OnRButtonDown(UINT, CPoint) { Skip(); }
void CRyMoviePlayWnd::OnMButtonDown(UINT, CPoint) { Skip(); }

void CRyMoviePlayWnd::GetVideoRect(RECT* rect)
{
    RECT client;
    GetClientRect(&client);
    const LONG cw = client.right - client.left, ch = client.bottom - client.top;
    LONG w = m_nVideoWidth, h = m_nVideoHeight;
    // Without a known size the whole client area is used, which also keeps the divisions below
    // from dividing by zero.
    if (w <= 0 || h <= 0) {
        *rect = client;
        return;
    }
    // A picture that fits keeps its size unless m_bFit is set. Otherwise the width is matched
    // first: 1280 x 720 in a 1024 x 768 area becomes 1024 x 576 and starts 96 pixels down. If the
    // height is then too large, it is matched instead: 640 x 480 fitted to 1920 x 1080 would be
    // 1440 high, so it becomes 1440 x 1080, 240 pixels from the left. The products are taken in 64
    // bits against overflow.
    if (m_bFit || (cw < w || ch < h)) {
        h = static_cast<LONG>(static_cast<long long>(m_nVideoHeight) * cw / m_nVideoWidth);
        w = cw;
        if (h > ch) {
            w = static_cast<LONG>(static_cast<long long>(m_nVideoWidth) * ch / m_nVideoHeight);
            h = ch;
        }
    }
    rect->left = client.left + (cw - w) / 2;
    rect->top = client.top + (ch - h) / 2;
    rect->right = rect->left + w;
    rect->bottom = rect->top + h;
}

BOOL CRyMoviePlayWnd::Play(const char* file, BOOL skippable)
{
    GetSoundSystem().StopBgm(0);
    m_bSkippable = skippable;
    // Cleared for each movie, or an earlier skip would make the scene close after this one.
    m_bSkipped = FALSE;
    // The sound goes to the device the sound system opened: the default
    // renderer for the default device, else the one named after it.
    std::u16string audio;
    const CSoundSystem& sound = GetSoundSystem();
    if (!(sound.GetDeviceId() == GUID{}) && !sound.GetDeviceDescription().empty())
        audio = u"DirectSound: " + Widen(sound.GetDeviceDescription().c_str());
    C3DDevice* d3d = HostDevice();
    return SUCCEEDED(PlayMovie(file, d3d ? d3d->GetDevice() : nullptr, audio.empty() ? nullptr : audio.c_str()));
}

// ---------------------------------------------------------------------------
// The movie scenes

CBaseMovieScene::~CBaseMovieScene() { DestroyMovieWindow(); }

int CBaseMovieScene::Create(C3DDevice* device, CGameMainFrame* frame, int parameter)
{
    if (!CPrepareScene::Create(device, frame, parameter)) return FALSE;
    // The movie window is a child of the frame and takes the size its client area has now, so the
    // frame's window must already exist.
    if (!frame || !frame->m_hWnd) return FALSE;
    RECT client;
    frame->GetClientRect(&client);
    m_pMovieWindow = new CRyMoviePlayWnd;
    if (!m_pMovieWindow->Create(nullptr, "", WS_CHILD | WS_VISIBLE, client, frame, CRyMoviePlayWnd::ID_MOVIE_WINDOW)) {
        delete m_pMovieWindow;
        m_pMovieWindow = nullptr;
        return FALSE;
    }
    return TRUE;
}

void CBaseMovieScene::Start(int parameter)
{
    CPrepareScene::Start(parameter);
    SetBackground(BACKGROUND_NONE);
}

void CBaseMovieScene::End()
{
    CPrepareScene::End();
    // The host's pointer is cleared only if it still names this window, so another scene's movie
    // window stays registered.
    if (IStartupHost* host = GetStartupHost(); host && host->GetCurrentMovieWindow() == m_pMovieWindow)
        host->SetCurrentMovieWindow(nullptr);
}

int CBaseMovieScene::Destroy()
{
    DestroyMovieWindow();
    return CPrepareScene::Destroy();
}

void CBaseMovieScene::DestroyMovieWindow()
{
    if (!m_pMovieWindow) return;
    // The host must let go of the pointer before the window is deleted.
    if (IStartupHost* host = GetStartupHost(); host && host->GetCurrentMovieWindow() == m_pMovieWindow)
        host->SetCurrentMovieWindow(nullptr);
    // Destroyed explicitly while the object is still whole: once the destructors run, virtual
    // calls no longer reach CRyMoviePlayWnd::OnDestroy, which restores the multisampling flag. The
    // handle is already null if the parent took the window down with it.
    if (m_pMovieWindow->m_hWnd) m_pMovieWindow->DestroyWindow();
    delete m_pMovieWindow;
    m_pMovieWindow = nullptr;
}

// More than a query: it also adjusts the movie to the application's state. A device that is lost,
// or an inactive full-screen application, stops the movie; an inactive windowed one plays on
// muted; an active one is muted only while minimised.
BOOL CBaseMovieScene::IsPlaying()
{
    if (!m_pMovieWindow || m_pMovieWindow->GetPlayState() != CDShowPlayWnd::PLAY_RUNNING) return FALSE;
    C3DDevice* device = HostDevice();
    if (device && device->GetDevice() && FAILED(device->GetDevice()->TestCooperativeLevel())) {
        m_pMovieWindow->StopMovie();
        return FALSE;
    }
    IStartupHost* host = GetStartupHost();
    CWnd* main = host ? host->GetMainFrameWindow() : nullptr;
    const BOOL active = host ? host->IsAppActive() : TRUE;
    if (active) {
        m_pMovieWindow->SetMute(main && main->IsIconic());
        return TRUE;
    }
    if (host && host->IsAppWindowed()) {
        m_pMovieWindow->SetMute(TRUE);
        return TRUE;
    }
    m_pMovieWindow->StopMovie();
    return FALSE;
}

BOOL CBaseMovieScene::CanPlay()
{
    IStartupHost* host = GetStartupHost();
    CWnd* main = host ? host->GetMainFrameWindow() : nullptr;
    if (main && main->IsIconic()) return FALSE;
    if (host && !host->IsAppActive() && !host->IsAppWindowed()) return FALSE;
    C3DDevice* device = HostDevice();
    if (!device || !device->GetDevice()) return TRUE;
    const HRESULT hr = device->GetDevice()->TestCooperativeLevel();
    if (SUCCEEDED(hr)) return TRUE;
    if (hr == D3DERR_DEVICELOST) return FALSE;
    // The device can be restored now, so this call does it and reports whether it worked. Update
    // uses CanPlay both before starting a movie and before leaving the scene.
    if (hr == D3DERR_DEVICENOTRESET) return device->RecreateOrReset(FALSE) ? TRUE : FALSE;
    return TRUE;
}

BOOL CBaseMovieScene::StartMovie(const SMovieEntry& entry)
{
    std::string gamePath;
    if (!m_pMovieWindow || !GetDataFilePath(entry.dataFile, gamePath)) return FALSE;
    const std::string path = platform::ResolvePath(gamePath);
    std::error_code error;
    // The error_code form reports a failure through the result instead of throwing; a missing file
    // just returns FALSE.
    if (!std::filesystem::is_regular_file(path, error)) return FALSE;
    IStartupHost* host = GetStartupHost();
    const BOOL active = host ? host->IsAppActive() : TRUE;
    m_pMovieWindow->SetVolume(entry.volume);
    // Muted before Play, because BuildGraph applies the volume before the graph runs; no sound
    // escapes at the start. IsPlaying lifts the mute once the application is active.
    if (!active) m_pMovieWindow->SetMute(TRUE);
    if (!m_pMovieWindow->Play(path.c_str(), entry.skippable)) return FALSE;
    // The focus brings key presses to the movie window, where they can skip the movie.
    if (active) m_pMovieWindow->SetFocus();
    return TRUE;
}

int CBaseMovieScene::Update(float)
{
    switch (m_nState) {
    case STATE_OPTION:
        if (GetSoundOptions().GetMovieSetting() == 0) {
            m_nState = STATE_CLOSE;
            // Movies are switched off, so the closing state is handled within the same update and
            // no frame is spent waiting.
            return Update(0.0f);
        }
        m_nState = STATE_WINDOW;
        [[fallthrough]];
    case STATE_WINDOW:
        if (!m_pMovieWindow) {
            m_nState = STATE_NEXT;
            break;
        }
        if (IStartupHost* host = GetStartupHost()) host->SetCurrentMovieWindow(m_pMovieWindow);
        m_nMovies = 0;
        m_nState = STATE_COUNT;
        break;
    case STATE_COUNT:
        m_nMovies = 0;
        m_nState = STATE_PLAYING;
        break;
    case STATE_PLAYING: {
        if (IsPlaying()) break;
        // Nothing is playing: either the movie was skipped or has had its one start, and the scene
        // closes, or it has not begun yet. A movie stopped by IsPlaying also counts as started and
        // is not resumed.
        if ((m_pMovieWindow && m_pMovieWindow->IsSkipped()) || m_nMovies > 0) {
            m_nState = STATE_CLOSE;
            break;
        }
        IStartupHost* host = GetStartupHost();
        CWnd* main = host ? host->GetMainFrameWindow() : nullptr;
        if (CanPlay() && !(main && main->IsIconic())) {
            StartMovie(GetMovieEntry());
            // Counted whether or not StartMovie succeeded, so a missing or unplayable file ends
            // the scene instead of being tried on every update.
            ++m_nMovies;
        }
        break;
    }
    case STATE_CLOSE:
        if (IStartupHost* host = GetStartupHost()) host->SetCurrentMovieWindow(nullptr);
        // Resets the device through the window's OnDestroy, which is why the next state checks the
        // device before going on.
        DestroyMovieWindow();
        m_nState = STATE_WAIT_DEVICE;
        [[fallthrough]];
    case STATE_WAIT_DEVICE:
        if (CanPlay()) m_nState = STATE_NEXT;
        break;
    case STATE_NEXT:
        // Set before the request, so the change of scene is asked for once.
        m_nState = STATE_DONE;
        RequestSceneChange(GetNextScene(), 0);
        break;
    default: break;
    }
    return 1;
}
