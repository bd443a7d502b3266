// The class library's application object: the main thread's message loop
// with its idle processing, the main window, the application profile and
// message boxes. Part of the window layer, with CWnd (see user/mfc_wnd.h).
//
// The loop, Run:
//   while idling and no message waits: OnIdle(count++); a FALSE answer stops
//     idling;
//   then pump messages while any wait: PumpMessage (FALSE on WM_QUIT ends
//     the loop with ExitInstance()); every message that IsIdleMessage counts
//     restarts idling with count 0.
// IsIdleMessage counts every message except WM_PAINT, the system timer tick
// (0x0118) and a mouse move to where the mouse already was; an application
// whose PumpMessage finds no message sets m_msgCur.message to 0, which counts.
#pragma once

#include <string>
#include <vector>

#include "mfc/string.h"
#include "mfc/winthread.h"
#include "user/mfc_wnd.h"
#include "win32/msgbox.h"

#define MSGF_DIALOGBOX 0
#define MSGF_MENU 2

class CWinApp : public CWinThread {
    DECLARE_DYNAMIC(CWinApp)
public:
    explicit CWinApp(LPCSTR lpszAppName = nullptr);
    ~CWinApp() override;

    // Loop
    int Run() override;
    BOOL OnIdle(LONG lCount) override;
    virtual BOOL PumpMessage();
    virtual BOOL PreTranslateMessage(MSG* pMsg);
    virtual BOOL IsIdleMessage(MSG* pMsg);
    // Messages of modal loops (menus, moving or sizing a window, message
    // boxes) pass here first; TRUE means handled.
    virtual BOOL ProcessMessageFilter(int code, LPMSG lpMsg);

    BOOL InitInstance() override;
    int ExitInstance() override;

    // Profile: the settings file named by m_pszProfileName (see win32/profile.h).
    void SetRegistryKey(LPCSTR lpszRegistryKey);
    UINT GetProfileInt(LPCSTR lpszSection, LPCSTR lpszEntry, int nDefault);
    BOOL WriteProfileInt(LPCSTR lpszSection, LPCSTR lpszEntry, int nValue);
    CStringA GetProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszDefault = nullptr);
    BOOL WriteProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszValue);
    BOOL GetProfileBinary(LPCSTR lpszSection, LPCSTR lpszEntry, BYTE** ppData, UINT* pBytes);
    BOOL WriteProfileBinary(LPCSTR lpszSection, LPCSTR lpszEntry, LPBYTE pData, UINT nBytes);
    // Sets m_pszProfileName and the platform's profile file together.
    void SetProfileName(LPCSTR path);

    HCURSOR LoadCursor(UINT nIDResource) const;
    HCURSOR LoadStandardCursor(LPCSTR lpszCursorName) const;
    HICON LoadIcon(UINT nIDResource) const;

    // Shows a message box owned by the main window, captioned with the application name.
    virtual int DoMessageBox(LPCSTR lpszPrompt, UINT nType, UINT nIDPrompt);

    LPCSTR m_pszAppName = nullptr;
    LPCSTR m_pszProfileName = nullptr;
    LPCSTR m_pszRegistryKey = nullptr;
    LPCSTR m_pszExeName = nullptr;
    HINSTANCE m_hInstance = nullptr;
    LPSTR m_lpCmdLine = nullptr;
    int m_nCmdShow = SW_SHOWNORMAL;
    MSG m_msgCur{};  // the message being handled; 0 after an idle pass of PumpMessage

private:
    std::string m_appName;
    std::string m_profileName;
    std::string m_registryKey;
    POINT m_ptCursorLast{-1, -1};
    UINT m_nMsgLast = 0;
};

CWinApp* AfxGetApp();
// The main thread's object (the application).
CWinThread* AfxGetThread();
// The application's pre-translation of a message (shortcut keys of its windows).
BOOL AfxPreTranslateMessage(MSG* pMsg);
void AfxPostQuitMessage(int nExitCode);
CWnd* AfxGetMainWnd();
HINSTANCE AfxGetInstanceHandle();
int AfxMessageBox(LPCSTR lpszText, UINT nType = MB_OK, UINT nIDHelp = 0);
int AfxMessageBox(UINT nIDPrompt, UINT nType = MB_OK, UINT nIDHelp = (UINT)-1);
// What WinMain does with the application object: InitInstance, then Run (or
// ExitInstance when InitInstance fails). Answers the process exit code.
int AfxWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nCmdShow);
