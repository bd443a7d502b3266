// Movie playback: the movie window that builds and runs a filter graph for a
// movie file with the texture renderer, and the three movie scenes (logo,
// opening, credits) that play one movie each and go on to their next scene.
#pragma once

#include <string>

#include "dshow/dshow.h"
#include "engine3d/device/device.h"
#include "startup/preparescene.h"
#include "user/mfc_wnd.h"

class CTextureRenderer;

// The graph's event message to the movie window.
#define WM_GRAPHNOTIFY 0x40D

class CDShowPlayWnd : public CWnd {
public:
    enum { PLAY_STOPPED = 0, PLAY_RUNNING = 2 };

    CDShowPlayWnd() = default;
    ~CDShowPlayWnd() override;

    BOOL PreCreateWindow(CREATESTRUCTA& cs) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnDestroy() override;

    // Stops any current graph; with a device the texture renderer draws the
    // movie; builds and runs the graph. A failure releases everything again.
    HRESULT PlayMovie(const char* file, IDirect3DDevice9* device, const WCHAR* audioDevice);
    // Stops the graph, waits for it to stop and releases it.
    HRESULT StopMovie();
    // -10000 to 0, else E_INVALIDARG.
    HRESULT SetVolume(LONG volume);
    HRESULT SetMute(BOOL mute);
    // The graph's events: completion loops or stops, aborts stop.
    void OnGraphNotify();

    int GetPlayState() const { return m_nPlayState; }
    BOOL IsMuted() const { return m_bMuted; }
    LONG GetVolume() const { return m_nVolume; }
    void SetLooping(BOOL looping) { m_bLooping = looping; }
    // How often a looping movie reached its end and started again.
    int GetLoopCount() const { return m_nLoops; }
    SIZE GetVideoSize() const { return SIZE{m_nVideoWidth, m_nVideoHeight}; }
    CTextureRenderer* GetRenderer() const { return m_pRenderer; }
    IMediaControl* GetMediaControl() const { return m_pMediaControl; }
    // The rectangle of the client area the video is drawn in.
    virtual void GetVideoRect(RECT* rect);

protected:
    HRESULT BuildGraph(const char* file, const WCHAR* audioDevice);
    HRESULT ApplyVolume();
    void ReleaseGraph();

    IGraphBuilder* m_pGraph = nullptr;
    IMediaControl* m_pMediaControl = nullptr;
    IMediaEventEx* m_pMediaEvent = nullptr;
    IMediaSeeking* m_pMediaSeeking = nullptr;
    IMediaPosition* m_pMediaPosition = nullptr;
    IVideoWindow* m_pVideoWindow = nullptr;
    IBasicVideo* m_pBasicVideo = nullptr;
    IBasicAudio* m_pBasicAudio = nullptr;
    CTextureRenderer* m_pRenderer = nullptr;
    int m_nPlayState = PLAY_STOPPED;
    BOOL m_bMuted = FALSE;
    BOOL m_bLooping = FALSE;
    int m_nLoops = 0;
    BOOL m_bHideCursor = FALSE;
    LONG m_nVolume = 0;
    LONG m_nVideoWidth = 0;
    LONG m_nVideoHeight = 0;
    DWORD m_dwBorderColour = 0;
};

class CRyMoviePlayWnd : public CDShowPlayWnd {
public:
    enum { ID_MOVIE_WINDOW = 0xE900 };

    BOOL PreCreateWindow(CREATESTRUCTA& cs) override;
    // Multisampling off and the device reset while the window lives.
    int OnCreate(LPCREATESTRUCTA create) override;
    void OnDestroy() override;
    void OnKeyDown(UINT key, UINT repeat, UINT flags) override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnRButtonDown(UINT flags, CPoint point) override;
    void OnMButtonDown(UINT flags, CPoint point) override;

    // The client rectangle with the video scaled to fit, aspect kept, centred.
    void GetVideoRect(RECT* rect) override;
    // Music stops; the movie plays with the application's device and the
    // sound device of the settings. TRUE when it plays.
    BOOL Play(const char* file, BOOL skippable);
    BOOL IsSkipped() const { return m_bSkipped; }

private:
    // A device reset (the window resized, the settings changed) needs the
    // renderer's surfaces and its hold on the back buffer gone: the movie
    // stops as when the device is lost, and the scene goes on as after its
    // end. Listed with the device while the window lives.
    class CDeviceWatch : public CDXDeviceMemory {
    public:
        explicit CDeviceWatch(CRyMoviePlayWnd& owner) : m_owner(owner) {}
        void OnLostDevice(C3DDevice*) override { m_owner.StopMovie(); }
        int OnResetDevice(C3DDevice*) override { return 1; }
        void OnDestroyDevice(C3DDevice*) override { m_owner.StopMovie(); }

    private:
        CRyMoviePlayWnd& m_owner;
    };

    void Skip();

    CDeviceWatch m_deviceWatch{*this};
    BOOL m_bFit = TRUE;
    BOOL m_bSkippable = TRUE;
    BOOL m_bSkipped = FALSE;
};

// One movie of a scene: data file, volume and whether a key ends it.
struct SMovieEntry {
    unsigned dataFile;
    LONG volume;
    BOOL skippable;
};

class CBaseMovieScene : public CPrepareScene {
    DECLARE_DYNCREATE(CBaseMovieScene)
public:
    enum {
        STATE_COUNT = 4,
        STATE_OPTION = 0,
        STATE_WINDOW = 5,
        STATE_PLAYING = 6,
        STATE_CLOSE = 7,
        STATE_WAIT_DEVICE = 8,
        STATE_NEXT = 9,
        STATE_DONE = 10,
    };

    ~CBaseMovieScene() override;
    int Create(C3DDevice* device, CGameMainFrame* frame, int parameter) override;
    void Start(int parameter) override;
    void End() override;
    int Destroy() override;
    int Update(float elapsed) override;
    int Render(C3DDevice*) override { return 1; }

    BOOL IsPlaying();
    BOOL CanPlay();
    BOOL StartMovie(const SMovieEntry& entry);
    void DestroyMovieWindow();

    CRyMoviePlayWnd* GetMovieWindow() const { return m_pMovieWindow; }
    int GetMovieCount() const { return m_nMovies; }
    virtual SMovieEntry GetMovieEntry() const { return SMovieEntry{70, 0, FALSE}; }
    virtual int GetNextScene() const { return 2; }

protected:
    CRyMoviePlayWnd* m_pMovieWindow = nullptr;
    int m_nMovies = 0;
};

class CLogoMovieScene : public CBaseMovieScene {
    DECLARE_DYNCREATE(CLogoMovieScene)
public:
    SMovieEntry GetMovieEntry() const override { return SMovieEntry{70, 0, FALSE}; }
    int GetNextScene() const override { return 2; }
};

class COpeningMovieScene : public CBaseMovieScene {
    DECLARE_DYNCREATE(COpeningMovieScene)
public:
    SMovieEntry GetMovieEntry() const override { return SMovieEntry{71, 0, TRUE}; }
    int GetNextScene() const override { return 3; }
};

class CCreditMovieScene : public CBaseMovieScene {
    DECLARE_DYNCREATE(CCreditMovieScene)
public:
    SMovieEntry GetMovieEntry() const override { return SMovieEntry{72, 0, TRUE}; }
    int GetNextScene() const override { return 4; }
};
