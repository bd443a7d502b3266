// The title banner across the top of the screen that names the facility
// window or screen shown (one for the whole program; showing it again
// replaces it), and the one-line text strip that carries the title and runs
// it as a ticker when it is wider than the strip.
#pragma once

#include <memory>
#include <string>

#include "common/currentcontext.h"
#include "ui/rybasewindow.h"

class CImageFont;

class CNeonWindow : public CRyBaseWindow {
    DECLARE_DYNAMIC(CNeonWindow)
public:
    using CRyBaseWindow::Create;
    BOOL Create(const RECT& rect, int id, CDxWindow* parent, const WCHAR* text, D3DCOLOR colour, D3DCOLOR shadow);
    void SetText(const WCHAR* text);
    void OnTimer(DWORD ms) override;
    void OnCreate() override;
    void OnSize(int moved, int resized) override;
    void BuildFrame() override {}
    void ReleaseDrawLinks() override;
    void Layout();

    const std::u16string& GetShownText() const { return m_shown; }
    POINT GetTextPosition() const { return m_pos; }
    int GetLoopWidth() const { return m_nLoopWidth; }
    CImageFont* GetTextPrimitive() const { return m_pText; }

private:
    std::u16string m_text;
    std::u16string m_shown;
    POINT m_pos = {0, 0};
    int m_nLoopWidth = 0;
    int m_nTextHeight = 0;
    D3DCOLOR m_colour = 0xFF000000;
    D3DCOLOR m_shadow = 0;
    CImageFont* m_pText = nullptr;
};

class CRyTitleWindow : public CRyBaseWindow {
    DECLARE_DYNAMIC(CRyTitleWindow)
public:
    enum { ID_BANNER = 10018, ID_STRIP = 10099 };

    ~CRyTitleWindow() override;
    using CRyBaseWindow::Create;
    BOOL Create(CDxWindow* parent, int picture, int message, BOOL centred);
    void OnScreenSizeChange() override;
    void OnCreate() override;
    void OnSize(int moved, int resized) override;
    void BuildFrame() override {}
    void Layout();
    int GetPicture() const { return m_nPicture; }
    int GetMessage() const { return m_nMessage; }
    CNeonWindow& GetStrip() { return m_strip; }

private:
    int m_nPicture = -1;
    int m_nMessage = -1;
    CNeonWindow m_strip;
};

// The one banner of the application (a test holds its own): built on first
// use, its window between Show and Hide, with the picture and message last
// shown. It goes with its holder, which must end before the window manager.
class CTitleWindowHolder : public CCurrentContext<CTitleWindowHolder> {
public:
    CTitleWindowHolder() = default;
    ~CTitleWindowHolder();

    std::unique_ptr<CRyTitleWindow> title;
    int lastPicture = -1;
    int lastMessage = -1;
};

CRyTitleWindow& GetTitleWindow();
void ShowTitleWindow(int picture, int message, BOOL centred);
void HideTitleWindow();
int GetTitleWindowImage();
int GetTitleWindowText();
// At program exit.
void DestroyTitleWindow();
