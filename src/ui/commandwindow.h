// The base of every facility and menu window: a background with a strip of
// command buttons along the bottom edge that stay anchored to the
// bottom-right corner when the window is resized, and the client side of
// one request: the serial it waits for, the time it has waited, the time-out
// at 10,000 ms, the waiting text and the error box that ends the window when
// the request failed. The request travels through the command controller.
#pragma once

#include <vector>

#include "game/commands/commandwindow.h"
#include "ui/messagebox.h"

// A free button: face image, command id, place, and whether x is its right
// edge.
struct SButtonDef {
    DWORD face;
    int commandId;
    short x, y;
    BOOL rightAligned;
};

// A button of the bottom row: face image and command id.
struct SCommandButtonPair {
    DWORD face;
    int commandId;
};

class CCommandBaseWindow : public CRyBaseWindow, public ICommandWindow {
    DECLARE_DYNAMIC(CCommandBaseWindow)
public:
    enum { ID_ERROR_BOX = 20065, ID_NET_WAIT = 20066 };
    enum : DWORD { STYLE_GREY = 0x10000 };
    static constexpr DWORD kTimeout = 10000;

    struct SResize {
        struct SButton {
            int commandId;
            int right, bottom, width, height;
        };
    };

    CCommandBaseWindow();
    ~CCommandBaseWindow() override;

    // The command controller's view of the window.
    int GetWindowId() const override { return m_nId; }
    const char* GetWindowClassName() const override;
    // The window's own class only.
    BOOL IsKindOf(const char* windowClass) const override;
    BOOL IsOnScreen() const override { return HasParentOrChild() || IsWindowVisible(); }
    void DestroyWindow() override { Destroy(); }
    void PostCommand(int control, int code, int value) override { CDxWindow::PostCommand(control, code, value); }
    // Only the GM report window hears the system report.
    void OnSystemReportResult(int) override {}
    int OnRequestAnswer(int result, int serial) override;
    // An answer the controller delivers ends the window's request road.
    BOOL OnWindowAnswer(const SCommandWindowAnswer& answer) override
    {
        OnRequestAnswer(answer.result, answer.serial);
        return TRUE;
    }
    // Shown and activated once the controller has registered it.
    void ShowWindow() override { CDxWindow::ShowWindow(SHOW_ACTIVATE); }
    using CDxWindow::ShowWindow;
    using CRyBaseWindow::IsKindOf;

    void CreateCommandButtons(const SCommandButtonPair* pairs, int count);
    void CreateButtonBack(const RECT& rect, UINT layer);
    void AddButtons(const SButtonDef* rows, int count, DWORD style);
    void AddButtonsFromSet(const SButtonDef* rows, int count, int cache, DWORD group, DWORD style);
    void AddButtonRow(const SCommandButtonPair* pairs, int count, POINT at, DWORD style);

    int BeginRequest(int serial)
    {
        ICommandWindow::BeginRequest(serial);
        return 1;
    }
    // 1 when the time-out fired (the error box shows message 1176).
    int CheckRequestTimeout();
    void ShowError(const WCHAR* text);
    BOOL IsErrorShown() const { return m_errorBox.HasParentOrChild(); }
    void ShowNetWait(int x, int y);
    void HideNetWait();

    // The control whose press closes the window, its Close or Cancel button;
    // 0 when none does. OnCommand answers its code 0 with Close(0), so a
    // window's own OnCommand passes that control on to this base.
    virtual int GetCloseCommandId() const { return 0; }

    CConfirmWindow& GetErrorBox() { return m_errorBox; }
    CRyNetWaitWindow& GetNetWait() { return m_netWait; }
    CCommandButtonBackBrush* GetStripBrush() const { return m_pStrip; }
    const RECT& GetStripRect() const { return m_rcStrip; }
    const std::vector<SResize::SButton>& GetAnchors() const { return m_anchors; }

    void OnDestroy() override;
    void OnTimer(DWORD ms) override;
    void OnScreenSizeChange() override;
    void OnCreate() override;
    void OnSize(int moved, int resized) override;
    void OnCommand(int id, int code, int value) override;
    void BuildFrame() override;
    void ReleaseDrawLinks() override;

private:
    CTextureCacheButton* MakeButton(const RECT& rect, DWORD style, int id, CStillCache* cache,
                                    const SButtonFaceEx& face);
    RECT BackgroundRect() const;

    CCommandButtonBackBrush* m_pStrip = nullptr;
    BOOL m_bLayout = FALSE;
    RECT m_rcStrip = {0, 0, 0, 0};
    std::vector<SResize::SButton> m_anchors;
    CRyNetWaitWindow m_netWait{831};
    CConfirmWindow m_errorBox;
};

// Keeps the size; centres above the 124-pixel band at the bottom of the
// screen.
void CenterCommandWindowRect(RECT* rect);
// A command window's rectangle of that size, centred as above.
RECT CenteredCommandWindowRect(LONG width, LONG height);
